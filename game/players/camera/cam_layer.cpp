/*
 * Keeps the scene layer's environment and an optional 2-D size rule in two file-level pointers and
 * answers the camera code's questions from them; the environment is borrowed and never freed here.
 */
#include "game/players/camera/cam_layer.h"

#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_env.h"

namespace {

HyEnv* s_sceneEnv = nullptr;
CamSpriteResolutionFunc s_spriteResolution = nullptr;

const unsigned SCREEN_WIDTH = 640;
const unsigned SCREEN_HEIGHT = 480;

}  // namespace

void CamLayer_SetSceneEnv(HyEnv* env) { s_sceneEnv = env; }

HyEnv* CamLayer_GetSceneEnv() { return s_sceneEnv; }

SpkCamera* CamLayer_GetSceneSpkCamera() {
    if (s_sceneEnv == nullptr || s_sceneEnv->GetSpkEnv() == nullptr) {
        return nullptr;
    }
    return s_sceneEnv->GetSpkEnv()->camera;
}

void CamLayer_MakeSceneCurrent() {
    if (s_sceneEnv && s_sceneEnv->GetSpkEnv()) {
        _gpCurrentEnv = s_sceneEnv->GetSpkEnv();
    }
}

void CamLayer_GetScreenSize(unsigned* width, unsigned* height) {
    *width = SCREEN_WIDTH;
    *height = SCREEN_HEIGHT;
}

void CamLayer_SetSpriteResolutionFunc(CamSpriteResolutionFunc func) { s_spriteResolution = func; }

// The rule's int result is ignored, so an installed rule must fill both sizes itself; the screen
// size applies only when none is installed.
void CamLayer_GetSpriteResolution(unsigned* width, unsigned* height) {
    if (s_spriteResolution) {
        s_spriteResolution(width, height);
        return;
    }
    CamLayer_GetScreenSize(width, height);
}
