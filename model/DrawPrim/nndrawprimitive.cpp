// 2-D and 3-D primitive brackets.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawPrim/nndrawprimitive.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <initializer_list>

#include "model/Fog/nnfog.h"
#include "model/Shader/nnshaderbind.h"
#include "model/System/nnsystem.h"

// Per-bracket test and write settings; 2-D and 3-D keep their own.
struct NNS_PRIM_TESTS {
    // GL comparison token, passed to glAlphaFunc unchanged; fragments whose alpha fails it against
    // alpha_ref are dropped.
    uint32_t alpha_func;
    float alpha_ref;
    uint32_t depth_func;
    // Like alpha_mask, a switch: zero turns the writes off and any other value turns them on.
    int depth_mask;
    int alpha_mask;
};

// Read when a bracket begins, and once more when a 2-D bracket ends.
int nngDrawPrimBlend = NNE_PRIM_BLEND_ALPHA;
uint32_t nngDrawPrimTexName = 0;

static uint32_t nnsPrimTexEnv = GL_MODULATE;
// Read only by the 3-D position-and-normal format, where nonzero selects texturing through the
// environment matrix.
static int nnsPrimTexCoordFlag = 0;
static uint32_t nnsPrimWrapS = GL_REPEAT;
static uint32_t nnsPrimWrapT = GL_REPEAT;
// Tested by the 2-D begin, which draws textured only for the PCT format with this set.
static int nnsPrimTexOn = 0;
// By default fragments with zero alpha are dropped, nearer or equal depths pass, and both depth
// and alpha are written.
static NNS_PRIM_TESTS nnsPrim2D = {GL_GREATER, 0.0f, GL_LEQUAL, 1, 1};
static NNS_PRIM_TESTS nnsPrim3D = {GL_GREATER, 0.0f, GL_LEQUAL, 1, 1};
static NNS_RGBA nnsPrim3DAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
static NNS_RGBA nnsPrim3DDiffuse = {0.8f, 0.8f, 0.8f, 1.0f};
static NNS_RGBA nnsPrim3DSpecular = {0.0f, 0.0f, 0.0f, 1.0f};
static float nnsPrim3DShininess = 16.0f;
static NNS_RGBA nnsPrim3DEmission = {0.0f, 0.0f, 0.0f, 1.0f};
static NNS_MTX44 nnsPrim3DMatrix;
// Format of the latest 2-D begin. The draw calls use it to decide how to read their untyped vertex
// pointer, so vertices must match the format given to begin.
static int nnsPrim2DFormat = 0;
static int nnsPrim3DFormat = 0;

static const float nnsBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void nnSetPrimitiveBlend(int mode)
{
    nngDrawPrimBlend = mode;
}

void nnSetPrimitiveTexState(int env, int coord_flag, int clamp_s, int clamp_t)
{
    nnsPrimTexEnv = env == 1 ? GL_REPLACE : GL_MODULATE;
    nnsPrimTexCoordFlag = coord_flag;
    nnsPrimWrapS = clamp_s == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    nnsPrimWrapT = clamp_t == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void nnSetPrimitiveTexNum(const NNS_TEXLIST* texlist, int index)
{
    // An index past the list's entries would read outside them: it turns texturing off too.
    if (texlist != nullptr && texlist->entries != nullptr && index >= 0 && index < texlist->count) {
        nngDrawPrimTexName = texlist->entries[index].texname;
        nnsPrimTexOn = 1;
    } else {
        // The texture name keeps its last value; the 2-D begin looks at the flag and not at the
        // name.
        nnsPrimTexOn = 0;
    }
}

// This and the other test setters only store values. They reach GL at the next begin of their own
// kind, so calling one inside an open bracket does not change that bracket.
void nnSetPrimitive2DAlphaFuncGL(uint32_t func, float ref)
{
    nnsPrim2D.alpha_func = func;
    nnsPrim2D.alpha_ref = ref;
}

void nnSetPrimitive2DDepthFuncGL(uint32_t func)
{
    nnsPrim2D.depth_func = func;
}

void nnSetPrimitive2DDepthMaskGL(int flag)
{
    nnsPrim2D.depth_mask = flag;
}

void nnSetPrimitive2DAlphaMaskGL(int flag)
{
    nnsPrim2D.alpha_mask = flag;
}

void nnSetPrimitive3DAlphaFuncGL(uint32_t func, float ref)
{
    nnsPrim3D.alpha_func = func;
    nnsPrim3D.alpha_ref = ref;
}

void nnSetPrimitive3DDepthFuncGL(uint32_t func)
{
    nnsPrim3D.depth_func = func;
}

void nnSetPrimitive3DDepthMaskGL(int flag)
{
    nnsPrim3D.depth_mask = flag;
}

void nnSetPrimitive3DAlphaMaskGL(int flag)
{
    nnsPrim3D.alpha_mask = flag;
}

void nnSetPrimitive3DMaterialGL(const NNS_RGBA* diffuse, const NNS_RGBA* ambient, const NNS_RGBA* specular,
                                float shininess, const NNS_RGBA* emission)
{
    // All four colour pointers are read without a check and must not be null. The values are
    // copied, so the caller's colours need not outlive the call.
    nnsPrim3DDiffuse = *diffuse;
    nnsPrim3DAmbient = *ambient;
    nnsPrim3DSpecular = *specular;
    nnsPrim3DShininess = shininess;
    nnsPrim3DEmission = *emission;
}

void nnSetPrimitive3DMaterial(const NNS_RGBA* diffuse, const NNS_RGBA* ambient, float specular_level)
{
    nnsPrim3DDiffuse = *diffuse;
    nnsPrim3DAmbient = {ambient->r, ambient->g, ambient->b, 1.0f};
    // This level shows only with the full light mode, because the diffuse mode sends black
    // specular instead.
    nnsPrim3DSpecular = {specular_level, specular_level, specular_level, 1.0f};
}

void nnSetPrimitive3DMatrix(const NNS_MTX44* m)
{
    nnsPrim3DMatrix = *m;
}

// Bypasses the stored matrix, so the next 3-D begin goes back to the one given to
// nnSetPrimitive3DMatrix. GL is left in model-view matrix mode.
void nnChangePrimitive3DMatrix(const NNS_MTX44* m)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m->m);
}

void nnPutPrimitiveNoTexture()
{
    for (int unit = 0; unit < 4; ++unit) {
        // Coordinate arrays follow the client-active unit and GL_TEXTURE_2D follows the active
        // unit, so both selectors have to move together.
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    // Later calls that set texture state or coordinate pointers without choosing a unit rely on
    // unit 0 being selected.
    glClientActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
}

// The coordinate array of unit 0 is left as it was; a 3-D format that depends on it sets it in its
// own begin branch.
void nnPutPrimitiveTexParameter()
{
    for (int unit = 1; unit < 4; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
    // The bind must precede the wrap calls, since wrap modes belong to the bound texture object.
    // They stay with that texture after the bracket ends.
    glBindTexture(GL_TEXTURE_2D, nngDrawPrimTexName);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(nnsPrimTexEnv));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(nnsPrimWrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(nnsPrimWrapT));
}

// Loads m, or the identity when m is null, into the texture matrix of the active unit. Callers run
// nnPutPrimitiveTexParameter first, which leaves unit 0 active. The matrix mode returns to
// model-view afterwards.
static void _nnLoadTextureMatrix(const NNS_MTX44* m)
{
    glMatrixMode(GL_TEXTURE);
    if (m != nullptr)
        glLoadMatrixf(m->m);
    else
        glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Must run before _nnPutBlend: it turns the alpha test on, and the write-alpha blend mode then has
// to turn it off again.
static void _nnPutTests(const NNS_PRIM_TESTS& t)
{
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(t.alpha_func, t.alpha_ref);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(t.depth_func);
    glDepthMask(t.depth_mask ? GL_TRUE : GL_FALSE);
    // Red, green and blue are written in every bracket; only alpha writes can be held back, and
    // the end calls switch them on again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, t.alpha_mask ? GL_TRUE : GL_FALSE);
}

// Blending by the stored mode; modes 3 and 4 exist only for 2-D brackets.
static void _nnPutBlend(int blend, bool two_d)
{
    // Only the exact value 1 enables blending; any other value draws opaque and ignores the stored
    // mode.
    if (blend != 1) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    const int mode = nngDrawPrimBlend;
    // The whole condition before the question mark picks the mode. In a 3-D bracket a stored 4 is
    // above 2 and becomes alpha blending, while 2 stays subtractive; in a 2-D bracket 4 stays 4.
    switch (two_d || mode <= NNE_PRIM_BLEND_SUB ? mode : NNE_PRIM_BLEND_ALPHA) {
    case NNE_PRIM_BLEND_ADD:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBlendEquation(GL_FUNC_ADD);
        break;
    case NNE_PRIM_BLEND_SUB:
        // Colour becomes destination minus source times source alpha: 0.8 in the buffer and a
        // source of 0.6 at alpha 0.5 give 0.8 - 0.3 = 0.5. The equation covers alpha too, so the
        // factors zero and one there leave the buffer's alpha unchanged.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        break;
    case NNE_PRIM_BLEND_WRITE_ALPHA:
        // Colour stays as it is and the source alpha replaces the buffer's alpha. With the alpha
        // test on, the default function would drop zero-alpha fragments and those zeros could
        // never be written. nnEndDrawPrimitive2DCore turns the test back on.
        glDisable(GL_ALPHA_TEST);
        glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
        glBlendEquation(GL_FUNC_ADD);
        break;
    case NNE_PRIM_BLEND_DST_ALPHA:
        // The alpha already in the buffer weighs the source colour: 0.25 there gives a quarter
        // source and three quarters old colour. The buffer's alpha itself is kept.
        glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ZERO, GL_ONE);
        glBlendEquation(GL_FUNC_ADD);
        break;
    default:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
        break;
    }
}

static void _nnUnbindBuffers()
{
    // While an array buffer is bound, GL takes the pointers of the 3-D draws as offsets into it
    // instead of addresses in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

static void _nnColorWord(uint32_t c)
{
    // Each cast keeps the low eight bits of the shifted word: 0xFF800040 gives red 255, green 128,
    // blue 0 and alpha 64.
    glColor4ub(static_cast<GLubyte>(c >> 24), static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8),
               static_cast<GLubyte>(c));
}

// Sets the complete 2-D state and records the format for the draws. Client vertex arrays are left
// alone because the 2-D draws send their vertices between glBegin and glEnd.
void nnBeginDrawPrimitive2DCore(int format, int blend)
{
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    _nnPutTests(nnsPrim2D);
    _nnUnbindBuffers();
    _nnPutBlend(blend, true);
    nnPutFogSwitchGL(nngFogSwitch);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
    nnsPrim2DFormat = format;
    // A PCT bracket without a texture takes the untextured shader; its draws still send
    // coordinates, and the vertex colours still apply.
    if (format == NNE_PRIM2D_PCT && nnsPrimTexOn) {
        nnPutPrimitiveTexParameter();
        _nnLoadTextureMatrix(nullptr);
        nnBindPrimitive2DShaderGL(1);
    } else {
        nnPutPrimitiveNoTexture();
        nnBindPrimitive2DShaderGL(0);
    }
    glMatrixMode(GL_MODELVIEW);
    // _nnPut2DVertex already yields view-space points, so a model-view matrix other than the
    // identity would move them off their pixels.
    glLoadIdentity();
}

void nnBeginDrawPrimitive2D(int format, int blend)
{
    nnBeginDrawPrimitive2DCore(format, blend);
}

void nnBeginDrawPrimitivePoint2D(int format, const NNS_RGBA* color, int blend)
{
    nnBeginDrawPrimitive2DCore(format, blend);
    // The colour lasts through the draws only for the position-only format; the others send a
    // colour with every vertex.
    if (color != nullptr)
        glColor4fv(&color->r);
}

void nnBeginDrawPrimitiveLine2D(const NNS_RGBA* color, int blend)
{
    nnBeginDrawPrimitive2DCore(NNE_PRIM2D_P, blend);
    if (color != nullptr)
        glColor4fv(&color->r);
}

// The view-space vertex at depth z that the stored projection puts on pixel (x, y).
void _nnPut2DVertex(float x, float y, float z)
{
    const float* p = nngProjectionMatrix.m;
    // Clip-space w at depth z, the divisor GL will apply later; multiplying by it here cancels
    // that division. For a usual perspective matrix, with p[11] -1 and p[15] 0, it is -z.
    const float s = p[11] * z + p[15];
    // Solves the projection for x. With width 640, centre 320, x 480, z -10, p[0] 1, p[8] and
    // p[12] 0 and s 10, the pixel maps to 0.5 and vx is 5. Elements coupling x and y are taken as
    // zero, and p[0], p[5] and the screen size must not be zero.
    const float vx = ((x - nngScreen.center_x) * 2.0f / nngScreen.width * s - p[12] - p[8] * z) / p[0];
    // The subtraction runs the other way from x because pixel rows count downwards while
    // view-space y points up.
    const float vy = ((nngScreen.center_y - y) * 2.0f / nngScreen.height * s - p[13] - p[9] * z) / p[5];
    glVertex3f(vx, vy, z);
}

void nnDrawPrimitive2DCore(uint32_t mode, const void* vertices, int count, float z)
{
    // The view looks down negative z, so the clip distances are negated: with near 1 and far 1000,
    // z must lie from -1000 to -1. Both ends are accepted.
    if (z < -nngClip2d.far_z || z > -nngClip2d.near_z || vertices == nullptr || count <= 0)
        return;
    glBegin(mode);
    switch (nnsPrim2DFormat) {
    case NNE_PRIM2D_P: {
        const NNS_PRIM2D_P* v = static_cast<const NNS_PRIM2D_P*>(vertices);
        for (int i = 0; i < count; ++i)
            _nnPut2DVertex(v[i].x, v[i].y, z);
        break;
    }
    case NNE_PRIM2D_PC: {
        const NNS_PRIM2D_PC* v = static_cast<const NNS_PRIM2D_PC*>(vertices);
        for (int i = 0; i < count; ++i) {
            _nnColorWord(v[i].color);
            _nnPut2DVertex(v[i].x, v[i].y, z);
        }
        break;
    }
    case NNE_PRIM2D_PCT: {
        const NNS_PRIM2D_PCT* v = static_cast<const NNS_PRIM2D_PCT*>(vertices);
        for (int i = 0; i < count; ++i) {
            _nnColorWord(v[i].color);
            glTexCoord2f(v[i].u, v[i].v);
            _nnPut2DVertex(v[i].x, v[i].y, z);
        }
        break;
    }
    // An unknown format sends no vertices, so the glBegin and glEnd pair draws nothing.
    default:
        break;
    }
    glEnd();
}

void nnDrawPrimitive2D(int strip, const void* vertices, int count, float z)
{
    nnDrawPrimitive2DCore(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, vertices, count, z);
}

void nnDrawPrimitiveLine2D(int strip, const void* vertices, int count, float z)
{
    nnDrawPrimitive2DCore(strip ? GL_LINE_STRIP : GL_LINES, vertices, count, z);
}

void nnDrawPrimitivePoint2D(const void* vertices, int count, float z)
{
    nnDrawPrimitive2DCore(GL_POINTS, vertices, count, z);
}

void nnEndDrawPrimitive2DCore()
{
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The mode is read again here, so it must not change between begin and end, or the alpha test
    // that write-alpha turned off may stay off.
    if (nngDrawPrimBlend == NNE_PRIM_BLEND_WRITE_ALPHA)
        glEnable(GL_ALPHA_TEST);
}

void nnEndDrawPrimitive2D()
{
    nnEndDrawPrimitive2DCore();
}

void nnEndDrawPrimitiveLine2D()
{
    nnEndDrawPrimitive2DCore();
}

void nnEndDrawPrimitivePoint2D()
{
    nnEndDrawPrimitive2DCore();
}

// Sends the stored material to GL. Changes to the material therefore show only from the next 3-D
// begin.
static void _nnPut3DLighting(int light)
{
    switch (light) {
    case NNE_PRIM3D_LIGHT_OFF:
        glDisable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
        // Without lighting the stored diffuse colour becomes the current colour, which formats
        // with vertex colours then override.
        glColor4fv(&nnsPrim3DDiffuse.r);
        break;
    case NNE_PRIM3D_LIGHT_DIFFUSE:
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &nnsPrim3DAmbient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &nnsPrim3DDiffuse.r);
        // Specular, shininess and emission are cleared explicitly, since values from an earlier
        // full-light bracket would otherwise remain in GL.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, nnsBlack);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, nnsBlack);
        glColor4fv(nngColorWhite);
        glSecondaryColor3fv(nnsBlack);
        break;
    case NNE_PRIM3D_LIGHT_FULL:
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &nnsPrim3DAmbient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &nnsPrim3DDiffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &nnsPrim3DSpecular.r);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, nnsPrim3DShininess);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &nnsPrim3DEmission.r);
        glColor4fv(nngColorWhite);
        glSecondaryColor3fv(nnsBlack);
        break;
    default:
        break;
    }
}

void nnBeginDrawPrimitive3DCore(int format, int blend, int light)
{
    glShadeModel(GL_SMOOTH);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    _nnPutTests(nnsPrim3D);
    _nnUnbindBuffers();
    // An enabled attribute array is fetched by every glDrawArrays, so one left on by other drawing
    // would be read through its old pointer.
    for (GLuint attrib : {6u, 7u, 1u, 5u})
        glDisableVertexAttribArray(attrib);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    _nnPutBlend(blend, false);
    nnPutFogSwitchGL(nngFogSwitch);
    _nnPut3DLighting(light);
    // Used by the formats with normals; formats without them pass 0, so their shader is unlit in
    // every light mode.
    const int lighting = light != NNE_PRIM3D_LIGHT_OFF ? 1 : 0;
    nnsPrim3DFormat = format;
    switch (format) {
    case NNE_PRIM3D_PN:
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        if (nnsPrimTexCoordFlag) {
            glClientActiveTexture(GL_TEXTURE0);
            // These vertices carry no texture coordinates, so the array must be off; the
            // environment matrix is loaded as the texture matrix instead.
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            nnPutPrimitiveTexParameter();
            _nnLoadTextureMatrix(&nngEnvMtx);
            nnBindPrimitive3DShaderGL(lighting, 1, 1);
        } else {
            nnPutPrimitiveNoTexture();
            nnBindPrimitive3DShaderGL(lighting, 0, 0);
        }
        break;
    // Drawn with glBegin, as PCT is, so no client arrays are set up for either format.
    case NNE_PRIM3D_PC:
        nnPutPrimitiveNoTexture();
        nnBindPrimitive3DShaderGL(0, 0, 0);
        break;
    case NNE_PRIM3D_PNT:
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        nnPutPrimitiveTexParameter();
        glClientActiveTexture(GL_TEXTURE0);
        // Comes after nnPutPrimitiveTexParameter, which handles the arrays of units 1 to 3 only.
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        _nnLoadTextureMatrix(nullptr);
        nnBindPrimitive3DShaderGL(lighting, 1, 0);
        break;
    case NNE_PRIM3D_PCT:
        nnPutPrimitiveTexParameter();
        _nnLoadTextureMatrix(nullptr);
        nnBindPrimitive3DShaderGL(0, 1, 0);
        break;
    // Serves the position-only format and unknown values alike, though nnDrawPrimitive3DCore draws
    // nothing for an unknown one.
    default:
        glEnableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        nnPutPrimitiveNoTexture();
        nnBindPrimitive3DShaderGL(0, 0, 0);
        break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(nnsPrim3DMatrix.m);
}

void nnBeginDrawPrimitive3D(int format, int blend, int light, int cull)
{
    nnBeginDrawPrimitive3DCore(format, blend, light);
    switch (cull) {
    case 0:
        glDisable(GL_CULL_FACE);
        break;
    case 1:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    case 2:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        break;
    }
    // Culling and fill mode concern polygons only, so the point and line begins call the core
    // directly and leave both alone.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void nnBeginDrawPrimitivePoint3D(int color_flag, const NNS_RGBA* color, int blend)
{
    nnBeginDrawPrimitive3DCore(color_flag == 1 ? NNE_PRIM3D_PC : NNE_PRIM3D_P, blend, NNE_PRIM3D_LIGHT_OFF);
    glDisable(GL_LIGHTING);
    // Replaces the stored diffuse colour that the light-off setup has just made current; with null
    // that diffuse colour remains.
    if (color != nullptr)
        glColor4fv(&color->r);
}

void nnBeginDrawPrimitiveLine3D(const NNS_RGBA* color, int blend)
{
    nnBeginDrawPrimitive3DCore(NNE_PRIM3D_P, blend, NNE_PRIM3D_LIGHT_OFF);
    glDisable(GL_LIGHTING);
    if (color != nullptr)
        glColor4fv(&color->r);
}

void nnDrawPrimitive3DCore(uint32_t mode, const void* vertices, int count)
{
    if (vertices == nullptr || count <= 0)
        return;
    const uint8_t* b = static_cast<const uint8_t*>(vertices);
    switch (nnsPrim3DFormat) {
    case NNE_PRIM3D_P:
        // GL reads client memory during glDrawArrays, so the vertices need to stay valid only
        // until this call returns.
        glVertexPointer(3, GL_FLOAT, sizeof(NNS_PRIM3D_P), b);
        glDrawArrays(mode, 0, count);
        break;
    case NNE_PRIM3D_PN:
        glVertexPointer(3, GL_FLOAT, sizeof(NNS_PRIM3D_PN), b);
        // Normals share the interleaved vertex: they start 12 bytes in and repeat every 24 bytes.
        glNormalPointer(GL_FLOAT, sizeof(NNS_PRIM3D_PN), b + offsetof(NNS_PRIM3D_PN, nrm));
        glDrawArrays(mode, 0, count);
        break;
    case NNE_PRIM3D_PC: {
        const NNS_PRIM3D_PC* v = static_cast<const NNS_PRIM3D_PC*>(vertices);
        // Colours go through _nnColorWord because a byte colour array is read in memory order,
        // which on a little-endian processor would put alpha first.
        glBegin(mode);
        for (int i = 0; i < count; ++i) {
            _nnColorWord(v[i].color);
            glVertex3fv(&v[i].pos.x);
        }
        glEnd();
        break;
    }
    case NNE_PRIM3D_PNT:
        glVertexPointer(3, GL_FLOAT, sizeof(NNS_PRIM3D_PNT), b);
        glNormalPointer(GL_FLOAT, sizeof(NNS_PRIM3D_PNT), b + offsetof(NNS_PRIM3D_PNT, nrm));
        // glTexCoordPointer acts on the client-active unit, so unit 0 is chosen in case it changed
        // since begin.
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(2, GL_FLOAT, sizeof(NNS_PRIM3D_PNT), b + offsetof(NNS_PRIM3D_PNT, u));
        glDrawArrays(mode, 0, count);
        break;
    case NNE_PRIM3D_PCT: {
        const NNS_PRIM3D_PCT* v = static_cast<const NNS_PRIM3D_PCT*>(vertices);
        glBegin(mode);
        for (int i = 0; i < count; ++i) {
            _nnColorWord(v[i].color);
            glTexCoord2f(v[i].u, v[i].v);
            glVertex3fv(&v[i].pos.x);
        }
        glEnd();
        break;
    }
    default:
        break;
    }
}

void nnDrawPrimitive3D(int strip, const void* vertices, int count)
{
    nnDrawPrimitive3DCore(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, vertices, count);
}

void nnDrawPrimitiveLine3D(int strip, const void* vertices, int count)
{
    nnDrawPrimitive3DCore(strip ? GL_LINE_STRIP : GL_LINES, vertices, count);
}

void nnDrawPrimitivePoint3D(const void* vertices, int count)
{
    nnDrawPrimitive3DCore(GL_POINTS, vertices, count);
}

// Unlike the 2-D end, it need not restore the alpha test: a 3-D bracket turns write-alpha into
// alpha blending and never switches the test off.
void nnEndDrawPrimitive3DCore()
{
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void nnEndDrawPrimitive3D()
{
    nnEndDrawPrimitive3DCore();
}

void nnEndDrawPrimitiveLine3D()
{
    nnEndDrawPrimitive3DCore();
}

void nnEndDrawPrimitivePoint3D()
{
    nnEndDrawPrimitive3DCore();
}
