/*
 * Runs the sound renderer from creation through block rendering to destruction and judges it by
 * heap use, error codes, voice states and output samples. Voices are driven by hand: an API-side
 * pass moves sound data through a voice's register, then GetData pulls 128-sample blocks in which
 * the changes are heard. One fixture creates renderers itself to compare heap use before and
 * after; the other starts with a finished renderer. Callbacks leave their traces in globals that a
 * test clears first. The last test pulls blocks from a second thread, held in step by two counters
 * under one mutex.
 */
#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base_test_helpers.h"
#include "kdx_pcm_test_helpers.h"
#include "kdx_writer.h"
#include "kelsr_test_voice.h"
#include "middleware/audio/kelsr_master_mixer_post.h"
#include "tests/common/wait_until.h"
#include "tests/common/wav_file.h"

namespace {

using kelsrtest::Rendered;
using kelsrtest::TestRenderer;
using kelsrtest::TestVoice;

// As a base class this is built before the members of the derived fixture and destroyed after
// them, so a heap held as a member lives wholly between kelHeap_Initialize and kelHeap_Finalize.
struct HeapModule : ::testing::Test {
    HeapModule() { kelHeap_Initialize(); }
    ~HeapModule() override { kelHeap_Finalize(); }
};

class RendererCreate : public HeapModule {
protected:
    // Null and the error code, with the heap left as it was.
    KelSoundRendererBasic* create(KelSoundRendererBasic::ConfigParameter c, KelError* e)
    {
        uint32_t before = heap.used();
        KelSoundRendererBasic* r = KelSoundRendererBasic::Create(heap.get(), c, *e);
        // Only a failed creation must leave the heap level unchanged. After a success the blocks
        // are in use and the caller has to Destroy the renderer.
        if (r == nullptr) {
            EXPECT_EQ(before, heap.used());
        }
        return r;
    }
    KelErrCapture errors;
    TestKelHeap heap{4 << 20, true};
};

TEST_F(RendererCreate, ParametersAreCheckedInOrder)
{
    const char* voices = "E2007103000A:Invalid parameter: max_voices";
    const char* channels = "E2007103001A:Invalid parameter: max_voice_channels";
    const char* srate = "E2007103004A:Invalid parameter: srate";
    const char* samples = "E2007103005A:Invalid parameter: num_samples_output";
    struct Case {
        KelSoundRendererBasic::ConfigParameter c;
        // The fields are sample rate, samples per block, voices and channels. Rows with several
        // bad values fix the order of the checks: all zero reports the voices, {0, 0, 4, 9} the
        // channels before the rate, and {-1, 0, 4, 2} the rate before the samples. A rate of
        // 48000.5 is refused although 48000 is accepted.
        const char* message;
    } cases[] = {
        {{0.0f, 0, 0, 0}, voices},        {{48000.0f, 128, 4, 0}, channels}, {{48000.0f, 128, 4, 9}, channels},
        {{0.0f, 0, 4, 9}, channels},      {{48000.5f, 128, 4, 2}, srate},    {{0.0f, 128, 4, 2}, srate},
        {{-1.0f, 0, 4, 2}, srate},        {{48000.0f, 0, 4, 2}, samples},
    };
    for (const Case& c : cases) {
        errors.clear();
        // Starts at the success value, so the test passes only if the failing call writes its
        // code; the accepted cases below start from -1 for the same reason.
        KelError e = 0;
        EXPECT_EQ(nullptr, create(c.c, &e));
        EXPECT_EQ(KEL_ERR_INVALID_PARAM, e);
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(c.message, errors.messages()[0]);
    }
    // Both ends of the accepted range for channels, 8 and 1, the second together with a single
    // voice and one-sample blocks.
    for (auto c : {KelSoundRendererBasic::ConfigParameter{48000.0f, 128, 4, 8},
                   KelSoundRendererBasic::ConfigParameter{22050.0f, 1, 1, 1}}) {
        KelError e = -1;
        KelSoundRendererBasic* r = create(c, &e);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(0, e);
        r->Destroy(e);
        EXPECT_EQ(0, e);
    }
}

TEST_F(RendererCreate, DefaultFormsAndOutOfMemoryLeaveNothing)
{
    KelError e = -1;
    KelSoundRenderer* r = KelSoundRenderer::Create(heap.get(), e);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, e);
    r->Destroy(e);
    // Measured after the first renderer has gone. The loop below works in heaps of its own, so
    // this level must still hold at the end.
    const uint32_t empty = heap.used();
    int failures = 0;
    // Sizes grow by a quarter (1024, 1280, 1600, 2000, ...), so creation runs out of memory at
    // different depths. Each failure has to give back what it had already taken, and the first
    // size that fits ends the search.
    for (int32_t size = 1024; size <= (1 << 20); size = size * 5 / 4) {
        TestKelHeap small(size, true);
        uint32_t before = small.used();
        KelSoundRendererBasic* b = KelSoundRendererBasic::Create(small.get(), e, 48000.0f, 128);
        if (b != nullptr) {
            b->Destroy(e);
            EXPECT_EQ(before, small.used());
            break;
        }
        EXPECT_EQ(KEL_ERR_NO_MEMORY, e);
        EXPECT_EQ(before, small.used()) << size;
        failures++;
    }
    // At least six sizes must have failed, otherwise too few of the failure paths were walked.
    EXPECT_GT(failures, 5);
    EXPECT_EQ(empty, heap.used());
}

TEST_F(RendererCreate, DestroyWithLiveVoicesAndGroupsReturnsEveryBlock)
{
    const uint32_t before = heap.used();
    KelError e = 0;
    KelSoundRendererBasic* r = KelSoundRendererBasic::Create(heap.get(), e, 48000.0f, 128);
    ASSERT_NE(nullptr, r);
    KelSrObjMaster* m = r->GetSrObjMaster();
    std::vector<uint8_t> data = kelsrtest::LpcmWave(std::vector<int16_t>(20000, 900), 2, 48000);
    KelSjObj* sj[3];
    // Held across the setup of all three registers and the ActivateSync call, and left before
    // GetData renders.
    m->EnterVoiceCriticalSection();
    KelSrVoiceRegManagerMaster* regs = m->GetVoiceRegManager();
    uint32_t sync = regs->GetNewSyncId();
    uint32_t next = regs->GetNewSyncId(sync);
    for (int i = 0; i < 3; i++) {
        KelSrVoiceRegMaster* v = regs->GetFreeVoiceReg(2, 2);
        ASSERT_NE(nullptr, v);
        sj[i] = kelSj_CreateUniversal(heap.get(), 1, 6);
        v->SetCreateParams(2, 48000.0f);
        v->SetFormat(2);
        v->SetVolume(1.0f);
        v->SetEnvelope(0, 0, 0, 0, 0, 1.0f);
        v->SetFilterCutOff(0.0f, 1.0f);
        v->SetDrySendLevel(0, 1.0f);
        // Voice 0 has id 0 and starts without waiting, voice 1 waits for sync and voice 2 for
        // next. Only sync is activated, so voice 2 is still waiting when the renderer is
        // destroyed.
        v->SetSyncId(i == 0 ? 0 : i == 1 ? sync : next);
        v->SetStreamJoint(sj[i]);
        SJ_CHUNK ck = {(char*)data.data(), (int32_t)data.size()};
        kelSj_PutChunk(sj[i], 1, &ck);
        v->Play();
        v->Execute();
    }
    regs->ActivateSync(sync);
    m->LeaveVoiceCriticalSection();
    std::vector<float> out[2] = {std::vector<float>(128), std::vector<float>(128)};
    float* ptr[2] = {out[0].data(), out[1].data()};
    for (int b = 0; b < 4; b++)
        r->GetData(2, 128, ptr, e);
    // The buffers are overwritten on each call, so this looks at the fourth block. Two of the
    // three voices sound: 2 * 900 / 32767 is about 0.0549, where a third would give 0.0824.
    EXPECT_NEAR(2.0f * kelsrtest::LpcmFloat(900), out[0][64], 1e-5f);
    // The voice registers are deliberately not released first; Destroy has to return their blocks.
    // The stream joints were made by the test and are destroyed by it afterwards, before the heap
    // level is compared.
    r->Destroy(e);
    for (KelSjObj* s : sj)
        kelSj_Destroy(s);
    EXPECT_EQ(before, heap.used());
}

// A global, because the load callback has no user pointer through which a test could pass its own
// list.
std::vector<std::pair<int, unsigned>> loadCalls;
void measureLoad(KelSoundRenderer::MeasureLoadStatus s, unsigned int n) { loadCalls.push_back({(int)s, n}); }

unsigned auxPulls = 0;
// Counts the pulls and leaves the buffers as they came.
void countingAux(void*, unsigned int, void**, unsigned int, KelSrAux::SampleType) { auxPulls++; }

class Renderer : public ::testing::Test {
protected:
    KelSrObjMaster* master() { return r.master; }
    KelErrCapture errors;
    TestRenderer r;
};

TEST_F(Renderer, GetDataRunsTheGraphPerBlockAndAdvancesTheTimer)
{
    ASSERT_NE(nullptr, r.renderer);
    KelError e = 0;
    KelSrAux* aux = KelSrAux::Create(r.heap.get(), r.renderer, 2, countingAux, nullptr, e);
    ASSERT_NE(nullptr, aux);
    EXPECT_EQ(aux, (KelSrAux*)master()->GetPostMixer()->GetSrAuxManager()->GetFirst());
    aux->Play(e);
    auxPulls = 0;
    // 9.0 marks samples that were not written. It lies far outside the level of a silent graph, so
    // a remaining 9.0 means the buffer was left alone.
    std::vector<float> a(256, 9.0f), b(256, 9.0f), c(256, 9.0f);
    float* bufs[3] = {a.data(), b.data(), c.data()};
    KelSrTimerManager* timers = static_cast<KelSoundRendererBasicLoc*>(r.renderer)->GetTimerManager();
    uint64_t t0 = timers->GetDefaultTimerValue();
    e = -1;
    r.renderer->GetData(2, 256, bufs, e);
    EXPECT_EQ(0, e);
    // 256 samples are two blocks of 128, so the playing aux is pulled twice in one GetData call
    // while the timer moves by the full 256.
    EXPECT_EQ(2u, auxPulls);
    EXPECT_EQ(t0 + 256, timers->GetDefaultTimerValue());
    for (int k = 0; k < 256; k++) {
        EXPECT_NE(9.0f, a[k]);
        EXPECT_NE(9.0f, b[k]);
        // Two channels were asked for, so the third buffer must keep its fill even though its
        // pointer is in the array.
        EXPECT_EQ(9.0f, c[k]);
    }
    std::vector<float> lines[8];
    float* all[8];
    for (int i = 0; i < 8; i++) {
        lines[i].assign(128, 9.0f);
        all[i] = lines[i].data();
    }
    r.renderer->GetData(8, 128, all, e);
    for (int i = 4; i < 8; i++)
        for (float v : lines[i])
            EXPECT_EQ(0.0f, v) << i;
    aux->Destroy(e);
}

TEST_F(Renderer, ZeroSamplesStillHandsOverAndMeasures)
{
    TestVoice v(master(), r.heap.get(), 1, 48000.0f, 2, kelsrtest::LpcmWave(std::vector<int16_t>(512, 100), 1, 48000));
    r.renderer->SetMeasureLoadCallback(measureLoad);
    loadCalls.clear();
    // Only Play is called, not Execute, so no sound data has been put into the stream joint. The
    // started state below therefore comes from the GetData call alone.
    v.Play();
    KelError e = -1;
    KelSrTimerManager* timers = static_cast<KelSoundRendererBasicLoc*>(r.renderer)->GetTimerManager();
    uint64_t t0 = timers->GetDefaultTimerValue();
    // Zero samples with a null buffer array is a valid call: pending voice commands are taken over
    // and the load callback runs for both of its states, but the timer stands still.
    r.renderer->GetData(2, 0, nullptr, e);
    EXPECT_EQ(0, e);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STARTED, v.Status());
    EXPECT_EQ(t0, timers->GetDefaultTimerValue());
    ASSERT_EQ(2u, loadCalls.size());
    EXPECT_EQ(std::make_pair(0, 0u), loadCalls[0]);
    EXPECT_EQ(std::make_pair(1, 0u), loadCalls[1]);
    r.renderer->SetMeasureLoadCallback(nullptr);
}

TEST_F(Renderer, SilenceLeavesOnlyTheReverbsTinyResponseOnTheFirstFourLines)
{
    Rendered out;
    for (int b = 0; b < 40; b++)
        out.Append(r.renderer);
    for (int c = 0; c < 4; c++) {
        double peak = 0;
        size_t nonzero = 0;
        for (float v : out.line[c]) {
            peak = std::max(peak, (double)std::fabs(v));
            nonzero += v != 0.0f;
        }
        // A response must exist, so lines simply filled with zeros would fail here, while the peak
        // limit keeps it inaudible.
        EXPECT_GT(nonzero, 0u) << c;
        EXPECT_LT(peak, 1e-5) << c;
    }
    // ASSERT ends the test at the first wrong sample; EXPECT could report each of the 5120 samples
    // of a line.
    for (int c = 4; c < 8; c++)
        for (float v : out.line[c])
            ASSERT_EQ(0.0f, v) << c;
}

TEST_F(Renderer, SettersReachTheirParts)
{
    KelError e = -1;
    EXPECT_EQ(1, r.renderer->GetWetSendMasterSwitch(e));
    r.renderer->SetWetSendMasterSwitch(0, e);
    EXPECT_EQ(0, r.renderer->GetWetSendMasterSwitch(e));
    EXPECT_EQ(0, e);
    EXPECT_EQ(0u, r.renderer->GetDownmixMode(e));
    r.renderer->SetDownmixMode(2, e);
    EXPECT_EQ(2u, r.renderer->GetDownmixMode(e));
    KelSrDefaultEffector* fx = master()->GetDefaultEffector();
    r.renderer->SetEchoDelayTime(120.0f, e);
    r.renderer->SetEchoGain(0.5f, e);
    // The echo values are read back straight after their setters, without an update call.
    EXPECT_EQ(120.0f, fx->GetEcho()->GetDelayTime());
    EXPECT_EQ(0.5f, fx->GetEcho()->GetGain());
    float before = fx->GetReverb()->GetCombDelayTime(0);
    r.renderer->SetReverbRoomSize(40.0f, e, 0.5f);
    // The comb delay is compared only after this call, so the test does not show whether
    // SetReverbRoomSize alone would move it.
    r.renderer->UpdateReverbParameters(e);
    EXPECT_NE(before, fx->GetReverb()->GetCombDelayTime(0));
    EXPECT_EQ(0, e);
    r.renderer->SetReverbDefaultParameters(e);
    r.renderer->SetReverbPredelayTime(10.0f, e);
    r.renderer->SetReverbFilterCutoffFrequency(200.0f, 4000.0f, e, 0.1f, 0.1f);
    r.renderer->SetReverbDecayTime(1000.0f, e);
    r.renderer->UpdateReverbParameters(e);
    EXPECT_EQ(0, e);
    EXPECT_EQ(1, fx->GetReverb()->IsEnabled());
}

TEST_F(Renderer, LoopedStoppedAndPausedVoicesCountTheirSamples)
{
    kdxtest::Header h;
    h.rate = 48000;
    // A constant level of 3000, about 0.09, stays above the counting threshold of 0.001, so a gap
    // at the loop seam shows up as a missing sample in the counts.
    std::vector<int16_t> s(320, 3000);
    TestVoice v(master(), r.heap.get(), 1, 48000.0f, 0, kdxtest::MakeStream(h, &s).bytes);
    v.With([](KelSrVoiceRegMaster* m) { m->SetDrySendLevel(1, 0.0f); });
    v.SetLoop(true);
    v.Play();
    Rendered out;
    for (int b = 0; b < 10; b++)
        r.Step({&v}, &out);
    // Ten blocks are 1280 samples, exactly four rounds of the 320-sample stream. Feeding runs
    // ahead of playback, hence at least five deliveries.
    EXPECT_GE(v.Delivered(), 5);
    EXPECT_EQ(10u * 128u, out.CountAbove(0, 0, 10 * 128));
    v.With([](KelSrVoiceRegMaster* m) { m->Pause(1); });
    for (int b = 0; b < 3; b++)
        r.Step({&v}, &out);
    // A pause silences the voice from the first sample of the next block, with no fade, and
    // releasing it brings back full blocks just as abruptly.
    EXPECT_EQ(0u, out.CountAbove(0, 10 * 128, 13 * 128));
    v.With([](KelSrVoiceRegMaster* m) { m->Pause(0); });
    for (int b = 0; b < 3; b++)
        r.Step({&v}, &out);
    EXPECT_EQ(3u * 128u, out.CountAbove(0, 13 * 128, 16 * 128));
    v.With([](KelSrVoiceRegMaster* m) { m->Stop(); });
    for (int b = 0; b < 4; b++)
        r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    // The stop fade takes one block.
    EXPECT_GT(out.CountAbove(0, 16 * 128, 17 * 128), 100u);
    // Uses a far lower threshold than the default 0.001, so a fade that lingered past its block
    // would be caught.
    EXPECT_EQ(0u, out.CountAbove(0, 17 * 128, 20 * 128, 1e-6f));
}

TEST_F(Renderer, KdxVoiceDecodesThroughTheChain)
{
    kdxtest::Header h;
    h.nch = 2;
    h.rate = 24000;
    std::vector<int16_t> ch[2] = {kdxtest::Sine(4800, 500.0, 24000, 12000), kdxtest::Sine(4800, 1500.0, 24000, 12000)};
    kdxtest::Stream st = kdxtest::MakeStream(h, ch);
    TestVoice v(master(), r.heap.get(), 2, 24000.0f, 0, st.bytes);
    v.Play();
    Rendered out;
    // 9600 output samples are 75 blocks. The limit of 80 leaves five for the stop, which the test
    // voice sends once its data has been played.
    for (int b = 0; b < 80 && v.Status() != KelSrVoiceReg::STATUS_STOPPED; b++)
        r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    // 4800 samples at 24000 Hz are 9600 at the output rate.
    size_t sounding = out.CountAbove(0, 0, out.line[0].size(), 0.01f);
    // The sine peaks near 0.37, so about 2% of its samples lie below 0.01 around the zero
    // crossings. That puts the expected count near 9430, not at 9600.
    EXPECT_GT(sounding, 9000u);
    EXPECT_LT(sounding, 9700u);
    // Takes samples from the middle so that the start and end of the voice don't disturb the
    // spectrum.
    std::vector<float> mid(out.line[0].begin() + 2000, out.line[0].begin() + 6000);
    std::vector<int16_t> pcm(mid.size());
    for (size_t k = 0; k < mid.size(); k++)
        pcm[k] = (int16_t)std::lround(mid[k] * 32767.0f);
    // The search range includes the 1500 Hz of the right channel and the 1000 Hz that playback
    // without rate conversion would give, so either mistake moves the peak.
    EXPECT_NEAR(500.0, PcmPeakFreq(pcm.data(), pcm.size(), 48000, 300, 1700, 10), 10.0);
}

// Directory of the running test program's build tree.
std::string buildDir()
{
    char path[PATH_MAX] = {};
    // readlink doesn't terminate the string, so the length it returns is used to build it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string p = n > 0 ? std::string(path, (size_t)n) : std::string("./x");
    // Two cuts drop the program name and its directory: /b/tests/prog becomes /b/tests, then /b.
    // The fallback ./x becomes "." and stays so, because the second search finds no slash and
    // substr then keeps the whole string.
    p = p.substr(0, p.find_last_of('/'));
    return p.substr(0, p.find_last_of('/'));
}

bool writeWav16(const std::string& path, const std::vector<float>* lines, int channels, uint32_t rate)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // The first line sets the frame count; the other lines must hold at least as many samples.
    const uint32_t frames = (uint32_t)lines[0].size();
    const uint32_t data = frames * (uint32_t)channels * 2;
    auto le32 = [f](uint32_t v) { fputc(v & 255, f), fputc((v >> 8) & 255, f), fputc((v >> 16) & 255, f), fputc(v >> 24, f); };
    auto le16 = [f](uint32_t v) { fputc(v & 255, f), fputc((v >> 8) & 255, f); };
    fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. Four lines of 38400 frames give 307200 data bytes and a size of 307236.
    le32(36 + data);
    fwrite("WAVEfmt ", 1, 8, f);
    le32(16), le16(1), le16((uint32_t)channels), le32(rate), le32(rate * (uint32_t)channels * 2),
        le16((uint32_t)channels * 2), le16(16);
    fwrite("data", 1, 4, f);
    le32(data);
    // Samples are interleaved frame by frame and clamped to -1..1 before scaling, so louder values
    // stick at the limit and don't wrap in the 16-bit cast.
    for (uint32_t k = 0; k < frames; k++)
        for (int c = 0; c < channels; c++)
            le16((uint16_t)(int16_t)std::lround(std::max(-1.0f, std::min(1.0f, lines[c][k])) * 32767.0f));
    // Buffered bytes may reach the disk only at this point, so the result of fclose decides about
    // success.
    return fclose(f) == 0;
}

TEST_F(Renderer, PullingThreadAndVoiceChangesKeepTheToneContinuous)
{
    const int kBlocks = 300;
    const double kPeriod = 100.0;
    // 4096 samples more than the 300 blocks can use, so the tone doesn't end within the test and
    // the comparison at the end stays inside the array.
    std::vector<int16_t> s(kBlocks * 128 + 4096);
    for (size_t k = 0; k < s.size(); k++)
        s[k] = (int16_t)std::lround(16000.0 * std::sin(2.0 * M_PI * (double)k / kPeriod));
    TestVoice tone(master(), r.heap.get(), 1, 48000.0f, 2, kelsrtest::LpcmWave(s, 1, 48000));
    tone.With([](KelSrVoiceRegMaster* m) { m->SetDrySendLevel(1, 0.0f); });
    tone.Play();
    // The whole tone is handed over before rendering starts, so it never waits for this thread.
    tone.Execute();

    // The renderer thread renders one block per step of this thread and at
    // most one ahead of it, so each block falls between two batches of voice
    // changes while the next batch is made, however the threads are
    // scheduled.
    Rendered out;
    std::mutex gate;
    std::condition_variable gateCv;
    int allowed = 0, rendered = 0;
    // Block b waits until allowed exceeds b. If the wait times out the thread returns, and the
    // main thread then times out in step, so a fault ends both loops and the join still succeeds.
    std::thread puller([&] {
        for (int b = 0; b < kBlocks; b++) {
            {
                std::unique_lock<std::mutex> lk(gate);
                if (!gateCv.wait_for(lk, testwait::Limit(), [&] { return allowed > b; })) {
                    ADD_FAILURE() << "block " << b << " was never let go";
                    return;
                }
            }
            // Rendered without holding gate, so the main thread's voice changes can really overlap
            // with the block.
            out.Append(r.renderer);
            std::lock_guard<std::mutex> g(gate);
            rendered = b + 1;
            gateCv.notify_all();
        }
    });
    // Waits for the block in flight, then lets the next one go; false once
    // every block has been let go.
    auto step = [&] {
        std::unique_lock<std::mutex> lk(gate);
        // The first call passes at once because both counters are 0. After block 299 has been let
        // go, one more call waits for it and returns false.
        if (!gateCv.wait_for(lk, testwait::Limit(), [&] { return rendered == allowed; })) {
            ADD_FAILURE() << "block " << allowed << " was never rendered";
            return false;
        }
        if (allowed == kBlocks)
            return false;
        allowed++;
        gateCv.notify_all();
        return true;
    };
    std::vector<int16_t> other(2000, 5000);
    std::vector<uint8_t> otherData = kelsrtest::LpcmWave(other, 1, 22050);
    int rounds = 0;
    bool more = true;
    while (more) {
        tone.Execute();
        TestVoice v(master(), r.heap.get(), 1, 22050.0f, 2, otherData);
        v.With([rounds](KelSrVoiceRegMaster* m) {
            m->SetDrySendLevel(0, 0.0f);
            m->SetDrySendLevel(1, 0.0f);
            m->SetDrySendLevel(2 + rounds % 2, 0.8f);
            m->SetPitch((float)(rounds % 7) * 100.0f);
        });
        v.Play();
        for (int i = 0; i < 4 && more; i++) {
            v.Execute();
            tone.Execute();
            v.With([i](KelSrVoiceRegMaster* m) {
                m->SetVolume(1.0f - 0.2f * (float)i);
                m->Update();
            });
            more = step();
        }
        v.With([](KelSrVoiceRegMaster* m) { m->Stop(); });
        v.Execute();
        // The stop reaches the renderer thread's next block.
        for (int i = 0; i < 50 && more && v.Status() >= KelSrVoiceReg::STATUS_STARTED; i++)
            more = step();
        // If the blocks ran out, the stop may have had no block left in which to take effect, so
        // the state is not judged.
        if (more) {
            EXPECT_LT(v.Status(), KelSrVoiceReg::STATUS_STARTED) << rounds;  // stopped within the bound
        }
        rounds++;
    }
    // The puller appends to out without a lock; its lines may be read only after this join.
    puller.join();
    EXPECT_GT(rounds, 10);

    const std::string path = buildDir() + "/kelsr_threads_capture.wav";
    ASSERT_TRUE(writeWav16(path, out.line, 4, 48000));
    testenv::WavData wav;
    ASSERT_TRUE(testenv::readWav(path, &wav));
    ASSERT_EQ(4, wav.channels);
    EXPECT_EQ((size_t)kBlocks * 128, wav.frames());
    ASSERT_EQ((size_t)kBlocks * 128, out.line[0].size());

    // Line 0 carries the looping tone alone, sample for sample from its start.
    long start = out.FirstAbove(0, 1e-6f) - 1;  // the tone begins at a zero crossing
    ASSERT_GE(start, 0);
    size_t bad = 0;
    for (size_t k = (size_t)start; k < out.line[0].size(); k++) {
        double expect = kelsrtest::LpcmFloat(s[k - (size_t)start]);
        // The tolerance is about three 16-bit steps, while a sample lost or repeated near a zero
        // crossing is off by about 0.03. Bad samples are counted so that a shift gives one
        // failure, not thousands.
        if (std::fabs(out.line[0][k] - expect) > 1e-4) {
            bad++;
        }
    }
    EXPECT_EQ(0u, bad);
    EXPECT_EQ(0u, out.CountAbove(1, 0, out.line[1].size()));
    EXPECT_GT(out.CountAbove(2, 0, out.line[2].size()) + out.CountAbove(3, 0, out.line[3].size()), 0u);
}

}  // namespace
