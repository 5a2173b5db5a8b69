/*
 * Turns a folder with game.txt and art.txt into the bytes of one asset file. The shapes in the art
 * text become RGBA frames, an optional font is baked through FreeType into one glyph image, and
 * all of these are packed onto a single texture page that is stored as a PNG. The game description
 * is then read a second time, with frame and glyph lines filled in, and parsed into the same
 * writer that already holds the page and its items. An image's position in the list of placed
 * images is its item index, so that list's order ties the two halves together. Failures return
 * false with a message in *error.
 */
#include "gameasset/lib/game_asset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "gfx/png_io.h"
#include "packer/lib/asset_text.h"
#include "packer/lib/asset_writer.h"

namespace gameasset {
namespace {

// An empty file gives an empty string and true: inserting an empty buffer marks only the string
// stream as failed, and that is not tested.
bool ReadText(const std::string& path, std::string* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

// Blank lines are kept, so that DrawArt can count line numbers for its messages. A trailing CR is
// dropped, so CRLF files read the same as LF files.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream s(line);
    for (std::string x; s >> x;) w.push_back(x);
    return w;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    // The search from the end cannot fail here, because the first search has already found a
    // character to keep.
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// "[TAG name]" -> tag and name; false for other lines.
bool Header(const std::string& line, std::string* tag, std::string* name) {
    const std::string t = Trim(line);
    // Returns before touching the outputs, so a caller that passes the same strings for line after
    // line keeps the current section's tag and name.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    std::istringstream s(t.substr(1, t.size() - 2));
    *tag = "";
    *name = "";
    s >> *tag >> *name;
    return true;
}

// Takes RRGGBB, which is opaque, or RRGGBBAA. "ff8000" gives 255, 128, 0, 255.
bool ParseColour(const std::string& text, uint8_t rgba[4]) {
    if (text.size() != 6 && text.size() != 8) return false;
    char* end = nullptr;
    const unsigned long v = strtoul(text.c_str(), &end, 16);
    // strtoul stops at the first character that is not a hex digit, so anything left over rejects
    // the text.
    if (*end) return false;
    if (text.size() == 6) {
        rgba[0] = uint8_t(v >> 16), rgba[1] = uint8_t(v >> 8), rgba[2] = uint8_t(v), rgba[3] = 255;
    } else {
        rgba[0] = uint8_t(v >> 24), rgba[1] = uint8_t(v >> 16), rgba[2] = uint8_t(v >> 8), rgba[3] = uint8_t(v);
    }
    return true;
}

// Pixels outside the frame are dropped. The colour replaces the old pixel without blending, so a
// colour with alpha 0 erases.
void Plot(ArtFrame& f, int x, int y, const uint8_t c[4]) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
    std::copy(c, c + 4, &f.rgba[(size_t(y) * f.width + x) * 4]);
}

// An image placed on the texture page.
struct Placed {
    int width = 0, height = 0;
    // Borrowed from a frame or the baked font, which must stay alive and unchanged until the page
    // has been copied together.
    const std::vector<uint8_t>* rgba = nullptr;
    int x = 0, y = 0;
};

// Shelf packing, tallest first, one pixel apart; returns the page height (a multiple of 4 rows).
int Pack(std::vector<Placed*>& images, int pageWidth) {
    // Sorts a copy of the pointers, so the caller's order stays while x and y are written to the
    // shared images. pageWidth must be at least the widest image.
    std::vector<Placed*> order = images;
    // Stable, so images of equal height keep their input order and the layout is repeatable.
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) { return a->height > b->height; });
    int x = 0, y = 0, shelf = 0;
    for (Placed* p : order) {
        // On a page 64 wide, images of 40x20, 30x10 and 20x10 go to (0,0), (0,21) and (31,21): 41
        // + 30 passes the edge and opens a shelf below the first. The 31 rows used become a height
        // of 32.
        if (x + p->width > pageWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        p->x = x;
        p->y = y;
        x += p->width + 1;
        shelf = std::max(shelf, p->height);
    }
    // The minimum of 4 gives a page with no images some height too.
    return std::max(4, (y + shelf + 3) / 4 * 4);
}

// The page width (a multiple of 32) of least area that holds every image; the images are left placed
// on it. The page costs its whole area in memory wherever it is loaded, used or not.
int PackTightest(std::vector<Placed*>& images, int* pageHeight) {
    int widest = 1;
    for (const Placed* p : images) widest = std::max(widest, p->width);
    // From the narrowest width that holds the widest image: an image wider than the usual limit still
    // gets a page of its own width.
    const int narrowest = std::max(64, (widest + 31) / 32 * 32);
    // Zero means that no width has been tried yet.
    int bestWidth = 0;
    long bestArea = 0;
    for (int w = narrowest; w <= std::max(4096, narrowest); w += 32) {
        // Each trial overwrites the positions in the images, so the best width has to be packed
        // once more after the loop.
        const long area = long(w) * Pack(images, w);
        // Only a strictly smaller area wins, so a tie keeps the narrower page.
        if (bestWidth == 0 || area < bestArea) bestWidth = w, bestArea = area;
    }
    *pageHeight = Pack(images, bestWidth);
    return bestWidth;
}

// The baked font: one image with every glyph in rows and the glyph table in its coordinates.
struct BakedFont {
    ArtFrame image;
    std::vector<std::string> glyphLines;
};

// A font in the game's own folder, the empty entry, is preferred to an installed one. Returns an
// empty string when no place has it.
std::string FindFontFile(const std::string& folder, const std::string& name) {
    const char* dirs[] = {"", "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/"};
    for (const char* d : dirs) {
        const std::string path = (*d ? std::string(d) : folder + "/") + name;
        if (std::filesystem::exists(path)) return path;
    }
    return "";
}

bool BakeFont(const std::string& folder, const std::vector<std::string>& args, BakedFont* out, std::string* error) {
    // bake = FILE SIZE FIRST LAST [EXTRA...]
    if (args.size() < 4) {
        *error = "bake takes FILE SIZE FIRST LAST [EXTRA...]";
        return false;
    }
    const std::string path = FindFontFile(folder, args[0]);
    if (path.empty()) {
        *error = "cannot find the font file " + args[0] + " (package fonts-dejavu-core)";
        return false;
    }
    // Base 0 accepts both decimal and 0x numbers, here and for the character codes below.
    const long size = strtol(args[1].c_str(), nullptr, 0);
    std::vector<uint32_t> codes;
    // LAST is included: 32 to 126 gives 95 codes.
    for (long c = strtol(args[2].c_str(), nullptr, 0); c <= strtol(args[3].c_str(), nullptr, 0); ++c) codes.push_back(uint32_t(c));
    for (size_t i = 4; i < args.size(); ++i) codes.push_back(uint32_t(strtoul(args[i].c_str(), nullptr, 0)));
    std::sort(codes.begin(), codes.end());

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) {
        *error = "FreeType does not start";
        return false;
    }
    // The size is in points at 96 dpi, passed in 1/64 units: 12 becomes 768 and gives 16 pixels
    // per em.
    if (FT_New_Face(lib, path.c_str(), 0, &face) || FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96)) {
        // This also frees the face in the case where it opened but the size was refused.
        FT_Done_FreeType(lib);
        *error = "cannot read the font file " + path;
        return false;
    }
    const int ascent = int(face->size->metrics.ascender >> 6);
    // FreeType's descender is negative below the baseline, so subtracting it adds its depth. An
    // ascender of 960 and a descender of -256 give an ascent of 15 and a line height of 19.
    const int lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    struct Cell {
        uint32_t code;
        int width, left, advance;
        std::vector<uint8_t> alpha;  // width x lineHeight
    };
    std::vector<Cell> cells;
    for (uint32_t code : codes) {
        // A code that fails to load gets no cell, so there can be fewer glyph lines than codes.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        const FT_GlyphSlot g = face->glyph;
        // A space has an empty bitmap; the minimum width of 1 leaves it a transparent column, and
        // its advance still counts.
        Cell c{code, std::max(1, int(g->bitmap.width)), int(g->bitmap_left), int(g->advance.x >> 6), {}};
        c.alpha.assign(size_t(c.width) * lineHeight, 0);
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            // bitmap_top is the height of the bitmap's first row above the baseline. With an
            // ascent of 15 and a top of 12, that row lands on cell row 3. Rows that fall outside
            // the line height are cut off.
            const int y = ascent - g->bitmap_top + int(row);
            if (y < 0 || y >= lineHeight) continue;
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                c.alpha[size_t(y) * c.width + col] = g->bitmap.buffer[row * g->bitmap.pitch + col];
        }
        cells.push_back(std::move(c));
    }
    // FreeType can close here because the cells hold their own copies of the pixels; the glyph
    // slot is reused by every load.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // The glyphs in rows of at most kRowWidth pixels, one pixel apart: one long row would make the
    // texture page as wide as the whole set.
    constexpr int kRowWidth = 256;
    std::vector<std::pair<int, int>> at;  // each cell's place
    int x = 0, y = 0, width = 1;
    for (const Cell& c : cells) {
        // At x = 250 a glyph 10 wide would reach 260, so it starts the next row. The test for x >
        // 0 keeps a glyph wider than the limit from leaving an empty row before it.
        if (x > 0 && x + c.width > kRowWidth) {
            x = 0;
            y += lineHeight + 1;
        }
        at.push_back({x, y});
        // The image ends up as wide as its longest row, which can be less than kRowWidth.
        width = std::max(width, x + c.width);
        x += c.width + 1;
    }
    out->image.width = width;
    out->image.height = y + lineHeight;
    out->image.rgba.assign(size_t(out->image.width) * out->image.height * 4, 0);
    for (size_t n = 0; n < cells.size(); ++n) {
        const Cell& c = cells[n];
        const auto [cx, cy] = at[n];
        for (int row = 0; row < lineHeight; ++row)
            for (int i = 0; i < c.width; ++i) {
                uint8_t* p = &out->image.rgba[(size_t(cy + row) * out->image.width + cx + i) * 4];
                // Colour is white throughout the cell and only alpha carries the shape, so soft
                // edges have no dark fringe.
                p[0] = p[1] = p[2] = 255;
                p[3] = c.alpha[size_t(row) * c.width + i];
            }
        char line[96];
        // The coordinates are relative to the font image, not the texture page, so they do not
        // depend on the packing. Even with every number at its longest the line takes 90
        // characters and fits the buffer.
        snprintf(line, sizeof line, "glyph = %u %d %d %d %d %d %d", c.code, cx, cy, c.width, lineHeight, c.advance,
                 c.left);
        out->glyphLines.push_back(line);
    }
    return true;
}

bool EncodePng(const ArtFrame& page, std::vector<uint8_t>* png, std::string* error) {
    // The PNG goes through a temporary file because write_png_file takes a path. The process id in
    // the name keeps runs at the same time apart.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("gameasset_" + std::to_string(getpid()) + ".png")).string();
    bool ok = write_png_file(path.c_str(), page.rgba.data(), page.width, page.height);
    std::string bytes;
    ok = ok && ReadText(path, &bytes);
    // Removed before the result is checked, so a failed write or read leaves no file behind
    // either.
    std::filesystem::remove(path);
    if (!ok) {
        *error = "cannot write the texture page";
        return false;
    }
    png->assign(bytes.begin(), bytes.end());
    return true;
}
}  // namespace

// Reads the art text line by line: a header selects a sprite, "frame" opens a picture of that
// sprite's size, and shapes draw on the newest picture, later ones over earlier ones.
bool DrawArt(const std::string& text, const std::vector<std::pair<std::string, std::pair<int, int>>>& sizes,
             std::vector<std::pair<std::string, std::vector<ArtFrame>>>* out, std::string* error) {
    std::map<std::string, std::pair<int, int>> size(sizes.begin(), sizes.end());
    std::vector<ArtFrame>* frames = nullptr;
    std::pair<int, int> wh{0, 0};
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "art.txt line " + std::to_string(number) + ": " + why;
        return false;
    };
    for (const std::string& raw : Lines(text)) {
        // Counted before blank lines and comments are skipped, so messages give the real line in
        // the file.
        ++number;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        std::string tag, unused;
        if (Header(line, &tag, &unused)) {
            auto it = size.find(tag);
            if (it == size.end()) return fail("no sprite named " + tag + " in game.txt");
            wh = it->second;
            out->emplace_back(tag, std::vector<ArtFrame>{});
            // Taken again after each emplace_back, since growing *out can move its elements and
            // leave the old pointer dangling.
            frames = &out->back().second;
            continue;
        }
        if (!frames) return fail("a shape before the first [sprite]");
        const std::vector<std::string> w = Words(line);
        if (w[0] == "frame") {
            // A new frame starts fully transparent. "frame copy" replaces that with the previous
            // frame of the same section, so an animation step can draw only what changes.
            ArtFrame f{wh.first, wh.second, std::vector<uint8_t>(size_t(wh.first) * wh.second * 4, 0)};
            if (w.size() > 1 && w[1] == "copy") {
                if (frames->empty()) return fail("frame copy without a frame before it");
                f = frames->back();
            }
            frames->push_back(std::move(f));
            continue;
        }
        if (frames->empty()) return fail("a shape before the sprite's first frame");
        ArtFrame& f = frames->back();
        uint8_t c[4];
        if (w.size() != 6 || !ParseColour(w[5], c)) return fail("shapes take four numbers and a colour");
        int v[4];
        for (int i = 0; i < 4; ++i) v[i] = int(strtol(w[1 + i].c_str(), nullptr, 10));
        if (w[0] == "rect") {
            // A rect past the edge is an error, while ovals and lines are clipped by Plot. The
            // numbers are x, y, width and height: "rect 2 3 4 5" fills columns 2 to 5 and rows 3
            // to 7.
            if (v[0] < 0 || v[1] < 0 || v[0] + v[2] > f.width || v[1] + v[3] > f.height)
                return fail("rect outside the sprite's " + std::to_string(f.width) + "x" + std::to_string(f.height));
            for (int y = v[1]; y < v[1] + v[3]; ++y)
                for (int x = v[0]; x < v[0] + v[2]; ++x) Plot(f, x, y, c);
        } else if (w[0] == "oval") {
            const double cx = v[0] + v[2] / 2.0, cy = v[1] + v[3] / 2.0, rx = v[2] / 2.0, ry = v[3] / 2.0;
            for (int y = v[1]; y < v[1] + v[3]; ++y)
                for (int x = v[0]; x < v[0] + v[2]; ++x) {
                    // Tests the pixel's centre. In a 4x4 oval the corner gives 0.75² + 0.75² =
                    // 1.125 and stays empty, while its neighbour gives 0.625 and is painted. A
                    // zero radius never divides, because the loops are then empty.
                    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                    if (dx * dx + dy * dy <= 1.0) Plot(f, x, y, c);
                }
        } else if (w[0] == "line") {
            // Here the four numbers are two end points, both drawn. One step per pixel of the
            // longer axis leaves no gaps: 0,0 to 4,2 plots (0,0), (1,1), (2,1), (3,2), (4,2).
            const int steps = std::max(std::abs(v[2] - v[0]), std::abs(v[3] - v[1]));
            for (int i = 0; i <= steps; ++i) {
                // Equal end points give zero steps; the line is then a single pixel and the
                // division is avoided.
                const double t = steps ? double(i) / steps : 0;
                Plot(f, int(std::lround(v[0] + (v[2] - v[0]) * t)), int(std::lround(v[1] + (v[3] - v[1]) * t)), c);
            }
        } else {
            return fail("unknown shape " + w[0]);
        }
    }
    return true;
}

bool BuildGameAsset(const std::string& folder, std::vector<uint8_t>* file, std::string* error) {
    std::string game, art;
    if (!ReadText(folder + "/game.txt", &game) || !ReadText(folder + "/art.txt", &art)) {
        *error = "cannot read game.txt and art.txt in " + folder;
        return false;
    }
    const std::vector<std::string> lines = Lines(game);

    // The sprites' sizes, and the font to bake.
    std::vector<std::pair<std::string, std::pair<int, int>>> sizes;
    std::vector<std::string> bakeArgs;
    {
        std::string tag, name;
        for (const std::string& l : lines) {
            // Header updates tag and name only on header lines, so the lines after it are read as
            // part of that section.
            if (Header(l, &tag, &name)) continue;
            const size_t eq = l.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = Trim(l.substr(0, eq));
            const std::vector<std::string> w = Words(l.substr(eq + 1));
            if (tag == "SPRT" && key == "size" && w.size() == 2)
                sizes.push_back({name, {atoi(w[0].c_str()), atoi(w[1].c_str())}});
            if (tag == "FONT" && key == "bake") bakeArgs = w;
        }
    }
    std::vector<std::pair<std::string, std::vector<ArtFrame>>> frames;
    if (!DrawArt(art, sizes, &frames, error)) return false;
    std::map<std::string, const std::vector<ArtFrame>*> framesOf;
    // Points into frames, which must not grow from here on. If a sprite has several sections in
    // art.txt, the last one counts.
    for (const auto& [name, f] : frames) framesOf[name] = &f;
    BakedFont font;
    if (!bakeArgs.empty() && !BakeFont(folder, bakeArgs, &font, error)) return false;

    // One texture page: every frame in sprite order, then the font.
    std::vector<Placed> placed;
    std::map<std::string, std::vector<int>> itemsOf;  // sprite -> its frames' item indices
    // Follows the order of the size lines in game.txt, not the order of art.txt. Each frame's
    // position in placed becomes its item index.
    for (const auto& [name, size] : sizes) {
        auto it = framesOf.find(name);
        if (it == framesOf.end()) {
            *error = "art.txt has no frames for " + name;
            return false;
        }
        for (const ArtFrame& f : *it->second) {
            itemsOf[name].push_back(int(placed.size()));
            placed.push_back({f.width, f.height, &f.rgba});
        }
    }
    // The font comes after all frames, so its index equals their number; -1 means no font is
    // baked.
    const int fontItem = bakeArgs.empty() ? -1 : int(placed.size());
    if (fontItem >= 0) placed.push_back({font.image.width, font.image.height, &font.image.rgba});
    // The addresses are taken only now that placed is complete, since push_back could move its
    // elements.
    std::vector<Placed*> refs;
    for (Placed& p : placed) refs.push_back(&p);
    ArtFrame page;
    // Packing writes x and y through refs into placed, where the copy below and the page items
    // read them.
    page.width = PackTightest(refs, &page.height);
    page.rgba.assign(size_t(page.width) * page.height * 4, 0);
    // Copies whole rows without clipping, relying on the packing to keep each image inside the
    // page. The gaps stay transparent.
    for (const Placed& p : placed)
        for (int y = 0; y < p.height; ++y)
            std::copy_n(&(*p.rgba)[size_t(y) * p.width * 4], size_t(p.width) * 4,
                        &page.rgba[(size_t(p.y + y) * page.width + p.x) * 4]);

    packer::AssetWriter w;
    packer::TexturePageSpec tp;
    if (!EncodePng(page, &tp.image, error)) return false;
    w.AddTexturePage(tp);
    // Must run in the order of placed, because the frame and item lines written below refer to
    // these items by number.
    for (const Placed& p : placed) {
        packer::TexturePageItemSpec item;
        item.sourceX = int16_t(p.x), item.sourceY = int16_t(p.y);
        item.sourceW = item.targetW = item.width = int16_t(p.width);
        item.sourceH = item.targetH = item.height = int16_t(p.height);
        w.AddTexturePageItem(item);
    }

    // The audio groups: the default one alone (the game has no sounds).
    w.AddAudioGroup("audiogroup_default");

    // The description with the frames and the glyphs in place.
    std::string text;
    std::string tag, name;
    // Ends a sprite's section with its item indices: if the first sprite has two frames and the
    // second one, they get "frame = 0 1" and "frame = 2".
    auto closeSection = [&] {
        if (tag != "SPRT") return;
        text += "frame =";
        for (int i : itemsOf[name]) {
            text += ' ';  // appended apart: GCC 12 -O2 misreads " " + a string (-Wrestrict)
            text += std::to_string(i);
        }
        text += "\n";
    };
    for (const std::string& l : lines) {
        // Separate variables, because closeSection still needs the tag and name of the section
        // that is ending.
        std::string t, n;
        if (Header(l, &t, &n)) {
            closeSection();
            tag = t, name = n;
        } else if (tag == "FONT" && l.find('=') != std::string::npos && Trim(l.substr(0, l.find('='))) == "bake") {
            // The bake line itself is dropped, and the font's item index and glyph table take its
            // place.
            text += "item = " + std::to_string(fontItem) + "\n";
            for (const std::string& g : font.glyphLines) text += g + "\n";
            continue;
        }
        text += l + "\n";
    }
    // The last section has no header after it to close it.
    closeSection();
    if (!packer::ParseAssetDescription(text, folder, &w, error)) {
        *error = "game.txt: " + *error;
        return false;
    }
    *file = w.Build(error);
    // An empty result from Build counts as failure.
    return !file->empty();
}

std::string EmbeddingSource(const std::vector<uint8_t>& file) {
    // The extern declarations come first because a const at namespace scope has internal linkage
    // in C++; without them other source files could not link to the array or its length.
    std::string s =
        "// Generated by tools/gameasset from src/game/assets: the game's asset file.\n"
        "#include <cstdint>\n"
        "extern \"C\" {\n"
        "extern const uint32_t qd_game_asset_file_length;\n"
        "extern const uint8_t qd_game_asset_file[];\n"
        "const uint32_t qd_game_asset_file_length = " + std::to_string(file.size()) + ";\n"
        "alignas(16) const uint8_t qd_game_asset_file[] = {\n";
    // The longest text is "255," with its terminator, five bytes.
    char buf[8];
    for (size_t i = 0; i < file.size(); ++i) {
        snprintf(buf, sizeof buf, "%u,", unsigned(file[i]));
        s += buf;
        if (i % 32 == 31) s += '\n';
    }
    s += "};\n}\n";
    return s;
}

}  // namespace gameasset
