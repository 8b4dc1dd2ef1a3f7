#include "game/io/jvs_mgr.h"

#include <climits>

#include "cabinet/platform/am_jvs.h"
#include "game/app/jvs_flags.h"

CJvsMgr* pJvsMgr = nullptr;
int32_t g_JvsErrNo = 0;

static bool _jvsOn() { return bHaveJvs && bEnableJvs; }

// Counters run down by one per run and may go below 0; every value at or
// below 0 means "free", so the count stops at the bottom instead of wrapping
// after months of service runs.
static int32_t _pulseCountDown(int32_t counter) { return counter > INT32_MIN ? counter - 1 : counter; }

CJvsMgr::CJvsMgr() { Init(); }

void CJvsMgr::Init()
{
    m_ReqBit = 0;
    m_OutBit = 0;
    m_PulseP2 = 0;
    m_PulseP1 = 0;
}

int CJvsMgr::PowOnInit()
{
    IzArcadeServerStart();
    // The start returns with the library and the DIP switches open (status 2).
    while (IzArcadeServerGetStatus() < 2) {
    }
    return 2;
}

void CJvsMgr::ExecServer()
{
    if (!GetArcadeContext(0))
        return;
    uint32_t a = m_ReqBit;
    uint32_t b = a;
    if (a & JVS_OUT_RECOIL_P2) {
        if (m_PulseP2 > 0)
            b &= ~JVS_OUT_RECOIL_P2;
        else
            m_PulseP2 = JVS_RECOIL_PULSE_RUNS;
    }
    if (b & JVS_OUT_RECOIL_P1) {
        if (m_PulseP1 > 0)
            b &= ~JVS_OUT_RECOIL_P1;
        else
            m_PulseP1 = JVS_RECOIL_PULSE_RUNS;
    }
    m_PulseP2 = _pulseCountDown(m_PulseP2);
    m_PulseP1 = _pulseCountDown(m_PulseP1);
    m_OutBit = b;
    m_ReqBit = a & ~(JVS_OUT_RECOIL_P2 | JVS_OUT_RECOIL_P1);
}

int CJvsMgr::JvspReqGeneralOutput1()
{
    ARCADE_CONTEXT* ctx = GetArcadeContext(0);
    // A record without a node is never sent; appending to it would only
    // grow it frame after frame.
    if (!ctx || ctx->nodeCount < 1 || !ctx->node[0].address)
        return 0;
    const uint8_t bytes[3] = {uint8_t(m_OutBit), uint8_t(m_OutBit >> 8), uint8_t(m_OutBit >> 16)};
    return amJvspReqGeneralOutput1(&ctx->node[0].req, 3, bytes);
}

ARCADE_CONTEXT* CJvsMgr::GetArcadeContext(int force)
{
    if (force || _jvsOn())
        return IzArcadeServerGetSharedContext();
    return nullptr;
}

JVS_NODE* CJvsMgr::GetNodeDataPtr(int index)
{
    ARCADE_CONTEXT* ctx = GetArcadeContext(0);
    return ctx ? &ctx->node[0] : nullptr;
}

void CJvsMgr::SetTestModeFlag(int flag)
{
    if (ARCADE_CONTEXT* ctx = GetArcadeContext(0))
        ctx->testMode = flag;
}

void JvsMgr_Init()
{
    if (!pJvsMgr)
        pJvsMgr = new CJvsMgr();
    pJvsMgr->Init();
}

int JvsMgr_PowOnInit() { return pJvsMgr ? pJvsMgr->PowOnInit() : 0; }

void JvsMgr_DebugInit() {}

int JvsMgr_CheckStart()
{
    if (!bHaveJvs || IzArcadeServerGetStatus() != 3)
        return 0;
    bEnableJvs = 1;
    return 1;
}

void JvsMgr_SetTestModeFlag(int flag)
{
    if (pJvsMgr)
        pJvsMgr->SetTestModeFlag(flag);
}

int CheckIoValid()
{
    ARCADE_CONTEXT* ctx = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
    if (!ctx || amJvsGetNodes() < 1 || IzArcadeServerGetJvsError()) {
        g_JvsErrNo = 0;
        return 0;
    }
    const AM_JVS_FUNCTION_INFO& f = ctx->node[0].info.function;
    if (f.analog.channels < 4 || f.coin.slots < 2 || f.generalOut.slots < 2 || f.sw.players < 2 ||
        f.sw.switches < 4) {
        g_JvsErrNo = 1;
        return 0;
    }
    // Bytes 3 and 4: coin chute and service type; the game runs one common pool.
    if (ctx->sysCredit.config[3] || ctx->sysCredit.config[4]) {
        g_JvsErrNo = 3;
        return 0;
    }
    return 1;
}

void JvsMgr_SetReqBits(uint32_t mask, uint32_t value)
{
    if (pJvsMgr)
        pJvsMgr->m_ReqBit = (pJvsMgr->m_ReqBit & ~mask) | (value & mask);
}

float JvsMgr_NextLampCount(float counter)
{
    counter += 1.0f;
    if (counter >= float(JVS_LAMP_COUNTER_WRAP))
        counter -= float(JVS_LAMP_COUNTER_WRAP);
    return counter;
}

void OutputPlStartLamp(int p1, int p2)
{
    JvsMgr_SetReqBits(JVS_OUT_START_LAMP_P1, p1 ? JVS_OUT_START_LAMP_P1 : 0);
    JvsMgr_SetReqBits(JVS_OUT_START_LAMP_P2, p2 ? JVS_OUT_START_LAMP_P2 : 0);
}
