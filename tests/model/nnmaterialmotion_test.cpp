/*
 * Checks the material motion calls on a small scene: sizing the block for an animated copy of an
 * object, building the copy in it, then evaluating a motion into the copy. The size and init calls
 * are given the same object and motion, since the size depends on which materials the motion
 * touches. Evaluation takes the source object again, because fields return to its values once the
 * motion is over. The tests look at both source and copy, as untouched parts stay shared between
 * them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Material/nnmaterialmotion.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "tests/model/nnshader_fixture.h"

namespace {

using nntest::FixedMaterial;
using nntest::StdMaterial;

// The object points at the list inside the same Scene, so a copied Scene would still refer to the
// first one's list. Keep it as one local per test.
struct Scene {
    StdMaterial std0{0, {{0x2, 0, 0.5f}}};
    FixedMaterial fixed1{0, {{0x100, 0x2100}}};
    StdMaterial untouched2{0, {}};
    NNS_MATERIALPTR list[3];
    NNS_OBJECT object = {};
    Scene()
    {
        // Set so that the first test can see this bit cleared in the copy, whose offset is
        // animated, and still set in the source.
        std0.tex[0].type |= 0x40000000u;  // no offset in the source
        list[0] = std0.ptr;
        list[1] = fixed1.ptr;
        list[2] = untouched2.ptr;
        object.material_count = 3;
        object.materials = list;
    }
};

NNS_SUBMOTION sub(uint32_t channel, int material, int texture, uint32_t kind, const void* keys, int count)
{
    NNS_SUBMOTION s = {};
    s.type = channel;
    s.ip_type = kind | NNE_MOTIONTYPE_NOREPEAT;
    // The texture index goes in the high half and the material index in the low half: material 0,
    // texture 7 gives 0x00070000. The 16-bit cast keeps a negative material from spilling into the
    // texture half.
    s.id = static_cast<int32_t>((static_cast<uint32_t>(texture) << 16) | static_cast<uint16_t>(material));
    s.start_frame = 0.0f;
    s.end_frame = 10.0f;
    s.key_count = count;
    s.keys = keys;
    return s;
}

TEST(MaterialMotion, ChannelsWriteCopiesAndLeaveSourcesAndNeighboursAlone)
{
    Scene sc;
    const NNS_KEY_F1 red[2] = {{0.0f, 0.0f}, {10.0f, 1.0f}};
    const NNS_KEY_F1 shine[1] = {{0.0f, 1.0f}};
    const NNS_KEY_F2 offset[1] = {{0.0f, 0.25f, 0.5f}};
    const NNS_KEY_F1 level[1] = {{0.0f, 0.75f}};
    NNS_SUBMOTION subs[4] = {
        sub(NNE_SMOTTYPE_MAT_DIFFUSE_R, 0, 0, NNE_MOTIONIP_LINEAR, red, 2),
        sub(NNE_SMOTTYPE_MAT_SHININESS, 0, 0, NNE_MOTIONIP_CONSTANT, shine, 1),
        sub(NNE_SMOTTYPE_MAT_OFFSET_UV, 0, 0, NNE_MOTIONIP_CONSTANT, offset, 1),
        sub(NNE_SMOTTYPE_MAT_TEXTURE_LEVEL, 1, 0, NNE_MOTIONIP_CONSTANT, level, 1),
    };
    NNS_MOTION motion = {NNE_MOTIONTYPE_MATERIAL | NNE_MOTIONTYPE_NOREPEAT, 0.0f, 10.0f, 4, subs};

    // Material 0: descriptor, colour and one 64-byte texture; material 1: descriptor and one 80-byte texture.
    const size_t size = nnCalcMaterialMotionObjectBufferSize(&sc.object, &motion);
    // 88 + 24 + 168 + 108 = 388 bytes. Material 1 has no colour block because no channel animates
    // its colour.
    EXPECT_EQ(size, 88u + 24u + (28u + 76u + 64u) + (28u + 80u));
    // 388 bytes are 97 words, so the one extra word at the end is a guard that shows a write past
    // the computed size.
    std::vector<uint32_t> block(size / 4 + 1, 0xDEADBEEFu);
    nnInitMaterialMotionObject(block.data(), &sc.object, &motion);
    EXPECT_EQ(block[size / 4], 0xDEADBEEFu);
    NNS_OBJECT* mm = reinterpret_cast<NNS_OBJECT*>(block.data());
    EXPECT_EQ(mm->materials[2].material, sc.untouched2.ptr.material);
    auto* d0 = static_cast<NNS_MATERIAL_STDSHADER_DESC*>(mm->materials[0].material);
    auto* d1 = static_cast<NNS_MATERIAL_GLDESC*>(mm->materials[1].material);
    // Stops the test if the descriptor is still the source's, since the later checks would then
    // compare the source with itself.
    ASSERT_NE(d0, &sc.std0.desc);
    EXPECT_EQ(d1->color, &sc.fixed1.color);  // no colour channel: colour stays shared
    EXPECT_EQ(d0->texdesc[0].type & 0x40000000u, 0u);
    EXPECT_NE(sc.std0.tex[0].type & 0x40000000u, 0u);

    nnCalcMaterialMotion(mm, &sc.object, &motion, 5.0f);
    // Frame 5 is halfway between the keys 0 at frame 0 and 1 at frame 10.
    EXPECT_FLOAT_EQ(d0->color->diffuse.r, 0.5f);
    // Shininess is rescaled on the way in: a key of 1.0 is stored as 4096.
    EXPECT_FLOAT_EQ(d0->color->shininess, 4096.0f);
    EXPECT_FLOAT_EQ(d0->texdesc[0].offset[0], 0.25f);
    EXPECT_FLOAT_EQ(d0->texdesc[0].offset[1], 0.5f);
    EXPECT_FLOAT_EQ(d1->texdesc[0].env_color.g, 0.75f);
    EXPECT_FLOAT_EQ(sc.std0.color.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(sc.std0.color.shininess, 16.0f);

    // Past the end of a once-only motion every animated field is back at the source value.
    nnCalcMaterialMotion(mm, &sc.object, &motion, 20.0f);
    EXPECT_FLOAT_EQ(d0->color->diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d0->color->shininess, 16.0f);
    EXPECT_FLOAT_EQ(d0->texdesc[0].offset[0], 0.0f);
    EXPECT_FLOAT_EQ(d1->texdesc[0].env_color.g, 0.0f);
}

TEST(MaterialMotion, BufferSizeByMotionKind)
{
    Scene sc;
    NNS_MOTION node_motion = {NNE_MOTIONTYPE_NODE, 0.0f, 10.0f, 0, nullptr};
    EXPECT_EQ(nnCalcMaterialMotionObjectBufferSize(&sc.object, &node_motion), 88u + 24u);
    // Without a motion every material is copied in full.
    EXPECT_EQ(nnCalcMaterialMotionObjectBufferSize(&sc.object, nullptr),
              88u + 24u + (104u + 64u) + (104u + 80u) + 104u);
}

TEST(MaterialMotion, OutOfRangeAimsAreSkipped)
{
    Scene sc;
    const NNS_KEY_F1 key[1] = {{0.0f, 0.5f}};
    // Material 0 has one texture, so texture 7 is out of range, and the object has three
    // materials, so material 9 is too. Neither may add to the size or cause a write.
    NNS_SUBMOTION subs[2] = {
        sub(NNE_SMOTTYPE_MAT_OFFSET_U, 0, 7, NNE_MOTIONIP_CONSTANT, key, 1),
        sub(NNE_SMOTTYPE_MAT_ALPHA, 9, 0, NNE_MOTIONIP_CONSTANT, key, 1),
    };
    NNS_MOTION motion = {NNE_MOTIONTYPE_MATERIAL, 0.0f, 10.0f, 2, subs};
    EXPECT_EQ(nnCalcMaterialMotionObjectBufferSize(&sc.object, &motion), 88u + 24u);
    std::vector<uint32_t> block(64);
    nnInitMaterialMotionObject(block.data(), &sc.object, &motion);
    nnCalcMaterialMotion(reinterpret_cast<NNS_OBJECT*>(block.data()), &sc.object, &motion, 1.0f);
    EXPECT_FLOAT_EQ(sc.std0.tex[0].offset[0], 0.0f);
}

// An object without materials copies only itself, with or without a motion,
// and a motion over the copy has nothing to write.
TEST(MaterialMotion, ObjectWithoutMaterialsCopiesOnlyItself)
{
    NNS_OBJECT object = {};
    object.material_count = 0;
    object.materials = nullptr;
    object.node_count = 5;
    const NNS_KEY_F1 key[1] = {{0.0f, 0.5f}};
    NNS_SUBMOTION subs[1] = {sub(NNE_SMOTTYPE_MAT_ALPHA, 0, 0, NNE_MOTIONIP_CONSTANT, key, 1)};
    NNS_MOTION material = {NNE_MOTIONTYPE_MATERIAL, 0.0f, 10.0f, 1, subs};
    const NNS_MOTION* motions[] = {nullptr, &material};
    for (const NNS_MOTION* motion : motions) {
        SCOPED_TRACE(motion == nullptr ? "no motion" : "material motion");
        const size_t size = nnCalcMaterialMotionObjectBufferSize(&object, motion);
        EXPECT_EQ(size, 88u);
        // 88 bytes are 22 words; the four words after them are guards.
        std::vector<uint32_t> block(size / 4 + 4, 0xDEADBEEFu);
        nnInitMaterialMotionObject(block.data(), &object, motion);
        for (size_t i = size / 4; i < block.size(); i++)
            EXPECT_EQ(block[i], 0xDEADBEEFu) << i;
        NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(block.data());
        EXPECT_EQ(copy->material_count, 0);
        EXPECT_EQ(copy->node_count, 5);
        if (motion != nullptr)
            nnCalcMaterialMotion(copy, &object, motion, 1.0f);
    }
}

}  // namespace
