// libFuzzer target: arbitrary bytes fed through a ring stream joint in chunks
// to the video header decoder, repeatedly, and to the two empty-picture
// tests. The first input byte picks the chunk size, the recovery condition
// and the macroblock count. Both the input copy and the ring end right before
// an inaccessible page, so a read past either faults.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/mpeg/mpvhdec.h"
#include "tests/common/guard_pages.h"

namespace {

const int kRing = 4096, kExtra = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static std::vector<uint8_t> work(MPV_CalcWorkSize(1));
    static bool started = false;
    if (!started) {
        SJRBF_Init();
        SJMEM_Init();
        if (MPV_Init(1, work.data()) != 0)
            abort();
        started = true;
    }
    if (len < 1)
        return 0;
    static const int chunks[4] = {1, 7, 300, 4096};
    int chunk = chunks[input[0] & 3];
    int recover = (input[0] >> 2) & 1;
    int mbcount = 1 + (input[0] >> 3);
    size_t size = len - 1;

    testenv::GuardedBytes guarded(input + 1, size);
    uint8_t* data = guarded.data();

    testenv::GuardedBytes ringRoom(size_t(kRing + kExtra));
    char* ring = (char*)ringRoom.data();
    SJ_HANDLE sj = SJRBF_Create(ring, kRing, kExtra);
    MPV_HANDLE* h = MPV_Create();
    if (!sj || !h)
        abort();
    MPV_SetCond(h, MPV_COND_RECOVER, recover);
    uint8_t picusr[40];
    MPV_SetPicUsrBuf(h, picusr, sizeof(picusr));

    size_t fed = 0;
    for (int step = 0; step < 100000; step++) {
        int r = MPV_DecodePicAtrSj(h, sj);
        if (r != 0 && r != -1 && r != -2 && r != -3)
            abort();
        if (r == 0) {
            // Pass over the slice start code the call stopped at.
            MPV_MoveChunk(sj, SJ_LIN_DATA, 4);
            continue;
        }
        if (r == -1)
            break;
        // Feed the next chunk; when the ring is full, make room as a
        // consumer that gives up would.
        SJ_CHUNK ck;
        int want = (int)(size - fed < (size_t)chunk ? size - fed : (size_t)chunk);
        if (want <= 0)
            break;
        SJRBF_GetChunk(sj, SJ_LIN_FREE, want, &ck);
        if (ck.len <= 0) {
            MPV_MoveChunk(sj, SJ_LIN_DATA, chunk);
            continue;
        }
        memcpy(ck.data, data + fed, (size_t)ck.len);
        fed += (size_t)ck.len;
        SJRBF_PutChunk(sj, SJ_LIN_DATA, &ck);
    }
    MPV_PICATR atr;
    MPV_GetPicAtr(h, &atr);
    void* usr;
    int usrlen;
    MPV_GetPicUsr(h, &usr, &usrlen);
    if (usrlen < 0 || usrlen > (int)sizeof(picusr))
        abort();

    MPV_STMBUF buf = {data, (int32_t)size};
    int used = -1;
    MPV_Destroy(h);
    h = MPV_Create();
    MPV_DecodePicAtr(h, &buf, &used);
    if (size > 0 && (used < 0 || used > (int)size))
        abort();

    int b = MPV_IsEmptyBpic(data, (int)size, mbcount);
    int p = MPV_IsEmptyPpic(data, (int)size, mbcount);
    if ((b != 0 && b != 1) || (p != 0 && p != 1))
        abort();
    MPV_IsConformable(data, (int)size);

    MPV_Destroy(h);
    SJRBF_Destroy(sj);
    return 0;
}
