// The stage-1 boss's states: the fight's phases, the start and end states,
// the one-handed, held and two-handed grabs, the drop kick and eating a
// thrown sub-weapon. Every action is timed by the camera motion frame
// (m_fCamFrame; an action "at frame n" happens in the first frame whose
// camera frame is n or more) and the boss stage script's current step.
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/enemies/st1boss_stage.h"
#include "game/gungames/gun01_flag.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/stage/article_mgr.h"

namespace {

// The FLAG_ values index the same m_iFlag array as the ST1SND_FLAG_ values, and the held grab also
// uses entries 0 to 3 for its footsteps, so a new flag must not share a number with any of them.
enum : int {
    SND_RELEASE_CUE = 247613,
    SND_GRAB_START = 247634,
    SND_GRAB_END = 247636,
    SND_EPILOGUE = 247614,
    SND_FINISH = 247620,
    SND_HELD_GRAB = 247615,
    SND_HELD_WALK = 247622,
    SND_KICK = 247612,
    MSG_HELD_GRAB = 23,    // to the stage objects of the held grab
    PLMSG_HELD = 10,       // to the players as the held grab starts
    PLMSG_HELD_ESCAPE = 11,
    DAMAGE_GRAB = 14,
    DAMAGE_HELD = 17,
    DAMAGE_KICK = 21,
    GRAB_FLAGS = 8,
    FLAG_DONE_A = 22,      // sound-part flags the held grab uses itself
    FLAG_DONE_B = 26,
    FLAG_CUE_650 = 35,
};

constexpr float kGrabRate = 2.0f;
constexpr float kStandY = -35.0f;
constexpr float kReleaseCueWait = 30.0f;
// Counted in camera frames from m_fEatFrame: a sub-weapon eaten at frame 200 hands control back to
// the interrupted attack at frame 275.
constexpr float kEatReturn = 75.0f;
constexpr float kEatCancelHide = 120.0f;
constexpr float kHeldCancelHide = 180.0f;
// One step of the route along z. The set-ups add it to m_vHome so that a repeated attack stands
// one segment further on.
constexpr float kSegment = 355.5356f;
constexpr float kSideStep = 83.3746f;

// The running boss stage's step; -1 without one, so that every step test fails.
int _step() {
    const CBossStageBase* s = BossMgr_GetStage();
    return s ? s->m_iStep : -1;
}

// Tells the stage script that the current block's goal is met, which lets the table rows that wait
// for a cleared block fire. The boss states then wait for the step number to change before they
// start the next phase.
void _blockClear() {
    if (CBossStageBase* s = BossMgr_GetStage()) {
        s->SetBlockClear();
    }
}

// Reports a broken grab to the stage script. Without a running stage nothing happens.
void _catchCancel() {
    if (CBossStageBase* s = BossMgr_GetStage()) {
        s->BossCatchCancel();
    }
}

float _liveCamFrame() { return pCamCtrlMgr ? CamCtrlMgr_GetCamMotionFrame() : 0.0f; }

// The camera control's position plus (dx, dz) at the stand height.
KfVectorNNGL _fromCamera(float dx, float dz) {
    // Starts from the origin so that without a camera manager the result is just the offset at
    // stand height.
    KfVectorNNGL c = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (pCamCtrlMgr) {
        pCamCtrlMgr->GetCamPosition(&c);
    }
    return KfVectorPoint(c.x + dx, kStandY, c.z + dz);
}

// Speech and finish cues go through here and fall silent once g_SuccessFlag_Gun01 is set. Sounds
// that must still be heard then call St1BossSound_Play directly.
void _cue(int id) {
    if (!g_SuccessFlag_Gun01) {
        St1BossSound_Play(id);
    }
}

// A phase fraction: outside 0 to 1 the motion starts from its beginning.
float _frac(float value) { return value < 0.0f || value > 1.0f ? 0.0f : value; }

// shown and hidden bound the time the weak point marker is up, cue is the frame of the kick's
// sound and lands the frame of the damage. AREA06_Exec derives two more from lands: the hit is
// armed 30 frames before it and the attempt ends 10 after it, so phase 2 arms at 490, hits at 520
// and ends at 530.
struct KickTimes {
    float shown, hidden, cue, lands;
};

// The drop kick's frames by phase (phases 2, 5, 6 and 8).
const KickTimes* _kickTimes(int phase) {
    // The three sets are one timeline shifted: phase 5 runs 10 frames earlier than phase 2 and
    // phase 8 runs 170 later. Moving one value alone breaks its distance to the others and to the
    // eat windows below.
    static const KickTimes t2 = {190, 438, 483, 520};
    static const KickTimes t5 = {180, 428, 473, 510};
    static const KickTimes t8 = {360, 608, 653, 690};
    switch (phase) {
        case 2:
        case 6: return &t2;
        case 5: return &t5;
        case 8: return &t8;
        // A null result makes AREA06_Exec return before it touches any state.
        default: return nullptr;
    }
}

// The drop kick's set-up by phase and case.
struct KickPlace {
    int phase;
    // 0 for the first attempt of a phase, 1 for a repeat; compared with m_bArea06Retry.
    int retry;
    float from;  // first set-up: frame it waits for
    float dx, dz;
    int downMode;       // 0 kept, 1 x + downOfs
    float downOfs;
    int rotMode;        // -1 kept, else the yaw
    const ST1BOSS_MOTION_ROW* table;
    int loops;
    // 11 plays the walk-in motion 13 first and then chains row 1 of the table; 12 skips the
    // walk-in and goes straight to counting the loops of motion 44.
    int nextLocal;
};

// Phase and retry together form the key and must stay unique, because the search keeps the last
// match. Retry rows have from at 0 since they are placed at once, without waiting for a frame.
const KickPlace kKickPlaces[] = {
    {2, 0, 104, 47.734547f, 244.01727f, 1, -3.0f, -1, m_AREA06tbl03a, 4, 12},
    {2, 1, 0, 5.38f, 120.2379f, 0, 0.0f, -1, m_AREA06tbl03b, 3, 12},
    {5, 0, 94, -5.2242f, -150.78162f, 1, 1.5f, -1, m_AREA06tbl03a, 4, 12},
    {5, 1, 0, -4.8f, -119.29895f, 0, 0.0f, -1, m_AREA06tbl03b, 3, 12},
    {6, 0, 104, 5.2242f, 149.63712f, 0, 0.0f, 0x8000, m_AREA06tbl03a, 4, 12},
    {6, 1, 0, 5.694824f, 117.105255f, 0, 0.0f, -1, m_AREA06tbl03b, 3, 12},
    {8, 0, 190, -78.64789f, -68.55839f, 1, 80.0f, 0, m_AREA06tbl03c, 1, 11},
    {8, 1, 0, -4.625366f, -117.70029f, 0, 0.0f, -1, m_AREA06tbl03d, 3, 12},
};

// Windows in which a thrown sub-weapon is eaten (both ends excluded).
struct EatWindow {
    // state and phase select the row; step must also be the stage's current step, so eating is
    // refused while the script is on another step such as a release or a stagger.
    int state, phase, step;
    float above, below;
};

// Each window closes 79 frames before the marker is hidden for that phase, for example 277 against
// 356 or 359 against 438. As eating lasts 75 frames, even a weapon taken at the last moment
// returns the boss to its attack before that frame. Keep this gap when changing either side.
const EatWindow kEatWindows[] = {
    {ST1BOSS_STATE_AREA01, 0, 5, -1.0e30f, 277.0f}, {ST1BOSS_STATE_AREA01, 4, 19, 360.0f, 637.0f},
    {ST1BOSS_STATE_AREA04, 3, 15, 340.0f, 717.0f},  {ST1BOSS_STATE_AREA04, 7, 29, 340.0f, 717.0f},
    {ST1BOSS_STATE_AREA06, 2, 12, 190.0f, 359.0f},  {ST1BOSS_STATE_AREA06, 5, 23, 180.0f, 349.0f},
    {ST1BOSS_STATE_AREA06, 6, 26, 190.0f, 359.0f},  {ST1BOSS_STATE_AREA06, 8, 33, 360.0f, 529.0f},
};

}  // namespace

// ---------------------------------------------------------------------------
// Shared rules

void CST1BOSSAI::_hpReset() {
    // Refills the gauge of the current area to a full m_fAreaHP and clears its zero mark; the
    // displayed floor is moved to the present m_fHp.
    m_fBossHp = m_fAreaHP;
    m_fBossHpMax = m_fAreaHP;
    m_bBossHpZero = 0;
    m_fHpDispFloor = m_fHp;
}

// Converts a number of areas into a fraction of the total hit points. With an area of 100 and a
// total of 500, an argument of 3 sets the line at 0.6. A total of zero or less leaves the line
// unchanged, which also avoids the division by zero.
void CST1BOSSAI::_cancelLine(float fifths) {
    if (m_fTotalHP > 0.0f) {
        SetHpCancelLine(m_fAreaHP * fifths / m_fTotalHP);
    }
}

// Starts a grab: count is the goal handed to the player manager, hold the time it is given, and
// counted says whether the grab takes part in the run kept in s_iGachatimes.
void CST1BOSSAI::_grab(int count, float hold, bool counted) {
    if (counted) {
        // Every fifth grab in a row asks for the player manager's fixed goal.
        if (s_iGachatimes < 4) {
            // Four counted grabs raise the counter from 0 to 4; the fifth finds 4, resets it and
            // replaces count with the marker.
            s_iGachatimes++;
        } else {
            s_iGachatimes = 0;
            count = PLMGR_GAUGE_FIXED_MARKER;
        }
    }
    if (pPlayerMgr) {
        pPlayerMgr->CatchPlayer(2, GRAB_FLAGS, count, kGrabRate, hold, -1, -1, -1, -1.0f);
    }
    // The time-out steps test this flag before they release, so it is what separates a running
    // grab from one already broken.
    m_bCatch = 1;
}

// Damage also ends the run of counted grabs, so the fixed goal needs five of them without a hit in
// between.
void CST1BOSSAI::_damage(int kind) {
    if (pEnemyMgr) {
        pEnemyMgr->SetPlayerDamage(2, kind, nullptr);
    }
    s_iGachatimes = 0;
}

// Exec calls this on every frame past the hide frame, so m_bWeakHidden doubles as a latch that
// sends the display request once.
void CST1BOSSAI::_hideMarkerOnly() {
    if (!m_bWeakHidden) {
        SetWeakPointDisp(0, ST1BOSS_TYPE, -1, nullptr, 0, 0);
        m_bWeakHidden = 1;
    }
}

void CST1BOSSAI::_dispHold(int a, int b, int c, int d) {
    m_iDispHold[0] = a;
    m_iDispHold[1] = b;
    m_iDispHold[2] = c;
    m_iDispHold[3] = d;
}

// The walk-in has ended: the table's row starts chained after it.
void CST1BOSSAI::_chainNext(const ST1BOSS_MOTION_ROW* row) {
    // Moves the chain start past the finished motion, by its end frame times its loops. This must
    // come before _startAt and before m_iChainLoops is overwritten, because both values still
    // describe the old motion here.
    m_fChainStart += PlayingMotionEnd() * float(m_iChainLoops);
    // A row with zero loops counts as one, or the next chain start would not advance at all.
    m_iChainLoops = row->loops != 0 ? row->loops : 1;
    // The remainder is how far the camera has run past the chain start; a negative one starts the
    // motion at its beginning through _frac.
    _startAt(row->motion, m_fCamFrame - m_fChainStart);
    SoundRule(row->motion);
    m_iMotionNo = row->motion;
}

// Motion 40 (the idle) with its chain start and the phase of phaseFrame.
void CST1BOSSAI::_idle40(float start, float phaseFrame) {
    _startAt(40, phaseFrame);
    m_fChainStart = start;
    m_iMotionNo = 40;
}

// Starts a motion partway in, so that it lines up with the camera even if the frame asked for has
// been passed. With a length and end of 240, 6 elapsed frames and a walk-in offset of 120 give
// 0.025 + 0.5 = 0.525. A sum above 1 does not wrap but restarts the motion at 0.
void CST1BOSSAI::_startAt(int motion, float frames, float walkInFrames) {
    // The change comes first because the length and end read below belong to the motion now
    // playing.
    ChangeMotion(motion, 0, 0.0f, 1.0f, -1, 0);
    const float len = PlayingMotionLength();
    const float last = PlayingMotionEnd();
    float phase = len > 0.0f ? frames / len : 0.0f;
    if (walkInFrames > 0.0f && last > 0.0f) {
        phase += walkInFrames / last;
    }
    SetFramePer(_frac(phase));
}

// Brings the marker up once per attempt. m_bWeakShown is set even if the marker was already
// visible; without it, the marker would return on the frame after _hideMarkerOnly took it down.
// The area's Init clears it for the next attempt.
void CST1BOSSAI::_showMarkerAt(float at) {
    if (!m_bWeakShown && m_fCamFrame >= at) {
        m_bWeakShown = 1;
        if (m_bWeakHidden) {
            ShowWeakPoint();
        }
    }
}

// Runs once per break, since the new area step takes Exec off the branch that calls it. The caller
// chooses the step that then waits for the stage to reach the next block.
void CST1BOSSAI::_areaBroken(int areaStep) {
    m_iAreaStep = areaStep;
    _blockClear();
    if (!m_bWeakHidden) {
        HideWeakPoint();
    }
}

// A negative argument refills the gauge but keeps the cancel line; zero is a real value and sets
// the line at 0.
void CST1BOSSAI::_brokenReset(float fifths) {
    _hpReset();
    if (fifths >= 0.0f) {
        _cancelLine(fifths);
    }
}

// After an escape: the idle motion 40 loops; in the step that allows it, from
// frame 35, it is realigned to the camera and the boss stands at home.
void CST1BOSSAI::_escapedIdle(bool stepReached) {
    if (_motionEnded()) {
        _idle40(0.0f, 0.0f);
    }
    if (stepReached && m_fCamFrame >= 35.0f) {
        // Reduces the time to a value below one 75-frame idle loop. At frame 35 this gives 145,
        // then 70; at frame 36 it gives 144, then 69.
        float t = 180.0f - m_fCamFrame;
        while (t >= 75.0f) {
            t -= 75.0f;
        }
        _idle40(t, t);
        m_Pos = m_vHome;
        // Leaving step 100 keeps the realignment from running again on later frames. The calling
        // Exec then repeats the attack once the stage is back on its attack step.
        m_iAreaStep = 101;
    }
}

// The attack steps the one-handed and two-handed grabs share: 1 (the grab
// ends by time at frame t while catching), 2 (escaped: the release table in
// the steps that allow it) and 20 (back home at frame 35). 1 when the step
// was one of them.
bool CST1BOSSAI::_grabStep(float t, bool releaseStep, const ST1BOSS_MOTION_ROW* release) {
    switch (m_iAttackStep) {
        case 1:
            // Both conditions matter: if the players broke free first, ReleaseCatchMsg has already
            // moved the attack to step 2 and this time-out must not send it on to the damage.
            if (m_bCatch && m_fCamFrame >= t) {
                ReleaseCatch();
                m_iAttackStep = 3;
            }
            // True is returned even when nothing happened yet, so that the caller skips its own
            // attack steps while a shared one is active.
            return true;
        case 2:
            // Waits for the stage to reach its release step. During the grab itself the camera
            // frame is already in the hundreds, so the frame 35 test of step 20 would pass at
            // once.
            if (releaseStep) {
                m_pMotionRow = release;
                SetMotionManage();
                m_iAttackStep = 20;
            }
            return true;
        case 20:
            if (m_fCamFrame >= 35.0f) {
                m_Pos = m_vHome;
                // Hands over to _escapedIdle, which the Exec of both grabs runs in area step 100.
                m_iAreaStep = 100;
            }
            return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Start and end

void CST1BOSSAI::ST1BOSS_WAIT_Init() {
    // The base position becomes the first home. m_vHome is the anchor for the whole fight: the
    // set-ups move it along the route and the escape puts the boss back on it.
    GetBasePos(m_vHome);
    m_fDownCoord = m_vHome.x;
    SetState(ST1BOSS_STATE_PRESTART, STATE_LEVEL_BOSS_AI);
}

void CST1BOSSAI::ST1BOSS_PRESTART_Init() {
    m_Pos = KfVectorPoint(5.3582f, 0.0f, -217.7553f);
    m_Rot.y = 0;
    m_pMotionRow = m_PRESTARTtbl;
    SetMotionManage();
}

// Stage step 5 is the first one-handed grab's block, so the fight opens there with phase 0.
void CST1BOSSAI::ST1BOSS_PRESTART_Exec() {
    if (_step() == 5) {
        m_iPhase = 0;
        SetState(ST1BOSS_STATE_AREA01, STATE_LEVEL_BOSS_AI);
    }
}

void CST1BOSSAI::ST1BOSS_PRESTART_Exit() { s_iGachatimes = 0; }

void CST1BOSSAI::ST1BOSS_EPILOGUE_Init() {
    SetBossHpDisp(0, 0);
    m_Pos = KfVectorPoint(-2.3575f, 0.0f, 159.5872f);
    m_Rot.y = 0;
    m_fChainStart = 0.0f;
    m_iChainLoops = 1;
    StartMotion(30, 0.0f);
    StopChain();
    m_iMotionNo = 30;
    m_MainLink.m_iLoops = 1;
    _cue(SND_EPILOGUE);
    // The grab flag serves here as a latch for the finish cue, so it has to be cleared before Exec
    // first tests it.
    m_iFlag[ST1SND_FLAG_GRAB] = 0;
}

void CST1BOSSAI::ST1BOSS_EPILOGUE_Exec() {
    if (!m_iFlag[ST1SND_FLAG_GRAB] && m_fCamFrame >= 270.0f) {
        m_iFlag[ST1SND_FLAG_GRAB] = 1;
        _cue(SND_FINISH);
    }
}

// ---------------------------------------------------------------------------
// The escape notice

void CST1BOSSAI::ReleaseCatchMsg() {
    // Read by the sound routines and by the held grab, which switch to their release timing while
    // it is set.
    m_bReleased = 1;
    // Keeps the cue from being repeated while the wait set by the last one is still above zero.
    if (m_fReleaseCueWait <= 0.0f) {
        St1BossSound_Play(SND_RELEASE_CUE);
        m_fReleaseCueWait = kReleaseCueWait;
    }
    bool escape = false;
    switch (m_iState) {
        case ST1BOSS_STATE_AREA01:
            _dispHold(1, -1, -1, -1);
            St1BossSound_Play(SND_GRAB_END);
            m_bSlowDeep = 0;
            escape = true;
            break;
        case ST1BOSS_STATE_AREA03:
            // The held grab has no release steps of its own: area step 1 just waits for the
            // release motion to end, which is why the motion is limited to one loop.
            m_iAreaStep = 1;
            _catchCancel();
            m_pMotionRow = m_AREA03Release;
            SetMotionManage();
            m_MainLink.m_iLoops = 1;
            if (pPlayerMgr) {
                pPlayerMgr->SendMessage(2, PLMSG_HELD_ESCAPE, 0, 0);
            }
            break;
        case ST1BOSS_STATE_AREA04: escape = true; break;
        default: break;
    }
    if (escape) {
        // Drops a break reported in the same stretch of time. Otherwise Exec would take its broken
        // branch on the next frame and the release would not play.
        m_bAreaBroken = 0;
        if (!m_bWeakHidden) {
            HideWeakPoint();
        }
        // Step 2 is where _grabStep waits for the stage before it starts the release table.
        m_iAttackStep = 2;
        _catchCancel();
    }
}

// ---------------------------------------------------------------------------
// AREA01: the one-handed grab (phases 0 and 4)

void CST1BOSSAI::CalcAreaMoveVal(int kind) {
    // Fills the offsets by which a set-up moves home ahead. Kind 0 serves the one-handed grab:
    // entry 0 for phase 0, entry 1 for the first attempt of phase 4 and entry 2 for its repeats.
    // The other kind serves the two-handed grab: entry 0 first, entry 1 for repeats. Repeats reuse
    // the values stored by the first attempt.
    if (kind == 0) {
        m_vAreaMove[0] = KfVectorPoint(0.0f, 0.0f, kSegment);
        if (m_iPhase == 4) {
            m_vAreaMove[1] = KfVectorPoint(kSideStep, 0.0f, 447.7669f);
            m_vAreaMove[2] = KfVectorPoint(0.0f, 0.0f, kSegment);
        }
    } else {
        m_vAreaMove[0] = KfVectorPoint(kSideStep, 0.0f, 446.5806f);
        m_vAreaMove[1] = KfVectorPoint(0.0f, 0.0f, kSegment);
    }
}

void CST1BOSSAI::ST1BOSS_AREA01_Init() {
    // Coming back from eating, the steps and flags must survive so that the attack goes on from
    // where it was interrupted.
    if (m_bFromSubweapon) {
        return;
    }
    // The gauge is refilled only if the last area was broken. A repeat of the same grab keeps the
    // damage already done, so the goal can be reached over several attempts.
    if (m_bAreaBroken) {
        _brokenReset(m_iPhase == 0 ? 4.0f : m_iPhase == 4 ? 1.0f : -1.0f);
        m_bCancelShowPending = 1;
        m_fCancelTimer = 0.0f;
        m_bCancelHidePending = 0;
    }
    m_bHpDisp = 1;
    m_bWeakShown = 0;
    m_bEating = 0;
    m_bReleased = 0;
    SoundAREA0102Init();
    m_iAreaStep = 0;
    m_bAreaBroken = 0;
    m_iAttackStep = 0;
    m_iPrevLocalState = 0;
    m_iLocalState = 0;
}

// Places the boss for one attempt and picks its motion table. Exec calls it on each frame while
// the local state is 0; returning without changing that state means the set-up is still waiting
// for its frame.
void CST1BOSSAI::CalcOneHandedSetPos() {
    if (!m_bArea01Retry) {
        s_iGachatimes = 0;
    }
    const float f = m_fCamFrame;
    if (m_iPhase == 0) {
        if (m_iArea01Entries == 0) {
            CalcAreaMoveVal(0);
        } else if (m_bWeakHidden) {
            ShowWeakPoint();
        }
        m_bSetPos = 0;
        m_Pos = m_vHome;
        m_fDownCoord = m_vHome.x;
        // Home is moved after the boss is placed, so it already marks the next attempt. From a
        // home at z 0 the boss stands at 0 and home becomes 355.5356; the repeat stands there and
        // home goes on to 711.0712.
        m_vHome = m_vHome + m_vAreaMove[0];
        m_iArea01Entries++;
        m_bAreaBroken = 0;
        m_iAreaStep = 0;
        m_iAttackStep = 0;
        m_pAttackTbl = m_AREA01tbla;
        m_iChainLoops = m_AREA01tbla[0].loops;
        m_fChainStart = 0.0f;
        _startAt(42, f);
        SetLocalState(2);
        m_iMotionNo = 42;
        return;
    }
    if (m_iPhase != 4) {
        return;
    }
    if (!m_bArea01Retry) {
        if (f < 190.0f) {
            return;
        }
        m_vHome = _fromCamera(-78.01691f, -68.52545f);
        m_Pos = m_vHome;
        // The walk-in carries the boss sideways, so the falling line is taken from where it ends
        // up and not from where it starts.
        m_fDownCoord = m_vHome.x + kSideStep;
        m_Rot.y = 0;
        CalcAreaMoveVal(0);
        m_vHome = m_vHome + m_vAreaMove[1];
        m_pAttackTbl = m_AREA01tblb;
        m_iChainLoops = 1;
        m_fChainStart = f;
        // Frame 190 is the walk-in's zero and it is entered 120 frames in; later set-up frames add
        // their delay on top.
        _startAt(14, f - 190.0f, 120.0f);
        StopChain();
        SetLocalState(1);
        m_iMotionNo = 14;
        return;
    }
    m_vHome = _fromCamera(5.74f, -102.46295f);
    m_Pos = m_vHome;
    m_vHome = m_vHome + m_vAreaMove[2];
    m_pAttackTbl = m_AREA01tblc;
    m_iChainLoops = 3;
    m_fChainStart = f;
    _startAt(42, f);
    SetLocalState(2);
    m_iMotionNo = 42;
    if (m_bWeakHidden) {
        ShowWeakPoint();
    }
}

// Three counters nest here. m_iAreaStep tells how the attempt stands (0 running, others broken,
// escaped or finished), m_iLocalState follows the approach up to the attack, and m_iAttackStep
// times the grab. The inner two are reached only while the area step is 0.
void CST1BOSSAI::ST1BOSS_AREA01_Exec() {
    const float f = m_fCamFrame;
    const int step = _step();
    const bool first = m_iPhase == 0;
    if (!m_bAreaBroken) {
        SoundAREA0102Exec(f, unsigned(m_bReleased), m_iPhase, unsigned(m_bArea01Retry));
    }
    if (first || m_iPhase == 4) {
        _showMarkerAt(first ? 0.0f : 360.0f);
    }
    bool repeat = false;
    switch (m_iAreaStep) {
        case 0:
            if (m_bAreaBroken) {
                // The break is remembered by where it happened: step 2 for phase 0, which still
                // has to stand up at home, and 3 or 33 for phase 4, which both wait for stage step
                // 23.
                _areaBroken(first ? 2 : (step == 21 ? 33 : 3));
                break;
            }
            if (f >= (first ? 356.0f : 716.0f)) {
                _hideMarkerOnly();
            }
            break;
        case 2:
            if (step == 7 && f >= 120.0f) {
                m_iAreaStep = 22;
                m_Pos = m_vHome;
                // The idle is entered as if it had begun at frame 65, so at frame 120 it starts 55
                // frames in.
                _idle40(f, f - 65.0f);
            }
            return;
        case 22:
            if (step == 9) {
                m_iPhase = 1;
                SetState(ST1BOSS_STATE_AREA03, STATE_LEVEL_BOSS_AI);
            }
            return;
        case 3:
        case 33:
            if (step == 23) {
                m_iPhase = 5;
                m_bArea06Retry = 0;
                m_fRetryFrame = 180.0f;
                SetState(ST1BOSS_STATE_AREA06, STATE_LEVEL_BOSS_AI);
            }
            return;
        case 100: _escapedIdle(step == 7 || step == 21); return;
        // An escape ends at 101 and a finished table at 10000; both wait for the stage to return
        // to this phase's attack step before the attempt is repeated.
        case 101: repeat = step == 5 || step == 19; break;
        case 10000: repeat = (first && step == 5) || (m_iPhase == 4 && step == 19); break;
        default: return;
    }
    if (repeat) {
        m_bArea01Retry = 1;
        SetState(ST1BOSS_STATE_AREA01, STATE_LEVEL_BOSS_AI);
        return;
    }
    if (m_iAreaStep != 0) {
        return;
    }
    // The approach and the grab.
    switch (m_iLocalState) {
        case 0:
            CalcOneHandedSetPos();
            m_bSlowDeep = 1;
            return;
        case 1:
            if (_motionEnded()) {
                SetLocalState(2);
                _chainNext(&m_pAttackTbl[1]);
            }
            return;
        case 2: {
            // Must name the row that the set-up started, because its loop count is compared with
            // m_iLoopCount below. Only the first attempt of phase 4 has a walk-in, so there the
            // waiting row is number 1 instead of 0.
            const ST1BOSS_MOTION_ROW& wait =
                first ? m_AREA01tbla[0] : (m_bArea01Retry ? m_AREA01tblc[0] : m_AREA01tblb[1]);
            if (_motionEnded() && m_iLoopCount == wait.loops) {
                SetLocalState(3);
            }
            return;
        }
        case 3: break;
        default: return;
    }
    // Frames of the grab, its time-out and its damage. The hold time passed to _grab is the
    // distance between the first two: 610 - 420 = 190 for phase 0 and 970 - 727 = 243 for phase 4.
    const float g = first ? 420.0f : 727.0f;
    const float t = first ? 610.0f : 970.0f;
    const float d = first ? 667.0f : 1037.0f;
    if (m_iAttackStep == 1 && m_bCatch) {
        _dispHold(1, -1, -1, -1);
    }
    if (!_grabStep(t, step == 7 || step == 21, m_AREA01Release)) {
        switch (m_iAttackStep) {
            case 0:
                if (f >= g) {
                    _dispHold(1, 170, 170, -1);
                    St1BossSound_Start(SND_GRAB_START);
                    _grab(11, first ? 190.0f : 243.0f, true);
                    m_iAttackStep = 1;
                }
                break;
            case 3:
                if (f >= d) {
                    St1BossSound_Play(SND_GRAB_END);
                    m_bSlowDeep = 0;
                    _damage(DAMAGE_GRAB);
                    m_iAttackStep = 4;
                }
                break;
            case 4:
                if ((first && step == 5) || (m_iPhase == 4 && step == 19)) {
                    m_bArea01Retry = 1;
                    SetState(ST1BOSS_STATE_AREA01, STATE_LEVEL_BOSS_AI);
                }
                break;
            default: break;
        }
    }
    // SetMotionManage moves on to the next row; a result of 1 is taken as the end of the table and
    // parks the area until it can repeat.
    if (_motionEnded() && SetMotionManage() == 1) {
        m_iAreaStep = 10000;
    }
}

// ---------------------------------------------------------------------------
// AREA03: the held grab (phase 1)

void CST1BOSSAI::ST1BOSS_AREA03_Init() {
    m_bArea03CueDone[0] = m_bArea03CueDone[1] = m_bArea03CueDone[2] = 0;
    m_bEating = 0;
    SoundAREA03Init();
    m_bReleased = 0;
    // Unlike the other areas this one refills the gauge without asking for a break, as it runs
    // once and is not repeated.
    _hpReset();
    _cancelLine(3.0f);
    m_Pos = m_vHome;
    m_iAreaStep = 0;
    m_bAreaBroken = 0;
    m_iAttackStep = 0;
    _hideMarkerOnly();
    if (!m_bCancelDisp) {
        SetCancelDisp(1, 0);
    }
    m_bCancelShowPending = 0;
    m_bCancelHidePending = 1;
    m_fCancelTimer = kHeldCancelHide;
    m_fChainStart = 0.0f;
    m_iChainLoops = 1;
    _startAt(38, m_fCamFrame);
    m_iMotionNo = 38;
    // Local state 4 covers the run-up, up to frame 630, where the boss is moved to the spot of the
    // grab.
    SetLocalState(4);
}

void CST1BOSSAI::ST1BOSS_AREA03_Exec() {
    const float f = m_fCamFrame;
    const int step = _step();
    if (step == 9) {
        const float steps[4] = {28.0f, 78.0f, 128.0f, 178.0f};
        for (int k = 0; k < 4; k++) {
            // One flag per footstep, so that each plays once even if the camera frame skips past
            // its exact value.
            if (!m_iFlag[k] && f >= steps[k]) {
                m_iFlag[k] = 1;
                St1BossSound_Play(ST1SND_FOOTSTEP);
            }
        }
        if (!m_iFlag[FLAG_DONE_B] && f >= 130.0f) {
            m_iFlag[FLAG_DONE_B] = 1;
            StopChain();
        }
        if (!m_iFlag[ST1SND_FLAG_SUBTITLE] && f >= 350.0f) {
            m_iFlag[ST1SND_FLAG_SUBTITLE] = 1;
            STMgr_WriteSubTitle(0, 57, 180.0f, 0.0f, -1);
        }
    } else if (step == 10) {
        // After an escape the step's camera frame is small again, so this branch uses frame 15
        // where the unbroken grab waits for 960.
        if (m_bReleased) {
            if (!m_iFlag[FLAG_DONE_A]) {
                m_iFlag[FLAG_DONE_A] = 1;
                StopChain();
            }
            if (f >= 15.0f) {
                m_iFlag[ST1SND_FLAG_RECOVER] = 1;
            }
        } else if (!m_iFlag[FLAG_DONE_A] && f >= 960.0f) {
            m_iFlag[FLAG_DONE_A] = 1;
            StopChain();
        }
    }
    if (!m_iFlag[FLAG_CUE_650] && f >= 650.0f) {
        m_iFlag[FLAG_CUE_650] = 1;
        _cue(SND_HELD_GRAB);
    }
    switch (m_iAreaStep) {
        case 1:
            if (_motionEnded()) {
                m_iAreaStep = 2;
            }
            return;
        case 2:
            if (step == 12) {
                m_iPhase = 2;
                m_bArea06Retry = 0;
                m_fRetryFrame = 190.0f;
                SetState(ST1BOSS_STATE_AREA06, STATE_LEVEL_BOSS_AI);
            }
            return;
        case 0: break;
        default: return;
    }
    if (m_iLocalState == 4) {
        const float cues[3] = {320.0f, 525.0f, 595.0f};
        for (int k = 0; k < 3; k++) {
            if (!m_bArea03CueDone[k] && f >= cues[k]) {
                m_bArea03CueDone[k] = 1;
                if (k == 0) {
                    _cue(SND_HELD_WALK);
                } else {
                    St1BossSound_Play(ST1SND_FOOTSTEP);
                }
            }
        }
        if (f >= 630.0f) {
            SetLocalState(5);  // starts the grab's table
            m_iAttackStep = -1;
            // The boss is set down ahead of home and turned by a half turn to face back along the
            // route. The local state is changed first, as that starts the table.
            m_Pos = m_vHome + KfVectorDirection(220.4885f, -35.0f, 564.2159f);
            m_Rot.y = 0x8000;
        }
        return;
    }
    if (m_iLocalState != 5) {
        return;
    }
    switch (m_iAttackStep) {
        case -1:
            if (f < 650.0f) {
                break;
            }
            {
                const CBossStageBase* s = BossMgr_GetStage();
                // The message goes to the articles named by the stage script, or to the first
                // segment's id without one.
                ArticleMgr_MessageArticleFromID(s ? s->m_iWordA : ST1BOSS_ID_A, MSG_HELD_GRAB, 0);
            }
            m_iAttackStep = 0;
            // Falls into the grab so that a camera frame already at 660 or more sends the message
            // and starts the grab together.
            [[fallthrough]];
        case 0:
            if (f >= 660.0f) {
                // Not counted: the held grab neither raises s_iGachatimes nor asks for the fixed
                // goal.
                _grab(10, 174.0f, false);
                if (pPlayerMgr) {
                    pPlayerMgr->SendMessage(2, PLMSG_HELD, 0, 0);
                }
                m_iAttackStep = 1;
            }
            break;
        case 1:
            if (m_bCatch && f >= 825.0f) {
                ReleaseCatch();
                m_iAttackStep = 3;
            }
            break;
        case 3:
            if (f >= 850.0f) {
                _damage(DAMAGE_HELD);
                m_iAttackStep = 4;
            }
            break;
        case 4:
            if (f >= 958.0f) {
                m_iAttackStep = 5;
            }
            break;
        default: break;
    }
    if (_motionEnded() && SetMotionManage() == 1) {
        m_iAreaStep = 1;
        // The end of the table clears the block whether or not the players took damage. An escape
        // reaches area step 1 from ReleaseCatchMsg instead, through the catch cancel.
        _blockClear();
    }
}

void CST1BOSSAI::ST1BOSS_AREA03_Exit() { s_iGachatimes = 0; }

// ---------------------------------------------------------------------------
// AREA04: the two-handed grab (phases 3 and 7)

void CST1BOSSAI::ST1BOSS_AREA04_Init() {
    if (m_bFromSubweapon) {
        return;
    }
    // As in the one-handed grab, a repeat keeps the damage already done to the gauge.
    if (m_bAreaBroken) {
        _brokenReset(m_iPhase == 3 ? 2.0f : m_iPhase == 7 ? 1.0f : -1.0f);
    }
    m_bWeakShown = 0;
    m_bEating = 0;
    SoundAREA04ABInit();
    m_bReleased = 0;
    m_iLocalState = 6;
    m_bAreaBroken = 0;
    m_iAreaStep = 0;
    m_iAttackStep = 0;
    if (!m_bWeakHidden) {
        HideWeakPoint();
    }
    m_bCancelShowPending = 1;
    m_fCancelTimer = 0.0f;
    m_bCancelHidePending = 0;
}

// The two-handed counterpart of CalcOneHandedSetPos, with the boss coming in from the side along
// x. It is called from local state 6 until a first attempt reaches frame 170; a repeat is placed
// at once.
void CST1BOSSAI::CalcTwoHandedSetPos() {
    if (m_iPhase != 3 && m_iPhase != 7) {
        return;
    }
    if (!m_bArea04Retry) {
        s_iGachatimes = 0;
    }
    const float f = m_fCamFrame;
    const bool third = m_iPhase == 3;
    if (!m_bArea04Retry) {
        if (f < 170.0f) {
            return;
        }
        m_vHome = third ? _fromCamera(-62.27411f, 78.015564f) : _fromCamera(-62.27417f, 78.60651f);
        m_Pos = m_vHome;
        // Facing along x, the boss steps sideways along z, so the falling line is a z value here.
        m_fDownCoord = m_vHome.z - kSideStep;
        m_Rot.y = 0x4000;
        CalcAreaMoveVal(1);
        // The stored offset is written for a boss facing along z; a quarter turn swaps its axes.
        // The offset (83.3746, 446.5806) in x and z therefore becomes +446.5806 in x and -83.3746
        // in z.
        m_vHome.x += m_vAreaMove[0].z;
        m_vHome.z -= m_vAreaMove[0].x;
        m_pAttackTbl = m_AREA04tbl04a;
        m_iChainLoops = 1;
        m_fChainStart = f;
        _startAt(14, f - 170.0f, 120.0f);
        StopChain();
        SetLocalState(7);
        m_iMotionNo = 14;
        return;
    }
    m_vHome = _fromCamera(-103.8987f, third ? -6.0f : -5.5f);
    m_Pos = m_vHome;
    m_vHome.x += m_vAreaMove[1].z;
    m_pAttackTbl = m_AREA04tbl04b;
    m_iChainLoops = 3;
    m_fChainStart = f;
    _startAt(42, f - 340.0f);
    SetLocalState(8);
    m_iMotionNo = 42;
    if (m_bWeakHidden) {
        ShowWeakPoint();
    }
}

// Uses the same three counters as ST1BOSS_AREA01_Exec, but both phases share one set of frames and
// differ only in the stage steps they wait for.
void CST1BOSSAI::ST1BOSS_AREA04_Exec() {
    const float f = m_fCamFrame;
    const int step = _step();
    const bool third = m_iPhase == 3;
    const bool seventh = m_iPhase == 7;
    _showMarkerAt(340.0f);
    if (!m_bAreaBroken) {
        SoundAREA04ABExec(f, unsigned(m_bReleased), 0, unsigned(m_bArea04Retry));
    }
    switch (m_iAreaStep) {
        case 0: break;
        case 5:
            if (third && step == 19) {
                m_iPhase = 4;
                m_bArea01Retry = 0;
                SetState(ST1BOSS_STATE_AREA01, STATE_LEVEL_BOSS_AI);
            } else if (seventh && step == 33) {
                m_iPhase = 8;
                m_bArea06Retry = 0;
                m_fRetryFrame = 190.0f;
                SetState(ST1BOSS_STATE_AREA06, STATE_LEVEL_BOSS_AI);
            }
            return;
        case 100: _escapedIdle((third && step == 17) || (seventh && step == 31)); return;
        // Takes both area step 1, after a finished attempt, and 101, after an escape; either one
        // repeats the grab on the phase's attack step.
        default:
            if ((third && step == 15) || (seventh && step == 29)) {
                m_bArea04Retry = 1;
                SetState(ST1BOSS_STATE_AREA04, STATE_LEVEL_BOSS_AI);
            }
            return;
    }
    if (m_bAreaBroken) {
        _areaBroken(5);
        return;
    }
    if (f >= 796.0f) {
        _hideMarkerOnly();
    }
    switch (m_iLocalState) {
        case 6: CalcTwoHandedSetPos(); return;
        case 7:
            if (_motionEnded()) {
                SetLocalState(8);
                _chainNext(&m_pAttackTbl[1]);
            }
            return;
        case 8: {
            const ST1BOSS_MOTION_ROW& wait = m_bArea04Retry ? m_AREA04tbl04b[0] : m_AREA04tbl04a[1];
            if (_motionEnded() && m_iLoopCount == wait.loops) {
                SetLocalState(9);
            }
            return;
        }
        case 9: break;
        default: return;
    }
    if (!_grabStep(950.0f, step == 17 || step == 31, m_AREA04Release)) {
        switch (m_iAttackStep) {
            case 0:
                if (f >= 837.0f) {
                    // The hold time is again the distance to the time-out: 950 - 837 = 113.
                    _grab(8, 113.0f, true);
                    m_iAttackStep = 1;
                }
                break;
            case 3:
                if (f >= 960.0f) {
                    _damage(DAMAGE_GRAB);
                    m_iAttackStep = 4;
                }
                break;
            case 4:
                if (f >= 1100.0f) {
                    m_iAreaStep = 1;
                }
                break;
            default: break;
        }
    }
    // The test for area step 0 keeps a step set earlier in this frame, such as the 100 of a
    // finished release, from being overwritten.
    if (_motionEnded() && SetMotionManage() == 1 && m_iAreaStep == 0) {
        m_iAreaStep = 1;
    }
}

// ---------------------------------------------------------------------------
// AREA06: the drop kick (phases 2, 5, 6 and 8)

void CST1BOSSAI::ST1BOSS_AREA06_Init() {
    // Cleared before the early return, so an attack resumed after eating also starts with the cue
    // unplayed.
    m_bKickCueDone = 0;
    if (m_bFromSubweapon) {
        return;
    }
    if (m_bAreaBroken) {
        const int p = m_iPhase;
        // Phases 5 and 8 are the last of their routes, so their cancel line goes to 0.
        _brokenReset(p == 2 ? 3.0f : p == 6 ? 2.0f : (p == 5 || p == 8) ? 0.0f : -1.0f);
    }
    m_bWeakShown = 0;
    m_bEating = 0;
    SoundAREA0607Init();
    m_bReleased = 0;
    m_bAreaBroken = 0;
    m_iAreaStep = 0;
    m_iAttackStep = 0;
    if (!m_bWeakHidden) {
        HideWeakPoint();
    }
    SetCancelDisp(1, 1);
    m_iLocalState = 10;
}

// Looks up the placement for the phase and attempt and applies it. Without a row, or before a
// first attempt's frame, the local state stays at 10 and the next frame tries again.
void CST1BOSSAI::CalcDropKickSetPos() {
    const KickPlace* row = nullptr;
    for (const KickPlace& k : kKickPlaces) {
        if (k.phase == m_iPhase && k.retry == (m_bArea06Retry ? 1 : 0)) {
            row = &k;
        }
    }
    if (row == nullptr) {
        return;
    }
    const float f = m_fCamFrame;
    if (!row->retry && f < row->from) {
        return;
    }
    m_vHome = _fromCamera(row->dx, row->dz);
    m_Pos = m_vHome;
    if (row->downMode == 1) {
        m_fDownCoord = m_vHome.x + row->downOfs;
    }
    if (row->rotMode >= 0) {
        m_Rot.y = row->rotMode;
    }
    m_fChainStart = f;
    m_pAttackTbl = row->table;
    m_iChainLoops = row->loops;
    const int motion = row->nextLocal == 11 ? 13 : 44;
    // The motion is entered by the time passed since its zero frame. A first attempt counts from
    // the row's own frame; a repeat counts from m_fRetryFrame, which the previous state set when
    // it started this phase.
    _startAt(motion, f - (row->retry ? m_fRetryFrame : row->from), row->nextLocal == 11 ? 120.0f : 0.0f);
    m_iMotionNo = motion;
    SetLocalState(row->nextLocal);
    if (row->retry && m_bWeakHidden) {
        ShowWeakPoint();
    }
}

// Follows the same scheme as the grabs, with frames from _kickTimes, but there is nothing to break
// free from: the kick lands by time unless the area is broken first.
void CST1BOSSAI::ST1BOSS_AREA06_Exec() {
    const KickTimes* times = _kickTimes(m_iPhase);
    if (times == nullptr) {
        return;
    }
    const float f = m_fCamFrame;
    const int step = _step();
    _showMarkerAt(times->shown);
    if (!m_bAreaBroken) {
        SoundAREA0607Exec(f, unsigned(m_bReleased), 1, m_iPhase, unsigned(m_bArea06Retry));
    }
    switch (m_iAreaStep) {
        case 5:
            // Keeps the table advancing while the stage finishes its block, so the broken boss
            // goes on moving.
            if (_motionEnded()) {
                SetMotionManage();
            }
            // Phase 2 is where the route forks. Stage step 15 leads through phases 3, 4 and 5,
            // step 26 through phases 6, 7 and 8, so the step reached decides which state comes
            // next.
            if (m_iPhase == 2 && step == 15) {
                m_iPhase = 3;
                m_bArea04Retry = 0;
                SetState(ST1BOSS_STATE_AREA04, STATE_LEVEL_BOSS_AI);
            } else if (m_iPhase == 2 && step == 26) {
                m_iPhase = 6;
                m_bArea06Retry = 0;
                m_fRetryFrame = 190.0f;
                SetState(ST1BOSS_STATE_AREA06, STATE_LEVEL_BOSS_AI);
            } else if (m_iPhase == 5 || m_iPhase == 8) {
                // Staggering until the fight ends.
                m_iAreaStep = 6;
            } else if (m_iPhase == 6 && step == 27) {
                m_iPhase = 7;
                m_bArea04Retry = 0;
                SetState(ST1BOSS_STATE_AREA04, STATE_LEVEL_BOSS_AI);
            }
            return;
        case 6: return;
        case 1: {
            // The stage step at which each phase's kick block starts over.
            const int again = m_iPhase == 2 ? 12 : m_iPhase == 5 ? 23 : m_iPhase == 6 ? 26 : 33;
            if (step == again) {
                m_bArea06Retry = 1;
                SetState(ST1BOSS_STATE_AREA06, STATE_LEVEL_BOSS_AI);
            }
            return;
        }
        case 0: break;
        default: return;
    }
    if (m_bAreaBroken) {
        _areaBroken(5);
        return;
    }
    if (f >= times->hidden) {
        _hideMarkerOnly();
    }
    switch (m_iLocalState) {
        case 10: CalcDropKickSetPos(); return;
        case 11:
            if (_motionEnded()) {
                _chainNext(&m_pAttackTbl[1]);
                SetLocalState(12);
                // Moves the table on after row 1 has been chained, so that entry 0 is the row now
                // playing, as local state 12 expects when it compares loops.
                m_pAttackTbl++;
            }
            return;
        case 12:
            if (_motionEnded() && m_iLoopCount == m_pAttackTbl[0].loops) {
                SetLocalState(13);  // the kick row, with its effects
            }
            return;
        case 13: break;
        default: return;
    }
    if (!m_bKickCueDone && f >= times->cue) {
        m_bKickCueDone = 1;
        _cue(SND_KICK);
    }
    if (m_iAttackStep == 0) {
        // Arms the hit ahead of time; the damage itself waits for lands in a later frame, since
        // the two steps are exclusive branches.
        if (f >= times->lands - 30.0f) {
            m_iAttackStep = 1;
        }
    } else if (m_iAttackStep == 1 && f >= times->lands) {
        _damage(DAMAGE_KICK);
        _cue(SND_FINISH);
        m_iAttackStep = 2;
    }
    // Step 1 waits for the stage to repeat the block and also stops this code, so the kick is not
    // carried on past its end.
    if (f >= times->lands + 10.0f) {
        m_iAreaStep = 1;
    }
}

// ---------------------------------------------------------------------------
// Eating a thrown sub-weapon

int CST1BOSSAI::IsEatSubweapon(float x, int, unsigned) {
    // Returns 1 if the boss takes the thrown weapon and 0 if not. It refuses while already eating,
    // after a break, on a stage step other than the window's, and outside the window's frames.
    if (m_bEating || m_bAreaBroken) {
        return 0;
    }
    const float f = _liveCamFrame();
    const EatWindow* window = nullptr;
    for (const EatWindow& w : kEatWindows) {
        if (w.state == m_iState && w.phase == m_iPhase) {
            window = &w;
        }
    }
    if (window == nullptr) {
        m_fEatFrame = f;
        return 0;
    }
    if (window->step != _step()) {
        return 0;
    }
    if (!(f > window->above && f < window->below)) {
        m_fEatFrame = f;
        return 0;
    }
    // Splits the range of x into thirds: 0.2 takes the R table, 0.5 the C table and 0.8 the L
    // table.
    m_pMotionRow = x < 0.3333f ? m_SUBWEAPONtblR : x > 0.6666f ? m_SUBWEAPONtblL : m_SUBWEAPONtblC;
    _standPos(m_Pos);
    SetMotionManage();
    SetState(ST1BOSS_STATE_SUBWEAPON, STATE_LEVEL_BOSS_AI);
    _hideMarkerOnly();
    m_bEating = 1;
    // Replaces any pending request to show the cancel display with one to hide it after
    // kEatCancelHide.
    m_bCancelHidePending = 1;
    m_bCancelShowPending = 0;
    m_fCancelTimer = kEatCancelHide;
    // The start of the 75 frames that ST1BOSS_SUBWEAPON_Exec waits for.
    m_fEatFrame = f;
    return 1;
}

void CST1BOSSAI::ST1BOSS_SUBWEAPON_Exec() {
    if (m_fCamFrame - m_fEatFrame < kEatReturn) {
        return;
    }
    SetState(m_iPrevState, STATE_LEVEL_BOSS_AI);
    // Makes the Init of the resumed area return early, so its area, local and attack steps go on
    // unchanged.
    m_bFromSubweapon = 1;
    if (m_bWeakHidden) {
        ShowWeakPoint();
    }
}
