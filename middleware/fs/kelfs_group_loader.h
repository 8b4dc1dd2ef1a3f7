// The group loader: loads every content of one KPK group (optionally of one
// attribute) into one buffer, with a pool of up to eight whole-file loaders
// and contents lying back to back read with one request.
#pragma once
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager_kpk.h"

class KelFsManagerKpkCommon;
class KpkCore;

class KelFsGroupLoader {
public:
    // Group load status.
    enum { STATUS_IDLE = 0, STATUS_LOADING = 1, STATUS_COMPLETE = 2, STATUS_ERROR = 3 };

    // Lists the group into entries (locations in buffer) and starts the
    // load: the number of entries, or -1.
    virtual int LoadBulk(void* buffer, long long bufferSize, KelFsManagerKpk::GroupFileInfo* entries, int count,
                         KelError& err) = 0;
    // One step of the load, then the status.
    virtual int GetStatus(KelError& err) = 0;
    virtual int GetLoadedFiles(KelError& err) = 0;
    virtual int GetNumberOfGroupFiles(KelError& err) = 0;
    virtual long long GetTotalGroupDataSize(KelError& err) = 0;
    virtual long long GetGroupFileInfoIndex(const KelFsManagerKpk::GroupFileInfo* entries, int count,
                                            const char* path, KelError& err) = 0;
    virtual const char* GetGroupName(KelError& err) = 0;
    virtual const char* GetAttributeName(KelError& err) = 0;
    virtual ~KelFsGroupLoader() {}
};

class KelFsGroupLoaderCommon : public KelFsGroupLoader, public KelListItem, public KelAllocator {
public:
    enum { POOL_SIZE = 8, PATH_WORK_SIZE = 256 };
    enum { POOL_FREE = 0, POOL_BUSY = 1, POOL_UNAVAILABLE = 2 };

    struct LoaderPool {
        int entries;  // entries covered by the current request
        int state;
        KelFsLoader* loader;
    };
    struct RequestMemo {
        const char* fileName;
        long long size;
        int next;
    };

    static KelFsGroupLoaderCommon* Create(_kelheap_struct* heap, KelFsManagerKpkCommon* manager, KpkCore* core,
                                          KelError& err);
    // Leaves the manager's list, destroys the pool and the group loader.
    static void Destroy(KelFsGroupLoaderCommon* loader, KelError& err);

    void SetGroupName(const char* group, const char* attribute, KelError& err);
    void SetNumberOfGroupFiles(int count, KelError& err);
    void SetGroupDataSize(long long size, KelError& err);
    // Keeps only the first n pool loaders (the rest unavailable), as when
    // later loaders could not be made.
    void LimitPool(int n);

    int LoadBulk(void* buffer, long long bufferSize, KelFsManagerKpk::GroupFileInfo* entries, int count,
                 KelError& err) override;
    int GetStatus(KelError& err) override;
    int GetLoadedFiles(KelError& err) override;
    int GetNumberOfGroupFiles(KelError& err) override;
    long long GetTotalGroupDataSize(KelError& err) override;
    long long GetGroupFileInfoIndex(const KelFsManagerKpk::GroupFileInfo* entries, int count, const char* path,
                                    KelError& err) override;
    const char* GetGroupName(KelError& err) override;
    const char* GetAttributeName(KelError& err) override;

private:
    KelFsGroupLoaderCommon() = default;
    ~KelFsGroupLoaderCommon() override {}
    bool _enter();
    void _leave();
    // Issues requests while entries remain and a pool loader is free; the
    // number issued.
    int _issue();
    int _check(int* busy);
    void _step();

    KelFsManagerKpkCommon* manager_ = nullptr;
    _kelheap_struct* heap_ = nullptr;
    KpkCore* core_ = nullptr;
    const char* group_ = nullptr;
    const char* attribute_ = nullptr;
    int numGroupFiles_ = -1;
    long long groupDataSize_ = -1;
    int status_ = STATUS_IDLE;
    long long bufferSize_ = 0;
    int numEntries_ = 0;
    KelFsManagerKpk::GroupFileInfo* entries_ = nullptr;
    int phase_ = 0;
    int nextEntry_ = 0;
    RequestMemo memo_ = {nullptr, 0, 0};
    int loaded_ = 0;
    KelCsObj* cs_ = nullptr;
    int poolSize_ = 0;
    LoaderPool* pool_ = nullptr;
};
