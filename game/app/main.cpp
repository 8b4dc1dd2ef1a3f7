// The game program. Until the game's own start-up exists it starts the
// engine services that are built, opens the application's window and runs
// its frame loop until SIGINT or SIGTERM.
#include <GL/gl.h>
#include <GL/glx.h>
#include <signal.h>
#include <unistd.h>

#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_application_varn.h"
#include "system/varn/iz_timer.h"

namespace {

// Clears the window each frame, swaps the buffers and keeps to the frame rate.
class MinimalApplication : public VadevApplication {
public:
    MinimalApplication(int argc, char** argv) : VadevApplication(nullptr, 0, 0, 0, 0, 0, argc, argv), m_next(0) {}

    bool Render() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return true;
    }

    bool EndFrame() override {
        VadevApplication::EndFrame();
        glXSwapBuffers(reinterpret_cast<Display*>(_pDisplay), _window);
        IzTimerCount period = IzTimerSystemMicroToCount(1000000u / unsigned(_frameRate));
        IzTimerCount now = IzTimerSystemGetCount();
        if (m_next == 0 || now > m_next + period) {
            m_next = now;
        }
        m_next += period;
        if (m_next > now) {
            usleep(useconds_t(IzTimerSystemCountToMicro(m_next - now)));
        }
        return true;
    }

private:
    IzTimerCount m_next;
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
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return status;
}
