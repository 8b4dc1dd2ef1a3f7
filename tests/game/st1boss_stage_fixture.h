// The stage-1 boss fight's scene for the stage script and the boss sound:
// camera motions 0 to 44 of bank 239 (motion i ends at frame kCamEnd(i)),
// four raw entries of bank 254 for the boss manager's packages (loaded
// through a stand-in that records which entries each package got), the
// scene's managers made by St1BossCreateMgr plus the effect-player and
// subtitle managers, an article class of the test's own that logs its
// messages and vanishing (also put in the type table under the stage-part
// code the background sets create), and the sounds played through the
// enemy manager's sound links.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/enemies/st1boss_stage.h"
#include "game/gungames/gun01_flag.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/acr_play_mgr.h"
#include "game/stage/article_base.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/bg_set_tbl.h"
#include "tests/game/enemy_mgr_fixture.h"

extern uint64_t _zelk_random_seed_int;

namespace st1test {

constexpr int kCamBank = ST1BOSS_CAM_BANK;
constexpr int kPackBank = ST1BOSS_PACKAGE_BANK;
constexpr int kCamMotions = 45;
constexpr int kStagePartType = 9;  // the article code of the sets' stage parts
constexpr float kSeg = 355.5356f;
constexpr float kSegLong = 401.4931f;
// Last frame of camera motion i.
constexpr float kCamEnd(int i) { return 1000.0f + float(i); }

// Everything that reaches the test articles, in order: "msg id m" and
// "vanish id".
struct ArtLog {
    static std::vector<std::string>*& lines() {
        static std::vector<std::string>* p = nullptr;
        return p;
    }
    static void add(const std::string& s) {
        if (lines()) {
            lines()->push_back(s);
        }
    }
};

class LogArticle : public CArticleBase {
public:
    LogArticle(MlTask* parent, const SArticleCreateParam* p, CArticleBase** slot) : CArticleBase(parent, p, slot) {}
    void Message(int msg, int) override { ArtLog::add("msg " + std::to_string(m_ScriptID) + " " + std::to_string(msg)); }
    void Vanish() override {
        ArtLog::add("vanish " + std::to_string(m_ScriptID));
        CArticleBase::Vanish();
    }
    void Draw() override {}
};

inline CArticleBase* makeLogArticle(MlTask* parent, const SArticleCreateParam* p, CArticleBase** slot) {
    return new LogArticle(parent, p, slot);
}

// Which bank entries each package load got, as "data resources".
struct LoadLog {
    static std::vector<std::pair<IzChunk*, IzChunk*>>& loads() {
        static std::vector<std::pair<IzChunk*, IzChunk*>> v;
        return v;
    }
};

inline int recordLoad(CAvpVizovezo*, IzChunk* data, IzChunk* resources) {
    LoadLog::loads().push_back({data, resources});
    return 1;
}

class St1StageTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        saved_ = new enemymgrtest::SavedLinks();
        savedBg_ = BgMgrLinksGet();
        savedAcr_ = AcrTaskLinksGet();
        savedType_ = ArticleMgr_RegisterType(kStagePartType, makeLogArticle);
        EnemyMgr_InstallHooks();
        St1BossStage_InstallHooks();
        enemymgrtest::SoundLog::self() = &sounds_;
        EnemyMgrIoLinks io = {};
        io.seStop = [](int slot) { enemymgrtest::SoundLog::self()->stops.push_back(slot); };
        io.sePlay = [](int id, float) { enemymgrtest::SoundLog::self()->plays.push_back(id); };
        io.loadPackage = recordLoad;
        EnemyMgrIoLinks_Install(&io);
        LoadLog::loads().clear();
        ArtLog::lines() = &arts_;
        pSoundMgr = &sound_;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        modeCtrl_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = modeCtrl_;
        modeCtrl_->m_CurrentMode = MODE_GAME;
        g_SuccessFlag_Gun01 = 0;
        _zelk_random_seed_int = 12345;

        banktest::BankLists cams(1);
        for (int i = 0; i < kCamMotions; i++) {
            cams[0].push_back(camtest::motionImage({kCamEnd(i), 0, 10, 1, 5, 0, 1, 0}));
        }
        writeBank(kCamBank, cams);
        // Effect data in entries 0 and 1, their resources in 2 and 3.
        writeBank(kPackBank, {{banktest::rawChunk("ABDA", 16, 0x10), banktest::rawChunk("ABDA", 16, 0x11),
                               banktest::rawChunk("ABRS", 16, 0x12), banktest::rawChunk("ABRS", 16, 0x13)}});
        load(kCamBank);
        load(kPackBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kCamBank), 1);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kPackBank), 1);

        St1BossCreateMgr(root_);
        new_AcrPlayMgr(root_);
        new_SubTitleMgr(root_);
        ASSERT_NE(pBossMgr, nullptr);
        ASSERT_NE(pCamCtrlMgr, nullptr);
        ASSERT_NE(pBgMgr, nullptr);
        ASSERT_NE(pArticleMgr, nullptr);
        ASSERT_NE(pAcrPlayMgr, nullptr);
        ASSERT_NE(pSubTitleMgr, nullptr);
    }
    void TearDown() override {
        if (pEnemyMgr) {
            pEnemyMgr->m_pBoss = nullptr;
        }
        delete root_;
        root_ = nullptr;
        EXPECT_EQ(pBossMgr, nullptr);
        for (auto& e : CBgColliMgr::ms_pList) {
            delete e.second;
        }
        CBgColliMgr::ms_pList.clear();
        AddBgList.Clear();
        ArtLog::lines() = nullptr;
        ArticleMgr_RegisterType(kStagePartType, savedType_);
        g_SuccessFlag_Gun01 = 0;
        ModeCtrl = nullptr;
        delete modeCtrl_;
        pSoundMgr = nullptr;
        enemymgrtest::SoundLog::self() = nullptr;
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        BossMgr_SetStageFactory(nullptr);
        BgMgrLinks_Install(&savedBg_);
        AcrTaskLinks_Install(&savedAcr_);
        delete saved_;
        camtest::CamTest::TearDown();
    }

    // One frame of the tree: Pre, Main, Draw, Post, clean-up.
    void frame() {
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
    }
    // Starts the script and runs its first frame.
    CBossStage_St1a* start() {
        BossMgr_StartBossStage(BOSS_STAGE_ST1);
        CBossStage_St1a* s = stage();
        if (s) {
            frame();
        }
        return s;
    }
    CBossStage_St1a* stage() { return static_cast<CBossStage_St1a*>(BossMgr_GetStage()); }
    // The camera motion's frame, set at once as the script does.
    void camFrame(float f) { pCamCtrlMgr->SetCamMotionFrame(f, 0, 10.0f); }
    CCamCtrlMgr::CamCtrlWork* cw() { return pCamCtrlMgr->currentWork; }
    // Runs frames in which the script sees the camera motion at frame f
    // (the event script, earlier in the tree, steps the camera motion by one
    // frame before the script runs) until the script leaves its step (at most
    // `limit` frames); the step reached.
    int runAt(float f, int limit = 3) {
        CBossStage_St1a* s = stage();
        const int from = s->m_iStep;
        for (int i = 0; i < limit && s->m_iStep == from; i++) {
            camFrame(f - 1.0f);
            frame();
            if (s->m_iStep == from) {
                EXPECT_FLOAT_EQ(CamCtrlMgr_GetCamMotionFrame(), f) << "the frame the script saw";
            }
        }
        return s->m_iStep;
    }
    // Puts the script into an INIT step with the given loop counters and
    // runs that frame.
    void enterStep(int step) {
        CBossStage_St1a* s = stage();
        s->m_iReqStep = step;
        frame();
    }
    // An article of the test's class with a script id, in the first free slot.
    void article(int id) {
        const int slot = pArticleMgr->FindFreeSlot();
        ASSERT_GE(slot, 0);
        SArticleCreateParam p = {};
        p.id = id;
        p.type = kStagePartType;
        p.param13 = -1;
        p.param14 = -1;
        pArticleMgr->m_Slot[slot] = new LogArticle(pArticleMgr, &p, &pArticleMgr->m_Slot[slot]);
    }
    int articles(int id) const {
        int n = 0;
        for (CArticleBase* a : pArticleMgr->m_Slot) {
            n += a && !a->IsKilled() && a->GetScriptID() == id ? 1 : 0;
        }
        return n;
    }
    // An effect player with a script id (kind with nothing to play).
    void effectPlayer(int id) {
        SAcrPlayCreateParam p = {};
        p.id = id;
        p.kind = 99;
        p.loop = 1;
        ASSERT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
    }
    // A boss in the enemy manager's boss slot with hp hit points.
    void bossWithHp(float hp) {
        SEnemyCreateParam p = enemymgrtest::enemyRecord(9, enemymgrtest::pt(0, 0, -40), ENEMY_MGR_BOSS_TYPE);
        enemymgrtest::ZakoEnemy* b = new enemymgrtest::ZakoEnemy(pEnemyMgr, &p);
        b->m_fHp = hp;
        pEnemyMgr->m_pBoss = b;
    }

    enemymgrtest::SavedLinks* saved_ = nullptr;
    BgMgrLinks savedBg_ = {};
    AcrTaskLinks savedAcr_ = {};
    ArticleCreateFunc savedType_ = nullptr;
    enemymgrtest::SoundLog sounds_;
    std::vector<std::string> arts_;
    CSoundMgr sound_ = {};
    CFrameRateMgr rate_;
    MlTaskSystem modeTasks_;
    CModeCtrl* modeCtrl_ = nullptr;
};

}  // namespace st1test
