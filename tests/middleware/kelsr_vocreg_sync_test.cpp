/*
 * Checks that voices sharing a sync id begin in the same render block, even when their data arrive
 * blocks apart. Ids are drawn and activated on the master manager, while the groups live in the
 * slave manager, where the tests look at them between blocks. The helper step plays one block and
 * then runs the master manager's Execute, so a group is examined after a step and not straight
 * after the request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base_test_helpers.h"
#include "kelsr_test_voice.h"
#include "middleware/audio/kelsr_vocreg_slave.h"

namespace {

using kelsrtest::Rendered;
using kelsrtest::TestRenderer;
using kelsrtest::TestVoice;

class SyncStart : public ::testing::Test {
protected:
    KelSrVoiceRegManagerMaster* masterRegs() { return r.master->GetVoiceRegManager(); }
    KelSrVoiceRegManagerSlave* slaveRegs()
    {
        return static_cast<KelSoundRendererBasicLoc*>(r.renderer)->GetSrObjSlave()->GetVoiceRegManager();
    }
    // Runs f on the master manager under the voice lock. The result is stored first so that the
    // lock is left before returning; f must therefore return a value, which is why the lambda in
    // step ends in return 0.
    template <class F>
    auto api(F f)
    {
        r.master->EnterVoiceCriticalSection();
        auto v = f(masterRegs());
        r.master->LeaveVoiceCriticalSection();
        return v;
    }
    // A constant mono voice heard on one line only.
    std::unique_ptr<TestVoice> voice(uint32_t syncId, int line, size_t samples = 8000)
    {
        auto v = std::make_unique<TestVoice>(r.master, r.heap.get(), 1, 48000.0f, 2,
                                             kelsrtest::LpcmWave(std::vector<int16_t>(samples, 6000), 1, 48000),
                                             syncId);
        // Full level on one of eight lines and 0 on the others, so FirstAbove on a line gives the
        // start of that voice alone.
        v->With([line](KelSrVoiceRegMaster* m) {
            for (uint32_t i = 0; i < 8; i++)
                m->SetDrySendLevel(i, (int)i == line ? 1.0f : 0.0f);
        });
        return v;
    }
    // The API side's pass (voices, then the command clean-up), then one block.
    void step(std::initializer_list<TestVoice*> voices)
    {
        r.Step(voices, &out);
        api([](KelSrVoiceRegManagerMaster* m) {
            m->Execute();
            return 0;
        });
    }
    KelErrCapture errors;
    TestRenderer r;
    Rendered out;
};

TEST_F(SyncStart, VoicesWhoseDataArriveApartSoundFromTheSameBlock)
{
    uint32_t id = api([](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(); });
    ASSERT_NE(0u, id);
    auto a = voice(id, 0), b = voice(id, 1);
    b->SetFeeding(false);
    a->Play();
    b->Play();
    api([id](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(id); });
    step({a.get(), b.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_DATA, a->Status());
    EXPECT_EQ(KelSrVoiceReg::STATUS_STARTED, b->Status());
    // Voice a has its data but must stay at DATA while b, in the same group, has none.
    for (int k = 0; k < 3; k++) {
        step({a.get(), b.get()});
        EXPECT_EQ(KelSrVoiceReg::STATUS_DATA, a->Status());
    }
    b->SetFeeding(true);
    step({a.get(), b.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_DATA, b->Status());
    // Blocks count from 0: block 4 brings the data of b, and both voices sound from block 5,
    // sample 640. The group is complete one block before anything is heard.
    const long later = 4;
    step({a.get(), b.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, a->Status());
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, b->Status());
    step({a.get(), b.get()});
    EXPECT_EQ((later + 1) * 128, out.FirstAbove(0));
    EXPECT_EQ((later + 1) * 128, out.FirstAbove(1));
    EXPECT_EQ(1u, slaveRegs()->GetNumSyncGroups());
}

TEST_F(SyncStart, EmptyGroupSynchronisesOnActivationAndIsReleasedInThatPass)
{
    uint32_t id = api([](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(); });
    step({});
    ASSERT_NE(nullptr, slaveRegs()->GetVocRegSync(id));
    // A group not yet activated outlives passes with no voice in it. Once activated it has nothing
    // to wait for, so it is gone after a single step.
    step({});
    EXPECT_EQ(1u, slaveRegs()->GetNumSyncGroups());
    api([id](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(id); });
    step({});
    EXPECT_EQ(0u, slaveRegs()->GetNumSyncGroups());
    EXPECT_EQ(nullptr, slaveRegs()->GetVocRegSync(id));
}

TEST_F(SyncStart, TakeOverWithoutItsRelatedGroupMakesAPlainGroup)
{
    // No group 999 exists, so there is nothing to take over from; the request still gives a group,
    // with zero causers.
    uint32_t id = api([](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(999); });
    step({});
    KelSrVocRegSync* g = slaveRegs()->GetVocRegSync(id);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(0u, g->GetNumCausers());
    EXPECT_EQ(id, g->GetId());
}

TEST_F(SyncStart, GroupActivatedBeforeItsVoicesRegisterWaitsForThem)
{
    uint32_t id = api([](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(); });
    api([id](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(id); });
    auto a = voice(id, 0);
    a->SetFeeding(false);
    a->Play();
    // Activation and registration are both made before this step, so the group has a voice to wait
    // for and does not end as an empty one would.
    step({a.get()});
    KelSrVocRegSync* g = slaveRegs()->GetVocRegSync(id);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1, g->IsActivated());
    EXPECT_EQ(0, g->IsSynchronized());
    EXPECT_EQ(1u, g->GetNumRegistered());
    step({a.get()});
    a->SetFeeding(true);
    step({a.get()});
    EXPECT_EQ(1, g->IsSynchronized());
    step({a.get()});
    EXPECT_EQ(3 * 128, out.FirstAbove(0));

    // A voice registering in the synchronised group starts as soon as its data is there.
    auto b = voice(id, 1);
    // Sound from block 4, sample 512: there is no extra block at DATA, unlike for a voice that
    // completes its group.
    b->Play();
    step({a.get(), b.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, b->Status());
    EXPECT_EQ(4 * 128, out.FirstAbove(1));
}

TEST_F(SyncStart, ReleasedCauserKeepsTheNewGroupWaitingUntilItsReleaseHasEnded)
{
    uint32_t first = api([](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(); });
    auto a = voice(first, 0, 48000);
    // 20 ms are 960 samples, 7.5 blocks, so a holds the second group back for at least seven
    // blocks after its release. Its 48000 samples of data cannot run out before that.
    a->With([](KelSrVoiceRegMaster* m) { m->SetEnvelope(0, 0, 0, 0, 20.0f, 1.0f); });
    a->Play();
    api([first](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(first); });
    step({a.get()});
    step({a.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, a->Status());

    uint32_t second = api([first](KelSrVoiceRegManagerMaster* m) { return m->GetNewSyncId(first); });
    auto b = voice(second, 1);
    b->Play();
    api([second](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(second); });
    step({a.get(), b.get()});
    KelSrVocRegSync* g = slaveRegs()->GetVocRegSync(second);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1u, g->GetNumCausers());
    a->With([](KelSrVoiceRegMaster* m) { m->Release(); });
    int blocks = 0;
    while (a->Status() != KelSrVoiceReg::STATUS_STOPPED && blocks < 20) {
        step({a.get(), b.get()});
        EXPECT_EQ(KelSrVoiceReg::STATUS_DATA, b->Status());
        blocks++;
    }
    ASSERT_EQ(KelSrVoiceReg::STATUS_STOPPED, a->Status());
    EXPECT_GE(blocks, 7);  // 960 release samples
    // The number of blocks rendered when a was seen stopped; b must sound from the very next one.
    const long stopped = (long)out.line[0].size() / 128;
    EXPECT_EQ(-1, out.FirstAbove(1));
    step({a.get(), b.get()});
    step({a.get(), b.get()});
    EXPECT_EQ(KelSrVoiceReg::STATUS_PLAYING, b->Status());
    EXPECT_EQ(stopped * 128, out.FirstAbove(1));
}

TEST_F(SyncStart, ActivatingAMissingIdReports)
{
    api([](KelSrVoiceRegManagerMaster* m) { return m->ActivateSync(77); });
    step({});
    EXPECT_EQ(1u, errors.count("E08051401A:Sync is not exist. ID:%d"));
    EXPECT_EQ(77, errors.lastParam(0));
}

}  // namespace
