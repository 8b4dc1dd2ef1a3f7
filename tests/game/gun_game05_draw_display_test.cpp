// The apple-tree game's scene on the headless display's render layers,
// over banks 72, 73 and 58 of the game's tests with flat single-colour
// models: what one Draw queues in layer 5 (models with their attributes
// and world matrices) and the layer camera it leaves: fog and camera by
// sub-phase with the pull-back, the shake, apples and bombs by state and
// fuse, the lamp blink, catchers and stun models, the markers' attribute,
// the right catcher's raised level, the basket sparkle and the success
// prop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_object3d.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gun_game05_banks.h"
#include "tests/game/minigame_fixture.h"
// clang-format off
#include "tests/game/layer_display_fixture.h"
// clang-format on

namespace {

// Ids that the fake effect player reports as alive. FxCreate appends an id even if it is already
// there, FxKill drops every copy, and FxAlive reports 1 while at least one copy is left. A test
// may also push an id itself, as the stun test does with 13205, to have an effect alive that the
// game never created.
std::vector<int> s_live;
int FxCreate(const SAcrPlayCreateParam* p)
{
    s_live.push_back(p->id);
    return 1;
}
int FxKill(int id)
{
    s_live.erase(std::remove(s_live.begin(), s_live.end(), id), s_live.end());
    return 1;
}
int FxAlive(int id) { return std::count(s_live.begin(), s_live.end(), id) > 0 ? 1 : 0; }
// Each position handed to FxSetPos, in call order and with repeats, so the last entry for an id is
// where that effect ended up. It grows across frames until it is cleared, so a test that wants one
// frame's moves has to empty it first.
std::vector<std::pair<int, KfVectorNNGL>> s_moved;
void FxSetPos(int id, KfVectorNNGL p) { s_moved.push_back({id, p}); }
// Every point projects successfully to the same spot far outside the screen, whatever world
// position comes in.
bool FxProject(const KfVectorNNGL*, KfVectorNNGL* out)
{
    *out = KfVectorPoint(-9999.0f, -9999.0f, 0.0f);
    return true;
}
// Reports failure and leaves both output vectors unwritten.
bool FxRay(int, KfVectorNNGL*, KfVectorNNGL*) { return false; }

// One model queued in layer 5.
struct Drawn {
    // Serves as an identity key: tests compare this pointer with an object's own model and don't
    // look inside it.
    const HyModel* model;
    // Points at the queued entry's attribute and is not a copy, so the tests read it before they
    // end the frame.
    const HyAttribute* attribute;
    // Copied by value, so it stays readable after the frame ends. An entry without a world matrix
    // keeps the value-initialised one.
    KfMatrixNNGL world;
};

// Builds the game in its play phase over real bank files, with effects, projection and mini-game
// calls replaced by recorders. Tests set the game's public fields directly and call Draw alone, so
// a value changes between frames only if Draw or the test changes it. The usual cycle is draw(),
// checks on the result, then endFrame().
class Gun05DrawDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        // Set once the file server, job manager and data manager are up, and before the first bank
        // is loaded, so that TearDown also frees and shuts them down when a bank fails to load.
        banks_ = true;
        // The left stun model's basket node stands 6 above its root.
        const std::pair<int, std::vector<uint8_t>> banks[] = {{GUN05_BANK, gun05test::bank72({{68, gun05test::placedModel(19, {{11, {0, 6, 0}}})}})},
                                                             {GUN05_ACR_BANK, gun05test::bank73()},
                                                             {GUN05_MARK_BANK, gun05test::bank58()}};
        // The file name comes from the bank type table because the loader is asked for a bank by
        // number only. The file must be written before the request, and Flush must run before the
        // loaded state is checked.
        for (const auto& b : banks) {
            dir_.write(std::string(DataBankTypeTable[b.first].name) + ".bnk", b.second.data(), b.second.size());
            g_pJobMgr->ReqEntryDataBank(b.first, 0, 0);
            g_pJobMgr->Flush();
            ASSERT_EQ(DataMgr_IsLoadDataBank(b.first), 1) << b.first;
        }
        // One step per frame makes timers in the tests count in whole Draws. The global points at
        // this member, so a test can change the speed midway by writing rate_.frameScale.
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        s_live.clear();
        s_moved.clear();
        const Gun5Calls c = {FxCreate, FxKill, FxAlive, FxSetPos, [](int, KfVectorNNGL) {}, FxProject, FxRay};
        Gun5_SetCalls(&c);
        root_ = new MlTask(&system_);
        game_ = new CGunGame05(root_, GUN05_GAME_NO, 0, 0);
        game_->Init();
        game_->InitApple(game_->appleCount);
        game_->Load();
        ASSERT_NE(game_->catcher[0], nullptr);
        game_->phase = game_->nextPhase = MG_LOOP;
        // Hides every apple the set-up created, so that a test sees only the apple it brings out
        // itself.
        for (int i = 0; i < game_->appleCount; i++)
            game_->apples[i].state = APPLE_HIDDEN;
    }
    void TearDown() override
    {
        // The game pointer is still null if SetUp stopped early. Clear comes before the tasks are
        // killed, and the fake outlets stay installed until the clean-up has run, so calls made
        // while the game goes away still reach the recorders.
        if (game_)
            game_->Clear();
        system_.KillAllTask();
        system_.ExecCleanUp();
        HySystemEndFrame();
        Gun5_SetCalls(nullptr);
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        pFrameRateMgr = savedRate_;
        if (banks_) {
            // The request to free the banks goes through the job manager, so it is made and
            // flushed first. The managers then finish in the reverse of their start order: data,
            // jobs, file server.
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    // One Draw: the models it queued in layer 5, in order.
    std::vector<Drawn> draw()
    {
        HyEnv* env = g_EnvMgr->GetEnv(5);
        // Entries already in the layer are counted first, so the list holds only what this Draw
        // adds, even when an earlier frame was not ended.
        const int before = env->GetEntryCount();
        game_->Draw();
        std::vector<Drawn> out;
        for (int i = before; i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            // The cast below is valid only for entries queued with the model draw function, so
            // entries of other kinds, or without data, are passed over.
            if (e->data == nullptr || e->drawFunc != &_hyEntryDrawModel)
                continue;
            Drawn d{static_cast<const HyEnvEntryModel*>(e->data)->state.model, e->attribute, {}};
            if (e->GetWorldMatrix())
                d.world = *e->GetWorldMatrix();
            out.push_back(d);
        }
        return out;
    }
    void endFrame() { HySystemEndFrame(); }
    // A null object gives a null model, which in count() and find() can match only an entry whose
    // own model is null.
    static const HyModel* modelOf(const HyObject3D* o) { return o ? o->GetDrawState().model : nullptr; }
    static int count(const std::vector<Drawn>& d, const HyObject3D* o)
    {
        const HyModel* m = modelOf(o);
        return int(std::count_if(d.begin(), d.end(), [m](const Drawn& x) { return x.model == m; }));
    }
    // Returns the first match in queue order, or null. The pointer leads into the caller's vector,
    // so it must not be used once that vector is reassigned or gone.
    static const Drawn* find(const std::vector<Drawn>& d, const HyObject3D* o)
    {
        const HyModel* m = modelOf(o);
        for (const Drawn& x : d)
            if (x.model == m)
                return &x;
        return nullptr;
    }
    KfVectorNNGL camPos() const
    {
        KfVectorNNGL p;
        g_EnvMgr->GetEnv(5)->m_camera->GetPosition(&p);
        return p;
    }
    KfVectorNNGL camTarget() const
    {
        KfVectorNNGL p;
        g_EnvMgr->GetEnv(5)->m_camera->GetTarget(&p);
        return p;
    }
    // Judges by the last model queued, and an empty list counts as no fog.
    static bool fog(const std::vector<Drawn>& d)
    {
        return !d.empty() && d.back().attribute && (d.back().attribute->m_control & HY_ATTR_FOG) != 0;
    }

    testenv::TempDir dir_;
    bool banks_ = false;
    CFrameRateMgr rate_{};
    CFrameRateMgr* savedRate_ = nullptr;
    mgtest::Calls calls_;
    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    // Neither this nor root_ is deleted by the fixture; both are left to the task system's kill
    // and clean-up in TearDown.
    CGunGame05* game_ = nullptr;
};

TEST_F(Gun05DrawDisplayTest, FogAndCameraBySubPhaseWithThePullBackTo120)
{
    game_->subPhase = 0;
    std::vector<Drawn> d = draw();
    EXPECT_TRUE(fog(d));
    EXPECT_FLOAT_EQ(camPos().z, 80.0f);
    EXPECT_FLOAT_EQ(camPos().y, 0.0f);
    EXPECT_FLOAT_EQ(camTarget().y, 0.0f);
    EXPECT_EQ(count(d, game_->near0.model), 1);
    EXPECT_EQ(count(d, game_->far[0]), 1);
    const Drawn* fogColour = find(d, game_->far[0]);
    ASSERT_NE(fogColour, nullptr);
    EXPECT_EQ(fogColour->attribute->m_fogColor, 0xCBF0u);
    EXPECT_FLOAT_EQ(fogColour->attribute->m_fogNear, 500.0f);
    EXPECT_FLOAT_EQ(fogColour->attribute->m_fogFar, 5000.0f);
    endFrame();
    EXPECT_FLOAT_EQ(game_->camDistance, 80.0f) << "no pull-back in sub-phase 0";

    game_->subPhase = 2;
    // The distance grows by 2 per Draw from 80: 82 after the first, 120 after the twentieth. The
    // last five rounds check that it stays there.
    for (int n = 1; n <= 25; n++) {
        d = draw();
        SCOPED_TRACE(n);
        EXPECT_FALSE(fog(d));
        EXPECT_FLOAT_EQ(game_->camDistance, std::min(80.0f + 2.0f * float(n), 120.0f));
        EXPECT_FLOAT_EQ(camPos().z, game_->camDistance);
        EXPECT_FLOAT_EQ(camPos().y, -10.0f);
        EXPECT_FLOAT_EQ(camTarget().y, 10.0f);
        endFrame();
    }
    // Only model pointers are compared here, so the list can still be used after its frame has
    // ended.
    EXPECT_EQ(count(d, game_->nearA2.model) + count(d, game_->nearB2.model) + count(d, game_->far[1]), 3);
}

TEST_F(Gun05DrawDisplayTest, AShakeOf20AlternatesTheCameraHeightAndEndsAtMinus10InSubPhase4)
{
    game_->subPhase = 4;
    // Each Draw takes 1 off the timer. An even value before the Draw gives -5 and an odd one -15:
    // 20 gives -5, 19 gives -15. The twentieth Draw starts from 1 and would give -15, but the
    // timer runs out and sub-phase 4 puts the height back to -10.
    game_->shakeTimer = 20.0f;
    std::vector<float> heights;
    for (int n = 0; n < 21; n++) {
        draw();
        heights.push_back(camPos().y);
        endFrame();
    }
    for (int n = 0; n < 19; n++)
        EXPECT_FLOAT_EQ(heights[size_t(n)], n % 2 == 0 ? -5.0f : -15.0f) << n;
    EXPECT_FLOAT_EQ(heights[19], -10.0f) << "the frame the timer reaches 0";
    EXPECT_FLOAT_EQ(heights[20], -10.0f);
    // In sub-phase 2 the last shaken height stays for that frame.
    game_->subPhase = 2;
    game_->shakeTimer = 1.0f;
    draw();
    EXPECT_FLOAT_EQ(camPos().y, -15.0f);
}

TEST_F(Gun05DrawDisplayTest, ApplesAndBombsByStateAndFuse)
{
    struct Case {
        const char* what;
        int state;
        bool golden, bomb;
        float fuse;
        int model;  // object of bank 72; -1 none
    };
    // The fuse limits are strict: exactly 60 still shows object 60, and 61 shows 59. A falling
    // bomb ignores its fuse: at 30 it shows object 56, where a hanging one would show 60. The -1
    // fuses belong to rows that are not bombs.
    const Case cases[] = {
        {"hanging apple", APPLE_HANGING, false, false, -1, 1},
        {"falling apple", APPLE_FALLING, false, false, -1, 3},
        {"hanging golden", APPLE_HANGING, true, false, -1, 2},
        {"falling golden", APPLE_FALLING, true, false, -1, 4},
        {"bomb at fuse 60", APPLE_HANGING, false, true, 60.0f, 60},
        {"bomb past 60", APPLE_HANGING, false, true, 61.0f, 59},
        {"bomb past 120", APPLE_HANGING, false, true, 121.0f, 58},
        {"bomb past 180", APPLE_HANGING, false, true, 181.0f, 57},
        {"bomb past 240", APPLE_HANGING, false, true, 241.0f, 56},
        {"falling bomb", APPLE_FALLING, false, true, 30.0f, 56},
        {"caught", APPLE_CAUGHT, false, false, -1, -1},
        {"bounced", APPLE_BOUNCED, false, false, -1, -1},
        {"collected", APPLE_COLLECTED, false, false, -1, -1},
        {"landed", APPLE_LANDED, false, false, -1, -1},
        {"hidden", APPLE_HIDDEN, false, false, -1, -1},
    };
    // Object numbers and array slots run in different orders. Objects 1 to 4 are hanging, hanging
    // golden, falling, falling golden, while the array holds both plain models before the golden
    // ones, so object 2 is slot 2 and object 3 is slot 1.
    HyObject3D* const byObject[5] = {game_->appleModel[0], game_->appleModel[2], game_->appleModel[1],
                                     game_->appleModel[3], nullptr};
    // Takes only 1 to 4 or 56 to 60. The -1 of a row without a model would index outside the bomb
    // array, so the loop calls this only for rows that expect one.
    auto objectModel = [&](int object) -> const HyObject3D* {
        if (object >= 1 && object <= 4)
            return byObject[object - 1];
        return game_->bombModel[object - 56];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SAPPLE& a = game_->apples[7];
        a.state = c.state;
        a.golden = c.golden ? 1 : 0;
        a.bomb = c.bomb ? 1 : 0;
        a.fuseTimer = c.fuse;
        // A turn about z alone shows up in element 1 of the world matrix, which is what the check
        // below uses to tell whether the rotation was applied.
        game_->drawStates[7].rotation.Set(0, 0, 1820);
        const std::vector<Drawn> d = draw();
        int apples = 0;
        // Adding up all nine models, not just the expected one, also catches a second model drawn
        // for the same apple.
        for (int k = 0; k < 4; k++)
            apples += count(d, game_->appleModel[k]);
        for (int k = 0; k < 5; k++)
            apples += count(d, game_->bombModel[k]);
        EXPECT_EQ(apples, c.model < 0 ? 0 : 1);
        if (c.model >= 0) {
            const Drawn* x = find(d, objectModel(c.model));
            ASSERT_NE(x, nullptr);
            // Bombs without the draw state's turn; apples with it.
            const bool turned = std::fabs(x->world.m[1]) > 1e-3f;
            EXPECT_EQ(turned, !c.bomb);
        }
        endFrame();
    }
}

TEST_F(Gun05DrawDisplayTest, ANewLampBlinksTwoInFourAndIsSteadyFromItsThirtySeventhFrame)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rate_.frameScale = scale;
        // State and counter are set again for each speed, because the first run leaves the lamp in
        // state 1, where it no longer blinks.
        game_->lamps[3].state = 2;
        game_->lamps[3].counter = 0;
        game_->lampOn[3] = 1;
        std::vector<int> shown;
        for (int n = 0; n < 40; n++) {
            shown.push_back(count(draw(), game_->lampModel[3]));
            endFrame();
        }
        // At scale 1 the lamp is hidden for Draws 0 and 1, shown for 2 and 3, and so on through
        // nine rounds of four. At scale 2 each Draw covers two steps, so it alternates every Draw
        // and the same blink takes 18.
        if (scale == 1.0f) {
            for (int n = 0; n < 36; n++)
                EXPECT_EQ(shown[size_t(n)], (n / 2) % 2 == 0 ? 0 : 1) << n;
            for (int n = 36; n < 40; n++)
                EXPECT_EQ(shown[size_t(n)], 1) << n;
        } else {
            for (int n = 0; n < 18; n++)
                EXPECT_EQ(shown[size_t(n)], n % 2 == 0 ? 0 : 1) << n;
        }
        EXPECT_EQ(game_->lamps[3].state, 1);
    }
}

TEST_F(Gun05DrawDisplayTest, StunModelsMarkersLevelsAndSparkles)
{
    std::vector<Drawn> d = draw();
    EXPECT_EQ(count(d, game_->catcher[0]), 1);
    EXPECT_EQ(count(d, game_->stunModel[0].model), 0);
    // The right catcher is queued with the level raised by 10 and put back.
    const Drawn* left = find(d, game_->catcher[0]);
    const Drawn* right = find(d, game_->catcher[1]);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->attribute->m_sortPriority, left->attribute->m_sortPriority + 10);
    // The markers: white, alpha 0.7, bits 0x1 and 0x8 only while they draw,
    // levels +3 and +4, scales 2 and 1.5, heights -23 and -22.99.
    std::vector<const Drawn*> markers;
    for (const Drawn& x : d)
        if (x.model == modelOf(game_->catchMarker))
            markers.push_back(&x);
    ASSERT_EQ(markers.size(), 2u);
    const float scales[2] = {2.0f, 1.5f};
    const float heights[2] = {-23.0f, -22.99f};
    const int raise[2] = {3, 4};
    for (int c = 0; c < 2; c++) {
        const HyAttribute* a = markers[size_t(c)]->attribute;
        EXPECT_EQ(a->m_control & 0x9u, 0x9u) << c;
        EXPECT_FLOAT_EQ(a->m_color[0], 1.0f);
        EXPECT_FLOAT_EQ(a->m_alpha, 0.7f);
        EXPECT_EQ(a->m_sortPriority, left->attribute->m_sortPriority + raise[c]) << c;
        EXPECT_NEAR(markers[size_t(c)]->world.m[0], scales[c], 1e-4f) << c;
        EXPECT_NEAR(markers[size_t(c)]->world.m[13], heights[c], 1e-4f) << c;
    }
    EXPECT_EQ(left->attribute->m_control & 0x9u, 0u);
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_control & 0x9u, 0u) << "cleared afterwards";
    endFrame();

    // A stunned left catcher: its stun model instead; its marker stays at
    // the catcher's basket node.
    const float markerX = markers[0]->world.m[12];
    game_->stunTimer[0] = 100;
    // Refilling the list invalidates the pointers in markers, which is why the marker's x was
    // copied out beforehand.
    d = draw();
    EXPECT_EQ(count(d, game_->catcher[0]), 0);
    EXPECT_EQ(count(d, game_->stunModel[0].model), 1);
    // The left catcher's marker is queued first, so the loop stops at the first match and never
    // compares the right one.
    for (const Drawn& x : d)
        if (x.model == modelOf(game_->catchMarker)) {
            EXPECT_NEAR(x.world.m[12], markerX, 1e-4f);
            break;
        }
    endFrame();

    // Two apples collected on the left half before a Draw: one sparkle.
    EXPECT_EQ(game_->basketSparkle[0], nullptr);
    // Both counters are raised for the same half, yet one Draw must start a single sparkle, set
    // both back to 0 and leave the right half without one. The next Draw, with nothing collected,
    // must keep the same object.
    game_->halfCollected[0] = 1;
    game_->goldenCollected[0] = 1;
    draw();
    endFrame();
    AckTrunk* first = game_->basketSparkle[0];
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(game_->halfCollected[0], 0);
    EXPECT_EQ(game_->goldenCollected[0], 0);
    EXPECT_EQ(game_->basketSparkle[1], nullptr);
    draw();
    endFrame();
    EXPECT_EQ(game_->basketSparkle[0], first) << "kept until the next collection";
}

TEST_F(Gun05DrawDisplayTest, AStunnedCatchersBasketFollowsTheStunModelWhileItsEffectStaysAtTheFrozenCatcher)
{
    // Marks the following effect as alive without the game having started it, so that Draw moves
    // it and FxSetPos records where.
    s_live.push_back(13205);
    struct Seen {
        KfVectorNNGL basket, effect;
    };
    auto drawn = [&]() {
        s_moved.clear();
        const std::vector<Drawn> d = draw();
        const Drawn* b = find(d, game_->basket[0]);
        Seen s{};
        // A fatal assertion cannot be used in a lambda that returns a value, so the null case is
        // reported here and guarded on the next line. The basket then stays at zero.
        EXPECT_NE(b, nullptr);
        if (b)
            s.basket = KfVectorPoint(b->world.m[12], b->world.m[13], b->world.m[14]);
        for (const auto& [id, p] : s_moved)
            if (id == 13205)
                s.effect = p;
        endFrame();
        return s;
    };
    // The baseline has to be drawn before the stun timer is set, since the later checks compare
    // against it.
    const Seen free = drawn();
    KfMatrixNNGL root;
    ASSERT_TRUE(game_->catcher[0]->GetNodeConverted(&root, &game_->catcherPos[0], &game_->catcherRot[0],
                                                    &game_->catcherScale[0], 1));
    EXPECT_NEAR(free.effect.x, root.m[12], 1e-4f);
    EXPECT_NEAR(free.effect.y, root.m[13], 1e-4f);
    game_->stunTimer[0] = 100;
    const Seen stunned = drawn();
    // The basket at the stun model's node 11 under the stun placement.
    const KfMatrixNNGL s = game_->StunPlacement(0);
    KfMatrixNNGL node;
    ASSERT_TRUE(game_->stunModel[0].model->GetNodeConverted(&node, &s, 11));
    EXPECT_NEAR(stunned.basket.x, node.m[12], 1e-4f);
    EXPECT_NEAR(stunned.basket.y, node.m[13], 1e-4f);
    EXPECT_NEAR(stunned.basket.z, node.m[14], 1e-4f);
    EXPECT_GT(std::hypot(stunned.basket.x - free.basket.x, stunned.basket.y - free.basket.y,
                         stunned.basket.z - free.basket.z),
              5.0f)
        << "the basket moved with the stun model";
    // The following effect stays at the frozen catcher's root node.
    EXPECT_NEAR(stunned.effect.x, free.effect.x, 1e-4f);
    EXPECT_NEAR(stunned.effect.y, free.effect.y, 1e-4f);
    EXPECT_NEAR(stunned.effect.z, free.effect.z, 1e-4f);
}

TEST_F(Gun05DrawDisplayTest, TheSuccessPropShowsInResultAndCloseAfterASuccessOnly)
{
    struct Case {
        int phase, succeeded, shown;
    };
    // Both conditions count: the loop and failed phases hide the prop even with the success flag
    // set, and the close phase hides it without the flag. The success phase shows it as well as
    // result and close.
    const Case cases[] = {{MG_LOOP, 1, 0},   {MG_SUCCESS, 1, 1}, {MG_RESULT, 1, 1},
                          {MG_CLOSE, 1, 1},  {MG_CLOSE, 0, 0},   {MG_FAILED, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        game_->phase = int8_t(c.phase);
        game_->succeeded = c.succeeded;
        EXPECT_EQ(count(draw(), game_->successModel.model), c.shown);
        endFrame();
    }
    // Out of the drawing phases nothing is queued.
    game_->phase = MG_CLEAR;
    EXPECT_TRUE(draw().empty());
}

}  // namespace
