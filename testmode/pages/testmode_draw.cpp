#include "testmode/pages/testmode_draw.h"

#include <cstdio>

#include <GL/gl.h>

#include "game/app/config_mgr.h"
#include "graphics/hy_dprint.h"
#include "graphics/kf_varn/kf_print.h"
#include "model/DrawPrim/nndrawprimitive.h"

enum { TESTMODE_TEXT_BUFFER = 256 };

TESTMODE_DRAW::TESTMODE_DRAW() : m_charWidth(0), m_charHeight(0) {}

int TESTMODE_DRAW::Init(int vertical)
{
    m_vertical = vertical;
    int aspect = 1;
    m_width = 640;
    m_height = 480;
    if (pConfigMgr) {
        m_width = (int)pConfigMgr->screenWidth;
        m_height = (int)pConfigMgr->screenHeight;
        aspect = pConfigMgr->aspectClass;
    }
    m_columns = 80;
    m_rows = aspect == 1 ? 30 : 24;
    m_charWidth = m_width / m_columns;
    m_charHeight = m_height / m_rows;
    HyDPrintSetWidth(m_charWidth);
    HyDPrintSetHeight(m_charHeight);
    return 0;
}

int TESTMODE_DRAW::Init(int, int, int) { return 0; }
int TESTMODE_DRAW::IsVertical() { return m_vertical; }
int TESTMODE_DRAW::GetTextWidth(const char*) { return 0; }
int TESTMODE_DRAW::GetCharaSizeX() { return m_vertical ? m_charHeight : m_charWidth; }
int TESTMODE_DRAW::GetCharaSizeY() { return m_vertical ? m_charWidth : m_charHeight; }

int TESTMODE_DRAW::DrawText(int x, int y, unsigned int colour, const char* text)
{
    // Test-menu colours are 0xRRGGBBAA; the debug print takes 0xAARRGGBB.
    HyDPrintSetColor((colour >> 8) | (colour << 24));
    // The text is printed as it is: a percent sign shows literally.
    KfPrint(x, y, "%s", text);
    return 0;
}

int TESTMODE_DRAW::DrawText(const TCL_LOCATOR& at, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
                            unsigned int option)
{
    char processed[TESTMODE_TEXT_BUFFER];
    char clipped[TESTMODE_TEXT_BUFFER];
    // Longer texts than the buffer holds are cut; item texts never exceed 63.
    snprintf(clipped, sizeof clipped, "%s", text ? text : "");
    GetTextString(processed, clipped);
    TCL_LOCATOR cell = GetTextLocator(at, processed, align);
    int px = cell.x * GetCharaSizeX();
    int py = cell.y * GetCharaSizeY();
    if (option & TCL_DRAW_OPTION_LOWER)
        py += 2 * (m_vertical ? m_height / 480 : m_width / 640);
    if (option & TCL_DRAW_OPTION_BOX_BLACK)
        DrawRectangle(cell, processed, 0x00000000u);
    else if (option & TCL_DRAW_OPTION_BOX_GREY)
        DrawRectangle(cell, processed, 0x4B4B4B00u);
    return DrawText(px, py, colour, processed);
}

int TESTMODE_DRAW::DrawLine(int x0, int y0, int x1, int y1, unsigned int colour)
{
    NNS_RGBA rgba;
    rgba.r = (float)((colour >> 24) & 0xFF) / 255.0f;
    rgba.g = (float)((colour >> 16) & 0xFF) / 255.0f;
    rgba.b = (float)((colour >> 8) & 0xFF) / 255.0f;
    rgba.a = 1.0f;
    // A line names the pixels it lights: its ends go through their centres,
    // so a line at x 80 lights column 80 and not the edge before it.
    const NNS_PRIM2D_P points[2] = {{(float)x0 + 0.5f, (float)y0 + 0.5f}, {(float)x1 + 0.5f, (float)y1 + 0.5f}};
    nnBeginDrawPrimitiveLine2D(&rgba, 0);
    nnDrawPrimitiveLine2D(1, points, 2, -1.0f);
    nnEndDrawPrimitiveLine2D();
    return 0;
}

int TESTMODE_DRAW::DrawRectangle(int x0, int y0, int x1, int y1, unsigned int colour)
{
    const NNS_PRIM2D_PC quad[4] = {
        {(float)x1, (float)y1, colour},
        {(float)x0, (float)y1, colour},
        {(float)x1, (float)y0, colour},
        {(float)x0, (float)y0, colour},
    };
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
    // A box is opaque: without blending its alpha only matters to the alpha
    // test, which would drop the black box (alpha 0) the monitor patterns
    // clear the screen with. The next primitive's begin sets the test again.
    glDisable(GL_ALPHA_TEST);
    nnDrawPrimitive2D(1, quad, 4, -1.0f);
    nnEndDrawPrimitive2D();
    return 0;
}

int TESTMODE_DRAW::DrawRectangle(const TCL_LOCATOR&, const char*, unsigned int) { return 0; }
