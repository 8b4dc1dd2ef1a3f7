// Fog globals and GL fog state.
#include "model/Fog/nnfog.h"

#include <GL/gl.h>

#include "model/System/nnsystem.h"

// Fog range and density are held in globals until nnPutFogSwitchGL sends them, while the fog mode
// and colour go to GL at once. A new range or density therefore shows after the next
// nnPutFogSwitchGL call with a nonzero argument. That call goes by its argument, not by
// nngFogSwitch.
int nngFogSwitch = 0;
float nngFogStart = 0.0f;
float nngFogEnd = 1.0f;
float nngFogDensity = 1.0f;

void nnSetFogSwitch(int on)
{
    nngFogSwitch = on;
}

int nnGetFogSwitch()
{
    return nngFogSwitch;
}

void nnPutFogSwitchGL(int on)
{
    if (on) {
        glEnable(GL_FOG);
        glFogf(GL_FOG_START, nngFogStart);
        glFogf(GL_FOG_END, nngFogEnd);
        glFogf(GL_FOG_DENSITY, nngFogDensity);
        return;
    }
    glDisable(GL_FOG);
    glFogf(GL_FOG_START, nngClip3d.far_z);
    // Linear fog divides by end minus start, so the two must differ.
    glFogf(GL_FOG_END, nngClip3d.far_z + 1.0f);
    glFogf(GL_FOG_DENSITY, 0.0f);
}

void nnSetFogLinearGL(float start, float end)
{
    glFogi(GL_FOG_MODE, GL_LINEAR);
    nngFogStart = start;
    nngFogEnd = end;
}

void nnSetFogRange(float start, float end)
{
    nnSetFogLinearGL(start, end);
}

void nnSetFogExpGL(float density)
{
    glFogi(GL_FOG_MODE, GL_EXP);
    nngFogDensity = density;
}

void nnSetFogExp2GL(float density)
{
    glFogi(GL_FOG_MODE, GL_EXP2);
    nngFogDensity = density;
}

void nnSetFogDensityGL(float density)
{
    nngFogDensity = density;
}

void nnSetFogColor(float r, float g, float b)
{
    const GLfloat color[4] = {r, g, b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
}
