#include "tests/common/raster_cut.h"

#include <GL/gl.h>

// The linker's --wrap sends every call of these functions in the program to
// the __wrap_ forms below; __real_ reaches the GL library.
extern "C" {
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glScissor(GLint x, GLint y, GLsizei w, GLsizei h);
void __real_glGetIntegerv(GLenum pname, GLint* params);
void __real_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                GLsizei width, GLsizei height);
void __wrap_glEnable(GLenum cap);
void __wrap_glDisable(GLenum cap);
void __wrap_glScissor(GLint x, GLint y, GLsizei w, GLsizei h);
void __wrap_glGetIntegerv(GLenum pname, GLint* params);
void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                GLsizei width, GLsizei height);
}

namespace {

bool g_cut = false;
// The scissor state the game asked for; GL's initial box is the window, so
// "unknown" until the game sets one (then the real box is read back).
bool g_wantTest = false;
bool g_boxKnown = false;
GLint g_wantBox[4] = {0, 0, 0, 0};

void applyWanted() {
    if (g_boxKnown) {
        __real_glScissor(g_wantBox[0], g_wantBox[1], g_wantBox[2], g_wantBox[3]);
    }
    if (g_wantTest) {
        __real_glEnable(GL_SCISSOR_TEST);
    } else {
        __real_glDisable(GL_SCISSOR_TEST);
    }
}

}  // namespace

namespace rastercut {

void Set(bool on) {
    // Applied every time, so a context made anew gets the cut as well.
    if (on) {
        if (!g_boxKnown) {
            __real_glGetIntegerv(GL_SCISSOR_BOX, g_wantBox);
            g_boxKnown = true;
        }
        g_cut = true;
        __real_glScissor(0, 0, 1, 1);
        __real_glEnable(GL_SCISSOR_TEST);
    } else if (g_cut) {
        g_cut = false;
        applyWanted();
    }
}

bool IsOn() { return g_cut; }

}  // namespace rastercut

extern "C" void __wrap_glEnable(GLenum cap) {
    if (cap == GL_SCISSOR_TEST) {
        g_wantTest = true;
        if (g_cut) {
            return;
        }
    }
    __real_glEnable(cap);
}

extern "C" void __wrap_glDisable(GLenum cap) {
    if (cap == GL_SCISSOR_TEST) {
        g_wantTest = false;
        if (g_cut) {
            return;
        }
    }
    __real_glDisable(cap);
}

extern "C" void __wrap_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    g_wantBox[0] = x;
    g_wantBox[1] = y;
    g_wantBox[2] = w;
    g_wantBox[3] = h;
    g_boxKnown = true;
    if (!g_cut) {
        __real_glScissor(x, y, w, h);
    }
}

extern "C" void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    if (g_cut && pname == GL_SCISSOR_BOX) {
        for (int i = 0; i < 4; i++) {
            params[i] = g_wantBox[i];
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
