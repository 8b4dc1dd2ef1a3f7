// The particle emitters on the test display: still particles of known colours
// at known places, run and drawn into a rendered environment and read back,
// seen from an oblique camera and from one looking at a displaced leaf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/momentum/acm_particle_fixture.h"
#include "utility/vuzurara/ack_leaf.h"

namespace {

using ackt::kWhite;
constexpr float kSizeWorld = 2.4f;

struct Particle {
    SpVector at;
    float r, g, b;
};

class ParticleDisplay : public ackt::AckLeafDisplayTest {
protected:
    void AttachModules() override { AttachFamily(AcmParticleModules()); }

    // One emitter module per particle, each emitting one still particle of
    // its colour at its place (node i of the followed object for module 106).
    std::vector<acmtx::Module> Emitters(unsigned id, const std::vector<Particle>& particles)
    {
        std::vector<acmtx::Module> modules;
        nodes_.nodes.clear();
        for (size_t i = 0; i < particles.size(); i++) {
            const Particle& p = particles[i];
            const std::vector<std::vector<float>> colour = {{0, p.r, p.g, p.b, 1}};
            const float origin[3] = {p.at.x, p.at.y, p.at.z};
            auto still = [&](auto e) {
                e.param.maxParticles = 1;
                e.param.blendMode = SPK_PRIM_BLEND_ALPHA;
                e.param.width = e.param.height = {kSizeWorld, kSizeWorld};
                std::memcpy(e.param.origin, origin, sizeof(origin));
                e.colorKeys = colour;
                modules.push_back(e.Build());
            };
            if (id == _acmParticleBillboardEx::GetId()) {
                still(acmpt::Emitter{});
            } else if (id == _acmParticleBillboardPV::GetId()) {
                still(acmpt::EmitterPV{});
            } else {
                acmpt::EmitterND e;
                e.param.maxParticles = 1;
                e.param.blendMode = SPK_PRIM_BLEND_ALPHA;
                e.param.width = e.param.height = {kSizeWorld, kSizeWorld};
                e.nodes = {acmpt::NodeEntry(uint32_t(i))};
                e.colorKeys = colour;
                modules.push_back(e.Build());
                SpMatrix node;
                SpkMatrixUnit(&node);
                node.m[12] = p.at.x, node.m[13] = p.at.y, node.m[14] = p.at.z;
                nodes_.nodes.push_back(node);
            }
        }
        return modules;
    }

    // One white-textured primitive leaf running the modules.
    void Play(const std::vector<acmtx::Module>& modules)
    {
        std::vector<ackw::Mom> moms;
        for (const acmtx::Module& m : modules)
            moms.push_back(acmtx::WrittenMom(m));
        PlayLeaf(PrimitiveLeaf(moms), ackt::TexturePackage(kWhite), &nodes_);
    }

    void Look(SpVector eye, SpVector target)
    {
        eye_ = eye;
        target_ = target;
        camera_->SetPosition(eye.x, eye.y, eye.z);
        camera_->SetTarget(target.x, target.y, target.z);
        ASSERT_EQ(env_->SetSpkCamera(), 1);
    }

    // One frame with the leaf at (x, y, z): it runs, the environment clears
    // and projects, the leaf draws.
    void Frame(float x, float y, float z) { RenderLeafAt(x, y, z, false); }

    // Where the camera projects a world point (pixel column and row as
    // glReadPixels counts them, from the bottom), and half of kSizeWorld
    // there in pixels.
    struct Spot {
        float x, y, half;
    };
    Spot Screen(const SpVector& p) const
    {
        auto unit = [](SpVector v) {
            const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return SpVector(v.x / l, v.y / l, v.z / l);
        };
        auto cross = [](const SpVector& a, const SpVector& b) {
            return SpVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        };
        auto dot = [](const SpVector& a, const SpVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        const SpVector f = unit(SpVector(target_.x - eye_.x, target_.y - eye_.y, target_.z - eye_.z));
        const SpVector r = unit(cross(f, SpVector(0, 1, 0)));
        const SpVector u = cross(r, f);
        const SpVector d(p.x - eye_.x, p.y - eye_.y, p.z - eye_.z);
        const float depth = dot(d, f);
        const float scale = hyenvtest::kSize / 2.0f / std::tan(float(M_PI) / 8.0f) / depth;
        const float centre = hyenvtest::kSize / 2.0f;
        return {centre + dot(d, r) * scale, centre + dot(d, u) * scale, kSizeWorld / 2.0f * scale};
    }

    // The particle's colour at its projected centre and just inside its quad
    // (two pixels in from each edge), the background just outside it.
    void ExpectDrawn(const Particle& p)
    {
        const Spot s = Screen(p.at);
        ASSERT_GT(s.half, 4.0f);
        const int want[3] = {int(p.r * 255), int(p.g * 255), int(p.b * 255)};
        auto colourAt = [&](float x, float y) {
            return IsColour(int(std::floor(x)), int(std::floor(y)), want[0], want[1], want[2], 8);
        };
        auto backgroundAt = [&](float x, float y) { return IsBackground(int(std::floor(x)), int(std::floor(y))); };
        EXPECT_TRUE(colourAt(s.x, s.y)) << "centre";
        const float in = s.half - 2, out = s.half + 2;
        for (const auto& [dx, dy] : std::vector<std::pair<float, float>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            SCOPED_TRACE(testing::Message() << "direction " << dx << ", " << dy);
            EXPECT_TRUE(colourAt(s.x + dx * in, s.y + dy * in)) << "just inside the quad";
            EXPECT_TRUE(backgroundAt(s.x + dx * out, s.y + dy * out)) << "just outside the quad";
        }
    }

    acmpt::NodeObject nodes_;
    SpVector eye_{0, 0, 10};
    SpVector target_{0, 0, 0};
};

TEST_F(ParticleDisplay, StillParticlesShowTheirColourAtTheirProjectedCentresFacingAnObliqueCamera)
{
    const std::vector<Particle> particles = {
        {SpVector(0, 0, 0), 1, 0, 0},
        {SpVector(3, -1, -1), 0, 1, 0},
        {SpVector(-3, 1.5f, 0.5f), 0, 0, 1},
    };
    for (unsigned id : {_acmParticleBillboardEx::GetId(), _acmParticleBillboardPV::GetId(),
                        _acmParticleBillboardND::GetId()}) {
        SCOPED_TRACE(testing::Message() << "module " << id);
        Play(Emitters(id, particles));
        Look(SpVector(7, 5, 9), SpVector(0, 0, 0));
        for (int f = 0; f < 3; f++)
            Frame(0, 0, 0);
        for (const Particle& p : particles) {
            SCOPED_TRACE(testing::Message() << "particle at " << p.at.x << ", " << p.at.y << ", " << p.at.z);
            ExpectDrawn(p);
        }
        Forget();
    }
}

TEST_F(ParticleDisplay, ALeafAtFiveDrawsItsParticlesAroundFiveNotTwiceThat)
{
    for (unsigned id : {_acmParticleBillboardEx::GetId(), _acmParticleBillboardPV::GetId()}) {
        SCOPED_TRACE(testing::Message() << "module " << id);
        Play(Emitters(id, {{SpVector(0, 0, 0), 1, 0, 0}}));
        Look(SpVector(5, 0, 10), SpVector(5, 0, 0));
        for (int f = 0; f < 3; f++)
            Frame(5, 0, 0);
        ExpectDrawn({SpVector(5, 0, 0), 1, 0, 0});
        Forget();
    }
}

}  // namespace
