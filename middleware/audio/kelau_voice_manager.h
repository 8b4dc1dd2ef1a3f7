// The voice manager of an audio object: keeps its voices in one list, starts
// voices under the voice limit groups, forwards commands to the voices chosen
// by player, control and synth ids, and destroys the voices that have ended.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_utility.h"
#include "middleware/audio/kelau_voice.h"
#include "middleware/base/kel_allocator.h"

class KelAuCueSheet;

class KelAuVoiceManager : public KelAllocator {
public:
    // The process-wide voice control id that players advance when they take a cue.
    static uint32_t control_id;

    static KelAuVoiceManager* Create(KelAuObj* obj);
    // Destroys every voice, then the manager.
    void Destroy();

    // 0 when the voice limit refuses the voice or it cannot be made.
    int32_t Play(const KelAuVoiceParameterPacket* packet, uint32_t synthId);
    void ChangeVoiceParameters(const KelAuVoiceParameterPacket* packet, uint32_t synthId);
    void Stop(const KelAuVoiceParameterPacket* packet, uint32_t synthId);
    void Release(const KelAuVoiceParameterPacket* packet, uint32_t synthId);
    void Stop(uint32_t playerId);
    void Release(uint32_t playerId);
    void Pause(uint32_t playerId, uint32_t controlId, uint32_t synthId, int32_t pause);
    int32_t IsPlaying(const KelAuVoiceParameterPacket* packet, uint32_t synthId) const;
    int32_t GetStatus(uint32_t playerId, uint32_t controlId, uint32_t synthId) const;
    // The index-th voice of the player counted from the oldest.
    KelAuVoice* GetAuVoiceByPlayerId(uint32_t playerId, uint32_t index) const;
    // The newest matching voice.
    KelAuVoice* GetAuVoiceByIds(uint32_t playerId, uint32_t controlId, uint32_t synthId) const;
    float GetBufferedTime(uint32_t playerId, uint32_t index) const;
    int32_t GetNumPlayedSamples(uint32_t playerId, uint32_t controlId, uint32_t& count) const;
    void Execute();
    // Unlinks the voice and destroys it when it can go; otherwise it moves to
    // the tail and 0 is returned.
    int32_t TryDestroyVoice(KelAuVoice* voice);
    // Destroys every voice that plays from the sheet, waiting for the render
    // side to let each go.
    void DestroyRelatedVoice(KelAuCueSheet* sheet);
    uint32_t GetNumberOfVoices() const;
    // 1 strict: Stopping voices count, and a replaced voice is destroyed at once.
    void SetStrictVoiceLimit(int32_t flag);
    int32_t GetStrictVoiceLimit() const { return strict_; }

    // The voice a new voice of the packet's group would replace, and how many
    // voices of the group count.
    KelAuVoice* FindLowPriorityByGroup(const KelAuVoiceParameterPacket* packet, uint32_t& count) const;
    // Applies the voice limit: 1 when the voice may be made (a voice may have
    // been stopped or destroyed for it).
    int32_t CanCreateVoice(const KelAuVoiceParameterPacket* packet);

    KelAuVoice* GetHead() const { return static_cast<KelAuVoice*>(head_); }
    KelAuVoice* GetTail() const { return static_cast<KelAuVoice*>(tail_); }

private:
    KelAuVoiceManager() = default;
    ~KelAuVoiceManager() {}
    void _insertHead(KelAuVoice* voice);
    void _appendTail(KelAuVoice* voice);
    void _unlink(KelAuVoice* voice);
    static KelAuVoice* _next(const KelAuVoice* v) { return static_cast<KelAuVoice*>(v->next); }
    static KelAuVoice* _prev(const KelAuVoice* v) { return static_cast<KelAuVoice*>(v->prev); }

    KelAuObj* obj_ = nullptr;
    KelListItem* head_ = nullptr;
    KelListItem* tail_ = nullptr;
    KelAu::VoiceLimitCallbackObject* callback_ = nullptr;
    int32_t strict_ = 0;
};
