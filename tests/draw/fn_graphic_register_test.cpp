// The graphic family's table as data: names, counts, flags, shared handlers, and what the registration
// writes into the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/function_registry.h"
#include "draw/fn_graphic.h"

namespace {
// Checks the graphic function table against facts stated here on their own, then against the
// registry filled from it. The first test walks the rows for unique names, flags and argument
// counts, the second pairs spellings by handler, and the third registers the table and looks each
// row up by name. The registry is shared state, so the third test empties it before and after; the
// other two only read the table. A new row changes the total and its family's size together, and
// its flag must agree with ExpectedFlag.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool EndsWith(const std::string& s, const char* e) {
    const size_t n = strlen(e);
    return s.size() >= n && s.compare(s.size() - n, n, e) == 0;
}

// The flag rule written out independently of the table.
uint8_t ExpectedFlag(const std::string& n) {
    // These names fit none of the patterns below, so each is listed whole. The set is static and
    // therefore built once, though the function runs for every row.
    static const std::set<std::string> named = {
        "display_set_size", "display_set_colordepth", "display_set_frequency", "display_set_all", "display_test_all",
        "display_reset", "draw_set_blend_mode", "draw_set_blend_mode_ext", "draw_set_colour_write_enable",
        "draw_set_color_write_enable", "draw_set_circle_precision", "collision_shape", "draw_shape",
        "draw_shape_string", "shader_enable_corner_id", "tile_set_blend", "draw_enable_swf_aa",
        "draw_set_swf_aa_level", "draw_get_swf_aa_level"};
    if (named.count(n)) return 1;
    // Whole names are compared, eight shapes with four endings each: draw_line_width_colour gives
    // 1, while plain draw_line_width falls through to 0.
    for (const char* shape : {"draw_point", "draw_line", "draw_line_width", "draw_rectangle", "draw_roundrect",
                              "draw_triangle", "draw_circle", "draw_ellipse"})
        for (const char* suffix : {"_colour", "_color", "_colour_ext", "_color_ext"})
            if (n == std::string(shape) + suffix) return 1;
    for (const char* p : {"draw_primitive_", "draw_vertex", "texture_", "surface_", "draw_surface", "skeleton_",
                          "draw_skeleton"})
        if (StartsWith(n, p)) return 1;
    if (EndsWith(n, "_get_uvs") || EndsWith(n, "_get_texture")) return 1;
    // The prefix has no underscore after it, so a name that goes on as draw_texture is flagged as
    // well.
    if (StartsWith(n, "draw_text") && n != "draw_text" && n != "draw_text_ext") return 1;
    // The ending decides here: draw_sprite_part_ext gives 1, draw_sprite_part gives 0.
    if ((StartsWith(n, "draw_sprite") || StartsWith(n, "draw_background")) &&
        (EndsWith(n, "_ext") || EndsWith(n, "_general")) && n != "draw_sprite_pos")
        return 1;
    return 0;
}

TEST(GraphicTable, NamesCountsAndFlags) {
    std::set<std::string> names;
    for (const auto& row : g_GraphicFunctions) {
        // insert reports false for a name already in the set, which would otherwise go unnoticed
        // in the size check below.
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        EXPECT_EQ(row.flag, ExpectedFlag(row.name)) << row.name;
        EXPECT_GE(row.argc, 0) << row.name;
    }
    EXPECT_EQ(names.size(), 271u);
    // Family sizes in table order: display 66, shapes 56, sprites 23, textures 18, surfaces 33, text 19,
    // colours 26, skeletons 30 (the 35 legacy tile names follow in the world's table).
    const struct { const char* first; int count; } families[] = {
        {"display_get_width", 66}, {"draw_enable_drawevent", 56}, {"collision_shape", 23},
        {"sprite_get_uvs", 18}, {"screen_save", 33}, {"draw_set_font", 19}, {"draw_set_color", 26},
        {"skeleton_animation_set", 30}};
    // The running start index goes 0, 66, 122, 145, 163, 196, 215, 241 and ends at 271. A row
    // added to or dropped from one family shifts the first name of each later one.
    int at = 0;
    for (const auto& f : families) {
        EXPECT_STREQ(g_GraphicFunctions[at].name, f.first);
        at += f.count;
    }
    EXPECT_EQ(at, kGraphicFunctionCount);
    const std::map<std::string, int> spot = {{"draw_healthbar", 11}, {"draw_sprite_general", 16},
                                             {"draw_text_ext_transformed_colour", 13}, {"merge_colour", 3},
                                             {"draw_primitive_end", 0}, {"texture_set_priority", 2}};
    for (const auto& row : g_GraphicFunctions)
        if (spot.count(row.name)) { EXPECT_EQ(row.argc, spot.at(row.name)) << row.name; }
}

TEST(GraphicTable, SpellingsAndMakeColourShareOneHandler) {
    std::map<std::string, BuiltinHandler> h;
    for (const auto& row : g_GraphicFunctions) h[row.name] = row.handler;
    int pairs = 0;
    for (const auto& [name, handler] : h) {
        const size_t at = name.find("color");
        // Only "color" as a whole word counts, at the end of the name or before an underscore.
        if (at == std::string::npos || (at + 5 < name.size() && name[at + 5] != '_')) continue;  // not colordepth
        std::string british = name;
        british.replace(at, 5, "colour");
        // This must stop the test when the name is absent, because h[british] would then insert
        // into the map being iterated.
        ASSERT_TRUE(h.count(british)) << name;
        EXPECT_EQ(handler, h[british]) << name;
        ++pairs;
    }
    // A floor on the pairs found keeps the loop from passing without having compared anything.
    EXPECT_GE(pairs, 30);
    // Checked for null first, since a missing name also reads as null from the map and would then
    // compare equal.
    ASSERT_NE(h["make_colour"], nullptr);
    for (const char* n : {"make_color", "make_color_rgb", "make_colour_rgb"}) EXPECT_EQ(h[n], h["make_colour"]) << n;
    EXPECT_NE(h["make_colour_hsv"], h["make_colour"]);
}

TEST(GraphicTable, RegistrationWritesEveryBuiltNameInTableOrder) {
    Function_FreeAll();
    GraphicFunctions_Register();
    int expected = 0, last = -1;
    for (const auto& row : g_GraphicFunctions) {
        int32_t id = -1;
        const bool found = Function_Find(row.name, &id);
        if (!row.handler) {
            EXPECT_FALSE(found) << "registered without a handler: " << row.name;
            continue;
        }
        ++expected;
        ASSERT_TRUE(found) << row.name;
        // Ids must rise strictly in row order; starting from -1 also demands that the first id is
        // not negative.
        EXPECT_GT(id, last) << row.name;
        last = id;
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        // Start values that no row has, so a Function_Get that left them unwritten would fail the
        // comparisons.
        int32_t argc = -2;
        uint8_t flag = 9;
        Function_Get(id, &name, &handler, &argc, &flag);
        EXPECT_EQ(handler, row.handler);
        EXPECT_EQ(argc, row.argc);
        EXPECT_EQ(flag, row.flag);
    }
    // Equal counts show that the registration added nothing beyond the rows that have a handler.
    EXPECT_EQ(Function_Count(), expected);
    // Every group is built: the road's, the surfaces, the display and the skeletons.
    for (const char* n : {"draw_sprite", "draw_self", "draw_text", "sprite_get_uvs", "make_colour_rgb",
                          "surface_create", "display_get_width", "window_views_mouse_set", "skeleton_animation_set",
                          "draw_skeleton_instance"}) {
        int32_t id;
        EXPECT_TRUE(Function_Find(n, &id)) << n;
    }
    Function_FreeAll();
}
}  // namespace
