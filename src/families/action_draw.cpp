// The drawing actions: sprites, backgrounds, text, the score, lives and health, shapes, and the draw
// colour and font. While the relative flag is on every x and y coordinate is offset by the instance's
// position; sizes, colours and scales never are.
#include <cstdio>
#include <string>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "families/action_functions.h"
#include "families/action_relative.h"
#include "runner/gen8_header.h"
#include "world/room.h"
#include "world/run_values.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr size_t kTextCapacity = 16;

// Both corners of a box offset together.
struct ActionBox {
    float x1, y1, x2, y2;
    ActionBox(CInstance* self, BuiltinArgs& a) {
        const float ax1 = a.Float(), ay1 = a.Float(), ax2 = a.Float(), ay2 = a.Float();
        const CInstance* inst = Instance_Of(self);
        const ActionPoint p1(inst, ax1, ay1), p2(inst, ax2, ay2);
        x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    }
};

// A value as the text the text module draws. The module itself turns '#' into a line break outside
// new-version mode, as draw_text does, so a text drawn with its '#' kept escapes each one.
std::string ValueText(const RValue* value, bool keepHash) {
    char* text = Value_ToNewText(kTextCapacity, value);
    std::string s = text;
    MemoryManager_Free(text);
    if (!keepHash || Runner_NewerMode()) return s;
    std::string escaped;
    for (char c : s) {
        if (c == '#') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Through the text module as draw_text draws.
void DrawText(float x, float y, std::string text) {
    GR_Text_Draw(x, y, text.data(), -1, -1);
}

// The first argument's text drawn at the next two (offset by the instance when the action is relative).
void DrawValueText(CInstance* self, RValue* args, int argc, bool keepHash) {
    BuiltinArgs a{args, argc};
    const std::string text = ValueText(a.Value(), keepHash);
    const float x = a.Float(), y = a.Float();
    const ActionPoint p(Instance_Of(self), x, y);
    DrawText(p.x, p.y, text);
}

QD_BUILTIN(F_ActionDrawSprite) {
    BuiltinArgs a{args, argc};
    const int32_t sprite = a.Int();
    const float x = a.Float(), y = a.Float();
    const int32_t subimage = a.Int();
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to draw a non-existing sprite.", false);
        return;
    }
    const int32_t frame = subimage < 0 ? Instance_FloorImageIndex(self) : subimage;
    const ActionPoint p(Instance_Of(self), x, y);
    Sprite_Get(sprite)->SpriteDraw(frame, p.x, p.y, 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
}

QD_BUILTIN(F_ActionDrawBackground) {
    BuiltinArgs a{args, argc};
    const int32_t background = a.Int();
    const float x = a.Float(), y = a.Float();
    const bool tiled = a.Int() > 0;
    if (!Background_Exists(background)) {
        Error_Report("Trying to draw a non-existing background.", false);
        return;
    }
    const CRoom* room = Room_Running();
    const float rw = room ? float(room->width) : 0.0f, rh = room ? float(room->height) : 0.0f;
    const ActionPoint p(Instance_Of(self), x, y);
    Background_Get(background)->DrawTiled(p.x, p.y, 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, rw, rh, kWhite, 1.0f);
}

QD_BUILTIN(F_ActionDrawText) { DrawValueText(self, args, argc, false); }
QD_BUILTIN(F_ActionDrawTextTransformed) {
    BuiltinArgs a{args, argc};
    std::string text = ValueText(a.Value(), false);
    const float x = a.Float(), y = a.Float(), xscale = a.Float(), yscale = a.Float(), angle = a.Float();
    const ActionPoint p(Instance_Of(self), x, y);
    GR_Text_DrawTransformed(p.x, p.y, text.data(), -1, -1, xscale, yscale, angle);
}
QD_BUILTIN(F_ActionDrawVariable) { DrawValueText(self, args, argc, true); }

// Score and lives hold whole 32-bit numbers; anything else reads as its nearest one inside the range.
int32_t CountOf(double v) {
    if (!(v == v)) return 0;
    return v > 2147483647.0 ? INT32_MAX : v < -2147483648.0 ? INT32_MIN : int32_t(v);
}

// The caption, '#' a line break, then the number with nothing between.
void DrawCaptioned(CInstance* self, int argc, RValue* args, double number) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    std::string text = ValueText(a.Value(), false);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", CountOf(number));
    text += digits;
    const ActionPoint p(Instance_Of(self), x, y);
    DrawText(p.x, p.y, text);
}
QD_BUILTIN(F_ActionDrawScore) { DrawCaptioned(self, argc, args, Run_Score()); }
QD_BUILTIN(F_ActionDrawLife) { DrawCaptioned(self, argc, args, Run_Lives()); }

// One frame-0 image per life, side by side one sprite width apart.
QD_BUILTIN(F_ActionDrawLifeImages) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    const int32_t sprite = a.Int();
    if (!Sprite_Exists(sprite)) return;
    CSprite* s = Sprite_Get(sprite);
    const ActionPoint p(Instance_Of(self), x, y);
    const int32_t lives = CountOf(Run_Lives());
    for (int32_t i = 0; i < lives; ++i)
        s->SpriteDraw(0, p.x + float(i) * float(s->width), p.y, 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
}

// The sixteen single colours, shared by the back (1..16) and the bar (2..17).
constexpr uint32_t kActionColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                         0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                         0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
uint32_t BackColour(int32_t value) { return value >= 1 && value <= 16 ? kActionColours[value - 1] : 0x000000; }
struct BarColours {
    uint32_t low, middle, high;
};
BarColours BarColour(int32_t value) {
    if (value == 0) return {0x0000FF, 0x00FFFF, 0x00FF00};  // red, yellow, green
    if (value == 1) return {0x000000, 0x808080, 0xFFFFFF};
    if (value >= 2 && value <= 17) {
        const uint32_t c = kActionColours[value - 2];
        return {c, c, c};
    }
    return {0, 0, 0};
}

QD_BUILTIN(F_ActionDrawHealth) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const bool showBack = a.Bool();
    const int32_t back = a.At(4).Int(), bar = a.Int();
    const BarColours c = BarColour(bar);
    GR_Draw_Healthbar(box.x1, box.y1, box.x2, box.y2, float(Run_Health()), BackColour(back), c.low, c.middle, c.high,
                      0, showBack, true);
}

QD_BUILTIN(F_ActionDrawRectangle) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const bool outline = a.Real() > 0.0;
    GR_Draw_Rectangle(box.x1, box.y1, box.x2, box.y2, outline);
}
// Colour 1 on the left, colour 2 on the right (corners top-left, top-right, bottom-right, bottom-left).
QD_BUILTIN(F_ActionDrawGradientHor) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    GR_Draw_RectangleColour(box.x1, box.y1, box.x2, box.y2, c1, c2, c2, c1, false);
}
// Colour 1 at the top, colour 2 at the bottom.
QD_BUILTIN(F_ActionDrawGradientVert) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    GR_Draw_RectangleColour(box.x1, box.y1, box.x2, box.y2, c1, c1, c2, c2, false);
}
QD_BUILTIN(F_ActionDrawEllipse) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const bool outline = a.Bool();
    GR_Draw_Ellipse(box.x1, box.y1, box.x2, box.y2, outline);
}
QD_BUILTIN(F_ActionDrawEllipseGradient) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    GR_Draw_EllipseColour(box.x1, box.y1, box.x2, box.y2, c1, c2, false);
}
QD_BUILTIN(F_ActionDrawLine) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    GR_Draw_Line(box.x1, box.y1, box.x2, box.y2);
}
QD_BUILTIN(F_ActionDrawArrow) {
    BuiltinArgs a{args, argc};
    const ActionBox box(self, a);
    const float size = a.Float();
    GR_Draw_Arrow(box.x1, box.y1, box.x2, box.y2, size);
}
QD_BUILTIN(F_ActionColour) { GR_Draw_SetColour(uint32_t(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_ActionFont) {
    BuiltinArgs a{args, argc};
    const int32_t font = a.Int(), align = a.Int();
    GR_Text_SetFont(font);
    GR_Text_SetHAlign(align);
}

const BuiltinRow kDrawRows[] = {
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColour, 1},
    {"action_colour", F_ActionColour, 1},
    {"action_font", F_ActionFont, 2},
};
}  // namespace

std::span<const BuiltinRow> ActionDraw_Rows() { return kDrawRows; }
