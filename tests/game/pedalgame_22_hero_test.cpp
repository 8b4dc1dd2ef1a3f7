// The river crossing's heroes and the segment collision: the jump arc
// against an integration done here, landings on the banks, frogs, cans and
// boxes and falls into the river on a table of positions, the hearts taken,
// riding, drowning and rebirth frame by frame, and the pedal presses of the
// simulated cabinet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/pedalgame22_fixture.h"

namespace {

using namespace p22test;

// A hero is driven here by writing its fields and calling its steps directly. Collision and jump
// orders write statusRequest, and the next ExecAllMotion turns that request into status, action
// and position. A test that reads status or action right after CheckCollision would therefore
// still see the old state.
class HeroTest : public RiverTest {
protected:
    void TearDown() override
    {
        // The game goes before the base fixture takes down what it was built on. Deleting null is
        // harmless, so tests that made no game need no check.
        delete game_;
        game_ = nullptr;
        RiverTest::TearDown();
    }
    // A game of the player mode with its heroes made.
    CPedalGame10* game(int mode)
    {
        // The pointer is overwritten without deleting an earlier game, so a test that calls this
        // twice must delete game_ and clear it in between, as the player mode test does. The check
        // is an EXPECT because a fatal gtest assertion cannot stand in a function that returns a
        // value.
        game_ = dynamic_cast<CPedalGame10*>(MiniGame_New(root, PEDALGAME10_GAME_NO, static_cast<signed char>(mode), 0));
        EXPECT_NE(game_, nullptr);
        if (game_)
            game_->Player_init(static_cast<signed char>(mode));
        return game_;
    }
    // Player 1's hero alone at p, standing still there.
    static SharedPointer<CTovin> tovin(const KfVectorNNGL& p)
    {
        SharedPointer<CTovin> h;
        // Angles count 65536 to the full turn, so -0x4000 is a quarter turn about y. The start
        // position also becomes rebornPos, at least in x, as the arc test checks.
        h = new CTovin(P10_MODEL_TOVIN, P10_MOTION_TOVIN_FIRST, p, rot(0, -0x4000, 0), vec(1.5f, 1.5f, 1.5f));
        return h;
    }
    static void put(CPlayerRole& h, const KfVectorNNGL& p, const KfVectorNNGL& prev)
    {
        // Landings on frogs and cans are judged by the way from prevPosition to position, so a
        // test has to choose both. Equal values mean no movement and therefore no landing from
        // above.
        h.SetPosition(p);
        h.prevPosition = prev;
    }
    static void step(CTovin& h)
    {
        // The last two values shape the jump: 1.8 is the way covered per frame and 15 the height
        // of the peak above the take-off point. The arc test repeats both numbers, so they must
        // change together.
        h.ExecAllMotion(RACE10_BANK, P10_MOTION_TOVIN_FIRST, P10_MOTION_TOVIN_JUMP, P10_MOTION_TOVIN_STAND,
                        P10_MOTION_TOVIN_DROWN, P10_MOTION_TOVIN_WALK, 1.8f, 15.0f);
    }
    // One frame of a segment with its hero, in the game's order: the
    // objects, the hero, then the collision on cleared standing flags.
    static void frame(P10_Stage& s, CTovin& h)
    {
        // The objects move first so that the hero copies their position of this same frame; the
        // other way round it would trail a box by one frame. prevPosition has to be saved before
        // the step, or the collision would compare the new position with itself.
        s.AllLogic();
        h.prevPosition = h.position;
        step(h);
        h.contact[0].standing = 0;
        s.CheckCollision();
    }
    // An empty segment at the origin with its backgrounds and the hero.
    static std::unique_ptr<P10_Stage> segment(SharedPointer<CTovin> h)
    {
        // The second hero is passed as an empty pointer, so the collision must cope with a missing
        // player. A test that needs both heroes calls GetPlayer again with the pair.
        auto s = std::make_unique<P10_Stage>();
        s->BG_init(0);
        s->GetPlayer(h, SharedPointer<CTovina>());
        return s;
    }

    // Owned by the fixture. It stays null in tests that build a hero or a segment alone, and in
    // the pedal tests, which keep their game in g_.
    CPedalGame10* game_ = nullptr;
};

// The height is a parabola over a way of 50 with its peak at 25. Frame 14 has covered 25.2 and is
// nearest to that: 17 + 60 * 25.2 * 24.8 / 2500 gives 31.999, while frame 13 at 23.4 reaches only
// 31.94. Hence the tolerance of 0.01 on the peak of 32.
TEST_F(HeroTest, TheJumpArcPeaksOnItsFourteenthFrameAndStopsMovingForwardBelowItsStart)
{
    SharedPointer<CTovin> h = tovin(vec(-100.0f, 17.0f, -18.75f));
    EXPECT_EQ(h->playerNo, 1);
    EXPECT_EQ(h->splashCount, 5);
    EXPECT_FLOAT_EQ(h->rebornPos.x, -100.0f);
    step(*h);
    h->Get_Jump_Order();
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 1);
    EXPECT_EQ(h->statusRequest, P10_IN_AIR);
    float d = 0.0f, x = -100.0f, peak = -1e9f;
    int peakFrame = 0;
    for (int k = 1; k <= 40; k++) {
        step(*h);
        ASSERT_EQ(h->status, P10_IN_AIR);
        ASSERT_EQ(h->action, P10_ACT_JUMP);
        d += 1.8f;
        const float y = 17.0f + 4.0f * 15.0f * d * (50.0f - d) / 2500.0f;
        // Forward movement depends on the new height. Frame 27 has covered 48.6 and is still at
        // about 18.6, so it moves; frame 28 has covered 50.4, comes out at about 16.5 and adds
        // nothing. That fixes the total at 27 * 1.8 = 48.6, however long the fall lasts.
        if (y > 17.0f)
            x += 1.8f;
        EXPECT_NEAR(h->position.y, y, 1e-3f) << k;
        EXPECT_NEAR(h->position.x, x, 1e-3f) << k;
        if (h->position.y > peak) {
            peak = h->position.y;
            peakFrame = k;
        }
        if (k == 27) {
            EXPECT_NEAR(h->position.x, -100.0f + 48.6f, 1e-3f);
        }
        if (k == 28) {
            EXPECT_LT(h->position.y, 17.0f);
        }
    }
    EXPECT_EQ(peakFrame, 14);
    EXPECT_NEAR(peak, 32.0f, 0.01f);
    EXPECT_NEAR(h->position.x, -100.0f + 48.6f, 1e-3f) << "still from the 28th frame";
    // In the air a further order does nothing.
    h->Get_Jump_Order();
    // The sound count shows that the second order was refused: it would be 2 if the order had
    // started another jump.
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 1);
}

TEST_F(HeroTest, TheCollisionFindsBanksFrogsTheRiverCansAndBoxesByPosition)
{
    struct Case {
        const char* what;
        KfVectorNNGL p, prev;
        int request;  // -1: nothing found
        int kind;
        bool farBank, comboBreak;
    };
    // A segment at x = 10 with a box at (-40, 0, -18.75), a can at
    // (10, -4, 18.75) and a frog at (60, 0, 0).
    const float bx = 10.0f;
    // With the segment at 10 the banks begin beyond x = -65 and x = 85, and those exact values
    // belong to neither. The front bank ends at 145.667, so 145.7 misses it. Landing heights are
    // 10 above a box or can and 1 above a frog: the can at -4 is met at 6, between 7 and 5. At y =
    // -10 the combo breaks in both river rows, yet the box still takes the hero while the can does
    // not, because a held hero skips the cans.
    const Case cases[] = {
        {"on the rear bank", vec(-90, 17.0f, 0), vec(-90, 30, 0), 0, 9, false, false},
        {"just above the rear bank", vec(-90, 17.01f, 0), vec(-90, 30, 0), -1, 0, false, false},
        {"beyond the bank's z", vec(-90, 10, 67.5f), vec(-90, 30, 67.5f), -1, 0, false, false},
        {"at the rear edge exactly", vec(bx - 75.0f, 0, 40), vec(bx - 75.0f, 1, 40), -1, 0, false, false},
        {"on the front bank", vec(bx + 75.5f, 17, 0), vec(bx + 75.5f, 20, 0), 0, 9, true, false},
        {"at the far end of the front bank", vec((bx + 132.667099f) + 3.0f, 10, 0), vec(bx + 135.6f, 20, 0), 0, 9, true, false},
        {"past the front bank", vec(bx + 135.7f, 10, 0), vec(bx + 135.7f, 20, 0), -1, 0, false, false},
        {"at the front edge exactly", vec(bx + 75.0f, 10, 40), vec(bx + 75.0f, 20, 40), -1, 0, false, false},
        {"onto the box", vec(-40, 9, -18.75f), vec(-40, 12, -18.75f), 2, 6, false, false},
        {"onto the can", vec(10, 5, 18.75f), vec(10, 7, 18.75f), 3, 5, false, false},
        {"into the river at the box", vec(-40, -10, -18.75f), vec(-40, -9, -18.75f), 2, 6, false, true},
        {"into the river at the can", vec(10, -10, 18.75f), vec(10, -9, 18.75f), 5, 1, false, true},
        {"onto the frog", vec(60, 0.5f, 0), vec(60, 3, 0), 4, 3, false, false},
        {"inside the frog without crossing", vec(60, 0.5f, 0), vec(60, 0.5f, 0), -1, 0, false, false},
        {"beside the frog", vec(71, 0.5f, 0), vec(71, 3, 0), -1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedPointer<CTovin> h = tovin(c.p);
        P10_Stage s;
        s.position = vec(bx, 0, 0);
        s.BG_init(0);
        s.boxes.push_back(new CWoodbox(vec(-40, 0, -18.75f), rot(0, 0, 0), vec(1, 1, 1)));
        s.cans.push_back(new COilcan(RACE10_BANK, P10_MODEL_CAN, vec(10, -4, 18.75f), rot(0, 0, 0), vec(1, 1, 1), 0));
        s.frogs.push_back(new CCorpseFrog(RACE10_BANK, P10_MODEL_FROG, P10_MOTION_FROG, vec(60, 0, 0), rot(0, 0, 0),
                                          vec(1, 1, 1), 3, 1.0f, 0.0f, false, 0));
        s.GetPlayer(h, SharedPointer<CTovina>());
        put(*h, c.p, c.prev);
        // The request starts as in the air, so a position where nothing is found shows up as an
        // unchanged request.
        h->statusRequest = P10_IN_AIR;
        s.CheckCollision();
        EXPECT_EQ(h->statusRequest, c.request == -1 ? P10_IN_AIR : c.request);
        EXPECT_EQ(s.farBank, c.farBank ? 1 : 0);
        EXPECT_EQ(s.comboBreak[0], c.comboBreak ? 1 : 0);
        EXPECT_EQ(s.comboBreak[1], 0);
        if (c.request == -1)
            continue;
        EXPECT_EQ(h->contact[0].kind, c.kind);
        if (c.kind == 9) {
            EXPECT_FLOAT_EQ(h->position.y, 17.0f);
            EXPECT_EQ(h->contact[0].standing, 1);
            EXPECT_EQ(h->contact[0].contact, 0) << "a bank sets no contact";
            if (c.farBank) {
                // The offset is measured from the front edge at 85: landing at 85.5 leaves 0.5,
                // and the far end leaves about 60.67. The walk after the landing is shortened by
                // this amount.
                EXPECT_FLOAT_EQ(h->bankOffset, c.p.x - (bx + 75.0f));
            }
            continue;
        }
        EXPECT_EQ(h->contact[0].contact, 1);
        P10_Object* partner = h->contact[0].partner;
        if (c.kind == 1)
            continue;
        ASSERT_NE(partner, nullptr);
        EXPECT_EQ(partner->kind, c.kind);
        EXPECT_EQ(partner->contact[0].contact, 1);
        EXPECT_EQ(partner->contact[0].kind, P10_KIND_PLAYER);
        // The records cross over: the object keeps the hero's position and the hero keeps the
        // object's. Both sides must be written and cleared together, since a jump has to release
        // the object as well.
        EXPECT_FLOAT_EQ(partner->contact[0].position.x, c.p.x);
        EXPECT_EQ(partner->contact[1].contact, 0) << "the second player's record";
        EXPECT_FLOAT_EQ(h->contact[0].position.x, partner->position.x);
    }
}

TEST_F(HeroTest, AHeroAlreadyHeldIsNotTestedAgainstCansButStillAgainstBoxes)
{
    SharedPointer<CTovin> h = tovin(vec(10, 5, 18.75f));
    auto s = segment(h);
    s->cans.push_back(new COilcan(RACE10_BANK, P10_MODEL_CAN, vec(10, -4, 18.75f), rot(0, 0, 0), vec(1, 1, 1), 0));
    s->boxes.push_back(new CWoodbox(vec(12, 0, 18.75f), rot(0, 0, 0), vec(1, 1, 1)));
    h->prevPosition = vec(10, 7, 18.75f);
    // The path from 7 to 5 passes the can's landing height of 6, so without this flag the can
    // would be a match too. The box's height of 10 lies above both ends of the path: a box takes
    // the hero by its position and needs no crossing from above.
    h->contact[0].contact = 1;
    s->CheckCollision();
    EXPECT_EQ(h->statusRequest, P10_ON_BOX);
    EXPECT_EQ(h->contact[0].partner, s->boxes[0]);
    EXPECT_EQ(s->cans[0]->contact[0].contact, 0);
}

TEST_F(HeroTest, AFrogThatWrappedThisFrameIsNotLandedOnAndTheSecondPlayerUsesRecordOne)
{
    SharedPointer<CTovina> h;
    h = new CTovina(P10_MODEL_TOVINA, P10_MOTION_TOVINA_FIRST, vec(0, 0.5f, 100), rot(0, 0, 0), vec(1, 1, 1));
    h->playerNo = 2;
    P10_Stage s;
    s.BG_init(0);
    s.GetPlayer(SharedPointer<CTovin>(), h);
    s.frogs.push_back(new CCorpseFrog(RACE10_BANK, P10_MODEL_FROG, P10_MOTION_FROG, vec(0, 0, 100), rot(0, 0, 0),
                                      vec(1, 1, 1), 3, 1.0f, 0.0f, false, 0));
    CCorpseFrog* frog = s.frogs[0];
    // Came round from the far side of its field this frame.
    frog->prevPosition = vec(0, 0, -160);
    h->prevPosition = vec(0, 3, 100);
    h->statusRequest = P10_IN_AIR;
    s.CheckCollision();
    EXPECT_EQ(h->statusRequest, P10_IN_AIR);
    // The next frame it is landed on, in the second player's record.
    frog->prevPosition = frog->position;
    s.CheckCollision();
    ASSERT_EQ(h->statusRequest, P10_ON_FROG);
    EXPECT_EQ(frog->contact[1].contact, 1);
    EXPECT_EQ(frog->contact[0].contact, 0);
    h->Get_Jump_Order();
    EXPECT_EQ(frog->contact[1].contact, 0) << "the jump lets go of the frog";
    EXPECT_EQ(rec.played(P10_SE_TOVINA_JUMP), 1);
}

// Two hearts lie within reach of the first hero, at z = 3 and z = -3, and the third at z = 40 does
// not. A call takes the first match in list order and leaves the other for the next call, so a
// player's points and position record describes one heart.
TEST_F(HeroTest, HeartsAreTakenOneACallAndAGoldenOneLeavesFourPoints)
{
    SharedPointer<CTovin> h = tovin(vec(0, 20, 0));
    SharedPointer<CTovina> h2;
    h2 = new CTovina(P10_MODEL_TOVINA, P10_MOTION_TOVINA_FIRST, vec(0, 100, 60), rot(0, 0, 0), vec(1, 1, 1));
    h2->playerNo = 2;
    auto s = segment(h);
    s->GetPlayer(h, h2);
    s->hearts.push_back(new P10Heart(P10_MODEL_HEART, vec(0, 30, 3), 20.0f));
    s->hearts.push_back(new P10Heart(P10_MODEL_HEART, vec(0, 28, -3), 20.0f));
    s->hearts.push_back(new P10Heart(P10_MODEL_HEART, vec(0, 30, 40), 20.0f));
    P10Heart* second = s->hearts[1];
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    h->prevPosition = h->position;
    s->CheckCollision();
    EXPECT_EQ(s->pendingPoints[0], 1);
    EXPECT_EQ(s->pendingPoints[1], -1);
    EXPECT_FLOAT_EQ(s->eventPosition[0].z, 3.0f) << "the first in list order";
    ASSERT_EQ(s->hearts.size(), 2u);
    EXPECT_EQ(s->hearts[0], second);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 2) << "its shadow and its model";
    EXPECT_EQ(rec.played(P10_SE_GOLD_HEART), 0);
    // -1 means that no points are waiting. The game sets it back after using the points; no game
    // runs here, so the test does it, and the second heart's point can be told from the first.
    s->pendingPoints[0] = -1;
    s->CheckCollision();
    EXPECT_EQ(s->pendingPoints[0], 1);
    EXPECT_FLOAT_EQ(s->eventPosition[0].z, -3.0f) << "the second in the next frame";
    EXPECT_EQ(s->hearts.size(), 1u);

    // A heart and a golden heart in one frame, for the second player.
    s->hearts.push_back(new P10Heart(P10_MODEL_HEART, vec(0, 110, 60), 20.0f));
    // The golden heart lies close to the plain one, and both are within reach of the second hero.
    // The player has a single record, which ends the call with 4 points and the golden heart's
    // place, not with 5 points or the plain heart's z of 60.
    s->goldHearts.push_back(new P10Heart(P10_MODEL_GOLD_HEART, vec(0, 112, 62), 27.1f));
    s->pendingPoints[0] = -1;
    s->CheckCollision();
    EXPECT_EQ(s->pendingPoints[1], 4);
    EXPECT_FLOAT_EQ(s->eventPosition[1].z, 62.0f);
    EXPECT_EQ(s->pendingPoints[0], -1);
    EXPECT_EQ(rec.played(P10_SE_GOLD_HEART), 1);
    EXPECT_TRUE(s->goldHearts.empty());
}

TEST_F(HeroTest, OnABoxTheHeroStaysTenAboveItAndSinksWithIt)
{
    SharedPointer<CTovin> h = tovin(vec(-50, 12, 0));
    auto s = segment(h);
    s->boxes.push_back(new CWoodbox(vec(-50, 0, 0), rot(0, 0, 0), vec(1, 1, 1)));
    CWoodbox* box = s->boxes[0];
    // The box needs two logic steps to reach status 1, which the test requires before the hero
    // lands.
    s->AllLogic();
    s->AllLogic();
    ASSERT_EQ(box->status, 1);
    // All three fields get the same value, so the hero counts as settled in the air. The request
    // written by the collision is then the one difference the next step sees, and the landing
    // sound depends on that change.
    h->status = h->prevStatus = h->statusRequest = P10_IN_AIR;
    h->prevPosition = vec(-50, 13, 0);
    h->SetPosition(vec(-50, 7, 0));
    s->CheckCollision();
    ASSERT_EQ(h->statusRequest, P10_ON_BOX);
    float lowest = 0.0f;
    for (int k = 0; k < 60; k++) {
        frame(*s, *h);
        ASSERT_EQ(h->status, P10_ON_BOX) << k;
        // This holds in the very frame the box moves because the box is stepped before the hero.
        // At the box's lowest point of -7 the hero stands at 3.
        EXPECT_FLOAT_EQ(h->position.y, box->position.y + 10.0f) << k;
        EXPECT_FLOAT_EQ(h->position.x, box->position.x);
        lowest = std::min(lowest, box->position.y);
    }
    // The collision runs in all 60 frames, yet the landing is heard once: staying on the box is
    // not a new landing.
    EXPECT_EQ(rec.played(P10_SE_LAND_BOX), 1);
    EXPECT_EQ(h->action, P10_ACT_STAND);
    EXPECT_FLOAT_EQ(lowest, -7.0f) << "the box sank under the first player";
    // Jumping off releases the box.
    h->Get_Jump_Order();
    // Both ends of the link are released. A record left on the box would keep it reacting to a
    // hero that has gone.
    EXPECT_EQ(box->contact[0].contact, 0);
    EXPECT_EQ(h->contact[0].partner, nullptr);
}

TEST_F(HeroTest, ACanUnderTheSurfaceSplashesAtOnceAndThenEveryFiveFrames)
{
    SharedPointer<CTovin> h = tovin(vec(0, 6, 0));
    auto s = segment(h);
    auto* can = new COilcan(RACE10_BANK, P10_MODEL_CAN, vec(0, -4, 0), rot(0, 0, 0), vec(1, 1, 1), 0);
    s->cans.push_back(can);
    // The landing is written by hand and no collision or object step runs, so the can stays where
    // the test puts it. With the can at -4 the hero rides at 6, and with the can at -12 at -2,
    // which is under the surface.
    h->statusRequest = P10_ON_CAN;
    h->contact[0].partner = can;
    h->contact[0].contact = 1;
    // Riding above the water for a while: no splash.
    for (int k = 0; k < 8; k++) {
        step(*h);
        EXPECT_FLOAT_EQ(h->position.y, 6.0f);
    }
    EXPECT_EQ(rec.createdCount(P10_FX_CAN_SPLASH + 1), 0);
    EXPECT_EQ(rec.played(P10_SE_LAND_CAN), 1);
    // Pushed under.
    std::vector<int> splashes;
    for (int k = 1; k <= 12; k++) {
        can->position.y = -12.0f;
        step(*h);
        EXPECT_FLOAT_EQ(h->position.y, -2.0f);
        // The recorder's count only grows, so a count above the number of noted frames marks a
        // frame with a new splash. The result 1, 6, 11 shows that the eight dry frames before did
        // not delay the first one.
        if (rec.createdCount(P10_FX_CAN_SPLASH + 1) > int(splashes.size()))
            splashes.push_back(k);
    }
    EXPECT_EQ(splashes, (std::vector<int>{1, 6, 11}));
    const SAcrPlayCreateParam* p = rec.lastCreated(P10_FX_CAN_SPLASH + 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bank, RACE10_BANK);
    EXPECT_EQ(p->packageEntry, 12);
    EXPECT_EQ(p->resourceEntry, 26);
    EXPECT_EQ(p->layer, 5);
    // The splash lies at height 0 although the hero is at -2: it belongs on the surface, not at
    // the hero.
    EXPECT_FLOAT_EQ(p->pos[1], 0.0f);
}

TEST_F(HeroTest, OnAFrogTheHeroTakesItsXAndHeightButOnlyItsChangeInZ)
{
    SharedPointer<CTovin> h = tovin(vec(0, 2, 5));
    auto s = segment(h);
    s->frogs.push_back(new CCorpseFrog(RACE10_BANK, P10_MODEL_FROG, P10_MOTION_FROG, vec(0, 0, 0), rot(0, 0, 0),
                                       vec(1, 1, 1), 3, 1.0f, 0.8f, false, 0));
    CCorpseFrog* frog = s->frogs[0];
    h->status = h->prevStatus = h->statusRequest = P10_IN_AIR;
    h->prevPosition = vec(0, 3, 4.5f);
    h->SetPosition(vec(0, 0.5f, 5));
    s->CheckCollision();
    ASSERT_EQ(h->statusRequest, P10_ON_FROG);
    float z = 5.0f;
    for (int k = 0; k < 20; k++) {
        s->AllLogic();
        step(*h);
        // The expected z adds up the frog's own movement, so it does not depend on the frog's
        // speed. Copying the frog's z would pull the hero from its landing place, 5 away, to the
        // frog's middle.
        z += frog->position.z - frog->prevPosition.z;
        EXPECT_FLOAT_EQ(h->position.x, frog->position.x);
        EXPECT_FLOAT_EQ(h->position.y, frog->position.y + 1.0f);
        EXPECT_NEAR(h->position.z, z, 1e-4f) << k;
    }
    EXPECT_NEAR(h->position.z - frog->position.z, 5.0f, 1e-3f) << "it keeps its place on the frog";
    EXPECT_EQ(rec.played(P10_SE_LAND_FROG), 1);
}

TEST_F(HeroTest, AFallFromAJumpSplashesASlideOffOnlyDrownsAndTheSunkHeroIsReborn)
{
    CPedalGame10* g = game(0);
    ASSERT_NE(g, nullptr);
    CTovin& h = *g->tovin;
    EXPECT_TRUE(copyOfObject(h.model, P10_MODEL_TOVIN));
    EXPECT_TRUE(copyOfObject(h.shadow, RACE10_SHADOW_MODEL));
    EXPECT_FALSE(g->tovina);
    // From the air into the water.
    h.status = h.prevStatus = h.statusRequest = P10_IN_AIR;
    h.SetPosition(vec(-20, -10, -18.75f));
    // The request alone changes, so the step sees a move from air to water. The splash depends on
    // where the hero came from; the shout and the drowning do not, as the slide off a box shows
    // below.
    h.statusRequest = P10_IN_WATER;
    step(h);
    EXPECT_EQ(rec.createdCount(P10_FX_DROWN_SPLASH + 1), 1);
    const SAcrPlayCreateParam* p = rec.lastCreated(P10_FX_DROWN_SPLASH + 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->packageEntry, 2);
    EXPECT_EQ(p->resourceEntry, 16);
    EXPECT_FLOAT_EQ(p->pos[0], -20.0f);
    EXPECT_FLOAT_EQ(p->pos[1], 0.0f);
    EXPECT_EQ(rec.played(P10_SE_DROWN_SPLASH), 1);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_DROWN), 1);
    EXPECT_EQ(h.action, P10_ACT_DROWN);
    // It sinks by 0.5 a frame until below -60.
    int frames = 0;
    // The step above already brought the hero to -10.5. After 99 more it is at exactly -60, which
    // is not yet below the limit; the 100th reaches -60.5 and the 101st sets the flag. The bound
    // of 200 ends the loop if the flag never comes.
    while (!h.sunk && frames < 200) {
        step(h);
        frames++;
    }
    EXPECT_TRUE(h.sunk);
    EXPECT_LT(h.position.y, -60.0f);
    EXPECT_EQ(frames, 101) << "-10.5 down to -60.5, then the sunk flag";
    g->PlayerRebornControl();
    EXPECT_FALSE(h.sunk);
    EXPECT_FLOAT_EQ(h.position.x, -100.0f);
    EXPECT_FLOAT_EQ(h.position.z, -18.75f);
    EXPECT_EQ(h.blinkTimer, 90);
    step(h);
    EXPECT_EQ(h.status, P10_ON_BANK);
    EXPECT_EQ(h.action, P10_ACT_STAND);
    // Both a rebirth and a landing from the air end on a bank, but only the landing on the front
    // bank should send the hero walking.
    EXPECT_FLOAT_EQ(h.walkDistance, 0.0f) << "a rebirth starts no walk";

    // Sliding off a box into the water: no splash, the shout only.
    h.status = h.prevStatus = h.statusRequest = P10_ON_BOX;
    h.contact[0].partner = nullptr;
    h.statusRequest = P10_IN_WATER;
    step(h);
    // The recorder still holds the first fall, so an unchanged 1 means no new splash, while the
    // shout goes from 1 to 2.
    EXPECT_EQ(rec.createdCount(P10_FX_DROWN_SPLASH + 1), 1);
    EXPECT_EQ(rec.played(P10_SE_DROWN_SPLASH), 1);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_DROWN), 2);
}

TEST_F(HeroTest, TheWalkAfterABankLandingEndsExactlyOnItsDistance)
{
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        setScale(s);
        SharedPointer<CTovin> h = tovin(vec(-100, 17, -18.75f));
        h->bankOffset = 20.25f;
        h->status = h->prevStatus = P10_IN_AIR;
        h->SetPosition(vec(100.0f, 17.0f, -18.75f));
        h->statusRequest = P10_ON_BANK;
        step(*h);
        EXPECT_EQ(h->action, P10_ACT_WALK);
        // The distance is 70.084. The landing step already walks, which is why x and the rest
        // below start one step of s further on. At s = 1 the 71st frame covers the last 0.084 and
        // the 72nd changes to standing; at s = 2 these are frames 36 and 37. Without the shortened
        // last step the hero would overshoot.
        const float distance = -100.0f + 190.334198f - 20.25f;
        float x = 100.0f + s, left = distance - s;
        EXPECT_FLOAT_EQ(h->walkDistance, left);
        EXPECT_FLOAT_EQ(h->position.x, x);
        int frames = 1;
        while (h->action == P10_ACT_WALK && frames < 200) {
            step(*h);
            frames++;
        }
        EXPECT_NEAR(h->position.x, 100.0f + distance, 1e-3f);
        EXPECT_FLOAT_EQ(h->walkDistance, 0.0f);
        EXPECT_EQ(frames, int(std::ceil(distance / s)) + 1) << "then standing";
    }
}

TEST_F(HeroTest, AHeroPushedOutOfViewAboveTheWaterIsPutIntoIt)
{
    CPedalGame10* g = game(2);
    ASSERT_NE(g, nullptr);
    auto s = segment(g->tovin);
    s->GetPlayer(g->tovin, g->tovina);
    g->tovin->SetPosition(vec(-145.5f, 17, -18.75f));
    g->tovina->SetPosition(vec(-145.5f, 17, 18.75f));
    g->tovina->action = P10_ACT_WALK;
    // The limit is x = -145. A hero beyond it is set back to the limit and down to -10, where the
    // collision finds the river. From there the usual fall takes over, so the combo break and the
    // drowning need no path of their own.
    g->__out_of_cam_collision();
    EXPECT_FLOAT_EQ(g->tovin->position.x, -145.0f);
    EXPECT_FLOAT_EQ(g->tovin->position.y, -10.0f);
    EXPECT_FLOAT_EQ(g->tovina->position.x, -145.5f) << "a walking hero is left alone";
    g->tovin->prevPosition = g->tovin->position;
    s->CheckCollision();
    EXPECT_EQ(g->tovin->statusRequest, P10_IN_WATER);
    EXPECT_EQ(s->comboBreak[0], 1);
    step(*g->tovin);
    EXPECT_EQ(g->tovin->action, P10_ACT_DROWN);
    // At the edge or in the water nothing happens.
    g->tovina->action = P10_ACT_STAND;
    g->tovina->SetPosition(vec(-145.0f, 17, 18.75f));
    g->__out_of_cam_collision();
    EXPECT_FLOAT_EQ(g->tovina->position.y, 17.0f);
}

TEST_F(HeroTest, RebirthLanesComeFromTheTableEntryOfTheSegment)
{
    CPedalGame10* g = game(2);
    ASSERT_NE(g, nullptr);
    for (int seg : {0, 3, 7, 8, 40}) {
        // Clearing both positions makes every pass prove its own write; otherwise the values of
        // the segment before would satisfy the checks. Segment 40 stands for a long game and must
        // still give a valid lane.
        g->tovin->rebornPos = vec(0, 0, 0);
        g->tovina->rebornPos = vec(0, 0, 0);
        g->PlayerRebornPosSet(seg);
        EXPECT_FLOAT_EQ(g->tovin->rebornPos.x, -100.0f) << seg;
        EXPECT_FLOAT_EQ(g->tovin->rebornPos.y, 0.0f);
        EXPECT_FLOAT_EQ(g->tovin->rebornPos.z, -18.75f);
        EXPECT_FLOAT_EQ(g->tovina->rebornPos.z, 18.75f);
    }
}

TEST_F(HeroTest, PlayerInitMakesTheHeroesOfThePlayerMode)
{
    struct Case {
        int mode;
        bool tovin, tovina;
    };
    // Mode 0 makes the first hero, 1 the second, 2 both and 3 none, so code that uses the heroes
    // has to allow for either pointer being empty.
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{3, false, false}}) {
        CPedalGame10* g = game(c.mode);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(bool(g->tovin), c.tovin) << c.mode;
        EXPECT_EQ(bool(g->tovina), c.tovina) << c.mode;
        if (g->tovina) {
            EXPECT_EQ(g->tovina->playerNo, 2);
            EXPECT_FLOAT_EQ(g->tovina->position.z, 18.75f);
            EXPECT_FLOAT_EQ(g->tovina->position.y, 17.0f);
            EXPECT_FLOAT_EQ(g->tovina->scale.x, 1.5f);
            EXPECT_EQ(g->tovina->rotation.y, -0x4000);
            EXPECT_TRUE(copyOfObject(g->tovina->model, P10_MODEL_TOVINA));
            EXPECT_EQ(g->tovina->motion, DataMgr_GetMotion(RACE10_BANK, P10_MOTION_TOVINA_FIRST));
            EXPECT_FLOAT_EQ(g->tovina->motionFrame, span(P10_MOTION_TOVINA_FIRST).start);
        }
        // The next game() call would overwrite the pointer and leak this game. Clearing it
        // afterwards keeps TearDown from deleting the last one twice.
        delete game_;
        game_ = nullptr;
    }
}

TEST_F(HeroTest, TheFirstMotionPlaysOnceAndThenTheHeroStands)
{
    SharedPointer<CTovin> h = tovin(vec(-100, 17, -18.75f));
    const MotionSpan first = span(P10_MOTION_TOVIN_FIRST);
    int frames = 0;
    while (h->action == P10_ACT_FIRST && frames < 100) {
        step(*h);
        frames++;
    }
    // Frames start + 1 ... end - 3, then the clamped step ends it.
    EXPECT_EQ(frames, int(first.end - 3.0f - first.start) + 2);
    EXPECT_EQ(h->motion, DataMgr_GetMotion(RACE10_BANK, P10_MOTION_TOVIN_STAND));
}

// ---------------------------------------------------------------------------
// Pedal presses through the simulated cabinet.

class HeroPedalTest : public HeroTest {
protected:
    // Game 22 entered through the game manager for the sides and run to its
    // play phase, the heroes of its set-up replaced by those of `mode`.
    CPedalGame10* playing(bool p0, bool p1, int mode)
    {
        toPlay(PEDALGAME10_GAME_NO, p0, p1);
        if (HasFatalFailure())
            return nullptr;
        g_ = dynamic_cast<CPedalGame10*>(mg());
        if (g_) {
            // The heroes are made for `mode`, whatever sides are playing. A test can so have a
            // hero whose player is not in the game, or a player without a hero.
            g_->tovin = SharedPointer<CTovin>();
            g_->tovina = SharedPointer<CTovina>();
            g_->Player_init(static_cast<signed char>(mode));
        }
        return g_;
    }
    // A frame of the cabinet's input with the game's pedal step where the
    // play frame takes it, after the input and credit managers.
    void inputFrame()
    {
        // The order matters: the pedal has to pass through the exchange and the input manager
        // before InputControl can see it. The heroes are not stepped here, so a jump shows as a
        // request and a sound, and tests set status by hand.
        exchange();
        input->Main();
        credit->Main();
        g_->InputControl();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void press(int player)
    {
        // The pedal stays down after this call, unlike a tap. A later press counts as new only
        // after release() has run a frame with the pedal up.
        pedal(player, true);
        inputFrame();
    }
    void hold() { inputFrame(); }
    void release(int player)
    {
        pedal(player, false);
        inputFrame();
    }

    // Borrowed from the game manager and not deleted here.
    CPedalGame10* g_ = nullptr;
};

TEST_F(HeroPedalTest, APressStartsOneJumpAndOnlyWhereTheHeroCanJump)
{
    CPedalGame10* g = playing(true, false, 2);
    ASSERT_NE(g, nullptr);
    CTovin& a = *g->tovin;
    CTovina& b = *g->tovina;
    press(0);
    EXPECT_EQ(a.statusRequest, P10_IN_AIR);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 1);
    // The request is put back on the bank so that a second jump started by the held pedal would be
    // visible.
    a.statusRequest = P10_ON_BANK;
    hold();
    hold();
    EXPECT_EQ(a.statusRequest, P10_ON_BANK) << "holding starts no second jump";
    release(0);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 1);

    // Player 2 does not play: its pedal is ignored.
    press(1);
    EXPECT_EQ(b.statusRequest, 0);
    EXPECT_EQ(rec.played(P10_SE_TOVINA_JUMP), 0);
    release(1);

    // In the air or in the water a press does nothing.
    for (int status : {P10_IN_AIR, P10_IN_WATER}) {
        // Status and request are set to the same value, so a request that differs after the press
        // could only come from the press.
        a.status = a.statusRequest = status;
        press(0);
        EXPECT_EQ(a.statusRequest, status);
        release(0);
    }
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 1);

    // While scrolling: not from a bank, but from a box.
    g->stageChange[PEDALGAME10_SCROLLING] = 1;
    // On a bank the scroll blocks the jump; on a box it does not. The count of 2 at the end is the
    // first press and the jump off the box.
    a.status = a.statusRequest = P10_ON_BANK;
    press(0);
    EXPECT_EQ(a.statusRequest, P10_ON_BANK);
    release(0);
    a.status = a.statusRequest = P10_ON_BOX;
    press(0);
    EXPECT_EQ(a.statusRequest, P10_IN_AIR);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 2);
}

TEST_F(HeroPedalTest, TheSecondPlayersPedalDrivesTheSecondHero)
{
    // Both sides play, but mode 1 makes the second hero alone, so the first pedal meets an empty
    // hero pointer and must pass over it.
    CPedalGame10* g = playing(true, true, 1);
    ASSERT_NE(g, nullptr);
    press(0);
    EXPECT_EQ(rec.played(P10_SE_TOVIN_JUMP), 0) << "no hero for player 1";
    release(0);
    press(1);
    EXPECT_EQ(g->tovina->statusRequest, P10_IN_AIR);
    EXPECT_EQ(rec.played(P10_SE_TOVINA_JUMP), 1);
}

}  // namespace
