// The stage-1 boss stage script over the fight's scene: the opening and the
// event script's go, the corridor blocks (background sets, origins, ids,
// messages, camera motions and start frames), the state table's cancels,
// grabs, repeats and the random route, the end and the tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/players/bg_colli_sub.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_camera.h"
#include "tests/game/st1boss_stage_fixture.h"

namespace {

using st1test::kSeg;
using st1test::kSegLong;
using Lines = std::vector<std::string>;

// Serves twice in the first test: as the index into g_EvtCommandTable and as the first word of the
// command handed to that handler.
enum : int { OP_BOSSSTAGE = 55 };

// One model record of the background manager.
struct Rec {
    int bank, index, pass;
    float x, y, z;
    // Bank, index and pass must match exactly, while positions may differ by less than 0.01. The
    // expected values are float sums of segment lengths and row offsets, so bit-exact equality
    // would depend on the order of the additions.
    bool operator==(const Rec& o) const {
        return bank == o.bank && index == o.index && pass == o.pass && std::fabs(x - o.x) < 1e-2f &&
               std::fabs(y - o.y) < 1e-2f && std::fabs(z - o.z) < 1e-2f;
    }
};

// Lets expectRecords print both records of a mismatch in readable form.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "(" << r.bank << "/" << r.index << " pass " << r.pass << " at " << r.x << "," << r.y << "," << r.z
              << ")";
}

// One placement of a background set: set, position, kind.
struct Place {
    int set;
    float x, y, z;
    // Decides what the set's article rows turn into: kind 1 placements are counted as live
    // articles, kind 2 ones are expected as model pairs, and kind 0 ones as neither.
    int kind;
};

// The model records a placement adds: model rows, and for kind 2 the
// stage-part rows as model pairs.
void addRecords(std::vector<Rec>& out, const Place& p) {
    const BgSetTable& t = BgSetTableList[p.set];
    for (int i = 0; i < t.num; i++) {
        const BgSetRow& r = t.rows[i];
        const float x = p.x + r.offset[0], y = p.y + r.offset[1], z = p.z + r.offset[2];
        // An article row yields records only with kind 2. With kind 0 or 1 it falls through both
        // branches, and the articles of kind 1 are checked separately through articleRows.
        const bool pair = r.type == BG_ROW_MODEL_PAIR || (r.type == BG_ROW_ARTICLE && p.kind == 2);
        if (pair) {
            // The main pass record comes before the reflect one at the same position.
            // expectRecords compares index by index, so this order is part of the expectation.
            out.push_back({r.bank, r.index, BG_PASS_MAIN, x, y, z});
            out.push_back({r.bank, r.index, BG_PASS_REFLECT, x, y, z});
        } else if (r.type == BG_ROW_MODEL || r.type == BG_ROW_SCROLL_MODEL) {
            out.push_back({r.bank, r.index, BG_PASS_MAIN, x, y, z});
        }
    }
}

int articleRows(int set) {
    // The number of articles that one kind 1 placement of the set must create, for comparison with
    // the fixture's articles(id).
    int n = 0;
    const BgSetTable& t = BgSetTableList[set];
    for (int i = 0; i < t.num; i++) {
        n += t.rows[i].type == BG_ROW_ARTICLE ? 1 : 0;
    }
    return n;
}

std::vector<Rec> expected(const std::vector<Place>& places) {
    // Records follow the order of the places, so a test has to list its sets in the order in which
    // the script places them.
    std::vector<Rec> out;
    for (const Place& p : places) {
        addRecords(out, p);
    }
    return out;
}

// Compares record lists, naming the first difference.
void expectRecords(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    // A non-fatal check, so a wrong count still lets the loop below compare the common part and
    // show where the lists part ways.
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size() && i < want.size(); i++) {
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "record " << i << ": " << got[i] << " instead of " << want[i];
            // One missing or extra record shifts everything after it, so only the first mismatch
            // is reported.
            return;
        }
    }
}

std::vector<Rec> placed() {
    std::vector<Rec> out;
    // Walks the manager's model array in slot order and skips unused slots. The result can be
    // compared with expected() because the records are found in the order they were placed.
    for (const CBgMgr::BgModelData& m : pBgMgr->m_Model) {
        if (m.use) {
            out.push_back({m.bank, m.index, m.pass, m.pos.x, m.pos.y, m.pos.z});
        }
    }
    return out;
}

// Hides the shared fixture's class of the same name inside this namespace, so the TEST_F cases
// below get these helpers as well.
class St1StageTest : public st1test::St1StageTest {
protected:
    IzChunk* chunk(int entry) {
        HyContainer* c = static_cast<HyContainer*>(DataMgr_GetData(st1test::kPackBank, entry));
        return c ? static_cast<IzChunk*>(c->GetChunk()) : nullptr;
    }
    // Starts the script and clears the articles the opening created.
    CBossStage_St1a* startClean() {
        // start() has already run one frame, so the script stands in step 3 with the opening's
        // sets placed. The clean-up pass takes the killed articles out of the tree, and the log is
        // cleared last because their vanishing writes to it. The result can be null, which callers
        // check where it matters.
        CBossStage_St1a* s = start();
        ArticleMgr_KillArticleAll();
        tasks_.ExecCleanUp();
        arts_.clear();
        return s;
    }
    // Runs an INIT step on its own (no camera step after it).
    void build(CBossStage_St1a* s, int step) {
        // Calls RunStep directly instead of running a frame, so neither the event script nor the
        // camera advances and the start frame can be checked as set. On return m_iStep is the
        // block's first sub-step, for example 5 after INIT step 4.
        s->m_iStep = step;
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(s->RunStep(step), 1);
    }
    // Into a sub-step with its block's camera motion at frame 0.
    void into(CBossStage_St1a* s, int initStep) {
        build(s, initStep);
        // Several blocks start their motion late, such as at frame 51 or 190. Rewinding to 0 gives
        // every caller the same starting point.
        camFrame(0.0f);
    }
};

TEST_F(St1StageTest, FirstFrameOpensTheFightAndWaitsForTheEventScriptsGo) {
    // Created before the script starts, so that the opening has a foreign article to sweep away.
    article(55);
    CBossStage_St1a* s = start();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::count(arts_.begin(), arts_.end(), "vanish 55"), 1) << "every stage object goes first";
    EXPECT_EQ(articles(55), 0);
    EXPECT_EQ(s->m_iWordA, ST1BOSS_ID_A);
    EXPECT_EQ(s->m_iWordB, ST1BOSS_ID_B);
    EXPECT_EQ(s->m_iStep, 3);
    // Packages 0 and 1 from entries (0, 2) and (1, 3) of bank 254.
    ASSERT_NE(pBossMgr->m_pVizovezo[0], nullptr);
    ASSERT_NE(pBossMgr->m_pVizovezo[1], nullptr);
    EXPECT_EQ(pBossMgr->m_pVizovezo[2], nullptr);
    ASSERT_EQ(st1test::LoadLog::loads().size(), 2u);
    // Guards the pair checks below: if the entries were not loaded, both chunks would be null and
    // equal, and the comparisons would say nothing about which entry went where.
    ASSERT_NE(chunk(0), chunk(2));
    EXPECT_EQ(st1test::LoadLog::loads()[0], std::make_pair(chunk(0), chunk(2)));
    EXPECT_EQ(st1test::LoadLog::loads()[1], std::make_pair(chunk(1), chunk(3)));
    // Sets 1 and 2 at the origin with kind 1: their stage parts under id A.
    expectRecords(placed(), expected({{1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}}));
    // Only kind 1 placements create articles, and both opening sets use kind 1, so the count is
    // the sum of their article rows.
    EXPECT_EQ(articles(ST1BOSS_ID_A), articleRows(1) + articleRows(2));
    EXPECT_EQ(cw()->mode, 0);

    for (int i = 0; i < 5; i++) {
        frame();
    }
    EXPECT_EQ(s->m_iStep, 3) << "waits for the block-cleared flag";

    // The event script's command 288 sets the flag; block 01 follows.
    CEvtMgr* evt = pEvtMgr;
    ASSERT_NE(evt, nullptr);
    std::vector<int32_t> cmd = {OP_BOSSSTAGE, 1, 288};
    // The handler is called straight from the table and only raises the flag; the step does not
    // change until the script runs in the next frame.
    EXPECT_EQ(g_EvtCommandTable[OP_BOSSSTAGE](evt, &evt->main, cmd.data()), EVT_NEXT);
    EXPECT_EQ(s->m_bBlockClear, 1);
    frame();
    // INIT step 4 and the move to its first sub-step 5 happen within the one frame, so step 4 is
    // never seen from outside.
    EXPECT_EQ(s->m_iStep, 5);
    EXPECT_EQ(s->m_bBlockClear, 0) << "the block's start clears the flags";
    EXPECT_EQ(cw()->motionBank, ST1BOSS_CAM_BANK);
    EXPECT_EQ(cw()->motionIndex, 10);
}

// A block built on its loop counters: placements, segment origin, camera
// motion and start frame, and the ids.
struct BlockCase {
    const char* name;
    int step;                       // INIT step
    std::vector<std::pair<int, int>> loops;  // (counter, value)
    std::vector<Place> places;      // A-kind ids checked by article counts
    float ox, oy, oz;               // segment origin
    int camIndex;
    // The frame the camera motion is put at when the block is built. It can depend on the loop
    // counter: block 04 starts at 51 the first time and at 340 the second.
    float startFrame;
    int first;                      // first sub-step
    // True when building the block swaps the two ids, so that m_iWordA becomes ST1BOSS_ID_B and
    // the other way round.
    bool exchanged;
};

TEST_F(St1StageTest, BlocksPlaceTheirSetsAlongTheCorridorFromTheLoopCounters) {
    // Origins are sums of these two lengths. For "03 second", LOOP_01 = 2 and LOOP_03 = 1 give z =
    // 2 * 355.5356 - 401.4931 = 309.5781; for "06 third", z = 355.5356 + 2 * 401.4931 = 1158.5218.
    const float p = kSeg, m = kSegLong;
    // In the repeating blocks the segment behind usually gets kind 0, the current one kind 1 and
    // the next one kind 2. "01 fourth" has LOOP_01 = 3, so set 2 stands at 2p, 3p and 4p, and the
    // origin is the middle one, 3p = 1066.6068.
    const BlockCase cases[] = {
        {"01 first", 4, {}, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 0, 0, p, 2}}, 0, 0, 0, 10, 0, 5, false},
        {"01 fourth",
         4,
         {{ST1BOSS_LOOP_01, 3}},
         {{2, 0, 0, 2 * p, 0}, {2, 0, 0, 3 * p, 1}, {2, 0, 0, 4 * p, 2}},
         0, 0, 3 * p, 10, 0, 5, true},
        {"02", 8, {{ST1BOSS_LOOP_01, 2}}, {{2, 0, 0, 2 * p, 0}, {3, 0, 0, 2 * p, 1}, {4, 0, 0, 2 * p, 2}},
         0, 0, 2 * p, 28, 0, 9, true},
        {"03 second",
         11,
         {{ST1BOSS_LOOP_01, 2}, {ST1BOSS_LOOP_03, 1}},
         {{4, 0, 0, 2 * p, 0}, {4, 0, 0, 2 * p - m, 1}, {5, 0, 0, 2 * p - m, 1}, {6, 0, 0, 2 * p - m, 1},
          {8, 0, 0, 2 * p - m, 0}},
         0, 0, 2 * p - m, 30, 190, 12, true},
        {"04 first",
         14,
         {{ST1BOSS_LOOP_01, 1}, {ST1BOSS_LOOP_03, 2}},
         {{5, 0, 0, p - 2 * m, 0}, {6, 0, 0, p - 2 * m, 0}, {8, 0, 0, p - 2 * m, 0}, {7, 0, 0, p - 2 * m, 1},
          {12, 0, 0, p - 2 * m, 2}},
         0, 0, p - 2 * m, 32, 51, 15, false},
        {"04 second",
         14,
         {{ST1BOSS_LOOP_01, 1}, {ST1BOSS_LOOP_03, 2}, {ST1BOSS_LOOP_04, 1}},
         {{7, 0, 0, p - 2 * m, 0}, {7, p, 0, p - 2 * m, 1}, {12, p, 0, p - 2 * m, 2}},
         p, 0, p - 2 * m, 32, 340, 15, true},
        {"05 first",
         18,
         {{ST1BOSS_LOOP_03, 1}, {ST1BOSS_LOOP_04, 1}},
         {{7, p, 0, -m, 0}, {12, p, 0, -m, 1}, {13, p, 0, -m, 1}, {14, p, 0, -m, 2}, {15, p, 0, -m, 2}},
         p, 0, -m, 35, 51, 19, true},
        {"06 third",
         22,
         {{ST1BOSS_LOOP_04, 1}, {ST1BOSS_LOOP_05, 1}, {ST1BOSS_LOOP_06, 2}},
         {{15, p, 0, p + m, 0}, {15, p, 0, p + 2 * m, 1}, {15, p, 0, p + 3 * m, 2}},
         p, 0, p + 2 * m, 38, 180, 23, true},
        {"07 first",
         25,
         {{ST1BOSS_LOOP_01, 1}, {ST1BOSS_LOOP_03, 1}},
         {{4, 0, 0, p - m, 0}, {5, 0, 0, p - m, 0}, {6, 0, 0, p - m, 0}, {8, 0, 0, p - m, 2}},
         0, 0, p - m, 39, 51, 26, false},
        {"07 second",
         25,
         {{ST1BOSS_LOOP_01, 1}, {ST1BOSS_LOOP_03, 1}, {ST1BOSS_LOOP_07, 1}},
         {{6, 0, 0, p - m, 0}, {6, 0, 0, p - 2 * m, 1}, {8, 0, 0, p - 2 * m, 2}},
         0, 0, p - 2 * m, 39, 190, 26, false},
        {"07 third",
         25,
         {{ST1BOSS_LOOP_07, 2}},
         {{6, 0, 0, -m, 0}, {6, 0, 0, -2 * m, 1}, {8, 0, 0, -2 * m, 2}},
         0, 0, -2 * m, 39, 190, 26, true},
        {"08 first",
         28,
         {{ST1BOSS_LOOP_03, 1}, {ST1BOSS_LOOP_07, 2}},
         {{8, 0, 0, -3 * m, 1}, {9, 0, 0, -3 * m, 1}, {10, 0, 0, -3 * m, 2}},
         0, 0, -3 * m, 41, 51, 29, true},
        {"09 first",
         32,
         {{ST1BOSS_LOOP_01, 1}, {ST1BOSS_LOOP_03, 1}, {ST1BOSS_LOOP_07, 2}, {ST1BOSS_LOOP_08, 1}},
         {{9, p, 0, p - 3 * m, 0}, {10, p, 0, p - 3 * m, 1}, {11, p, 0, p - 3 * m, 1}, {11, p, 0, p - 2 * m, 2}},
         p, 0, p - 3 * m, 44, 51, 33, true},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBossStage_St1a* s = startClean();
        ASSERT_NE(s, nullptr);
        // A case sets only the counters it names and relies on the others being zero, which is why
        // each case starts its own script.
        for (const auto& l : c.loops) {
            s->m_iLoop[l.first] = l.second;
        }
        // Both flags are raised first, so finding them at 0 after the build proves that the
        // block's start cleared them.
        s->m_bBlockClear = 1;
        s->m_bAttackCancel = 1;
        build(s, c.step);
        EXPECT_EQ(s->m_iStep, c.first);
        EXPECT_EQ(s->m_bBlockClear, 0);
        EXPECT_EQ(s->m_bAttackCancel, 0);
        expectRecords(placed(), expected(c.places));
        // The id expected in m_iWordA after the build. The new segment's articles are counted
        // under it.
        const int a = c.exchanged ? ST1BOSS_ID_B : ST1BOSS_ID_A;
        EXPECT_EQ(s->m_iWordA, a);
        EXPECT_EQ(s->m_iWordB, c.exchanged ? ST1BOSS_ID_A : ST1BOSS_ID_B);
        int kind1 = 0, kind1B = 0;
        for (const Place& pl : c.places) {
            kind1 += pl.kind == 1 ? articleRows(pl.set) : 0;
        }
        // Block 03's closing sets carry id B.
        if (c.step == 11) {
            // Sets 4, 5 and 6 are all placed with kind 1 in block 03. Taking out the rows of 5 and
            // 6 leaves those of set 4 for id A.
            kind1B = articleRows(5) + articleRows(6);
            kind1 -= kind1B;
        }
        EXPECT_EQ(articles(a), kind1);
        EXPECT_EQ(articles(s->m_iWordB), kind1B);
        camtest::expectVecNear(s->m_vOrigin, c.ox, c.oy, c.oz, 1e-2f);
        // The camera motion is shifted by the segment's origin, so one recorded motion serves
        // every repetition along the corridor.
        camtest::expectVecNear(cw()->motionOffset, c.ox, c.oy, c.oz, 1e-2f);
        EXPECT_EQ(cw()->motionBank, ST1BOSS_CAM_BANK);
        EXPECT_EQ(cw()->motionIndex, c.camIndex);
        EXPECT_EQ(cw()->interpOn, 0);
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetCamMotionFrame(), c.startFrame);
        // Asking for another stage and running a frame gets rid of this script, so the next case
        // does not inherit its counters or ids.
        BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
        frame();
    }
}

// Messages 22, 22, 21 (and 21 to id B in blocks 04 and 07) reach the
// articles before the ones of the new id A and its effect players go.
TEST_F(St1StageTest, BlockStartMessagesTheSegmentsThenRemovesTheNewIdsObjects) {
    struct Case {
        int step, loop, n;
        Lines log;
        bool removed;
    };
    // The ids appear in the log as 320 for ST1BOSS_ID_A and 321 for ST1BOSS_ID_B. Removal goes
    // with the exchange: once the ids swap, 321 is the new id A, and whatever still carries it
    // must go before the new segment uses it. Without a swap, as in block 01 with counter 0,
    // nothing vanishes.
    const Case cases[] = {
        {4, ST1BOSS_LOOP_01, 0, {"msg 320 22", "msg 321 22", "msg 320 21"}, false},
        {4, ST1BOSS_LOOP_01, 1, {"msg 320 22", "msg 321 22", "msg 320 21", "vanish 321"}, true},
        {14, ST1BOSS_LOOP_04, 1, {"msg 320 22", "msg 321 22", "msg 320 21", "msg 321 21", "vanish 321"}, true},
        {25, ST1BOSS_LOOP_07, 1, {"msg 320 22", "msg 321 22", "msg 320 21", "msg 321 21"}, false},
        {25, ST1BOSS_LOOP_07, 2, {"msg 320 22", "msg 321 22", "msg 320 21", "msg 321 21", "vanish 321"}, true},
        {11, ST1BOSS_LOOP_03, 0, {"msg 320 22", "msg 321 22", "msg 320 21", "vanish 321"}, true},
    };
    for (const Case& c : cases) {
        // Makes a distinct label for each case from step and counter: step 25 with counter 2 shows
        // as 252.
        SCOPED_TRACE(c.step * 10 + c.n);
        CBossStage_St1a* s = startClean();
        ASSERT_NE(s, nullptr);
        // Register the loggers after the opening so only they are seen.
        AcrPlyMgr_KillAcrPlayAll();
        tasks_.ExecCleanUp();
        // One article and one effect player per id, so that a removal aimed at the wrong id shows
        // up in the log or in the alive checks.
        article(ST1BOSS_ID_A);
        article(ST1BOSS_ID_B);
        effectPlayer(ST1BOSS_ID_A);
        effectPlayer(ST1BOSS_ID_B);
        ASSERT_EQ(AcrPlyMgr_IsAliveTheID(ST1BOSS_ID_B), 1);
        s->m_iLoop[c.loop] = c.n;
        build(s, c.step);
        // Created articles log nothing, so the log is the messages and removals.
        EXPECT_EQ(arts_, c.log);
        EXPECT_EQ(AcrPlyMgr_IsAliveTheID(ST1BOSS_ID_B), c.removed ? 0 : 1);
        EXPECT_EQ(AcrPlyMgr_IsAliveTheID(ST1BOSS_ID_A), 1) << "the old segment keeps its effects";
        BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
        frame();
        arts_.clear();
    }
}

TEST_F(St1StageTest, AttackCancelledBeforeFrame300CutsAt300WithoutBlend) {
    CBossStage_St1a* s = startClean();
    into(s, 4);
    ASSERT_EQ(s->m_iStep, 5);
    EXPECT_EQ(s->CanBossAttackCancel(), 1);
    // With the default limit the script sees frame 120 up to three times, which shows that it
    // stays in step 5 and not merely that it was slow to leave.
    EXPECT_EQ(runAt(120.0f), 5);
    s->BossAttackCancel();
    // BossAttackCancel only leaves a request. The next frame turns it into m_bAttackCancel and
    // drops the request, and the accepted cancel then waits for frame 300.
    EXPECT_EQ(runAt(121.0f, 1), 5);
    EXPECT_EQ(s->m_bAttackCancel, 1);
    EXPECT_EQ(s->m_bAttackCancelReq, 0);
    EXPECT_EQ(runAt(299.0f, 1), 5);
    EXPECT_EQ(cw()->motionIndex, 10);
    // Step 7 follows step 5 directly; step 6, the grab, is reached only when no cancel was
    // accepted.
    EXPECT_EQ(runAt(300.0f, 1), 7) << "the grab is skipped";
    EXPECT_EQ(cw()->motionIndex, 12);
    EXPECT_EQ(cw()->interpOn, 0);
}

TEST_F(St1StageTest, AttackCancelledAfterFrame300CutsAtOnceWithA20FrameBlend) {
    CBossStage_St1a* s = startClean();
    into(s, 4);
    EXPECT_EQ(runAt(320.0f, 1), 5) << "no cancel, before 366";
    s->BossAttackCancel();
    // Frame 330 lies past the cut point of 300 but before the normal end of the step at 366, so
    // the cancel takes effect in the very frame that picks it up.
    EXPECT_EQ(runAt(330.0f, 1), 7);
    EXPECT_EQ(cw()->motionIndex, 12);
    EXPECT_EQ(cw()->interpOn, 1);
    EXPECT_FLOAT_EQ(cw()->interpLength, 20.0f);
}

TEST_F(St1StageTest, GrabSwitchesToItsAlternativeMotionOnlyWhenTheFightIsWon) {
    for (int won = 0; won < 2; won++) {
        SCOPED_TRACE(won);
        CBossStage_St1a* s = startClean();
        into(s, 4);
        EXPECT_EQ(runAt(366.0f, 1), 6) << "no cancel: on to the grab";
        EXPECT_EQ(s->CanBossCatchCancel(), 1);
        EXPECT_EQ(s->CanBossAttackCancel(), 0);
        // The success flag decides whether the request is accepted: with 0 the request stays
        // pending and motion 10 simply runs on, with 1 it is consumed and motion 14 takes over at
        // frame 620.
        g_SuccessFlag_Gun01 = won;
        s->BossCatchCancel();
        EXPECT_EQ(runAt(619.0f, 1), 6);
        EXPECT_EQ(s->m_bCatchCancel, won);
        EXPECT_EQ(s->m_bCatchCancelReq, won ? 0 : 1) << "the request has no effect of its own";
        EXPECT_EQ(runAt(620.0f, 1), 7);
        EXPECT_EQ(cw()->motionIndex, won ? 14 : 10);
        EXPECT_EQ(cw()->interpOn, 0);
        g_SuccessFlag_Gun01 = 0;
        BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
        frame();
    }
}

TEST_F(St1StageTest, BlockEndRepeatsCountingTheLoopOrGoesOnWhenCleared) {
    CBossStage_St1a* s = startClean();
    into(s, 4);
    // Jumps straight to the block's last step. Motion 10 is still the current one, so its end,
    // frame 1010, is what the script waits for.
    s->m_iStep = 7;
    const float end = st1test::kCamEnd(10);
    EXPECT_EQ(runAt(end - 1.0f, 1), 7);
    // The end frame itself counts as ended: 1009 keeps step 7, 1010 leaves it. The same frame
    // raises the counter, rebuilds the block and lands in step 5, with the origin one segment
    // further at z = 355.5356.
    EXPECT_EQ(runAt(end, 1), 5) << "not cleared: block 01 again";
    EXPECT_EQ(s->m_iLoop[ST1BOSS_LOOP_01], 1);
    camtest::expectVecNear(cw()->motionOffset, 0, 0, kSeg);

    s->m_iStep = 7;
    s->m_bBlockClear = 1;
    // Clearing the block leads onward without counting, so LOOP_01 stays at 1 and later blocks
    // still derive their origins from the segment reached.
    EXPECT_EQ(runAt(end, 1), 9) << "cleared: block 02";
    EXPECT_EQ(s->m_iLoop[ST1BOSS_LOOP_01], 1);
    EXPECT_EQ(cw()->motionIndex, 28);
    // Block 02 goes on at the motion's end whatever the flag.
    EXPECT_EQ(runAt(835.0f, 1), 10);
    EXPECT_EQ(runAt(st1test::kCamEnd(28), 1), 12);
    EXPECT_EQ(cw()->motionIndex, 30);
}

TEST_F(St1StageTest, WithoutACameraMotionAMotionHasEndedAtOnce) {
    CBossStage_St1a* s = startClean();
    s->m_iStep = 13;
    // A null motion counts as already ended, so the step's end condition holds without running the
    // camera to its last frame. Later tests use the same shortcut.
    cw()->motion = nullptr;
    frame();
    EXPECT_EQ(s->m_iStep, 12) << "repeated block 03";
    EXPECT_EQ(s->m_iLoop[ST1BOSS_LOOP_03], 1);
    s->m_iStep = 10;
    // The repeated block has set a motion again, so it has to be taken away once more for step 10
    // to end at once.
    cw()->motion = nullptr;
    frame();
    EXPECT_EQ(s->m_iStep, 12);
    EXPECT_EQ(s->m_iLoop[ST1BOSS_LOOP_03], 1) << "block 03 entered afresh keeps its counter";
}

TEST_F(St1StageTest, Block03ClearedTakesARouteByTheParityOfOneRandomDraw) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed < 40 && seen.size() < 2; seed++) {
        CBossStage_St1a* s = startClean();
        s->m_iStep = 13;
        s->m_bBlockClear = 1;
        // The seed is set after startClean, so any draws made by the opening cannot disturb the
        // prediction.
        _zelk_random_seed_int = seed;
        // Draws once in advance to learn the parity and the generator's state afterwards, then
        // restores the seed so that the script makes the same draw. An odd draw leads to block 04
        // (step 15), an even one to block 07 (step 26).
        const bool odd = (EnemyMgr_RandomDraw() & 1u) != 0;
        const uint64_t after = _zelk_random_seed_int;
        _zelk_random_seed_int = seed;
        cw()->motion = nullptr;
        frame();
        EXPECT_EQ(s->m_iStep, odd ? 15 : 26) << seed;
        EXPECT_EQ(cw()->motionIndex, odd ? 32 : 39);
        // The state matches that of the rehearsal only if the whole frame used exactly one draw. A
        // second draw anywhere would move it on.
        EXPECT_EQ(_zelk_random_seed_int, after) << "one draw";
        seen.insert(s->m_iStep);
        BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
        frame();
    }
    // Fails if the seeds tried produced only one of the routes, in which case the other would have
    // gone untested.
    EXPECT_EQ(seen, (std::set<int>{15, 26}));
}

TEST_F(St1StageTest, CancelQuestionsAnswerByTheKindsOfTheCurrentStepsRows) {
    CBossStage_St1a* s = startClean();
    const struct {
        int step, attack, katch;
    } cases[] = {{3, 0, 0},  {5, 1, 0},  {6, 0, 1},  {7, 0, 0},  {9, 0, 1},  {12, 1, 0}, {13, 0, 0}, {15, 1, 0},
                 {16, 0, 1}, {20, 0, 1}, {23, 1, 0}, {26, 1, 0}, {29, 1, 0}, {30, 0, 1}, {33, 1, 0}, {36, 0, 0}};
    for (const auto& c : cases) {
        // The answer depends on the step alone, so the step is written directly and no frame is
        // run. No step listed allows both cancels, and steps such as 3, 7, 13 and 36 allow
        // neither.
        s->m_iStep = c.step;
        EXPECT_EQ(s->CanBossAttackCancel(), c.attack) << c.step;
        EXPECT_EQ(s->CanBossCatchCancel(), c.katch) << c.step;
    }
}

TEST_F(St1StageTest, BossDownInTheLastBlockEndsTheFightSixtyFramesLater) {
    struct Case {
        int init;
        float hp;
        bool boss;
        int expectStep;
    };
    // INIT step 22 builds block 06 and 32 builds block 09. Zero, negative hit points and an empty
    // boss slot all count as down; a boss with 5 hit points keeps the script in step 23.
    const Case cases[] = {{22, 0.0f, true, 36}, {32, -3.0f, true, 36}, {32, 0.0f, false, 36}, {22, 5.0f, true, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.init);
        CBossStage_St1a* s = startClean();
        into(s, c.init);
        if (c.boss) {
            bossWithHp(c.hp);
        }
        EXPECT_EQ(runAt(100.0f, 1), c.expectStep) << "whatever the camera frame";
        if (c.expectStep == 36) {
            EXPECT_EQ(cw()->mode, 0);
            // The frame run inside runAt only enters step 36. The wait is counted from there: 59
            // more frames leave m_bFinished at 0, and the 60th sets it.
            for (int i = 0; i < 59; i++) {
                frame();
            }
            EXPECT_EQ(s->m_bFinished, 0);
            EXPECT_EQ(s->m_bEndRequest, 0);
            frame();
            EXPECT_EQ(s->m_bFinished, 1);
        }
        // The slot was filled by hand, so it is emptied by hand. Otherwise the case without a boss
        // would find the previous one with -3 hit points and pass for the wrong reason.
        if (pEnemyMgr->m_pBoss) {
            pEnemyMgr->m_pBoss->Kill();
            pEnemyMgr->m_pBoss = nullptr;
        }
        BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
        frame();
    }
}

TEST_F(St1StageTest, KillTearsTheSceneDownThenEndsTheScript) {
    // Uses start() and not startClean(), because the opening's own articles have to be there to be
    // counted when they vanish.
    CBossStage_St1a* s = start();
    article(77);
    effectPlayer(5);
    ASSERT_GT(placed().size(), 0u);
    // Entries of the global collision list that the script did not create itself; Kill has to
    // empty the list all the same.
    CBgColliMgr::ms_pList[9001] = new CBgColliSub();
    CBgColliMgr::ms_pList[9002] = new CBgColliSub();
    // Drops what the opening logged, so the counts below cover only what Kill does.
    arts_.clear();
    // The checks that follow run before any frame or clean-up, so the scene must be gone by the
    // time Kill returns. The script object itself and the packages go only with the clean-up pass
    // further down.
    s->Kill();
    EXPECT_TRUE(s->IsKilled());
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(CBgColliMgr::ms_pList.empty());
    EXPECT_EQ(AddBgList.Count(), 0);
    // Every article vanishes, whatever its id.
    EXPECT_EQ(std::count(arts_.begin(), arts_.end(), "vanish 77"), 1);
    EXPECT_EQ(std::count(arts_.begin(), arts_.end(), "vanish 320"), articleRows(1) + articleRows(2));
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(5), 0);
    tasks_.ExecCleanUp();
    EXPECT_EQ(BossMgr_GetStage(), nullptr);
    EXPECT_EQ(pBossMgr->m_pVizovezo[0], nullptr) << "the packages die with the script";
}

TEST_F(St1StageTest, Block02LowersTheFloorMirrorFromFrame330) {
    CBossStage_St1a* s = startClean();
    ASSERT_NE(pReflectMgr, nullptr);
    into(s, 8);
    // Plane 0 active and following, its record's second word 4.
    CReflectMgr::REFLECT_WORK& w = pReflectMgr->work[0];
    w.active = 1;
    w.follow = 1;
    w.kind = 0;
    w.plane.point = KfVectorPoint(0, 4.0f, 0);
    w.plane.normal = KfVectorPoint(0, 1, 0);
    // One frame short of the limit the plane keeps its height of 4; at 330 it drops to -32.5 while
    // the normal stays as it was.
    EXPECT_EQ(runAt(329.0f, 1), 9);
    EXPECT_FLOAT_EQ(w.plane.point.y, 4.0f);
    EXPECT_EQ(runAt(330.0f, 1), 9);
    EXPECT_FLOAT_EQ(w.plane.point.y, -32.5f);
    EXPECT_FLOAT_EQ(w.plane.normal.y, 1.0f);
    // A plane already below is left alone.
    w.plane.point.y = -7.0f;
    // Past frame 330 the height is still tested before it is changed: 4 was lowered, -7 is not
    // touched.
    EXPECT_EQ(runAt(340.0f, 1), 9);
    EXPECT_FLOAT_EQ(w.plane.point.y, -7.0f);
    w.active = 0;
}

TEST_F(St1StageTest, InstallMakesTheBossManagerCreateThisScript) {
    // The fixture's SetUp has already installed the factory, so it is removed first to show that
    // no script is created without it.
    BossMgr_SetStageFactory(nullptr);
    BossMgr_StartBossStage(BOSS_STAGE_ST1);
    EXPECT_EQ(BossMgr_GetStage(), nullptr);
    St1BossStage_InstallHooks();
    BossMgr_StartBossStage(BOSS_STAGE_ST1);
    // A checked cast, unlike the static_cast in the fixture's stage(), so a factory that made some
    // other class would be caught here.
    CBossStage_St1a* s = dynamic_cast<CBossStage_St1a*>(BossMgr_GetStage());
    ASSERT_NE(s, nullptr);
    // No frame has run yet, so these are the values from construction: step 1, no requested step
    // (-1), and ids that stay 0 until the opening sets them.
    EXPECT_EQ(s->m_iStep, 1);
    EXPECT_EQ(s->m_iReqStep, -1);
    EXPECT_EQ(s->m_iWordA, 0);
    EXPECT_EQ(s->GetParent(), pBossMgr);
}

}  // namespace
