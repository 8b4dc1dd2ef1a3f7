// Telops over a bank from the bank builder: the four slots and when a
// killed telop's slot comes free, the end flag one frame before the last
// frame, kills by id, the cross-fade, and every operation without a manager.
#include <gtest/gtest.h>

#include "game/hud/telop_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"

namespace {

// Runs the telop manager on a small bank that each test builds, writes to disk and loads, with the
// manager as a task under a root task. Telops are created and killed through the TelopMgr_
// functions, which take no manager argument, and the outcome is read back from the manager's
// slots. Time passes only in frame(), which runs the task phases once and ends with the clean-up
// that empties a killed telop's slot. TearDown must kill and clean up the whole tree before the
// base fixture goes.
constexpr int kBank = 121;  // "st01"
constexpr int kCrops = 3, kLong = 5, kShort = 6, kTexture = 8;

class TelopMgrTest : public banktest::BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        bankbuild::BankBuilder b;
        b.crops(kCrops, {{0, "t", {{1, 0, 0, 1, 1}}}});
        // The 60 is the end frame that the end flag test counts towards; the short scene below
        // ends at 5.
        b.scene(kLong, bankbuild::cellScene({{10, 10, 8, 8}}, {60}, 2));
        b.scene(kShort, bankbuild::cellScene({{10, 10, 8, 8}}, {5}));
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[kBank].name) + ".bnk", bytes.data(), bytes.size());
        load(kBank);
        // The highest entry written is kShort, 6, so the bank counts entries 0 to 6, gaps
        // included.
        ASSERT_EQ(CDataManager::GetDataNum(kBank), 7);
        root_ = new MlTask(&system_);
        mgr_ = new_TelopMgr(root_);
    }
    void TearDown() override {
        // Killing only marks the tasks; the clean-up removes them, so both calls are needed before
        // the global can be null.
        system_.KillAllTask();
        system_.ExecCleanUp();
        EXPECT_EQ(pTelopMgr, nullptr);
        BankTest::TearDown();
    }
    static STelopCreateParam param(int id, int scene = kLong, int animBank = 0) {
        return STelopCreateParam{id, kBank, kCrops, scene, kTexture, animBank};
    }
    int create(int id, int scene = kLong) {
        STelopCreateParam p = param(id, scene);
        return TelopMgr_CreateTelop(&p);
    }
    // The clean-up runs last, so a telop killed before this call has left its slot on return.
    void frame() {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    // Counts the manager's child tasks, not its slots, so a refused telop that was still created
    // as a task would show up.
    int children() const {
        int n = 0;
        for (MlTask* t = mgr_->GetFirstChild(); t; t = t->GetNextSibling()) {
            n++;
        }
        return n;
    }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CTelopMgr* mgr_ = nullptr;
};

TEST_F(TelopMgrTest, FifthTelopIsRefusedAndAKilledSlotFreesAtTheFramesCleanUp) {
    EXPECT_EQ(pTelopMgr, mgr_);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(create(10 + i), 1);
    }
    EXPECT_EQ(create(99), 0);
    EXPECT_EQ(children(), 4) << "nothing created";
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(mgr_->slot[i], nullptr);
        EXPECT_EQ(mgr_->slot[i]->id, 10 + i) << "slots fill in order";
    }
    // Ids were given as 10 + slot, so id 12 sits in slot 2.
    EXPECT_EQ(TelopMgr_KillTelopFromID(12), 1);
    EXPECT_TRUE(mgr_->slot[2]->IsKilled());
    EXPECT_EQ(create(99), 0) << "the killed telop keeps its slot until the clean-up";
    frame();
    EXPECT_EQ(mgr_->slot[2], nullptr);
    EXPECT_EQ(create(99), 1);
    EXPECT_EQ(mgr_->slot[2]->id, 99);
}

TEST_F(TelopMgrTest, EndedIsSetOneFrameBeforeTheBanksEndFrameAndTheLastFrameStays) {
    ASSERT_EQ(create(7), 1);
    CTelopBase* t = mgr_->slot[0];
    EXPECT_EQ(t->current, 1);
    EXPECT_EQ(t->ended, 0);
    // The sprite moves one frame per call, so 58 calls bring it to 58, one short of the flag's
    // frame, 60 - 1 = 59.
    for (int f = 1; f <= 58; f++) {
        frame();
    }
    EXPECT_FLOAT_EQ(t->sprite.GetFrame(), 58.0f);
    EXPECT_EQ(t->ended, 0);
    EXPECT_EQ(TelopMgr_IsEndTheID(7), 0);
    frame();
    EXPECT_FLOAT_EQ(t->sprite.GetFrame(), 59.0f);
    EXPECT_EQ(t->ended, 1);
    EXPECT_EQ(TelopMgr_IsEndTheID(7), 1);
    // Twenty more frames would reach 79 if the sprite did not stop at 60.
    for (int f = 0; f < 20; f++) {
        frame();
    }
    EXPECT_FLOAT_EQ(t->sprite.GetFrame(), 60.0f) << "played once, held on its last frame";
    EXPECT_EQ(t->ended, 1);
    EXPECT_EQ(t->current, 1) << "still drawn until killed";
    EXPECT_EQ(TelopMgr_IsEndTheID(8), 0) << "an id never created";
}

TEST_F(TelopMgrTest, KillFromIdTakesTheLowerSlotOfTwoWithTheSameId) {
    ASSERT_EQ(create(3), 1);
    ASSERT_EQ(create(4), 1);
    ASSERT_EQ(create(3), 1);
    EXPECT_EQ(TelopMgr_KillTelopFromID(3), 1);
    EXPECT_TRUE(mgr_->slot[0]->IsKilled());
    EXPECT_FALSE(mgr_->slot[1]->IsKilled());
    EXPECT_FALSE(mgr_->slot[2]->IsKilled());
    EXPECT_EQ(TelopMgr_KillTelopFromID(5), 0);
    // The clean-up empties slot 0, so the next kill of id 3 finds the one in slot 2.
    frame();
    EXPECT_EQ(TelopMgr_KillTelopFromID(3), 1);
    EXPECT_TRUE(mgr_->slot[2]->IsKilled());
    EXPECT_EQ(TelopMgr_KillTelopAll(), 1);
    frame();
    EXPECT_EQ(TelopMgr_KillTelopAll(), 0) << "every slot free";
}

TEST_F(TelopMgrTest, CrossFadeHidesTheOldTelopsAndFinishKillsOnlyThem) {
    ASSERT_EQ(create(1), 1);
    ASSERT_EQ(create(2, kShort), 1);
    EXPECT_EQ(TelopMgr_StartCrossFade(), 1);
    // Created after the fade began, so it counts as new: it stays current, and finishing the fade
    // spares it.
    ASSERT_EQ(create(3), 1);
    EXPECT_EQ(mgr_->slot[0]->current, 0);
    EXPECT_EQ(mgr_->slot[1]->current, 0);
    EXPECT_EQ(mgr_->slot[2]->current, 1);
    frame();
    EXPECT_FLOAT_EQ(mgr_->slot[0]->sprite.GetFrame(), 1.0f) << "hidden telops still play";
    EXPECT_EQ(TelopMgr_FinishCrossFade(), 1);
    EXPECT_TRUE(mgr_->slot[0]->IsKilled());
    EXPECT_TRUE(mgr_->slot[1]->IsKilled());
    EXPECT_FALSE(mgr_->slot[2]->IsKilled());
    frame();
    EXPECT_EQ(mgr_->slot[0], nullptr);
    EXPECT_EQ(mgr_->slot[1], nullptr);
    EXPECT_NE(mgr_->slot[2], nullptr);
}

TEST_F(TelopMgrTest, WithoutAManagerEveryOperationReturnsZero) {
    ASSERT_EQ(create(1), 1);
    mgr_->Kill();
    frame();
    ASSERT_EQ(pTelopMgr, nullptr) << "the manager and its telops are gone";
    // The parameters are the same as those that worked above, so the 0 can only come from the
    // missing manager.
    STelopCreateParam p = param(1);
    EXPECT_EQ(TelopMgr_CreateTelop(&p), 0);
    EXPECT_EQ(TelopMgr_KillTelopAll(), 0);
    EXPECT_EQ(TelopMgr_KillTelopFromID(1), 0);
    EXPECT_EQ(TelopMgr_IsEndTheID(1), 0);
    EXPECT_EQ(TelopMgr_StartCrossFade(), 0);
    EXPECT_EQ(TelopMgr_FinishCrossFade(), 0);
}

}  // namespace
