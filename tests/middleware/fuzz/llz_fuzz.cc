// libFuzzer target: arbitrary bytes as a compressed LLZ file, decoded into an
// exact-size output, in place at the start of a shared buffer, and as a bare
// stream against a small output; any read or write outside faults.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "middleware/base/kel_lldecomp_layla.h"

alignas(16) static unsigned char heap_work[1 << 14];

// Areas between two inaccessible pages, their ends against the upper one.
// They are carved from static memory: under qemu-i386, large allocations
// and fresh mappings can land where the sanitizer keeps no shadow.
enum { PAGE = 4096, AREA_MAX = 1 << 20, SLOT = AREA_MAX + 3 * PAGE };
alignas(PAGE) static uint8_t arena[3][SLOT];

struct Fenced {
    Fenced(int slot, size_t size)
    {
        body = (size + PAGE - 1) / PAGE * PAGE;
        if (body == 0)
            body = PAGE;
        low = arena[slot];
        high = low + PAGE + body;
        mprotect(low, PAGE, PROT_NONE);
        mprotect(high, PAGE, PROT_NONE);
        data = high - size;
    }
    ~Fenced()
    {
        mprotect(low, PAGE, PROT_READ | PROT_WRITE);
        mprotect(high, PAGE, PROT_READ | PROT_WRITE);
    }
    uint8_t* low;
    uint8_t* high;
    uint8_t* data;
    size_t body;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static _kelheap_struct* heap = kelHeap_CreateNoSerialize(heap_work, (int32_t)sizeof(heap_work));
    static KelLosslessDecompLlz* dec = KelLosslessDecompLlz::Create(heap);
    if (size > AREA_MAX)
        return 0;
    Fenced input(0, size);
    uint8_t* file = input.data;
    memcpy(file, data, size);

    unsigned long long want = dec->GetDecompressSize(file, size);
    if (want > 0 && want <= AREA_MAX) {
        Fenced out(1, (size_t)want);
        unsigned long long n = dec->Decompress(file, size, out.data, want);
        if (n != 0 && n != want)
            abort();

        Fenced shared(2, size > want ? size : (size_t)want);
        uint8_t* buffer = shared.data;
        memcpy(buffer, data, size);
        n = dec->Decompress(buffer, size, buffer, want);
        if (n != 0 && n != want)
            abort();
    }
    // The bytes as a bare stream: the first byte chooses the output length.
    if (size > 1) {
        uint32_t length = 1 + data[0] * 37u;
        Fenced out(1, length);
        uint32_t n = LLCPD3_Decode(0, file + 1, (uint32_t)size - 1, out.data, length);
        if (n != 0 && n != length)
            abort();
    }
    return 0;
}
