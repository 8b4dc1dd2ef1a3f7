#include "middleware/audio/kelsr_downmixer.h"

#include <cstring>

#include "middleware/base/kel_error.h"

KelSrDownmixer::MixInformation::MixInformation()
    : mono_(MIX_RATIO_3DB_DOWN), surround_(MIX_RATIO_3DB_DOWN), ex_(MIX_RATIO_3DB_DOWN),
      center_(MIX_RATIO_3DB_DOWN), lfe_(MIX_RATIO_3DB_DOWN)
{
    Setup(CENTER_LFE_TO_FRONT);
}

void KelSrDownmixer::MixInformation::_set(uint32_t line, int32_t dest0, int32_t dest1, float ratio)
{
    dest_[line][0] = dest0;
    dest_[line][1] = dest1;
    ratio_[line] = ratio;
}

void KelSrDownmixer::MixInformation::Setup(SurroundMode mode)
{
    // Destination -1 means the line stays where it is, unscaled; each mode below overrides just
    // the lines it moves.
    for (uint32_t i = 0; i < KelSr::NUM_LINES; i++)
        _set(i, -1, -1, 1.0f);
    float m = mono_, s = surround_, x = ex_, n = center_, l = lfe_;
    switch (mode) {
    case MONO:
        _set(0, 0, -1, m);
        _set(1, 0, -1, m);
        _set(2, 0, -1, s * m);
        _set(3, 0, -1, s * m);
        // The factor 2 matches folding to stereo first: centre would reach left and right at n
        // each, and both would then be folded at m. With the default ratios this is 2 * 0.708 *
        // 0.708, about 1.002, against about 0.501 for a surround line.
        _set(4, 0, -1, 2.0f * n * m);
        _set(5, 0, -1, 2.0f * l * m);
        _set(6, 0, -1, s * m * x);
        _set(7, 0, -1, s * m * x);
        break;
    case STEREO:
        _set(2, 0, -1, s);
        _set(3, 1, -1, s);
        _set(4, 0, 1, n);
        _set(5, 0, 1, l);
        _set(6, 0, -1, x * s);
        _set(7, 1, -1, x * s);
        break;
    case EX_TO_SURROUND:
        _set(4, 0, 1, n);
        _set(5, 0, 1, l);
        _set(6, 2, -1, x);
        _set(7, 3, -1, x);
        break;
    case CENTER_LFE_TO_FRONT:
        _set(4, 0, 1, n);
        _set(5, 0, 1, l);
        break;
    }
}

int32_t KelSrDownmixer::MixInformation::IsMixed(uint32_t line) const
{
    if (line >= KelSr::NUM_LINES) {
        kelErr_Notify(0, "E06102201:source_line_no is too big.");
        return 0;
    }
    // Testing the first destination is enough, since _set is never given a second one alone.
    return dest_[line][0] != -1;
}

float KelSrDownmixer::MixInformation::GetMixRatio(uint32_t line) const
{
    if (line >= KelSr::NUM_LINES) {
        kelErr_Notify(0, "E06101204:source_line_no is too big.");
        return 0.0f;
    }
    return ratio_[line];
}

int32_t KelSrDownmixer::MixInformation::GetDestinationLineNo(uint32_t line, uint32_t index) const
{
    if (line >= KelSr::NUM_LINES) {
        kelErr_Notify(0, "E06101202:source_line_no is too big.");
        return -1;
    }
    if (index > 1) {
        kelErr_Notify(0, "E06101203:dest_index is too big.");
        return -1;
    }
    return dest_[line][index];
}

KelSrDownmixer* KelSrDownmixer::Create(_kelheap_struct* heap, const char* name)
{
    KelSrDownmixer* d = new (heap, KEL_HEAP_TYPE_FIX, "SrDownmixer", 16) KelSrDownmixer(heap, name);
    if (d == nullptr)
        kelErr_NotifyGeneric(0, "E06100400", KEL_ERR_NO_MEMORY);
    return d;
}

KelSrDownmixer::KelSrDownmixer(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name)
{
    KelSrDfDfltPara design;
    design.CreateBPF2(FILTER_SAMPLING_RATE, LPF_COF_LOW, LPF_COF_HIGH);
    filters_[0].SetDesign(design);
    for (int i = 1; i < KelSr::NUM_LINES; i++)
        filters_[i] = filters_[0];
}

struct DownmixModeEntry {
    uint32_t outputChannels;
    KelSrDownmixer::MixInformation::SurroundMode surround;
    float lfe;
};

static const DownmixModeEntry kDownmixModes[KelSrDownmixer::NUM_MODES] = {
    {8, KelSrDownmixer::MixInformation::CENTER_LFE_TO_FRONT, KelSrDownmixer::MIX_RATIO_3DB_DOWN},
    {1, KelSrDownmixer::MixInformation::MONO, 0.0f},
    {1, KelSrDownmixer::MixInformation::MONO, KelSrDownmixer::MIX_RATIO_3DB_DOWN},
    {2, KelSrDownmixer::MixInformation::MONO, 0.0f},
    {2, KelSrDownmixer::MixInformation::MONO, KelSrDownmixer::MIX_RATIO_3DB_DOWN},
    {2, KelSrDownmixer::MixInformation::STEREO, 0.0f},
    {2, KelSrDownmixer::MixInformation::STEREO, KelSrDownmixer::MIX_RATIO_3DB_DOWN},
};

void KelSrDownmixer::SetDownmixMode(uint32_t mode)
{
    mode_ = mode;
    if (mode == 0)
        return;
    if (mode < NUM_MODES) {
        const DownmixModeEntry& e = kDownmixModes[mode];
        numOutputChannels_ = e.outputChannels;
        mix_.SetMixRatioMono(MIX_RATIO_3DB_DOWN);
        mix_.SetMixRatioSurround(MIX_RATIO_3DB_DOWN);
        mix_.SetMixRatioEx(MIX_RATIO_3DB_DOWN);
        mix_.SetMixRatioCenter(MIX_RATIO_3DB_DOWN);
        mix_.SetMixRatioLfe(e.lfe);
        // Setup multiplies the stored ratios into the table, so it has to follow the setters.
        mix_.Setup(e.surround);
        return;
    }
    kelErr_Notify(0, "E06101200:Unknown downmix mode");
    mode_ = 0;
    mix_.SetMixRatioMono(MIX_RATIO_3DB_DOWN);
    mix_.SetMixRatioSurround(MIX_RATIO_3DB_DOWN);
    mix_.SetMixRatioEx(MIX_RATIO_3DB_DOWN);
    mix_.SetMixRatioCenter(MIX_RATIO_3DB_DOWN);
    kelErr_Notify(0, "E06102200:Unknown downmix mode");
    mix_.SetMixRatioLfe(MIX_RATIO_3DB_DOWN);
    mix_.Setup(MixInformation::CENTER_LFE_TO_FRONT);
}

void KelSrDownmixer::Execute(KelSrBusData* out)
{
    _executeInput(out);
    if (mode_ == 0)
        return;
    const uint32_t lfe = 5;
    uint32_t n = out->numSamples;
    // Ascending order matters: no destination is numbered above its source, so a destination has
    // had its own turn before later lines are added, and no sum is scaled twice.
    for (uint32_t i = 0; i < out->usedChannels && i < KelSr::NUM_LINES; i++) {
        if (!out->active[i] || !mix_.IsMixed(i))
            continue;
        float r = mix_.GetMixRatio(i);
        if (r == 0.0f) {
            out->active[i] = 0;
            continue;
        }
        float* src = out->GetChannel(i);
        if (i == lfe) {
            if (out->numChannels <= lfe || src == nullptr) {
                out->active[i] = 0;
                continue;
            }
            // Filtering happens once, ahead of the destination loop; inside it, a stereo fold
            // would filter the samples twice and advance the history twice.
            KelSrDfIir& f = filters_[lfe];
            for (uint32_t k = 0; k < n; k++)
                src[k] = f.Step(src[k]) * f.gain;
        }
        for (uint32_t j = 0; j < 2; j++) {
            int32_t d = mix_.GetDestinationLineNo(i, j);
            if (d < 0)
                break;
            float* dst = out->GetChannel((uint32_t)d);
            if (src == nullptr || dst == nullptr)
                continue;
            // An inactive destination holds no valid signal, so it is overwritten. A line routed
            // to itself is scaled: a sample of 1.0 becomes about 0.708, where adding would give
            // 1.708.
            if (!out->active[d] || (uint32_t)d == i) {
                for (uint32_t k = 0; k < n; k++)
                    dst[k] = r * src[k];
            } else {
                for (uint32_t k = 0; k < n; k++)
                    dst[k] += r * src[k];
            }
            out->active[d] = 1;
            // Clearing the source flag after the first destination is harmless to the second,
            // which reads src directly; the buffer itself is left intact.
            if ((uint32_t)d != i)
                out->active[i] = 0;
        }
    }
    if (mode_ == 3 || mode_ == 4) {
        float* l0 = out->GetChannel(0);
        float* l1 = out->GetChannel(1);
        if (out->active[0] == 1 && l0 != nullptr && l1 != nullptr) {
            memcpy(l1, l0, n * sizeof(float));
            out->active[1] = 1;
        } else if (out->numChannels > 1) {
            out->active[1] = 0;
        }
    }
    // Set last, because the loop above is bounded by the count the input delivered.
    out->usedChannels = numOutputChannels_;
}
