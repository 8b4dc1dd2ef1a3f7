/*
 * Runs an emitter whose particles are born at the nodes of a coordinate object, and checks the
 * resulting sprites against values worked out by hand. A test usually places nodes, fills in an
 * emitter description, loads it into a leaf and then steps one frame per RunSprites call, reading
 * the returned sprites or the module's live list. Nodes, parent and trunk matrices and the current
 * environment belong to the fixture, so a change made between Load and a frame is seen by that
 * frame. Tests that loop over cases call Reset at the end of each turn, so the next turn starts
 * from its own Load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_math.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_particle_fixture.h"

namespace {

using namespace acmpt;
using AcmParticleND = AcmParticleTest;

TEST_F(AcmParticleND, TheFamilyRegistersTheNodeEmitterAsModule106)
{
    const AcmModuleFamily f = AcmParticleModules();
    ASSERT_EQ(f.count, 3u);
    EXPECT_EQ(f.entries[2].id(), 106u);
    PlaceNode(0, 0, 0, 0);
    _ackLeaf* l = Load(EmitterND{});
    // The tag is cut to four characters before the comparison, so it does not have to end in a
    // zero byte.
    EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), "MPBN");
}

TEST_F(AcmParticleND, ANodeDragsItsParticleByDecayingShares)
{
    EmitterND e;
    e.param.maxParticles = 1;
    // The share of the node's movement passed on to a particle starts at 1 and drops by 0.25 a
    // frame, which gives the drags 1, 0.75, 0.5, 0.25 and then 0.
    e.param.followDecay = {0.25f, 0.25f};
    _ackLeaf* l = Load(e);
    // The node moves by (1, 0, 0) a frame; the first frame only arms following.
    const float drags[] = {0, 1, 0.75f, 0.5f, 0.25f, 0, 0};
    // The particle is born where the node stands in frame 1, at x = 1. Adding the drags gives 1,
    // 2, 2.75, 3.25, 3.5, and it stays at 3.5 while the node moves on to 7.
    float x = 1;
    for (int f = 1; f <= 7; f++) {
        PlaceNode(0, float(f), 0, 0);
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        ASSERT_EQ(s.size(), 1u) << "frame " << f;
        x += drags[f - 1];
        EXPECT_NEAR(s[0].x, x, 1e-5) << "frame " << f;
        EXPECT_NEAR(s[0].y, 0.0f, 1e-6);
    }
}

// The drawn velocity stays what it was at birth. Each frame adds velocity x (1 + growth x age) +
// acceleration x age to the position, so acceleration does not build up in the velocity as it does
// in plain integration.
TEST_F(AcmParticleND, VelocityIsScaledByAgeNotIntegrated)
{
    struct Case {
        const char* name;
        float growth;
        int clamp;
        float accel;
    };
    // With growth -0.1 the steps are 0.9, 0.8 and so on down to 0 at age 10, so the clamped
    // particle comes to rest at 4.5. With growth 0.5 and acceleration 0.25 the first step is 1 +
    // 0.5 + 0.25 = 1.75.
    const Case cases[] = {
        {"shrinking, clamped at age 10", -0.1f, 1, 0},
        {"shrinking, unclamped turns back", -0.1f, 0, 0},
        {"growing with an acceleration times age", 0.5f, 0, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        EmitterND e;
        e.param.maxParticles = 1;
        e.param.velocityX = {1, 1};
        e.param.accelX = {c.accel, c.accel};
        e.param.speedGrowth = c.growth;
        e.param.growthClamp = c.clamp;
        _ackLeaf* l = Load(e);
        float x = 0;
        std::vector<float> xs;
        for (int f = 1; f <= 14; f++) {
            const float age = float(f);
            // The growth factor is limited at -1 because 1 + k would turn negative below that and
            // the particle would run backward.
            float k = c.growth * age;
            if (c.clamp && k < -1)
                k = -1;
            x += (1 + k) + c.accel * age;
            const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
            ASSERT_EQ(s.size(), 1u);
            EXPECT_NEAR(s[0].x, x, 1e-3) << "frame " << f;
            xs.push_back(s[0].x);
        }
        if (c.clamp) {
            // Index 9 is the frame of age 10, where the clamped step reaches 0, so nothing may be
            // added in the four frames after it.
            EXPECT_FLOAT_EQ(xs[13], xs[9]);
        } else if (c.growth < 0) {
            // Frames 12 to 14 add -0.2, -0.3 and -0.4, so the particle is 0.9 behind its place in
            // frame 11. The 0.5 leaves room for rounding.
            EXPECT_LT(xs[13], xs[10] - 0.5f);
        }
        Reset();
    }
}

TEST_F(AcmParticleND, LifeAgesParticlesOutUnlessItsMinimumIsNegative)
{
    struct Case {
        const char* name;
        _acmParticleRange life;
        std::vector<unsigned> live;
    };
    // A particle with life 3 is drawn with 2 and then 1 left and is gone when it reaches 0. At one
    // birth a frame that settles at two live particles. A range that starts below 0 turns ageing
    // off, whatever its upper end, so the count keeps rising.
    const Case cases[] = {
        {"life 3", {3, 3}, {1, 2, 2, 2, 2}},
        {"negative minimum", {-1, 5}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        EmitterND e;
        e.param.interval = 1;
        e.param.life = c.life;
        e.end = 8;
        _ackLeaf* l = Load(e);
        for (size_t f = 0; f < c.live.size(); f++) {
            EXPECT_EQ(RunSprites(l).size(), c.live[f]) << "frame " << f + 1;
            EXPECT_EQ(NodeEmitter(l)->LiveCount(), c.live[f]) << "frame " << f + 1;
        }
        // The window closes: every particle vanishes at once.
        int frames = 0;
        // The limit of 10 ends the loop if the emitter does not stop; the check after it turns
        // that case into a failure instead of a hang.
        while (!RunSprites(l).empty() && frames < 10)
            frames++;
        EXPECT_LT(frames, 10);
        // Closing the window must give back the particle pool and the stored node positions, not
        // merely empty the live list.
        EXPECT_EQ(NodeEmitter(l)->pool, nullptr);
        EXPECT_EQ(NodeEmitter(l)->previous, nullptr);
        EXPECT_EQ(NodeEmitter(l)->LiveCount(), 0u);
        Reset();
    }
}

TEST_F(AcmParticleND, AlphaFadesOverTheLastOfLife)
{
    struct Case {
        const char* name;
        _acmParticleRange life;
        float fadeTime;
        int frame;
        uint32_t alpha;
    };
    // Alpha is life left / fade time x 255, cut to a whole number and held at 255 while more life
    // is left than the fade time. With life 10 and fade time 4, frame 7 leaves 3, and 3 / 4 x 255
    // = 191.25 gives 191.
    const Case cases[] = {
        {"5 of 10 left halves the alpha", {10, 10}, 10, 5, 127},
        {"9 of 10 left", {10, 10}, 10, 1, 229},
        {"1 of 10 left", {10, 10}, 10, 9, 25},
        {"more left than the fade time", {10, 10}, 4, 5, 255},
        {"3 of 4 left", {10, 10}, 4, 7, 191},
        {"particles that never age out stay opaque", {-1, -1}, 10, 5, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        EmitterND e;
        e.param.maxParticles = 1;
        e.param.life = c.life;
        e.param.fadeTime = c.fadeTime;
        e.colorKeys = {{0, 1, 0.5f, 0, 1}};
        _ackLeaf* l = Load(e);
        std::vector<_spkPrimitiveParticle> s;
        for (int f = 1; f <= c.frame; f++)
            s = RunSprites(l);
        ASSERT_EQ(s.size(), 1u);
        // Alpha sits in the lowest byte, with red, green and blue above it. The key's 0.5 green
        // becomes 127 (0x7f), and the fade must leave these three channels alone.
        EXPECT_EQ(s[0].color & 0xffu, c.alpha);
        EXPECT_EQ(s[0].color >> 8, 0xff7f00u);
        Reset();
    }
}

TEST_F(AcmParticleND, AnEntryWithCountZeroEmitsNothingButTracksItsNode)
{
    EmitterND e;
    e.param.interval = 1;
    // Entry 0 follows node 0 but creates nothing, while entry 1 creates one particle a frame at
    // node 1. A sprite away from y = 5 would therefore have come from the wrong entry.
    e.nodes = {NodeEntry(0, 0), NodeEntry(1, 1)};
    PlaceNode(1, 0, 5, 0);
    _ackLeaf* l = Load(e);
    for (int f = 1; f <= 3; f++) {
        PlaceNode(0, float(f), 0, 0);
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        ASSERT_EQ(s.size(), unsigned(f));
        for (const _spkPrimitiveParticle& p : s)
            EXPECT_NEAR(p.y, 5.0f, 1e-6);
        const _acmParticleBillboardND* m = NodeEmitter(l);
        EXPECT_NEAR(m->previous[0].x, float(f), 1e-6);
        // In frame 1 there is no earlier position to subtract, so the movement has to be 0 and not
        // the distance from the origin. From frame 2 on it is the node's step of 1.
        EXPECT_NEAR(m->delta[0].x, f == 1 ? 0.0f : 1.0f, 1e-6) << "frame " << f;
        EXPECT_NEAR(m->delta[1].y, 0.0f, 1e-6);
    }
}

TEST_F(AcmParticleND, WithoutACoordinateObjectTheModuleSwitchesItselfOff)
{
    EmitterND e;
    e.param.interval = 1;
    // With a warm-up of 5 at interval 1, particles would be created before the first frame if the
    // missing object were noticed too late. The live count of 0 below rules that out.
    e.param.warmUp = 5;
    _ackLeaf* l = Load(e, false);
    EXPECT_TRUE(RunSprites(l).empty());
    EXPECT_TRUE(NodeEmitter(l)->IsOff());
    EXPECT_EQ(NodeEmitter(l)->LiveCount(), 0u);
    // The second run shows that a module that is off stays silent.
    EXPECT_TRUE(RunSprites(l).empty());
}

TEST_F(AcmParticleND, EmissionPointsLieOnTheTurnedSegmentAndTheNodeTurnsVelocities)
{
    struct Case {
        const char* name;
        int turnVelocity, turnAccel;
        float velocity, accel;
        SpVector step2;  // movement from frame 1 to frame 2 (age 2)
    };
    // Velocity and acceleration are turned by the node independently of each other. In frame 2 the
    // age is 2, so a velocity of 1 moves the particle by 1 and an acceleration of 1 moves it by 2,
    // along x as drawn or along y when turned.
    const Case cases[] = {
        {"velocity as drawn", 0, 0, 1, 0, SpVector(1, 0, 0)},
        {"velocity turned", 1, 0, 1, 0, SpVector(0, 1, 0)},
        {"acceleration turned", 0, 1, 0, 1, SpVector(0, 2, 0)},
        {"acceleration as drawn", 0, 0, 0, 1, SpVector(2, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 0 turned a quarter about Z (x becomes y) and placed at (1, 2, 3).
        PlaceNode(0, 0, 0, 0);
        // 0x4000 is a quarter of the 65536 steps in a full turn. The translation is written
        // straight into the matrix afterwards, so the rotation cannot move it.
        SpkMatrixRotateZ(&object_.nodes[0], 0x4000, &object_.nodes[0]);
        object_.nodes[0].m[12] = 1, object_.nodes[0].m[13] = 2, object_.nodes[0].m[14] = 3;
        EmitterND e;
        // The first burst uses up the pool, so no particle is added in frame 2 and index i means
        // the same particle in s1 and s2.
        e.param.maxParticles = 4;
        e.param.velocityX = {c.velocity, c.velocity};
        e.param.accelX = {c.accel, c.accel};
        e.nodes[0].count = 4;
        // The segment runs 2 units along the node's own x axis, which the quarter turn maps to
        // world y.
        e.nodes[0].direction[0] = 2;
        e.nodes[0].turnVelocity = c.turnVelocity;
        e.nodes[0].turnAccel = c.turnAccel;
        _ackLeaf* l = Load(e);
        const std::vector<_spkPrimitiveParticle> s1 = RunSprites(l);
        const std::vector<_spkPrimitiveParticle> s2 = RunSprites(l);
        ASSERT_EQ(s1.size(), 4u);
        ASSERT_EQ(s2.size(), 4u);
        // Sprites are written from the head of the live list, newest first.
        for (size_t i = 0; i < 4; i++) {
            EXPECT_NEAR(s2[i].x - s1[i].x, c.step2.x, 1e-4);
            EXPECT_NEAR(s2[i].y - s1[i].y, c.step2.y, 1e-4);
            EXPECT_NEAR(s2[i].z - s1[i].z, 0.0f, 1e-4);
        }
        const _stParticleND* p = NodeEmitter(l)->liveList;
        for (; p; p = p->next) {
            // Born on the segment from (1, 2, 3) to (1, 4, 3), strictly inside it.
            const SpVector& v = p->velocity;
            const SpVector& a = p->acceleration;
            // Two frames have added the velocity twice and the acceleration times ages 1 + 2 = 3.
            // Taking both away gives back the birth point.
            const float bx = p->position.x - (v.x * 2 + a.x * 3);
            const float by = p->position.y - (v.y * 2 + a.y * 3);
            EXPECT_NEAR(bx, 1.0f, 1e-4);
            EXPECT_GT(by, 2.0f);
            EXPECT_LT(by, 4.0f);
            EXPECT_NEAR(p->position.z, 3.0f, 1e-5);
        }
        Reset();
    }
}

TEST_F(AcmParticleND, ParticlesStartInsideOrOnTheEmissionSphere)
{
    for (int onSurface : {0, 1}) {
        SCOPED_TRACE(onSurface);
        PlaceNode(0, 1, 1, 1);
        EmitterND e;
        e.param.maxParticles = 16;
        e.param.onSurface = onSurface;
        // No velocity is set in this test, so the first draw still shows the birth points.
        e.nodes[0].radius = 0.5f;
        e.nodes[0].count = 16;
        _ackLeaf* l = Load(e);
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        ASSERT_EQ(s.size(), 16u);
        float nearest = 1;
        for (const _spkPrimitiveParticle& p : s) {
            const float d = std::sqrt((p.x - 1) * (p.x - 1) + (p.y - 1) * (p.y - 1) + (p.z - 1) * (p.z - 1));
            if (onSurface)
                EXPECT_NEAR(d, 0.5f, 1e-4);
            else
                EXPECT_LE(d, 0.5f + 1e-4);
            nearest = std::min(nearest, d);
        }
        if (!onSurface) {
            // At least one of the 16 points has to lie well below the radius, otherwise the inside
            // setting could pass with all its points on the surface.
            EXPECT_LT(nearest, 0.45f);
        }
        Reset();
    }
}

TEST_F(AcmParticleND, ARadialVelocityPointsAwayFromTheEmissionPoint)
{
    PlaceNode(0, 0, 0, 0);
    EmitterND e;
    e.param.maxParticles = 6;
    e.param.onSurface = 1;
    e.param.velocityMode = 1;
    // In velocity mode 1 the x range supplies the speed along the outward direction, so 2 is the
    // length of the whole velocity and not its x part.
    e.param.velocityX = {2, 2};
    e.nodes[0].radius = 1;
    e.nodes[0].count = 6;
    _ackLeaf* l = Load(e);
    RunSprites(l);
    for (const _stParticleND* p = NodeEmitter(l)->liveList; p; p = p->next) {
        // Born at u (|u| = 1) and moved once by 2u: the position is 3u.
        const SpVector& v = p->velocity;
        EXPECT_NEAR(p->position.x, v.x * 1.5f, 1e-4);
        EXPECT_NEAR(p->position.y, v.y * 1.5f, 1e-4);
        EXPECT_NEAR(p->position.z, v.z * 1.5f, 1e-4);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-4);
    }
}

TEST_F(AcmParticleND, NodePositionsFollowTheBranchCoordinateMode)
{
    struct Case {
        uint32_t mode;
        SpVector at;
    };
    // Mode 0 takes the node position as it is, mode 1 adds the trunk matrix (x + 10) and mode 2
    // the parent matrix (y + 20). Each matrix shifts its own axis, so the result shows which one
    // was used.
    const Case cases[] = {
        {0, SpVector(1, 1, 1)},
        {1, SpVector(11, 1, 1)},
        {2, SpVector(1, 21, 1)},
        {0x10001, SpVector(11, 1, 1)},  // the mode is read as 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PlaceNode(0, 1, 1, 1);
        _ackLeaf* l = Load(EmitterND{});
        // The mode and both matrices are set after Load, so this also requires them to be read
        // when the frame runs and not when the module is loaded.
        inst_->curBranch->coordMode = c.mode;
        SpkMatrixUnit(&trunk_.matrix);
        trunk_.matrix.m[12] = 10;
        parent_.m[13] = 20;
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_NEAR(s[0].x, c.at.x, 1e-5);
        EXPECT_NEAR(s[0].y, c.at.y, 1e-5);
        EXPECT_NEAR(s[0].z, c.at.z, 1e-5);
        Reset();
    }
}

TEST_F(AcmParticleND, CameraPullMovesDrawnPositionsTowardTheCamera)
{
    struct Case {
        const char* name;
        float pull;
        bool camera;
        float z;
    };
    // The pull is a distance toward the camera, which lies on the +Z side here: 2 moves the sprite
    // to z = 2, and -1 moves it to z = -1.
    const Case cases[] = {
        {"pull 2", 2, true, 2},
        {"pull -1 pushes away", -1, true, -1},
        {"pull below the threshold", 0.00005f, true, 0},
        {"no camera", 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        EmitterND e;
        e.nodes[0].cameraPull = c.pull;
        _ackLeaf* l = Load(e);
        // Without a current environment there is no camera to pull toward, and the sprite must be
        // drawn unshifted. The pointer is put back right after the frame because it is global and
        // the next case needs it.
        _gpCurrentEnv = c.camera ? env_ : nullptr;
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        _gpCurrentEnv = env_;
        ASSERT_EQ(s.size(), 1u);
        // The tolerance is smaller than the pull of 0.00005 in the threshold case, so applying
        // that pull would fail here.
        EXPECT_NEAR(s[0].z, c.z, 1e-5);
        // The pull changes only the drawn position. Were it stored in the particle, it would add
        // up frame after frame.
        EXPECT_NEAR(NodeEmitter(l)->liveList->position.z, 0.0f, 1e-6);
        Reset();
    }
}

TEST_F(AcmParticleND, EmissionLimitsAndWarmUpOnEveryNode)
{
    struct Case {
        const char* name;
        int limitMode;
        float limit;
        float interval, warmUp;
        std::vector<unsigned> live;
    };
    // Two nodes create two particles per step. With count limit 3 a frame passes the test at 2 and
    // creates both, giving 4, while the warm-up stops between the nodes at exactly 3. Warm-up 10
    // at interval 3 steps at 0, 3, 6 and 9, which makes 8; the first frame adds 2, and the next
    // burst comes three frames later.
    const Case cases[] = {
        {"count limit tested once a frame", 1, 3, 1, 0, {2, 4, 4}},
        {"time limit", 2, 2, 1, 0, {2, 2, 2}},
        {"warm-up 10 at interval 3 runs four steps", 0, 0, 3, 10, {10, 10, 10, 12}},
        {"warm-up stops at the count limit", 1, 3, 3, 10, {3, 3, 3, 3}},
        {"interval 0 disables the warm-up", 0, 0, 0, 10, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        PlaceNode(1, 0, 1, 0);
        EmitterND e;
        e.param.maxParticles = 16;
        e.param.limitMode = c.limitMode;
        e.param.limit = c.limit;
        e.param.interval = c.interval;
        e.param.warmUp = c.warmUp;
        e.nodes = {NodeEntry(0), NodeEntry(1)};
        _ackLeaf* l = Load(e);
        for (size_t f = 0; f < c.live.size(); f++)
            EXPECT_EQ(RunSprites(l).size(), c.live[f]) << "frame " << f + 1;
        Reset();
    }
}

TEST_F(AcmParticleND, AHugeCountFillsThePoolAndEndsTheBurst)
{
    PlaceNode(0, 0, 0, 0);
    EmitterND e;
    e.param.maxParticles = 16;
    // The burst has to end when the pool is empty. Counting on to 0x7fffffff would keep the frame
    // busy for two billion turns.
    e.nodes[0].count = 0x7fffffff;
    _ackLeaf* l = Load(e);
    EXPECT_EQ(RunSprites(l).size(), 16u);
    // Only particles really taken from the pool are counted, not the number asked for.
    EXPECT_EQ(NodeEmitter(l)->createdCount, 16);
}

TEST_F(AcmParticleND, WarmUpAdvancesParticlesByPlainIntegration)
{
    PlaceNode(0, 0, 0, 0);
    EmitterND e;
    e.param.interval = 2;
    e.param.warmUp = 2;
    e.param.life = {5, 5};
    e.param.velocityX = {1, 1};
    e.param.accelX = {0.5f, 0.5f};
    _ackLeaf* l = Load(e);
    Frame(l);
    // One warm-up step of 2: velocity 1 + 0.5 x 2 = 2, position 2 x 2 = 4,
    // life 3, age 2; then the first frame: age 3, x += 1 + 0.5 x 3, life 2.
    const _stParticleND* p = NodeEmitter(l)->liveList;
    ASSERT_NE(p, nullptr);
    // The first frame puts its own new particle at the head of the list, so the warmed-up one is
    // the next entry when there are two.
    const _stParticleND* warmed = p->next ? p->next : p;
    EXPECT_NEAR(warmed->velocity.x, 2.0f, 1e-5);
    // The warm-up changes the velocity itself, whereas the frame after it adds velocity +
    // acceleration x age and leaves the velocity at 2. That makes 4 + 2 + 1.5 = 7.5.
    EXPECT_NEAR(warmed->position.x, 4.0f + 2.0f + 1.5f, 1e-4);
    EXPECT_NEAR(warmed->life, 2.0f, 1e-5);
    EXPECT_NEAR(warmed->age, 3.0f, 1e-5);
}

TEST_F(AcmParticleND, SpritesCarrySizeCellsSurfaceAndAngle)
{
    struct Case {
        const char* name;
        int rotationMode;
        int start, end;
        std::vector<int> cells;
        int32_t angle;
    };
    // The cell advances before the draw, so start 1 shows 2 first. This emitter does not wrap
    // through the end of the sheet: start 5 with end 2 stays on 5. 45 degrees are 45 x 65536 / 360
    // = 8192 angle steps, and a velocity along x lies a quarter turn, 16384, from upright.
    const Case cases[] = {
        {"rising cells loop", 0, 1, 3, {2, 3, 1, 2}, AcmTruncate(45 * 182.04445f)},
        {"a start past the end stays on the start", 1, 5, 2, {5, 5, 5}, SpkArcCos(0.0f)},
        {"piecewise angle", 2, 0, 7, {1, 2, 3}, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        EmitterND e;
        e.param.maxParticles = 1;
        e.param.width = {2, 2};
        e.param.height = {3, 3};
        e.param.keepAspect = 1;
        e.param.velocityX = {1, 1};
        e.param.angle = {45, 45};
        // Modes 1 and 2 take the angle from the velocity here, exactly and piecewise. The
        // billboard emitter of module 101 uses 2 and 3 for the same pair.
        e.param.rotationMode = c.rotationMode;
        e.param.textureSurface = 7;
        e.param.patternAnim = 1;
        e.param.patternLoop = 1;
        e.param.columns = 4;
        e.param.rows = 2;
        e.param.startPattern = c.start;
        e.param.endPattern = c.end;
        _ackLeaf* l = Load(e, true, 1);
        // The scale is multiplied into the matrix, so each case relies on starting with an
        // unscaled parent_. A leftover factor would turn the width of 4 into 8.
        SpkMatrixScaleXYZ(&parent_, 2, 1, 1, &parent_);
        for (size_t f = 0; f < c.cells.size(); f++) {
            const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
            ASSERT_EQ(s.size(), 1u);
            const int cell = c.cells[f];
            // Cell 5 of the 4 x 2 sheet is column 1, row 1, so its corner is at u = 0.25, v = 0.5.
            EXPECT_FLOAT_EQ(s[0].u0, float(cell % 4) * 0.25f) << "frame " << f + 1;
            EXPECT_FLOAT_EQ(s[0].v0, float(cell / 4) * 0.5f) << "frame " << f + 1;
            EXPECT_FLOAT_EQ(s[0].u1, float(cell % 4 + 1) * 0.25f);
            EXPECT_FLOAT_EQ(s[0].v1, float(cell / 4 + 1) * 0.5f);
            EXPECT_NEAR(s[0].width, 4.0f, 1e-5);  // the leaf is scaled by 2 along x
            EXPECT_NEAR(s[0].height, 3.0f, 1e-5);
            EXPECT_EQ(s[0].word, 7u);
            EXPECT_EQ(s[0].rotation, c.angle);
        }
        Reset();
    }
}

TEST_F(AcmParticleND, SetUpFailuresSwitchTheModuleOff)
{
    struct Case {
        const char* name;
        EmitterND e;
    };
    std::vector<Case> cases(6);
    cases[5].name = "texture index past the leaf's list";
    cases[5].e.param.textureIndex = 1;
    cases[0].name = "scale curve with one key";
    cases[0].e.param.scaleCurve = 1;
    // A scale curve needs at least two keys to run between.
    cases[0].e.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}};
    cases[1].name = "no node entries";
    cases[1].e.nodes.clear();
    cases[2].name = "pool larger than the kit heap";
    cases[2].e.param.maxParticles = 100000;
    cases[3].name = "cells outside the sheet";
    cases[3].e.param.patternAnim = 1;
    cases[3].e.param.columns = 2;
    cases[3].e.param.endPattern = 4;
    cases[4].name = "no colour keys";
    cases[4].e.colorKeys.clear();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceNode(0, 0, 0, 0);
        _ackLeaf* l = Load(c.e);
        EXPECT_TRUE(RunSprites(l).empty());
        // The first run attempts the set-up and fails. The second must neither try again nor draw.
        EXPECT_TRUE(RunSprites(l).empty());
        EXPECT_TRUE(NodeEmitter(l)->IsOff());
        EXPECT_EQ(NodeEmitter(l)->LiveCount(), 0u);
        Reset();
    }
}

TEST_F(AcmParticleND, NoFrameAllocatesOnceStarted)
{
    PlaceNode(0, 0, 0, 0);
    PlaceNode(1, 1, 0, 0);
    EmitterND e;
    e.param.maxParticles = 12;
    e.param.interval = 1;
    e.param.life = {3, 3};
    e.param.fadeTime = 1;
    e.param.scaleCurve = 1;
    e.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}, {2, 3, 2, 0, 0, 0, 0, 0}, {2, 2, 4, 0, 0, 0, 0, 0}};
    e.nodes = {NodeEntry(0, 2), NodeEntry(1, 1)};
    e.nodes[1].cameraPull = 1;
    _ackLeaf* l = Load(e);
    // The first frame does the set-up allocations, so the heap is measured only after it.
    RunSprites(l);
    SpkHeapStatus before;
    SpkBase::_pHeap->GetStatus(&before, 0);
    for (int f = 0; f < 6; f++) {
        PlaceNode(1, float(f), 0, 0);
        // Three particles are born per frame and each is drawn in two frames (life 3), so the
        // count settles at 6 from the second frame on. Births and deaths then go on in every
        // measured frame.
        EXPECT_EQ(RunSprites(l).size(), 6u);
    }
    SpkHeapStatus after;
    SpkBase::_pHeap->GetStatus(&after, 0);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.usedCount, before.usedCount);
    // The number of free blocks is compared too, so an allocation that was released again but left
    // the heap split up would also show.
    EXPECT_EQ(after.freeCount, before.freeCount);
}

}  // namespace
