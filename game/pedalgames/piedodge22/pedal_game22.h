// Mini game 25: the pie-dodging game. The game object with the objects it
// owns (model copies, 2-D elements, effect agents) and their teardown
// through ClearData, which also undoes the game's changes to render layers
// 5 and 15; and its camera task, a child task that goes with the game.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class CAvpVizovezo;
class HyCamera;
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

// The camera task of game 25, made by the play as a child task of the game;
// it owns nothing and goes with the game's task subtree.
class CP22CamMgr : public MlTask {
public:
    explicit CP22CamMgr(MlTask* parent);
    // The task's own teardown: unlinked from the tree by the task base.
    ~CP22CamMgr() override;
};

class CPedalGame22 : public CPedalGameFrame {
public:
    // Every pointer null, the two counts 4 and 10; takes no extra sound slot
    // and makes nothing: the objects come in phase 3.
    CPedalGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // ClearData, then the members and the base.
    ~CPedalGame22() override;

    // The clear phase frees the game's objects.
    bool PhaseMain() override;

    // Frees the 2-D elements, the effect agents and the model copies, forgets
    // the bank's models and the camera task, ends the game's effect ids, sets
    // layer 5's field of view to 8191 and its fog off, and gives layer 15
    // the camera saved by the play when one was saved. Safe to run again.
    void ClearData();

    CP22CamMgr* camMgr;  // the camera task (a child; not owned here)
    S_P22_OBJ objs[P22_OBJ_NUM];
    S_P22_Player players[2];
    CCsTextureCrops* spriteCrops[2];
    CellSprite::CScene* spriteScenes[2];
    CCsPlayer sprites[2];
    SAgentMoveAcro vanishFx[P22_AGENT_NUM];
    SAgentMoveAcro appearFx[P22_AGENT_NUM];
    // successCount thresholds of play phases 1 and 2.
    int32_t phaseNeed1;
    int32_t phaseNeed2;
    // Layer 15's own camera while the game lends it layer 5's; null when
    // none is saved.
    HyCamera* savedLayerCamera;
};

// True for the objects whose models are the game's own copies (1, 3, 4, 6).
bool P22_ObjOwnsModel(int slot);

// Registers CPedalGame22 as the task of mini game 25.
void PedalGame22_InstallHooks();
