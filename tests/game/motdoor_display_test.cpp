// Motion and morph doors on the headless display: a blue leaf drawn by the
// door model's node 0, moved along x by the motion door's opening motion or
// by the morph door's morph target, seen by the main camera from 10 units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
// The door fixtures come before the display fixture: X11's headers define
// names the collision headers use.
#include "tests/game/motdoor_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace motdoortest;

constexpr int kWidth = layerdisplay::kLayerWidth, kHeight = layerdisplay::kLayerHeight;
constexpr int kMainCamera = 5;

// The opening motion of a closed kind-26 door (bank 239 entry 87) carries
// node 0 from x 0 to kTravel over frames 0 to kOpenEnd.
const float kTravel = 3.0f;
const float kOpenEnd = 40.0f;
// The morph door of kind 2 (bank 251): its morph motion raises the weight
// of one target from 0 to 1 over frames 0 to kMorphEnd; the target moves
// the quad kShift along x.
const float kMorphEnd = 40.0f;
const float kShift = 3.0f;

banktest::BankLists openingBank()
{
    std::vector<std::vector<uint8_t>> items(88, banktest::rawChunk("ZZZZ"));
    items[87] = motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{0.0f, 0.0f}, {kOpenEnd, kTravel}}}}, 0.0f,
                                        kOpenEnd);
    return {items};
}

banktest::BankLists morphBank()
{
    return {{banktest::rawChunk("ZZZZ"),
             motiontest::morphMotionChunk({{NNE_SMOTTYPE_MORPH_WEIGHT, 0, {{0.0f, 0.0f}, {kMorphEnd, 1.0f}}}}, 0.0f,
                                          kMorphEnd),
             banktest::rawChunk("ZZZZ"), banktest::izChunk("HMRT", hytest::morphTargetFile(1, kShift))}};
}

class MotDoorDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(kMainCamera);
        main->SetPosition(0, 0, 10);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(doortest::kDoorModelBank, banktest::BankLists{{arttest::quadModelChunk()}});
        banks_.write(239, openingBank());
        banks_.write(MMTDOOR_BANK_F, morphBank());
        for (int bank : {doortest::kDoorModelBank, 239, int(MMTDOOR_BANK_F)})
            arttest::Banks::load(bank);
        ASSERT_EQ(CDataManager::GetObject3DNum(doortest::kDoorModelBank), 1);
        w_ = std::make_unique<doortest::DoorWorld>();
        types_ = std::make_unique<MoreDoorTypes>();
    }
    void TearDown() override
    {
        w_.reset();
        types_.reset();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    template <class T>
    T* door(int type, int kind, int state)
    {
        T* d = w_->create<T>(doortest::doorRecord(type, kind, state, 100, doortest::kDoorModel));
        EXPECT_NE(d, nullptr);
        if (d != nullptr) {
            EXPECT_NE(d->GetObj(0), nullptr);
        }
        return d;
    }
    static std::pair<int, int> project(float x, float y, float z)
    {
        return layerdisplay::projectOnCamera(kMainCamera, x, y, z);
    }
    static void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // Renders the frame's layers, ends the frame and returns the centre
    // column of the blue run along the row through the origin (-1 when
    // nothing is blue); with `sample`, whether that pixel was blue.
    float renderLeafCentre(bool* sampleBlue = nullptr, std::pair<int, int> sample = {0, 0})
    {
        render();
        const int row = project(0, 0, 0).second;
        int left = -1, right = -1;
        for (int x = 0; x < kWidth; x++) {
            if (blue(x, row)) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (sampleBlue != nullptr)
            *sampleBlue = blue(sample.first, sample.second);
        HySystemEndFrame();
        return left < 0 ? -1.0f : 0.5f * float(left + right);
    }
    static float column(float x) { return float(project(x, 0, 0).first); }

    arttest::Banks banks_;
    std::unique_ptr<doortest::DoorWorld> w_;
    std::unique_ptr<MoreDoorTypes> types_;
};

TEST_F(MotDoorDisplayTest, TheLeafMovesAcrossASampledPixelAsTheDoorOpensPosedOneFrameBehindMain)
{
    CMOTDOOR00* d = door<CMOTDOOR00>(ARTICLE_TYPE_MOTDOOR00, 26, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->m_Motion, ArticleGetMotion(239, 87));
    const float step = column(kTravel / kOpenEnd) - column(0.0f);
    ASSERT_GT(step, 3.0f) << "one frame of the motion moves the leaf by pixels";
    // The sampled pixel: the leaf's centre while closed.
    const std::pair<int, int> sample = project(0, 0, 0);

    // Closed and still: the leaf stands on the sample.
    bool onSample = false;
    w_->frame();
    d->Draw();
    EXPECT_NEAR(renderLeafCentre(&onSample, sample), column(0.0f), 1.5f);
    EXPECT_TRUE(onSample);
    w_->endFrame();

    d->Message(2, 0);
    ASSERT_EQ(d->GetState(), DOOR_STATE_OPENING);
    for (int k = 1; k <= int(kOpenEnd); k++) {
        w_->frame();  // Pre poses the frame of the last Main, then Main advances
        ASSERT_FLOAT_EQ(d->m_Frame, k < int(kOpenEnd) ? float(k) : kOpenEnd - 1.0f);
        if (k % 8 == 2) {
            SCOPED_TRACE(k);
            d->Draw();
            const float centre = renderLeafCentre();
            EXPECT_NEAR(centre, column(kTravel * float(k - 1) / kOpenEnd), 1.5f) << "drawn at the previous frame";
            EXPECT_GT(std::fabs(centre - column(kTravel * float(k) / kOpenEnd)), step / 2);
        }
        w_->endFrame();
    }
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN);
    // Open: held at max - 1, the leaf has left the sampled pixel.
    w_->frame();
    d->Draw();
    EXPECT_NEAR(renderLeafCentre(&onSample, sample), column(kTravel * (kOpenEnd - 1.0f) / kOpenEnd), 1.5f);
    EXPECT_FALSE(onSample);
    w_->endFrame();
}

TEST_F(MotDoorDisplayTest, TheKind2MorphDoorAdvances1Point2FramesPerFrameAndHoldsBeforeTheMorphsEnd)
{
    CMMTDOOR00* m = door<CMMTDOOR00>(ARTICLE_TYPE_MMTDOOR00, MMTDOOR_KIND_F, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->m_MorphMotion, nullptr);
    ASSERT_NE(m->m_MorphTarget, nullptr);
    ASSERT_EQ(m->GetObj(0)->GetDrawState().morphMotion, m->m_MorphMotion);
    ASSERT_FLOAT_EQ(m->GetObj(0)->GetFrameMorphMotionMax(), kMorphEnd);
    EXPECT_FLOAT_EQ(m->m_Frame, MMTDOOR_START_F);

    // Not started: drawing leaves the frame and the quad where they are.
    m->Draw();
    EXPECT_FLOAT_EQ(m->m_Frame, MMTDOOR_START_F);
    EXPECT_NEAR(renderLeafCentre(), column(kShift * MMTDOOR_START_F / kMorphEnd), 1.5f);

    m->Message(0, 0);
    float frame = MMTDOOR_START_F;
    for (int k = 1; k <= 5; k++) {
        SCOPED_TRACE(k);
        m->Draw();
        frame += 1.2f;
        EXPECT_NEAR(m->m_Frame, frame, 1e-4f);
        // The morph is posed at the frame just reached.
        EXPECT_NEAR(renderLeafCentre(), column(kShift * frame / kMorphEnd), 1.5f);
    }
    // Runs on until it reaches the morph motion's end, then holds one frame
    // before it.
    for (int k = 0; k < 30; k++) {
        m->Draw();
        HySystemEndFrame();  // the frame's entries go unrendered
        ASSERT_LT(m->m_Frame, kMorphEnd);
    }
    EXPECT_FLOAT_EQ(m->m_Frame, kMorphEnd - 1.0f);
    m->Draw();
    EXPECT_FLOAT_EQ(m->m_Frame, kMorphEnd - 1.0f);
    EXPECT_NEAR(renderLeafCentre(), column(kShift * (kMorphEnd - 1.0f) / kMorphEnd), 1.5f);
}

}  // namespace
