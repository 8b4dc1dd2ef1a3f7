// One playing voice's signal chain on the render side: the decoder's input
// ring fed from the voice's chunks, the decoder, per-channel sample rings and
// the blocks source, envelope, filter, rate converter, predelay, pause and
// switch, whose switch the pre mixer pulls as the voice's block.
#pragma once
#include <cstdint>

#include "middleware/audio/kel_kdxdec.h"
#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_envelope.h"
#include "middleware/audio/kelsr_ratecnv.h"
#include "middleware/audio/kelsr_vocblocks.h"
#include "middleware/base/kel_sj.h"
#include "middleware/fs/kelfs_list.h"

class KelSrObjSlave;

// Reads one block per pull from the per-channel sample rings, after running
// its pull callback (the core, which feeds and runs the decoder).
class KelSrSourceSj : public KelSrBlock {
public:
    enum SampleType { SAMPLE_FLOAT32 = 0, SAMPLE_INT16 = 1 };
    typedef void (*PullCallback)(void* user, KelSrBusData* data);

    KelSrSourceSj(_kelheap_struct* heap, SampleType type, uint32_t channels, KelSjObj* const* rings,
                  PullCallback callback, void* user);
    void Execute(KelSrBusData* out) override;
    uint32_t GetNumPlayedSamples() const { return played_; }

private:
    SampleType type_;
    uint32_t channels_;
    KelSjObj* rings_[KelSr::NUM_LINES] = {};
    PullCallback callback_;
    void* user_;
    uint32_t played_ = 0;
};

class KelSrVocCore : public KelAllocator, public KelListItem {
public:
    typedef int32_t Status;
    typedef void (*NotifyCallback)(void* user, uint32_t channels, uint32_t samples);
    enum { MAX_CHANNELS = 8 };
    static constexpr float PITCH_MAX = 4800.0f;

    // Null when the format has no decoder here (only 0 KDX and 2 LPCM) or
    // memory runs out; nothing is left allocated then.
    static KelSrVocCore* Create(KelSrObjSlave* slave, _kelheap_struct* heap, const char* name, uint32_t channels,
                                float samplingRate, KelSjObj* input, uint32_t index, Status* statusTarget,
                                uint32_t format);
    // The work buffer's share for the core; 0 (reported) for other formats.
    static uint32_t GetRequiredMemorySize(uint32_t channels, uint32_t format);
    void Destroy();
    virtual ~KelSrVocCore() {}

    void Start();
    void Release();
    void Stop();
    void Pause(int32_t on);
    int32_t IsPaused() const;
    void SetNotifyCallback(NotifyCallback callback, void* user);
    int32_t GetStatus() const { return status_; }

    // Volume and sends ramp while playing and not paused, else apply at once.
    void SetVolume(float v);
    // Cents, clamped to +-4800; the converter's ratio is kept within 1/128..128.
    void SetPitch(float cents);
    // Times in milliseconds at the data's rate (truncated to samples).
    void SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain);
    // Values 0 to 1 mapped to 24 Hz .. 24000 Hz; (0, 1) switches the filter off.
    void SetFilterCutOff(float low, float high);
    void SetDrySendLevel(uint32_t output, float level);
    void SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float level);
    void SetWetSendLevel(uint32_t index, float level);
    // Takes effect at the next Start.
    void SetPredelayTime(float ms);
    uint32_t GetNumRemainingSamples() const;
    uint32_t GetNumPlayedSamples() const;

    static void CallbackFromSourceSj(void* core, KelSrBusData* data);
    void Execute(KelSrBusData* data);

    int32_t GetVoiceBlockIndex() const { return voiceBlockIndex_; }
    KelSrEnvelopeGenerator& GetEnvelopeGenerator() { return eg_; }
    KelSrFilter& GetFilter() { return filter_; }
    KelSrRateConverter& GetRateConverter() { return converter_; }
    KelSrPredelay& GetPredelay() { return predelay_; }
    KelAcDecoder* GetDecoder() const { return decoder_; }
    KelSrSourceSj* GetSource() const { return source_; }
    KelSrVccSwitch* GetSwitch() const { return switch_; }
    KelSjObj* GetSampleRing(uint32_t c) const { return c < MAX_CHANNELS ? rings_[c] : nullptr; }

private:
    KelSrVocCore(KelSrObjSlave* slave, _kelheap_struct* heap, const char* name, uint32_t channels, float rate,
                 KelSjObj* input, uint32_t index, Status* statusTarget, uint32_t format);
    int32_t CreateSubBlocks();
    void DestroySubBlocks();
    void _applyPitch();
    int32_t _isLive() const;

    _kelheap_struct* heap_;
    Status status_ = 0;
    uint32_t channels_;
    float samplingRate_;
    float envelope_[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    KelSrObjSlave* slave_;
    const char* name_;
    NotifyCallback notify_ = nullptr;
    void* notifyUser_ = nullptr;
    KelSjObj* input_;
    KelSjObj* rings_[MAX_CHANNELS] = {};
    KelAcDecoder* decoder_ = nullptr;
    KelSrSourceSj* source_ = nullptr;
    KelSrBus* sourceBus_ = nullptr;
    KelSrEnvelopeGenerator eg_;
    KelSrBus* egBus_ = nullptr;
    KelSrFilter filter_;
    KelSrBus* filterBus_ = nullptr;
    KelSrRateConverter converter_;
    KelSrBus* converterBus_ = nullptr;
    KelSrPredelay predelay_;
    KelSrBus* predelayBus_ = nullptr;
    KelSrVccPause pause_;
    KelSrBus* pauseBus_ = nullptr;
    KelSrVccSwitch* switch_ = nullptr;
    float baseRatio_;
    float pitchFactor_ = 1.0f;
    int32_t voiceBlockIndex_ = -1;
    Status* statusTarget_;
    uint32_t index_;
    uint32_t format_;
};

// Owns the decoder's input ring and the core; copies arriving sound data from
// the slave register's chunk joint into that ring before every decode.
class KelSrVoiceCoreSj : public KelAllocator {
public:
    static KelSrVoiceCoreSj* Create(KelSrObjSlave* slave, _kelheap_struct* heap, KelSjObj* input, uint32_t channels,
                                    float samplingRate, uint32_t index, KelSrVocCore::Status* statusTarget,
                                    uint32_t format, uint32_t streamFlag);
    static uint32_t CalcSjBufferSize(uint32_t channels, uint32_t format);
    static uint32_t CalcSjExtraSize(uint32_t channels, uint32_t format);
    static uint32_t GetRequiredMemorySize(uint32_t channels, uint32_t format);
    virtual void Destroy();
    virtual ~KelSrVoiceCoreSj() {}

    KelSrVocCore* GetVocCore() const { return core_; }
    KelSjObj* GetInputSj() const { return input_; }
    KelSjObj* GetInputRing() const { return ring_; }

private:
    KelSrVoiceCoreSj() = default;
    friend void kelsr_voicereg_slave_cpydata(void* object, uint32_t channels, uint32_t samples);

    KelSjObj* input_ = nullptr;
    KelSjObj* ring_ = nullptr;
    KelSrVocCore* core_ = nullptr;
};

// Moves as much waiting data from the input joint into the decoder ring as
// fits (two runs cover data and free space that wrap); the counts are unused.
void kelsr_voicereg_slave_cpydata(void* object, uint32_t channels, uint32_t samples);
