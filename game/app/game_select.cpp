// The route selection of the game manager: the map tables, the selection
// states 5 to 7, the choosing of a sign and the path bookkeeping.
#include "game/app/game_select.h"

#include <algorithm>

#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mini_game_tbl.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "graphics/kf_varn/kf_math.h"

// Filler for an unused row. Its game number of -1 makes GmMgr_IsSelectPosValid turn the row down,
// so it can be neither aimed at nor shot.
#define NO_ROW {-1, 0, {-1, -1, -1, -1}, {-1, -1}, {-1, -1}}

// Indexed by stage, then by the number of games cleared in the stage (clearCount), then by row.
// Rows with a rectangle but game number -1 are filled at run time by AssignRandomGame. Stages 0
// and 3 run over three steps, stages 1 and 2 over four, and the last used step has a single row
// with no rectangle to aim at.
SELECT_TBL g_SelectTbl[SELECT_STAGE_NUM][SELECT_STEP_NUM][SELECT_ROW_NUM] = {
    {
        {{4, 0, {370, 100, 646, 378}, {506, 330}, {506, 268}}, {15, 0, {290, 415, 663, 767}, {470, 560}, {470, 498}},
         NO_ROW},
        {{2, 0, {775, 35, 1055, 330}, {899, 253}, {899, 191}}, {13, 0, {664, 375, 1348, 767}, {947, 588}, {947, 526}},
         NO_ROW},
        {{0, 0, {-1, -1, -1, -1}, {1271, 446}, {-1, -1}}, NO_ROW, NO_ROW},
        {NO_ROW, NO_ROW, NO_ROW},
    },
    {
        {{11, 0, {300, 100, 512, 336}, {412, 212}, {412, 150}}, {5, 0, {235, 403, 376, 620}, {294, 519}, {294, 457}},
         NO_ROW},
        {{18, 0, {506, 90, 762, 288}, {655, 252}, {655, 190}}, {22, 0, {540, 300, 740, 500}, {643, 442}, {643, 380}},
         {16, 0, {430, 576, 757, 767}, {579, 700}, {579, 638}}},
        {{1, 0, {870, 0, 1030, 320}, {917, 164}, {917, 102}}, {17, 0, {930, 440, 1100, 676}, {1036, 558}, {1036, 496}},
         NO_ROW},
        {{20, 0, {-1, -1, -1, -1}, {1225, 283}, {-1, -1}}, NO_ROW, NO_ROW},
    },
    {
        {{8, 0, {80, 0, 508, 350}, {252, 323}, {252, 261}}, {-1, 0, {100, 468, 533, 767}, {261, 684}, {261, 622}},
         NO_ROW},
        {{25, 0, {490, 0, 800, 340}, {634, 254}, {634, 192}}, {9, 0, {490, 330, 800, 500}, {631, 467}, {631, 405}},
         {7, 0, {567, 544, 806, 767}, {646, 706}, {646, 644}}},
        {{6, 0, {847, 0, 1243, 380}, {1035, 319}, {1035, 257}},
         {-1, 0, {805, 408, 1180, 767}, {1016, 664}, {1016, 602}}, NO_ROW},
        {{19, 0, {-1, -1, -1, -1}, {1195, 429}, {-1, -1}}, NO_ROW, NO_ROW},
    },
    {
        {{-1, 0, {210, 0, 630, 350}, {384, 308}, {384, 246}}, {-1, 0, {190, 360, 540, 715}, {375, 671}, {375, 609}},
         NO_ROW},
        {{-1, 0, {715, 0, 1110, 315}, {895, 233}, {895, 171}}, {-1, 0, {710, 325, 1120, 700}, {892, 596}, {892, 534}},
         NO_ROW},
        {{29, 0, {-1, -1, -1, -1}, {1283, 229}, {-1, -1}}, NO_ROW, NO_ROW},
        {NO_ROW, NO_ROW, NO_ROW},
    },
};
#undef NO_ROW

// Stage, step and row of the places whose game is drawn at run time. AssignRandomGame spells out
// the same six places with indices of its own, so a change here must be made there too.
const int32_t s_SelectRandomTbl[SELECT_RANDOM_NUM][3] = {{2, 0, 1}, {2, 2, 1}, {3, 0, 0},
                                                         {3, 0, 1}, {3, 1, 0}, {3, 1, 1}};

// One entry per path piece: 1 is open, 2 taken, 3 passed by. Entries 0 and 1 lead to the first
// step, and later pairs belong to the fork behind one particular row, so the pair that holds a 1
// tells which way the players came.
int32_t g_PathState[PATH_STATE_NUM];

// Stops of the enemy marker, one for each cleared game. It must stay defined above
// s_enemyPosReady, because dynamic initialisation within a source file follows the order of
// definition.
KfVectorNNGL g_EnemyPosTbl[SELECT_STAGE_NUM][4];

namespace {
// The x, y, z and w of each stop. The fourth stop of stages 0 and 3 is only filler, as those maps
// have three steps.
const float s_EnemyPosInit[SELECT_STAGE_NUM][4][4] = {
    {{240, 0, 0, 1}, {465, 0, 0, 1}, {895, 0, 0, 1}, {-1, -1, -1, 1}},
    {{50, -1, -1, 1}, {290, -1, -1, 1}, {575, -1, -1, 1}, {910, -1, -1, 1}},
    {{50, -1, -1, 1}, {245, -1, -1, 1}, {625, -1, -1, 1}, {1010, -1, -1, 1}},
    {{50, -1, -1, 1}, {370, -1, -1, 1}, {885, -1, -1, 1}, {-1, -1, -1, 1}},
};
// The module's start-up fills the marker stops.
[[maybe_unused]] const bool s_enemyPosReady = [] {
    for (int s = 0; s < SELECT_STAGE_NUM; s++)
        for (int e = 0; e < 4; e++) {
            g_EnemyPosTbl[s][e].x = s_EnemyPosInit[s][e][0];
            g_EnemyPosTbl[s][e].y = s_EnemyPosInit[s][e][1];
            g_EnemyPosTbl[s][e].z = s_EnemyPosInit[s][e][2];
            g_EnemyPosTbl[s][e].w = s_EnemyPosInit[s][e][3];
        }
    return true;
}();
}  // namespace

// Where the marker starts while no game of the stage is cleared; after that it starts from a stop
// in g_EnemyPosTbl.
const float s_EnemyStartX[SELECT_STAGE_NUM] = {50, -137, -136, -136};

// Sound played when a sign is first aimed at, indexed by game number; game 11, for example, gives
// 1716975. An entry of -1 plays nothing. MainSelect indexes it after MiniGame_ValidNo alone, so
// the table must reach as far as the numbers that check accepts.
const int32_t s_MiniGameSETbl[31] = {
    1716966, 1716967, 1716968, -1,      1716969, 1716970, 1716971, 1716972, 1716973, 1716974, -1,
    1716975, -1,      1716977, -1,      1716978, 1716979, 1716980, 1716981, 1716982, 1716983, -1,
    1716984, -1,      -1,      1716985, 1716976, 1716976, 1716976, 1716976, -1,
};

// Tells whether a row may be picked by aiming. Boss and last boss rows give 0 although they hold a
// game; they are entered through the timeout in MainSelect, which does not ask this function.
int GmMgr_IsSelectPosValid(int stage, int step, int row)
{
    if (stage < 0 || stage >= SELECT_STAGE_NUM || step < 0 || step >= SELECT_STEP_NUM || row < 0 ||
        row >= SELECT_ROW_NUM)
        return 0;
    const int g = g_SelectTbl[stage][step][row].gameNo;
    if (!MiniGame_ValidNo(g))
        return 0;
    const uint8_t kind = g_MiniGameTbl[g].kind;
    return kind != MINIGAME_KIND_BOSS && kind != MINIGAME_KIND_LAST_BOSS ? 1 : 0;
}

namespace {

// The function pointers in these links may be null, so each one is tested before its call.
const GameMgrLinks& L() { return GameLinks(); }
int inPlay(int p) { return GmMgr_InPlay(p); }
// Amount taken off the timers per call. The timers count in sixtieths of a second, as the division
// in GmMgr_ShowTime shows.
float scale() { return FrameRateMgr_GetScale(); }
int validStage(int s) { return s >= 0 && s < SELECT_STAGE_NUM; }
// The stage banks must be numbered consecutively from BANK_SELECT_ST01, in stage order.
int mapBank(int stage) { return validStage(stage) ? BANK_SELECT_ST01 + stage : BANK_MINISELECT; }

// Bounds-checked access to the table. Null is a normal answer, for instance when the previous row
// is still -1, so callers must test it.
SELECT_TBL* rowAt(int stage, int step, int row)
{
    if (!validStage(stage) || step < 0 || step >= SELECT_STEP_NUM || row < 0 || row >= SELECT_ROW_NUM)
        return nullptr;
    return &g_SelectTbl[stage][step][row];
}

void setSign(int stage, int step, int row, int sign)
{
    if (SELECT_TBL* r = rowAt(stage, step, row))
        r->sign = sign;
}

// The HUD's decided flag; kept here while there is no HUD.
int s_decided = 0;

// The HUD's answer wins over the local copy whenever the HUD offers a getter.
int decided() { return L().getDecided ? L().getDecided() : s_decided; }
void setDecided(int on) { GmMgr_SetSelectDecided(on); }

}  // namespace

// ---------------------------------------------------------------------------
// Paths and random signs

void CGameMgr::ResetPath()
{
    if (!validStage(stage))
        return;
    // Only the first fork is opened. ChangePathState looks for a 1 in the later entries to find
    // the way taken, so these must not still hold a 1 from another map when play starts.
    g_PathState[0] = g_PathState[1] = 1;
    setSign(stage, 0, 0, SIGN_OPEN);
    setSign(stage, 0, 1, SIGN_OPEN);
}

// Records the choice in pathRow for the step given by clearCount, so it has to run before
// clearCount moves on. The chosen sign becomes 3, the rejected one 4, and the signs of the next
// step 1.
void CGameMgr::ChangePathState()
{
    int32_t* P = g_PathState;
    auto S = [this](int step, int row, int sign) { setSign(stage, step, row, sign); };
    const int r = pathRow;
    if (stage == 0 || stage == 3) {
        if (clearCount == 0 && r == 0) {
            P[0] = 2, P[1] = 3, P[2] = 1, P[3] = 1;
            S(0, 0, 3), S(0, 1, 4), S(1, 0, 1), S(1, 1, 1);
        } else if (clearCount == 0 && r == 1) {
            P[1] = 2, P[0] = 3, P[4] = P[5] = 1;
            S(0, 0, 4), S(0, 1, 3), S(1, 0, 1), S(1, 1, 1);
        } else if (clearCount == 1 && r == 0) {
            // Both first rows lead to the same two signs here, but over separate path pieces: 2
            // and 3 from row 0, 4 and 5 from row 1. After row 1 then row 0, entries 4 and 5 become
            // 2 and 3, and entry 6 opens the way to the last sign.
            if (P[2] == 1)
                P[2] = 2, P[3] = 3;
            else if (P[4] == 1)
                P[4] = 2, P[5] = 3;
            P[6] = 1;
            S(1, 0, 3), S(1, 1, 4), S(2, 0, 1);
        } else if (clearCount == 1 && r == 1) {
            if (P[3] == 1)
                P[2] = 3, P[3] = 2;
            else if (P[5] == 1)
                P[4] = 3, P[5] = 2;
            P[7] = 1;
            S(1, 0, 4), S(1, 1, 3), S(2, 0, 1);
        }
    } else if (stage == 1 || stage == 2) {
        if (clearCount == 0 && r == 0) {
            P[0] = 2, P[1] = 3, P[2] = 1, P[3] = 1;
            S(0, 0, 3), S(0, 1, 4), S(1, 0, 1), S(1, 1, 1);
        } else if (clearCount == 0 && r == 1) {
            P[1] = 2, P[0] = 3, P[4] = P[5] = 1;
            // The second step of these stages has three rows. First row 0 leads to rows 0 and 1,
            // first row 1 to rows 1 and 2; AimRow enforces the same rule.
            S(0, 0, 4), S(0, 1, 3), S(1, 1, 1), S(1, 2, 1);
        } else if (clearCount == 1 && r == 0) {
            P[2] = 2, P[3] = 3, P[6] = P[7] = 1;
            S(1, 0, 3), S(1, 1, 4), S(2, 0, 1), S(2, 1, 1);
        } else if (clearCount == 1 && r == 1) {
            // The middle row can be reached from either side. Entry 3 open means the players came
            // from row 0 and reject row 0 here; entry 4 open means they came from row 1 and reject
            // row 2.
            if (P[3] == 1)
                P[2] = 3, P[3] = 2, S(1, 0, 4);
            else if (P[4] == 1)
                P[4] = 2, P[5] = 3, S(1, 2, 4);
            S(1, 1, 3);
            P[8] = P[9] = 1;
            S(2, 0, 1), S(2, 1, 1);
        } else if (clearCount == 1 && r == 2) {
            P[5] = 2, P[4] = 3, P[10] = P[11] = 1;
            S(1, 1, 4), S(1, 2, 3), S(2, 0, 1), S(2, 1, 1);
        } else if (clearCount == 2 && (r == 0 || r == 1)) {
            // Pairs 6/7, 8/9 and 10/11 belong to second-step rows 0, 1 and 2, and the open one
            // shows which was played. After second row 1, a choice of row 1 finds entry 9 at 1,
            // sets entry 8 to 3 and entry 9 to 2, and then opens entry 13.
            for (int pair = 6; pair <= 10; pair += 2) {
                if (P[pair + r] != 1)
                    continue;
                P[pair] = r == 0 ? 2 : 3;
                P[pair + 1] = r == 0 ? 3 : 2;
                break;
            }
            P[r == 0 ? 12 : 13] = 1;
            S(2, 0, r == 0 ? 3 : 4), S(2, 1, r == 0 ? 4 : 3), S(3, 0, 1);
        }
    }
}

void CGameMgr::AssignRandomGame()
{
    // A game that is merely CLEARED still counts as open; GM_SELECTINIT_func turns it into DONE.
    auto open = [](int g) { return g_MiniGameTbl[g].status != MINIGAME_STATUS_DONE; };
    if (stage == 2) {
        // These are the games on the first two steps of stage 0. The first two still open are
        // taken in this order, without a draw: with 4 and 2 done, the rows get 15 and 13. A
        // missing candidate leaves game 0.
        static const int cand[4] = {4, 15, 2, 13};
        int first = -1, second = -1;
        for (int g : cand)
            if (open(g)) {
                if (first < 0)
                    first = g;
                else if (second < 0)
                    second = g;
            }
        g_SelectTbl[2][0][1].gameNo = first >= 0 ? first : 0;
        g_SelectTbl[2][2][1].gameNo = second >= 0 ? second : 0;
    } else if (stage == 3) {
        // The pools are the games written into the table for stage 1 and stage 2, so stage 3
        // offers what was not played there.
        static const int pool1[7] = {5, 22, 16, 1, 11, 17, 18};
        static const int pool2[5] = {8, 7, 6, 25, 9};
        auto pick = [&](const int* pool, int size, int step) {
            // Must hold the largest pool, which has seven entries.
            int left[7];
            int n = 0;
            for (int i = 0; i < size; i++)
                if (open(pool[i]))
                    left[n++] = pool[i];
            KfRandomSeedI(gamelink::randomSeed());
            // No draw from an empty choice: the generator takes no zero range.
            const int a = n > 0 ? int(KfRandomI(uint32_t(n))) : -1;
            // Drawn from one fewer, because the first pick is removed from the list before this
            // index is used. That keeps the two rows different: from 22, 16, 17 with a = 1, the
            // first pick is 16 and b then chooses between 22 and 17.
            const int b = n > 1 ? int(KfRandomI(uint32_t(n - 1))) : -1;
            int firstPick = 0, secondPick = 0;
            if (a >= 0) {
                firstPick = left[a];
                // Close the gap so that the remaining games are again at 0 to n - 1.
                for (int i = a; i + 1 < n; i++)
                    left[i] = left[i + 1];
                n--;
            }
            if (b >= 0 && b < n)
                secondPick = left[b];
            g_SelectTbl[3][step][0].gameNo = firstPick;
            g_SelectTbl[3][step][1].gameNo = secondPick;
        };
        pick(pool1, 7, 0);
        pick(pool2, 5, 1);
    }
}

// ---------------------------------------------------------------------------
// Banks

void CGameMgr::LoadSelectBank()
{
    RequestBank(BANK_MINISELECT);
    RequestBank(mapBank(stage));
    // The sound bank also goes on the manager's own list, which is why LeaveSelectBank has to take
    // it off again.
    EntryOwnBank(BANK_SE_SELECT);
}

int CGameMgr::CheckLoadSelectBank()
{
    return IsLoaded(BANK_MINISELECT) && IsLoaded(mapBank(stage)) && IsLoaded(BANK_SE_SELECT) ? 1 : 0;
}

// The map bank is worked out from stage again, so stage must not change between LoadSelectBank and
// this call.
void CGameMgr::UnloadSelectBank()
{
    FreeBank(BANK_SE_SELECT);
    FreeBank(validStage(stage) ? BANK_SELECT_ST01 + stage : 0);
    FreeBank(BANK_MINISELECT);
}

// Bank 193 leaves the own list; its free was queued by UnloadSelectBank, so
// it is not queued twice.
void CGameMgr::LeaveSelectBank()
{
    for (int& b : banks)
        if (b == BANK_SE_SELECT) {
            b = -1;
            return;
        }
}

// ---------------------------------------------------------------------------
// States 5 to 7

int CGameMgr::GM_SELECTINIT_func()
{
    // The state runs over several calls: step 0 requests the banks once, step2 0 waits for them
    // and builds the screen, and later calls wait for the loading screen to end. It returns 1 only
    // when it hands over to GM_SELECTDEMO.
    if (step == 0) {
        gamelink::blackBackground();
        gamemgr_link::killEffectPlayers();
        LoadSelectBank();
        step = 1;
    }
    if (step2 == 0) {
        if (!CheckLoadSelectBank() || !gamemgr_link::checkHintEnd())
            return 0;
        step2 = 1;
        // A pending bonus game comes before the boss.
        if (bossNext && bonusPending)
            bossNext = 0;
        selectDecided = 0;
        // -1 stands for no row. The timeout in MainSelect relies on it to tell that nobody has
        // aimed yet.
        aimRow[0] = aimRow[1] = lastAimRow[0] = lastAimRow[1] = pathRow = -1;
        const int s = std::clamp(stage, 0, SELECT_STAGE_NUM - 1);
        if (clearCount == 0) {
            enemyMarker.x = s_EnemyStartX[s];
            enemyMarker.y = enemyMarker.z = 0.0f;
            enemyMarker.w = 1.0f;
        } else {
            // The stop reached with the last cleared game, which is also the start point
            // GM_SELECT_func moves the marker from.
            enemyMarker = g_EnemyPosTbl[s][std::clamp(clearCount - 1, 0, 3)];
        }
        gamelink::streamStart(SOUND_STREAM_MUSIC, 54);
        gamemgr_link::destroyHint();
        // A clear from the round before becomes DONE, which takes the game out of
        // AssignRandomGame's choice; other states go back to AVAILABLE.
        for (MINIGAME_TBL& row : g_MiniGameTbl)
            row.status = row.status == MINIGAME_STATUS_CLEARED || row.status == MINIGAME_STATUS_DONE
                             ? MINIGAME_STATUS_DONE
                             : MINIGAME_STATUS_AVAILABLE;
        rowLit[0] = rowLit[1] = rowLit[2] = 0;
        if (L().createSelect)
            L().createSelect();
        // On the first selection the map marker is already shown during loading;
        // GM_SELECTDEMO_func creates it for the later ones too.
        if (firstSelect) {
            gamemgr_link::createSelectMarker(mapBank(stage));
            if (L().setShown)
                L().setShown(GAMEUI_SHOWN_SELECT_MARKER, 1);
            if (L().updateSelectPlayer)
                L().updateSelectPlayer(static_cast<signed char>(prevPathRow), -2);
        }
        if (!bossNext) {
            GmMgr_StartTime(float(SELECT_TIME));
            if (L().setShown)
                L().setShown(GAMEUI_SHOWN_LIFE, 1);
        }
        if (L().updateLoading)
            L().updateLoading(2, 1, 1);
        return 0;
    }
    // Without a loading link the screen counts as finished, so the state cannot hang here.
    if (!(L().checkLoadingEnd ? L().checkLoadingEnd(1) : 1))
        return 0;
    // Both counters go back to 0 so that the next state using them, or this one on its next entry,
    // starts from its beginning.
    step = step2 = 0;
    gamemgr_link::createShootPoint(0);
    if (firstSelect) {
        gamelink::streamStart(SOUND_STREAM_VOICE, 65635);
        firstSelect = 0;
    }
    // About one second of waiting in GM_SELECTDEMO.
    timer = 60.0f;
    if (!gameOver)
        CheckContinue(0);
    if (bossNext && stage == 3)
        gamemgr_link::destroyContinueDialog();
    state = GM_SELECTDEMO;
    return 1;
}

int CGameMgr::GM_SELECTDEMO_func()
{
    StartPendingPlayers(false);
    // The timer keeps running during the continue music, so the wait may already be used up when
    // the music ends.
    if (continueMusic) {
        timer -= scale();
        return 0;
    }
    if (gameOver) {
        SelectOver();
        gamemgr_link::destroySelectHint();
        gamemgr_link::destroySelect();
        // The free must be queued before LeaveSelectBank drops the sound bank from the own list.
        UnloadSelectBank();
        LeaveSelectBank();
        state = GM_CALCRANKINIT;
        gameOver = 0;
        gameCleared = 0;
        return 1;
    }
    timer -= scale();
    if (timer > 0.0f)
        return 0;
    gamemgr_link::destroySelectHint();
    gamemgr_link::createShootPoint(1);
    gamemgr_link::createSelectMarker(mapBank(stage));
    if (L().setShown)
        L().setShown(GAMEUI_SHOWN_SELECT_MARKER, 1);
    if (L().updateSelectPlayer)
        L().updateSelectPlayer(static_cast<signed char>(prevPathRow), -1);
    // Before a boss there is nothing to choose: a timer of 0 makes the first MainSelect call time
    // out and take row 0. The marker times here must match T in GM_SELECT_func.
    if (bossNext) {
        timer = 0.0f;
        enemyMarkerTime = 120.0f;
    } else {
        timer = float(SELECT_TIME);
        enemyMarkerTime = 1920.0f;
    }
    state = GM_SELECT;
    return 1;
}

// Moves the enemy marker, runs MainSelect until something is decided, then waits for the data and
// animations of that decision before SelectOver picks the next state.
int CGameMgr::GM_SELECT_func()
{
    gamelink::blackBackground();
    if (!(L().checkLoadingEnd ? L().checkLoadingEnd(1) : 1))
        return 0;
    // The approaching-enemy marker.
    enemyMarkerTime -= scale();
    const int s = std::clamp(stage, 0, SELECT_STAGE_NUM - 1);
    const KfVectorNNGL* E = g_EnemyPosTbl[s];
    float sx, sy, gx, gy;
    if (clearCount == 0) {
        sx = s_EnemyStartX[s], sy = 0.0f;
        gx = E[0].x, gy = E[0].y;
    } else {
        const int c = std::clamp(clearCount, 1, 3);
        sx = E[c - 1].x, sy = E[c - 1].y;
        // The goal is the sign chosen in the previous step, 5 to the left of its marker. In stage
        // 0 after one clear by row 0, the marker runs from 240 to 506 - 5 = 501. Without a valid
        // previous row, the next stop is used.
        const SELECT_TBL* prev = rowAt(s, c - 1, prevPathRow);
        gx = (prev ? prev->marker[0] : E[c].x) - 5.0f;
        gy = E[c].y;
    }
    const float T = bossNext ? 120.0f : 1920.0f;
    // Straight-line movement from start to goal as the time runs from T to 0. In stage 0 with
    // nothing cleared and 960 of 1920 left, x is 240 - 190 * 0.5 = 145.
    enemyMarker.x = gx - (gx - sx) * enemyMarkerTime / T;
    enemyMarker.y = gy - (gy - sy) * enemyMarkerTime / T;

    if (!selectDecided) {
        MainSelect();
        if (!bossNext)
            GmMgr_ShowTime(timer);
        // Calls inside MainSelect may have moved the manager to another state, which must not be
        // overwritten by the code below.
        if (state != GM_SELECT)
            return 0;
    }
    if (!selectDecided)
        return 0;
    // ChooseRow sets the decided flag and a pending bonus game does not, so this separates the two
    // ways selectDecided can become 1.
    if (decided()) {
        const int preview = MiniGame_ValidNo(gameNo) ? g_MiniGameTbl[gameNo].previewBank : -1;
        // ChooseRow only requested the preview bank; SelectOver needs it for the picture.
        if (preview >= 0 && !IsLoaded(preview))
            return 0;
        if (!gamelink::ended(L().checkSelectPlayerEnd))
            return 0;
    } else if (!(L().checkLoadingEnd ? L().checkLoadingEnd(4) : 1)) {
        return 0;
    }
    return SelectOver();
}

// Gives the row under a screen point, or -1. Edges count as inside, and where two rectangles
// overlap the later row wins: in stage 2 after first row 0, the point (600, 335) lies in rows 0
// and 1 and gives 1.
int CGameMgr::AimRow(float x, float y) const
{
    if (!validStage(stage) || clearCount < 0 || clearCount >= SELECT_STEP_NUM)
        return -1;
    int found = -1;
    for (int r = 0; r < SELECT_ROW_NUM; r++) {
        const SELECT_TBL& row = g_SelectTbl[stage][clearCount][r];
        if (!GmMgr_IsSelectPosValid(stage, clearCount, r))
            continue;
        if (!(row.rect[0] <= x && x <= row.rect[2] && row.rect[1] <= y && y <= row.rect[3]))
            continue;
        // The row on the far side of the three-row step cannot be reached from the first choice.
        // The break ends the search and keeps a row found earlier, if there is one.
        const bool excluded = (stage == 1 || stage == 2) && clearCount == 1 &&
                              ((r == 2 && prevPathRow == 0) || (r == 0 && prevPathRow == 1));
        if (excluded)
            break;
        found = r;
    }
    return found;
}

// Fixes the choice, whether it came from a shot or from the timeout. selectDecided stops further
// input, while the decided flag marks it as a game and not a bonus.
void CGameMgr::ChooseRow(int row)
{
    pathRow = row;
    const SELECT_TBL* r = rowAt(stage, clearCount, row);
    gameNo = r ? r->gameNo : -1;
    selectDecided = 1;
    setDecided(1);
    // Requested at once so that it loads while the select animation plays.
    if (MiniGame_ValidNo(gameNo) && g_MiniGameTbl[gameNo].previewBank >= 0)
        RequestBank(g_MiniGameTbl[gameNo].previewBank);
    if (row >= 0 && row < 3)
        rowLit[row] = 1;
    gamemgr_link::destroySelectHint();
    if (L().updateSelectPlayer)
        L().updateSelectPlayer(static_cast<signed char>(prevPathRow), static_cast<signed char>(row));
    gamelink::seStop(seHandle[0]);
    gamelink::seStart(-1, SE_SELECT_DECIDE1, 1.0f);
    gamelink::seStart(-1, SE_SELECT_DECIDE2, 1.0f);
}

// One frame of choosing. The timeout is handled first, so it works with the aim of the previous
// call.
void CGameMgr::MainSelect()
{
    const float before = timer;
    timer -= scale();
    if (timer <= 0.0f) {
        // Player 0's aim comes first, then player 1's, then a default. pathRow is still -1 here,
        // so with player 0 out of play the search goes on to player 1.
        int row = inPlay(0) ? aimRow[0] : pathRow;
        if (row == -1 && inPlay(1))
            row = aimRow[1];
        // Row 0 is the default, except on the three-row step after first row 1, where row 0 is
        // closed.
        if (row == -1)
            row = (stage == 1 || stage == 2) && clearCount == 1 && prevPathRow == 1 ? 1 : 0;
        timer = 0.0f;
        ChooseRow(row);
        return;
    }
    StartPendingPlayers(false);
    if (bonusPending) {
        // The decided flag stays untouched, which makes SelectOver start the bonus game.
        selectDecided = 1;
        gamemgr_link::destroySelectHint();
        if (L().updateLoading)
            L().updateLoading(2, 4, 1);
        gamelink::seStop(seHandle[0]);
        return;
    }
    // Comparing the time before and after the step makes the warning start once, on the frame that
    // crosses the limit.
    if (before >= float(SELECT_WARNING_TIME) && timer < float(SELECT_WARNING_TIME))
        gamelink::seStart(seHandle[0], SE_SELECT_WARNING, 1.0f);

    for (int p = 0; p < 2; p++) {
        if (pCreditMgr && pCreditMgr->startPaid[p]) {
            // Cleared before joining, so one paid start is used only once.
            pCreditMgr->startPaid[p] = 0;
            if (!inPlay(p))
                JoinPlayer(p);
        }
        if (!inPlay(p))
            continue;
        float x, y;
        GmMgr_ReadAim(p, &x, &y);
        aimRow[p] = AimRow(x, y);
        lastAimRow[p] = aimRow[p];
        // selectDecided is tested again for each player: if both fire in the same frame, player
        // 0's shot decides and the other is ignored.
        if (aimRow[p] >= 0 && g_pGameInput && g_pGameInput->inputEnabled &&
            Input_GunPressSub(static_cast<signed char>(p)) && !selectDecided) {
            gamemgr_link::updateShootPointShot(static_cast<signed char>(p));
            ChooseRow(aimRow[p]);
        }
    }

    for (int r = 0; r < SELECT_ROW_NUM; r++) {
        // Either player's aim keeps a sign lit, and picture and sound change only when the lit
        // state does, not on every frame.
        const bool aimed = aimRow[0] == r || aimRow[1] == r;
        if (rowLit[r] && !aimed) {
            rowLit[r] = 0;
            gamemgr_link::updateSelectPic(static_cast<signed char>(r), 0);
        } else if (!rowLit[r] && aimed) {
            rowLit[r] = 1;
            gamemgr_link::updateSelectPic(static_cast<signed char>(r), 1);
            gamelink::seStart(-1, SE_SELECT_LIGHT, 1.0f);
            const SELECT_TBL* row = rowAt(stage, clearCount, r);
            if (row && MiniGame_ValidNo(row->gameNo)) {
                // Both rows share this handle, so the sound of the sign aimed at before is cut
                // off.
                gamelink::seStop(seHandle[1]);
                if (s_MiniGameSETbl[row->gameNo] >= 0)
                    gamelink::seStart(seHandle[1], s_MiniGameSETbl[row->gameNo], 1.0f);
            }
        }
    }
}

// Takes the selection HUD down and sets the next state: ranking on game over, the mini game demo
// after a choice, otherwise the bonus game. It returns 1 only on game over, though the state
// changes in the other cases too.
int CGameMgr::SelectOver()
{
    if (L().destroyTime)
        L().destroyTime();
    gamemgr_link::destroyShootPoint();
    if (L().setShown)
        L().setShown(GAMEUI_SHOWN_SHOOT_POINT, 0);
    for (int p = 0; p < 2; p++)
        if (L().setCursor)
            L().setCursor(p, 0.0f, 0.0f, 0.0f, 0.0f);
    if (gameOver) {
        state = GM_CALCRANKINIT;
        gameOver = 0;
        gameCleared = 0;
        return 1;
    }
    if (decided()) {
        if (MiniGame_ValidNo(gameNo) && g_MiniGameTbl[gameNo].previewBank >= 0 && L().createMiniGamePic)
            L().createMiniGamePic(gameNo);
        state = GM_MINIGAMEDEMO;
    } else {
        bonusPending = 0;
        gameNo = MINIGAME_BONUS;
        state = GM_BONUSGAMEINIT;
    }
    return 0;
}

// Shows seconds and hundredths until the warning limit, then a three-digit countdown value.
void GmMgr_ShowTime(float timer)
{
    if (timer >= float(SELECT_WARNING_TIME)) {
        const int t = int(std::max(timer, 0.0f));
        // With 630 frames left this gives 10 seconds and 30 * 100 / 60 = 50 hundredths.
        gamemgr_link::showTime(0, t / 60, (t % 60) * 100 / 60, 0.0f);
    } else {
        // The last argument climbs as time runs out: 499 with half of the warning time left, 999
        // at zero.
        gamemgr_link::showTime(1, 0, 0, 999.0f - std::max(timer, 0.0f) / float(SELECT_WARNING_TIME) * 1000.0f);
    }
}

// Creates the clock with its normal display on and the warning display off; a missing link skips
// just its own part.
void GmMgr_StartTime(float frames)
{
    if (L().createTime)
        L().createTime(0, frames);
    if (L().setShown) {
        L().setShown(GAMEUI_SHOWN_TIME, 1);
        L().setShown(GAMEUI_SHOWN_TIME_WARNING, 0);
        L().setShown(GAMEUI_SHOWN_TIME_WARNING_SECOND, 1);
    }
}

void GmMgr_SetSelectDecided(int on)
{
    // The local copy is kept up to date even with a HUD setter, since decided() falls back on it
    // when there is no getter.
    s_decided = on;
    if (GameLinks().setDecided)
        GameLinks().setDecided(on);
}
