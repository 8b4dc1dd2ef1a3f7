// System configuration, projection and clip volume of the model library.
#define GL_GLEXT_PROTOTYPES 1
#include "model/System/nnsystem.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#ifndef GL_MAX_SHININESS_NV
#define GL_MAX_SHININESS_NV 0x8504
#endif

// Holds the library's global screen, clip and projection state and derives the clip planes from
// the projection. nnConfigureSystemGL comes first, with a GL context current: it probes the driver
// once and sets the screen centre that later clip rectangles are measured from. nnSetProjection
// then stores the matrix, recomputes the planes and loads the matrix into GL. Matrices are
// column-major, so element m[col * 4 + row].
const float nngColorWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float nngColorBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Maps y to 1 - y and leaves x and z alone: the second column negates y and the last one adds 1.
const NNS_MTX44 nngEnvMtx = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                              0.0f, 1.0f, 0.0f, 1.0f}};

NNS_GLEXTENSIONS nngGLExtensions;
NNS_SCREEN nngScreen;
// nngClip2d is in screen coordinates, nngClip3d holds the same rectangle relative to the screen
// centre; the setters keep the two in step.
NNS_CLIP nngClip2d;
NNS_CLIP nngClip3d;
NNS_CLIP_PLANE nngClipPlane[4];
NNS_VEC3 nngCircumPoint[NNCIRCUMPOINT_COUNT];
NNS_MTX44 nngProjectionMatrix = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                   0.0f, 0.0f, 0.0f, 1.0f}};
int nngProjectionType;

static int nnsSystemProbed;

// Matches whole names between blanks, so "GL_NV_half" is not found in a list that merely has
// "GL_NV_half_float". A null list gives 0.
int nnSearchExtensionString(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    const size_t len = std::strlen(name);
    const char* p = list;
    while ((p = std::strstr(p, name)) != nullptr) {
        const char after = p[len];
        const bool starts = (p == list) || (p[-1] == ' ');
        if (starts && (after == ' ' || after == '\0'))
            return 1;
        // Goes on one character after a partial match, since the full name may still follow.
        ++p;
    }
    return 0;
}

static void _nnProbeGL()
{
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    nngGLExtensions.texture_units = units;
    nngGLExtensions.light_max_exponent = nnSearchExtensionString(ext, "GL_NV_light_max_exponent");
    nngGLExtensions.half_float = nnSearchExtensionString(ext, "GL_NV_half_float");
    nngGLExtensions.vertex_program3 = nnSearchExtensionString(ext, "GL_NV_vertex_program3");
    nngGLExtensions.fragment_program2 = nnSearchExtensionString(ext, "GL_NV_fragment_program2");
    nngGLExtensions.max_shininess = 128.0f;
    if (nngGLExtensions.light_max_exponent) {
        // Starts at 128, the standard limit, so that value remains if the query writes nothing.
        GLfloat shininess = 128.0f;
        glGetFloatv(GL_MAX_SHININESS_NV, &shininess);
        nngGLExtensions.max_shininess = shininess;
    }
}

void nnConfigureSystemGL(const NNS_SCREEN_CONFIG* config)
{
    // The probe and the sphere points do not depend on the screen size, so they are done once; the
    // rest is redone at each call.
    if (!nnsSystemProbed) {
        _nnProbeGL();
        nnInitCircumsphere();
        nnsSystemProbed = 1;
    }
    const float w = static_cast<float>(config->width);
    const float h = static_cast<float>(config->height);
    NNS_SCREEN& s = nngScreen;
    s.scale_x = 1.0f;
    s.scale_y = 1.0f;
    s.factor = 1.0f;
    s.proj_scale_x = 500.0f * s.scale_x;
    // Negative because screen y grows downwards while y in view space grows upwards.
    s.proj_scale_y = -(500.0f * s.scale_y);
    s.inv_proj_scale_x = 1.0f / s.proj_scale_x;
    s.inv_proj_scale_y = 1.0f / s.proj_scale_y;
    s.distance = 500.0f;
    s.center_x = w * 0.5f;
    s.center_y = h * 0.5f;
    s.width = w;
    s.height = h;

    nngClip2d = {10000.0f, 1.0f, w - 1.0f, 0.0f, h - 1.0f, 0.0f};
    // For 640 x 480 the centre is (320, 240), so x runs from -320 to 319 and y from -240 to 239.
    nngClip3d = {10000.0f, 1.0f, (w - 1.0f) - s.center_x, -s.center_x, (h - 1.0f) - s.center_y,
                 -s.center_y};
    nngScreenFocusScale = 1.0f;
}

// Replaces the z row by 2z + w, which stretches a clip depth of -w..0 to GL's -w..w: z = -w stays
// -w and z = 0 becomes w. Working on a copy lets dst and src be the same matrix.
void nnConvertProjectionMatrixGL(NNS_MTX44* dst, const NNS_MTX44* src)
{
    NNS_MTX44 m = *src;
    for (int col = 0; col < 4; ++col)
        m.m[col * 4 + 2] = 2.0f * m.m[col * 4 + 2] + m.m[col * 4 + 3];
    *dst = m;
}

// Leaves GL_PROJECTION as the matrix mode, so callers must select another before loading model
// matrices.
void nnLoadProjectionMatrixGL(const NNS_MTX44* projection)
{
    NNS_MTX44 gl;
    nnConvertProjectionMatrixGL(&gl, projection);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(gl.m);
}

void nnSetProjection(const NNS_MTX44* projection, int type)
{
    // Matrix and type are stored first because nnSetClipPlane reads both.
    nngProjectionMatrix = *projection;
    nngProjectionType = type;
    nnSetClipPlane();
    nnLoadProjectionMatrixGL(projection);
}

void nnSetClipZ(float znear, float zfar)
{
    nngClip2d.near_z = znear;
    nngClip2d.far_z = zfar;
    nngClip3d.near_z = znear;
    nngClip3d.far_z = zfar;
}

// The rectangle is given as left, top, right, bottom in screen coordinates.
void nnSetClipScreenCoordinates(const float* rect)
{
    nngClip2d.left = rect[0];
    nngClip2d.top = rect[1];
    nngClip2d.right = rect[2];
    nngClip2d.bottom = rect[3];
    nngClip3d.left = rect[0] - nngScreen.center_x;
    nngClip3d.top = rect[1] - nngScreen.center_y;
    nngClip3d.right = rect[2] - nngScreen.center_x;
    nngClip3d.bottom = rect[3] - nngScreen.center_y;
    nnSetClipPlane();
}

void nnSetClipPlane()
{
    const float* p = nngProjectionMatrix.m;
    // Each pair holds half the view size and the centre offset, and their sum is the edge. With
    // p[0] = 0.01 and p[12] = 0.5, right is 100 - 50 = 50 and left is -100 - 50 = -150.
    if (nngProjectionType == NNE_PROJECTION_ORTHOGRAPHIC) {
        nngClipPlane[NNE_CLIP_PLANE_TOP] = {1.0f / p[5], -p[13] / p[5]};
        nngClipPlane[NNE_CLIP_PLANE_BOTTOM] = {-1.0f / p[5], -p[13] / p[5]};
        nngClipPlane[NNE_CLIP_PLANE_RIGHT] = {1.0f / p[0], -p[12] / p[0]};
        nngClipPlane[NNE_CLIP_PLANE_LEFT] = {-1.0f / p[0], -p[12] / p[0]};
        return;
    }
    const float ky = 1.0f / p[5];
    const float kx = 1.0f / p[0];
    // Each pair is a unit normal over (y, z) or (x, z) of a plane through the eye. With p[5] = 1
    // the top plane is (0.707, 0.707): the point y = 1, z = -1 gives 0, and points above it give a
    // positive value.
    const float ny = 1.0f / std::sqrt(1.0f + ky * ky);
    const float nx = 1.0f / std::sqrt(1.0f + kx * kx);
    nngClipPlane[NNE_CLIP_PLANE_TOP] = {ny, ky * ny};
    nngClipPlane[NNE_CLIP_PLANE_BOTTOM] = {-ny, ky * ny};
    nngClipPlane[NNE_CLIP_PLANE_RIGHT] = {nx, kx * nx};
    nngClipPlane[NNE_CLIP_PLANE_LEFT] = {-nx, kx * nx};
}

// Degrees to 16-bit turns in single precision, truncated: 90 gives 0x3FFF.
static int _nnDegreeToAngle(int degrees)
{
    return static_cast<int>(static_cast<float>(degrees) * 182.04443f);
}

// Writes three unit circles as line segments, 20 per circle with two end points each, 120 points
// in all. Neighbouring segments repeat their common point.
void nnInitCircumsphere()
{
    NNS_VEC3* out = nngCircumPoint;
    for (int circle = 0; circle < 3; ++circle) {
        // The first two circles stand upright at 0 and about 90 degrees around y; the third uses
        // half a turn, where the sine is nearly 0, and lies in the xz plane.
        const int a = (circle == 2) ? 0x7FFF : _nnDegreeToAngle(circle * 90);
        float sa, ca;
        nnSinCos(a, &sa, &ca);
        for (int k = 0; k < 20; ++k) {
            for (int end = 0; end < 2; ++end) {
                float sb, cb;
                nnSinCos(_nnDegreeToAngle(18 * (k + end)), &sb, &cb);
                if (circle < 2)
                    *out++ = {ca * cb, sb, cb * sa};
                else
                    *out++ = {cb * ca, sa, ca * sb};
            }
        }
    }
}

float nnGetScreenFocusScale()
{
    return nngScreenFocusScale;
}

// nnConfigureSystemGL sets the scale back to 1, so a different value has to be set after it.
void nnSetScreenFocusScale(float scale)
{
    nngScreenFocusScale = scale;
}
