// The second phase of the last boss: a pedal climb. Each playing side's
// climber rises up a 60-degree slope toward the boss with every pedal press,
// filling that side's share of the gauge; a side at the top pushes its
// partner's climber. The phase builds and drives its own scene: stage
// models, climbers, the boss with nine effect trunks, a camera motion for
// the count-down and a shaking fixed camera in play.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyMotion;
class HyObject3D;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    LB2_STAGE_BANK = 105,  // "lastboss"
    LB2_BANK = 107,        // "lastboss02"
    LB2_ACR_BANK = 108,    // "lastboss02_acr"
    LB2_SPRITE_BANK = 317,
    LB2_TRUNK_NUM = 9,
    LB2_STATE_CLIMB = 0,
    LB2_STATE_TOP = 2,
    LB2_SLOPE_ANGLE = 10922,  // 60 degrees
    LB2_STREAM_PORT = 1,
    LB2_STREAM_KEY = 0x1003B,
};

// Boss-model nodes that carry the nine trunks, in trunk order.
extern const int32_t FIRE_NODE_PH2[LB2_TRUNK_NUM];
// Presses a climb takes by level: one player, two players.
extern const float m_ndiff[16];
extern const float m_ndiff_2P[16];

// One animated model of the phase: a bank-object copy it owns, placed by
// position, rotation and scale, with the motion it plays.
class COBJECT {
public:
    COBJECT();
    virtual ~COBJECT();
    COBJECT(const COBJECT&) = delete;
    COBJECT& operator=(const COBJECT&) = delete;

    // The motion from its start frame.
    void SetMotion(HyMotion* m);
    // Frame + s, back to the start when that reaches the motion's last
    // frame; true when it wrapped.
    bool Advance(float s);
    float Frame() const;
    // World position of a node of the model at pos, rot and scale.
    KfVectorNNGL NodePos(int node) const;

    KfVectorNNGL pos;
    HyObject3D* model;
    KfVectorNNGL scale;
    KfRotationNNGL rot;
    HyMotion* motion;
};

class CLastBoss02 : public CBaseBoss {
public:
    explicit CLastBoss02(CMiniGame* owner);
    ~CLastBoss02() override;
    CLastBoss02(const CLastBoss02&) = delete;
    CLastBoss02& operator=(const CLastBoss02&) = delete;

    void Init() override;
    void InitDraw() override {}
    void ReadyLogic() override { _logic(7); }
    void ReadyDraw() override { _drawScene(7); }
    void ReTryLogic() override {}
    void ReTryDraw() override { _drawScene(7); }
    void SuccessLogic() override;
    void SuccessDraw() override;
    void FailLogic() override;
    void FailDraw() override {}
    void CloseLogic() override {}
    void CloseDraw() override {}
    void ResultLogic() override {}
    void ResultDraw() override {}
    void Clear() override;
    void ClearDraw() override {}
    void Main() override { _logic(8); }
    void Draw() override { _drawScene(8); }
    virtual void SuccessInit() {}
    virtual void FailedInit() {}

    void Load();
    // N: the presses of a climb for the owner's level and player mode.
    float GetDifficultNum() const;
    // One step of the play camera's shake.
    void CamShock();

    static CBaseBoss* Make(CMiniGame* owner) { return new CLastBoss02(owner); }

    CMiniGame* owner;
    HyObject3D* stageModel0;
    HyObject3D* stageModel3;
    HyObject3D* stageModel1;
    HyObject3D* stageModel2;
    HyMotion* climbMotion[2];
    HyMotion* topMotion[2];
    HyMotion* bossMotion;
    SharedPointer<CCameraCtrl> camera;
    COBJECT* climber[2];
    COBJECT* boss;
    float climbSpeed[2];
    int32_t loopFirst;
    int32_t readyFirst;
    int32_t stepSeToggle[2];
    int32_t climbState[2];
    KfVectorNNGL camPos;
    KfVectorNNGL camTarget;
    KfVectorNNGL camUp;
    KfRotationNNGL stageModel3Rot;
    int32_t shakeCount;
    int32_t phaseSeSlot;
    int32_t successFirst;
    float successTime;
    int32_t successSePending;
    float uvScroll;
    int32_t fxLowPending[2];
    int32_t fxHighPending[2];
    CCsPlayer sprite;
    CellSprite::CScene* spriteScene;
    CCsTextureCrops* spriteCrops;
    CAvpVizovezo* fxPackage;
    AckTrunk* bossTrunks[LB2_TRUNK_NUM];

private:
    // The ready (7) and play (8) work.
    void _logic(int phase);
    // The scene for the ready (7) and play (8) draw slots.
    void _drawScene(int phase);
    // Deletes the objects, models, sprite data, trunks and package and
    // releases the camera control.
    void _release();
    void _followBoss();
    void _scroll();
    void _ownClimb(int s);
    void _push(int s);
    // One step of a climber up the slope.
    void _step(COBJECT* c) const;
    void _stepSound(int s);
    // The side takes part by the owner's player mode.
    bool _inGame(int s) const;
    // The side's pedal press counts this frame.
    bool _pressed(int s) const;
    // Effect player of bank 107 (or 108) turned half about y, shaders built.
    void _effect(int id, int bank, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos);
};

// Registers the second phase's object with the last-boss task.
void LastBoss02_InstallHooks();
