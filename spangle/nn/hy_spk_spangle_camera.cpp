/*
 * Carries camera and light resources, still or animated, into the current environment.
 * AttachResource stores the resource pointers, and ServerExec later evaluates the motion at the
 * stored frame and publishes the result. Camera values pass through the node's own record, are
 * moved by worldMatrix and reach the environment's camera channel by channel under a bit mask.
 * Lights are written into a free slot of the environment instead. Set the frame before ServerExec,
 * and keep the attached motion and light data alive while the node may run, since only pointers to
 * them are held.
 */
#include "spangle/nn/hy_spk_spangle_camera.h"

#include <cmath>
#include <cstring>

#include "model/Camera/nncamera.h"
#include "model/Light/nnlight.h"
#include "model/Node/nnmotion.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

// Turn units per radian, 65536 / (2 pi).
const float RADIAN_TO_TURN = 10430.378f;
// Negative because the camera looks down its own -Z axis.
const float TARGET_DISTANCE = -100.0f;

// Camera data words as the spangle reads them.
struct _spkCameraData {
    uint32_t user;
    int32_t fieldOfView;
    float aspect;
    float nearClip;
    float farClip;
    NNS_VEC3 position;
    NNS_VEC3 target;
    NNS_VEC3 up;
};
// Camera records are copied into this layout as raw bytes, up to kDataSize, so the struct and the
// constant must change together.
static_assert(sizeof(_spkCameraData) == SpkSpangleCamera::kDataSize);

// Light data words as the spangle reads them: colour, intensity, the vector
// and the point light's range.
struct _spkLightData {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    float vector[3];
    float rangeStart;  // also the vector's w
    float rangeEnd;
};

// The channel bit of a camera sub-motion: the first test that holds.
unsigned _channelBit(uint32_t type)
{
    // Earlier rows win, so a type gives at most one bit: 0x400100 matches both 0x700 and 0x1C00000
    // but yields 0x1. The results are the mask bits that _apply tests; an unmatched type gives 0
    // and adds nothing to the mask.
    static const uint32_t tests[][2] = {{0x700, 0x1},         {0x7800, 0x2},      {0x1C0000, 0x4},
                                        {0x10000000, 0x8},    {0x200000, 0x10},   {0x1C00000, 0x20},
                                        {0xE000000, 0x40},    {0x20000000, 0x80}, {0x40000000, 0x100},
                                        {0x80000000, 0x200}};
    for (const auto& t : tests) {
        if (type & t[0]) {
            return t[1];
        }
    }
    return 0;
}

// Reads through record, so callers check it for null first.
_spkCameraData* _data(NNS_CAMERAPTR* record) { return static_cast<_spkCameraData*>(record->camera); }

SpkCamera* _envCamera() { return _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr; }

// Needed after fields of the camera are written directly, so that the new value is marked as a
// change.
void _changed(SpkCamera* c)
{
    c->matrixDirty = 1;
    c->cameraChanged = 1;
}

}  // namespace

// Uses the same angle convention as SpkVectorToRotation but works in float throughout, so a result
// can differ by a unit. The return value repeats the pitch stored in r->x.
int SpkVectorToRotation2(SpRotation* r, float x, float y, float z)
{
    r->y = int(std::atan2(x, z) * RADIAN_TO_TURN);
    r->z = 0;
    r->x = -int(std::atan2(y, std::sqrt(x * x + z * z)) * RADIAN_TO_TURN);
    return r->x;
}

int SpkVectorToRotation2(SpRotation* r, const SpVector* from, const SpVector* to)
{
    return SpkVectorToRotation2(r, to->x - from->x, to->y - from->y, to->z - from->z);
}

// The vector runs from b to a, and w is 0 to mark a direction.
void _spkPointToVector2(SpVector* out, const SpVector* a, const SpVector* b)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
    out->w = 0.0f;
}

SpkSpangleCamera::SpkSpangleCamera() : motionFrame(0.0f), cameraMotion(nullptr), record(nullptr)
{
    SetTag("SBCM");
    record = static_cast<NNS_CAMERAPTR*>(SpkHeapAlloc(kRecordSize, 0));
    if (record) {
        // One block holds the pointer header and, right behind it, the camera data that
        // record->camera refers to. Zeroing it gives defined values before anything is attached.
        std::memset(record, 0, kRecordSize);
        record->type = NNE_CAMERATYPE_TARGET_ROLL;
        record->camera = record + 1;
    }
}

SpkSpangleCamera::~SpkSpangleCamera()
{
    // The camera data lies in the same block, so one free is enough. cameraMotion is borrowed and
    // is not released here.
    if (record) {
        SpkHeapFree(record, 0);
    }
}

SpkSpangleBase* SpkSpangleCamera::SetUp()
{
    auto* c = new SpkSpangleCamera();
    // A constructor cannot return failure, so a null record is how a failed allocation shows; the
    // half-built object is deleted and the caller gets null.
    if (c && c->record == nullptr) {
        delete c;
        return nullptr;
    }
    return c;
}

unsigned SpkSpangleCamera::GetId() { return 5; }

void SpkSpangleCamera::SetMotionFrame(float frame) { motionFrame = frame; }
// The index is ignored: the camera has a single frame.
void SpkSpangleCamera::SetMotionFrame(unsigned, float frame) { motionFrame = frame; }

// Builds a camera matrix from position and target, moves it by w and reads both points back. The
// target is placed 100 units ahead, scaled by w, rather than at its original distance: p = (0, 0,
// 10), t = (0, 0, 0) and an identity w give position (0, 0, 10) and target (0, 0, -90).
void SpkSpangleCamera::CalcMatrixToCamera(SpVector* position, SpVector* target, const SpVector* p, const SpVector* t,
                                          const SpMatrix* w)
{
    SpVector v;
    // Points from target back to position, because the +Z axis of the camera has to face away from
    // what it looks at.
    SpkVectorSub(&v, p, t);
    const int yaw = int(std::atan2(v.x, v.z) * RADIAN_TO_TURN);
    const int pitch = int(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * RADIAN_TO_TURN);
    SpMatrix m;
    SpkMatrixUnit(&m);
    m.m[12] = p->x;
    m.m[13] = p->y;
    m.m[14] = p->z;
    SpkMatrixRotateZXY(&m, -pitch, yaw, 0, &m);
    SpkMatrixMul(&m, w, &m);
    position->Set(m.m[12], m.m[13], m.m[14], 1.0f);
    SpMatrix rotation;
    // Drops the translation so that ahead is only turned and scaled; the position is added once,
    // below.
    SpkMatrixUnitTranslate(&rotation, &m);
    const SpVector ahead(0.0f, 0.0f, TARGET_DISTANCE, 0.0f);
    SpVector d;
    SpkMatrixCalcVector(&d, &rotation, &ahead);
    target->Set(position->x + d.x, position->y + d.y, position->z + d.z, 1.0f);
}

// Copies to the environment's camera only the channels named in mask, so values the motion does
// not drive keep what they had. Position and target are both computed whatever the mask says,
// since each pass through CalcMatrixToCamera yields the pair. upBit is the up channel that belongs
// to the caller's camera kind; up bits of other kinds have no effect.
void SpkSpangleCamera::_apply(unsigned mask, unsigned upBit, const NNS_VEC3* up)
{
    SpkCamera* camera = _envCamera();
    if (camera == nullptr || record == nullptr) {
        return;
    }
    const _spkCameraData* d = _data(record);
    const SpVector p(d->position.x, d->position.y, d->position.z, 1.0f);
    const SpVector t(d->target.x, d->target.y, d->target.z, 1.0f);
    SpVector position;
    SpVector target;
    CalcMatrixToCamera(&position, &target, &p, &t, &worldMatrix);
    if (mask & 0x1) {
        camera->SetPosition(&position);
    }
    if (mask & 0x4) {
        camera->SetTarget(&target);
    }
    if (mask & 0x8) {
        camera->fieldOfView = d->fieldOfView;
        _changed(camera);
    }
    if (mask & 0x80) {
        camera->nearClip = d->nearClip;
        _changed(camera);
    }
    if (mask & 0x100) {
        camera->farClip = d->farClip;
        _changed(camera);
    }
    if (mask & 0x200) {
        camera->aspect = d->aspect;
        _changed(camera);
    }
    if ((mask & upBit) && up) {
        camera->SetUpVector(up->x, up->y, up->z);
    }
}

void SpkSpangleCamera::SetCameraMotion_TGTUPVEC(unsigned mask)
{
    // Tested here although _apply tests it too, because _data reads record before _apply is
    // entered.
    if (record) {
        _apply(mask, 0x40, &_data(record)->up);
    }
}

void SpkSpangleCamera::SetCameraMotion_TGTUPTGT(unsigned mask)
{
    if (record) {
        _apply(mask, 0x20, &_data(record)->up);
    }
}

void SpkSpangleCamera::SetCameraMotion_TGTROLL(unsigned mask)
{
    if (record == nullptr) {
        return;
    }
    NNS_CAMERA_TARGET_UPVECTOR converted = {};
    // A roll camera stores an angle, not an up vector, so a temporary header over the same data is
    // converted to obtain one. Position, target and lens values still come from record.
    NNS_CAMERAPTR roll = {NNE_CAMERATYPE_TARGET_ROLL, record->camera};
    nnConvertCameraPointerUpVectorCamera(&converted, &roll);
    _apply(mask, 0x10, &converted.up_vector);
}

// Needs a non-null record, which both callers ensure. An unknown type applies nothing.
void SpkSpangleCamera::_applyType(unsigned mask)
{
    switch (record->type) {
    case NNE_CAMERATYPE_TARGET_UPVECTOR:
        SetCameraMotion_TGTUPVEC(mask);
        break;
    case NNE_CAMERATYPE_TARGET_UPTARGET:
        SetCameraMotion_TGTUPTGT(mask);
        break;
    case NNE_CAMERATYPE_TARGET_ROLL:
        SetCameraMotion_TGTROLL(mask);
        break;
    default:
        break;
    }
}

// Returns 0 only for a null essence; one without camera data still counts as attached and leaves
// its motion in place. The cast is unchecked, so the essence must be a camera motion.
int SpkSpangleCamera::AttachResource(SpkEssenceBase* essence)
{
    if (essence == nullptr) {
        return 0;
    }
    auto* e = static_cast<SpkEssenceCameraMotion*>(essence);
    cameraMotion = e->motion;
    if (e->cameraPointer == nullptr || record == nullptr) {
        return 1;
    }
    record->type = e->cameraPointer->type;
    record->camera = record + 1;
    // Clears what a previous, longer record may have left behind the end of a shorter one.
    std::memset(record->camera, 0, kDataSize);
    if (e->cameraPointer->camera) {
        // Records of the shorter kinds are copied only as far as they reach.
        size_t bytes = nnEstimateCameraBufferSize(record->type);
        std::memcpy(record->camera, e->cameraPointer->camera, bytes < kDataSize ? bytes : kDataSize);
    }
    // Applies every channel at once, because ServerExec does nothing for a camera without a
    // motion.
    const unsigned all = 0x1 | 0x4 | 0x8 | 0x80 | 0x100 | 0x200 | 0x10 | 0x20 | 0x40;
    _applyType(all);
    return 1;
}

void SpkSpangleCamera::ServerExec()
{
    if (cameraMotion == nullptr || record == nullptr) {
        return;
    }
    NNS_CAMERA_COPY result = {};
    nnCalcCameraMotion(&result.ptr, record, cameraMotion, motionFrame);
    // result is local, so its type and bytes are copied while record->camera goes on pointing at
    // the node's own block. The next call is handed these values as its starting record.
    record->type = result.ptr.type;
    size_t bytes = nnEstimateCameraBufferSize(record->type);
    std::memcpy(record->camera, result.ptr.camera, bytes < kDataSize ? bytes : kDataSize);
    // Collects the channels the motion really has, so that _applyType leaves the others alone.
    unsigned mask = 0;
    for (int32_t i = 0; i < cameraMotion->submotion_count; ++i) {
        mask |= _channelBit(cameraMotion->submotions[i].type);
    }
    _applyType(mask);
}

SpkSpangleLight::SpkSpangleLight() : lightPointer(nullptr), lightMotion(nullptr), lightBuffer(nullptr)
{
    SetTag("SBLT");
    lightBuffer = static_cast<NNS_LIGHTPTR*>(SpkHeapAlloc(kBufferSize, 0));
    if (lightBuffer) {
        std::memset(lightBuffer, 0, kBufferSize);
        // The light data follows the header in the same block, as with the camera record.
        lightBuffer->light = lightBuffer + 1;
    }
}

SpkSpangleLight::~SpkSpangleLight()
{
    if (lightBuffer) {
        SpkHeapFree(lightBuffer, 0);
    }
}

SpkSpangleBase* SpkSpangleLight::SetUp()
{
    auto* l = new SpkSpangleLight();
    if (l && l->lightBuffer == nullptr) {
        delete l;
        return nullptr;
    }
    return l;
}

unsigned SpkSpangleLight::GetId() { return 7; }

// Keeps both pointers without copying. A null motion makes ServerExec publish lightPointer as it
// stands.
int SpkSpangleLight::AttachResource(SpkEssenceBase* essence)
{
    if (essence == nullptr) {
        return 0;
    }
    auto* e = static_cast<SpkEssenceLightData*>(essence);
    lightPointer = e->lightPointer;
    lightMotion = e->lightMotion;
    return 1;
}

void SpkSpangleLight::ServerExec()
{
    NNS_LIGHTPTR* light = lightPointer;
    if (lightMotion) {
        if (lightBuffer == nullptr) {
            return;
        }
        // The animated light is written to lightBuffer and read from there, with lightPointer
        // serving as the base.
        if (lightPointer) {
            nnCalcLightMotion(lightBuffer, lightPointer, lightMotion, GetMotionFrame(0));
        }
        light = lightBuffer;
    }
    if (light == nullptr) {
        return;
    }
    // Masks off the other type bits before comparing; kinds besides parallel and point publish
    // nothing.
    const uint32_t kind = light->type & NNE_LIGHTTYPE_KIND_MASK;
    if (kind == NNE_LIGHTTYPE_PARALLEL) {
        SetParallelLight(light);
    } else if (kind == NNE_LIGHTTYPE_POINT) {
        SetPointLight(light);
    }
}

// Fills one free slot per call and returns 0 if there is no environment, no light data or no slot
// left. inUse is set last, once the other fields are written.
int SpkSpangleLight::SetParallelLight(NNS_LIGHTPTR* light)
{
    if (_gpCurrentEnv == nullptr || light == nullptr || light->light == nullptr) {
        return 0;
    }
    _spkSpangleLightData* r = _gpCurrentEnv->GetEmptyLightData();
    if (r == nullptr) {
        return 0;
    }
    // A parallel light's record ends with its direction: w is not read past it.
    const auto* d = static_cast<const NNS_LIGHT_PARALLEL*>(light->light);
    r->kind = SPK_ENV_LIGHT_PARALLEL;
    r->intensity = d->intensity;
    r->color.r = d->color.r;
    r->color.g = d->color.g;
    r->color.b = d->color.b;
    r->color.a = d->color.a;
    r->direction = SpVector(d->direction.x, d->direction.y, d->direction.z, 0.0f);
    r->inUse = 1;
    return 1;
}

int SpkSpangleLight::SetPointLight(NNS_LIGHTPTR* light)
{
    if (_gpCurrentEnv == nullptr || light == nullptr || light->light == nullptr) {
        return 0;
    }
    _spkSpangleLightData* r = _gpCurrentEnv->GetEmptyLightData();
    if (r == nullptr) {
        return 0;
    }
    const auto* d = static_cast<const _spkLightData*>(light->light);
    r->kind = SPK_ENV_LIGHT_POINT;
    r->intensity = d->intensity;
    r->color.r = d->color.r;
    r->color.g = d->color.g;
    r->color.b = d->color.b;
    r->color.a = d->color.a;
    // The start of the range is stored twice, as w of the position and in its own field, so both
    // must change together.
    r->position = SpVector(d->vector[0], d->vector[1], d->vector[2], d->rangeStart);
    r->rangeStart = d->rangeStart;
    r->rangeEnd = d->rangeEnd;
    r->inUse = 1;
    return 1;
}

void SpkSpangleLight::SetSpecularLight(NNS_LIGHTPTR*) {}
