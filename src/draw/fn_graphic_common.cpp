// Helpers shared by the graphic built-ins, the hooks of the draw road and the font setter.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_text.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "world/instance.h"
#include "world/room.h"

// Copies the drawing fields of the instance that Instance_Of finds for p. When it finds none, out
// is left unwritten, so a caller must test the result before it reads any field, as
// Instance_FloorImageIndex does.
bool Draw_InstanceFields(CInstance* p, DrawInstanceFields* out) {
    CInstance* inst = Instance_Of(p);
    if (!inst) return false;
    out->spriteIndex = inst->sprite_index;
    out->imageIndex = inst->image_index;
    out->x = inst->x;
    out->y = inst->y;
    out->xscale = inst->image_xscale;
    out->yscale = inst->image_yscale;
    out->angle = inst->image_angle;
    out->blend = inst->image_blend;
    out->alpha = inst->image_alpha;
    return true;
}

// Both sizes become 0 when no room is running, so the outputs are written on either path.
void Draw_RoomSize(int32_t* width, int32_t* height) {
    const CRoom* room = Room_Running();
    *width = room ? room->width : 0;
    *height = room ? room->height : 0;
}


namespace {
// Releases the old value before kind and pointer are overwritten, as its reference would otherwise
// be lost. EnsureCell takes the last index, not a count: n = 8 asks for cell 7, and n = 0 asks for
// none.
RefArray* NewOneRow(RValue& result, int n) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    RefArray_EnsureRows(result.pRefArray, 1);
    if (n > 0) RefArray_EnsureCell(result.pRefArray, 0, n - 1);
    return result.pRefArray;
}
}  // namespace

void MakeRealArrayResult(RValue& result, int n, const double* values) {
    RefArray* a = NewOneRow(result, n);
    for (int i = 0; i < n; ++i) RValue_SetReal(&a->rows[0].cells[i], values[i]);
}

void MakeMixedArrayResult(RValue& result, int n, const double* reals, const char* const* texts) {
    RefArray* a = NewOneRow(result, n);
    for (int i = 0; i < n; ++i) {
        RValue* cell = &a->rows[0].cells[i];
        // A null entry in texts selects the real at the same index, so reals needs a value
        // wherever texts has none.
        if (texts && texts[i]) RValue_SetString(cell, texts[i]);
        else RValue_SetReal(cell, reals[i]);
    }
}

char* Value_ToNewText(size_t capacity, const RValue* value) {
    if (capacity < 1) capacity = 1;
    char* start = static_cast<char*>(MemoryManager_Alloc(capacity, __FILE__, __LINE__, false));
    start[0] = 0;
    if (!value) return start;
    char* cursor = start;
    // Start and capacity go by address so that the conversion can replace the buffer; only the
    // updated start may be returned. The caller owns it and releases it with MemoryManager_Free.
    RValue_ToText(&cursor, &start, &capacity, value);
    return start;
}

void Pixels_SetOpaque(uint8_t* pixels, int count, int rows) {
    if (!pixels || count <= 0 || rows <= 0) return;
    // Widening before the multiplication keeps a large image from overflowing int: 50000 by 50000
    // is 2500000000 pixels.
    const size_t n = size_t(count) * size_t(rows);
    for (size_t i = 0; i < n; ++i) pixels[i * 4 + 3] = 255;
}

void Pixels_SwapRedBlue(uint8_t* pixels, int count, int rows) {
    if (!pixels || count <= 0 || rows <= 0) return;
    const size_t n = size_t(count) * size_t(rows);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t r = pixels[i * 4];
        pixels[i * 4] = pixels[i * 4 + 2];
        pixels[i * 4 + 2] = r;
    }
}

int32_t Instance_FloorImageIndex(CInstance* inst) {
    DrawInstanceFields f;
    if (!Draw_InstanceFields(inst, &f)) return 0;
    const double v = std::floor(f.imageIndex);
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0;
    // converting it or an out-of-range value to int32_t would be undefined. An index of -0.5
    // floors to -1 and is returned as such.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    return int32_t(v);
}
