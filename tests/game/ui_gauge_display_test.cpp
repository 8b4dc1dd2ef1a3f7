// The gauge, the combo and the target-value counter on the render layers:
// the gauge's bars, marks and plates in layer 16 in side order, the retry
// bonus in layer 20, the combo sides at their layout places (300, 300) and
// (1025, 300) brought onto the 640 x 480 screen in layer 18, and a hidden
// counter drawing nothing.
#include <gtest/gtest.h>

#include <vector>

#include "model/DrawPrim/nndrawprimitive.h"
#include "tests/game/game_ui_display_fixture.h"
#include "tests/game/ui_gauge_fixture.h"

namespace {

using namespace uitest;

// Where the test scenes put their one cell.
constexpr float kCellX = 20.0f, kCellY = 20.0f;

// A batch's picture and the position of its first vertex.
struct Placed {
    int picture;
    float x, y;
};

// Where a layout point lands on the layers' 640 x 480 screen; it must lie on it.
Placed onScreen(float x, float y)
{
    Placed p{0, 0.0f, 0.0f};
    CsLayoutToScreen(x, y, 640.0f, 480.0f, &p.x, &p.y);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LT(p.x, 640.0f);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LT(p.y, 480.0f);
    return p;
}

class GaugeDisplayTest : public GameUIDisplayTest {
protected:
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->Flush();
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        gaugetest::addGaugeEntries(ui);
        writeAndLoad(GAMEUI_BANK, ui);
        gaugetest::miniGame() = GameUIMiniGameView{2, {0.0f, 0.0f}, {0, 0}};
        GameUI_SetMiniGameSource(&gaugetest::readMiniGame);
    }
    void TearDown() override
    {
        GameUI_SetMiniGameSource(nullptr);
        GameUIDisplayTest::TearDown();
    }

    // The batches one Draw records into layer n.
    std::vector<Placed> placed(int n)
    {
        HyEnv* env = g_EnvMgr->GetEnv(n);
        const int before = env ? env->GetEntryCount() : 0;
        ui_->Draw();
        std::vector<Placed> out;
        for (int i = before; env != nullptr && i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            if (e->drawFunc != &_hyDrawPrimitive || e->data == nullptr)
                continue;
            const auto* work = static_cast<const HyPrimitiveEntryWork*>(e->data);
            if (work->first == nullptr || work->first->vertices == nullptr)
                continue;
            const auto* v = static_cast<const NNS_PRIM3D_PCT*>(work->first->vertices);
            out.push_back({pictureOf(v->u), v->pos.x, v->pos.y});
        }
        return out;
    }
};

TEST_F(GaugeDisplayTest, ComboSidesLandOnTheScreenAtTheirLayoutPlaces)
{
    ui_->CreateCombo(0, 7);
    const std::vector<Placed> left = placed(18);
    ASSERT_EQ(left.size(), 2u) << "label and first slot";
    ui_->DestroyCombo(0);
    ui_->CreateCombo(1, 70);
    const std::vector<Placed> right = placed(18);
    ASSERT_EQ(right.size(), 3u) << "label and two slots";
    // A cell's first vertex sits at its place in the scene (20, 20) moved by
    // the side's translation, on the screen.
    EXPECT_FLOAT_EQ(left[0].x, onScreen(300.0f + kCellX, 0.0f).x);
    EXPECT_FLOAT_EQ(left[0].y, onScreen(0.0f, 300.0f + kCellY).y);
    EXPECT_FLOAT_EQ(right[0].x, onScreen(1025.0f + kCellX, 0.0f).x);
    EXPECT_FLOAT_EQ(right[0].y, onScreen(0.0f, 300.0f + kCellY).y);
    ui_->CreateCombo(0, 7);
    const std::vector<Placed> both = placed(18);
    ASSERT_EQ(both.size(), 5u);
    EXPECT_FLOAT_EQ(both[0].x, left[0].x) << "left side first";
    EXPECT_FLOAT_EQ(both[2].x, right[0].x);
    ui_->DestroyCombo(0);
    ui_->DestroyCombo(1);
    EXPECT_TRUE(placed(18).empty());
}

TEST_F(GaugeDisplayTest, GaugeDrawsItsSidesInLayer16AndTheRetryBonusInLayer20)
{
    gaugetest::miniGame().playerMode = 2;
    ui_->CreateSuccessGauge(2);
    ui_->InitSuccessGauge(2);
    EXPECT_TRUE(placed(16).empty()) << "not shown";
    ui_->gaugeShown = 1;
    const std::vector<Placed> steady = placed(16);
    // Heart, then per side (right first): steady bar, play mark, plate.
    ASSERT_EQ(steady.size(), 7u);
    EXPECT_EQ(steady[0].picture, queuedPicture(&ui_->gaugeHeart, 0));
    EXPECT_FLOAT_EQ(steady[0].x, onScreen(680.0f + kCellX, 0.0f).x) << "the heart at its position";
    EXPECT_FLOAT_EQ(steady[0].y, onScreen(0.0f, 135.0f + kCellY).y);
    EXPECT_FLOAT_EQ(steady[1].x, onScreen(kCellX, 0.0f).x) << "the bars at the layout origin";
    EXPECT_EQ(steady[1].picture, queuedPicture(&ui_->gaugeBarSteady[1], 0));
    EXPECT_EQ(steady[2].picture, queuedPicture(&ui_->gaugePlayMark[1], 0));
    EXPECT_EQ(steady[3].picture, gaugetest::PIC_PLATE_PLAYING);
    EXPECT_EQ(steady[4].picture, queuedPicture(&ui_->gaugeBarSteady[0], 0));

    ui_->retryBonusMode = 1;
    const std::vector<Placed> retry = placed(20);
    ASSERT_EQ(retry.size(), 3u) << "both marks and the panel";
    EXPECT_EQ(retry[2].picture, queuedPicture(&ui_->retryBonusPanel, 0));
    EXPECT_FLOAT_EQ(retry[0].x, onScreen(float(ui_->heartTargetX[0]) + kCellX, 0.0f).x)
        << "each mark at its side's x";
    EXPECT_FLOAT_EQ(retry[0].y, onScreen(0.0f, 12.0f + kCellY).y);
    EXPECT_FLOAT_EQ(retry[1].x, onScreen(float(ui_->heartTargetX[1]) + kCellX, 0.0f).x);
    EXPECT_FLOAT_EQ(retry[2].x, onScreen(kCellX, 0.0f).x);
    gaugetest::miniGame().playerMode = 1;
    EXPECT_EQ(placed(20).size(), 2u) << "the right mark and the panel";
    ui_->gaugeShown = 0;
    EXPECT_TRUE(placed(20).empty());
}

TEST_F(GaugeDisplayTest, AHiddenCounterDrawsNothing)
{
    ui_->Create_target_value(0, 35, 0);
    ui_->targetIntroState[0] = 2;
    // Icon, two count digits, two target digits and the loop.
    EXPECT_EQ(placed(18).size(), 6u);
    ui_->targetValueVisible[0] = 0;
    EXPECT_TRUE(placed(18).empty());
}

}  // namespace
