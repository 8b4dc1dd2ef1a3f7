/*
 * Tests how a shader profile is packed into a four-word name and back, how names are registered,
 * marked as built and searched, how profiles follow from materials, vertex lists and draw flags,
 * and what header text a profile yields. Most of this works on global state, so the ShaderManager
 * fixture installs a fresh name table before each of its tests and detaches it afterwards. Built
 * shaders are simulated by recording made-up object numbers for a profile. Expected profiles are
 * written as field numbers and compared as raw bytes, which ties the tests to the field order of
 * the profile structure. The last tests cover the draw state setters.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/DrawObj/nndrawstate.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "tests/model/nnshader_fixture.h"

namespace {

using nntest::FixedMaterial;
using nntest::GLVertexList;
using nntest::StdMaterial;

NNS_SHADER_NAME nameOf(const NNS_SHADER_PROFILE& p)
{
    return nnGetShaderNameGL(&p);
}

// Gives each test a table with room for 32 names and 16 texture units. A test may call configure
// again for a smaller table or lower the unit count; TearDown puts the unit count back.
class ShaderManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_units_ = nngGLExtensions.texture_units;
        nngGLExtensions.texture_units = 16;
        // Without this the user bits 0x300 of the am1 material would not be expected to show up in
        // the derived user profile.
        nnaSetUseAm1UserData(1);
        configure(32);
    }
    void TearDown() override
    {
        nngGLExtensions.texture_units = saved_units_;
        nnConfigureShaderGL(nullptr, nullptr, 0);  // the table dies with the fixture
    }
    void configure(int max)
    {
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        // The size is in bytes and the table in 32-bit words; the extra word covers the remainder
        // of the division. assign may free the storage of the previous table, so the manager must
        // be given the new address before anything else uses it.
        table_.assign(static_cast<size_t>(nnCalcShaderManageBufferSizeGL(max)) / 4 + 1, 0);
        nnConfigureShaderGL(&config, table_.data(), max);
    }
    // Takes the draw flags as one 64-bit value and hands them on as low and high words, so flag
    // 1ull << 42 arrives as bit 10 of the high word. The profile is returned even when a failure
    // is expected, so its fallback contents can be checked.
    NNS_SHADER_PROFILE derive(const NNS_MATERIALPTR& m, const NNS_VTXLISTPTR* v, uint64_t flags, int expect = 0)
    {
        NNS_SHADER_PROFILE p;
        EXPECT_EQ(expect, nnSetupShaderProfile(&p, &m, v, static_cast<uint32_t>(flags),
                                               static_cast<uint32_t>(flags >> 32)));
        return p;
    }
    // A registered-and-built entry without GL objects.
    void markBuilt(const NNS_SHADER_PROFILE& p)
    {
        // The object numbers are all 0; the tests using this helper look only at names, counts and
        // order.
        const NNS_SHADER_COMPILED c = {NNE_SHADER_KIND_ASM, 0, 0, 0};
        nnRegistCompiledShaderProfileGL(&c, &p);
    }

    int saved_units_ = 0;
    std::vector<uint32_t> table_;
};

TEST(ShaderName, AllZeroProfileStoresEveryCoordinateFieldAsThree)
{
    NNS_SHADER_PROFILE p;
    nnInitShaderProfileGL(&p);
    const NNS_SHADER_NAME n = nameOf(p);
    uint32_t word1 = 0;
    // The eight coordinate fields are three bits wide and start at bit 35 of the name, which is
    // bit 3 of word 1. Each is stored with 3 added, so coordinate 0 becomes 3 and only -3 is
    // stored as 0.
    for (int k = 0; k < 8; ++k)
        word1 |= 3u << (3 + 3 * k);
    EXPECT_EQ(0u, n.name[0]);
    EXPECT_EQ(word1, n.name[1]);
    EXPECT_EQ(0u, n.name[2]);
    EXPECT_EQ(0u, n.name[3]);

    p.texBase = 1;
    // Coordinate -1 is stored as -1 + 3 = 2.
    p.texCoord[0] = -1;
    const NNS_SHADER_NAME b = nameOf(p);
    EXPECT_EQ(1u << 9, b.name[0]);
    EXPECT_EQ(2u, (b.name[1] >> 3) & 7u);  // bits 35-37
}

TEST(ShaderName, FieldsLandAtTheirBitPositions)
{
    // Fields are numbered by their place in the profile, four bytes each. Field 37 is the last
    // coordinate: its value 4 is stored as 4 + 3 = 7 from bit 56, which is 35 + 7 * 3.
    const struct {
        int field;
        int32_t value;
        int bit;  // lowest bit of the stored value
        uint32_t stored;
    } cases[] = {
        {0, 1, 0, 1},  {3, 3, 3, 3},   {5, 2, 7, 2},    {7, 3, 10, 3},  {22, 1, 26, 1}, {23, 2, 27, 2},
        {29, 1, 34, 1}, {37, 4, 56, 7}, {38, 63, 59, 63}, {39, 255, 65, 255}, {40, 7, 73, 7},
    };
    for (const auto& c : cases) {
        NNS_SHADER_PROFILE p = {};
        // A zero coordinate would put 3 into the name. With -3 in all eight, the field under test
        // is the only source of set bits.
        for (int k = 0; k < 8; ++k)
            p.texCoord[k] = -3;  // stored as 0
        std::memcpy(reinterpret_cast<char*>(&p) + 4 * c.field, &c.value, 4);
        const NNS_SHADER_NAME n = nameOf(p);
        uint32_t expected[4] = {0, 0, 0, 0};
        // Works bit by bit because a field may cross a word border: 63 at bit 59 fills bits 27 to
        // 31 of word 1 and bit 0 of word 2.
        for (int b = 0; b < 8; ++b) {
            if (c.stored & (1u << b))
                expected[(c.bit + b) / 32] |= 1u << ((c.bit + b) % 32);
        }
        EXPECT_EQ(0, std::memcmp(expected, n.name, sizeof(expected))) << "field " << c.field;
    }
}

TEST(ShaderName, EveryInRangeProfileRoundTrips)
{
    // The fixed seed makes every run test the same 3000 profiles, so a reported round can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        NNS_SHADER_PROFILE p;
        char* base = reinterpret_cast<char*>(&p);
        // p starts uninitialised, so the table must cover every byte of the structure for the
        // comparison below to be meaningful.
        for (int f = 0; f < NNSHADER_PROFILE_FIELD_NUM; ++f) {
            const int32_t bias = nnsShaderProfileToNameTable[f][1];
            const int width = nnsShaderProfileToNameTable[f][2];
            // Draws a stored value that fits the width and shifts it by the bias. For a
            // coordinate, width 3 and bias -3 give the range -3 to 4.
            const int32_t v = static_cast<int32_t>(rng() & ((1u << width) - 1u)) + bias;
            std::memcpy(base + nnsShaderProfileToNameTable[f][0], &v, 4);
        }
        const NNS_SHADER_NAME n = nameOf(p);
        // The last field takes three bits from bit 73, so a name uses 76 bits: words 0 and 1 and
        // the low 12 bits of word 2.
        EXPECT_EQ(0u, n.name[2] >> 12);
        EXPECT_EQ(0u, n.name[3]);
        NNS_SHADER_PROFILE back;
        nnGetShaderProfileGL(&back, n.name[0], n.name[1], n.name[2], n.name[3]);
        ASSERT_EQ(0, std::memcmp(&p, &back, sizeof(p))) << "round " << round;
    }
}

TEST(ShaderName, OutOfRangeValueDoesNotSpoilItsNeighbours)
{
    NNS_SHADER_PROFILE p = {};
    // decals sits in bits 10 and 11, directly after texBase in bit 9. The value 7 is cut to its
    // low two bits, giving 3, and its third bit must not reach bit 12.
    p.decals = 7;  // two bits wide
    NNS_SHADER_PROFILE back;
    const NNS_SHADER_NAME n = nameOf(p);
    nnGetShaderProfileGL(&back, n.name[0], n.name[1], n.name[2], n.name[3]);
    EXPECT_EQ(3, back.decals);
    EXPECT_EQ(0, back.texBase);
    EXPECT_EQ(0, back.texSpecular);
}

TEST(ShaderName, NamesCompareAsBytesInStorageOrder)
{
    const NNS_SHADER_NAME a = {{0x100, 0, 0, 0}};
    const NNS_SHADER_NAME b = {{0x1, 0, 0, 0}};
    // Byte 0 of b (1) is above byte 0 of a (0), although a's word is larger.
    EXPECT_GT(nnCompareShaderName(&b, &a), 0);
    EXPECT_EQ(0, nnCompareShaderName(&a, &a));
}

// SetUp has configured the table and nothing has been built, so the registered and the unbuilt
// counts are both the six defaults.
TEST_F(ShaderManager, DefaultRegistrationGivesSixNamesAndTheTwoStandardNames)
{
    EXPECT_EQ(6, nnGetCurrentShaderProfileNumberGL());
    EXPECT_EQ(6, nnGetUnbuildShaderProfileNumberGL());
    EXPECT_TRUE(nntest::sameName(nameOf(nngFixedShaderProfile), nngFixedShaderName));
    EXPECT_TRUE(nntest::sameName(nameOf(nngPrintShaderProfile), nngPrintShaderName));
    NNS_SHADER_PROFILE p;
    nnGetShaderProfileOneGL(&p, 2);
    EXPECT_EQ(1, p.texBase);
    EXPECT_EQ(-1, p.texCoord[0]);
    nnGetShaderProfileOneGL(&p, 5);
    EXPECT_EQ(1, p.lighting);
    EXPECT_EQ(-1, p.texCoord[0]);
    // An index past the end yields the fixed profile and leaves no stale contents in p.
    nnGetShaderProfileOneGL(&p, 6);  // beyond the registered names
    EXPECT_EQ(0, std::memcmp(&p, &nngFixedShaderProfile, sizeof(p)));
}

TEST_F(ShaderManager, RegisteringTwiceKeepsOneEntryAndAFullTableRefuses)
{
    NNS_SHADER_PROFILE p = {};
    p.specular = 1;
    const int index = nnRegistShaderProfileGL(&p);
    // The defaults hold indices 0 to 5, so the first new profile gets 6. Registering it again, by
    // profile or by name, must return the same index and leave the count at 7.
    EXPECT_EQ(6, index);
    EXPECT_EQ(index, nnRegistShaderProfileGL(&p));
    EXPECT_EQ(7, nngShaderCurrentNum);
    const NNS_SHADER_NAME n = nameOf(p);
    EXPECT_EQ(index, nnRegistShaderNameGL(n.name[0], n.name[1], n.name[2], n.name[3]));

    // One slot holds just the first default. The print name must still be set, although it found
    // no room in the table.
    configure(1);
    EXPECT_EQ(1, nngShaderCurrentNum);
    EXPECT_TRUE(nntest::sameName(nameOf(nngPrintShaderProfile), nngPrintShaderName));
    EXPECT_EQ(-1, nnRegistShaderProfileGL(&p));
    // The lookup comes before the check for room: a name already present returns its index even
    // when the table is full.
    EXPECT_EQ(0, nnRegistShaderProfileGL(&nngFixedShaderProfile));

    // Without a configuration and a buffer the requested size of 8 does not count; the capacity
    // becomes 0 and each registration is refused.
    nnConfigureShaderGL(nullptr, nullptr, 8);
    EXPECT_EQ(0, nngShaderMaxNum);
    EXPECT_EQ(-1, nnRegistShaderProfileGL(&p));
}

TEST_F(ShaderManager, BuiltEntriesStaySortedAndAreFoundByBisection)
{
    std::vector<NNS_SHADER_PROFILE> profiles;
    // 101 is prime, so i * 37 modulo 101 gives twenty different values in scattered order: 0, 37,
    // 74, 10, 47 and so on. The names are therefore distinct and reach the search table unsorted.
    // specular keeps the profile for i = 0 apart from the all-zero default.
    for (int i = 0; i < 20; ++i) {
        NNS_SHADER_PROFILE p = {};
        p.specular = 1;
        p.userProfileDrawObj = (i * 37) % 101;
        p.decals = i % 4;
        profiles.push_back(p);
        nnRegistShaderProfileGL(&p);
    }
    for (const NNS_SHADER_PROFILE& p : profiles)
        markBuilt(p);
    EXPECT_EQ(20, nngBuildShaderCurrentNum);
    // The comparison is strict, so it also shows that no name was entered twice.
    for (int i = 1; i < nngBuildShaderCurrentNum; ++i)
        EXPECT_LT(nnCompareShaderName(&nngpShaderManagerSearchTable[i - 1], &nngpShaderManagerSearchTable[i]), 0);
    for (const NNS_SHADER_PROFILE& p : profiles) {
        const NNS_SHADER_NAME n = nameOf(p);
        const NNS_SHADER_MANAGER* e = nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
        ASSERT_NE(nullptr, e);
        EXPECT_TRUE(nntest::sameName(n, e->name));
    }
    // The fixed name is registered but not built, and the search covers built entries only.
    EXPECT_EQ(nullptr, nnSearchShaderManager(nngFixedShaderName.name[0], nngFixedShaderName.name[1],
                                             nngFixedShaderName.name[2], nngFixedShaderName.name[3]));

    // The list shows the built names first, then the six unbuilt defaults.
    const NNS_SHADER_NAME* list = nnGetShaderNameListGL();
    EXPECT_EQ(26, nngShaderCurrentNum);
    // Entries 0 to 19 are the built ones, so the unbuilt defaults take 20 to 25.
    for (int i = 20; i < 26; ++i)
        EXPECT_TRUE(nntest::sameName(nngpShaderManager[i].name, list[i]));
    NNS_SHADER_PROFILE next;
    // Returns the number of unbuilt names and fills in the first of them, which is entry 20 here.
    EXPECT_EQ(6, nnGetUnbuildShaderProfileOneGL(&next));
    NNS_SHADER_PROFILE expected;
    nnGetShaderProfileOneGL(&expected, 20);
    EXPECT_EQ(0, std::memcmp(&next, &expected, sizeof(next)));

    // Clearing forgets unbuilt names; registering again restores the defaults.
    NNS_SHADER_PROFILE extra = {};
    extra.texOpacity = 1;
    nnRegistShaderProfileGL(&extra);
    nnClearShaderProfilesGL();
    EXPECT_EQ(26, nngShaderCurrentNum);
    int built = 0;
    int registered = 0;
    EXPECT_EQ(6, nnaGetShaderBuildNum(&built, &registered));
    EXPECT_EQ(20, built);
}

// Six names are registered but none is built, so the bisection starts on an empty range and must
// return null without reading an entry.
TEST_F(ShaderManager, SearchWithNothingBuiltFindsNothing)
{
    EXPECT_EQ(nullptr, nnSearchShaderManager(nngFixedShaderName.name[0], nngFixedShaderName.name[1],
                                             nngFixedShaderName.name[2], nngFixedShaderName.name[3]));
}

TEST_F(ShaderManager, ProfilesDerivedFromATableOfMaterials)
{
    StdMaterial plain(0, {});
    StdMaterial nospec(0, {});
    nospec.color.specular = {0, 0, 0, 1};
    StdMaterial zerolevel(0, {});
    zerolevel.color.level = 0.0f;
    StdMaterial nanspec(0, {});
    // Red and blue are cleared so that only the NaN in green can switch specular on. NaN differs
    // from 0 but is not greater than 0, so replacing a "not equal" test with a "greater than" test
    // would change this case.
    nanspec.color.specular.g = std::nanf("");
    nanspec.color.specular.r = 0.0f;
    nanspec.color.specular.b = 0.0f;
    StdMaterial twosided(0x8, {});
    StdMaterial unlit(0x2, {{NNE_TEXKIND_BASE, 1, 1}});
    // Each descriptor has a kind and a coordinate source. The dual paraboloid map takes no
    // coordinate field, so the five fields from 30 on hold 2, -1, 3, 1 and -2, and the 0 given for
    // that map appears nowhere.
    StdMaterial textured(0, {{NNE_TEXKIND_NORMAL | NNE_TEXTYPE_NORMALMAP_AXLY, 2, 1},
                             {NNE_TEXKIND_BASE, -1, 1},
                             {NNE_TEXKIND_DECAL2, 3, 1},
                             {NNE_TEXKIND_SHININESS, 1, 1},
                             {NNE_TEXKIND_DUALPARABOLOID, 0, 1},
                             {NNE_TEXKIND_ENVMASK, -2, 1}});
    // With lighting on, the user bits 0x300 add 4 and 8 to profile 0x21, giving 0x2D. With
    // lighting off only the 8 is added, giving 0x29.
    StdMaterial am1(0, {}, 0x300, 0x21);
    // Here the coordinate follows from the type bit: 0x100 gives 0, 0x200 gives 1, 0x800 gives 3
    // and 0x1 gives -1. The first GL_MODULATE counts as the base texture and a later one sets
    // field 12. An unknown mode sets no field of its own but still takes a coordinate slot.
    FixedMaterial fixed(0, {{0x100, GL_MODULATE}, {0x200, 0x9999}, {0x1, GL_MODULATE}});
    FixedMaterial decal_then_other(0, {{0x100, GL_DECAL}, {0x800, 0x1234}});
    FixedMaterial fixed_nospec(0, {});
    // The type names neither material form, so derivation must return -1 although the pointer
    // itself is valid.
    NNS_MATERIALPTR neither = {0, &plain.desc};

    struct Expect {
        const char* what;
        const NNS_MATERIALPTR* m;
        uint64_t flags;
        NNS_SHADER_PROFILE p;
    };
    // Builds an expected profile from pairs of field number and value; fields not listed are 0.
    // Fields 30 to 37 are the coordinates, so an unlisted coordinate means 0 and not "unused".
    auto P = [](std::initializer_list<std::pair<int, int32_t>> fields) {
        NNS_SHADER_PROFILE p = {};
        for (const auto& f : fields)
            std::memcpy(reinterpret_cast<char*>(&p) + 4 * f.first, &f.second, 4);
        return p;
    };
    // Masked textures leave no gap in the coordinates: once bits 42 and 44 remove the normal and
    // shininess maps, the base texture's -1 moves from field 31 to field 30. In the sampler case
    // 0x21 << 58 sets bits 58 and 63, which become fields 24 and 29, while 0x9A from bit 34 lands
    // in field 39.
    const Expect cases[] = {
        {"lit with specular", &plain.ptr, 0, P({{0, 1}, {1, 1}})},
        {"black specular", &nospec.ptr, 0, P({{0, 1}})},
        {"zero specular level", &zerolevel.ptr, 0, P({{0, 1}})},
        {"NaN specular counts", &nanspec.ptr, 0, P({{0, 1}, {1, 1}})},
        {"specular control forces it", &nospec.ptr, NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR, P({{0, 1}, {1, 1}})},
        {"specular off wins", &plain.ptr, NNE_DRAWOBJ_FLAG_NO_SPECULAR | NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR, P({{0, 1}})},
        {"lighting off by draw flag", &plain.ptr, NNE_DRAWOBJ_FLAG_NO_LIGHTING | (3ull << 16), P({})},
        {"two-sided and fragment lights", &twosided.ptr, (2ull << 16) | (1ull << 18),
         P({{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 1}})},
        {"unlit base on set 1", &unlit.ptr, 0, P({{6, 1}, {30, 1}})},
        {"textures in kind order", &textured.ptr, 0,
         P({{0, 1}, {1, 1}, {5, 2}, {6, 1}, {7, 2}, {9, 1}, {10, 1}, {11, 1},
            {30, 2}, {31, -1}, {32, 3}, {33, 1}, {34, -2}})},
        {"normal and shininess masked", &textured.ptr, (1ull << 42) | (1ull << 44), 
         P({{0, 1}, {1, 1}, {6, 1}, {7, 2}, {10, 1}, {11, 1}, {30, -1}, {31, 3}, {32, -2}})},
        {"textures off", &textured.ptr, NNE_DRAWOBJ_FLAG_NO_TEXTURE | (1ull << 29) | (1ull << 58), P({{0, 1}, {1, 1}})},
        {"user profile and AM1 bits", &am1.ptr, 0, P({{0, 1}, {1, 1}, {38, 0x21 | 4 | 8}})},
        {"AM1 lighting bit needs lighting", &am1.ptr, NNE_DRAWOBJ_FLAG_NO_LIGHTING, P({{38, 0x21 | 8}})},
        {"fixed function kinds", &fixed.ptr, 0, P({{0, 1}, {6, 1}, {12, 1}, {30, 0}, {31, 1}, {32, -1}})},
        {"unknown mode keeps the decal before it", &decal_then_other.ptr, 0, P({{0, 1}, {7, 1}, {31, 3}})},
        {"fixed modulate masked", &fixed.ptr, 1ull << 47, P({{0, 1}, {6, 1}, {30, 0}, {31, 1}})},
        {"shadow, samplers, draw profile", &fixed_nospec.ptr, (2ull << 29) | (0x21ull << 58) | (0x9Aull << 34),
         P({{0, 1}, {23, 2}, {24, 1}, {29, 1}, {39, 0x9A}})},
        {"shadow value 3 is none", &fixed_nospec.ptr, 3ull << 29, P({{0, 1}})},
    };
    // The cases hold pointers to the materials, so colours set here, after the table is built,
    // still count when derive runs in the loop.
    fixed_nospec.color.specular = {0, 0, 0, 0};
    fixed.color.specular = {0, 0, 0, 0};
    decal_then_other.color.specular = {0, 0, 0, 0};
    for (const Expect& c : cases) {
        const NNS_SHADER_PROFILE got = derive(*c.m, nullptr, c.flags);
        EXPECT_EQ(0, std::memcmp(&got, &c.p, sizeof(got))) << c.what;
    }
    // On failure the caller gets the fixed profile and not an uninitialised one.
    NNS_SHADER_PROFILE p = derive(neither, nullptr, 0, -1);
    EXPECT_EQ(0, std::memcmp(&p, &nngFixedShaderProfile, sizeof(p)));
}

TEST_F(ShaderManager, TextureUnitsLimitCoordinatesShadowsAndSamplers)
{
    // Nine descriptors against eight coordinate fields. Even with 16 units the ninth, the opacity
    // map, is left out, and the last coordinate field holds the 3 of the eighth.
    StdMaterial nine(0, {{0x1000, 0, 1}, {0x2000, 1, 1}, {0x4000, 2, 1}, {0x8000, 3, 1}, {0x10000, 0, 1},
                         {0x20000, 1, 1}, {0x40000, 2, 1}, {0x80000, 3, 1}, {NNE_TEXKIND_OPACITY, 0, 1}});
    nine.color.specular = {0, 0, 0, 1};
    NNS_SHADER_PROFILE p = derive(nine.ptr, nullptr, 0);
    EXPECT_EQ(0, p.texOpacity);
    for (int u = 0; u < 8; ++u)
        EXPECT_EQ(1, p.texUser[u]);
    EXPECT_EQ(3, p.texCoord[7]);

    // Eight units used by the descriptors plus one free: one shadow map.
    nngGLExtensions.texture_units = 9;
    // Two shadow maps are asked for, but only one unit is free. Shadows are served before user
    // samplers, so the sampler gets nothing.
    p = derive(nine.ptr, nullptr, (2ull << 29) | (1ull << 58));
    EXPECT_EQ(1, p.shadow);
    EXPECT_EQ(0, p.userSampler2D1);
    nngGLExtensions.texture_units = 10;
    // Ten units leave two free: one goes to the single shadow map, one to the first 2D sampler,
    // and the second sampler is dropped.
    p = derive(nine.ptr, nullptr, (1ull << 29) | (3ull << 58));
    EXPECT_EQ(1, p.shadow);
    EXPECT_EQ(1, p.userSampler2D1);
    EXPECT_EQ(0, p.userSampler2D2);
    // Fewer units than descriptors: only the first ones are looked at.
    nngGLExtensions.texture_units = 2;
    p = derive(nine.ptr, nullptr, 1ull << 29);
    EXPECT_EQ(1, p.texUser[1]);
    EXPECT_EQ(0, p.texUser[2]);
    EXPECT_EQ(0, p.shadow);
}

TEST_F(ShaderManager, VertexBlendComesFromTheMatrixIndexArrayWhenDrawingWithShaders)
{
    StdMaterial m(0, {});
    // There are two matrix index arrays, with 3 and 2 components. The expected blend of 3 shows
    // that the first one decides.
    GLVertexList skin(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_MTXIDX,
                      {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_MTXIDX, 3}, {NNE_VTXTYPE_MTXIDX, 2}});
    // The array is there but the format word does not announce it, so no blend may result. The
    // format is what is consulted first.
    GLVertexList noformat(NNE_VTXTYPE_POSITION, {{NNE_VTXTYPE_MTXIDX, 3}});
    EXPECT_EQ(3, derive(m.ptr, &skin.ptr, NNE_DRAWOBJ_FLAG_SHADER).vertexBlend);
    EXPECT_EQ(0, derive(m.ptr, &skin.ptr, 0).vertexBlend);
    EXPECT_EQ(0, derive(m.ptr, &noformat.ptr, NNE_DRAWOBJ_FLAG_SHADER).vertexBlend);
    // The same descriptor under another list type gives 0: the arrays count only for a list marked
    // as GL.
    NNS_VTXLISTPTR common = {0x10000, &skin.desc};
    EXPECT_EQ(0, derive(m.ptr, &common, NNE_DRAWOBJ_FLAG_SHADER).vertexBlend);
}

TEST_F(ShaderManager, ObjectRegistrationWalksEveryMeshsetAndStopsAtABadOne)
{
    StdMaterial a(0, {});
    StdMaterial b(0, {{NNE_TEXKIND_BASE, 0, 1}});
    GLVertexList v(NNE_VTXTYPE_POSITION, {{NNE_VTXTYPE_POSITION, 3}});
    NNS_MATERIALPTR materials[2] = {a.ptr, b.ptr};
    NNS_MESHSET meshsets[3] = {};
    meshsets[1].material_index = 1;
    meshsets[2].material_index = 1;
    // The first subobject owns meshsets 0 and 1, the second owns meshset 2. Meshsets 1 and 2 share
    // material 1 and the vertex list, so three meshsets yield two new names.
    NNS_SUBOBJ subs[2] = {{1, 2, &meshsets[0], 0, nullptr}, {2, 1, &meshsets[2], 0, nullptr}};
    NNS_OBJECT object = {};
    object.material_count = 2;
    object.materials = materials;
    object.vtxlist_count = 1;
    object.vtxlists = &v.ptr;
    object.subobj_count = 2;
    object.subobjs = subs;
    // The result is the total number of registered names, 6 defaults + 2. The repeated call adds
    // nothing and returns 8 again.
    EXPECT_EQ(8, nnRegistObjectShaderProfilesGL(&object, 0, 0));
    EXPECT_EQ(8, nnRegistObjectShaderProfilesGL(&object, 0, 0));
    meshsets[2].material_index = 2;  // outside the table
    // The shadow flag makes new profiles of the first two meshsets. They are registered before the
    // bad index stops the walk and are not taken back, so the count goes from 8 to 10 despite the
    // -1.
    EXPECT_EQ(-1, nnRegistObjectShaderProfilesGL(&object, 1u << 29, 0));
    EXPECT_EQ(10, nngShaderCurrentNum);
    // Seven slots hold the six defaults and the name from material a; the name from material b
    // finds no room, which also ends the walk with -1.
    configure(7);
    meshsets[2].material_index = 1;
    EXPECT_EQ(-1, nnRegistObjectShaderProfilesGL(&object, 0, 0));
    EXPECT_EQ(7, nngShaderCurrentNum);
}

TEST_F(ShaderManager, CompiledObjectsForANewNameAreAppendedAndBuiltInOneCall)
{
    NNS_SHADER_PROFILE p = {};
    p.texAdd = 1;
    // 11 and 12 are made-up object numbers; finding 11 in the entry shows that they were stored
    // with the name.
    const NNS_SHADER_COMPILED c = {NNE_SHADER_KIND_ASM, 0, 11, 12};
    nnRegistCompiledShaderProfileGL(&c, &p);
    EXPECT_EQ(7, nngShaderCurrentNum);
    EXPECT_EQ(1, nngBuildShaderCurrentNum);
    // Built entries are kept at the front of the table, so the first one built takes slot 0
    // although it was appended as the seventh.
    EXPECT_EQ(11u, nngpShaderManager[0].vertex_program);
    // The unbuilt default that sat in slot 0 moved to the freed slot.
    EXPECT_TRUE(nntest::sameName(nngFixedShaderName, nngpShaderManager[6].name));

    // The six defaults fill this table. The name would have to be appended first, so both counters
    // must stay as they are.
    configure(6);
    nnRegistCompiledShaderProfileGL(&c, &p);  // table full: nothing recorded
    EXPECT_EQ(6, nngShaderCurrentNum);
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
}

// Header lines as text lines, without the blank padding.
std::vector<std::string> headerLines(const NNS_SHADER_PROFILE& p, size_t* length)
{
    // The extra byte behind the buffer is a guard: if it is no longer '#', the header was written
    // past its fixed size.
    std::vector<char> buf(NNSHADER_HEADER_SIZE + 1, '#');
    char* end = nnMakeStdShaderHeaderGL(buf.data(), &p);
    *length = static_cast<size_t>(end - buf.data());
    // The block has a fixed size: text, then blanks, then a newline as its last byte. The returned
    // pointer marks the end of the text, not the end of the block.
    EXPECT_EQ('#', buf[NNSHADER_HEADER_SIZE]);
    EXPECT_EQ('\n', buf[NNSHADER_HEADER_SIZE - 1]);
    for (size_t i = *length; i < NNSHADER_HEADER_SIZE - 1; ++i)
        EXPECT_EQ(' ', buf[i]);
    std::vector<std::string> lines;
    std::string text(buf.data(), *length);
    size_t pos = 0;
    // Relies on the text ending in a newline, which also ends the last line. Otherwise find would
    // return npos, and npos + 1 would wrap to 0 and restart the scan.
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

std::string valueOf(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& l : lines) {
        // The trailing space makes the match exact: NNGLD_USER_PROFILE must not find
        // NNGLD_USER_PROFILE_DRAWOBJ.
        const std::string key = "#define " + name + " ";
        if (l.compare(0, key.size(), key) == 0)
            return l.substr(key.size());
    }
    return "missing";
}

// Sets only the global configuration; the header tests register no names and therefore need no
// table.
class ShaderHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        nngShaderConfig = config;
    }
};

TEST_F(ShaderHeader, AllZeroProfileGivesSeventyFourLinesIn2755Bytes)
{
    size_t length = 0;
    const std::vector<std::string> lines = headerLines(nngFixedShaderProfile, &length);
    EXPECT_EQ(74u, lines.size());
    // The exact length also guards the spacing. Some numbers are padded to two characters, as in
    // "( 0)", so that "(-1)" takes the same room.
    EXPECT_EQ(2755u, length);
    EXPECT_EQ("#define NNGLD_PROF_NORMALIZE_VTX_NORMAL (0)", lines[0]);
    EXPECT_EQ("#define NNGLD_PROF_MAX_PARALLEL_LIGHT ( 0)", lines[3]);
    EXPECT_EQ("#define NNGLD_PROF_HALF_FLOAT (1)", lines[14]);
    EXPECT_EQ("#define NNGLD_OPT_TEX_NORMAL (-1)", lines[23]);
    EXPECT_EQ("#define NNGLD_USER_PROFILE ( 0)", lines[71]);
    EXPECT_EQ("#define NNGLD_OPT_VERTEX_BLEND ( 0)", lines[73]);
}

TEST_F(ShaderHeader, UnitsAndCoordinatesAreNumberedInKindOrder)
{
    // Units are handed out in this order: normal 0, base 1, two decals 2 and 3, shininess 4, dual
    // paraboloid 5, environment mask 6, two shadows 7 and 8, 3D sampler 9. An absent texture gets
    // unit -1 and coordinate 0.
    NNS_SHADER_PROFILE p = {};
    p.normalMap = 2;
    p.texBase = 1;
    p.decals = 2;
    p.texShininess = 1;
    p.texDualParaboloid = 1;
    p.texEnvMask = 1;
    p.shadow = 2;
    p.userSampler3D1 = 1;
    // Read in the same order as the units, except that the dual paraboloid map takes no entry. The
    // environment mask on unit 6 therefore reads the sixth entry, -2.
    const int32_t coords[8] = {1, -1, 2, 3, 0, -2, 0, 0};
    std::memcpy(p.texCoord, coords, sizeof(coords));
    size_t length = 0;
    const std::vector<std::string> l = headerLines(p, &length);
    EXPECT_EQ("(1)", valueOf(l, "NNGLD_OPT_TANGENT_SPACE"));
    EXPECT_EQ("( 0)", valueOf(l, "NNGLD_OPT_TEX_NORMAL"));
    EXPECT_EQ("( 1)", valueOf(l, "NNGLD_OPT_NORMALMAP_AXLY"));
    EXPECT_EQ("( 1)", valueOf(l, "NNGLD_OPT_TEXCOORD_NORMAL"));
    EXPECT_EQ("( 1)", valueOf(l, "NNGLD_OPT_TEX_BASE"));
    EXPECT_EQ("(-1)", valueOf(l, "NNGLD_OPT_TEXCOORD_BASE"));
    EXPECT_EQ("( 3)", valueOf(l, "NNGLD_OPT_TEX_DECAL2"));
    EXPECT_EQ("( 3)", valueOf(l, "NNGLD_OPT_TEXCOORD_DECAL2"));
    EXPECT_EQ("(-1)", valueOf(l, "NNGLD_OPT_TEX_DECAL3"));
    EXPECT_EQ("( 0)", valueOf(l, "NNGLD_OPT_TEXCOORD_DECAL3"));
    EXPECT_EQ("( 4)", valueOf(l, "NNGLD_OPT_TEX_SHININESS"));
    EXPECT_EQ("( 0)", valueOf(l, "NNGLD_OPT_TEXCOORD_SHININESS"));
    EXPECT_EQ("( 5)", valueOf(l, "NNGLD_OPT_TEX_DUALPARABOLOID"));
    EXPECT_EQ("( 6)", valueOf(l, "NNGLD_OPT_TEX_ENVMASK"));
    EXPECT_EQ("(-2)", valueOf(l, "NNGLD_OPT_TEXCOORD_ENVMASK"));
    EXPECT_EQ("( 7)", valueOf(l, "NNGLD_OPT_TEX_SHADOW"));
    EXPECT_EQ("( 8)", valueOf(l, "NNGLD_OPT_TEX_SHADOW2"));
    EXPECT_EQ("(-1)", valueOf(l, "NNGLD_OPT_TEX_SAMPLER2D1"));
    EXPECT_EQ("( 9)", valueOf(l, "NNGLD_OPT_TEX_SAMPLER3D1"));
    EXPECT_EQ("(0)", valueOf(l, "NNGLD_OPT_FRAG_LIGHTING"));
}

TEST_F(ShaderHeader, OptionFormAndCompilerCommandLines)
{
    char options[NNSHADER_OPTION_SIZE];
    char* end = nnMakeShaderHeader(options, &nngFixedShaderProfile, 1);
    const std::string o(options);
    // The returned pointer stands on the terminating zero, so a caller can go on writing from
    // there.
    EXPECT_EQ(static_cast<size_t>(end - options), o.size());
    EXPECT_EQ(0u, o.find("-DNNGLD_PRECOMPILE_BY_CGC -DNNGLD_PROF_NORMALIZE_VTX_NORMAL=0 "));
    EXPECT_NE(std::string::npos, o.find("-DNNGLD_OPT_TEX_NORMAL=-1 "));
    EXPECT_NE(std::string::npos, o.find("-DNNGLD_USER_PROFILE_DRAWOBJ=0 "));
    EXPECT_EQ(std::string::npos, o.find("#define"));

    std::vector<char> buf(8192);
    EXPECT_EQ(10, nnMakeCompileVertexShaderCommandForCgcGL(buf.data(), &nngFixedShaderProfile, "out.vp",
                                                           "std.vert.x", ""));
    // The options end in a blank, so the source name follows them directly. The null pointer
    // passed in the next call must give the same line shape as the empty string here.
    EXPECT_EQ("cgc -oglsl -profile vp40 -o out.vp " + o + "std.vert.x", std::string(buf.data()));
    nnMakeCompileVertexShaderCommandForCgcGL(buf.data(), &nngFixedShaderProfile, "out.vp", "s", nullptr);
    EXPECT_EQ("cgc -oglsl -profile vp40 -o out.vp " + o + "s", std::string(buf.data()));
    EXPECT_EQ(1, nnMakeCompileFragmentShaderCommandForCgcWithPathGL(buf.data(), &nngFixedShaderProfile, "o",
                                                                    "f", "inc", "/opt/cgc"));
    // The path replaces the leading program name, and the include directory is placed between the
    // options and the source as -I.
    EXPECT_EQ("/opt/cgc -oglsl -profile fp40 -o o " + o + "-Iinc f", std::string(buf.data()));
    nnMakeCompileFragmentShaderCommandForCgcGL(buf.data(), &nngFixedShaderProfile, "o", "f", "inc");
    EXPECT_EQ(0u, std::string(buf.data()).find("cgc -oglsl -profile fp40 -o o "));
}

TEST_F(ShaderHeader, PresetPlacesBothTextsBehindTheirSlots)
{
    // The texts differ in length by one, 13 and 14 characters, so mixed-up lengths would shift the
    // offsets checked below.
    const char vert[] = "void main(){}";
    const char frag[] = "void main(){ }";
    const int vl = static_cast<int>(std::strlen(vert));
    const int fl = static_cast<int>(std::strlen(frag));
    // The layout is a 3000-byte slot, the vertex text with its zero, another 3000-byte slot, and
    // the fragment text with its zero. For 13 and 14 characters that makes 6029 bytes, with the
    // fragment slot at 3014 and its text at 6014.
    EXPECT_EQ(vl + fl + 6002, nnCalcBuildShaderWorkBufferSizeGL(vl, fl));
    // Filled with 'x' so that the string comparisons succeed only if the terminating zeros were
    // really written.
    std::vector<char> work(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(vl, fl)), 'x');
    EXPECT_EQ(0, nnaIsSetShaderSource());
    nnaSetShaderSource(work.data(), vert, frag, vl, fl);
    EXPECT_EQ(1, nnaIsSetShaderSource());
    EXPECT_EQ(work.data(), g_PresetShader.vertex_slot);
    EXPECT_EQ(work.data() + 3000, g_PresetShader.vertex_text);
    EXPECT_EQ(work.data() + vl + 3001, g_PresetShader.fragment_slot);
    EXPECT_EQ(work.data() + vl + 6001, g_PresetShader.fragment_text);
    EXPECT_STREQ(vert, g_PresetShader.vertex_text);
    EXPECT_STREQ(frag, g_PresetShader.fragment_text);
    // The last terminator falls on the last byte of the buffer: 6014 + 14 + 1 = 6029.
    EXPECT_EQ(work.size(), static_cast<size_t>(g_PresetShader.fragment_text + fl + 1 - work.data()));
    // The preset points into work, so it has to be released before the vector goes out of scope.
    nnaReleaseShaderSource();
    EXPECT_EQ(0, nnaIsSetShaderSource());
    EXPECT_EQ(nullptr, g_PresetShader.fragment_text);
}

TEST(DrawState, TextureMaskRemovesOnlyMaskableKinds)
{
    EXPECT_EQ(0xFFFFFu, nnGetTextureMask(0));
    // Every flag bit outside 42 to 57 is set here, and none of them may remove a kind.
    EXPECT_EQ(0xFFFFFu, nnGetTextureMask(~(0xFFFFull << 42)));
    const uint32_t all_masked = nnGetTextureMask(0xFFFFull << 42);
    // Sixteen mask bits face twenty kinds, so these four remain even when everything is masked.
    EXPECT_EQ(0x2u | 0x4u | 0x80u | 0x100u, all_masked);
    // Mask bits do not follow the order of the kind bits: bit 43 removes 0x8, but bit 47 removes
    // 0x10. The table therefore spells out each pair.
    const struct {
        int bit;
        uint32_t kind;
    } cases[] = {{42, 0x1}, {43, 0x8}, {44, 0x200}, {45, 0x400}, {46, 0x800}, {47, 0x10},
                 {48, 0x20}, {49, 0x40}, {50, 0x1000}, {57, 0x80000}};
    for (const auto& c : cases)
        EXPECT_EQ(0xFFFFFu & ~c.kind, nnGetTextureMask(1ull << c.bit)) << c.bit;
}

TEST(DrawState, SettersStoreTheirArgumentsAndIgnoreIndicesOutOfRange)
{
    nnSetMaterialControlDiffuse(2, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(2, nngMatCtrlDiffuse.mode);
    EXPECT_FLOAT_EQ(0.3f, nngMatCtrlDiffuse.b);
    nnSetMaterialControlAlpha(3, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, nngMatCtrlAlpha.alpha);
    // No setter for this matrix has been called in this test, so these are its initial values:
    // switched on, with a 1 in the last element.
    EXPECT_EQ(1, nngMatCtrlEnvTexMatrix.sw);
    EXPECT_FLOAT_EQ(1.0f, nngMatCtrlEnvTexMatrix.mtx.m[15]);
    nnSetMaterialControlTextureOffsetGL(19, 1, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(0.75f, nngMatCtrlTexOffsetGL[19].v);
    // Entry 7 is the last one, next to the rejected index 8, so it is copied first and compared
    // byte by byte afterwards.
    const NNS_MATCTRL_TEXOFFSET before = nngMatCtrlTexOffset[7];
    nnSetMaterialControlTextureOffset(8, 1, 9.0f, 9.0f);
    nnSetMaterialControlTextureOffset(-1, 1, 9.0f, 9.0f);
    EXPECT_EQ(0, std::memcmp(&before, &nngMatCtrlTexOffset[7], sizeof(before)));
    nnSetMaterialControlUserSamplerGL(NNE_USER_SAMPLER_CUBE2, 77);
    // Index 6 is one past the last sampler, number 5, which must keep its 77.
    nnSetMaterialControlUserSamplerGL(6, 99);
    EXPECT_EQ(77u, nngMatCtrlUserSampler[5]);
    const NNS_MTX44 m = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    nnSetDualParaboloidMatrixGL(&m);
    // The upper-left 3x3 part, elements 0-2, 4-6 and 8-10; the 4, 8 and 12 that end the first
    // three groups of four are dropped, as is the last group.
    const float expected[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    EXPECT_EQ(0, std::memcmp(expected, nngDualParaboloidMatrix33, sizeof(expected)));
    // The setters write globals shared by the whole test program, so the values changed above are
    // set to neutral ones before the test ends.
    const NNS_MTX44 id = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    nnSetDualParaboloidMatrixGL(&id);
    nnSetMaterialControlDiffuse(0, 0, 0, 0);
    nnSetMaterialControlAlpha(0, 0);
    nnSetMaterialControlTextureOffsetGL(19, 0, 0, 0);
    nnSetMaterialControlUserSamplerGL(NNE_USER_SAMPLER_CUBE2, 0);
}

}  // namespace
