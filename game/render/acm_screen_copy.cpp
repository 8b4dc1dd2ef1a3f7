/*
 * Copies a rectangle of the frame buffer into an existing texture in the middle of a layer's
 * sorted drawing. The module makes one copy object on its first call, then on each draw puts it at
 * the leaf's place and hands it to the sort manager. The object's distance functions decide where
 * it sorts, and ServerDraw does the copy there. The rectangle comes from GrabBox, which uses
 * Project for the two modes that follow the object. The whole-screen size is taken once, at
 * creation, while Project reads the current environment at each grab.
 */
#include "game/render/acm_screen_copy.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

// Half sizes given to an object that straddles the camera plane.
constexpr float kStraddleSize = 1000000.0f;

// out = a x b, column-major 4 x 4 without assumptions on the bottom row.
void _mul(float out[16], const float a[16], const float b[16])
{
    // Entry c * 4 + r is column c, row r. The result is written while the inputs are still being
    // read, so out must not be the same array as a or b.
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// Clip coordinates of the point (x, y, z, 1) under m.
void _apply(const float m[16], float x, float y, float z, float out[4])
{
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

// Cuts [start, start + length) to [0, limit); false when nothing that can be
// copied is left.
bool _clip(double* start, double* length, double limit)
{
    // A start before the edge loses the part outside: start -20, length 100 becomes start 0,
    // length 80.
    if (*start < 0.0) {
        *length += *start;
        *start = 0.0;
    }
    // With limit 640, start 600 and length 100 leave 40. Start 700 leaves -60, which the return
    // below rejects.
    if (*start + *length > limit)
        *length = limit - *start;
    // A length of exactly 0 passes. GL accepts an empty copy, but a negative size would be an
    // error.
    return *length >= 0.0;
}

}  // namespace

uint32_t AcmBufferTexture(int32_t buffer)
{
    const auto* list = static_cast<const NNS_TEXLIST*>(SpkBufferManagerGetData(buffer, nullptr));
    if (list == nullptr || list->count <= 0 || list->entries == nullptr)
        return 0;
    return list->entries[0].texname;
}

// ---- the copy object ----

SpkSpangleCopyTexture::SpkSpangleCopyTexture()
    : buffer(-1), grabMode(ACM_GRAB_SCREEN), size(0.0f), screenWidth(0), screenHeight(0), sortMode(0),
      sortOffset(0.0f)
{
    sortFlags = SPK_SORT_NOT_OPAQUE;
}

SpkSpangleCopyTexture::~SpkSpangleCopyTexture() = default;

int SpkSpangleCopyTexture::AttachResource(SpkEssenceBase*) { return 0; }

// Both distance functions end here, so asking for a distance also sets the alpha and the sort
// flags. The two go together in each mode: 0.99 with not-opaque, 1.0 with not-translucent. For d =
// 10, mode 0 gives 10.01 and mode 1 gives 9.99.
float SpkSpangleCopyTexture::SortValue(float d)
{
    float value = d;
    float alpha = 0.0f;
    uint8_t drawFlags = 0;
    switch (sortMode) {
    case 0: value = d + 0.01f; alpha = 0.99f; drawFlags = SPK_SORT_NOT_OPAQUE; break;
    case 1: value = d - 0.01f; alpha = 0.99f; drawFlags = SPK_SORT_NOT_OPAQUE; break;
    case 2: value = d - 0.01f; alpha = 1.0f; drawFlags = SPK_SORT_NOT_TRANSLUCENT; break;
    case 3: value = d + 0.01f; alpha = 1.0f; drawFlags = SPK_SORT_NOT_TRANSLUCENT; break;
    case 4: value = ACM_COPY_SORT_NEAREST; alpha = 0.99f; drawFlags = SPK_SORT_NOT_OPAQUE; break;
    case 5: value = ACM_COPY_SORT_FARTHEST; alpha = 1.0f; drawFlags = SPK_SORT_NOT_TRANSLUCENT; break;
    case 6: value = d + sortOffset; alpha = 0.99f; drawFlags = SPK_SORT_NOT_OPAQUE; break;
    case 7: value = d + sortOffset; alpha = 1.0f; drawFlags = SPK_SORT_NOT_TRANSLUCENT; break;
    // An unknown mode leaves before the writes below, so colour and flags keep their earlier
    // values.
    default: return d;
    }
    materialColor.r = materialColor.g = materialColor.b = 1.0f;
    materialColor.a = alpha;
    sortFlags = drawFlags;
    return value;
}

float SpkSpangleCopyTexture::GetDistanceToCamera(SpkCamera* camera)
{
    float d = 0.0f;
    if (camera) {
        SpVector here(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
        d = SpkCollisionDistanceP2P(&here, &camera->position);
    }
    return SortValue(d);
}

float SpkSpangleCopyTexture::GetZDistanceToCamera(SpkCamera* camera)
{
    float d = 0.0f;
    if (camera) {
        float view[4];
        _apply(camera->GetMatrix()->m, worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], view);
        // Points ahead of the camera have negative view z, so the sign is turned: -5 gives
        // distance 5. Points behind it clamp to 0.
        d = std::max(0.0f, -view[2]);
    }
    return SortValue(d);
}

int SpkSpangleCopyTexture::Project(float* x, float* y, float* halfWidth, float* halfHeight) const
{
    SpkEnv* env = _gpCurrentEnv;
    if (env == nullptr || env->camera == nullptr)
        return 0;
    float pv[16], m[16];
    // The order matters: world first, then view, then projection, so that m takes the object's own
    // coordinates straight to clip space.
    _mul(pv, env->projectionMatrix.m, env->camera->GetMatrix()->m);
    _mul(m, pv, worldMatrix.m);
    const float w = float(env->screenWidth), h = float(env->screenHeight);
    float c[4];
    _apply(m, 0.0f, 0.0f, 0.0f, c);
    // No division is possible here, so the outputs stay untouched and callers must test the return
    // value first.
    if (c[3] == 0.0f)
        return 0;
    *x = w / 2 + (c[0] / c[3]) * w / 2;
    *y = h / 2 + (c[1] / c[3]) * h / 2;
    bool pass = c[2] / c[3] < 0.0f;
    if (halfWidth == nullptr || halfHeight == nullptr)
        return pass;
    float hw = 0.0f, hh = 0.0f;
    bool behind = false, before = false;
    // Bits 0, 1 and 2 of the corner number pick the signs of x, y and z: corner 5 is (1, -1, 1).
    for (int corner = 0; corner < 8; corner++) {
        float k[4];
        _apply(m, (corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f, k);
        // Such a corner has no projection. Counting it on both sides forces the straddle size
        // below.
        if (k[3] == 0.0f) {
            behind = before = true;
            continue;
        }
        const float kx = w / 2 + (k[0] / k[3]) * w / 2;
        const float ky = h / 2 + (k[1] / k[3]) * h / 2;
        // Keeps the largest offset on either side of the centre, so the box is symmetric and can
        // be wider than the cube's true outline.
        hw = std::max(hw, std::fabs(kx - *x));
        hh = std::max(hh, std::fabs(ky - *y));
        if (k[2] / k[3] < 0.0f)
            behind = true;
        else if (k[2] / k[3] > 0.0f)
            before = true;
    }
    if (behind)
        pass = true;
    // Offsets of corners on different sides of the plane cannot be compared, so a huge size
    // replaces them and GrabBox cuts the result to the screen.
    if (behind && before)
        hw = hh = kStraddleSize;
    *halfWidth = hw;
    *halfHeight = hh;
    return pass;
}

int SpkSpangleCopyTexture::GrabBox(int* left, int* top, int* width, int* height) const
{
    // Uses the size stored at creation and does no clipping.
    if (grabMode == ACM_GRAB_SCREEN) {
        if (screenWidth < 0 || screenHeight < 0)
            return 0;
        *left = *top = 0;
        *width = screenWidth;
        *height = screenHeight;
        return 1;
    }
    float x = 0.0f, y = 0.0f, hw = 0.0f, hh = 0.0f;
    double w = 0.0, h = 0.0;
    if (grabMode == ACM_GRAB_SCALED_BOX) {
        if (!Project(&x, &y, &hw, &hh))
            return 0;
        // The half size, times size, becomes the full width: hw = 50 and size = 2 give 100 pixels,
        // from x - 50 to x + 50.
        w = double(size) * hw;
        h = double(size) * hh;
    } else if (grabMode == ACM_GRAB_SQUARE) {
        if (!Project(&x, &y, nullptr, nullptr))
            return 0;
        w = h = size;
    } else {
        return 0;
    }
    // Whole pixels are made before clipping, so the clipped values stay whole. A 64-pixel square
    // at x = 320.7 starts at trunc(288.7) = 288.
    double l = std::trunc(x - w / 2), t = std::trunc(y - h / 2);
    w = std::trunc(w);
    h = std::trunc(h);
    // Reached only after Project succeeded, which needs an environment, so the pointer is not null
    // here.
    SpkEnv* env = _gpCurrentEnv;
    if (!_clip(&l, &w, double(env->screenWidth)) || !_clip(&t, &h, double(env->screenHeight)))
        return 0;
    *left = int(l);
    *top = int(t);
    *width = int(w);
    *height = int(h);
    return 1;
}

void SpkSpangleCopyTexture::ServerDraw(unsigned char)
{
    // Looked up on each draw, so a texture registered after the module started is still found.
    const uint32_t texture = AcmBufferTexture(buffer);
    if (texture == 0)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int left = 0, top = 0, width = 0, height = 0;
    if (!GrabBox(&left, &top, &width, &height))
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The picture keeps its screen position inside the texture, so the texture must reach at least
    // left + width by top + height; GL rejects the copy otherwise. The viewport origin shifts only
    // the source.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, left, top, viewport[0] + left, viewport[1] + top, width, height);
    glDisable(GL_TEXTURE_2D);
}

// ---- the module ----

_acmTextureCopy::_acmTextureCopy(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), copy(nullptr)
{
    SetTag("TRSR");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_acmTextureCopyParam));
}

_acmTextureCopy::~_acmTextureCopy() { delete copy; }

_ackMomBase* _acmTextureCopy::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTextureCopy(trunk, branch, leaf);
}

unsigned _acmTextureCopy::GetId() { return 810004; }

void _acmTextureCopy::ExecCalling1st(SpMatrix*, float)
{
    // The copy object is made once. A repeated call keeps the first object and its parameters.
    if (IsOff() || copy != nullptr)
        return;
    copy = new SpkSpangleCopyTexture;
    if (copy == nullptr)
        return;
    const auto* p = AcmParam<_acmTextureCopyParam>(this);
    copy->buffer = p->buffer;
    copy->grabMode = p->grabMode;
    copy->size = p->size;
    copy->sortMode = p->sortMode;
    copy->sortOffset = p->sortOffset;
    if (_gpCurrentEnv) {
        copy->screenWidth = int32_t(_gpCurrentEnv->screenWidth);
        copy->screenHeight = int32_t(_gpCurrentEnv->screenHeight);
    }
}

void _acmTextureCopy::ExecCallingNow(SpMatrix*, float) {}

void _acmTextureCopy::ExecCallingAfter(SpMatrix*, float) {}

void _acmTextureCopy::DrawCallingNow(SpMatrix* m, float)
{
    if (IsOff() || copy == nullptr)
        return;
    // The leaf's own matrix and sort bias come before the passed matrix. With neither, the object
    // stays where the last draw put it.
    SpkSpangleBase* leaf = leafStatus ? leafStatus->spangle : nullptr;
    if (leaf) {
        copy->worldMatrix = leaf->worldMatrix;
        copy->sortBias = leaf->sortBias;
    } else if (m) {
        copy->worldMatrix = *m;
    }
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    if (server && server->m_pSortManager)
        server->m_pSortManager->AttachSpangle(copy);
}
