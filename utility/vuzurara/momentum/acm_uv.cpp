#include "utility/vuzurara/momentum/acm_uv.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// One range of a camera-direction table, in degrees and UV units per degree.
struct _UvRange {
    float from;
    float to;
    float rate;
};

static_assert(sizeof(_UvRange) == 12, "UV range record");

const uint8_t* _bytes(const _ackMomBase* m) { return reinterpret_cast<const uint8_t*>(m->param); }

float _f32(const _ackMomBase* m, unsigned offset)
{
    float v;
    std::memcpy(&v, _bytes(m) + offset, sizeof(v));
    return v;
}

uint32_t _u32(const _ackMomBase* m, unsigned offset)
{
    uint32_t v;
    std::memcpy(&v, _bytes(m) + offset, sizeof(v));
    return v;
}

const AcmParamList* _table(const _ackMomBase* m, unsigned offset)
{
    const AcmParamList* t;
    std::memcpy(&t, _bytes(m) + offset, sizeof(t));
    return t;
}


void _addUV(const _ackMomBase* m, unsigned channel, float u, float v)
{
    if (m->leafStatus && m->leafStatus->spangle)
        m->leafStatus->spangle->AddUV(channel, u, v);
}

// Parameter offsets.
constexpr unsigned kNormalSpeedU = 0;
constexpr unsigned kNormalSpeedV = 4;
constexpr unsigned kNormalChannel = 8;
constexpr unsigned kNormalCounter = 12;
constexpr unsigned kSinPeriod = 0;
constexpr unsigned kSinU1 = 4;
constexpr unsigned kSinU2 = 8;
constexpr unsigned kSinV1 = 12;
constexpr unsigned kSinV2 = 16;
constexpr unsigned kSinPhase = 20;
constexpr unsigned kSinCounter = 24;
constexpr unsigned kCamChannel = 12;
constexpr unsigned kCamTableU = 16;
constexpr unsigned kCamTableV = 20;
constexpr unsigned kSetMode = 0;
constexpr unsigned kSetChannel = 4;

}  // namespace

float AcmUvRangeOffset(const AcmParamList* table, float angle)
{
    if (!table)
        return 0.0f;
    const float h = SpkAbs(angle);
    float a = 0.0f;
    for (uint32_t i = 0; i < table->count; ++i) {
        const auto* r = static_cast<const _UvRange*>(table->Data(i));
        if (r->from <= h && h <= r->to) {
            a += (h - r->from) * r->rate;
            if (angle < 0.0f)
                a = -a;
            if (a < 0.0f)
                a += 1.0f;
            else if (a > 1.0f)
                a -= 1.0f;
            return a;
        }
        a += (r->to - r->from) * r->rate;
    }
    return 0.0f;
}

_acmUvScrollNormal::_acmUvScrollNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), u(0.0f), v(0.0f)
{
    SetTag("MUVN");
    AcmParamRecord(this, 16);
}

_acmUvScrollNormal::~_acmUvScrollNormal() = default;

_ackMomBase* _acmUvScrollNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmUvScrollNormal(t, b, l);
}

unsigned _acmUvScrollNormal::GetId() { return 301; }

void _acmUvScrollNormal::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmUvScrollNormal::ExecCallingNow(SpMatrix*, float)
{
    const float t = AcmCounter(this, _u32(this, kNormalCounter));
    u = std::fmod(_f32(this, kNormalSpeedU) * t, 1.0f);
    v = std::fmod(_f32(this, kNormalSpeedV) * t, 1.0f);
}

void _acmUvScrollNormal::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmUvScrollNormal::Exec(SpMatrix*, float)
{
    if (AcmApplies(this))
        _addUV(this, _u32(this, kNormalChannel), u, v);
}

_acmUvScrollSin::_acmUvScrollSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), u(0.0f), v(0.0f), speed(0.0f), centreU(0.0f), centreV(0.0f), amplitudeU(0.0f),
      amplitudeV(0.0f)
{
    SetTag("MUVS");
    AcmParamRecord(this, 28);
}

_acmUvScrollSin::~_acmUvScrollSin() = default;

_ackMomBase* _acmUvScrollSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmUvScrollSin(t, b, l);
}

unsigned _acmUvScrollSin::GetId() { return 302; }

void _acmUvScrollSin::ExecCalling1st(SpMatrix*, float)
{
    const float u1 = _f32(this, kSinU1), u2 = _f32(this, kSinU2);
    const float v1 = _f32(this, kSinV1), v2 = _f32(this, kSinV2);
    speed = 360.0f / _f32(this, kSinPeriod);
    amplitudeU = SpkAbs(u1 - u2) * 0.5f;
    amplitudeV = SpkAbs(v1 - v2) * 0.5f;
    centreU = (u1 + u2) * 0.5f;
    centreV = (v1 + v2) * 0.5f;
    AcmStartApply(this);
}

void _acmUvScrollSin::ExecCallingNow(SpMatrix*, float)
{
    const float t = AcmCounter(this, _u32(this, kSinCounter));
    const float phase = _f32(this, kSinPhase);
    u = AcmOscillation(speed, phase, t, amplitudeU, centreU);
    v = AcmOscillation(speed, phase, t, amplitudeV, centreV);
}

void _acmUvScrollSin::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmUvScrollSin::Exec(SpMatrix*, float)
{
    if (AcmApplies(this))
        _addUV(this, 0, u, v);
}

_acmUvScrollByCameraDirection::_acmUvScrollByCameraDirection(_ackTrunkStatus* t, _ackBranchStatus* b,
                                                             _ackLeafStatus* l)
    : _ackMomBase(t, b, l), u(0.0f), v(0.0f), vector(0.0f, 0.0f, 0.0f, 0.0f)
{
    SetTag("UVCD");
    if (AcmParamRecord(this, 24) && AcmNeedList(this, _table(this, kCamTableU), sizeof(_UvRange), 1))
        AcmNeedList(this, _table(this, kCamTableV), sizeof(_UvRange), 1);
}

_acmUvScrollByCameraDirection::~_acmUvScrollByCameraDirection() = default;

_ackMomBase* _acmUvScrollByCameraDirection::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmUvScrollByCameraDirection(t, b, l);
}

unsigned _acmUvScrollByCameraDirection::GetId() { return 300; }

void _acmUvScrollByCameraDirection::ExecCalling1st(SpMatrix*, float)
{
    vector.Set(_f32(this, 0), _f32(this, 4), _f32(this, 8));
    AcmStartApply(this);
}

void _acmUvScrollByCameraDirection::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff() || !_gpCurrentEnv || !_gpCurrentEnv->camera)
        return;
    SpVector pos, target;
    _gpCurrentEnv->camera->GetPosition(&pos);
    _gpCurrentEnv->camera->GetTarget(&target);
    SpRotation r;
    _ackVectorToRotation(&r, pos.x - target.x, pos.y - target.y, pos.z - target.z);
    int yaw = r.y, pitch = r.x;
    if (yaw < -32768)
        yaw += 65536;
    else if (yaw > 32768)
        yaw -= 65536;
    if (pitch < -32768)
        pitch += 65536;
    else if (pitch > 32768)
        pitch -= 65536;
    u = AcmUvRangeOffset(_table(this, kCamTableU), static_cast<float>(yaw) * 0.0054931640625f);
    v = AcmUvRangeOffset(_table(this, kCamTableV), static_cast<float>(pitch) * 0.0054931640625f);
}

void _acmUvScrollByCameraDirection::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmUvScrollByCameraDirection::Exec(SpMatrix*, float)
{
    if (!AcmApplies(this))
        return;
    _addUV(this, _u32(this, kCamChannel), u, v);
    SpkPrint(1, 12, "U:%f V:%f", u, v);
}

_acmUvSet::_acmUvSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), externValues{0.0f, 0.0f, 0.0f, 0.0f}
{
    SetTag("MUVS");
    AcmParamRecord(this, 8);
}

_acmUvSet::~_acmUvSet() = default;

_ackMomBase* _acmUvSet::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmUvSet(t, b, l);
}

unsigned _acmUvSet::GetId() { return 303; }

void _acmUvSet::ExecCallingNow(SpMatrix*, float)
{
    if (!leafStatus || !leafStatus->spangle)
        return;
    const float* e = externValues;
    if (_u32(this, kSetMode) != 0)
        leafStatus->spangle->SetUV(_u32(this, kSetChannel), e[0], e[1], e[2], e[3]);
    else
        leafStatus->spangle->SetUV(_u32(this, kSetChannel), e[0], e[1]);
}

void _acmUvSet::SetExternControlParam(unsigned index, float value)
{
    if (index < 4)
        externValues[index] += value;
}

void _acmUvSet::ClearExternControlParam()
{
    for (float& e : externValues)
        e = 0.0f;
}
