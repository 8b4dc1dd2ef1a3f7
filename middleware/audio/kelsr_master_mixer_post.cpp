/*
 * Produces the final lines of a block in two passes over the same output record. MixDryAndWet
 * pulls the input, copies its dry half to the output, puts its wet half in send_ and pulls the
 * effect's output bus, which reads send_ through the send block and fills return_. MixAux then
 * adds the aux inputs on top. Both passes rely on the active flags to tell a line that already
 * holds samples from one that has to be overwritten.
 */
#include "middleware/audio/kelsr_master_mixer_post.h"

#include <cstring>
#include <new>

#include "middleware/base/kel_error.h"

namespace {
// dst = src where dst's flag is clear, else dst += src.
void addOrCopy(KelSrBusData* dst, uint32_t c, const float* src)
{
    float* d = dst->channels[c];
    // Samples behind a clear flag may be left over from an earlier block, so the first source has
    // to replace them. Later sources find the flag set and add.
    if (!dst->active[c]) {
        memcpy(d, src, dst->numSamples * sizeof(float));
    } else {
        for (uint32_t k = 0; k < dst->numSamples; k++)
            d[k] += src[k];
    }
    dst->active[c] = 1;
}
}

// MixDryAndWet refills send_ before it pulls the effect, so the record handed over belongs to the
// current block.
void KelSrMasterMixerPostFxSend::Execute(KelSrBusData* out) { *out = *send_; }

KelSrMasterMixerPost::KelSrMasterMixerPost(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name)
{
    // The records work on arrays inside this object, so it must stay at its address for as long as
    // they are in use.
    send_.Attach(sendBuffers_, KelSr::NUM_LINES);
    return_.Attach(returnBuffers_, KelSr::NUM_LINES);
    send_.ClearWithOffset();
    return_.ClearWithOffset();
}

KelSrMasterMixerPost* KelSrMasterMixerPost::Create(_kelheap_struct* heap, const char* name)
{
    KelSrMasterMixerPost* m = new (heap, KEL_HEAP_TYPE_FIX, "SrMmixPost", 16) KelSrMasterMixerPost(heap, name);
    if (m == nullptr) {
        kelErr_NotifyGeneric(0, "E06083010", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!m->_build()) {
        // Destroy tests each part for null, so it can also clear up a half-finished build.
        m->Destroy();
        return nullptr;
    }
    return m;
}

int32_t KelSrMasterMixerPost::_build()
{
    effectInput_ = KelSrBus::Create(heap_);
    if (effectInput_ == nullptr)
        return 0;
    sendBlock_ = new (heap_, KEL_HEAP_TYPE_FIX, "SrFxRtn", 16) KelSrMasterMixerPostFxSend(heap_, &send_);
    if (sendBlock_ == nullptr) {
        kelErr_NotifyGeneric(0, "E06083009", KEL_ERR_NO_MEMORY);
        return 0;
    }
    // The input bus has to exist before the send block can be made its source, which fixes the
    // order of these steps.
    sendBlock_->AddOutputBus(effectInput_);
    effectOutput_ = KelSrBus::Create(heap_);
    if (effectOutput_ == nullptr)
        return 0;
    void* place = kelHeap_AllocFix(heap_, sizeof(KelSrAuxManager), "AuxManager", 4);
    if (place == nullptr) {
        kelErr_NotifyGeneric(0, "E07020200", KEL_ERR_NO_MEMORY);
        return 0;
    }
    // The manager is constructed in raw heap memory, so Destroy has to run its destructor by hand
    // and then free the block.
    auxManager_ = new (place) KelSrAuxManager();
    return 1;
}

void KelSrMasterMixerPost::Destroy()
{
    if (effectOutput_ != nullptr)
        effectOutput_->Destroy();
    if (sendBlock_ != nullptr)
        delete sendBlock_;
    if (effectInput_ != nullptr)
        effectInput_->Destroy();
    if (auxManager_ != nullptr) {
        while (KelSrAuxLoc* aux = auxManager_->GetFirst()) {
            KelError err = 0;
            aux->Destroy(err);
            // The loop reads the list head afresh each round. An input still at the head after its
            // Destroy is unlinked here, otherwise the loop would never move on.
            if (auxManager_->GetFirst() == aux)
                auxManager_->Unlink(aux);
        }
        auxManager_->~KelSrAuxManager();
        kelHeap_Free(heap_, auxManager_);
    }
    delete this;
}

void KelSrMasterMixerPost::AttachEffectBlock(KelSrBlock* block)
{
    // A second block is ignored rather than swapped in; detach the first one before attaching
    // another.
    if (effect_ != nullptr || block == nullptr)
        return;
    block->AddInputBus(effectInput_);
    block->AddOutputBus(effectOutput_);
    effect_ = block;
}

void KelSrMasterMixerPost::DetachEffectBlock()
{
    if (effect_ == nullptr)
        return;
    effect_->DeleteInputBus(effectInput_);
    effect_->DeleteOutputBus(effectOutput_);
    // MixDryAndWet calls the effect through this pointer, so clearing it keeps the next block from
    // reaching the detached effect.
    effectOutput_->source = nullptr;
    effect_ = nullptr;
}

void KelSrMasterMixerPost::SetWetSendSwitch(int32_t on) { wetSwitch_ = on; }

int32_t KelSrMasterMixerPost::GetWetSendSwitch() const { return wetSwitch_; }

KelSrAuxManager* KelSrMasterMixerPost::GetSrAuxManager() const { return auxManager_; }

void KelSrMasterMixerPost::SetCbGetDryAndWet(GetDryAndWetCallback callback, void* user)
{
    callback_ = callback;
    callbackUser_ = user;
}

void KelSrMasterMixerPost::Execute(KelSrBusData* out)
{
    MixDryAndWet(out);
    MixAux(out);
}

void KelSrMasterMixerPost::MixDryAndWet(KelSrBusData* out)
{
    KelSrLocalBusData<KelSr::MAX_BUS_CHANNELS> local;
    // When the input delivers nothing, the cleared record makes the dry and wet lines count as
    // silent.
    if (!_executeInput(&local.data))
        local.data.ClearWithOffset();
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++) {
        float* d = out->GetChannel(i);
        if (local.data.IsActive(i) && d != nullptr) {
            memcpy(d, local.data.channels[i], out->numSamples * sizeof(float));
            out->active[i] = 1;
        } else if (i < out->numChannels) {
            out->active[i] = 0;
        }
    }
    out->usedChannels = KelSr::NUM_LINES;
    if (wetSwitch_ == 0)
        return;
    uint32_t sendUsed = 0;
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++) {
        // The input record carries the dry lines first and the wet lines from index NUM_LINES on.
        if (local.data.IsActive(KelSr::NUM_LINES + i)) {
            memcpy(send_.channels[i], local.data.channels[KelSr::NUM_LINES + i], send_.numSamples * sizeof(float));
            send_.active[i] = 1;
            sendUsed = i + 1;
        } else {
            send_.active[i] = 0;
        }
    }
    send_.usedChannels = sendUsed;
    if (effect_ != nullptr && effectOutput_->source != nullptr) {
        return_.usedChannels = 0;
        // The flags are reset before each pull, so a line the effect does not write this time
        // cannot add the previous block's return again.
        memset(return_.active, 0, sizeof(return_.active));
        effectOutput_->source->Execute(&return_);
    } else {
        return_.ClearWithOffset();
    }
    uint32_t n = return_.usedChannels > out->usedChannels ? return_.usedChannels : out->usedChannels;
    for (uint32_t i = 0; i < n && i < KelSr::MAX_BUS_CHANNELS; i++) {
        // Lines that either record lacks are skipped, as is a silent return line.
        if (return_.GetChannel(i) != nullptr && out->GetChannel(i) != nullptr && return_.active[i])
            addOrCopy(out, i, return_.channels[i]);
    }
}

void KelSrMasterMixerPost::MixAux(KelSrBusData* out)
{
    KelSrLocalBusData<KelSr::NUM_LINES> sum;
    KelSrLocalBusData<KelSr::NUM_LINES> one;
    for (KelSrAuxLoc* aux = auxManager_ != nullptr ? auxManager_->GetFirst() : nullptr; aux != nullptr;
         aux = aux->next) {
        KelError err = 0;
        if (aux->GetStatus(err) == 0)
            continue;
        // The same scratch record serves each input in turn, so its flags must be cleared before
        // every Execute.
        one.data.usedChannels = 0;
        memset(one.data.active, 0, sizeof(one.data.active));
        aux->Execute(&one.data);
        for (uint32_t c = 0; c < KelSr::NUM_LINES; c++)
            if (one.data.active[c])
                addOrCopy(&sum.data, c, one.data.channels[c]);
    }
    for (uint32_t c = 0; c < KelSr::NUM_LINES; c++)
        if (sum.data.active[c] && out->GetChannel(c) != nullptr)
            addOrCopy(out, c, sum.data.channels[c]);
    out->usedChannels = KelSr::NUM_LINES;
}
