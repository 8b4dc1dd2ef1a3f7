// libFuzzer target: arbitrary bytes through the stream probe and the MPEG
// audio frame measurement. The input copy ends right before an inaccessible
// page, so a read past it faults.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/movie/sfd_cre.h"
#include "middleware/mpeg/mps.h"
#include "tests/common/guard_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static std::vector<uint32_t> work(MPS_CalcWorkSize(2) / 4 + 1);
    static bool started = false;
    if (!started) {
        MPS_Init(2, work.data());
        started = true;
    }
    testenv::GuardedBytes guarded(input, len);
    uint8_t* data = guarded.data();
    SfdCreInf inf;
    SFD_AnalyCreInf(data, (int32_t)len, &inf);
    SFCRE_AnalyAauSiz(data, (int32_t)len);
    SFCRE_AnalyMpaBitrate(data, (int32_t)len);
    return 0;
}
