/*
 * Gives the built-in registry the 3-D, matrix and GPU-state names a game may call, chosen by
 * whether the game is legacy or newer. Three constant tables pair names with handlers and argument
 * counts; one table goes to every game, and exactly one of the other two is added to it. The
 * texture flush is defined here and reached through the shared table, while the other handlers
 * come from the headers above. Registration for a newer game also sets the draw colour and clears
 * the matrix stack, so it changes more than the registry.
 */
#include "families/d3d_register.h"

#include <iterator>

#include "core/debug_collect.h"
#include "core/function_registry.h"
#include "draw/d3d_builtins.h"
#include "draw/draw_state.h"
#include "gfx/d3d_transforms.h"
#include "families/gpu_state_map.h"
#include "gfx/batcher.h"
#include "gfx/gpu_state_builtins.h"
#include "gfx/textures.h"
#include "runner/gen8_header.h"

namespace {
// Here rather than with the other GPU built-ins: the debugger tag depends on the game's header, which the
// graphics layer cannot see. Render targets keep their device copies; every other texture is made again
// from its source when next used.
QD_BUILTIN(F_DrawTextureFlush) {
    (void)args;
    (void)argc;
    // The result is set before any work and not touched again, so a script gets 0 whether or not
    // the debugger tag is added.
    RValue_SetReal(&result, 0);
    // The batch goes first because draws still queued in it may use the textures about to be
    // dropped. With the two flushes swapped, those draws would be sent after the device copies had
    // gone.
    GR_Batch_Flush();
    // Render targets are spared because their contents were drawn while the game ran, so there is
    // no source to make them from again.
    GR_D3D_FlushAllTextures(false);
    // Both tests must pass, and the header is read only after the first succeeds, since && stops
    // at a false left side. Legacy games can reach this line too, because draw_texture_flush is in
    // the table for every game; they flush just the same but add no tag.
    if (Runner_NewerMode() && Runner_GeneralHeader().debuggerDisabled == 0) Debug_AddTag(4, "Flushed all textures");
}

// Flag 1 on every row but the alpha-blend switch and the two flushes.

// Group A, legacy games only: legacy 3-D mode and transforms, primitives and shapes, models, fog and
// lights, the alpha-blending switch.
const BuiltinRow kLegacyRows[] = {
    {"d3d_start", F_D3DStart, 0, 1},
    {"d3d_end", F_D3DEnd, 0, 1},
    {"d3d_set_perspective", F_D3DSetPerspective, 1, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1, 1},
    {"d3d_set_shading", F_D3DSetShading, 1, 1},
    {"d3d_set_culling", F_D3DSetCulling, 1, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, 1},
    {"d3d_set_projection", F_D3DSetProjection, 9, 1},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13, 1},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5, 1},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5, 1},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0, 1},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3, 1},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3, 1},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1, 1},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1, 1},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1, 1},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4, 1},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3, 1},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3, 1},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1, 1},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1, 1},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1, 1},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4, 1},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0, 1},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0, 1},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0, 1},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0, 1},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0, 1},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0, 1},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3, 1},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2, 1},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0, 1},
    {"d3d_vertex", F_D3DVertex, 3, 1},
    {"d3d_vertex_color", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_colour", F_D3DVertexColour, 5, 1},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5, 1},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7, 1},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6, 1},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8, 1},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8, 1},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10, 1},
    {"d3d_draw_block", F_D3DDrawBlock, 9, 1},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11, 1},
    {"d3d_draw_cone", F_D3DDrawCone, 11, 1},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10, 1},
    {"d3d_draw_wall", F_D3DDrawWall, 9, 1},
    {"d3d_draw_floor", F_D3DDrawFloor, 9, 1},
    {"d3d_model_create", F_D3DModelCreate, 0, 1},
    {"d3d_model_destroy", F_D3DModelDestroy, 1, 1},
    {"d3d_model_clear", F_D3DModelClear, 1, 1},
    {"d3d_model_load", F_D3DModelLoad, 2, 1},
    {"d3d_model_save", F_D3DModelSave, 2, 1},
    {"d3d_model_load_buffer", F_D3DModelLoadBuffer, 2, 1},
    {"d3d_model_save_buffer", F_D3DModelSaveBuffer, 2, 1},
    {"d3d_model_draw", F_D3DModelDraw, 5, 1},
    {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2, 1},
    {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1, 1},
    {"d3d_model_vertex", F_D3DModelVertex, 4, 1},
    {"d3d_model_vertex_color", F_D3DModelVertexColour, 6, 1},
    {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6, 1},
    {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6, 1},
    {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8, 1},
    {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8, 1},
    {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7, 1},
    {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9, 1},
    {"d3d_model_vertex_normal_colour", F_D3DModelVertexNormalColour, 9, 1},
    {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9, 1},
    {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11, 1},
    {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11, 1},
    {"d3d_model_block", F_D3DModelBlock, 9, 1},
    {"d3d_model_cylinder", F_D3DModelCylinder, 11, 1},
    {"d3d_model_cone", F_D3DModelCone, 11, 1},
    {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10, 1},
    {"d3d_model_wall", F_D3DModelWall, 9, 1},
    {"d3d_model_floor", F_D3DModelFloor, 9, 1},
    {"d3d_set_fog", F_D3DSetFog, 4, 1},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5, 1},
    {"d3d_light_define_point", F_LightDefinePoint, 6, 1},
    {"d3d_light_enable", F_LightEnable, 2, 1},
    {"d3d_set_lighting", F_SetLighting, 1, 1},
    {"Quendar_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
};
// The build stops if a row is added or lost without this number being changed. It counts names,
// not handlers: eight color/colour pairs and the two alpha-blend names share handlers, so 89 rows
// reach 80 functions. The argument counts of the vertex rows add up by part: position 3, normal 3,
// texture 2 and colour 2 give 10 for d3d_vertex_normal_texture_colour. The matching
// d3d_model_vertex rows take one more, 11 in that case.
static_assert(std::size(kLegacyRows) == 89);

// Group B, every game: matrices and the flushes.
const BuiltinRow kCommonRows[] = {
    {"matrix_get", F_MatrixGet, 1, 1},
    {"matrix_set", F_MatrixSet, 2, 1},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1},
    {"matrix_build", F_MatrixBuild, 9, 1},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, 1},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, 1},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, 1},
    {"matrix_multiply", F_MatrixMultiply, 2, 1},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1},
    {"frustum_build", F_FrustumBuild, 0, 1},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};
// Ten matrix rows, two frustum rows and two flushes make the 14. A row moved from here into
// another table would vanish for the games that do not get that table, and both size checks would
// need new numbers.
static_assert(std::size(kCommonRows) == 14);

// Group C, new-version games only: the matrix stack, the GPU state, the state stack and maps, lights.
const BuiltinRow kNewVersionRows[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, 1},
    {"matrix_stack_pop", F_MatrixStackPop, 0, 1},
    {"matrix_stack_set", F_MatrixStackSet, 1, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0, 1},
    {"matrix_stack_top", F_MatrixStackTop, 0, 1},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1},
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1, 1},
    {"gpu_set_fog", F_GpuSetFog, -1, 1},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, 1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 1},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1, 1},
    {"gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2, 1},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2, 1},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2, 1},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2, 1},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2, 1},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2, 1},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2, 1},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2, 1},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2, 1},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2, 1},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0, 1},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0, 1},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0, 1},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0, 1},
    {"gpu_get_fog", F_GpuGetFog, 0, 1},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0, 1},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0, 1},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, 1},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, 1},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0, 1},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0, 1},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0, 1},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0, 1},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 1},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0, 1},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0, 1},
    {"gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0, 1},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0, 1},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0, 1},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1, 1},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0, 1},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1, 1},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0, 1},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0, 1},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0, 1},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1, 1},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0, 1},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1, 1},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0, 1},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0, 1},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0, 1},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1, 1},
    {"gpu_push_state", F_GpuPushState, 0, 1},
    {"gpu_pop_state", F_GpuPopState, 0, 1},
    {"gpu_get_state", F_GpuGetState, 0, 1},
    {"gpu_set_state", F_GpuSetState, 1, 1},
    {"draw_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5, 1},
    {"draw_light_define_point", F_LightDefinePoint, 6, 1},
    {"draw_light_enable", F_LightEnable, 2, 1},
    {"draw_set_lighting", F_SetLighting, 1, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0, 1},
    {"draw_light_get", F_LightGet, 1, 1},
    {"draw_get_lighting", F_GetLighting, 0, 1},
};
// The 90 names lead to 80 handlers: color and colour share one, and so do texfilter and
// tex_filter, texrepeat and tex_repeat, and their _ext forms, for set and get alike. The _ext
// texture rows take one argument more than the plain ones, 2 against 1 for a set and 1 against 0
// for a get. The first five light rows use the same handlers as the legacy d3d_ light rows, so a
// change to one of those affects both kinds of game.
static_assert(std::size(kNewVersionRows) == 90);
}  // namespace

// The flag decides the whole set of names: a legacy game gets 89 + 14 = 103 and a newer one 14 +
// 90 = 104. No name stands in two tables, so the groups do not clash. The tables have static
// lifetime, so their rows stay valid after this returns.
void D3DFunctions_Register(bool newVersion) {
    // This test and the one below must stay opposites, or a game could end up with both
    // version-specific tables or with neither.
    if (!newVersion) Function_AddRows(kLegacyRows);
    // Standing outside both tests, this call gives either kind of game the matrix builders and the
    // flushes. The order of registration is therefore A then B, or B then C.
    Function_AddRows(kCommonRows);
    // Unlike the legacy branch, this one also sets starting state, so a second call for a newer
    // game would reset the draw colour and clear the matrix stack. The packed colour has each of
    // its four bytes at 255, which gives opaque white whatever the channel order.
    if (newVersion) {
        // Newer games start drawing in opaque white; legacy games keep opaque black.
        GR_Draw_SetPackedColour(0xFFFFFFFFu);
        // Five of these rows hold -1 where the others hold a count of 0 or more: the fog setter,
        // the two extended blend setters and both spellings of the colour-write setter. That
        // column cannot be read as a plain count.
        Function_AddRows(kNewVersionRows);
        // The matrix_stack_ built-ins added just above work on state that outlives a single call,
        // so it is cleared here, before a script can push or pop. The legacy branch leaves the
        // stack alone.
        MatrixStack_Clear();
    }
}
