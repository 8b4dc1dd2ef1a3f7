// Mini game 11, the zombie doors: zombies and skull bombs walk along the
// three floors of a building front with five doors. A shot opens a closed
// door, a hand comes out and grabs every zombie in front of it; a hand that
// grabs a skull bomb holds it and throws it back. Grabs fill the shooter's
// gauge and combo and advance the three waves.
//
// Mini games 10 and 12 are placeholders over the same base: they only run
// out their time.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;
class HyMotion;
class HyObject3D;

enum : int32_t {
    GUN20_GAME_NO = 10,
    GUN21_GAME_NO = 11,
    GUN22_GAME_NO = 12,
    GUN21_BANK = 80,          // "gungame21"
    GUN21_MARKER_BANK = 316,  // "ui_gun21"
    GUN21_DOOR_NUM = 5,
    GUN21_ZOMBIE_NUM = 30,
    GUN21_BOMB_NUM = 15,
    GUN21_TBL_ROWS = 500,
    GUN21_WAVES = 3,
    GUN21_FX_DOOR_OPEN = 28001,
    GUN21_FX_DOOR_SHUT = 28002,
    GUN21_FX_KNOCK = 28005,  // + zombie slot
    GUN21_SE_BOMB_CAUGHT = 819433,
    GUN21_SE_OPEN_A = 819435,
    GUN21_SE_OPEN_B = 819447,
    GUN21_SE_OPEN_C = 819450,
    GUN21_SE_SHUT_A = 819436,
    GUN21_SE_SHUT_B = 819448,
    GUN21_SE_CATCH_SHUT = 819440,
    GUN21_SE_CATCH_15 = 819445,
    GUN21_SE_CATCH_30 = 819446,
    GUN21_SE_MISS = 819449,
    GUN21_SE_WAVE2 = 819456,
    GUN21_SE_WAVE3 = 819457,
    GUN21_ANGLE_LEFT = 0x4000,   // enters at the left, walks towards +x
    GUN21_ANGLE_RIGHT = 0xc000,  // enters at the right, walks towards -x
};

enum EHandKind : int32_t {
    HAND_COME_OUT = 0,
    HAND_WITHDRAW = 1,
    HAND_HOLD_BOMB = 2,
    HAND_THROW_BOMB = 3,
    HAND_SUCCESS = 4,
    HAND_FAILURE = 5,
};
enum EZombieKind : int32_t { ZOMBIE_WALK = 0, ZOMBIE_GRABBED = 1, ZOMBIE_KNOCKED = 2 };
enum EZombieType : int32_t { ZOMBIE_TYPE0 = 0, ZOMBIE_TYPE1 = 1, ZOMBIE_TYPE2 = 2 };

// A zombie or bomb record, and a row of the schedules.
struct SZombieRec {
    int32_t state;  // 1 free, 2 active
    int32_t time;   // hundredths of a second left at which the row starts
    int32_t floor;  // 0, 1 or 2
    int32_t angle;  // GUN21_ANGLE_LEFT or GUN21_ANGLE_RIGHT
    int32_t type;
    int32_t mode;  // EZombieKind
    float speed;
};

struct SDoorLightAcro {
    CAvpVizovezo* package;
    AckTrunk* trunk;
    KfVectorNNGL position;
};
struct SParalysisAcro {
    CAvpVizovezo* package;
    AckTrunk* trunk;
    KfVectorNNGL position;
    int32_t word;
};
struct SCatchAcro {
    CAvpVizovezo* package;
    AckTrunk* trunk;
    KfVectorNNGL position;
};
struct SSkullAcro {
    CAvpVizovezo* package;
    AckTrunk* trunk;
    int32_t live;
    int32_t caught;
    float timer;
    KfVectorNNGL position;
};
struct SHandRec {
    int32_t linkActive;
    int32_t motionKind;  // EHandKind
    HyMotion* motion;
    HyMotion* linkMotion;
    float frame;
    float linkFrame;
    float linkRate;
};
struct SHitBlend {
    int32_t active;
    HyMotion* motion;
    float frame;
};

class CGunGame21 : public CMiniGame {
public:
    // Construction goes through GunGame21_New (the game manager's entry);
    // the constructor leaves Init to it.
    CGunGame21(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame21() override;

    void Main() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;

    virtual void Init();
    virtual void Load();
    virtual void Clear();
    virtual void ReadConfigZombie();
    virtual void ReadConfigBomb();
    virtual void CameraSet();
    virtual void LightSet();
    virtual void CreateEnemy(int row);
    virtual void CreateSkull(int row);
    virtual void ZombieOverlapCheck(int slot);
    virtual void ExecZombieMotion(KfMatrixNNGL* out, int slot, KfVectorNNGL* position, KfRotationNNGL* rotation,
                                  KfVectorNNGL* scale);
    virtual void ChangeDoorMotion(int door, int bank, int entry);
    virtual void ChangeHandMotion(int door, EHandKind kind, unsigned link);
    virtual void ChangeZombieMotion(int slot, EZombieType type, EZombieKind column);
    virtual void SetupZombieObject(int slot, EZombieType type);
    virtual void ZombieMotionBlend(int slot, EZombieType type);
    virtual int CheckShotCollision_Door(KfVectorNNGL* door, IzCollisionLine* line);
    virtual int CheckShotCollision_Zombie(KfVectorNNGL* zombie, IzCollisionLine* line);
    virtual int CheckDoorCollision_Zombie(KfVectorNNGL* door, KfVectorNNGL* position);
    virtual int CheckDoorCollision_Zombie2(int slot, KfVectorNNGL* door, KfVectorNNGL* position);
    virtual int CheckDoorCollision_Bomb(KfVectorNNGL* door, KfVectorNNGL* bomb);

    // One frame of the play (spawns, shots, grabs, doors, zombies, bombs,
    // markers) and of the end animation, callable alone.
    void PlayLogic();
    void EndAnimation();
    // The uniform scales the play drawing gives hand i and zombie j.
    float HandDrawScale(int i) const;
    float ZombieDrawScale(int j) const;

    // Door positions (w 1) and the schedules, by wave and row.
    static KfVectorNNGL m_DoorPos[GUN21_DOOR_NUM];
    static SZombieRec m_ZombieTbl[GUN21_WAVES][GUN21_TBL_ROWS];
    static SZombieRec m_BombTbl[GUN21_WAVES][GUN21_TBL_ROWS];
    static const int32_t s_ZombieMotTbl[3][3][2];
    static const int32_t s_HandMotTbl[6][2];
    static const int32_t s_NormTbl[16];
    static const int32_t s_HitBlendTbl[3][2];
    static const float s_ZombieScale[3];

    HyObject3D* stageModels[3];
    int8_t doorOpener[GUN21_DOOR_NUM];
    HyObject3D* doorModels[GUN21_DOOR_NUM] = {};
    HyMotion* doorMotions[GUN21_DOOR_NUM] = {};
    float doorFrames[GUN21_DOOR_NUM];
    int32_t doorStates[GUN21_DOOR_NUM];
    SDoorLightAcro doorLights[GUN21_DOOR_NUM] = {};
    int32_t closeEffectDone[GUN21_DOOR_NUM];
    HyObject3D* handModels[GUN21_DOOR_NUM] = {};
    SHandRec hands[GUN21_DOOR_NUM] = {};
    KfVectorNNGL handOffsets[GUN21_DOOR_NUM];
    int32_t holdLoops[GUN21_DOOR_NUM];
    int32_t heldBomb[GUN21_DOOR_NUM];
    int32_t handStates[GUN21_DOOR_NUM];
    int32_t catchCounts[GUN21_DOOR_NUM];
    int32_t bombHeld[GUN21_DOOR_NUM];
    SParalysisAcro paralysisEffects[GUN21_DOOR_NUM] = {};
    SCatchAcro catchEffects[GUN21_DOOR_NUM] = {};
    HyObject3D* zombieModels[3][GUN21_ZOMBIE_NUM] = {};
    HyMotion* zombieMotions[GUN21_ZOMBIE_NUM] = {};
    float zombieFrames[GUN21_ZOMBIE_NUM];
    SZombieRec zombies[GUN21_ZOMBIE_NUM];
    KfVectorNNGL zombiePositions[GUN21_ZOMBIE_NUM];
    int32_t knocked[GUN21_ZOMBIE_NUM];
    SHitBlend hitBlends[GUN21_ZOMBIE_NUM];
    SSkullAcro skulls[GUN21_BOMB_NUM] = {};
    SZombieRec bombs[GUN21_BOMB_NUM];
    CCsTextureCrops* markerCrops[GUN21_DOOR_NUM] = {};
    CellSprite::CScene* markerScenes[GUN21_DOOR_NUM] = {};
    CCsPlayer markers[GUN21_DOOR_NUM];
    float markerFrames[GUN21_DOOR_NUM];
    int32_t holdLoopLimit;
    int32_t targetShown;
    int32_t zombieRow, bombRow;
    int32_t norm;
    int32_t captures;
    int32_t wave;
    int32_t wave2Captures, wave3Captures;
    KfVectorNNGL lightColours[5];
    uint8_t firstCloseSound;
    KfVectorNNGL endHandScale;
    float endHandDistance;
    KfRotationNNGL bgRot;
    // Bit i set: the last play drawing queued door i's marker in layer 16.
    uint32_t markersQueued;

private:
    void _shots(int player);
    void _grab(int door);
    void _knockBack();
    void _doorsAndHands(int door);
    void _zombies();
    void _bombs();
    void _markers();
    void _playDraw();
    void _endDraw();
    void _drawDoor(int door);
    float _handBase(int door) const;
};

// The placeholders: the base runs everything; they only mark the end of
// SUCCESS and FAILED and make layer 5 current when it can render.
class CGunGame20 : public CMiniGame {
public:
    CGunGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame20() override;
    void Main() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;
};
class CGunGame22 : public CMiniGame {
public:
    CGunGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame22() override;
    void Main() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;
};

// The game manager's construction of mini game 11: thresholds 4 and 10,
// then Init.
CMiniGame* GunGame21_New(MlTask* parent, int gameNo, signed char playerMode, signed char level);
// Registers mini games 10, 11 and 12.
void GunGame21_InstallHooks();
