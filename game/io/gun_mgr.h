// The gun manager: turns each player's light gun (or a mouse or pad standing
// in for it) into one small reading per frame, calibrated with the player's
// values from the settings store, and plays recorded demonstration input
// back over player 1's reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/app/config_mgr.h"
#include "toolkit/task/ml_task.h"

class IzPad;

// Sources of a reading.
enum : int32_t {
    GUN_SOURCE_JVS = 0,
    GUN_SOURCE_MOUSE = 1,
    GUN_SOURCE_PAD = 2,
};

// Mode numbers of the mode table that the gun manager tells apart.
enum {
    GUN_MODE_TUTORIAL = 5,
    GUN_MODE_DEMO = 6,
};

enum {
    GUN_DEMO_ROWS = 4,
    GUN_DEMO_ROW_TUTORIAL = 3,
    GUN_DEMO_FRAME_LIMIT = 16384,  // demoFrame stays below this
};

// The game's development inputs as the mouse source reads them.
struct GunMgrMouse {
    float x, y;       // position in screen pixels
    uint8_t held;     // button bits: 1 left, 2 right, 4 middle
    uint8_t pressed;  // the same bits, pressed this frame
};

// What the gun manager and the developer tasks read of the rest of the game.
// `GunMgrGame` holds `GunMgrGameReal`, the real calls, from the start; a test
// that points it at its own set puts it back afterwards. In a test's own set
// a null member answers as its comment says.
struct GunMgrGameLinks {
    // The demonstration screen's counter (s_demoCnt) while that screen
    // exists, else -1. Null: no screen.
    int (*demoScreenCounter)();
    // Nonzero while a game manager exists whose eventRow or eventTable is
    // nonzero. Null: no game manager.
    int (*gameEventActive)();
    // Makes the render-layer owner's current layer current again. Null:
    // nothing.
    void (*restoreRenderLayer)();
    // The game input's mouse record (g_Mouse). Null: at (0, 0), no button.
    void (*readMouse)(GunMgrMouse* out);
    // The game input's pad client of a port (g_pPads), or null. Null: none.
    IzPad* (*pad)(int port);
};
extern const GunMgrGameLinks GunMgrGameReal;
extern const GunMgrGameLinks* GunMgrGame;

// One row of recorded demonstration input. The arrays hold `frames` frames;
// a row whose aim array is null holds no recording.
struct DemoRecRow {
    const uint8_t* aim;          // x, y per frame
    const uint8_t* buttons;      // bit 0 trigger, 1 swingSecondAxis, 2 subWeaponButton, 3 swing
    const uint64_t* seeds;       // per frame: the float generator's seed, then the integer one's
    const uint64_t* seedCopies;  // per frame: _zelk_random_seed, then _zelk_random_seed_int
    const void* unused;
    const float* swing;          // nonzero: a swing of strength 2.0
    int32_t frames;
};
// Every row starts empty; a recording may be supplied here.
extern DemoRecRow demorecbuf[GUN_DEMO_ROWS];

// The game code's own random states, which the enemies draw from; playback
// restores them from the recording every frame.
extern uint64_t _zelk_random_seed;
extern uint64_t _zelk_random_seed_int;

class CGunMgr : public MlTask {
public:
    // One player's reading.
    struct INPUT_SET {
        int32_t source;  // GUN_SOURCE_*; any other source only clears the flags
        uint8_t x, y;    // 0 left/top to 255, 128 the calibrated centre
        int32_t trigger;
        int32_t offScreen;
        int32_t subWeaponButton;
        int32_t swing;
        int32_t swingSecondAxis;
        float swingStrength;
        int32_t start;
    };

    explicit CGunMgr(MlTask* parent);
    ~CGunMgr() override;

    void Main() override;
    void Draw() override {}

    // Position, flags and strength cleared; the source kept.
    static void Init(INPUT_SET* set);
    // One player's reading from its source.
    void MainProc(INPUT_SET* set, unsigned char player);
    // Replaces the reading with the recorded frame while playback runs.
    void DemoDataExec(INPUT_SET* set, unsigned char player);

    INPUT_SET input[2];
    INPUT_SET live[2];  // the readings before playback
    int32_t cursorX, cursorY;  // the pad cursor in screen pixels
    int32_t demoMode;          // 0 live, 1 playback
    int32_t demoRequest;       // -1 none
    int32_t demoFrame;

private:
    void _readJvs(INPUT_SET* set, unsigned player);
    void _readMouse(INPUT_SET* set);
    void _readPad(INPUT_SET* set);
    int _demoRow() const;
};

static_assert(sizeof(CGunMgr::INPUT_SET) == 36, "one reading");
static_assert(offsetof(CGunMgr::INPUT_SET, x) == 4 && offsetof(CGunMgr::INPUT_SET, y) == 5 &&
                  offsetof(CGunMgr::INPUT_SET, trigger) == 8 && offsetof(CGunMgr::INPUT_SET, offScreen) == 12 &&
                  offsetof(CGunMgr::INPUT_SET, subWeaponButton) == 16 &&
                  offsetof(CGunMgr::INPUT_SET, swing) == 20 &&
                  offsetof(CGunMgr::INPUT_SET, swingSecondAxis) == 24 &&
                  offsetof(CGunMgr::INPUT_SET, swingStrength) == 28 && offsetof(CGunMgr::INPUT_SET, start) == 32,
              "reading fields");

extern CGunMgr* pGunMgr;

// Creates the manager under parent and publishes it in pGunMgr.
CGunMgr* new_GunMgr(MlTask* parent);
// Clears player's input and live readings; nothing without a manager or for
// a player other than 0 and 1.
void GunMgr_Init(unsigned char player);

// The forms the application's start-up and the mode controller call: the
// manager as a permanent task, the demonstration flag cleared when the
// controller starts (nothing without a manager), and a player's trigger and
// second button as the live readings hold them (0 without a manager or for
// another player).
MlTask* GunMgr_NewTask(MlTask* parent);
void GunMgr_ClearDemoFlag();
int GunMgr_LiveTriggerHeld(int player);
int GunMgr_LiveSubWeaponHeld(int player);

// Position calibration of raw channel values against one player's values on
// the current screen; 1 when both axes lie inside the calibrated range. Both
// outputs are written in every case. The last argument is not used.
int GetAdjstGunPos(unsigned char* x, unsigned char* y, unsigned short rawX, unsigned short rawY,
                   GunAdjustValueType* adjust, int);
// Swing calibration: each axis 0.0 up to 37.5 % of its full scale, then
// rising linearly to 1.0 at the full scale.
void GetAdjstGunAccel(float* a, float* b, unsigned short rawA, unsigned short rawB,
                      GunAccelAdjustValueType* adjust);

// The settings manager's screen size, or the screen-size table's 640 x 480
// while it has none (or a zero size).
void GunMgr_GetScreenSize(unsigned* width, unsigned* height);
// Player 0's or 1's calibration from the settings store, or the defaults
// while there is no settings manager.
const ConfigGunAdjust* GunMgr_GetAdjust(unsigned player);
