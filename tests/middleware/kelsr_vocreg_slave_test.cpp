/*
 * Plays voices through a whole renderer and checks what the slave register makes of the master's
 * commands: when it builds or drops a core, which status comes back and at which sample sound
 * begins or ends. Commands set through TestVoice take effect at the next Step, which adds one
 * block of 128 samples to out, so sample positions count blocks since the test began. The slave
 * register belonging to a voice is found through the control info both sides share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base_test_helpers.h"
#include "kdx_writer.h"
#include "kelsr_test_voice.h"
#include "middleware/audio/kelsr_vocreg_slave.h"

namespace {

using kelsrtest::Rendered;
using kelsrtest::TestRenderer;
using kelsrtest::TestVoice;

class SlaveRegister : public ::testing::Test {
protected:
    // Registers are paired by the address of their control info; null comes back when no slave
    // register has the same one.
    KelSrVoiceRegSlave* slaveOf(KelSrVoiceRegMaster* m)
    {
        KelSrVoiceRegManagerSlave* mgr =
            static_cast<KelSoundRendererBasicLoc*>(r.renderer)->GetSrObjSlave()->GetVoiceRegManager();
        for (uint32_t i = 0; i < mgr->GetNumRegisters(); i++)
            if (mgr->GetRegister(i)->GetControlInfoAddress() == m->GetControlInfoAddress())
                return mgr->GetRegister(i);
        return nullptr;
    }
    std::vector<uint8_t> tone(size_t n = 4096, int16_t level = 8000)
    {
        std::vector<int16_t> s(n);
        // Every sample is far from zero, so CountAbove counts the samples played.
        for (size_t k = 0; k < n; k++)
            s[k] = (int16_t)(k % 2 ? level : -level);
        return kelsrtest::LpcmWave(s, 1, 48000);
    }
    KelErrCapture errors;
    TestRenderer r;
    Rendered out;
};

TEST_F(SlaveRegister, RendererIsBuilt) { ASSERT_NE(nullptr, r.renderer); }

TEST_F(SlaveRegister, UnsupportedFormatReportsAndStopsTheVoice)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 1, tone());
    EXPECT_EQ(1u, errors.count("E2008012500:Codec No.%d is not supported by this platform."));
    ASSERT_NE(nullptr, v.reg);
    v.Play();
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    EXPECT_EQ(nullptr, slaveOf(v.reg)->GetVocCore());
    EXPECT_EQ(-1, out.FirstAbove(0));
}

TEST_F(SlaveRegister, PlayPauseAndUpdateInOneWordStartTheNewCorePaused)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone());
    v.With([](KelSrVoiceRegMaster* m) {
        m->Play();
        m->Pause(1);
        m->Update();
    });
    r.Step({&v}, &out);
    // Status PLAYING is reached although both blocks are silent. Sound starts only in the third
    // block, at sample 256, once the pause is lifted.
    r.Step({&v}, &out);
    KelSrVoiceRegSlave* s = slaveOf(v.reg);
    ASSERT_NE(nullptr, s->GetVocCore());
    EXPECT_EQ(1, s->GetVocCore()->IsPaused());
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, v.Status());
    EXPECT_EQ(-1, out.FirstAbove(0));
    v.With([](KelSrVoiceRegMaster* m) { m->Pause(0); });
    r.Step({&v}, &out);
    EXPECT_EQ(2 * 128, out.FirstAbove(0));
}

TEST_F(SlaveRegister, ReleaseOfAPausedVoiceDropsTheCoreAtOnce)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone());
    // 500 ms are 24000 samples, about 188 blocks. The stop within a single step shows that a
    // paused core is not kept for its release.
    v.With([](KelSrVoiceRegMaster* m) { m->SetEnvelope(0, 0, 0, 0, 500.0f, 1.0f); });
    v.Play();
    r.Step({&v}, &out);
    r.Step({&v}, &out);
    v.With([](KelSrVoiceRegMaster* m) { m->Pause(1); });
    r.Step({&v}, &out);
    v.With([](KelSrVoiceRegMaster* m) { m->Release(); });
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    EXPECT_EQ(nullptr, slaveOf(v.reg)->GetVocCore());
}

TEST_F(SlaveRegister, ReleaseRunsTheReleaseEnvelopeThenStops)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone(48000));
    // 10 ms are 480 samples or 3.75 blocks. The release begins with the fourth block, at sample
    // 384, and has run out by 864, so nothing may sound from 1024 on. The 48000 samples of tone
    // cannot end first.
    v.With([](KelSrVoiceRegMaster* m) { m->SetEnvelope(0, 0, 0, 0, 10.0f, 1.0f); });
    v.Play();
    for (int b = 0; b < 3; b++)
        r.Step({&v}, &out);
    v.With([](KelSrVoiceRegMaster* m) { m->Release(); });
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, v.Status());
    int blocks = 0;
    while (v.Status() == KelSrVoiceReg::STATUS_PLAYING && blocks < 10) {
        r.Step({&v}, &out);
        blocks++;
    }
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    // 480 release samples: the fourth block still sounds, the sixth is silent.
    EXPECT_GT(out.CountAbove(0, 3 * 128, 4 * 128), 100u);
    EXPECT_EQ(0u, out.CountAbove(0, 8 * 128, out.line[0].size()));
}

TEST_F(SlaveRegister, SyncIdWithoutAGroupStopsAtOnce)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone(), 42);
    v.Play();
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    EXPECT_EQ(nullptr, slaveOf(v.reg)->GetVocCore());
}

TEST_F(SlaveRegister, DataThatNeverArrivesKeepsStatusTwoAndTheCore)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone());
    // Without data the core is made but waits at STARTED. The block that brings the data already
    // sounds, so the first sample heard is at 5 * 128.
    v.SetFeeding(false);
    v.Play();
    for (int b = 0; b < 5; b++) {
        r.Step({&v}, &out);
        EXPECT_EQ(KelSrVoiceReg::STATUS_STARTED, v.Status());
    }
    EXPECT_NE(nullptr, slaveOf(v.reg)->GetVocCore());
    v.SetFeeding(true);
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, v.Status());
    EXPECT_EQ(5 * 128, out.FirstAbove(0));
}

TEST_F(SlaveRegister, DiscardDropsTheCoreToIdle)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone());
    v.Play();
    r.Step({&v}, &out);
    // Unlike Release, this leaves the voice IDLE rather than STOPPED, and the very next block is
    // silent, with no fade.
    v.With([](KelSrVoiceRegMaster* m) { m->DiscardFirst(); });
    r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_IDLE, v.Status());
    EXPECT_EQ(nullptr, slaveOf(v.reg)->GetVocCore());
    EXPECT_EQ(0u, out.CountAbove(0, 128, 256));
}

TEST_F(SlaveRegister, EachCommandBitActsOnceAndTheWordIsCleared)
{
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone(48000));
    v.Play();
    r.Step({&v}, &out);
    KelSrVoiceRegSlave* s = slaveOf(v.reg);
    // Kept for comparison: the same core after three more blocks, and 512 samples without a gap,
    // show that Play was not acted on again.
    KelSrVoiceCoreSj* core = s->GetVoiceCoreSj();
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(0u, v.reg->GetControlInfoAddress()->command);
    for (int b = 0; b < 3; b++)
        r.Step({&v}, &out);
    EXPECT_EQ(core, s->GetVoiceCoreSj());
    // Counted by the slave before each pass: three blocks had been played.
    EXPECT_EQ(3u * 128u, v.reg->GetNumPlayedSamples());
    EXPECT_EQ(4u * 128u, out.CountAbove(0, 0, 4 * 128));
}

TEST_F(SlaveRegister, OneShotVoicePlaysEverySampleThenStops)
{
    std::vector<int16_t> s(1000);
    // Values run from 100 to 20080, all different and none zero, so a lost, doubled or shifted
    // sample shows. 1000 samples need eight blocks; the limit of 14 leaves room for the status to
    // follow.
    for (size_t k = 0; k < s.size(); k++)
        s[k] = (int16_t)(100 + k * 20);
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, kelsrtest::LpcmWave(s, 1, 48000));
    v.With([](KelSrVoiceRegMaster* m) { m->SetDrySendLevel(1, 0.0f); });
    v.Play();
    for (int b = 0; b < 14 && v.Status() != KelSrVoiceReg::STATUS_STOPPED; b++)
        r.Step({&v}, &out);
    EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status());
    ASSERT_EQ(0, out.FirstAbove(0));
    for (size_t k = 1; k < s.size(); k++)
        ASSERT_NEAR(kelsrtest::LpcmFloat(s[k]), out.line[0][k], 1e-6) << k;
    EXPECT_EQ(s.size(), out.CountAbove(0, 0, out.line[0].size()));
    EXPECT_EQ(0u, out.CountAbove(1, 0, out.line[1].size()));
}

TEST_F(SlaveRegister, PutRingWaitsWhileTheInputJointHasOnlyTwoFreeLinks)
{
    std::vector<std::vector<uint8_t>> chunks;
    chunks.push_back(tone(100));
    // Sizes 64 to 68 let the chunks be told apart by byte count: the 135 bytes still waiting at
    // the end are chunks 4 and 5, 67 + 68.
    for (int i = 0; i < 5; i++)
        chunks.push_back(std::vector<uint8_t>(64 + i, 0));
    KelSjObj* sj = kelSj_CreateUniversal(r.heap.get(), 1, 6);
    KelSrVoiceRegMaster* m = nullptr;
    r.master->EnterVoiceCriticalSection();
    m = r.master->GetVoiceRegManager()->GetFreeVoiceReg(1, 2);
    ASSERT_NE(nullptr, m);
    m->SetCreateParams(1, 48000.0f);
    m->SetFormat(2);
    m->SetStreamJoint(sj);
    for (auto& p : chunks) {
        SJ_CHUNK ck = {(char*)p.data(), (int32_t)p.size()};
        kelSj_PutChunk(sj, 1, &ck);
    }
    m->Play();
    // A paused core uses up no samples, so playing cannot free links while they are counted.
    m->Pause(1);
    m->Execute();
    r.master->LeaveVoiceCriticalSection();
    out.Append(r.renderer);
    KelSrVoiceRegSlave* s = slaveOf(m);
    ASSERT_NE(nullptr, s->GetInputSj());
    // The free links fall to 3 in the first pass and to 2 in the second. The third render moves
    // nothing more, so two links stay free.
    EXPECT_EQ(3, kelSjUni_GetNumChainPool(s->GetInputSj()));
    r.master->EnterVoiceCriticalSection();
    m->Execute();
    r.master->LeaveVoiceCriticalSection();
    out.Append(r.renderer);
    EXPECT_EQ(2, kelSjUni_GetNumChainPool(s->GetInputSj()));
    const uint32_t held = kelSj_GetTotalSize(s->GetInputSj(), 1);
    out.Append(r.renderer);
    EXPECT_EQ(held, kelSj_GetTotalSize(s->GetInputSj(), 1));
    EXPECT_EQ(chunks[4].size() + chunks[5].size(), m->GetNumPutSamples());
    r.master->EnterVoiceCriticalSection();
    // The register goes back before the joint it streams from is destroyed, both under the same
    // lock.
    r.master->GetVoiceRegManager()->ReleaseVoiceReg(m);
    kelSj_Destroy(sj);
    r.master->LeaveVoiceCriticalSection();
}

TEST_F(SlaveRegister, ReplayAfterStopFindsTheRingsInStep)
{
    // 600 samples take five blocks, and the three rounds must add up to exactly 1800: bytes left
    // in a ring by an earlier round would upset the sum.
    TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 2, tone(600));
    for (int round = 0; round < 3; round++) {
        v.Play();
        r.Step({&v}, &out);
        for (int b = 0; b < 10 && v.Status() != KelSrVoiceReg::STATUS_STOPPED; b++)
            r.Step({&v}, &out);
        EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status()) << round;
    }
    EXPECT_EQ(3u * 600u, out.CountAbove(0, 0, out.line[0].size()));
}

}  // namespace

namespace {

TEST(SlaveRegisterReuse, RegisterHandedBackAndOutAgainMovesDataAgain)
{
    kelsrtest::TestRenderer r(1);
    ASSERT_NE(nullptr, r.renderer);
    Rendered out;
    kdxtest::Header h;
    h.rate = 48000;
    for (int round = 0; round < 4; round++) {
        // Four blocks are 512 samples, and more than 300 of them must sound. The 96 samples of
        // round 0 therefore have to be supplied a fourth time, and even the 192 of round 3 a
        // second time.
        std::vector<int16_t> s(96 + 32 * round, 3000);
        TestVoice v(r.master, r.heap.get(), 1, 48000.0f, 0, kdxtest::MakeStream(h, &s).bytes);
        ASSERT_NE(nullptr, v.reg) << round;
        v.SetLoop(true);
        v.Play();
        size_t from = out.line[0].size();
        for (int b = 0; b < 4; b++)
            r.Step({&v}, &out);
        EXPECT_GT(out.CountAbove(0, from, out.line[0].size()), 300u) << round;
        // A looping voice does not run out of data, so it has to be stopped.
        v.With([](KelSrVoiceRegMaster* m) { m->Stop(); });
        for (int b = 0; b < 4 && v.Status() != KelSrVoiceReg::STATUS_STOPPED; b++)
            r.Step({&v}, &out);
        EXPECT_EQ(KelSrVoiceReg::STATUS_STOPPED, v.Status()) << round;
    }
}

}  // namespace
