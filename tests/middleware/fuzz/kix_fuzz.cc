// libFuzzer target: arbitrary bytes as a KIX stream through the KIX
// demultiplexer from a memory joint over the whole input, into two track
// rings. The input copy ends right before an inaccessible page, so a read
// past it faults.

#include <cstdint>
#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kix_sjd.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/common/guard_pages.h"

namespace {

enum { OUT_RING = 4096, OUT_XTR = 64, MAX_STEPS = 200 };

char g_out[2][OUT_RING + OUT_XTR];
alignas(64) char g_phrases[64 + 16 * 64];

void drain(SJ_HANDLE out)
{
    SJ_CHUNK ck;
    out->vtbl->GetChunk(out, SJ_LIN_DATA, 0x7FFFFFFF, &ck);
    out->vtbl->PutChunk(out, SJ_LIN_FREE, &ck);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SJRBF_Init();
        SJMEM_Init();
        KDXERR_Init();
        KIXSJD_Init();
        return true;
    }();
    (void)once;
    testenv::GuardedBytes guarded(data, size);
    uint8_t* in = guarded.data();
    SJ_HANDLE insj = SJMEM_Create((char*)in, (int32_t)size);
    SJ_HANDLE out[2] = {SJRBF_Create(g_out[0], OUT_RING, OUT_XTR), SJRBF_Create(g_out[1], OUT_RING, OUT_XTR)};
    KIXSJD_HANDLE h = KIXSJD_Create(2, insj, out);
    if (h != nullptr && insj != nullptr && out[0] != nullptr && out[1] != nullptr) {
        if (size > 0 && (data[0] & 1))
            KIXSJD_SetPhraseWork(h, g_phrases, sizeof(g_phrases));
        KIXSJD_SetLnkSw(h, size > 1 && (data[1] & 1));
        KIXSJD_Start(h);
        for (int i = 0; i < MAX_STEPS && KIXSJD_GetStat(h) <= KIXSJD_STAT_EXEC; i++) {
            KIXSJD_ExecHndl(h);
            drain(out[0]);
            drain(out[1]);
        }
    }
    KIXSJD_Destroy(h);
    for (SJ_HANDLE o : out)
        if (o)
            SJRBF_Destroy(o);
    if (insj)
        SJMEM_Destroy(insj);
    return 0;
}
