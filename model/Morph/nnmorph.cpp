// Morph objects: layout, blending and morph motion.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Morph/nnmorph.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nncopyobject.h"
#include "model/DrawObj/nndrawcommon.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/Math/Interpolate/nninterpolate.h"

namespace {

// Format bit of each channel flag bit 0-9.
constexpr uint32_t kChannelFormat[10] = {
    NNE_VTXTYPE_POSITION,  NNE_VTXTYPE_NORMAL,    NNE_VTXTYPE_TANGENT,   NNE_VTXTYPE_BINORMAL,
    NNE_VTXTYPE_COLOR,     NNE_VTXTYPE_SPECULAR,  NNE_VTXTYPE_TEXCOORD0, NNE_VTXTYPE_TEXCOORD1,
    NNE_VTXTYPE_TEXCOORD2, NNE_VTXTYPE_TEXCOORD3,
};

// Format bits whose channels the flags select.
uint32_t _nnSelectedFormat(uint32_t flags)
{
    uint32_t f = 0;
    // Bit c of the flags picks entry c of the table, so flags of 0x5 give the position and tangent
    // formats. Flag bits above 9, such as the copy and buffer options, select no channel.
    for (int c = 0; c < 10; ++c) {
        if (flags & (1u << c))
            f |= kChannelFormat[c];
    }
    return f;
}

bool _nnDirectionKind(uint32_t kind)
{
    return kind == NNE_VTXTYPE_NORMAL || kind == NNE_VTXTYPE_TANGENT || kind == NNE_VTXTYPE_BINORMAL;
}

// These kinds are stored in a morph list as three packed floats, whatever type the object uses.
// The layout in _nnInitMorph, the refill in _nnResetArray and the choice of blend routine all rely
// on this one test and must agree.
bool _nnFloat3Kind(uint32_t kind)
{
    return kind == NNE_VTXTYPE_POSITION || _nnDirectionKind(kind);
}

const NNS_VTXLIST_GL_DESC* _nnGLList(const NNS_VTXLISTPTR* entry)
{
    if (!(entry->type & NNE_VTXLISTTYPE_GL))
        return nullptr;
    return static_cast<const NNS_VTXLIST_GL_DESC*>(entry->vtxlist);
}

// The target's entries are indexed with the object's own list number, so a target that has entries
// needs one for every vertex list of the object. Null means this target leaves the list alone.
const NNS_VTXLIST_GL_DESC* _nnTargetList(const NNS_MORPHTARGETLIST* targets, int t, int list)
{
    const NNS_VTXLISTPTR* entries = targets->targets[t].vtxlists;
    if (entries == nullptr || !(entries[list].type & 0x2))
        return nullptr;
    return static_cast<const NNS_VTXLIST_GL_DESC*>(entries[list].vtxlist);
}

// Format bits of list i that some target changes and the flags select.
uint32_t _nnMorphMask(const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets, int i, uint32_t flags)
{
    const NNS_VTXLIST_GL_DESC* s = _nnGLList(&object->vtxlists[i]);
    if (s == nullptr)
        return 0;
    // Zero means the list is not morphed: either the flags select nothing it holds, or no target
    // carries a selected channel. Without targets every list ends up here with zero.
    const uint32_t wanted = _nnSelectedFormat(flags) & s->type;
    uint32_t changed = 0;
    for (int t = 0; targets != nullptr && t < targets->count; ++t) {
        const NNS_VTXLIST_GL_DESC* tl = _nnTargetList(targets, t, i);
        if (tl != nullptr)
            changed |= tl->type;
    }
    return wanted & changed;
}

// One walk serves both for measuring and for building. With a null destination only the cursor
// position matters and every write is skipped, so the size reported and the layout written cannot
// drift apart. Any new block has to be put in both runs, outside the null tests.
size_t _nnInitMorph(void* destination, const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets, uint32_t flags)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    const bool copy = (flags & NNE_MORPH_COPY) != 0;
    const bool buffer = (flags & NNE_MORPH_BUFFER_OBJECT) != 0;
    NNS_OBJECT* d = static_cast<NNS_OBJECT*>(cur.put(object, sizeof(NNS_OBJECT)));
    if (d != nullptr)
        d->type |= NNE_OBJTYPE_MORPH | (copy ? uint32_t{NNE_OBJTYPE_COPY} : 0u) |
                   (buffer ? uint32_t{NNE_OBJTYPE_BUFFER_OBJECT} : 0u);
    // Without the copy flag the new header keeps pointing at the object's materials, nodes and
    // subobjects, so the object must then outlive the morph object.
    if (copy) {
        _nnPutMaterialList(&cur, d, object);
        _nnPutNodesAndSubobjects(&cur, d, object);
    }
    const int prims = object->primlists != nullptr && object->primlist_count > 0 ? object->primlist_count : 0;
    if (buffer || copy) {
        void* at = cur.here();
        cur.pos += buffer ? nnBindBufferPrimitiveListGL(at, object->primlists, prims)
                          : nnCopyPrimitiveList(at, object->primlists, prims);
        // A cursor that has not moved means there were no primitive lists, and the pointer is
        // cleared rather than aimed at whatever block comes next.
        if (d != nullptr)
            d->primlists = cur.here() != at ? static_cast<NNS_PRIMLISTPTR*>(at) : nullptr;
    }
    const int lists = object->vtxlists != nullptr && object->vtxlist_count > 0 ? object->vtxlist_count : 0;
    NNS_VTXLISTPTR* entries = static_cast<NNS_VTXLISTPTR*>(cur.put(object->vtxlists, static_cast<size_t>(lists) * 8));
    if (d != nullptr)
        d->vtxlists = lists != 0 ? entries : nullptr;
    for (int i = 0; i < lists; ++i) {
        const uint32_t mask = _nnMorphMask(object, targets, i, flags);
        // The entry keeps the object's descriptor pointer. nnCalcMorphObject recognises an
        // unmorphed list by finding the same pointer in both objects.
        if (mask == 0)
            continue;
        const NNS_VTXLISTPTR* se = &object->vtxlists[i];
        const NNS_VTXLIST_GL_DESC* s = _nnGLList(se);
        // A list read from a GL buffer has offsets in its descriptors: the morph list then owns every array.
        const bool own_all = buffer || (se->type & NNE_VTXLISTTYPE_BUFFER_OBJECT);
        NNS_VTXLIST_GL_DESC* dl = static_cast<NNS_VTXLIST_GL_DESC*>(cur.put(s, sizeof(*s)));
        const size_t arrays = s->arrays != nullptr && s->array_count > 0 ? static_cast<size_t>(s->array_count) : 0;
        NNS_VTXARRAY_GL_DESC* a = static_cast<NNS_VTXARRAY_GL_DESC*>(cur.put(s->arrays, arrays * sizeof(*a)));
        // The vertex data starts right after the array descriptors. The address is taken here, but
        // the bytes are reserved only after the loop, once their total is known.
        uint8_t* data = buffer ? nullptr : static_cast<uint8_t*>(cur.here());
        size_t offset = 0;
        for (size_t j = 0; j < arrays; ++j) {
            const NNS_VTXARRAY_GL_DESC& sa = s->arrays[j];
            // A skipped array keeps the object's pointer, and that equality later tells
            // nnCalcMorphObject not to write to it.
            if (!own_all && !(sa.type & mask))
                continue;
            const bool f3 = _nnFloat3Kind(sa.type);
            // Three floats take 12 bytes, so 10 positions need 120 bytes even if the object stores
            // them as shorts. Other kinds keep the object's format and byte size.
            const size_t n = f3 ? static_cast<size_t>(s->vertex_count > 0 ? s->vertex_count : 0) * 12
                                : _nnArrayBytes(s, &sa);
            if (a != nullptr) {
                if (f3) {
                    // The descriptor must describe the converted data, not the source: a position
                    // of four shorts becomes three floats, its fourth component having been
                    // divided out.
                    a[j].size = 3;
                    a[j].data_type = GL_FLOAT;
                    a[j].stride = 12;
                }
                // With a buffer object the pointer field holds a byte offset into the buffer;
                // otherwise it is a real address.
                a[j].pointer = buffer ? reinterpret_cast<void*>(offset) : data + offset;
            }
            // Rounding keeps the start of the next array on a multiple of 4: 30 bytes of data take
            // up 32.
            offset += _nnRound4(n);
        }
        if (!buffer)
            cur.put(nullptr, offset);
        // The measuring run stops here, before any descriptor is filled in or a GL buffer is
        // created.
        if (dl == nullptr)
            continue;
        entries[i].vtxlist = dl;
        dl->arrays = arrays != 0 ? a : nullptr;
        dl->data_size = static_cast<int32_t>(offset);
        dl->data = buffer || offset == 0 ? nullptr : data;
        dl->buffer_name = 0;
        // The buffer bit is cleared for a memory copy even when the source list lives in a buffer,
        // because the new arrays are then plain memory.
        entries[i].type = buffer ? (NNE_VTXLISTTYPE_GL | NNE_VTXLISTTYPE_BUFFER_OBJECT)
                                 : (se->type & ~NNE_VTXLISTTYPE_BUFFER_OBJECT);
        if (buffer) {
            // This needs a current GL context. The buffer is given a size but no contents, so
            // nnCalcMorphObject has to fill it before the first draw.
            GLuint name = 0;
            glGenBuffers(1, &name);
            dl->buffer_name = name;
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(offset), nullptr, GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        } else if (offset != 0) {
            // Until nnCalcMorphObject runs, the arrays hold zeros, not the object's base shape.
            std::memset(data, 0, offset);
        }
    }
    return cur.pos;
}

// One base vector of vertex v: a point from floats or four shorts, or a
// direction from floats, shorts or bytes. False for any other type.
bool _nnBaseVector(float* out, const uint8_t* base, uint32_t type, int stride, int v, bool position)
{
    const uint8_t* p = base + static_cast<size_t>(v) * stride;
    if (type == GL_FLOAT) {
        std::memcpy(out, p, 12);
        return true;
    }
    if (type == GL_SHORT) {
        if (position) {
            int16_t s[4];
            std::memcpy(s, p, 8);
            // The fourth short is a divisor common to the other three: (200, 100, 50, 2) gives the
            // point (100, 50, 25).
            const float w = s[3];
            for (int i = 0; i < 3; ++i)
                out[i] = s[i] / w;
        } else {
            int16_t s[3];
            std::memcpy(s, p, 6);
            // The half step makes the range symmetric: 32767 maps to 1 and -32768 to -1. A stored
            // 0 therefore becomes 1/65535, not exactly 0.
            for (int i = 0; i < 3; ++i)
                out[i] = (s[i] + 0.5f) * 2.0f / 65535.0f;
        }
        return true;
    }
    if (position)
        return false;
    // A direction of any remaining type is read as signed bytes, with 127 mapping to 1 and -128 to
    // -1; only positions are refused.
    const int8_t* b = reinterpret_cast<const int8_t*>(p);
    for (int i = 0; i < 3; ++i)
        out[i] = (b[i] + 0.5f) * 2.0f / 255.0f;
    return true;
}

// Copying the bytes lets a value be read at any address, without alignment or aliasing trouble.
template <typename T>
T _nnLoad(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
void _nnStore(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

}  // namespace

// Adds one weighted target to dst, which must already hold the base vectors, so repeated calls
// build base + sum of (target - base) x w. With base 2, target 6 and w 0.25 the result is 3; a
// delta target stores the difference 4 and gives the same. The target is packed floats, and
// positions come through here as well as directions.
void nnCalcMorphNormal(float* dst, const float* target, const uint8_t* base, uint32_t base_type, int base_stride,
                       int count, float w, int delta, int position)
{
    if (delta) {
        for (int i = 0; i < 3 * count; ++i)
            dst[i] += target[i] * w;
        return;
    }
    // A weight of exactly 1 sums as (dst - base) + target, so a lone target comes out exactly.
    if (base_type == GL_FLOAT && base_stride == 12) {
        const float* b = reinterpret_cast<const float*>(base);
        if (w == 1.0f) {
            for (int i = 0; i < 3 * count; ++i)
                dst[i] = (dst[i] - b[i]) + target[i];
        } else {
            for (int i = 0; i < 3 * count; ++i)
                dst[i] += (target[i] - b[i]) * w;
        }
        return;
    }
    // The base is decoded just as _nnResetArray decoded it into dst, so the two match when
    // subtracted. An unreadable position type leaves dst unchanged.
    for (int v = 0; v < count; ++v) {
        float b[3];
        if (!_nnBaseVector(b, base, base_type, base_stride, v, position != 0))
            return;
        for (int c = 0; c < 3; ++c) {
            float& d = dst[3 * v + c];
            d = w == 1.0f ? (d - b[c]) + target[3 * v + c] : d + (target[3 * v + c] - b[c]) * w;
        }
    }
}

// Blends the kinds that keep the object's format. dst and base share one stride, while the target
// is packed with no gaps between vertices. An unknown GL type leaves dst unchanged.
void nnCalcMorphGeneral(uint8_t* dst, const uint8_t* target, const uint8_t* base, uint32_t gl_type, int components,
                        int stride, int count, float w, int delta)
{
    const int unit = _nnGLTypeSize(gl_type);
    if (unit == 0)
        return;
    for (int v = 0; v < count; ++v) {
        for (int c = 0; c < components; ++c) {
            uint8_t* d = dst + static_cast<size_t>(v) * stride + static_cast<size_t>(c) * unit;
            const uint8_t* b = base + static_cast<size_t>(v) * stride + static_cast<size_t>(c) * unit;
            const uint8_t* t = target + (static_cast<size_t>(v) * components + c) * unit;
            switch (gl_type) {
            case GL_FLOAT: {
                const float tv = _nnLoad<float>(t), dv = _nnLoad<float>(d);
                if (delta)
                    _nnStore(d, dv + tv * w);
                else
                    _nnStore(d, w == 1.0f ? (dv - _nnLoad<float>(b)) + tv : dv + (tv - _nnLoad<float>(b)) * w);
                break;
            }
            case GL_BYTE: {
                const float tv = _nnLoad<int8_t>(t);
                // The change is cut towards zero for each target on its own: a difference of 5 at
                // weight 0.5 adds 2, and -5 adds -2. The sum wraps on overflow, 120 + 10 being
                // stored as -126.
                const int add = static_cast<int>((delta ? tv : tv - _nnLoad<int8_t>(b)) * w);
                _nnStore(d, static_cast<int8_t>(static_cast<uint8_t>(_nnLoad<int8_t>(d) + add)));
                break;
            }
            case GL_SHORT: {
                const float tv = _nnLoad<int16_t>(t);
                const int add = static_cast<int>((delta ? tv : tv - _nnLoad<int16_t>(b)) * w);
                _nnStore(d, static_cast<int16_t>(static_cast<uint16_t>(_nnLoad<int16_t>(d) + add)));
                break;
            }
            case GL_UNSIGNED_BYTE: {
                // Unsigned targets are read as absolute values whatever delta says. The result is
                // clamped after each target, so order can matter: 250 + 20 stops at 255, and a
                // following -20 gives 235.
                float r = _nnLoad<uint8_t>(d) + (static_cast<float>(_nnLoad<uint8_t>(t)) - _nnLoad<uint8_t>(b)) * w;
                r = r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r;
                _nnStore(d, static_cast<uint8_t>(r));
                break;
            }
            case GL_UNSIGNED_SHORT: {
                // As with the signed types the change is cut towards zero and the sum wraps, here
                // modulo 65536; delta is not looked at.
                const int add =
                    static_cast<int>((static_cast<float>(_nnLoad<uint16_t>(t)) - _nnLoad<uint16_t>(b)) * w);
                _nnStore(d, static_cast<uint16_t>(_nnLoad<uint16_t>(d) + add));
                break;
            }
            default:
                return;
            }
        }
    }
}

size_t nnCalcMorphObjectBufferSize(const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets, uint32_t flags)
{
    // Call this with the same object, targets and flags that nnInitMorphObject will get, since
    // each of them affects the size.
    return _nnInitMorph(nullptr, object, targets, flags);
}

size_t nnInitMorphObject(void* destination, const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets,
                         uint32_t flags)
{
    return _nnInitMorph(destination, object, targets, flags);
}

namespace {

// Step 2 of the blend: one array of the morph list refilled from the object's.
void _nnResetArray(uint8_t* dst, const NNS_VTXLIST_GL_DESC* s, const NNS_VTXARRAY_GL_DESC& sa, const uint8_t* src,
                   bool own_all)
{
    const int count = s->vertex_count > 0 ? s->vertex_count : 0;
    const int stride = _nnArrayStride(&sa);
    if (_nnFloat3Kind(sa.type)) {
        float* out = reinterpret_cast<float*>(dst);
        const bool position = sa.type == NNE_VTXTYPE_POSITION;
        if (sa.data_type == GL_FLOAT && stride == 12) {
            std::memcpy(out, src, static_cast<size_t>(count) * 12);
            return;
        }
        for (int v = 0; v < count; ++v) {
            // A position type that cannot be decoded is zeroed, so nothing from the previous blend
            // is left behind.
            if (!_nnBaseVector(out + 3 * v, src, sa.data_type, stride, v, position))
                std::memset(out + 3 * v, 0, 12);
        }
        return;
    }
    // Bone weights and matrix indices are never blended. They are copied only when the morph list
    // owns all its arrays; otherwise they stay shared with the object.
    const bool skin = sa.type == NNE_VTXTYPE_WEIGHT || sa.type == NNE_VTXTYPE_MTXIDX;
    const bool general = (sa.type & (NNE_VTXTYPE_COLOR | NNE_VTXTYPE_SPECULAR | 0xF00)) != 0;
    if ((general && !skin) || own_all)
        std::memcpy(dst, src, static_cast<size_t>(count) * stride);
}

// Sums of weighted directions lose their unit length, which lighting depends on: (3, 0, 4) has
// length 5 and is scaled to (0.6, 0, 0.8).
void _nnNormalize(float* v, int count)
{
    for (int i = 0; i < count; ++i, v += 3) {
        const float r = nnInvertSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        v[0] *= r;
        v[1] *= r;
        v[2] *= r;
    }
}

}  // namespace

// The morph object must come from nnInitMorphObject with this object, and weights needs one entry
// per target. Each list is refilled from the base, then every target is added, then directions are
// normalised. Starting from the base each time keeps calls from accumulating.
void nnCalcMorphObject(NNS_OBJECT* morph, const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets,
                       const float* weights, uint32_t flags)
{
    const int lists = object->vtxlists != nullptr && object->vtxlist_count > 0 ? object->vtxlist_count : 0;
    for (int i = 0; i < lists; ++i) {
        const NNS_VTXLISTPTR* se = &object->vtxlists[i];
        NNS_VTXLISTPTR* de = &morph->vtxlists[i];
        const NNS_VTXLIST_GL_DESC* s = _nnGLList(se);
        NNS_VTXLIST_GL_DESC* d = static_cast<NNS_VTXLIST_GL_DESC*>(de->vtxlist);
        if (s == nullptr || d == nullptr || static_cast<const void*>(d) == static_cast<const void*>(s))
            continue;  // not morphed: shared with the object
        // Both types are tested because a memory copy of a buffered list has its own buffer bit
        // cleared, yet still owns every array.
        const bool own_all = (de->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) || (se->type & NNE_VTXLISTTYPE_BUFFER_OBJECT);
        uint8_t *dbase = nullptr, *sbase = nullptr;
        if (!_nnMapVertexListGL(de, GL_READ_WRITE, &dbase))
            continue;
        // The morph list is already mapped at this point and has to be released before the list is
        // skipped.
        if (!_nnMapVertexListGL(se, GL_READ_ONLY, &sbase)) {
            _nnUnmapVertexListGL(de, dbase);
            continue;
        }
        const int arrays = s->array_count < d->array_count ? s->array_count : d->array_count;
        const int count = s->vertex_count > 0 ? s->vertex_count : 0;
        // Different pointers show that the morph list has its own array. When it owns everything
        // the comparison is bypassed, since the fields may be buffer offsets and could be equal by
        // chance, for example both 0.
        auto writable = [&](int j) { return own_all || d->arrays[j].pointer != s->arrays[j].pointer; };
        auto dptr = [&](int j) { return const_cast<uint8_t*>(_nnOffsetPointer(dbase, d->arrays[j].pointer)); };
        auto sptr = [&](int j) { return _nnOffsetPointer(sbase, s->arrays[j].pointer); };

        // All arrays are reset before any target is added, because the blend routines only add to
        // what is there.
        for (int j = 0; j < arrays; ++j) {
            if (writable(j))
                _nnResetArray(dptr(j), s, s->arrays[j], sptr(j), own_all);
        }
        for (int t = 0; targets != nullptr && t < targets->count; ++t) {
            const float w = weights[t];
            const NNS_VTXLIST_GL_DESC* tl = _nnTargetList(targets, t, i);
            if (w == 0.0f || tl == nullptr)
                continue;
            for (int k = 0; k < tl->array_count; ++k) {
                const NNS_VTXARRAY_GL_DESC& ta = tl->arrays[k];
                // The delta mark shares the type word with the kind and must be removed, or the
                // comparison with the morph list's array types would fail.
                const uint32_t kind = ta.type & ~NNE_MORPH_DELTA;
                const int delta = (ta.type & NNE_MORPH_DELTA) ? 1 : 0;
                if (!(_nnSelectedFormat(flags) & kind) || ta.pointer == nullptr)
                    continue;
                int j = 0;
                // Finds the first array of this kind that may be written. A target channel with no
                // such array is ignored.
                while (j < arrays && !(d->arrays[j].type == kind && writable(j)))
                    ++j;
                if (j == arrays)
                    continue;
                // The format is taken from the object's array, because the base is still in its
                // original type even where the morph array has become floats.
                const NNS_VTXARRAY_GL_DESC& sa = s->arrays[j];
                if (_nnFloat3Kind(kind)) {
                    nnCalcMorphNormal(reinterpret_cast<float*>(dptr(j)), static_cast<const float*>(ta.pointer),
                                      sptr(j), sa.data_type, _nnArrayStride(&sa), count, w, delta,
                                      kind == NNE_VTXTYPE_POSITION);
                } else {
                    nnCalcMorphGeneral(dptr(j), static_cast<const uint8_t*>(ta.pointer), sptr(j), sa.data_type,
                                       sa.size, _nnArrayStride(&sa), count, w, delta);
                }
            }
        }
        static const uint32_t kNormalize[3][2] = {{NNE_MORPH_NORMAL | NNE_MORPH_NORMALIZE_NORMAL, NNE_VTXTYPE_NORMAL},
                                                  {NNE_MORPH_TANGENT | NNE_MORPH_NORMALIZE_TANGENT, NNE_VTXTYPE_TANGENT},
                                                  {NNE_MORPH_BINORMAL | NNE_MORPH_NORMALIZE_BINORMAL,
                                                   NNE_VTXTYPE_BINORMAL}};
        for (const auto& n : kNormalize) {
            // Both bits of the row are required: the channel must be morphed and its normalisation
            // asked for. This runs after the last target, since rescaling between targets would
            // distort their weights.
            if ((flags & n[0]) != n[0] || !(d->type & n[1]))
                continue;
            for (int j = 0; j < arrays; ++j) {
                if (d->arrays[j].type == n[1] && writable(j))
                    _nnNormalize(reinterpret_cast<float*>(dptr(j)), count);
            }
        }
        // Both lists are unmapped before returning, as GL cannot draw from a buffer that is still
        // mapped in the ordinary way.
        _nnUnmapVertexListGL(se, sbase);
        _nnUnmapVertexListGL(de, dbase);
    }
}

void nnDrawMorphObject(NNS_OBJECT* morph, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask,
                       uint64_t drawflag)
{
    // Nothing is blended here; the arrays are drawn as the last nnCalcMorphObject call left them.
    nnDrawObject(morph, palette, node_status, mask, drawflag);
}

void nnBlendMorphWeightPalette(float* result, const float* a, float fa, const float* b, float fb,
                               const NNS_MORPHTARGETLIST* targets)
{
    // The factors are used as given and need not add up to 1: 0.8 x 0.25 + 0.4 x 0.75 gives 0.5.
    // Each entry is read before it is written, so result may be the same array as a or b.
    for (int i = 0; i < targets->count; ++i)
        result[i] = a[i] * fa + b[i] * fb;
}

int nnCalcMorphMotionWeight(const NNS_SUBMOTION* sub, float frame, float* result)
{
    return _nnInterpolateF1(sub, frame, result) ? 1 : 0;
}

void nnCalcMorphMotion(float* weights, const NNS_MORPHTARGETLIST* targets, const NNS_MOTION* motion, float frame)
{
    // A motion without morph data leaves the weights untouched, whereas a morph motion that is not
    // playing at this frame sets them all to 0.
    if (!(motion->type & NNE_MOTIONTYPE_MORPH))
        return;
    float f;
    const int playing = nnCalcMotionFrame(&f, motion->type, motion->start_frame, motion->end_frame, frame);
    for (int i = 0; i < targets->count; ++i)
        weights[i] = 0.0f;
    if (!playing)
        return;
    for (int k = 0; motion->submotions != nullptr && k < motion->submotion_count; ++k) {
        const NNS_SUBMOTION* sub = &motion->submotions[k];
        // Both ends of the submotion's range count as inside it. Targets that no submotion reaches
        // keep the weight 0.
        if (!(sub->type & NNE_SMOTTYPE_MORPH_WEIGHT) || f < sub->start_frame || f > sub->end_frame)
            continue;
        // The id is used directly as an index into weights, so an id outside the target list must
        // be skipped.
        if (sub->id < 0 || sub->id >= targets->count)
            continue;
        float kf;
        // The frame is mapped a second time, from motion time into this submotion's key range,
        // using the submotion's own interpolation type.
        if (!nnCalcMotionFrame(&kf, sub->ip_type, sub->key_start_frame, sub->key_end_frame, f))
            continue;
        // The value is stored, not added, so if two active submotions name the same target the
        // later one wins.
        nnCalcMorphMotionWeight(sub, kf, &weights[sub->id]);
    }
}
