// The street photo game's tests: bank 78 (still motions, camera motions of
// known length, car motions, collision meshes, flat models and zombie
// models whose node 31 stands at a known height) and bank 352 (the crowd
// motions), written with the bank builder; the game made by the game
// manager over the gun-game fixture, with camera 5, render layers, a light
// and a fog manager, and test scripts given in place of the built-in one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/game/gun_aim.h"
#include "tests/game/gungame_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"

namespace g10test {

const float kSceneEnd = 200.0f;   // camera motions 45 to 47
const float kCarEnd = 300.0f;     // car motions 108 to 111
const float kZombieEnd = 40.0f;   // motions of bank 352
const float kNodeHeight = 10.0f;  // node 31 of the zombie models above their root
const int kFirstObject = 112;     // entry of object 0 of bank 78
const int kObjects = 52;

const float kWallZ = 10.0f;         // the wall panel of mesh 28

const NNS_RGBA kZombieColour = {0, 1, 0, 1};
const NNS_RGBA kFlatColour = {0.2f, 0.2f, 0.2f, 1};

// A wall panel at z = `z` from x x0 to x1 and y y0 to y1, facing +z.
inline std::vector<uint8_t> wallMesh(float z, float x0 = -50, float x1 = 50, float y0 = 0, float y1 = 50)
{
    bgmesh::Mesh mesh;
    mesh.objects.push_back({{bgmesh::triangles(
        1, bgmesh::quad({x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}),
        {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z}, std::fabs(x1 - x0) + std::fabs(y1 - y0))}});
    std::vector<uint8_t> c = bgmesh::block(mesh);
    std::memcpy(c.data(), "HBCL", 4);
    return c;
}

inline std::vector<uint8_t> imageBytes(const ackw::Image& image)
{
    std::vector<uint8_t> bytes(image.bytes);
    std::memcpy(bytes.data(), image.words.data(), image.bytes);
    return bytes;
}

// Bank 78: effect packages at 2/16 and 3/17 (the photo effects), camera
// motions at 45 to 47, car motions at 108 to 111, meshes at 28, 32 and 35,
// still motions elsewhere, then objects 0 to 51.
inline bankbuild::BankBuilder streetBank()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i < kFirstObject; i++) {
        if (i >= 45 && i <= 47)
            b.raw(i, ggtest::cameraMotion(kSceneEnd, 0, 20, 100, 0, 0, 0));
        else if (i >= 108 && i <= 111)
            b.raw(i, ggtest::stillMotion(5.0f * float(i - 107), kCarEnd));
        else if (i == 28)
            b.raw(i, wallMesh(kWallZ, 8, 14, -8, -4));
        else if (i == 2 || i == 3)
            b.effect(i, imageBytes(ackw::WriteABDA(ackw::SampleEffect())));
        else if (i == 16 || i == 17)
            b.effect(i, imageBytes(ackw::WriteABRS(ackw::Package{})), "ABRS");
        else if (i == 32 || i == 35)
            b.raw(i, wallMesh(-5000.0f - float(i)));
        else
            b.raw(i, ggtest::stillMotion(0.0f, 30.0f));
    }
    std::vector<KfVectorNNGL> nodes(31, KfVectorPoint(0, 1, 0));
    nodes[30] = KfVectorPoint(0, kNodeHeight, 0);
    for (int o = 0; o < kObjects; o++) {
        const bool zombie = o >= 44;
        b.raw(kFirstObject + o, zombie ? ggtest::nodeModel(nodes, kZombieColour, 1.0f)
                                       : ggtest::nodeModel({}, kFlatColour, 0.5f));
    }
    return b;
}

inline bankbuild::BankBuilder crowdBank()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i <= 248; i++)
        b.raw(i, ggtest::stillMotion(0.0f, kZombieEnd));
    return b;
}

class PhotoGameTest : public gunaim::AimTest<ggtest::GunGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN10_BANK, streetBank());
        writeBuilt(GUN10_MOTION_BANK, crowdBank());
        if (!g_EnvMgr) {
            EnvMgrInit();
            ownEnv_ = true;
        }
        ASSERT_NE(g_EnvMgr, nullptr);
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            g_EnvMgr->GetEnv(n)->m_camera = g_CamMgr->GetCamera(n);
            g_EnvMgr->GetEnv(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        ASSERT_NE(new_LightMgr(root), nullptr);
        ASSERT_NE(new_FogMgr(root), nullptr);
        GunGame10_InstallHooks();
    }
    void TearDown() override
    {
        AimTest::TearDown();
        if (ownEnv_) {
            for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
                g_EnvMgr->GetEnv(n)->m_camera = nullptr;
                g_EnvMgr->GetEnv(n)->m_screen = nullptr;
            }
            EnvMgrExit();
        }
        for (auto& entry : CBgColliMgr::ms_pList)
            delete entry.second;
        CBgColliMgr::ms_pList.clear();
    }

    CGunGame10* g() const { return static_cast<CGunGame10*>(current()); }
    CCameraCtrl* cam() const { return g() ? g()->cameraControl.Get() : nullptr; }
    CZombieManager* zm() const { return g() ? g()->zombieManager.Get() : nullptr; }

    // Enters the game with an empty script given in READY and runs it to
    // play (LOOP).
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_TRUE(enterTo(GUN10_GAME_NO, MG_READY, p0, p1));
        ASSERT_NE(dynamic_cast<CGunGame10*>(current()), nullptr);
        script({});
        for (int i = 0; i < 3000 && g()->phase != MG_LOOP; i++)
            step();
        ASSERT_EQ(g()->phase, MG_LOOP);
    }
    // Gives the game a test script from its first line.
    void script(const std::vector<const char*>& lines)
    {
        static const char* const kNoLine[1] = {nullptr};
        lines_ = lines;
        g()->SetScript(lines_.empty() ? kNoLine : lines_.data(), int(lines_.size()));
        g()->scriptLine = 0;
        g()->frameLabel = GUN10_LABEL_RUN;
    }
    // One frame (the game's drawing runs the camera control).
    void step() { frame(); }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    // Runs one statement straight through the interpreter.
    void run(const char* line)
    {
        script({line});
        g()->AnalyScript();
    }
    int soundCount(int id) const { return calls.count(id); }
    float camFrame() const { return cam() && cam()->motion ? cam()->motion->GetFrame() : -1.0f; }

    std::vector<const char*> lines_;
    bool ownEnv_ = false;
};

}  // namespace g10test
