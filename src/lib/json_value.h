// Runner values to and from JSON through json-c: ds_maps become objects and ds_lists arrays (their marks
// on the kind word tell which entries name nested structures), and decoded objects and arrays become new
// maps and lists with those marks, so a decoded structure encodes to the same shape.
//
// Text: json-c's spaced writer with doubles as "%lf" ({ "a": 1.000000 }, "{ }", "[ ]"). Kept as the
// format has it: an int64 is written as its low 32 bits and JSON integers are read through 32 bits.
// Doubles that are not finite are written as null (JSON has no other form for them). Structures nested
// deeper than kJsonMaxDepth (a map holding itself) are cut there with null.
#pragma once
#include <cstdint>
#include <string>

#include "core/value.h"

struct json_object;
class CDS_Map;
class CDS_List;

constexpr int kJsonMaxDepth = 256;

// A new JSON value (the caller puts it); null where the value has no JSON form.
json_object* JSON_FromValue(const RValue& value, int depth = 0);
json_object* JSON_FromMap(const CDS_Map* map, int depth = 0);
json_object* JSON_FromList(const CDS_List* list, int depth = 0);
json_object* JSON_FromArray(const RValue& array, int depth = 0);
// Scalars only (null -> undefined, booleans and numbers -> real, string -> string); objects and arrays
// leave out untouched.
void JSON_ToValue(json_object* value, RValue* out);
// A new map (index) filled from a JSON object; a new list (index) from an array, or from the member `key`
// of an object when key is given.
int32_t JSON_ObjectToMap(json_object* object);
int32_t JSON_ArrayToList(json_object* value, const char* key);
void JSON_FillMap(json_object* object, CDS_Map* map);
void JSON_FillList(json_object* value, const char* key, CDS_List* list);

// A new map (index) made from a parsed object that the caller still puts: each member is let go of as soon
// as it is converted, so that the object is left empty. -1 when the value is no object.
int32_t JSON_MapFromParsed(json_object* object);

// The text json-c writes for JSON_FromValue(value) in its spaced layout ("null" where that gives no
// value), written straight from the value.
void JSON_WriteValue(const RValue& value, std::string* text);
// The JSON text of a map; false (text untouched) when the index names no map.
bool JSON_EncodeMap(int32_t mapIndex, std::string* text);
// Parses a text holding a JSON object: with a negative index into a new map (its index), else into that
// existing map (-1). -1 when the text does not parse, its top is no object, or the index names no map.
int32_t JSON_DecodeToMap(const char* text, int32_t mapIndex);
// The runner's json_decode: plain words, numbers and bare arrays are wrapped under "default"; -1 when
// even the wrapped text does not parse.
int32_t JSON_DecodeText(const char* text);
