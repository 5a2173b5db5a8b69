#include "app/save_game_install.h"

#include <vector>

#include "gfx/cameras.h"
#include "io/buffer.h"
#include "world/game_save.h"

namespace {
// The camera stream's typed values on a saved game's bytes (s32 and f32, four bytes each).
class SaveCameraAdapter final : public CameraBuffer {
public:
    explicit SaveCameraAdapter(SaveBuffer& b) : buffer_(b) {}
    void Write(int type, double value) override {
        if (type == CAMERA_BUFFER_F32) buffer_.WriteF32(float(value));
        else buffer_.WriteS32(int32_t(value));
    }
    double Read(int type) override {
        return type == CAMERA_BUFFER_F32 ? double(buffer_.ReadF32()) : double(buffer_.ReadS32());
    }
    bool Failed() const override { return buffer_.Exhausted(); }

private:
    SaveBuffer& buffer_;
};
}  // namespace

void App_InstallSaveGameServices() {
    GameSaveHooks& s = g_GameSaveHooks;
    // Cameras: a load reads them into a set of their own, which replaces the manager's only when the
    // whole saved game has read.
    s.writeCameras = [](SaveBuffer& out) {
        SaveCameraAdapter b(out);
        g_CameraManager.WriteToBuffer(b);
    };
    s.readCameras = [](SaveBuffer& in) -> void* {
        SaveCameraAdapter b(in);
        auto* staged = new CCameraManager();
        if (!staged->ReadFromBuffer(b) || b.Failed()) {
            delete staged;
            return nullptr;
        }
        return staged;
    };
    s.commitCameras = [](void* staged) {
        auto* set = static_cast<CCameraManager*>(staged);
        g_CameraManager.TakeFrom(*set);
        delete set;
    };
    s.dropCameras = [](void* staged) { delete static_cast<CCameraManager*>(staged); };
    // Script buffers: a save goes in at the buffer's position; a load reads from its position.
    s.bufferExists = [](int32_t id) { return Buffer_Get(id) != nullptr; };
    s.bufferBytes = [](int32_t id, std::vector<uint8_t>* out) {
        const GrowBuffer* b = Buffer_Get(id);
        if (!b) return false;
        out->assign(b->ReadPointer(), b->ReadPointer() + b->ReadLength());
        return true;
    };
    s.bufferAppend = [](int32_t id, const uint8_t* data, size_t size) {
        GrowBuffer* b = Buffer_Get(id);
        if (!b) return false;
        b->Write(data, size);
        return true;
    };
}
