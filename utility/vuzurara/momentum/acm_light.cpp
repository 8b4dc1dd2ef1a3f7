/*
 * Turns leaves into lights of the current environment. In each ExecCallingNow the point and
 * specular modules ask for a free light record, fill it from their parameters, the leaf matrix and
 * the spangle's colour, and mark it in use; they keep no record between calls. Point light
 * parameters can be overridden through SetExternControlParam until ClearExternControlParam. The
 * third module only registers its id.
 */
#include "utility/vuzurara/momentum/acm_light.h"

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

// Marks an empty slot in sent, so a sent value of exactly -1 counts as nothing sent.
constexpr float kNotSent = -1.0f;

// A free light record of the current environment, or null.
_spkSpangleLightData* _freeLight()
{
    return _gpCurrentEnv ? _gpCurrentEnv->GetEmptyLightData() : nullptr;
}

// The leaf spangle's material colour, or white without a spangle.
SpColorReal _elementColour(const _ackMomBase* m)
{
    if (m->leafStatus && m->leafStatus->spangle)
        return m->leafStatus->spangle->materialColor;
    SpColorReal white;
    white.r = white.g = white.b = white.a = 1.0f;
    return white;
}

}  // namespace

_acmPointLightDirect::_acmPointLightDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), sent{kNotSent, kNotSent, kNotSent}
{
    SetTag("MPLD");
    state |= ACK_MOM_DRAWS;
    // The returned pointer is not kept; ExecCallingNow fetches the record again through AcmParam.
    AcmParamRecord(this, sizeof(_acmPointLightParam));
}

_acmPointLightDirect::~_acmPointLightDirect() = default;

_ackMomBase* _acmPointLightDirect::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmPointLightDirect(t, b, l);
}

unsigned _acmPointLightDirect::GetId() { return 370; }

void _acmPointLightDirect::ExecCalling1st(SpMatrix*, float) {}

void _acmPointLightDirect::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !m)
        return;
    _spkSpangleLightData* light = _freeLight();
    if (!light)
        return;
    const _acmPointLightParam* p = AcmParam<_acmPointLightParam>(this);
    float value[3];
    // Each parameter is chosen on its own: sent values of -1, 5, -1 give the record's first, 5 and
    // the record's third.
    for (int k = 0; k < 3; ++k)
        value[k] = sent[k] != kNotSent ? sent[k] : p->value[k];
    light->kind = SPK_ENV_LIGHT_POINT;
    light->intensity = value[0];
    light->rangeStart = value[1];
    light->rangeEnd = value[2];
    light->color = _elementColour(this);
    light->position.Set(m->m[12], m->m[13], m->m[14]);
    light->inUse = 1;
}

void _acmPointLightDirect::SetExternControlParam(unsigned index, float value)
{
    // Other indices are ignored, which keeps the write inside the three slots.
    if (index < 3)
        sent[index] = value;
}

// Sent values stay in force until this call; afterwards the record's values count again.
void _acmPointLightDirect::ClearExternControlParam()
{
    sent[0] = sent[1] = sent[2] = kNotSent;
}

_acmSpecularLightDirect::_acmSpecularLightDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l)
{
    SetTag("MSLD");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_acmSpecularLightParam));
}

_acmSpecularLightDirect::~_acmSpecularLightDirect() = default;

_ackMomBase* _acmSpecularLightDirect::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSpecularLightDirect(t, b, l);
}

unsigned _acmSpecularLightDirect::GetId() { return 373; }

void _acmSpecularLightDirect::ExecCalling1st(SpMatrix*, float) {}

void _acmSpecularLightDirect::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !m)
        return;
    _spkSpangleLightData* light = _freeLight();
    if (!light)
        return;
    const _acmSpecularLightParam* p = AcmParam<_acmSpecularLightParam>(this);
    light->kind = ACM_LIGHT_SPECULAR;
    // The leaf's translation serves as the direction and is not normalised here: a leaf at (0, 0,
    // 5) gives (0, 0, 5).
    light->direction.Set(m->m[12], m->m[13], m->m[14]);
    if (p->colorSource == 0) {
        light->color.r = p->red;
        light->color.g = p->green;
        light->color.b = p->blue;
        light->color.a = 0.0f;
    } else {
        light->color = _elementColour(this);
    }
    light->inUse = 1;
}

// Takes no parameter record, as none of its methods reads one.
_acmLightIDSetDirect::_acmLightIDSetDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l)
{
    SetTag("MALI");
    state |= ACK_MOM_DRAWS;
}

_acmLightIDSetDirect::~_acmLightIDSetDirect() = default;

_ackMomBase* _acmLightIDSetDirect::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmLightIDSetDirect(t, b, l);
}

unsigned _acmLightIDSetDirect::GetId() { return 374; }

void _acmLightIDSetDirect::ExecCalling1st(SpMatrix*, float) {}
