// Secure map files and buffers: round trips on this machine, a changed header or another machine's id,
// the Base64 body, and a missing map that leaves an existing file alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/buffer.h"
#include "io/buffer_builtins.h"
#include "io/secure_map.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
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
// Runs the secure save and load built-ins through Call on real files and buffers and compares what
// comes back. The fixture writes its own machine-id file and points the platform layer at it, so a
// test can act as another machine by rewriting that file or moving the path. Sample builds a map
// with a nested list and map, and ExpectSample checks a loaded copy, nesting marks included.
// Refused loads are recognised by a result of -1.
class SecureMap : public SaveAreaFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the paths below are built from its dir.
        SaveAreaFixture::SetUp();
        // The temporary stream closes at the end of the statement, so the identifier is on disk
        // before the path is handed over.
        std::ofstream(dir / "machine-id") << "0123456789abcdef0123456789abcdef\n";
        Platform_SetMachineIdPath((dir / "machine-id").c_str());
    }
    void TearDown() override {
        Platform_SetMachineIdPath("");
        DS_FreeAll();
        Buffer_DeleteAll();
        SaveAreaFixture::TearDown();
    }
    // A map {"name": "x", "list": [1, 2], "inner": {"k": 3}}.
    static int32_t Sample() {
        const int32_t m = int32_t(DsMap_CreateLocked());
        DsMap_AddString(m, "name", "x");
        const int32_t l = DsList_Create();
        DsList_Lookup(l)->Add(RValue(1.0));
        DsList_Lookup(l)->Add(RValue(2.0));
        DsMap_AddList(m, "list", l);
        const int32_t inner = int32_t(DsMap_CreateLocked());
        DsMap_AddReal(inner, "k", 3);
        RValue key = Str("inner");
        RValue v{double(inner)};
        // The value is only the inner map's id as a double; the mark is what tells a nested map
        // from a plain number, and ExpectSample looks for it after loading.
        v.kind |= KIND_MARK_MAP;
        DsMap_Lookup(m)->Add(key, v);
        return m;
    }
    static void ExpectSample(int32_t m) {
        // A failed ASSERT leaves only this helper, which keeps the lookups below off a null map;
        // the calling test still carries on.
        ASSERT_NE(DsMap_Lookup(m), nullptr);
        RValue name = Str("name"), list = Str("list"), inner = Str("inner"), k = Str("k");
        EXPECT_STREQ(RValue_GetText(&DsMap_Lookup(m)->Find(name)->value), "x");
        const RValue& l = DsMap_Lookup(m)->Find(list)->value;
        EXPECT_TRUE(l.kind & KIND_MARK_LIST);
        EXPECT_EQ(DsList_Lookup(int32_t(l.val))->Size(), 2);
        const RValue& i = DsMap_Lookup(m)->Find(inner)->value;
        EXPECT_TRUE(i.kind & KIND_MARK_MAP);
        EXPECT_EQ(DsMap_Lookup(int32_t(i.val))->Find(k)->value.val, 3);
    }
};

TEST_F(SecureMap, AFileRoundTripGivesANewMapWithNestedStructures) {
    const int32_t m = Sample();
    EXPECT_EQ(Call(F_ds_map_secure_save, {Num(m), Str("s.dat")}).val, 0);
    const int32_t loaded = int32_t(Call(F_ds_map_secure_load, {Str("s.dat")}).val);
    EXPECT_GE(loaded, 0);
    // The saved map is still alive, so a load that built its own map must return a different id.
    EXPECT_NE(loaded, m);
    ExpectSample(loaded);

    // The body is standard Base64 of the JSON text and one zero byte.
    const std::string file = Read(dir / "save/s.dat");
    // The first 80 characters are a header of lowercase hex digits and the rest is the body. The
    // size is asserted first so that the body is not empty.
    ASSERT_GT(file.size(), 80u);
    EXPECT_EQ(file.substr(0, 80).find_first_not_of("0123456789abcdef"), std::string::npos);
    std::ofstream(dir / "body.b64") << file.substr(80);
    FILE* p = popen(("base64 -d " + (dir / "body.b64").string()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string decoded;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = fgetc(p)) != EOF;) decoded += char(c);
    pclose(p);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.back(), '\0');
    // The first zero byte found is also the last byte, so the text itself holds none.
    EXPECT_EQ(decoded.find('\0'), decoded.size() - 1);
    EXPECT_EQ(decoded.front(), '{');
}

TEST_F(SecureMap, AnotherHeaderOrMachineIsRefused) {
    Call(F_ds_map_secure_save, {Num(Sample()), Str("s.dat")});
    std::string file = Read(dir / "save/s.dat");
    // Swapping in another hex digit keeps the header's length and alphabet, so only its value is
    // wrong.
    file[5] = file[5] == 'a' ? 'b' : 'a';
    std::ofstream(dir / "save/changed.dat", std::ios::binary) << file;
    EXPECT_EQ(Call(F_ds_map_secure_load, {Str("changed.dat")}).val, -1);
    std::ofstream(dir / "save/short.dat") << "abc";
    EXPECT_EQ(Call(F_ds_map_secure_load, {Str("short.dat")}).val, -1);
    EXPECT_EQ(Call(F_ds_map_secure_load, {Str("missing.dat")}).val, -1);
    // Another machine: another identifier, or none at all.
    std::ofstream(dir / "machine-id") << "ffffffffffffffffffffffffffffffff\n";
    // The file s.dat is untouched since it was saved; the refusal comes from the identifier alone.
    EXPECT_EQ(Call(F_ds_map_secure_load, {Str("s.dat")}).val, -1);
    Platform_SetMachineIdPath((dir / "none").c_str());
    std::string id;
    Platform_GetMachineGuid(&id);
    EXPECT_EQ(id, "NOT SUPPORTED");
    EXPECT_EQ(Call(F_ds_map_secure_load, {Str("s.dat")}).val, -1);
}

TEST_F(SecureMap, ABufferRoundTripNeedsTheSeekBack) {
    const int32_t b = Buffer_Create(1, eBuffer_Grow, 1);
    EXPECT_EQ(Call(F_ds_map_secure_save_buffer, {Num(Sample()), Num(b)}).val, 0);
    // Saving leaves the buffer's position after the written data, so a load from there finds no
    // map until the seek to the start.
    EXPECT_EQ(Call(F_ds_map_secure_load_buffer, {Num(b)}).val, -1);
    Buffer_Get(b)->Seek(0, 0);
    ExpectSample(int32_t(Call(F_ds_map_secure_load_buffer, {Num(b)}).val));
    EXPECT_EQ(Call(F_ds_map_secure_load_buffer, {Num(b + 40)}).val, -1);
}

TEST_F(SecureMap, AMissingMapIsReportedAndLeavesTheFile) {
    testsupport::ErrorsReturn errors;
    std::ofstream(dir / "save/keep.dat") << "old";
    // The save returns 0 here just as it does on success, so the failure shows only in the error
    // text and the untouched file.
    EXPECT_EQ(Call(F_ds_map_secure_save, {Num(99), Str("keep.dat")}).val, 0);
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
    EXPECT_EQ(Read(dir / "save/keep.dat"), "old");
}
}  // namespace
