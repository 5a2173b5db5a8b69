/*
 * Checks the bytecode assembler against fixed instruction words, its own disassembler, the
 * interpreter's listing and the unit file format. The table kForms feeds most of this: its rows
 * are assembled one at a time to check their encoding, then joined by AllForms into one program
 * for the round trips. Symbol tables are both input and output of assembly, as new strings and
 * variables are entered in them, so tests start from fresh ones where ids matter. The last test
 * runs the command-line tool on files in the temporary folder.
 */
#include "bytecode/lib/bytecode_asm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/vm_opcodes.h"

namespace {

using bytecode::AssembledCode;
using bytecode::SymbolTables;

// Copies bytes into words in host order. Bytes after the last whole word are dropped, so callers
// that care check the size themselves.
std::vector<uint32_t> WordsOf(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> w(b.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
}

// The few names the sources below rely on. A variable that is not listed here, such as $hp$, gets
// an id from 100000 up, while $x$ keeps 12.
SymbolTables Tables() {
    SymbolTables t;
    t.functions["show_debug_message"] = 7;
    t.functions["scr_add"] = 100003;
    t.builtinVariables["x"] = 12;
    return t;
}

// Assembles source that is expected to be good; an error is reported with the source but does not
// stop the test. New names and strings stay in t, so a second call with the same t sees them.
std::vector<uint8_t> AssembleOk(const std::string& src, SymbolTables& t, AssembledCode* out = nullptr) {
    AssembledCode code;
    std::string error;
    EXPECT_TRUE(bytecode::Assemble(src, t, code, &error)) << error << "\n" << src;
    if (out) *out = code;
    return code.bytes;
}

// Lines without their "[address]", which changes with where the code sits in memory.
std::string WithoutAddresses(const std::string& listing) {
    // The address and its brackets take the first 10 characters of a line, as in "[00000000]". A
    // line shorter than that makes substr throw.
    std::istringstream in(listing);
    std::string line, out;
    while (std::getline(in, line)) out += line.substr(10) + "\n";
    return out;
}

constexpr uint32_t kSelf = 0xFFFF, kGlobal = 0xFFFB, kLocal = 0xFFF9;

// Every instruction form, as the assembler writes it.
struct Form {
    const char* source;
    std::vector<uint32_t> words;
};
// The rows show how a word is built: conv.i.v is 0x0752, where the first suffix i gives the low
// digit 2 and the second suffix v the high digit 5. Wide constants put their low word first, so
// push.d 1.5 is 0 and then 0x3FF80000. Ids such as 100000 and string index 0 hold only when a row
// is assembled alone with fresh tables.
const Form kForms[] = {
    {"push.d 1.5", {0xC0000000, 0x00000000, 0x3FF80000}},
    {"push.f 0.25", {0xC0010000, 0x3E800000}},
    {"push.i -3", {0xC0020000, 0xFFFFFFFD}},
    {"push.l 4294967296", {0xC0030000, 0, 1}},
    {"push.b true", {0xC0040000, 1}},
    {"push.v $hp$", {0xC005FFFF, 0xA0000000 | 100000}},
    {"push.v $hp$ scope=other index", {0xC005FFFE, 0x20000000 | 100000}},
    {"push.v $hp$ scope=100004", {0xC0050004, 0xE0000000 | 100000}},
    {"push.v $hp$ scope=stack", {0xC0050000, 0x80000000 | 100000}},
    {"push.v $x$", {0xC005FFFF, 0xA0000000 | 12}},
    {"push.s \"hi \"there\"\"", {0xC0060000, 0}},
    {"push.ds \"dbg\"", {0xC0070000, 0}},
    {"push.e -2", {0xC00FFFFE}},
    {"push.~", {0xC0080000}},
    {"push.l.v $i$", {0xC105FFF9, 0xA0000000 | 100000}},
    {"push.g.v $score$", {0xC205FFFB, 0xA0000000 | 100000}},
    {"push.b.v $x$ scope=-5", {0xC305FFFB, 0xA0000000 | 12}},
    {"push.i.e -1", {0x840FFFFF}},
    {"pushv.v scope=-9", {0x8005FFF7}},
    {"pop.v.v $hp$", {0x4555FFFF, 0xA0000000 | 100000}},
    {"pop.v.v $i$ scope=local", {0x4555FFF9, 0xA0000000 | 100000}},
    {"pop.i.v $hp$ nocfg", {0x4552FFFF, 0xB0000000 | 100000}},
    {"pop.v.l $hp$", {0x4535FFFF, 0xA0000000 | 100000}},
    {"pop.v.~ $hp$", {0x4585FFFF, 0xA0000000 | 100000}},
    {"pop.e.v 0x0103", {0x455F0103}},
    {"popv.v.v scope=-10", {0x0555FFF6}},
    {"conv.i.v", {0x07520000}},
    {"conv.v.s mode=2", {0x07650200}},
    {"mul.i.s", {0x08620000}},
    {"div.d.d mode=1", {0x09000100}},
    {"rem.i.i", {0x0A220000}},
    {"mod.l.i", {0x0B230000}},
    {"add.s.s", {0x0C660000}},
    {"sub.v.d", {0x0D050000}},
    {"and.b.b", {0x0E440000}},
    {"or.d.b", {0x0F400000}},
    {"xor.i.i", {0x10220000}},
    {"neg.v.d", {0x11050000}},  // neg and not list both suffixes; only the first counts
    {"not.b.d", {0x12040000}},
    {"shl.i.i", {0x13220000}},
    {"shr.i.i unsigned", {0x14228000}},
    {"set.d.d eq", {0x15000300}},
    {"set.i.i kind=gt", {0x15220600}},
    {"set.v.v 0", {0x15550000}},
    {"dup.v 0x0121", {0x86050121}},
    {"dup.d 0x8002", {0x86008002}},
    {"call.i show_debug_message argc=1", {0xD9020001, 7}},
    {"call.i scr_add argc=10", {0xD902000A, 100003}},
    {"call.i 499999 argc=3", {0xD9020003, 499999}},
    {"call.i 500000", {0xD9020000, 500000}},
    {"call.v argc=2", {0x99050002}},
    {"ret.v", {0x9C050000}},
    {"exit.i", {0x9D020000}},
    {"popz.s", {0x9E060000}},
    {"break -1", {0xFF0FFFFF}},
    {"break 0", {0xFF0F0000}},
    {"b 0", {0xB6000000}},
    {"popenv leave", {0xBBF00000}},
};

TEST(BytecodeAsm, EveryFormEncodes) {
    for (const Form& f : kForms) {
        // Fresh tables for each row, so that the first new variable is 100000 and the first string
        // is 0, as the table expects.
        SymbolTables t = Tables();
        auto bytes = AssembleOk(f.source, t);
        EXPECT_EQ(WordsOf(bytes), f.words) << f.source;
        // WordsOf would hide a stray tail, so the size is checked too.
        EXPECT_EQ(bytes.size() % 4, 0u);
    }
    SymbolTables t = Tables();
    AssembleOk("push.s \"hi \"there\"\"", t);
    EXPECT_EQ(t.strings.at(0), "hi \"there\"");  // between the first and last quote, raw
}

TEST(BytecodeAsm, LabelsResolveBothWays) {
    SymbolTables t = Tables();
    auto bytes = AssembleOk(
        "top: push.i.e 1\n"
        "     bf done\n"
        "     pushenv object body\n"
        "body:\n"
        "     popenv body\n"
        "     b top\n"
        "done: exit.i\n",
        t);
    auto w = WordsOf(bytes);
    // Each of the first five instructions takes 4 bytes, so done is at 20 and body at 12. Stops
    // here on a wrong count, as the checks below index into w.
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[1], 0xB8000004u);  // bf at 4 -> 20
    EXPECT_EQ(w[2], 0xBA800001u);  // object form keeps bit 23 apart from the offset
    EXPECT_EQ(w[3], 0xBB000000u);
    // The distance is counted in words from the branch itself: -16 bytes is -4 words, which is
    // 0x7FFFFC in the low 23 bits.
    EXPECT_EQ(w[4], 0xB67FFFFCu);  // b at 16 -> 0
}

TEST(BytecodeAsm, ErrorsNameTheLine) {
    // Messages are compared whole, line number included. 70000 is refused because the operand of
    // push.i.e has only 16 bits. In the listing cases the bytes 05000f84 are the word 0x840F0005
    // stored low byte first, which is push.i.e 5, so text that says push.i.d contradicts them;
    // 000000c0 is a push.d whose 8-byte constant is absent.
    struct Case { const char* source; const char* text; } cases[] = {
        {"push.i.e 1\nfrob.i", "line 2: unknown instruction 'frob.i'"},
        {"b nowhere", "line 1: unknown label 'nowhere'"},
        {"call.i nothing", "line 1: unknown function 'nothing'"},
        {"push.i.e 70000", "line 1: bad immediate '70000'"},
        {"push.d", "line 1: expected one constant"},
        {"add.i.i extra", "line 1: unexpected 'extra'"},
        {"a:\na: exit.i", "line 2: label 'a' defined twice"},
        {"push.v $<unknown variable>$", "line 1: variable '<unknown variable>' needs id="},
        {"[00000000] 00000000 : 0500", "line 1: listing line holds no instruction"},
        {"[00000000] 00000000 : 05000f84                 push.i.d  ", "line 1: listing text does not match its bytes (expected '00000000 : 05000f84                 push.i.e')"},
        {"[00000000] 00000004 : 05000f84                 push.i.e  ", "line 1: listing line is not at offset 0"},
        {"[00000000] 00000000 : 000000c0                 push.d    ", "line 1: listing bytes are not one whole instruction"},
    };
    for (const auto& c : cases) {
        SymbolTables t = Tables();
        AssembledCode code;
        std::string error;
        EXPECT_FALSE(bytecode::Assemble(c.source, t, code, &error)) << c.source;
        EXPECT_EQ(error, c.text) << c.source;
    }
}

// Joins the rows of kForms into one program and adds branches given by label and by number. The
// .code line names the entry, and the round trips expect that name to survive.
std::string AllForms() {
    std::string src = ".code tkl_Object_obj_Step_0\n";
    for (const Form& f : kForms) (src += f.source) += "\n";
    src += "back: b back\nbt 0x00000000\npushenv 0x00000000\npopenv 0x00000004\n";
    return src;
}

TEST(BytecodeAsm, DisassemblyAssemblesToTheSameBytecode) {
    SymbolTables t = Tables();
    AssembledCode first;
    auto bytes = AssembleOk(AllForms(), t, &first);
    const std::string listing = bytecode::Disassemble(first, t);

    // With the tables it was made with.
    AssembledCode again;
    // The name is not part of the instruction lines, so the .code line has to be put back in front
    // of the listing.
    again.name = first.name;
    std::string src = ".code " + first.name + "\n" + listing;
    EXPECT_EQ(AssembleOk(src, t, &again), bytes);
    // Equal bytes do not prove that the reference lists were rebuilt, so their sizes are compared
    // as well.
    EXPECT_EQ(again.variables.size(), first.variables.size());
    EXPECT_EQ(again.functions.size(), first.functions.size());
    EXPECT_EQ(again.strings.size(), first.strings.size());

    // From the bare listing: the names are taken from its text.
    SymbolTables fresh;
    AssembledCode bare;
    EXPECT_EQ(AssembleOk(src, fresh, &bare), bytes);
    // The two programs sit in different buffers, so only the text after the addresses can agree.
    EXPECT_EQ(WithoutAddresses(bytecode::Disassemble(bare, fresh)), WithoutAddresses(listing));
    EXPECT_EQ(fresh.strings, t.strings);
    // fresh started empty, so this id can only have come from the listing.
    EXPECT_EQ(fresh.functions.at("show_debug_message"), 7);
}

TEST(BytecodeAsm, DisassemblyIsTheInterpreterListing) {
    SymbolTables t = Tables();
    AssembledCode code;
    AssembleOk(AllForms(), t, &code);
    std::string expected, line;
    // The formatter looks names up through this process-wide pointer. It is cleared after the loop
    // because t is local to the test.
    VM_SetListNames(&t);
    for (uint32_t off = 0; off < code.bytes.size();) {
        // Returns the offset of the next instruction, which drives the loop to the end of the
        // code.
        off = VM_FormatInstruction(line, code.name.c_str(), code.bytes.data(), uint32_t(code.bytes.size()), off);
        expected += line;
    }
    VM_SetListNames(nullptr);
    // Addresses are compared too, as both listings are made from the same code.
    EXPECT_EQ(bytecode::Disassemble(code, t), expected);
    EXPECT_NE(expected.find("push.l.v  $i$\n"), std::string::npos);
    EXPECT_NE(expected.find("call.i    show_debug_message\n"), std::string::npos);
    EXPECT_NE(expected.find("push.g.v  $score$\n"), std::string::npos);
}

TEST(BytecodeAsm, ReferencesForTheAssetWriter) {
    SymbolTables t = Tables();
    AssembledCode code;
    std::string error;
    EXPECT_FALSE(bytecode::Assemble("push.s \"hi\nthere\"\n", t, code, &error));  // raw strings end with the line
    EXPECT_EQ(error, "line 1: expected an operand in \"...\"");
    SymbolTables t2 = Tables();
    // Text in .string has its escapes turned into characters, so greet ends in a real newline,
    // which a raw push.s cannot hold. The instructions here take 8 bytes each, which puts the call
    // at 8 and the pop at 24.
    ASSERT_TRUE(bytecode::Assemble(
        ".code c\n.args 2\n.string greet \"hi\\n\"\npush.s @greet\ncall.i show_debug_message argc=1\n"
        "push.g.v $score$\npop.v.v $i$ scope=local\npush.l.v $j$\npush.s \"hi\"\npush.s @greet\n",
        t2, code, nullptr));
    EXPECT_EQ(code.argumentWord, 2);
    // The locals are i and j; the global score is not counted.
    EXPECT_EQ(code.locals, 2);
    ASSERT_EQ(code.strings.size(), 3u);
    EXPECT_EQ(code.strings[0].offset, 0u);
    EXPECT_EQ(code.strings[0].name, "hi\n");
    EXPECT_EQ(code.strings[1].id, 1);
    EXPECT_EQ(code.strings[2].id, 0);  // the same text shares its table entry
    ASSERT_EQ(code.functions.size(), 1u);
    EXPECT_EQ(code.functions[0].offset, 8u);
    EXPECT_EQ(code.functions[0].name, "show_debug_message");
    ASSERT_EQ(code.variables.size(), 3u);
    EXPECT_EQ(code.variables[0].scope, VM_SCOPE_GLOBAL);
    EXPECT_EQ(code.variables[0].id, 100000);
    EXPECT_EQ(code.variables[1].offset, 24u);
    // j is the second local, so it gets 100001; the id that score took does not push it to 100002.
    EXPECT_EQ(code.variables[2].id, 100001);
    EXPECT_EQ(t2.locals.at("c"), (std::vector<std::string>{"i", "j"}));
}

TEST(BytecodeUnit, WritesAndReadsAndRefusesDamage) {
    SymbolTables t = Tables();
    AssembledCode code;
    AssembleOk(AllForms(), t, &code);
    auto unit = bytecode::WriteUnit(code, t);
    SymbolTables t2;
    AssembledCode back;
    std::string error;
    ASSERT_TRUE(bytecode::ReadUnit(unit.data(), unit.size(), back, t2, &error)) << error;
    EXPECT_EQ(back.bytes, code.bytes);
    EXPECT_EQ(WithoutAddresses(bytecode::Disassemble(back, t2)), WithoutAddresses(bytecode::Disassemble(code, t)));
    // Each proper prefix of the unit, the empty one included, must be refused.
    for (size_t n = 0; n < unit.size(); ++n) {
        EXPECT_FALSE(bytecode::ReadUnit(unit.data(), n, back, t2, &error)) << n;
    }
    auto bad = unit;
    // The entry's name is 21 characters long, so the length field starts at 12 + 21 + 8 = 41.
    // Adding 3 reaches its top byte, which makes the length at least 0x7F000000.
    bad[12 + code.name.size() + 8 + 3] = 0x7F;  // a code length far beyond the file
    EXPECT_FALSE(bytecode::ReadUnit(bad.data(), bad.size(), back, t2, &error));
}

TEST(BytecodeTool, AsmThenDis) {
    const std::string tool = std::string(QD_BINARY_DIR) + "/tools/bytecode";
    const std::string dir = ::testing::TempDir();
    const std::string src = dir + "/bc_src.txt", bin = dir + "/bc_out.bin", out = dir + "/bc_list.txt";
    {
        // The inner scope closes the stream, so the whole source is on disk before the tool opens
        // it.
        std::ofstream f(src);
        f << ".function show_debug_message 7\nloop: push.s \"hello\"\ncall.i show_debug_message argc=1\nb loop\n";
    }
    ASSERT_EQ(std::system((tool + " asm " + src + " " + bin).c_str()), 0);
    // No symbol tables are passed along, so the names in the listing have to come from the unit
    // file.
    ASSERT_EQ(std::system((tool + " dis " + bin + " > " + out).c_str()), 0);
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    // Push and call take 8 bytes each, so the branch is at 16. Its word 0xB67FFFFC is printed low
    // byte first, and the operand is shown as the target offset 0.
    EXPECT_EQ(WithoutAddresses(ss.str()),
              " 00000000 : 000006c000000000         push.s    \"hello\"\n"
              " 00000008 : 010002d907000000         call.i    show_debug_message\n"
              " 00000010 : fcff7fb6                 b         0x00000000\n");
    EXPECT_NE(std::system((tool + " dis " + src + " 2>/dev/null").c_str()), 0);  // not a unit file
}

}  // namespace
