// Small helpers the stage objects share while they step and draw.
#pragma once

class HyEnv;

// 1 while the game is paused.
bool StageObj_Paused();
// Selects the light scene when the light manager exists.
void StageObj_LightScene(int scene);
// Makes the render layer current; null without the environment manager.
HyEnv* StageObj_SetEnv(int layer);
// Sets the unit matrix as the environment's current matrix (nothing for null).
void StageObj_UnitCurrent(HyEnv* env);
