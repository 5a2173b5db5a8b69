/*
 * Turns the text description of an asset file into calls on an AssetWriter. ParseSections cuts the
 * text into sections of key and value lines; Reader::Run then hands each section to the handler
 * for its name, which fills a spec and adds it to the writer. Code entries are numbered before
 * anything else and added to the writer last, because their assembly needs the header, strings,
 * scripts and extensions of the whole description. Asset indices are likewise only collected while
 * reading and checked once the tables are full. The first error stops the run with its line
 * number, while warnings are gathered and the file is still written.
 */
#include "packer/lib/asset_text.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "builtin_list/mode_bits.h"
#include "bytecode/lib/bytecode_asm.h"
#include "core/vm_opcodes.h"
#include "packer/lib/known_names.h"
#include "packer/lib/vector_writer.h"
#include "runner/asset_format.h"

namespace packer {
namespace {

// One key = value line. The number counts from 1 in the description and goes into error messages;
// the values are the tokens after the first equals sign.
struct Line {
    int number;
    std::string key;
    std::vector<std::string> values;
};
// The first word in the brackets is the name and the rest is arg, so [OBJT wall] gives OBJT and
// wall. An arg of - marks an empty slot in the asset sections that allow one.
struct Section {
    int number;
    std::string name, arg;
    std::vector<Line> lines;
};

// Splits a value into tokens: blanks separate, "..." keeps blanks and takes C escapes.
bool Tokenize(const std::string& s, std::vector<std::string>* out, std::string* why) {
    // The value a "b c" gives two tokens, a and b c. An empty pair of quotes gives an empty token,
    // which is the only way to write one. A quote opens a quoted token only at the token's start;
    // further in, it is an ordinary character.
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size()) break;
        std::string tok;
        if (s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char c = s[i++];
                if (c == '"') { closed = true; break; }
                // A backslash that is the last character of the line has nothing to escape and is
                // kept as it is.
                if (c != '\\' || i >= s.size()) { tok += c; continue; }
                c = s[i++];
                switch (c) {
                    case 'n': tok += '\n'; break;
                    case 't': tok += '\t'; break;
                    case 'r': tok += '\r'; break;
                    case '0': tok += '\0'; break;
                    case 'x': {
                        // The escape takes exactly two characters, so \x41 is the letter A and
                        // whatever follows is plain text again.
                        if (i + 2 > s.size()) { *why = "bad \\x escape"; return false; }
                        tok += char(strtol(s.substr(i, 2).c_str(), nullptr, 16));
                        i += 2;
                        break;
                    }
                    // Any other escaped character stands for itself, which is how a quote or a
                    // backslash gets into a quoted token.
                    default: tok += c; break;
                }
            }
            if (!closed) { *why = "unclosed quote"; return false; }
        } else {
            while (i < s.size() && !isspace(static_cast<unsigned char>(s[i]))) tok += s[i++];
        }
        out->push_back(tok);
    }
    return true;
}

// Line-based: a value cannot run over to the next line. Sections are kept in the order of the
// text, with repeated names as separate sections, because the order decides the index of each
// asset.
bool ParseSections(const std::string& text, std::vector<Section>* out, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        // Text read in binary mode keeps the carriage return of a CRLF line end; left in place it
        // would make an empty line look like a value without an equals sign.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t b = raw.find_first_not_of(" \t");
        // A comment must start its line. A # or ; after a value is read as one more token.
        if (b == std::string::npos || raw[b] == '#' || raw[b] == ';') continue;
        std::string line = raw.substr(b);
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos) {
                *error = "line " + std::to_string(n) + ": unclosed section header";
                return false;
            }
            std::istringstream h(line.substr(1, close - 1));
            Section s{n, "", "", {}};
            h >> s.name;
            // The arg runs up to the closing bracket and may hold blanks. Those in front are
            // skipped, while blanks before the bracket stay part of it. Without an arg it stays
            // empty.
            std::getline(h >> std::ws, s.arg);
            out->push_back(s);
            continue;
        }
        if (out->empty()) {
            *error = "line " + std::to_string(n) + ": value before the first section";
            return false;
        }
        // The first equals sign splits the line, so later ones belong to the value: in string =
        // a=b the value is a=b.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            *error = "line " + std::to_string(n) + ": expected key = value";
            return false;
        }
        Line l{n, line.substr(0, eq), {}};
        while (!l.key.empty() && isspace(static_cast<unsigned char>(l.key.back()))) l.key.pop_back();
        std::string why;
        if (!Tokenize(line.substr(eq + 1), &l.values, &why)) {
            *error = "line " + std::to_string(n) + ": " + why;
            return false;
        }
        out->back().lines.push_back(l);
    }
    return true;
}

// A code entry as its section describes it; assembly source is assembled once every section is read.
struct PendingCode {
    // Filled by CodeSection and completed by AssembleEntry. It waits in the Reader until then
    // because a spec handed to the writer should be finished.
    CodeSpec spec;
    std::string asmPath;
    int asmLine = 0;
    // What the assembly needs, kept beside spec.locals because the description may record a
    // smaller number there. DeriveVariableCounts looks at both.
    int assembledLocals = 0;
    // True for values the description states. AssembleEntry fills in the others from the assembly
    // and leaves these alone.
    bool localsGiven = false, argsGiven = false, flagsGiven = false;
};

// Asset tables an index in the description points into.
enum AssetKind { kObject, kSprite, kBackground, kRoom, kItem, kPage, kAssetKinds };
// Follows the order of AssetKind, as kAssetTags and the counts in CheckIndices do; a new kind
// needs its place in all of them and in counted_.
constexpr const char* kAssetNames[kAssetKinds] = {"object", "sprite", "background", "room", "TPAG item",
                                                  "texture page"};
// The tags are compared with the arg of a CHUNK section to find tables that are supplied raw.
constexpr const char* kAssetTags[kAssetKinds] = {"OBJT", "SPRT", "BGND", "ROOM", "TPAG", "TXTR"};
// An index that is never in a table (a negative one where nothing is no choice).
constexpr long long kNowhere = -2;

// One index seen while reading, with the line to blame. It is judged only at the end, so a section
// may point to an asset that is described further down.
struct IndexUse {
    int line;
    AssetKind kind;
    long long index;
};

// One line of assembly source without its comment and label, split at blanks.
std::vector<std::string> AsmWords(std::string line) {
    // For CheckCalls, which needs only the instruction and its operands: loop: call.i foo argc=1
    // gives call.i, foo and argc=1. A blank line, or one that starts as a comment or with a
    // bracket, gives no words.
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    line = line.substr(b);
    if (line[0] == ';' || line[0] == '[' || line.compare(0, 2, "//") == 0) return {};
    size_t i = 0;
    while (i < line.size() && (isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
    // A leading word is a label only when a colon follows it directly. In call.i the scan stops at
    // the dot, so the line is left whole.
    if (i > 0 && i < line.size() && line[i] == ':') line = line.substr(i + 1);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Holds everything that sections share while one description is read. The handlers follow one
// rule: return true, or put a message into error and return false, and Run stops there. The writer
// belongs to the caller, and after a failure it keeps whatever was added before. Use a new Reader
// for each description, since nothing here is reset.
class Reader {
public:
    Reader(const std::string& baseDir, AssetWriter* w) : base_(baseDir), w_(w) {}
    std::string error;
    std::vector<std::string> warnings;

    // The order of the steps matters. Names come first, then all sections, then the checks that
    // need full tables, then assembly, which can name anything the sections declared, and last the
    // code entries and extensions.
    bool Run(std::vector<Section>& sections) {
        // Code entries first, so that every section can name them.
        for (Section& s : sections)
            if (s.name == "CODE") {
                if (s.arg.empty()) return Fail(s.number, "CODE section needs a name");
                if (codeIndex_.count(s.arg)) return Fail(s.number, "code entry " + s.arg + " defined twice");
                // The first CODE section gets 0, the next 1, since the size is read before the new
                // entry is made. The entries are added to the writer in the same order further
                // down, which is what makes these numbers the code indices of the file.
                codeIndex_[s.arg] = int(codeIndex_.size());
            }
        CountAssets(sections);
        for (Section& s : sections)
            if (!Section_(s)) return false;
        if (!damaged_ && !CheckIndices()) return false;
        // The game's kind decides which built-ins and constants its code can name.
        mode_ = builtinlist::ModeOf(w_->header.majorVersion, w_->header.tag == HeaderSpec{}.tag, w_->header.infoFlags);
        // The lookup holds a pointer to this Reader, so tables_ may not be used after the Reader
        // is gone.
        tables_.constant = [this](const std::string& name, double* value) {
            return KnownConstant_Find(name, mode_, value);
        };
        // Assembly comes after every other section, so that the string table's own order ([STRG])
        // is settled before the assembled code interns its strings.
        tables_.functionsByName = true;
        for (auto& [name, code] : pendingCode_)
            if (!AssembleEntry(code)) return false;
        // Without assembly the description's own VARI counts stand, and the writer's values are
        // not touched.
        if (anyAsm_) DeriveVariableCounts();
        // Only now are the specs complete. Changing the order of this loop would give the entries
        // other indices than those already stored in objects, rooms and scripts.
        for (auto& [name, code] : pendingCode_) w_->AddCode(code.spec);
        if (!extensions_.empty()) {
            AddExtensions(*w_, extensions_);
            // Extension names resolve when FUNC is read: EXTN comes first unless [ORDER] says otherwise.
            if (!orderGiven_) w_->SetChunkOrder({"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN"});
        }
        return true;
    }

private:
    // A table given as a raw chunk is not the writer's: its indices are not checked.
    void CountAssets(const std::vector<Section>& sections) {
        // Runs before the sections are read, so a raw chunk counts wherever it stands. [CHUNK
        // SPRT] turns off the check of sprite indices and leaves the other kinds checked.
        for (const Section& s : sections)
            for (int k = 0; k < kAssetKinds; ++k)
                if (s.name == "CHUNK" && s.arg == kAssetTags[k]) counted_[k] = false;
    }
    // Only notes the index. The result is always true so that the call can end a chain of
    // conditions in a handler.
    bool Use(const Line& l, AssetKind kind, long long index) {
        indexUses_.push_back({l.number, kind, index});
        return true;
    }
    // Indices outside the description's tables: the runner would pass over them without a word. A
    // description of a game damaged on purpose says so ([PACKER] damaged = 1) and is written as given.
    bool CheckIndices() {
        // The tables as the writer holds them once every section is read (a caller may have filled some).
        const int counts[kAssetKinds] = {w_->ObjectCount(),  w_->SpriteCount(),          w_->BackgroundCount(),
                                         w_->RoomCount(),    w_->TexturePageItemCount(), w_->TexturePageCount()};
        // The counts must be listed in the order of AssetKind, because the loop below picks them
        // by kind.
        std::copy(std::begin(counts), std::end(counts), assets_);
        for (const IndexUse& u : indexUses_) {
            // -1 means no asset. Other negative numbers pass too, unless the handler turned them
            // into kNowhere because a negative index makes no sense in that place.
            if (!counted_[u.kind] || u.index == -1 || (u.index < -1 && u.index != kNowhere)) continue;
            // Without any page the game has no images: its items are places on no page (collision shapes).
            if (u.kind == kPage && assets_[kPage] == 0) continue;
            // With three sprites the indices 0, 1 and 2 pass and 3 is refused.
            if (u.index >= 0 && u.index < assets_[u.kind]) continue;
            const int n = assets_[u.kind];
            const std::string has = "the description has " + std::to_string(n) + " " + kAssetNames[u.kind] +
                                    (n == 1 ? "" : "s");
            if (u.index == kNowhere) return Fail(u.line, std::string("a negative ") + kAssetNames[u.kind] + " index; " + has);
            return Fail(u.line, std::string(kAssetNames[u.kind]) + " " + std::to_string(u.index) + " is not in the description (" +
                                    has + "; [PACKER] damaged = 1 writes it anyway)");
        }
        return true;
    }

    // Calls of the entry's assembly checked against the runner's built-ins for the game's kind: a name
    // no script, extension or built-in has fails the game's load, and fewer arguments than a built-in
    // declares reach a handler that checks its own. Both are warnings: the file is still written.
    void CheckCalls(const PendingCode& p, const std::string& source) {
        // Two passes: the first collects the declared functions and the calls, the second judges
        // the calls. A .function line may therefore come after the call that needs it.
        std::set<std::string> declared;
        std::istringstream in(source);
        std::string text;
        std::vector<std::pair<int, std::vector<std::string>>> calls;
        for (int n = 1; std::getline(in, text); ++n) {
            std::vector<std::string> w = AsmWords(text);
            if (w.size() >= 2 && w[0] == ".function") declared.insert(w[1]);
            if (w.size() >= 2 && w[0] == "call.i") calls.push_back({n, w});
        }
        for (const auto& [n, w] : calls) {
            const std::string& name = w[1];
            // An operand that starts with a digit or a minus sign is a number, not a name, so
            // there is nothing to look up.
            if (name.empty() || isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-') continue;
            // Names from the file itself, the SCPT sections and the extensions are known to the
            // game, and their argument counts are not checked here.
            if (declared.count(name) || scriptNames_.count(name) || ExtensionFunction(name)) continue;
            // A call without argc= counts as passing no arguments. The 5 below skips the letters
            // of argc= to reach the number.
            int passed = 0;
            for (size_t i = 2; i < w.size(); ++i)
                if (w[i].rfind("argc=", 0) == 0) passed = atoi(w[i].c_str() + 5);
            // Names both places: the line of the asm key in the description, and the line inside
            // the assembly file.
            const std::string at = "line " + std::to_string(p.asmLine) + ": " + p.asmPath + ": line " + std::to_string(n) + ": ";
            const KnownFunction* f = KnownFunction_Find(name, mode_);
            if (!f) {
                // Tells a built-in that exists for another kind of game apart from a name that
                // exists nowhere, which is more likely a typing mistake.
                if (KnownFunction_InAnyMode(name))
                    warnings.push_back(at + name + " is not a built-in of a game of this kind (" + ModeText() +
                                       "): the game will not load");
                else
                    warnings.push_back(at + "no built-in, script or extension function is named " + name +
                                       ": the game will not load");
                continue;
            }
            // A negative count in the table turns this check off. More arguments than declared are
            // not reported, only fewer.
            if (f->argc >= 0 && passed < f->argc)
                warnings.push_back(at + name + " takes " + std::to_string(f->argc) + " argument" +
                                   (f->argc == 1 ? "" : "s") + ", the call passes " + std::to_string(passed));
        }
    }
    // Searches the packages read from the description. It is complete only after the last section,
    // which holds for CheckCalls because assembly starts later.
    bool ExtensionFunction(const std::string& name) const {
        for (const ExtensionPackageSpec& e : extensions_)
            for (const ExtensionFileSpec& f : e.files)
                for (const ExtensionFunctionSpec& fn : f.functions)
                    if (fn.name == name) return true;
        return false;
    }
    std::string ModeText() const {
        char flags[16];
        snprintf(flags, sizeof flags, "0x%X", unsigned(w_->header.infoFlags));
        const uint32_t t = w_->header.tag;
        // Takes the tag apart with the first letter in the lowest byte, the reverse of how Header
        // packs it.
        const std::string tag{char(t), char(t >> 8), char(t >> 16), char(t >> 24)};
        return "[" + tag + "] major_version " + std::to_string(w_->header.majorVersion) + ", info_flags " + flags;
    }

    // Returns false so that a handler can report and leave in one statement.
    bool Fail(int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    // Demands the exact number of values. Keys with optional values test the size themselves.
    bool Count(const Line& l, size_t n) {
        if (l.values.size() == n) return true;
        return Fail(l.number, l.key + " takes " + std::to_string(n) + " value(s)");
    }
    // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so 010 is 8. The whole
    // token must be a number: 12abc is refused, and so is a value that does not fit 64 bits.
    bool Num(const Line& l, size_t i, long long* out) {
        if (i >= l.values.size()) return Fail(l.number, l.key + ": missing number");
        const char* s = l.values[i].c_str();
        char* end = nullptr;
        errno = 0;
        // Without a minus sign the number is read as unsigned, which lets the full range of a u64
        // through. 0xFFFFFFFFFFFFFFFF arrives here as -1 and turns back when it is cast to an
        // unsigned type.
        if (*s == '-') *out = strtoll(s, &end, 0);
        else *out = (long long)strtoull(s, &end, 0);
        if (!*s || *end || errno) return Fail(l.number, l.key + ": '" + l.values[i] + "' is not a number");
        return true;
    }
    // One number cast to the type of the field. The cast keeps the low bits, so -1 in an unsigned
    // 32-bit field is 0xFFFFFFFF, and 0xFFFFFFFF in a signed one is -1. On failure the field keeps
    // its value.
    template <typename T>
    bool Set(const Line& l, T* out) {
        long long v;
        if (!Count(l, 1) || !Num(l, 0, &v)) return false;
        *out = T(v);
        return true;
    }
    // Takes exactly one token, so a text with blanks has to be quoted.
    bool Text(const Line& l, std::string* out) {
        if (!Count(l, 1)) return false;
        *out = l.values[0];
        return true;
    }
    // Turns a code name into its index. Run has numbered all CODE sections before any handler is
    // called, so the entry may be described later than the line that names it.
    bool Code(const Line& l, const std::string& name, int* out) {
        // "#N": code index N of code that is not in the file (a game whose code is compiled into the
        // program); "#-1" is no code.
        if (!name.empty() && name[0] == '#') {
            char* end = nullptr;
            const long v = strtol(name.c_str() + 1, &end, 10);
            // A lone # has no number and is refused, as is anything below -1.
            if (name.size() < 2 || *end || v < -1) return Fail(l.number, "bad code index " + name);
            *out = int(v);
            // Keeps the count one above the highest index used: #12 raises it to at least 13,
            // while #-1 asks for no more than 0 and changes nothing.
            w_->compiledCodeCount = std::max(w_->compiledCodeCount, *out + 1);
            return true;
        }
        auto it = codeIndex_.find(name);
        if (it == codeIndex_.end()) return Fail(l.number, "no code entry named " + name);
        *out = it->second;
        return true;
    }
    // A relative name is looked up beside the description, not in the working directory; one that
    // starts with a slash is used as it is. The old content of out is replaced.
    bool ReadFileBytes(const Line& l, const std::string& name, std::vector<uint8_t>* out) {
        const std::string path = (!name.empty() && name[0] == '/') ? name : base_ + "/" + name;
        std::ifstream f(path, std::ios::binary);
        if (!f) return Fail(l.number, "cannot read " + path);
        out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        return true;
    }
    // Appends to out, so several hex lines add up. Blanks may separate the bytes, but not split
    // one: 0A1B and 0A 1B give the same two bytes, while a token of odd length is refused.
    bool Hex(const Line& l, std::vector<uint8_t>* out) {
        for (const std::string& v : l.values) {
            if (v.size() % 2) return Fail(l.number, "hex bytes come in pairs: " + v);
            for (size_t i = 0; i < v.size(); i += 2) {
                char* end;
                const std::string two = v.substr(i, 2);
                const long b = strtol(two.c_str(), &end, 16);
                if (*end) return Fail(l.number, "not hex: " + v);
                out->push_back(uint8_t(b));
            }
        }
        return true;
    }

    // The one place that ties a section name to its handler. A new section type needs a line here,
    // or it is reported as unknown.
    bool Section_(Section& s) {
        const std::string& n = s.name;
        if (n == "GEN8" || n == "GEN7" || n == "GENL") return Header(s);
        if (n == "OPTN") return Options(s);
        if (n == "LANG") return Languages(s);
        if (n == "STRG") return Strings(s);
        if (n == "CODE") return CodeSection(s);
        if (n == "VARI") return Variables(s);
        if (n == "FUNC") return Functions(s);
        if (n == "SCPT") return Scripts(s);
        if (n == "GLOB") return Glob(s);
        if (n == "TPAG") return Tpag(s);
        if (n == "TXTR") return Txtr(s);
        if (n == "OBJT") return Object(s);
        if (n == "ROOM") return Room(s);
        if (n == "TMLN") return Timeline(s);
        if (n == "SPRT") return Sprite(s);
        if (n == "BGND") return Background(s);
        if (n == "FONT") return Font(s);
        if (n == "PATH") return Path(s);
        if (n == "SHDR") return Shader(s);
        if (n == "SOND") return Sound(s);
        if (n == "AGRP") return AudioGroups(s);
        if (n == "CHUNK") return RawChunk(s);
        if (n == "ORDER") return Order(s);
        if (n == "EXTN") return Extension(s);
        if (n == "PACKER") return PackerSection(s);
        return Fail(s.number, "unknown section [" + n + "]");
    }

    bool Header(Section& s) {
        HeaderSpec& h = w_->header;
        // The first letter goes into the lowest byte, so that the tag reads in order when written
        // little-endian: GEN8 becomes 0x384E4547. Section_ lets only four-letter names in, so the
        // four reads stay inside the string.
        h.tag = uint32_t(uint8_t(s.name[0])) | uint32_t(uint8_t(s.name[1])) << 8 | uint32_t(uint8_t(s.name[2])) << 16 |
                uint32_t(uint8_t(s.name[3])) << 24;
        w_->writeHeader = true;
        // The pattern of most handlers: each key sets ok, an unknown key fails at once, and a
        // failed value ends the loop below, where the message is already in error.
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "debugger_disabled") ok = Set(l, &h.debuggerDisabled);
            else if (k == "bytecode_version") ok = Set(l, &h.bytecodeVersion);
            else if (k == "display_name") ok = Text(l, &h.displayName);
            else if (k == "config_name") ok = Text(l, &h.configName);
            else if (k == "last_instance_id") ok = Set(l, &h.lastInstanceId);
            else if (k == "last_tile_id") ok = Set(l, &h.lastTileId);
            else if (k == "game_id") ok = Set(l, &h.gameId);
            else if (k == "game_name") ok = Text(l, &h.gameName);
            else if (k == "major_version") ok = Set(l, &h.majorVersion);
            else if (k == "window_width") ok = Set(l, &h.windowWidth);
            else if (k == "window_height") ok = Set(l, &h.windowHeight);
            else if (k == "info_flags") ok = Set(l, &h.infoFlags);
            else if (k == "reserved_string") ok = Text(l, &h.reservedString);
            else if (k == "kept_104") ok = Set(l, &h.kept104);
            else if (k == "feature_bits") ok = Set(l, &h.featureBits);
            else if (k == "steam_app_id") ok = Set(l, &h.steamAppId);
            else if (k == "kept_124") ok = Set(l, &h.kept124);
            else if (k == "game_speed") {
                if (!Count(l, 1)) return false;
                h.gameSpeed = strtof(l.values[0].c_str(), nullptr);
            } else if (k == "room_order") {
                // The line replaces an order given earlier, it does not add to it.
                h.roomOrder.clear();
                for (size_t i = 0; i < l.values.size() && ok; ++i) {
                    long long v;
                    // There is no such thing as no room in this list, so each negative number
                    // becomes kNowhere and fails the check, -1 included.
                    ok = Num(l, i, &v) && Use(l, kRoom, v < 0 ? kNowhere : v);
                    h.roomOrder.push_back(uint32_t(v));
                }
            } else return Fail(l.number, "unknown GEN8 key " + k);
            if (!ok) return false;
        }
        return true;
    }

    bool Options(Section& s) {
        OptionsSpec& o = w_->options;
        // Set by the presence of the section, even if it has no lines; the fields not named keep
        // the defaults of the spec.
        w_->writeOptions = true;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "layout") {
                if (!Count(l, 1)) return false;
                // Only the two words are taken, so a typing mistake is reported and not read as
                // old.
                if (l.values[0] != "new" && l.values[0] != "old") return Fail(l.number, "layout is new or old");
                o.newLayout = l.values[0] == "new";
            } else if (k == "version") ok = Set(l, &o.version);
            else if (k == "bits") ok = Set(l, &o.bits);
            else if (k == "value_a") ok = Set(l, &o.valueA);
            else if (k == "window_colour") ok = Set(l, &o.windowColour);
            else if (k == "colour_depth") ok = Set(l, &o.colourDepth);
            else if (k == "resolution") ok = Set(l, &o.resolution);
            else if (k == "frequency") ok = Set(l, &o.frequency);
            else if (k == "value_b") ok = Set(l, &o.valueB);
            else if (k == "value_c") ok = Set(l, &o.valueC);
            else if (k == "value_d") ok = Set(l, &o.valueD);
            else if (k == "option_text") ok = Text(l, &o.optionText);
            else if (k == "constant") {
                // A name and its value, both kept as text. The lines add up in the order they are
                // written.
                if (!Count(l, 2)) return false;
                o.constants.emplace_back(l.values[0], l.values[1]);
            } else return Fail(l.number, "unknown OPTN key " + k);
            if (!ok) return false;
        }
        return true;
    }

    bool Languages(Section& s) {
        w_->writeLanguages = true;
        for (const Line& l : s.lines) {
            if (l.key == "entries") w_->languageEntries = l.values;
            else if (l.key == "language") {
                // A language needs a name and a region. All further values are its texts and may
                // be missing altogether.
                if (l.values.size() < 2) return Fail(l.number, "language takes a name, a region and texts");
                LanguageSpec lang{l.values[0], l.values[1], {l.values.begin() + 2, l.values.end()}};
                w_->languages.push_back(lang);
            } else return Fail(l.number, "unknown LANG key " + l.key);
        }
        return true;
    }

    bool Strings(Section& s) {
        for (const Line& l : s.lines) {
            if (l.key != "string") return Fail(l.number, "unknown STRG key " + l.key);
            std::string t;
            if (!Text(l, &t)) return false;
            // Called for its effect on the string table, not for the index it returns. The order
            // of the lines is the order in which the strings enter the table.
            w_->StringIndex(t);
        }
        return true;
    }

    // Collects the entry without giving it to the writer, because assembly source can only be
    // assembled after the other sections are read.
    bool CodeSection(Section& s) {
        PendingCode p;
        CodeSpec& c = p.spec;
        c.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            long long a;
            if (k == "locals") ok = p.localsGiven = Set(l, &c.locals);
            else if (k == "args") ok = p.argsGiven = Set(l, &c.argCount);
            else if (k == "flags") ok = p.flagsGiven = Set(l, &c.flags);
            else if (k == "length") ok = Set(l, &c.recordedLength);
            else if (k == "asm") {
                if (!Count(l, 1)) return false;
                // A second asm line is refused because the entry keeps one path and one line
                // number for its messages. Bytes given as hex or file, in contrast, may be split
                // over several lines.
                if (!p.asmPath.empty()) return Fail(l.number, "one asm file per code entry");
                p.asmPath = l.values[0];
                p.asmLine = l.number;
            } else if (k == "hex") ok = Hex(l, &c.bytecode);
            else if (k == "file") {
                std::vector<uint8_t> bytes;
                ok = Count(l, 1) && ReadFileBytes(l, l.values[0], &bytes);
                // Added behind the bytes read so far, so hex and file lines can be mixed and join
                // in the order written.
                c.bytecode.insert(c.bytecode.end(), bytes.begin(), bytes.end());
            } else if (k == "var_ref" || k == "func_ref") {
                // The offset comes first, then the name. Entries with assembly get their
                // references from the assembler in addition to these.
                if (!Count(l, 2) || !Num(l, 0, &a)) return false;
                (k == "var_ref" ? c.varRefs : c.funcRefs).push_back({uint32_t(a), l.values[1]});
            } else if (k == "shares") {
                // Takes the entry to share with and the offset to start at. The name goes through
                // Code, so the other entry may come later in the description.
                if (!Count(l, 2) || !Code(l, l.values[0], &c.sharesWith) || !Num(l, 1, &a)) return false;
                c.startOffset = uint32_t(a);
            } else if (k == "local") {
                if (!Count(l, 2) || !Num(l, 0, &a)) return false;
                c.localNames.emplace_back(uint32_t(a), l.values[1]);
            } else return Fail(l.number, "unknown CODE key " + k);
            if (!ok) return false;
        }
        if (!p.asmPath.empty() && !c.bytecode.empty())
            return Fail(p.asmLine, "asm cannot be combined with hex or file in one code entry");
        // One is added for each CODE section, in order, so the position here equals the number in
        // codeIndex_.
        pendingCode_.emplace_back(c.name, p);
        return true;
    }

    // The VARI record of a variable the assembly names: built-ins are found by name when the game
    // loads; slots of the global object, of the call's locals and of instances are given by kind.
    static void TypeVariableRef(const bytecode::CodeReference& r, CodeRef* ref) {
        // Marks kind and id as stated by this function, for the built-ins below as well as for the
        // numbered slots.
        ref->typed = true;
        if (r.id < VM_FUNC_SCRIPT_BASE) {
            ref->kind = ref->id = asset::vari::kResolveByName;
            return;
        }
        // Ids from the base upward are the game's own variables, and what remains is the slot: the
        // base plus 3 is slot 3.
        ref->id = r.id - VM_FUNC_SCRIPT_BASE;
        if (r.scope == VM_SCOPE_GLOBAL) ref->kind = VM_SCOPE_GLOBAL;
        else if (r.scope == VM_SCOPE_LOCAL || r.scope == VM_SCOPE_ENCLOSING_LOCALS) ref->kind = VM_SCOPE_LOCAL;
        else ref->kind = VM_SCOPE_SELF;
    }

    // Assembles one entry and fills in the parts of its spec that the description left open. The
    // symbol tables are shared, so the same global or instance variable gets the same slot in all
    // entries, and the order of the entries decides the numbers.
    bool AssembleEntry(PendingCode& p) {
        if (p.asmPath.empty()) return true;
        anyAsm_ = true;
        // A made-up description line, so that ReadFileBytes can report a missing file at the asm
        // key.
        const Line at{p.asmLine, "asm", {p.asmPath}};
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(at, p.asmPath, &bytes)) return false;
        CodeSpec& c = p.spec;
        // The entry's name is the section's; a .code line in the file may not rename it.
        const std::string source = ".code " + c.name + "\n" + std::string(bytes.begin(), bytes.end());
        bytecode::AssembledCode a;
        std::string why;
        if (!bytecode::Assemble(source, tables_, a, &why)) {
            // The line numbers of the file, not of the text with its .code line in front.
            int n = 0;
            if (sscanf(why.c_str(), "line %d:", &n) == 1 && n > 1) why = "line " + std::to_string(n - 1) + why.substr(why.find(':'));
            return Fail(p.asmLine, p.asmPath + ": " + why);
        }
        // Callers have already stored the index under the section's name, and the local names
        // below are looked up by it.
        if (a.name != c.name) return Fail(p.asmLine, p.asmPath + ": .code may not rename entry " + c.name);
        // Gets the file's bytes without the added line, so the line numbers of its warnings need
        // no correction.
        CheckCalls(p, std::string(bytes.begin(), bytes.end()));
        // Copied before the string operands are patched below: the patch goes into the entry's own
        // bytes, at the offsets the assembler reported.
        c.bytecode = a.bytes;
        // String operands carry the file's string-table index of their text.
        for (const bytecode::CodeReference& r : a.strings)
            asset::StoreU32(c.bytecode.data() + r.offset + asset::kRefOperand, w_->StringIndex(r.name));
        p.assembledLocals = a.locals;
        if (!p.localsGiven) c.locals = a.locals;
        // The low 13 bits of the argument word are the argument count and the top 3 the flags:
        // 0x2003 gives 3 arguments and flags 1.
        if (!p.argsGiven) c.argCount = uint16_t(a.argumentWord & 0x1FFF);
        if (!p.flagsGiven) c.flags = uint16_t(a.argumentWord >> 13);
        for (const bytecode::CodeReference& r : a.variables) {
            if (r.fixedId) continue;  // written with its id: not on a chain
            CodeRef ref{r.offset, r.name};
            TypeVariableRef(r, &ref);
            c.varRefs.push_back(ref);
        }
        for (const bytecode::CodeReference& r : a.functions) {
            // A reference without a name could not be resolved by the name of a function, so it
            // ends the run here.
            if (r.name.empty()) return Fail(p.asmLine, p.asmPath + ": a call names no function");
            c.funcRefs.push_back({r.offset, r.name});
        }
        // The names are stored with their position as the local's number. An entry that has none
        // in the table keeps only those from its local lines.
        auto names = tables_.locals.find(c.name);
        if (names != tables_.locals.end())
            for (size_t i = 0; i < names->second.size(); ++i) c.localNames.emplace_back(uint32_t(i), names->second[i]);
        return true;
    }

    // VARI counts the description leaves out come from what the assembly named (the largest local
    // count is what the code needs, even where a section records fewer locals for its entry).
    void DeriveVariableCounts() {
        // The tables hold each variable met in any entry, so this works only after the last entry
        // has been assembled.
        if (!globalsGiven_) w_->variGlobals = int(tables_.globals.size());
        if (!instancesGiven_) w_->variInstances = int(tables_.instanceVars.size());
        if (!localsGiven_) {
            int most = 0;
            // An entry that records 2 locals but whose assembly needs 5 counts as 5.
            for (auto& [name, p] : pendingCode_) most = std::max({most, int(p.spec.locals), p.assembledLocals});
            w_->variLocals = most;
        }
    }

    bool Variables(Section& s) {
        for (const Line& l : s.lines) {
            bool ok = true;
            // The flag is set together with the value, so a count given here wins over the one
            // DeriveVariableCounts would work out, even if it is smaller.
            if (l.key == "globals") ok = globalsGiven_ = Set(l, &w_->variGlobals);
            else if (l.key == "instances") ok = instancesGiven_ = Set(l, &w_->variInstances);
            else if (l.key == "locals") ok = localsGiven_ = Set(l, &w_->variLocals);
            else if (l.key == "variable") {
                // The values used when KIND and ID are left out. NAME alone is enough for a
                // record.
                long long kind = -1, id = -6;
                if (l.values.empty() || l.values.size() > 3) return Fail(l.number, "variable takes NAME [KIND [ID]]");
                if (l.values.size() > 1 && !Num(l, 1, &kind)) return false;
                if (l.values.size() > 2 && !Num(l, 2, &id)) return false;
                w_->AddVariable({l.values[0], int32_t(kind), int32_t(id)});
            } else return Fail(l.number, "unknown VARI key " + l.key);
            if (!ok) return false;
        }
        return true;
    }

    bool Functions(Section& s) {
        for (const Line& l : s.lines) {
            if (l.key != "function" || l.values.size() != 1) return Fail(l.number, "FUNC takes function = NAME");
            // The order of the lines is the order of the records. Functions that only code refers
            // to need no line here; they reach the writer through the references of the code.
            w_->AddFunction(l.values[0]);
        }
        return true;
    }

    bool Scripts(Section& s) {
        for (const Line& l : s.lines) {
            if (l.key != "script") return Fail(l.number, "unknown SCPT key " + l.key);
            if (l.values.size() == 1 && l.values[0] == "-") {
                // A lone dash takes up an index without a script, which keeps the numbers of the
                // scripts after it.
                w_->AddScript("", -1);
                continue;
            }
            int c = -1;
            if (!Count(l, 2) || !Code(l, l.values[1], &c)) return false;
            // The last argument tells a script that has a name but deliberately no code (#-1)
            // apart from other scripts.
            w_->AddScript(l.values[0], c, l.values[1] == "#-1");
            // Remembered for CheckCalls, so that a call of a script is not reported as an unknown
            // name.
            scriptNames_.insert(l.values[0]);
        }
        return true;
    }

    // Any number but 0 is true; words such as yes or true are refused by Num.
    bool Flag(const Line& l, bool* out) {
        long long v;
        if (!Count(l, 1) || !Num(l, 0, &v)) return false;
        *out = v != 0;
        return true;
    }
    // Like Num, it demands that the whole token is a number. It looks at one position only, so the
    // caller has to check the number of values.
    bool Float(const Line& l, size_t i, float* out) {
        if (i >= l.values.size()) return Fail(l.number, l.key + ": missing number");
        char* end = nullptr;
        *out = strtof(l.values[i].c_str(), &end);
        if (l.values[i].empty() || *end) return Fail(l.number, l.key + ": '" + l.values[i] + "' is not a number");
        return true;
    }

    bool Object(Section& s) {
        ObjectSpec o;
        // An empty slot still goes to the writer, because objects are numbered in the order they
        // are added. Lines in such a section are not read.
        if (s.arg == "-") {
            o.present = false;
            w_->AddObject(o);
            return true;
        }
        o.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            // The index is noted after the cast to the field's type, so the check sees the number
            // that will be written.
            if (k == "sprite") ok = Set(l, &o.sprite) && Use(l, kSprite, o.sprite);
            else if (k == "marker") ok = Flag(l, &o.marker);
            else if (k == "visible") ok = Flag(l, &o.visible);
            else if (k == "solid") ok = Flag(l, &o.solid);
            else if (k == "persistent") ok = Flag(l, &o.persistent);
            else if (k == "depth") ok = Set(l, &o.depth);
            else if (k == "parent") ok = Set(l, &o.parent) && Use(l, kObject, o.parent);
            else if (k == "mask") ok = Set(l, &o.mask) && Use(l, kSprite, o.mask);
            else if (k == "physics") {
                // Read into plain numbers first and moved to the fields below. The line needs all
                // 11 values, in the order of the calls that follow.
                long long uses, sensor, shape, group, awake, kinematic;
                ok = Count(l, 11) && Num(l, 0, &uses) && Num(l, 1, &sensor) && Num(l, 2, &shape) &&
                     Float(l, 3, &o.density) && Float(l, 4, &o.restitution) && Num(l, 5, &group) &&
                     Float(l, 6, &o.linearDamping) && Float(l, 7, &o.angularDamping) && Float(l, 8, &o.friction) &&
                     Num(l, 9, &awake) && Num(l, 10, &kinematic);
                o.usesPhysics = uses != 0;
                o.sensor = sensor != 0;
                o.shape = int32_t(shape);
                o.collisionGroup = int32_t(group);
                o.awake = awake != 0;
                o.kinematic = kinematic != 0;
            } else if (k == "point") {
                // Each line adds one corner to the object's shape, in the order written.
                float x, y;
                ok = Count(l, 2) && Float(l, 0, &x) && Float(l, 1, &y);
                o.shapePoints.emplace_back(x, y);
            } else if (k == "event") {
                ObjectEventSpec e;
                long long type, subtype;
                // CODE may be left out, in which case the event keeps the spec's default code
                // index. A name given here must be a known entry or a # number.
                if (l.values.size() < 2 || l.values.size() > 3)
                    return Fail(l.number, "event takes TYPE SUBTYPE [CODE]");
                ok = Num(l, 0, &type) && Num(l, 1, &subtype) && (l.values.size() < 3 || Code(l, l.values[2], &e.codeIndex));
                e.type = int32_t(type);
                e.subtype = int32_t(subtype);
                o.events.push_back(e);
            } else return Fail(l.number, "unknown OBJT key " + k);
            if (!ok) return false;
        }
        w_->AddObject(o);
        return true;
    }

    bool Room(Section& s) {
        // Collects the whole room before it is added, so a room with a mistake does not reach the
        // writer. Repeated keys such as instance, tile or layer add to their lists in the order of
        // the lines.
        RoomSpec r;
        if (s.arg == "-") {
            r.present = false;
            w_->AddRoom(r);
            return true;
        }
        r.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "caption") ok = Text(l, &r.caption);
            else if (k == "width") ok = Set(l, &r.width);
            else if (k == "height") ok = Set(l, &r.height);
            else if (k == "speed") ok = Set(l, &r.speed);
            else if (k == "persistent") ok = Flag(l, &r.persistent);
            else if (k == "colour") ok = Set(l, &r.colour);
            else if (k == "show_colour") ok = Flag(l, &r.showColour);
            else if (k == "creation_code") ok = Count(l, 1) && Code(l, l.values[0], &r.creationCode);
            else if (k == "flags") ok = Set(l, &r.flags);
            else if (k == "format") ok = Set(l, &r.format);
            else if (k == "background") {
                // Ten numbers in the order of the spec's fields. The third is the background's
                // index, and -1 there means none.
                RoomBackgroundSpec g;
                int32_t v[10];
                ok = Numbers(l, 10, v);
                g = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
                ok = ok && Use(l, kBackground, v[2]);
                r.backgrounds.push_back(g);
            } else if (k == "view") {
                // Fourteen numbers in the order of the spec's fields. The last is an object's
                // index and is checked as one.
                int32_t v[14];
                ok = Numbers(l, 14, v);
                r.views.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]});
                ok = ok && Use(l, kObject, v[13]);
            } else if (k == "instance") {
                // X Y OBJECT ID [CREATION_CODE PRE_CREATE_CODE XSCALE YSCALE COLOUR ANGLE]; '-' for no code
                RoomInstanceSpec d;
                // The colour stays at all bits set in the short form, and the other optional
                // fields keep the defaults of the spec.
                long long x, y, obj, id, colour = 0xFFFFFFFF;
                if (l.values.size() != 4 && l.values.size() != 10)
                    return Fail(l.number, "instance takes X Y OBJECT ID [CODE PRE_CODE XSCALE YSCALE COLOUR ANGLE]");
                ok = Num(l, 0, &x) && Num(l, 1, &y) && Num(l, 2, &obj) && Num(l, 3, &id);
                // A dash must be tested before Code is called, since Code would look for an entry
                // of that name and fail.
                if (ok && l.values.size() == 10)
                    ok = (l.values[4] == "-" || Code(l, l.values[4], &d.creationCode)) &&
                         (l.values[5] == "-" || Code(l, l.values[5], &d.preCreateCode)) && Float(l, 6, &d.xscale) &&
                         Float(l, 7, &d.yscale) && Num(l, 8, &colour) && Float(l, 9, &d.angle);
                d.x = int32_t(x);
                d.y = int32_t(y);
                d.object = int32_t(obj);
                // -1 is an instance of no object (never made); other negative objects are mistakes.
                ok = ok && Use(l, kObject, obj < -1 ? kNowhere : obj);
                d.id = int32_t(id);
                d.colour = uint32_t(colour);
                r.instances.push_back(d);
            } else if (k == "tile") {
                // X Y BACKGROUND LEFT TOP WIDTH HEIGHT DEPTH ID [XSCALE YSCALE COLOUR]
                RoomTileSpec t;
                // Nine whole numbers are required. The three optional ones are read apart from
                // them because the scales may have fractions.
                long long v[9], colour = 0xFFFFFFFF;
                if (l.values.size() != 9 && l.values.size() != 12)
                    return Fail(l.number, "tile takes X Y BACKGROUND LEFT TOP WIDTH HEIGHT DEPTH ID [XSCALE YSCALE COLOUR]");
                for (size_t i = 0; ok && i < 9; ++i) ok = Num(l, i, &v[i]);
                if (ok && l.values.size() == 12) ok = Float(l, 9, &t.xscale) && Float(l, 10, &t.yscale) && Num(l, 11, &colour);
                t.x = int32_t(v[0]), t.y = int32_t(v[1]), t.background = int32_t(v[2]), t.left = int32_t(v[3]);
                t.top = int32_t(v[4]), t.width = int32_t(v[5]), t.height = int32_t(v[6]), t.depth = int32_t(v[7]);
                t.id = int32_t(v[8]);
                t.colour = uint32_t(colour);
                ok = ok && Use(l, kBackground, v[2]);
                r.tiles.push_back(t);
            } else if (k == "physics") {
                long long on;
                ok = Count(l, 4) && Num(l, 0, &on) && Float(l, 1, &r.gravityX) && Float(l, 2, &r.gravityY) &&
                     Float(l, 3, &r.pixelsToMetres);
                r.physics = on != 0;
            } else if (k == "instance_list_word") {
                uint32_t v;
                ok = Set(l, &v);
                // Stored only when the key is present, beside the list that the instance lines
                // build. The other keys ending in _word work in the same way.
                r.instanceListWord = v;
            } else if (k == "instance_count_word") {
                uint32_t v;
                ok = Set(l, &v);
                r.instanceCountWord = v;
            } else if (k == "layer") {
                // NAME ID TYPE DEPTH [X Y HSPEED VSPEED VISIBLE]; '-' for no name
                RoomLayerSpec L;
                long long v[3], vis = 1;
                if (l.values.size() != 4 && l.values.size() != 9)
                    return Fail(l.number, "layer takes NAME ID TYPE DEPTH [X Y HSPEED VSPEED VISIBLE]");
                // A dash stands for an empty name here, not for an empty slot as it does in a
                // section header.
                L.name = l.values[0] == "-" ? "" : l.values[0];
                // The numbers start at the second value, behind the name, hence i + 1.
                for (size_t i = 0; ok && i < 3; ++i) ok = Num(l, i + 1, &v[i]);
                if (ok && l.values.size() == 9)
                    ok = Float(l, 4, &L.x) && Float(l, 5, &L.y) && Float(l, 6, &L.hspeed) && Float(l, 7, &L.vspeed) &&
                         Num(l, 8, &vis);
                L.id = int32_t(v[0]), L.type = int32_t(v[1]), L.depth = int32_t(v[2]);
                L.visible = uint32_t(vis);
                r.layers.push_back(L);
            } else if (k.rfind("layer_", 0) == 0 && k != "layer_list_word") {
                // Keys that start with layer_ belong to the layer line before them, so the order
                // of lines matters. The key layer_list_word is left out of this branch because it
                // describes the room and needs no layer.
                if (r.layers.empty()) return Fail(l.number, k + " needs a layer line before it");
                // Fetched again for each line, because a new layer may move the list and leave an
                // old reference pointing nowhere.
                RoomLayerSpec& L = r.layers.back();
                if (k == "layer_background") {
                    // VISIBLE FOREGROUND SPRITE HTILED VTILED STRETCH COLOUR INDEX SPEED SPEED_TYPE
                    long long v[7], st;
                    for (size_t i = 0; ok && i < 7; ++i) ok = Num(l, i, &v[i]);
                    ok = ok && Count(l, 10) && Float(l, 7, &L.bgIndex) && Float(l, 8, &L.bgSpeed) && Num(l, 9, &st);
                    L.bgVisible = uint32_t(v[0]), L.bgForeground = uint32_t(v[1]), L.bgSprite = int32_t(v[2]);
                    L.bgHtiled = uint32_t(v[3]), L.bgVtiled = uint32_t(v[4]), L.bgStretch = uint32_t(v[5]);
                    L.bgColour = uint32_t(v[6]), L.bgSpeedType = int32_t(st);
                    ok = ok && Use(l, kSprite, v[2]);
                } else if (k == "layer_instances") {
                    for (size_t i = 0; ok && i < l.values.size(); ++i) {
                        long long id;
                        ok = Num(l, i, &id);
                        // Ids of instances, not positions in a table, so they are not noted for
                        // the index check. Several lines add up.
                        L.instances.push_back(int32_t(id));
                    }
                } else if (k == "layer_tile") {
                    // X Y SPRITE LEFT TOP WIDTH HEIGHT [XSCALE YSCALE COLOUR]
                    RoomLayerTileSpec t;
                    long long v[7], colour = 0xFFFFFFFF;
                    // Either the seven required numbers alone or all three optional ones as well;
                    // a count in between is refused, as it would leave open which values were
                    // meant.
                    if (l.values.size() != 7 && l.values.size() != 10)
                        return Fail(l.number, "layer_tile takes X Y SPRITE LEFT TOP WIDTH HEIGHT [XSCALE YSCALE COLOUR]");
                    for (size_t i = 0; ok && i < 7; ++i) ok = Num(l, i, &v[i]);
                    if (ok && l.values.size() == 10)
                        ok = Float(l, 7, &t.xscale) && Float(l, 8, &t.yscale) && Num(l, 9, &colour);
                    t.x = int32_t(v[0]), t.y = int32_t(v[1]), t.sprite = int32_t(v[2]), t.left = int32_t(v[3]);
                    t.top = int32_t(v[4]), t.width = int32_t(v[5]), t.height = int32_t(v[6]);
                    t.colour = uint32_t(colour);
                    ok = ok && Use(l, kSprite, v[2]);
                    L.tiles.push_back(t);
                } else if (k == "layer_sprite") {
                    // NAME SPRITE X Y [XSCALE YSCALE COLOUR SPEED SPEED_TYPE INDEX ANGLE]
                    RoomLayerSpriteSpec e;
                    long long v[3], colour = 0xFFFFFFFF, st = 0;
                    if (l.values.size() != 4 && l.values.size() != 11)
                        return Fail(l.number,
                                    "layer_sprite takes NAME SPRITE X Y [XSCALE YSCALE COLOUR SPEED SPEED_TYPE INDEX ANGLE]");
                    e.name = l.values[0] == "-" ? "" : l.values[0];
                    for (size_t i = 0; ok && i < 3; ++i) ok = Num(l, i + 1, &v[i]);
                    // The optional part is all or nothing: a line has 4 values or 11.
                    if (ok && l.values.size() == 11)
                        ok = Float(l, 4, &e.xscale) && Float(l, 5, &e.yscale) && Num(l, 6, &colour) &&
                             Float(l, 7, &e.speed) && Num(l, 8, &st) && Float(l, 9, &e.index) && Float(l, 10, &e.angle);
                    e.sprite = int32_t(v[0]), e.x = int32_t(v[1]), e.y = int32_t(v[2]);
                    e.colour = uint32_t(colour), e.speedType = int32_t(st);
                    ok = ok && Use(l, kSprite, v[0]);
                    L.sprites.push_back(e);
                } else if (k == "layer_tilemap") {
                    // TILESET WIDTH HEIGHT CELL... (cells row by row)
                    long long v[3];
                    if (l.values.size() < 3) return Fail(l.number, "layer_tilemap takes TILESET WIDTH HEIGHT CELL...");
                    for (size_t i = 0; ok && i < 3; ++i) ok = Num(l, i, &v[i]);
                    L.tileset = int32_t(v[0]), L.mapWidth = int32_t(v[1]), L.mapHeight = int32_t(v[2]);
                    // Cells follow the three size numbers row by row. With a width of 3, the cell
                    // in column 1 of row 2 is number 7, counted from 0, among them.
                    for (size_t i = 3; ok && i < l.values.size(); ++i) {
                        long long c;
                        ok = Num(l, i, &c);
                        L.cells.push_back(uint32_t(c));
                    }
                } else return Fail(l.number, "unknown ROOM key " + k);
            } else if (k == "layer_list_word") {
                uint32_t v;
                ok = Set(l, &v);
                r.layerListWord = v;
            } else return Fail(l.number, "unknown ROOM key " + k);
            if (!ok) return false;
        }
        w_->AddRoom(r);
        return true;
    }

    bool Timeline(Section& s) {
        TimelineSpec t;
        // As with rooms and objects, the dash keeps a number free and the rest of the section is
        // skipped.
        if (s.arg == "-") {
            t.present = false;
            w_->AddTimeline(t);
            return true;
        }
        t.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "moment") {
                long long time;
                // Stays -1, no code, when the second value is a dash. The moments are kept in the
                // order of the lines and are not sorted by time.
                int code = -1;
                ok = Count(l, 2) && Num(l, 0, &time) && (l.values[1] == "-" || Code(l, l.values[1], &code));
                t.moments.emplace_back(int32_t(time), code);
            } else if (k == "moment_count_word") {
                uint32_t v;
                ok = Set(l, &v);
                t.momentCountWord = v;
            } else return Fail(l.number, "unknown TMLN key " + k);
            if (!ok) return false;
        }
        w_->AddTimeline(t);
        return true;
    }

    bool Glob(Section& s) {
        for (const Line& l : s.lines) {
            int c = -1;
            if (l.key != "code" || !Count(l, 1)) return Fail(l.number, "GLOB takes code = NAME");
            if (!Code(l, l.values[0], &c)) return false;
            // Each line adds one entry, in the order written.
            w_->AddGlobalInit(c);
        }
        return true;
    }

    bool Tpag(Section& s) {
        for (const Line& l : s.lines) {
            if (l.key != "item" || !Count(l, 11)) return Fail(l.number, "TPAG takes item = 11 numbers");
            long long v[11];
            for (int i = 0; i < 11; ++i)
                if (!Num(l, i, &v[i])) return false;
            // The last number is the texture page. It is only noted here, so the TXTR section may
            // come after this one.
            Use(l, kPage, v[10]);
            // The numbers are cut to 16 bits each, in the order of the item's fields.
            w_->AddTexturePageItem({int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4]),
                                    int16_t(v[5]), int16_t(v[6]), int16_t(v[7]), int16_t(v[8]), int16_t(v[9]),
                                    int16_t(v[10])});
        }
        return true;
    }

    bool Txtr(Section& s) {
        for (const Line& l : s.lines) {
            long long flags, mips;
            if (l.key != "page" || !Count(l, 3)) return Fail(l.number, "TXTR takes page = FLAGS MIPS FILE");
            if (!Num(l, 0, &flags) || !Num(l, 1, &mips)) return false;
            TexturePageSpec p{uint32_t(flags), uint32_t(mips), {}};
            // A dash leaves the image empty; the page still takes its index, so items can point to
            // it.
            if (l.values[2] != "-" && !ReadFileBytes(l, l.values[2], &p.image)) return false;
            w_->AddTexturePage(p);
        }
        return true;
    }

    // Values of one key into a list of numbers.
    template <typename T>
    bool Numbers(const Line& l, size_t n, T* out) {
        // The exact count is checked first, so the loop cannot run past the end of out as long as
        // the caller's array has n places.
        if (!Count(l, n)) return false;
        for (size_t i = 0; i < n; ++i) {
            long long v;
            if (!Num(l, i, &v)) return false;
            out[i] = T(v);
        }
        return true;
    }
    // Reads an index into the TPAG table, or - for none. A negative number is refused at once, so
    // the dash is the only way to write no item.
    bool Item(const Line& l, const std::string& v, int* out) {
        if (v == "-") {
            *out = -1;
            return true;
        }
        char* end = nullptr;
        const long n = strtol(v.c_str(), &end, 0);
        if (v.empty() || *end || n < 0) return Fail(l.number, "'" + v + "' is not a TPAG item index or -");
        *out = int(n);
        return Use(l, kItem, n);
    }

    bool Sprite(Section& s) {
        SpriteSpec sp;
        if (s.arg.empty()) return Fail(s.number, "SPRT section needs a name (or - for an empty slot)");
        // Unlike an object or a room, an empty sprite slot goes on reading its lines, so its keys
        // must still be valid.
        sp.present = s.arg != "-";
        sp.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "size") {
                // Zeroed, because the two values are copied into the spec before a failed line
                // ends the loop below.
                int32_t v[2] = {};
                ok = Numbers(l, 2, v);
                sp.width = v[0];
                sp.height = v[1];
            } else if (k == "bbox") {
                int32_t v[4];
                ok = Numbers(l, 4, v);
                sp.bboxLeft = v[0];
                sp.bboxTop = v[1];
                sp.bboxRight = v[2];
                sp.bboxBottom = v[3];
            } else if (k == "origin") {
                int32_t v[2] = {};
                ok = Numbers(l, 2, v);
                sp.xOrigin = v[0];
                sp.yOrigin = v[1];
            } else if (k == "transparent") ok = Set(l, &sp.transparent);
            else if (k == "smooth") ok = Set(l, &sp.smooth);
            else if (k == "preload") ok = Set(l, &sp.preload);
            else if (k == "bbox_mode") ok = Set(l, &sp.bboxMode);
            else if (k == "collision") ok = Set(l, &sp.collision);
            else if (k == "layout") {
                if (!Count(l, 1)) return false;
                if (l.values[0] != "extended" && l.values[0] != "plain") return Fail(l.number, "layout is extended or plain");
                sp.extended = l.values[0] == "extended";
            } else if (k == "layout_version") ok = Set(l, &sp.layoutVersion);
            else if (k == "kind") {
                // The three words stand for 0, 1 and 2. Anything else must be a number, which lets
                // a description write a kind that has no word.
                if (!Count(l, 1)) return false;
                const std::string& v = l.values[0];
                if (v == "bitmap") sp.kind = 0;
                else if (v == "vector") sp.kind = 1;
                else if (v == "skeleton") sp.kind = 2;
                else ok = Set(l, &sp.kind);
            } else if (k == "speed") {
                long long type;
                if (!Count(l, 2) || !Num(l, 1, &type)) return false;
                sp.speed = strtof(l.values[0].c_str(), nullptr);
                sp.speedType = uint32_t(type);
            } else if (k == "frame") {
                for (const std::string& v : l.values) {
                    int item;
                    if (!Item(l, v, &item)) return false;
                    // Frames may be spread over several lines. Each value is one frame, and a dash
                    // makes a frame without an image.
                    sp.frames.push_back(item);
                }
            } else if (k == "mask") {
                // One mask: its rows as strings of 0 and 1, each as wide as the sprite.
                if (int(l.values.size()) != sp.height) return Fail(l.number, "mask takes one row per pixel row");
                std::vector<uint8_t> pixels;
                for (const std::string& row : l.values) {
                    // The size line has to come before the first mask, because the rows are
                    // measured against it. For a sprite of 4 x 2 a mask is two rows such as 0110
                    // and 1111.
                    if (int(row.size()) != sp.width || row.find_first_not_of("01") != std::string::npos)
                        return Fail(l.number, "mask rows are strings of 0 and 1 as wide as the sprite");
                    for (char c : row) pixels.push_back(c == '1');
                }
                // Each mask line is packed into one mask. Several lines give several masks, in
                // order.
                sp.masks.push_back(PackMask(sp.width, sp.height, pixels));
            } else if (k == "vector_version") ok = Set(l, &sp.vectorVersion);
            else if (k == "vector_item") {
                int item;
                if (!Count(l, 1) || !Item(l, l.values[0], &item)) return false;
                sp.vectorItems.push_back(item);
            } else if (k == "vector_file") ok = Count(l, 1) && ReadFileBytes(l, l.values[0], &sp.vectorData);
            else if (k == "vector_text") {
                // The readable form of the data that vector_file takes as finished bytes. The text
                // is parsed and built into the same field, so the later of the two lines wins.
                std::vector<uint8_t> bytes;
                if (!Count(l, 1) || !ReadFileBytes(l, l.values[0], &bytes)) return false;
                VectorDataSpec spec;
                std::string why;
                if (!ParseVectorText(std::string(bytes.begin(), bytes.end()), &spec, &why)) return Fail(l.number, why);
                sp.vectorData = BuildVectorData(spec);
            }
            else if (k == "skeleton_version") ok = Set(l, &sp.skeletonVersion);
            else if (k == "frame_count_word" || k == "mask_count_word" || k == "frame_offset_word") {
                uint32_t v = 0;
                if (!Set(l, &v)) return false;
                (k == "frame_count_word" ? sp.frameCountWord : k == "mask_count_word" ? sp.maskCountWord
                                                                                       : sp.rawFrameOffset) = v;
            }
            else if (k == "skeleton") {
                // Three files, then the width and height of the page. The files are read in the
                // order JSON, atlas, page image, and the first one missing ends the line.
                long long w = 0, h = 0;
                ok = Count(l, 5) && ReadFileBytes(l, l.values[0], &sp.skeletonJson) &&
                     ReadFileBytes(l, l.values[1], &sp.skeletonAtlas) && ReadFileBytes(l, l.values[2], &sp.skeletonPage) &&
                     Num(l, 3, &w) && Num(l, 4, &h);
                sp.skeletonPageWidth = uint32_t(w);
                sp.skeletonPageHeight = uint32_t(h);
            } else return Fail(l.number, "unknown SPRT key " + k);
            if (!ok) return false;
        }
        w_->AddSprite(sp);
        return true;
    }

    bool Background(Section& s) {
        BackgroundSpec bg;
        if (s.arg.empty()) return Fail(s.number, "BGND section needs a name (or - for an empty slot)");
        // The lines of an empty slot are still read, as with sprites, before the background is
        // added.
        bg.present = s.arg != "-";
        bg.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "transparent") ok = Set(l, &bg.transparent);
            else if (k == "smooth") ok = Set(l, &bg.smooth);
            else if (k == "preload") ok = Set(l, &bg.preload);
            else if (k == "item") ok = Count(l, 1) && Item(l, l.values[0], &bg.item);
            else if (k == "tile_version") ok = Set(l, &bg.tileVersion);
            else if (k == "tile_size") {
                // Two numbers, width and then height; tile_border takes its pair in the same way,
                // across and then down.
                uint32_t v[2] = {};
                ok = Numbers(l, 2, v);
                bg.tileWidth = v[0];
                bg.tileHeight = v[1];
            } else if (k == "tile_border") {
                uint32_t v[2] = {};
                ok = Numbers(l, 2, v);
                bg.tileBorderX = v[0];
                bg.tileBorderY = v[1];
            } else if (k == "tile_columns") ok = Set(l, &bg.tileColumns);
            else if (k == "frames_per_tile") ok = Set(l, &bg.framesPerTile);
            else if (k == "frame_length") ok = Set(l, &bg.frameLength);
            else if (k == "tile_count_word" || k == "item_offset_word") {
                uint32_t v = 0;
                if (!Set(l, &v)) return false;
                (k == "tile_count_word" ? bg.tileCountWord : bg.rawItemOffset) = v;
            }
            else if (k == "tiles") {
                // One value per entry, added to what earlier tiles lines gave, so a long list can
                // be split over lines.
                for (size_t i = 0; i < l.values.size() && ok; ++i) {
                    long long v = 0;
                    ok = Num(l, i, &v);
                    bg.tiles.push_back(uint32_t(v));
                }
            } else return Fail(l.number, "unknown BGND key " + k);
            if (!ok) return false;
        }
        w_->AddBackground(bg);
        return true;
    }

    bool Font(Section& s) {
        FontSpec f;
        if (s.arg.empty()) return Fail(s.number, "FONT section needs a name (or - for an empty slot)");
        f.present = s.arg != "-";
        f.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "face") {
                // The tokens are joined with single blanks, so Courier New needs no quotes. A name
                // with several blanks in a row does.
                for (const std::string& v : l.values) f.face += (f.face.empty() ? "" : " ") + v;
            }
            else if (k == "size") ok = Set(l, &f.size);
            else if (k == "bold") ok = Set(l, &f.bold);
            else if (k == "italic") ok = Set(l, &f.italic);
            else if (k == "range") ok = Set(l, &f.range);
            else if (k == "last") ok = Set(l, &f.last);
            else if (k == "item") ok = Count(l, 1) && Item(l, l.values[0], &f.item);
            else if (k == "item_offset_word" || k == "glyph_count_word") {
                uint32_t v = 0;
                if (!Set(l, &v)) return false;
                (k == "item_offset_word" ? f.rawItemOffset : f.glyphCountWord) = v;
            } else if (k == "scale") {
                // Whole numbers only, although the fields are floats: Num refuses a value with a
                // decimal point.
                long long v[2] = {};
                ok = Count(l, 2) && Num(l, 0, &v[0]) && Num(l, 1, &v[1]);
                f.scaleX = float(v[0]);
                f.scaleY = float(v[1]);
            } else if (k == "glyph") {
                // code x y width height shift offset [other amount]...
                if (l.values.size() < 7 || (l.values.size() - 7) % 2) return Fail(l.number, "glyph needs 7 numbers and kerning pairs");
                long long v[7];
                // The loop checks ok before each step, so after the first bad number the rest is
                // not read and the message stays that of the first.
                for (int i = 0; i < 7 && ok; ++i) ok = Num(l, size_t(i), &v[i]);
                FontGlyphSpec g{uint16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4]),
                                int16_t(v[5]), int16_t(v[6]), {}, {}};
                for (size_t i = 7; i + 1 < l.values.size() && ok; i += 2) {
                    long long o, a;
                    ok = Num(l, i, &o) && Num(l, i + 1, &a);
                    g.kerning.emplace_back(uint16_t(o), int16_t(a));
                }
                f.glyphs.push_back(g);
            } else return Fail(l.number, "unknown FONT key " + k);
            if (!ok) return false;
        }
        w_->AddFont(f);
        return true;
    }

    bool Path(Section& s) {
        PathSpec p;
        if (s.arg.empty()) return Fail(s.number, "PATH section needs a name (or - for an empty slot)");
        p.present = s.arg != "-";
        p.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            if (k == "kind") ok = Set(l, &p.kind);
            else if (k == "closed") ok = Set(l, &p.closed);
            else if (k == "precision") ok = Set(l, &p.precision);
            else if (k == "point") {
                // A point without a speed gets 100.
                float x = 0, y = 0, speed = 100;
                ok = (l.values.size() == 2 || l.values.size() == 3) && Float(l, 0, &x) && Float(l, 1, &y) &&
                     (l.values.size() == 2 || Float(l, 2, &speed));
                // Replaces the message of Float, so a wrong count and a bad number are reported in
                // the same way.
                if (!ok) return Fail(l.number, "point needs X Y [SPEED]");
                // The points lie flat in one list, three floats each: two points give six numbers,
                // and the second starts at position 3.
                p.points.insert(p.points.end(), {x, y, speed});
            } else if (k == "point_count_word") {
                uint32_t w;
                ok = Set(l, &w);
                p.pointCountWord = w;
            } else return Fail(l.number, "unknown PATH key " + k);
            if (!ok) return false;
        }
        w_->AddPath(p);
        return true;
    }

    // A shader: `type`, `attribute = NAME` (repeatable), `extended = VERSION`, and the two blobs of this
    // target: `vertex = TEXT` / `pixel = TEXT` make a blob whose byte code is TEXT (no tables);
    // `vertex_raw = TEXT` / `pixel_raw = TEXT` make the blob TEXT itself (a compiler's message).
    bool Shader(Section& s) {
        ShaderSpec sh;
        if (s.arg.empty()) return Fail(s.number, "SHDR section needs a name (or - for an empty slot)");
        sh.present = s.arg != "-";
        sh.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            // A key without a value gives an empty text, and only the first token counts, so
            // shader source with blanks has to be quoted.
            auto text = [&l]() { return l.values.empty() ? std::string() : l.values[0]; };
            // Wraps the text into a blob with BuildShaderBlob, leaving the other parts of the
            // blob's spec at their defaults.
            auto blob = [&text]() {
                ShaderBlobSpec b;
                const std::string t = text();
                b.byteCode.assign(t.begin(), t.end());
                return BuildShaderBlob(b);
            };
            if (k == "type") ok = Set(l, &sh.type);
            else if (k == "extended") ok = Set(l, &sh.extendedVersion);
            else if (k == "attribute") sh.attributes.push_back(text());
            else if (k == "vertex") sh.vertexBlob = blob();
            else if (k == "pixel") sh.pixelBlob = blob();
            else if (k == "vertex_raw" || k == "pixel_raw") {
                const std::string t = text();
                std::vector<uint8_t>& target = k == "vertex_raw" ? sh.vertexBlob : sh.pixelBlob;
                target.assign(t.begin(), t.end());
                // The raw form is the text itself and ends with a zero byte, which is added here
                // and must not be written in the description.
                target.push_back(0);
            } else return Fail(l.number, "unknown SHDR key " + k);
            if (!ok) return false;
        }
        w_->AddShader(sh);
        return true;
    }

    bool Sound(Section& s) {
        SoundSpec d;
        if (s.arg.empty()) return Fail(s.number, "SOND section needs a name (or - for an empty slot)");
        // The slot is handed over with its absent mark after its lines are read, so the sounds
        // behind it keep their numbers.
        d.absent = s.arg == "-";
        d.name = s.arg;
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            bool ok = true;
            // The type and file branches below use the comma operator: the text is stored and the
            // whole expression gives true, but only once Count has passed.
            if (k == "kind") ok = Set(l, &d.kind);
            else if (k == "type") ok = Count(l, 1) && (d.type = l.values[0], true);
            else if (k == "file") ok = Count(l, 1) && (d.file = l.values[0], true);
            else if (k == "volume") ok = Float(l, 0, &d.volume);
            else if (k == "group") ok = Set(l, &d.group);
            else if (k == "audo_index") ok = Set(l, &d.audoIndex);
            else if (k == "data") {
                std::vector<uint8_t> bytes;
                ok = Count(l, 1) && ReadFileBytes(l, l.values[0], &bytes);
                // The audio goes to the writer at once and its index replaces the one in the spec.
                // If a sound has both data and audo_index, the later line wins.
                if (ok) d.audoIndex = w_->AddAudio(std::move(bytes));
            } else return Fail(l.number, "unknown SOND key " + k);
            if (!ok) return false;
        }
        w_->AddSound(d);
        return true;
    }

    bool AudioGroups(Section& s) {
        for (const Line& l : s.lines) {
            if (l.key != "group" || !Count(l, 1)) return Fail(l.number, "AGRP takes group = NAME");
            // The order of the lines gives the groups their numbers, which the group key of a
            // sound refers to.
            w_->AddAudioGroup(l.values[0]);
        }
        return true;
    }

    bool RawChunk(Section& s) {
        // A tag is always four characters in the file, so a shorter or longer one cannot be
        // written.
        if (s.arg.size() != 4) return Fail(s.number, "CHUNK needs a four-character tag");
        // The lines below write straight into the chunk's body, in the order given. There is no
        // spec in between, so layout and counts are up to the description.
        Body& b = w_->AddChunk(s.arg);
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            long long v;
            if (k == "u8" || k == "u16" || k == "u32" || k == "i32" || k == "u64") {
                // One line may hold many numbers of the same width. The value i32 shares the
                // unsigned path, since the cast keeps the same 32 bits: -1 is written as
                // 0xFFFFFFFF.
                for (size_t i = 0; i < l.values.size(); ++i) {
                    if (!Num(l, i, &v)) return false;
                    if (k == "u8") b.U8(uint8_t(v));
                    else if (k == "u16") b.U16(uint16_t(v));
                    else if (k == "u64") b.U64(uint64_t(v));
                    else b.U32(uint32_t(v));
                }
            } else if (k == "f32") {
                for (const std::string& t : l.values) b.F32(strtof(t.c_str(), nullptr));
            } else if (k == "string") {
                // Writes a reference to each text, not its characters; the text itself goes into
                // the string table.
                for (const std::string& t : l.values) b.Ref(w_->String(t));
            } else if (k == "hex") {
                std::vector<uint8_t> bytes;
                if (!Hex(l, &bytes)) return false;
                b.Raw(bytes.data(), bytes.size());
            } else if (k == "file") {
                std::vector<uint8_t> bytes;
                if (!Count(l, 1) || !ReadFileBytes(l, l.values[0], &bytes)) return false;
                b.Raw(bytes.data(), bytes.size());
            } else return Fail(l.number, "unknown CHUNK key " + k);
        }
        return true;
    }

    // [EXTN name] (or [EXTN -], an empty slot): one extension package. `file = NAME INIT FINAL` starts a
    // file ("-" for no function), `function = NAME ID RETURN EXTERNAL [TYPE ...]` declares a function of
    // the last file; `second`, `third`, `file_kind`, `function_kind` and `arg_count_word` set the rest.
    bool Extension(Section& s) {
        ExtensionPackageSpec p;
        p.absent = s.arg == "-";
        if (!p.absent) p.name = s.arg;
        // Turns the dash into an empty text, so that no function can be told from a function's
        // name.
        auto none = [](const std::string& v) { return v == "-" ? std::string() : v; };
        for (const Line& l : s.lines) {
            const std::string& k = l.key;
            long long v = 0;
            if (k == "second") {
                if (!Text(l, &p.secondText)) return false;
            } else if (k == "third") {
                if (!Text(l, &p.thirdText)) return false;
            } else if (k == "file") {
                if (!Count(l, 3)) return false;
                ExtensionFileSpec f;
                f.fileName = none(l.values[0]);
                f.initFunction = none(l.values[1]);
                f.finalFunction = none(l.values[2]);
                p.files.push_back(f);
            } else if (k == "file_absent") {
                ExtensionFileSpec f;
                // A slot with nothing in it. It becomes the last file, so function lines after it
                // are refused until a real file line follows.
                f.absent = true;
                p.files.push_back(f);
            } else if (k == "file_kind") {
                if (p.files.empty()) return Fail(l.number, "file_kind before any file");
                if (!Set(l, &p.files.back().kind)) return false;
            } else if (k == "function") {
                // Functions attach to the last file line, so the order of the lines carries the
                // structure of the package.
                if (p.files.empty() || p.files.back().absent) return Fail(l.number, "function before any file");
                if (l.values.size() < 4) return Fail(l.number, "function = NAME ID RETURN EXTERNAL [TYPE ...]");
                ExtensionFunctionSpec f;
                f.name = l.values[0];
                long long id = 0, ret = 0;
                if (!Num(l, 1, &id) || !Num(l, 2, &ret)) return false;
                f.id = int32_t(id);
                f.returnType = int32_t(ret);
                f.externalName = none(l.values[3]);
                // The values from the fifth on are the argument types, one each. A function
                // without arguments simply has none.
                for (size_t i = 4; i < l.values.size(); ++i) {
                    if (!Num(l, i, &v)) return false;
                    f.argTypes.push_back(int32_t(v));
                }
                p.files.back().functions.push_back(f);
            } else if (k == "function_kind" || k == "arg_count_word") {
                if (p.files.empty() || p.files.back().functions.empty()) return Fail(l.number, k + " before any function");
                // Changes the function declared last, so the line must follow directly on the
                // function it belongs to or at least come before the next one.
                ExtensionFunctionSpec& f = p.files.back().functions.back();
                if (!Count(l, 1) || !Num(l, 0, &v)) return false;
                if (k == "function_kind") f.kind = int32_t(v);
                else f.argCountWord = uint32_t(v);
            } else return Fail(l.number, "unknown EXTN key " + k);
        }
        // Kept back until Run has assembled the code: CheckCalls looks through this list, and the
        // writer gets all packages together.
        extensions_.push_back(p);
        return true;
    }

    // What the packer itself is told: `damaged = 1` for a game damaged on purpose (its indices are
    // written as given). Nothing of it goes into the file.
    bool PackerSection(Section& s) {
        for (const Line& l : s.lines) {
            long long v = 0;
            if (l.key != "damaged") return Fail(l.number, "unknown PACKER key " + l.key);
            if (!Count(l, 1) || !Num(l, 0, &v)) return false;
            // The check of the indices comes after all sections, so this line works wherever it
            // stands in the description.
            damaged_ = v != 0;
        }
        return true;
    }

    bool Order(Section& s) {
        // Set even by an empty section, and it keeps Run from putting its own order in place when
        // there are extensions.
        orderGiven_ = true;
        std::vector<std::string> tags;
        for (const Line& l : s.lines) {
            if (l.key != "chunks") return Fail(l.number, "ORDER takes chunks = TAG ...");
            // Several chunks lines are joined into one list before it is handed over.
            tags.insert(tags.end(), l.values.begin(), l.values.end());
        }
        w_->SetChunkOrder(tags);
        return true;
    }

    std::string base_;
    AssetWriter* w_;
    // Name to code index, complete before the first handler runs.
    std::map<std::string, int> codeIndex_;
    // A vector and not a map, because the order of the entries is their numbering.
    std::vector<std::pair<std::string, PendingCode>> pendingCode_;
    bytecode::SymbolTables tables_;  // shared by every assembled entry of the game
    std::vector<ExtensionPackageSpec> extensions_;
    bool orderGiven_ = false;
    bool anyAsm_ = false;
    bool globalsGiven_ = false, instancesGiven_ = false, localsGiven_ = false;
    // Filled by Scripts and read by CheckCalls.
    std::set<std::string> scriptNames_;
    int assets_[kAssetKinds] = {};
    // True while the kind's table comes from the writer. One value per AssetKind, and a missing
    // one would start as false and switch off its check.
    bool counted_[kAssetKinds] = {true, true, true, true, true, true};
    std::vector<IndexUse> indexUses_;
    bool damaged_ = false;
    // Valid only once Run has read the header; until then it is 0.
    int mode_ = 0;
};
}  // namespace

// The way in for a description already in memory. The writer may hold assets before the call, and
// after a failure it may be partly filled, so it should then not be written. Both error and
// warnings may be null.
bool ParseAssetDescription(const std::string& text, const std::string& baseDir, AssetWriter* writer,
                           std::string* error, std::vector<std::string>* warnings) {
    std::vector<Section> sections;
    std::string why;
    if (!ParseSections(text, &sections, &why)) {
        if (error) *error = why;
        return false;
    }
    Reader r(baseDir.empty() ? "." : baseDir, writer);
    const bool ok = r.Run(sections);
    // Copied before the result is looked at, so the warnings found before an error are handed over
    // as well. A text that fails in ParseSections leaves the caller's list as it was.
    if (warnings) *warnings = r.warnings;
    if (!ok && error) *error = r.error;
    return ok;
}

// Reads, parses and writes in one call. The output file is not touched unless the whole
// description was read without an error.
bool PackFile(const std::string& descriptionPath, const std::string& outputPath, std::string* error,
              std::vector<std::string>* warnings) {
    std::ifstream f(descriptionPath, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + descriptionPath;
        return false;
    }
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t slash = descriptionPath.rfind('/');
    // Files named in the description are looked up beside it: for a/b/game.txt the folder is a/b,
    // and for a bare file name it is the working directory.
    const std::string base = slash == std::string::npos ? "." : descriptionPath.substr(0, slash);
    AssetWriter w;
    if (!ParseAssetDescription(text, base, &w, error, warnings)) return false;
    return w.WriteFile(outputPath, error);
}

}  // namespace packer
