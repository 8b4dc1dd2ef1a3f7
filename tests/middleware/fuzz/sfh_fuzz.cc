// libFuzzer target: arbitrary bytes as a SFD header through recognition and
// every analysis call of both versions. The first input byte picks the mark
// of version 1 or 2 so that both readers see arbitrary fields; the header
// ends right before an inaccessible page, so a read past it faults.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/movie/sfh.h"
#include "tests/common/guard_pages.h"
#include "tests/middleware/movie_sfh_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static const char* marks[3] = {"SofdecStream            ", "SofdecStream2           ", nullptr};
    std::vector<uint8_t> h(input, input + len);
    if (len >= 56 && marks[input[0] % 3] != nullptr)
        memcpy(&h[32], marks[input[0] % 3], 24);
    testenv::GuardedBytes guarded(h.data(), h.size());
    uint8_t* g = guarded.data();
    SfhObj obj;
    if (SFH_Create(g, (int32_t)len, &obj)) {
        int32_t valid;
        SFH_IsSfdHeader(&obj, &valid);
        sfhtest::callEverything(&obj);
    }
    return 0;
}
