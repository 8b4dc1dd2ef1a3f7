// The game manager's end of a stage and of the play: stage results, the
// ranking decision with the secret ending, the final score, name entry and
// the coming-soon screen.
#include "game/app/game_result.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/io/credit_mgr.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"

// Leads a play from the stage results through the ranking decision, secret ending, final score and
// name entry to game over. Each set-up state that needs banks requests them once, with step as the
// mark, returns 0 until they are loaded, then resets step and starts the screen that the matching
// running state watches. The ranking decision fixes rankPos and secretEnding, which the later
// states rely on. A play that was not cleared skips from there straight to name entry, and the
// coming-soon screen goes to game over without any ranking.
const float s_ResultLightningTbl_1[GM_RESULT_LIGHTNING_1_NUM] = {0,   8,   16,  111, 121, 131, 147,
                                                                 157, 167, 175, 340, 348, 356, 364};
// Both lightning tables hold time elapsed since the results began; GM_RESULT_func subtracts them
// from GM_RESULT_TIME because its timer counts down.
const float s_ResultLightningTbl_2[GM_RESULT_LIGHTNING_2_NUM] = {4, 12, 116, 126, 136, 152, 172, 352, 360};
const SecretEndingSE s_SecretEndingSETbl[GM_SECRET_ENDING_SE_NUM] = {{50, 872092}, {60, 872092}, {70, 872092}};

namespace {

enum : int32_t {
    CUE_RESULT = 31,
    CUE_SECRET_ENDING = 68,
    CUE_RESULT_GOOD = 65606,
    CUE_RESULT_OTHER = 65645,
    SE_TICK = 872092,
    SE_RESULT_BLOW = 872093,
    SE_NAMEENTRY_WARNING = 872009,
    LIGHTNING_ENTRY_1 = 12,
    LIGHTNING_ENTRY_2 = 13,
    EFFECT_RESULT_1 = 10016,
    EFFECT_RESULT_2 = 10017,
    SYNC_RATE_MIN = 50,
    CONTINUES_SCORED_MAX = 9,
};

// Rank sounds: by rank 0, 1, 2 and any other.
const int32_t s_RankSE[4] = {872097, 872094, 872095, 872096};
const int32_t s_RankVoiceP1[4] = {872121, 872115, 872117, 872119};
const int32_t s_RankVoiceP0[4] = {872120, 872114, 872116, 872118};

const GameMgrLinks& L() { return GameLinks(); }
int inPlay(int p) { return GmMgr_InPlay(p); }
int clampStage(int s) { return std::clamp(s, 0, GM_STAGE_NUM - 1); }

void se(int id) { gamelink::seStart(-1, id, 1.0f); }

void shown(int element, int on)
{
    if (L().setShown)
        L().setShown(element, on);
}

void blackBackground() { gamelink::blackBackground(); }

// Mode 0 is player 0 alone, mode 1 player 1 alone and mode 2 both.
bool modeHasP0(int mode) { return mode == 0 || mode == 2; }
bool modeHasP1(int mode) { return mode == 1 || mode == 2; }

// Ranks 0 to 2 index the sound tables directly; any other value, such as -1 or 7, uses the last
// entry.
int rankIndex(int rank) { return rank >= 0 && rank <= 2 ? rank : 3; }

// The credit manager takes no starts and its coin popup stays off.
void stopStarts()
{
    if (pCreditMgr) {
        pCreditMgr->startAccept = 0;
        pCreditMgr->displayOn = 0;
    }
}

// A count-down timer passed the mark in this frame.
bool downPassed(float before, float after, float mark) { return before >= mark && mark > after; }
// A count-up timer passed the mark in this frame.
bool upPassed(float before, float after, float mark) { return before <= mark && mark < after; }

}  // namespace

// ---------------------------------------------------------------------------
// States 14 and 15: the stage results.

int CGameMgr::GM_RESULTINIT_func()
{
    if (step == 0) {
        blackBackground();
        RequestBank(BANK_MINIRESULT);
        RequestBank(BANK_MINIRESULT_CSE);
        // Entered in the manager's own list, so it has to be released with FreeOwnBank, unlike the
        // two banks above.
        EntryOwnBank(BANK_SE_RESULT);
        step = 1;
    }
    if (!IsLoaded(BANK_MINIRESULT) || !IsLoaded(BANK_MINIRESULT_CSE) || !IsLoaded(BANK_SE_RESULT))
        return 0;
    step = 0;
    if (L().updateLoading)
        L().updateLoading(2, 1, 1);
    gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_RESULT);
    if (L().createStageResult)
        L().createStageResult();
    // Set only once everything is loaded, so loading time takes nothing from the timed sequence.
    timer = float(GM_RESULT_TIME);
    state = GM_RESULT;
    return 1;
}

int CGameMgr::GM_RESULT_func()
{
    const int s = clampStage(stage);
    const float before = timer;
    timer -= FrameRateMgr_GetScale();
    // True on the one frame whose step crosses the mark. A step from 613 to 612 does not trigger
    // 612, but the next one to 611 does, and so does a single step from 613 to 611. Long frames
    // therefore skip no mark.
    auto at = [&](float mark) { return downPassed(before, timer, mark); };

    for (float v : s_ResultLightningTbl_1)
        if (at(float(GM_RESULT_TIME) - v) && L().replaceLightning)
            L().replaceLightning(LIGHTNING_ENTRY_1);
    for (float v : s_ResultLightningTbl_2)
        if (at(float(GM_RESULT_TIME) - v) && L().replaceLightning)
            L().replaceLightning(LIGHTNING_ENTRY_2);

    // From here on the marks are remaining time, not elapsed time.
    if (at(723.0f)) {
        se(1661405);
        se(1661407);
        if (modeHasP0(playerMode))
            se(1661416);
        if (modeHasP1(playerMode))
            se(1661417);
    }
    if (at(612.0f))
        se(1661402);
    if (at(568.0f))
        se(1661401);
    if (at(540.0f)) {
        // Passes the address of resultKind, which is read again at marks 205 and 175. If it is
        // still -1 then, no voice is played.
        if (L().createStageResultCSE)
            L().createStageResultCSE(playerMode, stageRank[0][s], stageRank[1][s], &resultKind);
        if (modeHasP0(playerMode))
            se(1661418);
        if (modeHasP1(playerMode))
            se(1661419);
    }
    // One line per game of the stage, then the total.
    for (int i = 0; i <= s_StageMiniGameNumberTbl[s]; i++)
        if (at(540.0f - 55.0f - 20.0f * float(i)))
            se(SE_TICK);
    // The total has a fixed time of 405. For a table count of 3, the loop above ticks four times,
    // at 485, 465, 445 and 425, because it includes the count itself.
    if (at(540.0f - 135.0f))
        se(SE_TICK);
    if (at(315.0f)) {
        // The rank sounds play for both players in any mode; only the voices depend on who took
        // part.
        for (int p = 0; p < 2; p++)
            se(s_RankSE[rankIndex(stageRank[p][s])]);
        if (modeHasP1(playerMode))
            se(s_RankVoiceP1[rankIndex(stageRank[1][s])]);
    }
    // Player 0's voice comes 30 after player 1's, so in a two-player game the two do not start
    // together.
    if (at(285.0f) && modeHasP0(playerMode))
        se(s_RankVoiceP0[rankIndex(stageRank[0][s])]);
    if (at(205.0f)) {
        se(SE_RESULT_BLOW);
        if (resultKind == 0)
            gamelink::streamStart(SOUND_STREAM_VOICE, CUE_RESULT_GOOD);
        else if (resultKind == 1 || resultKind == 2)
            gamelink::streamStart(SOUND_STREAM_VOICE, CUE_RESULT_OTHER);
    }
    // Kind 2 plays both voices: the other one at 205 and, 30 later, this one on a stream of its
    // own.
    if (at(175.0f) && resultKind == 2)
        gamelink::streamStart(2, CUE_RESULT_GOOD);

    // Both conditions must hold: the loading check reports its end and the timer is below 0. The
    // timer simply runs on into negative values while loading lasts.
    if (!(L().checkLoadingEnd ? L().checkLoadingEnd(1) : 1) || timer >= 0.0f)
        return 0;
    gamelink::clearSound();
    gamemgr_link::freeStageResult();
    gamemgr_link::killEffectPlayer(EFFECT_RESULT_1);
    gamemgr_link::killEffectPlayer(EFFECT_RESULT_2);
    shown(GAMEUI_SHOWN_LIFE, 0);
    shown(GAMEUI_SHOWN_LOADING, 0);
    FreeBank(BANK_MINIRESULT);
    FreeBank(BANK_MINIRESULT_CSE);
    FreeOwnBank(BANK_SE_RESULT);
    if (stage < GM_STAGE_NUM - 1) {
        stage++;
        state = GM_STAGESTARTINIT;
    } else {
        // The last stage ends through its boss; reaching here is a fault of
        // the caller, and the ranking decision is the safe way on.
        state = GM_CALCRANKINIT;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State 16: ranking position and secret ending.

int CGameMgr::SyncRate() const
{
    // Compares the players' total shares, so leads in different games cancel out. Shares of 60/40
    // and 50/50 add up to 110 and 90; the gap of 20 over 2 games is 10, times 2.5 gives a drop of
    // 25 and a rate of 75. Shares of 70/30 and 30/70 give 100.
    int n = 0, sum0 = 0, sum1 = 0;
    for (const auto& s : share) {
        // A negative first share marks a game without a result; it counts neither in the sums nor
        // in the average.
        if (s[0] < 0)
            continue;
        n++;
        sum0 += s[0];
        sum1 += s[1];
    }
    if (n < 1)
        return SYNC_RATE_MIN;
    const int drop = int(float(std::abs(sum0 - sum1)) / float(n) * 2.5f);
    // An average gap of 20 already reaches the floor of 50; larger gaps change nothing.
    return std::max(int(SYNC_RATE_MIN), 100 - drop);
}

// The tests run in order and the first match wins, so a play that meets several conditions gets
// the lowest pattern number.
int CGameMgr::SecretEndingPattern(int syncRate) const
{
    // One player's row with rank 0 in all four stages is enough.
    for (const auto& ranks : stageRank)
        if (std::all_of(std::begin(ranks), std::end(ranks), [](int r) { return r == 0; }))
            return 1;
    // Collects the ranks of both players together: 0, 1, 1, 2 for one and 3, 3, 3, 3 for the other
    // show all four ranks. Values outside 0 to 3 are ignored.
    bool seen[4] = {};
    for (const auto& ranks : stageRank)
        for (int r : ranks)
            if (r >= 0 && r <= 3)
                seen[r] = true;
    if (seen[0] && seen[1] && seen[2] && seen[3])
        return 2;
    // An average share gap of 4 costs 10 points and so just meets the 90.
    if (playerMode == 2 && syncRate >= 90)
        return 3;
    if (continuesUsed[0] == 0 && continuesUsed[1] == 0)
        return 4;
    return 0;
}

int CGameMgr::GM_CALCRANKINIT_func()
{
    stopStarts();
    shown(GAMEUI_SHOWN_LIFE, 0);
    shown(GAMEUI_SHOWN_LOADING, 0);
    gamemgr_link::destroyLoading();
    if (L().destroyDark)
        L().destroyDark();
    if (CPanelMgr::m_pPanelMgr)
        CPanelMgr::ChangeMode(0);
    if (CPedalLampMgr::m_pPedalLampMgr)
        CPedalLampMgr::ChangeMode(0);

    // Adds the number of continues to the score, at most 9: 12 continues add 9. It changes
    // totalScore in place, so it must run once per play and before the scores are copied below.
    for (int p = 0; p < 2; p++)
        totalScore[p] += std::min(continuesUsed[p], int32_t(CONTINUES_SCORED_MAX));

    int position;
    // Stays at the minimum for a single player, where the sync-rate pattern cannot apply anyway.
    int sync = SYNC_RATE_MIN;
    if (playerMode == 2) {
        sync = SyncRate();
        rankDataBoth.score1 = totalScore[0];
        rankDataBoth.score2 = totalScore[1];
        rankDataBoth.syncRate = sync;
        position = ConfigMgr_GetRankDataSort(&rankDataBoth);
    } else {
        const int p = playerMode == 1 ? 1 : 0;
        rankData.score = totalScore[p];
        rankData.player = playerMode;
        position = ConfigMgr_GetRankDataSort(&rankData);
    }

    // An uncleared play gets no place even if its score sorted into the table. The record filled
    // above is still handed to the name entry screen.
    if (!gameCleared) {
        rankPos = -1;
        state = GM_NAMEENTRYINIT;
        return 0;
    }
    // Any position outside the table becomes -1, so the later states need only test for rankPos >=
    // 0.
    rankPos = int8_t(position >= 0 && position < CONFIG_RANK_ENTRIES ? position : -1);
    secretEnding = int8_t(SecretEndingPattern(sync));
    state = GM_ENDINGMOVIEINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// States 21 and 22: the secret ending.

int CGameMgr::GM_SECRETENDINGINIT_func()
{
    if (step == 0) {
        blackBackground();
        RequestBank(BANK_SECRET_ENDING);
        step = 1;
    }
    if (!IsLoaded(BANK_SECRET_ENDING))
        return 0;
    step = 0;
    // Hands over the pattern chosen by SecretEndingPattern.
    if (L().createSecretEnding)
        L().createSecretEnding(secretEnding);
    gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_SECRET_ENDING);
    state = GM_SECRETENDING;
    return 1;
}

int CGameMgr::GM_SECRETENDING_func()
{
    const float f = L().secretEndingFrame ? L().secretEndingFrame() : 0.0f;
    // The same one-frame window as in the rule demonstration: marks 50, 60 and 70 sound at frames
    // 51, 61 and 71 of a counter that advances by one.
    for (const SecretEndingSE& e : s_SecretEndingSETbl)
        if (f - 1.0f <= float(e.frame) && float(e.frame) < f)
            se(e.sound);
    if (!gamelink::ended(L().checkSecretEndingEnd))
        return 0;
    gamelink::clearSound();
    // The screen is destroyed before its bank is freed.
    gamemgr_link::destroySecretEnding();
    FreeBank(BANK_SECRET_ENDING);
    state = GM_FINALSCOREINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// States 23 and 24: the final score.

int CGameMgr::GM_FINALSCOREINIT_func()
{
    if (step == 0) {
        blackBackground();
        RequestBank(BANK_RANKING_CSE);
        EntryOwnBank(BANK_SE_RESULT);
        step = 1;
    }
    if (!IsLoaded(BANK_RANKING_CSE) || !IsLoaded(BANK_SE_RESULT))
        return 0;
    step = 0;
    if (L().createFinalScoreBG)
        L().createFinalScoreBG();
    gamemgr_link::createFinalScore(playerMode);
    gamelink::streamStart(SOUND_STREAM_MUSIC, CUE_RESULT);
    if (modeHasP0(playerMode))
        se(1661408);
    if (modeHasP1(playerMode))
        se(1661409);
    // Unlike the stage results, this timer counts up from 0.
    timer = 0.0f;
    state = GM_FINALSCORE;
    return 1;
}

int CGameMgr::GM_FINALSCORE_func()
{
    const float before = timer;
    timer += FrameRateMgr_GetScale();
    // True on the frame that moves past the mark; landing exactly on it triggers on the next step.
    auto at = [&](float mark) { return upPassed(before, timer, mark); };
    // One line per stage reached, then the total.
    for (int s = 0; s <= clampStage(stage); s++)
        if (at(54.0f + 20.0f * float(s)))
            se(SE_TICK);
    // The total's time is fixed whatever the number of stages: a play that ended in stage 1 ticks
    // at 54 and 74, then here at 134.
    if (at(134.0f))
        se(SE_TICK);
    if (rankPos >= 0) {
        if (at(164.0f)) {
            if (modeHasP0(playerMode))
                se(1661412);
            if (modeHasP1(playerMode))
                se(1661413);
        }
        if (at(254.0f)) {
            if (modeHasP0(playerMode))
                se(1661410);
            if (modeHasP1(playerMode))
                se(1661411);
        }
    }
    if (!gamelink::ended(L().checkFinalScoreEnd))
        return 0;
    gamelink::clearSound();
    gamemgr_link::destroyFinalScore();
    shown(GAMEUI_SHOWN_LIFE, 0);
    shown(GAMEUI_SHOWN_LOADING, 0);
    // BANK_RANKING_CSE stays loaded, and the background stays up, for name entry, which frees
    // both.
    FreeOwnBank(BANK_SE_RESULT);
    state = GM_NAMEENTRYINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// States 25 and 26: name entry.

int CGameMgr::GM_NAMEENTRYINIT_func()
{
    // A background already shown means the final score came first and its bank is loaded.
    // Otherwise the play came directly from the ranking decision, and bank and background have to
    // be provided here.
    const bool background = L().finalScoreBGShown && L().finalScoreBGShown();
    if (background) {
        if (step == 0) {
            EntryOwnBank(BANK_SE_RANKING);
            step = 1;
        }
        if (!IsLoaded(BANK_SE_RANKING))
            return 0;
    } else {
        if (step == 0) {
            RequestBank(BANK_RANKING_CSE);
            EntryOwnBank(BANK_SE_RANKING);
            step = 1;
        }
        if (!IsLoaded(BANK_RANKING_CSE) || !IsLoaded(BANK_SE_RANKING))
            return 0;
        if (L().createFinalScoreBG)
            L().createFinalScoreBG();
    }
    step = 0;
    if (!gameCleared && L().freeContinue)
        L().freeContinue(-1);
    gamemgr_link::createShootPoint(1);
    // The screen receives pointers to the manager's own records, the ones GM_NAMEENTRY_func stores
    // at the end. The two-player record is passed in mode 2 only.
    if (L().newNameEntry)
        nameEntry = L().newNameEntry(this, playerMode, rankPos, &rankData, playerMode == 2 ? &rankDataBoth : nullptr);
    if (rankPos >= 0) {
        timer = float(GM_NAMEENTRY_TIME);
        GmMgr_StartTime(timer);
        GmMgr_ShowTime(timer);
    }
    state = GM_NAMEENTRY;
    return 1;
}

int CGameMgr::GM_NAMEENTRY_func()
{
    // Only a ranking place has a time limit.
    const bool clock = rankPos >= 0;
    // Shows the value before this frame's step and stops once it is negative, so no time below 0
    // is displayed.
    if (clock && timer >= 0.0f && L().getShown && L().getShown(GAMEUI_SHOWN_TIME))
        GmMgr_ShowTime(timer);
    bool timeUp = false;
    // While the screen holds the clock, the timer is frozen and the warning sound and shoot point
    // are taken away.
    if (nameEntry && L().nameEntryTimeStopped && L().nameEntryTimeStopped(nameEntry)) {
        gamelink::seStop(seHandle[0]);
        shown(GAMEUI_SHOWN_SHOOT_POINT, 0);
    } else if (clock) {
        const float before = timer;
        timer -= FrameRateMgr_GetScale();
        // Started once, in the reserved slot, so that the seStop calls here can end it by its
        // handle.
        if (downPassed(before, timer, float(GM_NAMEENTRY_WARNING)))
            gamelink::seStart(seHandle[0], SE_NAMEENTRY_WARNING, 1.0f);
        // True for the single frame that crosses 0, for example from 0.5 to -0.5.
        timeUp = downPassed(before, timer, 0.0f);
    }
    // Without a screen nothing is entered: the entry counts as finished.
    const bool finished = !nameEntry || !L().nameEntryFinished || L().nameEntryFinished(nameEntry);
    // Running out of time does not leave the state: the screen is told, and the state goes on
    // until it reports itself finished.
    if (timeUp || finished) {
        gamelink::seStop(seHandle[0]);
        if (L().destroyTime)
            L().destroyTime();
        if (nameEntry && L().nameEntryTimeUp)
            L().nameEntryTimeUp(nameEntry);
    }
    if (!finished)
        return 0;
    if (L().destroyFinalScoreBG)
        L().destroyFinalScoreBG();
    gamelink::seStop(seHandle[0]);
    if (nameEntry && L().deleteNameEntry)
        L().deleteNameEntry(nameEntry);
    nameEntry = nullptr;
    shown(GAMEUI_SHOWN_SHOOT_POINT, 0);
    gamemgr_link::destroyShootPoint();
    for (int p = 0; p < 2; p++)
        if (L().setCursor)
            L().setCursor(p, 0.0f, 0.0f, 0.0f, 0.0f);
    // Without a place nothing is stored. The records belong to the manager, so they are still
    // valid after the screen was deleted above.
    if (rankPos >= 0) {
        if (playerMode == 2)
            ConfigMgr_SetRankData(rankPos, &rankDataBoth);
        else
            ConfigMgr_SetRankData(rankPos, &rankData);
    }
    // Releases the bank whether the final score or the name entry set-up requested it.
    FreeBank(BANK_RANKING_CSE);
    FreeOwnBank(BANK_SE_RANKING);
    state = GM_GAMEOVERINIT;
    return 0;
}

// ---------------------------------------------------------------------------
// States 29 and 30: coming soon.

int CGameMgr::GM_COMINGSOONINIT_func()
{
    // Has no bank to wait for, so the set-up is over in one call.
    stopStarts();
    shown(GAMEUI_SHOWN_LOADING, 0);
    shown(GAMEUI_SHOWN_LIFE, 0);
    step = 0;
    gamelink::clearSound();
    gamemgr_link::destroyLifeSprites();
    gamemgr_link::destroyLoading();
    state = GM_COMINGSOON;
    return 1;
}

int CGameMgr::GM_COMINGSOON_func()
{
    // The first phase waits until the movie ends or a player in play presses START. It then
    // returns once, so the end check below begins on the call after the screen was created.
    if (step == 0) {
        if (gamelink::movieIsPlay() && !StartPressInPlay())
            return 0;
        gamelink::movieRelease();
        if (L().createComingSoon)
            L().createComingSoon();
        step = 1;
        return 0;
    }
    if (!gamelink::ended(L().checkComingSoonEnd))
        return 0;
    gamemgr_link::destroyComingSoon();
    // Books the end of the game for each player still in play.
    if (pConfigMgr)
        for (int p = 0; p < 2; p++)
            if (inPlay(p))
                pConfigMgr->SetBookPlGameEnd(p);
    gameCleared = 1;
    // Back to 0, because this state used step as its phase mark and the set-up states expect it
    // cleared.
    step = 0;
    state = GM_GAMEOVERINIT;
    return 0;
}
