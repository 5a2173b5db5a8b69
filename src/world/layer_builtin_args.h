// The conventions every layer, element and tilemap built-in follows: the room acted on, how a layer or
// an element argument is found, count errors through Error_Show, missing things on the debug console,
// and array results. Shared by the layer built-in files only.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// Frees the element whose id is argument 0, whatever its kind (an instance is only taken off its layer);
// an emptied dynamic layer goes with it.
inline void Layer_DestroyElementArg(const RValue* args, int argc) {
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* e = Layer_ElementArg(room, args, 0, argc, 0, &layer);
    if (!e || !layer) return;
    Layer_DeleteElementObject(room, layer, e, false);
    if (layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

// A one-row array of reals owned by the result.
void Layer_ArrayResult(RValue& result, const std::vector<double>& values);

// New elements are set up at once only in the running room.
inline bool Layer_IsRunning(const CRoom* room) { return room && room == Room_Running(); }

// An f32 field given as a real, an unsigned 32-bit field as a non-negative number.
inline double Layer_Unsigned(uint32_t v) { return double(v); }

// ---- element fields: each has a setter (element, value) and a getter (element) made from one row ----
// How a setter reads its value: as a flag, an integer, a float, an integer's bits, the low bits of a
// truncated real, or a float that is not zero. A getter gives the field as a number (a flag as 1 or 0).
enum class LayerFieldIn : uint8_t { Flag, Int, Float, IntBits, TruncatedBits, NonZeroFloat };
template <typename E>
struct LayerElementField {
    const char* setter;  // the names, for the count messages
    const char* getter;
    LayerFieldIn in;
    uint8_t E::*flag;
    int32_t E::*integer;
    float E::*real;
    uint32_t E::*bits;
};
template <typename E>
constexpr LayerElementField<E> Layer_Field(const char* setter, const char* getter, uint8_t E::*m, LayerFieldIn in = LayerFieldIn::Flag) {
    return {setter, getter, in, m, nullptr, nullptr, nullptr};
}
template <typename E>
constexpr LayerElementField<E> Layer_Field(const char* setter, const char* getter, int32_t E::*m) {
    return {setter, getter, LayerFieldIn::Int, nullptr, m, nullptr, nullptr};
}
template <typename E>
constexpr LayerElementField<E> Layer_Field(const char* setter, const char* getter, float E::*m) {
    return {setter, getter, LayerFieldIn::Float, nullptr, nullptr, m, nullptr};
}
template <typename E>
constexpr LayerElementField<E> Layer_Field(const char* setter, const char* getter, uint32_t E::*m, LayerFieldIn in) {
    return {setter, getter, in, nullptr, nullptr, nullptr, m};
}

// The count check of a field built-in; tile messages quote the name.
inline bool Layer_FieldCountIs(int argc, int count, const char* name, bool quoted) {
    if (argc == count) return true;
    char message[128];
    snprintf(message, sizeof message, quoted ? "\"%s\"() - wrong number of arguments" : "%s() - wrong number of arguments",
             name);
    Error_Show(message, false);
    return false;
}

// The low 32 bits of a real truncated to a 64-bit integer (0 for NaN and the infinities).
inline uint32_t Layer_LowBitsOfTruncated(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 9.2e18) return uint32_t(INT64_MAX);
    if (v <= -9.2e18) return uint32_t(INT64_MIN);
    return uint32_t(int64_t(std::trunc(v)));
}

template <typename E>
void Layer_WriteField(E* e, const LayerElementField<E>& f, BuiltinArgs a) {
    switch (f.in) {
    case LayerFieldIn::Flag: e->*f.flag = a.Bool(); break;
    case LayerFieldIn::NonZeroFloat: e->*f.flag = a.Float() != 0.0f; break;
    case LayerFieldIn::Int: e->*f.integer = a.Int(); break;
    case LayerFieldIn::Float: e->*f.real = a.Float(); break;
    case LayerFieldIn::IntBits: e->*f.bits = uint32_t(a.Int()); break;
    case LayerFieldIn::TruncatedBits: e->*f.bits = Layer_LowBitsOfTruncated(a.Real()); break;
    }
}
template <typename E>
double Layer_ReadField(const E* e, const LayerElementField<E>& f) {
    if (f.flag) return e->*f.flag ? 1 : 0;
    if (f.integer) return e->*f.integer;
    if (f.real) return e->*f.real;
    return Layer_Unsigned(e->*f.bits);
}

// A field's two built-ins: the element found by the first argument (nothing happens for another kind;
// a field without a setter name has only the getter).
template <typename E, E* (*Find)(const RValue*, int), bool Quoted, const LayerElementField<E>& F>
QD_BUILTIN(F_SetElementField) {
    Layer_SetResult(result, -1);
    if (!Layer_FieldCountIs(argc, 2, F.setter, Quoted)) return;
    if (E* e = Find(args, argc)) Layer_WriteField(e, F, BuiltinArgs{args, argc}.At(1));
}
template <typename E, E* (*Find)(const RValue*, int), bool Quoted, const LayerElementField<E>& F>
QD_BUILTIN(F_GetElementField) {
    Layer_SetResult(result, -1);
    if (!Layer_FieldCountIs(argc, 1, F.getter, Quoted)) return;
    if (const E* e = Find(args, argc)) Layer_SetResult(result, Layer_ReadField(e, F));
}
