// PNG reading and writing through libpng: decoding a PNG held in memory into 8-bit RGBA rows (with an
// optional power-of-two downscale), reading only the header's size, and encoding RGBA pixels as a PNG
// (in memory or to a file).
// At most one decoded image is held at a time; its owner releases it with PNG_FreeDecoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The texture global scale (a power of two, default 1) used when a downscale flag is set.
void GR_SetTextureGlobalScale(int32_t scale);
int32_t GR_TextureGlobalScale();

// Pixel rows of the held image (R, G, B, A bytes, rows top first, width * 4 bytes each), or null with
// width and height -1. While an image is held it is returned again without reading the new data.
uint8_t* PNG_DecodeFromMemory(const void* data, size_t size, int* width, int* height, bool downscale);
// The (scaled) size from the header only; false with -1, -1. Always leaves no image held.
bool PNG_GetSize(const void* data, size_t size, int* width, int* height, bool downscale);
void PNG_FreeDecoded();
// Starts decoding the PNG at `data` on a worker thread (nothing for data that is not a PNG), so that the
// PNG_DecodeFromMemory of that same data later takes the pixels instead of decoding them. The data must
// stay until that decode or PNG_DropPrefetch. A decode of other data drops the image decoded ahead; a
// failure is reported by the decode that needs the image, not by the worker.
void PNG_Prefetch(const void* data, size_t size);
// Whether an image decoded ahead (or being decoded) is held.
bool PNG_PrefetchHeld();
// Waits for the worker and drops what it decoded.
void PNG_DropPrefetch();
// The 8-bit RGBA pixels as the bytes of a PNG file; false (out empty) when libpng fails. The files a game
// saves are written from these through the save area (runner/save_area.h).
bool PNG_Encode(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);
// Writes an 8-bit RGBA PNG to a plain file (tools, tests, the test screenshot); true when the whole file
// was written.
bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height);
