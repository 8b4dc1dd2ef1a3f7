/*
 * Checks the light table setters and the light motion code, creating no GL context. The table
 * tests call setters on the global nngLight, initialised before and zeroed after each one, and
 * read the slots back; expected directions come from a separate matrix calculation or a simple
 * quarter turn. The motion tests build sub-motions from key arrays and evaluate them at frame 5 of
 * 10, so that an animated field lands halfway between its keys, and check that fields without keys
 * keep the source light's values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/Light/nnlight.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace nntest;

// A tolerance of 0 asks for exact equality, used where a vector must be taken over without
// rounding.
void expectVecNear(const NNS_VEC3& a, const NNS_VEC3& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class LightTable : public ::testing::Test {
protected:
    void SetUp() override { nnInitLight(); }
    void TearDown() override { std::memset(&nngLight, 0, sizeof(nngLight)); }
};

TEST_F(LightTable, RotationDirectionIsTheRotationOfMinusZ)
{
    nnSetLightRotation(0, 0, 0, 0, 0);
    expectVecNear(nngLight.light[0].direction, {0, 0, -1}, 0);
    // 0x4000 is a quarter turn, a full turn being 0x10000; about x it carries (0, 0, -1) to (0, 1,
    // 0).
    nnSetLightRotation(0, 4, 0x4000, 0, 0);
    expectVecNear(nngLight.light[0].direction, {0, 1, 0});
    const NNS_ANGLE3 a = {0x1300, -0x2200, 0x0A00};
    const struct {
        int type;
        uint32_t order;
    } cases[] = {{0, 0x000}, {1, 0x100}, {4, 0x400}, {7, 0x000}};
    // Type 7 has no order of its own: the direction must come out as for type 0, while the slot
    // still records 7.
    for (const auto& k : cases) {
        nnSetLightRotation(1, k.type, a.x, a.y, a.z);
        // Moving by (0, 0, -1) and then rotating leaves the rotated vector in the translation
        // elements 12 to 14.
        const Mat r = mul(rotOrder(a, k.order), translate(0, 0, -1));
        expectVecNear(nngLight.light[1].direction,
                      {float(r.m[12]), float(r.m[13]), float(r.m[14])});
        EXPECT_EQ(nngLight.light[1].rotation_type, k.type);
    }
}

TEST_F(LightTable, SettersFillTheirFieldsAndIgnoreSlotsBeyondEight)
{
    // The attenuation is 1 / start^2, so a start of 2 gives 0.25; a start of 0 has no finite
    // quotient and gives 1e12.
    nnSetLightFallOff(2, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(nngLight.light[2].quadratic_attenuation, 1e12f);
    nnSetLightFallOff(2, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(nngLight.light[2].quadratic_attenuation, 0.25f);
    EXPECT_FLOAT_EQ(nngLight.light[2].constant_attenuation, 1.0f);
    nnSetLightAngle(3, 0x1000, 0x2000);
    EXPECT_FLOAT_EQ(nngLight.light[3].spot_cutoff, 45.0f);
    EXPECT_FLOAT_EQ(nngLight.light[3].spot_exponent, 0.0f);
    nnSetLightColor(4, 0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(nngLight.light[4].specular.g, 0.2f);
    EXPECT_FLOAT_EQ(nngLight.light[4].diffuse.b, 0.3f);
    EXPECT_FLOAT_EQ(nngLight.light[4].diffuse.a, 1.0f);
    nnSetLightPosition(5, 1, 2, 3);
    EXPECT_FLOAT_EQ(nngLight.light[5].position.w, 1.0f);

    // Valid slots are 0 to 7. The whole table is compared afterwards, so a write to any slot would
    // show, not only to the one named.
    const NNS_LIGHT_TABLE before = nngLight;
    nnSetLightSwitch(8, 1);
    nnSetLightColor(8, 1, 1, 1);
    nnSetLightRotation(9, 0, 1, 2, 3);
    nnSetLightFallOff(100, 1, 2);
    const NNS_LIGHT_POINT point = {};
    nnSetLight(8, &point, NNE_LIGHTTYPE_POINT);
    EXPECT_EQ(std::memcmp(&before, &nngLight, sizeof(before)), 0);
}

TEST_F(LightTable, SetLightFillsTheSlotByKindAndKeepsTheSwitch)
{
    const NNS_RGBA color = {0.5f, 0.6f, 0.7f, 0.8f};
    NNS_LIGHT_ROTATION_SPOT spot = {};
    spot.user = 0xDEADBEEF;
    const NNS_VEC3 pos = {1, 2, 3};
    const NNS_ANGLE3 rot = {0x4000, 0, 0};
    nnSetUpRotationSpotLight(&spot, &color, 2.0f, &pos, 4, &rot, 0x1000, 0x2000, 2.0f, 8.0f);
    EXPECT_EQ(spot.user, 0xDEADBEEFu);
    // The switch is set before the light, so the check on l.on shows that nnSetLight does not
    // reset it.
    nnSetLightSwitch(0, 1);
    nnSetLight(0, &spot, NNE_LIGHTTYPE_ROTATION_SPOT);
    const NNS_LIGHT_STATE& l = nngLight.light[0];
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.type, NNE_LIGHTTYPE_ROTATION_SPOT);
    // Intensity is kept apart from the colours, which are stored unscaled: green is 0.6, not 1.2.
    EXPECT_FLOAT_EQ(l.intensity, 2.0f);
    EXPECT_FLOAT_EQ(l.diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(l.specular.b, 0.7f);
    EXPECT_FLOAT_EQ(l.diffuse.a, 1.0f);  // alphas untouched
    EXPECT_FLOAT_EQ(l.ambient.r, 0.0f);
    EXPECT_FLOAT_EQ(l.ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(l.position.w, 1.0f);
    expectVecNear(l.direction, {0, 1, 0});
    EXPECT_FLOAT_EQ(l.spot_cutoff, 45.0f);
    EXPECT_FLOAT_EQ(l.quadratic_attenuation, 0.25f);

    NNS_LIGHT_STANDARD_GL gl = {};
    const NNS_RGBA amb = {0.1f, 0.1f, 0.1f, 1}, dif = {0.9f, 0.8f, 0.7f, 0.6f}, spe = {1, 1, 1, 1};
    // The w of 0 must survive, because this kind takes its position as given, whereas the spot
    // light above gets w = 1.
    const float p4[4] = {4, 5, 6, 0};
    const NNS_VEC3 sd = {0, -1, 0};
    nnSetUpStandardLightGL(&gl, &amb, &dif, &spe, p4, &sd, 3.0f, 30.0f, 1.0f, 0.5f, 0.25f);
    nnSetLight(1, &gl, NNE_LIGHTTYPE_STANDARD_GL);
    const NNS_LIGHT_STATE& s = nngLight.light[1];
    EXPECT_FLOAT_EQ(s.intensity, 1.0f);
    EXPECT_FLOAT_EQ(s.diffuse.a, 0.6f);
    EXPECT_FLOAT_EQ(s.position.w, 0.0f);
    EXPECT_FLOAT_EQ(s.spot_cutoff, 30.0f);
    EXPECT_FLOAT_EQ(s.linear_attenuation, 0.5f);
    expectVecNear(s.direction, sd, 0);

    nnSetLight(2, &gl, 0x40);  // unknown kind: the type only
    EXPECT_EQ(nngLight.light[2].type, 0x40u);
    EXPECT_FLOAT_EQ(nngLight.light[2].diffuse.r, 1.0f);
}

TEST(NnLight, BufferSizesByKind)
{
    // 0x100001 has the size of kind 1, so the extra high bit does not count, while 0x40, which
    // nnSetLight treats as unknown above, gets 100, the largest size in the table.
    const struct {
        uint32_t type;
        size_t size;
    } cases[] = {{1, 36}, {2, 44}, {4, 64}, {16, 64}, {8, 68}, {32, 68}, {0x10000, 100},
                 {0x40, 100}, {0x100001, 36}};
    for (const auto& k : cases)
        EXPECT_EQ(nnEstimateLightBufferSize(k.type), k.size) << std::hex << k.type;
}

// Covers frames 0 to 10 with repeat. The keys are passed by pointer, so the arrays must outlive
// the sub-motion.
NNS_SUBMOTION lightSub(uint32_t type, uint32_t kind, int n, const void* keys)
{
    return {type, kind | NNE_MOTIONTYPE_REPEAT, 0, 0.0f, 10.0f, 0.0f, 10.0f, n, 0, keys};
}

TEST(NnLightMotion, AnimatesTheFieldsOfTheKind)
{
    NNS_LIGHT_TARGET_SPOT spot = {};
    spot.user = 77;
    spot.color = {1, 1, 1, 0.5f};
    spot.intensity = 1;
    spot.position = {0, 10, 0};
    spot.target = {0, 0, 0};
    spot.inner = 0x800;
    spot.outer = 0x1000;
    spot.falloff_start = 1;
    spot.falloff_end = 5;
    NNS_KEY_F3 rgb[2] = {{0, 0, 0, 0}, {10, 1, 0.5f, 0.25f}};
    NNS_KEY_F1 green[2] = {{0, 0}, {10, 0.8f}};
    NNS_KEY_F1 intensity[2] = {{0, 0}, {10, 4}};
    NNS_KEY_F3 position[2] = {{0, 0, 0, 0}, {10, 2, 4, 6}};
    NNS_KEY_F1 falloff_end[2] = {{0, 10}, {10, 20}};
    NNS_KEY_F1 target_y[2] = {{0, 0}, {10, -2}};
    NNS_KEY_A32_1 outer[2] = {{0, 0x1000}, {10, 0x3000}};
    // Order matters: the colour triple sets green to 0.25 at frame 5, and the later green-only
    // entry replaces it with 0.4.
    std::vector<NNS_SUBMOTION> subs = {
        lightSub(0xE00000, NNE_MOTIONIP_LINEAR, 2, rgb),
        lightSub(0x400000, NNE_MOTIONIP_LINEAR, 2, green),  // green alone, after the triple
        lightSub(0x2000000, NNE_MOTIONIP_LINEAR, 2, intensity),
        lightSub(0x700, NNE_MOTIONIP_LINEAR, 2, position),
        lightSub(0x8000000, NNE_MOTIONIP_LINEAR, 2, falloff_end),
        lightSub(0x80000, NNE_MOTIONIP_LINEAR, 2, target_y),
        lightSub(0x20000000 | 0x8, NNE_MOTIONIP_LINEAR, 2, outer),
    };
    NNS_MOTION mot = {NNE_MOTIONTYPE_LIGHT | NNE_MOTIONTYPE_REPEAT, 0, 10,
                      static_cast<int>(subs.size()), subs.data()};
    const NNS_LIGHTPTR src = {NNE_LIGHTTYPE_TARGET_SPOT, &spot};
    NNS_LIGHT_COPY copy;
    nnCalcLightMotion(&copy.ptr, &src, &mot, 5.0f);
    // The result must lie in the copy's own storage rather than point back at the source light.
    ASSERT_EQ(copy.ptr.light, static_cast<void*>(copy.data));
    const auto* out = static_cast<const NNS_LIGHT_TARGET_SPOT*>(copy.ptr.light);
    EXPECT_EQ(out->user, 77u);
    EXPECT_FLOAT_EQ(out->color.r, 0.5f);
    EXPECT_FLOAT_EQ(out->color.g, 0.4f);
    EXPECT_FLOAT_EQ(out->color.b, 0.125f);
    EXPECT_FLOAT_EQ(out->color.a, 0.5f);
    EXPECT_FLOAT_EQ(out->intensity, 2.0f);
    expectVecNear(out->position, {1, 2, 3}, 1e-6f);
    EXPECT_FLOAT_EQ(out->falloff_start, 1.0f);
    EXPECT_FLOAT_EQ(out->falloff_end, 15.0f);
    expectVecNear(out->target, {0, -1, 0}, 1e-6f);
    EXPECT_EQ(out->inner, 0x800);
    EXPECT_EQ(out->outer, 0x2000);

    // A motion of another type must animate nothing: the result equals the source light, with the
    // values of the previous call gone.
    mot.type = NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT;
    nnCalcLightMotion(&copy.ptr, &src, &mot, 5.0f);
    EXPECT_EQ(std::memcmp(copy.ptr.light, &spot, sizeof(spot)), 0);
}

TEST(NnLightMotion, RotationAndRangeOfARotationDirectionalLight)
{
    NNS_LIGHT_ROTATION_DIRECTIONAL light = {};
    light.rotation_type = 1;
    light.range[0] = 1;
    light.range[1] = 2;
    NNS_KEY_A32_3 rot[2] = {{0, 0, 0, 0}, {10, 0x2000, 0x4000, 0x800}};
    // Only the second range value has keys, 10 to 30 giving 20; the first keeps the light's 1.
    NNS_KEY_F1 range[2] = {{0, 10}, {10, 30}};
    std::vector<NNS_SUBMOTION> subs = {
        lightSub(0x3800, NNE_MOTIONIP_LINEAR, 2, rot),
        lightSub(0x80000000, NNE_MOTIONIP_LINEAR, 2, range),
    };
    NNS_MOTION mot = {NNE_MOTIONTYPE_LIGHT | NNE_MOTIONTYPE_REPEAT, 0, 10,
                      static_cast<int>(subs.size()), subs.data()};
    const NNS_LIGHTPTR src = {NNE_LIGHTTYPE_ROTATION_DIRECTIONAL, &light};
    NNS_LIGHT_COPY copy;
    nnCalcLightMotion(&copy.ptr, &src, &mot, 5.0f);
    const auto* out = static_cast<const NNS_LIGHT_ROTATION_DIRECTIONAL*>(copy.ptr.light);
    EXPECT_EQ(out->rotation.x, 0x1000);
    EXPECT_EQ(out->rotation.y, 0x2000);
    EXPECT_EQ(out->rotation.z, 0x400);
    EXPECT_EQ(out->rotation_type, 1);
    EXPECT_FLOAT_EQ(out->range[0], 1.0f);
    EXPECT_FLOAT_EQ(out->range[1], 20.0f);
}

}  // namespace
