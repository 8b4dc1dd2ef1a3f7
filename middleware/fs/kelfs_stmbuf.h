// Stream buffers of the streamer: one process-wide pool of fixed-size blocks,
// shared out among the real-time streams by band width, and the per-stream
// chains of blocks read ahead, being read and lent to a stream joint.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_heap.h"

class KelFsStreamer;
class KelFsStmBuffer;

struct KelFsStmBufBlockTag {
    KelFsStmBufBlockTag* next;  // in whichever chain holds it
    long long position;         // file position of its first byte, -1 while free
    int32_t capacity;
    int32_t validSize;
    char* data;
};
static_assert(sizeof(KelFsStmBufBlockTag) == 24, "a block tag is 24 bytes");

enum { KELFS_STM_GUARD_SIZE = 32, KELFS_STM_GUARD_BYTE = 0x40, KELFS_STM_MAX_RT_BUFFERS = 128 };

class KelFsStmBufManager : public KelAllocator {
public:
    // totalSize / (blockSize + 56) blocks; null (reported) on failure.
    static KelFsStmBufManager* Create(_kelheap_struct* heap, int totalSize, int blockSize);
    void Destroy();
    _kelheap_struct* GetHeap() const;
    int GetNumBlocks() const { return numBlocks_; }
    int GetBlockSize() const { return blockSize_; }
    int GetNumFreeBlocks() const;

    // A free block, or the newest data block of the stream with the most
    // buffered time (never the requester's own); null when neither exists.
    KelFsStmBufBlockTag* GetFreeBlock(KelFsStmBuffer* requester);
    // Takes the block back; a linked block or a damaged guard is reported.
    void PutFreeBlock(KelFsStmBufBlockTag* block);

    void AddBuffer(KelFsStmBuffer* buffer);
    // 0 (reported) when the buffer is not on the list.
    int DeleteBuffer(KelFsStmBuffer* buffer);
    int GetNumBuffers() const;
    int GetNumRtBuffers() const;
    // Shares the blocks among the real-time buffers by band width and sets
    // their safety threshold times.
    void UpdateSafetyThresholdTimes();
    KelFsStmBuffer* SearchEmergencyRtBuffer();
    // The server pass over every stream.
    void Execute();

private:
    KelFsStmBufManager() = default;
    ~KelFsStmBufManager() {}

    _kelheap_struct* heap_ = nullptr;
    int numBlocks_ = 0;
    int blockSize_ = 0;
    int guardSize_ = KELFS_STM_GUARD_SIZE;
    KelFsStmBufBlockTag* tagArea_ = nullptr;
    char* bufferArea_ = nullptr;
    KelFsStmBufBlockTag* freeList_ = nullptr;
    KelFsStmBuffer* buffers_ = nullptr;
    float emergencyThresholdTime_ = 1.0f;
};

class KelFsStmBuffer : public KelAllocator {
public:
    static KelFsStmBuffer* Create(KelFsStmBufManager* pool);
    void Destroy();

    // 0 while blocks of an earlier file wait in the keep chain.
    int SetFileInfo(const char* path, long long offset, long long size);
    // A block for the next read, or null (nothing left to read, or no block).
    KelFsStmBufBlockTag* GetFreeBlock();
    // The next block to hand out: keep chain first, then the data chain.
    KelFsStmBufBlockTag* GetDataBlock();
    // The last data block, taken off for another stream; null with fewer
    // than two data blocks or while locked.
    KelFsStmBufBlockTag* GetLastDataBlock();
    void PutDataBlock(KelFsStmBufBlockTag* block);
    void PutReqReadBlock(KelFsStmBufBlockTag* block);
    void PutTransBlock(KelFsStmBufBlockTag* block);
    void PutDataBlockAll();
    KelFsStmBufBlockTag* GetTransBlock();
    KelFsStmBufBlockTag* PeekTransBlock() const;
    void PutFreeBlock(KelFsStmBufBlockTag* block);
    void FreeAllBlocks();

    long long GetNumData() const;
    long long GetNumKeepData() const;
    long long GetNumReqRead() const;
    long long GetNumTrans() const;
    long long GetBufChainSize() const { return GetNumData() + GetNumKeepData(); }
    int GetBufChainCount() const { return _count(data_) + _count(keep_); }
    int GetTransChainCount() const { return _count(trans_); }
    int GetReqChainCount() const { return _count(request_); }

    // Seconds of data buffered and lent at the band width (cached); 0 when
    // empty, 2147483648 when the band width is 0.
    float GetRemainTime();
    float GetCachedRemainTime() const { return remainTime_; }
    // The same, counting the blocks being read too; not cached.
    float GetBufferTimeAll() const;
    int IsRealtime() const;
    int IsBufferedAll() const;
    int IsEndOfStream() const;

    void SetLockFlag(int flag) { lockFlag_ = flag; }
    int GetLockFlag() const { return lockFlag_; }
    void SetStreamer(KelFsStreamer* streamer) { streamer_ = streamer; }
    KelFsStreamer* GetStreamer() const { return streamer_; }
    void SetActiveFlag(int flag) { activeFlag_ = flag; }
    int GetActiveFlag() const { return activeFlag_; }
    void SetNext(KelFsStmBuffer* next) { next_ = next; }
    KelFsStmBuffer* GetNext() const { return next_; }
    void SetBandWidth(float bitsPerSecond);
    float GetBandWidth() const { return bandWidth_; }
    void SetSafetyThresholdTime(float seconds) { safetyThresholdTime_ = seconds; }
    float GetSafetyThresholdTime() const { return safetyThresholdTime_; }
    int GetRequestPending() const { return requestPending_; }

private:
    struct Chain {
        KelFsStmBufBlockTag* head = nullptr;
        KelFsStmBufBlockTag* tail = nullptr;
    };
    KelFsStmBuffer() = default;
    ~KelFsStmBuffer() {}
    static long long _bytes(const Chain& c);
    static int _count(const Chain& c);
    static void _append(Chain& c, KelFsStmBufBlockTag* block);
    static KelFsStmBufBlockTag* _takeFirst(Chain& c);
    float _timeOf(long long bytes) const;

    KelFsStmBuffer* next_ = nullptr;
    _kelheap_struct* heap_ = nullptr;
    KelFsStmBufManager* pool_ = nullptr;
    Chain data_, keep_, request_, trans_;
    float bandWidth_ = 0.0f;
    float remainTime_ = 0.0f;
    float safetyThresholdTime_ = 0.0f;
    const char* path_ = nullptr;
    long long fileStart_ = 0;
    long long fileSize_ = 0;
    long long consumed_ = 0;
    int requestPending_ = 0;
    int lockFlag_ = 0;
    int activeFlag_ = 0;
    KelFsStreamer* streamer_ = nullptr;
};
