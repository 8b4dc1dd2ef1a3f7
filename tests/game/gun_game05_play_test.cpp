// The apple-tree game made by the game manager over banks 72, 73 and 58
// written by the tests and played frame by frame with the simulated
// cabinet: render layer 5's camera stands at (0, 0, 80) looking down -z
// (the game's own sub-phase 0 view), so every apple's place on the
// 1360 x 768 screen is known; the game projects and takes aim rays through
// its own outlets, and its effect players live in a real effect-player
// manager's slots. Catchers whose basket node stands 20 units above them
// (and, in one bank, whose head node stands under a falling apple) show the
// catch, the head bounce and the scoring frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/hud/game_ui.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_screen.h"
#include "tests/game/gun_aim.h"
#include "tests/game/gun_game05_banks.h"
#include "tests/game/minigame_fixture.h"

namespace {

using gmtest::SW_START;
using gmtest::SW_TRIGGER;

constexpr float kCamZ = 80.0f;
constexpr float kBasketHeight = 20.0f;  // node 11 above the catcher

// Bank 72 with catchers that stand still (walks of length 0) with their
// basket node 20 above them. With a head height the left catcher's head
// node stands that high above it and the basket node 5 aside (a bounced
// apple leaves the head for the basket); without, the head node is at its
// feet, out of every apple's reach.
std::vector<uint8_t> playBank(float headY)
{
    std::map<int, NNS_VEC3> nodes = {{11, {0, kBasketHeight, 0}}};
    if (headY != 0.0f) {
        nodes[17] = {0, headY, 0};
        nodes[11] = {5, kBasketHeight, 5};
    }
    const std::vector<uint8_t> catcher = gun05test::placedModel(19, nodes), basket = gun05test::placedModel(2, {});
    return gun05test::bank72({{67, catcher}, {61, catcher}, {50, basket}, {48, basket}}, 0.0f, 0.0f);
}

class Gun05PlayTest : public gunaim::AimTest<mgtest::MiniGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBanks(0.0f);
        ASSERT_NE(new_AcrPlayMgr(root), nullptr);
        if (pCamCtrlMgr == nullptr)
            new_CamCtrlMgr(root);
        ASSERT_NE(pCamCtrlMgr, nullptr);
        pCamCtrlMgr->currentCamera = layer_->m_camera;
        look(0.0f);
        Gun5_SetCalls(nullptr);
        GunGame05_InstallHooks();
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        AimTest::TearDown();
    }
    void writeBanks(float headY)
    {
        const std::pair<int, std::vector<uint8_t>> banks[] = {{GUN05_BANK, playBank(headY)},
                                                             {GUN05_ACR_BANK, gun05test::bank73()},
                                                             {GUN05_MARK_BANK, gun05test::bank58()}};
        for (const auto& b : banks)
            dir_.write(std::string(DataBankTypeTable[b.first].name) + ".bnk", b.second.data(), b.second.size());
    }
    // The camera at (x, 0, 80) looking straight down -z.
    void look(float x) { pose(KfVectorPoint(x, 0.0f, kCamZ), KfVectorPoint(x, 0.0f, 0.0f), KfVectorDirection(0, 1, 0)); }
    // Where a world point shows on the 1360 x 768 screen, by the pinhole of
    // the camera's field of view (45 degrees high) and the screen's centre.
    KfVectorNNGL screenOf(const KfVectorNNGL& p) const
    {
        KfVectorNNGL eye;
        layer_->m_camera->GetPosition(&eye);
        HyScreen* s = layer_->m_screen;
        const float w = s->GetWidth(), h = s->GetHeight();
        float cx = 0.0f, cy = 0.0f;
        s->GetCenter(&cx, &cy);
        const float focal = (h / 2.0f) / std::tan(3.14159265f / 8.0f);
        const float depth = eye.z - p.z;
        const float sx = cx + (p.x - eye.x) * focal / depth, sy = cy - (p.y - eye.y) * focal / depth;
        return KfVectorPoint(sx * 1360.0f / w, sy * 768.0f / h, 0.0f);
    }
    static KfVectorNNGL anchor(int i) { return CGunGame05::RanApple[i]; }

    CGunGame05* g4() const { return pGameMgr ? dynamic_cast<CGunGame05*>(pGameMgr->miniGame) : nullptr; }
    void tick()
    {
        frameWith([this] { return g4(); });
    }
    // The game entered with the sides at the level and run to its first
    // play frame; the frames (counted from the first ready frame) on which
    // each appearance effect came alive.
    void enter(bool p0, bool p1, std::map<int, int>* appeared = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = GUN05_GAME_NO;
        gm()->level = 0;
        gm()->EnterMiniGame();
        ASSERT_NE(g4(), nullptr);
        int readyFrames = 0;
        for (int i = 0; i < 3000 && g4() && g4()->phase != MG_LOOP; i++) {
            if (g4()->phase == MG_RULE) {
                button(p0 ? 0 : 1, SW_START, true);
                tick();
                button(p0 ? 0 : 1, SW_START, false);
            }
            const bool ready = g4()->phase == MG_READY || g4()->phase == MG_RETRYBONUS;
            tick();
            readyFrames += ready;
            if (appeared && ready)
                for (int n = 0; n < GUN05_APPLE_NUM; n++)
                    if (alive(13051 + n) && !appeared->count(n))
                        (*appeared)[n] = readyFrames;
        }
        ASSERT_NE(g4(), nullptr);
        ASSERT_EQ(g4()->phase, MG_LOOP);
        calls.clear();
    }
    // Aim at the screen place (the cabinet's gun steps are 1360 / 255 wide
    // and 768 / 255 high), then a trigger press and its release.
    void shoot(int player, float x, float y)
    {
        aim(player, x, y);
        button(player, SW_TRIGGER, true);
        tick();
        button(player, SW_TRIGGER, false);
        tick();
    }
    static bool alive(int id) { return AcrPlyMgr_IsAliveTheID(id) == 1; }
    static int live(int id)
    {
        int n = 0;
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            n += p != nullptr && p->param.id == id && !p->IsKilled() ? 1 : 0;
        return n;
    }
    static const CAcrPlayBase* player(int id)
    {
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            if (p != nullptr && p->param.id == id && !p->IsKilled())
                return p;
        return nullptr;
    }
    float volumeOf(int id) const
    {
        for (const mgtest::Calls::Se& s : calls.se)
            if (s.id == id)
                return s.volume;
        return -1.0f;
    }
};

TEST_F(Gun05PlayTest, TheWaitingApplesComeOutInNumberOrderWithTheirEffectsInTheManagersSlots)
{
    std::map<int, int> appeared;
    ASSERT_NO_FATAL_FAILURE(enter(true, false, &appeared));
    CGunGame05* g = g4();
    ASSERT_EQ(appeared.size(), 20u);
    int prev = -1, prevFrame = 0;
    for (const auto& [n, frame] : appeared) {
        SCOPED_TRACE(n);
        EXPECT_EQ(g->apples[n].state, APPLE_HANGING);
        EXPECT_EQ(live(13051 + n), 1);
        if (prev >= 0) {
            EXPECT_EQ(frame - prevFrame, 2 * (n - prev)) << "apple n on the frame the count reaches 2n";
        }
        prev = n;
        prevFrame = frame;
    }
    for (int n : {0, 3, 4, 10, 13, 17, 19, 21, 22, 27})
        EXPECT_FALSE(alive(13051 + n)) << n;
}

TEST_F(Gun05PlayTest, ShotsAtScreenPlacesHitTheLowestNumberedAppleOfTheirHalf)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false));
    CGunGame05* g = g4();
    // The game's projection is the camera's pinhole.
    for (int i : {1, 6, 15, 24}) {
        KfVectorNNGL out;
        const KfVectorNNGL a = anchor(i);
        ASSERT_TRUE(GameUI_ProjectToLayout(&a, &out));
        EXPECT_NEAR(out.x, screenOf(a).x, 0.5f) << i;
        EXPECT_NEAR(out.y, screenOf(a).y, 0.5f) << i;
    }
    // A shot whose aim ray passes through the crown point starts the leaves
    // at the ray's point nearest the crown.
    const KfVectorNNGL crown = KfVectorPoint(0.0f, 20.0f, -10.0f);
    ASSERT_FALSE(alive(13170));
    ASSERT_NO_FATAL_FAILURE(aimAt(0, crown, 1.0f));
    button(0, SW_TRIGGER, true);
    tick();
    button(0, SW_TRIGGER, false);
    tick();
    ASSERT_EQ(live(13170), 1);
    const CAcrPlayBase* leaves = player(13170);
    EXPECT_LT(std::hypot(leaves->position.x - crown.x, leaves->position.y - crown.y, leaves->position.z - crown.z),
              1.0f);

    // Between apples 6 and 7 (both hanging, both within 50): apple 6 only.
    const KfVectorNNGL s6 = screenOf(anchor(6)), s7 = screenOf(anchor(7));
    ASSERT_LT(std::fabs(s6.x - s7.x), 50.0f);
    ASSERT_LT(std::fabs(s6.y - s7.y), 50.0f);
    ASSERT_EQ(g->apples[7].state, APPLE_HANGING);
    shoot(0, (s6.x + s7.x) / 2.0f, (s6.y + s7.y) / 2.0f);
    EXPECT_EQ(g->apples[6].state, APPLE_FALLING);
    EXPECT_EQ(g->apples[7].state, APPLE_HANGING);
    EXPECT_EQ(g->apples[6].spin, -910);
    EXPECT_TRUE(calls.played(403239));
    EXPECT_EQ(live(13109), 1);
    EXPECT_EQ(live(13207 + 6), 1);
    ASSERT_NE(player(13109), nullptr);
    EXPECT_FLOAT_EQ(player(13109)->position.z, anchor(6).z + 3.0f) << "the flash at the anchor, 3 nearer";
    EXPECT_FLOAT_EQ(player(13109)->position.x, anchor(6).x);

    // The camera over apple 15 (right half, at the screen's middle): the
    // gun step just left of the middle tests the left half only and misses
    // inside the crown; the next step right hits it.
    look(anchor(15).x);
    const KfVectorNNGL s15 = screenOf(anchor(15));
    ASSERT_FLOAT_EQ(s15.x, 680.0f);
    float leftOfMiddle = 0.0f, rightOfMiddle = 0.0f, unused = 0.0f;
    CsGunToLayout(127.0f, 0.0f, &leftOfMiddle, &unused);
    CsGunToLayout(128.0f, 0.0f, &rightOfMiddle, &unused);
    ASSERT_LT(leftOfMiddle, 680.0f);
    ASSERT_GT(rightOfMiddle, 680.0f);
    calls.clear();
    shoot(0, leftOfMiddle, s15.y);
    EXPECT_EQ(g->apples[15].state, APPLE_HANGING);
    EXPECT_TRUE(calls.played(403224)) << "a miss inside the crown";
    EXPECT_FALSE(calls.played(403239));
    shoot(0, rightOfMiddle, s15.y);
    EXPECT_EQ(g->apples[15].state, APPLE_FALLING);
    EXPECT_EQ(live(13207 + 15), 1);
    EXPECT_EQ(live(13109), 1) << "the flash killed before it starts again";

    // The trunk: its sound; a miss below the crown is silent.
    look(0.0f);
    calls.clear();
    shoot(0, 680.0f, 500.0f);
    EXPECT_TRUE(calls.played(403227));
    EXPECT_FALSE(calls.played(403224));

    EXPECT_EQ(live(13170), 1) << "the leaves start once while they play";

    // The apples shot fall frame by frame and land beside the baskets.
    int frames = 0;
    while (g4() == g && (g->apples[6].state == APPLE_FALLING || g->apples[15].state == APPLE_FALLING) &&
           frames < 400) {
        tick();
        frames++;
    }
    EXPECT_LT(frames, 400);
    EXPECT_EQ(live(13050), 1);
    EXPECT_TRUE(calls.played(403223));
}

// An apple shot over a catcher falls into its basket frame by frame: the
// credited player's share grows by the apple's value with its star kind,
// the shooter's combo grows, and the next frame the apple goes hidden and
// one reaction plays.
TEST_F(Gun05PlayTest, ShotApplesAreCaughtAndScoreFrameByFrame)
{
    struct Case {
        const char* what;
        bool both;
        int shooter, apple;
        float aimDx;  // the aim beside the apple's place, clear of its neighbours
        bool golden;
        float headY;  // the left catcher's head node
        int credited;
        float value;
        int star, sound;
    };
    const Case cases[] = {
        {"player 2's shot caught on the left with both playing", true, 1, 6, 0.0f, false, 0.0f, 0, 1 / 40.f, 1,
         403225},
        {"one player's golden apple caught on the right", false, 0, 24, 20.0f, true, 0.0f, 0, 3 / 50.f, 3, 403235},
        {"one player's apple off the left head into the basket", false, 0, 6, 0.0f, false, 21.0f, 0, 1 / 50.f, 1,
         403225},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first)
            again();
        first = false;
        writeBanks(c.headY);
        ASSERT_NO_FATAL_FAILURE(enter(true, c.both));
        CGunGame05* g = g4();
        // The basket points lie in the band where catches happen (above the
        // lowest catch height, below 3.55); a basket node at the catchers'
        // feet, as in the plain test bank, catches nothing.
        for (int k = 0; k < 2; k++)
            EXPECT_NEAR(g->BasketPoint(k, 11).y, g->catcherPos[k].y + kBasketHeight, 1e-3f) << k;
        ASSERT_EQ(g->apples[c.apple].state, APPLE_HANGING);
        g->apples[c.apple].golden = c.golden ? 1 : 0;
        const float before[2] = {g->gauge[0], g->gauge[1]};
        for (auto& side : g_pGameUI->starRecord)
            for (auto& r : side)
                r.kind = -1;
        const KfVectorNNGL s = screenOf(anchor(c.apple));
        shoot(c.shooter, s.x + c.aimDx, s.y);
        ASSERT_EQ(g->apples[c.apple].state, APPLE_FALLING);
        EXPECT_EQ(g->apples[c.apple].shooter, c.shooter);
        std::vector<int> road = {APPLE_FALLING};
        int frames = 0;
        while (g4() == g && g->apples[c.apple].state != APPLE_COLLECTED && frames < 300) {
            tick();
            frames++;
            if (g->apples[c.apple].state != road.back())
                road.push_back(g->apples[c.apple].state);
        }
        const std::vector<int> expected = {APPLE_FALLING, c.headY != 0.0f ? APPLE_BOUNCED : APPLE_CAUGHT,
                                           APPLE_COLLECTED};
        ASSERT_EQ(road, expected);
        if (c.headY != 0.0f) {
            EXPECT_FLOAT_EQ(volumeOf(403222), 5.0f) << "the head bounce";
            EXPECT_EQ(live(13203), 1);
        } else {
            EXPECT_FALSE(calls.played(403222));
        }
        EXPECT_NEAR(g->gauge[c.credited] - before[c.credited], c.value, 1e-5f);
        EXPECT_FLOAT_EQ(g->gauge[1 - c.credited], before[1 - c.credited]);
        EXPECT_EQ(g->combo[c.shooter], 1);
        EXPECT_EQ(g->combo[1 - c.shooter], 0);
        EXPECT_EQ(calls.count(c.sound), 1);
        int stars = 0;
        for (int side = 0; side < 2; side++)
            for (const auto& r : g_pGameUI->starRecord[side])
                if (r.kind != -1) {
                    EXPECT_EQ(side, c.credited);
                    EXPECT_EQ(r.kind, c.star);
                    stars++;
                }
        EXPECT_GT(stars, 0) << "the star flies from the basket";
        // The next frame: hidden (then waiting by the refill) and one
        // reaction effect.
        tick();
        EXPECT_TRUE(g->apples[c.apple].state == APPLE_HIDDEN || g->apples[c.apple].state == APPLE_WAITING);
        int reactions = 0;
        for (int r = 0; r < 5; r++)
            reactions += live(13001 + r);
        EXPECT_EQ(reactions, 1);
        EXPECT_EQ(live(13050), 0) << "nothing reached the ground";
    }
}

}  // namespace
