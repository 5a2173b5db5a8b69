// Files made beside others: named after them in their folder, and removed by the second termination
// signal's clean-up while unfinished, never once renamed into place or removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/os_file_write.h"

namespace fs = std::filesystem;

TEST(OsFileWrite, UnfinishedFilesAreTheOnlyOnesTheCleanUpRemoves) {
    const fs::path dir = fs::temp_directory_path() / ("qd_file_write_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string done = (dir / "done.sav").string(), open = (dir / "open.sav").string();
    std::string madeDone, madeOpen, error;
    OSWriteFile a, b;
    ASSERT_TRUE(OS_CreateFileBeside(done.c_str(), &a, &madeDone, &error)) << error;
    ASSERT_TRUE(OS_CreateFileBeside(open.c_str(), &b, &madeOpen, &error)) << error;
    EXPECT_EQ(fs::path(madeDone).parent_path(), dir);
    EXPECT_EQ(fs::path(madeDone).filename().string().rfind(".done.sav.", 0), 0u) << madeDone;
    EXPECT_NE(madeDone, madeOpen);
    ASSERT_TRUE(OS_WriteAll(a, "whole", 5, &error));
    ASSERT_TRUE(OS_SyncFile(a, &error));
    ASSERT_TRUE(OS_CloseFile(&a, &error));
    ASSERT_TRUE(OS_ReplaceFile(madeDone.c_str(), done.c_str(), &error));
    // A new file of the same name as the one renamed away must not be taken for it.
    std::ofstream(madeDone) << "another";
    OS_RemoveUnfinishedFiles();
    EXPECT_TRUE(fs::exists(done));
    EXPECT_TRUE(fs::exists(madeDone));
    EXPECT_FALSE(fs::exists(madeOpen));
    EXPECT_TRUE(OS_CloseFile(&b, &error));
    EXPECT_FALSE(OS_ReplaceFile(madeOpen.c_str(), open.c_str(), &error));
    EXPECT_EQ(error, "No such file or directory");
    fs::remove_all(dir);
}

// Files an ended process left beside a file (killed between making and renaming them) go when the file
// is next written; those of running processes, of other files and other names stay.
TEST(OsFileWrite, LeftoversOfEndedProcessesAreRemovedAtTheNextWrite) {
    const fs::path dir = fs::temp_directory_path() / ("qd_file_leftovers_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);  // its number now names no process
    const std::string ended = std::to_string(child), running = std::to_string(getppid());
    const std::vector<std::string> gone = {".f.sav." + ended + "-0.tmp", ".f.sav." + ended + "-17.tmp"};
    const std::vector<std::string> kept = {".f.sav." + running + "-0.tmp", ".g.sav." + ended + "-0.tmp",
                                           ".f.sav.x-0.tmp", ".f.sav." + ended + "-0.tmp.bak", "f.sav." + ended + "-0.tmp"};
    for (const std::string& n : gone) std::ofstream(dir / n) << "part";
    for (const std::string& n : kept) std::ofstream(dir / n) << "other";
    OSWriteFile file;
    std::string made, error;
    ASSERT_TRUE(OS_CreateFileBeside((dir / "f.sav").c_str(), &file, &made, &error)) << error;
    EXPECT_TRUE(OS_CloseFile(&file, &error));
    EXPECT_TRUE(OS_RemoveFile(made.c_str()));
    for (const std::string& n : gone) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
    fs::remove_all(dir);
}

// An owner-only file is 0600 from its making on, whatever the umask and the permissions of the file it
// replaces; a plain one keeps the old file's.
TEST(OsFileWrite, AnOwnerOnlyFileIsMadeReadableByItsOwnerAlone) {
    const fs::path dir = fs::temp_directory_path() / ("qd_file_private_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "link.txt").string();
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms(0644));
    const mode_t was = umask(0);
    struct Case {
        bool ownerOnly;
        fs::perms made;
    };
    for (const Case c : {Case{true, fs::perms(0600)}, Case{false, fs::perms(0644)}}) {
        SCOPED_TRACE(c.ownerOnly);
        std::string made, error;
        OSWriteFile f;
        ASSERT_TRUE(OS_CreateFileBeside(target.c_str(), &f, &made, &error, c.ownerOnly)) << error;
        // Before a byte is in it.
        EXPECT_EQ(fs::status(made).permissions(), c.made);
        ASSERT_TRUE(OS_WriteAll(f, "secret", 6, &error));
        ASSERT_TRUE(OS_CloseFile(&f, &error));
        ASSERT_TRUE(OS_ReplaceFile(made.c_str(), target.c_str(), &error));
        EXPECT_EQ(fs::status(target).permissions(), c.made);
        fs::permissions(target, fs::perms(0644));
    }
    umask(was);
    fs::remove_all(dir);
}
