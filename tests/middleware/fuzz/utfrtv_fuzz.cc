// libFuzzer target: @UTF retrievers over arbitrary bytes; every cell of every
// field is read through each getter, and string indexes are built and searched.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "middleware/base/kel_utfrtv.h"

alignas(16) static unsigned char heap_work[1 << 22];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static _kelheap_struct* heap = kelHeap_CreateNoSerialize(heap_work, (int32_t)sizeof(heap_work));
    // An exact-size copy, so that a read past the input is caught.
    uint8_t* chunk = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size)
        memcpy(chunk, data, size);
    _kel_utf_rtv_obj* rtv = kelUtfRtv_Create(heap, chunk, (uint32_t)size);
    if (rtv) {
        int32_t rows = kelUtfRtv_GetNumRecord(rtv);
        if (rows > 64 || rows < 0)
            rows = 64;
        volatile uint64_t sink = 0;
        for (int32_t f = 0; f < kelUtfRtv_GetNumField(rtv); f++) {
            for (int32_t r = 0; r <= rows; r++) {
                KelUtfCval c;
                kelUtfRtv_GetCellVal(rtv, r, f, &c);
                if (c.type == KEL_UTF_TYPE_STRING && c.val.str)
                    sink = sink + (strlen(c.val.str));
                if (c.type == KEL_UTF_TYPE_VLDATA && c.val2)
                    sink = sink + (c.val.data[c.val2 - 1]);
                sink = sink + (kelUtfRtv_GetDataUint64(rtv, r, f));
                // Any bits read as a float: summed by their bits, since
                // converting a NaN or a huge value to an integer is undefined.
                const float value = kelUtfRtv_GetDataFloat32(rtv, r, f);
                uint32_t bits;
                memcpy(&bits, &value, sizeof(bits));
                sink = sink + (bits);
                sink = sink + (kelUtfRtv_GetDataUint32(rtv, r, f));
                if (const char* s = kelUtfRtv_GetDataStr(rtv, r, f))
                    sink = sink + (strlen(s));
            }
            if (const char* name = kelUtfRtv_GetFieldName(rtv, f))
                sink = sink + (strlen(name));
            sink = sink + (kelUtfRtv_SumWithAlignment32(rtv, 0, rows, f, 16));
            if (kelUtfRtv_GetNumRecord(rtv) <= 4096 && kelUtfRtv_AddIndexTableForFastSearch(rtv, 1, f)) {
                sink = sink + ((uint32_t)kelUtfRtv_SearchRecNoByStr(rtv, f, "a"));
                kelUtfRtv_DeleteIndexTableForFastSearch(rtv, 1);
            }
        }
        if (const char* t = kelUtfRtv_GetTableName(rtv))
            sink = sink + (strlen(t));
        kelUtfRtv_Destroy(rtv);
    }
    free(chunk);
    return 0;
}
