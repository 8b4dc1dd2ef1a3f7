// The mini-game camera: a small controller that poses render layer 5's
// camera each frame as fixed, a damped spring, a push, an offset motion or a
// camera motion. Owned through SharedPointer<CCameraCtrl>.
#pragma once

#include <cstdint>

#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

class HyCamera;
class HyCameraMotion;

class CCameraCtrl {
public:
    CCameraCtrl();
    // Rewinds a set motion to frame 0 and forgets it.
    virtual ~CCameraCtrl();

    // A spring that makes one punch along the line of sight and dies away.
    void InitShake();
    // Poses layer 5's camera by the mode, then counter += 1.
    void Draw();
    // As Draw, but a mode-4 motion holds at its end - 1 and never ends.
    void DrawLastBoss03();

    int32_t mode;
    int32_t nextMode;
    float springDamping;
    float springPos;
    float springVel;
    float springStiffness;
    float pushDir[3];
    float pushLeft;
    float pushStep;
    float pushSpeed;
    float pushSpeedMax;
    HyCameraMotion* motion;
    int32_t counter;
    KfVectorNNGL restPos;
    KfVectorNNGL target;
    KfVectorNNGL up;
    int32_t fovy;
    float delay;
    uint8_t hold;
    int32_t finished;

private:
    void _draw(int lastBoss);
    void _pose(HyCamera* camera, const KfVectorNNGL* position);
    void _motionMode(HyCamera* camera, int lastBoss);
};

// Camera of render layer 5 (camera 5 of the camera set), or null.
HyCamera* CameraCtrl_GetLayerCamera();
