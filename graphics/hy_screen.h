// The screen a render environment draws into: a draw rectangle for the
// projection and the model library's clip planes, a display rectangle that
// becomes the GL viewport and scissor box, a projection centre and the
// orthographic scale rates.
#pragma once

#include "graphics/hy_container.h"

// A pair of floats; rectangles are given as top-left and bottom-right corners.
struct IzVectorXY {
    float x, y;
};

class HyScreen : public HyContainer {
public:
    // The whole display in both rectangles, centred, rates 1.
    HyScreen();
    ~HyScreen() override;

    // Tag, ready flag cleared and the default fields; no registration.
    void _initialize();

    void SetDrawRect(const IzVectorXY* lt, const IzVectorXY* rb);
    void SetDrawRect(float l, float t, float r, float b);
    void SetDispRect(const IzVectorXY* lt, const IzVectorXY* rb);
    void SetDispRect(float l, float t, float r, float b);
    void SetRect(const IzVectorXY* lt, const IzVectorXY* rb);
    void SetRect(float l, float t, float r, float b);
    // Adds to the draw rectangle's four edges.
    void AddRect(const IzVectorXY* lt, const IzVectorXY* rb);
    void AddRect(float dl, float dt, float dr, float db);
    void GetRect(IzVectorXY* lt, IzVectorXY* rb) const;
    void GetRect(float* l, float* t, float* r, float* b) const;
    void GetDispRect(float* l, float* t, float* r, float* b) const;
    void SetCenter(float x, float y);
    void GetCenter(float* x, float* y) const;
    void SetOrthoRate(float x, float y);
    void GetOrthoRate(float* x, float* y) const;
    float GetWidth() const;
    float GetHeight() const;
    void GetSize(float* width, float* height) const;
    // Copies every screen field; nothing for a null source.
    void CopyScreen(const HyScreen* src);
    // Clamps rect[0] (top-left) to 0 and rect[1] (bottom-right) to the display
    // size minus 1.
    void _clippingRect(IzVectorXY* rect) const;
    // Applies the screen for drawing: the model library's screen record and
    // clip rectangle, the GL viewport and scissor box.
    void _setup() const;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

private:
    float m_drawRect[4];
    float m_dispRect[4];
    float m_center[2];
    float m_width;
    float m_height;
    float m_orthoRate[2];
};

static_assert(sizeof(HyScreen) == 56 + 14 * 4, "container and fourteen floats");
