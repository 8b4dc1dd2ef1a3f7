// Mini game 21, the bonus slot machine played after a stage: two reels
// stopped with the pedals, five buttons and a decorated cabinet in render
// layer 5. The machine's pieces are made in the set-up phase and freed by
// Destroy in the clear phase (or by the destructor), each shared piece with
// its last holder; the base's phase machine decides success from the gauges
// this game fills.
#pragma once

#include <cstdint>

#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/shared_pointer.h"
#include "game/pedalgames/slot09/slot_parts.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyObject3D;

inline constexpr int PEDALGAME09_GAME_NO = 21;
inline constexpr int PEDALGAME09_ITEM_NUM = 28;
inline constexpr int PEDALGAME09_DISPLAY_NUM = 10;
inline constexpr int PEDALGAME09_BUTTON_NUM = 5;
inline constexpr int PEDALGAME09_LAMP_NUM = 3;
inline constexpr int PEDALGAME09_EFFECT_ID_NUM = 6;

// The game's effect-player ids in the order of its id table.
enum : int32_t {
    PEDALGAME09_FX_PRESS_PENALTY = 19001,
    PEDALGAME09_FX_PENALTY = 19000,
    PEDALGAME09_FX_SUCCESS_A = 19002,
    PEDALGAME09_FX_SUCCESS_B = 19003,
    PEDALGAME09_FX_SUCCESS = 19005,
    PEDALGAME09_FX_FAILED = 19006,
};

// Sound effects (package 21).
enum : int32_t {
    PEDALGAME09_SE_THREE = 1405257,
    PEDALGAME09_SE_WIN_SMALL = 1405258,  // 10 or 20; also the success jingle
    PEDALGAME09_SE_WIN_MIDDLE = 1405259,
    PEDALGAME09_SE_WAIT = 1405260,
    PEDALGAME09_SE_REEL_STOP = 1405261,
    PEDALGAME09_SE_PENALTY = 1405262,
    PEDALGAME09_SE_PENALTY_SLOT = 1405263,
    PEDALGAME09_SE_FAILED = 1405265,
    PEDALGAME09_SE_REELS_START = 1405266,
    PEDALGAME09_SE_WIN_BIG = 1405267,
    PEDALGAME09_SE_SEVEN = 1405269,
    PEDALGAME09_SE_PENALTY_P2 = 1405271,
    PEDALGAME09_SE_PENALTY_P1 = 1405272,
};

// Streams of the success and the failure (partition 1).
inline constexpr int PEDALGAME09_STREAM_SUCCESS = 65547;
inline constexpr int PEDALGAME09_STREAM_FAILED = 65640;

// Gauge keys beside the points of a win.
inline constexpr int PEDALGAME09_KEY_JACKPOT = 1111;
inline constexpr int PEDALGAME09_KEY_PENALTY = -10;
inline constexpr int PEDALGAME09_NO_RESULT = 1000;

// Buttons in the order the game keeps them.
enum : int32_t {
    SLOT09_BUTTON_PEDAL1 = 0,
    SLOT09_BUTTON_PEDAL2 = 1,
    SLOT09_BUTTON_FLASH1 = 2,
    SLOT09_BUTTON_FLASH2 = 3,
    SLOT09_BUTTON_ORNAMENT = 4,
};

class CPedalGame09 : public CPedalGameFrame {
public:
    CPedalGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Destroy, then the two extra sound flags are cleared without stopping
    // the slots, then the members go in reverse order.
    ~CPedalGame09() override;

    bool PhaseMain() override;
    // Draws the machine into layer 5 in the phases from the retry bonus to
    // the close: body, pieces, the payout panel's lamps and displays, the
    // pedal buttons of the present sides and the effect trunks.
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;

    // Resets the play state, empties every shared pointer, writes the id
    // table and the camera, lever and light values, and takes the level's
    // divisor and reel speed; then resets the lights and makes layer 5
    // current with the unit matrix.
    void Init();
    // Replaces the payout package (and its trunk) by one loaded from the
    // game's bank with the two entries as package and resources.
    void InitAvpVizovezoAndTrunk(int package, int resources);
    // Light scene 0: a warm parallel light and a warm point light, each only
    // with a light manager.
    void SetLight();

    // The ready phases' camera: fixed at the ready view, which moves a step
    // a frame towards the play view and stops there (119 frames at scale 1).
    void Camera_READY_Move(SharedPointer<CCameraCtrl> cam);

    // The play phase's frame: buttons, pedals, reels, judgement, payout
    // trunk, camera, the wait between spins and the spin restart.
    void PlayFrame();
    // Pedal input of player 1 and player 2: a press stops the reel the mode
    // gives that player, if it turns.
    void Ctrl_Player01();
    void Ctrl_Player02();
    // Judges the window (centre, after and before rows of each reel): sets
    // the gauge key and the last result, the camera and result flags, the
    // combos and the result's sound.
    void HitJudgement(int left, int right, int leftAfter, int rightAfter, int leftBefore, int rightBefore);
    // Hands a judgement to the receivers' success gauges; the penalty key
    // starts the penalty's effects and sounds instead.
    void IncreaseSuccessGauge(int key);
    // While a result is shown: the camera swings out, holds and comes back.
    void Camera_LOOP_Move(SharedPointer<CCameraCtrl> cam);
    // Between spins: waits 30 frames (180 after a penalty) once both reels
    // rest, then starts the next spin; swings the lever meanwhile.
    void WaitForResume(SharedPointer<CMachine> leverPiece);
    // Frees everything the set-up made, in a fixed order, then ends the
    // game's effect players and every other live one. Safe to run again.
    void Destroy();
    // Drops the game's reference to every piece: the camera control, the
    // reels, the buttons, the machine, the lever, the displays, the items.
    void DropPieces();

    // Level table: the point divisor and the reel speed of levels 0 to 15.
    static const int32_t s_pointDivisor[16];
    static const int32_t s_reelSpeed[16];

    // Player 1's and player 2's pedal buttons, where a penalty effect
    // starts, and 2 units above them, where stars and life boxes start.
    static const float s_buttonPos[2][3];
    static const float s_starPos[2][3];
    // Where the left and the right reel stand.
    static const float s_reelPos[2][3];

    // Play state.
    int32_t jackpotPending;
    int32_t successTimer;
    int32_t pointDivisor;
    int32_t reelSpeed;
    int32_t playStarted;
    int32_t pressMotion[2];
    int32_t winHold;
    int8_t holdCounter;
    int32_t failedTimer;
    int32_t panelBlink;
    int32_t sideMapping;
    int32_t levelNo;
    int32_t reelSeSlot;     // extra sound slot A; -1 none
    int32_t penaltySeSlot;  // extra sound slot B; -1 none
    int32_t gaugeKey;
    int32_t lastResult;
    int32_t cameraCounter;
    int32_t lastStopper;
    int32_t judgePending;
    int32_t winCameraOut;
    int32_t cameraBack;
    int32_t spinRestart;
    int32_t judged;
    int32_t resultShown;
    int32_t reelsFrozen;
    int32_t secondStopSe;
    int32_t readySe;
    int32_t penaltyShown;
    HyObject3D* machineCopy;  // owned copy of object 0 of the bank
    KfVectorNNGL bodyPos;
    KfVectorNNGL bodyScale;
    KfRotationNNGL bodyRot;

    // Shared pieces.
    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CItem> items[PEDALGAME09_ITEM_NUM];
    SharedPointer<CMachine> machine;
    SharedPointer<CMachine> lever;
    SharedPointer<CMachine> displays[PEDALGAME09_DISPLAY_NUM];
    SharedPointer<CSlot> reels[2];  // left, right
    SharedPointer<CButton> buttons[PEDALGAME09_BUTTON_NUM];

    // Owned effects: the payout package with its trunk, the lamp packages
    // with one trunk each.
    CAvpVizovezo* payoutPackage;
    AckTrunk* payoutTrunk;
    CAvpVizovezo* lampPackage[PEDALGAME09_LAMP_NUM];
    AckTrunk* lampTrunk[PEDALGAME09_LAMP_NUM];

    // Effect-player ids: press penalty, penalty, the two ended at success,
    // success, failure.
    int32_t effectId[PEDALGAME09_EFFECT_ID_NUM];

    // Further play values.
    float readyCamera[4];  // eye y, eye z, target y, target z
    float playCamera[4];
    int32_t spinWait;
    int32_t leverCounter;
    int32_t leverState;  // 1 forward, 2 back
    float lightDir[3];
    float pointLightPos[3];

private:
    // The set-up phase: the effects, the body copy, every piece, the camera
    // and the light.
    void _SetUp();
    void _SetUpLamps();
    void _SetUpPieces();
    // Per-frame work of the ready phases and of the end phases.
    void _ReadyFrame();
    void _EndFrame(int32_t* timer, int32_t limit);
    void _StopExtraSlots();
    void _ScrollDisplays();
    void _AdvancePedalButtons(int doubled);
    // Player p's pedal button takes `motion`, looping.
    void _PedalMotion(int p, int motion, int looping);
    void _DeletePayout();
    // Player p (0 or 1) presses: stops `reel` if it turns.
    void _PressStop(int p, int reel);
    void _BreakCombos();
    void _ComboPresent();
    void _RestartPayoutTrunk();
    // The next spin's start shared by the normal and the penalty wait.
    void _NextSpin();
    void _SwingLever(CMachine* leverPiece);
    void _DrawItem(CItem* item);
    void _DrawTrunk(AckTrunk* trunk, CAvpVizovezo* package, int run);
};

// 1 when player p (0 or 1) takes part in player mode `mode`.
inline int PedalGame09_Present(int mode, int p)
{
    return p == 0 ? mode != 1 : mode != 0;
}

// Registers CPedalGame09 as the task of mini game 21.
void PedalGame09_InstallHooks();
