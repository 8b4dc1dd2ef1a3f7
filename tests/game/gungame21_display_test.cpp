// The zombie-door game on the headless display: the fixed camera and the
// five lights, doors drawn in their colour where they project, the door
// markers queued in layer 16 only on closed doors, the end drawing's shared
// hand growth, and the placeholders making layer 5 current.
#include <gtest/gtest.h>

#include <cmath>

#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/gungame21_fixture.h"
#include "tests/game/gungame_display_fixture.h"
#include "tests/game/layout_point.h"

namespace {

using namespace g21test;

// The game is made straight from GunGame21_New rather than by the game manager, so nothing moves
// it from phase to phase. A test writes phase itself and calls Draw, which makes each drawing
// depend on just the fields that test has set.
class Gun21DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper only leaves that helper. The ASSERT_NO_FATAL_FAILURE
        // wrappers end SetUp as well, so the game is not built on a bank that failed to load.
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN21_BANK, doorBank()));
        ASSERT_NO_FATAL_FAILURE(load(GUN21_MARKER_BANK, markerBank(true)));
        ASSERT_NE(new_CamCtrlMgr(root_), nullptr);
        game_ = static_cast<CGunGame21*>(GunGame21_New(root_, GUN21_GAME_NO, 0, 0));
        game_->phase = game_->nextPhase = MG_INIT;
        // One Main call in MG_INIT fetches the models, so both banks have to be loaded before it.
        // The check on doorModels[0] stops a test that would otherwise draw nothing.
        game_->Main();
        ASSERT_NE(game_->doorModels[0], nullptr);
    }
    void TearDown() override
    {
        finish(game_);
        // These two globals outlive the fixture. They are cleared so that the next test starts
        // without managers, which the camera and light test asserts for pLightMgr.
        pCamCtrlMgr = nullptr;
        pLightMgr = nullptr;
    }
    // Entries the game's Draw records into layer n in the phase.
    int entries(int n, int phase, int succeeded = 0)
    {
        // Draw also moves the end drawing's state on, so some tests call this for that effect and
        // drop the count. The count is read before the frame is closed, and each call closes its
        // own frame so that entries of successive calls do not add up.
        game_->phase = int8_t(phase);
        game_->succeeded = succeeded;
        game_->Draw();
        const int k = g_EnvMgr->GetEnv(n)->GetEntryCount();
        HySystemEndFrame();
        return k;
    }

    CGunGame21* game_ = nullptr;
};

TEST_F(Gun21DisplayTest, CameraIsFixedAndTheFiveLightsAreSet)
{
    HyCamera* cam = pCamCtrlMgr->currentCamera;
    ASSERT_NE(cam, nullptr);
    const KfVectorNNGL* p = cam->GetPosition();
    const KfVectorNNGL* t = cam->GetTarget();
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->y, 90.0f);
    EXPECT_EQ(p->z, 240.0f);
    EXPECT_EQ(t->y, 65.0f);
    EXPECT_EQ(t->z, 0.0f);

    // The first LightSet has to run with no light manager at all. Nothing is expected of it beyond
    // returning, so this precondition is what gives the call its meaning.
    ASSERT_EQ(pLightMgr, nullptr);
    game_->LightSet();  // nothing to set
    ASSERT_NE(new_LightMgr(root_), nullptr);
    game_->LightSet();
    // Scenes 1 to 3 fade to their light over 60 frames.
    for (int k = 0; k < 61; k++)
        pLightMgr->Main();
    struct Light {
        int scene, light;
        float r, g, b, dx, dy, dz;
    };
    // Scene 0 has two lights and scenes 1 to 3 one each. The directions are written at their
    // unscaled length.
    const Light lights[5] = {{0, 0, 0.3f, 0.9f, 1.1f, 0, 50, 10},  {0, 1, 0.5f, 0.6f, 0, 0, -10, 10},
                             {1, 0, 2.5f, 2, 2, 0, 50, 10},         {2, 0, 1.4f, 1.4f, 1.4f, 0, 0, 1},
                             {3, 0, 0.3f, 0.9f, 1.1f, 0, 50, 10}};
    for (const Light& l : lights) {
        SCOPED_TRACE(testing::Message() << l.scene << "/" << l.light);
        float r = 0, g = 0, b = 0;
        KfVectorNNGL v;
        ASSERT_EQ(pLightMgr->GetParallelLight(l.scene, l.light, &r, &g, &b, &v), 1);
        EXPECT_NEAR(r, l.r, 1e-5f);
        EXPECT_NEAR(g, l.g, 1e-5f);
        EXPECT_NEAR(b, l.b, 1e-5f);
        // Both directions are brought to length 1 before they are compared, so the length the
        // manager keeps does not matter. (0, 50, 10) is about 50.99 long and gives y 0.981 and z
        // 0.196. The check on len keeps the division from a zero vector.
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float want = std::sqrt(l.dx * l.dx + l.dy * l.dy + l.dz * l.dz);
        ASSERT_GT(len, 0.0f);
        EXPECT_NEAR(v.y / len, l.dy / want, 1e-4f);
        EXPECT_NEAR(v.z / len, l.dz / want, 1e-4f);
    }
}

TEST_F(Gun21DisplayTest, DoorsShowWhereTheyProjectAndMarkersOnlyOnClosedDoors)
{
    for (int i = 0; i < 5; i++)
        game_->doorStates[i] = 0;
    game_->handStates[3] = 0;
    game_->phase = MG_LOOP;
    game_->Draw();
    // The mask has one bit per door, bit i for door i, so five closed doors give binary 11111.
    EXPECT_EQ(game_->markersQueued, 0x1fu);
    EXPECT_GT(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0);
    EXPECT_EQ(_hy_env_current, g_EnvMgr->GetEnv(5)) << "layer 5 current again";
    render();
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        const KfVectorNNGL& d = CGunGame21::m_DoorPos[i];
        const auto px = layerdisplay::projectOnCamera(5, d.x, d.y, d.z);
        // The door model is pure green. The limits are wide because lighting changes the shade:
        // red and blue stay under 60 and green above 150 of 255.
        const auto c = pixel(px.first, px.second);
        EXPECT_LT(c[0], 60);
        EXPECT_GT(c[1], 150);
        EXPECT_LT(c[2], 60);
    }
    // Half-way between doors 3 and 4 nothing green.
    const auto gap = layerdisplay::projectOnCamera(5, 0.0f, 0.0f, -13.0f);
    // Doors 3 and 4 stand at x -68 and 68, so x 0 is their middle. The check shows that the green
    // found above belongs to single doors and not to a filled screen.
    EXPECT_LT(pixel(gap.first, gap.second)[1], 100);
    HySystemEndFrame();

    // Door 1 opened: its marker is gone from the next drawing on.
    const int all = entries(16, MG_LOOP);
    game_->doorStates[1] = 1;
    const int open = entries(16, MG_LOOP);
    // Clearing bit 1 of 0x1f leaves 0x1d. The entry counts are only compared with each other, so
    // the test does not depend on how many entries one marker takes.
    EXPECT_EQ(game_->markersQueued, 0x1du);
    EXPECT_LT(open, all);
    for (int i = 0; i < 5; i++)
        game_->doorStates[i] = 1;
    EXPECT_EQ(entries(16, MG_LOOP), 0);
    // CLOSE draws like play until the game is won or lost.
    game_->doorStates[1] = 0;
    // Door 1 was closed again first, so a marker is there to be drawn and the 0 for a won game
    // comes from succeeded alone.
    EXPECT_GT(entries(16, MG_CLOSE, 0), 0);
    EXPECT_EQ(entries(16, MG_CLOSE, 1), 0);
    EXPECT_EQ(entries(5, MG_RULE), 0);
}

TEST_F(Gun21DisplayTest, EndDrawingGrowsTheSharedHandScaleOncePerHand)
{
    // One hand off its start frame grows the scale by 0.5 a frame.
    for (int i = 0; i < 5; i++)
        game_->hands[i].frame = 0.0f;
    game_->hands[2].frame = 1.0f;
    EXPECT_GT(entries(5, MG_SUCCESS), 0);
    // The scale was 0.5 before this drawing and one growing hand adds 0.5. The same hand takes 3
    // off the distance, from 200 to 197.
    EXPECT_NEAR(game_->endHandScale.x, 1.0f, 1e-5f);
    EXPECT_NEAR(game_->endHandDistance, 197.0f, 1e-4f);
    // All five: 2.5 at once, and the distance stops at 150.
    for (int i = 0; i < 5; i++)
        game_->hands[i].frame = 1.0f;
    entries(5, MG_FAILED);
    // Five hands would add 2.5 to the 1.0 reached so far, but the scale stops at 2.5. The distance
    // still falls by 3 for each hand, 197 - 15 = 182.
    EXPECT_EQ(game_->endHandScale.x, 2.5f);
    EXPECT_EQ(game_->endHandScale.y, 2.5f);
    EXPECT_EQ(game_->endHandScale.z, 2.5f);
    EXPECT_NEAR(game_->endHandDistance, 182.0f, 1e-4f);
    // The count is not needed here, only the drawing's effect on the distance: 182 to 167 in
    // MG_RESULT, then 152 in MG_CLOSE. Another 15 would give 137, so the last drawing meets the
    // limit of 150.
    entries(5, MG_RESULT);
    entries(5, MG_CLOSE, 1);
    EXPECT_NEAR(game_->endHandDistance, 152.0f, 1e-4f);
    entries(5, MG_CLOSE, 1);
    EXPECT_EQ(game_->endHandDistance, 150.0f);
    EXPECT_EQ(game_->endHandScale.x, 2.5f);
}

TEST_F(Gun21DisplayTest, PlaceholdersMakeLayerFiveCurrentAndDrawNothing)
{
    for (int no : {int(GUN20_GAME_NO), int(GUN22_GAME_NO)}) {
        CMiniGame* g = MiniGame_New(root_, no, 0, 0);
        // A null result is taken to mean that the hooks are not installed yet, so they are
        // installed and the game is asked for once more.
        if (!g) {
            GunGame21_InstallHooks();
            g = MiniGame_New(root_, no, 0, 0);
        }
        ASSERT_NE(g, nullptr);
        for (int phase = MG_LOADINIT; phase <= MG_FINISH; phase++) {
            SCOPED_TRACE(phase);
            // Layer 16 is made current before each drawing. Without this, layer 5 could still be
            // current from the phase before and the check would pass even if Draw did nothing.
            g_EnvMgr->SetEnv(16);
            g->phase = int8_t(phase);
            g->Draw();
            EXPECT_EQ(_hy_env_current, g_EnvMgr->GetEnv(5));
            EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 0);
        }
        HySystemEndFrame();
        // TearDown finishes only game_, so each placeholder made here is deleted here.
        delete g;
    }
}

TEST_F(Gun21DisplayTest, DoorOnesMarkerShowsAtItsPlaceOnlyWhileTheDoorIsClosed)
{
    // A marker whose cell lies 40 left of its origin and 20 below it shows
    // door 1's marker (placed at (670, 0)) where its cell's middle lands.
    bankbuild::BankBuilder b;
    b.scene(0, bankbuild::cellScene({{-40.0f, 20.0f, 16, 16, 1}}, {60}, 1));
    b.crops(1, {uitest::pictureCrops()});
    b.texture(2, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    ASSERT_NO_FATAL_FAILURE(load(GUN21_MARKER_BANK, b));
    // The game still holds what it took from the fixture's marker bank. Clear and a second MG_INIT
    // make it fetch the scenes again from the bank just loaded.
    game_->Clear();
    game_->phase = game_->nextPhase = MG_INIT;
    game_->Main();
    ASSERT_NE(game_->markerScenes[1], nullptr);
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        for (int i = 0; i < 5; i++)
            game_->doorStates[i] = 1;
        // The other four doors stay open, so any marker on the screen can only be door 1's.
        game_->doorStates[1] = closed ? 0 : 1;
        game_->phase = MG_LOOP;
        game_->Draw();
        render();
        // The cell is 16 by 16, so its middle is 8 further in on both axes: x 670 - 40 + 8 = 638
        // and y 0 + 20 + 8 = 28.
        const auto at = layerdisplay::LayoutPoint(16, 670.0f - 40.0f + 8.0f, 20.0f + 8.0f);
        const auto c = pixel(at.first, at.second);
        if (closed) {
            EXPECT_GT(c[0], 200);
            EXPECT_GT(c[1], 200);
            EXPECT_GT(c[2], 200);
        } else {
            EXPECT_LT(c[0] + c[1] + c[2], 200);
        }
        HySystemEndFrame();
    }
}

}  // namespace
