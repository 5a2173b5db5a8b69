// Text and font built-ins: the font and alignment setters, the measuring built-ins (the text read as a
// string, measured on a private copy) and the drawing built-ins (any value drawn as its text). The text
// module does the layout and drawing; without one nothing is drawn and every measure is 0.
#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"

namespace {
constexpr size_t kTextCapacity = 1024;

// The text of a drawing built-in: made from argument 2 before any other argument is read.
struct DrawnText {
    char* text;
    explicit DrawnText(int argc, RValue* args)
        : text(Value_ToNewText(kTextCapacity, argc > 2 ? &args[2] : nullptr)) {}
    ~DrawnText() { MemoryManager_Free(text); }
};

double Measure(bool height, int argc, RValue* args, bool ext) {
    BuiltinArgs a{args, argc};
    const char* text = a.Text();
    int32_t sep = -1, w = -1;
    if (ext) {
        sep = a.Int();
        w = a.Int();
    }
    if (!text) return 0;
    char* copy = String_Duplicate(text);
    const int32_t v = height ? GR_Text_Height(copy, sep, w) : GR_Text_Width(copy, w);
    MemoryManager_Free(copy);
    return double(v);
}
}  // namespace

QD_BUILTIN(F_DrawSetFont) {
    GR_Text_SetFont(BuiltinArgs{args, argc}.Int());
}
QD_BUILTIN(F_DrawSetHalign) {
    GR_Text_SetHAlign(BuiltinArgs{args, argc}.Int());
}
QD_BUILTIN(F_DrawSetValign) {
    GR_Text_SetVAlign(BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_StringWidth) {
    RValue_SetReal(&result, Measure(false, argc, args, false));
}
QD_BUILTIN(F_StringHeight) {
    RValue_SetReal(&result, Measure(true, argc, args, false));
}
QD_BUILTIN(F_StringWidthExt) {
    RValue_SetReal(&result, Measure(false, argc, args, true));
}
QD_BUILTIN(F_StringHeightExt) {
    RValue_SetReal(&result, Measure(true, argc, args, true));
}

namespace {
// The eight text drawings: the position, the text (argument 2, read first), then the separation and width
// (_ext), the scales and angle (_transformed) and the four corner colours with the alpha (_colour).
template <bool Ext, bool Transformed, bool Coloured>
void DrawTextForm(int argc, RValue* args) {
    DrawnText t(argc, args);
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    a.Skip();
    int32_t sep = -1, w = -1;
    if constexpr (Ext) {
        sep = a.Int();
        w = a.Int();
    }
    float xs = 1, ys = 1, angle = 0;
    if constexpr (Transformed) {
        xs = a.Float();
        ys = a.Float();
        angle = a.Float();
    }
    if constexpr (Coloured) {
        const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int()), c3 = uint32_t(a.Int()), c4 = uint32_t(a.Int());
        const float alpha = a.Float();
        if constexpr (Transformed) GR_Text_DrawTransformedColour(x, y, t.text, sep, w, xs, ys, angle, c1, c2, c3, c4, alpha);
        else GR_Text_DrawColour(x, y, t.text, sep, w, c1, c2, c3, c4, alpha);
    } else if constexpr (Transformed) {
        GR_Text_DrawTransformed(x, y, t.text, sep, w, xs, ys, angle);
    } else {
        GR_Text_Draw(x, y, t.text, sep, w);
    }
}
}  // namespace

QD_BUILTIN(F_DrawText) { DrawTextForm<false, false, false>(argc, args); }
QD_BUILTIN(F_DrawTextExt) { DrawTextForm<true, false, false>(argc, args); }
QD_BUILTIN(F_DrawTextColour) { DrawTextForm<false, false, true>(argc, args); }
QD_BUILTIN(F_DrawTextExtColour) { DrawTextForm<true, false, true>(argc, args); }
QD_BUILTIN(F_DrawTextTransformed) { DrawTextForm<false, true, false>(argc, args); }
QD_BUILTIN(F_DrawTextExtTransformed) { DrawTextForm<true, true, false>(argc, args); }
QD_BUILTIN(F_DrawTextTransformedColour) { DrawTextForm<false, true, true>(argc, args); }
QD_BUILTIN(F_DrawTextExtTransformedColour) { DrawTextForm<true, true, true>(argc, args); }
