/*
 * Lets effects steer lights, fog and shadows by writing to the game's managers, the current
 * environment or the leaf's model object. A module takes its values from its parameter block or
 * from values sent in from outside, and often its colour from the leaf object, and writes them
 * again as the effect runs. The parallel light module has a second way: it owns a
 * SpkSpangleForceLight and puts it in the sorted draw list at each draw, where its ServerDraw sets
 * the library's light when its turn comes. The manager pointers are globals that may be null, so
 * they are tested before use.
 */
#include "game/render/acm_light_fog.h"

#include <cmath>
#include <cstring>

#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "model/Light/nnlight.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

// Degrees to 16-bit turns as the shadow cone is converted.
constexpr float kDegreeToTurn = 182.04443f;
// The fade length handed to the light manager for the ambient colour and the shader uniforms.
constexpr float kFadeFrames = 60.0f;

// The leaf object's colour (the one the material-colour modules set), white
// without an object.
SpColorReal _leafColour(const _ackMomBase* m)
{
    if (m->leafStatus && m->leafStatus->spangle)
        return m->leafStatus->spangle->materialColor;
    SpColorReal white;
    white.r = white.g = white.b = white.a = 1.0f;
    return white;
}

// The leaf object when it is a model object ("SBOB"), else null.
SpkNNSpangleObject* _leafModelObject(const _ackMomBase* m)
{
    SpkSpangleBase* s = m->leafStatus ? m->leafStatus->spangle : nullptr;
    // The tag is what makes the cast below valid; another kind of object would be read with the
    // wrong layout.
    if (s == nullptr || std::memcmp(s->GetTag(), "SBOB", 4) != 0)
        return nullptr;
    return static_cast<SpkNNSpangleObject*>(s);
}

// The value sent, or the parameter word when none was.
float _sentOr(float sent, float word) { return sent == ZELK_CONTROL_NONE ? word : sent; }

SpkSpangleSortManager* _defaultSortManager()
{
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    return server ? server->m_pSortManager : nullptr;
}

}  // namespace

// ---- force light ----

SpkSpangleForceLight::SpkSpangleForceLight() : sortKind(SPK_SORT_NOT_OPAQUE), modelRecord(nullptr)
{
    // The base class's sortFlags and this class's sortKind hold the same value, here and in
    // DrawCallingNow. The distance methods below read sortKind, so changing one alone would split
    // the two.
    sortFlags = SPK_SORT_NOT_OPAQUE;
}

SpkSpangleForceLight::~SpkSpangleForceLight() = default;

int SpkSpangleForceLight::AttachResource(SpkEssenceBase*) { return 0; }

float SpkSpangleForceLight::GetDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr)
        return 0.0f;
    // Elements 12 to 14 are the position in the world matrix. The small shift keeps the light from
    // tying with an object at the same place: at distance 5 it reports 5.001 or 4.999, depending
    // on its kind.
    SpVector here(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
    const float d = SpkCollisionDistanceP2P(&here, &camera->position);
    return sortKind == SPK_SORT_NOT_OPAQUE ? d + 0.001f : d - 0.001f;
}

float SpkSpangleForceLight::GetZDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr)
        return 0.0f;
    // No real depth is measured: the light goes to one end of the range or the other, by its kind.
    return sortKind == SPK_SORT_NOT_OPAQUE ? ZELK_FORCE_LIGHT_FAR : 0.0f;
}

void SpkSpangleForceLight::ServerExec() {}

// Draws no shape. It sets the ambient colour and light 0 in the graphics library, which then hold
// for what is drawn after it, so its place in the sort order decides which objects it lights.
void SpkSpangleForceLight::ServerDraw(unsigned char)
{
    if (pLightMgr == nullptr)
        return;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    pLightMgr->GetGlobalAmbient(2, &r, &g, &b);
    nnSetAmbientColor(r, g, b);
    // With light 0 of scene 2 off nothing is read: the ambient colour stays
    // in r, g, b and the direction is the zero vector.
    KfVectorNNGL v;
    v.x = v.y = v.z = v.w = 0.0f;
    pLightMgr->GetParallelLight(2, 0, &r, &g, &b, &v);
    NNS_VEC3 toward = {-v.x, -v.y, -v.z};
    NNS_VEC3 direction;
    // The light manager's vector is turned round and brought to length 1: (0, -2, 0) becomes (0,
    // 2, 0) and then (0, 1, 0).
    nnNormalizeVector(&direction, &toward);
    const NNS_RGBA colour = {r, g, b, 1.0f};
    NNS_LIGHT_PARALLEL record;
    std::memset(&record, 0, sizeof(record));
    nnSetUpParallelLight(&record, &colour, 1.0f, &direction);
    nnSetLight(0, &record, NNE_LIGHTTYPE_PARALLEL);
    nnSetLightSwitch(0, 1);
    nnPutLightSettings();
}

// ---- parallel light ----

_zelkacmParallelLightDirect::_zelkacmParallelLightDirect(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                         _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), control(ZELK_CONTROL_NONE), forceLight(nullptr)
{
    // The two shadow modules and the uniform module below carry this same tag, so it does not tell
    // them apart; their ids do.
    SetTag("MPRD");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_zelkacmParallelLightDirectParam));
}

// The module owns the light. It is null unless a force mode has run, which delete accepts.
_zelkacmParallelLightDirect::~_zelkacmParallelLightDirect() { delete forceLight; }

_ackMomBase* _zelkacmParallelLightDirect::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                _ackLeafStatus* leaf)
{
    return new _zelkacmParallelLightDirect(trunk, branch, leaf);
}

unsigned _zelkacmParallelLightDirect::GetId() { return 371; }

void _zelkacmParallelLightDirect::ExecCalling1st(SpMatrix*, float) {}

// Chooses between two ways by the mode. Below ZELK_FORCE_LIGHT_MODE the light goes straight to the
// light manager at each exec; from there on the exec only prepares the force light, and
// DrawCallingNow does the rest.
void _zelkacmParallelLightDirect::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || m == nullptr)
        return;
    const int32_t mode = AcmParam<_zelkacmParallelLightDirectParam>(this)->mode;
    if (mode < ZELK_FORCE_LIGHT_MODE) {
        if (pLightMgr == nullptr)
            return;
        // The leaf's position serves as the direction, not its rotation: a leaf at (0, -1, 0)
        // hands in those three numbers. Moving the leaf therefore turns the light.
        KfVectorNNGL direction = KfVectorDirection(m->m[12], m->m[13], m->m[14]);
        const SpColorReal c = _leafColour(this);
        pLightMgr->SetParallelLight(4, mode, c.r, c.g, c.b, &direction, 1, 0.0f, -1, -1);
        return;
    }
    if (forceLight == nullptr) {
        // Made at the first exec in a force mode and used again until the module is destroyed.
        forceLight = new SpkSpangleForceLight;
        if (forceLight == nullptr)
            return;
    }
    if (const SpkNNSpangleObject* model = _leafModelObject(this))
        forceLight->modelRecord = model->drawObject;
}

// Puts the force light in the sort list anew at each draw, after copying the leaf's matrix and
// sort bias so that it is sorted from where the leaf stands. Nothing happens before the first
// force-mode exec has made the light.
void _zelkacmParallelLightDirect::DrawCallingNow(SpMatrix* m, float)
{
    if (IsOff() || forceLight == nullptr)
        return;
    const int32_t mode = AcmParam<_zelkacmParallelLightDirectParam>(this)->mode;
    if (mode < ZELK_FORCE_LIGHT_MODE)
        return;
    const uint8_t kind = mode == ZELK_FORCE_LIGHT_BEHIND ? SPK_SORT_NOT_OPAQUE : SPK_SORT_NOT_TRANSLUCENT;
    forceLight->sortKind = kind;
    forceLight->sortFlags = kind;
    SpkSpangleBase* leaf = leafStatus ? leafStatus->spangle : nullptr;
    if (leaf) {
        forceLight->worldMatrix = leaf->worldMatrix;
        forceLight->sortBias = leaf->sortBias;
    } else if (m) {
        forceLight->worldMatrix = *m;
    }
    if (SpkSpangleSortManager* sort = _defaultSortManager())
        sort->AttachSpangle(forceLight);
}

void _zelkacmParallelLightDirect::SetExternControlParam(unsigned index, float value)
{
    if (index == 0)
        control = value;
}

void _zelkacmParallelLightDirect::ClearExternControlParam() { control = ZELK_CONTROL_NONE; }

// ---- ambient light ----

_zelkacmAmbientLightDirect::_zelkacmAmbientLightDirect(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                       _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf)
{
    SetTag("MALD");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_zelkacmAmbientLightDirectParam));
}

_ackMomBase* _zelkacmAmbientLightDirect::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                               _ackLeafStatus* leaf)
{
    return new _zelkacmAmbientLightDirect(trunk, branch, leaf);
}

unsigned _zelkacmAmbientLightDirect::GetId() { return 372; }

SpColorReal _zelkacmAmbientLightDirect::_colour() const
{
    const auto* p = AcmParam<_zelkacmAmbientLightDirectParam>(this);
    // Any source but 0 takes the leaf object's colour with its alpha; the block's own colour goes
    // out with alpha 0.
    if (p->colorSource != 0)
        return _leafColour(this);
    SpColorReal c;
    c.r = p->r;
    c.g = p->g;
    c.b = p->b;
    c.a = 0.0f;
    return c;
}

// Sets the environment's colour and starts the manager's fade, once. Later execs refresh only the
// environment, so a leaf colour that changes afterwards does not reach the manager. Without a
// current environment the manager is not called either.
void _zelkacmAmbientLightDirect::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || _gpCurrentEnv == nullptr)
        return;
    const SpColorReal c = _colour();
    _gpCurrentEnv->ambientColor = c;
    if (pLightMgr)
        pLightMgr->SetGlobalAmbient(4, c.r, c.g, c.b, kFadeFrames);
}

void _zelkacmAmbientLightDirect::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff() || _gpCurrentEnv == nullptr)
        return;
    _gpCurrentEnv->ambientColor = _colour();
}

// ---- fog ----

_zelkacmFogSetR::_zelkacmFogSetR(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), control{0.0f, 0.0f, 0.0f, 0.0f}
{
    // This module reads no parameter block: its numbers come through SetExternControlParam alone.
    SetTag("MFGS");
    state |= ACK_MOM_DRAWS;
}

_ackMomBase* _zelkacmFogSetR::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmFogSetR(trunk, branch, leaf);
}

unsigned _zelkacmFogSetR::GetId() { return 400; }

void _zelkacmFogSetR::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || pFogMgr == nullptr)
        return;
    // Both values are 0 in a new module and after a clear, so until one of them is sent each draw
    // turns the fog off.
    if (control[2] == 0.0f && control[3] == 0.0f) {
        pFogMgr->FogOff();
        return;
    }
    const SpColorReal c = _leafColour(this);
    pFogMgr->SetFogEnable(1);
    pFogMgr->FogSet(c.r, c.g, c.b, control[0], control[1], 0, 10.0f);
}

void _zelkacmFogSetR::SetExternControlParam(unsigned index, float value)
{
    // Values add up here, while the other modules of the file replace them: sending 100 and then
    // 20 to one index without a clear between leaves 120.
    if (index < 4)
        control[index] += value;
}

void _zelkacmFogSetR::ClearExternControlParam()
{
    for (float& c : control)
        c = 0.0f;
}

// ---- shadow placement ----

_zelkacmShadowSet::_zelkacmShadowSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf)
{
    SetTag("MPRD");
    state |= ACK_MOM_DRAWS;
    // Uses the clear method for the starting values, so that a new module and a cleared one are in
    // the same state.
    ClearExternControlParam();
    AcmParamRecord(this, sizeof(_zelkacmShadowSetParam));
}

_ackMomBase* _zelkacmShadowSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmShadowSet(trunk, branch, leaf);
}

unsigned _zelkacmShadowSet::GetId() { return 5003; }

void _zelkacmShadowSet::ExecCalling1st(SpMatrix*, float) {}

// Builds a shadow record from the leaf's matrix, the block and the sent values, and passes it on
// at each exec, so the shadow follows a moving leaf.
void _zelkacmShadowSet::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || m == nullptr)
        return;
    const auto* p = AcmParam<_zelkacmShadowSetParam>(this);
    ShadowParam record;
    record.kind = 1;
    record.position = KfVectorDirection(m->m[12], m->m[13], m->m[14]);
    record.position.w = 1.0f;
    // The leaf's turn applied to a direction just off +Z, so that it is never
    // parallel to a vertical up vector.
    const float ax = 0.0f, ay = 0.0001f, az = 1.0f;
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = m->m[i] * ax + m->m[4 + i] * ay + m->m[8 + i] * az;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A leaf scaled to nothing gives length 0; the direction then stays zero instead of being
    // divided by it.
    if (length > 0.0f) {
        for (float& x : d)
            x /= length;
    }
    record.direction = KfVectorDirection(d[0], d[1], d[2]);
    const float cone = _sentOr(control[0], p->cone);
    // The fraction is cut off: 45 degrees gives 8191, just under an exact eighth of a turn. A cone
    // too small to reach 1 becomes 0 and counts as no shadow below.
    record.fovy = AcmTruncate(cone * kDegreeToTurn);
    record.zNear = _sentOr(control[1], p->zNear);
    record.zFar = _sentOr(control[2], p->zFar);
    // Two limits apply: a sent offset below -1000 means none was sent and the block's is used, and
    // a result above 1000 leaves the global offset alone. The global is written before the manager
    // is tested, so it changes even when there is no shadow manager.
    const float offset = control[3] < -1000.0f ? p->offset : control[3];
    if (offset <= 1000.0f)
        g_shadowOffset = offset;
    const SpColorReal c = _leafColour(this);
    record.param[0] = c.r;
    record.param[1] = c.g;
    record.param[2] = c.b;
    if (pShadowMgr == nullptr)
        return;
    // A cone of 0 is how an effect switches its shadow off while it goes on running. A later exec
    // with a wider cone enables it again.
    if (record.fovy == 0) {
        pShadowMgr->Disable(p->work);
        return;
    }
    // The values go in before the work is enabled, so it does not come on with old ones.
    pShadowMgr->SetShadowParam(p->work, &record);
    pShadowMgr->Enable(p->work);
}

// Switches off the same work the execs enabled; without this the shadow would stay on after the
// effect has ended.
void _zelkacmShadowSet::ExecCallingFinished(SpMatrix*, float)
{
    if (IsOff() || pShadowMgr == nullptr)
        return;
    pShadowMgr->Disable(AcmParam<_zelkacmShadowSetParam>(this)->work);
}

void _zelkacmShadowSet::SetExternControlParam(unsigned index, float value)
{
    if (index < 4)
        control[index] = value;
}

void _zelkacmShadowSet::ClearExternControlParam()
{
    control[0] = control[1] = control[2] = ZELK_CONTROL_NONE;
    // The offset has its own empty value because the exec tests it by range, not for equality as
    // it does the other three.
    control[3] = ZELK_SHADOW_OFFSET_NONE;
}

// ---- shadow flags ----

_zelkacmShadowCtrl::_zelkacmShadowCtrl(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), control{ZELK_CONTROL_NONE, ZELK_CONTROL_NONE, ZELK_CONTROL_NONE}
{
    SetTag("MPRD");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_zelkacmShadowCtrlParam));
}

_ackMomBase* _zelkacmShadowCtrl::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmShadowCtrl(trunk, branch, leaf);
}

unsigned _zelkacmShadowCtrl::GetId() { return 5004; }

void _zelkacmShadowCtrl::ExecCalling1st(SpMatrix*, float) {}

void _zelkacmShadowCtrl::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    SpkNNSpangleObject* object = _leafModelObject(this);
    if (object == nullptr)
        return;
    const auto* p = AcmParam<_zelkacmShadowCtrlParam>(this);
    uint32_t on[3];
    // A sent value wins over the block's flag, also when it turns the flag off: 0.5 gives 0 and
    // 1.0 gives 1, whatever the block says.
    for (int i = 0; i < 3; i++)
        on[i] = control[i] == ZELK_CONTROL_NONE ? (p->flag[i] != 0) : (control[i] >= 1.0f);
    object->shadowCastForce = on[0];
    object->shadowCastOff = on[1];
    object->shadowReceiveOff = on[2];
}

void _zelkacmShadowCtrl::SetExternControlParam(unsigned index, float value)
{
    if (index < 3)
        control[index] = value;
}

void _zelkacmShadowCtrl::ClearExternControlParam()
{
    for (float& c : control)
        c = ZELK_CONTROL_NONE;
}

// ---- shader light uniforms ----

_zelkacmUserUniformSet::_zelkacmUserUniformSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                               _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf)
{
    SetTag("MPRD");
    state |= ACK_MOM_DRAWS;
    ClearExternControlParam();
    AcmParamRecord(this, sizeof(_zelkacmUserUniformSetParam));
}

_ackMomBase* _zelkacmUserUniformSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmUserUniformSet(trunk, branch, leaf);
}

unsigned _zelkacmUserUniformSet::GetId() { return 5008; }

void _zelkacmUserUniformSet::ExecCalling1st(SpMatrix*, float) {}

void _zelkacmUserUniformSet::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff() || pLightMgr == nullptr)
        return;
    const auto* p = AcmParam<_zelkacmUserUniformSetParam>(this);
    // Entries 0 to 2 are the first uniform and 3 to 6 the second, so index 4 sets uniform2[1].
    // Each entry falls back on the block by itself, and a sender may replace just one of the
    // seven.
    float u[7];
    for (int i = 0; i < 3; i++)
        u[i] = _sentOr(control[i], p->uniform1[i]);
    for (int i = 0; i < 4; i++)
        u[3 + i] = _sentOr(control[3 + i], p->uniform2[i]);
    // A fade started again every frame moves a sixtieth of what is left.
    const float frames = p->fade == 0.0f ? 0.0f : kFadeFrames;
    pLightMgr->SetLightUniform1(u[0], u[1], u[2], frames);
    pLightMgr->SetLightUniform2(u[3], u[4], u[5], u[6], frames);
}

// Nothing is put back when the effect ends: the light manager is left with the last values it was
// given.
void _zelkacmUserUniformSet::ExecCallingFinished(SpMatrix*, float) {}

void _zelkacmUserUniformSet::SetExternControlParam(unsigned index, float value)
{
    if (index < 7)
        control[index] = value;
}

void _zelkacmUserUniformSet::ClearExternControlParam()
{
    for (float& c : control)
        c = ZELK_CONTROL_NONE;
}

// ---- ids without a module ----

_ackMomBase* _zelklightset::SetUp(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
// Ids 350 to 353 have factories that return null. They fill their rows in the registration table
// and hold their ids, but no module is built for them, so code that calls a factory has to accept
// null.
unsigned _zelklightset::GetId() { return 350; }
_ackMomBase* _zelklightvector::SetUp(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
unsigned _zelklightvector::GetId() { return 351; }
_ackMomBase* _zelklightcolor::SetUp(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
unsigned _zelklightcolor::GetId() { return 352; }
_ackMomBase* _zelklightrange::SetUp(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
unsigned _zelklightrange::GetId() { return 353; }
