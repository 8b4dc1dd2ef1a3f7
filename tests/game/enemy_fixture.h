// Test data and set-up of the enemies: bank 324 written here (motions of
// known root travel, then eight models whose model 7, the one every enemy
// type uses, is a chain of a chosen number of nodes), a small enemy kind
// whose mode entries accept a chosen set of modes and whose state entries
// record their calls, and a task tree that runs the enemies frame by frame
// with the frame-time scale in the test's hands.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_base.h"
#include "graphics/hy_env.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"
#include "toolkit/task/ml_task.h"

namespace enemytest {

const int kBank = 324;
const int kType = 33;
const int kModel = 7;

// The chain: node 0 the top (drawing a small quad), node 1 the root at
// (0, kRootY, 0), every further node kLink above its parent.
const float kRootY = 10.0f;
const float kLink = 1.0f;
const int kChainNodes = 34;

// Motions of the bank, by entry index, over frames 0 to kMotionEnd.
enum : int {
    MOTION_WALK = 0,    // root z from 0 to kMotionEnd: (0, 0, 1) a frame
    MOTION_RAISED = 1,  // root held at y kRaisedY
    MOTION_IDLE = 2,    // the rest pose
    MOTION_COUNT = 3,
};
const float kMotionEnd = 30.0f;
const float kRaisedY = 16.0f;

inline std::vector<uint8_t> chainModelChunk(int nodes) {
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> specs;
    specs.push_back({-1, {0, 0, 0}, {0, 0, 0}, one});
    for (int i = 1; i < nodes; i++) {
        const NNS_VEC3 t = i == 1 ? NNS_VEC3{0, kRootY, 0} : NNS_VEC3{0, kLink, 0};
        specs.push_back({i - 1, t, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, specs, 0, true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// Bank 324: the motions, then models 0 to 7; model 7 has `nodes` nodes and
// models 0 to 6 are chains of 2 to 8 nodes (told apart by their size).
inline banktest::BankLists enemyBank(int nodes) {
    using motiontest::Channel;
    std::vector<std::vector<uint8_t>> list;
    list.push_back(motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, 0.0f}, {kMotionEnd, kMotionEnd}}}},
                                           0.0f, kMotionEnd));
    list.push_back(motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{0.0f, kRaisedY}, {kMotionEnd, kRaisedY}}}},
                                           0.0f, kMotionEnd));
    list.push_back(motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{0.0f, kRootY}, {kMotionEnd, kRootY}}}},
                                           0.0f, kMotionEnd));
    for (int m = 0; m < kModel; m++) {
        list.push_back(chainModelChunk(m + 2));
    }
    list.push_back(chainModelChunk(nodes));
    return {list};
}

inline KfVectorNNGL point(float x, float y, float z) { return KfVectorPoint(x, y, z); }

inline ::testing::AssertionResult near3(const KfVectorNNGL& v, double x, double y, double z, double tol = 1e-3) {
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << x << ", "
                                         << y << ", " << z << ")";
}

// A creation record: type 33 at a position, first state 0, no delays.
inline SEnemyCreateRideParam record(uint32_t flags = 0, KfVectorNNGL pos = point(0, 0, 0), int yaw = 0,
                                    int type = kType) {
    SEnemyCreateRideParam p = {};
    p.base.id = 5;
    p.base.type = type;
    p.base.param = ST1BOSS_WAIT;
    p.base.word3 = int32_t(flags);
    p.base.pos[0] = pos.x;
    p.base.pos[1] = pos.y;
    p.base.pos[2] = pos.z;
    p.base.rot[1] = yaw;
    p.mountId = -1;
    p.mountPoint = 0;
    return p;
}

inline void setWordFloat(int32_t* word, float f) { std::memcpy(word, &f, sizeof f); }

// An enemy kind whose mode entries accept the modes in `accept` and whose
// state entries log "Init n", "Exec n", "Exit n"; an Exec can be told to
// request a state once.
class TestEnemy : public CEnemyBase {
public:
    TestEnemy(MlTask* parent, SEnemyCreateRideParam* param) : CEnemyBase(parent, param) {}

    std::set<int> accept;
    std::vector<int> entered;  // modes whose entry ran
    std::vector<std::string> calls;
    int requestInExec = -1;  // state requested from the next Exec, at level 4
    int execModeSeen = -1;   // m_iMode / m_iPrevMode seen by the last entry
    int execPrevModeSeen = -1;

    int mode(int m) {
        entered.push_back(m);
        execModeSeen = m_iMode;
        execPrevModeSeen = m_iPrevMode;
        return accept.count(m) ? 1 : 0;
    }
    void state(const char* what, int s) {
        calls.push_back(std::string(what) + " " + std::to_string(s));
        if (std::string(what) == "Exec" && requestInExec >= 0) {
            SetState(requestInExec, STATE_LEVEL_MGR_ENEMY);
            requestInExec = -1;
        }
    }

    int Change_WaitMode() override { return mode(0); }
    int Change_WalkMode() override { return mode(1); }
    int Change_AttackMode() override { return mode(5); }
    int Change_DamageMode() override { return mode(6); }
    int Change_DominoMode() override { return mode(13); }
    int Change_DeadMode() override { return mode(14); }
    int Change_EndMode() override { return mode(17); }

    void ST1BOSS_WAIT_Init() override { state("Init", 0); }
    void ST1BOSS_WAIT_Exec() override { state("Exec", 0); }
    void ST1BOSS_WAIT_Exit() override { state("Exit", 0); }
    void ST1BOSS_PRESTART_Init() override { state("Init", 1); }
    void ST1BOSS_PRESTART_Exec() override { state("Exec", 1); }
    void ST1BOSS_PRESTART_Exit() override { state("Exit", 1); }
    void ST1BOSS_AREA01_Init() override { state("Init", 2); }
    void ST1BOSS_AREA01_Exec() override { state("Exec", 2); }
    void ST1BOSS_AREA01_Exit() override { state("Exit", 2); }
};

// Bank 324 loaded on the program's GL context, a task tree whose root holds
// the enemies, the frame-time scale at 1 and the pause cleared. The bank's
// model 7 gets the node count of nodes().
class EnemyTestBase : public banktest::BankDisplayTestBase {
protected:
    struct Root : MlTask {
        explicit Root(MlTaskSystem* s) : MlTask(s) {}
    };

    virtual int nodes() const { return kChainNodes; }

    void SetUp() override {
        banktest::BankDisplayTestBase::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        writeBank(kBank, enemyBank(nodes()));
        load(kBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(kBank), kModel + 1);
        ASSERT_EQ(CDataManager::GetDataNum(kBank), MOTION_COUNT + kModel + 1);
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        root_ = new Root(&tasks_);
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
        EnemyMgrLinks_Install(nullptr);
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        _hy_env_current = nullptr;
        banktest::BankDisplayTestBase::TearDown();
    }

    TestEnemy* create(SEnemyCreateRideParam p) { return new TestEnemy(root_, &p); }
    TestEnemy* create(uint32_t flags = 0, KfVectorNNGL pos = point(0, 0, 0), int yaw = 0) {
        return create(record(flags, pos, yaw));
    }

    // One frame of the tree: Pre, Main (with MainOut), Draw, Post, clean-up.
    void frame() {
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            frame();
        }
    }
    // Whether the enemy is still a task of the tree.
    bool alive(const MlTask* enemy) const {
        for (MlTask* t = root_->GetFirstChild(); t; t = t->GetNextSibling()) {
            if (t == enemy) {
                return true;
            }
        }
        return false;
    }

    CFrameRateMgr rate_;
    MlTaskSystem tasks_;
    Root* root_ = nullptr;
};

}  // namespace enemytest
