/*
 * Assembles an echo and reverb chain from smaller blocks and presents it as a single block. Mixer1
 * feeds splitter1, whose signal reaches mixer2 both directly and through splitter2 and the echo;
 * the sum goes through the reverb to the send-level controller. Buses attached from outside are
 * handed to mixer1 and the controller. The parameter methods forward to the echo or the reverb and
 * need an object that Create has returned, since they don't test for missing parts.
 */
#include "middleware/audio/kelsr_effector.h"

#include "middleware/base/kel_error.h"

KelSrDefaultEffector* KelSrDefaultEffector::Create(_kelheap_struct* heap, const char* name)
{
    KelSrDefaultEffector* e = new (heap, KEL_HEAP_TYPE_FIX, "SrDefAfx", 16) KelSrDefaultEffector(heap, name);
    if (e == nullptr) {
        kelErr_NotifyGeneric(0, "E06083015", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // _build stops at the first failure without cleaning up. Destroy, not a plain delete, releases
    // the parts and buses made so far.
    if (!e->_build()) {
        e->Destroy();
        return nullptr;
    }
    return e;
}

int32_t KelSrDefaultEffector::_build()
{
    mixer1_ = KelSrMixer::Create(heap_, "SUB_MIXER1");
    if (mixer1_ == nullptr)
        return 0;
    splitter1_ = KelSrSplitter::Create(heap_, "SUB_SPLITTER1");
    if (splitter1_ == nullptr)
        return 0;
    splitter2_ = KelSrSplitter::Create(heap_, "SUB_SPLITTER2");
    if (splitter2_ == nullptr)
        return 0;
    // Splitter2 has a single output bus; its role is this map, which feeds input channel 1 to
    // channel 0 of the echo.
    splitter2_->SetChannelMap(0, 1);
    reverb_ = KelSrReverb::Create(heap_, "SUB_REVERB");
    if (reverb_ == nullptr)
        return 0;
    echo_ = KelSrEcho::Create(heap_, "SUB_ECHO");
    if (echo_ == nullptr)
        return 0;
    mixer2_ = KelSrMixer::Create(heap_, "SUB_MIXER2");
    if (mixer2_ == nullptr)
        return 0;
    slcon_ = KelSrSendLevelController::Create(heap_, "SUB_SLCON");
    if (slcon_ == nullptr)
        return 0;
    slcon_->SetMappingMode(KelSrSendLevelController::MODE_BY_CHANNELS);
    // Outputs 0 to 3 carry the effect at full level; 4 to 7 get gain 0.
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
        slcon_->SetGain(i, i < 4 ? 1.0f : 0.0f);

    if ((mixer1ToSplitter1_ = mixer1_->ConnectToOutput(splitter1_)) == nullptr)
        return 0;
    // Both outputs of splitter1 end at mixer2, so one run of mixer1 supplies the direct signal and
    // the echo feed.
    if ((splitter1ToMixer2_ = splitter1_->ConnectToOutput(mixer2_)) == nullptr)
        return 0;
    if ((splitter1ToSplitter2_ = splitter1_->ConnectToOutput(splitter2_)) == nullptr)
        return 0;
    if ((splitter2ToEcho_ = splitter2_->ConnectToOutput(echo_)) == nullptr)
        return 0;
    if ((echoToMixer2_ = echo_->ConnectToOutput(mixer2_)) == nullptr)
        return 0;
    if ((mixer2ToReverb_ = mixer2_->ConnectToOutput(reverb_)) == nullptr)
        return 0;
    if ((reverbToSlcon_ = reverb_->ConnectToOutput(slcon_)) == nullptr)
        return 0;
    // Done last, so that outside buses are handed over only once the inner chain is complete.
    SetInputBlock(mixer1_);
    SetOutputBlock(slcon_);
    return 1;
}

void KelSrDefaultEffector::Destroy()
{
    // All links go before any block is destroyed, because unlinking touches the lists of both
    // ends. The null tests cover a build that stopped part way; a bus not yet made is null and
    // ignored. Buses from outside sit in the lists of mixer1 and the controller and are not
    // unlinked here, so callers must disconnect them first.
    if (reverb_ != nullptr)
        reverb_->DisconnectFromOutput(slcon_, reverbToSlcon_);
    if (mixer2_ != nullptr)
        mixer2_->DisconnectFromOutput(reverb_, mixer2ToReverb_);
    if (echo_ != nullptr)
        echo_->DisconnectFromOutput(mixer2_, echoToMixer2_);
    if (splitter2_ != nullptr)
        splitter2_->DisconnectFromOutput(echo_, splitter2ToEcho_);
    if (splitter1_ != nullptr) {
        splitter1_->DisconnectFromOutput(splitter2_, splitter1ToSplitter2_);
        splitter1_->DisconnectFromOutput(mixer2_, splitter1ToMixer2_);
    }
    if (mixer1_ != nullptr)
        mixer1_->DisconnectFromOutput(splitter1_, mixer1ToSplitter1_);
    // Ends the delegation before the two blocks it points to are freed.
    SetInputBlock(nullptr);
    SetOutputBlock(nullptr);
    if (slcon_ != nullptr)
        slcon_->Destroy();
    if (mixer2_ != nullptr)
        mixer2_->Destroy();
    if (echo_ != nullptr)
        echo_->Destroy();
    if (reverb_ != nullptr)
        reverb_->Destroy();
    if (splitter2_ != nullptr)
        splitter2_->Destroy();
    if (splitter1_ != nullptr)
        splitter1_->Destroy();
    if (mixer1_ != nullptr)
        mixer1_->Destroy();
    delete this;
}

void KelSrDefaultEffector::SetEchoDelayTime(float ms, KelError& err)
{
    // err is set before the call and the echo never sees it, so it can't tell whether the value
    // was accepted; the other parameter methods work the same way.
    err = KEL_ERR_NONE;
    echo_->SetDelayTime(ms);
}

void KelSrDefaultEffector::SetEchoGain(float gain, KelError& err)
{
    err = KEL_ERR_NONE;
    echo_->SetGain(gain);
}

void KelSrDefaultEffector::SetReverbDefaultParameters(KelError& err)
{
    err = KEL_ERR_NONE;
    reverb_->SetDefaultParameters();
}

void KelSrDefaultEffector::SetReverbPredelayTime(float ms, KelError& err)
{
    err = KEL_ERR_NONE;
    reverb_->SetPredelayTime(ms);
}

void KelSrDefaultEffector::SetReverbRoomSize(float roomSize, KelError& err, float spread)
{
    err = KEL_ERR_NONE;
    // The reverb takes the spread right after the size, whereas this interface puts it after err.
    reverb_->SetSpaceSize(roomSize, spread);
}

void KelSrDefaultEffector::SetReverbFilterCutoffFrequency(float low, float high, KelError& err, float lowSpread,
                                                          float highSpread)
{
    err = KEL_ERR_NONE;
    reverb_->SetReflectedSoundFilterCutoffFrequency(low, high, lowSpread, highSpread);
}

void KelSrDefaultEffector::SetReverbDecayTime(float ms, KelError& err)
{
    err = KEL_ERR_NONE;
    reverb_->SetDecayTime(ms);
}

void KelSrDefaultEffector::UpdateReverbParameters(KelError& err)
{
    err = KEL_ERR_NONE;
    // None of the setters above calls Update; it is left to the caller.
    reverb_->Update();
}
