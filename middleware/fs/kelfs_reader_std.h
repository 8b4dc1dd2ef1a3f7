// The standard reader: every open, read and close is a packet on the shared
// I/O queue, run on its worker thread through an I/O interface; reads are cut
// into read units so that requests of higher priority overtake long reads.
#pragma once
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_file_info_list.h"
#include "middleware/fs/kelfs_io.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_lock.h"
#include "middleware/fs/kelfs_queue.h"
#include "middleware/fs/kelfs_reader.h"

class KelFsManagerStandardCommon;

class KelFsReaderStandard : public KelFsReader, public KelListItem {
public:
    enum { PATH_SIZE = 256 };
    static const long long DEFAULT_READ_UNIT_SIZE = 1048576;
    static const long long RANGE_SIZE_UNLIMITED = 9223372036854775807LL;

    // Counted class start and stop: the I/O queue with its worker thread, the
    // open-file list and the class's shared heap.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    // Refused before the class start.
    static KelFsReaderStandard* Create(_kelheap_struct* heap, KelError& err);
    // The external interface when set, else the stdio one.
    static KelFsIo* GetDefaultIoInterface(KelError& err);
    static void SetDefaultIoInterface(KelFsIo* io, KelError& err);

    // Cancels what waits, waits for what runs, closes an open file, frees.
    void Destroy(KelError& err) override;
    // Priorities outside 0 to 15 and read units of 0 or less are refused.
    void SetPriority(KelFs::Priority priority, KelError& err) override;
    KelFs::Priority GetPriority(KelError& err) override;
    void SetReadUnitSize(long long size, KelError& err) override;
    long long GetReadUnitSize(KelError& err) override;
    void Open(const char* path, KelError& err) override;
    void Open(const char* path, KelFs::FileMode mode, KelFs::FileAccess access, KelError& err);
    void Open(void* memory, long long size, KelError& err) override;
    void Close(KelError& err) override;
    void Read(void* buffer, long long size, KelError& err) override;
    // The segment array must stay valid until the read ends.
    void ReadScatter(BufferSegment* segments, int count, KelError& err) override;
    int CancelOpen(KelError& err) override;
    int CancelClose(KelError& err) override;
    // 0 while the worker holds the read: it then ends after the current step.
    int CancelRead(KelError& err) override;
    KelFs::Status GetOpenStatus(KelError& err) override;
    KelFs::Status GetReadStatus(KelError& err) override;
    KelFs::Status GetCloseStatus(KelError& err) override;
    int IsOpened(KelError& err) override;
    long long GetFileSize(KelError& err) override;
    void* GetFilePointer(KelError& err) override;
    long long Seek(long long offset, KelFs::SeekOrigin origin, KelError& err) override;
    long long Tell(KelError& err) override;
    void SetRange(long long offset, long long size, KelError& err) override;
    void GetRange(long long* offset, long long* size, KelError& err) override;
    long long GetReadSize(KelError& err) override;
    virtual int IsAsyncProcessEnd(KelError& err);
    virtual int WaitAsyncProcessEnd(KelError& err);

    // A null interface selects the default one.
    void SetIoInterface(KelFsIo* io, KelError& err);
    KelFsIo* GetIoInterface(KelError& err);
    void SetManager(KelFsManagerStandardCommon* manager, KelError& err);

    // Make the request and poll it every 20 milliseconds until it settles;
    // the final status, or the (negative) error of the request or a poll.
    int SyncOpen(const char* path, KelError& err);
    int SyncOpen(const char* path, KelFs::FileMode mode, KelFs::FileAccess access, KelError& err);
    int SyncRead(void* buffer, long long size, KelError& err);
    int SyncClose(KelError& err);

private:
    enum { REQUEST_OPEN = 1, REQUEST_CLOSE = 2, REQUEST_READ = 3 };

    struct Request : KelFsQueue::Packet {
        int type = 0;
        KelFsReaderStandard* reader = nullptr;
        KelFsIo* io = nullptr;
        _kelheap_struct* heap = nullptr;
    };
    struct OpenRequest : Request {
        long long fileSize = 0;
        int success = 0;
    };
    struct CloseRequest : Request {
        int shared = 0;
        int result = 0;
    };
    struct ReadRequest : Request {
        KelFs::Status status = KelFs::STATUS_NONE;
        BufferSegment* segments = nullptr;
        int count = 0;
        int current = 0;
        long long offsetInSegment = 0;
        long long start = 0;
        long long end = 0;  // absolute position where the read stops
        long long unitSize = 0;
        long long advanced = 0;
        long long deliveredInSegment = 0;
        long long total = 0;
        int cancelRequested = 0;
        int segmentFinished = 0;
        int success = 0;
    };
    // What one read step did, applied under the lock.
    struct ReadStepResult {
        int ok;
        long long progress;
        long long delivered;
        int finished;
    };

    KelFsReaderStandard();
    ~KelFsReaderStandard() override {}

    void _warn(const char* message);
    bool _anyBusy() const;
    void _update();
    int _checkReadable(const char* nullMsg, const char* openMsg, const char* closedMsg, const char* busyMsg,
                       const char* infoMsg, const char* deviceMsg);
    void _beginRead(BufferSegment* segments, int count, long long requested, const char* seekMsg);
    void _queue(Request* request, int type, KelFs::Priority priority);
    long long _fileSizeInRange() const;
    void _closeStep(int onWorker);
    KelFs::Status* _statusOf(int which);
    KelFs::Status _pollStatus(int which, KelError& err);
    int _syncWait(int which, KelError& err);

    static void endAsyncProcess(void* user, KelFsQueue::Packet* packet);
    void _openStep();
    void _readStep();
    ReadStepResult _readDevice();

    KelFsManagerStandardCommon* manager_;
    KelFs::Priority priority_;
    long long readUnitSize_;
    char path_[PATH_SIZE];
    KelFs::FileMode fileMode_;
    KelFs::FileAccess fileAccess_;
    KelFsFileInfoList::ListItem info_;
    int infoListed_;
    KelFs::Status openStatus_;
    KelFs::Status closeStatus_;
    BufferSegment segment_;
    OpenRequest open_;
    CloseRequest close_;
    ReadRequest read_;
    _kelheap_struct* heap_;
    KelFsLock lock_;
    unsigned char csWork_[64];
    KelFsIo::DeviceInfo device_;
    void* handle_;
    long long fileSize_;
    long long position_;
    long long rangeOffset_;
    long long rangeSize_;
    KelFsIo* io_;

    static KelFsQueue* m_Queue;
    static int m_CallbackId;
    static _kelheap_struct* m_CommonHeap;
    static KelFsIo* m_ExternalIo;
    static int m_InitializationCount;
};
