// Redirects environment renders away from the window, into GLX pixel buffers or frame-buffer
// objects, and gets the picture into textures. The HyEnv render methods choose a target, make it
// current, run _renderMain and then copy or unbind. Pixel-buffer pictures are copied from the
// current drawable into textures, which works across contexts because created contexts share
// objects with the window's; a frame-buffer object draws straight into its texture. The active
// pointer and the static display, window and old context record how to get back to the window, so
// a shared buffer is switched through SetPBufferActive and SetPBufferDeactive.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/hy_pbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <new>

#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/DrawObj/nndrawstate.h"
#include "system/iz_error.h"

// Static because the way back to the window is the same for all buffers; each constructor fills
// them again from the system handles.
_XDisplay* HyPBuffer::m_pDisplay = nullptr;
unsigned long HyPBuffer::m_Window = 0;
__GLXcontextRec* HyPBuffer::m_pOldContext = nullptr;

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int CODE_FRAME_SETUP_FAILED = 94;

// Null while no shared buffer is active. The private buffer of a HyEnv is made current without
// being entered here; the matching end function returns to the window itself.
HyPBuffer* _hy_pbuffer_active = nullptr;
unsigned _hy_pbuffer_switches = 0;

// Attribute and value pairs ended by None. Asking for window support as well as pixel-buffer
// support selects configurations that have an X visual, which _hyPBufferCreate needs for its
// context. The depth size is a minimum, not an exact match.
const int FB_CONFIG_ATTRIBUTES[] = {
    GLX_DOUBLEBUFFER, False, GLX_DEPTH_SIZE, 24, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE,
    GLX_WINDOW_BIT | GLX_PBUFFER_BIT, None,
};

bool _hy_pbuffer_x_error = false;

// Replaces Xlib's default handler, which would exit the process. Raising the flag is enough, as
// Xlib ignores the return value.
int _trapXError(Display*, XErrorEvent*) {
    _hy_pbuffer_x_error = true;
    return 0;
}

Bool _makeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    // Counted before the call, so failed switches and returns to the window are included.
    _hy_pbuffer_switches++;
    return glXMakeCurrent(display, drawable, context);
}

// 0 covers a null surface, and callers treat it as having no GL texture.
unsigned _surfaceName(const HyTextureSurface* s) { return s ? s->_getTexName() : 0; }

void _surfaceSize(const HyTextureSurface* s, GLsizei* w, GLsizei* h) {
    const HyTextureUnit* unit = s ? s->GetUnit() : nullptr;
    *w = unit ? GLsizei(unit->_getWidth()) : 0;
    *h = unit ? GLsizei(unit->_getHeight()) : 0;
}

// Fills existing storage, since glCopyTexSubImage2D needs an image that was allocated earlier. For
// a texture with a depth format GL reads the depth buffer instead of the colour buffer, so the
// same function serves both surfaces.
void _copySub(const HyTextureSurface* s) {
    const unsigned name = _surfaceName(s);
    if (name == 0) {
        return;
    }
    GLsizei w, h;
    _surfaceSize(s, &w, &h);
    glBindTexture(GL_TEXTURE_2D, name);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

// Redefines the texture image as RGBA at the surface's size, so no earlier allocation is needed.
// Callers check the name first, because name 0 would select the default texture.
void _copyWhole(const HyTextureSurface* s) {
    GLsizei w, h;
    _surfaceSize(s, &w, &h);
    glBindTexture(GL_TEXTURE_2D, _surfaceName(s));
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, w, h, 0);
}

}  // namespace

int _hySystemBeginRenderTextureFrame(HyPBuffer* buffer) {
    // A null buffer leaves the current context in place, and the drawing lands there.
    if (buffer) {
        buffer->SetPBufferActive();
    }
    return 1;
}

void _hySystemEndRenderTextureFrame(HyTextureSurface* color, HyTextureSurface* depth, HyPBuffer* buffer) {
    // The buffer stays active after the copies, so another render into the same buffer finds it
    // current and needs no switch.
    if (buffer) {
        _copySub(color);
        _copySub(depth);
    } else if (_surfaceName(color)) {
        _copyWhole(color);
    }
}

int _hySystemBeginRenderTextureFrame(HyTextureSurface* color, HyPBuffer* privateBuffer, int flag) {
    if (_surfaceName(color) == 0) {
        return 0;
    }
    // A non-zero flag draws in the window's own buffer, so nothing is switched. A private buffer
    // that could not be made is skipped as well, and drawing then stays in the current context.
    if (flag == 0 && privateBuffer && privateBuffer->GetDrawable() && privateBuffer->GetContext()) {
        _makeCurrent(HySystemGetDisplayHandle(), privateBuffer->GetDrawable(), privateBuffer->GetContext());
    }
    return 1;
}

void _hySystemEndRenderTextureFrame(HyTextureSurface* color, HyTextureSurface* depth, int flag) {
    if (_surfaceName(color) == 0) {
        return;
    }
    glFlush();
    if (flag) {
        _copyWhole(color);
        return;
    }
    // The copies come before the switch because they read the current drawable, which is the
    // window afterwards.
    _copySub(color);
    _copySub(depth);
    _makeCurrent(HySystemGetDisplayHandle(), HySystemGetWindowHandle(), HySystemGetWindowContext());
}

// Returns 1 only when both results exist. It can return 0 with a drawable already set, for example
// when no context could be made, so the caller has to pass both results to _hyPBufferDestroy.
int _hyPBufferCreate(int width, int height, unsigned long* drawable, __GLXcontextRec** context) {
    *drawable = 0;
    *context = nullptr;
    Display* display = HySystemGetDisplayHandle();
    if (display == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), FB_CONFIG_ATTRIBUTES, &count);
    if (configs == nullptr || count == 0) {
        if (configs) {
            XFree(configs);
        }
        return 0;
    }
    const int attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, GLX_LARGEST_PBUFFER, False, None};
    // A refused pixel buffer is reported as an X error; catch it rather than
    // let the default handler end the program.
    XSync(display, False);
    // Cleared after the XSync above, which let errors of earlier requests reach the previous
    // handler; from here on the flag speaks for this creation alone.
    _hy_pbuffer_x_error = false;
    XErrorHandler previous = XSetErrorHandler(_trapXError);
    GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], attributes);
    // X errors arrive later than the request that caused them. Waiting here makes a refusal
    // visible before the flag is read; a non-zero id alone does not prove that the server made the
    // buffer.
    XSync(display, False);
    if (_hy_pbuffer_x_error && pbuffer) {
        pbuffer = 0;
    }
    GLXContext created = nullptr;
    if (pbuffer) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
        if (visual) {
            // Sharing with the window's context makes texture names valid in both, so a texture
            // filled here can be used for drawing in the window.
            created = glXCreateContext(display, visual, HySystemGetWindowContext(), True);
            XFree(visual);
        }
        XSync(display, False);
        // The flag was still false on entering this block, so an error now comes from making the
        // context. The pixel buffer is of no use without one and is given up too.
        if (_hy_pbuffer_x_error) {
            if (created) {
                glXDestroyContext(display, created);
            }
            created = nullptr;
            glXDestroyPbuffer(display, pbuffer);
            pbuffer = 0;
        }
    }
    XSetErrorHandler(previous);
    XFree(configs);
    *drawable = pbuffer;
    *context = created;
    return pbuffer && created ? 1 : 0;
}

// Takes 0 and null, so a half-made pair can be released with the same call.
void _hyPBufferDestroy(unsigned long drawable, __GLXcontextRec* context) {
    Display* display = HySystemGetDisplayHandle();
    if (display == nullptr) {
        return;
    }
    if (context) {
        glXDestroyContext(display, context);
    }
    if (drawable) {
        glXDestroyPbuffer(display, drawable);
    }
}

HyPBuffer::HyPBuffer(int width, int height, unsigned)
    : m_drawable(0), m_context(nullptr), m_width(width), m_height(height) {
    m_pDisplay = HySystemGetDisplayHandle();
    m_Window = HySystemGetWindowHandle();
    m_pOldContext = HySystemGetWindowContext();
    if (!_hyPBufferCreate(width, height, &m_drawable, &m_context)) {
        // Releases a drawable that was left without a context, so that the object holds either
        // both or neither.
        _hyPBufferDestroy(m_drawable, m_context);
        m_drawable = 0;
        m_context = nullptr;
    }
}

HyPBuffer::~HyPBuffer() {
    // Goes back to the window before the context is destroyed, which also keeps the active pointer
    // from outliving this object.
    if (_hy_pbuffer_active == this) {
        SetPBufferDeactive();
    }
    Display* display = HySystemGetDisplayHandle();
    if (display) {
        if (m_context) {
            glXDestroyContext(display, m_context);
        }
        if (m_drawable) {
            IzLogPrint("Release Context\n");
            glXDestroyPbuffer(display, m_drawable);
        }
    }
    WriteDeadTag();
}

int HyPBuffer::SetPBufferActive() {
    if (_hy_pbuffer_active == this) {
        return 1;
    }
    // Done before this buffer is checked, so a call on a buffer without drawable or context
    // returns 0 with the window current and no buffer active.
    if (_hy_pbuffer_active) {
        _makeCurrent(m_pDisplay, m_Window, m_pOldContext);
        _hy_pbuffer_active = nullptr;
    }
    if (m_drawable == 0 || m_context == nullptr) {
        return 0;
    }
    // Read again at each activation, so the return goes to the window context in use now rather
    // than the one seen by the constructor.
    m_pOldContext = HySystemGetWindowContext();
    // A failed glXMakeCurrent keeps the former context, which agrees with the active pointer still
    // being null.
    if (!_makeCurrent(m_pDisplay, m_drawable, m_context)) {
        return 0;
    }
    _hy_pbuffer_active = this;
    return 1;
}

// Works from static members alone, so it returns to the window whichever buffer it is called on.
int HyPBuffer::SetPBufferDeactive() {
    _makeCurrent(m_pDisplay, m_Window, m_pOldContext);
    _hy_pbuffer_active = nullptr;
    return 1;
}

int HySetPBufferDeactive() {
    if (_hy_pbuffer_active) {
        _hy_pbuffer_active->SetPBufferDeactive();
    }
    return 1;
}

HyPBuffer* HyGetActivePBuffer() { return _hy_pbuffer_active; }

unsigned _hyPBufferGetSwitchCount() { return _hy_pbuffer_switches; }

HyFBOFrameBuffer::HyFBOFrameBuffer() : m_surface{}, m_fbo(0), m_depth(0), m_depthWidth(0), m_depthHeight(0) {}

HyFBOFrameBuffer::~HyFBOFrameBuffer() {
    if (m_depth) {
        glDeleteRenderbuffers(1, &m_depth);
    }
    if (m_fbo) {
        glDeleteFramebuffers(1, &m_fbo);
    }
}

// Builds the GL objects on first use, so a GL context must be current. The size comes from slot 0,
// and 0 is returned for an index outside 0 to 6 or when slot 0 has no texture.
int HyFBOFrameBuffer::Begin(int index) {
    if (index < 0 || index > 6) {
        return 0;
    }
    const unsigned name = _surfaceName(m_surface[0]);
    if (name == 0) {
        return 0;
    }
    GLsizei w, h;
    _surfaceSize(m_surface[0], &w, &h);
    if (m_fbo == 0) {
        glGenFramebuffers(1, &m_fbo);
    }
    // The depth storage must fit the colour texture, so it is allocated anew when the size differs
    // from the remembered one and kept otherwise.
    if (m_depth == 0 || m_depthWidth != w || m_depthHeight != h) {
        if (m_depth == 0) {
            glGenRenderbuffers(1, &m_depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        m_depthWidth = w;
        m_depthHeight = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // GL numbers the cube faces consecutively from positive X, so index 2 gives positive Y and
    // index 5 negative Z.
    const GLenum target = index == 6 ? GL_TEXTURE_2D : GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + index);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    // An incomplete target is unbound again, so after a failure drawing does not go to it.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 0;
    }
    // Viewport and scissor are not part of the frame-buffer object; End leaves them at these
    // values.
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    return 1;
}

void HyFBOFrameBuffer::End() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

HyShadowMap::HyShadowMap() : m_surface(nullptr), m_param{} { KfUnitMatrix(&m_matrix); }

int HyShadowMap::_setup(int unit) {
    if (unit >= 2 || unit < 0 || m_surface == nullptr) {
        return 0;
    }
    // Units 0 and 1 reach the library as a false or true first argument.
    nnSetMaterialControlShadowMapGL(unit != 0, m_surface->_getTexName(), &m_matrix, m_param[0], m_param[1],
                                    m_param[2]);
    return 1;
}

// A null colour makes the setter delete a private buffer it holds and forget the surfaces.
void HyEnv::_dropRenderTexture() { _setRenderTextureSurface(nullptr, nullptr, 0); }

int HyEnv::_makePbuffer(HyTextureSurface* color, HyTextureSurface*) {
    int w = 0, h = 0;
    // The screen's size wins over the texture's, so the buffer can hold the whole view that is
    // drawn.
    if (m_screen) {
        w = int(m_screen->GetWidth());
        h = int(m_screen->GetHeight());
    } else {
        GLsizei sw, sh;
        _surfaceSize(color, &sw, &sh);
        w = sw;
        h = sh;
    }
    m_rtPBuffer = new (std::nothrow) HyPBuffer(w, h, 0);
    return m_rtPBuffer && m_rtPBuffer->GetDrawable() ? 1 : 0;
}

int HyEnv::_setRenderTextureSurface(HyTextureSurface* color, HyTextureSurface* depth, int flag) {
    // The same colour and flag keep the existing buffer and textures, which spares their creation
    // on every frame. For a null colour the flag does not matter.
    if (color == m_rtColor && (color == nullptr || flag == m_rtFlag)) {
        return 1;
    }
    // Flag 0 with a colour is the state in which a private buffer is owned, so it is freed before
    // the new state is stored.
    if (m_rtColor && m_rtFlag == 0) {
        delete m_rtPBuffer;
        m_rtPBuffer = nullptr;
    }
    m_rtColor = color;
    m_rtDepth = depth;
    m_rtFlag = color ? flag : 0;
    // The window-copy form needs no buffer and no storage, because _copyWhole defines the texture
    // itself.
    if (color == nullptr || flag) {
        return 1;
    }
    _makePbuffer(color, depth);
    GLsizei w, h;
    // Both textures get one size, the depth surface's if there is one, otherwise the colour's.
    _surfaceSize(depth ? depth : color, &w, &h);
    if (const unsigned depthName = _surfaceName(depth)) {
        static const float BORDER[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glBindTexture(GL_TEXTURE_2D, depthName);
        // A null pointer reserves storage without contents; _copySub fills it after the render.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        // With the comparison set below, lookups outside the texture compare against 1.0, the
        // farthest depth, and so pass for references up to 1.0.
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Sampling now yields the result of the comparison between the r coordinate and the stored
        // depth, not the depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    }
    if (const unsigned colorName = _surfaceName(color)) {
        glBindTexture(GL_TEXTURE_2D, colorName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
    return 1;
}

namespace {

// A container the object manager took is handed back to it; one it refused is deleted here.
void _releaseTemporary(HyContainer* c) {
    if (c == nullptr) {
        return;
    }
    if (c->TestStatus(IZ_STATUS_ERROR)) {
        delete c;
    } else {
        c->Destroy();
    }
}

}  // namespace

int HyEnv::Render(HyTextureSurface* color, HyTextureSurface* depth, unsigned, unsigned, int clearDepth,
                  HyPBuffer* buffer, int clearStencil) {
    if (_skipEmpty()) {
        return 1;
    }
    _hy_env_render = this;
    // This form uses the caller's buffer, so a private one left from an earlier render is released
    // first.
    _dropRenderTexture();
    _hySystemBeginRenderTextureFrame(buffer);
    const int result = _renderMain(clearDepth, 1, clearStencil);
    _hySystemEndRenderTextureFrame(color, depth, buffer);
    _hy_env_render = nullptr;
    return result;
}

int HyEnv::Render(HyTextureSurface* color, HyTextureSurface* depth, unsigned, unsigned, int clearDepth,
                  int windowCopy, int clearStencil) {
    if (_skipEmpty()) {
        return 1;
    }
    _hy_env_render = this;
    // Leaves a shared buffer first, so the private buffer is created and switched to from the
    // window's context.
    HySetPBufferDeactive();
    _setRenderTextureSurface(color, depth, windowCopy);
    if (!_hySystemBeginRenderTextureFrame(color, m_rtPBuffer, windowCopy)) {
        HyNotify(NOTIFY_LEVEL, CODE_FRAME_SETUP_FAILED);
        // The current-render pointer is cleared on this path too, so that it does not stay set
        // after a failed render.
        _hy_env_render = nullptr;
        return 0;
    }
    const int result = _renderMain(clearDepth, 1, clearStencil);
    _hySystemEndRenderTextureFrame(color, depth, windowCopy);
    _hy_env_render = nullptr;
    return result;
}

int HyEnv::Render(HyFBOFrameBuffer* fbo, int clearDepth, int clearColor, HyTextureSurface* color,
                  HyTextureSurface*, int clearStencil) {
    if (_skipEmpty()) {
        return 1;
    }
    // Frame-buffer objects are not shared between GL contexts, so the window's context has to be
    // current before Begin creates or binds one.
    HySetPBufferDeactive();
    _dropRenderTexture();
    if (fbo == nullptr || !fbo->Begin(6)) {
        HyNotify(NOTIFY_LEVEL, CODE_FRAME_SETUP_FAILED);
        return 0;
    }
    _hy_env_render = this;
    const int result = _renderMain(clearDepth, clearColor ? 1 : 2, clearStencil);
    // An optional second copy of the picture. It has to happen before End, while the frame-buffer
    // object is still the source that is read, and its texture needs existing storage.
    if (const unsigned name = _surfaceName(color)) {
        GLsizei w, h;
        _surfaceSize(color, &w, &h);
        glBindTexture(GL_TEXTURE_2D, name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    }
    fbo->End();
    _hy_env_render = nullptr;
    return result;
}

// Renders the scene six times from one point through a temporary camera and screen, and puts the
// environment's own back at the end. The result is that of the last face, or 0 when a face cannot
// be set up or there is nothing to draw into.
int HyEnv::RenderCubeMap(HyFBOFrameBuffer* fbo, const KfVectorNNGL* centre, HyCamera* camera, int clearDepth,
                         int clearColor, int clearStencil) {
    if (_skipEmpty()) {
        return 1;
    }
    HySetPBufferDeactive();
    _dropRenderTexture();
    if (fbo == nullptr) {
        return 0;
    }
    _hy_env_render = this;
    HyCamera* savedCamera = m_camera;
    HyScreen* savedScreen = m_screen;
    HyCamera* source = camera ? camera : m_camera;
    // Works on a copy, so the caller's camera keeps its position, angle and target.
    HyCamera* cubeCamera = source ? new (std::nothrow) HyCamera(source) : new (std::nothrow) HyCamera();
    HyScreen* cubeScreen = new (std::nothrow) HyScreen();
    int result = 0;
    int w = 0, h = 0;
    // Takes the largest width and height over all slots; if both temporaries exist but no surface
    // has a size, the loop below is skipped and the result stays 0.
    for (HyTextureSurface* s : fbo->m_surface) {
        if (s && s->GetUnit()) {
            w = std::max(w, int(s->GetUnit()->_getWidth()));
            h = std::max(h, int(s->GetUnit()->_getHeight()));
        }
    }
    if (cubeCamera && cubeScreen && w != 0 && h != 0) {
        if (centre) {
            cubeCamera->SetPosition(centre);
        }
        // Six square views join into a full surround when each spans a quarter turn, hence this
        // angle together with aspect 1.
        cubeCamera->SetNNFovy(0x4000);
        cubeCamera->SetNNAspect(1.0f);
        cubeCamera->SetRoll(0);
        KfMatrixNNGL rotation;
        // Inverting the camera's matrix gives the turn from camera space to world space, the base
        // from which each face starts.
        nnInvertMatrix(&rotation, cubeCamera->GetMatrix());
        cubeScreen->SetRect(0.0f, 0.0f, float(w), float(h));
        cubeScreen->SetCenter(float(w / 2), float(h / 2));
        m_screen = cubeScreen;
        KfVectorNNGL position;
        cubeCamera->GetPosition(&position);
        KfVectorNNGL up0, forward0;
        up0.x = 0.0f;
        up0.y = 1.0f;
        up0.z = 0.0f;
        up0.w = 0.0f;
        forward0.x = 0.0f;
        forward0.y = 0.0f;
        forward0.z = -1.0f;
        forward0.w = 0.0f;
        for (int face = 0; face < 6; ++face) {
            // Starts from the base again for each face, so the turns do not add up.
            KfMatrixNNGL r = rotation;
            switch (face) {
            case 0:
                KfRotateMatrixY(&r, &r, -0x4000);
                KfRotateMatrixZ(&r, &r, 0x8000);
                break;
            case 1:
                KfRotateMatrixY(&r, &r, 0x4000);
                KfRotateMatrixZ(&r, &r, 0x8000);
                break;
            case 2:
                KfRotateMatrixX(&r, &r, 0x4000);
                break;
            case 3:
                KfRotateMatrixX(&r, &r, -0x4000);
                break;
            case 4:
                KfRotateMatrixY(&r, &r, 0x8000);
                KfRotateMatrixZ(&r, &r, 0x8000);
                break;
            default:
                // Face 5 is negative Z. With no base rotation the half turn about z leaves forward
                // at (0, 0, -1) and turns up to (0, -1, 0), the upside-down orientation GL expects
                // for this face.
                KfRotateMatrixZ(&r, &r, 0x8000);
                break;
            }
            KfVectorNNGL up, forward;
            KfCalcVector(&up, &r, &up0);
            KfCalcVector(&forward, &r, &forward0);
            cubeCamera->SetUpVector(&up);
            // Forward is a direction, so adding it to the position gives a point to look at.
            cubeCamera->SetTarget(position.x + forward.x, position.y + forward.y, position.z + forward.z);
            m_camera = cubeCamera;
            if (!fbo->Begin(face)) {
                HyNotify(NOTIFY_LEVEL, CODE_FRAME_SETUP_FAILED);
                result = 0;
                break;
            }
            result = _renderMain(clearDepth, clearColor ? 1 : 2, clearStencil);
        }
    }
    fbo->End();
    _releaseTemporary(cubeCamera);
    _releaseTemporary(cubeScreen);
    _hy_env_render = nullptr;
    m_camera = savedCamera;
    m_screen = savedScreen;
    return result;
}
