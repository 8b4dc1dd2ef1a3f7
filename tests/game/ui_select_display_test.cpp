// The selection and loading elements drawn into the render layers: which
// sprites the map draws where (signs by reachability, bonus marks, pictures
// while aimed, the enemy's shift, the moved last-boss marker), the hint in
// layer 20, the loading curtains' centre piece alone once side 0 has
// closed, and the loading rule first in layer 21.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/game_ui_display_fixture.h"
#include "tests/game/ui_select_fixture.h"

namespace {

using namespace uitest;
using selecttest::TableGuard;

// Draws the selection map, the hint, the loading curtains and the loading rule, and checks the
// result in two ways. draw() returns the picture numbers of each layer in drawing order, while a
// hook in the selection code reports each watched sprite with its position as a Drawn record. The
// records land in one static list that drawWatched() empties before it draws, so find() speaks
// only of the latest draw. Most tests set the manager's stage, position and route with at() before
// CreateSelect, then change single values and draw again.
struct Drawn {
    const CCsPlayer* sprite;
    float x, y;
};
// The hook is a plain function pointer and cannot carry the fixture with it, so the list has to be
// static.
std::vector<Drawn>& watched()
{
    static std::vector<Drawn> list;
    return list;
}
void watch(const CCsPlayer* sprite, float x, float y) { watched().push_back({sprite, x, y}); }

class SelectDisplayTest : public GameUIDisplayTest {
protected:
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        // The base fixture's interface bank has to be gone before a new one with the loading-rule
        // entries added is loaded under the same number.
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->Flush();
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        selecttest::addRuleEntries(ui);
        writeAndLoad(GAMEUI_BANK, ui);
        for (int s = 0; s < 4; s++) {
            bankbuild::BankBuilder map;
            selecttest::addSelectStage(map, s);
            writeAndLoad(BANK_SELECT_ST01 + s, map);
        }
        // Only stage 0's loading bank is loaded here, so a curtain test in this fixture has to
        // build stage 0.
        bankbuild::BankBuilder stage;
        selecttest::addLoadingStage(stage, 0);
        writeAndLoad(selecttest::kLoadingBanks[0], stage);
        bankbuild::BankBuilder enemy;
        selecttest::addMiniSelect(enemy);
        writeAndLoad(BANK_MINISELECT, enemy);
        GameUISelect_SetDrawWatch(&watch);
    }
    void TearDown() override
    {
        // The hook outlives the fixture, so it is taken out before the base is torn down and later
        // tests do not record into the list.
        GameUISelect_SetDrawWatch(nullptr);
        GameUIDisplayTest::TearDown();
    }

    CGameMgr* at(int stage, int pos, int route)
    {
        CGameMgr* m = gameMgr();
        m->stage = stage;
        m->clearCount = pos;
        m->prevPathRow = route;
        return m;
    }
    // Draws once; the watched sprites of that draw.
    LayerPictures drawWatched()
    {
        watched().clear();
        return draw();
    }
    // Null means the sprite was not drawn. The pointer goes into the watched list, so it must not
    // be kept across another drawWatched().
    const Drawn* find(const CCsPlayer* sprite)
    {
        for (const Drawn& d : watched())
            if (d.sprite == sprite)
                return &d;
        return nullptr;
    }

    // The tests below write to the path states and the mini-game table. As a member, the guard
    // puts them back even when an assertion ends a test early.
    TableGuard tables_;
};

TEST_F(SelectDisplayTest, MapDrawsInLayerSixteenAndStageThreeHasNoOverview)
{
    at(0, 0, 0);
    ui_->CreateSelect();
    LayerPictures drawn = drawWatched();
    ASSERT_FALSE(drawn[16].empty());
    // Pictures are entry + 1, so the map of entry 8 shows as 9 and the overview of entry 9 as 10.
    EXPECT_EQ(drawn[16].front(), 8 + 1);  // the map first
    EXPECT_EQ(drawn[16][1], 9 + 1);       // then the overview
    EXPECT_EQ(drawn[16].back(), selecttest::kEnemyPicture);
    ASSERT_NE(find(&ui_->selectStart), nullptr);
    EXPECT_EQ(find(&ui_->selectStart)->x, 242.0f);
    EXPECT_EQ(find(&ui_->selectStart)->y, 386.0f);
    ASSERT_NE(find(&ui_->selectCell[1][1]), nullptr);
    EXPECT_EQ(find(&ui_->selectCell[1][1])->x, 947.0f);
    EXPECT_EQ(find(&ui_->selectCell[1][1])->y, 588.0f);
    EXPECT_NE(find(&ui_->selectCell[2][0]), nullptr);  // the boss's cell
    // The boss's place has a cell but no sign.
    EXPECT_EQ(find(&ui_->selectSign[2][0]), nullptr);

    at(3, 0, 0);
    ui_->CreateSelect();
    drawn = drawWatched();
    EXPECT_EQ(find(&ui_->selectOverview), nullptr);
    // The map must still be there, and just once, when the overview is left out.
    EXPECT_EQ(std::count(drawn[16].begin(), drawn[16].end(), 8 + 1), 1);
    ui_->selectShown = 0;
    EXPECT_TRUE(drawWatched()[16].empty());
}

// From route r the rows r and r + 1 of the next position can be reached: route 0 opens rows 0 and
// 1, route 1 opens rows 1 and 2. Only reachable rows of the current position get a sign.
TEST_F(SelectDisplayTest, SignsFollowReachabilityAndBonusMarksTheSavedBonus)
{
    struct Case {
        int stage, route;
        bool reach[3];
    };
    const Case cases[] = {{1, 0, {true, true, false}}, {1, 1, {false, true, true}},
                          {2, 0, {true, true, false}}, {2, 1, {false, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " route " << c.route);
        at(c.stage, 1, c.route);
        ui_->CreateSelect();
        drawWatched();
        for (int r = 0; r < 3; r++)
            EXPECT_EQ(find(&ui_->selectSign[1][r]) != nullptr, c.reach[r]) << "row " << r;
        EXPECT_EQ(find(&ui_->selectSign[0][0]), nullptr);  // another position
    }
    // Position 0 of stage 1: both rows, the bonus mark only where the bonus is above 0.
    at(1, 0, 0);
    // Game 11 stands in row 0 and game 5 in row 1, so only row 0 may carry the mark.
    g_MiniGameTbl[11].retryBonus = 2.0f;
    g_MiniGameTbl[5].retryBonus = 0.0f;
    ui_->CreateSelect();
    drawWatched();
    const Drawn* sign = find(&ui_->selectSign[0][0]);
    const Drawn* mark = find(&ui_->selectBonusMark[0][0]);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(sign->x, 412.0f);
    EXPECT_EQ(sign->y, 150.0f);
    EXPECT_EQ(mark->x, 412.0f);
    EXPECT_EQ(mark->y, 150.0f);
    EXPECT_NE(find(&ui_->selectSign[0][1]), nullptr);
    EXPECT_EQ(find(&ui_->selectBonusMark[0][1]), nullptr);
    // Stamps over places cleared earlier.
    g_MiniGameTbl[5].status = MINIGAME_STATUS_DONE;
    // Nothing is rebuilt after the status change, so the stamp shows that the table is read at
    // each draw.
    drawWatched();
    ASSERT_NE(find(&ui_->selectClearStamp[0][1]), nullptr);
    EXPECT_EQ(find(&ui_->selectClearStamp[0][1])->x, 294.0f);
    EXPECT_EQ(find(&ui_->selectClearStamp[0][0]), nullptr);
}

// The picture needs an aimed row and the hint needs none, so each is tried with the row setting
// that would otherwise show it.
TEST_F(SelectDisplayTest, PicturesAndHintStopAfterADecisionOrTimeOver)
{
    CGameMgr* m = at(0, 1, 0);
    ui_->CreateSelect();
    ui_->CreateSelectHint();
    ui_->Main();  // nothing aimed: the hint shows
    LayerPictures drawn = drawWatched();
    EXPECT_EQ(drawn[20], std::vector<int>{13 + 1});
    EXPECT_EQ(find(&ui_->selectPic[1][0]), nullptr);

    m->rowLit[0] = 1;
    ui_->Main();
    drawn = drawWatched();
    EXPECT_NE(find(&ui_->selectPic[1][0]), nullptr);
    EXPECT_EQ(find(&ui_->selectPic[1][1]), nullptr);
    EXPECT_TRUE(drawn[20].empty()) << "hidden while aimed";

    // Row 0 is still lit here, so it is the decision alone that removes the picture. The map goes
    // on moving and the marker appears.
    ui_->selectDecided = 1;
    const float before = ui_->selectMap.GetFrame();
    ui_->Main();
    EXPECT_GT(ui_->selectMap.GetFrame(), before);
    drawWatched();
    EXPECT_EQ(find(&ui_->selectPic[1][0]), nullptr);
    EXPECT_NE(find(&ui_->selectMarker), nullptr);

    // Time over (the manager gave the route up): no picture and no hint.
    ui_->selectDecided = 0;
    m->rowLit[0] = 0;
    ui_->Main();
    EXPECT_EQ(drawWatched()[20], std::vector<int>{13 + 1});
    // These are the manager's flags; the interface's own selectDecided stays 0. No Main() runs
    // before the next draws, so the draw itself has to notice that time is over.
    m->bonusPending = 1;
    m->selectDecided = 1;
    m->rowLit[0] = 1;
    drawn = drawWatched();
    EXPECT_EQ(find(&ui_->selectPic[1][0]), nullptr);
    m->rowLit[0] = 0;
    EXPECT_TRUE(drawWatched()[20].empty());
}

TEST_F(SelectDisplayTest, EnemyShiftAndTheMovedLastBossMarker)
{
    CGameMgr* m = at(3, 2, 0);
    m->enemyMarker.x = -137.0f;
    ui_->CreateSelect();
    drawWatched();
    ASSERT_NE(find(&ui_->selectEnemy), nullptr);
    EXPECT_EQ(find(&ui_->selectEnemy)->x, -137.0f);
    EXPECT_EQ(find(&ui_->selectEnemy)->y, 0.0f);
    EXPECT_EQ(find(&ui_->selectCell[2][0])->x, 1283.0f);
    g_PathState[7] = 1;
    // Only path state 7 at value 1 moves the marker, from x 1283 to 1286. Value 2 puts it back,
    // and both take effect without a rebuild.
    drawWatched();
    EXPECT_EQ(find(&ui_->selectCell[2][0])->x, 1286.0f);
    EXPECT_EQ(find(&ui_->selectCell[2][0])->y, 334.0f);
    g_PathState[7] = 2;
    drawWatched();
    EXPECT_EQ(find(&ui_->selectCell[2][0])->x, 1283.0f);
    // Without a game manager the enemy's shift is -1.
    pGameMgr = nullptr;
    drawWatched();
    EXPECT_EQ(find(&ui_->selectEnemy)->x, -1.0f);
    // Stage 2's random picks stand at their own places.
    at(2, 0, 0);
    ui_->CreateSelect();
    drawWatched();
    EXPECT_EQ(find(&ui_->selectRandomPick[0])->x, 332.0f);
    EXPECT_EQ(find(&ui_->selectRandomPick[1])->x, 1011.0f);
    EXPECT_EQ(find(&ui_->selectRandomPick[1])->y, 645.0f);
}

TEST_F(SelectDisplayTest, CentrePieceDrawnAloneOnceSideZeroHasClosed)
{
    ui_->CreateLoading(0);
    ui_->loadingShown = 1;
    ui_->UpdateLoading(2, 4, 0);
    // The backs come first and the panels over them. The centre piece, picture 72, is not drawn
    // yet.
    EXPECT_EQ(draw()[20], (std::vector<int>{70 + 0, 70 + 3, 70 + 1, 70 + 4}));
    // Side 0 gets a lead of ten frames over side 1, which stands at 23, so there is a time when
    // only side 0 has reached phase 4.
    ui_->loadingPanel[0].SetFrame(33.0f);  // side 0 runs ahead of side 1
    ui_->loadingPanelBack[0].SetFrame(33.0f);
    int n = 0;
    while (ui_->loadingPhase[0] < 4 && n++ < 100)
        ui_->Main();
    ASSERT_EQ(ui_->loadingPhase[0], 4);
    EXPECT_LT(ui_->loadingPhase[1], 4);
    // Side 1 is still closing, yet its panels are gone too: side 0 alone decides when the centre
    // piece takes over.
    EXPECT_EQ(draw()[20], std::vector<int>{70 + 2});
    ui_->loadingShown = 0;
    EXPECT_TRUE(draw()[20].empty());

    // The loading rule: first in layer 21.
    ui_->CreateLoadingRule(4, 0, 1);
    // The continue screen is built after the rule, so front() checks the drawing order. Game 4
    // with device 0 and the flag set uses entry 77, and rule entries show their own number as the
    // picture.
    ui_->CreateContinue(-1, 1, 1);
    const LayerPictures drawn = draw();
    ASSERT_FALSE(drawn[21].empty());
    EXPECT_EQ(drawn[21].front(), 77);
}

}  // namespace
