/*
 * Creates, reads, changes and destroys the joints between bodies, each known by an id. A builder
 * wakes both bodies, fills a Box2D definition and has PhysicsJoint_Create make the joint in the
 * first body's world and store a CPhysicsJoint around it. The Box2D joint belongs to its world and
 * the wrapper to the table here, so both must go together, as in PhysicsJoint_Delete. The kind
 * stored at creation decides the casts in GetValue and SetValue, and the wrapper also keeps
 * settings that Box2D holds only in converted or clamped form.
 */
#include "physics/physics_joint.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "core/fresh_state.h"
#include "physics/physics_id_table.h"

namespace {

PhysicsIdTable<CPhysicsJoint> g_Joints;

// Box2D does not wake bodies when a joint is made, so a sleeping pair would not respond to it
// until something else woke them. Neither pointer may be null.
void WakeBoth(CPhysicsObject* a, CPhysicsObject* b) {
    a->Wake();
    b->Wake();
}

// Scale and update speed as the running room's world has them, else the joint's own world's.
float ScaleFor(const CPhysicsJoint& j) {
    const CPhysicsWorld* w = PhysicsWorld_Running();
    return (w ? w : j.world)->scale;
}
float InvDt(const CPhysicsWorld* w) { return 1.0f / float(w->updateSpeed); }

// For builders with nothing to store on the wrapper. The world comes from the first body alone, so
// both bodies must be in the same one.
int32_t Create(CPhysicsObject* a, const b2JointDef& def, int32_t kind) {
    CPhysicsJoint* j = PhysicsJoint_Create(a->world, def, kind);
    return j ? j->id : -1;
}
}  // namespace

// The kind must match the definition's type, since later casts rely on it without a check. Box2D
// does not create joints while its world is stepping, so the call belongs outside a step. The
// definition is read only during the call, which lets builders pass a local one.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, int32_t kind) {
    auto entry = std::make_unique<CPhysicsJoint>();
    entry->world = world;
    entry->joint = world->Library()->CreateJoint(&def);
    entry->kind = kind;
    return g_Joints.Add(std::move(entry));
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) { return g_Joints.Find(id); }

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    for (auto& [id, entry] : g_Joints.table)
        if (entry->joint == joint) return entry.get();
    return nullptr;
}

// An unknown id gives false and changes nothing. Otherwise gears that use the joint go first, then
// the joint itself: with revolute joints 1 and 2 under gear 3, deleting 1 also removes 3 and
// leaves 2. One level is enough, since a gear is never built over another gear.
bool PhysicsJoint_Delete(CPhysicsWorld*, int32_t id) {
    auto it = g_Joints.table.find(id);
    if (it == g_Joints.table.end()) return false;
    // Moved out of the map before the erase, so its joint pointer stays readable to the end of the
    // function.
    std::unique_ptr<CPhysicsJoint> entry = std::move(it->second);
    // The joint goes from the world it was made in, whichever world the caller holds.
    CPhysicsWorld* world = entry->world;
    g_Joints.table.erase(it);
    // A gear over this joint would be left pointing at a destroyed joint: Box2D does not remove it.
    for (b2Joint* j = world->Library()->GetJointList(); j;) {
        b2Joint* next = j->GetNext();
        if (j->GetType() == e_gearJoint) {
            auto* gear = static_cast<b2GearJoint*>(j);
            if (gear->GetJoint1() == entry->joint || gear->GetJoint2() == entry->joint) {
                if (CPhysicsJoint* g = PhysicsJoint_FindByJoint(gear)) g_Joints.table.erase(g->id);
                world->Library()->DestroyJoint(gear);
                next = world->Library()->GetJointList();  // the list changed under us
            }
        }
        j = next;
    }
    world->Library()->DestroyJoint(entry->joint);
    return true;
}

void PhysicsJoint_ResetAll() { State_MakeFresh(&g_Joints); }

void CPhysicsJoint::ApplySpring() {
    float stiffness = 0, damping = 0;
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    if (kind == JOINT_DISTANCE) {
        auto* d = static_cast<b2DistanceJoint*>(joint);
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        // A spring moves freely around its length; without one the length is held rigidly.
        if (frequency > 0) {
            d->SetMaxLength(FLT_MAX);
            d->SetMinLength(0);
        } else {
            // Box2D keeps the minimum from passing the current maximum and the maximum from
            // passing the current minimum, hence three calls. From 2 to 5, the first stops at 2,
            // the second raises the maximum to 5 and the third brings the minimum up. From 5 to 2,
            // the first has to lower the minimum before the maximum can follow.
            d->SetMinLength(d->GetLength());
            d->SetMaxLength(d->GetLength());
            d->SetMinLength(d->GetLength());
        }
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
    } else if (kind == JOINT_WHEEL) {
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
    } else if (kind == JOINT_WELD) {
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
    }
}

// Codes 0 to 6 work for every kind; the others depend on the kind, and one the kind does not have
// gives 0. Positions and lengths are divided by the scale, so 2 m at a scale of 0.1 reads as 20,
// while forces, torques and speeds come back as Box2D has them.
double CPhysicsJoint::GetValue(int32_t code) const {
    const float s = ScaleFor(*this);
    const CPhysicsWorld* running = PhysicsWorld_Running();
    const float invRunning = InvDt(running ? running : world);
    const float invOwn = InvDt(world);
    switch (code) {
    case 0: return joint->GetAnchorA().x / s;
    case 1: return joint->GetAnchorA().y / s;
    case 2: return joint->GetAnchorB().x / s;
    case 3: return joint->GetAnchorB().y / s;
    case 4: return joint->GetReactionForce(invRunning).x;
    case 5: return joint->GetReactionForce(invRunning).y;
    case 6: return joint->GetReactionTorque(invRunning);
    default: break;
    }
    switch (kind) {
    case JOINT_REVOLUTE: {
        auto* r = static_cast<b2RevoluteJoint*>(joint);
        switch (code) {
        case 7: return r->GetMotorSpeed();
        case 8: return r->GetJointAngle();
        case 9: return r->GetMotorTorque(invOwn);
        case 10: return r->GetMaxMotorTorque();
        // Box2D keeps the limits in radians, so pi / 2 reads as 90; SetValue converts the other
        // way.
        case 19: return r->GetLowerLimit() * 180.0f / kPhysicsPi;
        case 20: return r->GetUpperLimit() * 180.0f / kPhysicsPi;
        case 21: return r->IsLimitEnabled() ? 1 : 0;
        default: return 0;
        }
    }
    case JOINT_PRISMATIC: {
        auto* p = static_cast<b2PrismaticJoint*>(joint);
        switch (code) {
        case 7: return p->GetMotorSpeed();
        case 11: return p->GetJointTranslation() / s;
        case 12: return p->GetJointSpeed();
        case 13: return p->GetMotorForce(invOwn);
        case 14: return p->GetMaxMotorForce();
        default: return 0;
        }
    }
    case JOINT_WHEEL: {
        auto* w = static_cast<b2WheelJoint*>(joint);
        switch (code) {
        case 7: return w->GetMotorSpeed();
        case 9: return w->GetMotorTorque(invOwn);
        case 10: return w->GetMaxMotorTorque();
        case 11: return w->GetJointTranslation() / s;
        case 12: return w->GetJointLinearSpeed();
        // Read from the wrapper, as the Box2D joint holds only the stiffness and damping worked
        // out from these two.
        case 17: return dampingRatio;
        case 18: return frequency;
        default: return 0;
        }
    }
    case JOINT_DISTANCE:
        if (code == 15) return static_cast<b2DistanceJoint*>(joint)->GetLength() / s;
        if (code == 17) return dampingRatio;
        if (code == 18) return frequency;
        return 0;
    case JOINT_PULLEY:
        if (code == 15) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() / s;
        if (code == 16) return static_cast<b2PulleyJoint*>(joint)->GetLengthB() / s;
        return 0;
    case JOINT_WELD:
        if (code == 8) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        if (code == 17) return dampingRatio;
        if (code == 18) return frequency;
        return 0;
    case JOINT_ROPE:
        return code == 22 ? static_cast<b2DistanceJoint*>(joint)->GetMaxLength() / s : 0;
    case JOINT_FRICTION:
        if (code == 23) return maxTorque;
        if (code == 24) return maxForce;
        return 0;
    default: return 0;
    }
}

// A code not handled for the kind is ignored, even if GetValue can read it. Lengths under codes 15
// and 22 go to Box2D unscaled, while GetValue divides them by the scale: at a scale of 0.1, a 5
// set here reads back as 50.
void CPhysicsJoint::SetValue(int32_t code, float value) {
    switch (kind) {
    case JOINT_REVOLUTE: {
        auto* r = static_cast<b2RevoluteJoint*>(joint);
        if (code == 7) {
            joint->GetBodyA()->SetAwake(true);
            joint->GetBodyB()->SetAwake(true);
            r->SetMotorSpeed(value);
        } else if (code == 10) {
            r->SetMaxMotorTorque(value);
        } else if (code == 19 || code == 20) {
            // One limit changes at a time and the other is read back from the joint, so the order
            // of two calls matters. Going from 0..45 degrees to 90..180, a lower limit of 90 set
            // first is reported and dropped because it is above 45; the upper one has to go first.
            const float lower = code == 19 ? value * kPhysicsPi / 180.0f : r->GetLowerLimit();
            const float upper = code == 20 ? value * kPhysicsPi / 180.0f : r->GetUpperLimit();
            Physics_AssertHandler(lower <= upper, L"lower <= upper");
            if (lower <= upper) r->SetLimits(lower, upper);
        } else if (code == 21) {
            r->EnableLimit(value > 0.5f);
        }
        return;
    }
    case JOINT_PRISMATIC: {
        auto* p = static_cast<b2PrismaticJoint*>(joint);
        if (code == 7) {
            joint->GetBodyA()->SetAwake(true);
            joint->GetBodyB()->SetAwake(true);
            p->SetMotorSpeed(value);
        } else if (code == 14) {
            p->SetMaxMotorForce(value);
        }
        return;
    }
    case JOINT_WHEEL: {
        auto* w = static_cast<b2WheelJoint*>(joint);
        if (code == 7) {
            joint->GetBodyA()->SetAwake(true);
            joint->GetBodyB()->SetAwake(true);
            w->SetMotorSpeed(value);
        } else if (code == 10) {
            w->SetMaxMotorTorque(value);
        } else if (code == 17 || code == 18) {
            (code == 17 ? dampingRatio : frequency) = value;
            ApplySpring();
        }
        return;
    }
    case JOINT_DISTANCE:
        if (code == 15) {
            auto* d = static_cast<b2DistanceJoint*>(joint);
            // The minimum and maximum still hold the old length until ApplySpring moves them;
            // without that call a rigid joint would keep its former length.
            d->SetLength(value);
            ApplySpring();
        } else if (code == 17 || code == 18) {
            (code == 17 ? dampingRatio : frequency) = value;
            ApplySpring();
        }
        return;
    case JOINT_WELD:
        if (code == 17 || code == 18) {
            (code == 17 ? dampingRatio : frequency) = value;
            ApplySpring();
        }
        return;
    case JOINT_ROPE:
        if (code == 22) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
        return;
    case JOINT_FRICTION: {
        auto* f = static_cast<b2FrictionJoint*>(joint);
        if (code == 23) {
            Physics_AssertHandler(std::isfinite(value) && value >= 0.0f, L"b2IsValid(torque) && torque >= 0.0f");
            // The wrapper keeps the value as given and Box2D gets a usable one: -3 is reported,
            // reads back as -3 and acts as 0. Code 24 works the same way.
            maxTorque = value;
            f->SetMaxTorque(std::isfinite(value) && value > 0 ? value : 0.0f);
        } else if (code == 24) {
            Physics_AssertHandler(std::isfinite(value) && value >= 0.0f, L"b2IsValid(force) && force >= 0.0f");
            maxForce = value;
            f->SetMaxForce(std::isfinite(value) && value > 0 ? value : 0.0f);
        }
        return;
    }
    default: return;
    }
}

// Kinds without a motor are ignored. Both bodies are woken, since a sleeping pair would not be
// moved by the motor.
void CPhysicsJoint::EnableMotor(bool on) {
    if (kind != JOINT_REVOLUTE && kind != JOINT_PRISMATIC && kind != JOINT_WHEEL) return;
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
    if (kind == JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    else if (kind == JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
    else static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

// ---------------------------------------------------------------- builders

int32_t PhysicsJoint_CreateDistance(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, bool collide) {
    WakeBoth(a, b);
    b2DistanceJointDef def;
    // Initialize takes world anchors and sets the length, minimum and maximum to their present
    // distance, so the joint starts out rigid.
    def.Initialize(a->body, b->body, anchorA, anchorB);
    def.collideConnected = collide;
    return Create(a, def, JOINT_DISTANCE);
}

// A rope is a distance joint with a minimum of 0 and no stiffness, so it pulls only once the
// anchors are maxLength apart. The fields are filled by hand because Initialize would fix both
// limits at the present distance.
int32_t PhysicsJoint_CreateRope(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, float maxLength,
                                bool collide) {
    WakeBoth(a, b);
    b2DistanceJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.localAnchorA = a->body->GetLocalPoint(anchorA);
    def.localAnchorB = b->body->GetLocalPoint(anchorB);
    def.minLength = 0;
    def.maxLength = maxLength;
    // Kept within the limit: anchors 3 apart with a maximum of 2 give a length of 2.
    def.length = b2Min(b2Distance(anchorA, anchorB), b2Max(maxLength, b2_linearSlop));
    def.stiffness = 0;
    def.collideConnected = collide;
    return Create(a, def, JOINT_ROPE);
}

// Angles are in radians. A reversed range is reported and then closed to the single angle lower,
// so 2..1 becomes 2..2, whereas SetValue drops such a range and keeps the old one.
int32_t PhysicsJoint_CreateRevolute(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower, float upper,
                                    bool limit, float maxTorque, float speed, bool motor, bool collide) {
    WakeBoth(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, anchor);
    Physics_AssertHandler(lower <= upper, L"def->lowerAngle <= def->upperAngle");
    def.lowerAngle = lower;
    def.upperAngle = lower <= upper ? upper : lower;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Create(a, def, JOINT_REVOLUTE);
}

int32_t PhysicsJoint_CreatePrismatic(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, float lower,
                                     float upper, bool limit, float maxForce, float speed, bool motor, bool collide) {
    WakeBoth(a, b);
    b2PrismaticJointDef def;
    // Box2D normalises the axis; a zero axis has no direction and is taken as the x axis.
    def.Initialize(a->body, b->body, anchor, axis.LengthSquared() > 0 ? axis : b2Vec2(1, 0));
    Physics_AssertHandler(lower <= upper, L"def->lowerTranslation <= def->upperTranslation");
    def.lowerTranslation = lower;
    def.upperTranslation = lower <= upper ? upper : lower;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Create(a, def, JOINT_PRISMATIC);
}

int32_t PhysicsJoint_CreatePulley(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                                  b2Vec2 localA, b2Vec2 localB, float ratio, bool collide) {
    WakeBoth(a, b);
    // Box2D asserts a ratio above its epsilon; a pulley without one is refused.
    Physics_AssertHandler(ratio > FLT_EPSILON, L"ratio > b2_epsilon");
    // Written as a negation so that NaN is refused too.
    if (!(ratio > FLT_EPSILON)) return -1;
    b2PulleyJointDef def;
    // Initialize wants world anchors, so each local point first goes through its body's transform.
    // The two rope lengths are then measured from the ground points to these anchors.
    def.Initialize(a->body, b->body, groundA, groundB, b2Mul(a->body->GetTransform(), localA),
                   b2Mul(b->body->GetTransform(), localB), ratio);
    def.collideConnected = collide;
    return Create(a, def, JOINT_PULLEY);
}

int32_t PhysicsJoint_CreateWheel(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, bool motor,
                                 float maxTorque, float speed, float frequency, float dampingRatio, bool collide) {
    WakeBoth(a, b);
    b2WheelJointDef def;
    def.Initialize(a->body, b->body, anchor, axis.LengthSquared() > 0 ? axis : b2Vec2(1, 0));
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.collideConnected = collide;
    // The spring goes into the definition here, because ApplySpring needs a finished joint to work
    // on.
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->body, b->body);
    CPhysicsJoint* j = PhysicsJoint_Create(a->world, def, JOINT_WHEEL);
    // Both are kept for ApplySpring: when only the damping ratio is changed later, the new damping
    // still depends on the frequency.
    j->frequency = frequency;
    j->dampingRatio = dampingRatio;
    return j->id;
}

int32_t PhysicsJoint_CreateWeld(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle,
                                float frequency, float dampingRatio, bool collide) {
    WakeBoth(a, b);
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, anchor);
    // Has to follow Initialize, which sets the reference angle to the bodies' present difference
    // in angle.
    def.referenceAngle = referenceAngle;
    def.collideConnected = collide;
    b2AngularStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->body, b->body);
    CPhysicsJoint* j = PhysicsJoint_Create(a->world, def, JOINT_WELD);
    j->frequency = frequency;
    j->dampingRatio = dampingRatio;
    return j->id;
}

int32_t PhysicsJoint_CreateFriction(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                    float maxTorque, bool collide) {
    WakeBoth(a, b);
    Physics_AssertHandler(std::isfinite(maxForce) && maxForce >= 0.0f, L"b2IsValid(force) && force >= 0.0f");
    Physics_AssertHandler(std::isfinite(maxTorque) && maxTorque >= 0.0f, L"b2IsValid(torque) && torque >= 0.0f");
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, anchor);
    def.maxForce = std::isfinite(maxForce) && maxForce > 0 ? maxForce : 0.0f;
    def.maxTorque = std::isfinite(maxTorque) && maxTorque > 0 ? maxTorque : 0.0f;
    def.collideConnected = collide;
    CPhysicsJoint* j = PhysicsJoint_Create(a->world, def, JOINT_FRICTION);
    // Stored as given, like in SetValue, while the definition above received the clamped values.
    j->maxForce = maxForce;
    j->maxTorque = maxTorque;
    return j->id;
}

// Refuses with -1 before any body is woken; neither joint pointer may be null. The gear keeps
// using both joints, which is why PhysicsJoint_Delete removes it ahead of either. Box2D holds the
// first joint's coordinate plus ratio times the second's constant, so with a ratio of 2 a change
// of 1 in the second is met by -2 in the first.
int32_t PhysicsJoint_CreateGear(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* j1, CPhysicsJoint* j2,
                                float ratio) {
    // Box2D builds a gear only over two revolute or prismatic joints.
    auto geared = [](const CPhysicsJoint* j) { return j->kind == JOINT_REVOLUTE || j->kind == JOINT_PRISMATIC; };
    if (!geared(j1) || !geared(j2)) return -1;
    WakeBoth(a, b);
    b2GearJointDef def;
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.ratio = ratio;
    def.collideConnected = false;
    return Create(a, def, JOINT_GEAR);
}
