// The mount core of one KPK archive: opens the archive through a base
// manager's reader, reads the header and the TOC, ITOC or GTOC tables step
// by step as its server is called, then answers content lookups.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kelfs_manager.h"
#include "middleware/fs/kelfs_manager_kpk.h"
#include "middleware/fs/kelkpk_analyzer.h"

class KpkCore : public KelAllocator {
public:
    enum State {
        STATE_ERROR = -1,
        STATE_IDLE = 0,
        STATE_OPENING = 1,
        STATE_OPENED = 2,
        STATE_HEADER_REQUESTED = 3,
        STATE_TOC_TO_LOAD = 4,
        STATE_TOC_REQUESTED = 5,
        STATE_GTOC_TO_LOAD = 6,
        STATE_GTOC_REQUESTED = 7,
        STATE_ITOC_TO_LOAD = 8,
        STATE_ITOC_REQUESTED = 9,
        STATE_COMPLETE = 10,
    };
    enum { SUPPORTED_KPK_VERSION = 2 };

    // Sizes and the position in the file (mount offset plus archive position).
    struct FileInfo {
        uint32_t storedSize;
        uint32_t expandedSize;
        long long position;
    };
    struct FileInfoDetail {
        const char* dirName;
        const char* fileName;
        uint32_t storedSize;
        uint32_t expandedSize;
        long long position;
        uint32_t info;
        const char* userString;
    };

    explicit KpkCore(_kelheap_struct* heap);
    ~KpkCore();

    // Opens path through base's reader (restricted to offset and size when
    // both are non-zero) and starts the mount: 1, or 0 while a mount runs or
    // when the reader cannot be made or opened.
    int StartAnalyze(KelFsManager* base, const char* path, unsigned long long offset, unsigned long long size);
    // One step of the mount; err -1 while the mount has failed.
    void ExecuteServer(KelError& err);
    int IsCompleteAnalyze() const;
    int IsError() const;
    void CancelAnalyze();
    int GetState() const { return state_; }
    // The archive's reader (null before a mount or after a failure).
    KelFsReader* GetReader() const { return reader_; }

    int GetFileInfo(FileInfo* info, const char* fullPath);
    int GetFileInfo(FileInfo* info, unsigned short id);
    int GetFileInfoDetails(FileInfoDetail* detail, int row);
    int IsEnabledToc() const;
    int IsEnabledId() const;
    int IsEnabledGtoc() const;
    int GetKpkVersion() const;
    int GetKpkRevision() const;
    static int GetSupportedKpkVersion();
    int IsSupportedKpkVersion() const;
    int GetNumContents() const;

    // Group queries; -1 when the mount is not complete, there is no GTOC or
    // the listing fails.
    int GetNumGroupFiles(const char* group, const char* attribute);
    long long GetGroupDataSize(const char* group, const char* attribute);
    int GetGroupFileInfos(const char* group, const char* attribute, void* base,
                          KelFsManagerKpk::GroupFileInfo* entries, int max, int onRomFlag);
    int GetGroupFileInfoIndex(const char* group, const char* attribute, const char* path);
    // Count and data size of one listing with load base 0; 1, or 0 when the
    // listing fails or both pointers are null.
    int GetGroupFileSpec(const char* group, const char* attribute, int* count, long long* size);

private:
    void _step(KelError& err);
    void _destroyReader();
    void _free(void** buffer);
    void _closeTables();
    // Seeks to the chunk, takes a buffer of its size rounded up to 32 and
    // reads it; false (state -1) when anything fails.
    bool _requestChunk(unsigned long long offset, unsigned long long size, void** buffer, const char* name,
                       const char* failure);
    bool _readDone(KelError& e);
    bool _hasGtoc() const { return state_ == STATE_COMPLETE && gtocBuf_ != nullptr; }

    _kelheap_struct* heap_;
    int state_;
    KelFsReader* reader_;
    void* headerBuf_;
    void* tocBuf_;
    void* gtocBuf_;
    void* itocBuf_;
    KelKpkAnalyzer analyzer_;
    KelKpkAnalyzer::HeaderInfo header_;
    KelKpkAnalyzer::TocInfo toc_;
    KelKpkAnalyzer::GtocInfo gtoc_;
    KelKpkAnalyzer::ItocInfo itoc_;
    int tocOpen_, gtocOpen_, itocOpen_;
    unsigned long long mountOffset_;
    unsigned long long mountSize_;
};
