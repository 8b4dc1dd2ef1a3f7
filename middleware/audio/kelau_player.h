// Cue players' shared records: the voice parameter packet that travels from a
// player down the synth tree to the voice manager and the voices, and the part
// of the player that the voices report their status changes to.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCueSheet;
class KelAuPlayerLoc;
class KelAuModacControl;
class KelAuModacGroup;
class KelAuModacPattern;

// The mapping x -> gain * x + offset.
struct KelAuPair {
    float offset;
    float gain;
};

// The part of the packet that a voice reads.
struct KelAuVoiceParameter {
    uint32_t sourceKind;  // 0 memory, 1 streamed from a file
    uint32_t format;
    uintptr_t dataBase;  // added to the data address
    uint32_t reserved;
    uint32_t dataSize;
    const void* dataAddress;  // a streamed element's file name
    uint32_t channels;
    float samplingRate;
    KelAuPair volume;
    KelAuPair pitch;
    KelAuPair predelay;
    float envelope[6];  // delay, attack, hold, decay, release, sustain
    KelAuFilterRecord filter2;
    KelAuFilterRecord filterLowHigh;  // pair 0 low cutoff, pair 1 high cutoff
    uint32_t refusalFlag;
    const char* voiceLimitGroupName;
    int32_t priority;
    float priorityChangeDelay;  // milliseconds
    int8_t priorityChangeAmount;
    uint32_t voiceLimitGroupMax;
    uint32_t modacGateOn;
    float drySendOffset[8];
    float drySendGain[8];
    float drySendEachChannelOffset[8][8];  // [source channel][output]
    float drySendEachChannelGain[8][8];
    const char* sendName[2];
    float wetSendOffset[8];
    float wetSendGain[8];
    const char* sendName2;
    const char* wetSendName[8];
    KelAuPair pan3dVolume;
    KelAuPair pan3dAngle;     // degrees
    KelAuPair pan3dDistance;  // interior distance
    uint32_t autoLoop;
    float modacGateValue;
    uint32_t pause;
    KelAuCueSheet* cueSheet;
    const char* synthName;
    uint32_t syncId;
    KelAuPlayerLoc* player;
};

struct KelAuVoiceParameterPacket : KelAuVoiceParameter {
    uint8_t setFlags;
    uint32_t refusalFlagSet;
    uint32_t filledByPrimitive;
    uint8_t moreSetFlags;
    uint8_t wetSendNameSet[8];
};

// The user packet's defaults, owned by the given player.
void kelAuPacket_SetDefault(KelAuVoiceParameterPacket* packet, KelAuPlayerLoc* player);

class KelAuPlayerLoc : public KelAllocator, public KelListItem {
public:
    enum Status { STATUS_STOP = 0, STATUS_PREPARING = 1, STATUS_PLAYING = 2, STATUS_PLAY_END = 3, STATUS_ERROR = 4 };

    KelAuPlayerLoc();
    virtual ~KelAuPlayerLoc();

    // Makes the player's own MODAC group of 8 slots; 0 (reported) when the
    // memory is short.
    int32_t InitializeModac(_kelheap_struct* heap);
    // Destroys the group and every control.
    void FinalizeModac();
    KelAuModacGroup* GetModacGroup() const { return modacGroup_; }
    // The control of that name; null for a null name or none.
    KelAuModacControl* GetModacControl(const char* name);
    // Sets the value of a control the player's MODACs use (made on first use).
    void SetModac(const char* name, float value, KelError& error);
    void SetModacRandomRange(const char* name, float offset, float gain, KelError& error);
    // Creates the named pattern of the attached cue sheets in a slot of the
    // player's group: 0, or -1 (reported).
    int32_t AttachModac(const char* patternName, uint32_t slot, KelError& error);
    int32_t DetachModac(uint32_t slot, KelError& error);
    // What the MODACs of the player and of its cue's synth tree give for the
    // control's value: volumes multiplied, other types added. 0 (warned)
    // without a cue or without a MODAC of that name.
    float GetModacValue(const char* name, uint32_t graphType, KelError& error);

    // 1 for the first player, then onwards; after 0xFFFFFFFE it restarts at 0.
    static uint32_t GeneratePlayerId();
    // Advances the process-wide voice control id and keeps the new value.
    void AdvanceVoiceControlId();

    uint32_t GetPlayerId() const { return playerId_; }
    uint32_t GetVoiceControlId() const { return voiceControlId_; }
    int32_t GetStatus() const { return status_; }
    // Moves one voice from the count of its old status to that of its new one
    // (1 preparing; 2, 3, 4 playing; 6 error), then updates the status.
    void AddVoiceCountEachStatus(int32_t oldStatus, int32_t newStatus);
    // The status from the voice counts.
    void Execute();
    uint32_t GetNumPreparingVoices() const { return preparing_; }
    uint32_t GetNumPlayingVoices() const { return playing_; }
    uint32_t GetNumErrorVoices() const { return errors_; }

protected:
    // The pattern of that name in the first attached cue sheet that has one.
    virtual KelAuModacPattern* _findModacPattern(const char* patternName);
    virtual int32_t _hasCue();
    // The cue's synth tree's value of the named MODACs; found set to 1 when it has one.
    virtual float _cueModacParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                          int32_t* found);
    uint32_t* _countOf(int32_t voiceStatus);

    int32_t status_ = STATUS_STOP;
    uint32_t playerId_;
    uint32_t voiceControlId_ = 0;
    int32_t stopRequested_ = 0;
    uint32_t preparing_ = 0;
    uint32_t playing_ = 0;
    uint32_t errors_ = 0;

private:
    KelAuModacControl* _findOrMakeControl(const char* name, float value, int32_t* made);
    void _refreshControlReferences(KelAuModacControl* control, const char* name);
    void _unlinkControl(KelAuModacControl* control);

    _kelheap_struct* modacHeap_ = nullptr;
    KelAuModacGroup* modacGroup_ = nullptr;
    KelAuModacControl* controls_ = nullptr;
};
