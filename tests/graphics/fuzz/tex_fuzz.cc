// libFuzzer target: arbitrary bytes as a DDS file, as texture memory behind a
// texture header, as texture data (every texture chunk it announces) and as
// an "HTTB" chunk. Every level an upload would send is read in full, so a
// reader that lets a level run past the input faults under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/hy_nn_texture_dds.h"
#include "graphics/hy_texture_data.h"

namespace {

volatile uint32_t sink;

void touchLevel(const HyNnDDSLevel& level, void*) {
    uint32_t sum = 0;
    for (uint64_t i = 0; i < level.size * level.d; i++) {
        sum += level.data[i];
    }
    sink = sink + sum;
}

// Reads a DDS file of size bytes as the loader does.
void readDds(const uint8_t* dds, unsigned size) {
    HyDdsTexInfo info;
    uint64_t fileSize = 0;
    uint64_t readEnd = 0;
    if (_hyNnReadDDS(dds, size, &info, &fileSize, &readEnd) != HY_NN_DDS_OK) {
        return;
    }
    if (readEnd > size || HyNnGetDDSSize(dds, size) != fileSize) {
        abort();
    }
    _hyNnDDSWalkLevels(&info, 0, touchLevel, nullptr);
    _hyNnDDSWalkLevels(&info, 64, touchLevel, nullptr);
}

void readTextureMemory(const uint8_t* memory, unsigned size) {
    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(memory, size, &ddsSize);
    if (dds) {
        const uint8_t* p = static_cast<const uint8_t*>(dds);
        if (p < memory || p + ddsSize > memory + size) {
            abort();
        }
        readDds(p, ddsSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const unsigned n = unsigned(size);
    readDds(data, n);
    readTextureMemory(data, n);

    int count = 0;
    unsigned at = 0;
    if (_hyTextureDataReadHead(data, n, &count, &at) == HY_TEXTURE_DATA_OK) {
        for (int i = 0; i < count; i++) {
            if (i > 0 && _hyTextureDataNextChunk(data, n, at, &at) != HY_TEXTURE_DATA_OK) {
                break;
            }
            if (at >= n) {
                abort();
            }
            readTextureMemory(data + at, n - at);
        }
    }

    unsigned refs = 0;
    const uint8_t* table = nullptr;
    if (_hyTextureTableRead(data, n, &refs, &table) == HY_TEXTURE_TABLE_OK) {
        for (unsigned i = 0; i < refs; i++) {
            sink = sink + _hyTextureTableRef(table, i);
        }
    }
    return 0;
}
