// Plain kit functions over essences and the current environment: the end
// frames of motion essences, the sizes and count of texture essences, and the
// projection of a world point to screen pixels.
#pragma once

#include "spangle/nn/hy_spk_math.h"

class SpkEssenceBase;
class SpkCamera;

// The end frame (word 2 of the motion record) of a motion, camera-motion or
// light essence; 0 for a null essence or one without a motion. The kind of the
// essence is the caller's to match.
float SpkMotionGetMaxFrame(SpkEssenceBase* essence);
float SpkCameraMotionGetMaxFrame(SpkEssenceBase* essence);
float SpkLightMotionGetMaxFrame(SpkEssenceBase* essence);
float SpkCellSpriteMotionGetMaxFrame(SpkEssenceBase* essence);

// Of a texture essence: slots 4 and 5, and the number of its textures (0
// for a null essence or one without a list).
unsigned SpkTexGetSizeW(SpkEssenceBase* essence, unsigned surface);
unsigned SpkTexGetSizeH(SpkEssenceBase* essence, unsigned surface);
unsigned SpkTexGetSurfaceNum(SpkEssenceBase* essence);

// Screen pixels of the world point p in the current environment, with the
// depth range of cam's clip distances: 1, or 0 (outputs untouched) without a
// current environment, its matrix stack or a camera.
int SpkCalculateProjection(SpkCamera* cam, SpVector* p, float* sx, float* sy);
