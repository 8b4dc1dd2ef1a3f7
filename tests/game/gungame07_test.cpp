// Mini game 6, bowling: construction and teardown over the mini-game
// fixture's sound manager (real slot flags) and recorded effect kills; the
// pins, ball, scenes and crops a play makes are each deleted once.
#include <gtest/gtest.h>

#include <memory>

#include "game/app/sound_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "tests/game/gungame_fixture.h"

namespace {

// Raised by the destructors of the two counting types below and set back in SetUp, because they
// outlive a single test.
int s_scenesDeleted = 0;
int s_cropsDeleted = 0;
// Stands in for a real scene and counts its deletion, which works through the base pointer the
// game keeps.
struct CountedScene : CellSprite::CScene {
    ~CountedScene() override { s_scenesDeleted++; }
};
struct CountedCrops : CCsTextureCrops {
    ~CountedCrops() override { s_cropsDeleted++; }
};

class Gun07TaskTest : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        s_scenesDeleted = s_cropsDeleted = 0;
    }
    // Counts from slot 1; slot 0 is not looked at.
    int slotsInUse() const
    {
        int n = 0;
        for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
            n += pSoundMgr->seSlotInUse[s] != 0;
        return n;
    }
};

TEST_F(Gun07TaskTest, ConstructionDefaultsAndTheBallsSoundSlot)
{
    std::unique_ptr<CGunGame07> game(new CGunGame07(root, GUN07_GAME_NO, 1, 3));
    EXPECT_EQ(game->initPlayerMode, 1);
    EXPECT_EQ(game->gameNo, GUN07_GAME_NO);
    EXPECT_GE(game->seSlot, 1);
    EXPECT_GE(game->ballSeSlot, 1);
    // The game holds two slots at once, one from its base class and one for the ball's rolling
    // sound, and they must not be the same.
    EXPECT_NE(game->ballSeSlot, game->seSlot);
    EXPECT_EQ(pSoundMgr->seSlotInUse[game->ballSeSlot], 1);
    EXPECT_EQ(game->ball, nullptr);
    for (Ctarget* p : game->pins)
        EXPECT_EQ(p, nullptr);
    for (CellSprite::CScene* s : game->cseScene)
        EXPECT_EQ(s, nullptr);
    EXPECT_EQ(game->cseCrops[0], nullptr);
    EXPECT_EQ(game->cseCrops[1], nullptr);
    EXPECT_FLOAT_EQ(game->lifeBoxScale.x, 1.0f);
    EXPECT_FLOAT_EQ(game->lifeBoxScale.z, 1.0f);
    EXPECT_EQ(game->lifeBoxRot.y, 0);
    // The numbers are copied first, as the game is gone when the flags are checked.
    const int base = game->seSlot, extra = game->ballSeSlot;
    game.reset();
    EXPECT_EQ(pSoundMgr->seSlotInUse[base], 0);
    EXPECT_EQ(pSoundMgr->seSlotInUse[extra], 0) << "both slots freed";
    EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(Gun07TaskTest, WithFourteenSlotsInUseTheBallGetsNone)
{
    // Leaves one free slot, which the base class takes because it is built first.
    for (int s = 1; s <= 14; s++)
        pSoundMgr->seSlotInUse[s] = 1;
    std::unique_ptr<CGunGame07> game(new CGunGame07(root, GUN07_GAME_NO, 0, 0));
    EXPECT_EQ(game->seSlot, 15) << "the base takes the fifteenth";
    // With no slot left the ball's is -1, and the teardown must then free none for it.
    EXPECT_EQ(game->ballSeSlot, -1);
    game.reset();
    EXPECT_EQ(pSoundMgr->seSlotInUse[15], 0);
    for (int s = 1; s <= 14; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << "only the base's slot is freed: " << s;
}

TEST_F(Gun07TaskTest, TeardownRightAfterConstructionDeletesNothingButKillsTheEffects)
{
    // The live counts are compared with their values before the test rather than with zero.
    const int pins = Ctarget::s_live, balls = Cball::s_live;
    CGunGame07* game = new CGunGame07(root, GUN07_GAME_NO, 2, 0);
    // Drops whatever construction recorded, so the one kill below belongs to the teardown.
    calls.clear();
    delete game;
    EXPECT_EQ(calls.killAlls, 1);
    EXPECT_EQ(Ctarget::s_live, pins);
    EXPECT_EQ(Cball::s_live, balls);
    EXPECT_EQ(s_scenesDeleted + s_cropsDeleted, 0);
}

TEST_F(Gun07TaskTest, TeardownDeletesWhatThePlayMadeOnce)
{
    const int pins = Ctarget::s_live, balls = Cball::s_live;
    CGunGame07* game = new CGunGame07(root, GUN07_GAME_NO, 0, 0);
    // The bodies, scenes and crops are put in by hand, so the teardown is tested without running a
    // play.
    for (int i = 0; i < GUN07_PIN_NUM; i++)
        game->pins[i] = new Ctarget();
    game->ball = new Cball(game->ballSeSlot);
    EXPECT_EQ(game->ball->soundSlot, game->ballSeSlot);
    // Taken by reference, so the new objects land in the game's own array, which the destructor
    // walks.
    for (CellSprite::CScene*& s : game->cseScene)
        s = new CountedScene();
    for (CCsTextureCrops*& c : game->cseCrops)
        c = new CountedCrops();
    EXPECT_EQ(Ctarget::s_live, pins + 10);
    EXPECT_EQ(Cball::s_live, balls + 1);
    calls.clear();
    delete game;
    EXPECT_EQ(Ctarget::s_live, pins);
    EXPECT_EQ(Cball::s_live, balls);
    // Equal to the number made: fewer would mean a leak, more a second delete.
    EXPECT_EQ(s_scenesDeleted, G07_SPRITE_NUM);
    EXPECT_EQ(s_cropsDeleted, 2);
    EXPECT_EQ(calls.killAlls, 1);
}

TEST_F(Gun07TaskTest, NewBodiesStartAsTheirConstructorsSay)
{
    Cball ball(7);
    // The ball starts 20 above its resting height of 2.2 and so drops onto the lane.
    EXPECT_FLOAT_EQ(ball.position.y, 22.2f);
    EXPECT_FLOAT_EQ(ball.position.z, -155.0f);
    EXPECT_FLOAT_EQ(ball.radius, 2.2f);
    EXPECT_EQ(ball.soundSlot, 7);
    EXPECT_EQ(ball.rolling | ball.landed, 0);
    EXPECT_EQ(ball.trailState, 0);
    // The matrix already agrees with the position, before any Move has run.
    EXPECT_FLOAT_EQ(ball.translation.m[14], -155.0f);
    EXPECT_FLOAT_EQ(ball.translation.m[15], 1.0f);
    EXPECT_FLOAT_EQ(ball.world.m[0], 1.0f);
    Ctarget pin;
    EXPECT_EQ(pin.active, 1);
    EXPECT_EQ(pin.knocked, 0);
    EXPECT_EQ(pin.creditPending, 0);
    // The spheres' heights are offsets from the pin's centre, one above and one below it.
    EXPECT_FLOAT_EQ(pin.spheres[0].position.y, 2.0f);
    EXPECT_FLOAT_EQ(pin.spheres[1].position.y, -0.8f);
    EXPECT_FLOAT_EQ(pin.spheres[0].radius, 0.8f);
    EXPECT_FLOAT_EQ(pin.spheres[1].weight, 0.5f);
}

}  // namespace
