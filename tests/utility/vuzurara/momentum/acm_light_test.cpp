/*
 * Checks how light modules fill the environment's light records. A leaf is given its modules, a
 * place and a colour, Env provides a number of records, and each run lets a module claim the first
 * free record and write its light there. Records stay claimed until they are freed, so a test that
 * runs a second frame and expects the same record must free them in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_scene_fixture.h"
#include "utility/vuzurara/momentum/acm_light.h"

namespace {

using acmscene::ExpectVector;
using acmscene::F;
using acmscene::Mod;
using acmscene::Module;
using acmscene::Send;

// The three values end up as the light's intensity, range start and range end.
Module PointLight(float a, float b, float c) { return Mod(370, {0, F(a), F(b), F(c)}); }
Module SpecularLight(uint32_t source, float r, float g, float b) { return Mod(373, {0, source, F(r), F(g), F(b)}); }

class LightModules : public acmscene::SceneTest {
protected:
    // The colour every leaf starts its frame with; set after loading.
    void ElementColour()
    {
        // Four different values, so a channel that is swapped or left out shows in the checks.
        trunk_.color.r = 0.1f;
        trunk_.color.g = 0.2f;
        trunk_.color.b = 0.3f;
        trunk_.color.a = 0.4f;
    }
    // The environment hands its lights over each frame: all free again.
    void FreeLights()
    {
        for (unsigned i = 0; i < env_->lightCount; ++i)
            env_->lights[i].inUse = 0;
    }
    void ExpectParams(const _spkSpangleLightData& light, float a, float b, float c, const std::string& what)
    {
        EXPECT_EQ(light.inUse, 1u) << what;
        EXPECT_EQ(light.kind, uint32_t(SPK_ENV_LIGHT_POINT)) << what;
        EXPECT_EQ(light.intensity, a) << what;
        EXPECT_EQ(light.rangeStart, b) << what;
        EXPECT_EQ(light.rangeEnd, c) << what;
    }
};

// The value 5 sent at index 1 replaces the range start, giving 1, 5, 3. The record's own
// parameters must not be overwritten by it, or the second run would not read 1, 2, 3.
TEST_F(LightModules, PointLightTakesSentParametersOnlyInTheFrameTheyAreSent)
{
    _ackLeaf* l = Leaf({Send(5, 1, 0), PointLight(1, 2, 3)});
    Parent(l, acmscene::Unit(), SpVector(4, 5, 6));
    ElementColour();
    Env(2);
    Run(l, 1);
    ExpectParams(env_->lights[0], 1, 5, 3, "sent at index 1");
    ExpectVector(env_->lights[0].position, 4, 5, 6, "position");
    EXPECT_FLOAT_EQ(env_->lights[0].color.g, 0.2f);
    EXPECT_FLOAT_EQ(env_->lights[0].color.a, 0.4f);
    EXPECT_EQ(env_->lights[1].inUse, 0u);
    // Without this the second run would find record 0 taken and write to record 1, and the check
    // below would see the old light.
    FreeLights();
    Run(l, 1);
    ExpectParams(env_->lights[0], 1, 2, 3, "nothing sent");
}

// Index 0 takes 7 and index 2 takes 8; the 9 at index 3 has no parameter to go to, so the result
// is 7, 2, 8.
TEST_F(LightModules, SentIndexesBeyondTheThirdAreIgnored)
{
    _ackLeaf* l = Leaf({Send(7, 0), Send(8, 2), Send(9, 3), PointLight(1, 2, 3)});
    Env(1);
    Run(l, 1);
    ExpectParams(env_->lights[0], 7, 2, 8, "indexes 0 and 2");
}

// Both leaves run without the records being freed in between, so the second must pass over the one
// the first has claimed.
TEST_F(LightModules, TwoPointLightLeavesTakeTwoRecords)
{
    LoadModules({PointLight(1, 2, 3)});
    _ackLeaf* first = MakeLeaf(2, 0);
    _ackLeaf* second = MakeLeaf(2, 1);
    Env(3);
    Frame(first);
    Frame(second);
    ExpectParams(env_->lights[0], 1, 2, 3, "first");
    ExpectParams(env_->lights[1], 1, 2, 3, "second");
    EXPECT_EQ(env_->lights[2].inUse, 0u);
}

// Runs each module with all records taken and then with no environment at all.
TEST_F(LightModules, NothingChangesWhenEveryRecordIsInUseOrThereIsNoEnvironment)
{
    for (Module m : {PointLight(1, 2, 3), SpecularLight(0, 1, 1, 1), SpecularLight(1, 1, 1, 1), Mod(374)}) {
        Reset();
        _ackLeaf* l = Leaf({m});
        Env(2);
        // Filling the bytes with a nonzero pattern marks each record as in use and also makes any
        // stray write show up in the comparison.
        std::memset(static_cast<void*>(env_->lights), 0x5A, 2 * sizeof(_spkSpangleLightData));
        std::vector<uint8_t> before(2 * sizeof(_spkSpangleLightData));
        std::memcpy(before.data(), env_->lights, before.size());
        Run(l, 2);
        EXPECT_EQ(std::memcmp(before.data(), env_->lights, before.size()), 0) << m.id;
        NoCamera();
        Run(l, 1);
    }
}

// Source 0 takes the record's colour, which has no alpha and leaves 0 there. Source 1, and
// likewise the unknown 7, take all four channels from the element.
TEST_F(LightModules, SpecularLightColourFromTheRecordOrTheElement)
{
    struct Case {
        uint32_t source;
        float r, g, b, a;
    };
    for (const Case& c : {Case{0, 0.5f, 0.6f, 0.7f, 0}, Case{1, 0.1f, 0.2f, 0.3f, 0.4f}, Case{7, 0.1f, 0.2f, 0.3f, 0.4f}}) {
        Reset();
        _ackLeaf* l = Leaf({SpecularLight(c.source, 0.5f, 0.6f, 0.7f)});
        Parent(l, acmscene::Unit(), SpVector(-1, 2, 8));
        ElementColour();
        Env(1);
        Run(l, 1);
        const _spkSpangleLightData& light = env_->lights[0];
        EXPECT_EQ(light.inUse, 1u);
        EXPECT_EQ(light.kind, ACM_LIGHT_SPECULAR);
        // A specular light carries the leaf's translation in its direction field.
        ExpectVector(light.direction, -1, 2, 8, "second vector");
        EXPECT_FLOAT_EQ(light.color.r, c.r) << c.source;
        EXPECT_FLOAT_EQ(light.color.g, c.g) << c.source;
        EXPECT_FLOAT_EQ(light.color.b, c.b) << c.source;
        EXPECT_FLOAT_EQ(light.color.a, c.a) << c.source;
    }
}

// The module is marked as drawing, yet the only record must still be free after two runs.
TEST_F(LightModules, LightIdModuleTakesNoRecord)
{
    _ackLeaf* l = Leaf({Mod(374)});
    Env(1);
    Run(l, 2);
    EXPECT_EQ(env_->lights[0].inUse, 0u);
    EXPECT_TRUE(l->ModuleAt(0)->state & ACK_MOM_DRAWS);
}

}  // namespace
