#include "middleware/audio/kelsr_block.h"

#include <cstring>

#include "middleware/base/kel_error.h"

float KelSr::GetClearOffset()
{
    uint32_t bits = 0x34000100u;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

void KelSrBusData::Attach(float (*buffers)[KelSr::NUM_SAMPLES], uint32_t n)
{
    if (n > KelSr::MAX_BUS_CHANNELS)
        n = KelSr::MAX_BUS_CHANNELS;
    for (uint32_t c = 0; c < KelSr::MAX_BUS_CHANNELS; c++) {
        channels[c] = c < n ? buffers[c] : nullptr;
        active[c] = 0;
    }
    numChannels = n;
    usedChannels = 0;
    numSamples = KelSr::NUM_SAMPLES;
    samplingRate = KelSr::SAMPLING_RATE;
}

void KelSrBusData::Detach()
{
    for (uint32_t c = 0; c < KelSr::MAX_BUS_CHANNELS; c++)
        channels[c] = nullptr;
    numChannels = 0;
}

void KelSrBusData::ClearWithOffset()
{
    float offset = KelSr::GetClearOffset();
    for (uint32_t c = 0; c < numChannels && c < KelSr::MAX_BUS_CHANNELS; c++) {
        active[c] = 0;
        float* p = channels[c];
        if (p == nullptr || numSamples == 0)
            continue;
        memset(p, 0, numSamples * sizeof(float));
        p[0] = offset;
    }
}

KelSrBus* KelSrBus::Create(_kelheap_struct* heap)
{
    KelSrBus* bus = new (heap, KEL_HEAP_TYPE_FIX, "SrBus", 4) KelSrBus();
    if (bus == nullptr)
        kelErr_NotifyGeneric(0, "E06083003", KEL_ERR_NO_MEMORY);
    return bus;
}

const KelSrBlock* KelSrBlock::_inputHolder() const
{
    const KelSrBlock* b = this;
    while (b->inputBlock_ != nullptr)
        b = b->inputBlock_;
    return b;
}

const KelSrBlock* KelSrBlock::_outputHolder() const
{
    const KelSrBlock* b = this;
    while (b->outputBlock_ != nullptr)
        b = b->outputBlock_;
    return b;
}

void KelSrBlock::AddInputBus(KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    KelSrBlock* holder = const_cast<KelSrBlock*>(_inputHolder());
    bus->nextInput = holder->inputs_;
    holder->inputs_ = bus;
}

void KelSrBlock::AddOutputBus(KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    KelSrBlock* holder = const_cast<KelSrBlock*>(_outputHolder());
    bus->nextOutput = holder->outputs_;
    holder->outputs_ = bus;
    bus->source = holder;
}

void KelSrBlock::DeleteInputBus(KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    KelSrBlock* holder = const_cast<KelSrBlock*>(_inputHolder());
    for (KelSrBus** link = &holder->inputs_; *link != nullptr; link = &(*link)->nextInput) {
        if (*link == bus) {
            *link = bus->nextInput;
            bus->nextInput = nullptr;
            return;
        }
    }
}

void KelSrBlock::DeleteOutputBus(KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    KelSrBlock* holder = const_cast<KelSrBlock*>(_outputHolder());
    for (KelSrBus** link = &holder->outputs_; *link != nullptr; link = &(*link)->nextOutput) {
        if (*link == bus) {
            *link = bus->nextOutput;
            bus->nextOutput = nullptr;
            return;
        }
    }
}

uint32_t KelSrBlock::GetNumInputBus() const
{
    uint32_t n = 0;
    for (const KelSrBus* b = _inputHolder()->inputs_; b != nullptr; b = b->nextInput)
        n++;
    return n;
}

uint32_t KelSrBlock::GetNumOutputBus() const
{
    uint32_t n = 0;
    for (const KelSrBus* b = _outputHolder()->outputs_; b != nullptr; b = b->nextOutput)
        n++;
    return n;
}

KelSrBus* KelSrBlock::GetFirstInputBus() const
{
    return _inputHolder()->inputs_;
}

KelSrBus* KelSrBlock::ConnectToOutput(KelSrBlock* destination)
{
    if (destination == nullptr)
        return nullptr;
    KelSrBus* bus = KelSrBus::Create(heap_);
    if (bus == nullptr)
        return nullptr;
    AddOutputBus(bus);
    destination->AddInputBus(bus);
    return bus;
}

KelSrBus* KelSrBlock::ConnectToInput(KelSrBlock* source)
{
    if (source == nullptr)
        return nullptr;
    KelSrBus* bus = KelSrBus::Create(heap_);
    if (bus == nullptr)
        return nullptr;
    AddInputBus(bus);
    source->AddOutputBus(bus);
    return bus;
}

void KelSrBlock::DisconnectFromOutput(KelSrBlock* destination, KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    DeleteOutputBus(bus);
    if (destination != nullptr)
        destination->DeleteInputBus(bus);
    bus->Destroy();
}

void KelSrBlock::DisconnectFromInput(KelSrBlock* source, KelSrBus* bus)
{
    if (bus == nullptr)
        return;
    DeleteInputBus(bus);
    if (source != nullptr)
        source->DeleteOutputBus(bus);
    bus->Destroy();
}

int32_t KelSrBlock::_executeInput(KelSrBusData* out)
{
    KelSrBus* bus = GetFirstInputBus();
    if (bus == nullptr || bus->source == nullptr)
        return 0;
    bus->source->Execute(out);
    return 1;
}

KelSrMixer* KelSrMixer::Create(_kelheap_struct* heap, const char* name)
{
    KelSrMixer* m = new (heap, KEL_HEAP_TYPE_FIX, "SrMix", 16) KelSrMixer(heap, name);
    if (m == nullptr)
        kelErr_NotifyGeneric(0, "E06083012", KEL_ERR_NO_MEMORY);
    return m;
}

// dst += src over n samples, eight at a time with a tail.
static void _addSamples(float* dst, const float* src, uint32_t n)
{
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        for (uint32_t j = 0; j < 8; j++)
            dst[k + j] += src[k + j];
    }
    for (; k < n; k++)
        dst[k] += src[k];
}

void KelSrMixer::Execute(KelSrBusData* out)
{
    out->ClearWithOffset();
    uint32_t used = out->usedChannels;
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    for (KelSrBus* bus = GetFirstInputBus(); bus != nullptr; bus = bus->nextInput) {
        if (bus->source == nullptr)
            continue;
        bus->source->Execute(&local.data);
        uint32_t m = local.data.usedChannels < out->numChannels ? local.data.usedChannels : out->numChannels;
        if (m > KelSr::MAX_BUS_CHANNELS)
            m = KelSr::MAX_BUS_CHANNELS;
        for (uint32_t j = 0; j < m; j++) {
            float* dst = out->GetChannel(j);
            const float* src = local.data.GetChannel(j);
            if (dst != nullptr && src != nullptr && local.data.active[j]) {
                uint32_t n = out->numSamples < local.data.numSamples ? out->numSamples : local.data.numSamples;
                _addSamples(dst, src, n);
                out->active[j] = 1;
            } else {
                out->active[j] |= local.data.active[j];
            }
        }
        if (m > used)
            used = m;
    }
    out->usedChannels = used;
}

KelSrSplitter* KelSrSplitter::Create(_kelheap_struct* heap, const char* name)
{
    KelSrSplitter* s = new (heap, KEL_HEAP_TYPE_FIX, "SrSplt", 16) KelSrSplitter(heap, name);
    if (s == nullptr)
        kelErr_NotifyGeneric(0, "E06083026", KEL_ERR_NO_MEMORY);
    return s;
}

KelSrSplitter::KelSrSplitter(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name)
{
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
        map_[i] = i;
    own_.Attach(buffers_, KelSr::NUM_LINES);
}

void KelSrSplitter::SetChannelMap(uint32_t out, uint32_t in)
{
    if (out < KelSr::NUM_LINES && in < KelSr::NUM_LINES)
        map_[out] = in;
}

void KelSrSplitter::Execute(KelSrBusData* out)
{
    if (current_ == nullptr) {
        served_ = 0;
        current_ = &own_;
        _executeInput(&own_);
    }
    uint32_t used = own_.usedChannels;
    for (uint32_t i = 0; i < used && i < KelSr::NUM_LINES; i++) {
        float* dst = out->GetChannel(i);
        const float* src = own_.GetChannel(map_[i]);
        if (dst != nullptr && src != nullptr) {
            uint32_t n = out->numSamples < own_.numSamples ? out->numSamples : own_.numSamples;
            memcpy(dst, src, n * sizeof(float));
        }
        if (i < out->numChannels)
            out->active[i] = own_.active[map_[i]];
    }
    out->usedChannels = used;
    served_++;
    if (served_ >= GetNumOutputBus())
        current_ = nullptr;
}

KelSrSendLevelController* KelSrSendLevelController::Create(_kelheap_struct* heap, const char* name)
{
    KelSrSendLevelController* s =
        new (heap, KEL_HEAP_TYPE_FIX, "SrSlCon", 16) KelSrSendLevelController(heap, name);
    if (s == nullptr)
        kelErr_NotifyGeneric(0, "E06083024", KEL_ERR_NO_MEMORY);
    return s;
}

KelSrSendLevelController::KelSrSendLevelController(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name)
{
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++) {
        manualMap_[i] = i;
        activeMap_[i] = KelSr::NO_CHANNEL;
        gains_[i] = 1.0f;
    }
}

void KelSrSendLevelController::SetManualMap(uint32_t out, uint32_t in)
{
    if (out < KelSr::NUM_LINES)
        manualMap_[out] = in;
}

void KelSrSendLevelController::SetGain(uint32_t out, float gain)
{
    if (out < KelSr::NUM_LINES)
        gains_[out] = gain;
}

// Which input channel feeds each output for an input of n used channels
// (8 = none); shared with the dry line exchange of the master mixer.
static const uint8_t kLineMapByChannels[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 0, 1, 8, 8, 0, 1},
    {0, 1, 8, 8, 8, 2, 8, 8},
    {0, 1, 2, 3, 8, 8, 8, 8},
    {0, 1, 2, 3, 8, 4, 8, 8},
    {0, 1, 2, 3, 4, 5, 8, 8},
    {0, 1, 2, 3, 4, 5, 6, 8},
    {0, 1, 2, 3, 4, 5, 6, 7},
};

int32_t KelSr::GetLineMapByChannels(uint32_t used, uint32_t map[KelSr::NUM_LINES])
{
    if (used < 1 || used > 8)
        return 0;
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
        map[i] = kLineMapByChannels[used - 1][i];
    return 1;
}

void KelSrSendLevelController::_buildActiveMap(uint32_t used)
{
    if (mode_ == MODE_FROM_CHANNEL0) {
        for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
            activeMap_[i] = 0;
    } else if (mode_ == MODE_BY_CHANNELS) {
        KelSr::GetLineMapByChannels(used, activeMap_);
    } else {
        for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
            activeMap_[i] = manualMap_[i];
    }
}

void KelSrSendLevelController::Execute(KelSrBusData* out)
{
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    _executeInput(&local.data);
    lastUsed_ = local.data.usedChannels;
    _buildActiveMap(lastUsed_);
    for (uint32_t j = 0; j < out->numChannels && j < KelSr::MAX_BUS_CHANNELS; j++) {
        float* dst = out->channels[j];
        uint32_t i = j < KelSr::NUM_LINES ? activeMap_[j] : (uint32_t)KelSr::NO_CHANNEL;
        float g = j < KelSr::NUM_LINES ? gains_[j] : 0.0f;
        const float* src = local.data.GetChannel(i);
        if (src != nullptr && local.data.active[i] && g > 0.0f) {
            uint32_t n = out->numSamples < local.data.numSamples ? out->numSamples : local.data.numSamples;
            if (dst != nullptr) {
                for (uint32_t k = 0; k < n; k++)
                    dst[k] = g * src[k];
                for (uint32_t k = n; k < out->numSamples; k++)
                    dst[k] = 0.0f;
            }
            out->active[j] = 1;
        } else {
            if (dst != nullptr)
                memset(dst, 0, out->numSamples * sizeof(float));
            out->active[j] = 0;
        }
    }
    out->usedChannels = out->numChannels;
}
