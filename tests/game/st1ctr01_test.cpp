// The breakable target: hits counted to the shooter, the tenth breaking it
// once (effect, caption, branch key, hits off), message 11 and Kill.
#include <gtest/gtest.h>

#include <memory>

#include "game/app/evt_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/stage/branch00.h"
#include "tests/game/motdoor_fixture.h"

namespace {

using namespace motdoortest;

// The default arguments make the one message the target counts: a gun shot with a part number.
// Passing part -1 or another kind gives a message it must ignore. Fields not set here stay zero.
HitMsgParam shotBy(int player, int part = 0, int kind = HITMSG_SHOT)
{
    HitMsgParam h = {};
    h.kind = kind;
    h.player = player;
    h.part = part;
    return h;
}

class TargetTest : public MoreDoorTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the managers below are made under the world's root
        // task.
        MoreDoorTest::SetUp();
        atk_ = new_AttackColliMgr(w_->world.root);
        evt_ = new CEvtMgr(w_->world.root);
        telop_ = new_TelopMgr(w_->world.root);
        players();
        // The scans measure from a camera at the shots' origin.
        savedCamera_ = g_pfnAttackColliGetCamPosition;
        g_pfnAttackColliGetCamPosition = [](KfVectorNNGL* out) {
            *out = KfVectorPoint(0.0f, 0.0f, 50.0f);
            return 1;
        };
    }
    void TearDown() override
    {
        // The camera hook is a global, so it is put back here; otherwise later tests would keep
        // measuring from this test's camera.
        g_pfnAttackColliGetCamPosition = savedCamera_;
        MoreDoorTest::TearDown();
    }
    CST1CTR01* target(float x = 0.0f)
    {
        SArticleCreateParam p = arttest::record(300, ARTICLE_TYPE_ST1CTR01, x);
        return w_->create<CST1CTR01>(p);
    }
    int telops() const
    {
        // Empty slots are skipped and only the target's own caption kind is counted, so a caption
        // of another kind would not change the result.
        int n = 0;
        for (CTelopBase* t : telop_->slot)
            n += t != nullptr && t->id == ST1CTR_TELOP_KIND;
        return n;
    }
    // A gun shot of player p along -z through (x, y), resolved by the
    // attack collision manager.
    void shoot(int p, float x, float y)
    {
        const CAttackRequest req =
            CAttackRequest::Line(ATKTYPE_LINE, p, KfVectorPoint(x, y, 50.0f), KfVectorDirection(0, 0, -1.0f));
        // A request is only resolved by a scan, so both run here and the hit shows on the target
        // as soon as this returns.
        atk_->ReqAttack(&req);
        atk_->Scan();
    }

    CAttackColliMgr* atk_ = nullptr;
    CEvtMgr* evt_ = nullptr;
    CTelopMgr* telop_ = nullptr;
    AttackColliCamPosFn savedCamera_ = nullptr;
};

TEST_F(TargetTest, TheCapsuleStandsAtThePositionAndJoinsTheAttackManager)
{
    CST1CTR01* t = target(40.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, ST1CTR_HIT_KIND);
    EXPECT_EQ(t->capsule, &t->m_Capsule);
    EXPECT_FLOAT_EQ(t->m_Capsule.start.x, 40.0f);
    // The capsule is only 0.1 high with radius 5, which is why the shots of the manager test below
    // fly at height 0.05.
    EXPECT_FLOAT_EQ(t->m_Capsule.end.y - t->m_Capsule.start.y, 0.1f);
    EXPECT_FLOAT_EQ(t->m_Capsule.radius, 5.0f);
    EXPECT_EQ(t->m_HitsLeft, 10);
    EXPECT_EQ(t->disabled, 0);
}

TEST_F(TargetTest, TenthHitBreaksItOnceAndEveryHitCountsForTheShooter)
{
    CST1CTR01* t = target();
    ASSERT_NE(t, nullptr);
    HitMsgParam h = shotBy(1);
    // Nine of the ten hits leave the target one short of breaking. The checks that follow pin that
    // edge: the shooter has 9 hits, but there is no caption or branch key yet and hits are still
    // on.
    for (int i = 0; i < 9; i++)
        t->ColliHitMsg(&h);
    EXPECT_FALSE(t->IsBroken());
    EXPECT_EQ(hitsOf(1), 9);
    EXPECT_EQ(telops(), 0);
    EXPECT_NE(evt_->main.vars[BRANCH_KEY_VAR], ST1CTR_BRANCH_KEY);
    EXPECT_EQ(t->disabled, 0);
    t->ColliHitMsg(&h);
    EXPECT_TRUE(t->IsBroken());
    // The count is asserted before the first trunk is read, so a failed effect start ends the test
    // instead of indexing an empty array.
    ASSERT_GT(t->m_Vodozuvi.m_Num, 0);
    EXPECT_NE(t->m_Vodozuvi.m_Trunk[0], nullptr) << "the break effect runs";
    EXPECT_EQ(hitsOf(1), 10);
    EXPECT_EQ(telops(), 1);
    EXPECT_EQ(evt_->main.vars[BRANCH_KEY_VAR], ST1CTR_BRANCH_KEY);
    EXPECT_EQ(t->disabled, 1);
    EXPECT_EQ(t->m_LastPlayer, 1);
    // A hit that still arrives neither restarts the effect nor adds a caption.
    AckTrunk* trunk = t->m_Vodozuvi.m_Trunk[0];
    // The key is cleared by hand, since a second write of the same value could not be seen
    // otherwise. It must still be 0 after the eleventh hit.
    evt_->main.vars[BRANCH_KEY_VAR] = 0;
    t->ColliHitMsg(&h);
    EXPECT_EQ(t->m_Vodozuvi.m_Trunk[0], trunk);
    EXPECT_EQ(telops(), 1);
    EXPECT_EQ(evt_->main.vars[BRANCH_KEY_VAR], 0);
    // The effect advances at the target.
    w_->frame();
    w_->endFrame();
}

TEST_F(TargetTest, HitsThatAreNotGunShotsOnAPartAreIgnoredAndPlayer2SendsNoMessage)
{
    CST1CTR01* t = target();
    ASSERT_NE(t, nullptr);
    HitMsgParam noPart = shotBy(0, -1);
    HitMsgParam sub = shotBy(0, 0, HITMSG_SUBWEAPON);
    t->ColliHitMsg(&noPart);
    t->ColliHitMsg(&sub);
    EXPECT_EQ(t->m_HitsLeft, 10);
    EXPECT_EQ(hitsOf(0), 0);
    // Player number 2 stands for neither single player. The hit takes the target from 10 to 9 and
    // is remembered as the last shooter, yet the counters of players 0 and 1 stay at 0.
    HitMsgParam both = shotBy(2);
    t->ColliHitMsg(&both);
    EXPECT_EQ(t->m_HitsLeft, 9) << "counted";
    EXPECT_EQ(t->m_LastPlayer, 2);
    EXPECT_EQ(hitsOf(0), 0);
    EXPECT_EQ(hitsOf(1), 0);
}

TEST_F(TargetTest, ShotsThroughTheAttackManagerCountUntilMessage11TurnsHitsOff)
{
    CST1CTR01* t = target();
    ASSERT_NE(t, nullptr);
    shoot(0, 0.0f, 0.05f);
    // The target stands at x 0 with radius 5, so a line at x 20 passes 15 units outside it. Only
    // the first shot counts, taking 10 to 9.
    shoot(0, 20.0f, 0.05f);  // beside the capsule
    EXPECT_EQ(t->m_HitsLeft, 9);
    EXPECT_EQ(hitsOf(0), 1);
    t->Message(10, 0);
    EXPECT_EQ(t->disabled, 0) << "only message 11 turns hits off";
    t->Message(ST1CTR_MSG_HIT_OFF, 0);
    // Twelve shots are more than the nine hits left, so the target would break here if message 11
    // had not turned hits off.
    for (int i = 0; i < 12; i++)
        shoot(0, 0.0f, 0.05f);
    EXPECT_EQ(t->m_HitsLeft, 9);
    EXPECT_FALSE(t->IsBroken());
}

TEST_F(TargetTest, KillReleasesTheEffectAndTurnsHitsOff)
{
    CST1CTR01* t = target();
    ASSERT_NE(t, nullptr);
    HitMsgParam h = shotBy(0);
    // Ten hits break the target, so that Kill has a running effect to release.
    for (int i = 0; i < 10; i++)
        t->ColliHitMsg(&h);
    ASSERT_NE(t->m_Vodozuvi.m_Trunk, nullptr);
    t->Kill();
    EXPECT_EQ(t->m_Vodozuvi.m_Num, 0);
    EXPECT_EQ(t->disabled, 1);
    w_->world.cleanUp();
}

TEST(TargetTelopTest, WideAspectClassesTakeAnimationBank0)
{
    struct Case {
        int aspect, bank;
    };
    // Only classes 2 and 4 give bank 0. The other values tried, including -1 and 5, must all fall
    // back to bank 8.
    for (const Case& c : {Case{2, 0}, Case{4, 0}, Case{0, 8}, Case{1, 8}, Case{3, 8}, Case{5, 8}, Case{-1, 8}})
        EXPECT_EQ(CST1CTR01::TelopAnimBank(c.aspect), c.bank) << c.aspect;
}

}  // namespace
