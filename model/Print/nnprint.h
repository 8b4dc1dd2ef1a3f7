// Debug text: characters queued at character cells during the frame and drawn
// in one flush as textured quads, with a caller font or the built-in 8 x 8 font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Texture/nntexlist.h"

// One vertex of a queued character, in the GL_T2F_C4UB_V3F interleaved layout.
struct NNS_PRINT_VERTEX {
    float s, t;
    uint8_t r, g, b, a;
    float x, y, z;
};

// One queued character: top-left, top-right, bottom-right, bottom-left.
struct NNS_PRINT_CHAR {
    NNS_PRINT_VERTEX v[4];
};

static_assert(sizeof(NNS_PRINT_VERTEX) == 24);
static_assert(offsetof(NNS_PRINT_VERTEX, r) == 8);
static_assert(offsetof(NNS_PRINT_VERTEX, x) == 12);
static_assert(sizeof(NNS_PRINT_CHAR) == 96);

inline constexpr int NNPRINT_TEX_SIZE = 128;
inline constexpr int NNPRINT_TEXT_MAX = 256;

// The built-in font: 16 x 16 cells of 8 x 8 colour indices, top row first;
// 0 clear, 1 black shadow, 2 white glyph. The glyph of code c is the cell at
// pixel column 8 (c mod 16) and pixel row 8 (c div 16).
extern const uint8_t (&nngPrintTex)[NNPRINT_TEX_SIZE * NNPRINT_TEX_SIZE];
extern const uint16_t nngPrintTableRGB[4];
extern const uint16_t nngPrintTableA[4];

inline size_t nnGetPrintBufferSize(int n)
{
    return n > 0 ? static_cast<size_t>(n) * sizeof(NNS_PRINT_CHAR) : 0;
}

// queue holds capacity characters (nnGetPrintBufferSize bytes). A null texture
// makes the built-in font, which needs a current GL context.
void nnInitPrint(void* queue, int capacity, const NNS_TEXINFO* texture);
void nnExitPrint();
// rgba is 0xRRGGBBAA; returns it.
uint32_t nnSetPrintColor(uint32_t rgba);
void nnSetPrintSize(float width, float height);
// Nothing when the queue is full.
void nnCharacter(int column, int row, int code);
// A row below 0 queues nothing and returns the row; otherwise returns the
// text's length. Cells left of column 0 and characters past a full queue are dropped.
int nnPrintC(int column, int row, const char* text);
// Formats into a 256-byte text (longer results are cut to 255 characters),
// queues it as nnPrintC does and returns the formatted length.
int nnPrint(int column, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Draws and empties the queue; returns the characters drawn. An empty queue touches no GL state.
int nnFlushPrint();
