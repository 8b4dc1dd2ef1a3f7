/*
 * Checks the light handle and the shape and morph handles. Light setters store derived values next
 * to the plain ones, such as negated directions and squared ranges, so the tests look at the raw
 * storage as well as at the getters. The handle tests build small model file images in memory,
 * resolve handles into them and then damage the file tag to see that a rejected image leaves the
 * handle as it was. Those failures arrive through the Kf error callback, so the fixture installs a
 * collector for them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kfl_light.h"
#include "graphics/kf_varn/kfm_shape.h"
#include "tests/graphics/nn_file_image.h"

namespace {

KfVectorNNGL vec(float x, float y, float z, float w = 0.0f) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

KfColorNNGL color(float r, float g, float b, float a) {
    KfColorNNGL c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// Views a light as consecutive 32-bit words so that a test can check field positions. Only float
// fields may be read this way, since the type and the angles are integers.
const float* words(const KfLightNNGL& light) { return reinterpret_cast<const float*>(&light); }

std::vector<std::pair<int, int>>& kfReports() {
    static std::vector<std::pair<int, int>> reports;
    return reports;
}

void collectKfReport(int level, int code) { kfReports().push_back({level, code}); }

}  // namespace

TEST(KflLightHandleTest, TypeConversionsAreInversesOnTheTableAndZeroElsewhere) {
    // Pairs of a public light type and the code stored for it. The two numberings are unrelated,
    // so both directions need a mapping.
    const std::pair<int, uint32_t> table[] = {{3, 1}, {4, 2}, {9, 3}, {10, 4}, {1, 5}, {2, 6}, {11, 7}, {7, 0x12}};
    for (auto [type, code] : table) {
        KfLightHandle h;
        KflInitLightHandle(&h);
        // The code occupies the low byte only. Setting a type must keep the upper 24 bits, and
        // reading it must ignore them.
        h.type = 0xABCDEF00;
        KflSetLightType(&h, KfLightType(type));
        EXPECT_EQ(h.type, 0xABCDEF00 | code) << type;
        EXPECT_EQ(KflGetLightType(&h), type) << type;
    }
    // Types without an entry clear the low byte, so 0x107 becomes 0x100 and reads back as type 0.
    for (int type : {0, 5, 6, 8, 12, -1}) {
        KfLightHandle h;
        KflInitLightHandle(&h);
        h.type = 0x100 | 7;
        KflSetLightType(&h, KfLightType(type));
        EXPECT_EQ(h.type, 0x100u) << type;
        EXPECT_EQ(KflGetLightType(&h), 0) << type;
    }
    // Codes next to the valid ones, such as 0x11 and 0x13 around 0x12, must also read back as 0.
    for (uint32_t code : {8u, 0x11u, 0x13u, 0xFFu}) {
        KfLightHandle h;
        KflInitLightHandle(&h);
        h.type = code;
        EXPECT_EQ(KflGetLightType(&h), 0) << code;
    }
}

TEST(KflLightHandleTest, VectorIsStoredNegatedAndVectorsReadBackWithWOne) {
    KfLightHandle h;
    KflCreateLightHandle(&h, nullptr);
    // The direction is stored negated in the position field, so (0, -1, 0) becomes (0, 1, 0) and
    // the vector getter negates it again. Direction and position share this storage, so setting
    // one replaces the other. The 7 in w is replaced by 1.
    KfVectorNNGL down = vec(0, -1, 0, 7);
    KflSetLightVector(&h, &down);
    EXPECT_EQ(h.position.x, 0.0f);
    EXPECT_EQ(h.position.y, 1.0f);
    EXPECT_EQ(h.position.w, 1.0f);
    KfVectorNNGL out = vec(9, 9, 9, 9);
    KflGetLightVector(&out, &h);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.w, 1.0f);
    KflGetLightPosition(&out, &h);
    EXPECT_EQ(out.y, 1.0f);

    KfVectorNNGL target = vec(1, 2, 3, 0);
    KflSetLightTarget(&h, &target);
    EXPECT_EQ(h.target.z, 3.0f);
    EXPECT_EQ(h.target.w, 1.0f);
    KflGetLightTarget(&out, &h);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.w, 1.0f);
}

TEST(KflLightHandleTest, RangesKeepTheirSquaresAsAttenuation) {
    KfLightHandle h;
    KflInitLightHandle(&h);
    KflSetLightRange(&h, 2, 10);
    // Words 20 and 21 hold the squares of the near and far range and words 22 and 23 the ranges
    // themselves: 2 and 10 give 4 and 100.
    EXPECT_EQ(words(h)[20], 4.0f);
    EXPECT_EQ(words(h)[21], 100.0f);
    EXPECT_EQ(words(h)[22], 2.0f);
    EXPECT_EQ(words(h)[23], 10.0f);
    // Changing one range must update its own square, 20 * 20 = 400, and leave the other pair
    // alone. Writing a range field directly would leave its square out of date.
    KflSetLightRangeFar(&h, 20);
    EXPECT_EQ(words(h)[20], 4.0f);
    EXPECT_EQ(words(h)[21], 400.0f);
    EXPECT_EQ(KflGetLightRangeFar(&h), 20.0f);
    KflSetLightRangeNear(&h, 3);
    EXPECT_EQ(words(h)[20], 9.0f);
    EXPECT_EQ(words(h)[21], 400.0f);
    EXPECT_EQ(KflGetLightRangeNear(&h), 3.0f);
}

TEST(KflLightHandleTest, DiffuseEmissionAndAmbientShareOneColourAndCreateCopiesOrZeroes) {
    KfLightHandle h;
    KflInitLightHandle(&h);
    KfColorNNGL c = color(0.1f, 0.2f, 0.3f, 0.4f);
    // The colour is set as ambient and read back as diffuse, which works because both use the same
    // field; a light cannot hold two different ones.
    KflSetLightAmbientColor(&h, &c);
    KfColorNNGL out = color(0, 0, 0, 0);
    KflGetLightDiffuseColor(&out, &h);
    EXPECT_EQ(out.b, 0.3f);
    EXPECT_EQ(out.a, 0.4f);
    KfColorNNGL specular = color(1, 0.5f, 0.25f, 1);
    KflSetLightSpecularColor(&h, &specular);
    EXPECT_EQ(words(h)[17], 0.5f);
    KflSetLightIntensity(&h, 2.5f);
    KflSetLightInnerAngle(&h, 0x1000);
    KflSetLightOuterAngle(&h, 0x2000);
    EXPECT_EQ(KflGetLightOuterAngle(&h), 0x2000);

    KfLightHandle copy;
    // Bytes of 0xFF make a field that the create call fails to write visible in the byte
    // comparison.
    std::memset(&copy, 0xFF, sizeof(copy));
    EXPECT_EQ(KflCreateLightHandle(&copy, &h), 1);
    EXPECT_EQ(std::memcmp(&copy, &h, sizeof(h)), 0);
    // A null source means a zeroed handle. The same storage still holds the copied light, so
    // leftovers would be noticed.
    EXPECT_EQ(KflCreateLightHandle(&copy, nullptr), 1);
    KfLightHandle zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&copy, &zero, sizeof(zero)), 0);
}

TEST(KflLightHandleTest, MacrosWriteTheirWordsAndZeroTheRest) {
    KfLightNNGL sky = KflSetLightSkyMacro(0, -1, 0, 0.5f, 0.6f, 0.7f);
    const float expectSky[24] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0.5f, 0.6f, 0.7f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Word 0 is the integer type and is checked separately below; words 9 and 10 are left out of
    // the comparison.
    for (int i = 1; i < 24; i++) {
        if (i == 9 || i == 10) {
            continue;
        }
        EXPECT_EQ(words(sky)[i], expectSky[i]) << "sky word " << i;
    }
    EXPECT_EQ(sky.type, 0u);

    KfLightNNGL parallel = KflSetLightParallelMacro(1, 0, 0, 1, 1, 1, 0.5f, 0.2f, 0.3f, 0.4f, 0.9f);
    EXPECT_EQ(parallel.type, 1u);
    EXPECT_EQ(parallel.position.x, -1.0f);
    EXPECT_EQ(parallel.color.a, 0.5f);
    EXPECT_EQ(parallel.specular.a, 0.9f);
    EXPECT_EQ(parallel.intensity, 0.0f);
    // Macros without a range argument still set the far range to 1, so this word is an exception
    // to the zeros around it.
    EXPECT_EQ(parallel.rangeFar, 1.0f);

    KfLightNNGL point = KflSetLightPointMacro(1, 2, 3, 2, 10, 1, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(point.type, 2u);
    EXPECT_EQ(point.position.z, 3.0f);
    EXPECT_EQ(point.position.w, 1.0f);
    // The macro squares the ranges just as the setter does: 2 and 10 become 4 and 100.
    EXPECT_EQ(point.attenuation0, 4.0f);
    EXPECT_EQ(point.attenuation1, 100.0f);
    EXPECT_EQ(point.rangeFar, 10.0f);
    EXPECT_EQ(point.target.x, 0.0f);
    EXPECT_EQ(point.innerAngle, 0);

    for (KfLightNNGL light : {KflSetLightEmmisionMacro(0.1f, 0.2f, 0.3f, 0.4f),
                              KflSetLightAmbientMacro(0.1f, 0.2f, 0.3f, 0.4f)}) {
        EXPECT_EQ(light.position.w, 1.0f);
        EXPECT_EQ(light.position.x, 0.0f);
        EXPECT_EQ(light.color.g, 0.2f);
        EXPECT_EQ(light.color.a, 0.4f);
        EXPECT_EQ(light.rangeNear, 0.0f);
        EXPECT_EQ(light.rangeFar, 1.0f);
    }
}

class KfmHandleTest : public testing::Test {
protected:
    void SetUp() override {
        KfInitNotify();
        _hyInitNotify();
        kfReports().clear();
        // This has to follow KfInitNotify, which resets the callback to null.
        KfSetErrorCallback(collectKfReport);
    }
    void TearDown() override { KfInitNotify(); }
};

TEST_F(KfmHandleTest, ShapeHandleResolvesAModelFileAndAWrongTagLeavesItWithCode55) {
    hytest::FileImage image = hytest::makeFileImage({3, 0, 0}, {});
    KfShapeHandle sh = {nullptr};
    ASSERT_EQ(KfmCreateShapeHandle(&sh, image.bytes()), 1);
    // The handle points into the image, 16 bytes past the start of its data section, and holds no
    // copy. The image must therefore outlive the handle.
    EXPECT_EQ(sh.data, image.bytes() + image.dataOffset + 16);
    EXPECT_EQ(*static_cast<uint32_t*>(sh.data), 3u) << "the shape count";
    KfmDestroyShapeHandle(&sh);
    EXPECT_EQ(sh.data, nullptr);

    // Flips one bit in each of the four tag bytes in turn, so a check that skipped one of them
    // would be noticed.
    for (int byte = 0; byte < 4; byte++) {
        hytest::FileImage wrong = hytest::makeFileImage({3}, {});
        wrong.bytes()[byte] ^= 0x20;
        // The handle's own address serves as a recognisable non-null pointer, to prove that a
        // failed call does not write to the handle.
        KfShapeHandle kept = {&kept};
        EXPECT_EQ(KfmCreateShapeHandle(&kept, wrong.bytes()), 0) << byte;
        EXPECT_EQ(kept.data, &kept) << byte;
    }
    ASSERT_EQ(kfReports().size(), 4u);
    EXPECT_EQ(kfReports()[0], std::make_pair(3, 55));
}

TEST_F(KfmHandleTest, MorphHandleTakesMotionDataAndSwapsWeights) {
    float lastFrame = 59.0f;
    uint32_t frameWord;
    // The image is built from integer words, so the bits of the float are copied over; a cast
    // would store the number 59 as an integer instead.
    std::memcpy(&frameWord, &lastFrame, 4);
    hytest::FileImage motion = hytest::makeFileImage({1, 0, frameWord}, {});
    KfMorphHandle mh;
    std::memset(&mh, 0xFF, sizeof(mh));
    ASSERT_EQ(KfmCreateMorphChunkHandle(&mh, motion.bytes()), 1);
    EXPECT_EQ(mh.weights, nullptr);
    EXPECT_EQ(mh.weightCount, 0);
    EXPECT_EQ(KfmGetMaxMorphMotionFrame(&mh), 59.0f);

    float weights[3] = {0, 1, 2};
    // The weights belong to the caller; creating the handle leaves the pointer null and the count
    // 0 until an array is attached.
    mh.weights = weights;
    mh.weightCount = 3;
    // The setter returns the weight that it replaces, here the 2 from the array, so a caller can
    // restore it later.
    EXPECT_EQ(KfmSetMorphBlendRate(&mh, 0, 2, 0.5f), 2.0f);
    EXPECT_EQ(KfmGetMorphBlendRate(&mh, 0, 2), 0.5f);

    // The copy has weights attached, so the rejected image shows that they survive a failed create
    // call.
    KfMorphHandle kept = mh;
    hytest::FileImage wrong = hytest::makeFileImage({1}, {}, "NLIX");
    EXPECT_EQ(KfmCreateMorphChunkHandle(&kept, wrong.bytes()), 0);
    EXPECT_EQ(kept.weights, weights);
    ASSERT_EQ(kfReports().size(), 1u);
    EXPECT_EQ(kfReports()[0], std::make_pair(3, 56));

    KfmDestroyMorphHandle(&mh);
    EXPECT_EQ(mh.motion, nullptr);
    EXPECT_EQ(KfmCreateMorphHandle(&mh), 1);
}

TEST_F(KfmHandleTest, ChunkMovesReportNotImplemented) {
    int before = _hyNotifyGetLast(nullptr, nullptr);
    // Both calls return 1 although they do nothing but report, so the return value alone does not
    // tell a caller that the move was not carried out.
    EXPECT_EQ(KfmMoveMorphChunk(), 1);
    EXPECT_EQ(KfmMoveShapeChunk(), 1);
    int level = 0, code = 0;
    EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 2);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(code, 119);
}
