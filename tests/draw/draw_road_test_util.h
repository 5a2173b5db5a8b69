// The null device with a frame begun, the draw state at its start values, and reads of the open batch.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/draw_state.h"
#include "engine/program_state.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace drawtest {

// The null device at 64 x 48 with a frame begun; closed again by CloseNullDevice.
inline void OpenNullDevice() {
    GR_Display_ResetState();
    GR_Display_SetClientSize(64, 48);
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
    GR_Quad_ResetState();
    GR_Draw_ResetSettings();
    GR_Draw_InitCirclePrecision();
    Start_Frame();
    GR_Batch_Flush();
}
inline void CloseNullDevice() {
    End_Frame(false);
    TextureHandle_Reset();
    GR_Texture_FreeAll();
    GR_D3D_Close();
}

// The open batch's vertices, of either layout.
template <typename V>
std::vector<V> BatchVerts() {
    std::vector<V> v(static_cast<size_t>(GR_Batch_Count()));
    if (!v.empty()) memcpy(v.data(), GR_Batch_Memory(), v.size() * sizeof(V));
    return v;
}

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { OpenNullDevice(); }
    void TearDown() override {
        CloseNullDevice();
        Program_ResetState();
    }
    // The open batch: kind, vertex count and vertices of either layout.
    static int Kind() { return GR_Batch_Kind(); }
    static int Count() { return GR_Batch_Count(); }
    template <typename V>
    static std::vector<V> Verts() {
        return BatchVerts<V>();
    }
    testsupport::ErrorsReturn errors;
};

}  // namespace drawtest
