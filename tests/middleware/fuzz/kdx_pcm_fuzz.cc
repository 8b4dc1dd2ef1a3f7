// libFuzzer target: arbitrary bytes through the WAV, AIFF, AU and SPSD header
// readers and, when a header decodes, one PCM job over the rest of the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_pcm.h"
#include "middleware/kdx/svm.h"

// The server manager's report path is left out of the native build.
void SVM_CallErr(const char*, ...) {}
void SVM_SetCbErr(KELERR_CBFN, void*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        KDXB_Init();
        started = true;
    }
    // An exact-size copy so that any read past the input is caught.
    std::vector<uint8_t> buf(data, data + size);
    const int32_t len = (int32_t)size;
    int32_t hl = 0, rate = 0, total = 0, bs = 0, pos = 0;
    uint8_t type = 0, bits = 0, bl = 0, nch = 0;
    int16_t sub = 0;
    KDX_DecodeInfoWav(buf.data(), len, &hl, &type, &bits, &bl, &nch, &rate, &total, &bs, &sub);
    KDX_DecodeInfoAiff(buf.data(), len, &hl, &type, &bits, &bl, &nch, &rate, &total, &bs);
    KDX_DecodeInfoAu(buf.data(), len, &hl, &type, &bits, &bl, &nch, &rate, &total, &bs, &sub);
    KDX_DecodeInfoSpsd(buf.data(), len, &hl, &type, &bits, &bl, &nch, &rate, &total, &bs, &sub);
    KDX_ScanInfoCodeWav(buf.data(), len, &pos);
    static int16_t pcm[2 * 1024];
    KDXB_HANDLE h = KDXB_Create(2, pcm, 1024, 1024);
    if (h == nullptr)
        return 0;
    const int32_t r = KDXB_DecodeHeader(h, buf.data(), len);
    if (r > 0 && r <= len && KDXB_GetFormat(h) != KDXB_FMT_KDX) {
        KDXB_EntryData(h, buf.data() + r, len - r);
        KDXB_Start(h);
        KDXB_ExecHndl(h);
    }
    KDXB_Destroy(h);
    return 0;
}
