// Test fixture shared by the module fixtures that draw through a primitive
// leaf (kind 8): a spangle server whose kind 8 is the test's recording
// primitive, the module families under test, a current scene environment
// with a camera on +Z looking at the origin, and one primitive leaf with one
// texture running the modules.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmtx {

class PrimitiveLeafTest : public AcmModuleTest {
protected:
    using MakeSpangle = SpkSpangleBase* (*)();
    using Family = AcmModuleFamily (*)();

    // The primitive made for kind 8 and the module families attached.
    PrimitiveLeafTest(MakeSpangle primitive, std::initializer_list<Family> families)
        : primitive_(primitive), families_(families)
    {
    }

    void SetUp() override
    {
        AcmModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        spangles_ = new SpkSpangleServer(0);
        ASSERT_EQ(spangles_->AttachSpangle(primitive_, ackt::Kind8), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles_), 1);
        for (Family family : families_) {
            const AcmModuleFamily f = family();
            for (unsigned i = 0; i < f.count; i++)
                ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        }
        saved_ = _gpCurrentEnv;
        env_ = new SpkEnv(4, 0);
        ASSERT_NE(env_->camera, nullptr);
        Camera(SpVector(0, 0, 10), SpVector(0, 0, 0));
    }
    void TearDown() override
    {
        _gpCurrentEnv = saved_;
        delete env_;
        AcmModuleTest::TearDown();
    }

    // The environment made current with its camera at `position` looking at `target`.
    void Camera(const SpVector& position, const SpVector& target)
    {
        env_->camera->SetPosition(position.x, position.y, position.z);
        env_->camera->SetTarget(target.x, target.y, target.z);
        env_->camera->SetUpVector(0, 1, 0);
        _gpCurrentEnv = env_;
    }

    // The effect and package of a primitive leaf running the modules, whose
    // one texture is a resource of the magic with the surface count as its
    // payload; keepRotation: the leaf keeps the parent's rotation and scale.
    void PreparePrimitive(const std::vector<Module>& modules, uint32_t keepRotation = 0, const char* magic = "TXTR",
                          uint32_t surfaces = 1)
    {
        ackw::Leaf leaf;
        leaf.keepRotation = keepRotation;
        leaf.resourceKind = 8;
        leaf.lists[0] = {0};
        ackw::Package pkg;
        ackw::Resource r;
        r.magic = magic;
        r.payload = {surfaces};
        pkg.resources.push_back(r);
        LoadRecord(modules, leaf, pkg);
    }
    // That leaf, made.
    _ackLeaf* LoadPrimitive(const std::vector<Module>& modules, uint32_t keepRotation = 0,
                            const char* magic = "TXTR", uint32_t surfaces = 1)
    {
        PreparePrimitive(modules, keepRotation, magic, surfaces);
        _ackLeaf* l = MakeIndexed(0, 1);
        EXPECT_FALSE(l->InError());
        return l;
    }

    SpkEnv* env_ = nullptr;
    SpkEnv* saved_ = nullptr;

private:
    MakeSpangle primitive_;
    std::vector<Family> families_;
};

}  // namespace acmtx
