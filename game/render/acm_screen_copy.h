// The screen-copy momentum module: grabs the frame buffer, or a box of it
// around the effect leaf, into a texture known to the scene kit by a buffer
// number, at the point of the layer's sorted drawing where its scene object
// sorts, so that later elements can show the picture behind them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/ack_mom_base.h"

struct _acmTextureCopyParam {
    int32_t buffer;    // scene-kit buffer holding the target texture list
    int32_t grabMode;  // 0 whole screen, 1 box scaled by the projected size, 2 square of `size` pixels
    float size;
    int32_t sortMode;  // 0 to 7
    float sortOffset;  // sort modes 6 and 7
};
static_assert(sizeof(_acmTextureCopyParam) == 20);

enum : int32_t { ACM_GRAB_SCREEN = 0, ACM_GRAB_SCALED_BOX = 1, ACM_GRAB_SQUARE = 2 };

// Sort values of the fixed sort modes.
inline constexpr float ACM_COPY_SORT_NEAREST = 0.01f;
inline constexpr float ACM_COPY_SORT_FARTHEST = 999999.0f;

class SpkSpangleCopyTexture : public SpkSpangleBase {
public:
    SpkSpangleCopyTexture();
    ~SpkSpangleCopyTexture() override;

    int AttachResource(SpkEssenceBase* essence) override;
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    float GetZDistanceToCamera(SpkCamera* camera) override;
    // Copies the grab box into the buffer's texture; nothing without the buffer.
    void ServerDraw(unsigned char pass) override;

    // The sort value of mode sortMode for distance d; sets the colour's alpha
    // and the draw flags as the mode asks.
    float SortValue(float d);

    // The projected centre (x, y from the bottom left) and, with sizes, the
    // largest corner offsets of the unit cube around it; 0 when the object
    // does not pass the in-front test.
    int Project(float* x, float* y, float* halfWidth, float* halfHeight) const;
    // The grab rectangle of the grab mode; 0 when nothing is to be copied.
    int GrabBox(int* left, int* top, int* width, int* height) const;

    int32_t buffer;
    int32_t grabMode;
    float size;
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t sortMode;
    float sortOffset;
};

class _acmTextureCopy : public _ackMomBase {
public:
    _acmTextureCopy(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureCopy() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Places the copy object on the leaf and adds it to this frame's sort list.
    void DrawCallingNow(SpMatrix* m, float step) override;

    SpkSpangleCopyTexture* copy;
};

// The GL texture name of the first entry of the texture list registered
// under a scene-kit buffer number, or 0.
uint32_t AcmBufferTexture(int32_t buffer);
