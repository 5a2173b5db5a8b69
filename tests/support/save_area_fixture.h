// A clean world whose save area and bundle are fresh folders, `dir / "save"` and `dir / "bundle"`, under the
// system's temporary folder (one per test suite and process), removed again after each test. Tests of
// subsystems with state of their own reset it after SaveAreaFixture::SetUp and before its TearDown.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/save_area.h"
#include "support/world_fixture.h"

class SaveAreaFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        const char* suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = std::filesystem::temp_directory_path() / ("qd_" + std::string(suite) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "save");
        std::filesystem::create_directories(dir / "bundle");
        LoadSave_SetFolders((dir / "save/").c_str(), (dir / "bundle/").c_str());
    }
    void TearDown() override {
        LoadSave_SetFolders("", "");
        std::filesystem::remove_all(dir);
        WorldFixture::TearDown();
    }
    // Writes a file whole, making its folders.
    static void Put(const std::filesystem::path& p, const std::string& bytes = "x") {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A file's bytes ("" when it cannot be read).
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
};
