// Cue players: play one cue at a time on an audio object. The voice parameter
// packet carries the caller's settings down the synth tree to the voices; the
// player follows its voices' statuses through the counts they report.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCue;
class KelAuCueLoc;
class KelAuCueSheet;
class KelAuCueSheetLoc;
class KelAuObj;
class KelAuObjLoc;
class KelAuPlayerLoc;
class KelAuModacControl;
class KelAuModacGroup;
class KelAuModacPattern;
class KelAuSynth;
class KelAuVoiceManager;
class KelSrObjMaster;

// The mapping x -> gain * x + offset.
struct KelAuPair {
    // Code elsewhere fills this struct by position, as in {row->pitch, 1.0f}, so offset has to
    // stay before gain. Swapping the two members would still compile and silently exchange the
    // values.
    float offset;
    float gain;
};

// The part of the packet that a voice reads.
struct KelAuVoiceParameter {
    // For a streamed source the primitive synth fills in only the file name, format, channels and
    // sampling rate; dataBase and dataSize then stay zero.
    uint32_t sourceKind;  // 0 memory, 1 streamed from a file
    uint32_t format;
    uintptr_t dataBase;  // added to the data address
    uint32_t reserved;
    uint32_t dataSize;
    const void* dataAddress;  // a streamed element's file name
    uint32_t channels;
    float samplingRate;
    // Pairs nest on the way down the tree: the values already in the packet are the outer mapping,
    // and a synth's own pair is applied inside it.
    KelAuPair volume;
    KelAuPair pitch;
    KelAuPair predelay;
    float envelope[6];  // delay, attack, hold, decay, release, sustain
    KelAuFilterRecord filter2;
    // Within each pair, element 0 is the offset and element 1 the gain. The low cutoff combines
    // like an ordinary pair, while the high one combines by its distance from 1.0.
    KelAuFilterRecord filterLowHigh;  // pair 0 low cutoff, pair 1 high cutoff
    uint32_t refusalFlag;
    const char* voiceLimitGroupName;
    // Summed rather than replaced: the primitive synth adds its own priority to what the packet
    // brings. A complex synth's setup adds nothing here.
    int32_t priority;
    float priorityChangeDelay;  // milliseconds
    int8_t priorityChangeAmount;
    // Looked up in the cue sheet by group name when the synth is built. The primitive synth
    // overwrites both the name and the maximum, so values set higher up do not reach the voice.
    uint32_t voiceLimitGroupMax;
    // Only the value 1 makes the gate count. A synth then starts voices while modacGateValue is
    // nonzero, and a later flush can start or end them as the gate value changes.
    uint32_t modacGateOn;
    float drySendOffset[8];
    float drySendGain[8];
    // The synths' setup steps leave the per-channel pairs alone, unlike drySendOffset and
    // drySendGain, into which the primitive synth folds its own levels.
    float drySendEachChannelOffset[8][8];  // [source channel][output]
    float drySendEachChannelGain[8][8];
    // The first setter wins for each name separately, tracked by MORE_SET_SEND_NAME_0 and
    // MORE_SET_SEND_NAME_1. The primitive synth supplies its own name only where the bit is still
    // clear.
    const char* sendName[2];
    float wetSendOffset[8];
    float wetSendGain[8];
    const char* sendName2;
    const char* wetSendName[8];
    KelAuPair pan3dVolume;
    KelAuPair pan3dAngle;     // degrees
    KelAuPair pan3dDistance;  // interior distance
    uint32_t autoLoop;
    // Compared with exactly 0.0f, so any other value, however small or even negative, counts as an
    // open gate.
    float modacGateValue;
    uint32_t pause;
    KelAuCueSheet* cueSheet;
    // Written by the primitive synth with its own name, so a voice sees the leaf that started it
    // and not the complex synths above.
    const char* synthName;
    // Zero means that no sync group has been taken yet. The outermost polyphonic synth takes an id
    // and passes it down; nested polyphonic synths find it nonzero and join that group instead of
    // taking another.
    uint32_t syncId;
    // The synths get the voice manager, player id and voice control id through this pointer. When
    // it is null they use no manager and the id 0 for both, so no voice starts.
    KelAuPlayerLoc* player;
};

// Adds the bookkeeping that the tree needs and a voice does not read. Some settings cannot be
// combined, such as names, the envelope and the source; for these a flag records that a value is
// present, and a synth further down leaves it alone.
struct KelAuVoiceParameterPacket : KelAuVoiceParameter {
    enum {
        // The SET_ bits belong to setFlags and the MORE_SET_ bits to moreSetFlags. Both groups use
        // 0x01 and 0x02, so testing a bit against the wrong byte compiles but reads another
        // setting's flag.
        SET_SOURCE = 0x01,
        SET_ENVELOPE = 0x02,
        SET_GATE_ON = 0x04,
        MORE_SET_PRIORITY_CHANGE_DELAY = 0x01,
        MORE_SET_PRIORITY_CHANGE_AMOUNT = 0x02,
        MORE_SET_SEND_NAME_0 = 0x10,
        MORE_SET_SEND_NAME_1 = 0x20,
        MORE_SET_SEND_NAME_2 = 0x40,
    };
    // SET_SOURCE covers all eight source fields from sourceKind to samplingRate as one block.
    // Whoever sets the bit must have filled in all of them, because the primitive synth then skips
    // the whole block.
    uint8_t setFlags;
    uint32_t refusalFlagSet;
    // Set to 1 when a primitive synth has merged its settings into the packet; a packet that has
    // only passed through complex synths is not marked by them.
    uint32_t filledByPrimitive;
    uint8_t moreSetFlags;
    // One flag per wet send, so a caller can replace the name of send 3 while the other seven
    // still come from the cue sheet. These are the last set-once flags, where kelAuPacket_Copy
    // ends; check its reach before adding a field below.
    uint8_t wetSendNameSet[8];
};

// The user packet's defaults, owned by the given player.
void kelAuPacket_SetDefault(KelAuVoiceParameterPacket* packet, KelAuPlayerLoc* player);
// Copies a packet up to and including its last set-once flag.
void kelAuPacket_Copy(KelAuVoiceParameterPacket* to, const KelAuVoiceParameterPacket* from);

// Eight levels, outputs 0 to 7.
struct KelAuSendLevel {
    float level[8];
};

// The abstract interface that callers hold, implemented by KelAuPlayerLoc. Its operations take a
// KelError by reference, so one error object can be passed through a series of calls.
class KelAuPlayer : public KelAllocator {
public:
    enum StopMode { STOP_MODE_NORMAL = 0, STOP_MODE_IMMEDIATE = 1 };
    // These numbers differ from the voice statuses given to AddVoiceCountEachStatus, where 2, 3
    // and 4 all mean playing and 6 means error. STATUS_STOP also matters to the synths: a gated
    // synth treats a stopped player as a closed gate.
    enum Status { STATUS_STOP = 0, STATUS_PREPARING = 1, STATUS_PLAYING = 2, STATUS_PLAY_END = 3, STATUS_ERROR = 4 };
    struct Parameters {
        // Gain comes before offset here, the reverse of KelAuPair, so these members must be
        // carried over by name and not by a block copy.
        float volumeGain;
        float volumeOffset;
        float pitchGain;
        float pitchOffset;
        float predelayGain;
        float predelayOffset;
    };

    // A player on the object, first in its player list; null (reported) when
    // the memory is short.
    static KelAuPlayer* Create(KelAuObj* object, KelError& error);

    // The order of the virtual functions fixes the table layout, so inserting one in the middle
    // means rebuilding all code that calls through this interface.
    virtual void Destroy(KelError& error) = 0;
    virtual int32_t GetStatus(KelError& error) = 0;
    virtual void SetCue(const char* cueName, KelError& error) = 0;
    virtual void SetCue(const char* cueName, KelAuCueSheet* sheet, KelError& error) = 0;
    virtual void SetCue(KelAuCue* cue, KelError& error) = 0;
    virtual void SetCueById(uint32_t id, KelError& error) = 0;
    virtual void SetCueById(uint32_t id, KelAuCueSheet* sheet, KelError& error) = 0;
    virtual void SetCueByIndex(int32_t index, KelError& error) = 0;
    virtual void SetCueByIndex(int32_t index, KelAuCueSheet* sheet, KelError& error) = 0;
    virtual void ReleaseCue(KelError& error) = 0;
    virtual void ResetParameters(KelError& error) = 0;
    virtual void ResetCueParameters(KelError& error) = 0;
    virtual void Play(KelError& error) = 0;
    virtual void Update(KelError& error) = 0;
    virtual void Stop(KelError& error) = 0;
    virtual void Stop(StopMode mode, KelError& error) = 0;
    virtual void Pause(int32_t sw, KelError& error) = 0;
    virtual int32_t IsPaused(KelError& error) = 0;
    virtual void SetVolume(float volume, KelError& error) = 0;
    virtual void SetVolume(float offset, float gain, KelError& error) = 0;
    virtual void SetPitch(float cents, KelError& error) = 0;
    virtual void SetPitch(float offset, float gain, KelError& error) = 0;
    // Takes one low and one high cutoff, while SetFilterCutoffLow and SetFilterCutoffHigh take an
    // offset and a gain. All three accept two floats, so a mix-up compiles without a warning.
    virtual void SetFilterCutoffFrequency(float low, float high, KelError& error) = 0;
    virtual void SetFilterCutoffLow(float offset, float gain, KelError& error) = 0;
    virtual void SetFilterCutoffHigh(float offset, float gain, KelError& error) = 0;
    virtual void SetDrySendLevel(const KelAuSendLevel& levels, KelError& error) = 0;
    virtual void SetDrySendLevel(const KelAuSendLevel& levels, const KelAuSendLevel& gains, KelError& error) = 0;
    virtual void SetDrySendLevel(uint32_t output, float level, KelError& error) = 0;
    virtual void SetDrySendLevel(uint32_t output, float offset, float gain, KelError& error) = 0;
    virtual void SetWetSendLevel(uint32_t index, float level, KelError& error) = 0;
    virtual void SetWetSendLevel(uint32_t index, float offset, float gain, KelError& error) = 0;
    virtual void SetPan3dAngle(float offset, float gain, KelError& error) = 0;
    virtual void SetPan3dInteriorDistance(float offset, float gain, KelError& error) = 0;
    virtual void SetPan3dVolume(float offset, float gain, KelError& error) = 0;
    virtual void SetModac(const char* controlName, float value, KelError& error) = 0;
    virtual void SetModacRandomRange(const char* controlName, float offset, float gain, KelError& error) = 0;
    virtual float GetModacValue(const char* controlName, uint32_t graphType, KelError& error) = 0;
    virtual int32_t AttachModac(const char* patternName, uint32_t slot, KelError& error) = 0;
    virtual int32_t DetachModac(uint32_t slot, KelError& error) = 0;
    virtual const char* GetCueName(KelError& error) = 0;
    virtual const char* GetSynthName(KelError& error) = 0;
    virtual uint32_t GetCueId(KelError& error) = 0;
    virtual const char* GetUserData(KelError& error) = 0;
    virtual void SetAutoLoop(int32_t sw, KelError& error) = 0;
    virtual int32_t GetAutoLoop(KelError& error) = 0;
    virtual float GetBufferedTime(KelError& error) = 0;
    virtual uint32_t GetNumPlayedSamples(KelError& error) = 0;
    virtual void SetParameters(const Parameters& parameters, KelError& error) = 0;
    // Virtual so that deleting through a KelAuPlayer pointer also runs the implementation's
    // destructor and its list item base's.
    virtual ~KelAuPlayer() {}
    virtual void SetDrySendLevelEachChannel(uint32_t channel, const KelAuSendLevel& levels,
                                            const KelAuSendLevel& gains, KelError& error) = 0;
    virtual void SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float offset, float gain,
                                            KelError& error) = 0;
    virtual void SetOutput(uint32_t output, KelError& error) = 0;
    virtual void SetOutputLevel(uint32_t output, float level, KelError& error) = 0;
};

void KelAuPlayer_SetDrySendLevelEachChannel(KelAuPlayer* player, uint32_t channel, const KelAuSendLevel& levels,
                                            const KelAuSendLevel& gains, KelError& error);
void KelAuPlayer_SetDrySendLevelEachChannel(KelAuPlayer* player, uint32_t channel, uint32_t output, float offset,
                                            float gain, KelError& error);

// KelListItem is the second base, so a list item's address differs from its player's. Going from a
// list entry back to the player needs a static_cast from KelListItem*; a cast through void* would
// give a wrong pointer.
class KelAuPlayerLoc : public KelAuPlayer, public KelListItem {
public:
    enum { MODAC_SLOTS = 8 };

    // A player of the object (Create links it); without an object the player
    // plays nothing and only follows the voice counts reported to it.
    explicit KelAuPlayerLoc(KelAuObj* object = nullptr);
    ~KelAuPlayerLoc() override;
    // Makes the MODAC group; 0 (reported) when it cannot be made.
    int32_t Initialize(uint32_t modacSlots);
    // Stops the voices and waits for them, drops the MODACs and the cue.
    void Finalize();

    void Destroy(KelError& error) override;
    int32_t GetStatus(KelError& error) override;
    // Returns the stored status without working it out again and without an error argument. The
    // synths call this form during a flush to see whether the player has stopped.
    int32_t GetStatus() const { return status_; }
    void SetCue(const char* cueName, KelError& error) override;
    void SetCue(const char* cueName, KelAuCueSheet* sheet, KelError& error) override;
    void SetCue(KelAuCue* cue, KelError& error) override;
    void SetCueById(uint32_t id, KelError& error) override;
    void SetCueById(uint32_t id, KelAuCueSheet* sheet, KelError& error) override;
    void SetCueByIndex(int32_t index, KelError& error) override;
    void SetCueByIndex(int32_t index, KelAuCueSheet* sheet, KelError& error) override;
    void ReleaseCue(KelError& error) override;
    void ResetParameters(KelError& error) override;
    void ResetCueParameters(KelError& error) override;
    void Play(KelError& error) override;
    void Update(KelError& error) override;
    void Stop(KelError& error) override;
    void Stop(StopMode mode, KelError& error) override;
    void Pause(int32_t sw, KelError& error) override;
    int32_t IsPaused(KelError& error) override;
    void SetVolume(float volume, KelError& error) override;
    void SetVolume(float offset, float gain, KelError& error) override;
    void SetPitch(float cents, KelError& error) override;
    void SetPitch(float offset, float gain, KelError& error) override;
    void SetFilterCutoffFrequency(float low, float high, KelError& error) override;
    void SetFilterCutoffLow(float offset, float gain, KelError& error) override;
    void SetFilterCutoffHigh(float offset, float gain, KelError& error) override;
    void SetDrySendLevel(const KelAuSendLevel& levels, KelError& error) override;
    void SetDrySendLevel(const KelAuSendLevel& levels, const KelAuSendLevel& gains, KelError& error) override;
    void SetDrySendLevel(uint32_t output, float level, KelError& error) override;
    void SetDrySendLevel(uint32_t output, float offset, float gain, KelError& error) override;
    void SetWetSendLevel(uint32_t index, float level, KelError& error) override;
    void SetWetSendLevel(uint32_t index, float offset, float gain, KelError& error) override;
    void SetPan3dAngle(float offset, float gain, KelError& error) override;
    void SetPan3dInteriorDistance(float offset, float gain, KelError& error) override;
    void SetPan3dVolume(float offset, float gain, KelError& error) override;
    void SetModac(const char* controlName, float value, KelError& error) override;
    void SetModacRandomRange(const char* controlName, float offset, float gain, KelError& error) override;
    float GetModacValue(const char* controlName, uint32_t graphType, KelError& error) override;
    int32_t AttachModac(const char* patternName, uint32_t slot, KelError& error) override;
    int32_t DetachModac(uint32_t slot, KelError& error) override;
    const char* GetCueName(KelError& error) override;
    const char* GetSynthName(KelError& error) override;
    uint32_t GetCueId(KelError& error) override;
    const char* GetUserData(KelError& error) override;
    void SetAutoLoop(int32_t sw, KelError& error) override;
    int32_t GetAutoLoop(KelError& error) override;
    float GetBufferedTime(KelError& error) override;
    uint32_t GetNumPlayedSamples(KelError& error) override;
    void SetParameters(const Parameters& parameters, KelError& error) override;
    void SetDrySendLevelEachChannel(uint32_t channel, const KelAuSendLevel& levels, const KelAuSendLevel& gains,
                                    KelError& error) override;
    void SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float offset, float gain,
                                    KelError& error) override;
    void SetOutput(uint32_t output, KelError& error) override;
    void SetOutputLevel(uint32_t output, float level, KelError& error) override;

    // The status from the voice counts.
    void Execute();
    // Moves one voice from the count of its old status to that of its new one
    // (1 preparing; 2, 3, 4 playing; 6 error), then updates the status.
    void AddVoiceCountEachStatus(int32_t oldStatus, int32_t newStatus);
    uint32_t GetNumPreparingVoices() const { return preparing_; }
    uint32_t GetNumPlayingVoices() const { return playing_; }
    uint32_t GetNumErrorVoices() const { return errors_; }

    // 1 for the first player, then onwards; after 0xFFFFFFFE it restarts at 0.
    static uint32_t GeneratePlayerId();
    // Advances the process-wide voice control id and keeps the new value.
    void AdvanceVoiceControlId();
    // The synths file their voice counts under this id together with the voice control id, so
    // several players can share one synth without mixing their counts.
    uint32_t GetPlayerId() const { return playerId_; }
    // Tells one start of the player from the next. A voice that ends late still carries the old
    // id, matches no current record and so leaves the new count alone.
    uint32_t GetVoiceControlId() const { return voiceControlId_; }
    // May be null; the primitive synths check for that and then start, change or stop nothing.
    KelAuVoiceManager* GetVoiceManager() const { return voiceManager_; }
    KelSrObjMaster* GetSrObjMaster() const;
    KelAuObjLoc* GetObject() const { return object_; }
    KelAuCueLoc* GetCue() const { return cue_; }
    // The cue's sheet; null without a cue.
    KelAuCueSheetLoc* GetCueSheet() const;
    int32_t CompareCue(const KelAuCue* cue) const;
    int32_t CompareCueSheet(const KelAuCueSheet* sheet) const;
    KelAuSynth* SearchSynthById(uint32_t id) const;
    void SetSyncId(uint32_t id);
    const KelAuVoiceParameterPacket& GetUserPacket() const { return user_; }
    const KelAuVoiceParameterPacket& GetWorkPacket() const { return work_; }

    KelAuModacGroup* GetModacGroup() const { return modacGroup_; }
    // The control of that name; null for a null name or none.
    KelAuModacControl* GetModacControl(const char* name);

private:
    KelAuSynth* _synth() const;
    _kelheap_struct* _heap() const;
    void _setCueFromRow(KelAuCueSheetLoc* sheet, const KelAuTblCueItem* row, KelError& error);
    KelAuModacPattern* _findModacPattern(const char* patternName);
    KelAuModacControl* _controlFor(const char* name, float value, const char* warning);
    void _refreshControlReferences(KelAuModacControl* control, const char* name);
    void _unlinkControl(KelAuModacControl* control);
    // Gives the address of a count rather than its value, so that moving a voice between statuses
    // can change the member in place.
    uint32_t* _countOf(int32_t voiceStatus);
    int32_t _checkIndex(uint32_t index, KelError& error);

    // Null for a player built without an object, which is allowed and only follows reported voice
    // counts. Code that reaches through it has to check first.
    KelAuObjLoc* object_;
    // Null while no cue is set, in which case GetCueSheet returns null as well.
    KelAuCueLoc* cue_ = nullptr;
    KelAuVoiceParameterPacket user_;
    KelAuVoiceParameterPacket work_;
    int32_t status_ = STATUS_STOP;
    KelAuVoiceManager* voiceManager_ = nullptr;
    uint32_t playerId_;
    uint32_t voiceControlId_ = 0;
    // Made by Initialize and not by the constructor, because making it can fail and a constructor
    // has no return value to report that with.
    KelAuModacGroup* modacGroup_ = nullptr;
    KelAuModacControl* controls_ = nullptr;
    int32_t stopRequested_ = 0;
    int32_t played_ = 0;
    // These counts are unsigned, so taking a voice out of a count it was not added to would wrap
    // from 0 to 0xFFFFFFFF. Each reported old status must match the status last reported as new
    // for that voice.
    uint32_t preparing_ = 0;
    uint32_t playing_ = 0;
    uint32_t errors_ = 0;
};
