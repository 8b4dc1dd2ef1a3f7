#include "tests/common/raster_cut.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <map>

// The linker's --wrap sends every call of these functions in the program to
// the __wrap_ forms below; __real_ reaches the GL library.
extern "C" {
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glScissor(GLint x, GLint y, GLsizei w, GLsizei h);
void __real_glGetIntegerv(GLenum pname, GLint* params);
void __real_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                GLsizei width, GLsizei height);
Bool __real_glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx);
void __wrap_glEnable(GLenum cap);
void __wrap_glDisable(GLenum cap);
void __wrap_glScissor(GLint x, GLint y, GLsizei w, GLsizei h);
void __wrap_glGetIntegerv(GLenum pname, GLint* params);
void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                GLsizei width, GLsizei height);
Bool __wrap_glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx);
Bool __real_glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx);
Bool __wrap_glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx);
void __real_glXDestroyContext(Display* dpy, GLXContext ctx);
void __wrap_glXDestroyContext(Display* dpy, GLXContext ctx);
}

namespace {

// The scissor state the game asked for in one GL context (scissor state
// belongs to a context: the layers' pixel buffer has a context of its own).
// GL's initial box is the drawable, so "unknown" until the game sets one
// (then the real box is read back).
struct ContextState {
    bool wantTest = false;
    bool boxKnown = false;
    GLint wantBox[4] = {0, 0, 0, 0};
    bool cutApplied = false;  // the 1 x 1 cut stands in this context
};

bool g_cut = false;
std::map<GLXContext, ContextState> g_contexts;
// The state of the current context (a context of its own before the first
// switch seen, for programs that made theirs current before the cut began).
ContextState* g_current = &g_contexts[nullptr];

void applyCut(ContextState& s) {
    if (!s.boxKnown) {
        __real_glGetIntegerv(GL_SCISSOR_BOX, s.wantBox);
        s.boxKnown = true;
    }
    __real_glScissor(0, 0, 1, 1);
    __real_glEnable(GL_SCISSOR_TEST);
    s.cutApplied = true;
}

void applyWanted(ContextState& s) {
    if (s.boxKnown) {
        __real_glScissor(s.wantBox[0], s.wantBox[1], s.wantBox[2], s.wantBox[3]);
    }
    if (s.wantTest) {
        __real_glEnable(GL_SCISSOR_TEST);
    } else {
        __real_glDisable(GL_SCISSOR_TEST);
    }
    s.cutApplied = false;
}

}  // namespace

namespace rastercut {

void Set(bool on) {
    g_cut = on;
    // Applied every time, so a context made anew gets the cut as well.
    if (on) {
        applyCut(*g_current);
    } else if (g_current->cutApplied) {
        applyWanted(*g_current);
    }
}

bool IsOn() { return g_cut; }

}  // namespace rastercut

// A context made current takes the cut as it now stands: cut when it is on,
// the game's own scissor when it is off and the context still holds a cut
// from an earlier frame.
Bool madeCurrent(Bool made, GLXContext ctx) {
    if (!made || ctx == nullptr) {
        return made;
    }
    g_current = &g_contexts[ctx];
    if (g_cut) {
        applyCut(*g_current);
    } else if (g_current->cutApplied) {
        applyWanted(*g_current);
    }
    return made;
}

extern "C" Bool __wrap_glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx) {
    return madeCurrent(__real_glXMakeCurrent(dpy, drawable, ctx), ctx);
}

extern "C" Bool __wrap_glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx) {
    return madeCurrent(__real_glXMakeContextCurrent(dpy, draw, read, ctx), ctx);
}

// A context made later at the same address starts with GL's own state.
extern "C" void __wrap_glXDestroyContext(Display* dpy, GLXContext ctx) {
    __real_glXDestroyContext(dpy, ctx);
    if (ctx == nullptr) {
        return;
    }
    if (g_current == &g_contexts[ctx]) {
        g_current = &g_contexts[nullptr];
    }
    g_contexts.erase(ctx);
}

extern "C" void __wrap_glEnable(GLenum cap) {
    if (cap == GL_SCISSOR_TEST) {
        g_current->wantTest = true;
        if (g_current->cutApplied) {
            return;
        }
    }
    __real_glEnable(cap);
}

extern "C" void __wrap_glDisable(GLenum cap) {
    if (cap == GL_SCISSOR_TEST) {
        g_current->wantTest = false;
        if (g_current->cutApplied) {
            return;
        }
    }
    __real_glDisable(cap);
}

extern "C" void __wrap_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    ContextState& s = *g_current;
    s.wantBox[0] = x;
    s.wantBox[1] = y;
    s.wantBox[2] = w;
    s.wantBox[3] = h;
    s.boxKnown = true;
    if (!s.cutApplied) {
        __real_glScissor(x, y, w, h);
    }
}

extern "C" void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    if (g_current->cutApplied && pname == GL_SCISSOR_BOX) {
        for (int i = 0; i < 4; i++) {
            params[i] = g_current->wantBox[i];
        }
        return;
    }
    __real_glGetIntegerv(pname, params);
}

// A copy of the frame buffer into a texture is a pixel transfer, which the
// scissor does not reach: the layers' render-to-texture and the screen grabs
// copy the whole screen, most of a cut frame's time. On a cut frame the
// buffer holds only what the last rasterised frame left, and a texture filled
// from it is filled again in each frame that shows it (a layer's texture each
// frame the layer renders, a grab just before the draw that uses it), so the
// copy shrinks to its first pixel; the call and its checks stay.
extern "C" void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                           GLint y, GLsizei width, GLsizei height) {
    if (g_cut) {
        width = width < 1 ? width : 1;
        height = height < 1 ? height : 1;
    }
    __real_glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}
