// The streamer: feeds a stream joint continuously from a queue of files or
// file ranges, reading ahead into blocks of the shared pool and lending the
// blocks themselves to the joint. One server call serves every streamer.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_heap.h"
#include "middleware/base/kel_sj.h"
#include "middleware/fs/kelfs_manager.h"
#include "middleware/fs/kelfs_reader.h"
#include "middleware/fs/kelfs_stmbuf.h"

class KelFsStreamer : public KelAllocator {
public:
    enum { STATUS_STOP = 0, STATUS_RUNNING = 1, STATUS_END = 2, STATUS_ERROR = 3 };
    enum {
        READING_IDLE = 0,
        READING_OPENING = 1,
        READING_OPEN = 2,
        READING_READ = 4,
        READING_BUFFERED_ALL = 5,
    };
    enum { PATH_SIZE = 256, QUEUE_SIZE = 2, READ_PRIORITY = 9 };

    // Counted start and stop of the shared block pool.
    static int Initialize(_kelheap_struct* heap, int totalSize, int blockSize);
    static void Finalize();
    // The server pass; 0 when there is no pool.
    static int ExecuteAll();
    // The pool, null before Initialize.
    static KelFsStmBufManager* GetBufManager();

    // Null (reported) without a pool or on an allocation failure.
    static KelFsStreamer* Create(_kelheap_struct* heap);
    void Destroy();
    int TryDestroy();
    void SetOutputSj(KelSjObj* sj);
    // 0 while two entries wait; a repeated entry stays queued and is read
    // again after each complete pass.
    int SetNextFile(KelFsManager* manager, const char* path, long long offset, long long size, int repeat);
    void Start();
    void Stop();
    int IsReadyToStop();
    int TryStop();
    int GetStatus() const;
    int GetReadingStatus() const;
    int IsAvailable() const;
    void SetBandWidth(float bitsPerSecond);
    float GetRemainTime();
    void TerminateSupply();
    KelFsStmBuffer* GetBuffer() const { return buffer_; }

    // The per-stream server steps.
    void Execute();
    void TransferToSj();

private:
    struct FileEntry {
        KelFsManager* manager;
        char path[PATH_SIZE];
        long long offset;
        long long size;
        int repeat;
    };
    struct FileQueue {
        FileEntry entries[QUEUE_SIZE];
        int readIndex;
        int writeIndex;
        int count;
    };

    KelFsStreamer() = default;
    ~KelFsStreamer() {}
    bool _readerIdle();
    bool _readerFailed();
    void _destroyReader();
    void _openNext();
    void _issueReads();

    _kelheap_struct* heap_ = nullptr;
    KelSjObj* sj_ = nullptr;
    FileQueue queue_ = {};
    KelFsStmBuffer* buffer_ = nullptr;
    int status_ = STATUS_STOP;
    int readingStatus_ = READING_IDLE;
    KelFsReader* reader_ = nullptr;
    FileEntry current_ = {};
    int destroyRequested_ = 0;
    int closeRequested_ = 0;
    int supplyTerminated_ = 0;
    KelFsReader::BufferSegment* requests_ = nullptr;
    int numRequests_ = 0;
};
