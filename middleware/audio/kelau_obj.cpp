/*
 * Runs the audio object that ties a sound renderer to a voice manager, a default player, further
 * players, attached cue sheets and a timer manager. Objects sit in one static list, and the static
 * functions walk it to reach the players and voices that use a cue or a cue sheet. An execute step
 * runs the voices under the renderer's locks, then the timers, then the players. Code that has to
 * wait for a player to stop drives that same step in a loop until the player is idle. Creating an
 * object also registers handlers with the cue sheet class, through which releasing or destroying a
 * sheet calls back into this code.
 */
#include "middleware/audio/kelau_obj.h"

#include <cstring>
#include <unistd.h>

#include "middleware/audio/kelau_cue.h"
#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_voice_manager.h"
#include "middleware/audio/kelsr_basic.h"
#include "middleware/audio/kelsr_vocreg.h"

static const char kelau_build[] = "\nKEL Audio/VARENHOLT_JR Ver.3.24.22 Build:Aug  1 2008 15:16:29\n";
// The pointer itself is volatile, so the constructor's store to it must be carried out, and the
// build string stays in the program although nothing here reads it.
static const char* volatile kelau_version = nullptr;

// Holds fully initialised objects only: Create inserts after Initialize has succeeded, and Destroy
// removes before Finalize starts.
static KelListItem* _objHead = nullptr;
static KelListItem* _objTail = nullptr;

// Valid only because nothing but KelAuObjLoc enters this list. A null link stays null, so
// GetFirstObject returns null when no object exists.
static KelAuObjLoc* _obj(KelListItem* i) { return static_cast<KelAuObjLoc*>(i); }

static KelAuPlayerLoc* _player(KelListItem* i) { return static_cast<KelAuPlayerLoc*>(i); }

static void _players(KelAuCueSheetLoc* sheet) { KelAuObjLoc::StopAndReleaseCueSheet(sheet); }

// Voices read the sheet's image: they go before the cues and the image.
static void _cues(KelAuCueSheetLoc* sheet)
{
    KelAuObjLoc::DestroyVoicesOfCueSheet(sheet);
    KelAuCueLoc::ReleaseCueSheet(sheet);
}

// A sheet destroyed while attached would leave a dangling entry: every object
// that holds it detaches it first.
static void _destroyed(KelAuCueSheetLoc* sheet)
{
    KelError e;
    for (KelListItem* o = _objHead; o != nullptr; o = o->next) {
        KelAuObjLoc* obj = _obj(o);
        for (uint32_t i = 0; i < obj->GetCueSheetCount(); i++) {
            if (obj->PeekCueSheet(i) == sheet) {
                obj->DetachCueSheet(sheet, e);
                // Detaching shifts the array under the index, so the scan must not go on. One hit
                // is enough, since AttachCueSheet refuses a sheet that is already attached.
                break;
            }
        }
    }
}

// Called for each object created, and it passes the same functions every time.
void KelAuObjLoc::InstallCueSheetReleaseHandlers()
{
    KelAuCueSheetLoc::SetReleaseHandlers(&_players, &_cues);
    KelAuCueSheetLoc::SetDestroyHandler(&_destroyed);
}

KelAuObj* KelAuObj::Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name, KelError& error)
{
    return Create(heap, renderer, name, DEFAULT_MAX_CUE_SHEETS, error);
}

KelAuObj* KelAuObj::Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name,
                           uint32_t maxCueSheets, KelError& error)
{
    error = KEL_ERR_NONE;
    // Must come before the constructor, which calls the renderer without testing it.
    if (renderer == nullptr || maxCueSheets == 0) {
        error = KEL_ERR_INVALID_PARAM;
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E2006060601:Renderer is NULL or no cue sheet is attachable.");
        return nullptr;
    }
    KelAuObjLoc* o = new (heap, KEL_HEAP_TYPE_FIX, "AuObj", 4) KelAuObjLoc(heap, renderer, name, maxCueSheets);
    if (o == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006060600", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!o->Initialize(error)) {
        // Initialize has already released its parts, and the object is not in the list yet, so a
        // plain delete is right where Destroy would try to unlink it.
        delete o;
        return nullptr;
    }
    KelAuObjLoc::InstallCueSheetReleaseHandlers();
    kelSrList_InsertHead(_objHead, _objTail, o);
    return o;
}

KelAuObjLoc::KelAuObjLoc(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name,
                         uint32_t maxCueSheets)
    : renderer_(renderer), name_(name), maxSheets_(maxCueSheets)
{
    heap_ = heap;
    srObjMaster_ = renderer->GetSrObjMaster();
    kelau_version = kelau_build;
}

// Builds the parts in order and, on any failure, releases those already made through Finalize.
int32_t KelAuObjLoc::Initialize(KelError& error)
{
    // Stays null while the steps succeed; otherwise it names the failed one for the shared
    // out-of-memory report at the end. The default player is the exception, because its Create
    // receives error directly and that result is kept.
    const char* code = nullptr;
    voiceManager_ = KelAuVoiceManager::Create(this);
    if (voiceManager_ == nullptr) {
        code = "E06082904";
    } else {
        defaultPlayer_ = static_cast<KelAuPlayerLoc*>(KelAuPlayer::Create(this, error));
        if (defaultPlayer_ == nullptr) {
            Finalize();
            return 0;
        }
        sheets_ = static_cast<KelAuCueSheet**>(
            kelHeap_AllocFix(heap_, (int32_t)(sizeof(KelAuCueSheet*) * maxSheets_), "AuObjCueSheet", 4));
        if (sheets_ == nullptr) {
            code = "E06082905";
        } else {
            memset(sheets_, 0, sizeof(KelAuCueSheet*) * maxSheets_);
            timerManager_ = KelAuTimerManager::Create(heap_);
            if (timerManager_ == nullptr)
                code = "E06103105A";
        }
    }
    if (code == nullptr)
        return 1;
    error = KEL_ERR_NO_MEMORY;
    kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, code, KEL_ERR_NO_MEMORY);
    Finalize();
    return 0;
}

// Serves both a complete object and one whose Initialize failed part of the way, so each part is
// tested before use. Players go before the voice manager, and the sheets themselves are left alone
// because only the pointer array is owned.
void KelAuObjLoc::Finalize()
{
    KelError e;
    // Initialize makes the voice manager before any player, so without one there is nothing to
    // stop.
    if (voiceManager_ != nullptr) {
        for (;;) {
            Stop(STOP_MODE_IMMEDIATE, e);
            if (GetPlaybackStatus(e) != 1)
                break;
            // A stop need not be finished when the call returns. The object is driven from here
            // until no player is preparing or playing, so this blocks for that long.
            Execute(e);
            usleep(200);
        }
    }
    if (timerManager_ != nullptr)
        timerManager_->Destroy();
    timerManager_ = nullptr;
    if (sheets_ != nullptr)
        kelHeap_Free(heap_, sheets_);
    sheets_ = nullptr;
    numSheets_ = 0;
    if (defaultPlayer_ != nullptr)
        defaultPlayer_->Destroy(e);
    defaultPlayer_ = nullptr;
    // The head is read afresh each round because a destroyed player's link must not be followed.
    // The loop ends only if Destroy takes the player off the list, as DeletePlayer does.
    while (playerHead_ != nullptr)
        _player(playerHead_)->Destroy(e);
    if (voiceManager_ != nullptr)
        voiceManager_->Destroy();
    voiceManager_ = nullptr;
}

void KelAuObjLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    // Unlinking first keeps ExecuteMain and the static searches away from the object while its
    // parts are being released.
    kelSrList_Remove(_objHead, _objTail, this);
    Finalize();
    delete this;
}

void KelAuObjLoc::AddPlayer(KelAuPlayerLoc* player)
{
    kelSrList_InsertHead(playerHead_, playerTail_, player);
}

void KelAuObjLoc::DeletePlayer(KelAuPlayerLoc* player)
{
    kelSrList_Remove(playerHead_, playerTail_, player);
}

KelAuPlayerLoc* KelAuObjLoc::GetFirstPlayer() const
{
    return _player(playerHead_);
}

// Cue sheets.

void KelAuObjLoc::AttachCueSheet(KelAuCueSheet* sheet, KelError& error)
{
    error = KEL_ERR_NONE;
    if (sheet == nullptr) {
        error = KEL_ERR_INVALID_PARAM;
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E2006031000:Specified Cue Sheet is NULL.");
        return;
    }
    // Checked before the search for duplicates, so attaching a sheet again to a full object
    // reports the full array.
    if (numSheets_ == maxSheets_) {
        error = KEL_ERR_FAILURE;
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR,
                       "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=%d) are already attached.",
                       (intptr_t)maxSheets_);
        return;
    }
    for (uint32_t i = 0; i < numSheets_; i++) {
        if (sheets_[i] == sheet) {
            error = KEL_ERR_FAILURE;
            kelErr_Notify(KEL_ERR_LEVEL_ERROR,
                          "E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached.");
            return;
        }
    }
    // The newest sheet goes to index 0: attaching C to [A, B] gives [C, A, B]. The check for a
    // full array guarantees room for the shift.
    memmove(&sheets_[1], &sheets_[0], sizeof(KelAuCueSheet*) * numSheets_);
    sheets_[0] = sheet;
    numSheets_++;
}

// Players holding a cue of the sheet are stopped and release it first, then the entry is removed,
// then the remaining voices of the sheet are destroyed. The players and voices are dealt with even
// when the sheet turns out not to be attached and an error is returned.
void KelAuObjLoc::DetachCueSheet(KelAuCueSheet* sheet, KelError& error)
{
    error = KEL_ERR_NONE;
    KelError e;
    for (KelListItem* i = playerHead_; i != nullptr; i = i->next) {
        KelAuPlayerLoc* p = _player(i);
        if (!p->CompareCueSheet(sheet))
            continue;
        int32_t s = p->GetStatus();
        if (s == KelAuPlayer::STATUS_PREPARING || s == KelAuPlayer::STATUS_PLAYING)
            kelErr_Notify(KEL_ERR_LEVEL_WARNING,
                          "W20071130:CueSheet has been detached though KelAuPlayer is still using it.");
        _stopPlayerNow(p);
        p->ReleaseCue(e);
    }
    // An index equal to the count means not found.
    uint32_t at = numSheets_;
    for (uint32_t i = 0; i < numSheets_; i++)
        if (sheets_[i] == sheet)
            at = i;
    if (at == numSheets_) {
        error = KEL_ERR_FAILURE;
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06031004:Can't Detach Cue Sheet.");
    } else {
        // Closes the gap and keeps the order. Removing A from [C, A, B] has at = 1, moves 3 - 1 -
        // 1 = 1 pointer and leaves [C, B, null].
        memmove(&sheets_[at], &sheets_[at + 1], sizeof(KelAuCueSheet*) * (numSheets_ - at - 1));
        numSheets_--;
        sheets_[numSheets_] = nullptr;
    }
    if (sheet != nullptr)
        voiceManager_->DestroyRelatedVoice(sheet);
}

// Returns only when the player is neither preparing nor playing. Waiting calls Execute, so the
// object's other players and its voices move on as well.
void KelAuObjLoc::_stopPlayerNow(KelAuPlayerLoc* p)
{
    KelError e;
    for (;;) {
        int32_t s = p->GetStatus();
        if (s != KelAuPlayer::STATUS_PREPARING && s != KelAuPlayer::STATUS_PLAYING)
            break;
        p->Stop(KelAuPlayer::STOP_MODE_IMMEDIATE, e);
        // An immediate stop may already be complete, in which case no execute step or sleep is
        // needed.
        s = p->GetStatus();
        if (s != KelAuPlayer::STATUS_PREPARING && s != KelAuPlayer::STATUS_PLAYING)
            break;
        Execute(e);
        usleep(200);
    }
}

void KelAuObjLoc::DetachAllCueSheet(KelError& error)
{
    error = KEL_ERR_NONE;
    for (uint32_t i = 0; i < numSheets_; i++) {
        voiceManager_->DestroyRelatedVoice(sheets_[i]);
        sheets_[i] = nullptr;
    }
    numSheets_ = 0;
}

KelAuCueSheet* KelAuObjLoc::GetCueSheet(int32_t index, KelError& error)
{
    error = KEL_ERR_NONE;
    // The sign is tested before the cast, which would turn a negative index into a large positive
    // one. Index 0 is the sheet attached last.
    if (index < 0 || (uint32_t)index >= numSheets_) {
        error = KEL_ERR_FAILURE;
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06060602:Can't find Cue Sheet.(Index:%d)", (intptr_t)index);
        return nullptr;
    }
    return sheets_[index];
}

// Reports nothing for a bad index, which suits scans such as the one made when a sheet is
// destroyed.
KelAuCueSheet* KelAuObjLoc::PeekCueSheet(uint32_t index) const
{
    return index < numSheets_ ? sheets_[index] : nullptr;
}

int32_t KelAuObjLoc::GetNumberOfCueSheets(KelError& error)
{
    error = KEL_ERR_NONE;
    return (int32_t)numSheets_;
}

// Playing through the default player and all players.

void KelAuObjLoc::Play(const char* cueName, KelError& error)
{
    defaultPlayer_->SetCue(cueName, error);
    // Returning here keeps the error from SetCue and avoids starting a player whose cue was not
    // set.
    if (error != KEL_ERR_NONE)
        return;
    defaultPlayer_->Play(error);
}

void KelAuObjLoc::PlayById(uint32_t id, KelError& error)
{
    defaultPlayer_->SetCueById(id, error);
    if (error != KEL_ERR_NONE)
        return;
    defaultPlayer_->Play(error);
}

void KelAuObjLoc::Stop(KelError& error)
{
    Stop(STOP_MODE_NORMAL, error);
}

// Any mode other than immediate is treated as normal. The results of the single players are
// dropped, so error is KEL_ERR_NONE in every case.
void KelAuObjLoc::Stop(StopMode mode, KelError& error)
{
    error = KEL_ERR_NONE;
    KelError e;
    KelAuPlayer::StopMode m = mode == STOP_MODE_IMMEDIATE ? KelAuPlayer::STOP_MODE_IMMEDIATE
                                                          : KelAuPlayer::STOP_MODE_NORMAL;
    for (KelListItem* i = playerHead_; i != nullptr; i = i->next)
        _player(i)->Stop(m, e);
}

static int32_t _busy(const KelAuPlayerLoc* p)
{
    int32_t s = p->GetStatus();
    return s == KelAuPlayer::STATUS_PREPARING || s == KelAuPlayer::STATUS_PLAYING;
}

int32_t KelAuObjLoc::GetPlaybackStatus(KelError& error)
{
    error = KEL_ERR_NONE;
    // The default player can be null here, because Finalize asks for the status after a failed
    // Initialize.
    if (defaultPlayer_ != nullptr && _busy(defaultPlayer_))
        return 1;
    for (KelListItem* i = playerHead_; i != nullptr; i = i->next)
        if (_busy(_player(i)))
            return 1;
    return 0;
}

uint32_t KelAuObjLoc::GetNumberOfVoices(KelError& error)
{
    error = KEL_ERR_NONE;
    return voiceManager_->GetNumberOfVoices();
}

void KelAuObjLoc::Pause(int32_t sw, KelError& error)
{
    error = KEL_ERR_NONE;
    KelError e;
    for (KelListItem* i = playerHead_; i != nullptr; i = i->next)
        _player(i)->Pause(sw, e);
}

// Running.

void KelAuObjLoc::ExecuteVoices()
{
    KelSrObjMaster* m = srObjMaster_;
    // The object lock is taken before the voice lock and they are released in reverse. Keep that
    // order, since threads taking the two locks in opposite orders can deadlock.
    m->EnterCriticalSection();
    m->EnterVoiceCriticalSection();
    if (voiceManager_ != nullptr)
        voiceManager_->Execute();
    if (m->GetVoiceRegManager() != nullptr)
        m->GetVoiceRegManager()->Execute();
    m->LeaveVoiceCriticalSection();
    m->LeaveCriticalSection();
}

// Players run after the voices and outside the locks taken in ExecuteVoices. The stop loops depend
// on this step to bring a stopping player to rest.
void KelAuObjLoc::Execute(KelError& error)
{
    error = KEL_ERR_NONE;
    ExecuteVoices();
    // The cast requires the renderer given to Create to be a KelSoundRendererBasicLoc.
    KelSoundRendererBasicLoc* r = static_cast<KelSoundRendererBasicLoc*>(renderer_);
    if (timerManager_ != nullptr && r->GetTimerManager() != nullptr)
        timerManager_->Execute(r->GetTimerManager()->GetDefaultTimerValue());
    // The next link is read after the player has run, so a player must not be destroyed from
    // within its own Execute.
    for (KelListItem* i = playerHead_; i != nullptr; i = i->next)
        _player(i)->Execute();
}

// Steps the objects from the newest to the oldest and drops their separate error results.
void KelAuObj::ExecuteMain(KelError& error)
{
    error = KEL_ERR_NONE;
    KelError e;
    for (KelListItem* i = _objHead; i != nullptr; i = i->next)
        _obj(i)->Execute(e);
}

KelAuObjLoc* KelAuObjLoc::GetFirstObject()
{
    return _obj(_objHead);
}

// Searches the players of all objects, since a cue may be set on players of several. It releases
// the cue without waiting for the player to stop.
void KelAuObjLoc::SearchAndReleaseCue(KelAuCue* cue)
{
    KelError e;
    for (KelListItem* o = _objHead; o != nullptr; o = o->next)
        for (KelListItem* i = _obj(o)->playerHead_; i != nullptr; i = i->next)
            if (_player(i)->CompareCue(cue))
                _player(i)->ReleaseCue(e);
}

void KelAuObjLoc::SearchAndReleaseCueSheet(KelAuCueSheet* sheet)
{
    KelError e;
    for (KelListItem* o = _objHead; o != nullptr; o = o->next)
        for (KelListItem* i = _obj(o)->playerHead_; i != nullptr; i = i->next)
            if (_player(i)->CompareCueSheet(sheet))
                _player(i)->ReleaseCue(e);
}

// Unlike SearchAndReleaseCueSheet, it waits for each affected player to stop before releasing the
// cue, so it can block.
void KelAuObjLoc::StopAndReleaseCueSheet(KelAuCueSheet* sheet)
{
    KelError e;
    for (KelListItem* o = _objHead; o != nullptr; o = o->next) {
        KelAuObjLoc* obj = _obj(o);
        for (KelListItem* i = obj->playerHead_; i != nullptr; i = i->next) {
            if (!_player(i)->CompareCueSheet(sheet))
                continue;
            // Goes through the object that owns the player, because only that object's Execute
            // drives this player.
            obj->_stopPlayerNow(_player(i));
            _player(i)->ReleaseCue(e);
        }
    }
}

void KelAuObjLoc::DestroyVoicesOfCueSheet(KelAuCueSheet* sheet)
{
    for (KelListItem* o = _objHead; o != nullptr; o = o->next)
        if (_obj(o)->voiceManager_ != nullptr)
            _obj(o)->voiceManager_->DestroyRelatedVoice(sheet);
}

// Reaches the objects that exist at the time of the call; one created later is not given this
// setting here.
void KelAuObjLoc::SetStrictVoiceLimitAll(int32_t sw)
{
    for (KelListItem* o = _objHead; o != nullptr; o = o->next)
        if (_obj(o)->voiceManager_ != nullptr)
            _obj(o)->voiceManager_->SetStrictVoiceLimit(sw);
}

void KelAu_SetStrictVoiceLimit(int32_t sw)
{
    KelAuObjLoc::SetStrictVoiceLimitAll(sw);
}
