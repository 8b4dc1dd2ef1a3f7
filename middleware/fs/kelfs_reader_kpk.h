// The reader of one content of a mounted KPK archive: an inner reader of the
// base manager restricted to the content's bytes, and in-place expansion of
// compressed contents after the read.
#pragma once
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_lock.h"
#include "middleware/fs/kelfs_reader.h"

class KelFsManagerKpkCommon;

class KelFsReaderKpk : public KelFsReader, public KelListItem {
public:
    enum { PATH_SIZE = 256 };
    // Expansion state of the content.
    enum { EXPAND_FAILED = -1, EXPAND_NONE = 0, EXPAND_PENDING = 1, EXPAND_RUNNING = 2, EXPAND_DONE = 3 };

    static KelFsReaderKpk* Create(_kelheap_struct* heap, KelError& err);
    void SetManager(KelFsManagerKpkCommon* manager, KelError& err);
    void SetReader(KelFsReader* reader, KelError& err);

    // Waits for a running expansion, leaves the manager's list, destroys the
    // inner reader and frees the reader.
    void Destroy(KelError& err) override;
    void SetPriority(KelFs::Priority priority, KelError& err) override;
    KelFs::Priority GetPriority(KelError& err) override;
    void SetReadUnitSize(long long size, KelError& err) override;
    long long GetReadUnitSize(KelError& err) override;
    // A content path (with the manager's base directory) or "KPKID:" and
    // nine decimal digits, whose low 16 bits are the content ID.
    void Open(const char* path, KelError& err) override;
    void Open(void* memory, long long size, KelError& err) override;
    void Close(KelError& err) override;
    // A compressed content needs a buffer of its expanded size.
    void Read(void* buffer, long long size, KelError& err) override;
    // Compressed contents read this way stay compressed.
    void ReadScatter(BufferSegment* segments, int count, KelError& err) override;
    int CancelOpen(KelError& err) override;
    int CancelClose(KelError& err) override;
    int CancelRead(KelError& err) override;
    KelFs::Status GetOpenStatus(KelError& err) override;
    // For a compressed content, complete only once the expansion has ended.
    KelFs::Status GetReadStatus(KelError& err) override;
    KelFs::Status GetCloseStatus(KelError& err) override;
    int IsOpened(KelError& err) override;
    // The expanded size.
    long long GetFileSize(KelError& err) override;
    void* GetFilePointer(KelError& err) override;
    long long Seek(long long offset, KelFs::SeekOrigin origin, KelError& err) override;
    long long Tell(KelError& err) override;
    // Sets the inner range's size; the range keeps starting at the content.
    void SetRange(long long offset, long long size, KelError& err) override;
    // Offset 0 and the inner range's size.
    void GetRange(long long* offset, long long* size, KelError& err) override;
    long long GetReadSize(KelError& err) override;

    int GetExpansionState() const { return expand_; }

private:
    KelFsReaderKpk();
    ~KelFsReaderKpk() override {}
    // Takes the lock; false (error kept) when there is no inner reader.
    bool _begin();
    void _open(const char* path);
    KelFs::Status _expandStep();

    KelFsLock lock_;
    unsigned char csWork_[64];
    KelFs::Priority priority_;
    long long readUnitSize_;
    KelFsManagerKpkCommon* manager_;
    KelFsReader* inner_;
    uint32_t expandedSize_;
    uint32_t storedSize_;
    void* target_;
    int expand_;
};
