/*
 * Decides which mode and which state an enemy is in. SetMode writes the new mode first, asks its
 * change entry through a table and rolls back if the entry refuses. SetState only records a
 * request, filtered by priority, death and the shutter; RunState later acts on it through the
 * state table. Both tables are indexed by the enum values, so table and enum must stay in step.
 */
#include "game/enemies/enemy_base.h"

// The mode machine: an entry of the enemy kind decides on a change; the base
// entries refuse every mode.

namespace {

typedef int (CEnemyBase::*ModeEntry)();

// Indexed by mode, so the order must match ENEMYMODEDEF from Wait (0) to End (17). ENEMY_MODE_NONE
// gives the size and has no entry of its own.
const ModeEntry s_modeEntry[ENEMY_MODE_NONE] = {
    &CEnemyBase::Change_WaitMode,         &CEnemyBase::Change_WalkMode,
    &CEnemyBase::Change_RunMode,          &CEnemyBase::Change_BackMode,
    &CEnemyBase::Change_Attack_waitMode,  &CEnemyBase::Change_AttackMode,
    &CEnemyBase::Change_DamageMode,       &CEnemyBase::Change_PushdownMode,
    &CEnemyBase::Change_Pushdown_walkMode, &CEnemyBase::Change_ThrowMode,
    &CEnemyBase::Change_LynchMode,        &CEnemyBase::Change_CatchMode,
    &CEnemyBase::Change_Catch_failureMode, &CEnemyBase::Change_DominoMode,
    &CEnemyBase::Change_DeadMode,         &CEnemyBase::Change_Dead_bombMode,
    &CEnemyBase::Change_Dead_wallMode,    &CEnemyBase::Change_EndMode,
};

typedef void (CEnemyBase::*StateEntry)();

enum { STATE_INIT, STATE_EXEC, STATE_EXIT, STATE_ENTRIES };

// Rows follow ENEMYSTATEDEF and columns follow the enum above. The area numbers have gaps, so row
// 3 is AREA03 but row 5 is AREA06.
const StateEntry s_stateEntry[ENEMY_STATE_NUM][STATE_ENTRIES] = {
    {&CEnemyBase::ST1BOSS_WAIT_Init, &CEnemyBase::ST1BOSS_WAIT_Exec, &CEnemyBase::ST1BOSS_WAIT_Exit},
    {&CEnemyBase::ST1BOSS_PRESTART_Init, &CEnemyBase::ST1BOSS_PRESTART_Exec, &CEnemyBase::ST1BOSS_PRESTART_Exit},
    {&CEnemyBase::ST1BOSS_AREA01_Init, &CEnemyBase::ST1BOSS_AREA01_Exec, &CEnemyBase::ST1BOSS_AREA01_Exit},
    {&CEnemyBase::ST1BOSS_AREA03_Init, &CEnemyBase::ST1BOSS_AREA03_Exec, &CEnemyBase::ST1BOSS_AREA03_Exit},
    {&CEnemyBase::ST1BOSS_AREA04_Init, &CEnemyBase::ST1BOSS_AREA04_Exec, &CEnemyBase::ST1BOSS_AREA04_Exit},
    {&CEnemyBase::ST1BOSS_AREA06_Init, &CEnemyBase::ST1BOSS_AREA06_Exec, &CEnemyBase::ST1BOSS_AREA06_Exit},
    {&CEnemyBase::ST1BOSS_SUBWEAPON_Init, &CEnemyBase::ST1BOSS_SUBWEAPON_Exec, &CEnemyBase::ST1BOSS_SUBWEAPON_Exit},
    {&CEnemyBase::ST1BOSS_EPILOGUE_Init, &CEnemyBase::ST1BOSS_EPILOGUE_Exec, &CEnemyBase::ST1BOSS_EPILOGUE_Exit},
};

bool _validState(int state) { return state >= 0 && state < ENEMY_STATE_NUM; }

bool _dead(int mode) {
    return mode == ENEMY_MODE_DEAD || mode == ENEMY_MODE_DEAD_BOMB || mode == ENEMY_MODE_DEAD_WALL;
}

}  // namespace

int CEnemyBase::SetMode(int mode) {
    // Kept so that a refusal can restore both fields. Going from 1 to 5 with 0 remembered sets
    // mode 5 and previous 1; a refusal brings back 1 and 0.
    const int remembered = m_iPrevMode;
    bool changed = false;
    if (mode != m_iMode) {
        m_iPrevMode = m_iMode;
        m_iMode = mode;
        changed = true;
    }
    int accepted = 1;
    if (mode != ENEMY_MODE_NONE) {
        const int entry = mode >= 0 && mode < ENEMY_MODE_NONE ? mode : ENEMY_MODE_WAIT;
        // The entry runs with m_iMode already changed, so it can read the old mode from
        // m_iPrevMode. Asking for the current mode again also runs it.
        accepted = (this->*s_modeEntry[entry])();
    }
    if (accepted) {
        m_iModeStep = -1;
        return accepted;
    }
    if (changed) {
        m_iMode = m_iPrevMode;
        m_iPrevMode = remembered;
    }
    return 0;
}

int CEnemyBase::SetState(int state, int level) {
    if (m_iPrevMode == ENEMY_MODE_END) {
        return 0;
    }
    // A dead enemy takes requests from level 7 up, and here the pending level is not compared, so
    // a later one replaces an earlier one.
    if (_dead(m_iMode) || m_fHp <= 0.0f) {
        if (level < STATE_LEVEL_DEAD_MIN) {
            return 0;
        }
    } else {
        const EnemyMgrLinks& mgr = EnemyMgrLinksGet();
        // Before the shutter line, levels up to 3 are refused while the shutter is reported as not
        // moving, unless the enemy is in mode Wait. Without a shutterMove callback this test is
        // skipped.
        if (m_bBeforeShutter && mgr.shutterMove && !mgr.shutterMove() && m_iMode != ENEMY_MODE_WAIT &&
            level <= STATE_LEVEL_SHUTTER_MAX) {
            return 0;
        }
        // An equal level replaces the pending request: with 4 pending, 1 is refused while 4 and 6
        // get through.
        if (level < m_iStateLevel) {
            return 0;
        }
    }
    m_iNextState = state;
    m_iStateLevel = level;
    return 1;
}

void CEnemyBase::RunState() {
    // Exec runs before the pending level is read, so a request made inside it is handled in this
    // same call, with Exit ahead of the next Init.
    if (_validState(m_iState)) {
        _stateEntry(m_iState, STATE_EXEC);
    }
    if (m_iStateLevel > STATE_LEVEL_NONE) {
        if (_validState(m_iState)) {
            _stateEntry(m_iState, STATE_EXIT);
        }
        if (_validState(m_iNextState)) {
            _stateEntry(m_iNextState, STATE_INIT);
        }
    }
}

void CEnemyBase::_stateEntry(int state, int which) {
    // There is no range check here; callers test the state with _validState first, since an index
    // outside the table would read past it.
    const StateEntry entry = s_stateEntry[state][which];
    (this->*entry)();
}

int CEnemyBase::Change_WaitMode() { return 0; }
int CEnemyBase::Change_WalkMode() { return 0; }
int CEnemyBase::Change_RunMode() { return 0; }
int CEnemyBase::Change_BackMode() { return 0; }
int CEnemyBase::Change_Attack_waitMode() { return 0; }
int CEnemyBase::Change_AttackMode() { return 0; }
int CEnemyBase::Change_DamageMode() { return 0; }
int CEnemyBase::Change_PushdownMode() { return 0; }
int CEnemyBase::Change_Pushdown_walkMode() { return 0; }
int CEnemyBase::Change_ThrowMode() { return 0; }
int CEnemyBase::Change_LynchMode() { return 0; }
int CEnemyBase::Change_CatchMode() { return 0; }
int CEnemyBase::Change_Catch_failureMode() { return 0; }
int CEnemyBase::Change_DominoMode() { return 0; }
int CEnemyBase::Change_DeadMode() { return 0; }
int CEnemyBase::Change_Dead_bombMode() { return 0; }
int CEnemyBase::Change_Dead_wallMode() { return 0; }
int CEnemyBase::Change_EndMode() { return 0; }

// The base states: Init and Exit do nothing, Exec asks for mode Wait.
void CEnemyBase::ST1BOSS_WAIT_Init() {}
// The base Change_WaitMode refuses, so with it SetMode puts the former mode back. Where an entry
// accepts Wait, each Exec sets m_iModeStep to -1 again.
void CEnemyBase::ST1BOSS_WAIT_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_WAIT_Exit() {}
void CEnemyBase::ST1BOSS_PRESTART_Init() {}
void CEnemyBase::ST1BOSS_PRESTART_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_PRESTART_Exit() {}
void CEnemyBase::ST1BOSS_AREA01_Init() {}
void CEnemyBase::ST1BOSS_AREA01_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_AREA01_Exit() {}
void CEnemyBase::ST1BOSS_AREA03_Init() {}
void CEnemyBase::ST1BOSS_AREA03_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_AREA03_Exit() {}
void CEnemyBase::ST1BOSS_AREA04_Init() {}
void CEnemyBase::ST1BOSS_AREA04_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_AREA04_Exit() {}
void CEnemyBase::ST1BOSS_AREA06_Init() {}
void CEnemyBase::ST1BOSS_AREA06_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_AREA06_Exit() {}
void CEnemyBase::ST1BOSS_SUBWEAPON_Init() {}
void CEnemyBase::ST1BOSS_SUBWEAPON_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_SUBWEAPON_Exit() {}
void CEnemyBase::ST1BOSS_EPILOGUE_Init() {}
void CEnemyBase::ST1BOSS_EPILOGUE_Exec() { SetMode(ENEMY_MODE_WAIT); }
void CEnemyBase::ST1BOSS_EPILOGUE_Exit() {}
