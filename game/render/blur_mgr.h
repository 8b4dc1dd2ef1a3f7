// Two overlays drawn last into layer 5, the main 3-D scene. The blur
// manager's motion-blur trail lays the previous frame's picture of the
// scene (still in layer 5's colour texture while the layer renders) over the
// new one at a level that moves towards its target at a set speed. The
// cross-fade manager lays the picture held in layer 4's colour texture over
// the scene; the game never creates one, the event manager drives it only
// while pCrossFadeMgr is set.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class CBlurMgr : public MlTask {
public:
    explicit CBlurMgr(MlTask* parent);
    // Clears pBlurMgr.
    ~CBlurMgr() override;

    // Moves the level towards the target by speed x the frame-time scale.
    void Main() override;
    // Records the trail while the level is above 0.
    void Draw() override;

    float level;        // opacity of the trail, 0 to 1
    float targetLevel;  // level the trail moves towards
    float speed;        // change of level per frame
};

class CCrossFadeMgr : public MlTask {
public:
    // Stores itself in pCrossFadeMgr; off, level 0.
    explicit CCrossFadeMgr(MlTask* parent);
    // Clears pCrossFadeMgr and frees layer 4's render textures.
    ~CCrossFadeMgr() override;

    void Main() override {}
    // Records the overlay while on.
    void Draw() override;

    int32_t on;   // the overlay is drawn while non-zero
    float level;  // opacity of the overlay, 0 to 1
};

extern CBlurMgr* pBlurMgr;
extern CCrossFadeMgr* pCrossFadeMgr;

enum : int {
    BLUR_LAYER = 5,
    CROSS_FADE_SOURCE_LAYER = 4,
    BLUR_BLEND_MODE = 6,  // alpha blending
};
inline constexpr float CROSS_FADE_TEXTURE_WIDTH = 2048.0f;
inline constexpr float CROSS_FADE_TEXTURE_HEIGHT = 1024.0f;

// Creates the blur manager under the parent (level and target 0) and stores
// it in pBlurMgr, replacing any previous pointer.
CBlurMgr* new_BlurMgr(MlTask* parent);
