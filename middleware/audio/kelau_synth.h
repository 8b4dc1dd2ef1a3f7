// Synths: the tree a cue plays. Each synth applies its MODACs and its own
// parameters to a copy of the packet it is given; primitive synths hand the
// result to the voice manager, complex synths play all of their children or
// choose one at random, in sequence or at random without repeating.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCueSheetLoc;
class KelAuModacControl;
class KelAuModacGroup;

// How many voices one player's current cue has started under a synth.
class KelAuSynthNumControlVoices : public KelAllocator, public KelListItem {
public:
    // Null (reported) when the memory is short.
    static KelAuSynthNumControlVoices* Create(_kelheap_struct* heap, uint32_t playerId, uint32_t controlId);
    void Destroy() { delete this; }
    uint32_t CountUpControlVoices() { return ++count; }
    uint32_t CountDownControlVoices() { return count > 0 ? --count : 0; }

    uint32_t playerId;
    uint32_t count = 0;
    uint32_t controlId;

private:
    KelAuSynthNumControlVoices(uint32_t player, uint32_t control) : playerId(player), controlId(control) {}
};

class KelAuSynth : public KelAllocator, public KelListItem {
public:
    enum Kind { KIND_PRIMITIVE = 0, KIND_COMPLEX = 1 };
    enum { MAX_MODACS = 8, MAX_DEPTH = 32 };
    struct ConfigParameter {
        _kelheap_struct* heap;
        KelAuCueSheetLoc* sheet;
        const KelAuTblSynItem* row;
        KelAuSynth* parent;
    };

    // A primitive (synth type 0) or complex (1) synth with its children;
    // null (reported) when any part of the tree cannot be built.
    static KelAuSynth* Create(const ConfigParameter& config);
    // The first synth gets 1; after 0xFFFFFFFE the counter restarts at 0.
    static uint32_t GenerateSynthId();

    virtual void Destroy();
    // Turns the packet into voices; the answer is the synth's played result.
    virtual int32_t Play(const KelAuVoiceParameterPacket* packet) = 0;
    // Pushes changed parameters to the voices, starting or releasing those a
    // MODAC gate opens or closes.
    virtual void FlushVoiceParameters(const KelAuVoiceParameterPacket* packet) = 0;
    virtual int32_t IsExistControlName(const char* name);
    virtual const char* GetControlNamePointer(const char* name);
    virtual void Stop(const KelAuVoiceParameterPacket* packet) = 0;
    virtual void Execute() {}
    virtual void Reset() = 0;
    // Volume values multiply, the others add, own group first.
    virtual float GetModacParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                         int32_t* found);
    virtual KelAuSynth* SearchSynthById(uint32_t id) = 0;
    virtual uint32_t GetNumTotalSamples() = 0;
    virtual ~KelAuSynth() {}

    void CountDownControlVoices(uint32_t playerId, uint32_t controlId);
    // A record of the player and control id with a count above 0 exists.
    int32_t IsPlayingControlVoice(uint32_t playerId, uint32_t controlId) const;

    const char* GetName() const { return name_; }
    int32_t GetKind() const { return kind_; }
    uint32_t GetSynthId() const { return synthId_; }
    KelAuSynth* GetParent() const { return parent_; }
    int32_t GetPlayedFlag() const { return played_; }
    const KelAuVoiceParameterPacket& GetPacket() const { return packet_; }
    const KelAuVoiceParameter& GetOwnParameters() const { return own_; }
    KelAuModacGroup* GetModacGroup() const { return modacGroup_; }

protected:
    KelAuSynth(_kelheap_struct* heap, int32_t kind);
    virtual int32_t Initialize(const ConfigParameter& config);
    virtual void Finalize();
    virtual void SetupVoiceParameterPacket() = 0;

    // Copy, MODACs for play, own parameters, control voices: 0 when the
    // gate keeps the voice closed, else 1.
    int32_t _playCommon(const KelAuVoiceParameterPacket* packet);
    // Copy, MODACs for update, own parameters: 0 parameters only, 1 the
    // voice must sound, 2 it must go.
    int32_t _flushCommon(const KelAuVoiceParameterPacket* packet);
    void SetUpControlVoices();
    void CountUpControlVoices();
    KelAuVoiceManager* _voiceManager() const;
    uint32_t _playerId() const;
    uint32_t _controlId() const;

    _kelheap_struct* heap_;
    const char* name_ = nullptr;
    int32_t kind_;
    int32_t played_ = 0;
    KelAuVoiceParameterPacket packet_;
    KelAuVoiceParameter own_;
    uint32_t synthId_;
    KelAuModacGroup* modacGroup_ = nullptr;
    KelAuSynth* parent_ = nullptr;
    KelListItem* controlVoices_ = nullptr;
};

class KelAuSynthPrimitive : public KelAuSynth {
public:
    static KelAuSynthPrimitive* Create(const ConfigParameter& config);
    int32_t Play(const KelAuVoiceParameterPacket* packet) override;
    void FlushVoiceParameters(const KelAuVoiceParameterPacket* packet) override;
    void Stop(const KelAuVoiceParameterPacket* packet) override;
    void Reset() override {}
    KelAuSynth* SearchSynthById(uint32_t id) override;
    uint32_t GetNumTotalSamples() override { return numSamples_; }
    ~KelAuSynthPrimitive() override {}

protected:
    int32_t Initialize(const ConfigParameter& config) override;
    void SetupVoiceParameterPacket() override;

private:
    explicit KelAuSynthPrimitive(_kelheap_struct* heap) : KelAuSynth(heap, KIND_PRIMITIVE) {}
    uint32_t numSamples_ = 0;
};

class KelAuSynthComplex : public KelAuSynth {
public:
    enum PlayType { PLAY_POLYPHONIC = 0, PLAY_RANDOM = 1, PLAY_SEQUENTIAL = 2, PLAY_RANDOM_NO_REPEAT = 3 };
    static KelAuSynthComplex* Create(const ConfigParameter& config);
    int32_t Play(const KelAuVoiceParameterPacket* packet) override;
    void FlushVoiceParameters(const KelAuVoiceParameterPacket* packet) override;
    int32_t IsExistControlName(const char* name) override;
    const char* GetControlNamePointer(const char* name) override;
    void Stop(const KelAuVoiceParameterPacket* packet) override;
    void Reset() override { current_ = -1; }
    float GetModacParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                 int32_t* found) override;
    KelAuSynth* SearchSynthById(uint32_t id) override;
    uint32_t GetNumTotalSamples() override;
    ~KelAuSynthComplex() override {}

    uint32_t GetPlayType() const { return playType_; }
    uint32_t GetNumChildren() const { return numChildren_; }
    KelAuSynth* GetChild(uint32_t index) const;
    int16_t GetCurrentChild() const { return current_; }

protected:
    int32_t Initialize(const ConfigParameter& config) override;
    void Finalize() override;
    void SetupVoiceParameterPacket() override;

private:
    explicit KelAuSynthComplex(_kelheap_struct* heap) : KelAuSynth(heap, KIND_COMPLEX) {}
    int32_t _chooseChild();
    KelAuSynth* _currentOrFirst() const;
    void _appendChild(KelAuSynth* child);
    int32_t _depth() const;

    uint32_t playType_ = 0;
    uint32_t numChildren_ = 0;
    KelListItem* childHead_ = nullptr;
    KelListItem* childTail_ = nullptr;
    int16_t current_ = -1;
    uint32_t maxSamples_ = 0;
};
