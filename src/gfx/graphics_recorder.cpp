/*
 * Turns script primitives into triangle, line and point lists on a node, then draws those lists
 * from GPU buffers. Primitives are appended to the CPU lists, and the first draw of a list uploads
 * it. The buffer is then reused until it is released. Recolouring edits the CPU vertices and drops
 * the buffers, so the next draw uploads them again.
 */
#include "gfx/graphics_recorder.h"

#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"

namespace {
void RecorderAppend(std::vector<SVertexPNCT>& to, const SVertexPNCT& v) { to.push_back(v); }

void RecorderReleaseList(RecorderList& l) {
    if (!l.gpu) return;
    // Without a device nothing can be released, so the pointer is simply dropped.
    if (GpuDevice* dev = GR_D3D_Device()) dev->Release(l.gpu);
    l.gpu = nullptr;
}

void RecorderDrawList(RecorderList& l, int kind, CTexture* texture) {
    if (l.vertices.empty()) return;
    GpuDevice* dev = GR_D3D_Device();
    if (!dev) return;
    if (!l.gpu) {
        GpuBufferDesc d;
        d.byteWidth = uint32_t(l.vertices.size() * sizeof(SVertexPNCT));
        d.usage = GpuUsage::Immutable;
        d.bindFlags = GPU_BIND_VERTEX_BUFFER;
        GR_D3D_CheckHResult(dev->CreateBuffer(d, l.vertices.data(), &l.gpu), "GR_D3D_Device->CreateBuffer", __FILE__,
                            __LINE__);
        // If creation failed the list is skipped, and since the pointer is still null the next
        // draw tries again.
        if (!l.gpu) return;
    }
    // Vertices still waiting in the batch go out first, so they are drawn before this list and
    // with their own texture.
    GR_Batch_Flush();
    GR_D3D_SetTexture(GR_Batch_TextureStage(), texture);
    GR_Batch_Draw(kind, uint32_t(l.vertices.size()), 0, sizeof(SVertexPNCT), l.gpu);
}
}  // namespace

CRecorderNode::~CRecorderNode() { GraphicsRecorder_ReleaseBuffers(this); }

void GraphicsRecorder_AddPrimitive(CRecorderNode* node, int kind, int n, const SVertexPNCT* v) {
    if (!node || n <= 0) return;
    switch (kind) {
    case PRIM_POINTLIST: node->points.vertices.insert(node->points.vertices.end(), v, v + n); break;
    case PRIM_LINELIST: node->lines.vertices.insert(node->lines.vertices.end(), v, v + n); break;
    // Each neighbouring pair becomes its own line: 4 points give 0-1, 1-2, 2-3, which is 6
    // vertices.
    case PRIM_LINESTRIP:
        for (int i = 0; i + 1 < n; ++i) {
            RecorderAppend(node->lines.vertices, v[i]);
            RecorderAppend(node->lines.vertices, v[i + 1]);
        }
        break;
    case PRIM_TRIANGLELIST: node->triangles.vertices.insert(node->triangles.vertices.end(), v, v + n); break;
    // A strip of 5 vertices gives the triangles 0-1-2, 3-2-1 and 2-3-4.
    case PRIM_TRIANGLESTRIP:
        for (int i = 0; i + 2 < n; ++i) {
            // Every second triangle is turned round so that all keep the strip's winding.
            const bool odd = (i & 1) != 0;
            RecorderAppend(node->triangles.vertices, v[odd ? i + 2 : i]);
            RecorderAppend(node->triangles.vertices, v[i + 1]);
            RecorderAppend(node->triangles.vertices, v[odd ? i : i + 2]);
        }
        break;
    // Every triangle shares vertex 0: 5 vertices give 0-1-2, 0-2-3 and 0-3-4.
    case PRIM_TRIANGLEFAN:
        for (int i = 1; i + 1 < n; ++i) {
            RecorderAppend(node->triangles.vertices, v[0]);
            RecorderAppend(node->triangles.vertices, v[i]);
            RecorderAppend(node->triangles.vertices, v[i + 1]);
        }
        break;
    default: break;
    }
}

void GraphicsRecorder_Recolour(CRecorderNode* node, uint32_t colour) {
    // Bit 0 is cleared to match how the recorded colour is kept, so 0xFFFFFFFF is compared and
    // stored as 0xFFFFFFFE.
    const uint32_t c = colour & ~1u;
    bool changed = false;
    if (node->tookColour && c != node->recordedColour)
        for (RecorderList* l : {&node->triangles, &node->lines, &node->points})
            for (SVertexPNCT& v : l->vertices)
                if (v.colour == node->recordedColour) {
                    v.colour = c;
                    changed = true;
                }
    // The buffers are immutable, so changed vertices reach the GPU only through new ones.
    if (changed) GraphicsRecorder_ReleaseBuffers(node);
    // The next recolour finds its vertices by this value, so it must follow the colour they now
    // hold.
    node->recordedColour = c;
}

void GraphicsRecorder_Draw(CRecorderNode* node, float x, float y, float z) {
    SMatrix w, t, moved;
    GR_D3D_GetMatrix(MATRIX_WORLD, &w);
    Matrix_BuildTranslation(&t, x, y, z);
    Matrix_Multiply(&moved, &t, &w);
    GR_D3D_SetMatrix(MATRIX_WORLD, moved);
    // The cull bounds depend on the world matrix, so they are invalidated here and again once the
    // old matrix is back.
    GR_D3D_InvalidateCullBounds();
    const bool repeat = GR_D3D_GetTextureRepeat();
    GR_D3D_SetTextureRepeat(true);
    RecorderDrawList(node->triangles, PRIM_TRIANGLELIST, node->gpuTexture);
    RecorderDrawList(node->lines, PRIM_LINELIST, node->gpuTexture);
    RecorderDrawList(node->points, PRIM_POINTLIST, node->gpuTexture);
    GR_D3D_SetTextureRepeat(repeat);
    GR_D3D_SetMatrix(MATRIX_WORLD, w);
    GR_D3D_InvalidateCullBounds();
}

void GraphicsRecorder_ReleaseBuffers(CRecorderNode* node) {
    RecorderReleaseList(node->triangles);
    RecorderReleaseList(node->lines);
    RecorderReleaseList(node->points);
}
