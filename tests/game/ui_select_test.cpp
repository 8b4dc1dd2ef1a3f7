// The route and mini-game selection element: what CreateSelect builds for
// each stage (scenes by the pictures their entries show, animation banks),
// the marker's banks over the whole walking table, the preview pictures, the
// hint's hide-and-restart rule, the per-frame stepping and the game
// manager's links.
#include <gtest/gtest.h>

#include "tests/game/ui_select_fixture.h"

namespace {

using selecttest::SelectTest;
using uitest::queuedPicture;

// The picture an entry of a map bank shows.
int pic(int entry) { return entry + 1; }

// The picture an overview shows comes from the stage, its animation bank from position and route.
// Stage 3 is the exception: the flag and the map come up, but the overview stays null. pic() turns
// an entry into its picture, so map entry 8 is expected as picture 9.
TEST_F(SelectTest, StageThreeHasNoOverviewAndOthersFollowPositionAndRoute)
{
    at(3, 0, 0);
    ui_->CreateSelect();
    EXPECT_EQ(ui_->selectShown, 1);
    EXPECT_EQ(ui_->selectOverviewScene, nullptr);
    EXPECT_NE(ui_->selectMapScene, nullptr);
    EXPECT_EQ(queuedPicture(&ui_->selectMap, 0), pic(8));
    frame();  // stepping must not reach the missing panel
    EXPECT_EQ(ui_->selectOverview.scene, nullptr);

    struct Case {
        int stage, pos, route, entry, bank;
    };
    // The entry depends on the stage alone: 9, 14 and 18 for stages 0, 1 and 2. The bank depends
    // on the position and sometimes the route: at stage 1 position 1, route 0 gives bank 1 and
    // route 1 gives bank 2, while stage 0 uses bank 2 at both positions 2 and 3.
    const Case cases[] = {
        {0, 0, 0, 9, 0},  {0, 1, 1, 9, 1},  {0, 2, 0, 9, 2},  {0, 3, 1, 9, 2},  {1, 0, 1, 14, 0},
        {1, 1, 0, 14, 1}, {1, 1, 1, 14, 2}, {1, 2, 0, 14, 3}, {2, 3, 0, 18, 4}, {2, 1, 1, 18, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " pos " << c.pos << " route " << c.route);
        at(c.stage, c.pos, c.route);
        ui_->CreateSelect();
        // ASSERT leaves the whole test, so the remaining cases do not run once a panel is missing.
        ASSERT_NE(ui_->selectOverviewScene, nullptr);
        EXPECT_EQ(queuedPicture(&ui_->selectOverview, 0), pic(c.entry));
        EXPECT_EQ(ui_->selectOverview.GetAnimBankNo(), c.bank);
    }
}

TEST_F(SelectTest, BossPlacesGetOnlyACellMarker)
{
    struct Case {
        int stage, pos, row, bossEntry;
        int otherPos, otherRow, otherEntry;
    };
    // Each row pairs a boss place with an ordinary place of the same stage. Boss cells use the
    // entry two above the ordinary one: 4 against 2 in stage 2, 2 against 0 elsewhere.
    const Case cases[] = {
        {0, 2, 0, 2, 0, 0, 0},
        {1, 3, 0, 2, 1, 2, 0},
        {2, 3, 0, 4, 1, 0, 2},
        {3, 2, 0, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        at(c.stage, 0, 0);
        // Place [0][0] of stage 3 is the ordinary place of the last case, so its game is filled in
        // before that screen is built.
        g_SelectTbl[3][0][0].gameNo = 22;  // a random place assigned
        ui_->CreateSelect();
        EXPECT_EQ(queuedPicture(&ui_->selectCell[c.pos][c.row], 0), pic(c.bossEntry));
        EXPECT_EQ(ui_->selectPicScene[c.pos][c.row], nullptr);
        EXPECT_EQ(ui_->selectSignScene[c.pos][c.row], nullptr);
        EXPECT_EQ(ui_->selectClearStampScene[c.pos][c.row], nullptr);
        EXPECT_EQ(ui_->selectBonusMarkScene[c.pos][c.row], nullptr);
        EXPECT_EQ(queuedPicture(&ui_->selectCell[c.otherPos][c.otherRow], 0), pic(c.otherEntry));
        // The sign at the ordinary place shows that this stage does build signs, so the null above
        // belongs to the boss place.
        EXPECT_NE(ui_->selectSignScene[c.otherPos][c.otherRow], nullptr);
    }
    // An empty place gets nothing, not even a cell.
    at(0, 0, 0);
    ui_->CreateSelect();
    // The stage 2 case above had a cell at [3][0], so null here also shows that a rebuild leaves
    // no cell of an earlier stage behind.
    EXPECT_EQ(ui_->selectCellScene[2][1], nullptr);
    EXPECT_EQ(ui_->selectCellScene[3][0], nullptr);
}

TEST_F(SelectTest, PicturesAndRandomPicksFollowTheAssignedGames)
{
    // Fixed places: bank 2 when cleared earlier, 3 otherwise; the entry from the picture table.
    at(0, 0, 0);
    // DONE selects bank 2 for the picture at [0][0]. CLEARED, set on the next line, still leaves
    // the one at [1][0] on bank 3.
    g_MiniGameTbl[4].status = MINIGAME_STATUS_DONE;
    g_MiniGameTbl[2].status = MINIGAME_STATUS_CLEARED;  // this stage's clear is not "earlier"
    ui_->CreateSelect();
    EXPECT_EQ(queuedPicture(&ui_->selectPic[0][0], 0), pic(5));
    EXPECT_EQ(ui_->selectPic[0][0].GetAnimBankNo(), 2);
    EXPECT_EQ(queuedPicture(&ui_->selectPic[1][0], 0), pic(4));
    EXPECT_EQ(ui_->selectPic[1][0].GetAnimBankNo(), 3);

    // Stage 2's random places.
    g_SelectTbl[2][0][1].gameNo = 15;
    // g_SelectTbl is indexed by stage, position and row. This place is therefore picture [2][1]
    // and the second random pick, while the one above is picture [0][1] and the first.
    g_SelectTbl[2][2][1].gameNo = 7;
    g_MiniGameTbl[15].status = MINIGAME_STATUS_DONE;
    at(2, 0, 0);
    ui_->CreateSelect();
    EXPECT_EQ(queuedPicture(&ui_->selectRandomPick[0], 0), pic(19));
    EXPECT_EQ(ui_->selectRandomPick[0].GetAnimBankNo(), 2);
    EXPECT_EQ(ui_->selectRandomPick[1].GetAnimBankNo(), 1);  // game 7 is none of the four
    EXPECT_EQ(queuedPicture(&ui_->selectPic[0][1], 0), pic(15));
    // The second term follows the status: game 15 was marked DONE above and gets 8, so bank 9;
    // game 7 was not marked and gets 12, so bank 14. The first term is not the pick's bank, which
    // is 2 for game 15.
    EXPECT_EQ(ui_->selectPic[0][1].GetAnimBankNo(), 1 + 8);
    EXPECT_EQ(queuedPicture(&ui_->selectPic[2][1], 0), pic(16));
    EXPECT_EQ(ui_->selectPic[2][1].GetAnimBankNo(), 2 + 12);

    // Stage 3: four picks on entries 9 to 12 and pictures on 4 to 7.
    const int games[4] = {22, 5, 9, 8};
    // In step with games[]: game 22 takes bank 1 and game 9 bank 4, while games 5 and 8 share bank
    // 0.
    const int pickBanks[4] = {1, 0, 4, 0};
    for (int i = 0; i < 4; i++)
        g_SelectTbl[3][i / 2][i % 2].gameNo = games[i];
    at(3, 0, 0);
    ui_->CreateSelect();
    // i runs over the places position first, two rows each, so i = 2 is place [1][0] with game 9.
    // Its pick shows entry 11 on bank 4 and its picture shows entry 6 on bank 4 + 12 = 16.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queuedPicture(&ui_->selectRandomPick[i], 0), pic(9 + i));
        EXPECT_EQ(ui_->selectRandomPick[i].GetAnimBankNo(), pickBanks[i]);
        EXPECT_EQ(queuedPicture(&ui_->selectPic[i / 2][i % 2], 0), pic(4 + i));
        EXPECT_EQ(ui_->selectPic[i / 2][i % 2].GetAnimBankNo(), pickBanks[i] + 12);
    }
}

TEST_F(SelectTest, CellsSignsAndPathSegmentsFollowTheirStates)
{
    // Indexed by the sign value: 0 gives bank 4, 1 and 2 share bank 0, 3 gives bank 1 and 4 gives
    // bank 3.
    const int cellBanks[5] = {4, 0, 0, 1, 3};
    for (int state = 0; state < 5; state++) {
        SCOPED_TRACE(state);
        // The values are written before CreateSelect because the bank is checked straight after
        // the build, with no frame in between. The ordinary cell [0][0] and the boss cell [2][0]
        // must follow the same table.
        g_SelectTbl[0][0][0].sign = state;
        g_SelectTbl[0][2][0].sign = state;
        at(0, 0, 0);
        ui_->CreateSelect();
        EXPECT_EQ(ui_->selectCell[0][0].GetAnimBankNo(), cellBanks[state]);
        EXPECT_EQ(ui_->selectCell[2][0].GetAnimBankNo(), cellBanks[state]);
    }
    // Segment classes: state 0, states 1 and 2, state 3; stage 1's rows.
    const int states[4] = {0, 1, 2, 3};
    const int banks[4] = {3, 0, 0, 2};
    // Entries do not rise with the segment number: segment 0 shows entry 27 and segment 2 entry
    // 24. A loop computing them from j would be wrong.
    const int entries[4] = {27, 26, 24, 25};
    for (int j = 0; j < 4; j++)
        g_PathState[j] = states[j];
    // Segment 13 lies outside the loop below and is checked by itself: entry 30, on bank 2 for
    // state 3 just like segment 3.
    g_PathState[13] = 3;
    at(1, 0, 0);
    ui_->CreateSelect();
    for (int j = 0; j < 4; j++) {
        SCOPED_TRACE(j);
        EXPECT_EQ(queuedPicture(&ui_->selectPath[j], 0), pic(entries[j]));
        EXPECT_EQ(ui_->selectPath[j].GetAnimBankNo(), banks[j]);
    }
    EXPECT_EQ(queuedPicture(&ui_->selectPath[13], 0), pic(30));
    EXPECT_EQ(ui_->selectPath[13].GetAnimBankNo(), 2);
    // Stage 0 has eight segments only.
    at(0, 0, 0);
    ui_->CreateSelect();
    // Index 7 is the last of the eight segments, so 7 and 8 together pin the limit from both
    // sides.
    EXPECT_NE(ui_->selectPathScene[7], nullptr);
    EXPECT_EQ(ui_->selectPathScene[8], nullptr);

    // Signs: bank 1 for a pedal game, 0 for a gun or mixed one.
    g_MiniGameTbl[11].device = MINIGAME_DEVICE_PEDAL;
    // Game 11's pedal shows as bank 1 on sign [0][0], and game 5's mixed device as bank 0 on sign
    // [0][1].
    g_MiniGameTbl[5].device = MINIGAME_DEVICE_MIXED;
    at(1, 0, 0);
    ui_->CreateSelect();
    EXPECT_EQ(queuedPicture(&ui_->selectSign[0][0], 0), pic(19));
    EXPECT_EQ(ui_->selectSign[0][0].GetAnimBankNo(), 1);
    EXPECT_EQ(ui_->selectSign[0][1].GetAnimBankNo(), 0);
    EXPECT_EQ(queuedPicture(&ui_->selectClearStamp[0][0], 0), pic(18));
    EXPECT_EQ(queuedPicture(&ui_->selectBonusMark[0][0], 0), pic(3));
    EXPECT_EQ(queuedPicture(&ui_->selectStart, 0), pic(0));
    EXPECT_EQ(ui_->selectStart.GetAnimBankNo(), 1);
    EXPECT_EQ(queuedPicture(&ui_->selectMarker, 0), pic(15));
    // The enemy has a picture constant of its own, since pic() covers only entries of a map bank.
    EXPECT_EQ(queuedPicture(&ui_->selectEnemy, 0), selecttest::kEnemyPicture);
}

// The screen and the hint have separate shown flags and separate resources, so taking one down
// must not touch the other.
TEST_F(SelectTest, DestroyTakesTheScreenDownButKeepsTheHint)
{
    at(0, 0, 0);
    ui_->CreateSelect();
    ui_->CreateSelectHint();
    ui_->DestroySelect();
    EXPECT_EQ(ui_->selectShown, 0);
    EXPECT_EQ(ui_->selectCrops, nullptr);
    EXPECT_EQ(ui_->selectPathCrops, nullptr);
    EXPECT_EQ(ui_->selectMarkerCrops, nullptr);
    EXPECT_EQ(ui_->selectEnemyCrops, nullptr);
    EXPECT_EQ(ui_->selectMapScene, nullptr);
    EXPECT_EQ(ui_->selectCellScene[0][0], nullptr);
    // The player must let go of the crops too, or a later step could reach ones that are gone.
    EXPECT_EQ(ui_->selectMap.texCrops, nullptr);
    EXPECT_EQ(ui_->selectHintShown, 1);
    EXPECT_NE(ui_->selectHintScene, nullptr);
    ui_->DestroySelect();  // twice is harmless
    // With the screen down and the hint still up, stepping must cope with the missing scenes.
    frames(2);
    // Without the map bank nothing is built.
    freeBank(BANK_SELECT_ST01);
    // The stage is still 0 and its map bank has just been freed, so CreateSelect has to give up
    // without raising the shown flag.
    ui_->CreateSelect();
    EXPECT_EQ(ui_->selectShown, 0);
    EXPECT_EQ(ui_->selectMapScene, nullptr);
}

// Every row of the walking table: waiting (looping) and walking to each row.
TEST_F(SelectTest, MarkerBanksFollowTheWholeTable)
{
    // A route of -1 means the row holds for both routes. wait is the looping bank at the position,
    // and to[] holds the walking bank for destination rows 0 to 2.
    struct Row {
        int stage, pos, route, wait, to[3];
    };
    // At stage 1, position 1, route 1 the marker waits on bank 17, walks to row 1 on bank 21 and
    // to row 2 on bank 18; row 0 gives bank 0. Three equal values mean that the destination row
    // makes no difference.
    const Row table[] = {
        {0, 0, -1, 1, {2, 11, 0}},   {0, 1, 0, 3, {4, 6, 0}},     {0, 1, 1, 12, {13, 14, 0}},
        {0, 2, 0, 5, {8, 8, 8}},     {0, 2, 1, 7, {9, 9, 9}},     {1, 0, -1, 1, {2, 16, 0}},
        {1, 1, 0, 3, {4, 9, 0}},     {1, 1, 1, 17, {0, 21, 18}},  {1, 2, 0, 5, {6, 12, 0}},
        {1, 2, 1, 10, {11, 22, 0}},  {1, 2, 2, 19, {20, 23, 0}},  {1, 3, 0, 7, {8, 8, 8}},
        {1, 3, 1, 13, {14, 14, 14}}, {2, 0, -1, 1, {2, 16, 0}},   {2, 1, 0, 3, {4, 9, 0}},
        {2, 1, 1, 17, {0, 18, 20}},  {2, 2, 0, 5, {6, 12, 0}},    {2, 2, 1, 10, {11, 19, 0}},
        {2, 2, 2, 21, {22, 23, 0}},  {2, 3, 0, 7, {8, 8, 8}},     {2, 3, 1, 13, {14, 14, 14}},
        {3, 0, -1, 1, {2, 8, 0}},    {3, 1, 0, 3, {4, 14, 0}},    {3, 1, 1, 9, {15, 10, 0}},
        {3, 2, 0, 5, {6, 6, 6}},     {3, 2, 1, 11, {12, 12, 12}},
    };
    // The marker is a member of the interface object, so one reference stays valid through all the
    // rebuilds below.
    CCsPlayer& marker = ui_->selectMarker;
    for (const Row& r : table) {
        for (int route : {0, 1}) {
            if (r.route >= 0 && r.route != route)
                continue;
            SCOPED_TRACE(testing::Message() << r.stage << " " << r.pos << " " << route);
            at(r.stage, r.pos, route);
            ui_->CreateSelect();
            // Moves the marker off frame 0, so that the frame check below proves a restart.
            frames(3);
            // The second argument selects the mode: -1 waits and loops, 0 to 2 walk to that row
            // once, and -2 gives bank 0 without a loop.
            ui_->UpdateSelectPlayer(static_cast<signed char>(route), -1);
            EXPECT_EQ(marker.GetAnimBankNo(), r.wait);
            EXPECT_TRUE(marker.IsLoop());
            EXPECT_EQ(marker.GetFrame(), 0.0f);
            for (int to = 0; to < 3; to++) {
                ui_->UpdateSelectPlayer(static_cast<signed char>(route), static_cast<signed char>(to));
                EXPECT_EQ(marker.GetAnimBankNo(), r.to[to]) << "to row " << to;
                EXPECT_FALSE(marker.IsLoop());
            }
            ui_->UpdateSelectPlayer(static_cast<signed char>(route), -2);
            EXPECT_EQ(marker.GetAnimBankNo(), 0);
            EXPECT_FALSE(marker.IsLoop());
        }
    }
    // Not in the table: bank 0, looping while waiting.
    at(0, 3, 0);
    ui_->CreateSelect();
    ui_->UpdateSelectPlayer(0, 1);
    EXPECT_EQ(marker.GetAnimBankNo(), 0);
    ui_->UpdateSelectPlayer(0, -1);
    EXPECT_EQ(marker.GetAnimBankNo(), 0);
    EXPECT_TRUE(marker.IsLoop());
    // The built screen waits at its position.
    at(1, 2, 1);
    ui_->CreateSelect();
    // No UpdateSelectPlayer call comes first: CreateSelect itself must pick the waiting bank, 10
    // for stage 1, position 2, route 1.
    EXPECT_EQ(marker.GetAnimBankNo(), 10);
    EXPECT_TRUE(marker.IsLoop());
    // Without a game manager: bank 0, no loop; the end test follows the bank's end.
    pGameMgr = nullptr;
    ui_->UpdateSelectPlayer(0, -1);
    EXPECT_EQ(marker.GetAnimBankNo(), 0);
    EXPECT_FALSE(marker.IsLoop());
    EXPECT_EQ(ui_->CheckSelectPlayerEnd(), 0);
    // The bank does not loop here, so running it for its full length brings it to an end that the
    // check can see. These frames also run without a game manager.
    frames(selecttest::kSelectEnd);
    EXPECT_EQ(ui_->CheckSelectPlayerEnd(), 1);
}

// UpdateSelectPic takes a row of the current position and restarts the picture there. A row with
// no picture must leave every player as it was.
TEST_F(SelectTest, UpdateSelectPicRestartsOnlyValidPlaces)
{
    g_SelectTbl[2][0][1].gameNo = 4;
    at(2, 0, 0);
    ui_->CreateSelect();
    frames(5);
    // Without a frame above 0 here, the later check for frame 0 would pass even if nothing had
    // restarted.
    ASSERT_GT(ui_->selectPic[0][1].GetFrame(), 0.0f);
    ui_->UpdateSelectPic(1, 7);
    EXPECT_EQ(ui_->selectPic[0][1].GetAnimBankNo(), 3);  // random index 0, game 4
    EXPECT_EQ(ui_->selectPic[0][1].GetFrame(), 0.0f);
    ui_->UpdateSelectPic(0, 0);
    EXPECT_EQ(ui_->selectPic[0][0].GetAnimBankNo(), 0);  // a fixed place

    // A boss place and an empty place change nothing.
    at(2, 3, 0);
    // Runs the players on so that a wrong restart would change a frame number.
    frames(2);
    float before[4][3];
    int banks[4][3];
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 3; r++) {
            before[p][r] = ui_->selectPic[p][r].GetFrame();
            banks[p][r] = ui_->selectPic[p][r].GetAnimBankNo();
        }
    // At stage 2, position 3, row 0 is the boss place and rows 1 and 2 are empty; -1 and 3 lie
    // outside the three rows. No frame runs between these calls and the comparison, so a
    // difference could come only from them.
    for (int row : {0, 1, 2, -1, 3})
        ui_->UpdateSelectPic(static_cast<signed char>(row), 0);
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 3; r++) {
            EXPECT_EQ(ui_->selectPic[p][r].GetFrame(), before[p][r]);
            EXPECT_EQ(ui_->selectPic[p][r].GetAnimBankNo(), banks[p][r]);
        }
}

TEST_F(SelectTest, HintHidesWhileAimedAndRestartsWhenTheAimLeaves)
{
    CGameMgr* m = at(0, 1, 0);
    ui_->CreateSelect();
    ui_->CreateSelectHint();
    EXPECT_EQ(ui_->selectHintShown, 1);
    // The hint starts out hidden, so the first frame with nothing aimed goes through the same
    // restart as an aim that leaves.
    EXPECT_EQ(ui_->selectHintHidden, 1);
    EXPECT_EQ(queuedPicture(&ui_->selectHint, 0), pic(13));
    frame();  // nothing aimed: shown from its first frame
    EXPECT_EQ(ui_->selectHintHidden, 0);
    // The frame that reveals the hint does not step it, which is why four more frames give exactly
    // 4.
    EXPECT_EQ(ui_->selectHint.GetFrame(), 0.0f);
    frames(4);
    EXPECT_EQ(ui_->selectHint.GetFrame(), 4.0f);
    m->rowLit[1] = 1;
    frame();
    EXPECT_EQ(ui_->selectHintHidden, 1);
    // Read after the hiding frame, so the check does not depend on whether that frame still
    // stepped the hint.
    const float held = ui_->selectHint.GetFrame();
    frames(3);
    EXPECT_EQ(ui_->selectHint.GetFrame(), held);  // not stepped while hidden
    m->rowLit[1] = 0;
    frame();
    EXPECT_EQ(ui_->selectHintHidden, 0);
    EXPECT_EQ(ui_->selectHint.GetFrame(), 0.0f);
    // An aim at an empty row of the position does not count.
    m->rowLit[2] = 1;
    frame();
    EXPECT_EQ(ui_->selectHintHidden, 0);

    ui_->DestroySelectHint();
    EXPECT_EQ(ui_->selectHintShown, 0);
    EXPECT_EQ(ui_->selectHintCrops, nullptr);
    EXPECT_EQ(ui_->selectHintScene, nullptr);
    frame();
}

TEST_F(SelectTest, SpritesStepEveryFrameAndPicksOnlyAtTheirPosition)
{
    // These places own pick 0 at position 0 and pick 1 at position 2, the two positions visited
    // below.
    g_SelectTbl[2][0][1].gameNo = 15;
    g_SelectTbl[2][2][1].gameNo = 2;
    CGameMgr* m = at(2, 0, 0);
    ui_->CreateSelect();
    ui_->selectDecided = 1;  // stepping goes on after a decision
    frames(3);
    EXPECT_EQ(ui_->selectMap.GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectOverview.GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectEnemy.GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectCell[3][0].GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectPath[13].GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectSign[1][2].GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectRandomPick[0].GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectRandomPick[1].GetFrame(), 0.0f);
    // The position is read from clearCount. Moving it to 2 without a rebuild stops pick 0 at frame
    // 3 and starts pick 1, which reaches 2.
    m->clearCount = 2;
    frames(2);
    EXPECT_EQ(ui_->selectRandomPick[0].GetFrame(), 3.0f);
    EXPECT_EQ(ui_->selectRandomPick[1].GetFrame(), 2.0f);
    // Nothing steps while the screen is not shown.
    ui_->selectShown = 0;
    frame();
    // 3 + 2 frames ran while the screen was shown; the last one must not add to them.
    EXPECT_EQ(ui_->selectMap.GetFrame(), 5.0f);
}

TEST_F(SelectTest, TheGameManagersLinksDriveTheSelectionAndLoading)
{
    const GameMgrLinks& L = GameLinks();

    at(1, 1, 1);
    L.createSelect();
    EXPECT_EQ(ui_->selectShown, 1);
    gamemgr_link::createSelectMarker(BANK_SELECT_ST01 + 1);
    EXPECT_EQ(ui_->selectHintShown, 1);
    // Clearing this flag through the link must take the hint down.
    L.setShown(GAMEUI_SHOWN_SELECT_MARKER, 0);
    EXPECT_EQ(ui_->selectHintShown, 0);
    EXPECT_EQ(L.getShown(GAMEUI_SHOWN_SELECT_MARKER), 0);
    // Stage 1, position 1, route 1 to row 2 is bank 18, as in the walking table above.
    L.updateSelectPlayer(1, 2);
    EXPECT_EQ(ui_->selectMarker.GetAnimBankNo(), 18);
    L.setDecided(1);
    EXPECT_EQ(ui_->selectDecided, 1);
    EXPECT_EQ(L.getDecided(), 1);
    L.createLoading(1);
    L.updateLoading(2, 4, 0);
    EXPECT_EQ(ui_->loadingMode, 4);
    EXPECT_EQ(L.checkLoadingEnd(2), 1);
    gamemgr_link::destroySelect();
    EXPECT_EQ(ui_->selectShown, 0);
}

}  // namespace
