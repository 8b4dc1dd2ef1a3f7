/*
 * Tests SpkEnv without GL: its defaults, matrix stack, light records, shadow flags, camera set-up
 * and the sphere-on-screen test. The fixture makes an environment on the kit heap for each test,
 * with the default stack depth and three lights, and deletes it before the heap goes. Later tests
 * take the camera or the stack away, or shrink the heap, to show that an incomplete environment
 * still answers with null or 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_env.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitEnv : public KitHeapTest {
protected:
    KitEnv() : KitHeapTest(32 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        env_ = new SpkEnv(-1, 3);
        // A full kit heap makes new return null instead of throwing, so the result has to be
        // checked before any test uses it.
        ASSERT_NE(env_, nullptr);
    }
    void TearDown() override
    {
        // The environment lives in the fixture's heap and must go back before the base class tears
        // that heap down.
        delete env_;
        KitHeapTest::TearDown();
    }
    SpkEnv* env_ = nullptr;
};

TEST_F(KitEnv, DefaultEnvironmentValues)
{
    EXPECT_EQ(std::memcmp(env_->tag, "SPSB", 4), 0);
    EXPECT_EQ(env_->flags & SPK_BASE_FLAG_NO_MEMORY, 0);
    ASSERT_NE(env_->matrixStack, nullptr);
    ASSERT_NE(env_->camera, nullptr);
    // The constructor was given -1, which selects the default depth of 64; a positive argument is
    // used as it is.
    EXPECT_EQ(env_->matrixStack->depth, 64);
    EXPECT_TRUE(InArea(env_->matrixStack) && InArea(env_->camera));
    EXPECT_FALSE(InArea(env_->lights));  // the light records come from the global allocator
    int pushes = 0;
    while (env_->PushMatrix())
        pushes++;
    // The current matrix already occupies one of the 64 entries, so 63 pushes succeed and the next
    // returns null.
    EXPECT_EQ(pushes, 63);
    EXPECT_EQ(env_->lightCount, 3u);
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(env_->lights[i].inUse, 0u);
    EXPECT_EQ(env_->fogSwitch, 0u);
    EXPECT_EQ(env_->fogStart, 300.0f);
    EXPECT_EQ(env_->fogEnd, 1000.0f);
    EXPECT_EQ(env_->screenWidth, 1024u);
    EXPECT_EQ(env_->screenHeight, 768u);
    EXPECT_EQ(env_->shadowDrawObjFlags, 0x80000CC0ull);
    EXPECT_EQ(env_->backgroundColor, 0u);
    EXPECT_EQ(env_->primitiveSuppress, 0);
    EXPECT_EQ(env_->drawShadowMap, 0);
    // In a 4 by 4 matrix the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5, so this
    // expects the identity.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(env_->projectionMatrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST_F(KitEnv, StackDepthAndLightCountFollowTheArguments)
{
    SpkEnv* e = new SpkEnv(2, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->matrixStack->depth, 2);
    // With a depth of 2, one entry is the current matrix and one push is left; the second push
    // must fail.
    EXPECT_NE(e->PushMatrix(), nullptr);
    EXPECT_EQ(e->PushMatrix(), nullptr);
    EXPECT_EQ(e->GetEmptyLightData(), nullptr);
    delete e;
}

TEST_F(KitEnv, CurrentMatrixIsTheStackTop)
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    // The translation lands in elements 12 to 14, so m[13] holds the y value 8 that the checks
    // below follow.
    SpkMatrixTranslateXYZ(&m, 7, 8, 9, nullptr);
    env_->SetCurrentMatrix(&m);
    EXPECT_EQ(env_->GetCurrentMatrix(), env_->matrixStack->current);
    SpMatrix* top = env_->PushMatrix();
    ASSERT_EQ(top, env_->GetCurrentMatrix());
    EXPECT_EQ(top->m[13], 8.0f);
    // The push copied the old top. Resetting the copy to the identity must not touch the matrix
    // below it, which the pop then uncovers with its 8 intact.
    SpkMatrixUnit(top);
    EXPECT_EQ(env_->PopMatrix()->m[13], 8.0f);
    // The bottom entry is never popped, so the stack keeps a current matrix.
    EXPECT_EQ(env_->PopMatrix(), nullptr);
}

TEST_F(KitEnv, EmptyLightRecordsAreHandedOutInOrder)
{
    for (unsigned i = 0; i < 3; i++) {
        _spkSpangleLightData* l = env_->GetEmptyLightData();
        ASSERT_EQ(l, &env_->lights[i]);
        // A record counts as taken once inUse is set. The test sets it itself, and the next search
        // then moves on to the following record.
        l->inUse = 1;
    }
    EXPECT_EQ(env_->GetEmptyLightData(), nullptr);
    // The search goes by inUse and not by a running index, so a record released in the middle is
    // found again.
    env_->lights[1].inUse = 0;
    EXPECT_EQ(env_->GetEmptyLightData(), &env_->lights[1]);
}

TEST_F(KitEnv, ShadowDrawFlagsKeepOnlyTheirMaskAndAlways0x40)
{
    // Of the input, the bits in 0x80000C80 survive and 0x40 is added. For example 0x480 becomes
    // 0x4C0, while 0x80000001 loses its lowest bit and becomes 0x80000040. Bits above the lower 32
    // are dropped.
    const struct {
        unsigned long long in, want;
    } cases[] = {
        {0xFFFFFFFFull, 0x80000CC0ull},
        {0, 0x40},
        {0xFFFFFFFF00000000ull, 0x40},
        {0x00000480ull, 0x4C0},
        {0x80000001ull, 0x80000040ull},
    };
    for (const auto& k : cases) {
        env_->SetShadowDrawObjFlag(k.in);
        EXPECT_EQ(env_->shadowDrawObjFlags, k.want) << std::hex << k.in;
    }
}

TEST_F(KitEnv, ApplicationCameraIsTakenWithoutRaisingTheChangedFlag)
{
    SpVector pos(10, 20, 300), target(0, 5, 0), up(1, 0, 0);
    env_->SetApplicationCamera(&pos, &target, &up, 10000, 2.0f, 5000.0f, 1.5f);
    SpkCamera* c = env_->camera;
    // Both flags stay 0 because the call has already brought viewMatrix up to date; the comparison
    // with a freshly built matrix below proves it is not stale.
    EXPECT_EQ(c->IsUpdateCamera(), 0);
    EXPECT_EQ(c->matrixDirty, 0);
    EXPECT_EQ(c->fieldOfView, 10000);
    EXPECT_EQ(c->nearClip, 2.0f);
    EXPECT_EQ(c->farClip, 5000.0f);
    EXPECT_EQ(c->aspect, 1.5f);
    SpMatrix built;
    c->_GetCameraMatrix(&built);
    EXPECT_EQ(std::memcmp(&built, &c->viewMatrix, sizeof(built)), 0);
    EXPECT_EQ(c->position.z, 300.0f);
    EXPECT_EQ(c->upVector.x, 1.0f);

    // This overload takes a roll instead of an up vector. The two points are swapped on purpose,
    // so position.y must become 5. 16384 of 65536 turn units is a quarter turn, and it ends up in
    // the up vector while the roll field stays 0.
    env_->SetApplicationCamera(&target, &pos, 9000, 3.0f, 6000.0f, 1.25f, 16384);
    EXPECT_EQ(c->IsUpdateCamera(), 0);
    EXPECT_EQ(c->matrixDirty, 0);
    EXPECT_EQ(c->fieldOfView, 9000);
    EXPECT_EQ(c->aspect, 1.25f);
    EXPECT_EQ(c->roll, 0);
    EXPECT_EQ(c->position.y, 5.0f);
    // A quarter roll turns the up vector off the vertical.
    EXPECT_LT(std::fabs(c->upVector.y), 0.5f);
    c->_GetCameraMatrix(&built);
    EXPECT_EQ(std::memcmp(&built, &c->viewMatrix, sizeof(built)), 0);
}

TEST_F(KitEnv, CheckInnerScreen)
{
    // The default camera sits at (0, 0, 200) looking at the origin, so a world
    // point (x, y, z) lies at view (x, y, z - 200). 8190 turn units is about
    // 45 degrees; F is the distance of the screen plane in pixels. The centre
    // is placed on screen by the depth of the sphere's near side.
    const double t = std::tan(double(8190 / 2) * 2.0 * M_PI / 65536.0);
    // Half the field of view is 4095 units, about 22.5 degrees, so t is about 0.414 and f about
    // 927 pixels. The point (10, 0, 100) with radius 1 has near-side depth 101 and lands at x =
    // 512 + 10 * 927 / 101, about 604.
    const double f = 768.0 / (2.0 * t);
    const struct {
        float x, y, z, radius;
        int want;
    } cases[] = {
        {0, 0, 100, 1, 1},          // straight ahead, view depth -100
        {10, 0, 100, 1, 1},         // right of centre
        {0, 10, 100, 1, 1},         // above centre: screen y shrinks
        {-30, -20, 50, 2, 1},
        {0, 0, 205, 5, 0},          // view depth equals the radius
        {200, 0, 100, 1, 0},        // wholly beyond the right edge
        {-200, 0, 100, 1, 0},       // beyond the left edge
        {0, 100, 100, 1, 0},        // beyond the top
        {0, -100, 100, 1, 0},       // beyond the bottom
        {60, 0, 100, 10, 1},        // centre off screen, sphere reaching in
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << "," << k.z << " r " << k.radius);
        SpVector c(k.x, k.y, k.z, 1.0f);
        // The -1 values are markers: after a result of 0 they must still be there, since the
        // outputs are written just for a sphere that is on screen.
        float sx = -1.0f, sy = -1.0f;
        EXPECT_EQ(env_->CheckInnerScreen(&c, k.radius, &sx, &sy), k.want);
        EXPECT_EQ(env_->CheckInnerScreen(&c, k.radius, nullptr, nullptr), k.want);
        if (k.want == 1) {
            const double depth = 200.0 - k.z + k.radius;
            EXPECT_NEAR(sx, 512.0 + k.x * f / depth, 0.01);
            EXPECT_NEAR(sy, 384.0 - k.y * f / depth, 0.01);
        } else {
            EXPECT_EQ(sx, -1.0f);
            EXPECT_EQ(sy, -1.0f);
        }
    }
    SpVector ahead(0, 0, 100, 1.0f);
    float sx = 0, sy = 0;
    ASSERT_EQ(env_->CheckInnerScreen(&ahead, 1.0f, &sx, &sy), 1);
    EXPECT_EQ(sx, 512.0f);
    EXPECT_EQ(sy, 384.0f);
    // The screen size of the layer sets the centre.
    env_->screenWidth = 640;
    env_->screenHeight = 480;
    // A point on the view axis maps to half the width and half the height, here 320 and 240.
    ASSERT_EQ(env_->CheckInnerScreen(&ahead, 1.0f, &sx, &sy), 1);
    EXPECT_EQ(sx, 320.0f);
    EXPECT_EQ(sy, 240.0f);
}

TEST_F(KitEnv, MissingCameraOrStackMakesTheOperationsDoNothing)
{
    delete env_->camera;
    // The pointer is cleared because TearDown deletes the environment, which would otherwise still
    // refer to the deleted camera.
    env_->camera = nullptr;
    SpVector p(0, 0, 100), t(0, 0, 0), up(0, 1, 0);
    env_->SetApplicationCamera(&p, &t, &up, 8000, 1, 10, 1);
    env_->SetApplicationCamera(&p, &t, 8000, 1, 10, 1, 5);
    float sx = -1;
    EXPECT_EQ(env_->CheckInnerScreen(&p, 1, &sx, nullptr), 0);
    EXPECT_EQ(sx, -1.0f);

    delete env_->matrixStack;
    env_->matrixStack = nullptr;
    SpMatrix m;
    SpkMatrixUnit(&m);
    env_->SetCurrentMatrix(&m);
    EXPECT_EQ(env_->GetCurrentMatrix(), nullptr);
    EXPECT_EQ(env_->PushMatrix(), nullptr);
    EXPECT_EQ(env_->PopMatrix(), nullptr);
}

class KitEnvSmallHeap : public KitHeapTest {
protected:
    // The default stack needs 64 matrices of 16 floats, 4096 bytes, which cannot fit in 2 KB,
    // while the smaller camera still can.
    KitEnvSmallHeap() : KitHeapTest(2 * 1024, true) {}
};

TEST_F(KitEnvSmallHeap, EnvironmentWithoutRoomForItsStackIsFlagged)
{
    // The failed allocation prints a message; capturing it keeps the test output quiet.
    testing::internal::CaptureStderr();
    SpkEnv* e = new SpkEnv(-1, 3);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->flags & SPK_BASE_FLAG_NO_MEMORY, 0);
    EXPECT_EQ(e->matrixStack, nullptr);
    EXPECT_EQ(e->GetCurrentMatrix(), nullptr);
    ASSERT_NE(e->camera, nullptr);
    // Light records come from the global allocator, so they are available even when the kit heap
    // is too small for the stack.
    EXPECT_NE(e->GetEmptyLightData(), nullptr);
    delete e;
}

}  // namespace
