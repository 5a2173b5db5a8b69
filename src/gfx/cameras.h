// Cameras: a view and a projection matrix with the 2-D description scripts work with (a view rectangle
// in room coordinates, an angle, a target to follow with borders and a speed, three optional scripts),
// and the manager that owns every camera by id. The manager keeps the active camera and nine fixed slots
// (0: the default camera, 1..8: the cameras of the current room's eight views) so the lookups room
// drawing makes are constant-time.
//
// What cameras need of the world (instances to follow, the room's size and views, running scripts) comes
// through CameraHooks, filled at start-up.
//
// Camera stream (saved games): typed values through a CameraBuffer; s32 and f32 are the buffer types 6
// and 8 and every value passes through a real.
#pragma once
#include <cstdint>
#include <vector>

#include "core/hook_slots.h"
#include "gfx/matrix.h"

// Start-up fills them; a test that leaves one empty gets no target, no room, no view cameras, no
// scripts run.
#define QD_CAMERA_HOOKS(X)                                                                                  \
    /* Position (x, y) of the instance (id >= 100000) or the first live instance of the object (and its    \
       descendants) a camera follows; false when there is none. */                                         \
    X(required, bool, targetPosition, (int32_t target, float* x, float* y))                                 \
    /* The running room's size; false without a room. */                                                    \
    X(required, bool, roomSize, (int32_t* w, int32_t* h))                                                   \
    /* The camera id of view i (0..7) of the current room; -1 when none. */                                 \
    X(required, int32_t, viewCamera, (int view))                                                            \
    /* Runs a script with no arguments for a camera (self and other as the camera scripts run them). */     \
    X(required, void, runScript, (int32_t script))                                                          \
    /* The scripts' instance is made at room start and dropped at room end. */                              \
    X(required, void, roomStart, ())                                                                        \
    X(required, void, roomEnd, ())
struct CameraHooks {
    QD_HOOK_SLOTS(CameraHooks, QD_CAMERA_HOOKS)
};
CameraHooks& Camera_Hooks();

enum : int { CAMERA_BUFFER_S32 = 6, CAMERA_BUFFER_F32 = 8 };

// The typed writes and reads of a buffer.
class CameraBuffer {
public:
    virtual ~CameraBuffer() = default;
    virtual void Write(int type, double value) = 0;
    virtual double Read(int type) = 0;
    // True once a read ran past the data (a damaged save stops there).
    virtual bool Failed() const { return false; }
};

// The camera stream over a byte stream: s32 and f32 little-endian, as the buffer writes store them.
class CameraStreamBuffer : public CameraBuffer {
public:
    explicit CameraStreamBuffer(class CStream& s) : m_stream(s) {}
    void Write(int type, double value) override;
    double Read(int type) override;
    bool Failed() const override { return m_failed; }

private:
    class CStream& m_stream;
    bool m_failed = false;
};

class CCamera {
public:
    CCamera();

    void SetViewMatrix(const float m[16]);
    void SetProjMatrix(const float m[16]);
    void BuildOrthographic(float cx, float cy);
    void BuildPerspective(float cx, float cy);
    void Apply();
    void Update();
    void RunBeginScript();
    void RunEndScript();
    void CopyFrom(const CCamera& other);
    void WriteToBuffer(CameraBuffer& b) const;
    void ReadFromBuffer(CameraBuffer& b);

    bool IsPerspective() const { return projection.m[2][3] != 0.0f; }
    // Rebuilds around the rectangle's centre, perspective or orthographic as the projection is.
    void Rebuild();

    int32_t id = -1;
    SMatrix projection, view, viewProj, invProjection, invView, invViewProj;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1;
    int32_t beginScript = -1, endScript = -1, updateScript = -1;
    uint8_t is2D = 1;
    uint8_t dirty = 0;

private:
    void Recompute();
    void RunScript(int32_t script) const;
};

// A room view's camera description.
struct CameraViewDesc {
    float x, y, w, h;
    float speedX, speedY, borderX, borderY;
    int32_t target;
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CCamera* Create();
    CCamera* CreateFromRoomView(const CameraViewDesc& v);
    CCamera* Clone(int32_t id);
    CCamera* Find(int32_t id);
    void Destroy(int32_t id);
    CCamera* SetActive(int32_t id);
    CCamera* GetActive() const { return m_active; }
    void RefreshViewSlots();
    void RoomStart();
    void RoomEnd();
    void Clear();
    void WriteToBuffer(CameraBuffer& b) const;
    bool ReadFromBuffer(CameraBuffer& b);
    // Replaces every camera by those of `staged` (a loaded game's set), which is left empty. Ids handed
    // out later stay above both sets' ids; the default camera setting is kept.
    void TakeFrom(CCameraManager& staged);

    int32_t DefaultCamera() const { return m_default; }
    void SetDefaultCamera(int32_t id) { m_default = id; RefreshViewSlots(); }
    int32_t NextId() const { return m_nextId; }
    int Count() const { return int(m_cameras.size()); }

private:
    CCamera* Append(CCamera* c);
    int32_t m_nextId = 0;
    CCamera* m_active = nullptr;
    std::vector<CCamera*> m_cameras;  // ordered by id
    CCamera* m_slots[9] = {};
    int m_lastHit = -1;
    int32_t m_default = -1;
};
extern CCameraManager g_CameraManager;
inline CCameraManager& GR_Cameras() { return g_CameraManager; }
