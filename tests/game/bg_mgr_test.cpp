/*
 * Checks the background manager from its static set table up to the script commands and links that
 * drive it. Apart from the table tests, each test starts with a fresh manager whose records are
 * all free, so adds fill them from index 0 and can be checked by position. Placing a set spreads
 * its rows over several owners: model records in the manager, collision meshes whose keys go to
 * the global AddBgList, and articles or effect players in managers of their own. Time moves when a
 * test calls Main, which advances the scroll and executes trunks, and Post, which adds to a
 * trunk's run time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_set_tbl.h"
#include "game/stage/trunk.h"
#include "tests/game/article_fixture.h"
#include "tests/game/bg_mgr_fixture.h"
#include "tests/game/evt_fixture.h"

namespace {

using bgtest::BgMgrTest;

// Angles count 65536 to a full turn, so 16384 is a quarter. The reserved field is assigned by hand
// so that the struct passed on has a known value there whatever Set does.
KfRotationNNGL rotation(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// ---- the set table

TEST(BgSetTable, EverySetHasItsRowCountAndCountPerType)
{
    struct Counts {
        int rows;
        std::array<int, BG_ROW_TYPE_NUM> types;
    };
    // One entry per set, in set order. The seven columns are row types 0 to 6 and add up to the
    // first number; set 1 gives 7 + 7 + 1 + 24 + 24 + 3 = 66. A set added without an entry here is
    // compared with zeros, so it fails unless it is empty.
    const Counts expected[BG_SET_NUM] = {
        {9, {0, 0, 9, 0, 0, 0, 0}},       {66, {7, 0, 7, 1, 24, 24, 3}},   {83, {7, 0, 7, 1, 32, 32, 4}},
        {148, {13, 0, 14, 1, 57, 56, 7}}, {87, {6, 0, 6, 1, 36, 36, 2}},   {56, {3, 0, 3, 1, 24, 24, 1}},
        {64, {6, 0, 6, 1, 24, 24, 3}},    {64, {6, 0, 6, 1, 24, 24, 3}},   {64, {3, 0, 3, 1, 28, 28, 1}},
        {64, {6, 0, 6, 1, 24, 24, 3}},    {66, {4, 0, 4, 1, 28, 28, 1}},   {63, {6, 0, 6, 1, 24, 24, 2}},
        {66, {4, 0, 4, 1, 28, 28, 1}},    {63, {6, 0, 6, 1, 24, 24, 2}},   {31, {3, 0, 3, 1, 12, 12, 0}},
        {63, {6, 0, 6, 1, 24, 24, 2}},    {50, {0, 50, 0, 0, 0, 0, 0}},    {51, {0, 51, 0, 0, 0, 0, 0}},
        {25, {0, 25, 0, 0, 0, 0, 0}},     {26, {0, 26, 0, 0, 0, 0, 0}},    {25, {0, 25, 0, 0, 0, 0, 0}},
        {26, {0, 26, 0, 0, 0, 0, 0}},     {51, {0, 51, 0, 0, 0, 0, 0}},    {98, {0, 95, 0, 0, 3, 0, 0}},
        {8, {8, 0, 0, 0, 0, 0, 0}},       {8, {8, 0, 0, 0, 0, 0, 0}},      {3, {3, 0, 0, 0, 0, 0, 0}},
    };
    for (int set = 0; set < BG_SET_NUM; set++) {
        SCOPED_TRACE(BgSetNameList[set]);
        // Stops the test on a mismatch, because the loop below walks the rows by this same count.
        ASSERT_EQ(BgSetTableList[set].num, expected[set].rows);
        std::array<int, BG_ROW_TYPE_NUM> types{};
        for (int i = 0; i < BgSetTableList[set].num; i++) {
            const int type = BgSetTableList[set].rows[i].type;
            // The type becomes an array index two lines on, so a value outside the range has to
            // end the test before it is used.
            ASSERT_GE(type, 0);
            ASSERT_LT(type, BG_ROW_TYPE_NUM);
            types[size_t(type)]++;
        }
        EXPECT_EQ(types, expected[set].types);
    }
}

TEST(BgSetTable, QuotedRowsAreBuiltExactly)
{
    // Which columns count depends on the type: articleType and param are compared for article
    // rows, package and trunk for effect rows. Zeros there in other rows are fillers and claim
    // nothing about the table.
    struct Quoted {
        int set, row, type, bank, index, articleType, param, package, trunk;
        float x, y, z;
        int rotY;
    };
    // The row numbers of set 1 follow from its counts: 7 + 7 + 1 = 15 rows of types 0, 2 and 3
    // come first, then six blocks of eight rows, so the effects begin at 15 + 48 = 63.
    const Quoted quoted[] = {
        {1, 0, 0, 256, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0},
        {1, 1, 2, 256, 3, 0, 0, 0, 0, 0.0f, 2.5f, 0.0f, 0},
        {1, 4, 3, 254, 5, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0},
        {1, 15, 5, 254, 29, 0, 0, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 16, 5, 254, 30, 0, 0, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 17, 5, 254, 31, 0, 0, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 18, 5, 254, 32, 0, 0, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 19, 4, 254, 20, 9, 1, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 20, 4, 254, 22, 9, 2, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 21, 4, 254, 24, 9, 3, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 22, 4, 254, 26, 9, 4, 0, 0, 0.0f, 0.0f, -185.5f, 0},
        {1, 63, 6, 0, 0, 0, 0, 1, 0, 0.0f, 0.0f, -185.5f, 0},
        {23, 56, 4, 268, 56, 9, 9, 0, 0, 0.0f, 0.0f, 0.0f, 0},
        {23, 57, 4, 268, 57, 9, 10, 0, 0, 0.0f, 0.0f, 0.0f, 0},
        {23, 58, 4, 268, 58, 9, 11, 0, 0, 0.0f, 0.0f, 0.0f, 0},
        {26, 0, 0, 305, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 49152},
        {26, 1, 0, 305, 1, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 49152},
        {26, 2, 0, 305, 2, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 49152},
    };
    for (const Quoted& q : quoted) {
        SCOPED_TRACE(testing::Message() << "set " << q.set << " row " << q.row);
        const BgSetRow& r = BgSetTableList[q.set].rows[q.row];
        EXPECT_EQ(r.type, q.type);
        EXPECT_EQ(r.bank, q.bank);
        EXPECT_EQ(r.index, q.index);
        if (q.type == BG_ROW_ARTICLE) {
            EXPECT_EQ(r.articleType, q.articleType);
            EXPECT_EQ(r.articleParam, q.param);
        }
        if (q.type == BG_ROW_EFFECT) {
            EXPECT_EQ(r.package, q.package);
            EXPECT_EQ(r.trunk, q.trunk);
        }
        // Exact comparison works here because offsets such as 2.5 and -185.5 have exact float
        // forms and the test does no arithmetic on them.
        EXPECT_EQ(r.offset[0], q.x);
        EXPECT_EQ(r.offset[1], q.y);
        EXPECT_EQ(r.offset[2], q.z);
        EXPECT_EQ(r.rot[1], q.rotY);
    }
    // Set 0 names only bank 254, the bank number the fixture fills and the one set 1 takes its
    // collision meshes and parts from.
    for (int i = 0; i < BgSetTableList[0].num; i++)
        EXPECT_EQ(BgSetTableList[0].rows[i].bank, 254) << i;
    // The clock lowered: the same rows 200 further down.
    for (int i = 0; i < 8; i++) {
        const BgSetRow& up = BgSetTableList[24].rows[i];
        const BgSetRow& down = BgSetTableList[25].rows[i];
        EXPECT_EQ(down.bank, up.bank);
        EXPECT_EQ(down.index, up.index);
        EXPECT_EQ(down.offset[1], up.offset[1] - 200.0f) << i;
    }
    // Set 1's groups of four collision meshes and four parts, block by block.
    const float blockZ[6] = {-185.5f, -49.5f, 86.5f, -117.5f, 18.5f, 154.5f};
    // Block 2, entry 5 is row 15 + 16 + 5 = 36, an article at z 86.5. The z values are not sorted:
    // they are two interleaved runs of three, 136 apart within a run, which together cover the
    // stage in steps of 68.
    for (int b = 0; b < 6; b++) {
        for (int i = 0; i < 8; i++) {
            const BgSetRow& r = BgSetTableList[1].rows[15 + 8 * b + i];
            EXPECT_EQ(r.type, i < 4 ? BG_ROW_KIND2_COLLISION : BG_ROW_ARTICLE) << b << ":" << i;
            EXPECT_EQ(r.offset[2], blockZ[b]) << b << ":" << i;
        }
    }
}

// ---- model records

TEST_F(BgMgrTest, ConstructionSetsTheDefaults)
{
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(trunks(), 0);
    EXPECT_EQ(mgr_->m_UvOffset[0], 0.0f);
    EXPECT_EQ(mgr_->m_UvSpeed[1], 0.0f);
    // The bias starts at -2, whereas BgMgr_ResetDrawDefaults sets it to 0. The two sort groups get
    // the same values in both places.
    EXPECT_EQ(mgr_->m_TexLODBias, -2.0f);
    EXPECT_EQ(mgr_->m_ModelSortGroup, 127);
    EXPECT_EQ(mgr_->m_TrunkSortGroup, 128);
    // The package object exists from construction on, and being loaded is a separate state, so
    // IsLoaded can be asked before any data has been set.
    ASSERT_NE(mgr_->m_Vizovezo, nullptr);
    EXPECT_FALSE(mgr_->m_Vizovezo->IsLoaded());
}

TEST_F(BgMgrTest, EachAddTakesTheFirstFreeRecordUntilAllAreInUse)
{
    KfVectorNNGL at = KfVectorPoint(1.0f, 2.0f, 3.0f);
    KfRotationNNGL turn = rotation(100, 200, 300);
    for (int i = 0; i < BG_MODEL_NUM; i++)
        ASSERT_EQ(BgMgr_AddBgModel(7, i, &at, &turn, 0.0f, 0.0f), 1) << i;
    // A record from the middle shows that the fill went in order: the eighteenth add carried index
    // 17 and landed in record 17.
    const CBgMgr::BgModelData& r = mgr_->m_Model[17];
    EXPECT_EQ(r.bank, 7);
    EXPECT_EQ(r.index, 17);
    EXPECT_EQ(r.pass, BG_PASS_MAIN);
    EXPECT_EQ(r.old, 0);
    EXPECT_EQ(r.scroll, 0);
    EXPECT_EQ(r.pos.y, 2.0f);
    EXPECT_EQ(r.rot.z, 300);

    EXPECT_EQ(BgMgr_AddBgModel(7, 999, nullptr, nullptr, 0.0f, 0.0f), 0) << "all 256 in use";
    // The result of this call does not tell whether a model was added. With no record free it
    // still gives 1, and only the unchanged count below shows that nothing was placed.
    EXPECT_EQ(mgr_->AddChangeTexBgModel(7, 0, 0, 4, nullptr, nullptr, 0.0f, 0.0f), 1) << "still answers 1";
    EXPECT_EQ(used(), BG_MODEL_NUM);

    // Clearing use is enough to free a record. Record 40 is freed before record 9, so the add that
    // takes 9 shows that the search goes by index and not by which record was freed first.
    mgr_->m_Model[40].use = 0;
    mgr_->m_Model[9].use = 0;
    ASSERT_EQ(BgMgr_AddBgModel(8, 1, nullptr, nullptr, 0.0f, 0.0f), 1);
    EXPECT_EQ(mgr_->m_Model[9].bank, 8) << "the lowest free record";
    // Record 9 was first filled with position 1, 2, 3 and rotation 100, 200, 300. The zeros
    // therefore prove that a null argument writes the origin and no turn, instead of leaving the
    // old values.
    EXPECT_EQ(mgr_->m_Model[9].pos.x, 0.0f) << "no position: the origin";
    EXPECT_EQ(mgr_->m_Model[9].rot.y, 0);
    EXPECT_EQ(mgr_->m_Model[40].use, 0);
}

// A record carries a scroll flag, while the speed and offset pairs are kept once in the manager.
// Adding a scrolling model thus changes the speed of those already placed.
TEST_F(BgMgrTest, ScrollSpeedsAreSharedByEveryScrollingRecord)
{
    ASSERT_EQ(BgMgr_AddBgModel(7, 0, nullptr, nullptr, 0.01f, 0.02f), 1);
    ASSERT_EQ(BgMgr_AddBgModel(7, 1, nullptr, nullptr, 0.03f, 0.04f), 1);
    ASSERT_EQ(BgMgr_AddBgModel(7, 2, nullptr, nullptr, 0.0f, 0.0f), 1);
    EXPECT_EQ(mgr_->m_Model[0].scroll, 1);
    EXPECT_EQ(mgr_->m_Model[1].scroll, 1);
    EXPECT_EQ(mgr_->m_Model[2].scroll, 0);
    EXPECT_EQ(mgr_->m_UvSpeed[0], 0.03f) << "the later record's speeds; a still record keeps them";
    EXPECT_EQ(mgr_->m_UvSpeed[1], 0.04f);
    // The offsets start at 0 and the frame scale is 1, so after one frame each offset equals its
    // speed.
    frame();
    EXPECT_FLOAT_EQ(mgr_->m_UvOffset[0], 0.03f);
    EXPECT_FLOAT_EQ(mgr_->m_UvOffset[1], 0.04f);

    // A zero speed resets its own axis only.
    ASSERT_EQ(BgMgr_AddBgModel(7, 3, nullptr, nullptr, 0.0f, 0.5f), 1);
    // Axis 0 had speed and offset 0.03 and loses both, while axis 1 takes speed 0.5 and keeps its
    // offset 0.04. This differs from the add with both speeds 0 above, which was a still model and
    // left the shared values alone.
    EXPECT_EQ(mgr_->m_UvSpeed[0], 0.0f);
    EXPECT_EQ(mgr_->m_UvSpeed[1], 0.5f);
    EXPECT_EQ(mgr_->m_UvOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(mgr_->m_UvOffset[1], 0.04f);
}

TEST_F(BgMgrTest, TheScrollWrapsIntoZeroToOneAndFollowsTheFrameScale)
{
    struct Case {
        float offset, speed, scale, expected;
    };
    // The new offset is offset + speed * scale, then wrapped: 0.999 + 0.002 = 1.001 becomes 0.001,
    // 0.25 + 0.1 * 2 = 0.45 stays, and 0.001 - 0.002 = -0.001 becomes 0.999. The upper end wraps
    // only above 1.
    const Case cases[] = {
        {0.999f, 0.002f, 1.0f, 0.001f},
        {0.25f, 0.1f, 2.0f, 0.45f},
        {0.001f, -0.002f, 1.0f, 0.999f},
        {0.5f, 0.5f, 1.0f, 1.0f},  // exactly 1 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        mgr_->m_UvOffset[0] = c.offset;
        mgr_->m_UvSpeed[0] = c.speed;
        rate_.frameScale = c.scale;
        mgr_->Main();
        // Wrapping subtracts nearly equal floats, as in 1.001 - 1, which leaves a rounding error
        // large relative to the small result. A fixed margin is used for that reason.
        EXPECT_NEAR(mgr_->m_UvOffset[0], c.expected, 1e-6f);
    }
}

TEST_F(BgMgrTest, NothingAdvancesWhilePaused)
{
    mgr_->m_UvSpeed[0] = 0.1f;
    loadPackage();
    KfVectorNNGL at = KfVectorPoint(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(BgMgr_AddBgVodozuvi(1, 0, &at, nullptr), 1);
    // Kept so that the last check can tell the original trunk from another one in the same record.
    // Reading it after the loop is valid only as long as the pause keeps it from being freed.
    CTrunk* trunk = mgr_->m_Trunk[0].trunk;
    pause();
    // Twenty frames at scale 1 are far beyond the trunk life of 3, so a trunk that still ran would
    // have ended.
    for (int i = 0; i < 20; i++)
        frame();
    EXPECT_EQ(mgr_->m_UvOffset[0], 0.0f);
    EXPECT_EQ(trunk->runTime, 0.0f);
    EXPECT_EQ(trunk->status.execDone, 0u);
    EXPECT_EQ(mgr_->m_Trunk[0].trunk, trunk) << "the trunk outlives its life while paused";
}

TEST_F(BgMgrTest, PlainFunctionsAnswerZeroWithoutAManager)
{
    // Deleting the manager clears pBgMgr, the global behind the plain functions. The fixture's own
    // pointer is a copy and must be cleared by hand.
    delete mgr_;
    mgr_ = nullptr;
    ASSERT_EQ(pBgMgr, nullptr);
    EXPECT_EQ(BgMgr_AddBgModel(7, 0, nullptr, nullptr, 0.0f, 0.0f), 0);
    EXPECT_EQ(BgMgr_AddBgVodozuvi(1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(BgMgr_ClearBgVodozuvi(-1), 0);
    EXPECT_EQ(BgMgr_StartCrossFade(), 0);
    EXPECT_EQ(BgMgr_FinishCrossFade(), 0);
}

TEST_F(BgMgrTest, CrossFadeFreesTheMarkedRecordsOnly)
{
    ASSERT_EQ(BgMgr_AddBgModel(7, 0, nullptr, nullptr, 0.0f, 0.0f), 1);
    ASSERT_EQ(BgMgr_AddBgModel(7, 1, nullptr, nullptr, 0.0f, 0.0f), 1);
    loadPackage();
    ASSERT_EQ(BgMgr_AddBgVodozuvi(1, 0, nullptr, nullptr), 1);
    // The order matters: start marks the records in use as old, the new background is added
    // unmarked, and finish frees what is marked. A model added before the start would disappear
    // with the old background.
    EXPECT_EQ(BgMgr_StartCrossFade(), 1);
    EXPECT_EQ(mgr_->m_Model[0].old, 1);
    EXPECT_EQ(mgr_->m_Model[1].old, 1);
    EXPECT_EQ(mgr_->m_Model[2].old, 0) << "free records are not marked";
    ASSERT_EQ(BgMgr_AddBgModel(7, 2, nullptr, nullptr, 0.0f, 0.0f), 1);
    EXPECT_EQ(mgr_->m_Model[2].old, 0);
    EXPECT_EQ(BgMgr_FinishCrossFade(), 1);
    EXPECT_EQ(mgr_->m_Model[0].use, 0);
    EXPECT_EQ(mgr_->m_Model[1].use, 0);
    EXPECT_EQ(mgr_->m_Model[2].use, 1);
    EXPECT_EQ(trunks(), 1) << "trunks are not part of the transition";
    // This add lands in record 0, which was marked during the fade. If the mark survived reuse,
    // the next finish would free the new model too.
    ASSERT_EQ(BgMgr_AddBgModel(7, 3, nullptr, nullptr, 0.0f, 0.0f), 1);
    EXPECT_EQ(mgr_->m_Model[0].old, 0) << "a freed record comes back unmarked";
}

// ---- sets

TEST_F(BgMgrTest, OutOfRangeSetsAndKindsAddNothing)
{
    // Set 27 is one past the last set, 26, and the valid kinds are 0 to 2. Each call has one bad
    // argument, so each bound is tested by itself.
    const int calls[][2] = {{27, 2}, {-1, 2}, {1, 3}, {1, -1}};
    for (const auto& c : calls) {
        SCOPED_TRACE(testing::Message() << "set " << c[0] << " kind " << c[1]);
        EXPECT_EQ(mgr_->AddBgSet(c[0], nullptr, c[1], 0, 0), 0);
        EXPECT_EQ(used(), 0);
        EXPECT_EQ(AddBgList.Count(), 0);
    }
}

TEST_F(BgMgrTest, RowsOfTypeZeroAddAMainAndAReflectionRecord)
{
    KfVectorNNGL at = KfVectorPoint(10.0f, 20.0f, 30.0f);
    // Set 25 has eight rows, each of type 0, and each adds a main record followed directly by its
    // reflection. Row n therefore owns records 2n and 2n + 1, which is why i / 2 finds the row
    // below.
    ASSERT_EQ(mgr_->AddBgSet(25, &at, 0, 0, 0), 1);
    ASSERT_EQ(used(), 16);
    for (int i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        const CBgMgr::BgModelData& r = mgr_->m_Model[i];
        const BgSetRow& row = BgSetTableList[25].rows[i / 2];
        EXPECT_EQ(r.pass, i % 2 == 0 ? BG_PASS_MAIN : BG_PASS_REFLECT);
        EXPECT_EQ(r.bank, row.bank);
        EXPECT_EQ(r.index, row.index);
        EXPECT_EQ(r.scroll, 0);
        // A record's position is the set position plus the row's offset; in y that is 20 - 200 =
        // -180 for each row of this set.
        EXPECT_FLOAT_EQ(r.pos.x, 10.0f + row.offset[0]);
        EXPECT_FLOAT_EQ(r.pos.y, 20.0f - 200.0f);
        EXPECT_FLOAT_EQ(r.pos.z, 30.0f + row.offset[2]);
    }
    // Clearing first makes the next set start at record 0 again. Its three rows fill six records,
    // so record 5 is the reflection of the last row and shows that the row's rotation reaches both
    // copies.
    ASSERT_EQ(mgr_->SetBgClear(), 1);
    ASSERT_EQ(mgr_->AddBgSet(26, nullptr, 1, 0, 0), 1);
    EXPECT_EQ(used(), 6);
    EXPECT_EQ(mgr_->m_Model[5].rot.y, 49152);
    EXPECT_EQ(mgr_->m_Model[5].pass, BG_PASS_REFLECT);
}

TEST_F(BgMgrTest, SetsPlaceTheirRowsByKind)
{
    struct Case {
        int kind;
        int records;  // type 0 and type 4 (kind 2) rows add two records, type 2 one
        int keys;     // type 3 rows, and type 5 rows with kind 2
    };
    // Set 1 has seven type-0 and seven type-2 rows, so 7 * 2 + 7 = 21 records, and one floor key.
    // Kind 2 adds two records for each of the 24 type-4 rows, giving 69, and a key for each of the
    // 24 type-5 rows, giving 25.
    const Case cases[] = {{0, 7 * 2 + 7, 1}, {1, 7 * 2 + 7, 1}, {2, 7 * 2 + 7 + 24 * 2, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // BgMgrTest creates no article manager for the stage parts of kind 1, and the call still
        // answers 1.
        ASSERT_EQ(mgr_->AddBgSet(1, nullptr, c.kind, 0, 0), 1);
        EXPECT_EQ(used(), c.records);
        EXPECT_EQ(AddBgList.Count(), c.keys);
        int scrolling = 0;
        for (const CBgMgr::BgModelData& r : mgr_->m_Model)
            scrolling += r.use && r.scroll;
        // These are the records of the seven type-2 rows. The pairs made by type-0 rows stand
        // still.
        EXPECT_EQ(scrolling, 7);
        EXPECT_FLOAT_EQ(mgr_->m_UvSpeed[0], 0.001f);
        EXPECT_FLOAT_EQ(mgr_->m_UvSpeed[1], 0.001f);
        mgr_->SetBgClear();
    }
}

TEST_F(BgMgrTest, KindTwoPlacesTheCollisionMeshesAndListsTheirKeys)
{
    KfVectorNNGL at = KfVectorPoint(100.0f, 0.0f, 0.0f);
    ASSERT_EQ(mgr_->AddBgSet(1, &at, 2, 0, 0), 1);
    ASSERT_EQ(AddBgList.Count(), 25);
    // A key holds the bank above its low 16 bits and the entry in them: 254 * 65536 + 5 =
    // 16646149.
    EXPECT_EQ(AddBgList[0], 254 * 0x10000 + bgtest::kFloorEntry) << "the floor first";
    for (int i = 0; i < AddBgList.Count(); i++)
        EXPECT_EQ(CBgColliMgr::ms_pList.count(AddBgList[i]), 1u) << i;
    // The list grows by doubling from 1.
    EXPECT_EQ(AddBgList.Capacity(), 32);

    // The floor reaches 10 units to each side of x 100, z 0. The nearest block mesh is centred at
    // z 18.5 with half width 5 and begins at 13.5, so nothing higher covers this point.
    EXPECT_FLOAT_EQ(groundAt(100.0f, 0.0f), 0.0f) << "the floor at the set position";
    EXPECT_FLOAT_EQ(groundAt(0.0f, 0.0f), -1000.0f) << "nothing at the origin";
    // The block meshes (heights 1 to 4, the highest hit first) at each block's z.
    for (float z : {-185.5f, -49.5f, 86.5f, -117.5f, 18.5f, 154.5f})
        EXPECT_FLOAT_EQ(groundAt(100.0f, z), 4.0f) << z;
}

TEST_F(BgMgrTest, SetBgClearDestroysTheListedMeshesAndFreesTheRecordsButKeepsTheTrunks)
{
    loadPackage();
    ASSERT_EQ(BgMgr_AddBgVodozuvi(3, 0, nullptr, nullptr), 1);
    // A mesh the sets did not make stays.
    KfVectorNNGL elsewhere = KfVectorPoint(-50.0f, 0.0f, 0.0f);
    // This mesh covers x -60 to -40 and the set's floor x 90 to 110, so each line test below can
    // hit just one of them.
    CBgColliMgr::CreateBgCollision(bgtest::kPartBank, bgtest::kFloorEntry, &elsewhere, 0, nullptr);
    KfVectorNNGL at = KfVectorPoint(100.0f, 0.0f, 0.0f);
    ASSERT_EQ(mgr_->AddBgSet(1, &at, 2, 0, 0), 1);
    ASSERT_GT(used(), 0);
    // The keys are copied out now because SetBgClear empties AddBgList.
    const std::vector<int> keys = [] {
        std::vector<int> k;
        for (int i = 0; i < AddBgList.Count(); i++)
            k.push_back(AddBgList[i]);
        return k;
    }();

    EXPECT_EQ(mgr_->SetBgClear(), 1);
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(AddBgList.Count(), 0);
    // The mesh made by hand uses the same bank and entry as the set's floor, yet it is the one
    // that survives. A listed key therefore stands for one placed mesh, not for its bank and
    // entry.
    for (int key : keys)
        EXPECT_EQ(CBgColliMgr::ms_pList.count(key), 0u) << key;
    EXPECT_EQ(CBgColliMgr::ms_pList.size(), 1u);
    EXPECT_FLOAT_EQ(groundAt(100.0f, -185.5f), -1000.0f);
    EXPECT_FLOAT_EQ(groundAt(-50.0f, 0.0f), 0.0f);
    EXPECT_EQ(trunks(), 1);
    frame();
    EXPECT_GT(mgr_->m_Trunk[0].trunk->runTime, 0.0f) << "the trunk keeps running";
}

// Test articles stand in for the stage parts (type 9) while a set creates them.
class BgSetArticleTest : public BgMgrTest {
protected:
    void SetUp() override
    {
        BgMgrTest::SetUp();
        // The previous creator is handed back and kept, so that TearDown can restore it for later
        // tests.
        saved_ = ArticleMgr_RegisterType(kStageParts, ArticleCreateOf<arttest::TestArticle>);
        // Both managers hang under root_ and go when the base TearDown deletes it, so this class
        // does not delete them.
        articles_ = new_ArticleMgr(root_);
        acr_ = new_AcrPlayMgr(root_);
    }
    void TearDown() override
    {
        // The links go first, so the boss package cannot be reached through them while the manager
        // holding it is deleted. The creator is restored last, after the test articles are gone.
        BgMgrLinks_Install(nullptr);
        BgMgrTest::TearDown();
        ArticleMgr_RegisterType(kStageParts, saved_);
    }
    // The cast gives null for empty slots and other article classes, and killed articles are
    // skipped although they may still sit in a slot. The result is in slot order, which the checks
    // on parts[0] and parts[3] rely on.
    std::vector<arttest::TestArticle*> articlesOf(int id) const
    {
        std::vector<arttest::TestArticle*> found;
        for (CArticleBase* a : articles_->m_Slot)
            if (auto* t = dynamic_cast<arttest::TestArticle*>(a); t && !t->IsKilled() && t->record.id == id)
                found.push_back(t);
        return found;
    }

    static constexpr int kStageParts = 9;
    // The lambda used as the link captures nothing, so it reaches the package through this static
    // member and not through the test object.
    static CAvpVizovezo* s_bossPackage;
    ArticleCreateFunc saved_ = nullptr;
    CArticleMgr* articles_ = nullptr;
    CAcrPlayMgr* acr_ = nullptr;
};
CAvpVizovezo* BgSetArticleTest::s_bossPackage = nullptr;

TEST_F(BgSetArticleTest, KindOneCreatesTheStagePartsWithTheScriptId)
{
    KfVectorNNGL at = KfVectorPoint(0.0f, 1.0f, 50.0f);
    // Set 3 has 57 type-4 rows. The fourth argument, 7, becomes the id of each article made, which
    // later lets one call remove them together.
    ASSERT_EQ(mgr_->AddBgSet(3, &at, 1, 7, 0), 1);
    std::vector<arttest::TestArticle*> parts = articlesOf(7);
    ASSERT_EQ(parts.size(), 57u);
    const SArticleCreateParam& p = parts[0]->record;
    EXPECT_EQ(p.type, kStageParts);
    EXPECT_EQ(p.param2, 1);
    EXPECT_EQ(p.param3, 0);
    EXPECT_FLOAT_EQ(p.pos[1], 1.0f);
    // The set's z plus the row's offset: 50 - 185.5 = -135.5.
    EXPECT_FLOAT_EQ(p.pos[2], 50.0f - 185.5f);
    EXPECT_EQ(p.scale[0], 1.0f);
    EXPECT_EQ(p.param13, 254);
    EXPECT_EQ(p.param14, 20);
    EXPECT_EQ(p.param15, -1);
    EXPECT_EQ(p.param16, -1);
    EXPECT_EQ(p.param17, -1.0f);
    EXPECT_EQ(p.multiCount, 0);
    EXPECT_EQ(parts[3]->record.param2, 4);
    EXPECT_EQ(used(), 13 * 2 + 14) << "kind 1: stage parts are articles, not models";
    // Only the floor is listed: kind 1 leaves out the 56 type-5 collision rows of this set.
    EXPECT_EQ(AddBgList.Count(), 1);

    EXPECT_EQ(ArticleMgr_KillArticleFromID(7), 1);
    EXPECT_TRUE(articlesOf(7).empty());
}

TEST_F(BgSetArticleTest, EffectRowsPlayTheBossPackagesTrunks)
{
    loadPackage();
    // The fixture's package takes the place of the boss package. Its three trunks, 0 to 2, match
    // the trunk numbers of the set's three effect rows.
    s_bossPackage = mgr_->m_Vizovezo;
    BgMgrLinks links = {};
    links.bossVizovezo = [](int n) { return n == 1 ? s_bossPackage : nullptr; };
    BgMgrLinks_Install(&links);

    KfVectorNNGL at = KfVectorPoint(2.0f, 0.0f, 0.0f);
    ASSERT_EQ(mgr_->AddBgSet(1, &at, 2, 11, 0), 1);
    std::vector<CAcrPlayBase*> players;
    for (CAcrPlayBase* p : acr_->slots)
        if (p != nullptr)
            players.push_back(p);
    ASSERT_EQ(players.size(), 3u);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const SAcrPlayCreateParam& p = players[size_t(i)]->param;
        EXPECT_EQ(p.id, 11);
        EXPECT_EQ(p.kind, ACR_KIND_TRUNK);
        EXPECT_EQ(p.package, s_bossPackage);
        EXPECT_EQ(p.trunkNo, i);
        EXPECT_EQ(p.layer, 5);
        EXPECT_EQ(p.loop, 0);
        EXPECT_EQ(p.halted, 0);
        EXPECT_FLOAT_EQ(p.pos[0], 2.0f);
    }
    EXPECT_FLOAT_EQ(players[0]->param.pos[2], -185.5f);
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayAll(), 1);

    // Kind 0 places no effects; without a boss package nothing can play.
    mgr_->SetBgClear();
    ASSERT_EQ(mgr_->AddBgSet(1, &at, 0, 12, 0), 1);
    // The links were still installed for id 12, so that call placed no effects because of its kind
    // alone. Id 13 has an effect-placing kind but no package. An id without players counts as
    // ended, hence the two answers of 1.
    BgMgrLinks_Install(nullptr);
    ASSERT_EQ(mgr_->AddBgSet(1, &at, 1, 13, 0), 1);
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(12), 1);
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(13), 1);
}

// ---- effect trunks

TEST_F(BgMgrTest, TrunksNeedALoadedPackageAndAFreeRecord)
{
    EXPECT_EQ(BgMgr_AddBgVodozuvi(1, 0, nullptr, nullptr), 0) << "no package yet";
    EXPECT_EQ(mgr_->SetVodozuviData(200, 0, 1), 0) << "bank not loaded";
    EXPECT_FALSE(mgr_->m_Vizovezo->IsLoaded());
    loadPackage();
    EXPECT_TRUE(mgr_->m_Vizovezo->IsLoaded());
    // The package has trunks 0 to 2, so 3 is the first number past the end. The refused add must
    // leave its record free, which the count below confirms.
    EXPECT_EQ(BgMgr_AddBgVodozuvi(1, bgtest::kEffectTrunks, nullptr, nullptr), 0) << "no such trunk";
    EXPECT_EQ(trunks(), 0);
    for (int i = 0; i < BG_TRUNK_NUM; i++)
        ASSERT_EQ(BgMgr_AddBgVodozuvi(100 + i, i % bgtest::kEffectTrunks, nullptr, nullptr), 1) << i;
    EXPECT_EQ(BgMgr_AddBgVodozuvi(1, 0, nullptr, nullptr), 0) << "all 32 running";
    EXPECT_EQ(mgr_->m_Trunk[5].key, 105);
    // A record is free when its trunk pointer is null. Deleting the trunk alone would leave the
    // record looking occupied, with a pointer to freed memory.
    delete mgr_->m_Trunk[5].trunk;
    mgr_->m_Trunk[5].trunk = nullptr;
    ASSERT_EQ(BgMgr_AddBgVodozuvi(7, 0, nullptr, nullptr), 1);
    EXPECT_EQ(mgr_->m_Trunk[5].key, 7) << "the first free record";
}

TEST_F(BgMgrTest, TrunksRunAtTheirPlacementAndAreFreedOnceEnded)
{
    loadPackage();
    KfVectorNNGL at = KfVectorPoint(4.0f, 5.0f, 6.0f);
    KfRotationNNGL quarter = rotation(0, 16384, 0);
    ASSERT_EQ(BgMgr_AddBgVodozuvi(1, 0, &at, &quarter), 1);
    CTrunk* trunk = mgr_->m_Trunk[0].trunk;
    mgr_->Main();
    // Elements 12 to 14 hold the translation and elements 0 to 2 the direction that +x is turned
    // to.
    const SpMatrix& m = trunk->status.matrix;
    EXPECT_FLOAT_EQ(m.m[12], 4.0f);
    EXPECT_FLOAT_EQ(m.m[13], 5.0f);
    EXPECT_FLOAT_EQ(m.m[14], 6.0f);
    // A quarter turn about y takes +x to -z.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2], -1.0f, 1e-6f);
    EXPECT_EQ(trunk->status.execDone, 1u) << "advanced in Main";
    EXPECT_EQ(trunk->runTime, 0.0f);
    mgr_->Post();
    EXPECT_FLOAT_EQ(trunk->runTime, 1.0f) << "post-stepped in Post";

    // Main alone never ends the trunk: its post step does.
    for (int i = 0; i < 20; i++)
        mgr_->Main();
    EXPECT_EQ(mgr_->m_Trunk[0].trunk, trunk);
    int frames = 0;
    // The limit of 100 turns a trunk that never ends into a failed check instead of a hang. The
    // run time is already 1 and the life is 3, so a few rounds are enough, and the bound below
    // allows 6.
    while (mgr_->m_Trunk[0].trunk != nullptr && frames < 100) {
        mgr_->Post();
        mgr_->Main();
        frames++;
    }
    EXPECT_EQ(mgr_->m_Trunk[0].trunk, nullptr) << "freed once ended";
    EXPECT_LE(frames, 2 * int(bgtest::kTrunkLife));
}

TEST_F(BgMgrTest, ClearingTrunksByKeyOrAll)
{
    loadPackage();
    // Key 4 is used twice, in records 0 and 2, to show that clearing by key removes each match and
    // not just the first.
    const int keys[] = {4, 5, 4, 6};
    for (int key : keys)
        ASSERT_EQ(BgMgr_AddBgVodozuvi(key, 0, nullptr, nullptr), 1);
    EXPECT_EQ(BgMgr_ClearBgVodozuvi(4), 1);
    EXPECT_EQ(trunks(), 2);
    EXPECT_EQ(mgr_->m_Trunk[0].trunk, nullptr);
    EXPECT_NE(mgr_->m_Trunk[1].trunk, nullptr);
    EXPECT_EQ(mgr_->m_Trunk[2].trunk, nullptr);
    // No trunk has key 9, and the answer is still 1, so the result does not say whether anything
    // was removed.
    EXPECT_EQ(BgMgr_ClearBgVodozuvi(9), 1);
    EXPECT_EQ(trunks(), 2);
    // -1 means all trunks, so it cannot serve as the key of a single one.
    EXPECT_EQ(BgMgr_ClearBgVodozuvi(-1), 1);
    EXPECT_EQ(trunks(), 0);
}

// ---- the event script's commands and the other links

class BgMgrLinkTest : public BgMgrTest {
protected:
    void SetUp() override
    {
        BgMgrTest::SetUp();
        // The four link tables are copied before the rig is built, so that whatever the rig or a
        // test installs can be undone.
        savedEvt_ = EvtLinksGet();
        savedCmd2_ = EvtCmd2LinksGet();
        savedMode_ = g_ModeCtrlHooks;
        savedGame_ = GameLinks();
        rig_ = std::make_unique<EvtRig>();
    }
    void TearDown() override
    {
        // The rig is destroyed while the links it ran with are still in place. The task tree goes
        // last, with the base tear-down.
        rig_.reset();
        EvtLinks_Install(&savedEvt_);
        EvtCmd2Links_Install(&savedCmd2_);
        g_ModeCtrlHooks = savedMode_;
        GameLinks_Install(&savedGame_);
        BgMgrTest::TearDown();
    }
    // Runs one command through the interpreter's table.
    void run(int op, std::initializer_list<EvtWord> args)
    {
        // The handler is called straight from the table, so no script has to be scheduled and its
        // effect is there on return.
        EvtScript s;
        s.Cmd(op, args);
        g_EvtCommandTable[op](rig_->mgr, &rig_->mgr->main, s.Data());
    }

    EvtLinks savedEvt_{};
    EvtCmd2Links savedCmd2_{};
    ModeCtrlHooks savedMode_{};
    GameMgrLinks savedGame_{};
    std::unique_ptr<EvtRig> rig_;
};

TEST_F(BgMgrLinkTest, ModelCommandFillsMissingValuesWithZeroAndTakesRadians)
{
    const float halfPi = 3.1415927f / 2.0f;
    struct Case {
        std::vector<EvtWord> args;
        float pos[3];
        int rot[3];
        int scroll;
    };
    // Radians are turned into 65536ths of a turn: half pi gives 16384, its negative stays -16384
    // instead of wrapping to 49152, and 0.5 * 65536 / (2 * pi) = 5215.19 gives 5215.
    const std::vector<Case> cases = {
        {{9, 1}, {0, 0, 0}, {0, 0, 0}, 0},
        {{9, 1, 1.0f, 2.0f, 3.0f}, {1, 2, 3}, {0, 0, 0}, 0},
        {{9, 1, 1.0f, 2.0f, 3.0f, halfPi, -halfPi, 0.5f}, {1, 2, 3}, {16384, -16384, 5215}, 0},
        {{9, 1, 1.0f, 2.0f, 3.0f, halfPi, 0.0f, 0.0f, 0.25f, 0.0f}, {1, 2, 3}, {16384, 0, 0}, 1},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        EvtScript s;
        // The words are the command number, the argument count and the arguments. The count is the
        // only sign of where the arguments end, so it must match what is pushed below.
        s.words = {11, int32_t(cases[i].args.size())};
        for (const EvtWord& w : cases[i].args)
            s.words.push_back(w.w);
        g_EvtCommandTable[11](rig_->mgr, &rig_->mgr->main, s.Data());
        // Each case adds one model to a manager that starts empty, so case i is found in record i.
        const CBgMgr::BgModelData& r = mgr_->m_Model[i];
        ASSERT_EQ(r.use, 1);
        EXPECT_EQ(r.bank, 9);
        EXPECT_EQ(r.index, 1);
        EXPECT_EQ(r.pass, BG_PASS_MAIN);
        EXPECT_EQ(r.pos.x, cases[i].pos[0]);
        EXPECT_EQ(r.pos.z, cases[i].pos[2]);
        EXPECT_EQ(r.rot.x, cases[i].rot[0]);
        EXPECT_EQ(r.rot.y, cases[i].rot[1]);
        EXPECT_EQ(r.rot.z, cases[i].rot[2]);
        EXPECT_EQ(r.scroll, cases[i].scroll);
    }
    EXPECT_EQ(mgr_->m_UvSpeed[0], 0.25f);
}

TEST_F(BgMgrLinkTest, ReflectionTextureAndSetCommands)
{
    run(12, {9, 2, 1.0f, 2.0f, 3.0f});
    const CBgMgr::BgModelData& reflection = mgr_->m_Model[0];
    EXPECT_EQ(reflection.pass, BG_PASS_REFLECT);
    EXPECT_EQ(reflection.pos.y, 2.0f);
    EXPECT_EQ(reflection.rot.y, 0);
    EXPECT_EQ(reflection.scroll, 0);

    // This command takes its two scroll speeds before the position, while command 11 takes them at
    // the end, after the rotation.
    run(13, {9, 3, 0, 4, 0.0f, 0.125f, 5.0f, 6.0f, 7.0f});
    const CBgMgr::BgModelData& screen = mgr_->m_Model[1];
    EXPECT_EQ(screen.pass, BG_PASS_MAIN);
    EXPECT_EQ(screen.pos.z, 7.0f);
    EXPECT_EQ(screen.scroll, 1);
    EXPECT_EQ(mgr_->m_UvSpeed[1], 0.125f);

    // Command 14 places with kind 2: the type-4 rows become model pairs and
    // the type-5 rows collision meshes.
    run(14, {1, 100.0f, 0.0f, 0.0f});
    // Two records come from the commands above and 14 + 7 + 48 = 69 from the set, 71 in all.
    EXPECT_EQ(used(), 2 + 7 * 2 + 7 + 24 * 2);
    EXPECT_EQ(AddBgList.Count(), 25);
    EXPECT_FLOAT_EQ(groundAt(100.0f, 0.0f), 0.0f);

    // Command 10 clears the single models placed by commands 12 and 13 as well as those of the
    // set.
    run(10, {});
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(AddBgList.Count(), 0);
}

TEST_F(BgMgrLinkTest, EffectSortGroupAndLodBiasCommands)
{
    run(15, {bgtest::kEffectBank, 0, 1});
    ASSERT_TRUE(mgr_->m_Vizovezo->IsLoaded());
    // The arguments are key, trunk number, position and rotation in radians. Keys 3, 4, 3 let the
    // clear by key below leave just record 1.
    run(16, {3, 1, 1.0f, 2.0f, 3.0f, 0.0f, 3.1415927f, 0.0f});
    run(16, {4, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    run(16, {3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(trunks(), 3);
    mgr_->Main();
    EXPECT_FLOAT_EQ(mgr_->m_Trunk[0].matrix.m[13], 2.0f);
    EXPECT_NEAR(mgr_->m_Trunk[0].matrix.m[0], -1.0f, 1e-5f) << "half a turn from radians";
    run(17, {3});
    EXPECT_EQ(trunks(), 1);
    EXPECT_EQ(mgr_->m_Trunk[1].key, 4);
    // Without an argument the command clears every trunk, as key -1 does.
    run(17, {});
    EXPECT_EQ(trunks(), 0);

    // Values are limited to 65535 and not cut to 16 bits, which would turn 70000 into 4464. A
    // negative value ends at the top as well, not at 0, as it would if compared as unsigned.
    const int groups[][2] = {{300, 300}, {70000, 65535}, {-1, 65535}, {0, 0}};
    for (const auto& g : groups) {
        run(18, {g[0]});
        EXPECT_EQ(mgr_->m_ModelSortGroup, g[1]) << g[0];
    }
    run(127, {EVT_LOD_BG, 1.5f});
    EXPECT_EQ(mgr_->m_TexLODBias, 1.5f);
}

TEST_F(BgMgrLinkTest, TheModeControllerAndTheScriptReachTheManager)
{
    // The mode controller's reset of the draw defaults.
    mgr_->m_ModelSortGroup = 5;
    // The constructor already sets 127 and 128, so without these other values the checks below
    // would pass even if the reset did nothing to the groups.
    mgr_->m_TrunkSortGroup = 6;
    BgMgr_ResetDrawDefaults();
    EXPECT_EQ(mgr_->m_TexLODBias, 0.0f);
    EXPECT_EQ(mgr_->m_ModelSortGroup, 127);
    EXPECT_EQ(mgr_->m_TrunkSortGroup, 128);

    // Cross-fade and stage clear through the links.
    ASSERT_EQ(BgMgr_AddBgModel(9, 0, nullptr, nullptr, 0.0f, 0.0f), 1);
    // No model is added between start and finish here, so the fade leaves no record in use.
    EvtLinksGet().bgStartCrossFade();
    EXPECT_EQ(mgr_->m_Model[0].old, 1);
    EvtLinksGet().bgFinishCrossFade();
    EXPECT_EQ(used(), 0);
    loadPackage();
    ASSERT_EQ(BgMgr_AddBgVodozuvi(1, 0, nullptr, nullptr), 1);
    EvtLinksGet().bgDeleteVodozuviAll();
    EXPECT_EQ(trunks(), 0);
}

}  // namespace
