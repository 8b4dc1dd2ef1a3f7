#include "game/app/startup.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstring>

#include "game/io/credit_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/app/app_call.h"
#include "game/app/config_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/stop_signals.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/st1boss_ai.h"
#include "game/enemies/st1boss_stage.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/gungames/circuit09/gun_game09.h"
#include "game/gungames/door05/gun_game06.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/gungames/stage01/gun_game02.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/gungames/zombie_door21/gun_game21.h"
#include "game/hud/cs_player.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_stage_result.h"
#include "game/hud/ui_star.h"
#include "game/minigame/lastboss/last_boss01.h"
#include "game/minigame/lastboss/last_boss02.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/pedalgame01/pedal_game01.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/pedalgames/empress07/pedal_game07.h"
#include "game/pedalgames/flying06/pedal_game06.h"
#include "game/pedalgames/pedalgame21/pedal_game21.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "game/players/camera/cam_layer.h"
#include "game/players/player_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/peffect_mgr.h"
#include "game/stage/article_components.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/branch00.h"
#include "game/stage/crane01.h"
#include "game/stage/door01.h"
#include "game/stage/item00.h"
#include "game/stage/motdoor.h"
#include "game/stage/stage_parts.h"
#include "game/stage/trigobj01.h"
#include "game/stage/vehicle.h"
#include "game/stage/zombie_art.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_error.h"
#include "system/varn/iz_arcade_server.h"
#include "testmode/pages/test_mode.h"
#include "varenholt/bootmark/vh_bootmark.h"
#include "varenholt/state/vh_state.h"
// Last: the X11 headers it pulls in define macros (DestroyAll, ...) that
// clash with names of the game's own headers.
#include "game/app/tarqgl.h"

#define SCREEN_640X480 {640, 480, 640, 480, 640, 480}

const SCREEN_SIZE screenSizeTbl[SCREEN_SIZE_ROWS] = {
    SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480,
    SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480,
    SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480,
    SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480, SCREEN_640X480,
    SCREEN_640X480, SCREEN_640X480,
};

#undef SCREEN_640X480

const int32_t MonitorSettingRowTbl[MONITOR_SETTING_NUM] = {1, 4, 10, 13, 6, 8, 17, 20};

int32_t eCurrentResolution = SCREEN_RESOLUTION_DEFAULT;
uint32_t GameScreenWidth = 850;
int32_t g_BootTestMode = 0;

namespace {

const char WINDOW_TITLE[] = "ZeLk(VARENHOLT)";

enum { FRAME_RATE = 60 };

void _lowerGameScreenWidth() {
    const uint32_t width = GetCurrentScreenSize().gameWidth;
    if (width < GameScreenWidth) {
        GameScreenWidth = width;
    }
}

}  // namespace

const SCREEN_SIZE& GetCurrentScreenSize() {
    // The row is only ever set from the table, but a bad value must not read
    // outside it.
    const int32_t row = eCurrentResolution >= 0 && eCurrentResolution < SCREEN_SIZE_ROWS ? eCurrentResolution
                                                                                           : SCREEN_RESOLUTION_DEFAULT;
    return screenSizeTbl[row];
}

int SetInitialResolution(int argc, char** argv) {
    (void)argc;
    (void)argv;
    _lowerGameScreenWidth();
    return 0;
}

unsigned GetRenderResolution(unsigned* width, unsigned* height) {
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    const unsigned w = GameScreenWidth;
    const unsigned h = w * row.gameHeight / row.gameWidth;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return h;
}

int SetHySystemConfigure(HySystemConfigure* config, int width, int height) {
    std::memset(config, 0, sizeof(*config));
    config->framePerSecond = 59.94f;
    config->frameChangeCount = 1;
    config->displayWidth = uint32_t(width);
    config->displayHeight = uint32_t(height);
    config->frameBufferWidth = uint32_t(width);
    config->frameBufferHeight = uint32_t(height);
    config->screenFlag = 1;
    config->userUniformNum = 4;
    config->textureSystemParam = 4096;
    config->entryWorkSize = 0x140000;
    // The print queue drops what finds it full: it holds the largest page of
    // the test mode (a bookkeeping page of the mini games' counts, some 1,500
    // characters with every count at its widest) with room to spare.
    config->printCharNum = 2048;
    config->printLineSize = 512;
    config->vertexPoolSize = 0x1C000;
    return 1;
}

int SelectScreenRowFromDipsw(uint8_t dipswAtStart) {
    const int32_t row = MonitorSettingRowTbl[(dipswAtStart >> 5) & 7];
    if (row != eCurrentResolution) {
        eCurrentResolution = row;
    }
    return row;
}

void AppReportDataRoot() {
    char folder[PATH_MAX];
    char tree[PATH_MAX];
    if (getcwd(folder, sizeof(folder)) == nullptr) {
        std::strcpy(folder, ".");
    }
    if (realpath(APP_DATA_ROOT, tree) == nullptr) {
        IzErrorPrint("no data tree at %s/" APP_DATA_ROOT ": the game runs without its data.", folder);
        return;
    }
    IzPrint("data root: %s (" APP_DATA_ROOT " of %s)\n", tree, folder);
}

void SetFlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8000); }

int AppStartBootTestMode(MlTask* parent) {
    if (!g_BootTestMode || parent == nullptr) {
        return 0;
    }
    g_BootTestMode = 0;
    // The task tree owns it from here.
    new CTestMode(parent);
    return 1;
}

namespace {

// The run's hold on the state folder, released on every way out of TarqMain.
class StateFolderHold {
public:
    StateFolderHold() : held_(vhStateHold() != 0) {}
    ~StateFolderHold() {
        if (held_) {
            vhStateRelease();
        }
    }
    StateFolderHold(const StateFolderHold&) = delete;
    StateFolderHold& operator=(const StateFolderHold&) = delete;
    bool Held() const { return held_; }

private:
    bool held_;
};

}  // namespace

int TarqMain(int argc, char** argv) {
    // SIGINT and SIGTERM wait on a thread of their own for the whole run,
    // before any other thread starts (see stop_signals.h).
    AppStopSignalsScope stops;
    // One run at a time on the state folder: a second one would empty the
    // first's simulated /tmp and remove the temporary files of its writes.
    // A folder in use ends this run at once, after the line naming the run
    // that holds it. A game forked by a boot program that holds the folder
    // shares that hold, and this one counts on from it.
    StateFolderHold hold;
    if (!hold.Held()) {
        return 1;
    }
    // A state file that is there but cannot be read ends the run before any
    // device opens or the state folder is written: the game would otherwise
    // play on settings it never stores, or in its I/O-error mode.
    if (!vhStateCheckReadable()) {
        return 1;
    }
    // Writes cut short by a kill or a power cut leave their temporary files
    // in the state folder; this run holds it and nothing writes it yet, so
    // they go now.
    vhStateRemoveTemporaries();
    AppReportDataRoot();
    if (AppCall("SetFlushToZero")) {
        SetFlushToZero();
    }
    if (AppCall("tarqglInitProcAddress")) {
        tarqglInitProcAddress();
    }
    bHaveJvs = 1;
    bEnableJvs = 0;
    // Stage objects: the article kinds that have landed.
    ArticleComponents_InstallHooks();
    ArticleChara_InstallHooks();
    Door_InstallHooks();
    StageParts_InstallHooks();
    Vehicle_InstallHooks();
    Branch_InstallHooks();
    Crane_InstallHooks();
    DoorMore_InstallHooks();
    Item_InstallHooks();
    TrigObj_InstallHooks();
    // Enemies: the enemy manager's answers to the enemies' queries.
    EnemyMgr_InstallHooks();
    // The boss stage scripts.
    St1BossStage_InstallHooks();
    St1BossAI_InstallHooks();
    // The mini-game task the game manager enters for every mini game.
    MiniGame_InstallHooks();
    // The pedal mini games that have landed.
    PedalGame01_InstallHooks();
    PedalGame03_InstallHooks();
    PedalGame04_InstallHooks();
    PedalGame05_InstallHooks();
    PedalGame06_InstallHooks();
    PedalGame07_InstallHooks();
    PedalGame08_InstallHooks();
    PedalGame09_InstallHooks();
    PedalGame10_InstallHooks();
    PedalGame20_InstallHooks();
    PedalGame21_InstallHooks();
    PedalGame22_InstallHooks();
    // The gun mini games that have landed.
    GunGame01_InstallHooks();
    GunGame02_InstallHooks();
    GunGame03_InstallHooks();
    GunGame05_InstallHooks();
    GunGame06_InstallHooks();
    GunGame07_InstallHooks();
    GunGame08_InstallHooks();
    GunGame09_InstallHooks();
    GunGame10_InstallHooks();
    GunGame21_InstallHooks();
    // The last boss's phase objects.
    LastBoss01_InstallHooks();
    LastBoss02_InstallHooks();
    LastBoss03_InstallHooks();
    // The 2-D layout size of the camera photos is the interface's.
    CamLayer_SetSpriteResolutionFunc(GetSpriteResolution);
    if (AppCall("JvsMgr_Init")) {
        JvsMgr_Init();
    }
    if (AppCall("JvsMgr_PowOnInit")) {
        JvsMgr_PowOnInit();
    }
    SetInitialResolution(argc, argv);

    const ARCADE_CONTEXT* context = pJvsMgr ? pJvsMgr->GetArcadeContext(1) : nullptr;
    SelectScreenRowFromDipsw(context ? context->dipswAtStart : 0);
    _lowerGameScreenWidth();
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    if (AppCall("ConfigMgr_Init")) {
        ConfigMgr_Init(row.windowWidth, row.windowHeight);
    }
    // The run before left the marker for the boot program: this run shows
    // the operator test mode once the power-on is done.
    g_BootTestMode = 0;
    if (AppCall("take " BOOT_MARKER_TEST) && vhBootMarkerTake(BOOT_MARKER_TEST)) {
        g_BootTestMode = 1;
        IzPrint("boot: " BOOT_MARKER_TEST " was left: the operator test mode opens after the power-on\n");
    }

    char title[sizeof(WINDOW_TITLE)];
    std::memcpy(title, WINDOW_TITLE, sizeof(title));
    MyApp* app = new MyApp(title, int(row.windowWidth), int(row.windowHeight), int(row.displayWidth),
                           int(row.displayHeight), FRAME_RATE, argc, argv);
    SetHySystemConfigure(&app->m_configure, int(row.windowWidth), int(row.windowHeight));
    myapp = app;

    // Without a window and GL context nothing of the game can run; the
    // shut-down below still closes the platform library and leaves the
    // marker, so the boot program takes over.
    int result = 1;
    const bool created = AppCall("VadevApplicationBase::Create") ? app->Create(nullptr)
                                                                 : AppCallResult("VadevApplicationBase::Create") != 0;
    if (created) {
        result = AppCall("VadevApplicationBase::Run") ? app->Run() : AppCallResult("VadevApplicationBase::Run");
    } else {
        IzErrorPrint("the window could not be created; the game does not start.");
    }

    AppCall("delete MyApp");
    // No stop reaches the application from here on: a stop that comes now
    // ends the process by its default action (under a boot program that
    // watches the game, one after the game's own stop is dropped).
    AppStopSignalsLeave();
    myapp = nullptr;
    delete app;
    AppCall("delete CConfigMgr");
    delete pConfigMgr;
    pConfigMgr = nullptr;
    if (AppCall("IzArcadeServerFinish")) {
        IzArcadeServerFinish();
    }
    AppCall("delete CJvsMgr");
    delete pJvsMgr;
    pJvsMgr = nullptr;
    if (AppCall("touch " BOOT_MARKER_TEST)) {
        vhBootMarkerTouch(BOOT_MARKER_TEST);
    }
    return result;
}
