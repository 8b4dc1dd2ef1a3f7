// Post-effect momentum modules: _acmPostEffect draws a texture known to the
// scene kit by buffer number over the whole screen (optionally grabbing the
// frame buffer into it first, optionally through a GLSL program), at the
// point of the layer's sorted drawing where its scene object sorts;
// _zelkacmPostEffect2 switches and drives the post-effect and glare managers
// from effect data and the values sent to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/ack_mom_base.h"

struct _acmPostEffectParam {
    int32_t texture;        // scene-kit buffer of the texture list to draw
    uint32_t word1, word2;  // not read
    int32_t program;        // scene-kit buffer whose data is a GL program object; -1 none
    int32_t grab;           // non-zero: copy the frame buffer into the texture first
    uint32_t word5;         // not read
    uint32_t extra[4];      // kept, not used
};
struct _zelkacmPostEffect2Param {
    int32_t kind;  // -1 all off, 0 to 6 a post effect, 7 glare
};
static_assert(sizeof(_acmPostEffectParam) == 40);

inline constexpr int32_t ACM_POST_EFFECT_NO_PROGRAM = -1;
enum : int32_t { ZELK_POST_EFFECT_OFF = -1, ZELK_POST_EFFECT_GLARE = 7 };
inline constexpr unsigned ZELK_POST_EFFECT_CONTROLS = 5;

class _acmPostEffect;

// The overlay's place in the sorted drawing: drawing it draws its module's quad.
class SpkSpanglePostEffect : public SpkSpangleBase {
public:
    explicit SpkSpanglePostEffect(_acmPostEffect* module);
    ~SpkSpanglePostEffect() override;

    int AttachResource(SpkEssenceBase* essence) override;
    // Distance from the camera position to the object's position.
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    void ServerDraw(unsigned char pass) override;

    _acmPostEffect* module;
};

class _acmPostEffect : public _ackMomBase {
public:
    _acmPostEffect(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmPostEffect() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Takes the leaf's colour and place and adds the overlay to this frame's sort list.
    void DrawCallingNow(SpMatrix* m, float step) override;
    // The full-screen quad in an orthographic view under matrix m; GL's
    // matrices and program are as before afterwards. Nothing without the texture.
    virtual void DrawSpangleCall(SpMatrix* m);

    SpkSpanglePostEffect* overlay;
    int32_t textureBuffer;
    int32_t programBuffer;
    int32_t grab;
    SpColorReal color;
    uint32_t extra[4];
};

class _zelkacmPostEffect2 : public _ackMomBase {
public:
    _zelkacmPostEffect2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_zelkacmPostEffect2() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    // Switches the manager of the kind on (or both off) once, as the window opens.
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Hands the control values to the manager of the kind every frame.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Adds the value to control value index (below 5).
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float control[ZELK_POST_EFFECT_CONTROLS];
};
