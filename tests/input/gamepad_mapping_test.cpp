// The controller mapping database: the line grammar, the listing, the sources, and agreement with SDL's
// own parser on the public database.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "input/gamepad_mapping.h"
#include "support/console_capture.h"

using testsupport::ConsoleCapture;

namespace {
// Parsed rows go into one global list that outlives a test, so it is emptied after each one;
// otherwise the row counts and listings below would include rows from earlier tests.
class MappingTest : public ::testing::Test {
protected:
    void TearDown() override { Mapping_FreeAll(); }
};

TEST_F(MappingTest, PlatformNamesInAnyCase) {
    struct Case { const char* field; int platform; };
    // An unknown platform name such as Amiga falls back to Windows, while a row with no platform
    // field at all keeps -1.
    const Case cases[] = {{"platform:LINUX", kPlatformLinux}, {"Platform:Mac OS X", kPlatformMac},
                          {"platform:windows", kPlatformWindows}, {"platform:Amiga", kPlatformWindows},
                          {"leftx:a0", -1}};
    for (const Case& c : cases) {
        // All five rows share one GUID, so the lookup after the loop has to choose by platform as
        // well.
        const std::string line = std::string("00aa,Pad,") + c.field + ",";
        SGamepadMapping* m = Mapping_ParseString(line.c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->platform, c.platform) << c.field;
    }
    // Only the Linux row is found here; a row without a platform is never found.
    EXPECT_EQ(Mapping_FindText("00AA")->platform, kPlatformLinux);
    // The other 14 bytes are zero, so the GUID's text is "00aa" followed by 28 zeros; a lookup
    // needs the whole text to match, not a prefix.
    const unsigned char guid[16] = {0x00, 0xaa};
    EXPECT_EQ(Mapping_Find(guid), nullptr);  // 32 digits differ from "00aa"
}

TEST_F(MappingTest, LinesWithoutTwoCommasAreReportedAndBadValuesSkipped) {
    ConsoleCapture main;
    // The comment and the blank line pass silently, two lines are reported for lacking a second
    // comma, and only the last becomes a row, hence the count of 1. Its bad values each cost one
    // message but not the row, and the unknown control "bogus" is skipped without one.
    const char text[] = "# comment\r\n\r\nnocomma\n00bb,only one\n00cc,Pad,a:x3,b:b1,bogus:b2,x:+a2,y:b4,\n";
    EXPECT_EQ(Mapping_ParseText(text, strlen(text)), 1);
    EXPECT_EQ(main.Text(),
              "Unable to parse mapping string - nocomma\n"
              "Unable to parse mapping string - 00bb,only one\n"
              "Unable to parse gamepad mapping value - x3\n"
              "Unable to parse gamepad mapping value - +a2\n");
    const SGamepadMapping* m = Mapping_Head();
    // Bindings are indexed by control, not by place in the line: 0 is a, 1 is b and 3 is y. A
    // refused value leaves its control unbound.
    EXPECT_EQ(m->bindings[0].kind, BINDING_NONE);
    EXPECT_EQ(m->bindings[1].kind, BINDING_BUTTON);
    EXPECT_EQ(m->bindings[3].index, 4);  // read after the unknown control
    EXPECT_EQ(Mapping_ParseText(nullptr, 0), 0);
}

TEST_F(MappingTest, ListingIsInControlOrderNewestFirst) {
    // Written with b before a and with dpup twice: the listing puts a first and keeps only the
    // later dpup, h0.12. The missing platform is listed as Windows.
    Mapping_ParseString("g1,First,b:b1,a:b0,dpup:h0.1,dpup:h0.12,leftx:a2");
    Mapping_ParseString("g2,Second,platform:linux,back:b6,");
    EXPECT_EQ(Mapping_List(),
              "g2,Second,platform:linux,back:b6,\n"
              "g1,First,platform:Windows,a:b0,b:b1,dpup:h0.12,leftx:a2,\n");
    Mapping_FreeAll();
    EXPECT_EQ(Mapping_List(), "");
}

TEST_F(MappingTest, BuiltinTextAndItsDuplicates) {
    // The result counts rows, not distinct GUIDs: duplicates stay in the list, as the walk below
    // confirms.
    EXPECT_EQ(Mapping_ParseText(kBuiltinMappingText, strlen(kBuiltinMappingText)), 46);
    int rows = 0;
    for (const SGamepadMapping* m = Mapping_Head(); m; m = m->next) {
        ++rows;
        EXPECT_EQ(m->platform, kPlatformWindows) << m->name;
        if (m->name == "Mayflash Wii Classic Controller") {
            EXPECT_EQ(m->bindings[12].kind, BINDING_BUTTON);  // the second dpup wins
            EXPECT_EQ(m->bindings[12].index, 11);
        }
    }
    EXPECT_EQ(rows, 46);
    // The later of two rows for one GUID comes first.
    for (const SGamepadMapping* m = Mapping_Head(); m; m = m->next)
        if (m->guid == "79000600000000000000504944564944") {
            // The first match is the row parsed last; the break keeps the older one out of the
            // check.
            EXPECT_EQ(m->name, "NGS Phantom");
            break;
        }
}

TEST_F(MappingTest, AMissingFileAddsNothing) { EXPECT_EQ(Mapping_LoadFile("no-such-gamecontrollerdb.txt"), 0); }

// SDL's mapping text for a GUID, as control -> binding, for the controls bound plainly (aN, bN, hN.M).
std::map<std::string, std::string> SdlBindings(const std::string& guid) {
    std::map<std::string, std::string> out;
    char* text = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.c_str()));
    if (!text) return out;
    // The stream holds its own copy, so SDL's string can be freed before the fields are read.
    std::stringstream fields(text);
    SDL_free(text);
    std::string f;
    for (int i = 0; std::getline(fields, f, ','); ++i) {
        // The first two fields are the GUID and the name, and a name may itself contain a colon.
        if (i < 2) continue;
        const size_t colon = f.find(':');
        if (colon == std::string::npos) continue;
        out[f.substr(0, colon)] = f.substr(colon + 1);
    }
    return out;
}

// Writes a binding back in the database's notation, so hat 0 with mask 4 gives "h0.4". An unbound
// control gives an empty string, which cannot equal a value that Plain accepts.
std::string OurBinding(const SGamepadBinding& b) {
    switch (b.kind) {
        case BINDING_AXIS: return "a" + std::to_string(b.index);
        case BINDING_BUTTON: return "b" + std::to_string(b.index);
        case BINDING_HAT: return "h" + std::to_string(b.index) + "." + std::to_string(b.hatMask);
        default: return "";
    }
}

// Accepts a, b or h followed by digits and dots only: "a2" and "h0.4" pass, "+a2" fails on its
// first character and "a2~" on its last.
bool Plain(const std::string& v) {
    if (v.empty() || (v[0] != 'a' && v[0] != 'b' && v[0] != 'h')) return false;
    return v.find_first_not_of("0123456789.", 1) == std::string::npos;
}

TEST_F(MappingTest, PublicDatabaseLinuxRowsBindAsSdlBindsThem) {
    std::ifstream in(QD_TESTDATA_DIR "/gamecontrollerdb/gamecontrollerdb.txt");
    ASSERT_TRUE(in) << "the public database is missing";
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Half-axis values make our parser print a message each, so the output is captured.
    ConsoleCapture quiet(ConsoleCapture::kAll);
    std::map<std::string, bool> guids;
    std::string line;
    int accepted = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.find("platform:Linux") == std::string::npos) continue;
        // Rows named by a word in place of a GUID ("xinput") are SDL's own device classes.
        if (line.find(',') != 32) continue;
        // SDL returns 1 for a new mapping and 0 for an updated one, so a repeated GUID still goes
        // on to our parser. Both sides take the rows in the same order and let the later one win.
        if (SDL_GameControllerAddMapping(line.c_str()) < 0) continue;  // SDL refuses it: nothing to compare
        ASSERT_NE(Mapping_ParseString(line.c_str()), nullptr) << line;
        // The map serves as a set: repeated rows are compared once per GUID, though each adds to
        // accepted.
        guids[line.substr(0, line.find(','))] = true;
        ++accepted;
    }
    // Without this floor, a filter that matched no rows would let the test pass with nothing
    // compared.
    EXPECT_GT(accepted, 500);
    int compared = 0;
    for (const auto& [guid, unused] : guids) {
        const SGamepadMapping* ours = Mapping_FindText(guid.c_str());
        ASSERT_NE(ours, nullptr) << guid;
        const std::map<std::string, std::string> sdl = SdlBindings(guid);
        for (int c = 0; c < kMappingControlCount; ++c) {
            auto it = sdl.find(kMappingControlNames[c]);
            // A control absent from SDL's text must be unbound in ours too, which catches bindings
            // made by mistake.
            if (it == sdl.end()) {
                EXPECT_EQ(ours->bindings[c].kind, BINDING_NONE) << guid << " " << kMappingControlNames[c];
                continue;
            }
            if (!Plain(it->second)) continue;  // half axes and inverted axes are SDL's own extensions
            EXPECT_EQ(OurBinding(ours->bindings[c]), it->second) << guid << " " << kMappingControlNames[c];
            ++compared;
        }
    }
    // Counts only the plain bindings actually compared, so skipping too many values also fails the
    // test.
    EXPECT_GT(compared, 5000);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
}  // namespace
