// libFuzzer target: arbitrary bytes through the system-stream header decoder
// with both packet-length widths, walking the buffer as the demultiplexer
// does. The first input byte picks the width.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/mpeg/mps.h"

static void _fuzzSystem(void* user, const MPS_SYSHD* h) {
    if (h->num_streams < 0 || h->num_streams > MPS_SYSHD_MAX_STREAMS)
        abort();
    *(int*)user += h->num_streams;
}

static void _fuzzPes(void* user, int id, uint32_t, int32_t) {
    if (id < 0xBC || id > 0xFF)
        abort();
    (*(int*)user)++;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t len) {
    static std::vector<uint8_t> work(MPS_CalcWorkSize(1) + 4);
    if (len < 1)
        return 0;
    if (MPS_Init(1, work.data()) != 0)
        abort();
    MPS_HANDLE* mps = MPS_Create();
    int seen = 0;
    MPS_SetPketLenField(mps, input[0] & 1 ? 4 : 2);
    MPS_SetSystemFn(mps, _fuzzSystem, &seen);
    MPS_SetPesFn(mps, _fuzzPes, &seen);

    // An exact-size copy so that any read past the end is caught.
    size_t size = len - 1;
    uint8_t* data = (uint8_t*)malloc(size ? size : 1);
    memcpy(data, input + 1, size);
    size_t pos = 0;
    while (pos < size) {
        int used = -1, kinds = -1;
        if (MPS_DecHd(mps, data + pos, (int)(size - pos), &used, &kinds) != 0)
            abort();
        if (used < 0 || (size_t)used > size - pos)
            abort();
        int pket[10];
        MPS_GetPketHd(mps, pket);
        size_t step = used;
        if ((kinds & MPS_DELIM_PACKET) && pket[9] > 0)
            step += (size_t)pket[9];
        pos += step ? step : 1;
    }
    free(data);
    MPS_Finish();
    return 0;
}
