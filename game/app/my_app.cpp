/*
 * Drives the game from start-up through each frame to shut-down. MyApp's overrides are the entry
 * points: Initialize builds the engine, the managers and the task tree, Process advances one
 * frame, EndFrame presents it, and Finalize tears everything down. Almost every outside call first
 * passes its name to AppCall, and a false answer skips the real call, so the sequence can be
 * recorded or replayed without the engine. The work is shared through globals such as
 * g_TaskSystem, ModeCtrl and g_pJobMgr, so the order of the init and exit calls matters. The
 * slower power-on work is spread over frames by AppPowerOnInitExec, which its caller repeats with
 * the step it last returned.
 */
#include "game/app/my_app.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "cabinet/input/iz_pad.h"
#include "game/app/afs_mgr.h"
#include "game/app/app_call.h"
#include "game/app/app_server.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/app/stop_signals.h"
#include "game/app/startup.h"
#include "game/app/std_shader.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "graphics/hy_dprint.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_nn_texture.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "model/System/nnsystem.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"
#include "system/varn/iz_arcade_server.h"
#include "system/varn/iz_thread.h"
#include "toolkit/movie/ml_sfd_system.h"
#include "toolkit/sound/ar_system.h"
#include "toolkit/task/ml_task.h"

// Not set in this file. The destructor clears it, and AppFinishApplication ignores a stop request
// while it is null.
MyApp* myapp = nullptr;
// Owned here: TaskInit creates it and TaskExit deletes it. While it is null, AppMain skips the
// task passes but still runs everything else in the frame.
MlTaskSystem* g_TaskSystem = nullptr;
IzTimerCount g_PowerOnTimer = 0;
// State of AppPowerOnInitExec that must survive between its calls: the countdown and the text
// grid, indexed by the POWER_ON_ constants.
int32_t AppPowerOnInitExecParam[5] = {};

// Initialisation records handed to the engine.
static uint8_t g_izThreadBuf[256];
// Points at the static buffer above, so the storage stays valid for as long as the thread server
// runs.
static IzThreadInitParam g_izThrdSrvInitParam = {g_izThreadBuf, sizeof(g_izThreadBuf)};
static tagArInitParameter g_arInitParam;
static IzKdxInitParameter g_kdxParam = {nullptr, nullptr, 0, 0, 7, {0, 0}, 0};

namespace {

// The file-server devices of the data tree, in the order they are assigned
// and unassigned.
const char* const DEVICES[][2] = {
    {"fsys+", APP_DATA_ROOT},           {"data+", APP_DATA_ROOT "/test/"},  {"afs+", APP_DATA_ROOT "/afs/"},
    {"shader+", APP_DATA_ROOT "/shader/"}, {"bgm+", APP_DATA_ROOT "/bgm/"},
};

const tagFRAMERATE_CONFIG FRAMERATE_START = {0, 1, 5, 20, 5};

// Column 29 centres the 22-character title on the 80-column power-on grid: (80 - 22) / 2 = 29.
enum { RENDER_LAYER_NUM = 25, RENDER_LAYER_INTERFACE = 23, CAMERA_INTERFACE = 16, POWER_ON_TEXT_COLUMN = 29 };

// The periodic services, each named for the recorder.
void _serviceJvs() {
    // AppCall comes before the pointer test, so the name is reported even when there is no
    // manager. Most guarded calls below keep this order.
    if (AppCall("CJvsMgr::ExecServer") && pJvsMgr) {
        pJvsMgr->ExecServer();
    }
}

void _serviceConfig() {
    if (AppCall("ConfigMgr_ExecServer")) {
        ConfigMgr_ExecServer();
    }
}

void _serviceCredit() {
    if (AppCall("CreditMgr_ExecServer")) {
        CreditMgr_ExecServer();
    }
}

void _serviceSound() {
    if (AppCall("CSoundMgr::ExecServer")) {
        SoundMgr_ExecServer();
    }
}

// Creates one long-lived child task of parent through its factory, or returns null when AppCall
// declines. The template lets factories that return different task classes share this path.
template <typename Task>
MlTask* _newPermanent(const char* name, Task* (*factory)(MlTask*), MlTask* parent) {
    if (AppCall(name)) {
        return factory(parent);
    }
    return nullptr;
}

// Prints one power-on line at (x, y) and names it for the recorder.
void _powerOnPrint(int x, int y, const char* text) {
    char name[64];
    // A text too long for the buffer is cut only in the recorded name; the screen gets all of it.
    std::snprintf(name, sizeof(name), "KfPrint:%s", text);
    if (AppCall(name)) {
        // The text goes through "%s", so a percent sign in it is printed and not read as a format.
        KfPrint(x, y, "%s", text);
    }
}

// Requests every resident bank not yet loaded, group by group in bank
// order, then waits until all are in.
void _loadResidentBanks() {
    const int32_t groups[] = {DATA_BANK_GROUP_RESIDENT0, DATA_BANK_GROUP_RESIDENT1, DATA_BANK_GROUP_RESIDENT2};
    // The groups form the outer loop, so group order wins over bank order: bank 9 of the first
    // group is requested before bank 2 of the second.
    for (int32_t group : groups) {
        for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
            const DATABANKTYPE& row = DataBankTypeTable[bank];
            // Banks already loaded are passed over, so calling this again requests only what is
            // still absent.
            if (row.group != group || DataMgr_IsLoadDataBank(bank)) {
                continue;
            }
            char name[48];
            std::snprintf(name, sizeof(name), "CJobManager::ReqEntryDataBank:%d", bank);
            if (AppCall(name) && g_pJobMgr) {
                g_pJobMgr->ReqEntryDataBank(bank, 0, row.bufferFlag);
            }
        }
    }
    // One flush after all the requests. This blocks the calling frame until the banks are in.
    if (AppCall("CJobManager::Flush") && g_pJobMgr) {
        g_pJobMgr->Flush();
    }
}

}  // namespace

// ---------------------------------------------------------------------------

MyApp::MyApp(char* title, int width, int height, int displayWidth, int displayHeight, int frameRate, int argc,
             char** argv)
    : RavurApplication(title, width, height, displayWidth, displayHeight, frameRate, argc, argv) {
    m_screenSwitchRequest = 0;
    m_screenFlag = 1;
}

MyApp::~MyApp() {
    // Only the registered instance clears the global, so destroying another MyApp leaves the
    // pointer intact.
    if (myapp == this) {
        myapp = nullptr;
    }
}

bool MyApp::Initialize() {
    IzPrint("MyApp::Initialize()\n");
    if (AppCall("RavurApplication::Initialize")) {
        RavurApplication::Initialize();
    }
    // Must follow the base class's Initialize, since _window is handed on from here to the sound
    // and graphics set-up.
    UserInit(_window);
    return true;
}

// One frame's work: clear the buffers, run the tasks and render, then serve the background
// systems. The swap waits for EndFrame.
bool MyApp::Process() {
    if (AppCall("glClear")) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    AppMain();
    AppExecServerRounds();
    if (AppCall("RavurApplication::Process")) {
        RavurApplication::Process();
    }
    return true;
}

bool MyApp::Finalize() {
    IzPrint("MyApp::Finalize()\n");
    // The game lets go of its resources first, while the base class's window and graphics are
    // still up.
    UserExit();
    if (AppCall("RavurApplication::Finalize")) {
        RavurApplication::Finalize();
    }
    return true;
}

bool MyApp::BeginFrame() {
    if (AppCall("RavurApplication::BeginFrame")) {
        return RavurApplication::BeginFrame();
    }
    return true;
}

// Finishes and presents the frame. The result is the base class's, or true when that call is
// skipped; none of the later steps changes it.
bool MyApp::EndFrame() {
    bool result = true;
    if (AppCall("VadevApplication::EndFrame")) {
        result = VadevApplication::EndFrame();
    }
    // Board traffic needs both flags: bHaveJvs for a board being there and bEnableJvs for its use
    // being switched on. The output request goes ahead of the server run in the same frame.
    if (bHaveJvs && bEnableJvs) {
        if (AppCall("CJvsMgr::JvspReqGeneralOutput1") && pJvsMgr) {
            pJvsMgr->JvspReqGeneralOutput1();
        }
        if (AppCall("IzArcadeServerExecute")) {
            IzArcadeServerExecute();
        }
    }
    if (AppCall("HySystemEndFrame")) {
        HySystemEndFrame();
    }
    if (AppCall("glXSwapBuffers")) {
        glXSwapBuffers(reinterpret_cast<Display*>(_pDisplay), _window);
    }
    // Runs after the swap, so the frame has already been handed to the display when the rate
    // manager acts.
    if (AppCall("CFrameRateMgr::Exec") && pFrameRateMgr) {
        pFrameRateMgr->Exec();
    }
    if (bHaveJvs && bEnableJvs && AppCall("IzArcadeServerIdleExecute")) {
        IzArcadeServerIdleExecute();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Start-up.

void UserInit(unsigned long window) {
    InitVizuza(window);
    NNInit();
    if (AppCall("IzTimerInitialize")) {
        IzTimerInitialize(nullptr);
    }
    if (AppCall("IzTimerClear")) {
        IzTimerClear();
    }
    AppInit();
    // SIGINT and SIGTERM come to AppFinishApplication through the stop
    // signals' own thread (stop_signals.h); no handler is installed.
    if (AppCall("AppStopSignalsTake(SIGINT)")) {
        AppStopSignalsTake(SIGINT, AppFinishApplication);
    }
    if (AppCall("AppStopSignalsTake(SIGTERM)")) {
        AppStopSignalsTake(SIGTERM, AppFinishApplication);
    }
    // The default action of SIGHUP ends the process, so ignoring it keeps the game running when
    // its terminal closes.
    if (AppCall("signal(SIGHUP)")) {
        signal(SIGHUP, SIG_IGN);
    }
    IzLogPrint("InitDeviceObjects\n");
}

// Brings up the engine layers from the bottom: heap, threads, sound and file system, then the
// managers for animation, layers and cameras. ExitVizuza takes them down from the camera end.
void InitVizuza(unsigned long window) {
    if (AppCall("IzHeapSetGlobal")) {
        IzHeapSetGlobal(nullptr);
    }
    if (AppCall("IzThreadServerInitialize")) {
        IzThreadServerInitialize(&g_izThrdSrvInitParam);
    }
    // Zeroed first, so every field not set below is 0.
    std::memset(&g_arInitParam, 0, sizeof(g_arInitParam));
    g_arInitParam.reserved0 = 0;
    g_arInitParam.portCount = 3;
    // An X window id fits in 32 bits, so the narrowing cast loses nothing.
    g_arInitParam.userWord = uint32_t(window);
    g_arInitParam.reserved1 = 0;
    g_arInitParam.se.maxPackages = 4;
    g_arInitParam.se.unitCount = 16;
    g_arInitParam.se.heapWorkSize = 256;
    g_arInitParam.se.systemAllocator = 1;
    // Sound start-up is split in two, and the Kdx system is initialised between the halves. Keep
    // these three calls in this order.
    if (AppCall("ArSystemInitBegin")) {
        ArSystemInitBegin(&g_arInitParam);
    }
    if (AppCall("IzKdxSystemInit")) {
        IzKdxSystemInit(&g_kdxParam, 1);
    }
    if (AppCall("ArSystemInitEnd")) {
        ArSystemInitEnd();
    }
    if (AppCall("AcvMgrInit")) {
        AcvMgrInit();
    }
    if (AppCall("EnvMgrInit")) {
        EnvMgrInit();
    }
    if (AppCall("CamMgrInit")) {
        CamMgrInit();
    }
    // The 2-D interface layer takes camera and screen 16; the other layers
    // are bound by the mode controller.
    HyEnv* interfaceLayer = g_ModeCtrlHooks.getLayer ? g_ModeCtrlHooks.getLayer(RENDER_LAYER_INTERFACE) : nullptr;
    if (AppCall("BindInterfaceLayer") && interfaceLayer && g_CamMgr) {
        interfaceLayer->m_camera = g_CamMgr->GetCamera(CAMERA_INTERFACE);
        interfaceLayer->m_screen = g_CamMgr->GetScreen(CAMERA_INTERFACE);
    }
}

// Uses the game's own picture size, not the window size, which can differ in the same table row.
void NNInit() {
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    const NNS_SCREEN_CONFIG config = {int32_t(row.gameWidth), int32_t(row.gameHeight)};
    if (AppCall("nnConfigureSystemGL")) {
        nnConfigureSystemGL(&config);
    }
}

int AppInit() {
    AppSetPeriodicService(APP_SERVICE_JVS, _serviceJvs);
    AppSetPeriodicService(APP_SERVICE_CONFIG, _serviceConfig);
    AppSetPeriodicService(APP_SERVICE_CREDIT, _serviceCredit);

    const SCREEN_SIZE& row = GetCurrentScreenSize();
    if (AppCall("nnSetScreenFocusScale")) {
        // Scales the focus by how far the picture departs from 4:3. 640x480 gives 1.0; 1280x720
        // gives 720 / 480 * 640 / 1280 = 0.75.
        nnSetScreenFocusScale(float(row.gameHeight) / 480.0f * 640.0f / float(row.gameWidth));
    }
    // The prefixes must be assigned before the managers below start, as those open their files
    // through them.
    for (const auto& device : DEVICES) {
        char name[48];
        std::snprintf(name, sizeof(name), "IzFileServerAssign:%s", device[0]);
        if (AppCall(name)) {
            IzFileServerAssign(device[0], 1, device[1], 1);
        }
    }
    if (AppCall("PadInit")) {
        PadInit();
    }
    if (AppCall("AfsMgr_Init")) {
        AfsMgr_Init();
    }
    if (AppCall("JobMgr_Init")) {
        JobMgr_Init();
    }
    if (AppCall("DataMgr_Init")) {
        DataMgr_Init();
    }
    if (AppCall("CPauseMgr::Init")) {
        g_CPauseMgr.Init();
    }
    if (AppCall("NNInitStandardShader")) {
        NNInitStandardShader();
    }
    // Has to run before our own sound service is set, or it would put its own entry back in that
    // slot.
    if (AppCall("SoundMgr_Init")) {
        SoundMgr_Init();
    }
    // The sound manager installs its own service; ours names it for the
    // recorder and runs the same entry.
    AppSetPeriodicService(APP_SERVICE_SOUND, _serviceSound);
    if (AppCall("MlSfdSystemSetup")) {
        MlSfdSystemSetup(60.0f, 1);
    }
    if (AppCall("FrameRateMgr_Init")) {
        FrameRateMgr_Init(&FRAMERATE_START);
    }
    // Without a task system start-up stops here and returns 0, and g_PowerOnTimer keeps its
    // initial 0.
    if (!TaskInit()) {
        return 0;
    }
    InitPowerOnTimer();
    return 1;
}

int TaskInit() {
    g_TaskSystem = AppCall("new MlTaskSystem") ? new MlTaskSystem() : nullptr;
    if (g_TaskSystem == nullptr) {
        return 0;
    }
    NewMainMode(g_TaskSystem);
    return 1;
}

// Builds the task tree: the mode controller as root, the permanent managers as its children, then
// the first mode. Being children, the managers die with the controller, whose destructor kills
// them.
void NewMainMode(MlTaskSystem* system) {
    // The answer is ignored on purpose: all that follows needs a controller, so it is created even
    // when calls are only being recorded.
    AppCall("new CModeCtrl");
    CModeCtrl* ctrl = new CModeCtrl(system);
    // Published before any child or mode is created, because the mode factories take no arguments
    // and must find their parent through this global.
    ModeCtrl = ctrl;
    ctrl->m_pModeTask = nullptr;
    // Stores the mode table, which the factory call at the end of this function reads.
    ctrl->Init(MainModeInitFuncTbl, 0);
    ModeCtrl_InstallHost();

    _newPermanent("new_CreditMgr", CreditMgr_NewTask, ctrl);
    if (AppCall("new_GunMgr")) {
        new_GunMgr(ctrl);
    }
    _newPermanent("new_GameUI", new_GameUI, ctrl);
    _newPermanent("new_GameInput", GameInput_NewTask, ctrl);
    _newPermanent("new_AcrPlayMgr", new_AcrPlayMgr, ctrl);
    if (AppCall("new_SfdMgr")) {
        new_SfdMgr(ctrl);
    }
    if (AppCall("new_PanelMgr")) {
        new_PanelMgr(ctrl);
    }
    if (AppCall("new_PedalLampMgr")) {
        new_PedalLampMgr(ctrl);
    }
    if (AppCall("CModeCtrl::SetEnv")) {
        ctrl->SetEnv();
    }
    if (AppCall("HySystemSetBackColor")) {
        KfColorNNGL black;
        black.r = 0.0f;
        black.g = 0.0f;
        black.b = 0.0f;
        black.a = 1.0f;
        HySystemSetBackColor(&black);
    }
    if (AppCall("ClearGunDemoFlag")) {
        GunMgr_ClearDemoFlag();
    }
    // Starts row 0, the power-on mode, directly instead of through a mode change. It comes last so
    // that the managers, layers and cameras it may use already exist.
    if (AppCall("ModeFactory:0") && ctrl->m_pModeTbl[0].factory) {
        ctrl->m_pModeTbl[0].factory();
    }
}

void InitPowerOnTimer() {
    // Only reported; the count is read either way.
    AppCall("InitPowerOnTimer");
    g_PowerOnTimer = IzTimerGetCount();
}

// ---------------------------------------------------------------------------
// One frame.

void AppMain() {
    if (AppCall("PadUpdate")) {
        PadUpdate();
    }
    if (AppCall("CPauseMgr::Main")) {
        g_CPauseMgr.Main();
    }
    for (int layer = 0; layer < RENDER_LAYER_NUM; layer++) {
        if (AppCall("CEnvMgr::SetSpkCamera") && g_EnvMgr) {
            g_EnvMgr->SetSpkCamera(layer);
        }
    }
    if (g_TaskSystem) {
        if (AppCall("MlTaskSystem::ExecPre")) {
            g_TaskSystem->ExecPre();
        }
        if (AppCall("MlTaskSystem::ExecMain")) {
            g_TaskSystem->ExecMain();
        }
        if (AppCall("MlTaskSystem::ExecDraw")) {
            g_TaskSystem->ExecDraw();
        }
    }
    if (AppCall("MlSfdSystemServer")) {
        MlSfdSystemServer();
    }
    // A single call with -1 in place of a layer number, unlike the per-layer camera loop above.
    if (AppCall("CEnvMgr::RenderEnv") && g_EnvMgr) {
        g_EnvMgr->RenderEnv(-1);
    }
    if (g_TaskSystem) {
        if (AppCall("MlTaskSystem::ExecPost")) {
            g_TaskSystem->ExecPost();
        }
        if (AppCall("MlTaskSystem::ExecCleanUp")) {
            g_TaskSystem->ExecCleanUp();
        }
    }
    // Rendering the layers can leave another viewport behind, so the full game picture is set
    // again.
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    if (AppCall("glViewport")) {
        glViewport(0, 0, GLsizei(row.gameWidth), GLsizei(row.gameHeight));
    }
    if (AppCall("HyNnObjectSetDrawType")) {
        HyNnObjectSetDrawType(0xFFFFFFFFu, 768);
    }
    // One DoAJob call per frame keeps loading in the background; only the Flush calls wait for the
    // queue.
    if (AppCall("CJobManager::DoAJob") && g_pJobMgr) {
        g_pJobMgr->DoAJob();
    }
    if (AppCall("HyNnExecBuild1Shader")) {
        HyNnExecBuild1Shader();
    }
}

void AppExecServerRounds() {
    // At least one round is run: a value of 3 gives 4 rounds, while 0 or a negative value gives 1.
    const int rounds = 1 + (ExtraServerExecTimes > 0 ? ExtraServerExecTimes : 0);
    for (int round = 0; round < rounds; round++) {
        if (AppCall("HyTextureSystemServerExecute")) {
            HyTextureSystemServerExecute();
        }
        if (AppCall("IzFileServerExecute")) {
            IzFileServerExecute();
        }
        if (AppCall("IzKdxSystemExecute")) {
            IzKdxSystemExecute();
        }
        if (AppCall("ArServerExecute")) {
            ArServerExecute();
        }
        // Checked in every round, so extra rounds also give the JVS, config, credit and sound
        // services more chances to run.
        AppCheckPeriodicServices();
    }
}

// ---------------------------------------------------------------------------
// Power-on initialisation.

int AppPowerOnInitExec(int step) {
    int32_t* param = AppPowerOnInitExecParam;
    // Stays 0 except while shaders are being built.
    int progress = 0;
    int result = step;
    bool done = false;

    if (result == 0) {
        // Decremented in this same call, 2 to 1, so the first call stops at step 1. The second
        // call reaches 0 and moves on, which puts the text on screen once before step 2 is tried.
        param[POWER_ON_COUNTDOWN] = 2;
        param[POWER_ON_COLUMNS] = 80;
        // A character cell is the screen divided by the grid. 1360x768 with 24 rows gives 17x32
        // pixels; 640x480 with 30 rows gives 8x16.
        param[POWER_ON_ROWS] = pConfigMgr && pConfigMgr->aspectClass == 1 ? 30 : 24;
        const SCREEN_SIZE& row = GetCurrentScreenSize();
        // The configured screen size wins; the table's window size serves only when there is no
        // config manager.
        const unsigned width = pConfigMgr ? pConfigMgr->screenWidth : row.windowWidth;
        const unsigned height = pConfigMgr ? pConfigMgr->screenHeight : row.windowHeight;
        param[POWER_ON_CHAR_WIDTH] = int32_t(width / 80);
        param[POWER_ON_CHAR_HEIGHT] = int32_t(height / unsigned(param[POWER_ON_ROWS]));
        if (AppCall("HyDPrintSetWidth")) {
            HyDPrintSetWidth(param[POWER_ON_CHAR_WIDTH]);
        }
        if (AppCall("HyDPrintSetHeight")) {
            HyDPrintSetHeight(param[POWER_ON_CHAR_HEIGHT]);
        }
        if (AppCall("HyDPrintSetColor")) {
            HyDPrintSetColor(0xFFFFFFFFu);
        }
        if (bHaveJvs && AppCall("IzArcadeServerInitialize")) {
            IzArcadeServerInitialize();
        }
        result = 1;
    }
    if (result == 1 && !done) {
        param[POWER_ON_COUNTDOWN]--;
        if (param[POWER_ON_COUNTDOWN] > 0) {
            done = true;
        } else {
            result = 2;
        }
    }
    if (result == 2 && !done) {
        // With a board fitted, the step repeats each frame until its start check passes. Without
        // one the check is never called. When AppCall declines, the recorded result stands in for
        // the board's answer.
        if (bHaveJvs && !(AppCall("JvsMgr_CheckStart") ? JvsMgr_CheckStart() : AppCallResult("JvsMgr_CheckStart"))) {
            done = true;
        } else {
            // Reached once, on the call that leaves step 2, so the device start and the voice
            // archive load are not repeated.
            if (AppCall("CConfigMgr::DeviceStart") && pConfigMgr) {
                pConfigMgr->DeviceStart();
            }
            if (AppCall("SoundMgr_LoadVoiceAfs")) {
                SoundMgr_LoadVoiceAfs();
            }
            result = 3;
        }
    }
    if (result == 3 && !done) {
        tagSHADER_INITIAL_BUILD_STATUS status = {};
        if (AppCall("InitialShaderBuildGetStatus")) {
            InitialShaderBuildGetStatus(&status);
        } else {
            status.ready = AppCallResult("InitialShaderBuildGetStatus");
            // The replayed result is a whole number in thousandths: 375 becomes 0.375.
            status.fraction = float(AppCallResult("InitialShaderBuildGetStatus.permille")) / 1000.0f;
        }
        if (!status.ready) {
            // Each call gives the build one turn and stays in step 3. The progress shown comes
            // from the status read before that turn, cut to a whole percent: 0.375 shows as 37.
            if (AppCall("InitialShaderBuildExecServer")) {
                InitialShaderBuildExecServer();
            }
            progress = int(status.fraction * 100.0f);
        } else {
            // These two managers are created only once the initial shaders are ready, and join the
            // controller's other permanent children.
            _newPermanent("new_GlareMgr", new_GlareMgr, ModeCtrl);
            _newPermanent("new_PEffectMgr", new_PEffectMgr, ModeCtrl);
            if (AppCall("HyNnSetTexMapDefaultTriLinear")) {
                HyNnSetTexMapDefaultTriLinear(0);
            }
            // Waits for all resident banks within this call, so the mode that follows finds them
            // loaded.
            _loadResidentBanks();
            result = -1;
        }
    }

    const int cw = param[POWER_ON_CHAR_WIDTH];
    const int ch = param[POWER_ON_CHAR_HEIGHT];
    const int x = cw * POWER_ON_TEXT_COLUMN;
    // Two rows above the middle. With 24 rows of 32 pixels, y is (12 - 2) * 32 = 320, and the
    // progress line two rows lower is at 384.
    const int y = (param[POWER_ON_ROWS] / 2 - 2) * ch;
    char line[32];
    _powerOnPrint(x, y, "SYSTEM INITIALIZING...");
    std::snprintf(line, sizeof(line), "PROGRESS...%d/100", progress);
    _powerOnPrint(x, y + 2 * ch, line);
    return result;
}

// ---------------------------------------------------------------------------
// Shut-down.

void UserExit() {
    // The managers go before the engine layers they stand on, the reverse of UserInit.
    AppExit();
    ExitVizuza();
}

// Ends the task tree. The controller is killed before its system is deleted, and both globals are
// cleared even when AppCall skips the real calls, so later code sees no stale pointer.
int TaskExit() {
    if (ModeCtrl && AppCall("CModeCtrl::Kill")) {
        ModeCtrl->Kill();
    }
    ModeCtrl = nullptr;
    if (AppCall("delete MlTaskSystem")) {
        // Deleting null does nothing, so this also holds when TaskInit never made a system.
        delete g_TaskSystem;
    }
    g_TaskSystem = nullptr;
    return 1;
}

int AppExit() {
    // Tasks go first, since they may still be using the data banks, shaders and sounds released
    // below.
    TaskExit();
    // Here the pointer is tested outside AppCall, so without a job manager none of these names is
    // reported.
    if (g_pJobMgr) {
        if (AppCall("CJobManager::ReqFreeAllDataBank")) {
            // The release is only requested here; the flushes carry it out, and they must come
            // before the data and job managers finish.
            g_pJobMgr->ReqFreeAllDataBank();
        }
        if (AppCall("CJobManager::Flush")) {
            g_pJobMgr->Flush();
        }
        if (AppCall("CJobManager::Flush")) {
            g_pJobMgr->Flush();
        }
    }
    if (AppCall("HyNnReleaseStandardShaderSource")) {
        HyNnReleaseStandardShaderSource();
    }
    if (AppCall("ReleaseStdShaderSpk")) {
        ReleaseStdShaderSpk();
    }
    if (AppCall("HyNnShaderRelease")) {
        HyNnShaderRelease();
    }
    if (AppCall("HyNnSetBuildShaderSynchMode")) {
        HyNnSetBuildShaderSynchMode(0);
    }
    if (AppCall("SfdMgr_DeleteYuvProgram")) {
        SfdMgr_DeleteYuvProgram();
    }
    if (AppCall("DataMgr_Finish")) {
        DataMgr_Finish();
    }
    if (AppCall("JobMgr_Finish")) {
        JobMgr_Finish();
    }
    if (AppCall("MlSfdSystemFinish")) {
        MlSfdSystemFinish();
    }
    if (AppCall("SoundMgr_Finish")) {
        SoundMgr_Finish();
    }
    if (AppCall("FrameRateMgr_Finish")) {
        FrameRateMgr_Finish();
    }
    if (AppCall("AfsMgr_Finish")) {
        AfsMgr_Finish();
    }
    if (AppCall("IzPadServerUnassignKey")) {
        IzPadServerUnassignKey();
    }
    // Unassigned only after the managers that read through these prefixes have finished.
    for (const auto& device : DEVICES) {
        char name[48];
        std::snprintf(name, sizeof(name), "IzFileServerUnassign:%s", device[0]);
        if (AppCall(name)) {
            IzFileServerUnassign(device[0]);
        }
    }
    if (AppCall("PadExit")) {
        PadExit();
    }
    // Empties every slot, so no service can be called into a manager that is already gone.
    for (int slot = 0; slot < APP_SERVICE_NUM; slot++) {
        AppSetPeriodicService(slot, nullptr);
    }
    return 1;
}

// Undoes InitVizuza from the top layer down: cameras, layers, animation, the Kdx system, sound,
// and then the thread server.
void ExitVizuza() {
    if (AppCall("CamMgrExit")) {
        CamMgrExit();
    }
    if (AppCall("EnvMgrExit")) {
        EnvMgrExit();
    }
    if (AppCall("AcvMgrExit")) {
        AcvMgrExit();
    }
    if (AppCall("IzKdxSystemFinish")) {
        IzKdxSystemFinish();
    }
    if (AppCall("ArSystemFinish")) {
        ArSystemFinish();
    }
    if (AppCall("IzThreadServerClose")) {
        IzThreadServerClose();
    }
    if (AppCall("HyNnObjectFinish")) {
        HyNnObjectFinish();
    }
}

// Called on the stop signals' thread, so it only raises the quit flag and releases nothing; the
// teardown belongs to MyApp::Finalize. SIGINT and SIGTERM are treated alike.
void AppFinishApplication(int signal) {
    (void)signal;
    if (myapp) {
        myapp->_bQuit = 1;
    }
}
