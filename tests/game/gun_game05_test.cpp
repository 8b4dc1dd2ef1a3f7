// The apple-tree game (mini game 4) driven step by step over the mini-game
// fixture: the difficulty table, the set-up of apples and catchers, the
// appearance, shots on known projections, falling and landing, the swing,
// bombs and golden apples, sub-phases, time sounds, the catchers' steps and
// the end phases. Effect players and projections go through recording
// outlets; sounds through the fixture's recording calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "game/app/sound_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gun_game05_banks.h"
#include "tests/game/minigame_fixture.h"

namespace {

// One recorded effect creation; a and b keep the package entry and resource entry of the create
// parameters, so a test can check which effect was started as well as where.
struct Fx {
    int id, bank, a, b;
    float x, y, z;
};
// What the outlets below write down. made keeps the creations in order and is not shortened by
// kills, live holds the ids still running, and kills lists the kill requests. screenX and screenY
// are input: the test sets there where each apple shall project to.
struct Rec {
    std::vector<Fx> made;
    std::vector<int> live, kills;
    float screenX[GUN05_APPLE_NUM], screenY[GUN05_APPLE_NUM];
    bool ray = false;
    KfVectorNNGL rayPoint, rayDir;
    // Counts creations over the whole test, including effects killed since, which is why it can
    // prove that something was started only once.
    int count(int id) const
    {
        return int(std::count_if(made.begin(), made.end(), [id](const Fx& f) { return f.id == id; }));
    }
    // Searches from the back, so an id used again gives its newest creation, and nullptr if it was
    // never made. The pointer goes into made, so a later creation may invalidate it; use it at
    // once.
    const Fx* last(int id) const
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }
};
// The outlets are plain functions without a context argument, so they reach the recorder and the
// game of the running test through these two pointers. The fixture sets them in SetUp and clears
// them in TearDown.
Rec* s_rec = nullptr;
CGunGame05* s_game = nullptr;

// Reports success for every request. An id created twice stands in live twice until RecKill
// removes both entries.
int RecCreate(const SAcrPlayCreateParam* p)
{
    s_rec->made.push_back({p->id, p->bank, p->packageEntry, p->resourceEntry, p->pos[0], p->pos[1], p->pos[2]});
    s_rec->live.push_back(p->id);
    return 1;
}
// The request is recorded even for an id that is not running; the list of live ids then simply
// stays as it is.
int RecKill(int id)
{
    s_rec->kills.push_back(id);
    s_rec->live.erase(std::remove(s_rec->live.begin(), s_rec->live.end(), id), s_rec->live.end());
    return 1;
}
int RecAlive(int id) { return std::count(s_rec->live.begin(), s_rec->live.end(), id) > 0 ? 1 : 0; }
// Each apple's anchor point (its draw position less the hanging offset)
// projects to the place the test gave it, 10 screen units lower per unit
// below its table row; any other point far off screen.
bool RecProject(const KfVectorNNGL* p, KfVectorNNGL* out)
{
    // The first apple whose anchor matches wins. The comparison needs a tolerance because the
    // anchor is found again by subtracting the offset from the stored draw position, which rounds.
    int best = -1;
    for (int i = 0; i < GUN05_APPLE_NUM && best < 0; i++) {
        const KfVectorNNGL& d = s_game->drawStates[i].position;
        const KfVectorNNGL& o = CGunGame05::kHangOffset;
        if (std::fabs(d.x - o.x - p->x) < 1e-4f && std::fabs(d.y - o.y - p->y) < 1e-4f &&
            std::fabs(d.z - o.z - p->z) < 1e-4f)
            best = i;
    }
    if (best < 0) {
        *out = KfVectorPoint(-9999.0f, -9999.0f, 0.0f);
        // A point of no apple still counts as projected, so a shot must miss it by distance and
        // not because the projection failed.
        return true;
    }
    // Positive when the anchor has sunk below its table row; screen y grows downwards, so the drop
    // is added.
    const float drop = CGunGame05::RanApple[best].y - p->y;
    *out = KfVectorPoint(s_rec->screenX[best], s_rec->screenY[best] + drop * 10.0f, 0.0f);
    return true;
}
bool RecRay(int, KfVectorNNGL* point, KfVectorNNGL* dir)
{
    *point = s_rec->rayPoint;
    *dir = s_rec->rayDir;
    // False unless a test sets ray, so by default the game is told that there is no aim ray.
    return s_rec->ray;
}

// Sends the game's effect players, projections and aim rays to r; every
// apple projects far off screen until a test places it.
void Record(Rec* r)
{
    // Set before the outlets are handed over, because the recording functions use s_rec without a
    // null check.
    s_rec = r;
    for (int i = 0; i < GUN05_APPLE_NUM; i++) {
        // Apples not placed by a test lie 200 units apart, from -5000 for apple 0 to -10800 for
        // apple 29, far more than the hit radius of 50, so no shot on the visible screen reaches
        // them.
        r->screenX[i] = -5000.0f - 200.0f * i;
        r->screenY[i] = -5000.0f;
    }
    // The two empty lambdas swallow the calls that take an id and a vector; no test here looks at
    // them.
    const Gun5Calls c = {RecCreate, RecKill, RecAlive, [](int, KfVectorNNGL) {}, [](int, KfVectorNNGL) {},
                         RecProject, RecRay};
    Gun5_SetCalls(&c);
}

// Gives each test a fresh game with its apples set up but no banks loaded. The tests set the
// game's fields directly and call single steps such as Update or _mainLoop, so phases and timers
// stand exactly where a check needs them.
class Gun05Test : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so it has to be
        // asked for here before root is used.
        if (HasFatalFailure())
            return;
        // Comes before the game is made, so that effects started by Init or InitApple already go
        // to the recorder.
        Record(&rec);
        game = new CGunGame05(root, GUN05_GAME_NO, 0, 0);
        s_game = game;
        game->Init();
        game->InitApple(game->appleCount);
    }
    void TearDown() override
    {
        // Null when the set-up stopped early or when a test has killed the game itself. Otherwise
        // the kill runs while the recorder is still attached, and the outlets are taken back
        // before s_rec becomes null.
        if (game) {
            game->Kill();
            game = nullptr;
        }
        Gun5_SetCalls(nullptr);
        s_rec = nullptr;
        s_game = nullptr;
        // Ends the frame rate manager that setScale may have made, so a frame scale set by one
        // test does not carry over into the next.
        FrameRateMgr_Finish();
        MiniGameTest::TearDown();
    }
    // Makes the global manager on first use only, so one test can change the scale several times,
    // as the catcher step table does.
    void setScale(float s)
    {
        if (!pFrameRateMgr)
            pFrameRateMgr = new CFrameRateMgr();
        pFrameRateMgr->frameScale = s;
    }
    // Puts all thirty apples straight into the hanging state, without the gradual appearance. The
    // tests that want bombs or golden apples call Regrow with true instead.
    void hangAll()
    {
        for (int i = 0; i < GUN05_APPLE_NUM; i++)
            game->Regrow(i, false);
    }
    int seCount(int id) const { return calls.count(id); }
    // Volume of the first recorded play of this sound, or -1 if it was not played, a value no
    // check expects.
    float volumeOf(int id) const
    {
        for (const mgtest::Calls::Se& s : calls.se)
            if (s.id == id)
                return s.volume;
        return -1.0f;
    }

    Rec rec;
    // Released through Kill and the task clean-up, not with delete; a test that kills it must also
    // set it to null, or TearDown kills it again.
    CGunGame05* game = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(Gun05Test, AppleValueAndStepsFollowTheLevelAndPlayerTable)
{
    struct Row {
        int mode, level;
        float value;
        int steps;
    };
    // In every row the steps times the value give one half: 25 * 1/50, 20 * 1/40, 90 * 1/180, 85 *
    // 1/170 and 40 * 1/80. A change to one of the two functions has to keep the other in step.
    const Row rows[] = {{0, 0, 1 / 50.f, 25}, {1, 0, 1 / 50.f, 25}, {2, 0, 1 / 40.f, 20},
                        {0, 15, 1 / 180.f, 90}, {2, 15, 1 / 170.f, 85}, {0, 7, 1 / 80.f, 40}};
    for (const Row& r : rows) {
        game->playerMode = int8_t(r.mode);
        game->level = int8_t(r.level);
        EXPECT_FLOAT_EQ(game->AppleValue(), r.value) << r.mode << "/" << r.level;
        EXPECT_EQ(game->StepCount(), r.steps) << r.mode << "/" << r.level;
    }
}

TEST_F(Gun05Test, TargetValueIsSetOnceInTheReadyPhases)
{
    game->playerMode = 2;
    game->_mainReady();
    // The same 20 that the table above gives as the step count for player mode 2 at level 0.
    EXPECT_EQ(game->targetValue[0], 20);
    EXPECT_EQ(game->readyPending, 0);
    // A value the game would not compute here, so a second calculation would show by bringing back
    // the 20.
    game->targetValue[0] = 3;
    game->_mainReady();
    EXPECT_EQ(game->targetValue[0], 3);
}

TEST_F(Gun05Test, InitAndTheRulePhaseSetTheLightsOnlyWithALightManager)
{
    // Without a light manager both run (every other test of this fixture
    // has none).
    ASSERT_EQ(pLightMgr, nullptr);
    // The environment manager is made only if none exists and taken down only in that case, so one
    // made elsewhere is left alone.
    const bool ownEnv = g_EnvMgr == nullptr;
    if (ownEnv)
        EnvMgrInit();
    ASSERT_NE(new_LightMgr(root), nullptr);
    float r = 0, g = 0, b = 0;
    KfVectorNNGL d;
    // SetUp has already run Init without a light manager; this second run has one to write to.
    game->Init();
    ASSERT_EQ(pLightMgr->GetParallelLight(0, 0, &r, &g, &b, &d), 1);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.7f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    EXPECT_GT(d.z, 0.0f);
    struct Row {
        int light;
        float r, g, b, dx, dy, dz;
    };
    const Row rows[] = {{0, 0.841f, 0.891f, 1.0f, -3, 10, 3}, {1, 1.0f, 0.96f, 0.885f, 3, -10, -3}};
    // Both are set so that Main finds no phase change pending and really runs the rule phase.
    game->phase = game->nextPhase = MG_RULE;
    game->Main();
    for (const Row& w : rows) {
        SCOPED_TRACE(w.light);
        ASSERT_EQ(pLightMgr->GetParallelLight(0, w.light, &r, &g, &b, &d), 1);
        EXPECT_FLOAT_EQ(r, w.r);
        EXPECT_FLOAT_EQ(g, w.g);
        EXPECT_FLOAT_EQ(b, w.b);
        // The direction up to its length.
        const float k = d.y / w.dy;
        // A light shining the opposite way would also pass the two ratio checks below, with a
        // negative k; this check rules it out. The divisor is 10 or -10 in the table, so it is not
        // zero.
        EXPECT_GT(k, 0.0f);
        EXPECT_NEAR(d.x, w.dx * k, 1e-4f);
        EXPECT_NEAR(d.z, w.dz * k, 1e-4f);
    }
    EXPECT_EQ(game->ruleLightsPending, 0);
    // Once: lights changed afterwards stay as they are.
    KfVectorNNGL other = KfVectorDirection(1, 0, 0);
    // The 0.1 differs from the red of both table rows, so setting the lights again would be
    // noticed.
    pLightMgr->SetParallelLight(0, 0, 0.1f, 0.1f, 0.1f, &other, 1, 60.0f, -1, -1);
    game->Main();
    pLightMgr->GetParallelLight(0, 0, &r, &g, &b, &d);
    EXPECT_FLOAT_EQ(r, 0.1f);
    // The clean-up removes the killed light manager before the environment manager is taken down.
    pLightMgr->Kill();
    tasks.ExecCleanUp();
    if (ownEnv)
        EnvMgrExit();
}

TEST_F(Gun05Test, SetUpPlacesApplesAndCatchers)
{
    EXPECT_EQ(game->apples[14].state, APPLE_WAITING);
    // Six of the ten apples that start hidden; the count of 20 waiting ones below covers the rest.
    for (int i : {3, 0, 4, 13, 10, 19})
        EXPECT_EQ(game->apples[i].state, APPLE_HIDDEN) << i;
    int waiting = 0;
    for (int i = 0; i < GUN05_APPLE_NUM; i++) {
        const SDRAWSTATE& d = game->drawStates[i];
        waiting += game->apples[i].state == APPLE_WAITING;
        // The draw position is the table row plus the hanging offset. A shot later puts the apple
        // back on the bare row, so the two places must not be confused.
        EXPECT_FLOAT_EQ(d.position.x, CGunGame05::RanApple[i].x + 0.252f) << i;
        EXPECT_FLOAT_EQ(d.position.y, CGunGame05::RanApple[i].y + 2.563f) << i;
        EXPECT_FLOAT_EQ(d.position.z, -10.0f + 0.22f) << i;
        EXPECT_EQ(d.position.w, 1.0f);
        EXPECT_EQ(d.scale.x, 1.0f);
        EXPECT_EQ(d.scale.y, 1.0f);
        EXPECT_EQ(d.scale.z, 1.0f);
        // The tilt chosen is the swing's start: 0, 10 and 20 give -1820, 0, 1820.
        EXPECT_EQ(d.rotation.z, game->swingCount[i] * 182 - 1820) << i;
        EXPECT_GE(d.rotation.z, -1820);
        EXPECT_LE(d.rotation.z, 1820);
        EXPECT_FLOAT_EQ(game->apples[i].velocity.y, -0.5f);
        EXPECT_FLOAT_EQ(game->apples[i].hitRadius, 50.0f);
        EXPECT_FLOAT_EQ(game->apples[i].acceleration.y, -0.035f);
        // -1 means that no regrow timer is running; a landed or exploded apple gets 10.
        EXPECT_EQ(game->regrowTimer[i], -1);
    }
    EXPECT_EQ(waiting, 20);
    EXPECT_FLOAT_EQ(game->catcherPos[0].x, -14.0f);
    EXPECT_FLOAT_EQ(game->catcherPos[1].y, -23.5f);
    EXPECT_FLOAT_EQ(game->catcherPos[1].z, -6.0f);
    EXPECT_EQ(game->catcherRot[0].y, 0xc000);
    EXPECT_EQ(game->catcherRot[1].y, 0x4000);
    EXPECT_FLOAT_EQ(game->catcherBase[1].x, 16.0f);
    // Goes up by one with each refill of this half; the falling test below finds 11 after one
    // landing.
    EXPECT_EQ(game->refillCount[0], 10);

    // A second set-up releases the first arrays (the sanitizers see a leak
    // otherwise); zero apples make empty arrays.
    game->InitApple(0);
    // Even an empty set-up must leave an array, since null is the state after Clear.
    EXPECT_NE(game->apples, nullptr);
    game->InitApple(45);  // cut to the thirty anchor rows
    EXPECT_EQ(game->apples[29].state, APPLE_WAITING);
    // A larger count lets more rows be set up but does not change which apples start hidden.
    EXPECT_EQ(game->apples[19].state, APPLE_HIDDEN);
}

TEST_F(Gun05Test, WaitingApplesComeOutInNumberOrderEveryTwoFrames)
{
    std::vector<std::pair<int, int>> out;  // frame, apple
    // Sixty frames are enough: the highest number, 29, would come out at frame 58.
    for (int f = 1; f <= 60; f++) {
        // Remembering the size before the call ties each new creation to the frame that made it.
        const size_t before = rec.made.size();
        game->_mainReady();
        for (size_t k = before; k < rec.made.size(); k++)
            out.push_back({f, rec.made[k].id - 13051});
    }
    ASSERT_EQ(out.size(), 20u);
    int prev = -1;
    for (const auto& [frame, apple] : out) {
        // Apple n comes out at frame 2n, so apple 14 appears at frame 28. Hidden apples keep their
        // place in the count, which leaves a gap instead of moving the later ones forward.
        EXPECT_EQ(frame, 2 * apple);
        EXPECT_GT(apple, prev);
        prev = apple;
        EXPECT_EQ(game->apples[apple].state, APPLE_HANGING);
        const Fx* f = rec.last(13051 + apple);
        EXPECT_EQ(f->a, 1);
        EXPECT_EQ(f->b, 35);
    }
}

TEST_F(Gun05Test, ShotsHitTheLowestNumberedAppleOfTheHalfWithinReach)
{
    hangAll();
    // The halves meet between 680 and 681. The two apples are one unit apart, so only the half,
    // and not the distance, can decide which of them a shot at 680 or 681 hits.
    rec.screenX[9] = 680.0f, rec.screenY[9] = 300.0f;   // left half
    rec.screenX[15] = 681.0f, rec.screenY[15] = 300.0f; // right half
    rec.screenX[1] = 500.0f, rec.screenY[1] = 200.0f;
    rec.screenX[2] = 530.0f, rec.screenY[2] = 200.0f;
    struct Shot {
        float x, y;
        int hit;  // -1: none
    };
    // With a radius of 50: 515 is 15 units from both apple 1 and apple 2, so the lower number
    // wins; 560 is 60 from apple 1 but 30 from apple 2; 581 is 51 from apple 2 and misses.
    const Shot shots[] = {{680, 300, 9}, {681, 300, 15}, {515, 200, 1}, {560, 200, 2}, {581, 200, -1}};
    for (const Shot& s : shots) {
        // Brings back the apple dropped by the previous shot, so each row starts from thirty
        // hanging apples.
        hangAll();
        calls.clear();
        game->IsShootApple(KfVectorPoint(s.x, s.y, 0.0f), 1);
        for (int i = 0; i < GUN05_APPLE_NUM; i++)
            EXPECT_EQ(game->apples[i].state, i == s.hit ? APPLE_FALLING : APPLE_HANGING) << s.x << " apple " << i;
        EXPECT_EQ(seCount(403239), s.hit >= 0 ? 1 : 0);
        if (s.hit < 0)
            continue;
        const SAPPLE& a = game->apples[s.hit];
        const SDRAWSTATE& d = game->drawStates[s.hit];
        EXPECT_EQ(a.spin, -910);
        EXPECT_EQ(a.shooter, 1);
        EXPECT_EQ(a.velocity.x, 0.0f);
        // Set-up gave the apple a velocity of -0.5; a shot clears it, so the fall begins from
        // rest.
        EXPECT_EQ(a.velocity.y, 0.0f);
        EXPECT_FLOAT_EQ(d.position.x, CGunGame05::RanApple[s.hit].x);
        EXPECT_FLOAT_EQ(d.position.y, CGunGame05::RanApple[s.hit].y);
        const Fx* flash = rec.last(13109);
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->a, 30);
        EXPECT_FLOAT_EQ(flash->z, -7.0f);
        ASSERT_NE(rec.last(13207 + s.hit), nullptr);
        EXPECT_EQ(rec.last(13207 + s.hit)->a, 20);
    }
    // A miss inside the crown plays its sound; a falling apple is hit again
    // and starts anew from its anchor.
    calls.clear();
    // The nearest placed apple is number 15 at (681, 300), about 200 units away, so this can only
    // be a miss.
    game->IsShootApple(KfVectorPoint(700, 100, 0.0f), 0);
    EXPECT_EQ(seCount(403224), 1);
    hangAll();
    game->IsShootApple(KfVectorPoint(515, 200, 0.0f), 0);
    // The drawn apple is now below its row, and the projection above lowers its screen place by
    // ten units per unit of drop. It is still within reach of the same shot, which must bring it
    // back to the row and clear the speed.
    game->drawStates[1].position.y -= 1.0f;  // fallen a little
    game->apples[1].velocity.y = -3.0f;
    game->IsShootApple(KfVectorPoint(515, 200, 0.0f), 0);
    EXPECT_FLOAT_EQ(game->drawStates[1].position.y, CGunGame05::RanApple[1].y);
    EXPECT_EQ(game->apples[1].velocity.y, 0.0f);
    // A shot bomb explodes.
    hangAll();
    game->apples[2].bomb = 1;
    // The fuse still has time left, so the explosion comes from the shot and not from the timer.
    game->apples[2].fuseTimer = 5.0f;
    game->IsShootApple(KfVectorPoint(560, 200, 0.0f), 0);
    EXPECT_EQ(game->apples[2].state, APPLE_EXPLODING);
}

TEST_F(Gun05Test, TreeShotsPlayTheTrunkSoundAndStartTheLeavesOnce)
{
    game->IsShootTree(KfVectorPoint(700, 500, 0.0f));
    EXPECT_EQ(seCount(403227), 1);
    game->IsShootTree(KfVectorPoint(600, 500, 0.0f));
    // The count stays at one: a shot at the same height but 100 units further left adds no trunk
    // sound.
    EXPECT_EQ(seCount(403227), 1);
}

TEST_F(Gun05Test, AFallingAppleIntegratesGravityUntilItLands)
{
    // A scale other than 1 shows whether frame time enters both the speed and the position.
    setScale(1.5f);
    hangAll();
    game->phase = MG_LOOP;
    game->apples[4].state = APPLE_FALLING;
    game->apples[4].velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    float y = game->drawStates[4].position.y, v = 0.0f;
    int frames = 0;
    // The frame limit keeps a landing that never comes from hanging the test run.
    while (game->apples[4].state == APPLE_FALLING && frames < 1000) {
        // The game tests the height before it moves the apple, so an apple already at or below -23
        // lands in this update without another step. It may therefore come to rest a little lower
        // than -23.
        const bool landsNow = y <= -23.0f;
        game->Update();
        frames++;
        if (landsNow)
            break;
        // Speed first, then position with the new speed. In the first frame v becomes -0.035 * 1.5
        // = -0.0525 and y drops by 0.0525 * 1.5 = 0.07875; the other order would put every
        // position one step behind.
        v += -0.035f * 1.5f;
        y += v * 1.5f;
        EXPECT_FLOAT_EQ(game->drawStates[4].position.y, y) << frames;
    }
    EXPECT_EQ(game->apples[4].state, APPLE_LANDED);
    EXPECT_EQ(seCount(403223), 1);
    ASSERT_NE(rec.last(13050), nullptr);
    EXPECT_EQ(rec.last(13050)->a, 9);
    // Landing breaks player 0's combo; the refill wakes the next hidden
    // apple of the left half, and the landed apple's own timer is 10.
    game->combo[0] = 7;
    // Landing takes two updates: the first sets the state and plays sound and effect, this one
    // breaks the combo and refills the tree.
    game->Update();
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->regrowTimer[4], 10);
    EXPECT_EQ(game->refillCount[0], 11);
    // Every other apple hangs, so the search went round to apple 4 itself.
    EXPECT_EQ(game->apples[4].state, APPLE_WAITING);
}

TEST_F(Gun05Test, RefillWakesTheNextHiddenAppleOfTheHalf)
{
    // From the start the entries 11 on are hidden: 0, 4, 13, 10, then 3.
    game->apples[7].state = APPLE_LANDED;
    game->Update();
    EXPECT_EQ(game->apples[0].state, APPLE_WAITING);
    // The landed apple gets its own timer besides waking another one.
    EXPECT_EQ(game->regrowTimer[7], 10);
    // Both players: a landed apple at x > 0 breaks player 1's combo.
    game->playerMode = 2;
    game->combo[0] = 3;
    game->combo[1] = 4;
    game->apples[20].state = APPLE_LANDED;
    game->Update();
    // Apple 17 is the next hidden one of the right half; each half refills only from its own
    // apples.
    EXPECT_EQ(game->combo[0], 3);
    EXPECT_EQ(game->combo[1], 0);
    EXPECT_EQ(game->apples[17].state, APPLE_WAITING);
}

TEST_F(Gun05Test, HangingApplesSwingBetweenTheirBoundsReversingEveryTwentyFrames)
{
    hangAll();
    // Count and tilt belong together, as the set-up test shows: a count of 0 stands for -1820.
    game->swingCount[5] = 0;
    game->drawStates[5].rotation.z = -1820;
    int lo = 0, hi = 0, reversals = 0, prevSpeed = game->swingSpeed[5];
    for (int f = 1; f <= 100; f++) {
        game->Update();
        lo = std::min(lo, game->drawStates[5].rotation.z);
        hi = std::max(hi, game->drawStates[5].rotation.z);
        if (game->swingSpeed[5] != prevSpeed) {
            // Twenty frames of 182 cover the 3640 from one bound to the other exactly, so the tilt
            // meets the bound without overshooting. A hundred frames therefore make five
            // reversals.
            EXPECT_EQ(f % 20, 0) << f;
            reversals++;
            prevSpeed = game->swingSpeed[5];
        }
    }
    EXPECT_EQ(lo, -1820);
    EXPECT_EQ(hi, 1820);
    EXPECT_EQ(reversals, 5);
}

TEST_F(Gun05Test, SubPhaseFourMakesGoldenApplesAndBombsWithinTheirLimits)
{
    game->subPhase = 4;
    // Both generators are seeded, so the random choices of Regrow repeat from run to run.
    KfRandomSeed(12345);
    KfRandomSeedI(12345);
    // Golden apples are capped, bombs by the number alive: plain apples only.
    game->goldenCount = 100;
    // Together with the golden count of 100 this blocks both special kinds, although the sub-phase
    // would allow them.
    game->bombsAlive = 8;
    // The 200 calls go round the thirty apples, so each is regrown six or seven times.
    for (int k = 0; k < 200; k++)
        game->Regrow(k % 30, true);
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(game->apples[i].golden, 0);
        EXPECT_EQ(game->apples[i].bomb, 0);
    }
    // With room for bombs: never two in a row for one apple, only the first
    // three marked, each counted.
    game->bombsAlive = 0;
    int bombs = 0;
    bool lastWasBomb = false;
    for (int k = 0; k < 400; k++) {
        // These bombs never explode, so without this reset the number alive would soon reach its
        // limit and stop further bombs.
        game->bombsAlive = 0;
        game->Regrow(3, true);
        const bool bomb = game->apples[3].bomb != 0;
        EXPECT_FALSE(bomb && lastWasBomb) << k;
        if (bomb) {
            EXPECT_EQ(game->apples[3].fuseTimer, 1.0f);
            EXPECT_EQ(game->apples[3].bombLast, 1);
        }
        lastWasBomb = bomb;
        bombs += bomb;
    }
    EXPECT_GT(bombs, 0);
    // bombCount goes on counting every bomb, while the marks created stop at three.
    EXPECT_EQ(game->bombCount, bombs);
    EXPECT_EQ(rec.count(13113), 3);
    EXPECT_EQ(game->bombMarkCount, 3);
    EXPECT_EQ(rec.last(13113)->bank, GUN05_ACR_BANK);
    // The fuse has a sound slot of its own, apart from the game's base slot.
    EXPECT_TRUE(calls.started(game->fuseSeSlot, 403232));
    // Golden apples come when allowed.
    game->goldenCount = 0;
    int golden = 0;
    for (int k = 0; k < 100; k++) {
        game->Regrow(6, true);
        golden += game->apples[6].golden;
    }
    EXPECT_GT(golden, 0);
    // Each golden apple made is counted, which is what the cap tested above works on.
    EXPECT_EQ(game->goldenCount, golden);
}

TEST_F(Gun05Test, AHangingBombTicksFourTimesThenFallsAndStunsItsCatcher)
{
    hangAll();
    game->phase = MG_LOOP;
    // The reference stays good only as long as InitApple or Clear does not replace the array.
    SAPPLE& b = game->apples[20];
    b.bomb = 1;
    b.fuseTimer = 1.0f;
    int frames = 0;
    while (b.state == APPLE_HANGING && frames < 400) {
        game->Update();
        frames++;
    }
    EXPECT_EQ(seCount(403233), 4);
    // Four ticks in 240 frames: one every 60 frames before the bomb drops.
    EXPECT_EQ(frames, 240);
    // This bomb was marked by hand and not by Regrow, so it has to be entered in the number alive
    // before its landing takes it off again.
    game->bombsAlive = 1;
    while (b.state == APPLE_FALLING)
        game->Update();
    EXPECT_EQ(b.state, APPLE_LANDED);
    EXPECT_EQ(seCount(403234), 1);
    // A landing bomb starts entry 6 of this effect; the shot-like explosion in the next test
    // starts entry 7.
    EXPECT_EQ(rec.last(13202)->a, 6);
    game->Update();
    // The right catcher is stunned in the update after the landing, and the full 500 still stands
    // when that update ends.
    EXPECT_EQ(game->stunTimer[1], 500);
    EXPECT_EQ(game->stunTimer[0], 0);
    EXPECT_EQ(game->bombsAlive, 0);
    EXPECT_EQ(rec.count(13206), 1);
    EXPECT_EQ(seCount(403237), 1);
    EXPECT_EQ(game->shakeTimer, 20.0f);
    // A bomb landing on the left half stuns the left catcher with its own
    // effect and sound; one landing on a stunned catcher's half adds none.
    for (int k = 0; k < 2; k++) {
        game->apples[3].bomb = 1;
        game->apples[3].state = APPLE_LANDED;
        game->bombsAlive = 1;
        game->Update();
    }
    // The first round sets 500; the second finds the catcher stunned, does not start again, and
    // the timer only counts down to 499.
    EXPECT_EQ(game->stunTimer[0], 499) << "stunned once, then one frame down";
    EXPECT_EQ(rec.count(13205), 1);
    EXPECT_FLOAT_EQ(rec.last(13205)->x, game->catcherPos[0].x);
    EXPECT_EQ(seCount(403238), 1);
    EXPECT_EQ(seCount(403237), 1);
}

TEST_F(Gun05Test, AnExplosionReachesOnlyHangingApplesOfItsHalfWithin15Units)
{
    hangAll();
    // Apple 9 (-7.2, 20.9) explodes: 8 (-8.7, 16.3) and 12 (-8.3, 30.5) are
    // near; 0 (-38, 12) is far; 15 (9.2, 14.5) is near but in the other half.
    game->apples[9].state = APPLE_EXPLODING;
    // Different from the default player, so that apple 8 shows below that the shooter is handed on
    // to the apples an explosion brings down.
    game->apples[9].shooter = 1;
    game->apples[12].bomb = 1;
    game->apples[12].fuseTimer = 3.0f;
    game->apples[7].state = APPLE_WAITING;  // near, but not hanging
    // Long enough that apple 7 cannot come out by itself during the one update.
    game->regrowTimer[7] = 100;
    // At its own anchor apple 15 would be about 17.6 units away, beyond the 15. Placed one unit
    // from apple 9 it is well inside, so only belonging to the other half can spare it, and that
    // half does not follow the drawn position.
    game->drawStates[15].position = game->drawStates[9].position;
    game->drawStates[15].position.x += 1.0f;
    // One for apple 9 and one for bomb 12, which the first explosion sets off; each explosion
    // takes one away.
    game->bombsAlive = 2;
    game->Update();
    EXPECT_EQ(game->apples[8].state, APPLE_FALLING);
    EXPECT_EQ(game->apples[8].shooter, 1);
    EXPECT_EQ(game->apples[12].state, APPLE_WAITING);  // exploded later in the same update
    EXPECT_EQ(game->apples[0].state, APPLE_HANGING);
    EXPECT_EQ(game->apples[15].state, APPLE_HANGING);
    EXPECT_EQ(game->apples[7].state, APPLE_WAITING);
    EXPECT_EQ(game->apples[9].state, APPLE_WAITING);
    EXPECT_EQ(game->regrowTimer[9], 10);
    EXPECT_EQ(game->bombsAlive, 0);
    EXPECT_EQ(seCount(403234), 2);
    EXPECT_EQ(rec.last(13202)->a, 7);
}

TEST_F(Gun05Test, SubPhasesChangeAtTheGaugeThresholdsAndMoveTheCatchersOnce)
{
    game->phase = MG_LOOP;
    game->gauge[0] = 0.3f;
    game->gauge[1] = 0.5f;  // 0.8: past both one-player thresholds at once
    game->_subPhases();
    EXPECT_EQ(game->subPhase, 4);
    // The left base goes from -14 to -16 and the right from 16 to 20. Passing both thresholds in
    // one call must still move them a single time, and so must a repeated call.
    EXPECT_FLOAT_EQ(game->catcherBase[0].x, -16.0f);
    EXPECT_FLOAT_EQ(game->catcherBase[1].x, 20.0f);
    game->_subPhases();
    EXPECT_EQ(game->subPhase, 4);
    EXPECT_FLOAT_EQ(game->catcherBase[0].x, -16.0f);

    struct Row {
        int mode;
        float sum;
        int sub;
    };
    // Most rows stand just beside a threshold. For one player 0.594 stays in 0 and 0.595 gives 2;
    // for two players 0.49 is still 2 and 0.491 gives 4.
    const Row rows[] = {{0, 0.594f, 0}, {0, 0.595f, 2}, {0, 0.745f, 2}, {1, 0.75f, 4},
                        {2, 0.189f, 0}, {2, 0.19f, 2},  {2, 0.49f, 2},  {2, 0.491f, 4}};
    for (const Row& r : rows) {
        game->Init();
        game->subPhase = 0;
        game->playerMode = int8_t(r.mode);
        // The whole sum goes into one gauge, since only the total of the two decides.
        game->gauge[0] = r.sum;
        game->gauge[1] = 0.0f;
        game->_subPhases();
        EXPECT_EQ(game->subPhase, r.sub) << r.mode << " " << r.sum;
    }
}

TEST_F(Gun05Test, TimeSoundsPlayOnceBelow1735AndOnEveryWholeSecond)
{
    game->phase = MG_LOOP;
    float t = 1740.0f;
    for (int f = 0; f < 130; f++) {
        // _mainLoop is called directly, so the test has to advance both the previous and the
        // current time itself.
        game->timeLeftPrev = t;
        t -= 1.0f;
        game->timeLeft = t;
        game->_mainLoop();
    }
    EXPECT_EQ(seCount(403228), 1);
    EXPECT_EQ(seCount(403229), 1);
    // 1740 down to 1610 passes whole seconds at 1740, 1680 and 1620.
    EXPECT_EQ(seCount(403231), 3);
}

TEST_F(Gun05Test, CatcherStepsScaleWithLevelAndFrameTime)
{
    struct Row {
        int level;
        float scale;
        int state;
        float left, right;
    };
    // Level 15 adds 0.5 and level 8 adds 0.2. At scale 2 the left catcher walks (1 + 0.5) * 2 =
    // 3.0 per frame, but the right one 1 * 2 + 0.5 = 2.5.
    const Row rows[] = {
        {0, 1.0f, CATCHER_IDLE, 1.0f, 0.75f},
        {15, 1.0f, CATCHER_IDLE, 1.5f, 1.25f},
        {0, 2.0f, CATCHER_WALK, 2.0f, 2.0f},
        {15, 2.0f, CATCHER_WALK, 3.0f, 2.5f},  // the right one's speed-up is not scaled
        {8, 2.0f, CATCHER_EARLY_WALK, 2.4f, 2.2f},
    };
    for (const Row& r : rows) {
        setScale(r.scale);
        game->level = int8_t(r.level);
        game->catcherState[0] = game->catcherState[1] = r.state;
        // Starting from frame 0 makes the frame after one call equal to the step itself.
        game->catcherFrame[0] = game->catcherFrame[1] = 0.0f;
        game->MotionControl();
        EXPECT_FLOAT_EQ(game->catcherFrame[0], r.left) << r.level << " " << r.state;
        EXPECT_FLOAT_EQ(game->catcherFrame[1], r.right) << r.level << " " << r.state;
    }
    // The base moved by a sub-phase change shows at the next copy.
    game->catcherBase[1].x += 4.0f;
    game->MotionControl();
    // 16 from the set-up plus the 4 just added.
    EXPECT_FLOAT_EQ(game->catcherPos[1].x, 20.0f);
}

TEST_F(Gun05Test, AStunInAnEarlyWalkFreezesTheCatcherUntilTheTimerRunsOut)
{
    game->catcherState[0] = CATCHER_EARLY_WALK;
    // MotionControl leaves the timer alone here and Update counts it down, so three rounds of both
    // use it up.
    game->stunTimer[0] = 3;
    game->catcherFrame[0] = 5.0f;
    for (int f = 0; f < 3; f++) {
        game->MotionControl();
        EXPECT_EQ(game->catcherFrame[0], 5.0f);
        game->Update();
    }
    EXPECT_EQ(game->stunTimer[0], 0);
    // The look is changed only by a stun that plays its stun model, not by this frozen walk.
    EXPECT_EQ(game->swapped[0], 0);
    game->MotionControl();
    EXPECT_EQ(game->catcherFrame[0], 6.0f);
}

TEST_F(Gun05Test, TheFailurePhaseDropsApplesInOrderAndHoldsWaitingOnes)
{
    hangAll();
    game->phase = MG_FAILED;
    game->apples[3].state = APPLE_WAITING;
    // Would run out within the 40 frames; the failure phase must raise it to 180 so that no new
    // apple appears while the others fall.
    game->regrowTimer[3] = 5;
    std::vector<int> dropped;
    for (int f = 1; f <= 40; f++) {
        std::vector<int> before;
        for (int i = 0; i < 30; i++)
            before.push_back(game->apples[i].state);
        game->_mainEnd(false);
        for (int i = 0; i < 30; i++)
            if (before[i] == APPLE_HANGING && game->apples[i].state != APPLE_HANGING)
                dropped.push_back(f * 100 + i);
        if (f == 1) {
            EXPECT_EQ(seCount(403230), 1);
            EXPECT_FLOAT_EQ(volumeOf(403230), 5.0f);
            EXPECT_EQ(rec.count(13201), 1);
            EXPECT_FLOAT_EQ(rec.last(13201)->y, -27.0f);
        }
    }
    EXPECT_EQ(seCount(403230), 1);
    EXPECT_EQ(game->regrowTimer[3], 180);
    EXPECT_EQ(game->apples[3].state, APPLE_WAITING);
    ASSERT_GE(dropped.size(), 2u);
    // Frame times 100 plus the number: apple 0 drops in frame 30 and apple 1 in frame 31, one
    // apple per frame.
    EXPECT_EQ(dropped[0], 30 * 100 + 0);
    EXPECT_EQ(dropped[1], 31 * 100 + 1);
    EXPECT_EQ(game->catcherRot[0].y, 0);
    EXPECT_EQ(game->catcherRot[1].y, 0);
    // The loop ends ten frames after the first drop, before an apple has reached the ground.
    EXPECT_EQ(seCount(403223), 0);
}

TEST_F(Gun05Test, ClearIsSafeTwiceAndTheDestructorFreesTheFuseSlot)
{
    const int slot = game->fuseSeSlot, baseSlot = game->seSlot;
    ASSERT_GE(slot, 0);
    ASSERT_NE(slot, baseSlot);
    // This reservation is kept for the rest of the test, so neither of the two slots taken at the
    // end can be this one.
    EXPECT_NE(pSoundMgr->ReserveSeSlot(), slot);
    game->Clear();
    game->Clear();
    EXPECT_EQ(game->apples, nullptr);
    EXPECT_GE(calls.killAlls, 2);
    game->Kill();
    // Keeps TearDown from killing the game a second time.
    game = nullptr;
    // The destructor runs in this clean-up, and only then is the fuse slot given back.
    tasks.ExecCleanUp();
    // Both the base's slot and the fuse slot are free again.
    const int a = pSoundMgr->ReserveSeSlot(), b = pSoundMgr->ReserveSeSlot();
    EXPECT_TRUE((a == slot && b == baseSlot) || (a == baseSlot && b == slot)) << a << " " << b;
}

TEST_F(Gun05Test, TheInstallRegistersTheGameForNumberFour)
{
    GunGame05_InstallHooks();
    // A second game beside the fixture's own; it is not stored in game, so the test has to kill it
    // itself.
    CMiniGame* g = MiniGame_New(root, GUN05_GAME_NO, 1, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(dynamic_cast<CGunGame05*>(g), nullptr);
    g->Kill();
}

// ---------------------------------------------------------------------------
// Over banks 72, 73 and 58 written by the tests, loaded by the game.

class Gun05BankTest : public Gun05Test {
protected:
    void SetUp() override
    {
        Gun05Test::SetUp();
        if (HasFatalFailure())
            return;
        const std::pair<int, std::vector<uint8_t>> banks[] = {
            {GUN05_BANK, gun05test::bank72()}, {GUN05_ACR_BANK, gun05test::bank73()}, {GUN05_MARK_BANK, gun05test::bank58()}};
        for (const auto& b : banks) {
            // Frees the bank first in case it is already loaded, so that the entry request below
            // reads the file written here. The requests are queued, and Flush carries them out
            // before the next step relies on them.
            g_pJobMgr->ReqFreeDataBank(b.first, 0);
            g_pJobMgr->Flush();
            dir_.write(std::string(DataBankTypeTable[b.first].name) + ".bnk", b.second.data(), b.second.size());
            g_pJobMgr->ReqEntryDataBank(b.first, 0, 0);
            g_pJobMgr->Flush();
            // The bank must be in before Load, which takes its models and motions from it.
            ASSERT_EQ(DataMgr_IsLoadDataBank(b.first), 1) << b.first;
        }
        game->Load();
        for (int c = 0; c < 2; c++) {
            ASSERT_NE(game->catcher[c], nullptr) << c;
            for (HyMotion* m : game->catcherMotion[c])
                ASSERT_NE(m, nullptr) << c;
        }
    }
    void TearDown() override
    {
        // The models are given up before the banks they were loaded from are freed; the base
        // TearDown kills the game only afterwards.
        if (game)
            game->Clear();
        for (int bank : {int(GUN05_BANK), int(GUN05_ACR_BANK), int(GUN05_MARK_BANK)})
            g_pJobMgr->ReqFreeDataBank(bank, 0);
        g_pJobMgr->Flush();
        Gun05Test::TearDown();
    }
    // Frames of the catchers until catcher c's state changes (the other one
    // held still by a stun in an early walk); the frames run, and the frame
    // last set on its model before the change.
    int untilStateChanges(int c, float* lastSet = nullptr, int limit = 200)
    {
        const int other = 1 - c;
        const int otherState = game->catcherState[other];
        // An early walk with the stun timer running freezes this catcher completely, as the stun
        // test above shows, so only catcher c moves.
        game->catcherState[other] = CATCHER_EARLY_WALK;
        game->stunTimer[other] = 1000;
        const int state = game->catcherState[c];
        int n = 0;
        while (game->catcherState[c] == state && n < limit) {
            // Read before the step, so after the loop it holds the frame the model had when the
            // state changed.
            if (lastSet)
                *lastSet = game->catcher[c]->GetDrawState().frame;
            game->MotionControl();
            n++;
        }
        game->catcherState[other] = otherState;
        game->stunTimer[other] = 0;
        return n;
    }
};

// The root node's x is read before the step sets the new frame on the model,
// so a walk carries the catcher as far as the pose of its last frame set.
TEST_F(Gun05BankTest, AWalkEndsWithTheRootAsTheNewBaseAndTheFacingTurned)
{
    const float idleStep[2] = {1.0f, 0.75f};
    // The two values are half a turn apart and swapped between the catchers, since they start
    // facing each other's way.
    const int32_t facing[2][2] = {{0x4000, 0xc000}, {0xc000, 0x4000}};
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(c);
        // The previous catcher's pass left this at 2, which would start with the long walk.
        game->subPhase = 0;
        const float base0 = game->catcherBase[c].x;
        // Stage 1: idle to its end, then the early walk.
        EXPECT_EQ(untilStateChanges(c), int(std::ceil(gun05test::kIdleEnd / idleStep[c])));
        EXPECT_EQ(game->catcherState[c], CATCHER_EARLY_WALK);
        EXPECT_EQ(game->catcherBase[c].x, base0) << "the idle motion stands still";
        float last = 0.0f;
        EXPECT_EQ(untilStateChanges(c, &last), int(gun05test::kEarlyEnd));
        EXPECT_EQ(game->catcherState[c], CATCHER_IDLE);
        const float d1 = game->catcherBase[c].x - base0;
        EXPECT_NEAR(std::fabs(d1), gun05test::kEarlyDistance * last / gun05test::kEarlyEnd, 1e-3f);
        // Without this a catcher that did not move, with last still 0, would pass the distance
        // check.
        EXPECT_GT(std::fabs(d1), 2.5f);
        EXPECT_EQ(game->catcherRot[c].y, facing[c][0]);
        EXPECT_EQ(game->catcherFacing[c], 1);
        EXPECT_EQ(game->catcherPos[c].x, game->catcherBase[c].x);
        // Later stages walk the full way, back the other side.
        game->subPhase = 2;
        // First to the end of the idle motion; the walk itself is run by the second call.
        untilStateChanges(c);
        EXPECT_EQ(game->catcherState[c], CATCHER_WALK);
        const float base1 = game->catcherBase[c].x;
        untilStateChanges(c, &last);
        const float d2 = game->catcherBase[c].x - base1;
        EXPECT_NEAR(std::fabs(d2), gun05test::kWalkDistance * last / gun05test::kWalkEnd, 1e-3f);
        EXPECT_GT(std::fabs(d2), 5.0f);
        EXPECT_LT(d1 * d2, 0.0f) << "the turned catcher walks back";
        EXPECT_EQ(game->catcherRot[c].y, facing[c][1]);
        EXPECT_EQ(game->catcherFacing[c], 0);
    }
}

TEST_F(Gun05BankTest, AStunPlaysTheStunModelToItsEndAndSwapsTheLookOnlyTheFirstTime)
{
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(c);
        // The node count tells the two looks apart: 18 at first, 19 after the change.
        ASSERT_EQ(game->catcher[c]->GetNodeCount(), 18);
        HyObject3D* basket = game->basket[c];
        game->catcherState[c] = c == 0 ? CATCHER_IDLE : CATCHER_WALK;
        game->catcherFrame[c] = 2.0f;
        game->stunTimer[c] = 500;
        int frames = 0;
        while (game->stunTimer[c] > 0 && frames < 100) {
            game->MotionControl();
            frames++;
            // In the frame that ends the stun the look is swapped, so the frame is compared only
            // while the stun lasts.
            if (game->stunTimer[c] > 0) {
                EXPECT_EQ(game->catcherFrame[c], 2.0f) << "the catcher's own motion stands still";
            }
        }
        // The stun ends with its motion and not with the 500 of the timer, which is cleared at
        // that point.
        EXPECT_EQ(frames, int(gun05test::kStunEnd)) << "the stun model's motion plays to its end";
        EXPECT_EQ(game->swapped[c], 1);
        ASSERT_NE(game->catcher[c], nullptr);
        EXPECT_EQ(game->catcher[c]->GetNodeCount(), 19) << "catcher 68 or 66";
        EXPECT_NE(game->basket[c], basket);
        EXPECT_EQ(game->headSmoke != nullptr, true) << "the left catcher's head smoke";
        // A second stun plays out but keeps the look.
        HyObject3D* look = game->catcher[c];
        game->stunTimer[c] = 500;
        // The first stun left the model at its last frame, so it is wound back to give the second
        // one something to play.
        game->stunModel[c].model->SetFrameMotion(0.0f);
        for (int f = 0; f < 100 && game->stunTimer[c] > 0; f++)
            game->MotionControl();
        EXPECT_EQ(game->stunTimer[c], 0);
        EXPECT_EQ(game->catcher[c], look);
    }
}

TEST_F(Gun05BankTest, TheEndPhasesTurnTheCatchersAndHoldTheirLastPoses)
{
    const struct {
        bool success;
        float end;
        float hold[2];
    } rows[] = {{true, gun05test::kSuccessEnd, {1.0f, 1.0f}}, {false, gun05test::kFailureEnd, {5.0f, 3.0f}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.success);
        // Lets the second row start its end motion afresh after the first has played.
        game->endStarted[0] = game->endStarted[1] = 0;
        game->catcherRot[0].y = 0xc000;
        game->catcherRot[1].y = 0x4000;
        game->phase = r.success ? MG_SUCCESS : MG_FAILED;
        for (int f = 0; f < 100; f++)
            game->_mainEnd(r.success);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(game->catcherRot[c].y, 0) << "facing the players";
            EXPECT_EQ(game->catcher[c]->GetDrawState().motion, game->catcherMotion[c][r.success ? 4 : 5]);
            // The pose is held short of the end: one frame for success, and for failure five
            // frames for the left catcher and three for the right.
            EXPECT_EQ(game->catcherFrame[c], r.end - r.hold[c]) << c;
            EXPECT_EQ(game->catcher[c]->GetDrawState().frame, r.end - r.hold[c]) << c;
        }
    }
    // CLOSE plays them on to their last frame and holds it there.
    game->phase = MG_CLOSE;
    for (int f = 0; f < 20; f++)
        game->Main();
    // The failure row ran last, so its motion is the one that CLOSE finishes.
    for (int c = 0; c < 2; c++)
        EXPECT_EQ(game->catcher[c]->GetDrawState().frame, gun05test::kFailureEnd) << c;
}

// The bomb, golden-apple and failure effects in a real effect-player
// manager's slots, from the packages of the written banks.
TEST_F(Gun05BankTest, BombGoldenAndFailureEffectsLiveAndDieInTheManagersSlots)
{
    // Takes the recorder away, so the effects reach the real manager and its slots.
    Gun5_SetCalls(nullptr);
    ASSERT_NE(new_AcrPlayMgr(root), nullptr);
    auto alive = [](int id) { return AcrPlyMgr_IsAliveTheID(id) == 1; };
    hangAll();
    game->phase = MG_LOOP;
    game->subPhase = 4;
    KfRandomSeed(99);
    // Regrowths until apple 3 is a bomb and apple 20 golden.
    for (int k = 0; k < 200 && !game->apples[3].bomb; k++) {
        game->bombsAlive = 0;
        // Clears the rule against two bombs in a row, as the line above clears the limit, so that
        // only the random choice decides.
        game->apples[3].bombLast = 0;
        game->Regrow(3, true);
    }
    ASSERT_EQ(game->apples[3].bomb, 1);
    EXPECT_TRUE(alive(13110 + 3)) << "the mark from bank 73";
    EXPECT_TRUE(alive(13171 + 3)) << "the fuse";
    for (int k = 0; k < 200 && !game->apples[20].golden; k++)
        game->Regrow(20, true);
    ASSERT_EQ(game->apples[20].golden, 1);
    EXPECT_TRUE(alive(13140 + 20)) << "the glow";
    // The bomb shot: mark and fuse die, the explosion starts.
    game->apples[3].state = APPLE_EXPLODING;
    game->Update();
    EXPECT_FALSE(alive(13110 + 3));
    EXPECT_FALSE(alive(13171 + 3));
    EXPECT_TRUE(alive(13202));
    // The golden apple lands: its glow dies, the landing effect starts.
    game->apples[20].state = APPLE_FALLING;
    // Exactly at the landing height, so the next update lands the apple without moving it.
    game->drawStates[20].position.y = -23.0f;
    game->Update();
    EXPECT_FALSE(alive(13140 + 20));
    EXPECT_TRUE(alive(13050));
    // A bomb landing on the right half: the right catcher's stun mark.
    game->apples[25].bomb = 1;
    // Set straight to landed, so the update goes directly to the stun of the right half.
    game->apples[25].state = APPLE_LANDED;
    game->Update();
    EXPECT_TRUE(alive(13206));
    EXPECT_FALSE(alive(13205));
    // The failure's first frame.
    game->phase = MG_FAILED;
    game->_mainEnd(false);
    EXPECT_TRUE(alive(13201));
}

TEST_F(Gun05BankTest, ClearHandsEveryModelCopyToTheObjectManagerButNotTheLamps)
{
    // Counts only models that exist, so a copy that Load failed to make shows as a wrong total
    // below and not as a crash.
    int copies = 0;
    auto count = [&](HyObject3D* m) { copies += m != nullptr; };
    count(game->successModel.model);
    count(game->openingModel.model);
    for (Gun5Anim* a : {&game->nearA2, &game->near4, &game->near0, &game->nearB2})
        count(a->model);
    for (HyObject3D* m : game->appleModel)
        count(m);
    for (HyObject3D* m : game->bombModel)
        count(m);
    for (HyObject3D* m : game->far)
        count(m);
    count(game->catchMarker);
    for (Gun5Anim& r : game->reactionModel)
        count(r.model);
    for (int c = 0; c < 2; c++) {
        count(game->catcher[c]);
        count(game->basket[c]);
        count(game->stunModel[c].model);
    }
    // Thirty in the order counted above; the last 6 are catcher, basket and stun model for each of
    // the two catchers.
    ASSERT_EQ(copies, 1 + 1 + 4 + 4 + 5 + 3 + 1 + 5 + 6) << "every copy Load makes";
    HyObject3D* lamp = game->lampModel[0];
    ASSERT_NE(lamp, nullptr);
    // The manager's count runs on across tests, so only the difference to this value means
    // something.
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    game->Clear();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + unsigned(copies));
    EXPECT_EQ(game->catcher[0], nullptr);
    EXPECT_EQ(game->lampModel[0], nullptr);
    // The pointer kept from before Clear must still be what the bank hands out, since the game
    // only borrowed the lamp.
    EXPECT_EQ(lamp, DataMgr_GetObject3D(GUN05_BANK, 15)) << "the bank's own lamp stays";
    game->Clear();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + unsigned(copies)) << "nothing twice";
}

}  // namespace
