// The continue offers of the game manager: three slots (player 0, player 1
// and the shared offer while nobody is in play), their countdown, how an
// offer is taken or runs out, and the bookkeeping of ended players; the
// result recording of the mini games and the stage ranks of a boss game.
#include "game/app/game_continue.h"

#include <algorithm>
#include <iterator>

#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/continue_se.h"

namespace {

const GameMgrLinks& L() { return GameLinks(); }
int inPlay(int p) { return GmMgr_InPlay(p); }

int startPaid(int p) { return pCreditMgr && pCreditMgr->startPaid[p] ? 1 : 0; }

void clearStartPaid(int p)
{
    if (pCreditMgr)
        pCreditMgr->startPaid[p] = 0;
}

void panelMode(int mode)
{
    if (CPanelMgr::m_pPanelMgr)
        CPanelMgr::ChangeMode(mode);
}

void pedalLampsOff()
{
    if (CPedalLampMgr::m_pPedalLampMgr)
        CPedalLampMgr::ChangeMode(0);
}

void bookPlayerEnd(int p)
{
    if (pConfigMgr)
        pConfigMgr->SetBookPlGameEnd(p);
}

void createContinue(int slot, unsigned a, unsigned b)
{
    if (L().createContinue)
        L().createContinue(static_cast<signed char>(slot), a, b);
}

void updateContinue(int slot, float time, float total)
{
    if (L().updateContinue)
        L().updateContinue(static_cast<signed char>(slot), time, total);
}

void freeContinue(int slot)
{
    if (L().freeContinue)
        L().freeContinue(static_cast<signed char>(slot));
}

// A trigger pull or pedal press of the player this frame.
int shortenPress(int p)
{
    if (!g_pGameInput)
        return 0;
    return Input_GunPressSub(static_cast<signed char>(p)) || Input_PedalPressSub(static_cast<signed char>(p));
}

// Narrower than continueOn: a slot stays on after its time has fallen to GM_CONTINUE_OPEN, but
// from there it no longer counts as open.
bool open(const CGameMgr* m, int slot) { return m->continueOn[slot] && m->continueTime[slot] > GM_CONTINUE_OPEN; }

// The player the shared offer belongs to: playerMode's player; with both
// players recorded, either.
bool sharedOwner(const CGameMgr* m, int p) { return m->playerMode == p || m->playerMode == 2; }

}  // namespace

// Opens an offer for each player in play whose life has run out, then sets up the panel, music and
// dialogs for the slots that are on. DoContinue counts them down afterwards.
void CGameMgr::CheckContinue(unsigned boss)
{
    const unsigned a = boss ? 1u : 0u;
    // b is 1 outside a boss game; in a boss game it is 0 on the last stage and 1 on the others.
    const unsigned b = boss ? (stage != GM_STAGE_NUM - 1 ? 1u : 0u) : 1u;
    for (int p = 0; p < 2; p++) {
        if (!inPlay(p) || life[p] > 0)
            continue;
        life[p] = 0;
        ClearPlayerReq(p);
        continueTime[p] = GM_CONTINUE_START;
        continueOn[p] = 1;
        // Remembered until the offer is taken: it makes DoContinue use up the paid start and
        // request a join even when no continue music plays.
        continueByLoss[p] = 1;
    }
    if (continueOn[0] || continueOn[1]) {
        panelMode(continueOn[0] && continueOn[1] ? GM_PANEL_OFFER_BOTH
                  : continueOn[0]                ? GM_PANEL_OFFER_P0
                                                 : GM_PANEL_OFFER_P1);
        pedalLampsOff();
        const bool somebody = inPlay(0) || inPlay(1) || startPaid(0) || startPaid(1) || joinRequest[0] ||
                              joinRequest[1];
        if (somebody) {
            if (continueMusic) {
                continueMusic = 0;
                gamelink::streamStop(SOUND_STREAM_VOICE);
            }
        } else {
            // Nobody left: one offer for whoever starts first, with music.
            if (!(continueOn[0] && continueOn[1])) {
                // A single player's offer is folded into the shared slot with a fresh countdown.
                // When both players have offers, the two slots stay separate.
                continueOn[0] = continueOn[1] = 0;
                continueTime[0] = continueTime[1] = 0.0f;
                continueOn[GM_CONTINUE_SLOT_SHARED] = 1;
                continueTime[GM_CONTINUE_SLOT_SHARED] = GM_CONTINUE_START;
            }
            continueMusic = 1;
            gamelink::streamStart(SOUND_STREAM_VOICE, GM_CONTINUE_MUSIC_CUE);
            if (L().destroyDark)
                L().destroyDark();
            if (L().createDark)
                L().createDark();
            if (L().setShown)
                L().setShown(GAMEUI_SHOWN_DARK, 1);
        }
        createContinue(-1, a, b);
        gamemgr_link::createShootPoint(0);
    }
    // Runs over all slots that are on, not just those opened in this call, and after the folding
    // above, so a shared offer is created in place of the player's own.
    for (int slot = 0; slot < 3; slot++)
        if (continueOn[slot])
            createContinue(slot, a, b);
}

void CGameMgr::DoContinue()
{
    const int S = GM_CONTINUE_SLOT_SHARED;
    // A coin restarts every open countdown.
    if (pCreditMgr && pCreditMgr->changed)
        for (int s = 0; s < 3; s++)
            if (open(this, s))
                continueTime[s] = GM_CONTINUE_START;
    // While a countdown is open, the ended mark is reset here before the slots run, so the marks
    // found further down were set in this same pass.
    for (int s = 0; s < 3; s++)
        if (open(this, s))
            endedPlayers = -1;

    for (int s = 0; s < 3; s++) {
        if (!continueOn[s])
            continue;
        float& t = continueTime[s];
        if (t > 0.0f) {
            // Presses shorten the middle of the countdown.
            const int first = s < 2 ? s : 0, last = s < 2 ? s : 1;
            // GM_CONTINUE_SHORTEN_LOW has to lie at least one step above GM_CONTINUE_OPEN. The
            // step is taken before the old time is saved, so a step across that limit would go
            // unseen by the run-out test.
            if (t > GM_CONTINUE_SHORTEN_LOW && t <= GM_CONTINUE_SHORTEN_HIGH) {
                for (int p = first; p <= last; p++) {
                    if (s == S && !sharedOwner(this, p))
                        continue;
                    if (shortenPress(p) || startNoCredit[p]) {
                        t -= GM_CONTINUE_SHORTEN_STEP;
                        startNoCredit[p] = 0;
                        // One step per slot and frame, even if both players press on the shared
                        // offer.
                        break;
                    }
                }
            } else {
                // Outside the shortening range a start without credit is forgotten, so it cannot
                // take effect later when the range is reached.
                for (int p = first; p <= last; p++)
                    startNoCredit[p] = 0;
            }
            const float before = t;
            // Counts in 60ths of a second whatever the frame rate: a frame twice the standard
            // length has scale 2.0 and takes 2 off.
            t -= FrameRateMgr_GetScale();
            updateContinue(s, t - GM_CONTINUE_OPEN, GM_CONTINUE_HUD_SCALE);
            ContinueSE(static_cast<signed char>(s), before - GM_CONTINUE_OPEN, t - GM_CONTINUE_OPEN);

            // True in one frame per countdown, the one that crosses the limit; landing exactly on
            // it waits for the next frame.
            if (before >= GM_CONTINUE_OPEN && t < GM_CONTINUE_OPEN) {
                if (L().createContinueOver)
                    L().createContinueOver(static_cast<signed char>(s));
                if (s == S) {
                    endedPlayers = playerMode;
                    // The shared offer ends at once. A player's offer instead keeps counting from
                    // GM_CONTINUE_OPEN down to 0, which leaves time before the game is closed.
                    t = 0.0f;
                    panelMode(0);
                } else {
                    // The other player's end may be waiting already: both.
                    endedPlayers = endedPlayers == -1 ? int8_t(s) : endedPlayers == 1 - s ? int8_t(2) : endedPlayers;
                    const int other = 1 - s;
                    panelMode(open(this, other) ? (other == 0 ? GM_PANEL_OFFER_P0 : GM_PANEL_OFFER_P1) : 0);
                    continuing[s] = 0;
                }
            }

            if (s < 2) {
                if (t > GM_CONTINUE_OPEN && startPaid(s)) {
                    // Without music or a loss the offer is closed but the paid start is left set
                    // and no join is requested here.
                    const bool join = continueMusic || continueByLoss[s];
                    if (join) {
                        clearStartPaid(s);
                        if (gameNo != GM_LAST_BOSS)
                            bonusPending = 1;
                    }
                    freeContinue(s);
                    bookPlayerEnd(s);
                    // continuing counts continues in a row and goes back to 0 when the player's
                    // offer runs out; continuesUsed is not reset in this function.
                    continuing[s]++;
                    continuesUsed[s]++;
                    if (join) {
                        continueByLoss[s] = 0;
                        joinRequest[s] = 1;
                    }
                    continueOn[s] = 0;
                    t = 0.0f;
                }
                t = std::max(t, 0.0f);
            } else {
                for (int p = 0; p < 2; p++) {
                    if (continueOn[p] && continueTime[p] <= GM_CONTINUE_OPEN)
                        continue;  // its own offer has run out
                    if (!startPaid(p) && !joinRequest[p])
                        continue;
                    clearStartPaid(p);
                    if (sharedOwner(this, p)) {
                        bookPlayerEnd(p);
                        continuing[p]++;
                        continuesUsed[p]++;
                        // Clears all three slots, this one included, so no other countdown goes on
                        // after the owner's return.
                        std::fill(std::begin(continueOn), std::end(continueOn), 0);
                        std::fill(std::begin(continueTime), std::end(continueTime), 0.0f);
                        if (gameNo != GM_LAST_BOSS) {
                            continueByLoss[p] = 0;
                            bonusPending = 1;
                        }
                    } else {
                        // The other player starts: the offer goes back to
                        // the player who was playing, with the same time.
                        const int owner = playerMode;
                        continueOn[owner] = 1;
                        // t refers to the shared slot's time, so it must be copied before it is
                        // zeroed below. The owner's slot was already passed in this loop and first
                        // counts down in the next frame.
                        continueTime[owner] = t;
                        continueOn[S] = 0;
                        t = 0.0f;
                        freeContinue(S);
                        createContinue(owner, 0, 1);
                    }
                    joinRequest[p] = 1;
                    // One player takes the offer per frame, player 0 first; a paid start of player
                    // 1 stays set.
                    break;
                }
            }
        } else if (s < 2) {
            // The time is used up but the slot is still on. A paid start can still close it, and
            // it requests a join only while the continue music plays.
            updateContinue(s, -1.0f, -1.0f);
            if (startPaid(s)) {
                freeContinue(s);
                if (continueMusic)
                    joinRequest[s] = 1;
                continueOn[s] = 0;
                t = 0.0f;
            }
        }
    }

    for (int p = 0; p < 2; p++)
        if (!continueOn[p] && !continueOn[S] && !inPlay(p) && !startPaid(p) && !joinRequest[p])
            updateContinue(p, -1.0f, -1.0f);

    // An ended player is booked once the other goes on.
    for (int p = 0; p < 2; p++) {
        const int other = 1 - p;
        // The mark 2, both players ended in the same frame, matches neither p, so nobody is booked
        // here in that case.
        if (endedPlayers == p && (inPlay(other) || joinRequest[other] || open(this, other))) {
            bookPlayerEnd(p);
            endedPlayers = -1;
        }
    }

    if (!continueMusic && L().getShown && L().getShown(GAMEUI_SHOWN_DARK) && L().destroyDark)
        L().destroyDark();

    if (!continueOn[0] && !continueOn[1] && !continueOn[S]) {
        freeContinue(-1);
    } else {
        // A lone player's expired offer does not count: both player slots must be on and past the
        // limit, or else the shared one.
        const bool playersOver = continueOn[0] && continueOn[1] && continueTime[0] <= GM_CONTINUE_OPEN &&
                                 continueTime[1] <= GM_CONTINUE_OPEN;
        const bool sharedOver = continueOn[S] && continueTime[S] <= GM_CONTINUE_OPEN;
        if (playersOver || sharedOver) {
            if (continueMusic && pCreditMgr)
                pCreditMgr->startAccept = 0;
            gamemgr_link::destroyContinueDialog();
            // Player offers reach this point with time left between GM_CONTINUE_OPEN and 0, so the
            // slots are kept until all times are 0. The shared offer was zeroed on running out and
            // passes straight away.
            if (continueTime[0] <= 0.0f && continueTime[1] <= 0.0f && continueTime[S] <= 0.0f) {
                std::fill(std::begin(continueOn), std::end(continueOn), 0);
                std::fill(std::begin(continueTime), std::end(continueTime), 0.0f);
                // Someone still playing or about to join keeps the game alive; just the offers are
                // removed.
                if (inPlay(0) || inPlay(1) || joinRequest[0] || joinRequest[1]) {
                    freeContinue(-1);
                } else {
                    gameOver = 1;
                    gamelink::seStop(seHandle[0]);
                }
            }
        }
    }

    // Slot -1 gets the longest time among the slots that are on; with none left, e stays 0 and no
    // update is sent.
    float e = 0.0f;
    for (int s = 0; s < 3; s++)
        if (continueOn[s])
            e = std::max(e, continueTime[s]);
    if (e > 0.0f)
        updateContinue(-1, e - GM_CONTINUE_OPEN, GM_CONTINUE_HUD_SCALE);
}

// Shortens one open player offer per call, player 0 before player 1, and leaves the shared slot
// alone. It sets only the time; DoContinue then carries out the end. Returns 1 if an offer was
// cut.
int GmMgr_ForceContinueOver()
{
    if (!pGameMgr)
        return 0;
    for (int p = 0; p < 2; p++) {
        if (open(pGameMgr, p)) {
            pGameMgr->continueTime[p] = GM_CONTINUE_FORCED_END;
            return 1;
        }
    }
    return 0;
}

int GmMgr_RecordScore(int gameNo, int slot, int value0, int value1)
{
    if (!pGameMgr)
        return 0;
    // Five slots: a slot beyond them would write past the record.
    if (slot < 0 || slot >= 5)
        return 0;
    CGameMgr* m = pGameMgr;
    // The slot is overwritten while the sums below are added to, so record each slot once: 100 and
    // then 50 in the same slot leaves 50 here but 150 in the stage score.
    m->result[slot] = {gameNo, {value0, value1}};
    // A stage outside the table is booked on the nearest valid one, and JudgeStageRanks clamps the
    // same way, so both use the same column.
    const int s = std::clamp(m->stage, 0, GM_STAGE_NUM - 1);
    m->stageScore[0][s] += value0;
    m->stageScore[1][s] += value1;
    m->totalScore[0] += value0;
    m->totalScore[1] += value1;
    return 1;
}

// Adds up the thresholds of the stage's recorded mini games and compares each player's stage score
// with the sums, giving rank 0 as the best and 3 as the worst. It needs the results of
// GmMgr_RecordScore first.
void CGameMgr::JudgeStageRanks()
{
    const int s = std::clamp(stage, 0, GM_STAGE_NUM - 1);
    // The table holds one less than the number of results to add: an entry of 2 gives three slots,
    // and the loop stops at five in any case.
    const int n = s_StageMiniGameNumberTbl[s] + 1;
    // With both players recorded, the thresholds come from the second group of columns in the same
    // row.
    const int group = playerMode == 2 ? RESULT_RANK_GROUP : 0;
    int t1 = 0, t2 = 0, t3 = 0;
    for (int i = 0; i < n && i < 5; i++) {
        const int g = result[i].gameNo;
        if (g < 0 || g >= 31)
            continue;  // an empty slot has no thresholds
        t1 += g_ResultRankTbl[g][group + 3];
        t2 += g_ResultRankTbl[g][group + 2];
        t3 += g_ResultRankTbl[g][group + 1];
    }
    for (int p = 0; p < 2; p++) {
        const int score = stageScore[p][s];
        // Reaching a threshold is enough: if two games have 100 and 150 in the top column, t1 is
        // 250, so 250 gets rank 0 and 249 is tested against t2.
        stageRank[p][s] = score >= t1 ? 0 : score >= t2 ? 1 : score >= t3 ? 2 : 3;
    }
}
