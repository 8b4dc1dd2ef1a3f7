// The last boss's first phase drawn on the headless display through the
// last-boss task's draw dispatch: flat single-colour test models in banks
// 105 and 106 and cell sprites in bank 317. What reaches render layer 5 (the
// background objects 0, 1, 2 and 4 with object 1 scrolled, the boss while it
// is active, the star and its core) and layer 16 (head markers, chain
// markers, damage sprites), by the owner's phase and the objects' state.
#include <gtest/gtest.h>

#include <vector>

#include "game/minigame/lastboss/last_boss01.h"
#include "game/minigame/mini_game.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "tests/game/lastboss1_fixture.h"
#include "tests/game/lastboss_display_fixture.h"

namespace {

// Bank 105: two filler items, then the background objects 0 to 4 as blue quads.
std::vector<uint8_t> quadBackground()
{
    bankbuild::BankBuilder b;
    b.raw(0, arttest::quadModelChunk());
    b.raw(1, arttest::quadModelChunk());
    for (int i = 0; i < 5; i++)
        b.raw(2 + i, arttest::quadModelChunk());
    return b.build();
}

class LastBoss1DisplayTest : public lbdisplay::LastBossDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LastBossDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(start({{105, quadBackground()},
                                       {lb1test::kBank, lb1test::bossBankBytes()},
                                       {lb1test::kSpriteBank, lb1test::spriteBankBytes()}}));
        ASSERT_NE(new_LightMgr(root_), nullptr);
    }

    CLastBoss01& make(int mode) { return LastBossDisplayTest::make<CLastBoss01>(mode, 0); }
    static const HyEnvEntryModel* entryOf(const HyObject3D* o)
    {
        for (const HyEnvEntryModel* e : modelEntries())
            if (e->state.model == of(o))
                return e;
        return nullptr;
    }
    static const HyObject3D* bg(int i) { return DataMgr_GetObject3D(105, i); }
};

TEST_F(LastBoss1DisplayTest, EachPhaseDrawsTheBackgroundAndTheBossWhereItShould)
{
    CLastBoss01& p = make(0);
    p.bgScroll = 0.25f;
    const HyObject3D* bossModel = p.boss->model;
    struct Row {
        int phase;
        int background;  // times each background object is drawn
        int boss;
    } rows[] = {
        {MG_READY, 1, 1}, {MG_RETRYBONUS, 2, 2}, {MG_LOOP, 1, 1},
        {MG_SUCCESS, 1, 0}, {MG_RESULT, 1, 0},   {MG_CLOSE, 1, 0},
        {MG_FAILED, 0, 0},  {MG_INIT, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.phase);
        const std::vector<const HyModel*> drawn = drawAt(r.phase);
        for (int i : {0, 1, 2, 4})
            EXPECT_EQ(count(drawn, bg(i)), r.background) << "background object " << i;
        EXPECT_EQ(count(drawn, bg(3)), 0) << "object 3 is not the phase's";
        EXPECT_EQ(count(drawn, bossModel), r.boss);
        if (r.background > 0) {
            const HyEnvEntryModel* e = entryOf(bg(1));
            ASSERT_NE(e, nullptr);
            EXPECT_FLOAT_EQ(e->state.uOffset[0], 0.25f) << "object 1 scrolled by bgScroll";
            EXPECT_FLOAT_EQ(e->state.vOffset[0], 1.0f);
        }
    }
    // The camera of layer 5 takes the phase's pose.
    drawAt(MG_LOOP);
    KfVectorNNGL eye;
    g_EnvMgr->GetEnv(5)->m_camera->GetPosition(&eye);
    EXPECT_FLOAT_EQ(eye.z, p.camPos.z);
    // An inactive boss is not drawn.
    p.boss->active = 0;
    EXPECT_EQ(count(drawAt(MG_READY), bossModel), 0);
    EXPECT_EQ(count(drawAt(MG_LOOP), bossModel), 0);
}

TEST_F(LastBoss1DisplayTest, HeadMarkersShowUntilStarTimeAndTheBossTrunksLeaveLightScene4)
{
    CLastBoss01& p = make(0);
    C_lb_boss& b = *p.boss;
    b.active = 1;
    b.showTarget = b.showHpBar = 1;
    b.headPos = KfVectorPoint(0.0f, 20.0f, 0.0f);
    ASSERT_NE(pLightMgr, nullptr);
    pLightMgr->SetLightScene(1);
    // Without the boss's markers, player 1's sprites parked at their ends: nothing on layer 16.
    b.showTarget = b.showHpBar = 0;
    drawAt(MG_LOOP);
    const int none = sprites();
    b.showTarget = 1;
    drawAt(MG_LOOP);
    const int target = sprites();
    EXPECT_GT(target, none) << "the target marker";
    b.showHpBar = 1;
    drawAt(MG_LOOP);
    const int both = sprites();
    EXPECT_GT(both, target) << "the HP bar";
    // From the frame starTime is set both are gone, while the boss is still drawn.
    b.starTime = 1;
    const std::vector<const HyModel*> drawn = drawAt(MG_LOOP);
    EXPECT_EQ(sprites(), none);
    EXPECT_EQ(count(drawn, b.model), 1);
    // The boss's trunks (its ice fog here) are drawn after it under light
    // scene 4, which stays; without trunks the boss's scene 2 is switched back.
    ASSERT_EQ(b.iceFogOn, 1);
    EXPECT_EQ(pLightMgr->currentScene, 4);
    b.ice_fog_kill();
    pLightMgr->SetLightScene(1);
    drawAt(MG_LOOP);
    EXPECT_EQ(pLightMgr->currentScene, 1);
    b.hitTrunk = new CTrunk(1.0f);
    drawAt(MG_LOOP);
    EXPECT_EQ(pLightMgr->currentScene, 4);
}

TEST_F(LastBoss1DisplayTest, StarCoreAndChainMarkersWhileExposedAndDamageSpritesBeforeTheirEnds)
{
    CLastBoss01& p = make(2);
    C_lb_star& s = *p.star;
    p.boss->active = 0;
    s.active = 0;
    std::vector<const HyModel*> drawn = drawAt(MG_LOOP);
    EXPECT_EQ(count(drawn, s.bodyModel), 0) << "the star only while active";
    const int base = sprites();
    s.active = 1;
    s.exposed = 0;
    drawn = drawAt(MG_LOOP);
    EXPECT_EQ(count(drawn, s.bodyModel), 1);
    EXPECT_EQ(count(drawn, s.attachedModel), 1);
    EXPECT_EQ(count(drawn, s.chainModel), 1);
    EXPECT_EQ(count(drawn, s.coreModel), 0);
    EXPECT_EQ(sprites(), base) << "no chain markers while closed";
    s.exposed = 1;
    drawn = drawAt(MG_LOOP);
    EXPECT_EQ(count(drawn, s.coreModel), 1);
    const int six = sprites() - base;
    EXPECT_GT(six, 0);
    EXPECT_EQ(six % LB_STAR_CHAIN_NUM, 0) << "one marker per whole node";
    s.chain[2]->hp = 0;
    s.chain[4]->hp = 0;
    drawAt(MG_LOOP);
    EXPECT_EQ(sprites() - base, six / LB_STAR_CHAIN_NUM * 4) << "broken nodes lose their markers";
    // Damage sprites: parked at their end frames they are not drawn; restarted they are.
    s.active = 0;
    drawAt(MG_LOOP);
    const int quiet = sprites();
    p.p1AttackSprite.SetFrame(0.0f);
    p.p1AttackSprite.CalcScene(false);
    drawAt(MG_LOOP);
    const int one = sprites();
    EXPECT_GT(one, quiet);
    p.p2HitSprite.SetFrame(0.0f);
    p.p2HitSprite.CalcScene(false);
    drawAt(MG_LOOP);
    EXPECT_GT(sprites(), one);
    p.p1AttackSprite.SetFrame(20.0f);
    p.p2HitSprite.SetFrame(20.0f);
    drawAt(MG_LOOP);
    EXPECT_EQ(sprites(), quiet) << "past the end frame: not drawn";
}

}  // namespace
