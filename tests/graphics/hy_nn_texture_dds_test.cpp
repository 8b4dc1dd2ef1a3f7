// The GL-free texture readers: DDS classification and sizes, texture header
// tags, texture-data chunk walks and "HTTB" tables, each checked against
// truncated and corrupt memory that ends at an inaccessible page.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "graphics/hy_nn_texture.h"
#include "graphics/hy_nn_texture_dds.h"
#include "graphics/hy_texture_data.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/tex_dds_writer.h"

namespace {

using textest::DdsLayout;

using textest::lastHyCode;

// The return value serves as a running count of reports. Other tests may have raised it already,
// so callers compare it before and after a call and don't expect a fixed number.
int hyNotifyCount() { return _hyNotifyGetLast(nullptr, nullptr); }

// Sets only the bit count and the four channel masks, in the order red, green, blue, alpha. Size,
// level count and caps keep the defaults of DdsLayout, and a caller that needs others changes them
// on the returned value.
DdsLayout masks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    DdsLayout s;
    s.bits = bits;
    s.masks[0] = r;
    s.masks[1] = g;
    s.masks[2] = b;
    s.masks[3] = a;
    return s;
}

DdsLayout compressed(const char* fourCC, uint32_t w, uint32_t h, uint32_t levels) {
    return textest::dxtLayout(fourCC, w, h, levels);
}

// Holds the last code passed to keepKfCode. It keeps its value between calls, so a test must clear
// it before each step it wants to judge.
int kfCode;
void keepKfCode(int, int code) { kfCode = code; }

}  // namespace

// Each layout is written to a complete file and must come back with its row number, GL internal
// format and kind. The row is an index into the format table, so inserting or moving a row there
// shifts the numbers expected here. Rows 3 and 6 have no case in this list.
TEST(HyNnDDSInfoTest, MasksAndFourCCsPickTheirFormatRow) {
    struct Case {
        const char* name;
        DdsLayout layout;
        uint32_t row;
        uint32_t internalFormat;
    };
    const Case cases[] = {
        {"3-3-2", masks(8, 0xE0, 0x1C, 0x03, 0), 0, GL_RGB},
        {"alpha", masks(8, 0, 0, 0, 0xFF), 1, GL_ALPHA},
        {"5-6-5", masks(16, 0xF800, 0x07E0, 0x001F, 0), 2, GL_RGB},
        {"1-5-5-5", masks(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 4, GL_RGBA},
        {"4-4-4-4", masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 5, GL_RGBA},
        {"8-8-8-8", masks(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), 7, GL_RGBA},
        {"8-8-8 without alpha", masks(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0), 8, GL_RGB},
        {"2-10-10-10", masks(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000), 9, GL_RGBA},
        {"luminance", masks(8, 0xFF, 0, 0, 0), 10, GL_LUMINANCE8},
        {"luminance alpha", masks(16, 0xFF, 0, 0, 0xFF00), 11, GL_LUMINANCE8_ALPHA8},
        {"DXT1", compressed("DXT1", 8, 8, 1), 12, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
        {"DXT3", compressed("DXT3", 8, 8, 1), 13, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
        {"DXT5", compressed("DXT5", 8, 8, 1), 14, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    };
    for (const Case& c : cases) {
        textest::DdsFile f = textest::writeDds(c.layout);
        HyDdsTexInfo info;
        ASSERT_EQ(HyNnGetDDSInfo(f.bytes.data(), &info, unsigned(f.bytes.size())), 1) << c.name;
        EXPECT_EQ(info.formatRow, c.row) << c.name;
        EXPECT_EQ(info.internalFormat, c.internalFormat) << c.name;
        EXPECT_EQ(info.kind, uint32_t(HY_NN_DDS_KIND_2D)) << c.name;
        // Pixels begin after the 4-byte magic and the 124-byte DDS header, at byte 128.
        EXPECT_EQ(info.pixels, f.bytes.data() + 128) << c.name;
    }
}

TEST(HyNnDDSInfoTest, RefusedFormatsReportCode28AndNonDDSIsSilent) {
    DdsLayout cubeLackingFace;
    // Takes the negative X bit out of the cube caps while the cube flag itself stays, so the file
    // claims to be a cube map with five faces.
    cubeLackingFace.caps2 = textest::DDS_CAPS2_CUBE & ~0x0800u;
    struct Case {
        const char* name;
        DdsLayout layout;
    };
    // The second case is 8-8-8 with red and blue exchanged. It shows that masks have to match a
    // row exactly and that channels are not reordered to make them fit. The third holds the values
    // that end the table, which must not be taken for a format.
    const Case cases[] = {
        {"24-bit", masks(24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)},
        {"masks of no row", masks(32, 0xFF, 0xFF00, 0xFF0000, 0)},
        {"the end row's masks", masks(32, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)},
        {"unknown FourCC", compressed("ATI2", 8, 8, 1)},
        {"cube map lacking a face", cubeLackingFace},
    };
    for (const Case& c : cases) {
        textest::DdsFile f = textest::writeDds(c.layout);
        HyDdsTexInfo info;
        const int before = hyNotifyCount();
        EXPECT_EQ(HyNnGetDDSInfo(f.bytes.data(), &info, unsigned(f.bytes.size())), 0) << c.name;
        EXPECT_EQ(HyNnGetDDSSize(f.bytes.data(), unsigned(f.bytes.size())), 0u) << c.name;
        // HyNnGetDDSInfo and HyNnGetDDSSize each report once, which makes two for every case.
        EXPECT_EQ(hyNotifyCount(), before + 2) << c.name;
        EXPECT_EQ(lastHyCode(), 28) << c.name;
    }
    // With a wrong magic the buffer is simply some other kind of file, so both calls return 0 and
    // the report count stays where it was. Callers can probe unknown data this way without raising
    // errors.
    std::vector<uint8_t> notDds(256, 0);
    std::memcpy(notDds.data(), "DDT ", 4);
    const int before = hyNotifyCount();
    HyDdsTexInfo info;
    EXPECT_EQ(HyNnGetDDSInfo(notDds.data(), &info), 0);
    EXPECT_EQ(HyNnGetDDSSize(notDds.data()), 0u);
    EXPECT_EQ(hyNotifyCount(), before) << "a file that is not DDS is refused without a report";
}

TEST(HyNnDDSSizeTest, SizeIsEveryFaceAndLevelPaddedToFour) {
    // A volume halves its depth along with width and height: 4 x 2 x 4, then 2 x 1 x 2, then 1 x 1
    // x 1. A side that has reached 1 stays at 1. At one byte per texel that gives 32, 4 and 1
    // bytes, and the last is padded to 4.
    DdsLayout volume = masks(8, 0xFF, 0, 0, 0);
    volume.width = 4;
    volume.height = 2;
    volume.depth = 4;
    volume.levels = 3;
    volume.caps2 = textest::DDS_CAPS2_VOLUME;
    DdsLayout cube = compressed("DXT5", 8, 8, 4);
    cube.caps2 = textest::DDS_CAPS2_CUBE;
    DdsLayout tinyLevels = masks(8, 0xFF, 0, 0, 0);
    tinyLevels.width = 2;
    tinyLevels.height = 2;
    tinyLevels.levels = 2;
    struct Case {
        const char* name;
        DdsLayout layout;
        unsigned size;
    };
    const Case cases[] = {
        // 8 x 8 DXT1 with four levels: 32 + 8 + 8 + 8 (blocks under 4 x 4 count whole).
        {"DXT1 with levels under 4 x 4", compressed("DXT1", 8, 8, 4), 128 + 56},
        // Six faces of 64 + 16 + 16 + 16.
        {"DXT5 cube map", cube, 128 + 6 * 112},
        // 4x2x4 bytes, 2x1x2 = 4, 1x1x1 = 1 padded to 4.
        {"8-bit volume", volume, 128 + 32 + 4 + 4},
        // 2 x 2 = 4 bytes, then 1 byte padded to 4.
        {"8-bit levels padded", tinyLevels, 128 + 4 + 4},
    };
    for (const Case& c : cases) {
        textest::DdsFile f = textest::writeDds(c.layout);
        // All expected sizes include the 128 bytes before the pixels. For the DXT5 cube, one face
        // is 64 + 16 + 16 + 16 = 112 bytes, so the file is 128 + 672 = 800.
        EXPECT_EQ(HyNnGetDDSSize(f.bytes.data()), c.size) << c.name;
        EXPECT_EQ(f.bytes.size(), c.size) << c.name << ": the writer lays the file out the same way";
        // The result is still the padded size although the memory ends earlier. For the volume,
        // the last level holds one byte, so 165 bytes are enough for a file whose size is given as
        // 168.
        EXPECT_EQ(HyNnGetDDSSize(f.bytes.data(), unsigned(f.readEnd)), c.size)
            << c.name << ": the padding after the last level need not be there";
    }
}

// The cube covers a file of many faces and compressed levels: 8 x 8 DXT1 with two levels is 32 + 8
// = 40 bytes a face, so 128 + 240 = 368 in all. The 16-bit layout covers plain uncompressed
// texels.
TEST(HyNnDDSSizeTest, EveryTruncationIsRefusedWithoutReadingPastTheMemory) {
    DdsLayout cube = compressed("DXT1", 8, 8, 2);
    cube.caps2 = textest::DDS_CAPS2_CUBE;
    const DdsLayout layouts[] = {cube, masks(16, 0xF800, 0x07E0, 0x001F, 0)};
    for (const DdsLayout& layout : layouts) {
        textest::DdsFile f = textest::writeDds(layout);
        // Tries each length from nothing up to one byte short of the last texel, so cuts inside
        // the magic, the header and every level are all met. Length 0 is among them, which means a
        // size of 0 must stand for no bytes at all and not for an unknown size.
        for (size_t n = 0; n < f.readEnd; n++) {
            // The copy ends at an inaccessible page, so reading one byte too many stops the test
            // with a fault where an ordinary buffer might let it pass unnoticed.
            textest::GuardedBytes memory(f.bytes.data(), n);
            ASSERT_TRUE(memory.ok());
            HyDdsTexInfo info;
            EXPECT_EQ(HyNnGetDDSSize(memory.data(), memory.size()), 0u) << n << " bytes";
            EXPECT_EQ(HyNnGetDDSInfo(memory.data(), &info, memory.size()), 0) << n << " bytes";
        }
        textest::GuardedBytes whole(f.bytes.data(), f.readEnd);
        EXPECT_EQ(HyNnGetDDSSize(whole.data(), whole.size()), f.bytes.size());
    }
}

TEST(HyNnDDSSizeTest, ImpossibleHeaderValuesAreRefused) {
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    // Offsets count from the start of the file, magic included: height is at 12, width at 16 and
    // the level count at 28. Halving a 32-bit side reaches 1 after at most 32 levels, so 33 can't
    // belong to a real texture.
    const Case cases[] = {
        {"width", 16, 0xFFFFFFFF},
        {"height", 12, 0x80000000},
        {"level count", 28, 0xFFFFFFFF},
        {"level count past 32", 28, 33},
    };
    for (const Case& c : cases) {
        textest::DdsFile f = textest::writeDds(DdsLayout());
        textest::putWord(f.bytes, c.offset, c.value);
        // No memory size is passed, so the refusal has to come from the header values themselves
        // and not from running out of data.
        EXPECT_EQ(HyNnGetDDSSize(f.bytes.data()), 0u) << c.name;
        EXPECT_EQ(lastHyCode(), 28) << c.name;
    }
}

TEST(HyNnTextureHeaderTest, TagsLocateTheDDSFileAndOthersReportBadTextureData) {
    KfInitNotify();
    KfSetErrorCallback(keepKfCode);
    std::vector<uint8_t> dds = textest::writeDds(DdsLayout()).bytes;
    struct Case {
        std::vector<uint8_t> memory;
        int offset;  // -1: refused
        unsigned ddsSize;
    };
    std::vector<uint8_t> bogus = dds;
    // Overwrites the DDS magic, which leaves a buffer whose first tag is none of those the reader
    // knows.
    std::memcpy(bogus.data(), "ABCD", 4);
    // A bare file starts at 0. A PVRT chunk puts 8 bytes of tag and size before it, and a DSCK
    // chunk puts 16 bytes before it.
    const Case cases[] = {
        {dds, 0, unsigned(dds.size())},
        {textest::chunk("PVRT", dds), 8, unsigned(dds.size())},
        {textest::dsckChunk(dds), 16, unsigned(dds.size())},
        {bogus, -1, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a code left by an earlier one can't be mistaken for a new
        // report.
        kfCode = 0;
        std::vector<uint8_t> memory = c.memory;
        void* found = HyNnSkipTexSurfaceHeader(memory.data());
        unsigned ddsSize = 0;
        // The bounded form must find the same address as the simple one and also give the number
        // of bytes left for the file, which a caller can hand on as the limit for reading the DDS.
        const void* bounded = _hyNnSkipTexSurfaceHeader(memory.data(), unsigned(memory.size()), &ddsSize);
        if (c.offset < 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(bounded, nullptr);
            EXPECT_EQ(kfCode, 8);
        } else {
            EXPECT_EQ(found, memory.data() + c.offset);
            EXPECT_EQ(bounded, memory.data() + c.offset);
            EXPECT_EQ(ddsSize, c.ddsSize) << "the chunk's payload bounds its file";
            EXPECT_EQ(kfCode, 0);
        }
    }
    KfInitNotify();
}

TEST(HyNnTextureHeaderTest, CubeFacesRunFromPositiveXToNegativeZ) {
    const unsigned expect[7] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_2D};
    // Index 6 lies past the six faces and must give the plain 2D target.
    for (int n = 0; n < 7; n++) {
        EXPECT_EQ(HyNnGetCubeMapTargetGL(HyNnCubeMapTarget(n)), expect[n]) << n;
    }
}

TEST(HyNnFilterKindTest, KindsFollowTheLevelCountAndTheTriLinearDefault) {
    struct Case {
        unsigned short kind;
        unsigned short oneLevel;
        unsigned short bilinear;   // 2 or more levels, tri-linear default 0
        unsigned short trilinear;  // 2 or more levels, tri-linear default on
    };
    // With one level, kinds that use mipmaps fall back to their base: 2 and 3 to 0, 4 and 5 to 1,
    // 7 and 8 to 6, 10 and 11 to 9, 13 and 14 to 12. With more levels, a base kind is raised
    // instead, and the default chooses between two results for 1, 6, 9 and 12, such as 4 or 5 for
    // kind 1. Kind 0 becomes 2 either way, and 15 never changes.
    const Case cases[] = {
        {0, 0, 2, 2},    {1, 1, 4, 5},    {2, 0, 2, 2},    {3, 0, 3, 3},    {4, 1, 4, 4},
        {5, 1, 5, 5},    {6, 6, 7, 8},    {7, 6, 7, 7},    {8, 6, 8, 8},    {9, 9, 10, 11},
        {10, 9, 10, 10}, {11, 9, 11, 11}, {12, 12, 13, 14}, {13, 12, 13, 13}, {14, 12, 14, 14},
        {15, 15, 15, 15},
    };
    for (const Case& c : cases) {
        HyNnSetTexMapDefaultTriLinear(0);
        EXPECT_EQ(_hyNnAdjustFilterKind(c.kind, 1), c.oneLevel) << c.kind;
        // A refused load leaves a level count of -1, which has to be treated like a single level.
        EXPECT_EQ(_hyNnAdjustFilterKind(c.kind, -1), c.oneLevel) << c.kind << " after a refused load";
        EXPECT_EQ(_hyNnAdjustFilterKind(c.kind, 7), c.bilinear) << c.kind;
        HyNnSetTexMapDefaultTriLinear(1);
        EXPECT_EQ(_hyNnAdjustFilterKind(c.kind, 2), c.trilinear) << c.kind;
    }
    // The default is shared by the whole process, so it goes back to 0 for the tests that follow.
    HyNnSetTexMapDefaultTriLinear(0);
}

namespace {

// "DDM " count 3, "GBIX", then three "DSCK" chunks.
std::vector<uint8_t> threeTextureData(std::vector<size_t>* offsets) {
    // The count chunk takes 12 bytes and GBIX takes 8 + 8, so the first DSCK starts at byte 28.
    // The start of each one is recorded while the data grows, which gives the tests positions that
    // don't depend on the reader. Each file gets its own seed.
    std::vector<uint8_t> data = textest::countChunk("DDM ", 3);
    textest::append(data, textest::chunk("GBIX", std::vector<uint8_t>(8, 0)));
    for (uint32_t i = 0; i < 3; i++) {
        offsets->push_back(data.size());
        textest::append(data, textest::dsckChunk(textest::writeDds(DdsLayout(), i + 1).bytes));
    }
    return data;
}

}  // namespace

TEST(HyTextureDataTest, MultiTextureHeaderFindsTheChunksAfterGBIX) {
    std::vector<size_t> offsets;
    std::vector<uint8_t> data = threeTextureData(&offsets);
    int count = 0;
    unsigned at = 0;
    ASSERT_EQ(_hyTextureDataReadHead(data.data(), unsigned(data.size()), &count, &at), HY_TEXTURE_DATA_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(at, offsets[0]);
    // The position goes in by value and comes back through the pointer, so one variable can walk
    // the chain. ASSERT is used because each step starts from the result of the one before.
    ASSERT_EQ(_hyTextureDataNextChunk(data.data(), unsigned(data.size()), at, &at), HY_TEXTURE_DATA_OK);
    EXPECT_EQ(at, offsets[1]);
    ASSERT_EQ(_hyTextureDataNextChunk(data.data(), unsigned(data.size()), at, &at), HY_TEXTURE_DATA_OK);
    EXPECT_EQ(at, offsets[2]);
    EXPECT_EQ(_hyTextureDataNextChunk(data.data(), unsigned(data.size()), at, &at), HY_TEXTURE_DATA_NO_CHUNK)
        << "nothing follows the last chunk";
}

TEST(HyTextureDataTest, HeadsOfEveryKind) {
    std::vector<uint8_t> dds = textest::writeDds(DdsLayout()).bytes;
    // Read as a signed 16-bit number, 0xFFFE is -2, and a negative count must be refused.
    std::vector<uint8_t> pvmhNegative = textest::countChunk("PVMH", 0xFFFE);
    std::vector<uint8_t> gbixThenJunk = textest::chunk("GBIX", std::vector<uint8_t>(8, 0));
    textest::append(gbixThenJunk, textest::chunk("JUNK", std::vector<uint8_t>(8, 0)));
    std::vector<uint8_t> dsfnSkipped = textest::countChunk("PVMH", 1);
    textest::append(dsfnSkipped, textest::chunk("DSFN", std::vector<uint8_t>(8, 0)));
    textest::append(dsfnSkipped, textest::chunk("PVRT", dds));
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        HyTextureDataResult result;
        int count;
        unsigned first;
    };
    // The position found is that of the chunk and not of the DDS file inside it, so a DSCK at the
    // start gives 0. For PVMH the reader skips 12 bytes of count chunk and 16 of DSFN to reach 28.
    // A count of 0 is a valid, empty set.
    const Case cases[] = {
        {"bare DDS", dds, HY_TEXTURE_DATA_OK, 1, 0},
        {"DSCK", textest::dsckChunk(dds), HY_TEXTURE_DATA_OK, 1, 0},
        {"DDM count 0", textest::countChunk("DDM ", 0), HY_TEXTURE_DATA_OK, 0, 0},
        {"PVMH past DSFN", dsfnSkipped, HY_TEXTURE_DATA_OK, 1, 12 + 16},
        {"negative PVMH count", pvmhNegative, HY_TEXTURE_DATA_BAD_COUNT, 0, 0},
        {"GBIX without a texture chunk", gbixThenJunk, HY_TEXTURE_DATA_NO_CHUNK, 0, 0},
        {"unknown tag", textest::chunk("HTEX", dds), HY_TEXTURE_DATA_BAD_TAG, 0, 0},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, which proves that both outputs are written on failure
        // too, where they become 0.
        int count = -1;
        unsigned first = 99;
        EXPECT_EQ(_hyTextureDataReadHead(c.data.data(), unsigned(c.data.size()), &count, &first), c.result)
            << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
    }
}

TEST(HyTextureDataTest, TruncatedDataAndTablesAreNeverReadPastTheirEnd) {
    std::vector<size_t> offsets;
    std::vector<uint8_t> data = threeTextureData(&offsets);
    // Stops one byte before the third chunk's 8-byte header is complete, so a walk may reach two
    // chunks at most.
    for (size_t n = 0; n < offsets[2] + 8; n++) {
        textest::GuardedBytes memory(data.data(), n);
        int count = 0;
        unsigned at = 0;
        HyTextureDataResult head = _hyTextureDataReadHead(memory.data(), memory.size(), &count, &at);
        int found = 0;
        if (head == HY_TEXTURE_DATA_OK && count > 0) {
            // Reading the head has already located the first chunk, so the count begins at 1 and
            // the loop only looks for the rest.
            found = 1;
            while (found < count && _hyTextureDataNextChunk(memory.data(), memory.size(), at, &at) == HY_TEXTURE_DATA_OK) {
                found++;
            }
        }
        EXPECT_LT(found, 3) << n << " bytes hold fewer than three chunk headers";
    }
    std::vector<uint8_t> table = textest::tableChunk({1, 2, 0x01050003});
    for (size_t n = 0; n < table.size(); n++) {
        textest::GuardedBytes memory(table.data(), n);
        unsigned count = 0;
        const uint8_t* refs = nullptr;
        // Failure codes are negative. The exact code may differ with the place of the cut, so only
        // the sign is checked.
        EXPECT_LT(_hyTextureTableRead(memory.data(), memory.size(), &count, &refs), 0) << n << " bytes";
    }
    unsigned count = 0;
    const uint8_t* refs = nullptr;
    ASSERT_EQ(_hyTextureTableRead(table.data(), unsigned(table.size()), &count, &refs), HY_TEXTURE_TABLE_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(_hyTextureTableRef(refs, 2), 0x01050003u);
    // Byte 4 holds the chunk's data size. Three references need 4 + 4 * 3 = 16 bytes, but this
    // leaves 12, room for two, while the count still says 3.
    textest::putWord(table, 4, 4 + 4 * 2);
    EXPECT_EQ(_hyTextureTableRead(table.data(), unsigned(table.size()), &count, &refs), HY_TEXTURE_TABLE_OUTSIDE)
        << "a table longer than its chunk's data";
}
