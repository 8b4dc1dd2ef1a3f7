/*
 * Resamples audio by linear interpolation and builds the host's aux inputs on top of that. The
 * converter pulls: it works out how much input the output block needs, fetches it in passes of at
 * most 128 samples, and carries its position and the last two samples per channel over to the next
 * call. In an aux input the converter pulls from the volume stage, which pulls from the callback
 * source. KelSrAuxLoc wraps this chain with a status, a place in the post mixer's list and the
 * master's main lock, held while inputs are created, changed or destroyed.
 */
#include "middleware/audio/kelsr_ratecnv.h"

#include <cstring>

#include "middleware/audio/kelsr_basic.h"
#include "middleware/audio/kelsr_master_mixer_post.h"
#include "middleware/audio/kelsr_obj.h"

void KelSrRateConverter::Execute(KelSrBusData* out)
{
    float r = ratio_;
    // At ratio 1 the input block writes straight into the caller's bus; position and history stay
    // as they were.
    if (r == 1.0f) {
        _executeInput(out);
        return;
    }
    if (r <= RATIO_MIN) {
        kelErr_Notify1(0, "E08080205:Conversion ratio is less than '1/%d'.", 128);
        ratio_ = RATIO_MIN;
        return;
    }
    if (r > RATIO_MAX) {
        kelErr_Notify1(0, "E08080206:Conversion ratio is over '%d'.", 128);
        // The limit itself passes the test above, so conversion starts with the next call; this
        // one returns without converting.
        ratio_ = RATIO_MAX;
        return;
    }
    for (uint32_t c = 0; c < out->numChannels; c++)
        out->active[c] = 0;
    uint32_t n = out->numSamples < KelSr::NUM_SAMPLES ? out->numSamples : (uint32_t)KelSr::NUM_SAMPLES;
    float p = position_;
    // The position of the block's last output sample, counted in inputs from previous_. With p =
    // 0.5, r = 2 and n = 4 it is 0.5 + 3 * 2 = 6.5, so six new inputs have to be read.
    float need = n == 0 ? p : p + (float)(n - 1) * r;
    // At the very start there is no current_ to interpolate towards, so one extra input is needed
    // to fill it.
    if (first_[0])
        need += 1.0f;
    uint32_t done = 0;
    for (int pass = 0; pass < 129 && done < n; pass++) {
        uint32_t take, make;
        // Up to position 1 the two remembered samples are enough, so the rest of the block is made
        // without new input.
        if (need <= 1.0f) {
            take = 0;
            make = n - done;
        } else {
            float w = need < 128.0f ? need : 128.0f;
            if (first_[0] && w != 0.0f)
                w -= 1.0f;
            // Counts the outputs whose positions p + k * r do not pass w. With p = 0, r = 1.25 and
            // w = 128 this is 103.4, so 103.
            float x = (w - p) / r + 1.0f;
            float tx = (float)(int32_t)x;
            make = (uint32_t)(int32_t)x;
            // One more output fits if its position is below w + 1, as it then still lies before
            // the next input. In the same example it sits at 103 * 1.25 = 128.75, so make becomes
            // 104.
            if ((1.0f - (x - tx)) * r < 1.0f)
                make++;
            if (make > 128)
                make = 128;
            // The whole part of the last output's position is the number of inputs to read, 128
            // for 128.75, plus the one that fills current_ at the start.
            int32_t t = (int32_t)((float)((int32_t)make - 1) * r + p) + (first_[0] ? 1 : 0);
            take = t < 0 ? 0 : (t > 128 ? 128 : (uint32_t)t);
        }
        if (make > n - done)
            make = n - done;
        KelSrLocalBusData<KelSr::NUM_LINES> local;
        local.data.usedChannels = 0;
        local.data.numSamples = take;
        local.data.samplingRate = r * out->samplingRate;
        memset(local.data.active, 0, sizeof(local.data.active));
        _executeInput(&local.data);
        // When the input returns more samples than asked for, the pass makes nothing: the output
        // is cleared and marked inactive. done does not advance, so the limit of 129 passes ends
        // the loop if this goes on.
        if (local.data.numSamples > take) {
            for (uint32_t c = 0; c < out->numChannels; c++) {
                if (out->channels[c] == nullptr)
                    continue;
                memset(out->channels[c], 0, out->numSamples * sizeof(float));
                out->channels[c][0] = KelSr::GetClearOffset();
                out->active[c] = 0;
            }
            need = need > (float)take ? need - (float)take : 0.0f;
            continue;
        }
        uint32_t made = make;
        float pos = p;
        for (uint32_t c = 0; c < local.data.usedChannels && c < KelSr::NUM_LINES; c++) {
            pos = p;
            float* dst = out->GetChannel(c);
            const float* src = local.data.channels[c];
            if (!local.data.active[c] || src == nullptr || dst == nullptr) {
                // A silent channel forgets its history, so that returning signal is interpolated
                // from 0 and not from an old sample.
                previous_[c] = current_[c] = 0.0f;
                first_[c] = 0;
                if (out->IsActive(c) && dst != nullptr)
                    memset(dst + done, 0, make * sizeof(float));
                // Gives the position the sample loop below would have ended on, so silent and
                // sounding channels stay in step. With p = 0, r = 1.5 and make = 4, q is 4.5 and
                // pos becomes 0.5 + 1.5 = 2.
                float q = (float)((int32_t)make - 1) * r + p;
                pos = q - (float)(int32_t)q + r;
                continue;
            }
            // The channel was silent in the earlier passes, which left its buffer unwritten, so
            // that stretch is zeroed before the channel is marked active.
            if (done > 0 && !out->active[c])
                memset(dst, 0, done * sizeof(float));
            float y0 = previous_[c], y1 = current_[c];
            uint32_t read = 0;
            if (first_[c]) {
                y0 = 0.0f;
                y1 = take > 0 ? src[0] : 0.0f;
                read = take > 0 ? 1 : 0;
                first_[c] = 0;
            }
            for (uint32_t m = 0; m < make; m++) {
                // Whole steps of pos shift inputs through y1 into y0, and the remaining fraction
                // weighs the two: y0 = 2, y1 = 4 and pos = 0.25 give 2.5.
                while (pos >= 1.0f && read < take) {
                    y0 = y1;
                    y1 = src[read++];
                    pos -= 1.0f;
                }
                dst[done + m] = (1.0f - pos) * y0 + pos * y1;
                pos += r;
            }
            previous_[c] = y0;
            current_[c] = y1;
            out->active[c] = 1;
        }
        // The position may be 1 or more here; its whole part is then the number of inputs to read
        // before the next output.
        p = pos;
        out->usedChannels = local.data.usedChannels;
        done += made;
        need = need > (float)take ? need - (float)take : 0.0f;
    }
    position_ = p;
}

// The buffers are zeroed before the callback runs, so whatever the host does not write, or a null
// callback, comes out as silence. Entries without an output channel are passed as null.
void KelSrAuxSource::Execute(KelSrBusData* out)
{
    void* buffers[KelSr::NUM_LINES] = {};
    for (uint32_t c = 0; c < KelSr::NUM_LINES && c < out->numChannels; c++) {
        buffers[c] = out->channels[c];
        if (out->channels[c] != nullptr)
            memset(out->channels[c], 0, KelSr::NUM_SAMPLES * sizeof(float));
    }
    if (callback_ != nullptr)
        callback_(user_, channels_, buffers, out->numSamples, KelSrAux::SAMPLE_FLOAT32);
    for (uint32_t c = 0; c < out->numChannels; c++)
        out->active[c] = 0;
    uint32_t from = 0, count = 0;
    switch (channels_) {
    // A mono input uses buffer 4 alone, so a one-channel callback has to write there to be heard;
    // the other layouts start at buffer 0.
    case 1: from = 4, count = 1; break;
    case 2: count = 2; break;
    case 6: count = 6; break;
    case 8: count = 8; break;
    default: break;
    }
    for (uint32_t c = from; c < from + count && c < out->numChannels; c++)
        out->active[c] = 1;
    out->usedChannels = out->numChannels;
}

namespace {
// Ratio of a frequency at the output rate, clamped with a report.
float clampedRatio(float frequency, float outputRate)
{
    float r = frequency / outputRate;
    if (r <= KelSrRateConverter::RATIO_MIN) {
        kelErr_Notify1(0, "E08080203:Conversion ratio is less than '1/%d'.", 128);
        r = KelSrRateConverter::RATIO_MIN;
    } else if (r > KelSrRateConverter::RATIO_MAX) {
        kelErr_Notify1(0, "E08080204:Conversion ratio is over '%d'.", 128);
        r = KelSrRateConverter::RATIO_MAX;
    }
    return r;
}
}

KelSrAuxCore* KelSrAuxCore::Create(_kelheap_struct* heap, uint32_t channels, KelSrAux::Callback callback, void* user)
{
    KelSrAuxCore* core = new (heap, KEL_HEAP_TYPE_FIX, "AuxCore", 16) KelSrAuxCore(heap);
    if (core == nullptr) {
        kelErr_NotifyGeneric(0, "E2007020202", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!core->_createSubBlocks(channels, callback, user)) {
        core->Destroy();
        return nullptr;
    }
    return core;
}

int32_t KelSrAuxCore::_createSubBlocks(uint32_t channels, KelSrAux::Callback callback, void* user)
{
    source_ = new (heap_, KEL_HEAP_TYPE_FIX, "SrAuxSrc", 16) KelSrAuxSource(heap_, channels, callback, user);
    if (source_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2007020203", KEL_ERR_NO_MEMORY);
        return 0;
    }
    eg_.SetVolumeImmediate(1.0f);
    converter_.SetRatio(clampedRatio(frequency_, outputRate_));
    // The chain is wired from source to volume to converter. A missing bus makes the result 0, and
    // Create then calls Destroy, which copes with a partly wired chain.
    sourceBus_ = source_->ConnectToOutput(&eg_);
    egBus_ = eg_.ConnectToOutput(&converter_);
    return sourceBus_ != nullptr && egBus_ != nullptr;
}

void KelSrAuxCore::Destroy()
{
    // Both connections are undone while the blocks at their ends still exist. The source is a
    // separate allocation, whereas the volume stage and converter are members and go with this
    // object.
    if (egBus_ != nullptr)
        eg_.DisconnectFromOutput(&converter_, egBus_);
    if (sourceBus_ != nullptr && source_ != nullptr)
        source_->DisconnectFromOutput(&eg_, sourceBus_);
    delete source_;
    delete this;
}

void KelSrAuxCore::SetFrequency(float frequency)
{
    // The requested value is stored even if the ratio gets clamped, so GetFrequency returns what
    // was asked for. At 48000 Hz output the upper limit is reached at 48000 * 128 = 6144000 Hz.
    frequency_ = frequency;
    converter_.SetRatio(clampedRatio(frequency, outputRate_));
}

void KelSrAuxManager::Link(KelSrAuxLoc* aux)
{
    aux->prev = nullptr;
    aux->next = head_;
    if (head_ != nullptr)
        head_->prev = aux;
    head_ = aux;
}

void KelSrAuxManager::Unlink(KelSrAuxLoc* aux)
{
    // An entry with no predecessor moves the head only if it is the head, so unlinking one that is
    // not in the list changes nothing.
    if (aux->prev != nullptr)
        aux->prev->next = aux->next;
    else if (head_ == aux)
        head_ = aux->next;
    if (aux->next != nullptr)
        aux->next->prev = aux->prev;
    aux->prev = aux->next = nullptr;
}

KelSrAux* KelSrAux::Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, uint32_t channels,
                           Callback callback, void* user, KelError& error)
{
    return KelSrAuxLoc::Create(heap, renderer, channels, callback, user, error);
}

KelSrAuxLoc* KelSrAuxLoc::Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, uint32_t channels,
                                 Callback callback, void* user, KelError& error)
{
    error = KEL_ERR_NONE;
    KelSrObjMaster* master = renderer != nullptr ? renderer->GetSrObjMaster() : nullptr;
    KelSrMasterMixerPost* post = master != nullptr ? master->GetPostMixer() : nullptr;
    // An unsupported channel count skips the mixer check and is reported by CreateInList instead.
    if (channels == 1 || channels == 2 || channels == 6 || channels == 8) {
        if (post == nullptr) {
            error = KEL_ERR_INVALID_PARAM;
            kelErr_Notify(0, "E2007020603:Renderer is NULL or has no post mixer.");
            return nullptr;
        }
    }
    return CreateInList(heap, master, post != nullptr ? post->GetSrAuxManager() : nullptr, channels, callback, user,
                        error);
}

KelSrAuxLoc* KelSrAuxLoc::CreateInList(_kelheap_struct* heap, KelSrObjMaster* master, KelSrAuxManager* list,
                                       uint32_t channels, Callback callback, void* user, KelError& error)
{
    error = KEL_ERR_NONE;
    if (channels != 1 && channels != 2 && channels != 6 && channels != 8) {
        kelErr_NotifyGeneric(0, "E2007020600", error);
        return nullptr;
    }
    if (master != nullptr)
        master->EnterCriticalSection();
    KelSrAuxLoc* aux = new (heap, KEL_HEAP_TYPE_FIX, "SrAux", 16) KelSrAuxLoc(heap, master, list);
    if (aux == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(0, "E2007020201", KEL_ERR_NO_MEMORY);
    } else {
        // The core is in place before the entry is linked, so a walk over the list does not meet
        // an entry without one.
        aux->core_ = KelSrAuxCore::Create(heap, channels, callback, user);
        if (aux->core_ == nullptr) {
            error = KEL_ERR_NO_MEMORY;
            kelErr_NotifyGeneric(0, "E2007020602", KEL_ERR_NO_MEMORY);
            // Plain delete is used because Destroy would unlink the entry and call into the core,
            // and neither is set up yet.
            delete aux;
            aux = nullptr;
        } else if (list != nullptr) {
            list->Link(aux);
        }
    }
    if (master != nullptr)
        master->LeaveCriticalSection();
    return aux;
}

void KelSrAuxLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    // The master pointer is copied because the lock is released after this object has been
    // deleted. Unlinking comes first, so the list no longer holds the entry when its core goes.
    KelSrObjMaster* master = master_;
    if (master != nullptr)
        master->EnterCriticalSection();
    if (list_ != nullptr)
        list_->Unlink(this);
    core_->Destroy();
    delete this;
    if (master != nullptr)
        master->LeaveCriticalSection();
}

// The post mixer runs aux inputs inside the renderer's pass, which holds the
// master object's main critical section; changes take it too.
void KelSrAuxLoc::_enter()
{
    if (master_ != nullptr)
        master_->EnterCriticalSection();
}

void KelSrAuxLoc::_leave()
{
    if (master_ != nullptr)
        master_->LeaveCriticalSection();
}

void KelSrAuxLoc::Play(KelError& error)
{
    error = KEL_ERR_NONE;
    _enter();
    status_ = 1;
    core_->Start();
    _leave();
}

void KelSrAuxLoc::Stop(KelError& error)
{
    error = KEL_ERR_NONE;
    _enter();
    // The core's Stop has an empty body, so the status is what changes here.
    status_ = 0;
    core_->Stop();
    _leave();
}

void KelSrAuxLoc::SetFrequency(float frequency, KelError& error)
{
    error = KEL_ERR_NONE;
    _enter();
    core_->SetFrequency(frequency);
    _leave();
}

float KelSrAuxLoc::GetFrequency(KelError& error)
{
    error = KEL_ERR_NONE;
    return core_->GetFrequency();
}

void KelSrAuxLoc::SetVolume(float volume, KelError& error)
{
    error = KEL_ERR_NONE;
    _enter();
    core_->GetEnvelope().SetVolume(volume);
    _leave();
}

float KelSrAuxLoc::GetVolume(KelError& error)
{
    error = KEL_ERR_NONE;
    return core_->GetEnvelope().GetVolume();
}

int32_t KelSrAuxLoc::GetStatus(KelError& error)
{
    error = KEL_ERR_NONE;
    return status_;
}
