// libFuzzer target of chunk relocation: the input is a chunk block placed to
// end right before an inaccessible page; relocating and undoing must never
// touch memory outside the block, and undoing must restore it exactly. An
// input whose first byte is odd is framed as a sound chunk with a "POF0" chunk
// around its bytes, so the fuzzer reaches the list walk without a corpus (the
// corpus folder is not read under qemu-i386).
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "spangle/kernel/hy_spk_chunk.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/common/guard_pages.h"

// The kit's scalar helpers this target needs, without the model library.
void SpkLogPrint(const char*, ...) {}
void SpkMemCopy(void* d, const void* s, unsigned n) { std::memmove(d, s, n); }
void SpkMemSet(void* p, unsigned char v, unsigned n) { std::memset(p, v, n); }
unsigned SpkRandomI(unsigned n) { return n ? unsigned(std::rand()) % n : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 1 << 16) {
        return 0;
    }
    std::vector<uint8_t> framed;
    if (data[0] & 1) {
        // Header of 32 bytes, then the input as fields, then POF0 with the
        // input's first bytes as its list (length word included).
        const size_t body = (size - 1 + 3) & ~size_t(3);
        const uint32_t listBytes = uint32_t(body < 64 ? body : 64);
        framed.assign(32 + body + 16 + listBytes, 0);
        std::memcpy(framed.data() + 32, data + 1, size - 1);
        SpChunk head = {};
        std::memcpy(head.magic, "ABRS", 4);
        head.headerSize = 32;
        head.dataSize = uint32_t(framed.size() - 32);
        head.pof0Offset = uint32_t(32 + body);
        std::memcpy(framed.data(), &head, sizeof(head));
        uint8_t* pof0 = framed.data() + 32 + body;
        const uint32_t words[3] = {0x30464F50u, listBytes, 16};
        std::memcpy(pof0, words, sizeof(words));
        std::memcpy(pof0 + 16, data + 1, std::min<size_t>(listBytes, size - 1));
        data = framed.data();
        size = framed.size();
    }
    // Blocks start word-aligned, as loaded chunks do.
    const size_t bytes = size & ~size_t(3);
    testenv::GuardedBytes guarded(data, bytes);
    uint8_t* block = guarded.data();
    const std::vector<uint8_t> before(block, block + bytes);
    SpChunk* chunk = reinterpret_cast<SpChunk*>(block);
    const bool wasRelocated = bytes >= sizeof(SpChunk) && (chunk->flags & SPK_CHUNK_FLAG_RELOCATED);
    if (SpkChunkRelocate(chunk, unsigned(bytes)) && !wasRelocated) {
        if (!SpkChunkUnrelocate(chunk, unsigned(bytes)) || std::memcmp(block, before.data(), bytes) != 0) {
            std::abort();
        }
    } else if (!wasRelocated && std::memcmp(block, before.data(), bytes) != 0) {
        std::abort();
    }
    return 0;
}
