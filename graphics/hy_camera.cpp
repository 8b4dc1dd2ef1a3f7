/*
 * Keeps a view camera as one target and up-vector record and derives the view matrix, screen
 * projections and culling tests from it. Cameras that arrive in another form, from an image, a
 * caller or a motion, are converted into that record, and edits mark the matrix stale so that it
 * is rebuilt when next asked for. A mirror or an offset motion is written straight into the matrix
 * with the stale mark cleared, so it lasts until the next edit that sets the mark. The container
 * classes own these objects and mostly forward to them, giving neutral results when creation
 * failed. Motions keep pointers into their image, which have to be shifted when the image moves.
 */
#include "graphics/hy_camera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "model/DrawObj/nnimage.h"
#include "model/System/nnsystem.h"
#include "system/iz_const.h"
#include "system/iz_error.h"

namespace {

// The tags are the four characters read as a little-endian word, so 'N' (0x4E) is the lowest byte.
const uint32_t TAG_NLCA = 0x41434C4Eu;  // "NLCA"
const uint32_t TAG_NLMC = 0x434D4C4Eu;  // "NLMC"

const int DEFAULT_FOVY = 8191;
const uint32_t DEFAULT_ASPECT_BITS = 0x3FAAAAABu;  // 4:3
const float DEFAULT_NEAR = 1.0f;
const float DEFAULT_FAR = 10000.0f;
// Smallest focus scale and view depth that _projectViewPoint will divide by.
const float PROJECTION_EPSILON = 0.000001f;

const float UP_FALLBACK[4] = {0.0f, 1.0f, 0.0f, 1.0f};

const KfVectorNNGL* _hyCameraZeroPoint() { return reinterpret_cast<const KfVectorNNGL*>(IZ_ZERO_VECTOR); }
const KfVectorNNGL* _hyCameraUpFallback() { return reinterpret_cast<const KfVectorNNGL*>(UP_FALLBACK); }

// The camera forms that _convert accepts; a camera of another type leaves the record as it was.
bool _hyCameraKnownType(uint32_t type) {
    return type == NNE_CAMERATYPE_TARGET_ROLL || type == NNE_CAMERATYPE_TARGET_UPVECTOR ||
           type == NNE_CAMERATYPE_TARGET_UPTARGET || type == NNE_CAMERATYPE_ROTATION;
}

// The screen of the current render environment, used when a test is given none.
HyScreen* _hyCameraCurrentScreen() { return _hy_env_current ? _hy_env_current->m_screen : nullptr; }

// What the projection needs of a screen: centre, draw rectangle, the focus
// scale and the pixel distance F at which the rectangle's height spans fovy.
struct HyScreenFrame {
    float cx, cy;
    float x0, y0, x1, y1;
    float focusScale;
    float focus;
};

// Fills f from the given screen, or from the current environment's when it is null. Returns 0 with
// f unfilled when neither exists, so callers must test the result first.
int _hyCameraScreenFrame(HyScreen* screen, int fovy, HyScreenFrame* f) {
    if (screen == nullptr) {
        screen = _hyCameraCurrentScreen();
    }
    if (screen == nullptr) {
        return 0;
    }
    screen->GetCenter(&f->cx, &f->cy);
    screen->GetRect(&f->x0, &f->y0, &f->x1, &f->y1);
    f->focusScale = nnGetScreenFocusScale();
    const float t = KfTan(fovy / 2);
    // Half the height divided by F is the tangent of half the view angle. A rectangle 480 high
    // with a half-angle tangent of 0.5 gives F = 480 / (2 * 0.5) = 480 pixels.
    f->focus = (f->y1 - f->y0) / (2.0f * t);
    return 1;
}

bool _hyCameraInImage(const void* at, size_t bytes, const void* image, size_t size) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(at);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(image);
    // The offset is tested against size before it is subtracted, so the unsigned remainder cannot
    // wrap. With size 100, a block of 8 bytes at offset 96 fails because just 4 bytes remain.
    return p % 4 == 0 && p >= begin && p - begin <= size && size - (p - begin) >= bytes;
}

// Relocates a camera or camera-motion image and finds its first "NLCA" record
// and, when motion is given, its first "NLMC" record. An image whose chunks do
// not all lie inside size is refused whole; a record, or a camera's data, that
// does not lie wholly inside the image is left out. Reasons are printed.
void _hyCameraReadImage(void* data, size_t size, NNS_CAMERAPTR** camera, NNS_MOTION** motion) {
    *camera = nullptr;
    // A null motion means the caller wants the camera alone; the search below then looks for the
    // first tag only.
    if (motion) {
        *motion = nullptr;
    }
    if (data == nullptr) {
        return;
    }
    size = HyNnGetResourceSizeChecked(data, size);
    // The pointers stored in the image have to be resolved before found->camera is followed below.
    if (size == 0 || HyNnBinResolvePointerChecked(data, size) == nullptr) {
        return;
    }
    const uint32_t tags[2] = {TAG_NLCA, TAG_NLMC};
    const size_t sizes[2] = {sizeof(NNS_CAMERAPTR), sizeof(NNS_MOTION)};
    void* records[2] = {nullptr, nullptr};
    HyNnFindChunkRecords(data, size, tags, sizes, records, motion ? 2 : 1);
    if (auto* found = static_cast<NNS_CAMERAPTR*>(records[0])) {
        // The record itself is tested first, because its type and data pointer are read for the
        // second test. The size needed for the data depends on the camera type.
        if (_hyCameraInImage(found, sizeof(*found), data, size) &&
            _hyCameraInImage(found->camera, nnEstimateCameraBufferSize(found->type), data, size)) {
            *camera = found;
        } else {
            IzErrorPrint("HyCamera: the \"NLCA\" camera's data lies outside the image.");
        }
    }
    // The motion is judged apart from the camera, so an image can yield either one without the
    // other.
    if (motion && records[1]) {
        auto* found = static_cast<NNS_MOTION*>(records[1]);
        if (nnCheckMotionImage(found, data, size)) {
            *motion = found;
        }
    }
}

}  // namespace

HyNnCameraMotion::HyNnCameraMotion(void* data) : m_camera(nullptr), m_motion(nullptr) { SetUp(data); }

HyNnCameraMotion::HyNnCameraMotion(void* data, size_t size) : m_camera(nullptr), m_motion(nullptr) {
    SetUp(data, size);
}

// The records lie inside the caller's image, so the pointers are dropped and nothing is freed.
HyNnCameraMotion::~HyNnCameraMotion() {
    m_camera = nullptr;
    m_motion = nullptr;
}

// Takes the length from the image itself, so it suits images known to be whole. Null becomes size
// 0, which clears both pointers.
int HyNnCameraMotion::SetUp(void* data) { return SetUp(data, data ? HyNnGetResourceSize(data) : 0); }

// Returns 1 even when nothing was found; whether the image was usable shows in GetCamera and
// GetMotion being non-null.
int HyNnCameraMotion::SetUp(void* data, size_t size) {
    _hyCameraReadImage(data, size, &m_camera, &m_motion);
    return 1;
}

int HyNnCameraMotion::Cleanup() {
    m_camera = nullptr;
    m_motion = nullptr;
    return 0;
}

// Call it once the bytes are at newImage, since the pointers stored in the image are corrected
// there. The two members then move by the same distance: from 0x1000 to 0x3000 the delta is
// 0x2000, and a camera at 0x1040 becomes 0x3040. If neither record was found, the image is left
// untouched.
void HyNnCameraMotion::_rebase(const void* oldImage, void* newImage) {
    if (m_camera == nullptr && m_motion == nullptr) {
        return;
    }
    const intptr_t delta = static_cast<uint8_t*>(newImage) - static_cast<const uint8_t*>(oldImage);
    HyNnBinRebasePointer(newImage, delta);
    if (m_camera) {
        m_camera = reinterpret_cast<NNS_CAMERAPTR*>(reinterpret_cast<uint8_t*>(m_camera) + delta);
    }
    if (m_motion) {
        m_motion = reinterpret_cast<NNS_MOTION*>(reinterpret_cast<uint8_t*>(m_motion) + delta);
    }
}

HyNnCamera::HyNnCamera() { _setDefaults(); }

// The defaults come first because CopyCamera does nothing for a null source, which then gives a
// default camera.
HyNnCamera::HyNnCamera(const HyNnCamera* source) {
    _setDefaults();
    CopyCamera(source);
}

HyNnCamera::HyNnCamera(const KfVectorNNGL* position, const KfVectorNNGL* target, int roll) {
    _setDefaults();
    if (position) {
        SetPosition(position->x, position->y, position->z);
    }
    if (target) {
        SetTarget(target->x, target->y, target->z);
    }
    // The roll comes last: SetRoll works out the up vector from the position and target, so both
    // must be final. A null position or target keeps its default.
    SetRoll(roll);
}

HyNnCamera::HyNnCamera(void* data) {
    _setDefaults();
    // The result is not looked at; if the image has no usable camera, the defaults above remain.
    SetUp(data);
}

HyNnCamera::~HyNnCamera() {}

void HyNnCamera::_setDefaults() {
    static_assert(sizeof(NNS_CAMERA_TARGET_UPVECTOR) == 14 * 4, "the record is 14 words");
    m_camera.type = NNE_CAMERATYPE_TARGET_UPVECTOR;
    // The descriptor points at this object's own record, so it must not be copied from one camera
    // to another.
    m_camera.camera = &m_record;
    m_record.user = 0;
    m_record.fovy = DEFAULT_FOVY;
    std::memcpy(&m_record.aspect, &DEFAULT_ASPECT_BITS, sizeof(float));
    m_record.znear = DEFAULT_NEAR;
    m_record.zfar = DEFAULT_FAR;
    m_record.position = {0.0f, 0.0f, 0.0f};
    m_record.target = {0.0f, 0.0f, 1.0f};
    m_record.up_vector = {0.0f, 1.0f, 0.0f};
    KfUnitMatrix(&m_matrix);
    m_roll = 0;
    // Besides the roll, this fills the cached points and marks the unit matrix above as stale, so
    // the first GetMatrix builds a real view.
    SetRoll(0);
}

// Copies the record's three-component points into the four-component vectors that the getters hand
// out, with w = 1. Code that changes the record calls this, so pointers returned earlier show the
// new values.
void HyNnCamera::_refreshCaches() {
    const NNS_CAMERA_TARGET_UPVECTOR* r = GetRecord();
    if (r == nullptr) {
        return;
    }
    m_position.x = r->position.x;
    m_position.y = r->position.y;
    m_position.z = r->position.z;
    m_position.w = 1.0f;
    m_target.x = r->target.x;
    m_target.y = r->target.y;
    m_target.z = r->target.z;
    m_target.w = 1.0f;
    m_upVector.x = r->up_vector.x;
    m_upVector.y = r->up_vector.y;
    m_upVector.z = r->up_vector.z;
    m_upVector.w = 1.0f;
}

// Builds the view matrix from the record when an edit has marked it stale. While the mark is clear
// the matrix is left alone, which is what lets a mirrored or offset matrix survive repeated reads.
void HyNnCamera::_rebuildIfDirty() {
    if (m_dirty && GetRecord()) {
        nnMakeCameraPointerViewMatrix(&m_matrix, &m_camera);
        m_dirty = 0;
    }
}

// Rewrites m_record from a camera of any known form. An unknown type or null data returns 0 and
// leaves the record unchanged; the callers here ignore that and carry on with the old values.
int HyNnCamera::_convert(const NNS_CAMERAPTR* camera) {
    if (!_hyCameraKnownType(camera->type) || camera->camera == nullptr) {
        return 0;
    }
    nnConvertCameraPointerUpVectorCamera(&m_record, camera);
    return 1;
}

int HyNnCamera::SetUp(void* data) { return SetUp(data, data ? HyNnGetResourceSize(data) : 0); }

// Copies the image's first camera into the record, so no pointer into the image is kept
// afterwards. On failure it prints a message, returns 0 and leaves the camera as it was.
int HyNnCamera::SetUp(void* data, size_t size) {
    NNS_CAMERAPTR* camera = nullptr;
    _hyCameraReadImage(data, size, &camera, nullptr);
    if (camera == nullptr) {
        IzErrorPrint("HyNnCamera: the image holds no usable \"NLCA\" camera.");
        return 0;
    }
    // The record has an up vector but no roll field, so the roll number is saved here before
    // conversion. The other camera forms leave m_roll at its earlier value.
    if (camera->type == NNE_CAMERATYPE_TARGET_ROLL) {
        m_roll = static_cast<const NNS_CAMERA_TARGET_ROLL*>(camera->camera)->roll;
    }
    _convert(camera);
    _refreshCaches();
    m_dirty = 1;
    return 1;
}

void HyNnCamera::CopyCamera(const HyNnCamera* source) {
    if (source == nullptr || source == this) {
        return;
    }
    // The type is copied but not the data pointer, which must go on naming this object's m_record.
    m_camera.type = source->m_camera.type;
    m_position = source->m_position;
    m_target = source->m_target;
    m_upVector = source->m_upVector;
    // The matrix travels together with m_dirty below, so a source whose matrix holds a mirror or
    // offset passes it on instead of having it rebuilt away.
    m_matrix = source->m_matrix;
    _convert(&source->m_camera);
    m_roll = source->m_roll;
    m_dirty = source->m_dirty;
}

void HyNnCamera::SetCamera(unsigned type, const void* data) {
    if (data == nullptr) {
        IzErrorPrint("HyNnCamera::SetCamera: no camera data.");
        return;
    }
    // The cast is there because the descriptor's data pointer is not const; the caller's data is
    // only the source of the conversion.
    const NNS_CAMERAPTR source = {type, const_cast<void*>(data)};
    if (type == NNE_CAMERATYPE_TARGET_ROLL) {
        m_roll = static_cast<const NNS_CAMERA_TARGET_ROLL*>(data)->roll;
    }
    _convert(&source);
    _refreshCaches();
    m_dirty = 1;
}

// Returns a pointer to the member matrix, so a later edit followed by another read changes what
// the caller sees. Take a copy to keep one frame's view.
const KfMatrixNNGL* HyNnCamera::GetMatrix() {
    if (GetRecord() == nullptr) {
        return nullptr;
    }
    _rebuildIfDirty();
    return &m_matrix;
}

// With no record, out is left untouched.
void HyNnCamera::GetMatrix(KfMatrixNNGL* out) {
    if (const KfMatrixNNGL* m = GetMatrix()) {
        *out = *m;
    }
}

// Moves the eye alone; the target, up vector and m_roll stay as they are. Like the other edits
// that set m_dirty, it discards a mirror or offset held in the matrix.
void HyNnCamera::SetPosition(float x, float y, float z) {
    m_record.position = {x, y, z};
    m_dirty = 1;
    _refreshCaches();
}

void HyNnCamera::SetTarget(float x, float y, float z) {
    m_record.target = {x, y, z};
    m_dirty = 1;
    _refreshCaches();
}

void HyNnCamera::SetUpVector(float x, float y, float z) {
    m_record.up_vector = {x, y, z};
    m_dirty = 1;
    _refreshCaches();
}

// Returns a pointer to this camera's cached point, or to a shared zero constant when there is no
// record. The next edit overwrites the cached point.
const KfVectorNNGL* HyNnCamera::GetPosition() {
    if (GetRecord() == nullptr) {
        return _hyCameraZeroPoint();
    }
    _refreshCaches();
    return &m_position;
}

const KfVectorNNGL* HyNnCamera::GetTarget() {
    if (GetRecord() == nullptr) {
        return _hyCameraZeroPoint();
    }
    _refreshCaches();
    return &m_target;
}

const KfVectorNNGL* HyNnCamera::GetUpVector() {
    if (GetRecord() == nullptr) {
        return _hyCameraUpFallback();
    }
    _refreshCaches();
    return &m_upVector;
}

void HyNnCamera::GetPosition(KfVectorNNGL* out) { *out = *GetPosition(); }
void HyNnCamera::GetTarget(KfVectorNNGL* out) { *out = *GetTarget(); }
void HyNnCamera::GetUpVector(KfVectorNNGL* out) { *out = *GetUpVector(); }

// The lens setters leave m_dirty alone because the view matrix does not depend on them. The
// projection and sphere tests read these values straight from the record.
void HyNnCamera::SetFovy(int fovy) { m_record.fovy = fovy; }
int HyNnCamera::GetFovy() const { return m_record.fovy; }
void HyNnCamera::SetAspect(float aspect) { m_record.aspect = aspect; }
float HyNnCamera::GetAspect() const { return m_record.aspect; }
void HyNnCamera::SetZNear(float zNear) { m_record.znear = zNear; }
float HyNnCamera::GetZNear() const { return m_record.znear; }
void HyNnCamera::SetZFar(float zFar) { m_record.zfar = zFar; }
float HyNnCamera::GetZFar() const { return m_record.zfar; }

// Sets an absolute roll. The current lens, position and target are rebuilt as a target-and-roll
// camera, and converting that back replaces the up vector, so one given through SetUpVector is
// lost. The separate local also keeps the conversion from reading the record it is writing.
void HyNnCamera::SetRoll(int roll) {
    NNS_CAMERA_TARGET_ROLL level;
    level.user = m_record.user;
    level.fovy = m_record.fovy;
    level.aspect = m_record.aspect;
    level.znear = m_record.znear;
    level.zfar = m_record.zfar;
    level.position = m_record.position;
    level.target = m_record.target;
    level.roll = roll;
    const NNS_CAMERAPTR source = {NNE_CAMERATYPE_TARGET_ROLL, &level};
    _convert(&source);
    m_roll = roll;
    m_dirty = 1;
    _refreshCaches();
}

// Turns the present up vector by angle, where SetRoll would derive a new one.
void HyNnCamera::AddRoll(int angle) {
    nnRollUpVectorCamera(&m_record, angle);
    // Added as unsigned so that overflow wraps instead of being undefined: 0x7FFFFFFF plus 1
    // becomes the most negative value.
    m_roll = int32_t(uint32_t(m_roll) + uint32_t(angle));
    m_dirty = 1;
    _refreshCaches();
}

int HyNnCamera::GetRoll() const { return m_roll; }

// Turns about the target by y first, then x, then rolls by z. The order matters because rotations
// about different axes do not commute. Only z is added to m_roll.
void HyNnCamera::RotateTarget(int x, int y, int z) {
    nnRotateUpVectorCameraLevelAroundTarget(&m_record, y);
    nnRotateUpVectorCameraAroundTargetV(&m_record, x);
    m_dirty = 1;
    _refreshCaches();
    AddRoll(z);
}

// Moves along the world axes. Moving both points keeps the direction of view, while moving one
// alone turns or stretches the line of sight.
void HyNnCamera::Translate(float x, float y, float z, unsigned movePosition, unsigned moveTarget) {
    if (movePosition) {
        m_record.position.x += x;
        m_record.position.y += y;
        m_record.position.z += z;
    }
    if (moveTarget) {
        m_record.target.x += x;
        m_record.target.y += y;
        m_record.target.z += z;
    }
    m_dirty = 1;
    _refreshCaches();
}

void HyNnCamera::TranslateLocal(float x, float y, float z, unsigned movePosition, unsigned moveTarget) {
    // The move is made on a copy with both points, and only the chosen ones are taken back, so
    // moving one point still uses the axes of the unmoved camera.
    NNS_CAMERA_TARGET_UPVECTOR moved = m_record;
    nnMoveUpVectorCameraLocal(&moved, x, y, z);
    if (movePosition) {
        m_record.position = moved.position;
    }
    if (moveTarget) {
        m_record.target = moved.target;
    }
    m_dirty = 1;
    _refreshCaches();
}

// Brings a world point into view space, where the camera looks along negative z, after making sure
// the matrix is current. A mirror or offset in the matrix therefore affects the tests too.
void HyNnCamera::_viewPoint(KfVectorNNGL* p, const KfVectorNNGL* point) {
    _rebuildIfDirty();
    const KfMatrixNNGL view = m_matrix;
    KfCalcPoint(p, &view, point);
}

// Projects a view-space point to pixels. The return value says whether a screen was found; inside
// says separately whether the point falls in the draw rectangle, edges included.
int HyNnCamera::_projectViewPoint(const KfVectorNNGL* p, HyScreen* screen, float* sx, float* sy, int* inside) {
    HyScreenFrame f;
    if (!_hyCameraScreenFrame(screen, m_record.fovy, &f)) {
        return 0;
    }
    // A focus scale too small to divide by is treated as 1.
    const float inv = f.focusScale > PROJECTION_EPSILON ? 1.0f / f.focusScale : 1.0f;
    // Visible points have negative z, hence the minus for x, and the plus for y makes upward
    // points land higher on screen. With centre (320, 240), F = 480 and inv = 1, the point (1, 1,
    // -10) gives x = 320 + 48 = 368 and y = 240 - 48 = 192. Close to zero depth the division is
    // left out.
    if (KfAbs(p->z) > PROJECTION_EPSILON) {
        *sx = f.cx - inv * (f.focus * p->x / p->z);
        *sy = f.cy + inv * (f.focus * p->y / p->z);
    } else {
        *sx = f.cx - inv * f.focus * p->x;
        *sy = f.cy + inv * f.focus * p->y;
    }
    *inside = f.x0 <= *sx && *sx <= f.x1 && f.y0 <= *sy && *sy <= f.y1;
    return 1;
}

// Returns 1 when the sphere may be visible. The test is made in the camera's own view, whichever
// matrix is passed.
int HyNnCamera::CheckInnerSphere(const KfMatrixNNGL*, const KfVectorNNGL* centre, float radius, HyScreen* screen) {
    KfVectorNNGL p;
    _viewPoint(&p, centre);
    // p.z - radius is the far side of the sphere and p.z + radius the near side, so it is rejected
    // only if wholly in front of the near plane or wholly past the far one. With znear 1 and
    // radius 2, a centre at z = 0 has its far side at -2 and is kept.
    if (p.z - radius > -m_record.znear || -m_record.zfar > p.z + radius) {
        return 0;
    }
    HyScreenFrame f;
    if (!_hyCameraScreenFrame(screen, m_record.fovy, &f)) {
        return 0;
    }
    // Uses the depth of the sphere's far side, the smallest magnification, which leans towards
    // keeping the sphere. With z = -10 and radius 2, s is 1/12. Given a positive znear, the test
    // above keeps the divisor below zero.
    const float s = -1.0f / (p.z - radius);
    const float kx = m_record.aspect * f.focusScale * f.focus * s;
    const float ky = -f.focus * s;
    // Each limit is compared with the opposite edge of the sphere, so one that straddles a side is
    // kept. ky is negative because screen y grows downwards: p.y - radius gives the lowest edge on
    // screen.
    if (f.y0 > f.cy + ky * (p.y - radius) || f.cy + ky * (p.y + radius) > f.y1 ||
        f.x0 > f.cx + kx * (p.x + radius) || f.cx + kx * (p.x - radius) > f.x1) {
        return 0;
    }
    return 1;
}

int HyNnCamera::CheckInnerProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, HyScreen* screen) {
    float x, y;
    return CalculateProjection(matrix, point, &x, &y, screen);
}

int HyNnCamera::CalculateProjection(const KfMatrixNNGL*, const KfVectorNNGL* point, float* x, float* y,
                                    HyScreen* screen) {
    KfVectorNNGL p;
    _viewPoint(&p, point);
    // Points nearer than the near plane or past the far one return 0 with x and y untouched. A
    // point exactly on either plane passes.
    if (p.z > -m_record.znear || -m_record.zfar > p.z) {
        return 0;
    }
    float sx, sy;
    int inside;
    if (!_projectViewPoint(&p, screen, &sx, &sy, &inside)) {
        return 0;
    }
    *x = sx;
    *y = sy;
    // By now x and y are written, even for a point outside the rectangle, so a result of 0 does
    // not by itself mean that they are unset.
    return inside;
}

int HyNnCamera::CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, KfVectorNNGL* out,
                                    HyScreen* screen) {
    // Zeroed because the other overload may return without writing them; out is then (0, 0, 0).
    float x = 0.0f, y = 0.0f;
    const int inside = CalculateProjection(matrix, point, &x, &y, screen);
    out->Set(x, y, 0.0f);
    return inside;
}

// Folds a reflection in the plane ax + by + cz + d = 0 into the view matrix. The record is not
// changed, so the getters still return the unmirrored position and target.
int HyNnCamera::SetMirrorMatrix(float a, float b, float c, float d) {
    const float e = a * a + b * b + c * c;
    // Written as a negated comparison so that a NaN normal is refused along with a zero one.
    if (!(e > 0.0f)) {
        IzErrorPrint("HyNnCamera::SetMirrorMatrix: the plane has no normal.");
        return 0;
    }
    // Scaled to a unit normal, so that any normal length gives a reflection.
    const float k = 1.0f / std::sqrt(e);
    // d is scaled with the normal so that the plane stays where it was: (0, 2, 0, -6) becomes (0,
    // 1, 0, -3), still y = 3.
    a *= k;
    b *= k;
    c *= k;
    d *= k;
    NNS_MTX44 r;
    float* m = r.m;
    // The upper 3x3 part is the identity minus twice the normal's product with itself, and
    // elements 12 to 14 are the shift, -2d times the normal. For (0, 1, 0, -3), m[5] is -1 and
    // m[13] is 6, so y = 1 maps to 5, its mirror image across y = 3.
    m[0] = 1.0f - 2.0f * a * a;
    m[5] = 1.0f - 2.0f * b * b;
    m[10] = 1.0f - 2.0f * c * c;
    m[1] = m[4] = -2.0f * a * b;
    m[2] = m[8] = -2.0f * a * c;
    m[6] = m[9] = -2.0f * b * c;
    m[12] = -2.0f * a * d;
    m[13] = -2.0f * b * d;
    m[14] = -2.0f * c * d;
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    nnMultiplyMatrix(&m_matrix, &m_matrix, &r);
    // With the mark clear, the next GetMatrix returns the mirrored view instead of rebuilding over
    // it.
    m_dirty = 0;
    return 1;
}

// The record never held the reflection, so a rebuild from it restores the plain view.
void HyNnCamera::ResetMirrorMatrix() { m_dirty = 1; }

// Evaluates the motion at frame into the caller's result. Returns 0 with result unfilled unless
// both a camera and a motion were found in the image.
int HyNnCamera::_evaluate(NNS_CAMERA_COPY* result, const HyNnCameraMotion* motion, float frame) {
    if (motion == nullptr || motion->GetCamera() == nullptr || motion->GetMotion() == nullptr) {
        return 0;
    }
    nnCalcCameraMotion(&result->ptr, motion->GetCamera(), motion->GetMotion(), frame);
    return 1;
}

// Replaces the whole camera with the motion's camera at frame, where ExecOffsetMotion keeps the
// record and changes the matrix alone.
int HyNnCamera::ExecMotion(const HyNnCameraMotion* motion, float frame, unsigned keepAspect) {
    NNS_CAMERA_COPY result;
    if (!_evaluate(&result, motion, frame)) {
        return 0;
    }
    const float aspect = m_record.aspect;
    if (result.ptr.type == NNE_CAMERATYPE_TARGET_ROLL) {
        m_roll = static_cast<const NNS_CAMERA_TARGET_ROLL*>(result.ptr.camera)->roll;
    }
    _convert(&result.ptr);
    _refreshCaches();
    m_dirty = 1;
    if (keepAspect) {
        // The conversion overwrote the aspect, so the value saved before it is put back, for a
        // caller whose aspect follows the screen and not the motion.
        m_record.aspect = aspect;
    }
    return 1;
}

int HyNnCamera::ExecOffsetMotion(const HyNnCameraMotion* motion, float frame) {
    NNS_CAMERA_COPY result;
    if (!_evaluate(&result, motion, frame)) {
        return 0;
    }
    // Forces a rebuild from the record, so that each call offsets the plain view and offsets from
    // earlier frames do not pile up.
    m_dirty = 1;
    _rebuildIfDirty();
    NNS_MTX44 offset;
    nnMakeUnitMatrix(&offset);
    nnMakeCameraPointerViewMatrix(&offset, &result.ptr);
    // The motion's view is combined with the camera's own view in the matrix alone; the position,
    // target and roll getters do not show it.
    nnMultiplyMatrix(&m_matrix, &offset, &m_matrix);
    m_dirty = 0;
    return 1;
}

HyCamera::HyCamera() : HyContainer(nullptr), m_camera(nullptr) {
    if (!TestStatus(IZ_STATUS_ERROR)) {
        _adopt(new (std::nothrow) HyNnCamera());
    }
}

// The chunk goes to the container base alone; the camera itself starts from the defaults.
HyCamera::HyCamera(IzChunk* chunk) : HyContainer(chunk), m_camera(nullptr) {
    if (!TestStatus(IZ_STATUS_ERROR)) {
        _adopt(new (std::nothrow) HyNnCamera());
    }
}

// Makes a separate camera with the source's settings, or a default one when the source is null or
// holds none.
HyCamera::HyCamera(HyCamera* source) : HyContainer(nullptr), m_camera(nullptr) {
    if (!TestStatus(IZ_STATUS_ERROR)) {
        _adopt(source && source->m_camera ? new (std::nothrow) HyNnCamera(source->m_camera)
                                          : new (std::nothrow) HyNnCamera());
    }
}

HyCamera::HyCamera(const KfVectorNNGL* position, const KfVectorNNGL* target, int roll)
    : HyContainer(nullptr), m_camera(nullptr) {
    if (!TestStatus(IZ_STATUS_ERROR)) {
        _adopt(new (std::nothrow) HyNnCamera(position, target, roll));
    }
}

// _adopt sets the ready status only together with a camera, so that status marks the ownership
// that is released here.
HyCamera::~HyCamera() {
    if (TestStatus(IZ_STATUS_READY)) {
        delete m_camera;
    }
    m_camera = nullptr;
}

// Takes ownership of the camera. A null one, from a failed allocation, leaves the object not
// ready, and the members below then do nothing or return neutral values.
void HyCamera::_adopt(HyNnCamera* camera) {
    m_camera = camera;
    m_destroyDelay = 0;
    if (camera) {
        SetStatus(IZ_STATUS_READY);
    }
}

NNS_CAMERA_TARGET_UPVECTOR* HyCamera::GetNNCamera() const { return m_camera ? m_camera->GetRecord() : nullptr; }
unsigned HyCamera::GetNNCameraType() const { return m_camera ? m_camera->GetType() : 0; }

void HyCamera::SetCamera(unsigned type, const void* data) {
    if (m_camera) {
        m_camera->SetCamera(type, data);
    }
}

// Copies the settings, not the pointer, so the two containers go on owning separate cameras.
int HyCamera::CopyCamera(HyCamera* source) {
    if (m_camera == nullptr || source == nullptr || source->m_camera == nullptr) {
        return 0;
    }
    m_camera->CopyCamera(source->m_camera);
    return 1;
}

void HyCamera::SetPosition(const KfVectorNNGL* v) { SetPosition(v->x, v->y, v->z); }
void HyCamera::SetTarget(const KfVectorNNGL* v) { SetTarget(v->x, v->y, v->z); }
void HyCamera::SetUpVector(const KfVectorNNGL* v) { SetUpVector(v->x, v->y, v->z); }

void HyCamera::SetPosition(float x, float y, float z) {
    if (m_camera) {
        m_camera->SetPosition(x, y, z);
    }
}

void HyCamera::SetTarget(float x, float y, float z) {
    if (m_camera) {
        m_camera->SetTarget(x, y, z);
    }
}

void HyCamera::SetUpVector(float x, float y, float z) {
    if (m_camera) {
        m_camera->SetUpVector(x, y, z);
    }
}

// The result points into the camera or at a shared constant, so it is not the caller's to free and
// must not outlive the camera.
const KfVectorNNGL* HyCamera::GetPosition() const {
    return m_camera ? m_camera->GetPosition() : _hyCameraZeroPoint();
}

const KfVectorNNGL* HyCamera::GetTarget() const { return m_camera ? m_camera->GetTarget() : _hyCameraZeroPoint(); }

const KfVectorNNGL* HyCamera::GetUpVector() const {
    return m_camera ? m_camera->GetUpVector() : _hyCameraUpFallback();
}

void HyCamera::GetPosition(KfVectorNNGL* out) const { *out = *GetPosition(); }
void HyCamera::GetTarget(KfVectorNNGL* out) const { *out = *GetTarget(); }
void HyCamera::GetUpVector(KfVectorNNGL* out) const { *out = *GetUpVector(); }

void HyCamera::SetRoll(int roll) {
    if (m_camera) {
        m_camera->SetRoll(roll);
    }
}

void HyCamera::AddRoll(int angle) {
    if (m_camera) {
        m_camera->AddRoll(angle);
    }
}

int HyCamera::GetRoll() const { return m_camera ? m_camera->GetRoll() : 0; }

int HyCamera::GetRoll(int* out) const {
    *out = GetRoll();
    return *out;
}

void HyCamera::SetNNFovy(int fovy) {
    if (m_camera) {
        m_camera->SetFovy(fovy);
    }
}

int HyCamera::GetNNFovy() const { return m_camera ? m_camera->GetFovy() : 0; }

void HyCamera::SetNNAspect(float aspect) {
    if (m_camera) {
        m_camera->SetAspect(aspect);
    }
}

float HyCamera::GetNNAspect() const { return m_camera ? m_camera->GetAspect() : 0.0f; }

void HyCamera::SetNNZNear(float zNear) {
    if (m_camera) {
        m_camera->SetZNear(zNear);
    }
}

float HyCamera::GetNNZNear() const { return m_camera ? m_camera->GetZNear() : 0.0f; }

void HyCamera::SetNNZFar(float zFar) {
    if (m_camera) {
        m_camera->SetZFar(zFar);
    }
}

float HyCamera::GetNNZFar() const { return m_camera ? m_camera->GetZFar() : 0.0f; }

// Converts a horizontal angle through tan(fovy/2) = tan(fovx/2) / aspect: with aspect 4/3 and a
// half-angle tangent of 1, the vertical one is 0.75. It uses the aspect of the moment, so set the
// aspect first; changing it later does not recompute fovy.
void HyCamera::SetNNFovx(int fovx) {
    if (m_camera) {
        m_camera->SetFovy(2 * KfArcTan(KfTan(fovx / 2) / m_camera->GetAspect()));
    }
}

const KfMatrixNNGL* HyCamera::GetMatrix() const { return m_camera ? m_camera->GetMatrix() : nullptr; }

void HyCamera::GetMatrix(KfMatrixNNGL* out) const {
    if (m_camera) {
        m_camera->GetMatrix(out);
    }
}

void HyCamera::_translate(float x, float y, float z, unsigned movePosition, unsigned moveTarget) {
    if (m_camera) {
        m_camera->Translate(x, y, z, movePosition, moveTarget);
    }
}

void HyCamera::_translateLocal(float x, float y, float z, unsigned movePosition, unsigned moveTarget) {
    if (m_camera) {
        m_camera->TranslateLocal(x, y, z, movePosition, moveTarget);
    }
}

// These forms differ only in the axes and in the last two flags: 1, 1 moves the whole camera, 1, 0
// the position and 0, 1 the target.
void HyCamera::Translate(const KfVectorNNGL* v) { _translate(v->x, v->y, v->z, 1, 1); }
void HyCamera::Translate(float x, float y, float z) { _translate(x, y, z, 1, 1); }
void HyCamera::TranslateX(float d) { _translate(d, 0.0f, 0.0f, 1, 1); }
void HyCamera::TranslateY(float d) { _translate(0.0f, d, 0.0f, 1, 1); }
void HyCamera::TranslateZ(float d) { _translate(0.0f, 0.0f, d, 1, 1); }
void HyCamera::TranslatePosition(const KfVectorNNGL* v) { _translate(v->x, v->y, v->z, 1, 0); }
void HyCamera::TranslatePosition(float x, float y, float z) { _translate(x, y, z, 1, 0); }
void HyCamera::TranslateTarget(const KfVectorNNGL* v) { _translate(v->x, v->y, v->z, 0, 1); }
void HyCamera::TranslateTarget(float x, float y, float z) { _translate(x, y, z, 0, 1); }
void HyCamera::TranslateLocal(const KfVectorNNGL* v) { _translateLocal(v->x, v->y, v->z, 1, 1); }
void HyCamera::TranslateLocal(float x, float y, float z) { _translateLocal(x, y, z, 1, 1); }
void HyCamera::TranslateLocalX(float d) { _translateLocal(d, 0.0f, 0.0f, 1, 1); }
void HyCamera::TranslateLocalY(float d) { _translateLocal(0.0f, d, 0.0f, 1, 1); }
void HyCamera::TranslateLocalZ(float d) { _translateLocal(0.0f, 0.0f, d, 1, 1); }
void HyCamera::TranslateLocalPosition(const KfVectorNNGL* v) { _translateLocal(v->x, v->y, v->z, 1, 0); }
void HyCamera::TranslateLocalPosition(float x, float y, float z) { _translateLocal(x, y, z, 1, 0); }
void HyCamera::TranslateLocalTarget(const KfVectorNNGL* v) { _translateLocal(v->x, v->y, v->z, 0, 1); }
void HyCamera::TranslateLocalTarget(float x, float y, float z) { _translateLocal(x, y, z, 0, 1); }

void HyCamera::RotateTarget(int x, int y, int z) {
    if (m_camera) {
        m_camera->RotateTarget(x, y, z);
    }
}

void HyCamera::RotateTarget(const KfRotationNNGL* r) { RotateTarget(r->x, r->y, r->z); }
void HyCamera::RotateTargetX(int a) { RotateTarget(a, 0, 0); }
void HyCamera::RotateTargetY(int a) { RotateTarget(0, a, 0); }
// Turning about the line of sight moves neither point, so it is the same as a roll.
void HyCamera::RotateTargetZ(int a) { AddRoll(a); }
void HyCamera::RotateZ(int a) { AddRoll(a); }

// Turns the camera in place: the position stays fixed and the target swings round it, where
// RotateTarget keeps the target and moves the eye.
void HyCamera::Rotate(int x, int y, int z) {
    if (m_camera == nullptr) {
        return;
    }
    // Taken as copies because the getters return pointers to cached points that SetTarget
    // rewrites.
    const KfVectorNNGL position = *m_camera->GetPosition();
    const KfVectorNNGL target = *m_camera->GetTarget();
    const KfVectorNNGL up = *m_camera->GetUpVector();
    KfVectorNNGL sight;
    KfSubVector(&sight, &target, &position);

    KfVectorNNGL side;
    // The sideways axis is perpendicular to the up vector and the line of sight; x tilts the sight
    // about it.
    KfOuterProduct(&side, &up, &sight);
    KfQuaternionNNGL q;
    KfMatrixNNGL turn;
    KfVectorNNGL turned;
    KfCreateQuaternion(&q, &side, x);
    KfQuaternionToMatrix(&turn, &q);
    KfCalcVector(&turned, &turn, &sight);
    sight = turned;

    KfVectorNNGL vertical;
    // The axis for y comes from the sight as already tilted, so x has to be applied first. With up
    // along +y and an untilted sight along -z, this axis comes out along +y.
    KfOuterProduct(&vertical, &sight, &side);
    KfCreateQuaternion(&q, &vertical, y);
    KfQuaternionToMatrix(&turn, &q);
    KfCalcVector(&turned, &turn, &sight);

    // Rotation keeps the length of the sight vector, so the target stays at the same distance from
    // the position.
    m_camera->SetTarget(position.x + turned.x, position.y + turned.y, position.z + turned.z);
    m_camera->AddRoll(z);
}

void HyCamera::Rotate(const KfRotationNNGL* r) { Rotate(r->x, r->y, r->z); }

void HyCamera::RotateX(int a) { Rotate(a, 0, 0); }
void HyCamera::RotateY(int a) { Rotate(0, a, 0); }

// Places the camera at the matrix's translation, looking along its negative z axis. For an
// unrotated matrix at (1, 2, 3) and distance 10, the target is (1, 2, -7). The up vector and roll
// are not taken from the matrix.
void HyCamera::SetLookAt(const KfMatrixNNGL* matrix, float distance) {
    if (m_camera == nullptr) {
        return;
    }
    KfVectorNNGL position;
    KfGetMatrixTranslation(&position, matrix);
    KfVectorNNGL ahead;
    ahead.x = 0.0f;
    ahead.y = 0.0f;
    ahead.z = -distance;
    ahead.w = 1.0f;
    KfVectorNNGL target;
    KfCalcPoint(&target, matrix, &ahead);
    m_camera->SetPosition(position.x, position.y, position.z);
    m_camera->SetTarget(target.x, target.y, target.z);
}

void HyCamera::SetLookAt(const KfVectorNNGL* position, const KfRotationNNGL* rotation, float distance) {
    if (m_camera == nullptr) {
        return;
    }
    m_camera->SetPosition(position->x, position->y, position->z);
    _setTarget(rotation, distance);
}

void HyCamera::SetLookAt(const KfVectorNNGL* position, const KfRotationNNGL* rotation, float distance, int roll) {
    if (m_camera == nullptr) {
        return;
    }
    SetLookAt(position, rotation, distance);
    // The roll goes last because SetRoll derives the up vector from the position and target just
    // set.
    m_camera->SetRoll(roll);
}

void HyCamera::_setTarget(const KfRotationNNGL* rotation, float distance) {
    if (m_camera == nullptr) {
        return;
    }
    const KfVectorNNGL from = *m_camera->GetTarget();
    KfMatrixNNGL unit, turn;
    KfUnitMatrix(&unit);
    KfRotateMatrixXYZ(&turn, &unit, rotation->x, rotation->y, rotation->z);
    KfVectorNNGL ahead;
    ahead.x = 0.0f;
    ahead.y = 0.0f;
    ahead.z = -distance;
    ahead.w = 1.0f;
    KfVectorNNGL offset;
    KfCalcVector(&offset, &turn, &ahead);
    m_camera->SetTarget(from.x + offset.x, from.y + offset.y, from.z + offset.z);
}

// Plays the motion at the frame stored in it; advancing that frame is the caller's job. Returns 1
// even when nothing was applied.
int HyCamera::ExecMotion(HyCameraMotion* motion, unsigned keepAspect) {
    if (motion && m_camera) {
        m_camera->ExecMotion(motion->_getNnCameraMotion(), motion->GetFrame(), keepAspect);
    }
    return 1;
}

int HyCamera::ExecOffsetMotion(HyCameraMotion* motion) {
    if (motion && m_camera) {
        m_camera->ExecOffsetMotion(motion->_getNnCameraMotion(), motion->GetFrame());
    }
    return 1;
}

int HyCamera::SetMirrorMatrix(float a, float b, float c, float d) {
    return m_camera ? m_camera->SetMirrorMatrix(a, b, c, d) : 0;
}

// The plane's w is its d term.
int HyCamera::SetMirrorMatrix(KfVectorNNGL* plane) { return SetMirrorMatrix(plane->x, plane->y, plane->z, plane->w); }

int HyCamera::ResetMirrorMatrix() {
    if (m_camera == nullptr) {
        return 0;
    }
    m_camera->ResetMirrorMatrix();
    return 1;
}

int HyCamera::CheckInnerSphere(const KfMatrixNNGL* matrix, const KfVectorNNGL* centre, float radius,
                               HyScreen* screen) {
    return m_camera ? m_camera->CheckInnerSphere(matrix, centre, radius, screen) : 0;
}

int HyCamera::CheckInnerProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, HyScreen* screen) {
    return m_camera ? m_camera->CheckInnerProjection(matrix, point, screen) : 0;
}

int HyCamera::CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, float* x, float* y,
                                  HyScreen* screen) {
    return m_camera ? m_camera->CalculateProjection(matrix, point, x, y, screen) : 0;
}

int HyCamera::CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, KfVectorNNGL* out,
                                  HyScreen* screen) {
    if (m_camera == nullptr) {
        // Unlike the overload with two floats, this one writes its output even without a camera.
        out->Set(0.0f, 0.0f, 0.0f);
        return 0;
    }
    return m_camera->CalculateProjection(matrix, point, out, screen);
}

// The camera keeps no pointers into the chunk, so a move needs no repair before or after.
void HyCamera::PreMoveChunk(void*, const void*) {}
void HyCamera::PostMoveChunk(const void*, void*) {}

// Reads the records from the container's m_chunk, not from data, and bounds them by the chunk's
// copy size. It becomes ready once the motion object exists, even if the image held no usable
// records; GetNnMotion then returns null.
HyCameraMotion::HyCameraMotion(void* data) : HyContainer(data) {
    _initialize();
    if (data == nullptr) {
        IzErrorPrint("HyCameraMotion: no image.");
        return;
    }
    if (!TestStatus(IZ_STATUS_ERROR) && m_chunk) {
        m_motion = new (std::nothrow)
            HyNnCameraMotion(m_chunk, size_t(HyObjectManager::_getChunkCopySize(m_chunk)));
        if (m_motion) {
            m_destroyDelay = 0;
            SetStatus(IZ_STATUS_READY);
        }
    }
}

HyCameraMotion::~HyCameraMotion() {
    if (TestStatus(IZ_STATUS_READY)) {
        delete m_motion;
    }
    m_motion = nullptr;
}

// Runs before the constructor's early return, so the destructor finds a null motion and no ready
// status when construction stops there.
void HyCameraMotion::_initialize() {
    SetTypeTag(HY_TAG_CAMERA_MOTION);
    m_motion = nullptr;
    ClearStatus(IZ_STATUS_READY);
    m_frame = 0.0f;
}

NNS_MOTION* HyCameraMotion::GetNnMotion() const {
    return TestStatus(IZ_STATUS_READY) && m_motion ? m_motion->GetMotion() : nullptr;
}

// Returns 0 when there is no motion, which looks the same as a motion that starts at frame 0.
float HyCameraMotion::GetMinMotionFrame() const {
    const NNS_MOTION* motion = GetNnMotion();
    return motion ? motion->start_frame : 0.0f;
}

float HyCameraMotion::GetMaxMotionFrame() const {
    const NNS_MOTION* motion = GetNnMotion();
    return motion ? motion->end_frame : 0.0f;
}

float HyCameraMotion::GetFrame() const { return m_frame; }
// The frame is stored as given; neither this nor AddFrame clamps or loops it to the motion's
// range.
void HyCameraMotion::SetFrame(float frame) { m_frame = frame; }

HyCameraMotion* HyCameraMotion::AddFrame(float step) {
    m_frame += step;
    return this;
}

void HyCameraMotion::PreMoveChunk(void*, const void*) {}

// The motion's record pointers, and those inside the image, still refer to the old address, so
// they are shifted once the chunk is in its new place.
void HyCameraMotion::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (m_motion) {
        m_motion->_rebase(oldChunk, newChunk);
    }
}
