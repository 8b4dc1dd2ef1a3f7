/*
 * Queues immediate-style polygons and lines and draws them later. The public functions map a
 * vertex format and shape to a type number and pass it to _record, which converts the vertices
 * into pool memory, captures the drawing state of the current environment and attaches a work
 * record to an environment entry. When the entry is processed, _drawPrimitiveEntry reads that
 * record and issues the strips. An even type is a list cut into strips of equal length, and the
 * odd one after it is a single strip; both share one vertex layout.
 */
#include "graphics/hy_prim_high.h"

#include <GL/gl.h>

#include <cstring>

#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/DrawPrim/nndrawprimitive.h"

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int CODE_NOT_IMPLEMENTED = 119;
constexpr uint32_t CONTROL_2D = 0x800;

// Per list value (even type): the pool form's size, 0 for the forms without one.
constexpr int kPoolSize[HY_PT_NUM / 2] = {
    16, 24, 0, 12, 20,  // 0 2 4 6 8
    12, 12, 0,          // 10 12 14
    8, 12, 0,           // 16 18 20
    24, 32, 0, 0,       // 22 24 26 28
    0, 0, 0,            // 30 32 34
    8, 12, 0,           // 36 38 40
};

bool _is2D(int t) { return (t >= 6 && t <= 9) || (t >= 16 && t <= 21) || (t >= 36 && t <= 41); }
bool _isTextured(int t) { return t == 2 || t == 3 || t == 8 || t == 9 || t == 20 || t == 21 || t == 24 || t == 25; }
bool _isPolyLine2D(int t) { return t >= 36 && t <= 41; }

// The z coordinate follows two floats, at byte 8. Copying the bytes avoids reading the caller's
// record through another type.
float _sourceZ(const void* v) {
    float z;
    std::memcpy(&z, static_cast<const uint8_t*>(v) + 8, 4);
    return z;
}
uint32_t _sourceColor(const void* v, unsigned offset) {
    uint32_t c;
    std::memcpy(&c, static_cast<const uint8_t*>(v) + offset, 4);
    return c;
}

// Splits a packed colour with alpha in the top byte and scales by about 1/255, so 0xFF800000
// becomes r 0.502, g 0, b 0 and a 1.
void _argbToColor(uint32_t argb, NNS_RGBA* c) {
    c->r = float((argb >> 16) & 0xFF) * 0.003921569f;
    c->g = float((argb >> 8) & 0xFF) * 0.003921569f;
    c->b = float(argb & 0xFF) * 0.003921569f;
    c->a = float((argb >> 24) & 0xFF) * 0.003921569f;
}

// Records one entry for count vertices in strips of perStrip; textured tells
// whether the caller's record carries texture coordinates.
int _record(const void* v, int count, int perStrip, int type, unsigned translucent, bool textured) {
    // Clearing the lowest bit folds strip and list together, so type 7 is handled as base 6.
    const int base = type & ~1;
    const bool line = (base >= 10 && base <= 21) || base >= 30;
    // A line needs two vertices and a polygon three. Both the total and the strip length are
    // checked, so a list with too short a strip is refused like a missing vertex pointer or
    // environment.
    const int least = line ? 2 : 3;
    if (v == nullptr || count < least || perStrip < least || _hy_env_current == nullptr) {
        return 0;
    }
    auto* work = static_cast<HyStripEntryWork*>(HySystemGetEntryWork(sizeof(HyStripEntryWork)));
    if (work == nullptr) {
        return 0;
    }
    // Fields that do not apply to a type stay zero, such as the depth of 3D types or the light
    // pack of unlit ones.
    std::memset(work, 0, sizeof(*work));
    const bool withoutForm = kPoolSize[base / 2] == 0;
    if (withoutForm) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        if (base == 20 || base == 40) {
            work->vertices = _HyNnConvVtxFmtCore(v, count, _hyPrimitiveType(type));
        }
    } else {
        // May give null when the pool has no room. The entry is still recorded, and the draw stage
        // then counts 0 strips.
        work->vertices = _HyNnConvVtxFmtCore(v, count, _hyPrimitiveType(type));
    }
    HyEnv* env = _hy_env_current;
    HyAttribute* attribute = env->GetCurrentAttribute();
    // These types take one colour for the whole entry from the attribute. It is copied now, so a
    // later change of the attribute's colour does not reach entries already queued.
    if (_isPolyLine2D(type) || base == 16 || base == 20 || base == 10) {
        work->color = attribute->m_primColor;
    } else if (base == 12 || base == 18) {
        // The first vertex's colour is kept for the entry. For base 12 it is the only colour left,
        // as the pool form holds just x, y and z.
        work->color = _sourceColor(v, 12);
    }
    if (_is2D(type)) {
        // The 2D pool forms drop z, so the first vertex's value stands for all vertices of the
        // entry.
        work->depth = _sourceZ(v);
    }
    work->blendMode = attribute->m_blendMode;
    // Kept as a pointer, unlike the blend mode above: the line width is read through it at draw
    // time, so the attribute must still exist then.
    work->attribute = attribute;
    work->texture = textured ? env->GetTextureUnit() : nullptr;
    // The types with normals are the ones drawn with light, so they alone keep the light pack and
    // uniforms.
    if (base == 22 || base == 24) {
        work->lightPack = env->GetCurrentLightPack();
        work->userUniform = env->GetCurrentUserUniform();
    }
    work->type = type;
    work->perStrip = perStrip;
    work->count = count;
    work->translucent = translucent;
    // Asked for last, so the refusals above return without having taken an entry from the
    // environment.
    HySpkEnvEntry* entry = env->_getHySpkEntryPrimitive();
    if (entry == nullptr) {
        return 0;
    }
    entry->drawFunc = _drawPrimitiveEntry;
    entry->data = work;
    if (_is2D(type)) {
        // Set for the same types that carry a depth of their own.
        entry->controlFlags = CONTROL_2D;
    }
    return 1;
}

// True for the vertex types that carry texture coordinates; _record stores the environment's
// texture unit for those alone.
template <typename Vertex>
constexpr bool kTextured = false;
template <>
constexpr bool kTextured<KfTextureVertex> = true;
template <>
constexpr bool kTextured<KfTextureNormalVertex> = true;

template <typename Vertex>
int _strip(const Vertex* v, int count, int type, unsigned translucent) {
    // The whole input is one strip, so the strip length equals the count, and the low bit marks
    // the type as a strip.
    return _record(v, count, count, type | 1, translucent, kTextured<Vertex>);
}
template <typename Vertex>
int _list(const Vertex* v, int count, int stripLength, int type, unsigned translucent) {
    return _record(v, count, stripLength, type, translucent, kTextured<Vertex>);
}

}  // namespace

// Packs the caller's vertices into the tighter layouts the primitive library reads. The result
// lies in the shared vertex pool, and null is returned for a type without a layout, a count of 0
// or less, or a refused pool request.
void* _HyNnConvVtxFmtCore(const void* source, int count, _hyPrimitiveType type) {
    const int base = int(type) & ~1;
    if (base < 0 || base >= HY_PT_NUM || kPoolSize[base / 2] == 0) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        return nullptr;
    }
    const unsigned size = unsigned(kPoolSize[base / 2]);
    if (count <= 0) {
        return nullptr;
    }
    // The checks that can fail come before this call, so a pool block that was opened is always
    // closed by the End call below.
    auto* pool = static_cast<uint8_t*>(HySystemVtxPoolBegin(size * unsigned(count)));
    if (pool == nullptr) {
        return nullptr;
    }
    const auto* src = static_cast<const uint8_t*>(source);
    uint8_t* out = pool;
    for (int i = 0; i < count; ++i) {
        float p[3];
        switch (base) {
        case 0:   // KfPolygonVertex -> x, y, z, rgba
        case 2: { // KfTextureVertex -> x, y, z, rgba, u, v
            // KfPolygonVertex has its colour at byte 12; KfTextureVertex has u and v there and the
            // colour at 20. The pool form puts the colour first, so the colour moves from 20 to 12
            // and u, v from 12 to 16.
            const unsigned colorAt = base == 0 ? 12 : 20;
            const uint32_t rgba = HyPrimitiveRGBA(_sourceColor(src, colorAt));
            std::memcpy(out, src, 12);
            std::memcpy(out + 12, &rgba, 4);
            if (base == 2) {
                std::memcpy(out + 16, src + 12, 8);
            }
            src += base == 0 ? 16 : 24;
            break;
        }
        case 6:
        case 8: {
            const unsigned colorAt = base == 6 ? 12 : 20;
            const uint32_t rgba = HyPrimitiveRGBA(_sourceColor(src, colorAt));
            // Keeps x and y only; z has been saved as the entry's depth by _record. The pool
            // vertex takes 12 bytes, or 20 with u and v.
            std::memcpy(out, src, 8);
            std::memcpy(out + 8, &rgba, 4);
            if (base == 8) {
                std::memcpy(out + 12, src + 12, 8);
            }
            src += base == 6 ? 16 : 24;
            break;
        }
        case 10:  // KfVectorNNGL and KfPolygonVertex -> x, y, z
        case 12:
            std::memcpy(p, src, 12);
            std::memcpy(out, p, 12);
            // Both source types are 16 bytes long, so one stride serves them; the last 4 bytes are
            // left out.
            src += 16;
            break;
        case 16:
        case 36:
            std::memcpy(out, src, 8);
            src += 16;
            break;
        case 18:
        case 38: {
            const uint32_t rgba = HyPrimitiveRGBA(_sourceColor(src, 12));
            std::memcpy(out, src, 8);
            std::memcpy(out + 8, &rgba, 4);
            src += 16;
            break;
        }
        case 22:
            // The first 24 bytes are already in the wanted order and are copied as they are; the
            // last 4 of the 28 are dropped.
            std::memcpy(out, src, 24);
            src += 28;
            break;
        case 24:
            // Copies 32 of the 36 source bytes, again without the last 4.
            std::memcpy(out, src, 32);
            src += 36;
            break;
        }
        out += size;
    }
    // Now one past the last vertex written, which tells the pool where the block ends.
    HySystemVtxPoolEnd(out);
    return pool;
}

// Draws one queued entry, or returns 0 when it has no work or belongs to the other phase.
// Per-entry state is set first, then the strips are sent with the begin, draw and end calls that
// suit the type.
int _drawPrimitiveEntry(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase) {
    KfSendContext();
    auto* work = static_cast<HyStripEntryWork*>(entry->data);
    if (work == nullptr) {
        return 0;
    }
    // Phase 1 takes the opaque entries and phase 2 the translucent ones; in other phases both
    // kinds are drawn.
    if ((phase == 1 && work->translucent) || (phase == 2 && !work->translucent)) {
        return 0;
    }
    if (work->texture != nullptr) {
        work->texture->_setup(1);
    }
    // Maps the attribute's modes 3, 4 and 5 to the library's 1, 0 and 2. Another mode is reported
    // and drawn with 1.
    int blend = 1;
    switch (work->blendMode) {
    case 4: blend = 0; break;
    case 5: blend = 2; break;
    case 3: blend = 1; break;
    default: HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); break;
    }
    nnSetPrimitiveBlend(blend);
    nnSetPrimitive3DMatrix(entry->GetDrawMatrix());
    const NNS_RGBA white = {1.0f, 1.0f, 1.0f, 1.0f};
    nnSetPrimitive3DMaterial(&white, &white, 0.0f);
    const int type = work->type;
    if (_isTextured(type) && work->texture != nullptr) {
        if (NNS_TEXINFO* info = work->texture->_getTexInfo()) {
            NNS_TEXLIST list;
            list.count = 1;
            list.entries = info;
            nnSetPrimitiveTexNum(&list, 0);
        }
    }
    // Only the 2D polylines with a pool layout use the attribute's line width.
    const bool wide = type >= 36 && type <= 39;
    if (wide) {
        glLineWidth(work->attribute ? work->attribute->m_lineWidth : 1.0f);
    }
    const int base = type & ~1;
    const uint8_t* v = static_cast<const uint8_t*>(work->vertices);
    const int per = work->perStrip;
    // Whole strips only: 10 vertices in strips of 4 give 2 strips, and the last 2 vertices are not
    // drawn. Missing vertices give 0 strips.
    const int strips = (v != nullptr && per > 0) ? work->count / per : 0;
    const int size = base < HY_PT_NUM ? kPoolSize[base / 2] : 0;
    // Falls back to the environment being rendered when the caller passes none.
    HyEnv* rendering = env ? env : _hy_env_render;
    float depth = work->depth;
    // The view looks along negative z, so the near plane lies at minus the near distance; without
    // a camera -1 is used. Depths in front of it are moved onto it: with near 1, a depth of 0
    // becomes -1, while -5 stays.
    const float nearLimit = (rendering && rendering->m_camera) ? -rendering->m_camera->GetNNZNear() : -1.0f;
    if (nearLimit < depth) {
        depth = nearLimit;
    }
    const int blendOn = int(work->translucent);
    NNS_RGBA colour;
    _argbToColor(work->color, &colour);
    switch (base) {
    case 0:
    case 2:
    case 22:
    case 24: {
        // The library's form number follows the pool layout: 2 for colour, 4 for colour and
        // texture, 1 for normals, 3 for normals and texture.
        const int form = base == 0 ? 2 : base == 2 ? 4 : base == 22 ? 1 : 3;
        const int light = base >= 22 ? 1 : 0;
        nnBeginDrawPrimitive3D(form, blendOn, light, 0);
        for (int s = 0; s < strips; ++s) {
            // Strip s begins s * per vertices into the block; with 16-byte vertices in strips of
            // 4, strip 2 starts at byte 128.
            nnDrawPrimitive3D(1, v + size_t(s) * per * size, per);
        }
        nnEndDrawPrimitive3D();
        break;
    }
    case 6:
    case 8:
        nnBeginDrawPrimitive2D(base == 6 ? 1 : 2, blendOn);
        for (int s = 0; s < strips; ++s) {
            nnDrawPrimitive2D(1, v + size_t(s) * per * size, per, depth);
        }
        nnEndDrawPrimitive2D();
        break;
    case 10:
    case 12:
        // The vertices hold positions alone, so the entry's single colour is handed over here.
        nnBeginDrawPrimitiveLine3D(&colour, blendOn);
        for (int s = 0; s < strips; ++s) {
            nnDrawPrimitiveLine3D(1, v + size_t(s) * per * size, per);
        }
        nnEndDrawPrimitiveLine3D();
        break;
    case 16:
    case 36:
        nnBeginDrawPrimitiveLine2D(&colour, blendOn);
        for (int s = 0; s < strips; ++s) {
            nnDrawPrimitiveLine2D(1, v + size_t(s) * per * size, per, depth);
        }
        nnEndDrawPrimitiveLine2D();
        break;
    case 18:
    case 38:
        // These lines keep a colour per vertex in the same 12-byte layout as base 6, hence the
        // same form 1 and no entry colour.
        nnBeginDrawPrimitive2D(1, blendOn);
        for (int s = 0; s < strips; ++s) {
            nnDrawPrimitiveLine2D(1, v + size_t(s) * per * size, per, depth);
        }
        nnEndDrawPrimitiveLine2D();
        break;
    default:
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        break;
    }
    if (wide) {
        // Line width is lasting GL state, so it is set back for whatever is drawn next.
        glLineWidth(1.0f);
    }
    // The pool memory counts as used up once drawn; another call on this entry would find no
    // vertices and draw 0 strips.
    work->vertices = nullptr;
    return 1;
}

int HyPolygon2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 6, translucent); }

int HyPolygon2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 8, translucent); }

// A list of 12 vertices with a strip length of 4 becomes three separate strips in one entry.
int HyPolygon2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 6, translucent);
}

int HyPolygon2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 8, translucent);
}

int HyPolygon3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 0, translucent); }

int HyPolygon3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 2, translucent); }

// Type 22 is drawn lit, so the light pack current at this call is the one recorded.
int HyPolygon3DDrawStrip(const KfPolygonNormalVertex* v, int count, unsigned translucent) { return _strip(v, count, 22, translucent); }

int HyPolygon3DDrawStrip(const KfTextureNormalVertex* v, int count, unsigned translucent) { return _strip(v, count, 24, translucent); }

int HyPolygon3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 0, translucent);
}

int HyPolygon3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 2, translucent);
}

int HyPolygon3DDrawList(const KfPolygonNormalVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 22, translucent);
}

int HyPolygon3DDrawList(const KfTextureNormalVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 24, translucent);
}

// Plain positions carry no colour, so the line takes the attribute's primitive colour.
int HyLine2DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent) { return _strip(v, count, 16, translucent); }

// Each vertex keeps its own colour here, unlike the 3D line with the same vertex type.
int HyLine2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 18, translucent); }

int HyLine2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 20, translucent); }

int HyLine2DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 16, translucent);
}

int HyLine2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 18, translucent);
}

int HyLine2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 20, translucent);
}

// As in 2D the colour comes from the attribute, but each vertex keeps its own z.
int HyLine3DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent) { return _strip(v, count, 10, translucent); }

// The first vertex's colour is used for the whole line.
int HyLine3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 12, translucent); }

int HyLine3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 14, translucent); }

int HyLine3DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 10, translucent);
}

int HyLine3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 12, translucent);
}

int HyLine3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 14, translucent);
}

// Differs from HyLine2DDrawStrip in being drawn with the attribute's line width.
int HyPolyLine2DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent) { return _strip(v, count, 36, translucent); }

int HyPolyLine2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 38, translucent); }

int HyPolyLine2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 40, translucent); }

int HyPolyLine2DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 36, translucent);
}

// Vertex colours are kept, and the strips of the list share one depth, taken from the very first
// vertex.
int HyPolyLine2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 38, translucent);
}

int HyPolyLine2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 40, translucent);
}

// Types 30 to 35 count as lines, so two vertices are enough, and as 3D, so no entry depth or 2D
// control flag is set.
int HyPolyLine3DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent) { return _strip(v, count, 30, translucent); }

int HyPolyLine3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent) { return _strip(v, count, 32, translucent); }

int HyPolyLine3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent) { return _strip(v, count, 34, translucent); }

int HyPolyLine3DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 30, translucent);
}

int HyPolyLine3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 32, translucent);
}

int HyPolyLine3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent) {
    return _list(v, count, stripLength, 34, translucent);
}
