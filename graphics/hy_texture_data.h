// Reading texture data (a run of DDS-bearing chunks) and texture table
// chunks ("HTTB") in memory, every read checked against the size the caller
// gives. No GL calls and no allocation.
#pragma once

#include <cstdint>

#include "graphics/hy_nn_texture_dds.h"

enum HyTextureDataResult : int {
    HY_TEXTURE_DATA_OK = 1,
    HY_TEXTURE_DATA_BAD_TAG = -1,    // the first tag is none of the texture-data tags
    HY_TEXTURE_DATA_NO_CHUNK = -2,   // no texture chunk where the data needs one
    HY_TEXTURE_DATA_BAD_COUNT = -3,  // a negative "PVMH" count
};

// Number of textures the data announces (*count) and, when it is above 0,
// the offset of the first texture chunk (*first).
HyTextureDataResult _hyTextureDataReadHead(const void* data, unsigned size, int* count, unsigned* first);
// Offset of the chunk after the texture chunk at offset; NO_CHUNK when the
// chunk's header or the next chunk's header lies outside size.
HyTextureDataResult _hyTextureDataNextChunk(const void* data, unsigned size, unsigned offset, unsigned* next);

enum HyTextureTableResult : int {
    HY_TEXTURE_TABLE_OK = 1,
    HY_TEXTURE_TABLE_BAD_TAG = -1,   // not "HTTB"
    HY_TEXTURE_TABLE_OUTSIDE = -2,   // the table lies outside the chunk or the memory
};

// The slot references of an "HTTB" chunk: *count and the first of the
// little-endian 32-bit references (*refs, read with _hyTextureTableRef).
HyTextureTableResult _hyTextureTableRead(const void* chunk, unsigned size, unsigned* count, const uint8_t** refs);
uint32_t _hyTextureTableRef(const uint8_t* refs, unsigned i);

// A reference below this selects a slot of the base texture; from it on,
// bits 16-23 pick a common texture and bits 0-15 its slot.
constexpr uint32_t HY_TEXTURE_TABLE_COMMON = 0x01000000;
