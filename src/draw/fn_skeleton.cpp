// The skeleton built-ins: animation tracks, mixes, skins, attachments, bone data and state through maps,
// bounding polygons, lists of a skeleton sprite's names, and the draw_skeleton variants. Most work on the
// calling instance's own skeleton state; without one they return their starting value and say nothing.
#include <string>
#include <type_traits>
#include <vector>

#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/vm_exec.h"
#include "draw/fn_graphic.h"
#include "draw/skeleton_draw.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "world/instance.h"

namespace {
// Gives null in three cases: no calling instance, an instance without skeleton state, and a state
// whose skeleton is not there. Callers rely on the last check, as BoneTransfer uses st->Skeleton()
// without testing it.
CSkeletonAnimation* State(CInstance* self) {
    CSkeletonAnimation* s = self ? self->GetSkeletonAnimation() : nullptr;
    return s && s->HasSkeleton() ? s : nullptr;
}

// The caller's state for a built-in whose result starts at `start`; null when the caller has none.
CSkeletonAnimation* StateFor(RValue& result, CInstance* self, double start) {
    // The starting value is written before the lookup, so a handler that gets null can return at
    // once with its result already set.
    RValue_SetReal(&result, start);
    return State(self);
}

float Fps() { return Skeleton_FramesPerSecond(); }

// Returns null for an unknown index, a sprite of another kind, or skeleton data that are absent or
// not valid. Callers can therefore use sprite->skeleton without a further test.
const CSprite* SkeletonSprite(int32_t index) {
    const CSprite* s = Sprite_Get(index);
    return s && s->kind == SPRITE_KIND_SKELETON && s->skeleton && s->skeleton->IsValid() ? s : nullptr;
}

// ---- maps of bone data and state -----------------------------------------------------------------------

struct KeyValue {
    const char* key;
    float value;
};

// Sets a key to one value: a number when text is null, otherwise the text, with callers passing 0
// as the number. The old entry is deleted first, so a second read into the same map replaces the
// values of the first. The temporary key is needed only for the delete and is released straight
// after it.
void MapPut(CDS_Map* map, const char* key, double number, const char* text) {
    RValue k{};
    RValue_SetString(&k, key);
    map->Delete(k);
    RValue_ReleaseToUndefined(&k);
    map->AddStringKey(key, number, text);
}

// When the key is absent, *out is left as it was. The set operations depend on this: a map holding
// only "angle" changes the rotation and nothing else.
bool MapGet(CDS_Map* map, const char* key, float* out) {
    RValue k{};
    RValue_SetString(&k, key);
    const DsMapEntry* e = map->Find(k);
    RValue_ReleaseToUndefined(&k);
    if (!e) return false;
    // Wrapping the stored value as a list of one argument converts it by the same rules as an
    // argument passed by a script.
    BuiltinArgs one{&e->value, 1};
    *out = one.Float(0.0f);
    return true;
}

// The four bone built-ins: 1 when the bone and map exist, else 0; -1 without a state.
enum class BoneOp { GetData, SetData, GetState, SetState };

double BoneTransfer(CSkeletonAnimation* st, const char* boneName, int32_t mapIndex, BoneOp op) {
    // Held from the lookup until the return, because the map pointer is used all the way through.
    DsMutexHold hold;
    CDS_Map* map = DS_Map(mapIndex);
    SkSkeleton* sk = st->Skeleton();
    SkBone* bone = boneName ? sk->FindBone(boneName) : nullptr;
    if (!map || !bone) return 0;
    // Set-up data belong to the sprite's shared skeleton data: a script changing them changes every
    // instance of that sprite, as bone data are meant to.
    auto* data = const_cast<SkBoneData*>(bone->data);
    // A root bone has a negative parent index. It gets no parent here, and the get operations then
    // write no "parent" key.
    const SkBoneData* parent = bone->parent >= 0 ? sk->Bones()[size_t(bone->parent)].data : nullptr;
    switch (op) {
    case BoneOp::GetData: {
        const KeyValue kv[] = {{"length", data->length}, {"x", data->x}, {"y", data->y}, {"angle", data->rotation},
                               {"xscale", data->scaleX}, {"yscale", data->scaleY}};
        for (const KeyValue& e : kv) MapPut(map, e.key, e.value, nullptr);
        if (parent) MapPut(map, "parent", 0, parent->name.c_str());
        break;
    }
    case BoneOp::SetData: {
        // Fields and keys are paired by position, so both arrays must keep the same order and
        // length: index 3 reads "angle" into rotation. A new entry also needs the loop bound
        // raised.
        float* fields[] = {&data->length, &data->x, &data->y, &data->rotation, &data->scaleX, &data->scaleY};
        const char* keys[] = {"length", "x", "y", "angle", "xscale", "yscale"};
        for (int i = 0; i < 6; ++i) MapGet(map, keys[i], fields[i]);
        break;
    }
    case BoneOp::GetState: {
        // These values come from this instance's bone, not from the shared set-up data. Only the
        // first five can be set again through SetState; the world, applied and sign values are
        // there to be read, and changing them in the map has no effect on the bone.
        const KeyValue kv[] = {{"x", bone->x}, {"y", bone->y}, {"angle", bone->rotation}, {"xscale", bone->scaleX},
                               {"yscale", bone->scaleY}, {"worldX", bone->worldX}, {"worldY", bone->worldY},
                               {"worldAngleX", bone->WorldAngleX()}, {"worldAngleY", bone->WorldAngleY()},
                               {"worldScaleX", bone->WorldScaleX()}, {"worldScaleY", bone->WorldScaleY()},
                               {"appliedAngle", bone->appliedRotation}, {"worldSignX", bone->worldSignX},
                               {"worldSignY", bone->worldSignY}};
        for (const KeyValue& e : kv) MapPut(map, e.key, e.value, nullptr);
        if (parent) MapPut(map, "parent", 0, parent->name.c_str());
        break;
    }
    case BoneOp::SetState: {
        // Unlike the set-up data, the state has no "length" key, so one in the map is ignored. The
        // writes touch only the local pose of this instance's bone.
        float* fields[] = {&bone->x, &bone->y, &bone->rotation, &bone->scaleX, &bone->scaleY};
        const char* keys[] = {"x", "y", "angle", "xscale", "yscale"};
        for (int i = 0; i < 5; ++i) MapGet(map, keys[i], fields[i]);
        break;
    }
    }
    return 1;
}

// The script can tell three outcomes apart: -1 when the caller has no skeleton state, 0 when the
// bone or the map is not found, and 1 when the transfer ran.
void BoneBuiltin(RValue& result, CInstance* self, int argc, RValue* args, BoneOp op) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    const char* bone = a.Text(nullptr);
    const int32_t map = a.Int(-1);
    RValue_SetReal(&result, BoneTransfer(st, bone, map, op));
}

// ---- lists of a sprite's names -------------------------------------------------------------------------

// A list built-in (sprite, list): after the sprite and list checks, fill adds the sprite's names to the
// list; the result is -1 either way.
template <typename Fill>
void FillList(RValue& result, int argc, RValue* args, const char* builtin, Fill fill) {
    // Both arguments are read before either is checked. The sprite is tested first, so if both are
    // wrong only the sprite error is reported.
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const CSprite* sprite = SkeletonSprite(a.Int(-1));
    const int32_t list = a.Int(-1);
    if (!sprite) {
        Error_Report((std::string(builtin) + ": Sprite is not a Skeleton").c_str(), false);
        return;
    }
    CDS_List* l = DS_List(list);
    if (!l) {
        Error_Report("Data structure with index does not exist.", false);
        return;
    }
    fill(l, *sprite->skeleton->Data());
}

// The temporary value holds a string and must be released after the add. ListAddReal needs no such
// step, since a number holds nothing to release.
void ListAdd(CDS_List* list, const char* text) {
    RValue v{};
    RValue_SetString(&v, text);
    list->Add(v);
    RValue_ReleaseToUndefined(&v);
}

void ListAddReal(CDS_List* list, double d) {
    RValue v{};
    RValue_SetReal(&v, d);
    list->Add(v);
}

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// The draw arguments from x on: x, y, xscale, yscale, angle, colour, alpha.
struct DrawArgs {
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};
// The members are filled in separate statements because each read moves the position in the
// argument list, so the order here is the order of the script's arguments. Arguments left out give
// a white, opaque, unscaled and unrotated drawing at 0, 0. With withAlpha false, no alpha argument
// is consumed.
DrawArgs ReadDrawArgs(BuiltinArgs& a, bool withAlpha) {
    DrawArgs d;
    d.x = a.Float(0.0f);
    d.y = a.Float(0.0f);
    d.xscale = a.Float(1.0f);
    d.yscale = a.Float(1.0f);
    d.angle = a.Float(0.0f);
    // Only the low 24 bits are kept: 0xFF00FF80 becomes 0x00FF80. Alpha travels separately.
    d.colour = a.Uint(0xFFFFFFu) & 0xFFFFFFu;
    d.alpha = withAlpha ? a.Float(1.0f) : 1.0f;
    return d;
}

// An optional name argument: a string gives its text, anything else (or nothing) none.
const char* NameArg(BuiltinArgs& a) {
    // The kind is examined before anything is consumed, with its extra bits masked off. An
    // argument that is not a string must still be skipped, or the next read would take it: with 0
    // given as the animation, the skin is still read from the position after it.
    if (a.Has() && (a.args[a.next].kind & KIND_MASK) == VALUE_STRING) return a.Text();
    a.Skip();
    return nullptr;
}

// draw_skeleton and draw_skeleton_time: (sprite, animation, skin, frame or time, x, y, xscale, yscale, angle,
// colour, alpha); every argument is read, and nothing is drawn for a sprite that is not a skeleton.
template <typename When, typename Draw>
void DrawSkeletonAt(RValue& result, int argc, RValue* args, Draw draw) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const CSprite* s = SkeletonSprite(a.Int(-1));
    const char* animation = NameArg(a);
    const char* skin = NameArg(a);
    When when;
    // The type chosen by the caller decides how the fourth argument is read: a float is a time, an
    // int32_t a frame number.
    if constexpr (std::is_same_v<When, float>) when = a.Float(0.0f);
    else when = a.Int(0);
    const DrawArgs d = ReadDrawArgs(a, true);
    if (!s) return;
    draw(s, animation, skin, when, d);
}
}  // namespace

// ---- tracks and animations ---------------------------------------------------------------------------

QD_BUILTIN(F_SkeletonAnimationSet) {
    CSkeletonAnimation* st = StateFor(result, self, 0);
    if (!st) return;
    BuiltinArgs a{args, argc};
    st->SetAnimation(a.Text(nullptr));
    // self needs no test of its own here, since State gives null for a null instance. Resetting
    // the image index makes the new animation start from its first frame.
    self->image_index = 0;
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonAnimationSetExt) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    const char* name = a.Text(nullptr);
    const int32_t track = a.Int(0);
    st->SetAnimationOnTrack(name, track);
    // Only track 0 is tied to the instance's image index. Setting an animation on track 1, for
    // example, leaves the current frame alone.
    if (track == 0) self->image_index = 0;
    RValue_SetReal(&result, 1);
}

// The result is text, so StateFor and its numeric start do not fit; without a state the script
// gets an empty string. The track is read only when exactly one argument is passed, and is 0
// otherwise.
QD_BUILTIN(F_SkeletonAnimationGet) {
    CSkeletonAnimation* st = State(self);
    BuiltinArgs a{args, argc};
    const int32_t track = argc == 1 ? a.Int(0) : 0;
    SetText(result, st ? st->GetAnimationName(track) : std::string());
}

QD_BUILTIN(F_SkeletonAnimationMix) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const char* from = a.Text(nullptr);
    const char* to = a.Text(nullptr);
    const float duration = a.Float(0.0f);
    CSkeletonAnimation* st = State(self);
    if (!st) return;
    st->SetMix(from, to, duration);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonAnimationGetDuration) {
    CSkeletonAnimation* st = StateFor(result, self, 0);
    if (!st) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, st->GetAnimationDuration(a.Text(nullptr)));
}

QD_BUILTIN(F_SkeletonAnimationGetFrames) {
    CSkeletonAnimation* st = StateFor(result, self, 0);
    if (!st) return;
    BuiltinArgs a{args, argc};
    // The frame count depends on the same rate that the track frame getter and setter use, so
    // frame numbers from one built-in fit the others.
    RValue_SetReal(&result, st->GetAnimationFrames(a.Text(nullptr), Fps()));
}

// The result is 0 both after clearing and when there was no state to clear.
QD_BUILTIN(F_SkeletonAnimationClear) {
    CSkeletonAnimation* st = StateFor(result, self, 0);
    if (!st) return;
    BuiltinArgs a{args, argc};
    st->ClearTrack(a.Int(0));
}

// Starts at -1 rather than 0, which keeps a missing state distinct from frame 0.
QD_BUILTIN(F_SkeletonAnimationGetFrame) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, st->GetTrackFrame(a.Int(0), Fps()));
}

QD_BUILTIN(F_SkeletonAnimationSetFrame) {
    CSkeletonAnimation* st = StateFor(result, self, 0);
    if (!st) return;
    BuiltinArgs a{args, argc};
    const int32_t track = a.Int(0);
    const float frame = a.Float(0.0f);
    st->SetTrackFrame(track, frame, Fps());
}

// ---- skins and attachments ---------------------------------------------------------------------------

QD_BUILTIN(F_SkeletonSkinSet) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    st->SetSkin(a.Text(nullptr));
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonSkinGet) {
    CSkeletonAnimation* st = State(self);
    SetText(result, st ? st->GetSkinName() : std::string());
}

// The second argument is either the name of an attachment or a sprite index. A sprite is attached
// under its own name, and an attachment is made for it only if the slot has none by that name. The
// next call with the same sprite finds that attachment and reuses it.
QD_BUILTIN(F_SkeletonAttachmentSet) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const char* slot = a.Text(nullptr);
    CSkeletonAnimation* st = State(self);
    if (!st) return;
    const char* name = nullptr;
    // Declared outside the branch because name points into this string until SetAttachment has
    // been called.
    std::string spriteName;
    if (a.Has() && (args[a.next].kind & KIND_MASK) == VALUE_STRING) {
        name = a.Text();
    } else if (const CSprite* s = Sprite_Get(a.Int(-1))) {
        spriteName = s->name ? s->name : "";
        name = spriteName.c_str();
        if (!st->FindAttachment(slot, name))
            st->CreateAttachment(name, s, 0, float(s->xOrigin), float(s->yOrigin), 1, 1, 0);
    }
    // If the argument was neither a string nor the index of an existing sprite, name is still null
    // at this point and is passed on as null.
    st->SetAttachment(slot, name, false);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonAttachmentGet) {
    CSkeletonAnimation* st = State(self);
    BuiltinArgs a{args, argc};
    const char* slot = a.Text(nullptr);
    SetText(result, st ? st->GetSlotAttachment(slot) : std::string());
}

QD_BUILTIN(F_SkeletonAttachmentCreate) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    const char* name = a.Text(nullptr);
    const CSprite* sprite = Sprite_Get(a.Int(-1));
    const int32_t frame = a.Int(0);
    // Declarators in one declaration are evaluated from left to right, so these five reads follow
    // the order of the script's arguments.
    const float xo = a.Float(0.0f), yo = a.Float(0.0f), xs = a.Float(1.0f), ys = a.Float(1.0f), rot = a.Float(0.0f);
    // With an unknown sprite or a negative frame nothing is created, yet the result is still 1;
    // the -1 stands only for a caller without skeleton state.
    if (sprite && frame >= 0) st->CreateAttachment(name, sprite, frame, xo, yo, xs, ys, rot);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonCollisionDrawSet) {
    CSkeletonAnimation* st = StateFor(result, self, -1);
    if (!st) return;
    BuiltinArgs a{args, argc};
    st->drawCollision = a.Bool(false);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SkeletonBoneDataGet) { BoneBuiltin(result, self, argc, args, BoneOp::GetData); }
QD_BUILTIN(F_SkeletonBoneDataSet) { BoneBuiltin(result, self, argc, args, BoneOp::SetData); }
QD_BUILTIN(F_SkeletonBoneStateGet) { BoneBuiltin(result, self, argc, args, BoneOp::GetState); }
QD_BUILTIN(F_SkeletonBoneStateSet) { BoneBuiltin(result, self, argc, args, BoneOp::SetState); }

// ---- bounds --------------------------------------------------------------------------------------------

QD_BUILTIN(F_SkeletonGetMinmax) {
    // The script gets an array of four numbers in every case. They stay 0 when there is no state
    // or when GetMinMax fails, and f is read only after it succeeds.
    double v[4] = {0, 0, 0, 0};
    float f[4];
    if (CSkeletonAnimation* st = State(self))
        if (st->GetMinMax(f))
            for (int i = 0; i < 4; ++i) v[i] = f[i];
    MakeRealArrayResult(result, 4, v);
}

QD_BUILTIN(F_SkeletonGetNumBounds) {
    RValue_SetReal(&result, 0);
    if (CSkeletonAnimation* st = State(self)) RValue_SetReal(&result, st->GetNumBounds());
}

// Returns an array of the corner count, the polygon's name, then the coordinates. A polygon of
// four corners has 8 floats, so n is 10: element 0 is 4, element 1 the name, and elements 2 to 9
// the coordinates. Without a state or a matching polygon the array is just 0 and an empty name, so
// scripts can always read the first two elements.
QD_BUILTIN(F_SkeletonGetBounds) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int(-1);
    std::string name;
    std::vector<float> points;
    CSkeletonAnimation* st = State(self);
    if (!st || !st->GetBounds(index, &name, &points)) {
        const double reals[2] = {0, 0};
        const char* texts[2] = {nullptr, ""};
        MakeMixedArrayResult(result, 2, reals, texts);
        return;
    }
    const size_t n = 2 + points.size();
    std::vector<double> reals(n, 0.0);
    // A null text marks an element as a number, taken from reals at the same position; only
    // element 1 is text. The pointer set there belongs to name, which must live until the array
    // has been made.
    std::vector<const char*> texts(n, nullptr);
    reals[0] = double(points.size() / 2);
    texts[1] = name.c_str();
    for (size_t i = 0; i < points.size(); ++i) reals[2 + i] = points[i];
    MakeMixedArrayResult(result, int(n), reals.data(), texts.data());
}

// ---- lists ---------------------------------------------------------------------------------------------

QD_BUILTIN(F_SkeletonAnimationList) {
    // Names are appended and the list is not cleared first, so entries it already holds stay in
    // front.
    FillList(result, argc, args, "skeleton_animation_list", [](CDS_List* list, const SkSkeletonData& data) {
        for (const auto& anim : data.animations) ListAdd(list, anim->name.c_str());
    });
}

QD_BUILTIN(F_SkeletonSkinList) {
    FillList(result, argc, args, "skeleton_skin_list", [](CDS_List* list, const SkSkeletonData& data) {
        for (const auto& skin : data.skins) ListAdd(list, skin->name.c_str());
    });
}

QD_BUILTIN(F_SkeletonSlotData) {
    FillList(result, argc, args, "skeleton_slot_map", [](CDS_List* list, const SkSkeletonData& data) {
        // Each slot gets a map of its own, and the list receives that map's index as a plain
        // number. The maps stay after this call. A slot without an attachment still has the
        // "attachment" key, with the text "(none)", so a script need not test for the key.
        for (const SkSlotData& slot : data.slots) {
            const DsMapPair pairs[3] = {
                {"name", 0, slot.name.c_str()},
                {"bone", 0, data.bones[size_t(slot.bone)].name.c_str()},
                {"attachment", 0, slot.hasAttachment ? slot.attachmentName.c_str() : "(none)"}};
            ListAddReal(list, DsMap_CreateFromPairs(3, pairs));
        }
    });
}

// ---- drawing -------------------------------------------------------------------------------------------

QD_BUILTIN(F_DrawSkeleton) {
    // The calling instance is captured and passed on to the drawing code here, whereas
    // draw_skeleton_time draws without it.
    DrawSkeletonAt<int32_t>(result, argc, args,
                            [self](const CSprite* s, const char* animation, const char* skin, int32_t frame,
                                   const DrawArgs& d) {
                                SkeletonDraw_Skeleton(s, animation, skin, frame, d.x, d.y, d.xscale, d.yscale, d.angle,
                                                      d.colour, d.alpha, self);
                            });
}

QD_BUILTIN(F_DrawSkeletonTime) {
    DrawSkeletonAt<float>(result, argc, args,
                          [](const CSprite* s, const char* animation, const char* skin, float time, const DrawArgs& d) {
                              SkeletonDraw_Time(s, animation, skin, time, d.x, d.y, d.xscale, d.yscale, d.angle,
                                                d.colour, d.alpha);
                          });
}

QD_BUILTIN(F_DrawSkeletonInstance) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(-1);
    const char* animation = NameArg(a);
    const char* skin = NameArg(a);
    // Read as a float and cut towards zero, so 2.9 draws frame 2.
    const int32_t frame = int32_t(a.Float(0.0f));
    const DrawArgs d = ReadDrawArgs(a, true);
    // The state drawn is that of the instance named by the argument, not the caller's. Negative
    // ids are not looked up and end in the "could not find" message.
    CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
    if (!inst) {
        DebugConsole()->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonAnimation* st = inst->GetSkeletonAnimation();
    if (!st) {
        DebugConsole()->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The instance may have a skeleton state while its current sprite is not a valid skeleton.
    // Nothing is drawn then, and unlike the two cases above no message is printed.
    if (!SkeletonSprite(inst->sprite_index)) return;
    SkeletonDraw_Instance(*st, animation, skin, frame, d.x, d.y, d.xscale, d.yscale, d.angle, d.colour, d.alpha);
}

// Takes no skin argument, so the frame follows the animation directly. All arguments are read
// before the sprite is checked, and the result is -1 whether or not anything was drawn.
QD_BUILTIN(F_DrawSkeletonCollision) {
    RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const CSprite* s = SkeletonSprite(a.Int(-1));
    const char* animation = NameArg(a);
    const int32_t frame = a.Int(0);
    const DrawArgs d = ReadDrawArgs(a, false);  // the colour is read and not used: bounds take the draw colour
    if (!s) return;
    SkeletonDraw_Collision(s, animation, frame, d.x, d.y, d.xscale, d.yscale, d.angle);
}
