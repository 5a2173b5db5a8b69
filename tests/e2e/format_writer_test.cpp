// Game files written apart from the project's writer: a small FORM writer of its own that lays out
// each chunk from the words of the file format (field offsets, record sizes, reference chains) and
// hand-encodes the bytecode from the instruction table, in the newer and the older format. The runner
// program must load and run them like any other game. Nothing here uses the packer, the assembler
// or the loader's own layout header.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

// ---- bytes ----
struct Bytes {
    std::vector<uint8_t> b;
    size_t Size() const { return b.size(); }
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i))); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F64(double d) { uint64_t u; std::memcpy(&u, &d, 8); U32(uint32_t(u)); U32(uint32_t(u >> 32)); }
    void Zeros(size_t n) { b.resize(b.size() + n, 0); }
    void Align4() { while (b.size() % 4) U8(0); }
    void Put32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); }
};

// ---- instructions (word: opcode byte 31-24, type byte 23-16 with the first type in its low nibble,
// 16-bit immediate; an operand of the first type's size follows when opcode bit 6 is set) ----
enum Type : uint8_t { kDouble = 0, kInt = 2, kVar = 5, kString = 6 };
uint32_t Word(uint8_t opcode, uint8_t first, uint8_t second, int16_t imm) {
    return uint32_t(opcode) << 24 | uint32_t(second) << 20 | uint32_t(first) << 16 | uint16_t(imm);
}
constexpr int16_t kLocal = -7, kGlobal = -5;
constexpr uint32_t kScopeImmediate = 1u << 29, kNoIndex = 1u << 31;

// One code entry's instructions, with the places where names are referred to.
struct Code {
    bool older = false;  // opcodes of the older format
    Bytes bytes;
    std::vector<std::pair<uint32_t, std::string>> vars, funcs;  // instruction offset, name

    // Newer opcode bytes to the older numbering: handlers 5-20 were 1-16, 22-29 were 23-30 and the
    // drop of an item (30) was 31; push (0) and call... as listed by the format.
    uint8_t Op(uint8_t op) const {
        if (!older) return op;
        const uint8_t h = op & 0x1F, top = op & 0xE0;
        if (h >= 5 && h <= 20) return uint8_t(top | (h - 4));
        if (h >= 22 && h <= 29) return uint8_t(top | (h + 1));
        if (h == 30) return uint8_t(top | 31);
        return op;
    }
    void PushString(uint32_t index) { bytes.U32(Word(0xC0, kString, 0, 0)); bytes.U32(index); }
    void PushDouble(double d) { bytes.U32(Word(0xC0, kDouble, 0, 0)); bytes.F64(d); }
    void Conv(uint8_t from, uint8_t to) { bytes.U32(Word(Op(0x07), from, to, 0)); }
    void AddDoubles() { bytes.U32(Word(Op(0x0C), kDouble, kDouble, 0)); }
    void PushVar(int16_t scope, const std::string& name) {
        vars.push_back({uint32_t(bytes.Size()), name});
        bytes.U32(Word(0xC0, kVar, 0, scope));
        bytes.U32(kScopeImmediate | kNoIndex);  // the low bits carry the chain until the loader patches them
    }
    void PopVar(int16_t scope, const std::string& name) {
        vars.push_back({uint32_t(bytes.Size()), name});
        bytes.U32(Word(Op(0x45), kVar, kVar, scope));
        bytes.U32(kScopeImmediate | kNoIndex);
    }
    void Call(const std::string& name, int16_t argc) {
        funcs.push_back({uint32_t(bytes.Size()), name});
        bytes.U32(Word(Op(0xD9), kInt, 0, argc));
        bytes.U32(0);
    }
    void PopzVar() { bytes.U32(Word(Op(0x9E), kVar, 0, 0)); }
    void Show() { Call("show_debug_message", 1); PopzVar(); }
};

// ---- the container: chunks whose fields may name strings and places in other chunks ----
class Form {
public:
    bool older = false;
    std::vector<std::string> strings;  // STRG, in index order

    uint32_t StringIndex(const std::string& s) {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s) return uint32_t(i);
        strings.push_back(s);
        return uint32_t(strings.size() - 1);
    }

    std::vector<uint8_t> Build(const Code& code, const std::string& codeName,
                               const std::map<std::string, std::pair<int32_t, int32_t>>& varKinds,
                               int globals, int locals) {
        std::vector<std::string> varNames;
        for (const auto& [at, name] : code.vars)
            if (std::find(varNames.begin(), varNames.end(), name) == varNames.end()) varNames.push_back(name);
        // A VARI body under 32 bytes is passed over. The newer format can end its entries early with a
        // zero name offset; the older one reads entries to the end of the body, so it gets names that
        // nothing refers to until it is long enough.
        for (int spare = 0; older && 12 * varNames.size() < 32; ++spare) varNames.push_back("spare" + std::to_string(spare));
        for (const std::string& n : varNames) StringIndex(n);
        for (const auto& [at, name] : code.funcs) StringIndex(name);
        StringIndex(codeName);
        StringIndex("game");
        // Chunks in order: GEN8, CODE, VARI, FUNC, GLOB, STRG. Bodies that name strings are built
        // after STRG's layout is known, so STRG's place is computed first from the sizes.
        const size_t gen8Size = 176;
        const size_t codeHeader = older ? 8 : 20;
        const size_t codeSize = 8 + codeHeader + ((code.bytes.Size() + 3) & ~size_t(3));
        std::vector<std::string> funcNames;
        for (const auto& [at, name] : code.funcs)
            if (std::find(funcNames.begin(), funcNames.end(), name) == funcNames.end()) funcNames.push_back(name);
        const size_t variSize = older ? 12 * varNames.size() : 12 + 20 * varNames.size();
        const size_t variPadded = std::max<size_t>(variSize, 32);
        const size_t funcSize = older ? 12 * funcNames.size() : 4 + 12 * funcNames.size() + 4 + 8;
        const size_t globSize = 8;

        const size_t gen8At = 8, codeAt = gen8At + 8 + gen8Size, variAt = codeAt + 8 + codeSize,
                     funcAt = variAt + 8 + variPadded, globAt = funcAt + 8 + funcSize, strgAt = globAt + 8 + globSize;
        // STRG: count, offsets of the length words, then each string (u32 length, text, zero byte).
        std::vector<uint32_t> lengthAt(strings.size());
        Bytes strg;
        strg.U32(uint32_t(strings.size()));
        strg.Zeros(4 * strings.size());
        for (size_t i = 0; i < strings.size(); ++i) {
            strg.Align4();
            lengthAt[i] = uint32_t(strgAt + 8 + strg.Size());
            strg.Put32(4 + 4 * i, lengthAt[i]);
            strg.U32(uint32_t(strings[i].size()));
            for (char c : strings[i]) strg.U8(uint8_t(c));
            strg.U8(0);
        }
        auto text = [&](const std::string& s) { return lengthAt[StringIndex(s)] + 4; };  // the characters

        Bytes gen8;
        gen8.U8(1);                    // +0 debugger disabled
        gen8.U8(older ? 14 : 17);      // +1 bytecode version
        gen8.U16(0);
        gen8.U32(text("game"));        // +4 display name
        gen8.U32(text("game"));        // +8 configuration name
        gen8.U32(100000);              // +12 last instance id
        gen8.U32(10000000);            // +16 last tile id
        gen8.U32(0);                   // +20 game id
        gen8.Zeros(16);                // +24
        gen8.U32(text("game"));        // +40 game name
        gen8.I32(older ? 1 : 2);       // +44 major version
        gen8.Zeros(12);                // +48
        gen8.I32(640);                 // +60 window width
        gen8.I32(480);                 // +64 window height
        gen8.U32(0);                   // +68 info flags
        gen8.Zeros(28);                // +72
        gen8.U32(0);                   // +100 reserved string: none
        gen8.Zeros(8);                 // +104
        gen8.U32(0xFFFFFFFF); gen8.U32(0xFFFFFFFF);  // +112 used features
        gen8.U32(0);                   // +120 Steam application id
        gen8.U32(0);                   // +124
        gen8.U32(0);                   // +128 room-order count
        gen8.Zeros(40);                // +132 reserved
        float speed = 60.0f;
        uint32_t speedBits;
        std::memcpy(&speedBits, &speed, 4);
        gen8.U32(speedBits);           // +172 game speed
        EXPECT_EQ(gen8.Size(), gen8Size);

        // CODE: count, entry offsets, then the entry.
        Bytes codeChunk;
        const uint32_t entryAt = uint32_t(codeAt + 8 + 8);
        codeChunk.U32(1);
        codeChunk.U32(entryAt);
        codeChunk.U32(text(codeName));                    // +0 name
        codeChunk.U32(uint32_t(code.bytes.Size()));       // +4 length
        uint32_t bytecodeAt;
        if (older) {
            bytecodeAt = entryAt + 8;                     // the instructions follow at +8
        } else {
            codeChunk.U16(uint16_t(locals));              // +8 locals
            codeChunk.U16(0);                             // +10 argument word
            bytecodeAt = entryAt + 20;
            codeChunk.I32(int32_t(bytecodeAt - (entryAt + 12)));  // +12 from this field to the bytecode
            codeChunk.U32(0);                             // +16 own bytecode
        }
        codeChunk.b.insert(codeChunk.b.end(), code.bytes.b.begin(), code.bytes.b.end());
        codeChunk.Align4();
        EXPECT_EQ(codeChunk.Size(), codeSize);

        // Reference chains: each operand word holds the distance to the next reference of the name.
        auto chain = [&](const std::vector<std::pair<uint32_t, std::string>>& refs, const std::string& name,
                         bool keepTopBits, uint32_t* count) {
            std::vector<uint32_t> at;
            for (const auto& [off, n] : refs)
                if (n == name) at.push_back(off);
            for (size_t i = 0; i < at.size(); ++i) {
                const uint32_t dist = i + 1 < at.size() ? at[i + 1] - at[i] : 0;
                const size_t operand = (bytecodeAt - (codeAt + 8)) + at[i] + 4;
                uint32_t w = 0;
                for (int k = 0; k < 4; ++k) w |= uint32_t(codeChunk.b[operand + k]) << (8 * k);
                codeChunk.Put32(operand, keepTopBits ? ((w & 0xF0000000u) | dist) : dist);
            }
            *count = uint32_t(at.size());
            return at.empty() ? 0u : bytecodeAt + at[0];
        };

        Bytes vari;
        if (!older) {
            vari.I32(globals);
            vari.I32(0);
            vari.I32(locals);
        }
        for (const std::string& n : varNames) {
            uint32_t count;
            const uint32_t first = chain(code.vars, n, true, &count);
            vari.U32(text(n));
            if (!older) {
                vari.I32(varKinds.at(n).first);
                vari.I32(varKinds.at(n).second);
            }
            vari.U32(count);
            vari.U32(first);
        }
        vari.Zeros(variPadded - vari.Size());

        Bytes func;
        if (!older) func.U32(uint32_t(funcNames.size()));
        for (const std::string& n : funcNames) {
            uint32_t count;
            const uint32_t first = chain(code.funcs, n, false, &count);
            func.U32(text(n));
            func.U32(count);
            func.U32(first);
        }
        if (!older) {
            func.U32(1);  // code-locals table: one entry, no local names
            func.U32(0);
            func.U32(text(codeName));
        }
        EXPECT_EQ(func.Size(), funcSize);

        Bytes glob;
        glob.U32(1);
        glob.U32(0);

        Bytes file;
        file.b = {'F', 'O', 'R', 'M'};
        file.U32(0);
        auto chunk = [&file](const char* tag, const Bytes& body) {
            for (int i = 0; i < 4; ++i) file.U8(uint8_t(tag[i]));
            file.U32(uint32_t(body.Size()));
            file.b.insert(file.b.end(), body.b.begin(), body.b.end());
        };
        chunk("GEN8", gen8);
        chunk("CODE", codeChunk);
        chunk("VARI", vari);
        chunk("FUNC", func);
        chunk("GLOB", glob);
        EXPECT_EQ(file.Size(), strgAt);
        chunk("STRG", strg);
        file.Put32(4, uint32_t(file.Size() - 8));
        return file.b;
    }
};

std::string ReadWritten(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the runner on the file and returns the lines the game printed (start-up lines left out).
std::vector<std::string> RunGame(const std::vector<uint8_t>& file, const std::string& name, int* status) {
    const fs::path dir = fs::temp_directory_path() / ("qd_format_" + std::to_string(getpid()) + "_" + name);
    fs::create_directories(dir);
    std::ofstream(dir / "game.win", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    std::vector<std::string> args = {QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    *status = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::vector<std::string> lines;
    std::istringstream out(ReadWritten(dir / "out.txt"));
    std::string line;
    while (std::getline(out, line))
        if (!line.empty() && line[0] != '*' && line.rfind("DirectX11:", 0) != 0 &&
            line.rfind("Attempting to set gamepadcount to ", 0) != 0 &&  // the gamepad slots' start-up
            line.rfind("Could not initialize audio output device.", 0) != 0)  // no sound card here
            lines.push_back(line);
    fs::remove_all(dir);
    return lines;
}

TEST(GameFilesFromTheFormat, NewerFormatStringsLocalsGlobalsAndArithmetic) {
    Form form;
    Code c;
    c.PushString(form.StringIndex("from the format"));
    c.Conv(kString, kVar);
    c.Show();
    c.PushDouble(40);                // n = 40 + 2 (local)
    c.PushDouble(2);
    c.AddDoubles();
    c.Conv(kDouble, kVar);
    c.PopVar(kLocal, "n");
    c.PushVar(kLocal, "n");
    c.PopVar(kGlobal, "total");      // global.total = n
    c.PushVar(kGlobal, "total");
    c.Show();
    c.PushVar(kLocal, "n");
    c.Show();
    const auto file = form.Build(c, "tkl_GlobalScript_main", {{"n", {-7, 0}}, {"total", {-5, 0}}}, 1, 1);
    int status = 0;
    const auto lines = RunGame(file, "newer", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"from the format", "42", "42"}));
}

TEST(GameFilesFromTheFormat, OlderFormatWithRemappedOpcodesAndLocals) {
    // Bytecode version 14: older opcode numbers, VARI and FUNC entries without counts or kinds, and
    // locals numbered with every other variable name.
    Form form;
    form.older = true;
    Code c;
    c.older = true;
    c.PushString(form.StringIndex("older format"));
    c.Conv(kString, kVar);
    c.Show();
    c.PushDouble(5);
    c.PushDouble(2);
    c.AddDoubles();
    c.Conv(kDouble, kVar);
    c.PopVar(kLocal, "k");
    c.PushVar(kLocal, "k");
    c.Show();
    const auto file = form.Build(c, "tkl_GlobalScript_main", {}, 0, 0);
    int status = 0;
    const auto lines = RunGame(file, "older", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"older format", "7"}));
}

}  // namespace
