// The distance fog of layer 5, the main 3-D scene: an on bit, a near and far
// range and a colour in the layer's current draw attribute. Setting the fog
// also sets the clear colour, so the background matches it. Colour and range
// can be faded over a number of frames. Reached through pFogMgr, null while
// no manager exists.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class CFogMgr : public MlTask {
public:
    explicit CFogMgr(MlTask* parent);
    // Clears pFogMgr.
    ~CFogMgr() override;

    // Advances a fade; runs during a pause too.
    void Main() override;
    void Draw() override {}

    // Fog on with the colour and range: at once, or faded over `frames`
    // when `fade` is non-zero and fog is already on (a fade of no frames or
    // fewer is applied at once). Equal near and far keep the previous range.
    // 1; 0 without layer 5.
    int FogSet(float r, float g, float b, float fogNear, float fogFar, unsigned fade, float frames);
    // Fog off and any fade ended; 1, 0 without layer 5.
    int FogOff();
    // Sets or clears the fog bit alone; a fade is held while it is clear.
    void SetFogEnable(unsigned on);
    // 1 when layer 5 exists with its fog bit set.
    int GetFogEnable();

    int32_t fading;
    float fadeRemain;
    float fadeTotal;
    float targetColor[3];
    float targetNear;
    float targetFar;
    float startColor[3];
    float startNear;
    float startFar;
};

extern CFogMgr* pFogMgr;

CFogMgr* new_FogMgr(MlTask* parent);
// SetFogEnable on pFogMgr when it exists.
void FogMgr_SetFogEnable(unsigned on);
