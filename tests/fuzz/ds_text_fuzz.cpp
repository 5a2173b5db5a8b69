// Data-structure texts: read into a new list, map, grid, queue, stack or priority queue (current,
// legacy and older layouts), written back and read again.
#include "fuzz/builtin_calls.h"
#include "fuzz/fuzz_support.h"

namespace {
// The names of one structure's four built-ins, which Fuzz_Call takes as text, so one body serves
// all six kinds.
struct Kind {
    const char *create, *read, *write, *destroy;
};
// The input's first byte indexes this table modulo 6: a new row needs that 6 changed too, and a
// new order gives stored inputs another kind.
const Kind kKinds[] = {
    {"ds_list_create", "ds_list_read", "ds_list_write", "ds_list_destroy"},
    {"ds_map_create", "ds_map_read", "ds_map_write", "ds_map_destroy"},
    {"ds_grid_create", "ds_grid_read", "ds_grid_write", "ds_grid_destroy"},
    {"ds_queue_create", "ds_queue_read", "ds_queue_write", "ds_queue_destroy"},
    {"ds_stack_create", "ds_stack_read", "ds_stack_write", "ds_stack_destroy"},
    {"ds_priority_create", "ds_priority_read", "ds_priority_write", "ds_priority_destroy"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    Fuzz_RegisterBuiltins();
    if (size < 1) return 0;
    const Kind& k = kKinds[data[0] % 6];
    // The quotient's parity picks the layout: byte 8 gives row 2 (grid) with legacy 1, byte 2 the
    // same row with legacy 0.
    const bool legacy = (data[0] / 6) % 2;
    // Built with its length, so zero bytes stay in the text; a one-byte input gives an empty text.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The second read goes into the same index, still filled by the first. An exit caught on the
    // way skips the remaining calls, destroy included.
    FUZZ_GUARDED({
        std::vector<RValue> args;
        if (k.create == std::string("ds_grid_create")) args = {Fuzz_Real(1), Fuzz_Real(1)};
        RValue id = Fuzz_Call(k.create, args);
        const double index = RValue_ToReal(&id);
        args = {Fuzz_Real(index), Fuzz_Text(text), Fuzz_Real(legacy)};
        RValue r = Fuzz_Call(k.read, args);
        RValue_ReleaseToUndefined(&r);
        args = {Fuzz_Real(index)};
        RValue written = Fuzz_Call(k.write, args);
        args = {Fuzz_Real(index), written};
        r = Fuzz_Call(k.read, args);
        RValue_ReleaseToUndefined(&r);
        args = {Fuzz_Real(index)};
        r = Fuzz_Call(k.destroy, args);
        RValue_ReleaseToUndefined(&r);
    });
    return 0;
}
