// Mini game 20, the fight against the boss of stage 2: the one game of the
// pedal frame played with the gun. The players shoot a flying star, the
// swarm of twenty devilons that circles it and, in the last boss phase, the
// bats it sends at the cameras. Three windmills, a tower and two walls stand
// in front of the star's flight area and can stop a shot. Two gauge
// thresholds raise the fight through three boss phases, each with its own
// flight routes.
#pragma once

#include <cstdint>
#include <list>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_collision.h"

class CCameraCtrl;
class HyMotion;
class HyObject3D;

inline constexpr int PEDALGAME08_GAME_NO = 20;
inline constexpr int PEDALGAME08_BANK = 132;     // "pedalgame08"
inline constexpr int PEDALGAME08_UI_BANK = 320;  // "ui_pedal08"

// Effect-player ids.
enum : int32_t {
    P08FX_FIRST = 17000,
    P08FX_TURNED_AWAY = 17008,
    P08FX_BLADE = 17009,  // + blade triangle 0..3
    P08FX_STAR_HURT = 17014,
    P08FX_STAR_BODY = 17015,
    P08FX_BAT_FIRST = 17016,
    P08FX_BAT_LAST = 17034,
    P08FX_STAR_SPARK = 17036,
    P08FX_DEVILON = 17037,  // + devilon 0..19
    P08FX_CLEAR_LAST = 17037,
};

// Sounds (package 20).
enum : int32_t {
    P08SE_SHOT_DOWN = 1325721,
    P08SE_HURT_A = 1325723,
    P08SE_HURT_B = 1325725,
    P08SE_BAT_BORN = 1325726,
    P08SE_BODY_HIT_B = 1325727,
    P08SE_BAT_AT_CAMERA = 1325728,
    P08SE_SUCCESS = 1325729,
    P08SE_FAILED = 1325730,
    P08SE_BODY_HIT_A = 1325731,
    P08SE_TURNED_AWAY = 1325732,
    P08SE_BLADE = 1325733,
    P08SE_STAR_LEAVES = 1325734,
    P08SE_READY = 1325735,
    P08SE_PHASE1_A = 1325736,
    P08SE_PHASE2 = 1325738,
    P08SE_PHASE1_B = 1325739,
    P08SE_WAVE_ODD = 1325742,
    P08SE_WAVE_EVEN = 1325743,
};

// Star states and screen states.
enum : int32_t {
    STAR_FLY8 = 0,
    STAR_IN = 2,
    STAR_OUT = 3,
    STAR_THROUGH = 4,
    STAR_ENDED = 5,
};
enum : int32_t {
    STAR_ON_PATH = 0,
    STAR_RISING = 1,
    STAR_COMING_DOWN = 2,
    STAR_STANDING = 3,
};

// Bat states.
enum : int32_t {
    BAT_SPAWNING = 0,
    BAT_FLYING = 1,
    BAT_AT_CAMERA = 2,
    BAT_SHOT = 3,
    BAT_ENDED = 4,
};

inline constexpr int DEVILON_NUM = 20;
inline constexpr int BAT_GRID_NUM = 25;
inline constexpr int32_t BAT_STEP_END = 65535;

// Route rows: type (row of ROUTETYPE), speed index, loops, depth class, yaw
// in degrees, bat flag, blend flag, an unused word, path z for rows 10-15.
extern const int32_t ROUTETABLE[30][9];
// Route types: state (0 Fly8, 4 Through), motion type, reverse.
extern const int32_t ROUTETYPE[12][3];
// First and last route row of each star phase.
extern const int32_t PhaseRange[3][2];
extern const float g_flySpeed[4];
extern const float g_Fly8Speed[4];
extern const int32_t BatCreateStepTable[6][6];
// The blade triangles of a windmill as indices of its eight blade corners.
extern const int32_t TriangeList[4][3];
extern const int32_t TriangeListForTower[3][3];
extern const int32_t TriangeListForScreen[2][3];
// The tower's five points and the walls' six points; the fixed camera
// position and target of the last boss phase.
extern KfVectorNNGL POINTLIST[5];
extern KfVectorNNGL SCREENPOINTLIST[6];
extern KfVectorNNGL _target;
extern KfVectorNNGL _positon;

// Shared with the star, the bats and the devilons; one game 20 at a time.
extern KfRotationNNGL g_rot;
extern int32_t g_hitMaxCunt;
extern std::list<int32_t> g_batAcrIDList;

// A plane as {point, normal}; the normal is not normalised.
struct P08Plane {
    KfVectorNNGL point;
    KfVectorNNGL normal;
};
P08Plane GetPlaneFromPoints(const KfVectorNNGL& a, const KfVectorNNGL& b, const KfVectorNNGL& c);
// Heron's formula.
float AcreageOfTriangle(const KfVectorNNGL& a, const KfVectorNNGL& b, const KfVectorNNGL& c);
// True when the line crosses the plane of the triangle at a point inside the
// triangle (the summed areas within a small relative tolerance of the
// triangle's); the crossing point goes to `cross` when given. A degenerate
// triangle or a line parallel to its plane never counts.
bool P08LineThroughTriangle(const IzCollisionLine& line, const KfVectorNNGL& a, const KfVectorNNGL& b,
                            const KfVectorNNGL& c, KfVectorNNGL* cross);

// The star, the boss of the game.
class CStar {
public:
    CStar();
    ~CStar();

    void Init();
    void InitNewRoute(int row);
    void StopInScreen();
    void CloseAcr();

    void Main();
    void Update();
    void SetPhase(int n);
    void ChangeFlyParam(int row);
    void ChangeFlyMotion();
    // Weak-point test of a shot; the weak point goes to `out` on a hit.
    bool CheckCollision(const IzCollisionLine& line, KfVectorNNGL* out);
    void Hurt();
    void SetMotionFaceOn();
    void PlaySparkForStar();
    void Clear();

    void ExecMotion();
    void ExecMotionEx();
    void Main_Fly8();
    void Main_In();
    void Main_Out();
    void Main_Through();
    void UpOutScreen();
    void DownInScreen();

    // The face: weak-point hits raise it 0 -> 1 at 6 and 1 -> 2 at 11; the
    // face model n + 1 of the bank is only chosen, never drawn.
    void UpdateFace();
    void SetStarFace(int n);

    // Body node `node` in the world (through the star matrix); false
    // without a body.
    bool BodyNode(int node, KfVectorNNGL* out) const;
    // The next route row of the star phase after `row` (wrapping).
    int NextRow(int row) const;
    bool IsThroughRow(int row) const;
    void SetBodyMotion(HyMotion* motion);
    void SetPathMotion(HyMotion* motion, float frame);
    void SetPathMotionAtStart(HyMotion* motion);
    // Body motion by the state (after the hurt motion has run out).
    void SetStateBodyMotion();
    // The half-length window of the blend motion in which weak-point hits
    // are turned away.
    bool InTurnAwayWindow() const;

    // Objects of the bank (shared).
    HyObject3D* body;
    HyObject3D* pathObject;
    HyObject3D* shadow;
    HyObject3D* sideParts;
    HyObject3D* face;
    HyMotion* hurtMotion;
    HyMotion* blendMotion;

    HyMotion* bodyMotion;
    float bodyFrame;
    bool bodyEnded;
    bool bodyLoops;
    HyMotion* pathMotion;
    float pathFrame;
    bool pathEnded;
    bool pathLoops;
    bool hold;
    bool enterPending;
    bool leavePending;
    int32_t state;
    int32_t prevState;
    int32_t motionType;
    int32_t reverse;
    int32_t speedIndex;
    KfMatrixNNGL matrix;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    float pathMargin;
    int32_t hurtTimer;
    KfVectorNNGL pathOffset;
    KfVectorNNGL pathScale;
    KfVectorNNGL fly8Scale;
    KfVectorNNGL throughScale;
    KfRotationNNGL pathRotation;
    KfVectorNNGL shadowPos;
    KfRotationNNGL shadowRot;
    KfVectorNNGL shadowScale;
    int32_t routeRow;
    int32_t loopCounter;
    int32_t batFlag;
    int32_t blendActive;
    int32_t blendOn;
    float blendFrame;
    float blendWait;
    int32_t starPhase;
    int32_t screenState;
    int32_t faceHits;
    int32_t faceStage;
    CCsTextureCrops* crops;
    CellSprite::CScene* scene;
    CCsPlayer sprite;
    int32_t fxSpark;
    int32_t fxHurt;
    int32_t fxBody;
    // The route rows the star reads (ROUTETABLE unless a test lays its own).
    const int32_t (*routes)[9];
};

// One bat of a wave.
class CBat {
public:
    CBat();
    ~CBat();

    void InitBat(const KfVectorNNGL& start, const KfVectorNNGL& target, signed char playerMode);
    static int GetFreeAcrChannal();
    void UpdateBat();
    void RunBat();
    void PlayAcrForBat();
    void BatBeKill();
    void DrawBat();
    // Deletes the sprite's texture crops and scene (safe twice).
    void FreeSprite();

    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    KfVectorNNGL target;
    KfVectorNNGL velocity;
    HyObject3D* model;
    HyMotion* flyMotion;
    HyMotion* fallMotion;
    float frame;
    int32_t state;
    int32_t fxId;
    CCsTextureCrops* crops;
    CCsPlayer sprite;
    CellSprite::CScene* scene;
    int32_t side;
    uint64_t created;
    float radius;
};

// The swarm of twenty devilons riding on the star.
class CDevilon {
public:
    CDevilon();
    ~CDevilon();

    void LinkToStar(const SharedPointer<CStar>& star);
    void Main();
    void Main_Fly8();
    // Places every devilon at its carrier node (the collision centres), then
    // draws the swarm in layer 5, each part in white at its own alpha, and
    // starts or moves the fall effects. The placing and the effects run
    // without the layer too.
    void Draw();
    // The carrier on its motion, posed at the star with g_rot: sphere
    // centres at carrier nodes 1 to 20.
    void PlaceParts();

    IzCollisionSphere sphere[DEVILON_NUM];
    float frame[DEVILON_NUM];
    float alpha[DEVILON_NUM];  // the alpha each part is drawn with
    bool alive[DEVILON_NUM];
    bool falling[DEVILON_NUM];
    int32_t fxId[DEVILON_NUM];
    HyObject3D* model;
    HyMotion* flyMotion;
    HyMotion* fallMotion;
    HyObject3D* carrier;
    HyMotion* carrierMotion;
    SharedPointer<CStar> star;
};

class CPedalGame08 : public CPedalGameFrame {
public:
    struct Windmill {
        KfRotationNNGL rot;
        float spin;
        KfVectorNNGL pos;
        KfVectorNNGL scale;
        int32_t hits;
        bool visible;
        bool falling;
        int32_t fallCount;
    };

    CPedalGame08(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame08() override;

    bool PhaseMain() override;
    void Draw() override;
    void ChangePhaseInit() override;

    void Init();
    void Clear();
    void ClearBats();
    void CheckPlayerFlag();
    void UpPhase();
    // Algorithm of one play frame (phase 8).
    void PlayFrame();
    void SuccessShow();
    void FailedShow();

    // Shots, windmills and cover.
    void Shoot(int p);
    bool GunLineCollisionWithWindmill(const IzCollisionLine& line);
    void PlayWindmill();
    void SpinDown();
    void BreakWindmills();
    // The eight blade corners of windmill w in the world.
    bool BladeCorners(int w, KfVectorNNGL corners[8]) const;

    // Bats.
    void CreatBatHitCamera();
    bool HaveBatFly() const;
    void PassBats();
    void PlaySplashes();

    // Camera, light and backdrop.
    void ChangeCameraTarget();
    void CalculetaCameraMoveSpeed();
    void SetLight();
    void Jolt(float speed);
    void SetView(float px, float py, float pz, float tx, float ty, float tz);
    void WriteCamera();
    void ScrollBackdrop();

    // The measure of the boss-phase thresholds.
    float Measure() const;

    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CStar> star;
    SharedPointer<CDevilon> devilon;
    HyObject3D* windmillModel[3];
    HyObject3D* windmillNodes;
    HyObject3D* backdrop[4];  // objects 16, 17, 8 and 15
    HyMotion* backdropMotion;
    std::list<CBat*> bats;
    CCsTextureCrops* crops;
    CCsPlayer splash[4];  // player 1 A, B; player 2 A, B
    CellSprite::CScene* scenes[3];

    bool active[2];
    int32_t bossPhase;
    bool setupPending;
    bool successBegun;
    bool failedBegun;
    bool joltPending;
    uint64_t failStart;
    uint64_t now;
    uint64_t lastWave;
    float waveInterval;
    int32_t minFreeBats;
    float gaugeHurt;
    float gaugeStar;
    float gaugeDevilon;
    float gaugeBat;
    bool shot[2];
    bool hit[2];
    // The player-hint hide flags: a player's two splash sprites are drawn in
    // the ready and play phases while its flag is clear.
    bool splashDone[2];
    Windmill mill[3];
    KfVectorNNGL camPos;
    KfVectorNNGL camTarget;
    KfVectorNNGL camUp;
    int32_t followState;
    float followTimer;
    float posTimer;
    float targetTimer;
    KfVectorNNGL posStep;
    KfVectorNNGL targetStep;
    KfVectorNNGL stageOffset;
    int32_t fxWord;
    KfVectorNNGL batGrid[BAT_GRID_NUM];
    int32_t waveIndex;
    float backdropV;
};

// Milliseconds of the game's clock: the system timer unless a test sets its
// own (null restores the timer).
void PedalGame08_SetClock(uint64_t (*now)());
uint64_t PedalGame08_Now();

// Registers CPedalGame08 as the task of mini game 20.
void PedalGame08_InstallHooks();
