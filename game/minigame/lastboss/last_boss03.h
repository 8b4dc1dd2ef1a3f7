// The third and last phase of the last boss: the controller that runs the
// battle, the cut-ins and the final cut-in; the players' side with the gun
// and shield roles; the second gun of the final stage; and the sky.
#pragma once

#include <cstdint>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/lastboss/lb3_boss.h"
#include "game/pedalgames/shared_pointer.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class CIceBall;
class HyObject3D;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    GS_BATTLE = 0,
    GS_CUTIN = 1,
    GS_FINAL = 2,
    LB3_SHIELD_EFFECT = 30032,
    LB3_READY_EFFECT = 30036,
    LB3_CANCEL_EFFECT = 30039,
    LB3_CAMERA_NONE = 65535,
    LB3_HIT_ICE = 0,
    LB3_HIT_FIRE = 1,
    LB3_HIT_ATTACK = 2,
};

// The players' side: roles, shield, shots and the hit animations.
class CLB3Player {
public:
    CLB3Player();
    virtual ~CLB3Player();
    CLB3Player(const CLB3Player&) = delete;
    CLB3Player& operator=(const CLB3Player&) = delete;

    void Init(int playerMode);
    void Update();
    void UpdateGun();
    void UpdateShield();
    void InitFireHitEF();
    void CloseFireHitEF();
    void DrawFireHitEF();
    void Clear();

    // The shield is raised and still works.
    bool Shielded() const { return shieldUp && !shieldDisabled; }

    uint8_t shieldUp;
    uint8_t shotNow;
    IzCollisionLine aimLine;
    int32_t shieldPlayer;
    int32_t gunPlayer;
    int32_t playerMode;
    uint8_t hitActive;
    uint8_t hitFinished;
    uint8_t hitSideP1;
    uint8_t hitSideP2;
    int32_t hitKind;
    int32_t shieldEffectId;
    int32_t shieldShown;
    uint8_t shieldDisabled;
    CCsTextureCrops* hitCrops;
    CCsPlayer* hitSpriteP1;
    CellSprite::CScene* sceneP1;
    CCsPlayer overlayP1;
    CCsPlayer attackSpriteP1;
    CCsPlayer iceSpriteP1;
    CCsPlayer* hitSpriteP2;
    CellSprite::CScene* sceneP2;
    CellSprite::CScene* sceneOverlayP2;
    CCsPlayer overlayP2;
    CCsPlayer attackSpriteP2;
    CCsPlayer iceSpriteP2;
    CCsPlayer fireSpriteP1;
    CellSprite::CScene* sceneFireP1;
    CCsPlayer fireSpriteP2;
    CellSprite::CScene* sceneFireP2;
    CAvpVizovezo* fireHitPackage;
    AckTrunk* fireHitTrunk;
    uint8_t fireHitOn;

private:
    // One side's hit sprite and overlay; the end of the hit sprite sets
    // hitFinished when `finishes`.
    void _side(CCsPlayer* hit, CCsPlayer* overlay, bool finishes);
};

// The second player's own gun in the final stage with two players.
class CGun {
public:
    CGun();
    virtual ~CGun();

    void Update();

    int32_t playerIndex;
    IzCollisionLine aimLine;
    uint8_t shotNow;
};

// Three scrolling sky layers, their effect and an ambient sound.
class CSKY : public CObjectBoss3 {
public:
    CSKY();
    ~CSKY() override;

    void Draw() override;
    void Update();

    HyObject3D* layer1;
    HyObject3D* layer2;
    HyObject3D* layer3;
    float uvOffset1;
    float uvOffset2;
    float uvOffset3;
    float ambientTimer;
    CAvpVizovezo* skyPackage;
    AckTrunk* skyTrunk;
};

class CLastBoss03 : public CBaseBoss {
public:
    explicit CLastBoss03(CMiniGame* owner);
    ~CLastBoss03() override;

    void Init() override;
    void InitDraw() override;
    void ReadyLogic() override;
    void ReadyDraw() override;
    void ReTryLogic() override;
    void ReTryDraw() override;
    void SuccessLogic() override;
    void SuccessDraw() override;
    void FailLogic() override;
    void FailDraw() override;
    void CloseLogic() override;
    void CloseDraw() override;
    void ResultLogic() override;
    void ResultDraw() override;
    void Clear() override;
    void ClearDraw() override;
    void Main() override;
    void Draw() override;

    void DealWithGameStae();
    void InitChangeGameState();
    void Main_Logic();
    void UpdateBoss();
    void UpdateContrl();
    void UpdateTrunk();
    void PlayCommentarySE();
    bool CheckCSEPassValue(float value) const;
    bool FindSeIdInlist(int32_t id) const;

    void UpdateInput();
    void CheckShotCollision();
    void PlayCancelEF();
    void CheckHitEffect();
    // The hit sequence of a kind, the combo loss and the camera shake.
    void HitSequence(int kind);
    void ComboLoss();
    void CameraShake();

    void UpdateFireBall();
    void UpdateIceBall();
    void UpdateIceBallCollisionBoss();
    void DrawFireBall();

    void InitCamera();
    void UpdateCamera();

    CMiniGame* owner;
    SharedPointer<CCameraCtrl> cameraCtrl;
    SharedPointer<CSKY> sky;
    KfVectorNNGL viewPos;
    KfVectorNNGL viewTarget;
    KfVectorNNGL viewUp;
    CBOSS03* boss;
    Lb3BallList fireBalls;
    CIceBall* iceBall;
    CLB3Player* player;
    int32_t gameState;
    int32_t nextGameState;
    CCsTextureCrops* cutInCrops;
    CCsPlayer cutIn;
    CellSprite::CScene* cutInScene;
    float targetHitGauge;
    float finishGauge;
    float iceHitGauge;
    int32_t soundSlot;
    uint8_t endEffectDone;
    int32_t phaseWon;
    int32_t cameraMotionSel;
    uint8_t targetValueSet;
    CGun* gun;
    CAvpVizovezo* flashPackage;
    AckTrunk* flashTrunk;
    uint8_t flashOn;
    float bgmVolume;
    std::vector<int32_t> playedCues;

private:
    // The shot tests of one gun: weak point, then the body.
    void _shot(int playerIndex, const IzCollisionLine& line);
    void _deleteFireBalls();
    void _cutInBank(int bank);
    void _shootPoint(int p, bool show);
    void _approachTarget(const KfVectorNNGL& goal);
    void _endEffects();
};

// Registers the phase object of the last boss's third phase with the
// last-boss task.
void LastBoss03_InstallHooks();
