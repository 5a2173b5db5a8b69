// Archive extraction into the save area, with archives this test makes: folders and files, refused
// names and symbolic links, a missing archive, and the name slots.
#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/save_area.h"
#include "support/save_area_fixture.h"
#include "io/unzip.h"

namespace fs = std::filesystem;

namespace {
class Unzip : public SaveAreaFixture {
protected:
    // entries: name -> contents; a name ending in '/' is a folder, "@link" makes the entry a symbolic link.
    std::string Make(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = (dir / "test.zip").string();
        int error = 0;
        zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(za, nullptr);
        std::vector<std::string> kept;  // the sources read them at zip_close
        kept.reserve(entries.size());
        for (const auto& [name, data] : entries) {
            if (name.back() == '/') {
                zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8);
                continue;
            }
            const bool link = data == "@link";
            kept.push_back(link ? name : data);
            zip_source_t* src = zip_source_buffer(za, kept.back().data(), kept.back().size(), 0);
            const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(i, 0) << name;
            if (link) zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        EXPECT_EQ(zip_close(za), 0);
        return path;
    }
};

TEST_F(Unzip, AFolderAFileAndAnEmptyFileAreAllWritten) {
    const std::string zip = Make({{"d/", ""}, {"d/a.txt", "hello"}, {"empty.txt", ""}});
    char slots[3][64];
    EXPECT_EQ(Command_Unzip(zip.c_str(), "out", 3, 64, &slots[0][0]), 3);
    EXPECT_EQ(Read(dir / "save/out/d/a.txt"), "hello");
    EXPECT_TRUE(fs::is_directory(dir / "save/out/d"));
    EXPECT_TRUE(fs::is_regular_file(dir / "save/out/empty.txt"));
    EXPECT_EQ(fs::file_size(dir / "save/out/empty.txt"), 0u);
    EXPECT_STREQ(slots[0], "out/d/");
    EXPECT_STREQ(slots[1], "out/d/a.txt");
    EXPECT_STREQ(slots[2], "out/empty.txt");
}

// Only entries really written are counted: into a destination the save area refuses nothing is.
TEST_F(Unzip, ARefusedDestinationCountsNothing) {
    const std::string zip = Make({{"a.txt", "x"}, {"empty.txt", ""}, {"d/", ""}});
    EXPECT_EQ(Command_Unzip(zip.c_str(), "../out"), 0);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// A central directory that claims far more bytes than the entry packs is refused before anything is
// allocated for it; the archive's other entries still come out.
TEST_F(Unzip, ADeclaredSizeThePackedBytesCannotHoldIsRefused) {
    std::string zip = Make({{"big.txt", std::string(4000, 'a')}, {"ok.txt", "fine"}});
    std::string bytes = Read(zip);
    // The central directory record of big.txt: its uncompressed size lies 24 bytes after the signature.
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    const uint32_t huge = 0x7FFF0000u;
    std::memcpy(&bytes[central + 24], &huge, 4);
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(Command_Unzip(zip.c_str(), "out"), 1);
    EXPECT_NE(debugTap.text.find("UNZIP: refused entry big.txt\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "save/out/big.txt"));
    EXPECT_EQ(Read(dir / "save/out/ok.txt"), "fine");
}

TEST_F(Unzip, NamesLeavingTheDestinationAndLinksAreRefused) {
    const std::string zip =
        Make({{"../x", "up"}, {"/abs", "root"}, {"c:evil", "drive"}, {"a/../../y", "deep"}, {"link", "@link"},
              {"ok.txt", "fine"}});
    EXPECT_EQ(Command_Unzip(zip.c_str(), "out"), 1);
    EXPECT_EQ(Read(dir / "save/out/ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir / "save/x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "save/out/link"));
    for (const char* name : {"../x", "/abs", "c:evil", "a/../../y", "link"})
        EXPECT_NE(debugTap.text.find(std::string("UNZIP: refused entry ") + name + "\n"), std::string::npos) << name;
    // A destination that climbs out of the save area writes nothing.
    EXPECT_EQ(Command_Unzip(zip.c_str(), ".."), 0);
    EXPECT_FALSE(fs::exists(dir / "ok.txt"));
}

TEST_F(Unzip, AMissingArchiveGivesZero) {
    const std::string missing = (dir / "none.zip").string();
    EXPECT_EQ(Command_Unzip(missing.c_str(), "out"), 0);
    EXPECT_NE(debugTap.text.find("Unable to open " + missing + " for decompression\n"), std::string::npos);
}
}  // namespace
