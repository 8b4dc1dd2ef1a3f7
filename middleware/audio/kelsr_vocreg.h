// Voice registers, API side: the control and parameter blocks shared with the
// render side, the master register that posts commands, parameters and data
// chunks, and the manager that hands registers to voices and queues the
// synchronisation commands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_sj.h"
#include "middleware/fs/kelfs_list.h"

class KelSrVoice;

// Links of the renderer's intrusive lists (head and tail kept by the owner).
void kelSrList_Append(KelListItem*& head, KelListItem*& tail, KelListItem* item);
void kelSrList_Unlink(KelListItem*& head, KelListItem*& tail, KelListItem* item);
// Puts the item first; an item found already linked, or a list with a tail
// but no head, is reported and left as it is (0).
int32_t kelSrList_InsertHead(KelListItem*& head, KelListItem*& tail, KelListItem* item);
// Unlinks the item when it is in the list; a null item is reported.
void kelSrList_Remove(KelListItem*& head, KelListItem*& tail, KelListItem* item);

// Common base of both sides of a voice register. The master passes owns = 1 and the slave passes
// owns = 0; the slave is then pointed at the master's blocks through SetComponentAddresses, so
// both sides read and write the same control and parameter memory.
class KelSrVoiceReg : public KelAllocator {
public:
    // Bit flags gathered in ControlInfo::command, so several can be posted for one pass. The slave
    // acts on discard first, then pause or resume, then play, release or stop, and finally update,
    // after which it zeroes the whole word. Release wins over stop when both are set, and pause
    // wins over resume.
    enum Command {
        COMMAND_PLAY = 1,
        COMMAND_RELEASE = 2,
        COMMAND_STOP = 4,
        COMMAND_PAUSE = 8,
        COMMAND_RESUME = 16,
        COMMAND_UPDATE = 32,
        COMMAND_PARAMS = 64,
        COMMAND_DISCARD = 128,
    };
    // Written by the slave. Play gives STARTED, data waiting in the input joint gives DATA, and
    // PLAYING follows once any synchronisation group is in step. A voice that ends or cannot be
    // built gives STOPPED; a discarded one goes back to IDLE.
    enum Status { STATUS_IDLE = 0, STATUS_STOPPED = 1, STATUS_STARTED = 2, STATUS_DATA = 3, STATUS_PLAYING = 4 };
    enum { RING_SLOTS = 4 };

    // Block shared by both sides. The master posts commands and fills the put ring; the slave
    // empties it, fills the return ring and reports status and counters. A ring slot whose start
    // is 0 is empty, so that field decides who may write the slot next.
    struct ControlInfo {
        uint32_t status;
        uint32_t command;
        uintptr_t putStart[RING_SLOTS];
        uint32_t putSize[RING_SLOTS];
        // Consumed chunks on their way back to the master; the slave merges a chunk into its
        // current slot when the two are adjacent in memory.
        uintptr_t returnStart[RING_SLOTS];
        uint32_t returnSize[RING_SLOTS];
        uint32_t putCount;     // 1 + steps the writer is ahead
        // 1 + steps the slave is ahead of the master in the return ring. The slave stops stepping
        // at 4, so three steps can be outstanding.
        uint32_t returnCount;
        // The division truncates: 3 bytes waiting are reported as 0, and the slave then keeps the
        // status at STARTED.
        uint32_t remaining;    // bytes in the slave's input joint / 4
        uint32_t played;
        // Work buffer on which the slave builds its heap, input joint and voice core when it
        // plays; 0 makes the play command end in STOPPED.
        uintptr_t bufferAddress;
        uint32_t bufferSize;
    };
    // Settings written by the master and read by the slave. Channels, sampling rate, format,
    // stream flag and sync id are read when a play command builds the core; levels, pitch,
    // envelope and filter are also passed on by an update command.
    struct Parameters {
        uint32_t channels;
        float samplingRate;
        float volume;
        float pitch;
        float predelay;
        float envelope[6];  // delay, attack, hold, decay, release, sustain
        uint32_t reserved11;
        float lowCutOff;
        uint32_t reserved13;
        float highCutOff;
        uint32_t reserved15[4];
        float drySend[8];
        // First index is the source channel, second the output.
        float drySendEachChannel[8][8];
        float wetSend[8];
        uint32_t format;
        uint32_t streamFlag;
        int32_t priority;
        // 0 means the voice starts without a synchronisation group.
        uint32_t syncId;
        uint32_t reserved103;
    };
    // The three pointers a slave register needs to look at its master's memory; the managers
    // exchange them as an array with one entry for each register.
    struct ComponentAddresses {
        ControlInfo* control;
        Parameters* parameters;
        unsigned char* buffer;
    };

    static KelSrVoiceReg* Create(_kelheap_struct* heap, uint32_t channels, int32_t owns);
    static uint32_t GetControlInfoSize() { return sizeof(ControlInfo); }
    static uint32_t GetParametersSize() { return sizeof(Parameters); }
    static uint32_t GetRequiredMemorySize(int32_t alignment);

    virtual void Destroy();
    // Read from the shared control block, so the control block must be in place before this is
    // called.
    virtual unsigned char* GetBufferAddress() const { return (unsigned char*)control_->bufferAddress; }
    virtual ~KelSrVoiceReg() {}
    virtual int32_t Initialize();
    virtual void Finalize();
    virtual int32_t GetAlignment() const { return 4; }

    int32_t AllocateBuffer(_kelheap_struct* heap, uint32_t size);
    int32_t ReallocateBuffer(_kelheap_struct* heap, uint32_t size);
    void FreeBuffer();
    uint32_t GetBufferSize() const { return control_->bufferSize; }
    ControlInfo* GetControlInfoAddress() const { return control_; }
    Parameters* GetParametersAddress() const { return params_; }
    void GetComponentAddresses(ComponentAddresses* out) const;
    // A non-owning register looks at another register's blocks.
    void SetComponentAddresses(const ComponentAddresses& in);

protected:
    KelSrVoiceReg(_kelheap_struct* heap, uint32_t channels, int32_t owns)
        : heap_(heap), owns_(owns), channels_(channels)
    {
    }

    _kelheap_struct* heap_;
    _kelheap_struct* bufferHeap_ = nullptr;
    // 1 for a register with its own blocks, 0 for one looking at another's.
    int32_t owns_;
    ControlInfo* control_ = nullptr;
    Parameters* params_ = nullptr;
    unsigned char* buffer_ = nullptr;
    uint32_t channels_;
};
// Two words, four ring arrays of four words and six single words make 2 + 16 + 6 = 24.
// Pointer-sized fields widen on other targets, hence the condition on pointer size.
static_assert(sizeof(void*) != 4 || sizeof(KelSrVoiceReg::ControlInfo) == 96, "control block is 24 words");
// This block holds no pointer-sized field, so its layout is checked on every target.
static_assert(sizeof(KelSrVoiceReg::Parameters) == 416, "parameter block is 104 words");
static_assert(offsetof(KelSrVoiceReg::Parameters, drySendEachChannel) == 27 * 4, "per-channel sends at word 27");
static_assert(offsetof(KelSrVoiceReg::Parameters, wetSend) == 91 * 4, "wet sends at word 91");
static_assert(offsetof(KelSrVoiceReg::Parameters, format) == 99 * 4, "format at word 99");
static_assert(offsetof(KelSrVoiceReg::Parameters, syncId) == 102 * 4, "sync id at word 102");
static_assert(sizeof(void*) != 4 || offsetof(KelSrVoiceReg::ControlInfo, putCount) == 18 * 4, "occupancy at 18");
static_assert(sizeof(void*) != 4 || offsetof(KelSrVoiceReg::ControlInfo, bufferAddress) == 22 * 4, "buffer at 22");

// The register a voice works with. It is also a list item, so the manager can link it into its
// lists without allocating a node.
class KelSrVoiceRegMaster : public KelSrVoiceReg, public KelListItem {
public:
    static KelSrVoiceRegMaster* Create(_kelheap_struct* heap, uint32_t channels);
    static uint32_t GetRequiredMemorySize();
    int32_t Initialize() override;
    ~KelSrVoiceRegMaster() override {}

    void Clear();
    void ReleaseConnectionSrVoice();
    void SetCommandStatus(uint32_t command, int32_t on);
    void Play();
    void Release();
    void Stop();
    // The setters below only write the shared block; a core that is already running takes the new
    // values when the slave sees this command. A play command passes them on by itself.
    void Update() { SetCommandStatus(COMMAND_UPDATE, 1); }
    void Pause(int32_t pause);
    void DiscardFirst() { SetCommandStatus(COMMAND_DISCARD, 1); }

    void SetCreateParams(uint32_t channels, float samplingRate);
    void SetVolume(float v) { params_->volume = v; }
    void SetPitch(float cents) { params_->pitch = cents; }
    void SetPredelayTime(float ms) { params_->predelay = ms; }
    void SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain);
    void SetFilterCutOff(float low, float high);
    // The output must be below 8, the size of the array.
    void SetDrySendLevel(uint32_t output, float level) { params_->drySend[output] = level; }
    // Both indices must be below 8. Channel 1, output 2 lands in element 1 * 8 + 2 = 10 of the
    // table.
    void SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float level)
    {
        params_->drySendEachChannel[channel][output] = level;
    }
    // The index must be below 8; the slave passes entries 0 and 1 on to the core.
    void SetWetSendLevel(uint32_t index, float level) { params_->wetSend[index] = level; }
    void SetFormat(uint32_t format) { params_->format = format; }
    void SetStreamFlag(uint32_t flag) { params_->streamFlag = flag; }
    void SetPriority(int32_t priority);
    // Must be set before play is posted, because the slave looks the group up while it builds the
    // core.
    void SetSyncId(uint32_t id) { params_->syncId = id; }

    uint32_t GetStatus() const { return control_->status; }
    int32_t GetPriority() const { return priority_; }
    const char* GetSynthName() const { return synthName_; }
    // Keeps the pointer and not a copy, so the text must outlive its use by this register.
    void SetSynthName(const char* name) { synthName_ = name; }
    // Asking for id 0 matches a register that has no synchronisation group.
    int32_t IsUsingSync(uint32_t id) const { return params_->syncId == id ? 1 : 0; }
    // Counts units of four bytes in the slave's input joint, as of its last pass with a work heap.
    // Chunks still in the put ring are not included.
    uint32_t GetNumRemainingSamples() const { return control_->remaining; }
    uint32_t GetNumPlayedSamples() const { return control_->played; }
    uint32_t GetNumPutSamples() const;

    void SetStreamJoint(KelSjObj* sj) { sj_ = sj; }
    void SetVoice(KelSrVoice* voice) { voice_ = voice; }
    KelSrVoice* GetVoice() const { return voice_; }
    // Moves consumed chunks back to the joint and waiting data into the put ring.
    void Execute();

    // Set while a released register's buffer still holds the render side's chain.
    int32_t bufferPending = 0;

private:
    KelSrVoiceRegMaster(_kelheap_struct* heap, uint32_t channels) : KelSrVoiceReg(heap, channels, 1) {}

    KelSjObj* sj_ = nullptr;
    KelSrVoice* voice_ = nullptr;
    int32_t priority_ = 0;
    // The master's own ring positions. They have to restart together with the slave's, which go
    // back to slot 0 on discard; otherwise the two sides would look at different slots.
    uint32_t putIndex_ = 0;
    uint32_t returnIndex_ = 0;
    const char* synthName_ = nullptr;
};

// One queued synchronisation request. The slave walks the list through next and marks entries as
// processed without unlinking them; the master frees them afterwards.
struct KelSrVoiceRegManagerCommand {
    KelSrVoiceRegManagerCommand* prev;
    KelSrVoiceRegManagerCommand* next;
    uint32_t zero;
    // Set to 1 by the slave even when the request failed, so no entry is tried twice.
    uint32_t processed;
    uint32_t kind;  // 0 new sync, 1 new sync taking over an existing one, 2 activate
    uint32_t id;
    // Read for kind 1 only: the id of the existing group to take over from.
    uint32_t relatedId;
};
static_assert(sizeof(void*) != 4 || sizeof(KelSrVoiceRegManagerCommand) == 28, "command record is seven words");

// What the voice-limit callback is told when no register is free.
struct KelSrVoiceLimitInformation {
    int32_t kind;  // 1: no voice register
    const char* name1;
    const char* name2;
};
typedef void (*KelSrVoiceLimitCallback)(void* user, const KelSrVoiceLimitInformation* info);

class KelSrVoiceRegManager : public KelAllocator {
public:
    virtual ~KelSrVoiceRegManager() {}
    virtual int32_t GetAlignment() const { return 4; }
};

// Owns the registers and the command queue. It publishes the register addresses and the location
// of its first-command pointer, which is what the slave manager needs to find everything else.
class KelSrVoiceRegManagerMaster : public KelSrVoiceRegManager {
public:
    static KelSrVoiceRegManagerMaster* Create(_kelheap_struct* heap, uint32_t numRegisters, uint32_t channels);
    virtual void Destroy();
    ~KelSrVoiceRegManagerMaster() override {}
    // The work buffer of one register for a voice of these channels and format.
    static uint32_t GetRequiredMemorySize(uint32_t channels, uint32_t format);
    uint32_t GetRequiredMemorySizeForSrVoiceRegMasters() const;

    KelSrVoiceRegMaster* GetFreeVoiceReg(uint32_t channels, uint32_t format);
    KelSrVoiceRegMaster* FindLowPriorityReg(int32_t priority, uint32_t channels, uint32_t format,
                                            const char* synthName);
    void ReleaseVoiceReg(KelSrVoiceRegMaster* reg);
    KelSrVoiceReg::ComponentAddresses* GetAddressesArray() const;
    // Gives the address of the pointer and not its value, so the slave sees a new first command at
    // each pass without being told.
    KelSrVoiceRegManagerCommand** GetFirstCommandAddress();
    uint32_t GetNewSyncId();
    uint32_t GetNewSyncId(uint32_t existing);
    int32_t ActivateSync(uint32_t id);
    // Frees processed commands and buffers the render side has let go.
    void Execute();
    int32_t IsSyncUsing(uint32_t id) const;
    // The id after `current`: 0 is never issued, so 0xFFFFFFFF is followed by 1.
    static uint32_t NextSyncId(uint32_t current) { return current == 0xFFFFFFFFu ? 1 : current + 1; }

    void SetVoiceLimitCallback(KelSrVoiceLimitCallback callback, void* user)
    {
        limitCallback_ = callback;
        limitUser_ = user;
    }
    uint32_t GetNumRegisters() const { return numRegisters_; }
    // Null for an index past the end.
    KelSrVoiceRegMaster* GetRegister(uint32_t i) const { return i < numRegisters_ ? registers_[i] : nullptr; }

protected:
    KelSrVoiceRegManagerMaster(_kelheap_struct* heap, uint32_t n, uint32_t channels)
        : numRegisters_(n), channels_(channels), heap_(heap)
    {
    }
    virtual int32_t Initialize();
    virtual void Finalize();

private:
    uint32_t _generateSyncId();
    int32_t _addCommand(uint32_t kind, uint32_t id, uint32_t related, const char* code);
    int32_t _createRegisters();
    void _reclaimBuffers();

    uint32_t numRegisters_;
    uint32_t channels_;
    KelSrVoiceRegMaster** registers_ = nullptr;
    KelListItem* freeHead_ = nullptr;
    KelListItem* freeTail_ = nullptr;
    KelListItem* usedHead_ = nullptr;
    KelListItem* usedTail_ = nullptr;
    _kelheap_struct* heap_;
    void* regBlock_ = nullptr;
    _kelheap_struct* regHeap_ = nullptr;
    KelSrVoiceReg::ComponentAddresses* addresses_ = nullptr;
    KelSrVoiceRegManagerCommand* commandHead_ = nullptr;
    KelSrVoiceRegManagerCommand* commandTail_ = nullptr;
    // The head as the slave sees it, kept apart from the master's own list head.
    KelSrVoiceRegManagerCommand* firstCommand_ = nullptr;
    // Starts at 1 because a sync id of 0 in the parameters means no group.
    uint32_t nextSyncId_ = 1;
    KelSrVoiceLimitCallback limitCallback_ = nullptr;
    void* limitUser_ = nullptr;
};
