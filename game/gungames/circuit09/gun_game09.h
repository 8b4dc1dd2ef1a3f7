// Mini game 8, the odd one out: groups of enemies stand around a circular
// arena, the camera turns a quarter turn between turns, and the players
// must shoot each group's leader (the one wearing another model or playing
// another motion) before the turn time runs out.
#pragma once

#include <cstdint>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyCamera;
class HyEnv;
class HyMotion;
class HyObject3D;
class HyTexture;

enum : int32_t {
    GUN09_GAME_NO = 8,
    GUN09_BANK = 77,     // "gungame09"
    GUN09_UI_BANK = 314, // "ui_gun09"
    GUN09_CROWD_NUM = 95,
    GUN09_CROWD_ROWS = 5,
    GUN09_GROUP_NUM = 4,
    GUN09_MARKER_OBJECT = 97,
    GUN09_SECOND_OBJECT = 98,
    // Sounds.
    GUN09_SE_HIT_1 = 687362,
    GUN09_SE_HIT_0 = 687363,
    GUN09_SE_MISS_0 = 687364,
    GUN09_SE_MISS_2 = 687361,
    GUN09_SE_SPECIAL_0 = 687365,
    GUN09_SE_SHOT = 687366,
    GUN09_SE_STAGE = 687367,
    GUN09_SE_FAILED = 687368,
    GUN09_SE_MISS_1 = 687369,
    GUN09_SE_READY = 687370,
    GUN09_SE_STAGE2 = 687371,
    GUN09_SE_STAGE3 = 687372,
    GUN09_SE_SUCCESS = 687373,
    GUN09_SE_HIT_2 = 687374,
    GUN09_SE_TIMEOUT_0 = 687375,
    GUN09_SE_SPECIAL_1 = 687376,
    GUN09_SE_SPECIAL_2 = 687377,
    GUN09_SE_SPECIAL_3 = 687378,
    GUN09_SE_LOCK_P2 = 687379,
    GUN09_SE_LOCK_P1 = 687380,
    GUN09_SE_TIMEOUT_1 = 687381,
    GUN09_SE_LOCK = 687382,
};

// The crowd's rows: sizes and the first member of each.
extern const int32_t G09_CrowdRowSize[GUN09_CROWD_ROWS];
extern const int32_t G09_CrowdRowStart[GUN09_CROWD_ROWS];

// A wave row: leader model, other model, leader motion, other motion.
extern const int32_t G09_Phase1_enemy_group[8][4];
extern const int32_t G09_Phase2_enemy_group[7][4];
extern const int32_t G09_Phase3_enemy_group[12][4];
extern const int32_t G09_Special_enemy_group[4];
extern const int32_t G09_Special_enemy_group3[4];

// Turns a point about the vertical axis through the origin (y and w kept).
void Co_rot_Pos_cal(KfVectorNNGL* out, const KfVectorNNGL* in, int angle);

// The input flags of an object.
class CInputInfo {
public:
    CInputInfo() = default;
    virtual ~CInputInfo() = default;
    uint8_t shot = 0;
    uint8_t aimedBy1 = 0;
    uint8_t aimedBy2 = 0;
    int32_t word = 0;
};

// A model with one motion, a place and a motion step.
class G09_Object {
public:
    G09_Object();
    virtual ~G09_Object();
    G09_Object(const G09_Object&) = delete;
    G09_Object& operator=(const G09_Object&) = delete;

    virtual void ObjectDraw();
    virtual void ResetInputInfo();
    virtual void SetPosition(const KfVectorNNGL& v) { position = v; }
    virtual void GetPosition(KfVectorNNGL& v) const { v = position; }
    virtual void SetRotation(const KfRotationNNGL& r) { rotation = r; }
    virtual void GetRotation(KfRotationNNGL& r) const { r = rotation; }
    virtual void SetScale(const KfVectorNNGL& v) { scale = v; }
    virtual void GetScale(KfVectorNNGL& v) const { v = scale; }
    // One step of a motion held 3 frames before its maximum frame.
    virtual void ExecMotion(float step);
    // The same, restarting at start + 1 once the motion has ended.
    virtual void ExecLoopMotion(float step);
    virtual void ResetMotionFrame();
    virtual void AllLogic() {}
    virtual void Pre_AllLogic() {}
    virtual void Post_AllLogic() {}

    // The frame step: Pre_AllLogic, previous copies, AllLogic, Post_AllLogic.
    void FrameStep();
    // Sets a motion on the model at its start frame with motionEnded set.
    void GiveMotion(HyMotion* m);

    CInputInfo inputInfo;
    KfVectorNNGL position;
    KfVectorNNGL prevPosition;
    KfRotationNNGL rotation;
    float prevRotation[4];
    KfVectorNNGL scale;
    KfVectorNNGL prevScale;
    HyObject3D* model;
    HyMotion* motion;
    float frame;
    uint8_t motionEnded;
};

class G09BackGround : public G09_Object {
public:
    void AllLogic() override;
};

class G09Enemy : public G09_Object {
public:
    G09Enemy() : marker(nullptr) {}
    ~G09Enemy() override;
    void AllLogic() override { ExecLoopMotion(1.5f); }
    void Post_AllLogic() override {}
    HyObject3D* marker;
};

class G09NPC : public G09_Object {
public:
    G09NPC() : secondModel(nullptr) {}
    ~G09NPC() override;
    void AllLogic() override { ExecMotion(1.0f); }
    HyObject3D* secondModel;
};

// The camera circuit: quarter turns about the arena centre.
class G09CAM {
public:
    G09CAM();
    virtual ~G09CAM();

    void initiate();
    int __StepAngleCal();
    void __CameraCircuit_Step(int angle);
    void __CameraOrientChange();
    // Starts a quarter turn.
    void StartTurn();

    uint8_t turning;
    uint8_t wasTurning;
    float stepSpeed;
    int32_t turnTarget;
    int32_t turnDone;
    int32_t orientation;
    int32_t prevOrientation;
    int32_t direction;
    KfVectorNNGL eye;
    KfVectorNNGL lookAt;
    SharedPointer<CCameraCtrl> cameraCtrl;
};

class G09EnemyGroup {
public:
    G09EnemyGroup(float width, float depth, int angle);
    virtual ~G09EnemyGroup();
    G09EnemyGroup(const G09EnemyGroup&) = delete;
    G09EnemyGroup& operator=(const G09EnemyGroup&) = delete;

    virtual void AllLogic();
    void AllSequence() { AllLogic(); }
    void enemyinit(int bank, int otherModel, int leaderModel, int otherMotion, int leaderMotion, int n,
                   float height);
    void enemyclear();
    void GetCenterRot(KfRotationNNGL* out) const;

    std::vector<G09Enemy*> enemies;
    int32_t count;
    int32_t leaderIndex;
    float width;
    float depth;
    uint8_t active;
    uint8_t shot;
    uint8_t leaderShot;
    int8_t shooter;
    KfVectorNNGL leaderPos;
    KfVectorNNGL anchor;
    float facing[3];
    int32_t angle;

private:
    G09Enemy* _make(int bank, int model, int motion, const KfVectorNNGL& at, int yaw);
};

// One player's aim frame: where it stands, where it locked and its trail.
class G09_Frame_Mgr {
public:
    G09_Frame_Mgr() { init(); }
    virtual ~G09_Frame_Mgr() = default;

    void init();
    void clear() {}
    void FrameHit();
    void FrameUpdate(CCsPlayer* aim, CCsPlayer* lock, CCsPlayer* trail);
    void FrameDraw(CCsPlayer* aim, CCsPlayer* lock, CCsPlayer* trail);
    // Places the frame at an interface point (x, y) (the trail player
    // restarts when the placement moved).
    void Place(float x, float y, CCsPlayer* trail);

    KfMatrixNNGL aimMatrix;
    KfMatrixNNGL lockMatrix;
    KfMatrixNNGL trailMatrix;
    float lastAimX;
    uint8_t aiming;
    uint8_t wasAiming;
    uint8_t trailOn;
    uint8_t lockOn;
    uint8_t settling;
};

class CGunGame09 : public CMiniGame {
public:
    CGunGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame09() override;

    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;
    void SuccessInit() override;
    void FailedInit() override;

    void ParamReset();
    void clear();
    void ResetTurn();

    // Groups and judging.
    int EnemyGroupload(signed char subPhase, int direction);
    void CheckAllCollision(G09EnemyGroup* group, signed char playerMode);
    void CheckGunCollision(G09EnemyGroup* group, int player);
    void Judgment(G09EnemyGroup* group, signed char playerMode);

    // Set-up.
    void initiate();
    void SaveCameraPtr();
    void LightSet();
    void BGinit();
    void BGCrowdinit();
    void ORLAN_DUSK_init();
    void EnemyGroupinit();
    void GetSCEdata();
    void GetACROdata();

    // Drawing and effects.
    void DrawEnemyGroup(G09EnemyGroup* group, HyEnv* env);
    void DrawByGroup_CSE(G09EnemyGroup* group, signed char playerMode);
    void DrawACROfinger(signed char playerMode);
    void UpdateACRO(G09EnemyGroup* group, signed char playerMode);

    // The leader target by playerMode and level (`current` for other modes).
    static int TargetFor(int playerMode, int level, int current);
    // The group the camera faces.
    G09EnemyGroup* CurrentGroup() const;
    bool OrientationChanged() const;

    int32_t targetCount;
    float groupWidth;
    float groupDepth;
    float turnTimer;
    float turnLength;
    uint8_t stageChanged;
    int32_t stage;
    int32_t stage2SoundTimer;
    int32_t stage3SoundTimer;
    int32_t leaderHits;
    G09CAM* camera;
    G09BackGround* backGround[2];
    G09EnemyGroup* groups[GUN09_GROUP_NUM];
    G09NPC* heroes[2];
    HyObject3D* crowdModels[GUN09_CROWD_NUM];
    HyTexture* crowdTextures[GUN09_CROWD_NUM];
    int32_t crowdFrames[GUN09_CROWD_NUM];
    int32_t waveEntry[4];
    int32_t waveCount;
    int32_t waveRow;
    float waveHeight;
    uint8_t loadPending;
    uint8_t heroesShown;
    uint8_t firstReady;
    int32_t successDelay;
    int32_t missDelay;
    uint8_t successSignOn;
    uint8_t failSignOn;
    uint8_t aimSoundArmed[2];
    int32_t lastAimed[2];

    // Sprites.
    CCsTextureCrops* spriteCrops;
    CellSprite::CScene* signScenes[3];
    CCsPlayer markPlayer;
    CCsPlayer successSign;
    CCsPlayer failSign;
    CCsTextureCrops* gaugeCrops;
    CellSprite::CScene* gaugeScene;
    CCsPlayer timeGauge;
    CCsTextureCrops* readyCrops;
    CellSprite::CScene* readyScene;
    CCsPlayer readyPlayer;
    CCsTextureCrops* frameCrops;
    CellSprite::CScene* frameScenes[2];
    CCsPlayer aimLoop[2];
    CCsPlayer aimLock[2];
    CCsPlayer aimTrail[2];
    G09_Frame_Mgr frameMgr[2];

    // Effects.
    CAvpVizovezo* hitFxPackage;
    CAvpVizovezo* missFxPackage;
    CAvpVizovezo* enemyFxPackage;
    CAvpVizovezo* arenaFxPackage;
    CAvpVizovezo* timeoutFxPackage;
    CAvpVizovezo* cursorFxPackage[2];
    CAvpVizovezo* shotFxPackage[2];
    AckTrunk* hitFx;
    AckTrunk* missFx;
    AckTrunk* arenaFx;
    AckTrunk* timeoutFx;
    AckTrunk* cursorFx[2];
    AckTrunk* shotFx[2];
    std::vector<AckTrunk*> enemyFx;
    uint8_t hitFxOn;
    uint8_t missFxOn;
    uint8_t timeoutFxOn;
    int32_t shotFxTimer[2];
    uint8_t timeoutArmed;

    HyCamera* savedLayer5Camera;
    HyCamera* savedLayer15Camera;

private:
    void _loop();
    void _endStep();
    void _objectSteps();
    void _endScene(int heroMotion0, int heroMotion1, int se);
    void _drawScene(HyEnv* env, bool full);
    void _drawHeroes(HyEnv* env);
    void _deleteEnemyFx();
};

// Starts (or restarts) trunk 0 of a package: none when the package is
// missing or empty, or the kit heap is full.
void Gun09_RestartTrunk(AckTrunk** trunk, CAvpVizovezo* package);
// Plays a sound in the first free slot.
void Gun09_Se(int id, float volume = 1.0f);

// Registers the odd-one-out game for mini-game number 8.
void GunGame09_InstallHooks();
