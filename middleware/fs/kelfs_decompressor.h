// The decompressor of KPK contents: expands an LLZ file in place in the
// caller's buffer on one worker thread shared by every decompressor, while
// the caller polls for the end.
#pragma once
#include <atomic>
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_delegate.h"
#include "middleware/base/kel_error.h"
#include "middleware/base/kel_heap.h"
#include "middleware/base/kel_lldecomp_layla.h"

class KelFsDecompressor : public KelAllocator {
public:
    // Counted class start and stop of the shared worker and its small heap.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    // The decoders of its jobs come from heap.
    static KelFsDecompressor* Create(_kelheap_struct* heap, KelError& err);

    // Waits for a job of this decompressor that is still running, then frees it.
    void Destroy(KelError& err);
    // The owning manager's lock, under which jobs are started.
    void SetMngCs(KelCsObj* cs);
    // 1 when the job was handed to the worker; 0 while this decompressor's
    // job runs (error -1) or while the worker serves another decompressor.
    int Decompress(void* buffer, unsigned int compressedSize, unsigned int expandedSize, KelError& err);
    // -1 without a worker or once a decoder could not be created; 1 while
    // the current job runs; 0 otherwise.
    int GetStatus(KelError& err);
    // The byte count the decoder returned for the last completed job.
    long long GetResultSize() const { return resultSize_; }

private:
    KelFsDecompressor() = default;
    ~KelFsDecompressor() {}
    static void _job(void* self);
    bool _jobPending();

    _kelheap_struct* heap_ = nullptr;
    int invokeNumber_ = -1;
    void* buffer_ = nullptr;
    unsigned int compressedSize_ = 0;
    unsigned int expandedSize_ = 0;
    long long resultSize_ = 0;
    std::atomic<int> failed_{0};
    std::atomic<KelLosslessDecompLlz*> decoder_{nullptr};
    KelCsObj* mngCs_ = nullptr;

    static KelDelegate* m_Delegate;
    static _kelheap_struct* m_CommonHeap;
    static int m_InitializationCount;
};
