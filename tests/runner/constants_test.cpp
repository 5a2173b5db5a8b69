/*
 * Checks the table of named constants that game code looks up: its built-in entries, the names
 * that depend on the header's mode flags, and the constants a game adds. The table is global and
 * reads the flags while it is being built, so the fixture sets them before Code_Constant_Init and
 * frees the table afterwards. Refused names are reported through a message box, which headless
 * mode turns into console text that the fixture captures. Tests then compare lookups, the entry
 * count and those messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/value.h"
#include "families/resource_builtins.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "support/console_capture.h"

namespace {

class ConstantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GeneralHeader_SetNewerMode(false);
        GeneralHeader_SetSteamMode(false);
        // Copies the present settings and changes one field, so that a Steam switch left on does
        // not influence the table and the other settings stay as they are.
        StartupSettings noSteam = Runner_StartupSettings();
        noSteam.steam = false;
        CommandLine_SetSettings(noSteam);
        Runner_SetHeadless(true);  // the message box's text goes to the main console
        Code_Constant_Init();
        // Cleared after the table is built, so that Shown() holds only what the test itself
        // causes.
        capture.console.Clear();
    }
    void TearDown() override {
        Code_Constant_Free();
        Runner_SetHeadless(false);
        GeneralHeader_SetNewerMode(false);
        GeneralHeader_SetSteamMode(false);
    }
    // The messages shown, one a line.
    std::vector<std::string> Shown() const {
        std::vector<std::string> lines;
        // Each message ends with a line break; text after the last break would not be returned.
        for (size_t at = 0, end; (end = capture.Text().find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(capture.Text().substr(at, end - at));
        return lines;
    }
    testsupport::ConsoleCapture capture;
    static double Real(const char* name) {
        const RValue* v = Code_Constant_Find(name);
        // A missing name gives a number that no test expects. With 0 as the answer, a lost
        // constant could pass for one whose value is 0.
        return v ? v->val : -12345.0;
    }
};

TEST_F(ConstantsTest, LooksUpNamesIgnoringCaseFromTheLatestDefinition) {
    // Samples from many groups, some in changed case. Colours keep red in the lowest byte:
    // c_orange is 4235519, or 0x40A0FF, which means red 255, green 160 and blue 64.
    const struct {
        const char* name;
        double value;
    } cases[] = {{"VK_LEFT", 37}, {"vk_left", 37}, {"c_orange", 4235519}, {"C_SILVER", 12632256},
                 {"bm_inv_dest_colour", 10}, {"gp_axisrv", 32788}, {"vk_f12", 123}, {"vk_numpad9", 105},
                 {"ev_joystick2_button8", 43}, {"ev_user15", 25}, {"ev_global_middle_release", 58},
                 {"cr_size_all", -22}, {"pt_shape_snow", 13}, {"ef_snow", 11}, {"buffer_text", 13},
                 {"ugc_match_ControllerBindings", 11}, {"phy_joint_angle", 8}, {"os_tvos", 20}, {"noone", -4}};
    for (const auto& c : cases) EXPECT_EQ(Real(c.name), c.value) << c.name;
    EXPECT_EQ(Code_Constant_Find("bm_inv_dest_color"), nullptr);  // factor 10 has one spelling only
    EXPECT_EQ(Code_Constant_Find("no_such_constant"), nullptr);
    // pi is single precision widened, bit for bit.
    EXPECT_EQ(Real("pi"), 3.1415927410125732);
    // Guards against the double precision value, which differs from the seventh decimal place on.
    EXPECT_NE(Real("pi"), 3.141592653589793);
    EXPECT_EQ(Code_Constant_Find("pi")->Kind(), uint32_t(VALUE_REAL));
}

TEST_F(ConstantsTest, NewerModeAndSteamFlagsAreReadWhenTheTableIsBuilt) {
    // First run of a process: the header has not been read, so the newer names are absent.
    for (const char* n : {"ev_pre_create", "ev_gesture", "ev_cleanup", "tf_linear", "ev_gesture_tap",
                          "ev_global_gesture_rotate_end", "mip_on", "kbv_type_default", "kbv_returnkey_done"})
        EXPECT_EQ(Code_Constant_Find(n), nullptr) << n;
    EXPECT_EQ(Real("ev_clean_up"), 12);
    EXPECT_EQ(Real("os_psp"), 2);
    EXPECT_EQ(Real("dll_stdcall"), 1);
    // Kept for the comparison at the end: the newer table is larger even though it lacks some
    // older names.
    const int firstRunCount = Code_Constant_Count();

    // Changing the flags does nothing to a table that exists. It has to be freed and built again,
    // with the flags set in between.
    Code_Constant_Free();
    EXPECT_EQ(Code_Constant_Count(), 0);
    GeneralHeader_SetNewerMode(true);
    GeneralHeader_SetSteamMode(true);
    Code_Constant_Init();
    EXPECT_EQ(Real("ev_pre_create"), 14);
    EXPECT_EQ(Real("ev_cleanup"), 12);
    EXPECT_EQ(Real("ev_gesture_rotate_end"), 12);
    // The global gesture events lie 64 above the plain ones: 12 for rotate end becomes 76.
    EXPECT_EQ(Real("ev_global_gesture_rotate_end"), 76);
    EXPECT_EQ(Real("tf_anisotropic"), 2);
    EXPECT_EQ(Real("kbv_type_phone_name"), 6);
    EXPECT_NE(Code_Constant_Find("kbv_returnkey_done"), nullptr);
    // The modes also take names away: os_psp and dll_cdecl are missing from this table.
    EXPECT_EQ(Code_Constant_Find("os_psp"), nullptr);
    EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
    EXPECT_GT(Code_Constant_Count(), firstRunCount);
}

TEST_F(ConstantsTest, DefineTrimsValidNamesAndRefusesInvalidOnes) {
    const int before = Code_Constant_Count();
    EXPECT_TRUE(Code_Constant_Define("  my_const \t", "42"));
    ASSERT_EQ(Code_Constant_Count(), before + 1);
    // A new constant goes to the end, so its index equals the count before the call.
    EXPECT_STREQ(Code_Constant_Name(before), "my_const");
    EXPECT_EQ(Real("my_const"), 0.0);  // the value text is not evaluated
    EXPECT_TRUE(Shown().empty());

    for (const char* bad : {"", "   ", "9lives", "has-hyphen", "a b"}) {
        EXPECT_FALSE(Code_Constant_Define(bad, "1")) << bad;
    }
    ASSERT_EQ(Shown().size(), 5u);
    // The text puts one blank before the name and two behind it, so an empty name leaves three
    // blanks in a row.
    EXPECT_EQ(Shown()[0], "Constant name   is not valid.");
    EXPECT_EQ(Shown()[2], "Constant name 9lives  is not valid.");
    EXPECT_EQ(Shown()[3], "Constant name has-hyphen  is not valid.");
    EXPECT_EQ(Code_Constant_Count(), before + 1);

    // A game constant named like a built-in one hides it in both lookups.
    EXPECT_TRUE(Code_Constant_Define("c_red", "0"));
    // Zero shows that the game's own entry was found, since the built-in red has its low byte set.
    // The lookup by another case finds it too.
    EXPECT_EQ(Real("C_RED"), 0.0);
    RValue r;
    EXPECT_TRUE(Asset_GetIndexByName("c_red", &r));
    EXPECT_EQ(r.val, 0.0);
}

TEST_F(ConstantsTest, PrepareDefinesTheOptionConstantsAndStopsAtTheFirstBadName) {
    // The options are global: the test works on a copy that points at its own arrays and puts the
    // saved ones back at the end.
    GameOptions saved = Runner_GameOptions();
    char* names[] = {String_Duplicate("Title"), String_Duplicate("bad name!"), String_Duplicate("After")};
    char* values[] = {String_Duplicate("x"), String_Duplicate("y"), String_Duplicate("z")};
    GameOptions given = saved;
    given.constantNames = names;
    given.constantValues = values;
    // The count and not the array decides how far the names are read, so this pass sees "Title"
    // alone and succeeds.
    given.constantCount = 1;
    Options_SetGame(given);
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_NE(Code_Constant_Find("title"), nullptr);
    given.constantCount = 3;
    Options_SetGame(given);
    EXPECT_FALSE(Code_Constant_Prepare());
    // The loop ended at the second name, so the third was never defined and just one message
    // appeared.
    EXPECT_EQ(Code_Constant_Find("After"), nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Constant name bad name!  is not valid.");
    given.constantCount = 0;
    Options_SetGame(given);
    EXPECT_TRUE(Code_Constant_Prepare());  // none is fine
    for (int i = 0; i < 3; ++i) {
        QD_FREE(names[i]);
        QD_FREE(values[i]);
    }
    Options_SetGame(saved);
}
}  // namespace
