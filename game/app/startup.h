// The program's start-up and shut-down around the frame loop, and the
// screen-size table every 2-D layout of the game reads.
#pragma once

#include <cstdint>

struct HySystemConfigure;
class MlTask;

enum : int32_t {
    SCREEN_SIZE_ROWS = 26,
    SCREEN_RESOLUTION_DEFAULT = 20,  // the row current before start-up
    MONITOR_SETTING_NUM = 8,
};

// One row: game width, game height, window width, window height, display
// width, display height. Every row holds 640 x 480 throughout.
struct SCREEN_SIZE {
    uint32_t gameWidth, gameHeight;
    uint32_t windowWidth, windowHeight;
    uint32_t displayWidth, displayHeight;
};
static_assert(sizeof(SCREEN_SIZE) == 24, "six 32-bit values");

extern const SCREEN_SIZE screenSizeTbl[SCREEN_SIZE_ROWS];
// The row by the cabinet's monitor setting (top three bits of the DIP byte).
extern const int32_t MonitorSettingRowTbl[MONITOR_SETTING_NUM];
// The current row; 20 until start-up chooses one.
extern int32_t eCurrentResolution;
// The game's 2-D width; 850 until start-up lowers it to the row's width.
extern uint32_t GameScreenWidth;

// The current row.
const SCREEN_SIZE& GetCurrentScreenSize();

// Ignores both arguments; GameScreenWidth becomes the smaller of itself and
// the current row's game width. 0.
int SetInitialResolution(int argc, char** argv);
// width = GameScreenWidth, height = width x row height / row width in
// unsigned arithmetic; returns the height.
unsigned GetRenderResolution(unsigned* width, unsigned* height);
// Clears the 24 words and fills the graphics configuration for a window of
// width x height; 1.
int SetHySystemConfigure(HySystemConfigure* config, int width, int height);
// Chooses the row from the DIP byte read at start (its top three bits are
// the monitor setting), stores it as the current row when it differs, and
// returns it.
int SelectScreenRowFromDipsw(uint8_t dipswAtStart);

// The data tree, relative to the working folder: the file server's devices
// and the shader sources lie below it.
#define APP_DATA_ROOT "../fs"

// Says on the log which folder the data tree is from the working folder; an
// error line when there is none, since the game then runs without its data.
void AppReportDataRoot();

// Sets the flush-to-zero bit of the SSE control register: denormal results
// become zero for the rest of the run.
void SetFlushToZero();

// The body of main: start-up, the frame loop and shut-down; returns the
// frame loop's result. The cabinet's I/O board stand-in must be in place.
// It holds the state folder for the whole run (vhStateHold). When another
// run holds the folder, or a stand-in's state file is there but cannot be
// read, it returns 1 at once, after the line naming the run or the file:
// nothing started, nothing written (not even the boot program's marker) but
// the hold's state.lock.
int TarqMain(int argc, char** argv);

// The marker the boot program reads to show its operator test mode.
#define BOOT_MARKER_TEST "/tmp/tarqboot/test"

// The boot program's part on this platform: a program that starts with the
// marker in place (left by the run before it, which TEST ended) takes it
// away, and its power-on mode opens the operator test mode instead of the
// attract cycle. 1 from that start-up until the test task is made.
extern int32_t g_BootTestMode;
// At the end of the power-on mode: with g_BootTestMode set, makes the game's
// test task a child of parent (the power-on task, so that the mode change
// that leaves the test mode removes it with its mode) and returns 1; else 0.
int AppStartBootTestMode(MlTask* parent);
