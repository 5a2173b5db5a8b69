/*
 * Turns vector-shape descriptions into bytes in two steps that share VectorDataSpec.
 * ParseVectorText splits text into words line by line and lets TextReader::Statement fill the
 * spec; nesting comes from order alone, as each fill, piece or object attaches to the latest
 * sub-shape or frame. BuildVectorData then walks the spec in file order and appends to one Out
 * buffer, with the version deciding which words exist. Masks are packed by MaskRuns while parsing,
 * so the spec already holds them as run bytes.
 */
#include "packer/lib/vector_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace packer {
namespace {
// Growing output buffer. Words go out low byte first whatever the host's byte order, so 0x80000008
// becomes 08 00 00 80.
struct Out {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        // Copies the float's bit pattern rather than converting its value: 1.0f is written as the
        // word 0x3F800000.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    // Aligns to the start of the whole buffer, not of the last block. Since everything but Raw
    // appends whole words, one call after raw bytes is enough to restore alignment.
    void Pad() {
        while (b.size() % 4) b.push_back(0);
    }
};

// The type word always goes out, and the rest depends on it; a type other than 1, 2 or 3 ends
// after that word.
void WriteFill(Out& o, int32_t version, const VectorFillSpec& f) {
    o.I32(f.type);
    if (f.type == 1) {
        o.U32(f.colour);
    } else if (f.type == 2) {
        o.I32(f.gradientKind);
        if (version >= 8) o.U32(0);
        for (float t : f.matrix) o.F32(t);
        for (int i = 0; i < 3; ++i) o.U32(0);
        // The override changes only the count word. The loop below still writes every stop in the
        // list, so the two can disagree on purpose.
        o.U32(f.stopCountWord.value_or(uint32_t(f.stops.size())));
        for (const auto& [position, colour] : f.stops) {
            o.I32(position);
            o.U32(colour);
        }
    } else if (f.type == 3) {
        o.U32(f.mode);
        o.I32(f.bitmapId);
        for (float t : f.matrix) o.F32(t);
        for (int i = 0; i < 3; ++i) o.U32(0);
    }
}

void WriteMesh(Out& o, int32_t version, const VectorMeshSpec& m) {
    // Positions are flat x, y lists, so seven floats count as three vertices and the odd one is
    // not written.
    const uint32_t vertices = uint32_t(m.positions.size() / 2), lineVertices = uint32_t(m.linePositions.size() / 2);
    const uint32_t header[8] = {0, uint32_t(m.fill), uint32_t(m.line), vertices, m.pairs, uint32_t(m.triangles.size()),
                                lineVertices, uint32_t(m.lineTriangles.size())};
    for (uint32_t h : header) o.U32(h);
    // Fringe counts extend the header and must precede all vertex data. Version 5 adds two words
    // for the fill, and version 6 two more for the line, giving headers of 8, 10 or 12 words.
    if (version >= 5) o.U32(uint32_t(m.fillEdges.size())), o.U32(uint32_t(m.fillOffsets.size() / 2));
    if (version >= 6) o.U32(uint32_t(m.lineEdges.size())), o.U32(uint32_t(m.lineOffsets.size() / 2));
    for (size_t i = 0; i < size_t(vertices) * 2; ++i) o.F32(m.positions[i]);
    for (uint32_t i = 0; i < m.pairs * 2; ++i) o.U32(0);
    // Indices are held as 16 bits but each takes a full 32-bit word in the output.
    for (const auto& t : m.triangles)
        for (uint16_t v : t) o.U32(v);
    for (size_t i = 0; i < size_t(lineVertices) * 2; ++i) o.F32(m.linePositions[i]);
    for (const auto& t : m.lineTriangles)
        for (uint16_t v : t) o.U32(v);
    if (version >= 5) {
        for (const auto& e : m.fillEdges) o.U32(e[0]), o.U32(e[1]);
        // The i + 1 bound skips an unpaired last value, which matches the halved count in the
        // header.
        for (size_t i = 0; i + 1 < m.fillOffsets.size(); i += 2) o.F32(m.fillOffsets[i]), o.F32(m.fillOffsets[i + 1]);
    }
    if (version >= 6) {
        for (const auto& e : m.lineEdges) o.U32(e[0]), o.U32(e[1]);
        for (size_t i = 0; i + 1 < m.lineOffsets.size(); i += 2) o.F32(m.lineOffsets[i]), o.F32(m.lineOffsets[i + 1]);
    }
}

// Writes 25 words: 4 of draw, item and depths, 4 multiply, 4 add, 4 bounds, 6 matrix and 3 zeros.
// BuildVectorData relies on that size for its blank objects, so a change here must be made there
// too.
void WriteObject(Out& o, const VectorObjectSpec& v) {
    o.U32(v.draw);
    o.I32(v.item);
    o.I32(v.depth);
    o.I32(v.clipDepth);
    for (int32_t m : v.multiply) o.I32(m);
    for (int32_t a : v.add) o.I32(a);
    for (float b : v.bounds) o.F32(b);
    for (float t : v.matrix) o.F32(t);
    for (int i = 0; i < 3; ++i) o.U32(0);
}
}  // namespace

std::vector<uint8_t> MaskRuns(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < pixels.size()) {
        // Any nonzero byte counts as 1, so 1 and 255 side by side belong to the same run.
        const uint8_t v = pixels[i] ? 1 : 0;
        size_t n = 1;
        while (i + n < pixels.size() && n < 128 && (pixels[i + n] ? 1 : 0) == v) ++n;
        // The length is stored less one so that 128 fits in seven bits. A run of 200 ones becomes
        // 0xFF (128 ones) and then 0xC7 (72 ones).
        out.push_back(uint8_t(v << 7 | (n - 1)));
        i += n;
    }
    return out;
}

std::vector<uint8_t> BuildVectorData(const VectorDataSpec& s) {
    Out o;
    const uint32_t tables = uint32_t(s.jpegTables.size());
    if (s.version == 4) {
        o.U32(tables);
    } else {
        // The top bit marks a header that is followed by a version word, and the low bits still
        // carry the table length. With 10 table bytes, version 8 starts with 0x8000000A and then
        // 8, while version 4 starts with just 10.
        o.U32(0x80000000u | tables);
        o.I32(s.version);
    }
    o.Raw(s.jpegTables);
    o.Pad();
    o.U32(s.itemCountWord.value_or(uint32_t(s.items.size())));
    for (const VectorItemSpec& it : s.items) {
        o.I32(it.type);
        o.I32(it.id);
        if (it.type == 1) {
            for (int i = 0; i < 4; ++i) o.U32(0);
            o.U32(uint32_t(it.subShapes.size()));
            for (const VectorSubShapeSpec& sub : it.subShapes) {
                o.U32(uint32_t(sub.fills.size()));
                o.U32(uint32_t(sub.lineColours.size()));
                o.U32(uint32_t(sub.meshes.size()));
                for (const auto& f : sub.fills) WriteFill(o, s.version, f);
                for (uint32_t c : sub.lineColours) o.U32(c);
                for (const auto& m : sub.meshes) WriteMesh(o, s.version, m);
            }
        } else if (it.type == 2) {
            o.I32(it.imageKind);
            o.U32(it.width);
            o.U32(it.height);
            if (s.version >= 8) {
                o.I32(it.pageItem);
            } else {
                // All three sizes come before the bytes, and the blocks are packed back to back
                // with a single pad after the third: sizes 3, 2 and 2 give 7 bytes and one zero.
                o.U32(uint32_t(it.block1.size()));
                o.U32(uint32_t(it.block2.size()));
                o.U32(uint32_t(it.block3.size()));
                o.Raw(it.block1);
                o.Raw(it.block2);
                o.Raw(it.block3);
                o.Pad();
            }
        }
    }
    o.U32(0);
    o.U32(s.frameCountWord.value_or(uint32_t(s.frames.size())));
    for (float b : s.bounds) o.F32(b);
    o.U32(s.maskCountWord.value_or(uint32_t(s.masks.size())));
    o.U32(s.maskWidth);
    o.U32(s.maskHeight);
    for (const VectorFrameSpec& f : s.frames) {
        // Counts real and blank objects together, as the blank ones follow the display list as 25
        // zero words each.
        o.U32(uint32_t(f.displayList.size()) + uint32_t(f.objects));
        for (float b : f.bounds) o.F32(b);
        for (const VectorObjectSpec& v : f.displayList) WriteObject(o, v);
        for (int i = 0; i < f.objects * 25; ++i) o.U32(0);
    }
    for (const auto& m : s.masks) {
        // The length word leaves out the padding, so a 5-byte mask is written as 5, its bytes and
        // three zeros.
        o.U32(uint32_t(m.size()));
        o.Raw(m);
        o.Pad();
    }
    return o.b;
}

namespace {
// Reader state for one parse: `words` holds the current line without its comment, and `number` its
// line number for messages. ParseVectorText initializes the members by position, so their order
// matters.
struct TextReader {
    VectorDataSpec* out;
    std::string* error;
    int number = 0;
    std::vector<std::string> words;

    // Always returns false, so callers can report and leave in one expression.
    bool Fail(const std::string& why) {
        *error = "vector text line " + std::to_string(number) + ": " + why;
        return false;
    }
    bool Float(size_t i, float* v) {
        char* end = nullptr;
        *v = std::strtof(words[i].c_str(), &end);
        // The number must use up the whole word, so 1.5x is refused instead of being read as 1.5.
        return (end && *end == 0) || Fail("not a number: " + words[i]);
    }
    // Base 0 takes the prefix into account: 0x10 is 16, and a leading zero means octal, so 010 is
    // 8. The 64-bit result lets a colour such as 0xFF00FF00 through before it is narrowed to 32
    // bits.
    bool Int(size_t i, int64_t* v) {
        char* end = nullptr;
        *v = std::strtoll(words[i].c_str(), &end, 0);
        return (end && *end == 0) || Fail("not a whole number: " + words[i]);
    }
    template <class T>
    bool Ints(size_t from, T* dst, size_t n) {
        // Demands that the line ends right after these n values, which also keeps the reads below
        // inside `words`. A bad value later in the line leaves the earlier ones already stored in
        // dst.
        if (words.size() != from + n) return Fail(words[0] + " takes " + std::to_string(n) + " values");
        for (size_t i = 0; i < n; ++i) {
            int64_t v;
            if (!Int(from + i, &v)) return false;
            dst[i] = static_cast<T>(v);
        }
        return true;
    }
    bool Floats(size_t from, float* dst, size_t n) {
        if (words.size() != from + n) return Fail(words[0] + " takes " + std::to_string(n) + " values");
        for (size_t i = 0; i < n; ++i)
            if (!Float(from + i, &dst[i])) return false;
        return true;
    }
    // All values after the keyword, as floats, a multiple of `group` of them.
    bool FloatList(std::vector<float>* dst, size_t group) {
        // Values are appended, so a long list may be spread over several lines with the same
        // keyword, but each line must hold whole groups.
        if ((words.size() - 1) % group) return Fail(words[0] + " takes values in groups of " + std::to_string(group));
        for (size_t i = 1; i < words.size(); ++i) {
            float v;
            if (!Float(i, &v)) return false;
            dst->push_back(v);
        }
        return true;
    }
    template <size_t N>
    bool IndexList(std::vector<std::array<uint16_t, N>>* dst) {
        // N comes from the destination's element type: 3 for triangles, 2 for edges.
        if ((words.size() - 1) % N) return Fail(words[0] + " takes indices in groups of " + std::to_string(N));
        for (size_t i = 1; i < words.size(); i += N) {
            std::array<uint16_t, N> a;
            for (size_t k = 0; k < N; ++k) {
                int64_t v;
                if (!Int(i + k, &v)) return false;
                if (v < 0 || v > 0xFFFF) return Fail("index out of 0..65535: " + words[i + k]);
                a[k] = uint16_t(v);
            }
            dst->push_back(a);
        }
        return true;
    }

    // The current shape, sub-shape and piece are the last ones added, looked up afresh for each
    // statement because a later push may move the vector elements. A new shape has no sub-shape
    // yet, so a fill straight after it is refused until a sub line comes.
    VectorItemSpec* Shape() { return out->items.empty() || out->items.back().type != 1 ? nullptr : &out->items.back(); }
    VectorSubShapeSpec* Sub() {
        VectorItemSpec* s = Shape();
        return s && !s->subShapes.empty() ? &s->subShapes.back() : nullptr;
    }
    VectorMeshSpec* Piece() {
        VectorSubShapeSpec* s = Sub();
        return s && !s->meshes.empty() ? &s->meshes.back() : nullptr;
    }
    VectorObjectSpec* Object() {
        return out->frames.empty() || out->frames.back().displayList.empty() ? nullptr
                                                                             : &out->frames.back().displayList.back();
    }

    // Handles one line and needs at least one word, which ParseVectorText ensures by skipping
    // blank lines.
    bool Statement() {
        const std::string& k = words[0];
        if (k == "version") return Ints(1, &out->version, 1);
        if (k == "bounds") return Floats(1, out->bounds.data(), 4);
        if (k == "mask_size") {
            uint32_t wh[2];
            if (!Ints(1, wh, 2)) return false;
            out->maskWidth = wh[0];
            out->maskHeight = wh[1];
            return true;
        }
        if (k == "mask") {
            // Rows are checked against the size read so far, so mask_size has to come before the
            // masks.
            if (words.size() - 1 != out->maskHeight) return Fail("mask takes one row per mask row");
            std::vector<uint8_t> pixels;
            for (size_t i = 1; i < words.size(); ++i) {
                if (words[i].size() != out->maskWidth || words[i].find_first_not_of("01") != std::string::npos)
                    return Fail("mask rows are strings of 0 and 1 as wide as the mask");
                for (char c : words[i]) pixels.push_back(c == '1');
            }
            // Rows are joined before packing, so a run may cross a row end: rows 0011 and 1100
            // become 0x01, 0x83, 0x01.
            out->masks.push_back(MaskRuns(pixels));
            return true;
        }
        if (k == "shape") {
            VectorItemSpec item;
            item.type = 1;
            if (!Ints(1, &item.id, 1)) return false;
            out->items.push_back(item);
            return true;
        }
        if (k == "sub") {
            if (!Shape()) return Fail("sub outside a shape");
            Shape()->subShapes.emplace_back();
            return true;
        }
        if (k == "fill") {
            VectorSubShapeSpec* sub = Sub();
            if (!sub) return Fail("fill outside a sub-shape");
            if (words.size() < 2) return Fail("fill takes a kind");
            VectorFillSpec f;
            if (words[1] == "solid") {
                f.type = 1;
                if (words.size() != 3) return Fail("fill solid takes a colour");
                int64_t c;
                if (!Int(2, &c)) return false;
                f.colour = uint32_t(c);
            } else if (words[1] == "linear" || words[1] == "radial") {
                f.type = 2;
                f.gradientKind = words[1] == "radial";
                // The keyword and kind take two words, so whole pairs make the word count even,
                // and the minimum of 4 requires at least one stop.
                if (words.size() < 4 || words.size() % 2) return Fail("a gradient takes position, colour pairs");
                for (size_t i = 2; i < words.size(); i += 2) {
                    int64_t pos, c;
                    if (!Int(i, &pos) || !Int(i + 1, &c)) return false;
                    f.stops.emplace_back(int32_t(pos), uint32_t(c));
                }
            } else {
                return Fail("fill kinds are solid, linear and radial");
            }
            sub->fills.push_back(f);
            return true;
        }
        if (k == "fill_matrix") {
            VectorSubShapeSpec* sub = Sub();
            if (!sub || sub->fills.empty()) return Fail("fill_matrix without a fill");
            // Applies to the latest fill only. A solid fill accepts it too, but WriteFill writes
            // no matrix for that type.
            return Floats(1, sub->fills.back().matrix.data(), 6);
        }
        if (k == "line") {
            VectorSubShapeSpec* sub = Sub();
            if (!sub) return Fail("line outside a sub-shape");
            uint32_t c;
            if (!Ints(1, &c, 1)) return false;
            sub->lineColours.push_back(c);
            return true;
        }
        if (k == "piece") {
            VectorSubShapeSpec* sub = Sub();
            if (!sub) return Fail("piece outside a sub-shape");
            VectorMeshSpec m;
            int32_t fl[2];
            if (!Ints(1, fl, 2)) return false;
            // The indices are not compared with the lists, so a piece may come before the fill or
            // line colour it names.
            m.fill = fl[0];
            m.line = fl[1];
            sub->meshes.push_back(m);
            return true;
        }
        if (k == "verts" || k == "tris" || k == "line_verts" || k == "line_tris" || k == "fill_edges" ||
            k == "fill_offsets" || k == "line_edges" || k == "line_offsets") {
            VectorMeshSpec* m = Piece();
            if (!m) return Fail(k + " outside a piece");
            if (k == "verts") return FloatList(&m->positions, 2);
            if (k == "tris") return IndexList(&m->triangles);
            if (k == "line_verts") return FloatList(&m->linePositions, 2);
            if (k == "line_tris") return IndexList(&m->lineTriangles);
            if (k == "fill_edges") return IndexList(&m->fillEdges);
            if (k == "fill_offsets") return FloatList(&m->fillOffsets, 2);
            if (k == "line_edges") return IndexList(&m->lineEdges);
            // Only line_offsets is left here; a keyword added to the condition above needs its own
            // test before this line.
            return FloatList(&m->lineOffsets, 2);
        }
        if (k == "frame") {
            VectorFrameSpec f;
            if (!Floats(1, f.bounds.data(), 4)) return false;
            out->frames.push_back(f);
            return true;
        }
        if (k == "object") {
            if (out->frames.empty()) return Fail("object outside a frame");
            VectorObjectSpec o;
            if (words.size() != 4 && words.size() != 10) return Fail("object takes ITEM DEPTH CLIP [matrix]");
            int32_t v[3];
            const std::vector<std::string> all = words;
            // Ints insists on an exact word count, so the line is cut to its first four words for
            // the integers and then restored for the six matrix values at words 4 to 9.
            words.resize(4);
            if (!Ints(1, v, 3)) return false;
            words = all;
            o.item = v[0];
            o.depth = v[1];
            o.clipDepth = v[2];
            if (words.size() == 10 && !Floats(4, o.matrix.data(), 6)) return false;
            out->frames.back().displayList.push_back(o);
            return true;
        }
        if (k == "object_colour") {
            VectorObjectSpec* o = Object();
            if (!o) return Fail("object_colour without an object");
            int32_t v[8];
            if (!Ints(1, v, 8)) return false;
            // The first four values multiply and the last four add. They are stored only once all
            // eight have been read.
            for (int i = 0; i < 4; ++i) o->multiply[size_t(i)] = v[i], o->add[size_t(i)] = v[4 + i];
            return true;
        }
        return Fail("unknown statement " + k);
    }
};
}  // namespace

// Stops at the first malformed line, leaving in `out` what was read up to then.
bool ParseVectorText(const std::string& text, VectorDataSpec* out, std::string* error) {
    *out = VectorDataSpec();
    TextReader r{out, error, 0, {}};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so messages match the line numbers an editor shows.
        ++r.number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ws(line);
        r.words.clear();
        // Splitting on whitespace also drops the carriage return of files with CRLF line ends.
        for (std::string w; ws >> w;) r.words.push_back(w);
        if (!r.words.empty() && !r.Statement()) return false;
    }
    return true;
}

}  // namespace packer
