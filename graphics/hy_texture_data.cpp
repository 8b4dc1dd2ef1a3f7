/*
 * Finds its way through texture data and "HTTB" tables by byte offsets, without copying or
 * changing them. A caller first asks _hyTextureDataReadHead for the count and the first texture
 * chunk, then steps on with _hyTextureDataNextChunk; tables take the separate path of
 * _hyTextureTableRead followed by _hyTextureTableRef. Offsets are added up in 64 bits, so a huge
 * size word fails the comparison with size instead of wrapping past it.
 */
#include "graphics/hy_texture_data.h"

#include <cstddef>
#include <cstring>

namespace {

// Puts the first character in the top byte, as _readTag does, so tags compare equal on any host
// byte order: "DDS " is 0x44445320.
constexpr uint32_t _tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

const uint32_t TAG_DDS = _tag("DDS ");
const uint32_t TAG_DSCK = _tag("DSCK");
const uint32_t TAG_PVRT = _tag("PVRT");
const uint32_t TAG_GBIX = _tag("GBIX");
const uint32_t TAG_DDM = _tag("DDM ");
const uint32_t TAG_PVMH = _tag("PVMH");
const uint32_t TAG_DSFN = _tag("DSFN");
const uint32_t TAG_HTTB = _tag("HTTB");

const unsigned CHUNK_HEADER = 8;
const unsigned COUNT_OFFSET = 10;
const unsigned TABLE_HEADER = 12;

uint32_t _readTag(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

uint32_t _readWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// Offset of the chunk after the one at offset, or 0 when it would lie
// outside size (a chunk's header must fit before its size is read).
uint64_t _nextOffset(const uint8_t* p, unsigned size, uint64_t offset) {
    if (offset + CHUNK_HEADER > size) {
        return 0;
    }
    // The size word leaves out the 8 header bytes and is rounded down to a multiple of 4: size 30
    // at offset 0 leads to 36.
    return offset + CHUNK_HEADER + (_readWord(p + offset + 4) & ~3u);
}

}  // namespace

HyTextureDataResult _hyTextureDataReadHead(const void* data, unsigned size, int* count, unsigned* first) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    *count = 0;
    *first = 0;
    if (p == nullptr || size < 4) {
        return HY_TEXTURE_DATA_BAD_TAG;
    }
    const uint32_t tag = _readTag(p);
    int n;
    if (tag == TAG_DDS || tag == TAG_DSCK || tag == TAG_PVRT) {
        *count = 1;
        return HY_TEXTURE_DATA_OK;
    }
    if (tag == TAG_GBIX) {
        n = 1;
    } else if (tag == TAG_DDM || tag == TAG_PVMH) {
        if (size < COUNT_OFFSET + 2) {
            return HY_TEXTURE_DATA_NO_CHUNK;
        }
        uint16_t word;
        std::memcpy(&word, p + COUNT_OFFSET, sizeof(word));
        // The same 16 bits read differently by tag: 0xFFFF is 65535 textures for "DDM " but -1,
        // and so refused, for "PVMH".
        n = tag == TAG_DDM ? int(word) : int(int16_t(word));
        if (n < 0) {
            return HY_TEXTURE_DATA_BAD_COUNT;
        }
    } else {
        return HY_TEXTURE_DATA_BAD_TAG;
    }
    *count = n;
    if (n == 0) {
        return HY_TEXTURE_DATA_OK;
    }
    uint64_t offset = 0;
    // Starts at the container's own chunk and steps over the known non-texture chunks. Each step
    // moves on by at least 8 bytes, so the loop ends.
    while (offset + CHUNK_HEADER <= size) {
        const uint32_t at = _readTag(p + offset);
        if (at == TAG_DSCK || at == TAG_PVRT) {
            *first = unsigned(offset);
            return HY_TEXTURE_DATA_OK;
        }
        if (at != TAG_DDM && at != TAG_DSFN && at != TAG_GBIX && at != TAG_PVMH) {
            break;
        }
        offset = _nextOffset(p, size, offset);
    }
    *count = 0;
    return HY_TEXTURE_DATA_NO_CHUNK;
}

HyTextureDataResult _hyTextureDataNextChunk(const void* data, unsigned size, unsigned offset, unsigned* next) {
    const uint64_t at = _nextOffset(static_cast<const uint8_t*>(data), size, offset);
    // 0 means that the current chunk's header did not fit; the second test covers the next one's.
    if (at == 0 || at + CHUNK_HEADER > size) {
        return HY_TEXTURE_DATA_NO_CHUNK;
    }
    *next = unsigned(at);
    return HY_TEXTURE_DATA_OK;
}

HyTextureTableResult _hyTextureTableRead(const void* chunk, unsigned size, unsigned* count, const uint8_t** refs) {
    const uint8_t* p = static_cast<const uint8_t*>(chunk);
    *count = 0;
    *refs = nullptr;
    if (p == nullptr || size < 4 || _readTag(p) != TAG_HTTB) {
        return HY_TEXTURE_TABLE_BAD_TAG;
    }
    if (size < TABLE_HEADER) {
        return HY_TEXTURE_TABLE_OUTSIDE;
    }
    // The chunk ends at its table offset plus its data size.
    const uint64_t dataSize = _readWord(p + 4);
    const uint64_t table = _readWord(p + 8);
    uint64_t end = table + dataSize;
    if (end > size) {
        end = size;
    }
    if (table + 4 > end) {
        return HY_TEXTURE_TABLE_OUTSIDE;
    }
    const uint64_t n = _readWord(p + table);
    // With n in 64 bits, a count of 0x40000000 asks for 4 GiB and fails; in 32 bits 4 * n would
    // wrap to 0.
    if (table + 4 + 4 * n > end) {
        return HY_TEXTURE_TABLE_OUTSIDE;
    }
    *count = unsigned(n);
    *refs = p + table + 4;
    return HY_TEXTURE_TABLE_OK;
}

// Does no range check: i must be below the count from _hyTextureTableRead.
uint32_t _hyTextureTableRef(const uint8_t* refs, unsigned i) { return _readWord(refs + 4 * std::size_t(i)); }
