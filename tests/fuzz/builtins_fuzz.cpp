// The string and number built-ins with texts and numbers from the input: each call takes a built-in
// from the table, an argument count and arguments (numbers near the limits, any double, any text).
#include <cstring>
#include <iterator>

#include "core/value_convert.h"
#include "fuzz/builtin_calls.h"
#include "fuzz/fuzz_support.h"

namespace {
const char* const kNames[] = {
    "real", "string", "int64", "string_format", "string_length", "string_byte_length", "string_char_at",
    "string_ord_at", "string_byte_at", "string_set_byte_at", "string_copy", "string_delete", "string_insert",
    "string_pos", "string_count", "string_replace", "string_replace_all", "string_repeat", "string_lower",
    "string_upper", "string_letters", "string_digits", "string_lettersdigits", "chr", "ansi_char", "ord",
    "string_hash_to_newline", "abs", "round", "floor", "ceil", "sign", "frac", "sqrt", "sqr", "power", "exp", "ln",
    "log10", "log2", "logn", "arctan2", "min", "max", "mean", "median", "clamp", "lerp", "choose", "irandom",
    "irandom_range", "random_range", "point_distance", "point_direction", "lengthdir_x", "angle_difference",
    "date_create_datetime", "date_inc_month", "date_datetime_string", "date_days_in_month", "date_valid_datetime",
    "array_create", "is_real", "typeof", "bool",
};
// Argument `index` as a count built-in reads it; a huge figure when reading it would end the input.
double CountArg(std::vector<RValue>& args, int index) {
    int32_t count = 0;
    if (!FUZZ_GUARDED(count = QDGetInt32(args.data(), index, int(args.size())))) return 1e300;
    return double(count);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    Fuzz_RegisterBuiltins();
    FuzzReader in{data, size};
    for (int calls = 0; in.n && calls < 64; ++calls) {
        const char* name = kNames[in.Byte() % std::size(kNames)];
        const int argc = in.Byte() % 7;
        std::vector<RValue> args;
        for (int i = 0; i < argc; ++i) args.push_back(in.Byte() % 2 ? Fuzz_Text(in.Text()) : Fuzz_Real(in.Number()));
        // A game that asks for an array of a billion cells, or a text repeated into gigabytes, gets it (or
        // "Out of Memory"), slowly: that is its own request, not a fault, so the harness asks for at most
        // a million cells and ten million characters. Counts are read as the built-ins read them (a text
        // that reads as a number counts too).
        bool tooBig = !std::strcmp(name, "array_create") && !args.empty() && CountArg(args, 0) > 1e6;
        if (!std::strcmp(name, "string_repeat") && args.size() > 1) {
            const char* text = RValue_GetText(&args[0]);
            tooBig = CountArg(args, 1) * (text ? double(std::strlen(text)) : 32) > 1e7;
        }
        if (tooBig) {
            for (RValue& a : args) RValue_ReleaseToUndefined(&a);
            continue;
        }
        RValue r;
        FUZZ_GUARDED(r = Fuzz_Call(name, args));
        RValue_ReleaseToUndefined(&r);
    }
    return 0;
}
