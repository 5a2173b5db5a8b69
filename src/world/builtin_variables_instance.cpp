// The instance built-in variables: getters and setters of the fields of the instance running the code.
// Setters that change geometry keep the derived state right (motion fields, the bounding box and the
// collision tree, the instance's layer); physics variables drive the body through the physics hooks.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "world/builtin_variables.h"
#include "world/dispatch.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "assets/sprite_table.h"
#include "assets/sprite.h"


namespace {
// Every instance getter and setter starts here: the caller guarantees an instance, but code running
// with the global object (global initialisation, room creation code) reaches them too.
#define SELF_OR_FAIL()            \
    self = Instance_Of(self);     \
    if (!self) return false

// The member is a template argument, so each variable gets its own plain function of the getter
// signature and no lookup happens at run time. The float widens to double without loss. When no
// instance can be found the function returns false and leaves out untouched.
template <float CInstance::*F>
bool GetF(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->*F);
    return true;
}
// Stores straight into the field, so it suits fields that nothing else is derived from; a field
// with dependent state takes CallF or a setter of its own. The number is narrowed to float, so
// writing 0.1 reads back as about 0.100000001.
template <float CInstance::*F>
bool SetF(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->*F = float(Variable_Number(v));
    return true;
}
// A double holds each int32_t value exactly, so ids and indices come back unchanged.
template <int32_t CInstance::*F>
bool GetI(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->*F);
    return true;
}
template <uint8_t CInstance::*F>
bool GetFlag(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->*F ? 1.0 : 0.0);
    return true;
}
// The field ends up holding exactly 1 or 0, whatever number was written. It differs from
// SetRoundedFlag only in the helper that decides which numbers count as true, so the two are not
// interchangeable for a variable.
template <uint8_t CInstance::*F>
bool SetNonZeroFlag(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->*F = Variable_NonZeroFlag(Variable_Number(v)) ? 1 : 0;
    return true;
}
template <uint8_t CInstance::*F>
bool SetRoundedFlag(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->*F = Variable_RoundedFlag(Variable_Number(v)) ? 1 : 0;
    return true;
}
// Hands the narrowed number to a member function instead of writing the field, for values whose
// change must reach other fields or the collision state.
template <void (CInstance::*M)(float)>
bool CallF(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    (self->*M)(float(Variable_Number(v)));
    return true;
}

// A float member's variable: its getter, and the member's place noted for the interpreter, which reads it
// there itself (the Itanium C++ ABI represents a pointer to a data member as the member's byte offset).
template <float CInstance::*F>
void AddFloat(const char* name, BuiltinVariableSetter setter) {
    // The bit_cast below needs both types to be of one size, and a pointer to a data member is
    // read here as a plain offset: a float 16 bytes into the instance gives 16.
    static_assert(sizeof(F) == sizeof(ptrdiff_t));
    BuiltinVariable_Add(name, GetF<F>, setter);
    // With the offset noted, a read can bypass GetF altogether. A variable whose getter computes
    // or checks something must therefore be registered without AddFloat, as image_single and layer
    // are.
    BuiltinVariable_SetFloatField(name, uint32_t(std::bit_cast<ptrdiff_t>(F)));
}

// A coordinate as x and y take it: a real as it is (the bytecode's moves write reals, every step), any
// other value through Variable_Number.
inline float Coordinate(const RValue* v) { return float(v->Kind() == VALUE_REAL ? v->val : Variable_Number(v)); }
// Passes the current y along with the new x, so that a move on one axis takes the same SetPosition
// path as any other move. The instance has to be resolved first, because the y is read from it.
bool SetX(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetPosition(Coordinate(v), self->y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetPosition(self->x, Coordinate(v));
    return true;
}

// Reading and writing pass the index through the same clamp with the same count, so a given index
// reaches the same alarm in both directions.
bool GetAlarm(CInstance* self, int32_t i, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->GetAlarm(Variable_ClampIndex(i, INSTANCE_ALARM_COUNT)));
    return true;
}
bool SetAlarm(CInstance* self, int32_t i, RValue* v) {
    SELF_OR_FAIL();
    self->SetAlarm(Variable_ClampIndex(i, INSTANCE_ALARM_COUNT), Variable_RoundAsFloat(Variable_Number(v)));
    return true;
}

bool SetDepth(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    const float d = float(Variable_Number(v));
    // The comparison is made after narrowing to float. Compared as a double, 0.1 would differ from
    // the stored 0.1f each time, and writing an unchanged depth would still go through the layer
    // work below. A NaN equals nothing, so it never takes this early return.
    if (d == self->depth) return true;
    // The new depth must be stored before the layer call, which receives only the room and the
    // instance and so can learn the depth only from this field.
    self->depth = d;
    // The instance moves to the layer of its new depth.
    Layer_SyncInstanceDepth(Room_Running(), self);
    Step_PendDepthChange(self);
    return true;
}

bool GetLayer(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    // The value -1 stands for three cases: the instance is not on a layer, its layer id is not
    // found in the running room, or the layer was made at run time for a depth.
    int32_t id = -1;
    // The layer field alone is not enough to go by, since SetLayer stores the id even when the
    // room has no such layer.
    if (self->onLayer) {
        // A layer the runtime made for a depth reads as no layer.
        const CRoomLayer* layer = Layer_GetById(Room_Running(), self->layer);
        if (layer && !layer->dynamic) id = self->layer;
    }
    RValue_SetReal(out, id);
    return true;
}
bool SetLayer(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    CRoom* room = Room_Running();
    // Removal comes before the layer field is overwritten, so the instance still carries its old
    // layer id while it is being taken off.
    Layer_RemoveInstance(room, self);
    self->onLayer = 0;
    self->layer = Double_ToInt32(Variable_Number(v));
    // With an unknown id the instance stays detached and keeps its depth.
    if (CRoomLayer* layer = Layer_GetById(room, self->layer)) {
        Layer_AttachInstance(room, layer, self);
        // The depth is written directly and not through SetDepth, which would sync the instance to
        // a layer by depth and could undo the choice of layer just made.
        self->depth = float(layer->depth);
    }
    return true;
}

bool GetBBox(CInstance* self, int32_t which, RValue* out) {
    SELF_OR_FAIL();
    // The box is worked out on demand: changes only have to mark it dirty, and the first read
    // after them pays for the computation. Code that reads bbox directly needs the same test
    // first.
    if (self->bboxDirty) Compute_BoundingBox(self);
    // The order left, right, top, bottom is what the numbers 0 to 3 given to GetBBoxSide refer to.
    // The index is not checked, so which must stay within that range.
    const int32_t v[4] = {self->bbox.left, self->bbox.right, self->bbox.top, self->bbox.bottom};
    RValue_SetReal(out, v[which]);
    return true;
}
// Fixes the side at compile time and ignores the array index that the getter signature carries.
// GetBBox resolves the instance, so it isn't done here.
template <int W>
bool GetBBoxSide(CInstance* self, int32_t, RValue* out) {
    return GetBBox(self, W, out);
}

bool SetSpriteIndex(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetSpriteIndex(RValue_ToInt32(v));
    return true;
}
// Folds two fields into one value: a stopped animation reads as its image_index, a running one as
// -1. With image_speed 0 and image_index 3 it gives 3; with image_speed 0.5 it gives -1.
bool GetImageSingle(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->image_speed == 0.0f ? self->image_index : -1.0f);
    return true;
}
bool SetImageSingle(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    const double n = Variable_Number(v);
    // A negative number restarts the animation at speed 1, whatever the speed was before, and
    // leaves image_index where it stands. Zero or more freezes it on that image: writing 3 sets
    // speed 0 and index 3, which GetImageSingle then reads back as 3.
    if (n < 0) {
        self->image_speed = 1.0f;
    } else {
        self->image_speed = 0.0f;
        self->image_index = float(n);
    }
    return true;
}
bool GetImageNumber(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, self->GetImageNumber());
    return true;
}
// 0 width, 1 height, 2 x origin, 3 y origin, each scaled by the instance's scale as 32-bit floats.
template <int W>
bool GetSpriteMeasure(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    float r = 0.0f;
    // With no sprite to be found the measure stays 0, and the read still succeeds.
    if (const CSprite* sp = Sprite_Get(self->sprite_index)) {
        const int32_t m[4] = {sp->width, sp->height, sp->xOrigin, sp->yOrigin};
        // Even measures are horizontal and take image_xscale, odd ones are vertical and take
        // image_yscale. A width of 32 at scale 1.5 gives 48, and a height of 16 at scale -2 gives
        // -32, so a mirrored instance reports a negative size.
        r = float(m[W]) * ((W % 2) == 0 ? self->image_xscale : self->image_yscale);
    }
    RValue_SetReal(out, r);
    return true;
}
bool GetImageBlend(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    RValue_SetReal(out, double(self->image_blend));
    return true;
}
bool SetImageBlend(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    // The fraction is dropped towards zero, then the value goes through a 64-bit integer and keeps
    // its low 32 bits: 255.9 becomes 255 and -1 becomes 0xFFFFFFFF. Casting a negative double
    // straight to uint32_t would be undefined behaviour.
    self->image_blend = uint32_t(Double_ToInt64(std::trunc(Variable_Number(v))));
    return true;
}
bool SetMaskIndex(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetMaskIndex(Variable_RoundAsFloat(Variable_Number(v)));
    return true;
}
bool SetPathPosition(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetPathPosition(float(Variable_Number(v)));
    return true;
}
bool SetPathPositionPrevious(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->SetPathPositionPrevious(float(Variable_Number(v)));
    return true;
}
// For int32_t fields that can be stored without telling the rest of the instance; sprite_index and
// mask_index go through member functions instead.
template <int32_t CInstance::*F>
bool SetRoundedAsFloat(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    self->*F = Variable_RoundAsFloat(Variable_Number(v));
    return true;
}

// ---- the game-wide values registered among the instance variables ----
bool GetAsyncLoad(CInstance*, int32_t, RValue* out) {
    // The getters in this group never look at self, so they skip SELF_OR_FAIL and also answer
    // where there is no instance at all.
    RValue_SetReal(out, Dispatch_AsyncLoad());
    return true;
}
bool GetEventData(CInstance*, int32_t, RValue* out) {
    RValue_SetReal(out, Variable_EventData());
    return true;
}
bool GetDisplayAA(CInstance*, int32_t, RValue* out) {
    RValue_SetReal(out, 0);  // no multisampling
    return true;
}
bool GetDeltaTime(CInstance*, int32_t, RValue* out) {
    RValue_SetReal(out, double(Step_State().delta));
    return true;
}
bool GetWebGL(CInstance*, int32_t, RValue* out) {
    RValue_SetReal(out, 1);
    return true;
}

// ---- physics ----
// Variables whose read or write needs the room's world besides the body (marked W in the table).
bool NeedsWorld(PhysicsVariable p) {
    // P is a compile-time constant in SetPhysics, so each setter's answer is fixed. Of the values
    // listed, only the position, linear velocity and x and y speed ones have setters in the table.
    switch (p) {
    case PHY_POSITION_X: case PHY_POSITION_Y: case PHY_LINEAR_VELOCITY_X: case PHY_LINEAR_VELOCITY_Y:
    case PHY_SPEED_X: case PHY_SPEED_Y: case PHY_COM_X: case PHY_COM_Y: case PHY_SPEED:
    case PHY_POSITION_XPREVIOUS: case PHY_POSITION_YPREVIOUS:
        return true;
    default:
        return false;
    }
}
// Relies on the order of the enumeration: a value placed at or after PHY_COLLISION_POINTS is
// treated as a contact variable, and GetPhysics then leaves its result alone instead of writing
// undefined.
bool IsContact(PhysicsVariable p) { return p >= PHY_COLLISION_POINTS; }

template <PhysicsVariable P>
bool GetPhysics(CInstance* self, int32_t, RValue* out) {
    SELF_OR_FAIL();
    // No room has a physics world: a contact variable finds no such point and leaves the result as it
    // is; the others read undefined.
    if (!IsContact(P)) RValue_SetUndefined(out);
    return true;
}
template <PhysicsVariable P>
bool SetPhysics(CInstance* self, int32_t, RValue* v) {
    SELF_OR_FAIL();
    const CRoom* room = Room_Running();
    // The world is tested before the body, so writing phy_position_x in a room without a world
    // reports the room even when the object has no physics either. A missing running room counts
    // as having no world. For phy_rotation this test is skipped and only the body matters.
    if (NeedsWorld(P) && !(room && room->physicsWorld)) {
        Error_Fatal("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (!self->physicsObject) {
        Error_Fatal("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                    Object_GetName(self->object_index));
        return false;
    }
    return true;
}
}  // namespace

void Variable_BuiltIn_RegisterInstance() {
    // Names registered with nullptr have no setter. AddFloat is for float fields whose getter is a
    // plain read; integers, flags and computed values go through add.
    auto add = BuiltinVariable_Add;
    AddFloat<&CInstance::x>("x", SetX);
    AddFloat<&CInstance::y>("y", SetY);
    AddFloat<&CInstance::xprevious>("xprevious", SetF<&CInstance::xprevious>);
    AddFloat<&CInstance::yprevious>("yprevious", SetF<&CInstance::yprevious>);
    AddFloat<&CInstance::xstart>("xstart", SetF<&CInstance::xstart>);
    AddFloat<&CInstance::ystart>("ystart", SetF<&CInstance::ystart>);
    // These four describe one motion in two forms, components and polar, so a write to one has to
    // update the others: hspeed 3 and vspeed 4 mean speed 5.
    AddFloat<&CInstance::hspeed>("hspeed", CallF<&CInstance::SetHspeed>);
    AddFloat<&CInstance::vspeed>("vspeed", CallF<&CInstance::SetVspeed>);
    AddFloat<&CInstance::direction>("direction", CallF<&CInstance::SetDirection>);
    AddFloat<&CInstance::speed>("speed", CallF<&CInstance::SetSpeed>);
    AddFloat<&CInstance::friction>("friction", SetF<&CInstance::friction>);
    AddFloat<&CInstance::gravity>("gravity", SetF<&CInstance::gravity>);
    AddFloat<&CInstance::gravity_direction>("gravity_direction", SetF<&CInstance::gravity_direction>);
    add("object_index", GetI<&CInstance::object_index>, nullptr);
    add("id", GetI<&CInstance::id>, nullptr);
    add("alarm", GetAlarm, SetAlarm);
    add("solid", GetFlag<&CInstance::solid>, SetNonZeroFlag<&CInstance::solid>);
    add("visible", GetFlag<&CInstance::visible>, SetNonZeroFlag<&CInstance::visible>);
    add("persistent", GetFlag<&CInstance::persistent>, SetNonZeroFlag<&CInstance::persistent>);
    // Reads can come straight from the field, while writes need SetDepth to move the instance
    // between layers.
    AddFloat<&CInstance::depth>("depth", SetDepth);
    add("bbox_left", GetBBoxSide<0>, nullptr);
    add("bbox_right", GetBBoxSide<1>, nullptr);
    add("bbox_top", GetBBoxSide<2>, nullptr);
    add("bbox_bottom", GetBBoxSide<3>, nullptr);
    add("sprite_index", GetI<&CInstance::sprite_index>, SetSpriteIndex);
    // Stored as given, with no wrapping to the sprite's image count at this point.
    AddFloat<&CInstance::image_index>("image_index", SetF<&CInstance::image_index>);
    add("image_single", GetImageSingle, SetImageSingle);
    add("image_number", GetImageNumber, nullptr);
    // The template numbers pick the entry in the array inside GetSpriteMeasure, and their parity
    // picks the scale, so the two must be changed together.
    add("sprite_width", GetSpriteMeasure<0>, nullptr);
    add("sprite_height", GetSpriteMeasure<1>, nullptr);
    add("sprite_xoffset", GetSpriteMeasure<2>, nullptr);
    add("sprite_yoffset", GetSpriteMeasure<3>, nullptr);
    // Scale and angle change the shape of the instance and so go through member functions;
    // image_alpha and image_speed are plain stores.
    AddFloat<&CInstance::image_xscale>("image_xscale", CallF<&CInstance::SetImageXscale>);
    AddFloat<&CInstance::image_yscale>("image_yscale", CallF<&CInstance::SetImageYscale>);
    AddFloat<&CInstance::image_angle>("image_angle", CallF<&CInstance::SetImageAngle>);
    AddFloat<&CInstance::image_alpha>("image_alpha", SetF<&CInstance::image_alpha>);
    add("image_blend", GetImageBlend, SetImageBlend);
    AddFloat<&CInstance::image_speed>("image_speed", SetF<&CInstance::image_speed>);
    add("mask_index", GetI<&CInstance::mask_index>, SetMaskIndex);
    add("path_index", GetI<&CInstance::path_index>, nullptr);
    AddFloat<&CInstance::path_position>("path_position", SetPathPosition);
    AddFloat<&CInstance::path_positionprevious>("path_positionprevious", SetPathPositionPrevious);
    AddFloat<&CInstance::path_speed>("path_speed", SetF<&CInstance::path_speed>);
    AddFloat<&CInstance::path_scale>("path_scale", SetF<&CInstance::path_scale>);
    AddFloat<&CInstance::path_orientation>("path_orientation", SetF<&CInstance::path_orientation>);
    add("path_endaction", GetI<&CInstance::path_endaction>, SetRoundedAsFloat<&CInstance::path_endaction>);
    add("timeline_index", GetI<&CInstance::timeline_index>, SetRoundedAsFloat<&CInstance::timeline_index>);
    AddFloat<&CInstance::timeline_position>("timeline_position", SetF<&CInstance::timeline_position>);
    AddFloat<&CInstance::timeline_speed>("timeline_speed", SetF<&CInstance::timeline_speed>);
    add("timeline_running", GetFlag<&CInstance::timeline_running>, SetRoundedFlag<&CInstance::timeline_running>);
    add("timeline_loop", GetFlag<&CInstance::timeline_loop>, SetRoundedFlag<&CInstance::timeline_loop>);
    add("async_load", GetAsyncLoad, nullptr);
    add("event_data", GetEventData, nullptr);
    add("phy_rotation", GetPhysics<PHY_ROTATION>, SetPhysics<PHY_ROTATION>);
    add("phy_position_x", GetPhysics<PHY_POSITION_X>, SetPhysics<PHY_POSITION_X>);
    add("phy_position_y", GetPhysics<PHY_POSITION_Y>, SetPhysics<PHY_POSITION_Y>);
    add("phy_angular_velocity", GetPhysics<PHY_ANGULAR_VELOCITY>, SetPhysics<PHY_ANGULAR_VELOCITY>);
    add("phy_linear_velocity_x", GetPhysics<PHY_LINEAR_VELOCITY_X>, SetPhysics<PHY_LINEAR_VELOCITY_X>);
    add("phy_linear_velocity_y", GetPhysics<PHY_LINEAR_VELOCITY_Y>, SetPhysics<PHY_LINEAR_VELOCITY_Y>);
    add("phy_speed_x", GetPhysics<PHY_SPEED_X>, SetPhysics<PHY_SPEED_X>);
    add("phy_speed_y", GetPhysics<PHY_SPEED_Y>, SetPhysics<PHY_SPEED_Y>);
    add("phy_angular_damping", GetPhysics<PHY_ANGULAR_DAMPING>, SetPhysics<PHY_ANGULAR_DAMPING>);
    add("phy_linear_damping", GetPhysics<PHY_LINEAR_DAMPING>, SetPhysics<PHY_LINEAR_DAMPING>);
    add("phy_bullet", GetPhysics<PHY_BULLET>, SetPhysics<PHY_BULLET>);
    add("phy_fixed_rotation", GetPhysics<PHY_FIXED_ROTATION>, SetPhysics<PHY_FIXED_ROTATION>);
    add("phy_active", GetPhysics<PHY_ACTIVE>, SetPhysics<PHY_ACTIVE>);
    add("phy_mass", GetPhysics<PHY_MASS>, nullptr);
    add("phy_inertia", GetPhysics<PHY_INERTIA>, nullptr);
    add("phy_com_x", GetPhysics<PHY_COM_X>, nullptr);
    add("phy_com_y", GetPhysics<PHY_COM_Y>, nullptr);
    add("phy_speed", GetPhysics<PHY_SPEED>, nullptr);
    add("phy_dynamic", GetPhysics<PHY_DYNAMIC>, nullptr);
    add("phy_kinematic", GetPhysics<PHY_KINEMATIC>, nullptr);
    add("phy_sleeping", GetPhysics<PHY_SLEEPING>, nullptr);
    add("phy_position_xprevious", GetPhysics<PHY_POSITION_XPREVIOUS>, nullptr);
    add("phy_position_yprevious", GetPhysics<PHY_POSITION_YPREVIOUS>, nullptr);
    add("phy_collision_points", GetPhysics<PHY_COLLISION_POINTS>, nullptr);
    add("phy_collision_x", GetPhysics<PHY_COLLISION_X>, nullptr);
    add("phy_collision_y", GetPhysics<PHY_COLLISION_Y>, nullptr);
    add("phy_col_normal_x", GetPhysics<PHY_COL_NORMAL_X>, nullptr);
    add("phy_col_normal_y", GetPhysics<PHY_COL_NORMAL_Y>, nullptr);
    add("display_aa", GetDisplayAA, nullptr);
    add("delta_time", GetDeltaTime, nullptr);
    add("webgl_enabled", GetWebGL, nullptr);
    // Uses its own getter although the field is an id, because GetI would expose the ids of
    // run-time layers and of layers the instance isn't on.
    add("layer", GetLayer, SetLayer);
}
