#include "graphics/hy_nn_shader_manager.h"

#include <cstring>

#include "model/DrawObj/nnimage.h"
#include "system/iz_error.h"

namespace {

const uint64_t FRAGMENT_LIGHT_MASK = 0x000F0000ULL;
const uint32_t TAG_NEND = 0x444E454Eu;  // "NEND" as a little-endian word

// Image header: data chunk offset at byte 12, offset-list chunk at byte 20.
const size_t HEADER_CHUNK_COUNT = 8;
const size_t HEADER_DATA_OFFSET = 12;
const size_t HEADER_LIST_OFFSET = 20;
const size_t HEADER_SIZE = 24;
// Offset-list chunk: entry count at byte 8, entries from byte 16.
const size_t LIST_COUNT_OFFSET = 8;
const size_t LIST_ENTRIES_OFFSET = 16;
// Data chunk: main object offset at byte 8.
const size_t DATA_OBJECT_OFFSET = 8;
const size_t CHUNK_HEADER_SIZE = 8;
const unsigned NEND_EXTENT = 16;

uint64_t _nnobj_shader_fraglight = FRAGMENT_LIGHT_MASK;

uint32_t _hyNnReadWord(const void* data, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(data) + offset, sizeof(word));
    return word;
}

// Adds addend to every word of the data chunk that the offset list names.
void _hyNnAddToListedWords(uint8_t* image, uint32_t addend) {
    uint8_t* chunk = image + _hyNnReadWord(image, HEADER_DATA_OFFSET);
    const uint8_t* list = image + _hyNnReadWord(image, HEADER_LIST_OFFSET);
    uint32_t count = _hyNnReadWord(list, LIST_COUNT_OFFSET);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = _hyNnReadWord(list, LIST_ENTRIES_OFFSET + 4 * size_t(i)) & ~3u;
        uint32_t value = _hyNnReadWord(chunk, at) + addend;
        std::memcpy(chunk + at, &value, sizeof(value));
    }
}

}  // namespace

int HyNnSetShaderFragmentLightNum(int parallel, int point) {
    _nnobj_shader_fraglight = (uint64_t(uint32_t(parallel) & 3u) << 16) | (uint64_t(uint32_t(point) & 3u) << 18);
    return 1;
}

int HyNnGetShaderFragmentLightNum(int* parallel, int* point) {
    *parallel = int((_nnobj_shader_fraglight >> 16) & 3u);
    *point = int((_nnobj_shader_fraglight >> 18) & 3u);
    return 1;
}

uint64_t HyNnGetShaderFragmentLightFlag() { return _nnobj_shader_fraglight & FRAGMENT_LIGHT_MASK; }

void* HyNnBinResolvePointer(void* data) {
    uint8_t* image = static_cast<uint8_t*>(data);
    uint8_t* chunk = image + _hyNnReadWord(image, HEADER_DATA_OFFSET);
    _hyNnAddToListedWords(image, uint32_t(reinterpret_cast<uintptr_t>(chunk)));
    return chunk + _hyNnReadWord(chunk, DATA_OBJECT_OFFSET);
}

unsigned HyNnGetResourceSize(void* data) {
    const uint8_t* image = static_cast<const uint8_t*>(data);
    size_t at = 0;
    while (_hyNnReadWord(image, at) != TAG_NEND) {
        at += CHUNK_HEADER_SIZE + _hyNnReadWord(image, at + 4);
    }
    return unsigned(at) + NEND_EXTENT;
}

void* HyNnBinResolvePointerChecked(void* data, size_t size) {
    if (data == nullptr || size < HEADER_SIZE) {
        IzErrorPrint("HyNnBinResolvePointer: image of %u bytes has no whole header.", unsigned(size));
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(data);
    size_t dataOffset = _hyNnReadWord(image, HEADER_DATA_OFFSET);
    size_t listOffset = _hyNnReadWord(image, HEADER_LIST_OFFSET);
    if (dataOffset > size || size - dataOffset < DATA_OBJECT_OFFSET + 4) {
        IzErrorPrint("HyNnBinResolvePointer: data chunk at %u lies outside the image of %u bytes.",
                     unsigned(dataOffset), unsigned(size));
        return nullptr;
    }
    if (listOffset > size || size - listOffset < LIST_ENTRIES_OFFSET) {
        IzErrorPrint("HyNnBinResolvePointer: offset list at %u lies outside the image of %u bytes.",
                     unsigned(listOffset), unsigned(size));
        return nullptr;
    }
    uint32_t count = _hyNnReadWord(image, listOffset + LIST_COUNT_OFFSET);
    if (count > (size - listOffset - LIST_ENTRIES_OFFSET) / 4) {
        IzErrorPrint("HyNnBinResolvePointer: offset list of %u entries runs past the image.", count);
        return nullptr;
    }
    uint8_t* chunk = image + dataOffset;
    size_t chunkSize = size - dataOffset;
    uint32_t object = _hyNnReadWord(chunk, DATA_OBJECT_OFFSET);
    if (object >= chunkSize) {
        IzErrorPrint("HyNnBinResolvePointer: main object at %u lies outside the data chunk.", object);
        return nullptr;
    }
    uint32_t* entries = count ? new uint32_t[count] : nullptr;
    for (uint32_t i = 0; i < count; i++) {
        entries[i] = _hyNnReadWord(image, listOffset + LIST_ENTRIES_OFFSET + 4 * size_t(i));
    }
    int relocated = nnRelocateImage(chunk, chunkSize, entries, int(count));
    delete[] entries;
    if (!relocated) {
        IzErrorPrint("HyNnBinResolvePointer: an offset of the list runs past the image.");
        return nullptr;
    }
    return chunk + object;
}

void HyNnBinRebasePointer(void* data, intptr_t delta) {
    _hyNnAddToListedWords(static_cast<uint8_t*>(data), uint32_t(delta));
}

unsigned HyNnGetResourceSizeChecked(const void* data, size_t size) {
    if (data == nullptr) {
        return 0;
    }
    size_t at = 0;
    for (;;) {
        if (size < CHUNK_HEADER_SIZE || at > size - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnGetResourceSize: no \"NEND\" chunk within the image of %u bytes.", unsigned(size));
            return 0;
        }
        if (_hyNnReadWord(data, at) == TAG_NEND) {
            break;
        }
        size_t body = _hyNnReadWord(data, at + 4);
        if (body > size - at - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnGetResourceSize: the chunk at %u runs past the image.", unsigned(at));
            return 0;
        }
        at += CHUNK_HEADER_SIZE + body;
    }
    if (size - at < NEND_EXTENT) {
        IzErrorPrint("HyNnGetResourceSize: the \"NEND\" chunk at %u runs past the image.", unsigned(at));
        return 0;
    }
    return unsigned(at) + NEND_EXTENT;
}

int HyNnFindChunkRecords(const void* data, size_t size, const uint32_t* tags, const size_t* recordSizes,
                         void** records, int count) {
    for (int i = 0; i < count; i++) {
        records[i] = nullptr;
    }
    if (data == nullptr || size < HEADER_SIZE) {
        return 0;
    }
    const uint8_t* image = static_cast<const uint8_t*>(data);
    size_t base = _hyNnReadWord(image, HEADER_DATA_OFFSET);
    uint32_t chunks = _hyNnReadWord(image, HEADER_CHUNK_COUNT);
    int found = 0;
    size_t at = base;
    for (uint32_t n = 0; n < chunks && found < count; n++) {
        if (at > size || size - at < CHUNK_HEADER_SIZE + 4) {
            IzErrorPrint("HyNnFindChunkRecords: the chunk at %u runs past the image of %u bytes.", unsigned(at),
                         unsigned(size));
            break;
        }
        uint32_t tag = _hyNnReadWord(image, at);
        if (tag == TAG_NEND) {
            break;
        }
        size_t body = _hyNnReadWord(image, at + 4);
        for (int i = 0; i < count; i++) {
            if (tag != tags[i] || records[i]) {
                continue;
            }
            size_t record = base + _hyNnReadWord(image, at + CHUNK_HEADER_SIZE);
            if (record < base || record > size || size - record < recordSizes[i]) {
                IzErrorPrint("HyNnFindChunkRecords: the record of the chunk at %u lies outside the image.",
                             unsigned(at));
                return found;
            }
            records[i] = const_cast<uint8_t*>(image) + record;
            found++;
        }
        if (body > size - at - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnFindChunkRecords: the chunk at %u runs past the image of %u bytes.", unsigned(at),
                         unsigned(size));
            break;
        }
        at += CHUNK_HEADER_SIZE + body;
    }
    return found;
}
