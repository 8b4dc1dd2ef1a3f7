/*
 * Turns a voice packet into a running renderer voice, feeds it parameters and the computed 3-D
 * pan, and mirrors its state for the player. Create builds the object and Initialize makes the
 * renderer voice; Play, Release and Stop only request a change, which later Execute calls follow
 * up. Where both locks are held, the master critical section is entered before the voice section,
 * and renderer set-up and shutdown run outside both. The speaker table is shared by all voices, so
 * changing it affects each later pan calculation.
 */
#include "middleware/audio/kelau_voice.h"

#include <cmath>
#include <cstring>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/base/kel_error.h"

// The same set-up that SetNumPan3dSpeakers(4) writes. Initialisers reach the unsigned member of
// the union, so angles are given as float bits: 0xC2F00000 is -120.0f.
KelAuVoice::SpeakerWord KelAuVoice::spkr[10] = {
    {4u}, {0u}, {0xC2F00000u}, {0xC1F00000u}, {0x41F00000u}, {0x42F00000u}, {0u}, {0u}, {0u}, {1u},
};
static_assert(sizeof(KelAuVoice::spkr) == 40, "speaker table is ten words");

static void _clearAngles()
{
    // Wipes only the angles, so that going from six speakers to four leaves no stale ones; the
    // callers set the count and first index themselves.
    for (int i = 1; i <= 8; i++)
        KelAuVoice::spkr[i].f = 0.0f;
}

void KelAuVoice::SetNumPan3dSpeakers(uint32_t n)
{
    if (n == 4) {
        _clearAngles();
        spkr[0].u = 4;
        // With index 1 the angles start at word 2, so the four speakers use gain slots 1 to 4, the
        // same slots as the middle four of the six-speaker set-up.
        spkr[9].u = 1;
        spkr[2].f = -120.0f;
        spkr[3].f = -30.0f;
        spkr[4].f = 30.0f;
        spkr[5].f = 120.0f;
    } else if (n == 6) {
        _clearAngles();
        spkr[0].u = 6;
        spkr[9].u = 0;
        const float angles[6] = {-150.0f, -90.0f, -30.0f, 30.0f, 90.0f, 150.0f};
        for (int i = 0; i < 6; i++)
            spkr[1 + i].f = angles[i];
    } else {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06112400:Invalid number of speakers.");
    }
}

void KelAuVoice::SetSpeakerAngle4(float frontLeft, float frontRight, float surroundLeft, float surroundRight)
{
    _clearAngles();
    spkr[0].u = 4;
    spkr[9].u = 1;
    // Stored in ascending order, because CalcPan3d looks for the angle between neighbouring words
    // and treats the last-to-first gap as the one behind the listener.
    spkr[2].f = surroundLeft;
    spkr[3].f = frontLeft;
    spkr[4].f = frontRight;
    spkr[5].f = surroundRight;
}

void KelAu_SetNumPan3dSpeakers(uint32_t n) { KelAuVoice::SetNumPan3dSpeakers(n); }

void KelAu_SetSpeakerAngle4(float frontLeft, float frontRight, float surroundLeft, float surroundRight)
{
    KelAuVoice::SetSpeakerAngle4(frontLeft, frontRight, surroundLeft, surroundRight);
}

static float _clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Constant-power gains (cos t, sin t) of a position x in -90..90.
static void _panPair(float x, float* first, float* second)
{
    // Maps -90..90 to a quarter turn: -90 gives (1, 0), 0 gives about (0.707, 0.707) and 90 gives
    // (0, 1), so the squares sum to 1.
    float t = (x + 90.0f) / 180.0f * (float)M_PI * 0.5f;
    *first = cosf(t);
    *second = sinf(t);
}

void KelAuVoice::CalcPan3d(float angle, float distance, float levels[8])
{
    uint32_t n = spkr[0].u;
    uint32_t d = spkr[9].u;
    float g[8] = {};
    // A broken table (count or first index beyond the eight angles) pans
    // nothing rather than reading past it.
    bool valid = n >= 2 && n <= 8 && d + n <= 8;
    // The level each of the six panned outputs gets at distance 0, 0.5 for four speakers.
    float k = n > 0 ? 1.0f / sqrtf((float)n) : 0.0f;
    float v = _clamp(distance, -1.0f, 1.0f);
    // A NaN fails both comparisons in _clamp and comes through unchanged; here it becomes distance
    // 0, the even spread.
    if (!(v == v))
        v = 0.0f;
    float a = angle;
    // A negative distance means the opposite side: angle 30 at -0.5 becomes angle -150 at 0.5.
    if (v < 0.0f) {
        v = -v;
        a += 180.0f;
        if (a > 180.0f)
            a -= 360.0f;
    }
    float w = 1.0f - v;
    // fmodf keeps the sign and leaves less than a full turn, so one shift by 360 is enough to
    // reach -180..180: 270 becomes -90.
    a = fmodf(a, 360.0f);
    if (a < -180.0f)
        a += 360.0f;
    if (a > 180.0f)
        a -= 360.0f;
    if (valid) {
        bool found = false;
        // Slot j belongs to the angle in word j + 1, and the bound keeps the upper neighbour
        // within the last used angle.
        for (uint32_t j = d; j + 2 <= d + n; j++) {
            float f = spkr[j + 1].f;
            float gg = spkr[j + 2].f;
            if (f <= a && a < gg) {
                float h = (gg - f) / 2.0f;
                // Position relative to the middle of the pair, scaled to -90..90. Between -30 and
                // 30, angle 15 gives 45 and gains of about 0.38 and 0.92.
                _panPair(_clamp((a - f - h) / h * 90.0f, -90.0f, 90.0f), &g[j], &g[j + 1]);
                found = true;
                break;
            }
        }
        // The angle lies in the gap behind, which crosses 180. With speakers at 120 and -120 the
        // half width is 60; angle 180 is 60 past the last speaker, exactly midway, so both get
        // equal gains.
        if (!found) {
            float last = spkr[d + n].f;
            float first = spkr[d + 1].f;
            float dd = a - last;
            if (dd < 0.0f)
                dd += 360.0f;
            float h = (first - last + 360.0f) / 2.0f;
            _panPair(_clamp((dd - h) / h * 90.0f, -90.0f, 90.0f), &g[d + n - 1], &g[d]);
        }
    }
    // Output channel i of the first table takes the gain slot of the second: front left and right
    // are slots 2 and 3, and outputs 6 and 7 take the outermost slots 0 and 5, which get
    // directional gain only with six speakers.
    static const int outputs[6] = {0, 1, 2, 3, 6, 7};
    static const int slots[6] = {2, 3, 1, 4, 0, 5};
    // Distance blends the even spread with the directional gain; at 1 only the direction counts.
    for (int i = 0; i < 6; i++)
        levels[outputs[i]] = v * g[slots[i]] + w * k;
    levels[4] = levels[5] = 0.0f;
}

// Names and the cue sheet are kept as pointers, so they must outlive the voice.
KelAuVoice::KelAuVoice(KelAuObj* obj, const char* name, const KelAuVoiceParameterPacket* packet, uint32_t playerId,
                       uint32_t controlId, uint32_t synthId)
    : obj_(obj), name_(name), synthName_(packet->synthName), playerId_(playerId), controlId_(controlId),
      synthId_(synthId), cueSheet_(packet->cueSheet), priorityChange_((int32_t)packet->priorityChangeAmount)
{
}

KelAuVoice* KelAuVoice::Create(KelAuObj* obj, const char* name, const KelAuVoiceParameterPacket* packet,
                               uint32_t playerId, uint32_t controlId, uint32_t synthId)
{
    if (obj == nullptr || packet == nullptr)
        return nullptr;
    KelAuVoice* v = new (obj->GetHeap(), KEL_HEAP_TYPE_TEMPORARY, "AuVoice", 4)
        KelAuVoice(obj, name, packet, playerId, controlId, synthId);
    if (v == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082906", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // Plain delete rather than Destroy: Initialize has either finalized what it made or stopped
    // before making anything, and finalizing without a renderer master would go through a null
    // pointer.
    if (!v->Initialize(packet)) {
        delete v;
        return nullptr;
    }
    return v;
}

int32_t KelAuVoice::Initialize(const KelAuVoiceParameterPacket* packet)
{
    if (obj_ == nullptr || obj_->GetSrObjMaster() == nullptr)
        return 0;
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    // A voice without a priority change carries no timer, and Execute skips that step.
    if (priorityChange_ != 0) {
        timer_ = KelAuTimer::Create(obj_->GetHeap());
        if (timer_ == nullptr) {
            Finalize();
            return 0;
        }
        // The delay is turned into counts, 48 to the unit: 500 gives 24000. Execute acts once the
        // counter has dropped below zero.
        timer_->AddCounter((int32_t)(packet->priorityChangeDelay * 48.0f));
    }
    master->EnterCriticalSection();
    // SetVoiceParameters enters this section again below, so it has to allow nested entry by the
    // same thread.
    master->EnterVoiceCriticalSection();
    srVoice_ = CreateSrVoice(packet);
    if (srVoice_ != nullptr) {
        SetVoiceParameters(packet);
        srVoice_->SetPriority(packet->priority);
    }
    master->LeaveVoiceCriticalSection();
    if (timer_ != nullptr && obj_->GetTimerManager() != nullptr)
        obj_->GetTimerManager()->AttachTimer(timer_);
    master->LeaveCriticalSection();
    // Runs after both sections are left. On failure Finalize also detaches the timer attached
    // above.
    if (srVoice_ == nullptr || !srVoice_->SetupOutsideOfCriticalSection()) {
        Finalize();
        return 0;
    }
    if (packet->autoLoop == 1)
        srVoice_->SetAutoLoop(1);
    player_ = packet->player;
    return 1;
}

// Source kind 0 plays from memory, where the data address is an offset from the data base; kind 1
// streams a file, where the same field is a string pointer. Any other kind gives null, which makes
// Initialize fail.
KelSrVoice* KelAuVoice::CreateSrVoice(const KelAuVoiceParameterPacket* packet)
{
    KelSrVoice::ConfigParameter base = {obj_->GetSrObjMaster(), packet->synthName, packet->channels & 0xFF,
                                        packet->samplingRate,   packet->priority,  packet->format,
                                        packet->syncId};
    if (packet->sourceKind == 0) {
        KelSrVoiceMemory::ConfigParameter c = {
            base, (const void*)(packet->dataBase + (uintptr_t)packet->dataAddress), packet->dataSize};
        return KelSrVoiceMemory::Create(c);
    }
    if (packet->sourceKind == 1) {
        KelFsManager* manager = nullptr;
        const char* directory = nullptr;
        if (packet->cueSheet != nullptr) {
            KelError e = 0;
            manager = packet->cueSheet->GetStreamingFileSystemManager(&directory, e);
        }
        // Bits per second from 18 bytes per 32 samples (0.03125 is 1/32): two channels at 48000 Hz
        // give 432000.
        float bitRate = (float)(packet->channels & 0xFF) * packet->samplingRate * 18.0f * 0.03125f * 8.0f;
        KelSrVoiceFile::ConfigParameter c = {base, bitRate, manager, directory, (const char*)packet->dataAddress};
        return KelSrVoiceFile::Create(c);
    }
    return nullptr;
}

void KelAuVoice::DestroySrVoice(KelSrVoice* voice)
{
    if (voice != nullptr)
        voice->Destroy();
}

void KelAuVoice::Destroy()
{
    Finalize();
    delete this;
}

// After 1 the object is gone and must not be touched; after 0 it is still whole and the call can
// be repeated.
int32_t KelAuVoice::TryDestroy()
{
    int32_t done = TryFinalize();
    if (done)
        delete this;
    return done;
}

// Expects the renderer voice to have been shut down already. The timer leaves its manager under
// the master section before it is destroyed, so the manager is not left with a freed timer.
void KelAuVoice::_finalizeAfterShutdown()
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterCriticalSection();
    if (timer_ != nullptr && obj_->GetTimerManager() != nullptr)
        obj_->GetTimerManager()->DetachTimer(timer_);
    master->EnterVoiceCriticalSection();
    DestroySrVoice(srVoice_);
    srVoice_ = nullptr;
    master->LeaveVoiceCriticalSection();
    master->LeaveCriticalSection();
    if (timer_ != nullptr)
        timer_->Destroy();
    timer_ = nullptr;
}

void KelAuVoice::Finalize()
{
    // Comes before any section is entered, matching the set-up in Initialize.
    if (srVoice_ != nullptr)
        srVoice_->ShutdownOutsideOfCriticalSection();
    _finalizeAfterShutdown();
}

int32_t KelAuVoice::TryFinalize()
{
    // Callers outside the audio object's pass (a cue sheet going away) hold no
    // lock; the voice section keeps the render side off the register meanwhile.
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    // Requests the stop and runs one Execute, so a caller that merely repeats TryDestroy still
    // moves the voice toward Stop without the manager's pass.
    if (status_ != Status::Stop) {
        Stop();
        Execute();
    }
    bool canGo = srVoice_ == nullptr || srVoice_->CanDestroy();
    master->LeaveVoiceCriticalSection();
    // Tried only once the renderer voice agrees to go, and after leaving the voice section. A
    // refusal changes nothing in the ownership, so the next try starts over.
    if (!canGo || (srVoice_ != nullptr && !srVoice_->TryShutdownOutsideOfCriticalSection()))
        return 0;
    _finalizeAfterShutdown();
    return 1;
}

void KelAuVoice::_setStatus(Status status)
{
    Status old = status_;
    status_ = status;
    // Only a real change moves the voice between the player's counts; repeating a status must not
    // count it twice.
    if (old != status && player_ != nullptr)
        player_->AddVoiceCountEachStatus((int32_t)old, (int32_t)status);
}

void KelAuVoice::Play()
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    srVoice_->Play();
    master->LeaveVoiceCriticalSection();
    // Stays Prep until Execute sees the renderer voice playing.
    _setStatus(Status::Prep);
}

void KelAuVoice::Release()
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    srVoice_->Release();
    master->LeaveVoiceCriticalSection();
    _setStatus(Status::Releasing);
}

void KelAuVoice::Stop()
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    srVoice_->Stop();
    master->LeaveVoiceCriticalSection();
    _setStatus(Status::Stopping);
}

void KelAuVoice::Pause(int32_t pause)
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    srVoice_->Pause(pause);
    master->LeaveVoiceCriticalSection();
}

int32_t KelAuVoice::GetPriority() const { return srVoice_ != nullptr ? srVoice_->GetPriority() : 0; }

float KelAuVoice::GetBufferedTime() { return srVoice_ != nullptr ? srVoice_->GetBufferedTime() : 0.0f; }

uint32_t KelAuVoice::GetNumPlayedSamples() const { return srVoice_ != nullptr ? srVoice_->GetNumPlayedSamples() : 0; }

void KelAuVoice::SetVoiceParameters(const KelAuVoiceParameter* p)
{
    KelSrObjMaster* master = obj_->GetSrObjMaster();
    master->EnterVoiceCriticalSection();
    // A renderer voice that has died takes no more parameters; the group name also keeps its last
    // value.
    if (srVoice_ == nullptr || !srVoice_->DoesThisStillLive()) {
        master->LeaveVoiceCriticalSection();
        return;
    }
    KelSrVoice* v = srVoice_;
    v->Pause((int32_t)p->pause);
    v->SetVolume(p->volume.offset);
    v->SetPitch(p->pitch.offset);
    v->SetPredelayTime(p->predelay.offset);
    v->SetEnvelope(p->envelope[0], p->envelope[1], p->envelope[2], p->envelope[3], p->envelope[4], p->envelope[5]);
    float pan[8];
    CalcPan3d(p->pan3dAngle.offset, p->pan3dDistance.offset, pan);
    // The pan level is scaled by the pan volume, then the direct send is added on top, so a voice
    // with no pan volume still sounds through its dry sends.
    for (uint32_t c = 0; c < 8; c++)
        v->SetDrySendLevel(c, p->pan3dVolume.offset * pan[c] + p->drySendOffset[c]);
    for (uint32_t l = 0; l < 8; l++)
        for (uint32_t m = 0; m < 8; m++)
            v->SetDrySendLevelEachChannel(l, m, p->drySendEachChannelOffset[l][m]);
    v->SetWetSendLevel(0, p->wetSendOffset[0]);
    v->SetWetSendLevel(1, p->wetSendOffset[1]);
    v->SetFilterCutOff(p->filterLowHigh.pair[0][0], p->filterLowHigh.pair[1][0]);
    // During Initialize the status is still Stop, so the first parameters are set without an
    // Update; later changes to a started voice need one.
    if (status_ == Status::Prep || status_ == Status::Playing || status_ == Status::Releasing ||
        status_ == Status::Stopping)
        v->Update();
    const char* group = p->voiceLimitGroupName;
    // Cleared first, so a missing or overlong name leaves the voice in no group and outside the
    // limit count. The copy has room for 127 characters and the terminator.
    groupName_[0] = '\0';
    if (group != nullptr) {
        size_t len = strnlen(group, GROUP_NAME_SIZE);
        if (len >= GROUP_NAME_SIZE)
            kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E07032300:VoiceLimitGroupName is too long(%s).", (intptr_t)group);
        else
            memcpy(groupName_, group, len + 1);
    }
    master->LeaveVoiceCriticalSection();
}

void KelAuVoice::Execute()
{
    if (srVoice_ == nullptr)
        return;
    // Applied once: priority 100 with a change of -20 becomes 80, then the timer is dropped so
    // that later passes skip this.
    if (timer_ != nullptr && timer_->GetCounter() < 0) {
        srVoice_->SetPriority(srVoice_->GetPriority() + priorityChange_);
        if (obj_->GetTimerManager() != nullptr)
            obj_->GetTimerManager()->DetachTimer(timer_);
        timer_->Destroy();
        timer_ = nullptr;
    }
    srVoice_->Execute();
    switch (srVoice_->GetStatus()) {
    case KelSrVoice::STATUS_STOPPED:
        _setStatus(Status::Stop);
        break;
    case KelSrVoice::STATUS_PLAYING:
        // Only Prep moves on to Playing. A voice in Releasing or Stopping may still be playing in
        // the renderer, and must not fall back.
        if (status_ == Status::Prep)
            _setStatus(Status::Playing);
        break;
    case KelSrVoice::STATUS_ENDED:
        _setStatus(Status::PlayEnd);
        break;
    case KelSrVoice::STATUS_ERROR:
        _setStatus(Status::Error);
        break;
    default:
        break;
    }
}

uint32_t KelAuVoice::GetPlayerId() const { return playerId_; }

uint32_t KelAuVoice::GetControlId() const { return controlId_; }

uint32_t KelAuVoice::GetSynthId() const { return synthId_; }

const char* KelAuVoice::GetVoiceLimitGroupName() const { return groupName_; }

KelAuCueSheet* KelAuVoice::GetCueSheet() const { return cueSheet_; }

KelAuPlayerLoc* KelAuVoice::GetPlayer() const { return player_; }

void KelAuVoice::SetPlayer(KelAuPlayerLoc* player) { player_ = player; }

bool KelAuVoice::CheckPlayerId(uint32_t id) const { return id == ANY_ID || id == playerId_; }

bool KelAuVoice::CheckControlId(uint32_t id) const { return id == ANY_ID || id == controlId_; }

bool KelAuVoice::CheckSynthId(uint32_t id) const { return id == ANY_ID || id == synthId_; }

bool KelAuVoice::CheckIds(uint32_t player, uint32_t control, uint32_t synth) const
{
    // ANY_ID is a wildcard in each place: (3, ANY_ID, ANY_ID) matches every voice of player 3.
    return CheckPlayerId(player) && CheckControlId(control) && CheckSynthId(synth);
}
