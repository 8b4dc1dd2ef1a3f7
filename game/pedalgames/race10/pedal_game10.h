// Mini game 22, the scrolling race: the players' characters cross a course
// of stage segments that move past the camera, collecting hearts. The game
// runs the crossing phase by phase, keeps a window of three segments that
// scrolls one segment length whenever a hero reaches the front bank, turns
// hearts into gauge and combo, and draws the heroes with their head and foot
// effects and the lane marks of the frog rows. The characters are shared by
// the game and every segment and live until the last of them lets go.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/race10/race_objects.h"
#include "game/pedalgames/race10/race_stage.h"
#include "game/pedalgames/shared_pointer.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class CCsTextureCrops;

inline constexpr int PEDALGAME10_GAME_NO = 22;
inline constexpr int PEDALGAME10_SPRITE_NUM = 8;
inline constexpr int PEDALGAME10_SCENE_NUM = 6;
inline constexpr int PEDALGAME10_EFFECT_NUM = 4;
// The game's block of effect-player ids.
inline constexpr int PEDALGAME10_FX_FIRST = 26000;
inline constexpr int PEDALGAME10_FX_LAST = 26046;
// Distance between the origins of consecutive segments.
inline constexpr float PEDALGAME10_STAGE_LENGTH = 265.3342f;
// The heart target a game starts from when its player mode or level lies
// outside the table.
inline constexpr int32_t PEDALGAME10_DEFAULT_TARGET = 25;
// Words of the stage-change block.
inline constexpr int PEDALGAME10_SCROLL_REQUEST = 0;
inline constexpr int PEDALGAME10_SCROLLING = 1;
inline constexpr int PEDALGAME10_UI_BANK = 321;
// Effect players of the game: the ready effect, the result effects.
inline constexpr int PEDALGAME10_FX_READY = 26000;
inline constexpr int PEDALGAME10_FX_SUCCESS = 26003;
inline constexpr int PEDALGAME10_FX_FAILED = 26004;
// Hero effect pairs: foot of each hero, head of each hero.
enum { P10_FX_FOOT0 = 0, P10_FX_FOOT1 = 1, P10_FX_HEAD0 = 2, P10_FX_HEAD1 = 3 };
inline constexpr int PEDALGAME10_SE_START = 1472798;
inline constexpr int PEDALGAME10_SE_RESULT = 1472799;
// Sprite players of the lane marks: M1 to M6 are 0 to 5.
enum { P10_MARK1_NEAR = 0, P10_MARK1_FAR = 1, P10_MARK2_NEAR = 2, P10_MARK2_FAR = 3 };

class CPedalGame10 : public CPedalGameFrame {
public:
    CPedalGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Clear, then the sprite players, the end-scene objects, the segments
    // (next, current, previous), player 2's and player 1's character and the
    // camera control in this order.
    ~CPedalGame10() override;

    bool PhaseMain() override;
    // Every frame, paused or not: the segments' start positions and the
    // heroes' previous positions catch up with where they are.
    void Pre() override;
    void Draw() override;
    // The hero effects' post step.
    void Post() override;
    // The result scenes: camera parked, the result effect and sound, the
    // five props; success also lifts the ready effect and turns the fog off.
    void SuccessInit() override;
    void FailedInit() override;

    // The set-up: lights, heroes, effects, mark sprites and the window of
    // three segments (previous at -L, current at 0 with hearts, next at +L).
    void initiate(signed char mode);
    // The play frame of phase 8.
    void PlayFrame();
    // Builds the new segment once per scroll, when the current one has
    // passed -L/2.
    void NewStageControl();
    void __new_stage();
    // Moves the window 4 a frame to the left and snaps it to the grid once
    // the new current segment passes 0.
    void StageMoveControl();
    void __freeze_stage_move();
    // Moves the heroes and their drowning splashes by the current
    // segment's step of this frame.
    void PlayerMove();
    // The frame's segment collision: the previous segment while scrolling,
    // then the current one.
    void __collision_with_stage();

    // Drops the game's characters, current and next segments, camera control
    // and end-scene objects (the previous segment stays), resets the play
    // values and forgets the crops, scenes and effects without freeing them;
    // the heart target from the table by player mode and level.
    void ParamReset();
    // Switches layer 5's fog off, kills the game's effect ids and frees the
    // scenes, the crops and the effect pairs (trunk before package).
    void Clear();

    // Creates the heroes of the player mode (0 player 1's, 1 player 2's, 2
    // both) on the rear bank with their under-foot models.
    void Player_init(signed char mode);
    // A pedal press of a playing player makes that player's hero jump;
    // during a scroll a hero still on a bank cannot.
    void InputControl();
    // Clears the standing flag of each hero before the frame's collision.
    void ClearPlayerInfo();
    // A hero pushed out of view on the left above the water, not walking,
    // is put into the water there.
    void __out_of_cam_collision();
    // A sunk hero is reborn.
    void PlayerRebornControl();
    // The heroes' rebirth lanes from the placement table of the segment
    // number (entry 7 from segment 8 on).
    void PlayerRebornPosSet(int segmentNumber);
    // The four hero effect pairs (F0, F1, H0, H1) from bank 134.
    void GetACROdata();
    // The lane-mark sprites from bank 321.
    void CreateCSE();
    // Places and steps the head effect of each hero, and its foot effect
    // while it stands.
    void UpdateACRO();
    // The lane marks of the current segment's frog rows on layer 16.
    void DrawCSE();

    // True while the world scrolls (the frame's copy of the scroll request).
    bool IsScrolling() const { return stageChange[PEDALGAME10_SCROLLING] != 0; }

    // Heart targets of levels 0 to 15: one player, both players.
    static const int32_t s_heartTarget[2][16];

    int32_t heartTarget;
    int32_t stageChange[4];  // scroll request, scrolling this frame, spare words
    int32_t stageNo;
    float stageLength;
    int32_t playWord;
    int32_t phaseChanges;
    int32_t phaseChangeStage[2];
    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CTovin> tovin;
    SharedPointer<CTovina> tovina;
    SharedPointer<P10_Stage> prevStage;
    SharedPointer<P10_Stage> curStage;
    SharedPointer<P10_Stage> nextStage;
    SharedPointer<CBackGround> endScene[2];
    SharedPointer<CBackGround> endSceneArray[3];
    uint8_t startSePending;
    uint8_t setupPending;
    uint8_t newStageAllowed;
    uint8_t scrollSettled;
    CCsTextureCrops* crops;  // owned
    CCsPlayer sprites[PEDALGAME10_SPRITE_NUM];
    CellSprite::CScene* scenes[PEDALGAME10_SCENE_NUM];  // owned
    int32_t laneMarks[4];
    CAvpVizovezo* effectPackage[PEDALGAME10_EFFECT_NUM];  // owned
    AckTrunk* effectTrunk[PEDALGAME10_EFFECT_NUM];        // owned
};

// Layer 5 current, its draw attribute copied for change with the fog off:
// what is queued from now on is drawn without fog.
void PedalGame10_FogOff();

// Registers CPedalGame10 as the task of mini game 22.
void PedalGame10_InstallHooks();
