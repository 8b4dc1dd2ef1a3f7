// The game program. Until the game's own start-up exists it starts the
// engine services that are built, opens the application's window, sets up
// the data managers and runs its frame loop, paced by the frame-rate
// manager, until SIGINT or SIGTERM.
#include <GL/gl.h>
#include <GL/glx.h>
#include <signal.h>

#include "game/app/afs_mgr.h"
#include "game/app/app_server.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_fileserver.h"
#include "system/iz_error.h"
#include "system/varn/iz_application_varn.h"
#include "system/varn/iz_arcade_server.h"
#include "system/varn/iz_timer.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// The file-server devices of the data tree, in the order they are assigned.
const char* const DEVICES[][2] = {
    {"fsys+", "../fs"}, {"data+", "../fs/test/"}, {"afs+", "../fs/afs/"}, {"shader+", "../fs/shader/"},
    {"bgm+", "../fs/bgm/"},
};

// Clears the window each frame, runs the pause step, one step of the data
// queue and the servers, swaps the buffers and keeps to the frame rate.
class MinimalApplication : public VadevApplication {
public:
    MinimalApplication(int argc, char** argv) : VadevApplication(nullptr, 0, 0, 0, 0, 0, argc, argv) {}

    bool Initialize() override {
        VadevApplication::Initialize();
        for (const auto& device : DEVICES) {
            IzFileServerAssign(device[0], 1, device[1], 1);
        }
        AfsMgr_Init();
        JobMgr_Init();
        DataMgr_Init();
        g_CPauseMgr.Init();
        const tagFRAMERATE_CONFIG standard = {0, 1, FRAMERATE_STANDARD_MIN_TICKS, FRAMERATE_STANDARD_MAX_TICKS,
                                              FRAMERATE_STANDARD_MIN_TICKS};
        FrameRateMgr_Init(&standard);
        CamMgrInit();
        IzArcadeServerInitialize();
        return true;
    }

    bool Render() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        g_CPauseMgr.Main();
        if (g_pJobMgr) {
            g_pJobMgr->DoAJob();
        }
        for (int round = 0; round <= (ExtraServerExecTimes > 0 ? ExtraServerExecTimes : 0); round++) {
            AppExecServers();
            AppCheckPeriodicServices();
        }
        return true;
    }

    // The arcade server posts its requests before the swap and pacing and
    // takes the answers after them, so the I/O board answers meanwhile.
    bool EndFrame() override {
        VadevApplication::EndFrame();
        IzArcadeServerExecute();
        glXSwapBuffers(reinterpret_cast<Display*>(_pDisplay), _window);
        if (pFrameRateMgr) {
            pFrameRateMgr->Exec();
        }
        IzArcadeServerIdleExecute();
        return true;
    }

    bool Finalize() override {
        if (g_pJobMgr) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            g_pJobMgr->Flush();
        }
        CamMgrExit();
        DataMgr_Finish();
        JobMgr_Finish();
        FrameRateMgr_Finish();
        AfsMgr_Finish();
        for (const auto& device : DEVICES) {
            IzFileServerUnassign(device[0]);
        }
        return VadevApplication::Finalize();
    }
};

void _onQuitSignal(int) {
    if (g_pApp) {
        g_pApp->_bQuit = 1;
    }
}

void _installQuitHandlers() {
    struct sigaction action = {};
    action.sa_handler = _onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    IzPrint("arcade: engine start-up\n");
    IzLogPrint("error system ready (level %d, mode 0x%02x)", IzErrorGetOutputLevel(), IzErrorGetOutputMode());

    // The cabinet's I/O board on this machine: one simulated node with two
    // players' switches, two coin slots and the guns' analog channels.
    VhJvsChain ioBoard(1);
    ioBoard.Install();
    IzArcadeServerStart();

    MinimalApplication* app = new MinimalApplication(argc, argv);
    _installQuitHandlers();
    int status = 0;
    if (app->Create(nullptr)) {
        IzLogPrint("start-up took %llu us", static_cast<unsigned long long>(IzTimerSystemCountToMicro(IzTimerSystemGetCount())));
        app->Run();
        IzPrint("arcade: frame loop ended\n");
    } else {
        IzErrorPrint("arcade: the window could not be created.");
        status = 1;
    }
    delete app;
    IzArcadeServerFinish();
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return status;
}
