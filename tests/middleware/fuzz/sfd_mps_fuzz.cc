// libFuzzer target: arbitrary bytes as a system stream through the
// demultiplexer into its rings and joints. The supply ring and every
// destination lie between inaccessible pages, and the bytes behind the rings
// are checked after each input.
#include <cstdint>
#include <cstdlib>

#include "tests/middleware/movie_mps_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t len) {
    static const bool started = mpsharness::StartLib() == 0;
    if (!started)
        abort();
    if (len < 2)
        return 0;
    // The first byte chooses the size of the supply pieces, the second the
    // user output, concatenated play and the read-pack callback.
    size_t chunk = 1 + (size_t)data[0] * 97;
    uint8_t flags = data[1];
    mpsharness::Harness h;
    SFD_HANDLE hn = h.Create((flags & 1) != 0);
    if (hn == nullptr)
        abort();
    if (flags & 2)
        SFD_SetCond(hn, SFD_COND_CONCAT, 1);
    if (flags & 4)
        SFD_SetCbReadPackFn(hn, [](void*, const char*, int32_t) {}, nullptr);
    h.Run(data + 2, len - 2, chunk, 4096);
    if (!h.CanaryIntact())
        abort();
    return 0;
}
