// The runner's built-in images: a block made by our own drawing code when first needed, each particle
// shape drawn into it when first asked for.
// Layout: u32 count n; then n entries {u32 size, u32 offset} (offsets from the block's first byte); each
// image is a "RAW " blob: "RAW ", u32 width, u32 height, u32 0, then RGBA pixels. Image 0: 64 x 64 opaque
// white; images 1-14: 64 x 64 white with the alpha masks of the particle shapes (pixel, disk, square, line,
// star, circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow); image 15: 256 x 128 white with
// the overlay font in its alpha: character c (0-127) in the 16 x 16 cell at column c % 16, row c / 16.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RUNNER_IMAGE_COUNT = 16;

// Builds the block once (memory-manager block kept for the run) and returns it; its shapes are drawn
// by RunnerImages_Get.
const uint8_t* RunnerImages_Block();
void RunnerImages_Init(const uint8_t* table);
bool RunnerImages_Contains(const void* address);
// The 3 x 5 mark of character c (bit 14 - (row * 3 + column) set where it is drawn); 0 for codes
// without one.
uint16_t RunnerImages_GlyphBits(int c);
// Image n of the remembered table: data and byte size; no data and size 0 for n outside the table.
void RunnerImages_Get(int n, const uint8_t** data, uint32_t* size);
