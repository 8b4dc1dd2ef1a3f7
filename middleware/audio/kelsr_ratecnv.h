// Rate conversion of a voice's samples to the renderer's output rate by
// linear interpolation, and the aux input through which the host feeds its
// own samples (callback source, volume, rate converter).
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_envelope.h"
#include "middleware/base/kel_error.h"

class KelSrObjMaster;
class KelSoundRendererBasic;

// Carries state from block to block: the position between two input samples and, per channel,
// those two samples. One converter therefore serves one continuous stream, and its Execute calls
// must follow in playing order.
class KelSrRateConverter : public KelSrBlock {
public:
    // This is 1/128. Both limits are powers of two and so exact as floats, which lets Execute
    // compare against them without a tolerance.
    static constexpr float RATIO_MIN = 0.0078125f;
    static constexpr float RATIO_MAX = 128.0f;
    explicit KelSrRateConverter(_kelheap_struct* heap, const char* name = "VOICE_RATCNV") : KelSrBlock(heap, name)
    {
        for (int c = 0; c < KelSr::NUM_LINES; c++)
            first_[c] = 1;
    }
    void Execute(KelSrBusData* out) override;
    // Input samples per output sample (input rate / output rate x pitch).
    void SetRatio(float r) { ratio_ = r; }
    float GetRatio() const { return ratio_; }
    float GetPosition() const { return position_; }

private:
    float ratio_ = 1.0f;
    // Distance from previous_ towards current_ in input samples, shared by all channels. At 0.25
    // the next output is three quarters previous_ and one quarter current_; a value of 1 or more
    // means inputs are to be read first.
    float position_ = 0.0f;
    float previous_[KelSr::NUM_LINES] = {};
    float current_[KelSr::NUM_LINES] = {};
    // 1 until the channel's first converting pass. The first input then goes into current_ without
    // moving the position, and previous_ counts as 0.
    uint8_t first_[KelSr::NUM_LINES];
};

// The host's handle for an aux input. Destroy frees the object itself, so the pointer must not be
// used or deleted afterwards.
class KelSrAux : public KelAllocator {
public:
    enum SampleType { SAMPLE_FLOAT32 = 0 };
    // Called while a block is being rendered. buffers holds one pointer per line, some of which
    // may be null, and each of the others takes samples floats. user is passed back unchanged.
    typedef void (*Callback)(void* user, unsigned int channels, void** buffers, unsigned int samples,
                             SampleType type);
    // Channels 1, 2, 6 or 8; the aux input joins the renderer's post mixer.
    static KelSrAux* Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, uint32_t channels,
                            Callback callback, void* user, KelError& error);
    virtual void Destroy(KelError& error) = 0;
    virtual void Play(KelError& error) = 0;
    virtual void Stop(KelError& error) = 0;
    virtual void SetFrequency(float frequency, KelError& error) = 0;
    virtual float GetFrequency(KelError& error) = 0;
    virtual void SetVolume(float volume, KelError& error) = 0;
    virtual float GetVolume(KelError& error) = 0;
    virtual int32_t GetStatus(KelError& error) = 0;
    virtual ~KelSrAux() {}
};

// Fills 8 channel buffers from the host's callback.
class KelSrAuxSource : public KelSrBlock {
public:
    KelSrAuxSource(_kelheap_struct* heap, uint32_t channels, KelSrAux::Callback callback, void* user)
        : KelSrBlock(heap, "AuxSource"), callback_(callback), user_(user), channels_(channels)
    {
    }
    void Execute(KelSrBusData* out) override;

private:
    KelSrAux::Callback callback_;
    void* user_;
    uint32_t channels_;
};

// Owns the source block and holds the volume stage and converter as members, joined in that order.
// Execute asks the converter for a block, and the request travels back to the host's callback.
class KelSrAuxCore : public KelAllocator {
public:
    static KelSrAuxCore* Create(_kelheap_struct* heap, uint32_t channels, KelSrAux::Callback callback, void* user);
    void Destroy();
    void Start() { eg_.Start(); }
    void Stop() {}
    void Execute(KelSrBusData* out) { converter_.Execute(out); }
    void SetFrequency(float frequency);
    float GetFrequency() const { return frequency_; }
    KelSrEnvelopeGenerator& GetEnvelope() { return eg_; }
    KelSrRateConverter& GetConverter() { return converter_; }

    KelSrAuxCore* prev = nullptr;
    KelSrAuxCore* next = nullptr;

private:
    explicit KelSrAuxCore(_kelheap_struct* heap) : heap_(heap), eg_(heap), converter_(heap) {}
    int32_t _createSubBlocks(uint32_t channels, KelSrAux::Callback callback, void* user);

    _kelheap_struct* heap_;
    KelSrAuxSource* source_ = nullptr;
    KelSrBus* sourceBus_ = nullptr;
    KelSrEnvelopeGenerator eg_;
    KelSrBus* egBus_ = nullptr;
    KelSrRateConverter converter_;
    // Equal to the output rate at first, so the ratio is 1 and samples pass through unconverted
    // until SetFrequency changes it.
    float frequency_ = 48000.0f;
    float outputRate_ = 48000.0f;
};

class KelSrAuxLoc;

// The list of aux inputs that the post mixer runs, newest first.
class KelSrAuxManager {
public:
    KelSrAuxLoc* GetFirst() const { return head_; }
    void Link(KelSrAuxLoc* aux);
    void Unlink(KelSrAuxLoc* aux);

private:
    KelSrAuxLoc* head_ = nullptr;
};

// Adds to the core what the renderer needs: a play status, list links and locking. It comes from
// the Create functions, as the other methods use core_ without a null check.
class KelSrAuxLoc : public KelSrAux {
public:
    static KelSrAuxLoc* Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, uint32_t channels,
                               Callback callback, void* user, KelError& error);
    // The same into a given aux list under the master object's lock (either
    // may be null), for a post mixer of one's own.
    static KelSrAuxLoc* CreateInList(_kelheap_struct* heap, KelSrObjMaster* master, KelSrAuxManager* list,
                                     uint32_t channels, Callback callback, void* user, KelError& error);
    void Destroy(KelError& error) override;
    void Play(KelError& error) override;
    void Stop(KelError& error) override;
    void SetFrequency(float frequency, KelError& error) override;
    float GetFrequency(KelError& error) override;
    void SetVolume(float volume, KelError& error) override;
    float GetVolume(KelError& error) override;
    int32_t GetStatus(KelError& error) override;
    // Takes no lock itself, because it runs inside a pass that already holds the master's main
    // one.
    void Execute(KelSrBusData* out) { core_->Execute(out); }

    // Both links belong to KelSrAuxManager, which sets them in Link and clears them in Unlink.
    KelSrAuxLoc* prev = nullptr;
    KelSrAuxLoc* next = nullptr;

private:
    KelSrAuxLoc(_kelheap_struct* heap, KelSrObjMaster* master, KelSrAuxManager* list)
        : heap_(heap), master_(master), list_(list)
    {
    }
    void _enter();
    void _leave();

    _kelheap_struct* heap_;
    int32_t status_ = 0;
    // May be null, in which case the methods run without locking.
    KelSrObjMaster* master_;
    KelSrAuxManager* list_;
    KelSrAuxCore* core_ = nullptr;
};
