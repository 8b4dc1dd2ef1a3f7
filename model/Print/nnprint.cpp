// Debug text queue and its flush.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Print/nnprint.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "model/Fog/nnfog.h"
#include "model/Shader/nnshaderbind.h"
#include "model/System/nnsystem.h"

// Collects debug characters as ready-made textured quads in a caller-owned array and draws them
// together in one GL call. nnInitPrint must come first: it sets the array, cell size, colour and
// font texture. Text reaches the array through nnCharacter, which bakes the current colour and
// size into four vertices, so later changes affect only later characters. nnFlushPrint draws the
// array over the frame and resets the count for new text.
static NNS_PRINT_CHAR* nnsPrintQueue = nullptr;
static int nnsPrintCapacity = 0;
static int nnsPrintCount = 0;
static GLuint nnsPrintTexName = 0;
// 1 when the font texture was made here and nnExitPrint must delete it; 0 for a caller's texture,
// which is left alone.
static int nnsPrintTexMade = 0;
static float nnsPrintWidth = 16.0f;
static float nnsPrintHeight = 16.0f;
static uint8_t nnsPrintColor[4] = {192, 192, 192, 255};

static GLuint _nnMakePrintTexture()
{
    // GL turns each font index into a colour through these maps. An index map's size must be a
    // power of two, and 4 entries cover the font's indices 0 to 2.
    glPixelMapusv(GL_PIXEL_MAP_I_TO_R, 4, nngPrintTableRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_G, 4, nngPrintTableRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_B, 4, nngPrintTableRGB);
    glPixelMapusv(GL_PIXEL_MAP_I_TO_A, 4, nngPrintTableA);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Only level 0 is uploaded, so the default mipmapped filter would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    // The caller's unpack settings must not skew the font's rows.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA2, NNPRINT_TEX_SIZE, NNPRINT_TEX_SIZE, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                 nngPrintTex);
    glPopClientAttrib();
    glPopAttrib();
    return name;
}

void nnInitPrint(void* queue, int capacity, const NNS_TEXINFO* texture)
{
    // A second init without an exit must not lose the font made by the first.
    nnExitPrint();
    nnsPrintQueue = static_cast<NNS_PRINT_CHAR*>(queue);
    // A null queue gets capacity 0, so nnCharacter returns before it writes.
    nnsPrintCapacity = queue != nullptr && capacity > 0 ? capacity : 0;
    nnsPrintWidth = 16.0f;
    nnsPrintHeight = 16.0f;
    nnSetPrintColor(0xC0C0C0FFu);
    nnsPrintCount = 0;
    if (texture != nullptr) {
        nnsPrintTexName = texture->texname;
        nnsPrintTexMade = 0;
    } else {
        nnsPrintTexName = _nnMakePrintTexture();
        nnsPrintTexMade = 1;
    }
}

void nnExitPrint()
{
    if (nnsPrintTexMade)
        glDeleteTextures(1, &nnsPrintTexName);
    nnsPrintTexMade = 0;
    nnsPrintTexName = 0;
}

uint32_t nnSetPrintColor(uint32_t rgba)
{
    nnsPrintColor[0] = static_cast<uint8_t>(rgba >> 24);
    nnsPrintColor[1] = static_cast<uint8_t>(rgba >> 16);
    nnsPrintColor[2] = static_cast<uint8_t>(rgba >> 8);
    nnsPrintColor[3] = static_cast<uint8_t>(rgba);
    return rgba;
}

void nnSetPrintSize(float width, float height)
{
    nnsPrintWidth = width;
    nnsPrintHeight = height;
}

static void _nnPutPrintVertex(NNS_PRINT_VERTEX* v, float s, float t, float x, float y)
{
    v->s = s;
    v->t = t;
    v->r = nnsPrintColor[0];
    v->g = nnsPrintColor[1];
    v->b = nnsPrintColor[2];
    v->a = nnsPrintColor[3];
    v->x = x;
    v->y = y;
    v->z = 0.0f;
}

void nnCharacter(int column, int row, int code)
{
    if (nnsPrintCount >= nnsPrintCapacity)
        return;
    // The cast keeps the code in 0 to 255, inside the 16 x 16 grid. For 'A' (65), s is 1/16 and t
    // is 4/16; at column 2, row 1 with 16 x 16 cells the quad spans (32, 16) to (48, 32).
    const unsigned c = static_cast<uint8_t>(code);
    const float x = static_cast<float>(column) * nnsPrintWidth;
    const float y = static_cast<float>(row) * nnsPrintHeight;
    const float s = static_cast<float>(c % 16) / 16.0f;
    const float t = static_cast<float>(c / 16) / 16.0f;
    const float d = 1.0f / 16.0f;
    NNS_PRINT_CHAR* e = &nnsPrintQueue[nnsPrintCount++];
    _nnPutPrintVertex(&e->v[0], s, t, x, y);
    _nnPutPrintVertex(&e->v[1], s + d, t, x + nnsPrintWidth, y);
    _nnPutPrintVertex(&e->v[2], s + d, t + d, x + nnsPrintWidth, y + nnsPrintHeight);
    _nnPutPrintVertex(&e->v[3], s, t + d, x, y + nnsPrintHeight);
}

static void _nnQueueText(int column, int row, const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        // The column advances even for dropped characters: "Hello" from column -2 shows "llo" from
        // column 0. A newline is queued as a character like any other.
        if (column + i >= 0)
            nnCharacter(column + i, row, static_cast<uint8_t>(text[i]));
    }
}

int nnPrintC(int column, int row, const char* text)
{
    if (row < 0)
        return row;
    const int length = static_cast<int>(std::strlen(text));
    _nnQueueText(column, row, text, length);
    return length;
}

int nnPrint(int column, int row, const char* format, ...)
{
    char text[NNPRINT_TEXT_MAX];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        return 0;
    // vsnprintf reports the untruncated length: 300 becomes 255, the characters really held in
    // text.
    if (length > NNPRINT_TEXT_MAX - 1)
        length = NNPRINT_TEXT_MAX - 1;
    if (row >= 0)
        _nnQueueText(column, row, text, length);
    return length;
}

int nnFlushPrint()
{
    const int count = nnsPrintCount;
    if (count == 0)
        return 0;
    glShadeModel(GL_FLAT);
    // With y pointing down the corners run clockwise on screen, which GL treats as back-facing by
    // default.
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    glDisable(GL_LIGHTING);
    nnPutFogSwitchGL(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    // Texels of alpha 0 are discarded, so they leave no depth behind.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    // GL writes depth only while the test is on; GL_ALWAYS lets text cover whatever was drawn
    // before.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    for (GLuint attrib : {6u, 7u, 1u, 5u})
        glDisableVertexAttribArray(attrib);
    // The queue is client memory; with a buffer bound, its address would be read as an offset into
    // that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    nnBindPrintShaderGL();
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);

    for (int unit = 1; unit < 4; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    // Unit 0 must be selected again, on both the server and client side, because the bind and
    // glInterleavedArrays below act on the active unit.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, nnsPrintTexName);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    // Only the projection is saved and restored; the texture and model-view matrices are left at
    // identity.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, nngScreen.width, nngScreen.height, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glInterleavedArrays(GL_T2F_C4UB_V3F, 0, nnsPrintQueue);
    glDrawArrays(GL_QUADS, 0, count * 4);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // glDrawArrays has already read the client arrays, so the queue may be overwritten from here
    // on.
    nnsPrintCount = 0;
    return count;
}
