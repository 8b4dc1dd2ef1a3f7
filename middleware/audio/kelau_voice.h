// The cue-level voice: one sounding waveform started by a synth. It owns a
// renderer voice, passes the packet's parameters on (with the 3-D pan over the
// speaker set-up), applies the delayed priority change and follows the
// renderer voice's status for its player.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelsr_timer.h"
#include "middleware/audio/kelsr_voice.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCueSheet;

class KelAuVoice : public KelAllocator, public KelListItem {
public:
    enum class Status : int32_t {
        Stop = 0,
        Prep = 1,
        Playing = 2,
        Releasing = 3,
        Stopping = 4,
        PlayEnd = 5,
        Error = 6,
    };
    enum { GROUP_NAME_SIZE = 128, ANY_ID = 0xFFFFFFFFu };

    // Speaker set-up of the 3-D pan: word 0 the count N, words 1 to 8 angles
    // in degrees (0 front, negative left), word 9 the index before the first
    // used angle.
    union SpeakerWord {
        uint32_t u;
        float f;
    };
    static SpeakerWord spkr[10];

    // Null without an object, on allocation failure or when the renderer
    // voice cannot be made.
    static KelAuVoice* Create(KelAuObj* obj, const char* name, const KelAuVoiceParameterPacket* packet,
                              uint32_t playerId, uint32_t controlId, uint32_t synthId);
    virtual void Destroy();
    // Deletes the voice once its renderer voice can go; 1 when it went.
    virtual int32_t TryDestroy();
    virtual void SetVoiceParameters(const KelAuVoiceParameter* parameter);
    virtual ~KelAuVoice() {}

    void Play();
    void Release();
    void Stop();
    void Pause(int32_t pause);
    // Applies a due priority change, runs the renderer voice and follows its status.
    void Execute();

    Status GetStatus() const { return status_; }
    uint32_t GetPlayerId() const;
    uint32_t GetControlId() const;
    uint32_t GetSynthId() const;
    const char* GetName() const { return name_; }
    const char* GetSynthName() const { return synthName_; }
    const char* GetVoiceLimitGroupName() const;
    KelAuCueSheet* GetCueSheet() const;
    KelAuPlayerLoc* GetPlayer() const;
    void SetPlayer(KelAuPlayerLoc* player);
    int32_t GetPriority() const;
    float GetBufferedTime();
    uint32_t GetNumPlayedSamples() const;
    KelSrVoice* GetSrVoice() const { return srVoice_; }
    KelAuTimer* GetPriorityChangeTimer() const { return timer_; }

    // True for the voice's id or ANY_ID.
    bool CheckPlayerId(uint32_t id) const;
    bool CheckControlId(uint32_t id) const;
    bool CheckSynthId(uint32_t id) const;
    bool CheckIds(uint32_t player, uint32_t control, uint32_t synth) const;

    // 4 or 6 speakers; any other count is reported and changes nothing.
    static void SetNumPan3dSpeakers(uint32_t n);
    // Four speakers at the given angles (surround left < front left <
    // front right < surround right).
    static void SetSpeakerAngle4(float frontLeft, float frontRight, float surroundLeft, float surroundRight);
    // The pan levels of the eight output channels for an angle in degrees and
    // an interior distance, over the current speaker set-up.
    static void CalcPan3d(float angle, float distance, float levels[8]);

protected:
    KelAuVoice(KelAuObj* obj, const char* name, const KelAuVoiceParameterPacket* packet, uint32_t playerId,
               uint32_t controlId, uint32_t synthId);
    virtual int32_t Initialize(const KelAuVoiceParameterPacket* packet);
    virtual void Finalize();
    virtual int32_t TryFinalize();
    virtual KelSrVoice* CreateSrVoice(const KelAuVoiceParameterPacket* packet);
    virtual void DestroySrVoice(KelSrVoice* voice);

private:
    void _setStatus(Status status);
    void _finalizeAfterShutdown();

    KelAuObj* obj_;
    const char* name_;
    const char* synthName_;
    KelSrVoice* srVoice_ = nullptr;
    Status status_ = Status::Stop;
    uint32_t playerId_;
    uint32_t controlId_;
    uint32_t synthId_;
    KelAuTimer* timer_ = nullptr;
    KelAuCueSheet* cueSheet_;
    int32_t priorityChange_;
    char groupName_[GROUP_NAME_SIZE] = {};
    KelAuPlayerLoc* player_ = nullptr;
};

// The same set-up functions as plain functions.
void KelAu_SetNumPan3dSpeakers(uint32_t n);
void KelAu_SetSpeakerAngle4(float frontLeft, float frontRight, float surroundLeft, float surroundRight);
