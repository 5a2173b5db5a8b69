/*
 * Script built-ins that set and read the render states and the per-stage sampler states. The
 * gpu_set built-ins put -1 in the result, check the argument count, turn the arguments into 32-bit
 * integers and pass them to GR_RS_SetRenderState or GR_RS_SetSamplerState; the getters read
 * GR_RenderStates(). Float states travel as their bit pattern inside an int32_t, so writer and
 * reader of a state must agree on whether it is a float. The sampling built-ins come from one
 * template over GpuSampling and one table of rows, while the GpuState_ functions reach the same
 * states through a key.
 */
#include "gfx/gpu_state_builtins.h"

#include <cstring>

#include "core/console.h"
#include "core/error_report.h"
#include "core/ref_array.h"
#include "gfx/batcher.h"
#include "gfx/render_state.h"

// Each row ties a script-side name to a state index and says whether the stored 32 bits are a
// float. The mark steers both GpuState_SetRender and GpuState_RenderValue, so a wrong one would
// turn a number into an unrelated bit pattern. Here only the fog distances are floats.
const GpuStateKey kGpuRenderStateKeys[kGpuRenderKeys] = {
    {"blendenable", RS_BLENDENABLE, false},       {"ztestenable", RS_ZTESTENABLE, false},
    {"zfunc", RS_ZFUNC, false},                   {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},           {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},              {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},             {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},           {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPALPHAENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHATESTREF, false},     {"alphatestfunc", RS_ALPHATESTFUNC, false},
};
// Same layout for the sampler states. The mip limits and the bias are the float rows, matching the
// kinds ReadSampler stores through StateFloatBits.
const GpuStateKey kGpuSamplerStateKeys[kGpuSamplerKeys] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false},   {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISO, false},
    {"mipenable", SS_MIPENABLE, false},
};

namespace {

// Keeps the bits, not the number: 1.0f becomes 0x3F800000 (1065353216), not 1. The memcpy does
// this without breaking the aliasing rules.
int32_t StateFloatBits(float f) {
    int32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}
// The way back from a stored state to a script number. An integer state is read as unsigned, so a
// fog colour stored as 0xFF0000FF gives 4278190335 and not a negative number.
double StateNumber(int32_t v, bool isFloat) {
    if (!isFloat) return double(uint32_t(v));
    float f;
    memcpy(&f, &v, 4);
    return f;
}
// Wraps the single value as a one-argument list, so a value set through a key gets the same
// conversion as a built-in's argument.
int32_t ScriptValue(const RValue& value, bool isFloat) {
    BuiltinArgs a{&value, 1};
    return isFloat ? StateFloatBits(a.Float()) : a.Int();
}

void StateReport(const char* message) { Error_Report(message, false); }
// Whether a built-in was given exactly n arguments; the result is byDefault either way, and the message
// is reported when not.
bool StateArgCount(RValue& result, int argc, int n, double byDefault, const char* message) {
    // The default goes in before the count is tested, so a caller that returns early later on, for
    // a bad stage or a refused value, still leaves a defined result.
    RValue_SetReal(&result, byDefault);
    if (argc == n) return true;
    StateReport(message);
    return false;
}

// Turns the result into a one-row array of n numbers; n must be at least 1. The old value is
// released first, because kind and pointer are overwritten next. Asking for cell n - 1 makes the
// row long enough in one step, so the loop writes only to cells that exist.
void StateArrayResult(RValue& result, int n, const double* values) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    RefArray_EnsureRows(result.pRefArray, 1);
    RefArray_EnsureCell(result.pRefArray, 0, n - 1);
    for (int i = 0; i < n; ++i) RValue_SetReal(&result.pRefArray->rows[0].cells[i], values[i]);
}

// ---- render-state setters -------------------------------------------------------------------------

// A setter of one render state from one argument (read as a truth value when asBool).
void StateSetOne(RValue& result, RValue* args, int argc, int index, bool asBool, const char* message) {
    if (!StateArgCount(result, argc, 1, -1, message)) return;
    BuiltinArgs a{args, argc};
    // Without asBool the integer is stored as given, so a blend enable of 5 is kept as 5 and the
    // getter's truth test turns it into 1. With asBool only 0 or 1 is stored.
    GR_RS_SetRenderState(index, asBool ? (a.Bool() ? 1 : 0) : a.Int());
}

// The n values of a setter that takes them as arguments or as one one-row array (exactly n cells, or
// at least n when atLeast); null after the message.
const RValue* StateValues(RValue* args, int argc, int n, bool atLeast, const char* countMessage, const char* arrayMessage) {
    // The plain form is tried first and its values are not looked at here. An array is considered
    // only for a single argument, which is unambiguous because the callers ask for 2 or 4 values.
    if (argc == n) return args;
    if (argc == 1 && (args[0].kind & KIND_MASK) == VALUE_ARRAY) {
        const RefArray* a = args[0].pRefArray;
        // A null array, one without rows or one with more than one row gets length -1, which fails
        // both tests below and ends in the array message.
        const int32_t len = a && a->rowCount == 1 && a->rows ? a->rows[0].length : -1;
        // With atLeast and n = 2, an array of 3 cells is accepted and the caller uses the first
        // two. The pointer returned is into the array itself, so it is good only while the array
        // is left alone.
        if (len == n || (atLeast && len > n)) return a->rows[0].cells;
        StateReport(arrayMessage);
        return nullptr;
    }
    StateReport(countMessage);
    return nullptr;
}
// Reads value i by position, with a count of i + 1 so that the position lies inside the list.
// Reads by position do not depend on each other, so they may stand side by side in one call, where
// C++ leaves the order of evaluation open.
int32_t StateIntAt(const RValue* v, int i) { return BuiltinArgs{v, i + 1}.At(i).Int(); }
// A setter of n values (StateValues' forms): the result is -1, and apply sets the state from the values once
// they are there.
template <typename Apply>
void StateSetValues(RValue& result, RValue* args, int argc, int n, bool atLeast, const char* countMessage,
                    const char* arrayMessage, Apply apply) {
    // The -1 stands whether or not the values are accepted; a script cannot tell the two apart
    // from the result.
    RValue_SetReal(&result, -1);
    if (const RValue* v = StateValues(args, argc, n, atLeast, countMessage, arrayMessage)) apply(v);
}

// Writes all four factors and the separate flag each time, so nothing from an earlier blend
// setting stays behind. Callers without alpha factors of their own pass the colour factors twice,
// and F_GpuGetBlendMode relies on those pairs being equal.
void SetBlend(int src, int dest, int srcAlpha, int destAlpha, bool separate) {
    GR_RS_SetRenderState(RS_SRCBLEND, src);
    GR_RS_SetRenderState(RS_DESTBLEND, dest);
    GR_RS_SetRenderState(RS_SRCBLENDALPHA, srcAlpha);
    GR_RS_SetRenderState(RS_DESTBLENDALPHA, destAlpha);
    GR_RS_SetRenderState(RS_SEPALPHAENABLE, separate ? 1 : 0);
}

// ---- sampler setters ------------------------------------------------------------------------------

// A sampling setter's value: the kinds it sets with the values for them, or false (anisotropy outside
// 1..16, reported on the debug console).
struct SamplerValues {
    // Only the first count entries are used; a setting with one kind fills the second with 0 as
    // padding.
    int kinds[2];
    int count;
    // One value goes to every kind listed, as a plain integer or as float bits, depending on the
    // setting.
    int32_t value;
};
// Reads the next argument from a, which moves on with each read: the all-stages setters arrive at
// the first argument, the stage setters at the second, after taking the stage. When it returns
// false, out is not filled in and must not be applied.
bool ReadSampler(GpuSampling s, BuiltinArgs& a, SamplerValues* out) {
    switch (s) {
    case GPU_SAMPLING_FILTER: *out = {{SS_MAGFILTER, SS_MINFILTER}, 2, a.Bool() ? 1 : 0}; return true;
    // Repeat is stored the other way round: true becomes 0 and false becomes 1, for both
    // directions. READ_REPEAT in SamplerResult undoes this.
    case GPU_SAMPLING_REPEAT: *out = {{SS_ADDRESSU, SS_ADDRESSV}, 2, a.Bool() ? 0 : 1}; return true;
    case GPU_SAMPLING_MIPFILTER: *out = {{SS_MIPFILTER, 0}, 1, a.Int()}; return true;
    case GPU_SAMPLING_MIPBIAS: *out = {{SS_MIPBIAS, 0}, 1, StateFloatBits(a.Float())}; return true;
    case GPU_SAMPLING_MINMIP: *out = {{SS_MINMIP, 0}, 1, StateFloatBits(a.Float())}; return true;
    case GPU_SAMPLING_MAXMIP: *out = {{SS_MAXMIP, 0}, 1, StateFloatBits(a.Float())}; return true;
    case GPU_SAMPLING_MIPENABLE: *out = {{SS_MIPENABLE, 0}, 1, a.Int()}; return true;
    case GPU_SAMPLING_ANISO: {
        const int32_t n = a.Int();
        // Both ends are allowed: 1 and 16 pass, 0 and 17 are refused and the stored state stays as
        // it was.
        if (n < 1 || n > 16) {
            DebugConsole()->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
            return false;
        }
        *out = {{SS_MAXANISO, 0}, 1, n};
        return true;
    }
    // The count is not a setting. Naming it keeps the switch complete without a default case, and
    // it ends in false like a refused value.
    case GPU_SAMPLING_COUNT: break;
    }
    return false;
}
void ApplySampler(const SamplerValues& v, int stage) {
    for (int k = 0; k < v.count; ++k) GR_RS_SetSamplerState(stage, v.kinds[k], v.value);
}
// The value is read and tested once, before the loop, so a refused one changes no stage at all.
void SetSamplerAll(RValue& result, RValue* args, int argc, GpuSampling s, const char* message) {
    if (!StateArgCount(result, argc, 1, -1, message)) return;
    BuiltinArgs a{args, argc};
    SamplerValues v;
    if (!ReadSampler(s, a, &v)) return;
    for (int stage = 0; stage < CRenderStateCache::kStages; ++stage) ApplySampler(v, stage);
}
void SetSamplerStage(RValue& result, RValue* args, int argc, GpuSampling s, const char* message) {
    if (!StateArgCount(result, argc, 2, -1, message)) return;
    BuiltinArgs a{args, argc};
    // The stage has to be read before ReadSampler is called, since both take the next argument
    // from the same reader.
    const int32_t stage = a.Int();
    SamplerValues v;
    if (!ReadSampler(s, a, &v)) return;  // the value is tested before the stage
    // A stage outside 0 to kStages - 1 is ignored without a message, and the result stays -1.
    if (stage < 0 || stage >= CRenderStateCache::kStages) return;
    ApplySampler(v, stage);
}

// ---- getters ----------------------------------------------------------------------------------------

void StateGetOne(RValue& result, int argc, int index, bool truth, double byDefault, const char* message) {
    // On a wrong count the result is byDefault. Otherwise truth turns any nonzero state into 1,
    // and without it the state is given as an unsigned number.
    if (!StateArgCount(result, argc, 0, byDefault, message)) return;
    const int32_t v = GR_RenderStates().GetRenderState(index);
    RValue_SetReal(&result, truth ? (v != 0 ? 1 : 0) : double(uint32_t(v)));
}

// How a stored sampler state becomes a script number; SamplerResult has one case for each.
enum SamplerRead { READ_FILTER, READ_REPEAT, READ_PLAIN, READ_FLOAT };
double SamplerResult(int stage, int kind, SamplerRead how) {
    const int32_t v = GR_RenderStates().GetSamplerState(stage, kind);
    switch (how) {
    // Only a stored 1 counts as filtering on. Another value, which can get in through
    // GpuState_SetSampler, reads as 0.
    case READ_FILTER: return v == 1 ? 1 : 0;
    case READ_REPEAT: return v == 0 ? 1 : 0;
    case READ_FLOAT: return StateNumber(v, true);
    case READ_PLAIN: break;
    }
    return double(uint32_t(v));
}
void GetSampler(RValue& result, int argc, int kind, SamplerRead how, double byDefault, const char* message) {
    if (!StateArgCount(result, argc, 0, byDefault, message)) return;
    // The getters without a stage answer for stage 0 alone. If a script gave another stage a
    // different value, that does not show here.
    RValue_SetReal(&result, SamplerResult(0, kind, how));
}
void GetSamplerStage(RValue& result, RValue* args, int argc, int kind, SamplerRead how, double byDefault,
                     const char* message) {
    if (!StateArgCount(result, argc, 1, byDefault, message)) return;
    const int32_t stage = BuiltinArgs{args, argc}.Int();
    // A stage out of range gives the setting's default, for example 0 for filtering and -1 for the
    // mip settings, without a message.
    if (stage < 0 || stage >= CRenderStateCache::kStages) return;
    RValue_SetReal(&result, SamplerResult(stage, kind, how));
}
}  // namespace

// Reads a state by its key, as a float or an unsigned number according to the key's mark; it
// undoes what ScriptValue did in GpuState_SetRender.
double GpuState_RenderValue(const GpuStateKey& key) { return StateNumber(GR_RenderStates().GetRenderState(key.index), key.isFloat); }
double GpuState_SamplerValue(const GpuStateKey& key, int stage) {
    return StateNumber(GR_RenderStates().GetSamplerState(stage, key.index), key.isFloat);
}
void GpuState_SetRender(const GpuStateKey& key, const RValue& value) {
    GR_RS_SetRenderState(key.index, ScriptValue(value, key.isFloat));
}
void GpuState_SetSampler(const GpuStateKey& key, int stage, const RValue& value) {
    // As in the stage built-ins, a stage out of range is dropped silently, before the value is
    // converted.
    if (stage < 0 || stage >= CRenderStateCache::kStages) return;
    GR_RS_SetSamplerState(stage, key.index, ScriptValue(value, key.isFloat));
}

// The "true\false" texts hold a form feed where a backslash and f are written: "true", 0x0C, "alse".
QD_BUILTIN(F_GpuSetBlendEnable) {
    StateSetOne(result, args, argc, RS_BLENDENABLE, false,
           "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)");
}
QD_BUILTIN(F_GpuSetZTestEnable) {
    StateSetOne(result, args, argc, RS_ZTESTENABLE, false,
           "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)");
}
QD_BUILTIN(F_GpuSetZFunc) { StateSetOne(result, args, argc, RS_ZFUNC, false, "gpu_set_zfunc() - should be passed a single parameter"); }
QD_BUILTIN(F_GpuSetZWriteEnable) {
    // This setter and the alpha test one read a truth value, so they store 0 or 1; the blend and
    // depth test enables store the integer they are given.
    StateSetOne(result, args, argc, RS_ZWRITEENABLE, true,
           "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)");
}
QD_BUILTIN(F_GpuSetCullMode) {
    StateSetOne(result, args, argc, RS_CULLMODE, false, "gpu_set_cullmode() - should be passed a single parameter");
}
QD_BUILTIN(F_GpuSetAlphaTestEnable) {
    StateSetOne(result, args, argc, RS_ALPHATESTENABLE, true,
           "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)");
}
QD_BUILTIN(F_GpuSetAlphaTestRef) {
    StateSetOne(result, args, argc, RS_ALPHATESTREF, false, "gpu_set_alphatestref() - should be passed a single parameter");
}
QD_BUILTIN(F_GpuSetAlphaTestFunc) {
    StateSetOne(result, args, argc, RS_ALPHATESTFUNC, false, "gpu_set_alphatestfunc() - should be passed a single parameter");
}

QD_BUILTIN(F_GpuSetBlendMode) {
    if (!StateArgCount(result, argc, 1, -1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    const int32_t mode = BuiltinArgs{args, argc}.Int();
    // Mode 0 gives the factors 5 and 6, mode 1 gives 5 and 2, mode 2 gives 5 and 4, mode 3 gives 1
    // and 4. Any other number falls through to 5 and 6, and so reads back as mode 0.
    // F_GpuGetBlendMode holds the reverse mapping, so the two must be changed together.
    const int src = mode == 3 ? 1 : 5;
    const int dest = mode == 1 ? 2 : mode == 2 || mode == 3 ? 4 : 6;
    SetBlend(src, dest, src, dest, false);
}

QD_BUILTIN(F_GpuSetBlendModeExt) {
    // The only setter here that accepts a longer array; the cells after the second are ignored.
    StateSetValues(result, args, argc, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                   "gpu_set_blendmode_ext() - invalid array (must be 2 values)", [](const RValue* v) {
                       const int32_t src = StateIntAt(v, 0), dest = StateIntAt(v, 1);
                       SetBlend(src, dest, src, dest, false);
                   });
}

QD_BUILTIN(F_GpuSetBlendModeExtSepAlpha) {
    StateSetValues(result, args, argc, 4, false,
                   "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                   "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", [](const RValue* v) {
                       // Sets the separate flag even if the alpha factors equal the colour
                       // factors.
                       SetBlend(StateIntAt(v, 0), StateIntAt(v, 1), StateIntAt(v, 2), StateIntAt(v, 3), true);
                   });
}

QD_BUILTIN(F_GpuSetColourWriteEnable) {
    StateSetValues(result, args, argc, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                   "gpu_set_colourwriteenable() - invalid array (must be 4 values)", [](const RValue* v) {
                       int32_t mask = 0;
                       // Value i becomes bit i, whatever nonzero number it is: (1, 0, 1, 1) gives
                       // 1 + 4 + 8 = 13.
                       for (int i = 0; i < 4; ++i) mask |= (StateIntAt(v, i) != 0 ? 1 : 0) << i;
                       GR_RS_SetRenderState(RS_COLORWRITEENABLE, mask);
                   });
}

QD_BUILTIN(F_GpuSetFog) {
    StateSetValues(result, args, argc, 4, false,
                   "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                   "gpu_set_fog() - invalid array (must be 4 values)", [](const RValue* v) {
                       // All four values are read before a state is set, and in order, because the
                       // reader moves on with each call. Start and end are separate declarators,
                       // so start surely takes the third value and end the fourth.
                       BuiltinArgs a{v, 4};
                       const int32_t enable = a.Int();
                       const int32_t colour = a.Int();
                       const float start = a.Float(), end = a.Float();
                       GR_RS_SetRenderState(RS_FOGENABLE, enable);
                       // Turning fog off leaves colour, start and end as they were. Turning it on
                       // always writes all three.
                       if (enable == 0) return;
                       // Keeps the low 24 bits and forces the top byte to 0xFF: a colour of 255 is
                       // stored as 0xFF0000FF, and F_GpuGetFog returns it with that top byte still
                       // in place.
                       GR_RS_SetRenderState(RS_FOGCOLOR, int32_t(0xFF000000u | (uint32_t(colour) & 0xFFFFFFu)));
                       GR_RS_SetRenderState(RS_FOGSTART, StateFloatBits(start));
                       GR_RS_SetRenderState(RS_FOGEND, StateFloatBits(end));
                   });
}

QD_BUILTIN(F_GpuGetBlendEnable) {
    (void)args;
    StateGetOne(result, argc, RS_BLENDENABLE, true, 0, "gpu_get_blendenable() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetZTestEnable) {
    (void)args;
    StateGetOne(result, argc, RS_ZTESTENABLE, true, 0, "gpu_get_ztestenable() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetZFunc) {
    (void)args;
    StateGetOne(result, argc, RS_ZFUNC, false, 0, "gpu_get_zfunc() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetZWriteEnable) {
    (void)args;
    StateGetOne(result, argc, RS_ZWRITEENABLE, true, 0, "gpu_get_zwriteenable() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetCullMode) {
    (void)args;
    StateGetOne(result, argc, RS_CULLMODE, false, 0, "gpu_get_cullmode() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetBlendModeSrc) {
    (void)args;
    StateGetOne(result, argc, RS_SRCBLEND, false, 0, "gpu_get_blendmode_src() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetBlendModeDest) {
    (void)args;
    StateGetOne(result, argc, RS_DESTBLEND, false, 0, "gpu_get_blendmode_dest() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetBlendModeSrcAlpha) {
    (void)args;
    StateGetOne(result, argc, RS_SRCBLENDALPHA, false, 0, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetBlendModeDestAlpha) {
    (void)args;
    StateGetOne(result, argc, RS_DESTBLENDALPHA, false, 0, "gpu_get_blendmode_destalpha() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetAlphaTestEnable) {
    (void)args;
    StateGetOne(result, argc, RS_ALPHATESTENABLE, true, 0, "gpu_get_alphatestenable() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetAlphaTestRef) {
    (void)args;
    StateGetOne(result, argc, RS_ALPHATESTREF, false, 0, "gpu_get_alphatestref() - shouldn't take any arguments");
}
QD_BUILTIN(F_GpuGetAlphaTestFunc) {
    (void)args;
    StateGetOne(result, argc, RS_ALPHATESTFUNC, false, 0, "gpu_get_alphatestfunc() - shouldn't take any arguments");
}

QD_BUILTIN(F_GpuGetBlendMode) {
    (void)args;
    if (!StateArgCount(result, argc, 0, -1, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    const int32_t s = GR_RenderStates().GetRenderState(RS_SRCBLEND), d = GR_RenderStates().GetRenderState(RS_DESTBLEND);
    // If the alpha factors differ from the colour factors, no simple mode fits and the -1 already
    // in the result stands. The separate flag is not looked at, so the factors 5, 2, 5, 2 set
    // through the four-value form still read as mode 1.
    if (s != GR_RenderStates().GetRenderState(RS_SRCBLENDALPHA) || d != GR_RenderStates().GetRenderState(RS_DESTBLENDALPHA)) return;
    // The reverse of F_GpuSetBlendMode: 5 and 2 is mode 1, 5 and 4 is mode 2, 5 and 6 is mode 0, 1
    // and 4 is mode 3. A pair outside these, such as 2 and 2, gives -1.
    const int mode = s == 5 && d == 2 ? 1 : s == 5 && d == 4 ? 2 : s == 5 && d == 6 ? 0 : s == 1 && d == 4 ? 3 : -1;
    RValue_SetReal(&result, mode);
}

QD_BUILTIN(F_GpuGetBlendModeExt) {
    (void)args;
    if (!StateArgCount(result, argc, 0, -1, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    const double v[2] = {double(uint32_t(GR_RenderStates().GetRenderState(RS_SRCBLEND))),
                         double(uint32_t(GR_RenderStates().GetRenderState(RS_DESTBLEND)))};
    // Replaces the -1 from the count check with an array in the order the setter takes, so a
    // script can hand it straight back to gpu_set_blendmode_ext.
    StateArrayResult(result, 2, v);
}

QD_BUILTIN(F_GpuGetBlendModeExtSepAlpha) {
    (void)args;
    if (!StateArgCount(result, argc, 0, -1, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    // The same order as the setter's four values: colour source and destination, then alpha source
    // and destination.
    const int kStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = double(uint32_t(GR_RenderStates().GetRenderState(kStates[i])));
    StateArrayResult(result, 4, v);
}

QD_BUILTIN(F_GpuGetColourWriteEnable) {
    (void)args;
    if (!StateArgCount(result, argc, 0, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const int32_t mask = GR_RenderStates().GetRenderState(RS_COLORWRITEENABLE);
    double v[4];
    // Takes the mask apart as the setter built it: 13 gives 1, 0, 1, 1.
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1;
    StateArrayResult(result, 4, v);
}

QD_BUILTIN(F_GpuGetFog) {
    (void)args;
    (void)argc;
    // The argument count is not checked here, so extra arguments make no difference. Enable is
    // reduced to 1 or 0, and start and end are turned back from their bits into numbers.
    const double v[4] = {GR_RenderStates().GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
                         double(uint32_t(GR_RenderStates().GetRenderState(RS_FOGCOLOR))),
                         StateNumber(GR_RenderStates().GetRenderState(RS_FOGSTART), true),
                         StateNumber(GR_RenderStates().GetRenderState(RS_FOGEND), true)};
    StateArrayResult(result, 4, v);
}

// ---- sampling built-ins: one table, four handlers per setting ----
namespace {
// A setting's state kind and reading for the getters, their default, and the four forms' messages.
struct SamplingRow {
    // For a setting that writes two kinds, filtering or repeat, the getters read only this one. A
    // change made to the other kind alone, through a key, is not seen.
    int kind;
    SamplerRead how;
    // The result of a getter given a wrong argument count, or a stage out of range.
    double byDefault;
    const char* setAll;
    const char* setStage;
    const char* getAll;
    const char* getStage;
};
// Indexed by the GpuSampling value, so the rows must stand in the order of that enumeration. A
// setting's reading here must also match how ReadSampler stores it: the READ_FLOAT rows are those
// it stores as float bits.
const SamplingRow kSampling[GPU_SAMPLING_COUNT] = {
    {SS_MAGFILTER, READ_FILTER, 0, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {SS_ADDRESSU, READ_REPEAT, 0, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {SS_MIPFILTER, READ_PLAIN, -1, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {SS_MIPBIAS, READ_FLOAT, -1, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {SS_MINMIP, READ_FLOAT, -1, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {SS_MAXMIP, READ_FLOAT, -1, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index"},
    {SS_MAXANISO, READ_PLAIN, -1, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters", "gpu_get_texmaxaniso_ext() - should take stage index"},
    {SS_MIPENABLE, READ_PLAIN, -1, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index"},
};
}  // namespace

// The four handlers below are written once and take their setting from the template argument. Only
// the message comes from the table for a setter; a getter also takes its kind, reading and default
// from there.
template <GpuSampling S>
QD_BUILTIN(GpuSamplingBuiltins<S>::SetAll) {
    SetSamplerAll(result, args, argc, S, kSampling[S].setAll);
}
template <GpuSampling S>
QD_BUILTIN(GpuSamplingBuiltins<S>::SetStage) {
    SetSamplerStage(result, args, argc, S, kSampling[S].setStage);
}
template <GpuSampling S>
QD_BUILTIN(GpuSamplingBuiltins<S>::GetAll) {
    (void)args;
    const SamplingRow& r = kSampling[S];
    GetSampler(result, argc, r.kind, r.how, r.byDefault, r.getAll);
}
template <GpuSampling S>
QD_BUILTIN(GpuSamplingBuiltins<S>::GetStage) {
    const SamplingRow& r = kSampling[S];
    GetSamplerStage(result, args, argc, r.kind, r.how, r.byDefault, r.getStage);
}
// The handler bodies are in this source file, so other files can link only to the settings
// instantiated here. A new setting needs a line here as well as a table row and a case in
// ReadSampler.
template struct GpuSamplingBuiltins<GPU_SAMPLING_FILTER>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_REPEAT>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_MIPFILTER>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_MIPBIAS>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_MINMIP>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_MAXMIP>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_ANISO>;
template struct GpuSamplingBuiltins<GPU_SAMPLING_MIPENABLE>;

QD_BUILTIN(F_GpuPushState) {
    (void)result;
    (void)args;
    (void)argc;
    // Push and pop ignore their arguments and leave the result as the caller passed it.
    GR_RS_PushState();
}
QD_BUILTIN(F_GpuPopState) {
    (void)result;
    (void)args;
    (void)argc;
    GR_RS_PopState();
}
QD_BUILTIN(F_DrawEnableAlphaBlend) {
    (void)result;
    // Sets the same state as gpu_set_blendenable, but without a check of the argument count and
    // without writing a result.
    GR_RS_SetRenderState(RS_BLENDENABLE, BuiltinArgs{args, argc}.Int(0));
}
QD_BUILTIN(F_DrawFlush) {
    (void)args;
    (void)argc;
    // The result is 0 whatever was passed in, and the batch is flushed on every call.
    RValue_SetReal(&result, 0);
    GR_Batch_Flush();
}
