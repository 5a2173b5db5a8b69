// libcurl is not linked into the program: it is opened by name at the first transfer. These check what
// the loader accepts and the reasons it gives, and that the program itself does not hold the library.
#include <gtest/gtest.h>

#include <string>

#include "platform/http/http_client.h"
#include "support/mapped_objects.h"

namespace {
using testsupport::SharedObjectMapped;

TEST(HttpLibrary, LoadedAtTheFirstUseNotWithTheProgram) {
    // Runs first: the table below opens the library too.
    // This test program links every layer, the HTTP one included: none of them pulls libcurl in.
    EXPECT_FALSE(SharedObjectMapped("libcurl"));
    Http_GlobalInit();
    EXPECT_TRUE(SharedObjectMapped("libcurl"));
}
TEST(HttpLibrary, OnlyALibraryWithEveryTransferFunctionIsUsable) {
    struct Case {
        const char* fileName;
        bool usable;
        const char* reasonHolds;  // a part of the reason when it is refused
    };
    const Case cases[] = {
        {"libcurl.so.4", true, ""},
        // Opens, but it is not libcurl: the first function it lacks is named.
        {"libz.so.1", false, "it has no curl_global_init"},
        {"libqd_not_installed_anywhere.so.9", false, "libqd_not_installed_anywhere.so.9"},
        // A path is never taken: only the system's own search finds the library.
        {"/usr/lib/x86_64-linux-gnu/libcurl.so.4", false, "not a library's file name"},
        {"", false, "not a library's file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string why;
        EXPECT_EQ(Http_LibraryUsable(c.fileName, &why), c.usable) << why;
        if (!c.usable) {
            EXPECT_NE(why.find(c.reasonHolds), std::string::npos) << why;
        }
    }
}

}  // namespace
