// The whole-file loader: loads a file, or a byte range of it, into a caller's
// buffer in one asynchronous operation (open, read and close queued at once)
// and reports one status that the caller polls.
#pragma once
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kel_file_system.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_lock.h"
#include "middleware/fs/kelfs_manager.h"
#include "middleware/fs/kelfs_manager_kpk.h"

class KelFsLoader : public KelAllocator {
public:
    // Load status.
    enum Status { STATUS_STOPPED = 0, STATUS_LOADING = 1, STATUS_COMPLETE = 2, STATUS_ERROR = 3 };

    // Null when the loader cannot be made; an allocation failure leaves err 0.
    static KelFsLoader* Create(_kelheap_struct* heap, KelError& err);

    virtual void Destroy(KelError& err) = 0;
    virtual KelFs::Priority GetPriority(KelError& err) = 0;
    virtual void SetPriority(KelFs::Priority priority, KelError& err) = 0;
    virtual void SetReadUnitSize(long long size, KelError& err) = 0;
    virtual long long GetReadUnitSize(KelError& err) = 0;
    // size bytes at offset; size must fit the buffer.
    virtual void Load(KelFsManager* manager, const char* path, long long offset, long long size, void* buffer,
                      long long bufferSize, KelError& err) = 0;
    // The whole file; a file larger than the buffer ends in error.
    virtual void Load(KelFsManager* manager, const char* path, void* buffer, long long bufferSize,
                      KelError& err) = 0;
    // KPK contents by ID, through the name "KPKID:" and nine digits.
    virtual void Load(KelFsManagerKpk* kpk, unsigned int id, long long offset, long long size, void* buffer,
                      long long bufferSize, KelError& err) = 0;
    virtual void Load(KelFsManagerKpk* kpk, unsigned int id, void* buffer, long long bufferSize, KelError& err) = 0;
    virtual Status GetStatus(KelError& err) = 0;
    virtual int GetErrorCode(KelError& err) = 0;
    virtual void Stop(KelError& err) = 0;
    // Bytes read so far; 0 while stopped.
    virtual long long GetLoadSize(KelError& err) = 0;
    virtual ~KelFsLoader() {}
};

class KelFsLoaderCommon : public KelFsLoader, public KelListItem {
public:
    // Counted class start and stop of the loader registry; the last stop
    // destroys the loaders left.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static KelFsLoaderCommon* Create(_kelheap_struct* heap, KelError& err);

    void Destroy(KelError& err) override;
    KelFs::Priority GetPriority(KelError& err) override;
    void SetPriority(KelFs::Priority priority, KelError& err) override;
    void SetReadUnitSize(long long size, KelError& err) override;
    long long GetReadUnitSize(KelError& err) override;
    void Load(KelFsManager* manager, const char* path, long long offset, long long size, void* buffer,
              long long bufferSize, KelError& err) override;
    void Load(KelFsManager* manager, const char* path, void* buffer, long long bufferSize, KelError& err) override;
    void Load(KelFsManagerKpk* kpk, unsigned int id, long long offset, long long size, void* buffer,
              long long bufferSize, KelError& err) override;
    void Load(KelFsManagerKpk* kpk, unsigned int id, void* buffer, long long bufferSize, KelError& err) override;
    Status GetStatus(KelError& err) override;
    int GetErrorCode(KelError& err) override;
    void Stop(KelError& err) override;
    long long GetLoadSize(KelError& err) override;
    // The loader's lock, for callers that lock a whole pool of loaders.
    KelCsObj* GetCriticalSection();

    enum { CONTENT_NAME_SIZE = 16 };

private:
    KelFsLoaderCommon();
    ~KelFsLoaderCommon() override {}
    void _beginLoad(KelFsManager* manager, const char* path, long long offset, long long size, void* buffer,
                    long long bufferSize);
    void _destroyReader();

    KelFsLock lock_;
    KelFs::Priority priority_;
    long long readUnitSize_;
    Status status_;
    int stopRequested_;
    KelFsManager* manager_;
    KelFsReader* reader_;
    long long requestedSize_;
    long long bufferSize_;
    long long loadSize_;
    int errorCode_;
    char contentName_[CONTENT_NAME_SIZE];
    int listed_;

    static KelFsList* m_LoaderList;
    static int m_InitializationCount;
};
