// Caller-side vertex records of the one-call and recorded primitive drawers,
// and the operations on the lit textured record.
#pragma once

#include "graphics/kf_varn/kf_matrix.h"

#include <cstddef>
#include <cstdint>

// Colours are ARGB words: alpha in bits 24-31, blue in bits 0-7.
struct KfPolygonVertex {
    float x, y, z;
    uint32_t color;
};

struct KfTextureVertex {
    float x, y, z;
    float u, v;
    uint32_t color;
};

struct KfPolygonNormalVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t reserved;  // not read by any drawing call
};

struct KfTextureNormalVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    uint32_t reserved;  // not read by any drawing call

    // Turns the position and the normal by the 3x3 part of m (no translation).
    void Rotate(const KfMatrixNNGL* m);
    // Normalises the position x, y, z (not the normal).
    void Unit();
};

static_assert(sizeof(KfPolygonVertex) == 16);
static_assert(sizeof(KfTextureVertex) == 24);
static_assert(offsetof(KfTextureVertex, color) == 20);
static_assert(sizeof(KfPolygonNormalVertex) == 28);
static_assert(sizeof(KfTextureNormalVertex) == 36);
static_assert(offsetof(KfTextureNormalVertex, u) == 24);
