// Model library system state: the one-time GL configuration, the screen record,
// the projection and the clip volume that the clipping tests read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"

struct NNS_SCREEN_CONFIG {
    int32_t width;
    int32_t height;
};

struct NNS_GLEXTENSIONS {
    int32_t texture_units;       // GL_MAX_TEXTURE_IMAGE_UNITS; unit arguments at or above it are ignored
    int32_t light_max_exponent;  // "GL_NV_light_max_exponent"
    float max_shininess;         // GL_MAX_SHININESS_NV with that extension, else 128
    int32_t half_float;          // "GL_NV_half_float"
    int32_t vertex_program3;     // "GL_NV_vertex_program3"
    int32_t fragment_program2;   // "GL_NV_fragment_program2"
};

struct NNS_SCREEN {
    float proj_scale_x;  // 500 x scale_x
    float proj_scale_y;  // -500 x scale_y (screen y grows downwards)
    float center_x;
    float center_y;
    float inv_proj_scale_x;
    float inv_proj_scale_y;
    float distance;  // 500
    float scale_x;
    float scale_y;
    float factor;
    float width;
    float height;
};

// Far is stored before near. nngClip2d holds the rectangle in pixels,
// nngClip3d relative to the screen centre.
struct NNS_CLIP {
    float far_z;
    float near_z;
    float right;
    float left;
    float bottom;
    float top;
};

// One side plane: a unit normal (p, q) on (x or y, z) for perspective
// projections, a boundary p + q for orthographic ones.
struct NNS_CLIP_PLANE {
    float p;
    float q;
};

enum {
    NNE_CLIP_PLANE_TOP = 0,
    NNE_CLIP_PLANE_BOTTOM = 1,
    NNE_CLIP_PLANE_RIGHT = 2,
    NNE_CLIP_PLANE_LEFT = 3,
};

enum {
    NNE_PROJECTION_PERSPECTIVE = 0,
    NNE_PROJECTION_ORTHOGRAPHIC = 1,
};

inline constexpr int NNCIRCUMPOINT_COUNT = 120;

static_assert(sizeof(NNS_SCREEN_CONFIG) == 8);
static_assert(sizeof(NNS_GLEXTENSIONS) == 24);
static_assert(sizeof(NNS_SCREEN) == 48);
static_assert(offsetof(NNS_SCREEN, center_x) == 8);
static_assert(offsetof(NNS_SCREEN, width) == 40);
static_assert(sizeof(NNS_CLIP) == 24);
static_assert(sizeof(NNS_CLIP_PLANE) == 8);

extern const float nngColorWhite[4];
extern const float nngColorBlack[4];
// Environment texture matrix: maps (s, t) to (s, 1 - t).
extern const NNS_MTX44 nngEnvMtx;

extern NNS_GLEXTENSIONS nngGLExtensions;
extern NNS_SCREEN nngScreen;
extern NNS_CLIP nngClip2d;
extern NNS_CLIP nngClip3d;
extern NNS_CLIP_PLANE nngClipPlane[4];
extern NNS_VEC3 nngCircumPoint[NNCIRCUMPOINT_COUNT];
// Stored in the library's depth convention: near maps to -1, far to 0.
extern NNS_MTX44 nngProjectionMatrix;
extern int nngProjectionType;

// First call probes GL and builds the wire-circle table; every call resets the
// screen record, the clip records and the focus scale. Needs a current context.
void nnConfigureSystemGL(const NNS_SCREEN_CONFIG* config);

// 1 when name occurs in the space-separated list as a whole word, else 0.
int nnSearchExtensionString(const char* list, const char* name);

void nnSetProjection(const NNS_MTX44* projection, int type);
void nnLoadProjectionMatrixGL(const NNS_MTX44* projection);
// The GL form of a library projection: depth -1..0 becomes -1..1.
void nnConvertProjectionMatrixGL(NNS_MTX44* dst, const NNS_MTX44* src);

void nnSetClipZ(float znear, float zfar);
// rect: left, top, right, bottom in pixels.
void nnSetClipScreenCoordinates(const float* rect);
void nnSetClipPlane();
void nnInitCircumsphere();

float nnGetScreenFocusScale();
void nnSetScreenFocusScale(float scale);
