/*
 * Runs and draws up to two photos that fly from the viewfinder to a fixed place, stay there and
 * fade. The task's Main moves each running photo's clock on, and Post sets up the 2-D view and has
 * each showing photo draw itself. For that, RenderTexture takes the clock's corners, texture
 * coordinates and colour from CamPhoto_CalcQuad, converts the corners to pixels with
 * CamPhoto_LayoutToScreen and draws a border, then the picture. Post must fill nngScreen first,
 * because the conversion reads its size.
 */
#include "game/players/camera/cam_photo.h"

#include <GL/gl.h>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/cs_player.h"
#include "game/players/camera/cam_layer.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_transfer.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

CCamPhotoMgr* g_pCamPhotoMgr = nullptr;

namespace {

KfVectorNNGL _corner(float x, float y) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.w = 1.0f;
    return v;
}

const float FLY_IN_LENGTH = 6.0f;
const float OPAQUE_END = 36.0f;
const float FADE_LENGTH = 54.0f;
const float PHOTO_END = 90.0f;
const float START_WIDTH = 460.0f;
const float START_HEIGHT = 325.0f;
const float BORDER = 10.0f;
const float KIND0_UV_SCALE = 0.625f;
const float DRAW_DEPTH = -1.0f;

}  // namespace

// Both targets are 600 x 422 layout units; the second is the first moved 700 to the right.
const KfVectorNNGL tgt_pos_p1[4] = {_corner(30, 336), _corner(630, 336), _corner(30, 758), _corner(630, 758)};
const KfVectorNNGL tgt_pos_p2[4] = {_corner(730, 336), _corner(1330, 336), _corner(730, 758),
                                    _corner(1330, 758)};

CCamPhoto::CCamPhoto() : topLeft(_corner(0, 0)), bottomRight(_corner(0, 0)), kind(0), state(0), time(0.0f) {
    topLeft.w = bottomRight.w = 0.0f;
}

CCamPhoto::~CCamPhoto() {}

void CamPhoto_CalcQuad(const CCamPhoto* photo, CamPhotoQuad* out) {
    const float t = photo->time;
    float left = photo->topLeft.x / float(CAMPHOTO_LAYOUT_WIDTH);
    // Layout y runs down while the texture coordinate runs up, hence the flip. For kind 1, a top
    // left of (340, 192) gives u 0.25 and v 0.75; kind 0 scales these to 0.15625 and 0.46875.
    float top = 1.0f - photo->topLeft.y / float(CAMPHOTO_LAYOUT_HEIGHT);
    float right = photo->bottomRight.x / float(CAMPHOTO_LAYOUT_WIDTH);
    float bottom = 1.0f - photo->bottomRight.y / float(CAMPHOTO_LAYOUT_HEIGHT);
    if (photo->kind == 0) {
        left *= KIND0_UV_SCALE;
        top *= KIND0_UV_SCALE;
        right *= KIND0_UV_SCALE;
        bottom *= KIND0_UV_SCALE;
    }
    out->uv[0] = left;
    out->uv[1] = top;
    out->uv[2] = right;
    out->uv[3] = bottom;

    const float f = t < FLY_IN_LENGTH ? t / FLY_IN_LENGTH : 1.0f;
    uint32_t a = 255;
    // Alpha falls in a line from 255 at clock 36 to 0 at 90; at 63 it is 127. Past 90 the value
    // would turn negative and the mask would wrap it to a visible alpha, so the clock must not
    // exceed 90 here, which Main ensures.
    if (t >= OPAQUE_END) {
        a = uint32_t(int((1.0f - (t - OPAQUE_END) / FADE_LENGTH) * 255.0f)) & 0xFF;
    }
    out->color = 0xFFFFFF00u | a;

    const KfVectorNNGL* target = photo->kind == 1 ? tgt_pos_p2 : tgt_pos_p1;
    // The flight starts as a 460 x 325 box at topLeft; bottomRight affects only the texture
    // coordinates. With topLeft (100, 100) and kind 0, clock 3 gives f = 0.5 and puts the first
    // corner at (65, 218).
    const float start[4][2] = {{0, 0}, {START_WIDTH, 0}, {0, START_HEIGHT}, {START_WIDTH, START_HEIGHT}};
    for (int k = 0; k < 4; k++) {
        const float sx = photo->topLeft.x + start[k][0];
        const float sy = photo->topLeft.y + start[k][1];
        out->corner[k][0] = sx * (1.0f - f) + target[k].x * f;
        out->corner[k][1] = sy * (1.0f - f) + target[k].y * f;
    }
}

void CamPhoto_LayoutToScreen(float x, float y, float* sx, float* sy) {
    // The screen being rendered; outside a render, the camera layer's.
    float w = nngScreen.width, h = nngScreen.height;
    if (w <= 0.0f || h <= 0.0f) {
        unsigned cw, ch;
        CamLayer_GetScreenSize(&cw, &ch);
        w = float(cw);
        h = float(ch);
    }
    static_assert(CAMPHOTO_LAYOUT_WIDTH == int(CS_LAYOUT_WIDTH) && CAMPHOTO_LAYOUT_HEIGHT == int(CS_LAYOUT_HEIGHT),
                  "the capture is in the interface frame");
    CsLayoutToScreen(x, y, w, h, sx, sy);
}

void CCamPhoto::RenderTexture() {
    // The photo's kind is also the number of the buffer that holds its capture.
    const NNS_TEXLIST* list = static_cast<const NNS_TEXLIST*>(SpkBufferManagerGetData(kind, nullptr));
    if (list == nullptr) {
        return;
    }
    CamPhotoQuad q;
    CamPhoto_CalcQuad(this, &q);

    // The border is a full-size untextured quad in white, sharing the picture's alpha so that both
    // fade together.
    NNS_PRIM2D_PC border[4];
    for (int k = 0; k < 4; k++) {
        CamPhoto_LayoutToScreen(q.corner[k][0], q.corner[k][1], &border[k].x, &border[k].y);
        border[k].color = q.color;
    }
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
    nnDrawPrimitive2D(1, border, 4, DRAW_DEPTH);
    nnEndDrawPrimitive2D();

    // Signs follow the corner order top left, top right, bottom left, bottom right, so each corner
    // moves inwards by 10 layout units and the border shows around the picture. The uv table must
    // keep the same order.
    const float inset[4][2] = {{BORDER, BORDER}, {-BORDER, BORDER}, {BORDER, -BORDER}, {-BORDER, -BORDER}};
    const float uv[4][2] = {{q.uv[0], q.uv[1]}, {q.uv[2], q.uv[1]}, {q.uv[0], q.uv[3]}, {q.uv[2], q.uv[3]}};
    NNS_PRIM2D_PCT picture[4];
    for (int k = 0; k < 4; k++) {
        CamPhoto_LayoutToScreen(q.corner[k][0] + inset[k][0], q.corner[k][1] + inset[k][1], &picture[k].x,
                                &picture[k].y);
        picture[k].color = q.color;
        picture[k].u = uv[k][0];
        picture[k].v = uv[k][1];
    }
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (list->count > 0 && list->entries) ? list->entries[0].texname : 0);
    nnDrawPrimitive2D(1, picture, 4, DRAW_DEPTH);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    nnEndDrawPrimitive2D();
}

CCamPhotoMgr::CCamPhotoMgr(MlTask* parent) : MlTask(parent) {
    photo[0] = new CCamPhoto();
    photo[1] = new CCamPhoto();
    g_pCamPhotoMgr = this;
}

CCamPhotoMgr::~CCamPhotoMgr() {
    for (int i = 0; i < 2; i++) {
        delete photo[i];
        photo[i] = nullptr;
    }
    // Clears the global only if it still points here, so deleting an older manager leaves a newer
    // one registered.
    if (g_pCamPhotoMgr == this) {
        g_pCamPhotoMgr = nullptr;
    }
}

CCamPhotoMgr* new_CamPhotoMgr(MlTask* parent) { return new CCamPhotoMgr(parent); }

void CCamPhotoMgr::Main() {
    for (int i = 0; i < 2; i++) {
        CCamPhoto* p = photo[i];
        if (p == nullptr || p->state != 1) {
            continue;
        }
        // The step is the frame-rate scale, so the photo's length does not depend on a fixed
        // number of Main calls. A clock of exactly 90 is kept, and that photo is still drawn with
        // alpha 0.
        const float t = p->time + FrameRateMgr_GetScale();
        if (t > PHOTO_END) {
            p->state = 0;
            p->time = 0.0f;
        } else {
            p->time = t;
        }
    }
}

void CCamPhotoMgr::Post() {
    if (!(photo[0] && photo[0]->state) && !(photo[1] && photo[1]->state)) {
        return;
    }
    unsigned w, h;
    CamLayer_GetScreenSize(&w, &h);
    NNS_MTX44 projection;
    nnMakePerspectiveMatrix(&projection, 8192, float(w / h), 1.0f, 10000.0f);
    nnSetProjection(&projection, 1);
    // RenderTexture's layout conversion reads this size, so it has to be set before the drawing
    // loop.
    nngScreen.width = float(w);
    nngScreen.height = float(h);
    nngScreen.center_x = float(w) / 2.0f;
    nngScreen.center_y = float(h) / 2.0f;
    // The clip limits are the last pixel's coordinates, 639 and 479 for a 640 x 480 screen.
    const float clip[4] = {0.0f, 0.0f, float(w - 1), float(h - 1)};
    nnSetClipScreenCoordinates(clip);
    for (int i = 0; i < 2; i++) {
        if (photo[i] && photo[i]->state) {
            photo[i]->RenderTexture();
        }
    }
}
