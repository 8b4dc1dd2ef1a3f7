// The route branch's own effect package: class parameter A picks the bank
// and entries (packages written with the effect-data writer into banks 250,
// 262 and 278), and the two preview trunks play branch 0 and branch 1 of the
// package's effect 0 while the branch advances them.

#include <vector>

#include "game/app/pause_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/branch00.h"
#include "game/stage/trunk.h"
#include "tests/game/article_fixture.h"
#include "tests/game/effect_bank_fixture.h"

namespace {

// Trunk 0 holds branches 0 and 1, neither started with the trunk, each with
// a leaf that lives for ever; `extra` quiet trunks follow so that each
// package can be told by its trunk count.
ackw::Effect previewEffect(int extra)
{
    ackw::Effect effect;
    ackw::Trunk trunk;
    for (int id = 0; id < 2; id++) {
        ackw::Branch b;
        b.branchId = id;
        b.leaves = {effbank::quietLeaf(-1)};
        trunk.branches.push_back(b);
    }
    effect.trunks.push_back(trunk);
    for (int i = 0; i < extra; i++)
        effect.trunks.push_back(effbank::branchTrunk({effbank::quietLeaf(3)}));
    return effect;
}

class BranchEffectTest : public effbank::EffectBankTest {
protected:
    void SetUp() override
    {
        effbank::EffectBankTest::SetUp();
        if (HasFatalFailure())
            return;
        g_CPauseMgr.InitLevel();
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        delete root_;
        root_ = nullptr;
        effbank::EffectBankTest::TearDown();
    }
    CBRANCH00* make(int paramA)
    {
        SArticleCreateParam rec = arttest::record(3, ARTICLE_TYPE_BRANCH00);
        rec.param2 = paramA;
        return new CBRANCH00(root_, &rec, nullptr);
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
};

TEST_F(BranchEffectTest, ClassParameterALoadsItsPackageAndThePreviewsPlayBranchesZeroAndOne)
{
    // Every package slot of the three banks, told apart by its extra trunks.
    bankbuild::BankBuilder b250, b262, b278;
    putEffect(b262, 0, 1, previewEffect(0), ackw::Package{});
    putEffect(b278, 2, 6, previewEffect(1), ackw::Package{});
    putEffect(b278, 3, 7, previewEffect(2), ackw::Package{});
    putEffect(b250, 6, 13, previewEffect(3), ackw::Package{});
    writeBank(250, b250);
    writeBank(262, b262);
    writeBank(278, b278);
    for (int bank : {250, 262, 278}) {
        load(bank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }
    struct Case {
        int a;
        unsigned trunks;
    } cases[] = {{3, 1}, {4, 2}, {5, 2}, {6, 3}, {0, 4}, {9, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.a);
        CBRANCH00* br = make(c.a);
        ASSERT_NE(br->m_Vizovezo, nullptr);
        EXPECT_EQ(br->m_Vizovezo->GetTrunkNum(), c.trunks);
        EXPECT_EQ(br->m_Vizovezo->startTrunks, 1) << "the package starts trunks of its own";
        ASSERT_NE(br->m_Trunk[0], nullptr);
        ASSERT_NE(br->m_Trunk[1], nullptr);
        br->Main();
        br->Post();
        EXPECT_EQ(br->m_Trunk[0]->IsBranchRunning(0), 1);
        EXPECT_EQ(br->m_Trunk[0]->IsBranchRunning(1), 0);
        EXPECT_EQ(br->m_Trunk[1]->IsBranchRunning(0), 0);
        EXPECT_EQ(br->m_Trunk[1]->IsBranchRunning(1), 1);
        delete br;
    }
}

TEST_F(BranchEffectTest, WithoutItsBankTheBranchHasNoPackageAndNoPreviews)
{
    CBRANCH00* br = make(0);
    EXPECT_EQ(br->m_Vizovezo, nullptr);
    EXPECT_EQ(br->m_Trunk[0], nullptr);
    EXPECT_EQ(br->m_Trunk[1], nullptr);
    // Without bank 64 every sprite counts as ended: the branch still reaches its end.
    for (int i = 0; i < 10; i++) {
        br->Main();
        br->Draw();
        br->Post();
    }
    EXPECT_EQ(br->m_State, BRANCH_STATE_DONE);
    EXPECT_NE(br->m_Side, -1);
    delete br;
}

}  // namespace
