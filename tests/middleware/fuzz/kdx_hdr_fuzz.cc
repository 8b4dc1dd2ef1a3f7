// libFuzzer target: arbitrary bytes through the KDX header readers, the
// whole-header reader, the block decoders and a basic-decoder job whose
// window comes from the input's first bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kdx_xpnd.h"
#include "middleware/kdx/svm.h"

// The server manager's report path (32-bit locks) is left out of the native
// build: reports are checked for termination and dropped.
void SVM_CallErr(const char* format, ...)
{
    if (format == nullptr || strlen(format) > 4096)
        abort();
}
void SVM_SetCbErr(KELERR_CBFN, void*) {}

namespace {

const int32_t kBufSize = 256, kExtra = 32;

struct FuzzWindow {
    int32_t d, a, g;
};

int16_t* FuzzGetWr(void* obj, int32_t* d, int32_t* a, int32_t* g)
{
    FuzzWindow* w = static_cast<FuzzWindow*>(obj);
    *d = w->d;
    *a = w->a;
    *g = w->g;
    return nullptr;
}

void FuzzReaders(const uint8_t* b, int32_t n)
{
    int32_t i32a, i32b, i32c, i32d, i32e;
    int16_t s1[2], s2[2], i16a, i16b, pan[2];
    uint16_t u16;
    uint8_t u8a, u8b, u8c, u8d, id[16];
    KDX_DecodeInfo(b, n, &i32a, &u8a, &u8b, &u8c, &u8d, &i32b, &i32c, &i32d);
    KDX_DecodeInfoExADPCM2(b, n, &u16);
    KDX_DecodeInfoExVer(b, n, &u8a, &u8b);
    KDX_DecodeInfoExIdly(b, n, s1, s2);
    KDX_DecodeInfoExLoop(b, n, &i32a, &i16a, &i16b, &i32b, &i32c, &i32d, &i32e);
    KDX_DecodeInfoExLoopEncTime(b, n, &i32a, &i32b, &i32c);
    KDX_DecodeInfoAinf(b, n, &i32a, id, &i16a, pan);
    KDX_DecodeFooter(b, n, &i32a);
    if (KDX_ScanInfoCode(b, n, &i32a) == 0 && (i32a < 0 || i32a >= n || (i32a & 1)))
        abort();
    KDX_IsKdxFmt(b, n, &i32a);
    KDXHDR_INFO info;
    memset(&info, 0, sizeof(info));
    KDX_DecodeHeader(b, n, &i32a, &info);
    KDXT_HDRINFO hi;
    KDXT_GetHdrInfo(b, n, &hi);
}

void FuzzBlocks(const uint8_t* b, int32_t n)
{
    const int32_t nblk = n / KDX_BLK_LEN;
    static std::vector<int16_t> o0, o1;
    o0.assign((size_t)nblk * KDX_BLK_SMPL + 1, 0);
    o1.assign((size_t)nblk * KDX_BLK_SMPL + 1, 0);
    int16_t h0[2] = {0, 0}, h1[2] = {0, 0};
    if (KDX_DecodeMono4(b, nblk, o0.data(), h0, 7334, -3283) > nblk)
        abort();
    if (KDX_DecodeSte4(b, nblk, o0.data(), h0, o1.data(), h1, 7334, -3283) > nblk)
        abort();
    KDX_DecodeMonoFloat(b, nblk, o0.data(), h0, 7334, -3283);
    KDX_DecodeSteFloatAsMono(b, nblk, o0.data(), h0, o1.data(), h1, 7334, -3283);
}

void FuzzJob(const uint8_t* b, int32_t n)
{
    if (n < 6)
        return;
    // Window: write position, writable samples and trap limit.
    FuzzWindow w{(int32_t)(b[0] % (kBufSize + 8)) - 4, (int32_t)b[1] * 2 - 8, (int32_t)(b[2] << 4) - 64};
    const uint8_t* s = b + 3;
    const int32_t len = n - 3;
    static std::vector<int16_t> pcm;
    pcm.assign(2 * (kBufSize + kExtra), 0);
    KDXB_HANDLE h = KDXB_Create(2, pcm.data(), kBufSize, kBufSize + kExtra);
    if (h == nullptr)
        abort();
    KDXB_EntryGetWrFunc(h, FuzzGetWr, &w);
    // A second header from the middle of the input may be refused; the job
    // runs after it all the same, as a careless owner would run it.
    int32_t hdr = KDXB_DecodeHeader(h, s, len);
    if (len > 8)
        KDXB_DecodeHeader(h, s + len / 2, len - len / 2);
    if (hdr < 0 || hdr > len)
        hdr = 0;
    if (KDXB_GetFormat(h) == KDXB_FMT_KDX) {
        KDXB_EntryData(h, s + hdr, len - hdr);
        KDXB_Start(h);
        KDXB_ExecHndl(h);
        if (KDXB_GetDecNumSmpl(h) < 0 || KDXB_GetDecDtLen(h) > len - hdr)
            abort();
        KDXB_Reset(h);
    }
    KDXB_Destroy(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        KDXB_Init();
        started = true;
    }
    const int32_t n = (int32_t)(size > 1 << 20 ? 1 << 20 : size);
    FuzzReaders(data, n);
    FuzzBlocks(data, n);
    FuzzJob(data, n);
    return 0;
}
