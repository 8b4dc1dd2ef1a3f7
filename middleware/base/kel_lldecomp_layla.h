// LLZ, the lossless compression of KPK contents: a back-reference decoder that
// reads its bit stream from the end toward the start and writes its output the
// same way, so that a file can be expanded in place in one buffer.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_heap.h"

// Layout of a compressed file: 8 bytes not interpreted, the decoded size and
// the coded stream size (little-endian), the coded stream, and the first 256
// bytes of the output stored uncoded at the very end.
enum {
    LLZ_HEADER_SIZE = 16,
    LLZ_RAW_SIZE = 256,
    LLZ_DISTANCE_BITS = 13,
    LLZ_MIN_DISTANCE = 3,
    LLZ_MAX_DISTANCE = 3 + (1 << 13) - 1,
};

typedef intptr_t LLCPD3_HANDLE;

void LLCPD3_Init();
void LLCPD3_Finish();
// Records the core's version text; every call gives the previous value + 4.
LLCPD3_HANDLE LLCPD3_Create();
void LLCPD3_Destroy(LLCPD3_HANDLE handle);
// Decodes the stream [stream, stream + streamLength) into the whole output
// area, from its end down; the number of bytes written (outLength), or 0 when
// the stream is exhausted, a reference leaves the output, or (in place) the
// output would overwrite input not yet read. Nothing outside the two areas is
// read or written.
uint32_t LLCPD3_Decode(LLCPD3_HANDLE handle, const void* stream, uint32_t streamLength, void* out,
                       uint32_t outLength);
// 1 and the two size fields, or 0 for a file shorter than its header.
int32_t LLCPD3_AnalyzeHeader(const void* file, uint32_t size, uint32_t* decodedSize, uint32_t* streamSize);
int32_t LLCPD3_GetOriginalDataSizeFromHeader(const void* file, uint32_t size, uint32_t* decodedSize);
const char* LLCPD3_GetVersionInformation();

class KelLosslessDecomp {
public:
    virtual void Destroy() = 0;
    // The size of the whole output; 0 when the source cannot hold a header.
    virtual unsigned long long GetDecompressSize(const void* source, unsigned long long sourceSize) = 0;
    // The bytes produced, or 0 on failure. The destination may overlap the
    // source (in place) as long as the output never overtakes the input.
    virtual unsigned long long Decompress(const void* source, unsigned long long sourceSize, void* destination,
                                          unsigned long long destinationSize) = 0;
    virtual ~KelLosslessDecomp() {}
};

class KelLosslessDecompLlz : public KelLosslessDecomp, public KelAllocator {
public:
    // Null (reported with -3) when the heap has no room.
    static KelLosslessDecompLlz* Create(_kelheap_struct* heap);

    void Destroy() override;
    unsigned long long GetDecompressSize(const void* source, unsigned long long sourceSize) override;
    unsigned long long Decompress(const void* source, unsigned long long sourceSize, void* destination,
                                  unsigned long long destinationSize) override;

private:
    KelLosslessDecompLlz() : heap_(nullptr), handle_(0) {}
    ~KelLosslessDecompLlz() override {}

    _kelheap_struct* heap_;
    LLCPD3_HANDLE handle_;
    uint8_t saved_[LLZ_RAW_SIZE];
};
