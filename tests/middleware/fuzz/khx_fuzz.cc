// libFuzzer target: arbitrary bytes as a KHX stream through the KHX
// stream-joint decoder, once from a memory joint over the whole input and once
// fed in slices through a ring joint. The input copy and both rings end right
// before an inaccessible page, so a read or write past them faults.

#include <cstdint>
#include <cstring>
#include <vector>

#include "middleware/kdx/khx_sjd.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/common/guard_pages.h"

namespace {

enum { IN_RING = 1024, IN_XTR = 64, OUT_RING = 4096, OUT_XTR = 192, MAX_STEPS = 4000 };


void drain(SJ_HANDLE out)
{
    SJ_CHUNK ck;
    out->vtbl->GetChunk(out, SJ_LIN_DATA, 0x7FFFFFFF, &ck);
    out->vtbl->PutChunk(out, SJ_LIN_FREE, &ck);
}

// Runs the decoder to its end; with a source, slice bytes of it go into the
// input ring before each step and the supply ends when it is used up.
void run(KHXSJD_HANDLE h, SJ_HANDLE out, SJ_HANDLE ring, const uint8_t* src, size_t len, size_t slice)
{
    size_t pos = 0;
    KHXSJD_Start(h);
    if (ring == nullptr)
        KHXSJD_TermSupply(h);
    for (int i = 0; i < MAX_STEPS && KHXSJD_GetStat(h) != KHXSJD_STAT_END; i++) {
        if (ring != nullptr) {
            SJ_CHUNK ck;
            size_t n = len - pos < slice ? len - pos : slice;
            ring->vtbl->GetChunk(ring, SJ_LIN_FREE, (int32_t)n, &ck);
            if (ck.len > 0)
                memcpy(ck.data, src + pos, (size_t)ck.len);
            pos += (size_t)ck.len;
            ring->vtbl->PutChunk(ring, SJ_LIN_DATA, &ck);
            if (pos == len)
                KHXSJD_TermSupply(h);
        }
        KHXSJD_ExecHndl(h);
        drain(out);
    }
    KHXSJD_Stop(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len)
{
    static bool started = false;
    static std::vector<uint64_t> work(KHXSJD_WORK_SIZE / 8 + 1);
    static testenv::GuardedBytes inRing(size_t(IN_RING + IN_XTR)), outRing(size_t(OUT_RING + OUT_XTR));
    if (!started) {
        SJMEM_Init();
        SJRBF_Init();
        KHXSJD_Init();
        started = true;
    }
    testenv::GuardedBytes guarded(input, len);
    uint8_t* data = guarded.data();
    SJ_HANDLE out = SJRBF_Create((char*)outRing.data(), OUT_RING, OUT_XTR);

    SJ_HANDLE mem = SJMEM_Create((char*)data, (int32_t)len);
    KHXSJD_HANDLE h = KHXSJD_Create(mem, 1, &out, work.data(), KHXSJD_WORK_SIZE);
    run(h, out, nullptr, nullptr, 0, 0);
    KHXSJD_Destroy(h);
    SJMEM_Destroy(mem);

    SJ_HANDLE ring = SJRBF_Create((char*)inRing.data(), IN_RING, IN_XTR);
    SJRBF_Reset(out);
    h = KHXSJD_Create(ring, 1, &out, work.data(), KHXSJD_WORK_SIZE);
    run(h, out, ring, data, len, len > 0 ? 1 + data[0] % 97 : 1);
    KHXSJD_Destroy(h);
    SJRBF_Destroy(ring);

    SJRBF_Destroy(out);
    return 0;
}
