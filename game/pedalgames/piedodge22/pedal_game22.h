// Mini game 25: the pie-dodging game. An enemy throws pies at one or two
// players, who dodge with the pedal; dodges fill the gauge and move the
// throw sequence on through three play phases. The game task with its
// scene, play, success and failure scenes, drawing and teardown, and its
// camera task, a child task that goes with the game.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class CAvpVizovezo;
class HyCamera;
class HyMotion;
class HyObject3D;
namespace CellSprite {
class CScene;
}

inline constexpr int PEDALGAME22_GAME_NO = 25;
inline constexpr int P22_OBJ_NUM = 8;
inline constexpr int P22_AGENT_NUM = 3;
// The game's block of effect-player ids that ClearData ends.
inline constexpr int P22_EFFECT_ID_FIRST = 27000;
inline constexpr int P22_EFFECT_ID_LAST = 27029;
// The field of view ClearData leaves on layer 5 (16-bit turn units).
inline constexpr int P22_CLEAR_FOVY = 8191;

// One scene object. The models of objects 1, 3, 4 and 6 are copies owned
// by the game; those of 0, 2, 5 and 7 belong to the data bank.
struct S_P22_OBJ {
    int32_t slot;
    HyObject3D* model;
    int32_t visible;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    int32_t animate;
    int32_t loop;
};

// One player's record, set by the play.
struct S_P22_Player {
    int32_t index;
    int32_t objSlot;
    KfVectorNNGL position;
    float hitHeight;
    KfVectorNNGL hitPoint;
    int32_t ready;
    float readyDelay;
    int32_t dodging;
    float dodgeRemaining;
    int32_t armed;
    float rearmCooldown;
    int32_t state;
    int32_t hitTimer;
    int32_t judged;
};

// An effect the game poses itself: the package and its running trunk, both
// owned (the trunk goes before its package), and where it stands.
struct SAgentMoveAcro {
    CAvpVizovezo* package;
    AckTrunk* trunk;
    KfVectorNNGL position;
};

// Camera moves of game 25 (1 and 2 are never asked for).
enum EP22_CAMMOVE : int32_t {
    P22_CAM_IDLE = 0,
    P22_CAM_MOVE1 = 1,
    P22_CAM_MOVE2 = 2,
    P22_CAM_ORBIT = 3,
    P22_CAM_VIEW_A = 4,
    P22_CAM_VIEW_B = 5,
    P22_CAM_HOME = 6,
};

// The camera task of game 25, made by the play as a child task of the game
// so that it runs after the game in every frame; it owns nothing and goes
// with the game's task subtree. A move runs by itself and returns to idle.
class CP22CamMgr : public MlTask {
public:
    // Idle, every vector (0, 0, 0, 1), every number 0; the game sets the
    // views it starts from.
    explicit CP22CamMgr(MlTask* parent);
    // The task's own teardown: unlinked from the tree by the task base.
    ~CP22CamMgr() override;

    // Starts a move; 0 (nothing changes) when that move is already the
    // running one, else 1.
    int SetMoveType(EP22_CAMMOVE type);
    // One frame of the running move.
    void Main() override;

    EP22_CAMMOVE moveType;
    KfVectorNNGL eye;
    KfVectorNNGL target;
    KfVectorNNGL destEye;
    KfVectorNNGL destTarget;
    KfVectorNNGL homeEye;
    KfVectorNNGL homeTarget;
    float elapsed;
    float duration;
    int32_t orbitEnd;
    int32_t orbitAngle;
    KfVectorNNGL orbitAxis;
    // The table views of moves 4 and 5, written by the game.
    KfVectorNNGL viewAEye;
    KfVectorNNGL viewATarget;
    KfVectorNNGL viewBEye;
    KfVectorNNGL viewBTarget;
    float viewADuration;
    float viewBDuration;
};

// Throw states of the play (`throwState`).
enum : int32_t {
    P22_THROW_WAIT = 0,
    P22_THROW_WINDUP = 1,
    P22_THROW_FLIGHT = 2,
    P22_THROW_TALLY = 3,
    P22_THROW_SETUP = 4,
    P22_THROW_STOPPED = 5,
};

// Players' states, indexes of the motion table.
enum : int32_t {
    P22_P1_STAND = 0,
    P22_P1_DODGE = 1,
    P22_P1_HIT = 2,
    P22_P2_STAND = 3,
    P22_P2_DODGE = 4,
    P22_P2_HIT = 5,
};

// Motion table entries of the enemies.
enum : int32_t {
    P22_MOT_ENEMY_STAND = 6,
    P22_MOT_ENEMY_THROW = 7,
    P22_MOT_ENEMY_LONG = 9,
    P22_MOT_ENEMY_JUMP = 10,
    P22_MOT_ENEMY_AIR = 11,
    P22_MOT_ENEMY_LAND = 12,
    P22_MOT_SIDE_THROW = 13,
    P22_MOTION_NUM = 14,
};

inline constexpr int PEDALGAME22_BANK = 138;
inline constexpr int PEDALGAME22_UI_BANK = 323;
inline constexpr int P22_SUCCESS_PIES = 5;
inline constexpr int P22_TRAIL_POINTS = 32;
inline constexpr int P22_TRAIL_USED = 16;
inline constexpr int P22_SHADOWS = 5;

// Effect-player ids.
enum : int32_t {
    P22_FX_PHASE2 = 27000,
    P22_FX_READY = 27003,
    P22_FX_HIT1 = 27004,
    P22_FX_HIT2 = 27005,
    P22_FX_DODGE1 = 27006,
    P22_FX_DODGE2 = 27007,
    P22_FX_STAGE = 27012,
    P22_FX_TRAIL1 = 27013,
    P22_FX_TRAIL2 = 27021,
    P22_FX_FAILED = 27029,
};

class CPedalGame22 : public CPedalGameFrame {
public:
    // Every pointer null, the two counts 4 and 10; takes no extra sound slot
    // and makes nothing: the objects come in phase 3.
    CPedalGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // ClearData, then the members and the base.
    ~CPedalGame22() override;

    // The game's work for the base's phase (set-up, play, success scene,
    // failure show, clean-up).
    bool PhaseMain() override;
    void Draw() override;
    // The failure show: its effect, the clock of its sounds, and every
    // player, enemy and pie hidden.
    void FailedInit() override;

    // Restores every number of a play from the configuration and the
    // level's tables and places the players, enemies, pies and stage.
    void Init();
    // One frame of the play (the throw cycle and the dodges).
    void MainLoop();
    // One frame of the success scene; 1 when it is over.
    int SuccessLoop();

    // Frees the 2-D elements, the effect agents and the model copies, forgets
    // the bank's models and the camera task, ends the game's effect ids, sets
    // layer 5's field of view to 8191 and its fog off, and gives layer 15
    // the camera saved by the play when one was saved. Safe to run again.
    void ClearData();

    // The scene of the set-up phase: models, motions, sprites, camera, fog,
    // lights, Init and the camera task.
    void SetupScene();
    // True when player i (0 or 1) takes part in the player mode.
    bool Plays(int i) const;
    // Slot `slot` takes motion `index` of the motion table from `frame`.
    void PlayMotion(int slot, int index, float frame);

    CP22CamMgr* camMgr;  // the camera task (a child; not owned here)
    KfVectorNNGL camEye;
    KfVectorNNGL camTarget;
    HyCamera* camera;
    S_P22_OBJ objs[P22_OBJ_NUM];
    HyMotion* motions[P22_MOTION_NUM];
    S_P22_Player players[2];
    float throwStart;
    float throwType;
    int32_t throwLane;
    KfMatrixNNGL handMatrix[2];
    int32_t laneCount;
    KfVectorNNGL piePrevPos[2];
    KfVectorNNGL pieDir[2];
    float pieSpeed[2];
    int32_t pieHit[2];
    int32_t pieCredited[2];
    int32_t piesInFlight;
    KfVectorNNGL trailPoints[2][P22_TRAIL_POINTS];
    int32_t trailStep[2];
    // Puffs started along each pie's trail in this throw.
    int32_t trailCount[2];
    KfVectorNNGL itemPos[P22_SUCCESS_PIES];
    KfRotationNNGL itemRot[P22_SUCCESS_PIES];
    KfVectorNNGL itemDir[P22_SUCCESS_PIES];
    float itemSpeed[P22_SUCCESS_PIES];
    int32_t successStep;
    CCsTextureCrops* spriteCrops[2];
    CellSprite::CScene* spriteScenes[2];
    CCsPlayer sprites[2];
    int32_t spriteActive[2];
    int32_t jumpSeDone;
    int32_t landSeDone;
    int32_t flightSePending;
    int32_t readyDone;
    int32_t nextThrowIndex;
    int32_t throwIndex;
    int32_t retargetDone;
    SAgentMoveAcro vanishFx[P22_AGENT_NUM];
    SAgentMoveAcro appearFx[P22_AGENT_NUM];
    float spreadPercent;
    float flightFrames[2];
    float throwTimer;
    float flightTime;
    int32_t throwState;
    float slowRate;
    float norm;
    int32_t successCount;
    int32_t playPhase;
    // successCount thresholds of play phases 1 and 2.
    int32_t phaseNeed1;
    int32_t phaseNeed2;
    HyObject3D* stageModel2;
    // The shadow under players 1 and 2 and enemies 2, 3 and 4.
    HyObject3D* shadowModels[P22_SHADOWS];
    int32_t failedFrames;
    int32_t delayedSeFrames;
    // Layer 15's own camera while the game lends it layer 5's; null when
    // none is saved.
    HyCamera* savedLayerCamera;

private:
    void _ReadyFrame();
    void _FailedFrame();
    void _StagePlay();
    // Throw cycle steps.
    void _Motions();
    void _Wait();
    void _WindUp();
    void _Release();
    void _Flight();
    void _Tally();
    void _SetupThrow();
    void _Pedals();
    void _PlayerTimers();
    void _Sprites();
    void _Puffs();
    // Player i is hit by pie i.
    void _Hit(int i);
    // Player i dodged pie i.
    void _Dodged(int i);
    // Pie j turns toward hit point `to`, its trail toward player j.
    void _Aim(int j, int to, float frames);
    void _Trail(int j);
    bool _Protected(int i) const;
    void _StartPuff(SAgentMoveAcro& agent, const KfVectorNNGL& at);
    void _DrawObject(int slot, float scale, int shadow, int node, int turnXYOnly);
};

// True for the objects whose models are the game's own copies (1, 3, 4, 6).
bool P22_ObjOwnsModel(int slot);

// Registers CPedalGame22 as the task of mini game 25.
void PedalGame22_InstallHooks();
