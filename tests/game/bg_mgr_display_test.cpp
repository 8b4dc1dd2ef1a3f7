// The background manager on the headless display: one-quad models of known
// colours from a written data bank drawn through the render layers as the
// game sets them up, the main camera looking down -z from 10 units.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_texture.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/graphics/tex_dds_writer.h"

namespace {

constexpr int kWidth = layerdisplay::kLayerWidth, kHeight = layerdisplay::kLayerHeight;
constexpr int kModelBank = 10;    // 0 red, 1 green, 2 blue quads
constexpr int kTexturedBank = 11; // 0: a quad with a one-texture list
constexpr float kHalf = 0.5f;
constexpr float kCameraZ = 10.0f;
constexpr int kReflectLayer = 7;
constexpr uint32_t kOpaqueObject = 1;  // drawn in the opaque pass

// The order must match the chunks written in SetUp. MODELS is their count, 3, and so also the
// first object number past the end of the bank.
enum { RED, GREEN, BLUE, MODELS };

// The quad reaches kHalf from its origin to each side, so it is one unit wide; the pixel checks
// below depend on that size.
std::vector<uint8_t> quadChunk(NNS_RGBA colour)
{
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, kOpaqueObject, true, kHalf, colour));
    return banktest::izChunk("HMDL", f.build());
}

std::vector<uint8_t> textureChunk()
{
    return banktest::izChunk("HTEX", textest::writeDds(textest::rgbaLayout(4, 4)).bytes);
}

class BgDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; this wrapper stops
        // here too, before the camera is used.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
        main->SetPosition(0, 0, kCameraZ);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        banks_.start();
        banks_.write(kModelBank, {{quadChunk({1, 0, 0, 1}), quadChunk({0, 1, 0, 1}), quadChunk({0, 0, 1, 1})}});
        arttest::Banks::load(kModelBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(kModelBank), MODELS);
        // With a scale of 1 each Main call counts as one full step, which keeps the scroll amounts
        // in the tests simple multiples.
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        // The manager and, in one test, a CReflectMgr are created under this task; the fixture
        // deletes root_ and neither of them by itself.
        root_ = new MlTask(&tasks_);
        mgr_ = new_BgMgr(root_);
    }
    // Mostly undoes SetUp backwards: the tasks go while the frame rate and the banks still exist,
    // and the base fixture goes last. The global rate pointer is cleared because it points at a
    // member of this fixture.
    void TearDown() override
    {
        // Entries a test queued without rendering go with the frame.
        HySystemEndFrame();
        delete root_;
        pFrameRateMgr = nullptr;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    static HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    // The object entries the manager queued into a layer in one Draw.
    std::vector<HySpkEnvEntry*> drawnInto(int n)
    {
        // Entries left from an earlier Draw lie below this index and are skipped, so the result
        // holds what this one call added. The entries stay queued, so a following render() shows
        // them.
        const int before = layer(n)->GetEntryCount();
        mgr_->Draw();
        std::vector<HySpkEnvEntry*> entries;
        for (int i = before; i < layer(n)->GetEntryCount(); i++)
            entries.push_back(layer(n)->GetEntry(i));
        return entries;
    }
    // The screen pixel (GL coordinates) of a point of the plane z = 0.
    static std::pair<int, int> project(float x, float y)
    {
        HyCamera* c = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
        // The camera's angle counts 65536 to a full turn. Half of it in radians is fovy * 2 * pi /
        // 65536 / 2, hence the single pi.
        const double halfFov = double(c->GetNNFovy()) * M_PI / 65536.0;
        const double t = std::tan(halfFov);
        // At distance kCameraZ the view reaches kCameraZ * t up and down, and that times the
        // aspect sideways, so nx and ny run from -1 to 1 across the screen.
        const double nx = x / (kCameraZ * t * c->GetNNAspect());
        const double ny = y / (kCameraZ * t);
        // Maps -1 to 1 onto 0 to the screen size, with y counted upwards. The origin lands on the
        // centre pixel, while a point on the right edge gives kWidth, one past the last column.
        return {int(std::lround((nx + 1.0) * 0.5 * kWidth)), int(std::lround((ny + 1.0) * 0.5 * kHeight))};
    }
    layerdisplay::Rgb at(float x, float y)
    {
        const auto p = project(x, y);
        return pixel(p.first, p.second);
    }
    // Draw just queues entries; the pixels read by at() show them after this call, so the order is
    // drawnInto(), render(), at().
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // Returns 1 on success, not a record number. rotZ counts 65536 to a turn, and u and v are the
    // texture scroll per step.
    int add(int model, float x, float y, int rotZ = 0, float u = 0.0f, float v = 0.0f)
    {
        KfVectorNNGL p = KfVectorPoint(x, y, 0.0f);
        KfRotationNNGL r;
        r.Set(0, 0, rotZ);
        return BgMgr_AddBgModel(kModelBank, model, &p, &r, u, v);
    }

    arttest::Banks banks_;
    CFrameRateMgr rate_;
    MlTask* root_ = nullptr;
    CBgMgr* mgr_ = nullptr;
};

const layerdisplay::Rgb kBlack = {0, 0, 0}, kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255};

TEST_F(BgDisplayTest, MainPassRecordsDrawTheirColourAtTheirPlaceAndTurnOnLayerFive)
{
    ASSERT_EQ(add(RED, 2.0f, 0.0f), 1);
    ASSERT_EQ(add(BLUE, -2.0f, 1.0f, 8192), 1);  // an eighth of a turn about z: a diamond
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    // AddModelRecord lets the test choose the pass; it signals success by a value of 0 or more,
    // unlike BgMgr_AddBgModel with its 1.
    ASSERT_GE(mgr_->AddModelRecord(kModelBank, GREEN, BG_PASS_REFLECT, &origin, nullptr, 0.0f, 0.0f), 0);
    ASSERT_EQ(BgMgr_AddBgModel(kModelBank, MODELS, nullptr, nullptr, 0.0f, 0.0f), 1) << "past the bank's objects";

    const std::vector<HySpkEnvEntry*> entries = drawnInto(ENV_LAYER_MAIN);
    EXPECT_EQ(entries.size(), 2u) << "the reflection-only and the out-of-range records are not drawn";
    // Records fill in the order they were added, so the fourth one is at index 3. An object number
    // past the bank is skipped when drawing but does not free the record.
    EXPECT_EQ(mgr_->m_Model[3].use, 1) << "the out-of-range record stays in use";
    render();

    EXPECT_EQ(at(2.0f, 0.0f), kRed);
    // The square reaches 0.5 from its centre: an offset of 0.4 on both axes is inside, and 0.75
    // along x is outside.
    EXPECT_EQ(at(2.0f + 0.8f * kHalf, 0.8f * kHalf), kRed) << "the square's corner";
    EXPECT_EQ(at(2.0f + 1.5f * kHalf, 0.0f), kBlack);
    EXPECT_EQ(at(-2.0f, 1.0f), kBlue);
    // Turned by an eighth, the half-diagonal 0.5 * sqrt(2) = 0.707 lies along x, so 0.6 is covered
    // where an unturned square would end at 0.5. The point (0.4, 0.4) is out, because its sum 0.8
    // exceeds 0.707.
    EXPECT_EQ(at(-2.0f + 1.2f * kHalf, 1.0f), kBlue) << "the diamond reaches further along x";
    EXPECT_EQ(at(-2.0f + 0.8f * kHalf, 1.0f + 0.8f * kHalf), kBlack) << "and not into the corner";
    EXPECT_EQ(at(0.0f, 0.0f), kBlack) << "the reflection-only record stays out of the main pass";
}

TEST_F(BgDisplayTest, ReflectionPlanesShowingBackgroundsGetTheReflectionRecords)
{
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    ASSERT_GE(mgr_->AddModelRecord(kModelBank, GREEN, BG_PASS_REFLECT, &origin, nullptr, 0.0f, 0.0f), 0);
    // A record for the main pass alone; the count of 1 below shows that it stays out of the
    // reflection layer.
    ASSERT_EQ(add(RED, 2.0f, 0.0f), 1);
    CReflectMgr* reflect = new CReflectMgr(root_);
    CReflectMgr::REFLECT_WORK& w = reflect->work[1];
    w.active = 1;
    w.follow = 1;
    w.layer = kReflectLayer;
    struct Case {
        uint32_t mask;
        size_t entries;
    };
    // The plane stays active in both cases and the mask alone changes: with the background flag it
    // gets the green record, with other bits set it gets nothing.
    for (const Case c : {Case{BG_REFLECT_FLAG, 1u}, Case{1u | 4u, 0u}}) {
        SCOPED_TRACE(c.mask);
        w.mask = c.mask;
        const std::vector<HySpkEnvEntry*> entries = drawnInto(kReflectLayer);
        ASSERT_EQ(entries.size(), c.entries);
    }
    w.active = 0;
}

TEST_F(BgDisplayTest, ModelsDrawWithTheManagersSortGroupAndBiasAndTheEntryValuesComeBack)
{
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    // Start values that differ from the manager's 300 and -2, so both the change during the draw
    // and the return to the old values can be seen.
    a->m_sortPriority = 50;
    a->m_lodBias = 0.25f;
    a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 1;
    mgr_->m_ModelSortGroup = 300;
    ASSERT_EQ(add(RED, 0.0f, 0.0f), 1);
    ASSERT_EQ(add(GREEN, 1.0f, 0.0f), 1);

    const std::vector<HySpkEnvEntry*> entries = drawnInto(ENV_LAYER_MAIN);
    ASSERT_EQ(entries.size(), 2u);
    // Checks both entries, so the settings must hold for the second model as well as for the
    // first.
    for (HySpkEnvEntry* e : entries) {
        EXPECT_EQ(e->attribute->m_sortPriority, 300);
        EXPECT_EQ(e->attribute->m_lodBias, -2.0f);
        EXPECT_EQ(e->attribute->m_depthWriteOff[0], 1);
        EXPECT_EQ(e->attribute->m_depthWriteOff[2], 1);
    }
    // Fetched again after the draw, since the layer's current attribute need not be the same
    // object as before.
    HyAttribute* after = env->GetCurrentAttribute();
    EXPECT_EQ(after->m_sortPriority, 50);
    EXPECT_EQ(after->m_lodBias, 0.25f);
    // The layer's depth-write switches are left alone (see DrawProc).
    EXPECT_EQ(after->m_depthWriteOff[0], 1);
    EXPECT_EQ(after->m_depthWriteOff[2], 1);
    HySystemEndFrame();
}

TEST_F(BgDisplayTest, CrossFadeHidesTheOldSceneAndKeepsWhatWasAddedSince)
{
    ASSERT_EQ(add(RED, 2.0f, 0.0f), 1);
    // Splits the records by time: red was added before the fade and is hidden from now on, green
    // comes after it and is drawn.
    ASSERT_EQ(BgMgr_StartCrossFade(), 1);
    ASSERT_EQ(add(GREEN, -2.0f, 0.0f), 1);
    EXPECT_EQ(drawnInto(ENV_LAYER_MAIN).size(), 1u);
    render();
    EXPECT_EQ(at(2.0f, 0.0f), kBlack);
    EXPECT_EQ(at(-2.0f, 0.0f), kGreen);

    ASSERT_EQ(BgMgr_FinishCrossFade(), 1);
    // Finishing frees the old record and leaves the new one at index 1; records are not moved down
    // to close the gap.
    EXPECT_EQ(mgr_->m_Model[0].use, 0);
    EXPECT_EQ(mgr_->m_Model[1].use, 1);
    const std::vector<HySpkEnvEntry*> after = drawnInto(ENV_LAYER_MAIN);
    ASSERT_EQ(after.size(), 1u) << "the new scene's model is still drawn";
    // Element 12 of the matrix is the x shift, and -2 is where green was placed, so the remaining
    // entry is the new model.
    EXPECT_FLOAT_EQ(after[0]->GetWorldMatrix()->m[12], -2.0f);
}

TEST_F(BgDisplayTest, ScrollingRecordsObjectsCarryTheSharedOffset)
{
    ASSERT_EQ(add(RED, 0.0f, 0.0f, 0, 0.1f, 0.2f), 1);
    ASSERT_EQ(add(GREEN, 0.0f, 0.0f), 1);
    // A scrolling record whose object number, 6, is past the bank: Main has to pass over it
    // without touching an object, and the record stays in use.
    ASSERT_EQ(BgMgr_AddBgModel(kModelBank, MODELS + 3, nullptr, nullptr, 0.1f, 0.2f), 1);
    // Two steps at scale 1 add up to 2 * 0.1 = 0.2 for u and 2 * 0.2 = 0.4 for v. No Draw follows,
    // so Main itself has to put the offsets into the objects.
    mgr_->Main();
    mgr_->Main();
    const HyObject3DDrawState& red = DataMgr_GetObject3D(kModelBank, RED)->GetDrawState();
    const HyObject3DDrawState& green = DataMgr_GetObject3D(kModelBank, GREEN)->GetDrawState();
    // The same offset goes to every UV layer of the object. It sits in the bank object's draw
    // state, not in the record.
    for (int i = 0; i < HY_OBJECT3D_UV_LAYERS; i++) {
        EXPECT_FLOAT_EQ(red.uOffset[i], 0.2f);
        EXPECT_FLOAT_EQ(red.vOffset[i], 0.4f);
        EXPECT_EQ(green.uOffset[i], 0.0f) << "not scrolling";
    }
    EXPECT_EQ(mgr_->m_Model[2].use, 1);
}

TEST_F(BgDisplayTest, TheTextureSwapHappensAlsoWithEveryRecordInUse)
{
    banks_.write(kTexturedBank, {{textureChunk(), quadChunk({1, 1, 1, 1}), textest::tableChunk({0})}});
    arttest::Banks::load(kTexturedBank);
    ASSERT_NE(DataMgr_GetObject3D(kTexturedBank, 0)->GetDrawState().texture, nullptr);
    ASSERT_EQ(g_EnvMgr->SetRenderTex(4, 64, 64, 0), 1);
    HyTextureSurface* picture = g_EnvMgr->m_pColorTex[4];
    ASSERT_NE(picture, nullptr);
    // Takes every record, so the call below finds no free one for its model.
    for (int i = 0; i < BG_MODEL_NUM; i++)
        ASSERT_EQ(add(RED, 0.0f, 0.0f), 1);
    HyTexture* list = DataMgr_GetObject3D(kTexturedBank, 0)->GetDrawState().texture;
    // Makes sure the list does not show the render texture yet, or the check after the swap would
    // prove nothing.
    ASSERT_NE(list->_getTextureUnit(0), picture->GetUnit());
    // Still returns 1 with no record free, and the list changes at once, without a Main or Draw.
    // The 4 is the render texture slot set up above.
    EXPECT_EQ(mgr_->AddChangeTexBgModel(kTexturedBank, 0, 0, 4, nullptr, nullptr, 0.0f, 0.0f), 1);
    EXPECT_EQ(list->_getTextureUnit(0), picture->GetUnit());
    EnvMgr_ClearRenderTex(4);
}

}  // namespace
