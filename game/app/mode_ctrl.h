// The mode controller: the root task of the game. It runs one mode task at a
// time from the mode table (power-on, the attract screens, the game, the I/O
// error screen), changes mode over two frames, turns TEST and DIP switch 1
// into the quit request, sends a failed I/O check to the error screen,
// watches the hidden tips sequence and binds the render layers to their
// cameras at start-up.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class HyEnv;
class HyLight;

// One row of the mode table.
struct INITFUNCTBL_TYPE {
    void (*factory)();
    int32_t duration;  // frames; 0 = none
    int32_t next[3];   // next mode for region 0, 1, 2
};
static_assert(sizeof(INITFUNCTBL_TYPE) == 20, "factory, duration and three successors");

enum : int32_t {
    MODE_POWER_ON = 0,
    MODE_ADVERTISE = 1,
    MODE_TITLE = 2,
    MODE_RATING_AD = 3,
    MODE_RATING_GO = 4,
    MODE_TUTORIAL = 5,
    MODE_DEMO = 6,
    MODE_RANKING = 7,
    MODE_GAME = 8,
    MODE_WARNING = 9,
    MODE_LOGO = 10,
    MODE_IO_ERROR = 11,
    MODE_NUM = 12,
    MODE_TABLE_END = int32_t(0x80000001),
};

// Twelve modes and the end row.
extern const INITFUNCTBL_TYPE MainModeInitFuncTbl[MODE_NUM + 1];

enum { MODE_CTRL_LIGHT_NUM = 8 };

class CModeCtrl : public MlTask {
public:
    explicit CModeCtrl(MlTaskSystem* system);
    // Clears ModeCtrl, kills the children, releases the lights.
    ~CModeCtrl() override;

    void Pre() override;
    void Main() override;
    void Post() override;

    virtual void SetNextMode(int mode);

    // Stores the table and clears the mode, request and counter.
    void Init(const INITFUNCTBL_TYPE* table, int);
    // Binds the render layers to their cameras, sets cameras 14 and 15, the
    // default lights of layers 14 to 21 and every layer's user uniforms.
    void SetEnv();
    // The resets of a mode start: sounds, frame rate, debug print, the
    // mode line and memory compaction.
    void ModeChangeInit();

    int32_t m_CurrentMode;
    int32_t m_NextMode;
    int32_t m_ChangeRequest;
    int32_t m_Frame;
    const INITFUNCTBL_TYPE* m_pModeTbl;
    MlTask* m_pModeTask;
    HyLight* m_pLight[MODE_CTRL_LIGHT_NUM];
};

extern CModeCtrl* ModeCtrl;
// Number of mode changes; drives the interface-layer shift.
extern int32_t scoff;
// Tips: the last 16 keys (newest last), the next-key-may-be-recorded flag,
// and the flag set once the hidden sequence was entered.
extern char g_TipBuf[16];
extern int32_t g_TipInputFlag;
extern int32_t g_TipFlag;

// The system switches pressed this frame (0 while JVS is not enabled): bits
// 0 and 1 the DIP switches' press edges, 7 TEST, 16 SERVICE.
int GetSwSysPress();
void InitTips();
void FixTips();
// The key of this frame: 'T' trigger held, 'S' sub-weapon button held, else 0.
int ModeCtrlTipKey();

int IsLogoModeDone();
int IsWarningModeDone();

// Mode factories.
void NewADVER();
void NewTITLE();
void NewRATING_AD();
void NewRATING_GO();
void NewTUTORIAL();
void NewDEMO();
void NewRANKING();
void NewGAME();
void NewWARNING();
void NewLOGO();

// The marker the warning mode leaves for the boot program.
#define BOOT_MARKER_WARNING "/var/tmp/warning"

// Installs the controller as the host the cabinet's mode tasks and the sound
// and movie managers ask for the current mode.
void ModeCtrl_InstallHost();
// The current mode, or -1 without a controller.
int ModeCtrl_GetCurrentMode();

// The calls of other subsystems. `g_ModeCtrlHooks` holds `ModeCtrlHooksReal`
// from the start (a layer asked for before the render layers exist is null);
// a test that replaces an entry puts the real one back, and in a test's own
// set a null entry's call does nothing.
struct ModeCtrlHooks {
    // The mode screens (created as children of parent); null when absent.
    MlTask* (*newAdvertise)(MlTask* parent);
    MlTask* (*newTitle)(MlTask* parent);
    MlTask* (*newRatingScreen)(MlTask* parent);
    MlTask* (*newTutorial)(MlTask* parent);
    MlTask* (*newDemo)(MlTask* parent);
    MlTask* (*newRanking)(MlTask* parent, int mode);
    MlTask* (*newWarnDisp)(MlTask* parent);
    MlTask* (*newLogoScreen)(MlTask* parent);
    // The game mode's game manager.
    MlTask* (*newGameMgr)(MlTask* parent);
    // Render layers: a layer's environment (null when absent) and the
    // interface layer's offset.
    HyEnv* (*getLayer)(int layer);
    int (*setUIEnvOffset)(float dx, float dy);
    // The interface, killed with its family on entering the I/O error mode.
    MlTask* (*getGameUI)();
};

// The real entries, which the HUD, the render layers, the effect players
// and the background manager define.
namespace modectrl_link {
HyEnv* getLayer(int layer);
MlTask* getGameUI();
}  // namespace modectrl_link
extern const ModeCtrlHooks ModeCtrlHooksReal;
extern ModeCtrlHooks g_ModeCtrlHooks;
