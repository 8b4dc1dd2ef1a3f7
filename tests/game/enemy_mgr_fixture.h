// The enemy manager over a real camera control and a real player manager
// with both players in play, the manager's links installed for the test and
// put back after it, and an enemy kind of the test's own (no model: its
// node positions are its position raised by the node number) that records
// what the manager asks of it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/enemies/enemy_query.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "tests/game/cam_fixture.h"

namespace enemymgrtest {

inline KfVectorNNGL pt(float x, float y, float z) { return KfVectorPoint(x, y, z); }

inline ::testing::AssertionResult near3(const KfVectorNNGL& v, double x, double y, double z, double tol = 1e-4) {
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << x << ", "
                                         << y << ", " << z << ")";
}

// An ordinary enemy kind: accepts the modes in `accept`, counts its
// messages, answers the screen test from `onScreen`.
class ZakoEnemy : public CEnemyBase {
public:
    ZakoEnemy(MlTask* parent, SEnemyCreateParam* p) : CEnemyBase(parent, p) {}

    std::set<int> accept;
    std::vector<int> entered;
    int onScreen = 1;
    int releaseMsgs = 0;
    std::vector<unsigned> pushDownCancels;
    int pushDownAnswer = 0;
    std::vector<std::vector<int>> messages;

    int mode(int m) {
        entered.push_back(m);
        return accept.count(m) ? 1 : 0;
    }
    int Change_WaitMode() override { return mode(ENEMY_MODE_WAIT); }
    int Change_WalkMode() override { return mode(ENEMY_MODE_WALK); }
    int Change_DeadMode() override { return mode(ENEMY_MODE_DEAD); }
    int Change_EndMode() override { return mode(ENEMY_MODE_END); }
    int IsInScreen(float) override { return onScreen; }
    void ReleaseCatchMsg() override { releaseMsgs++; }
    int PushDownCancelMsg(unsigned attack) override {
        pushDownCancels.push_back(attack);
        return pushDownAnswer;
    }
    int OnEnemyMessage(int message, int value, int third) override {
        messages.push_back({message, value, third});
        return 1;
    }
    // Without a model: node n stands n units above the position.
    void GetNodePos(KfVectorNNGL& out, int node) override {
        GetPos(out);
        out.y += float(node);
    }
    // ... and at a motion frame, the frame further along x.
    void GetNodePosByFrameNo(KfVectorNNGL& out, int node, float frame) override {
        GetNodePos(out, node);
        out.x += frame;
    }
};

// A boss that keeps the manager's boss slot in step with its life.
class TestBoss : public ZakoEnemy {
public:
    TestBoss(MlTask* parent, SEnemyCreateParam* p, CEnemyBase** slot) : ZakoEnemy(parent, p), slot_(slot) {}
    ~TestBoss() override {
        if (slot_ && *slot_ == this) {
            *slot_ = nullptr;
        }
    }
    CEnemyBase** slot_;
};

inline SEnemyCreateParam enemyRecord(int id, KfVectorNNGL pos, int type = 1) {
    SEnemyCreateParam p = {};
    p.id = id;
    p.type = type;
    p.param = -1;  // no state of the boss's table
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    return p;
}

// Every link table the manager's install touches, kept so that the tests
// leave the program's tables as they found them.
struct SavedLinks {
    SavedLinks()
        : cmd(EvtCmd2LinksGet()), evt(EvtLinksGet()), game(GameLinks()), players(PlayerMgrGame),
          base(EnemyMgrLinksGet()), query(EnemyQuery_Get()) {}
    ~SavedLinks() {
        EvtCmd2Links_Install(&cmd);
        EvtLinks_Install(&evt);
        GameLinks_Install(&game);
        PlayerMgrGame = players;
        EnemyMgrLinks_Install(&base);
        EnemyQuery_Set(query);
        EnemyMgrIoLinks_Install(nullptr);
        EnemyMgr_SetBossFactory(nullptr);
    }
    EvtCmd2Links cmd;
    EvtLinks evt;
    GameMgrLinks game;
    const PlayerMgrLinks* players;
    EnemyMgrLinks base;
    CEnemyQuery* query;
};

// The sounds the manager and the enemies played and stopped.
struct SoundLog {
    static SoundLog*& self() {
        static SoundLog* p = nullptr;
        return p;
    }
    struct Start {
        int slot, id;
        float volume;
    };
    std::vector<Start> starts;
    std::vector<int> stops;
    std::vector<int> plays;
};

class EnemyMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        saved_ = new SavedLinks();
        EnemyMgr_InstallHooks();
        SoundLog::self() = &sounds_;
        EnemyMgrIoLinks io = {};
        io.seStart = [](int slot, int id, float volume) { SoundLog::self()->starts.push_back({slot, id, volume}); };
        io.seStop = [](int slot) { SoundLog::self()->stops.push_back(slot); };
        io.sePlay = [](int id, float) { SoundLog::self()->plays.push_back(id); };
        EnemyMgrIoLinks_Install(&io);
        sound_ = CSoundMgr{};
        pSoundMgr = &sound_;

        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        modeCtrl_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = modeCtrl_;
        modeCtrl_->m_CurrentMode = MODE_GAME;
        cam_ = new_CamCtrlMgr(root_);
        KfVectorNNGL p = pt(0, 0, 0), t = pt(0, 0, -50), u = pt(0, 1, 0);
        ASSERT_EQ(cam_->SetFixPosition(&p, &t, &u), 1);
        cam_->Main();
        players_ = new_PlayerMgr(root_);
        for (CPlayer* pl : players_->players) {
            pl->state = PLSTATE_PLAY;
            pl->life = 3;
            pl->damageCooldown = 0.0f;
        }
        ASSERT_EQ(players_->GetNowPlayer(0), 2);
        mgr_ = new_EnemyMgr(root_);
        ASSERT_EQ(pEnemyMgr, mgr_);
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
        EXPECT_EQ(pEnemyMgr, nullptr);
        ModeCtrl = nullptr;
        delete modeCtrl_;
        pSoundMgr = nullptr;
        SoundLog::self() = nullptr;
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        delete saved_;
        camtest::CamTest::TearDown();
        root_ = nullptr;
    }

    // An ordinary enemy in slot `slot` (-1: the first free one).
    ZakoEnemy* zako(int id, KfVectorNNGL pos, int slot = -1) {
        SEnemyCreateParam p = enemyRecord(id, pos);
        ZakoEnemy* e = new ZakoEnemy(mgr_, &p);
        e->m_bCenterIsPos = 1;
        if (slot < 0) {
            for (slot = 0; mgr_->m_pEnemy[slot]; slot++) {
            }
        }
        mgr_->m_pEnemy[slot] = e;
        return e;
    }
    TestBoss* boss(int id, KfVectorNNGL pos = pt(0, 0, -40)) {
        SEnemyCreateParam p = enemyRecord(id, pos, ENEMY_MGR_BOSS_TYPE);
        TestBoss* b = new TestBoss(mgr_, &p, &mgr_->m_pBoss);
        b->m_bCenterIsPos = 1;
        mgr_->m_pBoss = b;
        return b;
    }
    // Deletes the tasks killed so far.
    void cleanUp() { tasks_.ExecCleanUp(); }
    CCamCtrlMgr::CamCtrlWork* cw() { return cam_->currentWork; }

    SavedLinks* saved_ = nullptr;
    SoundLog sounds_;
    CSoundMgr sound_ = {};
    CFrameRateMgr rate_;
    MlTaskSystem modeTasks_;
    CModeCtrl* modeCtrl_ = nullptr;
    CCamCtrlMgr* cam_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    CEnemyMgr* mgr_ = nullptr;
};

}  // namespace enemymgrtest
