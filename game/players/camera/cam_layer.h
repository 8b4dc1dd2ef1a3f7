// The main 3-D scene's render layer (layer 5) as the camera code sees it:
// its environment, registered by the render-layer set-up, and the screen and
// 2-D layout sizes the camera set starts from.
#pragma once

class HyEnv;
class SpkCamera;

// The environment of render layer 5, or null while no render layers exist.
void CamLayer_SetSceneEnv(HyEnv* env);
HyEnv* CamLayer_GetSceneEnv();
// The scene-kit camera of layer 5's environment, or null.
SpkCamera* CamLayer_GetSceneSpkCamera();
// Makes layer 5's scene-kit environment the kit's current one; nothing
// without a layer 5 environment.
void CamLayer_MakeSceneCurrent();

// The game's screen size: the first two values of the current row of the
// screen-size table (640 x 480 on every row).
void CamLayer_GetScreenSize(unsigned* width, unsigned* height);

// The 2-D layout size; the current screen size until the HUD installs its
// own rule.
typedef int (*CamSpriteResolutionFunc)(unsigned* width, unsigned* height);
void CamLayer_SetSpriteResolutionFunc(CamSpriteResolutionFunc func);
void CamLayer_GetSpriteResolution(unsigned* width, unsigned* height);
