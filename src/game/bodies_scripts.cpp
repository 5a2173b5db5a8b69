// The game's scripts: drawing helpers, numeric helpers, the key-name table, the nested-array accessor,
// the projectile spawner, the gamepad any-button test, the companion's menu reset and the path nodes.
#include "game/game_code.h"

#include <string>

#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "world/builtins.h"

using namespace gamenum;

namespace {
constexpr double kBlack = 0;
constexpr double kWhite = 0xFFFFFF;
// Stretched by drawRectangle to the wanted width and height.
constexpr int kSprPixel = 26;
constexpr int kFntDebug = 0;
constexpr int kObjWall = 15;
constexpr int kObjNodeGenerator = 19;
// Gamepad constants: the face buttons start at 32769.
constexpr double kGpFace1 = 32769, kGpFace2 = 32770, kGpFace3 = 32771, kGpFace4 = 32772;
constexpr double kGpShoulderL = 32773, kGpShoulderR = 32774, kGpShoulderLB = 32775, kGpShoulderRB = 32776;
constexpr double kGpSelect = 32777, kGpStart = 32778;
constexpr double kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr double kGpAxisLH = 32785, kGpAxisLV = 32786, kGpAxisRH = 32787, kGpAxisRV = 32788;

// Argument i; a missing one reads as undefined.
const RValue& Arg(int argc, RValue** args, int i) {
    // One static value, so the returned reference stays valid after the call.
    static const RValue kUndefined = RValue::Undefined();
    return i < argc && args[i] ? *args[i] : kUndefined;
}
double ArgReal(int argc, RValue** args, int i) { return Game_Real(Arg(argc, args, i)); }

double BuiltinOf(const RValue& id, int var) {
    RValue v;
    Game_GetBuiltinOf(id, var, &v);
    return Game_Real(v);
}

// Adds [x, y] to the list unless a node with that position is already in it.
void AddNodeIfNew(CInstance* self, CInstance* other, const RValue& list, double x, double y) {
    RValue nx(x), ny(y), node, isNew;
    Game_NewArray(self, other, node, {&nx, &ny});
    // Script and function arguments are passed as non-const pointers, so the const list handle is
    // copied first. Both copies name the same list.
    RValue l = list;
    Game_CallScript(tkl_Script_pathCheckForDuplicateNodes, self, other, isNew, {&l, &node});
    // The script answers 1 for a position not yet in the list and 0 for a duplicate, the reverse
    // of what its name suggests.
    if (Game_Truth(isNew)) {
        RValue ignored;
        Game_Call(self, other, ignored, gamefn::ds_list_add, {&l, &node});
    }
}
}  // namespace

GAME_SCRIPT(___definitions) {
    GameScriptFrame frame(kEntry_Script____definitions, result);
    return result;
}

GAME_SCRIPT(debugDrawText) {
    GameScriptFrame frame(kEntry_Script_debugDrawText, result);
    const RValue& text = Arg(argc, args, 0);
    const double x = ArgReal(argc, args, 1), y = ArgReal(argc, args, 2);
    // The flag is read only with exactly four arguments; otherwise the background is drawn.
    const double background = argc == 4 ? ArgReal(argc, args, 3) : 1.0;
    RValue r;
    RValue t = text;
    // The box has to be drawn before the text, or it would darken it.
    if (Game_Truth(background)) {
        RValue black(kBlack), half(0.5), one(1.0), white(kWhite);
        Game_Call(self, other, r, gamefn::draw_set_colour, {&black});
        Game_CallDirect(F_DrawSetAlpha, "draw_set_alpha", self, other, r, {&half});
        RValue w, h;
        Game_Call(self, other, w, gamefn::string_width, {&t});
        Game_Call(self, other, h, gamefn::string_height, {&t});
        // The text starts 3 pixels in from the top left corner and the box grows by the same 3. A
        // text of 40 by 12 at (10, 10) gets a box to (53, 25), where the text drawn from (13, 13)
        // also ends.
        RValue x1(x), y1(y), x2(x + 3 + Game_Real(w)), y2(y + Game_Real(h) + 3), outline(0.0);
        Game_CallDirect(F_DrawRectangle, "draw_rectangle", self, other, r, {&x1, &y1, &x2, &y2, &outline});
        // Alpha and colour are set to 1 and white, not to what they were before, so a caller that
        // draws on in its own colour must set it again. Without the background neither is touched.
        Game_CallDirect(F_DrawSetAlpha, "draw_set_alpha", self, other, r, {&one});
        Game_Call(self, other, r, gamefn::draw_set_colour, {&white});
    }
    RValue font(kFntDebug);
    Game_CallDirect(F_DrawSetFont, "draw_set_font", self, other, r, {&font});
    RValue tx(x + 3), ty(y + 3);
    Game_Call(self, other, r, gamefn::draw_text, {&tx, &ty, &t});
    return result;
}

GAME_SCRIPT(drawRectangle) {
    GameScriptFrame frame(kEntry_Script_drawRectangle, result);
    // Width and height are passed as the scale factors of the sprite. Colour and alpha go along as
    // arguments, so the current draw colour and alpha stay as they are.
    RValue spr(kSprPixel), sub(0.0), x(ArgReal(argc, args, 0)), y(ArgReal(argc, args, 1));
    RValue w(ArgReal(argc, args, 2)), h(ArgReal(argc, args, 3)), angle(0.0);
    // Drops any fractional part of the colour number.
    RValue colour(double(int64_t(ArgReal(argc, args, 4))));
    RValue alpha(argc == 6 ? ArgReal(argc, args, 5) : 1.0), r;
    Game_CallDirect(F_DrawSpriteExt, "draw_sprite_ext", self, other, r, {&spr, &sub, &x, &y, &w, &h, &angle, &colour, &alpha});
    return result;
}

GAME_SCRIPT(isBetween) {
    GameScriptFrame frame(kEntry_Script_isBetween, result);
    const double v = ArgReal(argc, args, 0), a = ArgReal(argc, args, 1), b = ArgReal(argc, args, 2);
    const double inclusive = argc == 4 ? ArgReal(argc, args, 3) : 1.0;
    // The product is negative when v lies strictly between the bounds and 0 when it is on one of
    // them, so the bounds may come in either order. With v 5, a 10 and b 1 it is -5 times 4, or
    // -20, which gives 1; v 10 gives 0 and passes only in the inclusive case.
    const double p = (v - a) * (v - b);
    RValue_SetReal(&result, Game_Truth(inclusive) ? (Game_Le(p, 0) ? 1 : 0) : (Game_Lt(p, 0) ? 1 : 0));
    return result;
}

GAME_SCRIPT(round_n) {
    GameScriptFrame frame(kEntry_Script_round_n, result);
    const double step = ArgReal(argc, args, 1);
    // Rounds the number of steps and scales back: 17 with step 5 is 3.4, then 3, then 15.
    // GameMaker's round takes halves to the even number, so 12.5 gives 10. The step must not be 0.
    RValue q(ArgReal(argc, args, 0) / step), r;
    Game_Call(self, other, r, gamefn::round, {&q});
    RValue_SetReal(&result, Game_Real(r) * step);
    return result;
}

GAME_SCRIPT(wrap) {
    GameScriptFrame frame(kEntry_Script_wrap, result);
    const double v = ArgReal(argc, args, 0), lo = ArgReal(argc, args, 1), hi = ArgReal(argc, args, 2);
    const double w = hi - lo;
    // Counts how many whole ranges v lies away from lo; floor makes this work below lo too. For 0
    // to 360, 370 gives 1 and ends as 10, while -10 gives -1 and ends as 350. A v equal to hi
    // comes out as lo, and the range must not be empty.
    RValue q((v - lo) / w), f;
    Game_Call(self, other, f, gamefn::floor, {&q});
    RValue_SetReal(&result, (v - lo) - Game_Real(f) * w + lo);
    return result;
}

GAME_SCRIPT(approach) {
    GameScriptFrame frame(kEntry_Script_approach, result);
    const RValue& value = Arg(argc, args, 0);
    RValue target = Arg(argc, args, 1);
    const double amount = ArgReal(argc, args, 2);
    // Steps towards the target from either side, and min or max stops the step at the target: 2.9
    // towards 3 by 0.2 gives 3.1, cut to 3. Equal values take the second branch, where max gives
    // the target back. The amount is expected to be zero or more.
    if (Game_Compare(value, target) < 0) {
        RValue moved(Game_Real(value) + amount);
        Game_CallDirect(F_Min, "min", self, other, result, {&moved, &target});
    } else {
        RValue moved(Game_Real(value) - amount);
        Game_CallDirect(F_Max, "max", self, other, result, {&moved, &target});
    }
    return result;
}

GAME_SCRIPT(ease) {
    GameScriptFrame frame(kEntry_Script_ease, result);
    return result;
}

GAME_SCRIPT(kbGetKeyName) {
    GameScriptFrame frame(kEntry_Script_kbGetKeyName, result);
    const int64_t key = int64_t(ArgReal(argc, args, 0));
    // Stays empty when the table has no name for the key, and that is the sign to fall back on chr
    // below.
    std::string name;
    switch (key) {
    case 0: name = "<none>"; break;
    case 8: name = "Backspace"; break;
    case 9: name = "Tab"; break;
    case 13: name = "Enter"; break;
    case 19: name = "Pause/Break"; break;
    case 27: name = "Esc"; break;
    case 32: name = "Space"; break;
    case 33: name = "Page Up"; break;
    case 34: name = "Page Down"; break;
    case 35: name = "End"; break;
    case 36: name = "Home"; break;
    case 37: name = "Left"; break;
    case 38: name = "Up"; break;
    case 39: name = "Right"; break;
    case 40: name = "Down"; break;
    case 44: name = "Prnt Scrn/Sys Rq"; break;
    case 45: name = "Insert"; break;
    case 46: name = "Delete"; break;
    case 106: name = "Numpad *"; break;
    case 107: name = "Numpad +"; break;
    case 109: name = "Numpad -"; break;
    case 110: name = "Numpad ,"; break;
    case 111: name = "Numpad /"; break;
    case 160: name = "Shift"; break;
    case 161: name = "Right Shift"; break;
    case 162: name = "Control"; break;
    case 163: name = "Right Control"; break;
    case 164: name = "Alt"; break;
    case 165: name = "Alt Gr"; break;
    default:
        // Two runs of codes are computed instead of listed: 98 gives Numpad 2 and 115 gives F4.
        if (key >= 96 && key <= 105) name = "Numpad " + std::to_string(key - 96);
        else if (key >= 112 && key <= 123) name = "F" + std::to_string(key - 111);
        break;
    }
    if (name.empty()) {
        // Letters and digits have key codes equal to their character codes, so chr names them: 65
        // becomes A. It gets the argument as passed, not the truncated key.
        RValue k = Arg(argc, args, 0);
        Game_Call(self, other, result, gamefn::chr, {&k});
    } else {
        RValue_SetString(&result, name.c_str());
    }
    return result;
}

GAME_SCRIPT(arrayChain) {
    GameScriptFrame frame(kEntry_Script_arrayChain, result);
    // Follows the indices one level at a time, so (a, 2, 0) reads a[2][0]. Without indices the
    // first argument itself comes back.
    RValue current = Arg(argc, args, 0);
    for (int n = 1; n < argc; ++n) {
        RValue* element = Game_ArrayRead(current, int32_t(ArgReal(argc, args, n)));
        // On a failed read the result is the deepest value reached so far, not undefined.
        if (!element || element == &current) break;  // the indexing error has been reported
        // The element may lie in storage that current keeps alive, so it is copied out before
        // current is overwritten.
        RValue next = *element;
        current = next;
    }
    result = current;
    return result;
}

GAME_SCRIPT(projectileCreate) {
    GameScriptFrame frame(kEntry_Script_projectileCreate, result);
    RValue x = Arg(argc, args, 1), y = Arg(argc, args, 2), object = Arg(argc, args, 0);
    // One less than the caller's depth, which GameMaker draws in front of the caller. It must be
    // read here, while self is still the caller.
    RValue depth(Builtin(self, gamevar::depth) - 1), id;
    // The new instance's Create event runs inside this call, so the speeds set below replace the
    // zeros that the projectile Create events store.
    Game_Call(self, other, id, gamefn::instance_create_depth, {&x, &y, &depth, &object});
    RValue speed = Arg(argc, args, 3), direction = Arg(argc, args, 4);
    // Inside the loop self is the new projectile. Speed and direction were taken from the
    // arguments beforehand, and if no instance has this id nothing is set.
    for (GameWith w(self, other, RValue_ToInt32(&id)); w.Next();) {
        RValue r;
        Game_CallDirect(F_LengthDirX, "lengthdir_x", self, other, r, {&speed, &direction});
        Game_Assign(Game_SelfVar(self, gamevar::hspd), r);
        Game_CallDirect(F_LengthDirY, "lengthdir_y", self, other, r, {&speed, &direction});
        Game_Assign(Game_SelfVar(self, gamevar::vspd), r);
        // More than looks for the Missile, whose Step steers and flies by image_angle.
        Game_SetBuiltin(self, gamevar::image_angle, direction);
    }
    // The id is handed back so that the caller can fill in the rest; type and dmg are not set
    // here.
    result = id;
    return result;
}

GAME_SCRIPT(gpAnyButton) {
    GameScriptFrame frame(kEntry_Script_gpAnyButton, result);
    RValue device = Arg(argc, args, 0), r;
    // Asks for a press in this step, so a button held down counts once, whereas the axis test
    // below stays true as long as a stick is held.
    auto pressed = [&](double button) {
        RValue b(button);
        Game_Call(self, other, r, gamefn::gamepad_button_check_pressed, {&device, &b});
        return Game_Truth(r);
    };
    auto axis = [&](double a) {
        RValue ax(a);
        Game_Call(self, other, r, gamefn::gamepad_axis_value, {&device, &ax});
        return Game_Real(r);
    };
    bool any = false;
    // Once something is found, the test of any in front skips the remaining gamepad calls.
    for (double b : {kGpPadD, kGpPadL, kGpPadU, kGpPadR, kGpFace1, kGpFace2, kGpFace3, kGpFace4, kGpShoulderL,
                     kGpShoulderLB, kGpShoulderR, kGpShoulderRB})
        if (!any && pressed(b)) any = true;
    for (double a : {kGpAxisLH, kGpAxisLV, kGpAxisRH, kGpAxisRV}) {
        // Each axis is tested on both sides of zero with no threshold, so a resting stick has to
        // read exactly 0 for the answer to be 0.
        if (!any && Game_Gt(axis(a), 0)) any = true;
        if (!any && Game_Lt(axis(a), 0)) any = true;
    }
    if (!any && pressed(kGpStart)) any = true;
    if (!any && pressed(kGpSelect)) any = true;
    RValue_SetReal(&result, any ? 1 : 0);
    return result;
}

GAME_SCRIPT(pathGenerateNodes) {
    GameScriptFrame frame(kEntry_Script_pathGenerateNodes, result);
    RValue list, r;
    // The list becomes the result, so the caller owns it and has to destroy it.
    Game_Call(self, other, list, gamefn::ds_list_create);
    RValue zero(0.0), depth(Builtin(self, gamevar::depth)), genObj(kObjNodeGenerator), gen;
    // A temporary instance serves as the probe for the collision tests: its own mask is what
    // PlaceMeeting tries at each place.
    Game_Call(self, other, gen, gamefn::instance_create_depth, {&zero, &zero, &depth, &genObj});
    for (GameWith with(self, other, RValue_ToInt32(&gen)); with.Next();) {
        // Visits the walls by index. Each one can add up to two nodes at each of its two ends,
        // placed diagonally off the corners.
        for (int i = 0;; ++i) {
            RValue wallObj(kObjWall), count;
            Game_CallDirect(F_InstanceNumber, "instance_number", self, other, count, {&wallObj});
            if (!Game_Lt(i, Game_Real(count))) break;
            RValue index(i), w;
            Game_Call(self, other, w, gamefn::instance_find, {&wallObj, &index});
            const double xs = BuiltinOf(w, gamevar::image_xscale), ys = BuiltinOf(w, gamevar::image_yscale);
            // The scales tell which way the wall runs, and so which two ends are examined.
            if (Game_Ge(xs, ys)) {
                // Horizontal or square: the left end, then the right end's last cell.
                double x = BuiltinOf(w, gamevar::x), y = BuiltinOf(w, gamevar::bbox_top);
                Game_SetBuiltin(self, gamevar::x, RValue(x));
                Game_SetBuiltin(self, gamevar::y, RValue(y));
                // An end counts as free only if no wall lies 16 pixels beyond it, above it or
                // below it. One neighbour there suppresses both nodes, since the walls join and
                // leave no corner to walk round.
                if (!PlaceMeeting(self, other, x - 16, y, kObjWall) && !PlaceMeeting(self, other, x, y - 16, kObjWall) &&
                    !PlaceMeeting(self, other, x, y + 16, kObjWall)) {
                    // Half a 16 pixel cell out from the corner in both directions: a wall at x 64
                    // with its top at 32 gives the node (56, 24).
                    AddNodeIfNew(self, other, list, x - 8, BuiltinOf(w, gamevar::bbox_top) - 8);
                    AddNodeIfNew(self, other, list, x - 8, BuiltinOf(w, gamevar::bbox_bottom) + 8);
                }
                const double right = BuiltinOf(w, gamevar::bbox_right);
                // The left edge of the last 16 pixel cell: with right at 111 it is 96, covering 96
                // to 111.
                x = right - 15;
                Game_SetBuiltin(self, gamevar::x, RValue(x));
                // Writes the probe's x and the wall's right edge to the debug output, once for
                // each horizontal or square wall.
                RValue tx(x), tr(right), sx, sr, blank;
                Game_Call(self, other, sx, gamefn::string, {&tx});
                Game_Call(self, other, sr, gamefn::string, {&tr});
                RValue_SetString(&blank, (std::string(RValue_GetText(&sx)) + " " + RValue_GetText(&sr)).c_str());
                Game_CallDirect(F_ShowDebugMessage, "show_debug_message", self, other, r, {&blank});
                if (!PlaceMeeting(self, other, x + 16, y, kObjWall) && !PlaceMeeting(self, other, x, y - 16, kObjWall) &&
                    !PlaceMeeting(self, other, x, y + 16, kObjWall)) {
                    // From the left edge of the last cell, 16 pixels cross it and 8 more reach the
                    // middle of the next: 96 becomes 120.
                    AddNodeIfNew(self, other, list, x + 24, BuiltinOf(w, gamevar::bbox_top) - 8);
                    AddNodeIfNew(self, other, list, x + 24, BuiltinOf(w, gamevar::bbox_bottom) + 8);
                }
            } else {
                // Vertical: the top end, then the bottom end's last cell.
                double x = BuiltinOf(w, gamevar::bbox_left), y = BuiltinOf(w, gamevar::y);
                Game_SetBuiltin(self, gamevar::x, RValue(x));
                Game_SetBuiltin(self, gamevar::y, RValue(y));
                // The same test turned by a quarter: beyond the end is now up, and the sides are
                // left and right.
                if (!PlaceMeeting(self, other, x, y - 16, kObjWall) && !PlaceMeeting(self, other, x - 16, y, kObjWall) &&
                    !PlaceMeeting(self, other, x + 16, y, kObjWall)) {
                    AddNodeIfNew(self, other, list, BuiltinOf(w, gamevar::bbox_left) - 8, y - 8);
                    AddNodeIfNew(self, other, list, BuiltinOf(w, gamevar::bbox_right) + 8, y - 8);
                }
                // As with the right end above, this is the top edge of the last 16 pixel cell.
                // Only y changes, since both ends of a vertical wall share the same x.
                y = BuiltinOf(w, gamevar::bbox_bottom) - 15;
                Game_SetBuiltin(self, gamevar::y, RValue(y));
                if (!PlaceMeeting(self, other, x, y + 16, kObjWall) && !PlaceMeeting(self, other, x - 16, y, kObjWall) &&
                    !PlaceMeeting(self, other, x + 16, y, kObjWall)) {
                    // Again 16 pixels across the cell and 8 beyond it, now downwards, with one
                    // node on each side of the wall.
                    AddNodeIfNew(self, other, list, BuiltinOf(w, gamevar::bbox_left) - 8, y + 24);
                    AddNodeIfNew(self, other, list, BuiltinOf(w, gamevar::bbox_right) + 8, y + 24);
                }
            }
        }
        // Without an argument this destroys self, which is the probe only inside this loop; after
        // it, the call would hit the script's caller.
        Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, r);
    }
    result = list;
    return result;
}

GAME_SCRIPT(pathCheckForDuplicateNodes) {
    GameScriptFrame frame(kEntry_Script_pathCheckForDuplicateNodes, result);
    RValue list = Arg(argc, args, 0), node = Arg(argc, args, 1), size;
    Game_Call(self, other, size, gamefn::ds_list_size, {&list});
    const double n = Game_Real(size);
    // Set in advance, so an empty list or a search without a match reports the node as new.
    RValue_SetReal(&result, 1);
    for (int i = 0; Game_Lt(i, n); ++i) {
        RValue index(i), e;
        Game_Call(self, other, e, gamefn::ds_list_find_value, {&list, &index});
        const RValue* ex = Game_ArrayRead(e, 0);
        // The second element is read only if the first could be, so a bad node reports one error
        // and not two.
        const RValue* ey = ex ? Game_ArrayRead(e, 1) : nullptr;
        const RValue* nx = Game_ArrayRead(node, 0);
        const RValue* ny = nx ? Game_ArrayRead(node, 1) : nullptr;
        // Stops the search with the result still at 1, so a node that can't be compared counts as
        // new.
        if (!ex || !ey || !nx || !ny) break;  // the bounds error has been reported
        // Both coordinates have to match; nodes that share just a row or a column are different.
        if (Game_Eq(Game_Real(*ex), Game_Real(*nx)) && Game_Eq(Game_Real(*ey), Game_Real(*ny))) {
            RValue_SetReal(&result, 0);
            return result;
        }
    }
    return result;
}

GAME_SCRIPT(compChangeState) {
    GameScriptFrame frame(kEntry_Script_compChangeState, result);
    // Writes to self, so it has to be called with the companion as the current instance.
    Game_SetNumber(Game_SelfVar(self, gamevar::useState), 1);
    Game_SetNumber(Game_SelfVar(self, gamevar::menuSelection), 0);
    Game_SetNumber(Game_SelfVar(self, gamevar::selectState), 0);
    Game_SetNumber(Game_SelfVar(self, gamevar::refreshTargets), 0);
    return result;
}
