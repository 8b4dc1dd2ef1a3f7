// The stage-start title, the movie captions and the 2-D result board: which
// bank entries they take, the board's digits read back cell by cell, the
// winner and mark sprites, and the game manager's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_stage_result.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_fixture.h"

namespace {

using namespace uitest;

// Board: 62 banks, banks 0 to 9 the board's own (shared cells), 10 to 61
// each animating its cell alone (cell c shows frame + 1).
constexpr int kBoardBanks = 62;
constexpr int kBoardShared = 10;
// Each scene shows its own picture number, so a queued picture tells which entry was taken.
// PIC_START is raised by the stage and PIC_TEXT_BASE by the scene entry, hence the gaps between
// the values.
enum : int { PIC_BOARD = 150, PIC_WINNER, PIC_MARK, PIC_START = 160, PIC_TEXT_BASE = 170 };

// SetUp writes and loads the board bank and the movie and stage banks of each stage, so a test can
// ask for any of them and recognise by picture what the interface chose.
class StageResultTest : public GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<cstest::CropList> crops = {pictureCrops()};
        bankbuild::BankBuilder board;
        board.crops(21, crops);
        board.scene(0, spriteScene(PIC_MARK, {60, 60, 60}));
        board.scene(1, digitScene(kBoardBanks, kBoardShared, PIC_BOARD, 100));
        board.scene(2, spriteScene(PIC_WINNER, {60, 60, 60}));
        board.scene(23, bankbuild::placeholderScene());
        writeBuiltBank(dir_, 114, board);
        load(114);
        // Movie banks: crops 1 (texture 2) and a stage-start scene 0 of 40 frames.
        for (int stage = 0; stage < GM_STAGE_NUM; stage++) {
            bankbuild::BankBuilder movie;
            movie.crops(0, crops);
            movie.crops(1, crops);
            movie.scene(0, spriteScene(PIC_START + stage, {40}));
            movie.scene(2, bankbuild::placeholderScene());
            // The bank number comes from the game's own table, so the file lands where the
            // interface looks for that stage.
            writeBuiltBank(dir_, g_MovieBankTbl[stage], movie);
            load(g_MovieBankTbl[stage]);
            // Stage banks: crops at entries 7 to 12 and scene entry k (0 to 6)
            // showing PIC_TEXT_BASE + k.
            bankbuild::BankBuilder st;
            for (int e = 7; e <= 12; e++)
                st.crops(e, crops);
            for (int k = 0; k < 7; k++)
                st.scene(k, spriteScene(PIC_TEXT_BASE + k, {30}));
            st.scene(17, bankbuild::placeholderScene());
            writeBuiltBank(dir_, g_StageBankTbl[stage], st);
            load(g_StageBankTbl[stage]);
        }
    }

    // The digit of board bank b (cell b shows frame + 1).
    int boardDigit(int b) { return queuedPicture(&ui_->resultBoard, b) - 1; }

    // Prepares the game manager for one case. Results go back to -1, a game not played, and the
    // scores to 0, because the loops below reuse one manager and would otherwise see the values of
    // the case before.
    CGameMgr* stageGame(int stage, int8_t playerMode)
    {
        CGameMgr* gm = gameMgr();
        gm->stage = stage;
        gm->playerMode = playerMode;
        for (GameResultSlot& r : gm->result)
            r = {-1, {0, 0}};
        for (int p = 0; p < 2; p++)
            for (int s = 0; s < GM_STAGE_NUM; s++)
                gm->stageScore[p][s] = 0;
        return gm;
    }
};

TEST_F(StageResultTest, StageStartPlaysTheStageMovieBankAndEnds)
{
    ui_->CreateStageStartMovie(2);
    ASSERT_EQ(ui_->stageStartShown, 1);
    // Stage 2 shows picture 160 + 2 = 162, which only that stage's movie bank holds.
    EXPECT_EQ(queuedPicture(&ui_->stageStart, 0), PIC_START + 2);
    EXPECT_EQ(ui_->CheckStageStartMovieEnd(), 0);
    // The scene is 40 frames long, so 45 frames carry it past its end.
    frames(45);
    EXPECT_EQ(ui_->CheckStageStartMovieEnd(), 1);
    ui_->DestroyStageStartMovie();
    EXPECT_EQ(ui_->stageStartShown, 0);
    EXPECT_EQ(ui_->stageStartScene, nullptr);
    EXPECT_EQ(ui_->stageStartCrops, nullptr);
}

TEST_F(StageResultTest, MovieTextTakesTheEntriesOfItsStageAndText)
{
    struct Case {
        int stage, text, crops, texture, scene;
    };
    // The last three rows are pairs without a caption, for which the three entries come back as 0.
    const Case cases[] = {
        {3, 3, 10, 15, 1}, {0, 2, 8, 11, 6}, {2, 1, 7, 10, 6}, {3, 4, 9, 14, 0},
        {0, 3, 0, 0, 0},   {1, 5, 0, 0, 0},  {4, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " text " << c.text);
        // Starting at -1 shows that the zeros of such a pair are really written.
        int crops = -1, texture = -1, scene = -1;
        GameUI_MovieTextEntries(c.stage, c.text, &crops, &texture, &scene);
        EXPECT_EQ(crops, c.crops);
        EXPECT_EQ(texture, c.texture);
        EXPECT_EQ(scene, c.scene);
    }
    // The caption drawn is the table's scene of the stage's bank.
    ui_->CreateMovieText(2, 2);
    EXPECT_EQ(ui_->movieTextShown, 1);
    // Stage 2, text 2 takes scene entry 5, which shows picture 175.
    EXPECT_EQ(queuedPicture(&ui_->movieText, 0), PIC_TEXT_BASE + 5);
    // No destroy comes in between: a new caption replaces the one shown.
    ui_->CreateMovieText(3, 4);
    EXPECT_EQ(queuedPicture(&ui_->movieText, 0), PIC_TEXT_BASE + 0);
    ui_->DestroyMovieText();
    EXPECT_EQ(ui_->movieTextShown, 0);
    EXPECT_EQ(ui_->movieTextScene, nullptr);
}

// Row i begins at bank 12 + 10 x i. Cells 0 to 3 hold player 1's score and 4 to 7 player 2's,
// lowest digit first, and cells 8 and 9 hold the game's picture.
TEST_F(StageResultTest, BoardFillsTheStageRowsWithScoresAndPictures)
{
    struct Case {
        int stage;
        int rows;  // game rows filled
    };
    for (const Case c : {Case{0, 3}, Case{1, 4}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage);
        CGameMgr* gm = stageGame(c.stage, 2);
        for (int i = 0; i < 5; i++)
            gm->result[i] = {i == 1 ? 25 : 1, {1000 + i, 2000 + i}};
        // Rows beyond the stage's games get 9999, so a row filled by mistake would show a 9.
        for (int i = c.rows; i < 5; i++)
            gm->result[i] = {1, {9999, 9999}};
        // Row 0 takes the scores that do not fit: 12345 has five digits for four cells and loses
        // its leading 1, and a negative score is shown as 0.
        gm->result[0].value[0] = 12345;
        gm->result[0].value[1] = -7;
        signed char winner = -1;
        ui_->CreateStageResultCSE(2, 1, 1, winner);
        ASSERT_EQ(ui_->resultBoardShown, 1);
        // 12345: 5, 4, 3, 2; a negative score 0000.
        EXPECT_EQ(boardDigit(12), 5);
        EXPECT_EQ(boardDigit(13), 4);
        EXPECT_EQ(boardDigit(14), 3);
        EXPECT_EQ(boardDigit(15), 2);
        for (int b = 16; b < 20; b++)
            EXPECT_EQ(boardDigit(b), 0) << b;
        // Game 25's picture is 19, game 1's 1.
        EXPECT_EQ(boardDigit(12 + 10 + 8), 19);
        EXPECT_EQ(boardDigit(12 + 10 + 9), 19);
        EXPECT_EQ(boardDigit(12 + 20 + 8), 1);
        // Row 0 is left out because its scores were replaced above. For row 2, 1002 puts 2 in cell
        // 0 and 1 in cell 3, and 2002 puts 2 in cell 7.
        for (int i = 1; i < c.rows; i++) {
            EXPECT_EQ(boardDigit(12 + 10 * i), i) << "row " << i;  // 1000 + i
            EXPECT_EQ(boardDigit(12 + 10 * i + 3), 1) << "row " << i;
            EXPECT_EQ(boardDigit(12 + 10 * i + 7), 2) << "row " << i;  // 2000 + i
        }
        // A row past the stage's games is not filled.
        if (c.rows < 4) {
            // This is bank 42, row 3 of stage 0. Stage 1 is skipped because its next row would
            // begin at bank 52, where the totals start.
            EXPECT_NE(boardDigit(12 + 10 * c.rows), 9);
        }
    }
}

TEST_F(StageResultTest, BoardTotalsMarksAndUnplayedGames)
{
    CGameMgr* gm = stageGame(0, 2);
    gm->result[0] = {-1, {3, 4}};
    // The totals have five cells, from bank 52 for player 1 and from 57 for player 2, lowest digit
    // first. 123456 therefore shows 6, 5, 4, 3, 2 and drops its leading 1, while 98765 just fits.
    gm->stageScore[0][0] = 123456;
    gm->stageScore[1][0] = 98765;
    signed char winner = -1;
    ui_->CreateStageResultCSE(2, 0, 3, winner);
    const int p1[5] = {6, 5, 4, 3, 2};
    const int p2[5] = {5, 6, 7, 8, 9};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(boardDigit(52 + i), p1[i]) << i;
        EXPECT_EQ(boardDigit(57 + i), p2[i]) << i;
    }
    // A game not played shows its scores and no picture.
    EXPECT_EQ(boardDigit(12), 3);
    EXPECT_EQ(boardDigit(16), 4);
    EXPECT_EQ(boardDigit(10), 3);  // mark 0
    EXPECT_EQ(boardDigit(11), 2);  // mark 3
    // Marks 1, 2 and 3 take frames 0, 1 and 2, and mark 0 takes frame 3. Values outside that range
    // fall back to frame 0, the same as mark 1.
    const int frames[] = {3, 0, 1, 2, 0, 0};
    const int marks[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(GameUI_ResultMarkFrame(marks[i]), frames[i]) << marks[i];
}

TEST_F(StageResultTest, BoardBankWinnerAndMarkByPlayerMode)
{
    struct Case {
        int stage;
        int8_t mode;
        int32_t total0, total1;
        int markP1, markP2;
        // The outcome gives 0 for a draw, 1 or 2 for a win of player 1 or 2, and 3 or 4 for player
        // 1 or 2 alone. Stages 1 and 2 add 5: player 2 winning stage 1 gives 5 + 2 = 7. Stages 0
        // and 3 add nothing.
        int board;       // the board's own bank
        // 0 and 1 name the player and 2 is a draw. With one player alone the totals are not
        // compared: in mode 0, 10 against 90 still returns 0.
        int winner;      // returned (-1: left unchanged)
        // One more than the returned player, so 1 or 2, while bank 0 is the draw picture.
        int winnerBank;
        // The sprite appears for a mark of 0: bank 0 if both players have it, 1 for player 1
        // alone, 2 for player 2 alone. In a one-player mode the other side's mark is ignored, so
        // marks 1 and 0 in mode 0 give no sprite.
        int markBank;    // -1: no mark sprite
    };
    const Case cases[] = {
        {0, 2, 500, 500, 1, 1, 0, 2, 0, -1},  // draw
        {0, 2, 600, 500, 0, 0, 1, 0, 1, 0},
        {1, 2, 100, 500, 0, 2, 7, 1, 2, 1},
        {2, 2, 100, 50, 2, 0, 6, 0, 1, 2},
        {0, 0, 10, 90, 0, 0, 3, 0, 1, 1},     // player 1 alone
        {3, 0, 10, 90, 1, 0, 3, 0, 1, -1},
        {1, 1, 10, 90, 1, 0, 9, 1, 2, 2},     // player 2 alone
        {0, 5, 10, 90, 0, 0, 0, -1, 0, -1},   // another mode: base, draw shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " mode " << int(c.mode) << " totals " << c.total0
                                        << "/" << c.total1);
        CGameMgr* gm = stageGame(c.stage, c.mode);
        gm->stageScore[0][c.stage] = c.total0;
        gm->stageScore[1][c.stage] = c.total1;
        // The -1 must survive a mode that names no winner, as the last case checks.
        signed char winner = -1;
        ui_->CreateStageResultCSE(c.mode, c.markP1, c.markP2, winner);
        EXPECT_EQ(ui_->resultBoard.GetAnimBankNo(), c.board);
        EXPECT_EQ(int(winner), c.winner);
        EXPECT_EQ(ui_->resultWinner.GetAnimBankNo(), c.winnerBank);
        EXPECT_EQ(queuedPicture(&ui_->resultWinner, 0), PIC_WINNER);
        if (c.markBank < 0) {
            EXPECT_EQ(ui_->resultMarkScene, nullptr);
        } else {
            ASSERT_NE(ui_->resultMarkScene, nullptr);
            EXPECT_EQ(ui_->resultMark.GetAnimBankNo(), c.markBank);
        }
    }
}

TEST_F(StageResultTest, GameManagerLinksReachTheElements)
{
    GameLinks_Install(nullptr);
    const GameMgrLinks& l = GameLinks();
    ASSERT_NE(l.createStageResultCSE, nullptr);
    stageGame(0, 0);
    signed char kind = -1;
    // The link hands the winner back through a pointer, where the interface method takes a
    // reference. Mode 0 is player 1 alone, so 0 is expected.
    l.createStageResultCSE(0, 0, 0, &kind);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(ui_->resultBoardShown, 1);
    gamemgr_link::freeStageResult();
    EXPECT_EQ(ui_->resultBoardShown, 0);
    EXPECT_EQ(ui_->resultBoardScene, nullptr);
    EXPECT_EQ(ui_->resultMarkScene, nullptr);
    gamemgr_link::createMovieText(3, 3);
    // Stage 3, text 3 takes scene entry 1, as in the table of the caption test.
    EXPECT_EQ(queuedPicture(&ui_->movieText, 0), PIC_TEXT_BASE + 1);
    l.createStageStartMovie(0);
    // No frame has run since the create, so the title cannot have ended yet.
    EXPECT_EQ(l.checkStageStartMovieEnd(), 0);
    gamemgr_link::destroyStageStartMovie();
    EXPECT_EQ(ui_->stageStartShown, 0);
}

// Bank 113 with only its camera motion (entry 7): the objects are absent,
// the camera of layer 5 follows the motion from frame 80.
TEST_F(StageResultTest, ResultCameraFollowsTheMotionFromFrame80)
{
    bankbuild::BankBuilder result;
    const camtest::MotionShape shape{200.0f, 0.0f, 200.0f, 5.0f, 50.0f, 0.0f, 0.0f, 0.0f};
    result.raw(7, camtest::motionImage(shape));
    writeBuiltBank(dir_, 113, result);
    load(113);
    CamMgrInit();
    ASSERT_NE(g_CamMgr, nullptr);
    HyCamera* camera = g_CamMgr->GetCamera(5);
    // Values the result does not use are set first, so the view angle and aspect read later must
    // have been written by it.
    camera->SetNNFovy(1000);
    camera->SetNNAspect(1.0f);

    ui_->CreateStageResult();
    ASSERT_EQ(ui_->stageResultShown, 1);
    ASSERT_NE(ui_->resultCameraMotion, nullptr);
    EXPECT_FLOAT_EQ(ui_->resultCameraMotion->GetFrame(), 80.0f);
    // The bank holds no models, so every copy stays null, and the frames below must run with none
    // of them.
    for (HyObject3D* o : ui_->resultObjects)
        EXPECT_EQ(o, nullptr);
    // Three frames at one step each take the motion from 80 to 83. The camera's x follows the
    // frame number, so it is expected at 83 as well.
    frames(3);
    EXPECT_FLOAT_EQ(ui_->resultCameraMotion->GetFrame(), 83.0f);
    EXPECT_EQ(camera->GetNNFovy(), 8191);
    EXPECT_FLOAT_EQ(camera->GetNNAspect(), 1360.0f / 768.0f);
    EXPECT_FLOAT_EQ(camera->GetNNZNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetNNZFar(), 10000.0f);
    EXPECT_NEAR(camera->GetPosition()->x, 83.0f, 1e-3f);

    // The game manager's take-down stops the camera.
    GameLinks_Install(nullptr);
    gamemgr_link::freeStageResult();
    EXPECT_EQ(ui_->stageResultShown, 0);
    // The motion object outlives the take-down and can still be read. Its frame staying at 83
    // shows that it is no longer stepped.
    frames(2);
    EXPECT_FLOAT_EQ(ui_->resultCameraMotion->GetFrame(), 83.0f);
    GameLinks_Install(nullptr);
    // The interface is cleared while the camera manager still exists, since the result works on
    // that manager's camera 5.
    ui_->Clear();
    CamMgrExit();
}

}  // namespace
