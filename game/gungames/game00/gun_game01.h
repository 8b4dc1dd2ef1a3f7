// Mini game 0: the stage-1 boss fought as a gun game. The boss opens its
// mouth and the players shoot its marked teeth in three stages; each hit
// feeds the success gauge and the combo, each cleared stage gives a time
// bonus, and the boss is told when the game is won or lost.
#pragma once

#include <cstdint>

#include "game/minigame/mini_game.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyObject3D;
struct IzCollisionLine;

enum : int32_t {
    GUNGAME01_NO = 0,
    GUNGAME01_BANK = 69,  // "gungame01": tooth and mouth models, effect packages
    GUNGAME01_TEETH = 10,
    GUNGAME01_SHOT_EFFECTS = 300,
    GUNGAME01_EFFECT_HIT = 11303,
    GUNGAME01_EFFECT_SUCCESS = 11306,
    GUNGAME01_EFFECT_FAILED = 11307,
    GUNGAME01_SHOT_EFFECT_FIRST = 11001,
};

// Tooth kinds: 0 plain; 1 marked in stage 1; 2 and 5 in stage 2; 3, 6 and 8
// in stage 3; 4, 7 and 9 the extra teeth of two-player play; 10 knocked
// out (not drawn); -1 none.
class CTooth {
public:
    CTooth() : kind(-1), model(nullptr) {}
    ~CTooth();
    CTooth(const CTooth&) = delete;
    CTooth& operator=(const CTooth&) = delete;

    // Destroys the old model copy and takes a copy of the kind's object of
    // bank 69 (null when the bank or object is missing).
    void BindModel();
    // Object of bank 69 drawn for a kind.
    static int ObjectOfKind(int kind);

    int8_t kind;
    HyObject3D* model;
};

// One row of the tooth table: whether the tooth follows the chin (else the
// head) and its offset in that matrix's space.
struct SToothRow {
    uint8_t unused;
    uint8_t chin;
    uint8_t pad[2];
    float x, y, z;
};
extern const SToothRow s_ToothTbl[GUNGAME01_TEETH];

// Game-wide outcome flags read by the boss's AI (g_SuccessFlag_Gun01 lives
// with the boss stage).
extern int32_t g_SuccessOverFlag_Gun01;

class CGunGame01 : public CMiniGame {
public:
    CGunGame01(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame01() override;

    void Main() override;
    void Draw() override;
    void Post() override {}
    void ChangePhaseInit() override { InitTooth(); }
    void BossSuccess() override;
    void BossFailed() override;

    // Resets the game's fields and the tooth counts of the level.
    void Init();
    // Deals the tooth kinds (codes 0, 1, 2; the rest keep 3) with rand().
    void InitToothType();
    // Gives each tooth its kind, model and trunk for the current subPhase.
    void InitTooth();
    // The shots of one frame for both sides.
    void CheckHitTooth();
    // Starts a side's shot effect at the aim point with the next of the 300
    // shot ids (a live effect of that id is killed first); returns the id.
    int FireShotEffect(int side, const KfVectorNNGL& aim);
    // One shot of a side along a ray; returns the teeth it scored.
    int ShotRay(int side, const IzCollisionLine& ray);
    void DrawTooth();

    // The world matrix of tooth i (head or chin matrix moved by its offset).
    static KfMatrixNNGL ToothMatrix(int i);
    // 1 when a tooth kind is a target in the sub-phase.
    static int MarkedIn(int kind, int subPhase);
    // Tooth counts a, b, c, d of a level (levels above 15 give zeros).
    static void CountsOfLevel(int level, int8_t counts[4]);

    // The game manager's creation of game 0.
    static CMiniGame* Make(MlTask* parent, int gameNo, signed char playerMode, signed char level);

    CTooth teeth[GUNGAME01_TEETH];
    HyObject3D* mouthModel;
    CAvpVizovezo* package;  // the mouth's looping effect
    AckTrunk* trunk;
    CAvpVizovezo* toothPackages[GUNGAME01_TEETH];
    AckTrunk* toothTrunks[GUNGAME01_TEETH];
    int32_t hitCount;
    int8_t stageCounts[4];  // a, b, c, d
    float hitRadius;
    int32_t targetValueSet;
    int32_t teethPhaseFlag;  // a tooth effect's end sound was played in this stage
    int32_t extraTeethOn;
    int8_t onePlayerHits;  // a + b + c
    int8_t twoPlayerHits;  // a + b + c + d
    int32_t lightPending;
    int32_t shotEffectIds[GUNGAME01_SHOT_EFFECTS];
    int32_t shotCount;
    CAvpVizovezo* milestonePackage;
    AckTrunk* milestoneTrunk;
    int32_t milestoneOn;
    int32_t toothKinds[GUNGAME01_TEETH];  // dealt codes 0 to 2, 3 undealt
    int8_t kindCounter;
    int32_t sceneTimer;
    int32_t readySound;
    int32_t successSoundPending;
    float cleanupTimer;
    int32_t cleanupStep;
    int32_t endWorkSet;

    // INIT's set-up: the dealing, models, packages, totals and gauge steps.
    void InitScene();
    // LOOP's work: the shots, the looping mouth effect, the milestone and
    // the extra teeth.
    void PlayStep();
    // The clean-up of SUCCESS, FAILED and RESULT, one frame.
    void CleanupStep();

private:
    void _ready();
    void _clear();
    void _markExtraTeeth();
    void _releaseEffects();
    void _runTrunk(AckTrunk* t, const KfMatrixNNGL& m);
    void _endEffect(int id, int packageEntry, int resourceEntry);
};

// Registers game 0 with the mini-game registry.
void GunGame01_InstallHooks();
