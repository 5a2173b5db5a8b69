// The layer built-ins (make, find, query and change layers; the target-room and forced-depth switches)
// and the element and instance built-ins that work on elements whatever their kind.
#include <cmath>
#include <vector>

#include "core/ref_array.h"
#include "world/instance.h"
#include "world/layer_builtin_args.h"
#include "world/layer_builtins.h"
#include "world/object_type.h"
#include "world/step.h"

// Replaces whatever the result held with a new array whose row 0 holds the values in order. An
// empty vector still gives an array, with no cell requested.
void Layer_ArrayResult(RValue& result, const std::vector<double>& values) {
    // The old value is let go before the kind and pointer are overwritten; afterwards nothing
    // would refer to it any more.
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    RefArray_EnsureRows(result.pRefArray, 1);
    // Asking for the highest index first sizes the row once, so the loop below can write cells
    // directly: three values ask for cell 2.
    if (!values.empty()) RefArray_EnsureCell(result.pRefArray, 0, int32_t(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i) RValue_SetReal(&result.pRefArray->rows[0].cells[i], values[i]);
}

namespace {
// Returns from the built-in that uses it, so the result must already hold its failure value. It
// relies on the argc of the surrounding function.
#define COUNT_OR_RETURN(n, text) \
    if (!Layer_CountIs(argc, n, text)) return

// A layer of the target room for a built-in whose miss is silent.
CRoomLayer* FoundLayer(const RValue* args, int argc) { return Layer_Arg(Layer_GetTargetRoom(), args, 0, argc); }

// ---- layers ----
QD_BUILTIN(F_LayerCreate) {
    // The failure value is written first and replaced only on success, so each early return
    // already carries the right answer. The same pattern is used again below.
    Layer_SetResult(result, -1);
    if (argc < 1) {
        Error_Show("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    const int32_t depth = BuiltinArgs{args, argc}.Int();
    // The name is optional in this handler: with a single argument, Layer_Create gets a null name.
    const char* name = argc >= 2 ? BuiltinArgs{args, argc}.At(1).Text() : nullptr;
    if (CRoomLayer* l = Layer_Create(room, depth, name)) Layer_SetResult(result, l->id);
}

QD_BUILTIN(F_LayerDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_destroy() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_destroy() - layer not found in current room\n");
        return;
    }
    // The argument may have been a name, so the id comes from the layer that was found.
    Layer_Destroy(room, l->id);
}

QD_BUILTIN(F_LayerExists) {
    // A wrong count also answers 0, after the error is shown.
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(1, "layer_exists() - wrong number of arguments");
    if (FoundLayer(args, argc)) Layer_SetResult(result, 1);
}

QD_BUILTIN(F_LayerGetId) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_id() - wrong number of arguments");
    // By name only: a number is looked up as its text.
    if (CRoomLayer* l = Layer_GetByName(Layer_GetTargetRoom(), BuiltinArgs{args, argc}.Text())) Layer_SetResult(result, l->id);
}

QD_BUILTIN(F_LayerGetIdAtDepth) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        // Each path of this built-in answers with an array, so a script can read its first entry
        // without checking the type. A lone -1 stands for no room, a wrong count or no match.
        Layer_ArrayResult(result, {-1.0});
        return;
    }
    if (argc != 1) {
        Error_Show("layer_get_id_at_depth() - takes a single argument", false);
        Layer_ArrayResult(result, {-1.0});
        return;
    }
    const int32_t depth = BuiltinArgs{args, argc}.Int();
    std::vector<double> ids;
    // The layers of that depth lie together in the list.
    if (RoomLayers* s = room->layers) {
        // The map gives the first and last layer of the run at this depth. The walk follows the
        // ordinary list links and has to stop at the last one, because the list goes on into
        // layers of other depths.
        const auto run = s->byDepth.find(depth);
        for (CRoomLayer* l = run != s->byDepth.end() ? run->second.first : nullptr; l; l = l->next) {
            // Dynamic layers are left out but do not end the walk. This test comes before the stop
            // test, so the last layer of the run is considered too. A run of layers 4, 5 (dynamic)
            // and 6 gives 4 and 6.
            if (!l->dynamic) ids.push_back(l->id);
            if (l == run->second.last) break;
        }
    }
    // A depth that holds only dynamic layers ends up here as well and answers -1.
    if (ids.empty()) ids.push_back(-1.0);
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_LayerGetDepth) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_depth() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // The result is the bare depth, so a layer at depth -1 gives the same number as a miss; only
    // the console line tells them apart.
    if (CRoomLayer* l = Layer_Arg(room, args, 0, argc)) Layer_SetResult(result, l->depth);
    else DebugConsole()->Output("layer_get_depth() - layer not found in current room\n");
}

QD_BUILTIN(F_LayerDepth) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_depth() - wrong number of parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = BuiltinArgs{args, argc}.At(1).Int();
    // An unchanged depth returns before the layer is repositioned and before any instance is
    // queued for a depth change.
    if (depth == l->depth) return;
    Layer_SetDepth(room, l, depth);
    // Its instances take the depth and stay on this layer.
    for (CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        // An element can have an id but no bound instance, as F_LayerAddInstance makes for a room
        // that is not running. Such an element has no instance depth to update.
        if (CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance) {
            // The layer keeps its depth as an integer and the instance as a float. The field
            // changes at once, and the step is told afterwards so that it can act on the new
            // value.
            inst->depth = float(depth);
            Step_PendDepthChange(inst);
        }
    }
}

// Layer field setters and getters whose misses are silent.
#define LAYER_FLOAT_FIELD(setter, getter, field, sname, gname)                 \
    QD_BUILTIN(setter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(2, sname "() - wrong number of arguments");             \
        if (CRoomLayer* l = FoundLayer(args, argc)) l->field = BuiltinArgs{args, argc}.At(1).Float(); \
    }                                                                           \
    QD_BUILTIN(getter) {                                                     \
        Layer_SetResult(result, 0);                                             \
        COUNT_OR_RETURN(1, gname "() - wrong number of arguments");             \
        if (CRoomLayer* l = FoundLayer(args, argc)) Layer_SetResult(result, l->field); \
    }
// Each row makes one setter and one getter. The setter answers -1 even when it succeeds. The
// getter starts from 0, so a missing layer reads the same as a layer whose field is 0.
LAYER_FLOAT_FIELD(F_LayerX, F_LayerGetX, x, "layer_x", "layer_get_x")
LAYER_FLOAT_FIELD(F_LayerY, F_LayerGetY, y, "layer_y", "layer_get_y")
LAYER_FLOAT_FIELD(F_LayerHspeed, F_LayerGetHspeed, hspeed, "layer_hspeed", "layer_get_hspeed")
LAYER_FLOAT_FIELD(F_LayerVspeed, F_LayerGetVspeed, vspeed, "layer_vspeed", "layer_get_vspeed")

QD_BUILTIN(F_LayerSetVisible) {
    // The result stays -1 on success too, so a script cannot use it to tell whether the layer was
    // found.
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_set_visible() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (CRoomLayer* l = Layer_Arg(room, args, 0, argc)) l->visible = BuiltinArgs{args, argc}.At(1).Bool();
    else DebugConsole()->Output("layer_set_visible() - could not find specified layer in current room\n");
}

QD_BUILTIN(F_LayerGetVisible) {
    // A missing room or layer reads as not visible.
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(1, "layer_get_visible() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (CRoomLayer* l = Layer_Arg(room, args, 0, argc)) Layer_SetResult(result, l->visible ? 1 : 0);
    else DebugConsole()->Output("layer_get_visible() - could not find specified layer in current room\n");
}

// With scripted set, storing anything but -1 also makes sure the script instance exists, while
// storing -1 clears the field without asking for one. The getter gives -1 both for a missing layer
// and for a field holding -1.
#define LAYER_INT_FIELD(setter, getter, field, sname, gname, scripted)                          \
    QD_BUILTIN(setter) {                                                                      \
        Layer_SetResult(result, -1);                                                             \
        COUNT_OR_RETURN(2, sname "() - wrong number of arguments");                              \
        if (CRoomLayer* l = FoundLayer(args, argc)) {                                            \
            l->field = BuiltinArgs{args, argc}.At(1).Int();                                                \
            if (scripted && l->field != -1) Layer_EnsureScriptInstance();                        \
        }                                                                                        \
    }                                                                                            \
    QD_BUILTIN(getter) {                                                                      \
        Layer_SetResult(result, -1);                                                             \
        COUNT_OR_RETURN(1, gname "() - wrong number of arguments");                              \
        if (CRoomLayer* l = FoundLayer(args, argc)) Layer_SetResult(result, l->field);           \
    }
// The shader field passes false, so setting it never asks for a script instance; the two script
// fields below pass true.
LAYER_INT_FIELD(F_LayerShader, F_LayerGetShader, shader, "layer_shader", "layer_get_shader", false)
LAYER_INT_FIELD(F_LayerScriptBegin, F_LayerGetScriptBegin, beginScript, "layer_script_begin", "layer_get_script_begin",
                true)
LAYER_INT_FIELD(F_LayerScriptEnd, F_LayerGetScriptEnd, endScript, "layer_script_end", "layer_get_script_end", true)

QD_BUILTIN(F_LayerGetName) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_name() - takes a layer name or ID");
    // A layer without a name gives an empty string, while a missing layer leaves the number -1, so
    // the two cases differ in type.
    if (CRoomLayer* l = FoundLayer(args, argc)) RValue_SetString(&result, l->name ? l->name : "");
}

QD_BUILTIN(F_LayerGetAll) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(0, "layer_get_all() - doesn't take any arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // Unlike the lookup by depth, having nothing to list gives an empty array here. The number -1
    // is left only for a wrong count or a missing room. Dynamic layers are skipped.
    std::vector<double> ids;
    if (room->layers)
        for (CRoomLayer* l = room->layers->first; l; l = l->next)
            if (!l->dynamic) ids.push_back(l->id);
    Layer_ArrayResult(result, ids);
}

// The choice outlasts this call: the other built-ins ask Layer_GetTargetRoom each time, so it
// holds until another room is set or -1 resets it. The result is not written.
QD_BUILTIN(F_LayerSetTargetRoom) { Layer_SetTargetRoom(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_LayerGetTargetRoom) { Layer_SetResult(result, Layer_State().targetRoom); }
QD_BUILTIN(F_LayerResetTargetRoom) { Layer_SetTargetRoom(-1); }

// Does not write the result, not even on a wrong count. The switch and the depth are passed
// together, so a depth argument is needed even to turn forcing off.
QD_BUILTIN(F_LayerForceDrawDepth) {
    COUNT_OR_RETURN(2, "layer_force_draw_depth() - takes two parameters");
    Layer_ForceDrawDepth(BuiltinArgs{args, argc}.Bool(), BuiltinArgs{args, argc}.At(1).Int());
}
QD_BUILTIN(F_LayerIsDrawDepthForced) { Layer_SetResult(result, Layer_State().forceDrawDepth ? 1 : 0); }
QD_BUILTIN(F_LayerGetForcedDepth) { Layer_SetResult(result, Layer_State().forcedDepth); }

// ---- elements and instances ----
QD_BUILTIN(F_LayerGetAllElements) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_all_elements() - takes one argument");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<double> ids;
    // Elements of all kinds are listed in layer order, including instance elements with no bound
    // instance. An empty layer gives an empty array.
    for (CRoomLayerElement* e = l->elements.first; e; e = e->next) ids.push_back(e->id);
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_LayerGetElementType) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_element_type() - takes a single parameter");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        DebugConsole()->Output("layer_get_element_type() - room is invalid\n");
        return;
    }
    // The last argument, 0, accepts any kind, since the kind is what the script wants to know.
    if (CRoomLayerElement* e = Layer_ElementArg(room, args, 0, argc, 0)) Layer_SetResult(result, e->kind);
    else DebugConsole()->Output("layer_get_element_type() - can't find specified element\n");
}

QD_BUILTIN(F_LayerGetElementLayer) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_get_element_layer() - takes a single parameter");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        DebugConsole()->Output("layer_get_element_layer() - room is invalid\n");
        return;
    }
    // There are three outcomes: no such element, an element that is on no layer, or the id of its
    // layer. The first two both leave -1 and differ only in the console line.
    CRoomLayerElement* e = Layer_ElementArg(room, args, 0, argc, 0);
    if (!e) DebugConsole()->Output("layer_get_element_layer() - can't find specified element\n");
    else if (!e->layer) DebugConsole()->Output("layer_get_element_layer() - element is not on a valid layer\n");
    else Layer_SetResult(result, e->layer->id);
}

QD_BUILTIN(F_LayerElementMove) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_element_move() - takes two parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        DebugConsole()->Output("layer_element_move() - room is invalid\n");
        return;
    }
    CRoomLayerElement* e = Layer_ElementArg(room, args, 0, argc, 0);
    if (!e) {
        DebugConsole()->Output("layer_element_move() - can't find specified element\n");
        return;
    }
    // The destination is looked up by id only; it does not go through Layer_Arg, so a layer name
    // is not accepted here. Both lookups finish before the move, so a failed call leaves the
    // element where it was.
    CRoomLayer* target = Layer_GetById(room, BuiltinArgs{args, argc}.At(1).Int());
    if (!target) {
        DebugConsole()->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    Layer_ElementMove(room, e, target);
}

QD_BUILTIN(F_LayerAddInstance) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_add_instance() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        Error_Show("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int32_t id = BuiltinArgs{args, argc}.At(1).Int();
    // In the running room the id must belong to a live instance, which is attached itself. In any
    // other room only the id is recorded.
    if (Layer_IsRunning(room)) {
        CInstance* inst = InstanceMap_Find(id);
        if (!inst) {
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        // The instance is taken off its old layer first so that it is not listed twice. The
        // destination is passed along because the next line still needs it, even if the instance
        // was already there.
        Layer_RemoveInstanceKeeping(room, inst, l);
        Layer_AttachInstance(room, l, inst);
        return;
    }
    // Another room's resource: the instance is bound when that room is entered.
    if (Layer_GetInstanceLayerId(room, id) != -1) Layer_RemoveInstanceElement(room, id, l);
    // Only the id is filled in here, so code that walks elements must allow for a null instance,
    // as the loops in this file do.
    CRoomLayerInstance* e = Layer_NewInstanceElement();
    e->instanceId = id;
    Layer_AddElement(room, l, e, false);
}

QD_BUILTIN(F_LayerHasInstance) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_has_instance() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    // One argument has two meanings: from 100000 up it is an instance id, below that an object
    // index. So 100002 asks about one instance and 7 about any instance of object 7 or its
    // descendants.
    const int32_t what = BuiltinArgs{args, argc}.At(1).Int();
    if (what >= 100000) {
        CInstance* inst = InstanceMap_Find(what);
        if (!inst) {
            DebugConsole()->Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // The instance records its own layer, so no element walk is needed. Both the flag and the
        // layer id must match; otherwise the answer stays -1, not 0.
        if (inst->onLayer && inst->layer == l->id) Layer_SetResult(result, 1);
        return;
    }
    for (CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance;
        if (!inst) continue;
        // The index comparison needs no object pointer, but the descendant test does, so the
        // pointer is checked first. If object 5 descends from object 2, asking for 2 also matches
        // an instance of 5.
        if (inst->object_index == what || (inst->object && inst->object->IsDescendantOf(what))) {
            Layer_SetResult(result, 1);
            return;
        }
    }
}

QD_BUILTIN(F_LayerDestroyInstances) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_destroy_instances() - takes one argument");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Only instance elements are destroyed; other kinds are stepped over and stay on the layer.
    for (CRoomLayerElement* e = l->elements.first; e;) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) {
            e = e->next;
            continue;
        }
        // The previous element is remembered because this one is about to go. The walk then
        // resumes at whatever follows it, or at the head if there was none. With instance A, tile
        // B and instance C, removing A resumes at B, and removing C resumes after B and ends.
        CRoomLayerElement* before = e->prev;
        CRoomLayer* home = nullptr;
        // Looking the element up by its id also gives the layer that holds it, with this layer as
        // the fallback. The true passed below differs from Layer_DestroyElementArg, which passes
        // false and only takes an instance off its layer.
        if (CRoomLayerElement* found = Layer_GetElementById(room, e->id, &home))
            Layer_DeleteElementObject(room, home ? home : l, found, true);
        e = before ? before->next : l->elements.first;
    }
}

QD_BUILTIN(F_LayerInstanceGetInstance) {
    // The miss value is -4 here, unlike the -1 of the other layer queries.
    Layer_SetResult(result, -4);
    COUNT_OR_RETURN(1, "layer_instance_get_instance() - wrong number of arguments");
    // An element of another kind counts as a miss. The id comes from the element itself, so it is
    // available even when no instance is bound.
    if (auto* e = Layer_ElementArg<CRoomLayerInstance>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_INSTANCE))
        Layer_SetResult(result, e->instanceId);
}

QD_BUILTIN(F_InstanceDeactivateLayer) {
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(1, "instance_deactivate_layer() - wrong number of arguments");
    CRoomLayer* l = FoundLayer(args, argc);
    if (!l) return;
    for (CRoomLayerElement* e = l->elements.first; e;) {
        // Read before the instance is changed, because deactivated elements belong at the tail and
        // this one may be relinked.
        CRoomLayerElement* next = e->next;
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            if (CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance) {
                // Should an element move to the tail during the walk, it is met again as
                // deactivated, and this test ends the loop.
                if (inst->deactivated) break;  // the deactivated ones are at the tail
                inst->SetDeactivated(true);
                // The same call serves both directions, here and in F_InstanceActivateLayer.
                Step_PendActivation(inst);
            }
        }
        e = next;
    }
}

QD_BUILTIN(F_InstanceActivateLayer) {
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(1, "instance_activate_layer() - wrong number of arguments");
    CRoomLayer* l = FoundLayer(args, argc);
    if (!l) return;
    // The mirror of the loop above: it starts from the tail, where the deactivated instances are,
    // and goes backwards.
    for (CRoomLayerElement* e = l->elements.last; e;) {
        CRoomLayerElement* prev = e->prev;
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            if (CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance) {
                // The first active instance ends the walk, as those before it are active too.
                // Other kinds of element and unbound instance elements are passed over without
                // ending it.
                if (!inst->deactivated) break;
                inst->SetDeactivated(false);
                Step_PendActivation(inst);
            }
        }
        e = prev;
    }
}

// Ties each script name to its handler. Where a handler checks for an exact count, the first
// number equals that count, so change both together. The layer_create row says 2, though its
// handler also takes one argument.
const BuiltinRow kLayers[] = {
    {"layer_get_target_room", F_LayerGetTargetRoom, 0, 1},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0, 1},
    {"layer_get_all", F_LayerGetAll, 0, 1},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 1},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0, 1},
    {"layer_get_id", F_LayerGetId, 1, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 1},
    {"layer_get_depth", F_LayerGetDepth, 1, 1},
    {"layer_destroy", F_LayerDestroy, 1, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1, 1},
    {"layer_get_visible", F_LayerGetVisible, 1, 1},
    {"layer_exists", F_LayerExists, 1, 1},
    {"layer_get_x", F_LayerGetX, 1, 1},
    {"layer_get_y", F_LayerGetY, 1, 1},
    {"layer_get_hspeed", F_LayerGetHspeed, 1, 1},
    {"layer_get_vspeed", F_LayerGetVspeed, 1, 1},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1, 1},
    {"layer_get_shader", F_LayerGetShader, 1, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1, 1},
    {"layer_get_all_elements", F_LayerGetAllElements, 1, 1},
    {"layer_get_name", F_LayerGetName, 1, 1},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1, 1},
    {"instance_activate_layer", F_InstanceActivateLayer, 1, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 1},
    {"layer_create", F_LayerCreate, 2, 1},
    {"layer_add_instance", F_LayerAddInstance, 2, 1},
    {"layer_has_instance", F_LayerHasInstance, 2, 1},
    {"layer_set_visible", F_LayerSetVisible, 2, 1},
    {"layer_x", F_LayerX, 2, 1},
    {"layer_y", F_LayerY, 2, 1},
    {"layer_hspeed", F_LayerHspeed, 2, 1},
    {"layer_vspeed", F_LayerVspeed, 2, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2, 1},
    {"layer_script_end", F_LayerScriptEnd, 2, 1},
    {"layer_shader", F_LayerShader, 2, 1},
    {"layer_depth", F_LayerDepth, 2, 1},
    {"layer_element_move", F_LayerElementMove, 2, 1},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, 1},
};
}  // namespace

// A view of the static table, not a copy, so it stays valid for the whole program.
std::span<const BuiltinRow> LayerBuiltins_Layers() { return kLayers; }
