// The software sound renderer under the cue-based audio: owns the voice
// registers, the mixers, the effects and the downmixer, and renders float
// blocks of 128 samples at 48000 Hz whenever the platform's output pulls.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_downmixer.h"
#include "middleware/audio/kelsr_timer.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"

class KelSrObjMaster;
class KelSrObjSlave;
class KelSrBus;

class KelSoundRenderer : public KelAllocator {
public:
    enum MeasureLoadStatus { MEASURE_LOAD_BEGIN = 0, MEASURE_LOAD_END = 1 };
    typedef void (*MeasureLoadCallback)(MeasureLoadStatus status, unsigned int samples);

    // The basic renderer at 48000 Hz with 128 samples per request.
    static KelSoundRenderer* Create(_kelheap_struct* heap, KelError& error);
    virtual void Destroy(KelError& error) = 0;
    virtual void SetMeasureLoadCallback(MeasureLoadCallback callback) = 0;
    virtual ~KelSoundRenderer() {}
};

class KelSoundRendererBasic : public KelSoundRenderer {
public:
    typedef uint32_t DownmixMode;
    struct ConfigParameter {
        float srate;
        uint32_t num_samples_output;
        uint32_t max_voices;
        uint32_t max_voice_channels;
    };

    // 100 voices of at most 2 channels.
    static KelSoundRendererBasic* Create(_kelheap_struct* heap, KelError& error, float srate,
                                         unsigned int num_samples_output);
    // Null with -2 for an invalid configuration (checked in field order:
    // max_voices, max_voice_channels, srate, num_samples_output) or -3 when
    // memory runs out; nothing is left allocated then.
    static KelSoundRendererBasic* Create(_kelheap_struct* heap, const ConfigParameter& config, KelError& error);

    // Fills num_channels buffers (at most 8 carry signal) of num_samples
    // floats with the final mix, one 128-sample block at a time.
    virtual void GetData(unsigned int num_channels, unsigned int num_samples, float** buffers, KelError& error) = 0;
    virtual void SetEchoDelayTime(float ms, KelError& error) = 0;
    virtual void SetEchoGain(float gain, KelError& error) = 0;
    virtual void SetReverbDefaultParameters(KelError& error) = 0;
    virtual void SetReverbPredelayTime(float ms, KelError& error) = 0;
    virtual void SetReverbRoomSize(float roomSize, KelError& error, float spread) = 0;
    virtual void SetReverbFilterCutoffFrequency(float low, float high, KelError& error, float lowSpread,
                                                float highSpread) = 0;
    virtual void SetReverbDecayTime(float ms, KelError& error) = 0;
    virtual void UpdateReverbParameters(KelError& error) = 0;
    virtual KelSrObjMaster* GetSrObjMaster() = 0;
    virtual void SetWetSendMasterSwitch(int sw, KelError& error) = 0;
    virtual int GetWetSendMasterSwitch(KelError& error) = 0;
    virtual void SetDownmixMode(DownmixMode mode, KelError& error) = 0;
    virtual DownmixMode GetDownmixMode(KelError& error) = 0;
};

class KelSoundRendererBasicLoc : public KelSoundRendererBasic {
public:
    static KelSoundRendererBasicLoc* Create(_kelheap_struct* heap, const ConfigParameter& config, KelError& error);

    void Destroy(KelError& error) override;
    void SetMeasureLoadCallback(MeasureLoadCallback callback) override;
    ~KelSoundRendererBasicLoc() override {}
    void GetData(unsigned int num_channels, unsigned int num_samples, float** buffers, KelError& error) override;
    void SetEchoDelayTime(float ms, KelError& error) override;
    void SetEchoGain(float gain, KelError& error) override;
    void SetReverbDefaultParameters(KelError& error) override;
    void SetReverbPredelayTime(float ms, KelError& error) override;
    void SetReverbRoomSize(float roomSize, KelError& error, float spread) override;
    void SetReverbFilterCutoffFrequency(float low, float high, KelError& error, float lowSpread,
                                        float highSpread) override;
    void SetReverbDecayTime(float ms, KelError& error) override;
    void UpdateReverbParameters(KelError& error) override;
    KelSrObjMaster* GetSrObjMaster() override;
    void SetWetSendMasterSwitch(int sw, KelError& error) override;
    int GetWetSendMasterSwitch(KelError& error) override;
    void SetDownmixMode(DownmixMode mode, KelError& error) override;
    DownmixMode GetDownmixMode(KelError& error) override;
    virtual KelSrTimerManager* GetTimerManager();
    virtual int32_t Initialize(_kelheap_struct* heap, _kelheap_struct* slaveHeap, KelError& error);
    virtual void Finalize();

    KelSrObjSlave* GetSrObjSlave() const { return slave_; }
    KelSrDownmixer* GetDownmixer() const { return downmixer_; }

private:
    KelSoundRendererBasicLoc(_kelheap_struct* heap, const ConfigParameter& config)
        : heap_(heap), srate_(config.srate), numSamplesOutput_(config.num_samples_output),
          maxVoices_(config.max_voices), maxVoiceChannels_(config.max_voice_channels)
    {
    }
    int32_t _build(_kelheap_struct* heap, _kelheap_struct* slaveHeap, const char*& failure);

    _kelheap_struct* heap_;
    KelSrObjMaster* master_ = nullptr;
    KelSrObjSlave* slave_ = nullptr;
    float srate_;
    uint32_t numSamplesOutput_;
    uint32_t maxVoices_;
    uint32_t maxVoiceChannels_;
    KelSrBus* outputBus_ = nullptr;
    KelSrBus* preToPost_ = nullptr;
    KelSrDownmixer* downmixer_ = nullptr;
    KelSrBus* postToDownmixer_ = nullptr;
    KelSrTimerManager* timers_ = nullptr;
    MeasureLoadCallback measureLoad_ = nullptr;
};
