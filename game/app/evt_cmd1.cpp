// Event-script commands 0 to 75 and the whole command table.
#include "game/app/evt_cmd1.h"

#include <cstdio>
#include <cstring>

#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/collision/colli_file.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/varn/hy_system_varn.h"

// Command 7 uses its group argument as the row index here and walks the row's list for the stored
// number of entries.
const SEvtBankGroup GameStageBankTable[EVT_BANK_GROUP_ROWS] = {{g_Stage1BankList, GM_STAGE1_BANK_NUM}};

namespace {

// The links are function pointers into other parts of the game and may be null, so callers test a
// pointer before calling it or fall back to an EvtReal_ function.
EvtLinks& L() { return EvtLinksGet(); }

// The wait timers grow by this amount per run instead of by 1, so a wait's length follows the
// frame-rate scale and not the bare number of runs.
float scale() { return FrameRateMgr_GetScale(); }

CCamCtrlMgr::CamCtrlWork* camWork() { return pCamCtrlMgr ? pCamCtrlMgr->currentWork : nullptr; }
// Gives -1 without a camera manager. That matches no mode the waits test for, so code behind a
// test for mode 9 or 10 may use camWork() without a null check.
int camMode() { return pCamCtrlMgr ? pCamCtrlMgr->currentWork->mode : -1; }
void camSetMode(int mode, unsigned blend, float frames)
{
    if (pCamCtrlMgr)
        pCamCtrlMgr->SetCamCtrlMode(mode, blend, frames);
}

// A missing link counts as no enemy manager, and the two queries below then report zero enemies
// and no pressure, so an enemy wait cannot hang on an absent link.
bool enemyManager() { return L().enemyExists && L().enemyExists(); }
int activeEnemies() { return L().enemyActiveCount ? L().enemyActiveCount() : 0; }
bool enemyPressure() { return L().enemyPressure && L().enemyPressure(); }
void killZako()
{
    if (L().enemyKillZakoAll)
        L().enemyKillZakoAll();
}
void enemyHold(int on)
{
    if (L().enemySetScriptHold)
        L().enemySetScriptHold(on);
}

// Guards the indexing of the context's variables. The command number goes into the message so that
// the faulty script line can be found; the callers then carry on without touching the array.
bool varIndexOk(int32_t index, int op)
{
    if (index >= 0 && index < EVT_VAR_NUM)
        return true;
    std::fprintf(stderr, "EvtMgr: command %d names variable %d outside 0 to %d\n", op, index, EVT_VAR_NUM - 1);
    return false;
}

// Checked before the slot is passed to the reflection functions; the default slot of -1 used by
// commands 20 and 22 fails here, so a missing argument is reported too.
bool reflectSlotOk(int32_t slot)
{
    if (slot >= 0 && slot < EVT_REFLECT_SLOTS)
        return true;
    std::fprintf(stderr, "EvtMgr: reflection slot %d outside 0 to %d\n", slot, EVT_REFLECT_SLOTS - 1);
    return false;
}

bool bankInRange(int32_t bank) { return bank >= 0 && bank < DATA_BANK_NUM; }
// The type table is read just for a valid bank. An invalid number gets flag 1 and is still handed
// to the job queue by the callers.
unsigned bankFlag(int32_t bank) { return bankInRange(bank) ? DataBankTypeTable[bank].bufferFlag : 1u; }

// The plane of commands 19 and 21: point a0-a2 and normal a3-a5.
void readPlane(const int32_t* cmd, float point[4], float normal[4])
{
    // Missing arguments read as 0, one by one, so a short command still gives a fully initialised
    // plane.
    for (int i = 0; i < 3; i++) {
        point[i] = EvtArgFOr(cmd, i, 0.0f);
        normal[i] = EvtArgFOr(cmd, 3 + i, 0.0f);
    }
    point[3] = normal[3] = 0.0f;
}

// The stall rule of the enemy waits 264, 265 and 267.
void stallRule(SEvtContext* ctx, bool killAt1200)
{
    // The idle value marks the first run of a wait: that run starts the count at 0 and later runs
    // add the scale. At scale 1.0 the 601st run therefore sees 600.
    if (ctx->stallTimer == EVT_TIMER_IDLE)
        ctx->stallTimer = 0.0f;
    else
        ctx->stallTimer += scale();
    // Pressure from the enemies means the fight is not stalled, so the count is dropped and starts
    // again from 0 on the next run.
    if (enemyPressure())
        ctx->stallTimer = EVT_TIMER_IDLE;
    // After 600 the camera's rotation limit is lifted. This repeats on the following runs while
    // the stall lasts, so a limit set again in between does not hold.
    if (ctx->stallTimer >= 600.0f && camWork())
        camWork()->rotLimitOn = 0;
    // At 1200 the count restarts, so the kill, where allowed, is repeated after another 1200 if
    // the wait still has not ended.
    if (ctx->stallTimer >= 1200.0f) {
        ctx->stallTimer = EVT_TIMER_IDLE;
        if (killAt1200)
            killZako();
    }
}

// The camera-flag timer of WAIT 269: true when the wait is over.
bool timedWait(SEvtContext* ctx, int32_t frames, int32_t camFlag)
{
    // The first run starts the timer and, for camera flag 0, moves the camera from mode 9 to mode
    // 1. Another mode is left as it is.
    if (ctx->waitTimer == EVT_TIMER_IDLE) {
        ctx->waitTimer = 0.0f;
        if (camFlag == 0 && camMode() == 9)
            camSetMode(1, 0, 0.0f);
    } else {
        ctx->waitTimer += scale();
    }
    // Tested on the first run as well, so a length of 0 ends at once. With length 30 and scale 1.0
    // the first run sees 0 and the 31st sees 30.
    if (ctx->waitTimer < float(frames))
        return false;
    // Back to idle before leaving, because the timer is shared by several wait kinds and the next
    // one recognises its first run by this value.
    ctx->waitTimer = EVT_TIMER_IDLE;
    if (camFlag == 0)
        camSetMode(9, 1, 10.0f);
    return true;
}

// Holds the script by returning EVT_WAIT, which makes the same command run again later, and lets
// it go on with EVT_NEXT. Progress between runs lives in the context's timers and in the camera
// mode, not in this function. In skip mode kinds 262 to 265, 267, 269, 270, 276 and 277 finish at
// once, but 271 to 275 keep waiting.
int waitKind(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd)
{
    const bool skip = mgr->skipMode != 0;
    const int32_t kind = EvtArgIOr(cmd, 0, 0);
    const int argc = EvtArgc(cmd);
    switch (kind) {
    // Waits for the job queue to have nothing taken. Skip mode does not shorten this, since the
    // bank requests of commands 5 to 7 are worked off by that queue.
    case 261:
        return g_pJobMgr && g_pJobMgr->GetTaken() != 0 ? EVT_WAIT : EVT_NEXT;
    // Without a telop manager nothing could ever report the end, so the wait passes.
    case 262:
        if (skip || !pTelopMgr)
            return EVT_NEXT;
        return TelopMgr_IsEndTheID(EvtArgIOr(cmd, 1, 0)) ? EVT_NEXT : EVT_WAIT;
    case 263:
        if (skip || !L().acrIsEnd)
            return EVT_NEXT;
        return L().acrIsEnd(EvtArgIOr(cmd, 1, 0)) ? EVT_NEXT : EVT_WAIT;
    case 264:
    case 265: {
        // Skipping leaves the same state as a finished fight: camera mode 9, here without blend
        // frames, the enemies killed and the timer idle for the next wait.
        if (skip) {
            camSetMode(9, 0, 0.0f);
            killZako();
            ctx->stallTimer = EVT_TIMER_IDLE;
            return EVT_NEXT;
        }
        const int32_t count = EvtArgIOr(cmd, 1, 0);
        // Ends when at most the given number of enemies is active; with count 2, a third active
        // enemy keeps it waiting. No enemy manager also ends it.
        if (!enemyManager() || activeEnemies() <= count) {
            camSetMode(9, 1, 30.0f);
            ctx->stallTimer = EVT_TIMER_IDLE;
            return EVT_NEXT;
        }
        // Runs when the camera is still in mode 9 or 10, in practice at the start of the wait.
        // Mode 2 makes the test fail on later runs, so the lock speed is not written again. Kind
        // 264 locks with the boss and 265 without.
        if (camMode() == 9 || camMode() == 10) {
            camWork()->lockWithBoss = kind == 264 ? 1 : 0;
            camSetMode(2, 0, 0.0f);
            if (argc >= 3)
                camWork()->lockSpeedMax = EvtArgF(cmd, 2);
        }
        // The forced kill after a long stall applies just when the wait is for zero enemies. With
        // a larger count the survivors are meant to remain, so the timer merely restarts.
        stallRule(ctx, count == 0);
        return EVT_WAIT;
    }
    // These kinds do not end by themselves, with or without skip mode.
    case 266:
    case 268:
        return EVT_WAIT;
    case 267: {
        if (skip) {
            camSetMode(9, 0, 0.0f);
            killZako();
            return EVT_NEXT;
        }
        const float need = argc >= 4 ? EvtArgF(cmd, 2) : 30.0f;
        // Starts as a distance no enemy would have. If there is no enemy manager, distance link or
        // camera manager, the enemies count as far away and the wait can pass.
        float dist = 1.0e8f;
        if (enemyManager() && L().enemyNearestDistance && pCamCtrlMgr)
            dist = L().enemyNearestDistance();
        // Both conditions must hold in the same run: the nearest enemy is at least the needed
        // distance away and the enemies exert no pressure.
        if (dist >= need && !enemyPressure()) {
            camSetMode(9, 1, 30.0f);
            // The enemies stay held after this wait; command 62 or a new SCENEINIT releases them.
            // The countdown starts from argument 1.
            enemyHold(1);
            ctx->countdown = float(EvtArgIOr(cmd, 1, 0));
            return EVT_NEXT;
        }
        if (camMode() == 9 || camMode() == 10) {
            camSetMode(2, 0, 0.0f);
            if (argc >= 3)
                camWork()->lockSpeedMax = EvtArgF(cmd, 2);
        }
        // Here the kill after 1200 is unconditional, because an enemy that stays close would
        // otherwise block the script.
        stallRule(ctx, true);
        return EVT_WAIT;
    }
    case 269: {
        // Without the camera flag the camera is left alone.
        const int32_t camFlag = EvtArgIOr(cmd, 2, 1);
        // A skip can arrive in the middle of the wait, so the timer is put back to idle. The
        // camera returns to mode 9 just for flag 0, the one case in which the wait had moved it.
        if (skip) {
            ctx->waitTimer = EVT_TIMER_IDLE;
            if (camFlag == 0)
                camSetMode(9, 0, 0.0f);
            return EVT_NEXT;
        }
        return timedWait(ctx, EvtArgIOr(cmd, 1, 0), camFlag) ? EVT_NEXT : EVT_WAIT;
    }
    case 270: {
        // A missing or invalid index passes after the error message, since a variable that does
        // not exist could never become set. The number 60 is this command's own.
        const int32_t index = EvtArgIOr(cmd, 1, -1);
        if (skip || !varIndexOk(index, 60))
            return EVT_NEXT;
        // SCENEINIT unsets the variables and SETVAR fills them, so this waits for a value to be
        // stored, whatever that value is.
        return ctx->vars[index] != EVT_VAR_UNSET ? EVT_NEXT : EVT_WAIT;
    }
    // Ends when the boss stage reports that part 1 (kind 271) or part 2 (kind 272) has ended. If
    // the stage or one of its links is missing, the wait goes on.
    case 271:
    case 272:
        if (skip)
            return EVT_WAIT;
        return L().bossStageExists && L().bossStageExists() && L().bossStageEnded &&
                       L().bossStageEnded(kind == 271 ? 1 : 2)
                   ? EVT_NEXT
                   : EVT_WAIT;
    // Keeps caught players held until the sub-kind's condition is met, then releases them. If
    // nobody is caught, or the catch ended by other means during the wait, the lower half tidies
    // up and the script goes on.
    case 273: {
        if (skip)
            return EVT_WAIT;
        const int32_t sub = EvtArgIOr(cmd, 1, 0);
        const int32_t a2 = EvtArgIOr(cmd, 2, 0);
        if (pPlayerMgr && pPlayerMgr->catching) {
            // Stays false for an unknown sub-kind, so such a command waits until the catch has
            // ended elsewhere.
            bool holds = false;
            if (sub == 278) {
                // Waits for the loop count of the play named by argument 2 to reach argument 3; a
                // missing link never satisfies it.
                holds = L().acrLoopNum && L().acrLoopNum(a2) >= EvtArgIOr(cmd, 3, 0);
            } else if (sub == 279) {
                // A timed hold: the first run puts the camera in mode 0, and once the timer
                // reaches argument 2 the camera goes back to mode 9. Neither change uses blend
                // frames.
                if (ctx->waitTimer == EVT_TIMER_IDLE) {
                    ctx->waitTimer = 0.0f;
                    camSetMode(0, 0, 0.0f);
                } else {
                    ctx->waitTimer += scale();
                }
                if (ctx->waitTimer >= float(a2)) {
                    camSetMode(9, 0, 0.0f);
                    ctx->waitTimer = EVT_TIMER_IDLE;
                    holds = true;
                }
            } else if (sub == 280) {
                // Waits until the camera motion has played up to the frame in argument 2.
                holds = CamCtrlMgr_GetCamMotionFrame() >= float(a2);
            }
            if (!holds)
                return EVT_WAIT;
            pPlayerMgr->ReleasePlayer(0);
            return EVT_NEXT;
        }
        // The players got free before the time was up, so the camera is taken out of mode 0 and
        // the timer reset here, as the timed branch above did not get to do it.
        if (sub == 279) {
            camSetMode(9, 0, 0.0f);
            ctx->waitTimer = EVT_TIMER_IDLE;
        } else if (sub == 280 && pCamCtrlMgr) {
            // The players got free early, so the camera motion is moved to the frame the wait was
            // aiming for and the scene continues from the same point.
            pCamCtrlMgr->SetCamMotionFrame(float(a2), 1, 30.0f);
        }
        return EVT_NEXT;
    }
    case 274:
        if (skip)
            return EVT_WAIT;
        // Holds while the camera is still interpolating; without a camera manager there is nothing
        // to wait for.
        return camWork() && camWork()->interpOn ? EVT_WAIT : EVT_NEXT;
    case 275: {
        if (skip)
            return EVT_WAIT;
        // Waits until the two player queries agree; without a player manager they count as equal.
        const bool same = !pPlayerMgr || pPlayerMgr->GetNowPlayer(0) == pPlayerMgr->GetNowPlayer(1);
        if (camWork())
            camWork()->motionSpeed = same ? 1.0f : 0.0f;
        return same ? EVT_NEXT : EVT_WAIT;
    }
    // Ends on whichever comes first, the time in argument 1 or the number of active enemies
    // falling to argument 2.
    case 276: {
        if (skip) {
            ctx->waitTimer = EVT_TIMER_IDLE;
            return EVT_NEXT;
        }
        const bool enemies = enemyManager();
        if (ctx->waitTimer == EVT_TIMER_IDLE) {
            ctx->waitTimer = 0.0f;
            // Chosen once, on the first run, and just from mode 9: mode 2 when there are enemies
            // to follow, else mode 1.
            if (camMode() == 9) {
                if (enemies && activeEnemies() > 0) {
                    camSetMode(2, 0, 0.0f);
                    if (argc >= 4)
                        camWork()->lockSpeedMax = EvtArgF(cmd, 3);
                } else {
                    camSetMode(1, 0, 0.0f);
                }
            }
        } else {
            ctx->waitTimer += scale();
        }
        // Without an enemy manager the count is -1, which is below the default limit of 0, so the
        // wait ends on its first run.
        const int count = enemies ? activeEnemies() : -1;
        // With arguments 300 and 2 at scale 1.0, it ends when the timer reaches 300 or as soon as
        // two or fewer enemies are active.
        if (ctx->waitTimer >= float(EvtArgIOr(cmd, 1, 0)) || count <= EvtArgIOr(cmd, 2, 0)) {
            ctx->waitTimer = EVT_TIMER_IDLE;
            camSetMode(9, 1, 30.0f);
            return EVT_NEXT;
        }
        return EVT_WAIT;
    }
    case 277:
        if (skip)
            return EVT_NEXT;
        // The linked function takes precedence and the built-in one serves as its fallback, so
        // this wait works without a link.
        return (L().movieIsPlay ? L().movieIsPlay : EvtReal_MovieIsPlay)(EvtArgIOr(cmd, 1, 0)) ? EVT_WAIT : EVT_NEXT;
    default:
        // An unknown kind waits for ever.
        return EVT_WAIT;
    }
}

// The condition of IF / ELSEIF: 1 true, 0 false, -1 unknown kind.
int condition(const int32_t* cmd)
{
    // Results of comparisons turn into 1 or 0. The separate -1 lets applyCondition tell a
    // condition that could not be judged from one that is false.
    const int32_t a1 = EvtArgIOr(cmd, 1, 0);
    const int32_t a2 = EvtArgIOr(cmd, 2, 0);
    switch (EvtArgIOr(cmd, 0, 0)) {
    case 270:
        if (!varIndexOk(a1, cmd[0]))
            return -1;
        // The variables come from the manager's current run, as this helper is given no context.
        // Without a manager the condition is false, not unknown.
        return pEvtMgr && pEvtMgr->run->vars[a1] == a2;
    // True when player 0 leads. If GetNowPlayer gives 0 the result is true and if it gives 1 it is
    // false, whatever the totals. For 2 the swing totals decide, and a tie goes to player 0: 12.0
    // against 9.0 is true, 9.0 against 12.0 is false. Without a player manager the totals tie at 0
    // and the result is true.
    case 316: {
        const float s0 = pPlayerMgr ? pPlayerMgr->swingTotal[0] : 0.0f;
        const float s1 = pPlayerMgr ? pPlayerMgr->swingTotal[1] : 0.0f;
        if (s0 >= s1)
            return !pPlayerMgr || pPlayerMgr->GetNowPlayer(0) != 1;
        return pPlayerMgr && pPlayerMgr->GetNowPlayer(0) == 0;
    }
    case 319:
        return pConfigMgr && pConfigMgr->GetLanguage() == a1;
    case 320:
        return ConfigMgr_GetRegion() == a1;
    case 322:
        return pConfigMgr && pConfigMgr->GetBloodColor() == a1;
    // Adds up parameter 17 of the players present, passing argument 1 along, and compares the sum
    // with argument 2. With values 3 and 4 a limit of 7 is met. Without players the sum is 0.
    case 323: {
        int sum = 0;
        if (pPlayerMgr)
            for (CPlayer* p : pPlayerMgr->players)
                if (p)
                    sum += p->GetPlayerParam(17, a1, 0);
        return sum >= a2;
    }
    case 324:
        return g_iEndingPattern == a1;
    case 325:
        return PlMgr_GetOneCoinFlag() != 0;
    default:
        return -1;
    }
}

// A true condition clears skip so that the branch runs, and a false one sets it. A condition that
// could not be judged leaves skip as it was.
void applyCondition(SEvtContext* ctx, const int32_t* cmd)
{
    const int c = condition(cmd);
    if (c >= 0)
        ctx->skip = c ? 0 : 1;
}

KfVectorNNGL vec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    // The fourth component of 1 marks a point, as the matrix transform in turnedDirection expects.
    v.w = 1.0f;
    return v;
}

// (0, 0, 1) rotated about X by ax and then about Y by ay (turn units), normalised.
KfVectorNNGL turnedDirection(int ax, int ay)
{
    KfMatrixNNGL m;
    // Starts from the identity so that the matrix holds nothing but the two rotations. Angles 0
    // and 0 leave the vector at (0, 0, 1).
    KfUnitMatrix(&m);
    KfRotateMatrixX(&m, &m, ax);
    KfRotateMatrixY(&m, &m, ay);
    const KfVectorNNGL z = vec(0.0f, 0.0f, 1.0f);
    KfVectorNNGL d;
    KfCalcPoint(&d, &m, &z);
    // Set again after the transform, before normalising, so the result has the same fourth
    // component as a vector made by vec().
    d.w = 1.0f;
    KfNormalizeVector(&d, &d);
    return d;
}

// Reads three consecutive arguments from the given position. Normalising means that a script may
// write a direction of another length, such as (0, -2, 0).
KfVectorNNGL argDirection(const int32_t* cmd, int first)
{
    KfVectorNNGL d = vec(EvtArgFOr(cmd, first, 0.0f), EvtArgFOr(cmd, first + 1, 0.0f), EvtArgFOr(cmd, first + 2, 0.0f));
    KfNormalizeVector(&d, &d);
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Script start, end and clearing

int EvtCmd_Reserved(CEvtMgr*, SEvtContext*, const int32_t*) { return EVT_NEXT; }

// Returning EVT_WAIT keeps the script on this command, so whatever follows it in the script data
// is not run. Opcode 3 shares this handler.
static int EvtCmd_END(CEvtMgr*, SEvtContext*, const int32_t*) { return EVT_WAIT; }

// Puts the context and the subsystems into the state a new scene starts from: lights, enemies,
// boss, telops, backgrounds, players and subtitles. It does not free data banks or collision;
// EvtStageClear removes the collision.
static int EvtCmd_SCENEINIT(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    LightMgr_InitLight();
    ctx->elapsed = 0.0f;
    // A wait that was cut off may have left its timer running; idle makes the first timed wait of
    // the new scene start from 0.
    ctx->waitTimer = EVT_TIMER_IDLE;
    ctx->skip = 0;
    // Forgets the mark so that a JUMP cannot lead back into the previous scene.
    ctx->loopMark = nullptr;
    // Lets go of enemies still held by command 61 or by a distance wait of the last scene.
    enemyHold(0);
    if (L().enemySetSceneStart)
        L().enemySetSceneStart();
    if (L().bossVanish)
        L().bossVanish();
    if (L().enemyKillBloodEffect)
        L().enemyKillBloodEffect();
    TelopMgr_KillTelopAll();
    if (L().bgSetClear)
        L().bgSetClear();
    PlMgr_Init();
    STMgr_Clear();
    // Comes after LightMgr_InitLight above, which would otherwise undo these settings. The arrays
    // pair up by position: set 1 gets type 2, set 2 type 7, set 4 type 1 and set 3 type 1, in slot
    // 0 with a white colour.
    if (pLightMgr) {
        static const int sets[4] = {1, 2, 4, 3};
        static const int types[4] = {2, 7, 1, 1};
        for (int i = 0; i < 4; i++)
            pLightMgr->SetLightExtraType(sets[i], 0, types[i], 1.0f, 1.0f, 1.0f, 60.0f);
        pLightMgr->SetLightUniform1(0.0f, 0.0f, 0.0f, 0.0f);
        pLightMgr->SetLightUniform2(0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    ctx->sceneKind = EvtArgIOr(cmd, 0, 0);
    // Makes WAIT 270 block until the new scene stores a value, instead of passing on one left over
    // from the last scene.
    for (int32_t& v : ctx->vars)
        v = EVT_VAR_UNSET;
    return EVT_NEXT;
}

// Changes the scene kind and nothing else; timers, variables, lights and enemies keep their state,
// unlike with SCENEINIT.
static int EvtCmd_SELECTINIT(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    ctx->sceneKind = EvtArgIOr(cmd, 0, 0);
    return EVT_NEXT;
}

// Tears down what a stage built up: articles, plays, enemies, boss, collision, sounds, fog and
// background colour. The whole flag adds two steps, killing the enemies' effect children and
// disabling the sub weapons. Links and managers that are missing are passed over, so it can run
// when just part of the stage exists.
void EvtStageClear(CEvtMgr* mgr, SEvtContext* ctx, bool whole)
{
    if (L().articleKillAll)
        L().articleKillAll();
    if (L().acrKillAll)
        L().acrKillAll();
    killZako();
    if (L().bgDeleteVodozuviAll)
        L().bgDeleteVodozuviAll();
    if (whole && L().enemyKillEffectChildren)
        L().enemyKillEffectChildren();
    if (L().enemyDeleteVizovezoAll)
        L().enemyDeleteVizovezoAll();
    if (L().bossVanish)
        L().bossVanish();
    if (L().enemyKillBloodEffect)
        L().enemyKillBloodEffect();
    if (L().bossStageKill)
        L().bossStageKill();
    // The collision lists and files go after the articles, enemies and boss have been killed
    // above.
    if (g_pCAttackColliMgr)
        g_pCAttackColliMgr->DestroyAllList();
    if (g_pCBodyColliMgr)
        g_pCBodyColliMgr->DestroyAllList();
    CCollisionFileManage::DestroyAll();
    if (whole && pSubWeaponMgr)
        pSubWeaponMgr->disabled = 1;
    // Puts the camera in mode 0 without blend frames, so it does not go on following something
    // that was just removed.
    camSetMode(0, 0, 0.0f);
    // The looping sounds are tracked per context, so the context is needed to find the ones to
    // stop.
    mgr->StopLoopSounds(ctx);
    gamelink::streamStop(2);
    if (pPlayerMgr)
        pPlayerMgr->ReleaseStageSpriteData();
    (L().fogOff ? L().fogOff : EvtReal_FogOff)();
    // The next picture starts on black, with the alpha at 0.1, instead of the old stage's
    // background colour.
    KfColorNNGL back;
    back.r = back.g = back.b = 0.0f;
    back.a = 0.1f;
    HySystemSetBackColor(&back);
}

static int EvtCmd_STAGECLEAR(CEvtMgr* mgr, SEvtContext* ctx, const int32_t*)
{
    // Leaves out the last argument, so the default from the function's declaration decides whether
    // the whole clearing is done.
    EvtStageClear(mgr, ctx);
    return EVT_NEXT;
}

static int EvtCmd_STAGEEND(CEvtMgr* mgr, SEvtContext* ctx, const int32_t*) { return mgr->StageEnd(ctx); }

// ---------------------------------------------------------------------------
// Data banks

static int EvtCmd_BANKENTRY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // This just queues the load. A script that needs the data afterwards can hold on WAIT 261
    // until the queue is idle. A missing argument becomes bank -1, which is requested with flag 1.
    const int32_t bank = EvtArgIOr(cmd, 0, -1);
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(bank, 0, bankFlag(bank));
    return EVT_NEXT;
}

static int EvtCmd_BANKFREE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // Freeing is queued as well, so it takes its turn among the jobs and does not happen inside
    // this command.
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(EvtArgIOr(cmd, 0, -1), 0);
    return EVT_NEXT;
}

static int EvtCmd_BANKGROUPENTRY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int32_t group = EvtArgIOr(cmd, 0, -1);
    // Selects list entries by shared flag bits; the default 3 accepts bit 0 or bit 1. With mask 1,
    // an entry with flags 2 is passed over and one with flags 3 is taken.
    const int32_t mask = EvtArgIOr(cmd, 1, 3);
    // A group outside 0 to 6, or one without a row in the table, has
    // nothing to request.
    if (group < 0 || group >= EVT_BANK_GROUPS || group >= EVT_BANK_GROUP_ROWS || !g_pJobMgr)
        return EVT_NEXT;
    {
        const SEvtBankGroup& row = GameStageBankTable[group];
        for (int i = 0; i < row.count; i++) {
            const int32_t bank = row.list[i].bank;
            if (!(row.list[i].flags & mask))
                continue;
            // Tested before the state lookup below, because an invalid number must not index the
            // bank array. The request still goes to the queue, as with command 5.
            if (!bankInRange(bank)) {
                g_pJobMgr->ReqEntryDataBank(bank, 0, 1);
                continue;
            }
            // The low three bits of the state word hold the load state and the bits above them the
            // reference count, so the count has to be masked off: a word of 10 is one reference
            // and state 2, loaded. A loaded bank gets no second request here, while one still
            // loading does.
            if ((DataBankEntryInfo[bank].state & 7) == 2)
                continue;
            g_pJobMgr->ReqEntryDataBank(bank, 0, bankFlag(bank));
        }
    }
    // Queued behind the bank requests of the loop, and also when no bank needed loading. The early
    // return for an invalid group leaves it out.
    g_pJobMgr->AddJob(JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, 0, 0, 1);
    return EVT_NEXT;
}

static int EvtCmd_BANKFLUSH(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (g_pJobMgr)
        g_pJobMgr->Flush();
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Backgrounds

static int EvtCmd_BGCLEAR(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (L().bgSetClear)
        L().bgSetClear();
    return EVT_NEXT;
}

// The placement is optional in blocks: position from five arguments on, rotation from eight and
// the last pair from ten. An incomplete block is ignored as a whole, so with seven arguments the
// position is used and the rotation stays 0.
static int EvtCmd_BGMODEL(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!L().bgAddModel)
        return EVT_NEXT;
    const int argc = EvtArgc(cmd);
    float pos[3] = {0.0f, 0.0f, 0.0f}, rot[3] = {0.0f, 0.0f, 0.0f};
    if (argc >= 5)
        for (int i = 0; i < 3; i++)
            pos[i] = EvtArgF(cmd, 2 + i);
    if (argc >= 8)
        for (int i = 0; i < 3; i++)
            rot[i] = EvtArgF(cmd, 5 + i);
    const float u = argc >= 10 ? EvtArgF(cmd, 8) : 0.0f;
    const float v = argc >= 10 ? EvtArgF(cmd, 9) : 0.0f;
    L().bgAddModel(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), pos, rot, u, v);
    return EVT_NEXT;
}

// Takes the three values together or not at all. If the command has fewer than needArgs arguments
// the position is (0, 0, 0), even when one or two of the values are there.
static void argPosition(const int32_t* cmd, int first, int needArgs, float pos[3])
{
    for (int i = 0; i < 3; i++)
        pos[i] = EvtArgc(cmd) >= needArgs ? EvtArgF(cmd, first + i) : 0.0f;
}

static int EvtCmd_BGMODELPASS1(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    float pos[3];
    // The position is in arguments 2 to 4, hence the five arguments needed.
    argPosition(cmd, 2, 5, pos);
    evt_link::bgAddModelPass1(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), pos);
    return EVT_NEXT;
}

static int EvtCmd_BGMODELCHANGETEX(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    float pos[3];
    // The position comes last, in arguments 6 to 8, after the two float values in 4 and 5.
    argPosition(cmd, 6, 9, pos);
    evt_link::bgAddChangeTexModel(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0),
                                  EvtArgIOr(cmd, 3, 0), pos, EvtArgFOr(cmd, 4, 0.0f), EvtArgFOr(cmd, 5, 0.0f));
    return EVT_NEXT;
}

static int EvtCmd_BGSET(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    float offset[3];
    // With just the set number given, the set is placed without an offset.
    argPosition(cmd, 1, 4, offset);
    evt_link::bgAddSet(EvtArgIOr(cmd, 0, 0), offset);
    return EVT_NEXT;
}

static int EvtCmd_BGVODOZUVIDATA(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    evt_link::bgSetVodozuviData(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

static int EvtCmd_BGVODOZUVI(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    float pos[3];
    int32_t rot[3];
    // Unlike in argPosition, a missing value reads as 0 by itself and those present still count.
    // The script gives angles in radians and the link takes integer turn units.
    for (int i = 0; i < 3; i++) {
        pos[i] = EvtArgFOr(cmd, 2 + i, 0.0f);
        rot[i] = EvtRadToTurn(EvtArgFOr(cmd, 5 + i, 0.0f));
    }
    evt_link::bgAddVodozuvi(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), pos, rot);
    return EVT_NEXT;
}

static int EvtCmd_BGVODOZUVICLEAR(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // One argument clears the one it names; with none, or with more than one, -1 is passed
    // instead.
    if (L().bgClearVodozuvi)
        L().bgClearVodozuvi(EvtArgc(cmd) == 1 ? EvtArgI(cmd, 0) : -1);
    return EVT_NEXT;
}

static int EvtCmd_BGSORTKEY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The key is compared as unsigned and capped at the largest 16-bit value before it is
    // narrowed. So 70000 becomes 65535 and does not wrap to 4464, and a negative number ends at
    // 65535 too.
    const uint32_t key = uint32_t(EvtArgIOr(cmd, 0, 0));
    if (L().bgSetSortKey)
        L().bgSetSortKey(uint16_t(key >= 65535u ? 65535u : key));
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Reflections

static int EvtCmd_REFLECTSTART(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    // Reflections are not started during a cross fade. The command returns EVT_WAIT and is tried
    // again until the fade is over, so the commands behind it are held up as well.
    if (mgr->crossFading)
        return EVT_WAIT;
    float point[4], normal[4];
    readPlane(cmd, point, normal);
    const int a6 = EvtArgIOr(cmd, 6, 0), a7 = EvtArgIOr(cmd, 7, 0), a8 = EvtArgIOr(cmd, 8, 0);
    // The last argument defaults to 15, whereas the others default to 0.
    const int a9 = EvtArgIOr(cmd, 9, 0), a10 = EvtArgc(cmd) >= 11 ? EvtArgI(cmd, 10) : 15;
    EvtReal_ReflectStart(point, normal, a6, a7, a8, a9, a10);
    return EVT_NEXT;
}

static int EvtCmd_REFLECTSTOP(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int32_t slot = EvtArgIOr(cmd, 0, -1);
    // Stopping a slot that is not active does nothing, so a script may stop a reflection without
    // knowing whether it was started.
    if (reflectSlotOk(slot) && EvtReflectSlotActive(slot))
        EvtReflectStopSlot(slot);
    return EVT_NEXT;
}

static int EvtCmd_REFLECTCHANGE(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    // Waits out a cross fade like command 19, so a start and a change written one after the other
    // keep their order.
    if (mgr->crossFading)
        return EVT_WAIT;
    float point[4], normal[4];
    readPlane(cmd, point, normal);
    EvtReal_ReflectChange(point, normal, EvtArgIOr(cmd, 6, 0));
    return EVT_NEXT;
}

static int EvtCmd_REFLECTSWITCH(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int32_t slot = EvtArgIOr(cmd, 0, -1);
    if (!reflectSlotOk(slot) || !EvtReflectSlotActive(slot))
        return EVT_NEXT;
    // Without the second argument the reflection is switched on.
    const int on = EvtFlag(EvtArgIOr(cmd, 1, EVT_TRUE)) ? 1 : 0;
    (L().reflectSwitch ? L().reflectSwitch : EvtReal_ReflectSwitch)(slot, on);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Effect plays

static int EvtCmd_ACRMESSAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The link takes the script's second argument first and its first argument second, so the swap
    // here is needed.
    if (L().acrSendMessage)
        L().acrSendMessage(EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

static int EvtCmd_ACRCREATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (L().acrCreate) {
        const int argc = EvtArgc(cmd);
        // The link reads a fixed record of 16 words, so the positions matter. Script arguments 0
        // to 3 go to words 0, 2, 3 and 4, argument 5 to word 7 with default 5, and argument 4 to
        // word 8 as a 1 or 0. The other words are 0.
        const int32_t record[16] = {EvtArgIOr(cmd, 0, 0),
                                    0,
                                    EvtArgIOr(cmd, 1, 0),
                                    EvtArgIOr(cmd, 2, 0),
                                    EvtArgIOr(cmd, 3, 0),
                                    0,
                                    0,
                                    argc >= 6 ? EvtArgI(cmd, 5) : 5,
                                    argc >= 5 && EvtIs258(EvtArgI(cmd, 4)) ? 1 : 0,
                                    0, 0, 0, 0, 0, 0, 0};
        L().acrCreate(record);
    }
    return EVT_NEXT;
}

static int EvtCmd_ACRDESTROY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // A missing argument or -1 kills all the plays; another number kills the one with that ID.
    const int32_t id = EvtArgIOr(cmd, 0, -1);
    if (id == -1 && L().acrKillAll)
        L().acrKillAll();
    else if (id != -1 && L().acrKillFromID)
        L().acrKillFromID(id);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Lights and fog

static int EvtCmd_AMBIENTSET(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pLightMgr)
        pLightMgr->SetGlobalAmbient(EvtArgIOr(cmd, 0, 0), EvtArgFOr(cmd, 1, 0.0f), EvtArgFOr(cmd, 2, 0.0f),
                                    EvtArgFOr(cmd, 3, 0.0f), 0.0f);
    return EVT_NEXT;
}

static int EvtCmd_LIGHTSET(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!pLightMgr)
        return EVT_NEXT;
    // Arguments 0 to 2 mean the same for each kind: kind, light set and index in the set.
    const int set = EvtArgIOr(cmd, 1, 0), idx = EvtArgIOr(cmd, 2, 0);
    // Colour for the parallel and point lights. Kinds 299 and 305 to 307 do not use it; the last
    // three read arguments 3 and up as values of their own.
    const float r = EvtArgFOr(cmd, 3, 0.0f), g = EvtArgFOr(cmd, 4, 0.0f), b = EvtArgFOr(cmd, 5, 0.0f);
    switch (EvtArgIOr(cmd, 0, 0)) {
    case 299:
        pLightMgr->SetLightOff(set, idx);
        break;
    // Kinds 300 and 301 differ in how the direction is written, as a vector or as two angles, and
    // use fixed values for the rest. Kinds 302 and 303 are the same pair with those values taken
    // from the script.
    case 300: {
        KfVectorNNGL d = argDirection(cmd, 6);
        pLightMgr->SetParallelLight(set, idx, r, g, b, &d, 1, 60.0f, -1, -1);
        break;
    }
    case 301: {
        KfVectorNNGL d = turnedDirection(EvtArgIOr(cmd, 6, 0), EvtArgIOr(cmd, 7, 0));
        pLightMgr->SetParallelLight(set, idx, r, g, b, &d, 1, 60.0f, -1, -1);
        break;
    }
    case 302: {
        KfVectorNNGL d = argDirection(cmd, 6);
        pLightMgr->SetParallelLight(set, idx, r, g, b, &d, 1, EvtArgFOr(cmd, 9, 0.0f), EvtArgIOr(cmd, 10, -1),
                                    EvtArgIOr(cmd, 11, -1));
        break;
    }
    case 303: {
        KfVectorNNGL d = turnedDirection(EvtArgIOr(cmd, 6, 0), EvtArgIOr(cmd, 7, 0));
        // Two angles take one argument less than a vector, so the remaining values start at
        // argument 8 here and at 9 for kind 302.
        pLightMgr->SetParallelLight(set, idx, r, g, b, &d, 1, EvtArgFOr(cmd, 8, 0.0f), EvtArgIOr(cmd, 9, -1),
                                    EvtArgIOr(cmd, 10, -1));
        break;
    }
    case 304: {
        KfVectorNNGL p = vec(EvtArgFOr(cmd, 6, 0.0f), EvtArgFOr(cmd, 7, 0.0f), EvtArgFOr(cmd, 8, 0.0f));
        const float range = EvtArgFOr(cmd, 9, 0.0f);
        // The script gives one range and the second distance is twice that, so 5.0 is passed on as
        // 5.0 and 10.0.
        pLightMgr->SetPointLight(set, idx, r, g, b, &p, range, range * 2.0f, 1, 60.0f);
        break;
    }
    case 305:
        pLightMgr->SetLightMotion(set, idx, EvtArgIOr(cmd, 3, 0), EvtArgIOr(cmd, 4, 0), 0, 60.0f);
        break;
    case 306:
        pLightMgr->SetLightExtraType(set, idx, EvtArgIOr(cmd, 3, 0), EvtArgFOr(cmd, 4, 0.0f), EvtArgFOr(cmd, 5, 0.0f),
                                     EvtArgFOr(cmd, 6, 0.0f), 60.0f);
        break;
    // Like kind 305, but argument 3 carries the extra value that 305 passes as 0, which moves the
    // two numbers of the motion to arguments 4 and 5.
    case 307:
        pLightMgr->SetLightMotion(set, idx, EvtArgIOr(cmd, 4, 0), EvtArgIOr(cmd, 5, 0), EvtArgIOr(cmd, 3, 0), 60.0f);
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

// Shared body of commands 29 and 30. The timed form reads one more argument after the values,
// argument 4 for kind 308 and 5 for kind 309; the plain form passes 0 there. Other kinds change
// nothing.
static int lightUniform(const int32_t* cmd, bool timed)
{
    if (!pLightMgr)
        return EVT_NEXT;
    const int32_t kind = EvtArgIOr(cmd, 0, 0);
    if (kind == 308)
        pLightMgr->SetLightUniform1(EvtArgFOr(cmd, 1, 0.0f), EvtArgFOr(cmd, 2, 0.0f), EvtArgFOr(cmd, 3, 0.0f),
                                    timed ? EvtArgFOr(cmd, 4, 0.0f) : 0.0f);
    else if (kind == 309)
        pLightMgr->SetLightUniform2(EvtArgFOr(cmd, 1, 0.0f), EvtArgFOr(cmd, 2, 0.0f), EvtArgFOr(cmd, 3, 0.0f),
                                    EvtArgFOr(cmd, 4, 0.0f), timed ? EvtArgFOr(cmd, 5, 0.0f) : 0.0f);
    return EVT_NEXT;
}

static int EvtCmd_LIGHTUNIFORM(CEvtMgr*, SEvtContext*, const int32_t* cmd) { return lightUniform(cmd, false); }
static int EvtCmd_LIGHTUNIFORMINTER(CEvtMgr*, SEvtContext*, const int32_t* cmd) { return lightUniform(cmd, true); }

static int EvtCmd_FOGSET(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const float r = EvtArgFOr(cmd, 0, 0.0f), g = EvtArgFOr(cmd, 1, 0.0f), b = EvtArgFOr(cmd, 2, 0.0f);
    const float nearZ = EvtArgFOr(cmd, 3, 0.0f), farZ = EvtArgFOr(cmd, 4, 0.0f);
    // The fade is on unless the script switches it off.
    const int fade = EvtFlag(EvtArgIOr(cmd, 5, EVT_TRUE)) ? 1 : 0;
    (L().fogSet ? L().fogSet : EvtReal_FogSet)(r, g, b, nearZ, farZ, fade, 30.0f);
    return EVT_NEXT;
}

static int EvtCmd_FOGOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    (L().fogOff ? L().fogOff : EvtReal_FogOff)();
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Subtitles

static int EvtCmd_SUBTITLESETUP(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    STMgr_Setup(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

static int EvtCmd_SUBTITLE(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    // Subtitles are dropped while the script is being skipped, so they do not pile up on the
    // screen. Setup and restore still run, which keeps the subtitle state right for when skipping
    // ends.
    if (!mgr->skipMode)
        STMgr_WriteSubTitle(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), float(EvtArgIOr(cmd, 2, 0)), 0.0f,
                            EvtArgIOr(cmd, 3, -1));
    return EVT_NEXT;
}

static int EvtCmd_SUBTITLERESTORE(CEvtMgr*, SEvtContext*, const int32_t*)
{
    STMgr_Restore();
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Players

static int EvtCmd_HOLDMODEON(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // Hold mode is entered in either case; the argument selects between the values 1 and 0, with 1
    // as the default.
    if (pPlayerMgr)
        pPlayerMgr->SetHoldMode(EvtFlag(EvtArgIOr(cmd, 0, EVT_TRUE)) ? 1 : 0);
    return EVT_NEXT;
}

static int EvtCmd_HOLDMODEOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->ResetHoldMode();
    return EVT_NEXT;
}

static int EvtCmd_SELECTMODEON(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->SetSelectMode();
    return EVT_NEXT;
}

static int EvtCmd_SELECTMODEOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->ResetSelectMode();
    return EVT_NEXT;
}

static int EvtCmd_PLAYERVOICEON(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->commentaryOn = 1;
    return EVT_NEXT;
}

static int EvtCmd_PLAYERVOICEOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->commentaryOn = 0;
    return EVT_NEXT;
}

static int EvtCmd_CATCHPLAYER(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The catch kind gets bits 2 and 3 added, so kind 1 becomes 13. PUSHDOWNPLAYER stores its kind
    // in the same way. The fifth argument is optional and defaults to -1.
    if (pPlayerMgr)
        pPlayerMgr->CatchPlayer(2, EvtArgIOr(cmd, 0, 0) | 12, EvtArgIOr(cmd, 1, 0), EvtArgFOr(cmd, 2, 0.0f),
                                float(EvtArgIOr(cmd, 3, 0)), -1, -1, EvtArgc(cmd) >= 5 ? EvtArgI(cmd, 4) : -1, -1.0f);
    return EVT_NEXT;
}

static int EvtCmd_RELEASEPLAYER(CEvtMgr*, SEvtContext*, const int32_t*)
{
    // Does nothing when no player is caught, so a script can use it even if an earlier wait has
    // already let the players go.
    if (pPlayerMgr && pPlayerMgr->catching)
        pPlayerMgr->ReleasePlayer(0);
    return EVT_NEXT;
}

// Copies a rate from a source (argument 1) to a target (argument 0). The source is a constant,
// variable 3 or the filled share of the gauge; the target is variable 3 or the gauge. Saving the
// share and writing it back later carries the gauge over even if its maximum has changed.
static int EvtCmd_SETSWINGRATE(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    float value = 0.0f;
    switch (EvtArgIOr(cmd, 1, 0)) {
    case 316:
        value = EvtArgFOr(cmd, 2, 0.0f);
        break;
    case 317:
        // The variables are integers, so the float is kept in variable 3 as its bit pattern and
        // copied back bit by bit; a normal conversion would give a wrong number.
        std::memcpy(&value, &ctx->vars[3], sizeof value);
        break;
    case 318:
        // A gauge of 30 with maximum 120 gives 0.25. The test avoids a division by zero when no
        // gauge is set up.
        value = pPlayerMgr && pPlayerMgr->gaugeMax != 0.0f ? pPlayerMgr->gauge / pPlayerMgr->gaugeMax : 0.0f;
        break;
    default:
        break;
    }
    switch (EvtArgIOr(cmd, 0, 0)) {
    case 317:
        ctx->vars[3] = EvtFloatBits(value);
        break;
    case 318:
        if (pPlayerMgr)
            pPlayerMgr->gauge = value * pPlayerMgr->gaugeMax;
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

static int EvtCmd_PUSHDOWNPLAYER(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // A push-down does not interrupt another push-down, a push attack or a catch; the command is
    // then passed over and not retried.
    if (!pPlayerMgr || pPlayerMgr->pushDown || pPlayerMgr->pushAttack || pPlayerMgr->catching)
        return EVT_NEXT;
    bool someone = false;
    for (CPlayer* p : pPlayerMgr->players)
        if (p && p->state >= 1 && p->state <= 7)
            someone = true;
    if (!someone)
        return EVT_NEXT;
    const int32_t kind = EvtArgIOr(cmd, 0, 0);
    // The catch kind is stored just when the push-down really started, so a refused one does not
    // change it.
    if (pPlayerMgr->StartScriptPushDown(float(EvtArgIOr(cmd, 1, 0)), kind))
        pPlayerMgr->catchKind = kind | 12;
    return EVT_NEXT;
}

static int EvtCmd_DAMAGEPLAYER(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pPlayerMgr)
        pPlayerMgr->DamagePlayer(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

static int EvtCmd_SETSTARTEVENT(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->SendMessage(2, 10, 0, 0);
    return EVT_NEXT;
}

static int EvtCmd_SETCLEAREVENT(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pPlayerMgr)
        pPlayerMgr->SendMessage(2, 11, 0, 0);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Variables, camera and boss stage

static int EvtCmd_SETVAR(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    const int32_t index = EvtArgIOr(cmd, 0, -1);
    if (varIndexOk(index, cmd[0]))
        ctx->vars[index] = EvtArgIOr(cmd, 1, EVT_VAR_UNSET);
    return EVT_NEXT;
}

static int EvtCmd_CAMMOTION(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pCamCtrlMgr)
        pCamCtrlMgr->SetCamMotion(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), 0, 10.0f, nullptr, 0);
    return EVT_NEXT;
}

static int EvtCmd_CAMMODE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!pCamCtrlMgr)
        return EVT_NEXT;
    const int32_t mode = EvtArgIOr(cmd, 0, 0);
    pCamCtrlMgr->SetCamCtrlMode(mode, EvtFlag(EvtArgIOr(cmd, 1, EVT_TRUE)) ? 1 : 0, 10.0f);
    // The rotation limit is set for modes 2 and 10 alone, and after the mode change so that it
    // goes into the camera work that is current then. The manager was tested above, so camWork()
    // is not null.
    if (mode == 2 || mode == 10)
        camWork()->rotLimitOn = EvtFlag(EvtArgIOr(cmd, 2, EVT_TRUE)) ? 1 : 0;
    return EVT_NEXT;
}

static int EvtCmd_CAMSHAKE(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pCamCtrlMgr) {
        // Shakes along the vertical axis alone.
        KfVectorNNGL amp = vec(0.0f, 0.2f, 0.0f);
        pCamCtrlMgr->SetShake(&amp, 100.0f, 0, 3, 0.0f);
    }
    return EVT_NEXT;
}

static int EvtCmd_CAMCHANGEFRAME(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The number of arguments is free; they are entered as change frames in the order written, and
    // a command without arguments enters none.
    if (pCamCtrlMgr)
        for (int i = 0; i < EvtArgc(cmd); i++)
            pCamCtrlMgr->EntryCamChangeFrame(EvtArgF(cmd, i));
    return EVT_NEXT;
}

static int EvtCmd_CAMMOTIONFRAME(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!pCamCtrlMgr)
        return EVT_NEXT;
    switch (EvtArgIOr(cmd, 0, 0)) {
    // Jumps to a frame given by the script.
    case 280:
        pCamCtrlMgr->SetCamMotionFrame(EvtArgFOr(cmd, 1, 0.0f), EvtIs258(EvtArgIOr(cmd, 2, EVT_FALSE)) ? 1 : 0,
                                       30.0f);
        break;
    case 281: {
        // Jumps to the end of the motion now playing, so a script need not know its length.
        // Without a motion the frame is 0.
        const HyCameraMotion* m = camWork()->motion;
        pCamCtrlMgr->SetCamMotionFrame(m ? m->GetMaxMotionFrame() : 0.0f,
                                       EvtIs258(EvtArgIOr(cmd, 1, EVT_FALSE)) ? 1 : 0, 30.0f);
        break;
    }
    default:
        break;
    }
    return EVT_NEXT;
}

static int EvtCmd_CAMPARAM(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    CCamCtrlMgr::CamCtrlWork* w = camWork();
    // A null here also means that there is no camera manager, so kind 286 below may use the
    // manager without testing it again.
    if (!w)
        return EVT_NEXT;
    switch (EvtArgIOr(cmd, 0, 0)) {
    case 282:
        // An explicit false switches the limit off. Anything else, even a missing argument,
        // switches it on, and the limit is then read from argument 2.
        if (EvtArgIOr(cmd, 1, EVT_TRUE) == EVT_FALSE) {
            w->rotLimitOn = 0;
        } else {
            w->rotLimitOn = 1;
            // Converts degrees to turn units, 65536 to a full circle: 90 degrees becomes 16384.
            w->rotLimit = int32_t(float(EvtArgIOr(cmd, 2, 0)) * 182.04445f);
        }
        break;
    case 283:
        w->lockSpeedMax = EvtArgFOr(cmd, 1, 0.0f);
        break;
    case 284:
        w->distNear = EvtArgFOr(cmd, 1, 0.0f);
        w->distFar = EvtArgFOr(cmd, 2, 0.0f);
        break;
    case 285:
        w->lockWithBoss = EvtIs258(EvtArgIOr(cmd, 1, 0)) ? 1 : 0;
        break;
    case 286:
        pCamCtrlMgr->ReqCamMotEnmTgt(EvtIs258(EvtArgIOr(cmd, 1, 0)) ? 1 : 0);
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

static int EvtCmd_BOSSSTAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    switch (EvtArgIOr(cmd, 0, 0)) {
    case 287:
        if (L().bossStageStart)
            L().bossStageStart(pGameMgr ? pGameMgr->eventRow : 0);
        break;
    case 288:
        if (L().bossStageGo)
            L().bossStageGo();
        break;
    case 289:
        if (L().bossStageKill)
            L().bossStageKill();
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

static int EvtCmd_BOSSSTAGEMESSAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The message is dropped when no boss stage exists, so scripts can send it at other times too.
    if (L().bossStageMessage && L().bossStageExists && L().bossStageExists()) {
        // The receiver gets a pointer to this local copy, which is gone after the call; a value
        // written back would not reach the script.
        int value = EvtArgIOr(cmd, 1, 0);
        L().bossStageMessage(EvtArgIOr(cmd, 0, 0), &value);
    }
    return EVT_NEXT;
}

// The hold stays on until command 62 or the next SCENEINIT.
static int EvtCmd_ENEMYHOLDON(CEvtMgr*, SEvtContext*, const int32_t*)
{
    enemyHold(1);
    return EVT_NEXT;
}

static int EvtCmd_ENEMYHOLDOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    enemyHold(0);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Waiting and flow

static int EvtCmd_SCENECHANGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd) { return mgr->SceneChange(ctx, cmd); }

static int EvtCmd_WAIT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd) { return waitKind(mgr, ctx, cmd); }

// Opens a conditional block by setting or clearing skip. That is one flag in the context and not a
// depth counter.
static int EvtCmd_IF(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    applyCondition(ctx, cmd);
    return EVT_NEXT;
}

static int EvtCmd_ELSEIF(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    if (ctx->skip)
        applyCondition(ctx, cmd);
    else
        ctx->skip = 1;
    return EVT_NEXT;
}

static int EvtCmd_ELSE(CEvtMgr*, SEvtContext* ctx, const int32_t*)
{
    ctx->skip = ctx->skip ? 0 : 1;
    return EVT_NEXT;
}

static int EvtCmd_ENDIF(CEvtMgr*, SEvtContext* ctx, const int32_t*)
{
    // Cleared whatever the branches did, so the commands after the block run again.
    ctx->skip = 0;
    return EVT_NEXT;
}

static int EvtCmd_LOOPMARK(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    // Stores the address of this command in the script itself, so the script data has to stay in
    // place while the mark is in use. A later mark replaces an earlier one.
    ctx->loopMark = cmd;
    return EVT_NEXT;
}

static int EvtCmd_JUMP(CEvtMgr*, SEvtContext* ctx, const int32_t*)
{
    // Without a mark the script simply goes on behind the jump.
    if (!ctx->loopMark)
        return EVT_NEXT;
    // The position is changed here and EVT_GOTO reports that, in contrast to EVT_NEXT, which moves
    // on to the following command. The jump lands on the LOOPMARK command, which then sets the
    // same mark again, so the loop can repeat.
    ctx->current = ctx->loopMark;
    return EVT_GOTO;
}

// ---------------------------------------------------------------------------
// The table

const EvtCommandFunc g_EvtCommandTable[EVT_OPCODE_NUM] = {
    EvtCmd_END,                  // 0
    EvtCmd_SCENEINIT,            // 1
    EvtCmd_SELECTINIT,           // 2
    EvtCmd_END,                  // 3 EXIT
    EvtCmd_STAGECLEAR,           // 4
    EvtCmd_BANKENTRY,            // 5
    EvtCmd_BANKFREE,             // 6
    EvtCmd_BANKGROUPENTRY,       // 7
    EvtCmd_BANKFLUSH,            // 8
    EvtCmd_Reserved,             // 9
    EvtCmd_BGCLEAR,              // 10
    EvtCmd_BGMODEL,              // 11
    EvtCmd_BGMODELPASS1,         // 12
    EvtCmd_BGMODELCHANGETEX,     // 13
    EvtCmd_BGSET,                // 14
    EvtCmd_BGVODOZUVIDATA,       // 15
    EvtCmd_BGVODOZUVI,           // 16
    EvtCmd_BGVODOZUVICLEAR,      // 17
    EvtCmd_BGSORTKEY,            // 18
    EvtCmd_REFLECTSTART,         // 19
    EvtCmd_REFLECTSTOP,          // 20
    EvtCmd_REFLECTCHANGE,        // 21
    EvtCmd_REFLECTSWITCH,        // 22
    EvtCmd_Reserved,             // 23
    EvtCmd_ACRMESSAGE,           // 24
    EvtCmd_ACRCREATE,            // 25
    EvtCmd_ACRDESTROY,           // 26
    EvtCmd_AMBIENTSET,           // 27
    EvtCmd_LIGHTSET,             // 28
    EvtCmd_LIGHTUNIFORM,         // 29
    EvtCmd_LIGHTUNIFORMINTER,    // 30
    EvtCmd_FOGSET,               // 31
    EvtCmd_FOGOFF,               // 32
    EvtCmd_SUBTITLESETUP,        // 33
    EvtCmd_Reserved,             // 34
    EvtCmd_SUBTITLE,             // 35
    EvtCmd_SUBTITLERESTORE,      // 36
    EvtCmd_HOLDMODEON,           // 37
    EvtCmd_HOLDMODEOFF,          // 38
    EvtCmd_SELECTMODEON,         // 39
    EvtCmd_SELECTMODEOFF,        // 40
    EvtCmd_PLAYERVOICEON,        // 41
    EvtCmd_PLAYERVOICEOFF,       // 42
    EvtCmd_Reserved,             // 43
    EvtCmd_Reserved,             // 44
    EvtCmd_Reserved,             // 45
    EvtCmd_SETVAR,               // 46
    EvtCmd_CAMMOTION,            // 47
    EvtCmd_CAMMODE,              // 48
    EvtCmd_CAMSHAKE,             // 49
    EvtCmd_CAMCHANGEFRAME,       // 50
    EvtCmd_CAMMOTIONFRAME,       // 51
    EvtCmd_CAMPARAM,             // 52
    EvtCmd_Reserved,             // 53
    EvtCmd_Reserved,             // 54
    EvtCmd_BOSSSTAGE,            // 55
    EvtCmd_BOSSSTAGEMESSAGE,     // 56
    EvtCmd_SCENECHANGE,          // 57
    EvtCmd_SCENECHANGE,          // 58 NEXTSCENE
    EvtCmd_STAGEEND,             // 59
    EvtCmd_WAIT,                 // 60
    EvtCmd_ENEMYHOLDON,          // 61
    EvtCmd_ENEMYHOLDOFF,         // 62
    EvtCmd_CATCHPLAYER,          // 63
    EvtCmd_RELEASEPLAYER,        // 64
    EvtCmd_SETSWINGRATE,         // 65
    EvtCmd_PUSHDOWNPLAYER,       // 66
    EvtCmd_DAMAGEPLAYER,         // 67
    EvtCmd_SETSTARTEVENT,        // 68
    EvtCmd_SETCLEAREVENT,        // 69
    EvtCmd_IF,                   // 70
    EvtCmd_ELSEIF,               // 71
    EvtCmd_ELSE,                 // 72
    EvtCmd_ENDIF,                // 73
    EvtCmd_LOOPMARK,             // 74
    EvtCmd_JUMP,                 // 75
    EvtCmd_ENEMYCREATE,          // 76
    EvtCmd_ENEMYDESTROY,         // 77
    EvtCmd_ENEMYDESTROYBACK,     // 78
    EvtCmd_ENEMYMESSAGE,         // 79
    EvtCmd_ENEMYMODECHANGE,      // 80
    EvtCmd_ENEMYEVTMESSAGE,      // 81
    EvtCmd_BOSSCREATE,           // 82
    EvtCmd_BOSSDESTROY,          // 83
    EvtCmd_SETTAIGUNSE,          // 84
    EvtCmd_ARTICLECREATE,        // 85
    EvtCmd_ARTICLEDESTROY,       // 86
    EvtCmd_ARTICLEMESSAGE,       // 87
    EvtCmd_ARTICLESETPARAM,      // 88
    EvtCmd_ARTICLEMESSAGERANDOM, // 89
    EvtCmd_ARTICLESETITEMVODOZUVI,  // 90
    EvtCmd_ARTICLECREATEMULTI,   // 91
    EvtCmd_ARTICLECREATEMULTIEND,   // 92
    EvtCmd_ARTICLECREATEMULTIITEM,  // 93
    EvtCmd_TELOPCREATE,          // 94
    EvtCmd_TELOPDESTROY,         // 95
    EvtCmd_SOUNDREQUEST,         // 96
    EvtCmd_BGMREQUEST,           // 97
    EvtCmd_BGMSTOP,              // 98
    EvtCmd_LOOPSOUNDREQUEST,     // 99
    EvtCmd_LOOPSOUNDSTOP,        // 100
    EvtCmd_RESERVED101,          // 101
    EvtCmd_WAITCAMFRAME,         // 102
    EvtCmd_WHITEOUT,             // 103
    EvtCmd_WHITEIN,              // 104
    EvtCmd_BLACKOUT,             // 105
    EvtCmd_BLACKIN,              // 106
    EvtCmd_FADEOFF,              // 107
    EvtCmd_CREATEBGCOLLISION,    // 108
    EvtCmd_DESTROYBGCOLLISION,   // 109
    EvtCmd_DESTROYBGCOLLISIONALL,   // 110
    EvtCmd_SETENEMYCOLLISION,    // 111
    EvtCmd_RESERVED112,          // 112
    EvtCmd_SETSUBWEAPONCOLLISION,   // 113
    EvtCmd_RESERVED114,          // 114
    EvtCmd_ENABLESUBWEAPON,      // 115
    EvtCmd_SCREENEFFECTON,       // 116
    EvtCmd_SCREENEFFECTOFF,      // 117
    EvtCmd_SCREENEFFECTONINTER,  // 118
    EvtCmd_SCREENEFFECTOFFINTER, // 119
    EvtCmd_SHADOWON,             // 120
    EvtCmd_SHADOWOFF,            // 121
    EvtCmd_SETENEMYVODOZUVI,     // 122
    EvtCmd_DESTROYENEMYVODOZUVI, // 123
    EvtCmd_PASSCHECKPOINT,       // 124
    EvtCmd_SETSUBCHECKPOINTCOUNT,   // 125
    EvtCmd_PASSSUBCHECKPOINT,    // 126
    EvtCmd_SETTEXTURELODBIAS,    // 127
    EvtCmd_SETFRAMERATE,         // 128
    EvtCmd_SETEXTRASERVEREXEC,   // 129
    EvtCmd_SETCREDITDISP,        // 130
    EvtCmd_SHOWSERIALID,         // 131
    EvtCmd_DECIDEENDINGPATTERN,  // 132
    EvtCmd_MOVIELOAD,            // 133
    EvtCmd_MOVIELOADNEXT,        // 134
    EvtCmd_MOVIEPLAY,            // 135
    EvtCmd_MOVIEPAUSE,           // 136
    EvtCmd_MOVIERELEASE,         // 137
    EvtCmd_EFFECTOFF,            // 138
};
