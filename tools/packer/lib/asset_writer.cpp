/*
 * Turns the specs gathered by the Add calls into one binary file: a FORM header followed by tagged
 * chunks. Each Build function fills a Body with words and leaves a fixup wherever a file offset
 * belongs, because no offset is known until all bodies have their final size. Labels tie the two
 * sides together: Ref names a label, Bind says where it lies, and Build resolves them after laying
 * out the chunks. The string table is shared state that grows while the other bodies are built, so
 * its chunk is built last. The reference chains through the bytecode are patched at the very end,
 * on the finished file. Helpers beside the class make audio group files, shader blobs, packed
 * masks and the extension chunk.
 */
#include "packer/lib/asset_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "runner/asset_format.h"

namespace packer {
using namespace asset;

// ---- Body -----------------------------------------------------------------------------------------
void Body::U16(uint16_t v) {
    // Low byte first whatever the host's byte order, so 0x1234 goes out as 34 12.
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
}
void Body::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}
void Body::F32(float v) {
    uint32_t u;
    // Copies the bit pattern; a plain conversion to uint32_t would round 1.5 to 1 instead of
    // keeping the float's encoding.
    std::memcpy(&u, &v, 4);
    U32(u);
}
void Body::Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}
// Records the place first and then writes a zero placeholder. The order matters, because
// bytes_.size() must be the offset of the placeholder itself. Build later overwrites it with the
// label's file offset plus the addend, or leaves zero for kNoLabel.
void Body::Ref(Label target, int32_t addend) {
    fixups_.push_back({bytes_.size(), target, addend, false});
    U32(0);
}
// Like Ref, but Build stores the distance from this word to the target instead of the target's
// file offset.
void Body::RelRef(Label target) {
    fixups_.push_back({bytes_.size(), target, 0, true});
    U32(0);
}
// Binds to the current end of the body, so any Align has to come before this call, or the label
// would name the padding instead of the record.
void Body::Bind(Label label) { binds_.emplace_back(label, bytes_.size()); }
// Overwrites four bytes that must already have been written; the body does not grow here.
void Body::PatchU32(size_t at, uint32_t v) { StoreU32(bytes_.data() + at, v); }

// ---- AssetWriter ----------------------------------------------------------------------------------
Label AssetWriter::NewLabel() { return next_++; }

// Returns the index of the text, adding it on first use, so equal texts share one entry and one
// label. strings_ and stringLabels_ grow together and must stay parallel. The search is linear
// over the whole table.
uint32_t AssetWriter::StringIndex(const std::string& text) {
    for (size_t i = 0; i < strings_.size(); ++i)
        if (strings_[i] == text) return uint32_t(i);
    strings_.push_back(text);
    stringLabels_.push_back(NewLabel());
    return uint32_t(strings_.size() - 1);
}

// The label is bound by BuildStrings to the first character, not to the length word in front of
// it, so a Ref to it gives the offset of the text itself.
Label AssetWriter::String(const std::string& text) { return stringLabels_[StringIndex(text)]; }

// The returned index is what scripts, events, rooms and time lines use to name this code.
// codeBlob_ gets a label for the entry's bytecode at the same index, early enough for any builder
// to refer to it.
int AssetWriter::AddCode(const CodeSpec& code) {
    code_.push_back(code);
    codeBlob_.push_back(NewLabel());
    return int(code_.size() - 1);
}

// Declares a function name so that it gets a record even when no code refers to it. Repeats are
// dropped and the first position is kept.
void AssetWriter::AddFunction(const std::string& name) {
    if (std::find(functions_.begin(), functions_.end(), name) == functions_.end()) functions_.push_back(name);
}

// keepRecord matters when codeIndex is negative: BuildScripts then still writes a record instead
// of a zero offset in the table.
int AssetWriter::AddScript(const std::string& name, int codeIndex, bool keepRecord) {
    scripts_.emplace_back(name, codeIndex);
    scriptRecordKept_.push_back(keepRecord);
    return int(scripts_.size() - 1);
}

int AssetWriter::AddTexturePage(const TexturePageSpec& page) {
    pages_.push_back(page);
    return int(pages_.size() - 1);
}
// The label is made here, not in BuildTpag, so that ItemLabel can look it up for sprites,
// backgrounds and fonts.
int AssetWriter::AddTexturePageItem(const TexturePageItemSpec& item) {
    items_.push_back(item);
    itemLabels_.push_back(NewLabel());
    return int(items_.size() - 1);
}
int AssetWriter::AddSprite(const SpriteSpec& sprite) {
    sprites_.push_back(sprite);
    return int(sprites_.size() - 1);
}
int AssetWriter::AddBackground(const BackgroundSpec& background) {
    backgrounds_.push_back(background);
    return int(backgrounds_.size() - 1);
}
// An index out of range, such as -1 for no image, gives kNoLabel, which ends up as a zero offset
// in the file.
Label AssetWriter::ItemLabel(int item) const {
    return item >= 0 && size_t(item) < itemLabels_.size() ? itemLabels_[size_t(item)] : kNoLabel;
}

// Packs one byte per pixel into one bit per pixel, with each row starting on a new byte and the
// leftmost pixel in the highest bit. For a width of 10 a row takes (10 + 7) / 8 = 2 bytes, and the
// pixel at x = 9 sets 0x80 >> 1 = 0x40 in the second byte. Pixels beyond the end of the input stay
// clear, and a negative size gives an empty result.
std::vector<uint8_t> PackMask(int width, int height, const std::vector<uint8_t>& pixels) {
    const size_t rowBytes = (size_t(std::max(width, 0)) + 7) / 8;
    std::vector<uint8_t> out(rowBytes * size_t(std::max(height, 0)), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (size_t(y) * width + x < pixels.size() && pixels[size_t(y) * width + x])
                out[size_t(y) * rowBytes + size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
    return out;
}

// A tag shorter than four characters is padded with spaces and a longer one is cut. Every call
// adds a new chunk, even for a tag used before. The caller fills the returned body before Build
// runs.
Body& AssetWriter::AddChunk(const std::string& tag) {
    char t[4] = {' ', ' ', ' ', ' '};
    std::memcpy(t, tag.data(), std::min<size_t>(4, tag.size()));
    extra_.push_back({MakeTag(t), Body{}});
    return extra_.back().body;
}

namespace {
// An empty text becomes a zero offset here, whereas w.String("") would add a real empty string to
// the table and point to it.
Label LabelOrNone(AssetWriter& w, const std::string& s) { return s.empty() ? kNoLabel : w.String(s); }
}

// Lays the header out in a raw buffer at its fixed places, then copies it to the body piece by
// piece, replacing each string field by a reference. The two steps are needed because a fixup can
// be recorded only at the end of a Body, not in the middle of a byte buffer.
void AssetWriter::BuildHeader(Body& b) {
    const HeaderSpec& h = header;
    const int v = h.bytecodeVersion;
    const uint32_t rooms = uint32_t(h.roomOrder.size());
    // Where the room count and list lie depends on the bytecode version, so they are looked up
    // rather than taken from a constant.
    const gen8::RoomOrderPlace place = gen8::RoomOrderAt(v);
    uint64_t size = gen8::RequiredLength(v, h.majorVersion, rooms);
    // From version 14 a game speed float lies behind the room list, at a place that moves with the
    // number of rooms; the buffer must reach four bytes past its start.
    if (v >= 14) size = std::max<uint64_t>(size, gen8::GameSpeedAt(rooms) + 4);
    std::vector<uint8_t> raw(size, 0);
    // Fixed fields first, then the references are added as fixups at their places.
    raw[gen8::kDebuggerDisabled] = h.debuggerDisabled;
    raw[gen8::kBytecodeVersion] = h.bytecodeVersion;
    StoreU32(&raw[gen8::kLastInstanceId], h.lastInstanceId);
    StoreU32(&raw[gen8::kLastTileId], h.lastTileId);
    StoreU32(&raw[gen8::kGameId], h.gameId);
    std::memcpy(&raw[gen8::kGameIdExtra], h.gameIdExtra, gen8::kGameIdExtraSize);
    // The fields from here on exist from certain versions upward. The tests must agree with what
    // RequiredLength reserves, because the writes into raw are not bounds checked.
    if (gen8::HasNameAndMajor(v)) StoreI32(&raw[gen8::kMajorVersion], h.majorVersion);
    if (v >= 8) {
        StoreI32(&raw[gen8::kWindowWidth], h.windowWidth);
        StoreI32(&raw[gen8::kWindowHeight], h.windowHeight);
        StoreU32(&raw[gen8::kInfoFlags], h.infoFlags);
    }
    if (v >= 11) StoreU64(&raw[gen8::kKept104], h.kept104);
    if (v >= 12) StoreU64(&raw[gen8::kFeatureBits], h.featureBits);
    if (v >= 13) StoreU32(&raw[gen8::kSteamAppId], h.steamAppId);
    if (v >= 14) StoreU32(&raw[gen8::kKept124], h.kept124);
    StoreU32(&raw[place.count], rooms);
    for (uint32_t i = 0; i < rooms; ++i) StoreU32(&raw[place.list + 4 * i], h.roomOrder[i]);
    if (v >= 14) StoreF32(&raw[gen8::GameSpeedAt(rooms)], h.gameSpeed);

    struct StringField {
        uint32_t at;
        const std::string* text;
    };
    std::vector<StringField> fields = {{gen8::kDisplayName, &h.displayName}, {gen8::kConfigName, &h.configName}};
    if (gen8::HasNameAndMajor(v)) fields.push_back({gen8::kGameName, &h.gameName});
    if (v >= 10) fields.push_back({gen8::kReservedString, &h.reservedString});
    // The copy loop below moves forward only. With the fields out of order, f.at - pos would wrap
    // around as an unsigned value and Raw would read far past the buffer.
    std::sort(fields.begin(), fields.end(), [](auto& a, auto& c) { return a.at < c.at; });
    size_t pos = 0;
    for (const StringField& f : fields) {
        b.Raw(raw.data() + pos, f.at - pos);
        b.Ref(LabelOrNone(*this, *f.text));
        // Ref has already written the four bytes of this field, so the same four bytes of raw are
        // skipped; otherwise everything after them would shift.
        pos = f.at + 4;
    }
    // The rest after the last string field, including the room list when it lies there.
    b.Raw(raw.data() + pos, raw.size() - pos);
}

void AssetWriter::BuildOptions(Body& b) {
    const OptionsSpec& o = options;
    // Two layouts of the same settings: the newer one starts with a marker and keeps the switches
    // packed in one 64-bit word, the older one spends a whole word on each switch.
    if (o.newLayout) {
        b.U32(optn::kNewMarker);
        b.I32(o.version);
        b.U64(o.bits);
        b.I32(o.valueA);
        b.U32(o.windowColour);
        b.I32(o.colourDepth);
        b.I32(o.resolution);
        b.I32(o.frequency);
        b.I32(o.valueB);
        b.I32(o.valueC);
        b.Zeros(8);
        b.Ref(LabelOrNone(*this, o.optionText));
        b.I32(o.valueD);
    } else {
        // kOldWords gives the old layout word by word. An entry from 0 up to kBitCount names a bit
        // of o.bits: for entry 3, a bits value of 0x8 writes 1. Other entries name a value, and
        // one that matches none of the cases writes 0.
        for (int8_t what : optn::kOldWords) {
            int32_t v = 0;
            if (what >= 0 && what < optn::kBitCount) v = int32_t((o.bits >> what) & 1u);
            else if (what == optn::kOldValueA) v = o.valueA;
            else if (what == optn::kOldWindowColour) v = int32_t(o.windowColour);
            else if (what == optn::kOldColourDepth) v = o.colourDepth;
            else if (what == optn::kOldResolution) v = o.resolution;
            else if (what == optn::kOldFrequency) v = o.frequency;
            else if (what == optn::kOldValueB) v = o.valueB;
            else if (what == optn::kOldValueC) v = o.valueC;
            else if (what == optn::kOldValueD) v = o.valueD;
            // The text needs a fixup and so cannot pass through v like the numbers do.
            if (what == optn::kOldOptionText) b.Ref(LabelOrNone(*this, o.optionText));
            else b.I32(v);
        }
    }
    // The constants follow in both layouts as pairs of string references, the value being stored
    // as text too.
    b.U32(uint32_t(o.constants.size()));
    for (const auto& [name, value] : o.constants) {
        b.Ref(String(name));
        b.Ref(String(value));
    }
}

void AssetWriter::BuildLanguages(Body& b) {
    b.U32(0);
    b.U32(uint32_t(languages.size()));
    b.U32(uint32_t(languageEntries.size()));
    for (const std::string& e : languageEntries) b.Ref(String(e));
    for (const LanguageSpec& l : languages) {
        b.Ref(String(l.name));
        b.Ref(String(l.region));
        // Each language must have exactly one text per entry, since no count of its own is
        // written. Missing texts are filled with the empty string, and texts beyond the number of
        // entries are left out.
        for (size_t e = 0; e < languageEntries.size(); ++e)
            b.Ref(e < l.texts.size() ? String(l.texts[e]) : String(""));
    }
}

// In the newer format the records form one block and the bytecode follows after all of them; in
// the older format each entry's bytecode sits directly behind its length. In both cases codeBlob_
// is bound at the first byte of the bytecode, which BuildVari, BuildFunc and the chains in Build
// rely on.
void AssetWriter::BuildCode(Body& b) {
    // The version in the header spec picks the layout even when writeHeader is off and no header
    // chunk is written.
    const bool newer = header.bytecodeVersion >= kNewBytecodeVersion;
    std::vector<Label> entries;
    b.U32(uint32_t(code_.size()));
    for (size_t i = 0; i < code_.size(); ++i) {
        entries.push_back(NewLabel());
        b.Ref(entries.back());
    }
    for (size_t i = 0; i < code_.size(); ++i) {
        const CodeSpec& c = code_[i];
        b.Bind(entries[i]);
        b.Ref(String(c.name));
        // A sharing entry has no bytecode of its own; its record points at the owner's blob, with
        // startOffset saying where it begins.
        const bool shared = newer && c.sharesWith >= 0 && size_t(c.sharesWith) < code_.size();
        const size_t len = shared ? code_[c.sharesWith].bytecode.size() : c.bytecode.size();
        // recordedLength replaces the true length in the record when it is not negative. The bytes
        // written do not change with it.
        b.U32(c.recordedLength >= 0 ? uint32_t(c.recordedLength) : uint32_t(len));
        if (newer) {
            b.U16(c.locals);
            // The argument count takes the low 13 bits and the flags the 3 bits above: 2 arguments
            // with flags 1 give 0x2002. Higher bits of either are dropped.
            b.U16(uint16_t((c.argCount & 0x1FFF) | (c.flags << 13)));
            b.RelRef(shared ? codeBlob_[c.sharesWith] : codeBlob_[i]);
            b.U32(shared ? c.startOffset : 0);
        } else {
            b.Bind(codeBlob_[i]);
            b.Raw(c.bytecode.data(), c.bytecode.size());
            b.Align(4);
        }
    }
    if (newer) {
        for (size_t i = 0; i < code_.size(); ++i) {
            // The owner writes the shared bytes, so the blob label of a sharing entry stays
            // unbound. Sharing therefore goes one level deep: an entry that names another sharing
            // entry as its owner makes Build fail on an unplaced label.
            if (code_[i].sharesWith >= 0) continue;
            b.Bind(codeBlob_[i]);
            b.Raw(code_[i].bytecode.data(), code_[i].bytecode.size());
            b.Align(4);
        }
    }
}

namespace {
using RefList = std::vector<std::pair<int, uint32_t>>;  // code index, offset in its bytecode

// Where a reference lies in file order (shared entries point into their owner's bytecode).
std::pair<int, uint32_t> RefPlace(const std::vector<CodeSpec>& code, size_t i, const CodeRef& r) {
    // For example, if entry 3 shares with entry 1 from offset 0x40, its reference at offset 8
    // becomes the place (1, 0x48). Every later step works with such places, so shared code needs
    // no special case there.
    const CodeSpec& c = code[i];
    const bool shared = c.sharesWith >= 0 && size_t(c.sharesWith) < code.size();
    return shared ? std::make_pair(c.sharesWith, c.startOffset + r.offset) : std::make_pair(int(i), r.offset);
}

// References of every function name, in file order.
std::vector<std::pair<std::string, RefList>> CollectFunctionRefs(const std::vector<CodeSpec>& code) {
    std::vector<std::pair<std::string, RefList>> out;
    for (size_t i = 0; i < code.size(); ++i)
        for (const CodeRef& r : code[i].funcRefs) {
            // Names are kept in the order of first use, which is also the order in which BuildFunc
            // adds records for names that were not declared.
            auto it = std::find_if(out.begin(), out.end(), [&](auto& p) { return p.first == r.name; });
            if (it == out.end()) {
                out.push_back({r.name, {}});
                it = out.end() - 1;
            }
            it->second.push_back(RefPlace(code, i, r));
        }
    // Pairs compare by code index first and then by offset. That equals file order because
    // BuildCode writes the blobs in index order.
    for (auto& [name, refs] : out) std::sort(refs.begin(), refs.end());
    return out;
}
}  // namespace

// Groups the variable references by record and writes each record with its reference count and the
// place of the first one. The sorted places also go out through chains, because the links between
// them can be written only after the layout is known.
void AssetWriter::BuildVari(Body& b, std::vector<Chain>& chains) {
    const bool newer = header.bytecodeVersion >= kNewBytecodeVersion;
    struct Record {
        VariableSpec spec;
        RefList refs;
    };
    // The declared variables first, then one record per name (older bytecode) or per name, kind
    // and id (newer bytecode) that the code refers to.
    std::vector<Record> records;
    // Declared variables keep their order and get a record even when nothing refers to them.
    for (const VariableSpec& v : variables_) records.push_back({v, {}});
    for (size_t i = 0; i < code_.size(); ++i)
        for (const CodeRef& r : code_[i].varRefs) {
            auto it = std::find_if(records.begin(), records.end(), [&](const Record& rec) {
                // The name must match in any case. In the newer format a typed reference must also
                // match kind and id, so one name can have several records; an untyped reference
                // takes the first record with its name.
                if (rec.spec.name != r.name) return false;
                return !newer || !r.typed || (rec.spec.kind == r.kind && rec.spec.id == r.id);
            });
            if (it == records.end()) {
                // The new record goes to the end. A reference without a type is marked with
                // kResolveByName in both kind and id.
                records.push_back({{r.name, r.typed ? r.kind : vari::kResolveByName,
                                    r.typed ? r.id : vari::kResolveByName},
                                   {}});
                it = records.end() - 1;
            }
            it->refs.push_back(RefPlace(code_, i, r));
        }
    if (newer) {
        b.I32(variGlobals);
        b.I32(variInstances);
        b.I32(variLocals);
    }
    for (Record& rec : records) {
        // Must come before the first place is written below, because refs[0] has to be the start
        // of the chain.
        std::sort(rec.refs.begin(), rec.refs.end());
        b.Ref(String(rec.spec.name));
        if (newer) {
            b.I32(rec.spec.kind);
            b.I32(rec.spec.id);
        }
        // With no references the place is a plain zero; taking refs[0] of an empty list would be
        // undefined.
        b.U32(uint32_t(rec.refs.size()));
        if (rec.refs.empty()) b.U32(0);
        else b.Ref(codeBlob_[rec.refs[0].first], int32_t(rec.refs[0].second));
        // Empty lists are passed on too; the linking loop simply does nothing for them.
        chains.push_back({rec.spec.name, rec.refs});
    }
}

// Writes the declared functions first, then names that appear only in code. Unlike variables,
// functions are told apart by name alone in both formats.
void AssetWriter::BuildFunc(Body& b, std::vector<Chain>& chains) {
    const bool newer = header.bytecodeVersion >= kNewBytecodeVersion;
    auto refs = CollectFunctionRefs(code_);
    std::vector<std::string> names = functions_;
    for (auto& [name, list] : refs)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    // The record count is written in the newer format only, where another list follows the
    // function records in the same chunk.
    if (newer) b.U32(uint32_t(names.size()));
    for (const std::string& n : names) {
        auto it = std::find_if(refs.begin(), refs.end(), [&](auto& p) { return p.first == n; });
        const std::vector<std::pair<int, uint32_t>> none;
        const auto& list = it == refs.end() ? none : it->second;
        b.Ref(String(n));
        b.U32(uint32_t(list.size()));
        if (list.empty()) b.U32(0);
        else b.Ref(codeBlob_[list[0].first], int32_t(list[0].second));
        chains.push_back({n, list});
    }
    if (!newer) return;
    // One entry per code entry, in the same order and including those without named locals, so the
    // count always equals the number of code entries.
    b.U32(uint32_t(code_.size()));
    for (const CodeSpec& c : code_) {
        b.U32(uint32_t(c.localNames.size()));
        b.Ref(String(c.name));
        for (const auto& [slot, name] : c.localNames) {
            b.U32(slot);
            b.Ref(String(name));
        }
    }
}

void AssetWriter::BuildScripts(Body& b) {
    std::vector<Label> entries;
    b.U32(uint32_t(scripts_.size()));
    for (const auto& s : scripts_) {
        // entries.size() is the index of the current script, since one label is added per pass; it
        // must be read before the push_back below.
        const bool kept = scriptRecordKept_[entries.size()];
        // A script without code gets a zero offset unless its record was asked for. The slot
        // remains in the table, so the indices of the scripts after it do not move.
        entries.push_back(s.second < 0 && !kept ? kNoLabel : NewLabel());
        b.Ref(entries.back());
    }
    for (size_t i = 0; i < scripts_.size(); ++i) {
        if (entries[i] == kNoLabel) continue;
        b.Bind(entries[i]);
        b.Ref(String(scripts_[i].first));
        // A kept script without code stores its negative index as is: -1 becomes 0xFFFFFFFF.
        b.U32(uint32_t(scripts_[i].second));
    }
}

void AssetWriter::BuildGlob(Body& b) {
    b.U32(uint32_t(globInits_.size()));
    for (int c : globInits_) b.U32(uint32_t(c));
}

// Each record is 11 16-bit values, 22 bytes, with no padding between records. The labels bound
// here are the ones ItemLabel hands to other chunks, so a sprite that refers to an item needs this
// chunk in the file.
void AssetWriter::BuildTpag(Body& b) {
    b.U32(uint32_t(items_.size()));
    for (size_t i = 0; i < items_.size(); ++i) b.Ref(itemLabels_[i]);
    for (size_t i = 0; i < items_.size(); ++i) {
        const TexturePageItemSpec& t = items_[i];
        b.Bind(itemLabels_[i]);
        for (int16_t v : {t.sourceX, t.sourceY, t.sourceW, t.sourceH, t.targetX, t.targetY, t.targetW, t.targetH,
                          t.width, t.height, t.page})
            b.I16(v);
    }
    b.Align(4);
}

void AssetWriter::BuildObjects(Body& b) {
    const int version = header.bytecodeVersion;
    std::vector<Label> records;
    b.U32(uint32_t(objects_.size()));
    for (const ObjectSpec& o : objects_) {
        // An object that is not present keeps its slot with a zero offset, so object indices stay
        // valid. The other tables with a present flag work the same way.
        records.push_back(o.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ObjectSpec& o = objects_[i];
        if (!o.present) continue;
        b.Bind(records[i]);
        b.Ref(LabelOrNone(*this, o.name));
        // The marker uses the top bit of the sprite word: sprite 5 with the marker set is written
        // as 0x80000005.
        b.U32(uint32_t(o.sprite) | (o.marker ? 0x80000000u : 0u));
        b.U32(o.visible);
        b.U32(o.solid);
        b.I32(o.depth);
        b.U32(o.persistent);
        b.I32(o.parent);
        b.I32(o.mask);
        if (version >= 6) {
            b.U32(o.usesPhysics);
            b.U32(o.sensor);
            b.I32(o.shape);
            b.F32(o.density);
            b.F32(o.restitution);
            b.I32(o.collisionGroup);
            b.F32(o.linearDamping);
            b.F32(o.angularDamping);
            // The point count stands before the fields added in version 9, while the points
            // themselves come after them, so the order here cannot be simplified.
            b.U32(uint32_t(o.shapePoints.size()));
            if (version >= 9) {
                b.F32(o.friction);
                b.U32(o.awake);
                b.U32(o.kinematic);
            }
            for (const auto& [x, y] : o.shapePoints) {
                b.F32(x);
                b.F32(y);
            }
        }
        // Event list: one list per type up to the highest type used.
        int32_t types = 0;
        // Events of types 0 and 3 give four lists, with types 1 and 2 written as empty ones. No
        // events give no list at all. Build has already refused negative types, which would match
        // no list and vanish.
        for (const ObjectEventSpec& e : o.events) types = std::max(types, e.type + 1);
        b.U32(uint32_t(types));
        std::vector<Label> lists;
        for (int32_t t = 0; t < types; ++t) {
            lists.push_back(NewLabel());
            b.Ref(lists.back());
        }
        for (int32_t t = 0; t < types; ++t) {
            b.Bind(lists[size_t(t)]);
            // Collects pointers into o.events in their given order, so events of one type keep the
            // order in which they were added.
            std::vector<const ObjectEventSpec*> of;
            for (const ObjectEventSpec& e : o.events)
                if (e.type == t) of.push_back(&e);
            b.U32(uint32_t(of.size()));
            std::vector<Label> entries;
            for (size_t k = 0; k < of.size(); ++k) {
                entries.push_back(NewLabel());
                b.Ref(entries.back());
            }
            for (size_t k = 0; k < of.size(); ++k) {
                b.Bind(entries[k]);
                b.I32(of[k]->subtype);
                // An event without code still gets its record and subtype, with an action count of
                // zero.
                if (of[k]->codeIndex < 0) {
                    b.U32(0);  // no action
                    continue;
                }
                const Label action = NewLabel();
                b.U32(1);
                b.Ref(action);
                // The action record: only its code index (+32) is read.
                b.Bind(action);
                b.Zeros(32);
                b.I32(of[k]->codeIndex);
            }
        }
    }
}

void AssetWriter::BuildRooms(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(rooms_.size()));
    for (const RoomSpec& r : rooms_) {
        // Room slots are kept for rooms that are not present, so room indices do not shift.
        records.push_back(r.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    const Label empty = NewLabel();  // one empty list serves every empty list of every room
    // A list: count, then one offset per entry; each entry's record follows the list.
    auto list = [&](size_t n, const std::optional<uint32_t>& countWord, auto&& entry) {
        // countWord replaces only the count that is written; the loops below still write n offsets
        // and n records.
        b.U32(countWord ? *countWord : uint32_t(n));
        std::vector<Label> entries;
        for (size_t k = 0; k < n; ++k) {
            entries.push_back(NewLabel());
            b.Ref(entries.back());
        }
        for (size_t k = 0; k < n; ++k) {
            b.Bind(entries[k]);
            entry(k);
        }
    };
    for (size_t i = 0; i < rooms_.size(); ++i) {
        const RoomSpec& r = rooms_[i];
        if (!r.present) continue;
        // The list labels are made before the room record is written, since the record refers
        // forward to lists that come after it. Comparing with the shared empty label later decides
        // whether a list has to be written.
        const Label bgs = r.backgrounds.empty() ? empty : NewLabel();
        const Label views = r.views.empty() ? empty : NewLabel();
        // A given count word forces a list of the room's own even without instances; the shared
        // empty list holds a plain zero and could not carry it.
        const Label insts = r.instances.empty() && !r.instanceCountWord ? empty : NewLabel();
        const Label tiles = r.tiles.empty() ? empty : NewLabel();
        const Label layers = r.layers.empty() ? empty : NewLabel();
        b.Bind(records[i]);
        b.Ref(LabelOrNone(*this, r.name));
        b.Ref(LabelOrNone(*this, r.caption));
        b.I32(r.width);
        b.I32(r.height);
        b.I32(r.speed);
        b.U32(r.persistent);
        b.U32(r.colour);
        b.U32(r.showColour);
        b.I32(r.creationCode);
        // The format goes into the upper half of the flags word: flags 1 with format 2 give
        // 0x00020001.
        b.U32((r.flags & 0xFFFFu) | (r.format << 16));
        b.Ref(bgs);
        b.Ref(views);
        // A given word replaces the offset of the list in the record. The instances themselves are
        // still written below.
        if (r.instanceListWord) b.U32(*r.instanceListWord);
        else b.Ref(insts);
        b.Ref(tiles);
        b.U32(r.physics);
        b.Zeros(16);  // physics top, left, right, bottom: not read
        b.F32(r.gravityX);
        b.F32(r.gravityY);
        b.F32(r.pixelsToMetres);
        // The layer field exists from format 2 on, so older rooms have a shorter fixed part.
        if (r.format >= 2) {
            if (r.layerListWord) b.U32(*r.layerListWord);
            else b.Ref(layers);
        }
        if (bgs != empty) {
            b.Bind(bgs);
            list(r.backgrounds.size(), std::nullopt, [&](size_t k) {
                const RoomBackgroundSpec& g = r.backgrounds[k];
                for (int32_t v : {g.visible, g.foreground, g.index, g.x, g.y, g.htiled, g.vtiled, g.hspeed, g.vspeed,
                                  g.stretch})
                    b.I32(v);
            });
        }
        if (views != empty) {
            b.Bind(views);
            list(r.views.size(), std::nullopt, [&](size_t k) {
                const RoomViewSpec& v = r.views[k];
                for (int32_t x : {v.enabled, v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport,
                                  v.hborder, v.vborder, v.hspeed, v.vspeed, v.object})
                    b.I32(x);
            });
        }
        if (insts != empty) {
            b.Bind(insts);
            list(r.instances.size(), r.instanceCountWord, [&](size_t k) {
                const RoomInstanceSpec& d = r.instances[k];
                b.I32(d.x);
                b.I32(d.y);
                b.I32(d.object);
                b.I32(d.id);
                b.I32(d.creationCode);
                b.F32(d.xscale);
                b.F32(d.yscale);
                b.U32(d.colour);
                b.F32(d.angle);
                b.I32(d.preCreateCode);
            });
        }
        if (tiles != empty) {
            b.Bind(tiles);
            list(r.tiles.size(), std::nullopt, [&](size_t k) {
                const RoomTileSpec& t = r.tiles[k];
                for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) b.I32(v);
                b.F32(t.xscale);
                b.F32(t.yscale);
                b.U32(t.colour);
            });
        }
        if (layers != empty) {
            b.Bind(layers);
            list(r.layers.size(), std::nullopt, [&](size_t k) {
                const RoomLayerSpec& L = r.layers[k];
                b.Ref(LabelOrNone(*this, L.name));
                b.I32(L.id);
                b.I32(L.type);
                b.I32(L.depth);
                b.F32(L.x);
                b.F32(L.y);
                b.F32(L.hspeed);
                b.F32(L.vspeed);
                b.U32(L.visible);
                // The fields after visible depend on the layer type, and a type other than 1 to 4
                // writes nothing more.
                if (L.type == 1) {
                    b.U32(L.bgVisible);
                    b.U32(L.bgForeground);
                    b.I32(L.bgSprite);
                    b.U32(L.bgHtiled);
                    b.U32(L.bgVtiled);
                    b.U32(L.bgStretch);
                    b.U32(L.bgColour);
                    b.F32(L.bgIndex);
                    b.F32(L.bgSpeed);
                    b.I32(L.bgSpeedType);
                } else if (L.type == 2) {
                    // These are ids of instances, not positions in the room's instance list; the
                    // ids are written as given.
                    b.U32(uint32_t(L.instances.size()));
                    for (int32_t id : L.instances) b.I32(id);
                } else if (L.type == 3) {
                    // Both offsets have to stand next to each other before either list begins, so
                    // both labels are needed up front.
                    const Label tl = NewLabel(), sl = NewLabel();
                    b.Ref(tl);
                    b.Ref(sl);
                    b.Bind(tl);
                    list(L.tiles.size(), std::nullopt, [&](size_t t) {
                        const RoomLayerTileSpec& e = L.tiles[t];
                        // Two zero words take the places after the height, keeping the scale and
                        // colour at their positions.
                        for (int32_t v : {e.x, e.y, e.sprite, e.left, e.top, e.width, e.height, 0, 0}) b.I32(v);
                        b.F32(e.xscale);
                        b.F32(e.yscale);
                        b.U32(e.colour);
                    });
                    b.Bind(sl);
                    list(L.sprites.size(), std::nullopt, [&](size_t t) {
                        const RoomLayerSpriteSpec& e = L.sprites[t];
                        b.Ref(LabelOrNone(*this, e.name));
                        b.I32(e.sprite);
                        b.I32(e.x);
                        b.I32(e.y);
                        b.F32(e.xscale);
                        b.F32(e.yscale);
                        b.U32(e.colour);
                        b.F32(e.speed);
                        b.I32(e.speedType);
                        b.F32(e.index);
                        b.F32(e.angle);
                    });
                } else if (L.type == 4) {
                    b.I32(L.tileset);
                    b.I32(L.mapWidth);
                    b.I32(L.mapHeight);
                    // No cell count is written; the map width and height before the cells are the
                    // only words that tell how many there are.
                    for (uint32_t c : L.cells) b.U32(c);
                }
            });
        }
    }
    // Bound once, after all rooms. It must be bound even if no room uses it differently, because
    // every empty list of any room refers here.
    b.Bind(empty);
    b.U32(0);
}

// Writes the action list of one time line moment: a count of zero, or a count of one, an offset
// and a record with the code index. It has the same form as the lists BuildObjects writes for its
// events.
void AssetWriter::BuildAction(Body& b, int codeIndex) {
    if (codeIndex < 0) {
        b.U32(0);  // no action
        return;
    }
    const Label action = NewLabel();
    b.U32(1);
    b.Ref(action);
    // The action record: only its code index (+32) is read.
    b.Bind(action);
    b.Zeros(32);
    b.I32(codeIndex);
}

void AssetWriter::BuildTimelines(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(timelines_.size()));
    for (const TimelineSpec& t : timelines_) {
        records.push_back(t.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < timelines_.size(); ++i) {
        const TimelineSpec& t = timelines_[i];
        if (!t.present) continue;
        b.Bind(records[i]);
        b.Ref(LabelOrNone(*this, t.name));
        // The given count word changes the stored number only; the pairs below always follow
        // t.moments.
        b.U32(t.momentCountWord ? *t.momentCountWord : uint32_t(t.moments.size()));
        std::vector<Label> events;
        for (const auto& m : t.moments) {
            // The pairs of moment and offset form one unbroken table, and the action lists follow
            // after it. That is why the labels are collected first and bound in a second loop.
            events.push_back(NewLabel());
            b.I32(m.first);
            b.Ref(events.back());
        }
        for (size_t k = 0; k < t.moments.size(); ++k) {
            b.Bind(events[k]);
            BuildAction(b, t.moments[k].second);
        }
    }
}

// Writes the offsets, then all page records, then all images, so the small records stay together
// ahead of the bulky data.
void AssetWriter::BuildTxtr(Body& b) {
    const bool newer = header.majorVersion >= 2;
    std::vector<Label> records, images;
    b.U32(uint32_t(pages_.size()));
    for (size_t i = 0; i < pages_.size(); ++i) {
        records.push_back(NewLabel());
        images.push_back(NewLabel());
        b.Ref(records.back());
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
        b.Bind(records[i]);
        b.U32(pages_[i].flags);
        if (newer) b.U32(pages_[i].mipLevels);
        b.Ref(images[i]);
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Padding goes before the bind, so the label names the first byte of the image rather than
        // the filler behind the previous one.
        b.Align(4);
        b.Bind(images[i]);
        b.Raw(pages_[i].image.data(), pages_[i].image.size());
        if (pages_[i].image.empty()) b.U8(0);  // an image offset always names a byte of the file
    }
    b.Align(4);
}

// Writes a common part for every sprite and then one of three bodies, chosen by kind: image frames
// with masks, vector data, or a skeleton. A sprite that is not extended is always treated as kind
// 0.
void AssetWriter::BuildSprites(Body& b) {
    using namespace sprt;
    const bool newMode = header.majorVersion >= 2;
    std::vector<Label> records;
    b.U32(uint32_t(sprites_.size()));
    for (const SpriteSpec& s : sprites_) {
        records.push_back(s.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < sprites_.size(); ++i) {
        const SpriteSpec& s = sprites_[i];
        if (!s.present) continue;
        // Masks and other raw data can end at any byte, so the next record is realigned before its
        // label is bound.
        b.Align(4);
        b.Bind(records[i]);
        b.Ref(String(s.name));
        for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) b.I32(v);
        for (uint32_t v : {s.transparent, s.smooth, s.preload}) b.U32(v);
        b.I32(s.bboxMode);
        b.U32(s.collision);
        b.I32(s.xOrigin);
        b.I32(s.yOrigin);
        uint32_t kind = 0;
        if (s.extended) {
            // kExtended takes the place where a plain sprite has its frame count, so this one word
            // tells the two layouts apart.
            b.I32(kExtended);
            b.U32(s.layoutVersion);
            b.U32(s.kind);
            kind = s.kind;
            if (newMode) {
                b.F32(s.speed);
                b.U32(s.speedType);
            }
        } else {
            b.I32(int32_t(s.frames.size()));
        }
        if (kind == 0) {
            const size_t countSoFar = s.extended ? 0 : s.frames.size();
            // A plain sprite with 3 frames has already written its 3 and goes straight to the
            // offsets. An extended one in new mode writes its count here and then the offsets. A
            // plain one without frames in new mode gets a second count word after its zero.
            size_t written = s.frames.size();
            if (newMode && countSoFar == 0) b.U32(s.frameCountWord.value_or(uint32_t(s.frames.size())));
            else if (s.extended) written = 0;  // outside new-version mode an extended record holds no frames
            for (size_t f = 0; f < written; ++f) {
                // The raw offset, when given, is repeated for every frame in place of the
                // reference to its texture page item.
                if (s.rawFrameOffset) b.U32(*s.rawFrameOffset);
                else b.Ref(ItemLabel(s.frames[f]));
            }
            b.U32(s.maskCountWord.value_or(uint32_t(s.masks.size())));
            // Masks are written back to back without a size of their own; their length has to
            // follow from data stored elsewhere in the record.
            for (const auto& m : s.masks) b.Raw(m.data(), m.size());
        } else if (kind == 1) {
            b.U32(s.vectorVersion);
            // The list of page items exists only from kVectorPageItemsFrom on; with older versions
            // the vector data follows the version word directly.
            if (s.vectorVersion >= kVectorPageItemsFrom) {
                b.U32(uint32_t(s.vectorItems.size()));
                for (int item : s.vectorItems) b.Ref(ItemLabel(item));
            }
            b.Raw(s.vectorData.data(), s.vectorData.size());
        } else if (kind == 2) {
            b.U32(s.skeletonVersion);
            // All three lengths come before any of the data, since the three blocks follow each
            // other without separators.
            b.U32(uint32_t(s.skeletonJson.size()));
            b.U32(uint32_t(s.skeletonAtlas.size()));
            b.U32(uint32_t(s.skeletonPage.size()));
            b.U32(s.skeletonPageWidth);
            b.U32(s.skeletonPageHeight);
            // The two texts go in scrambled, as the loader expects them.
            std::vector<uint8_t> json = s.skeletonJson, atlas = s.skeletonAtlas;
            // Works on the copies, so the spec keeps its readable texts and a second Build gives
            // the same result. The page image below goes out as it is.
            SkeletonScramble(json.data(), json.size());
            SkeletonScramble(atlas.data(), atlas.size());
            b.Raw(json.data(), json.size());
            b.Raw(atlas.data(), atlas.size());
            b.Raw(s.skeletonPage.data(), s.skeletonPage.size());
        }
    }
    b.Align(4);
}

void AssetWriter::BuildBackgrounds(Body& b) {
    using namespace bgnd;
    const bool newMode = header.majorVersion >= 2;
    std::vector<Label> records;
    b.U32(uint32_t(backgrounds_.size()));
    for (const BackgroundSpec& g : backgrounds_) {
        records.push_back(g.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < backgrounds_.size(); ++i) {
        const BackgroundSpec& g = backgrounds_[i];
        if (!g.present) continue;
        b.Align(4);
        b.Bind(records[i]);
        b.Ref(String(g.name));
        b.U32(g.transparent);
        b.U32(g.smooth);
        b.U32(g.preload);
        if (g.rawItemOffset) b.U32(*g.rawItemOffset);
        else b.Ref(ItemLabel(g.item));
        // The record ends here outside new mode, and below if the tile version is too low. The
        // next record starts with its own Align, so leaving early is fine.
        if (!newMode) continue;
        b.U32(g.tileVersion);
        if (g.tileVersion < kTileSetVersion) continue;
        const uint32_t perTile = g.framesPerTile;
        // The count is in tiles while the array holds one word per frame: 12 words with 3 frames
        // per tile make 4 tiles. With zero frames per tile the count is 0, which avoids dividing
        // by zero.
        const uint32_t count = g.tileCountWord.value_or(perTile ? uint32_t(g.tiles.size() / perTile) : 0);
        for (uint32_t v : {g.tileWidth, g.tileHeight, g.tileBorderX, g.tileBorderY, g.tileColumns, perTile, count})
            b.U32(v);
        b.U32(0);  // not read
        b.U64(uint64_t(g.frameLength));
        for (uint32_t t : g.tiles) b.U32(t);
    }
    b.Align(4);
}

void AssetWriter::BuildFonts(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(fonts_.size()));
    for (const FontSpec& f : fonts_) {
        records.push_back(f.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < fonts_.size(); ++i) {
        const FontSpec& f = fonts_[i];
        if (!f.present) continue;
        b.Align(4);
        b.Bind(records[i]);
        b.Ref(String(f.name));
        b.Ref(String(f.face));
        for (uint32_t v : {f.size, f.bold, f.italic, f.range, f.last}) b.U32(v);
        // A raw offset is written unchanged; otherwise the item's label is used, with zero for an
        // index out of range.
        if (f.rawItemOffset) b.U32(*f.rawItemOffset);
        else b.Ref(ItemLabel(f.item));
        b.F32(f.scaleX);
        b.F32(f.scaleY);
        b.U32(f.glyphCountWord.value_or(uint32_t(f.glyphs.size())));
        std::vector<Label> glyphs;
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            // The glyph table needs all its offsets in front of the first glyph, whose size varies
            // with its kerning pairs: 16 bytes plus 4 per pair, so 24 bytes with two pairs.
            glyphs.push_back(NewLabel());
            b.Ref(glyphs.back());
        }
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphSpec& gl = f.glyphs[g];
            b.Bind(glyphs[g]);
            b.U16(gl.code);
            for (int16_t v : {gl.x, gl.y, gl.width, gl.height, gl.shift, gl.offset}) b.I16(v);
            // The count is a 16-bit field, so a larger count word loses its upper half.
            b.U16(uint16_t(gl.kerningCountWord.value_or(uint32_t(gl.kerning.size()))));
            for (const auto& k : gl.kerning) {
                b.U16(k.first);
                b.I16(k.second);
            }
        }
    }
    // The character map and the closing word the format carries after the records (not read).
    for (int c = 0; c < 256; ++c) b.U16(uint16_t(c < 128 ? c : 63));
    b.U32(0);
}

void AssetWriter::BuildPaths(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(paths_.size()));
    for (const PathSpec& p : paths_) {
        records.push_back(p.present ? NewLabel() : kNoLabel);
        b.Ref(records.back());
    }
    for (size_t i = 0; i < paths_.size(); ++i) {
        const PathSpec& p = paths_[i];
        if (!p.present) continue;
        b.Align(4);
        b.Bind(records[i]);
        b.Ref(String(p.name));
        b.U32(uint32_t(p.kind));
        b.U32(p.closed);
        b.U32(uint32_t(p.precision));
        // Points are stored flat with three floats each, so 12 floats are counted as 4 points.
        b.U32(p.pointCountWord.value_or(uint32_t(p.points.size() / 3)));
        for (float v : p.points) b.F32(v);
    }
    b.Align(4);
}

void AssetWriter::BuildSounds(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(sounds_.size()));
    for (const SoundSpec& s : sounds_) {
        // Sounds carry an absent flag, the reverse of the present flag of the other specs, so the
        // test is turned round.
        records.push_back(s.absent ? kNoLabel : NewLabel());
        b.Ref(records.back());
    }
    for (size_t i = 0; i < sounds_.size(); ++i) {
        const SoundSpec& s = sounds_[i];
        if (s.absent) continue;
        b.Bind(records[i]);
        b.Ref(String(s.name));
        b.I32(s.kind);
        b.Ref(String(s.type));
        b.Ref(String(s.file));
        b.U32(s.effects);
        b.F32(s.volume);
        b.F32(s.pan);
        b.U32(s.group);
        b.I32(s.audoIndex);
    }
}

void AssetWriter::BuildAudioGroups(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(audioGroups_.size()));
    for (size_t i = 0; i < audioGroups_.size(); ++i) {
        records.push_back(NewLabel());
        b.Ref(records.back());
    }
    for (size_t i = 0; i < audioGroups_.size(); ++i) {
        b.Bind(records[i]);
        b.Ref(String(audioGroups_[i]));
    }
}

// Each entry is a length word followed by the bytes, starting on a multiple of four. The order of
// audio_ is the order of the table, so inserting an entry shifts the index of those after it.
void AssetWriter::BuildAudio(Body& b) {
    std::vector<Label> records;
    b.U32(uint32_t(audio_.size()));
    for (size_t i = 0; i < audio_.size(); ++i) {
        records.push_back(NewLabel());
        b.Ref(records.back());
    }
    for (size_t i = 0; i < audio_.size(); ++i) {
        b.Align(4);
        b.Bind(records[i]);
        b.U32(uint32_t(audio_[i].size()));
        b.Raw(audio_[i].data(), audio_[i].size());
    }
    b.Align(4);
}

// Makes a complete separate file with an audio chunk as its only content, independent of the
// writer and its labels. One entry of 5 bytes starts at offset 24, after 16 bytes of headers, the
// count and one table word. Length and data end at 33, padding brings the file to 36, and the
// stored sizes are 28 for FORM and 20 for AUDO.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> f;
    auto u32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
    };
    // Takes an index instead of a pointer, because f may move in memory whenever it grows.
    auto patch = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    u32(0x4D524F46u);  // FORM
    u32(0);
    u32(0x4F445541u);  // AUDO
    u32(0);
    u32(uint32_t(entries.size()));
    // Remembers where the offset table starts; its words are zero until each entry's place is
    // known.
    const size_t table = f.size();
    for (size_t i = 0; i < entries.size(); ++i) u32(0);
    for (size_t i = 0; i < entries.size(); ++i) {
        while (f.size() % 4) f.push_back(0);
        // Comes after the padding and before the length word, so the offset names the length, not
        // the data.
        patch(table + 4 * i, uint32_t(f.size()));
        u32(uint32_t(entries[i].size()));
        f.insert(f.end(), entries[i].begin(), entries[i].end());
    }
    while (f.size() % 4) f.push_back(0);
    // Both sizes leave out their own headers: 8 bytes for FORM, and 8 more for the chunk header
    // inside it. The final padding is counted, so this must follow it.
    patch(4, uint32_t(f.size() - 8));
    patch(12, uint32_t(f.size() - 16));
    return f;
}

void AssetWriter::BuildStrings(Body& b) {
    std::vector<Label> lengths;
    b.U32(uint32_t(strings_.size()));
    // The table points to the length word while the labels lie on the text, hence the negative
    // addend. Other chunks refer to the text directly.
    for (size_t i = 0; i < strings_.size(); ++i) b.Ref(stringLabels_[i], -int32_t(kStringLengthPrefix));
    for (size_t i = 0; i < strings_.size(); ++i) {
        b.Align(4);
        // The length does not include the closing zero: "abc" is stored as 3 followed by four
        // bytes.
        b.U32(uint32_t(strings_[i].size()));
        b.Bind(stringLabels_[i]);
        b.Raw(strings_[i].data(), strings_[i].size());
        b.U8(0);
    }
    b.Align(4);
}

// Checks the indices, builds every body, orders the chunks, assigns offsets, fills in the fixups
// and finally links the reference chains. Any failure returns an empty vector, with the reason in
// error if the caller passed one.
std::vector<uint8_t> AssetWriter::Build(std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::vector<uint8_t>{};
    };
    for (const CodeSpec& c : code_) {
        // Must stand before the reference checks, which use sharesWith as an index into code_.
        if (c.sharesWith >= int(code_.size())) return fail("code entry " + c.name + " shares an unknown entry");
        for (const auto* list : {&c.varRefs, &c.funcRefs})
            for (const CodeRef& r : *list) {
                const size_t len = c.sharesWith >= 0 ? code_[c.sharesWith].bytecode.size() - c.startOffset
                                                     : c.bytecode.size();
                // The whole span of a reference has to fit, because linking later overwrites its
                // operand word in place. The sum is taken in 64 bits so that a huge offset cannot
                // wrap round and pass.
                if (uint64_t(r.offset) + kRefSpan > len)
                    return fail("reference to " + r.name + " lies outside the bytecode of " + c.name);
            }
    }
    // Code indices may also name code outside this writer, up to compiledCodeCount: with 10
    // entries here and a count of 25, indices up to 24 are accepted. Negative ones pass all the
    // checks below, as they mean no code.
    const int codeLimit = std::max(int(code_.size()), compiledCodeCount);
    for (const ObjectSpec& o : objects_)
        for (const ObjectEventSpec& e : o.events) {
            if (e.type < 0 || e.type > 14) return fail("object " + o.name + " has an event of type " + std::to_string(e.type));
            if (e.codeIndex >= codeLimit) return fail("object " + o.name + " names an unknown code entry");
        }
    for (const RoomSpec& r : rooms_) {
        bool bad = r.creationCode >= codeLimit;
        for (const RoomInstanceSpec& d : r.instances)
            bad = bad || d.creationCode >= codeLimit || d.preCreateCode >= codeLimit;
        if (bad) return fail("room " + r.name + " names an unknown code entry");
    }
    for (const TimelineSpec& t : timelines_)
        for (const auto& m : t.moments)
            if (m.second >= codeLimit) return fail("time line " + t.name + " names an unknown code entry");
    std::vector<Chunk> chunks;
    std::vector<Chain> varChains, funcChains;
    // The returned reference is good only until the next add, since the vector may move its
    // chunks. Each builder therefore finishes before the next chunk is added.
    auto add = [&chunks](uint32_t tag) -> Body& {
        chunks.push_back({tag, Body{}});
        return chunks.back().body;
    };
    // Build every body before STRG, which gathers the strings the others asked for.
    if (writeHeader) BuildHeader(add(header.tag));
    if (writeOptions) BuildOptions(add(kTagOPTN));
    if (writeLanguages) BuildLanguages(add(kTagLANG));
    if (!scripts_.empty()) BuildScripts(add(kTagSCPT));
    if (!globInits_.empty()) BuildGlob(add(kTagGLOB));
    const bool anyCode = !code_.empty();
    if (anyCode) BuildCode(add(kTagCODE));
    // Code brings the variable and function chunks with it even if it refers to nothing.
    if (anyCode || !variables_.empty()) BuildVari(add(kTagVARI), varChains);
    if (anyCode || !functions_.empty()) BuildFunc(add(kTagFUNC), funcChains);
    if (!items_.empty()) BuildTpag(add(kTagTPAG));
    if (!pages_.empty()) BuildTxtr(add(kTagTXTR));
    if (!sprites_.empty()) BuildSprites(add(kTagSPRT));
    if (!backgrounds_.empty()) BuildBackgrounds(add(kTagBGND));
    if (!fonts_.empty()) BuildFonts(add(kTagFONT));
    if (!paths_.empty()) BuildPaths(add(kTagPATH));
    if (!shaders_.empty()) BuildShaders(add(kTagSHDR));
    if (!objects_.empty()) BuildObjects(add(kTagOBJT));
    if (!timelines_.empty()) BuildTimelines(add(kTagTMLN));
    if (!rooms_.empty()) BuildRooms(add(kTagROOM));
    if (!sounds_.empty()) BuildSounds(add(MakeTag("SOND")));
    if (!audioGroups_.empty()) BuildAudioGroups(add(MakeTag("AGRP")));
    if (!audio_.empty()) BuildAudio(add(MakeTag("AUDO")));
    // These are copied rather than moved, so extra_ is still there for another Build. Their bodies
    // were filled earlier, so their strings are already in the table.
    for (const Chunk& c : extra_) chunks.push_back(c);
    // Any String call after this point would add a text that is missing from the finished table.
    BuildStrings(add(kTagSTRG));

    // Each tag in order_ takes the first chunk with that tag not yet used, so naming a tag twice
    // takes two chunks. Chunks CODE, VARI, STRG with the order STRG, CODE come out as STRG, CODE,
    // VARI. Moving them is possible here because no offset has been assigned yet.
    if (!order_.empty()) {
        std::vector<Chunk> sorted;
        std::vector<bool> used(chunks.size(), false);
        for (const std::string& t : order_) {
            const uint32_t tag = t.size() == 4 ? MakeTag(t.c_str()) : 0;
            for (size_t i = 0; i < chunks.size(); ++i)
                if (!used[i] && chunks[i].tag == tag) {
                    sorted.push_back(chunks[i]);
                    used[i] = true;
                    break;
                }
        }
        // Chunks that order_ does not name are kept and follow in the order they were built.
        for (size_t i = 0; i < chunks.size(); ++i)
            if (!used[i]) sorted.push_back(chunks[i]);
        chunks.swap(sorted);
    }

    // Layout: every label gets its file offset.
    std::vector<int64_t> where(next_, -1);
    uint64_t pos = kFormHeaderSize;
    std::vector<uint64_t> bodyAt;
    for (const Chunk& c : chunks) {
        bodyAt.push_back(pos + kChunkHeaderSize);
        // A label's file offset is the start of its chunk, plus the chunk header, plus its place
        // in the body. Labels that nobody binds keep -1, which the fixup loop detects.
        for (const auto& [label, at] : c.body.binds_) where[label] = int64_t(pos + kChunkHeaderSize + at);
        pos += kChunkHeaderSize + c.body.Size();
    }
    // Offsets and sizes are stored in 32 bits, so a larger file could not be addressed.
    if (pos > 0xFFFFFFFFull) return fail("the file would exceed 4 GiB");
    std::vector<uint8_t> file(pos);
    std::memcpy(file.data(), "FORM", 4);
    StoreU32(file.data() + 4, uint32_t(pos - kFormHeaderSize));
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        uint8_t* h = file.data() + bodyAt[i] - kChunkHeaderSize;
        StoreU32(h, c.tag);
        StoreU32(h + 4, uint32_t(c.body.Size()));
        if (c.body.Size()) std::memcpy(h + kChunkHeaderSize, c.body.Bytes().data(), c.body.Size());
        for (const Body::Fixup& f : c.body.fixups_) {
            uint8_t* at = file.data() + bodyAt[i] + f.at;
            // A missing target is a valid case and gives zero; a label that was made but never
            // bound is an error and stops the build just below.
            if (f.target == kNoLabel) {
                StoreU32(at, 0);
                continue;
            }
            if (f.target >= where.size() || where[f.target] < 0) return fail("a reference names no place");
            const int64_t target = where[f.target] + f.addend;
            // A relative reference counts from its own word: a word at 1000 with its target at
            // 1600 stores 600.
            StoreU32(at, f.relative ? uint32_t(int32_t(target - int64_t(bodyAt[i] + f.at))) : uint32_t(target));
        }
    }
    // Reference chains: each operand word holds the distance to the next reference.
    const bool newer = header.bytecodeVersion >= kNewBytecodeVersion;
    // Links the references of each name through their operand words. References at 500, 540 and
    // 600 store 40, 60 and 0. For variables the distance must leave the top bits of the operand
    // alone, 4 in the newer format and 3 in the older; for functions it fills the whole word. This
    // has to run after the bodies are copied, as it changes the bytecode inside the file.
    auto link = [&](const std::vector<Chain>& chains, bool whole) {
        for (const Chain& ch : chains)
            for (size_t k = 0; k < ch.refs.size(); ++k) {
                const int64_t at = where[codeBlob_[ch.refs[k].first]] + ch.refs[k].second;
                // The last reference uses its own place as the next one, which gives a distance of
                // zero. The count in the record tells how many links there are.
                const int64_t next =
                    k + 1 < ch.refs.size() ? where[codeBlob_[ch.refs[k + 1].first]] + ch.refs[k + 1].second : at;
                const uint32_t dist = uint32_t(next - at);
                uint8_t* w = file.data() + at + kRefOperand;
                const uint32_t mask = whole ? 0xFFFFFFFFu : (newer ? 0x0FFFFFFFu : 0x1FFFFFFFu);
                // Keeps the bits outside the mask: an operand of 0xA0000000 with a distance of 40
                // becomes 0xA0000028.
                StoreU32(w, (LoadU32(w) & ~mask) | (dist & mask));
            }
    };
    link(varChains, false);
    link(funcChains, true);
    return file;
}

bool AssetWriter::WriteFile(const std::string& path, std::string* error) {
    std::vector<uint8_t> data = Build(error);
    // Empty data can only mean failure, as a successful Build holds at least the FORM header and
    // the string chunk. Since the output is opened after this test, a failed build leaves an
    // existing file untouched.
    if (data.empty()) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered data may be written only at that point.
    if (fclose(f) != 0 || !ok) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}


// All offsets inside the blob count from its own start, so it can be placed anywhere in the asset
// file without fixups. With one sampler named "tex" and nothing else but byte code, the table is
// at 52, its row ends at 64, the text lies at 64 and the byte code starts at 68.
std::vector<uint8_t> BuildShaderBlob(const ShaderBlobSpec& blob) {
    // Header (52 bytes), the four tables, the texts, then the byte code.
    std::vector<uint8_t> out(52, 0);
    auto put = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto word = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // Text offsets are unknown until all tables are complete, so each row notes the place of its
    // first word here and leaves a zero there.
    std::vector<std::pair<size_t, std::string>> texts;  // where a text's offset goes, and the text
    put(4, uint32_t(blob.buffers.size()));
    put(8, uint32_t(blob.uniforms.size()));
    put(12, uint32_t(blob.samplers.size()));
    put(20, uint32_t(blob.inputs.size()));
    put(24, uint32_t(blob.byteCode.size()));
    // The offset of an empty table stays zero, as with the other three and the byte code.
    if (!blob.buffers.empty()) put(28, uint32_t(out.size()));
    for (const auto& b : blob.buffers) {
        texts.push_back({out.size(), b.name});
        word(0), word(b.slot), word(0), word(0), word(b.size);
    }
    if (!blob.uniforms.empty()) put(32, uint32_t(out.size()));
    for (const auto& u : blob.uniforms) {
        texts.push_back({out.size(), u.name});
        word(0), word(u.buffer), word(u.offset), word(u.size), word(u.kind), word(u.columns), word(u.rows), word(u.elements);
    }
    if (!blob.samplers.empty()) put(36, uint32_t(out.size()));
    for (const auto& smp : blob.samplers) {
        texts.push_back({out.size(), smp.name});
        word(0), word(smp.slot), word(0);
    }
    if (!blob.inputs.empty()) put(44, uint32_t(out.size()));
    for (const auto& in : blob.inputs) {
        texts.push_back({out.size(), in.semantic});
        word(0), word(in.index), word(0), word(0), word(0);
    }
    for (const auto& t : texts) {
        // The offset is stored before the text is appended, while out.size() is still its start.
        // Equal names are written once for each use.
        put(t.first, uint32_t(out.size()));
        out.insert(out.end(), t.second.begin(), t.second.end());
        out.push_back(0);
    }
    if (!blob.byteCode.empty()) {
        // Nothing is padded here: the byte code begins right after the last text, at whatever
        // offset that is.
        put(48, uint32_t(out.size()));
        out.insert(out.end(), blob.byteCode.begin(), blob.byteCode.end());
    }
    return out;
}

void AssetWriter::BuildShaders(Body& b) {
    b.U32(uint32_t(shaders_.size()));
    std::vector<Label> entries;
    for (const ShaderSpec& s : shaders_) {
        entries.push_back(s.present ? NewLabel() : kNoLabel);
        b.Ref(entries.back());
    }
    for (size_t i = 0; i < shaders_.size(); ++i) {
        const ShaderSpec& s = shaders_[i];
        if (!s.present) continue;
        b.Bind(entries[i]);
        // An empty blob gets no label, so its offset is zero and no data is written for it below.
        const Label vertex = s.vertexBlob.empty() ? kNoLabel : NewLabel();
        const Label pixel = s.pixelBlob.empty() ? kNoLabel : NewLabel();
        b.Ref(String(s.name));
        // The top bit of the type word says that a version word follows the attributes; it must be
        // set under the same condition as the block that writes it.
        b.U32(s.type | (s.extendedVersion >= 0 ? 0x80000000u : 0u));
        for (int k = 0; k < 6; ++k) b.U32(0);
        b.Ref(vertex);
        b.Ref(pixel);
        b.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) b.Ref(String(a));
        if (s.extendedVersion >= 0) {
            b.U32(uint32_t(s.extendedVersion));
            // The blocks add up: version 1 has 32 zero bytes after it, version 2 has 32 + 16 = 48,
            // and version 0 has none.
            if (s.extendedVersion >= 1) b.Zeros(32);
            if (s.extendedVersion >= 2) b.Zeros(16);
        }
        if (vertex != kNoLabel) {
            b.Bind(vertex);
            b.Raw(s.vertexBlob.data(), s.vertexBlob.size());
            // Padding after the vertex blob puts the pixel blob's label on a multiple of four
            // again.
            b.Align(4);
        }
        if (pixel != kNoLabel) {
            b.Bind(pixel);
            b.Raw(s.pixelBlob.data(), s.pixelBlob.size());
            b.Align(4);
        }
    }
}

namespace {
Label TextOrNone(AssetWriter& w, const std::string& text) { return text.empty() ? kNoLabel : w.String(text); }
}  // namespace

// Writes the extension chunk straight into the writer, so it must be called before Build. An empty
// list still gives a chunk holding a zero count, and a second call would add a second chunk.
void AddExtensions(AssetWriter& w, const std::vector<ExtensionPackageSpec>& packages) {
    // The reference stays usable throughout because the code below makes labels and strings but
    // adds no further chunk.
    Body& b = w.AddChunk("EXTN");
    b.U32(uint32_t(packages.size()));
    std::vector<Label> packageLabels;
    for (const ExtensionPackageSpec& p : packages) {
        packageLabels.push_back(p.absent ? kNoLabel : w.NewLabel());
        b.Ref(packageLabels.back());
    }
    for (size_t i = 0; i < packages.size(); ++i) {
        const ExtensionPackageSpec& p = packages[i];
        if (p.absent) continue;
        b.Bind(packageLabels[i]);
        b.Ref(TextOrNone(w, p.name));
        b.Ref(TextOrNone(w, p.secondText));
        b.Ref(TextOrNone(w, p.thirdText));
        b.U32(uint32_t(p.files.size()));
        std::vector<Label> fileLabels;
        for (const ExtensionFileSpec& f : p.files) {
            // The tables are nested: a package's file table is followed by its file records, and
            // each file's function table by its function records. Absent files keep a slot with a
            // zero offset, like absent packages.
            fileLabels.push_back(f.absent ? kNoLabel : w.NewLabel());
            b.Ref(fileLabels.back());
        }
        for (size_t j = 0; j < p.files.size(); ++j) {
            const ExtensionFileSpec& f = p.files[j];
            if (f.absent) continue;
            b.Bind(fileLabels[j]);
            b.Ref(TextOrNone(w, f.fileName));
            b.Ref(TextOrNone(w, f.finalFunction));
            b.Ref(TextOrNone(w, f.initFunction));
            b.I32(f.kind);
            b.U32(uint32_t(f.functions.size()));
            std::vector<Label> functionLabels;
            for (size_t k = 0; k < f.functions.size(); ++k) {
                functionLabels.push_back(w.NewLabel());
                b.Ref(functionLabels.back());
            }
            for (size_t k = 0; k < f.functions.size(); ++k) {
                const ExtensionFunctionSpec& fn = f.functions[k];
                b.Bind(functionLabels[k]);
                b.Ref(TextOrNone(w, fn.name));
                b.I32(fn.id);
                b.I32(fn.kind);
                b.I32(fn.returnType);
                b.Ref(TextOrNone(w, fn.externalName));
                // The given word replaces the stored count; the types written after it are always
                // all of fn.argTypes.
                b.U32(fn.argCountWord ? *fn.argCountWord : uint32_t(fn.argTypes.size()));
                for (int32_t t : fn.argTypes) b.I32(t);
            }
        }
    }
}

}  // namespace packer
