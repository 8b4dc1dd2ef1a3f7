/*
 * Resets and frees the state of the race and handles its heroes: creating them, passing on pedal
 * presses, and bringing them back after they sink. ParamReset gives the starting values and runs
 * from the constructor, while Clear frees the owned effects, scenes and crops and runs from the
 * destructor. On a restart Clear has to come first, because ParamReset forgets those pointers
 * without freeing them. Either hero may be absent, depending on the player mode, so the methods
 * test each one before use.
 */
#include "game/pedalgames/race10/pedal_game10.h"

#include "game/pedalgames/pedal_owned.h"
#include "game/pedalgames/race10/race_stage.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "utility/vuzurara/ack_trunk.h"

const int32_t CPedalGame10::s_heartTarget[2][16] = {
    {25, 30, 32, 34, 36, 38, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85},
    {18, 20, 20, 22, 22, 24, 24, 28, 32, 36, 40, 45, 50, 53, 56, 60},
};

// heartTarget needs its default before ParamReset runs, because ParamReset only replaces it when
// mode and level are in the table.
CPedalGame10::CPedalGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), heartTarget(PEDALGAME10_DEFAULT_TARGET),
      stageChange{0, 0, 0, 0}, stageNo(0), stageLength(0.0f), playWord(0), phaseChanges(0),
      phaseChangeStage{0, 0}, startSePending(0), setupPending(0), newStageAllowed(0), scrollSettled(0),
      crops(nullptr), scenes{}, laneMarks{0, 0, 0, 0}, effectPackage{}, effectTrunk{}
{
    ParamReset();
}

CPedalGame10::~CPedalGame10()
{
    Clear();
}

void CPedalGame10::ParamReset()
{
    PedalDrop(tovin);
    PedalDrop(tovina);
    // The previous segment stays until the next set-up replaces it.
    PedalDrop(curStage);
    PedalDrop(nextStage);
    PedalDrop(camera);
    for (auto& e : endScene)
        PedalDrop(e);
    for (auto& e : endSceneArray)
        PedalDrop(e);

    stageNo = 2;
    stageLength = PEDALGAME10_STAGE_LENGTH;
    phaseChanges = 0;
    phaseChangeStage[0] = 3;
    phaseChangeStage[1] = 5;
    for (int32_t& w : stageChange)
        w = 0;
    playWord = 0;
    for (int32_t& w : laneMarks)
        w = 0;
    startSePending = 1;
    setupPending = 1;
    newStageAllowed = 1;
    scrollSettled = 0;
    // Clear has freed these already; only the pointers are forgotten.
    crops = nullptr;
    for (auto& s : scenes)
        s = nullptr;
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        effectPackage[i] = nullptr;
        effectTrunk[i] = nullptr;
    }

    // Mode 2 uses the second row, and modes 0 and 1 share the first. At level 7 that makes 28
    // hearts for two players and 45 for one. For any other mode or level the target keeps the
    // value it had.
    const int column = playerMode == 2 ? 1 : (playerMode == 0 || playerMode == 1) ? 0 : -1;
    if (column >= 0 && level >= 0 && level < 16)
        heartTarget = s_heartTarget[column][level];
}

void PedalGame10_FogOff()
{
    // Does nothing if the manager, the layer or its attribute is absent, so Clear can call it
    // during teardown.
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN)) {
            env->_stackAttribute();
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->_setControl(~static_cast<uint32_t>(HY_ATTR_FOG), 0);
        }
    }
}

void CPedalGame10::Clear()
{
    // The fog that the play switched on goes off for what is queued next.
    PedalGame10_FogOff();
    // Goes through the whole id block, whether or not an effect is playing under each id.
    for (int id = PEDALGAME10_FX_FIRST; id <= PEDALGAME10_FX_LAST; id++)
        PedalKillEffect(id);
    for (auto& s : scenes)
        PedalDelete(s);
    PedalDelete(crops);
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        PedalDelete(effectTrunk[i]);
        PedalDelete(effectPackage[i]);
    }
}

// ---------------------------------------------------------------------------
// The heroes

namespace {

// Both heroes face along the course at 1.5 times their size.
template <class T>
T* newHero(int model, int motion, float z)
{
    KfRotationNNGL r;
    r.Set(0, -0x4000, 0);
    r.reserved = 0;
    T* hero = new T(model, motion, KfVectorPoint(-100.0f, 17.0f, z), r, KfVectorPoint(1.5f, 1.5f, 1.5f));
    hero->shadow = PedalDuplicateObject3D(RACE10_BANK, RACE10_SHADOW_MODEL);
    return hero;
}

}  // namespace

// The start places are the two middle lanes of PlayerRebornPosSet: lane 1 is -56.25 + 37.5 =
// -18.75 and lane 2 is 18.75. A hero outside the mode is not created here.
void CPedalGame10::Player_init(signed char mode)
{
    if (mode == 0 || mode == 2) {
        tovin = newHero<CTovin>(P10_MODEL_TOVIN, P10_MOTION_TOVIN_FIRST, -18.75f);
        tovin->playerNo = 1;
    }
    if (mode == 1 || mode == 2) {
        tovina = newHero<CTovina>(P10_MODEL_TOVINA, P10_MOTION_TOVINA_FIRST, 18.75f);
        tovina->playerNo = 2;
    }
}

void CPedalGame10::InputControl()
{
    CPlayerRole* heroes[2] = {tovin.Get(), tovina.Get()};
    for (int p = 0; p < 2; p++) {
        if (!PedalPress(p) || !heroes[p])
            continue;
        // The press is dropped, not kept for later, so the player has to press again once the
        // scroll is over. A hero that is not on a bank may still jump during a scroll.
        if (IsScrolling() && heroes[p]->status == P10_ON_BANK)
            continue;
        heroes[p]->Get_Jump_Order();
    }
}

void CPedalGame10::ClearPlayerInfo()
{
    if (tovin)
        tovin->contact[0].standing = 0;
    if (tovina)
        tovina->contact[0].standing = 0;
}

void CPedalGame10::__out_of_cam_collision()
{
    for (CPlayerRole* hero : {static_cast<CPlayerRole*>(tovin.Get()), static_cast<CPlayerRole*>(tovina.Get())}) {
        if (!hero)
            continue;
        // The new height of -10 fails the test for y above 0, so the hero is not moved again in
        // the next frame. The collision info is reset because it belongs to the place the hero has
        // just left.
        if (hero->position.x < -145.0f && hero->position.y > 0.0f && hero->action != P10_ACT_WALK) {
            KfVectorNNGL p = hero->position;
            p.x = -145.0f;
            p.y = -10.0f;
            hero->SetPosition(p);
            hero->ResetCollisionInfo();
        }
    }
}

void CPedalGame10::PlayerRebornControl()
{
    if (tovin && tovin->sunk)
        tovin->Reborn();
    if (tovina && tovina->sunk)
        tovina->Reborn();
}

void CPedalGame10::PlayerRebornPosSet(int segmentNumber)
{
    // Segment numbers are clamped to the table's entries, so 9 uses entry 7 and -2 uses entry 0.
    const int entry = segmentNumber >= 7 ? 7 : segmentNumber < 0 ? 0 : segmentNumber;
    const int8_t* lanes = P10_Can_Box_Table_Table[entry][3];
    for (int lane = 0; lane < 4; lane++) {
        const KfVectorNNGL at = KfVectorPoint(-100.0f, 0.0f, -56.25f + 37.5f * static_cast<float>(lane));
        // A 1 marks player 1's lane and a 2 player 2's. If a mark occurs twice the later lane
        // wins, and if it is missing that hero's rebirth place is left unchanged.
        if (lanes[lane] == 1 && tovin)
            tovin->SetRebornPos(at);
        else if (lanes[lane] == 2 && tovina)
            tovina->SetRebornPos(at);
    }
}

namespace {

CMiniGame* newPedalGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame10(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame10_InstallHooks()
{
    // This has to run before mini game 22 can be created through the factory.
    MiniGame_SetFactory(PEDALGAME10_GAME_NO, newPedalGame10);
}
