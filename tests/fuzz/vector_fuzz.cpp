// Vector-shape data as a ".qds" file or a SPRT record's vector part holds it: the input is read as one
// blob; data that read are drawn on the null device (every frame, with and without the fringe, and past
// the frame count both ways), their shapes drawn one by one with draw_shape (as masks and not, closed by
// the end call) and tested with collision_shape. The draw-time index checks keep every read in bounds.
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "assets/vector_shape.h"
#include "draw/draw_state.h"
#include "fuzz/fuzz_support.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    if (!GR_D3D_Device()) {
        GR_Display_SetClientSize(64, 48);
        GR_D3D_Init(nullptr, 64, 48, 0);
    }
    if (size > (1u << 22)) return 0;
    // The blob in a buffer of its own size, so that any read past it is caught.
    std::vector<uint8_t> blob(data, data + size);
    static const int32_t index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Get(index);
    if (!s) return 0;
    s->kind = SPRITE_KIND_VECTOR;
    if (s->LoadVectorData(blob.empty() ? nullptr : blob.data(), uint32_t(blob.size()), 1, 2)) {
        blob.assign(blob.size(), 0xEE);  // the sprite keeps nothing of the bytes it read
        for (const bool aa : {false, true}) {
            GR_Draw_SetVectorAA(VectorAASettings{aa, GR_Draw_VectorAA().level});
            for (int32_t f = -1; f <= s->frameCount; ++f) s->SpriteDrawVector(f, 1, 2, 10, 10, 1.5f, -1, 30, 0xFFFFFF, 1);
        }
        GR_Draw_SetVectorAA(VectorAASettings{false, GR_Draw_VectorAA().level});
        s->DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
        for (int32_t i = 0; i < s->vectorItemCount && i < 64; ++i) {
            const int32_t id = s->vectorItems[i]->id;
            s->DrawShape(id, i, i % 3 == 0 ? i + 2 : 0, 5, 5, 1, 1, 45, 0x8080FF, 0x101010, 0.5f);
            s->VectorCollidePoint(id, 0, 0, 10, 2, 2, 3, 3);
        }
        s->DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
        GR_Batch_Flush();
    }
    s->FreeVectorData();
    return 0;
}
