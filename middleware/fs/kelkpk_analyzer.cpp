/*
 * Reads the tables of a KPK archive from memory and tells where a contained file lies and how
 * large it is. GetHeaderInfo decodes the header; CheckChunks tests the table extents against the
 * archive size, and the Get…Info methods of HeaderInfo turn a chunk in memory into a table object.
 * Files are found by path in TocInfo, by id in ItocInfo, or by group and attribute in GtocInfo,
 * whose links end in rows of a TocInfo. GtocInfo keeps the state of a walk in its members, so two
 * lookups on one object must not overlap.
 */
#include "middleware/fs/kelkpk_analyzer.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "middleware/base/kel_error.h"

static const char kelkpk_build[] = "\nKEL KPK Analyzer/VARENHOLT_JR Ver.0.97.00 Build:Aug  1 2008 15:15:26\n";
// Null until the first analyzer is constructed. Relaxed order is enough, because the pointer leads
// to constant static text and publishes no other data.
static std::atomic<const char*> kelkpk_version{nullptr};

const char* kelKpkAnalyzer_GetVersionInformation() { return kelkpk_version.load(std::memory_order_relaxed); }

static const unsigned char KPK_MAGIC[4] = {0x43, 0x50, 0x4B, 0x20};

// Column access by name: a missing column reads as 0 or as a null string.
static int _field(const _kel_utf_rtv_obj* rtv, const char* name) { return kelUtfRtv_ConvFieldNameToNo(rtv, name); }

static uint64_t _u64(const _kel_utf_rtv_obj* rtv, int row, int field)
{
    return field < 0 ? 0 : kelUtfRtv_GetDataUint64(rtv, row, field);
}
static uint32_t _u32(const _kel_utf_rtv_obj* rtv, int row, int field)
{
    return field < 0 ? 0 : kelUtfRtv_GetDataUint32(rtv, row, field);
}
static uint16_t _u16(const _kel_utf_rtv_obj* rtv, int row, int field)
{
    return field < 0 ? 0 : kelUtfRtv_GetDataUint16(rtv, row, field);
}
static const char* _str(const _kel_utf_rtv_obj* rtv, int row, int field)
{
    return field < 0 ? nullptr : kelUtfRtv_GetDataStr(rtv, row, field);
}

// A nested table held in a binary column of row 0; null when the column is
// missing or does not hold a table.
static _kel_utf_rtv_obj* _nested(const _kel_utf_rtv_obj* outer, const char* column, _kelheap_struct* heap)
{
    int field = _field(outer, column);
    if (field < 0)
        return nullptr;
    KelUtfCval cell;
    if (!kelUtfRtv_GetCellVal(outer, 0, field, &cell) || cell.type != KEL_UTF_TYPE_VLDATA || cell.val.data == nullptr)
        return nullptr;
    // Builds a separate table object on the heap, which the caller owns and has to destroy apart
    // from the outer one.
    return kelUtfRtv_Create(heap, cell.val.data, cell.val2);
}

// Works for any alignment, not just powers of two: 100 at 32 gives 128, and 128 stays 128. An
// alignment of 0 or 1 leaves the value alone and avoids a division by zero.
static uint64_t _roundUp(uint64_t value, uint32_t align) { return align <= 1 ? value : (value + align - 1) / align * align; }

static int _upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Brings a path to the form the searches expect: "data\a.bin" becomes "DATA/A.BIN". The work
// buffer must hold KPK_PATH_WORK_SIZE bytes. A path that does not fit is refused rather than cut,
// since a shortened path could match a different file.
int KelKpkAnalyzer::NormalisePath(const char* path, char* work)
{
    if (path == nullptr)
        return 0;
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)path; *p != 0; p++) {
        if (n >= KPK_PATH_WORK_SIZE - 1)
            return 0;
        // A byte with the top bit set is copied together with the byte after it. In Shift-JIS that
        // second byte may equal a backslash or a lower-case letter, and changing it would turn the
        // character into another one. A lead byte with nothing after it makes the path invalid.
        if (*p & 0x80) {
            if (p[1] == 0 || n + 1 >= KPK_PATH_WORK_SIZE - 1)
                return 0;
            work[n++] = (char)*p++;
            work[n++] = (char)*p;
            continue;
        }
        work[n++] = *p == '\\' ? '/' : (char)_upper(*p);
    }
    work[n] = 0;
    return 1;
}

KelKpkAnalyzer::KelKpkAnalyzer() : m_files(0) { kelkpk_version.store(kelkpk_build, std::memory_order_relaxed); }

// The header must hold KPK_HEADER_SIZE bytes. The values are gathered in a local copy, so neither
// the caller's structure nor the file count changes on failure.
int KelKpkAnalyzer::GetHeaderInfo(HeaderInfo* info, void* header, _kelheap_struct* heap)
{
    if (info == nullptr || header == nullptr || memcmp(header, KPK_MAGIC, 4) != 0)
        return 0;
    _kel_utf_rtv_obj* rtv = kelUtfRtv_Create(heap, static_cast<const uint8_t*>(header) + KPK_HEADER_TABLE_OFFSET,
                                             KPK_HEADER_SIZE - KPK_HEADER_TABLE_OFFSET);
    if (rtv == nullptr)
        return 0;
    HeaderInfo h;
    h.contentOffset = (uint32_t)_u64(rtv, 0, _field(rtv, "ContentOffset"));
    h.tocOffset = _u64(rtv, 0, _field(rtv, "TocOffset"));
    h.tocSize = _u64(rtv, 0, _field(rtv, "TocSize"));
    h.etocOffset = _u64(rtv, 0, _field(rtv, "EtocOffset"));
    h.etocSize = _u64(rtv, 0, _field(rtv, "EtocSize"));
    h.itocOffset = _u64(rtv, 0, _field(rtv, "ItocOffset"));
    h.itocSize = _u64(rtv, 0, _field(rtv, "ItocSize"));
    h.gtocOffset = _u64(rtv, 0, _field(rtv, "GtocOffset"));
    h.gtocSize = _u64(rtv, 0, _field(rtv, "GtocSize"));
    h.version = _u16(rtv, 0, _field(rtv, "Version"));
    h.revision = _u16(rtv, 0, _field(rtv, "Revision"));
    h.align = _u16(rtv, 0, _field(rtv, "Align"));
    h.sorted = _u16(rtv, 0, _field(rtv, "Sorted"));
    h.comment = _str(rtv, 0, _field(rtv, "Comment"));
    h.tvers = _str(rtv, 0, _field(rtv, "Tvers"));
    h.updates = _u32(rtv, 0, _field(rtv, "Updates"));
    h.groups = _u32(rtv, 0, _field(rtv, "Groups"));
    h.attrs = _u32(rtv, 0, _field(rtv, "Attrs"));
    h.files = _u32(rtv, 0, _field(rtv, "Files"));
    kelUtfRtv_Destroy(rtv);
    *info = h;
    m_files = h.files;
    return 1;
}

int KelKpkAnalyzer::HeaderInfo::CheckChunks(unsigned long long archiveSize) const
{
    const unsigned long long chunks[4][2] = {
        {tocOffset, tocSize}, {etocOffset, etocSize}, {itocOffset, itocSize}, {gtocOffset, gtocSize}};
    for (const auto& c : chunks) {
        // A size of 0 means the archive has no such table, and its offset is not looked at.
        if (c[1] == 0)
            continue;
        // The offset is tested first so that the subtraction cannot wrap, which adding offset and
        // size could do. For an archive of 1,000,000 bytes, a chunk at 999,000 with size 2,000
        // fails because just 1,000 bytes are left.
        if (c[1] < (unsigned)KPK_CHUNK_RESERVED + KEL_UTF_IFF_HEADER_SIZE + KEL_UTF_TABLE_HEADER_SIZE || c[0] > archiveSize ||
            c[1] > archiveSize - c[0]) {
            kelErr_Notify(0, "E2007032090:A table chunk lies outside the KPK file.");
            return 0;
        }
    }
    return 1;
}

int KelKpkAnalyzer::HeaderInfo::GetTocInfo(TocInfo* toc, void* chunk, _kelheap_struct* heap) const
{
    // A size no larger than the reserved bytes would wrap in the subtraction below, and one above
    // 32 bits would be cut by the cast. Both are refused, and so is an absent table with size 0.
    if (toc == nullptr || chunk == nullptr || tocSize <= KPK_CHUNK_RESERVED || tocSize > UINT32_MAX)
        return 0;
    return toc->Create(static_cast<uint8_t*>(chunk) + KPK_CHUNK_RESERVED, (uint32_t)(tocSize - KPK_CHUNK_RESERVED),
                       heap);
}

int KelKpkAnalyzer::HeaderInfo::GetEtocInfo(EtocInfo* etoc, void* chunk, _kelheap_struct* heap) const
{
    if (etoc == nullptr || chunk == nullptr || etocSize <= KPK_CHUNK_RESERVED || etocSize > UINT32_MAX)
        return 0;
    return etoc->Create(static_cast<uint8_t*>(chunk) + KPK_CHUNK_RESERVED, (uint32_t)(etocSize - KPK_CHUNK_RESERVED),
                        heap);
}

int KelKpkAnalyzer::HeaderInfo::GetItocInfo(ItocInfo* itoc, void* chunk, _kelheap_struct* heap) const
{
    if (itoc == nullptr || chunk == nullptr || itocSize <= KPK_CHUNK_RESERVED || itocSize > UINT32_MAX)
        return 0;
    // The id tables hold sizes but no offsets, so the content start and the alignment are passed
    // along for working out positions.
    return itoc->Create(static_cast<uint8_t*>(chunk) + KPK_CHUNK_RESERVED, (uint32_t)(itocSize - KPK_CHUNK_RESERVED),
                        heap, contentOffset, align);
}

// The path table is kept as a pointer, so it must stay loaded for as long as files are looked up
// through the group table. Group and attribute queries that do not touch files work without it.
int KelKpkAnalyzer::HeaderInfo::GetGtocInfo(GtocInfo* gtoc, void* chunk, _kelheap_struct* heap, TocInfo* toc) const
{
    if (gtoc == nullptr || chunk == nullptr || gtocSize <= KPK_CHUNK_RESERVED || gtocSize > UINT32_MAX)
        return 0;
    return gtoc->Create(static_cast<uint8_t*>(chunk) + KPK_CHUNK_RESERVED, (uint32_t)(gtocSize - KPK_CHUNK_RESERVED),
                        heap, toc, contentOffset, align);
}

int KelKpkAnalyzer::TocInfo::Create(const void* table, uint32_t size, _kelheap_struct* heap)
{
    // Releases an earlier table first, so one object can be loaded repeatedly.
    Destroy();
    m_rtv = kelUtfRtv_Create(heap, table, size);
    if (m_rtv == nullptr)
        return 0;
    m_files = kelUtfRtv_GetNumRecord(m_rtv);
    // Column numbers are looked up once here because path searches read these columns for row
    // after row. A missing column keeps a negative number, which the readers turn into 0 or null.
    f_dir = _field(m_rtv, "DirName");
    f_file = _field(m_rtv, "FileName");
    f_size = _field(m_rtv, "FileSize");
    f_extract = _field(m_rtv, "ExtractSize");
    f_offset = _field(m_rtv, "FileOffset");
    f_info = _field(m_rtv, "Info");
    f_user = _field(m_rtv, "UserString");
    return 1;
}

void KelKpkAnalyzer::TocInfo::Destroy()
{
    if (m_rtv != nullptr)
        kelUtfRtv_Destroy(m_rtv);
    m_rtv = nullptr;
    m_files = 0;
}

int KelKpkAnalyzer::TocInfo::GetNumFiles()
{
    if (m_rtv == nullptr) {
        kelErr_Notify(0, "E2007032000:m_rtv is null.");
        return 0;
    }
    return m_files;
}

int KelKpkAnalyzer::TocInfo::GetFileInfo(FileInfo* info, int row)
{
    if (m_rtv == nullptr) {
        kelErr_Notify(0, "E2007032001:m_rtv is null.");
        return 0;
    }
    if (row < 0 || row >= m_files) {
        kelErr_Notify(0, "E2007032002:Specified num is more than the number of files(m_files).");
        return 0;
    }
    if (info == nullptr)
        return 0;
    info->dirName = _str(m_rtv, row, f_dir);
    info->fileName = _str(m_rtv, row, f_file);
    info->fileSize = _u32(m_rtv, row, f_size);
    info->extractSize = _u32(m_rtv, row, f_extract);
    // A row without an extracted size describes a file stored as it is, so both sizes are the
    // same.
    if (info->extractSize == 0)
        info->extractSize = info->fileSize;
    // The table counts offsets from KPK_CONTENT_BASE; adding it gives the position within the
    // archive.
    info->position = (long long)(_u64(m_rtv, row, f_offset) & 0xFFFFFFFFu) + KPK_CONTENT_BASE;
    info->info = _u32(m_rtv, row, f_info);
    info->userString = _str(m_rtv, row, f_user);
    return 1;
}

// Compares a sought character with a table character (lower-case letters of
// the table taken as upper case), as signed bytes.
static int _compareChar(char sought, char table)
{
    // As signed bytes, values from 0x80 up are negative and sort before ASCII: 0x83 becomes -125
    // and comes before 'A'. The binary searches depend on the table being sorted in this same
    // order.
    signed char a = (signed char)sought;
    signed char b = (signed char)_upper((unsigned char)table);
    if ((unsigned char)table >= 0x80)
        b = (signed char)table;
    return a == b ? 0 : (a > b ? 1 : -1);
}

// Negative, 0 or positive as the sought path sorts before, at or after the row's path. The path
// must already be normalised, because only the table side is folded to upper case here. The row is
// not range-checked, so callers do that first.
int KelKpkAnalyzer::TocInfo::ComparePath(const char* sought, int row)
{
    const char* dir = _str(m_rtv, row, f_dir);
    const char* file = _str(m_rtv, row, f_file);
    if (file == nullptr)
        file = "";
    if (*sought == '/')
        sought++;
    // Directory, slash and name are compared piece by piece as if joined, which needs no buffer.
    // Directory "data" with file "a.bin" matches "DATA/A.BIN"; a row without a directory is
    // compared by its name alone.
    const char* parts[3] = {file, nullptr, nullptr};
    if (dir != nullptr && *dir != 0) {
        if (*dir == '/')
            dir++;
        parts[0] = dir;
        parts[1] = "/";
        parts[2] = file;
    }
    const char* s = sought;
    for (const char* part : parts) {
        if (part == nullptr)
            break;
        for (const char* t = part; *t != 0; t++, s++) {
            // When the sought path ends first, its terminating zero differs from the table
            // character, so the loop returns before s can run past the end.
            int c = _compareChar(*s, *t);
            if (c != 0)
                return c;
        }
    }
    // The row's path is used up. Remaining characters make the sought path the longer one, which
    // sorts after the row.
    return *s == 0 ? 0 : 1;
}

// The sorted flag must be set only when the rows really are in ComparePath order; otherwise a file
// that exists can be missed. With duplicate paths the linear search returns the first row, the
// binary search whichever it meets.
int KelKpkAnalyzer::TocInfo::FindRow(const char* normalised, int sorted)
{
    if (m_rtv == nullptr || m_files <= 0)
        return -1;
    if (!sorted) {
        for (int row = 0; row < m_files; row++)
            if (ComparePath(normalised, row) == 0)
                return row;
        return -1;
    }
    // With 7 rows the search looks at row 3 first, then at row 1 or 5.
    int low = 0, high = m_files - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = ComparePath(normalised, mid);
        if (c == 0)
            return mid;
        if (c < 0) {
            if (mid == 0)
                break;
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}

int KelKpkAnalyzer::TocInfo::GetFileInfoLinearSearch(FileInfo* info, const char* path)
{
    char work[KPK_PATH_WORK_SIZE];
    if (!NormalisePath(path, work))
        return 0;
    int row = FindRow(work, 0);
    return row >= 0 && GetFileInfo(info, row);
}

int KelKpkAnalyzer::TocInfo::GetFileInfoBinarySearch(FileInfo* info, const char* path)
{
    char work[KPK_PATH_WORK_SIZE];
    if (!NormalisePath(path, work))
        return 0;
    int row = FindRow(work, 1);
    return row >= 0 && GetFileInfo(info, row);
}

int KelKpkAnalyzer::EtocInfo::Create(const void* table, uint32_t size, _kelheap_struct* heap)
{
    Destroy();
    m_rtv = kelUtfRtv_Create(heap, table, size);
    if (m_rtv == nullptr)
        return 0;
    m_files = kelUtfRtv_GetNumRecord(m_rtv);
    return 1;
}

void KelKpkAnalyzer::EtocInfo::Destroy()
{
    if (m_rtv != nullptr)
        kelUtfRtv_Destroy(m_rtv);
    m_rtv = nullptr;
    m_files = 0;
}

// Rows of this table carry no file name, so the caller has to know which file a row number belongs
// to.
int KelKpkAnalyzer::EtocInfo::GetFileInfo(EfileInfo* info, int row)
{
    if (m_rtv == nullptr) {
        kelErr_Notify(0, "E2007032003:m_rtv is null.");
        return 0;
    }
    if (row < 0 || row >= m_files) {
        kelErr_Notify(0, "E2007032004:Specified num is more than the number of files(m_files).");
        return 0;
    }
    if (info == nullptr)
        return 0;
    info->localDir = _str(m_rtv, row, _field(m_rtv, "LocalDir"));
    info->updateDateTime = _u64(m_rtv, row, _field(m_rtv, "UpdateDateTime"));
    return 1;
}

const char* KelKpkAnalyzer::EtocInfo::GetBaseDirectory()
{
    if (m_rtv == nullptr) {
        kelErr_Notify(0, "E2007032005:m_rtv is null.");
        return nullptr;
    }
    if (m_files <= 0)
        return nullptr;
    // The base directory is read from the LocalDir column of the last row.
    return _str(m_rtv, m_files - 1, _field(m_rtv, "LocalDir"));
}

int KelKpkAnalyzer::ItocInfo::Create(const void* table, uint32_t size, _kelheap_struct* heap, uint32_t contentOffset,
                                     unsigned short align)
{
    Destroy();
    _kel_utf_rtv_obj* outer = kelUtfRtv_Create(heap, table, size);
    if (outer == nullptr)
        return 0;
    // DataL holds the files whose sizes fit in 16 bits, DataH those with 32-bit sizes. Both have
    // to be present; if one is missing, Destroy releases the other.
    m_rtvL = _nested(outer, "DataL", heap);
    m_rtvH = _nested(outer, "DataH", heap);
    kelUtfRtv_Destroy(outer);
    if (m_rtvL == nullptr || m_rtvH == nullptr) {
        Destroy();
        return 0;
    }
    m_filesL = kelUtfRtv_GetNumRecord(m_rtvL);
    m_filesH = kelUtfRtv_GetNumRecord(m_rtvH);
    m_contentOffset = contentOffset;
    m_align = align;
    return 1;
}

void KelKpkAnalyzer::ItocInfo::Destroy()
{
    if (m_rtvL != nullptr)
        kelUtfRtv_Destroy(m_rtvL);
    if (m_rtvH != nullptr)
        kelUtfRtv_Destroy(m_rtvH);
    m_rtvL = m_rtvH = nullptr;
    m_filesL = m_filesH = 0;
}

int KelKpkAnalyzer::ItocInfo::GetNumFiles() { return m_rtvL && m_rtvH ? m_filesL + m_filesH : 0; }

// Column 0 must hold the ids in ascending order. A miss returns minus the number of smaller ids,
// so that CalcFileOffset can still use it. For ids 2, 5 and 9, seeking 6 gives -2. Seeking 1 gives
// INT_MIN, because minus 0 would look like a hit in row 0.
int KelKpkAnalyzer::ItocInfo::BinarySearchId(_kel_utf_rtv_obj* rtv, int rows, unsigned short id)
{
    int low = 0, high = rows - 1;
    while (rtv != nullptr && low <= high) {
        int mid = low + (high - low) / 2;
        unsigned short at = kelUtfRtv_GetDataUint16(rtv, mid, 0);
        if (at == id)
            return mid;
        if (at < id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return low == 0 ? INT_MIN : -low;
}

// Turns a search result into the number of rows with a smaller id. A hit in row 3 has three rows
// before it, a miss of -2 means two, and INT_MIN means none.
static int _smallerCount(int found) { return found >= 0 ? found : (found == INT_MIN ? 0 : -found); }

// File data lies in id order across both tables, so a position is the content start plus the
// aligned stored sizes of the files before it. nL and nH say how many of those are in each table.
// An alignment of 0 counts as 1.
long long KelKpkAnalyzer::ItocInfo::CalcFileOffset(int nL, int nH, unsigned short align)
{
    uint64_t at = m_contentOffset;
    if (m_rtvL != nullptr && nL > 0)
        at += kelUtfRtv_SumWithAlignment64(m_rtvL, 0, nL, 1, align ? align : 1);
    if (m_rtvH != nullptr && nH > 0)
        at += kelUtfRtv_SumWithAlignment64(m_rtvH, 0, nH, 1, align ? align : 1);
    return (long long)at;
}

int KelKpkAnalyzer::ItocInfo::GetFileInfoById(IfileInfo* info, unsigned short id)
{
    if (m_rtvL == nullptr || m_rtvH == nullptr || info == nullptr)
        return 0;
    // Both tables are searched even though one hit is enough, because the miss in the other tells
    // how many of its files lie in front. With ids 2, 5, 9 in L and 4, 6 in H, seeking 6 gives -2
    // and 1, so files 2, 5 and 4 come before it.
    int rL = BinarySearchId(m_rtvL, m_filesL, id);
    int rH = BinarySearchId(m_rtvH, m_filesH, id);
    if (rL >= 0) {
        info->id = id;
        info->fileSize = kelUtfRtv_GetDataUint16(m_rtvL, rL, 1);
        info->extractSize = kelUtfRtv_GetDataUint16(m_rtvL, rL, 2);
        info->position = CalcFileOffset(rL, _smallerCount(rH), m_align);
        return 1;
    }
    if (rH >= 0) {
        info->id = id;
        info->fileSize = kelUtfRtv_GetDataUint32(m_rtvH, rH, 1);
        info->extractSize = kelUtfRtv_GetDataUint32(m_rtvH, rH, 2);
        info->position = CalcFileOffset(_smallerCount(rL), rH, m_align);
        return 1;
    }
    return 0;
}

int KelKpkAnalyzer::ItocInfo::GetFileInfoL(IfileInfo* info, int row)
{
    if (m_rtvL == nullptr || row < 0 || row >= m_filesL)
        return 0;
    // Goes back through the id, because the row number alone does not tell how many files of the
    // other table come before this one.
    return GetFileInfoById(info, kelUtfRtv_GetDataUint16(m_rtvL, row, 0));
}

int KelKpkAnalyzer::ItocInfo::GetFileInfoH(IfileInfo* info, int row)
{
    if (m_rtvH == nullptr || row < 0 || row >= m_filesH)
        return 0;
    return GetFileInfoById(info, kelUtfRtv_GetDataUint16(m_rtvH, row, 0));
}

// Returns the n-th file in ascending id order by merging the two tables from the start, so the
// cost grows with n. With ids 2, 5 in L and 3 in H, n = 1 first passes id 2 and then returns id 3
// from H.
int KelKpkAnalyzer::ItocInfo::GetFileInfo(IfileInfo* info, int n)
{
    if (n < 0 || n >= GetNumFiles())
        return 0;
    int l = 0, h = 0;
    for (int i = 0;; i++) {
        // The range check on n leaves at least one row unread at this point, so an exhausted H
        // table means L still has one.
        bool takeL = h >= m_filesH ||
                     (l < m_filesL && kelUtfRtv_GetDataUint16(m_rtvL, l, 0) < kelUtfRtv_GetDataUint16(m_rtvH, h, 0));
        if (i == n)
            return takeL ? GetFileInfoL(info, l) : GetFileInfoH(info, h);
        if (takeL)
            l++;
        else
            h++;
    }
}

int KelKpkAnalyzer::GtocInfo::Create(const void* table, uint32_t size, _kelheap_struct* heap, TocInfo* toc,
                                     uint32_t contentOffset, unsigned short align)
{
    Destroy();
    _kel_utf_rtv_obj* outer = kelUtfRtv_Create(heap, table, size);
    if (outer == nullptr)
        return 0;
    m_rtvG = _nested(outer, "Gdata", heap);
    m_rtvF = _nested(outer, "Fdata", heap);
    m_rtvA = _nested(outer, "AttrData", heap);
    kelUtfRtv_Destroy(outer);
    // The group, file link and attribute tables refer to one another, so a partial set is useless
    // and is released again.
    if (m_rtvG == nullptr || m_rtvF == nullptr || m_rtvA == nullptr) {
        Destroy();
        return 0;
    }
    m_groups = kelUtfRtv_GetNumRecord(m_rtvG);
    m_fileLinks = kelUtfRtv_GetNumRecord(m_rtvF);
    m_attrs = kelUtfRtv_GetNumRecord(m_rtvA);
    // Borrowed, not owned: Destroy leaves the path table alone.
    m_toc = toc;
    m_contentOffset = contentOffset;
    m_align = align;
    return 1;
}

void KelKpkAnalyzer::GtocInfo::Destroy()
{
    for (_kel_utf_rtv_obj** r : {&m_rtvG, &m_rtvF, &m_rtvA}) {
        if (*r != nullptr)
            kelUtfRtv_Destroy(*r);
        *r = nullptr;
    }
    m_groups = m_fileLinks = m_attrs = 0;
}

// The address at which GetGroupFileInfos starts laying out files. Set it before that call, which
// copies it as the starting point.
void KelKpkAnalyzer::GtocInfo::SetLoadBasePointer(void* base) { m_loadBase = (uintptr_t)base; }

// An address rather than a length, as it starts from the load base. After a successful
// GetGroupFileInfos it is the end of the last file plus one alignment unit.
uintptr_t KelKpkAnalyzer::GtocInfo::GetLastGroupFileDataOffset() const { return m_dataOffset; }

int KelKpkAnalyzer::GtocInfo::GetGroupLinkInfo(GroupLinkInfo* info, int row)
{
    if (m_rtvG == nullptr || info == nullptr || row < 0 || row >= m_groups)
        return 0;
    info->name = _str(m_rtvG, row, _field(m_rtvG, "Gname"));
    // A positive next is the following sibling; 0 or below leads back to the parent in row -next.
    // A negative child is the first subgroup in row -child, while 0 or above is the group's first
    // row in the file link table.
    info->next = kelUtfRtv_GetDataSint32(m_rtvG, row, 1);
    info->child = kelUtfRtv_GetDataSint32(m_rtvG, row, 2);
    return 1;
}

int KelKpkAnalyzer::GtocInfo::GetFileLinkInfo(FileLinkInfo* info, int row)
{
    if (m_rtvF == nullptr || info == nullptr || row < 0 || row >= m_fileLinks)
        return 0;
    info->attribute = kelUtfRtv_GetDataUint16(m_rtvF, row, 0);
    info->next = kelUtfRtv_GetDataSint32(m_rtvF, row, 1);
    // The meaning depends on the kind of row. In a group's file row these two hold minus the first
    // member row and the number of members. In a member row they hold the path table row, in
    // either sign, and one entry of the list that orders the members by path.
    info->tocOrMember = kelUtfRtv_GetDataSint32(m_rtvF, row, 2);
    info->countOrRank = kelUtfRtv_GetDataSint32(m_rtvF, row, 3);
    return 1;
}

static int _sameName(const char* a, int aLength, const char* b)
{
    // The first name is a piece of a longer path without its own terminator, so the lengths are
    // compared first. Otherwise "DATA" would match the start of "DATABASE".
    if (b == nullptr || (int)strlen(b) != aLength)
        return 0;
    for (int i = 0; i < aLength; i++)
        if (_upper((unsigned char)a[i]) != _upper((unsigned char)b[i]))
            return 0;
    return 1;
}

// Case does not matter, and the first matching row wins. Either output may be null when the caller
// does not need it.
int KelKpkAnalyzer::GtocInfo::GetAttributeInfo(const char* name, int* index, int* align)
{
    if (m_rtvA == nullptr || name == nullptr)
        return 0;
    int fName = _field(m_rtvA, "Aname"), fAlign = _field(m_rtvA, "Align");
    for (int row = 0; row < m_attrs; row++) {
        if (_sameName(name, (int)strlen(name), _str(m_rtvA, row, fName))) {
            if (index)
                *index = row;
            if (align)
                *align = _u16(m_rtvA, row, fAlign);
            return 1;
        }
    }
    return 0;
}

int KelKpkAnalyzer::GtocInfo::GetAttributeInfoFromIndex(char** name, int* align, int index)
{
    // A bad index clears the outputs, so no stale name or alignment is left with the caller.
    if (m_rtvA == nullptr || index < 0 || index >= m_attrs) {
        if (name)
            *name = nullptr;
        if (align)
            *align = 0;
        return 0;
    }
    if (name)
        *name = const_cast<char*>(_str(m_rtvA, index, _field(m_rtvA, "Aname")));
    if (align)
        *align = _u16(m_rtvA, index, _field(m_rtvA, "Align"));
    return 1;
}

int KelKpkAnalyzer::GtocInfo::GetGroupIndex(const char* path)
{
    if (m_rtvG == nullptr || m_groups <= 0)
        return -1;
    // An empty path means the root group, which is row 0.
    if (path == nullptr || *path == 0)
        return 0;
    if (*path == '/')
        path++;
    int fName = _field(m_rtvG, "Gname");
    // Row 0 is the root, and its negated child link is its first subgroup. When the root holds
    // files directly, the result is 0 or below and no named group can be found.
    int row = -kelUtfRtv_GetDataSint32(m_rtvG, 0, 2);
    for (;;) {
        const char* end = strchr(path, '/');
        int length = end ? (int)(end - path) : (int)strlen(path);
        // An empty segment, as in "A//B", matches no group.
        if (length == 0)
            return -1;
        // Siblings, at most one visit per row.
        int steps = 0;
        while (row >= 1 && row < m_groups && !_sameName(path, length, _str(m_rtvG, row, fName))) {
            // A sibling chain cannot be longer than the table, so this many steps mean that the
            // links form a loop.
            if (++steps >= m_groups) {
                kelErr_Notify(0, "E2007032091:The group table of the KPK file loops.");
                return -1;
            }
            row = kelUtfRtv_GetDataSint32(m_rtvG, row, 1);
        }
        if (row < 1 || row >= m_groups)
            return -1;
        int child = kelUtfRtv_GetDataSint32(m_rtvG, row, 2);
        if (child >= 0 || end == nullptr)
            return row;
        path = end + 1;
        // The child link is negative here, so its negation is the first subgroup, where the next
        // segment is sought.
        row = -child;
    }
}

struct KelKpkAnalyzer::GtocInfo::Walk {
    int attribute;  // -1: every attribute
    uint32_t align;
    // Counts groups visited and links climbed; _nextIndex stops a walk that exceeds its limit.
    int steps;
};

int KelKpkAnalyzer::GtocInfo::_selectAttribute(const char* attribute, int* index, uint32_t* align)
{
    // No name means no filter: -1 matches every attribute, and the files are packed without gaps.
    // An unknown name fails instead, so a misspelt attribute does not quietly select everything.
    if (attribute == nullptr || *attribute == 0) {
        *index = -1;
        *align = 1;
        return 1;
    }
    int row, a;
    if (!GetAttributeInfo(attribute, &row, &a))
        return 0;
    *index = row;
    *align = a > 0 ? (uint32_t)a : 1;
    return 1;
}

int KelKpkAnalyzer::GtocInfo::_beginWalk(const char* group, Walk* walk)
{
    if (m_rtvG == nullptr || m_rtvF == nullptr || m_rtvA == nullptr)
        return -1;
    int s = GetGroupIndex(group);
    if (s < 0)
        return -1;
    // The start group lives in the object rather than in the walk, so a second walk on the same
    // object would change where the first one ends.
    m_startGroup = s;
    // A start group that holds files itself has nothing below it, and _nextIndex then ends after
    // that one group.
    m_subgroups = kelUtfRtv_GetDataSint32(m_rtvG, s, 2) < 0;
    walk->steps = 0;
    return s;
}

// One step of the depth-first walk from the start group, in table order: a
// group with subgroups goes down to its first subgroup; a group with files
// goes on to its next sibling, or, when it is the last child, climbs through
// the links back up until an ancestor below the start group has a next
// sibling. Passes the group's file row out. Above 0: the next group row; -1:
// this group was the last. A link outside the table or a walk longer than a
// tree allows ends it with a message (-3).
int KelKpkAnalyzer::GtocInfo::_nextIndex(Walk* walk, int row, int* fileRow)
{
    *fileRow = -1;
    // A tree walk visits a group once going down and passes it at most once more climbing, so
    // twice the row count is enough. Damaged links that form a loop run into this limit.
    const int limit = 2 * m_groups + 2;
    if (row < 0 || row >= m_groups || ++walk->steps > limit) {
        kelErr_Notify(0, "E2007032092:A group link of the KPK file is broken.");
        return -3;
    }
    int n = kelUtfRtv_GetDataSint32(m_rtvG, row, 1);
    int k = kelUtfRtv_GetDataSint32(m_rtvG, row, 2);
    *fileRow = k;
    // The next link of the start group leads to its sibling, which is outside the requested group
    // and must not be followed.
    if (!m_subgroups)
        return -1;
    int result;
    // Example with start group 0: row 0 has child -1, row 1 has next 3 and child -2, row 2 has
    // next -1, and row 3 has next 0. The walk goes 0, 1, 2. At row 2 the link -1 climbs to row 1,
    // whose next leads to row 3. There the link 0 leads back to the start group, and the walk is
    // over.
    if (k < 0) {
        // INT_MIN has no positive counterpart in an int. It is passed on unchanged and rejected by
        // the range check below.
        result = k == INT_MIN ? INT_MIN : -k;
    } else {
        // Up through the last children: a link n of 0 or below leads back to
        // row -n, whose own next link is followed in turn.
        while (n <= 0) {
            int parent = n == INT_MIN ? INT_MIN : -n;
            if (parent == m_startGroup)
                return -1;
            if (parent < 0 || parent >= m_groups || ++walk->steps > limit) {
                kelErr_Notify(0, "E2007032092:A group link of the KPK file is broken.");
                return -3;
            }
            n = kelUtfRtv_GetDataSint32(m_rtvG, parent, 1);
        }
        result = n;
    }
    // Row 0 is the root and can never be a next group, so 0 is refused along with rows outside the
    // table.
    if (result <= 0 || result >= m_groups) {
        kelErr_Notify(0, "E2007032092:A group link of the KPK file is broken.");
        return -3;
    }
    return result;
}

int KelKpkAnalyzer::GtocInfo::_fileRow(int row, FileLinkInfo* info, int steps)
{
    // A chain cannot have more links than the table has rows, so a higher step count means a loop.
    // Callers that read single rows pass 0 and get just the range check.
    if (steps > m_fileLinks || !GetFileLinkInfo(info, row)) {
        kelErr_Notify(0, "E2007032093:A file link of the KPK file is broken.");
        return 0;
    }
    return 1;
}

// Lists a group's files with the addresses they would load to. With null entries it just counts
// them and advances the data offset, so a first call can size the array and the memory. It returns
// -1 on a damaged table, an unknown group or attribute, or more than max files; entries written up
// to then stay in the array.
int KelKpkAnalyzer::GtocInfo::GetGroupFileInfos(const char* group, const char* attribute,
                                                 KelFsManagerKpk::GroupFileInfo* entries, int max, int onRomFlag)
{
    Walk walk;
    int attr;
    uint32_t align;
    if (!_selectAttribute(attribute, &attr, &align))
        return -1;
    int row = _beginWalk(group, &walk);
    if (row < 0)
        return -1;
    m_dataOffset = m_loadBase;
    int count = 0;
    struct {
        bool any;
        bool stored;
        uint64_t position;
        uint32_t size;
        uint32_t location;
    } prev = {false, false, 0, 0, 0};
    for (;;) {
        int f;
        int r = _nextIndex(&walk, row, &f);
        if (r < -2)
            return -1;
        if (r < -1)
            break;
        // A result of -1 marks the last group, whose files still have to be handled; the loop is
        // left after this block. A group with subgroups gives a negative f and has no files of its
        // own.
        if (f >= 0) {
            // The group's file rows, each with its chain of members.
            for (int d = f, rows = 0;; d++) {
                // A group's file rows stand one after another in the table, and a next link of 0
                // or below marks the last. The row count guards against a table in which that mark
                // never comes.
                FileLinkInfo groupRow;
                if (!_fileRow(d, &groupRow, ++rows))
                    return -1;
                // The first member is stored negated. A value of 0 or below after negation means
                // the row has no members.
                int member = -groupRow.tocOrMember;
                for (int chain = 0; member > 0; chain++) {
                    FileLinkInfo m;
                    if (!_fileRow(member, &m, chain))
                        return -1;
                    if (attr < 0 || m.attribute == attr) {
                        FileInfo toc;
                        if (m_toc == nullptr || !m_toc->GetFileInfo(&toc, m.tocOrMember < 0 ? -m.tocOrMember
                                                                                              : m.tocOrMember))
                            return -1;
                        // Files are packed one behind another, each starting on the alignment.
                        // With align 32 and base 0, files of 100 and 50 bytes go to 0 and 128.
                        uintptr_t at = (uintptr_t)_roundUp(m_dataOffset, align);
                        // With the ROM flag the data is used where it lies in the archive, so the
                        // location is the load base plus the archive position instead of the
                        // packed address.
                        uint32_t location =
                            onRomFlag ? (uint32_t)((uint64_t)toc.position + m_loadBase) : (uint32_t)at;
                        if (entries != nullptr) {
                            if (count >= max)
                                return -1;
                            KelFsManagerKpk::GroupFileInfo& e = entries[count];
                            e.directoryName = toc.dirName;
                            e.fileName = toc.fileName;
                            e.size = toc.extractSize;
                            e.location = location;
                            e.contiguous = 0;
                            // The previous entry is marked when this file follows it without a
                            // break both in the archive and in memory. With align 2048, a file of
                            // 3000 bytes at position 4096 is followed by one at 8192, and its
                            // location plus 4096 must be the new location. A compressed file is
                            // left out, because its extracted size does not tell where its archive
                            // data ends.
                            if (prev.any && prev.stored &&
                                _roundUp(prev.position + prev.size, align) == (uint64_t)toc.position &&
                                location == prev.location + (uint32_t)_roundUp(prev.size, align))
                                entries[count - 1].contiguous = 1;
                        }
                        prev = {true, toc.fileSize >= toc.extractSize, (uint64_t)toc.position, toc.extractSize,
                                location};
                        count++;
                        m_dataOffset = at + toc.extractSize;
                    }
                    member = m.next;
                }
                if (groupRow.next <= 0)
                    break;
            }
        }
        if (r <= 0)
            break;
        row = r;
    }
    // One more alignment unit is added behind the last file. In the example of 100 and 50 bytes at
    // align 32, the data ends at 178 and the offset becomes 210.
    m_dataOffset += align;
    return count;
}

// Gives the index a file has in the list GetGroupFileInfos makes for the same group and attribute,
// or -1. It walks the groups in the same order, adds up the members of the file rows it passes,
// and searches each matching row by path instead of following its member chain.
int KelKpkAnalyzer::GtocInfo::GetInfoIndexFromFilename(const char* group, const char* attribute, const char* path)
{
    char work[KPK_PATH_WORK_SIZE];
    Walk walk;
    int attr;
    uint32_t align;
    if (m_toc == nullptr || !_selectAttribute(attribute, &attr, &align) || !NormalisePath(path, work))
        return -1;
    int row = _beginWalk(group, &walk);
    if (row < 0)
        return -1;
    // Members of the matching file rows already passed, which is the list index of the first
    // member of the current row.
    int before = 0;
    for (;;) {
        int f;
        int r = _nextIndex(&walk, row, &f);
        if (r < -1)
            return -1;
        if (f >= 0) {
            for (int d = f, rows = 0;; d++) {
                FileLinkInfo groupRow;
                if (!_fileRow(d, &groupRow, ++rows))
                    return -1;
                // The attribute is tested on the group's file row, so a row of another attribute
                // is skipped whole and adds nothing to the index.
                if (attr < 0 || groupRow.attribute == attr) {
                    int first = -groupRow.tocOrMember;
                    int members = groupRow.countOrRank;
                    // The members occupy consecutive rows from first, and the search below
                    // computes row numbers from both values. Numbers that cannot fit the table are
                    // refused before that.
                    if (first < 0 || members < 0 || members > m_fileLinks) {
                        kelErr_Notify(0, "E2007032093:A file link of the KPK file is broken.");
                        return -1;
                    }
                    int low = 0, high = members - 1;
                    while (low <= high) {
                        int mid = (low + high) / 2;
                        FileLinkInfo rank, member;
                        // The row at first + mid is read just for its rank value, which names the
                        // member that comes at place mid in path order. The member rows themselves
                        // stay in list order, so this second step is needed to search by path.
                        if (!_fileRow(first + mid, &rank, 0) || !_fileRow(rank.countOrRank, &member, 0))
                            return -1;
                        int tocRow = member.tocOrMember < 0 ? -member.tocOrMember : member.tocOrMember;
                        // ComparePath does not check its row, so a link outside the path table has
                        // to be caught here.
                        if (tocRow < 0 || tocRow >= m_toc->GetNumFiles()) {
                            kelErr_Notify(0, "E2007032093:A file link of the KPK file is broken.");
                            return -1;
                        }
                        int c = m_toc->ComparePath(work, tocRow);
                        if (c == 0) {
                            // Row 0 is never a member in the chain walk of GetGroupFileInfos, so a
                            // hit through rank 0 does not count and the search goes on with the
                            // next file row.
                            if (rank.countOrRank == 0)
                                break;
                            // The distance from first is the place in list order. With before 5,
                            // first 10, and ranks 12, 10 and 11, a file that sorts first is tried
                            // at mid 1 (row 10), then found at mid 0 as row 12, which gives 5 + 2
                            // = 7.
                            return before + (rank.countOrRank - first);
                        }
                        if (c < 0)
                            high = mid - 1;
                        else
                            low = mid + 1;
                    }
                    // Not in this row: its members still take up places in the list, so the files
                    // of later rows move back by that many.
                    before += members;
                }
                if (groupRow.next <= 0)
                    break;
            }
        }
        // The last group has been searched, or the start group was the only one.
        if (r <= 0)
            break;
        row = r;
    }
    return -1;
}
