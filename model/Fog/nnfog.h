// Fog settings: the switch, range and density the drawing code sends to GL
// when it sets up, and GL's fog mode and colour set at once.
#pragma once

extern int nngFogSwitch;
extern float nngFogStart;
extern float nngFogEnd;
extern float nngFogDensity;

void nnSetFogSwitch(int on);
int nnGetFogSwitch();
// On: GL fog enabled with the stored start, end and density. Off: disabled,
// with a range beyond the far clip distance and density 0.
void nnPutFogSwitchGL(int on);
void nnSetFogLinearGL(float start, float end);
void nnSetFogRange(float start, float end);
void nnSetFogExpGL(float density);
void nnSetFogExp2GL(float density);
void nnSetFogDensityGL(float density);
void nnSetFogColor(float r, float g, float b);
