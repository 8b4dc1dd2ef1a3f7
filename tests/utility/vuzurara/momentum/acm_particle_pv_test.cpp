/*
 * Checks the emitter that writes its particles as point sprites: one position, size, colour and
 * angle word per particle instead of four corners. RunSprites steps one frame and returns what was
 * written. Positions already contain the leaf's matrix, so the tests move, turn or scale parent_
 * after Load and look for the effect in the sprites.
 */
#include <gtest/gtest.h>

#include "tests/utility/vuzurara/momentum/acm_particle_fixture.h"

namespace {

using namespace acmpt;
using AcmParticlePV = AcmParticleTest;

TEST_F(AcmParticlePV, TheFamilyRegistersThePointSpriteEmitterAsModule103)
{
    const AcmModuleFamily f = AcmParticleModules();
    ASSERT_GE(f.count, 2u);
    EXPECT_EQ(f.entries[1].id(), 103u);
    _ackLeaf* l = Load(EmitterPV{});
    EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), "MPBP");
}

TEST_F(AcmParticlePV, EmissionTestsItsLimitOncePerBurst)
{
    struct Case {
        const char* name;
        int limitMode;
        float limit;
        int emitCount;
        std::vector<unsigned> live;
    };
    // The limit is tested before a burst and not inside it: 8 is below 10, so a full burst of 4
    // follows and the count ends at 12. The billboard emitter of module 101 cuts a burst short
    // instead.
    const Case cases[] = {
        {"count limit 10 with bursts of 4", 1, 10, 4, {4, 8, 12, 12}},
        {"time limit 2", 2, 2, 1, {1, 1, 1}},
        {"no limit", 0, 0, 2, {2, 4, 6}},
        {"bursts of 0 create nothing", 0, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterPV e;
        e.param.maxParticles = 16;
        e.param.limitMode = c.limitMode;
        e.param.limit = c.limit;
        e.param.emitCount = c.emitCount;
        _ackLeaf* l = Load(e);
        auto* m = static_cast<_acmParticleBillboardPV*>(l->ModuleAt(0));
        for (size_t f = 0; f < c.live.size(); f++) {
            EXPECT_EQ(RunSprites(l).size(), c.live[f]) << "frame " << f + 1;
            EXPECT_EQ(m->LiveCount(), c.live[f]) << "frame " << f + 1;
            if (c.emitCount == 0) {
                // A burst of 0 still counts as an emission, so the timer restarts although nothing
                // was created.
                EXPECT_EQ(m->emitTimer, 0.0f) << "frame " << f + 1;
            }
        }
        delete leaves_.back();
        // The slot is dropped along with the leaf, so leaves_ holds no dangling pointer when the
        // next case loads its own.
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmParticlePV, SpritesMoveInTheExecPhaseAndFollowTheLeafMatrix)
{
    EmitterPV e;
    e.param.maxParticles = 1;
    e.param.velocityX = {1, 1};
    e.param.textureSurface = 3;
    e.param.width = {2, 2};
    e.param.height = {1, 1};
    _ackLeaf* l = Load(e);
    parent_.m[12] = 5;
    for (int f = 1; f <= 3; f++) {
        const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_NEAR(s[0].x, 5.0f + float(f), 1e-4) << "frame " << f;
        EXPECT_NEAR(s[0].width, 2.0f, 1e-5);
        EXPECT_NEAR(s[0].height, 1.0f, 1e-5);
        EXPECT_EQ(s[0].word, 3u);
        EXPECT_EQ(s[0].color, 0xffffffffu);
    }
    // The leaf's offset of 5 is already in the sprite positions. If the world matrix were applied
    // as well, the sprites would be shifted twice.
    EXPECT_NE(Prim(l)->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
}

TEST_F(AcmParticlePV, ALeafScaledByTwoAlongXDoublesEverySpriteWidth)
{
    EmitterPV e;
    e.param.emitCount = 3;
    _ackLeaf* l = Load(e, 1);
    SpkMatrixScaleXYZ(&parent_, 2, 1, 1, &parent_);
    const std::vector<_spkPrimitiveParticle> s = RunSprites(l);
    ASSERT_EQ(s.size(), 3u);
    for (const _spkPrimitiveParticle& p : s) {
        EXPECT_NEAR(p.width, 2.0f, 1e-5);
        EXPECT_NEAR(p.height, 1.0f, 1e-5);
    }
}

TEST_F(AcmParticlePV, WorldParticlesStayWhereTheyWereBornAndATurnedVelocityFollowsTheLeaf)
{
    EmitterPV e;
    e.param.maxParticles = 1;
    e.param.coordMode = 3;
    e.param.velocityX = {1, 1};
    _ackLeaf* l = Load(e, 1);
    // The quarter turn maps the x velocity to y at birth. The translation is written afterwards,
    // so the turn does not affect it.
    SpkMatrixRotateZ(&parent_, 0x4000, &parent_);
    parent_.m[12] = 5;
    std::vector<_spkPrimitiveParticle> s = RunSprites(l);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].x, 5.0f, 1e-3);
    EXPECT_NEAR(s[0].y, 1.0f, 1e-3);
    // Moving the leaf must not carry the living particle along: x stays at the birth value 5 while
    // y goes on from 1 to 2.
    parent_.m[12] = 9;
    s = RunSprites(l);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].x, 5.0f, 1e-3);
    EXPECT_NEAR(s[0].y, 2.0f, 1e-3);
}

}  // namespace
