// Doors with model objects on the headless display: leaf quads following
// the posed nodes (or only their positions), hiding by state, the acrylic
// door's plain draw and the train door drawn on the train's fourth car.
#include <gtest/gtest.h>

#include <memory>

#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "tests/game/door01_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace doortest;

class DoorDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        for (const auto& bank : doorBanks()) {
            banks_.write(bank.first, bank.second);
            arttest::Banks::load(bank.first);
        }
        ASSERT_EQ(CDataManager::GetObject3DNum(kDoorModelBank), 1);
        w_ = std::make_unique<DoorWorld>();
    }
    void TearDown() override
    {
        w_.reset();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    CDOOR01* door(int kind, int state, int type = ARTICLE_TYPE_DOOR01, KfVectorNNGL at = KfVectorPoint(0, 0, 0))
    {
        SArticleCreateParam p = doorRecord(type, kind, state, 100, kDoorModel);
        p.pos[0] = at.x;
        p.pos[1] = at.y;
        p.pos[2] = at.z;
        CDOOR01* d = w_->create(p);
        EXPECT_NE(d, nullptr);
        if (d != nullptr) {
            EXPECT_NE(d->GetObj(0), nullptr);
        }
        return d;
    }
    // A shot along z (or x) through the point, either facing.
    static int shotZ(float x, float y)
    {
        IzCollisionLine a = {KfVectorPoint(x, y, -50), KfVectorDirection(0, 0, 100)};
        IzCollisionLine b = {KfVectorPoint(x, y, 50), KfVectorDirection(0, 0, -100)};
        return CBgColliMgr::CheckCollision(&a, 0, eColOrder(1), 0) ||
               CBgColliMgr::CheckCollision(&b, 0, eColOrder(1), 0);
    }
    static int shotX(float y, float z)
    {
        IzCollisionLine a = {KfVectorPoint(-50, y, z), KfVectorDirection(100, 0, 0)};
        return CBgColliMgr::CheckCollision(&a, 0, eColOrder(1), 0);
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }

    arttest::Banks banks_;
    std::unique_ptr<DoorWorld> w_;
};

TEST_F(DoorDisplayTest, LeafQuadsFollowTheNodesAsTheDoorOpens)
{
    // Kind 1 (flag 2): node 1 rests at x -5 and only turns, node 2 moves to
    // x = -10 * frame / max. Closed: the closing motion 239/79 at its max 20.
    CDOOR01* d = door(1, DOOR_STATE_CLOSED);
    w_->frame();
    // Node 1's quad x -15..1 at -5 (-20 to -4); node 2's -1..15 at -10 (-11
    // to 5); y 0 to 33.
    EXPECT_EQ(shotZ(-19, 10), 1);
    EXPECT_EQ(shotZ(-3.5f, 10), 1);
    EXPECT_EQ(shotZ(4.5f, 10), 1);
    EXPECT_EQ(shotZ(5.5f, 10), 0);
    EXPECT_EQ(shotZ(-21, 10), 0);

    EXPECT_EQ(shotX(10, 7), 0) << "node 1's quad does not turn";
    w_->endFrame();

    d->Message(DOOR_MSG_OPEN, 0);
    // Pre comes before Main: the quads of the frame of the message still
    // stand at the closed pose.
    w_->frame();
    EXPECT_EQ(shotZ(-3.5f, 10), 1);
    w_->endFrame();
    // Main posed the opening motion 239/81 (0 to 24) at frame 0: node 2 at x 0.
    w_->frame();
    EXPECT_EQ(shotZ(14, 10), 1);
    EXPECT_EQ(shotZ(-3.5f, 10), 0);
    w_->endFrame();
    while (d->GetState() == DOOR_STATE_OPENING)
        w_->fullFrame();
    ASSERT_FLOAT_EQ(d->GetFrame(), 23.0f);
    w_->fullFrame();  // Main poses frame 23
    w_->frame();
    // Node 2 at -10 * 23 / 24 = -9.58: x -10.58 to 5.42.
    EXPECT_EQ(shotZ(-3.5f, 10), 1);
    EXPECT_EQ(shotZ(5.2f, 10), 1);
    EXPECT_EQ(shotZ(5.7f, 10), 0);
    EXPECT_EQ(shotZ(-19, 10), 1) << "flag 2: node 1's turn is not applied";
    w_->endFrame();
}

TEST_F(DoorDisplayTest, WithoutFlag2TheQuadsTurnWithTheirNode)
{
    // Kind 3 (no flags): node 1's quad turns a quarter turn with its node in
    // the closed pose, standing in the plane x = -5.
    CDOOR01* d = door(3, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    w_->frame();
    EXPECT_EQ(shotZ(-19, 10), 0);
    EXPECT_EQ(shotX(10, 7), 1) << "node 1's quad turned into the plane x = -5, along z";
    w_->endFrame();
}

TEST_F(DoorDisplayTest, HiddenWhileClosedByFlag4ButKind1IsDrawn)
{
    CLightMgr* lights = new CLightMgr(w_->world.root);
    struct Case {
        int kind, state, type;
        int drawn;
    };
    const Case cases[] = {
        {26, DOOR_STATE_CLOSED, ARTICLE_TYPE_DOOR01, 0},
        {26, DOOR_STATE_OPEN, ARTICLE_TYPE_DOOR01, 1},
        {42, DOOR_STATE_CLOSED, ARTICLE_TYPE_DOOR01, 0},
        {42, DOOR_STATE_OPENING, ARTICLE_TYPE_DOOR01, 1},
        {1, DOOR_STATE_CLOSED, ARTICLE_TYPE_DOOR01, 1},
        {1, DOOR_STATE_OPEN, ARTICLE_TYPE_DOOR01, 1},
        {26, DOOR_STATE_CLOSED, ARTICLE_TYPE_ACRYLDOOR01, 1},  // the acrylic door never hides
        {26, DOOR_STATE_CLOSED, ARTICLE_TYPE_SHUTTER01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " in " + std::to_string(c.state) + " type " + std::to_string(c.type));
        CDOOR01* d = door(c.kind, c.state, c.type);
        ASSERT_NE(d, nullptr);
        lights->currentScene = -1;
        const int before = entries(ARTICLE_LAYER_NEW);
        d->Draw();
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(lights->currentScene, DOOR_LIGHT_SCENE);
        }
        EXPECT_EQ(d->GetObj(0)->GetDrawState().duplicate, 1u) << "a plain copy of the model entry";
        d->Vanish();
        w_->endFrame();
        HySystemEndFrame();
    }
    // An acrylic door that is not ready draws nothing.
    CDOOR01* acryl = door(1, DOOR_STATE_CLOSED, ARTICLE_TYPE_ACRYLDOOR01);
    acryl->SetReady(false);
    const int before = entries(ARTICLE_LAYER_NEW);
    acryl->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before);
    HySystemEndFrame();
}

TEST_F(DoorDisplayTest, ReflectionsGoToPlanesWithFlag2ExceptForKind12WhileOpen)
{
    const int kReflectLayer = 7;
    CReflectMgr* reflect = new CReflectMgr(w_->world.root);
    CReflectMgr::REFLECT_WORK& plane = reflect->work[2];
    plane.active = 1;
    plane.follow = 1;
    plane.layer = kReflectLayer;
    struct Case {
        int kind, state;
        uint32_t mask;
        int reflected;
    };
    const Case cases[] = {
        {1, DOOR_STATE_CLOSED, DOOR_REFLECT_FLAG, 1},
        {1, DOOR_STATE_CLOSED, 1u | 4u, 0},
        {12, DOOR_STATE_CLOSED, DOOR_REFLECT_FLAG, 1},
        {12, DOOR_STATE_OPEN, DOOR_REFLECT_FLAG, 0},
        {26, DOOR_STATE_CLOSED, DOOR_REFLECT_FLAG, 0},  // hidden: nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " in " + std::to_string(c.state) + " mask " + std::to_string(c.mask));
        plane.mask = c.mask;
        CDOOR01* d = door(c.kind, c.state);
        ASSERT_NE(d, nullptr);
        const int before = entries(kReflectLayer);
        d->Draw();
        EXPECT_EQ(entries(kReflectLayer) - before, c.reflected);
        d->Vanish();
        w_->endFrame();
        HySystemEndFrame();
    }
    plane.active = 0;
}

TEST_F(DoorDisplayTest, AnOpenDoorDrawsItsEffectWithLightScene4)
{
    ASSERT_EQ(w_->world.mgr->SetVodozuviData(kEffectBank, 0, 1), 1);
    CLightMgr* lights = new CLightMgr(w_->world.root);
    CDOOR01* d = door(11, DOOR_STATE_CLOSED);
    d->Draw();
    EXPECT_EQ(lights->currentScene, DOOR_LIGHT_SCENE) << "no effect yet";
    d->Message(DOOR_MSG_OPEN, 0);
    ASSERT_NE(d->m_Vodozuvi.m_Trunk[0], nullptr);
    d->Draw();
    EXPECT_EQ(lights->currentScene, DOOR_EFFECT_LIGHT_SCENE);
    // The acrylic door draws no effect.
    CDOOR01* acryl = door(11, DOOR_STATE_CLOSED, ARTICLE_TYPE_ACRYLDOOR01);
    acryl->Message(DOOR_MSG_OPEN, 0);
    ASSERT_NE(acryl->m_Vodozuvi.m_Trunk[0], nullptr);
    acryl->Draw();
    EXPECT_EQ(lights->currentScene, DOOR_LIGHT_SCENE);
    HySystemEndFrame();
}

TEST_F(DoorDisplayTest, TrainDoorDrawsOnTheFourthCarOfTheTrainAndKeepsItsQuadsAtHome)
{
    const KfVectorNNGL at = KfVectorPoint(1, 2, 3);
    CDOOR01* d = door(11, DOOR_STATE_CLOSED, ARTICLE_TYPE_TRAIN01DOOR, at);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(dynamic_cast<CTRAIN01DOOR*>(d), nullptr);
    EXPECT_EQ(d->GetObj(0)->GetDrawState().duplicate, 0u) << "the copy marker is cleared";
    EXPECT_NE(d->GetObj(0)->GetDrawState().model, nullptr);
    EXPECT_EQ(d->GetObj(0)->GetDrawState().motion, d->m_MotionCtrl.m_Motion[0]);

    // No train: nothing drawn, but the fixed quad stands at the door's place.
    int before = entries(ARTICLE_LAYER_NEW);
    d->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before);
    w_->frame();
    EXPECT_EQ(shotZ(1 + 11.5f, 2 + 22.5f), 1);
    EXPECT_EQ(shotZ(1 + 12.5f, 2 + 10), 0);
    w_->endFrame();

    // A carrier of another id is no train; the first of id 181 is.
    SArticleCreateParam other = arttest::record(180, arttest::kTypeCarrier, 500.0f);
    ASSERT_EQ(w_->world.create(other), 1);
    d->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before);
    SArticleCreateParam train = arttest::record(TRAIN_ARTICLE_ID, arttest::kTypeCarrier, 10.0f);
    train.pos[1] = 4.0f;
    ASSERT_EQ(w_->world.create(train), 1);
    SArticleCreateParam second = arttest::record(TRAIN_ARTICLE_ID, arttest::kTypeCarrier, 70.0f);
    ASSERT_EQ(w_->world.create(second), 1);

    KfMatrixNNGL m;
    ASSERT_EQ(static_cast<CTRAIN01DOOR*>(d)->TrainMatrix(&m), 1);
    // Mount point 0 of the carrier is its position; then 3 x 230 + 141 back.
    EXPECT_FLOAT_EQ(m.m[12], 10.0f + 1.0f);
    EXPECT_FLOAT_EQ(m.m[13], 4.0f + 2.0f);
    EXPECT_FLOAT_EQ(m.m[14], -3 * TRAIN_CAR_LENGTH - TRAIN_DOOR_OFFSET + 3.0f);
    CLightMgr* lights = new CLightMgr(w_->world.root);
    lights->currentScene = -1;
    before = entries(ARTICLE_LAYER_NEW);
    d->Draw();
    ASSERT_EQ(entries(ARTICLE_LAYER_NEW), before + 1);
    EXPECT_EQ(lights->currentScene, DOOR_LIGHT_SCENE);
    HySpkEnvEntry* e = g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW)->GetEntry(before);
    ASSERT_NE(e->GetWorldMatrix(), nullptr);
    EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[12], 11.0f);
    EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[14], -828.0f);
    // The train door neither hides by state nor waits for the ready flag.
    d->SetReady(false);
    d->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 2);
    HySystemEndFrame();

    // Its quads still stand at its own place, not on the train.
    w_->frame();
    EXPECT_EQ(shotZ(1, 10), 1);
    IzCollisionLine onTrain = {KfVectorPoint(11, 10, -900), KfVectorDirection(0, 0, 200)};
    EXPECT_EQ(CBgColliMgr::CheckCollision(&onTrain, 0, eColOrder(1), 0), 0);
    w_->endFrame();
}

}  // namespace
