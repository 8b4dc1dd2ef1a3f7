#include "middleware/audio/kelsr_basic.h"

#include <cstring>

#include "middleware/audio/kelsr_master_mixer_post.h"
#include "middleware/audio/kelsr_master_mixer_pre.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_vocreg_slave.h"

namespace {
// Holds the master object's main critical section for one setter.
class MainSection {
public:
    explicit MainSection(KelSrObjMaster* m) : m_(m) { m_->EnterCriticalSection(); }
    ~MainSection() { m_->LeaveCriticalSection(); }
    MainSection(const MainSection&) = delete;
    MainSection& operator=(const MainSection&) = delete;

private:
    KelSrObjMaster* m_;
};
}

KelSoundRenderer* KelSoundRenderer::Create(_kelheap_struct* heap, KelError& error)
{
    return KelSoundRendererBasic::Create(heap, error, 48000.0f, 128);
}

KelSoundRendererBasic* KelSoundRendererBasic::Create(_kelheap_struct* heap, KelError& error, float srate,
                                                     unsigned int num_samples_output)
{
    ConfigParameter config;
    config.srate = srate;
    config.num_samples_output = num_samples_output;
    config.max_voices = 100;
    config.max_voice_channels = 2;
    return Create(heap, config, error);
}

KelSoundRendererBasic* KelSoundRendererBasic::Create(_kelheap_struct* heap, const ConfigParameter& config,
                                                     KelError& error)
{
    return KelSoundRendererBasicLoc::Create(heap, config, error);
}

KelSoundRendererBasicLoc* KelSoundRendererBasicLoc::Create(_kelheap_struct* heap, const ConfigParameter& config,
                                                           KelError& error)
{
    error = KEL_ERR_NONE;
    KelSoundRendererBasicLoc* r = new (heap, KEL_HEAP_TYPE_FIX, "KelSrBasic", 4) KelSoundRendererBasicLoc(heap, config);
    if (r == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(0, "E2006082300", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    const char* invalid = nullptr;
    if (config.max_voices == 0)
        invalid = "E2007103000A:Invalid parameter: max_voices";
    else if (config.max_voice_channels < 1 || config.max_voice_channels > 8)
        invalid = "E2007103001A:Invalid parameter: max_voice_channels";
    else if (!(config.srate > 0.0f) || config.srate > 48000.0f)
        invalid = "E2007103004A:Invalid parameter: srate";
    else if (config.num_samples_output == 0)
        invalid = "E2007103005A:Invalid parameter: num_samples_output";
    if (invalid != nullptr) {
        error = KEL_ERR_INVALID_PARAM;
        kelErr_Notify(0, invalid);
        delete r;
        return nullptr;
    }
    if (!r->Initialize(heap, heap, error)) {
        delete r;
        return nullptr;
    }
    return r;
}

int32_t KelSoundRendererBasicLoc::_build(_kelheap_struct* heap, _kelheap_struct* slaveHeap, const char*& failure)
{
    failure = "E2006082301";
    master_ = KelSrObjMaster::Create(heap, "KelSrBasicSrObjMaster");
    if (master_ == nullptr)
        return 0;
    KelSrVoiceRegManagerMaster* masterRegs = KelSrVoiceRegManagerMaster::Create(heap, maxVoices_, maxVoiceChannels_);
    if (masterRegs == nullptr)
        return 0;
    master_->SetVoiceRegManager(masterRegs);
    KelSrMasterMixerPost* post = KelSrMasterMixerPost::Create(heap, "MMIXPOST");
    if (post == nullptr)
        return 0;
    master_->SetPostMixer(post);
    post->AttachEffectBlock(master_->GetDefaultEffector());

    KelSrVoiceReg::ComponentAddresses* addresses = masterRegs->GetAddressesArray();
    KelSrVoiceRegManagerCommand** firstCommand = masterRegs->GetFirstCommandAddress();

    failure = "E2006082302";
    slave_ = KelSrObjSlave::Create(slaveHeap, "KelSrBasicSrObjSlave", srate_);
    if (slave_ == nullptr)
        return 0;
    KelSrVoiceRegManagerSlave* slaveRegs =
        KelSrVoiceRegManagerSlave::Create(slaveHeap, slave_, maxVoices_, maxVoiceChannels_, addresses, firstCommand);
    if (slaveRegs == nullptr)
        return 0;
    slave_->SetVoiceRegManager(slaveRegs);
    KelSrMasterMixerPre* pre = KelSrMasterMixerPre::Create(slaveHeap, "MMIXPRE", maxVoices_, 1);
    if (pre == nullptr)
        return 0;
    slave_->SetPreMixer(pre);

    failure = "E2006082303";
    outputBus_ = KelSrBus::Create(heap);
    if (outputBus_ == nullptr)
        return 0;
    failure = "E06100501";
    downmixer_ = KelSrDownmixer::Create(heap, "KelSrBasicSrDownmixer");
    if (downmixer_ == nullptr)
        return 0;
    failure = "E2006082304";
    preToPost_ = pre->ConnectToOutput(post);
    if (preToPost_ == nullptr)
        return 0;
    failure = "E06100502";
    postToDownmixer_ = post->ConnectToOutput(downmixer_);
    if (postToDownmixer_ == nullptr)
        return 0;
    downmixer_->AddOutputBus(outputBus_);
    failure = "E06103104A";
    timers_ = KelSrTimerManager::Create(heap);
    return timers_ != nullptr;
}

int32_t KelSoundRendererBasicLoc::Initialize(_kelheap_struct* heap, _kelheap_struct* slaveHeap, KelError& error)
{
    const char* failure = nullptr;
    if (_build(heap, slaveHeap, failure))
        return 1;
    error = KEL_ERR_NO_MEMORY;
    kelErr_NotifyGeneric(0, failure, KEL_ERR_NO_MEMORY);
    Finalize();
    return 0;
}

void KelSoundRendererBasicLoc::Finalize()
{
    if (downmixer_ != nullptr && outputBus_ != nullptr)
        downmixer_->DeleteOutputBus(outputBus_);
    KelSrMasterMixerPost* post = master_ != nullptr ? master_->GetPostMixer() : nullptr;
    KelSrMasterMixerPre* pre = slave_ != nullptr ? slave_->GetPreMixer() : nullptr;
    if (master_ != nullptr && slave_ != nullptr) {
        if (preToPost_ != nullptr && pre != nullptr)
            pre->DisconnectFromOutput(post, preToPost_);
        if (postToDownmixer_ != nullptr && post != nullptr)
            post->DisconnectFromOutput(downmixer_, postToDownmixer_);
    }
    preToPost_ = postToDownmixer_ = nullptr;
    if (downmixer_ != nullptr)
        downmixer_->Destroy();
    downmixer_ = nullptr;
    if (outputBus_ != nullptr)
        outputBus_->Destroy();
    outputBus_ = nullptr;
    // The slave side first: its registers look at the master registers'
    // blocks and its voice cores live in their work buffers.
    if (slave_ != nullptr)
        slave_->Destroy();
    slave_ = nullptr;
    if (master_ != nullptr)
        master_->Destroy();
    master_ = nullptr;
    if (timers_ != nullptr)
        timers_->Destroy();
    timers_ = nullptr;
}

void KelSoundRendererBasicLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    Finalize();
    delete this;
}

void KelSoundRendererBasicLoc::SetMeasureLoadCallback(MeasureLoadCallback callback)
{
    MainSection lock(master_);
    measureLoad_ = callback;
}

void KelSoundRendererBasicLoc::GetData(unsigned int num_channels, unsigned int num_samples, float** buffers,
                                       KelError& error)
{
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    error = KEL_ERR_NONE;
    master_->EnterCriticalSection();
    if (measureLoad_ != nullptr)
        measureLoad_(MEASURE_LOAD_BEGIN, 0);
    master_->EnterVoiceCriticalSection();
    slave_->GetVoiceRegManager()->Execute();
    for (unsigned int p = 0; p < num_samples; p += KelSr::NUM_SAMPLES) {
        const unsigned int n = num_samples - p < (unsigned int)KelSr::NUM_SAMPLES ? num_samples - p : (unsigned int)KelSr::NUM_SAMPLES;
        local.data.usedChannels = 0;
        local.data.numSamples = KelSr::NUM_SAMPLES;
        memset(local.data.active, 0, sizeof(local.data.active));
        if (outputBus_->source != nullptr)
            outputBus_->source->Execute(&local.data);
        for (unsigned int c = 0; c < num_channels; c++) {
            if (c < KelSr::NUM_LINES && local.data.active[c])
                memcpy(buffers[c] + p, local.data.channels[c], n * sizeof(float));
            else
                memset(buffers[c] + p, 0, n * sizeof(float));
        }
    }
    timers_->Execute((int32_t)num_samples);
    master_->LeaveVoiceCriticalSection();
    if (measureLoad_ != nullptr)
        measureLoad_(MEASURE_LOAD_END, num_samples);
    master_->LeaveCriticalSection();
}

void KelSoundRendererBasicLoc::SetEchoDelayTime(float ms, KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetEchoDelayTime(ms, error);
}

void KelSoundRendererBasicLoc::SetEchoGain(float gain, KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetEchoGain(gain, error);
}

void KelSoundRendererBasicLoc::SetReverbDefaultParameters(KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetReverbDefaultParameters(error);
}

void KelSoundRendererBasicLoc::SetReverbPredelayTime(float ms, KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetReverbPredelayTime(ms, error);
}

void KelSoundRendererBasicLoc::SetReverbRoomSize(float roomSize, KelError& error, float spread)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetReverbRoomSize(roomSize, error, spread);
}

void KelSoundRendererBasicLoc::SetReverbFilterCutoffFrequency(float low, float high, KelError& error,
                                                              float lowSpread, float highSpread)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetReverbFilterCutoffFrequency(low, high, error, lowSpread, highSpread);
}

void KelSoundRendererBasicLoc::SetReverbDecayTime(float ms, KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->SetReverbDecayTime(ms, error);
}

void KelSoundRendererBasicLoc::UpdateReverbParameters(KelError& error)
{
    MainSection lock(master_);
    master_->GetDefaultEffector()->UpdateReverbParameters(error);
}

KelSrObjMaster* KelSoundRendererBasicLoc::GetSrObjMaster() { return master_; }

KelSrTimerManager* KelSoundRendererBasicLoc::GetTimerManager() { return timers_; }

void KelSoundRendererBasicLoc::SetWetSendMasterSwitch(int sw, KelError& error)
{
    MainSection lock(master_);
    error = KEL_ERR_NONE;
    master_->GetPostMixer()->SetWetSendSwitch(sw);
}

int KelSoundRendererBasicLoc::GetWetSendMasterSwitch(KelError& error)
{
    MainSection lock(master_);
    error = KEL_ERR_NONE;
    return master_->GetPostMixer()->GetWetSendSwitch();
}

void KelSoundRendererBasicLoc::SetDownmixMode(DownmixMode mode, KelError& error)
{
    MainSection lock(master_);
    error = KEL_ERR_NONE;
    downmixer_->SetDownmixMode(mode);
}

KelSoundRendererBasic::DownmixMode KelSoundRendererBasicLoc::GetDownmixMode(KelError& error)
{
    MainSection lock(master_);
    error = KEL_ERR_NONE;
    return downmixer_->GetDownmixMode();
}
