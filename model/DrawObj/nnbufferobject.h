// Buffer objects: moves an object's vertex and index data into GL buffers,
// in place or in a light copy whose bulky data stays with the source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"

// Bind flags.
enum : uint32_t {
    NNE_BINDBUFFER_KEEP_DEFORMABLE = 0x1,  // bound copy: weighted lists keep their data in the block
    NNE_BINDBUFFER_REPACK = 0x2,           // each array stored as its own block
};

// Binds the object's own GL vertex and primitive lists in place. Lists that
// already have buffers are not uploaded again.
void nnBindBufferObjectDirectGL(NNS_OBJECT* object, uint32_t flags);
// Builds the bound copy of object in destination and returns the bytes used;
// null measures and makes no GL call.
size_t nnBindBufferObjectGL(void* destination, const NNS_OBJECT* object, uint32_t flags);
size_t nnCalcBindBufferObjectSizeGL(const NNS_OBJECT* object, uint32_t flags);
size_t nnBindBufferVertexListGL(void* destination, const NNS_VTXLISTPTR* entries, int count, uint32_t flags);
size_t nnBindBufferPrimitiveListGL(void* destination, const NNS_PRIMLISTPTR* entries, int count);
// Deletes the buffers of the object's bound lists and clears their names.
void nnDeleteBufferObjectGL(NNS_OBJECT* object);

// Shared with the pliable and morph modules: the base that a GL list's array
// pointers are read from: its buffer mapped with access (GL_READ_ONLY ...)
// when the entry says it is bound, else null for addresses. False when a
// bound list has no buffer or its mapping fails.
bool _nnMapVertexListGL(const NNS_VTXLISTPTR* entry, uint32_t access, uint8_t** base);
// Releases what _nnMapVertexListGL mapped.
void _nnUnmapVertexListGL(const NNS_VTXLISTPTR* entry, const uint8_t* base);
