/*
 * Moves a camera's eye and target through one timed move at a time. SetMoveType copies the
 * destination and duration of a move, Main advances it each frame by the frame-rate scale, and a
 * finished move falls back to idle. The home and view fields must be filled before a move that
 * uses them is requested.
 */
#include <cstdint>

#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_quaternion.h"

namespace {

constexpr float kOrbitFrames = 240.0f;
// 183 short of a full turn.
constexpr int32_t kOrbitEnd = 0xFF49;
constexpr float kOrbitHeight = 10.0f;
constexpr float kOrbitRadius = 40.0f;
constexpr float kHomeFrames = 30.0f;

}  // namespace

CP22CamMgr::CP22CamMgr(MlTask* parent)
    : MlTask(parent), moveType(P22_CAM_IDLE), elapsed(0.0f), duration(0.0f), orbitEnd(0), orbitAngle(0),
      viewADuration(0.0f), viewBDuration(0.0f)
{
    for (KfVectorNNGL* v : {&eye, &target, &destEye, &destTarget, &homeEye, &homeTarget, &orbitAxis, &viewAEye,
                            &viewATarget, &viewBEye, &viewBTarget})
        v->Init();
}

CP22CamMgr::~CP22CamMgr() = default;

int CP22CamMgr::SetMoveType(EP22_CAMMOVE type)
{
    // Asking for the running move again does not restart it. Once it has ended the type is idle,
    // so the same move can be requested anew.
    if (type == moveType)
        return 0;
    switch (type) {
    case P22_CAM_ORBIT:
        elapsed = 0.0f;
        duration = kOrbitFrames;
        orbitEnd = kOrbitEnd;
        orbitAxis = KfVectorDirection(0.0f, 1.0f, 0.0f);
        orbitAngle = 0;
        eye.Set(homeEye.x, kOrbitHeight, kOrbitRadius);
        target.Set(homeTarget.x, kOrbitHeight, homeTarget.z);
        break;
    // Eye and target are left as they are, so the move departs from wherever the camera is now.
    case P22_CAM_VIEW_A:
        destEye = viewAEye;
        destTarget = viewATarget;
        elapsed = 0.0f;
        duration = viewADuration;
        break;
    case P22_CAM_VIEW_B:
        destEye = viewBEye;
        destTarget = viewBTarget;
        elapsed = 0.0f;
        duration = viewBDuration;
        break;
    case P22_CAM_HOME:
        destEye = homeEye;
        destTarget = homeTarget;
        elapsed = 0.0f;
        duration = kHomeFrames;
        break;
    default:
        break;
    }
    moveType = type;
    return 1;
}

void CP22CamMgr::Main()
{
    const float scale = FrameRateMgr_GetScale();
    switch (moveType) {
    case P22_CAM_ORBIT:
        if (orbitAngle < orbitEnd) {
            KfQuaternionNNGL q;
            KfMatrixNNGL m;
            const KfVectorNNGL from = KfVectorPoint(0.0f, kOrbitHeight, -kOrbitRadius);
            KfCreateQuaternion(&q, &orbitAxis, orbitAngle);
            KfQuaternionToMatrix(&m, &q);
            KfCalcPoint(&eye, &m, &from);
            // At scale 1 the step is 65353 / 240, about 272.3, cut to 272 on each frame, so the
            // orbit ends on frame 241.
            orbitAngle = static_cast<int32_t>(static_cast<float>(orbitAngle) +
                                              static_cast<float>(orbitEnd) / duration * scale);
        }
        // The last step may overshoot, so the eye is set to a fixed final position.
        if (orbitAngle >= orbitEnd) {
            moveType = P22_CAM_IDLE;
            eye.Set(homeEye.x, kOrbitHeight, -kOrbitRadius);
        }
        break;
    case P22_CAM_VIEW_A:
    case P22_CAM_VIEW_B:
    case P22_CAM_HOME: {
        // A move of no length arrives at once.
        const float t = duration > 0.0f ? elapsed / duration : 1.0f;
        // Eases out: t 0.5 gives s 0.75. As the result is written back to eye and target, s
        // applies to the distance still left, not to the whole path.
        const float s = 1.0f - (1.0f - t) * (1.0f - t);
        eye.Interpolate(&eye, &destEye, s);
        target.Interpolate(&target, &destTarget, s);
        elapsed += scale;
        // Copying the destination removes any remainder the interpolation leaves.
        if (elapsed >= duration) {
            eye = destEye;
            target = destTarget;
            moveType = P22_CAM_IDLE;
        }
        break;
    }
    default:
        break;
    }
}
