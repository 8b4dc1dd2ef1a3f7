/*
 * Owns the running voices in a linked list, starts new ones under the voice limit groups and
 * passes control calls to those whose ids match. Play asks CanCreateVoice, which may push out
 * another voice, then creates, starts and links the new one at the head. Stop and Release only
 * change a voice's state; Execute, run regularly, advances each voice and frees the finished ones.
 * A voice is always unlinked before it is destroyed, since the links live inside it.
 */
#include "middleware/audio/kelau_voice_manager.h"

#include <cstring>
#include <unistd.h>

#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_streamer.h"

uint32_t KelAuVoiceManager::control_id = 0;

KelAuVoiceManager* KelAuVoiceManager::Create(KelAuObj* obj)
{
    if (obj == nullptr)
        return nullptr;
    KelAuVoiceManager* m = new (obj->GetHeap(), KEL_HEAP_TYPE_FIX, "VoiceManager", 4) KelAuVoiceManager();
    if (m == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082907", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    m->obj_ = obj;
    // The shared singleton, so a callback registered after this manager was made is still seen.
    m->callback_ = KelAu::VoiceLimitCallbackObject::GetInstance();
    return m;
}

void KelAuVoiceManager::Destroy()
{
    while (head_ != nullptr) {
        KelAuVoice* v = GetHead();
        _unlink(v);
        v->Destroy();
    }
    delete this;
}

// List links: prev toward the head (newest), next toward the tail (oldest).
// An item found already linked is reported and left where it is.
void KelAuVoiceManager::_insertHead(KelAuVoice* voice)
{
    kelSrList_InsertHead(head_, tail_, voice);
}

void KelAuVoiceManager::_appendTail(KelAuVoice* voice)
{
    KelListItem* item = voice;
    // A lone item has two null links although it is in the list, which is why the tail is compared
    // too.
    if (item->prev != nullptr || item->next != nullptr || item == tail_) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, tail_ != nullptr ? "KelList: Internal Error1\n:"
                                                            : "KelList: Internal Error4\n:");
        return;
    }
    if (tail_ == nullptr && head_ != nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "KelList: Internal Error4\n:");
        return;
    }
    kelSrList_Append(head_, tail_, item);
}

void KelAuVoiceManager::_unlink(KelAuVoice* voice)
{
    if (voice == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "KelList: Internal Error5\n:");
        return;
    }
    kelSrList_Unlink(head_, tail_, voice);
}

static bool _sameGroup(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// Counts the group's active voices and returns the one to give up first. The walk goes from the
// tail with a strict comparison, so among equal priorities the one nearest the tail wins: 5, 3, 3
// from the tail picks the first 3.
KelAuVoice* KelAuVoiceManager::FindLowPriorityByGroup(const KelAuVoiceParameterPacket* packet, uint32_t& count) const
{
    count = 0;
    const char* group = packet->voiceLimitGroupName;
    if (group == nullptr || group[0] == '\0')
        return nullptr;
    KelAuVoice* candidate = nullptr;
    for (KelAuVoice* v = GetTail(); v != nullptr; v = _prev(v)) {
        if (!_sameGroup(v->GetVoiceLimitGroupName(), group))
            continue;
        KelAuVoice::Status s = v->GetStatus();
        // A voice already stopping takes up a place only under the strict limit; otherwise its
        // place is free as soon as Stop is called.
        bool counted = s == KelAuVoice::Status::Prep || s == KelAuVoice::Status::Playing ||
                       s == KelAuVoice::Status::Releasing || (strict_ == 1 && s == KelAuVoice::Status::Stopping);
        if (!counted)
            continue;
        count++;
        if (candidate == nullptr || v->GetPriority() < candidate->GetPriority())
            candidate = v;
    }
    return candidate;
}

// More than a query: on success it may already have stopped or destroyed another voice, so call it
// only when about to create one.
int32_t KelAuVoiceManager::CanCreateVoice(const KelAuVoiceParameterPacket* packet)
{
    uint32_t count = 0;
    KelAuVoice* candidate = FindLowPriorityByGroup(packet, count);
    // A packet without a group, or a group with no counted voice, has nothing to limit.
    if (candidate == nullptr || count < packet->voiceLimitGroupMax)
        return 1;
    int32_t theirs = candidate->GetPriority();
    // A higher priority takes the place; a tie does so only with refusalFlag 0. In a full group
    // whose lowest priority is 10, a request at 10 with the flag set is refused, and one at 11
    // gets in.
    bool steal = packet->priority > theirs || (packet->priority == theirs && packet->refusalFlag == 0);
    if (callback_ != nullptr && callback_->IsSet()) {
        // Reported for both outcomes; on a refusal the requesting synth is also named as the one
        // giving way.
        KelAu::VoiceLimitCallbackInformation info = {0, packet->synthName,
                                                     steal ? candidate->GetSynthName() : packet->synthName};
        callback_->Callback(&info);
    }
    if (!steal)
        return 0;
    // The strict limit removes the voice at once, so the new one never overlaps it. Otherwise it
    // is only told to stop and stays linked until Execute can free it, so more voices than the
    // maximum may exist for a moment.
    if (strict_ == 1) {
        _unlink(candidate);
        candidate->Destroy();
    } else {
        candidate->Stop();
    }
    return 1;
}

int32_t KelAuVoiceManager::Play(const KelAuVoiceParameterPacket* packet, uint32_t synthId)
{
    if (!CanCreateVoice(packet))
        return 0;
    KelAuPlayerLoc* player = packet->player;
    uint32_t playerId = player != nullptr ? player->GetPlayerId() : 0;
    uint32_t controlId = player != nullptr ? player->GetVoiceControlId() : 0;
    KelAuVoice* v = KelAuVoice::Create(obj_, "VOICE", packet, playerId, controlId, synthId);
    if (v == nullptr)
        return 0;
    // Started before it is linked, so the list holds it as Prep rather than Stop, a status Execute
    // would clear away. The head position keeps the newest first, as the group search expects.
    v->Play();
    _insertHead(v);
    return 1;
}

static uint32_t _playerId(const KelAuVoiceParameterPacket* p)
{
    // A packet without a player gives 0, the id Play also stored for such a voice, so the two
    // still match.
    return p->player != nullptr ? p->player->GetPlayerId() : 0;
}

static uint32_t _controlId(const KelAuVoiceParameterPacket* p)
{
    return p->player != nullptr ? p->player->GetVoiceControlId() : 0;
}

void KelAuVoiceManager::ChangeVoiceParameters(const KelAuVoiceParameterPacket* packet, uint32_t synthId)
{
    // Compares the control id the player reports now with the one stored at Play; voices started
    // under a different control id are left alone.
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckIds(_playerId(packet), _controlId(packet), synthId))
            v->SetVoiceParameters(packet);
}

void KelAuVoiceManager::Stop(const KelAuVoiceParameterPacket* packet, uint32_t synthId)
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckIds(_playerId(packet), _controlId(packet), synthId))
            v->Stop();
}

void KelAuVoiceManager::Release(const KelAuVoiceParameterPacket* packet, uint32_t synthId)
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckIds(_playerId(packet), _controlId(packet), synthId))
            v->Release();
}

void KelAuVoiceManager::Stop(uint32_t playerId)
{
    // Takes in all of the player's voices, whatever their control or synth id. Stopping does not
    // unlink, so following the next link stays valid.
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckPlayerId(playerId))
            v->Stop();
}

void KelAuVoiceManager::Release(uint32_t playerId)
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckPlayerId(playerId))
            v->Release();
}

void KelAuVoiceManager::Pause(uint32_t playerId, uint32_t controlId, uint32_t synthId, int32_t pause)
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckIds(playerId, controlId, synthId))
            v->Pause(pause);
}

int32_t KelAuVoiceManager::IsPlaying(const KelAuVoiceParameterPacket* packet, uint32_t synthId) const
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v)) {
        if (!v->CheckIds(_playerId(packet), _controlId(packet), synthId))
            continue;
        KelAuVoice::Status s = v->GetStatus();
        // Prep counts here, so a voice is reported as playing from the moment Play was called.
        if (s == KelAuVoice::Status::Prep || s == KelAuVoice::Status::Playing ||
            s == KelAuVoice::Status::Releasing || s == KelAuVoice::Status::Stopping)
            return 1;
    }
    return 0;
}

int32_t KelAuVoiceManager::GetStatus(uint32_t playerId, uint32_t controlId, uint32_t synthId) const
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v)) {
        if (!v->CheckIds(playerId, controlId, synthId))
            continue;
        KelAuVoice::Status s = v->GetStatus();
        // Unlike IsPlaying, this leaves out Prep, so it turns 1 only after the renderer has begun.
        if (s == KelAuVoice::Status::Playing || s == KelAuVoice::Status::Releasing ||
            s == KelAuVoice::Status::Stopping)
            return 1;
    }
    return 0;
}

// The index counts matching voices from the tail, 0 being the one nearest to it. It advances only
// on a match, because the id test comes first.
KelAuVoice* KelAuVoiceManager::GetAuVoiceByPlayerId(uint32_t playerId, uint32_t index) const
{
    uint32_t n = 0;
    for (KelAuVoice* v = GetTail(); v != nullptr; v = _prev(v))
        if (v->CheckPlayerId(playerId) && n++ == index)
            return v;
    return nullptr;
}

KelAuVoice* KelAuVoiceManager::GetAuVoiceByIds(uint32_t playerId, uint32_t controlId, uint32_t synthId) const
{
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        if (v->CheckIds(playerId, controlId, synthId))
            return v;
    return nullptr;
}

float KelAuVoiceManager::GetBufferedTime(uint32_t playerId, uint32_t index) const
{
    KelAuVoice* v = GetAuVoiceByPlayerId(playerId, index);
    return v != nullptr ? v->GetBufferedTime() : 0.0f;
}

int32_t KelAuVoiceManager::GetNumPlayedSamples(uint32_t playerId, uint32_t controlId, uint32_t& count) const
{
    KelAuVoice* v = GetAuVoiceByIds(playerId, controlId, KelAuVoice::ANY_ID);
    count = v != nullptr ? v->GetNumPlayedSamples() : 0;
    // Tells a missing voice apart from one that has played 0 samples; the count is 0 in both
    // cases.
    return v != nullptr;
}

void KelAuVoiceManager::Execute()
{
    KelFsStreamer::ExecuteAll();
    // Each voice once: one that cannot go yet moves behind the others.
    uint32_t n = GetNumberOfVoices();
    KelAuVoice* v = GetHead();
    for (uint32_t i = 0; i < n && v != nullptr; i++) {
        // Taken first, since v may be freed or moved to the tail below. With A, B, C and A not
        // ready, the list becomes B, C, A, and the limit of 3 keeps A from being run twice.
        KelAuVoice* next = _next(v);
        v->Execute();
        KelAuVoice::Status s = v->GetStatus();
        if (s == KelAuVoice::Status::Stop || s == KelAuVoice::Status::PlayEnd)
            TryDestroyVoice(v);
        v = next;
    }
}

int32_t KelAuVoiceManager::TryDestroyVoice(KelAuVoice* voice)
{
    // Must come before TryDestroy, which may free the voice together with its links. A null voice
    // is reported here and then turned away.
    _unlink(voice);
    if (voice == nullptr)
        return 0;
    if (voice->TryDestroy())
        return 1;
    _appendTail(voice);
    return 0;
}

// Voices keep a plain pointer to their sheet, so they have to be gone before it is. This call
// blocks until they are, and a caller holding the voice section would keep the render side from
// letting go.
void KelAuVoiceManager::DestroyRelatedVoice(KelAuCueSheet* sheet)
{
    KelAuVoice* v = GetHead();
    while (v != nullptr) {
        // Remains valid through the retries, which only move v itself to the tail.
        KelAuVoice* next = _next(v);
        if (v->GetCueSheet() == sheet) {
            // The render side lets the voice go within a few blocks; wait
            // for it without spinning.
            while (!TryDestroyVoice(v))
                usleep(500);
        }
        v = next;
    }
}

// Only the value 1 turns the strict limit on; any other acts as off.
void KelAuVoiceManager::SetStrictVoiceLimit(int32_t flag) { strict_ = flag; }

// Walks the whole list and includes ended voices still waiting to be freed, which Execute needs
// for its pass limit.
uint32_t KelAuVoiceManager::GetNumberOfVoices() const
{
    uint32_t n = 0;
    for (KelAuVoice* v = GetHead(); v != nullptr; v = _next(v))
        n++;
    return n;
}
