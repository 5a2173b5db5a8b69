// Names in the save area and the program's folder: what resolves, what is refused, and what is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "runner/save_area.h"
#include "support/console_capture.h"

namespace fs = std::filesystem;

namespace {
struct Area {
    fs::path root = fs::temp_directory_path() / ("qd_save_" + std::to_string(getpid()));
    Area() {
        fs::create_directories(root / "save");
        fs::create_directories(root / "bundle");
        LoadSave_SetFolders((root / "save/").c_str(), (root / "bundle/").c_str());
    }
    ~Area() {
        LoadSave_SetFolders(nullptr, nullptr);
        fs::remove_all(root);
    }
};
}  // namespace

TEST(SaveArea, NamesThatWouldLeaveTheFolderAreRefused) {
    Area a;
    char out[512];
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"a.png", true},       {"dir\\b.png", true},     {"./c.png", true},      {"", false},
        {"..", false},         {"../x", false},          {"a/../../x", false},   {"/etc/passwd", false},
        {"\\etc\\x", false},   {"C:\\x.png", false},     {"dir/..\\..\\x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadSave_ResolveSavePath(out, sizeof out, c.name), c.ok) << c.name;
        if (!c.ok) { EXPECT_STREQ(out, ""); }
    }
    ASSERT_TRUE(LoadSave_ResolveSavePath(out, sizeof out, "dir\\b.png"));
    EXPECT_EQ(std::string(out), (a.root / "save/dir/b.png").string());
    char tiny[8];
    EXPECT_FALSE(LoadSave_ResolveSavePath(tiny, sizeof tiny, "a.png"));
    // A link that leads out of the area is refused for reading and writing.
    fs::create_directory_symlink(a.root / "bundle", a.root / "save/out");
    std::ofstream(a.root / "bundle/secret.txt") << "s";
    EXPECT_FALSE(LoadSave_SaveFileExists("out/secret.txt"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("out/new.txt", "x", 1));
    EXPECT_FALSE(fs::exists(a.root / "bundle/new.txt"));
}

TEST(SaveArea, WritesMakeFoldersAndReadsComeBackWhole) {
    Area a;
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/f.bin", "abc", 3));
    uint32_t n = 0;
    uint8_t* d = LoadSave_ReadSaveFile("deep/er/f.bin", &n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), n), "abc");
    QD_FREE(d);
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/f.bin"));
    EXPECT_EQ(LoadSave_ReadBundleFile("missing", &n), nullptr);
    EXPECT_EQ(n, 0u);
}

// Links whose targets do not exist yet are followed all the same (a write through one would create its
// target): out of the area refused, inside it allowed, a loop of links refused.
TEST(SaveArea, DanglingLinksAreFollowedToWhereTheyLead) {
    Area a;
    fs::create_symlink(a.root / "bundle/made.txt", a.root / "save/out");
    fs::create_symlink(a.root / "save/in.txt", a.root / "save/inside");
    fs::create_symlink("chain2", a.root / "save/chain1");
    fs::create_symlink("../bundle/x", a.root / "save/chain2");
    fs::create_symlink("loop2", a.root / "save/loop1");
    fs::create_symlink("loop1", a.root / "save/loop2");
    EXPECT_FALSE(LoadSave_WriteSaveFile("out", "x", 1));
    EXPECT_FALSE(fs::exists(a.root / "bundle/made.txt"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("chain1", "x", 1));
    EXPECT_FALSE(fs::exists(a.root / "bundle/x"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("loop1", "x", 1));
    EXPECT_TRUE(LoadSave_WriteSaveFile("inside", "x", 1));
    EXPECT_TRUE(fs::is_regular_file(a.root / "save/in.txt"));
}

TEST(SaveArea, AbsoluteNamesInsideTheAreaOrWhitelistedResolveOthersAreReported) {
    Area a;
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    char out[1024];
    const std::string inside = (a.root / "save/sub/x.bin").string();
    ASSERT_TRUE(LoadSave_ResolveSavePath(out, sizeof out, inside.c_str()));
    EXPECT_EQ(std::string(out), inside);
    EXPECT_EQ(debug.Text(), "");  // no message for a name inside the area

    const std::string outside = (a.root / "elsewhere/y.txt").string();
    EXPECT_FALSE(LoadSave_ResolveSavePath(out, sizeof out, outside.c_str()));
    EXPECT_EQ(debug.Text(), "Error! not allowing save with filename '" + outside + "'.");
    EXPECT_FALSE(LoadSave_WriteSaveFile(outside.c_str(), "z", 1));
    EXPECT_FALSE(fs::exists(outside));

    // Exact entries compare exactly (another case is another file here); prefix entries keep case.
    Whitelist_Add(WhitelistKind::Write, outside.c_str(), false);
    EXPECT_TRUE(Whitelist_Match(WhitelistKind::Write, outside.c_str()));
    std::string upper = outside;
    upper.back() = 'T';
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, upper.c_str()));
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, (outside + ".bak").c_str()));
    EXPECT_TRUE(LoadSave_WriteSaveFile(outside.c_str(), "z", 1));
    const std::string folder = (a.root / "picked/").string();
    EXPECT_FALSE(Whitelist_ContainsPrefix(WhitelistKind::Write, (folder + "z/w.txt").c_str()));
    Whitelist_Add(WhitelistKind::Write, folder.c_str(), true);
    EXPECT_TRUE(Whitelist_ContainsPrefix(WhitelistKind::Write, (folder + "z/w.txt").c_str()));
    EXPECT_TRUE(Whitelist_Match(WhitelistKind::Write, (folder + "z/w.txt").c_str()));
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, (a.root / "PICKED/w.txt").c_str()));
    // The read list is a list of its own.
    EXPECT_FALSE(LoadSave_ResolveBundlePath(out, sizeof out, outside.c_str()));
    Whitelist_Add(WhitelistKind::Read, outside.c_str(), false);
    EXPECT_TRUE(LoadSave_ResolveBundlePath(out, sizeof out, outside.c_str()));
    SaveArea_ResetState();
    LoadSave_SetFolders((a.root / "save/").c_str(), (a.root / "bundle/").c_str());
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, outside.c_str()));

    // A temporary folder is let through only inside the save area or the system's temporary folder.
    EXPECT_FALSE(LoadSave_WhitelistTemporaryFolder("/"));
    EXPECT_FALSE(LoadSave_WhitelistTemporaryFolder("relative/dir"));
    EXPECT_TRUE(LoadSave_WhitelistTemporaryFolder((a.root / "save/tmp").c_str()));
    EXPECT_TRUE(Whitelist_Match(WhitelistKind::Write, (a.root / "save/tmp/f").c_str()));
    SaveArea_ResetState();
}
