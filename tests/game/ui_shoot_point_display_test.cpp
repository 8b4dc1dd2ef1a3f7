// The shoot points and the mini-game introduction on the render layers:
// which markers layer 21 draws by flag, play and enabled byte, the marker
// placed at its layout position and enlarged by half, and the picture,
// demo and rule in layer 18 with the hint in layer 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/io/credit_mgr.h"
#include "graphics/hy_vuzurara.h"
#include "tests/game/game_ui_display_fixture.h"
#include "tests/game/ui_shoot_point_fixture.h"

namespace {

using namespace uitest;

// Rebuilds the interface bank with static sprites for the markers and the hint, adds the preview
// and rule banks of one game, and installs a credit manager so that tests can put players in play.
// Tests then compare the pictures queued per layer, or measure the first quad in layer 21.
class ShootPointDisplayTest : public GameUIDisplayTest {
protected:
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so this one has to stop by
        // itself before using what was not set up.
        if (HasFatalFailure())
            return;
        // The base has already loaded this bank. It is released, and the request flushed, before a
        // new file of the same bank is written and loaded.
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->Flush();
        bankbuild::BankBuilder ui;
        // The interface's usual entries go in again, because the new bank replaces the old one as
        // a whole.
        addInterfaceEntries(ui);
        ui.crops(220, {pictureCrops()});
        // The four marker scenes share the crops of entry 220. Each has two animation banks,
        // ending at frames 40 and 10.
        ui.scene(158, spriteScene(shoottest::PIC_SHOOT_P1_ON, {40, 10}));
        ui.scene(159, spriteScene(shoottest::PIC_SHOOT_P1_OFF, {40, 10}));
        ui.scene(160, spriteScene(shoottest::PIC_SHOOT_P2_ON, {40, 10}));
        ui.scene(161, spriteScene(shoottest::PIC_SHOOT_P2_OFF, {40, 10}));
        ui.crops(213, {pictureCrops()});
        ui.scene(72, spriteScene(shoottest::PIC_HINT_TWO, {120}));
        writeAndLoad(GAMEUI_BANK, ui);
        bankbuild::BankBuilder preview;
        preview.crops(1, {pictureCrops()}).scene(0, spriteScene(shoottest::PIC_PREVIEW_FIRST, {60}));
        writeAndLoad(shoottest::kPreviewBank, preview);
        bankbuild::BankBuilder rule;
        rule.crops(2, {pictureCrops()}).crops(3, {pictureCrops()});
        rule.scene(0, spriteScene(shoottest::PIC_DEMO_GAME1, {50}));
        // Scene 0 is the demo with one bank and scene 1 the rule with three, so a rule index from
        // 0 to 2 has a bank to play.
        rule.scene(1, spriteScene(shoottest::PIC_RULE_GAME1, {30, 30, 30}));
        writeAndLoad(shoottest::kRuleBank, rule);
        credit_ = new CCreditMgr(new MlTask(&idleTasks_));
        pCreditMgr = credit_;
    }
    void TearDown() override
    {
        // The global is cleared before the base tears down, so nothing there can reach the credit
        // manager through it.
        pCreditMgr = nullptr;
        GameUIDisplayTest::TearDown();
    }
    void inPlay(bool p1, bool p2)
    {
        credit_->inPlay[0] = p1 ? 1 : 0;
        credit_->inPlay[1] = p2 ? 1 : 0;
    }

    // The horizontal extent and left edge of the first quad drawn in layer 21.
    struct Quad {
        float left, top, width;
    };
    // Draws once and measures the first primitive this adds to layer 21. Callers must leave a
    // single marker drawable, or the quad may belong to the other side.
    Quad firstQuad21()
    {
        HyEnv* env = g_EnvMgr->GetEnv(21);
        // Entries from earlier draws may still be in the layer, so the search starts at the count
        // taken before this draw.
        const int before = env->GetEntryCount();
        ui_->Draw();
        Quad q{0, 0, 0};
        for (int i = before; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            // Entries with another draw function hold other data, so they must be skipped before
            // the cast below.
            if (e->drawFunc != &_hyDrawPrimitive || e->data == nullptr)
                continue;
            const HyPrimitiveEntryUnit* unit = static_cast<const HyPrimitiveEntryWork*>(e->data)->first;
            if (unit == nullptr || unit->vertices == nullptr)
                continue;
            const auto* v = static_cast<const NNS_PRIM3D_PCT*>(unit->vertices);
            // Taking minimum and maximum over all vertices makes the result independent of their
            // order.
            float lo = v[0].pos.x, hi = v[0].pos.x, top = v[0].pos.y;
            for (int k = 1; k < unit->count; k++) {
                lo = std::min(lo, v[k].pos.x);
                hi = std::max(hi, v[k].pos.x);
                top = std::min(top, v[k].pos.y);
            }
            return {lo, top, hi - lo};
        }
        // ADD_FAILURE does not stop the test; the caller goes on with a zero quad and its own
        // checks fail as well.
        ADD_FAILURE() << "nothing drawn in layer 21";
        return q;
    }

    CCreditMgr* credit_ = nullptr;
};

TEST_F(ShootPointDisplayTest, Layer21DrawsTheMarkersByFlagPlayAndEnabledByte)
{
    ui_->CreateShootPoint(1);
    struct Case {
        bool p1, p2;
        int enabled0, flag26, flag27, flag28;
        // The order counts. In the fourth case flag 26 draws side 1, flag 27 then side 0 and flag
        // 28 side 1 a second time, giving three pictures.
        std::vector<int> drawn;
    } cases[] = {
        {true, true, 1, 1, 0, 0, {shoottest::PIC_SHOOT_P1_ON, shoottest::PIC_SHOOT_P2_ON}},
        {false, true, 1, 1, 0, 0, {shoottest::PIC_SHOOT_P2_ON}},
        {true, true, 0, 1, 0, 0, {shoottest::PIC_SHOOT_P2_ON}},
        // Flag 27 draws side 0 out of play and disabled; flag 28 side 1 again.
        {false, true, 0, 1, 1, 1, {shoottest::PIC_SHOOT_P2_ON, shoottest::PIC_SHOOT_P1_ON, shoottest::PIC_SHOOT_P2_ON}},
        {false, false, 1, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << c.p2 << c.enabled0 << c.flag26 << c.flag27 << c.flag28);
        inPlay(c.p1, c.p2);
        // Only side 0's byte is varied; side 1 keeps what CreateShootPoint gave it.
        ui_->shootPointEnabled[0] = uint8_t(c.enabled0);
        ui_->shootPointShown = c.flag26;
        ui_->shootPointP1Shown = c.flag27;
        ui_->shootPointP2Shown = c.flag28;
        ui_->Main();
        EXPECT_EQ(draw()[21], c.drawn);
    }
}

TEST_F(ShootPointDisplayTest, AMarkerStandsAtItsLayoutPositionEnlargedByHalf)
{
    ui_->CreateShootPoint(1);
    // With side 1 out of play, the first quad is certain to be side 0's marker.
    inPlay(true, false);
    ui_->Main();
    ui_->SetShootPointPos(0, 0.0f, 0.0f, 0.0f, 1.0f);
    // Subtracting this draw from the next cancels the sprite's own offset, leaving the pure
    // movement: 680 x 640 / 1360 = 320 across, and 384 layout units give 240 down.
    const Quad origin = firstQuad21();
    ui_->SetShootPointPos(0, 680.0f, 384.0f, 0.0f, 1.0f);
    const Quad centre = firstQuad21();
    // Layout (680, 384) is the screen's centre (320, 240).
    EXPECT_NEAR(centre.left - origin.left, 320.0f, 0.01f);
    EXPECT_NEAR(centre.top - origin.top, 240.0f, 0.01f);
    // The 16-unit cell: 1.5 x 16 layout units wide.
    EXPECT_NEAR(centre.width, 1.5f * 16.0f * 640.0f / 1360.0f, 0.01f);
}

TEST_F(ShootPointDisplayTest, TheIntroductionDrawsInLayers18And20)
{
    gameMgr()->stage = 0;
    ui_->CreateMiniGamePic(shoottest::kGame);
    ui_->CreateMiniGameDemo(shoottest::kGame, -2);
    ui_->CreateMiniGameRule(shoottest::kGame, 2);
    ui_->CreateHint();
    ui_->Main();
    const LayerPictures drawn = draw();
    // The comparison includes the order in the layer: picture, then demo, then rule.
    EXPECT_EQ(drawn[18], (std::vector<int>{shoottest::PIC_PREVIEW_FIRST, shoottest::PIC_DEMO_GAME1,
                                           shoottest::PIC_RULE_GAME1}));
    EXPECT_EQ(drawn[20], std::vector<int>{shoottest::PIC_HINT_TWO});
    // The hint is only hidden while the demo is destroyed, so both ways of leaving a layer are
    // covered.
    ui_->hint.visible = 0;
    ui_->DestroyMiniGameDemo();
    const LayerPictures later = draw();
    EXPECT_EQ(later[18], (std::vector<int>{shoottest::PIC_PREVIEW_FIRST, shoottest::PIC_RULE_GAME1}));
    EXPECT_TRUE(later[20].empty());
}

// The equipment signs over the effect tests' servers: drawn in layer 19
// only while signs may be drawn and only for a side whose time is running.
class SignDisplayTest : public ShootPointDisplayTest {
protected:
    // The signs are real effects, so the spangle, essence and mom servers must stand before the
    // bank with the effect is loaded.
    void SetUp() override
    {
        ShootPointDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(server_->AttachSpangle(ackt::MakePrimitive, ackt::Kind8), 1);
        // The current default essence server is taken out first, so that this fixture's own can
        // take its place.
        SpkEraseDefaultEssenceServer();
        essences_ = std::make_unique<SpkEssenceServer>();
        ASSERT_EQ(essences_->AttachEssence(ackt::MakeTest, ackt::IdTest), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_.get()), 1);
        moms_ = std::make_unique<AckMomServer>();
        // Remembers the global manager so TearDown can put it back; until then the global points
        // at a member of this fixture.
        savedAcv_ = g_AcvMgr;
        acv_.pMomServer = moms_.get();
        g_AcvMgr = &acv_;
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->Flush();
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        // Entry 15 is the sign effect and entry 31 its resources. This bank leaves out the marker
        // and hint entries of the base fixture.
        ui.raw(15, acrtest::Bytes(ackw::WriteABDA(shoottest::signEffect())));
        ui.raw(31, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        writeAndLoad(GAMEUI_BANK, ui);
    }
    void TearDown() override
    {
        // The signs go with the task, before the servers they run on.
        uiTasks_.KillAllTask();
        uiTasks_.ExecCleanUp();
        // The global leaves this fixture's manager before the mom server that manager points at is
        // destroyed.
        g_AcvMgr = savedAcv_;
        moms_.reset();
        SpkEraseDefaultEssenceServer();
        essences_.reset();
        ShootPointDisplayTest::TearDown();
    }
    int signsDrawn()
    {
        HyEnv* env = g_EnvMgr->GetEnv(19);
        const int before = env->GetEntryCount();
        ui_->Draw();
        int n = 0;
        // Effect entries carry the trunk they draw.
        for (int i = before; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            // The reverse of the test in firstQuad21: effect entries have no draw function, and
            // their data leads to a pointer to the trunk.
            if (e->drawFunc != nullptr || e->data == nullptr)
                continue;
            AckTrunk* trunk = *static_cast<AckTrunk**>(e->data);
            // Comparing with the two sign trunks keeps other effects in the layer out of the
            // count; a sign that was taken down is null and cannot match.
            if (trunk != nullptr && (trunk == ui_->equipmentSignTrunk[0] || trunk == ui_->equipmentSignTrunk[1]))
                n++;
        }
        return n;
    }

    std::unique_ptr<SpkEssenceServer> essences_;
    std::unique_ptr<AckMomServer> moms_;
    CAcvMgr acv_{};
    CAcvMgr* savedAcv_ = nullptr;
};

TEST_F(SignDisplayTest, SignsDrawInLayer19WhileAllowedAndTheirTimeRuns)
{
    ui_->CreateGameSignEquipment(0, 100.0f, 0, 0);
    ui_->CreateGameSignEquipment(1, 0.0f, 1, 0);
    ASSERT_NE(ui_->equipmentSignTrunk[0], nullptr);
    // Side 1 gets a trunk even with a time of 0, so the count of 1 below comes from the time and
    // not from a missing effect.
    ASSERT_NE(ui_->equipmentSignTrunk[1], nullptr);
    ui_->Main();
    EXPECT_EQ(signsDrawn(), 0) << "flag 36 off";
    ui_->equipmentSignAllowed = 1;
    EXPECT_EQ(signsDrawn(), 1) << "side 1's time is 0";
    // Creating side 1 again with a time of 50 is enough to make it drawable, and side 0 stays as
    // it was.
    ui_->CreateGameSignEquipment(1, 50.0f, 1, 0);
    EXPECT_EQ(signsDrawn(), 2);
    ui_->Post();
    ui_->DestroyMiniGameRule();
    // Signs are still allowed here, so the count can drop to 0 only through the take-down.
    EXPECT_EQ(signsDrawn(), 0) << "the rule's take-down removes both signs";
}

}  // namespace
