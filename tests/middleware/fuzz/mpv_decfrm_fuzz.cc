// libFuzzer target: arbitrary bytes appended to a valid 48 x 32 sequence
// header and picture header, decoded into frame buffers that end right before
// an inaccessible page and carry guard bytes before them. The first input
// byte picks the picture coding type, fast half-pel mode and recovery.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "tests/common/guard_pages.h"

namespace {

constexpr int kMbw = 3, kMbh = 2, kYp = 128, kCp = 128;
constexpr size_t kYs = (size_t)kYp * 16 * kMbh, kCs = (size_t)kCp * 8 * kMbh;
constexpr size_t kFrame = kYs + 2 * kCs, kGuard = 128;

struct GuardedFrame {
    GuardedFrame() {
        memset(mem, 0xA5, kGuard);
        uint8_t* y = mem + kGuard;
        set = {y + kYs, y + kYs + kCs, y, (int16_t)kCp, (int16_t)kYp};
    }
    void check() const {
        for (size_t i = 0; i < kGuard; i++)
            if (mem[i] != 0xA5)
                abort();
    }
    // The frame's bytes end at an inaccessible page.
    testenv::GuardedBytes room{kGuard + kFrame};
    uint8_t* mem = room.data();
    MPV_PLANESET set;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static std::vector<uint8_t> work(MPV_CalcWorkSize(1));
    static bool started = false;
    if (!started) {
        SJMEM_Init();
        if (MPV_Init(1, work.data()) != 0)
            abort();
        started = true;
    }
    if (len < 1)
        return 0;
    int type = 1 + input[0] % 3;
    static const uint8_t head[] = {0, 0, 1, 0xB3, 0x03, 0x00, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0xA0,
                                   0, 0, 1, 0x00, 0x00};
    std::vector<uint8_t> s(head, head + sizeof(head));
    // The rest of the temporal reference, coding type, vbv delay, full-pel 0
    // and f_code 1 for both directions.
    uint32_t bits = (uint32_t)type << 27 | 0xFFFFu << 11 | 1u << 7 | 1u << 3;
    for (int i = 0; i < 4; i++)
        s.push_back((uint8_t)(bits >> (24 - 8 * i)));
    s.insert(s.end(), input + 1, input + len);

    testenv::GuardedBytes guarded(s);
    uint8_t* data = guarded.data();
    SJ_HANDLE sj = SJMEM_Create((char*)data, (int)s.size());
    MPV_HANDLE* h = MPV_Create();
    if (!sj || !h)
        abort();
    MPV_SetCond(h, MPV_COND_FASTHALF, (input[0] >> 2) & 1);
    MPV_SetCond(h, MPV_COND_RECOVER, (input[0] >> 3) & 1);
    GuardedFrame fwd, bwd, out;
    MPV_PICATR atr;
    for (int pic = 0; pic < 8; pic++) {
        int r = MPV_DecodePicAtrSj(h, sj);
        if (r != 0)
            break;
        MPV_FRMREQ req{};
        req.fwd = fwd.set;
        req.bwd = bwd.set;
        req.out = out.set;
        req.atr = &atr;
        if (h->atr.mbw > kMbw || h->atr.mbh > kMbh)
            break;  // a later sequence header larger than the frames
        r = MPV_DecodeFrmSj(h, sj, &req);
        if (r != 0 && r != MPV_RES_END && r != MPV_RES_NODATA && r != MPV_RES_MPEG2)
            abort();
        if (r != 0)
            break;
    }
    fwd.check();
    bwd.check();
    out.check();
    MPV_Destroy(h);
    SJMEM_Destroy(sj);
    return 0;
}
