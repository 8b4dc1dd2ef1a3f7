// Records 2-D and 3-D primitives between a begin and an end call, then issues them as OpenGL draws
// when the render environment runs the entry's draw function. Setters change one current state,
// and each vertex call copies that state, the shader and the matrix into a unit on a linked list,
// with its vertices converted into the vertex pool. A setter therefore has to come before the
// vertex call it is meant for. The draw function ignores a list that was not ended, picks units by
// phase and joins runs of equal 2-D quads into one batch.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/hy_prim_low.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int CODE_BEGIN_REENTERED = 102;
constexpr int CODE_BEGIN_MISSING = 104;
// Reported both for a kind that has no draw path and for a textured kind whose texture gives no
// texture info.
constexpr int CODE_NOT_IMPLEMENTED = 119;

// Only one recording can be open at a time. While the flag is 1, the current work and entry are
// both set; the last unit stays null until the first vertex call gets one, and is afterwards the
// tail of the list.
int _hy_prim_begin = 0;
HyPrimitiveEntryWork* _hy_prim_current_work = nullptr;
HyPrimitiveEntryUnit* _hy_prim_last_unit = nullptr;
HySpkEnvEntry* _hy_prim_current_entry = nullptr;

// Each setter and vertex call goes through this check first, because the current work and entry
// pointers are null outside a begin and end pair.
int _checkOpen() {
    if (!_hy_prim_begin) {
        HyNotify(NOTIFY_LEVEL, CODE_BEGIN_MISSING);
        return 0;
    }
    return 1;
}

// With both counts at zero, _applyShader loops over no uniforms, and OpenGL silently ignores a
// uniform write to location -1, so unset slots have no effect.
void _defaultShader(HyPrimitiveShaderSetting* s) {
    s->program = -1;
    s->samplerLocation = -1;
    s->intCount = 0;
    for (int i = 0; i < HY_PRIM_INT_UNIFORM_NUM; ++i) {
        s->intLocation[i] = -1;
        s->intValue[i] = -1;
    }
    s->floatCount = 0;
    for (int i = 0; i < HY_PRIM_FLOAT_UNIFORM_NUM; ++i) {
        s->floatLocation[i] = -1;
        s->floatValue[i] = -1.0f;
    }
}

// Takes or reuses the unit the next vertex call fills; null when the entry work is out.
HyPrimitiveEntryUnit* _nextUnit(int count, int perPrimitive, const KfMatrixNNGL* matrix) {
    // A tail unit without vertices is left over from a vertex call that got no pool block. It is
    // already linked, so it is filled again instead of adding another: after a call with count 0,
    // the next call takes over the same unit.
    HyPrimitiveEntryUnit* unit = _hy_prim_last_unit;
    if (unit == nullptr || unit->vertices != nullptr) {
        unit = static_cast<HyPrimitiveEntryUnit*>(HySystemGetEntryWork(sizeof(HyPrimitiveEntryUnit)));
        if (unit == nullptr) {
            return nullptr;
        }
        // Both fields are set before the unit is linked: the draw code skips a unit with null
        // vertices, and the list walk stops at a null next.
        unit->vertices = nullptr;
        unit->next = nullptr;
        if (_hy_prim_last_unit == nullptr) {
            _hy_prim_current_work->first = unit;
        } else {
            _hy_prim_last_unit->next = unit;
        }
    }
    _hy_prim_last_unit = unit;
    // State and shader are copied by value, so later setters leave this unit as it is. The matrix
    // is copied too, which lets the caller reuse its own, but it must not be null.
    unit->state = _hy_prim_current_work->state;
    unit->shader = _hy_prim_current_work->shader;
    unit->count = count;
    unit->perPrimitive = perPrimitive;
    unit->matrix = *matrix;
    return unit;
}

// The pool block of size bytes for unit; null (and the unit left empty) when it does not fit.
void* _poolBegin(HyPrimitiveEntryUnit* unit, int count, unsigned stride) {
    // A count of zero or less takes the same path as a full pool: no block is requested, the unit
    // becomes empty, and the vertex call returns 0.
    void* pool = count > 0 ? HySystemVtxPoolBegin(unsigned(count) * stride) : nullptr;
    if (pool == nullptr) {
        unit->vertices = nullptr;
        unit->count = 0;
        unit->perPrimitive = 0;
    }
    return pool;
}

// Unpacks a colour with red in the top byte and alpha in the lowest: 0xFF8000C0 gives 255, 128, 0,
// 192.
void _colorUb(uint32_t rgba) { glColor4ub(GLubyte(rgba >> 24), GLubyte(rgba >> 16), GLubyte(rgba >> 8), GLubyte(rgba)); }

// The factor is 1/255, so byte 255 becomes about 1.0 and byte 128 about 0.502.
void _lineColor(uint32_t rgba, NNS_RGBA* c) {
    c->r = float((rgba >> 24) & 0xFF) * 0.003921569f;
    c->g = float((rgba >> 16) & 0xFF) * 0.003921569f;
    c->b = float((rgba >> 8) & 0xFF) * 0.003921569f;
    c->a = float(rgba & 0xFF) * 0.003921569f;
}

// Shared by the 3-D polygon, texture and shader kinds; the 3-D line kind passes a colour to its
// begin call instead.
void _material3D() {
    const NNS_RGBA diffuse = {1.0f, 1.0f, 1.0f, 0.7f};
    const NNS_RGBA ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    nnSetPrimitive3DMaterial(&diffuse, &ambient, 0.5f);
}

// The program has to be made current first, because uniform calls act on the current program. The
// sampler is given texture unit 0, where the primitive's own texture goes; the stage textures
// start at unit 4.
void _applyShader(const HyPrimitiveShaderSetting* s) {
    glUseProgramObjectARB(GLhandleARB(s->program));
    glUniform1iARB(s->samplerLocation, 0);
    // The counts arrive in a block copied whole from the caller, so they are capped to keep the
    // loops inside the location and value arrays.
    const int ints = s->intCount < HY_PRIM_INT_UNIFORM_NUM ? s->intCount : HY_PRIM_INT_UNIFORM_NUM;
    for (int i = 0; i < ints; ++i) {
        glUniform1iARB(s->intLocation[i], s->intValue[i]);
    }
    const int floats = s->floatCount < HY_PRIM_FLOAT_UNIFORM_NUM ? s->floatCount : HY_PRIM_FLOAT_UNIFORM_NUM;
    for (int i = 0; i < floats; ++i) {
        glUniform1fARB(s->floatLocation[i], s->floatValue[i]);
    }
}

// A recording starts with a stage count of -1, which makes the loops over stages run zero times.
// The upper cap keeps the index inside the stage array.
int _stageCount(const HyPrimitiveState* state) {
    return state->stageCount < HY_PRIM_STAGE_NUM ? state->stageCount : HY_PRIM_STAGE_NUM;
}

// A stage without a texture yields name 0, so binding it selects OpenGL's default texture and not
// the one left from an earlier draw.
GLuint _texName(HyTextureUnit* unit) {
    const NNS_TEXINFO* info = unit ? unit->_getTexInfo() : nullptr;
    return info ? info->texname : 0;
}

// Stage i goes to texture unit 4 + i, so stage 2 uses unit 6. The wrap mode belongs to the bound
// texture object and stays with it afterwards. The last stage's unit is left active until
// _releaseStageTextures selects unit 0 again.
void _bindStageTextures(const HyPrimitiveState* state) {
    for (int i = 0; i < _stageCount(state); ++i) {
        glActiveTexture(GL_TEXTURE4 + GLenum(i));
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, _texName(state->stage[i]));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
}

// Switches the stage units off again and makes unit 0 active. The model library's
// primitive setup only resets units 0 to 3, so a stage unit left enabled in
// replace mode would paint its texel over every later fixed-function draw.
void _releaseStageTextures(const HyPrimitiveState* state) {
    for (int i = 0; i < _stageCount(state); ++i) {
        glActiveTexture(GL_TEXTURE4 + GLenum(i));
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Each group is its own strip, starting perPrimitive * stride bytes after the one before: with 4
// vertices of 16 bytes, group 2 starts at byte 128. No vertices are shared between strips.
void _draw3DStrips(const HyPrimitiveEntryUnit* unit, unsigned stride, int groups) {
    const uint8_t* v = static_cast<const uint8_t*>(unit->vertices);
    for (int g = 0; g < groups; ++g) {
        nnDrawPrimitive3D(1, v + size_t(g) * unit->perPrimitive * stride, unit->perPrimitive);
    }
}

// Kinds 3 and 4: quads (vertices 0, 1, 3, 2) in one batch, or one strip per
// primitive, over the units first to last (a run of units of one state).
template <typename Vertex, bool Textured>
void _draw2D(const HyPrimitiveEntryUnit* first, const HyPrimitiveEntryUnit* last) {
    // Vertices are stored in strip order, which zigzags across the shape. Quads need them in order
    // around the edge, so the last two are swapped; without that the outline would cross itself.
    static constexpr int quadOrder[4] = {0, 1, 3, 2};
    const int n = first->perPrimitive;
    const bool quads = n == 4;
    if (quads) {
        glBegin(GL_QUADS);
    }
    // The walk ends at last and not at a null next, since the units that follow belong to another
    // run. When strips are drawn, first and last are the same unit.
    for (const HyPrimitiveEntryUnit* unit = first;; unit = unit->next) {
        const Vertex* v = static_cast<const Vertex*>(unit->vertices);
        const int groups = unit->count / n;
        for (int g = 0; g < groups; ++g) {
            const Vertex* prim = v + size_t(g) * n;
            // The first vertex's depth is used for the whole primitive; z of the other vertices is
            // ignored.
            const float z = prim[0].pos.z;
            if (!quads) {
                glBegin(GL_TRIANGLE_STRIP);
            }
            // Untextured primitives take one colour from their first vertex, while textured ones
            // send a colour for each vertex.
            if (!Textured) {
                _colorUb(prim[0].color);
            }
            for (int i = 0; i < n; ++i) {
                const Vertex& p = prim[quads ? quadOrder[i] : i];
                if constexpr (Textured) {
                    _colorUb(p.color);
                    glTexCoord2f(p.u, p.v);
                }
                _nnPut2DVertex(p.pos.x, p.pos.y, z);
            }
            if (!quads) {
                glEnd();
            }
        }
        if (unit == last) {
            break;
        }
    }
    if (quads) {
        glEnd();
    }
}

// Whether unit b draws in the same quad batch as unit a: both 2-D quads of
// one state with vertices (a font run adds one unit per character).
bool _sameQuadBatch(const HyPrimitiveEntryUnit* a, const HyPrimitiveEntryUnit* b) {
    // The state is compared byte by byte, including texture and translucency, so the texture
    // set-up and phase test made for a hold for b as well. The matrix and shader are left out
    // because these two kinds never use them. Three characters of four vertices each, for example,
    // become one batch of 12 vertices. An empty unit ends the run.
    const int kind = a->state.kind;
    return (kind == HY_PRIM_2D_TEXTURE || kind == HY_PRIM_2D_POLYGON) && a->perPrimitive == 4 &&
           b->perPrimitive == 4 && b->vertices != nullptr && b->count >= 4 &&
           std::memcmp(&a->state, &b->state, sizeof(a->state)) == 0;
}

void _resetForCubeMap() {
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    // With factors one and zero the source simply replaces what is in the frame buffer, so the
    // unit's own blend mode plays no part for the cube kind.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    // Texture coordinate arrays are switched off for units 0 to 3, and both selectors then return
    // to unit 0 so that the cube map is enabled there.
    for (int i = 0; i < 4; ++i) {
        glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// fx and fy are fractions of the target rectangle's width and height, on a cross four cells wide
// and three high. s, t and r form the direction looked up in the cube map at that corner.
struct CrossCorner {
    float fx, fy;
    float s, t, r;
};

// Six faces in drawing order (+X, -X, +Y, -Y, +Z, -Z), four corners each.
constexpr CrossCorner kCross[6][4] = {
    {{0.75f, 0.666f, 1, -1, -1}, {0.5f, 0.666f, 1, -1, 1}, {0.5f, 0.333f, 1, 1, 1}, {0.75f, 0.333f, 1, 1, -1}},
    {{0.25f, 0.666f, -1, -1, 1}, {0.0f, 0.666f, -1, -1, -1}, {0.0f, 0.333f, -1, 1, -1}, {0.25f, 0.333f, -1, 1, 1}},
    {{0.25f, 0.0f, -1, 1, -1}, {0.5f, 0.0f, 1, 1, -1}, {0.5f, 0.333f, 1, 1, 1}, {0.25f, 0.333f, -1, 1, 1}},
    {{0.25f, 0.666f, -1, -1, 1}, {0.5f, 0.666f, 1, -1, 1}, {0.5f, 1.0f, 1, -1, -1}, {0.25f, 1.0f, -1, -1, -1}},
    {{0.5f, 0.666f, 1, -1, 1}, {0.25f, 0.666f, -1, -1, 1}, {0.25f, 0.333f, -1, 1, 1}, {0.5f, 0.333f, 1, 1, 1}},
    {{1.0f, 0.666f, -1, -1, -1}, {0.75f, 0.666f, 1, -1, -1}, {0.75f, 0.333f, 1, 1, -1}, {1.0f, 0.333f, -1, 1, -1}},
};

// Draws the units unit to last (a run of 2-D quad units of one state, or unit
// alone) with one set-up and one batch.
void _drawPrimitiveUnits(HyPrimitiveEntryUnit* unit, HyPrimitiveEntryUnit* last, KfMatrixNNGL* drawMatrix);

}  // namespace

// Gives null outside a begin and end pair, so callers can use it to test for an open recording.
HyPrimitiveEntryWork* _hyPrimitiveGetCurrentWork() { return _hy_prim_begin ? _hy_prim_current_work : nullptr; }

// This only forgets the pointers and frees nothing. HyPrimitiveEnd relies on that: the finished
// work stays reachable through the entry's data pointer until it is drawn.
void _hyPrimitiveLowOpenLibrary() {
    _hy_prim_begin = 0;
    _hy_prim_current_work = nullptr;
    _hy_prim_last_unit = nullptr;
    _hy_prim_current_entry = nullptr;
}

void _hyPrimitiveLowCloseLibrary() { _hyPrimitiveLowOpenLibrary(); }

int HyPrimitiveBegin() {
    if (_hy_prim_begin) {
        HyNotify(NOTIFY_LEVEL, CODE_BEGIN_REENTERED);
        return 0;
    }
    if (_hy_env_current == nullptr) {
        return 0;
    }
    HySpkEnvEntry* entry = _hy_env_current->_getHySpkEntryPrimitive();
    if (entry == nullptr) {
        return 0;
    }
    auto* work = static_cast<HyPrimitiveEntryWork*>(HySystemGetEntryWork(sizeof(HyPrimitiveEntryWork)));
    // The environment has already handed out the entry at this point, so its function and data are
    // cleared to keep it from pointing at work that does not exist.
    if (work == nullptr) {
        entry->drawFunc = nullptr;
        entry->data = nullptr;
        return 0;
    }
    entry->drawFunc = _hyDrawPrimitive;
    entry->data = work;
    const HyAttribute* attribute = entry->attribute;
    // Until HyPrimitiveEnd sets this to 1, _hyDrawPrimitive returns 0 and draws nothing from the
    // entry.
    work->closed = 0;
    work->first = nullptr;
    std::memset(&work->state, 0, sizeof(work->state));
    work->state.stageCount = -1;
    work->state.kind = HY_PRIM_KIND_NONE;
    work->state.blendMode = attribute->m_blendMode;
    // The attribute byte holds the filter mode in bits 0 to 2 and the clamp mode in bits 3 to 5:
    // 0x1A gives clamp 3 and filter 2.
    work->state.clampMode = (attribute->m_textureMode >> 3) & 7;
    work->state.filterMode = attribute->m_textureMode & 7;
    _defaultShader(&work->shader);
    _hy_prim_begin = 1;
    _hy_prim_current_work = work;
    _hy_prim_last_unit = nullptr;
    _hy_prim_current_entry = entry;
    return 1;
}

// The kind is not checked here; one without a draw path is reported when its unit is drawn. It
// also decides which vertex layout the pool data is read as, so it must match the vertex call that
// follows.
int HyPrimitiveSetType(int kind, int translucent) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.kind = kind;
    _hy_prim_current_work->state.translucent = translucent;
    return 1;
}

// Only the pointer to the texture unit is recorded, so that unit has to stay alive until the entry
// is drawn. A null texture clears the setting.
int HyPrimitiveSetTexture(HyTexture* texture, int index) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.texture = texture ? texture->_getTextureUnit(index) : nullptr;
    return 1;
}

int HyPrimitiveSetTextureSurface(HyTextureSurface* surface) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.texture = surface ? surface->GetUnit() : nullptr;
    return 1;
}

// A stage outside the array is ignored, yet the call still returns 1. Setting a stage does not
// raise the stage count; HyPrimitiveSetTextureMultiNum must do that before the vertex call.
int HyPrimitiveSetTextureSurfaceMulti(HyTextureSurface* surface, int stage) {
    if (!_checkOpen()) {
        return 0;
    }
    if (stage >= 0 && stage < HY_PRIM_STAGE_NUM) {
        _hy_prim_current_work->state.stage[stage] = surface ? surface->GetUnit() : nullptr;
    }
    return 1;
}

// A count outside 0 to 7 becomes 0 and is not clamped to the nearest limit, so 8 turns the stages
// off.
int HyPrimitiveSetTextureMultiNum(int count) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.stageCount = (count >= 0 && count <= 7) ? count : 0;
    return 1;
}

// The mode goes both to the current state, which later units copy, and to the entry's attribute,
// which has room for one value and ends up with the last one set. Drawing uses the unit's copy.
int HyPrimitiveSetBlendMode(int mode) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.blendMode = mode;
    _hy_prim_current_entry->attribute->m_blendMode = int8_t(mode & 0xFF);
    return 1;
}

int HyPrimitiveSetTextureFilterMode(int mode) {
    if (!_checkOpen()) {
        return 0;
    }
    // The state keeps the full value while the attribute takes only three bits, leaving its other
    // bits alone: 0x1A with mode 4 becomes 0x1C.
    _hy_prim_current_work->state.filterMode = mode;
    uint8_t& byte = _hy_prim_current_entry->attribute->m_textureMode;
    byte = uint8_t((byte & ~7u) | (unsigned(mode) & 7u));
    return 1;
}

int HyPrimitiveSetTextureClampMode(int mode) {
    if (!_checkOpen()) {
        return 0;
    }
    _hy_prim_current_work->state.clampMode = mode;
    uint8_t& byte = _hy_prim_current_entry->attribute->m_textureMode;
    // Replaces bits 3 to 5 and keeps the filter bits: 0x1A with mode 1 becomes 0x0A.
    byte = uint8_t((byte & ~0x38u) | ((unsigned(mode) & 7u) << 3));
    return 1;
}

// The setting must point to a full HyPrimitiveShaderSetting, which is copied at once. Null keeps
// the shader already set and still returns 1.
int HyPrimitiveSetShader(const void* setting) {
    if (!_checkOpen()) {
        return 0;
    }
    if (setting != nullptr) {
        std::memcpy(&_hy_prim_current_work->shader, setting, sizeof(HyPrimitiveShaderSetting));
    }
    return 1;
}

// Converts the vertices into the pool, so the caller's array is free for reuse on return. A return
// of 0 after the open check means that no unit or pool block was had; the recording stays open and
// later calls can still succeed.
int HyPrimitiveSetPolygonVertex(const KfPolygonVertex* vertices, int count, int perPrimitive,
                                const KfMatrixNNGL* matrix) {
    if (!_checkOpen()) {
        return 0;
    }
    HyPrimitiveEntryUnit* unit = _nextUnit(count, perPrimitive, matrix);
    if (unit == nullptr) {
        return 0;
    }
    auto* pool = static_cast<NNS_PRIM3D_PC*>(_poolBegin(unit, count, sizeof(NNS_PRIM3D_PC)));
    if (pool == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        pool[i].pos.x = vertices[i].x;
        pool[i].pos.y = vertices[i].y;
        pool[i].pos.z = vertices[i].z;
        pool[i].color = HyPrimitiveRGBA(vertices[i].color);
    }
    // The unit gets its vertices only once the block is filled, and the pool is then told the
    // address one past the last vertex written.
    unit->vertices = pool;
    HySystemVtxPoolEnd(pool + count);
    return 1;
}

// Works like the polygon call but stores texture coordinates as well. The set kind must be one
// whose draw path reads NNS_PRIM3D_PCT, as the unit carries no mark of its vertex layout.
int HyPrimitiveSetTextureVertex(const KfTextureVertex* vertices, int count, int perPrimitive,
                                const KfMatrixNNGL* matrix) {
    if (!_checkOpen()) {
        return 0;
    }
    HyPrimitiveEntryUnit* unit = _nextUnit(count, perPrimitive, matrix);
    if (unit == nullptr) {
        return 0;
    }
    auto* pool = static_cast<NNS_PRIM3D_PCT*>(_poolBegin(unit, count, sizeof(NNS_PRIM3D_PCT)));
    if (pool == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        pool[i].pos.x = vertices[i].x;
        pool[i].pos.y = vertices[i].y;
        pool[i].pos.z = vertices[i].z;
        pool[i].color = HyPrimitiveRGBA(vertices[i].color);
        pool[i].u = vertices[i].u;
        pool[i].v = vertices[i].v;
    }
    unit->vertices = pool;
    HySystemVtxPoolEnd(pool + count);
    return 1;
}

int HyPrimitiveEnd() {
    if (!_checkOpen()) {
        return 0;
    }
    // The work must be marked closed before the reset, which drops the only pointer to it held
    // here.
    _hy_prim_current_work->closed = 1;
    _hyPrimitiveLowOpenLibrary();
    return 1;
}

// Phase 1 draws the opaque units, phase 2 the translucent ones, and other values draw both. The
// result is 1 for a closed list even when the phase skipped each unit in it.
int _hyDrawPrimitive(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    const auto* work = static_cast<const HyPrimitiveEntryWork*>(entry->data);
    if (work == nullptr || !work->closed) {
        return 0;
    }
    const uint32_t control = entry->attribute ? entry->attribute->m_control : 0;
    // Either of these two bits overrides both the unit's own flag and control bit 0x8. A
    // translucent unit normally waits for phase 2; with 0x02000000 set it is drawn in phase 1.
    const bool forcedOpaque = (control & 0x0A000000u) != 0;
    HyTextureUnit* previous = nullptr;
    for (HyPrimitiveEntryUnit* unit = work->first; unit != nullptr; unit = unit->next) {
        const bool translucent = (unit->state.translucent != 0 || (control & 0x8u) != 0) && !forcedOpaque;
        if ((phase == 1 && translucent) || (phase == 2 && !translucent)) {
            continue;
        }
        // Texture set-up is skipped while consecutive drawn units share a texture. A unit without
        // one resets the memory, so the sequence A, none, A sets A up twice.
        if (unit->state.texture != previous && unit->state.texture != nullptr) {
            unit->state.texture->_setup(1);
        }
        previous = unit->state.texture;
        HyPrimitiveEntryUnit* last = unit;
        // A unit with less than one whole primitive does not start a run, since the batch is built
        // from the first unit's vertex count per primitive.
        if (unit->vertices != nullptr && unit->count >= unit->perPrimitive) {
            while (last->next && _sameQuadBatch(unit, last->next)) {
                last = last->next;
            }
        }
        _drawPrimitiveUnits(unit, last, entry->GetDrawMatrix());
        // Moves on to the end of the run so that the loop continues with the unit after it;
        // otherwise the joined units would be drawn again.
        unit = last;
    }
    return 1;
}

void _setupPrimitiveTextureParameter(HyPrimitiveEntryUnit* unit) {
    // The two low bits of the clamp mode are passed as separate flags: mode 2 gives 1 and 0, mode
    // 1 gives 0 and 1.
    nnSetPrimitiveTexState(0, 0, (unit->state.clampMode >> 1) & 1, unit->state.clampMode & 1);
    // A temporary attribute carries this unit's blend mode into the shared set-up code, because
    // the entry's own attribute only keeps the last mode set for the whole recording.
    HyAttribute attribute;
    attribute.m_blendMode = int8_t(unit->state.blendMode & 0xFF);
    attribute._setupBlendModePrimitive();
    if (unit->state.texture == nullptr) {
        return;
    }
    // Filter modes 0 to 4 index these paired tables; a mode outside that range passes 0xFFFF for
    // both.
    static constexpr unsigned short kMin[5] = {0, 4, 3, 5, 8};
    static constexpr unsigned short kMag[5] = {0, 1, 0, 1, 1};
    const int mode = unit->state.filterMode;
    if (mode >= 0 && mode < 5) {
        unit->state.texture->_setCurrentFilterMode(kMin[mode], kMag[mode]);
    } else {
        unit->state.texture->_setCurrentFilterMode(0xFFFF, 0xFFFF);
    }
}

// Takes four vertices at a time as an upright rectangle: the corner from vertex 0, the width from
// vertex 1 and the height from vertex 2. Leftover vertices are ignored.
void _setCubeMapPrimitive(NNS_PRIM3D_PCT* vertices, int count) {
    for (int g = 0; g + 4 <= count; g += 4) {
        const NNS_PRIM3D_PCT* v = vertices + g;
        const float x0 = v[0].pos.x;
        const float y0 = v[0].pos.y;
        const float w = v[1].pos.x - x0;
        const float h = v[2].pos.y - y0;
        const float z = v[0].pos.z;
        for (const auto& face : kCross) {
            glBegin(GL_QUADS);
            for (int c = 0; c < 4; ++c) {
                _colorUb(v[c].color);
                glTexCoord3f(face[c].s, face[c].t, face[c].r);
                // The face corner is scaled into the rectangle: with x0 = 100 and w = 400, fx =
                // 0.75 lands at x = 400.
                _nnPut2DVertex(x0 + w * face[c].fx, y0 + h * face[c].fy, z);
            }
            glEnd();
        }
    }
}

void _drawPrimitiveUnit(HyPrimitiveEntryUnit* unit, KfMatrixNNGL* drawMatrix) {
    _drawPrimitiveUnits(unit, unit, drawMatrix);
}

namespace {

void _drawPrimitiveUnits(HyPrimitiveEntryUnit* unit, HyPrimitiveEntryUnit* last, KfMatrixNNGL* drawMatrix) {
    // Besides skipping empty units, this keeps the division by perPrimitive below from dividing by
    // zero.
    if (unit->vertices == nullptr || unit->count <= 0 || unit->perPrimitive < 1) {
        return;
    }
    const int kind = unit->state.kind;
    // Checked before anything is sent to OpenGL, so an unsupported kind leaves the graphics state
    // untouched.
    const bool drawn = kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 8 ||
                       kind == 21 || kind == 23 || kind == 25;
    if (!drawn) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        return;
    }
    KfSendContext();
    if (kind & 1) {
        // A textured kind needs a texture with a GL surface; without one nothing is drawn.
        NNS_TEXINFO* info = unit->state.texture ? unit->state.texture->_getTexInfo() : nullptr;
        if (info == nullptr) {
            HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
            return;
        }
        for (int i = 0; i < _stageCount(&unit->state); ++i) {
            glActiveTexture(GL_TEXTURE4 + GLenum(i));
            glClientActiveTexture(GL_TEXTURE4 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, _texName(unit->state.stage[i]));
        }
        // Both texture selectors go back to unit 0 after the stage loop, so the set-up that
        // follows acts on the primitive's own texture and not on the last stage.
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        NNS_TEXLIST list;
        list.count = 1;
        list.entries = info;
        nnSetPrimitiveTexNum(&list, 0);
    }
    NNS_MTX44 matrix3D;
    // Only the 3-D kinds use this product; the 2-D kinds pass their pool positions on without a
    // matrix.
    nnMultiplyMatrix(&matrix3D, drawMatrix, &unit->matrix);
    const int n = unit->perPrimitive;
    // Whole primitives only: 10 vertices at 4 per primitive make 2 groups, and the last 2 vertices
    // are not drawn.
    const int groups = unit->count / n;
    switch (kind) {
    case HY_PRIM_3D_TEXTURE:
        nnSetPrimitive3DMatrix(&matrix3D);
        _material3D();
        _setupPrimitiveTextureParameter(unit);
        nnBeginDrawPrimitive3D(NNE_PRIM3D_PCT, 1, 0, 0);
        _draw3DStrips(unit, sizeof(NNS_PRIM3D_PCT), groups);
        nnEndDrawPrimitive3D();
        break;
    case HY_PRIM_3D_POLYGON:
        _setupPrimitiveTextureParameter(unit);
        nnSetPrimitive3DMatrix(&matrix3D);
        _material3D();
        nnBeginDrawPrimitive3D(NNE_PRIM3D_PC, 1, 0, 0);
        _draw3DStrips(unit, sizeof(NNS_PRIM3D_PC), groups);
        nnEndDrawPrimitive3D();
        break;
    case HY_PRIM_2D_TEXTURE:
        _setupPrimitiveTextureParameter(unit);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 1);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
        _draw2D<NNS_PRIM3D_PCT, true>(unit, last);
        nnEndDrawPrimitive2D();
        break;
    case HY_PRIM_2D_POLYGON:
        _setupPrimitiveTextureParameter(unit);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
        glShadeModel(GL_FLAT);
        _draw2D<NNS_PRIM3D_PC, false>(unit, last);
        nnEndDrawPrimitive2D();
        break;
    case HY_PRIM_3D_LINE: {
        const auto* v = static_cast<const NNS_PRIM3D_PC*>(unit->vertices);
        nnSetPrimitive3DMatrix(&matrix3D);
        NNS_RGBA colour;
        // The line batch opens with the first vertex's colour, and each strip then sets the colour
        // of its own first vertex.
        _lineColor(v[0].color, &colour);
        nnBeginDrawPrimitiveLine3D(&colour, 1);
        glShadeModel(GL_FLAT);
        for (int g = 0; g < groups; ++g) {
            const NNS_PRIM3D_PC* prim = v + size_t(g) * n;
            _colorUb(prim[0].color);
            // The 16-byte stride steps over the packed colour after the three position floats. The
            // array is read straight from the vertex pool, so the block must still be intact when
            // the entry is drawn.
            glVertexPointer(3, GL_FLOAT, 16, prim);
            glDrawArrays(GL_LINE_STRIP, 0, n);
        }
        nnEndDrawPrimitive3D();
        break;
    }
    case HY_PRIM_2D_LINE: {
        const auto* v = static_cast<const NNS_PRIM3D_PC*>(unit->vertices);
        NNS_RGBA colour;
        _lineColor(v[0].color, &colour);
        nnBeginDrawPrimitiveLine2D(&colour, 1);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
        glShadeModel(GL_FLAT);
        for (int g = 0; g < groups; ++g) {
            const NNS_PRIM3D_PC* prim = v + size_t(g) * n;
            glBegin(GL_LINE_STRIP);
            _colorUb(prim[0].color);
            for (int i = 0; i < n; ++i) {
                _nnPut2DVertex(prim[i].pos.x, prim[i].pos.y, prim[0].pos.z);
            }
            glEnd();
        }
        nnEndDrawPrimitiveLine2D();
        break;
    }
    case HY_PRIM_2D_SHADER: {
        const auto* v = static_cast<const NNS_PRIM3D_PCT*>(unit->vertices);
        _setupPrimitiveTextureParameter(unit);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 1);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        _applyShader(&unit->shader);
        glShadeModel(GL_FLAT);
        // Holds one primitive and is refilled for each group, because nnDrawPrimitive2D takes
        // vertices without z and the depth as a separate argument. If the allocation fails nothing
        // is drawn, but the end call and the shader and stage clean-up still run.
        auto* buffer = static_cast<NNS_PRIM2D_PCT*>(HySystemHeapAlloc(unsigned(n) * sizeof(NNS_PRIM2D_PCT)));
        if (buffer != nullptr) {
            for (int g = 0; g < groups; ++g) {
                const NNS_PRIM3D_PCT* prim = v + size_t(g) * n;
                for (int i = 0; i < n; ++i) {
                    buffer[i].x = prim[i].pos.x;
                    buffer[i].y = prim[i].pos.y;
                    buffer[i].color = prim[i].color;
                    buffer[i].u = prim[i].u;
                    buffer[i].v = prim[i].v;
                }
                _bindStageTextures(&unit->state);
                nnDrawPrimitive2D(1, buffer, n, prim[0].pos.z);
            }
        }
        nnEndDrawPrimitive2D();
        glUseProgramObjectARB(0);
        _releaseStageTextures(&unit->state);
        if (buffer != nullptr) {
            HySystemHeapFree(buffer);
        }
        break;
    }
    case HY_PRIM_3D_SHADER:
        _setupPrimitiveTextureParameter(unit);
        nnSetPrimitive3DMatrix(&matrix3D);
        _material3D();
        _setupPrimitiveTextureParameter(unit);
        nnBeginDrawPrimitive3D(NNE_PRIM3D_PCT, 1, 0, 0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        _applyShader(&unit->shader);
        _bindStageTextures(&unit->state);
        _draw3DStrips(unit, sizeof(NNS_PRIM3D_PCT), groups);
        nnEndDrawPrimitive3D();
        // The program is switched off and the stage units released before leaving, so that later
        // fixed-function draws are not affected.
        glUseProgramObjectARB(0);
        _releaseStageTextures(&unit->state);
        break;
    case HY_PRIM_CUBE_CROSS:
        // The cross is laid out from rectangle corners, so any other vertex count per primitive is
        // skipped before the state is changed for the cube map.
        if (n != 4) {
            break;
        }
        _resetForCubeMap();
        glBindTexture(GL_TEXTURE_CUBE_MAP, nngDrawPrimTexName);
        _setCubeMapPrimitive(static_cast<NNS_PRIM3D_PCT*>(unit->vertices), groups * 4);
        glDisable(GL_TEXTURE_CUBE_MAP);
        nnEndDrawPrimitive2D();
        break;
    }
}

}  // namespace
