// The manager of one mounted KPK archive: contents are read like files, by
// path or by "KPKID:" name, through readers of a base manager.
#pragma once
#include <cstdint>

#include "middleware/fs/kelfs_manager.h"

class KelFsGroupLoader;
struct _kelheap_struct;

class KelFsManagerKpk : public KelFsManager {
public:
    // Mount status.
    enum { MOUNT_STATUS_MOUNTING = 1, MOUNT_STATUS_MOUNTED = 2, MOUNT_STATUS_ERROR = 3 };

    struct ContentsFileInfo {
        uint32_t storedSize;
        long long position;
    };
    // One member of a group listing: where it lies (an address in the load
    // buffer, or its position in the archive) and whether the next entry
    // follows it directly both in the archive and in the buffer.
    struct GroupFileInfo {
        const char* directoryName;
        const char* fileName;
        uint32_t size;
        uint32_t location;
        uint32_t contiguous;
    };
    struct ContentsFileInfoDetail {
        const char* directoryName;
        const char* fileName;
        uint32_t storedSize;
        long long position;
    };

    // Null with error -1 on any failure; the second form then sets dir.
    static KelFsManagerKpk* Create(_kelheap_struct* heap, KelError& err);
    static KelFsManagerKpk* Create(_kelheap_struct* heap, const char* dir, KelError& err);

    virtual void SetDirectory(const char* path, KelError& err) = 0;
    virtual const char* GetDirectory(KelError& err) = 0;
    using KelFsManager::GetFileSize;
    virtual long long GetFileSize(unsigned short id, KelError& err) = 0;
    virtual long long GetPackedFileSize(const char* path, KelError& err) = 0;
    virtual long long GetPackedFileSize(unsigned short id, KelError& err) = 0;
    virtual void MountKpkFile(KelFsManager* base, const char* path, long long offset, long long size,
                              KelError& err) = 0;
    virtual void MountKpkFile(KelFsManager* base, const char* path, KelError& err) = 0;
    virtual void MountKpkFile(const char* path, long long offset, long long size, KelError& err) = 0;
    virtual void MountKpkFile(const char* path, KelError& err) = 0;
    virtual int GetMountStatus(KelError& err) = 0;
    virtual int GetContentsFileInfo(ContentsFileInfo* info, const char* path, KelError& err) = 0;
    virtual int GetContentsFileInfo(ContentsFileInfo* info, unsigned short id, KelError& err) = 0;
    virtual int GetContentsFileInfoDetails(ContentsFileInfoDetail* detail, int index, KelError& err) = 0;
    virtual const char* GetKpkFilePath(KelError& err) = 0;
    virtual int GetNumberOfContents(KelError& err) = 0;
    virtual KelFsGroupLoader* CreateGroupLoader(const char* group, const char* attribute, KelError& err) = 0;
    virtual void DestroyGroupLoader(KelFsGroupLoader* loader, KelError& err) = 0;
    virtual int GetNumberOfGroupFiles(const char* group, const char* attribute, KelError& err) = 0;
    virtual long long GetTotalGroupDataSize(const char* group, const char* attribute, KelError& err) = 0;
};
