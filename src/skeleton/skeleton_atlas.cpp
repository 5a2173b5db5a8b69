/*
 * Turns atlas text into an SkAtlas in one pass. SkAtlas_Read cuts the text at newlines, AtlasSplit
 * sorts each line into blank, name or key and value, and AtlasReader keeps the open page and
 * region from one line to the next. A region is held aside until a name, a blank line or the end
 * of the text closes it, since its keys may come in any order and its texture coordinates need
 * them all. The first fault stops the reading, and the atlas built so far is given up.
 */
#include "skeleton/skeleton_atlas.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Coordinates beyond this are refused, so that sums of them stay well inside 32 bits.
constexpr long kAtlasCoordLimit = 1L << 24;

// The views point into the caller's text, so a line is good only while that text lives;
// AtlasReader copies what it keeps into strings.
struct AtlasLine {
    std::string_view key;    // empty for a name line
    std::string_view value;  // the name, or what follows the ':'
    bool blank = false;
};

// Lines are cut at '\n' alone, so dropping '\r' here is what makes text with CRLF line ends read
// the same.
std::string_view AtlasTrim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

AtlasLine AtlasSplit(std::string_view raw) {
    AtlasLine line;
    const std::string_view t = AtlasTrim(raw);
    if (t.empty()) {
        line.blank = true;
        return line;
    }
    // Only the first ':' splits, so a value may hold more of them: "a: b:c" gives key "a" and
    // value "b:c".
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos) {
        line.value = t;
        return line;
    }
    line.key = AtlasTrim(t.substr(0, colon));
    line.value = AtlasTrim(t.substr(colon + 1));
    return line;
}

// The comma-separated tuple of a value; false when there are not exactly `count` parts.
bool AtlasTuple(std::string_view value, std::string_view* parts, int count) {
    int n = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        // Checked before the store, so a part too many ends the loop instead of writing past the
        // caller's array. Empty parts count: "1," has two parts, and it is AtlasInt that refuses
        // the second.
        if (n == count) return false;
        parts[n++] = AtlasTrim(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return n == count;
}

bool AtlasInt(std::string_view s, int32_t* out) {
    long v = 0;
    const char* end = s.data() + s.size();
    // from_chars takes no leading '+', so one is stepped over. The number must reach the end of
    // the text: "12" passes, while "12px" leaves ptr short of end and fails.
    const auto [ptr, ec] = std::from_chars(s.data() + (!s.empty() && s[0] == '+'), end, v);
    if (s.empty() || ec != std::errc() || ptr != end || v < -kAtlasCoordLimit || v > kAtlasCoordLimit) return false;
    *out = int32_t(v);
    return true;
}

// `count` is at most 4, the size of `parts`. On failure `out` may be partly written ("3,x" stores
// the 3 first), so callers read into a scratch array and copy it afterwards.
bool AtlasInts(std::string_view value, int32_t* out, int count) {
    std::string_view parts[4];
    if (!AtlasTuple(value, parts, count)) return false;
    for (int i = 0; i < count; ++i)
        if (!AtlasInt(parts[i], &out[i])) return false;
    return true;
}

// The region keys that hold whole numbers: how many, the fields they go to, whether the last two are a size
// (not negative), and whether they give the region's size or its original size.
struct RegionInts {
    enum Gives : uint8_t { kNothing, kSize, kOriginal };
    std::string_view key;
    int count;
    int32_t SkAtlasRegion::* fields[4];
    bool sizes;
    Gives gives;
    const char* error;
};
using Region = SkAtlasRegion;
// Fields stand in the order of the values: "offsets: 1,2,30,40" sets offsetX 1, offsetY 2,
// originalWidth 30 and originalHeight 40. A row with `sizes` set has its last two values checked
// for being negative.
constexpr RegionInts kRegionInts[] = {
    {"xy", 2, {&Region::x, &Region::y}, false, RegionInts::kNothing, "a bad region position"},
    {"size", 2, {&Region::width, &Region::height}, true, RegionInts::kSize, "a bad region size"},
    {"bounds", 4, {&Region::x, &Region::y, &Region::width, &Region::height}, true, RegionInts::kSize,
     "bad region bounds"},
    {"orig", 2, {&Region::originalWidth, &Region::originalHeight}, true, RegionInts::kOriginal, "a bad original size"},
    {"offset", 2, {&Region::offsetX, &Region::offsetY}, false, RegionInts::kNothing, "a bad region offset"},
    {"offsets", 4, {&Region::offsetX, &Region::offsetY, &Region::originalWidth, &Region::originalHeight}, true,
     RegionInts::kOriginal, "bad region offsets"},
};

const RegionInts* RegionIntsOf(std::string_view key) {
    for (const RegionInts& k : kRegionInts)
        if (k.key == key) return &k;
    return nullptr;
}

// Call Line for each line until one gives false, then Finish if none did; after a fault call
// DropUnfinishedPage before Take. A region is open only while a page is, and Take leaves the
// reader without an atlas, so no line may follow it.
class AtlasReader {
public:
    AtlasReader(const std::string& folder, const SkAtlasCallbacks& callbacks) : m_folder(folder) {
        if (!m_folder.empty() && m_folder.back() != '/' && m_folder.back() != '\\') m_folder += '/';
        m_atlas = std::make_unique<SkAtlas>();
        m_atlas->SetCallbacks(callbacks);
    }

    bool Line(const AtlasLine& line) {
        if (line.blank) {
            // The header is finished while m_page is still set, so a page without regions gets its
            // texture too. Further blank lines do nothing, as both calls return early with nothing
            // open.
            if (!FinishRegion()) return false;
            FinishPageHeader();
            m_page = nullptr;
            return true;
        }
        if (line.key.empty()) {
            if (!FinishRegion()) return false;
            // Whether a page is open decides what a name means: after the start or a blank line it
            // is a page, otherwise a region. The atlas owns the page through a unique_ptr, so
            // m_page and the regions' page pointers stay good as more pages are added.
            if (!m_page) {
                auto page = std::make_unique<SkAtlasPage>();
                page->name = line.value;
                m_page = m_atlas->AddPage(std::move(page));
                m_headerDone = false;
                return true;
            }
            // The first region name ends the page header; for later regions this does nothing.
            FinishPageHeader();
            m_region = std::make_unique<SkAtlasRegion>();
            m_region->name = line.value;
            m_region->page = m_page;
            m_hasSize = m_hasOrig = false;
            return true;
        }
        if (!m_page) return Fail("a value before any page");
        return m_region ? RegionValue(line) : PageValue(line);
    }

    bool Finish() {
        // The text may end without a blank line, so the last region and page header are closed
        // here.
        if (!FinishRegion()) return false;
        FinishPageHeader();
        return true;
    }

    bool Fail(const char* what) {
        m_error = what;
        return false;
    }
    const std::string& Error() const { return m_error; }
    // After a fault: a page whose texture was never made must not be disposed with the atlas.
    void DropUnfinishedPage() {
        // The open page is the last one added, and no region in the atlas refers to it before its
        // header is done, so removing it leaves no dangling page pointer.
        if (m_page && !m_headerDone) m_atlas->RemoveLastPage();
        m_page = nullptr;
    }
    std::unique_ptr<SkAtlas> Take() { return std::move(m_atlas); }

private:
    bool PageValue(const AtlasLine& line) {
        if (line.key == "size") {
            int32_t v[2];
            if (!AtlasInts(line.value, v, 2) || v[0] < 0 || v[1] < 0) return Fail("a bad page size");
            m_page->width = v[0];
            m_page->height = v[1];
        } else if (line.key == "format") {
            m_page->format = line.value;
        } else if (line.key == "filter") {
            std::string_view parts[2];
            if (!AtlasTuple(line.value, parts, 2)) return Fail("a bad filter");
            m_page->minFilter = parts[0];
            m_page->magFilter = parts[1];
        } else if (line.key == "repeat") {
            m_page->wrap = line.value;
        } else if (line.key == "pma") {
            // Anything but exactly "true" counts as false.
            m_page->premultipliedAlpha = line.value == "true";
        }
        return true;
    }

    bool RegionValue(const AtlasLine& line) {
        SkAtlasRegion& r = *m_region;
        int32_t v[4];
        if (line.key == "rotate") {
            if (line.value == "true" || line.value == "90") r.degrees = 90;
            else if (line.value == "false" || line.value == "0") r.degrees = 0;
            else return Fail("a rotation other than 0 or 90 degrees");
            // Derived from degrees, so the two fields agree whichever spelling the line used.
            r.rotate = r.degrees == 90;
        } else if (const RegionInts* k = RegionIntsOf(line.key)) {
            // Values are checked in `v` before any field is touched, so a refused line such as
            // "bounds: 5,5,-1,4" leaves the region as it was.
            if (!AtlasInts(line.value, v, k->count) || (k->sizes && (v[k->count - 2] < 0 || v[k->count - 1] < 0)))
                return Fail(k->error);
            for (int i = 0; i < k->count; ++i) r.*(k->fields[i]) = v[i];
            if (k->gives == RegionInts::kSize) m_hasSize = true;
            if (k->gives == RegionInts::kOriginal) m_hasOrig = true;
        } else if (line.key == "index") {
            if (!AtlasInt(line.value, &r.index)) return Fail("a bad region index");
        }
        return true;
    }

    void FinishPageHeader() {
        if (!m_page || m_headerDone) return;
        // Keeps the callback to one call per page, however often the header is finished.
        m_headerDone = true;
        const SkAtlasCallbacks& cb = m_atlas->Callbacks();
        // The path is a temporary string that dies when the call returns, so a callback that needs
        // it later must copy it.
        if (cb.createTexture) cb.createTexture(cb.context, *m_page, (m_folder + m_page->name).c_str());
    }

    bool FinishRegion() {
        if (!m_region) return true;
        if (!m_hasSize) return Fail("a region without a size");
        // Without an original size the image counts as untrimmed: a width of 20 gives an
        // originalWidth of 20.
        if (!m_hasOrig) {
            m_region->originalWidth = m_region->width;
            m_region->originalHeight = m_region->height;
        }
        // Runs only after the create callback, which may have changed the page size these
        // coordinates are divided by.
        SkAtlasRegion_UpdateUVs(*m_region);
        // The move leaves m_region null, which is how the next FinishRegion knows there is nothing
        // to close.
        m_atlas->AddRegion(std::move(m_region));
        return true;
    }

    std::string m_folder;
    std::unique_ptr<SkAtlas> m_atlas;
    SkAtlasPage* m_page = nullptr;
    bool m_headerDone = false;
    std::unique_ptr<SkAtlasRegion> m_region;
    bool m_hasSize = false, m_hasOrig = false;
    std::string m_error;
};

}  // namespace

SkAtlas::~SkAtlas() {
    if (m_callbacks.disposeTexture)
        for (auto& page : m_pages) m_callbacks.disposeTexture(m_callbacks.context, *page);
}

// Searches in the order the regions were added, so the first of several with the same name wins.
const SkAtlasRegion* SkAtlas::FindRegion(const std::string& name) const {
    for (const auto& r : m_regions)
        if (r->name == name) return r.get();
    return nullptr;
}

SkAtlasPage* SkAtlas::AddPage(std::unique_ptr<SkAtlasPage> page) {
    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

void SkAtlas::RemoveLastPage() {
    if (!m_pages.empty()) m_pages.pop_back();
}

SkAtlasRegion* SkAtlas::AddRegion(std::unique_ptr<SkAtlasRegion> region) {
    m_regions.push_back(std::move(region));
    return m_regions.back().get();
}

void SkAtlasRegion_UpdateUVs(SkAtlasRegion& r) {
    const int32_t pw = r.page ? r.page->width : 0, ph = r.page ? r.page->height : 0;
    if (pw <= 0 || ph <= 0) {
        r.u = r.v = r.u2 = r.v2 = 0;
        return;
    }
    // width and height describe the upright image, so a rotated region swaps them. On a 100 x 100
    // page, x 10, y 20, width 30 and height 40 rotated give u 0.1, v 0.2, u2 (10 + 40) / 100 = 0.5
    // and v2 (20 + 30) / 100 = 0.5.
    const int32_t w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
    r.u = float(double(r.x) / pw);
    r.v = float(double(r.y) / ph);
    // Summed in 64 bits because regions made in code do not pass the reader's coordinate limit.
    r.u2 = float(double(int64_t(r.x) + w) / pw);
    r.v2 = float(double(int64_t(r.y) + h) / ph);
}

std::unique_ptr<SkAtlas> SkAtlas_Read(const char* text, size_t length, const std::string& folder,
                                      const SkAtlasCallbacks& callbacks, std::string* error) {
    AtlasReader reader(folder, callbacks);
    size_t start = 0;
    int lineNumber = 0;
    bool ok = true;
    // A null text reads as an empty one, which ends in the "no page" fault.
    const size_t n = text ? length : 0;
    while (ok && start < n) {
        const void* nl = std::memchr(text + start, '\n', n - start);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : n;
        ++lineNumber;
        const std::string_view raw(text + start, end - start);
        // A NUL inside a page name would cut short the path passed on through c_str().
        if (raw.find('\0') != std::string_view::npos) ok = reader.Fail("a NUL byte");
        else ok = reader.Line(AtlasSplit(raw));
        start = end + 1;
    }
    if (ok) ok = reader.Finish();
    if (!ok) reader.DropUnfinishedPage();
    std::unique_ptr<SkAtlas> atlas = reader.Take();
    if (ok && atlas->Pages().empty()) ok = reader.Fail("no page");
    if (!ok) {
        // The number is that of the last line read. A region without a size is noticed only when
        // it is closed, so the line named may be the one after its keys.
        if (error) *error = "Atlas line " + std::to_string(lineNumber) + ": " + reader.Error();
        return nullptr;  // pages made so far are disposed with the atlas
    }
    return atlas;
}

std::unique_ptr<SkAtlas> SkAtlas_MakeSingle(const std::string& pageName, int32_t pageWidth, int32_t pageHeight,
                                            int32_t texture, const std::string& regionName, int32_t x, int32_t y,
                                            int32_t width, int32_t height, const SkAtlasCallbacks& callbacks) {
    auto atlas = std::make_unique<SkAtlas>();
    atlas->SetCallbacks(callbacks);
    auto page = std::make_unique<SkAtlasPage>();
    page->name = pageName;
    page->width = pageWidth;
    page->height = pageHeight;
    page->texture = texture;
    SkAtlasPage* p = atlas->AddPage(std::move(page));
    auto region = std::make_unique<SkAtlasRegion>();
    region->name = regionName;
    region->page = p;
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
    region->originalWidth = width;
    region->originalHeight = height;
    // Needs the page and rectangle set first. On a 64 x 32 page, a region at (0, 0) of 32 x 32
    // gives u2 0.5 and v2 1.
    SkAtlasRegion_UpdateUVs(*region);
    atlas->AddRegion(std::move(region));
    return atlas;
}
