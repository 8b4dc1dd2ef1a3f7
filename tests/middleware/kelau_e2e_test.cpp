/*
 * Plays cues from a sheet through to rendered samples and judges the result by measuring the
 * sound. A test loads a sheet with one cue, starts the rendering, gives its commands and notes the
 * sample position around them with rendered(). capture() then ends the rendering and fills wav,
 * which firstSound, peak and frequency read, so it has to come after the last command and before
 * the first measurement. The noted positions index wav directly, because the capture begins with
 * the first rendered sample.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/test_env.h"
#include "tests/common/wav_file.h"
#include "tests/middleware/audio_test_helpers.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/kelau_test_env.h"

namespace {

using kelautest::Cue;
using kelautest::Lpcm;
using kelautest::Prim;
using kelautest::Sine;

const size_t kBlock = 128;
const size_t kLatency = 4 * kBlock;  // a command reaches the renderer within a few blocks

// Players driven from this thread through ExecuteMain while a second thread
// pulls the renderer at the pace of a real output; what it pulls is kept as a
// WAV file in a temporary folder and analysed from there.
class EndToEndTest : public kelautest::AuTest {
protected:
    testenv::TempDir tmp_;
    void SetUp() override
    {
        kelautest::AuTest::SetUp();
        renderInStep = true;
    }
    // The cue id is fixed at 7, the id the tests pass to SetCueById.
    void load(const csbtest::SoundElement& element, const csbtest::Synth& synth)
    {
        csbtest::Sheet s;
        s.elements = {element};
        s.synths = {synth};
        s.cues = {Cue("se", 7, synth.name)};
        sheet(s);
    }
    size_t rendered()
    {
        // The rendering thread may append to the lines meanwhile, so even their size is read under
        // the mutex.
        std::lock_guard<std::mutex> g(renderMutex);
        return out.line[0].size();
    }
    // Runs the objects until the renderer has pulled this many more samples.
    void runFor(size_t samples)
    {
        size_t until = rendered() + samples;
        while (rendered() < until) {
            KelError e;
            KelAuObj::ExecuteMain(e);
            awaitBlock();
        }
    }
    bool runUntilStatus(int32_t status, int limitBlocks = 20000)
    {
        // The limit keeps a status that never comes from hanging the test; a status already
        // reached costs no pass.
        for (int i = 0; i < limitBlocks && loc()->GetStatus() != status; i++) {
            KelError e;
            KelAuObj::ExecuteMain(e);
            awaitBlock();
        }
        return loc()->GetStatus() == status;
    }
    // Writes lines 0 and 1 as a 16-bit stereo WAV file and reads it back.
    void capture(const std::string& name)
    {
        // The lines are read below without renderMutex, so the thread that appends to them has to
        // be stopped first.
        stopRendering();
        std::string path = tmp_.file("kelau_" + name + ".wav");
        size_t n = out.line[0].size();
        std::vector<uint8_t> data;
        for (size_t k = 0; k < n; k++) {
            for (int c = 0; c < 2; c++) {
                // Without the clamp a sample of 1.5 would scale to 49151 and wrap to -16385 in 16
                // bits.
                float v = std::max(-1.0f, std::min(1.0f, out.line[c][k]));
                int16_t s = (int16_t)std::lround(v * 32767.0f);
                data.push_back((uint8_t)s);
                data.push_back((uint8_t)((uint16_t)s >> 8));
            }
        }
        pcmtest::WavOpt o;
        o.nch = 2;
        o.rate = 48000;
        o.list = false;
        std::vector<uint8_t> file = pcmtest::Wav(o, data);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
        fclose(f);
        testenv::WavData w;
        ASSERT_TRUE(testenv::readWav(path, &w));
        ASSERT_EQ(w.channels, 2);
        ASSERT_EQ(w.rate, 48000);
        for (int c = 0; c < 2; c++) {
            wav[c].clear();
            for (int16_t s : w.ch[(size_t)c])
                wav[c].push_back((float)s / 32767.0f);
        }
    }
    // With no sound at all the result is the capture's size, which makes the ASSERT_LT on the
    // start fail in the tests.
    size_t firstSound(int c, float level = 1e-3f)
    {
        for (size_t k = 0; k < wav[c].size(); k++)
            if (std::fabs(wav[c][k]) > level)
                return k;
        return wav[c].size();
    }
    // The window is cut at the end of the capture; an empty one gives 0, which reads as silence.
    float peak(int c, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t k = from; k < to && k < wav[c].size(); k++)
            m = std::max(m, std::fabs(wav[c][k]));
        return m;
    }
    // Two sign changes make one period, so a single crossing over 8192 samples is worth about 2.9
    // Hz: 682 crossings give 1998 Hz, 683 give 2001 Hz. The caller must keep from + n within the
    // capture, as nothing is cut here.
    double frequency(int c, size_t from, size_t n)
    {
        int crossings = 0;
        for (size_t k = from + 1; k < from + n; k++)
            crossings += (wav[c][k - 1] < 0.0f) != (wav[c][k] < 0.0f);
        return crossings / 2.0 * 48000.0 / (double)n;
    }

    std::vector<float> wav[2];
};

TEST_F(EndToEndTest, CueSoundsAtTheLevelPitchAndPanOfItsParameters)
{
    csbtest::Synth p = Prim("tone", "tone");
    for (int i = 0; i < 8; i++)
        p.dry[i] = 0;
    load(Lpcm("tone", Sine(48000, 1000.0, 16384.0)), p);
    KelError e;
    player->SetCueById(7, e);
    ASSERT_EQ(e, 0);
    player->SetVolume(0.5f, e);
    // 1200 cents double the speed: the 1000 Hz tone comes out at 2000 Hz and its 48000 samples
    // last 24000, so the 16000 rendered below end within the tone.
    player->SetPitch(1200.0f, e);
    player->SetPan3dVolume(1.0f, 1.0f, e);
    player->SetPan3dAngle(10.0f, 1.0f, e);
    player->SetPan3dInteriorDistance(1.0f, 1.0f, e);
    startRendering();
    player->Play(e);
    runFor(16000);
    capture("level_pitch_pan");

    size_t start = std::min(firstSound(0), firstSound(1));
    ASSERT_LT(start + 12000, wav[0].size());
    // The window skips the onset and ends at start + 10240, inside the 12000 samples asserted
    // above.
    const size_t from = start + 2048, n = 8192;
    float pan[8];
    KelAuVoice::CalcPan3d(10.0f, 1.0f, pan);
    ASSERT_GT(pan[0] + pan[1], 0.1f);
    int louder = pan[1] > pan[0] ? 1 : 0;
    EXPECT_NEAR(frequency(louder, from, n), 2000.0, 10.0) << "one octave up";
    std::vector<float> line[2] = {wav[0], wav[1]};
    for (int c = 0; c < 2; c++) {
        // Source level times volume is 0.25, scaled by the line's pan gain. The absolute 2e-4
        // keeps the tolerance above one 16-bit step when that gain is near zero.
        double expected = 16384.0 / 32767.0 * 0.5 * pan[c];
        EXPECT_NEAR(sineAmplitude(line[c], from, n, 2000.0), expected, 0.03 * expected + 2e-4) << "line " << c;
    }
}

// A mono 48 kHz KDX element of a 1500 Hz tone (a period of 32 samples, one
// KDX block) looping from block 2 to block 152.
csbtest::SoundElement KdxLoop(const std::string& name)
{
    kdxtest::Header h;
    h.rate = 48000;
    std::vector<int16_t> s = kdxtest::Sine(160 * 32, 1500.0, 48000, 16384);
    // The byte offsets of the loop include the header, so a first stream with a blank entry is
    // made just to learn the header's length.
    h.loops = {kdxtest::LoopEntry{}};
    size_t hdr = kdxtest::MakeStream(h, &s).hdrlen;
    // A mono block holds 32 samples in 18 bytes, and both kinds of position must name the same
    // block: start 64 at header + 36, end 4864 at header + 2736. The 150 blocks between them are
    // 150 whole periods, so the tone keeps its phase at a repeat.
    h.loops[0].start_smpl = 2 * 32;
    h.loops[0].start_ofst = (int32_t)hdr + 2 * 18;
    h.loops[0].end_smpl = 152 * 32;
    h.loops[0].end_ofst = (int32_t)hdr + 152 * 18;
    csbtest::SoundElement e;
    e.name = name;
    e.data = kdxtest::MakeStream(h, &s).bytes;
    e.format = 0;
    e.rate = 48000;
    e.samples = 160 * 32;
    return e;
}

TEST_F(EndToEndTest, LoopingCueRepeatsSeamlesslyUntilItsReleaseEnds)
{
    csbtest::Synth p = Prim("loop", "loop");
    p.envelope[4] = 100;  // release, milliseconds
    load(KdxLoop("loop"), p);
    KelError e;
    player->SetCueById(7, e);
    startRendering();
    player->Play(e);
    ASSERT_TRUE(runUntilStatus(KelAuPlayer::STATUS_PLAYING));
    runFor(24000);
    // The position is read on both sides of Stop: samples before beforeStop cannot hold any of the
    // release, and the release windows count from stopAt.
    size_t beforeStop = rendered();
    player->Stop(e);
    size_t stopAt = rendered();
    ASSERT_TRUE(runUntilStatus(KelAuPlayer::STATUS_STOP));
    runFor(2048);
    capture("loop_release");

    size_t start = firstSound(0);
    // 20000 samples reach the loop end four times, at 4864, 9664, 14464 and 19264 after the start.
    ASSERT_LT(start + 20000, beforeStop);
    const size_t from = start + 512, n = beforeStop - from;
    double amplitude = sineAmplitude(wav[0], from, n, 1500.0);
    EXPECT_NEAR(amplitude, 0.5, 0.02);
    // A gap or a jump at any repeat would leave a large residual against one
    // continuous sine fitted over the whole span.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    // Least-squares sums for a sine and a cosine of the known frequency; together they fit any
    // amplitude and phase.
    for (size_t k = 0; k < n; k++) {
        double w = 2.0 * M_PI * 1500.0 * (double)(from + k) / 48000.0, s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, xs += wav[0][from + k] * s, xc += wav[0][from + k] * c;
    }
    // Solves the two normal equations for the sine part a and the cosine part b.
    double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double worst = 0.0;
    for (size_t k = 0; k < n; k++) {
        double w = 2.0 * M_PI * 1500.0 * (double)(from + k) / 48000.0;
        worst = std::max(worst, std::fabs(wav[0][from + k] - (a * std::sin(w) + b * std::cos(w))));
    }
    EXPECT_LT(worst, 0.05) << "seamless repeats: a gap or a jump would leave about the amplitude";

    // 100 ms at 48 samples per millisecond. The level is checked between 1200 and 2400 samples
    // after the stop, and silence from 4800 + 1024 on.
    const size_t release = 100 * 48;
    EXPECT_GT(peak(0, stopAt + release / 4, stopAt + release / 2), 0.05f) << "still releasing";
    EXPECT_LT(peak(0, stopAt + release + 2 * kLatency, wav[0].size()), 1e-3f) << "silent once the release ends";
}

TEST_F(EndToEndTest, PauseSilencesAndResumesAndImmediateStopCutsTheRelease)
{
    csbtest::Synth p = Prim("long", "long");
    p.envelope[4] = 500;
    // The tone lasts 96000 samples, far beyond the three runs of 4800, so the silences measured
    // below cannot come from its end.
    load(Lpcm("long", Sine(96000, 1000.0, 16384.0)), p);
    KelError e;
    player->SetCueById(7, e);
    startRendering();
    player->Play(e);
    ASSERT_TRUE(runUntilStatus(KelAuPlayer::STATUS_PLAYING));
    runFor(4800);
    size_t beforePause = rendered();
    player->Pause(1, e);
    size_t pauseAt = rendered();
    runFor(4800);
    size_t beforeResume = rendered();
    player->Pause(0, e);
    size_t resumeAt = rendered();
    runFor(4800);
    size_t beforeStop = rendered();
    player->Stop(KelAuPlayer::STOP_MODE_IMMEDIATE, e);
    size_t stopAt = rendered();
    ASSERT_TRUE(runUntilStatus(KelAuPlayer::STATUS_STOP));
    runFor(2048);
    capture("pause_stop");

    // 0.4 sits just under the tone's peak of 0.5, so sound at a reduced level would not pass.
    EXPECT_GT(peak(0, beforePause - 1024, beforePause), 0.4f);
    EXPECT_LT(peak(0, pauseAt + kLatency + kBlock, beforeResume), 1e-3f) << "paused";
    EXPECT_GT(peak(0, resumeAt + kLatency + kBlock, beforeStop), 0.4f) << "resumed";
    EXPECT_LT(peak(0, stopAt + kLatency + kBlock, wav[0].size()), 1e-3f)
        << "an immediate stop fades within a block, not over the 500 ms release";
}

}  // namespace
