// Test set-up of the background manager: data banks written with the
// chunk-archive writer (collision meshes under the stage-1 boss part bank the
// sets use, an effect package of quiet trunks), the background collision
// manager and the background manager under a task tree of the test's own,
// with the frame-time scale and the pause in the test's hands.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/stage/bg_mgr.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/game/effect_bank_fixture.h"
#include "toolkit/task/ml_task.h"

namespace bgtest {

const int kPartBank = 254;    // "stage01_zboss01": the sets' collision meshes and stage parts
const int kEffectBank = 12;   // effect package at entries 0 and 1
const int kFloorEntry = 5;    // the floor mesh of the stage-1 boss blocks
const int kFirstBlockEntry = 29;  // 29 to 32: the block meshes
const int kPartEntries = 33;
const int kEffectTrunks = 3;
const float kTrunkLife = 3.0f;
const int kCollisionMaterial = 1;
const eColOrder kCollisionOrder = eColOrder(0);

// A square of side 2 * half in the plane y = height, facing up.
inline std::vector<uint8_t> floorMesh(float height, float half)
{
    bgmesh::Mesh mesh;
    mesh.spheres = false;
    mesh.objects.push_back({{bgmesh::triangles(
        kCollisionMaterial, bgmesh::quad({-half, height, -half}, {-half, height, half}, {half, height, -half},
                                         {half, height, half}))}});
    return bgmesh::block(mesh);
}

// The part bank: the floor (y 0) at entry 5, block meshes at entries 29 to
// 32 at heights 1 to 4, placeholders elsewhere.
inline banktest::BankLists partBank()
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 0; i < kPartEntries; i++) {
        if (i == kFloorEntry)
            chunks.push_back(floorMesh(0.0f, 10.0f));
        else if (i >= kFirstBlockEntry && i < kFirstBlockEntry + 4)
            chunks.push_back(floorMesh(float(i - kFirstBlockEntry + 1), 5.0f));
        else
            chunks.push_back(banktest::rawChunk("ZZZZ"));
    }
    return {chunks};
}

class BgMgrTest : public effbank::EffectBankTest {
protected:
    void SetUp() override
    {
        effbank::EffectBankTest::SetUp();
        if (HasFatalFailure())
            return;
        banktest::BankTestBase::writeBank(kPartBank, partBank());
        load(kPartBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kPartBank), 1);
        bankbuild::BankBuilder effect;
        putEffect(effect, 0, 1, effbank::trunksEffect(kEffectTrunks, kTrunkLife), effbank::virtualPackage({}));
        writeBank(kEffectBank, effect);
        load(kEffectBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kEffectBank), 1);
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        AddBgList.Clear();
        root_ = new MlTask(&tasks_);
        colli_ = new_BgColliMgr(root_);
        mgr_ = new_BgMgr(root_);
        ASSERT_EQ(pBgMgr, mgr_);
    }
    void TearDown() override
    {
        delete root_;
        EXPECT_EQ(pBgMgr, nullptr) << "the destructor forgets the manager";
        AddBgList.Clear();
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        effbank::EffectBankTest::TearDown();
    }

    // One frame of the manager's steps.
    void frame()
    {
        mgr_->Main();
        mgr_->Post();
    }
    static void pause()
    {
        g_CPauseMgr.RequestToggle();
        g_CPauseMgr.Main();
        ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
    }
    int used() const
    {
        int n = 0;
        for (const CBgMgr::BgModelData& r : mgr_->m_Model)
            n += r.use;
        return n;
    }
    int trunks() const
    {
        int n = 0;
        for (const CBgMgr::BgTrunkData& t : mgr_->m_Trunk)
            n += t.trunk != nullptr;
        return n;
    }
    void loadPackage() { ASSERT_EQ(mgr_->SetVodozuviData(kEffectBank, 0, 1), 1); }
    // A downward line test at (x, z) from y 10; the contact height or -1000.
    static float groundAt(float x, float z)
    {
        IzCollisionLine line = {KfVectorPoint(x, 10.0f, z), KfVectorDirection(0.0f, -20.0f, 0.0f)};
        if (!CBgColliMgr::CheckCollision(&line, 0, kCollisionOrder, 0))
            return -1000.0f;
        return sPosInter.y;
    }

    CFrameRateMgr rate_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CBgColliMgr* colli_ = nullptr;
    CBgMgr* mgr_ = nullptr;
};

}  // namespace bgtest
