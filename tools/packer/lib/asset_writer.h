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
#include <optional>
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
    std::vector<CodeRef> varRefs{};
    std::vector<CodeRef> funcRefs{};
    int sharesWith = -1;            // code index whose bytecode this entry starts inside (newer bytecode)
    uint32_t startOffset = 0;       // start inside the shared bytecode
    std::vector<std::pair<uint32_t, std::string>> localNames{};  // slot, name (FUNC code-locals)
    int64_t recordedLength = -1;    // written in place of the bytecode's length (damaged files); -1: the length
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

// One event of an object: its type (0..14), subtype and code entry; codeIndex -1 writes the event with
// no action (no code).
struct ObjectEventSpec {
    int32_t type = 0;
    int32_t subtype = 0;
    int codeIndex = -1;
};

// An OBJT record; the layout follows header.bytecodeVersion (below 6: no physics block; 6 to 8: no
// friction, awake and kinematic words).
struct ObjectSpec {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name{};
    int32_t sprite = -1;
    bool marker = false;  // bit 31 of the sprite field
    bool visible = true, solid = false, persistent = false;
    int32_t depth = 0;
    int32_t parent = -1;
    int32_t mask = -1;
    bool usesPhysics = false, sensor = false;
    int32_t shape = 1;
    float density = 0.5f, restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
    bool awake = true, kinematic = false;
    std::vector<std::pair<float, float>> shapePoints{};
    std::vector<ObjectEventSpec> events{};
};

// A ROOM record: settings, creation code, the background, view, instance and tile lists, the physics
// block (read by the runner from bytecode version 6) and, from record format 2, the layer list with its
// layer records (background, instances, assets and tilemap layers).
struct RoomBackgroundSpec {
    int32_t visible = 0, foreground = 0, index = -1, x = 0, y = 0, htiled = 1, vtiled = 1, hspeed = 0, vspeed = 0,
            stretch = 0;
};
struct RoomViewSpec {
    int32_t enabled = 0, xview = 0, yview = 0, wview = 640, hview = 480, xport = 0, yport = 0, wport = 640,
            hport = 480, hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};
struct RoomInstanceSpec {
    int32_t x = 0, y = 0, object = 0, id = 0;
    int creationCode = -1;  // code indices, -1 none
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
    float angle = 0.0f;
    int preCreateCode = -1;
};
struct RoomTileSpec {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};
// One layer record of a format-2 room. `type`: 1 background, 2 instances, 3 assets, 4 tilemap (any
// other value writes the common part only).
struct RoomLayerTileSpec {
    int32_t x = 0, y = 0, sprite = -1, left = 0, top = 0, width = 0, height = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};
struct RoomLayerSpriteSpec {
    std::string name;  // empty: no name
    int32_t sprite = -1, x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float speed = 1.0f;
    int32_t speedType = 0;
    float index = 0.0f, angle = 0.0f;
};
struct RoomLayerSpec {
    std::string name;  // empty: no name
    int32_t id = 0, type = 0, depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    uint32_t visible = 1;
    // type 1
    uint32_t bgVisible = 1, bgForeground = 0, bgHtiled = 0, bgVtiled = 0, bgStretch = 0, bgColour = 0xFFFFFFFF;
    int32_t bgSprite = -1, bgSpeedType = 0;
    float bgIndex = 0, bgSpeed = 0;
    // type 2
    std::vector<int32_t> instances;
    // type 3
    std::vector<RoomLayerTileSpec> tiles;
    std::vector<RoomLayerSpriteSpec> sprites;
    // type 4: the cells as given (fewer than width x height make a damaged record)
    int32_t tileset = -1, mapWidth = 0, mapHeight = 0;
    std::vector<uint32_t> cells;
};
struct RoomSpec {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int creationCode = -1;  // code index
    uint32_t flags = 0;     // bit 0 views, bit 1 clear view background, bit 2 keep the display buffer
    uint32_t format = 1;    // the record format (flags bits 16-31)
    std::vector<RoomBackgroundSpec> backgrounds;
    std::vector<RoomViewSpec> views;
    std::vector<RoomInstanceSpec> instances;
    std::vector<RoomTileSpec> tiles;
    std::vector<RoomLayerSpec> layers;  // format 2
    bool physics = false;
    float gravityX = 0.0f, gravityY = 10.0f, pixelsToMetres = 0.1f;
    // Fixtures of broken files: written in place of the real values when set.
    std::optional<uint32_t> instanceListWord;   // the record's instance-list offset
    std::optional<uint32_t> instanceCountWord;  // the instance list's count
    std::optional<uint32_t> layerListWord;      // the record's layer-list offset
};

// One TMLN record: moments in the order given, each a time and the code its event runs.
struct TimelineSpec {
    bool present = true;
    std::string name;
    std::vector<std::pair<int32_t, int>> moments;  // time, code index (-1: an event without action)
    std::optional<uint32_t> momentCountWord;
};

// One SPRT record. Layout rules follow the loader: the extended layout (frame count -1) carries a
// layout version and a kind, and in new-version mode (GEN8 major version 2 or more) a playback speed and
// speed type; bitmap kind data start with a frame-count word in new-version mode when the record has not
// given a count (always so in the extended layout), and outside that mode an extended record holds no
// frames.
struct SpriteSpec {
    bool present = true;  // false: an empty slot (record offset 0)
    std::string name;
    int32_t width = 0, height = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    uint32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0;
    uint32_t collision = 0;  // 1 precise masks, 2 rotated rectangle
    int32_t xOrigin = 0, yOrigin = 0;
    bool extended = true;
    uint32_t layoutVersion = 1;
    uint32_t kind = 0;  // 0 bitmap, 1 vector, 2 skeleton
    float speed = 30.0f;
    uint32_t speedType = 0;
    std::vector<int> frames;                  // TPAG item indices, -1 for a frame without an image
    std::vector<std::vector<uint8_t>> masks;  // packed masks (PackMask)
    uint32_t vectorVersion = 8;
    std::vector<int> vectorItems;             // TPAG item indices of a version-8 vector sprite
    std::vector<uint8_t> vectorData;          // vector-shape data (a ".qds" file's bytes)
    uint32_t skeletonVersion = 1;
    std::vector<uint8_t> skeletonJson, skeletonAtlas, skeletonPage;  // plain texts: the writer scrambles them
    uint32_t skeletonPageWidth = 0, skeletonPageHeight = 0;
    // Fixtures of broken files: written in place of the real values when set.
    std::optional<uint32_t> frameCountWord;  // the frame-count word of the bitmap kind data
    std::optional<uint32_t> maskCountWord;
    std::optional<uint32_t> rawFrameOffset;  // every frame's page-item offset
};

// One BGND record. In new-version mode the record carries a tile-data version, and from version 2 the
// tile set with its table.
struct BackgroundSpec {
    bool present = true;
    std::string name;
    uint32_t transparent = 0, smooth = 0, preload = 1;
    int item = -1;  // TPAG item index, -1 for none
    uint32_t tileVersion = 2;
    uint32_t tileWidth = 0, tileHeight = 0, tileBorderX = 0, tileBorderY = 0, tileColumns = 0;
    uint32_t framesPerTile = 1;
    int64_t frameLength = 0;
    std::vector<uint32_t> tiles;            // tile count x frames per tile entries
    std::optional<uint32_t> tileCountWord;  // written in place of tiles.size() / frames per tile
    std::optional<uint32_t> rawItemOffset;
};

// A FONT record: the range word is written as given (bits 0-15 first character, 16-23 character set,
// 24-31 antialiasing level + 1); each glyph is {code, x, y, width, height, shift, offset} with its
// kerning pairs {other character, amount}.
struct FontGlyphSpec {
    uint16_t code = 0;
    int16_t x = 0, y = 0, width = 0, height = 0, shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;
    std::optional<uint32_t> kerningCountWord;  // written in place of kerning.size()
};
struct FontSpec {
    bool present = true;
    std::string name, face;
    uint32_t size = 12, bold = 0, italic = 0;
    uint32_t range = 32;
    uint32_t last = 127;
    int item = -1;  // TPAG item index, -1 for none
    float scaleX = 1, scaleY = 1;
    std::vector<FontGlyphSpec> glyphs;
    std::optional<uint32_t> glyphCountWord;  // written in place of glyphs.size()
    std::optional<uint32_t> rawItemOffset;
};

// One PATH record: kind (1 smooth), closed flag, precision and the control points {x, y, speed}.
struct PathSpec {
    bool present = true;
    std::string name;
    int32_t kind = 0;
    uint32_t closed = 0;
    int32_t precision = 4;
    std::vector<float> points;                // x, y, speed per point
    std::optional<uint32_t> pointCountWord;   // written in place of the point count (broken files)
};

// One compiled-shader blob: its reflection tables and byte code, written with every offset counted from
// the blob's first byte (the layout in src/gfx/shader_programs.h).
struct ShaderBlobSpec {
    struct ConstantBuffer {
        std::string name;
        uint32_t slot = 0, size = 0;
    };
    struct Uniform {
        std::string name;
        uint32_t buffer = 0, offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
    };
    struct Sampler {
        std::string name;
        uint32_t slot = 0;
    };
    struct Input {
        std::string semantic;
        uint32_t index = 0;
    };
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
    std::vector<uint8_t> byteCode;
};
std::vector<uint8_t> BuildShaderBlob(const ShaderBlobSpec& blob);

// One SHDR entry: name, type, the two blobs of this target (absent when empty) and the attribute names;
// `extendedVersion` >= 0 writes the extended layout with that version. An absent entry has offset 0.
struct ShaderSpec {
    bool present = true;
    std::string name;
    uint32_t type = 1;
    std::vector<uint8_t> vertexBlob, pixelBlob;
    std::vector<std::string> attributes;
    int32_t extendedVersion = -1;
};

// One SOND entry (36 bytes). `absent` writes an entry offset of 0. The group word is the audio group of
// the newer audio system (the legacy system reads it as the preload flag); `audoIndex` is the entry of
// the group's AUDO chunk that holds the sound's WAVE or Ogg bytes.
struct SoundSpec {
    std::string name;
    int32_t kind = 0;  // below 100: streamed when above 0; 101 plain WAVE; 103 decoded on load
    std::string type = ".wav";
    std::string file;
    uint32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    uint32_t group = 0;
    int32_t audoIndex = -1;
    bool absent = false;
};

// An audio-group file ("audiogroup<n>.dat"): a FORM image whose one chunk is AUDO with these entries,
// its offsets counted from the start of the file.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries);

// A packed collision mask from one byte (0 or 1) per pixel, row by row: each row takes ceil(width / 8)
// bytes, bit 7 of a row's first byte being column 0.
std::vector<uint8_t> PackMask(int width, int height, const std::vector<uint8_t>& pixels);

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
    // Code entries compiled into the program instead of the CODE chunk: code indices below this count
    // are valid references without an entry of their own.
    int compiledCodeCount = 0;

    Label NewLabel();
    // File offset of an interned string's characters (the text is placed in STRG).
    Label String(const std::string& text);
    // Index of a string in the STRG table (bytecode refers to strings by it).
    uint32_t StringIndex(const std::string& text);

    int AddCode(const CodeSpec& code);  // returns the code index
    void AddVariable(const VariableSpec& v) { variables_.push_back(v); }
    void AddFunction(const std::string& name);  // declared even without references
    // Code index -1: an absent entry (offset 0), or with `keepRecord` a named script asset without code.
    int AddScript(const std::string& name, int codeIndex, bool keepRecord = false);
    void AddGlobalInit(int codeIndex) { globInits_.push_back(codeIndex); }
    int AddTexturePage(const TexturePageSpec& page);
    int AddTexturePageItem(const TexturePageItemSpec& item);
    int AddObject(const ObjectSpec& object) {
        objects_.push_back(object);
        return int(objects_.size() - 1);
    }
    int AddRoom(const RoomSpec& room) {
        rooms_.push_back(room);
        return int(rooms_.size() - 1);
    }
    int AddTimeline(const TimelineSpec& timeline) {
        timelines_.push_back(timeline);
        return int(timelines_.size() - 1);
    }
    int AddSprite(const SpriteSpec& sprite);
    int AddBackground(const BackgroundSpec& background);
    int AddFont(const FontSpec& font) {
        fonts_.push_back(font);
        return int(fonts_.size() - 1);
    }
    int AddPath(const PathSpec& path) {
        paths_.push_back(path);
        return int(paths_.size() - 1);
    }
    int AddShader(const ShaderSpec& shader) {
        shaders_.push_back(shader);
        return int(shaders_.size() - 1);
    }
    // Sounds (SOND), audio groups (AGRP, written when a group is added) and the game's own sample data
    // (AUDO): each returns its index.
    int AddSound(const SoundSpec& sound) {
        sounds_.push_back(sound);
        return int(sounds_.size() - 1);
    }
    int AddAudioGroup(const std::string& name) {
        audioGroups_.push_back(name);
        return int(audioGroups_.size() - 1);
    }
    int AddAudio(std::vector<uint8_t> bytes) {
        audio_.push_back(std::move(bytes));
        return int(audio_.size() - 1);
    }
    // A chunk with a hand-built body, written after the structured chunks in the order added.
    Body& AddChunk(const std::string& tag);
    // Puts the chunks in this tag order (each tag once per occurrence); unnamed chunks follow.
    void SetChunkOrder(std::vector<std::string> tags) { order_ = std::move(tags); }

    // The whole file. An empty result with `error` filled when the description cannot be written.
    std::vector<uint8_t> Build(std::string* error = nullptr);
    bool WriteFile(const std::string& path, std::string* error = nullptr);

    int CodeCount() const { return int(code_.size()); }
    // How many entries these tables hold so far (empty slots included).
    int ObjectCount() const { return int(objects_.size()); }
    int SpriteCount() const { return int(sprites_.size()); }
    int BackgroundCount() const { return int(backgrounds_.size()); }
    int RoomCount() const { return int(rooms_.size()); }
    int TexturePageItemCount() const { return int(items_.size()); }
    int TexturePageCount() const { return int(pages_.size()); }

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
    void BuildFonts(Body& b);
    void BuildOptions(Body& b);
    void BuildLanguages(Body& b);
    void BuildCode(Body& b);
    void BuildVari(Body& b, std::vector<Chain>& chains);
    void BuildFunc(Body& b, std::vector<Chain>& chains);
    void BuildScripts(Body& b);
    void BuildGlob(Body& b);
    void BuildTpag(Body& b);
    void BuildTxtr(Body& b);
    void BuildSprites(Body& b);
    void BuildBackgrounds(Body& b);
    void BuildPaths(Body& b);
    void BuildShaders(Body& b);
    void BuildSounds(Body& b);
    void BuildAudioGroups(Body& b);
    void BuildAudio(Body& b);
    Label ItemLabel(int item) const;
    void BuildStrings(Body& b);
    void BuildObjects(Body& b);
    void BuildRooms(Body& b);
    void BuildTimelines(Body& b);
    void BuildAction(Body& b, int codeIndex);

    Label next_ = 1;
    std::vector<std::string> strings_;
    std::vector<Label> stringLabels_;
    std::vector<CodeSpec> code_;
    std::vector<Label> codeBlob_;      // label of each entry's bytecode
    std::vector<VariableSpec> variables_;
    std::vector<std::string> functions_;
    std::vector<std::pair<std::string, int>> scripts_;
    std::vector<bool> scriptRecordKept_;
    std::vector<int> globInits_;
    std::vector<TexturePageSpec> pages_;
    std::vector<TexturePageItemSpec> items_;
    std::vector<ObjectSpec> objects_;
    std::vector<RoomSpec> rooms_;
    std::vector<TimelineSpec> timelines_;
    std::vector<Label> itemLabels_;
    std::vector<SpriteSpec> sprites_;
    std::vector<BackgroundSpec> backgrounds_;
    std::vector<FontSpec> fonts_;
    std::vector<PathSpec> paths_;
    std::vector<ShaderSpec> shaders_;
    std::vector<SoundSpec> sounds_;
    std::vector<std::string> audioGroups_;
    std::vector<std::vector<uint8_t>> audio_;
    std::deque<Chunk> extra_;
    std::vector<std::string> order_;
};

// ---- EXTN: extension packages ----------------------------------------------------------------------
// One declared function: the name scripts use, its id, kind, return type (1 string, else real), the
// export's name and the argument types (1 string, else real). argCountWord, when set, is written as the
// argument count in place of the number of types (for damaged records).
struct ExtensionFunctionSpec {
    std::string name;
    int32_t id = 0;
    int32_t kind = 11;
    int32_t returnType = 2;
    std::string externalName;
    std::vector<int32_t> argTypes{};
    std::optional<uint32_t> argCountWord{};
};
// One file of a package (a shared object beside the game); `absent` writes a 0 offset for it.
struct ExtensionFileSpec {
    std::string fileName;
    std::string initFunction, finalFunction;
    int32_t kind = 1;
    std::vector<ExtensionFunctionSpec> functions{};
    bool absent = false;
};
// One package; `absent` writes a 0 offset in the package list.
struct ExtensionPackageSpec {
    std::string name;
    std::string secondText, thirdText;
    std::vector<ExtensionFileSpec> files{};
    bool absent = false;
};
// Adds the EXTN chunk holding these packages (empty texts are written as 0). The runner resolves
// extension function names when it reads FUNC, so a file that calls them puts EXTN before FUNC
// (SetChunkOrder; the packer's text form does so by itself).
void AddExtensions(AssetWriter& w, const std::vector<ExtensionPackageSpec>& packages);

}  // namespace packer
