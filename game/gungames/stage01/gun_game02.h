// Mini game 1, the stage show: two zombies walk, dance and jump on a stage
// following fixed movement tables; each player's gun is a spotlight, and a
// zombie kept in the light fills that player's gauge. As the gauges rise the
// show climbs through three show phases (faster zombies, new music and stage
// set, more crowd, light show and fireworks), and it ends with the game's own
// success or failure show.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

class CCameraCtrl;
class HyCamera;
class HyMotion;
class HyObject3D;
class HyTexture;
struct IzCollisionLine;

enum : int32_t {
    GUN02_GAME_NO = 1,
    GUN02_BANK = 70,         // "gungame02": the 3-D show
    GUN02_SPRITE_BANK = 310,  // the 2-D cheer and spark elements
    GUN02_LIFEBOX_BANK = 63,
    GUN02_UI_BANK = 112,
    GUN02_CROWD_GROUPS = 5,
    GUN02_CROWD_GROUP_MAX = 18,
    GUN02_CROWD_NUM = 84,
    GUN02_TABLE_ROUTES = 3,
    GUN02_TABLE_ENTRIES = 30,
    GUN02_FIREWORKS = 6,
    GUN02_NOBODY = 70,  // litBy of a zombie nobody lit
};

// Zombie state codes of the movement tables.
enum : int32_t {
    ZOMB_WALK_A = 0,
    ZOMB_WALK_B = 1,
    ZOMB_DANCE_RANDOM = 3,
    ZOMB_FLY = 4,
    ZOMB_CROUCH = 5,
    ZOMB_LAND = 6,
    ZOMB_HIDDEN_A = 10,
    ZOMB_WALK_C = 11,
    ZOMB_WALK_D = 12,
    ZOMB_HIDDEN_B = 13,
    ZOMB_DANCE_FIRST = 14,
    ZOMB_DANCE_LAST = 21,
};

// Effect-player ids of the game.
enum : int32_t {
    G02FX_SHINE = 18001,       // + zombie; the success show's spotlights too
    G02FX_LIFEBOX = 18003,
    G02FX_END_B = 18005,
    G02FX_END_A = 18006,
    G02FX_SHAM_AT = 18007,     // + zombie
    G02FX_SHAM = 18009,        // + zombie
    G02FX_SPARK = 18011,       // + player
    G02FX_FIREWORK = 18013,    // 18013..18018
    G02FX_SPOT = 18021,        // + player
};

// One entry of a movement table.
struct MOVEDATA {
    KfVectorNNGL pos;  // the stage point; for state 5 the jump target
    int32_t state;
    int32_t repeat;  // plays of a dance after the first
    uint8_t shamTrigger;
    KfVectorNNGL shamOffset;
};

// First and last entry of the stretch a show phase loops over.
struct TABLERANGE {
    int32_t first;
    int32_t last;
};

// The movement tables of zombie 1 and 2: three routes of 30 entries, 21 used.
extern const MOVEDATA (&MOVETABLEONE)[GUN02_TABLE_ROUTES][GUN02_TABLE_ENTRIES];
extern const MOVEDATA (&MOVETABLETWO)[GUN02_TABLE_ROUTES][GUN02_TABLE_ENTRIES];
extern const TABLERANGE TABLELENGHT[2][GUN02_TABLE_ROUTES][3];
extern const KfVectorNNGL POINTS_ONE[5];
extern const KfVectorNNGL POINTS_TWO[5];
extern const float ZOMBSPEED[16];
extern const float SPEED_PHASE[3];
extern const float SUCCESSMARK[16];
extern const int32_t AudienceMotionMax[GUN02_CROWD_GROUPS];
extern const KfVectorNNGL BOXAPPERPOS[5];

// The game's effect players and aim rays go through the gun games' shared
// outlets (game/gungames/gun_fx.h).

class CGunGame02 : public CMiniGame {
public:
    CGunGame02(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame02() override;

    void Main() override;
    void Draw() override;
    void ChangePhaseInit() override {}

    // Set-up of a play (INIT, before Load).
    void Init();
    int Load();
    void InitLifeBox();
    // Copies the crowd's models; copies of an earlier start are released.
    void InitAudienceTexture();
    void InitBGLight(int mode);
    void InitBgItem();

    void UpPhases();
    void SetCameraMotion();
    void ChangeBgParam(int showPhase);
    void Clear();
    void FreeObject();

    // Zombies.
    void GotoNextState(signed char zombie, KfVectorNNGL* pos);
    void updateZombState();
    void UpdateShamZombie();
    void DrawFirstZombie(bool force);
    void DrawSecondZombie(bool force);

    // Aim, spotlights and hits.
    void CalGunPos();
    void PlaySpotLinghtACR();
    bool LightShineGround(const KfVectorNNGL& p);
    void CheckLightCol(int player);
    void PlayRoleShine();
    void LifeBoxCollision(signed char player, IzCollisionLine* ray);

    // The show.
    void UpdateGameLight();
    void PlayFireWorks();
    void SpectatorCSEUpdate();

    // Pieces of Main and Draw, callable alone.
    void _frameWork(int64_t now);
    void _readyWork(int64_t now);
    void _endShow();
    void _comboWindows(int64_t now);
    void _lifeBoxStep(int64_t now);
    void _lightLevel();
    void _drawCrowd();
    void _drawScene(bool force);
    void _shamAppear();
    // The gun ray of a player (the last good one when the query fails).
    bool _ray(int player, IzCollisionLine* ray);
    // The trigger of a player is held (game input, credit and source on).
    bool _trigger(int player);
    // Current millisecond clock.
    static int64_t Now();

    float curtainAlpha;
    HyObject3D* curtainObj;
    HyMotion* endMotion[2];
    HyObject3D* setA[5];
    HyObject3D* setB[5];
    int32_t cycleTimerA;  // frame counters of the two set pieces, 0..74
    int32_t cycleTimerB;
    // The background lights: one model drawn at three places.
    HyObject3D* bgLightModels[3];
    HyMotion* bgLightMotion;
    float bgLightFrames[3];
    int32_t bgLightMode;
    uint64_t lightClock;
    uint8_t bgLightDone[3];  // light i runs
    KfVectorNNGL cameraPos;
    KfVectorNNGL cameraTarget;
    HyObject3D* bgItemModel;  // the stage
    SDRAWSTATE bgItemDraw;    // the stage's draw state, shared by sets and crowd
    HyObject3D* zombieObj[2];
    HyObject3D* shamObj[2];
    // The zombies' doubles.
    uint8_t performerShown[2];
    int32_t performerState[2];
    int32_t performerEffectIds[2];
    SDRAWSTATE performerDraw[2];  // where the double stands
    int32_t performerKind[2];
    uint8_t performerFlag[2];
    SDRAWSTATE propDraw[2];
    HyObject3D* shadowObj[2];
    SDRAWSTATE zombieDraw[2];
    int32_t zombieState[2];
    uint8_t shamTrigger[2];
    KfVectorNNGL shamOffset[2];
    int32_t motionIndex[2];
    HyMotion* zombieMotion[2][12];
    float motionFrame[2];
    SDRAWSTATE aimDraw[2];  // position: the player's aim point
    int32_t readyCamDone;
    int32_t readySeDone;
    int32_t startSeDone;
    int64_t readyStamp;
    int32_t lightCheck[2];
    uint8_t endShowSet;
    HyMotion* jumpPrep[2];
    HyMotion* jumpAir[2];
    HyMotion* jumpLand[2];
    int32_t effectIds[13];
    uint8_t zombieLit[2];
    uint8_t playerActive[2];  // player p takes part
    int64_t ruleStamp;
    uint8_t shine[2];
    int32_t spotState[2];
    float successMark;  // gauge per lit frame
    int32_t shineRun[2];
    int32_t crowdStep;
    int32_t audiencePicks[GUN02_CROWD_NUM];  // the texture each crowd member shows
    HyTexture* audienceTextures[GUN02_CROWD_GROUPS][GUN02_CROWD_GROUP_MAX];
    HyObject3D* audienceModels[GUN02_CROWD_GROUPS][GUN02_CROWD_GROUP_MAX];
    float comboShine[2];
    int64_t comboStamp[2];
    // The life box (never switched on by the play).
    HyObject3D* lifeBoxObj;
    KfVectorNNGL lifeBoxPos;
    KfVectorNNGL lifeBoxScale;
    float lifeBoxRadius;
    uint8_t lifeBoxTaken;
    uint8_t lifeBoxEnable;
    uint8_t lifeBoxShown;
    int64_t lifeBoxStamp;
    float lifeBoxDelay;  // ms
    CCsPlayer cheerA;
    CCsPlayer cheerB;
    KfVectorNNGL stageMark;  // screen offset of cheerB
    float shineTime[2];
    uint8_t litBy[2];
    CCsPlayer sparkC;
    CCsPlayer sparkD;
    CCsTextureCrops* crops1;
    CCsTextureCrops* crops2;
    CellSprite::CScene* cheerScene;
    CellSprite::CScene* sparkSceneC;
    CellSprite::CScene* sparkSceneD;
    SharedPointer<CCameraCtrl> camera;
    int32_t cheerInterval[2];    // frames until the next spark of a side
    int32_t moveStep[2];
    int32_t performerVariant[2];  // each zombie's route, 0..2
    int32_t moveRepeat[2];
    float performerSpeed;  // frames of zombie motion per game frame
    float speedTime;
    int32_t showPhase;
    int32_t fireworkEffectIds[GUN02_FIREWORKS];
    int64_t fireStamp[GUN02_FIREWORKS];
    // Jumps, per zombie.
    float jumpGravity[2];
    KfVectorNNGL jumpVelocity[2];
    KfVectorNNGL jumpStart[2];
    KfVectorNNGL jumpTarget[2];
    float jumpTime[2];
    int64_t performerPeriod;  // frames of a jump
    uint8_t retryTargetDone;
    float speedFactor;  // SPEED_PHASE of the show phase
    float lightThresholds[GUN02_FIREWORKS];  // the fireworks' delays (frames)
    uint8_t lightEnabled[GUN02_FIREWORKS];   // the fireworks armed
    int64_t fireLastStamp;
    uint8_t playerShown[2];  // zombie i is on stage
    HyObject3D* setObj2a;
    HyObject3D* setObj1;
    HyObject3D* setObj2b;
    HyMotion* setMotion;
    HyObject3D* bgItem1Model;
    HyMotion* bgItem1Motion;
    HyObject3D* bgItem2Model;
    HyMotion* bgItem2Motion;
    float setFrame;
    float bgItem1Frame;
    float bgItem2Frame;
    float scrollU;
    float scrollV;
    HyCamera* layer15Camera;
    int32_t seSlotOwn;
    // The last good gun ray of each player.
    KfVectorNNGL lastRayPoint[2];
    KfVectorNNGL lastRayDir[2];
    uint8_t lastRayGood[2];

private:
    void _resetFields();
    void _resetPlay(int i);
    void _drawZombie(int z, bool force);
    void _startJump(int z);
    void _setMotion(int z, HyMotion* m);
};

// Registers the stage show for mini-game number 1.
void GunGame02_InstallHooks();
