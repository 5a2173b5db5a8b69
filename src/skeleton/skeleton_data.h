// Skeleton data: the read-only description of a skeleton that every posed copy of it shares (bones, slots,
// skins with their attachments, events and animations), read from the JSON text a skeleton editor exports.
//
// Bones come parents first (the reader refuses a parent named after its child), so a bone's index is
// always above its parent's. Angles are in degrees, counter-clockwise with y up; colours are 0..1 floats.
// IK, transform and path constraints in a file are read past and not used.
//
// Attachments are of three kinds. A region is a rectangle of an atlas region placed on its slot's bone. A
// mesh is a triangle list whose vertices either sit on the slot's bone (x, y pairs) or are weighted over
// several bones (per vertex: the bone count, then bone index, x, y and weight for each). A bounding box is
// such a vertex list without triangles, the polygon collisions use. A deform key holds offsets added to the
// vertex positions: one x, y pair per vertex, or per bone influence of a weighted vertex.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SkAtlas;
struct SkSkeletonData;
struct SkAtlasRegion;

struct SkBoneData {
    std::string name;
    int32_t index = 0;
    int32_t parent = -1;  // bone index, -1 for a root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SkSlotData {
    std::string name;
    int32_t index = 0;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    bool hasAttachment = false;
    std::string attachmentName;  // the set-up attachment, when hasAttachment
};

enum class SkAttachmentType : int32_t { Region = 0, BoundingBox = 1, Mesh = 2 };

struct SkAttachment {
    SkAttachmentType type = SkAttachmentType::Region;
    std::string name;  // the name skins and keys use
    std::string path;  // the atlas region's name
    float r = 1, g = 1, b = 1, a = 1;
    const SkAtlasRegion* region = nullptr;  // regions and meshes

    // Regions: placement on the bone, size, and the corners' local offsets and texture coordinates
    // (bottom left, top left, top right, bottom right; x, y each), made by SkAttachment_UpdateRegion.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};
    float uvs[8] = {};

    // Meshes and bounding boxes.
    int32_t vertexCount = 0;
    std::vector<int32_t> bones;    // weighted: per vertex the influence count, then that many bone indices
    std::vector<float> vertices;   // unweighted: x, y per vertex; weighted: x, y, weight per influence
    int32_t deformLength = 0;      // floats in a deform key: 2 x vertices, or 2 x influences when weighted
    std::vector<float> regionUVs;  // meshes: 0..1 over the region image, u right and v down
    std::vector<float> meshUVs;    // meshes: the same on the atlas page
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
    bool Weighted() const { return !bones.empty(); }
};

struct SkSkin {
    std::string name;
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<SkAttachment>> attachments;  // (slot, name)
    const SkAttachment* Find(int32_t slot, const std::string& name) const;
    SkAttachment* Add(int32_t slot, std::unique_ptr<SkAttachment> attachment);
};

struct SkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    bool hasString = false;
    std::string stringValue;
};

// An event as keyed in an animation: its values override the event data's defaults.
struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    bool hasString = false;
    std::string stringValue;
};

enum class SkCurveKind : uint8_t { Linear = 0, Stepped = 1, Bezier = 2 };
// How a key moves to the next: straight, held, or along a cubic Bezier from (0, 0) to (1, 1) with control
// points (cx1, cy1) and (cx2, cy2), x being the time fraction and y the value fraction.
constexpr int32_t kSkCurveSteps = 16;
struct SkCurve {
    SkCurveKind kind = SkCurveKind::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // Bezier curves made ready by SkCurve_Prepare: the curve parameter s at time fractions 0, 1/16 .. 1 and
    // its rate of change there over a step (ds/dx, held to a bound, over 16), from which a solve starts near
    // its answer.
    bool prepared = false;
    float start[kSkCurveSteps + 1] = {};
    float rate[kSkCurveSteps + 1] = {};
};
// The value fraction of a curve at time fraction `t` (0..1).
float SkCurve_Value(const SkCurve& curve, float t);
// Works out a Bezier curve's starting table (after setting its control points); other kinds are left alone.
// Values are the same either way, within the solve's tolerance; a prepared curve needs fewer steps.
void SkCurve_Prepare(SkCurve& curve);

enum class SkTimelineType : int32_t { Rotate, Translate, Scale, Shear, Color, Attachment, Deform, DrawOrder, Event };

struct SkTimeline {
    SkTimelineType type = SkTimelineType::Rotate;
    int32_t target = 0;                         // bone (transforms) or slot (colour, attachment, deform)
    const SkAttachment* attachment = nullptr;  // deform
    int32_t stride = 0;                         // floats per key in `values`
    std::vector<float> times;
    std::vector<float> values;
    std::vector<SkCurve> curves;  // per key, towards the next
    std::vector<uint8_t> hasName;                 // attachment keys: false clears the slot
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> drawOrders;  // per key: slot indices in drawing order, empty for set-up
    std::vector<SkEvent> events;
};

// Bone timelines of one animation whose keys fall at the same times, made by SkAnimation_Prepare. They are
// applied together: one key search, one time fraction, and one curve value where all their curves at that
// key are the same (editors key whole poses at once, mostly with one curve).
struct SkKeyGroup {
    std::vector<float> times;
    std::vector<int32_t> timelines;  // members, rotations first, then translations, scales and shears
    std::vector<int32_t> bones;      // each member's bone
    std::vector<ptrdiff_t> places;   // and its place in bytes among a posed skeleton's bones
    int32_t ends[4] = {};            // where the members of each of those kinds end
    int32_t width = 0;               // floats per key over all members: 1 for a rotation, 2 for the others
    std::vector<float> values;       // per key, each member's values in member order
    std::vector<float> deltas;       // per key but the last: to the next key's values (angles the short way)
    std::vector<uint8_t> oneCurve;   // per key: every member moves along the same curve
    // The set-up value each of a key's values starts from (rotation, x and y, scales, shears of the
    // member's bone), copied from the data the animation was prepared for.
    std::vector<float> setup;
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
    // Made by SkAnimation_Prepare from the timelines: bone timelines in groups, and every other timeline's
    // index in order. Animations not prepared are applied timeline by timeline, with the same values.
    bool prepared = false;
    std::vector<SkKeyGroup> groups;
    std::vector<int32_t> others;
    // The skeleton data whose set-up values the groups hold; skeletons of other data (or none) have theirs
    // looked up.
    const SkSkeletonData* setupFor = nullptr;
};
// Groups an animation's bone timelines by their key times (after its timelines are complete), with copies
// of `data`'s set-up values when given (prepare again should those change). An animation with two
// timelines of one kind for one bone is left as it is: their order would matter.
void SkAnimation_Prepare(SkAnimation& animation, const SkSkeletonData* data = nullptr);

struct SkSkeletonData {
    std::string version, hash;
    float width = 0, height = 0;
    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    const SkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;

    int32_t FindBone(const std::string& name) const;  // -1 when missing
    int32_t FindSlot(const std::string& name) const;
    const SkSkin* FindSkin(const std::string& name) const;
    const SkEventData* FindEvent(const std::string& name) const;
    const SkAnimation* FindAnimation(const std::string& name) const;
};

// Reads skeleton data from JSON text of `length` bytes. Region and mesh attachments take their atlas
// region from `atlas` (by path); nullptr refuses them. On a fault gives nothing and sets `error`.
std::unique_ptr<SkSkeletonData> SkSkeletonData_ReadJson(const char* text, size_t length, const SkAtlas* atlas,
                                                        std::string* error);

// A region attachment of `region`'s image, `width` x `height`, centred on (x, y) of its bone.
std::unique_ptr<SkAttachment> SkAttachment_NewRegion(const std::string& name, const SkAtlasRegion* region);
// Works out a region attachment's corner offsets and texture coordinates (after changing its placement).
void SkAttachment_UpdateRegion(SkAttachment& attachment);
// Works out a mesh's page texture coordinates from its region ones.
void SkAttachment_UpdateMeshUVs(SkAttachment& attachment);
