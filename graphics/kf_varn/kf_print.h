// Debug print of the render-state layer: formatted text lines at pixel
// positions, queued in the model library's print buffer and drawn once a frame.
#pragma once

#include <cstdint>

// No buffers, sizes 0, disabled.
void KfInitPrint();
void KfFinishPrint();
// Hands the character queue (capacity characters) and the line buffer to the
// printer; printing is enabled only when both are present.
void _KfPrintSetBuffer(void* charBuffer, char* lineBuffer, unsigned charBufferSize, unsigned lineBufferSize,
                       int capacity);
// Formats one line (at most line size - 2 characters) and queues it at the
// character cell (x / width, y / height); nothing while disabled.
void KfPrint(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats at most 4094 characters to standard output; nothing while disabled.
void KfPrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KfFlushPrint();
// colour is 0xAARRGGBB; the model library gets 0xRRGGBBAA.
void KfSetPrintColor(uint32_t color);
void KfSetPrintWidth(int width);
void KfSetPrintHeight(int height);
void KfSetPrintSize(int size);
int KfGetPrintWidth();
int KfGetPrintHeight();
uint32_t KfGetPrintColor();
int KfGetPrintSize();
int KfCheckPrintEnable();
void KfSetPrintEnable();
void KfSetPrintDisable();
