// The game's input layer: the game input task that reads the JVS switch
// bytes and gun channels once per frame into one record, smooths the aim,
// counts presses for the bookkeeping and drives the lamps during a mini game;
// the input sources behind the input manager; the query functions the mini
// games and screens ask for presses and aim; and the development inputs (one
// mouse record and two pad clients).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/input/iz_pad.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyEnv;
class IzMouse;

// The per-frame input record. Every button is {pressed this frame, held,
// released this frame}, each byte 0 or 1.
struct CmwInputInfo {
    uint8_t pos[2][2];        // calibrated gun position (x, y) of player 1 and 2; 128 the centre
    float smooth[2][2];       // four-frame moving average of pos
    uint16_t history[3][2];   // previous positions, newest first; x low byte, y high byte
    uint8_t aimValid1;
    uint8_t trigger1[3];
    uint8_t unused1;
    uint8_t aimValid2;
    uint8_t trigger2[3];
    uint8_t unused2;
    uint8_t pedal2[3];
    uint8_t pedal1[3];
    uint8_t start1[3];
    uint8_t start2[3];
    uint8_t trailing[2];  // cleared on every read
};
static_assert(offsetof(CmwInputInfo, smooth) == 4 && offsetof(CmwInputInfo, history) == 20 &&
                  offsetof(CmwInputInfo, aimValid1) == 32 && offsetof(CmwInputInfo, aimValid2) == 37 &&
                  offsetof(CmwInputInfo, pedal2) == 42 && offsetof(CmwInputInfo, start2) == 51 &&
                  sizeof(CmwInputInfo) == 56,
              "input record layout");

// Reads node record 0's switch bytes and gun channels into info; without a
// node record (no JVS manager, JVS off) the record keeps its values.
void InputGetJvs(CmwInputInfo& info);

class CGameInput : public MlTask {
public:
    explicit CGameInput(MlTask* parent);
    ~CGameInput() override;

    void Main() override;
    void Draw() override {}
    // Pedal and panel lamps while a mini game is being played.
    void LampCtrl();

    int32_t inputEnabled;  // the game accepts player input
    CmwInputInfo info;
};

extern CGameInput* g_pGameInput;
// Creates the task under parent and publishes it; the record is read once
// and the history and smoothed positions start from that reading.
CGameInput* new_GameInput(MlTask* parent);
MlTask* GameInput_NewTask(MlTask* parent);

// Lamp timers, frames of the frame-time scale: pedal and gun of player 1,
// then of player 2.
extern float g_GameInputLampTimer[4];
enum { LAMP_TIMER_PEDAL1 = 0, LAMP_TIMER_GUN1 = 1, LAMP_TIMER_PEDAL2 = 2, LAMP_TIMER_GUN2 = 3 };

// ---------------------------------------------------------------------------
// Input sources. Each press query takes the player (0 or 1) and answers
// nonzero for yes.

class CInputBase {
public:
    virtual ~CInputBase() = default;
    virtual void Main() {}
    virtual void Draw() {}
    virtual int IsEnable() { return 1; }
    virtual int StartPress(signed char) { return 0; }
    virtual int StartOn(signed char) { return 0; }
    virtual int StartRelease(signed char) { return 0; }
    virtual int GunPress(signed char) { return 0; }
    virtual int GunOn(signed char) { return 0; }
    virtual int GunRelease(signed char) { return 0; }
    virtual int PedalPress(signed char) { return 0; }
    virtual int PedalOn(signed char) { return 0; }
    virtual int PedalRelease(signed char) { return 0; }
    virtual void GetPosition(signed char, KfVectorNNGL*) {}
};

// The cabinet: answers from the game input's record (0 without one).
class CInputJvs : public CInputBase {
public:
    int StartPress(signed char player) override;
    int StartOn(signed char player) override;
    int StartRelease(signed char player) override;
    int GunPress(signed char player) override;
    int GunOn(signed char player) override;
    int GunRelease(signed char player) override;
    int PedalPress(signed char player) override;
    int PedalOn(signed char player) override;
    int PedalRelease(signed char player) override;
    // The smoothed position in a 1360 x 768 frame.
    void GetPosition(signed char player, KfVectorNNGL* out) override;
};

// Development: player 0 from the mouse (START middle, gun left, pedal right;
// the answer is the button's mask bit), player 1 from pad 0 (1 or 0).
class CInputMouse : public CInputBase {
public:
    int StartPress(signed char player) override;
    int StartOn(signed char player) override;
    int StartRelease(signed char player) override;
    int GunPress(signed char player) override;
    int GunOn(signed char player) override;
    int GunRelease(signed char player) override;
    int PedalPress(signed char player) override;
    int PedalOn(signed char player) override;
    int PedalRelease(signed char player) override;
    void GetPosition(signed char player, KfVectorNNGL* out) override;

private:
    int _mouse(signed char player, int edge, uint8_t mask) const;
    int _pad(signed char player, int edge, uint64_t key) const;
};

// Automatic play: presses nothing.
class CInputAutoPlay : public CInputBase {};

class CInputMgr {
public:
    CInputMgr();
    ~CInputMgr();
    CInputMgr(const CInputMgr&) = delete;
    CInputMgr& operator=(const CInputMgr&) = delete;

    CInputBase* GetCurrent() const { return current; }
    // The auto-play source counts as enabled without being asked; any other
    // by its IsEnable.
    int IsEnable(CInputBase* source) const;

    CInputMouse* mouse;
    CInputJvs* jvs;
    CInputAutoPlay* autoPlay;
    CInputBase* current;   // starts as the JVS source
    CInputBase* override_; // null: the JVS source is made current every frame
    int32_t word;
};
extern CInputMgr g_InputMgr;

// Queries through the current source; 0 (or outputs unwritten) while the
// source is disabled.
int Input_GunPressSub(signed char player);
int Input_PedalPressSub(signed char player);
// 0 unless the game input accepts input, the credit manager exists and marks
// the player (0 or 1) as in play.
int Input_PedalRelease(signed char player, signed char);
// The source's position truncated to integers.
void Input_GetTargetPos(signed char player, int* x, int* y);
// The source's position as fractions of the whole screen (of the layout frame).
void Input_GetTargetPos(signed char player, float* x, float* y);
// The aim ray through a camera: layer 0 to 24 (negative: the current drawing
// environment), camera 0 (the layer's own) or 1 to 17 of the camera set.
// Every output is optional. 1, or 0 when a needed camera is missing.
int Input_GetTarget(signed char player, int layer, int camera, KfVectorNNGL* cameraPosition,
                    KfVectorNNGL* worldDirection, KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL* viewDirection);

// ---------------------------------------------------------------------------
// Development inputs.

class CMouseMgr {
public:
    void Init();
    void Update();
    void Exit();

    IzMouse* client;
    int32_t valid;
    int32_t onScreen;
    KfVectorNNGL position;
    KfVectorNNGL previous;
    KfVectorNNGL difference;
    uint8_t held, pressed, released, repeat;  // 1 left, 2 right, 4 middle
};
extern CMouseMgr g_Mouse;

extern IzPad* g_pPads[2];
extern int32_t g_iPadsRecleateDelay;
extern const IzPadVkConfig Pad_VK_Config[];

void PadInit();
void PadUpdate();
void PadExit();

// ---------------------------------------------------------------------------
// What the input layer and the credit manager need of the game manager, the
// running mini game, the player manager, the HUD and the render layers. The
// game runs on the real set; tests point it at doubles and back. A null
// member answers as the comment says (mostly: the manager is absent).

// The continue state of the game manager.
struct GameContinueState {
    int32_t sharedActive;     // the shared continue
    float sharedCountdown;
    int32_t sharedPlayer;     // the player byte of the shared continue
    int32_t active[2];        // each player's own continue
    float countdown[2];
};

// What the game's input reads of the game manager, the players, the HUD and
// the render layers. `InputGame` points at `InputGameBase`, the real calls,
// from the start; a test that points it at its own set points it back.
struct InputGameLinks {
    // A game manager exists (pGameMgr). Null: none, and every game-manager
    // member below is ignored.
    int (*gameMgrExists)();
    // GmMgr_IsInGame, the state, GmMgr_IsUseGun, gameNo and lastBossPhase.
    int (*isInGame)();
    int (*gameState)();
    int (*isUseGun)();
    int (*gameNo)();
    int (*lastBossPhase)();
    // 1 with the running mini game's time left in frames; 0 when none.
    int (*miniGameTimeLeft)(float* frames);
    // Fills the continue state; 0 without a game manager.
    int (*getContinue)(GameContinueState* out);
    // A join of the player is pending.
    int (*joinPending)(int player);
    // Marks the player's start as refused.
    void (*setStartRefused)(int player);
    // CPlayerMgr::SendMessage; null: no player manager.
    void (*playerSendMessage)(int player, int type, int a, int b);
    // CGameUI::CreateAdvertiseAnimation; null: no HUD.
    void (*createAdvertiseAnimation)(int kind);
    // The render-layer owner's layer; null: no layer.
    HyEnv* (*getLayer)(int layer);
    // CEnvMgr::IsEnableRender; null: not enabled.
    int (*isEnableRender)(int layer);
};

// The real entries, which the game manager, the player manager and the HUD define.
namespace inputgame_link {
int gameMgrExists();
int gameState();
int gameNo();
int lastBossPhase();
int miniGameTimeLeft(float* frames);
int getContinue(GameContinueState* out);
int joinPending(int player);
void setStartRefused(int player);
void playerSendMessage(int player, int type, int a, int b);
void createAdvertiseAnimation(int kind);
}  // namespace inputgame_link
// The real calls.
extern const InputGameLinks InputGameBase;
extern const InputGameLinks* InputGame;

// Helpers over the links.
int InputGame_HasGameMgr();
// -1 neither, 0 player 1 only, 1 player 2 only, 2 both.
int GetNowPlayerCode(int p1, int p2);
// The continue code: the shared continue's player when it is open (active
// and its countdown above 180), else the players whose own continue is open.
int InputGame_ContinueCode();
// 1 when the player is in an open continue.
int InputGame_CostIndex(int player);
