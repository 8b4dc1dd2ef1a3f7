// The light, fog, shadow and uniform momentum modules played in small effects
// on the game's momentum server, driving a real light, fog and shadow
// manager on render layer 5: the parallel light of scene 4 and the force
// light's sort values, the ambient fade, the fog from sent values, the
// shadow work placement, the shadow flags of a model object and the shader
// light uniforms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acm_light_fog.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "system/iz_heap.h"
#include "tests/game/acm_game_fixture.h"
#include "toolkit/task/ml_task.h"
#include "tests/common/zero_area.h"

namespace {

using acmgame::Translate;
using acmtx::Module;

// A small mode is the number of a light in scene 4. 98 and 99 place a force light instead, and 5
// is refused by the light manager.
Module ParallelLight(int32_t mode)
{
    Module m{371, {}};
    m.block.I(mode);
    return m;
}
// With source 0 the colour is the one given here. With source 1 the leaf's colour is used and r, g
// and b are passed over.
Module Ambient(int32_t source, float r, float g, float b)
{
    Module m{372, {}};
    m.block.I(source).F(r).F(g).F(b);
    return m;
}
// The block is a single zero word: distances and switches arrive through SetExternControlParam and
// the colour comes from the leaf.
Module FogR()
{
    Module m{400, {}};
    m.block.W(0);
    return m;
}
// work picks the shadow work and cone is its opening angle in degrees. Position and colour come
// from the leaf, so they are not in the block.
Module ShadowSet(int32_t work, float cone, float zNear, float zFar, float offset, float end = -1)
{
    Module m{5003, {}};
    m.block.I(work).F(cone).F(zNear).F(zFar).F(offset);
    m.end = end;
    return m;
}
// The words stand, in order, for forcing the cast shadow, switching it off, and switching off
// receiving. A word other than 0 sets its flag to 1, as the 3 in the test below shows.
Module ShadowCtrl(int32_t a, int32_t b, int32_t c)
{
    Module m{5004, {}};
    m.block.I(a).I(b).I(c);
    return m;
}
// u[0] to u[2] go to the first uniform, u[3] to u[5] to the second and u[6] to the second's W. A
// fade of 0 sets them at once, and 1 makes them move over time.
Module Uniforms(const float u[7], float fade)
{
    Module m{5008, {}};
    for (int i = 0; i < 7; i++)
        m.block.F(u[i]);
    m.block.F(fade);
    return m;
}

// The managers on render layer 5 beside the effect: cameras and screens
// from the camera manager, light, fog and shadow managers under a task root.
class AcmLightFogTest : public acmgame::AcmGameTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function. Without the question that
        // follows, this one would go on building on a half-made fixture.
        AcmGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // Model leaves (kind 0) are model objects.
        ASSERT_EQ(spangles_->AttachSpangle(SpkNNSpangleObject::SetUp, SpkNNSpangleObject::GetId), 1);
        // The force light tests read their results from the frame entries of this sort manager.
        AttachSortManager(32);
        if (HasFatalFailure())
            return;
        // The render layers need more than the effect's kit heap holds: they
        // and the effect's objects come from a larger one, given back before
        // the effect fixture's own objects are freed.
        bigKit_.assign(kBigKitBytes / 4 + 16, 0);
        // The storage is 16 words, or 64 bytes, larger than the size given to the heap, which
        // leaves some slack past its end.
        bigHeap_ = std::make_unique<SpkHeap>(bigKit_.data(), kBigKitBytes, 32);
        _spkHeapSetGlobal(bigHeap_.get());
        // SpkBase has a heap pointer of its own beside the global one. The two are switched
        // together here and switched back together in TearDown.
        SpkBase::_pHeap = bigHeap_.get();
        area_.assign(16u << 20);
        izHeap_ = std::make_unique<IzHeap>(area_.data(), unsigned(area_.size()), 32);
        // Kept for TearDown: the new heap lives in this fixture's memory and must not stay the
        // global one afterwards.
        savedIzHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(izHeap_.get());
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
        // Set once both calls have succeeded, so TearDown closes the object manager only if it
        // really came up.
        objects_ = true;
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        _gpCurrentEnv = env_;
        // Layer n gets camera n and screen n, up to and including the main layer, the one whose
        // attribute the fog test reads.
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            g_EnvMgr->GetEnv(n)->m_camera = g_CamMgr->GetCamera(n);
            g_EnvMgr->GetEnv(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        g_CPauseMgr.Init();
        // The shadow module writes this global, so its value is kept and put back for the tests
        // that follow.
        savedOffset_ = g_shadowOffset;
        // The three managers hang under this task, so deleting it takes them all down in one go.
        root_ = new MlTask(&tasks_);
        ASSERT_NE(new_LightMgr(root_), nullptr);
        ASSERT_NE(new_FogMgr(root_), nullptr);
        ASSERT_NE(new_ShadowMgr(root_), nullptr);
    }
    void TearDown() override
    {
        // The effect ends first, while the managers that its modules drive are still alive.
        Stop();
        delete root_;
        // Deleting the root must also clear the three global pointers, or they would point at
        // freed managers.
        EXPECT_EQ(pLightMgr, nullptr);
        EXPECT_EQ(pFogMgr, nullptr);
        EXPECT_EQ(pShadowMgr, nullptr);
        EnvMgrExit();
        // TearDown also runs after a SetUp that stopped halfway, so what may not exist yet is
        // asked for first.
        if (g_CamMgr)
            CamMgrExit();
        if (objects_) {
            for (int i = 0; i < 3; i++)
                _hyObjectManagerServer();
            _hyObjectManagerFinish();
            _hyObjectManagerCloseLibrary();
        }
        g_shadowOffset = savedOffset_;
        if (izHeap_)
            IzHeapSetGlobal(savedIzHeap_);
        if (bigHeap_) {
            SpkHeapStatus s;
            // Counted after the effect, the managers and the layers are gone: a block still in use
            // now was not given back by one of them.
            bigHeap_->GetStatus(&s, 0);
            EXPECT_EQ(s.usedCount, 0u) << "blocks left in the larger kit heap";
            // Both pointers go back before the base TearDown, whose objects came from the smaller
            // heap.
            _spkHeapSetGlobal(&heap_);
            SpkBase::_pHeap = &heap_;
        }
        AcmGameTest::TearDown();
    }

    void Frame() { SortedFrame(); }
    HyAttribute* Layer5Attribute() { return g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->GetCurrentAttribute(); }
    bool FogOn() { return (Layer5Attribute()->m_control & HY_ATTR_FOG) != 0; }
    // A model leaf running the modules; it draws nothing itself.
    static ackw::Leaf ModelRecord(const std::vector<Module>& modules)
    {
        ackw::Leaf leaf;
        // Kind 0 makes the leaf's object a SpkNNSpangleObject, which the model tests reach with a
        // dynamic_cast.
        leaf.resourceKind = 0;
        leaf.flags = 0x002;
        ackw::MomList list;
        for (const Module& m : modules)
            list.moms.push_back(acmtx::WrittenMom(m));
        leaf.momLists = {list};
        return leaf;
    }

    static constexpr unsigned kBigKitBytes = 16u << 20;
    // Declared before the heap that manages it. Members are destroyed in reverse order, so the
    // heap goes first and its memory after it. area_ and izHeap_ follow the same order.
    std::vector<uint32_t> bigKit_;
    std::unique_ptr<SpkHeap> bigHeap_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    testarea::ZeroArea<> area_;
    std::unique_ptr<IzHeap> izHeap_;
    IzHeap* savedIzHeap_ = nullptr;
    bool objects_ = false;
    float savedOffset_ = 0.0f;
};

// ---- parallel and force light ----

TEST_F(AcmLightFogTest, ParallelLightSetsLightOfSceneFourEveryFrameAndRefusedModesChangeNothing)
{
    // The light takes its colour from the leaf's material colour and its vector from the leaf's
    // position, (3, 4, 5).
    PlayModules({Translate(3, 4, 5), acmsc::MaterialColour(0.25f, 0.5f, 0.75f), ParallelLight(2)});
    for (int f = 0; f < 3; f++) {
        // Something else sets the light between frames: the module sets it back.
        KfVectorNNGL other = KfVectorDirection(0, -1, 0);
        // Overwrites light 2 just before the frame. The values read back can match only if the
        // module writes them anew each time.
        pLightMgr->SetParallelLight(4, 2, 0.1f, 0.1f, 0.1f, &other, 1, 0.0f, -1, -1);
        Frame();
        float r = 0, g = 0, b = 0;
        KfVectorNNGL v = KfVectorDirection(0, 0, 0);
        ASSERT_EQ(pLightMgr->GetParallelLight(4, 2, &r, &g, &b, &v), 1) << "frame " << f;
        EXPECT_FLOAT_EQ(r, 0.25f);
        EXPECT_FLOAT_EQ(g, 0.5f);
        EXPECT_FLOAT_EQ(b, 0.75f);
        EXPECT_FLOAT_EQ(v.x, 3.0f);
        EXPECT_FLOAT_EQ(v.y, 4.0f);
        EXPECT_FLOAT_EQ(v.z, 5.0f);
        // The calls count scenes from 1 and lights from 0, so light 2 of scene 4 is
        // scene[3].lights[2].
        EXPECT_EQ(pLightMgr->scene[3].lights[2].extraType, 0);
    }
    EXPECT_EQ(spangles_->m_pSortManager->GetFrameCount(), 0) << "a light mode places no force light";
    Stop();

    // Mode 5 is refused by the light manager: scene 4 stays as it was.
    auto snapshot = [] {
        // Seven numbers per light: the getter's answer, the colour and the vector. The -1 presets
        // stay visible where the getter writes nothing.
        std::vector<float> v;
        for (int i = 0; i < LIGHT_PER_SET; i++) {
            float r = -1, g = -1, b = -1;
            KfVectorNNGL d = KfVectorDirection(-1, -1, -1);
            v.push_back(float(pLightMgr->GetParallelLight(4, i, &r, &g, &b, &d)));
            v.insert(v.end(), {r, g, b, d.x, d.y, d.z});
        }
        return v;
    };
    const std::vector<float> before = snapshot();
    // Colour and position differ from those of the first effect, so a write to any of the lights
    // would change the snapshot.
    PlayModules({Translate(7, 8, 9), acmsc::MaterialColour(1, 0, 0), ParallelLight(5)});
    for (int f = 0; f < 2; f++)
        Frame();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(AcmLightFogTest, ForceLightSortsBehindOrInFrontOfItsLeafObject)
{
    struct Case {
        int32_t mode;
        float zDistance;
        float offset;
        uint8_t drawFlags;
    };
    // Mode 99 adds 0.001 to the leaf's distance, 30.001 against 30, and so sorts behind it. Mode
    // 98 takes the same amount off, 29.999, and sorts in front.
    const Case cases[] = {{99, 100000.0f, 0.001f, SPK_SORT_NOT_OPAQUE}, {98, 0.0f, -0.001f, SPK_SORT_NOT_TRANSLUCENT}};
    for (const Case& c : cases) {
        PlayModules({Translate(0, 0, -20), ParallelLight(c.mode)});
        for (int f = 0; f < 2; f++) {
            Frame();
            SpkSpangleSortManager* sort = spangles_->m_pSortManager;
            // Still 1 on the second frame, so the entry of the frame before has not been left in
            // the list.
            ASSERT_EQ(sort->GetFrameCount(), 1) << "attached anew every frame";
            auto* light = dynamic_cast<SpkSpangleForceLight*>(sort->GetFrameEntry(0)->spangle);
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->sortFlags, c.drawFlags);
            // This leaf is a primitive and has no model to point at. The next test covers a leaf
            // that has one.
            EXPECT_EQ(light->modelRecord, nullptr);
            EXPECT_FLOAT_EQ(light->worldMatrix.m[14], -20.0f) << "the leaf object's matrix";
            EXPECT_FLOAT_EQ(light->GetZDistanceToCamera(env_->camera), c.zDistance) << c.mode;
            // The camera sits at (0, 0, 10): 30 from the leaf.
            EXPECT_FLOAT_EQ(light->GetDistanceToCamera(env_->camera), 30.0f + c.offset) << c.mode;
            // A null camera gives plain 0 from both, without the mode's offset and without the
            // 100000 of mode 99.
            EXPECT_EQ(light->GetZDistanceToCamera(static_cast<SpkCamera*>(nullptr)), 0.0f);
            EXPECT_EQ(light->GetDistanceToCamera(static_cast<SpkCamera*>(nullptr)), 0.0f);
        }
        Stop();
    }
}

TEST_F(AcmLightFogTest, ForceLightOnAModelLeafKeepsTheModelRecord)
{
    Play({ModelRecord({ParallelLight(99)})});
    Frame();
    auto* object = dynamic_cast<SpkNNSpangleObject*>(LeafOf()->status.spangle);
    ASSERT_NE(object, nullptr);
    auto* module = ModuleOf<_zelkacmParallelLightDirect>();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->forceLight, nullptr);
    // The force light points at the very draw object of the leaf's model and holds no second one.
    EXPECT_EQ(module->forceLight->modelRecord, static_cast<const void*>(object->drawObject));
    // Nothing has been sent yet, so the value still carries its mark for none after a whole frame.
    EXPECT_EQ(module->control, ZELK_CONTROL_NONE);
    module->SetExternControlParam(0, 5.0f);
    EXPECT_EQ(module->control, 5.0f);
    module->SetExternControlParam(1, 7.0f);
    EXPECT_EQ(module->control, 5.0f) << "index 0 only";
}

// ---- ambient ----

TEST_F(AcmLightFogTest, AmbientStartsASixtyFrameFadeOnceAndSetsTheEnvironmentEveryFrame)
{
    PlayModules({Ambient(0, 0.2f, 0.3f, 0.4f)});
    Frame();
    // A reference, so the checks further down see the fade as it moves on. Element 3 is scene 4.
    const CLightMgr::LIGHT_INTER& fade = pLightMgr->scene[3].ambientInter;
    EXPECT_EQ(fade.active, 1);
    EXPECT_FLOAT_EQ(fade.duration, 60.0f);
    EXPECT_FLOAT_EQ(fade.target.r, 0.2f);
    EXPECT_FLOAT_EQ(fade.target.g, 0.3f);
    EXPECT_FLOAT_EQ(fade.target.b, 0.4f);
    for (int f = 0; f < 3; f++) {
        // Spoils the colour before each frame, so finding the right one afterwards proves that it
        // was written again.
        env_->ambientColor.r = env_->ambientColor.g = env_->ambientColor.b = 9.0f;
        // Each call moves the fade on by one frame. Three calls leave it at 3; a frame that
        // started it anew would have set it back.
        pLightMgr->Main();
        Frame();
        EXPECT_FLOAT_EQ(env_->ambientColor.r, 0.2f);
        EXPECT_FLOAT_EQ(env_->ambientColor.g, 0.3f);
        EXPECT_FLOAT_EQ(env_->ambientColor.b, 0.4f);
        EXPECT_FLOAT_EQ(env_->ambientColor.a, 0.0f);
    }
    EXPECT_FLOAT_EQ(fade.elapsed, 3.0f) << "the fade is not started again";
    Stop();

    // Source 1: the leaf colour.
    PlayModules({acmsc::MaterialColour(0.5f, 0.6f, 0.7f), Ambient(1, 0.2f, 0.3f, 0.4f)});
    // The block still holds 0.2, 0.3, 0.4, yet the environment and the fade's target both follow
    // the leaf colour.
    Frame();
    EXPECT_FLOAT_EQ(env_->ambientColor.r, 0.5f);
    EXPECT_FLOAT_EQ(env_->ambientColor.b, 0.7f);
    EXPECT_FLOAT_EQ(pLightMgr->scene[3].ambientInter.target.g, 0.6f);
}

// ---- fog ----

TEST_F(AcmLightFogTest, FogAddsTheSentValuesAndSwitchesOffWithoutTheLastTwo)
{
    PlayModules({acmsc::MaterialColour(1.0f, 0.5f, 0.0f), FogR()});
    Frame();
    auto* fog = ModuleOf<_zelkacmFogSetR>();
    ASSERT_NE(fog, nullptr);
    EXPECT_FALSE(FogOn()) << "nothing sent: c2 and c3 are 0";

    // Values sent to one index before a frame add up: 100 and 100 make the near distance of 200
    // checked below.
    fog->SetExternControlParam(0, 100.0f);
    fog->SetExternControlParam(0, 100.0f);
    fog->SetExternControlParam(1, 500.0f);
    // Index 2 stays at 0, so a value in one of the last two is enough to switch the fog on.
    fog->SetExternControlParam(3, 1.0f);
    fog->SetExternControlParam(4, 9.0f);  // ignored
    Frame();
    EXPECT_TRUE(FogOn());
    EXPECT_EQ(Layer5Attribute()->m_fogNear, 200.0f);
    EXPECT_EQ(Layer5Attribute()->m_fogFar, 500.0f);
    // The leaf colour 1, 0.5, 0 becomes the bytes FF, 7F, 00. Half of 255 is 127.5, which is cut
    // down to 127, or 7F.
    EXPECT_EQ(Layer5Attribute()->m_fogColor, 0x00FF7F00u) << "the leaf colour at once";
    EXPECT_EQ(pFogMgr->fading, 0);

    // The values are cleared after each frame: the next frame switches off.
    for (float v : fog->control)
        EXPECT_EQ(v, 0.0f);
    Frame();
    EXPECT_FALSE(FogOn());
}

// ---- shadows ----

TEST_F(AcmLightFogTest, ShadowSetPlacesAndEnablesItsWorkOrDisablesItAtAZeroCone)
{
    // Starts at a value other than the block's -4, so the change made by the module can be seen.
    g_shadowOffset = -15.0f;
    PlayModules({Translate(10, 100, 20), acmsc::MaterialColour(0.1f, 0.2f, 0.3f),
                 ShadowSet(1, 45.0f, 5.0f, 300.0f, -4.0f, 2)});
    Frame();
    // A reference: the later checks read the same work after each further frame.
    const ShadowWork& w = pShadowMgr->work[1];
    EXPECT_EQ(w.enabled, 1);
    EXPECT_EQ(w.kind, 1);
    EXPECT_EQ(pShadowMgr->work[0].enabled, 0);
    // Shadow work 1 is seen through camera 3, so its distances, angle and place are read from
    // there.
    HyCamera* camera = g_CamMgr->GetCamera(3);
    EXPECT_FLOAT_EQ(camera->GetNNZNear(), 5.0f);
    EXPECT_FLOAT_EQ(camera->GetNNZFar(), 300.0f);
    EXPECT_FLOAT_EQ(w.param[0], 0.1f);
    EXPECT_FLOAT_EQ(w.param[2], 0.3f);
    EXPECT_EQ(g_shadowOffset, -4.0f);
    // With 65536 units to a full turn, 45 degrees would be 8192; the stored whole number is one
    // below that.
    EXPECT_EQ(camera->GetNNFovy(), 8191) << "45 degrees";
    KfVectorNNGL p;
    camera->GetPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);
    EXPECT_FLOAT_EQ(p.z, 20.0f);
    KfVectorNNGL t;
    camera->GetTarget(&t);
    // The target lies one unit ahead of the camera along the leaf's own z axis, hence a difference
    // of 1.
    EXPECT_NEAR(t.z - p.z, 1.0f, 1e-4f) << "unturned leaf: along +z";

    // Sent values win; a cone of 0 disables instead of placing; an offset
    // above 1000 keeps the current one.
    auto* module = ModuleOf<_zelkacmShadowSet>();
    ASSERT_NE(module, nullptr);
    // 0 counts as a value that was sent, since the mark for none is -1. It therefore beats the 45
    // degrees of the block.
    module->SetExternControlParam(0, 0.0f);
    module->SetExternControlParam(3, 1500.0f);
    Frame();
    EXPECT_EQ(w.enabled, 0);
    EXPECT_EQ(g_shadowOffset, -4.0f);
    // Cleared: -1, -1, -1 and -1001, so the parameter block counts again.
    EXPECT_EQ(module->control[0], -1.0f);
    // The offset has a mark of its own because real offsets are often below zero, such as the -4
    // here.
    EXPECT_EQ(module->control[3], -1001.0f);
    // Only the offset is sent this time. The cone falls back to the block's 45 degrees, which
    // enables the work again.
    module->SetExternControlParam(3, 7.0f);
    Frame();
    EXPECT_EQ(w.enabled, 1);
    EXPECT_EQ(g_shadowOffset, 7.0f);
    // The window ends after frame 2: the work is disabled.
    Frame();
    // With end 2 the window covers the first three steps; this is the fourth.
    EXPECT_EQ(w.enabled, 0);
    Frame();
    EXPECT_EQ(w.enabled, 0);
}

TEST_F(AcmLightFogTest, ShadowCtrlSetsTheFlagsOfAModelObjectOnly)
{
    Play({ModelRecord({ShadowCtrl(1, 0, 3)})});
    Frame();
    auto* object = dynamic_cast<SpkNNSpangleObject*>(LeafOf()->status.spangle);
    ASSERT_NE(object, nullptr);
    // The words 1, 0, 3 come out as the flags 1, 0, 1: what counts is whether a word is zero, not
    // its size.
    EXPECT_EQ(object->shadowCastForce, 1u);
    EXPECT_EQ(object->shadowCastOff, 0u);
    EXPECT_EQ(object->shadowReceiveOff, 1u);

    // Sent values: at least 1.0 is on, anything else but -1 is off.
    auto* module = ModuleOf<_zelkacmShadowCtrl>();
    ASSERT_NE(module, nullptr);
    // 0.5 is below 1.0 and turns the first flag off although its word is 1. The 1.0 sent next
    // turns the second on although its word is 0.
    module->SetExternControlParam(0, 0.5f);
    module->SetExternControlParam(1, 1.0f);
    module->SetExternControlParam(3, 1.0f);  // ignored
    Frame();
    EXPECT_EQ(object->shadowCastForce, 0u);
    EXPECT_EQ(object->shadowCastOff, 1u);
    EXPECT_EQ(object->shadowReceiveOff, 1u) << "no value: the word";
    Stop();

    // A primitive leaf is no model object: nothing happens.
    PlayModules({ShadowCtrl(1, 1, 1)});
    Frame();
    ASSERT_NE(Primitive(), nullptr);
    // The module is made on a primitive leaf as well, so it is while running that it finds no
    // model object and does nothing.
    EXPECT_NE(ModuleOf<_zelkacmShadowCtrl>(), nullptr);
}

// ---- uniforms ----

TEST_F(AcmLightFogTest, UserUniformsAreSetAtOnceOrMoveASixtiethOfWhatIsLeftPerFrame)
{
    // Seven different numbers, so a value that lands in the wrong uniform is noticed.
    const float u[7] = {1, 2, 3, 4, 5, 6, 7};
    PlayModules({Uniforms(u, 0.0f)});
    for (int f = 0; f < 2; f++) {
        // Cleared before each frame, so the 1 read afterwards was written in that frame.
        pLightMgr->uniform1[0] = 0.0f;
        Frame();
        EXPECT_EQ(pLightMgr->uniform1[0], 1.0f);
        EXPECT_EQ(pLightMgr->uniform1[2], 3.0f);
        EXPECT_EQ(pLightMgr->uniform2[0], 4.0f);
        EXPECT_EQ(pLightMgr->uniform2[2], 6.0f);
        EXPECT_EQ(pLightMgr->uniform2W, 7.0f);
    }
    auto* module = ModuleOf<_zelkacmUserUniformSet>();
    ASSERT_NE(module, nullptr);
    module->SetExternControlParam(1, 20.0f);
    // The seven values have the indices 0 to 6. The fade, the eighth float of the block, cannot be
    // sent this way.
    module->SetExternControlParam(7, 99.0f);  // ignored
    Frame();
    EXPECT_EQ(pLightMgr->uniform1[1], 20.0f) << "a sent value wins";
    Frame();
    EXPECT_EQ(pLightMgr->uniform1[1], 2.0f) << "cleared: the word again";
    Stop();

    // Fading: every frame a new 60-frame fade from where the value is.
    const float zero[7] = {60, 0, 0, 0, 0, 0, 0};
    // Sets the first uniform to 0 without a fade, the point from which the movement towards 60 is
    // reckoned.
    pLightMgr->SetLightUniform1(0, 0, 0, 0.0f);
    PlayModules({Uniforms(zero, 1.0f)});
    float expected = 0.0f;
    for (int f = 0; f < 4; f++) {
        Frame();
        pLightMgr->Main();
        // Each new fade covers the distance still left, so the steps shrink: 0, then 1, then 1 +
        // 59/60 = 1.983, and so on. A single fade would move by 1 each frame.
        expected += (60.0f - expected) / 60.0f;
        EXPECT_NEAR(pLightMgr->uniform1[0], expected, 1e-3f) << "frame " << f;
    }
}

// ---- the ids without a module ----

TEST_F(AcmLightFogTest, LightIdsThreeFiftyToThreeFiftyThreeMakeNoModule)
{
    _ackLeafStatus leaf{};
    // Compared after the four calls, to show that they return null without having taken a block.
    const unsigned before = HeapStatus().usedCount;
    EXPECT_EQ(_zelklightset::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_zelklightvector::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_zelklightcolor::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_zelklightrange::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(HeapStatus().usedCount, before) << "nothing allocated";
    for (uint32_t id : {350u, 351u, 352u, 353u}) {
        Module m{id, {}};
        m.block.W(0);
        // The engine leaves such a leaf without modules; the effect runs on.
        Play({PrimitiveRecord({m, Translate(1, 2, 3)}), PrimitiveRecord({Translate(4, 5, 6)})});
        Frame();
        Frame();
        EXPECT_FALSE(player_->InError()) << id;
        // The leaf may be gone or left standing. If it stands it has no modules, and the translate
        // listed after the id is not made either.
        if (LeafOf(0)) {
            EXPECT_EQ(LeafOf(0)->momentumList, nullptr) << id;
        }
        ASSERT_NE(LeafOf(1), nullptr);
        // The second leaf keeps its own module, so the refusal stays within the leaf that names
        // the id.
        EXPECT_NE(LeafOf(1)->momentumList, nullptr) << id;
        Stop();
    }
}

}  // namespace
