// Mini game 6, bowling with the light gun: shots push a ball down a lane into
// ten pins; knocked pins, strikes and spares fill the success gauge.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

enum : int32_t {
    GUN07_GAME_NO = 6,
    GUN07_BANK = 75,          // "gungame07"
    GUN07_SIGN_BANK = 312,    // "ui_gun07"
    GUN07_PIN_NUM = 10,
    GUN07_FX_INTRO = 1,
    GUN07_FX_TRAIL = 22030,
    GUN07_FX_HIT = 22050,
    GUN07_FX_KNOCK = 22100,   // + pin index
    GUN07_SE_INTRO = 542297,
    GUN07_SE_ROLL = 542292,
    GUN07_SE_LAND = 542298,
    GUN07_SE_KNOCK = 542293,
    GUN07_SE_STRIKE_A = 542295,
    GUN07_SE_STRIKE_B = 542303,
    GUN07_SE_SPARE_A = 542294,
    GUN07_SE_SPARE_B = 542302,
    GUN07_SE_BIG_A = 542291,
    GUN07_SE_BIG_B = 542290,
    GUN07_SE_RETURN = 542289,
    GUN07_SE_THROW_BACK = 542296,
    GUN07_SE_SUCCESS = 542301,
    GUN07_SE_FAILED = 542300,
};

class Cball;

// One collision sphere of a pin.
struct weight_ball {
    KfVectorNNGL position;
    KfVectorNNGL predicted;     // one unscaled step ahead, held by floor and walls
    KfVectorNNGL displacement;  // predicted - position
    float radius;
    float weight;
};

// One pin.
class Ctarget {
public:
    Ctarget();
    ~Ctarget();
    Ctarget(const Ctarget&) = delete;
    Ctarget& operator=(const Ctarget&) = delete;

    // The contact part of one pin step against the other active pins (the
    // higher-indexed ones) and the ball.
    void Hit(Ctarget** pins, Cball* ball);
    void Receive_a_power(KfVectorNNGL point, KfVectorNNGL push);
    void Separate_power(KfVectorNNGL* along, KfVectorNNGL* rest, KfVectorNNGL point, KfVectorNNGL push);
    // The integration after Hit and the credit: motion frame, position,
    // orientation, sphere positions.
    void Integrate();
    // Sets knocked and creditPending once, with the first-knock sound of the
    // throw and the knock effect.
    void Knock();
    // The pin placed at a point: translation, world and sphere positions.
    void PlaceAt(const KfVectorNNGL& position);

    uint8_t active;
    uint8_t knocked;
    uint8_t creditPending;
    KfVectorNNGL position;
    KfVectorNNGL velocity;
    KfVectorNNGL spin;
    int32_t index;
    KfMatrixNNGL baseMatrix;
    KfMatrixNNGL stepMatrix;
    KfMatrixNNGL rotation;
    KfMatrixNNGL translation;
    KfMatrixNNGL world;
    weight_ball spheres[2];  // upper, lower
    HyObject3D* model;
    HyMotion* motion;
    float motionFrame;

    static int32_t s_StrikeSEFlag;
    // Live pins (made and not yet deleted).
    static int32_t s_live;
};

// The ball.
class Cball {
public:
    explicit Cball(int32_t soundSlot = -1);
    ~Cball();
    Cball(const Cball&) = delete;
    Cball& operator=(const Cball&) = delete;

    // One step; the flags (the game's credited players) do not change it.
    void Move(bool firstCredited, bool secondCredited);
    void Receive_a_power(KfVectorNNGL point, KfVectorNNGL push);

    KfVectorNNGL position;
    KfVectorNNGL velocity;
    KfVectorNNGL spin;
    KfMatrixNNGL baseMatrix;
    KfMatrixNNGL stepMatrix;
    KfMatrixNNGL rotation;
    KfMatrixNNGL translation;
    KfMatrixNNGL world;
    HyObject3D* returnModel;
    HyMotion* returnMotion;
    float returnFrame;
    int32_t soundSlot;
    float radius;
    uint8_t rolling;
    uint8_t landed;
    int32_t trailState;  // 0 no trail, 2 trail live

    // Live balls (made and not yet deleted).
    static int32_t s_live;
};

// A model with its motion and frame.
struct G07Anim {
    HyObject3D* model = nullptr;
    HyMotion* motion = nullptr;
    float frame = 0.0f;
};

// The five cell-sprite players: the SPARE and STRIKE signs first.
enum : int32_t {
    G07_SIGN_SPARE = 0,
    G07_SIGN_STRIKE = 1,
    G07_SPRITE_NUM = 5,
};

class CGunGame07 : public CMiniGame {
public:
    CGunGame07(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Switches layer 5's fog off, deletes the pins, the ball, the scenes and
    // the crops, kills every effect player and frees the ball's sound slot.
    ~CGunGame07() override;

    void Main() override;
    void Draw() override;
    void ChangePhaseInit() override {}

    void Init();
    void InitLifeBox();
    void Update();
    void Reset();
    void state_control();
    void phase_manage();
    void Camera_set();
    void check_strike();
    void Big_one();
    void play_other();
    void play_sb();
    void Player_input();
    void init_cse();
    void draw_cse();

    // The pin's credit to the player of the credit rule.
    void CreditPin(const Ctarget& pin);
    // The player the credit rule gives pins and bonuses to; -1 for nobody.
    int CreditedPlayer() const;
    // The level's target pins for one or both players.
    int32_t TargetPins() const;
    // The ball's screen x as a fraction of the screen width; false when it
    // does not project.
    bool BallScreenX(float* sx) const;
    // The player's aim x as a fraction of the screen width; false without
    // an aim source.
    bool AimScreenX(int player, float* x) const;

    static const float all_x[GUN07_PIN_NUM];
    static const float all_y[GUN07_PIN_NUM];
    static const float all_z[GUN07_PIN_NUM];
    static const int32_t kTargetOne[16];
    static const int32_t kTargetTwo[16];

    // Play values.
    int32_t lifeBoxTime;
    int32_t lifeBoxWindow;
    KfVectorNNGL lifeBoxPos;
    KfRotationNNGL lifeBoxRot;
    KfVectorNNGL lifeBoxScale;
    float lifeBoxRadius;
    uint8_t lifeBoxShown;
    uint8_t lifeBoxEffectPending;
    G07Anim bigOne;
    float bigOneSpeed;
    int32_t bigOneState;
    G07Anim pair;
    G07Anim swap;
    G07Anim sideA;
    G07Anim reaction;
    G07Anim sideB;
    HyObject3D* boardFrameModelA;
    HyObject3D* boardFrameModelB;
    HyObject3D* boardBaseModel;
    HyMotion* boardMotion;
    float boardFrame;
    HyObject3D* firstThrowDigits[11];
    HyObject3D* firstThrowDigit;
    HyObject3D* secondThrowDigits[11];
    HyObject3D* secondThrowDigit;
    HyObject3D* rackNumberDigits[9];
    HyObject3D* rackNumberDigit;
    HyObject3D* rackTotalDigits[11];
    HyObject3D* rackTotalDigit;
    // The ball's rolling-sound slot, taken at construction (-1 when none
    // was free).
    int32_t ballSeSlot;
    float boardMotionSpeed;
    // Sprite players and their scenes: SPARE, STRIKE, then three unused.
    CCsPlayer cseSprite[G07_SPRITE_NUM];
    CellSprite::CScene* cseScene[G07_SPRITE_NUM];
    // Crops: the signs' (first) and one unused.
    CCsTextureCrops* cseCrops[2];
    float spareFrame;
    float strikeFrame;
    int8_t initPlayerMode;
    uint8_t firstPlayerIn;
    uint8_t secondPlayerIn;
    int32_t firstPlayerBallHits;
    int32_t secondPlayerBallHits;
    uint8_t firstPlayerCredited;
    uint8_t secondPlayerCredited;
    int32_t throwState;  // 1 rolling, 2 settling, 4 stopped in SUCCESS
    uint8_t firstThrowOfRack;
    uint8_t introStarted;
    uint8_t startSePlayed;
    uint8_t returnSePlayed;
    uint8_t startSe2Played;
    uint8_t allDown;
    uint8_t noPinThisThrow;
    uint8_t targetValueShown;
    int32_t rackNumber;
    int32_t pinsThisThrow;
    int32_t rackTotal;
    int32_t firstThrowPins;
    int32_t secondThrowPins;
    KfVectorNNGL boardPosition;
    int32_t settleTimer;
    int32_t resultTimer;
    Ctarget* pins[GUN07_PIN_NUM];
    float cameraPosition[3];
    float cameraOffset;
    uint8_t backdropSwapped;
    uint8_t ballReturned;
    uint8_t resultStarted;
    uint8_t endCamera;
    Cball* ball;
    float gaugeStep[16];
    // Layer 5's fog as last set (far distance) and the camera's last target,
    // kept for those who look without a render layer.
    float fogFar;
    float cameraTarget[3];

    // The level's entry of gaugeStep (level 0 outside 0 to 15).
    float Step() const;

private:
    // Deletes the pins, the ball, the scenes and the crops (each pointer
    // emptied).
    void _freeObjects();
    // Deletes the scenes and the crops (each pointer emptied).
    void _freeSprites();
    void _lights();
    // Layer 5's fog on, linear from `nearDist` to `farDist`; off when !on.
    void _fog(bool on, float nearDist, float farDist);
    void _fogFar(float farDist);
};

// Registers the bowling game for mini-game number 6.
void GunGame07_InstallHooks();
