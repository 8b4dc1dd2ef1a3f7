// libFuzzer target: arbitrary bytes as a loaded IZCA archive. Whatever the
// checker accepts must resolve, read back and clear again without touching a
// byte outside the loaded block, and clearing must restore the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/iz_chunk.h"
#include "system/iz_error.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FUZZ_ASAN 1
#endif
#endif
#ifndef FUZZ_ASAN
#define ASAN_POISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#endif

namespace {

const size_t MAX_INPUT = 1 << 20;

// The archive's resolved words are 32-bit addresses, so on a 64-bit host the
// block must lie below 4 GiB. It ends at an inaccessible page; the bytes
// around the input are poisoned for AddressSanitizer.
struct Arena {
    uint8_t* base = nullptr;
    size_t usable = 0;

    Arena() {
        long page = sysconf(_SC_PAGESIZE);
        usable = (MAX_INPUT + page - 1) / page * page;
        int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
        flags |= MAP_32BIT;
#endif
        void* p = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (p == MAP_FAILED) std::abort();
        base = static_cast<uint8_t*>(p);
        mprotect(base + usable, page, PROT_NONE);
    }
};

void Discard(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    IzErrorSetOutputLevel(4);
    IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
    IzErrorSetOutputCallback(Discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Arena arena;
    // A size of 0 tells the checker to trust the archive's own sizes.
    if (size == 0 || size > MAX_INPUT) return 0;
    size_t room = (size + 3) / 4 * 4;
    uint8_t* block = arena.base + arena.usable - room;
    ASAN_UNPOISON_MEMORY_REGION(arena.base, arena.usable);
    std::memcpy(block, data, size);
    ASAN_POISON_MEMORY_REGION(arena.base, size_t(block - arena.base));
    ASAN_POISON_MEMORY_REGION(block + size, room - size);

    IzChunk* archive = reinterpret_cast<IzChunk*>(block);
    unsigned loaded = unsigned(size);
    if (!IzIZCA_Check(archive, loaded)) return 0;
    bool wasResolved = (archive->flags & IZ_IZCA_FLAG_RESOLVED) != 0;
    if (wasResolved) return 0;  // offsets of this input cannot be addresses here
    if (!IzIZCA_Check(archive, 0)) std::abort();  // its own sizes agree

    _izIZCA_SetAdrInfo(archive);
    if (!IzIZCA_Check(archive, loaded)) std::abort();  // the resolved form checks too
    unsigned sum = 0;
    for (unsigned i = 0; i < IzIZCA_GetNumList(archive); ++i) {
        for (unsigned j = 0; j < IzIZCA_GetNumCnkUnderList(archive, i); ++j) {
            IzChunk* chunk = IzIZCA_GetCnk(archive, i, j);
            if (!chunk) continue;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chunk);
            if (bytes < block || bytes + chunk->headerSize + chunk->dataSize > block + size) std::abort();
            sum += chunk->GetTag() + bytes[chunk->headerSize + chunk->dataSize - 1];
        }
    }
    if (IzIZCA_GetNumCnkAll(archive) > size) std::abort();
    if (IzCnkSearch(archive, IZ_CHUNK_TAG_EOFC, 0) == nullptr) std::abort();
    IzIZCA_PrintCnkInformation(archive);

    _izIZCA_ResetAdrInfo(archive);
    if (std::memcmp(block, data, size) != 0) std::abort();
    return int(sum & 0);
}
