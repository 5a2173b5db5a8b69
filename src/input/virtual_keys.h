// Virtual keys: rectangles in GUI space that act as a keyboard key or a mouse button while a pointer is
// down inside them (on-screen controls). They come from the IO_VIRTUAL_BUTTONS section of options.ini and
// from the platform family's virtual_key_* built-ins; each live step tests the pointer records against
// them and feeds hits into the frame-side key and mouse state; each frame the visible ones are drawn.
//
// The table has 128 slots, but hits are collected in a 32-bit mask, so only slots 0-31 ever react.
// The table lives for the whole process; a room end and the end of a run empty it.
#pragma once
#include <cstdint>
#include <string>

class IniFile;

struct SVirtualKey {
    uint16_t flags;  // bit 0 in use (tested for hits), bit 1 visible (drawn); 0 = free
    int16_t id;      // the slot's index; scripts hold id + 1
    int32_t x1, y1;  // top-left corner, GUI coordinates
    int32_t x2, y2;  // x1 + width, y1 + height (exclusive)
    int32_t width, height;
    int32_t u, v;    // texture position from options.ini: stored and saved, not drawn
    int32_t key;     // virtual key it stands for; 0 for a mouse button
    int32_t button;  // mouse button 1-3 when key is 0
};

constexpr int kVirtualKeySlots = 128;
constexpr int kVirtualKeySaveMark = 851;
constexpr uint16_t kVirtualKeyInUse = 1, kVirtualKeyVisible = 2;

// The on-screen keys: the slots, the hits of the last update and the texture options.ini names.
struct VirtualKeyTable {
    SVirtualKey keys[kVirtualKeySlots];
    int32_t count;  // slots in use by the table (128; a loaded game may set fewer)
    uint32_t previousMask;
    std::string texture;
    bool hasTexture;
    VirtualKeyTable() { Reset(); }
    // Every slot free (its id kept), the whole table in use, no texture.
    void Reset();
};
// The table as it stands.
const VirtualKeyTable& IO_VirtualKeys();
// The key of a handle stands for mouse button `button` (1-3) instead of a key.
void IO_SetVirtualKeyButton(int handle, int button);

// The first free slot, or -1.
int IO_FindFreeVirtualKey();
// Frees one slot; an index outside the table is ignored.
void IO_DeleteVirtualKey(int index);
// Frees every slot (the room end, after the Room End events).
void IO_ClearVirtualKeys();
// The end of a run: the table back to its first state (ids, count, no hits remembered, no texture name).
void IO_FreeVirtualKeys();
// Reads the keys of options.ini (the game loader hands over the document it read).
void IO_LoadVirtualKeys(IniFile* ini);
// The texture name options.ini gave (stored; nothing draws with it); null when none.
const char* IO_VirtualKeyTexture();
// Once per live step, after UpdateInputState.
void IO_UpdateVirtualKeys();
// Once per frame, after the step and before the picture is presented.
void IO_DrawVirtualKeys();

// What the virtual-key section of a saved game needs of its buffer: the typed s16 and s32 writes and
// reads. A read answers false when the buffer holds no further value.
class IOStateBuffer {
public:
    virtual ~IOStateBuffer() = default;
    virtual void WriteS16(int16_t value) = 0;
    virtual void WriteS32(int32_t value) = 0;
    virtual bool ReadS16(int16_t* value) = 0;
    virtual bool ReadS32(int32_t* value) = 0;
};
// Writes the mark 851, the slot count and every slot.
void IO_SaveState(IOStateBuffer& buffer);
// Reads the section over the table. False, with the table as it was, for a wrong mark, a slot count
// outside 0-128 or a section cut short.
bool IO_LoadState(IOStateBuffer& buffer);

// The table operations of virtual_key_add, virtual_key_delete, virtual_key_show and virtual_key_hide.
// Add answers the handle (id + 1) or -1 when the table is full; the others report "Illegal virtual key
// handle" for a handle outside the table and change nothing.
int IO_AddVirtualKey(int x, int y, int width, int height, int key);
void IO_VirtualKeyDelete(int handle);
void IO_VirtualKeyShow(int handle);
void IO_VirtualKeyHide(int handle);
