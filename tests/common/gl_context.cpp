/*
 * Gives tests a current OpenGL context over GLX without a window, drawing into a pbuffer. A
 * GLContext owns its display connection, pbuffer and context and releases them when destroyed,
 * while makeSharedPbufferCurrent keeps one set in statics and makes it current again on later
 * calls. Failures come back as text rather than exceptions. currentGL reads back what the calling
 * thread has current, whichever of the two made it so.
 */
#include "tests/common/gl_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "tests/common/test_env.h"

namespace testenv {

// Null or 0 marks a part not created, which lets the destructor clean up after a constructor that
// stopped at any step.
struct GLContext::State {
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
};

GLContext::GLContext(int width, int height) : state_(new State)
{
    const std::string name = displayName();
    if (name.empty()) {
        error_ = "no DISPLAY set";
        return;
    }
    state_->display = XOpenDisplay(name.c_str());
    if (state_->display == nullptr) {
        error_ = "cannot open display " + name;
        return;
    }
    const int attribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                           GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                           GLX_DEPTH_SIZE, 16, 0};
    int count = 0;
    GLXFBConfig* configs =
        glXChooseFBConfig(state_->display, DefaultScreen(state_->display), attribs, &count);
    // glXChooseFBConfig hands over an array the caller must free, so an empty but non-null result
    // is released too.
    if (configs == nullptr || count == 0) {
        error_ = "no pbuffer frame-buffer configuration";
        if (configs)
            XFree(configs);
        return;
    }
    const int pattribs[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, 0};
    state_->pbuffer = glXCreatePbuffer(state_->display, configs[0], pattribs);
    state_->context = glXCreateNewContext(state_->display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (state_->pbuffer == 0 || state_->context == nullptr) {
        error_ = "cannot create the pbuffer or the context";
        return;
    }
    ok_ = makeCurrent();
    if (!ok_)
        error_ = "cannot make the context current";
}

bool GLContext::makeCurrent()
{
    if (state_->display == nullptr || state_->context == nullptr)
        return false;
    return glXMakeContextCurrent(state_->display, state_->pbuffer, state_->pbuffer,
                                 state_->context) == True;
}

CurrentGL currentGL()
{
    return {glXGetCurrentDisplay(), glXGetCurrentDrawable(), glXGetCurrentContext()};
}

std::string makeSharedPbufferCurrent(int size, CurrentGL* current)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return "no display";
    static Display* shared = nullptr;
    static GLXContext context = nullptr;
    static GLXPbuffer drawable = 0;
    // Only the first call keeps its display, and its size fixes the pbuffer: after a first call
    // with 256, a call with 512 still gets the 256 x 256 one.
    if (shared == nullptr) {
        shared = display;
        const int fb[] = {GLX_DOUBLEBUFFER, False, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_RENDER_TYPE,
                          GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fb, &n);
        if (configs == nullptr || n <= 0)
            return "no pbuffer frame-buffer configuration";
        const int pb[] = {GLX_PBUFFER_WIDTH, size, GLX_PBUFFER_HEIGHT, size, None};
        drawable = glXCreatePbuffer(display, configs[0], pb);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
    } else {
        // The set already lives on the shared display, so the connection just opened is surplus.
        XCloseDisplay(display);
    }
    if (!glXMakeCurrent(shared, drawable, context))
        return "cannot make the pbuffer context current";
    *current = {shared, drawable, context};
    return {};
}

GLContext::~GLContext()
{
    if (state_->display != nullptr) {
        // GLX puts off destroying a context while it is current, so it is released first.
        glXMakeContextCurrent(state_->display, 0, 0, nullptr);
        if (state_->context)
            glXDestroyContext(state_->display, state_->context);
        if (state_->pbuffer)
            glXDestroyPbuffer(state_->display, state_->pbuffer);
        XCloseDisplay(state_->display);
    }
    delete state_;
}

}  // namespace testenv
