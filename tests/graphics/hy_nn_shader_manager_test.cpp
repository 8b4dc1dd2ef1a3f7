/*
 * Builds small file images in memory and checks how their stored offsets become addresses and how
 * their total size is measured, both by calls that take only the image and by checked ones that
 * also take its size. Resolving rewrites the image in place, so the tests that resolve start from
 * a fresh one. The later tests cover light counts, draw settings and measurement totals, which
 * live in state shared by the whole process. Those tests expect the start values and put them back
 * at the end, so a new test must do the same.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_nn_shader_manager.h"
#include "tests/graphics/nn_file_image.h"

namespace {

// An object of a count and two pointers into its own payload.
hytest::FileImage twoPointerImage() {
    // words: count, pointer to word 3, pointer to word 4, payload 1.5, payload 2.5
    float a = 1.5f, b = 2.5f;
    uint32_t wa, wb;
    std::memcpy(&wa, &a, 4);
    std::memcpy(&wb, &b, 4);
    // Offsets count from the start of the data chunk, where the first word sits at byte 16. Word 3
    // is therefore at 16 + 12 = 28 and word 4 at 16 + 16 = 32. The second list names words 1 and 2
    // as the ones to turn into addresses.
    return hytest::makeFileImage({2, 16 + 12, 16 + 16, wa, wb}, {1, 2});
}

// Overlays the resolved words, so it fits only where a pointer takes 4 bytes, the size of one
// image word.
struct ResolvedObject {
    uint32_t count;
    const float* first;
    const float* second;
};

}  // namespace

TEST(HyNnFileImageTest, ResolvePointerTurnsListedOffsetsIntoAddressesOfTheDataChunk) {
    hytest::FileImage image = twoPointerImage();
    uint8_t* chunk = image.bytes() + image.dataOffset;
    auto* object = static_cast<ResolvedObject*>(HyNnBinResolvePointer(image.bytes()));
    ASSERT_EQ(static_cast<void*>(object), chunk + 16);
    EXPECT_EQ(object->count, 2u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(object->first), chunk + 28);
    EXPECT_EQ(*object->first, 1.5f);
    EXPECT_EQ(*object->second, 2.5f);
}

TEST(HyNnFileImageTest, ResourceSizeEndsSixteenBytesPastTheFirstNendChunk) {
    hytest::FileImage image = twoPointerImage();
    EXPECT_EQ(HyNnGetResourceSize(image.bytes()), image.size);
    EXPECT_EQ(HyNnGetResourceSizeChecked(image.bytes(), image.size), image.size);

    // The smallest image that ends: a 4-byte tag, a 4-byte size of 8 and 8 bytes of payload, 16 in
    // all. The zero in word 0 is overwritten by the tag.
    uint32_t nendOnly[4] = {0, 8, 0, 0};
    std::memcpy(nendOnly, "NEND", 4);
    EXPECT_EQ(HyNnGetResourceSize(nendOnly), 16u);
    EXPECT_EQ(HyNnGetResourceSizeChecked(nendOnly, sizeof(nendOnly)), 16u);
}

TEST(HyNnFileImageTest, CheckedResolveMatchesTheUncheckedForm) {
    hytest::FileImage checked = twoPointerImage();
    auto* object = static_cast<ResolvedObject*>(HyNnBinResolvePointerChecked(checked.bytes(), checked.size));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(*object->first, 1.5f);
    EXPECT_EQ(*object->second, 2.5f);
}

TEST(HyNnFileImageTest, CheckedResolveRefusesImagesThatRunPastTheirSizeAndChangesNothing) {
    struct Case {
        const char* what;
        void (*damage)(hytest::FileImage*);
        size_t cut;  // bytes taken off the known size
    };
    const Case cases[] = {
        {"shorter than a header", [](hytest::FileImage*) {}, 0},
        {"data chunk past the end", [](hytest::FileImage* im) { im->setWord(12, 0x10000); }, 0},
        {"offset list past the end", [](hytest::FileImage* im) { im->setWord(20, uint32_t(im->size - 4)); }, 0},
        {"list count past the end",
         [](hytest::FileImage* im) { im->setWord(im->listOffset + 8, 0x40000000); }, 0},
        {"listed word past the end",
         [](hytest::FileImage* im) { im->setWord(im->listOffset + 16, 0x7FFFFFF0); }, 0},
        {"stored offset past the end",
         [](hytest::FileImage* im) { im->setWord(im->dataOffset + 20, 0x100000); }, 0},
        {"main object past the end", [](hytest::FileImage* im) { im->setWord(im->dataOffset + 8, 0x100000); }, 0},
        {"image cut inside the offset list", [](hytest::FileImage*) {}, 28},
    };
    for (const Case& c : cases) {
        hytest::FileImage image = twoPointerImage();
        c.damage(&image);
        std::vector<uint32_t> before = image.words;
        // The first case is picked out by its name, because its size is a fixed 20 bytes and not
        // the image size less a cut. Renaming that row would hand over an undamaged image at full
        // size.
        size_t size = std::strcmp(c.what, "shorter than a header") == 0 ? 20 : image.size - c.cut;
        EXPECT_EQ(HyNnBinResolvePointerChecked(image.bytes(), size), nullptr) << c.what;
        // A refusal has to come before the first word is patched, or a caller would be left with a
        // half-resolved image.
        EXPECT_EQ(image.words, before) << c.what;
    }
}

TEST(HyNnFileImageTest, CheckedResourceSizeRefusesChunksThatRunPastTheImage) {
    hytest::FileImage image = twoPointerImage();
    EXPECT_EQ(HyNnGetResourceSizeChecked(image.bytes(), image.size - 1), 0u) << "NEND cut short";
    EXPECT_EQ(HyNnGetResourceSizeChecked(image.bytes(), image.nendOffset), 0u) << "no NEND inside";
    image.setWord(4, 0xFFFFFFF0);
    EXPECT_EQ(HyNnGetResourceSizeChecked(image.bytes(), image.size), 0u) << "chunk size wraps";
    EXPECT_EQ(HyNnGetResourceSizeChecked(nullptr, 64), 0u);
}

TEST(HyNnShaderManagerTest, FragmentLightCountsLandInBits16To19) {
    EXPECT_EQ(HyNnGetShaderFragmentLightFlag(), 0x000F0000u) << "start: 3 parallel and 3 point lights";
    HyNnSetShaderFragmentLightNum(2, 2);
    EXPECT_EQ(HyNnGetShaderFragmentLightFlag(), 0x000A0000u);
    int parallel = -1, point = -1;
    HyNnGetShaderFragmentLightNum(&parallel, &point);
    EXPECT_EQ(parallel, 2);
    EXPECT_EQ(point, 2);
    // Parallel lights take bits 16 and 17, point lights bits 18 and 19. Here 7 AND 3 is 3 and 5
    // AND 3 is 1, so the field is 3 + (1 << 2) = 7.
    HyNnSetShaderFragmentLightNum(7, 5);
    EXPECT_EQ(HyNnGetShaderFragmentLightFlag(), 0x00070000u) << "each count AND 3";
    HyNnSetShaderFragmentLightNum(3, 3);
}

TEST(HyNnDrawSettingsTest, SettersKeepTheMaskedBitsAndOrTheValue) {
    EXPECT_EQ(HyNnObjectGetDrawType(), 0x307u);
    // The first argument is the mask of bits to keep, the second is ORed in: 0x307 AND 0xFFFFFFF8
    // is 0x300, and with 2 it becomes 0x302. A mask of 0 replaces the whole value.
    HyNnObjectSetDrawType(0xFFFFFFF8, 2);
    EXPECT_EQ(HyNnObjectGetDrawType(), 0x302u);
    HyNnObjectSetDrawType(0, 0x307);

    uint64_t flag = HyNnObjectGetDrawFlag();
    EXPECT_EQ(flag, 0xF0000u);
    HyNnObjectSetDrawFlag(~0ULL, 1ULL << 40);
    EXPECT_EQ(HyNnObjectGetDrawFlag(), flag | (1ULL << 40));
    HyNnObjectSetDrawFlag(0, flag);

    EXPECT_EQ(HyNnObjectSetCsFlag(0, 5), 5u);
    EXPECT_EQ(HyNnObjectSetCsFlag(4, 2), 6u);
    EXPECT_EQ(HyNnObjectGetCsFlag(), 6u);
    HyNnObjectSetCsFlag(0, 0);

    EXPECT_EQ(HyNnGetViewClipping(), 1u);
    EXPECT_EQ(HyNnSetViewClipping(0), 0u);
    EXPECT_EQ(HyNnGetViewClipping(), 0u);
    HyNnSetViewClipping(1);
    EXPECT_EQ(HyNnObjectGetCalcMtxFlag(), 1u);
    EXPECT_EQ(HyNnObjectGetDuplicateFlag(), 0u);
}

TEST(HyNnDrawSettingsTest, MeasureStatisticsSumRecordsAndCopyOnlyToARecord) {
    HyNnResetObjectMeasureParam();
    NNS_OBJECT_MEASURE drawn = {1, 2, 3, 4, 100, 6, 7, 8, 9};
    _AddObjectMeasureParam(&drawn);
    _AddObjectMeasureParam(&drawn);
    _AddObjectMeasureParam(nullptr);
    // Null records add nothing, so the totals stay at two times the record above: 2 x 100 vertices
    // and 2 x 9 textures.
    HyNnAddObjectMeasureParam(nullptr, nullptr, 0x307, 3);
    EXPECT_EQ(HyNnGetObjectMeasureNvtx(), 200);
    NNS_OBJECT_MEASURE out;
    EXPECT_EQ(HyNnGetObjectMeasureParam(&out), &out);
    EXPECT_EQ(out.objects, 2);
    EXPECT_EQ(out.textures, 18);
    EXPECT_EQ(HyNnGetObjectMeasureParam(nullptr), nullptr);
    HyNnResetObjectMeasureParam();
    EXPECT_EQ(HyNnGetObjectMeasureNvtx(), 0);
}
