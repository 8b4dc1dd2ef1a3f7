// The game's application object: the engine set and the game brought up in
// a fixed order, the work of one frame, the end of a frame with the JVS
// exchange around the buffer swap, the periodic services, the power-on
// initialisation steps that the first mode runs, the shut-down in reverse,
// and the quit signals.
#pragma once

#include <cstdint>

#include "graphics/varn/hy_application_varn.h"
#include "system/varn/iz_timer.h"

class MlTask;
class MlTaskSystem;

class MyApp : public RavurApplication {
public:
    // Clears the graphics application's screen-switch request and sets its
    // screen number to 1.
    MyApp(char* title, int width, int height, int displayWidth, int displayHeight, int frameRate, int argc,
          char** argv);
    ~MyApp() override;

    // The graphics application, then UserInit; 1 whatever the steps report.
    bool Initialize() override;
    // One frame's work (AppMain), the servers and the periodic services.
    bool Process() override;
    // UserExit, then the graphics application's own finish; 1.
    bool Finalize() override;
    // The graphics frame begins.
    bool BeginFrame() override;
    // Lamps and JVS request out, graphics frame end, swap, pacing, JVS answer in.
    bool EndFrame() override;
};

// The single application object; the game's stop function (called on the
// stop signals' own thread) and the mode controller set its quit flag
// through it.
extern MyApp* myapp;
// The one task tree; null until TaskInit.
extern MlTaskSystem* g_TaskSystem;
// When start-up finished (normal timer counts).
extern IzTimerCount g_PowerOnTimer;

// The power-on screen's layout: countdown, text columns, text rows,
// character width, character height.
enum { POWER_ON_COUNTDOWN = 0, POWER_ON_COLUMNS, POWER_ON_ROWS, POWER_ON_CHAR_WIDTH, POWER_ON_CHAR_HEIGHT };
extern int32_t AppPowerOnInitExecParam[5];

// Start-up parts, in the order UserInit runs them.
void UserInit(unsigned long window);
void InitVizuza(unsigned long window);
void NNInit();
int AppInit();
int TaskInit();
void NewMainMode(MlTaskSystem* system);
void InitPowerOnTimer();

// The frame's game work: pads, pause, cameras, task phases, movies, layers,
// viewport, one data job, one shader.
void AppMain();
// The four servers and the periodic-service check, 1 + ExtraServerExecTimes
// rounds.
void AppExecServerRounds();

// One frame of the power-on initialisation; called by the first mode with
// the value it returned the frame before (0 at first); negative once done.
int AppPowerOnInitExec(int step);

// Shut-down parts.
void UserExit();
int AppExit();
void ExitVizuza();
int TaskExit();

// SIGINT and SIGTERM: sets the quit flag of myapp; the frame completes and
// the shut-down runs as usual. It runs on the stop signals' own thread
// (stop_signals.h), never as a signal handler.
void AppFinishApplication(int signal);

