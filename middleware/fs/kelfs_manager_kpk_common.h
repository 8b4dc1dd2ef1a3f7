// The KPK manager's implementation: one mount core over a base manager, the
// lists of the KPK readers and group loaders it made, and the decompressor
// that expands their compressed contents.
#pragma once
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_decompressor.h"
#include "middleware/fs/kelfs_kpkcore.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_lock.h"
#include "middleware/fs/kelfs_manager_kpk.h"
#include "middleware/fs/kelfs_path.h"

class KelFsManagerKpkCommon : public KelFsManagerKpk, public KelListItem {
public:
    enum { KPK_PATH_SIZE = 256 };

    // Counted class start and stop: the decompressor class and the registry
    // of KPK managers; the last stop destroys the managers left.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static KelFsManagerKpkCommon* Create(_kelheap_struct* heap, KelError& err);

    KelFsReader* CreateReader(KelError& err) override;
    // Destroys the readers and group loaders left (with warnings), the core,
    // the decompressor and the standard manager the mount made.
    void Destroy(KelError& err) override;
    // The expanded size of a content by path (with the base directory).
    long long GetFileSize(const char* path, KelError& err) override;
    void SetDirectory(const char* path, KelError& err) override;
    const char* GetDirectory(KelError& err) override;
    long long GetFileSize(unsigned short id, KelError& err) override;
    long long GetPackedFileSize(const char* path, KelError& err) override;
    long long GetPackedFileSize(unsigned short id, KelError& err) override;
    // Starts the mount through base (an own standard manager when null); the
    // mount advances while GetMountStatus is polled.
    void MountKpkFile(KelFsManager* base, const char* path, long long offset, long long size,
                      KelError& err) override;
    void MountKpkFile(KelFsManager* base, const char* path, KelError& err) override;
    void MountKpkFile(const char* path, long long offset, long long size, KelError& err) override;
    void MountKpkFile(const char* path, KelError& err) override;
    int GetMountStatus(KelError& err) override;
    int GetContentsFileInfo(ContentsFileInfo* info, const char* path, KelError& err) override;
    int GetContentsFileInfo(ContentsFileInfo* info, unsigned short id, KelError& err) override;
    int GetContentsFileInfoDetails(ContentsFileInfoDetail* detail, int index, KelError& err) override;
    const char* GetKpkFilePath(KelError& err) override;
    int GetNumberOfContents(KelError& err) override;
    KelFsGroupLoader* CreateGroupLoader(const char* group, const char* attribute, KelError& err) override;
    void DestroyGroupLoader(KelFsGroupLoader* loader, KelError& err) override;
    int GetNumberOfGroupFiles(const char* group, const char* attribute, KelError& err) override;
    long long GetTotalGroupDataSize(const char* group, const char* attribute, KelError& err) override;

    // The group's listing with archive positions as locations; the count or -1.
    int GetGroupFileInfoOnRom(const char* group, const char* attribute, GroupFileInfo* entries, int max,
                              KelError& err);
    void AddToList(KelListItem* item, KelError& err);
    void RemoveFromList(KelListItem* item, KelError& err);
    void AddToGroupLoaderList(KelListItem* item, KelError& err);
    void RemoveFromGroupLoaderList(KelListItem* item, KelError& err);
    void GetFullPath(const char* path, char* out, int outSize, KelError& err);
    KpkCore* GetKpkCore();
    KelFsDecompressor* GetDecompressor();
    // The manager's recursive lock, under which decompressions start.
    KelCsObj* GetCriticalSection() { return lock_.cs; }
    // The standard manager a mount without a base made (null before).
    KelFsManager* GetOwnStandardManager() { return ownStandard_; }

private:
    KelFsManagerKpkCommon();
    ~KelFsManagerKpkCommon() override {}
    void _finalizeInstance();
    // Under the lock: the mount status after one core step.
    int _mountStatus();
    void _listOp(KelFsList* list, KelListItem* item, bool add, KelError& err);

    KelFsLock lock_;
    unsigned char csWork_[64];
    _kelheap_struct* heap_;
    KelFsList* readers_;
    unsigned char readerListBuffer_[KELFS_LIST_BUFFER_SIZE];
    KelFsList* loaders_;
    unsigned char loaderListBuffer_[KELFS_LIST_BUFFER_SIZE];
    KelFsPath path_;
    char kpkPath_[KPK_PATH_SIZE];
    KelFsManager* base_;
    KelFsManager* ownStandard_;
    KelFsDecompressor* decompressor_;
    KpkCore* core_;
    int mountCalled_;
    int listed_;

    static KelFsList* m_ManagerList;
    static int m_InitializationCount;
};
