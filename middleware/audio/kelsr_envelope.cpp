/*
 * Scales a voice's samples by an envelope level times a volume. Start, Release and Stop turn the
 * stored times or the current level into a list of straight segments, and StartApplyingEnvelope
 * makes that list the running one. Execute then walks the list block by block, stores the level
 * and status it has reached, and drops to a constant level once the segments run out. Release and
 * Stop begin from that stored level, so one envelope joins the next without a jump.
 */
#include "middleware/audio/kelsr_envelope.h"

#include <cstring>

#include "middleware/base/kel_error.h"

const float KelSrEnvelopeGenerator::LEVEL_MAX = 1.0f;

namespace {
// The level at position p is slope * p + offset, where p counts from the start of the envelope and
// not of the segment. The offset therefore has to cancel the slope's value at the segment's start.
void setSegment(KelSrEnvelopeGenerator::Segment& s, float slope, float offset, uint32_t start, uint32_t end,
                int32_t status)
{
    s.slope = slope;
    s.offset = offset;
    s.start = start;
    s.end = end;
    s.status = status;
}

// The local record a block pulls its input into: 8 channels shaped like out.
void prepareLocal(KelSrLocalBusData<KelSr::NUM_LINES>& local, const KelSrBusData* out)
{
    local.data.usedChannels = 0;
    local.data.numSamples = out->numSamples;
    local.data.samplingRate = out->samplingRate;
    // With the flags cleared, a channel the input leaves alone counts as silent.
    memset(local.data.active, 0, sizeof(local.data.active));
}
}

void KelSrEnvelopeGenerator::SetEnvelopeParameters(uint32_t delay, uint32_t attack, uint32_t hold, uint32_t decay,
                                                   uint32_t release, float sustain)
{
    delay_ = delay;
    attack_ = attack;
    hold_ = hold;
    decay_ = decay;
    release_ = release;
    sustain_ = sustain;
}

void KelSrEnvelopeGenerator::_generateEnvelopeNoteOn()
{
    Envelope& e = noteOn_;
    uint32_t d = delay_, a = attack_, h = hold_, y = decay_;
    // A zero time would divide by zero; the substitute slope is never applied, because a segment
    // whose end equals its start is skipped.
    float slopeA = a == 0 ? 1.0f : 1.0f / (float)a;
    setSegment(e.segments[0], 0.0f, 0.0f, 0, d, STATUS_DELAY);
    // With d = 100 and a = 50 the slope is 0.02 and the offset -2, which gives 0 at position 100
    // and 1 at 150.
    setSegment(e.segments[1], slopeA, -(float)d * slopeA, d, d + a, STATUS_ATTACK);
    setSegment(e.segments[2], 0.0f, LEVEL_MAX, d + a, d + a + h, STATUS_HOLD);
    float slopeD = y == 0 ? -(1.0f - sustain_) : -(1.0f - sustain_) / (float)y;
    // With the hold ending at 150, y = 100 and a sustain of 0.5, the slope is -0.005 and the
    // offset 1.75: level 1 at position 150 and 0.5 at 250.
    setSegment(e.segments[3], slopeD, 1.0f - slopeD * (float)(d + a + h), d + a + h, d + a + h + y, STATUS_DECAY);
    e.numSegments = 4;
    e.initialLevel = 0.0f;
    e.finalLevel = sustain_;
    // A sustain level of zero leaves nothing to hold, so the note ends by itself after the decay.
    e.finalStatus = sustain_ == 0.0f ? STATUS_END : STATUS_SUSTAIN;
}

void KelSrEnvelopeGenerator::_generateEnvelopeNoteOff()
{
    Envelope& e = noteOff_;
    float l = level_;
    // A release of 0 gives an empty segment, so the next block goes straight to the final level 0.
    float slope = release_ == 0 ? -l : -l / (float)release_;
    setSegment(e.segments[0], slope, l, 0, release_, STATUS_RELEASE);
    e.numSegments = 1;
    e.initialLevel = l;
    e.finalLevel = 0.0f;
    e.finalStatus = STATUS_END;
}

// Writes into noteOff_ even while a release is running from it. That works because the new curve
// starts from level_ and StartApplyingEnvelope rewinds the position right after.
void KelSrEnvelopeGenerator::_generateEnvelopeStop()
{
    Envelope& e = noteOff_;
    float l = level_;
    // 0.0078125 is 1/128, so the level falls from l to 0 over exactly 128 samples.
    setSegment(e.segments[0], -l * 0.0078125f, l, 0, 128, STATUS_STOP);
    e.numSegments = 1;
    e.initialLevel = l;
    e.finalLevel = 0.0f;
    e.finalStatus = STATUS_END;
}

// Keeps the pointer, so the envelope must stay in place until Execute has finished with it, and it
// needs at least one segment because the first one supplies the status.
void KelSrEnvelopeGenerator::StartApplyingEnvelope(Envelope* envelope)
{
    position_ = 0;
    segment_ = 0;
    running_ = envelope;
    level_ = envelope->initialLevel;
    status_ = envelope->segments[0].status;
}

void KelSrEnvelopeGenerator::Start()
{
    if (status_ != STATUS_IDLE)
        return;
    _generateEnvelopeNoteOn();
    StartApplyingEnvelope(&noteOn_);
}

void KelSrEnvelopeGenerator::Release()
{
    if (status_ < STATUS_DELAY || status_ > STATUS_SUSTAIN)
        return;
    _generateEnvelopeNoteOff();
    StartApplyingEnvelope(&noteOff_);
}

void KelSrEnvelopeGenerator::Stop()
{
    if (status_ < STATUS_DELAY || status_ > STATUS_RELEASE)
        return;
    _generateEnvelopeStop();
    StartApplyingEnvelope(&noteOff_);
}

void KelSrEnvelopeGenerator::Execute(KelSrBusData* out)
{
    if (running_ == nullptr) {
        _executeWithFixedLevel(out, level_);
        return;
    }
    _executeWithEnvelope(out, running_, segment_, position_);
    if (segment_ < running_->numSegments) {
        const Segment& s = running_->segments[segment_];
        status_ = s.status;
        // position_ is now the first sample of the next block, so a Release or Stop called in
        // between starts at exactly the level that was due next.
        level_ = (float)position_ * s.slope + s.offset;
    } else {
        status_ = running_->finalStatus;
        level_ = running_->finalLevel;
        // From the next block on, Execute holds finalLevel through the fixed-level path.
        running_ = nullptr;
    }
}

void KelSrEnvelopeGenerator::_executeWithFixedLevel(KelSrBusData* out, float level)
{
    const float t = target_, v = volume_;
    bool ramp = t != v;
    float g = t * level;
    // A steady gain of 1 or 0 needs no multiplication, so the input can write straight into out.
    // At 0 it is still pulled, and its channels are then flagged silent.
    if (!ramp && (g == 1.0f || g == 0.0f)) {
        _executeInput(out);
        if (g == 0.0f)
            for (uint32_t c = 0; c < out->usedChannels && c < out->numChannels; c++)
                out->active[c] = 0;
        return;
    }
    if (out->numChannels != KelSr::NUM_LINES)
        kelErr_NotifyGeneric(0, "E07062200", KEL_ERR_FAILURE);
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    prepareLocal(local, out);
    _executeInput(&local.data);
    uint32_t n = out->numSamples;
    float step = n == 0 ? 0.0f : (t - v) / (float)n;
    for (uint32_t c = 0; c < local.data.usedChannels && c < KelSr::NUM_LINES; c++) {
        float* dst = out->GetChannel(c);
        const float* src = local.data.channels[c];
        if (local.data.active[c] && dst != nullptr && src != nullptr) {
            // The ramp starts at v and stops one step short of t, which the next block begins
            // with. From 1.0 to 0.5 over 128 samples, sample 64 gets 0.75.
            for (uint32_t m = 0; m < n && m < KelSr::NUM_SAMPLES; m++)
                dst[m] = (ramp ? level * (v + step * (float)m) : g) * src[m];
            out->active[c] = 1;
        } else if (c < out->numChannels) {
            out->active[c] = 0;
        }
    }
    out->usedChannels = local.data.usedChannels;
    if (ramp)
        volume_ = t;
}

void KelSrEnvelopeGenerator::_executeWithEnvelope(KelSrBusData* out, const Envelope* env, uint32_t& segment,
                                                  uint32_t& position)
{
    if (out->numChannels != KelSr::NUM_LINES)
        kelErr_NotifyGeneric(0, "E07062200", KEL_ERR_FAILURE);
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    prepareLocal(local, out);
    _executeInput(&local.data);
    uint32_t n = out->numSamples;
    if (n == 0)
        return;
    if (n > KelSr::NUM_SAMPLES)
        n = KelSr::NUM_SAMPLES;
    const float t = target_, v = volume_;
    bool ramp = t != v;
    float step = (t - v) / (float)out->numSamples;
    out->usedChannels = local.data.usedChannels;
    // Every channel restarts from the same point, so all of them get the same curve and the
    // write-back at the end of the loop yields the same position for each.
    uint32_t startSeg = segment, startPos = position;
    for (uint32_t c = 0; c < local.data.usedChannels && c < KelSr::NUM_LINES; c++) {
        uint32_t seg = startSeg, pos = startPos;
        float* dst = out->GetChannel(c);
        const float* src = local.data.channels[c];
        if (local.data.active[c] && dst != nullptr && src != nullptr) {
            uint32_t m = 0;
            while (m < n) {
                // Steps over finished and empty segments, several in a row if needed.
                while (seg < env->numSegments && pos >= env->segments[seg].end)
                    seg++;
                if (seg >= env->numSegments) {
                    for (; m < n; m++, pos++)
                        dst[m] = (ramp ? v + step * (float)m : t) * env->finalLevel * src[m];
                    break;
                }
                const Segment& s = env->segments[seg];
                // Handles the samples up to the segment's end or the block's end, whichever comes
                // first. A release of 100 in a block of 128 gives one run of 100, then 28 samples
                // at finalLevel.
                uint32_t k = s.end - pos;
                if (k > n - m)
                    k = n - m;
                for (uint32_t i = 0; i < k; i++, m++, pos++)
                    dst[m] = (ramp ? v + step * (float)m : t) * (s.slope * (float)pos + s.offset) * src[m];
            }
            out->active[c] = 1;
        } else {
            // Envelope time also passes on a silent channel, so the curve is not held up until
            // sound returns.
            pos += out->numSamples;
            while (seg < env->numSegments && pos >= env->segments[seg].end)
                seg++;
            if (c < out->numChannels)
                out->active[c] = 0;
        }
        segment = seg;
        position = pos;
    }
    if (ramp)
        volume_ = t;
}
