// Whole files and folders by name, the file search, the file-name texts and running other programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/file_system_builtins.h"
#include "platform/os/os_process.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/save_area_fixture.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

namespace {
// Checks the builtins that work on whole files, folders, names and programs, by calling the
// handlers and then looking at the real folders. Reads find a name in the save area or in the
// bundle, while changes may touch the save area alone, so many tests set up both and check that
// one of them stayed as it was. The file search keeps its list between FindFirst and FindNext
// calls, and that state is reset before and after each test.
class FileSystemBuiltins : public SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        FileSystem_ResetState();
    }
    void TearDown() override {
        FileSystem_ResetState();
        SaveAreaFixture::TearDown();
    }
    static std::string Text(const RValue& v) { return RValue_GetText(&v) ? RValue_GetText(&v) : "<none>"; }
    // Every name of one search, joined by blanks.
    std::string FindAll(const char* pattern, double mask) {
        // Starting a search replaces the one before it, so a test may call this repeatedly without
        // ending the earlier search.
        std::string out = Text(Call(F_FileFindFirst, {Str(pattern), Num(mask)}));
        for (std::string n; !(n = Text(Call(F_FileFindNext, {}))).empty();) out += " " + n;
        return out;
    }
};

TEST_F(FileSystemBuiltins, TheBundleIsReadButNeverChanged) {
    Put(dir / "bundle/b.txt", "bundle");
    EXPECT_EQ(Call(F_FileExists, {Str("b.txt")}).val, 1);
    // Delete and rename answer 1 for done and 0 for refused, whereas the copy below answers 0 for
    // done and -1 for failed.
    EXPECT_EQ(Call(F_FileDelete, {Str("b.txt")}).val, 0);
    EXPECT_TRUE(fs::exists(dir / "bundle/b.txt"));
    EXPECT_EQ(Call(F_FileRename, {Str("b.txt"), Str("c.txt")}).val, 0);
    // A copy reads the bundle and writes the save area.
    EXPECT_EQ(Call(F_FileCopy, {Str("b.txt"), Str("d/copy.txt")}).val, 0);
    EXPECT_EQ(Read(dir / "save/d/copy.txt"), "bundle");
    EXPECT_EQ(Call(F_FileRename, {Str("d/copy.txt"), Str("moved.txt")}).val, 1);
    EXPECT_EQ(Read(dir / "save/moved.txt"), "bundle");
    // The target lies outside the save area. The source must survive the refusal, which the
    // successful delete on the next step confirms.
    EXPECT_EQ(Call(F_FileRename, {Str("moved.txt"), Str("../out.txt")}).val, 0);
    EXPECT_EQ(Call(F_FileDelete, {Str("moved.txt")}).val, 1);
    EXPECT_EQ(Call(F_FileExists, {Str("moved.txt")}).val, 0);
    EXPECT_EQ(Call(F_FileCopy, {Str("none.txt"), Str("x.txt")}).val, -1);
    EXPECT_NE(debugTap.text.find("Unable to open source file none.txt\n"), std::string::npos);
    EXPECT_EQ(Call(F_FileCopy, {Str("b.txt"), Str("../x.txt")}).val, -1);
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

TEST_F(FileSystemBuiltins, FoldersAreMadeAndRemovedOnlyInTheSaveArea) {
    // All three missing levels are made by one call.
    EXPECT_EQ(Call(F_DirectoryCreate, {Str("a/b/c")}).val, 1);
    EXPECT_TRUE(fs::is_directory(dir / "save/a/b/c"));
    EXPECT_EQ(Call(F_DirectoryExists, {Str("a/b")}).val, 1);
    // Made directly on disk, since the builtin would create the folder in the save area.
    fs::create_directories(dir / "bundle/only");
    EXPECT_EQ(Call(F_DirectoryExists, {Str("only")}).val, 1);
    Call(F_DirectoryDestroy, {Str("only")});
    EXPECT_TRUE(fs::is_directory(dir / "bundle/only"));
    Put(dir / "save/a/b/f.txt");
    // The folder goes with everything in it, subfolders and files included.
    Call(F_DirectoryDestroy, {Str("a")});
    EXPECT_FALSE(fs::exists(dir / "save/a"));
    EXPECT_EQ(Call(F_DirectoryCreate, {Str("../up")}).val, 0);
    // "." resolves to the save area itself, which must not be removed.
    Call(F_DirectoryDestroy, {Str(".")});
    EXPECT_TRUE(fs::is_directory(dir / "save"));
}

// The save area in every spelling a script can give it is never removed, nor is anything in it: with a
// trailing separator or none, with "." or ".." inside, through a symbolic link (also with a trailing
// separator, which a removal would follow into the area), and a folder that holds the area.
TEST_F(FileSystemBuiltins, TheSaveAreaSurvivesEverySpellingOfItsName) {
    const std::string area = (dir / "save").string();
    fs::create_directories(dir / "save/sub");
    // The link sits inside the area and points back at it, so "self", "self/self" and so on all
    // lead to the same folder.
    fs::create_directory_symlink(dir / "save", dir / "save/self");
    fs::create_directory_symlink(dir / "save", dir / "alias");
    // The area is now configured through a link as well. Comparing names as text is no longer
    // enough to recognise it: dir/save and dir/alias differ in spelling but are one folder.
    LoadSave_SetFolders((dir / "alias/").c_str(), (dir / "bundle/").c_str());
    const std::string viaAlias = (dir / "alias").string();
    const char* const relative[] = {".", "./", "sub/..", "sub/../", "self", "self/", "self/.", "./self/", "self/sub/.."};
    std::vector<std::string> names(std::begin(relative), std::end(relative));
    // Each of the two absolute names gets nine endings. With the nine relative names and the two
    // for the parent folder, that makes 29 spellings.
    for (const std::string& base : {area, viaAlias})
        for (const char* tail : {"", "/", "/.", "/./", "//", "/sub/..", "/sub/../", "/self/", "/./self"})
            names.push_back(base + tail);
    // The parent holds the area, so removing it with its content would take the area along.
    names.push_back(dir.string());
    names.push_back(dir.string() + "/");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Both files are written anew for each name, so a name that removed them fails in its own
        // round and does not spoil the rest.
        Put(dir / "save/keep.sav", "saved");
        Put(dir / "save/sub/inner.sav", "inner");
        Call(F_DirectoryDestroy, {Str(name.c_str())});
        EXPECT_EQ(Read(dir / "save/keep.sav"), "saved");
        EXPECT_EQ(Read(dir / "save/sub/inner.sav"), "inner");
        // The link is itself an entry of the area. Removing "self" as a plain link would leave the
        // files whole and still count as a loss.
        EXPECT_TRUE(fs::is_symlink(dir / "save/self"));
    }
    // A folder inside the area still goes, also named through the link.
    Call(F_DirectoryDestroy, {Str("self/sub/")});
    EXPECT_FALSE(fs::exists(dir / "save/sub/inner.sav"));
    EXPECT_EQ(Read(dir / "save/keep.sav"), "saved");
}

TEST_F(FileSystemBuiltins, TheSearchFollowsTheMaskAndListsANameOnce) {
    Put(dir / "save/a.txt");
    Put(dir / "save/ro.txt");
    fs::permissions(dir / "save/ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(dir / "save/folder.txt");
    Put(dir / "bundle/a.txt");
    Put(dir / "bundle/b.txt");
    Put(dir / "bundle/c.dat");
    // Names of the save area come first, sorted, then those of the bundle. a.txt exists in both
    // and appears once; the folder is left out, while the read-only file is listed even with mask
    // 0.
    EXPECT_EQ(FindAll("*.txt", 0), "a.txt ro.txt b.txt");
    // Bit 16 adds folders to the files.
    EXPECT_EQ(FindAll("*.txt", 16), "a.txt folder.txt ro.txt b.txt");
    // Bit 1 does not add but narrows: the read-only file alone remains.
    EXPECT_EQ(FindAll("*.txt", 1), "ro.txt");
    // One character before the dot, so ro.txt drops out and c.dat comes in.
    EXPECT_EQ(FindAll("?.*", 0), "a.txt b.txt c.dat");
    EXPECT_EQ(FindAll("none*", 0), "");
    // After the last name the search keeps giving the empty string.
    Call(F_FileFindFirst, {Str("c.dat"), Num(0)});
    EXPECT_EQ(Text(Call(F_FileFindNext, {})), "");
    EXPECT_EQ(Text(Call(F_FileFindNext, {})), "");
    // 33 is 32 + 1, where 1 is the same read-only bit that the search mask used.
    EXPECT_EQ(Call(F_FileAttributes, {Str("ro.txt"), Num(0)}).val, 33);
    EXPECT_EQ(Call(F_FileAttributes, {Str("missing.txt"), Num(16)}).val, 0);
    fs::permissions(dir / "save/ro.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FileSystemBuiltins, FileNameTexts) {
    // arg is null for the handlers that take just a path. The rows pin some rules that are easy to
    // miss: both slashes separate folders, the dot is looked for across them ("a.b/c" becomes
    // "a.x", and the extension of "C:\\data.old\\file" is ".old\\file"), a new extension gets its
    // dot if it lacks one, and a separator at the very start gives an empty folder.
    struct Case {
        BuiltinHandler handler;
        const char* path;
        const char* arg;
        const char* expected;
    } cases[] = {
        {F_FilenameChangeExt, "a.txt", ".png", "a.png"},
        {F_FilenameChangeExt, "a", "png", "a.png"},
        {F_FilenameChangeExt, "a", ".png", "a.png"},
        {F_FilenameChangeExt, "a.b/c", ".x", "a.x"},
        {F_FilenameChangeExt, "a", "", "a"},
        {F_FilenamePath, "c:\\x\\y.txt", nullptr, "c:\\x\\"},
        {F_FilenamePath, "d/e/f.txt", nullptr, "d/e/"},
        {F_FilenamePath, "none.txt", nullptr, ""},
        {F_FilenameDir, "c:\\x\\y.txt", nullptr, "c:\\x"},
        {F_FilenameDir, "/", nullptr, ""},
        {F_FilenameDir, "none.txt", nullptr, ""},
        {F_FilenameDir, "\\b.txt", nullptr, ""},
        {F_FilenameDir, "C:\\a\\b.txt", nullptr, "C:\\a"},
        {F_FilenameName, "a/b\\c.txt", nullptr, "c.txt"},
        {F_FilenameName, "dir/", nullptr, ""},
        {F_FilenameName, "bare.txt", nullptr, "bare.txt"},
        {F_FilenameExt, "C:\\data.old\\file", nullptr, ".old\\file"},
        {F_FilenameExt, "name.", nullptr, "."},
        {F_FilenameExt, "name", nullptr, ""},
        {F_FilenameDrive, "C:\\a", nullptr, "C:"},
        {F_FilenameDrive, "\\\\server\\a", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{Str(c.path)};
        // Added just when the row has one, so each handler sees the argument count a script would
        // pass.
        if (c.arg) args.push_back(Str(c.arg));
        EXPECT_EQ(Text(Call(c.handler, args)), c.expected) << c.path;
    }
    // A bare name found on disk takes the folder of the area that holds it.
    Put(dir / "save/here.txt");
    // In the table above "none.txt" gave an empty text because no area holds it. The folder comes
    // without a trailing separator, the path with one.
    EXPECT_EQ(Text(Call(F_FilenameDir, {Str("here.txt")})), (dir / "save").string());
    EXPECT_EQ(Text(Call(F_FilenamePath, {Str("here.txt")})), (dir / "save").string() + "/");
}

// Blanks separate words and a run of them counts as one, but a quoted empty text is still a word.
// Shell signs stay ordinary characters: ";rm" is one word, since no blank divides it.
TEST(ProgramArguments, QuotesGroupAndNothingElseIsSpecial) {
    EXPECT_EQ(Program_SplitArguments("a \"b c\" ;rm  $(x) `y`"),
              (std::vector<std::string>{"a", "b c", ";rm", "$(x)", "`y`"}));
    EXPECT_EQ(Program_SplitArguments("\"\" x"), (std::vector<std::string>{"", "x"}));
    EXPECT_TRUE(Program_SplitArguments("   ").empty());
}

// A program found on PATH gets the words as they are, and with wait 1 the call returns after it ended.
TEST_F(FileSystemBuiltins, AProgramGetsItsWordsAndIsWaitedFor) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path out = dir / "args.txt";
    {
        // The stream lives in its own block so that the script is flushed and closed before it is
        // run; Linux refuses to execute a file that is still open for writing.
        std::ofstream s(bin / "qd_fake_program");
        // The script sleeps before it writes anything, so a call that returned without waiting
        // would find no output yet. Each argument goes on its own line, which shows where the
        // words were split.
        s << "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
    }
    fs::permissions(bin / "qd_fake_program", fs::perms::owner_all);
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    const RValue r = Call(F_ExecuteProgram, {Str("qd_fake_program"), Str("\"a b\" ; $(touch x) `id`"), Num(1)});
    // PATH belongs to the whole test process and is put back before the results are looked at.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(r.val, 0);
    // The quoted words arrive as one argument, while "$(touch x)" is cut at its blank into two. A
    // shell in between would have run the commands instead of passing them on.
    EXPECT_EQ(Read(out), "a b\n;\n$(touch\nx)\n`id`\n");
    EXPECT_EQ(Call(F_ExecuteProgram, {Str("qd_no_such_program_here"), Str(""), Num(1)}).val, -1);
    EXPECT_NE(debugTap.text.find("Cannot execute qd_no_such_program_here\n"), std::string::npos);
}

// The desktop opener gets only existing files of the two areas and http, https and mailto addresses.
TEST_F(FileSystemBuiltins, TheShellOpensOnlyAreaFilesAndWebAddresses) {
    // Every entry here is a refused one, since an accepted name would start the desktop's opener
    // on the machine running the tests.
    for (const char* refused : {"/etc/passwd", "missing.txt", "file:///etc/passwd", "../x"})
        EXPECT_EQ(Call(F_ExecuteShell, {Str(refused), Str("")}).val, -1) << refused;
}

TEST_F(FileSystemBuiltins, EnvironmentAndParameters) {
    setenv("QD_FSYS_TEST", "value", 1);
    EXPECT_EQ(Text(Call(F_EnvironmentGetVariable, {Str("QD_FSYS_TEST")})), "value");
    // An unset variable gives an empty text, not a value without text. The same holds for the
    // parameter indexes below, one under the range and one far beyond it.
    EXPECT_EQ(Text(Call(F_EnvironmentGetVariable, {Str("QD_FSYS_UNSET_NAME")})), "");
    EXPECT_EQ(Text(Call(F_ParameterString, {Num(-1)})), "");
    EXPECT_EQ(Text(Call(F_ParameterString, {Num(1e6)})), "");
}

TEST_F(FileSystemBuiltins, LoadCsvWantsAName) {
    // Must exist before the call so that the error is recorded and the -1 can be checked.
    testsupport::ErrorsReturn errors;
    EXPECT_EQ(Call(F_LoadCsv, {Num(1)}).val, -1);
    EXPECT_EQ(errors.Last(), "load_csv - parameter should be a filename");
}
}  // namespace
