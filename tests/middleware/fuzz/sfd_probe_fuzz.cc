// libFuzzer target: arbitrary bytes through the stream probe and the MPEG
// audio frame measurement. The input copy ends right before an inaccessible
// page, so a read past it faults.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/movie/sfd_cre.h"
#include "middleware/mpeg/mps.h"
#include "tests/middleware/fuzz/fuzz_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static std::vector<uint32_t> work(MPS_CalcWorkSize(2) / 4 + 1);
    static bool started = false;
    if (!started) {
        MPS_Init(2, work.data());
        started = true;
    }
    void* base;
    size_t total;
    uint8_t* data = fuzzguard::guardedCopy(input, len, &base, &total);
    SfdCreInf inf;
    SFD_AnalyCreInf(data, (int32_t)len, &inf);
    SFCRE_AnalyAauSiz(data, (int32_t)len);
    SFCRE_AnalyMpaBitrate(data, (int32_t)len);
    munmap(base, total);
    return 0;
}
