// The renderer's second mixing stage: passes the pre mixer's dry lines on,
// sends its wet lines through the attached effect block and adds the effect
// return, then adds the aux inputs.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_ratecnv.h"

class KelSrMasterMixerPost;

// The effect's source: hands the post mixer's effect-send record to the effect,
// which reads the send buffers in place.
class KelSrMasterMixerPostFxSend : public KelSrBlock {
public:
    KelSrMasterMixerPostFxSend(_kelheap_struct* heap, const KelSrBusData* send)
        : KelSrBlock(heap, "MMIX_FXRTN"), send_(send)
    {
    }
    void Execute(KelSrBusData* out) override;

private:
    const KelSrBusData* send_;
};

class KelSrMasterMixerPost : public KelSrBlock {
public:
    typedef void (*GetDryAndWetCallback)(void* user, KelSrBusData* dry, KelSrBusData* wet);

    // Null ("E06083010", or the code of the failing part, with -3).
    static KelSrMasterMixerPost* Create(_kelheap_struct* heap, const char* name);
    // Frees the buses, the send block and every aux input; the owner detaches
    // the effect block first.
    void Destroy();
    void Execute(KelSrBusData* out) override;

    // Only when none is attached: the block takes the send bus as input and the
    // return bus as output.
    void AttachEffectBlock(KelSrBlock* block);
    void DetachEffectBlock();
    KelSrBlock* GetEffectBlock() const { return effect_; }
    // 0 stops the effects (they keep their state until switched on again).
    void SetWetSendSwitch(int32_t on);
    int32_t GetWetSendSwitch() const;
    KelSrAuxManager* GetSrAuxManager() const;
    void SetCbGetDryAndWet(GetDryAndWetCallback callback, void* user);

    void MixDryAndWet(KelSrBusData* out);
    void MixAux(KelSrBusData* out);
    const KelSrBusData& GetEffectSend() const { return send_; }

private:
    KelSrMasterMixerPost(_kelheap_struct* heap, const char* name);
    int32_t _build();

    GetDryAndWetCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    KelSrBusData send_;
    KelSrBusData return_;
    KelSrBus* effectInput_ = nullptr;
    KelSrBus* effectOutput_ = nullptr;
    KelSrMasterMixerPostFxSend* sendBlock_ = nullptr;
    KelSrBlock* effect_ = nullptr;
    int32_t wetSwitch_ = 1;
    KelSrAuxManager* auxManager_ = nullptr;
    alignas(16) float sendBuffers_[KelSr::NUM_LINES][KelSr::NUM_SAMPLES];
    alignas(16) float returnBuffers_[KelSr::NUM_LINES][KelSr::NUM_SAMPLES];
};
