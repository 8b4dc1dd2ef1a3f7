/*
 * Checks the billboard emitter that draws each particle as a textured quad, covering emission,
 * motion, death, colour, size, cell animation, orientation and clean-up. Run steps one frame and
 * returns the quads drawn in it, newest particle first. Particles move during the draw, so the
 * first quad is already one step past birth, and a frame that cannot draw does not move them.
 * Tests with several cases take the leaf and the instance down by hand after each case, clearing
 * both fixture pointers so the next Load starts anew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "spangle/nn/hy_spk_interpolation.h"
#include "tests/utility/vuzurara/momentum/acm_particle_fixture.h"

namespace {

using namespace acmpt;
using AcmParticle = AcmParticleTest;

TEST_F(AcmParticle, TheFamilyRegistersTheBillboardEmitterAsModule101)
{
    const AcmModuleFamily f = AcmParticleModules();
    ASSERT_GE(f.count, 1u);
    EXPECT_EQ(f.entries[0].id(), 101u);
    _ackLeaf* l = Load(Emitter{});
    EXPECT_STREQ(std::string(Emitter0(l)->GetTag(), 4).c_str(), "MPBE");
}

TEST_F(AcmParticle, EmissionCountsLiveParticlesFrameByFrame)
{
    struct Case {
        const char* name;
        int limitMode;
        float limit;
        float interval;
        int emitCount;
        int maxParticles;
        float warmUp;
        std::vector<unsigned> live;  // after each frame
    };
    // Emission happens in frame 1 and then once per interval, so interval 3 creates in frames 1
    // and 4. In a frame's burst the limit 2.5 acts as 2, while the warm-up lets a third particle
    // through because 2 is still below 2.5. Warm-up 10 at interval 3 steps at 0, 3, 6 and 9, and
    // with the first frame's particle that makes 5.
    const Case cases[] = {
        {"no limit, one a frame", 0, 0, 1, 1, 8, 0, {1, 2, 3, 4}},
        {"count limit 0 emits nothing", 1, 0, 1, 3, 8, 0, {0, 0, 0}},
        {"count limit 2.5 stops a burst at 2", 1, 2.5f, 1, 5, 8, 0, {2, 2, 2}},
        {"count limit 2.5 stops the warm-up at 3", 1, 2.5f, 1, 5, 8, 1, {3, 3}},
        {"time limit 2 stops after two frames", 2, 2, 1, 1, 8, 0, {1, 1, 1}},
        {"interval 0 emits every frame without warm-up", 0, 0, 0, 2, 8, 10, {2, 4, 6}},
        {"negative interval emits every frame", 0, 0, -1, 1, 8, 0, {1, 2, 3}},
        {"every third frame", 0, 0, 3, 1, 8, 0, {1, 1, 1, 2}},
        {"used-up pool", 0, 0, 1, 2, 3, 0, {2, 3, 3}},
        {"warm-up 10 at interval 3 runs four steps", 0, 0, 3, 1, 8, 10, {5, 5, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.limitMode = c.limitMode;
        e.param.limit = c.limit;
        e.param.interval = c.interval;
        e.param.emitCount = c.emitCount;
        e.param.maxParticles = c.maxParticles;
        e.param.warmUp = c.warmUp;
        _ackLeaf* l = Load(e);
        _acmParticleBillboardEx* m = Emitter0(l);
        for (size_t f = 0; f < c.live.size(); f++) {
            const std::vector<Quad> quads = Run(l);
            EXPECT_EQ(m->LiveCount(), c.live[f]) << "frame " << f + 1;
            // The pool and the drawn quads are compared separately, so a particle that is alive
            // but not drawn would show up.
            EXPECT_EQ(quads.size(), c.live[f]) << "frame " << f + 1;
        }
        // Reaching a limit or emptying the pool only pauses emission. The module must stay on to
        // draw what is still alive.
        EXPECT_FALSE(m->IsOff());
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, AUsedUpPoolStillResetsTheEmissionTimer)
{
    Emitter e;
    // One particle fills the pool, so the second frame's burst finds nothing free. The timer must
    // go back to 0 all the same, otherwise it would keep growing while the pool is full.
    e.param.maxParticles = 1;
    _ackLeaf* l = Load(e);
    Run(l);
    Run(l);
    EXPECT_EQ(Emitter0(l)->LiveCount(), 1u);
    EXPECT_EQ(Emitter0(l)->emitTimer, 0.0f);
}

TEST_F(AcmParticle, ParticlesMoveInTheDrawPhaseSoTheFirstDrawIsOneStepPastBirth)
{
    Emitter e;
    e.param.origin[0] = 2;
    e.param.maxParticles = 1;
    e.param.velocityX = {1, 1};
    e.param.accelY = {0.5f, 0.5f};
    _ackLeaf* l = Load(e);
    float x = 2, y = 0, vy = 0;
    for (int f = 1; f <= 4; f++) {
        // The velocity is raised before it is added to the position, so y runs 0.5, 1.5, 3, 5.
        // Adding the old velocity first would give 0, 0.5, 1.5, 3.
        vy += 0.5f;
        x += 1;
        y += vy;
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u) << "frame " << f;
        EXPECT_NEAR(q[0].Centre().x, x, 1e-4) << "frame " << f;
        EXPECT_NEAR(q[0].Centre().y, y, 1e-4) << "frame " << f;
        EXPECT_NEAR(q[0].Width(), 1.0f, 1e-4);
        EXPECT_NEAR(q[0].Height(), 1.0f, 1e-4);
    }
}

TEST_F(AcmParticle, DeathModesEndParticlesAndTheyAreRecycled)
{
    struct Case {
        const char* name;
        int deathMode;
        float life;
        float speed;
        std::vector<unsigned> drawn;
    };
    // The field life is an age in mode 0 and a speed threshold in modes 1 and 2, where a particle
    // dies at or above it and at or below it. The test runs before the draw, so a particle with
    // age limit 2 is drawn once, dies at its second step and is replaced by the new one.
    const Case cases[] = {
        {"age 2", 0, 2, 0, {1, 1, 1, 1}},
        {"age 3", 0, 3, 0, {1, 2, 2, 2}},
        {"speed at least 0 kills at the first draw", 1, 0, 0, {0, 0, 0}},
        {"speed at least 5 keeps slow particles", 1, 5, 1, {1, 2, 3}},
        {"speed at most 0.5 kills still particles", 2, 0.5f, 0, {0, 0, 0}},
        {"speed at most 0.5 keeps fast particles", 2, 0.5f, 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.deathMode = c.deathMode;
        e.param.life = c.life;
        e.param.velocityX = {c.speed, c.speed};
        _ackLeaf* l = Load(e);
        for (size_t f = 0; f < c.drawn.size(); f++)
            EXPECT_EQ(Run(l).size(), c.drawn[f]) << "frame " << f + 1;
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, ColourKeysAndModes)
{
    struct Case {
        const char* name;
        int colorMode;
        std::vector<std::vector<float>> keys;
        // Channels are packed from red in the top byte down to alpha in the lowest.
        uint32_t color;  // at the second frame (colour time 2)
    };
    // The leaf sets the material colour to the trunk colour, (0.5, 0.5, 0.5, 1): 127 per channel.
    const Case cases[] = {
        {"one key is constant", 0, {{5, 0.5f, 0.25f, 1, 1}}, 0x7f3fffffu},
        {"durations below 0.0001 give the first key", 0, {{0, 0.5f, 0, 0, 1}, {0.00005f, 1, 1, 1, 1}}, 0x7f0000ffu},
        {"halfway between two keys", 0, {{0, 0, 0, 0, 1}, {4, 1, 1, 1, 1}}, 0x7f7f7fffu},
        {"past the last key", 0, {{0, 0, 0, 0, 1}, {1, 1, 0, 0, 1}}, 0xff0000ffu},
        {"mode 0 does not clamp", 0, {{0, 1.2f, 0, 0, 1}}, 0x320000ffu},
        {"mode 1 is the material colour", 1, {{0, 1, 0, 0, 1}}, 0x7f7f7fffu},
        {"mode 2 adds the material colour and clamps", 2, {{0, 0.6f, 0, 0.2f, 1}}, 0xff7fb2ffu},
        {"mode 3 multiplies by the material colour", 3, {{0, 0.6f, 0, 1, 1}}, 0x4c007fffu},
        {"other modes clamp the key colour", 7, {{0, 1.2f, -0.5f, 0, 1}, {10, 1.2f, -0.5f, 0, 1}}, 0xff0000ffu},
        {"the first key is packed unclamped", 7, {{0, 1.2f, 0, 0, 1}}, 0x320000ffu},
    };
    trunk_.color.r = trunk_.color.g = trunk_.color.b = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.colorMode = c.colorMode;
        e.param.maxParticles = 1;
        e.colorKeys = c.keys;
        _ackLeaf* l = Load(e);
        // The colour is written again after Load, so the frames run with 0.5 whatever loading does
        // to the trunk.
        trunk_.color.r = trunk_.color.g = trunk_.color.b = 0.5f;
        // This frame only brings the colour time to 1; the expected values belong to time 2.
        Run(l);
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].color, c.color) << std::hex << q[0].color;
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, ColourLoopRestartsTheKeys)
{
    Emitter e;
    e.param.maxParticles = 1;
    e.param.colorLoop = 1;
    e.colorKeys = {{0, 0, 0, 0, 1}, {4, 1, 1, 1, 1}};
    _ackLeaf* l = Load(e);
    // The keys span 4 frames from black to white, so times 1, 2 and 3 give 63, 127 and 191 per
    // channel. Time 4 already counts as time 0 of the next round, which is why white is not seen.
    const uint32_t want[] = {0x3f3f3fffu, 0x7f7f7fffu, 0xbfbfbfffu, 0x000000ffu, 0x3f3f3fffu};
    for (uint32_t w : want) {
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].color, w) << std::hex << q[0].color;
    }
}

TEST_F(AcmParticle, ScaleKeysMakeALineOfTwoKeysAndASplineOfMore)
{
    Emitter two;
    two.param.maxParticles = 1;
    two.param.scaleCurve = 1;
    two.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}, {4, 3, 5, 0, 0, 0, 0, 0}};
    _ackLeaf* l = Load(two);
    for (int f = 1; f <= 6; f++) {
        // Past the last key the size is held, so frames 5 and 6 repeat the 3 x 5 of frame 4.
        const float t = f > 4 ? 4.0f : float(f);
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].Width(), 1 + 0.5f * t, 1e-4) << "frame " << f;
        EXPECT_NEAR(q[0].Height(), 1 + t, 1e-4) << "frame " << f;
    }

    Emitter three = two;
    // The first number of a key is the time since the key before it: 0, 2, 2 become the spline
    // times 0, 2 and 4 used below.
    three.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}, {2, 3, 2, 0, 0, 0, 0, 0}, {2, 2, 4, 0, 0, 0, 0, 0}};
    SpkInterpolationKBSpline::Key keys[3];
    SpkInterpolationKBSpline::SetKey(keys[0], 0, 1, 1, 0, 0, 0, 0, 0, 0);
    SpkInterpolationKBSpline::SetKey(keys[1], 2, 3, 2, 0, 0, 0, 0, 0, 0);
    SpkInterpolationKBSpline::SetKey(keys[2], 4, 2, 4, 0, 0, 0, 0, 0, 0);
    // The expected sizes come from the same spline class the engine offers, with width as x and
    // height as y, so the test pins down how the keys are handed over and not the curve formula.
    SpkInterpolationKBSpline spline;
    ASSERT_EQ(spline.Create(keys, 3), 1);
    delete leaves_.back();
    leaves_.pop_back();
    delete inst_;
    inst_ = nullptr;
    l = Load(three);
    for (int f = 1; f <= 4; f++) {
        float x = 0, y = 0, z = 0;
        spline.GetPosition(x, y, z, float(f));
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].Width(), x, 1e-4) << "frame " << f;
        EXPECT_NEAR(q[0].Height(), y, 1e-4) << "frame " << f;
    }
}

TEST_F(AcmParticle, CellAnimationPlaysInEachOrder)
{
    struct Case {
        const char* name;
        int start, end, backward, loop;
        std::vector<int> cells;  // drawn in frames 1, 2, ...
    };
    // A sheet of 4 x 2 cells; each cell lasts one frame, so the first draw
    // already shows the cell after the start.
    const Case cases[] = {
        {"rising", 1, 3, 0, 1, {2, 3, 1, 2}},
        {"rising, held", 1, 3, 0, 0, {2, 3, 3, 3}},
        {"rising through the sheet's end", 5, 2, 0, 1, {6, 7, 0, 1, 2, 5, 6}},
        {"falling through the sheet's start", 2, 5, 1, 1, {1, 0, 7, 6, 5, 2, 1}},
        {"falling", 5, 2, 1, 1, {4, 3, 2, 5, 4}},
        {"falling, held", 5, 2, 1, 0, {4, 3, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.maxParticles = 1;
        e.param.patternAnim = 1;
        e.param.columns = 4;
        e.param.rows = 2;
        e.param.startPattern = c.start;
        e.param.endPattern = c.end;
        e.param.backward = c.backward;
        e.param.patternLoop = c.loop;
        _ackLeaf* l = Load(e);
        for (size_t f = 0; f < c.cells.size(); f++) {
            const std::vector<Quad> q = Run(l);
            ASSERT_EQ(q.size(), 1u);
            const int cell = c.cells[f];
            // The first pair is the corner with the smaller coordinates and the second the
            // opposite one. Cell 6 is column 2, row 1, giving (0.5, 0.5) to (0.75, 1).
            EXPECT_FLOAT_EQ(q[0].uv[0], float(cell % 4) * 0.25f) << "frame " << f + 1;
            EXPECT_FLOAT_EQ(q[0].uv[1], float(cell / 4) * 0.5f) << "frame " << f + 1;
            EXPECT_FLOAT_EQ(q[0].uv[2], float(cell % 4 + 1) * 0.25f) << "frame " << f + 1;
            EXPECT_FLOAT_EQ(q[0].uv[3], float(cell / 4 + 1) * 0.5f) << "frame " << f + 1;
        }
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, RandomStartCellsStayInThePlayRange)
{
    Emitter e;
    e.param.maxParticles = 8;
    e.param.emitCount = 8;
    e.param.patternAnim = 1;
    e.param.columns = 4;
    e.param.rows = 2;
    e.param.startPattern = 6;
    e.param.endPattern = 1;
    // A cell that lasts 100 frames keeps the first draw from advancing the animation, so the quads
    // show the start cells as they were picked.
    e.param.frameTime = 100;
    e.param.randomStart = 1;
    _ackLeaf* l = Load(e);
    const std::vector<Quad> q = Run(l);
    ASSERT_EQ(q.size(), 8u);
    for (const Quad& quad : q) {
        // Works back from the texture corner to the cell number: u = 0.75 and v = 0.5 give 3 + 4 =
        // 7. The added 0.5 rounds, as a plain cast would cut 2.9999 down to 2.
        const int cell = int(quad.uv[0] * 4 + 0.5f) + 4 * int(quad.uv[1] * 2 + 0.5f);
        // The range runs from 6 through the end of the sheet to 1, so the valid cells are 6, 7, 0
        // and 1, and the two bounds are joined by "or".
        EXPECT_TRUE(cell >= 6 || cell <= 1) << cell;
    }
}

TEST_F(AcmParticle, FacingsOrientTheQuad)
{
    // From +X looking back at the origin with y up, the right-hand side is -Z, which is the
    // direction expected of the two camera facings. The camera is level with the particle, so both
    // give the same quad.
    env_->camera->SetPosition(10, 0, 0);
    struct Case {
        const char* name;
        int facing;
        SpVector across;  // unit direction from the left to the right corners
    };
    const Case cases[] = {
        {"camera billboard", 0, SpVector(0, 0, -1)},
        {"upright toward the camera", 1, SpVector(0, 0, -1)},
        {"drawn orientation along +Z keeps the quad in the XY plane", 2, SpVector(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.maxParticles = 1;
        e.param.facing = c.facing;
        e.param.directionZ = {1, 1};
        e.param.width = {2, 2};
        _ackLeaf* l = Load(e);
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        const SpVector& tl = q[0].corner[0];
        const SpVector& tr = q[0].corner[2];
        // The width is 2, so half the difference between the top corners is a unit vector. Corner
        // 1 lies below corner 0, and corner 2 is to its right.
        EXPECT_NEAR((tr.x - tl.x) / 2, c.across.x, 1e-3);
        EXPECT_NEAR((tr.y - tl.y) / 2, c.across.y, 1e-3);
        EXPECT_NEAR((tr.z - tl.z) / 2, c.across.z, 1e-3);
        EXPECT_NEAR(q[0].corner[0].y - q[0].corner[1].y, 1.0f, 1e-3);
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, RotationModesTurnTheQuad)
{
    struct Case {
        const char* name;
        int mode;
        float angle;
        SpVector velocity;
        int want;  // particle angle after the first draw, 16-bit turns
        float acrossX, acrossY;
    };
    // The angle counts from upright toward -X, with 65536 steps in a turn: up is 0, sideways to -X
    // is 16384 and down is 32768. The quad's left-to-right direction is the cosine and sine of the
    // angle; 24240 steps are about 133.2 degrees, giving (-0.684, 0.730).
    const Case cases[] = {
        {"turned each draw", 0, 90, SpVector(0, 0, 0), 16383, 0, 1},
        {"turned once at birth", 1, 90, SpVector(0, 0, 0), 16383, 0, 1},
        {"along the velocity, exact, upward", 2, 0, SpVector(0, 1, 0), 0, 1, 0},
        {"along the velocity, exact, downward", 2, 0, SpVector(0, -1, 0), 32768, -1, 0},
        {"along the velocity, piecewise, downward", 3, 0, SpVector(0, -1, 0), 32768, -1, 0},
        {"along the velocity, piecewise, sideways", 3, 0, SpVector(-1, 0, 0), 16384, 0, 1},
        {"along the velocity, piecewise, diagonal", 3, 0, SpVector(1, 1, 0), 24240, -0.6838f, 0.7296f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter e;
        e.param.maxParticles = 1;
        e.param.rotationMode = c.mode;
        e.param.angle = {c.angle, c.angle};
        e.param.width = {2, 2};
        e.param.velocityX = {c.velocity.x, c.velocity.x};
        e.param.velocityY = {c.velocity.y, c.velocity.y};
        _ackLeaf* l = Load(e);
        const std::vector<Quad> q = Run(l);
        ASSERT_EQ(q.size(), 1u);
        // Converting degrees to angle steps cuts off the fraction, so 90 degrees may come out as
        // 16383 or 16384. The tolerance of 2 accepts both.
        EXPECT_NEAR(Emitter0(l)->liveList->angle, c.want, 2);
        EXPECT_NEAR((q[0].corner[2].x - q[0].corner[0].x) / 2, c.acrossX, 5e-3);
        EXPECT_NEAR((q[0].corner[2].y - q[0].corner[0].y) / 2, c.acrossY, 5e-3);
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, SetUpFailuresSwitchTheModuleOff)
{
    struct Case {
        const char* name;
        Emitter e;
    };
    std::vector<Case> cases(5);
    cases[0].name = "scale curve with one key";
    cases[0].e.param.scaleCurve = 1;
    cases[0].e.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}};
    cases[1].name = "texture index past the leaf's list";
    cases[1].e.param.textureIndex = 1;
    cases[2].name = "cells outside the sheet";
    cases[2].e.param.patternAnim = 1;
    cases[2].e.param.columns = 2;
    cases[2].e.param.endPattern = 4;
    cases[3].name = "pool larger than the kit heap";
    cases[3].e.param.maxParticles = 100000;
    cases[4].name = "negative colour-key duration";
    // A key's time is counted from the key before it, so a negative duration would make the times
    // run backward.
    cases[4].e.colorKeys = {{0, 1, 1, 1, 1}, {-1, 1, 1, 1, 1}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        _ackLeaf* l = Load(c.e);
        EXPECT_TRUE(Run(l).empty());
        // The first run makes the failed set-up attempt, and the second checks that the module
        // then stays off.
        EXPECT_TRUE(Run(l).empty());
        EXPECT_TRUE(Emitter0(l)->IsOff());
        EXPECT_EQ(Emitter0(l)->LiveCount(), 0u);
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticle, WithoutASpangleTextureNothingIsQueuedAndNothingMoves)
{
    Emitter e;
    e.param.maxParticles = 1;
    e.param.velocityX = {1, 1};
    _ackLeaf* l = Load(e);
    ASSERT_EQ(Run(l).size(), 1u);
    SpkEssenceBase* texture = Prim(l)->texture;
    // The texture is taken away only for a while. The saved pointer goes back below, so the
    // primitive ends the test with the texture it had.
    Prim(l)->texture = nullptr;
    EXPECT_TRUE(Run(l).empty());
    EXPECT_TRUE(Run(l).empty());
    // Movement is part of the draw, so the two frames without a texture leave the particle at 1.
    // The next drawn frame takes it to 2, not to 4.
    EXPECT_NEAR(Emitter0(l)->liveList->position.x, 1.0f, 1e-5);
    Prim(l)->texture = texture;
    const std::vector<Quad> q = Run(l);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].Centre().x, 2.0f, 1e-4);
}

TEST_F(AcmParticle, WhenTheWindowClosesEveryParticleVanishes)
{
    Emitter e;
    e.end = 3;
    _ackLeaf* l = Load(e);
    size_t last = 0;
    int frames = 0;
    for (std::vector<Quad> q = Run(l); !q.empty() && frames < 10; q = Run(l), frames++) {
        // Until the window closes the number of quads may only grow. A falling but non-zero count
        // would mean that particles were leaving one by one instead of all at once.
        EXPECT_GE(q.size(), last);
        last = q.size();
    }
    EXPECT_GE(last, 3u);
    // Ten turns without an empty frame would mean that the window did not close; the counter keeps
    // the loop from running on.
    EXPECT_LT(frames, 10);
    EXPECT_EQ(Emitter0(l)->pool, nullptr);
    EXPECT_EQ(Emitter0(l)->LiveCount(), 0u);
    EXPECT_TRUE(Run(l).empty());
}

TEST_F(AcmParticle, NoFrameAllocatesOnceStarted)
{
    Emitter e;
    e.param.emitCount = 2;
    e.param.deathMode = 0;
    e.param.life = 2;
    e.param.scaleCurve = 1;
    e.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}, {2, 3, 2, 0, 0, 0, 0, 0}, {2, 2, 4, 0, 0, 0, 0, 0}};
    _ackLeaf* l = Load(e);
    // Allocations for the pool and the scale curve belong to the first frame, so the heap is read
    // only after it.
    Run(l);
    SpkHeapStatus before;
    SpkBase::_pHeap->GetStatus(&before, 0);
    // With age limit 2 and two births a frame, particles are taken from the pool and returned to
    // it in the measured frames, so recycling is covered as well as drawing.
    for (int f = 0; f < 6; f++)
        EXPECT_FALSE(Run(l).empty());
    SpkHeapStatus after;
    SpkBase::_pHeap->GetStatus(&after, 0);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.freeCount, before.freeCount);
}

TEST_F(AcmParticle, ALeafAwayFromTheOriginDrawsItsParticlesAroundItOnce)
{
    Emitter e;
    e.param.maxParticles = 1;
    _ackLeaf* l = Load(e);
    parent_.m[12] = 5;
    const std::vector<Quad> q = Run(l);
    ASSERT_EQ(q.size(), 1u);
    // The quad must stand at 5 and not at 10. The corners already contain the leaf's matrix, so
    // the flag checked next has to keep the world matrix from being applied on top.
    EXPECT_NEAR(q[0].Centre().x, 5.0f, 1e-4);
    EXPECT_NE(Prim(l)->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
}

TEST_F(AcmParticle, WorldSpaceParticlesStayWhereTheyWereBorn)
{
    Emitter e;
    e.param.maxParticles = 2;
    e.param.worldSpace = 1;
    _ackLeaf* l = Load(e);
    parent_.m[12] = 5;
    Run(l);
    // The first particle was born with the leaf at 5 and must stay there, while the one born in
    // this frame starts at 8.
    parent_.m[12] = 8;
    std::vector<Quad> q = Run(l);
    ASSERT_EQ(q.size(), 2u);
    // The newest particle heads the list.
    EXPECT_NEAR(q[0].Centre().x, 8.0f, 1e-4);
    EXPECT_NEAR(q[1].Centre().x, 5.0f, 1e-4);
}

TEST(AcmParticleColor, PackingKeepsTheLowEightBitsOfEachTruncatedChannel)
{
    // Channels are cut, not rounded, and not clamped: 0.5 x 255 = 127.5 gives 0x7f, 0.999 x 255 =
    // 254.7 gives 0xfe, 0.0039 x 255 = 0.99 gives 0, and 1.2 x 255 = 306 wraps to 0x32.
    EXPECT_EQ(AcmPackColor(1, 0.5f, 0, 1), 0xff7f00ffu);
    EXPECT_EQ(AcmPackColor(1.2f, 0, 0, 0), 0x32000000u);
    EXPECT_EQ(AcmPackColor(0.999f, 0.0039f, 0, 0), 0xfe000000u);
}

}  // namespace
