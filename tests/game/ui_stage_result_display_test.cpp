// The 3-D stage result on the render layers: bank 113 written with the bank
// builder (nineteen models of the model writer, node motions of known
// lengths, a camera motion and two effect packages), the interface task and
// the effect-player manager run frame by frame, and what layer 5 received
// read back: the sixteen model copies with their motions and frames, and
// the two effect players' trunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/hud/ui_stage_result.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_object3d.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_display_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

using namespace uitest;

constexpr int kResultBank = 113;
// Object numbers (the bank's n-th model) and motion entries of the 16 copies.
constexpr int kObject[16] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 16, 17, 18, 10, 8, 12, 11};
constexpr int kMotion[14] = {28, 29, 30, 31, 32, 33, 34, 35, 41, 43, 44, 45, 38, 36};
constexpr int kModels = 19;
constexpr int kFirstModelEntry = 8;
constexpr int kCameraEntry = 7;

// Motion entry e runs from its start to 2 x (e - 20): 16 to 50 frames;
// entry 36 starts at frame 4.
float motionEnd(int entry) { return float(2 * (entry - 20)); }
float motionStart(int entry) { return entry == 36 ? 4.0f : 0.0f; }

class StageResultDisplayTest : public GameUIDisplayTest {
protected:
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        // The effect tests' essence, primitive and momentum servers.
        ASSERT_EQ(server_->AttachSpangle(ackt::MakePrimitive, ackt::Kind8), 1);
        SpkEraseDefaultEssenceServer();
        essences_ = std::make_unique<SpkEssenceServer>();
        ASSERT_EQ(essences_->AttachEssence(ackt::MakeTest, ackt::IdTest), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_.get()), 1);
        moms_ = std::make_unique<AckMomServer>();
        savedAcv_ = g_AcvMgr;
        acv_.pMomServer = moms_.get();
        g_AcvMgr = &acv_;
        players_ = new_AcrPlayMgr(new MlTask(&uiTasks_));

        bankbuild::BankBuilder b;
        b.raw(0, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1))));
        b.raw(1, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1))));
        b.raw(3, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        b.raw(4, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        b.raw(kCameraEntry, camtest::motionImage({200.0f, 0.0f, 200.0f, 5.0f, 50.0f, 0.0f, 0.0f, 0.0f}));
        for (int k = 0; k < kModels; k++)
            b.raw(kFirstModelEntry + k, motiontest::modelChunk(0.25f + 0.05f * float(k)));
        for (int e : kMotion)
            b.raw(e, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{motionStart(e), 0.0f},
                                                                               {motionEnd(e), 10.0f}}}},
                                             motionStart(e), motionEnd(e)));
        writeAndLoad(kResultBank, b);
        ASSERT_EQ(CDataManager::GetObject3DNum(kResultBank), kModels);
        for (int i = 0; i < 16; i++)
            objectOf_[DataMgr_GetObject3D(kResultBank, kObject[i])->GetDrawState().model] = i;
    }
    void TearDown() override
    {
        // The players and the interface go before the servers they use.
        uiTasks_.KillAllTask();
        uiTasks_.ExecCleanUp();
        HySystemEndFrame();
        g_AcvMgr = savedAcv_;
        moms_.reset();
        SpkEraseDefaultEssenceServer();
        essences_.reset();
        pFrameRateMgr = nullptr;
        GameUIDisplayTest::TearDown();
    }

    // What one draw of the tasks queued in layer 5.
    struct Layer5 {
        std::vector<HyObject3DDrawState> models;  // by copy, in draw order
        std::vector<const AckTrunk*> trunks;
    };
    Layer5 frame()
    {
        uiTasks_.ExecPre();
        uiTasks_.ExecMain();
        HyEnv* env = g_EnvMgr->GetEnv(5);
        const int before = env->GetEntryCount();
        uiTasks_.ExecDraw();
        Layer5 out;
        for (int i = before; i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            if (e->data == nullptr)
                continue;
            if (e->drawFunc == &_hyEntryDrawModel)
                out.models.push_back(static_cast<const HyEnvEntryModel*>(e->data)->state);
            else if (e->drawFunc == nullptr)
                out.trunks.push_back(*static_cast<AckTrunk* const*>(e->data));
        }
        HySystemEndFrame();
        uiTasks_.ExecPost();
        uiTasks_.ExecCleanUp();
        return out;
    }
    // The copy a drawn model state belongs to (-1: none of them).
    int objectOf(const HyObject3DDrawState& s) const
    {
        auto it = objectOf_.find(s.model);
        return it == objectOf_.end() ? -1 : it->second;
    }
    static HyMotion* motionAt(int entry) { return static_cast<HyMotion*>(DataMgr_GetData(kResultBank, entry)); }
    // The expected frame of copy i after n steps of `scale`.
    static float frameAfter(int i, int n, float scale)
    {
        const float start = motionStart(kMotion[i]), end = motionEnd(kMotion[i]);
        float f = start;
        for (int k = 0; k < n && f < end; k++)
            f += scale;
        return f;
    }
    static void play(int id, int layer)
    {
        SAcrPlayCreateParam p{};
        p.id = id;
        p.kind = ACR_KIND_PACKAGE;
        p.bank = kResultBank;
        p.packageEntry = 0;
        p.resourceEntry = 3;
        p.layer = layer;
        p.loop = 1;
        ASSERT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
    }

    CFrameRateMgr rate_{};
    std::unique_ptr<SpkEssenceServer> essences_;
    std::unique_ptr<AckMomServer> moms_;
    CAcvMgr acv_{};
    CAcvMgr* savedAcv_ = nullptr;
    CAcrPlayMgr* players_ = nullptr;
    std::map<const HyModel*, int> objectOf_;
};

TEST_F(StageResultDisplayTest, SixteenCopiesAndTheTwoEffectsAreDrawnInLayer5)
{
    // Players of the two ids left over from elsewhere, in another layer.
    play(10016, 3);
    play(10017, 3);
    CAcrPlayBase* old16 = players_->Find(10016);
    CAcrPlayBase* old17 = players_->Find(10017);
    ASSERT_NE(old16, nullptr);
    ASSERT_NE(old17, nullptr);

    ui_->CreateStageResult();
    ASSERT_EQ(ui_->stageResultShown, 1);
    EXPECT_TRUE(old16->IsKilled());
    EXPECT_TRUE(old17->IsKilled());
    struct Want {
        int id, package, resources;
    };
    for (const Want& w : {Want{10016, 1, 4}, Want{10017, 0, 3}}) {
        SCOPED_TRACE(w.id);
        CAcrPlayBase* p = players_->Find(w.id);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p, w.id == 10016 ? old16 : old17);
        EXPECT_EQ(p->param.bank, kResultBank);
        EXPECT_EQ(p->param.packageEntry, w.package);
        EXPECT_EQ(p->param.resourceEntry, w.resources);
        EXPECT_EQ(p->param.layer, 5);
        EXPECT_EQ(p->param.loop, 0);
        ASSERT_NE(p->package, nullptr) << "the package was loaded from the bank";
    }

    const Layer5 drawn = frame();
    ASSERT_EQ(drawn.models.size(), 16u);
    std::vector<int> order;
    for (const HyObject3DDrawState& s : drawn.models)
        order.push_back(objectOf(s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    for (int i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        if (i < 14) {
            EXPECT_EQ(drawn.models[size_t(i)].motion, motionAt(kMotion[i]));
            EXPECT_FLOAT_EQ(drawn.models[size_t(i)].frame, frameAfter(i, 1, 1.0f));
        } else {
            EXPECT_EQ(drawn.models[size_t(i)].motion, nullptr) << "drawn without motion";
        }
        // Copies, not the bank's own objects.
        EXPECT_NE(ui_->resultObjects[i], DataMgr_GetObject3D(kResultBank, kObject[i]));
    }
    // Both effect players queue their trunks in layer 5.
    const AckTrunk* t16 = players_->Find(10016)->package->trunks[0];
    const AckTrunk* t17 = players_->Find(10017)->package->trunks[0];
    EXPECT_EQ(std::count(drawn.trunks.begin(), drawn.trunks.end(), t16), 1);
    EXPECT_EQ(std::count(drawn.trunks.begin(), drawn.trunks.end(), t17), 1);
    // Layer 5 is camera 5's, which the result sets up.
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->m_camera, g_CamMgr->GetCamera(5));
    EXPECT_EQ(g_CamMgr->GetCamera(5)->GetNNFovy(), 8191);
}

TEST_F(StageResultDisplayTest, MotionsAdvanceByTheFrameTimeScaleAndHoldAtTheirEnds)
{
    rate_.frameScale = 2.0f;
    ui_->CreateStageResult();
    for (int i = 0; i < 14; i++)
        EXPECT_FLOAT_EQ(ui_->resultFrames[i], motionStart(kMotion[i])) << i;
    // 20 frames of 2: the motions of 16 to 40 frames end on the way and
    // hold, those of 42 to 50 are still running at 40.
    Layer5 drawn;
    for (int n = 1; n <= 20; n++)
        drawn = frame();
    ASSERT_EQ(drawn.models.size(), 16u);
    for (int i = 0; i < 14; i++) {
        SCOPED_TRACE(i);
        const float want = frameAfter(i, 20, 2.0f);
        EXPECT_FLOAT_EQ(drawn.models[size_t(i)].frame, want);
        EXPECT_FLOAT_EQ(ui_->resultFrames[i], want);
    }
    EXPECT_FLOAT_EQ(drawn.models[0].frame, 16.0f) << "object 0's motion ends at 16 and holds";
    EXPECT_FLOAT_EQ(drawn.models[13].frame, 32.0f) << "object 13 started at 4 and ends at 32";
    EXPECT_FLOAT_EQ(drawn.models[8].frame, 40.0f) << "object 8's motion (42 frames) still runs";
    EXPECT_FLOAT_EQ(drawn.models[11].frame, 40.0f) << "object 11's motion (50 frames) still runs";

    // The game manager's take-down: nothing more in layer 5 from the result.
    GameLinks_Install(nullptr);
    gamemgr_link::freeStageResult();
    GameLinks_Install(nullptr);
    EXPECT_TRUE(frame().models.empty());
}

}  // namespace
