// The KPK archive analyzer: reads an archive's header table and its TOC, ETOC,
// ITOC and GTOC tables (all @UTF tables) from memory and answers lookups of
// contents by path, by ID and by group and attribute.
//
// Every table is read through the bounds-checked @UTF retriever, and every
// link followed in the group tables is checked against its table and walked a
// bounded number of steps, so a corrupt table ends a lookup with a message.
#pragma once
#include <cstdint>

#include "middleware/base/kel_heap.h"
#include "middleware/base/kel_utfrtv.h"
#include "middleware/fs/kelfs_manager_kpk.h"

// The first bytes of an archive, the header table's position and limit, the
// reserved bytes before each chunk's table, and the content position base.
enum {
    KPK_HEADER_TABLE_OFFSET = 16,
    KPK_HEADER_SIZE = 2048,
    KPK_CHUNK_RESERVED = 16,
    KPK_CONTENT_BASE = 2048,
    KPK_PATH_WORK_SIZE = 128,
};

class KelKpkAnalyzer {
public:
    class TocInfo;
    class EtocInfo;
    class ItocInfo;
    class GtocInfo;

    struct FileInfo {
        const char* dirName;
        const char* fileName;
        uint32_t fileSize;     // stored
        uint32_t extractSize;  // after expansion
        long long position;    // from the start of the archive
        uint32_t info;
        const char* userString;
    };
    struct EfileInfo {
        const char* localDir;
        unsigned long long updateDateTime;
    };
    struct IfileInfo {
        unsigned short id;
        uint32_t fileSize;
        uint32_t extractSize;
        long long position;
    };
    struct GroupLinkInfo {
        const char* name;
        int32_t next;
        int32_t child;
    };
    struct FileLinkInfo {
        unsigned short attribute;
        int32_t next;
        int32_t tocOrMember;
        int32_t countOrRank;
    };

    class HeaderInfo {
    public:
        unsigned long long GetTocOffset() const { return tocOffset; }
        unsigned long long GetTocSizeByte() const { return tocSize; }
        unsigned long long GetEtocOffset() const { return etocOffset; }
        unsigned long long GetEtocSizeByte() const { return etocSize; }
        unsigned long long GetItocOffset() const { return itocOffset; }
        unsigned long long GetItocSizeByte() const { return itocSize; }
        unsigned long long GetGtocOffset() const { return gtocOffset; }
        unsigned long long GetGtocSizeByte() const { return gtocSize; }
        unsigned short GetVersion() const { return version; }
        unsigned short GetRevision() const { return revision; }
        uint32_t GetNumFiles() const { return files; }
        uint32_t GetUpdates() const { return updates; }
        uint32_t GetNumGroups() const { return groups; }
        uint32_t GetNumAttributes() const { return attrs; }
        unsigned short GetDataAlign() const { return align; }
        unsigned short IsSorted() const { return sorted; }
        const char* GetComment() const { return comment; }
        const char* GetTver() const { return tvers; }
        uint32_t GetContentOffset() const { return contentOffset; }

        // 1 when every chunk the header names (size not 0) holds at least
        // its reserved bytes and a table head and lies within an archive of
        // archiveSize bytes; else reported and 0.
        int CheckChunks(unsigned long long archiveSize) const;

        // Open the chunk's table at chunk + 16, limited by the chunk's size
        // from this header; 1 on success.
        int GetTocInfo(TocInfo* toc, void* chunk, _kelheap_struct* heap) const;
        int GetEtocInfo(EtocInfo* etoc, void* chunk, _kelheap_struct* heap) const;
        int GetItocInfo(ItocInfo* itoc, void* chunk, _kelheap_struct* heap) const;
        int GetGtocInfo(GtocInfo* gtoc, void* chunk, _kelheap_struct* heap, TocInfo* toc) const;

        uint32_t contentOffset = 0;
        unsigned long long tocOffset = 0, tocSize = 0;
        unsigned long long etocOffset = 0, etocSize = 0;
        unsigned long long itocOffset = 0, itocSize = 0;
        unsigned long long gtocOffset = 0, gtocSize = 0;
        unsigned short version = 0, revision = 0, align = 0, sorted = 0;
        const char* comment = nullptr;  // into the header buffer
        const char* tvers = nullptr;
        uint32_t updates = 0, groups = 0, attrs = 0, files = 0;
    };

    class TocInfo {
    public:
        ~TocInfo() { Destroy(); }
        int Create(const void* table, uint32_t size, _kelheap_struct* heap);
        void Destroy();
        int GetNumFiles();
        int GetFileInfo(FileInfo* info, int row);
        // 1 and the row's columns when a row's path matches; 0 otherwise.
        int GetFileInfoLinearSearch(FileInfo* info, const char* path);
        int GetFileInfoBinarySearch(FileInfo* info, const char* path);
        // The row whose path matches the normalised path, -1 when none.
        int FindRow(const char* normalised, int sorted);
        // Compares a normalised path with a row's path: 0 equal, 1 when the
        // path sorts after the row, -1 before.
        int ComparePath(const char* normalised, int row);

    private:
        _kel_utf_rtv_obj* m_rtv = nullptr;
        int m_files = 0;
        int f_dir = -1, f_file = -1, f_size = -1, f_extract = -1, f_offset = -1, f_info = -1, f_user = -1;
    };

    class EtocInfo {
    public:
        ~EtocInfo() { Destroy(); }
        int Create(const void* table, uint32_t size, _kelheap_struct* heap);
        void Destroy();
        int GetFileInfo(EfileInfo* info, int row);
        const char* GetBaseDirectory();

    private:
        _kel_utf_rtv_obj* m_rtv = nullptr;
        int m_files = 0;
    };

    class ItocInfo {
    public:
        ~ItocInfo() { Destroy(); }
        int Create(const void* table, uint32_t size, _kelheap_struct* heap, uint32_t contentOffset,
                   unsigned short align);
        void Destroy();
        int GetNumFiles();
        int GetNumFilesL() { return m_rtvL ? m_filesL : 0; }
        int GetNumFilesH() { return m_rtvH ? m_filesH : 0; }
        int GetFileInfoById(IfileInfo* info, unsigned short id);
        int GetFileInfoL(IfileInfo* info, int row);
        int GetFileInfoH(IfileInfo* info, int row);
        int GetFileInfo(IfileInfo* info, int n);
        // The row holding id, or minus the number of rows with a smaller ID
        // (INT32_MIN when there is none).
        static int BinarySearchId(_kel_utf_rtv_obj* rtv, int rows, unsigned short id);
        // Content offset plus the first nL rows of DataL and nH rows of
        // DataH, each stored size rounded up to align.
        long long CalcFileOffset(int nL, int nH, unsigned short align);

    private:
        _kel_utf_rtv_obj* m_rtvL = nullptr;
        _kel_utf_rtv_obj* m_rtvH = nullptr;
        int m_filesL = 0, m_filesH = 0;
        uint32_t m_contentOffset = 0;
        unsigned short m_align = 1;
    };

    class GtocInfo {
    public:
        ~GtocInfo() { Destroy(); }
        int Create(const void* table, uint32_t size, _kelheap_struct* heap, TocInfo* toc, uint32_t contentOffset,
                   unsigned short align);
        void Destroy();
        int GetNumGroupLinks() { return m_rtvG ? m_groups : 0; }
        int GetGroupLinkInfo(GroupLinkInfo* info, int row);
        int GetFileLinkInfo(FileLinkInfo* info, int row);
        // The index and alignment of the named attribute; 0 when none has it.
        int GetAttributeInfo(const char* name, int* index, int* align);
        int GetAttributeInfoFromIndex(char** name, int* align, int index);
        // The group row of a path of group names, -1 when there is none.
        int GetGroupIndex(const char* path);
        // Lists the members of a group (and its subgroups) with the
        // attribute into entries (at most max of them; entries may be null):
        // the count, or -1.
        int GetGroupFileInfos(const char* group, const char* attribute, KelFsManagerKpk::GroupFileInfo* entries,
                              int max, int onRomFlag);
        // The listing position of path among the group's members with the
        // attribute, or -1.
        int GetInfoIndexFromFilename(const char* group, const char* attribute, const char* path);
        void SetLoadBasePointer(void* base);
        // The running data offset of the last listing: with load base 0,
        // the buffer size a load of that group needs.
        uintptr_t GetLastGroupFileDataOffset() const;

    private:
        struct Walk;
        int _selectAttribute(const char* attribute, int* index, uint32_t* align);
        int _beginWalk(const char* group, Walk* walk);
        int _nextIndex(Walk* walk, int row, int* fileRow);
        // A file row; a row outside the table, or the steps-th row of one
        // walk when the table has fewer rows, is reported and gives 0.
        int _fileRow(int row, FileLinkInfo* info, int steps);

        _kel_utf_rtv_obj* m_rtvG = nullptr;
        _kel_utf_rtv_obj* m_rtvF = nullptr;
        _kel_utf_rtv_obj* m_rtvA = nullptr;
        int m_groups = 0, m_fileLinks = 0, m_attrs = 0;
        uint32_t m_contentOffset = 0;
        unsigned short m_align = 1;
        TocInfo* m_toc = nullptr;
        uintptr_t m_loadBase = 0;
        int m_startGroup = 0, m_subgroups = 0;
        uintptr_t m_dataOffset = 0;
    };

    KelKpkAnalyzer();
    // 1 and the header's columns when header (2048 bytes) starts with the
    // archive's magic and its table opens; else 0.
    int GetHeaderInfo(HeaderInfo* info, void* header, _kelheap_struct* heap);
    uint32_t GetNumFiles() const { return m_files; }

    // Copies path into work (KPK_PATH_WORK_SIZE bytes): letters to upper
    // case, backslashes to slashes, double-byte characters unchanged. 0 for
    // a path that does not fit or ends inside a double-byte character.
    static int NormalisePath(const char* path, char* work);

private:
    uint32_t m_files;
};

static_assert(sizeof(KelFsManagerKpk::GroupFileInfo) == 20, "a group listing entry is five words");

const char* kelKpkAnalyzer_GetVersionInformation();
