// libFuzzer target: arbitrary bytes as an AFS archive on the memory device,
// loaded as a partition (short or long form by the input's length) into a
// record sized exactly for the count it declares, then every entry located.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/mfci.h"
#include "middleware/kdx/sj_rbf.h"

#include <sanitizer/asan_interface.h>

// Large blocks come from static areas whose unused tails are poisoned: under
// qemu-i386 the sanitizer's own large allocations fail.
enum { ARC_MAX = 1 << 20, REC_MAX = 288 + 4 * KDXF_PT_MAX_FILES };
alignas(8) static uint8_t arc_area[ARC_MAX];
alignas(8) static uint8_t rec_area[REC_MAX];

static void* _usable(uint8_t* area, size_t area_size, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(area, area_size);
    ASAN_POISON_MEMORY_REGION(area + size, area_size - size);
    return area;
}

static void _start(void)
{
    KDXCRS_Init();
    SJRBF_Init();
    KDXERR_Init();
    cvFsInit();
    cvFsAddDev("MFS", mfCiGetInterface, nullptr);
    cvFsSetDefDev("MFS");
    KDXSTM_Init();
    KDXF_Init();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int started = (_start(), 1);
    (void)started;
    if (size == 0 || size > ARC_MAX)
        return 0;
    // An exact-size copy, so that a read past the archive is caught.
    uint8_t* arc = static_cast<uint8_t*>(_usable(arc_area, ARC_MAX, size));
    memcpy(arc, data, size);
    int32_t longform = (int32_t)(size & 1);
    int32_t declared = size >= 8 ? KDXF_GetNumFilesFromAfs(arc) : -1;
    int32_t nfiles = declared >= 0 && declared <= KDXF_PT_MAX_FILES ? declared : 0;
    size_t recsize = (size_t)KDXF_CalcPtinfoSize(nfiles, longform);
    if (recsize < KDXF_PT_CLEAR_SIZE)
        recsize = KDXF_PT_CLEAR_SIZE;
    KDXF_PTINFO* rec = static_cast<KDXF_PTINFO*>(_usable(rec_area, REC_MAX, recsize));
    char name[40];
    snprintf(name, sizeof(name), "MFS:%x.%x", (unsigned)(uintptr_t)arc, (unsigned)size);
    static char tmp[2 * KDXF_SCT_LEN];
    int32_t r = longform ? KDXF_LoadPtFmgLongNwEx(0, name, nullptr, rec, tmp, (int32_t)sizeof(tmp))
                         : KDXF_LoadPtNwEx(0, name, nullptr, rec, tmp, (int32_t)sizeof(tmp));
    int32_t st = r == 0 ? KDXF_PT_LOADING : KDXF_PT_FAILED;
    for (int i = 0; i < 4096 && st == KDXF_PT_LOADING; i++)
        st = KDXF_GetPtStat(0);
    if (st == KDXF_PT_LOADING)
        abort();  // a load that never ends
    int32_t n = KDXF_GetNumFilesFromPt(0);
    for (int32_t k = -1; k <= n && k < 300; k++) {
        int32_t start, nsct;
        if (KDXF_GetFnameRange(0, k, nullptr, &start, &nsct) == 0 &&
            ((int64_t)start + nsct > (int64_t)(size + 2047) / 2048 || nsct < 0))
            abort();  // an entry outside the archive
        KDXF_GetFileSizeFromPt(0, k);
    }
    KDXF_StopPtLd();
    KDXF_LoadPtNwEx(0, name, nullptr, nullptr, tmp, (int32_t)sizeof(tmp));
    return 0;
}
