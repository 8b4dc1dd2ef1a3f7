// Zombie figures and crowds on the headless display: motion choice from the
// in-place and walking tables, the random phase, walkers moving by their
// root travel only at cycle ends (single figures and crowd copies), culling
// against layer 5's camera, shadow and reflection passes, pause, and a crowd
// drawn at its sub-entry positions in one multi-motion draw.
#include <gtest/gtest.h>

#include <cmath>

#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/chara_art_fixture.h"

namespace {

using namespace charatest;

// Creates zombie figures and crowds through the fixture, calls their Draw by hand and reads back
// the chosen motion, the frame, the place and the number of entries in the display layers. One
// Draw both advances the frame and submits the model, so a test counts Draws to land on a chosen
// frame. A single figure keeps its state in its own fields, a crowd in arrays indexed by copy, in
// the order of the list given at creation. Entry counts are compared before and after a Draw,
// since the entries of earlier Draws are still counted.
class ZombieArtTest : public CharaDisplayTest {};

// Only the kind varies between the records, so the entry must follow from the kind alone. Kinds 1,
// 18 and 99 all land on entry 227, the one the crowd gives to kind 40.
TEST_F(ZombieArtTest, InPlaceKindsPickTheirEntries)
{
    struct Case {
        int kind, bank, entry;
    };
    // Single figures always read bank 352; kind 3 is entry 38 there.
    const Case single[] = {{2, 352, 228}, {3, 352, 38}, {4, 352, 229},  {7, 352, 225}, {8, 352, 206},
                           {12, 352, 210}, {13, 352, 201}, {17, 352, 205}, {1, 352, 227}, {18, 352, 227},
                           {99, 352, 227}};
    for (const Case& k : single) {
        CZOMBIE00* z = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, k.kind));
        ASSERT_NE(z, nullptr) << k.kind;
        EXPECT_EQ(z->m_Motion, motionOf(k.bank, k.entry)) << k.kind;
        // Two null pointers would compare equal above, so an entry missing from the test bank
        // shows up only here.
        ASSERT_NE(z->m_Motion, nullptr) << k.kind;
        EXPECT_EQ(z->m_Obj->GetDrawState().motion, z->m_Motion) << "put on the model: " << k.kind;
    }

    // A crowd's kind 3 comes from bank 338.
    const std::vector<CopySpec> copies = {{3, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                          {5, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                          {40, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}};
    CZOMBIE00_M* crowd = createMulti<CZOMBIE00_M>(ARTICLE_TYPE_ZOMBIE00_M, copies, false);
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->m_Copies.m_Num, 3);
    EXPECT_EQ(crowd->m_Copies.m_Motion[0], motionOf(ZOMBIE_CROWD_KIND3_BANK, 38));
    // The entry number is 38 in both banks, so only the pointer tells them apart. This fails if
    // the crowd took the single figures' motion, or if both lookups gave null.
    EXPECT_NE(crowd->m_Copies.m_Motion[0], motionOf(ZOMBIE_MOTION_BANK, 38));
    EXPECT_EQ(crowd->m_Copies.m_Motion[1], motionOf(ZOMBIE_MOTION_BANK, 230));
    EXPECT_EQ(crowd->m_Copies.m_Motion[2], motionOf(ZOMBIE_MOTION_BANK, 227)) << "unknown kinds take 227";
}

TEST_F(ZombieArtTest, InPlaceFiguresStartAtRandomPhasesOfTheFloatRandomState)
{
    // Seeding twice with one value replays the sequence: r1, r2 and r3 are read ahead, then used
    // up by figure a, figure b and the crowd copy. The match holds only if each creation takes
    // exactly one number; a second one taken by a would give b the phase kIdleEnd * r3.
    KfRandomSeed(0x1234);
    const float r1 = KfRandom(1.0f), r2 = KfRandom(1.0f), r3 = KfRandom(1.0f);
    KfRandomSeed(0x1234);
    CZOMBIE00* a = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, 2));
    CZOMBIE00* b = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, 2));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->m_Frame, kIdleEnd * r1);
    EXPECT_FLOAT_EQ(b->m_Frame, kIdleEnd * r2);
    EXPECT_NE(a->m_Frame, b->m_Frame);
    // Crowd copies draw from the same state in copy order.
    CZOMBIE00_M* crowd = createMulti<CZOMBIE00_M>(ARTICLE_TYPE_ZOMBIE00_M, {{2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
                                                  false);
    ASSERT_NE(crowd, nullptr);
    EXPECT_FLOAT_EQ(crowd->m_Copies.m_Frame[0], kIdleEnd * r3);
}

TEST_F(ZombieArtTest, WalkingKindsPickTheirEntryAndCycleStart)
{
    struct Case {
        int kind, entry;
        float frame;
    };
    // The frame is the one a kind must have right after creation, before a Draw. Kinds 40 and 44
    // share entry 8 but start at 0 and 90, so a start looked up by entry instead of by kind would
    // fail.
    const Case cases[] = {{29, 75, 0.0f},  {37, 1, kLongWalkStart + 48.0f}, {38, 2, 385.0f}, {39, 4, 461.0f},
                          {40, 8, 0.0f},   {44, 8, 90.0f},  {41, 9, 0.0f},  {46, 6, 0.0f},
                          {28, 7, 0.0f},   {47, 7, 0.0f}};
    std::vector<CopySpec> copies;
    for (const Case& k : cases) {
        CZOMBIE01* z = create<CZOMBIE01>(rec(ARTICLE_TYPE_ZOMBIE01, k.kind));
        ASSERT_NE(z, nullptr) << k.kind;
        EXPECT_EQ(z->m_Motion, motionOf(ZOMBIE_MOTION_BANK, k.entry)) << k.kind;
        EXPECT_EQ(z->m_Frame, k.frame) << k.kind;
        // Collected in table order, so that crowd copy i can be checked against cases[i].
        copies.push_back({k.kind, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    }
    // Two figures of one walking kind start together.
    CZOMBIE01* twin = create<CZOMBIE01>(rec(ARTICLE_TYPE_ZOMBIE01, 37));
    // The loop has already created a kind 37, so the equal frame shows a fixed start, unlike the
    // random phase of the in-place kinds.
    EXPECT_EQ(twin->m_Frame, kLongWalkStart + 48.0f);

    CZOMBIE01_M* crowd = createMulti<CZOMBIE01_M>(ARTICLE_TYPE_ZOMBIE01_M, copies, false);
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->m_Copies.m_Num, int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(crowd->m_Copies.m_Motion[i], motionOf(ZOMBIE_MOTION_BANK, cases[i].entry)) << cases[i].kind;
        EXPECT_EQ(crowd->m_Copies.m_Frame[i], cases[i].frame) << cases[i].kind;
    }
}

TEST_F(ZombieArtTest, SingleWalkerMovesOnlyAtCycleEndsByItsTurnedAndScaledRootTravel)
{
    // Unequal scales on x and z reveal the order of the steps: the travel is scaled first, then
    // turned. 0x4000 is a quarter of the 65536 counts in a full turn, so the root's z, scaled by
    // 0.25, ends up along x, and its x, scaled by 0.5, along negative z.
    SArticleCreateParam p = rec(ARTICLE_TYPE_ZOMBIE01, 40, kFigure, 1.0f, 2.0f, -3.0f);
    p.scale[0] = 0.5f;
    p.scale[2] = 0.25f;
    p.rot[1] = 0x4000;
    CZOMBIE01* z = create<CZOMBIE01>(p);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->m_Frame, 0.0f);
    // A second cycle shows that the travel adds up: x rests at 1 + 0.25 * r.z during cycle 2 and
    // reaches 1 + 0.5 * r.z at its end.
    for (int cycle = 1; cycle <= 2; cycle++) {
        for (int f = 1; f < int(kShortWalkEnd); f++) {
            z->Draw();
            ASSERT_EQ(z->m_Frame, float(f));
            ASSERT_EQ(z->m_Obj->GetDrawState().frame, float(f)) << "posed in view";
            ASSERT_NEAR(z->m_Position.x, 1.0f + (cycle - 1) * 0.25f * kStepZ * 19.0f, 1e-3f) << "still mid-cycle";
        }
        // The loop made Draws 1 to 19; this one reaches the cycle end, wraps the frame and moves
        // the figure.
        z->Draw();
        EXPECT_EQ(z->m_Frame, 0.0f) << "back to the start";
        // The pose before the wrap was frame 19: (x, y, z) scaled by (0.5,
        // 1, 0.25) and turned a quarter about y is (0.25 z, y, -0.5 x); y
        // dropped.
        const KfVectorNNGL r = rootAt(19.0f);
        EXPECT_NEAR(z->m_Position.x, 1.0f + cycle * 0.25f * r.z, 1e-3f) << cycle;
        EXPECT_NEAR(z->m_Position.y, 2.0f, 1e-5f) << "climbs nothing";
        EXPECT_NEAR(z->m_Position.z, -3.0f - cycle * 0.5f * r.x, 1e-3f) << cycle;
        HySystemEndFrame();
    }
}

TEST_F(ZombieArtTest, CrowdWalkersMoveByTheCycleTravelThroughTheirCopyMatrices)
{
    // Sub-entry turns are in radians, so this pi / 2 is the quarter turn that a record writes as
    // 0x4000.
    const float half = 1.5707964f;
    // Copy 0 is neither turned nor scaled, so its matrix must gain the raw travel, while copy 1
    // has to turn and scale it. Kinds 29 and 40 both start at frame 0 and so reach the cycle end
    // in the same Draw.
    CZOMBIE01_M* crowd = createMulti<CZOMBIE01_M>(ARTICLE_TYPE_ZOMBIE01_M,
                                                  {{40, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                                   {29, {-5, 1, 0}, {0, half, 0}, {2, 2, 2}},
                                                   {40, {0, 0, 9}, {0, 0, 0}, {1, 1, 1}}},
                                                  false);
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->m_Copies.m_Num, 3);
    // Set after creation, which has already picked a motion for kind 40. Draw must leave this
    // copy's frame and matrix alone and still handle the others.
    crowd->m_Copies.m_Motion[2] = nullptr;  // a copy without motion stays
    const KfMatrixNNGL before0 = crowd->m_Copies.m_Matrix[0], before1 = crowd->m_Copies.m_Matrix[1];
    EXPECT_NEAR(before1.m[12], -5.0f, 1e-5f);
    // The first three values are where the copy's x axis points: the quarter turn sends it to -z
    // and the scale makes it 2 long, hence -2 here and about 0 at m[0].
    EXPECT_NEAR(before1.m[2], -2.0f, 1e-4f) << "turned a quarter about y and scaled";
    for (int f = 1; f < int(kShortWalkEnd); f++) {
        crowd->Draw();
        ASSERT_EQ(crowd->m_Copies.m_Frame[0], float(f));
        ASSERT_EQ(crowd->m_Copies.m_Matrix[0].m[12], before0.m[12]);
        ASSERT_EQ(crowd->m_Copies.m_Matrix[1].m[14], before1.m[14]);
    }
    HySystemEndFrame();
    crowd->Draw();
    EXPECT_EQ(crowd->m_Copies.m_Frame[0], 0.0f);
    // The cycle's travel is the root at the frame that reached the end.
    const KfVectorNNGL r = rootAt(kShortWalkEnd);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[0].m[12], 1.0f + r.x, 1e-3f);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[0].m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[0].m[14], r.z, 1e-3f);
    // Copy 1: scaled by 2 and turned a quarter about y: (2 z, y, -2 x).
    // (The sub-entry's quarter turn in radians is a turn count a hair off
    // 16384, hence the wider tolerance.)
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[1].m[12], -5.0f + 2.0f * r.z, 2e-2f);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[1].m[13], 1.0f, 1e-5f);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[1].m[14], -2.0f * r.x, 2e-2f);
    EXPECT_NEAR(crowd->m_Copies.m_Matrix[1].m[0], before1.m[0], 1e-5f) << "the turn and scale stay";
    EXPECT_EQ(crowd->m_Copies.m_Matrix[2].m[14], 9.0f);
    EXPECT_EQ(crowd->m_Copies.m_Frame[2], 0.0f);
    HySystemEndFrame();
}

TEST_F(ZombieArtTest, CrowdsWithoutCopiesDrawNoCopiesAndTheWalkingCrowdDoesNothing)
{
    // The single-create command hands no list.
    SArticleCreateParam p = rec(ARTICLE_TYPE_ZOMBIE01_M, 0);
    // These choose the article's own motion, which is separate from the motions of the copies and
    // is the one m_Frame counts.
    p.param15 = ZOMBIE_MOTION_BANK;
    p.param16 = 8;
    CZOMBIE01_M* walkers = create<CZOMBIE01_M>(p);
    ASSERT_NE(walkers, nullptr);
    EXPECT_EQ(walkers->m_Copies.m_Num, 0);
    EXPECT_EQ(walkers->m_Copies.m_Matrix, nullptr);
    // Read once ahead of both Draws, so the last check covers the walking and the standing crowd
    // together.
    const int before = entries(ARTICLE_LAYER_NEW);
    walkers->Draw();
    EXPECT_EQ(walkers->m_Frame, 0.0f) << "not even its own motion";
    p.type = ARTICLE_TYPE_ZOMBIE00_M;
    CZOMBIE00_M* standers = create<CZOMBIE00_M>(p);
    ASSERT_NE(standers, nullptr);
    EXPECT_EQ(standers->m_Copies.m_Num, 0);
    standers->Draw();
    EXPECT_EQ(standers->m_Frame, 1.0f) << "the article's own motion loops";
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before) << "no copies drawn";
}

TEST_F(ZombieArtTest, FigureOutOfViewAdvancesButIsNeitherPosedNorDrawnYetReflects)
{
    CShadowMgr* shadows = new_ShadowMgr(world_->root);
    // Work 1 shows up in layer 3. Work 0 belongs to layer 2 and stays off, so that count must not
    // move.
    ASSERT_EQ(shadows->Enable(1), 1);
    reflect(0, 6, ZOMBIE_REFLECT_FLAG);
    reflect(1, 7, 1);  // a plane for player figures only

    CZOMBIE00* seen = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, 2));
    CZOMBIE00* far = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, 2, kFigure, 5000.0f));
    ASSERT_TRUE(seen->InView());
    ASSERT_FALSE(far->InView());
    struct Counts {
        int main, shadow2, shadow3, plane0, plane1;
    };
    auto counts = [] {
        return Counts{entries(5), entries(2), entries(3), entries(6), entries(7)};
    };
    // An in-place figure starts at a random phase, so the frame is set by hand to make one step
    // checkable: 10 becomes 11. The write leaves the model's pose as it was.
    far->m_Frame = 10.0f;
    const float farPose = far->m_Obj->GetDrawState().frame;
    // Each snapshot is the baseline of the next, so every check sees the entries of one Draw only.
    Counts c0 = counts();
    far->Draw();
    Counts c1 = counts();
    EXPECT_EQ(far->m_Frame, 11.0f) << "the frame still advances";
    EXPECT_EQ(far->m_Obj->GetDrawState().frame, farPose) << "not posed";
    EXPECT_EQ(c1.main, c0.main);
    EXPECT_EQ(c1.shadow3, c0.shadow3);
    EXPECT_EQ(c1.plane0, c0.plane0 + 1) << "reflections also when culled";
    EXPECT_EQ(c1.plane1, c0.plane1);

    seen->m_Frame = 10.0f;
    seen->Draw();
    Counts c2 = counts();
    EXPECT_EQ(seen->m_Obj->GetDrawState().frame, 11.0f);
    EXPECT_EQ(c2.main, c1.main + 1);
    EXPECT_EQ(c2.shadow2, c1.shadow2) << "work 0 is off";
    EXPECT_EQ(c2.shadow3, c1.shadow3 + 1);
    // The submitted entry must carry the bit while the layer's current attribute is clear again;
    // left on, it would reach later users of that attribute.
    EXPECT_NE(lastEntry(3)->attribute->m_control & ARTICLE_SHADOW_MAP_BIT, 0u);
    EXPECT_EQ(g_EnvMgr->GetEnv(3)->GetCurrentAttribute()->m_control & ARTICLE_SHADOW_MAP_BIT, 0u)
        << "the bit is taken off after the pass";
    EXPECT_EQ(c2.plane0, c1.plane0 + 1);

    // The walker culls by its root point, and reflects nothing.
    CZOMBIE01* walker = create<CZOMBIE01>(rec(ARTICLE_TYPE_ZOMBIE01, 40));
    walker->Draw();
    Counts c3 = counts();
    EXPECT_EQ(c3.main, c2.main + 1);
    EXPECT_EQ(c3.plane0, c2.plane0);
    HySystemEndFrame();
}

TEST_F(ZombieArtTest, WhilePausedNothingAnimatesNorWalksButEveryFigureDraws)
{
    CZOMBIE00* stand = create<CZOMBIE00>(rec(ARTICLE_TYPE_ZOMBIE00, 2));
    // The walker stands back so that its root point stays in front of the camera.
    CZOMBIE01* walk = create<CZOMBIE01>(rec(ARTICLE_TYPE_ZOMBIE01, 40, kFigure, 0.0f, 0.0f, -30.0f));
    CZOMBIE00_M* standers =
        createMulti<CZOMBIE00_M>(ARTICLE_TYPE_ZOMBIE00_M, {{2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, false);
    CZOMBIE01_M* walkers =
        createMulti<CZOMBIE01_M>(ARTICLE_TYPE_ZOMBIE01_M, {{40, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, false);
    ASSERT_TRUE(stand && walk && standers && walkers);
    // Both walkers one frame short of their cycle end, posed there.
    walk->m_Frame = kShortWalkEnd - 2.0f;
    walkers->m_Copies.m_Frame[0] = kShortWalkEnd - 2.0f;
    walk->Draw();
    walkers->Draw();
    const float f0 = stand->m_Frame, f2 = standers->m_Copies.m_Frame[0];
    // One more running Draw would wrap both walkers and move them, so a pause that failed to hold
    // would show in frame and position at once.
    pause(true);
    for (CArticleBase* a : std::vector<CArticleBase*>{stand, walk, standers, walkers}) {
        const int before = entries(ARTICLE_LAYER_NEW);
        a->Draw();
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 1) << a->GetTypeCode();
    }
    EXPECT_EQ(stand->m_Frame, f0);
    EXPECT_EQ(walk->m_Frame, kShortWalkEnd - 1.0f);
    EXPECT_EQ(walk->m_Position.x, 0.0f);
    EXPECT_EQ(standers->m_Copies.m_Frame[0], f2);
    EXPECT_EQ(walkers->m_Copies.m_Frame[0], kShortWalkEnd - 1.0f);
    EXPECT_EQ(walkers->m_Copies.m_Matrix[0].m[12], 0.0f);
    pause(false);
    walk->Draw();
    EXPECT_NEAR(walk->m_Position.z, -30.0f + rootAt(kShortWalkEnd - 1.0f).z, 1e-3f) << "walks once the pause ends";
    HySystemEndFrame();
}

TEST_F(ZombieArtTest, CrowdOfThreeDrawsAtItsSubEntryPositionsInOneMultiMotionDraw)
{
    const float xs[3] = {-3.0f, 0.0f, 3.0f};
    std::vector<CopySpec> copies;
    for (float x : xs)
        copies.push_back({2, {x, 1.0f, 0.0f}, {0, 0, 0}, {1, 1, 1}});
    CZOMBIE00_M* crowd = createMulti<CZOMBIE00_M>(ARTICLE_TYPE_ZOMBIE00_M, copies, false, kQuad);
    ASSERT_NE(crowd, nullptr);
    const int before = entries(ARTICLE_LAYER_NEW);
    crowd->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 1) << "one draw call for the whole crowd";
    // Draw only submits entries; the pixels tested below come from this rendering.
    g_EnvMgr->SetSpkCamera(-1);
    g_EnvMgr->RenderEnv(-1);
    auto project = [](float x, float y) { return layerdisplay::projectOnCamera(ARTICLE_LAYER_NEW, x, y, 0.0f); };
    auto blue = [this](std::pair<int, int> at) { return LayerDisplayTest::blue(at.first, at.second); };
    for (float x : xs)
        EXPECT_TRUE(blue(project(x, 1.0f))) << x;
    // Without these two points off the copies, a picture filled with blue would pass the loop
    // above.
    EXPECT_FALSE(blue(project(-1.5f, 1.0f))) << "between the copies";
    EXPECT_FALSE(blue(project(0.0f, -1.0f)));
    HySystemEndFrame();
}

}  // namespace
