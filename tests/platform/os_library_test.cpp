// A library loaded at its first use: the first of its file names that opens and has the whole table of
// functions is taken, and when none does, every name's reason is kept.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/os/os_library.h"

namespace {
#define QD_TEST_ZLIB_FUNCTIONS(X) X(zlibVersion, version) X(crc32, crc)
OS_LIBRARY_TABLE(ZlibApi, QD_TEST_ZLIB_FUNCTIONS)

// A table zlib has only the first function of.
struct PartlyThereApi {
    decltype(&::zlibVersion) version = nullptr;
    const char* (*missing)() = nullptr;
};
bool BindPartlyThere(OSLibrary* library, PartlyThereApi* api, std::string* error) {
    return OS_LibraryFunction(library, "zlibVersion", &api->version, error) &&
           OS_LibraryFunction(library, "qd_no_such_function", &api->missing, error);
}

constexpr const char* kMissingFirst[] = {"libqd_not_installed_anywhere.so.9", "libz.so.1"};
constexpr const char* kPathGiven[] = {"/usr/lib/libz.so.1"};

TEST(OsLibrary, TheFirstNameWithTheWholeTableIsLoaded) {
    const OSLazyLibrary<ZlibApi> zlib = OS_SystemLibraryLoad(kMissingFirst, BindZlibApi);
    ASSERT_TRUE(zlib.usable) << zlib.loadError;
    EXPECT_STREQ(zlib.fileName, "libz.so.1");
    EXPECT_EQ(zlib.loadError, "");
    // The bound functions are the library's own: the check value of its CRC-32.
    ASSERT_NE(zlib.api.version, nullptr);
    const unsigned char bytes[] = "123456789";
    EXPECT_EQ(zlib.api.crc(0, bytes, 9), 0xCBF43926u);
}

TEST(OsLibrary, WithoutAUsableNameEveryReasonIsKeptAndNothingIsBound) {
    struct Case {
        std::vector<std::string> reasons;  // in order, "; " between them
        OSLazyLibrary<PartlyThereApi> loaded;
    };
    const Case cases[] = {
        {{"libqd_not_installed_anywhere.so.9: ", "; libz.so.1: it has no qd_no_such_function"},
         OS_SystemLibraryLoad(kMissingFirst, BindPartlyThere)},
        // A path is never opened: only the system's search finds a library of its name.
        {{"/usr/lib/libz.so.1: not a library's file name"}, OS_SystemLibraryLoad(kPathGiven, BindPartlyThere)},
        // What the library is needed for comes first, the reasons inside brackets after it.
        {{"zlib checks need libz, which could not be loaded (libqd_not_installed_anywhere.so.9: ",
          "; libz.so.1: it has no qd_no_such_function)"},
         OS_SystemLibraryLoad(kMissingFirst, BindPartlyThere, "zlib checks need libz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded.loadError);
        EXPECT_FALSE(c.loaded.usable);
        EXPECT_EQ(c.loaded.fileName, nullptr);
        EXPECT_EQ(c.loaded.api.version, nullptr);
        size_t at = 0;
        for (const std::string& reason : c.reasons) {
            const size_t found = c.loaded.loadError.find(reason, at);
            ASSERT_NE(found, std::string::npos) << reason;
            at = found + reason.size();
        }
    }
}

TEST(OsLibrary, ACheckSaysWhetherTheLibraryHasTheWholeTable) {
    std::string why;
    EXPECT_TRUE(OS_SystemLibraryHasTable("libz.so.1", BindZlibApi, &why)) << why;
    EXPECT_FALSE(OS_SystemLibraryHasTable("libz.so.1", BindPartlyThere, &why));
    EXPECT_EQ(why, "it has no qd_no_such_function");
}
}  // namespace
