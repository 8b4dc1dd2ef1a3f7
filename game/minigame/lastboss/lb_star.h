// The star behind the players in the last boss's first phase: a body, a
// chain model holding six chain nodes, a core and an attached model, with
// their motions, effects and ambient sounds. The players break the six
// chain nodes; the star then plays its finale, rises and reports `done`.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyMotion;
class HyObject3D;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    LB_STAR_CHAIN_NUM = 6,
    LB_STAR_CHAIN_STATE_NUM = 5,
    LB_CHAIN_HP_FULL = 100,
    LB_CHAIN_FIRST_NODE = 3,  // chain-model nodes 3 to 8 carry the chain nodes
    LB_STAR_CORE_NODE = 10,
    LB_STAR_IDLE_NODE = 2,
};

class C_lb_chain_node {
public:
    C_lb_chain_node();
    virtual ~C_lb_chain_node();
    C_lb_chain_node(const C_lb_chain_node&) = delete;
    C_lb_chain_node& operator=(const C_lb_chain_node&) = delete;

    // The hit reaction, after the caller lowered hp.
    void elf_play();
    // The running trunk follows the node.
    void elf_control();
    // Its marker on layer 16 at the node's projection.
    void target_draw();

    KfVectorNNGL pos;
    KfMatrixNNGL matrix;
    CCsTextureCrops* crops;
    CCsPlayer sprite;
    CellSprite::CScene* scene;
    CAvpVizovezo* damagedPackage;
    CAvpVizovezo* brokenPackage;
    AckTrunk* trunk;
    uint8_t active;
    int32_t hp;
    int32_t seSlot;
};

class C_lb_star {
public:
    C_lb_star();
    virtual ~C_lb_star();
    C_lb_star(const C_lb_star&) = delete;
    C_lb_star& operator=(const C_lb_star&) = delete;

    // The star made whole again at its start point.
    void reset();
    // One play frame (nothing while `active` is clear).
    void main();
    void star_state_control();
    void chain_state_control();
    void star_elf_control();
    // The star's own effects need no start.
    void star_elf_play();
    void se_contrl();

    // Some chain node still has hp.
    bool anyWhole() const;
    KfVectorNNGL chainNodePos(int node) const;

    SharedPointer<C_lb_chain_node> chain[LB_STAR_CHAIN_NUM];
    uint8_t active;
    uint8_t done;
    uint8_t coreHit;
    int32_t bodyState;
    int32_t coreCooldown;
    int32_t chainState;
    int32_t seTimerA, seLimitA;
    int32_t seTimerB, seLimitB;
    int32_t seSlotA, seSlotB;
    HyObject3D* bodyModel;
    HyObject3D* chainModel;
    HyObject3D* attachedModel;
    HyMotion* bodyMotion[2];
    HyMotion* chainMotion[LB_STAR_CHAIN_STATE_NUM];
    HyObject3D* coreModel;
    HyMotion* coreMotion;
    float coreFrame;
    uint8_t exposed;
    KfVectorNNGL pos;
    KfVectorNNGL bodyNode1Pos;
    KfVectorNNGL attachedPos;
    KfVectorNNGL focusPos;
    KfRotationNNGL rot;
    KfVectorNNGL scale;
    float bodyFrame, bodySpeed;
    float chainFrame, chainSpeed;

private:
    void _placement(const KfVectorNNGL& at);
    void _timers();
    void _goChain(int s);
};
