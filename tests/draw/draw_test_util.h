// Helpers of the sprite and background tests: packer-made game files handed to the chunk readers, the
// graphics on the null device, a save area and a program folder in a temporary folder, and PNG files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"

namespace drawtest {

// A built game file in writable memory, as the loader holds it.
struct GameFile {
    std::vector<uint8_t> bytes;

    explicit GameFile(packer::AssetWriter& w) {
        std::string error;
        bytes = w.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
    }
    // The chunk with this tag as its reader sees it (tag 0 in the context when absent).
    ChunkContext Chunk(uint32_t tag) {
        ChunkContext c{bytes.data(), uint32_t(bytes.size()), nullptr, 0, 0, 0};
        size_t at = asset::kFormHeaderSize;
        while (at + asset::kChunkHeaderSize <= bytes.size()) {
            const uint32_t t = asset::LoadU32(&bytes[at]), len = asset::LoadU32(&bytes[at + 4]);
            if (t == tag) {
                c.body = &bytes[at + 8];
                c.length = len;
                c.bodyOffset = uint32_t(at + 8);
                c.tag = tag;
                return c;
            }
            at += 8 + size_t(len);
        }
        return c;
    }
    // The offset of record `i` of a SPRT or BGND chunk.
    uint32_t Record(uint32_t tag, uint32_t i) { return asset::LoadU32(Chunk(tag).body + 4 + 4 * i); }
};

// Packs the sprites and backgrounds and runs both readers in the given mode (the tables point into the
// file, which must outlive them).
struct Loaded {
    std::unique_ptr<GameFile> file;
    bool ok = true;
};
inline Loaded LoadAssets(packer::AssetWriter& w, bool newMode) {
    w.header.majorVersion = newMode ? 2 : 1;
    Loaded l;
    l.file = std::make_unique<GameFile>(w);
    GeneralHeader_SetNewerMode(newMode);
    Sprite_ClearTable();
    Background_ClearTable();
    const ChunkContext s = l.file->Chunk(asset::kTagSPRT);
    if (s.tag) l.ok = Sprite_Load(s) && l.ok;
    const ChunkContext b = l.file->Chunk(asset::kTagBGND);
    if (b.tag) l.ok = Background_Load(b) && l.ok;
    return l;
}

// Graphics on the null device (textures keep their pixels; read-back works).
struct NullGraphics {
    NullGraphics() {
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        EXPECT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        Start_Frame();
    }
    ~NullGraphics() {
        End_Frame(false);
        Sprite_ClearTable();
        Background_ClearTable();
        GR_Texture_FreeAll();
        GR_D3D_Close();
    }
};

// A save area and a program folder of their own.
struct Folders {
    std::filesystem::path root, save, bundle;
    Folders() {
        root = std::filesystem::temp_directory_path() /
               ("qd_draw_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        save = root / "save";
        bundle = root / "bundle";
        std::filesystem::create_directories(save);
        std::filesystem::create_directories(bundle);
        LoadSave_SetFolders((save.string() + "/").c_str(), (bundle.string() + "/").c_str());
    }
    ~Folders() {
        LoadSave_SetFolders(nullptr, nullptr);
        std::filesystem::remove_all(root);
    }
    void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// R, G, B, A pixels of w x h where pixel (x, y) has red x, green y, blue 7 and the alpha given.
inline std::vector<uint8_t> Pattern(int w, int h, uint8_t alpha = 255) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 4];
            q[0] = uint8_t(x);
            q[1] = uint8_t(y);
            q[2] = 7;
            q[3] = alpha;
        }
    return p;
}

// The bytes of a PNG file of the pixels (written through the PNG writer and read back).
inline std::vector<uint8_t> PngBytes(const std::vector<uint8_t>& rgba, int w, int h) {
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_png_" + std::to_string(getpid()) + ".png")).string();
    EXPECT_TRUE(write_png_file(path.c_str(), rgba.data(), w, h));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

}  // namespace drawtest
