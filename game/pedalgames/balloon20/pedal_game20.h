// Mini game 23: the balloon pump game. Each player slot has a pumping
// character at a stand, a queue of zombies, two balloons used in turn and a
// group of flying zombies; holding the pedal inflates the balloon for the
// zombie at the front, and releasing it nearly full scores Great or Good
// while pumping past full bursts it. The game task holds the values its
// construction fixes by player mode and level, the set-up, the play and the
// end shows, the drawing, and the teardown: every 3-D copy the game makes
// is freed by its destructor (the game has no clear routine of its own).
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/balloon20/p20_objects.h"
#include "game/pedalgames/balloon20/p20_zombie.h"
#include "game/pedalgames/pedal_frame.h"

class HyObject3D;
namespace CellSprite {
class CScene;
}

inline constexpr int PEDALGAME20_GAME_NO = 23;
inline constexpr int P20_PLAYER_MAX = 2;
inline constexpr int P20_ZOMBIE_ROW = 7;  // zombies per row with one player
inline constexpr int P20_ZOMBIE_ROW_2P = 5;
inline constexpr int P20_BALLOONS_PER_PLAYER = 2;
inline constexpr int P20_MOTION_RATE_NUM = 6;

// One player slot's pump: the balloon's fill and the judgement state.
struct S_P20_Player {
    float level;  // 0 empty, 1.0 full; above 1.0 it bursts
    float riseRate;
    float levelCoef;
    uint8_t state;  // P20_PUMP_*
    float timer;    // cooldown frames
    int32_t held;   // the pedal was held last frame
    int32_t burstPending;
    uint8_t greatStreak;  // Great effects played in a row, 0 to 5
};

enum : uint8_t {
    P20_PUMP = 0,
    P20_GREAT = 1,
    P20_GOOD = 2,
    P20_BURST = 3,
    P20_COOLDOWN = 5,
};

inline constexpr int P20_KINDS = 3;
inline constexpr int P20_SE_PACKAGE = 23;
inline constexpr int P20_GAUGE_MAX_STEPS = 5;

class HyEnv;
class CCsTextureCrops;

class CPedalGame20 : public CPedalGameFrame {
public:
    // Every model and scene null; players, zombies per player, centre x and
    // kept mode by playerMode; the six motion rates by level. Takes no
    // extra sound slot and makes nothing: the objects come in phase 3.
    CPedalGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Frees, for each player in play, the stand, size guide and burst
    // models, the creator's two models, both balloons' models, the two
    // shadows and the row's zombie shadows, then the players' gauge scenes
    // and the gauge crops; the members then free the flying zombies' and
    // the zombies' models.
    ~CPedalGame20() override;

    // Set-up in phase 3; the pumping in READY and LOOP; the success and
    // failure shows in their phases.
    bool PhaseMain() override;
    // The scene into layer 5 and the gauges into layer 16 from READY to
    // CLOSE.
    void Draw() override;
    void SuccessInit() override {}
    void FailedInit() override {}

    // The copies, motions, sprites and creators of the play (phase 3).
    void LoadData();
    // The play values, the queues, the first balloons and the fly groups.
    void Init();
    // Copies of the shadow object for the slot's stands and zombies.
    void initShadow(unsigned char slot);
    // The balloon back at the slot's stand, empty, not released.
    void InitBalloon(CP20_Balloon* balloon, unsigned char slot);
    // End phases: balloons of a cooling slot fly off, an unscored one
    // shrinks away.
    void updateClearBalloon(CP20_Balloon* balloon, unsigned char slot);
    // The queue refill: a zombie out of sight comes back at the end of the
    // queue with a new kind once the queue has moved up far enough.
    void CreateZombieGrup(unsigned char slot);
    void drawShadow(unsigned char slot);

    // The cabinet player whose pedal, gauge and combo slot uses.
    int CabinetPlayer(int slot) const;
    // The kind a balloon was made for, told by its size.
    int KindOfSize(float size) const;
    CP20_Balloon& CurrentBalloon(int slot) { return balloons[P20_BALLOONS_PER_PLAYER * slot + curBalloon[slot]]; }
    // The rise rate and level coefficient of a kind.
    float RiseRate(int kind) const;
    float LevelCoef(int kind) const;

    // Entries the destructor visits: the kept counts, held to the arrays.
    int PlayersToFree() const;
    int ZombiesToFree() const;

    HyObject3D* standShadow[P20_PLAYER_MAX][2];
    HyObject3D* zombieShadow[P20_PLAYER_MAX][P20_ZOMBIE_ROW];
    HyEnv* curEnv;
    KfVectorNNGL camPos;
    HyObject3D* background[2];  // the bank's own objects
    // Copies of 3-D objects 15, 5 and 7 of bank 136.
    HyObject3D* stand[P20_PLAYER_MAX];
    HyObject3D* sizeGuide[P20_PLAYER_MAX];
    HyObject3D* burst[P20_PLAYER_MAX];
    HyMotion* burstMotion[P20_PLAYER_MAX];
    HyObject3D* modeProp;  // the bank's own object, player modes 1 and 2
    float fade;
    CP20_Creator creators[P20_PLAYER_MAX];
    S_P20_Player players[P20_PLAYER_MAX];
    CP20_Zombie zombies[P20_PLAYER_MAX][P20_ZOMBIE_ROW];
    int8_t zombiesPerPlayer;
    int16_t serialCounter[P20_PLAYER_MAX];
    // Balloons 2i and 2i + 1 are player i's.
    CP20_Balloon balloons[P20_PLAYER_MAX * P20_BALLOONS_PER_PLAYER];
    uint8_t curBalloon[P20_PLAYER_MAX];
    CP20_FlyZombieGrup flyGroups[P20_PLAYER_MAX];
    int8_t endSub;
    float endTimer;
    float side[P20_PLAYER_MAX];  // +1 player 1, -1 player 2
    uint8_t playerNum;
    float centreX;  // x of the play area's centre
    int8_t keptMode;
    int8_t keptLevel;
    CCsTextureCrops* gaugeCrops;
    CellSprite::CScene* gaugeScene[P20_PLAYER_MAX];
    CCsPlayer gaugeSprite[P20_PLAYER_MAX];
    float gaugeFrame[P20_PLAYER_MAX];
    float cooldownElapsed[P20_PLAYER_MAX];
    float burstFrame[P20_PLAYER_MAX];
    uint8_t balloonHidden[P20_PLAYER_MAX];
    // Rise rates and level coefficients, handed out in the pairs (0, 2),
    // (1, 3) and (4, 5).
    float motionRate[P20_MOTION_RATE_NUM];
    // Per kind: balloon size, gauge amount for Good, base amount for Great;
    // then the Great and Good windows.
    float balloonSize[P20_KINDS];
    float goodAmount[P20_KINDS];
    float greatAmount[P20_KINDS];
    float greatFrom;
    float goodFrom;
    float speedFactor;

private:
    void _playFrame();
    void _pumpStep(int slot);
    void _pump(int slot);
    void _judge(int slot);
    void _cooldown(int slot);
    void _endFrame(bool success);
    // The slot's fly group takes one more member, marked for kind 2.
    void _addFlyZombie(int slot, int kind);
    // The kind's colour, size and tuning for the balloon and the slot.
    void _applyKind(int slot, CP20_Balloon& balloon, int kind);
    // The kind of the slot's last zombie at the queue position; -1 for none.
    int _kindAt(int slot, int queuePos) const;
    // The judgement effect of the slot at its current balloon.
    void _effect(int slot, int effect, int resources, const KfVectorNNGL& scale);
    void _setCamera(const KfVectorNNGL* up);
    void _drawScene(HyEnv* env);
    void _drawGauges();
};

// Registers CPedalGame20 as the task of mini game 23.
void PedalGame20_InstallHooks();
