// The ranking screen on the render layers of the headless display: bank 160
// with test models and a camera motion, bank 161 with the rows. Its own
// light manager lights the background with the two parallel lights; the
// background objects 0, 1 and 2 are drawn into the scene layer (object 3
// never), the scrolled texture follows the screen, and the camera plays the
// motion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/render/light_mgr.h"
#include "game/screens/ranking.h"
#include "graphics/hy_light.h"
#include "graphics/hy_object3d.h"
#include "system/iz_fileserver.h"
#include "tests/common/bank_builder.h"
#include "tests/common/test_env.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

// A model of one quad drawn by its root node.
std::vector<uint8_t> modelChunk(NNS_RGBA colour)
{
    hytest::ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    // The node's parent index is -1, so the quad hangs from no other node; the colour is what
    // tells the four test models apart.
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, 0, true, 4.0f, colour));
    return banktest::izChunk("HMDL", f.build());
}

// SetUp writes both banks to a temporary directory before a test creates the screen, so the
// screen's own requests go through the real file server, job manager and data manager. The tests
// then drive the task by hand, calling Pre, Main and Draw themselves.
class RankingDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on without a display.
        if (HasFatalFailure())
            return;
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        // The "data+" device is mapped to the temporary directory, which is where the banks below
        // are written.
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        // At scale 1 one Main call counts as one whole frame, which the scroll value expected
        // after three frames relies on. The global points into the fixture, so TearDown has to
        // clear it.
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;

        bankbuild::BankBuilder cse;
        cse.scene(RANKING_ENTRY_HEADING, uitest::spriteScene(3, {200, 200, 200, 200, 200, 200}));
        cse.scene(RANKING_ENTRY_PAIR_ROW, uitest::digitScene(26, 0, 1, 31));
        cse.scene(RANKING_ENTRY_SOLO_ROW, uitest::digitScene(18, 0, 1, 31));
        cse.crops(RANKING_ENTRY_CROPS, {uitest::pictureCrops()});
        cse.scene(RANKING_ENTRY_TEXTURE, bankbuild::placeholderScene());
        uitest::writeBuiltBank(dir_, RANKING_BANK_CSE, cse);
        // The camera motion comes first in the archive and the four models follow it; the drawing
        // test looks the models up as objects 0 to 3.
        const std::vector<uint8_t> bank160 = banktest::archive(
            {{camtest::motionImage({100, 0, 40, 5, 50, 0, 0, 0}), modelChunk({1, 0, 0, 1}), modelChunk({0, 1, 0, 1}),
              modelChunk({0, 0, 1, 1}), modelChunk({1, 1, 0, 1})}});
        // The file name comes from the bank table, so the file stays in step with the table if the
        // entry is renamed.
        dir_.write(std::string(DataBankTypeTable[RANKING_BANK_3D].name) + ".bnk", bank160.data(), bank160.size());
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        // The task tree goes first, while the managers are still up, and the banks are freed and
        // flushed before the data and job managers finish. TearDown also runs after a failed
        // SetUp, hence the check on the job manager; deleting a null root_ does nothing.
        delete root_;
        pFrameRateMgr = nullptr;
        if (g_pJobMgr) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
        }
        DataMgr_Finish();
        JobMgr_Finish();
        IzFileServerFinish();
        LayerDisplayTest::TearDown();
    }

    testenv::TempDir dir_;
    CFrameRateMgr rate_{};
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
};

void expectNear(const KfVectorNNGL& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(RankingDisplayTest, ItsLightManagerLightsTheBackgroundWithTwoParallelLights)
{
    CRanking* rank = static_cast<CRanking*>(new_Ranking(root_, 0));
    ASSERT_NE(pLightMgr, nullptr);
    EXPECT_EQ(static_cast<MlTask*>(pLightMgr)->GetParent(), rank) << "the ranking's own light manager";
    HyEnv* scene = g_EnvMgr->GetEnv(5);
    ASSERT_NE(scene, nullptr);
    struct Want {
        float r, g, b;
        float dx, dy, dz;
    };
    // Colours may exceed 1, and the directions are not unit vectors. The first has length sqrt(4 +
    // 1 + 1) = 2.449, so its unit form is about (-0.816, 0.408, -0.408).
    const Want want[2] = {{2.0f, 1.6f, 1.126f, -2.0f, 1.0f, -1.0f}, {0.5f, 0.48f, 0.32f, 2.5f, 1.0f, 1.0f}};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        HyLight* light = pLightMgr->GetpLight(0, i);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(scene->GetCurrentLightPack()->lights[LIGHT_SET0_SLOT + i], light) << "in the scene layer's slot";
        float r = 0, g = 0, b = 0;
        KfVectorNNGL dir;
        ASSERT_EQ(pLightMgr->GetParallelLight(0, i, &r, &g, &b, &dir), 1);
        EXPECT_NEAR(r, want[i].r, 1e-5f);
        EXPECT_NEAR(g, want[i].g, 1e-5f);
        EXPECT_NEAR(b, want[i].b, 1e-5f);
        const float len = std::sqrt(want[i].dx * want[i].dx + want[i].dy * want[i].dy + want[i].dz * want[i].dz);
        const float dlen = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // Both sides are brought to unit length, so the test fixes the direction and leaves the
        // stored length open. A zero direction has to stop here, before the divisions.
        ASSERT_GT(dlen, 0.0f);
        KfVectorNNGL unit = dir;
        unit.x /= dlen;
        unit.y /= dlen;
        unit.z /= dlen;
        expectNear(unit, want[i].dx / len, want[i].dy / len, want[i].dz / len);
    }
    rank->Kill();
    tasks_.ExecCleanUp();
    EXPECT_EQ(pLightMgr, nullptr) << "it goes with the screen";
}

TEST_F(RankingDisplayTest, DrawsBackgroundObjects012ScrollsObject1AndPlaysTheCameraMotion)
{
    CRanking* rank = static_cast<CRanking*>(new_Ranking(root_, 0));
    // The flush completes the bank requests made so far; Pre then finds the data and the screen
    // can report itself ready.
    g_pJobMgr->Flush();
    rank->Pre();
    ASSERT_TRUE(rank->IsReady());
    for (HyObject3D* o : rank->rankObject)
        ASSERT_NE(o, nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_NE(rank->rankObject[i], DataMgr_GetObject3D(RANKING_BANK_3D, i)) << "copies, not the bank's own";
    HyEnv* scene = g_EnvMgr->GetEnv(5);
    HyEnv* sprites = g_EnvMgr->GetEnv(16);
    for (int f = 0; f < 3; f++) {
        rank->Main();
        // Counts are taken as differences, so entries already in a layer do not matter, and both
        // layers are emptied at the end of each pass.
        const int before = scene->GetEntryCount();
        const int spritesBefore = sprites->GetEntryCount();
        rank->Draw();
        EXPECT_EQ(scene->GetEntryCount() - before, 3) << "objects 0, 1 and 2";
        EXPECT_EQ(sprites->GetEntryCount() - spritesBefore, 11) << "the heading and ten rows";
        // The start values of -1 match neither expected result, so GetUvOffset must have written
        // both. Only u follows the scroll; v stays at 1.
        float u = -1, v = -1;
        rank->rankObject[2]->GetUvOffset(&u, &v);
        EXPECT_FLOAT_EQ(u, rank->uvScroll);
        EXPECT_FLOAT_EQ(v, 1.0f);
        scene->_cleanupEntry();
        sprites->_cleanupEntry();
    }
    // Three Main calls move the scroll down by 3 x 0.0001, which ends at 0.9997. The tolerance is
    // a hundredth of one step, so a missed or doubled step fails.
    EXPECT_NEAR(rank->uvScroll, 1.0f - 0.0003f, 1e-6f) << "0.0001 a frame, wrapped into 0 to 1";
    EXPECT_GT(rank->rankCamera->motion->GetFrame(), 0.0f) << "the camera plays its motion";
    rank->Kill();
    tasks_.ExecCleanUp();
}

}  // namespace
