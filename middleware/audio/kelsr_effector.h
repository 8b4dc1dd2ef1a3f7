// The renderer's default effect graph: wet send 0 goes to the reverb, wet
// send 1 through the echo and onto the reverb's input, and the reverb's four
// channels come back through a send-level controller.
#pragma once
#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_reverb.h"
#include "middleware/base/kel_error.h"

// Seen from outside as its first block (SUB_MIXER1, the input side) and its
// last block (SUB_SLCON, the output side).
class KelSrDefaultEffector : public KelSrBlock {
public:
    // Builds and wires SUB_MIXER1 ... SUB_SLCON; null when any part fails,
    // with everything built so far released.
    static KelSrDefaultEffector* Create(_kelheap_struct* heap, const char* name);
    // Disconnects and deletes the inner blocks, then the effector.
    void Destroy();
    // The inner blocks do the work.
    void Execute(KelSrBusData*) override {}

    // The renderer's effect setters (it calls them under its main critical
    // section). Each sets the error to 0; a failed rebuild is reported and
    // leaves its effect switched off. The echo rebuilds at once, the reverb
    // only at UpdateReverbParameters.
    void SetEchoDelayTime(float ms, KelError& err);
    void SetEchoGain(float gain, KelError& err);
    void SetReverbDefaultParameters(KelError& err);
    void SetReverbPredelayTime(float ms, KelError& err);
    void SetReverbRoomSize(float roomSize, KelError& err, float spread);
    void SetReverbFilterCutoffFrequency(float low, float high, KelError& err, float lowSpread, float highSpread);
    void SetReverbDecayTime(float ms, KelError& err);
    void UpdateReverbParameters(KelError& err);

    KelSrReverb* GetReverb() const { return reverb_; }
    KelSrEcho* GetEcho() const { return echo_; }
    KelSrSendLevelController* GetSendLevelController() const { return slcon_; }

private:
    KelSrDefaultEffector(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name) {}
    int32_t _build();

    KelSrMixer* mixer1_ = nullptr;
    KelSrSplitter* splitter1_ = nullptr;
    KelSrSplitter* splitter2_ = nullptr;
    KelSrReverb* reverb_ = nullptr;
    KelSrEcho* echo_ = nullptr;
    KelSrMixer* mixer2_ = nullptr;
    KelSrSendLevelController* slcon_ = nullptr;
    KelSrBus* mixer1ToSplitter1_ = nullptr;
    KelSrBus* splitter1ToMixer2_ = nullptr;
    KelSrBus* splitter1ToSplitter2_ = nullptr;
    KelSrBus* splitter2ToEcho_ = nullptr;
    KelSrBus* echoToMixer2_ = nullptr;
    KelSrBus* mixer2ToReverb_ = nullptr;
    KelSrBus* reverbToSlcon_ = nullptr;
};
