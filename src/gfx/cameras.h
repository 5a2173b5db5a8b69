// Cameras: a view and a projection matrix with the 2-D description scripts work with (a view rectangle
// in room coordinates, an angle, a target to follow with borders and a speed, three optional scripts),
// and the manager that owns every camera by id. The manager keeps the active camera and nine fixed slots
// (0: the default camera, 1..8: the cameras of the current room's eight views) so the lookups room
// drawing makes are constant-time.
//
// What a camera does with the world (following an instance, running its scripts, taking the room's view
// cameras at room start) is the room drawer's (draw/camera_update.h); this unit keeps the maths.
//
// Camera stream (saved games): typed values through a CameraBuffer; s32 and f32 are the buffer types 6
// and 8 and every value passes through a real.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/matrix.h"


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
    // Shows the camera: its matrices, and the visible rectangle (a perspective camera's: the whole room of
    // roomW x roomH).
    void Apply(int32_t roomW, int32_t roomH);
    // One step of following a target at room position (targetX, targetY) in a room of roomW x roomH:
    // inside the borders, at most the speed, kept inside the room; then rebuilt.
    void Follow(float targetX, float targetY, int32_t roomW, int32_t roomH);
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
    // The cameras of the running room's eight views (-1: none), which lookups find first.
    void SetViewCameras(const int32_t ids[8]);
    void RefreshViewSlots();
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
    int32_t m_viewCameras[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_lastHit = -1;
    int32_t m_default = -1;
};
// The program's cameras: one manager, file-local to cameras.cpp, reached through these operations. A
// camera found by id may be changed through its pointer until it is destroyed.
CCamera* GR_Camera_Create();
CCamera* GR_Camera_CreateFromRoomView(const CameraViewDesc& v);
CCamera* GR_Camera_Clone(int32_t id);
CCamera* GR_Camera_Find(int32_t id);
void GR_Camera_Destroy(int32_t id);
CCamera* GR_Camera_SetActive(int32_t id);
CCamera* GR_Camera_GetActive();
void GR_Camera_SetViewCameras(const int32_t ids[8]);
int32_t GR_Camera_Default();
void GR_Camera_SetDefault(int32_t id);
int32_t GR_Camera_NextId();
int GR_Camera_Count();
// Every camera destroyed (the default setting and the ids handed out are kept).
void GR_Camera_Clear();
void GR_Camera_WriteAll(CameraBuffer& b);
bool GR_Camera_ReadAll(CameraBuffer& b);
// Every camera replaced by those of `staged` (see CCameraManager::TakeFrom).
void GR_Camera_TakeFrom(CCameraManager& staged);
// The manager back to a fresh program's: no cameras, ids from 0, no default.
void GR_Camera_ResetState();
