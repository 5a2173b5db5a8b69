/*
 * Puts the graphics units back to their start values by calling one reset or free function after
 * another, in a fixed order.
 */
#include "gfx/gfx_state.h"

#include "core/fresh_state.h"
#include "gfx/batcher.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/quads.h"
#include "gfx/shader_assets.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/d3d_transforms.h"
#include "gfx/debug_overlay_draw.h"
#include "gfx/lights.h"
#include "gfx/surfaces.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/view_mapping.h"

void Gfx_ResetState() {
    DebugOverlay_ResetDrawState();
    // The frees from here on come before the device is closed, so what they release goes while its
    // device is still there.
    Shader_FreeAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    TextureHandle_Reset();
    GR_Texture_FreeAll();
    // The close is skipped when no device is open.
    if (GR_D3D_Device()) GR_D3D_Close();
    GR_Frame_ResetState();
    GR_Quad_ResetState();
    GR_Surface_ResetState();
    GR_Texture_ResetState();
    GR_Batch_ResetState();
    GR_Display_ResetState();
    GR_View_InitTable();
    GR_Camera_ResetState();
    StateManager_ResetState();
    GR_RS_ResetState();
    GR_SetTextureGlobalScale(1);
    D3DTransforms_ResetState();
    Lights_ResetState();
}
