// The buffer family through its registered names: argument checks and their messages, the in-use
// refusal, and asynchronous saves and loads in a temporary save area, dispatched by the request queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/function_registry.h"
#include "families/buffer_register.h"
#include "io/buffer.h"
#include "io/io_lib_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::CallByName;

namespace {
RValue BufNum(double d) { return RValue(d); }
// Makes a string argument. Tests hand each one to RValue_SetUndefined after their last call with
// it, whereas the numbers from BufNum are passed as temporaries and need no such step.
RValue BufText(const char* s) {
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

// Events the dispatch pass performs, with the numbers of their maps.
struct SeenEvent {
    int32_t subtype;
    // These are doubles because they are copied straight from the val of the map entries; -999 in
    // one of them means the map or the key was not found.
    double id, status, error;
};
// Global because PerformSeen is a free function with no fixture to write to. SetUp empties it, so
// the events of one test do not count in the next.
std::vector<SeenEvent> g_SeenEvents;
// Reads one number out of an event map. A missing map or key gives -999, which no expectation in
// these tests uses, so an absent field cannot pass for a status or error of 0.
double EventMapNumber(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Lookup(map);
    if (!m) return -999;
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* e = m->Find(k);
    // The temporary key is released before the result is read; that is fine because e points at
    // the map's entry and not at the key.
    RValue_SetUndefined(&k);
    return e ? e->value.val : -999;
}
void PerformSeen(int32_t subtype, int32_t map) {
    // Copies the three numbers out at once instead of keeping the map index, since the same host
    // also supplies DestroySeen, after which the index finds nothing.
    g_SeenEvents.push_back({subtype, EventMapNumber(map, "id"), EventMapNumber(map, "status"), EventMapNumber(map, "error")});
}
// Answers whether there was a map to destroy: an index that finds nothing gives false and touches
// nothing.
bool DestroySeen(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
int32_t NoProgressMap(HTTP_REQ_CONTEXT*) { return -1; }
// Filled by position, so the five functions must stay in the member order of AsyncDispatchHost.
// Locking uses the real mutex functions; performing and destroying events go to the recorders
// above.
const AsyncDispatchHost kSeenHost = {DsMutex_Lock, DsMutex_Unlock, PerformSeen, DestroySeen, NoProgressMap};

class BufferBuiltins : public ::testing::Test {
protected:
    // The process id in the name keeps two test processes running at once out of each other's
    // files. Tests in one process share the path, which is why TearDown deletes the whole tree.
    fs::path root = fs::temp_directory_path() / ("qd_buffers_" + std::to_string(getpid()));
    // Lets a test carry on after a refused argument and read the message with Last(). It is a
    // member, so each test starts with a new one.
    testsupport::ErrorsReturn errors;
    void SetUp() override {
        fs::create_directories(root / "save");
        fs::create_directories(root / "bundle");
        LoadSave_SetFolders((root / "save/").c_str(), (root / "bundle/").c_str());
        int32_t id = -1;
        // The registry outlives a single test. Looking up one name of the family first keeps
        // FunctionBuffer_Register from running again for the following tests.
        if (!Function_Find("buffer_create", &id)) FunctionBuffer_Register();
        g_SeenEvents.clear();
    }
    void TearDown() override {
        // The file state is reset and the folders are unset before the directory is deleted, so
        // neither is left referring to a folder that is gone.
        FileIO_ResetState();
        LoadSave_SetFolders(nullptr, nullptr);
        fs::remove_all(root);
    }
    void WriteFile(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        // The stream is a temporary, destroyed at the end of this statement; the bytes are
        // therefore flushed and the file closed before a test loads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A file that does not exist reads as an empty string, because the stream fails to open and
    // the iterator is at its end from the start. Tests use this to show that nothing was written
    // yet.
    std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Creates a buffer with alignment 1 through the registered name and narrows the returned
    // number to an id. A refused creation would come back as -1.
    int32_t Create(int size, int kind = eBuffer_Fixed) {
        return int32_t(CallByName("buffer_create", {BufNum(size), BufNum(kind), BufNum(1)}).val);
    }
};

TEST_F(BufferBuiltins, TheFamilyRegistersItsThirtyNineNamesInOrder) {
    const char* names[] = {"buffer_create", "buffer_delete", "buffer_write", "buffer_read", "buffer_poke", "buffer_peek",
                           "buffer_seek", "buffer_save", "buffer_save_ext", "buffer_load", "buffer_load_ext",
                           "buffer_load_partial", "buffer_save_async", "buffer_load_async", "buffer_async_group_begin",
                           "buffer_async_group_end", "buffer_async_group_option", "buffer_copy", "buffer_exists",
                           "buffer_get_type", "buffer_get_alignment", "buffer_fill", "buffer_get_size", "buffer_tell",
                           "buffer_resize", "buffer_md5", "buffer_sha1", "buffer_base64_encode", "buffer_base64_decode",
                           "buffer_base64_decode_ext", "buffer_sizeof", "buffer_get_address", "buffer_get_surface",
                           "buffer_set_surface", "buffer_create_from_vertex_buffer",
                           "buffer_create_from_vertex_buffer_ext", "buffer_copy_from_vertex_buffer", "buffer_compress",
                           "buffer_decompress"};
    int32_t previous = -1;
    for (const char* name : names) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        // Ids have to rise strictly but may have gaps. Starting from -1 also demands that the
        // first id is not negative.
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

TEST_F(BufferBuiltins, RefusedArgumentsEndTheGameWithTheirMessages) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
        // What the call returns once its error has come back: -1 for creating and seeking, 0 for
        // writing and copying.
        double result;
    };
    // Each row has one bad argument, so the message can be traced to it: kind 5, for example,
    // comes with a valid size 4 and alignment 1. No buffer has been created yet, so indices 7 and
    // 9 name nothing.
    const std::vector<Case> cases = {
        {"buffer_create", {BufNum(0), BufNum(0), BufNum(1)}, "buffer_create: Illegal size 0", -1},
        {"buffer_create", {BufNum(4), BufNum(0), BufNum(1025)}, "buffer_create: Illegal alignment size 1025", -1},
        {"buffer_create", {BufNum(4), BufNum(0), BufNum(0)}, "buffer_create: Illegal alignment size 0", -1},
        {"buffer_create", {BufNum(4), BufNum(5), BufNum(1)}, "Unknown buffer type", -1},
        {"buffer_write", {BufNum(7), BufNum(1), BufNum(1)}, "Illegal Buffer Index 7", 0},
        {"buffer_seek", {BufNum(-1), BufNum(0), BufNum(0)}, "Illegal Buffer Index -1", -1},
        {"buffer_copy", {BufNum(9), BufNum(0), BufNum(1), BufNum(0), BufNum(0)}, "Illegal Source Buffer Index 9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Without this the message of the previous row could satisfy the check when a call reports
        // nothing.
        errors.Clear();
        const RValue r = CallByName(c.name, c.args);
        // Searches for the text instead of comparing it whole, so the reported message may have
        // more around it.
        EXPECT_NE(errors.Last().find(c.message), std::string::npos) << errors.Last();
        EXPECT_EQ(r.val, c.result);
    }
    // Reading past the end of a fixed buffer: the message and 0.
    const int32_t b = Create(1);
    // This read consumes the only byte and leaves the position at 1, the size of the buffer; the
    // next one-byte read therefore starts outside.
    CallByName("buffer_read", {BufNum(b), BufNum(eBuffer_U8)});
    errors.Clear();
    const RValue r = CallByName("buffer_read", {BufNum(b), BufNum(eBuffer_U8)});
    EXPECT_NE(errors.Last().find("Attempting to read from outside the buffer, returning 0"), std::string::npos);
    EXPECT_EQ(r.val, 0.0);
    // A peek outside gives undefined and no error; deleting a freed id reports nothing.
    errors.Clear();
    EXPECT_EQ(CallByName("buffer_peek", {BufNum(b), BufNum(5), BufNum(eBuffer_U8)}).kind, uint32_t(VALUE_UNDEFINED));
    CallByName("buffer_delete", {BufNum(b)});
    CallByName("buffer_delete", {BufNum(b)});
    CallByName("buffer_delete", {BufNum(-1)});
    // The recorder was last cleared before the peek, so this one check covers the peek and all
    // three deletes.
    EXPECT_EQ(errors.Last(), "");
    // The non-fatal message of both zlib built-ins names buffer_compress.
    EXPECT_EQ(CallByName("buffer_decompress", {BufNum(40)}).val, -1);
    EXPECT_NE(errors.Last().find("Error in buffer_compress(): Illegal Buffer Index"), std::string::npos);
}

TEST_F(BufferBuiltins, QueriesTakeNumbersAndTheirTextsAndNeverReport) {
    const int32_t b = Create(4, eBuffer_Wrap);
    // The number 0 and the text "0" are used as this buffer's id below, so the test has a meaning
    // only if the first buffer gets id 0.
    ASSERT_EQ(b, 0);
    RValue zero = BufText("0"), junk = BufText("x");
    const RValue arr = testsupport::Kind(VALUE_PTR);  // not a number nor a text
    // The kind is checked as well as the value: the answer is a boolean, not a real that happens
    // to be 1.
    EXPECT_EQ(CallByName("buffer_exists", {zero}).kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(CallByName("buffer_exists", {zero}).val, 1.0);
    EXPECT_EQ(CallByName("buffer_exists", {junk}).val, 0.0);
    EXPECT_EQ(CallByName("buffer_exists", {arr}).val, 0.0);
    EXPECT_EQ(CallByName("buffer_get_type", {BufNum(0)}).val, eBuffer_Wrap);
    // Index 3 was not created. The two queries answer -1 for it, and the check after them shows
    // that no error was raised.
    EXPECT_EQ(CallByName("buffer_get_type", {BufNum(3)}).val, -1);
    EXPECT_EQ(CallByName("buffer_get_alignment", {BufNum(3)}).val, -1);
    EXPECT_EQ(errors.Last(), "");
    RValue_SetUndefined(&zero);
    RValue_SetUndefined(&junk);
}

TEST_F(BufferBuiltins, TwoSavesAreTwoRequestsWithConsecutiveIdsAndTwoEvents) {
    const int32_t b = Create(4);
    // The value is stored low byte first: 0x64636261 becomes 61 62 63 64, the text "abcd" that the
    // files are compared with.
    CallByName("buffer_poke", {BufNum(b), BufNum(0), BufNum(eBuffer_U32), BufNum(0x64636261)});
    RValue one = BufText("one.bin"), two = BufText("two.bin");
    const double first = CallByName("buffer_save_async", {BufNum(b), one, BufNum(0), BufNum(4)}).val;
    // Offset 1 and size 2 select the middle bytes of "abcd", so this file must hold "bc".
    const double second = CallByName("buffer_save_async", {BufNum(b), two, BufNum(1), BufNum(2)}).val;
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ReadFile(root / "save/default/one.bin"), "");  // nothing before the pass
    AsyncQueue_Dispatch(kSeenHost);
    ASSERT_EQ(g_SeenEvents.size(), 2u);
    for (const SeenEvent& s : g_SeenEvents) {
        EXPECT_EQ(s.subtype, 72);
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.error, 0);
    }
    // The order of the two events is left open here. With ids 5 and 6 the sum is 11 whichever
    // comes first, provided both are there.
    EXPECT_EQ(g_SeenEvents[0].id + g_SeenEvents[1].id, first + second);
    // A save outside a group lands in the folder "default" of the save area.
    EXPECT_EQ(ReadFile(root / "save/default/one.bin"), "abcd");
    EXPECT_EQ(ReadFile(root / "save/default/two.bin"), "bc");
    EXPECT_EQ(AsyncQueue_Count(), 0);
    RValue_SetUndefined(&one);
    RValue_SetUndefined(&two);
}

TEST_F(BufferBuiltins, AGroupWritesBothFilesUnderOneId) {
    const int32_t b = Create(2);
    RValue g = BufText("slot1"), f1 = BufText("a.bin"), f2 = BufText("b.bin");
    CallByName("buffer_async_group_begin", {g});
    // Inside a group a save has no id of its own and returns -1; the id comes from
    // buffer_async_group_end and covers both files.
    EXPECT_EQ(CallByName("buffer_save_async", {BufNum(b), f1, BufNum(0), BufNum(2)}).val, -1);
    EXPECT_EQ(CallByName("buffer_save_async", {BufNum(b), f2, BufNum(0), BufNum(1)}).val, -1);
    const double id = CallByName("buffer_async_group_end", {}).val;
    EXPECT_GE(id, 0);
    AsyncQueue_Dispatch(kSeenHost);
    ASSERT_EQ(g_SeenEvents.size(), 1u);
    EXPECT_EQ(g_SeenEvents[0].id, id);
    // The group's name takes the place of "default" as the folder. The two sizes, 2 and 1, are the
    // byte counts passed with each save.
    EXPECT_EQ(ReadFile(root / "save/slot1/a.bin").size(), 2u);
    EXPECT_EQ(ReadFile(root / "save/slot1/b.bin").size(), 1u);
    for (RValue* v : {&g, &f1, &f2}) RValue_SetUndefined(v);
}

TEST_F(BufferBuiltins, LoadsGrowTheirBufferAndHoldItUntilTheyRun) {
    // The file lies directly in the save folder, not in "default" where ungrouped saves go, and
    // the load still finds it.
    WriteFile(root / "save/ten.bin", "0123456789");
    const int32_t b = Create(4);
    RValue ten = BufText("ten.bin"), missing = BufText("missing.bin");
    // Offset 2 with size -1 loads the whole file: 10 bytes placed from byte 2 on need 12, so the
    // buffer of 4 has to grow to 12.
    const double id = CallByName("buffer_load_async", {BufNum(b), ten, BufNum(2), BufNum(-1)}).val;
    // The pending load holds the buffer: deleting it is refused.
    errors.Clear();
    CallByName("buffer_delete", {BufNum(b)});
    EXPECT_NE(errors.Last().find("Cannot delete buffer, it's in use by 1 others"), std::string::npos);
    ASSERT_NE(Buffer_Get(b), nullptr);
    // A missing file is no reason for refusal here: the request gets its id, and the failure shows
    // up as status 0 in its event.
    const double id2 = CallByName("buffer_load_async", {BufNum(b), missing, BufNum(0), BufNum(-1)}).val;
    AsyncQueue_Dispatch(kSeenHost);
    ASSERT_EQ(g_SeenEvents.size(), 2u);
    // Completed together: the one created last runs first.
    EXPECT_EQ(g_SeenEvents[0].id, id2);
    EXPECT_EQ(g_SeenEvents[0].status, 0);
    EXPECT_EQ(g_SeenEvents[1].id, id);
    EXPECT_EQ(g_SeenEvents[1].status, 1);
    EXPECT_EQ(Buffer_Get(b)->Size(), 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(b)->Data()) + 2, 10), "0123456789");
    // Both requests have let go of the buffer, the failed one too; a hold left behind would keep
    // buffer_delete refusing it.
    EXPECT_EQ(Buffer_Get(b)->InUse(), 0);
    // Bad ids are refused before anything is queued.
    errors.Clear();
    EXPECT_EQ(CallByName("buffer_load_async", {BufNum(30), ten, BufNum(0), BufNum(-1)}).val, -1);
    EXPECT_NE(errors.Last().find("Illegal Buffer Index 30"), std::string::npos);
    EXPECT_EQ(AsyncQueue_Count(), 0);
    RValue_SetUndefined(&ten);
    RValue_SetUndefined(&missing);
}

TEST_F(BufferBuiltins, ALoadGroupMayNotMixTheBundleAndTheSaveArea) {
    WriteFile(root / "save/s.bin", "s");
    WriteFile(root / "bundle/b.bin", "b");
    const int32_t b = Create(1);
    RValue g = BufText("mix"), s = BufText("s.bin"), bb = BufText("b.bin");
    CallByName("buffer_async_group_begin", {g});
    CallByName("buffer_load_async", {BufNum(b), s, BufNum(0), BufNum(-1)});
    CallByName("buffer_load_async", {BufNum(b), bb, BufNum(0), BufNum(-1)});
    // Cleared after the two loads, so the message found below comes from ending the group and not
    // from either load.
    errors.Clear();
    EXPECT_EQ(CallByName("buffer_async_group_end", {}).val, -1);
    EXPECT_NE(errors.Last().find("Do not mix buffer loads from bundle and savedata in one group."), std::string::npos);
    EXPECT_EQ(AsyncQueue_Count(), 0);
    // The refused group must also drop the holds its two loads may have taken, or the buffer could
    // not be deleted any more.
    EXPECT_EQ(Buffer_Get(b)->InUse(), 0);
    for (RValue* v : {&g, &s, &bb}) RValue_SetUndefined(v);
}

TEST_F(BufferBuiltins, TheTemporaryLocationOptionOnlyWhitelistsFoldersInsideTheSaveAreaOrTmp) {
    RValue opt = BufText("temprloc"), root_ = BufText("/"), inside = BufText((root / "save/tmpsaves").c_str());
    CallByName("buffer_async_group_option", {opt, root_});
    // This path lies under "/", so it would be covered if the first option call had been accepted.
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, "/etc/passwd"));
    CallByName("buffer_async_group_option", {opt, inside});
    // The option names a folder and the check a file within it: accepting the folder covers the
    // paths below it.
    EXPECT_TRUE(Whitelist_Match(WhitelistKind::Write, (root / "save/tmpsaves/x.bin").c_str()));
    for (RValue* v : {&opt, &root_, &inside}) RValue_SetUndefined(v);
}
}  // namespace
