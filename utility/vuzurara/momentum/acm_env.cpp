/*
 * Applies three independent effects from leaf modules: it copies the leaf's material colour into
 * the environment's background, sends fog settings during the draw phase, and detaches a leaf when
 * a chosen counter reaches its threshold. The first two repeat on every run while the module is
 * on; the detach happens once and is remembered in the module.
 */
#include "utility/vuzurara/momentum/acm_env.h"

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

uint32_t _channel(float v)
{
    // 0.5 gives 127 and 1.0 gives 255, but 1.2 gives 306, which wraps to 50. Going through a
    // signed integer lets negative values wrap too: -0.1 gives -25, then 231.
    return static_cast<uint32_t>(AcmTruncate(v * 255.0f)) & 0xFFu;
}

}  // namespace

uint32_t AcmColorWord(const SpColorReal* c)
{
    // Opaque red, (1, 0, 0, 1), packs to 0xFF0000FF.
    return (_channel(c->r) << 24) | (_channel(c->g) << 16) | (_channel(c->b) << 8) | _channel(c->a);
}

_acmBackgroundColorSet::_acmBackgroundColorSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l)
{
    SetTag("MBGC");
}

_acmBackgroundColorSet::~_acmBackgroundColorSet() = default;

_ackMomBase* _acmBackgroundColorSet::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmBackgroundColorSet(t, b, l);
}

unsigned _acmBackgroundColorSet::GetId() { return 607; }

void _acmBackgroundColorSet::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff() || !_gpCurrentEnv || !leafStatus || !leafStatus->spangle)
        return;
    _gpCurrentEnv->backgroundColor = AcmColorWord(&leafStatus->spangle->materialColor);
}

_acmFogSet::_acmFogSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) : _ackMomBase(t, b, l)
{
    SetTag("MFGS");
    // Set because this module does its work in DrawCallingNow and overrides none of the Exec
    // calls.
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_acmFogParam));
}

_acmFogSet::~_acmFogSet() = default;

_ackMomBase* _acmFogSet::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmFogSet(t, b, l);
}

unsigned _acmFogSet::GetId() { return 401; }

void _acmFogSet::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    const _acmFogParam* p = AcmParam<_acmFogParam>(this);
    SpkFogSetSwitch(p->fogSwitch);
    SpColorReal colour;
    colour.r = p->red;
    colour.g = p->green;
    colour.b = p->blue;
    colour.a = 1.0f;
    // Colour and range are sent whatever the switch value is, and this module does not put earlier
    // fog settings back.
    SpkFogSetColor(&colour);
    SpkFogSetRange(p->start, p->end);
}

_acmDetachCoordinate::_acmDetachCoordinate(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), done(0)
{
    SetTag("MDEC");
    AcmParamRecord(this, sizeof(_acmDetachParam));
}

_acmDetachCoordinate::~_acmDetachCoordinate() = default;

_ackMomBase* _acmDetachCoordinate::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmDetachCoordinate(t, b, l);
}

unsigned _acmDetachCoordinate::GetId() { return 602; }

void _acmDetachCoordinate::Exec(SpMatrix*, float)
{
    if (IsOff() || done)
        return;
    const _acmDetachParam* p = AcmParam<_acmDetachParam>(this);
    // Reaching the threshold is enough: with 30, a counter of 29.5 waits and 30 detaches. A
    // counter that steps past the exact value still triggers it.
    if (GetGTCounter(static_cast<_GT_COUNTER>(p->clockKind)) < p->threshold)
        return;
    DetachCoordinate();
    done = 1;
    flags |= ACM_FLAG_DETACHED;
}
