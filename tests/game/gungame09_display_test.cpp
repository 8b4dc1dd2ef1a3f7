// The odd-one-out game on the headless display: the current group's enemies
// in their flat colours at their projected places once the camera faces
// them, the success sign's colour in layer 16 after a scored leader hit,
// the markers' aim highlight by player, the special turn's empty interface
// and the crowd's flip-book frames.
#include <gtest/gtest.h>

#include "game/app/job_que.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame09_fixture.h"
#include "tests/game/gungame_display_fixture.h"

namespace {

using namespace g09test;

// Builds the game by hand on the display fixture instead of entering it through the game manager,
// so each test chooses which parts of a frame run.
class Gun09DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN09_BANK, GameBank(false)));
        ASSERT_NO_FATAL_FAILURE(load(GUN09_UI_BANK, UiBank(true)));
        ggtest::AimState::current() = &aims_;
        game_ = new CGunGame09(root_, GUN09_GAME_NO, 2, 0);
        // Setting both phases makes the one Main call below run the initialisation, which creates
        // the groups.
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        ASSERT_NE(game_->groups[3], nullptr);
    }
    void TearDown() override
    {
        // The game is finished while the aim state is still set. The global pointer is cleared
        // afterwards because aims_ goes away with the fixture.
        finish(game_);
        ggtest::AimState::current() = nullptr;
    }
    // Loads the first wave into group 3 and turns the camera to face it.
    G09EnemyGroup* faceFirstGroup(int count = 3)
    {
        game_->phase = MG_LOOP;
        // The changed stage makes the load produce a group of a single enemy, the special turn.
        if (count == 1)
            game_->stageChanged = 1;
        game_->EnemyGroupload(0, -1);
        game_->camera->StartTurn();
        // Runs the whole turn at once, without game frames: each pass moves the camera by the
        // angle it computes for itself, until it drops its turning flag.
        while (game_->camera->turning)
            game_->camera->__CameraCircuit_Step(game_->camera->__StepAngleCal());
        G09EnemyGroup* g = game_->CurrentGroup();
        g->active = 1;
        return g;
    }
    bool near(const layerdisplay::Rgb& c, int r, int g, int b)
    {
        // Each channel may be off by up to 39, which leaves room for shading but still keeps pure
        // red, green and magenta apart.
        return std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40;
    }
    // The model entries of layer 5 that draw an object's model.
    static std::vector<HySpkEnvEntry*> of(const HyObject3D* o)
    {
        std::vector<HySpkEnvEntry*> out;
        HyEnv* env = g_EnvMgr->GetEnv(5);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            // Primitives and effects keep another kind of data, so kind and null are tested before
            // the cast. The match is by model pointer: objects sharing a model all show up in each
            // other's result, in drawing order.
            HySpkEnvEntry* e = env->GetEntry(i);
            if (e->kind != HY_ENV_ENTRY_PRIMITIVE && e->kind != HY_ENV_ENTRY_EFFECT && e->data &&
                static_cast<const HyEnvEntryModel*>(e->data)->state.model == o->GetDrawState().model)
                out.push_back(e);
        }
        return out;
    }

    ggtest::AimState aims_;
    CGunGame09* game_ = nullptr;
};

TEST_F(Gun09DisplayTest, TheCurrentGroupShowsItsColoursAtItsProjectedPlaces)
{
    G09EnemyGroup* g = faceFirstGroup();
    ASSERT_EQ(g, game_->groups[3]);
    game_->Draw();
    render();
    for (int i = 0; i < 3; i++) {
        const KfVectorNNGL p = g->enemies[i]->position;
        // Height 0 is used in place of the enemy's own y, so the pixel is looked up at the foot of
        // the enemy.
        const auto at = layerdisplay::projectOnCamera(5, p.x, 0.0f, p.z);
        const auto c = pixel(at.first, at.second);
        if (i == g->leaderIndex)
            EXPECT_TRUE(near(c, 255, 0, 0)) << i << " " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
        else
            EXPECT_TRUE(near(c, 0, 255, 0)) << i << " " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
}

TEST_F(Gun09DisplayTest, MarkersTakeTheAimHighlightOfTheirPlayers)
{
    G09EnemyGroup* g = faceFirstGroup();
    g->enemies[0]->inputInfo.aimedBy1 = 1;
    g->enemies[1]->inputInfo.aimedBy2 = 1;
    g->enemies[2]->inputInfo.aimedBy1 = g->enemies[2]->inputInfo.aimedBy2 = 1;
    game_->Draw();
    // The profile word is a bit mask: 1 for player 1, 2 for player 2, and 3 when both aim at the
    // same enemy.
    const uint32_t want[3] = {1, 2, 3};
    for (int i = 0; i < 3; i++) {
        // The markers share one model: entry i is enemy i's.
        const auto m = of(g->enemies[i]->marker);
        ASSERT_EQ(m.size(), 3u) << i;
        EXPECT_EQ(m[i]->attribute->m_userProfile, want[i]) << i;
        const auto body = of(g->enemies[i]->model);
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body[0]->attribute->m_userProfile, 0u) << "the word goes back to 0";
        // Drawing uses up the flags, so an aim has to be reported again for the next frame.
        EXPECT_EQ(g->enemies[i]->inputInfo.aimedBy1 + g->enemies[i]->inputInfo.aimedBy2, 0);
    }
    // A group of 2 or fewer: no highlight and the flags stay.
    G09EnemyGroup* small = game_->groups[0];
    small->enemyinit(GUN09_BANK, 113, 102, 224, 155, 2, 0.0f);
    small->enemies[0]->inputInfo.aimedBy1 = 1;
    game_->DrawEnemyGroup(small, g_EnvMgr->SetEnv(5));
    const auto m = of(small->enemies[0]->marker);
    // Three entries are left from the Draw above and two are new, so index 3 is the small group's
    // first marker.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[3]->attribute->m_userProfile, 0u);
    EXPECT_EQ(small->enemies[0]->inputInfo.aimedBy1, 1);
}

TEST_F(Gun09DisplayTest, AllFourGroupsAreDrawnButOnlyTheCurrentOneSteps)
{
    G09EnemyGroup* g = faceFirstGroup();
    G09EnemyGroup* other = game_->groups[0];
    // This group is filled like the current one, so being current is the difference that decides
    // which of them steps.
    other->enemyinit(GUN09_BANK, 114, 116, 231, 231, 3, 0.0f);
    const float f = other->enemies[0]->frame;
    const float cf = g->enemies[0]->frame;
    g->AllSequence();
    other->AllSequence();
    EXPECT_NE(g->enemies[0]->frame, cf);
    EXPECT_EQ(other->enemies[0]->frame, f);
    game_->Draw();
    EXPECT_FALSE(of(other->enemies[0]->model).empty());
    EXPECT_FALSE(of(g->enemies[0]->model).empty());
}

TEST_F(Gun09DisplayTest, TheSuccessSignShowsInLayerSixteenAfterAScoredLeaderHit)
{
    G09EnemyGroup* g = faceFirstGroup();
    game_->turnTimer = 100.0f;
    game_->successDelay = 30;
    g->shot = 1;
    g->leaderShot = 1;
    g->shooter = 0;
    // The sign's cell (20 to 36 of its scene) scaled by 1.5 at (680, 450),
    // read back with the rows counted from the bottom.
    const auto at = std::make_pair(int((680.0f + 28.0f * 1.5f) * 640.0f / 1360.0f),
                                   480 - int((450.0f + 28.0f * 1.5f) * 480.0f / 768.0f));
    // 28 is the middle of the cell, so x is (680 + 42) * 640 / 1360, cut to 339, and y is 480 -
    // 307 = 173. The colour is read before scoring first, to show that the pixel is not magenta
    // anyway.
    game_->Draw();
    render();
    EXPECT_FALSE(near(pixel(at.first, at.second), 255, 0, 255)) << "no sign before the scoring";
    // The delay was set to 30, so 32 calls outlast it. The hit count of exactly 1 then shows that
    // the calls after the scoring do not score again.
    for (int i = 0; i < 32; i++)
        game_->Judgment(g, 2);
    ASSERT_EQ(game_->leaderHits, 1);
    ASSERT_EQ(game_->successSignOn, 1);
    // Main does not run here, so the sign's animation is advanced and evaluated by hand before it
    // is drawn.
    game_->successSign.NextFrameSkip(1.0f);
    game_->successSign.CalcScene(false);
    game_->Draw();
    render();
    const auto c = pixel(at.first, at.second);
    EXPECT_TRUE(near(c, 255, 0, 255)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

TEST_F(Gun09DisplayTest, TheSpecialTurnDrawsNoInterface)
{
    G09EnemyGroup* g = faceFirstGroup(1);
    ASSERT_EQ(g->count, 1);
    // Signs, hit effects and an aiming player are all switched on, so the empty layers result from
    // the group having one enemy and not from idle flags.
    game_->successSignOn = 1;
    game_->failSignOn = 1;
    game_->hitFxOn = game_->missFxOn = 1;
    game_->frameMgr[0].aiming = game_->frameMgr[0].wasAiming = 1;
    HyEnv* e16 = g_EnvMgr->GetEnv(16);
    // Layer 16 may hold entries already, so growth is compared instead of an absolute count.
    const int before = e16->GetEntryCount();
    game_->Draw();
    EXPECT_EQ(e16->GetEntryCount(), before);
    EXPECT_EQ(g_EnvMgr->GetEnv(15)->GetEntryCount(), 0);
    // With a full group the signs and the gauge are queued.
    G09EnemyGroup* full = game_->groups[3];
    // The same slot gets three enemies while the flags stay on; the group's size is all that
    // changes between the two draws.
    full->enemyinit(GUN09_BANK, 113, 102, 224, 155, 3, 0.0f);
    game_->Draw();
    EXPECT_GT(e16->GetEntryCount(), before);
}

TEST_F(Gun09DisplayTest, CrowdFramesWrapAtTheRowSizeAndFollowTheScale)
{
    faceFirstGroup();
    CFrameRateMgr rate;
    CFrameRateMgr* saved = pFrameRateMgr;
    pFrameRateMgr = &rate;
    // The row runs from 51 to 51 + 23 = 74, and the members' textures serve as the frames of its
    // flip-book.
    const int m = 51;  // first member of the 24-member row
    // Two members of the row get textures of their own from the sprite bank.
    HyTexture* last = game_->spriteCrops->texture;
    HyTexture* first = game_->gaugeCrops->texture;
    ASSERT_TRUE(last && first && last != first);
    game_->crowdTextures[51 + 23] = last;
    game_->crowdTextures[51 + 0] = first;
    // At the last frame, Draw shows texture 23 and then steps to 24, which wraps to 0. The model
    // therefore holds the last texture although the counter already reads 0.
    game_->crowdFrames[m] = 23;
    rate.frameScale = 1.0f;
    game_->Draw();
    EXPECT_EQ(game_->crowdFrames[m], 0);
    EXPECT_EQ(game_->crowdModels[m]->GetDrawState().texture, last);
    game_->Draw();
    EXPECT_EQ(game_->crowdModels[m]->GetDrawState().texture, first);
    EXPECT_EQ(game_->crowdFrames[m], 1);
    rate.frameScale = 2.0f;
    // The step follows the frame scale: 5 + 2 = 7, and from 22 the sum reaches 24, the row size,
    // and wraps to 0.
    game_->crowdFrames[m] = 5;
    game_->Draw();
    EXPECT_EQ(game_->crowdFrames[m], 7);
    game_->crowdFrames[m] = 22;
    game_->Draw();
    EXPECT_EQ(game_->crowdFrames[m], 0);
    pFrameRateMgr = saved;
}

TEST_F(Gun09DisplayTest, LayerFifteenSeesThroughLayerFivesCameraUntilClear)
{
    HyEnv* e5 = g_EnvMgr->GetEnv(5);
    HyEnv* e15 = g_EnvMgr->GetEnv(15);
    ASSERT_NE(game_->savedLayer15Camera, nullptr);
    // Were the saved camera the same as layer 5's, the comparison after clear could not tell a
    // restored camera from one left in place.
    ASSERT_NE(game_->savedLayer15Camera, e5->m_camera);
    EXPECT_EQ(e15->m_camera, e5->m_camera);
    // Any value other than 1 will do: it lets the final check see that clear writes the draw order
    // value.
    if (HyAttribute* a = e5->GetCurrentAttribute())
        a->m_sortPriority = 7;
    game_->clear();
    EXPECT_EQ(e15->m_camera, game_->savedLayer15Camera);
    EXPECT_EQ(e5->m_camera, game_->savedLayer5Camera);
    ASSERT_NE(e5->GetCurrentAttribute(), nullptr);
    EXPECT_EQ(e5->GetCurrentAttribute()->m_sortPriority, 1);
}

}  // namespace
