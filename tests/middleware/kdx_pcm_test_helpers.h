// Test helpers of the sound output chain: tone generation, Goertzel level and
// frequency measurement, and moving 16-bit samples in and out of stream joints.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/sj.h"

// Collects the messages an error function of the chain receives.
struct MsgLog {
    std::vector<std::string> msgs;
    static void fn(void* obj, const char* msg) { static_cast<MsgLog*>(obj)->msgs.push_back(msg); }
};

inline std::vector<int16_t> PcmSine(double freq, double rate, double amp, size_t n, double phase = 0.0)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (int16_t)std::lround(amp * std::sin(2.0 * M_PI * freq * (double)i / rate + phase));
    return v;
}

// Amplitude of the component at freq (Goertzel over the whole span).
inline double PcmToneLevel(const int16_t* x, size_t n, double freq, double rate)
{
    double c = 2.0 * std::cos(2.0 * M_PI * freq / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; i++) {
        double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(power > 0 ? power : 0) / (double)n;
}

// The frequency of the strongest component among lo .. hi in steps.
inline double PcmPeakFreq(const int16_t* x, size_t n, double rate, double lo, double hi, double step)
{
    double best = lo, bestLevel = -1.0;
    for (double f = lo; f <= hi + 1e-9; f += step) {
        double l = PcmToneLevel(x, n, f, rate);
        if (l > bestLevel) {
            bestLevel = l;
            best = f;
        }
    }
    return best;
}

// Writes as many samples from src[pos...] as the joint's free line takes.
inline void PcmPush(SJ_HANDLE sj, const std::vector<int16_t>& src, size_t* pos, size_t maxn = SIZE_MAX)
{
    size_t end = src.size() - *pos < maxn ? src.size() : *pos + maxn;
    while (*pos < end) {
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, (int32_t)((end - *pos) * 2), &ck);
        int32_t n = ck.len / 2;
        if (n == 0) {
            sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck);
            return;
        }
        memcpy(ck.data, &src[*pos], (size_t)n * 2);
        SJ_CHUNK used, rest;
        SJ_SplitChunk(&ck, n * 2, &used, &rest);
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &used);
        sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &rest);
        *pos += (size_t)n;
    }
}

// Appends up to maxn samples of the joint's data line to dst.
inline void PcmDrain(SJ_HANDLE sj, std::vector<int16_t>* dst, size_t maxn = SIZE_MAX)
{
    size_t taken = 0;
    while (taken < maxn) {
        SJ_CHUNK ck;
        size_t want = maxn - taken < 0x10000 ? maxn - taken : 0x10000;
        sj->vtbl->GetChunk(sj, SJ_LIN_DATA, (int32_t)(want * 2), &ck);
        int32_t n = ck.len / 2;
        if (n == 0) {
            sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &ck);
            return;
        }
        size_t old = dst->size();
        dst->resize(old + (size_t)n);
        memcpy(&(*dst)[old], ck.data, (size_t)n * 2);
        SJ_CHUNK used, rest;
        SJ_SplitChunk(&ck, n * 2, &used, &rest);
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &used);
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &rest);
        taken += (size_t)n;
    }
}

// A byte buffer with guard areas on both sides, to show that nothing wrote
// past the part handed out.
class GuardedBuf {
public:
    explicit GuardedBuf(size_t size) : bytes_(size + 2 * kGuard, kFill), size_(size)
    {
        memset(data(), 0, size);
    }
    char* data() { return bytes_.data() + kGuard; }
    size_t size() const { return size_; }
    bool guardsIntact() const
    {
        for (size_t i = 0; i < kGuard; i++)
            if (bytes_[i] != kFill || bytes_[kGuard + size_ + i] != kFill)
                return false;
        return true;
    }

private:
    static constexpr size_t kGuard = 256;
    static constexpr char kFill = (char)0xA5;
    std::vector<char> bytes_;
    size_t size_;
};
