// Item boxes shot from the simulated cabinet: the JVS node's guns are pulled,
// the gun manager reads them, the players shoot through the attack collision
// manager, and the boxes and items answer. Bank 62 and the stage package are
// written by the tests; what each player gets is read from its lives, bombs,
// item counts and stage score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/item_fixture.h"
#include "tests/game/stage_cabinet_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using namespace itemtest;

// Sounds the items played.
std::vector<int>& sounds()
{
    static std::vector<int> s;
    return s;
}

// A hit shape that records the hits reaching it: a small sphere at `at`.
class SpyShape : public CCharaCollision {
public:
    explicit SpyShape(KfVectorNNGL at)
        : CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ITEM_HIT_KIND, nullptr)
    {
        shape.start = at;
        shape.end = KfVectorPoint(at.x, at.y + 0.1f, at.z);
        shape.radius = 0.1f;
        capsule = &shape;
        if (g_pCAttackColliMgr != nullptr)
            g_pCAttackColliMgr->Add(this);
    }
    void ColliHitMsg(HitMsgParam* hit) override { hits.push_back(*hit); }
    IzCollisionCapsule shape;
    std::vector<HitMsgParam> hits;
};

class ItemCabinetTest : public stagecab::CabinetStageTest {
protected:
    void writeBanks() override
    {
        banktest::BankTestBase::writeBank(kItemBank, itemBank());
        banktest::BankTestBase::writeBank(kStageBank, stageBank());
        load(kItemBank);
        load(kStageBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kItemBank), 1);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kStageBank), 1);
    }
    void SetUp() override
    {
        savedType_ = ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ITEM00);
        Item_InstallHooks();
        sounds().clear();
        Item_SetSePlayer([](int id, float) { sounds().push_back(id); });
        stagecab::CabinetStageTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(arts_->m_BaseVodozuvi->GetDataInst(), nullptr) << "the base package of bank 62";
    }
    void TearDown() override
    {
        stagecab::CabinetStageTest::TearDown();
        Item_SetSePlayer(nullptr);
        ArticleMgr_RegisterType(ARTICLE_TYPE_ITEM00, savedType_);
    }

    CITEM00* make(int kind, int item, float x = 0.0f)
    {
        return create<CITEM00>(itemRecord(kind, item, x));
    }
    // Runs until the item is active (or 60 frames).
    void untilActive(CITEM00* a)
    {
        for (int i = 0; i < 60 && a->m_Inner->GetState() != 4; i++)
            frame();
        ASSERT_EQ(a->m_Inner->GetState(), 4);
    }

    ArticleCreateFunc savedType_ = nullptr;
};

TEST_F(ItemCabinetTest, ThreeGunShotsBreakTheBoxWhichRisesItsItemForTheShooterToTake)
{
    CITEM00* a = make(1, ITEM_LIFE);
    ASSERT_NE(a, nullptr);
    CItemBoxEnclosure* box = a->m_Enclosure;
    CItemBoxInner* item = a->m_Inner;
    shoot(0);
    shoot(0);
    EXPECT_EQ(box->m_HitCount, 2);
    EXPECT_EQ(hits(0), 2) << "one per-hit message a shot";
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_TRUE(sounds().empty());
    aim(1, 0.0f);
    pull(1);
    frame(2);  // the shot, then the box's step that breaks it
    release(1);
    EXPECT_EQ(hits(1), 1);
    ASSERT_EQ(box->GetState(), 1) << "the third counted shot breaks the box";
    EXPECT_EQ(sounds(), std::vector<int>{0}) << "the break sound of kind 1";
    // Break effect: branch 1000 on trunk 0, the life's 1001 on trunk 1.
    ASSERT_NE(box->m_Trunk[0], nullptr);
    ASSERT_NE(box->m_Trunk[1], nullptr);
    EXPECT_EQ(box->m_Trunk[0]->IsBranchRunning(1000), 1);
    EXPECT_EQ(box->m_Trunk[1]->IsBranchRunning(1001), 1);
    EXPECT_EQ(box->m_Trunk[1]->IsBranchRunning(1000), 0);
    // The rise follows branch 7000 of its own trunk.
    ASSERT_NE(box->m_Rise->trunk, nullptr);
    EXPECT_EQ(box->m_Rise->node, 7000);
    EXPECT_EQ(box->m_Rise->trunk->IsBranchRunning(7000), 1);
    EXPECT_EQ(item->GetState(), 3);

    // While the box rises and the item emerges both shapes are off: shots
    // reach nothing and bring no per-hit message.
    shoot(0);
    EXPECT_EQ(hits(0), 2);
    EXPECT_EQ(item->m_HitCount, 0);
    int rising = 3;
    while (box->GetState() == 1 && rising < 30) {
        frame();
        rising++;
    }
    EXPECT_EQ(box->GetState(), 2);
    EXPECT_LE(rising, int(kRiseLife) + 4) << "open once the rise branch has ended";
    shoot(1);
    EXPECT_EQ(hits(1), 1);
    untilActive(a);

    // Player 1 takes the life: it flies on the branches of player 1.
    const int life = player(1)->life;
    shoot(1);
    EXPECT_EQ(player(1)->life, life + 1);
    EXPECT_EQ(player(0)->life, 1);
    EXPECT_EQ(item->m_Getter, 1);
    ASSERT_EQ(item->GetState(), 5);
    EXPECT_EQ(item->m_Trunk[0]->IsBranchRunning(20), 1);
    EXPECT_EQ(item->m_Flight->node, 8101);
    ASSERT_NE(item->m_Flight->trunk, nullptr);
    int flying = 0;
    while (item->GetState() == 5 && flying < 40) {
        frame();
        flying++;
    }
    EXPECT_EQ(item->GetState(), 6) << "the flight trunk ended";
    EXPECT_LE(flying, int(kFlightLife) + 4);
    EXPECT_EQ(item->m_Trunk[0]->IsBranchRunning(20), 0);
    EXPECT_EQ(item->m_Trunk[0]->IsBranchRunning(21), 1);
    shoot(1);
    EXPECT_EQ(player(1)->life, life + 1) << "a taken item gives nothing more";
}

TEST_F(ItemCabinetTest, WhatEachItemGivesItsGetter)
{
    // Kind-0 boxes: the item can be shot from its second frame.
    struct Case {
        int item;
        int player;
        int life, bombs;  // added
        int pointsValue;  // type-1 value, -1 none
        int state;        // after the take
        int branch;       // on trunk 0
        int flight;       // flight branch, -1 none
    } cases[] = {
        {ITEM_LIFE, 0, 1, 0, -1, 5, 10, 8001}, {ITEM_LIFE, 1, 1, 0, -1, 5, 20, 8101},
        {ITEM_BOMB, 0, 0, 1, -1, 5, 10, 8000}, {ITEM_BOMB, 1, 0, 1, -1, 5, 20, 8100},
        {3, 0, 0, 0, 0, 6, 11, -1},            {4, 1, 0, 0, 1, 6, 21, -1},
        {5, 0, 0, 0, 2, 6, 11, -1},            {6, 1, 0, 0, 3, 6, 21, -1},
        {ITEM_FROG, 0, 0, 0, 5, 6, 11, -1},    {ITEM_MAGICIAN, 1, 0, 0, 6, 6, 21, -1},
    };
    float x = -40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " player " << c.player);
        x += 8.0f;
        CITEM00* a = make(0, c.item, x);
        ASSERT_NE(a, nullptr);
        frame(2);
        ASSERT_EQ(a->m_Inner->GetState(), 4);
        CPlayer* pl = player(c.player);
        pl->subWeapons = 1;
        const int life = pl->life, score = this->score(c.player);
        std::vector<int> items(pl->items, pl->items + PLAYER_ITEMS);
        shoot(c.player, x);
        EXPECT_EQ(pl->life - life, c.life);
        EXPECT_EQ(pl->subWeapons - 1, c.bombs);
        EXPECT_EQ(this->score(c.player) - score, c.pointsValue >= 0 ? ItemTable[c.pointsValue][0] : 0);
        for (int v = 0; v < PLAYER_ITEMS; v++)
            EXPECT_EQ(pl->items[v] - items[v], v == c.pointsValue ? 1 : 0) << "value " << v;
        CItemBoxInner* in = a->m_Inner;
        EXPECT_EQ(in->GetState(), c.state);
        ASSERT_NE(in->m_Trunk[0], nullptr);
        EXPECT_EQ(in->m_Trunk[0]->IsBranchRunning(c.branch), 1);
        if (c.flight >= 0) {
            EXPECT_EQ(in->m_Flight->node, c.flight);
            ASSERT_NE(in->m_Flight->trunk, nullptr);
        }
        a->Vanish();
        frame();
        pl->life = 1;
    }
}

TEST_F(ItemCabinetTest, AnEmptyBoxOpensWithoutItemAndOneBreakBranch)
{
    CITEM00* a = make(3, ITEM_NONE);
    for (int i = 0; i < 3; i++)
        shoot(0);
    frame();
    CItemBoxEnclosure* box = a->m_Enclosure;
    EXPECT_NE(box->GetState(), 0);
    ASSERT_NE(box->m_Trunk[0], nullptr);
    EXPECT_EQ(box->m_Trunk[0]->IsBranchRunning(3000), 1);
    EXPECT_EQ(box->m_Trunk[1], nullptr) << "no item branch for an empty box";
    frame(40);
    EXPECT_EQ(a->m_Inner->GetState(), 0);
    EXPECT_EQ(a->m_Inner->disabled, 1);
}

TEST_F(ItemCabinetTest, BellPaysEveryRingUpToTheTwentiethThatTakesIt)
{
    CITEM00* a = make(0, ITEM_BELL);
    frame(2);
    CItemBoxInner* bell = a->m_Inner;
    ASSERT_EQ(bell->GetState(), 4);
    // Held triggers shoot every third frame; rings come at least 6 apart.
    // The bell hangs below its place: the shots go through its sphere at
    // (0, -2.1, 0).
    aim(0, 0.0f, -2.0f);
    aim(1, 0.0f, -2.0f);
    pull(0);
    int frames = 0;
    while (bell->m_Bell.rings[0] < 12 && frames < 200) {
        frame();
        frames++;
    }
    release(0);
    EXPECT_EQ(hits(0), (frames + 2) / 3) << "every shot reaches the bell";
    EXPECT_EQ(player(0)->items[4], 12) << "one points message a ring";
    EXPECT_EQ(score(0), 12 * ItemTable[4][0]);
    EXPECT_GE(frames, 11 * 6) << "rings 6 frames apart at least";
    ASSERT_NE(bell->m_Bell.motion, nullptr) << "bank 62's entry 52";
    EXPECT_EQ(sounds().size(), 12u) << "a sound a ring";
    frame(6);
    pull(1);
    for (int i = 0; i < 200 && bell->GetState() == 4; i++)
        frame();
    release(1);
    EXPECT_EQ(bell->GetState(), 6);
    EXPECT_EQ(bell->m_Bell.rings[1], 8);
    EXPECT_EQ(player(1)->items[4], 8) << "the 20th ring pays too, then takes the bell";
    EXPECT_EQ(score(1), 8 * ItemTable[4][0]);
    EXPECT_EQ(player(0)->items[4], 12);
    EXPECT_EQ(bell->m_Trunk[0]->IsBranchRunning(21), 1);
}

TEST_F(ItemCabinetTest, TheFrogLoopsItsMotionAndCroaksEveryFiftyFrames)
{
    CITEM00* a = make(0, ITEM_FROG);
    frame(2);
    ASSERT_EQ(a->m_Inner->GetState(), 4);
    frame();  // the first step takes bank 62's entry 53
    const FLOG_RAM& frog = a->m_Inner->m_Flog;
    ASSERT_NE(frog.motion, nullptr);
    EXPECT_EQ(frog.motion, DataMgr_GetData(kItemBank, ITEM_FROG_MOTION_ENTRY));
    sounds().clear();
    float highest = 0.0f;
    int wraps = 0;
    float last = frog.frame;
    for (int i = 0; i < 100; i++) {
        frame();
        highest = std::max(highest, frog.frame);
        wraps += frog.frame < last ? 1 : 0;
        last = frog.frame;
    }
    EXPECT_LT(highest, kFrogEnd - 1.0f) << "wrapped before the last frame";
    EXPECT_EQ(wraps, 100 / int(kFrogEnd - 1.0f));
    EXPECT_EQ(sounds().size(), 2u) << "a croak every 50 frames";
}

TEST_F(ItemCabinetTest, TheBusNeedsTwentyShots)
{
    CITEM00* a = make(0, ITEM_BUS);
    const float dest[5] = {0.0f, 0.0f, -100.0f, 0.0f, 0.0f};
    a->SetParam(ITEM_PARAM_BUS, const_cast<float*>(dest));
    frame(2);
    ASSERT_EQ(a->m_Inner->GetState(), 4);
    frame(8);  // landed
    int shots = 0;
    while (a->m_Inner->GetState() == 4 && shots < 40) {
        shoot(0);
        shots++;
    }
    EXPECT_EQ(a->m_Inner->GetState(), 6);
    EXPECT_EQ(hits(0), 20);
    EXPECT_EQ(player(0)->items[7], 1);
    EXPECT_EQ(score(0), ItemTable[7][0]);
}

TEST_F(ItemCabinetTest, ExplodingBoxesDoNotBreakTheirNeighbours)
{
    for (int kind : {ITEM_KIND_EXPLODE_A, ITEM_KIND_EXPLODE_B}) {
        SCOPED_TRACE(kind);
        CITEM00* a = make(kind, 3, 0.0f);
        CITEM00* b = make(kind, 3, 8.0f);
        SpyShape nearShape(KfVectorPoint(0.0f, 3.0f, 14.8f));
        SpyShape farShape(KfVectorPoint(0.0f, 3.0f, 15.3f));
        for (int i = 0; i < 3; i++)
            shoot(1, 0.0f);
        EXPECT_NE(a->m_Enclosure->GetState(), 0);
        // The explosion of player 1 went out after the shot's collision loop
        // and reached what lies within 15 of (0, 3, 0).
        ASSERT_EQ(nearShape.hits.size(), 1u);
        EXPECT_EQ(nearShape.hits[0].player, 1);
        EXPECT_EQ(nearShape.hits[0].part, -1);
        EXPECT_FLOAT_EQ(nearShape.hits[0].pos[1], 3.0f);
        EXPECT_TRUE(farShape.hits.empty());
        EXPECT_EQ(b->m_Enclosure->m_HitCount, 0) << "the blast is not a counted shot";
        EXPECT_EQ(b->m_Enclosure->GetState(), 0);
        a->Vanish();
        b->Vanish();
        frame();
    }
}

}  // namespace
