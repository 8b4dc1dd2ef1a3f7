// Effect players on the headless display: the layer each player queues its
// trunk in (the record's, the current one, 4 when cross-fade marked), the
// second draw of layer-5 players into reflection layers, drawing while the
// game is paused but not while halted, and a one-quad effect of a known
// colour showing at the player's projected position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/screen_display_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// A package the test holds, kept with the images it was loaded from.
struct Source {
    // Declared before the package because members are destroyed in reverse order: Load is given
    // pointers into these two images, so they have to outlive it.
    ackw::Image effect, resources;
    std::unique_ptr<CAvpVizovezo> package;

    // The start flag and the server are set before Load is called. The load is checked with EXPECT
    // because ASSERT cannot return from a constructor, so a failure is recorded and construction
    // goes on.
    Source(const ackw::Effect& e, const ackw::Package& p, AckMomServer* moms)
    {
        effect = ackw::WriteABDA(e);
        resources = ackw::WriteABRS(p);
        package = std::make_unique<CAvpVizovezo>();
        package->startTrunks = 0;
        package->momServer = moms;
        EXPECT_EQ(package->Load(reinterpret_cast<IzChunk*>(effect.chunk()), reinterpret_cast<IzChunk*>(resources.chunk())),
                  1);
    }
};

// The empty braces initialise every field, so no player starts from stray memory; a test then adds
// just the position or other field it depends on.
SAcrPlayCreateParam Kind1(int id, CAvpVizovezo* source, int layer)
{
    SAcrPlayCreateParam p{};
    p.id = id;
    p.kind = ACR_KIND_TRUNK;
    p.package = source;
    p.layer = layer;
    return p;
}

// --- Layers, over the game's render layers.

class AcrLayerDisplay : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        g_CPauseMgr.Init();
        moms_ = std::make_unique<AckMomServer>();
        // A trunk of one bare branch: enough to be queued.
        ackw::Branch b;
        b.flags = 0x1;
        ackw::Trunk t;
        t.branches = {b};
        // The package keeps working with this server, so moms_ is made before it and released
        // after it.
        source_ = std::make_unique<Source>(ackt::OneTrunkEffect(t), ackw::Package{}, moms_.get());
        root_ = new MlTask(&players_);
        mgr_ = new_AcrPlayMgr(root_);
    }
    void TearDown() override
    {
        // The planes are cleared while the manager still exists, before its task is killed below.
        // The check covers the tests that made no reflection manager.
        if (pReflectMgr)
            std::memset(static_cast<void*>(pReflectMgr->work), 0, sizeof pReflectMgr->work);
        // Players point at the package in source_, so they are killed and deleted before it is
        // released, and the server goes last.
        players_.KillAllTask();
        players_.ExecCleanUp();
        HySystemEndFrame();
        source_.reset();
        moms_.reset();
        g_CPauseMgr.Init();
        LayerDisplayTest::TearDown();
    }

    // Each player gets id 1, so Find returns the new one only if the previous player was removed
    // by KillAll first.
    CAcrPlayBase* Make(int layer)
    {
        SAcrPlayCreateParam p = Kind1(1, source_->package.get(), layer);
        EXPECT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
        return mgr_->Find(1);
    }
    // The layers in which the trunk was queued by the draw phase.
    std::vector<int> DrawnIn(const AckTrunk* trunk)
    {
        // Just the draw phase runs, so effects do not advance between two calls and the entries
        // found come from this one draw.
        players_.ExecDraw();
        std::vector<int> layers;
        // Layers are scanned in rising order, which is why a second draw in layer 1 is expected as
        // {1, 5} and not {5, 1}. A trunk queued twice in one layer would be listed twice.
        for (int n = 0; n < ENV_LAYER_NUM; n++) {
            HyEnv* env = g_EnvMgr->GetEnv(n);
            for (int i = 0; env && i < env->GetEntryCount(); i++) {
                const HySpkEnvEntry* e = env->GetEntry(i);
                // The entry's data is read as the address of a trunk pointer. That pointer is
                // compared and not followed, so entries of other trunks do no harm.
                if (e->data && *static_cast<AckTrunk* const*>(e->data) == trunk)
                    layers.push_back(n);
            }
        }
        // Ending the frame comes after the scan because it empties the queues; otherwise the next
        // call would find this call's entries again.
        HySystemEndFrame();
        return layers;
    }
    void KillAll()
    {
        AcrPlyMgr_KillAcrPlayAll();
        players_.ExecCleanUp();
    }

    std::unique_ptr<AckMomServer> moms_;
    std::unique_ptr<Source> source_;
    MlTaskSystem players_;
    MlTask* root_ = nullptr;
    CAcrPlayMgr* mgr_ = nullptr;
};

TEST_F(AcrLayerDisplay, TrunkIsQueuedInTheRecordsLayerTheCurrentOneOrLayerFourWhenMarked)
{
    struct Case {
        int layer;
        bool marked;
        std::vector<int> want;
    };
    // The mark wins over the record's layer: 5 and 15 both turn into 4. Layer 0 is a real layer,
    // and only the negative one falls back to the current layer, 9.
    for (const Case& c : {Case{5, false, {5}}, Case{15, false, {15}}, Case{0, false, {0}}, Case{5, true, {4}},
                          Case{15, true, {4}}, Case{-1, false, {9}}}) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " marked " << c.marked);
        CAcrPlayBase* p = Make(c.layer);
        ASSERT_NE(p, nullptr);
        if (c.marked)
            AcrPlyMgr_StartCrossFade();
        // Set after the player was created, so a result of 9 shows that the current layer is
        // looked up at draw time. It is set in the other cases too, where it must have no effect.
        g_EnvMgr->SetEnv(9);  // the layer current when a negative-layer player draws
        EXPECT_EQ(DrawnIn(p->trunk), c.want);
        KillAll();
    }
}

TEST_F(AcrLayerDisplay, LayerFivePlayersDrawAgainIntoReflectionsThatAskForEffects)
{
    // The manager hangs under root_, so TearDown removes it together with the players.
    CReflectMgr* reflect = new_ReflectMgr(root_);
    CReflectMgr::REFLECT_WORK& plane = reflect->work[1];
    plane.active = 1;
    plane.follow = 1;
    // Reflection layer 1 differs from each layer the players use themselves, so a 1 in the result
    // can only be the second draw.
    plane.layer = 1;
    struct Case {
        int layer;
        uint32_t mask;
        bool marked;
        std::vector<int> want;
    };
    // The second draw depends on the record's layer and the mask's effect bit. The third case sets
    // the other low eight bits and still gets none. In the last, the mark moves the main draw to
    // 4, yet the reflection stays because the record still says 5.
    for (const Case& c : {Case{5, REFLECT_MASK_EFFECT, false, {1, 5}}, Case{5, REFLECT_MASK_ENEMY, false, {5}},
                          Case{5, 0xFFu & ~REFLECT_MASK_EFFECT, false, {5}}, Case{15, REFLECT_MASK_EFFECT, false, {15}},
                          Case{5, REFLECT_MASK_EFFECT | REFLECT_MASK_PLAYER, true, {1, 4}}}) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " mask " << c.mask << " marked " << c.marked);
        plane.mask = c.mask;
        CAcrPlayBase* p = Make(c.layer);
        ASSERT_NE(p, nullptr);
        if (c.marked)
            AcrPlyMgr_StartCrossFade();
        EXPECT_EQ(DrawnIn(p->trunk), c.want);
        KillAll();
    }
    plane.follow = 0;  // a plane that does not follow reports nothing
    // The effect bit is set again so that the cleared follow flag is the one reason left for the
    // missing second draw.
    plane.mask = REFLECT_MASK_EFFECT;
    CAcrPlayBase* p = Make(5);
    EXPECT_EQ(DrawnIn(p->trunk), std::vector<int>{5});
    plane.active = 0;
}

TEST_F(AcrLayerDisplay, DrawGoesOnWhileThePauseHoldsTheGameButNotWhileHalted)
{
    CAcrPlayBase* p = Make(5);
    // The flag is set directly and no other task phase runs, so this tests the draw phase by
    // itself.
    g_CPauseMgr.paused = 1;
    EXPECT_EQ(DrawnIn(p->trunk), std::vector<int>{5});
    g_CPauseMgr.paused = 0;
    AcrPlyMgr_SendMessage(1, ACR_MESSAGE_HALT, 0);
    EXPECT_TRUE(DrawnIn(p->trunk).empty());
    // Drawing again after the resume shows that the halt kept the player and its trunk alive.
    AcrPlyMgr_SendMessage(1, ACR_MESSAGE_RESUME, 0);
    EXPECT_EQ(DrawnIn(p->trunk), std::vector<int>{5});
}

// --- A coloured quad on screen.

constexpr int kSize = 64;
constexpr uint32_t kTexel = 0xFF20C040u;  // A8R8G8B8
// The texel's channels, split by hand: 0xFF20C040 is alpha FF, red 20, green C0 and blue 40.
constexpr int kR = 0x20, kG = 0xC0, kB = 0x40;

class AcrQuadDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(rig_.start(kSize, kSize));
        _spkBufferManagerInit();
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(SpkNNSpanglePrimitive::SetUp,
                                                                SpkNNSpanglePrimitive::GetId),
                  1);
        SpkEraseDefaultEssenceServer();
        // The test's own server replaces the default one and stays owned by the fixture. TearDown
        // unregisters it before deleting it, so the default never points at a freed object.
        essences_ = new SpkEssenceServer;
        ASSERT_EQ(essences_->AttachEssence(SetUpNNTextureDDSInstance, ackt::IdDds), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_), 1);
        // The camera at (0, 0, 10) looking at the origin, 45 degrees.
        rig_.camera->SetPosition(0.0f, 0.0f, 10.0f);
        rig_.camera->SetTarget(0.0f, 0.0f, 0.0f);
        rig_.camera->SetUpVector(0.0f, 1.0f, 0.0f);
        // Angles count 0x10000 to a full turn, so 0x2000 is an eighth of it, the 45 degrees that
        // Project relies on.
        rig_.camera->SetNNFovy(0x2000);
        rig_.camera->SetNNAspect(1.0f);
        rig_.camera->SetNNZNear(1.0f);
        rig_.camera->SetNNZFar(100.0f);
        ASSERT_EQ(rig_.env->SetSpkCamera(), 1);
        rig_.env->GetSpkEnv()->screenWidth = kSize;
        rig_.env->GetSpkEnv()->screenHeight = kSize;
        _gpCurrentEnv = rig_.env->GetSpkEnv();
        // A black background lets the tests check for an empty pixel with 0, 0, 0 and no
        // tolerance.
        screentest::ScreenRig::background(0.0f);
        g_CPauseMgr.Init();
        moms_ = std::make_unique<AckMomServer>();
        root_ = new MlTask(&players_);
        new_AcrPlayMgr(root_);
    }
    void TearDown() override
    {
        players_.KillAllTask();
        players_.ExecCleanUp();
        source_.reset();
        moms_.reset();
        SpkPrimitiveCleanup();
        SpkEraseDefaultEssenceServer();
        delete essences_;
        _gpCurrentEnv = nullptr;
        _spkBufferManagerExit();
        rig_.finish();
    }

    // One game frame: the task phases around the render of the environment.
    void Frame()
    {
        players_.ExecPre();
        players_.ExecMain();
        players_.ExecDraw();
        // Rendering sits between Draw, which queues the trunks, and Post, which can end or restart
        // an effect. Ending the frame earlier would drop the queue before it is shown.
        ASSERT_NO_FATAL_FAILURE(rig_.render());
        players_.ExecPost();
        players_.ExecCleanUp();
        HySystemEndFrame();
    }
    // The GL pixel (y up) on which the camera projects the world point (x, y, 0).
    static std::pair<int, int> Project(float x, float y)
    {
        // Half the screen, 32 pixels, covers 10 * tan(22.5 degrees) = 4.14 units at distance 10,
        // about 7.73 pixels a unit. So (1.5, 1.0) lands on pixel (43, 39). This holds just for
        // points with z = 0.
        const float scale = kSize / 2.0f / (10.0f * std::tan(float(M_PI) / 8.0f));
        return {int(std::floor(kSize / 2.0f + x * scale)), int(std::floor(kSize / 2.0f + y * scale))};
    }
    bool Is(std::pair<int, int> at, int r, int g, int b, int tolerance)
    {
        const nntest::Rgba p = rig_.frame->pixel(at.first, at.second);
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
    }

    screentest::ScreenRig rig_;
    SpkEssenceServer* essences_ = nullptr;
    std::unique_ptr<AckMomServer> moms_;
    std::unique_ptr<Source> source_;
    MlTaskSystem players_;
    MlTask* root_ = nullptr;
};

TEST_F(AcrQuadDisplay, OneQuadEffectShowsItsColourAtThePlayersProjectedPosition)
{
    // A textured quad of half size 1 at the effect's origin.
    ackw::Leaf quad;
    quad.resourceKind = 8;
    quad.drawType = SPK_PRIM_BLEND_ALPHA;
    quad.halfWidth = 1.0f;
    quad.halfHeight = 1.0f;
    quad.screenRadius = 0.5f;
    quad.lists[0] = {0};
    quad.momLists = {ackw::MomList{}};
    ackw::Branch b;
    b.flags = 0x1;
    b.leaves = {quad};
    ackw::Trunk t;
    t.branches = {b};
    source_ = std::make_unique<Source>(ackt::OneTrunkEffect(t), ackt::TexturePackage(kTexel), moms_.get());
    auto* texture = dynamic_cast<SpkEssenceTextureBase*>(source_->package->GetDataInst()->GetResourcePtr(0));
    ASSERT_NE(texture, nullptr);
    glBindTexture(GL_TEXTURE_2D, texture->texList->entries[0].texname);
    // Nearest filtering returns the texel's colour unblended and needs no mipmaps, which GL's
    // default minification filter would.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    SAcrPlayCreateParam p = Kind1(3, source_->package.get(), -1);
    p.pos[0] = 1.5f;
    p.pos[1] = 1.0f;
    ASSERT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_TRUE(Is(Project(1.5f, 1.0f), kR, kG, kB, 2)) << "the centre";
    // Centred on (1.5, 1.0) with half size 1, the quad spans x 0.5 to 2.5 and y 0 to 2. This point
    // is 0.2 inside two edges, while x = 2.8 below is 0.3 outside.
    EXPECT_TRUE(Is(Project(2.3f, 1.8f), kR, kG, kB, 2)) << "inside the top right corner";
    EXPECT_TRUE(Is(Project(-1.5f, 1.0f), 0, 0, 0, 0)) << "the effect's own origin stays empty";
    EXPECT_TRUE(Is(Project(2.8f, 1.0f), 0, 0, 0, 0)) << "right of the quad";

    // Moved through the manager, it follows in the next frame.
    pAcrPlayMgr->SetPos(3, KfVectorPoint(-1.5f, -1.0f, 0.0f));
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_TRUE(Is(Project(-1.5f, -1.0f), kR, kG, kB, 2));
    // The old place must be black again, so the quad was moved and not drawn a second time.
    EXPECT_TRUE(Is(Project(1.5f, 1.0f), 0, 0, 0, 0));
}

}  // namespace
