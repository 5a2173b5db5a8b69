/*
 * Keeps cameras as matrices plus a 2-D view rectangle, and owns them through one file-local
 * manager that the GR_Camera functions forward to. Following or rebuilding turns the rectangle and
 * angle into view and projection matrices; setting either matrix refreshes its inverse and the
 * combined pair, which Apply reads to work out the visible room area. The manager holds the
 * cameras in an array ordered by id and caches pointers to some of them in slots, so whatever
 * deletes a camera must also drop those cached pointers. Saving writes each camera's fields in a
 * fixed order that loading repeats.
 */
#include "gfx/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/stream.h"
#include "gfx/batcher.h"
#include "gfx/frame.h"

#include "core/fresh_state.h"

namespace {
CCameraManager g_CameraManager;
}  // namespace

CCamera* GR_Camera_Create() { return g_CameraManager.Create(); }
CCamera* GR_Camera_CreateFromRoomView(const CameraViewDesc& v) { return g_CameraManager.CreateFromRoomView(v); }
CCamera* GR_Camera_Clone(int32_t id) { return g_CameraManager.Clone(id); }
CCamera* GR_Camera_Find(int32_t id) { return g_CameraManager.Find(id); }
void GR_Camera_Destroy(int32_t id) { g_CameraManager.Destroy(id); }
CCamera* GR_Camera_SetActive(int32_t id) { return g_CameraManager.SetActive(id); }
CCamera* GR_Camera_GetActive() { return g_CameraManager.GetActive(); }
void GR_Camera_SetViewCameras(const int32_t ids[8]) { g_CameraManager.SetViewCameras(ids); }
int32_t GR_Camera_Default() { return g_CameraManager.DefaultCamera(); }
void GR_Camera_SetDefault(int32_t id) { g_CameraManager.SetDefaultCamera(id); }
int32_t GR_Camera_NextId() { return g_CameraManager.NextId(); }
int GR_Camera_Count() { return g_CameraManager.Count(); }
void GR_Camera_Clear() { g_CameraManager.Clear(); }
void GR_Camera_WriteAll(CameraBuffer& b) { g_CameraManager.WriteToBuffer(b); }
bool GR_Camera_ReadAll(CameraBuffer& b) { return g_CameraManager.ReadFromBuffer(b); }
void GR_Camera_TakeFrom(CCameraManager& staged) { g_CameraManager.TakeFrom(staged); }
// Clear deletes the cameras but leaves the default and the room view ids set, so the second step
// is needed to put those back too.
void GR_Camera_ResetState() {
    g_CameraManager.Clear();
    State_MakeFresh(&g_CameraManager);
}

namespace {
constexpr float kDegToRad = 0.017453292f;

void Zero(SMatrix* m) { std::memset(m, 0, sizeof *m); }

// Row vector (x, y, 0, 1) times m, divided by w.
void Transform(const SMatrix& m, float x, float y, float* ox, float* oy) {
    const float rx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const float ry = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const float rw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    // A zero w divides by 1 instead, which keeps an all-zero matrix from producing infinities or
    // NaN.
    const float d = rw != 0.0f ? rw : 1.0f;
    *ox = rx / d;
    *oy = ry / d;
}
}  // namespace

// The combined matrices stay zero until a matrix is set. Applying such a camera maps every edge
// point to (0, 0) and yields an empty visible rectangle.
CCamera::CCamera() {
    Matrix_BuildIdentity(&projection);
    Matrix_BuildIdentity(&view);
    Zero(&viewProj);
    Matrix_BuildIdentity(&invProjection);
    Matrix_BuildIdentity(&invView);
    Zero(&invViewProj);
}

void CCamera::Recompute() {
    // Vectors are rows, so the view comes first in the product.
    Matrix_Multiply(&viewProj, &view, &projection);
    invViewProj = viewProj;
    Matrix_Invert(&invViewProj);
    const SMatrix& p = projection;
    // True while the projection neither mixes axes nor divides by depth and the view does not tilt
    // x or y into depth; shifts and a turn within the plane still count as 2-D.
    is2D = p.m[0][1] == 0 && p.m[0][2] == 0 && p.m[1][0] == 0 && p.m[1][2] == 0 && p.m[2][0] == 0 &&
           p.m[2][1] == 0 && p.m[2][3] == 0 && view.m[0][2] == 0 && view.m[1][2] == 0;
}

void CCamera::SetViewMatrix(const float m[16]) {
    std::memcpy(&view, m, sizeof view);
    invView = view;
    Matrix_Invert(&invView);
    Recompute();
}

void CCamera::SetProjMatrix(const float m[16]) {
    std::memcpy(&projection, m, sizeof projection);
    invProjection = projection;
    Matrix_Invert(&invProjection);
    Recompute();
}

// The eye sits 16000 in front of the room plane with a range of 1 to 32000, so depths from about
// -15999 to 16000 are shown. The angle turns the up vector: 0 gives (0, 1) and 90 gives (-1, 0).
void CCamera::BuildOrthographic(float cx, float cy) {
    const float r = angle * -kDegToRad;
    SMatrix v, p;
    Matrix_BuildLookAt(&v, SVec3{cx, cy, -16000.0f}, SVec3{cx, cy, 0}, SVec3{sinf(r), cosf(r), 0});
    Matrix_BuildOrtho(&p, viewW, viewH, 1.0f, 32000.0f);
    // The first call briefly pairs the new view with the old projection; the second recomputes the
    // product from both new matrices.
    SetViewMatrix(&v.m[0][0]);
    SetProjMatrix(&p.m[0][0]);
    dirty = 0;
}

void CCamera::BuildPerspective(float cx, float cy) {
    const float r = angle * -kDegToRad;
    SMatrix v, p;
    // The eye's distance equals the view width, so a wider view moves it back while the projection
    // takes only the aspect: 640 x 480 gives -0.75. A zero width gives 0 instead of dividing by
    // it.
    Matrix_BuildLookAt(&v, SVec3{cx, cy, -viewW}, SVec3{cx, cy, 0}, SVec3{sinf(r), cosf(r), 0});
    Matrix_BuildPerspective(&p, 1.0f, viewW != 0.0f ? -(viewH / viewW) : 0.0f, 1.0f, 32000.0f);
    SetViewMatrix(&v.m[0][0]);
    SetProjMatrix(&p.m[0][0]);
    dirty = 0;
}

void CCamera::Rebuild() {
    const float cx = viewX + viewW * 0.5f, cy = viewY + viewH * 0.5f;
    if (IsPerspective()) BuildPerspective(cx, cy);
    else BuildOrthographic(cx, cy);
}

void CCamera::Apply(int32_t rw, int32_t rh) {
    if (dirty) Rebuild();
    float x, y, w, h, a = 0;
    if (IsPerspective()) {
        x = y = 0;
        w = float(rw);
        h = float(rh);
    } else {
        // The view area the matrices show, from clip space back into the room.
        float lx, ly, rx, ry, bx, by, tx, ty;
        // Midpoints of the four clip edges are mapped back, and the distance between opposite ones
        // is the size; unlike a difference of corners along x and y, it is unaffected by rotation.
        Transform(invViewProj, -1, 0, &lx, &ly);
        Transform(invViewProj, 1, 0, &rx, &ry);
        Transform(invViewProj, 0, -1, &bx, &by);
        Transform(invViewProj, 0, 1, &tx, &ty);
        w = std::hypot(rx - lx, ry - ly);
        h = std::hypot(tx - bx, ty - by);
        // The translation row of the inverse view is the eye position, the centre of the area.
        x = invView.m[3][0] - w * 0.5f;
        y = invView.m[3][1] - h * 0.5f;
        if (h > 0) {
            const float ux = (tx - bx) / h, uy = (ty - by) / h;
            // acos covers only 0 to 180, so the sign of ux picks the other half: (-0.5, 0.866)
            // gives 30 and then 330. The clamp stops a rounding excess over 1 from becoming NaN.
            a = acosf(std::clamp(uy, -1.0f, 1.0f)) / kDegToRad;
            if (ux < 0) a = 360.0f - a;
        }
    }
    GR_D3D_SetVisibleRect(x, y, w, h, a);
    SMatrix flip, proj;
    Matrix_BuildIdentity(&flip);
    // Negates clip-space y in a local copy only; the stored projection stays unflipped, and so do
    // the inverses used above.
    flip.m[1][1] = -1.0f;
    Matrix_Multiply(&proj, &projection, &flip);
    GR_D3D_SetMatrices(nullptr, &view, &proj);
}

void CCamera::Follow(float targetX, float targetY, int32_t rw, int32_t rh) {
    // Whole room units only, so movement within one unit does not shift the view.
    const float tx = floorf(targetX), ty = floorf(targetY);
    auto follow = [](float vx, float w, float b, float t) {
        // When the borders meet or overlap there is no free zone, and the target is centred.
        // Otherwise the view moves just enough to keep the border: from 100, with width 320,
        // border 32 and target 440, it goes to 440 + 32 - 320 = 152.
        if (w <= 2 * b) return t - w / 2;
        if (vx > t - b) return t - b;
        if (t + b > vx + w) return t + b - w;
        return vx;
    };
    float nx = follow(viewX, viewW, borderX, tx);
    float ny = follow(viewY, viewH, borderY, ty);
    nx = std::max(0.0f, nx);
    // The far edge is limited last and wins: a 400-wide view in a 300-wide room ends at -100.
    if (nx + viewW > float(rw)) nx = float(rw) - viewW;
    ny = std::max(0.0f, ny);
    if (ny + viewH > float(rh)) ny = float(rh) - viewH;
    auto limit = [](float from, float to, float speed) {
        // A negative speed jumps straight to the goal and 0 holds the view still; with speed 4,
        // going from 100 to 130 stops at 104. The limit comes after the room clamp, so a view that
        // starts outside the room returns at this pace.
        if (speed < 0) return to;
        if (to > from + speed) return from + speed;
        if (to < from - speed) return from - speed;
        return to;
    };
    viewX = limit(viewX, nx, speedX);
    viewY = limit(viewY, ny, speedY);
    Rebuild();
}

// The id, follow settings, target and scripts remain the receiver's own.
void CCamera::CopyFrom(const CCamera& o) {
    projection = o.projection; view = o.view; viewProj = o.viewProj;
    invProjection = o.invProjection; invView = o.invView; invViewProj = o.invViewProj;
    viewX = o.viewX; viewY = o.viewY; viewW = o.viewW; viewH = o.viewH;
    angle = o.angle;
}

// 112 values in a fixed order, 448 bytes through CameraStreamBuffer. ReadFromBuffer must match it
// value for value, or every later camera in the stream is misread.
void CCamera::WriteToBuffer(CameraBuffer& b) const {
    b.Write(CAMERA_BUFFER_S32, id);
    for (const SMatrix* m : {&projection, &view, &viewProj, &invProjection, &invView, &invViewProj})
        for (int i = 0; i < 16; ++i) b.Write(CAMERA_BUFFER_F32, m->m[i / 4][i % 4]);
    for (float f : {viewX, viewY, viewW, viewH, speedX, speedY, borderX, borderY, angle}) b.Write(CAMERA_BUFFER_F32, f);
    for (int32_t v : {target, beginScript, endScript, updateScript}) b.Write(CAMERA_BUFFER_S32, v);
    b.Write(CAMERA_BUFFER_S32, is2D ? 1 : 0);
    b.Write(CAMERA_BUFFER_S32, dirty ? 1 : 0);
}

// The inverses are read as stored, not recomputed. The caller has to check Failed afterwards,
// since values past the end of a CameraStreamBuffer arrive as 0.
void CCamera::ReadFromBuffer(CameraBuffer& b) {
    id = int32_t(b.Read(CAMERA_BUFFER_S32));
    for (SMatrix* m : {&projection, &view, &viewProj, &invProjection, &invView, &invViewProj})
        for (int i = 0; i < 16; ++i) m->m[i / 4][i % 4] = float(b.Read(CAMERA_BUFFER_F32));
    for (float* f : {&viewX, &viewY, &viewW, &viewH, &speedX, &speedY, &borderX, &borderY, &angle})
        *f = float(b.Read(CAMERA_BUFFER_F32));
    for (int32_t* v : {&target, &beginScript, &endScript, &updateScript}) *v = int32_t(b.Read(CAMERA_BUFFER_S32));
    is2D = b.Read(CAMERA_BUFFER_S32) != 0 ? 1 : 0;
    dirty = b.Read(CAMERA_BUFFER_S32) != 0 ? 1 : 0;
}

CCameraManager::CCameraManager() = default;
CCameraManager::~CCameraManager() { Clear(); }

namespace {
// The next camera id; once a loaded game has used them up (ids come from the saved file), the lowest
// id no camera holds, found in the id-ordered array.
int32_t TakeId(int32_t& next, const std::vector<CCamera*>& cameras) {
    // The counter stops at INT32_MAX and never hands that value out. After that, ids 0, 1 and 3 in
    // use give 2; the search depends on the array's order.
    if (next < INT32_MAX) return next++;
    int32_t id = 0;
    for (const CCamera* e : cameras) {
        if (e->id == id) ++id;
        else if (e->id > id) break;
    }
    return id;
}
}  // namespace

CCamera* CCameraManager::Append(CCamera* c) {
    // Ids only grow, so appending keeps the array ordered; a loaded camera may carry any id.
    auto at = std::upper_bound(m_cameras.begin(), m_cameras.end(), c->id,
                               [](int32_t id, const CCamera* e) { return id < e->id; });
    // Inserting can shift the index kept in m_lastHit; Find compares the id there before using it,
    // so a stale index costs only a search.
    m_cameras.insert(at, c);
    return c;
}

CCamera* CCameraManager::Create() {
    CCamera* c = new CCamera();
    c->id = TakeId(m_nextId, m_cameras);
    return Append(c);
}

CCamera* CCameraManager::CreateFromRoomView(const CameraViewDesc& v) {
    CCamera* c = Create();
    c->viewX = v.x; c->viewY = v.y; c->viewW = v.w; c->viewH = v.h;
    c->speedX = v.speedX; c->speedY = v.speedY; c->borderX = v.borderX; c->borderY = v.borderY;
    c->target = v.target;
    c->angle = 0;
    // Builds directly instead of through Rebuild, because a room view always starts orthographic.
    c->BuildOrthographic(v.x + v.w * 0.5f, v.y + v.h * 0.5f);
    return c;
}

CCamera* CCameraManager::Clone(int32_t id) {
    CCamera* src = Find(id);
    if (!src) return nullptr;
    // src stays valid although the array may grow, since the array holds pointers and the cameras
    // themselves do not move.
    CCamera* c = Create();
    c->viewX = src->viewX; c->viewY = src->viewY; c->viewW = src->viewW; c->viewH = src->viewH;
    c->speedX = src->speedX; c->speedY = src->speedY; c->borderX = src->borderX; c->borderY = src->borderY;
    c->angle = src->angle; c->target = src->target;
    c->beginScript = src->beginScript; c->endScript = src->endScript; c->updateScript = src->updateScript;
    c->SetViewMatrix(&src->view.m[0][0]);
    c->SetProjMatrix(&src->projection.m[0][0]);
    c->dirty = src->dirty;
    return c;
}

// Tries the slots, then the last hit, then the ordered array, where the first larger id ends the
// search. Slots are dereferenced here, so none may point at a deleted camera.
CCamera* CCameraManager::Find(int32_t id) {
    for (CCamera* c : m_slots)
        if (c && c->id == id) return c;
    if (id < 0) return nullptr;
    if (m_lastHit >= 0 && m_lastHit < int(m_cameras.size()) && m_cameras[m_lastHit]->id == id)
        return m_cameras[m_lastHit];
    for (int i = 0; i < int(m_cameras.size()); ++i) {
        if (m_cameras[i]->id > id) break;
        if (m_cameras[i]->id == id) {
            m_lastHit = i;
            return m_cameras[i];
        }
    }
    return nullptr;
}

void CCameraManager::Destroy(int32_t id) {
    for (size_t i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras[i]->id != id) continue;
        CCamera* c = m_cameras[i];
        m_cameras.erase(m_cameras.begin() + long(i));
        if (m_active == c) m_active = nullptr;
        delete c;
        m_lastHit = -1;
        // Emptied before the refresh because its Find calls would otherwise read the deleted
        // camera through a slot.
        for (CCamera*& s : m_slots) s = nullptr;
        RefreshViewSlots();
        return;
    }
}

CCamera* CCameraManager::SetActive(int32_t id) {
    m_active = Find(id);
    return m_active;
}

void CCameraManager::RefreshViewSlots() {
    for (CCamera*& s : m_slots) s = nullptr;
    m_slots[0] = m_default >= 0 ? Find(m_default) : nullptr;
    for (int i = 0; i < 8; ++i) {
        const int32_t id = m_viewCameras[i];
        // An id without a camera leaves its slot null but stays in m_viewCameras, so a later
        // refresh can still fill it.
        m_slots[1 + i] = id >= 0 ? Find(id) : nullptr;
    }
}

void CCameraManager::SetViewCameras(const int32_t ids[8]) {
    for (int i = 0; i < 8; ++i) m_viewCameras[i] = ids[i];
    RefreshViewSlots();
}

// Restarts ids at 0 but keeps the default and the view ids; their slots stay null until the next
// refresh.
void CCameraManager::Clear() {
    for (CCamera* c : m_cameras) delete c;
    m_cameras.clear();
    m_nextId = 0;
    m_active = nullptr;
    m_lastHit = -1;
    for (CCamera*& s : m_slots) s = nullptr;
}

void CCameraManager::WriteToBuffer(CameraBuffer& b) const {
    b.Write(CAMERA_BUFFER_S32, double(m_cameras.size()));
    for (const CCamera* c : m_cameras) {
        b.Write(CAMERA_BUFFER_S32, 1);
        c->WriteToBuffer(b);
    }
}

bool CCameraManager::ReadFromBuffer(CameraBuffer& b) {
    while (!m_cameras.empty()) Destroy(m_cameras.back()->id);
    const int32_t n = int32_t(b.Read(CAMERA_BUFFER_S32));
    // The count comes from the stream, so the failure test is what ends the loop when the count
    // exceeds the data.
    for (int32_t i = 0; i < n && !b.Failed(); ++i) {
        if (b.Read(CAMERA_BUFFER_S32) == 0) continue;
        CCamera* c = new CCamera();
        c->ReadFromBuffer(b);
        if (b.Failed()) {
            delete c;
            break;
        }
        // Negative and duplicate ids are replaced, and INT32_MAX is too, because adding 1 to it
        // below would overflow.
        if (c->id < 0 || c->id == INT32_MAX || Find(c->id)) {
            c->id = TakeId(m_nextId, m_cameras);
        } else {
            // Later cameras never take an id a loaded one holds.
            m_nextId = std::max(m_nextId, c->id + 1);
        }
        Append(c);
    }
    m_lastHit = -1;
    RefreshViewSlots();
    return true;
}

// Takes ownership of the staged cameras. The old ones are destroyed singly because Clear would
// reset m_nextId; with counters 12 here and 7 staged, the next id stays 12.
void CCameraManager::TakeFrom(CCameraManager& staged) {
    while (!m_cameras.empty()) Destroy(m_cameras.back()->id);
    m_cameras = std::move(staged.m_cameras);
    // Must be empty before staged.Clear(), which deletes whatever it still lists; staged.m_nextId
    // is likewise read before Clear zeroes it.
    staged.m_cameras.clear();
    m_nextId = std::max(m_nextId, staged.m_nextId);
    staged.Clear();
    m_active = nullptr;
    m_lastHit = -1;
    RefreshViewSlots();
}

void CameraStreamBuffer::Write(int type, double value) {
    if (type == CAMERA_BUFFER_F32) {
        const float f = float(value);
        m_stream.Write(&f, 4);
    } else {
        const int32_t v = int32_t(value);
        m_stream.Write(&v, 4);
    }
}

double CameraStreamBuffer::Read(int type) {
    uint8_t bytes[4];
    // Failure is sticky: after one short read, each later read returns 0 without touching the
    // stream.
    if (m_failed || m_stream.Read(bytes, 4) != 4) {
        m_failed = true;
        return 0;
    }
    if (type == CAMERA_BUFFER_F32) {
        float f;
        std::memcpy(&f, bytes, 4);
        return f;
    }
    int32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}
