// The zombie-door game's tests: banks 80 and 316 as they write them (a hand
// model whose node 1 the hold motion moves, zombie models with node 1 at a
// known offset, door and stage models of known colours, motions of known
// lengths, effect packages, the marker's scene and crops) and the game made
// by the game manager over the gun-game fixture.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "game/app/data_mgr.h"
#include "game/gungames/zombie_door21/gun_game21.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/gungame_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"

namespace g21test {

// Motion lengths.
const float kDoorEnd = 60.0f;      // 54 closing, 55 opening
const float kComeOutEnd = 40.0f;   // hand 34
const float kWithdrawEnd = 40.0f;  // hand 35
const float kHoldEnd = 10.0f;      // hand 37
const float kThrowEnd = 20.0f;     // hand 38
const float kPoseEnd = 30.0f;      // hands 36 and 39
const float kWalkEnd = 80.0f;      // zombies 44, 49, 51
const float kGrabbedEnd = 50.0f;   // zombies 40, 45, 50
const float kKnockEnd = 60.0f;     // zombies 43, 48, 52
const float kBlendEnd = 12.0f;     // hit blends 41, 42, 46, 47, 56, 57
const float kHoldOffsetZ = 4.0f;   // hand node 1's z under the come-out motion
// Zombie models' node 1.
const KfVectorNNGL kZombieNode = KfVectorPoint(2.0f, 5.0f, 1.0f);
// Colours of the display tests.
const NNS_RGBA kDoorColour = {0, 1, 0, 1};
const NNS_RGBA kDarkColour = {0.05f, 0.05f, 0.05f, 1};
// Objects 0 to 9 follow the 58 data entries.
const int kFirstModelEntry = 58;
// The camera's eye.
const KfVectorNNGL kEye = KfVectorPoint(0.0f, 90.0f, 240.0f);

inline float EndOf(int entry)
{
    static const std::map<int, float> ends = {
        {54, kDoorEnd},     {55, kDoorEnd},    {34, kComeOutEnd}, {35, kWithdrawEnd}, {37, kHoldEnd},
        {38, kThrowEnd},    {36, kPoseEnd},    {39, kPoseEnd},    {44, kWalkEnd},     {49, kWalkEnd},
        {51, kWalkEnd},     {40, kGrabbedEnd}, {45, kGrabbedEnd}, {50, kGrabbedEnd},  {43, kKnockEnd},
        {48, kKnockEnd},    {52, kKnockEnd},   {41, kBlendEnd},   {42, kBlendEnd},    {46, kBlendEnd},
        {47, kBlendEnd},    {56, kBlendEnd},   {57, kBlendEnd}};
    const auto it = ends.find(entry);
    return it == ends.end() ? 30.0f : it->second;
}

inline bool IsPackage(int e) { return e == 0 || e == 1 || e == 4 || e == 9 || e == 10; }
inline bool IsResource(int e) { return e == 12 || e == 13 || e == 16 || e == 21 || e == 22; }

// Bank 80; `entries` limits the data entries written (a short bank).
inline bankbuild::BankBuilder doorBank(int entries = kFirstModelEntry)
{
    bankbuild::BankBuilder b;
    for (int e = 0; e < entries && e < kFirstModelEntry; e++) {
        if (IsPackage(e))
            b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000.0f))));
        else if (IsResource(e))
            b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        else if (e == 34)
            b.raw(e, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, kHoldOffsetZ},
                                                                                {kComeOutEnd, kHoldOffsetZ}}}},
                                             0.0f, kComeOutEnd));
        else
            b.raw(e, ggtest::stillMotion(0.0f, EndOf(e)));
    }
    if (entries < kFirstModelEntry)
        return b;
    for (int o = 0; o < 10; o++) {
        std::vector<KfVectorNNGL> nodes = {KfVectorPoint(0.0f, 0.0f, 0.0f)};
        if (o == 7 || o == 8 || o == 9)
            nodes = {kZombieNode};
        const bool door = o == 1;
        b.raw(kFirstModelEntry + o, ggtest::nodeModel(nodes, door ? kDoorColour : kDarkColour, door ? 17.0f : 0.01f));
    }
    return b;
}

inline bankbuild::BankBuilder markerBank(bool texture = false)
{
    bankbuild::BankBuilder b;
    b.scene(0, uitest::spriteScene(1, {60}));
    b.crops(1, {uitest::pictureCrops()});
    if (texture)
        b.texture(2, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b;
}

inline KfVectorNNGL DoorCentre(int i)
{
    const KfVectorNNGL& d = CGunGame21::m_DoorPos[i];
    return KfVectorPoint(d.x, d.y + 13.2f, d.z);
}

class ZombieDoorTest : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN21_BANK, doorBank());
        writeBuilt(GUN21_MARKER_BANK, markerBank());
        GunGame21_InstallHooks();
    }
    CGunGame21* g() const { return dynamic_cast<CGunGame21*>(current()); }
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(enterToLoop(GUN21_GAME_NO, p0, p1));
        ASSERT_NE(g(), nullptr);
    }
    // Closes every door and puts every hand in, with no zombie or bomb
    // about and the schedules used up.
    void quiet()
    {
        CGunGame21* game = g();
        for (int i = 0; i < GUN21_DOOR_NUM; i++) {
            game->doorStates[i] = 0;
            game->handStates[i] = 0;
            game->ChangeHandMotion(i, HAND_COME_OUT, 0);
            game->ChangeDoorMotion(i, GUN21_BANK, 55);
            game->catchCounts[i] = 0;
        }
        for (SZombieRec& z : game->zombies)
            z.state = 1;
        for (SZombieRec& b : game->bombs)
            b.state = 1;
        game->zombieRow = game->bombRow = GUN21_TBL_ROWS;
    }
    // A walking zombie of the type in slot j at x on the floor.
    void putZombie(int j, int type, float x, int floor, int angle = GUN21_ANGLE_LEFT)
    {
        CGunGame21* game = g();
        game->zombies[j] = {2, 0, floor, angle, type, ZOMBIE_WALK, type == 1 ? 0.5f : 1.8f};
        game->ChangeZombieMotion(j, EZombieType(type), ZOMBIE_WALK);
        game->zombiePositions[j] = KfVectorPoint(x, float(floor) * 41.5f, 6.0f);
        game->knocked[j] = 0;
    }
    // Shoots door i open (player p) from the camera's eye.
    void shootDoor(int i, int p = 0)
    {
        aimAt(p, kEye, DoorCentre(i));
        shoot(p);
    }
};

}  // namespace g21test
