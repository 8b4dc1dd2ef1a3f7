// The boss of the last boss's first phase: one animated model that walks in
// from the distance, attacks the players when close, walks back and comes
// again; its hit nodes, HP, effects and the two markers over its head. The
// phase controller owns it, sets `active`, runs its step and node refresh
// each frame and hands it the players' shots.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyMotion;
class HyObject3D;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    LB_BOSS_NODE_NUM = 20,
    LB_BOSS_STATE_NUM = 9,
    LB_BOSS_ICE_FOG_NUM = 6,
    LB_BOSS_HEAD_NODE = 99,
    LB_BOSS_WALK_NODE = 4,  // its world z becomes the boss's z at a walk loop's end
};

// Camera focus node by state.
extern const int32_t attention_node_list[10];

class C_lb_boss {
public:
    C_lb_boss();
    virtual ~C_lb_boss();
    C_lb_boss(const C_lb_boss&) = delete;
    C_lb_boss& operator=(const C_lb_boss&) = delete;

    // One step of the state machine (while `active`).
    void boss_state_control();
    // In the approach: starts the attack of the cycle once close enough.
    void boss_ai();
    // The effects of entering the current state.
    void boss_elf_play();
    // Places and advances the running trunks.
    void boss_elf_control();
    void ice_fog_reset();
    void ice_fog_kill();
    // A shot at the head; true when accepted.
    bool take_damage(float damage);
    void get_hurt();
    // A new cycle after the star.
    void reset();
    KfVectorNNGL cal_node_pos(int node) const;
    // The HP bar's frame toward the HP, and the target marker's animation.
    void hp_bar_cal();
    // The node refresh the controller runs after each step: head, hit
    // nodes and camera focus.
    void refresh_nodes();
    // While active: the model under light scene 2, then its trunks.
    void draw();
    // The running trunks under light scene 4.
    void boss_elf_draw();

    uint8_t iceFogOn;
    int32_t nodeId[LB_BOSS_NODE_NUM];
    KfVectorNNGL nodePos[LB_BOSS_NODE_NUM];
    float nodeRadius[LB_BOSS_NODE_NUM];
    uint8_t active;
    uint8_t cannotDie;
    uint8_t starTime;
    uint8_t dying;
    uint8_t seLatch[4];
    uint8_t attackSeLatch;
    uint8_t attackLanded;
    int32_t cycle;
    int32_t state;
    HyObject3D* model;
    HyMotion* motion[LB_BOSS_STATE_NUM];
    KfVectorNNGL pos;
    KfVectorNNGL headPos;
    float hp;
    KfVectorNNGL focusPos;
    KfRotationNNGL rot;
    KfVectorNNGL scale;
    float frame;
    float speed;
    CAvpVizovezo* attackPackage[3];
    AckTrunk* attackTrunk;
    CAvpVizovezo* iceFogPackage;
    AckTrunk* iceFogTrunk[LB_BOSS_ICE_FOG_NUM];
    CAvpVizovezo* hitPackage;
    AckTrunk* hitTrunk;
    uint8_t showTarget;
    uint8_t showHpBar;
    float hpBarFrame;
    CCsPlayer hpBarSprite;
    CellSprite::CScene* hpBarScene;
    CCsTextureCrops* markerCrops;
    CCsPlayer targetSprite;
    CellSprite::CScene* targetScene;

private:
    // Enters state s: its motion from the start and its effects.
    void _goTo(int s);
    // Starts a new cycle in the pause before the approach.
    void _newCycle();
    void _playOnceState();
    void _loopState();
    // Once per motion: plays id when frame passes mark past the start.
    void _timedSe(int latch, float mark, int id);
};
