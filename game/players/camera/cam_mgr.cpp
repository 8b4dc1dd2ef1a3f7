/*
 * Builds, sets up and frees the shared cameras and screens, and works out the main scene's view
 * matrix. CamMgrInit creates the objects, gives them start values and only then publishes the set
 * in g_CamMgr; CamMgrExit deletes it and clears the pointer, so a later init starts afresh. One
 * slot array holds both kinds, camera i at i and its screen at 18 + i. The matrix functions do not
 * use the set: they read the scene layer and the camera control manager.
 */
#include "game/players/camera/cam_mgr.h"

#include <cstring>

#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_layer.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/kernel/hy_spk_camera.h"

CCamMgr* g_CamMgr = nullptr;

// Null slots let the destructor skip whatever MakeAllCamera has not filled.
CCamMgr::CCamMgr() { std::memset(slot, 0, sizeof(slot)); }

namespace {

void _destroySlot(HyContainer** s) {
    if (*s) {
        // A container made without an object manager was never registered
        // and is deleted here; the others go through the manager.
        if ((*s)->GetListState() == HY_CONTAINER_UNREGISTERED) {
            delete *s;
        } else {
            (*s)->Destroy();
        }
        *s = nullptr;
    }
}

}  // namespace

CCamMgr::~CCamMgr() {
    _destroySlot(&slot[0]);
    for (int i = 0; i < CAMMGR_CAMERA_COUNT - 1; i++) {
        _destroySlot(&slot[CAMMGR_SCREEN_BASE + i]);
        _destroySlot(&slot[i + 1]);
    }
    _destroySlot(&slot[CAMMGR_SLOT_COUNT - 1]);
}

void CCamMgr::MakeAllCamera() {
    for (int i = 0; i < CAMMGR_CAMERA_COUNT; i++) {
        slot[i] = new HyCamera();
        slot[CAMMGR_SCREEN_BASE + i] = new HyScreen();
    }
}

void CCamMgr::InitAllCamera() {
    unsigned w, h;
    CamLayer_GetScreenSize(&w, &h);
    for (int i = 0; i < CAMMGR_CAMERA_COUNT; i++) {
        HyCamera* c = GetCamera(i);
        if (c) {
            c->SetPosition(0.0f, 1.0f, 10.0f);
            c->SetTarget(0.0f, 0.0f, 0.0f);
            c->SetUpVector(0.0f, 1.0f, 0.0f);
            c->SetRoll(0);
            c->SetNNFovy(8191);
            c->SetNNAspect(float(w) / float(h));
            c->SetNNZNear(1.0f);
            c->SetNNZFar(10000.0f);
        }
        HyScreen* s = GetScreen(i);
        if (s) {
            s->SetRect(0.0f, 0.0f, float(w), float(h));
            s->SetCenter(float(w / 2), float(h / 2));
        }
    }
    // Screens 14 to 16 got the plain screen values in the loop above; this replaces them with the
    // layout size and maps them onto the full screen. The size is read once, so a size rule must
    // be installed before this call to count here.
    unsigned sw, sh;
    CamLayer_GetSpriteResolution(&sw, &sh);
    for (int i = 14; i <= 16; i++) {
        HyScreen* s = GetScreen(i);
        if (s) {
            s->SetRect(0.0f, 0.0f, float(sw), float(sh));
            s->SetCenter(float(sw / 2), float(sh / 2));
            s->SetDispRect(0.0f, 0.0f, float(w), float(h));
        }
    }
}

HyCamera* CCamMgr::GetCamera(int i) const {
    // The cast is unchecked and relies on MakeAllCamera putting only HyCamera objects in the first
    // 18 slots.
    return (i >= 0 && i < CAMMGR_CAMERA_COUNT) ? static_cast<HyCamera*>(slot[i]) : nullptr;
}

HyScreen* CCamMgr::GetScreen(int i) const {
    return (i >= 0 && i < CAMMGR_CAMERA_COUNT) ? static_cast<HyScreen*>(slot[CAMMGR_SCREEN_BASE + i]) : nullptr;
}

void CamMgrInit() {
    if (g_CamMgr) {
        return;
    }
    CCamMgr* set = new CCamMgr();
    set->MakeAllCamera();
    set->InitAllCamera();
    g_CamMgr = set;
}

void CamMgrExit() {
    if (g_CamMgr == nullptr) {
        return;
    }
    delete g_CamMgr;
    g_CamMgr = nullptr;
}

void GetCameraMatrix(KfMatrixNNGL* out) {
    // Each step overwrites the one before, so the preferred source has to come last.
    KfUnitMatrix(out);
    SpkCamera* scene = CamLayer_GetSceneSpkCamera();
    if (scene) {
        std::memcpy(static_cast<void*>(out), static_cast<const void*>(scene->GetMatrix()), sizeof(KfMatrixNNGL));
    }
    if (pCamCtrlMgr && pCamCtrlMgr->currentCamera) {
        pCamCtrlMgr->currentCamera->GetMatrix(out);
    }
}

void GetCameraInvMatrix(KfMatrixNNGL* out) {
    GetCameraMatrix(out);
    nnInvertMatrix(out, out);
}
