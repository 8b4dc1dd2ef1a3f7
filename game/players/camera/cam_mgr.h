// The camera set: the 18 cameras and their screens that every render layer
// and camera user of the game shares, and the main scene's view matrix.
#pragma once

#include "graphics/kf_varn/kf_matrix.h"

class HyCamera;
class HyScreen;
class HyContainer;

enum {
    CAMMGR_CAMERA_COUNT = 18,
    CAMMGR_SCREEN_BASE = 18,
    CAMMGR_SLOT_COUNT = 36,
};

class CCamMgr {
public:
    CCamMgr();
    // Destroys camera 0, then screen 18 + i and camera i + 1 for i = 0 to 16,
    // then screen 35, clearing each slot.
    ~CCamMgr();

    // Camera 0, screen 18, camera 1, screen 19, ..., camera 17, screen 35.
    void MakeAllCamera();
    // The start values of every camera and screen.
    void InitAllCamera();

    HyCamera* GetCamera(int i) const;
    HyScreen* GetScreen(int i) const;

    HyContainer* slot[CAMMGR_SLOT_COUNT];
};

extern CCamMgr* g_CamMgr;

// Creates the set once; a second call keeps the existing set.
void CamMgrInit();
void CamMgrExit();

// View matrix of the main 3-D scene: the current camera of the camera
// control manager when it has one, else layer 5's scene-kit camera; the
// identity when neither exists.
void GetCameraMatrix(KfMatrixNNGL* out);
// The same matrix inverted (camera to world).
void GetCameraInvMatrix(KfMatrixNNGL* out);
