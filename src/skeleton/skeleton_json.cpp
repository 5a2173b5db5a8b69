// The skeleton JSON reader. Every value is checked for its type and range before use: a number must be
// finite and within kJsonNumberLimit, key times lie in 0..kJsonTimeLimit seconds and rise within a
// timeline, indices name existing bones, slots and vertices. Keys the reader does not know are skipped.
#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_data.h"

namespace {

// The limit lies below 2^24 = 16777216, up to which a float holds whole numbers exactly. Integer
// and IntegerValue go through a float and then cast to int32_t, so raising the limit past 2^24
// would round indices and offsets, and past 2^31 would make the cast undefined.
constexpr double kJsonNumberLimit = 1e7;
constexpr double kJsonTimeLimit = 1e6;
// Keys are padded to full vertex or slot lists: their total size is bounded so a small text cannot ask
// for gigabytes.
constexpr size_t kJsonPaddedLimit = size_t(1) << 24;
// Greatest nesting the tokener accepts; a deeper text ends as a parse error in
// SkSkeletonData_ReadJson, before any reading starts.
constexpr int kJsonDepth = 64;

// Walks the parsed JSON tree once and fills an SkSkeletonData. Its bool methods return false as
// soon as something is wrong, with the message in m_error, and their callers pass that straight
// up. What was already added is not undone on the way, because the entry function drops the whole
// half-filled data on failure.
class JsonReader {
public:
    explicit JsonReader(const SkAtlas* atlas) : m_atlas(atlas) {}

    // Keeps the first message, the one nearest the cause. Returning false lets a check end in
    // `return Fail(...)` or `present || Fail(...)`.
    bool Fail(const std::string& what) {
        if (m_error.empty()) m_error = what;
        return false;
    }
    const std::string& Error() const { return m_error; }

    bool Read(json_object* root, SkSkeletonData& data);

private:
    // Value readers: a missing key gives the default; a key of the wrong type fails.
    bool Number(json_object* obj, const char* key, float def, float* out) {
        json_object* v = nullptr;
        // json-c hands a JSON null out as a null pointer, so an explicit null gets the default
        // just as a missing key does.
        if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) {
            *out = def;
            return true;
        }
        return NumberValue(v, key, out);
    }
    // Also used for array elements, where there is no default: a null element has json_type_null
    // and fails here as not a number.
    bool NumberValue(json_object* v, const char* what, float* out) {
        const json_type t = json_object_get_type(v);
        if (t != json_type_int && t != json_type_double) return Fail(std::string("not a number: ") + what);
        const double d = t == json_type_int ? double(json_object_get_int64(v)) : json_object_get_double(v);
        // The finiteness test is needed beside the limit: a NaN compares false with everything, so
        // the range test alone would let it through.
        if (!std::isfinite(d) || std::fabs(d) > kJsonNumberLimit) return Fail(std::string("number out of range: ") + what);
        *out = float(d);
        return true;
    }
    bool Integer(json_object* obj, const char* key, int32_t def, int32_t* out) {
        float f = 0;
        if (!Number(obj, key, float(def), &f)) return false;
        // Tested after rounding to float, so 3 and 3.0 pass and 3.5 fails. Negative whole numbers
        // pass too; callers that need an index or a count check the sign themselves.
        if (f != std::floor(f)) return Fail(std::string("not a whole number: ") + key);
        *out = int32_t(f);
        return true;
    }
    bool IntegerValue(json_object* v, const char* what, int32_t* out) {
        float f = 0;
        if (!NumberValue(v, what, &f)) return false;
        if (f != std::floor(f)) return Fail(std::string("not a whole number: ") + what);
        *out = int32_t(f);
        return true;
    }
    // present = false for a missing key or a JSON null.
    bool String(json_object* obj, const char* key, std::string* out, bool* present) {
        json_object* v = nullptr;
        *present = false;
        // `out` is left untouched when the key is missing. Callers rely on this by filling in a
        // default first: the type "region", the attachment's path, or an event's default string.
        if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) return true;
        if (!json_object_is_type(v, json_type_string)) return Fail(std::string("not a string: ") + key);
        // Copies by length, so a string with a zero character inside is kept whole, and the result
        // does not depend on the JSON tree, which is freed after reading.
        out->assign(json_object_get_string(v), size_t(json_object_get_string_len(v)));
        *present = true;
        return true;
    }
    // An empty string counts as present; a missing key or a null fails.
    bool RequiredString(json_object* obj, const char* key, std::string* out) {
        bool present = false;
        if (!String(obj, key, out, &present)) return false;
        return present || Fail(std::string("missing ") + key);
    }
    // nullptr (and true) when missing; fails when present with another type.
    bool Child(json_object* obj, const char* key, json_type type, json_object** out) {
        *out = nullptr;
        json_object* v = nullptr;
        if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) return true;
        if (!json_object_is_type(v, type)) return Fail(std::string("wrong type of ") + key);
        *out = v;
        return true;
    }
    bool NumberArray(json_object* obj, const char* key, std::vector<float>* out) {
        json_object* arr = nullptr;
        if (!Child(obj, key, json_type_array, &arr)) return false;
        // Cleared before the missing case returns, so a missing key gives an empty list whatever
        // `out` held before.
        out->clear();
        if (!arr) return true;
        const size_t n = json_object_array_length(arr);
        out->resize(n);
        for (size_t i = 0; i < n; ++i)
            if (!NumberValue(json_object_array_get_idx(arr, i), key, &(*out)[i])) return false;
        return true;
    }
    // Leaves `rgba` as it was when the key is missing, so callers set their default beforehand.
    // "ff8000" gives 255, 128 and 0, thus 1, about 0.502 and 0, with alpha set to 1.
    bool Colour(json_object* obj, const char* key, float* rgba) {
        std::string text;
        bool present = false;
        if (!String(obj, key, &text, &present)) return false;
        if (!present) return true;
        if (text.size() != 8 && text.size() != 6) return Fail("a colour is not RRGGBBAA: " + text);
        // The length is 6 or 8 here, so each step has its two digits, and i / 2 runs over 0..2 or
        // 0..3.
        for (size_t i = 0; i < text.size(); i += 2) {
            int v = 0;
            for (size_t j = i; j < i + 2; ++j) {
                const char c = text[j];
                const int d = c >= '0' && c <= '9' ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (d < 0) return Fail("a colour is not RRGGBBAA: " + text);
                v = v * 16 + d;
            }
            rgba[i / 2] = float(v) / 255.0f;
        }
        if (text.size() == 6) rgba[3] = 1;
        return true;
    }
    // Callers ask before they allocate. The sum runs over all animations: 1000 deform keys of an
    // unweighted 500-vertex mesh add 1000 x 1000 floats, and each draw-order key with offsets adds
    // one entry per slot.
    bool Padded(size_t count) {
        m_padded += count;
        return m_padded <= kJsonPaddedLimit || Fail("skeleton data too large");
    }

    bool Bones(json_object* root, SkSkeletonData& data);
    bool Slots(json_object* root, SkSkeletonData& data);
    bool Skins(json_object* root, SkSkeletonData& data);
    bool Skin(const std::string& name, json_object* slots, SkSkeletonData& data);
    bool Attachment(json_object* obj, const std::string& name, int32_t slot, SkSkeletonData& data, SkSkin& skin);
    bool Vertices(json_object* obj, int32_t vertexCount, const SkSkeletonData& data, SkAttachment& a);
    bool Events(json_object* root, SkSkeletonData& data);
    bool Animation(json_object* obj, const std::string& name, SkSkeletonData& data);
    bool Keys(json_object* arr, SkTimeline& tl, const char* what);
    bool Curve(json_object* key, SkCurve* curve);
    template <typename ReadKey>
    bool KeyList(json_object* arr, SkTimeline& tl, const char* what, ReadKey readKey, SkAnimation& anim);
    template <typename Find, typename ReadKind, typename ReadKey>
    bool TargetTimelines(json_object* targets, const char* what, Find find, ReadKind readKind, ReadKey readKey,
                         SkAnimation& anim);
    bool BoneTimelines(json_object* bones, const SkSkeletonData& data, SkAnimation& anim);
    bool SlotTimelines(json_object* slots, const SkSkeletonData& data, SkAnimation& anim);
    bool DeformTimelines(json_object* deform, const SkSkeletonData& data, SkAnimation& anim);
    bool DrawOrderTimeline(json_object* arr, const SkSkeletonData& data, SkAnimation& anim);
    bool EventTimeline(json_object* arr, const SkSkeletonData& data, SkAnimation& anim);

    // Borrowed, may be null. The attachments read keep the region pointers it gives out.
    const SkAtlas* m_atlas;
    std::string m_error;
    // Floats of deform keys and entries of draw orders asked for so far; not reset between
    // timelines or animations.
    size_t m_padded = 0;
};

// The order of the parts matters, since each resolves names against what was read before: slots
// look up bones, skins look up slots and check bone indices in weighted vertices, and animations
// look up bones, slots, skins and events. The order of keys in the text does not matter.
bool JsonReader::Read(json_object* root, SkSkeletonData& data) {
    if (!json_object_is_type(root, json_type_object)) return Fail("the text is not a JSON object");
    json_object* skel = nullptr;
    if (!Child(root, "skeleton", json_type_object, &skel)) return false;
    if (skel) {
        bool present = false;
        if (!String(skel, "spine", &data.version, &present) || !String(skel, "hash", &data.hash, &present) ||
            !Number(skel, "width", 0, &data.width) || !Number(skel, "height", 0, &data.height))
            return false;
    }
    if (!Bones(root, data) || !Slots(root, data) || !Skins(root, data) || !Events(root, data)) return false;
    json_object* anims = nullptr;
    if (!Child(root, "animations", json_type_object, &anims)) return false;
    if (anims) {
        json_object_object_foreach(anims, name, value) {
            if (!json_object_is_type(value, json_type_object)) return Fail(std::string("animation is not an object: ") + name);
            if (!Animation(value, name, data)) {
                // Writes m_error directly because Fail would keep the message already there. The
                // result reads like "animation walk: event not found: step".
                m_error = std::string("animation ") + name + ": " + m_error;
                return false;
            }
        }
    }
    return true;
}

bool JsonReader::Bones(json_object* root, SkSkeletonData& data) {
    json_object* arr = nullptr;
    if (!Child(root, "bones", json_type_array, &arr)) return false;
    const size_t n = arr ? json_object_array_length(arr) : 0;
    // A missing list and an empty one both end here, so data that was read successfully has at
    // least one bone.
    if (n == 0) return Fail("the skeleton has no bones");
    for (size_t i = 0; i < n; ++i) {
        json_object* o = json_object_array_get_idx(arr, i);
        if (!json_object_is_type(o, json_type_object)) return Fail("a bone is not an object");
        SkBoneData b;
        b.index = int32_t(i);
        if (!RequiredString(o, "name", &b.name)) return false;
        std::string parent;
        bool hasParent = false;
        if (!String(o, "parent", &parent, &hasParent)) return false;
        if (hasParent) {
            // The search sees just the bones pushed so far, as this one is added at the end of the
            // loop. A parent listed later, or a bone naming itself, is therefore not found, which
            // is what keeps every parent's index below its child's.
            b.parent = data.FindBone(parent);
            if (b.parent < 0) return Fail("parent bone not found: " + parent);
        }
        // Scales default to 1 and the rest to 0, so a bone with nothing but a name sits unturned
        // and unscaled on its parent.
        if (!Number(o, "length", 0, &b.length) || !Number(o, "x", 0, &b.x) || !Number(o, "y", 0, &b.y) ||
            !Number(o, "rotation", 0, &b.rotation) || !Number(o, "scaleX", 1, &b.scaleX) ||
            !Number(o, "scaleY", 1, &b.scaleY) || !Number(o, "shearX", 0, &b.shearX) || !Number(o, "shearY", 0, &b.shearY))
            return false;
        data.bones.push_back(std::move(b));
    }
    return true;
}

bool JsonReader::Slots(json_object* root, SkSkeletonData& data) {
    json_object* arr = nullptr;
    if (!Child(root, "slots", json_type_array, &arr)) return false;
    const size_t n = arr ? json_object_array_length(arr) : 0;
    for (size_t i = 0; i < n; ++i) {
        json_object* o = json_object_array_get_idx(arr, i);
        if (!json_object_is_type(o, json_type_object)) return Fail("a slot is not an object");
        SkSlotData s;
        s.index = int32_t(i);
        std::string bone;
        if (!RequiredString(o, "name", &s.name) || !RequiredString(o, "bone", &bone)) return false;
        s.bone = data.FindBone(bone);
        if (s.bone < 0) return Fail("slot bone not found: " + bone);
        float rgba[4] = {1, 1, 1, 1};
        if (!Colour(o, "color", rgba)) return false;
        s.r = rgba[0], s.g = rgba[1], s.b = rgba[2], s.a = rgba[3];
        // A missing or null name leaves hasAttachment false: the slot starts empty. The name is
        // not looked up here, since skins are read after slots.
        if (!String(o, "attachment", &s.attachmentName, &s.hasAttachment)) return false;
        data.slots.push_back(std::move(s));
    }
    return true;
}

bool JsonReader::Skins(json_object* root, SkSkeletonData& data) {
    json_object* skins = nullptr;
    // Fetched without Child because two layouts are accepted: an object of skin name to slots, or
    // a list of objects with "name" and "attachments". Both end in Skin, which gets the same slots
    // object either way.
    if (!json_object_object_get_ex(root, "skins", &skins) || skins == nullptr) return true;
    if (json_object_is_type(skins, json_type_object)) {
        json_object_object_foreach(skins, name, slots) {
            if (!Skin(name, slots, data)) return false;
        }
    } else if (json_object_is_type(skins, json_type_array)) {
        const size_t n = json_object_array_length(skins);
        for (size_t i = 0; i < n; ++i) {
            json_object* o = json_object_array_get_idx(skins, i);
            if (!json_object_is_type(o, json_type_object)) return Fail("a skin is not an object");
            std::string name;
            json_object* attachments = nullptr;
            // Attachments may be missing; Skin then gets nullptr and adds an empty skin, which can
            // still be found by name.
            if (!RequiredString(o, "name", &name) || !Child(o, "attachments", json_type_object, &attachments)) return false;
            if (!Skin(name, attachments, data)) return false;
        }
    } else {
        return Fail("wrong type of skins");
    }
    return true;
}

bool JsonReader::Skin(const std::string& name, json_object* slots, SkSkeletonData& data) {
    auto skin = std::make_unique<SkSkin>();
    skin->name = name;
    if (slots) {
        if (!json_object_is_type(slots, json_type_object)) return Fail("a skin is not an object: " + name);
        json_object_object_foreach(slots, slotName, attachments) {
            const int32_t slot = data.FindSlot(slotName);
            if (slot < 0) return Fail(std::string("skin slot not found: ") + slotName);
            if (!json_object_is_type(attachments, json_type_object)) return Fail("a skin slot is not an object");
            json_object_object_foreach(attachments, attName, att) {
                if (!json_object_is_type(att, json_type_object)) return Fail("an attachment is not an object");
                if (!Attachment(att, attName, slot, data, *skin)) return false;
            }
        }
    }
    // Taken before the move below. The skin itself stays at its heap address when its unique_ptr
    // moves, so the pointer holds while data.skins grows.
    if (name == "default") data.defaultSkin = skin.get();
    data.skins.push_back(std::move(skin));
    return true;
}

// Reads "vertices" in either of its two layouts and sets the vertex count and the deform length.
// The layout has no marker of its own: the length of the list against `vertexCount` decides it, so
// the caller must know the count first.
bool JsonReader::Vertices(json_object* obj, int32_t vertexCount, const SkSkeletonData& data, SkAttachment& a) {
    std::vector<float> v;
    if (!NumberArray(obj, "vertices", &v)) return false;
    a.vertexCount = vertexCount;
    // Exactly two numbers per vertex means plain x, y pairs. A list that gives every vertex at
    // least one bone has five or more per vertex, so it cannot match: 4 vertices take 8 numbers
    // unweighted, and 20 with one bone each.
    if (v.size() == size_t(vertexCount) * 2) {
        a.vertices = std::move(v);
        a.deformLength = vertexCount * 2;
        return true;
    }
    // Weighted: per vertex a bone count, then bone index, x, y, weight for each bone.
    size_t i = 0;
    // Counts bone entries over all vertices. Two vertices with 1 and 2 bones take 5 + 9 = 14
    // numbers; they give 5 entries in `bones`, 9 floats in `vertices`, 3 influences and a deform
    // length of 6.
    int32_t influences = 0;
    for (int32_t vertex = 0; vertex < vertexCount; ++vertex) {
        if (i >= v.size()) return Fail("too few vertices");
        // Numbers are within the reader's limit, so only the sign needs checking before the conversion.
        const float countF = v[i++];
        if (countF < 0) return Fail("bad weighted vertices");
        const size_t count = size_t(countF);
        // The first test refuses fractions. The second makes sure the list still holds four
        // numbers for each bone, so the reads in the inner loop need no check of their own;
        // dividing what is left avoids multiplying an unchecked count.
        if (float(count) != countF || count > (v.size() - i) / 4) return Fail("bad weighted vertices");
        a.bones.push_back(int32_t(count));
        for (size_t k = 0; k < count; ++k) {
            const float boneF = v[i++];
            const int32_t bone = int32_t(boneF);
            // Whoever poses the vertices uses this as an index into the skeleton's bones, so it
            // must be whole, not negative and below the bone count.
            if (boneF < 0 || float(bone) != boneF || bone >= int32_t(data.bones.size())) return Fail("bad vertex bone");
            a.bones.push_back(bone);
            // x, y and weight in turn: three floats here for each bone index above. Weights are
            // taken as given, with no check that they add up to 1.
            a.vertices.push_back(v[i++]);
            a.vertices.push_back(v[i++]);
            a.vertices.push_back(v[i++]);
            ++influences;
        }
    }
    // Numbers left over mean the counts did not fit the list, so the vertices read so far could be
    // wrong too.
    if (i != v.size()) return Fail("too many vertices");
    // A vertex list without bones reads as weighted with no influence at all: keep it weighted.
    a.deformLength = influences * 2;
    return true;
}

// Reads one attachment and adds it to the skin under its key in the slot. Type, path and colour
// come first for every kind; then each kind reads its own fields and works out what depends on
// them.
bool JsonReader::Attachment(json_object* obj, const std::string& name, int32_t slot, SkSkeletonData& data,
                            SkSkin& skin) {
    std::string type = "region";
    bool present = false;
    if (!String(obj, "type", &type, &present)) return false;
    auto a = std::make_unique<SkAttachment>();
    a->name = name;
    std::string path = name;
    // The later key wins: the path starts as the skin's key, "name" replaces it, and "path"
    // replaces that. a->name stays the skin's key, since skins and deform timelines find the
    // attachment by it.
    if (!String(obj, "name", &path, &present) || !String(obj, "path", &path, &present)) return false;
    a->path = path;
    float rgba[4] = {1, 1, 1, 1};
    if (!Colour(obj, "color", rgba)) return false;
    a->r = rgba[0], a->g = rgba[1], a->b = rgba[2], a->a = rgba[3];

    // Accepted but not added to the skin, so Find will not return them. Their path and colour have
    // been read by now, so a malformed one still fails.
    if (type == "linkedmesh" || type == "path" || type == "point" || type == "clipping") return true;  // not used
    const bool region = type == "region";
    const bool mesh = type == "mesh" || type == "skinnedmesh" || type == "weightedmesh";
    if (region || mesh) {
        // Without an atlas there is no region to find, so region and mesh attachments fail below
        // while bounding boxes still load.
        a->region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
        if (!a->region) return Fail("region not found in atlas: " + path + " (attachment " + name + ")");
    }
    if (region) {
        a->type = SkAttachmentType::Region;
        if (!Number(obj, "x", 0, &a->x) || !Number(obj, "y", 0, &a->y) || !Number(obj, "rotation", 0, &a->rotation) ||
            !Number(obj, "scaleX", 1, &a->scaleX) || !Number(obj, "scaleY", 1, &a->scaleY) ||
            !Number(obj, "width", 32, &a->width) || !Number(obj, "height", 32, &a->height))
            return false;
        // Must come after the placement and size are read, since the corner offsets are worked out
        // from them.
        SkAttachment_UpdateRegion(*a);
    } else if (mesh) {
        a->type = SkAttachmentType::Mesh;
        if (!NumberArray(obj, "uvs", &a->regionUVs)) return false;
        // Triangle indices are stored in 16 bits. With at most 65535 vertices the highest index is
        // 65534, which fits.
        if (a->regionUVs.size() % 2 != 0 || a->regionUVs.size() / 2 > 65535) return Fail("bad mesh uvs");
        const int32_t count = int32_t(a->regionUVs.size() / 2);
        // A mesh has no vertex count of its own: it is the number of u, v pairs, which is why
        // "uvs" is read before "vertices".
        if (!Vertices(obj, count, data, *a)) return false;
        std::vector<float> tris;
        if (!NumberArray(obj, "triangles", &tris)) return false;
        if (tris.size() % 3 != 0) return Fail("bad mesh triangles");
        for (float t : tris) {
            // Checked while still a float, before the cast to 16 bits could change the value. An
            // index equal to the vertex count is already out of range.
            if (t < 0 || t >= float(count) || t != std::floor(t)) return Fail("bad mesh triangle index");
            a->triangles.push_back(uint16_t(t));
        }
        if (!Integer(obj, "hull", 0, &a->hullLength)) return false;
        // Needs both the region found above and the region UVs.
        SkAttachment_UpdateMeshUVs(*a);
    } else if (type == "boundingbox") {
        a->type = SkAttachmentType::BoundingBox;
        std::vector<float> v;
        if (!NumberArray(obj, "vertices", &v)) return false;
        // Without "vertexCount" the list is taken as x, y pairs. A weighted box has to state its
        // count: 20 numbers alone read as 10 plain vertices, while with a count of 4 they are read
        // as weighted.
        int32_t count = int32_t(v.size() / 2);
        if (!Integer(obj, "vertexCount", count, &count)) return false;
        // Even a weighted vertex without bones takes one number, its count, so there cannot be
        // more vertices than numbers.
        if (count < 0 || size_t(count) > v.size()) return Fail("bad vertex count");
        if (!Vertices(obj, count, data, *a)) return false;
    } else {
        return Fail("unknown attachment type: " + type);
    }
    skin.Add(slot, std::move(a));
    return true;
}

bool JsonReader::Events(json_object* root, SkSkeletonData& data) {
    json_object* events = nullptr;
    if (!Child(root, "events", json_type_object, &events)) return false;
    if (!events) return true;
    json_object_object_foreach(events, name, value) {
        if (!json_object_is_type(value, json_type_object)) return Fail(std::string("an event is not an object: ") + name);
        auto e = std::make_unique<SkEventData>();
        e->name = name;
        // These values are the defaults that EventTimeline copies into each key before the key's
        // own values replace them.
        if (!Integer(value, "int", 0, &e->intValue) || !Number(value, "float", 0, &e->floatValue) ||
            !String(value, "string", &e->stringValue, &e->hasString))
            return false;
        data.events.push_back(std::move(e));
    }
    return true;
}

bool JsonReader::Curve(json_object* key, SkCurve* curve) {
    json_object* c = nullptr;
    *curve = SkCurve{};
    // No curve means linear; the reset above also clears any earlier table.
    if (!json_object_object_get_ex(key, "curve", &c) || c == nullptr) return true;
    float v[4] = {0, 0, 1, 1};
    if (json_object_is_type(c, json_type_string)) {
        const char* s = json_object_get_string(c);
        if (std::strcmp(s, "stepped") == 0) curve->kind = SkCurveKind::Stepped;
        else if (std::strcmp(s, "linear") != 0) return Fail(std::string("unknown curve: ") + s);
        return true;
    }
    if (json_object_is_type(c, json_type_array)) {
        if (json_object_array_length(c) != 4) return Fail("a curve needs four numbers");
        for (size_t i = 0; i < 4; ++i)
            if (!NumberValue(json_object_array_get_idx(c, i), "curve", &v[i])) return false;
    } else {
        // The newer form: "curve" is the first control number, "c2" to "c4" the others.
        if (!NumberValue(c, "curve", &v[0]) || !Number(key, "c2", 0, &v[1]) || !Number(key, "c3", 1, &v[2]) ||
            !Number(key, "c4", 1, &v[3]))
            return false;
    }
    curve->kind = SkCurveKind::Bezier;
    // Only x is held to 0..1: CurveSolve needs the time fraction to rise steadily along the curve.
    // y stays free, so a curve may overshoot: a cy2 of 1.3 can carry the value past the next key
    // before it settles.
    curve->cx1 = std::fmin(std::fmax(v[0], 0.0f), 1.0f);
    curve->cy1 = v[1];
    curve->cx2 = std::fmin(std::fmax(v[2], 0.0f), 1.0f);
    curve->cy2 = v[3];
    return true;
}

// The times and curves of a timeline's keys; values are read by the caller.
bool JsonReader::Keys(json_object* arr, SkTimeline& tl, const char* what) {
    const size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* key = json_object_array_get_idx(arr, i);
        if (!json_object_is_type(key, json_type_object)) return Fail(std::string("a key is not an object: ") + what);
        float t = 0;
        if (!Number(key, "time", 0, &t)) return false;
        if (t < 0 || t > kJsonTimeLimit) return Fail(std::string("key time out of range: ") + what);
        // Equal times are allowed, so two keys may share one moment; only a step back in time
        // fails.
        if (!tl.times.empty() && t < tl.times.back()) return Fail(std::string("keys out of order: ") + what);
        SkCurve curve;
        if (!Curve(key, &curve)) return false;
        // After the control points are set, since the table is worked out from them, and before
        // the curve is copied into the timeline.
        SkCurve_Prepare(curve);
        tl.times.push_back(t);
        tl.curves.push_back(curve);
    }
    return true;
}

// A timeline's list of keys (`what` names it in messages): `readKey` reads each key's values (the key, its
// index, the timeline); a timeline with keys is kept.
template <typename ReadKey>
bool JsonReader::KeyList(json_object* arr, SkTimeline& tl, const char* what, ReadKey readKey, SkAnimation& anim) {
    // Times go in first because `readKey` may use them, as EventTimeline does. Keys has also
    // checked that each element is an object, so `readKey` can look up fields at once.
    if (!Keys(arr, tl, what)) return false;
    for (size_t i = 0; i < tl.times.size(); ++i)
        if (!readKey(json_object_array_get_idx(arr, i), i, tl)) return false;
    // A timeline without keys is dropped. Animation takes times.back() of each timeline it holds,
    // which needs at least one key.
    if (!tl.times.empty()) anim.timelines.push_back(std::move(tl));
    return true;
}

// The timelines of bones or slots (`what`): an object of named targets (`find` gives a target's index), each an
// object of timeline kinds, each a list of keys. `readKind` sets a timeline's type and stride for its kind
// (false: a kind not used, passed over); `readKey` reads one key's values.
template <typename Find, typename ReadKind, typename ReadKey>
bool JsonReader::TargetTimelines(json_object* targets, const char* what, Find find, ReadKind readKind, ReadKey readKey,
                                 SkAnimation& anim) {
    json_object_object_foreach(targets, targetName, timelines) {
        const int32_t target = find(targetName);
        if (target < 0) return Fail(std::string(what) + " not found: " + targetName);
        if (!json_object_is_type(timelines, json_type_object))
            return Fail(std::string(what) + " timelines are not an object");
        json_object_object_foreach(timelines, kind, keys) {
            SkTimeline tl;
            tl.target = target;
            // Called once per list, before its keys, because the lambdas passed in also remember
            // the kind for the `readKey` calls that follow. The type of `keys` is checked after
            // this, so a kind not used may hold anything.
            if (!readKind(kind, tl)) continue;
            if (!json_object_is_type(keys, json_type_array)) return Fail(std::string("keys are not a list: ") + kind);
            if (!KeyList(keys, tl, kind, readKey, anim)) return false;
        }
    }
    return true;
}

bool JsonReader::BoneTimelines(json_object* bones, const SkSkeletonData& data, SkAnimation& anim) {
    // Shared by both lambdas: `readKind` sets it for the list about to be read. A key with just x
    // = 2 gives (2, 1) in a scale list but (2, 0) in a translate or shear list.
    float def = 0;  // a key's missing x or y
    auto readKind = [&](const char* kind, SkTimeline& tl) {
        def = 0;
        if (std::strcmp(kind, "rotate") == 0) tl.type = SkTimelineType::Rotate, tl.stride = 1;
        else if (std::strcmp(kind, "translate") == 0) tl.type = SkTimelineType::Translate, tl.stride = 2;
        else if (std::strcmp(kind, "scale") == 0) tl.type = SkTimelineType::Scale, tl.stride = 2, def = 1;
        else if (std::strcmp(kind, "shear") == 0) tl.type = SkTimelineType::Shear, tl.stride = 2;
        else return false;  // kinds of newer editors (one axis only) are not used
        return true;
    };
    auto readKey = [&](json_object* key, size_t, SkTimeline& tl) {
        float v[2];
        if (tl.stride == 1) {
            // Rotation keys come with either "angle" or "value"; when both are there "angle" is
            // used.
            if (json_object_object_get_ex(key, "angle", nullptr)) {
                if (!Number(key, "angle", 0, &v[0])) return false;
            } else if (!Number(key, "value", 0, &v[0])) {
                return false;
            }
        } else if (!Number(key, "x", def, &v[0]) || !Number(key, "y", def, &v[1])) {
            return false;
        }
        // Adds as many floats as the stride, so for a rotation v[1], which was not set, is left
        // out.
        tl.values.insert(tl.values.end(), v, v + tl.stride);
        return true;
    };
    return TargetTimelines(bones, "bone", [&](const char* name) { return data.FindBone(name); }, readKind, readKey, anim);
}

bool JsonReader::SlotTimelines(json_object* slots, const SkSkeletonData& data, SkAnimation& anim) {
    // Set by `readKind` for the list about to be read, and read by `readKey` to choose between
    // colours and names.
    bool colour = false;
    auto readKind = [&](const char* kind, SkTimeline& tl) {
        colour = std::strcmp(kind, "color") == 0;
        if (colour) tl.type = SkTimelineType::Color, tl.stride = 4;
        else if (std::strcmp(kind, "attachment") == 0) tl.type = SkTimelineType::Attachment;
        else return false;  // two-colour and newer kinds are not used
        return true;
    };
    auto readKey = [&](json_object* key, size_t, SkTimeline& tl) {
        if (colour) {
            float rgba[4] = {1, 1, 1, 1};
            if (!Colour(key, "color", rgba)) return false;
            tl.values.insert(tl.values.end(), rgba, rgba + 4);
        } else {
            std::string name;
            bool present = false;
            if (!String(key, "name", &name, &present)) return false;
            // One entry in both lists per key, so they stay in step with the times. A null or
            // missing name is stored as 0 with an empty string.
            tl.hasName.push_back(present ? 1 : 0);
            tl.names.push_back(std::move(name));
        }
        return true;
    };
    return TargetTimelines(slots, "slot", [&](const char* name) { return data.FindSlot(name); }, readKind, readKey, anim);
}

bool JsonReader::DeformTimelines(json_object* deform, const SkSkeletonData& data, SkAnimation& anim) {
    json_object_object_foreach(deform, skinName, slots) {
        const SkSkin* skin = data.FindSkin(skinName);
        if (!skin) return Fail(std::string("deform skin not found: ") + skinName);
        if (!json_object_is_type(slots, json_type_object)) return Fail("deform slots are not an object");
        json_object_object_foreach(slots, slotName, attachments) {
            const int32_t slot = data.FindSlot(slotName);
            if (slot < 0) return Fail(std::string("deform slot not found: ") + slotName);
            if (!json_object_is_type(attachments, json_type_object)) return Fail("deform attachments are not an object");
            json_object_object_foreach(attachments, attName, keys) {
                // The timeline keeps this pointer. It stays good because skins and attachments are
                // each held by a unique_ptr, and skins are complete before animations are read.
                const SkAttachment* att = skin->Find(slot, attName);
                if (!att || att->type == SkAttachmentType::Region)
                    return Fail(std::string("deform attachment not found: ") + attName);
                if (!json_object_is_type(keys, json_type_array)) return Fail("deform keys are not a list");
                SkTimeline tl;
                tl.type = SkTimelineType::Deform;
                tl.target = slot;
                tl.attachment = att;
                // In floats, two per vertex or per bone influence; every key is padded to this
                // length, whatever part of it the text gives.
                tl.stride = att->deformLength;
                if (!Keys(keys, tl, "deform")) return false;
                // This is why KeyList is not used here: the size is known once the keys are
                // counted, and must be checked before any values are allocated.
                if (!Padded(tl.times.size() * size_t(tl.stride))) return false;
                for (size_t i = 0; i < tl.times.size(); ++i) {
                    json_object* key = json_object_array_get_idx(keys, i);
                    int32_t offset = 0;
                    std::vector<float> v;
                    if (!Integer(key, "offset", 0, &offset) || !NumberArray(key, "vertices", &v)) return false;
                    // A key may give just a run of the offsets. With a stride of 8, an offset of 2
                    // and 4 numbers, floats 2 to 5 are set while 0, 1, 6 and 7 stay zero; a key
                    // without numbers means no deform at all.
                    if (offset < 0 || size_t(offset) + v.size() > size_t(tl.stride)) return Fail("deform key too long");
                    const size_t at = tl.values.size();
                    tl.values.resize(at + size_t(tl.stride), 0.0f);
                    for (size_t k = 0; k < v.size(); ++k) tl.values[at + size_t(offset) + k] = v[k];
                }
                if (!tl.times.empty()) anim.timelines.push_back(std::move(tl));
            }
        }
    }
    return true;
}

// Turns each key's list of moved slots into a complete drawing order. With four slots and slot 0
// moved by 2, order[2] becomes 0 and slots 1, 2 and 3 fill the gaps, giving 1, 2, 0, 3.
bool JsonReader::DrawOrderTimeline(json_object* arr, const SkSkeletonData& data, SkAnimation& anim) {
    SkTimeline tl;
    tl.type = SkTimelineType::DrawOrder;
    const int32_t n = int32_t(data.slots.size());
    auto readKey = [&](json_object* key, size_t, SkTimeline& t) {
        json_object* offsets = nullptr;
        if (!Child(key, "offsets", json_type_array, &offsets)) return false;
        std::vector<int32_t> order;
        // Without "offsets" the order stays empty, which stands for the set-up order; an empty
        // list instead gives that order written out in full.
        if (offsets) {
            if (!Padded(size_t(n))) return false;
            // Moved slots go to their index plus offset; the others fill the gaps in their set-up order.
            order.assign(size_t(n), -1);
            std::vector<int32_t> unchanged;
            int32_t original = 0;
            const size_t count = json_object_array_length(offsets);
            for (size_t k = 0; k < count; ++k) {
                json_object* o = json_object_array_get_idx(offsets, k);
                if (!json_object_is_type(o, json_type_object)) return Fail("a draw-order offset is not an object");
                std::string slotName;
                int32_t offset = 0;
                if (!RequiredString(o, "slot", &slotName) || !Integer(o, "offset", 0, &offset)) return false;
                const int32_t slot = data.FindSlot(slotName);
                if (slot < 0) return Fail("draw-order slot not found: " + slotName);
                // `original` is already past the last slot listed, so this refuses a slot listed
                // twice as well as one out of order.
                if (slot < original) return Fail("draw-order offsets out of slot order");
                while (original != slot) unchanged.push_back(original++);
                const int64_t to = int64_t(original) + offset;
                // Two moved slots may not land in the same place; -1 marks a place still free.
                if (to < 0 || to >= n || order[size_t(to)] != -1) return Fail("bad draw-order offset");
                order[size_t(to)] = original++;
            }
            while (original < n) unchanged.push_back(original++);
            size_t left = unchanged.size();
            // Filled from the back, taking the unchanged slots from their end, which keeps their
            // order. Each listed slot uses one index and one place, so there are as many gaps as
            // unchanged slots.
            for (int32_t at = n - 1; at >= 0; --at)
                if (order[size_t(at)] == -1) {
                    if (left == 0) return Fail("bad draw-order offsets");
                    order[size_t(at)] = unchanged[--left];
                }
        }
        t.drawOrders.push_back(std::move(order));
        return true;
    };
    return KeyList(arr, tl, "drawOrder", readKey, anim);
}

bool JsonReader::EventTimeline(json_object* arr, const SkSkeletonData& data, SkAnimation& anim) {
    SkTimeline tl;
    tl.type = SkTimelineType::Event;
    auto readKey = [&](json_object* key, size_t i, SkTimeline& t) {
        std::string name;
        if (!RequiredString(key, "name", &name)) return false;
        const SkEventData* ed = data.FindEvent(name);
        if (!ed) return Fail("event not found: " + name);
        SkEvent e;
        e.data = ed;
        // The time was stored by Keys before this runs, and is repeated in the event itself.
        e.time = t.times[i];
        e.hasString = ed->hasString;
        e.stringValue = ed->stringValue;
        bool present = false;
        if (!Integer(key, "int", ed->intValue, &e.intValue) || !Number(key, "float", ed->floatValue, &e.floatValue) ||
            !String(key, "string", &e.stringValue, &present))
            return false;
        // A key can add a string but not take away the default one: without its own, it keeps the
        // event data's string and flag.
        if (present) e.hasString = true;
        t.events.push_back(std::move(e));
        return true;
    };
    return KeyList(arr, tl, "events", readKey, anim);
}

bool JsonReader::Animation(json_object* obj, const std::string& name, SkSkeletonData& data) {
    auto anim = std::make_unique<SkAnimation>();
    anim->name = name;
    json_object* part = nullptr;
    if (!Child(obj, "bones", json_type_object, &part)) return false;
    if (part && !BoneTimelines(part, data, *anim)) return false;
    if (!Child(obj, "slots", json_type_object, &part)) return false;
    if (part && !SlotTimelines(part, data, *anim)) return false;
    // Both spellings are accepted, here and for the draw order below. Child sets `part` to nullptr
    // when a key is missing, so nothing carries over from the part before.
    for (const char* key : {"deform", "ffd"}) {
        if (!Child(obj, key, json_type_object, &part)) return false;
        if (part && !DeformTimelines(part, data, *anim)) return false;
    }
    for (const char* key : {"drawOrder", "draworder"}) {
        if (!Child(obj, key, json_type_array, &part)) return false;
        if (part && !DrawOrderTimeline(part, data, *anim)) return false;
    }
    if (!Child(obj, "events", json_type_array, &part)) return false;
    if (part && !EventTimeline(part, data, *anim)) return false;
    // Times do not fall within a timeline, so its last key is its latest; the duration is the
    // latest over all timelines, and 0 for an animation without any.
    for (const SkTimeline& tl : anim->timelines) anim->duration = std::fmax(anim->duration, tl.times.back());
    // Once all timelines are in, since the groups are built from them and refer to them by index.
    SkAnimation_Prepare(*anim, &data);
    data.animations.push_back(std::move(anim));
    return true;
}

}  // namespace

// Parses the whole text into a tree, lets JsonReader fill the data from it and frees the tree on
// every path. `error` may be null, and is written on failure only.
std::unique_ptr<SkSkeletonData> SkSkeletonData_ReadJson(const char* text, size_t length, const SkAtlas* atlas,
                                                        std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<SkSkeletonData> {
        if (error) *error = what;
        return nullptr;
    };
    if (!text || length == 0) return fail("Skeleton JSON: empty text");
    // json-c takes the length as an int, so a longer text would be cut or turn negative in the
    // cast.
    if (length > size_t(INT_MAX)) return fail("Skeleton JSON: text too long");
    json_tokener* tok = json_tokener_new_ex(kJsonDepth);
    if (!tok) return fail("Skeleton JSON: out of memory");
    json_object* root = json_tokener_parse_ex(tok, text, int(length));
    // Read before the tokener is freed. A text that stops halfway leaves no root and a status
    // other than success, so it fails below as well.
    const json_tokener_error err = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || err != json_tokener_success) {
        if (root) json_object_put(root);
        return fail(std::string("Skeleton JSON: ") + json_tokener_error_desc(err));
    }
    auto data = std::make_unique<SkSkeletonData>();
    JsonReader reader(atlas);
    const bool ok = reader.Read(root, *data);
    // The data holds its own copies of names and numbers, so the tree can go before the result is
    // looked at.
    json_object_put(root);
    if (!ok) return fail("Skeleton JSON: " + reader.Error());
    return data;
}
