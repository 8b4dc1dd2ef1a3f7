// libFuzzer target: arbitrary bytes as a compressed LLZ file, decoded into an
// exact-size output, in place at the start of a shared buffer, and as a bare
// stream against a small output; any read or write outside faults.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "middleware/base/kel_lldecomp_layla.h"
#include "tests/middleware/fuzz/fuzz_guard.h"

alignas(16) static unsigned char heap_work[1 << 14];

// An area between two inaccessible pages, its end against the upper one.
// (Large mallocs of the sanitizer's allocator fail under qemu-i386.)
struct Fenced {
    explicit Fenced(size_t size)
    {
        size_t page = (size_t)sysconf(_SC_PAGESIZE);
        body = (size + page - 1) / page * page + page;
        total = body + 2 * page;
        base = (uint8_t*)mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            abort();
        mprotect(base, page, PROT_NONE);
        mprotect(base + page + body, page, PROT_NONE);
        data = base + page + body - size;
    }
    ~Fenced() { munmap(base, total); }
    uint8_t* base;
    uint8_t* data;
    size_t body, total;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static _kelheap_struct* heap = kelHeap_CreateNoSerialize(heap_work, (int32_t)sizeof(heap_work));
    static KelLosslessDecompLlz* dec = KelLosslessDecompLlz::Create(heap);
    void* base;
    size_t total;
    uint8_t* file = fuzzguard::guardedCopy(data, size, &base, &total);

    unsigned long long want = dec->GetDecompressSize(file, size);
    if (want > 0 && want <= (1u << 20)) {
        Fenced out((size_t)want);
        unsigned long long n = dec->Decompress(file, size, out.data, want);
        if (n != 0 && n != want)
            abort();

        Fenced shared(size > want ? size : (size_t)want);
        uint8_t* buffer = shared.data;
        memcpy(buffer, data, size);
        n = dec->Decompress(buffer, size, buffer, want);
        if (n != 0 && n != want)
            abort();
    }
    // The bytes as a bare stream: the first byte chooses the output length.
    if (size > 1) {
        uint32_t length = 1 + data[0] * 37u;
        Fenced out(length);
        uint32_t n = LLCPD3_Decode(0, file + 1, (uint32_t)size - 1, out.data, length);
        if (n != 0 && n != length)
            abort();
    }
    munmap(base, total);
    return 0;
}
