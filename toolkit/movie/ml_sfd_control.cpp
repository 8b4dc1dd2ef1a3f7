/*
 * Takes a list of registered sources through an optional header analysis to a running player, then
 * hands decoded frames to the display one step at a time. RegistMovie builds the list,
 * AnalyzeDataStart looks at its first entry, and PlayStart fills the creation record, gets memory
 * and textures, makes the handle and starts it. Main has to be called repeatedly, since it
 * completes the analysis, follows the player status and fetches frames. The status flags join
 * these parts: WAITING alone means an analysis is running, WAITING with PLAYING means the first
 * frame is still to come, and READY means there is a frame to draw.
 */
#include "toolkit/movie/ml_sfd_control.h"

#include <cstring>
#include <new>

#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdlsc.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/mwsfdsfx.h"
#include "system/iz_afs_manager.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "toolkit/movie/ml_sfd_analyze.h"

namespace {

// Player states as mwPlyGetStat reports them. Main takes values above kStatusEnd or below zero as
// a failure.
constexpr int32_t kStatusPreparing = 1;
constexpr int32_t kStatusPlaying = 2;
constexpr int32_t kStatusEnd = 3;
constexpr int32_t kFormatRgbMacroblock = 2;
constexpr int32_t kCompositionLuminous = 49;

// Copies length + 1 bytes so that the terminator goes along; an empty text still gets a one-byte
// block. The caller owns the copy and must check for null; text itself must not be null.
char* _copyString(const char* text) {
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(IzHeapAlloc(static_cast<unsigned>(length + 1), 0));
    if (copy) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

// Only the strings and the record belong to the entry. The manager and the movie data stay with
// whoever registered them and are not released here.
void _freeEntry(MlSfdMovieEntry* entry) {
    IzHeapFree(entry->directory, 0);
    IzHeapFree(entry->file_name, 0);
    IzHeapFree(entry->full_path, 0);
    IzHeapFree(entry, 0);
}

// Messages of the sound types this build plays without sound.
void _unsupportedSound(int32_t type, bool allocating) {
    if (type == ML_SFD_SOUND_KHX) {
        IzPrint(allocating ? "not support KHX on Varenholt.\n" : "Not Support KHX on varenholt.\n");
    } else if (type == ML_SFD_SOUND_DOLBY) {
        IzPrint("not support DOLBY on Varenholt.\n");
    }
}

// For AFS entries only: the other kinds leave manager null, and it is dereferenced without a
// check.
int32_t _partitionOf(const MlSfdMovieEntry* entry) { return entry->manager->GetPartitionId(); }

}  // namespace

MlSfdControl::MlSfdControl()
    : m_movies(nullptr),
      m_soundType(0),
      m_soundWork(nullptr),
      m_analyzer(nullptr),
      m_creation(),
      m_handle(nullptr),
      m_frame(),
      m_audioCh(0),
      m_videoCh(0),
      m_key() {
    SetTypeTag(ML_SFD_TAG_CONTROL);
}

// The work area and a handle over divided work are released by the movie
// object while its work part exists (the hooks and FreeWork need it); what is
// left here needs no work part.
MlSfdControl::~MlSfdControl() {
    // The analyzer holds pointers into the first entry and to m_key, so it goes before the entries
    // are freed.
    delete m_analyzer;
    m_analyzer = nullptr;
    _detachSoundWork();
    if (m_handle) {
        // Inside a destructor this virtual call reaches this class's own PlayStop, whatever a
        // derived class overrides.
        PlayStop();
        mwPlyDestroy(m_handle);
        m_handle = nullptr;
    }
    _freeSoundWork();
    while (m_movies) {
        // The link has to be read before the entry that holds it is freed.
        MlSfdMovieEntry* next = m_movies->next;
        _freeEntry(m_movies);
        m_movies = next;
    }
}

// Clears all 33 bytes and copies at most 32, so the last byte stays zero and the key is terminated
// even when it is cut: of a 40-character key the first 32 count. Null leaves an empty key. An
// existing analyzer points at this same array and sees the change.
void MlSfdControl::SetCipherKeycode(const char* key) {
    std::memset(m_key, 0, sizeof(m_key));
    if (key) {
        std::strncpy(m_key, key, 32);
    }
}

int MlSfdControl::_entryCount() const {
    int count = 0;
    for (const MlSfdMovieEntry* entry = m_movies; entry; entry = entry->next) {
        count++;
    }
    return count;
}

// Walks the links by address, so an empty list needs no case of its own. Entries keep the order of
// registration, which is also the order of a seamless play. The new entry's next must already be
// null, as the memset in RegistMovie makes it.
void MlSfdControl::_appendEntry(MlSfdMovieEntry* entry) {
    MlSfdMovieEntry** tail = &m_movies;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = entry;
}

// Copies both strings, so the caller's may go after the call; a null directory counts as an empty
// one. The list cannot grow during a play, which keeps the entry count steady for ReleaseLoop.
int MlSfdControl::RegistMovie(const char* directory, const char* file_name) {
    if (TestStatus(ML_SFD_FLAG_ERROR | ML_SFD_FLAG_PLAYING) || !file_name) {
        return 0;
    }
    MlSfdMovieEntry* entry = static_cast<MlSfdMovieEntry*>(IzHeapAlloc(sizeof(MlSfdMovieEntry), 0));
    if (!entry) {
        return 0;
    }
    std::memset(entry, 0, sizeof(*entry));
    entry->kind = ML_SFD_ENTRY_FILE;
    entry->directory = _copyString(directory ? directory : "");
    entry->file_name = _copyString(file_name);
    // A half-built entry never joins the list. This failure also sets the error flag, which blocks
    // later registration, analysis and starts, while a failed allocation of the entry itself only
    // returns 0.
    if (!entry->directory || !entry->file_name ||
        IzFileServerCreateDirectName(&entry->full_path, entry->directory, entry->file_name) < 0 ||
        !entry->full_path) {
        _freeEntry(entry);
        SetStatus(ML_SFD_FLAG_ERROR);
        return 0;
    }
    _appendEntry(entry);
    return 1;
}

// Keeps the manager pointer and asks it for the partition only when the play starts, so the
// manager must live at least until then.
int MlSfdControl::RegistMovie(IzAfsManager* manager, int file_id) {
    if (TestStatus(ML_SFD_FLAG_ERROR | ML_SFD_FLAG_PLAYING) || !manager) {
        return 0;
    }
    MlSfdMovieEntry* entry = static_cast<MlSfdMovieEntry*>(IzHeapAlloc(sizeof(MlSfdMovieEntry), 0));
    if (!entry) {
        return 0;
    }
    std::memset(entry, 0, sizeof(*entry));
    entry->kind = ML_SFD_ENTRY_AFS;
    entry->manager = manager;
    entry->file_id = file_id;
    _appendEntry(entry);
    return 1;
}

// The data is referenced, not copied: it must stay in place while the entry may be analysed or
// played.
int MlSfdControl::RegistMovie(void* data, unsigned size) {
    if (TestStatus(ML_SFD_FLAG_ERROR | ML_SFD_FLAG_PLAYING) || !data || size == 0) {
        return 0;
    }
    MlSfdMovieEntry* entry = static_cast<MlSfdMovieEntry*>(IzHeapAlloc(sizeof(MlSfdMovieEntry), 0));
    if (!entry) {
        return 0;
    }
    std::memset(entry, 0, sizeof(*entry));
    entry->kind = ML_SFD_ENTRY_MEMORY;
    entry->data = data;
    entry->size = size;
    _appendEntry(entry);
    return 1;
}

// Builds an analyzer for the first source only; later sources are assumed by _setHandleParam to
// share its size and stream kind. One that was started successfully stays until the destructor, so
// a second analysis on the same object is refused.
int MlSfdControl::_createAnalyzeClass() {
    if (TestStatus(ML_SFD_FLAG_ERROR | ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_WAITING) || m_analyzer || !m_movies) {
        return 0;
    }
    const MlSfdMovieEntry* first = m_movies;
    switch (first->kind) {
    case ML_SFD_ENTRY_FILE:
        m_analyzer = new (std::nothrow) MlSfdAnalyze(first->directory, first->file_name);
        break;
    case ML_SFD_ENTRY_AFS:
        m_analyzer = new (std::nothrow) MlSfdAnalyze(first->manager, first->file_id);
        break;
    case ML_SFD_ENTRY_MEMORY:
        m_analyzer = new (std::nothrow) MlSfdAnalyze(first->data, first->size);
        break;
    default:
        return 0;
    }
    if (!m_analyzer) {
        return 0;
    }
    // A constructor cannot return a result, so its failure is read from the status flags.
    if (m_analyzer->TestStatus(ML_SFD_ANALYZE_ERROR)) {
        delete m_analyzer;
        m_analyzer = nullptr;
        return 0;
    }
    m_analyzer->SetKey(m_key);
    return 1;
}

// buffer_kind: 0 global heap, 1 the caller's buffer, 2 a heap.
int MlSfdControl::_analyzeStart(int buffer_kind, void* buffer, IzHeap* heap) {
    // Any failure after this point deletes the analyzer again, so the caller may try once more and
    // PlayStart does not find an analyzer without a result.
    if (!_createAnalyzeClass()) {
        return 0;
    }
    // A movie in memory of at least 20480 bytes is ready from construction and needs no read
    // buffer, so the one offered is not used.
    if (!m_analyzer->TestStatus(ML_SFD_ANALYZE_READY)) {
        int set = buffer_kind == 0   ? m_analyzer->SetBuffer()
                  : buffer_kind == 1 ? m_analyzer->SetBuffer(buffer)
                                     : m_analyzer->SetBuffer(heap);
        if (!set) {
            delete m_analyzer;
            m_analyzer = nullptr;
            return 0;
        }
    }
    if (!m_analyzer->Start()) {
        delete m_analyzer;
        m_analyzer = nullptr;
        return 0;
    }
    // Holds PlayStart back until Main sees the result and clears the flag.
    SetStatus(ML_SFD_FLAG_WAITING);
    return 1;
}

int MlSfdControl::AnalyzeDataStart() { return _analyzeStart(0, nullptr, nullptr); }

int MlSfdControl::AnalyzeDataStart(void* buffer) { return buffer ? _analyzeStart(1, buffer, nullptr) : 0; }

int MlSfdControl::AnalyzeDataStart(IzHeap* heap) { return heap ? _analyzeStart(2, nullptr, heap) : 0; }

// Judged by the first source, the one that is analysed: -1 when nothing is registered, 0 for a
// movie in memory, which has nothing to read.
int MlSfdControl::CalcAnalyzeBufferSize() {
    if (!m_movies) {
        return -1;
    }
    return m_movies->kind == ML_SFD_ENTRY_MEMORY ? 0 : MlSfd_CalcAnalyzeBufferSize();
}

// With an analyzer, the stream kind and picture size come from the movie's header and the caller's
// values are ignored; without a result yet they stay zero. The memset also wipes the work area
// pointer, so a caller must have released that area or saved the record first.
void MlSfdControl::_setHandleParam(const MlSfdParam* param) {
    std::memset(&m_creation, 0, sizeof(m_creation));
    m_creation.composition = param->composition;
    m_creation.max_bps = param->max_bps;
    m_creation.nfrm_pool_wk = param->frame_pool;
    m_creation.input_ring_sec = param->input_sec;
    m_creation.buffmt = param->buffer_format;
    if (m_analyzer) {
        if (const MwsfdHdrInf* inf = m_analyzer->Get()) {
            m_creation.stream_kind = inf->ftype;
            m_creation.max_width = inf->width;
            m_creation.max_height = inf->height;
        }
    } else {
        m_creation.stream_kind = param->file_type;
        m_creation.max_width = param->max_width;
        m_creation.max_height = param->max_height;
    }
    m_soundType = param->sound_type;
}

// A trial run: the record and sound type are filled in, measured and put back, so a current
// handle's settings and work area pointer survive. Returns -1 on bad input, in the error state or
// while an analyzer has no result.
int MlSfdControl::CalcWorkSize(const MlSfdParam* param) {
    if (TestStatus(ML_SFD_FLAG_ERROR) || !param || (m_analyzer && !m_analyzer->Get())) {
        return -1;
    }
    MwsfdCrePrm saved = m_creation;
    int32_t savedSound = m_soundType;
    _setHandleParam(param);
    int size = mwPlyCalcWorkCprmSfd(&m_creation);
    m_creation = saved;
    m_soundType = savedSound;
    return size;
}

// Gets one block aligned to 64 bytes, unless the derived class divides the work. In that case it
// succeeds with a null work area, and the library asks for its pieces through the hooks set in
// _createHandle.
int MlSfdControl::_allocWork() {
    int32_t size = mwPlyCalcWorkCprmSfd(&m_creation);
    if (size <= 0) {
        return 0;
    }
    if (IsWorkDivide(static_cast<unsigned>(size))) {
        return 1;
    }
    m_creation.work_area_size = size;
    m_creation.work_area = AllocWork(static_cast<unsigned>(size), 64);
    return m_creation.work_area ? 1 : 0;
}

// Call it only once the handle is destroyed, because the player works in this area. The pointer is
// cleared, so a second call does nothing.
void MlSfdControl::_freeWork() {
    if (m_creation.work_area) {
        FreeWork(m_creation.work_area);
        m_creation.work_area = nullptr;
    }
}

// Only multichannel sound needs a buffer of its own. The other types succeed without one, so a
// movie with an unsupported type still plays, silently.
int MlSfdControl::_allocSoundWork() {
    if (m_soundType == ML_SFD_SOUND_MULTICHANNEL) {
        int32_t size = mwPlyGetMultiChannelWorkSize();
        if (size > 0 && !m_soundWork) {
            m_soundWork = IzHeapAlign(static_cast<unsigned>(size), 64, 0);
            return m_soundWork ? 1 : 0;
        }
    } else {
        _unsupportedSound(m_soundType, true);
    }
    return 1;
}

void MlSfdControl::_freeSoundWork() {
    if (m_soundWork) {
        IzHeapFree(m_soundWork, 0);
        m_soundWork = nullptr;
    }
}

// Needs both the buffer and a live handle, so it runs after _createHandle. The attached flag stops
// a second attach; PlayStart goes on whatever the result.
int MlSfdControl::_attachSoundWork() {
    if (m_soundType != ML_SFD_SOUND_MULTICHANNEL) {
        _unsupportedSound(m_soundType, false);
        return 1;
    }
    if (!m_soundWork || TestStatus(ML_SFD_FLAG_SOUND_ATTACHED) || !m_handle) {
        return 0;
    }
    mwPlyAttachMultiChannel(m_handle, m_soundWork, mwPlyGetMultiChannelWorkSize());
    SetStatus(ML_SFD_FLAG_SOUND_ATTACHED);
    return 1;
}

// Must run while the handle still exists and before the sound buffer is freed. The flag makes
// repeated calls harmless for multichannel sound, which matters because stopping, ending and
// teardown all come through here.
void MlSfdControl::_detachSoundWork() {
    if (m_soundType == ML_SFD_SOUND_MULTICHANNEL) {
        if (TestStatus(ML_SFD_FLAG_SOUND_ATTACHED)) {
            if (m_handle) {
                mwPlyDetachMultiChannel(m_handle);
            }
            ClearStatus(ML_SFD_FLAG_SOUND_ATTACHED);
        }
    } else {
        _unsupportedSound(m_soundType, false);
    }
}

// Library hook: user is the object given to mwPlySetMallocFn, which turns the plain call into
// AllocWork of the derived class. Only a missing user ends it early; a zero size is reported and
// still passed on.
void* MlSfdControl::_usrMwsfdMalloc(void* user, uint32_t size) {
    if (!user || size == 0) {
        IzPrint("[mlsfd]err: illegal function call.\n");
        if (!user) {
            return nullptr;
        }
    }
    return static_cast<MlSfdControl*>(user)->AllocWork(size, 64);
}

// Counterpart of _usrMwsfdMalloc: pieces go back to the same object that supplied them, so its
// derived part must still exist when the handle is destroyed.
void MlSfdControl::_usrMwsfdFree(void* user, void* p) {
    if (!user || !p) {
        IzPrint("[mlsfd]err: illegal function call.\n");
        if (!user) {
            return;
        }
    }
    static_cast<MlSfdControl*>(user)->FreeWork(p);
}

// Asks IsWorkDivide the same question as _allocWork, so the hooks are set in just the case where
// no single block was made. They must be in place before the create call, which may already
// allocate.
int MlSfdControl::_createHandle() {
    if (IsWorkDivide(static_cast<unsigned>(mwPlyCalcWorkCprmSfd(&m_creation)))) {
        mwPlySetMallocFn(&MlSfdControl::_usrMwsfdMalloc, &MlSfdControl::_usrMwsfdFree, this);
    }
    m_handle = mwPlyCreateSfd(&m_creation);
    return m_handle ? 1 : 0;
}

// Stops first, so that the player is not destroyed in the middle of a play and the playing flags
// are cleared with it.
void MlSfdControl::_destroyHandle() {
    if (m_handle) {
        PlayStop();
        mwPlyDestroy(m_handle);
        m_handle = nullptr;
    }
}

// Queues the sources in list order before the start. Only files and AFS entries are queued; a
// movie in memory is passed over.
int MlSfdControl::_playStartMulti() {
    for (const MlSfdMovieEntry* entry = m_movies; entry; entry = entry->next) {
        if (entry->kind == ML_SFD_ENTRY_FILE) {
            mwPlyEntryFname(m_handle, entry->full_path);
        } else if (entry->kind == ML_SFD_ENTRY_AFS) {
            mwPlyEntryAfs(m_handle, _partitionOf(entry), entry->file_id);
        }
    }
    const bool loop = TestStatus(ML_SFD_FLAG_LOOP);
    mwPlySetSeamlessLp(m_handle, loop ? 1 : 0);
    mwPlyStartSeamless(m_handle);
    if (!loop) {
        // Without the release the player keeps waiting for a next file after
        // the last one and the play never ends.
        mwPlyReleaseSeamless(m_handle);
    }
    return 1;
}

// Expects at least one entry, which PlayStart has checked. An unknown kind gives 0 and nothing is
// started.
int MlSfdControl::_playStartSingle() {
    const MlSfdMovieEntry* entry = m_movies;
    bool loop = TestStatus(ML_SFD_FLAG_LOOP);
    switch (entry->kind) {
    case ML_SFD_ENTRY_FILE:
        if (loop) {
            mwPlyStartFnameLp(m_handle, entry->full_path);
        } else {
            mwPlyStartFname(m_handle, entry->full_path);
        }
        return 1;
    case ML_SFD_ENTRY_AFS:
        if (loop) {
            mwPlyStartAfsLp(m_handle, _partitionOf(entry), entry->file_id);
        } else {
            mwPlyStartAfs(m_handle, _partitionOf(entry), entry->file_id);
        }
        return 1;
    case ML_SFD_ENTRY_MEMORY:
        mwPlyStartMem(m_handle, entry->data, static_cast<int32_t>(entry->size));
        return 1;
    default:
        return 0;
    }
}

// The order matters: sound is detached while the handle lives, and the handle goes before the
// memory it uses. Sources and analyzer remain, so PlayStart can follow without registering again.
void MlSfdControl::DestorySfdResource() {
    _detachSoundWork();
    _destroyHandle();
    _freeWork();
    _freeSoundWork();
}

// Tears down the previous play completely and builds a new one from param. If a step fails it
// returns 0 and leaves what was made so far; the next PlayStart releases that before it begins.
int MlSfdControl::PlayStart(const MlSfdParam* param, unsigned loop) {
    if (TestStatus(ML_SFD_FLAG_ERROR | ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_WAITING) || !param || !m_movies) {
        return 0;
    }
    _detachSoundWork();
    _destroyHandle();
    DestroyTexture();
    _freeWork();
    _freeSoundWork();
    // With READY gone, nothing is drawn until the new movie delivers its first frame.
    ClearStatus(ML_SFD_FLAG_READY | ML_SFD_FLAG_ENDED | ML_SFD_FLAG_LOOP);

    // Comes first because the work size, the texture size and the handle are all derived from this
    // record.
    _setHandleParam(param);
    if (!_allocWork() || !_allocSoundWork() || !CreateTexture() || !_createHandle()) {
        return 0;
    }
    _attachSoundWork();
    // A null bufadr tells _updateFrame that no frame of this play has been fetched yet.
    std::memset(&m_frame, 0, sizeof(m_frame));
    // Channels chosen earlier, even before there was a handle, take effect here.
    if (m_soundType == ML_SFD_SOUND_KDX) {
        mwPlySetAudioCh(m_handle, static_cast<int32_t>(m_audioCh));
    }
    mwPlySetVideoCh(m_handle, static_cast<int32_t>(m_videoCh));
    // Set before the start because both start functions read the flag to choose their library
    // calls.
    if (loop) {
        SetStatus(ML_SFD_FLAG_LOOP);
    }
    int started = _entryCount() > 1 ? _playStartMulti() : _playStartSingle();
    if (!started) {
        return 0;
    }
    SetStatus(ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_WAITING);
    return 1;
}

// Without a handle it returns before touching a flag, so a running analysis keeps its WAITING
// flag. READY is left set, so the last picture can still be drawn after a stop.
void MlSfdControl::PlayStop() {
    if (!m_handle) {
        return;
    }
    int32_t status = mwPlyGetStat(m_handle);
    if (status == kStatusPreparing || status == kStatusPlaying) {
        mwPlyStop(m_handle);
    }
    _detachSoundWork();
    ClearStatus(ML_SFD_FLAG_WAITING | ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_ENDED | ML_SFD_FLAG_LOOP);
}

// Turns a looped play into one that can end. The release call has to match the way the play was
// started, so the choice follows the same entry count as in PlayStart.
void MlSfdControl::ReleaseLoop() {
    if (!TestStatus(ML_SFD_FLAG_LOOP) || !m_handle) {
        return;
    }
    int32_t status = mwPlyGetStat(m_handle);
    if (status != kStatusPreparing && status != kStatusPlaying) {
        return;
    }
    if (_entryCount() > 1) {
        mwPlyReleaseSeamless(m_handle);
    } else {
        mwPlyReleaseLp(m_handle);
    }
    ClearStatus(ML_SFD_FLAG_LOOP);
}

void MlSfdControl::_updateFrame() {
    // In this format, once a frame has been fetched, the step waits until the player has another
    // one ready.
    if (m_creation.buffmt == kFormatRgbMacroblock && m_frame.bufadr) {
        if (!mwPlyIsNextFrmReady(m_handle)) {
            return;
        }
        mwPlyRelCurFrm(m_handle);
    }
    mwPlyGetCurFrm(m_handle, &m_frame);
    if (!m_frame.bufadr) {
        return;
    }
    // The pixels belong to the player and may be used only until the release below, so the display
    // must take its copy now.
    _setupFrame(m_handle, &m_frame);
    // The first frame of a play ends the waiting and allows drawing; later frames find the flag
    // already cleared.
    if (TestStatus(ML_SFD_FLAG_WAITING)) {
        ClearStatus(ML_SFD_FLAG_WAITING);
        SetStatus(ML_SFD_FLAG_READY);
    }
    mwPlyRelCurFrm(m_handle);
}

void MlSfdControl::Main() {
    if (TestStatus(ML_SFD_FLAG_ERROR)) {
        return;
    }
    if (m_analyzer) {
        m_analyzer->Main();
        // WAITING together with PLAYING stands for the first frame, not for the analysis, so it
        // must not be cleared here.
        if (TestStatus(ML_SFD_FLAG_WAITING) && !TestStatus(ML_SFD_FLAG_PLAYING) && m_analyzer->Get()) {
            ClearStatus(ML_SFD_FLAG_WAITING);
        }
    }
    if (m_handle) {
        int32_t status = mwPlyGetStat(m_handle);
        // At the end PLAYING is cleared and the frame step below is skipped, but the handle and
        // READY stay, so the last frame remains visible.
        if (status == kStatusEnd) {
            _detachSoundWork();
            SetStatus(ML_SFD_FLAG_ENDED);
            ClearStatus(ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_LOOP);
        } else if (status > kStatusEnd || status < 0) {
            SetStatus(ML_SFD_FLAG_ERROR);
            return;
        }
    }
    if (!TestStatus(ML_SFD_FLAG_PLAYING)) {
        return;
    }
    _updateFrame();
}

// The number is checked against the movie only after its first frame: with two channels, 0 and 1
// pass and 2 is refused. Before that any number is stored, and PlayStart hands it to the next
// handle.
int MlSfdControl::SetVideoCh(unsigned ch) {
    if (ch == m_videoCh) {
        return 1;
    }
    if (TestStatus(ML_SFD_FLAG_READY) && m_handle && static_cast<int32_t>(ch) >= mwPlyGetNumVideoCh(m_handle)) {
        return 0;
    }
    if (m_handle) {
        mwPlySetVideoCh(m_handle, static_cast<int32_t>(ch));
    }
    m_videoCh = ch;
    return 1;
}

// Works for KDX sound only. That is also the type before any PlayStart, so a channel can be chosen
// in advance.
int MlSfdControl::SetAudioCh(unsigned ch) {
    if (m_soundType != ML_SFD_SOUND_KDX) {
        _unsupportedSound(m_soundType, false);
        return 0;
    }
    if (ch == m_audioCh) {
        return 1;
    }
    if (TestStatus(ML_SFD_FLAG_READY) && m_handle && static_cast<int32_t>(ch) >= mwPlyGetNumAudioCh(m_handle)) {
        return 0;
    }
    if (m_handle) {
        mwPlySetAudioCh(m_handle, static_cast<int32_t>(ch));
    }
    m_audioCh = ch;
    return 1;
}

int MlSfdControl::GetVolume() { return m_handle ? mwPlyGetOutVol(m_handle) : 0; }

// Limits the value to -960..0, so -1200 becomes -960 and 5 becomes 0. Nothing is stored here: a
// call without a handle is lost, and a new handle needs its volume set again.
void MlSfdControl::SetVolume(int volume) {
    if (!m_handle) {
        return;
    }
    if (volume <= -960) {
        volume = -960;
    } else if (volume >= 0) {
        volume = 0;
    }
    mwPlySetOutVol(m_handle, volume);
}

int MlSfdControl::IsPause() { return m_handle ? mwPlyIsPause(m_handle) : 0; }

void MlSfdControl::SetPause(unsigned on) {
    if (m_handle) {
        mwPlyPause(m_handle, static_cast<int32_t>(on));
    }
}

// Applies only to a movie created with the luminance composition. Both bounds are limited to a
// byte's range, so -5 becomes 0 and 300 becomes 255.
void MlSfdControl::SetLumiParam(int in, int out, MlSfd_LumiKey key) {
    if (!m_handle || m_creation.composition != kCompositionLuminous) {
        return;
    }
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    mwPlyFxSetLumiPrm(m_handle, clamp(in), clamp(out), key);
}

MWPLY* MlSfdControl::GetHandle() const { return m_handle; }

// The live record, not a copy. Changes made through it are lost at the next PlayStart, which fills
// it anew.
MwsfdCrePrm* MlSfdControl::GetHandleParam() { return &m_creation; }

unsigned MlSfdControl::GetVideoCh() const { return m_videoCh; }

unsigned MlSfdControl::GetAudioCh() const { return m_audioCh; }
