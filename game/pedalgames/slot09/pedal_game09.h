// Mini game 21, the bonus slot machine played after a stage: two reels, five
// buttons and a decorated cabinet in render layer 5. This file holds the
// game's members, their construction and their teardown; the machine's
// pieces are made in the set-up phase and freed by Destroy in the clear
// phase (or by the destructor), each shared piece with its last holder.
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

    // Resets the play state, empties every shared pointer, writes the id
    // table and the camera, lever and light values, and takes the level's
    // divisor and reel speed.
    void Init();
    // Frees everything the set-up made, in a fixed order, then ends the
    // game's effect players and every other live one. Safe to run again.
    void Destroy();
    // Drops the game's reference to every piece: the camera control, the
    // reels, the buttons, the machine, the lever, the displays, the items.
    void DropPieces();

    // Level table: the point divisor and the reel speed of levels 0 to 15.
    static const int32_t s_pointDivisor[16];
    static const int32_t s_reelSpeed[16];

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
};

// Registers CPedalGame09 as the task of mini game 21.
void PedalGame09_InstallHooks();
