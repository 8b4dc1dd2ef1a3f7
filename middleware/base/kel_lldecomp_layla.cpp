#include "middleware/base/kel_lldecomp_layla.h"

#include <atomic>
#include <cstring>

#include "middleware/base/kel_error.h"

static const char llcpd3_build[] = "\nKEL LLDECOMP3/VARENHOLT_JR Ver.0.90.02 Build:Aug  1 2008 15:14:25\n";
static std::atomic<const char*> llcpd3_version{nullptr};
static std::atomic<LLCPD3_HANDLE> llcpd3_lastHandle{0};

const char* LLCPD3_GetVersionInformation() { return llcpd3_version.load(std::memory_order_relaxed); }

void LLCPD3_Init() {}

void LLCPD3_Finish() {}

LLCPD3_HANDLE LLCPD3_Create()
{
    llcpd3_version.store(llcpd3_build, std::memory_order_relaxed);
    return llcpd3_lastHandle.fetch_add(4) + 4;
}

void LLCPD3_Destroy(LLCPD3_HANDLE) {}

static uint32_t _readLe32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

int32_t LLCPD3_AnalyzeHeader(const void* file, uint32_t size, uint32_t* decodedSize, uint32_t* streamSize)
{
    if (file == nullptr || size < LLZ_HEADER_SIZE)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(file);
    if (decodedSize)
        *decodedSize = _readLe32(p + 8);
    if (streamSize)
        *streamSize = _readLe32(p + 12);
    return 1;
}

int32_t LLCPD3_GetOriginalDataSizeFromHeader(const void* file, uint32_t size, uint32_t* decodedSize)
{
    return LLCPD3_AnalyzeHeader(file, size, decodedSize, nullptr);
}

// The bit reader: bytes are taken from the end of the stream downward and
// their bits used most significant first. The low n bits of acc are unread;
// once the stream is used up, zero bytes are appended and counted in pad, and
// a token that reaches into them is corrupt.
struct LlzBits {
    const uint8_t* start;
    const uint8_t* in;
    uint32_t acc;
    uint32_t n;
    uint32_t pad;

    void fetch()
    {
        if (in > start)
            acc = (acc << 8) | *--in;
        else {
            acc <<= 8;
            pad += 8;
        }
        n += 8;
    }
    void refill()
    {
        while (n <= 24)
            fetch();
    }
    bool take(uint32_t k, uint32_t* v)
    {
        n -= k;
        *v = (acc >> n) & ((1u << k) - 1);
        return n >= pad;
    }
    bool takeByte(uint32_t* v)
    {
        if (n < 8)
            fetch();
        return take(8, v);
    }
};

uint32_t LLCPD3_Decode(LLCPD3_HANDLE, const void* stream, uint32_t streamLength, void* out, uint32_t outLength)
{
    if (outLength == 0 || stream == nullptr || out == nullptr)
        return 0;
    LlzBits bits;
    bits.start = static_cast<const uint8_t*>(stream);
    bits.in = bits.start + streamLength;
    bits.acc = 0;
    bits.n = 0;
    bits.pad = 0;
    uint8_t* dst = static_cast<uint8_t*>(out);
    // In place, the output must never overwrite bytes the reader has not taken.
    const bool guard = (uintptr_t)dst >= (uintptr_t)bits.start;
    uint32_t pos = outLength;
    while (pos > 0) {
        bits.refill();
        uint32_t flag, v;
        if (!bits.take(1, &flag))
            return 0;
        if (flag == 0) {
            if (!bits.take(8, &v))
                return 0;
            if (guard && (uintptr_t)(dst + pos - 1) < (uintptr_t)bits.in)
                return 0;
            dst[--pos] = (uint8_t)v;
            continue;
        }
        uint32_t d, len;
        if (!bits.take(LLZ_DISTANCE_BITS, &d) || !bits.take(2, &v))
            return 0;
        if (v < 3)
            len = 3 + v;
        else {
            if (!bits.take(3, &v))
                return 0;
            if (v < 7)
                len = 6 + v;
            else {
                if (!bits.take(5, &v))
                    return 0;
                if (v < 31)
                    len = 13 + v;
                else {
                    len = 44;
                    for (;;) {
                        if (!bits.takeByte(&v))
                            return 0;
                        len += v;
                        if (len > pos)
                            return 0;
                        if (v != 255)
                            break;
                    }
                }
            }
        }
        if (len > pos || d + LLZ_MIN_DISTANCE > outLength - pos)
            return 0;
        if (guard && (uintptr_t)(dst + pos - len) < (uintptr_t)bits.in)
            return 0;
        const uint32_t dist = d + LLZ_MIN_DISTANCE;
        uint8_t* p = dst + pos;
        pos -= len;
        switch (len) {
        case 7: --p; *p = p[dist]; [[fallthrough]];
        case 6: --p; *p = p[dist]; [[fallthrough]];
        case 5: --p; *p = p[dist]; [[fallthrough]];
        case 4: --p; *p = p[dist]; [[fallthrough]];
        case 3:
            --p; *p = p[dist];
            --p; *p = p[dist];
            --p; *p = p[dist];
            break;
        default:
            for (uint32_t i = 0; i < len; i++) {
                --p;
                *p = p[dist];
            }
            break;
        }
    }
    return outLength;
}

KelLosslessDecompLlz* KelLosslessDecompLlz::Create(_kelheap_struct* heap)
{
    KelLosslessDecompLlz* self = new (heap, KEL_HEAP_TYPE_FIX, "KelLosslessDecompLlz", 4) KelLosslessDecompLlz();
    if (self == nullptr) {
        kelErr_NotifyGeneric(0, "E2007022001", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    self->heap_ = heap;
    self->handle_ = LLCPD3_Create();
    return self;
}

void KelLosslessDecompLlz::Destroy()
{
    LLCPD3_Destroy(handle_);
    delete this;
}

unsigned long long KelLosslessDecompLlz::GetDecompressSize(const void* source, unsigned long long sourceSize)
{
    uint32_t decoded;
    if (sourceSize > UINT32_MAX || !LLCPD3_GetOriginalDataSizeFromHeader(source, (uint32_t)sourceSize, &decoded))
        return 0;
    return (unsigned long long)decoded + LLZ_RAW_SIZE;
}

unsigned long long KelLosslessDecompLlz::Decompress(const void* source, unsigned long long sourceSize,
                                                    void* destination, unsigned long long destinationSize)
{
    if (source == nullptr || destination == nullptr || sourceSize > UINT32_MAX || destinationSize > UINT32_MAX ||
        sourceSize < LLZ_HEADER_SIZE + LLZ_RAW_SIZE || destinationSize < LLZ_RAW_SIZE)
        return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // The destination may cover the uncoded bytes: keep them first.
    memcpy(saved_, src + sourceSize - LLZ_RAW_SIZE, LLZ_RAW_SIZE);
    uint32_t decoded = LLCPD3_Decode(handle_, src + LLZ_HEADER_SIZE,
                                     (uint32_t)sourceSize - LLZ_HEADER_SIZE - LLZ_RAW_SIZE, dst + LLZ_RAW_SIZE,
                                     (uint32_t)destinationSize - LLZ_RAW_SIZE);
    if (decoded == 0)
        return 0;
    memcpy(dst, saved_, LLZ_RAW_SIZE);
    return (unsigned long long)decoded + LLZ_RAW_SIZE;
}
