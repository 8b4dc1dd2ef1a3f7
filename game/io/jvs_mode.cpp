/*
 * Provides two mode tasks and the factories that start them. A factory builds its task under the
 * host's mode controller, clears the game sounds and hands the task over; after that the task's
 * own per-frame methods do the work. The start-up task carries a step number through the host
 * until it turns negative, then asks for the next mode by region column. The error task waits for
 * its data bank, builds a sprite player once, and from then on advances and draws it.
 */
#include "game/io/jvs_mode.h"

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/startup.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"

int JvsMode_RegionColumn()
{
    if (!bHaveJvs || !pJvsMgr)
        return 0;
    ARCADE_CONTEXT* ctx = pJvsMgr->GetArcadeContext(0);
    if (!ctx)
        return 0;
    uint8_t region = ctx->sysStatic.region;
    return region == 1 || region == 2 ? region : 0;
}

CJvsCon::CJvsCon(MlTask* parent) : MlTask(parent), m_Frame(0), m_Step(0) {}

CJvsCon::~CJvsCon() {}

void CJvsCon::Main()
{
    IJvsGameHost* host = JvsGameHost_Get();
    // Once finished the mode change is under way; the start-up is not stepped again.
    if (host && m_Step >= 0) {
        // The host returns the next step, so this class keeps no sequence of its own. The negative
        // result also closes the block above, so the next mode is requested at most once.
        m_Step = host->PowerOnInitExec(m_Step);
        // A start that the boot program's marker sent to the operator test
        // mode stays in this mode with the test task below this one.
        if (m_Step < 0 && !AppStartBootTestMode(this))
            host->SetNextMode(host->GetTableNextMode(host->GetCurrentMode(), JvsMode_RegionColumn()));
    }
    m_Frame++;
}

CJvsErr::CJvsErr(MlTask* parent)
    : MlTask(parent), m_Time(0.0f), m_Ready(0), m_pScene(nullptr), m_pCrops(nullptr), m_pTexList(nullptr)
{
}

CJvsErr::~CJvsErr()
{
    // The player is a member and is destroyed after this body, so it must let go of the scene and
    // crops before they are deleted.
    m_Player.SetScene(nullptr);
    m_Player.SetTexCrops(nullptr);
    delete m_pScene;
    delete m_pCrops;
}

int CJvsErr::ChooseAnimBank(int errNo, int aspectClass)
{
    int bank;
    switch (errNo) {
    case 0:
        bank = 0;
        break;
    case 1:
        bank = 1;
        break;
    case 3:
        bank = 3;
        break;
    default:
        bank = 4;
        break;
    }
    // Bank 3 has no second form and passes through. Pre gives -1 when there is no config manager,
    // which lands here too: error 2 gives bank 4, then 8.
    if (aspectClass != 2 && aspectClass != 4) {
        if (bank == 0)
            bank = 5;
        else if (bank == 1)
            bank = 6;
        else if (bank == 4)
            bank = 8;
    }
    return bank;
}

void CJvsErr::Pre()
{
    // NewJVS_ERR only requests the bank, so this is tried again until the load is done. Until then
    // m_Ready stays 0 and Main and Draw do nothing.
    if (m_Ready || !DataMgr_IsLoadDataBank(JVS_ERR_BANK))
        return;
    m_pScene = CsNewScene(JVS_ERR_BANK, JVS_ERR_ENTRY_SCENE);
    m_pCrops = CsNewCrops(JVS_ERR_BANK, JVS_ERR_ENTRY_CROPS, JVS_ERR_ENTRY_TEXLIST);
    m_pTexList = DataMgr_GetDataAs(JVS_ERR_BANK, JVS_ERR_ENTRY_TEXLIST, DATA_KIND_HTEX);
    m_Player.Initialize(m_pCrops, m_pScene, 1, 1.0f, JVS_ERR_PRIORITY);
    m_Player.SetFrame(0.0f);
    m_Player.SetAnimBankNo(ChooseAnimBank(g_JvsErrNo, pConfigMgr ? pConfigMgr->aspectClass : -1));
    m_Player.CalcScene(false);
    m_Ready = 1;
}

void CJvsErr::Main()
{
    if (!m_Ready)
        return;
    float scale = FrameRateMgr_GetScale();
    m_Player.NextFrame(scale);
    m_Player.CalcScene(false);
    m_Time += scale;
}

// The error picture in render layer 16, placed like the interface's other
// 2-D screens.
void CJvsErr::Draw()
{
    if (!m_Ready || !Hud_SetLayer(JVS_ERR_LAYER))
        return;
    CsDrawLayout(&m_Player, 0.0f, 0.0f);
}

void NewJVS_CON()
{
    IJvsGameHost* host = JvsGameHost_Get();
    // Checked before the allocation, so a missing controller leaves no task without a parent.
    if (!host || !host->GetModeCtrlTask())
        return;
    CJvsCon* task = new CJvsCon(host->GetModeCtrlTask());
    host->ClearGameSounds();
    host->SetModeTask(task);
}

void NewJVS_ERR()
{
    IJvsGameHost* host = JvsGameHost_Get();
    if (!host || !host->GetModeCtrlTask())
        return;
    CJvsErr* task = new CJvsErr(host->GetModeCtrlTask());
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(JVS_ERR_BANK, 0, 0);
    host->ClearGameSounds();
    host->SetModeTask(task);
}
