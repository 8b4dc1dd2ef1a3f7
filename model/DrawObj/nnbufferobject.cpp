// Buffer objects: uploads, the bound copy and deletion.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nnbufferobject.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/DrawObj/nncopyobject.h"
#include "model/DrawObj/nndrawcommon.h"

namespace {

// Both object-level binds pass their flags through here. An object with type bit 0x40 that is not
// itself a copy gets NNE_BINDBUFFER_REPACK even when the caller left it out; a copy keeps the
// caller's flags.
uint32_t _nnAdjustFlags(const NNS_OBJECT* object, uint32_t flags)
{
    if ((object->type & 0x40) && !(object->type & NNE_OBJTYPE_COPY))
        flags |= NNE_BINDBUFFER_REPACK;
    return flags;
}

// True when every array of the list lies inside its data block, so the block
// can go over as it is and the arrays become offsets into it.
bool _nnArraysInsideData(const NNS_VTXLIST_GL_DESC* list)
{
    const uint8_t* data = static_cast<const uint8_t*>(list->data);
    if (data == nullptr || list->data_size <= 0)
        return false;
    // Only the start of each array is tested, not its end. One array outside the block fails the
    // whole list.
    for (int i = 0; i < list->array_count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(list->arrays[i].pointer);
        if (p < data || p >= data + list->data_size)
            return false;
    }
    return true;
}

// Buffer size when each array gets a block of its own. The padding from _nnRound4 must match the
// step in _nnUploadVertexList, or the last arrays would run past the buffer.
size_t _nnRepackedSize(const NNS_VTXLIST_GL_DESC* list)
{
    size_t total = 0;
    for (int i = 0; i < list->array_count; ++i)
        total += _nnRound4(_nnArrayBytes(list, &list->arrays[i]));
    return total;
}

// Fills the buffer bound to GL_ARRAY_BUFFER from src's arrays and turns dst's
// descriptors into offsets; dst and src may be the same list. A list whose arrays are not inside its data block is
// re-packed, and a re-packed buffer is never smaller than its arrays.
void _nnUploadVertexList(NNS_VTXLIST_GL_DESC* dst, const NNS_VTXLIST_GL_DESC* src, bool repack)
{
    // One upload of the whole block keeps the layout, interleaving included. With data at 0x1000,
    // an array at 0x100C gets offset 12. Each pointer is read before it is overwritten, which is
    // what lets dst and src be the same list.
    if (!repack && _nnArraysInsideData(src)) {
        const uint8_t* data = static_cast<const uint8_t*>(src->data);
        glBufferData(GL_ARRAY_BUFFER, src->data_size, data, GL_STATIC_DRAW);
        for (int i = 0; i < src->array_count; ++i) {
            const uint8_t* p = static_cast<const uint8_t*>(src->arrays[i].pointer);
            dst->arrays[i].pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(p - data));
        }
        return;
    }
    size_t size = _nnRepackedSize(src);
    // The larger size wins: arrays that need 64 bytes in a list whose data_size is 80 give an
    // 80-byte buffer.
    if (src->data_size > 0 && static_cast<size_t>(src->data_size) > size)
        size = static_cast<size_t>(src->data_size);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    uint8_t* out = size != 0 ? static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) : nullptr;
    size_t offset = 0;
    // Offsets are handed out in array order, so blocks of 40 and 24 bytes start at 0 and 40. The
    // stride needs no change, since whole strides are copied.
    for (int i = 0; i < src->array_count; ++i) {
        const size_t n = _nnArrayBytes(src, &src->arrays[i]);
        if (out != nullptr && n != 0)
            std::memcpy(out + offset, src->arrays[i].pointer, n);
        dst->arrays[i].pointer = reinterpret_cast<void*>(offset);
        offset += _nnRound4(n);
    }
    if (out != nullptr)
        glUnmapBuffer(GL_ARRAY_BUFFER);
}

size_t _nnIndexTypeSize(uint32_t type)
{
    return type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_BYTE ? 1 : 2;
}

// Fills the buffer bound to GL_ELEMENT_ARRAY_BUFFER from src's index data and
// turns dst's first-index pointers into offsets. Primitives whose indices lie
// outside the data block are packed one after another instead.
void _nnUploadPrimitiveList(NNS_PRIMLIST_GL_DESC* dst, const NNS_PRIMLIST_GL_DESC* src)
{
    const uint8_t* data = static_cast<const uint8_t*>(src->data);
    bool inside = data != nullptr && src->data_size > 0;
    for (int i = 0; inside && i < src->prim_count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(src->index_pointers[i]);
        inside = p >= data && p < data + src->data_size;
    }
    if (inside) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, src->data_size, data, GL_STATIC_DRAW);
        for (int i = 0; i < src->prim_count; ++i) {
            const uint8_t* p = static_cast<const uint8_t*>(src->index_pointers[i]);
            dst->index_pointers[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(p - data));
        }
        return;
    }
    const size_t unit = _nnIndexTypeSize(src->index_type);
    // No padding is needed between primitives, since each run is a whole number of indices of one
    // type. Counts of 6 and 9 with two-byte indices give 30 bytes and offsets 0 and 12. A count of
    // zero or less adds nothing but still receives the current offset.
    size_t total = 0;
    for (int i = 0; i < src->prim_count; ++i)
        total += src->index_counts[i] > 0 ? static_cast<size_t>(src->index_counts[i]) * unit : 0;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
    size_t offset = 0;
    for (int i = 0; i < src->prim_count; ++i) {
        const size_t n = src->index_counts[i] > 0 ? static_cast<size_t>(src->index_counts[i]) * unit : 0;
        if (n != 0)
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(n),
                            src->index_pointers[i]);
        dst->index_pointers[i] = reinterpret_cast<void*>(offset);
        offset += n;
    }
}

bool _nnDeformable(const NNS_VTXLIST_GL_DESC* list)
{
    return (list->type & (NNE_VTXTYPE_WEIGHT | NNE_VTXTYPE_MTXIDX)) != 0;
}

// A deformable list of the bound copy that keeps its data in the block.
void _nnKeepVertexData(NNS_BLOCK_CURSOR* cur, NNS_VTXLIST_GL_DESC* d, const NNS_VTXLISTPTR* src_entry, bool repack)
{
    // An unbound list whose arrays lie in its block is copied as one piece, and the array pointers
    // move by the same distance. A list that is re-packed, bound or scattered gets one block per
    // array instead. Both ways advance the cursor equally whether d is null or not, so the
    // measured size fits.
    const NNS_VTXLIST_GL_DESC* s = static_cast<const NNS_VTXLIST_GL_DESC*>(src_entry->vtxlist);
    const bool bound = (src_entry->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) != 0;
    if (!repack && !bound && _nnArraysInsideData(s)) {
        const uint8_t* data = static_cast<const uint8_t*>(s->data);
        uint8_t* copy = static_cast<uint8_t*>(cur->put(data, static_cast<size_t>(s->data_size)));
        cur->align();
        if (d != nullptr) {
            d->data = copy;
            for (int i = 0; i < s->array_count; ++i)
                d->arrays[i].pointer = copy + (static_cast<const uint8_t*>(s->arrays[i].pointer) - data);
        }
        return;
    }
    uint8_t* base = nullptr;
    // For a bound source the array pointers are offsets, so its buffer has to be mapped for
    // reading; for an unbound one base stays null and the pointers serve as addresses. The
    // measuring pass has no d and maps nothing.
    const bool mapped = d != nullptr && _nnMapVertexListGL(src_entry, GL_READ_ONLY, &base);
    void* start = cur->here();
    size_t total = 0;
    for (int i = 0; i < s->array_count; ++i) {
        const size_t n = _nnArrayBytes(s, &s->arrays[i]);
        void* block = cur->put(nullptr, _nnRound4(n));
        if (block != nullptr) {
            // Zeroing first gives the padding a defined value and leaves zeros in the array when a
            // bound source could not be mapped.
            std::memset(block, 0, _nnRound4(n));
            if (mapped || !bound)
                std::memcpy(block, _nnOffsetPointer(base, s->arrays[i].pointer), n);
            d->arrays[i].pointer = block;
        }
        total += _nnRound4(n);
    }
    if (mapped)
        _nnUnmapVertexListGL(src_entry, base);
    if (d != nullptr) {
        d->data = total != 0 ? start : nullptr;
        d->data_size = static_cast<int32_t>(total);
    }
}

// Fits nnBindBufferPrimitiveListGL to the callback type that _nnCopyObjectWith expects; index
// lists have no use for the flags.
size_t _nnBindPrimitiveLists(void* destination, const NNS_PRIMLISTPTR* entries, int count, uint32_t)
{
    return nnBindBufferPrimitiveListGL(destination, entries, count);
}

}  // namespace

// True with a null base is a success: the entry is not bound and its array pointers are plain
// addresses. Callers must test the result, not the base.
bool _nnMapVertexListGL(const NNS_VTXLISTPTR* entry, uint32_t access, uint8_t** base)
{
    *base = nullptr;
    if (!(entry->type & NNE_VTXLISTTYPE_BUFFER_OBJECT))
        return true;
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(entry->vtxlist);
    if (list->buffer_name == 0)
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
    *base = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, access));
    // The mapping belongs to the buffer, not to the binding point, so it survives this unbind.
    // _nnUnmapVertexListGL has to bind the same buffer again before it can release it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return *base != nullptr;
}

void _nnUnmapVertexListGL(const NNS_VTXLISTPTR* entry, const uint8_t* base)
{
    if (base == nullptr)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<const NNS_VTXLIST_GL_DESC*>(entry->vtxlist)->buffer_name);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Rewrites the descriptors in place: afterwards array and index pointers are buffer offsets, and
// the bound bit in each entry's type is what tells readers so. The data pointers still name the
// client memory.
void nnBindBufferObjectDirectGL(NNS_OBJECT* object, uint32_t flags)
{
    if (object->type & NNE_OBJTYPE_NO_BUFFER_OBJECT)
        return;
    flags = _nnAdjustFlags(object, flags);
    for (int i = 0; object->vtxlists != nullptr && i < object->vtxlist_count; ++i) {
        NNS_VTXLISTPTR* e = &object->vtxlists[i];
        if (!(e->type & NNE_VTXLISTTYPE_GL) || e->vtxlist == nullptr)
            continue;
        NNS_VTXLIST_GL_DESC* list = static_cast<NNS_VTXLIST_GL_DESC*>(e->vtxlist);
        // Either a buffer name or the bound bit marks a list as done. Uploading it again would
        // take its offsets for addresses.
        if (list->buffer_name == 0 && !(e->type & NNE_VTXLISTTYPE_BUFFER_OBJECT)) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            list->buffer_name = name;
            glBindBuffer(GL_ARRAY_BUFFER, name);
            _nnUploadVertexList(list, list, (flags & NNE_BINDBUFFER_REPACK) != 0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        e->type |= NNE_VTXLISTTYPE_BUFFER_OBJECT;
    }
    for (int i = 0; object->primlists != nullptr && i < object->primlist_count; ++i) {
        NNS_PRIMLISTPTR* e = &object->primlists[i];
        if (!(e->type & NNE_PRIMLISTTYPE_GL) || e->primlist == nullptr)
            continue;
        NNS_PRIMLIST_GL_DESC* list = static_cast<NNS_PRIMLIST_GL_DESC*>(e->primlist);
        if (list->buffer_name == 0 && !(e->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT)) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            list->buffer_name = name;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            _nnUploadPrimitiveList(list, list);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        e->type |= NNE_PRIMLISTTYPE_BUFFER_OBJECT;
    }
    object->type |= NNE_OBJTYPE_BUFFER_OBJECT;
}

// Lays out the entries first, then for each GL list its descriptor, its arrays, kept vertex data
// if any, and its matrix indices. With a null destination the cursor only advances, and the GL
// calls sit behind tests of d, so measuring creates no buffers.
size_t nnBindBufferVertexListGL(void* destination, const NNS_VTXLISTPTR* entries, int count, uint32_t flags)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    NNS_VTXLISTPTR* copy = static_cast<NNS_VTXLISTPTR*>(cur.put(entries, n * sizeof(NNS_VTXLISTPTR)));
    for (size_t i = 0; i < n; ++i) {
        const NNS_VTXLISTPTR* e = &entries[i];
        if (!(e->type & NNE_VTXLISTTYPE_GL) || e->vtxlist == nullptr)
            continue;  // other lists stay shared with the source
        const NNS_VTXLIST_GL_DESC* s = static_cast<const NNS_VTXLIST_GL_DESC*>(e->vtxlist);
        NNS_VTXLIST_GL_DESC* d = static_cast<NNS_VTXLIST_GL_DESC*>(cur.put(s, sizeof(*s)));
        const size_t arrays = s->array_count > 0 ? static_cast<size_t>(s->array_count) : 0;
        NNS_VTXARRAY_GL_DESC* a =
            static_cast<NNS_VTXARRAY_GL_DESC*>(cur.put(s->arrays, arrays * sizeof(NNS_VTXARRAY_GL_DESC)));
        if (d != nullptr) {
            copy[i].vtxlist = d;
            d->arrays = arrays != 0 ? a : nullptr;
        }
        if ((flags & NNE_BINDBUFFER_KEEP_DEFORMABLE) && _nnDeformable(s)) {
            _nnKeepVertexData(&cur, d, e, (flags & NNE_BINDBUFFER_REPACK) != 0);
            // The kept list holds addresses into this block, so it must not carry the source's
            // buffer name or bound bit.
            if (d != nullptr) {
                d->buffer_name = 0;
                copy[i].type &= ~NNE_VTXLISTTYPE_BUFFER_OBJECT;
            }
        } else if (d != nullptr) {
            // A source that is already bound is not uploaded again: the copied descriptor keeps
            // the same buffer name, and both lists then share one buffer.
            if (d->buffer_name == 0 && !(e->type & NNE_VTXLISTTYPE_BUFFER_OBJECT)) {
                GLuint name = 0;
                glGenBuffers(1, &name);
                d->buffer_name = name;
                glBindBuffer(GL_ARRAY_BUFFER, name);
                _nnUploadVertexList(d, s, (flags & NNE_BINDBUFFER_REPACK) != 0);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
            copy[i].type |= NNE_VTXLISTTYPE_BUFFER_OBJECT;
        }
        const size_t mtx = s->matrices != nullptr && s->matrix_count > 0 ? static_cast<size_t>(s->matrix_count) * 2 : 0;
        uint16_t* m = static_cast<uint16_t*>(cur.put(s->matrices, mtx));
        // An odd count of two-byte indices would leave the cursor off a four-byte boundary, for
        // instance 3 indices in 6 bytes, with the next descriptor to follow.
        cur.align();
        if (d != nullptr)
            d->matrices = mtx != 0 ? m : nullptr;
    }
    return cur.pos;
}

size_t nnBindBufferPrimitiveListGL(void* destination, const NNS_PRIMLISTPTR* entries, int count)
{
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    NNS_PRIMLISTPTR* copy = static_cast<NNS_PRIMLISTPTR*>(cur.put(entries, n * sizeof(NNS_PRIMLISTPTR)));
    for (size_t i = 0; i < n; ++i) {
        const NNS_PRIMLISTPTR* e = &entries[i];
        if (!(e->type & NNE_PRIMLISTTYPE_GL) || e->primlist == nullptr)
            continue;  // other lists stay shared with the source
        const NNS_PRIMLIST_GL_DESC* s = static_cast<const NNS_PRIMLIST_GL_DESC*>(e->primlist);
        NNS_PRIMLIST_GL_DESC* d = static_cast<NNS_PRIMLIST_GL_DESC*>(cur.put(s, sizeof(*s)));
        const size_t prims = s->prim_count > 0 ? static_cast<size_t>(s->prim_count) : 0;
        int32_t* counts = static_cast<int32_t*>(cur.put(s->index_counts, prims * 4));
        // Four bytes per pointer, so the layout relies on 32-bit pointers.
        void** pointers = static_cast<void**>(cur.put(s->index_pointers, prims * 4));
        if (d == nullptr)
            continue;
        copy[i].type |= NNE_PRIMLISTTYPE_BUFFER_OBJECT;
        copy[i].primlist = d;
        d->index_counts = prims != 0 ? counts : nullptr;
        d->index_pointers = prims != 0 ? pointers : nullptr;
        // The upload reads s, whose pointers are still addresses, and writes offsets only into d's
        // own pointer array; the source's list is left as it was.
        if (d->buffer_name == 0 && !(e->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT)) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            d->buffer_name = name;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            _nnUploadPrimitiveList(d, s);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    }
    return cur.pos;
}

// An object that refuses buffers gets a plain full copy. Any other takes the same walk as
// nnCopyObject with the two list routines swapped, and its type gains both the copy and the bound
// bit.
size_t nnBindBufferObjectGL(void* destination, const NNS_OBJECT* object, uint32_t flags)
{
    if (object->type & NNE_OBJTYPE_NO_BUFFER_OBJECT)
        return nnCopyObject(destination, object, 0);
    return _nnCopyObjectWith(destination, object, NNE_OBJTYPE_COPY | NNE_OBJTYPE_BUFFER_OBJECT,
                             nnBindBufferVertexListGL, _nnBindPrimitiveLists, _nnAdjustFlags(object, flags));
}

// Must be called with the flags of the later bind, since kept deformable lists add their vertex
// data to the size.
size_t nnCalcBindBufferObjectSizeGL(const NNS_OBJECT* object, uint32_t flags)
{
    return nnBindBufferObjectGL(nullptr, object, flags);
}

// Only GL lists with the bound bit are touched. The name is cleared so a second call deletes
// nothing, but the bound bit stays, as the pointers are still offsets. Where a bound copy shares a
// name with its source, deleting through one ends the buffer for the other.
void nnDeleteBufferObjectGL(NNS_OBJECT* object)
{
    for (int i = 0; object->vtxlists != nullptr && i < object->vtxlist_count; ++i) {
        NNS_VTXLISTPTR* e = &object->vtxlists[i];
        if ((e->type & (NNE_VTXLISTTYPE_GL | NNE_VTXLISTTYPE_BUFFER_OBJECT)) !=
                (NNE_VTXLISTTYPE_GL | NNE_VTXLISTTYPE_BUFFER_OBJECT) ||
            e->vtxlist == nullptr)
            continue;
        NNS_VTXLIST_GL_DESC* list = static_cast<NNS_VTXLIST_GL_DESC*>(e->vtxlist);
        GLuint name = list->buffer_name;
        if (name != 0)
            glDeleteBuffers(1, &name);
        list->buffer_name = 0;
    }
    for (int i = 0; object->primlists != nullptr && i < object->primlist_count; ++i) {
        NNS_PRIMLISTPTR* e = &object->primlists[i];
        if ((e->type & (NNE_PRIMLISTTYPE_GL | NNE_PRIMLISTTYPE_BUFFER_OBJECT)) !=
                (NNE_PRIMLISTTYPE_GL | NNE_PRIMLISTTYPE_BUFFER_OBJECT) ||
            e->primlist == nullptr)
            continue;
        NNS_PRIMLIST_GL_DESC* list = static_cast<NNS_PRIMLIST_GL_DESC*>(e->primlist);
        GLuint name = list->buffer_name;
        if (name != 0)
            glDeleteBuffers(1, &name);
        list->buffer_name = 0;
    }
}
