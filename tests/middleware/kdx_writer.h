// Test-side KDX writer and ADPCM encoder, made from the stream format alone
// (big-endian header, 18-byte blocks of a scale word and 32 four-bit samples,
// end code 0x80 0x01 with its length). Sound tests make their KDX data here.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/common/guard_pages.h"

namespace kdxtest {

// Bytes placed against an inaccessible page, so that a read one byte past
// the end (or, with guard_before, one byte before the start) faults at once.
class GuardedBytes {
public:
    GuardedBytes(const uint8_t* src, size_t len, bool guard_before = false)
        : bytes_(src, len, guard_before ? testenv::GuardedBytes::AT_START : testenv::GuardedBytes::AT_END)
    {
    }
    GuardedBytes(const std::vector<uint8_t>& v, size_t len, bool guard_before = false)
        : GuardedBytes(v.data(), std::min(len, v.size()), guard_before) {}
    uint8_t* data() { return bytes_.data(); }
    int32_t len() const { return (int32_t)bytes_.size(); }

private:
    testenv::GuardedBytes bytes_;
};

inline void PutBe16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = (uint8_t)(x >> 8);
    v[at + 1] = (uint8_t)x;
}

inline void PutBe32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = (uint8_t)(x >> 24);
    v[at + 1] = (uint8_t)(x >> 16);
    v[at + 2] = (uint8_t)(x >> 8);
    v[at + 3] = (uint8_t)x;
}

inline uint32_t GetBe16(const uint8_t* p) { return ((uint32_t)p[0] << 8) | p[1]; }

const uint8_t kMarker[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};

struct LoopEntry {
    int16_t reserved = 0;
    int16_t type = 0;
    int32_t start_smpl = 0;
    int32_t start_ofst = 0;
    int32_t end_smpl = 0;
    int32_t end_ofst = 0;
};

struct Ainf {
    uint32_t len = 32;
    uint8_t id[16] = {};
    int16_t volume = 0;
    int16_t pan[2] = {-128, -128};
};

// One channel's 12-byte play-parameter record.
struct PlayPrm {
    int16_t a = 0;
    uint16_t b = 0;
    int8_t sw[4] = {};
    uint8_t value[4] = {};
};

// A declared loop count taken from the entries written.
const int32_t kAutoCount = INT32_MIN;

struct Header {
    uint8_t type = 0;
    uint8_t blksize = 18;
    uint8_t bits = 4;
    uint8_t nch = 1;
    uint32_t rate = 44100;
    uint32_t total = 0;
    uint16_t cutoff = 500;
    uint8_t version = 3;
    uint8_t flags = 0;
    int16_t s1[2] = {0, 0};  // initial history, written for version 4
    int16_t s2[2] = {0, 0};
    int16_t loop_ins = 0;
    int32_t nloop = kAutoCount;  // declared count; kAutoCount writes loops.size()
    std::vector<LoopEntry> loops;
    bool has_ainf = false;
    Ainf ainf;
    std::vector<PlayPrm> playprm;
    size_t pad = 0;          // zero bytes before the marker
    bool marker = true;
};

// Offset of the loop block.
inline size_t LoopOfs(uint8_t version) { return version == 4 ? 32 : 20; }

// The header up to and including the marker; the audio data follows it, so
// its length is N + 4 with N stored at byte 2.
inline std::vector<uint8_t> WriteHeader(const Header& h)
{
    const size_t l = LoopOfs(h.version);
    std::vector<uint8_t> v(l + 4, 0);
    v[0] = 0x80;
    v[1] = 0x00;
    v[4] = h.type;
    v[5] = h.blksize;
    v[6] = h.bits;
    v[7] = h.nch;
    PutBe32(v, 8, h.rate);
    PutBe32(v, 12, h.total);
    PutBe16(v, 16, h.cutoff);
    v[18] = h.version;
    v[19] = h.flags;
    if (h.version == 4) {
        PutBe16(v, 24, (uint16_t)h.s1[0]);
        PutBe16(v, 26, (uint16_t)h.s2[0]);
        PutBe16(v, 28, (uint16_t)h.s1[1]);
        PutBe16(v, 30, (uint16_t)h.s2[1]);
    }
    PutBe16(v, l, (uint16_t)h.loop_ins);
    PutBe16(v, l + 2, (uint16_t)(h.nloop != kAutoCount ? h.nloop : (int32_t)h.loops.size()));
    for (const LoopEntry& e : h.loops) {
        size_t at = v.size();
        v.resize(at + 20);
        PutBe16(v, at, (uint16_t)e.reserved);
        PutBe16(v, at + 2, (uint16_t)e.type);
        PutBe32(v, at + 4, (uint32_t)e.start_smpl);
        PutBe32(v, at + 8, (uint32_t)e.start_ofst);
        PutBe32(v, at + 12, (uint32_t)e.end_smpl);
        PutBe32(v, at + 16, (uint32_t)e.end_ofst);
    }
    if (h.has_ainf) {
        size_t at = v.size();
        v.resize(at + 32);
        memcpy(&v[at], "AINF", 4);
        PutBe32(v, at + 4, h.ainf.len);
        memcpy(&v[at + 8], h.ainf.id, 16);
        PutBe16(v, at + 24, (uint16_t)h.ainf.volume);
        PutBe16(v, at + 28, (uint16_t)h.ainf.pan[0]);
        PutBe16(v, at + 30, (uint16_t)h.ainf.pan[1]);
    }
    for (const PlayPrm& p : h.playprm) {
        size_t at = v.size();
        v.resize(at + 12);
        PutBe16(v, at, (uint16_t)p.a);
        PutBe16(v, at + 2, p.b);
        for (int i = 0; i < 4; i++) {
            v[at + 4 + 2 * i] = (uint8_t)p.sw[i];
            v[at + 5 + 2 * i] = p.value[i];
        }
    }
    v.resize(v.size() + h.pad, 0);
    size_t at = v.size();
    v.resize(at + 6, 0);
    if (h.marker)
        memcpy(&v[at], kMarker, 6);
    PutBe16(v, 2, (uint32_t)(at + 2));
    return v;
}

// End code: 0x80 0x01, the length F, and F bytes (zero).
inline std::vector<uint8_t> WriteFooter(uint16_t f = 14)
{
    std::vector<uint8_t> v(4 + (size_t)f, 0);
    v[0] = 0x80;
    v[1] = 0x01;
    PutBe16(v, 2, f);
    return v;
}

// The documented coefficient pairs for a 500 Hz cutoff.
inline bool Coef500(uint32_t rate, int16_t* c1, int16_t* c2)
{
    static const struct {
        uint32_t rate;
        int16_t c1, c2;
    } tbl[] = {{44100, 7334, -3283}, {48000, 7400, -3342}, {32000, 7034, -3020}, {24000, 6687, -2729},
               {22050, 6569, -2634}, {16000, 6048, -2232}, {11025, 5287, -1706}};
    for (const auto& t : tbl) {
        if (t.rate == rate) {
            *c1 = t.c1;
            *c2 = t.c2;
            return true;
        }
    }
    return false;
}

// The decoder's prediction step, exactly: floor((c1 s1 + c2 s2) / 4096) + n S,
// clipped to 16 bits before it becomes history.
inline int32_t PredictStep(int32_t n, int32_t scale, int32_t c1, int32_t c2, int32_t& s1, int32_t& s2)
{
    const int64_t acc = (int64_t)c1 * s1 + (int64_t)c2 * s2;
    const int64_t pred = acc >= 0 ? acc / 4096 : -((-acc + 4095) / 4096);
    int64_t v = pred + (int64_t)n * scale;
    v = std::min<int64_t>(32767, std::max<int64_t>(-32768, v));
    s2 = s1;
    s1 = (int32_t)v;
    return (int32_t)v;
}

struct Encoded {
    std::vector<uint8_t> blocks;           // the audio data, channels alternating by block
    std::vector<int16_t> recon[2];         // what a decoder must produce, per channel (padded to blocks)
};

// ADPCM encoder. Each block's scale is chosen by simulating the decoder for a
// set of candidate scales around the residual's size and keeping the one with
// the least squared error; the simulated output is the reconstruction.
class Encoder {
public:
    Encoder(int16_t coef1, int16_t coef2) : c1_(coef1), c2_(coef2) {}

    void SetHistory(int ch, int16_t s1, int16_t s2)
    {
        s1_[ch] = s1;
        s2_[ch] = s2;
    }

    // One block of 32 samples of one channel into 18 bytes.
    void EncodeBlock(int ch, const int16_t* x, uint8_t* out, int16_t* recon)
    {
        // Open-loop residual estimate for the candidate range.
        int32_t p1 = s1_[ch], p2 = s2_[ch];
        int64_t maxres = 0;
        for (int i = 0; i < 32; i++) {
            int32_t q1 = p1, q2 = p2;
            int32_t pred = PredictStep(0, 0, c1_, c2_, q1, q2);
            maxres = std::max<int64_t>(maxres, std::llabs((int64_t)x[i] - pred));
            p2 = p1;
            p1 = x[i];
        }
        const double base = std::max(1.0, (double)maxres / 7.0);
        std::vector<int32_t> cand{1};
        for (int k = -16; k <= 8; k++)
            cand.push_back((int32_t)std::lround(base * std::pow(2.0, k / 8.0)));
        int64_t best_err = INT64_MAX;
        int32_t best_scale = 1;
        uint8_t best_nib[32] = {};
        int16_t best_rec[32] = {};
        for (int32_t s : cand) {
            s = std::min(8192, std::max(1, s));
            int32_t q1 = s1_[ch], q2 = s2_[ch];
            int64_t err = 0;
            uint8_t nib[32];
            int16_t rec[32];
            for (int i = 0; i < 32; i++) {
                int32_t t1 = q1, t2 = q2;
                const int32_t pred = PredictStep(0, 0, c1_, c2_, t1, t2);
                const double r = ((double)x[i] - pred) / s;
                int32_t n = (int32_t)std::lround(r);
                n = std::min(7, std::max(-8, n));
                rec[i] = (int16_t)PredictStep(n, s, c1_, c2_, q1, q2);
                nib[i] = (uint8_t)(n & 15);
                const int64_t dlt = (int64_t)x[i] - rec[i];
                err += dlt * dlt;
            }
            if (err < best_err) {
                best_err = err;
                best_scale = s;
                memcpy(best_nib, nib, sizeof(nib));
                memcpy(best_rec, rec, sizeof(rec));
            }
        }
        const uint32_t word = (uint32_t)(best_scale - 1);
        out[0] = (uint8_t)(word >> 8);
        out[1] = (uint8_t)word;
        for (int i = 0; i < 16; i++)
            out[2 + i] = (uint8_t)((best_nib[2 * i] << 4) | best_nib[2 * i + 1]);
        memcpy(recon, best_rec, sizeof(best_rec));
        s1_[ch] = best_rec[31];
        s2_[ch] = best_rec[30];
    }

    // Whole channels (equal lengths) into blocks; the last block is padded
    // with zero samples.
    Encoded Encode(const std::vector<int16_t>* ch, int nch)
    {
        Encoded e;
        const size_t n = ch[0].size();
        const size_t nblk = (n + 31) / 32;
        e.blocks.resize(nblk * nch * 18);
        for (int c = 0; c < nch; c++)
            e.recon[c].resize(nblk * 32);
        for (size_t b = 0; b < nblk; b++) {
            for (int c = 0; c < nch; c++) {
                int16_t x[32] = {};
                for (size_t i = 0; i < 32 && b * 32 + i < n; i++)
                    x[i] = ch[c][b * 32 + i];
                EncodeBlock(c, x, &e.blocks[(b * nch + c) * 18], &e.recon[c][b * 32]);
            }
        }
        return e;
    }

private:
    int32_t c1_, c2_;
    int32_t s1_[2] = {0, 0};
    int32_t s2_[2] = {0, 0};
};

// A whole stream: header (total = channel length), blocks and an end code.
struct Stream {
    std::vector<uint8_t> bytes;
    size_t hdrlen = 0;
    Encoded enc;
};

inline Stream MakeStream(Header h, const std::vector<int16_t>* ch, bool footer = true)
{
    int16_t c1 = 0, c2 = 0;
    Coef500(h.rate, &c1, &c2);
    Encoder enc(c1, c2);
    for (int c = 0; c < h.nch; c++)
        enc.SetHistory(c, h.version == 4 ? h.s1[c] : 0, h.version == 4 ? h.s2[c] : 0);
    h.total = (uint32_t)ch[0].size();
    Stream s;
    s.enc = enc.Encode(ch, h.nch);
    s.bytes = WriteHeader(h);
    s.hdrlen = s.bytes.size();
    s.bytes.insert(s.bytes.end(), s.enc.blocks.begin(), s.enc.blocks.end());
    if (footer) {
        std::vector<uint8_t> f = WriteFooter();
        s.bytes.insert(s.bytes.end(), f.begin(), f.end());
    }
    return s;
}

inline std::vector<int16_t> Sine(size_t n, double freq, double rate, double amp, double phase = 0.0)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (int16_t)std::lround(amp * std::sin(2.0 * M_PI * freq * (double)i / rate + phase));
    return v;
}

// Linear chirp from f0 to f1 Hz over n samples.
inline std::vector<int16_t> Chirp(size_t n, double f0, double f1, double rate, double amp)
{
    std::vector<int16_t> v(n);
    const double dur = (double)n / rate;
    for (size_t i = 0; i < n; i++) {
        const double t = (double)i / rate;
        v[i] = (int16_t)std::lround(amp * std::sin(2.0 * M_PI * (f0 * t + (f1 - f0) * t * t / (2.0 * dur))));
    }
    return v;
}

// Signal-to-noise ratio in dB of y against the reference x (first n samples).
inline double SnrDb(const std::vector<int16_t>& x, const int16_t* y, size_t n)
{
    double sig = 0.0, noise = 0.0;
    for (size_t i = 0; i < n; i++) {
        sig += (double)x[i] * x[i];
        const double d = (double)x[i] - y[i];
        noise += d * d;
    }
    return noise == 0.0 ? 200.0 : 10.0 * std::log10(sig / noise);
}

}  // namespace kdxtest
