// Names in the save area and the program's folder: what resolves, what is refused, and what is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

std::string SavedText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(SaveArea, NamesThatWouldLeaveTheFolderAreRefused) {
    Area a;
    std::string out;
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"a.png", true},       {"dir\\b.png", true},     {"./c.png", true},      {"", false},
        {"..", false},         {"../x", false},          {"a/../../x", false},   {"/etc/passwd", false},
        {"\\etc\\x", false},   {"C:\\x.png", false},     {"dir/..\\..\\x", false},
    };
    for (const Case& c : cases) {
        out = "stale";
        EXPECT_EQ(LoadSave_ResolveSavePath(c.name, &out), c.ok) << c.name;
        if (!c.ok) { EXPECT_EQ(out, ""); }
    }
    ASSERT_TRUE(LoadSave_ResolveSavePath("dir\\b.png", &out));
    EXPECT_EQ(out, (a.root / "save/dir/b.png").string());
    // Names have no length limit of their own: a path longer than any fixed buffer resolves whole.
    std::string longName;
    for (char c : std::string("abcdef")) longName += std::string(200, c) + "/";
    longName += "g.png";
    ASSERT_TRUE(LoadSave_ResolveSavePath(longName.c_str(), &out));
    EXPECT_EQ(out, (a.root / "save" / longName).string());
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
    // A file too large for one block (4 GiB here, sparse on the disk) is refused, not read in part.
    {
        std::ofstream(a.root / "save/huge.bin") << "x";
    }
    fs::resize_file(a.root / "save/huge.bin", uintmax_t(1) << 32);
    EXPECT_EQ(LoadSave_ReadSaveFile("huge.bin", &n), nullptr);
    EXPECT_EQ(n, 0u);
    fs::remove(a.root / "save/huge.bin");
    // An empty file is a block of one zero byte with size 0 (callers may read it as an empty text).
    std::ofstream(a.root / "save/empty.bin").flush();
    n = 7;
    d = LoadSave_ReadSaveFile("empty.bin", &n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(d[0], 0);
    QD_FREE(d);
    // Both separators split a name: every folder on the way to the file is made (a/b, then a/b/c).
    std::string path;
    ASSERT_TRUE(LoadSave_PrepareSavePath("a/b\\c/d.txt", &path));
    EXPECT_EQ(path, (a.root / "save/a/b/c/d.txt").string());
    EXPECT_TRUE(fs::is_directory(a.root / "save/a/b/c"));
    EXPECT_FALSE(fs::exists(a.root / "save/a/b/c/d.txt"));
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
    std::string out;
    const std::string inside = (a.root / "save/sub/x.bin").string();
    ASSERT_TRUE(LoadSave_ResolveSavePath(inside.c_str(), &out));
    EXPECT_EQ(out, inside);
    EXPECT_EQ(debug.Text(), "");  // no message for a name inside the area

    const std::string outside = (a.root / "elsewhere/y.txt").string();
    EXPECT_FALSE(LoadSave_ResolveSavePath(outside.c_str(), &out));
    EXPECT_EQ(debug.Text(), "Error! not allowing save with filename '" + outside + "'.\n");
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
    EXPECT_FALSE(LoadSave_ResolveBundlePath(outside.c_str(), &out));
    Whitelist_Add(WhitelistKind::Read, outside.c_str(), false);
    EXPECT_TRUE(LoadSave_ResolveBundlePath(outside.c_str(), &out));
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

// A second write replaces the file whole, keeps its permissions and leaves nothing else in the folder.
TEST(SaveArea, AWriteReplacesTheOldFileAndLeavesNothingBeside) {
    Area a;
    const fs::path f = a.root / "save/slot.sav";
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", "first, longer", 13));
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", "second", 6));
    EXPECT_EQ(SavedText(f), "second");
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FolderNames(a.root / "save"), std::vector<std::string>{"slot.sav"});
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", "", 0));
    EXPECT_EQ(SavedText(f), "");
}

// Every way the write can fail leaves the old file as it was, removes the new one and says why on the
// debug console: no folder to make the new file in, a folder that will not take it, a write cut short
// (the file-size limit stands for a full disk), and a rename that fails (a folder where the file would go).
TEST(SaveArea, AFailedWriteLeavesTheOldFile) {
    Area a;
    const fs::path save = a.root / "save";
    std::ofstream(save / "old.sav") << "old and whole";
    std::ofstream(save / "plain") << "a file, not a folder";
    fs::create_directories(save / "taken/inside");
    const std::string big(1 << 20, 'n');
    testsupport::ConsoleCapture cap(testsupport::ConsoleCapture::kDebug);

    EXPECT_FALSE(LoadSave_ReplaceFile((save / "plain/f.sav").c_str(), "x", 1));
    EXPECT_NE(cap.Text().find("Not a directory"), std::string::npos) << cap.Text();

    EXPECT_FALSE(LoadSave_WriteSaveFile("taken", "x", 1));
    EXPECT_NE(cap.Text().find("Unable to write " + (save / "taken").string() + ": Is a directory"), std::string::npos)
        << cap.Text();
    EXPECT_TRUE(fs::is_directory(save / "taken/inside"));

    {
        // The limit ends the write part-way with EFBIG (its signal ignored, as the limit's test needs).
        struct rlimit was;
        getrlimit(RLIMIT_FSIZE, &was);
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        struct rlimit low = was;
        low.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
        const bool written = LoadSave_WriteSaveFile("old.sav", big.data(), big.size());
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, handler);
        EXPECT_FALSE(written);
        EXPECT_NE(cap.Text().find("File too large"), std::string::npos) << cap.Text();
    }
    if (geteuid() != 0) {
        // (The owner of every file, root, writes into a read-only folder all the same.)
        fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(LoadSave_WriteSaveFile("old.sav", "new", 3));
        fs::permissions(save, fs::perms::owner_all);
        EXPECT_NE(cap.Text().find("Permission denied"), std::string::npos) << cap.Text();
    }
    EXPECT_EQ(SavedText(save / "old.sav"), "old and whole");
    EXPECT_EQ(FolderNames(save), (std::vector<std::string>{"old.sav", "plain", "taken"}));
}

// A link in the area is written through: the file it names gets the bytes, the link stays a link.
TEST(SaveArea, AWriteThroughALinkReplacesTheFileItNames) {
    Area a;
    fs::create_directories(a.root / "save/real");
    std::ofstream(a.root / "save/real/f.sav") << "old";
    fs::create_symlink("real/f.sav", a.root / "save/link.sav");
    ASSERT_TRUE(LoadSave_WriteSaveFile("link.sav", "new", 3));
    EXPECT_TRUE(fs::is_symlink(a.root / "save/link.sav"));
    EXPECT_EQ(SavedText(a.root / "save/real/f.sav"), "new");
    EXPECT_EQ(FolderNames(a.root / "save/real"), std::vector<std::string>{"f.sav"});
}

// A file written step by step holds every whole record appended; opening it again empties it.
TEST(SaveArea, AStepFileHoldsEveryRecordAppended) {
    Area a;
    const fs::path f = a.root / "save/steps.rec";
    StepFile steps;
    ASSERT_TRUE(steps.Open(f.c_str()));
    for (char c : std::string("abc")) ASSERT_TRUE(steps.Append(std::string(3000, c).data(), 3000));
    EXPECT_EQ(fs::file_size(f), 9000u);  // on the system before the close
    EXPECT_TRUE(steps.Close());
    EXPECT_EQ(SavedText(f), std::string(3000, 'a') + std::string(3000, 'b') + std::string(3000, 'c'));
    ASSERT_TRUE(steps.Open(f.c_str()));
    EXPECT_TRUE(steps.Close());
    EXPECT_EQ(fs::file_size(f), 0u);
    EXPECT_FALSE(steps.Open((a.root / "save/missing/x.rec").c_str()));
    EXPECT_EQ(steps.Error(), "No such file or directory");
    EXPECT_FALSE(steps.Append("x", 1));
}
