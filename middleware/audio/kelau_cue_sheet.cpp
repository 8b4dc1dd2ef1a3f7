/*
 * Turns one binary image into nested tables and pattern objects, then answers cue and synth
 * queries from them. The image is borrowed from the caller, copied from memory or read by a file
 * loader; a file load gets its tables only when GetLoadStatus finds the loader complete, so the
 * caller must poll. A non-null copy_ marks an image the sheet owns, which is unloaded rather than
 * unset. Release runs handlers first, then drops the tables, then frees or forgets the image.
 * Queries go by name from cue row to synth row, and on to a sound element or child synths.
 */
#include "middleware/audio/kelau_cue_sheet.h"

#include <cstring>

enum { MAX_SYNTH_DEPTH = 32 };

// The handlers are shared by all sheets, and each gets the affected sheet as its argument. A null
// handler is skipped.
static KelAuCueSheetLoc::ReleaseHandler _releasePlayers = nullptr;
static KelAuCueSheetLoc::ReleaseHandler _releaseCues = nullptr;
static KelAuCueSheetLoc::ReleaseHandler _destroyed = nullptr;

static void _notify(const char* message) { kelErr_Notify(KEL_ERR_LEVEL_ERROR, message); }

static void _notify1(const char* message, intptr_t p) { kelErr_Notify1(KEL_ERR_LEVEL_ERROR, message, p); }

// Error messages print names with %s, so a null name is replaced by an empty string first.
static intptr_t _text(const char* s) { return (intptr_t)(s != nullptr ? s : ""); }

void KelAuCueSheetLoc::SetReleaseHandlers(ReleaseHandler players, ReleaseHandler cues)
{
    _releasePlayers = players;
    _releaseCues = cues;
}

void KelAuCueSheetLoc::SetDestroyHandler(ReleaseHandler handler)
{
    _destroyed = handler;
}

KelAuCueSheet* KelAuCueSheet::Create(_kelheap_struct* heap, KelError& error)
{
    return KelAuCueSheetLoc::CreateLoc(heap, error);
}

// A sheet starts without an image but with its loader, so that file loading can begin at any time.
// If the loader cannot be made, the sheet is deleted directly, and error is set to a failure even
// when the loader's Create left it at none.
KelAuCueSheetLoc* KelAuCueSheetLoc::CreateLoc(_kelheap_struct* heap, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuCueSheetLoc* s = new (heap, KEL_HEAP_TYPE_FIX, "CueSheet", 4) KelAuCueSheetLoc();
    if (s == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006060100", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    s->heap_ = heap;
    s->loader_ = KelFsLoader::Create(heap, error);
    if (s->loader_ == nullptr) {
        _notify("E2007030204A:Failed in KelFsLoader::Create()");
        if (error == KEL_ERR_NONE)
            error = KEL_ERR_FAILURE;
        delete s;
        return nullptr;
    }
    return s;
}

// The order matters: the destroy handler sees the sheet while its image and tables are still
// there, and the loader must outlive the unload because unloading may need to stop a running read.
// Errors from these steps go to a local variable, so the caller gets KEL_ERR_NONE.
void KelAuCueSheetLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    if (_destroyed != nullptr)
        _destroyed(this);
    KelError e = KEL_ERR_NONE;
    if (copy_ != nullptr)
        UnloadCueSheetBinaryFile(e);
    else
        UnsetCueSheetBinaryFile(e);
    if (loader_ != nullptr)
        loader_->Destroy(e);
    loader_ = nullptr;
    delete this;
}

// Tables.

// The nested table of the row with that name in the top table; 0 when absent.
static int32_t _findNested(const KelAuTblCsb* csb, const char* name, const void** data, uint32_t* size)
{
    const _kel_utf_rtv_obj* t = csb->GetRtv();
    int32_t row = kelUtfRtv_SearchRecNoByStr(t, 0, name);
    if (row < 0 || (uint32_t)row >= csb->GetNumRecords())
        return 0;
    (void)kelUtfRtv_GetDataUint8(t, row, 1);
    KelUtfCval v = {};
    if (kelUtfRtv_GetCellVal(t, row, 2, &v) && v.type == KEL_UTF_TYPE_VLDATA && v.val.data != nullptr) {
        *data = v.val.data;
        *size = v.val2;
    } else {
        *data = nullptr;
        *size = 0;
    }
    return 1;
}

// Initializes a table and checks it before use. The column minimum is tested here once, before the
// lookups read cells by fixed column numbers. When indexed is set, column 0, the one searched by
// name, also gets a search index. The caller still owns the table on failure.
int32_t KelAuCueSheetLoc::_createTable(KelAuTbl* table, const void* data, uint32_t size, const char* rowName,
                                       const char* failure, int32_t minColumns, int32_t indexed)
{
    if (!table->Initialize(heap_, data, size)) {
        _notify(failure);
        return 0;
    }
    if (table->GetNumFields() < minColumns) {
        _notify1("E2008121201A:CSB table '%s' has too few columns.", (intptr_t)rowName);
        _notify(failure);
        return 0;
    }
    if (indexed && !kelUtfRtv_AddIndexTableForFastSearch(table->GetRtv(), 0, 0)) {
        _notify(failure);
        return 0;
    }
    return 1;
}

// One nested table: an absent row leaves it null; 0 when it cannot be made.
template <class T>
int32_t KelAuCueSheetLoc::_nested(T*& member, const char* allocName, const char* rowName, const char* allocCode,
                                  const char* failure, int32_t minColumns, int32_t indexed)
{
    const void* data;
    uint32_t size;
    // An absent row is not an error: the member keeps its null, and the lookups test for that
    // before they use the table.
    if (!_findNested(csb_, rowName, &data, &size))
        return 1;
    T* t = new (heap_, KEL_HEAP_TYPE_TEMPORARY, allocName, 4) T();
    if (t == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, allocCode, KEL_ERR_NO_MEMORY);
        return 0;
    }
    if (!_createTable(t, data, size, rowName, failure, minColumns, indexed)) {
        t->Destroy();
        return 0;
    }
    // The member is set only after the table is complete, so a half-made table is destroyed here
    // and ReleaseTables deals only with finished ones.
    member = t;
    return 1;
}

// Builds the top table from image_ and size_, then the nested ones, then one pattern object for
// each row of modac_. It is all or nothing: every failure after the first check goes through
// ReleaseTables or leaves csb_ null, so a later attempt can start afresh. The image itself is left
// for the caller to release.
int32_t KelAuCueSheetLoc::CreateTables()
{
    if (csb_ != nullptr) {
        _notify("E2006122507A:CSB tables is already created.");
        return 0;
    }
    csb_ = new (heap_, KEL_HEAP_TYPE_TEMPORARY, "AuTblCsb", 4) KelAuTblCsb();
    if (csb_ == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082502", KEL_ERR_NO_MEMORY);
        return 0;
    }
    if (!csb_->Initialize(heap_, image_, size_) || csb_->GetNumFields() < KELAU_TBL_CSB_COLUMNS) {
        // Without a table object the image could not be read at all, and only the general message
        // fits. With one, the failure is the column count.
        if (csb_->GetRtv() != nullptr)
            _notify1("E2008121201A:CSB table '%s' has too few columns.", (intptr_t) "CSB");
        _notify("E2006060201A:Failed to create KelAuTblCsb.");
        ReleaseTables();
        return 0;
    }
    // The chain stops at the first table that fails, and ReleaseTables then drops those already
    // made. The first three are searched by name often and get an index; the last two do not.
    if (!_nested(cue_, "AuTblCue", "CUE", "E2006082501", "E2006060202A:Failed to create KelAuTblCue.",
                 KELAU_TBL_CUE_COLUMNS, 1) ||
        !_nested(syn_, "AuTblSyn", "SYNTH", "E2006082503", "E2006060203A:Failed to create KelAuTblSyn.",
                 KELAU_TBL_SYN_COLUMNS, 1) ||
        !_nested(sdl_, "AuTblSdl", "SOUND_ELEMENT", "E2006082504", "E2006060204A:Failed to create KelAuTblSdl.",
                 KELAU_TBL_SDL_COLUMNS, 1) ||
        !_nested(vlg_, "AuTblVoiceLimitGroup", "VOICE_LIMIT_GROUP", "E2006082508",
                 "E2006070301A:Failed to create KelAuTblVoiceLimitGroup.", KELAU_TBL_VLG_COLUMNS, 0) ||
        !_nested(modac_, "AuTblModac", "ISAAC", "E2006082507", "E2006060205A:Failed to create KelAuTblModac.",
                 KELAU_TBL_MODAC_COLUMNS, 0)) {
        ReleaseTables();
        return 0;
    }
    // A sheet without patterns is complete at this point. patterns_ stays null and numPatterns_
    // stays 0, which makes GetModacPattern refuse every index.
    if (modac_ == nullptr || modac_->GetNumRecords() == 0)
        return 1;
    uint32_t count = modac_->GetNumRecords();
    patterns_ = count <= 0x0FFFFFFF ? (KelAuModacPattern**)kelHeap_Alloc(heap_, (int32_t)(4 * count), "CueSheetModac",
                                                                          4, (KelHeapType)KEL_HEAP_TYPE_TEMPORARY)
                                    : nullptr;
    if (patterns_ == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006060206A", KEL_ERR_NO_MEMORY);
        ReleaseTables();
        return 0;
    }
    memset(patterns_, 0, 4 * count);
    // The count is set before the loop and the slots are zeroed, so if row 3 fails, ReleaseTables
    // destroys patterns 0 to 2 and skips the empty slots after them.
    numPatterns_ = (int32_t)count;
    for (uint32_t i = 0; i < count; i++) {
        KelAuTblModacItem item;
        modac_->GetItem(i, &item);
        if (item.type != 0) {
            _notify("E2006122508A:Unsupported MODAC type is specified.");
            ReleaseTables();
            return 0;
        }
        patterns_[i] = KelAuModacPatternStandard::Create(heap_, &item);
        if (patterns_[i] == nullptr) {
            _notify("E2006060206A:Failed to create KelAuModacPatternStandard.");
            ReleaseTables();
            return 0;
        }
    }
    return 1;
}

// Works on a partly built set as well as a full one and resets every pointer, so it can be called
// twice in a row, as happens when CreateTables fails and its caller then unloads. The nested
// tables go before csb_, whose cells gave them their data.
void KelAuCueSheetLoc::ReleaseTables()
{
    if (patterns_ != nullptr) {
        for (int32_t i = 0; i < numPatterns_; i++)
            if (patterns_[i] != nullptr)
                patterns_[i]->Destroy();
        kelHeap_Free(heap_, patterns_);
    }
    patterns_ = nullptr;
    numPatterns_ = 0;
    auto drop = [](auto*& table) {
        if (table != nullptr)
            table->Destroy();
        table = nullptr;
    };
    drop(modac_);
    drop(vlg_);
    drop(sdl_);
    drop(syn_);
    drop(cue_);
    drop(csb_);
}

// Opens the data as a table just long enough to ask for its own size. A result of 0 means failure,
// and the caller treats it so.
uint32_t KelAuCueSheetLoc::GetCsbSize(const void* data, uint32_t size)
{
    _kel_utf_rtv_obj* t = data != nullptr ? kelUtfRtv_Create(heap_, data, size) : nullptr;
    if (t == nullptr) {
        _notify("E2007020500A:Failed to create UtfRtv.");
        return 0;
    }
    uint32_t n = kelUtfRtv_GetTableBinSize(t);
    kelUtfRtv_Destroy(t);
    return n;
}

// Giving the sheet its image.

void KelAuCueSheetLoc::SetCueSheetBinaryFile(const void* data, uint32_t size, KelError& error)
{
    // The image is used where it lies, without a copy, so the caller must keep the memory valid
    // and unchanged until the sheet is unset or destroyed. An existing image is refused rather
    // than replaced, whether it is owned or borrowed.
    error = KEL_ERR_NONE;
    if (copy_ != nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122503A:CSB File is already loaded.");
        return;
    }
    if (image_ != nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122504A:CSB File is already set.");
        return;
    }
    image_ = data;
    size_ = size;
    if (!CreateTables()) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122505A:Failed to create tables.");
        KelError e;
        UnsetCueSheetBinaryFile(e);
    }
}

void KelAuCueSheetLoc::SetCueSheetBinaryFile(const char* name, const void* data, uint32_t size, KelError& error)
{
    // The name is stored before the image is tried, so it changes even when the call then fails.
    name_ = name;
    SetCueSheetBinaryFile(data, size, error);
}

void KelAuCueSheetLoc::LoadCueSheetBinaryFileFromMemory(const void* data, uint32_t size, KelError& error)
{
    error = KEL_ERR_NONE;
    if (loadStatus_ == LOAD_LOADING) {
        error = KEL_ERR_FAILURE;
        _notify("E2007030205A:Already started loading csb file.");
        return;
    }
    KelError e;
    // An earlier copy is replaced without complaint. Since unloading also clears image_, an image
    // still present after this step was set by the caller, and only UnsetCueSheetBinaryFile may
    // remove it.
    if (copy_ != nullptr)
        UnloadCueSheetBinaryFile(e);
    if (image_ != nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122500A:CSB File is already set.");
        return;
    }
    uint32_t csbSize = GetCsbSize(data, size);
    // The heap takes a signed 32-bit size, so anything above 0x7FFFFFFF is refused along with the
    // 0 that reports an unreadable table.
    if (csbSize == 0 || csbSize > 0x7FFFFFFF) {
        error = KEL_ERR_FAILURE;
        _notify("E2007020501A:Failed to get CSB size.");
        return;
    }
    copy_ = kelHeap_AllocFix(heap_, (int32_t)csbSize, "CueSheetBinary", 8);
    if (copy_ == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006060200A", KEL_ERR_NO_MEMORY);
        return;
    }
    memcpy(copy_, data, csbSize);
    image_ = copy_;
    // The size comes from the table, not from the caller's buffer, so bytes after the table's end
    // are neither copied nor counted.
    size_ = csbSize;
    if (!CreateTables()) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122501A:Failed to create tables.");
        UnloadCueSheetBinaryFile(e);
        return;
    }
    loadStatus_ = LOAD_COMPLETE;
}

void KelAuCueSheetLoc::LoadCueSheetBinaryFileFromMemory(const char* name, const void* data, uint32_t size,
                                                        KelError& error)
{
    name_ = name;
    LoadCueSheetBinaryFileFromMemory(data, size, error);
}

// Sets up the buffer and starts the read, then returns without waiting. No tables exist yet: cue
// and synth lookups fail until GetLoadStatus has returned LOAD_COMPLETE. As with loading from
// memory, an earlier copy is replaced but a borrowed image is refused.
void KelAuCueSheetLoc::StartLoadingCueSheetBinaryFile(KelFsManager* manager, const char* path, KelError& error)
{
    error = KEL_ERR_NONE;
    if (manager == nullptr) {
        error = KEL_ERR_INVALID_PARAM;
        _notify("E2007072601:Required to set a KelFsManager.");
        return;
    }
    if (loadStatus_ == LOAD_LOADING) {
        error = KEL_ERR_FAILURE;
        _notify("E2007030206A:Already started loading csb file.");
        return;
    }
    KelError e;
    if (copy_ != nullptr)
        UnloadCueSheetBinaryFile(e);
    if (image_ != nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2007030207A:CSB File is already set.");
        return;
    }
    e = KEL_ERR_NONE;
    long long fileSize = manager->GetFileSize(path, e);
    // The upper bound leaves room for the rounding below to stay within a signed 32-bit value.
    if (e != KEL_ERR_NONE || fileSize <= 0 || fileSize > 0x7FFFFFF0LL) {
        error = KEL_ERR_FAILURE;
        loadStatus_ = LOAD_ERROR;
        return;
    }
    // The buffer is rounded up to a multiple of 8 and the loader is given that rounded size, while
    // size_ keeps the true length. A file of 13 bytes gives (13 + 7) & ~7 = 16 for the buffer and
    // 13 for size_.
    int32_t rounded = (int32_t)((fileSize + 7) & ~7LL);
    copy_ = kelHeap_AllocFix(heap_, rounded, "CueSheetBinary", 8);
    if (copy_ == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2007030208A", KEL_ERR_NO_MEMORY);
        return;
    }
    image_ = copy_;
    size_ = (uint32_t)fileSize;
    e = KEL_ERR_NONE;
    loader_->Load(manager, path, copy_, rounded, e);
    if (e != KEL_ERR_NONE) {
        error = KEL_ERR_FAILURE;
        _notify("E2007030209A:Failed in KelFsLoader::Load()");
        loadStatus_ = LOAD_ERROR;
        KelError u;
        UnloadCueSheetBinaryFile(u);
        // Unloading resets the status to LOAD_NONE, so the error has to be set again afterwards
        // for GetLoadStatus to report it.
        loadStatus_ = LOAD_ERROR;
        return;
    }
    loadStatus_ = LOAD_LOADING;
}

// Does more than report: the call that finds the loader complete also builds the tables, on the
// calling thread. Once the status has left LOAD_LOADING it is returned unchanged, so the tables
// are built once per load and error is set only by the call that meets the failure.
int32_t KelAuCueSheetLoc::GetLoadStatus(KelError& error)
{
    error = KEL_ERR_NONE;
    if (loadStatus_ != LOAD_LOADING)
        return loadStatus_;
    KelError e = KEL_ERR_NONE;
    int32_t s = loader_->GetStatus(e);
    KelError u;
    switch (s) {
    case KelFsLoader::STATUS_LOADING:
        break;
    case KelFsLoader::STATUS_COMPLETE:
        if (CreateTables()) {
            loadStatus_ = LOAD_COMPLETE;
        } else {
            error = KEL_ERR_FAILURE;
            _notify("E2007030211A:Failed to create tables.");
            // The read is already over, so the status leaves LOAD_LOADING first to keep the unload
            // from stopping the loader. The unload then sets LOAD_NONE, which is why LOAD_ERROR
            // follows it.
            loadStatus_ = LOAD_NONE;
            UnloadCueSheetBinaryFile(u);
            loadStatus_ = LOAD_ERROR;
        }
        break;
    case KelFsLoader::STATUS_ERROR:
        loadStatus_ = LOAD_ERROR;
        break;
    case KelFsLoader::STATUS_STOPPED:
        error = KEL_ERR_FAILURE;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2007030210A", KEL_ERR_FAILURE);
        loadStatus_ = LOAD_ERROR;
        break;
    default:
        _notify("E2007030212A:KelFsLoader::GetStatus() returns unknown status.");
        loadStatus_ = LOAD_ERROR;
        break;
    }
    return loadStatus_;
}

// Common part of unload and unset, to be called before the image goes. Players are released only
// when the sheet is still in use, with a warning; the cue handler runs in either case. Both run
// while the tables still exist, since ReleaseTables comes last.
void KelAuCueSheetLoc::_releaseImage(const char* warning)
{
    if (useCount_ > 0) {
        kelErr_Notify(KEL_ERR_LEVEL_WARNING, warning);
        if (_releasePlayers != nullptr)
            _releasePlayers(this);
    }
    if (_releaseCues != nullptr)
        _releaseCues(this);
    ReleaseTables();
}

void KelAuCueSheetLoc::UnloadCueSheetBinaryFile(KelError& error)
{
    error = KEL_ERR_NONE;
    if (copy_ == nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122502A:CSB File is not loaded.");
        return;
    }
    // A file still being read lands in the copy: stop the read first.
    if (loadStatus_ == LOAD_LOADING && loader_ != nullptr) {
        KelError e = KEL_ERR_NONE;
        loader_->Stop(e);
    }
    // Users and tables must be gone before the copy is freed, because the tables were built over
    // that memory.
    _releaseImage("W08051201A:This cue sheet binary is still used.");
    kelHeap_Free(heap_, copy_);
    copy_ = nullptr;
    image_ = nullptr;
    size_ = 0;
    loadStatus_ = LOAD_NONE;
}

void KelAuCueSheetLoc::UnsetCueSheetBinaryFile(KelError& error)
{
    error = KEL_ERR_NONE;
    // An owned image has to go through UnloadCueSheetBinaryFile, which frees it; merely forgetting
    // the pointer here would leak it. With no image at all the call succeeds and has nothing to
    // drop.
    if (copy_ != nullptr) {
        error = KEL_ERR_FAILURE;
        _notify("E2006122506A:CSB File is loaded.");
        return;
    }
    _releaseImage("W08051202A:This cue sheet binary is still used.");
    image_ = nullptr;
    size_ = 0;
}

void KelAuCueSheetLoc::SetStreamingFileSystemManager(KelFsManager* manager, const char* path, KelError& error)
{
    error = KEL_ERR_NONE;
    const char* p = path != nullptr ? path : "";
    // The scan stops at PATH_SIZE, so an overlong path is noticed without reading further. The
    // longest accepted path has PATH_SIZE - 1 characters, leaving one for the terminator. A
    // refused call changes neither the stored path nor the manager, and a null path is stored as
    // an empty one.
    size_t len = strnlen(p, PATH_SIZE);
    if (len >= PATH_SIZE) {
        error = KEL_ERR_FAILURE;
        _notify("E2007020600A:Specified path is too long.");
        return;
    }
    memcpy(streamPath_, p, len);
    streamPath_[len] = '\0';
    streamManager_ = manager;
}

KelFsManager* KelAuCueSheetLoc::GetStreamingFileSystemManager(const char** path, KelError& error)
{
    error = KEL_ERR_NONE;
    if (path != nullptr)
        *path = streamPath_;
    return streamManager_;
}

// Row lookups.

int32_t KelAuCueSheetLoc::GetCueItemById(uint32_t id, KelAuTblCueItem* item)
{
    if (cue_ == nullptr) {
        _notify1("E2006060504A:Can not find specified cue. (ID:%d)", (intptr_t)id);
        return 0;
    }
    // Ids are in column 1, which has no index from _createTable; only column 0 does. An unknown id
    // returns 0 without a message, leaving the report to the caller.
    int32_t row = kelUtfRtv_SearchRecNoByUint32(cue_->GetRtv(), 1, id);
    if (row < 0)
        return 0;
    return cue_->GetItem((uint32_t)row, item);
}

int32_t KelAuCueSheetLoc::GetCueItem(int32_t index, KelAuTblCueItem* item)
{
    if (cue_ == nullptr) {
        _notify1("E2006060502A:Can not find specified cue. (NO.:%d)", (intptr_t)index);
        return 0;
    }
    // The cast folds two tests into one: a negative index such as -1 becomes 0xFFFFFFFF and fails
    // the comparison like any index past the end.
    if ((uint32_t)index >= cue_->GetNumRecords()) {
        _notify1("E2006060503A:Can not find specified cue. (NO.:%d)", (intptr_t)index);
        return 0;
    }
    return cue_->GetItem((uint32_t)index, item);
}

int32_t KelAuCueSheetLoc::GetCueItem(const char* name, KelAuTblCueItem* item)
{
    if (cue_ == nullptr) {
        _notify1("E2006060500A:Can not find specified cue. (Name:%s)", _text(name));
        return 0;
    }
    if (name == nullptr)
        return 0;
    int32_t row = kelUtfRtv_SearchRecNoByStr(cue_->GetRtv(), 0, name);
    if (row < 0)
        return 0;
    return cue_->GetItem((uint32_t)row, item);
}

int32_t KelAuCueSheetLoc::GetLoopFlagFromCueItem(const KelAuTblCueItem* item, KelError& error)
{
    error = KEL_ERR_NONE;
    // Only bit 0 is the loop flag: flags of 5 give 1 and flags of 4 give 0.
    return item->flags & 1;
}

// Turns a synth name into its row number, or -1 for a null name, an unknown name or a sheet
// without synths. It reports nothing, so callers that want a message must send it themselves.
int32_t KelAuCueSheetLoc::_synthIndex(const char* name)
{
    if (syn_ == nullptr || name == nullptr)
        return -1;
    int32_t row = kelUtfRtv_SearchRecNoByStr(syn_->GetRtv(), 0, name);
    if (row < 0 || (uint32_t)row >= syn_->GetNumRecords())
        return -1;
    return row;
}

int32_t KelAuCueSheetLoc::GetSynthItem(const char* name, KelAuTblSynItem* item)
{
    if (syn_ == nullptr) {
        _notify1("E2006060509A:Can not find specified Synth. (Name:%s)", _text(name));
        return 0;
    }
    int32_t row = _synthIndex(name);
    return row < 0 ? 0 : syn_->GetItem((uint32_t)row, item);
}

int32_t KelAuCueSheetLoc::GetSynthItemByIndex(int32_t index, KelAuTblSynItem* item)
{
    if (syn_ == nullptr) {
        _notify1("E2007121400A:Can not find specified Synth. (index:%d)", (intptr_t)index);
        return 0;
    }
    return syn_->GetItem((uint32_t)index, item);
}

int32_t KelAuCueSheetLoc::GetSoundElementItem(const char* name, KelAuTblSdlItem* item)
{
    if (sdl_ == nullptr) {
        _notify1("E2006060507A:Can not find specified Sound Element. (Name:%s)", _text(name));
        return 0;
    }
    if (name == nullptr)
        return 0;
    int32_t row = kelUtfRtv_SearchRecNoByStr(sdl_->GetRtv(), 0, name);
    if (row < 0)
        return 0;
    return sdl_->GetItem((uint32_t)row, item);
}

KelAuModacPattern* KelAuCueSheetLoc::GetModacPattern(int32_t index)
{
    if (index < 0 || index >= numPatterns_) {
        _notify1("E2006060506A:Can not find specified MODAC. (NO.:%d)", (intptr_t)index);
        return nullptr;
    }
    return patterns_[index];
}

// Compares names one by one, as the patterns have no index, and returns the first match. A miss is
// silent here, unlike in the lookup by index.
KelAuModacPattern* KelAuCueSheetLoc::GetModacPattern(const char* patternName)
{
    if (patternName == nullptr)
        return nullptr;
    for (int32_t i = 0; i < numPatterns_; i++) {
        const char* n = patterns_[i]->GetPatternName();
        if (n != nullptr && strcmp(n, patternName) == 0)
            return patterns_[i];
    }
    return nullptr;
}

uint32_t KelAuCueSheetLoc::GetVlgMaxVoices(const char* groupName)
{
    // The results differ in meaning: no group name gives NO_GROUP_LIMIT, while a name that cannot
    // be found gives 0. Callers must not treat the two alike.
    if (groupName == nullptr)
        return NO_GROUP_LIMIT;
    if (vlg_ == nullptr) {
        _notify1("E2006073101A:No Voice Limit Group. (name:%s)", (intptr_t)groupName);
        return 0;
    }
    int32_t row = kelUtfRtv_SearchRecNoByStr(vlg_->GetRtv(), 0, groupName);
    if (row < 0 || (uint32_t)row >= vlg_->GetNumRecords())
        return 0;
    return kelUtfRtv_GetDataUint32(vlg_->GetRtv(), row, 1);
}

// Cue queries.

int32_t KelAuCueSheetLoc::GetNumberOfCues(KelError& error)
{
    error = KEL_ERR_NONE;
    return cue_ != nullptr ? (int32_t)cue_->GetNumRecords() : 0;
}

// A field of the cue row that find gives; none with error -1 when absent.
template <class Find, class Pick, class T>
static T _cueField(Find find, Pick pick, T none, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblCueItem item;
    // The caller's find fills the row and pick reads one field from it, so the queries below
    // differ only in these two arguments. As the fallback may also be a real value, for example id
    // 0, callers have to look at error to tell a miss.
    if (!find(&item)) {
        error = KEL_ERR_FAILURE;
        return none;
    }
    return pick(item);
}

static const char* _name(const KelAuTblCueItem& i) { return i.name; }
static uint32_t _id(const KelAuTblCueItem& i) { return i.id; }
static const char* _userData(const KelAuTblCueItem& i) { return i.userData; }
static const char* _synthName(const KelAuTblCueItem& i) { return i.synthName; }
static int32_t _loopFlag(const KelAuTblCueItem& i)
{
    KelError e;
    return KelAuCueSheetLoc::GetLoopFlagFromCueItem(&i, e);
}

const char* KelAuCueSheetLoc::GetCueName(int32_t index, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(index, i); }, _name, (const char*)nullptr, error);
}

uint32_t KelAuCueSheetLoc::GetCueId(int32_t index, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(index, i); }, _id, 0u, error);
}

const char* KelAuCueSheetLoc::GetCueNameById(uint32_t id, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItemById(id, i); }, _name, (const char*)nullptr, error);
}

const char* KelAuCueSheetLoc::GetUserDataById(uint32_t id, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItemById(id, i); }, _userData, (const char*)nullptr,
                     error);
}

int32_t KelAuCueSheetLoc::GetLoopFlagById(uint32_t id, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItemById(id, i); }, _loopFlag, 0, error);
}

uint32_t KelAuCueSheetLoc::GetCueId(const char* cueName, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(cueName, i); }, _id, 0u, error);
}

const char* KelAuCueSheetLoc::GetUserData(const char* cueName, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(cueName, i); }, _userData, (const char*)nullptr,
                     error);
}

int32_t KelAuCueSheetLoc::GetLoopFlag(const char* cueName, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(cueName, i); }, _loopFlag, 0, error);
}

const char* KelAuCueSheetLoc::GetSynthName(const char* cueName, KelError& error)
{
    return _cueField([&](KelAuTblCueItem* i) { return GetCueItem(cueName, i); }, _synthName, (const char*)nullptr,
                     error);
}

int32_t KelAuCueSheetLoc::GetNumberOfModacs(KelError& error)
{
    error = KEL_ERR_NONE;
    return numPatterns_;
}

const char* KelAuCueSheetLoc::GetModacControlName(int32_t index, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuModacPattern* p = GetModacPattern(index);
    if (p == nullptr) {
        error = KEL_ERR_FAILURE;
        return nullptr;
    }
    return p->GetControlName();
}

void KelAuCueSheetLoc::GetModacInputRange(int32_t index, float* maximum, float* minimum, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuModacPattern* p = GetModacPattern(index);
    if (p == nullptr) {
        error = KEL_ERR_FAILURE;
        return;
    }
    p->GetInputRange(maximum, minimum);
}

// Synth queries.

int32_t KelAuCueSheetLoc::GetSynthIndex(const char* cueName, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblCueItem item;
    // Two lookups run in sequence, cue row and then synth row, and a miss in either ends as -1
    // with one failure code.
    int32_t row = GetCueItem(cueName, &item) ? _synthIndex(item.synthName) : -1;
    if (row < 0)
        error = KEL_ERR_FAILURE;
    return row;
}

int32_t KelAuCueSheetLoc::GetSynthIndexFromSynthName(const char* synthName, KelError& error)
{
    error = KEL_ERR_NONE;
    int32_t row = _synthIndex(synthName);
    if (row < 0)
        error = KEL_ERR_FAILURE;
    return row;
}

int32_t KelAuCueSheetLoc::GetSynthType(int32_t synthIndex, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblSynItem item;
    // Types 0 and 1 are the only ones accepted. A failure returns 0 as well, so error decides
    // whether the answer is a real type 0.
    if (!GetSynthItemByIndex(synthIndex, &item) || item.synthType > 1) {
        error = KEL_ERR_FAILURE;
        return 0;
    }
    return (int32_t)item.synthType;
}

int32_t KelAuCueSheetLoc::GetNumberOfChildSynth(int32_t synthIndex, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblSynItem item;
    if (!GetSynthItemByIndex(synthIndex, &item)) {
        error = KEL_ERR_FAILURE;
        return 0;
    }
    // Children are stored as one string with a newline after each name, so counting newlines
    // counts children: "a\nb\n" gives 2. A string with no newline, such as a single sound element
    // name, gives 0.
    int32_t n = 0;
    for (const char* p = item.soundElementOrChildren; p != nullptr && *p != '\0'; p++)
        if (*p == '\n')
            n++;
    return n;
}

const char* KelAuCueSheetLoc::GetChildSynthName(int32_t synthIndex, int32_t childIndex, KelError& error)
{
    KelAuTblSynItem item;
    // This call also resets error and proves that the synth row exists, so the second fetch of the
    // same row below needs no check.
    int32_t children = GetNumberOfChildSynth(synthIndex, error);
    if (error != KEL_ERR_NONE)
        return nullptr;
    char line[NAME_SIZE + 1];
    GetSynthItemByIndex(synthIndex, &item);
    if (childIndex < 0 || childIndex >= children ||
        !KelAuModacPattern::ExtractNameFromListStr(item.soundElementOrChildren, childIndex, line, sizeof(line)) ||
        line[0] == '\0') {
        error = KEL_ERR_FAILURE;
        kelErr_Notify2(KEL_ERR_LEVEL_ERROR, "E2007120300A:Specified synth:index(%d) has not child synth of index %d.",
                       (intptr_t)synthIndex, (intptr_t)childIndex);
        return nullptr;
    }
    int32_t row = _synthIndex(line);
    KelAuTblSynItem child;
    if (row < 0 || !syn_->GetItem((uint32_t)row, &child)) {
        error = KEL_ERR_FAILURE;
        return nullptr;
    }
    // The name is taken from the child's own table row and not from line, which is a local buffer
    // and is gone after the return.
    return child.name;
}

float KelAuCueSheetLoc::_synthFloat(int32_t synthIndex, float KelAuTblSynItem::*field, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblSynItem item;
    if (!GetSynthItemByIndex(synthIndex, &item)) {
        error = KEL_ERR_FAILURE;
        return 0.0f;
    }
    return item.*field;
}

float KelAuCueSheetLoc::GetVolume(int32_t synthIndex, KelError& error)
{
    return _synthFloat(synthIndex, &KelAuTblSynItem::volume, error);
}

float KelAuCueSheetLoc::GetPitch(int32_t synthIndex, KelError& error)
{
    return _synthFloat(synthIndex, &KelAuTblSynItem::pitch, error);
}

void KelAuCueSheetLoc::GetWaveFormInfo(int32_t synthIndex, WaveFormInfo* info, KelError& error)
{
    error = KEL_ERR_NONE;
    // The result is cleared before anything can fail, so a caller that ignores error sees zeros
    // instead of old values.
    memset(info, 0, sizeof(*info));
    KelAuTblSynItem item;
    // Only a type 0 synth names a sound element in soundElementOrChildren; for type 1 the same
    // field is the list of children and could not be looked up as an element.
    if (!GetSynthItemByIndex(synthIndex, &item) || item.synthType != 0) {
        error = KEL_ERR_FAILURE;
        return;
    }
    KelAuTblSdlItem sdl;
    if (!GetSoundElementItem(item.soundElementOrChildren, &sdl)) {
        error = KEL_ERR_FAILURE;
        _notify1("E07121000:Can't find Sound Element '%s'", _text(item.soundElementOrChildren));
        return;
    }
    info->channels = sdl.channels;
    info->samplingRate = sdl.samplingRate;
    info->numSamples = sdl.numSamples;
}

int32_t KelAuCueSheetLoc::GetMaxNumberOfVoices(const char* cueName, KelError& error)
{
    int32_t index = GetSynthIndex(cueName, error);
    if (error != KEL_ERR_NONE)
        return 0;
    return GetMaxNumberOfVoicesBySynth(index, error);
}

int32_t KelAuCueSheetLoc::GetMaxNumberOfVoicesBySynth(int32_t synthIndex, KelError& error)
{
    error = KEL_ERR_NONE;
    return _maxVoices(synthIndex, 0, error);
}

// A synth tree deeper than MAX_SYNTH_DEPTH can only come from a sheet whose
// synths list each other; it is refused instead of recursing without end.
int32_t KelAuCueSheetLoc::_maxVoices(int32_t synthIndex, int32_t depth, KelError& error)
{
    KelAuTblSynItem item;
    if (!GetSynthItemByIndex(synthIndex, &item)) {
        error = KEL_ERR_FAILURE;
        return 0;
    }
    // Leaves are answered before the depth test. A chain of 32 groups at depths 0 to 31 with a
    // leaf at depth 32 is therefore accepted, while a group at depth 32 is refused.
    if (item.synthType == 0)
        return 1;
    if (item.synthType != 1 || item.playType > 3) {
        error = KEL_ERR_FAILURE;
        return 0;
    }
    if (depth >= MAX_SYNTH_DEPTH) {
        error = KEL_ERR_FAILURE;
        _notify1("E2008121202A:Synth tree is too deep or circular. (synth:%s)", _text(item.name));
        return 0;
    }
    int32_t children = GetNumberOfChildSynth(synthIndex, error);
    int32_t total = 0;
    for (int32_t c = 0; c < children; c++) {
        const char* name = GetChildSynthName(synthIndex, c, error);
        // Error is tested after each call, since the next query would reset it and a failed child
        // would be lost from the total unnoticed.
        if (error != KEL_ERR_NONE)
            return 0;
        int32_t n = _maxVoices(_synthIndex(name), depth + 1, error);
        if (error != KEL_ERR_NONE)
            return 0;
        // With playType 0 the voices of the children add up; with the other types only the largest
        // child counts. Children needing 1, 2 and 3 voices give 6 in the first case and 3 in the
        // second.
        if (item.playType == 0)
            total += n;
        else if (n > total)
            total = n;
    }
    return total;
}

int32_t KelAuCueSheetLoc::GetCueModacControlByIndex(int32_t index, ControlName* names, int32_t capacity,
                                                    KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblCueItem item;
    if (!GetCueItem(index, &item)) {
        error = KEL_ERR_FAILURE;
        return 0;
    }
    return GetSynthModacControl(item.synthName, names, capacity, 0, error);
}

// Starts a walk that appends after the first count names, so a caller can gather several synths
// into one array by passing each result on to the next call. Names already there are not added
// again. On failure the return value still tells how many entries are filled.
int32_t KelAuCueSheetLoc::GetSynthModacControl(const char* synthName, ControlName* names, int32_t capacity,
                                               int32_t count, KelError& error)
{
    error = KEL_ERR_NONE;
    return _modacControls(synthName, names, capacity, count, 0, error);
}

int32_t KelAuCueSheetLoc::_modacControls(const char* synthName, ControlName* names, int32_t capacity, int32_t count,
                                         int32_t depth, KelError& error)
{
    KelAuTblSynItem item;
    if (!GetSynthItem(synthName, &item)) {
        error = KEL_ERR_FAILURE;
        return count;
    }
    // The depth is tested before the type here, so even a synth without children is refused at
    // depth 32.
    if (depth >= MAX_SYNTH_DEPTH) {
        error = KEL_ERR_FAILURE;
        _notify1("E2008121202A:Synth tree is too deep or circular. (synth:%s)", _text(item.name));
        return count;
    }
    int32_t entries = KelAuModacPattern::GetNumModacFromListStr(item.modacList);
    for (int32_t i = 0; i < entries; i++) {
        char entry[NAME_SIZE * 2];
        char control[NAME_SIZE];
        char pattern[NAME_SIZE];
        KelAuModacPattern::ExtractNameFromListStr(item.modacList, i, entry, sizeof(entry));
        // An entry holds a control name and a pattern name together. Only the control part is
        // collected, so two patterns driven by one control yield a single name.
        KelAuModacPattern::SplitName(entry, control, pattern, NAME_SIZE);
        bool known = false;
        for (int32_t k = 0; k < count && !known; k++)
            known = strcmp(names[k], control) == 0;
        // Repeats are skipped before the capacity test. With a capacity of 2 already filled by A
        // and B, another A passes and only a new name C fails.
        if (known)
            continue;
        if (count >= capacity) {
            error = KEL_ERR_FAILURE;
            _notify1("E2008121203A:MODAC control names exceed the array. (capacity:%d)", (intptr_t)capacity);
            return count;
        }
        memcpy(names[count], control, sizeof(control));
        count++;
    }
    if (item.synthType != 1)
        return count;
    int32_t self = _synthIndex(synthName);
    int32_t children = GetNumberOfChildSynth(self, error);
    for (int32_t c = 0; c < children && error == KEL_ERR_NONE; c++) {
        const char* child = GetChildSynthName(self, c, error);
        // The running count goes down into the child and comes back enlarged, which lets the whole
        // tree share one array and one check for repeats. The loop ends at the first error and
        // keeps what was gathered so far.
        if (error == KEL_ERR_NONE)
            count = _modacControls(child, names, capacity, count, depth + 1, error);
    }
    return count;
}
