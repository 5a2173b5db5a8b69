// The variables whose values live above the world: the table keeps each in its place, and the start-up's
// accessors read and write the input state (device 0) through them, with the conversions they share.
#include <gtest/gtest.h>

#include <string>

#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "families/variable_accessors.h"
#include "input/io_state.h"
#include "support/values.h"
#include "world/builtin_variables.h"

namespace {
using testsupport::Num;
using testsupport::Str;

class VariableAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        IO_Clear();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        BuiltinVariable_FreeAll();
        IO_Clear();
        IO_SetKeyboardString(nullptr);
    }
    // Calls the record's getter directly, without an instance. The name must be in the table, as
    // the found index is used unchecked.
    static RValue Get(const char* name) {
        RValue out;
        BuiltinVariable_Records()[BuiltinVariable_Find(name)].getter(nullptr, INT32_MIN, &out);
        return out;
    }
    // The local value holds the text until it is copied into the string; a null text gives "".
    static std::string Text(const char* name) {
        RValue v = Get(name);
        const char* t = RValue_GetText(&v);
        return t ? t : "";
    }
    // Goes through the general setter, so the result tells whether the variable may be written at
    // all: false for a read-only one.
    static bool Set(const char* name, RValue v) {
        return Variable_SetValue_Direct(nullptr, BuiltinVariable_Find(name), INT32_MIN, &v);
    }
};

TEST_F(VariableAccessors, StandInsKeepTheirPlacesUntilTheOwnerFillsThem) {
    // Looked up before the accessors are installed, to show afterwards that no index moved.
    const int32_t ids[] = {BuiltinVariable_Find("mouse_button"), BuiltinVariable_Find("keyboard_string"),
                           BuiltinVariable_Find("fps_real")};
    IO_SetKeyboardKey(65);
    EXPECT_EQ(Get("keyboard_key").val, 0);  // the stand-in reads 0
    EXPECT_EQ(Get("keyboard_string").Kind(), uint32_t(VALUE_STRING));
    Families_SetVariableAccessors();
    EXPECT_EQ(BuiltinVariable_Find("mouse_button"), ids[0]);
    EXPECT_EQ(BuiltinVariable_Find("keyboard_string"), ids[1]);
    EXPECT_EQ(BuiltinVariable_Find("fps_real"), ids[2]);
    EXPECT_EQ(Get("keyboard_key").val, 65);
    EXPECT_FALSE(BuiltinVariable_Records()[ids[2]].writable);
    EXPECT_FALSE(Set("mouse_x", Num(3)));  // still read-only
    EXPECT_FALSE(BuiltinVariable_SetAccessors("no_such_variable", nullptr, nullptr));
}

TEST_F(VariableAccessors, InputVariablesReadAndWriteDeviceZero) {
    Families_SetVariableAccessors();
    const struct {
        // The rows run in order on one state: read is the value after that row, so 0 and 4 leave
        // the earlier 2 standing.
        double written, read;
    } buttons[] = {{2, 2}, {0, 2}, {4, 2}, {3.4, 3}, {1, 1}};  // outside 1 .. 3: ignored
    for (const auto& b : buttons) {
        // An ignored value still returns true.
        EXPECT_TRUE(Set("mouse_button", Num(b.written)));
        EXPECT_EQ(Get("mouse_button").val, b.read) << b.written;
        EXPECT_EQ(IO_GetMouseButton(0), int(b.read));
    }
    // Rounded, not cut: 70.6 gives 71.
    EXPECT_TRUE(Set("keyboard_lastkey", Num(70.6)));
    EXPECT_EQ(IO_GetKeyboardLastKey(), 71);
    EXPECT_TRUE(Set("keyboard_string", Str("héllo")));
    EXPECT_EQ(Text("keyboard_string"), "héllo");
    EXPECT_TRUE(Set("keyboard_string", Num(5)));  // not text: cleared
    EXPECT_EQ(Text("keyboard_string"), "");
}

TEST_F(VariableAccessors, LastCharReadsAsUtf8) {
    Families_SetVariableAccessors();
    EXPECT_TRUE(Set("keyboard_lastchar", Str("xyz")));  // the first byte
    EXPECT_EQ(IO_GetKeyboardLastChar(), 'x');
    EXPECT_EQ(Text("keyboard_lastchar"), "x");
    // The write is accepted but has no effect, unlike keyboard_string, which a number clears.
    EXPECT_TRUE(Set("keyboard_lastchar", Num(66)));  // not text: unchanged
    EXPECT_EQ(IO_GetKeyboardLastChar(), 'x');
}
}  // namespace
