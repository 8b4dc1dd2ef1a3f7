// Render targets other than the window: GLX pixel buffers with their own GL
// context (one active at a time), a small frame-buffer-object class for plain
// and cube-map renders, and the shadow-map settings of an environment.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_base.h"

struct _XDisplay;
struct __GLXcontextRec;
struct __GLXFBConfigRec;
class HyTextureSurface;

class HyPBuffer : public IzBase {
public:
    // A buffer that cannot be made has no drawable and no context.
    HyPBuffer(int width, int height, unsigned flags);
    ~HyPBuffer() override;
    HyPBuffer(const HyPBuffer&) = delete;
    HyPBuffer& operator=(const HyPBuffer&) = delete;

    // Makes this buffer's context current (returning to the window first when
    // another buffer is active); 1, or 0 without drawable or context.
    int SetPBufferActive();
    int SetPBufferDeactive();

    unsigned long GetDrawable() const { return m_drawable; }
    __GLXcontextRec* GetContext() const { return m_context; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    static _XDisplay* m_pDisplay;
    static unsigned long m_Window;
    static __GLXcontextRec* m_pOldContext;

private:
    unsigned long m_drawable;
    __GLXcontextRec* m_context;
    int m_width;
    int m_height;
};

// Returns to the window's context when a buffer is active; 1.
int HySetPBufferDeactive();
HyPBuffer* HyGetActivePBuffer();
// Number of glXMakeCurrent calls made by pixel-buffer switches.
unsigned _hyPBufferGetSwitchCount();

// Creates a pixel buffer of the fixed configuration and a context sharing
// objects with the window's; either may come back 0 / null.
int _hyPBufferCreate(int width, int height, unsigned long* drawable, __GLXcontextRec** context);
void _hyPBufferDestroy(unsigned long drawable, __GLXcontextRec* context);

// Begin and end of a render into textures. With a shared buffer: activate it,
// then copy colour and depth into the surfaces; without: copy the window's
// colour. The private-target forms make the private buffer current (flag 0)
// and copy into the surfaces before returning to the window, or copy the
// window's colour (flag 1); a colour surface without GL texture fails the begin.
int _hySystemBeginRenderTextureFrame(HyPBuffer* buffer);
void _hySystemEndRenderTextureFrame(HyTextureSurface* color, HyTextureSurface* depth, HyPBuffer* buffer);
int _hySystemBeginRenderTextureFrame(HyTextureSurface* color, HyPBuffer* privateBuffer, int flag);
void _hySystemEndRenderTextureFrame(HyTextureSurface* color, HyTextureSurface* depth, int flag);

// A GL frame-buffer object with a depth buffer, rendering into the colour
// texture of one of 18 surface slots: the cube faces 0 to 5 of slot 0's cube
// texture, or slot 0's 2-D texture for index 6.
class HyFBOFrameBuffer {
public:
    static constexpr int kSlots = 18;

    HyFBOFrameBuffer();
    ~HyFBOFrameBuffer();
    HyFBOFrameBuffer(const HyFBOFrameBuffer&) = delete;
    HyFBOFrameBuffer& operator=(const HyFBOFrameBuffer&) = delete;

    // Non-zero when the target is complete and bound.
    int Begin(int index);
    void End();

    HyTextureSurface* m_surface[kSlots];

private:
    unsigned m_fbo;
    unsigned m_depth;
    int m_depthWidth;
    int m_depthHeight;
};

class HyShadowMap {
public:
    HyShadowMap();
    ~HyShadowMap() = default;

    // 0 for unit 2 and above or without a surface; else hands the map to the
    // model library's shadow-map control and returns 1.
    int _setup(int unit);

    HyTextureSurface* m_surface;
    KfMatrixNNGL m_matrix;
    float m_param[3];
};
