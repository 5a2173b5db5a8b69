/*
 * Script built-ins that create, delete, configure, draw and read out the particles of the running
 * room's physics world. They read their arguments, fetch the world through one helper that reports
 * its absence, and convert between the script's pixels and the simulation's metres with the
 * world's scale. A group is made in steps that share state kept in the world: begin fills a
 * definition, a shape call sets the shape, and end creates the group and returns a slot. Scripts
 * hold slots, which are turned into the particle system's group ids on each use. Drawing and
 * buffer output each go through one shared function that the built-ins call with different ranges
 * or options.
 */
#include "physics/physics_particle_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "gfx/batcher.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "io/buffer.h"
#include "lib/ds_list.h"
#include "lib/ds_tables.h"
#include "physics/physics_world.h"

namespace {
constexpr const char* kParticleNoWorld = "The current room does not have a physics world representation";
constexpr uint32_t kVertexTCP = 24;  // the textured coloured vertex layout, as the quad writers use it

void SetParticleResult(RValue& result, double v) { RValue_SetReal(&result, v); }

// The running room's world; without one, the message with the built-in's prefix (none: the bare one).
CPhysicsWorld* ParticleWorld(const char* prefix) {
    // A null return means the report has already been made, so callers just leave with whatever
    // result they stored beforehand.
    CPhysicsWorld* w = PhysicsWorld_Running();
    if (w) return w;
    if (!prefix) {
        Error_Report(kParticleNoWorld, false);
        return nullptr;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s() %s", prefix, kParticleNoWorld);
    Error_Report(text, false);
    return nullptr;
}

// The low byte of the truncated alpha x 255 (an alpha whose product is not a number or out of range: 0).
uint8_t AlphaByte(float alpha) {
    // The product wraps and is not clamped: 0.5 gives 127, 1 gives 255, 2 gives 510 and so 254,
    // and -1 gives -255 and so 1.
    const double t = std::trunc(double(alpha) * 255.0);
    // Converting a double outside the int64 range is undefined, so such values are caught first.
    // NaN fails both comparisons and ends here too.
    if (!(t > -9.2e18 && t < 9.2e18)) return 0;
    return uint8_t(int64_t(t) & 0xFF);
}

// Takes the colour's bytes from the lowest up, so 0x0080FF gives 0xFF, 0x80 and 0x00. The top byte
// is ignored, as alpha comes from its own argument.
PhysicsParticleColour ParticleColourOf(int32_t colour, float alpha) {
    const auto c = uint32_t(colour);
    return PhysicsParticleColour{uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), AlphaByte(alpha)};
}

IBuffer* ParticleBufferOrReport(int32_t id) {
    IBuffer* b = Buffer_Get(id);
    if (!b) Error_Report("Illegal Buffer Index", false);
    return b;
}

// The group id in a slot of the running world, -1 for none.
int32_t GroupIdAt(CPhysicsWorld* w, int32_t slot) { return w->ParticleGroups().IdAt(slot); }

// The readers of one group: -1 without a world, 0 for an empty or invalid slot.
template <typename Read>
void GroupReader(RValue& result, int argc, RValue* args, const char* prefix, Read read) {
    const int32_t slot = BuiltinArgs{args, argc}.Int();
    // The result is stored in stages, so that an early exit leaves the right one: -1 until a world
    // is found, 0 until a group is found, then the value read.
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld(prefix);
    if (!w) return;
    SetParticleResult(result, 0);
    const int32_t id = GroupIdAt(w, slot);
    // read runs only after the group has been found, which is why the readers below can
    // dereference Group(id) without a check of their own.
    if (w->Particles().Group(id)) SetParticleResult(result, read(*w, id));
}

// Deletes what lies in a shape given around its own origin and moved, unrotated, to a point in
// metres.
void RegionDelete(CPhysicsWorld& w, const PhysicsParticleShape& shape, b2Vec2 at) {
    b2Transform xf;
    xf.Set(at, 0.0f);
    w.Particles().DestroyParticlesInShape(shape, xf);
}
}  // namespace

// ---------------------------------------------------------------- data and drawing

void PhysicsParticles_WriteData(CPhysicsWorld& world, IBuffer& buffer, uint32_t flags, int32_t first, int32_t end) {
    const PhysicsParticleSystem& ps = world.Particles();
    const int32_t count = ps.Count();
    // A range that does not fit is refused whole, not cut to size. As first must be below the
    // count, an empty system writes nothing.
    if (!(first >= 0 && first < count && first <= end && end <= count)) return;
    // Remembered so the closing Seek can put the buffer back where it stood. A script can then
    // read the data without seeking, and a second write without a seek goes over the first.
    const int64_t position = buffer.Position();
    // The scale is metres per pixel, so its inverse turns positions and velocities back into
    // pixels: at 0.1, 5 metres is written as 50.
    const double k = 1.0 / double(world.scale);
    auto put = [&](int32_t type, double v) {
        RValue r{};
        RValue_SetReal(&r, v);
        buffer.Write(type, r);
    };
    // The fields picked by flags follow each other particle by particle in this fixed order, with
    // nothing to mark a field left out, so a reader must use the same flags. Flags 3 give three
    // values per particle: type flags, x and y. Flags 31 give seven.
    for (int32_t i = first; i < end; ++i) {
        if (flags & 1) put(eBuffer_U32, double(ps.Flags(i)));
        if (flags & 2) {
            put(eBuffer_F32, double(ps.Position(i).x * float(k)));
            put(eBuffer_F32, double(ps.Position(i).y * float(k)));
        }
        if (flags & 4) {
            put(eBuffer_F32, double(ps.Velocity(i).x * float(k)));
            put(eBuffer_F32, double(ps.Velocity(i).y * float(k)));
        }
        if (flags & 8) {
            const PhysicsParticleColour c = ps.Colour(i);
            // Red sits above blue here, the reverse of the vertex colour used in drawing: red 1,
            // green 2, blue 3 and alpha 255 give 0xFF010203 here and 0xFF030201 there.
            put(eBuffer_U32, double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b)));
        }
        if (flags & 16) put(eBuffer_S32, double(ps.UserData(i)));
    }
    buffer.Seek(0, position);
}

// Draws one sprite frame as a textured quad at each matching particle. Without ext the quads are
// unscaled and unrotated and take each particle's own colour. With it, one scale, angle, colour
// and alpha serve them all. Nothing is drawn for a missing sprite, one without frames or one that
// is not a bitmap.
void PhysicsParticles_Draw(const CPhysicsWorld& world, uint32_t typeMask, int32_t category, int32_t spriteIndex,
                           int32_t frame, const PhysicsParticleDrawExt* ext) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (!sprite || sprite->frameCount <= 0 || sprite->kind != SPRITE_KIND_BITMAP) return;
    const SpriteFrameTexture ft = sprite->GetFrameTexture(frame);
    // A frame made at run time draws its whole texture.
    STexturePageItem whole{};
    STexturePageItem* item = ft.item;
    if (!item && ft.texture >= 0) {
        const STextureEntry* e = GR_Texture_Entry(ft.texture);
        if (!e) return;
        // Describes the full texture as a page item with no offset, so the code below needs no
        // second path. The item is declared at function level because the pointer to it is used
        // until the end.
        whole = STexturePageItem{0, 0, e->width, e->height, 0, 0, e->width, e->height, e->width, e->height,
                                 int16_t(ft.texture)};
        item = &whole;
    }
    if (!item) return;
    STextureEntry* entry = GR_Texture_Entry(item->page);
    if (!entry) return;
    // A zero size would collapse the quad to nothing. The change is made in the item itself, so
    // for a frame with its own page item it outlasts this call.
    if (item->cropW == 0) item->cropW = 1;
    if (item->cropH == 0) item->cropH = 1;

    const PhysicsParticleSystem& ps = world.Particles();
    // A particle with no type flags passes whatever the mask, and category 0 accepts all
    // categories. With mask 6, flags 4 pass and flags 1 do not.
    auto matches = [&](int32_t i) {
        const uint32_t f = ps.Flags(i);
        return (f == 0 || (typeMask & f) != 0) && (category == 0 || ps.UserData(i) == category);
    };
    // Counted beforehand because each batch is allocated for an exact number of quads. The filling
    // loop relies on this total matching what the same test finds again.
    int32_t total = 0;
    for (int32_t i = 0; i < ps.Count(); ++i) total += matches(i) ? 1 : 0;
    if (total == 0) return;

    // Texture coordinates are the item's pixel rectangle on its page times the size of one texel.
    const float u0 = float(item->x) * entry->texelW, v0 = float(item->y) * entry->texelH;
    const float u1 = float(item->x + item->w) * entry->texelW, v1 = float(item->y + item->h) * entry->texelH;
    // The quad's corner relative to the particle, which sits at the sprite's origin. With an
    // offset of 2, an origin of 16 and a crop width of 20, the quad runs from -14 to 6.
    const float xo = float(item->xoffset - sprite->xOrigin), yo = float(item->yoffset - sprite->yOrigin);
    float L = xo, T = yo, R = xo + float(item->cropW), B = yo + float(item->cropH);
    float cosA = 1, sinA = 0;
    bool rotated = false;
    uint32_t fixedColour = 0;
    if (ext) {
        // The corner is scaled along with the size, so the origin stays on the particle: in the
        // example above, scale 2 gives -28 to 12. A negative scale swaps the sides and so mirrors
        // the image.
        L = xo * ext->xscale;
        T = yo * ext->yscale;
        R = float(item->cropW) * ext->xscale + L;
        B = float(item->cropH) * ext->yscale + T;
        const float a = ext->angle * kPhysicsPi / 180.0f;
        // Angles under 0.001 radians, about 0.06 degrees, are drawn unrotated, which spares the
        // trigonometry and the extra products per corner.
        if (!(std::fabs(a) < 0.001f)) {
            rotated = true;
            cosA = std::cos(a);
            sinA = std::sin(a);
        }
        // Clamped, unlike AlphaByte: an alpha of 2 gives 255 and -1 gives 0. NaN fails both
        // comparisons and gives 0.
        const double t = std::trunc(double(ext->alpha) * 255.0);
        const uint32_t alpha = t >= 255.0 ? 255u : t > 0.0 ? uint32_t(t) : 0u;
        // The colour's own top byte is masked off so that it cannot mix with the alpha placed
        // there.
        fixedColour = (ext->colour & 0xFFFFFFu) | alpha << 24;
    }
    const float z = GR_Quad_Depth();
    const float k = 1.0f / world.scale;
    // Each quad takes six vertices. The division rounds down, so a quad is never split between two
    // batches.
    const int32_t perBatch = GR_Batch_MaxVerts() / 6;
    int32_t next = 0;
    for (int32_t left = total; left > 0;) {
        // 100 matching particles with room for 40 in a batch go out as 40, 40 and 20.
        const int32_t n = std::min(left, perBatch);
        auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, entry->texture, kVertexTCP, n * 6));
        // Without vertex memory the remaining particles are skipped.
        if (!v) return;
        // next is declared outside the batch loop and goes on from where the last batch stopped,
        // while written counts only the particles that match. The loop needs no bound on next
        // because the total was counted with the same test.
        for (int32_t written = 0; written < n; ++next) {
            if (!matches(next)) continue;
            const b2Vec2 p = ps.Position(next);
            const float px = p.x * k, py = p.y * k;
            uint32_t colour = fixedColour;
            if (!ext) {
                const PhysicsParticleColour c = ps.Colour(next);
                colour = uint32_t(c.a) << 24 | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | uint32_t(c.r);
            }
            auto at = [&](float dx, float dy, float u, float tv) {
                SVertexTCP out;
                out.u = u;
                out.v = tv;
                out.colour = colour;
                if (rotated) {
                    // Turns the corner about the particle: at 90 degrees the offset (1,0) becomes
                    // (0,-1).
                    out.x = px + dx * cosA + dy * sinA;
                    out.y = py - dx * sinA + dy * cosA;
                } else {
                    out.x = px + dx;
                    out.y = py + dy;
                }
                out.z = z;
                return out;
            };
            const SVertexTCP tl = at(L, T, u0, v0), tr = at(R, T, u1, v0), br = at(R, B, u1, v1), bl = at(L, B, u0, v1);
            SVertexTCP* q = v + written * 6;
            // Two triangles share the diagonal from top left to bottom right, so those two corners
            // are written twice.
            q[0] = tl;
            q[1] = tr;
            q[2] = br;
            q[3] = br;
            q[4] = bl;
            q[5] = tl;
            ++written;
        }
        left -= n;
    }
}

// ---------------------------------------------------------------- particles

QD_BUILTIN(F_PhysicsParticleCreate) {
    BuiltinArgs a{args, argc};
    const uint32_t flags = a.Uint();
    const float x = a.Float(), y = a.Float(), xv = a.Float(), yv = a.Float();
    const int32_t colour = a.Int();
    const float alpha = a.Float();
    const int32_t category = a.Int();
    // Stored first, so the script gets -1 when there is no world. Otherwise it gets what
    // CreateParticle returns.
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_create");
    if (!w) return;
    const float s = w->scale;
    SetParticleResult(result, w->Particles().CreateParticle(flags, b2Vec2(x * s, y * s), b2Vec2(xv * s, yv * s),
                                                  ParticleColourOf(colour, alpha), category));
}

QD_BUILTIN(F_PhysicsParticleDelete) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete")) w->Particles().DestroyParticle(index);
}

QD_BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), r = a.Float();
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_circle");
    if (!w) return;
    const float s = w->scale;
    // The radius is scaled like the position: at 0.1, a circle of radius 20 at (100,50) becomes
    // one of radius 2 at (10,5).
    RegionDelete(*w, PhysicsParticleShape::Circle(r * s), b2Vec2(x * s, y * s));
}

QD_BUILTIN(F_PhysicsParticleDeleteRegionBox) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), hw = a.Float(), hh = a.Float();
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_box");
    if (!w) return;
    const float s = w->scale;
    RegionDelete(*w, PhysicsParticleShape::Box(hw * s, hh * s), b2Vec2(x * s, y * s));
}

QD_BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
    const int32_t listId = BuiltinArgs{args, argc}.Int();
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_poly");
    if (!w) return;
    CDS_List* list = DS_List(listId);
    if (!list) {
        Error_Report("Data structure with index does not exist.", false);
        return;
    }
    const int32_t items = list->Size();
    if (items < 1) return;
    // The list holds x and y in turn. An odd value at the end is dropped, so 7 items give 3
    // points, and points past the maximum are ignored, which keeps the loop inside the fixed
    // array.
    const int32_t n = std::min(items / 2, kParticlePolygonMax);
    b2Vec2 points[kParticlePolygonMax];
    for (int32_t i = 0; i < n; ++i)
        points[i].Set(float(RValue_ToReal(list->GetItem(2 * i))) * w->scale,
                      float(RValue_ToReal(list->GetItem(2 * i + 1))) * w->scale);
    // The points are already room positions, so the shape is not moved.
    RegionDelete(*w, PhysicsParticleShape::Polygon(points, n), b2Vec2(0, 0));
}

QD_BUILTIN(F_PhysicsParticleSetFlags) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    const uint32_t flags = a.Uint();
    CPhysicsWorld* w = ParticleWorld(nullptr);
    if (!w) return;
    // An index outside the current particles is ignored without a report.
    if (index >= 0 && index < w->Particles().Count()) w->Particles().SetFlags(index, flags);
}

QD_BUILTIN(F_PhysicsParticleSetCategoryFlags) {
    BuiltinArgs a{args, argc};
    const int32_t category = a.Int();
    const uint32_t flags = a.Uint();
    CPhysicsWorld* w = ParticleWorld(nullptr);
    if (!w) return;
    PhysicsParticleSystem& ps = w->Particles();
    // Category 0 selects every particle here, as it does when drawing.
    for (int32_t i = 0; i < ps.Count(); ++i)
        if (category == 0 || ps.UserData(i) == category) ps.SetFlags(i, flags);
}

QD_BUILTIN(F_PhysicsParticleDraw) {
    BuiltinArgs a{args, argc};
    const uint32_t mask = a.Uint();
    const int32_t category = a.Int(), sprite = a.Int(), frame = a.Int();
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw")) PhysicsParticles_Draw(*w, mask, category, sprite, frame, nullptr);
}

QD_BUILTIN(F_PhysicsParticleDrawExt) {
    BuiltinArgs a{args, argc};
    const uint32_t mask = a.Uint();
    const int32_t category = a.Int(), sprite = a.Int(), frame = a.Int();
    PhysicsParticleDrawExt ext;
    ext.xscale = a.Float();
    ext.yscale = a.Float();
    ext.angle = a.Float();
    // Read as a signed number and reinterpreted, so the bits stay as they are. The draw uses only
    // the low 24.
    ext.colour = uint32_t(a.Int());
    ext.alpha = a.Float();
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw")) PhysicsParticles_Draw(*w, mask, category, sprite, frame, &ext);
}

QD_BUILTIN(F_PhysicsParticleCount) {
    SetParticleResult(result, -1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_count")) SetParticleResult(result, w->Particles().Count());
}

QD_BUILTIN(F_PhysicsParticleGetData) {
    BuiltinArgs a{args, argc};
    const int32_t buffer = a.Int();
    const uint32_t flags = a.Uint();
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_data");
    if (!w) return;
    if (IBuffer* b = ParticleBufferOrReport(buffer)) PhysicsParticles_WriteData(*w, *b, flags, 0, w->Particles().Count());
}

QD_BUILTIN(F_PhysicsParticleGetDataParticle) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int(), buffer = a.Int();
    const uint32_t flags = a.Uint();
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_get_data_particle");
    if (!w) return;
    // The upper limit keeps index + 1 from overflowing. An index past the last particle is turned
    // away by the range check in PhysicsParticles_WriteData.
    if (IBuffer* b = ParticleBufferOrReport(buffer))
        if (index >= 0 && index < INT32_MAX) PhysicsParticles_WriteData(*w, *b, flags, index, index + 1);
}

// ---------------------------------------------------------------- group definition

QD_BUILTIN(F_PhysicsParticleGroupBegin) {
    BuiltinArgs a{args, argc};
    const uint32_t flags = a.Uint(), groupFlags = a.Uint();
    const float x = a.Float(), y = a.Float(), angle = a.Float(), xv = a.Float(), yv = a.Float(), av = a.Float();
    const int32_t colour = a.Int();
    const float alpha = a.Float(), strength = a.Float();
    const int32_t category = a.Int();
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_begin");
    if (!w) return;
    const float s = w->scale;
    // Only the world's pending definition is filled in; no particle exists until the group end
    // call. The pending shape is not reset, so one left from an earlier group stays until a shape
    // call replaces it.
    PhysicsParticleGroupDef& def = w->ParticleGroups().def;
    def.flags = flags;
    def.groupFlags = groupFlags;
    def.position.Set(x * s, y * s);
    // Degrees become radians with the sign turned: 90 gives about -1.571.
    def.angle = angle * -kPhysicsPi / 180.0f;
    def.linearVelocity.Set(xv * s, yv * s);
    def.angularVelocity = av * kPhysicsPi / 180.0f;
    def.colour = ParticleColourOf(colour, alpha);
    def.strength = strength;
    def.destroyAutomatically = true;
    def.userData = category;
}

// The shapes read one argument fewer than they are registered with: the last is ignored.
QD_BUILTIN(F_PhysicsParticleGroupCircle) {
    const float r = BuiltinArgs{args, argc}.Float();
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_circle"))
        w->ParticleGroups().shape = PhysicsParticleShape::Circle(std::fabs(r * w->scale));
}

QD_BUILTIN(F_PhysicsParticleGroupBox) {
    BuiltinArgs a{args, argc};
    float hw = a.Float(), hh = a.Float();
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_box");
    if (!w) return;
    // A zero size counts as one pixel, put in before scaling, so the box always has some extent in
    // both directions.
    if (hw == 0) hw = 1;
    if (hh == 0) hh = 1;
    w->ParticleGroups().shape = PhysicsParticleShape::Box(hw * w->scale, hh * w->scale);
}

QD_BUILTIN(F_PhysicsParticleGroupPolygon) {
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_polygon")) {
        // Starts a new outline to be filled by the add-point calls. Any points collected before
        // are dropped.
        PhysicsParticleShape empty;
        empty.kind = PhysicsParticleShape::kPolygon;
        w->ParticleGroups().shape = empty;
    }
}

QD_BUILTIN(F_PhysicsParticleGroupAddPoint) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_add_point");
    if (!w) return;
    PhysicsParticleShape& shape = w->ParticleGroups().shape;
    // Points are ignored without a report when the pending shape is not a polygon or already holds
    // the maximum, which protects the fixed array.
    if (shape.kind != PhysicsParticleShape::kPolygon || shape.count >= kParticlePolygonMax) return;
    shape.points[shape.count++].Set(x * w->scale, y * w->scale);
}

QD_BUILTIN(F_PhysicsParticleGroupEnd) {
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_end");
    if (!w) return;
    PhysicsParticleGroupSlots& groups = w->ParticleGroups();
    // A polygon is collected point by point, so it can be passed through Polygon only now that the
    // outline is complete. Circles and boxes were built whole by their own calls.
    if (groups.shape.kind == PhysicsParticleShape::kPolygon)
        groups.shape = PhysicsParticleShape::Polygon(groups.shape.points, groups.shape.count);
    const int32_t id = w->Particles().CreateGroup(groups.def, groups.shape);
    // The script receives the slot from Add, not the particle system's id. The other group
    // built-ins expect that slot.
    SetParticleResult(result, groups.Add(id));
}

QD_BUILTIN(F_PhysicsParticleGroupJoin) {
    BuiltinArgs a{args, argc};
    const int32_t sa = a.Int(), sb = a.Int();
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_join");
    if (!w) return;
    PhysicsParticleGroupSlots& groups = w->ParticleGroups();
    const int32_t ia = groups.IdAt(sa), ib = groups.IdAt(sb);
    // Both groups must exist and differ. Two slots that lead to the same id are refused, as a
    // group cannot be joined to itself.
    if (!w->Particles().Group(ia) || !w->Particles().Group(ib) || ia == ib) return;
    w->Particles().JoinGroups(ia, ib);
    // The second group has gone into the first, so its slot is emptied and the script carries on
    // with the first slot.
    groups.Clear(sb);
}

QD_BUILTIN(F_PhysicsParticleGroupDelete) {
    const int32_t slot = BuiltinArgs{args, argc}.Int();
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_delete");
    if (!w) return;
    const int32_t id = w->ParticleGroups().IdAt(slot);
    if (id < 0) return;
    w->Particles().DestroyGroupParticles(id);
    // Emptied so that the slot does not keep the id of a group whose particles were destroyed.
    w->ParticleGroups().Clear(slot);
}

// ---------------------------------------------------------------- group readers

QD_BUILTIN(F_PhysicsParticleGroupCount) {
    GroupReader(result, argc, args, "physics_particle_group_count",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().Group(id)->count); });
}

QD_BUILTIN(F_PhysicsParticleGroupGetData) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), buffer = a.Int();
    const uint32_t flags = a.Uint();
    SetParticleResult(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_get_data");
    if (!w) return;
    IBuffer* b = ParticleBufferOrReport(buffer);
    if (!b) return;
    // A group's particles lie next to each other in the system, so first and count describe them
    // as one range. An empty slot writes nothing.
    if (const PhysicsParticleGroup* g = w->Particles().Group(w->ParticleGroups().IdAt(slot)))
        PhysicsParticles_WriteData(*w, *b, flags, g->first, g->first + g->count);
}

QD_BUILTIN(F_PhysicsParticleGroupGetMass) {
    // Mass and inertia are passed on in the simulation's own units, without the pixel conversion
    // that the centre, position and velocity readers make.
    GroupReader(result, argc, args, "physics_particle_group_get_mass",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupMass(id)); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetInertia) {
    GroupReader(result, argc, args, "physics_particle_group_get_inertia",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupInertia(id)); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetCentreX) {
    // Dividing by the scale gives pixels: 3 metres at 0.1 become 30.
    GroupReader(result, argc, args, "physics_particle_group_get_centre_x",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupCentre(id).x / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetCentreY) {
    GroupReader(result, argc, args, "physics_particle_group_get_centre_y",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupCentre(id).y / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetVelX) {
    GroupReader(result, argc, args, "physics_particle_group_get_vel_x",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupLinearVelocity(id).x / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetVelY) {
    GroupReader(result, argc, args, "physics_particle_group_get_vel_y",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().GroupLinearVelocity(id).y / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetAngVel) {
    GroupReader(result, argc, args, nullptr, [](CPhysicsWorld& w, int32_t id) {
        // Radians per second become degrees per second. The null prefix makes a missing world give
        // the bare message.
        return double(w.Particles().GroupAngularVelocity(id) * 180.0f / kPhysicsPi);
    });
}
QD_BUILTIN(F_PhysicsParticleGroupGetX) {
    // Reads the origin of the group's transform, which is separate from the centre returned by the
    // centre readers.
    GroupReader(result, argc, args, "physics_particle_group_get_x",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().Group(id)->transform.p.x / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetY) {
    GroupReader(result, argc, args, "physics_particle_group_get_y",
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().Group(id)->transform.p.y / w.scale); });
}
QD_BUILTIN(F_PhysicsParticleGroupGetAngle) {
    GroupReader(result, argc, args, "physics_particle_group_get_angle", [](CPhysicsWorld& w, int32_t id) {
        return double(w.Particles().Group(id)->transform.q.GetAngle() * 180.0f / kPhysicsPi);
    });
}

QD_BUILTIN(F_PhysicsParticleSetGroupFlags) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int();
    const uint32_t flags = a.Uint();
    CPhysicsWorld* w = ParticleWorld(nullptr);
    if (!w) return;
    w->Particles().SetGroupFlags(w->ParticleGroups().IdAt(slot), flags);
}

QD_BUILTIN(F_PhysicsParticleGetGroupFlags) {
    GroupReader(result, argc, args, nullptr,
                [](CPhysicsWorld& w, int32_t id) { return double(w.Particles().Group(id)->groupFlags); });
}

// ---------------------------------------------------------------- settings

#define QD_PARTICLE_GETTER(Name, Prefix, Expr)            \
    QD_BUILTIN(Name) {                                    \
        SetParticleResult(result, -1);                              \
        CPhysicsWorld* w = ParticleWorld(Prefix);                 \
        if (w) SetParticleResult(result, double(Expr));             \
    }
// Each expression uses w, the local variable the macro declares, and is evaluated only when a
// world was found; otherwise the result stays -1. Only the radius is a length, so it alone is
// divided by the scale.
QD_PARTICLE_GETTER(F_PhysicsParticleGetMaxCount, "physics_particle_max_count", w->Particles().MaxCount())
QD_PARTICLE_GETTER(F_PhysicsParticleGetRadius, "physics_particle_radius", w->Particles().Radius() / w->scale)
QD_PARTICLE_GETTER(F_PhysicsParticleGetDensity, "physics_particle_density", w->Particles().Density())
QD_PARTICLE_GETTER(F_PhysicsParticleGetDamping, "physics_particle_damping", w->Particles().Damping())
QD_PARTICLE_GETTER(F_PhysicsParticleGetGravityScale, "physics_particle_gravity_scale", w->Particles().GravityScale())
#undef QD_PARTICLE_GETTER

QD_BUILTIN(F_PhysicsParticleSetMaxCount) {
    const int32_t n = BuiltinArgs{args, argc}.Int();
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_max_count")) w->Particles().SetMaxCount(n);
}
QD_BUILTIN(F_PhysicsParticleSetRadius) {
    const float r = BuiltinArgs{args, argc}.Float();
    // The script gives the radius in pixels; the getter above makes the opposite conversion.
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_radius")) w->Particles().SetRadius(r * w->scale);
}
QD_BUILTIN(F_PhysicsParticleSetDensity) {
    const float v = BuiltinArgs{args, argc}.Float();
    if (CPhysicsWorld* w = ParticleWorld(nullptr)) w->Particles().SetDensity(v);
}
QD_BUILTIN(F_PhysicsParticleSetDamping) {
    const float v = BuiltinArgs{args, argc}.Float();
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_damping")) w->Particles().SetDamping(v);
}
QD_BUILTIN(F_PhysicsParticleSetGravityScale) {
    const float v = BuiltinArgs{args, argc}.Float();
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_gravity_scale")) w->Particles().SetGravityScale(v);
}
