// The conventions every layer, element and tilemap built-in follows: the room acted on, how a layer or
// an element argument is found, count errors through Error_Show, missing things on the debug console,
// and array results. Shared by the layer built-in files only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "world/layers.h"
#include "world/room.h"


inline void Layer_SetResult(RValue& r, double v) { RValue_SetReal(&r, v); }

// False, after Error_Show of the message, when argc differs from the count.
inline bool Layer_CountIs(int argc, int count, const char* message) {
    if (argc == count) return true;
    Error_Show(message, false);
    return false;
}

// A layer argument: by name for a string, else by id.
inline CRoomLayer* Layer_Arg(CRoom* room, const RValue* args, int index, int argc) {
    if (!room || index >= argc) return nullptr;
    if (args[index].Kind() == VALUE_STRING) return Layer_GetByName(room, BuiltinArgs{args, argc}.At(index).Text());
    return Layer_GetById(room, BuiltinArgs{args, argc}.At(index).Int());
}

// An element argument of one kind (0: any kind); null when missing or of another kind.
template <typename T = CRoomLayerElement>
T* Layer_ElementArg(CRoom* room, const RValue* args, int index, int argc, int32_t kind,
                    CRoomLayer** outLayer = nullptr) {
    if (!room) return nullptr;
    CRoomLayerElement* e = Layer_GetElementById(room, BuiltinArgs{args, argc}.At(index).Int(), outLayer);
    if (!e || (kind != 0 && e->kind != kind)) return nullptr;
    return static_cast<T*>(e);
}

// A one-row array of reals owned by the result.
void Layer_ArrayResult(RValue& result, const std::vector<double>& values);

// New elements are set up at once only in the running room.
inline bool Layer_IsRunning(const CRoom* room) { return room && room == Room_Running(); }

// An f32 field given as a real, an unsigned 32-bit field as a non-negative number.
inline double Layer_Unsigned(uint32_t v) { return double(v); }
