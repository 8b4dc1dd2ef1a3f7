/*
 * Advances and applies one camera pose per draw call. Draw and DrawLastBoss03 share _draw, which
 * steps the current mode and hands the result to the layer camera; they differ only in how mode 4
 * ends. Modes lead into each other: a push (2) becomes the spring (1), which ends in the fixed
 * view (0), while mode 5 springs and then enters nextMode. restPos carries over, so a mode that
 * moves it sets where the next one starts.
 */
#include "game/players/camera/camera_ctrl.h"

#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/players/camera/cam_layer.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"

namespace {

const float MOTION_ASPECT = 1.7708334f;

}  // namespace

HyCamera* CameraCtrl_GetLayerCamera() { return g_CamMgr ? g_CamMgr->GetCamera(5) : nullptr; }

CCameraCtrl::CCameraCtrl()
    : mode(0), nextMode(0), pushDir{0, 0, 0}, pushLeft(0), pushStep(0), pushSpeed(0), pushSpeedMax(0),
      motion(nullptr), counter(0), fovy(8191), delay(0), hold(0), finished(0) {
    InitShake();
    restPos = KfVectorPoint(5, 50, 20);
    target = KfVectorPoint(5, 0, 5);
    up = KfVectorPoint(0, 0, -1);
}

CCameraCtrl::~CCameraCtrl() {
    if (motion) {
        // The scene is made current before the motion is touched, as in _draw. The motion is
        // rewound but not deleted here.
        CamLayer_MakeSceneCurrent();
        motion->SetFrame(0.0f);
        hold = 0;
        motion = nullptr;
        delay = 0.0f;
    }
}

void CCameraCtrl::InitShake() {
    springDamping = 0.8f;
    springPos = 0.0f;
    springVel = 1.0f;
    springStiffness = 2.0f;
}

void CCameraCtrl::Draw() { _draw(0); }

void CCameraCtrl::DrawLastBoss03() { _draw(1); }

void CCameraCtrl::_pose(HyCamera* camera, const KfVectorNNGL* position) {
    camera->SetPosition(position);
    camera->SetTarget(&target);
    camera->SetUpVector(&up);
}

void CCameraCtrl::_draw(int lastBoss) {
    CamLayer_MakeSceneCurrent();
    HyCamera* camera = CameraCtrl_GetLayerCamera();
    if (camera) {
        switch (mode) {
        case 0:
            _pose(camera, &restPos);
            camera->SetNNFovy(fovy);
            break;
        case 1:
        case 5: {
            // From InitShake's values springPos runs 0, 1, 0.2, -0.76: the first step adds
            // velocity 1, which then becomes (1 - 2 * 1) * 0.8 = -0.8. It is an offset along the
            // line from restPos to target; restPos itself stays put.
            springPos += springVel;
            springVel = (springVel - springStiffness * springPos) * springDamping;
            KfVectorNNGL d = KfVectorPoint(target.x - restPos.x, target.y - restPos.y, target.z - restPos.z);
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float k = len > 0.0f ? springPos / len : 0.0f;
            const KfVectorNNGL p = KfVectorPoint(restPos.x + d.x * k, restPos.y + d.y * k, restPos.z + d.z * k);
            _pose(camera, &p);
            // Both values must be small, because the spring also passes through zero at speed
            // while still swinging.
            const int settled = -0.01f < springPos && springPos < 0.01f && -0.01f < springVel && springVel < 0.01f;
            if (mode == 1 && settled) {
                mode = 0;
                counter = 0;
            } else if (mode == 5 && (settled || counter > 120)) {
                mode = nextMode;
                counter = 0;
            }
            break;
        }
        case 2:
            if (pushLeft > 0.0f) {
                if (pushSpeed < pushSpeedMax) {
                    pushSpeed += pushStep;
                } else {
                    pushSpeed = pushSpeedMax;
                }
                restPos.x += pushDir[0] * pushSpeed;
                restPos.y += pushDir[1] * pushSpeed;
                restPos.z += pushDir[2] * pushSpeed;
                pushLeft -= pushSpeed;
            } else {
                InitShake();
                mode = 1;
                counter = 0;
            }
            _pose(camera, &restPos);
            break;
        case 3:
            if (motion) {
                motion->AddFrame(FrameRateMgr_GetScale());
                const float end = motion->GetMaxMotionFrame();
                if (motion->GetFrame() >= end) {
                    counter = 0;
                    motion->SetFrame(end - 1.0f);
                }
                camera->SetPosition(&restPos);
                camera->ExecOffsetMotion(motion);
            }
            break;
        case 4:
            _motionMode(camera, lastBoss);
            break;
        default:
            break;
        }
    }
    // Counts even when there is no camera, and a counter reset above reads 1 after the call.
    counter += 1;
}

void CCameraCtrl::_motionMode(HyCamera* camera, int lastBoss) {
    if (motion == nullptr) {
        return;
    }
    const float scale = FrameRateMgr_GetScale();
    const float end = motion->GetMaxMotionFrame();
    if (!hold) {
        // The call that brings delay to zero already advances the motion. While hold is set
        // neither moves, but the camera is still posed from the current frame below.
        delay = delay > 0.0f ? delay - scale : 0.0f;
        if (delay <= 0.0f) {
            motion->AddFrame(scale);
            if (lastBoss && motion->GetFrame() >= end - 1.0f) {
                motion->SetFrame(end - 1.0f);
            }
        }
    }
    camera->ExecMotion(motion, 0);
    camera->SetNNAspect(MOTION_ASPECT);
    camera->SetNNFovy(fovy);
    camera->SetNNZNear(1.0f);
    camera->SetNNZFar(10000.0f);
    // A 100-frame motion ends at the first frame above 95. Copying the pose back lets mode 0 go on
    // from the same view instead of jumping to the old restPos.
    if (!lastBoss && motion->GetFrame() > end - 5.0f) {
        mode = 0;
        camera->GetPosition(&restPos);
        camera->GetTarget(&target);
        camera->GetUpVector(&up);
        finished = 1;
        counter = 0;
    }
}
