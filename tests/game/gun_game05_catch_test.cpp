// The apple-tree game's catching over bank 72 with catcher models whose
// nodes 11, 12, 17 and 18 stand at known heights above the catcher and
// basket models whose node 1 lies at their origin: head bounces, basket
// catches, the caught and bounced apples' way to the basket, the credit of
// a collected apple to a player's gauge share and to the shooter's combo,
// the reaction models, and the lamps lit with the gauge in sub-phase 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gun_game05_banks.h"
#include "tests/game/minigame_fixture.h"

namespace {

// Heights of the catcher's nodes above its place.
constexpr float kBasketX = 3.0f, kBasketY = 2.0f;  // node 11
constexpr float kBounceBasketY = 2.5f;  // node 12, one unit along x
constexpr float kHeadLeftY = 6.0f;   // node 17
constexpr float kHeadRightX = 2.0f, kHeadRightY = 6.5f;  // node 18

// Nineteen nodes, so that number 18 exists. They all hang directly from node 0, so each
// translation is the node's offset from the catcher's place with no chain to add up. The nodes not
// named stay at the origin, which makes a lookup of the wrong node give a plainly different point.
std::vector<uint8_t> catcherModel()
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodeList = {{-1, {0, 0, 0}, {0, 0, 0}, one}};
    for (int n = 1; n < 19; n++) {
        NNS_VEC3 t = {0, 0, 0};
        if (n == 11)
            t = {kBasketX, kBasketY, 0};
        else if (n == 12)
            t = {1.0f, kBounceBasketY, 0};
        else if (n == 17)
            t = {0, kHeadLeftY, 0};
        else if (n == 18)
            t = {kHeadRightX, kHeadRightY, 0};
        nodeList.push_back({0, t, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodeList, 1, true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// Two nodes at the same place, so a position read from node 1 is the basket's own position without
// an offset.
std::vector<uint8_t> basketModel()
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}, {0, {0, 0, 0}, {0, 0, 0}, one}}, 1,
                                         true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// Ids of the effects now alive. The game's calls are plain function pointers without a context
// argument, so these records live at file scope and SetUp has to empty them for each test.
std::vector<int> s_live;
// Ids in the order of creation. A kill does not remove them, so made() still counts an effect that
// has already ended.
std::vector<int> s_made;
struct Made {
    int id;
    float x, y, z;
};
// Where each effect was created, in step with the ids above unless a test clears one list and not
// the other.
std::vector<Made> s_at;

// Creation succeeds every time, and an id created twice is entered twice.
int FxCreate(const SAcrPlayCreateParam* p)
{
    s_made.push_back(p->id);
    s_at.push_back({p->id, p->pos[0], p->pos[1], p->pos[2]});
    s_live.push_back(p->id);
    return 1;
}
// Removes every entry of the id and reports success even if there was none.
int FxKill(int id)
{
    s_live.erase(std::remove(s_live.begin(), s_live.end(), id), s_live.end());
    return 1;
}
// An effect here never runs out by itself; it counts as alive until it is killed or the list is
// cleared.
int FxAlive(int id) { return std::count(s_live.begin(), s_live.end(), id) > 0 ? 1 : 0; }
// Sends every point to the same far negative place and reports success, so the results do not
// depend on a camera.
bool FxProject(const KfVectorNNGL*, KfVectorNNGL* out)
{
    *out = KfVectorPoint(-9999.0f, -9999.0f, 0.0f);
    return true;
}
// Reports no aim ray for any gun and leaves both outputs unwritten.
bool FxRay(int, KfVectorNNGL*, KfVectorNNGL*) { return false; }

// With the ground at -5 the node heights turn into world heights: the basket node at 2 lies at y
// -3, and the left head node at 6, lifted by 0.8, at y 1.8.
constexpr float kLeftX = -10.0f, kRightX = 10.0f, kGround = -5.0f;

// Loads the three banks and puts a game in play with everything at known places. A test then drops
// chosen apples with fall() and either calls a single collision step by hand or lets Update run
// whole frames.
class Gun05CatchTest : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        s_live.clear();
        s_made.clear();
        s_at.clear();
        const Gun5Calls c = {FxCreate, FxKill, FxAlive, [](int, KfVectorNNGL) {}, [](int, KfVectorNNGL) {},
                             FxProject, FxRay};
        // Installed before make() builds the game, so effects started during loading would be
        // recorded too.
        Gun5_SetCalls(&c);
        const std::vector<uint8_t> catcher = catcherModel(), basket = basketModel();
        // The keys given to bank72 are object numbers, not bank entries, because entries that hold
        // effect packages are skipped in the count: object 0 is at entry 0, entry 1 is a package,
        // and object 1 is at entry 2.
        const std::pair<int, std::vector<uint8_t>> banks[] = {
            {GUN05_BANK, gun05test::bank72({{67, catcher}, {61, catcher}, {50, basket}, {48, basket}})},
            {GUN05_ACR_BANK, gun05test::bank73()},
            {GUN05_MARK_BANK, gun05test::bank58()}};
        for (const auto& b : banks) {
            // The order is free, write, load, with a flush after each request, so that the old
            // data is gone before the file changes and the new file is there before it is read.
            g_pJobMgr->ReqFreeDataBank(b.first, 0);
            g_pJobMgr->Flush();
            dir_.write(std::string(DataBankTypeTable[b.first].name) + ".bnk", b.second.data(), b.second.size());
            g_pJobMgr->ReqEntryDataBank(b.first, 0, 0);
            g_pJobMgr->Flush();
            ASSERT_EQ(DataMgr_IsLoadDataBank(b.first), 1) << b.first;
        }
        make(0);
    }
    void TearDown() override
    {
        // The pointer is null if SetUp gave up early. The game goes before its banks, since its
        // models and motions come from them.
        if (game) {
            game->Clear();
            game->Kill();
            game = nullptr;
        }
        for (int bank : {int(GUN05_BANK), int(GUN05_ACR_BANK), int(GUN05_MARK_BANK)})
            g_pJobMgr->ReqFreeDataBank(bank, 0);
        g_pJobMgr->Flush();
        Gun5_SetCalls(nullptr);
        FrameRateMgr_Finish();
        MiniGameTest::TearDown();
    }
    // A game in play with the catchers standing still, unturned and
    // unscaled at x -10 and 10 on the ground, every apple hidden.
    void make(int mode)
    {
        // Tables call make() once per case, so the game of the case before has to be taken down
        // first.
        if (game) {
            game->Clear();
            game->Kill();
        }
        game = new CGunGame05(root, GUN05_GAME_NO, int8_t(mode), 0);
        game->Init();
        game->InitApple(game->appleCount);
        game->Load();
        ASSERT_NE(game->catcher[0], nullptr);
        ASSERT_NE(game->basket[1], nullptr);
        // Jumps straight into play; both fields are set so that no phase change is pending.
        game->phase = game->nextPhase = MG_LOOP;
        // Long enough that none of the loops below runs out of playing time.
        game->timeLeft = game->timeLeftPrev = 1000.0f;
        // A full gauge is 1, half from each player. When one plays alone the absent player's half
        // starts full: mode 0 gives {0, 0.5}, mode 1 gives {0.5, 0}, and mode 2 leaves both empty.
        game->gauge[0] = mode == 1 ? 0.5f : 0.0f;
        game->gauge[1] = mode == 0 ? 0.5f : 0.0f;
        game->combo[0] = game->combo[1] = 0;
        for (int c = 0; c < 2; c++) {
            game->catcherPos[c] = KfVectorPoint(c == 0 ? kLeftX : kRightX, kGround, 0.0f);
            game->catcherRot[c].Set(0, 0, 0);
            game->catcherScale[c] = KfVectorPoint(1.0f, 1.0f, 1.0f);
            game->stunTimer[c] = 0;
        }
        // With every apple hidden, the ones a test passes to fall() are the only ones that can be
        // hit, caught or landed.
        for (int i = 0; i < game->appleCount; i++)
            game->apples[i].state = APPLE_HIDDEN;
    }
    // Apple i falling at (x, y, 0).
    void fall(int i, float x, float y, int shooter = 0)
    {
        // The flags are cleared along with the state because the game's own set-up may have made
        // this apple a bomb or golden. The position is kept in drawStates, not in the apple
        // record.
        game->apples[i].state = APPLE_FALLING;
        game->apples[i].bomb = 0;
        game->apples[i].golden = 0;
        game->apples[i].shooter = shooter;
        game->apples[i].velocity = KfVectorDirection(0.0f, -0.5f, 0.0f);
        game->drawStates[i].position = KfVectorPoint(x, y, 0.0f);
    }
    int se(int id) const { return calls.count(id); }
    static int made(int id) { return int(std::count(s_made.begin(), s_made.end(), id)); }

    CGunGame05* game = nullptr;
};

TEST_F(Gun05CatchTest, PointsComeFromTheCatchersNodes)
{
    // The last argument is a lift added to the node's height: -5 + 6 + 0.8 = 1.8 on the left.
    const KfVectorNNGL head0 = game->HeadPoint(0, 17, 0.8f);
    EXPECT_FLOAT_EQ(head0.x, kLeftX);
    EXPECT_FLOAT_EQ(head0.y, kGround + kHeadLeftY + 0.8f);
    EXPECT_FLOAT_EQ(game->HeadPoint(1, 18, 1.2f).y, kGround + kHeadRightY + 1.2f);
    EXPECT_FLOAT_EQ(game->HeadPoint(1, 18, 1.2f).x, kRightX + kHeadRightX);
    const KfVectorNNGL basket1 = game->BasketPoint(1, 11);
    EXPECT_NEAR(basket1.x, kRightX + kBasketX, 1e-4f);
    EXPECT_NEAR(basket1.y, kGround + kBasketY, 1e-4f);
    EXPECT_NEAR(game->BasketPoint(1, 12).y, kGround + kBounceBasketY, 1e-4f);
    EXPECT_NEAR(game->BasketPoint(1, 12).x, kRightX + 1.0f, 1e-4f);
}

TEST_F(Gun05CatchTest, AHeadBounceOnATableOfPlaces)
{
    // The left head point at scale 1: (-10, 1.8).
    const float hy = kGround + kHeadLeftY + 0.8f;
    struct Case {
        const char* what;
        float x, y;
        bool bomb, stunned, bounces;
    };
    // The reach is tested per axis, not as a distance: 3.5 off in both x and y is about 4.95 away
    // and still bounces, while 3.6 in x alone does not. The height has a limit of its own: 3.05 is
    // just 1.25 above the head point, well within reach, and yet it is out.
    const Case cases[] = {
        {"on the head", kLeftX, hy, false, false, true},
        {"3.5 off in x and y", kLeftX + 3.5f, hy - 3.5f, false, false, true},
        {"3.6 off in x", kLeftX - 3.6f, hy, false, false, false},
        {"y at 3.05 is out", kLeftX, 3.05f, false, false, false},
        {"just below 3.05", kLeftX, 3.04f, false, false, true},
        {"a bomb", kLeftX, hy, true, false, false},
        {"a stunned catcher lets it pass", kLeftX, hy, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(0);
        // These records outlive the game that make() replaces, so they are emptied for each case.
        calls.se.clear();
        s_made.clear();
        fall(3, c.x, c.y);
        game->apples[3].bomb = c.bomb ? 1 : 0;
        game->stunTimer[0] = c.stunned ? 100 : 0;
        game->ColBetweenAppleAndHead();
        EXPECT_EQ(game->apples[3].state, c.bounces ? APPLE_BOUNCED : APPLE_FALLING);
        EXPECT_EQ(se(403222), c.bounces ? 1 : 0);
        EXPECT_EQ(made(13203), c.bounces ? 1 : 0);
        if (c.bounces) {
            // The bounce puts the catcher's bonk motion at its first frame.
            EXPECT_FLOAT_EQ(game->bonkFrame[0], game->catcherMotion[0][CGunGame05::MOT_BONK]->GetStartMotionFrame());
            EXPECT_FLOAT_EQ(s_at.back().y, hy) << "the effect at the head point";
        }
    }
    // The right catcher's head is node 18 lifted by 1.2 (node 17 would be
    // out of reach here); its effect is 13204.
    make(0);
    s_made.clear();
    // Apple 20 belongs to the right half, which begins at number 15. It falls at x 15.4, 3.4 from
    // node 18 at x 12 but 5.4 from node 17 at x 10, so a bounce proves which node was used.
    fall(20, kRightX + kHeadRightX + 3.4f, kGround + kHeadRightY + 1.2f);
    game->ColBetweenAppleAndHead();
    EXPECT_EQ(game->apples[20].state, APPLE_BOUNCED);
    EXPECT_EQ(made(13204), 1);
}

TEST_F(Gun05CatchTest, OnlyTheLowestNumberedAppleBouncesInAFrame)
{
    const float hy = kGround + kHeadLeftY + 0.8f;
    fall(2, kLeftX, hy);
    fall(7, kLeftX + 1.0f, hy);
    game->ColBetweenAppleAndHead();
    EXPECT_EQ(game->apples[2].state, APPLE_BOUNCED);
    EXPECT_EQ(game->apples[7].state, APPLE_FALLING);
    // Apple 2 is no longer falling and so drops out of the search, which leaves apple 7 as the
    // first in reach.
    game->ColBetweenAppleAndHead();
    EXPECT_EQ(game->apples[7].state, APPLE_BOUNCED) << "still in reach on the next call";
    EXPECT_EQ(se(403222), 2);
}

TEST_F(Gun05CatchTest, TheBasketCatchesWithinItsDistanceAboveItsLowestY)
{
    // Basket points: left (-7, -3), right (13, -3).
    const float by = kGround + kBasketY;
    const float lx = kLeftX + kBasketX, rx = kRightX + kBasketX;
    struct Case {
        const char* what;
        int apple;
        float x, y;
        bool stunned, caught;
    };
    // The two sides reach differently far: the left ends between 4.5 and 4.6, the right between
    // 6.4 and 6.6. An apple at y -7 is 4 below the left basket point at -3 and so still inside.
    const Case cases[] = {
        {"left, 4.5 away", 1, lx + 4.5f, by, false, true},
        {"left, 4.6 away", 1, lx + 4.6f, by, false, false},
        {"right, above 3.55", 20, rx, 3.6f, false, false},
        {"right, 6.4 away", 20, rx - 6.4f, by, false, true},
        {"right, 6.6 away", 20, rx + 6.6f, by, false, false},
        {"left, below -8", 1, lx, -8.2f, false, false},
        {"left, above -8 and in reach", 1, lx, -7.0f, false, true},
        {"stunned", 1, lx, by, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(0);
        fall(c.apple, c.x, c.y);
        // The apple's number, not its position, decides which catcher is asked: below 15 the left
        // one, from 15 on the right one.
        game->stunTimer[c.apple < 15 ? 0 : 1] = c.stunned ? 100 : 0;
        game->IsGetApple();
        EXPECT_EQ(game->apples[c.apple].state, c.caught ? APPLE_CAUGHT : APPLE_FALLING);
        // A catch also asks for the lamps to be updated, and a miss must not.
        EXPECT_EQ(game->lampUpdateWanted, c.caught ? 1 : 0);
    }
}

TEST_F(Gun05CatchTest, AStunnedCatchersAppleFallsToTheGroundAndBreaksTheCombo)
{
    game->combo[0] = 4;
    // Longer than the 200 frames allowed below, so the catcher cannot wake up before the apple is
    // down.
    game->stunTimer[0] = 1000;
    fall(4, kLeftX, 2.0f);
    // Does the work of a frame in a fixed order: move, then test the head, then the basket. The
    // count keeps the test from hanging if the apple never lands.
    for (int n = 0; n < 200 && game->apples[4].state == APPLE_FALLING; n++) {
        game->Update();
        game->ColBetweenAppleAndHead();
        game->IsGetApple();
    }
    EXPECT_EQ(game->apples[4].state, APPLE_LANDED);
    // One more frame shows that a landed apple is not handed to the catcher afterwards.
    game->Update();
    EXPECT_NE(game->apples[4].state, APPLE_BOUNCED);
    EXPECT_NE(game->apples[4].state, APPLE_CAUGHT);
    EXPECT_EQ(se(403222), 0);
    EXPECT_EQ(game->combo[0], 0) << "the landing broke the combo";
}

TEST_F(Gun05CatchTest, ACaughtAppleReachesTheBasketAndCreditsTheRightPlayer)
{
    struct Case {
        const char* what;
        int mode;
        int apple;  // left half below 15
        int shooter;
        bool golden;
        int credited;
    };
    // With two players the catcher's side decides whose share grows, whoever shot. With one player
    // it is his share on either side.
    const Case cases[] = {
        {"both playing: player 2's shot caught on the left fills player 1's share", 2, 3, 1, false, 0},
        {"both playing: right catcher credits player 2", 2, 20, 0, false, 1},
        {"player 2 alone: the left catcher credits him", 1, 3, 1, false, 1},
        {"player 1 alone: the right catcher credits him", 0, 20, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.mode);
        calls.se.clear();
        s_made.clear();
        s_live.clear();
        const int catcherNo = c.apple < 15 ? 0 : 1;
        const float bx = (catcherNo == 0 ? kLeftX : kRightX) + kBasketX;
        // Starts 1 to the side and 1.5 above the basket point, about 1.8 away: close enough to be
        // caught, yet with a way left to travel.
        fall(c.apple, bx + 1.0f, kGround + kBasketY + 1.5f, c.shooter);
        game->apples[c.apple].golden = c.golden ? 1 : 0;
        const float before[2] = {game->gauge[0], game->gauge[1]};
        game->IsGetApple();
        ASSERT_EQ(game->apples[c.apple].state, APPLE_CAUGHT);
        int frames = 0;
        while (game->apples[c.apple].state == APPLE_CAUGHT && frames < 100) {
            game->Update();
            frames++;
        }
        ASSERT_EQ(game->apples[c.apple].state, APPLE_COLLECTED) << "reached the basket";
        EXPECT_GT(frames, 1) << "it moves to the basket first";
        // A golden apple counts three times.
        const float value = game->AppleValue() * (c.golden ? 3.0f : 1.0f);
        EXPECT_NEAR(game->gauge[c.credited] - before[c.credited], value, 1e-6f);
        EXPECT_FLOAT_EQ(game->gauge[1 - c.credited], before[1 - c.credited]);
        // Combo and gauge may go to different players: in the first case player 2's combo rises
        // while player 1's share grows.
        EXPECT_EQ(game->combo[c.shooter], 1) << "the shooter's combo";
        EXPECT_EQ(se(403225), c.golden ? 0 : 1);
        EXPECT_EQ(se(403235), c.golden ? 1 : 0);
        EXPECT_NEAR(game->catchPoint[catcherNo].y, kGround + kBasketY, 1e-4f);
        // The next frame: hidden, the half marked and one reaction started.
        game->Update();
        // Either state is accepted, since the apple may already be waiting for its next use.
        EXPECT_EQ(game->apples[c.apple].state == APPLE_HIDDEN || game->apples[c.apple].state == APPLE_WAITING, true);
        EXPECT_EQ(game->halfCollected[catcherNo], 1);
        EXPECT_EQ(game->goldenCollected[catcherNo], c.golden ? 1 : 0);
        int reactions = 0, playing = 0;
        // Which of the five reactions is chosen is left open, so the test adds them up and asks
        // for exactly one.
        for (int r = 0; r < 5; r++) {
            reactions += made(13001 + r);
            playing += game->reactionPlaying[r];
        }
        EXPECT_EQ(reactions, 1);
        EXPECT_EQ(playing, 1);
    }
}

TEST_F(Gun05CatchTest, ABouncedAppleGoesToTheBasketAndAskedForALampUpdate)
{
    fall(5, kLeftX, kGround + kHeadLeftY + 0.8f);
    game->ColBetweenAppleAndHead();
    ASSERT_EQ(game->apples[5].state, APPLE_BOUNCED);
    // Cleared after the bounce, so the request seen at the end must come from the way to the
    // basket.
    game->lampUpdateWanted = 0;
    int frames = 0;
    // Update alone brings the apple in; no basket test is called for a bounced one.
    while (game->apples[5].state == APPLE_BOUNCED && frames < 200) {
        game->Update();
        frames++;
    }
    EXPECT_EQ(game->apples[5].state, APPLE_COLLECTED);
    EXPECT_EQ(game->lampUpdateWanted, 1);
    EXPECT_EQ(se(403225), 1);
    EXPECT_NEAR(game->catchPoint[0].y, kGround + kBasketY, 1e-4f);
}

TEST_F(Gun05CatchTest, OnePlayerAtLevelZeroFillsTheGaugeWith25Apples)
{
    for (int n = 1; n <= 25; n++) {
        // The same apple is used every time; fall() makes it catchable again after it was
        // collected.
        fall(1, kLeftX + kBasketX, kGround + kBasketY);
        game->IsGetApple();
        ASSERT_EQ(game->apples[1].state, APPLE_CAUGHT) << n;
        for (int k = 0; k < 100 && game->apples[1].state == APPLE_CAUGHT; k++)
            game->Update();
        // One player has to fill 0.5 himself, which is 0.02 for each of 25 equal apples, so 24
        // leave him at about 0.48. The other half was full from the start, which is why the sum at
        // the end is 1.
        if (n == 24) {
            EXPECT_LT(game->gauge[0], 0.5f);
        }
    }
    EXPECT_FLOAT_EQ(game->gauge[0] + game->gauge[1], 1.0f);
}

TEST_F(Gun05CatchTest, ReactionModelsPlayOnceAndRewind)
{
    CGunGame05* g = game;
    const HyMotion* m = g->reactionModel[2].motion;
    ASSERT_NE(m, nullptr);
    // Started by hand in place of a catch, so that a single known reaction plays.
    g->reactionPlaying[2] = 1;
    const float start = m->GetStartMotionFrame();
    int frames = 0;
    while (g->reactionPlaying[2] && frames < 500) {
        g->Update();
        frames++;
    }
    EXPECT_EQ(g->reactionPlaying[2], 0);
    EXPECT_FLOAT_EQ(g->reactionModel[2].frame, start);
    // Every frame from the first to the last is passed and one more Update ends it: a motion from
    // 0 to 20 would take 21.
    EXPECT_EQ(frames, int(m->GetMaxMotionFrame() - start) + 1);
    EXPECT_FLOAT_EQ(g->reactionModel[0].frame, g->reactionModel[0].motion->GetStartMotionFrame()) << "not started";
}

TEST_F(Gun05CatchTest, LampsLightWithTheGaugeEachOnceInAnOrderTheSeedFixes)
{
    struct Case {
        const char* what;
        int mode;
        float g0, g1;
        int lit;
    };
    // The counts fit 31 times the share that counts, rounded down: 0.3 * 31 = 9.3 lights 9, and a
    // lone player's full 0.5 gives 15.5 and so 15. For two players both shares are added, so two
    // full halves reach 31.
    const Case cases[] = {
        {"one player above 0.745 in all: seven at once", 0, 0.246f, 0.5f, 7},
        {"one player full: never more than 15", 0, 0.5f, 0.5f, 15},
        {"player 2 alone counts his own share", 1, 0.5f, 0.3f, 9},
        {"two players can light all", 2, 0.5f, 0.5f, 31},
        {"two players half way", 2, 0.25f, 0.25f, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.mode);
        game->subPhase = 4;
        game->gauge[0] = c.g0;
        game->gauge[1] = c.g1;
        game->lampUpdateWanted = 1;
        game->Update();
        EXPECT_EQ(game->lampUpdateWanted, 0);
        EXPECT_EQ(game->lampsLit, c.lit);
        EXPECT_EQ(game->lampsWanted, c.lit);
        int on = 0;
        for (int k = 0; k < GUN05_LAMP_NUM; k++) {
            on += game->lampOn[k];
            // A lit lamp is in state 2 and an unlit one in state 0, in agreement with the lampOn
            // flags.
            EXPECT_EQ(game->lamps[k].state, game->lampOn[k] ? 2 : 0) << k;
        }
        EXPECT_EQ(on, c.lit) << "no lamp lit twice";
        // The unlit lamps stay first in the order; the order is a permutation.
        std::set<int> seen(game->lampOrder, game->lampOrder + GUN05_LAMP_NUM);
        EXPECT_EQ(seen.size(), size_t(GUN05_LAMP_NUM));
        // Lit lamps are moved to the back of the order, so with 7 lit the first 24 entries must
        // all be dark.
        for (int a = 0; a < GUN05_LAMP_NUM - c.lit; a++)
            EXPECT_EQ(game->lampOn[game->lampOrder[a]], 0) << a;
        // Without a new catch nothing more lights.
        game->gauge[0] = game->gauge[1] = 0.5f;
        game->Update();
        EXPECT_EQ(game->lampsLit, c.lit);
    }
    // Outside sub-phase 4 the wish waits.
    make(2);
    game->subPhase = 2;
    game->gauge[0] = game->gauge[1] = 0.5f;
    game->lampUpdateWanted = 1;
    game->Update();
    EXPECT_EQ(game->lampsLit, 0);
    EXPECT_EQ(game->lampUpdateWanted, 1);

    // Step by step from a fixed seed: the same lamps in the same order.
    auto lightInSteps = [this]() {
        make(2);
        game->subPhase = 4;
        std::vector<int> order;
        for (int k = 1; k <= 31; k++) {
            // The two shares together are k / 31 plus a little, so step k asks for k lamps.
            // Without the extra 1e-4 rounding could leave the product just under k and light one
            // lamp too few.
            game->gauge[0] = float(k) / 62.0f + 1e-4f;
            game->gauge[1] = float(k) / 62.0f;
            game->lampUpdateWanted = 1;
            game->Update();
            // Notes each lamp the first time it is seen lit. One new lamp per step makes this the
            // order of lighting.
            for (int n = 0; n < GUN05_LAMP_NUM; n++)
                if (game->lampOn[n] && std::find(order.begin(), order.end(), n) == order.end())
                    order.push_back(n);
        }
        return order;
    };
    // Seeded before the whole run and not inside it, because make() may draw random numbers as
    // well and both runs must use up the same ones.
    KfRandomSeedI(1234);
    const std::vector<int> first = lightInSteps();
    KfRandomSeedI(1234);
    const std::vector<int> second = lightInSteps();
    EXPECT_EQ(first.size(), size_t(GUN05_LAMP_NUM));
    EXPECT_EQ(first, second);
}

TEST_F(Gun05CatchTest, LoadTurnsTheLampsOfAnEarlierPlayOff)
{
    game->subPhase = 4;
    // The fixture built a game for player 1 alone, which stops at 15 lamps; mode 2 lets all 31
    // light.
    game->playerMode = 2;
    game->gauge[0] = game->gauge[1] = 0.5f;
    game->lampUpdateWanted = 1;
    game->Update();
    ASSERT_EQ(game->lampsLit, 31);
    // Given a value by hand, so that a reset of the counter can be seen.
    game->lamps[4].counter = 12;
    // The same game object is cleared and loaded again without a constructor running, so these two
    // calls must do the reset.
    game->Clear();
    game->Load();
    for (int k = 0; k < GUN05_LAMP_NUM; k++) {
        EXPECT_EQ(game->lamps[k].state, 0) << k;
        EXPECT_EQ(game->lamps[k].counter, 0) << k;
        EXPECT_EQ(game->lampOn[k], 0) << k;
    }
    EXPECT_EQ(game->lampsLit, 0);
}

}  // namespace
