/*
 * Poses the game camera each frame from a numbered mode: a held pose, a camera motion, or a view
 * that eases towards enemy positions. Main puts a work and camera pair in currentWork and
 * currentCamera, and the steps and requests act through that pair, so a cross fade is the same
 * step run again on work[1]. MainProc either advances a blend between two poses or steps the mode,
 * then lays the shake on top. SetCamCtrlMode captures the current pose as a starting point before
 * it changes the mode. Angles count 65536 to a full turn.
 */
#include "game/players/camera/cam_ctrl_mgr.h"

#include <cmath>
#include <cstring>

#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_query.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/bg_colli_sub.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/acm_cam_motion_set.h"
#include "graphics/hy_camera.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "model/Math/Math/nnmath.h"
#include "system/iz_collision.h"

CCamCtrlMgr* pCamCtrlMgr = nullptr;

namespace {

const float NO_ENEMY_DISTANCE = 1e8f;

KfVectorNNGL _sub(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KfVectorNNGL _add(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KfVectorNNGL _scale(const KfVectorNNGL& a, float s) { return KfVectorPoint(a.x * s, a.y * s, a.z * s); }
float _length(const KfVectorNNGL& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float _dot(const KfVectorNNGL& a, const KfVectorNNGL& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back as zero instead of being divided by its length, so callers may pass
// coincident points.
KfVectorNNGL _normalize(const KfVectorNNGL& a) {
    const float l = _length(a);
    return l > 0.0f ? _scale(a, 1.0f / l) : KfVectorPoint(0, 0, 0);
}

// Sets w back to 1 after interpolating, so the result is a point whatever w the inputs carried.
// Callers that ease per frame multiply t by the frame-rate scale.
KfVectorNNGL _lerp(const KfVectorNNGL& a, const KfVectorNNGL& b, float t) {
    KfVectorNNGL out = a;
    KfInterpolateVector(&out, &a, &b, t);
    out.w = 1.0f;
    return out;
}

KfQuaternionNNGL _identityQuat() {
    KfQuaternionNNGL q;
    q.x = q.y = q.z = 0.0f;
    q.w = 1.0f;
    return q;
}

float _scaleNow() { return FrameRateMgr_GetScale(); }

// Inverse view matrix of the camera (camera to world).
void _invView(HyCamera* camera, KfMatrixNNGL* out) {
    // The view matrix goes into out and is inverted in place; elements 12 to 14 of the result are
    // then the camera's world position.
    camera->GetMatrix(out);
    nnInvertMatrix(out, out);
}

}  // namespace

// Builds the up vector at right angles to the sight line p to t, inside the vertical plane through
// it: the horizontal part is turned round and scaled by dy, and y takes the horizontal length. For
// p = (0, 10, 0) and t = (0, 0, 10), d is (0, -10, 10) and the result is (0, 0.707, 0.707), whose
// dot product with d is 0. With t straight above or below p there is no horizontal part and the
// result is zero.
void CalcCamUpVector(KfVectorNNGL* out, const KfVectorNNGL* p, const KfVectorNNGL* t) {
    KfVectorNNGL d = _sub(*t, *p);
    const float dy = d.y;
    d.y = 0.0f;
    KfVectorNNGL u = _scale(_normalize(_scale(d, -1.0f)), dy);
    u.y = _length(d);
    *out = _normalize(u);
}

CCamCtrlMgr::CCamCtrlMgr(MlTask* parent) : MlTask(parent) {
    mainCamera = g_CamMgr ? g_CamMgr->GetCamera(5) : nullptr;
    crossFadeCamera = g_CamMgr ? g_CamMgr->GetCamera(4) : nullptr;
    currentCamera = mainCamera;
    // Clears both works before _initWork, which sets just part of the fields; the others, such as
    // lockSpeed, shakeTime and returnMode, start from this zero.
    std::memset(static_cast<void*>(work), 0, sizeof(work));
    _initWork(&work[0]);
    _initWork(&work[1]);
    currentWork = &work[0];
    crossFadeOn = 0;
    camCut = 0;
    pCamCtrlMgr = this;
}

CCamCtrlMgr::~CCamCtrlMgr() {
    // Clears the global only while it still points here, so destroying an older manager does not
    // drop a newer one.
    if (pCamCtrlMgr == this) {
        pCamCtrlMgr = nullptr;
    }
}

// Starts in mode 1 with no blend, motion or shake, holding the origin with an identity rotation
// until a request captures a real pose.
void CCamCtrlMgr::_initWork(CamCtrlWork* w) {
    w->mode = 1;
    w->lockWithBoss = 1;
    w->interpOn = 0;
    w->fixPos = KfVectorPoint(0, 0, 0);
    w->fixRot = _identityQuat();
    w->throwFrameFloor = 0.0f;
    w->motion = nullptr;
    w->motionSpeed = 1.0f;
    w->motionKeepAspect = 0;
    w->cutCount = 0;
    w->motionOverflow = 0.0f;
    w->aimOn = 0;
    w->aimWanted = 0;
    w->offsetMotion = nullptr;
    w->offsetMotionSpeed = 1.0f;
    w->shakeOn = 0;
}

CCamCtrlMgr* new_CamCtrlMgr(MlTask* parent) {
    if (g_CamMgr == nullptr) {
        return nullptr;
    }
    return new CCamCtrlMgr(parent);
}

int CamCtrlMgr_SetFixPosition(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up) {
    return pCamCtrlMgr ? pCamCtrlMgr->SetFixPosition(pos, target, up) : 0;
}

float CamCtrlMgr_GetCamMotionFrame() {
    if (pCamCtrlMgr == nullptr) {
        return 0.0f;
    }
    const CCamCtrlMgr::CamCtrlWork* w = pCamCtrlMgr->currentWork;
    // The motion was fetched from this data bank, so the bank is checked before the pointer is
    // followed.
    if (w->motion == nullptr || !DataMgr_IsLoadDataBank(w->motionBank)) {
        return 0.0f;
    }
    return w->motion->GetFrame();
}

// ---- frame step

void CCamCtrlMgr::Main() {
    camCut = 0;
    // The camera holds while the game is paused and while the stage script
    // is stopped.
    if (g_CPauseMgr.paused || (pEvtMgr && pEvtMgr->run && pEvtMgr->run->state == 1)) {
        return;
    }
    // The camera motion set raises the flag in the frame it switches to
    // another record: that frame is a cut.
    camCut = gChgCameraNoAspectMotion == 1 ? 1 : 0;
    // The pair must be switched together: the helpers read the pose from currentCamera and the
    // easing state from currentWork.
    currentWork = &work[0];
    currentCamera = mainCamera;
    MainProc();
    if (crossFadeOn) {
        currentWork = &work[1];
        currentCamera = crossFadeCamera;
        MainProc();
        // Puts the main pair back, so that requests arriving between frames address work[0] and
        // the main camera.
        currentWork = &work[0];
        currentCamera = mainCamera;
    }
    // Every aim ray is rebuilt through the camera of this frame.
    if (pPlayerMgr) {
        for (CPlayer* p : pPlayerMgr->players) {
            if (p) {
                p->GetTarget(5, 5, &p->cameraPos, &p->aimDir, &p->mirrorDir, &p->doubleDir, &p->viewDir);
                p->aimRefreshed = 1;
            }
        }
    }
}

void CCamCtrlMgr::MainProc() {
    if (currentCamera == nullptr) {
        return;
    }
    // A cut ends a running blend: the camera takes the new pose at once.
    if (camCut) {
        currentWork->interpOn = 0;
    }
    // A running blend replaces the mode step; CalcInterp works out the mode's destination pose
    // itself.
    if (currentWork->interpOn) {
        CalcInterp();
    } else {
        _modeStep();
    }
    // Comes last because it displaces the pose that the blend or mode step has just written.
    _shakeStep();
}

// The motion poses the camera first, then motionOffset moves the whole shot, so one motion can be
// played at another place.
void CCamCtrlMgr::_execMotion(HyCameraMotion* motion) {
    currentCamera->ExecMotion(motion, currentWork->motionKeepAspect);
    currentCamera->Translate(&currentWork->motionOffset);
}

// Used by the motion modes 9 and 10, while mode 2 asks _canLockPresent. A boss counts in either
// test only while lockWithBoss is set.
int CCamCtrlMgr::_canLockLive() const {
    return EnemyMgr_GetCamLiveCount() > 0 || (currentWork->lockWithBoss && EnemyMgr_IsBossAlive());
}

int CCamCtrlMgr::_canLockPresent() const {
    return EnemyMgr_GetCamPresentCount() > 0 || (currentWork->lockWithBoss && EnemyMgr_IsBossPresent());
}

float CCamCtrlMgr::_pushRatio() const {
    // The players' push-down: 0 without a player manager.
    return PlMgr_GetPushDownRatio();
}

// Runs one frame of the current mode and writes the pose to currentCamera. Several modes first
// restore the fixed pose and then override its position or target, which leaves the up vector of
// the fixed pose in force. The easing factors are multiplied by the frame-rate scale. A mode may
// end itself here through SetCamCtrlMode.
void CCamCtrlMgr::_modeStep() {
    CamCtrlWork* w = currentWork;
    HyCamera* cam = currentCamera;
    const float scale = _scaleNow();
    KfVectorNNGL c;
    switch (w->mode) {
    case 1:
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
        break;
    case 2: {
        int locked = 0;
        if (_canLockPresent() && EnemyMgr_GetEnemyCenter(&c, 100.0f, 0, w->lockWithBoss)) {
            _lockOffset(&c);
            _rotLimit(&c, &w->fixPos);
            _lockStep(&w->lockTarget, &c, 2.0f);
            locked = 1;
        }
        // With nothing to lock on to, a 10-frame blend to the earlier mode is requested. The lines
        // below still pose this frame from the fixed position and the last lock target; the blend
        // starts moving on the next step.
        if (!locked) {
            SetCamCtrlMode(w->returnMode, 1, 10.0f);
        }
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
        cam->SetTarget(&w->lockTarget);
        break;
    }
    case 3: {
        if (EnemyMgr_GetNumJump() < 1) {
            SetCamCtrlMode(w->returnMode, 1, 30.0f);
            break;
        }
        KfVectorNNGL a, b, h, p;
        EnemyMgr_GetCloseNodeAverages(0, &a, &b, &h);
        _closePoint(&p, &a, &b, &h);
        // Position and target each cover 7 percent of their remaining gap per frame at scale 1, so
        // the camera trails the moving nodes instead of sticking to them.
        w->closePos = _lerp(w->closePos, p, 0.07f * scale);
        w->closeTarget = _lerp(w->closeTarget, h, 0.07f * scale);
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
        cam->SetPosition(&w->closePos);
        cam->SetTarget(&w->closeTarget);
        break;
    }
    case 4: {
        // When the count drops to zero the last eased pose is held; this mode does not leave by
        // itself.
        if (EnemyMgr_GetNumCatched() > 0) {
            KfVectorNNGL a, b, h, p;
            EnemyMgr_GetCloseNodeAverages(1, &a, &b, &h);
            _closePoint(&p, &a, &b, &h);
            // The up vector is perpendicular both to the sight line from p to h and to the line
            // from a to b, so the view rolls with the pair of nodes.
            KfVectorNNGL hp = _sub(h, p), ba = _sub(b, a), up;
            KfOuterProduct(&up, &hp, &ba);
            up = _normalize(up);
            w->closePos = _lerp(w->closePos, p, 0.2f * scale);
            w->closeTarget = _lerp(w->closeTarget, h, 0.2f * scale);
            w->closeUp = _lerp(w->closeUp, up, 0.2f * scale);
        }
        cam->SetPosition(&w->closePos);
        cam->SetTarget(&w->closeTarget);
        cam->SetUpVector(&w->closeUp);
        break;
    }
    case 5: {
        if (EnemyMgr_GetNumPushDown() >= 1 && EnemyMgr_GetPushDownFirstEnemyPosition(&c)) {
            w->lockTarget = _lerp(w->lockTarget, c, 0.07f * scale);
        }
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
        cam->SetTarget(&w->lockTarget);
        const float p = _pushRatio();
        // Turns the push ratio into an S-curve, slow at both ends and fastest in the middle, with
        // 16384 being a quarter turn. Ratio 0.25 gives 0.5 - 0.5 * 0.707 = 0.146, a drop of about
        // 1.5 units; 0.5 gives 0.5; 0.75 gives 0.854, a drop of about 8.5.
        const float s = p > 0.5f ? 0.5f + 0.5f * KfSin(int((p - 0.5f) * 2 * 16384))
                                 : 0.5f - 0.5f * KfSin(int((0.5f - p) * 2 * 16384));
        KfVectorNNGL low = w->fixPos;
        low.y -= 10.0f * s;
        w->pushPos = _lerp(w->pushPos, low, 0.07f * scale);
        cam->SetPosition(&w->pushPos);
        break;
    }
    case 6: {
        if (EnemyMgr_GetNumPushDownAttack() >= 1 && EnemyMgr_GetPushDownAttackEnemyCenter(&c)) {
            w->lockTarget = _lerp(w->lockTarget, c, 0.25f * scale);
        }
        // The goal is the full 13-unit drop below the fixed position. pushPos carries on from its
        // earlier value, so coming from mode 5 the camera sinks further without a jump.
        KfVectorNNGL low = w->fixPos;
        low.y -= 13.0f;
        w->pushPos = _lerp(w->pushPos, low, 0.25f * scale);
        cam->SetPosition(&w->pushPos);
        cam->SetTarget(&w->lockTarget);
        cam->SetUpVector(&w->pushUp);
        break;
    }
    case 7: {
        if (EnemyMgr_HasThrowingEnemy()) {
            float f = EnemyMgr_GetThrowingEnemyFrameNo();
            // Nodes are sampled no earlier than throwFrameFloor, which holds the view on that
            // frame until the animation reaches it.
            if (w->throwFrameFloor > f) {
                f = w->throwFrameFloor;
            }
            KfVectorNNGL a = KfVectorPoint(0, 0, 0), b = KfVectorPoint(0, 0, 0), h = KfVectorPoint(0, 0, 0), p;
            EnemyMgr_GetThrowingEnemyNodeCenter(&a, 27, f);
            EnemyMgr_GetThrowingEnemyNodeCenter(&b, 38, f);
            EnemyMgr_GetThrowingEnemyNodeCenter(&h, 31, f);
            _closePoint(&p, &a, &b, &h);
            w->throwPos = _lerp(w->throwPos, p, 0.2f * scale);
            w->throwTarget = _lerp(w->throwTarget, h, 0.2f * scale);
        }
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
        cam->SetPosition(&w->throwPos);
        cam->SetTarget(&w->throwTarget);
        break;
    }
    case 8:
        // Position and up vector stay as captured on entry; only the target follows the enemies.
        if (EnemyMgr_GetNumLynch() > 0 && EnemyMgr_GetLynchEnemyCenter(&c)) {
            w->lockTarget = _lerp(w->lockTarget, c, 0.1f * scale);
        }
        cam->SetPosition(&w->lynchPos);
        cam->SetTarget(&w->lockTarget);
        cam->SetUpVector(&w->lynchUp);
        break;
    case 9: {
        if (w->motion == nullptr) {
            break;
        }
        const float f = w->motion->GetFrame();
        int cut = -1;
        for (int i = 0; i < w->cutCount; i++) {
            // Finds a registered cut k with the play position in the last frame before it. Both
            // bounds are strict, so a position exactly on k - 1 or k plays as it is.
            const float k = w->cutFrames[i];
            if (k - 1.0f < f && f < k) {
                cut = i;
            }
        }
        if (cut >= 0) {
            // Plays the whole frame before the cut, so that a fractional position does not mix the
            // shots on either side, then restores the true position for playback. With a cut at
            // 120 and f = 119.4, the camera is posed at 119 and the motion goes on from 119.4.
            w->motion->SetFrame(w->cutFrames[cut] - 1.0f);
            _execMotion(w->motion);
            w->motion->SetFrame(f);
        } else {
            _execMotion(w->motion);
        }
        if (w->aimOn) {
            int found = 0;
            if (_canLockLive()) {
                found = EnemyMgr_GetEnemyCenter(&c, 100.0f, 0, w->lockWithBoss);
            }
            KfVectorNNGL base;
            GetCamTarget(&base);
            // The motion rewrites the target each frame, so the aim is kept as an offset from the
            // motion's own target and added again here.
            KfVectorNNGL t = _add(base, w->aimOffset);
            if (found && w->aimWanted) {
                _lockStep(&t, &c, 0.5f);
                w->aimOffset = _sub(t, base);
                cam->SetTarget(&t);
            } else {
                // With no enemy or no wish to aim, the target eases back to the motion's own.
                _lockStep(&t, &base, 0.099999994f);
                w->aimOffset = _sub(t, base);
                cam->SetTarget(&t);
                // Aiming ends only once it is no longer wanted, the offset is at most 2 units and
                // the easing has come to rest.
                if (_length(w->aimOffset) <= 2.0f && w->lockSpeed <= 0.0f && w->aimWanted != 1) {
                    w->aimOn = 0;
                }
            }
        }
        break;
    }
    case 10: {
        if (w->distSpeedOn) {
            // Slows the motion as the nearest enemy comes closer; ExecCamMotionFrame applies the
            // speed. With the limits 10 and 80 from _lockOnSetUp, a distance of 45 gives (45 - 10)
            // / 70 = 0.5, and 10 or less stops the motion.
            const float d = EnemyMgr_GetDistanceNearestZako(w->lockWithBoss);
            if (d <= w->distNear) {
                w->motionSpeed = 0.0f;
            } else if (d > w->distFar) {
                w->motionSpeed = 1.0f;
            } else if (w->distFar - w->distNear <= 0.0f) {
                w->motionSpeed = 0.0f;
            } else {
                w->motionSpeed = (d - w->distNear) / (w->distFar - w->distNear);
            }
            // An attack in progress stops the motion at whatever distance.
            if (EnemyMgr_GetNumAttack() > 0) {
                w->motionSpeed = 0.0f;
            }
        }
        if (w->motion) {
            _execMotion(w->motion);
        }
        // Must be read after the motion has posed the camera and before SetTarget below replaces
        // its target, because _rotLimit measures from this direction.
        GetCamTarget(&w->lockRefTarget);
        if (_canLockLive() && EnemyMgr_GetEnemyCenter(&c, w->distFar, 1, w->lockWithBoss)) {
            _lockOffset(&c);
            KfVectorNNGL eye;
            GetCamPosition(&eye);
            _rotLimit(&c, &eye);
            _lockStep(&w->lockTarget, &c, 2.0f);
        } else {
            // Without an enemy in range the lock target eases back to the target of the motion.
            KfVectorNNGL t;
            GetCamTarget(&t);
            _lockStep(&w->lockTarget, &t, 2.0f);
        }
        cam->SetTarget(&w->lockTarget);
        break;
    }
    case 11: {
        if (w->offsetMotion == nullptr) {
            break;
        }
        const float f = w->offsetMotion->GetFrame();
        const float e = w->offsetMotion->GetMaxMotionFrame();
        // An offsetEndFrame of -1 means the motion's own end, taken as one frame before the
        // maximum: with a maximum of 100 the mode ends at 99, the frame at which
        // ExecCamMotionFrame stops the motion.
        if ((w->offsetEndFrame == -1.0f && f >= e - 1.0f) || (w->offsetEndFrame != -1.0f && f >= w->offsetEndFrame)) {
            SetCamCtrlMode(w->offsetReturnMode, 1, 20.0f);
            break;
        }
        // The base pose is written again each frame so that the offset motion applies to the same
        // start and does not pile up.
        SetCameraFromPosAndQuaternion(&w->basePos, &w->baseRot);
        cam->ExecOffsetMotion(w->offsetMotion);
        KfVectorNNGL pos;
        KfQuaternionNNGL rot;
        GetCamPosAndQuaternion(&pos, &rot);
        IzCollisionSphere sphere;
        // Sweeps a sphere of radius 0.5 from the last accepted position to the new one. On a
        // contact the camera stops at sPosInterSphere but keeps the rotation of the motion.
        sphere.center = pos;
        sphere.radius = 0.5f;
        KfVectorNNGL from = w->lastSafePos;
        if (CBgColliMgr::CheckCollision(&sphere, &from, 0, nullptr, eColOrder(3), 0)) {
            KfVectorNNGL stop = sPosInterSphere;
            SetCameraFromPosAndQuaternion(&stop, &rot);
        }
        // Read back after any correction, so that the next sweep starts from where the camera
        // really ended up.
        GetCamPosition(&w->lastSafePos);
        break;
    }
    default:
        break;
    }
}

void CCamCtrlMgr::_shakeStep() {
    CamCtrlWork* w = currentWork;
    if (!w->shakeOn) {
        return;
    }
    const float scale = _scaleNow();
    // While the delay runs down neither the shake nor its time advances.
    if (w->shakeDelay > 0.0f) {
        w->shakeDelay -= scale;
        return;
    }
    // Mode 11 gets no displacement, but the time below still runs, so a timed shake can expire
    // during it.
    if (w->mode != 11) {
        // Strength left, falling from 1 to 0 over the length; an endless shake (length -1) stays
        // at 1. At time 15 of 60 it is 0.75.
        const float g = w->shakeLength == -1.0f ? 1.0f : (w->shakeLength - w->shakeTime) / w->shakeLength;
        const KfVectorNNGL& a = w->shakeAmp;
        HyCamera* cam = currentCamera;
        switch (w->shakeType) {
        case 0:
        case 1: {
            // Type 0 fades out and type 1 fades in; each axis and the roll draw their own random
            // factor.
            const float k = w->shakeType == 0 ? g : 1.0f - g;
            const float rx = KfRandom(2.0f) - 1.0f;
            const float ry = KfRandom(2.0f) - 1.0f;
            const float rz = KfRandom(2.0f) - 1.0f;
            const float rr = KfRandom(2.0f) - 1.0f;
            cam->TranslateLocal(a.x * k * rx, a.y * k * ry, a.z * k * rz);
            cam->AddRoll(int(float(w->shakeRoll) * k * rr));
            break;
        }
        case 2: {
            // A dying swing: 196608 is three full turns over the length for the movement, and
            // 786432 is twelve for the roll.
            const float s = g * KfSin(int(g * 196608.0f));
            cam->TranslateLocal(a.x * s, a.y * s, a.z * s);
            cam->AddRoll(int(float(w->shakeRoll) * g * KfSin(int(g * 786432.0f))));
            break;
        }
        case 3: {
            const float s = KfSin(int(g * 65536.0f));
            cam->TranslateLocal(a.x * s, a.y * s, a.z * s);
            break;
        }
        case 4: {
            // An 84-frame cycle: 60 quiet frames, then two 12-frame pulses that each fade from 1
            // towards 0, then a restart. At t = 70.5 h is 0.125 and the sine is at its peak of 1,
            // so the movement is an eighth of the amplitude. Time is advanced here because the
            // step below leaves it alone for an endless shake.
            const float t = w->shakeTime + scale;
            float h = 0.0f;
            if (t < 60.0f) {
                w->shakeTime = t;
            } else if (t < 72.0f) {
                h = (72.0f - t) / 12.0f;
                w->shakeTime = t;
            } else if (t < 84.0f) {
                h = (84.0f - t) / 12.0f;
                w->shakeTime = t;
            } else {
                w->shakeTime = 0.0f;
            }
            const float s = h * KfSin(int(h * 131072.0f));
            cam->TranslateLocal(a.x * s, a.y * s, a.z * s);
            cam->AddRoll(int(float(w->shakeRoll) * h * KfSin(int(h * 786432.0f))));
            break;
        }
        default:
            break;
        }
    }
    if (w->shakeLength != -1.0f) {
        w->shakeTime += scale;
        if (w->shakeTime >= w->shakeLength) {
            // A finished fade-in becomes an endless type 0 shake, which has strength 1 and so
            // continues at the level just reached. It then runs until SetShake replaces or stops
            // it.
            if (w->shakeType == 1) {
                w->shakeType = 0;
                w->shakeLength = -1.0f;
            } else {
                w->shakeOn = 0;
            }
        }
    }
}

// ---- lock-on helpers

void CCamCtrlMgr::_lockStep(KfVectorNNGL* t, const KfVectorNNGL* c, float threshold) {
    CamCtrlWork* w = currentWork;
    // Compares the direction to the new goal with that to the previous goal; k is the cosine
    // between them. Gaps of 0.1 or less give no reliable direction and leave k at 1.
    const KfVectorNNGL e = _sub(*c, *t);
    const KfVectorNNGL h = _sub(w->lockGoal, *t);
    float k = 1.0f;
    if (_length(e) > 0.1f && _length(h) > 0.1f) {
        k = _dot(_normalize(e), _normalize(h));
    }
    // Speed builds by 0.001 a call while the goal is at least threshold away, and falls by 0.01
    // once it is near, so starting is gentle and stopping quick: about 70 calls up to a limit of
    // 0.07, about 7 down. A goal that jumps to the opposite side (k below 0) drops the speed to
    // zero at once, so the view does not whip round.
    if (_length(_sub(*t, *c)) >= threshold && k >= 0.0f) {
        w->lockSpeed += 0.001f;
        if (w->lockSpeed > w->lockSpeedMax) {
            w->lockSpeed = w->lockSpeedMax;
        }
    } else {
        w->lockSpeed -= 0.01f;
        if (w->lockSpeed < 0.0f || k < 0.0f) {
            w->lockSpeed = 0.0f;
        }
    }
    w->lockGoal = *c;
    *t = _lerp(*t, *c, w->lockSpeed * _scaleNow());
}

void CCamCtrlMgr::_lockOffset(KfVectorNNGL* c) {
    CamCtrlWork* w = currentWork;
    float dmin = NO_ENEMY_DISTANCE;
    if (currentCamera) {
        KfVectorNNGL eye;
        GetCamPosition(&eye);
        dmin = EnemyMgr_GetNearestEnemyDistance(&eye);
    }
    // Fades the offset out as the nearest enemy approaches. If it stood 30 units away at set-up
    // the span is 20, so at 20 units half the offset remains and at 10 or less none does.
    float f = (dmin - 10.0f) / w->lockOffsetSpan;
    if (f < 0.0f) {
        f = 0.0f;
    } else if (f > 1.0f) {
        f = 1.0f;
    }
    *c = _add(*c, _scale(w->lockOffset, f));
}

void CCamCtrlMgr::_rotLimit(KfVectorNNGL* c, const KfVectorNNGL* eye) {
    CamCtrlWork* w = currentWork;
    if (!w->rotLimitOn) {
        return;
    }
    KfVectorNNGL a = _sub(*c, *eye);
    const KfVectorNNGL b = _sub(w->lockRefTarget, *eye);
    const int ya = KfArcTan2(a.x, a.z);
    const int yb = KfArcTan2(b.x, b.z);
    // Masking wraps the difference into 0 to 65535, so small left turns appear just below 65536
    // and the test works across the wrap.
    const int delta = (ya - yb) & 0xFFFF;
    if (w->rotLimit < delta && delta < 65536 - w->rotLimit) {
        // Clamps to the nearer limit. With rotLimit 2048 (11.25 degrees), yb = 1000 and ya = 5000,
        // delta is 4000 and the yaw becomes 3048. The horizontal distance and the height of c are
        // kept.
        const int yaw = delta < 0x8000 ? yb + w->rotLimit : yb - w->rotLimit;
        const float len = std::sqrt(a.x * a.x + a.z * a.z);
        a.x = len * KfSin(yaw);
        a.z = len * KfCos(yaw);
        *c = _add(*eye, a);
    }
}

void CCamCtrlMgr::_lockOnSetUp() {
    CamCtrlWork* w = currentWork;
    KfVectorNNGL c;
    if (_canLockLive() && EnemyMgr_GetEnemyCenter(&c, 100.0f, 0, w->lockWithBoss)) {
        KfVectorNNGL eye;
        GetCamPosition(&eye);
        IzCollisionLine line;
        line.pos = eye;
        // Relies on SetCamCtrlMode having stored the present target in lockTarget. The foot of the
        // enemy centre on this sight line gives the offset with which the lock starts along the
        // current view instead of jumping to the centre.
        line.vec = _sub(w->lockTarget, eye);
        KfVectorNNGL foot = c;
        IzCollisionDistanceP2L(&c, &line, &foot);
        KfVectorNNGL off = _sub(foot, c);
        off.w = 0.0f;
        // A large offset would aim well away from the enemies, so 10 units or more is dropped
        // whole, and a height part of 3 or more is dropped alone.
        if (_length(off) >= 10.0f) {
            off = KfVectorPoint(0, 0, 0);
        }
        if (off.y >= 3.0f || off.y <= -3.0f) {
            off.y = 0.0f;
        }
        w->lockOffset = off;
        const float dmin = EnemyMgr_GetNearestEnemyDistance(&eye);
        // Held to at least 0.01 because _lockOffset divides by it.
        w->lockOffsetSpan = dmin - 10.0f > 0.01f ? dmin - 10.0f : 0.01f;
        w->lockRefTarget = _add(c, w->lockOffset);
    } else {
        w->lockOffset = KfVectorPoint(0, 0, 0);
        w->lockRefTarget = w->lockTarget;
        w->lockOffsetSpan = 0.01f;
    }
    w->rotLimitOn = 1;
    w->rotLimit = 0x800;
    w->lockSpeedMax = 0.07f;
    w->distNear = 10.0f;
    w->distFar = 80.0f;
    w->distSpeedOn = 1;
}

void CCamCtrlMgr::_closePoint(KfVectorNNGL* out, const KfVectorNNGL* a, const KfVectorNNGL* b,
                              const KfVectorNNGL* h) {
    CamCtrlWork* w = currentWork;
    // Places the camera point by turning closeOffset into the direction from h to p and adding it
    // to p. With the offset (0, 0, 4) the camera stands 4 units beyond p and looks back at h.
    const KfVectorNNGL p = _lerp(*a, *b, w->closeBlend);
    const KfVectorNNGL d = _sub(p, *h);
    const int yaw = KfArcTan2(d.x, d.z);
    float k;
    int pitch;
    // Picks the larger horizontal component for the pitch: z when the yaw is within 45 degrees of
    // the z axis, x otherwise. This avoids working from a component near zero.
    if (((yaw + 0x2000) & 0x4000) == 0) {
        k = KfCos(yaw);
        pitch = KfArcTan2(-d.y * k, d.z);
    } else {
        k = KfSin(yaw);
        pitch = KfArcTan2(-d.y * k, d.x);
    }
    // A negative k flips both arguments of the arc tangent, which puts the pitch half a turn out.
    // For d = (0, 3, -3), k is -1 and the pitch first comes out as 0x6000; adding 0x8000 and
    // wrapping to 16 bits gives -0x2000, 45 degrees upwards.
    if (k < 0.0f) {
        pitch = int16_t(pitch + 0x8000);
    }
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixY(&m, nullptr, yaw);
    KfRotateMatrixX(&m, nullptr, pitch);
    KfVectorNNGL off;
    KfCalcVector(&off, &m, &w->closeOffset);
    *out = _add(p, off);
}

// ---- requests

int CCamCtrlMgr::SetCamCtrlMode(int m, unsigned interp, float frames) {
    CamCtrlWork* w = currentWork;
    // Speed and aim are reset even when the requested mode is already running and the call returns
    // 0.
    w->motionSpeed = 1.0f;
    w->aimOn = 0;
    w->aimWanted = 0;
    const int old = w->mode;
    if (m == old) {
        return 0;
    }
    if (currentCamera) {
        // Leaving a motion mode, or entering mode 1, makes the present view the fixed pose. Other
        // changes keep the old one, so modes entered one after another still share the same base
        // view. w->mode is still the old mode here, which the pose queries need for mode 11.
        if (old == 9 || old == 10 || m == 1) {
            GetCamPosAndQuaternion(&w->fixPos, &w->fixRot);
        }
    }
    if (m == 1 || m == 9) {
        w->lockWithBoss = 1;
    }
    // The lock starts from the present target at speed zero, so the first eased step does not
    // jump.
    if (currentCamera && (m == 2 || m == 5 || m == 8 || m == 10)) {
        GetCamTarget(&w->lockTarget);
        w->lockSpeed = 0.0f;
        w->lockGoal = w->lockTarget;
    }
    // Set up only when coming from an unlocked mode; a change between 2 and 10 keeps the offset
    // and limits already in use. It needs the lockTarget stored just above.
    if ((old == 1 || old == 9) && (m == 10 || m == 2)) {
        _lockOnSetUp();
    }
    if (currentCamera) {
        switch (m) {
        case 3:
        case 4:
            GetCamPosition(&w->closePos);
            GetCamTarget(&w->closeTarget);
            GetCamUpVector(&w->closeUp);
            w->closeBlend = 0.5f;
            w->upKind = 0;
            w->closeOffset = KfVectorPoint(0, 0, 4);
            break;
        case 5:
            GetCamPosition(&w->pushPos);
            break;
        case 6:
            // Uses pushPos and lockTarget as they stand, without capturing them again, and the up
            // vector then stays fixed for the whole mode.
            CalcCamUpVector(&w->pushUp, &w->pushPos, &w->lockTarget);
            break;
        case 7:
            GetCamPosition(&w->throwPos);
            GetCamTarget(&w->throwTarget);
            w->closeBlend = 0.5f;
            w->closeOffset = KfVectorPoint(0, 0, 4);
            break;
        case 8:
            GetCamPosition(&w->lynchPos);
            CalcCamUpVector(&w->lynchUp, &w->lynchPos, &w->lockTarget);
            break;
        default:
            break;
        }
    }
    // The passing modes 3 to 8 and 11 are not recorded, so a chain returns to the mode before it:
    // 10 to 4 to 3 still has returnMode 10.
    if (!((old >= 3 && old <= 8) || old == 11)) {
        w->returnMode = old;
    }
    w->mode = m;
    // Has to follow the change of w->mode, since InitInterpParam computes the destination from the
    // new mode.
    if (interp && currentCamera) {
        InitInterpParam(frames);
    } else {
        w->interpOn = 0;
    }
    return 1;
}

int CCamCtrlMgr::SetFixPosition(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up) {
    if (currentCamera == nullptr) {
        return 0;
    }
    if (pos) {
        currentCamera->SetPosition(pos);
    }
    if (target) {
        currentCamera->SetTarget(target);
    }
    if (up) {
        currentCamera->SetUpVector(up);
    }
    // Captured here because SetCamCtrlMode returns before its own capture when mode 1 is already
    // running.
    GetCamPosAndQuaternion(&currentWork->fixPos, &currentWork->fixRot);
    SetCamCtrlMode(1, 0, 0.0f);
    return 1;
}

int CCamCtrlMgr::SetCamMotion(int bank, int index, unsigned interp, float frames, KfVectorNNGL* offset,
                              unsigned) {
    CamCtrlWork* w = currentWork;
    if (!DataMgr_IsLoadDataBank(bank)) {
        return 0;
    }
    HyCameraMotion* motion = DataMgr_GetCameraMotion(bank, index);
    w->motion = motion;
    if (motion == nullptr) {
        return 0;
    }
    // A motion that follows another in mode 9 starts with the frames by which the last one
    // overran: 0.5 if it reached 100.5 of 100. This keeps chained shots in time.
    motion->SetFrame(w->mode == 9 ? w->motionOverflow : 0.0f);
    w->lockWithBoss = 1;
    w->motionSpeed = 1.0f;
    w->motionKeepAspect = 1;
    w->mode = 9;
    // The cuts belong to the previous motion, so EntryCamChangeFrame has to be called after this
    // request.
    w->cutCount = 0;
    w->motionOverflow = 0.0f;
    w->motionOffset = offset ? *offset : KfVectorPoint(0, 0, 0);
    // Has an effect only because the mode is already 9. A running aim is not cut off but eases
    // back to the new motion's target.
    ReqCamMotEnmTgt(0);
    if (interp && currentCamera) {
        InitInterpParam(frames);
    } else {
        w->interpOn = 0;
    }
    w->motionBank = bank;
    w->motionIndex = index;
    return 1;
}

int CCamCtrlMgr::SetCamMotionFrame(float frame, unsigned interp, float frames) {
    CamCtrlWork* w = currentWork;
    if (currentCamera == nullptr || w->motion == nullptr) {
        return 0;
    }
    // With a blend, InitInterpParam plays the new frame to find the destination and then restores
    // the old view; without one the camera takes the new frame at once.
    if (interp) {
        w->motion->SetFrame(frame);
        InitInterpParam(frames);
    } else {
        w->interpOn = 0;
        w->motion->SetFrame(frame);
        _execMotion(w->motion);
    }
    return 1;
}

void CCamCtrlMgr::ReqCamMotEnmTgt(unsigned on) {
    CamCtrlWork* w = currentWork;
    if (w->mode != 9) {
        return;
    }
    // Switching off only withdraws the wish; the mode 9 step eases the target back and clears
    // aimOn. A switch-on while aimOn is still set is ignored, which keeps the current offset and
    // speed.
    if (on == 0) {
        w->aimWanted = 0;
    } else if (!w->aimOn) {
        w->aimWanted = 1;
        w->aimOn = 1;
        w->lockSpeedMax = 0.01f;
        w->lockSpeed = 0.0f;
        w->aimOffset = KfVectorPoint(0, 0, 0);
    }
}

int CCamCtrlMgr::EntryCamChangeFrame(float frame) {
    CamCtrlWork* w = currentWork;
    // cutFrames takes at most 32 entries; further ones are refused with 0.
    if (w->motion == nullptr || w->cutCount >= 32) {
        return 0;
    }
    w->cutFrames[w->cutCount++] = frame;
    return 1;
}

int CCamCtrlMgr::SetCamOffsetMotion(int bank, int index, float endFrame, int returnMode) {
    CamCtrlWork* w = currentWork;
    if (!DataMgr_IsLoadDataBank(bank)) {
        return 0;
    }
    HyCameraMotion* motion = DataMgr_GetCameraMotion(bank, index);
    w->offsetMotion = motion;
    if (motion == nullptr || currentCamera == nullptr) {
        return 0;
    }
    // A returnMode of -1 means the mode remembered by SetCamCtrlMode.
    w->offsetReturnMode = returnMode == -1 ? w->returnMode : returnMode;
    // Taken before the mode becomes 11; it is both the base of the offset motion and the start of
    // the first collision sweep.
    GetCamPosAndQuaternion(&w->basePos, &w->baseRot);
    motion->SetFrame(0.0f);
    w->offsetMotionSpeed = 1.0f;
    w->mode = 11;
    w->offsetEndFrame = endFrame;
    w->lastSafePos = w->basePos;
    return 1;
}

int CCamCtrlMgr::SetShake(KfVectorNNGL* amp, float length, int roll, int type, float delay) {
    CamCtrlWork* w = currentWork;
    // Length 0 stops the shake and -1 runs it without end. A null amp leaves only the roll.
    if (length == 0.0f) {
        w->shakeOn = 0;
        return 1;
    }
    w->shakeOn = 1;
    w->shakeType = type;
    w->shakeAmp = amp ? *amp : KfVectorPoint(0, 0, 0);
    w->shakeRoll = roll;
    w->shakeTime = 0.0f;
    w->shakeLength = length;
    w->shakeDelay = delay;
    return 1;
}

int CCamCtrlMgr::GetShakeParam(KfVectorNNGL*, float* length, int*, int*) {
    if (length) {
        *length = currentWork->shakeLength;
    }
    return currentWork->shakeOn;
}

int CCamCtrlMgr::StartCrossFade() {
    // Copies the whole state, so the second camera goes on with the present mode while work[0]
    // takes new requests. Pointers are copied too, so both works refer to the same motion object
    // until one is given another.
    work[1] = work[0];
    crossFadeOn = 1;
    return 1;
}

void CCamCtrlMgr::ExecCamMotionFrame() {
    CamCtrlWork* w = currentWork;
    // Motions stand still during a blend, so the shot begins from the frame the blend was heading
    // for.
    if (w->interpOn) {
        return;
    }
    const float scale = _scaleNow();
    if ((w->mode == 9 || w->mode == 10) && w->motion) {
        w->motion->AddFrame(w->motionSpeed * scale);
        const float end = w->motion->GetMaxMotionFrame();
        if (w->motion->GetFrame() >= end) {
            // Remembers the overrun for a following SetCamMotion, then holds the last frame.
            w->motionOverflow = w->motion->GetFrame() - end;
            w->motion->SetFrame(end);
        }
    } else if (w->mode == 11 && w->offsetMotion) {
        w->offsetMotion->AddFrame(w->offsetMotionSpeed * scale);
        const float last = w->offsetMotion->GetMaxMotionFrame() - 1.0f;
        if (w->offsetMotion->GetFrame() >= last) {
            w->offsetMotion->SetFrame(last);
        }
    }
}

// ---- pose queries

int CCamCtrlMgr::GetCamPosition(KfVectorNNGL* out) {
    if (currentCamera == nullptr) {
        return 0;
    }
    // In mode 11 the position comes from the inverse view matrix instead of the camera's stored
    // position, which matches the way _modeStep reads the pose after the offset motion.
    if (currentWork->mode == 11) {
        KfMatrixNNGL inv;
        _invView(currentCamera, &inv);
        *out = KfVectorPoint(inv.m[12], inv.m[13], inv.m[14]);
    } else {
        currentCamera->GetPosition(out);
    }
    return 1;
}

int CCamCtrlMgr::GetCamTarget(KfVectorNNGL* out) {
    if (currentCamera == nullptr) {
        return 0;
    }
    if (currentWork->mode == 11) {
        KfMatrixNNGL inv;
        _invView(currentCamera, &inv);
        // The camera looks along its negative z axis. KfCalcVector supplies just the turned
        // direction here, so the position is added by hand, giving a target 30 units ahead.
        const KfVectorNNGL ahead = KfVectorPoint(0, 0, -30);
        KfVectorNNGL d;
        KfCalcVector(&d, &inv, &ahead);
        *out = KfVectorPoint(inv.m[12] + d.x, inv.m[13] + d.y, inv.m[14] + d.z);
    } else {
        currentCamera->GetTarget(out);
    }
    return 1;
}

int CCamCtrlMgr::GetCamUpVector(KfVectorNNGL* out) {
    if (currentCamera == nullptr) {
        return 0;
    }
    if (currentWork->mode == 11) {
        KfMatrixNNGL inv;
        _invView(currentCamera, &inv);
        const KfVectorNNGL up = KfVectorPoint(0, 1, 0);
        KfCalcVector(out, &inv, &up);
        out->w = 1.0f;
    } else {
        currentCamera->GetUpVector(out);
    }
    return 1;
}

int CCamCtrlMgr::GetCamPosAndQuaternion(KfVectorNNGL* pos, KfQuaternionNNGL* rot) {
    if (currentCamera == nullptr) {
        return 0;
    }
    // Uses the view matrix in every mode, so the pose is the one actually seen, with roll
    // included.
    KfMatrixNNGL inv;
    _invView(currentCamera, &inv);
    *pos = KfVectorPoint(inv.m[12], inv.m[13], inv.m[14]);
    KfMatrixToQuaternion(rot, &inv);
    return 1;
}

void CCamCtrlMgr::SetCameraFromPosAndQuaternion(KfVectorNNGL* pos, KfQuaternionNNGL* rot) {
    if (currentCamera == nullptr) {
        return;
    }
    KfMatrixNNGL r;
    KfQuaternionToMatrix(&r, rot);
    // Rebuilds the camera's target form from a rotation: a point 50 units ahead and a turned up
    // axis. The old target distance is lost, so GetCamTarget afterwards gives a point 50 units
    // away.
    const KfVectorNNGL ahead = KfVectorPoint(0, 0, -50), upIn = KfVectorPoint(0, 1, 0);
    KfVectorNNGL d, up;
    KfCalcVector(&d, &r, &ahead);
    KfCalcVector(&up, &r, &upIn);
    const KfVectorNNGL p = KfVectorPoint(pos->x, pos->y, pos->z);
    const KfVectorNNGL t = _add(p, d);
    currentCamera->SetPosition(&p);
    currentCamera->SetTarget(&t);
    currentCamera->SetUpVector(up.x, up.y, up.z);
}

// ---- blends

void CCamCtrlMgr::InitInterpParam(float frames) {
    CamCtrlWork* w = currentWork;
    w->interpOn = 1;
    w->interpTime = 0.0f;
    w->interpLength = frames;
    // The order matters: the present pose is saved first, UpdateInterpParam then moves the real
    // camera to the destination to measure it, and the last line puts the camera back so that no
    // frame shows the destination early.
    GetCamPosAndQuaternion(&w->interpFromPos, &w->interpFromRot);
    UpdateInterpParam();
    SetCameraFromPosAndQuaternion(&w->interpFromPos, &w->interpFromRot);
}

void CCamCtrlMgr::CalcInterp() {
    CamCtrlWork* w = currentWork;
    const float h = w->interpLength * 0.5f;
    float c;
    // Eases in over the first half and out over the second, meeting at 0.5. For a length of 30,
    // time 7.5 gives (1 - 0.707) / 2 = 0.146, time 15 gives 0.5 and time 22.5 gives 0.854.
    if (w->interpTime < h) {
        c = (1.0f - KfCos(int(w->interpTime / h * 16384.0f))) * 0.5f;
    } else {
        c = 0.5f + 0.5f * KfSin(int((w->interpTime - h) / h * 16384.0f));
    }
    // The destination is found again each frame because enemies and motion targets move. This
    // poses the camera there, and the blended pose below overwrites it.
    UpdateInterpParam();
    KfVectorNNGL pos = _lerp(w->interpFromPos, w->interpToPos, c);
    KfQuaternionNNGL rot;
    KfGetQuaternionSlerp(&rot, &w->interpFromRot, &w->interpToRot, c);
    SetCameraFromPosAndQuaternion(&pos, &rot);
    // Needs the blended pose already set, as it reads the target back from the camera.
    _refreshInterpParam();
    w->interpTime += _scaleNow();
    if (w->interpTime >= w->interpLength) {
        w->interpOn = 0;
    }
}

void CCamCtrlMgr::_refreshInterpParam() {
    CamCtrlWork* w = currentWork;
    // Keeps the eased points of the mode level with the blend, so that _modeStep carries on from
    // the view on screen when the blend ends.
    switch (w->mode) {
    case 2:
    case 8:
    case 10:
        GetCamTarget(&w->lockTarget);
        break;
    case 5:
        GetCamTarget(&w->lockTarget);
        w->pushPos = w->fixPos;
        w->pushPos.y -= 10.0f * _pushRatio();
        break;
    case 6:
        GetCamTarget(&w->lockTarget);
        w->pushPos = w->fixPos;
        w->pushPos.y -= 13.0f;
        break;
    default:
        break;
    }
}

void CCamCtrlMgr::UpdateInterpParam() {
    CamCtrlWork* w = currentWork;
    HyCamera* cam = currentCamera;
    KfVectorNNGL c;
    int posed = 0;
    // Poses the camera where the mode wants it, without the gradual easing of _modeStep, because
    // the blend supplies the smoothing. The pose is then read back as the blend's destination.
    switch (w->mode) {
    case 2:
        if (_canLockPresent()) {
            SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
            if (EnemyMgr_GetEnemyCenter(&c, 100.0f, 0, w->lockWithBoss)) {
                _lockOffset(&c);
                _rotLimit(&c, &w->fixPos);
                cam->SetTarget(&c);
            }
            posed = 1;
        }
        break;
    case 5:
        if (EnemyMgr_GetNumPushDown() > 0) {
            SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
            if (EnemyMgr_GetPushDownFirstEnemyPosition(&c)) {
                cam->SetTarget(&c);
            }
            KfVectorNNGL low = w->fixPos;
            low.y -= 10.0f * _pushRatio();
            cam->SetPosition(&low);
            posed = 1;
        }
        break;
    case 6:
        if (EnemyMgr_GetNumPushDownAttack() > 0) {
            if (EnemyMgr_GetPushDownAttackEnemyCenter(&c)) {
                cam->SetTarget(&c);
            }
            KfVectorNNGL low = w->fixPos;
            low.y -= 13.0f;
            cam->SetPosition(&low);
            cam->SetUpVector(&w->pushUp);
            posed = 1;
        }
        break;
    case 8:
        cam->SetPosition(&w->lynchPos);
        cam->SetTarget(&w->lockTarget);
        cam->SetUpVector(&w->lynchUp);
        if (EnemyMgr_GetNumLynch() > 0 && EnemyMgr_GetLynchEnemyCenter(&c)) {
            cam->SetTarget(&c);
        }
        posed = 1;
        break;
    case 9:
        if (w->motion) {
            _execMotion(w->motion);
        }
        posed = 1;
        break;
    case 10:
        if (w->motion) {
            _execMotion(w->motion);
        }
        // Read before SetTarget, as in the mode step, so the turn limit is measured from the
        // motion's own direction.
        GetCamTarget(&w->lockRefTarget);
        if (_canLockLive() && EnemyMgr_GetEnemyCenter(&c, w->distFar, 1, w->lockWithBoss)) {
            _lockOffset(&c);
            KfVectorNNGL eye;
            GetCamPosition(&eye);
            _rotLimit(&c, &eye);
            cam->SetTarget(&c);
        }
        posed = 1;
        break;
    default:
        break;
    }
    // Modes without a case here, and modes 2, 5 and 6 when their enemies are gone, blend to the
    // fixed pose.
    if (!posed) {
        SetCameraFromPosAndQuaternion(&w->fixPos, &w->fixRot);
    }
    GetCamPosAndQuaternion(&w->interpToPos, &w->interpToRot);
}
