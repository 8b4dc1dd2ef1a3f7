// Mini game 19, the stage-3 boss: each playing player's runner scrolls down
// its own lane of a course toward -z and jumps on the pedal; items fill the
// gauge, standing and moving obstacles crash the runner, catchers hold the
// whole course. Halfway along the empress arrives ahead of the runners and
// strikes at their lanes with her tails, leaves, and comes back behind them.
#pragma once

#include <cstdint>

#include "game/pedalgames/pedal_frame.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyMotion;
class HyObject3D;

inline constexpr int PEDALGAME07_GAME_NO = 19;
inline constexpr int PEDALGAME07_BANK = 130;
inline constexpr int PEDALGAME07_ACR_BANK = 131;
inline constexpr int P07_OBJECT_MAX = 1000;
inline constexpr int P07_COURSE_ROWS = 193;
inline constexpr int P07_SEGMENT_MAX = 22;
inline constexpr int P07_TRAIL_MAX = 60;
inline constexpr int P07_TRAIL_USED = 40;
inline constexpr int P07_OBJECT_SLOTS = 8;
inline constexpr float P07_LANE_X[2] = {-105.0f, -75.0f};

// Sound effects (package 19, and the hurt voices of package 13).
enum : int {
    P07_SE_BREAK = 1266185,
    P07_SE_MOVING = 1266186,
    P07_SE_CAUGHT = 1266187,
    P07_SE_JUMP1_A = 1266188,
    P07_SE_JUMP1_B = 1266207,
    P07_SE_JUMP2_A = 1266189,
    P07_SE_JUMP2_B = 1266206,
    P07_SE_CRASH = 1266192,
    P07_SE_PUSH = 1266194,
    P07_SE_RELEASE = 1266195,
    P07_SE_STRIKE = 1266202,
    P07_SE_ARRIVE = 1266204,
    P07_SE_BOSS_LOOP = 1266196,
    P07_SE_AHEAD = 1266208,
    P07_SE_BEHIND = 1266214,
    P07_SE_LEAVE = 1266213,
    P07_SE_LATE_AHEAD = 1266210,
    P07_SE_LATE_BEHIND = 1266215,
    P07_SE_HURT1 = 872069,
    P07_SE_HURT2 = 872030,
};

// Effect-player ids.
enum : int {
    P07_FX_COURSE = 5321,
    P07_FX_BURST = 20000,  // win and loss bursts, footstep and landing dust
    P07_FX_HAND1 = 20104,
    P07_FX_HAND2 = 20105,
    P07_FX_WARN1 = 20230,
    P07_FX_WARN2 = 20231,
};

// Runner states.
enum : int32_t { P07_RUN = 0, P07_JUMP = 1, P07_CATCHUP = 2, P07_CRASH = 3, P07_CAUGHT = 4 };
// Course object types.
enum : int32_t { P07_STAND = 0, P07_MOVING = 1, P07_ITEM = 2, P07_CATCHER = 3, P07_STAND2 = 4 };

struct obj_seed {
    int32_t type;
    float x;
    float z;
};

// Where the game's own trunks, packages, light reset and equipment signs
// go: the effect engine, the light manager and the interface by default.
// Tests watch them; null members (or a null set) restore the defaults.
struct PedalGame07Calls {
    // A package loaded from two items of a bank; null when missing.
    CAvpVizovezo* (*loadPackage)(int bank, int effect, int resource);
    void (*releasePackage)(CAvpVizovezo* package);
    // A new trunk started from the package; null without a loaded package.
    AckTrunk* (*startTrunk)(CAvpVizovezo* package);
    void (*releaseTrunk)(AckTrunk* trunk);
    // Places the trunk by the matrix and runs one frame of it.
    void (*runTrunk)(AckTrunk* trunk, const KfMatrixNNGL* place, float dt);
    // Light scene 4, then the trunk queued.
    void (*drawTrunk)(AckTrunk* trunk);
    int (*initLight)();
    void (*createSign)(int player, float time, int kind, int item);
    // The player's sign trunk and package deleted, its time 0.
    void (*removeSign)(int player);
};
void PedalGame07_SetCalls(const PedalGame07Calls* calls);

// One runner.
struct C_p07_player {
    C_p07_player(int player, float z);
    // One play frame after the game moved the runner; v is the scroll speed.
    void Player_state_control(float v);
    // The motion of the current state set on the model at the frame.
    void ShowFrame();
    HyMotion* Motion() const { return motion[state]; }

    float backZ;
    uint8_t canAct;
    uint8_t airborne;
    float safeTime;
    int32_t state;
    float holdTime;
    HyObject3D* model;     // bank-owned
    HyObject3D* subModel;  // bank-owned
    HyMotion* motion[5];   // by state; bank-owned
    KfVectorNNGL position;
    KfVectorNNGL speed;
    float frame;
};

// One course object.
struct C_p07_obj {
    // n: the moving obstacles made before this one; slot: its sound slot
    // when it is a moving obstacle.
    C_p07_obj(const obj_seed* seed, int index, int n, int slot = -1);
    // Its motion frame shown on its model (types 1, 3 and 4).
    void ShowFrame();

    uint8_t active;
    uint8_t visible;
    uint8_t holding;
    KfVectorNNGL position;
    KfVectorNNGL speed;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    int32_t type;
    HyObject3D* model;  // bank-owned
    HyMotion* motion;   // bank-owned
    float frame;
    uint8_t soundOn;
    int32_t effectId;
    int32_t soundSlot;
    int32_t index;
};

class CPedalGame07;

// The empress.
struct C_p07_empress {
    C_p07_empress();
    // Releases the trunks and the packages.
    ~C_p07_empress();
    C_p07_empress(const C_p07_empress&) = delete;
    C_p07_empress& operator=(const C_p07_empress&) = delete;

    void Move(const KfVectorNNGL* goal);
    void empress_ai();
    void empress_state_control();
    void left_tail_elf();
    void right_tail_elf();
    void empress_elf_control();
    void Draw();

    // World matrix of a node of her model placed at her position and
    // rotation; her placement alone without a model (or for a bad node).
    void NodeMatrix(KfMatrixNNGL* out, int node) const;
    // The trunk i (0..5) released and started anew from its package.
    void RestartTrunk(int i);
    void ReleaseTrunk(int i);
    void ReleaseTrunks();

    uint8_t warn1, warn2;
    uint8_t lastWarn1, lastWarn2;
    uint8_t lateLatch, lateCue;
    uint8_t active;
    uint8_t effectsOn;
    uint8_t strike1, strike2;
    int32_t leftTailWait, rightTailWait;
    int32_t state;
    int32_t attackTimer;
    HyObject3D* model;     // bank-owned object 4
    HyObject3D* subModel;  // bank-owned object 16
    HyMotion* motion[4];   // idle, attacks 1 to 3
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    float frame;
    float motionSpeed;
    CAvpVizovezo* package[6];
    AckTrunk* trunk[6];
};

class CPedalGame07 : public CPedalGameFrame {
public:
    CPedalGame07(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame07() override;

    bool PhaseMain() override;
    void Draw() override;

    void Init();
    void Update();
    void scrollspeed_control();
    void phase_control();
    void camera_control();
    void boss_control();
    void obj_manage(bool);
    void Player_input();
    void player_effect_control();
    void bg_draw();
    // Height of the course at z.
    float calc_y(float z) const;

    // The empress, the runners and the objects deleted, every effect ended.
    void Clear();
    // After the play frame's drawing: each runner's safe time drops by the
    // frame-time scale while above 0, else it is 0.
    void CountDownSafeTime();
    // The gauge step of the current level.
    float Rate() const;
    bool Plays(int p) const { return p == 0 ? player1Plays != 0 : player2Plays != 0; }
    C_p07_player* Runner(int p) const { return p == 0 ? player1 : player2; }
    // The object breaks: hidden, its break effect restarted at it, shake.
    void BreakObject(C_p07_obj* o);
    // The runner of p crashes; voice, combo reset and shake.
    void Crash(int p);
    // Both players' equipment signs taken down.
    void RemoveSigns();
    // Object within the window of z around the course point.
    bool InWindow(float z, float behind, float ahead) const { return z > courseZ - behind && z < courseZ + ahead; }

    static const float rateBoth[16];
    static const float rateOne[16];
    static const int32_t courseProfile[P07_SEGMENT_MAX];
    // The course table: type and z of each row (the same rows on each lane).
    static const int32_t Objset_type[P07_COURSE_ROWS];
    static const float Objset_z[P07_COURSE_ROWS];

    uint8_t player1Plays;
    uint8_t player2Plays;
    uint8_t playSetUp;
    uint8_t endDone;
    float scrollSpeed;
    uint8_t holdFlag;
    int32_t objectSoundSlots[P07_OBJECT_SLOTS];
    int32_t bossSoundSlot;
    C_p07_player* player1;
    C_p07_player* player2;
    C_p07_empress* empress;
    C_p07_obj* objects[P07_OBJECT_MAX];
    obj_seed seeds[P07_OBJECT_MAX];
    int32_t seedCount;
    KfVectorNNGL cameraPosition;
    KfVectorNNGL cameraTarget;
    float cameraRise;
    float cameraPull;
    float cameraLook;
    KfVectorNNGL cameraTrail[P07_TRAIL_MAX];
    int32_t trailSlot;
    int32_t shake;
    int32_t segmentType[P07_SEGMENT_MAX];
    int32_t segmentCount;
    float gaugeRate[16];
    float courseZ;
    float skyZ;
};

// Registers CPedalGame07 as the task of mini game 19.
void PedalGame07_InstallHooks();
