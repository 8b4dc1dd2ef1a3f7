/*
 * Runs the program's top-level modes as a state machine over a table of factories, durations and
 * successors. SetNextMode only records a request; Pre carries it out, first killing the old mode's
 * task and freeing its data, then on its next pass entering the new mode through its factory. Post
 * counts frames and requests the successor of a timed mode, while Main watches the guns for a key
 * sequence outside the game. The factories create screens through g_ModeCtrlHooks and leave them
 * in m_pModeTask, which Pre uses to tell the two passes apart. SetEnv ties cameras, screens,
 * lights and uniforms to the render layers.
 */
#include "game/app/mode_ctrl.h"

#include <cstdio>
#include <cstring>

#include "game/app/app_call.h"
#include "game/app/app_clock.h"
#include "game/app/app_garbage.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/my_app.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/app/startup.h"
#include "game/app/game_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"
#include "game/io/jvs_mode.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "game/screens/advertise.h"
#include "game/screens/demo.h"
#include "game/screens/ranking.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "game/screens/tutorial.h"
#include "game/stage/bg_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_dprint.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "system/iz_error.h"
#include "varenholt/bootmark/vh_bootmark.h"

CModeCtrl* ModeCtrl = nullptr;
// Counts the changes that tore down a mode task; it selects the corner of the interface offset in
// Pre.
int32_t scoff = 0;
// The last 16 keys, newest at the end. A full buffer has no terminating zero, so it is not a C
// string.
char g_TipBuf[16] = {};
// 1 while the next key may be recorded; it drops to 0 on a key and returns to 1 once all are
// released.
int32_t g_TipInputFlag = 1;
// 1 once the sequence has been entered; Main then ignores the keys until InitTips clears it.
int32_t g_TipFlag = 0;
constexpr ModeCtrlHooks ModeCtrlHooksReal = {
    .newAdvertise = new_Advertise,
    .newTitle = new_Title,
    .newRatingScreen = new_RatingScreen,
    .newTutorial = new_Tutorial,
    .newDemo = new_Demo,
    .newRanking = new_Ranking,
    .newWarnDisp = new_WarnDisp,
    .newLogoScreen = new_LogoScreen,
    .newGameMgr = GameMgr_New,
    .getLayer = modectrl_link::getLayer,
    .setUIEnvOffset = EnvMgr_SetUIEnvOffset,
    .getGameUI = modectrl_link::getGameUI,
};
// A writable copy of the real hooks, set at compile time, so static constructors can already use
// it. A null factory here yields a mode without a task.
constinit ModeCtrlHooks g_ModeCtrlHooks = ModeCtrlHooksReal;

namespace {

// T is a trigger and S a sub-weapon key: three triggers, one sub-weapon, three triggers.
const char TIPS_SEQUENCE[] = "TTTSTTT";
enum { TIPS_LENGTH = 7, TIPS_BUF_SIZE = 16 };

enum {
    RENDER_LAYER_NUM = 25,
    LAYER_2D_SCENE = 14,
    LAYER_MODEL_FIRST = 15,
    LAYER_MODEL_LAST = 21,
    LAYER_SHARED_CAMERA_LAST = 22,
    CAMERA_2D_SCENE = 14,
    CAMERA_MODEL = 15,
    USER_UNIFORM_NUM = 4,
    BANK_SE_TITLE = 206,
    BANK_TITLE = 308,
    BANK_LOGO = 111,
    MOVIE_TITLE = 89,
    PANEL_MODE_ATTRACT = 20,
    PEDAL_MODE_ATTRACT = 5,
};

// Camera (and screen) of render layers 0 to 22.
int _layerCamera(int layer) {
    // Layers 0 to 14 have a camera each, while 15 to 22 share one, so moving the shared camera
    // moves all of those.
    if (layer <= 6) {
        return layer;
    }
    if (layer <= 9) {
        return layer + 4;  // 7-9 use 11-13
    }
    if (layer <= 13) {
        return layer - 3;  // 10-13 use 7-10
    }
    if (layer == LAYER_2D_SCENE) {
        return CAMERA_2D_SCENE;
    }
    return CAMERA_MODEL;  // 15-22
}

// Null when there is no hook or no such layer, so callers test the result.
HyEnv* _layer(int layer) { return g_ModeCtrlHooks.getLayer ? g_ModeCtrlHooks.getLayer(layer) : nullptr; }

void _setColor(KfColorNNGL* c, float r, float g, float b, float a) {
    c->r = r;
    c->g = g;
    c->b = b;
    c->a = a;
}

void _poseSceneCamera(int number) {
    HyCamera* camera = g_CamMgr ? g_CamMgr->GetCamera(number) : nullptr;
    if (camera == nullptr) {
        return;
    }
    camera->SetPosition(0.0f, 0.0f, 200.0f);
    camera->SetTarget(0.0f, 0.0f, 0.0f);
    camera->SetUpVector(0.0f, 1.0f, 0.0f);
    camera->SetNNFovy(0x1FFF);
    camera->SetRoll(0);
}

// A parallel light's direction: (x, y, z) normalised.
void _setDirection(KfVectorNNGL* d, float x, float y, float z) {
    // (0.3, 0.3, 0.3) becomes about 0.577 on each axis, so the inputs set only the direction, not
    // the strength.
    NNS_VEC3 v = {x, y, z};
    nnNormalizeVector(&v, &v);
    d->x = v.x;
    d->y = v.y;
    d->z = v.z;
    d->w = 0.0f;
}

void _setUserUniform(HyUserUniform* u, float x, float y, float z, float w) {
    u->kind = 0;
    u->v[0] = x;
    u->v[1] = y;
    u->v[2] = z;
    u->v[3] = w;
}

void _killWithFamily(MlTask* task) {
    if (task) {
        task->KillFamily();
        task->Kill();
    }
}

// Creates a mode screen through its hook and makes it the mode task.
void _newModeTask(const char* name, MlTask* (*factory)(MlTask*)) {
    if (ModeCtrl == nullptr) {
        return;
    }
    // The old pointer is overwritten without a kill, so a factory may run only after Pre has torn
    // the previous task down. If no task is made, the null lets the next change skip the teardown
    // pass.
    MlTask* task = AppCall(name) && factory ? factory(ModeCtrl) : nullptr;
    ModeCtrl->m_pModeTask = task;
}

// The lamp patterns of the logo, rating and title screens.
void _setAttractLamps() {
    if (CPanelMgr::m_pPanelMgr) {
        CPanelMgr::ChangeMode(PANEL_MODE_ATTRACT);
    }
    if (CPedalLampMgr::m_pPedalLampMgr) {
        CPedalLampMgr::ChangeMode(PEDAL_MODE_ATTRACT);
    }
}

void _reqBank(int bank) {
    char name[48];
    // The bank number is part of the name, so AppCall can tell the loads apart. The longest int
    // still fits: 30 characters, 11 for the number and the terminator.
    std::snprintf(name, sizeof(name), "CJobManager::ReqEntryDataBank:%d", bank);
    if (AppCall(name) && g_pJobMgr) {
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
    }
}

// What the cabinet's mode tasks ask of the controller.
class ModeCtrlHost : public IJvsGameHost {
public:
    MlTask* GetModeCtrlTask() override { return ModeCtrl; }
    void SetModeTask(MlTask* task) override {
        if (ModeCtrl) {
            ModeCtrl->m_pModeTask = task;
        }
    }
    int GetCurrentMode() override { return ModeCtrl_GetCurrentMode(); }
    int GetTableNextMode(int mode, int column) override {
        // The bound MODE_NUM also keeps the closing row of the table from being read as a mode.
        if (ModeCtrl == nullptr || mode < 0 || mode >= MODE_NUM || column < 0 || column > 2) {
            return -1;
        }
        return ModeCtrl->m_pModeTbl[mode].next[column];
    }
    void SetNextMode(int mode) override {
        if (ModeCtrl) {
            ModeCtrl->SetNextMode(mode);
        }
    }
    int PowerOnInitExec(int step) override { return AppPowerOnInitExec(step); }
    void ClearGameSounds() override { SoundMgr_ClearOnGame(); }
};

ModeCtrlHost s_host;

}  // namespace

// A row's position is its mode number, and the three successors are chosen by region column.
// Column 0 runs logo 10, advertise 1, title 2, tutorial 5, demo 6, ranking 7 and back to 10. Only
// the demo has a duration, so it is the one mode Post advances by time; inserting a row would
// shift every successor number.
const INITFUNCTBL_TYPE MainModeInitFuncTbl[MODE_NUM + 1] = {
    {NewJVS_CON, 0, {9, 10, 10}},
    {NewADVER, 0, {2, 2, 2}},
    {NewTITLE, 0, {5, 3, 5}},
    {NewRATING_AD, 0, {5, 5, 5}},
    {NewRATING_GO, 0, {7, 7, 7}},
    {NewTUTORIAL, 0, {6, 6, 6}},
    {NewDEMO, 1200, {7, 7, 7}},
    {NewRANKING, 0, {10, 10, 10}},
    {NewGAME, 0, {7, 4, 7}},
    {NewWARNING, 0, {10, 10, 10}},
    {NewLOGO, 0, {1, 1, 1}},
    {NewJVS_ERR, 0, {-1, -1, -1}},
    {nullptr, MODE_TABLE_END, {MODE_TABLE_END, MODE_TABLE_END, MODE_TABLE_END}},
};

// ---------------------------------------------------------------------------

CModeCtrl::CModeCtrl(MlTaskSystem* system)
    : MlTask(system),
      m_CurrentMode(0),
      m_NextMode(0),
      m_ChangeRequest(0),
      m_Frame(0),
      m_pModeTbl(MainModeInitFuncTbl),
      m_pModeTask(nullptr),
      m_pLight{} {}

CModeCtrl::~CModeCtrl() {
    // Another controller may have taken the global pointer, and that one is left in place.
    if (ModeCtrl == this) {
        ModeCtrl = nullptr;
    }
    KillFamily();
    Kill();
    m_pModeTask = nullptr;
    // Lights belong to the object manager, which deletes them at a later
    // frame end.
    for (HyLight*& light : m_pLight) {
        if (light) {
            light->Destroy();
            light = nullptr;
        }
    }
}

// Only the pointer to the table is kept, so the table has to outlive the controller and have
// MODE_NUM rows. With the request cleared, no mode is entered, not even mode 0, until SetNextMode
// is called.
void CModeCtrl::Init(const INITFUNCTBL_TYPE* table, int) {
    m_pModeTbl = table;
    m_CurrentMode = 0;
    m_NextMode = 0;
    m_ChangeRequest = 0;
    m_Frame = 0;
}

// The last request before Pre enters the mode wins, even one made between the teardown and the
// entry.
void CModeCtrl::SetNextMode(int mode) {
    m_NextMode = mode;
    m_ChangeRequest = 1;
}

void CModeCtrl::Pre() {
    if (m_CurrentMode != MODE_POWER_ON) {
        // Bit 0 comes from the DIP switches and 0x80 from the system switch, as GetSwSysPress
        // packs them. The rest of this frame still runs.
        if ((GetSwSysPress() & 0x81) && myapp) {
            myapp->_bQuit = 1;
        }
        // The error mode is exempt, because a failing check would otherwise request it again each
        // frame and keep restarting it.
        if (m_CurrentMode != MODE_IO_ERROR) {
            const int valid = AppCall("CheckIoValid") ? CheckIoValid() : AppCallResult("CheckIoValid");
            if (!valid) {
                SetNextMode(MODE_IO_ERROR);
            }
        }
    }
    if (!m_ChangeRequest) {
        return;
    }
    if (AppCall("CreditMgr_SetStartAccept")) {
        CreditMgr_SetStartAccept();
    }
    // First pass: m_ChangeRequest stays set and m_CurrentMode unchanged, so the next Pre finds no
    // task and enters the new mode.
    if (m_pModeTask) {
        m_pModeTask->KillFamily();
        m_pModeTask->Kill();
        m_pModeTask = nullptr;
        // An ordinary change leaves these tasks running; only the I/O error mode takes them down
        // as well.
        if (m_NextMode == MODE_IO_ERROR) {
            _killWithFamily(pSfdMgr);
            _killWithFamily(g_ModeCtrlHooks.getGameUI ? g_ModeCtrlHooks.getGameUI() : nullptr);
            _killWithFamily(pAcrPlayMgr);
            _killWithFamily(g_pTPanelMgr);
            _killWithFamily(g_pTPedalLampMgr);
        }
        if (AppCall("HySystemSetBackColorRGBA")) {
            KfColorNNGL clear;
            _setColor(&clear, 0.0f, 0.0f, 0.0f, 0.0f);
            HySystemSetBackColorRGBA(&clear);
        }
        // A quarter turn per change: the interface layer walks round a
        // 4-pixel square so that nothing burns into the monitor.
        const int angle = int(scoff * 0x4000);
        // With scoff at 0, 1, 2 and 3 the offset is (0, 4), (4, 0), (0, -4) and (-4, 0), then it
        // repeats.
        if (AppCall("EnvMgr_SetUIEnvOffset") && g_ModeCtrlHooks.setUIEnvOffset) {
            g_ModeCtrlHooks.setUIEnvOffset(4.0f * nnSin(angle), 4.0f * nnCos(angle));
        }
        scoff++;
        // The free is queued and then flushed, which blocks until all pending jobs are done, so
        // the group's banks are gone before the new mode asks for its own.
        if (g_pJobMgr) {
            if (AppCall("CJobManager::ReqFreeAllDataBank(3)")) {
                g_pJobMgr->ReqFreeAllDataBank(3);
            }
            if (AppCall("CJobManager::Flush")) {
                g_pJobMgr->Flush();
            }
        }
        IzPrint("modecontrol: ReqFreeAllDataBank\n");
    } else {
        // Second pass: the request is cleared before the factory runs, so a SetNextMode made
        // inside the factory is kept. ModeChangeInit comes after the new number is set, because it
        // prints it, and before the factory, so that it does not silence sounds the new screen
        // starts.
        m_CurrentMode = m_NextMode;
        m_Frame = 0;
        m_ChangeRequest = 0;
        ModeChangeInit();
        // Only rows of the table are entered; a successor of -1 (no next
        // mode) or a bad number leaves the controller without a mode task.
        if (m_CurrentMode >= 0 && m_CurrentMode < MODE_NUM && m_pModeTbl[m_CurrentMode].factory) {
            m_pModeTbl[m_CurrentMode].factory();
        }
    }
    BgMgr_ResetDrawDefaults();
}

void CModeCtrl::Main() {
    if (m_CurrentMode == MODE_GAME || g_TipFlag) {
        return;
    }
    const int key = ModeCtrlTipKey();
    // A key counts once per press: a trigger held for ten frames adds one T, and going from T to S
    // without releasing adds nothing.
    if (key == 0) {
        g_TipInputFlag = 1;
    } else if (g_TipInputFlag) {
        // Source and target overlap by 14 bytes, which memmove allows and memcpy does not.
        std::memmove(g_TipBuf, g_TipBuf + 1, TIPS_BUF_SIZE - 1);
        g_TipBuf[TIPS_BUF_SIZE - 1] = char(key);
        g_TipInputFlag = 0;
    }
    FixTips();
}

void CModeCtrl::Post() {
    // Entry sets the count to 0, so the first Post afterwards makes it 1 and the demo's 1200 is
    // reached in its 1200th Post.
    m_Frame++;
    if (m_CurrentMode < 0 || m_CurrentMode >= MODE_NUM) {
        return;
    }
    const INITFUNCTBL_TYPE& row = m_pModeTbl[m_CurrentMode];
    // Only in the frame the duration is reached, so a request made by the
    // screen or a credit change afterwards is not overridden.
    if (row.duration != 0 && m_Frame == row.duration) {
        SetNextMode(row.next[JvsMode_RegionColumn()]);
    }
}

void CModeCtrl::ModeChangeInit() {
    if (AppCall("SoundMgr_ClearOnGame")) {
        SoundMgr_ClearOnGame();
    }
    if (AppCall("FrameRateMgr_ChangeRate")) {
        FrameRateMgr_ChangeRate(5, 20);
    }
    if (AppCall("HyDPrintSetSize")) {
        HyDPrintSetSize(8);
    }
    if (AppCall("HyDPrintSetColor")) {
        HyDPrintSetColor(0xFFFFFFFFu);
    }
    // Time since power-on, shown as hours, minutes and seconds: 3725 seconds print as 1:02:05.
    const unsigned seconds = unsigned(IzTimerCountToMicro(AppClockGetCount() - g_PowerOnTimer) / 1000000u);
    IzErrorPrint("=== [%d](%d:%02d:%02d) ===", m_CurrentMode, int(seconds / 3600), int(seconds / 60 % 60),
                 int(seconds % 60));
    // The old mode's banks are already freed and the new mode has requested nothing yet, so the
    // compaction falls between the two.
    if (AppCall("AppGarbageCollectionOnce")) {
        AppGarbageCollectionOnce(APP_GC_BUDGET_MODE_CHANGE);
    }
}

void CModeCtrl::SetEnv() {
    // Layers 23 and 24 get no camera or screen here, but the uniform loop at the end does visit
    // them.
    for (int layer = 0; layer <= LAYER_SHARED_CAMERA_LAST; layer++) {
        HyEnv* env = _layer(layer);
        if (env && g_CamMgr) {
            const int camera = _layerCamera(layer);
            env->m_camera = g_CamMgr->GetCamera(camera);
            env->m_screen = g_CamMgr->GetScreen(camera);
        }
    }
    EnvMgr_InitGameScreenMag();

    KfColorNNGL color;
    KfVectorNNGL direction;

    _poseSceneCamera(CAMERA_2D_SCENE);
    if (HyEnv* env = _layer(LAYER_2D_SCENE)) {
        m_pLight[0] = new HyLight();
        _setColor(&color, 0.7f, 0.7f, 0.7f, 1.0f);
        m_pLight[0]->SetLightAmbient(&color);
        m_pLight[1] = new HyLight();
        _setDirection(&direction, 0.3f, 0.3f, 0.3f);
        _setColor(&color, 0.3f, 0.3f, 0.3f, 1.0f);
        m_pLight[1]->SetLightParallel(&direction, &color);
        env->GetBaseLightPack()->_setLightAmbient(m_pLight[0]);
        env->GetBaseLightPack()->_setLight(0, m_pLight[1]);
    }

    _poseSceneCamera(CAMERA_MODEL);
    for (int layer = LAYER_MODEL_FIRST; layer <= LAYER_MODEL_LAST; layer++) {
        HyEnv* env = _layer(layer);
        if (env == nullptr) {
            continue;
        }
        // The first model layer found creates the pair of lights, and the other layers up to 21
        // share it. Layer 22 uses the same camera but is given no lights here.
        if (m_pLight[2] == nullptr) {
            m_pLight[2] = new HyLight();
            _setColor(&color, 0.7f, 0.7f, 0.7f, 1.0f);
            m_pLight[2]->SetLightAmbient(&color);
            m_pLight[3] = new HyLight();
            // 0xD700 is about 302 degrees, which gives a direction of roughly (0, 0.535, 0.845).
            _setDirection(&direction, 0.0f, nnCos(0xD700), -nnSin(0xD700));
            _setColor(&color, 1.0f, 1.0f, 1.0f, 1.0f);
            m_pLight[3]->SetLightParallel(&direction, &color);
        }
        env->GetBaseLightPack()->_setLightAmbient(m_pLight[2]);
        env->GetBaseLightPack()->_setLight(0, m_pLight[3]);
    }

    const SCREEN_SIZE& row = GetCurrentScreenSize();
    for (int layer = 0; layer < RENDER_LAYER_NUM; layer++) {
        HyEnv* env = _layer(layer);
        // This loop has to follow the camera loop, which assigns m_screen; a layer without a
        // screen falls back to the game size of the current screen row.
        HyUserUniform* table = env ? env->GetUserUniformTable() : nullptr;
        if (table == nullptr) {
            continue;
        }
        const int count = env->GetUserUniformCount();
        const float width = env->m_screen ? env->m_screen->GetWidth() : float(row.gameWidth);
        const float height = env->m_screen ? env->m_screen->GetHeight() : float(row.gameHeight);
        const float values[USER_UNIFORM_NUM][4] = {
            {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 4.0f}, {width, height, 0.0f, 0.0f}};
        // A shorter table receives only the values that fit, and entries past the fourth keep
        // theirs.
        for (int i = 0; i < USER_UNIFORM_NUM && i < count; i++) {
            _setUserUniform(&table[i], values[i][0], values[i][1], values[i][2], values[i][3]);
        }
    }
}

// ---------------------------------------------------------------------------

int GetSwSysPress() {
    // Packs three sources into one word: bits 0 and 1 from the DIP switches, 0x80 from the system
    // switch and 0x10000 from a player switch. Without a JVS manager or context nothing counts as
    // pressed.
    ARCADE_CONTEXT* context = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
    if (context == nullptr) {
        return 0;
    }
    int pressed = context->dipsw.pressed & 0x03;
    if (context->node[0].sysSw.pressed & 0x80) {
        pressed |= 0x80;
    }
    if (context->node[0].plSw[0][1].pressed & 0x40) {
        pressed |= 0x10000;
    }
    return pressed;
}

void InitTips() {
    g_TipInputFlag = 1;
    std::memset(g_TipBuf, 0, sizeof(g_TipBuf));
    g_TipFlag = 0;
}

void FixTips() {
    // Only bytes 9 to 15, the newest seven keys, are compared, so wrong keys before the sequence
    // do no harm.
    if (std::memcmp(g_TipBuf + TIPS_BUF_SIZE - TIPS_LENGTH, TIPS_SEQUENCE, TIPS_LENGTH) != 0) {
        return;
    }
    g_TipFlag = 1;
    if (AppCall("SoundMgr_SePlay")) {
        SoundMgr_SePlay(0, 1.0f);
    }
}

int ModeCtrlTipKey() {
    // Either gun will do, and the trigger is tested first, so trigger and sub-weapon held together
    // read as T.
    if (GunMgr_LiveTriggerHeld(0) || GunMgr_LiveTriggerHeld(1)) {
        return 'T';
    }
    if (GunMgr_LiveSubWeaponHeld(0) || GunMgr_LiveSubWeaponHeld(1)) {
        return 'S';
    }
    return 0;
}

int IsLogoModeDone() { return 0; }

int IsWarningModeDone() { return 0; }

void ModeCtrl_InstallHost() {
    // The registered object and functions look ModeCtrl up at each call, so they can be installed
    // before a controller exists and stay usable after it is gone.
    JvsGameHost_Set(&s_host);
    SoundMgr_SetModeSource(ModeCtrl_GetCurrentMode);
    SfdMgr_SetCurrentModeHook(ModeCtrl_GetCurrentMode);
}

// -1 stands for no controller; it matches no row of the table.
int ModeCtrl_GetCurrentMode() { return ModeCtrl ? ModeCtrl->m_CurrentMode : -1; }

// ---------------------------------------------------------------------------
// Mode factories.

void NewADVER() { _newModeTask("new CAdvertise", g_ModeCtrlHooks.newAdvertise); }

void NewTITLE() {
    _newModeTask("new CTitle", g_ModeCtrlHooks.newTitle);
    if (AppCall("SoundMgr_ClearOnGame")) {
        SoundMgr_ClearOnGame();
    }
    _reqBank(BANK_SE_TITLE);
    // The movie manager is among the tasks killed on an I/O error, so it may be absent.
    if (pSfdMgr && AppCall("CSfdMgr::Load")) {
        pSfdMgr->Load(0, MOVIE_TITLE, 0, SFD_TYPE_FULL);
    }
    if (g_pJobMgr) {
        // Word 0 is cleared at once, while the job queued below sets it to 1 only after the loads
        // queued before it have finished. The word therefore tells when the title's banks are
        // done; queueing the signal earlier would raise it too soon.
        g_pJobMgr->SetSignal(0, 0);
    }
    _reqBank(BANK_TITLE);
    if (g_pJobMgr && AppCall("CJobManager::AddJob(signal)")) {
        g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 1 << 16);  // word 0 = 1
    }
    if (AppCall("HySystemSetBackColorRGBA")) {
        KfColorNNGL color;
        _setColor(&color, 0.0f, 0.0f, 0.0f, 0.1f);
        HySystemSetBackColorRGBA(&color);
    }
    _setAttractLamps();
}

void NewRATING_AD() {
    _newModeTask("new CRatingScreen", g_ModeCtrlHooks.newRatingScreen);
    _setAttractLamps();
}

void NewRATING_GO() {
    // The same screen as NewRATING_AD; the two modes differ in their table rows, where this one
    // leads to 7 and the other to 5.
    _newModeTask("new CRatingScreen", g_ModeCtrlHooks.newRatingScreen);
    _setAttractLamps();
}

void NewTUTORIAL() { _newModeTask("new CTutorial", g_ModeCtrlHooks.newTutorial); }

void NewDEMO() { _newModeTask("new CDemo", g_ModeCtrlHooks.newDemo); }

void NewRANKING() {
    if (ModeCtrl == nullptr) {
        return;
    }
    // This hook takes a second argument, so _newModeTask cannot call it; a refused call or missing
    // hook likewise leaves a null task.
    MlTask* task = AppCall("new CRanking") && g_ModeCtrlHooks.newRanking ? g_ModeCtrlHooks.newRanking(ModeCtrl, 0)
                                                                       : nullptr;
    ModeCtrl->m_pModeTask = task;
}

void NewGAME() { _newModeTask("new CGameMgr", g_ModeCtrlHooks.newGameMgr); }

void NewWARNING() {
    _newModeTask("new CWarnDisp", g_ModeCtrlHooks.newWarnDisp);
    // The logo mode follows this one in the table and requests no bank itself, so its bank is
    // loaded one mode ahead.
    _reqBank(BANK_LOGO);
    if (AppCall("SoundMgr_ClearOnGame")) {
        SoundMgr_ClearOnGame();
    }
    // In the table only column 0 of the power-on row leads to this mode; the other columns go
    // straight to the logo, without touching the marker here.
    if (AppCall("touch " BOOT_MARKER_WARNING)) {
        vhBootMarkerTouch(BOOT_MARKER_WARNING);
    }
}

void NewLOGO() {
    _newModeTask("new CLogoScreen", g_ModeCtrlHooks.newLogoScreen);
    _setAttractLamps();
}
