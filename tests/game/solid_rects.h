// A draw entry that fills solid rectangles in normalised device coordinates
// over the whole layer, opaque and untextured, with the GL matrices put back
// afterwards: a stand-in main scene for the full-screen pass tests and the
// screen-pass benchmark.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "graphics/hy_env.h"

namespace solidrects {

struct Rect {
    float x0, y0, x1, y1;
    float r, g, b;
};

// Untextured, unlit, unblended drawing in normalised device coordinates:
// identity matrices (the caller's kept on their stacks) and no program. With
// depth, every fragment writes its depth; without, depth is left alone.
inline void BeginFlat(bool depth) {
    glUseProgramObjectARB(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// Puts back what BeginFlat changed that the frame relies on.
inline void EndFlat(bool depth) {
    if (depth) {
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_DEPTH_TEST);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The entry's data is a std::vector<Rect>, drawn in order.
inline int draw(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;  // opaque: the opaque pass only
    }
    const auto* rects = static_cast<const std::vector<Rect>*>(entry->data);
    BeginFlat(false);
    glBegin(GL_QUADS);
    for (const Rect& s : *rects) {
        glColor4f(s.r, s.g, s.b, 1.0f);
        glVertex2f(s.x0, s.y0);
        glVertex2f(s.x1, s.y0);
        glVertex2f(s.x1, s.y1);
        glVertex2f(s.x0, s.y1);
    }
    glEnd();
    EndFlat(false);
    return 1;
}

}  // namespace solidrects
