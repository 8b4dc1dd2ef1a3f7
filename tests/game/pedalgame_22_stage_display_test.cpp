// The river crossing's drawing on the headless display over bank 134 written
// with flat quads of distinct colours: a segment queues boxes, cans, frogs
// (shifted against their swim direction), hearts with their shadows at
// their supports' height, backgrounds and the duck into layer 5; the
// shadows' attribute turns the alpha 0.7 on, which the rendered pixels
// show over a known background; a reborn hero blinks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/pedalgames/race10/pedal_game10.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/pedalgame22_bank.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/gungame_display_fixture.h"

namespace {

using p22test::copyOfObject;
using p22test::rot;
using p22test::vec;

class RiverDisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(RACE10_BANK, p22test::bank134()));
        main_ = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        ASSERT_NE(main_, nullptr);
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        main_->SetCurrentMatrix(&unit);
        KfRandomSeed(22);
        KfRandomSeedI(22);
    }
    void TearDown() override { finish(nullptr); }

    // A queued model entry: its object, where it stands and its attribute.
    struct Queued {
        const HyModel* model;
        KfVectorNNGL at;
        const HyAttribute* attribute;
    };
    std::vector<Queued> queued(int from = 0) const
    {
        std::vector<Queued> out;
        for (int i = from; i < main_->GetEntryCount(); i++) {
            HySpkEnvEntry* e = main_->GetEntry(i);
            auto* m = static_cast<HyEnvEntryModel*>(e->data);
            if (!m)
                continue;
            KfVectorNNGL t;
            KfGetMatrixTranslation(&t, e->GetWorldMatrix());
            out.push_back({m->state.model, t, e->attribute});
        }
        return out;
    }
    static const HyModel* object(int index)
    {
        return DataMgr_GetObject3D(RACE10_BANK, index)->GetDrawState().model;
    }
    static std::vector<Queued> of(const std::vector<Queued>& q, int index)
    {
        std::vector<Queued> out;
        for (const Queued& e : q)
            if (e.model == object(index))
                out.push_back(e);
        return out;
    }

    HyEnv* main_ = nullptr;
};

TEST_F(RiverDisplayTest, ASegmentQueuesItsObjectsWithFrogsShiftedAndShadowsUnderTheHearts)
{
    // Segment 5: frogs towards +z in row 0 and towards -z in row 2, boxes in
    // lanes 1 and 2 of row 1, hearts over every lane of rows 0 and 2 and
    // lanes 1 and 2 of row 1, golden hearts over lanes 0 and 3 of row 3.
    P10_Stage s(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 5, 2);
    s.Hearts_init(150.0f, 150.0f, 5, 2, 0);
    ASSERT_EQ(s.boxes.size(), 2u);
    ASSERT_EQ(s.frogs.size(), 12u);
    ASSERT_EQ(s.hearts.size(), 10u);
    ASSERT_EQ(s.goldHearts.size(), 2u);
    const int before = main_->GetEntryCount();
    s.Draw(main_);
    std::vector<Queued> q = queued(before);
    EXPECT_EQ(int(q.size()), 2 + 12 + 2 * 12 + 3 + (s.duck ? 1 : 0));
    EXPECT_EQ(q[0].model, object(P10_MODEL_BOX)) << "boxes first";
    EXPECT_EQ(q[2].model, object(P10_MODEL_FROG)) << "then the frogs";

    // Frogs: 3 further along +z when swimming towards -z, and the reverse.
    std::vector<Queued> frogs = of(q, P10_MODEL_FROG);
    ASSERT_EQ(frogs.size(), 12u);
    for (size_t i = 0; i < frogs.size(); i++) {
        const CCorpseFrog* f = s.frogs[i];
        const float shift = f->swimDirection == 2 ? 3.0f : -3.0f;
        EXPECT_FLOAT_EQ(frogs[i].at.z, f->position.z + shift) << i;
        EXPECT_FLOAT_EQ(frogs[i].at.x, f->position.x);
    }

    // Shadows: at the box's height + 10.1 under the supported hearts, at 0
    // under the others; at 17.1 under the golden hearts over the bank.
    std::vector<Queued> shadows = of(q, RACE10_SHADOW_MODEL);
    ASSERT_EQ(shadows.size(), 12u);
    for (size_t i = 0; i < s.hearts.size(); i++) {
        const P10Heart* h = s.hearts[i];
        const bool supported = h->contact[0].contact != 0;
        EXPECT_EQ(supported, h->position.x == 0.0f) << "row 1 stands on the boxes";
        EXPECT_FLOAT_EQ(shadows[i].at.y, supported ? 0.0f + 10.1f : 0.0f) << i;
        EXPECT_FLOAT_EQ(shadows[i].at.x, h->position.x);
        EXPECT_FLOAT_EQ(shadows[i].at.z, h->position.z);
        ASSERT_NE(shadows[i].attribute, nullptr);
        EXPECT_EQ(shadows[i].attribute->m_control & 9u, 9u);
        EXPECT_FLOAT_EQ(shadows[i].attribute->m_alpha, 0.7f);
        EXPECT_FLOAT_EQ(shadows[i].attribute->m_color[0], 1.0f);
    }
    for (size_t i = 0; i < 2; i++)
        EXPECT_FLOAT_EQ(shadows[10 + i].at.y, 17.1f) << "golden " << i;
    // The hearts themselves are queued without the shadow bits.
    std::vector<Queued> hearts = of(q, P10_MODEL_HEART);
    ASSERT_EQ(hearts.size(), 10u);
    for (const Queued& h : hearts)
        EXPECT_EQ(h.attribute->m_control & 9u, 0u);
    EXPECT_EQ(main_->GetCurrentAttribute()->m_control & 9u, 0u) << "cleared after the last shadow";
    EXPECT_EQ(of(q, P10_MODEL_BG1).size(), 1u);
    EXPECT_EQ(of(q, P10_MODEL_BG2).size(), 1u);
    EXPECT_EQ(of(q, P10_MODEL_BG3_LATE).size(), 1u);
    HySystemEndFrame();

    // A support sunk below -10.1 puts its heart's shadow on the water; the
    // segment moved back puts the golden hearts' shadows at 0.1.
    s.boxes[0]->position.y = -10.2f;
    s.boxes[1]->position.y = -10.0f;
    s.SetStagePos(vec(-35.0f, 0, 0));
    ASSERT_FLOAT_EQ(s.goldHearts[0]->position.x, 55.0f);
    const int again = main_->GetEntryCount();
    s.Draw(main_);
    shadows = of(queued(again), RACE10_SHADOW_MODEL);
    ASSERT_EQ(shadows.size(), 12u);
    for (size_t i = 0; i < s.hearts.size(); i++) {
        const P10_Object* support = s.hearts[i]->contact[0].partner;
        const float want = support == s.boxes[1] ? 0.1f : 0.0f;
        EXPECT_NEAR(shadows[i].at.y, want, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(shadows[10].at.y, 0.1f) << "x = 55 is not over the bank";
    HySystemEndFrame();
}

// Gives the bank's shadow model a material that blends by its alpha, as the
// game's data does; the test bank's quads are opaque otherwise.
void blendShadowMaterial()
{
    static NNS_MATERIAL_LOGIC logic = {};
    logic.flag = 0x1;
    logic.src_factor = GL_SRC_ALPHA;
    logic.dst_factor = GL_ONE_MINUS_SRC_ALPHA;
    logic.blend_equation = GL_FUNC_ADD;
    HyModel* model = DataMgr_GetObject3D(RACE10_BANK, RACE10_SHADOW_MODEL)->GetDrawState().model;
    NNS_OBJECT* object = model->_getNnObject()->GetObject();
    ASSERT_GE(object->material_count, 1);
    ASSERT_EQ(object->materials[0].type & NNE_MATERIALTYPE_STDSHADER, 0u);
    static_cast<NNS_MATERIAL_GLDESC*>(object->materials[0].material)->logic = &logic;
}

TEST_F(RiverDisplayTest, TheShadowsAlphaShowsOverTheBackground)
{
    ASSERT_NO_FATAL_FAILURE(blendShadowMaterial());
    setBackColour(0.0f, 0.0f, 1.0f);
    HyCamera* c = g_CamMgr->GetCamera(ENV_LAYER_MAIN);
    c->SetPosition(0.0f, 0.0f, 60.0f);
    c->SetTarget(0.0f, 0.0f, 0.0f);
    c->SetUpVector(0.0f, 1.0f, 0.0f);
    c->SetNNFovy(8191);
    // A heart far above the view whose shadow falls on the water at 0.
    P10_Stage s;
    s.hearts.push_back(new P10Heart(P10_MODEL_HEART, vec(0.0f, 200.0f, 0.0f), 20.0f));
    s.HeartsDraw(main_);
    render();
    const auto at = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, 0.0f, 0.0f, 0.0f);
    const layerdisplay::Rgb got = pixel(at.first, at.second);
    const NNS_RGBA shadow = p22test::colourOf(RACE10_SHADOW_MODEL);
    const float want[3] = {0.7f * shadow.r, 0.7f * shadow.g, 0.7f * shadow.b + 0.3f};
    for (int ch = 0; ch < 3; ch++)
        EXPECT_NEAR(got[ch], want[ch] * 255.0f, 10.0f) << "channel " << ch;
    // Beside the shadow the background stays.
    const auto off = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, 10.0f, 0.0f, 0.0f);
    const layerdisplay::Rgb bg = pixel(off.first, off.second);
    EXPECT_LT(bg[0], 10);
    EXPECT_GT(bg[2], 245);
    HySystemEndFrame();
}

TEST_F(RiverDisplayTest, ARebornHeroBlinksAndShowsItsUnderFootModelOnSolidGround)
{
    CTovin h(P10_MODEL_TOVIN, P10_MOTION_TOVIN_FIRST, vec(-100, 17, -18.75f), rot(0, -0x4000, 0),
             vec(1.5f, 1.5f, 1.5f));
    h.shadow = CDataManager::DuplicateObject3D(RACE10_BANK, RACE10_SHADOW_MODEL);
    h.sunk = 1;
    h.Reborn();
    h.StatusConfirm();
    ASSERT_EQ(h.status, P10_ON_BANK);
    ASSERT_EQ(h.blinkTimer, 90);
    int shown = 0;
    for (int timer = 90; timer >= 0; timer--) {
        ASSERT_EQ(h.blinkTimer, timer);
        const int from = main_->GetEntryCount();
        h.ObjectDraw();
        const std::vector<Queued> q = queued(from);
        const bool visible = timer % 5 <= 1;
        ASSERT_EQ(of(q, RACE10_SHADOW_MODEL).size(), 1u) << timer;
        EXPECT_FLOAT_EQ(of(q, RACE10_SHADOW_MODEL)[0].at.y, 17.1f);
        EXPECT_EQ(of(q, P10_MODEL_TOVIN).size(), visible ? 1u : 0u) << timer;
        shown += visible ? 1 : 0;
    }
    EXPECT_EQ(shown, 37) << "timer values 90, 86, 85, ... 1, 0";
    // In the air and in the water no under-foot model.
    for (int status : {P10_IN_AIR, P10_IN_WATER}) {
        h.status = status;
        const int from = main_->GetEntryCount();
        h.ObjectDraw();
        const std::vector<Queued> q = queued(from);
        EXPECT_EQ(of(q, RACE10_SHADOW_MODEL).size(), 0u);
        EXPECT_EQ(of(q, P10_MODEL_TOVIN).size(), 1u);
    }
    HySystemEndFrame();
}

}  // namespace
