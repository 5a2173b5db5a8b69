// libzip is not linked into the program: it is opened by name at the first extraction. These check what
// the loader accepts and the reasons it gives, and that the program itself does not hold the library
// (this folder's test program links every layer, the one with the extraction included).
#include <gtest/gtest.h>

#include <string>

#include "io/unzip.h"
#include "support/mapped_objects.h"

namespace {
using testsupport::SharedObjectMapped;

TEST(ZipLibrary, LoadedAtTheFirstExtractionNotWithTheProgram) {
    // Runs first: the table below opens the library too.
    EXPECT_FALSE(SharedObjectMapped("libzip"));
    EXPECT_FALSE(SharedObjectMapped("libcrypto"));
    // No archive there: nothing is written, but the library is loaded to try.
    EXPECT_EQ(Command_Unzip("/nonexistent/qd_no_such_archive.zip", "out"), 0);
    EXPECT_TRUE(SharedObjectMapped("libzip"));
}

TEST(ZipLibrary, OnlyALibraryWithEveryExtractionFunctionIsUsable) {
    struct Case {
        const char* fileName;
        bool usable;
        const char* reasonHolds;  // a part of the reason when it is refused
    };
    const Case cases[] = {
        {"libzip.so.4", true, ""},
        // Opens, but it is not libzip: the first function it lacks is named.
        {"libz.so.1", false, "it has no zip_open"},
        {"libqd_not_installed_anywhere.so.9", false, "libqd_not_installed_anywhere.so.9"},
        // A path is never taken: only the system's own search finds the library.
        {"/usr/lib/x86_64-linux-gnu/libzip.so.4", false, "not a library's file name"},
        {"", false, "not a library's file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string why;
        EXPECT_EQ(Unzip_LibraryUsable(c.fileName, &why), c.usable) << why;
        if (!c.usable) {
            EXPECT_NE(why.find(c.reasonHolds), std::string::npos) << why;
        }
    }
}
}  // namespace
