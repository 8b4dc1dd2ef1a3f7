// Test set-up of the KDX playback library: the file devices of the stream
// tests, the library started without the thread framework (the tests run the
// registered VSYNC server themselves), KDX streams made by the test encoder,
// and the output captured to WAV with a check that the captured samples are
// the decoded ones, in order, with nothing but silence between them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/lxci.h"
#include "middleware/kdx/psm.h"
#include "tests/common/wav_file.h"
#include "tests/middleware/kdx_stm_env.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/output_pacing.h"
#include "varenholt/psmalsa/psmalsa.h"

namespace kdxtt {

// Work-area bytes for an input buffer of nsct sectors at any alignment.
inline int32_t WorkSize(int32_t nch, int32_t nsct)
{
    return KDXT_WORK_ALIGN - 1 + nch * KDXT_OBUF_SIZE + KDXT_WORK_TAIL + KDXT_SCT_LEN * nsct;
}

struct Kdx {
    kdxtest::Stream s;
    std::string bytes;
    int32_t nch = 1;
    int32_t total = 0;
    int32_t ls = 0, le = 0;    // loop positions in samples, 0 without a loop
    int32_t lso = 0, leo = 0;  // their byte offsets
};

struct KdxShape {
    int32_t nch = 2;
    uint32_t rate = 48000;
    int32_t nblk = 1500;       // blocks of 32 samples per channel
    int32_t lsblk = -1;        // loop start and end blocks; -1 without a loop
    int32_t leblk = -1;
    int32_t lsAlign = -1;      // byte offset the loop start is to have modulo 2048, or -1
    int32_t leAlign = -1;      // the same for the loop end (with pad search)
    bool ainf = false;
    int16_t ainfPan[2] = {-128, -128};
    int16_t ainfVol = 0;
    double freq0 = 440.0;      // tone of channel 0; channel 1 carries a chirp
};

// A stream of the given shape; the header is padded until the requested
// loop offsets come out.
inline Kdx MakeKdx(const KdxShape& sp)
{
    const size_t n = (size_t)sp.nblk * 32;
    std::vector<int16_t> ch[2] = {kdxtest::Sine(n, sp.freq0, sp.rate, 8000.0),
                                  kdxtest::Chirp(n, 200.0, 2000.0, sp.rate, 7000.0)};
    kdxtest::Header h;
    h.nch = (uint8_t)sp.nch;
    h.rate = sp.rate;
    if (sp.ainf) {
        h.has_ainf = true;
        h.ainf.pan[0] = sp.ainfPan[0];
        h.ainf.pan[1] = sp.ainfPan[1];
        h.ainf.volume = sp.ainfVol;
        memcpy(h.ainf.id, "KDXT-TEST-ID-001", 16);
    }
    const bool loop = sp.lsblk >= 0;
    if (loop)
        h.loops.push_back(kdxtest::LoopEntry{});
    const size_t base = kdxtest::WriteHeader(h).size();
    const int32_t blk = 18 * sp.nch;
    size_t pad = 0;
    for (; loop && pad < 8192; pad += 2) {
        int32_t hl = (int32_t)(base + pad);
        bool okS = sp.lsAlign < 0 || (hl + sp.lsblk * blk) % 2048 == sp.lsAlign;
        bool okE = sp.leAlign < 0 || (hl + sp.leblk * blk) % 2048 == sp.leAlign;
        if (okS && okE)
            break;
    }
    h.pad = pad;
    Kdx k;
    k.nch = sp.nch;
    k.total = (int32_t)n;
    if (loop) {
        const int32_t hl = (int32_t)(base + pad);
        k.ls = sp.lsblk * 32;
        k.le = sp.leblk * 32;
        k.lso = hl + sp.lsblk * blk;
        k.leo = hl + sp.leblk * blk;
        h.loops[0] = kdxtest::LoopEntry{0, 0, k.ls, k.lso, k.le, k.leo};
    }
    k.s = kdxtest::MakeStream(h, ch);
    k.bytes.assign((const char*)k.s.bytes.data(), k.s.bytes.size());
    return k;
}

// The decoded samples a channel must show: the stream to its loop end and
// then the loop `loops` times, or the whole stream without a loop; `tail`
// adds the rest of the stream after the last loop.
inline std::vector<int16_t> Expected(const Kdx& k, int c, int loops, bool tail = false)
{
    const std::vector<int16_t>& r = k.s.enc.recon[c];
    if (k.le == 0)
        return std::vector<int16_t>(r.begin(), r.begin() + k.total);
    std::vector<int16_t> v(r.begin(), r.begin() + k.le);
    for (int i = 0; i < loops; i++)
        v.insert(v.end(), r.begin() + k.ls, r.begin() + k.le);
    if (tail)
        v.insert(v.end(), r.begin() + k.le, r.begin() + k.total);
    return v;
}

struct Match {
    size_t matched = 0;  // samples of want found, in order
    size_t stray = 0;    // captured samples that are neither the next wanted one nor silence
    size_t firstStray = 0;
    size_t lastMatch = 0;  // index after the last matched sample
};

// Walks the capture: each sample is the next wanted one or silence.
inline Match MatchWithGaps(const std::vector<int16_t>& got, const std::vector<int16_t>& want)
{
    Match m;
    for (size_t i = 0; i < got.size(); i++) {
        if (m.matched < want.size() && got[i] == want[m.matched]) {
            m.matched++;
            m.lastMatch = i + 1;
        } else if (got[i] != 0) {
            if (m.stray++ == 0)
                m.firstStray = i;
        }
    }
    return m;
}

// A stereo stream of nblk blocks whose channel 0 carries a tone of freq.
inline Kdx Tone(double freq, int32_t nblk)
{
    KdxShape sp;
    sp.nblk = nblk;
    sp.freq0 = freq;
    return MakeKdx(sp);
}

// The decodes of channel c of the given streams one after the other.
inline std::vector<int16_t> Concat(const std::vector<const Kdx*>& ks, int c)
{
    std::vector<int16_t> v;
    for (const Kdx* k : ks)
        v.insert(v.end(), k->s.enc.recon[c].begin(), k->s.enc.recon[c].begin() + k->total);
    return v;
}

// Samples of want found in got as one run without anything between them,
// from where the first 32 samples of want appear.
inline size_t UnbrokenRun(const std::vector<int16_t>& got, const std::vector<int16_t>& want)
{
    const size_t head = 32;
    for (size_t i = 0; i + head <= got.size(); i++) {
        if (!std::equal(want.begin(), want.begin() + head, got.begin() + (long)i))
            continue;
        size_t n = 0;
        while (n < want.size() && i + n < got.size() && got[i + n] == want[n])
            n++;
        return n;
    }
    return 0;
}

// Takes every hook of the library's passes away and ends the library.
inline void EndKdxt()
{
    KDXT_SetServerCallback(nullptr, 0, nullptr, 0);
    KDXRNA_SetServerCallback(nullptr, 0, nullptr, 0);
    KDXT_SetLscServerCallback(nullptr, 0, nullptr, 0);
    KDXT_SetFsServerCallback(nullptr, 0, nullptr, 0);
    while (KDXT_IsInitialized())
        KDXT_Finish();
}

class KdxtEnv : public KdxStmEnv {
protected:
    void SetUp() override
    {
        KdxStmEnv::SetUp();
        psmalsa_SetDevice("");
        capture = capture_ ? dir.path() + "/capture.wav" : std::string();
        psmalsa_SetCapture(capture_ ? capture.c_str() : nullptr);
        // A driven fixture's output thread idles from its first period on;
        // otherwise the output thread runs one period per pass, unless the
        // fixture has it follow the wall clock.
        if (driven_)
            ManualOutput::Get().Begin();
        else if (!wallClock_)
            OutputPacing::Get().Begin();
        ASSERT_EQ(KDXT_Init(), 1);
        PSM_SetExtCbFunc(&KdxtEnv::_countPeriod, &periods);
    }
    void TearDown() override
    {
        PSM_SetExtCbFunc(nullptr, nullptr);
        ManualOutput::Get().End();
        EndKdxt();
        OutputPacing::Get().End();
        psmalsa_SetCapture(nullptr);
        psmalsa_SetDevice("default");
        KdxStmEnv::TearDown();
    }

    // A handle over an exactly sized work area of its own.
    KDXT_HANDLE create(int32_t nch, int32_t nsct)
    {
        works.emplace_back((size_t)WorkSize(nch, nsct));
        return KDXT_Create(nch, works.back().data(), (int32_t)works.back().size());
    }

    // One run of the registered VSYNC server: playback, seamless and file
    // passes, as the VSYNC thread would run it.
    static void pass() { SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC); }

    // Passes until pred holds; false when it never does. Each pass finishes
    // the file reads it asked for and is followed by one output period: run
    // here in a driven fixture, or by the output thread on the paced clock.
    // Either way the output takes exactly what the passes made, however the
    // threads are scheduled. With the output on the wall clock only a
    // predicate the passes and reads settle alone may be waited for.
    template <class F> static bool runUntil(F pred, int maxPasses = 20000)
    {
        for (int i = 0; i < maxPasses; i++) {
            if (pred())
                return true;
            pass();
            lxCiFinishPending();
            if (ManualOutput::Get().On())
                ManualOutput::Get().Period();
            else if (OutputPacing::Get().Paced())
                OutputPacing::Get().Step();
        }
        return pred();
    }

    // Passes while the output thread runs n more periods.
    bool runPeriods(int32_t n)
    {
        const int32_t until = periods.load() + n;
        return runUntil([&] { return periods.load() >= until; }, 200000);
    }

    // Driven fixtures: passes until `ended` holds, then until the device has
    // pulled everything the outputs held at that moment. With `ended` saying
    // that the mixer has taken a stream's last samples, the capture then
    // holds the whole stream.
    template <class F> bool drain(F ended)
    {
        if (!ManualOutput::Get().On() || !runUntil(ended, 200000))
            return false;
        SJ_HANDLE o = PSMOUT_GetSj(PSM_GetOut(), 0);
        const size_t until = ManualOutput::Get().Pulled() + (size_t)(o->vtbl->GetNumData(o, SJ_LIN_DATA) / 2);
        return runUntil([&] { return ManualOutput::Get().Pulled() >= until; }, 1000);
    }

    // Plays to the end and lets the output take the stream's last samples.
    // The player ends as soon as the transfer is off (its output channel
    // never reports play), while the silence fill still pushes the last
    // samples through the converter to the mixer.
    bool playOut(KDXT_HANDLE h)
    {
        KDXRNA_HANDLE r = KDXT_GetRna(h);
        if (driven_)
            return drain([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND && KDXRNA_GetNumStreamData(r) == 0; });
        bool ended = runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND && r->fill == 0 && r->silence > 0; },
                              200000);
        return ended && runPeriods(60);
    }

    // Ends the capture and reads it.
    testenv::WavData takeCapture()
    {
        PSMOUT_Stop(PSM_GetOut());
        if (driven_)
            return ManualOutput::Get().Capture();
        testenv::WavData w;
        EXPECT_TRUE(testenv::readWav(capture, &w)) << capture;
        EXPECT_EQ(w.channels, 6);
        EXPECT_EQ(w.rate, 48000);
        return w;
    }

    bool capture_ = false;  // set by fixtures that capture, before SetUp
    bool driven_ = false;   // set by fixtures whose passes run the output, before SetUp
    bool wallClock_ = false;  // set by fixtures whose output thread follows the wall clock, before SetUp
    std::string capture;
    std::atomic<int32_t> periods{0};
    std::vector<std::vector<char>> works;

private:
    static void _countPeriod(void* obj) { static_cast<std::atomic<int32_t>*>(obj)->fetch_add(1); }
};

}  // namespace kdxtt
