// Mini game 20 on the headless display over banks 132 and 320: nothing
// outside phases 6 to 12; the windmills where they stand through the game's
// own camera control, a falling one only on odd fall counts during the play
// and steadily in the end phases, a fallen one not at all, and the damage
// models in their colours; the bats by state with their effects and their
// markers where layer 5 sees them; the devilons on the carrier's nodes in
// white at their own alpha, with and without effect players; the player
// hints and the star's marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/pedalgame_fixture.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/pedalgame20_bank.h"

namespace {

using layerdisplay::projectOnCamera;

// Builds a whole game on bank data written by the test, then lets tests set fields by hand, draw,
// and look at either the queued entries or the rendered pixels. A frame has two halves: Draw()
// queues entries on the layers, then rendering and HySystemEndFrame() close it. Entry checks
// belong between the halves and pixel checks between the render and the end of the frame.
class PedalGame20Display : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // The base display has to stand before banks or game are made. The wrapper stops here when
        // the base set-up failed, since a fatal assertion inside a called function returns from
        // that function alone.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        root_ = new MlTask(&tasks_);
        // The bank bytes must be written before the two load calls below, and both loads must be
        // done before the game's set-up phase runs.
        banks_.writeBytes(PEDALGAME08_BANK, pg20bank::bank132());
        banks_.writeBytes(PEDALGAME08_UI_BANK, pg20bank::bank320(true));
        arttest::Banks::load(PEDALGAME08_BANK);
        arttest::Banks::load(PEDALGAME08_UI_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(PEDALGAME08_BANK), 1);
        game_ = new CPedalGame08(root_, PEDALGAME08_GAME_NO, 0, 0);
        // The game's set-up phase makes every object.
        game_->phase = MG_INIT;
        game_->PhaseMain();
        ASSERT_TRUE(game_->camera);
        ASSERT_NE(game_->windmillModel[0], nullptr);
        // The view straight at windmill 0 from 40 units in front.
        const KfVectorNNGL& w = game_->mill[0].pos;
        game_->SetView(w.x, w.y, w.z + 40.0f, w.x, w.y, w.z);
    }
    void TearDown() override
    {
        // The call table and the recorder pointer outlive a test, while rec_ dies with the
        // fixture, so both are unhooked first. Deleting the game then no longer reaches the
        // recorder.
        PedalGame_SetCalls(nullptr);
        pgtest::Rec::cur() = nullptr;
        // g_rot is a global that several tests turn; left set, it would tilt what the next test
        // draws.
        g_rot.Set(0, 0, 0);
        // The game goes before the task it was constructed on, and the banks are closed after
        // both.
        delete game_;
        delete root_;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void drawAndRender(int phase)
    {
        game_->phase = static_cast<int8_t>(phase);
        // Draws and renders but leaves the frame open so that its pixels can still be read. The
        // caller ends it, here through hub(), before drawing again.
        game_->Draw();
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // The colour at the windmill's hub: 'r', 'g', 'b' or '-' for none of them.
    char hub()
    {
        const KfVectorNNGL& w = game_->mill[0].pos;
        // The hub's world position goes through layer 5's camera, so the sampled pixel follows the
        // windmill and no screen coordinate is fixed in the test.
        const auto at = projectOnCamera(5, w.x, w.y, w.z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        // Ends the frame that drawAndRender() left open, which is why one hub() call belongs to
        // one drawAndRender() call.
        HySystemEndFrame();
        // A letter needs exactly one channel above 120: (200, 40, 40) gives 'r', while white or
        // yellow has more than one bright channel and gives '-', just as a dark background does.
        const bool r = c[0] > 120, g = c[1] > 120, b = c[2] > 120;
        if (r && !g && !b)
            return 'r';
        if (!r && g && !b)
            return 'g';
        if (!r && !g && b)
            return 'b';
        return '-';
    }

    // The game's effect calls recorded, with the positions and whole
    // rotations given to live players.
    struct Placed {
        int id;
        KfVectorNNGL at;
    };
    struct Turned {
        int id, x, y, z;
    };
    // The hooks set in record() are lambdas without captures, so they cannot reach the fixture and
    // write to function statics instead. These keep their contents from test to test until
    // record() clears them.
    static std::vector<Placed>& placed()
    {
        static std::vector<Placed> v;
        return v;
    }
    static std::vector<Turned>& turned()
    {
        static std::vector<Turned> v;
        return v;
    }
    void record()
    {
        rec_ = pgtest::Rec();
        placed().clear();
        turned().clear();
        pgtest::Rec::cur() = &rec_;
        // Starts from the recorder's own table and replaces two entries, because the checks need
        // the full position and all three angles. Other calls, such as creation and scale, still
        // end up in rec_.
        PedalGameCalls c = pgtest::recording();
        c.setPos = [](int id, const KfVectorNNGL* v) { placed().push_back({id, *v}); };
        c.setRot = [](int id, int x, int y, int z) { turned().push_back({id, x, y, z}); };
        PedalGame_SetCalls(&c);
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    // Renders what was queued and ends the frame.
    void finishFrame()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        HySystemEndFrame();
    }
    struct Counts {
        int l5, l16;
    };
    // The entries layers 5 and 16 take from one draw of the game in the phase.
    Counts drawCounts(int phase)
    {
        game_->phase = static_cast<int8_t>(phase);
        game_->Draw();
        // Read between queuing and rendering. These are totals and not differences, so the
        // previous frame must have been finished for them to describe a single draw.
        const Counts c = {entries(5), entries(16)};
        finishFrame();
        return c;
    }
    // A bat of player 1 at the point, diving straight down, in the state.
    CBat* addBat(const KfVectorNNGL& at, int state)
    {
        auto* b = new CBat();
        // The target shares the start's x and z and differs in height alone, which makes the dive
        // vertical.
        b->InitBat(at, KfVectorPoint(at.x, -113.0f, at.z), 0);
        // Set after InitBat() so that the wanted state replaces whatever the initialisation left.
        b->state = state;
        game_->bats.push_back(b);
        return b;
    }
    // The box of the white screen pixels (GL coordinates); false when none.
    bool whiteBox(int* x0, int* y0, int* x1, int* y1)
    {
        HySetPBufferDeactive();
        const std::vector<uint8_t> px = frame_->rgba();
        *x0 = *y0 = INT_MAX;
        *x1 = *y1 = INT_MIN;
        for (int y = 0; y < layerdisplay::kLayerHeight; y++)
            for (int x = 0; x < layerdisplay::kLayerWidth; x++) {
                // Pixels lie row by row at four bytes each, so the pixel at x = 3, y = 2 starts at
                // byte (2 * kLayerWidth + 3) * 4.
                const uint8_t* p = &px[size_t(y * layerdisplay::kLayerWidth + x) * 4];
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                    *x0 = std::min(*x0, x);
                    *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x);
                    *y1 = std::max(*y1, y);
                }
            }
        // The edges are inclusive: one white pixel at (5, 7) gives x0 = x1 = 5 and counts as
        // found. With none, x0 is still INT_MAX and x1 INT_MIN, so the comparison fails and the
        // box must not be used.
        return *x0 <= *x1;
    }
    // The carrier's node i + 1 under the star at `at` turned 0x8000 about x
    // (y and z change sign whatever the handedness).
    static KfVectorNNGL nodeUpsideDown(const KfVectorNNGL& at, int i)
    {
        const NNS_VEC3 n = pg20bank::devilonNode(i + 1);
        // 0x8000 is half of a 0x10000 turn, which maps (x, y, z) to (x, -y, -z). With the star at
        // (10, 20, -300), a node at (1, 2, 3) ends up at (11, 18, -303).
        return KfVectorPoint(at.x + n.x, at.y - n.y, at.z - n.z);
    }
    // The last twenty entries of layer 5 are the devilon parts: each at its
    // sphere's centre, on the node, turned by g_rot (0x8000, 0, 0).
    void expectPartsOnNodes(const KfVectorNNGL& star)
    {
        HyEnv* env = g_EnvMgr->GetEnv(5);
        const int n = env->GetEntryCount();
        // Keeps n - DEVILON_NUM below from going negative. It leaves this helper alone, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_GE(n, DEVILON_NUM);
        const CDevilon& d = *game_->devilon;
        for (int i = 0; i < DEVILON_NUM; i++) {
            const KfVectorNNGL want = nodeUpsideDown(star, i);
            // The sphere and the drawn matrix are compared with the node separately, so a part
            // drawn in the right place with its sphere elsewhere still fails.
            const KfVectorNNGL& c = d.sphere[i].center;
            EXPECT_NEAR(c.x, want.x, 1e-3f) << i;
            EXPECT_NEAR(c.y, want.y, 1e-3f) << i;
            EXPECT_NEAR(c.z, want.z, 1e-3f) << i;
            // Elements 12 to 14 hold the translation. The diagonal 1, -1, -1 is the half turn
            // about x, and it also shows that the part is not scaled.
            const KfMatrixNNGL& m = *env->GetEntry(n - DEVILON_NUM + i)->GetWorldMatrix();
            EXPECT_NEAR(m.m[12], want.x, 1e-3f) << i;
            EXPECT_NEAR(m.m[13], want.y, 1e-3f) << i;
            EXPECT_NEAR(m.m[14], want.z, 1e-3f) << i;
            EXPECT_NEAR(m.m[0], 1.0f, 1e-4f) << i;
            EXPECT_NEAR(m.m[5], -1.0f, 1e-4f) << i;
            EXPECT_NEAR(m.m[10], -1.0f, 1e-4f) << i;
        }
    }

    arttest::Banks banks_;
    MlTaskSystem tasks_;
    // Raw pointers made in SetUp() and deleted in TearDown(); they start null so that the deletes
    // do nothing if set-up stopped early.
    MlTask* root_ = nullptr;
    CPedalGame08* game_ = nullptr;
    pgtest::Rec rec_;
};

TEST_F(PedalGame20Display, WindmillsStandBlinkWhileFallingInPlayAndStayInTheEndPhases)
{
    CPedalGame08::Windmill& m = game_->mill[0];
    struct Case {
        int phase;
        bool falling, visible;
        int fallCount;
        char want;
        const char* what;
    };
    // The numbers separate the rules. The end phases use the even count 4, which would be dark if
    // they blinked; the invisible cases use the odd count 5, which would show if visibility were
    // ignored.
    const Case cases[] = {
        {MG_LOOP, false, true, 0, 'r', "standing in play"},
        {MG_LOOP, true, true, 2, '-', "falling, even count"},
        {MG_LOOP, true, true, 3, 'r', "falling, odd count"},
        {MG_READY, true, true, 4, '-', "falling in the ready phase"},
        {MG_CLOSE, true, true, 4, 'r', "the end phases do not blink"},
        {MG_LOOP, true, false, 5, '-', "below its floor"},
        {MG_SUCCESS, true, false, 5, '-', "gone in the end phases too"},
        {MG_INIT, false, true, 0, '-', "nothing before phase 6"},
        {MG_LOOP, true, true, 4, '-', "falling, count 4"},
        {MG_RETRYBONUS, true, true, 3, 'r', "falling, count 3 in the retry bonus"},
        {MG_SUCCESS, true, true, 4, 'r', "success: no blinking"},
        {MG_FAILED, true, true, 4, 'r', "failure: no blinking"},
        {MG_RESULT, true, true, 4, 'r', "result: no blinking"},
    };
    for (const Case& c : cases) {
        // The fall state is forced for each case and Draw() runs without PhaseMain(), so no game
        // step moves the count in between.
        m.falling = c.falling;
        m.visible = c.visible;
        m.fallCount = c.fallCount;
        drawAndRender(c.phase);
        EXPECT_EQ(hub(), c.want) << c.what;
    }
    // The damage models replace the whole one.
    m.falling = false;
    m.visible = true;
    m.rot.Set(0, 0, 0);
    m.spin = 0.0f;
    IzCollisionLine l;
    // The line runs along -z, starting 11 units to the left of the hub and a little above it. The
    // rotation and spin were zeroed above so that all fifteen shots meet the windmill in the same
    // pose.
    l.pos = KfVectorPoint(m.pos.x - 11.0f, m.pos.y + 0.5f, 0.0f);
    l.vec = KfVectorPoint(0, 0, -1);
    // A direction, not a point, so its w is 0.
    l.vec.w = 0.0f;
    for (int hit = 1; hit <= 15; hit++) {
        ASSERT_TRUE(game_->GunLineCollisionWithWindmill(l));
        // Drawn in the middle of the series: the model must already have changed at hit 8, and the
        // same windmill then takes the remaining seven hits.
        if (hit == 8) {
            drawAndRender(MG_LOOP);
            EXPECT_EQ(hub(), 'g') << "object 11 after 8 hits";
        }
    }
    drawAndRender(MG_LOOP);
    EXPECT_EQ(hub(), 'b') << "object 12 after 15 hits";
}

TEST_F(PedalGame20Display, NothingIsQueuedOutsidePhasesSixToTwelve)
{
    // A flying bat and both hints are made ready first, so a count of zero comes from the phase
    // and not from an empty scene.
    addBat(KfVectorPoint(game_->mill[0].pos.x, game_->mill[0].pos.y, game_->mill[0].pos.z + 10.0f), BAT_FLYING);
    game_->splashDone[0] = game_->splashDone[1] = false;
    for (int phase : {MG_LOADINIT, MG_LOADWAIT, MG_LASTBOSSLOAD, MG_INIT, MG_RULE, MG_DEMO, MG_CLEAR, MG_FINISH}) {
        const Counts c = drawCounts(phase);
        EXPECT_EQ(c.l5, 0) << phase;
        EXPECT_EQ(c.l16, 0) << phase;
    }
    // The same scene in play must fill both layers; without this check the zeros above would prove
    // little.
    const Counts play = drawCounts(MG_LOOP);
    EXPECT_GT(play.l5, 0);
    EXPECT_GT(play.l16, 0);
}

TEST_F(PedalGame20Display, BatsDrawByStateAndKeepTheirEffectOnThem)
{
    // Recording starts before the bat is made, so that the effect created with it is known to rec_
    // and can be checked as alive.
    record();
    game_->phase = MG_LOOP;
    game_->Draw();  // poses layer 5's camera
    finishFrame();
    const KfVectorNNGL& w = game_->mill[0].pos;
    CBat* bat = addBat(KfVectorPoint(w.x + 4.0f, w.y + 2.0f, w.z + 10.0f), BAT_FLYING);
    ASSERT_TRUE(rec_.alive(bat->fxId));
    struct Case {
        int state;
        bool effectAlive;
        bool model, marker, effectMoved;
        const char* what;
    };
    // The marker goes with two states, flying and at the camera, whether or not the effect lives.
    // The effect is moved in those same states while it is alive. A falling bat keeps its model
    // but loses both.
    const Case cases[] = {
        {BAT_SPAWNING, true, false, false, false, "appearing"},
        {BAT_FLYING, true, true, true, true, "flying"},
        {BAT_AT_CAMERA, true, true, true, true, "at the camera"},
        {BAT_FLYING, false, true, true, false, "flying, its effect ended"},
        {BAT_AT_CAMERA, false, true, true, false, "at the camera, its effect ended"},
        {BAT_SHOT, true, true, false, false, "falling"},
        {BAT_ENDED, true, false, false, false, "finished"},
    };
    // Three different angles, so that swapped axes would show in the checks.
    g_rot.Set(0x1000, 0x2000, 0x300);
    const int id = bat->fxId;
    for (const Case& c : cases) {
        bat->state = c.state;
        // Zeroed for each case, so finding g_rot's angles afterwards proves that DrawBat() copied
        // them, even in the states that draw no model.
        bat->rotation.Set(0, 0, 0);
        // The recorder's live list is edited directly to start or end the effect. The check before
        // adding keeps the id from being listed twice.
        if (c.effectAlive && !rec_.alive(id))
            rec_.live.push_back(id);
        if (!c.effectAlive)
            rec_.live.erase(std::remove(rec_.live.begin(), rec_.live.end(), id), rec_.live.end());
        rec_.scales.clear();
        placed().clear();
        turned().clear();
        // DrawBat() is called here without the game's Draw(), so the test makes layer 5 current
        // itself. The counts taken next are a baseline for the differences below.
        g_EnvMgr->SetEnv(5);
        const int l5 = entries(5), l16 = entries(16);
        bat->DrawBat();
        EXPECT_EQ(entries(5) > l5, c.model) << c.what;
        EXPECT_EQ(entries(16) > l16, c.marker) << c.what;
        // The marker goes to layer 16, so the current layer has to be put back; otherwise whatever
        // is drawn after a bat would land on the wrong one.
        EXPECT_EQ(_hy_env_current, g_EnvMgr->GetEnv(5)) << c.what << ": layer 5 current again";
        EXPECT_EQ(bat->rotation.x, 0x1000) << c.what;
        EXPECT_EQ(bat->rotation.y, 0x2000) << c.what;
        EXPECT_EQ(bat->rotation.z, 0x300) << c.what;
        if (c.effectMoved) {
            ASSERT_EQ(placed().size(), 1u) << c.what;
            EXPECT_EQ(placed()[0].id, id);
            EXPECT_FLOAT_EQ(placed()[0].at.x, bat->position.x);
            EXPECT_FLOAT_EQ(placed()[0].at.y, bat->position.y);
            EXPECT_FLOAT_EQ(placed()[0].at.z, bat->position.z);
            ASSERT_EQ(rec_.scales.size(), 1u) << c.what;
            EXPECT_EQ(rec_.scales[0].first, id);
            EXPECT_FLOAT_EQ(rec_.scales[0].second, bat->scale.x);
            ASSERT_EQ(turned().size(), 1u) << c.what;
            EXPECT_EQ(turned()[0].x, 0x1000);
            EXPECT_EQ(turned()[0].y, 0x2000);
            EXPECT_EQ(turned()[0].z, 0x300);
        } else {
            EXPECT_TRUE(placed().empty()) << c.what;
            EXPECT_TRUE(rec_.scales.empty()) << c.what;
            EXPECT_TRUE(turned().empty()) << c.what;
        }
        finishFrame();
    }
}

TEST_F(PedalGame20Display, ABatsMarkerLandsOnLayer16WhereLayer5SeesTheBat)
{
    // The star out of the way; only the marker is white.
    game_->star->state = STAR_ENDED;
    game_->star->position = KfVectorPoint(0, 2000, 0);
    const KfVectorNNGL& w = game_->mill[0].pos;
    // One point right of and above the hub and one left of and below it, at different depths, so a
    // marker at a fixed place or with a flipped axis cannot pass both.
    for (const KfVectorNNGL at : {KfVectorPoint(w.x + 6.0f, w.y + 4.0f, w.z + 10.0f),
                                  KfVectorPoint(w.x - 7.0f, w.y - 3.0f, w.z + 5.0f)}) {
        // Removes the bat of the previous round, since a second marker would widen the white box.
        game_->ClearBats();
        addBat(at, BAT_FLYING);
        game_->phase = MG_LOOP;
        game_->Draw();
        ASSERT_GT(entries(16), 0);
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        const auto p = projectOnCamera(5, at.x, at.y, at.z);
        int x0, y0, x1, y1;
        ASSERT_TRUE(whiteBox(&x0, &y0, &x1, &y1)) << "no marker";
        HySystemEndFrame();
        // A 16-unit cell of the 1360 x 768 layout is 7.5 x 10 pixels.
        EXPECT_LE(x1 - x0, 10) << "one marker";
        // The limits leave a few pixels for rounding. The checks below then ask that the projected
        // point lies inside the box, give or take one pixel: for a box from 96 to 103, a point at
        // 100 passes.
        EXPECT_LE(y1 - y0, 12) << "one marker";
        EXPECT_LE(x0, p.first + 1);
        EXPECT_GE(x1, p.first - 1);
        EXPECT_LE(y0, p.second + 1);
        EXPECT_GE(y1, p.second - 1);
    }
}

TEST_F(PedalGame20Display, DevilonPartsSitOnTheCarrierNodesInWhiteAtTheirOwnAlpha)
{
    record();
    CDevilon& d = *game_->devilon;
    const KfVectorNNGL star = KfVectorPoint(10.0f, 20.0f, -300.0f);
    game_->star->position = star;
    g_rot.Set(0x8000, 0, 0);
    // Alphas rise from 0.05 for part 0 through 0.2 for part 3, all different, so a part drawn with
    // its neighbour's alpha is caught.
    for (int i = 0; i < DEVILON_NUM; i++)
        d.alpha[i] = 0.05f * float(i + 1);
    // Part 3 falls, its effect still live from an earlier fall; part 7's
    // effect runs on.
    const int fall = P08FX_DEVILON + 3, runs = P08FX_DEVILON + 7;
    d.alive[3] = false;
    d.falling[3] = true;
    rec_.live.push_back(fall);
    rec_.live.push_back(runs);
    HyEnv* env = g_EnvMgr->GetEnv(5);
    game_->phase = MG_LOOP;
    game_->Draw();
    ASSERT_NO_FATAL_FAILURE(expectPartsOnNodes(star));
    const int n = env->GetEntryCount();
    for (int i = 0; i < DEVILON_NUM; i++) {
        const HyAttribute* a = env->GetEntry(n - DEVILON_NUM + i)->attribute;
        ASSERT_NE(a, nullptr);
        // Both switches must be on for the colour and alpha to be meaningful, so they are checked
        // together with the values.
        EXPECT_EQ(a->m_control & (HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), uint32_t(HY_ATTR_DIFFUSE | HY_ATTR_ALPHA)) << i;
        EXPECT_FLOAT_EQ(a->m_color[0], 1.0f) << i;
        EXPECT_FLOAT_EQ(a->m_color[1], 1.0f) << i;
        EXPECT_FLOAT_EQ(a->m_color[2], 1.0f) << i;
        EXPECT_FLOAT_EQ(a->m_alpha, d.alpha[i]) << i;
    }
    // The entry queued just before the first part. Together with the current attribute below it
    // shows that the switches are on for the parts and do not leak to either side.
    EXPECT_EQ(env->GetEntry(n - DEVILON_NUM - 1)->attribute->m_control & (HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0u)
        << "what comes before the parts keeps the switches off";
    EXPECT_EQ(env->GetCurrentAttribute()->m_control & (HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0u)
        << "the switches go back off after the parts";
    // The fall effect made at the part, turned (0, 0x8000, 0), even over the
    // live one; every live effect follows its part at scale 2 and g_rot.
    EXPECT_FALSE(d.falling[3]);
    ASSERT_EQ(rec_.createdCount(fall), 1);
    const SAcrPlayCreateParam& p = *rec_.lastCreated(fall);
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.bank, PEDALGAME08_BANK);
    EXPECT_EQ(p.packageEntry, 2);
    EXPECT_EQ(p.resourceEntry, 19);
    EXPECT_EQ(p.layer, 5);
    EXPECT_FLOAT_EQ(p.pos[0], d.sphere[3].center.x);
    EXPECT_FLOAT_EQ(p.pos[1], d.sphere[3].center.y);
    EXPECT_FLOAT_EQ(p.pos[2], d.sphere[3].center.z);
    EXPECT_EQ(p.rot[0], 0);
    EXPECT_EQ(p.rot[1], 0x8000);
    EXPECT_EQ(p.rot[2], 0);
    EXPECT_GE(rec_.builds, 1);
    // Part 7's effect was already live and is merely moved, so part 3's is the single creation in
    // this draw.
    EXPECT_EQ(rec_.created.size(), 1u) << "no other part asked for one";
    for (int i : {3, 7}) {
        const int id = P08FX_DEVILON + i;
        const auto at = std::find_if(placed().begin(), placed().end(), [id](const Placed& q) { return q.id == id; });
        ASSERT_NE(at, placed().end()) << i;
        EXPECT_FLOAT_EQ(at->at.x, d.sphere[i].center.x);
        EXPECT_FLOAT_EQ(at->at.y, d.sphere[i].center.y);
        EXPECT_FLOAT_EQ(at->at.z, d.sphere[i].center.z);
        // The whole id and scale pair is searched for, as other effects may be scaled in the same
        // draw. 2.0 is exact in a float, so plain equality works.
        EXPECT_NE(std::find(rec_.scales.begin(), rec_.scales.end(), std::pair<int, float>(id, 2.0f)),
                  rec_.scales.end())
            << i;
        const auto t = std::find_if(turned().begin(), turned().end(), [id](const Turned& q) { return q.id == id; });
        ASSERT_NE(t, turned().end()) << i;
        EXPECT_EQ(t->x, 0x8000);
        EXPECT_EQ(t->y, 0);
        EXPECT_EQ(t->z, 0);
    }
    // The other parts have no live effect, so a position sent to one of their ids, or to any id
    // but these two, is an error.
    for (const Placed& q : placed())
        EXPECT_TRUE(q.id == fall || q.id == runs) << q.id << " has no live effect";
    finishFrame();
}

TEST_F(PedalGame20Display, WithoutEffectPlayersTheDevilonsStillDrawOnTheNodes)
{
    // No call table and, as the next line confirms, no effect manager either, so the fall of part
    // 5 has nothing to create its effect with.
    PedalGame_SetCalls(nullptr);
    ASSERT_EQ(pAcrPlayMgr, nullptr);
    CDevilon& d = *game_->devilon;
    const KfVectorNNGL star = KfVectorPoint(-5.0f, 10.0f, -280.0f);
    game_->star->position = star;
    g_rot.Set(0x8000, 0, 0);
    d.alive[5] = false;
    d.falling[5] = true;
    for (int phase : {MG_RETRYBONUS, MG_READY, MG_LOOP}) {
        game_->phase = static_cast<int8_t>(phase);
        game_->Draw();
        ASSERT_NO_FATAL_FAILURE(expectPartsOnNodes(star)) << phase;
        // The request is set once before the loop. It is cleared by the first draw although no
        // effect can be made, and must stay cleared in the later phases.
        EXPECT_FALSE(d.falling[5]);
        finishFrame();
    }
}

TEST_F(PedalGame20Display, PlayerHintsShowInReadyAndPlayUnlessHidden)
{
    struct Case {
        int phase;
        bool hide0, hide1;
    };
    auto hints = [&](const Case& c) {
        game_->splashDone[0] = c.hide0;
        game_->splashDone[1] = c.hide1;
        return drawCounts(c.phase).l16;
    };
    for (int phase : {MG_READY, MG_LOOP}) {
        // Nothing on layer 16 with both hints hidden means that this scene has no other markers
        // there, so the counts below belong to the hints alone.
        EXPECT_EQ(hints({phase, true, true}), 0) << phase;
        const int first = hints({phase, false, true});
        const int second = hints({phase, true, false});
        EXPECT_GT(first, 0) << phase;
        EXPECT_GT(second, 0) << phase;
        // The hints are independent: showing both queues exactly the sum of what each queues
        // alone.
        EXPECT_EQ(hints({phase, false, false}), first + second) << phase;
    }
    // These phases draw the game too, yet they must leave the hints out even when neither is
    // hidden.
    for (int phase : {MG_RETRYBONUS, MG_SUCCESS, MG_CLOSE})
        EXPECT_EQ(hints({phase, false, false}), 0) << phase;
}

TEST_F(PedalGame20Display, TheStarsMarkerAndSidePartsFollowItsPhase)
{
    CStar& s = *game_->star;
    const KfVectorNNGL& w = game_->mill[0].pos;
    s.position = KfVectorPoint(w.x + 3.0f, w.y, w.z + 10.0f);
    s.StopInScreen();
    // Kept as the body motion for the cases that are not hurt. The two checks below make sure it
    // really differs from hurtMotion, or the hurt case would test nothing.
    HyMotion* other = s.blendMotion;
    ASSERT_NE(s.hurtMotion, nullptr);
    ASSERT_NE(other, s.hurtMotion);
    struct Case {
        int phase, screen;
        bool hurt;
        bool marker;
        const char* what;
    };
    // The marker needs all three conditions: phase 2, on the path and not hurt. The rows change
    // one of them at a time from the first.
    const Case cases[] = {
        {2, STAR_ON_PATH, false, true, "phase 2 on its path"},
        {2, STAR_ON_PATH, true, false, "phase 2, hurt"},
        {2, STAR_RISING, false, false, "phase 2, rising"},
        {1, STAR_ON_PATH, false, false, "phase 1"},
        {0, STAR_ON_PATH, false, false, "phase 0"},
    };
    int l5[3] = {0, 0, 0};
    for (const Case& c : cases) {
        s.starPhase = c.phase;
        s.screenState = c.screen;
        s.bodyMotion = c.hurt ? s.hurtMotion : other;
        const Counts n = drawCounts(MG_LOOP);
        EXPECT_EQ(n.l16 > 0, c.marker) << c.what;
        // Phase 2 has three rows, but its hurt and rising ones are skipped, so each slot is filled
        // once by the comparable case of its phase.
        if (c.screen == STAR_ON_PATH && !c.hurt)
            l5[c.phase] = n.l5;
    }
    EXPECT_EQ(l5[0], l5[1]);
    // Phase 2 queues two entries fewer than phase 0, one for each side part.
    EXPECT_EQ(l5[0], l5[2] + 2) << "the side parts at nodes 6 and 48 only outside phase 2";
    s.state = STAR_ENDED;
    // The last row left the star in phase 0 and not hurt, so l5[0] is the fair comparison. Fewer
    // entries are asked for, not zero, because the rest of the scene still draws on layer 5.
    EXPECT_LT(drawCounts(MG_LOOP).l5, l5[0]) << "a hidden star draws nothing";
}

}  // namespace
