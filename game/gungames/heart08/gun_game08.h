// Mini game 7, the heart hunt: each player steers a figure over a field by
// shooting the ground next to it; enemies roam and hunt, lances warp out of
// the holes in the last play stage, and the hearts the figures pick up fill
// the success gauges and drive three play stages.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyMotion;
class HyObject3D;

enum : int32_t {
    GUN08_GAME_NO = 7,
    GUN08_BANK = 76,        // "gungame08"
    GUN08_UI_BANK = 313,    // "ui_gun08"
    GUN08_ENEMY_NUM = 6,
    GUN08_LANCE_NUM = 5,
    GUN08_HOLE_NUM = 5,
    GUN08_FIELD_HEART_NUM = 10,
    GUN08_DROP_HEART_NUM = 300,
    GUN08_PICKUP_NUM = 50,
    GUN08_FIELD_MODEL_NUM = 7,
    GUN08_WARP_CELL_NUM = 40,
    GUN08_REBORN_ROWS = 32,
    // Effect-player ids.
    GUN08_FX_FIRST = 23000,
    GUN08_FX_LANCE = 23001,   // + lanceIndex
    GUN08_FX_ENEMY = 23008,   // + index
    GUN08_FX_MISS_P1 = 23059, // + misses mod 10
    GUN08_FX_MISS_P2 = 23079,
    GUN08_FX_KILL_LAST = 23079,
    // Sounds.
    GUN08_SE_EXPLODE = 615830,
    GUN08_SE_STAGE3 = 615832,
    GUN08_SE_LAUNCH = 615833,
    GUN08_SE_WARP = 615835,
    GUN08_SE_DAGGER_HIT = 615839,
    GUN08_SE_MISS = 615840,
    GUN08_SE_PUSH = 615841,
    GUN08_SE_KICK_P1 = 615842,
    GUN08_SE_KICK_P2 = 615843,
    GUN08_SE_CATCH = 615844,
    GUN08_SE_WALL = 615845,
    GUN08_SE_GOLDEN = 615846,
    GUN08_SE_HURT_P2 = 615847,
    GUN08_SE_HURT_P1 = 615848,
    GUN08_SE_HUNT = 615849,
};

// Starts or replaces a trunk on trunk 0 of a package (none when the package
// is missing or empty, or the kit heap is full).
void Gun08_RestartTrunk(AckTrunk** trunk, CAvpVizovezo* package);
// The same with the placement matrix copied in before the start.
void Gun08_StartTrunkAt(AckTrunk** trunk, CAvpVizovezo* package, const KfMatrixNNGL& m);
// Deletes a trunk (through its virtual destructor) and empties the pointer.
void Gun08_DeleteTrunk(AckTrunk** trunk);
// Deletes a trunk and then its package, emptying both pointers.
void Gun08_FreeEffect(AckTrunk** trunk, CAvpVizovezo** package);
// A package of two entries of bank 76, or null when the bank is not loaded.
CAvpVizovezo* Gun08_LoadPackage(int packageEntry, int resourceEntry);
// Copies a placement matrix into a trunk.
void Gun08_PlaceTrunk(AckTrunk* trunk, const KfMatrixNNGL& m);
// One frame of a trunk: ServerExec with the frame-time scale, then the post step.
void Gun08_StepTrunk(AckTrunk* trunk);
// Queues a trunk into the current layer under light scene 4.
void Gun08_QueueTrunk(AckTrunk* trunk);
// Unit matrix translated to a point and scaled.
KfMatrixNNGL Gun08_Placement(const KfVectorNNGL& at, float sx, float sy, float sz);
// Plays a sound in the first free slot at volume 1.0.
void Gun08_Se(int id);
// The heading of (dx, -dz) as the figures turn: stays `current` when both
// offsets are exactly zero.
int32_t Gun08_Direction(float dx, float dz, int32_t current);

// The plain base of every moving figure: a model, a motion and a place.
class CZombie {
public:
    CZombie();
    virtual ~CZombie();
    CZombie(const CZombie&) = delete;
    CZombie& operator=(const CZombie&) = delete;

    HyObject3D* LoadObject(int bank, int index);
    void InitMotion(int bank, int index, float blend);
    void UpdateDirection(KfVectorNNGL target);
    // Gives motion `index` of bank 76 from its start frame.
    void GiveMotion(int index);

    HyObject3D* model;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    HyMotion* motion;
    float motionStartFrame;
    float motionFrame;
    float speed;
    int32_t direction;
    float toTargetX;
    float toTargetZ;
};

class CEnemy : public CZombie {
public:
    CEnemy();
    ~CEnemy() override;

    void Init();
    virtual void Execute();
    virtual void Draw();
    void MotionMgr();
    // The state's handler (everything of MotionMgr after Execute).
    void RunState();

    void Main_Start();
    void Main_Normal_Move();
    void Main_Hunting_Move();
    void Main_Bound();
    void Move();
    void Main_Caught();
    void Main_Lighting();
    void Main_Bump();
    void PlayExplode();
    void Main_Reborn();
    void Main_Undead();
    void Main_Win();
    void Win_Explode();
    void Main_Fail();
    void Reborn();
    void Win_Init();
    int CheckIfInHuntingArea(KfVectorNNGL point);

    int32_t state;
    int8_t presence;
    float animRate;
    int8_t undeadLoops;
    int8_t index;
    int32_t blinkTimer;
    float moveSpeed;
    float speedBoost;
    float huntRadius;
    float fadeAlpha;
    int32_t winDone;
    int32_t winTimer;
    int32_t winDelay;
    int32_t frozen;
    int32_t visible;
    int32_t exploding;
    CAvpVizovezo* explodePackage;
    AckTrunk* explodeTrunk;
    int32_t explodeStarted;
    CAvpVizovezo* ringPackage;
    AckTrunk* ringTrunk;
    CAvpVizovezo* huntPackage;
    AckTrunk* huntTrunk;
    int32_t huntStarted;
    CAvpVizovezo* caughtPackage;
    AckTrunk* caughtTrunk;
    int32_t caughtStarted;
    KfVectorNNGL rootPosition;
    int32_t motionEnded;
    int32_t loopMotion;
    int32_t subStep;
    int32_t snapToRoot;
    int8_t rebornRow;
    HyObject3D* shadowModel;

protected:
    // Starts the explosion trunk at `position` scaled 4.
    void _startExplosion();
};

class CRuleplayer : public CZombie {
public:
    CRuleplayer();
    ~CRuleplayer() override;

    virtual void Draw();
    virtual void Execute();

    void LoadCar(int bank, int index);
    void LoadBlurVizovezo(signed char side);
    void LoadBallShieldVizovezo(signed char side);
    void UpdateDirection(KfVectorNNGL point);
    void Move();
    void MotionMgr();
    void RunState();
    void Main_Normal_Move();
    void Main_Hole();
    void Main_Hurt();
    void Main_Undead();
    void Main_Reborn_From_Hole();
    void Main_Stop() {}

    // The side's motions, sound and drop x.
    int NormalMotion() const { return side == 1 ? 74 : 75; }
    float DropX() const { return side == 1 ? 10.0f : -10.0f; }

    HyObject3D* carModel;
    int32_t state;
    int8_t side;
    int32_t stopped;
    float speedBoost;
    float moveSpeed;
    int32_t spinRate;
    int32_t motionEnded;
    int32_t loopMotion;
    int32_t stateTimer;
    int8_t undeadLoops;
    uint32_t flickerCounter;
    KfVectorNNGL carPosition;
    KfRotationNNGL heading;
    CAvpVizovezo* loopPackage;
    CAvpVizovezo* blurPackage;
    AckTrunk* blurTrunk;
    int32_t blurStarted;
    CAvpVizovezo* shieldPackage;
    AckTrunk* shieldTrunk;
    int32_t shieldStarted;
    CAvpVizovezo* hurtPackage;
    AckTrunk* hurtTrunk;
    int32_t hurtStarted;
};

class CLance : public CEnemy {
public:
    CLance();
    ~CLance() override;

    void Execute() override;
    void Draw() override;
    void MotionMgr();
    void UpdateDirection(KfVectorNNGL target);
    void Reborn();
    void PlayExplode();
    void DaggerMove();
    void InitDaggerDir(KfVectorNNGL target);
    void DaggerReborn();
    void Main_Jump();
    void Main_Caught();
    void Main_Warp();
    void Main_Flydagger();

    // The start cell of a hole; -1 for no hole.
    static int StartCell(int hole);
    static bool HoleCell(int cell);

    int32_t lanceState;
    int32_t lanceTimer;
    int32_t warpStarted;
    int8_t lanceIndex;
    int8_t rebornHole;
    KfVectorNNGL warpCells[GUN08_WARP_CELL_NUM];
    int32_t warpCell;
    HyObject3D* daggerModel;
    KfVectorNNGL daggerPosition;
    KfRotationNNGL daggerRotation;
    KfVectorNNGL daggerScale;
    float daggerSpeed;
    int32_t daggerThrown;
    int32_t daggerFlying;
    KfVectorNNGL daggerTarget;
    CAvpVizovezo* daggerPackage;
    AckTrunk* daggerTrunk;
    int32_t daggerEffectOn;
    CAvpVizovezo* warpOutPackage;
    AckTrunk* warpOutTrunk;
    CAvpVizovezo* warpInPackage;
    AckTrunk* warpInTrunk;

private:
    void _warpEffect(AckTrunk** trunk, CAvpVizovezo* package);
};

class CHeart {
public:
    CHeart();
    virtual ~CHeart();
    CHeart(const CHeart&) = delete;
    CHeart& operator=(const CHeart&) = delete;

    void Init();
    void UpdateDirection(KfVectorNNGL point);
    void Move(KfVectorNNGL target);

    int32_t kind;
    HyObject3D* model;
    HyObject3D* shadowModel;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    float speed;
    int32_t direction;
    float toTargetX;
    float toTargetZ;
    float fallSpeed;
    int8_t bouncePhase;
    int32_t flying;
    int32_t active;
    int32_t respawnTimer;
    int32_t dropping;
    int32_t dropTimer;
    CAvpVizovezo* glowPackage;
    AckTrunk* glowTrunk;
    int32_t glowStarted;
    CAvpVizovezo* trailPackage;
    AckTrunk* trailTrunk;
    int32_t trailStarted;
};

class CHoleglass {
public:
    CHoleglass();
    virtual ~CHoleglass();
    CHoleglass(const CHoleglass&) = delete;
    CHoleglass& operator=(const CHoleglass&) = delete;

    void Init(KfVectorNNGL position);

    HyObject3D* model;
    HyMotion* motion;
    float alpha;
    float motionFrame;
    KfVectorNNGL position;
};

struct Gun08Arrow {
    CCsPlayer player;
    CellSprite::CScene* scene = nullptr;
};
struct Gun08Sign {
    CCsPlayer player;
    CellSprite::CScene* scene = nullptr;
    int32_t signShown = 0;
    KfVectorNNGL signPosition = KfVectorPoint(0, 0, 0);
};

class CGunGame08 : public CMiniGame {
public:
    CGunGame08(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame08() override;

    void Main() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;

    void Clear();
    void UpdatePhase();
    void SetLight();
    void Init();
    void InitObj();
    void InitCSE();
    void UpdateSignAndArrow();
    void UpdateSuccessGauge();
    void UpdatePlayer();
    void UpdateEnemy();
    int CheckCollision(const KfVectorNNGL* list, signed char i);
    void UpdateCaught();
    void CheckHitEnemy();
    void HeartFlyIn();
    void CheckGetGoldenHeart();
    void DrawFingerSign();

    // Player 1 / player 2 plays.
    bool PlayerIn(int p) const { return p == 0 ? playerSet != 1 : playerSet != 0; }
    // The ground point of the player's shot this frame: false when the
    // player cannot shoot, did not pull, has no aim ray or aims at or above
    // the horizon.
    bool ShotPoint(int p, KfVectorNNGL* ground) const;
    // Drops the next heart at a point (the slot counter wraps within the
    // 300 slots).
    void DropHeart(float x, float z);

    static const KfVectorNNGL HeartPositionArray[GUN08_FIELD_HEART_NUM];
    static const KfVectorNNGL HeartPositionArrayInPhase2[GUN08_FIELD_HEART_NUM];
    static const float HolePosition[GUN08_HOLE_NUM][6];
    static const float HoleHitPositionArray[GUN08_HOLE_NUM][4];
    static const float EnemyStartArray[GUN08_ENEMY_NUM][3];
    static const float EnemySuccessArray[GUN08_ENEMY_NUM][3];
    static const float EnemyFailArray[GUN08_ENEMY_NUM][3];
    static const float EnemyRebornArray[GUN08_REBORN_ROWS][5];
    static const int8_t Phase3EnemyMovePosionNo[8];

    int8_t playerSet;
    int32_t failedShown;
    int8_t targetOne;
    int8_t targetTwo;
    int8_t stage2Hearts;
    int8_t stage3Hearts;
    int8_t lanceCount;
    float enemyAnimRate;
    float enemyHuntRadius;
    float catchDistance;
    int32_t targetShown;
    int8_t missCount[2];
    KfVectorNNGL enemyRoots[GUN08_ENEMY_NUM];
    int16_t lanceChaseTimers[GUN08_LANCE_NUM];
    int16_t lanceRestTimers[GUN08_LANCE_NUM];
    KfVectorNNGL kickPoint[2];
    int32_t kickPending[2];
    KfVectorNNGL chaseTarget;
    KfVectorNNGL figurePositions[2];
    float chaseTargetSpeed;
    float figureSpeeds[2];
    HyObject3D* fieldModels[GUN08_FIELD_MODEL_NUM];
    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CRuleplayer> rulePlayers[2];
    SharedPointer<CEnemy> enemies[GUN08_ENEMY_NUM];
    SharedPointer<CEnemy> showEnemies[GUN08_ENEMY_NUM];
    SharedPointer<CLance> lances[GUN08_LANCE_NUM];
    SharedPointer<CHoleglass> holeGlasses[GUN08_HOLE_NUM];
    SharedPointer<CHeart> fieldHearts[GUN08_FIELD_HEART_NUM];
    int32_t heartLaunched[GUN08_FIELD_HEART_NUM];
    SharedPointer<CHeart> droppedHearts[GUN08_DROP_HEART_NUM];
    int32_t heartTaken;
    int32_t flyInTimer;
    int16_t heartCount;
    int8_t contactCount;
    int8_t droppedHeartNext;
    CAvpVizovezo* pickupEffects[GUN08_PICKUP_NUM];
    AckTrunk* pickupTrunks[GUN08_PICKUP_NUM];
    struct Marker {
        CAvpVizovezo* package = nullptr;
        AckTrunk* trunk = nullptr;
    } markerEffect[2];
    float cameraEye[3];
    float cameraTarget[3];
    int32_t cameraTimer;
    CCsTextureCrops* spriteCrops;
    Gun08Arrow arrowSprite[2];
    Gun08Sign signSprite[2];

    // The ready phases' camera rise (one frame).
    void CameraRise();
    // The play step of phases 6 to 8 (one frame).
    void PlayStep();
    // The end scenes' objects (one frame of phases 9 to 12).
    void EndScene();

private:
    void _newFieldEnemy(int slot);
    void _poseFigure(int p, float x, float z, float kx, float kz, int motion, int state);
    // Places show enemy i on a row facing +z in a state with a motion.
    CEnemy* _poseShowEnemy(int i, const float* row, int state, int motionNo);
    void _drawHeart(CHeart& h);
    void _drawFieldModel(int i);
    void _freeSprites();
};

// Registers the heart hunt for mini-game number 7.
void GunGame08_InstallHooks();
