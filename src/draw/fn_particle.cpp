// The particle built-ins: read the arguments, call one particle operation. British and American spellings
// share one handler. The three layer built-ins exist only for games in new-version mode.
#include <tuple>
#include <type_traits>

#include "core/builtin_handler.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "draw/particles.h"
#include "runner/gen8_header.h"
#include "world/layers.h"

namespace {

// Most particle built-ins only read their arguments and call one particle operation: the handler is made
// from the operation. Each parameter is read by its type (an argument not given reads as 0 or false), in
// order; a void operation leaves the result undefined, a flag gives 1 or 0, a number gives itself.
template <typename T>
T ReadParticleArg(BuiltinArgs& a) {
    if constexpr (std::is_same_v<T, bool>) return a.Bool(false);
    else if constexpr (std::is_same_v<T, float>) return a.Float(0);
    else if constexpr (std::is_same_v<T, uint32_t>) return a.Uint(0);
    else {
        // A parameter type outside the four handled here stops the build, so an operation that
        // takes a double, say, cannot have its argument read in the wrong form.
        static_assert(std::is_same_v<T, int32_t>);
        return a.Int(0);
    }
}
// R and P are deduced from the operation's own signature, which thus decides how many arguments
// are read and how. For ParticleEffectBelow the reads are Int, Float, Float, Int, Uint. The
// argument reader comes in by value, so its position belongs to this call alone, while
// ReadParticleArg takes it by reference and moves it on.
template <typename R, typename... P>
void CallParticleOp(R (*op)(P...), RValue& result, BuiltinArgs a) {
    (void)a;  // an operation without parameters reads nothing
    // Expanding the reads straight into a call of op would leave their order unspecified. Since
    // each read moves the same position forward, x and y could then change places.
    const std::tuple<P...> values{ReadParticleArg<P>(a)...};  // a braced list reads left to right
    if constexpr (std::is_void_v<R>) {
        std::apply(op, values);
    } else if constexpr (std::is_same_v<R, bool>) {
        RValue_SetReal(&result, std::apply(op, values) ? 1 : 0);
    } else {
        RValue_SetReal(&result, std::apply(op, values));
    }
}
// The operation is a template argument, so each one gets a separate function with the common
// handler signature, and its address can stand in a table row. An operation needs a handler of its
// own only if it wants fixed arguments, a layer lookup or other parameter types.
template <auto Op>
QD_BUILTIN(F_Part) {
    CallParticleOp(Op, result, BuiltinArgs{args, argc});
}

QD_BUILTIN(F_PartSystemCreate) {
    (void)argc, (void)args;
    // The -1 is the same "no layer" value that FindLayer returns, and true fills the parameter
    // that part_system_create_layer reads from its second argument. That built-in takes false when
    // the argument is left out, so the two defaults differ.
    RValue_SetReal(&result, ParticleSystem_Create(-1, true));
}

// A layer of the room the layer built-ins aim at, named by a text or by its id; -1 when there is none.
int32_t FindLayer(const RValue* args, int argc, int i) {
    // Tested before args[i] is touched, so the kind check below never reads past the arguments
    // given.
    if (i >= argc) return -1;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return -1;
    const CRoomLayer* layer = nullptr;
    // A string is looked up only as a name: "12" finds a layer called 12, not the layer with id
    // 12. Other kinds are read as an id.
    if (args[i].Kind() == VALUE_STRING) {
        const char* name = BuiltinArgs{args, argc, i}.Text(nullptr);
        layer = name ? Layer_GetByName(room, name) : nullptr;
    } else {
        layer = Layer_GetById(room, BuiltinArgs{args, argc, i}.Int(0));
    }
    return layer ? layer->id : -1;
}
// The layer is resolved first, and without one no system is created and the script gets -1. The
// second argument is optional, hence the check of argc.
QD_BUILTIN(F_PartSystemCreateLayer) {
    const int32_t layer = FindLayer(args, argc, 0);
    if (layer == -1) {
        RValue_SetReal(&result, -1);
        return;
    }
    const bool persistent = argc >= 2 && BuiltinArgs{args, argc, 1}.Bool(false);
    RValue_SetReal(&result, ParticleSystem_Create(layer, persistent));
}
// The result is -1 whether or not the system was moved. If the layer cannot be found, the system
// stays where it is.
QD_BUILTIN(F_PartSystemLayer) {
    RValue_SetReal(&result, -1);
    const int32_t ps = BuiltinArgs{args, argc, 0}.Int(0);
    const int32_t layer = FindLayer(args, argc, 1);
    if (layer != -1) ParticleSystem_SetLayer(ps, layer);
}

// ---- effects ----
void ParticleEffectBelow(int32_t kind, float x, float y, int32_t size, uint32_t colour) { CreateEffect(true, kind, x, y, size, colour); }
// This wrapper and the one before it fix the first parameter of CreateEffect, so that F_Part reads
// only the five arguments a script passes.
void ParticleEffectAbove(int32_t kind, float x, float y, int32_t size, uint32_t colour) { CreateEffect(false, kind, x, y, size, colour); }

// Several names may share one operation: part_type_color, part_type_color3 and both British forms
// all run ParticleType_Colour3. A change to that operation reaches all four.
const BuiltinRow kTypeRows[] = {
    {"part_type_create", F_Part<ParticleType_Create>, 0},
    {"part_type_destroy", F_Part<ParticleType_Destroy>, 1},
    {"part_type_exists", F_Part<ParticleType_Exists>, 1},
    {"part_type_clear", F_Part<ParticleType_Reset>, 1},
    {"part_type_shape", F_Part<ParticleType_Shape>, 2},
    {"part_type_sprite", F_Part<ParticleType_Sprite>, 5},
    {"part_type_size", F_Part<ParticleType_Size>, 5},
    {"part_type_scale", F_Part<ParticleType_Scale>, 3},
    {"part_type_life", F_Part<ParticleType_Life>, 3},
    {"part_type_step", F_Part<ParticleType_Step>, 3},
    {"part_type_death", F_Part<ParticleType_Death>, 3},
    {"part_type_speed", F_Part<ParticleType_Speed>, 5},
    {"part_type_direction", F_Part<ParticleType_Direction>, 5},
    {"part_type_orientation", F_Part<ParticleType_Orientation>, 6},
    {"part_type_gravity", F_Part<ParticleType_Gravity>, 3},
    {"part_type_color_mix", F_Part<ParticleType_ColourMix>, 3},
    {"part_type_color_rgb", F_Part<ParticleType_ColourRGB>, 7},
    {"part_type_color_hsv", F_Part<ParticleType_ColourHSV>, 7},
    {"part_type_color1", F_Part<ParticleType_Colour1>, 2},
    {"part_type_color2", F_Part<ParticleType_Colour2>, 3},
    {"part_type_color3", F_Part<ParticleType_Colour3>, 4},
    {"part_type_color", F_Part<ParticleType_Colour3>, 4},
    {"part_type_colour_mix", F_Part<ParticleType_ColourMix>, 3},
    {"part_type_colour_rgb", F_Part<ParticleType_ColourRGB>, 7},
    {"part_type_colour_hsv", F_Part<ParticleType_ColourHSV>, 7},
    {"part_type_colour1", F_Part<ParticleType_Colour1>, 2},
    {"part_type_colour2", F_Part<ParticleType_Colour2>, 3},
    {"part_type_colour3", F_Part<ParticleType_Colour3>, 4},
    {"part_type_colour", F_Part<ParticleType_Colour3>, 4},
    {"part_type_alpha1", F_Part<ParticleType_Alpha1>, 2},
    {"part_type_alpha2", F_Part<ParticleType_Alpha2>, 3},
    {"part_type_alpha3", F_Part<ParticleType_Alpha3>, 4},
    {"part_type_alpha", F_Part<ParticleType_Alpha3>, 4},
    {"part_type_blend", F_Part<ParticleType_Blend>, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_Part<ParticleSystem_Destroy>, 1},
    {"part_system_exists", F_Part<ParticleSystem_Exists>, 1},
    {"part_system_clear", F_Part<ParticleSystem_Reset>, 1},
    {"part_system_draw_order", F_Part<ParticleSystem_SetDrawOrder>, 2},
    {"part_system_depth", F_Part<ParticleSystem_SetDepth>, 2},
    {"part_system_position", F_Part<ParticleSystem_SetPosition>, 3},
    {"part_system_automatic_update", F_Part<ParticleSystem_SetAutomaticUpdate>, 2},
    {"part_system_automatic_draw", F_Part<ParticleSystem_SetAutomaticDraw>, 2},
    {"part_system_update", F_Part<ParticleSystem_Update>, 1},
    {"part_system_drawit", F_Part<ParticleSystem_Draw>, 1},
};
// Kept in a table of its own so that registration can leave it out as a whole. The first row has
// -1 in place of a fixed argument count, and its handler accepts one argument or two.
const BuiltinRow kLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", F_Part<ParticleSystem_GetLayer>, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
};
const BuiltinRow kParticleRows[] = {
    {"part_particles_create", F_Part<ParticleSystem_CreateParticles>, 5},
    {"part_particles_create_colour", F_Part<ParticleSystem_CreateParticlesColour>, 6},
    {"part_particles_create_color", F_Part<ParticleSystem_CreateParticlesColour>, 6},
    {"part_particles_clear", F_Part<ParticleSystem_ClearParticles>, 1},
    {"part_particles_count", F_Part<ParticleSystem_ParticleCount>, 1},
    {"part_emitter_create", F_Part<ParticleEmitter_Create>, 1},
    {"part_emitter_destroy", F_Part<ParticleEmitter_Destroy>, 2},
    {"part_emitter_destroy_all", F_Part<ParticleEmitter_DestroyAll>, 1},
    {"part_emitter_exists", F_Part<ParticleEmitter_Exists>, 2},
    {"part_emitter_clear", F_Part<ParticleEmitter_Clear>, 2},
    {"part_emitter_region", F_Part<ParticleEmitter_SetRegion>, 8},
    {"part_emitter_burst", F_Part<ParticleEmitter_Burst>, 4},
    {"part_emitter_stream", F_Part<ParticleEmitter_SetStream>, 4},
    {"effect_create_below", F_Part<ParticleEffectBelow>, 5},
    {"effect_create_above", F_Part<ParticleEffectAbove>, 5},
    {"effect_clear", F_Part<Effect_ClearAll>, 0},
};
}  // namespace

void ParticleFunctions_Register() {
    Function_AddRows(kTypeRows);
    // The mode is tested once, at registration, so it must be settled before this function runs. A
    // later change would neither add nor remove these rows. They go in between the other two
    // tables, which keeps the order of registration the same in both modes.
    if (Runner_NewerMode()) Function_AddRows(kLayerRows);
    Function_AddRows(kParticleRows);
}
