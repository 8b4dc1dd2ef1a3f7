// The voice's envelope generator: delay, attack, hold, decay and sustain at
// note-on, a release ramp, a 128-sample stop fade, and a volume that ramps
// over one block. Envelopes are lists of straight segments over samples.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"

class KelSrEnvelopeGenerator : public KelSrBlock {
public:
    enum {
        STATUS_IDLE = 0,
        STATUS_DELAY = 1,
        STATUS_ATTACK = 2,
        STATUS_HOLD = 3,
        STATUS_DECAY = 4,
        STATUS_SUSTAIN = 5,
        STATUS_RELEASE = 6,
        STATUS_STOP = 7,
        STATUS_END = 8,
    };
    static const float LEVEL_MAX;

    struct Segment {
        float slope;
        float offset;
        uint32_t start;
        uint32_t end;  // exclusive
        int32_t status;
    };
    struct Envelope {
        Segment segments[4];
        uint32_t numSegments;
        float initialLevel;
        float finalLevel;
        int32_t finalStatus;
    };

    // A generator held by its owner (voice core or aux core).
    KelSrEnvelopeGenerator(_kelheap_struct* heap, const char* name = "VOICE_EG") : KelSrBlock(heap, name) {}
    void Execute(KelSrBusData* out) override;

    // Times in samples; they take effect at the next Start or Release.
    void SetEnvelopeParameters(uint32_t delay, uint32_t attack, uint32_t hold, uint32_t decay, uint32_t release,
                               float sustain);
    void SetDelayTime(uint32_t t) { delay_ = t; }
    uint32_t GetDelayTime() const { return delay_; }
    void SetAttackTime(uint32_t t) { attack_ = t; }
    uint32_t GetAttackTime() const { return attack_; }
    void SetHoldTime(uint32_t t) { hold_ = t; }
    uint32_t GetHoldTime() const { return hold_; }
    void SetDecayTime(uint32_t t) { decay_ = t; }
    uint32_t GetDecayTime() const { return decay_; }
    void SetReleaseTime(uint32_t t) { release_ = t; }
    uint32_t GetReleaseTime() const { return release_; }
    void SetSustainLevel(float s) { sustain_ = s; }
    float GetSustainLevel() const { return sustain_; }

    // Start only from idle, Release from 1 to 5, Stop from 1 to 6.
    void Start();
    void Release();
    void Stop();
    void StartApplyingEnvelope(Envelope* envelope);
    // The next block ramps from the old target to v.
    void SetVolume(float v)
    {
        volume_ = target_;
        target_ = v;
    }
    void SetVolumeImmediate(float v) { volume_ = target_ = v; }
    float GetVolume() const { return target_; }
    int32_t GetStatus() const { return status_; }
    float GetLevel() const { return level_; }

private:
    void _generateEnvelopeNoteOn();
    void _generateEnvelopeNoteOff();
    void _generateEnvelopeStop();
    void _executeWithFixedLevel(KelSrBusData* out, float level);
    void _executeWithEnvelope(KelSrBusData* out, const Envelope* env, uint32_t& segment, uint32_t& position);

    float level_ = 0.0f;
    uint32_t position_ = 0;
    uint32_t segment_ = 0;
    Envelope noteOn_ = {};
    Envelope noteOff_ = {};
    Envelope* running_ = nullptr;
    uint32_t delay_ = 0, attack_ = 0, hold_ = 0, decay_ = 0, release_ = 0;
    float sustain_ = 1.0f;
    float target_ = 1.0f;
    float volume_ = 1.0f;
    int32_t status_ = STATUS_IDLE;
};
