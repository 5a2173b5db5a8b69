// Writes game asset files (a FORM container of chunks) with the same layouts the runner's loader
// reads (runner/asset_format.h). Tests build their fixtures with it:
//
//   packer::AssetWriter w;
//   w.header.gameName = "Min";
//   int c = w.AddCode({.name = "tkl_Script_a", .bytecode = bytes, .varRefs = {{8, "x"}}});
//   w.AddScript("a", c);
//   std::vector<uint8_t> file = w.Build();
//
// Chunks with no structured writer yet go in through AddChunk() with a Body, whose references to
// strings and to other labelled places are resolved to file offsets when the file is built.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace packer {

using Label = uint32_t;
constexpr Label kNoLabel = 0;  // references to it are written as 0 (none)

// The bytes of one chunk body, with references resolved at build time.
class Body {
public:
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(uint16_t(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v) { U32(uint32_t(v)); U32(uint32_t(v >> 32)); }
    void F32(float v);
    void Raw(const void* data, size_t n);
    void Zeros(size_t n) { bytes_.resize(bytes_.size() + n, 0); }
    void Align(size_t n) { while (bytes_.size() % n) bytes_.push_back(0); }
    // u32 file offset of a label (+ addend); 0 for kNoLabel.
    void Ref(Label target, int32_t addend = 0);
    // i32 distance from this field to the label.
    void RelRef(Label target);
    // The label names the current end of the body.
    void Bind(Label label);
    void PatchU32(size_t at, uint32_t v);

private:
    friend class AssetWriter;
    struct Fixup {
        size_t at;
        Label target;
        int32_t addend;
        bool relative;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<Label, size_t>> binds_;
};

// GEN8 fields. Strings left empty are written as "none" (0).
struct HeaderSpec {
    uint32_t tag = 0x384E4547;  // "GEN8"; GEN7 or GENL also possible
    uint8_t debuggerDisabled = 1;
    uint8_t bytecodeVersion = 17;
    std::string displayName = "game";
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint8_t gameIdExtra[16] = {};
    std::string gameName = "game";
    int32_t majorVersion = 2;
    int32_t windowWidth = 640, windowHeight = 480;
    uint32_t infoFlags = 0;
    std::string reservedString;
    uint64_t kept104 = 0;
    uint64_t featureBits = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t kept124 = 0;
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 60.0f;
};

struct OptionsSpec {
    bool newLayout = true;
    int32_t version = 2;
    uint64_t bits = 0x10;  // show cursor
    int32_t valueA = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t colourDepth = 0, resolution = 0, frequency = 0;
    int32_t valueB = 0, valueC = 0, valueD = 1;
    std::string optionText;
    std::vector<std::pair<std::string, std::string>> constants;
};

struct LanguageSpec {
    std::string name, region;
    std::vector<std::string> texts;  // one per entry
};

// One variable or function reference in a code entry's bytecode: the byte offset of the
// instruction; its operand word follows it and carries the chain. A typed variable reference
// names its VARI record by kind and id as well (newer bytecode): two locals of one name in
// different slots are two records. An untyped one joins the first record of its name.
struct CodeRef {
    uint32_t offset;
    std::string name;
    bool typed = false;
    int32_t kind = -6;
    int32_t id = -6;
};

struct CodeSpec {
    std::string name;
    std::vector<uint8_t> bytecode;  // assembled instructions
    uint16_t locals = 0;
    uint16_t argCount = 0;          // low 13 bits
    uint16_t flags = 0;             // top 3 bits of the argument word
    std::vector<CodeRef> varRefs;
    std::vector<CodeRef> funcRefs;
    int sharesWith = -1;            // code index whose bytecode this entry starts inside (newer bytecode)
    uint32_t startOffset = 0;       // start inside the shared bytecode
    std::vector<std::pair<uint32_t, std::string>> localNames;  // slot, name (FUNC code-locals)
};

struct VariableSpec {
    std::string name;
    int32_t kind = -1;
    int32_t id = -6;  // -6: resolved by name
};

struct TexturePageItemSpec {
    int16_t sourceX = 0, sourceY = 0, sourceW = 0, sourceH = 0;
    int16_t targetX = 0, targetY = 0, targetW = 0, targetH = 0;
    int16_t width = 0, height = 0;
    int16_t page = 0;
};

struct TexturePageSpec {
    uint32_t flags = 0;
    uint32_t mipLevels = 0;
    std::vector<uint8_t> image;  // PNG bytes
};

class AssetWriter {
public:
    HeaderSpec header;
    bool writeHeader = true;
    OptionsSpec options;
    bool writeOptions = false;
    std::vector<std::string> languageEntries;
    std::vector<LanguageSpec> languages;
    bool writeLanguages = false;
    int variGlobals = 0, variInstances = 0, variLocals = 0;

    Label NewLabel();
    // File offset of an interned string's characters (the text is placed in STRG).
    Label String(const std::string& text);
    // Index of a string in the STRG table (bytecode refers to strings by it).
    uint32_t StringIndex(const std::string& text);

    int AddCode(const CodeSpec& code);  // returns the code index
    void AddVariable(const VariableSpec& v) { variables_.push_back(v); }
    void AddFunction(const std::string& name);  // declared even without references
    int AddScript(const std::string& name, int codeIndex);  // -1 code index: absent entry (offset 0)
    void AddGlobalInit(int codeIndex) { globInits_.push_back(codeIndex); }
    int AddTexturePage(const TexturePageSpec& page);
    int AddTexturePageItem(const TexturePageItemSpec& item);
    // A chunk with a hand-built body, written after the structured chunks in the order added.
    Body& AddChunk(const std::string& tag);
    // Puts the chunks in this tag order (each tag once per occurrence); unnamed chunks follow.
    void SetChunkOrder(std::vector<std::string> tags) { order_ = std::move(tags); }

    // The whole file. An empty result with `error` filled when the description cannot be written.
    std::vector<uint8_t> Build(std::string* error = nullptr);
    bool WriteFile(const std::string& path, std::string* error = nullptr);

    int CodeCount() const { return int(code_.size()); }

private:
    struct Chunk {
        uint32_t tag;
        Body body;
    };
    struct Chain {
        std::string name;
        std::vector<std::pair<int, uint32_t>> refs;  // code index, offset in bytecode
    };
    void BuildHeader(Body& b);
    void BuildOptions(Body& b);
    void BuildLanguages(Body& b);
    void BuildCode(Body& b);
    void BuildVari(Body& b, std::vector<Chain>& chains);
    void BuildFunc(Body& b, std::vector<Chain>& chains);
    void BuildScripts(Body& b);
    void BuildGlob(Body& b);
    void BuildTpag(Body& b);
    void BuildTxtr(Body& b);
    void BuildStrings(Body& b);

    Label next_ = 1;
    std::vector<std::string> strings_;
    std::vector<Label> stringLabels_;
    std::vector<CodeSpec> code_;
    std::vector<Label> codeBlob_;      // label of each entry's bytecode
    std::vector<VariableSpec> variables_;
    std::vector<std::string> functions_;
    std::vector<std::pair<std::string, int>> scripts_;
    std::vector<int> globInits_;
    std::vector<TexturePageSpec> pages_;
    std::vector<TexturePageItemSpec> items_;
    std::deque<Chunk> extra_;
    std::vector<std::string> order_;
};

}  // namespace packer
