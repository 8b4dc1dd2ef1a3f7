// Test-side KHX writer and encoder, made from the stream layout alone: a KDX
// header of encoding type 5, single-channel MPEG audio Layer II frames at the
// low sampling frequencies (sync, 20 header bits, allocation, scale-factor
// selection and indices, 12 granules of quantised samples), and the KDX end
// code. The encoder splits PCM into subbands with the standard analysis
// filter bank and quantises them with a chosen allocation.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "middleware/kdx/khx_sbf.h"
#include "middleware/kdx/sj.h"
#include "tests/middleware/kdx_writer.h"

namespace khxtest {

enum { kNsb = 32, kCoded = 30, kGrn = 12, kFrmSmpl = 1152 };

// Width of the allocation field of subband sb, and the levels of each code.
inline int Nbal(int sb) { return sb < 4 ? 4 : sb < 11 ? 3 : sb < kCoded ? 2 : 0; }

inline int Levels(int sb, int code)
{
    static const int lo[16] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
    static const int mid[8] = {0, 3, 5, 9, 15, 31, 63, 127};
    static const int hi[4] = {0, 3, 5, 9};
    return sb < 4 ? lo[code] : sb < 11 ? mid[code] : hi[code];
}

// Bits of one code (grouped: of the code word carrying three samples).
inline int CodeBits(int levels, bool* grouped)
{
    *grouped = levels == 3 || levels == 5 || levels == 9;
    if (*grouped)
        return levels == 3 ? 5 : levels == 5 ? 7 : 10;
    int b = 0;
    while ((1 << b) < levels + 1)
        b++;
    return b;
}

inline double Multiple(int idx) { return 2.0 * std::pow(2.0, -idx / 3.0); }

class BitWriter {
public:
    void Put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            if (nbit_ % 8 == 0)
                bytes_.push_back(0);
            if ((v >> i) & 1)
                bytes_.back() |= (uint8_t)(0x80 >> (nbit_ % 8));
            nbit_++;
        }
    }
    void Align()
    {
        while (nbit_ % 8 != 0)
            Put(0, 1);
    }
    void Bytes(const std::vector<uint8_t>& b)
    {
        Align();
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        nbit_ += (int)b.size() * 8;
    }
    size_t Bits() const { return (size_t)nbit_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int nbit_ = 0;
};

struct FrameHdr {
    int version = 0;      // 0: the low sampling frequencies
    int layer = 2;
    int protection = 1;   // 1: no CRC word
    int bitrate = 8;
    int sfreq = 0;        // with version 0: 22050, 24000, 16000
    int padding = 0;
    int priv = 0;
    int mode = 3;         // single channel
    int mode_ext = 0;
    int copyright = 0;
    int original = 0;
    int emphasis = 0;
};

// One frame of one channel; codes are per granule, sample of the granule and
// subband, before grouping.
struct Frame {
    FrameHdr hdr;
    int alloc[kNsb] = {};
    int scfsi[kNsb] = {};
    int scf[3][kNsb] = {};
    int code[kGrn][3][kNsb] = {};
    int nch = 1;          // channels the allocation and samples are written for
};

inline void WriteFrameHeader(BitWriter& w, const FrameHdr& h)
{
    w.Put(0xFFF, 12);
    w.Put((uint32_t)h.version, 1);
    w.Put((uint32_t)(4 - h.layer) & 3, 2);
    w.Put((uint32_t)h.protection, 1);
    w.Put((uint32_t)h.bitrate, 4);
    w.Put((uint32_t)h.sfreq, 2);
    w.Put((uint32_t)h.padding, 1);
    w.Put((uint32_t)h.priv, 1);
    w.Put((uint32_t)h.mode, 2);
    w.Put((uint32_t)h.mode_ext, 2);
    w.Put((uint32_t)h.copyright, 1);
    w.Put((uint32_t)h.original, 1);
    w.Put((uint32_t)h.emphasis, 2);
}

// Writes the frame and pads it to a byte boundary. Each channel carries the
// same allocation, scale factors and samples.
inline void WriteFrame(BitWriter& w, const Frame& f)
{
    WriteFrameHeader(w, f.hdr);
    for (int sb = 0; sb < kCoded; sb++)
        for (int c = 0; c < f.nch; c++)
            w.Put((uint32_t)f.alloc[sb], Nbal(sb));
    for (int sb = 0; sb < kCoded; sb++)
        for (int c = 0; c < f.nch; c++)
            if (f.alloc[sb])
                w.Put((uint32_t)f.scfsi[sb], 2);
    for (int sb = 0; sb < kCoded; sb++)
        for (int c = 0; c < f.nch; c++) {
            if (!f.alloc[sb])
                continue;
            switch (f.scfsi[sb]) {
            case 0:
                for (int p = 0; p < 3; p++)
                    w.Put((uint32_t)f.scf[p][sb], 6);
                break;
            case 1:
                w.Put((uint32_t)f.scf[0][sb], 6);
                w.Put((uint32_t)f.scf[2][sb], 6);
                break;
            case 2: w.Put((uint32_t)f.scf[0][sb], 6); break;
            default:
                w.Put((uint32_t)f.scf[0][sb], 6);
                w.Put((uint32_t)f.scf[1][sb], 6);
                break;
            }
        }
    for (int g = 0; g < kGrn; g++)
        for (int sb = 0; sb < kCoded; sb++)
            for (int c = 0; c < f.nch; c++) {
                if (!f.alloc[sb])
                    continue;
                const int l = Levels(sb, f.alloc[sb]);
                bool grouped = false;
                const int bits = CodeBits(l, &grouped);
                const int* s = &f.code[g][0][sb];
                if (grouped)
                    w.Put((uint32_t)(s[0] + l * s[kNsb] + l * l * s[2 * kNsb]), bits);
                else
                    for (int i = 0; i < 3; i++)
                        w.Put((uint32_t)s[i * kNsb], bits);
            }
    w.Align();
}

// The KDX end code with the footer length 12.
inline std::vector<uint8_t> EndCode()
{
    std::vector<uint8_t> v(16, 0);
    v[0] = 0x80;
    v[1] = 0x01;
    v[3] = 0x0C;
    return v;
}

inline kdxtest::Header KhxHeader(uint32_t rate, uint32_t total, uint8_t nch = 1)
{
    kdxtest::Header h;
    h.type = 5;
    h.nch = nch;
    h.rate = rate;
    h.total = total;
    return h;
}

inline std::vector<uint8_t> MakeStream(const kdxtest::Header& h, const std::vector<Frame>& frames, bool end = true)
{
    BitWriter w;
    w.Bytes(kdxtest::WriteHeader(h));
    for (const Frame& f : frames)
        WriteFrame(w, f);
    if (end)
        w.Bytes(EndCode());
    return w.Data();
}

// The standard analysis filter bank: 32 new samples in, 32 subband values out.
class Analysis {
public:
    Analysis()
    {
        for (int n = 0; n < 512; n++) {
            const int b = khxsbf_window_base[n <= 256 ? n : 512 - n];
            c_[n] = ((n / 64) & 1 ? -b : b) / 65536.0 / 32.0;
        }
        for (int k = 0; k < kNsb; k++)
            for (int i = 0; i < 64; i++)
                m_[k][i] = std::cos((2 * k + 1) * (i - 16) * M_PI / 64.0);
    }
    void Step(const double* in32, double* s32)
    {
        std::copy_backward(x_, x_ + 480, x_ + 512);
        for (int i = 0; i < 32; i++)
            x_[i] = in32[31 - i];
        double y[64] = {};
        for (int i = 0; i < 64; i++)
            for (int j = 0; j < 8; j++)
                y[i] += c_[i + 64 * j] * x_[i + 64 * j];
        for (int k = 0; k < kNsb; k++) {
            double s = 0.0;
            for (int i = 0; i < 64; i++)
                s += m_[k][i] * y[i];
            s32[k] = s;
        }
    }

private:
    double c_[512];
    double m_[kNsb][64];
    double x_[512] = {};
};

// Encodes PCM (zero-padded to whole frames) with the allocation code that
// alloc gives each subband; scale factors are the smallest that hold each
// part's peak.
inline std::vector<Frame> Encode(const std::vector<int16_t>& pcm, const std::function<int(int)>& alloc,
                                 int sfreq_idx = 0)
{
    const size_t nfrm = (pcm.size() + kFrmSmpl - 1) / kFrmSmpl;
    std::vector<Frame> frames(nfrm);
    Analysis an;
    for (size_t fi = 0; fi < nfrm; fi++) {
        Frame& f = frames[fi];
        f.hdr.sfreq = sfreq_idx;
        double sub[kGrn * 3][kNsb];
        for (int t = 0; t < kGrn * 3; t++) {
            double in[32];
            for (int i = 0; i < 32; i++) {
                const size_t at = fi * kFrmSmpl + (size_t)t * 32 + (size_t)i;
                in[i] = at < pcm.size() ? pcm[at] / 32768.0 : 0.0;
            }
            an.Step(in, sub[t]);
        }
        for (int sb = 0; sb < kCoded; sb++) {
            f.alloc[sb] = alloc(sb);
            if (!f.alloc[sb])
                continue;
            const int l = Levels(sb, f.alloc[sb]);
            for (int p = 0; p < 3; p++) {
                double peak = 0.0;
                for (int t = p * 12; t < p * 12 + 12; t++)
                    peak = std::max(peak, std::fabs(sub[t][sb]));
                int idx = 62;
                while (idx > 0 && Multiple(idx) < peak)
                    idx--;
                f.scf[p][sb] = idx;
                for (int t = p * 12; t < p * 12 + 12; t++) {
                    const double q = (sub[t][sb] / Multiple(idx) * l + l - 1) / 2.0;
                    f.code[t / 3][t % 3][sb] = std::clamp((int)std::lround(q), 0, l - 1);
                }
            }
        }
    }
    return frames;
}

// Puts up to max bytes of src (from *pos) on the joint's data line, as far as
// its free line has room.
inline void FeedBytes(SJ_HANDLE sj, const std::vector<uint8_t>& src, size_t* pos, size_t max = SIZE_MAX)
{
    while (max > 0 && *pos < src.size()) {
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, (int32_t)std::min(max, src.size() - *pos), &ck);
        if (ck.len <= 0) {
            sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck);
            return;
        }
        memcpy(ck.data, src.data() + *pos, (size_t)ck.len);
        *pos += (size_t)ck.len;
        max -= (size_t)ck.len;
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
    }
}

// The finest allocation of every subband.
inline int FinestAlloc(int sb) { return (1 << Nbal(sb)) - 1; }

}  // namespace khxtest
