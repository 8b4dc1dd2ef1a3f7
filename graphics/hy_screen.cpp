/*
 * Holds a draw rectangle, a display rectangle, a centre and scale rates as plain floats and passes
 * them on in one step. The setters only store values; the model library and GL see them when
 * _setup runs, so a change made after _setup needs another call. Width and height belong to the
 * draw rectangle and are kept in step by the four-float SetDrawRect, which the corner, SetRect and
 * AddRect forms go through. _setup does not apply the orthographic rates; they are handed out by
 * GetOrthoRate.
 */
#include "graphics/hy_screen.h"

#include <GL/gl.h>

#include "graphics/varn/hy_system_varn.h"
#include "model/System/nnsystem.h"

HyScreen::HyScreen() : HyContainer(nullptr) {
    _initialize();
    // Calling _initialize alone leaves the ready flag cleared; it is raised here, and only while
    // no error flag is set.
    if (!TestStatus(IZ_STATUS_ERROR)) {
        SetStatus(IZ_STATUS_READY);
    }
}

HyScreen::~HyScreen() {}

void HyScreen::_initialize() {
    SetTypeTag(HY_TAG_SCREEN);
    ClearStatus(IZ_STATUS_READY);
    // The display size is read once: on 1280 by 720 both rectangles become 0, 0, 1280, 720 and the
    // centre 640, 360, and a later size change is not followed.
    const float w = HySystemGetDisplayWidth();
    const float h = HySystemGetDisplayHeight();
    SetRect(0.0f, 0.0f, w, h);
    m_center[0] = w * 0.5f;
    m_center[1] = 0.5f * h;
    m_orthoRate[0] = 1.0f;
    m_orthoRate[1] = 1.0f;
}

void HyScreen::SetDrawRect(const IzVectorXY* lt, const IzVectorXY* rb) { SetDrawRect(lt->x, lt->y, rb->x, rb->y); }

void HyScreen::SetDrawRect(float l, float t, float r, float b) {
    m_drawRect[0] = l;
    m_drawRect[1] = t;
    m_drawRect[2] = r;
    m_drawRect[3] = b;
    m_width = r - l;
    m_height = b - t;
}

void HyScreen::SetDispRect(const IzVectorXY* lt, const IzVectorXY* rb) { SetDispRect(lt->x, lt->y, rb->x, rb->y); }

void HyScreen::SetDispRect(float l, float t, float r, float b) {
    m_dispRect[0] = l;
    m_dispRect[1] = t;
    m_dispRect[2] = r;
    m_dispRect[3] = b;
}

void HyScreen::SetRect(const IzVectorXY* lt, const IzVectorXY* rb) { SetRect(lt->x, lt->y, rb->x, rb->y); }

void HyScreen::SetRect(float l, float t, float r, float b) {
    SetDrawRect(l, t, r, b);
    SetDispRect(l, t, r, b);
}

void HyScreen::AddRect(const IzVectorXY* lt, const IzVectorXY* rb) { AddRect(lt->x, lt->y, rb->x, rb->y); }

// The arguments are offsets: 10, 0, 10, 0 shifts the rectangle right at the same width, while 0,
// 0, 10, 0 widens it by 10. The centre and display rectangle stay as they are.
void HyScreen::AddRect(float dl, float dt, float dr, float db) {
    SetDrawRect(m_drawRect[0] + dl, m_drawRect[1] + dt, m_drawRect[2] + dr, m_drawRect[3] + db);
}

void HyScreen::GetRect(IzVectorXY* lt, IzVectorXY* rb) const {
    lt->x = m_drawRect[0];
    lt->y = m_drawRect[1];
    rb->x = m_drawRect[2];
    rb->y = m_drawRect[3];
}

void HyScreen::GetRect(float* l, float* t, float* r, float* b) const {
    *l = m_drawRect[0];
    *t = m_drawRect[1];
    *r = m_drawRect[2];
    *b = m_drawRect[3];
}

void HyScreen::GetDispRect(float* l, float* t, float* r, float* b) const {
    *l = m_dispRect[0];
    *t = m_dispRect[1];
    *r = m_dispRect[2];
    *b = m_dispRect[3];
}

void HyScreen::SetCenter(float x, float y) {
    m_center[0] = x;
    m_center[1] = y;
}

void HyScreen::GetCenter(float* x, float* y) const {
    *x = m_center[0];
    *y = m_center[1];
}

void HyScreen::SetOrthoRate(float x, float y) {
    m_orthoRate[0] = x;
    m_orthoRate[1] = y;
}

void HyScreen::GetOrthoRate(float* x, float* y) const {
    *x = m_orthoRate[0];
    *y = m_orthoRate[1];
}

float HyScreen::GetWidth() const { return m_width; }
float HyScreen::GetHeight() const { return m_height; }

void HyScreen::GetSize(float* width, float* height) const {
    *width = m_width;
    *height = m_height;
}

// The container's own state, such as type tag and status flags, is not copied.
void HyScreen::CopyScreen(const HyScreen* src) {
    if (src == nullptr) {
        return;
    }
    for (int i = 0; i < 4; i++) {
        m_drawRect[i] = src->m_drawRect[i];
        m_dispRect[i] = src->m_dispRect[i];
    }
    m_center[0] = src->m_center[0];
    m_center[1] = src->m_center[1];
    m_width = src->m_width;
    m_height = src->m_height;
    m_orthoRate[0] = src->m_orthoRate[0];
    m_orthoRate[1] = src->m_orthoRate[1];
}

void HyScreen::_clippingRect(IzVectorXY* rect) const {
    const float right = HySystemGetDisplayWidth() - 1.0f;
    const float bottom = HySystemGetDisplayHeight() - 1.0f;
    if (rect[1].x > right) {
        rect[1].x = right;
    }
    if (rect[1].y > bottom) {
        rect[1].y = bottom;
    }
    if (rect[0].x < 0.0f) {
        rect[0].x = 0.0f;
    }
    if (rect[0].y < 0.0f) {
        rect[0].y = 0.0f;
    }
}

void HyScreen::_setup() const {
    nngScreen.width = m_width;
    nngScreen.height = m_height;
    nngScreen.center_x = m_center[0];
    nngScreen.center_y = m_center[1];
    // The clip planes follow the draw rectangle itself; clamping it to the
    // display would cut the last row and column off the clip area.
    nnSetClipScreenCoordinates(m_drawRect);
    // The casts drop fractions, and the size comes from the float difference: edges 0.5 and 100.5
    // give origin 0 and size 100.
    const GLint x = GLint(m_dispRect[0]);
    const GLint y = GLint(m_dispRect[1]);
    const GLsizei w = GLsizei(m_dispRect[2] - m_dispRect[0]);
    const GLsizei h = GLsizei(m_dispRect[3] - m_dispRect[1]);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
}

void HyScreen::PreMoveChunk(void*, const void*) {}
void HyScreen::PostMoveChunk(const void*, void*) {}
