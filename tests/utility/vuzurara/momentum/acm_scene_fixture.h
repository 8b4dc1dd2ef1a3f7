// Test fixture of the modules that act on the scene around an effect: the
// module fixture with the scene family registered, senders of constant values
// and environments with light records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmscene {

using acmsc::F;
using acmsc::Mod;
using acmsc::Module;

// A sender of the constant v to index `index` of the next module, sending in
// frames start to end of its own clock (end -1: every frame).
inline Module Send(float v, uint32_t index = 0, float end = -1)
{
    Module m = Mod(700);
    m.param = acmsc::SendParam({F(v)}, {index});
    m.end = end;
    return m;
}

inline SpMatrix Unit()
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    return m;
}

inline void ExpectMatrix(const SpMatrix& got, const SpMatrix& want, const std::string& what, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], tolerance) << what << " element " << i;
}

inline void ExpectVector(const SpVector& got, float x, float y, float z, const std::string& what,
                         float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
    EXPECT_NEAR(got.z, z, tolerance) << what;
}

class SceneTest : public acmsc::SendColourTest {
protected:
    void SetUp() override
    {
        acmsc::SendColourTest::SetUp();
        if (HasFatalFailure())
            return;
        AcmModuleFamily f = AcmSceneModules();
        for (unsigned i = 0; i < f.count; ++i)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
    }

    // The current environment, with `lights` light records, and its camera.
    SpkEnv* Env(unsigned lights, SpVector position = SpVector(0, 0, 0), SpVector target = SpVector(0, 0, 1))
    {
        delete env_;
        env_ = new SpkEnv(4, lights);
        Camera(position, target);
        return env_;
    }

    // The leaf's parent frame: translation t, with its rotation kept by the leaf.
    void Parent(_ackLeaf* l, const SpMatrix& rotation, SpVector t)
    {
        parent_ = rotation;
        parent_.m[12] = t.x;
        parent_.m[13] = t.y;
        parent_.m[14] = t.z;
        l->status.leafData->keepRotation = 1;
    }
};

}  // namespace acmscene
