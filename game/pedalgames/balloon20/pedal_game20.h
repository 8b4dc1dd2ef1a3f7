// Mini game 23: the balloon pump game. Each player has a pumping character
// at a stand, a queue of zombies, two balloons and a group of flying
// zombies. This file holds the game object with the values its
// construction fixes by player mode and level, the objects it owns, and
// their teardown: every 3-D copy the game makes is freed by its destructor
// (the game has no clear routine of its own).
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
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
inline constexpr int P20_FLY_ZOMBIE_NUM = 30;
inline constexpr int P20_MOTION_RATE_NUM = 6;

// The pumping character at a player's stand: its body and its prop, both
// copies owned by the game.
struct CP20_Creator {
    HyObject3D* body;
    HyObject3D* prop;
};

// One balloon: the coloured body and the carrier it hangs from, both copies
// owned by the game.
struct CP20_Balloon {
    HyObject3D* body;
    HyObject3D* carrier;
};

// A zombie of a player's queue. It owns its model copy and hands it to the
// object manager when it goes.
class CP20_Zombie {
public:
    CP20_Zombie();
    ~CP20_Zombie();
    CP20_Zombie(const CP20_Zombie&) = delete;
    CP20_Zombie& operator=(const CP20_Zombie&) = delete;

    HyObject3D* model;
};

// One flying zombie: its model copy (owned by its group) comes first.
struct CP20_FlyZombie {
    HyObject3D* model;
};

// The flying zombies of one player. The group owns the members' models.
class CP20_FlyZombieGrup {
public:
    // Every member's model null.
    CP20_FlyZombieGrup();
    // Hands each member's model, in member order, to the object manager.
    ~CP20_FlyZombieGrup();
    CP20_FlyZombieGrup(const CP20_FlyZombieGrup&) = delete;
    CP20_FlyZombieGrup& operator=(const CP20_FlyZombieGrup&) = delete;

    CP20_FlyZombie members[P20_FLY_ZOMBIE_NUM];
};

class CPedalGame20 : public CPedalGameFrame {
public:
    // Every model and scene null; players, zombies per player, centre x and
    // kept mode by playerMode; the six motion rates by level. Takes no
    // extra sound slot and makes nothing: the objects come in phase 3.
    CPedalGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Frees, for each player in play, the stand, size guide and burst
    // models, the creator's two models, both balloons' models, the two
    // shadows and the row's zombie shadows, then the players' gauge scenes;
    // the members then free the flying zombies' and the zombies' models.
    ~CPedalGame20() override;

    // The game's own phase work: none yet, and none for teardown, which is
    // all in the destructor.
    bool PhaseMain() override { return true; }
    void SuccessInit() override {}
    void FailedInit() override {}

    // Entries the destructor visits: the kept counts, held to the arrays.
    int PlayersToFree() const;
    int ZombiesToFree() const;

    HyObject3D* standShadow[P20_PLAYER_MAX][2];
    HyObject3D* zombieShadow[P20_PLAYER_MAX][P20_ZOMBIE_ROW];
    // Copies of 3-D objects 15, 5 and 7 of bank 136.
    HyObject3D* stand[P20_PLAYER_MAX];
    HyObject3D* sizeGuide[P20_PLAYER_MAX];
    HyObject3D* burst[P20_PLAYER_MAX];
    CP20_Creator creators[P20_PLAYER_MAX];
    CP20_Zombie zombies[P20_PLAYER_MAX][P20_ZOMBIE_ROW];
    int8_t zombiesPerPlayer;
    // Balloons 2i and 2i + 1 are player i's.
    CP20_Balloon balloons[P20_PLAYER_MAX * P20_BALLOONS_PER_PLAYER];
    CP20_FlyZombieGrup flyGroups[P20_PLAYER_MAX];
    float side[P20_PLAYER_MAX];  // +1 player 1, -1 player 2
    uint8_t playerNum;
    float centreX;  // x of the play area's centre
    int8_t keptMode;
    int8_t keptLevel;
    CellSprite::CScene* gaugeScene[P20_PLAYER_MAX];
    CCsPlayer gaugeSprite[P20_PLAYER_MAX];
    // Rise rates and level coefficients, handed out in the pairs (0, 2),
    // (1, 3) and (4, 5).
    float motionRate[P20_MOTION_RATE_NUM];
};

// Registers CPedalGame20 as the task of mini game 23.
void PedalGame20_InstallHooks();
