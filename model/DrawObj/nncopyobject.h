// Object copies: a self-contained duplicate of a model object and of its
// lists in one caller block. Every call measures with a null destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/DrawObj/nnobject.h"

// Bytes nnCopyObject needs for object.
size_t nnCalcObjectSize(const NNS_OBJECT* object);
// Writes the copy of object into destination (at least 4-byte aligned) and
// returns the bytes written; with a null destination writes nothing, makes no
// GL call and returns the bytes it would write. flags is reserved (0).
size_t nnCopyObject(void* destination, const NNS_OBJECT* object, uint32_t flags = 0);
// Each writes its entry array at destination, the records after it, and
// returns the total; null measures. The last argument is reserved.
size_t nnCopyMaterialList(void* destination, const NNS_MATERIALPTR* entries, int count, uint32_t flags = 0);
size_t nnCopyVertexList(void* destination, const NNS_VTXLISTPTR* entries, int count, uint32_t flags = 0);
size_t nnCopyPrimitiveList(void* destination, const NNS_PRIMLISTPTR* entries, int count, uint32_t flags = 0);
size_t nnCopySubobjList(void* destination, const NNS_SUBOBJ* subobjects, int count, uint32_t flags = 0);

// Shared with the buffer-object, pliable and morph modules.
inline size_t _nnRound4(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// The running position in a caller block; base null while measuring.
struct NNS_BLOCK_CURSOR {
    uint8_t* base;
    size_t pos;

    bool writing() const { return base != nullptr; }
    void* here() const { return base != nullptr ? base + pos : nullptr; }
    // Reserves n bytes, copied from src when writing and src is not null.
    void* put(const void* src, size_t n)
    {
        void* p = here();
        if (p != nullptr && src != nullptr && n != 0)
            std::memcpy(p, src, n);
        pos += n;
        return p;
    }
    void align() { pos = _nnRound4(pos); }
};

// The object copy with its vertex and primitive lists written by the given
// list copiers and type_bits added to the copy's type word.
typedef size_t (*NNS_COPY_VTXLIST_FUNC)(void* destination, const NNS_VTXLISTPTR* entries, int count, uint32_t flags);
typedef size_t (*NNS_COPY_PRIMLIST_FUNC)(void* destination, const NNS_PRIMLISTPTR* entries, int count, uint32_t flags);
// The copy's material list, and its nodes and subobjects, at the cursor; d
// (null while measuring) points at them.
void _nnPutMaterialList(NNS_BLOCK_CURSOR* cur, NNS_OBJECT* d, const NNS_OBJECT* object);
void _nnPutNodesAndSubobjects(NNS_BLOCK_CURSOR* cur, NNS_OBJECT* d, const NNS_OBJECT* object);
size_t _nnCopyObjectWith(void* destination, const NNS_OBJECT* object, uint32_t type_bits,
                         NNS_COPY_VTXLIST_FUNC vtx, NNS_COPY_PRIMLIST_FUNC prim, uint32_t flags);
// Bytes of one component of a GL component type (0 for an unknown type).
int _nnGLTypeSize(uint32_t gl_type);
// The distance between vertices of an array: its stride, or the packed size
// of one vertex when the stride is 0 (as GL reads it).
int _nnArrayStride(const NNS_VTXARRAY_GL_DESC* array);
// Bytes of one array of a list: vertex count x stride.
size_t _nnArrayBytes(const NNS_VTXLIST_GL_DESC* list, const NNS_VTXARRAY_GL_DESC* array);
// A new buffer on target holding the first size bytes of buffer source,
// copied through write-only and read-only mappings. Leaves target unbound.
uint32_t _nnDuplicateBufferGL(uint32_t target, uint32_t source, size_t size);
