/*
 * Runs a stepping game in turns: the leader shows a phrase, then the players press pedals as a
 * cursor slides over its marked slots. PhaseInit picks a step set, and only then does Init build
 * both players' step maps from it. In the loop phase, PlayFrame sends an even turnCount to
 * LeaderTurn and an odd one to PlayersTurn. There CursorsMove advances the cursors, CheckFoot
 * judges presses through the shared pending and missed flags, and phraseEnd hands the turn back.
 * EndFrame plays the outcome.
 */
#include "game/pedalgames/step05/pedal_game05.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

enum : int {
    SE_HIT_1P = 872065,
    SE_HIT_2P = 872026,
    SE_MISS_1P = 872071,
    SE_MISS_2P = 872032,
    SE_DONE_1P = 872072,
    SE_DONE_2P = 872033,
    SE_DONE = 1133117,
    SE_FAILED_A = 872082,
    SE_FAILED_B = 872043,
    SE_END_SUCCESS = 1133116,
    SE_END_FAILED = 1133115,
};

// Slot c lies at 200 plus 40 times c, so slot 10 is at 600. Markers and cursors share this scale.
constexpr float kTrackX = 200.0f;
constexpr float kSlotWidth = 40.0f;
constexpr float kTrackY = 590.0f;
constexpr float kTrackY2 = 624.0f;  // player 2's track beside player 1's
constexpr float kNoEndX = 1380.0f;
// Distance per frame at scale 1; the cursor needs about 7.8 frames to cross one slot.
constexpr double kCursorSpeed = 5.14;
// Reach on each side of a marker. The steps in the tables are at least two slots, 80 units, apart,
// so hit windows do not meet: slot 2 at 280 covers 250 to 310 and slot 4 at 360 covers 330 to 390.
constexpr float kHitWindow = 30.0f;
constexpr float kMissWindow = 40.0f;
constexpr float kPassFrom = 40.0f;
constexpr float kPassTo = 60.0f;
constexpr float kWipeLead = 125.0f;
constexpr int kDebounce = 10;
constexpr float kCountdown = 40.0f;
constexpr int kEndSoundEvery = 180;
constexpr int kSpinStep = 637;
constexpr float kBlinkEvery = 30.0f;

float Scale() { return FrameRateMgr_GetScale(); }

// Where a player's game stars start.
KfVectorNNGL starFrom(int q) { return q == 0 ? KfVectorPoint(-1.0f, 1.5f, 1.0f) : KfVectorPoint(1.0f, 1.2f, 0.8f); }

int clampPhrase(int r) { return std::clamp(r, 0, PEDALGAME05_PHRASES - 1); }

}  // namespace

namespace {

// Each phrase's steps as the list of its slots.
struct StepRow {
    // Only the first n slots count; the rest are zeros and would otherwise read as slot 0.
    int n;
    int slots[13];
};
constexpr StepRow kSteps[PEDALGAME05_SETS][PEDALGAME05_PHRASES] = {
    {{2, {0, 8}}, {3, {0, 8, 10}}, {4, {0, 8, 10, 12}}, {4, {0, 2, 4, 8}}, {6, {0, 2, 4, 8, 10, 12}},
     {3, {0, 2, 4}}, {3, {0, 2, 4}}, {9, {0, 8, 10, 12, 16, 18, 20, 22, 24}},
     {10, {0, 2, 4, 8, 10, 12, 16, 18, 20, 24}}, {0, {}}},
    {{2, {0, 8}}, {3, {0, 8, 10}}, {4, {0, 8, 10, 12}}, {3, {0, 2, 8}}, {4, {0, 2, 8, 10}},
     {3, {0, 2, 4}}, {3, {0, 2, 4}}, {10, {0, 2, 4, 8, 10, 16, 18, 20, 22, 24}},
     {13, {0, 2, 4, 8, 10, 12, 16, 18, 20, 22, 24, 26, 28}}, {0, {}}},
    {{2, {0, 8}}, {3, {0, 8, 10}}, {4, {0, 8, 10, 12}}, {5, {0, 2, 4, 6, 8}}, {7, {0, 2, 8, 10, 12, 18, 26}},
     {3, {0, 2, 4}}, {3, {0, 2, 4}}, {7, {0, 2, 4, 6, 8, 10, 12}},
     {10, {0, 2, 8, 10, 12, 18, 20, 22, 24, 26}}, {0, {}}},
};

// Wraps the table in a struct because a function cannot return a plain array.
struct FootStepTable {
    int32_t t[PEDALGAME05_SETS][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
};

constexpr FootStepTable MakeFootSteps()
{
    // Starts with all slots at 0, so just the listed ones become steps. The first phrase of set 0
    // sets slots 0 and 8.
    FootStepTable f = {};
    for (int s = 0; s < PEDALGAME05_SETS; s++)
        for (int r = 0; r < PEDALGAME05_PHRASES; r++)
            for (int i = 0; i < kSteps[s][r].n; i++)
                f.t[s][r][kSteps[s][r].slots[i]] = 1;
    return f;
}

constexpr FootStepTable kFootSteps = MakeFootSteps();

}  // namespace

const int32_t (&FootStep_All)[PEDALGAME05_SETS][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS] = kFootSteps.t;

// One row for each phrase, padded with -1. UseSet copies the rows of the chosen set into
// motionList.
const int32_t FootMotion[PEDALGAME05_SETS][PEDALGAME05_MOTION_ROWS][PEDALGAME05_MOTION_COLS] = {
    {{1, 1, -1, -1, -1},
     {1, 2, -1, -1, -1},
     {1, 3, -1, -1, -1},
     {3, 1, -1, -1, -1},
     {3, 3, -1, -1, -1},
     {3, -1, -1, -1, -1},
     {3, -1, -1, -1, -1},
     {1, 3, 4, -1, -1},
     {3, 3, 3, 1, -1},
     {0, 0, 0, 0, 0}},
    {{1, 1, -1, -1, -1},
     {1, 2, -1, -1, -1},
     {1, 3, -1, -1, -1},
     {2, 1, -1, -1, -1},
     {2, 2, -1, -1, -1},
     {3, -1, -1, -1, -1},
     {3, -1, -1, -1, -1},
     {3, 2, 4, -1, -1},
     {3, 3, 5, -1, -1},
     {0, 0, 0, 0, 0}},
    {{1, 1, -1, -1, -1},
     {1, 2, -1, -1, -1},
     {1, 3, -1, -1, -1},
     {4, -1, -1, -1, -1},
     {2, 3, 1, 1, -1},
     {3, -1, -1, -1, -1},
     {3, -1, -1, -1, -1},
     {5, -1, -1, -1, -1},
     {2, 3, 4, -1, -1},
     {0, 0, 0, 0, 0}},
};

const float SEKeyFrame[7] = {14.0f, 42.0f, 70.0f, 98.0f, 126.0f, 154.0f, 182.0f};

const float CPedalGame05::m_ndiff[16] = {
    1.0f / 50, 1.0f / 60, 1.0f / 60, 1.0f / 60, 1.0f / 70,  1.0f / 70,  1.0f / 70,  1.0f / 80,
    1.0f / 90, 1.0f / 100, 1.0f / 106, 1.0f / 112, 1.0f / 118, 1.0f / 124, 1.0f / 130, 1.0f / 140,
};
// The one-player table moved up by one level: level 5 here equals level 4 there, with the first
// value repeated. From level 1 on, a gauge step is therefore at least as large as in the
// one-player game.
const float CPedalGame05::m_ndiff_2P[16] = {
    1.0f / 50, 1.0f / 50, 1.0f / 60, 1.0f / 60,  1.0f / 60,  1.0f / 70,  1.0f / 70,  1.0f / 70,
    1.0f / 80, 1.0f / 90, 1.0f / 100, 1.0f / 106, 1.0f / 112, 1.0f / 118, 1.0f / 124, 1.0f / 130,
};

CPedalGame05::CPedalGame05(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), setNo(0), pattern{}, motionList{}, stepMap{},
      revealed{}, missed{}, pending{}, wipeActive{}, phraseIndex(0), turnCount(0), turnTimer(0), motionIndex(0),
      leaderMode(0), viewState(P05_VIEW_SETUP), revealPending(1), countdown(0.0f), countdownActive(0),
      cuePending(1), cueTimer(30.0f), hitCount{}, doneFlag{}, pressed{}, lock{}, debounce{}, phraseEnd(0),
      subPhaseDone{}, leaderStart(0), firstReady(1), firstSuccess(1), firstFailed(1), endSoundTimer(0), blink(1),
      leaderSpeed(1.8f), blinkTime(-1.0f), dancerState{}, dancerSub{}, leader{nullptr, 0.0f},
      dancer{{nullptr, 0.0f}, {nullptr, 0.0f}}, stageAnim{}, pulse(0.0f), pulseGrow(1), objects{},
      stageMotions{}, leaderMotions{}, dancerMotions{}, crops(nullptr), scenes{}
{
    for (int q = 0; q < 2; q++) {
        cursor[q] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        wipe[q] = KfVectorPoint(0.0f, 0.0f, 0.0f);
    }
    spin.Set(0, 0, 0);
    spin.reserved = 0;
    camPos = KfVectorPoint(0.0f, 2.2f, 5.3f);
    camTarget = KfVectorPoint(0.0f, 0.7f, -5.0f);
    // The pattern is still all zeros at this point, so this leaves empty step maps; PhaseInit
    // calls Init again after choosing a set.
    Init();
}

CPedalGame05::~CPedalGame05()
{
    Clear();
    // Pairs with the 30 fps request made in Init.
    PedalRestoreFrameRate();
}

float CPedalGame05::GetDifficultyNum() const
{
    // A level outside 0 to 15 uses the first entry.
    const int lv = level < 0 || level > 15 ? 0 : level;
    return playerMode == 2 ? m_ndiff_2P[lv] : m_ndiff[lv];
}

int CPedalGame05::Phrase() const
{
    return clampPhrase(phraseIndex);
}

int CPedalGame05::Tracks() const
{
    // Bit 0 stands for player 1's track and bit 1 for player 2's. Modes 0, 1 and 2 give 1, 2 and
    // 3, so mode 1 plays on player 2's track alone.
    return playerMode == 2 ? 3 : playerMode == 1 ? 2 : 1;
}

// Resets the whole round. It reads pattern, so UseSet has to run before it whenever the set
// changes.
void CPedalGame05::Init()
{
    PedalRequest30Fps();
    countdownActive = 0;
    revealPending = 1;
    InitCombo();
    PedalSetParallelLight(0, 0, 1.0f, 0.7f, 1.0f, 0.0f, 0.0f, 20.0f);
    cueTimer = 30.0f;
    leaderSpeed = 1.8f;
    turnTimer = 0;
    debounce[0] = debounce[1] = 0;
    phraseIndex = motionIndex = turnCount = 0;
    phraseEnd = 0;
    countdown = 0.0f;
    subPhaseDone[0] = subPhaseDone[1] = 0;
    std::memset(hitCount, 0, sizeof(hitCount));
    cuePending = 1;
    firstReady = 1;
    firstSuccess = firstFailed = 1;
    pressed[0] = pressed[1] = 0;
    lock[0] = lock[1] = 0;
    wipeActive[0] = wipeActive[1] = 0;
    for (int q = 0; q < 2; q++) {
        wipe[q] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        dancerState[q] = DANCER_STANDING;
        dancerSub[q] = SUB_IDLE;
    }
    cursor[0] = KfVectorPoint(kTrackX, kTrackY, 0.0f);
    cursor[1] = KfVectorPoint(kTrackX, playerMode == 2 ? kTrackY2 : 0.0f, 0.0f);
    for (int q = 0; q < 2; q++) {
        // Player 2 alone uses the first track's height; the second height is for the two-player
        // game.
        const float y = q == 1 && playerMode == 2 ? kTrackY2 : kTrackY;
        for (int r = 0; r < PEDALGAME05_PHRASES; r++) {
            for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
                // Both players get the same steps from the one pattern.
                stepMap[q][r][c] = pattern[r][c] == 1 ? 1 : 0;
                revealed[q][r][c] = 0;
                missed[q][r][c] = 0;
                // Set on every slot, with or without a step, so code that reads pending must test
                // stepMap as well.
                pending[q][r][c] = 1;
                markerPos[q][r][c] = KfVectorPoint(kTrackX + kSlotWidth * float(c), y, 0.0f);
            }
            doneFlag[q][r] = 0;
        }
    }
    // Drawing: the camera, the spin, the pulse and the scroll start afresh.
    camPos = KfVectorPoint(0.0f, 2.2f, 5.3f);
    camTarget = KfVectorPoint(0.0f, 0.7f, -5.0f);
    spin.Set(0, 0, 0);
    pulse = 0.0f;
    pulseGrow = 1;
    // A negative value means that no clock reading has been kept yet, so EveryPhase does not turn
    // the blink over on its first call.
    blinkTime = -1.0f;
}

bool CPedalGame05::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        PhaseInit();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // The target and the standing dancers are set up once, on whichever of the two phases
        // comes first. Init arms the flag again.
        if (firstReady) {
            init_target_value(PedalTargetCountD(GetDifficultyNum()));
            for (int q = 0; q < 2; q++) {
                dancerState[q] = DANCER_STANDING;
                dancerSub[q] = SUB_IDLE;
                RestartDancer(q, DANCE_STANDING);
            }
            firstReady = 0;
        }
        break;
    case MG_LOOP:
        PlayFrame();
        break;
    case MG_SUCCESS:
        EndFrame(true);
        break;
    case MG_FAILED:
        EndFrame(false);
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    EveryPhase();
    return true;
}

void CPedalGame05::PhaseInit()
{
    blink = 1;
    turnTimer = 0;
    phraseIndex = 0;
    endSoundTimer = 0;
    // The order matters: UseSet fills pattern, and Init on the next line derives the step maps
    // from it.
    UseSet(int(KfRandomI(3)));
    Init();
    Load();
    leaderStart = 1;
    viewState = P05_VIEW_SETUP;
    leaderMode = 0;
    RestartLeader(LEAD_SETUP);
    gaugeSteps = PedalTargetCount(GetDifficultyNum());
}

void CPedalGame05::UseSet(int s)
{
    // A number outside the sets falls back to set 0.
    setNo = s >= 0 && s < PEDALGAME05_SETS ? s : 0;
    std::memcpy(pattern, FootStep_All[setNo], sizeof(pattern));
    for (int r = 0; r < PEDALGAME05_PHRASES; r++)
        for (int k = 0; k < PEDALGAME05_MOTION_COLS; k++)
            motionList[r][k] = FootMotion[setNo][r][k];
    // motionList has one more row than there are phrases; it is filled with 1.
    for (int k = 0; k < PEDALGAME05_MOTION_COLS; k++)
        motionList[PEDALGAME05_PHRASES][k] = 1;
}

void CPedalGame05::PlayFrame()
{
    const float s = Scale();
    // Done on the first frame of the loop phase and not in PhaseInit, which only raises the flag.
    if (leaderStart) {
        motionIndex = 0;
        StartPhraseDance();
        leaderMode = 0;
        leaderStart = 0;
    }
    // The pedal rests for a while after each press. Player 1's counter runs
    // while either lock is set.
    if (lock[0] || lock[1])
        debounce[0] = PedalAdvance(debounce[0], s);
    if (lock[1])
        debounce[1] = PedalAdvance(debounce[1], s);
    // A lock opens when its counter passes 10, which is the eleventh step at scale 1. pressed is
    // cleared with it, so the next press can be judged.
    for (int q = 0; q < 2; q++) {
        if (debounce[q] > kDebounce) {
            lock[q] = 0;
            pressed[q] = 0;
            debounce[q] = 0;
        }
    }
    for (int i = 0; i < SPR_NUM; i++)
        if (i != SPR_LEADFRAME1 && i != SPR_LEADFRAME2)
            CsStep(&sprites[i]);

    // The parity of turnCount decides whose turn it is; both turn methods end their turn by adding
    // one to it.
    if (turnCount % 2 == 0)
        LeaderTurn();
    else
        PlayersTurn();
    turnTimer = PedalAdvance(turnTimer, s);

    // phraseIndex stays at 3 for two whole turns, so the flag keeps the change to a single time.
    // The same holds for phrase 7 below.
    if (phraseIndex == 3 && !subPhaseDone[0]) {
        ChangePhase();
        subPhaseDone[0] = 1;
    }
    if (phraseIndex == 7 && !subPhaseDone[1]) {
        ChangePhase();
        Restart(stageAnim[0], stageMotions[1]);
        Restart(stageAnim[1], stageMotions[3]);
        subPhaseDone[1] = 1;
    }
}

void CPedalGame05::LeaderTurn()
{
    const float s = Scale();
    const int tracks = Tracks();
    viewState = playerMode == 0 ? P05_VIEW_LEAD_1P : playerMode == 1 ? P05_VIEW_LEAD_2P : P05_VIEW_LEAD_BOTH;
    const float late = playerMode == 0 ? 230.0f : 210.0f;
    for (int t = 0; t < 2; t++) {
        if (!(tracks & (1 << t)))
            continue;
        CCsPlayer& sign = sprites[SPR_LEAD1 + t];
        // Both cues are timed from turnTimer, which PlayersTurn sets back to 0 when it hands the
        // turn over. The second comes at 230 in mode 0 and at 210 in the others.
        if (PedalRowFires(13.0f, float(turnTimer), s)) {
            sign.SetAnimBankNo(1);
            sign.SetFrame(0.0f);
        }
        if (PedalRowFires(late, float(turnTimer), s)) {
            sign.SetAnimBankNo(2);
            sign.SetFrame(0.0f);
        }
    }
    // Reaching 39 latches the flag, so the count goes on down after it has fallen below 39. From
    // 40 at scale 1 it runs for 40 frames and then passes the turn to the players.
    if (countdown >= kCountdown - 1.0f)
        countdownActive = 1;
    if (countdownActive)
        countdown -= s;
    if (countdown <= 0.0f && countdownActive) {
        for (int t = 0; t < 2; t++) {
            if (tracks & (1 << t)) {
                sprites[SPR_TURN1 + t].SetAnimBankNo(0);
                sprites[SPR_TURN1 + t].SetFrame(0.0f);
            }
        }
        countdownActive = 0;
        turnCount++;
    }
}

// The cursors move first, so steps and presses are judged at this frame's position. A phrase end
// found during that move is handled last, after the presses of the same frame.
void CPedalGame05::PlayersTurn()
{
    const int tracks = Tracks();
    const int r = clampPhrase(phraseIndex);
    viewState = playerMode == 0 ? P05_VIEW_PLAY_1P : playerMode == 1 ? P05_VIEW_PLAY_2P : P05_VIEW_PLAY_BOTH;
    CursorsMove();

    // A step still pending breaks the combo while the cursor is well past it.
    for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
        for (int t = 0; t < 2; t++) {
            if (!(tracks & (1 << t)))
                continue;
            const float x = (playerMode == 1 ? cursor[0] : cursor[t]).x;
            const float m = markerPos[t][r][c].x;
            // For slot 8 at 520 the band is 560 to 580, beyond the reach of a hit. pending stays
            // set, so a phrase with a passed step can no longer count as done.
            if (x > m + kPassFrom && x < m + kPassTo && stepMap[t][r][c] && pending[t][r][c]) {
                combo[t] = 0;
                if (g_pGameUI)
                    g_pGameUI->DestroyCombo(static_cast<signed char>(t));
            }
        }
    }

    // The pedals: one press judges the slots in order until one takes it.
    for (int p = 0; p < 2; p++) {
        if (!(tracks & (1 << p)))
            continue;
        const int arg = playerMode == 2 ? p : playerMode == 1 ? 2 : 0;
        for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
            if (lock[p] || !PedalPress(p))
                continue;
            // pressed is set by a hit or a near miss and stops the remaining slots from using the
            // same press. A finished phrase takes no more presses.
            if (!pressed[p] && !doneFlag[p][r])
                CheckFoot(arg, c, r);
            // The lock waits for the last slot; set any earlier, it would keep the later slots
            // from being tried. A press that matches no slot is locked out as well.
            if (c == PEDALGAME05_SLOTS - 1)
                lock[p] = 1;
        }
    }

    // phraseIndex stops at the last phrase, while turnCount still rises and gives the turn to the
    // leader. The timers and reveal flags are reset for that turn.
    if (phraseEnd) {
        if (phraseIndex < PEDALGAME05_PHRASES - 1)
            phraseIndex++;
        turnCount++;
        motionIndex = 0;
        StartPhraseDance();
        leaderMode = 0;
        viewState = playerMode == 0 ? P05_VIEW_LEAD_1P : playerMode == 1 ? P05_VIEW_LEAD_2P : P05_VIEW_LEAD_BOTH;
        turnTimer = 0;
        endSoundTimer = 0;
        cueTimer = 65.0f;
        revealPending = 1;
        cuePending = 1;
        phraseEnd = 0;
    }
}

// Judges one press against one slot. player is 0 for player 1, 1 for player 2 in the two-player
// game and 2 for player 2 alone; the last reads the first cursor but keeps its score under index
// 1.
void CPedalGame05::CheckFoot(int player, int c, int r)
{
    if (player < 0 || player > 2 || c < 0 || c >= PEDALGAME05_SLOTS || r < 0 || r >= PEDALGAME05_PHRASES)
        return;
    const int q = player == 0 ? 0 : 1;
    const float x = (player == 1 ? cursor[1] : cursor[0]).x;
    const float m = markerPos[q][r][c].x;
    const bool step = stepMap[q][r][c] != 0;
    if (m - kHitWindow <= x && x <= m + kHitWindow && step && !missed[q][r][c]) {
        Combo(static_cast<signed char>(q));
        hitCount[q][r]++;
        PedalSeStart(-1, q == 0 ? SE_HIT_1P : SE_HIT_2P);
        sprites[SPR_HIT1 + q].SetFrame(0.0f);
        pending[q][r][c] = 0;
        pressed[q] = 1;
    } else if (((m - kMissWindow <= x && x < m - kHitWindow) || (m + kHitWindow < x && x <= m + kMissWindow)) &&
               step && pending[q][r][c] && !missed[q][r][c]) {
        // A near miss lies between 30 and 40 from the marker: for slot 2 at 280, from 240 up to
        // 250 or from above 310 to 320.
        PedalSeStart(-1, q == 0 ? SE_MISS_1P : SE_MISS_2P);
        sprites[SPR_MISS1 + q].SetFrame(0.0f);
        // Closes the slot to later hits. pending is not cleared, so the bonus for a complete
        // phrase is lost as well.
        missed[q][r][c] = 1;
        combo[q] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(q));
        pressed[q] = 1;
    }
    // Counts the steps that have not been hit. Once none is left, doneFlag keeps PlayersTurn from
    // calling this again for the phrase, so the bonus is paid once.
    int left = 0;
    for (int k = 0; k < PEDALGAME05_SLOTS; k++)
        if (stepMap[q][r][k] && pending[q][r][k])
            left++;
    doneFlag[q][r] = left == 0 ? 1 : 0;
    if (doneFlag[q][r]) {
        PedalSeStart(-1, q == 0 ? SE_DONE_1P : SE_DONE_2P);
        PedalSeStart(-1, SE_DONE);
        KfVectorNNGL at = starFrom(q);
        IncSuccessGauge(static_cast<signed char>(q), 3.0f * GetDifficultyNum(), &at, 1, 3, 0);
    }
    DancerStep(q);
}

// The last slot with a step for either player, or -1 if the phrase has none.
int CPedalGame05::LastStepSlot(int phrase) const
{
    const int r = clampPhrase(phrase);
    for (int c = PEDALGAME05_SLOTS - 1; c >= 0; c--)
        if (stepMap[0][r][c] || stepMap[1][r][c])
            return c;
    return -1;
}

float CPedalGame05::EndX() const
{
    const int r = clampPhrase(phraseIndex);
    // The phrase ends 60 past its last step, which is also where that step's pass band ends: a
    // last step in slot 8 gives 580. Slot 0 is not looked at, so a phrase without later steps ends
    // at 1380.
    for (int c = PEDALGAME05_SLOTS - 1; c >= 1; c--)
        if (stepMap[0][r][c])
            return markerPos[0][r][c].x + kPassTo;
    return kNoEndX;
}

// Moves the cursors, then runs the wipe once the first cursor is past the end, and last pays the
// phrase's hits and raises phraseEnd. From 200 to an end at 580 takes 74 frames at scale 1.
void CPedalGame05::CursorsMove()
{
    const float s = Scale();
    const float endX = EndX();
    for (KfVectorNNGL& c : cursor)
        c.x = float(double(c.x) + kCursorSpeed * double(s));
    if (!(cursor[0].x > endX))
        return;
    const int tracks = Tracks();
    // Both tracks' wipes follow player 1's in the two-player game.
    const int lead = playerMode == 1 ? 1 : 0;
    // Decided once before the loop, because the loop moves the wipe it depends on and the second
    // track could otherwise get a different answer. With an end at 580, a wipe that begins at 0
    // needs 48 frames at scale 1.
    const bool running = wipe[lead].x + kWipeLead < endX;
    const float d = GetDifficultyNum();
    for (int t = 0; t < 2; t++) {
        if (!(tracks & (1 << t)))
            continue;
        if (running) {
            wipeActive[t] = 1;
            wipe[t].x += endX / 60.0f * s;
            continue;
        }
        wipeActive[t] = 0;
        const int h = hitCount[t][clampPhrase(phraseIndex)];
        // Hits pay one difficulty step each: 4 hits at level 0 give 4/50, or 0.08. The count
        // passed along is capped at 8, the amount is not. Without hits nothing is paid, but the
        // phrase still ends.
        if (h > 0) {
            KfVectorNNGL at = starFrom(t);
            IncSuccessGauge(static_cast<signed char>(t), float(h) * d, &at, 1, std::min(h, 8), 0);
        }
        phraseEnd = 1;
    }
}

void CPedalGame05::EndFrame(bool success)
{
    // Success and failure have separate flags, so each outcome starts its view, leader and dancers
    // once.
    uint8_t& first = success ? firstSuccess : firstFailed;
    if (first) {
        if (!success) {
            PedalSeStart(-1, SE_FAILED_A);
            PedalSeStart(-1, SE_FAILED_B);
        }
        endSoundTimer = 0;
        viewState = success ? P05_VIEW_SUCCESS : P05_VIEW_FAILED;
        RestartLeader(success ? LEAD_SUCCESS : LEAD_FAILED);
        for (int q = 0; q < 2; q++)
            RestartDancer(q, success ? DANCE_SUCCESS : DANCE_FAILED);
        first = 0;
    }
    // Every 180 frames; a frame-time scale that steps over 180 still repeats.
    if (endSoundTimer == 0 || endSoundTimer >= kEndSoundEvery) {
        PedalSeStart(-1, success ? SE_END_SUCCESS : SE_END_FAILED);
        endSoundTimer = 0;
    }
    // Comes after the check, so the count towards the next sound begins on the frame that plays
    // one.
    endSoundTimer = PedalAdvance(endSoundTimer, Scale());
    // Moves only from 0 to 1; any other value is kept.
    if (endWorkDone == 0)
        endWorkDone = 1;
}

// Runs after the work of each phase. The blink compares whole spans of 30 on a falling clock:
// going from 61 to 59 lowers the span from 2 to 1 and flips it, while a clock that rises does not.
void CPedalGame05::EveryPhase()
{
    // The blink turns over each time the clock passes a multiple of 30.
    if (blinkTime >= 0.0f && std::floor(timeLeft / kBlinkEvery) < std::floor(blinkTime / kBlinkEvery))
        blink = blink ? 0 : 1;
    blinkTime = timeLeft;
    // The mask keeps the angle within one turn of 65536, which takes about 103 frames at scale 1.
    // The spin stands still on the result phase.
    if (phase != MG_RESULT)
        spin.y = (spin.y + int(float(kSpinStep) * Scale())) & 0xFFFF;
}

namespace {

CMiniGame* newPedalGame05(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame05(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame05_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME05_GAME_NO, newPedalGame05);
}
