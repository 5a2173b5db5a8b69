// Shape, primitive and render-state built-ins: read the arguments, fill in defaults, call one routine.
#include <vector>

#include "core/error_report.h"
#include "core/value.h"
#include "draw/builtin_call.h"
#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "gfx/colour.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "runner/shell_state.h"
#include "world/path.h"
#include "world/run_values.h"

namespace {
// Serves as both the x and the y radius in the round rectangle forms that take no radius argument.
constexpr float kDefaultRadius = 10.0f;
}  // namespace

QD_BUILTIN(F_DrawClear) {
    BuiltinArgs a{args, argc};
    const uint32_t colour = uint32_t(a.Int());
    // The top byte is forced to 255 whatever the script passed, so 0x0000FF is cleared as
    // 0xFF0000FF.
    GR_Draw_Clear(colour | 0xFF000000u);
}

QD_BUILTIN(F_DrawClearAlpha) { Draw_CallWithArgs<GR_Draw_ClearAlpha>(args, argc); }

QD_BUILTIN(F_DrawPoint) { Draw_CallWithArgs<GR_Draw_Point>(args, argc); }

QD_BUILTIN(F_DrawPointColour) { Draw_CallWithArgs<GR_Draw_PointColour>(args, argc); }

QD_BUILTIN(F_DrawLine) { Draw_CallWithArgs<GR_Draw_Line>(args, argc); }

QD_BUILTIN(F_DrawLineColour) { Draw_CallWithArgs<GR_Draw_LineColour>(args, argc); }

QD_BUILTIN(F_DrawLineWidth) { Draw_CallWithArgs<GR_Draw_LineWidth>(args, argc); }

QD_BUILTIN(F_DrawLineWidthColour) { Draw_CallWithArgs<GR_Draw_LineWidthColour>(args, argc); }

QD_BUILTIN(F_DrawRectangle) { Draw_CallWithArgs<GR_Draw_Rectangle>(args, argc); }

QD_BUILTIN(F_DrawRectangleColour) { Draw_CallWithArgs<GR_Draw_RectangleColour>(args, argc); }

QD_BUILTIN(F_DrawRoundrect) {
    BuiltinArgs a{args, argc};
    // Declarators in one declaration are evaluated left to right, so each read takes the next
    // argument. Moving these reads into the call below would leave their order open and could swap
    // coordinates.
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const bool outline = a.Bool();
    GR_Draw_RoundRect(x1, y1, x2, y2, kDefaultRadius, kDefaultRadius, outline);
}

// Registered with 5 arguments but reads 7: a call with only the registered ones takes rx for ry and
// draws filled, rather than reading past the arguments given.
QD_BUILTIN(F_DrawRoundrectExt) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), rx = a.Float();
    // The optional arguments are tested one at a time. A sixth argument alone sets ry and still
    // leaves the shape filled; the outline needs a seventh.
    const float ry = a.Has() ? a.Float() : rx;
    // Read as a number and compared with zero, not as a bool: 0.5 draws an outline, while 0 and -1
    // both fill.
    const float outline = a.Has() ? a.Float() : 0.0f;
    GR_Draw_RoundRect(x1, y1, x2, y2, rx, ry, outline > 0.0f);
}

QD_BUILTIN(F_DrawRoundrectColour) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_RoundRectColour(x1, y1, x2, y2, kDefaultRadius, kDefaultRadius, c1, c2, outline);
}

// Registered with 7 arguments but reads 9 (x1, y1, x2, y2, rx, ry, c1, c2, outline). With only the
// registered ones given they are read as x1, y1, x2, y2, rx, ry, c1: the rim takes c1 and the shape is filled.
QD_BUILTIN(F_DrawRoundrectColourExt) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), rx = a.Float(), ry = a.Float();
    const uint32_t c1 = uint32_t(a.Int());
    // With eight arguments the second colour is the script's own, yet the shape is still filled,
    // because the outline is the ninth.
    const uint32_t c2 = a.Has() ? uint32_t(a.Int()) : c1;
    const bool outline = a.Has() ? a.Bool() : false;
    GR_Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, c1, c2, outline);
}

QD_BUILTIN(F_DrawTriangle) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), x3 = a.Float(), y3 = a.Float();
    // Only a value above zero gives an outline, so -1 draws the triangle filled. The round
    // rectangle form without radii reads its flag as a bool instead.
    const float outline = a.Float();
    GR_Draw_Triangle(x1, y1, x2, y2, x3, y3, outline > 0.0f);
}

QD_BUILTIN(F_DrawTriangleColour) { Draw_CallWithArgs<GR_Draw_TriangleColour>(args, argc); }

QD_BUILTIN(F_DrawCircle) { Draw_CallWithArgs<GR_Draw_Circle>(args, argc); }

QD_BUILTIN(F_DrawCircleColour) { Draw_CallWithArgs<GR_Draw_CircleColour>(args, argc); }

QD_BUILTIN(F_DrawEllipse) { Draw_CallWithArgs<GR_Draw_Ellipse>(args, argc); }

QD_BUILTIN(F_DrawEllipseColour) { Draw_CallWithArgs<GR_Draw_EllipseColour>(args, argc); }

QD_BUILTIN(F_DrawArrow) { Draw_CallWithArgs<GR_Draw_Arrow>(args, argc); }

QD_BUILTIN(F_DrawButton) { Draw_CallWithArgs<GR_Draw_Button>(args, argc); }

QD_BUILTIN(F_DrawHealthbar) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), amount = a.Float();
    const uint32_t back = uint32_t(a.Int()), minCol = uint32_t(a.Int()), maxCol = uint32_t(a.Int());
    const int32_t direction = a.Int();
    const bool showBack = a.Bool(), showBorder = a.Bool();
    // The script gives just the two end colours; the one passed between them is their mix at 0.5.
    // The background colour was read before these two, so keeping the read order matters when
    // arguments are added.
    GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, minCol, Colour_Merge(minCol, maxCol, 0.5), maxCol, direction,
                      showBack, showBorder);
}

namespace {
// The path's line strip: where it lies (absolute), or moved to start at (x, y).
void DrawPathLines(const CPath* path, float x, float y, bool absolute) {
    // The vertices are held in a local so that the data pointer stays valid during the draw call.
    // They are x, y pairs in one flat array, hence the halved size: 10 floats make 5 points.
    const std::vector<float> xy = path->DrawVertices(x, y, absolute);
    GR_Draw_LineStrip(xy.data(), int(xy.size() / 2));
}
}  // namespace

QD_BUILTIN(F_DrawPath) {
    // A missing path is reported before the position or the flag is looked at, so a wrong later
    // argument goes unnoticed in that case.
    const CPath* path = Path_Get(BuiltinArgs{args, argc}.Int());
    if (!path) {
        Error_Report("Trying to drawn non-existing path.", false);
        return;
    }
    // The fourth argument is read ahead of the second and third because it decides whether they
    // are needed. When it is true, x and y are never read and zeros are passed in their place.
    if (BuiltinArgs{args, argc}.At(3).Bool()) {
        DrawPathLines(path, 0, 0, true);
        return;
    }
    // Each value has its own reader set to a fixed position, so x and y cannot be exchanged even
    // though C++ leaves the order of the two argument expressions open.
    DrawPathLines(path, BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float(), false);
}

QD_BUILTIN(F_DrawSetCirclePrecision) {
    GR_Draw_SetCirclePrecision(BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_DrawPrimitiveBegin) {
    // The untextured form passes -1 in the place where the textured form passes its texture
    // handle.
    GR_Draw_PrimitiveBegin(BuiltinArgs{args, argc}.Int(), -1);
}

QD_BUILTIN(F_DrawPrimitiveBeginTexture) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int();
    // Read at pointer width, since F_SpriteGetTexture and F_BackgroundGetTexture return their
    // handles as pointer values; a read through Int would keep 32 bits at most.
    const intptr_t texture = a.Ptr();
    GR_Draw_PrimitiveBegin(kind, int64_t(texture));
}

QD_BUILTIN(F_DrawPrimitiveEnd) { GR_Draw_PrimitiveEnd(); }

QD_BUILTIN(F_DrawVertex) { Draw_CallWithArgs<GR_Draw_Vertex>(args, argc); }

QD_BUILTIN(F_DrawVertexColour) { Draw_CallWithArgs<GR_Draw_VertexColour>(args, argc); }

QD_BUILTIN(F_DrawVertexTexture) { Draw_CallWithArgs<GR_Draw_VertexTexture>(args, argc); }

QD_BUILTIN(F_DrawVertexTextureColour) { Draw_CallWithArgs<GR_Draw_VertexTextureColour>(args, argc); }

QD_BUILTIN(F_DrawSetBlendMode) {
    GR_D3D_SetBlendMode(BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_DrawSetBlendModeExt) { Draw_CallWithArgs<GR_D3D_SetBlendModeExt>(args, argc); }

QD_BUILTIN(F_DrawSetColourWriteEnable) { Draw_CallWithArgs<GR_D3D_SetColourWriteEnable>(args, argc); }

QD_BUILTIN(F_DrawSetAlphaTest) {
    GR_D3D_SetAlphaTestEnable(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_DrawSetAlphaTestRefValue) {
    GR_D3D_SetAlphaTestRef(BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_DrawGetAlphaTest) {
    RValue_SetReal(&result, GR_D3D_GetAlphaTestEnable() ? 1.0 : 0.0);
}

QD_BUILTIN(F_DrawGetAlphaTestRefValue) {
    // The cast to unsigned makes a value with its top bit set come out positive: the bits
    // 0xFFFFFFFF give 4294967295, not -1.
    RValue_SetReal(&result, double(uint32_t(GR_D3D_GetAlphaTestRef())));
}

QD_BUILTIN(F_DrawEnableDrawevent) {
    Run_SetDrawEventsEnabled(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_ShaderEnableCornerId) {
    GR_Quad_SetCornerIds(BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_DrawEnableSwfAa) {
    // The settings are fetched, changed in one field and stored whole, so switching the smoothing
    // on or off keeps the level chosen earlier.
    VectorAASettings aa = GR_Draw_VectorAA();
    aa.enabled = BuiltinArgs{args, argc}.Bool();
    GR_Draw_SetVectorAA(aa);
}

QD_BUILTIN(F_DrawSetSwfAaLevel) {
    float level = BuiltinArgs{args, argc}.Float();
    // The negated test catches NaN as well as negatives, and both become 0. With the next line
    // this holds the level in 0 to 1: -0.2 gives 0, 1.5 gives 1 and 0.4 stays.
    if (!(level >= 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    // Starts from the current settings so that the enabled flag survives a change of level.
    VectorAASettings aa = GR_Draw_VectorAA();
    aa.level = level;
    GR_Draw_SetVectorAA(aa);
}

QD_BUILTIN(F_DrawGetSwfAaLevel) {
    RValue_SetReal(&result, double(GR_Draw_VectorAA().level));
}
