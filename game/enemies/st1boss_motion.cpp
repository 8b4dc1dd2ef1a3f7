/*
 * Steps the boss through its motion tables and keeps each new motion in time with the camera
 * motion. SetLocalState picks a table row for the new state and calls SetMotionManage, which
 * starts that row's motion, sets its phase and moves m_pMotionRow on, so that the next call starts
 * the next row. The link between rows is m_fChainStart and m_iChainLoops: they say when the
 * current motion was due to start and how many loops it counts for, and the next start is worked
 * out from them.
 */
#include "game/enemies/st1boss_motion.h"

#include "game/enemies/st1boss_acr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "graphics/hy_model.h"

// The row pointer advances without a length check, so each table must close with this row;
// SetMotionManage stops at its motion of -1.
#define ST1_END {-1, -1, 0, -1}

const ST1BOSS_MOTION_ROW m_PRESTARTtbl[2] = {{42, -1, 2000, 100}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA01tbla[5] = {{42, -1, 0, 3}, {16, 0, 0, 1}, {17, 2, 0, 1}, {18, 1, 3000, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA01tblb[6] = {{14, -1, 0, 1}, {42, -1, 0, 3},     {16, 0, 0, 1},
                                            {17, 2, 0, 1},  {18, 1, 3000, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA01tblc[5] = {{42, -1, 0, 3}, {16, 0, 0, 1}, {17, 2, 0, 1}, {18, 1, 3000, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA01Release[3] = {{19, -1, 1, 1}, {40, -1, 0, 10000}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA03tbl[5] = {{26, 10, 2, 1}, {27, -1, 0, 1}, {28, -1, 0, 1}, {29, -1, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA03Release[2] = {{29, -1, 1, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA04tbl04a[6] = {{14, -1, 0, 1}, {42, -1, 0, 3},  {20, 500, 0, 1},
                                              {22, -1, 0, 1}, {23, -1, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA04tbl04b[5] = {{42, -1, 0, 3}, {20, 500, 0, 1}, {22, -1, 0, 1}, {23, -1, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA04Release[3] = {{24, -1, 1, 1}, {40, -1, 0, 10000}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA06tbl03a[3] = {{44, -1, 0, 4}, {25, 40, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA06tbl03b[3] = {{44, -1, 0, 3}, {25, 40, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA06tbl03c[4] = {{13, -1, 0, 1}, {44, -1, 0, 3}, {25, 40, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_AREA06tbl03d[3] = {{44, -1, 0, 3}, {25, 40, 0, 1}, ST1_END};
const ST1BOSS_MOTION_ROW m_02Down[3] = {{32, -1, 1, 1}, {44, -1, 0, 3}, ST1_END};
const ST1BOSS_MOTION_ROW m_SUBWEAPONtblC[3] = {{34, -1, 1, 3}, {40, -1, 0, 10000}, ST1_END};
const ST1BOSS_MOTION_ROW m_SUBWEAPONtblL[3] = {{35, -1, 1, 3}, {40, -1, 0, 10000}, ST1_END};
const ST1BOSS_MOTION_ROW m_SUBWEAPONtblR[3] = {{36, -1, 1, 3}, {40, -1, 0, 10000}, ST1_END};

#undef ST1_END

int St1Boss_KeepsChainSound(int motion) {
    static const int keep[] = {13, 16, 18, 19, 20, 23, 24, 25, 38, 40, 42, 44};
    for (int m : keep) {
        if (m == motion) {
            return 1;
        }
    }
    return 0;
}

namespace {

float _camFrame() { return pCamCtrlMgr ? CamCtrlMgr_GetCamMotionFrame() : 0.0f; }

}  // namespace

float CST1BOSSAI::PlayingMotionEnd() const {
    const HyMotion* m = m_MainLink.m_pMotion;
    return m ? m->GetMaxMotionFrame() : 0.0f;
}

// Differs from PlayingMotionEnd when a motion doesn't begin at frame 0: one running from 10 to 70
// ends at 70 but has a length of 60. Zero means no motion, and callers test for that before
// dividing.
float CST1BOSSAI::PlayingMotionLength() const {
    const HyMotion* m = m_MainLink.m_pMotion;
    return m ? m->GetMaxMotionFrame() - m->GetStartMotionFrame() : 0.0f;
}

void CST1BOSSAI::SoundRule(int motion) {
    if (!St1Boss_KeepsChainSound(motion)) {
        StopChain();
    }
}

// Starts a motion outside the tables: the row pointer, the chain start, m_iMotionNo and the chain
// sound stay as they were.
void CST1BOSSAI::StartMotion(int motion, float phase) {
    ChangeMotion(motion, 0, 0.0f, 1.0f, -1, 0);
    SetFramePer(phase);
}

int CST1BOSSAI::SetMotionManage() {
    const ST1BOSS_MOTION_ROW* row = m_pMotionRow;
    // The pointer stays on the end row, so further calls keep returning 1 until a new row is set.
    if (row == nullptr || row->motion == -1) {
        return 1;
    }
    if (row->event == ST1BOSS_EVENT_KICK || row->event == ST1BOSS_EVENT_KICK2) {
        new CST1BOSSACR_DROPKICK(this, &m_DrawMatrix, m_pMotionObj);
        new CST1BOSSACR_FOOTSTAMP(this);
    }
    const float now = _camFrame();
    if (row->event == ST1BOSS_EVENT_CAM_LOCK || row->event == ST1BOSS_EVENT_CAM_LOCK2) {
        m_fChainStart = now;
        m_iChainLoops = 1;
        ChangeMotion(row->motion, 0, 0.0f, 1.0f, -1, 0);
        const float len = PlayingMotionLength();
        SetFramePer(len > 0.0f ? (now - ST1BOSS_CAM_LOCK_FRAME) / len : 0.0f);
        SoundRule(row->motion);
        m_iMotionNo = row->motion;
    }
    // The chain's arithmetic uses the motion that plays before this row's.
    const float prev = PlayingMotionEnd();
    const float old = m_fChainStart;
    // With a chain start of 100, an end frame of 60 and one loop, the next motion is due at 160.
    // If the camera is at 166 and the new motion is 60 frames long, it starts at phase 0.1 and so
    // catches up the six late frames.
    const float planned = old + prev * float(m_iChainLoops);
    float start = planned;
    bool usePhase = false;
    bool once = false;
    switch (row->start) {
        case ST1BOSS_START_CHAIN: usePhase = true; break;
        case ST1BOSS_START_ZERO: break;
        case ST1BOSS_START_CAMERA: start = now; break;
        case ST1BOSS_START_ONCE:
        case ST1BOSS_START_ONCE2:
            usePhase = true;
            once = true;
            break;
        case ST1BOSS_START_RESET: start = 0.0f; break;
        default: break;
    }
    // The old motion's end frame has to be read before this call, because the length below is
    // already that of the new motion.
    ChangeMotion(row->motion, 0, 0.0f, 1.0f, -1, 0);
    const float len = PlayingMotionLength();
    float phase = 0.0f;
    if (len > 0.0f) {
        if (usePhase) {
            phase = (now - planned) / len;
        } else if (row->start == ST1BOSS_START_CAMERA) {
            phase = (now - ST1BOSS_CAM_LOCK_FRAME) / len;
        }
    }
    // A camera that is still before the due frame gives a negative phase, and one more than a
    // whole motion late gives a phase above 1; both begin the motion at its start.
    if (phase < 0.0f || phase > 1.0f) {
        phase = 0.0f;
    }
    SetFramePer(phase);
    if (once) {
        m_MainLink.m_iLoops = 1;
    }
    // In the chained modes this is the due frame, not the current one, so small delays don't add
    // up from row to row.
    m_fChainStart = start;
    m_iChainLoops = 1;
    SoundRule(row->motion);
    m_iMotionNo = row->motion;
    m_pMotionRow = row + 1;
    return 0;
}

void CST1BOSSAI::SetLocalState(int n) {
    m_iPrevLocalState = m_iLocalState;
    m_iLocalState = n;
    const ST1BOSS_MOTION_ROW* row = nullptr;
    const int p = m_iPhase;
    switch (n) {
        // The entries skip the lead-in rows, so state 3 begins at motion 16, state 9 at motion 20
        // and state 13 at motion 25. The retry variants differ just in the rows before those
        // entries. A state or phase without a row leaves the running motion and the row pointer
        // alone.
        case 3:
            if (p == 0) {
                row = &m_AREA01tbla[1];
            } else if (p == 4) {
                row = m_bArea01Retry ? &m_AREA01tblc[1] : &m_AREA01tblb[2];
            }
            break;
        case 5: row = &m_AREA03tbl[0]; break;
        case 9: row = m_bArea04Retry ? &m_AREA04tbl04b[1] : &m_AREA04tbl04a[2]; break;
        case 13:
            if (p == 2 || p == 5 || p == 6) {
                row = m_bArea06Retry ? &m_AREA06tbl03b[1] : &m_AREA06tbl03a[1];
            } else if (p == 8) {
                row = m_bArea06Retry ? &m_AREA06tbl03d[1] : &m_AREA06tbl03c[2];
            }
            break;
        default: break;
    }
    if (row != nullptr) {
        m_pMotionRow = row;
        SetMotionManage();
    }
}
