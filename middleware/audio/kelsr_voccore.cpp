/*
 * Builds and drives one voice as a pull chain: source, envelope, filter, rate converter, predelay,
 * pause and switch, with the switch attached to the pre mixer. When a pull reaches the source, it
 * calls back into the core, which has its owner move input bytes into an intermediate ring, runs
 * the decoder into one float ring per channel and checks whether the envelope has ended. The
 * source then drains those rings. Send levels go to the mixer through voiceBlockIndex_, which is
 * usable from the end of CreateSubBlocks until DestroySubBlocks.
 */
#include "middleware/audio/kelsr_voccore.h"

#include <cmath>
#include <cstring>

#include "middleware/audio/kelsr_master_mixer_pre.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/base/kel_error.h"

namespace {
uint32_t W() { return (uint32_t)KelAllocator::GetWorstExtraSize(4); }

const uint32_t kRingBytes = 1024;
const uint32_t kRingExtra = 512;
const uint32_t kInputExtra = 144;
}

KelSrSourceSj::KelSrSourceSj(_kelheap_struct* heap, SampleType type, uint32_t channels, KelSjObj* const* rings,
                             PullCallback callback, void* user)
    : KelSrBlock(heap, "VOICE_SRCSJ"), type_(type), channels_(channels), callback_(callback), user_(user)
{
    for (uint32_t c = 0; c < channels && c < KelSr::NUM_LINES; c++)
        rings_[c] = rings[c];
}

void KelSrSourceSj::Execute(KelSrBusData* out)
{
    // Must come first: the callback runs the decoder, which fills the rings read below.
    if (callback_ != nullptr)
        callback_(user_, out);
    const uint32_t bytes = type_ == SAMPLE_FLOAT32 ? 4 : 2;
    uint32_t last = 0;
    bool delivered = false;
    for (uint32_t i = 0; i < channels_ && i < KelSr::NUM_LINES; i++) {
        float* dst = out->GetChannel(i);
        SJ_CHUNK ck;
        kelSj_GetChunk(rings_[i], 1, 0xFFFFFFFFu, &ck);
        // Counts whole samples; a channel with none, or with no destination buffer, gives its
        // chunk back unconsumed and is marked inactive.
        uint32_t have = ck.len > 0 ? (uint32_t)ck.len / bytes : 0;
        if (have == 0 || dst == nullptr) {
            kelSj_UngetChunk(rings_[i], 1, &ck);
            if (i < out->numChannels)
                out->active[i] = 0;
            continue;
        }
        // With 100 samples waiting and 256 wanted, 100 are copied and consumed and the other 156
        // are zeroed, so a starved voice goes quiet instead of repeating old buffer contents.
        uint32_t k = have < out->numSamples ? have : out->numSamples;
        if (type_ == SAMPLE_FLOAT32) {
            memcpy(dst, ck.data, k * sizeof(float));
        } else {
            const int16_t* s = (const int16_t*)ck.data;
            for (uint32_t m = 0; m < k; m++)
                dst[m] = (float)s[m];
        }
        kelSj_PutOutputChunk(rings_[i], &ck, k * bytes);
        if (k < out->numSamples)
            memset(dst + k, 0, (out->numSamples - k) * sizeof(float));
        out->active[i] = k > 0 ? 1 : 0;
        if (k > 0) {
            last = k;
            delivered = true;
        }
    }
    // The total grows once per block, by the count of the last channel that delivered, not by the
    // sum over channels.
    if (delivered)
        played_ += last;
    out->usedChannels = channels_;
}

uint32_t KelSrVocCore::GetRequiredMemorySize(uint32_t channels, uint32_t format)
{
    const uint32_t rings = channels * kelSjWithoutCS_GetRequiredMemorySizeRingBuffer(kRingBytes, kRingExtra, 4);
    uint32_t stated, decoder;
    if (format == 0) {
        stated = rings + 9 * W() + 2292;
        decoder = sizeof(KelAcDecoderKdx);
    } else if (format == 2) {
        stated = rings + 8 * W() + 2064;
        decoder = sizeof(KelAcDecoderSwLpcm);
    } else {
        kelErr_Notify1(0, "E2008012500:Codec No.%d is not supported by this platform.", (intptr_t)format);
        return 0;
    }
    // What this build's parts take: the core with its inline blocks, the
    // decoder, the source block and six buses, nine blocks in all, two of them
    // aligned to 16 bytes.
    const uint32_t parts = sizeof(KelSrVocCore) + decoder + sizeof(KelSrSourceSj) + 6 * sizeof(KelSrBus);
    // A block or bus added to the voice needs its share here too. The switch is left out because
    // it comes from the slave's switch heap.
    const uint32_t needed = rings + 9 * W() + parts + 2 * 16;
    return needed > stated ? needed : stated;
}

KelSrVocCore::KelSrVocCore(KelSrObjSlave* slave, _kelheap_struct* heap, const char* name, uint32_t channels,
                           float rate, KelSjObj* input, uint32_t index, Status* statusTarget, uint32_t format)
    : heap_(heap), channels_(channels), samplingRate_(rate), slave_(slave), name_(name), input_(input),
      eg_(heap), filter_(heap), converter_(heap), predelay_(heap), pause_(heap),
      baseRatio_(rate / slave->GetSamplingRate()), statusTarget_(statusTarget), index_(index), format_(format)
{
}

KelSrVocCore* KelSrVocCore::Create(KelSrObjSlave* slave, _kelheap_struct* heap, const char* name, uint32_t channels,
                                   float samplingRate, KelSjObj* input, uint32_t index, Status* statusTarget,
                                   uint32_t format)
{
    // Checked before construction, because the constructor already reads the slave's sampling rate
    // for baseRatio_ and the ring loops are bounded by MAX_CHANNELS.
    if (slave == nullptr || channels == 0 || channels > MAX_CHANNELS) {
        kelErr_NotifyGeneric(0, "E08012301", KEL_ERR_INVALID_PARAM);
        return nullptr;
    }
    KelSrVocCore* core = new (heap, KEL_HEAP_TYPE_FIX, "VocCore", 16)
        KelSrVocCore(slave, heap, name, channels, samplingRate, input, index, statusTarget, format);
    if (core == nullptr) {
        kelErr_NotifyGeneric(0, "E06083028", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // A failed CreateSubBlocks has already torn down what it made, so deleting the core is enough
    // here.
    if (!core->CreateSubBlocks()) {
        delete core;
        return nullptr;
    }
    return core;
}

void KelSrVocCore::Destroy()
{
    DestroySubBlocks();
    delete this;
}

int32_t KelSrVocCore::CreateSubBlocks()
{
    for (uint32_t c = 0; c < channels_; c++) {
        rings_[c] = kelSjWithoutCS_CreateRingBuffer(heap_, kRingBytes, kRingExtra, 4);
        if (rings_[c] == nullptr) {
            DestroySubBlocks();
            return 0;
        }
    }
    if (format_ == 0) {
        decoder_ = KelAcDecoderKdx::Create(heap_, input_, rings_, channels_);
        if (decoder_ == nullptr)
            kelErr_Notify(0, "E06082914:Out of memory. (SoundRenderer)");
    } else if (format_ == 2) {
        decoder_ = KelAcDecoderSwLpcm::Create(heap_, input_, rings_, channels_);
        if (decoder_ == nullptr)
            kelErr_NotifyGeneric(0, "E06082914", KEL_ERR_NO_MEMORY);
    } else {
        kelErr_Notify1(0, "E2007122700:Codec No.%d is not supported by this platform.", (intptr_t)format_);
    }
    if (decoder_ == nullptr) {
        DestroySubBlocks();
        return 0;
    }
    source_ = new (heap_, KEL_HEAP_TYPE_FIX, "SrSrcSj", 16) KelSrSourceSj(
        heap_, KelSrSourceSj::SAMPLE_FLOAT32, channels_, rings_, &KelSrVocCore::CallbackFromSourceSj, this);
    if (source_ == nullptr) {
        kelErr_NotifyGeneric(0, "E06083025", KEL_ERR_NO_MEMORY);
        DestroySubBlocks();
        return 0;
    }
    SetEnvelope(envelope_[0], envelope_[1], envelope_[2], envelope_[3], envelope_[4], envelope_[5]);
    _applyPitch();
    _kelheap_struct* switchHeap = slave_->GetSwitchHeap();
    switch_ = new (switchHeap, KEL_HEAP_TYPE_FIX, "SrVccSw", 4)
        KelSrVccSwitch(switchHeap, slave_->GetVoiceRegManager(), index_);
    if (switch_ == nullptr) {
        kelErr_NotifyGeneric(0, "E06083099", KEL_ERR_NO_MEMORY);
        DestroySubBlocks();
        return 0;
    }
    // Each link is made only if the one before it succeeded, so a single failure leaves the rest
    // null and keeps the switch from the mixer. The attach comes last because the mixer can pull
    // the chain from then on.
    sourceBus_ = source_->ConnectToOutput(&eg_);
    egBus_ = sourceBus_ != nullptr ? eg_.ConnectToOutput(&filter_) : nullptr;
    filterBus_ = egBus_ != nullptr ? filter_.ConnectToOutput(&converter_) : nullptr;
    converterBus_ = filterBus_ != nullptr ? converter_.ConnectToOutput(&predelay_) : nullptr;
    predelayBus_ = converterBus_ != nullptr ? predelay_.ConnectToOutput(&pause_) : nullptr;
    pauseBus_ = predelayBus_ != nullptr ? pause_.ConnectToOutput(switch_) : nullptr;
    KelSrMasterMixerPre* pre = slave_->GetPreMixer();
    if (pauseBus_ != nullptr && pre != nullptr)
        voiceBlockIndex_ = pre->AttachVoiceBlock(switch_);
    if (voiceBlockIndex_ < 0) {
        DestroySubBlocks();
        return 0;
    }
    return 1;
}

void KelSrVocCore::DestroySubBlocks()
{
    // Takes the voice away from the mixer before anything else, so that it does not pull a chain
    // being dismantled. The links are then cut from the output end back to the source.
    KelSrMasterMixerPre* pre = slave_->GetPreMixer();
    if (voiceBlockIndex_ >= 0 && pre != nullptr)
        pre->DetachVoiceBlock(voiceBlockIndex_);
    voiceBlockIndex_ = -1;
    pause_.DisconnectFromOutput(switch_, pauseBus_);
    predelay_.DisconnectFromOutput(&pause_, predelayBus_);
    converter_.DisconnectFromOutput(&predelay_, converterBus_);
    filter_.DisconnectFromOutput(&converter_, filterBus_);
    eg_.DisconnectFromOutput(&filter_, egBus_);
    if (source_ != nullptr)
        source_->DisconnectFromOutput(&eg_, sourceBus_);
    pauseBus_ = predelayBus_ = converterBus_ = filterBus_ = egBus_ = sourceBus_ = nullptr;
    // Source and decoder go before the rings they point to. Clearing each pointer lets a later
    // Destroy run this again without freeing twice.
    delete switch_;
    switch_ = nullptr;
    delete source_;
    source_ = nullptr;
    if (decoder_ != nullptr)
        decoder_->Destroy();
    decoder_ = nullptr;
    for (uint32_t c = 0; c < MAX_CHANNELS; c++) {
        if (rings_[c] != nullptr)
            kelSj_Destroy(rings_[c]);
        rings_[c] = nullptr;
    }
}

void KelSrVocCore::Start()
{
    if (decoder_->GetState() == KelAcDecoder::STATE_IDLE || decoder_->GetState() == KelAcDecoder::STATE_ENDED)
        decoder_->Start();
    eg_.Start();
    // Whether the predelay becomes active is decided here, so a time set on a voice started with 0
    // waits for the next Start.
    predelay_.Start();
    status_ = 1;
    if (statusTarget_ != nullptr)
        *statusTarget_ = 1;
}

void KelSrVocCore::Release()
{
    // An active predelay pulls nothing, so the envelope could not run on to its end. Cancelling it
    // lets the next pull through; a paused voice still has to be resumed first.
    predelay_.Release();
    eg_.Release();
}

void KelSrVocCore::Stop()
{
    predelay_.Stop();
    eg_.Stop();
}

void KelSrVocCore::Pause(int32_t on) { pause_.Pause(on); }

int32_t KelSrVocCore::IsPaused() const { return pause_.IsPaused(); }

void KelSrVocCore::SetNotifyCallback(NotifyCallback callback, void* user)
{
    notify_ = callback;
    notifyUser_ = user;
}

int32_t KelSrVocCore::_isLive() const { return status_ == 1 && !pause_.IsPaused(); }

void KelSrVocCore::SetVolume(float v)
{
    // Paused counts as not live: the envelope gets no pulls then, so the level is set at once. The
    // dry and wet send setters make the same choice.
    if (_isLive())
        eg_.SetVolume(v);
    else
        eg_.SetVolumeImmediate(v);
}

void KelSrVocCore::_applyPitch()
{
    // baseRatio_ is the voice rate over the output rate: 24000 Hz into 48000 Hz gives 0.5, and a
    // pitch factor of 2 makes it 1.0.
    float r = pitchFactor_ * baseRatio_;
    // The negated test also sends NaN here, where it becomes RATIO_MIN; a ratio equal to the
    // minimum is reported as well.
    if (!(r > KelSrRateConverter::RATIO_MIN)) {
        kelErr_Notify1(0, "E08080201:Conversion ratio is less than '1/%d'.", 128);
        r = KelSrRateConverter::RATIO_MIN;
    } else if (r > KelSrRateConverter::RATIO_MAX) {
        kelErr_Notify1(0, "E08080202:Conversion ratio is over '%d'.", 128);
        r = KelSrRateConverter::RATIO_MAX;
    }
    converter_.SetRatio(r);
}

void KelSrVocCore::SetPitch(float cents)
{
    if (cents > PITCH_MAX)
        cents = PITCH_MAX;
    if (cents < -PITCH_MAX)
        cents = -PITCH_MAX;
    // 1200 cents give a factor of 2 and -1200 give 0.5. Kept apart from baseRatio_, so repeated
    // calls replace the pitch and do not accumulate.
    pitchFactor_ = powf(2.0f, cents / 1200.0f);
    _applyPitch();
}

void KelSrVocCore::SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain)
{
    const float v[6] = {delay, attack, hold, decay, release, sustain};
    uint32_t t[5];
    for (int i = 0; i < 6; i++)
        envelope_[i] = v[i];
    for (int i = 0; i < 5; i++) {
        // Uses the voice's own rate, as the envelope sits ahead of the rate converter: 10 ms at
        // 24000 Hz are 240 samples.
        float s = v[i] * samplingRate_ / 1000.0f;
        // Negative times and NaN become 0. The upper limit is the largest float below 2^32;
        // casting anything larger to uint32_t would be undefined.
        t[i] = !(s > 0.0f) ? 0 : s < 4294967040.0f ? (uint32_t)s : 4294967040u;
    }
    eg_.SetEnvelopeParameters(t[0], t[1], t[2], t[3], t[4], sustain);
}

void KelSrVocCore::SetFilterCutOff(float low, float high)
{
    if (low == 0.0f && high == 1.0f) {
        filter_.SetCof(0.0f, 0.0f);
        return;
    }
    // Maps 0 to 1 onto 24 to 24000 Hz in equal pitch steps: 24 to the power 1 + e is 24000, and
    // 0.5 gives about 759 Hz, the geometric mean.
    const float e = logf(24000.0f) / logf(24.0f) - 1.0f;
    float f[2] = {low, high};
    for (float& x : f) {
        x = powf(24.0f, 1.0f + x * e);
        if (!(x >= 24.0f))
            x = 24.0f;
        if (x > 24000.0f)
            x = 24000.0f;
    }
    filter_.SetCof(f[0], f[1]);
}

void KelSrVocCore::SetDrySendLevel(uint32_t output, float level)
{
    KelSrMasterMixerPre* pre = slave_->GetPreMixer();
    if (pre == nullptr || voiceBlockIndex_ < 0 || output >= KelSr::NUM_LINES)
        return;
    if (_isLive())
        pre->SetDrySendLevel((uint32_t)voiceBlockIndex_, output, level);
    else
        pre->SetDrySendLevelImmediate((uint32_t)voiceBlockIndex_, output, level);
}

void KelSrVocCore::SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float level)
{
    KelSrMasterMixerPre* pre = slave_->GetPreMixer();
    if (pre != nullptr && voiceBlockIndex_ >= 0)
        pre->SetDrySendLevelEachChannel((uint32_t)voiceBlockIndex_, channel, output, level);
}

void KelSrVocCore::SetWetSendLevel(uint32_t index, float level)
{
    KelSrMasterMixerPre* pre = slave_->GetPreMixer();
    if (pre == nullptr || voiceBlockIndex_ < 0 || index >= KelSr::NUM_LINES)
        return;
    if (_isLive())
        pre->SetWetSendLevel((uint32_t)voiceBlockIndex_, index, level);
    else
        pre->SetWetSendLevelImmediate((uint32_t)voiceBlockIndex_, index, level);
}

void KelSrVocCore::SetPredelayTime(float ms) { predelay_.SetPredelayTime(ms); }

uint32_t KelSrVocCore::GetNumRemainingSamples() const
{
    // Decoded samples still waiting in the first channel's ring, at 4 bytes per float; undecoded
    // input does not count.
    return rings_[0] != nullptr ? kelSj_GetTotalSize(rings_[0], 1) / 4 : 0;
}

uint32_t KelSrVocCore::GetNumPlayedSamples() const { return source_ != nullptr ? source_->GetNumPlayedSamples() : 0; }

void KelSrVocCore::CallbackFromSourceSj(void* core, KelSrBusData* data)
{
    if (core != nullptr && data != nullptr)
        static_cast<KelSrVocCore*>(core)->Execute(data);
}

void KelSrVocCore::Execute(KelSrBusData* data)
{
    // Runs first so that freshly copied input is there for the decoder below.
    if (notify_ != nullptr)
        notify_(notifyUser_, data->numChannels, data->numSamples);
    decoder_->Execute(data->numSamples);
    // The envelope gets this block's samples after this call returns, so an end seen here was
    // reached beforehand. Dropping status_ to 0 also moves the level setters to their immediate
    // forms.
    if (eg_.GetStatus() == KelSrEnvelopeGenerator::STATUS_END) {
        status_ = 0;
        decoder_->SetRunFlag(0);
        if (statusTarget_ != nullptr)
            *statusTarget_ = 0;
    }
}

uint32_t KelSrVoiceCoreSj::CalcSjBufferSize(uint32_t channels, uint32_t format)
{
    // Input ring bytes by format: two channels of format 0 need 272. Format 1 has a size here
    // although KelSrVocCore turns it down.
    switch (format) {
    case 0: return 136 * channels;
    case 1: return 1024 * channels;
    case 2: return 300 * channels;
    default: return 0;
    }
}

uint32_t KelSrVoiceCoreSj::CalcSjExtraSize(uint32_t, uint32_t) { return kInputExtra; }

static_assert(sizeof(void*) != 4 || sizeof(KelSrVoiceCoreSj) <= 16, "the core's owner fits its 16 bytes");

uint32_t KelSrVoiceCoreSj::GetRequiredMemorySize(uint32_t channels, uint32_t format)
{
    uint32_t core = KelSrVocCore::GetRequiredMemorySize(channels, format);
    if (core == 0)
        return 0;
    // The final 16 bytes are for this object itself; the static_assert above checks the fit where
    // pointers are 4 bytes wide.
    return W() +
           kelSjWithoutCS_GetRequiredMemorySizeRingBuffer(CalcSjBufferSize(channels, format),
                                                          CalcSjExtraSize(channels, format), 4) +
           core + 16;
}

KelSrVoiceCoreSj* KelSrVoiceCoreSj::Create(KelSrObjSlave* slave, _kelheap_struct* heap, KelSjObj* input,
                                           uint32_t channels, float samplingRate, uint32_t index,
                                           KelSrVocCore::Status* statusTarget, uint32_t format, uint32_t)
{
    KelSrVoiceCoreSj* o = new (heap, KEL_HEAP_TYPE_FIX, "KelSrVoiceCoreSj", 4) KelSrVoiceCoreSj();
    if (o == nullptr) {
        kelErr_NotifyGeneric(0, "E06083029", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // The intermediate ring, not the caller's object, becomes the decoder's input. The caller
    // keeps ownership of input, and Destroy leaves it alone.
    if (format < 3) {
        o->input_ = input;
        o->ring_ = kelSjWithoutCS_CreateRingBuffer(heap, CalcSjBufferSize(channels, format),
                                                   CalcSjExtraSize(channels, format), 4);
        if (o->ring_ == nullptr) {
            o->Destroy();
            return nullptr;
        }
    }
    o->core_ = KelSrVocCore::Create(slave, heap, "VoiceCore", channels, samplingRate, o->ring_, index, statusTarget,
                                    format);
    if (o->core_ == nullptr) {
        o->Destroy();
        return nullptr;
    }
    if (o->ring_ != nullptr)
        o->core_->SetNotifyCallback(&kelsr_voicereg_slave_cpydata, o);
    return o;
}

void KelSrVoiceCoreSj::Destroy()
{
    // The core goes first because its decoder still refers to the ring.
    if (core_ != nullptr)
        core_->Destroy();
    core_ = nullptr;
    if (ring_ != nullptr)
        kelSj_Destroy(ring_);
    ring_ = nullptr;
    delete this;
}

void kelsr_voicereg_slave_cpydata(void* object, uint32_t, uint32_t)
{
    KelSrVoiceCoreSj* o = static_cast<KelSrVoiceCoreSj*>(object);
    if (o == nullptr || o->input_ == nullptr || o->ring_ == nullptr)
        return;
    // A chunk may stop at the end of a ring's storage, so one pass may not move everything. With
    // 100 bytes offered and 272 free, the first pass moves 100 and the next goes on from there. A
    // pass that moves nothing still hands both chunks back before it ends the loop.
    for (int pass = 0; pass < 4; pass++) {
        SJ_CHUNK data, space;
        kelSj_GetOutputChunk(o->input_, &data);
        kelSj_GetInputChunk(o->ring_, &space);
        uint32_t n = data.len < space.len ? (uint32_t)data.len : (uint32_t)space.len;
        if ((int32_t)n > 0)
            memcpy(space.data, data.data, n);
        kelSj_PutInputChunk(o->ring_, &space, n);
        kelSj_PutOutputChunk(o->input_, &data, n);
        if ((int32_t)n <= 0)
            break;
    }
}
