// Draws strips, pixel-space rectangles, particles and lines, with one shared state record deciding
// which library set-up calls can be skipped. A caller sets the type, texture and blend, then
// begins, draws and ends; the end resets the type, so it must be set again before the next begin.
// The 3-D draws work with view x world, while the textured pixel draws turn each pixel into a
// point on the plane z = -1. After foreign GL state the recorded texture and blend are selected
// again, at once or in the next begin.
#define GL_GLEXT_PROTOTYPES 1
#include "spangle/kernel/hy_spk_primitive.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "model/Fog/nnfog.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

// The set-up filters compare against this record, not the library, so code that changes the
// library's blend or texture directly must update it too. The texture is not owned and must stay
// alive while recorded, because a re-apply casts it again.
_spkPrimitiveState g_State = {SPK_PRIM_TYPE_NONE, nullptr, -1, SPK_PRIM_BLEND_ALPHA, 0, 0, 0, 0};

const NNS_RGBA PRIMITIVE_DIFFUSE = {1.0f, 1.0f, 1.0f, 0.7f};
const NNS_RGBA PRIMITIVE_AMBIENT = {0.2f, 0.2f, 0.2f, 1.0f};
const float PRIMITIVE_SPECULAR = 0.5f;
const float LIT_PARTICLE_MATERIAL[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void _selectBlend(unsigned mode)
{
    switch (mode) {
    case SPK_PRIM_BLEND_ALPHA:
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
        break;
    case SPK_PRIM_BLEND_ADD:
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_ADD);
        break;
    case SPK_PRIM_BLEND_SUB:
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_SUB);
        break;
    default:
        break;
    }
}

void _beginByType()
{
    switch (g_State.type) {
    case SPK_PRIM_TYPE_TEX_3D:
    case SPK_PRIM_TYPE_PARTICLE:
        nnSetPrimitive3DMaterial(&PRIMITIVE_DIFFUSE, &PRIMITIVE_AMBIENT, PRIMITIVE_SPECULAR);
        nnBeginDrawPrimitive3D(NNE_PRIM3D_PCT, 1, NNE_PRIM3D_LIGHT_OFF, 0);
        break;
    case SPK_PRIM_TYPE_LIGHT_PARTICLE:
        nnSetPrimitive3DMaterial(&PRIMITIVE_DIFFUSE, &PRIMITIVE_AMBIENT, PRIMITIVE_SPECULAR);
        nnBeginDrawPrimitive3D(NNE_PRIM3D_PNT, 1, NNE_PRIM3D_LIGHT_DIFFUSE, 0);
        break;
    case SPK_PRIM_TYPE_TEX_2D:
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 1);
        break;
    case SPK_PRIM_TYPE_2D:
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
        break;
    default:
        break;
    }
}

// Selects the remembered texture and blend again and begins anew: after
// foreign GL state, the filters would otherwise skip them as unchanged.
void _reapply()
{
    SpkEssenceBase* texture = g_State.texture;
    const unsigned surface = unsigned(g_State.textureNo);
    g_State.texture = nullptr;
    g_State.textureNo = -1;
    _selectBlend(g_State.blendType);
    SpkPrimitiveSetUpTexture(texture, surface, -1, -1);
    _beginByType();
    g_State.objectiveDraw = 0;
}

void _colorWord(uint32_t c)
{
    glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
}

// The environment of a 3-D draw that may be drawn in this layer, or null.
SpkEnv* _env3D()
{
    SpkEnv* env = _gpCurrentEnv;
    if (env == nullptr || env->drawShadowMap || env->primitiveSuppress) {
        return nullptr;
    }
    return env;
}

// M = view x world, the view alone without a world matrix.
void _viewWorld(SpkEnv* env, const SpMatrix* world, SpMatrix* out)
{
    SpMatrix unit;
    const SpMatrix* view = env->GetCurrentMatrix();
    if (view == nullptr) {
        nnMakeUnitMatrix(&unit);
        view = &unit;
    }
    if (world) {
        nnMultiplyMatrix(out, view, world);
    } else {
        *out = *view;
    }
}

void _polygonVertex3D(const _spkPrimitivePolygon& v)
{
    _colorWord(v.color);
    glMultiTexCoord2f(GL_TEXTURE0, v.u, v.v);
    glVertex3f(v.x, v.y, v.z);
}

void _polygonVertex2D(const _spkPrimitivePolygon& v, float x, float y)
{
    SpVector p;
    _SpkPrimitivePixelToPlane(x, y, &p);
    _colorWord(v.color);
    glTexCoord2f(v.u, v.v);
    glVertex3f(p.x, p.y, p.z);
}

// Four records as a rectangle: their corners 0 and 2 give the width, 0 and 1
// the height; the world matrix moves the centre and scales the half sizes.
void _drawRectangle2D(const _spkPrimitivePolygon* v, const SpMatrix* world)
{
    // Record 3 gives only colour and texture coordinates. Records 0 to 2 at (10, 20), (10, 60) and
    // (110, 20) give the centre (60, 40) and half sizes 50 and 20; a world scale of 2 with a shift
    // of 5 in x makes that (65, 40), 100 and 40, so x runs from -35 to 165.
    float cx = v[0].x + 0.5f * (v[2].x - v[0].x);
    float cy = v[0].y + 0.5f * (v[1].y - v[0].y);
    float sx = 1.0f;
    float sy = 1.0f;
    if (world) {
        const float* m = world->m;
        cx += m[12];
        cy += m[13];
        // The row lengths of the 3x3 part serve as scale, so a rotation in the world matrix does
        // not turn the rectangle: its sides stay parallel to the screen edges.
        sx = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
        sy = std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]);
    }
    const float hx = 0.5f * (v[2].x - v[0].x) * sx;
    const float hy = 0.5f * (v[1].y - v[0].y) * sy;
    glBegin(GL_TRIANGLE_STRIP);
    _polygonVertex2D(v[0], cx - hx, cy - hy);
    _polygonVertex2D(v[1], cx - hx, cy + hy);
    _polygonVertex2D(v[2], cx + hx, cy - hy);
    _polygonVertex2D(v[3], cx + hx, cy + hy);
    glEnd();
}

// One camera-facing quad in view space; normals only for lit particles.
void _drawParticleQuad(const SpMatrix& m, const _spkPrimitiveParticle& p, const SpVector* normal)
{
    SpVector centre(p.x, p.y, p.z, 1.0f);
    SpVector q;
    nnTransformVectorFast(&q, &m, &centre);
    const float hw = p.width * 0.5f;
    const float hh = p.height * 0.5f;
    float s;
    float c;
    SpkSinCos(&s, &c, p.rotation);
    // These are the corner offsets turned by the rotation; opposite corners are negatives of each
    // other, so two pairs are enough. Width 4 and height 2 unrotated give a = 2, b = 1 and a first
    // corner at (-2, 1) from q; a quarter turn gives a = 1, b = -2 and (-1, -2).
    const float a = hh * s + hw * c;
    const float b = hh * c - hw * s;
    const float d = hw * c - hh * s;
    const float e = hw * s + hh * c;
    _colorWord(p.color);
    if (normal) {
        // Swapping and negating x and y turns the one normal by 90 degrees from corner to corner,
        // in the order the corners are emitted, so the four lean apart evenly.
        glNormal3f(-normal->x, normal->y, normal->z);
    }
    glTexCoord2f(p.u0, p.v0);
    glVertex3f(q.x - a, q.y + b, q.z);
    if (normal) {
        glNormal3f(-normal->y, -normal->x, normal->z);
    }
    glTexCoord2f(p.u0, p.v1);
    glVertex3f(q.x - d, q.y - e, q.z);
    if (normal) {
        glNormal3f(normal->x, -normal->y, normal->z);
    }
    glTexCoord2f(p.u1, p.v1);
    glVertex3f(q.x + a, q.y - b, q.z);
    if (normal) {
        glNormal3f(normal->y, normal->x, normal->z);
    }
    glTexCoord2f(p.u1, p.v0);
    glVertex3f(q.x + d, q.y + e, q.z);
}

// Loads view x world as the primitive matrix of a 3-D strip; 0 when the
// layer draws no strips.
int _stripMatrix(const SpMatrix* world)
{
    SpkEnv* env = _env3D();
    if (env == nullptr) {
        return 0;
    }
    SpMatrix m;
    _viewWorld(env, world, &m);
    nnChangePrimitive3DMatrix(&m);
    return 1;
}

// The particles' view-space matrix; the model library's primitive matrix
// becomes the unit matrix because the quads are built in view space.
int _particleMatrix(const SpMatrix* world, SpMatrix* m)
{
    SpkEnv* env = _env3D();
    if (env == nullptr) {
        return 0;
    }
    _viewWorld(env, world, m);
    SpMatrix unit;
    nnMakeUnitMatrix(&unit);
    nnChangePrimitive3DMatrix(&unit);
    return 1;
}

}  // namespace

const _spkPrimitiveState* _SpkPrimitiveGetState() { return &g_State; }

namespace {

// Values wrap instead of being clamped: 0.5 gives 127 and 1.0 gives 255, but 2.0 gives 510, which
// is cut to 254, and -1.0 gives 1.
uint32_t _packChannel(float v)
{
    const float scaled = v * 255.0f;
    // Out of the int range (or NaN) the truncation has no value: 0.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    return uint32_t(int32_t(scaled)) & 0xFFu;
}

}  // namespace

uint32_t _SpkPrimitivePackColor(const SpColorReal* color)
{
    return _packChannel(color->r) << 24 | _packChannel(color->g) << 16 | _packChannel(color->b) << 8 |
           _packChannel(color->a);
}

void SpkPrimitiveSetType(unsigned char type)
{
    if (type != g_State.type) {
        g_State.type = type;
        g_State.changed = 1;
    }
}

void SpkPrimitiveSetUpTexture(SpkEssenceBase* texture, unsigned surface, int, int)
{
    if (texture == g_State.texture && int32_t(surface) == g_State.textureNo) {
        return;
    }
    g_State.texture = texture;
    g_State.textureNo = int32_t(surface);
    g_State.changed = 1;
    SpkEssenceTextureBase* essence = dynamic_cast<SpkEssenceTextureBase*>(texture);
    if (essence && essence->texList) {
        nnSetPrimitiveTexNum(essence->texList, int(surface));
        nnSetPrimitiveTexState(0, 0, 0, 0);
    }
}

void SpkPrimitiveSetUpBlendMode(unsigned mode)
{
    if (mode == g_State.blendType) {
        return;
    }
    g_State.changed = 1;
    _selectBlend(mode);
    g_State.blendType = mode;
}

// The state does not record this, and SpkPrimitiveBegin sets the whole colour mask itself, so a
// call made before a begin is overridden.
void SpkPrimitiveSetUpAlphaMaskMode(unsigned on) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, on ? GL_TRUE : GL_FALSE); }

void SpkPrimitiveBegin(unsigned attributes)
{
    g_State.changed = 1;
    g_State.attributes = attributes;
    g_State.fogSwitch = nnGetFogSwitch();
    switch (g_State.type) {
    case SPK_PRIM_TYPE_TEX_2D:
    case SPK_PRIM_TYPE_2D:
        nnSetFogSwitch(0);
        break;
    case SPK_PRIM_TYPE_TEX_3D:
    case SPK_PRIM_TYPE_PARTICLE:
    case SPK_PRIM_TYPE_LIGHT_PARTICLE:
        // This tests the library's own blend, so the blend must be set up before the begin. Fog is
        // off only while the library begins; the saved switch returns at the end of this method.
        if (nngDrawPrimBlend == NNE_PRIM_BLEND_ADD) {
            nnSetFogSwitch(0);
        }
        break;
    default:
        break;
    }
    _beginByType();
    g_State.changed = 0;
    // Without a recorded texture the request stays pending for a later begin. With one, _reapply
    // runs the library's begin a second time, now with texture and blend selected.
    if (g_State.objectiveDraw && g_State.texture) {
        _reapply();
    }
    if (attributes & SPK_PRIM_ATTR_NO_DEPTH_WRITE) {
        glDepthMask(GL_FALSE);
    }
    // The mask is written in both cases, whereas depth write and depth test are only switched off
    // here and otherwise keep the state they had.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, (attributes & SPK_PRIM_ATTR_NO_ALPHA_WRITE) ? GL_FALSE : GL_TRUE);
    if (attributes & SPK_PRIM_ATTR_NO_DEPTH_TEST) {
        glDisable(GL_DEPTH_TEST);
    }
    nnSetFogSwitch(g_State.fogSwitch);
}

// Relies on the attributes stored by the begin. What they switched off is set to on, not to its
// earlier value, so a caller that had depth test off must switch it off again.
void SpkPrimitiveEnd()
{
    if (g_State.attributes & SPK_PRIM_ATTR_NO_DEPTH_WRITE) {
        glDepthMask(GL_TRUE);
    }
    if (g_State.attributes & SPK_PRIM_ATTR_NO_ALPHA_WRITE) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (g_State.attributes & SPK_PRIM_ATTR_NO_DEPTH_TEST) {
        glEnable(GL_DEPTH_TEST);
    }
    g_State.type = SPK_PRIM_TYPE_NONE;
    nnSetFogSwitch(g_State.fogSwitch);
}

void SpkPrimitiveCleanup()
{
    g_State.texture = nullptr;
    g_State.textureNo = -1;
    // 0 equals none of the three blend modes, so the next set-up of one of them reaches the
    // library instead of being filtered out.
    g_State.blendType = 0;
    g_State.attributes = 0;
    g_State.changed = 0;
}

void SpkPopCurrentTexParameter() { g_State.objectiveDraw = 1; }

// This begins the recorded type at once, so the type must be set first; after an end it is none,
// and just texture and blend are selected.
void PopCurrentTexParam()
{
    if (g_State.texture) {
        _reapply();
    }
}

void SpkPrimitiveDrawPolygonStrip(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world)
{
    if (vertices == nullptr || !_stripMatrix(world)) {
        return;
    }
    glNormal3f(0.0f, 0.0f, 1.0f);
    glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.0f);
    glBegin(GL_TRIANGLE_STRIP);
    for (unsigned i = 0; i < count; i++) {
        _polygonVertex3D(vertices[i]);
    }
    glEnd();
}

void SpkPrimitiveDrawPolygonStrip(_spkPrimitivePolygon* vertices, unsigned count, unsigned stripLength,
                                  SpMatrix* world)
{
    if (stripLength == 0) {
        SpkPrimitiveDrawPolygonStrip(vertices, count, world);
        return;
    }
    if (vertices == nullptr || !_stripMatrix(world)) {
        return;
    }
    // The division drops an incomplete last strip: 10 vertices with a strip length of 4 make two
    // strips and leave two vertices undrawn.
    const unsigned strips = count / stripLength;
    for (unsigned s = 0; s < strips; s++) {
        glBegin(GL_TRIANGLE_STRIP);
        for (unsigned i = 0; i < stripLength; i++) {
            _polygonVertex3D(vertices[s * stripLength + i]);
        }
        glEnd();
    }
}

int _SpkPrimitivePixelToPlane(float x, float y, SpVector* out)
{
    const SpkEnv* env = _gpCurrentEnv;
    if (env == nullptr || env->screenWidth == 0 || env->screenHeight == 0) {
        return 0;
    }
    const float* p = env->projectionMatrix.m;
    const float w = float(env->screenWidth);
    const float h = float(env->screenHeight);
    // At z = -1 the clip w is p[15] - p[11] and the clip x is p[0] * x - p[8] + p[12]; the next
    // lines solve this for x, and for y with the direction flipped. On a screen 640 wide, pixel
    // 480 is 0.5 in normalized units; with p[0] = 2, p[11] = -1 and the other terms 0 the result
    // is 0.25.
    const float l = p[15] - p[11];
    out->x = (((x - 0.5f * w) * 2.0f / w) * l + p[8] - p[12]) / p[0];
    out->y = (((0.5f * h - y) * 2.0f / h) * l + p[9] - p[13]) / p[5];
    out->z = -1.0f;
    out->w = 1.0f;
    return 1;
}

void SpkPrimitiveDrawTexturePolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world)
{
    // Only the probe's result matters: _polygonVertex2D ignores a failed conversion, so a missing
    // environment or a zero screen size has to be caught before the first vertex.
    SpVector probe;
    if (vertices == nullptr || !_SpkPrimitivePixelToPlane(0.0f, 0.0f, &probe)) {
        return;
    }
    if (count == 4) {
        _drawRectangle2D(vertices, world);
        return;
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (unsigned i = 0; i < count; i++) {
        _polygonVertex2D(vertices[i], vertices[i].x, vertices[i].y);
    }
    glEnd();
}

void SpkPrimitiveDrawTexturePolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, unsigned stripLength,
                                           SpMatrix* world)
{
    SpVector probe;
    if (vertices == nullptr || stripLength == 0 || !_SpkPrimitivePixelToPlane(0.0f, 0.0f, &probe)) {
        return;
    }
    // Each rectangle takes four records whatever the strip length, hence the cap: 12 records with
    // a strip length of 3 would ask for four rectangles and get three.
    unsigned quads = count / stripLength;
    if (quads > count / 4) {
        quads = count / 4;
    }
    for (unsigned q = 0; q < quads; q++) {
        _drawRectangle2D(vertices + 4 * q, world);
    }
}

void SpkPrimitiveDrawPolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world)
{
    if (_gpCurrentEnv == nullptr || vertices == nullptr || count == 0) {
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    // The moved vertices need a block of their own for the library call, so the caller's records
    // stay unchanged. A missing heap also ends in the null return, so the free below needs no
    // test.
    NNS_PRIM2D_PC* array =
        SpkBase::_pHeap ? static_cast<NNS_PRIM2D_PC*>(SpkBase::_pHeap->Alloc(count * sizeof(NNS_PRIM2D_PC), 0))
                        : nullptr;
    if (array == nullptr) {
        return;
    }
    const float dx = world ? world->m[12] : 0.0f;
    const float dy = world ? world->m[13] : 0.0f;
    for (unsigned i = 0; i < count; i++) {
        array[i].x = vertices[i].x + dx;
        array[i].y = vertices[i].y + dy;
        array[i].color = vertices[i].color;
    }
    nnDrawPrimitive2D(1, array, int(count), -1.0f);
    SpkBase::_pHeap->Free(array, 0);
}

void SpkPrimitiveDrawParticle(_spkPrimitiveParticle* particles, unsigned count, SpMatrix* world)
{
    SpMatrix m;
    if (particles == nullptr || !_particleMatrix(world, &m)) {
        return;
    }
    glBegin(GL_QUADS);
    for (unsigned i = 0; i < count; i++) {
        _drawParticleQuad(m, particles[i], nullptr);
    }
    glEnd();
}

void SpkPrimitiveDrawLightParticle(_spkPrimitiveLightParticle* particles, unsigned count, SpMatrix* world)
{
    SpMatrix m;
    if (particles == nullptr || !_particleMatrix(world, &m)) {
        return;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, LIT_PARTICLE_MATERIAL);
    // Lighting takes its colours from the material, not from glColor, so colour tracking lets each
    // particle's colour word set ambient and diffuse. The tracked parameters are chosen before
    // tracking is enabled, so no other parameter picks up the current colour.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_QUADS);
    for (unsigned i = 0; i < count; i++) {
        const _spkPrimitiveParticle& p = particles[i].particle;
        float s;
        float c;
        float s2;
        float c2;
        SpkSinCos(&s, &c, p.rotation);
        SpkSinCos(&s2, &c2, particles[i].tilt);
        // A tilt of 0 gives (0, 0, 1), straight at the viewer. The x and y parts contain the
        // quad's rotation, so the normals turn with the corners.
        const SpVector normal((s + c) * s2, (c - s) * s2, c2);
        _drawParticleQuad(m, p, &normal);
    }
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
}

void SpkPrimitiveDrawLineStrip(_spkPrimitivePoint* points, SpColorReal* color, unsigned count, SpMatrix* world)
{
    // _env3D is bypassed on purpose here: it would drop the lines in shadow-map layers and while
    // primitives are suppressed.
    SpkEnv* env = _gpCurrentEnv;
    if (env == nullptr || points == nullptr) {
        return;
    }
    SpMatrix m;
    _viewWorld(env, world, &m);
    nnSetPrimitive3DMatrix(&m);
    nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
    // The model library's blend is now alpha blending: the filter must know,
    // or a following additive set-up would be taken as unchanged.
    g_State.blendType = SPK_PRIM_BLEND_ALPHA;
    nnBeginDrawPrimitiveLine3D(color, 0);
    nnDrawPrimitiveLine3D(1, points, int(count));
    nnEndDrawPrimitiveLine3D();
}
