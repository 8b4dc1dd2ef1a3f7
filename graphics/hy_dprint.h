// Debug print of the graphics layer: the render-state printer's settings with
// a per-frame stack of them, and a screen centre and aspect kept for callers.
#pragma once

#include <cstdint>

int _hyDPrintOpenLibrary();
int _hyDPrintCloseLibrary();
// Empties the settings stack.
void _hyDPrintBeginFrame();
// Notification 86 when pushes were left unpopped; then draws the frame's text.
void _hyDPrintEndFrame();

// Saves colour, width and height on a stack in the frame entry work (0 and
// notification 84 when it is full).
int HyDPrintPush();
// Restores the last pushed settings (0 and notification 85 on an empty stack).
int HyDPrintPop();

void HyDPrintSetColor(uint32_t color);
uint32_t HyDPrintGetColor();
void HyDPrintSetWidth(int width);
int HyDPrintGetWidth();
void HyDPrintSetHeight(int height);
int HyDPrintGetHeight();
void HyDPrintSetSize(int size);
void HyDPrintEnable();
void HyDPrintDisable();
int HyDPrintGetEnable();
void HyDPrintSetCenter(float x, float y);
void HyDPrintGetCenter(float* x, float* y);
void HyDPrintSetAspect(float x, float y);
void HyDPrintGetAspect(float* x, float* y);
