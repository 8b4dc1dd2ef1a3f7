// The stage camera control: one task that poses the main scene camera (5)
// and the cross-fade camera (4) by a camera mode 0 to 11, with blends
// between modes, camera motions from data banks, lock-on and shakes.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyCamera;
class HyCameraMotion;

class CCamCtrlMgr : public MlTask {
public:
    // The state of one camera; the manager's creation sets its start values.
    struct CamCtrlWork {
        int32_t mode;
        int32_t returnMode;
        int32_t lockWithBoss;
        int32_t interpOn;
        float interpTime;
        float interpLength;
        KfVectorNNGL interpFromPos;
        KfQuaternionNNGL interpFromRot;
        KfVectorNNGL interpToPos;
        KfQuaternionNNGL interpToRot;
        KfVectorNNGL fixPos;
        KfQuaternionNNGL fixRot;
        KfVectorNNGL lockTarget;
        KfVectorNNGL lockGoal;
        KfVectorNNGL lockOffset;
        float lockOffsetSpan;
        KfVectorNNGL lockRefTarget;
        int32_t rotLimitOn;
        int32_t rotLimit;
        float lockSpeed;
        float lockSpeedMax;
        float distNear;
        float distFar;
        int32_t distSpeedOn;
        KfVectorNNGL closePos;
        KfVectorNNGL closeTarget;
        KfVectorNNGL closeUp;
        float closeBlend;
        int32_t upKind;
        KfVectorNNGL closeOffset;
        KfVectorNNGL pushPos;
        KfVectorNNGL pushUp;
        KfVectorNNGL throwPos;
        KfVectorNNGL throwTarget;
        float throwFrameFloor;
        KfVectorNNGL lynchPos;
        KfVectorNNGL lynchUp;
        HyCameraMotion* motion;
        float motionSpeed;
        int32_t motionKeepAspect;
        float cutFrames[32];
        int32_t cutCount;
        float motionOverflow;
        KfVectorNNGL motionOffset;
        int32_t aimOn;
        int32_t aimWanted;
        KfVectorNNGL aimOffset;
        int32_t motionBank;
        int32_t motionIndex;
        HyCameraMotion* offsetMotion;
        float offsetMotionSpeed;
        KfVectorNNGL basePos;
        KfQuaternionNNGL baseRot;
        float offsetEndFrame;
        int32_t offsetReturnMode;
        KfVectorNNGL lastSafePos;
        int32_t shakeOn;
        int32_t shakeType;
        KfVectorNNGL shakeAmp;
        int32_t shakeRoll;
        float shakeTime;
        float shakeLength;
        float shakeDelay;
    };

    explicit CCamCtrlMgr(MlTask* parent);
    ~CCamCtrlMgr() override;

    void Main() override;
    void Draw() override {}
    void DrawOut() override {}

    // One mode (or blend) step and the shake, on the current work and camera.
    void MainProc();
    // 1 in a frame in which the camera motion set switched records: a cut,
    // so the camera took the new motion's pose without a blend.
    int GetCamCut() const { return camCut; }

    int SetCamCtrlMode(int mode, unsigned interp, float frames);
    int SetFixPosition(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up);
    int SetCamMotion(int bank, int index, unsigned interp, float frames, KfVectorNNGL* offset, unsigned extra);
    int SetCamMotionFrame(float frame, unsigned interp, float frames);
    void ReqCamMotEnmTgt(unsigned on);
    int EntryCamChangeFrame(float frame);
    int SetCamOffsetMotion(int bank, int index, float endFrame, int returnMode);
    int SetShake(KfVectorNNGL* amp, float length, int roll, int type, float delay);
    int GetShakeParam(KfVectorNNGL* amp, float* length, int* roll, int* type);
    int StartCrossFade();
    void ExecCamMotionFrame();

    int GetCamPosition(KfVectorNNGL* out);
    int GetCamTarget(KfVectorNNGL* out);
    int GetCamUpVector(KfVectorNNGL* out);
    int GetCamPosAndQuaternion(KfVectorNNGL* pos, KfQuaternionNNGL* rot);
    void SetCameraFromPosAndQuaternion(KfVectorNNGL* pos, KfQuaternionNNGL* rot);

    void InitInterpParam(float frames);
    void CalcInterp();
    void UpdateInterpParam();

    CamCtrlWork* currentWork;
    CamCtrlWork work[2];
    HyCamera* currentCamera;
    HyCamera* mainCamera;
    HyCamera* crossFadeCamera;
    int32_t crossFadeOn;
    int32_t camCut;  // a cut happened this frame (read by other managers)

private:
    void _initWork(CamCtrlWork* w);
    void _modeStep();
    void _shakeStep();
    void _refreshInterpParam();
    void _lockStep(KfVectorNNGL* t, const KfVectorNNGL* c, float threshold);
    void _lockOffset(KfVectorNNGL* c);
    void _rotLimit(KfVectorNNGL* c, const KfVectorNNGL* eye);
    void _lockOnSetUp();
    void _closePoint(KfVectorNNGL* out, const KfVectorNNGL* a, const KfVectorNNGL* b, const KfVectorNNGL* h);
    void _execMotion(HyCameraMotion* motion);
    float _pushRatio() const;
    int _canLockLive() const;
    int _canLockPresent() const;
};

extern CCamCtrlMgr* pCamCtrlMgr;

// Creates the manager under parent on cameras 5 and 4 of the camera set;
// null when the camera set does not exist.
CCamCtrlMgr* new_CamCtrlMgr(MlTask* parent);

int CamCtrlMgr_SetFixPosition(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up);
float CamCtrlMgr_GetCamMotionFrame();

// Up vector perpendicular to the line of sight from p to t in its vertical plane.
void CalcCamUpVector(KfVectorNNGL* out, const KfVectorNNGL* p, const KfVectorNNGL* t);
