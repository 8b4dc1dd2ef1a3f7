// Mini game 16 on the headless display over banks 127 and 318 written by the
// tests (floor quads in known colours, still motions, the warning sign): a
// protected car blinks one frame in three while its second model stays, a
// crashed car loses its second model, one-player play draws only player 1's
// car and enemy cars 0 and 2 (and their warnings), the close phase shows the
// success scene only for a success flag of exactly 1, and Clear gives the
// layer camera back its field of view and saved planes.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/pedalgame16_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/pedal_display_fixture.h"

namespace {

class PedalGame16Display : public pedaldisplay::PedalDisplayTest<CPedalGame04> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PedalDisplayTest::SetUp());
        Rec::cur() = &rec;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
    }
    void TearDown() override
    {
        PedalDisplayTest::TearDown();
        PedalGame_SetCalls(nullptr);
        Rec::cur() = nullptr;
    }
    // A game of the mode over the written banks, set up as phase 3 leaves
    // it, in play with the course at x = 40 (the road pieces out of sight).
    void make(int mode)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME04_BANK, pg16bank::bank127()));
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME04_UI_BANK, pg16bank::bank318()));
        ASSERT_EQ(CDataManager::GetObject3DNum(PEDALGAME04_BANK), 27);
        game_ = new CPedalGame04(root_, PEDALGAME04_GAME_NO, static_cast<signed char>(mode), 0);
        game_->Init();
        game_->Load();
        ASSERT_NE(game_->cars, nullptr);
        ASSERT_NE(game_->cars[0].model, nullptr);
        game_->phase = MG_LOOP;
        game_->cameraEye.x = game_->cameraTarget.x = 40.0f;
        game_->cars[0].position = KfVectorPoint(38.0f, 1.6f, -1.8f);
        game_->cars[1].position = KfVectorPoint(38.0f, 1.65f, 1.9f);
        game_->comCar->visible = 0;
        for (int p = 0; p < 2; p++)
            game_->cars[p].state = 1;
        // The quads lie on the floor once posed by a motion.
        HyMotion* still = static_cast<HyMotion*>(DataMgr_GetData(PEDALGAME04_BANK, 54));
        ASSERT_NE(still, nullptr);
        std::vector<HyObject3D*> posed = {game_->cars[0].model, game_->cars[1].model, game_->carSecond[0],
                                          game_->carSecond[1], game_->enemySecond, game_->roadWin, game_->road3,
                                          game_->backdrop};
        for (CCarBase* e : game_->enemy)
            posed.push_back(e->model);
        for (HyObject3D* o : posed) {
            ASSERT_NE(o, nullptr);
            o->SetMotion(still);
            o->SetFrameMotion(0.0f);
        }
    }
    // The colour at a world point, each channel bright or dark as in `want`.
    bool is(float x, float y, float z, const NNS_RGBA& want)
    {
        return PedalDisplayTest::is(x, y, want.r > 0.5f, want.g > 0.5f, want.b > 0.5f, z);
    }

    using Rec = pgtest::Rec;
    Rec rec;
};

TEST_F(PedalGame16Display, AProtectedCarBlinksOneFrameInThreeAndACrashedCarLosesItsSecondModel)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    const KfVectorNNGL car = game_->cars[0].position;
    game_->cars[0].protection = 100;
    // At scale 2 the time left steps by 2; frames whose int(time left) is a
    // multiple of 3 show the car.
    int shown = 0;
    for (int f = 0; f < 6; f++) {
        game_->timeLeft = 1000.0f - 2.0f * float(f);
        const bool blinkOn = int(game_->timeLeft) % 3 == 0;
        drawAndRender();
        EXPECT_EQ(is(car.x + 0.9f, car.y, car.z, pg16bank::kRed), blinkOn) << "frame " << f;
        EXPECT_TRUE(is(car.x, car.y + 0.6f, car.z, pg16bank::kGreen)) << "second model, frame " << f;
        shown += blinkOn ? 1 : 0;
        HySystemEndFrame();
    }
    EXPECT_EQ(shown, 2) << "one frame in three";

    // Crashed: the model without its second model.
    game_->cars[0].protection = 0;
    game_->cars[0].state = 2;
    drawAndRender();
    EXPECT_TRUE(is(car.x + 0.9f, car.y, car.z, pg16bank::kRed));
    EXPECT_TRUE(is(car.x, car.y + 0.6f, car.z, pg16bank::kRed)) << "no green above the crashed car";
    HySystemEndFrame();
}

TEST_F(PedalGame16Display, OnePlayerPlayDrawsOnlyPlayerOnesCarAndEnemyCarsZeroAndTwo)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->subPhase = 4;
    const float x = game_->CourseX();
    const float dx[4] = {-5.0f, -5.0f, 5.0f, 5.0f};
    for (int i = 0; i < 4; i++)
        game_->enemy[i]->position.x = x + dx[i];
    const int quiet = drawAndRender();
    EXPECT_TRUE(is(38.9f, 1.6f, -1.8f, pg16bank::kRed)) << "player 1's car";
    EXPECT_TRUE(is(38.5f, 1.65f, 1.9f, pg16bank::kDark)) << "no player 2 car";
    EXPECT_TRUE(is(x - 4.4f, 1.6f, -1.8f, pg16bank::kMagenta)) << "enemy car 0";
    EXPECT_TRUE(is(x + 5.6f, 1.6f, -1.8f, pg16bank::kMagenta)) << "enemy car 2";
    EXPECT_TRUE(is(x - 4.4f, 1.65f, 2.1f, pg16bank::kDark)) << "no enemy car 1";
    EXPECT_TRUE(is(x + 5.6f, 1.65f, 2.1f, pg16bank::kDark)) << "no enemy car 3";
    HySystemEndFrame();

    // A warning adds the sign for cars 0 and 2 only.
    game_->enemyWarning[1] = game_->enemyWarning[3] = 1;
    EXPECT_EQ(drawAndRender(), quiet);
    HySystemEndFrame();
    game_->enemyWarning[0] = 1;
    EXPECT_EQ(drawAndRender(), quiet + 1);
    HySystemEndFrame();
    game_->enemyWarning[2] = 1;
    EXPECT_EQ(drawAndRender(), quiet + 2);
    HySystemEndFrame();

    // Two players: all four enemy cars.
    game_->playerMode = 2;
    game_->cars[1].present = 1;
    drawAndRender();
    EXPECT_TRUE(is(x - 4.4f, 1.65f, 2.1f, pg16bank::kMagenta));
    EXPECT_TRUE(is(x + 5.6f, 1.65f, 2.1f, pg16bank::kMagenta));
    EXPECT_TRUE(is(38.5f, 1.65f, 1.9f, pg16bank::kBlue));
    HySystemEndFrame();
}

TEST_F(PedalGame16Display, TheCloseShowsTheSuccessSceneOnlyForASuccessFlagOfExactlyOne)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->phase = MG_CLOSE;
    struct Case {
        int flag;
        bool success;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        game_->succeeded = c.flag;
        drawAndRender();
        EXPECT_TRUE(is(0.0f, 0.0f, 0.0f, c.success ? pg16bank::kWhite : pg16bank::kCyan)) << c.flag;
        HySystemEndFrame();
    }
}

// The end scenes look down -z at the origin; on every frame of them the
// layer camera's up vector stands across that line of sight (the play's
// (0, 0, -1) along it would leave the view matrix without a vertical).
TEST_F(PedalGame16Display, TheEndScenesKeepAnUpVectorAcrossTheirLineOfSight)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    HyCamera* cam = CameraCtrl_GetLayerCamera();
    ASSERT_NE(cam, nullptr);
    for (int phase : {int(MG_FAILED), int(MG_SUCCESS)}) {
        // As the play leaves them.
        game_->cameraUp = KfVectorPoint(0.0f, 0.0f, -1.0f);
        game_->successScene = game_->failureScene = 1;
        game_->phase = static_cast<int8_t>(phase);
        for (int f = 0; f < 3; f++) {
            game_->Draw();
            HySystemEndFrame();
            const KfVectorNNGL* eye = cam->GetPosition();
            const KfVectorNNGL* target = cam->GetTarget();
            const KfVectorNNGL* up = cam->GetUpVector();
            ASSERT_TRUE(eye && target && up);
            EXPECT_FLOAT_EQ(eye->z - target->z, 1.0f) << phase << " frame " << f;
            // Across: the up vector's part off the z axis.
            EXPECT_GT(up->x * up->x + up->y * up->y, 0.5f) << phase << " frame " << f;
        }
    }
}

TEST_F(PedalGame16Display, ClearGivesTheCameraItsFieldOfViewAndSavedPlanesBackAndMayRunTwice)
{
    ASSERT_NO_FATAL_FAILURE(make(2));
    HyCamera* cam = CameraCtrl_GetLayerCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetNNZNear(2.5f);
    cam->SetNNZFar(777.0f);
    game_->Draw();
    EXPECT_FLOAT_EQ(cam->GetNNZNear(), 0.1f);
    EXPECT_FLOAT_EQ(cam->GetNNZFar(), 10000.0f);
    EXPECT_EQ(cam->GetNNFovy(), 0x1fff);
    HySystemEndFrame();
    cam->SetNNFovy(0x1000);
    // Later draws keep the planes saved at the first one.
    cam->SetNNZNear(5.0f);
    game_->Draw();
    HySystemEndFrame();
    // The end scenes' effects start once each, and the view turns to the
    // scene at the origin.
    for (int p : {int(MG_SUCCESS), int(MG_RESULT), int(MG_SUCCESS)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        HySystemEndFrame();
    }
    EXPECT_EQ(rec.createdCount(P04FX_SUCCESS), 1);
    EXPECT_EQ(rec.lastCreated(P04FX_SUCCESS)->packageEntry, 9);
    EXPECT_FLOAT_EQ(game_->cameraEye.z, 1.0f);
    EXPECT_FLOAT_EQ(game_->cameraTarget.x, 0.0f);
    for (int f = 0; f < 3; f++) {
        game_->phase = MG_FAILED;
        game_->Draw();
        HySystemEndFrame();
    }
    EXPECT_EQ(rec.createdCount(P04FX_FAILURE), 1);
    EXPECT_EQ(rec.lastCreated(P04FX_FAILURE)->resourceEntry, 17);
    for (int pass = 0; pass < 2; pass++) {
        cam->SetNNFovy(0x1000);
        game_->Clear();
        EXPECT_EQ(cam->GetNNFovy(), 0x1fff) << pass;
        EXPECT_FLOAT_EQ(cam->GetNNZNear(), 2.5f) << pass;
        EXPECT_FLOAT_EQ(cam->GetNNZFar(), 777.0f) << pass;
        EXPECT_EQ(game_->cars, nullptr);
        EXPECT_EQ(game_->road3, nullptr);
        EXPECT_EQ(game_->warningScene, nullptr);
    }
}

}  // namespace
