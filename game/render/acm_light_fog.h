// The game's momentum modules that let effect data drive the scene's light:
// a parallel light of light scene 4 or a force light placed in the sorted
// drawing, the ambient colour, the fog, the shadow works, the shadow flags of
// a model object and the two shader light uniforms. Ids 350 to 353 are
// registered for the data that names them but make no module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/ack_mom_base.h"

// Parameter blocks (effect data, little-endian 32-bit words).
struct _zelkacmParallelLightDirectParam {
    int32_t mode;  // 0 to 3: light of light scene 4; 98 or more: a force light (99 sorts behind)
};
struct _zelkacmAmbientLightDirectParam {
    int32_t colorSource;  // 0: the colour below, other: the leaf colour
    float r, g, b;
};
struct _zelkacmShadowSetParam {
    int32_t work;     // shadow work 0 or 1
    float cone;       // full cone angle in degrees
    float zNear;
    float zFar;
    float offset;     // polygon-offset factor; above 1000 keeps the current one
};
struct _zelkacmShadowCtrlParam {
    int32_t flag[3];  // cast forced, cast off, receive off (non-zero = on)
};
struct _zelkacmUserUniformSetParam {
    float uniform1[3];
    float uniform2[4];
    float fade;  // 0.0 at once, otherwise 60-frame fades
};
static_assert(sizeof(_zelkacmAmbientLightDirectParam) == 16 && sizeof(_zelkacmShadowSetParam) == 20 &&
              sizeof(_zelkacmShadowCtrlParam) == 12 && sizeof(_zelkacmUserUniformSetParam) == 32);

// The value a control slot holds while nothing was sent: the parameter block
// is used instead.
inline constexpr float ZELK_CONTROL_NONE = -1.0f;
// The shadow offset's cleared value; anything below -1000 reads word 4.
inline constexpr float ZELK_SHADOW_OFFSET_NONE = -1001.0f;
inline constexpr float ZELK_FORCE_LIGHT_FAR = 100000.0f;

enum : int32_t { ZELK_FORCE_LIGHT_MODE = 98, ZELK_FORCE_LIGHT_BEHIND = 99 };

// A scene object that draws nothing itself: when the sort manager reaches
// it, it loads model-library light 0 and the ambient colour from light
// scene 2, so what draws after it is lit as enemies are.
class SpkSpangleForceLight : public SpkSpangleBase {
public:
    SpkSpangleForceLight();
    ~SpkSpangleForceLight() override;

    int AttachResource(SpkEssenceBase* essence) override;
    // Camera distance plus 0.001 for sort kind 8, minus 0.001 for kind 4, so
    // it sorts right beside the object whose matrix it shares; 0 without camera.
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    // 100000 for sort kind 8 (farthest), 0 otherwise; 0 without camera.
    float GetZDistanceToCamera(SpkCamera* camera) override;
    void ServerExec() override;
    void ServerDraw(unsigned char pass) override;

    int32_t sortKind;            // 8 or 4, as the draw flags
    const void* modelRecord;     // the leaf model's record (centre first), or null
};

class _zelkacmParallelLightDirect : public _ackMomBase {
public:
    _zelkacmParallelLightDirect(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_zelkacmParallelLightDirect() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control;  // kept for the data that sends it; changes no output
    SpkSpangleForceLight* forceLight;
};

class _zelkacmAmbientLightDirect : public _ackMomBase {
public:
    _zelkacmAmbientLightDirect(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

private:
    SpColorReal _colour() const;
};

class _zelkacmFogSetR : public _ackMomBase {
public:
    _zelkacmFogSetR(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void DrawCallingNow(SpMatrix* m, float step) override;
    // Adds the value to the stored one (indices 0 to 3).
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control[4];  // near, far, and two values that switch the fog on when either is not 0
};

class _zelkacmShadowSet : public _ackMomBase {
public:
    _zelkacmShadowSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    // The work is left disabled when the window ends.
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control[4];  // cone, near, far, offset
};

class _zelkacmShadowCtrl : public _ackMomBase {
public:
    _zelkacmShadowCtrl(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control[3];
};

class _zelkacmUserUniformSet : public _ackMomBase {
public:
    _zelkacmUserUniformSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control[7];
};

// Ids the effect data may name that make no module: SetUp gives null
// without allocating, so such an entry is left out of its leaf.
struct _zelklightset {
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();
};
struct _zelklightvector {
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();
};
struct _zelklightcolor {
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();
};
struct _zelklightrange {
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();
};
