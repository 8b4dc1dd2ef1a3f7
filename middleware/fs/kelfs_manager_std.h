// The standard manager: the factory of standard readers over plain files,
// holding a base directory and the list of the readers it made.
#pragma once
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_lock.h"
#include "middleware/fs/kelfs_manager.h"
#include "middleware/fs/kelfs_path.h"

class KelFsReaderStandard;

class KelFsManagerStandard : public KelFsManager {
public:
    // Null with error -1 on any failure.
    static KelFsManager* Create(_kelheap_struct* heap, KelError& err);
    // The same, then SetDirectory(dir), whose error is ignored.
    static KelFsManager* Create(_kelheap_struct* heap, const char* dir, KelError& err);
    virtual void SetDirectory(const char* path, KelError& err) = 0;
    virtual const char* GetDirectory(KelError& err) = 0;
};

class KelFsManagerStandardCommon : public KelFsManagerStandard, public KelListItem {
public:
    // Counted class start and stop: the standard reader class and the
    // registry of managers; the last stop destroys the managers left.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static KelFsManagerStandardCommon* Create(_kelheap_struct* heap, KelError& err);

    KelFsReader* CreateReader(KelError& err) override;
    // Destroys the readers left (with a warning) and the manager.
    void Destroy(KelError& err) override;
    // Opens the file with a reader, waits for the open and returns its size.
    long long GetFileSize(const char* path, KelError& err) override;
    void SetDirectory(const char* path, KelError& err) override;
    const char* GetDirectory(KelError& err) override;

    // A reader on the manager's heap that is neither listed nor bound to it.
    KelFsReaderStandard* CreateReaderStandard(KelError& err);
    void AddToList(KelListItem* item, KelError& err);
    void RemoveFromList(KelListItem* item, KelError& err);
    void GetFullPath(const char* path, char* out, int outSize, KelError& err);

protected:
    virtual KelFsReaderStandard* createReaderStandard();
    virtual int initializeInstance(_kelheap_struct* heap);
    virtual void finalizeInstance();

private:
    KelFsManagerStandardCommon();
    ~KelFsManagerStandardCommon() override {}

    KelFsLock lock_;
    unsigned char csWork_[64];
    KelFsList* readers_;
    unsigned char readerListBuffer_[KELFS_LIST_BUFFER_SIZE];
    KelFsPath path_;
    _kelheap_struct* heap_;
    int listed_;

    static KelFsList* m_ManagerList;
    static int m_InitializationCount;
};
