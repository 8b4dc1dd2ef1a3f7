/*
 * Drives two lamps from one mode number and one frame counter. The task's Main calls Exec, which
 * decides on or off for both lamps, writes the two bits together and then advances the counter.
 * The attract mode reads two tables with the same index, which keeps the lamps in step, and drops
 * back to mode 0 once the game is no longer advertising. The state is static; Init opens it to
 * mode changes and Finish, run by the task's destructor, closes it again.
 */
#include "game/io/pedal_lamp_mgr.h"

#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"

int32_t CPedalLampMgr::m_Mode = 0;
float CPedalLampMgr::m_Counter = 0.0f;
uint32_t CPedalLampMgr::m_LEDBit = 0;
int32_t CPedalLampMgr::m_Direct = 1;
CPedalLampMgr* CPedalLampMgr::m_pPedalLampMgr = nullptr;

TPedalLampMgr* g_pTPedalLampMgr = nullptr;

static const uint32_t PEDAL_BITS = JVS_OUT_PEDAL_LAMP_P1 | JVS_OUT_PEDAL_LAMP_P2;

// Each row is 16 entries, 128 frames: alternation, joint blinks, a chase,
// one lamp steady while the other blinks, and a dark pause.
const uint8_t CPedalLampMgr::tbl_pl1[PEDAL_LAMP_TBL_NUM] = {
    1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0,
    1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
    1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

const uint8_t CPedalLampMgr::tbl_pl2[PEDAL_LAMP_TBL_NUM] = {
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0,
    0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
    0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
    0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

static void _pedalLamps(bool p1, bool p2)
{
    JvsMgr_SetReqBits(PEDAL_BITS, (p1 ? JVS_OUT_PEDAL_LAMP_P1 : 0) | (p2 ? JVS_OUT_PEDAL_LAMP_P2 : 0));
}

void CPedalLampMgr::Init()
{
    // The marker object is what ChangeMode tests: before Init and after Finish its requests are
    // dropped.
    if (!m_pPedalLampMgr)
        m_pPedalLampMgr = new CPedalLampMgr;
    m_Direct = 1;
    m_Counter = 0.0f;
    m_Mode = 0;
}

void CPedalLampMgr::Finish()
{
    // The bits are cleared here because no Exec follows to turn the lamps off.
    JvsMgr_SetReqBits(PEDAL_BITS, 0);
    delete m_pPedalLampMgr;
    m_pPedalLampMgr = nullptr;
}

void CPedalLampMgr::ChangeMode(int mode)
{
    if (!m_pPedalLampMgr || m_Mode == mode)
        return;
    // The counter restarts so that a pattern begins at its first frame: the blink with its dark
    // half, the attract mode with entry 0.
    m_LEDBit = 0;
    m_Counter = 0.0f;
    m_Direct = 1;
    m_Mode = mode;
}

int CPedalLampMgr::IsAdvertise() { return JvsGameHost_IsAdvertise(); }

void CPedalLampMgr::Exec()
{
    int n = int(m_Counter);
    switch (m_Mode) {
    case 0:
        _pedalLamps(false, false);
        break;
    case 1:
        _pedalLamps(true, true);
        break;
    case 2:
        _pedalLamps(false, true);
        break;
    case 3:
        _pedalLamps(true, false);
        break;
    case 4: {
        // Counts 0 to 29 are dark and 30 to 59 lit, then it repeats.
        bool on = (n / 30) % 2 == 1;
        _pedalLamps(on, on);
        break;
    }
    case 5:
        if (IsAdvertise()) {
            // 768 is 4 times the table length of 192, so the index stays within 0 to 191 and a
            // full pass takes 1536 counts. Count 100 gives 50, then entry 12: player 1 lit, player
            // 2 dark. A change of table length needs 768 changed with it.
            int i = ((n / 2) % 768) / 4;
            _pedalLamps(tbl_pl1[i] != 0, tbl_pl2[i] != 0);
        } else {
            // ChangeMode affects only the next Exec, so the lamps are put out here for this frame.
            ChangeMode(0);
            _pedalLamps(false, false);
        }
        break;
    default:
        break;
    }
    m_Counter = JvsMgr_NextLampCount(m_Counter);
}

TPedalLampMgr::TPedalLampMgr(MlTask* parent) : MlTask(parent) {}

TPedalLampMgr::~TPedalLampMgr()
{
    CPedalLampMgr::Finish();
    if (g_pTPedalLampMgr == this)
        g_pTPedalLampMgr = nullptr;
}

void TPedalLampMgr::Main() { CPedalLampMgr::Exec(); }

TPedalLampMgr* new_PedalLampMgr(MlTask* parent)
{
    TPedalLampMgr* task = new TPedalLampMgr(parent);
    g_pTPedalLampMgr = task;
    CPedalLampMgr::Init();
    return task;
}
