/*
 * Chooses a cue from the attached cue sheets, keeps the caller's settings for it and starts,
 * updates and stops its voices through the cue's synth and the voice manager. Setters write into
 * user_. Play and Update copy that packet to work_, let the player's MODACs change the copy and
 * hand it to the synth, so a setting is passed on with the next Play or Update. Voices are found
 * again by player id, and their status changes come back through AddVoiceCountEachStatus, from
 * whose counts Execute derives the player's status. Named MODAC controls hang in a list on the
 * player and live as long as the player's MODACs or the cue use their name. A cue must be set
 * before Play.
 */
#include "middleware/audio/kelau_player.h"

#include <cstring>
#include <unistd.h>

#include "middleware/audio/kelau_cue.h"
#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_modac.h"
#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_synth.h"
#include "middleware/audio/kelau_voice_manager.h"

// Packs a string into the integer argument of a notification; null becomes empty text, so a %s in
// the message has a string to print.
static intptr_t _text(const char* s) { return (intptr_t)(s != nullptr ? s : ""); }

static void _fail(KelError& error, KelError code, const char* message)
{
    error = code;
    kelErr_Notify(KEL_ERR_LEVEL_ERROR, message);
}

static void _fail1(KelError& error, KelError code, const char* message, intptr_t p)
{
    error = code;
    kelErr_Notify1(KEL_ERR_LEVEL_ERROR, message, p);
}

// Fills a packet with neutral values. Most pairs are {offset, gain}, so {0, 1} leaves a value as
// it is.
void kelAuPacket_SetDefault(KelAuVoiceParameterPacket* p, KelAuPlayerLoc* player)
{
    // Whatever is not set below stays zero: the send offsets, pause, auto loop, the sync id and
    // the cue sheet. The gains of the sends for each channel also stay 0, unlike the plain dry and
    // wet gains, which become 1.
    memset(p, 0, sizeof(*p));
    p->volume = {0.0f, 1.0f};
    p->pitch = {0.0f, 1.0f};
    p->predelay = {0.0f, 1.0f};
    p->filter2.type = 5;
    p->filter2.pair[0][0] = p->filter2.pair[0][1] = 1.0f;
    p->filter2.pair[1][0] = p->filter2.pair[1][1] = 1.0f;
    p->filter2.pair[2][1] = 1.0f;
    p->filter2.mode = 2;
    p->filterLowHigh.pair[0][1] = 1.0f;
    p->filterLowHigh.pair[1][0] = p->filterLowHigh.pair[1][1] = 1.0f;
    p->filterLowHigh.pair[2][1] = 1.0f;
    p->filterLowHigh.mode = 2;
    for (int i = 0; i < 8; i++) {
        p->drySendGain[i] = 1.0f;
        p->wetSendGain[i] = 1.0f;
    }
    p->pan3dVolume = {0.0f, 1.0f};
    p->pan3dAngle = {0.0f, 1.0f};
    p->pan3dDistance = {0.0f, 1.0f};
    p->player = player;
}

// Copies the front part of the packet, up to and including the eighth entry of wetSendNameSet.
// Fields declared after that array keep what the target had, so where a new field is placed
// decides whether Play and Update pass it on.
void kelAuPacket_Copy(KelAuVoiceParameterPacket* to, const KelAuVoiceParameterPacket* from)
{
    size_t bytes = (size_t)((const char*)(from->wetSendNameSet + 8) - (const char*)from);
    memcpy((void*)to, (const void*)from, bytes);
}

static uint32_t _nextPlayerId = 1;

uint32_t KelAuPlayerLoc::GeneratePlayerId()
{
    // Hands out the current number and prepares the next. After 0xFFFFFFFE comes 0, so 0xFFFFFFFF
    // is never given to a player; after the wrap, numbers repeat.
    uint32_t id = _nextPlayerId;
    _nextPlayerId = id >= 0xFFFFFFFEu ? 0 : id + 1;
    return id;
}

KelAuPlayer* KelAuPlayer::Create(KelAuObj* object, KelError& error)
{
    error = KEL_ERR_NONE;
    if (object == nullptr) {
        _fail(error, KEL_ERR_INVALID_PARAM, "E2006060801:Audio object is NULL.");
        return nullptr;
    }
    KelAuPlayerLoc* p = new (object->GetHeap(), KEL_HEAP_TYPE_FIX, "AuPly", 4) KelAuPlayerLoc(object);
    if (p == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006060800", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // A player that fails here is not yet in the object's list, so it is finalized and deleted
    // directly; Destroy would also try to take it out of that list.
    if (!p->Initialize(KelAuPlayerLoc::MODAC_SLOTS)) {
        error = KEL_ERR_NO_MEMORY;
        p->Finalize();
        delete p;
        return nullptr;
    }
    // Listed last, so that the object never serves a player without its MODAC group.
    static_cast<KelAuObjLoc*>(object)->AddPlayer(p);
    return p;
}

KelAuPlayerLoc::KelAuPlayerLoc(KelAuObj* object)
    : object_(static_cast<KelAuObjLoc*>(object)), playerId_(GeneratePlayerId())
{
    kelAuPacket_SetDefault(&user_, this);
    kelAuPacket_SetDefault(&work_, this);
    if (object != nullptr)
        voiceManager_ = object->GetVoiceManager();
}

KelAuPlayerLoc::~KelAuPlayerLoc() {}

_kelheap_struct* KelAuPlayerLoc::_heap() const
{
    // Without an object there is no heap, which makes Initialize fail instead of allocating.
    return object_ != nullptr ? object_->GetHeap() : nullptr;
}

int32_t KelAuPlayerLoc::Initialize(uint32_t modacSlots)
{
    modacGroup_ = _heap() != nullptr ? KelAuModacGroup::Create(_heap(), modacSlots) : nullptr;
    if (modacGroup_ == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06092607:Failed to create a MODAC group");
        return 0;
    }
    user_.player = this;
    return 1;
}

// Takes the player apart in a fixed order: stop the voices, wait until the status is STOP, then
// free the controls, the MODAC group and the cue. It blocks the calling thread for as long as the
// voices need.
void KelAuPlayerLoc::Finalize()
{
    KelError e;
    Stop(STOP_MODE_IMMEDIATE, e);
    // The render side lets the voices go within a few blocks.
    while (status_ != STATUS_STOP) {
        // The wait cannot rely on someone else serving the object meanwhile, so it runs the voices
        // itself; Execute then turns empty counts into STOP, because Stop has set stopRequested_.
        // Between rounds it sleeps 200 microseconds.
        if (object_ != nullptr)
            object_->ExecuteVoices();
        Execute();
        if (status_ != STATUS_STOP)
            usleep(200);
    }
    // Reference counts are ignored here, as both possible users, the group and the cue, go as
    // well. ReleaseCue below then finds an empty list.
    while (controls_ != nullptr) {
        KelAuModacControl* c = controls_;
        _unlinkControl(c);
        c->Destroy();
    }
    if (modacGroup_ != nullptr)
        modacGroup_->Destroy();
    modacGroup_ = nullptr;
    ReleaseCue(e);
}

// Finalize comes first because its wait still uses the object. The player deletes itself, so the
// pointer must not be used afterwards.
void KelAuPlayerLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    Finalize();
    if (object_ != nullptr)
        object_->DeletePlayer(this);
    delete this;
}

int32_t KelAuPlayerLoc::GetStatus(KelError& error)
{
    error = KEL_ERR_NONE;
    return status_;
}

// Takes a new number from a counter that all players share in the voice manager. It is called on
// each change of cue, and GetNumPlayedSamples passes the number along to ask about voices of the
// present cue. As with player ids, 0 follows 0xFFFFFFFE.
void KelAuPlayerLoc::AdvanceVoiceControlId()
{
    uint32_t& id = KelAuVoiceManager::control_id;
    id = id >= 0xFFFFFFFEu ? 0 : id + 1;
    voiceControlId_ = id;
}

KelSrObjMaster* KelAuPlayerLoc::GetSrObjMaster() const
{
    return object_ != nullptr ? object_->GetSrObjMaster() : nullptr;
}

KelAuCueSheetLoc* KelAuPlayerLoc::GetCueSheet() const
{
    return cue_ != nullptr ? cue_->GetCueSheet() : nullptr;
}

int32_t KelAuPlayerLoc::CompareCue(const KelAuCue* cue) const
{
    // A null argument never matches, even when the player holds no cue.
    return cue_ != nullptr && cue_ == cue;
}

int32_t KelAuPlayerLoc::CompareCueSheet(const KelAuCueSheet* sheet) const
{
    return cue_ != nullptr && sheet != nullptr && cue_->GetCueSheet() == sheet;
}

KelAuSynth* KelAuPlayerLoc::SearchSynthById(uint32_t id) const
{
    return cue_ != nullptr ? cue_->SearchSynthById(id) : nullptr;
}

void KelAuPlayerLoc::SetSyncId(uint32_t id)
{
    user_.syncId = id;
}

KelAuSynth* KelAuPlayerLoc::_synth() const
{
    return cue_ != nullptr ? cue_->GetSynth() : nullptr;
}

// Choosing the cue.

void KelAuPlayerLoc::_setCueFromRow(KelAuCueSheetLoc* sheet, const KelAuTblCueItem* row, KelError& error)
{
    // Rows of the same sheet that name the same synth count as the same cue: the held cue, its
    // controls, the voice control id and played_ all stay. Setting the same cue before every Play
    // therefore costs no new allocation.
    if (cue_ != nullptr && cue_->GetCueSheet() == sheet && cue_->GetSynthName() != nullptr &&
        row->synthName != nullptr && strcmp(cue_->GetSynthName(), row->synthName) == 0)
        return;
    KelError e;
    // Releasing uses a local error, so the caller's error is written only for a failed creation.
    // The old cue is gone by then, so a failure leaves the player with no cue.
    ReleaseCue(e);
    AdvanceVoiceControlId();
    KelAuCueLoc* cue = KelAuCueLoc::Create(_heap(), KEL_HEAP_TYPE_TEMPORARY, sheet, row, e);
    if (cue == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E08050802A:Failed to create a Cue");
        return;
    }
    cue_ = cue;
    // Until the next Play, GetNumPlayedSamples answers 0 instead of the length of a cue that was
    // never started.
    played_ = 0;
}

void KelAuPlayerLoc::SetCue(const char* cueName, KelError& error)
{
    error = KEL_ERR_NONE;
    uint32_t n = object_ != nullptr ? object_->GetCueSheetCount() : 0;
    // Sheets are tried from index 0, the newest, and the first hit wins, so a name present in two
    // sheets resolves to the one attached last. A null name skips the loop and ends in the report
    // below.
    for (uint32_t i = 0; i < n && cueName != nullptr; i++) {
        KelAuCueSheetLoc* sheet = static_cast<KelAuCueSheetLoc*>(object_->PeekCueSheet(i));
        KelAuTblCueItem row;
        if (sheet->GetCueItem(cueName, &row)) {
            _setCueFromRow(sheet, &row, error);
            return;
        }
    }
    _fail1(error, KEL_ERR_FAILURE, "E06012701:Not exist cue '%s'", _text(cueName));
}

void KelAuPlayerLoc::SetCue(const char* cueName, KelAuCueSheet* sheet, KelError& error)
{
    error = KEL_ERR_NONE;
    if (sheet == nullptr) {
        _fail(error, KEL_ERR_INVALID_PARAM, "E06072600:Specified Cue Sheet is NULL or invalid");
        return;
    }
    KelAuCueSheetLoc* s = static_cast<KelAuCueSheetLoc*>(sheet);
    KelAuTblCueItem row;
    if (cueName == nullptr || !s->GetCueItem(cueName, &row)) {
        _fail1(error, KEL_ERR_FAILURE, "E06051103:Not exist cue '%s'", _text(cueName));
        return;
    }
    _setCueFromRow(s, &row, error);
}

void KelAuPlayerLoc::SetCue(KelAuCue* cue, KelError& error)
{
    error = KEL_ERR_NONE;
    if (cue == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E08050902A:Cue is NULL.");
        return;
    }
    // Play and Update take the sheet from the cue, so a cue without one is refused.
    if (cue->GetCueSheet() == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E08051203A:Cue is NULL.");
        return;
    }
    // This must come before the release: if the player were the last holder, ReleaseCue would
    // destroy the very cue that is about to be set.
    if (cue == cue_)
        return;
    KelError e;
    ReleaseCue(e);
    AdvanceVoiceControlId();
    cue_ = static_cast<KelAuCueLoc*>(cue);
    // The cue is shared with whoever passed it in, so the player adds its own count; ReleaseCue
    // takes it back.
    cue_->CountUp();
    played_ = 0;
}

void KelAuPlayerLoc::SetCueById(uint32_t id, KelError& error)
{
    error = KEL_ERR_NONE;
    uint32_t n = object_ != nullptr ? object_->GetCueSheetCount() : 0;
    for (uint32_t i = 0; i < n; i++) {
        KelAuCueSheetLoc* sheet = static_cast<KelAuCueSheetLoc*>(object_->PeekCueSheet(i));
        KelAuTblCueItem row;
        if (sheet->GetCueItemById(id, &row)) {
            _setCueFromRow(sheet, &row, error);
            return;
        }
    }
    _fail1(error, KEL_ERR_FAILURE, "E06051102:Not exist cue ID:'%d'", (intptr_t)id);
}

void KelAuPlayerLoc::SetCueById(uint32_t id, KelAuCueSheet* sheet, KelError& error)
{
    error = KEL_ERR_NONE;
    if (sheet == nullptr) {
        _fail(error, KEL_ERR_INVALID_PARAM, "E06072601:Specified Cue Sheet is NULL or invalid");
        return;
    }
    KelAuCueSheetLoc* s = static_cast<KelAuCueSheetLoc*>(sheet);
    KelAuTblCueItem row;
    if (!s->GetCueItemById(id, &row)) {
        _fail1(error, KEL_ERR_FAILURE, "E06051105:Not exist cue ID:'%d'", (intptr_t)id);
        return;
    }
    _setCueFromRow(s, &row, error);
}

void KelAuPlayerLoc::SetCueByIndex(int32_t index, KelError& error)
{
    error = KEL_ERR_NONE;
    if (object_ == nullptr) {
        _fail1(error, KEL_ERR_FAILURE, "E06060602:Can't find Cue Sheet.(Index:%d)", 0);
        return;
    }
    // Unlike the searches by name and by id, an index refers to the newest sheet only; older
    // sheets are not tried.
    KelAuCueSheetLoc* sheet = static_cast<KelAuCueSheetLoc*>(object_->GetCueSheet(0, error));
    // GetCueSheet has already filled in the error and reported it.
    if (sheet == nullptr)
        return;
    KelAuTblCueItem row;
    if (index < 0 || !sheet->GetCueItem(index, &row)) {
        _fail1(error, KEL_ERR_FAILURE, "E06060801:Not exist cue Index:'%d'", (intptr_t)index);
        return;
    }
    _setCueFromRow(sheet, &row, error);
}

void KelAuPlayerLoc::SetCueByIndex(int32_t index, KelAuCueSheet* sheet, KelError& error)
{
    error = KEL_ERR_NONE;
    if (sheet == nullptr) {
        _fail(error, KEL_ERR_INVALID_PARAM, "E06072602:Specified Cue Sheet is NULL or invalid");
        return;
    }
    KelAuCueSheetLoc* s = static_cast<KelAuCueSheetLoc*>(sheet);
    KelAuTblCueItem row;
    if (index < 0 || !s->GetCueItem(index, &row)) {
        _fail1(error, KEL_ERR_FAILURE, "E06060802:Not exist cue Index:'%d'", (intptr_t)index);
        return;
    }
    _setCueFromRow(s, &row, error);
}

// Drops the cue and whatever depended on it alone. It does not stop voices; a caller that needs
// them gone stops them first, as Finalize does.
void KelAuPlayerLoc::ReleaseCue(KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuModacControl* c = controls_;
    while (c != nullptr) {
        // Read before the control may be unlinked, which clears its links.
        KelAuModacControl* next = static_cast<KelAuModacControl*>(c->next);
        // A control that the player's own MODACs still use survives the cue and keeps its value;
        // it only forgets that a synth used it, so the next cue is asked afresh.
        if (c->GetPlayerReferenceCounter() != 0) {
            c->SetSynthReferenceFlag(0);
        } else {
            _unlinkControl(c);
            c->Destroy();
        }
        c = next;
    }
    if (cue_ != nullptr) {
        KelAuCueLoc* cue = cue_;
        // Cleared before the cue can be destroyed, so a call that comes back to this player
        // meanwhile finds no cue instead of a dying one.
        cue_ = nullptr;
        // Other holders keep the cue alive; it is destroyed only when the count has run down to 0
        // or less.
        if (cue->CountDown() <= 0) {
            KelError e;
            cue->Destroy(e);
        }
    }
}

void KelAuPlayerLoc::ResetParameters(KelError& error)
{
    error = KEL_ERR_NONE;
    // Besides the levels this clears the stored pause, auto loop and sync id. The voice manager is
    // not told, so only a later Play or Update passes the defaults on.
    kelAuPacket_SetDefault(&user_, this);
}

void KelAuPlayerLoc::ResetCueParameters(KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuSynth* s = _synth();
    if (s == nullptr) {
        // A missing cue is only a warning here: error stays KEL_ERR_NONE, so a caller cannot tell
        // from it that nothing was reset.
        kelErr_Notify(KEL_ERR_LEVEL_WARNING, "E08042100:A cue is not set at this player.");
        return;
    }
    s->Reset();
}

// Playing.

void KelAuPlayerLoc::Play(KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuSynth* s = _synth();
    if (s == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E06060803:Cue is not set.");
        return;
    }
    user_.modacGateOn = 0;
    // MODACs change the copy, never user_. If they wrote into user_, a MODAC that halves a gain of
    // 0.5 would give 0.25 on the first Play and 0.125 on the second.
    kelAuPacket_Copy(&work_, &user_);
    // Set after the copy, because user_ carries no sheet and the copy could overwrite it.
    work_.cueSheet = cue_->GetCueSheet();
    modacGroup_->SetVoiceParametersForPlay(&work_);
    s->Play(&work_);
    work_.syncId = 0;
    // Set even if the synth started no voice. The next Execute then finds all counts at 0 and
    // moves on to PLAY_END, so a caller waiting for the end is not left hanging.
    status_ = STATUS_PREPARING;
    // A request left from an earlier Stop would otherwise make this playback end as STOP instead
    // of PLAY_END.
    stopRequested_ = 0;
    played_ = 1;
}

// A voice that a gate starts here needs the cue sheet as much as one that
// Play starts: its streamed element is found through the sheet, and detaching
// the sheet must find the voice.
void KelAuPlayerLoc::Update(KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuSynth* s = _synth();
    // Unlike Play, a missing cue gives only a warning and leaves error at KEL_ERR_NONE. Update
    // never changes the status itself.
    if (s == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_WARNING, "W06060804:Cue is not set.");
        return;
    }
    user_.modacGateOn = 0;
    kelAuPacket_Copy(&work_, &user_);
    work_.cueSheet = cue_->GetCueSheet();
    modacGroup_->SetVoiceParametersForUpdate(&work_);
    s->FlushVoiceParameters(&work_);
    // SetModac raises this flag on a control whose value it changes. It is lowered last, after the
    // group and the synth have had their turn with the new values.
    for (KelAuModacControl* c = controls_; c != nullptr; c = static_cast<KelAuModacControl*>(c->next))
        c->SetControlFlag(0);
}

void KelAuPlayerLoc::Stop(KelError& error)
{
    Stop(STOP_MODE_NORMAL, error);
}

void KelAuPlayerLoc::Stop(StopMode mode, KelError& error)
{
    error = KEL_ERR_NONE;
    // While voices may exist, Stop only passes the request on: NORMAL releases them, IMMEDIATE
    // stops them. The status becomes STOP later, when Execute sees the counts at 0. After PLAY_END
    // or ERROR it is set to STOP right here.
    switch (status_) {
    case STATUS_STOP:
    case STATUS_PREPARING:
    case STATUS_PLAYING:
        if (voiceManager_ != nullptr) {
            if (mode == STOP_MODE_NORMAL)
                voiceManager_->Release(playerId_);
            else if (mode == STOP_MODE_IMMEDIATE)
                voiceManager_->Stop(playerId_);
        }
        stopRequested_ = 1;
        break;
    case STATUS_PLAY_END:
    case STATUS_ERROR:
        status_ = STATUS_STOP;
        break;
    default:
        break;
    }
}

void KelAuPlayerLoc::Pause(int32_t sw, KelError& error)
{
    error = KEL_ERR_NONE;
    // Reaches the voices that exist now; storing the switch in user_ as well carries it to those
    // started later and lets IsPaused answer.
    if (voiceManager_ != nullptr)
        voiceManager_->Pause(playerId_, KelAuVoice::ANY_ID, KelAuVoice::ANY_ID, sw);
    user_.pause = (uint32_t)sw;
}

int32_t KelAuPlayerLoc::IsPaused(KelError& error)
{
    error = KEL_ERR_NONE;
    return (int32_t)user_.pause;
}

// Parameters: stored in the user packet for the next Play or Update.

int32_t KelAuPlayerLoc::_checkIndex(uint32_t index, KelError& error)
{
    error = KEL_ERR_NONE;
    // The index is unsigned, so a negative argument arrives as a huge number and fails too. On
    // success error has been cleared, which the indexed setters rely on.
    if (index < 8)
        return 1;
    _fail1(error, KEL_ERR_INVALID_PARAM, "E2026121301:Specified index(%d) is out of range 0 to 7.", (intptr_t)index);
    return 0;
}

// The single value becomes the gain, with offset 0: SetVolume(0.5) stores {0, 0.5}. SetPitch does
// the reverse, and 100 cents store {100, 1}.
void KelAuPlayerLoc::SetVolume(float volume, KelError& error)
{
    SetVolume(0.0f, volume, error);
}

void KelAuPlayerLoc::SetVolume(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.volume = {offset, gain};
}

void KelAuPlayerLoc::SetPitch(float cents, KelError& error)
{
    SetPitch(cents, 1.0f, error);
}

void KelAuPlayerLoc::SetPitch(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.pitch = {offset, gain};
}

void KelAuPlayerLoc::SetFilterCutoffFrequency(float low, float high, KelError& error)
{
    error = KEL_ERR_NONE;
    // Both limits at 0 would leave no band, so this pair stands for the full range, 0 to 24000.
    // With only the high limit at 0, as in (200, 0), the values are used as given.
    if (low == 0.0f && high == 0.0f)
        high = 24000.0f;
    SetFilterCutoffLow(KelAuFilter::ConvertFreqToValue(low), 0.0f, error);
    SetFilterCutoffHigh(KelAuFilter::ConvertFreqToValue(high), 0.0f, error);
}

void KelAuPlayerLoc::SetFilterCutoffLow(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.filterLowHigh.pair[0][0] = offset;
    user_.filterLowHigh.pair[0][1] = gain;
}

void KelAuPlayerLoc::SetFilterCutoffHigh(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.filterLowHigh.pair[1][0] = offset;
    user_.filterLowHigh.pair[1][1] = gain;
}

// Sets all eight outputs with gain 0, whereas the form for one output below stores gain 1. The
// same level given through the two forms therefore makes different pairs.
void KelAuPlayerLoc::SetDrySendLevel(const KelAuSendLevel& levels, KelError& error)
{
    error = KEL_ERR_NONE;
    for (int i = 0; i < 8; i++) {
        user_.drySendOffset[i] = levels.level[i];
        user_.drySendGain[i] = 0.0f;
    }
}

void KelAuPlayerLoc::SetDrySendLevel(const KelAuSendLevel& levels, const KelAuSendLevel& gains, KelError& error)
{
    error = KEL_ERR_NONE;
    for (int i = 0; i < 8; i++) {
        user_.drySendOffset[i] = levels.level[i];
        user_.drySendGain[i] = gains.level[i];
    }
}

void KelAuPlayerLoc::SetDrySendLevel(uint32_t output, float level, KelError& error)
{
    SetDrySendLevel(output, level, 1.0f, error);
}

void KelAuPlayerLoc::SetDrySendLevel(uint32_t output, float offset, float gain, KelError& error)
{
    if (!_checkIndex(output, error))
        return;
    user_.drySendOffset[output] = offset;
    user_.drySendGain[output] = gain;
}

void KelAuPlayerLoc::SetDrySendLevelEachChannel(uint32_t channel, const KelAuSendLevel& levels,
                                                const KelAuSendLevel& gains, KelError& error)
{
    if (!_checkIndex(channel, error))
        return;
    for (int i = 0; i < 8; i++) {
        // The first index is the source channel, the second the output.
        user_.drySendEachChannelOffset[channel][i] = levels.level[i];
        user_.drySendEachChannelGain[channel][i] = gains.level[i];
    }
}

void KelAuPlayerLoc::SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float offset, float gain,
                                                KelError& error)
{
    // The order matters: the second check runs only if the first passed, as it would clear the
    // error that the first had set.
    if (!_checkIndex(channel, error) || !_checkIndex(output, error))
        return;
    user_.drySendEachChannelOffset[channel][output] = offset;
    user_.drySendEachChannelGain[channel][output] = gain;
}

void KelAuPlayer_SetDrySendLevelEachChannel(KelAuPlayer* player, uint32_t channel, const KelAuSendLevel& levels,
                                            const KelAuSendLevel& gains, KelError& error)
{
    player->SetDrySendLevelEachChannel(channel, levels, gains, error);
}

void KelAuPlayer_SetDrySendLevelEachChannel(KelAuPlayer* player, uint32_t channel, uint32_t output, float offset,
                                            float gain, KelError& error)
{
    player->SetDrySendLevelEachChannel(channel, output, offset, gain, error);
}

void KelAuPlayerLoc::SetWetSendLevel(uint32_t index, float level, KelError& error)
{
    SetWetSendLevel(index, level, 1.0f, error);
}

void KelAuPlayerLoc::SetWetSendLevel(uint32_t index, float offset, float gain, KelError& error)
{
    if (!_checkIndex(index, error))
        return;
    user_.wetSendOffset[index] = offset;
    user_.wetSendGain[index] = gain;
}

void KelAuPlayerLoc::SetPan3dAngle(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.pan3dAngle = {offset, gain};
}

void KelAuPlayerLoc::SetPan3dInteriorDistance(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.pan3dDistance = {offset, gain};
}

void KelAuPlayerLoc::SetPan3dVolume(float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.pan3dVolume = {offset, gain};
}

void KelAuPlayerLoc::SetAutoLoop(int32_t sw, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.autoLoop = (uint32_t)sw;
}

int32_t KelAuPlayerLoc::GetAutoLoop(KelError& error)
{
    error = KEL_ERR_NONE;
    return (int32_t)user_.autoLoop;
}

// Replaces the volume, pitch and predelay pairs together; filters, sends, 3D pan and switches stay
// as they are.
void KelAuPlayerLoc::SetParameters(const Parameters& p, KelError& error)
{
    error = KEL_ERR_NONE;
    user_.volume = {p.volumeOffset, p.volumeGain};
    user_.pitch = {p.pitchOffset, p.pitchGain};
    user_.predelay = {p.predelayOffset, p.predelayGain};
}

void KelAuPlayerLoc::SetOutput(uint32_t, KelError& error)
{
    error = KEL_ERR_NONE;
}

void KelAuPlayerLoc::SetOutputLevel(uint32_t, float, KelError& error)
{
    error = KEL_ERR_NONE;
}

// Queries.

const char* KelAuPlayerLoc::GetCueName(KelError& error)
{
    error = KEL_ERR_NONE;
    if (cue_ == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E06060806:Cue is not set.");
        return nullptr;
    }
    return cue_->GetName();
}

const char* KelAuPlayerLoc::GetSynthName(KelError& error)
{
    error = KEL_ERR_NONE;
    if (cue_ == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E06060807:Cue is not set.");
        return nullptr;
    }
    return cue_->GetSynthName();
}

uint32_t KelAuPlayerLoc::GetCueId(KelError& error)
{
    error = KEL_ERR_NONE;
    if (cue_ == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E06060808:Cue is not set.");
        // 0 may also be a real id, so the caller must look at error to tell the two apart.
        return 0;
    }
    return cue_->GetId();
}

const char* KelAuPlayerLoc::GetUserData(KelError& error)
{
    error = KEL_ERR_NONE;
    if (cue_ == nullptr) {
        _fail(error, KEL_ERR_FAILURE, "E06060809:Cue is not set.");
        return nullptr;
    }
    return cue_->GetUserData();
}

float KelAuPlayerLoc::GetBufferedTime(KelError& error)
{
    error = KEL_ERR_NONE;
    return voiceManager_ != nullptr ? voiceManager_->GetBufferedTime(playerId_, 0) : 0.0f;
}

uint32_t KelAuPlayerLoc::GetNumPlayedSamples(KelError& error)
{
    error = KEL_ERR_NONE;
    // Nothing to count before the first Play of this cue or after a completed stop.
    if (cue_ == nullptr || !played_ || status_ == STATUS_STOP)
        return 0;
    uint32_t count = 0;
    if (voiceManager_ != nullptr && voiceManager_->GetNumPlayedSamples(playerId_, voiceControlId_, count))
        return count;
    // No voice answers any more. After a requested stop the answer is 0; otherwise the cue is
    // taken as played through, so one of 48000 samples that reached its end gives 48000.
    if (stopRequested_)
        return 0;
    KelAuSynth* s = _synth();
    return s != nullptr ? s->GetNumTotalSamples() : 0;
}

// Status from the voice counts.

uint32_t* KelAuPlayerLoc::_countOf(int32_t voiceStatus)
{
    // Maps a voice's status to the counter it belongs to: 1 is preparing, 2 to 4 are playing, 6 is
    // an error. Other values, such as 0 and 5, are not counted and give null.
    switch (voiceStatus) {
    case 1:
        return &preparing_;
    case 2:
    case 3:
    case 4:
        return &playing_;
    case 6:
        return &errors_;
    default:
        return nullptr;
    }
}

void KelAuPlayerLoc::AddVoiceCountEachStatus(int32_t oldStatus, int32_t newStatus)
{
    // Moves one voice between counters. Going from 1 to 2 lowers preparing_ and raises playing_,
    // while 3 to 4 leaves playing_ unchanged in the end. The test against 0 keeps the unsigned
    // counter from wrapping.
    uint32_t* from = _countOf(oldStatus);
    if (from != nullptr && *from > 0)
        (*from)--;
    uint32_t* to = _countOf(newStatus);
    if (to != nullptr)
        (*to)++;
    // Derives the status at once, so it is current without waiting for the next regular Execute.
    Execute();
}

void KelAuPlayerLoc::Execute()
{
    // The order sets the priority: with one voice preparing and two playing, the player is
    // PREPARING. Once all counts are 0, only PREPARING and PLAYING move on; STOP, PLAY_END and
    // ERROR stay until Play or Stop.
    if (errors_ > 0)
        status_ = STATUS_ERROR;
    else if (preparing_ > 0)
        status_ = STATUS_PREPARING;
    else if (playing_ > 0)
        status_ = STATUS_PLAYING;
    else if (status_ == STATUS_PREPARING || status_ == STATUS_PLAYING) {
        status_ = stopRequested_ ? STATUS_STOP : STATUS_PLAY_END;
        stopRequested_ = 0;
    }
}

// MODAC controls.

KelAuModacPattern* KelAuPlayerLoc::_findModacPattern(const char* patternName)
{
    // Tries every attached sheet, newest first, not just the one of the current cue.
    uint32_t n = object_ != nullptr ? object_->GetCueSheetCount() : 0;
    for (uint32_t i = 0; i < n; i++) {
        KelAuModacPattern* p = static_cast<KelAuCueSheetLoc*>(object_->PeekCueSheet(i))->GetModacPattern(patternName);
        if (p != nullptr)
            return p;
    }
    return nullptr;
}

KelAuModacControl* KelAuPlayerLoc::GetModacControl(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (KelAuModacControl* c = controls_; c != nullptr; c = static_cast<KelAuModacControl*>(c->next)) {
        const char* own = c->GetControlName();
        // Compares text, not pointers, since the caller's name and the stored one lie in different
        // places. Controls that have no name yet are passed over.
        if (own != nullptr && strcmp(own, name) == 0)
            return c;
    }
    return nullptr;
}

void KelAuPlayerLoc::_unlinkControl(KelAuModacControl* c)
{
    // Without a predecessor the control is the head, so controls_ itself moves on. The control is
    // only taken out; destroying it is left to the caller.
    if (c->prev != nullptr)
        c->prev->next = c->next;
    else
        controls_ = static_cast<KelAuModacControl*>(c->next);
    if (c->next != nullptr)
        c->next->prev = c->prev;
    c->prev = c->next = nullptr;
}

// The counts of who uses the control; its name then points into the cue
// sheet, never at the caller's text.
void KelAuPlayerLoc::_refreshControlReferences(KelAuModacControl* c, const char* name)
{
    // Recounted each time, because MODACs may have been attached or detached since the last call.
    uint32_t used = modacGroup_ != nullptr ? modacGroup_->GetNumUsed(name) : 0;
    c->SetPlayerReferenceCounter(used);
    if (used > 0)
        c->SetControlName(modacGroup_->GetControlNamePointer(name));
    KelAuSynth* s = _synth();
    // The synth is asked only while the flag is 0; ReleaseCue resets it for the next cue.
    if (c->GetSynthReferenceFlag() == 0 && s != nullptr) {
        c->SetSynthReferenceFlag((uint32_t)s->IsExistControlName(name));
        // The synth's copy of the name is used only when no MODAC of the player has it: a control
        // with player uses outlives the cue, so its name should not depend on the synth.
        if (used == 0 && c->GetSynthReferenceFlag())
            c->SetControlName(s->GetControlNamePointer(name));
    }
}

// The control of the name, made when the player's or the cue's MODACs use
// the name; null (warned) otherwise.
KelAuModacControl* KelAuPlayerLoc::_controlFor(const char* name, float value, const char* warning)
{
    KelAuModacControl* c = GetModacControl(name);
    if (c != nullptr)
        return c;
    KelAuSynth* s = _synth();
    // A null name counts as unknown and ends in the warning, with empty text in its place.
    int32_t known = name != nullptr && ((modacGroup_ != nullptr && modacGroup_->IsExistControlName(name)) ||
                                        (s != nullptr && s->IsExistControlName(name)));
    if (!known) {
        kelErr_Notify1(KEL_ERR_LEVEL_WARNING, warning, _text(name));
        return nullptr;
    }
    // The new control is not given the name, so callers follow up with _refreshControlReferences;
    // until then GetModacControl cannot find it by name.
    c = KelAuModacControl::Create(_heap(), value);
    if (c == nullptr)
        return nullptr;
    c->next = controls_;
    if (controls_ != nullptr)
        controls_->prev = c;
    controls_ = c;
    return c;
}

void KelAuPlayerLoc::SetModac(const char* name, float value, KelError& error)
{
    error = KEL_ERR_NONE;
    // Looked up before _controlFor, which may make the control; afterwards an old one could not be
    // told from a new one. A new control already has the value from its creation, so only an old
    // one is written and flagged.
    KelAuModacControl* existing = GetModacControl(name);
    KelAuModacControl* c = _controlFor(name, value, "W06030303A:Not have '%s' MODAC Control\n");
    if (c == nullptr)
        return;
    if (existing != nullptr) {
        c->SetControlValue(value);
        c->SetControlFlag(1);
    }
    _refreshControlReferences(c, name);
}

void KelAuPlayerLoc::SetModacRandomRange(const char* name, float offset, float gain, KelError& error)
{
    error = KEL_ERR_NONE;
    // A control made here starts with the value 0; an existing one keeps its value and only gets
    // the new range.
    KelAuModacControl* c = _controlFor(name, 0.0f, "E06071902:Not have '%s' MODAC Control\n");
    if (c == nullptr)
        return;
    c->SetRandomRange(offset, gain);
    _refreshControlReferences(c, name);
}

int32_t KelAuPlayerLoc::AttachModac(const char* patternName, uint32_t slot, KelError& error)
{
    error = KEL_ERR_NONE;
    if (slot >= MODAC_SLOTS) {
        _fail(error, KEL_ERR_FAILURE, "E06092500:Specified slot_no is too big.");
        return -1;
    }
    KelAuModacPattern* pattern = patternName != nullptr ? _findModacPattern(patternName) : nullptr;
    if (pattern == nullptr) {
        _fail1(error, KEL_ERR_FAILURE, "E06092502:Not exist AISC '%s'", _text(patternName));
        return -1;
    }
    if (modacGroup_ == nullptr || !modacGroup_->CreateModac(pattern, slot)) {
        _fail1(error, KEL_ERR_FAILURE, "E06092501:Failed to attach MODAC '%s'", (intptr_t)patternName);
        return -1;
    }
    return 0;
}

int32_t KelAuPlayerLoc::DetachModac(uint32_t slot, KelError& error)
{
    error = KEL_ERR_NONE;
    if (slot >= MODAC_SLOTS) {
        _fail(error, KEL_ERR_FAILURE, "E06092800:Specified slot_no is too big.");
        return -1;
    }
    if (modacGroup_ == nullptr)
        return 0;
    // The slot gives the name of its control, so the control must be looked up before the slot is
    // emptied.
    KelAuModacControl* c = GetModacControl(modacGroup_->GetControlName(slot));
    modacGroup_->DestroyModac(slot);
    if (c == nullptr)
        return 0;
    // The name is read from the control: the MODAC's text may belong to the
    // slot just emptied, but both point into the cue sheet, which stays.
    const char* name = c->GetControlName();
    // Counted after the removal. If two slots used the name, one use is left and the control
    // stays; if this was the last one, only the cue can still keep it.
    uint32_t used = modacGroup_->GetNumUsed(name);
    c->SetPlayerReferenceCounter(used);
    if (used > 0)
        c->SetControlName(modacGroup_->GetControlNamePointer(name));
    KelAuSynth* s = _synth();
    int32_t synthKnows = s != nullptr && s->IsExistControlName(name);
    if (c->GetSynthReferenceFlag() == 0 && synthKnows) {
        c->SetSynthReferenceFlag(1);
        if (used == 0)
            c->SetControlName(s->GetControlNamePointer(name));
    }
    // Neither the player's MODACs nor the cue use the name now, so the control goes, and its value
    // with it.
    if (!synthKnows && used == 0) {
        _unlinkControl(c);
        c->Destroy();
    }
    return 0;
}

float KelAuPlayerLoc::GetModacValue(const char* name, uint32_t graphType, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuSynth* s = _synth();
    if (s == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_WARNING, "W08042200:Cue is not set by a player.");
        return 0.0f;
    }
    KelAuModacControl* control = GetModacControl(name);
    int32_t found = 0;
    // Both calls share found, so the name may be known to the player's MODACs, to the cue or to
    // both. With no group, the player's part is the neutral value: 1 for volume, 0 for the other
    // graph types.
    float own = modacGroup_ != nullptr ? modacGroup_->GetParameterValue(name, graphType, control, &found)
                                       : (graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f);
    float cue = s->GetModacParameterValue(name, graphType, control, &found);
    if (!found) {
        kelErr_Notify1(KEL_ERR_LEVEL_WARNING, "W08042201:Not have '%s' MODAC Control\n", _text(name));
        return 0.0f;
    }
    // Volumes are factors and multiply, other graph types add up: volumes of 0.5 and 0.5 give
    // 0.25, while 100 and 50 of another type give 150.
    return graphType == KelAu::MODAC_VOLUME ? own * cue : own + cue;
}
