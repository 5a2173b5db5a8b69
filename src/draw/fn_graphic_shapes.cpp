// Shape, primitive and render-state built-ins: read the arguments, fill in defaults, call one routine.
#include <vector>

#include "core/error_report.h"
#include "core/value.h"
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
constexpr float kDefaultRadius = 10.0f;
}  // namespace

void F_DrawClear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const uint32_t colour = uint32_t(a.Int());
    GR_Draw_Clear(colour | 0xFF000000u);
}

void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const uint32_t colour = uint32_t(a.Int());
    const float alpha = a.Float();
    GR_Draw_ClearAlpha(colour, alpha);
}

void F_DrawPoint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    GR_Draw_Point(x, y);
}

void F_DrawPointColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    const uint32_t c = uint32_t(a.Int());
    GR_Draw_PointColour(x, y, c);
}

void F_DrawLine(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    GR_Draw_Line(x1, y1, x2, y2);
}

void F_DrawLineColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    GR_Draw_LineColour(x1, y1, x2, y2, c1, c2);
}

void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), w = a.Float();
    GR_Draw_LineWidth(x1, y1, x2, y2, w);
}

void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), w = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    GR_Draw_LineWidthColour(x1, y1, x2, y2, w, c1, c2);
}

void F_DrawRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const bool outline = a.Bool();
    GR_Draw_Rectangle(x1, y1, x2, y2, outline);
}

void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int()), c3 = uint32_t(a.Int()), c4 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_RectangleColour(x1, y1, x2, y2, c1, c2, c3, c4, outline);
}

void F_DrawRoundrect(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const bool outline = a.Bool();
    GR_Draw_RoundRect(x1, y1, x2, y2, kDefaultRadius, kDefaultRadius, outline);
}

// Registered with 5 arguments but reads 7: a call with only the registered ones takes rx for ry and
// draws filled, rather than reading past the arguments given.
void F_DrawRoundrectExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), rx = a.Float();
    const float ry = a.Has() ? a.Float() : rx;
    const float outline = a.Has() ? a.Float() : 0.0f;
    GR_Draw_RoundRect(x1, y1, x2, y2, rx, ry, outline > 0.0f);
}

void F_DrawRoundrectColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_RoundRectColour(x1, y1, x2, y2, kDefaultRadius, kDefaultRadius, c1, c2, outline);
}

// Registered with 7 arguments but reads 9 (x1, y1, x2, y2, rx, ry, c1, c2, outline). With only the
// registered ones given they are read as x1, y1, x2, y2, rx, ry, c1: the rim takes c1 and the shape is filled.
void F_DrawRoundrectColourExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), rx = a.Float(), ry = a.Float();
    const uint32_t c1 = uint32_t(a.Int());
    const uint32_t c2 = a.Has() ? uint32_t(a.Int()) : c1;
    const bool outline = a.Has() ? a.Bool() : false;
    GR_Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, c1, c2, outline);
}

void F_DrawTriangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), x3 = a.Float(), y3 = a.Float();
    const float outline = a.Float();
    GR_Draw_Triangle(x1, y1, x2, y2, x3, y3, outline > 0.0f);
}

void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), x3 = a.Float(), y3 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int()), c3 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c1, c2, c3, outline);
}

void F_DrawCircle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), r = a.Float();
    const bool outline = a.Bool();
    GR_Draw_Circle(x, y, r, outline);
}

void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), r = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_CircleColour(x, y, r, c1, c2, outline);
}

void F_DrawEllipse(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const bool outline = a.Bool();
    GR_Draw_Ellipse(x1, y1, x2, y2, outline);
}

void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const bool outline = a.Bool();
    GR_Draw_EllipseColour(x1, y1, x2, y2, c1, c2, outline);
}

void F_DrawArrow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), size = a.Float();
    GR_Draw_Arrow(x1, y1, x2, y2, size);
}

void F_DrawButton(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    const bool up = a.Bool();
    GR_Draw_Button(x1, y1, x2, y2, up);
}

void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float(), amount = a.Float();
    const uint32_t back = uint32_t(a.Int()), minCol = uint32_t(a.Int()), maxCol = uint32_t(a.Int());
    const int32_t direction = a.Int();
    const bool showBack = a.Bool(), showBorder = a.Bool();
    GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, minCol, Colour_Merge(minCol, maxCol, 0.5), maxCol, direction,
                      showBack, showBorder);
}

namespace {
// The path's line strip: where it lies (absolute), or moved to start at (x, y).
void DrawPathLines(const CPath* path, float x, float y, bool absolute) {
    const std::vector<float> xy = path->DrawVertices(x, y, absolute);
    GR_Draw_LineStrip(xy.data(), int(xy.size() / 2));
}
}  // namespace

void F_DrawPath(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const CPath* path = Path_Get(QDGetInt32(args, 0, argc));
    if (!path) {
        Error_Report("Trying to drawn non-existing path.", false);
        return;
    }
    if (QDGetBool(args, 3, argc)) {
        DrawPathLines(path, 0, 0, true);
        return;
    }
    DrawPathLines(path, QDGetFloat(args, 1, argc), QDGetFloat(args, 2, argc), false);
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Draw_SetCirclePrecision(QDGetInt32(args, 0, argc));
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Draw_PrimitiveBegin(QDGetInt32(args, 0, argc), -1);
}

void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int();
    const intptr_t texture = a.Ptr();
    GR_Draw_PrimitiveBegin(kind, int64_t(texture));
}

void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Draw_PrimitiveEnd(); }

void F_DrawVertex(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    GR_Draw_Vertex(x, y);
}

void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    const uint32_t c = uint32_t(a.Int());
    const float alpha = a.Float();
    GR_Draw_VertexColour(x, y, c, alpha);
}

void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), u = a.Float(), v = a.Float();
    GR_Draw_VertexTexture(x, y, u, v);
}

void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), u = a.Float(), v = a.Float();
    const uint32_t c = uint32_t(a.Int());
    const float alpha = a.Float();
    GR_Draw_VertexTextureColour(x, y, u, v, c, alpha);
}

void F_DrawSetBlendMode(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_D3D_SetBlendMode(QDGetInt32(args, 0, argc));
}

void F_DrawSetBlendModeExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t src = a.Int(), dest = a.Int();
    GR_D3D_SetBlendModeExt(src, dest);
}

void F_DrawSetColourWriteEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const bool r = a.Bool(), g = a.Bool(), b = a.Bool(), al = a.Bool();
    GR_D3D_SetColourWriteEnable(r, g, b, al);
}

void F_DrawSetAlphaTest(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_D3D_SetAlphaTestEnable(QDGetBool(args, 0, argc));
}

void F_DrawSetAlphaTestRefValue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_D3D_SetAlphaTestRef(QDGetInt32(args, 0, argc));
}

void F_DrawGetAlphaTest(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, GR_D3D_GetAlphaTestEnable() ? 1.0 : 0.0);
}

void F_DrawGetAlphaTestRefValue(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, double(uint32_t(GR_D3D_GetAlphaTestRef())));
}

void F_DrawEnableDrawevent(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Run_SetDrawEventsEnabled(QDGetBool(args, 0, argc));
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GR_Quad_SetCornerIds(QDGetBool(args, 0, argc));
}

void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_DrawState.vectorAA.enabled = QDGetBool(args, 0, argc);
}

void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    float level = QDGetFloat(args, 0, argc);
    if (!(level >= 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    g_DrawState.vectorAA.level = level;
}

void F_DrawGetSwfAaLevel(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(&result, double(g_DrawState.vectorAA.level));
}
