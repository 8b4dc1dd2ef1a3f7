// Mini game 15 on the headless display over the spider banks written with
// floor quads of known colours: phase 6 draws only the three scene objects,
// the base where the layer-5 camera projects (5.6, -4.1, 3.8); phase 7 adds
// the demonstration spiders and the foot trunks; nothing before phase 6.
#include <gtest/gtest.h>

#include "game/app/frame_rate_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/stage/trunk.h"
#include "tests/game/pedalgame15_game_bank.h"
#include "tests/game/pedalgame_fixture.h"
// Before the X headers, which define names the game code uses.
#include "tests/game/pedal_display_fixture.h"

namespace {

class PedalGame15Display : public pedaldisplay::PedalDisplayTest<CPedalGame03> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PedalDisplayTest::SetUp());
        savedConfig_ = cfg_backup;
        pgtest::Rec::cur() = &rec;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
    }
    void TearDown() override
    {
        delete game_;
        game_ = nullptr;
        PedalGame_SetCalls(nullptr);
        pgtest::Rec::cur() = nullptr;
        cfg_backup = savedConfig_;
        PedalDisplayTest::TearDown();
    }
    void make()
    {
        pg15bank::Options o;
        o.openingCameraEnd = 0.0f;  // the camera stays fixed above the field
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME03_BANK, pg15bank::bank126(o)));
        ASSERT_NO_FATAL_FAILURE(loadBank(SPIDER_GATE_BANK, spider15bank::bank58(true)));
        ASSERT_EQ(CDataManager::GetObject3DNum(PEDALGAME03_BANK), pg15bank::kObjects);
        game_ = new CPedalGame03(root_, PEDALGAME03_GAME_NO, 0, 0);
        game_->phase = MG_INIT;
        game_->PhaseMain();
        ASSERT_NE(game_->baseObject, nullptr);
    }
    bool at(float x, float y, float z, int r, int g, int b) { return is(x, y, r, g, b, z); }

    pgtest::Rec rec;
    tagFRAMERATE_CONFIG savedConfig_ = {};
};

TEST_F(PedalGame15Display, PhaseSixShowsTheSceneObjectsAndPhaseSevenAddsSpidersAndTrunks)
{
    ASSERT_NO_FATAL_FAILURE(make());
    for (int p : {int(MG_RULE), int(MG_DEMO)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        EXPECT_EQ(entries(), 0) << "phase " << p;
    }
    const KfVectorNNGL ring = game_->demoSpiders[0]->position;

    game_->phase = MG_RETRYBONUS;
    EXPECT_EQ(drawAndRender(), 3) << "base, figure and scroll object only";
    EXPECT_EQ(game_->cameraCtrl->hold, 1);
    EXPECT_TRUE(at(5.6f, -4.1f, 3.8f, 0, 1, 1)) << "the base at its projection";
    EXPECT_TRUE(at(5.6f, 3.8f, -4.1f, 1, 0, 1)) << "the scroll object";
    EXPECT_TRUE(at(ring.x, 0.0f, ring.z, 0, 0, 0)) << "no spider yet";
    EXPECT_TRUE(at(12.0f, 0.0f, 0.0f, 0, 0, 0)) << "nothing else";
    HySystemEndFrame();

    // A foot trunk and the ring of spiders from phase 7 on.
    game_->stampEffect[0].trunk = new CTrunk(1.0f);
    game_->phase = MG_READY;
    EXPECT_EQ(drawAndRender(), 3 + 8 + 1);
    EXPECT_EQ(game_->cameraCtrl->hold, 0);
    EXPECT_TRUE(at(ring.x, 0.0f, ring.z, 1, 0, 0)) << "a demonstration spider";
    EXPECT_TRUE(at(5.6f, -4.1f, 3.8f, 0, 1, 1));
    HySystemEndFrame();

    // Without the base copy none of the three is drawn.
    game_->phase = MG_RETRYBONUS;
    PedalDestroyObject(game_->baseObject);
    game_->Draw();
    EXPECT_EQ(entries(), 0);
    HySystemEndFrame();
}

}  // namespace
