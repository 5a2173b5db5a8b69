// The resource family's path, time-line and room built-ins and the object built-ins that change the
// parent relation and the event tables: each reads its arguments, looks the asset up and forwards to the world.
#include <algorithm>
#include <memory>

#include "assets/background_table.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "draw/asset_builtins.h"
#include "draw/fn_graphic.h"
#include "families/resource_builtins.h"
#include "world/event.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
// Script-callable functions that edit or query objects, paths, time lines and rooms. A handler
// reads its arguments through BuiltinArgs with a fallback, mostly -1 for an index and 0 for a
// number, turns the first into an asset pointer and works on that. A missing asset makes a query
// answer with a fixed value, while a change is dropped silently or with a report. Object changes
// end by rebuilding the event lists, which depend on the parent relation and the event code. Rooms
// may share one definition, so a room is given its own before its instances are cleared.
CPath* PathArg(const RValue* a, int argc) { return argc >= 1 ? Path_Get(BuiltinArgs{a, argc, 0}.Int(-1)) : nullptr; }
// The count is tested first, so a call without arguments gives null without a lookup. Callers need
// only the one null test for a missing argument and an unknown index.
CTimeLine* TimeLineArg(const RValue* a, int argc) {
    return argc >= 1 ? TimeLine_Get(BuiltinArgs{a, argc, 0}.Int(-1)) : nullptr;
}
}  // namespace

// ---- objects ----

// Clearing the parent (a negative index) also drops the cached parent and rebuilds the event lists, so
// that the object stops inheriting its old parent's events at once.
QD_BUILTIN(F_ObjectSetParent) {
    const int32_t object = BuiltinArgs{args, argc, 0}.Int(-1), parent = BuiltinArgs{args, argc, 1}.Int(-1);
    // An object cannot be its own parent, and the request is dropped without a report. A call in
    // which both arguments fall back to -1 also ends here.
    if (object == parent) return;
    CObjectType* t = Object_Get(object);
    if (!t) return;
    if (parent < 0) {
        t->parentIndex = -1;
        t->parent = nullptr;
        ObjectLists_Rebuild();
        return;
    }
    CObjectType* p = Object_Get(parent);
    if (!p) {
        Error_Report("Setting a non-existing parent.", false);
        return;
    }
    // Refused before anything is written, so the old parent stays in force. If object 3 is a child
    // of 7 and a game sets the parent of 7 to 3, then p is object 3, which descends from 7, and
    // the link would close a loop that a walk up the parents could not leave.
    if (p->IsDescendantOf(object)) {
        Error_Report("Creating a cycle in the parent relation.", false);
        return;
    }
    t->parentIndex = parent;
    // The cached pointer is filled only for indices up to 999999. Above that parentIndex alone
    // carries the relation, so a null parent does not prove that an object has none.
    t->parent = parent <= 999999 ? p : nullptr;
    // Must follow both writes, as the lists are to reflect the new relation.
    ObjectLists_Rebuild();
}

// An object whose instances still live is kept (they would lose their type); the children of a deleted
// object lose their parent.
QD_BUILTIN(F_ObjectDelete) {
    const int32_t object = BuiltinArgs{args, argc, 0}.Int(-1);
    CObjectType* t = argc >= 1 ? Object_Get(object) : nullptr;
    if (!t) {
        Error_Report("Trying to delete non-existing object.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    // Tested before the children are touched, so that a refused deletion leaves the whole parent
    // relation as it was.
    if (t->ownInstances.first) {
        Error_Report("Trying to delete an object that still has instances.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    // Detaching comes before the deletion because the children hold a raw pointer to this object,
    // which would dangle afterwards. Only direct children change, and they do not move up to the
    // grandparent: with 9 under 5 under 2, deleting 5 leaves 9 without a parent.
    Object_ForEach([&](CObjectType* o) {
        if (o->parentIndex == object) {
            o->parentIndex = -1;
            o->parent = nullptr;
        }
    });
    Object_Delete(object);
    // The lists are rebuilt last, once the object is gone and its children are detached, so that
    // they are built from the final state.
    ObjectLists_Rebuild();
    RValue_SetReal(&result, 1.0);
}

// The object's own event loses its code (the event entry stays, absent), so nothing runs for it.
QD_BUILTIN(F_ObjectEventClear) {
    CObjectType* t = Object_Get(BuiltinArgs{args, argc, 0}.Int(-1));
    if (!t) return;
    const int32_t type = BuiltinArgs{args, argc, 1}.Int(-1), number = BuiltinArgs{args, argc, 2}.Int(-1);
    // The type indexes the events array directly and needs both bounds. The number is only
    // searched for within that type, so a lower bound is enough. Missing arguments fall back to -1
    // and are refused here too.
    if (type < 0 || type >= OBJECT_EVENT_TYPES || number < 0) {
        Error_Report("Invalid event argument", true);
        return;
    }
    CEvent* e = t->events[type].Find(number);
    // With no code to remove, the call ends before the rebuild, which is needed only after a real
    // change.
    if (!e || !e->Present()) return;
    e->code = nullptr;
    ObjectLists_Rebuild();
}

// ---- paths ----

QD_BUILTIN(F_PathExists) { RValue_SetReal(&result, PathArg(args, argc) ? 1 : 0); }
QD_BUILTIN(F_PathGetName) {
    // The index is checked before the name is asked for, so an unknown path and a missing argument
    // both give the text "<undefined>".
    RValue_SetString(&result, argc >= 1 && Path_Exists(BuiltinArgs{args, argc, 0}.Int(-1))
                             ? Path_GetName(BuiltinArgs{args, argc, 0}.Int(-1))
                             : "<undefined>");
}
// The path may be null here; the last argument is the answer for that case. It is -1 for length,
// kind and precision but 0 for closed, so a missing path reads as not closed.
QD_BUILTIN(F_PathGetLength) { AssetBuiltins_Field(result, PathArg(args, argc), &CPath::length, -1); }
QD_BUILTIN(F_PathGetKind) { AssetBuiltins_Field(result, PathArg(args, argc), &CPath::kind, -1); }
QD_BUILTIN(F_PathGetClosed) { AssetBuiltins_Field(result, PathArg(args, argc), &CPath::closed, 0); }
QD_BUILTIN(F_PathGetPrecision) { AssetBuiltins_Field(result, PathArg(args, argc), &CPath::precision, -1); }
QD_BUILTIN(F_PathGetNumber) {
    const CPath* p = PathArg(args, argc);
    // An existing path without points gives 0, which keeps it distinct from the -1 of a missing
    // path.
    RValue_SetReal(&result, p ? double(p->control.size()) : -1);
}

namespace {
// Field 0 x, 1 y, 2 speed of control point n; 0 outside the points, -1 without a path.
void PointField(RValue& r, int argc, RValue* a, int field) {
    const CPath* p = PathArg(a, argc);
    if (!p) {
        RValue_SetReal(&r, -1);
        return;
    }
    const int32_t n = BuiltinArgs{a, argc, 1}.Int(-1);
    // The size is cast to a signed type to match n. With three control points 0 to 2 are valid,
    // while 3 and the fallback -1 both give 0. A script cannot tell that 0 from a real coordinate
    // and has to check the number of points itself.
    if (n < 0 || n >= int32_t(p->control.size())) {
        RValue_SetReal(&r, 0);
        return;
    }
    const PathPoint& pt = p->control[size_t(n)];
    RValue_SetReal(&r, field == 0 ? pt.x : field == 1 ? pt.y : pt.speed);
}
// Field 0 x, 1 y, 2 speed at a fraction of the path.
void PositionField(RValue& r, int argc, RValue* a, int field) {
    const CPath* p = PathArg(a, argc);
    if (!p) {
        RValue_SetReal(&r, -1);
        return;
    }
    float x = 0, y = 0, speed = 0;
    // The path yields all three values at once and the caller picks one, so reading x, y and speed
    // from a script evaluates the position three times. The fraction is narrowed to float and
    // passed on without a range check.
    p->GetPosition(float(BuiltinArgs{a, argc, 1}.Real(0.0)), &x, &y, &speed);
    RValue_SetReal(&r, field == 0 ? x : field == 1 ? y : speed);
}
}  // namespace

// The last argument is the field code shared by PointField and PositionField; the order x, y,
// speed has to stay the same in both.
QD_BUILTIN(F_PathGetPointX) { PointField(result, argc, args, 0); }
QD_BUILTIN(F_PathGetPointY) { PointField(result, argc, args, 1); }
QD_BUILTIN(F_PathGetPointSpeed) { PointField(result, argc, args, 2); }
QD_BUILTIN(F_PathGetX) { PositionField(result, argc, args, 0); }
QD_BUILTIN(F_PathGetY) { PositionField(result, argc, args, 1); }
QD_BUILTIN(F_PathGetSpeed) { PositionField(result, argc, args, 2); }
QD_BUILTIN(F_PathGetTime) {
    const CPath* p = PathArg(args, argc);
    // The time grows in proportion to the position: a path whose time is 200 gives 50 at 0.25. A
    // missing path gives -1.
    RValue_SetReal(&result, p ? double(p->time) * BuiltinArgs{args, argc, 1}.Real(0.0) : -1);
}

QD_BUILTIN(F_PathSetKind) {
    // The setters go through CPath's methods, although the getters read the fields directly, so
    // that whatever the methods do besides storing the value is not bypassed. An unknown path is
    // ignored.
    if (CPath* p = PathArg(args, argc)) p->SetKind(BuiltinArgs{args, argc, 1}.Int(-1));
}
QD_BUILTIN(F_PathSetClosed) {
    if (CPath* p = PathArg(args, argc)) p->SetClosed(BuiltinArgs{args, argc, 1}.Bool(false));
}
QD_BUILTIN(F_PathSetPrecision) {
    if (CPath* p = PathArg(args, argc)) p->SetPrecision(BuiltinArgs{args, argc, 1}.Int(-1));
}
QD_BUILTIN(F_PathAdd) { RValue_SetReal(&result, Path_Add()); }
QD_BUILTIN(F_PathDuplicate) {
    // Checked here so that the failure is reported and the result is a definite -1; the copy's
    // index is returned otherwise.
    if (!PathArg(args, argc)) {
        Error_Report("Trying to duplicate non-existing path.", false);
        RValue_SetReal(&result, -1);
        return;
    }
    RValue_SetReal(&result, Path_Duplicate(BuiltinArgs{args, argc, 0}.Int(-1)));
}
QD_BUILTIN(F_PathAssign) {
    // Neither index is checked beforehand: the return value of Path_Assign is the only sign of a
    // failure, so one message covers a missing target and a missing source.
    if (!Path_Assign(BuiltinArgs{args, argc, 0}.Int(-1), BuiltinArgs{args, argc, 1}.Int(-1)))
        Error_Report("Error assigning a path.", false);
}
QD_BUILTIN(F_PathAppend) {
    CPath* p = PathArg(args, argc);
    if (!p) {
        Error_Report("Appending to non-existing path.", false);
        return;
    }
    const CPath* q = Path_Get(BuiltinArgs{args, argc, 1}.Int(-1));
    if (!q) {
        Error_Report("Appending a non-existing path.", false);
        return;
    }
    // An empty source is not an error; the target is left untouched and nothing is reported.
    if (!q->control.empty()) p->Append(*q);
}
QD_BUILTIN(F_PathDelete) {
    // The shared helper is given the test, the deletion and the message, so paths and time lines
    // are deleted by the same steps and differ only in these three.
    AssetBuiltins_Delete(result, BuiltinArgs{args, argc, 0}.Int(-1), Path_Exists, Path_Delete,
                         "Trying to delete non-existing path.");
}
QD_BUILTIN(F_PathAddPoint) {
    // Arguments 1 to 3 are x, y and speed. In the insert and change functions below, the point's
    // index takes position 1 and moves them to 2 to 4.
    if (CPath* p = PathArg(args, argc))
        p->AddPoint(float(BuiltinArgs{args, argc, 1}.Real(0.0)), float(BuiltinArgs{args, argc, 2}.Real(0.0)),
                    float(BuiltinArgs{args, argc, 3}.Real(0.0)));
}
QD_BUILTIN(F_PathInsertPoint) {
    // The index is handed over unchecked, so its range is a matter for CPath. The same holds for
    // changing and deleting a point.
    if (CPath* p = PathArg(args, argc))
        p->InsertPoint(BuiltinArgs{args, argc, 1}.Int(-1), float(BuiltinArgs{args, argc, 2}.Real(0.0)),
                       float(BuiltinArgs{args, argc, 3}.Real(0.0)), float(BuiltinArgs{args, argc, 4}.Real(0.0)));
}
QD_BUILTIN(F_PathChangePoint) {
    if (CPath* p = PathArg(args, argc))
        p->ChangePoint(BuiltinArgs{args, argc, 1}.Int(-1), float(BuiltinArgs{args, argc, 2}.Real(0.0)),
                       float(BuiltinArgs{args, argc, 3}.Real(0.0)), float(BuiltinArgs{args, argc, 4}.Real(0.0)));
}
QD_BUILTIN(F_PathDeletePoint) {
    if (CPath* p = PathArg(args, argc)) p->DeletePoint(BuiltinArgs{args, argc, 1}.Int(-1));
}
QD_BUILTIN(F_PathClearPoints) {
    if (CPath* p = PathArg(args, argc)) p->Clear();
}
QD_BUILTIN(F_PathReverse) {
    if (CPath* p = PathArg(args, argc)) p->Reverse();
}
QD_BUILTIN(F_PathMirror) {
    if (CPath* p = PathArg(args, argc)) p->Mirror();
}
QD_BUILTIN(F_PathFlip) {
    if (CPath* p = PathArg(args, argc)) p->Flip();
}
QD_BUILTIN(F_PathRotate) {
    if (CPath* p = PathArg(args, argc)) p->Rotate(float(BuiltinArgs{args, argc, 1}.Real(0.0)));
}
QD_BUILTIN(F_PathRescale) {
    // A missing factor reads as 0, not as 1, so leaving one out does not mean keeping that axis as
    // it is.
    if (CPath* p = PathArg(args, argc))
        p->Rescale(float(BuiltinArgs{args, argc, 1}.Real(0.0)), float(BuiltinArgs{args, argc, 2}.Real(0.0)));
}
QD_BUILTIN(F_PathShift) {
    if (CPath* p = PathArg(args, argc))
        p->Shift(float(BuiltinArgs{args, argc, 1}.Real(0.0)), float(BuiltinArgs{args, argc, 2}.Real(0.0)));
}

// ---- time lines ----

QD_BUILTIN(F_TimelineExists) {
    RValue_SetReal(&result, TimeLineArg(args, argc) ? 1 : 0);
}
QD_BUILTIN(F_TimelineGetName) {
    // Only a missing argument gives "<undefined>" here; for any index, known or not, the text
    // comes from TimeLine_GetName.
    RValue_SetString(&result, argc >= 1 ? TimeLine_GetName(BuiltinArgs{args, argc, 0}.Int(-1)) : "<undefined>");
}
QD_BUILTIN(F_TimelineSize) {
    const CTimeLine* t = TimeLineArg(args, argc);
    RValue_SetReal(&result, t ? t->GetCount() : -1);
}
QD_BUILTIN(F_TimelineMaxMoment) {
    const CTimeLine* t = TimeLineArg(args, argc);
    // Takes the last moment as the latest, which relies on the time line keeping its moments in
    // ascending order. Moments at 0, 30 and 90 give a count of 3, entry 2 and the answer 90. An
    // empty time line gives 0 and a missing one -1.
    RValue_SetReal(&result, !t ? -1 : t->GetCount() > 0 ? t->GetMomentTime(t->GetCount() - 1) : 0);
}
QD_BUILTIN(F_TimelineAdd) { RValue_SetReal(&result, TimeLine_Add()); }
QD_BUILTIN(F_TimelineDelete) {
    AssetBuiltins_Delete(result, BuiltinArgs{args, argc, 0}.Int(-1), TimeLine_Exists, TimeLine_Delete,
                         "Trying to delete non-existing timeline.");
}
QD_BUILTIN(F_TimelineClear) {
    if (CTimeLine* t = TimeLineArg(args, argc)) t->Clear();
}
QD_BUILTIN(F_TimelineMomentClear) {
    if (CTimeLine* t = TimeLineArg(args, argc)) t->DeleteMoment(BuiltinArgs{args, argc, 1}.Int(-1));
}
// A moment that already exists at the step gets the script in place of its entry.
QD_BUILTIN(F_TimelineMomentAddScript) {
    CTimeLine* t = TimeLineArg(args, argc);
    if (!t) return;
    const int32_t step = BuiltinArgs{args, argc, 1}.Int(-1), script = BuiltinArgs{args, argc, 2}.Int(-1);
    // Has to come before the add: the other way round it would remove the entry just made. The
    // script index is stored without a check.
    t->DeleteMoment(step);
    t->AddMomentScript(step, script);
}
QD_BUILTIN(F_TimelineMomentAdd) {
    // The name stays callable, so a game that uses it still loads, but the call only writes this
    // line and adds no moment.
    MainConsole()->Output("timeline_moment_add :: deprecated function\n");
}

// ---- rooms ----

namespace {
CRoom* RoomOfArg(const RValue* a, int argc) { return argc >= 1 ? Room_Get(BuiltinArgs{a, argc, 0}.Int(-1)) : nullptr; }
// Slot 0..7 of the room's views or backgrounds, else -1.
int32_t Slot(const RValue* a, int argc) {
    const int32_t s = BuiltinArgs{a, argc, 1}.Int(-1);
    // The limit 8 is the length of both room arrays, and RoomSlot uses the value as an index
    // without another check. Slot 7 passes, 8 becomes -1.
    return argc >= 2 && s >= 0 && s < 8 ? s : -1;
}
// The view or background (slot argument 1) of the room (argument 0); null when either is missing.
template <typename T>
T* RoomSlot(const RValue* args, int argc, T (CRoom::*slots)[8]) {
    CRoom* r = RoomOfArg(args, argc);
    const int32_t s = Slot(args, argc);
    // The member pointer selects views or backgrounds, and the element type follows from it. The
    // result points into the room itself, so callers change the room by writing through it.
    return r && s >= 0 ? &(r->*slots)[s] : nullptr;
}
// A view's port: x, y, width and height from argument `first` on.
void SetPort(RoomView& v, const RValue* args, int argc, int first) {
    // The port starts at argument 7 in room_set_view and at 3 in room_set_viewport; the four
    // values follow each other in both.
    v.xport = BuiltinArgs{args, argc, first}.Int(-1);
    v.yport = BuiltinArgs{args, argc, first + 1}.Int(-1);
    v.wport = BuiltinArgs{args, argc, first + 2}.Int(-1);
    v.hport = BuiltinArgs{args, argc, first + 3}.Int(-1);
}
// room_set_caption and room_set_code: the room's text becomes a copy of argument 1.
void SetRoomText(RValue* args, int argc, char* CRoom::*field) {
    CRoom* r = RoomOfArg(args, argc);
    if (!r || argc < 2) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    // The room owns this string, so the old one is freed before its pointer is overwritten.
    // Whatever is stored in the field has to come from an allocation that MemoryManager_Free
    // accepts. A null text is stored as a copy of the empty string.
    MemoryManager_Free(r->*field);
    r->*field = String_Duplicate(text ? text : "");
}
}  // namespace

QD_BUILTIN(F_RoomSetCaption) { SetRoomText(args, argc, &CRoom::caption); }
QD_BUILTIN(F_RoomSetCode) { SetRoomText(args, argc, &CRoom::codeText); }

QD_BUILTIN(F_RoomSetBackground) {
    RoomBackground* b = RoomSlot(args, argc, &CRoom::backgrounds);
    if (!b) return;
    b->visible = BuiltinArgs{args, argc, 2}.Bool(false);
    b->foreground = BuiltinArgs{args, argc, 3}.Bool(false);
    b->index = BuiltinArgs{args, argc, 4}.Int(-1);
    b->x = float(BuiltinArgs{args, argc, 5}.Real(0.0));
    b->y = float(BuiltinArgs{args, argc, 6}.Real(0.0));
    b->htiled = BuiltinArgs{args, argc, 7}.Bool(false);
    b->vtiled = BuiltinArgs{args, argc, 8}.Bool(false);
    b->hspeed = float(BuiltinArgs{args, argc, 9}.Real(0.0));
    b->vspeed = float(BuiltinArgs{args, argc, 10}.Real(0.0));
    b->alpha = float(BuiltinArgs{args, argc, 11}.Real(0.0));
    // No argument carries a scale, so both are reset and an earlier scaling of this slot is lost.
    b->xscale = b->yscale = 1.0f;
}

QD_BUILTIN(F_RoomSetView) {
    RoomView* v = RoomSlot(args, argc, &CRoom::views);
    if (!v) return;
    v->visible = BuiltinArgs{args, argc, 2}.Bool(false);
    v->xview = float(BuiltinArgs{args, argc, 3}.Real(0.0));
    v->yview = float(BuiltinArgs{args, argc, 4}.Real(0.0));
    v->wview = float(BuiltinArgs{args, argc, 5}.Real(0.0));
    v->hview = float(BuiltinArgs{args, argc, 6}.Real(0.0));
    // Uses arguments 7 to 10, which is why the borders continue at 11. A change to the number of
    // port values would shift everything after it.
    SetPort(*v, args, argc, 7);
    v->hborder = BuiltinArgs{args, argc, 11}.Int(-1);
    v->vborder = BuiltinArgs{args, argc, 12}.Int(-1);
    v->hspeed = BuiltinArgs{args, argc, 13}.Int(-1);
    v->vspeed = BuiltinArgs{args, argc, 14}.Int(-1);
    v->object = BuiltinArgs{args, argc, 15}.Int(-1);
}

QD_BUILTIN(F_RoomSetViewport) {
    RoomView* v = RoomSlot(args, argc, &CRoom::views);
    if (!v) return;
    // Only visibility and the port change; the view rectangle, borders, speeds and object of the
    // slot keep their values.
    v->visible = BuiltinArgs{args, argc, 2}.Bool(false);
    SetPort(*v, args, argc, 3);
}

QD_BUILTIN(F_RoomGetViewport) {
    // Starts as zeros so that a missing room or slot still gives an array of five. The order is
    // that of arguments 2 to 6 of room_set_viewport.
    double out[5] = {0, 0, 0, 0, 0};
    if (const RoomView* v = RoomSlot(args, argc, &CRoom::views)) {
        out[0] = v->visible;
        out[1] = v->xport;
        out[2] = v->yport;
        out[3] = v->wport;
        out[4] = v->hport;
    }
    MakeRealArrayResult(result, 5, out);
}

QD_BUILTIN(F_RoomDuplicate) {
    RValue_SetReal(&result, argc >= 1 ? Room_Duplicate(BuiltinArgs{args, argc, 0}.Int(-1)) : -1);
}

// The target gets definitions of its own: editing the source's instances or tiles later must not change it.
QD_BUILTIN(F_RoomAssign) {
    const int32_t target = BuiltinArgs{args, argc, 0}.Int(-1);
    // The count is tested first, so a call without a source never reaches Room_Assign. After a
    // failure the copying below is skipped.
    if (argc < 2 || !Room_Assign(target, BuiltinArgs{args, argc, 1}.Int(-1))) {
        Error_Report("Error assigning a room.", false);
        return;
    }
    CRoom* r = Room_Get(target);
    if (r && r->definition) {
        // Copies the definition the target holds after the assignment and drops its share in the
        // old one. The flag records that the copy is private, so F_RoomInstanceClear can later
        // edit it in place.
        r->definition = std::make_shared<RoomDefinition>(*r->definition);
        r->ownsDefinitions = 1;
    }
}

namespace {
void TileAdd(RValue& result, int argc, RValue* a, bool ext) {
    // Set first, so that each early return below answers -1.
    RValue_SetReal(&result, -1);
    // The background is tested before the room: when both are missing the background is reported,
    // while a missing room alone gives -1 without a report.
    if (!Background_Exists(BuiltinArgs{a, argc, 1}.Int(-1))) {
        Error_Report("Background does not exist.", false);
        return;
    }
    CRoom* r = RoomOfArg(a, argc);
    if (!r) return;
    float xs = 1, ys = 1;
    uint32_t colour = 0xFFFFFFFFu;
    if (ext) {
        xs = float(BuiltinArgs{a, argc, 9}.Real(0.0));
        ys = float(BuiltinArgs{a, argc, 10}.Real(0.0));
        // The clamp keeps the product within 0 to 255, so it fits the top byte. An alpha of 0.5
        // gives 127.5, cut to 127 or 0x7F, and the colour 0x7FFFFFFF; an alpha of 1 gives the same
        // colour as the plain form.
        const double alpha = std::clamp(BuiltinArgs{a, argc, 11}.Real(0.0), 0.0, 1.0);
        colour = 0xFFFFFFu | (uint32_t(alpha * 255.0) << 24);
    }
    // Arguments 6 to 8 are read as integers before they become floats, so a fraction in them does
    // not survive. The value returned for the new tile is the script's result.
    RValue_SetReal(&result,
                   r->AddTileDefinition(BuiltinArgs{a, argc, 1}.Int(-1), BuiltinArgs{a, argc, 2}.Int(-1),
                                        BuiltinArgs{a, argc, 3}.Int(-1), BuiltinArgs{a, argc, 4}.Int(-1),
                                        BuiltinArgs{a, argc, 5}.Int(-1), float(BuiltinArgs{a, argc, 6}.Int(-1)),
                                        float(BuiltinArgs{a, argc, 7}.Int(-1)), float(BuiltinArgs{a, argc, 8}.Int(-1)),
                                        xs, ys, colour));
}
}  // namespace

QD_BUILTIN(F_RoomTileAdd) { TileAdd(result, argc, args, false); }
QD_BUILTIN(F_RoomTileAddExt) { TileAdd(result, argc, args, true); }
QD_BUILTIN(F_RoomTileClear) {
    if (CRoom* r = RoomOfArg(args, argc)) r->ClearTileDefinitions();
}
// The room's instance definitions are removed: the room starts without them next time.
QD_BUILTIN(F_RoomInstanceClear) {
    CRoom* r = RoomOfArg(args, argc);
    if (!r || !r->definition) return;
    // Clearing a shared definition in place would empty the other rooms as well. They keep the old
    // one through their own shared pointers.
    if (!r->ownsDefinitions) {
        // Shared with the rooms it was copied from or to: this room gets its own, emptied.
        r->definition = std::make_shared<RoomDefinition>(*r->definition);
        r->ownsDefinitions = 1;
    }
    // The definition belongs to this room alone by now. Only the instances go; the tiles and the
    // rest of the copy remain.
    r->definition->instances.clear();
}
