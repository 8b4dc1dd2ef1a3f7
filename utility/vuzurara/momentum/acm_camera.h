// Camera modules (ids 450, 451, 452, 550): move the current environment's
// camera position, target, roll and field of view every frame of their window.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

class SpkCamera;

// The current environment's camera, or null when there is none.
SpkCamera* AcmCurrentCamera();

// The parameter record of the position, target and roll modules.
struct _acmCameraParam {
    uint32_t relative;  // 0 absolute, other: relative to the camera's current value
};
static_assert(sizeof(_acmCameraParam) == 4, "camera module record");

// Degrees to 16-bit turn units for the camera's roll and field of view; the
// f32 just above 65536 / 360, so that 90 degrees give exactly 16384.
inline constexpr float ACM_CAMERA_DEGREE_TO_ANGLE = 182.04445f;

class _acmCameraPosition : public _ackMomBase {
public:
    _acmCameraPosition(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmCameraPosition() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // Stands the camera at the leaf's translation, or carries it by the leaf
    // matrix from where it stands.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector work;
    SpVector point;
};

class _acmCameraTarget : public _ackMomBase {
public:
    _acmCameraTarget(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmCameraTarget() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // As the position module, for the camera's target.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector work;
};

class _acmCameraRoll : public _ackMomBase {
public:
    _acmCameraRoll(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmCameraRoll() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // Rolls the camera by the degrees sent this frame; relative rolls add up
    // frame by frame.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float rollAdd;
    // The roll this module last gave the camera: the kit camera folds a roll
    // into its up vector and keeps no roll, so a relative roll builds on this.
    int32_t rollApplied;
};

class _acmScreenPerspective : public _ackMomBase {
public:
    _acmScreenPerspective(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmScreenPerspective() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // The camera's field of view becomes the degrees sent this frame (0
    // without any) and the camera is marked changed.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float fovAdd;
};
