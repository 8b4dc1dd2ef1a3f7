// Mini game 18: a flying course played with the pedal. Each player's figure
// flies on its own from left to right along a side-scrolling course; holding
// the pedal makes it climb, letting go makes it sink. Small and big items
// fill the player's half of the gauge; hazards, the ground, the ceiling and
// walls knock the figure back off the screen, after which it flies in again.
// The scene darkens in three steps as the time runs down and random
// lightning lights it up.
#pragma once

#include <cstdint>

#include "game/pedalgames/pedal_frame.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

inline constexpr int PEDALGAME06_GAME_NO = 18;
inline constexpr int PEDALGAME06_BANK = 129;
// The heart's effect lies in the interface bank.
inline constexpr int PEDALGAME06_HEART_BANK = 112;
inline constexpr int PEDALGAME06_OBJ_MAX = 580;
inline constexpr int PEDALGAME06_LINE_MAX = 500;
inline constexpr int PEDALGAME06_AREA_NUM = 10;
inline constexpr int PEDALGAME06_SET_NUM = 34;
inline constexpr float PEDALGAME06_AREA_WIDTH = 203.4f;
// Course units per frame of the scroll and of every figure.
inline constexpr float PEDALGAME06_SCROLL = 0.868f;
// Climb or sink per frame while the pedal is held or not.
inline constexpr double PEDALGAME06_CLIMB = 0.01736;

// Effect-player ids.
enum : int {
    FLY_FX_COURSE = 16001,
    FLY_FX_CRASH1 = 16002,
    FLY_FX_CRASH2 = 16003,
    FLY_FX_OBJECT_FIRST = 16004,  // to 16016, reused in course order
    FLY_FX_OBJECT_NUM = 13,
    FLY_FX_AURA1 = 16020,
    FLY_FX_AURA2 = 16021,
    FLY_FX_SECOND1 = 16022,
    FLY_FX_SECOND2 = 16023,
};

// Sounds (package 18).
enum : int {
    FLY_SE_THUNDER = 1191649,
    FLY_SE_CRASH = 1191650,
    FLY_SE_TERRAIN = 1191651,
    FLY_SE_BOUNCE = 1191652,
    FLY_SE_PEDAL = 1191653,
    FLY_SE_REBIRTH = 1191654,
    FLY_SE_WALL = 1191655,
    FLY_SE_BIG_ITEM = 1191658,
    FLY_SE_HAZARD2 = 1191659,
    FLY_SE_WIN2 = 1191660,
    FLY_SE_HAZARD1 = 1191661,
    FLY_SE_WIN1 = 1191662,
};

// One object of the course.
class CFlyobj {
public:
    enum : int { SMALL = 0, HAZARD = 1, BIG = 2, HEART = 3 };

    // An active object at (x, y) of the type, spin 0, its effect off; adds 1
    // to the class-wide count.
    CFlyobj(float x, float y, int type);

    float x;
    float y;
    int32_t spin;  // 16-bit turn units
    int32_t effectId;
    int32_t type;
    int32_t active;
    int32_t effectOn;

    // Objects made since the course build reset it; loops over the game's
    // objects run to it.
    static int count;
};

// One player's flying figure: its course position and speed, steer flag,
// knock-back offset and safe time, its motion state over two animated
// models, and its tests against the height limits and the course lines.
class Cplayer {
public:
    enum : int { STATE_NUM = 12 };
    enum : int {
        ST_FLY = 0,
        ST_GLIDE = 1,
        ST_FLY_IN = 2,
        ST_CEILING = 3,
        ST_WALL = 4,
        ST_GROUND = 5,
        ST_HAZARD = 6,
        ST_SPARE = 7,
        ST_LOSS = 8,
        ST_WIN = 9,
        ST_SINK = 10,
        ST_CLIMB = 11,
    };
    // Bg_col results.
    enum : int { COL_NONE = 0, COL_WALL = 1, COL_GROUND = 2, COL_CEILING = 3 };

    // A new figure flying in from backX -300 (state 2, no steer, roll 2000);
    // no models.
    Cplayer();

    // Takes player p's (0 or 1) models and motions from bank 129: a copy of
    // the body, the shared second model, every entry missing from the bank
    // left null; both frames at the state-2 motions' start frames.
    void LoadModels(int player);
    // Hands the body copy back to the object manager; the shared models and
    // motions are only forgotten.
    void ReleaseModels();

    void Player_state_control();
    void rebirth();
    void Player_range(int id);
    int Bg_col();

    // Enters state s with both frames at the new motions' start frames plus
    // `add`.
    void SetState(int s, float add = 0.0f);
    // Start and last frames of a state's motions (0 for a missing motion).
    float BodyStart(int s) const;
    float SubStart(int s) const;

    float x;
    float y;
    float speedX;
    float speedY;
    uint8_t steer;
    float backX;
    float roll;
    int32_t safeTime;
    int32_t state;
    HyObject3D* bodyModel;
    HyMotion* bodyMotion[STATE_NUM];
    HyObject3D* subModel;
    HyMotion* subMotion[STATE_NUM];
    float bodyFrame;
    float subFrame;
    int32_t groundIndex;
    int32_t skyIndex;
    int32_t groundCount;
    int32_t skyCount;

private:
    void motionStep();
};

class CPedalGame06 : public CPedalGameFrame {
public:
    // The base's construction with no sound slot of the game's own; the
    // figures stay null and nothing else is set until Init in phase 3.
    CPedalGame06(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame06() override;

    bool PhaseMain() override;
    void Draw() override;

    void Init();
    void Update();
    void Player_input();
    void flyobj_manage();
    float get_camera_yz_offsit();
    void phase_control();
    void Bg_draw();
    void flyobj_draw();
    // Deletes the figures and course objects and kills every effect player.
    void Clear();

    // The one-time set-up of phases 6 and 7.
    void PlaySetUp();
    // The course of Init: tables, lines and objects.
    void BuildCourse();
    // The gauge step of the current level.
    float Rate() const;
    // The figure of player p when that player plays, else null.
    Cplayer* Figure(int p) const;
    // The light level for a lightning countdown (1.0 outside the table).
    static float LightLevel(int countdown);

    static const float kRateBoth[16];
    static const float kRateOne[16];
    // The end state of phases 11 and 12: the one phase 9 or 10 chose.
    static int state_temp;

    CFlyobj* flyObjects[PEDALGAME06_OBJ_MAX];
    Cplayer* player1;
    Cplayer* player2;
    int32_t cameraState;
    int32_t groundPointCount;
    int32_t skyPointCount;
    uint8_t player1Plays;
    uint8_t player2Plays;
    uint8_t playSetUp;
    int32_t flashTimer;
    int32_t frameCount;
    float cameraX;
    float cameraY;
    float cameraZ;
    float cameraHeight;
    float cameraZoom;
    KfVectorNNGL cameraPosition;
    KfVectorNNGL cameraTarget;
    float scrollX;
    float gaugeRate[16];

private:
    void playFrame();
    void endFrame();
    void freeObjects();
    void moveFigure(int p, bool effects);
    void aimCamera(float e);
    void touch(CFlyobj& o, const KfVectorNNGL& pos);
    void startObjectEffect(CFlyobj& o);
};

// Course tables: the shapes of the areas and their object sets, and the
// run-time lines and objects of the course in course coordinates (in their
// own namespace: other games keep tables of the same names).
namespace pedal06 {
extern int areatotal;
extern int area_order[PEDALGAME06_AREA_NUM];
extern int obj_order[PEDALGAME06_AREA_NUM];
extern int Groud_area_size[3];
extern int Sky_area_size[3];
extern const float* Groud_area_x_start[3];
extern const float* Groud_area_y_start[3];
extern const float* Sky_area_x_start[3];
extern const float* Sky_area_y_start[3];
extern float Groud_area_x[PEDALGAME06_LINE_MAX];
extern float Groud_area_y[PEDALGAME06_LINE_MAX];
extern float Sky_area_x[PEDALGAME06_LINE_MAX];
extern float Sky_area_y[PEDALGAME06_LINE_MAX];
extern int Objset_num[PEDALGAME06_SET_NUM];
extern const float* Objset_x_start[PEDALGAME06_SET_NUM];
extern const float* Objset_y_start[PEDALGAME06_SET_NUM];
extern const int32_t* Objset_type_start[PEDALGAME06_SET_NUM];
extern float Objset_x[PEDALGAME06_LINE_MAX];
extern float Objset_y[PEDALGAME06_LINE_MAX];
extern int32_t Objset_type[PEDALGAME06_LINE_MAX];
extern int total_obj;
extern const int Groud_obj[3];
extern const int Sky_obj;
extern const int Groud_obj_line[3][8];
extern const int Sky_obj_line[8];
extern const float light_value[30];
}  // namespace pedal06

// Registers CPedalGame06 as the task of mini game 18.
void PedalGame06_InstallHooks();
