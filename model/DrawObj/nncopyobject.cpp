// Object copies. One routine per list kind serves both the measuring and the
// filling pass, so the two always agree on the size.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nncopyobject.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace {


// Where an earlier material keeps its colour and logic records.
struct MaterialRecords {
    // Addresses of the descriptor's fields rather than their values, so a lookup in the copy sees
    // the pointers that were patched in when that earlier material was finished.
    NNS_MATERIAL_COLOR** front;  // offset 8 of either kind
    NNS_MATERIAL_COLOR** back;   // fixed function only
    NNS_MATERIAL_LOGIC** logic;
};

// The shader bit is tested before the fixed-function bit, in the same order as nnCopyMaterialList.
// An entry with no material, or of neither kind, gives all nulls, and the searches below pass over
// it.
MaterialRecords _nnRecordsOf(const NNS_MATERIALPTR* entry)
{
    MaterialRecords r = {nullptr, nullptr, nullptr};
    if (entry->material == nullptr)
        return r;
    if (entry->type & NNE_MATERIALTYPE_STDSHADER) {
        NNS_MATERIAL_STDSHADER_DESC* m = static_cast<NNS_MATERIAL_STDSHADER_DESC*>(entry->material);
        r.front = &m->color;
        r.logic = &m->logic;
    } else if (entry->type & NNE_MATERIALTYPE_GLDESC) {
        NNS_MATERIAL_GLDESC* m = static_cast<NNS_MATERIAL_GLDESC*>(entry->material);
        r.front = &m->color;
        r.back = &m->back_color;
        r.logic = &m->logic;
    }
    return r;
}

// A colour record shared with an earlier material of the source: the copy's
// pointer at the matching place, or null when none matches. Earlier materials
// are compared in order; within one, its front record before its back record.
NNS_MATERIAL_COLOR* _nnSharedColor(const NNS_MATERIALPTR* src, const NNS_MATERIALPTR* copy, int before,
                                   const NNS_MATERIAL_COLOR* record, bool with_back, bool* found)
{
    *found = false;
    // Matching is done on the source's pointers and the answer is read from the copy at the same
    // place. While measuring, copy is null: found is still set, so the record is not counted
    // twice, and the null result is never stored.
    for (int j = 0; j < before; ++j) {
        const MaterialRecords s = _nnRecordsOf(&src[j]);
        const MaterialRecords c = copy != nullptr ? _nnRecordsOf(&copy[j]) : MaterialRecords{};
        if (s.front != nullptr && *s.front == record) {
            *found = true;
            return c.front != nullptr ? *c.front : nullptr;
        }
        if (with_back && s.back != nullptr && *s.back == record) {
            *found = true;
            return c.back != nullptr ? *c.back : nullptr;
        }
    }
    return nullptr;
}

NNS_MATERIAL_LOGIC* _nnSharedLogic(const NNS_MATERIALPTR* src, const NNS_MATERIALPTR* copy, int before,
                                   const NNS_MATERIAL_LOGIC* record, bool* found)
{
    *found = false;
    for (int j = 0; j < before; ++j) {
        const MaterialRecords s = _nnRecordsOf(&src[j]);
        if (s.logic != nullptr && *s.logic == record) {
            *found = true;
            const MaterialRecords c = copy != nullptr ? _nnRecordsOf(&copy[j]) : MaterialRecords{};
            return c.logic != nullptr ? *c.logic : nullptr;
        }
    }
    return nullptr;
}

// Copies a record once, or points at the copy of the earlier material that shares it.
template <typename T>
T* _nnPutShared(NNS_BLOCK_CURSOR* cur, const T* record, bool found, T* shared)
{
    // Null has to be tested before found: two materials without the record match each other, null
    // against null.
    if (record == nullptr)
        return nullptr;
    if (found)
        return shared;
    return static_cast<T*>(cur->put(record, sizeof(T)));
}

// For the small records of a texture map. They are not searched for sharing, so two maps that
// point at one filter record get two copies.
template <typename T>
T* _nnPutOptional(NNS_BLOCK_CURSOR* cur, const T* record, size_t size = sizeof(T))
{
    if (record == nullptr)
        return nullptr;
    return static_cast<T*>(cur->put(record, size));
}

// Puts the descriptor, then its colour and logic records, then the texture maps as one array, then
// each map's optional records. The calls to put must run the same way with a null copy, or the
// measured size would not fit the fill.
void _nnCopyStdMaterial(NNS_BLOCK_CURSOR* cur, const NNS_MATERIALPTR* src, NNS_MATERIALPTR* copy, int index)
{
    const NNS_MATERIAL_STDSHADER_DESC* s = static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(src[index].material);
    // The user-profile kind is four bytes longer; copying 32 bytes of the shorter one would read
    // past its end.
    const size_t size = (src[index].type & NNE_MATERIALTYPE_USER_PROFILE) ? 32 : 28;
    NNS_MATERIAL_STDSHADER_DESC* d = static_cast<NNS_MATERIAL_STDSHADER_DESC*>(cur->put(s, size));
    if (copy != nullptr) {
        // The type is written anew, so other bits of the source type do not reach the copy. It has
        // to keep selecting the same kind in _nnRecordsOf, which later materials run on this
        // entry.
        copy[index].type = size == 32 ? 6 : 2;
        copy[index].material = d;
    }
    bool found;
    NNS_MATERIAL_COLOR* color = _nnSharedColor(src, copy, index, s->color, false, &found);
    color = _nnPutShared(cur, s->color, found, color);
    NNS_MATERIAL_LOGIC* logic = _nnSharedLogic(src, copy, index, s->logic, &found);
    logic = _nnPutShared(cur, s->logic, found, logic);
    const size_t tex_bytes = s->texdesc != nullptr && s->texdesc_count > 0
                                 ? static_cast<size_t>(s->texdesc_count) * sizeof(NNS_TEXMAP_STDSHADER_DESC)
                                 : 0;
    // The whole array goes in before any map's records, because the maps must lie next to each
    // other. Their pointers still name the source's records until the loop replaces them.
    NNS_TEXMAP_STDSHADER_DESC* tex =
        tex_bytes != 0 ? static_cast<NNS_TEXMAP_STDSHADER_DESC*>(cur->put(s->texdesc, tex_bytes)) : nullptr;
    for (int t = 0; tex_bytes != 0 && t < s->texdesc_count; ++t) {
        const NNS_TEXMAP_STDSHADER_DESC& st = s->texdesc[t];
        // A border colour is four floats, so the size is given; the default sizeof(T) would copy
        // only one.
        const float* border = _nnPutOptional(cur, st.border_color, 16);
        NNS_TEXMAP_FILTER* filter = _nnPutOptional(cur, st.filter);
        NNS_TEXMAP_LOD* lod = _nnPutOptional(cur, st.lod);
        if (tex != nullptr) {
            tex[t].border_color = border;
            tex[t].filter = filter;
            tex[t].lod = lod;
        }
    }
    // Patched once the material is complete. The next material's search reads these fields through
    // _nnRecordsOf.
    if (d != nullptr) {
        d->color = color;
        d->logic = logic;
        d->texdesc = tex;
    }
}

// Follows the same order as _nnCopyStdMaterial, with a second colour record and a combine record
// for each map. Both colour searches look at back records as well, so a front colour can resolve
// to an earlier material's back colour.
void _nnCopyFixedMaterial(NNS_BLOCK_CURSOR* cur, const NNS_MATERIALPTR* src, NNS_MATERIALPTR* copy, int index)
{
    const NNS_MATERIAL_GLDESC* s = static_cast<const NNS_MATERIAL_GLDESC*>(src[index].material);
    NNS_MATERIAL_GLDESC* d = static_cast<NNS_MATERIAL_GLDESC*>(cur->put(s, sizeof(NNS_MATERIAL_GLDESC)));
    if (copy != nullptr) {
        copy[index].type = 1;
        copy[index].material = d;
    }
    bool found;
    NNS_MATERIAL_COLOR* front = _nnSharedColor(src, copy, index, s->color, true, &found);
    front = _nnPutShared(cur, s->color, found, front);
    NNS_MATERIAL_COLOR* back = _nnSharedColor(src, copy, index, s->back_color, true, &found);
    back = _nnPutShared(cur, s->back_color, found, back);
    NNS_MATERIAL_LOGIC* logic = _nnSharedLogic(src, copy, index, s->logic, &found);
    logic = _nnPutShared(cur, s->logic, found, logic);
    const size_t tex_bytes = s->texdesc != nullptr && s->texdesc_count > 0
                                 ? static_cast<size_t>(s->texdesc_count) * sizeof(NNS_TEXMAP_DESC)
                                 : 0;
    NNS_TEXMAP_DESC* tex = tex_bytes != 0 ? static_cast<NNS_TEXMAP_DESC*>(cur->put(s->texdesc, tex_bytes)) : nullptr;
    for (int t = 0; tex_bytes != 0 && t < s->texdesc_count; ++t) {
        const NNS_TEXMAP_DESC& st = s->texdesc[t];
        NNS_TEXMAP_COMBINE* combine = _nnPutOptional(cur, st.combine);
        const float* border = _nnPutOptional(cur, st.border_color, 16);
        NNS_TEXMAP_FILTER* filter = _nnPutOptional(cur, st.filter);
        NNS_TEXMAP_LOD* lod = _nnPutOptional(cur, st.lod);
        if (tex != nullptr) {
            tex[t].combine = combine;
            tex[t].border_color = border;
            tex[t].filter = filter;
            tex[t].lod = lod;
        }
    }
    if (d != nullptr) {
        d->color = front;
        d->back_color = back;
        d->logic = logic;
        d->texdesc = tex;
    }
}

// Reads n bytes of one vertex array, never past the end of the source's data
// block when the array lies inside it; the rest of the destination is zeroed.
void _nnCopyArrayBytes(void* dst, const NNS_VTXLIST_GL_DESC* src, const void* pointer, size_t n)
{
    // An interleaved array that starts inside a vertex runs past the block when whole strides are
    // read. With 96 bytes of data, stride 32, 3 vertices and an array at offset 12, n is 96 but
    // only 84 bytes are left, so the last 12 are zeroed. An array outside the block is read in
    // full, since its end is not known.
    size_t readable = n;
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* data = static_cast<const uint8_t*>(src->data);
    if (data != nullptr && src->data_size > 0 && p >= data && p < data + src->data_size) {
        const size_t left = static_cast<size_t>(data + src->data_size - p);
        if (left < readable)
            readable = left;
    }
    if (p != nullptr)
        std::memcpy(dst, p, readable);
    else
        readable = 0;
    std::memset(static_cast<uint8_t*>(dst) + readable, 0, n - readable);
}

// Descriptor, array descriptors, vertex bytes and matrix indices go in one after another. Unlike
// nnBindBufferVertexListGL, a bound source gets a buffer of its own here instead of sharing the
// name, and puts no vertex bytes into the block.
void _nnCopyGLVertexList(NNS_BLOCK_CURSOR* cur, const NNS_VTXLISTPTR* src, NNS_VTXLISTPTR* entry)
{
    const NNS_VTXLIST_GL_DESC* s = static_cast<const NNS_VTXLIST_GL_DESC*>(src->vtxlist);
    NNS_VTXLIST_GL_DESC* d = static_cast<NNS_VTXLIST_GL_DESC*>(cur->put(s, sizeof(NNS_VTXLIST_GL_DESC)));
    if (entry != nullptr)
        entry->vtxlist = d;
    const int arrays = s->arrays != nullptr && s->array_count > 0 ? s->array_count : 0;
    NNS_VTXARRAY_GL_DESC* a =
        static_cast<NNS_VTXARRAY_GL_DESC*>(cur->put(s->arrays, static_cast<size_t>(arrays) * sizeof(*a)));
    if (d != nullptr)
        d->arrays = arrays > 0 ? a : nullptr;
    if (src->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) {
        if (d != nullptr && s->buffer_name != 0)
            d->buffer_name = _nnDuplicateBufferGL(GL_ARRAY_BUFFER, s->buffer_name, static_cast<size_t>(s->data_size));
    } else {
        size_t total = 0;
        void* start = cur->here();
        for (int i = 0; i < arrays; ++i) {
            const size_t n = _nnArrayBytes(s, &s->arrays[i]);
            // here() and pos are used instead of put because the bytes must go through
            // _nnCopyArrayBytes, which knows how far the source may be read. The bytes up to
            // _nnRound4(n) are cleared as well, so the copy holds no leftover memory.
            void* block = cur->here();
            if (block != nullptr) {
                _nnCopyArrayBytes(block, s, s->arrays[i].pointer, n);
                std::memset(static_cast<uint8_t*>(block) + n, 0, _nnRound4(n) - n);
                a[i].pointer = block;
            }
            cur->pos += _nnRound4(n);
            total += _nnRound4(n);
        }
        // Interleaved arrays come apart: each gets its own block of whole strides, so three arrays
        // of 96 bytes take 288 even if they shared 96 in the source. data and data_size are
        // rewritten to cover these blocks.
        if (d != nullptr) {
            d->data = total != 0 ? start : nullptr;
            d->data_size = static_cast<int32_t>(total);
        }
    }
    const size_t mtx = s->matrices != nullptr && s->matrix_count > 0 ? static_cast<size_t>(s->matrix_count) * 2 : 0;
    uint16_t* m = static_cast<uint16_t*>(cur->put(s->matrices, mtx));
    cur->align();
    if (d != nullptr)
        d->matrices = mtx != 0 ? m : nullptr;
}

// Copies each of the four channels that has elements as count times size bytes. A channel without
// elements keeps the null it brought over with the descriptor.
void _nnCopyCommonVertexList(NNS_BLOCK_CURSOR* cur, const NNS_VTXLISTPTR* src, NNS_VTXLISTPTR* entry)
{
    const NNS_VTXLIST_COMMON_DESC* s = static_cast<const NNS_VTXLIST_COMMON_DESC*>(src->vtxlist);
    NNS_VTXLIST_COMMON_DESC* d = static_cast<NNS_VTXLIST_COMMON_DESC*>(cur->put(s, sizeof(*s)));
    if (entry != nullptr)
        entry->vtxlist = d;
    for (int c = 0; c < 4; ++c) {
        const NNS_VTXCHANNEL& ch = s->channel[c];
        if (ch.elements == nullptr)
            continue;
        const size_t n = ch.element_count > 0 && ch.element_size > 0
                             ? static_cast<size_t>(ch.element_count) * static_cast<size_t>(ch.element_size)
                             : 0;
        void* e = cur->put(ch.elements, n);
        cur->align();
        if (d != nullptr)
            d->channel[c].elements = e;
    }
}

void _nnCopyGLPrimitiveList(NNS_BLOCK_CURSOR* cur, const NNS_PRIMLISTPTR* src, NNS_PRIMLISTPTR* entry)
{
    const NNS_PRIMLIST_GL_DESC* s = static_cast<const NNS_PRIMLIST_GL_DESC*>(src->primlist);
    NNS_PRIMLIST_GL_DESC* d = static_cast<NNS_PRIMLIST_GL_DESC*>(cur->put(s, sizeof(*s)));
    if (entry != nullptr)
        entry->primlist = d;
    const size_t prims = s->prim_count > 0 ? static_cast<size_t>(s->prim_count) : 0;
    int32_t* counts = static_cast<int32_t*>(cur->put(s->index_counts, prims * 4));
    void** pointers = static_cast<void**>(cur->put(s->index_pointers, prims * 4));
    if (d != nullptr) {
        d->index_counts = prims != 0 ? counts : nullptr;
        d->index_pointers = prims != 0 ? pointers : nullptr;
    }
    const size_t bytes = s->data_size > 0 ? static_cast<size_t>(s->data_size) : 0;
    if (src->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT) {
        if (d != nullptr && s->buffer_name != 0)
            d->buffer_name = _nnDuplicateBufferGL(GL_ELEMENT_ARRAY_BUFFER, s->buffer_name, bytes);
        return;
    }
    void* data = cur->put(s->data, s->data != nullptr ? bytes : 0);
    cur->align();
    if (d == nullptr)
        return;
    d->data = s->data != nullptr ? data : nullptr;
    // Without a data block there is nothing to move, and the copy's pointers go on naming the
    // source's indices.
    if (s->data == nullptr)
        return;
    // The index pointers shift by one distance: data moved from 0x1000 to 0x5000 turns 0x1040 into
    // 0x5040. Unsigned arithmetic wraps, so this also works when the copy lies at a lower address.
    // It presumes that the pointers lie inside the data block.
    const uintptr_t delta = reinterpret_cast<uintptr_t>(data) - reinterpret_cast<uintptr_t>(s->data);
    for (size_t i = 0; i < prims; ++i)
        pointers[i] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointers[i]) + delta);
}

// Bytes for count vertices of k 16-bit indices each: 3 indices and 10 vertices take 60 bytes. Zero
// or negative input gives 0, which the callers turn into a null pointer.
size_t _nnIndexBytes(int k, long count)
{
    return k > 0 && count > 0 ? 2u * static_cast<size_t>(k) * static_cast<size_t>(count) : 0;
}

void _nnCopyCommonPrimitiveList(NNS_BLOCK_CURSOR* cur, const NNS_PRIMLISTPTR* src, NNS_PRIMLISTPTR* entry)
{
    // The type is compared whole here, not bit by bit. An unknown type takes no space and its
    // entry keeps the null from _nnPutEntries.
    switch (src->type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP: {
        const NNS_PRIMLIST_STRIP* s = static_cast<const NNS_PRIMLIST_STRIP*>(src->primlist);
        NNS_PRIMLIST_STRIP* d = static_cast<NNS_PRIMLIST_STRIP*>(cur->put(s, sizeof(*s)));
        const size_t strips = s->strip_count > 0 && s->strip_lengths != nullptr ? static_cast<size_t>(s->strip_count) : 0;
        // The number of indices follows from the sum of the strip lengths. Strips of 5 and 7 with
        // an index_stride of 2 need 4 bytes of lengths and 48 bytes of indices.
        long vertices = 0;
        for (size_t i = 0; i < strips; ++i)
            vertices += s->strip_lengths[i];
        uint16_t* lengths = static_cast<uint16_t*>(cur->put(s->strip_lengths, strips * 2));
        const size_t n = s->indices != nullptr ? _nnIndexBytes(s->index_stride, vertices) : 0;
        uint16_t* indices = static_cast<uint16_t*>(cur->put(s->indices, n));
        cur->align();
        if (d != nullptr) {
            d->strip_lengths = strips != 0 ? lengths : nullptr;
            d->indices = n != 0 ? indices : nullptr;
        }
        if (entry != nullptr)
            entry->primlist = d;
        break;
    }
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD: {
        const NNS_PRIMLIST_TRIANGLE* s = static_cast<const NNS_PRIMLIST_TRIANGLE*>(src->primlist);
        NNS_PRIMLIST_TRIANGLE* d = static_cast<NNS_PRIMLIST_TRIANGLE*>(cur->put(s, sizeof(*s)));
        // Quads use the triangle record too; only the corner count differs. Ten quads with an
        // index_stride of 2 take 2 * 2 * 40 = 160 bytes.
        const int corners = src->type == NNE_PRIMLISTTYPE_TRIANGLE ? 3 : 4;
        const size_t n = s->indices != nullptr ? _nnIndexBytes(s->index_stride, static_cast<long>(corners) * s->prim_count) : 0;
        uint16_t* indices = static_cast<uint16_t*>(cur->put(s->indices, n));
        cur->align();
        if (d != nullptr)
            d->indices = n != 0 ? indices : nullptr;
        if (entry != nullptr)
            entry->primlist = d;
        break;
    }
    case NNE_PRIMLISTTYPE_TRIQUAD: {
        const NNS_PRIMLIST_TRIQUAD* s = static_cast<const NNS_PRIMLIST_TRIQUAD*>(src->primlist);
        NNS_PRIMLIST_TRIQUAD* d = static_cast<NNS_PRIMLIST_TRIQUAD*>(cur->put(s, sizeof(*s)));
        // Triangles and quads are sized on their own but share index_stride: 2 triangles and 1
        // quad with stride 1 take 12 and 8 bytes, placed back to back.
        const size_t nt = s->triangles != nullptr ? _nnIndexBytes(s->index_stride, 3L * s->triangle_count) : 0;
        const size_t nq = s->quads != nullptr ? _nnIndexBytes(s->index_stride, 4L * s->quad_count) : 0;
        uint16_t* tris = static_cast<uint16_t*>(cur->put(s->triangles, nt));
        uint16_t* quads = static_cast<uint16_t*>(cur->put(s->quads, nq));
        cur->align();
        if (d != nullptr) {
            d->triangles = nt != 0 ? tris : nullptr;
            d->quads = nq != 0 ? quads : nullptr;
        }
        if (entry != nullptr)
            entry->primlist = d;
        break;
    }
    default:
        break;
    }
}

template <typename Entry>
Entry* _nnPutEntries(NNS_BLOCK_CURSOR* cur, const Entry* entries, int count)
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    // Each copied entry starts with its type and a null pointer, so a kind that the caller does
    // not handle ends up null instead of pointing into the source. The bind routines differ: they
    // copy entries whole and share such lists.
    Entry* copy = static_cast<Entry*>(cur->here());
    if (copy != nullptr) {
        for (size_t i = 0; i < n; ++i)
            copy[i] = {entries[i].type, nullptr};
    }
    cur->pos += n * sizeof(Entry);
    return copy;
}

}  // namespace

// An unknown type gives 0, which makes an array without a stride take no bytes.
int _nnGLTypeSize(uint32_t gl_type)
{
    switch (gl_type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_ARB:
        return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        return 4;
    case GL_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// A stride of 0 means tightly packed, as in the GL array calls: size 3 of GL_FLOAT gives 12. A
// negative stride is treated the same way.
int _nnArrayStride(const NNS_VTXARRAY_GL_DESC* array)
{
    if (array->stride > 0)
        return array->stride;
    const int packed = array->size * _nnGLTypeSize(array->data_type);
    return packed > 0 ? packed : 0;
}

// Counts a whole stride for the last vertex too, although its element may be shorter. Readers of
// interleaved data must allow for that, as _nnCopyArrayBytes does.
size_t _nnArrayBytes(const NNS_VTXLIST_GL_DESC* list, const NNS_VTXARRAY_GL_DESC* array)
{
    if (list->vertex_count <= 0)
        return 0;
    return static_cast<size_t>(list->vertex_count) * static_cast<size_t>(_nnArrayStride(array));
}

// Returns a new buffer that the caller owns. Both buffers are mapped at once through the same
// target, which works because a mapping stays with its buffer when another is bound.
uint32_t _nnDuplicateBufferGL(uint32_t target, uint32_t source, size_t size)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    if (size != 0) {
        void* dst = glMapBuffer(target, GL_WRITE_ONLY);
        glBindBuffer(target, source);
        const void* src = glMapBuffer(target, GL_READ_ONLY);
        if (dst != nullptr && src != nullptr)
            std::memcpy(dst, src, size);
        // The source is the one bound at this point, so it is unmapped first; the new buffer has
        // to be bound again for its own unmap.
        if (src != nullptr)
            glUnmapBuffer(target);
        glBindBuffer(target, name);
        if (dst != nullptr)
            glUnmapBuffer(target);
    }
    glBindBuffer(target, 0);
    return name;
}

// Runs in index order, which the sharing search relies on: when a material is copied, the earlier
// ones are already complete.
size_t nnCopyMaterialList(void* destination, const NNS_MATERIALPTR* entries, int count, uint32_t)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    NNS_MATERIALPTR* copy = _nnPutEntries(&cur, entries, count);
    for (int i = 0; i < count; ++i) {
        if (entries[i].material == nullptr)
            continue;
        if (entries[i].type & NNE_MATERIALTYPE_STDSHADER)
            _nnCopyStdMaterial(&cur, entries, copy, i);
        else if (entries[i].type & NNE_MATERIALTYPE_GLDESC)
            _nnCopyFixedMaterial(&cur, entries, copy, i);
    }
    return cur.pos;
}

size_t nnCopyVertexList(void* destination, const NNS_VTXLISTPTR* entries, int count, uint32_t)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    NNS_VTXLISTPTR* copy = _nnPutEntries(&cur, entries, count);
    for (int i = 0; i < count; ++i) {
        if (entries[i].vtxlist == nullptr)
            continue;
        NNS_VTXLISTPTR* e = copy != nullptr ? &copy[i] : nullptr;
        if (entries[i].type & NNE_VTXLISTTYPE_GL)
            _nnCopyGLVertexList(&cur, &entries[i], e);
        else if (entries[i].type & NNE_VTXLISTTYPE_COMMON_MASK)
            _nnCopyCommonVertexList(&cur, &entries[i], e);
    }
    return cur.pos;
}

size_t nnCopyPrimitiveList(void* destination, const NNS_PRIMLISTPTR* entries, int count, uint32_t)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    NNS_PRIMLISTPTR* copy = _nnPutEntries(&cur, entries, count);
    for (int i = 0; i < count; ++i) {
        if (entries[i].primlist == nullptr)
            continue;
        NNS_PRIMLISTPTR* e = copy != nullptr ? &copy[i] : nullptr;
        if (entries[i].type & NNE_PRIMLISTTYPE_GL)
            _nnCopyGLPrimitiveList(&cur, &entries[i], e);
        else
            _nnCopyCommonPrimitiveList(&cur, &entries[i], e);
    }
    return cur.pos;
}

// The subobject records go in as one array, followed by each one's mesh sets and texture indices
// in turn. Empty or missing tables become null, so the copy holds no pointers back to the source's
// tables.
size_t nnCopySubobjList(void* destination, const NNS_SUBOBJ* subobjects, int count, uint32_t)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    NNS_SUBOBJ* copy = static_cast<NNS_SUBOBJ*>(cur.put(subobjects, n * sizeof(NNS_SUBOBJ)));
    for (size_t i = 0; i < n; ++i) {
        const NNS_SUBOBJ& s = subobjects[i];
        const size_t ms = s.meshsets != nullptr && s.meshset_count > 0 ? static_cast<size_t>(s.meshset_count) : 0;
        NNS_MESHSET* meshsets = static_cast<NNS_MESHSET*>(cur.put(s.meshsets, ms * sizeof(NNS_MESHSET)));
        const size_t ti = s.texture_indices != nullptr && s.texture_index_count > 0
                              ? static_cast<size_t>(s.texture_index_count)
                              : 0;
        int32_t* textures = static_cast<int32_t*>(cur.put(s.texture_indices, ti * 4));
        if (copy != nullptr) {
            copy[i].meshsets = ms != 0 ? meshsets : nullptr;
            copy[i].texture_indices = ti != 0 ? textures : nullptr;
        }
    }
    return cur.pos;
}

// Runs the full copy with no destination, so it counts what nnCopyObject will write.
size_t nnCalcObjectSize(const NNS_OBJECT* object)
{
    return nnCopyObject(nullptr, object, 0);
}

size_t nnCopyObject(void* destination, const NNS_OBJECT* object, uint32_t)
{
    return _nnCopyObjectWith(destination, object, NNE_OBJTYPE_COPY, nnCopyVertexList, nnCopyPrimitiveList, 0);
}

void _nnPutMaterialList(NNS_BLOCK_CURSOR* cur, NNS_OBJECT* d, const NNS_OBJECT* object)
{
    void* at = cur->here();
    // The nested routine starts its own cursor at this place and returns its bytes; with a null
    // place it only measures. The count in the object stays as in the source even when the pointer
    // becomes null.
    cur->pos += nnCopyMaterialList(at, object->materials, object->materials != nullptr ? object->material_count : 0);
    if (d != nullptr)
        d->materials = cur->here() != at ? static_cast<NNS_MATERIALPTR*>(at) : nullptr;
}

void _nnPutNodesAndSubobjects(NNS_BLOCK_CURSOR* cur, NNS_OBJECT* d, const NNS_OBJECT* object)
{
    const size_t nodes = object->nodes != nullptr && object->node_count > 0 ? static_cast<size_t>(object->node_count) : 0;
    void* at = cur->put(object->nodes, nodes * sizeof(NNS_NODE));
    if (d != nullptr)
        d->nodes = nodes != 0 ? static_cast<NNS_NODE*>(at) : nullptr;
    at = cur->here();
    cur->pos += nnCopySubobjList(at, object->subobjs, object->subobjs != nullptr ? object->subobj_count : 0);
    if (d != nullptr)
        d->subobjs = cur->here() != at ? static_cast<NNS_SUBOBJ*>(at) : nullptr;
}

// Common walk for plain and bound copies: object record, materials, vertex lists, primitive lists,
// nodes, subobjects. The two list routines come in as callbacks and must use the same number of
// bytes for a null destination as for a real one, as each section starts where the last one ended.
size_t _nnCopyObjectWith(void* destination, const NNS_OBJECT* object, uint32_t type_bits, NNS_COPY_VTXLIST_FUNC vtx,
                         NNS_COPY_PRIMLIST_FUNC prim, uint32_t flags)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    NNS_OBJECT* d = static_cast<NNS_OBJECT*>(cur.put(object, sizeof(NNS_OBJECT)));
    if (d != nullptr)
        d->type |= type_bits;
    _nnPutMaterialList(&cur, d, object);
    void* at = cur.here();
    cur.pos += vtx(at, object->vtxlists, object->vtxlists != nullptr ? object->vtxlist_count : 0, flags);
    if (d != nullptr)
        d->vtxlists = cur.here() != at ? static_cast<NNS_VTXLISTPTR*>(at) : nullptr;
    at = cur.here();
    cur.pos += prim(at, object->primlists, object->primlists != nullptr ? object->primlist_count : 0, flags);
    if (d != nullptr)
        d->primlists = cur.here() != at ? static_cast<NNS_PRIMLISTPTR*>(at) : nullptr;
    _nnPutNodesAndSubobjects(&cur, d, object);
    return cur.pos;
}
