// The asynchronous file reader of the file system: open, read into one buffer
// or a list of buffers, seek, restrict to a byte range and close, each as a
// request whose progress is polled.
#pragma once
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kel_file_system.h"

class KelFsReader : public KelAllocator {
public:
    // One destination of a scatter read.
    struct BufferSegment {
        void* address;
        long long size;
    };

    virtual void Destroy(KelError& err) = 0;
    virtual void SetPriority(KelFs::Priority priority, KelError& err) = 0;
    virtual KelFs::Priority GetPriority(KelError& err) = 0;
    virtual void SetReadUnitSize(long long size, KelError& err) = 0;
    virtual long long GetReadUnitSize(KelError& err) = 0;
    virtual void Open(const char* path, KelError& err) = 0;
    virtual void Open(void* memory, long long size, KelError& err) = 0;
    virtual void Close(KelError& err) = 0;
    virtual void Read(void* buffer, long long size, KelError& err) = 0;
    virtual void ReadScatter(BufferSegment* segments, int count, KelError& err) = 0;
    // 1 when the request was taken back before it ran.
    virtual int CancelOpen(KelError& err) = 0;
    virtual int CancelClose(KelError& err) = 0;
    virtual int CancelRead(KelError& err) = 0;
    virtual KelFs::Status GetOpenStatus(KelError& err) = 0;
    virtual KelFs::Status GetReadStatus(KelError& err) = 0;
    virtual KelFs::Status GetCloseStatus(KelError& err) = 0;
    virtual int IsOpened(KelError& err) = 0;
    // The size within the range; -1 before the file is open.
    virtual long long GetFileSize(KelError& err) = 0;
    // The device handle of the open file.
    virtual void* GetFilePointer(KelError& err) = 0;
    virtual long long Seek(long long offset, KelFs::SeekOrigin origin, KelError& err) = 0;
    virtual long long Tell(KelError& err) = 0;
    virtual void SetRange(long long offset, long long size, KelError& err) = 0;
    virtual void GetRange(long long* offset, long long* size, KelError& err) = 0;
    // Bytes delivered by the current or last read.
    virtual long long GetReadSize(KelError& err) = 0;
    virtual ~KelFsReader() {}
};
