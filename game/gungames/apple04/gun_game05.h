// Mini game 4, the apple tree: thirty apples hang in a tree, the players
// shoot them down, and two catchers with baskets walk to and fro beneath it.
// Apples 0 to 14 are the tree's left half (the left catcher's), 15 to 29 the
// right half. The last sub-phase grows golden apples and bombs.
#pragma once

#include <cstdint>

#include "game/minigame/mini_game.h"
#include "game/pedalgames/draw_state.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyCamera;
class HyEnv;
class HyMotion;
class HyObject3D;
struct SAcrPlayCreateParam;

enum : int32_t {
    GUN05_GAME_NO = 4,
    GUN05_BANK = 72,       // "gungame05"
    GUN05_ACR_BANK = 73,   // "gungame05_acr"
    GUN05_MARK_BANK = 58,  // "MINI_test"
    GUN05_APPLE_NUM = 30,
    GUN05_HALF_NUM = 15,
    GUN05_LAMP_NUM = 31,
};

// Apple states.
enum : int32_t {
    APPLE_HANGING = 0,
    APPLE_FALLING = 1,
    APPLE_CAUGHT = 2,
    APPLE_BOUNCED = 3,
    APPLE_COLLECTED = 4,
    APPLE_LANDED = 5,
    APPLE_WAITING = 6,
    APPLE_REGROWING = 7,
    APPLE_EXPLODING = 8,
    APPLE_HIDDEN = 9,
};

// Catcher motion states.
enum : int32_t {
    CATCHER_IDLE = 0,
    CATCHER_WALK = 1,
    CATCHER_EARLY_WALK = 2,
};

// One apple's play record; its place and turn are in the draw state of the
// same number.
struct SAPPLE {
    SAPPLE();
    KfVectorNNGL velocity;
    KfVectorNNGL acceleration;
    float hitRadius;  // screen units
    int32_t spare;
    int32_t state;
    int32_t spin;     // angle units per frame while falling
    int32_t shooter;  // the player whose shot brought it down
    uint8_t golden;
    uint8_t bomb;
    int32_t bombLast;  // it was a bomb at its last regrowth
    int32_t spareWord[2];
    float fuseTimer;  // a bomb's fuse frames; -1 for every other apple
};

// One lamp of the tree: state 0 off, 1 and 2 lit (drawn differently), and
// its blink counter.
struct Gun5Light {
    Gun5Light();
    int32_t state;
    int32_t counter;
};

// A model with the motion it plays and its frame.
struct Gun5Anim {
    HyObject3D* model = nullptr;
    HyMotion* motion = nullptr;
    float frame = 0.0f;
};

// Where the game's effect players, its projections and its aim rays go:
// the effect-player manager, the HUD's projection to the 1360 x 768 layout
// and the gun input by default. Tests watch them; null members restore the
// defaults.
struct Gun5Calls {
    int (*create)(const SAcrPlayCreateParam* param);
    int (*kill)(int id);
    int (*alive)(int id);
    void (*setPos)(int id, KfVectorNNGL pos);
    void (*setScl)(int id, KfVectorNNGL scl);
    // A world point's place in 1360 x 768 screen units; false without one.
    bool (*project)(const KfVectorNNGL* point, KfVectorNNGL* out);
    // The player's aim ray in render layer 5; false without one.
    bool (*aimRay)(int player, KfVectorNNGL* point, KfVectorNNGL* direction);
};
void Gun5_SetCalls(const Gun5Calls* calls);

class CGunGame05 : public CMiniGame {
public:
    CGunGame05(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame05() override;

    void Main() override;
    // The scene on render layer 5 in the phases from the retry bonus to the
    // close; nothing in the others.
    void Draw() override;
    // A hanging bomb's model by its fuse frames.
    static int32_t BombModel(float fuse);
    // Where a stunned catcher's stun model stands: its root node's matrix
    // at the catcher's height and depth, turned.
    KfMatrixNNGL StunPlacement(int c) const;

    // Set-up of a play: start values, the two placed catchers, the light.
    void Init();
    // Releases the arrays held and makes n apples with their draw states;
    // n is cut to 0..30 (the anchor table has thirty rows).
    void InitApple(int n);
    void Load();
    // Frees what Load and InitApple made; safe twice.
    void Clear();

    void Update();
    void IsShootApple(KfVectorNNGL aim, signed char player);
    void IsShootTree(KfVectorNNGL aim);
    void MotionControl();
    // At most one falling apple per call bounces off an unstunned catcher's
    // head towards the basket.
    void ColBetweenAppleAndHead();
    // Every falling apple near an unstunned catcher's basket is caught.
    void IsGetApple();
    // Catcher c's head point: the node's translation lifted by lift x the
    // frame-time scale.
    KfVectorNNGL HeadPoint(int c, int node, float lift) const;
    // Catcher c's basket point: node 1 of its basket hung at the catcher's
    // node.
    KfVectorNNGL BasketPoint(int c, int node) const;
    // The player credited for an apple collected by catcher c.
    int CreditedPlayer(int c) const;

    // The apple value and the gauge steps of this play's level and mode.
    float AppleValue() const;
    int32_t StepCount() const;

    // Apple i comes out on the tree (the regrowth reset; the golden and bomb
    // choice only when choose is set).
    void Regrow(int i, bool choose);
    // The refill of half h after apple i went hidden.
    void Refill(int h, int i);
    // The falling step shared by play and the end phases.
    void FinishFall(int i, bool landingSound);

    static const KfVectorNNGL RanApple[GUN05_APPLE_NUM];
    static const int32_t Apple_Appear_Both_P1[GUN05_HALF_NUM];
    static const int32_t Apple_Appear_Both_P2[GUN05_HALF_NUM];
    static const float m_ndiff[16];
    static const float m_ndiff_2P[16];
    static const float WalkSpeed[16];
    static const KfVectorNNGL kHangOffset;

    uint8_t lampUpdateWanted;
    int32_t lampsWanted;
    SAPPLE* apples;
    int32_t appleCount;
    Gun5Anim successModel;
    int32_t catcherState[2];
    int32_t catcherFacing[2];
    Gun5Anim openingModel;
    HyObject3D* bombModel[5];
    uint8_t reactionPlaying[5];
    Gun5Anim reactionModel[5];
    HyObject3D* lampModel[GUN05_LAMP_NUM];
    uint8_t lampOn[GUN05_LAMP_NUM];
    int32_t lampOrder[GUN05_LAMP_NUM];
    Gun5Light lamps[GUN05_LAMP_NUM];
    int32_t lampsLit;
    Gun5Anim nearA2, near4, near0, nearB2;  // near scenery of sub-phases 2, 4, 0, 2
    HyObject3D* far[3];                      // far scenery of sub-phases 0, 2, 4
    HyObject3D* appleModel[4];
    SDRAWSTATE* drawStates;
    HyObject3D* catcher[2];
    // idle, walk, early walk, head-bounce, success, failure, stun
    HyMotion* catcherMotion[2][7];
    float catcherFrame[2];
    KfVectorNNGL catcherPos[2];
    KfRotationNNGL catcherRot[2];
    KfVectorNNGL catcherScale[2];
    uint8_t halfCollected[2];
    uint8_t goldenCollected[2];
    int32_t bombMarkCount;
    int32_t bombCount;
    int32_t stunTimer[2];
    int32_t failDropCount;
    int32_t endStarted[2];
    float bonkFrame[2];
    int32_t cycleCount[2];
    KfVectorNNGL catcherBase[2];
    HyObject3D* catchMarker;
    Gun5Anim stunModel[2];
    int32_t swingSpeed[GUN05_APPLE_NUM];
    int32_t swingCount[GUN05_APPLE_NUM];
    int32_t regrowTimer[GUN05_APPLE_NUM];
    KfVectorNNGL catchPoint[2];
    int32_t goldenCount;
    int32_t appearCount;
    int32_t refillCount[2];
    uint8_t readyPending;
    float camDistance;
    int32_t subPhase2Pending;
    int32_t subPhase4Pending;
    int32_t ruleLightsPending;
    int32_t fuseSeSlot;
    int32_t timeSePending;
    int8_t bombsAlive;
    int32_t swapped[2];
    float shakeTimer;
    CAvpVizovezo* sparklePackage[2];
    AckTrunk* basketSparkle[2];
    CAvpVizovezo* smokePackage;
    AckTrunk* headSmoke;
    HyObject3D* basket[2];

    enum { MOT_IDLE, MOT_WALK, MOT_EARLY, MOT_BONK, MOT_SUCCESS, MOT_FAILURE, MOT_STUN };

    // The per-frame steps of Main by phase group, callable alone.
    void _mainReady();
    void _mainLoop();
    void _mainEnd(bool success);
    void _subPhases();

private:
    void _resetFields();
    void _endSetUp(bool success);
    void _catcherStep(int c);
    void _swap(int c);
    void _hanging(int i);
    void _falling(int i);
    void _landed(int i);
    void _exploding(int i);
    void _caught(int i);
    void _bounced(int i);
    void _collect(int i, int c);
    void _collected(int i);
    void _reactions();
    void _lampUpdate();
    void _drawBackdrop(HyEnv* env, HyCamera* cam, const KfRotationNNGL& scene);
    void _drawApples();
    void _drawCatcher(int c);
    void _drawLamps(const KfRotationNNGL& scene);
    void _drawBasket(HyEnv* env, int c);
};

// Registers the apple-tree game for mini-game number 4.
void GunGame05_InstallHooks();
