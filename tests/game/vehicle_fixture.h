// Test data and set-up of the vehicles: banks 280, 281 and 289 holding small
// two-node models, motions that move node 0 or node 1 by one unit a frame
// along a known axis, a stage effect package of twelve trunks and one-wall
// collision meshes; the article manager with the vehicle classes installed,
// the background and attack collision managers and the player manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/stage/vehicle.h"
#include "tests/game/article_fixture.h"
#include "tests/game/bg_mesh_writer.h"

namespace vehicletest {

// Every motion runs over frames 0 to 60 and moves its node one unit a frame.
const float kMotionEnd = 60.0f;
const int kPathEntry = 20;     // a path motion of bank 289
const int kNoMotionEntry = 21;  // an entry of bank 289 that holds no motion
const int kEffects = 12;

// Node 0 the root, node 1 its child at the origin; node 0 draws a quad.
inline std::vector<uint8_t> model() { return arttest::walkerModelChunk(); }

inline std::vector<uint8_t> motion(uint32_t type, int node, float end = kMotionEnd)
{
    return motiontest::motionChunk({{type, node, {{0.0f, 0.0f}, {end, end}}}}, 0.0f, end);
}

// A wall across z at the local origin: x -5 to 5, y 0 to 10, material 7.
inline std::vector<uint8_t> wallMesh()
{
    bgmesh::Mesh mesh;
    mesh.objects.push_back({{bgmesh::triangles(
        7, bgmesh::quad({-5, 0, 0}, {-5, 10, 0}, {5, 0, 0}, {5, 10, 0}), {0, 5, 0}, 20)}});
    std::vector<uint8_t> c = bgmesh::block(mesh);
    std::memcpy(c.data(), "HBCL", 4);
    return c;
}

inline std::vector<std::vector<uint8_t>> entries(int n)
{
    return std::vector<std::vector<uint8_t>>(size_t(n), banktest::rawChunk("ZZZZ"));
}

// Bank 280: the lead model (object 0) at entry 0, the departure motion (node
// 0 along +x) at entry 6.
inline banktest::BankLists bank280()
{
    std::vector<std::vector<uint8_t>> e = entries(7);
    e[0] = model();
    e[TRAIN01_DEPART_MOTION] = motion(NNE_SMOTTYPE_TRANSLATION_X, 0);
    return {e};
}

// Bank 281: mesh 6, objects 0 to 59 (56 and 59 the cars) from entry 7 on,
// the motion of type 33 (node 1 along +y) at entry 85.
inline banktest::BankLists bank281()
{
    std::vector<std::vector<uint8_t>> e = entries(TRAIN02_MOTION + 1);
    e[TRAIN01_BG_MESH] = wallMesh();
    for (int i = 0; i < 60; i++)
        e[size_t(7 + i)] = model();
    e[TRAIN02_MOTION] = motion(NNE_SMOTTYPE_TRANSLATION_Y, 1);
    return {e};
}

// Bank 289: meshes 1 to 6, objects 0 to 8 at entries 7 to 15; the path
// (node 1 along +x), running (along +y), extra (along +z) and break motions
// (frames 0 to 10) at the entries the vehicles read.
inline banktest::BankLists bank289(bool breakMotions = true)
{
    std::vector<std::vector<uint8_t>> e = entries(CAR_EXTRA_MOTION_B + 1);
    for (int i = 1; i <= 6; i++)
        e[size_t(i)] = wallMesh();
    for (int i = 0; i < 9; i++)
        e[size_t(7 + i)] = model();
    e[kPathEntry] = motion(NNE_SMOTTYPE_TRANSLATION_X, 1);
    e[CAR_RUN_MOTION] = motion(NNE_SMOTTYPE_TRANSLATION_Y, 1);
    for (int m : {CAR_EXTRA_MOTION_LOOP, CAR_EXTRA_MOTION_A, CAR_EXTRA_MOTION_B})
        e[size_t(m)] = motion(NNE_SMOTTYPE_TRANSLATION_Z, 1);
    if (breakMotions) {
        e[CAR_BREAK_MOTION_GLASS] = motion(NNE_SMOTTYPE_TRANSLATION_Z, 1, 10.0f);
        e[CAR_BREAK_MOTION_TRAILER] = motion(NNE_SMOTTYPE_TRANSLATION_Z, 1, 10.0f);
    } else {
        // The break entries lie past the bank's end.
        e.resize(CAR_BREAK_MOTION_GLASS);
    }
    return {e};
}

// Twelve trunks told apart by their numbers once started.
inline banktest::BankLists effectBank()
{
    ackw::Effect effect;
    for (int i = 0; i < kEffects; i++) {
        ackw::Trunk t;
        t.optionParam = i;
        effect.trunks.push_back(t);
    }
    return {{arttest::imageBytes(ackw::WriteABDA(effect)), arttest::effectResources()}};
}

// A vehicle record: type, class parameter A, model (bank, object).
inline SArticleCreateParam vehicleRecord(int type, int variant = 0, int bank = VEHICLE_BANK_STAGE03, int model = 0,
                                         int id = 300)
{
    SArticleCreateParam p = arttest::record(id, type);
    p.param2 = variant;
    p.param13 = bank;
    p.param14 = model;
    return p;
}

// The vehicle classes in the type table (earlier creators put back), the
// collision managers, the player manager, frame-time scale 1 and no pause.
class VehicleWorld {
public:
    VehicleWorld()
    {
        for (int i = 0; i < 5; i++)
            saved_[i] = ArticleMgr_GetTypeCreator(kTypes[i]);
        Vehicle_InstallHooks();
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        bg = new_BgColliMgr(world.root);
        atk = new_AttackColliMgr(world.root);
        players = new_PlayerMgr(world.root);
    }
    ~VehicleWorld()
    {
        ArticleMgr_KillArticleAll();
        world.cleanUp();
        g_CPauseMgr.Init();
        pFrameRateMgr = savedRate_;
        for (int i = 0; i < 5; i++)
            ArticleMgr_RegisterType(kTypes[i], saved_[i]);
    }

    template <class T>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = world.mgr->FindFreeSlot();
        if (slot < 0 || world.create(p) != 1)
            return nullptr;
        return dynamic_cast<T*>(world.mgr->m_Slot[slot]);
    }
    void pause(bool on) { g_CPauseMgr.levels[g_CPauseMgr.depth] = on ? 1 : 0; }

    arttest::World world;
    CBgColliMgr* bg = nullptr;
    CAttackColliMgr* atk = nullptr;
    CPlayerMgr* players = nullptr;

private:
    static constexpr int kTypes[5] = {ARTICLE_TYPE_TRAIN01, ARTICLE_TYPE_TRAIN02, ARTICLE_TYPE_CAR01,
                                      ARTICLE_TYPE_TRAILER01, ARTICLE_TYPE_PLAYERCAR01};
    ArticleCreateFunc saved_[5] = {};
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
};

}  // namespace vehicletest
