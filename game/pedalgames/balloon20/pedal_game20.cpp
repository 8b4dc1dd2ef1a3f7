/*
 * Gives the balloon pump game's task its start values, frees what it owns and registers its
 * factory. The constructor loads nothing: it turns the mode and level into player count, row
 * length, centre and motion rates, and sets the owned pointers to null so that later loading can
 * pass them to a release call before filling them. The destructor walks the same counts that bound
 * the loading loops, so both must keep using PlayersToFree and ZombiesToFree.
 * PedalGame20_InstallHooks ties the game number to a factory that builds the task.
 */
#include "game/pedalgames/balloon20/pedal_game20.h"

#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"

namespace {

// Rates for levels 1 to 3, and for every other level.
const float kRatesEasy[P20_MOTION_RATE_NUM] = {0.026f, 0.017f, -0.005f, -0.007f, 0.008f, -0.020f};
// Only entries 3 to 5 differ from the easy table, so kind 0 pumps alike at every level, while kind
// 1 gets another coefficient and kind 2 another rate and coefficient.
const float kRatesOther[P20_MOTION_RATE_NUM] = {0.026f, 0.017f, -0.005f, -0.013f, 0.007f, -0.024f};

}  // namespace

CPedalGame20::CPedalGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0)
{
    // Both slots are cleared whatever the mode. LoadData and initShadow release the old pointer
    // before storing a copy, so an unset value here would be freed as a model.
    for (int i = 0; i < P20_PLAYER_MAX; i++) {
        stand[i] = sizeGuide[i] = burst[i] = nullptr;
        creators[i].body = creators[i].prop = nullptr;
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * i + b];
            balloon.body = balloon.carrier = nullptr;
        }
        standShadow[i][0] = standShadow[i][1] = nullptr;
        for (HyObject3D*& s : zombieShadow[i])
            s = nullptr;
    }
    // Multiplies x values laid out for slot 0: the stand at 12 lands at -12 for slot 1.
    side[0] = 1.0f;
    side[1] = -1.0f;
    if (playerMode == 2) {
        playerNum = 2;
        zombiesPerPlayer = P20_ZOMBIE_ROW_2P;
        centreX = 0.0f;
        keptMode = 2;
    } else {
        // Modes 0 and 1 are one player; any other value counts as mode 1.
        playerNum = 1;
        zombiesPerPlayer = P20_ZOMBIE_ROW;
        centreX = 18.0f;
        keptMode = playerMode == 0 ? 0 : 1;
    }
    keptLevel = level;
    const float* rates = level >= 1 && level <= 3 ? kRatesEasy : kRatesOther;
    for (int r = 0; r < P20_MOTION_RATE_NUM; r++)
        motionRate[r] = rates[r];
    gaugeScene[0] = gaugeScene[1] = nullptr;

    curEnv = nullptr;
    camPos = KfVectorPoint(centreX, 21.0f, 57.0f);
    background[0] = background[1] = nullptr;
    modeProp = nullptr;
    fade = 1.0f;
    gaugeCrops = nullptr;
    endSub = 0;
    endTimer = 0.0f;
    for (int i = 0; i < P20_PLAYER_MAX; i++) {
        burstMotion[i] = nullptr;
        players[i] = S_P20_Player{};
        serialCounter[i] = 0;
        curBalloon[i] = 0;
        gaugeFrame[i] = cooldownElapsed[i] = burstFrame[i] = 0.0f;
        balloonHidden[i] = 0;
    }
    // The whole-struct reset also overwrites the two model pointers, so they are set aside and put
    // back.
    for (CP20_Balloon& b : balloons) {
        HyObject3D* body = b.body;
        HyObject3D* carrier = b.carrier;
        b = CP20_Balloon{};
        b.body = body;
        b.carrier = carrier;
    }
    for (int k = 0; k < P20_KINDS; k++)
        balloonSize[k] = goodAmount[k] = greatAmount[k] = 0.0f;
    greatFrom = goodFrom = 0.0f;
    speedFactor = 1.0f;
}

int CPedalGame20::PlayersToFree() const
{
    return playerNum < P20_PLAYER_MAX ? playerNum : P20_PLAYER_MAX;
}

int CPedalGame20::ZombiesToFree() const
{
    // A negative count yields 0 and one above 7 yields 7, so loops over zombies and zombieShadow
    // stay inside their arrays.
    if (zombiesPerPlayer < 0)
        return 0;
    return zombiesPerPlayer < P20_ZOMBIE_ROW ? zombiesPerPlayer : P20_ZOMBIE_ROW;
}

CPedalGame20::~CPedalGame20()
{
    // background and modeProp are not copies and so are not released here.
    for (int i = 0; i < PlayersToFree(); i++) {
        PedalDestroyObject(stand[i]);
        PedalDestroyObject(sizeGuide[i]);
        PedalDestroyObject(burst[i]);
        PedalDestroyObject(creators[i].body);
        PedalDestroyObject(creators[i].prop);
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * i + b];
            PedalDestroyObject(balloon.body);
            PedalDestroyObject(balloon.carrier);
        }
        PedalDestroyObject(standShadow[i][0]);
        PedalDestroyObject(standShadow[i][1]);
        for (int z = 0; z < ZombiesToFree(); z++)
            PedalDestroyObject(zombieShadow[i][z]);
    }
    // The sprites let go of the scenes and the crops before they go.
    for (CCsPlayer& p : gaugeSprite) {
        p.SetScene(nullptr);
        p.SetTexCrops(nullptr);
        p.scene = nullptr;
        p.texCrops = nullptr;
    }
    for (int i = 0; i < PlayersToFree(); i++) {
        delete gaugeScene[i];
        gaugeScene[i] = nullptr;
    }
    delete gaugeCrops;
    gaugeCrops = nullptr;
    // The members go next, last declared first: the gauge sprites, the
    // flying-zombie groups (each frees its members' models) and the zombies
    // (each frees its model), every array from its last element.
}

namespace {

CMiniGame* newPedalGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame20(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame20_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME20_GAME_NO, newPedalGame20);
}
