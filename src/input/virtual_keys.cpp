/*
 * Keeps the table of on-screen keys and turns pointers held over them into key and button input.
 * Slots are filled from the options file, by IO_AddVirtualKey or from a saved state, and a slot
 * whose flags are 0 is free. IO_UpdateVirtualKeys tests the frame's pointers against the table in
 * GUI coordinates and passes on each key's hit now and in the update before; IO_DrawVirtualKeys
 * paints the visible ones. Scripts hold handles, which are slot index + 1, while the internal
 * functions take the index itself.
 */
#include "input/virtual_keys.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "core/value_convert.h"
#include "gfx/batcher.h"
#include "gfx/debug_overlay_draw.h"
#include "gfx/device.h"
#include "gfx/view_mapping.h"
#include "input/io_state.h"
#include "lib/utf8.h"
#include "runner/constants.h"
#include "runner/ini_file.h"

namespace {
VirtualKeyTable g_VirtualKeyTable;


// Sums that a damaged options.ini or save could push past the int range wrap instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Only the text is folded to upper case, so the prefix must be given in capitals. A text shorter
// than the prefix fails at its terminating 0 and is not read further.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::toupper(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

// A built-in constant's value truncated to an integer; 0 when there is no such constant.
int32_t ConstantValue(const char* name) {
    const RValue* v = Code_Constant_Find(name);
    if (!v) return 0;
    const double d = RValue_ToReal(v);
    return std::isfinite(d) ? Double_ToInt32(d) : 0;
}

// A VK_ name is looked up as a constant; other text gives its first character's code, so "A" gives
// 65. The low byte is kept so that the result fits the 256 key codes. An MB_ name gives 0, which
// leaves the entry to its button.
int32_t KeyFromText(const char* text) {
    if (StartsWithNoCase(text, "VK_")) return ConstantValue(text) & 0xFF;
    if (StartsWithNoCase(text, "MB_")) return 0;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first == 0 || std::isspace(first)) return 0;
    const char* cursor = text;
    return int32_t(UTF8_DecodeChar(&cursor) & 0xFF);
}

void WindowToGui(float x, float y, float* gx, float* gy) {
    // The point is a row vector with z 0, so the translation comes from row 3 of the matrix; there
    // is no division by w.
    const SMatrix& m = GR_View_WindowToGui();
    *gx = m.m[0][0] * x + m.m[1][0] * y + m.m[3][0];
    *gy = m.m[0][1] * x + m.m[1][1] * y + m.m[3][1];
}

bool SlotInTable(int index) { return index >= 0 && index < g_VirtualKeyTable.count; }
}  // namespace

int IO_FindFreeVirtualKey() {
    for (int i = 0; i < g_VirtualKeyTable.count; ++i)
        if (g_VirtualKeyTable.keys[i].flags == 0) return i;
    return -1;
}

void IO_DeleteVirtualKey(int index) {
    // Clearing the flags is enough to free the slot. The id must stay, because the next key placed
    // here gets its handle from it.
    if (SlotInTable(index)) g_VirtualKeyTable.keys[index].flags = 0;
}

void IO_ClearVirtualKeys() {
    for (int i = 0; i < g_VirtualKeyTable.count; ++i) g_VirtualKeyTable.keys[i].flags = 0;
}

void VirtualKeyTable::Reset() {
    std::memset(keys, 0, sizeof keys);
    // Each id equals its slot index, which makes id + 1 a handle that KeyOfHandle can turn back
    // into the slot.
    for (int i = 0; i < kVirtualKeySlots; ++i) keys[i].id = int16_t(i);
    count = kVirtualKeySlots;
    // Without this, a key placed later in the same slot would inherit a hit from before the reset.
    previousMask = 0;
    texture.clear();
    hasTexture = false;
}

void IO_FreeVirtualKeys() { g_VirtualKeyTable.Reset(); }

const char* IO_VirtualKeyTexture() { return g_VirtualKeyTable.hasTexture ? g_VirtualKeyTable.texture.c_str() : nullptr; }

void IO_LoadVirtualKeys(IniFile* ini) {
    if (!ini) return;
    const int n = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    if (const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr)) {
        g_VirtualKeyTable.texture = texture;
        g_VirtualKeyTable.hasTexture = true;
    }
    for (int i = 0; i < n; ++i) {
        // Buttons go into free slots, so keys already in the table stay; section number i need not
        // match the slot number.
        const int slot = IO_FindFreeVirtualKey();
        // Nothing frees a slot while the file is read: once the table is full the rest is skipped.
        if (slot < 0) break;
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        SVirtualKey& k = g_VirtualKeyTable.keys[slot];
        k.x1 = ini->ReadInt(section, "X", 0);
        k.y1 = ini->ReadInt(section, "Y", 0);
        k.width = ini->ReadInt(section, "W", 0);
        k.height = ini->ReadInt(section, "H", 0);
        k.u = ini->ReadInt(section, "U", 0);
        k.v = ini->ReadInt(section, "V", 0);
        // The far edges are stored for the hit test: X 10 and W 50 give x2 = 60.
        k.x2 = WrapAdd(k.x1, k.width);
        k.y2 = WrapAdd(k.y1, k.height);
        k.key = 0;
        if (const char* text = ini->ReadString(section, "KEY", nullptr)) k.key = KeyFromText(text);
        k.button = 0;
        if (const char* text = ini->ReadString(section, "BUTTON", nullptr))
            if (StartsWithNoCase(text, "MB_")) k.button = ConstantValue(text) & 0xFF;
        // The visible bit is not set, so the key takes hits at once but is not drawn until
        // IO_VirtualKeyShow.
        k.flags = kVirtualKeyInUse;
    }
}

// The first pass gathers the hits of all down pointers into one mask, the second applies them. Two
// pointers on one key therefore count as one hit, and one pointer over overlapping keys hits them
// all.
void IO_UpdateVirtualKeys() {
    uint32_t mask = 0;
    const SPointerEvent* pointers = IO_FramePointers();
    for (int p = 0; p < kIOPointerCount; ++p) {
        const SPointerEvent& e = pointers[p];
        if (!(e.flags & kPointerDown)) continue;
        float gx, gy;
        WindowToGui(float(e.x), float(e.y), &gx, &gy);
        // The mask has one bit per slot in 32 bits, so the loop must stop at slot 31.
        const int limit = g_VirtualKeyTable.count < 32 ? g_VirtualKeyTable.count : 32;
        for (int i = 0; i < limit; ++i) {
            const SVirtualKey& k = g_VirtualKeyTable.keys[i];
            if (!(k.flags & kVirtualKeyInUse)) continue;
            // The left and top edges belong to the key, the right and bottom do not, so keys that
            // share an edge are not both hit there. A width or height of 0 is never hit.
            if (float(k.x1) <= gx && gx < float(k.x2) && float(k.y1) <= gy && gy < float(k.y2)) mask |= 1u << i;
        }
    }
    // This clears the down records, so it has to follow the hit test that reads them.
    IO_TakeFramePointersDown();
    const int limit = g_VirtualKeyTable.count < 32 ? g_VirtualKeyTable.count : 32;
    for (int i = 0; i < limit; ++i) {
        const SVirtualKey& k = g_VirtualKeyTable.keys[i];
        if (!(k.flags & kVirtualKeyInUse)) continue;
        // Keys without a hit are passed on too: now false with before true is how a release
        // becomes known.
        const bool now = (mask >> i) & 1u, before = (g_VirtualKeyTable.previousMask >> i) & 1u;
        if (k.key != 0) IO_ApplyVirtualKeyHit(k.key, now, before);
        else IO_ApplyVirtualButtonHit(k.button, now, before);
    }
    // Stored only after the loop, which still needs the mask of the previous update.
    g_VirtualKeyTable.previousMask = mask;
}

void IO_DrawVirtualKeys() {
    int visible = 0;
    // The count fixes the size of the vertex allocation below, so both loops must use the same
    // flag test.
    for (int i = 0; i < g_VirtualKeyTable.count; ++i)
        if (g_VirtualKeyTable.keys[i].flags & kVirtualKeyVisible) ++visible;
    if (visible == 0) return;
    int winW = GR_Display().clientWidth, winH = GR_Display().clientHeight;
    // The keys are placed in the GUI space that display_set_gui_size sets (the window's while unset).
    const GUISettings& gui = GR_View_Gui();
    const bool guiSet = gui.width >= 0 && gui.height >= 0;
    const int guiW = guiSet ? gui.width : winW, guiH = guiSet ? gui.height : winH;
    // Guards the divisions by the GUI size below.
    if (guiW <= 0 || guiH <= 0) return;
    // The keys are placed over the application surface's letterbox.
    int32_t left = 0, top = 0, right, bottom;
    GR_D3D_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // The border is taken off both sides: a window 1000 wide with left 100 and a GUI 400 wide
    // gives sx = 2, and x1 = 50 lands at 50 * 2 + 100 = 200.
    const float sx = float(winW - 2 * left) / float(guiW), sy = float(winH - 2 * top) / float(guiH);

    DebugOverlay_BeginDraw(winW, winH);
    if (auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, sizeof(SVertexTCP), 6 * visible))) {
        for (int i = 0; i < g_VirtualKeyTable.count; ++i) {
            const SVirtualKey& k = g_VirtualKeyTable.keys[i];
            if (!(k.flags & kVirtualKeyVisible)) continue;
            const float X1 = float(k.x1) * sx + float(left), X2 = float(k.x2) * sx + float(left);
            const float Y1 = float(k.y1) * sy + float(top), Y2 = float(k.y2) * sy + float(top);
            // Two triangles that share the diagonal from the top left to the bottom right corner.
            const float corners[6][2] = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X2, Y2}, {X1, Y2}, {X1, Y1}};
            for (const auto& c : corners) *v++ = SVertexTCP{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
        }
    }
    DebugOverlay_EndDraw();
}

// IO_LoadState reads these fields back in the same order and widths, so a change here needs the
// same change there. The texture name and the previous hit mask are not written.
void IO_SaveState(IOStateBuffer& b) {
    b.WriteS32(kVirtualKeySaveMark);
    b.WriteS32(g_VirtualKeyTable.count);
    for (int i = 0; i < g_VirtualKeyTable.count; ++i) {
        const SVirtualKey& k = g_VirtualKeyTable.keys[i];
        b.WriteS16(int16_t(k.flags));
        b.WriteS16(k.id);
        for (int32_t v : {k.x1, k.y1, k.x2, k.y2, k.width, k.height, k.u, k.v, k.key, k.button}) b.WriteS32(v);
    }
}

bool IO_LoadState(IOStateBuffer& b) {
    int32_t mark = 0, count = 0;
    if (!b.ReadS32(&mark) || mark != kVirtualKeySaveMark) return false;
    // A count beyond the table comes only from a damaged or foreign save: the section is refused
    // rather than read past the table.
    if (!b.ReadS32(&count) || count < 0 || count > kVirtualKeySlots) return false;
    // Records are read into a local array first, so a buffer that ends early leaves the live table
    // untouched.
    SVirtualKey loaded[kVirtualKeySlots];
    for (int i = 0; i < count; ++i) {
        SVirtualKey& k = loaded[i];
        int16_t flags = 0;
        if (!b.ReadS16(&flags) || !b.ReadS16(&k.id)) return false;
        k.flags = uint16_t(flags);
        for (int32_t* f : {&k.x1, &k.y1, &k.x2, &k.y2, &k.width, &k.height, &k.u, &k.v, &k.key, &k.button})
            if (!b.ReadS32(f)) return false;
    }
    std::memcpy(g_VirtualKeyTable.keys, loaded, sizeof(SVirtualKey) * size_t(count));
    g_VirtualKeyTable.count = count;
    return true;
}

int IO_AddVirtualKey(int x, int y, int width, int height, int key) {
    const int slot = IO_FindFreeVirtualKey();
    if (slot < 0) return -1;
    SVirtualKey& k = g_VirtualKeyTable.keys[slot];
    k.x1 = x;
    k.y1 = y;
    k.width = width;
    k.height = height;
    k.key = key;
    k.x2 = WrapAdd(x, width);
    k.y2 = WrapAdd(y, height);
    k.flags = kVirtualKeyInUse;
    k.u = k.v = 0;
    k.button = 0;
    // Slot 0 gives handle 1, so a valid handle is never 0, and -1 means the table was full.
    return k.id + 1;
}

namespace {
// A handle outside 1 to kVirtualKeySlots is reported and gives null, which the callers take as
// nothing to do.
SVirtualKey* KeyOfHandle(int handle) {
    if (handle < 1 || handle > kVirtualKeySlots) {
        Error_Report("Illegal virtual key handle", false);
        return nullptr;
    }
    return &g_VirtualKeyTable.keys[handle - 1];
}
}  // namespace

const VirtualKeyTable& IO_VirtualKeys() { return g_VirtualKeyTable; }
void IO_SetVirtualKeyButton(int handle, int button) {
    if (SVirtualKey* k = KeyOfHandle(handle)) {
        // The key code must be cleared, because IO_UpdateVirtualKeys uses the button only when the
        // key is 0.
        k->key = 0;
        k->button = button;
    }
}

void IO_VirtualKeyDelete(int handle) {
    if (KeyOfHandle(handle)) IO_DeleteVirtualKey(handle - 1);
}
void IO_VirtualKeyShow(int handle) {
    if (SVirtualKey* k = KeyOfHandle(handle)) k->flags |= kVirtualKeyVisible;
}
void IO_VirtualKeyHide(int handle) {
    // Only the visible bit goes; a hidden key that is in use still takes hits.
    if (SVirtualKey* k = KeyOfHandle(handle)) k->flags &= uint16_t(~kVirtualKeyVisible);
}
