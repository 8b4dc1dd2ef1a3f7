// Kit texture essences and loaders on the test display: DDS and DDM chunks
// built here are uploaded, read back texel for texel and checked for their
// levels, filters and sizes; corrupt containers and images end at an
// inaccessible page so that any read past them faults.
#include <gtest/gtest.h>

// Must come before the GL headers, because glext.h declares its function prototypes only when this
// is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/nnutil_texture.h"
#include "tests/common/gl_context.h"
#include "tests/common/test_env.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

using textest::DdsFile;
using textest::DdsLayout;
using textest::GuardedBytes;

// A kit chunk: the 16-byte base header, then data.
std::vector<uint8_t> kitChunk(const char* magic, const std::vector<uint8_t>& data)
{
    // The word at offset 4 counts the data alone, without the header, and the word at offset 8
    // gives the header's size. A chunk with 100 data bytes is therefore 116 bytes long and stores
    // 100.
    std::vector<uint8_t> c(SPK_CHUNK_BASE_HEADER_SIZE, 0);
    std::memcpy(c.data(), magic, 4);
    textest::putWord(c, 4, uint32_t(data.size()));
    textest::putWord(c, 8, SPK_CHUNK_BASE_HEADER_SIZE);
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// A "DDM " container: magic, header body size 4, a half word, the count, then chunks.
std::vector<uint8_t> ddm(uint16_t count, const std::vector<std::vector<uint8_t>>& chunks)
{
    // The chunks start at byte 12, after the magic, the size word and the 4 body bytes it
    // announces. The half word at offset 8 stays zero and the count goes to offset 10. The count
    // is not derived from the chunks given, so a test can announce more textures than it supplies.
    std::vector<uint8_t> d(12, 0);
    std::memcpy(d.data(), "DDM ", 4);
    textest::putWord(d, 4, 4);
    std::memcpy(d.data() + 10, &count, 2);
    for (const auto& c : chunks) {
        textest::append(d, c);
    }
    return d;
}

DdsLayout maskLayout(uint32_t w, uint32_t h, uint32_t levels, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                 uint32_t a)
{
    // Only the bit count and the masks are replaced. The remaining fields stay as rgbaLayout set
    // them for this size and number of levels.
    DdsLayout s = textest::rgbaLayout(w, h, levels);
    s.bits = bits;
    s.masks[0] = r;
    s.masks[1] = g;
    s.masks[2] = b;
    s.masks[3] = a;
    return s;
}

// Reads from whichever texture is bound to GL_TEXTURE_2D, so the caller binds first. A level that
// was never specified reports a width of 0, and the tests use this to tell a missing image from a
// loaded one.
GLint levelParameter(int level, GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint textureParameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Joins the kit heap with a GL context and leaves one fresh texture bound, so a loader that fills
// the bound texture can be called straight away. The context is a member, so it exists before
// SetUp and outlasts TearDown, which still needs it to delete the texture.
class KitTextureGL : public KitHeapTest {
protected:
    KitTextureGL() : KitHeapTest(64 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without a
        // context.
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
    }
    void TearDown() override
    {
        glDeleteTextures(1, &name_);
        // GL keeps an error until it is read, so this catches one raised anywhere in the test,
        // including inside the loader.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KitHeapTest::TearDown();
    }
    unsigned usedBlocks()
    {
        SpkHeapStatus s;
        heap_.GetStatus(&s, 0);
        return s.usedCount;
    }

    testenv::GLContext gl_{16, 16};
    GLuint name_ = 0;
};

TEST_F(KitTextureGL, Dxt1StopsBelowFourTexelsButReturnsTheAnnouncedLevels)
{
    // Nine levels lead from 256 down to 1 texel in width. The height runs 64, 32, 16, 8, 4 for
    // levels 0 to 4 and is 2 at level 5, where uploading stops. The loader still returns 9, so
    // callers must not take its result as the number of uploaded levels.
    const DdsLayout layout = textest::dxtLayout("DXT1", 256, 64, 9);
    const DdsFile file = textest::writeDds(layout);
    unsigned w = 0, h = 0;
    EXPECT_EQ(_nnuTexLoadDDSTexImage2D(file.bytes.data(), unsigned(file.bytes.size()), &w, &h), 9);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 64u);
    // The texture's last level has to match what was uploaded. With a higher limit, the absent
    // levels would make the texture incomplete for mipmapped sampling.
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAX_LEVEL), 4);
    for (int level = 0; level <= 4; level++) {
        const textest::DdsLevel* l = file.find(0, unsigned(level));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), GLint(64 >> level)) << level;
        // Fatal on purpose: GL writes its own idea of the size into the buffer below, which is
        // allocated from the writer's size, so a mismatch must end the test first.
        ASSERT_EQ(levelParameter(level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), GLint(l->size)) << level;
        std::vector<uint8_t> got(l->size);
        glGetCompressedTexImage(GL_TEXTURE_2D, level, got.data());
        EXPECT_EQ(std::memcmp(got.data(), file.data(*l), l->size), 0) << "level " << level;
    }
    EXPECT_EQ(levelParameter(5, GL_TEXTURE_WIDTH), 0) << "level 5 is only 2 texels high";
    // The loader leaves no texturing or program behind.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Starts at -1 so that a query that wrote nothing could not pass as program 0.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(KitTextureGL, UncompressedFormatsFollowTheMaskTable)
{
    struct Case {
        const char* what;
        DdsLayout layout;
        int result;
        GLenum internalFormat;  // 0 when refused
    };
    // The refused rows differ from an accepted one in a single respect where they can. The 24-bit
    // row has the masks of X8R8G8B8 and only another bit count, and the row outside the table is
    // A8R8G8B8 with its red and blue masks exchanged.
    const Case cases[] = {
        {"A8R8G8B8 is row 7", maskLayout(4, 2, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 1, GL_RGBA},
        {"X8R8G8B8 is row 8", maskLayout(4, 2, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0), 1, GL_RGB},
        {"24 bits are refused", maskLayout(4, 2, 1, 24, 0xFF0000, 0xFF00, 0xFF, 0), -1, 0},
        {"masks outside the table", maskLayout(4, 2, 1, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), -1, 0},
        {"unknown FourCC", textest::dxtLayout("DXT2", 8, 8, 1), -1, 0},
    };
    for (const Case& c : cases) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        const DdsFile file = textest::writeDds(c.layout, 7);
        unsigned w = 0, h = 0;
        // Captured for accepted layouts too, but the text is examined only when the loader
        // refuses.
        testing::internal::CaptureStderr();
        EXPECT_EQ(_nnuTexLoadDDSTexImage2D(file.bytes.data(), unsigned(file.bytes.size()), &w, &h), c.result)
            << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(w, c.layout.width) << c.what << ": the size is stored also when refused";
        EXPECT_EQ(h, c.layout.height) << c.what;
        if (c.result < 0) {
            // Refusal has to come before any upload, so the bound texture still has no level 0.
            EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 0) << c.what;
            EXPECT_NE(log.find("unsupported"), std::string::npos) << c.what << ": " << log;
        } else {
            EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.internalFormat)) << c.what;
            std::vector<uint8_t> got(4 * 2 * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // This format and type pack a texel into one 32-bit word with alpha in the top byte
            // and blue in the lowest, the same arrangement as A8R8G8B8. The result can therefore
            // be compared with the file byte by byte.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
            const uint8_t* want = file.data(file.levels[0]);
            for (size_t i = 0; i < got.size(); i++) {
                // Without an alpha mask the texture is stored as RGB, and GL returns full alpha
                // for it. Every fourth byte must then be 0xFF, whatever the file holds there.
                const uint8_t expected = (i % 4 == 3 && c.layout.masks[3] == 0) ? 0xFF : want[i];
                ASSERT_EQ(got[i], expected) << c.what << ": byte " << i;
            }
        }
        glDeleteTextures(1, &tex);
    }
}

TEST_F(KitTextureGL, EightBitLevelsAdvanceByWholeWords)
{
    // Luminance, 3 x 3: level 0 is 9 bytes padded to 12, level 1 one texel after them.
    const DdsLayout layout = maskLayout(3, 3, 2, 8, 0xFF, 0, 0, 0);
    const DdsFile file = textest::writeDds(layout, 3);
    // Pins the position of level 1 at byte 140: 128 header bytes, then 3 * 3 = 9 texels rounded up
    // to 12. The last check of this test relies on that offset.
    ASSERT_EQ(file.levels[1].offset, 128u + 12u);
    EXPECT_EQ(_nnuTexLoadDDSTexImage2D(file.bytes.data(), unsigned(file.bytes.size()), nullptr, nullptr), 2);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAX_LEVEL), 1);
    // The default pack alignment of 4 would place the three rows at bytes 0, 4 and 8 and write up
    // to byte 10, past the end of the 9-byte array. With 1 the rows follow each other directly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t level0[9] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, level0);
    // Rows of 3 bytes have no padding in the file. An upload that assumed 4-byte rows would take
    // the second row from byte 4 instead of byte 3 and fail here.
    EXPECT_EQ(std::memcmp(level0, file.data(file.levels[0]), 9), 0) << "rows are packed";
    uint8_t level1 = 0;
    glGetTexImage(GL_TEXTURE_2D, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, &level1);
    EXPECT_EQ(level1, file.bytes[140]);
}

TEST_F(KitTextureGL, DdsEssenceChoosesItsFilterByLevelCountAndKnowsItsSize)
{
    struct Case {
        DdsLayout layout;
        GLint minFilter;
        GLint maxLevel;
    };
    DdsLayout single = textest::rgbaLayout(8, 4, 3);
    // The image was laid out with three levels, but without this flag the loader must treat it as
    // having one.
    single.flags &= ~textest::DDS_FLAG_LEVELS;
    // The 16 x 8 image announces three levels, but the third is only 2 texels high and is not
    // uploaded, so the last level is 1. More than one level selects mipmapped filtering; the
    // single-level image gets plain linear.
    const Case cases[] = {
        {textest::dxtLayout("DXT5", 16, 8, 3), GL_LINEAR_MIPMAP_LINEAR, 1},
        {single, GL_LINEAR, 0},
    };
    for (const Case& c : cases) {
        const DdsFile file = textest::writeDds(c.layout);
        std::vector<uint8_t> chunk = kitChunk("DDS ", file.bytes);
        // Creating an essence and loading it are separate steps. This call only picks the class,
        // and the GL texture appears once AttachChunkData has read the chunk.
        SpkEssenceBase* base = SetUpNNTextureDDSInstance(reinterpret_cast<SpChunk*>(chunk.data()));
        auto* essence = dynamic_cast<SpkEssenceTextureDDS*>(base);
        ASSERT_NE(essence, nullptr);
        EXPECT_EQ(essence->GetMatchingId(), 0x44445320u);
        ASSERT_EQ(essence->AttachChunkData(reinterpret_cast<SpChunk*>(chunk.data())), 1);
        EXPECT_EQ(std::memcmp(essence->GetTag(), "TEX ", 4), 0);
        ASSERT_NE(essence->texList, nullptr);
        ASSERT_EQ(essence->texList->count, 1);
        const GLuint tex = essence->texList->entries[0].texname;
        ASSERT_TRUE(glIsTexture(tex));
        // The parameter helpers read the bound texture, and the essence made its own, so that one
        // has to be bound first.
        glBindTexture(GL_TEXTURE_2D, tex);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAX_LEVEL), c.maxLevel);
        // Index 5 is far past the single texture, yet a DDS essence answers with that texture's
        // size. The DDM essence reports 0 for an index past its textures.
        EXPECT_EQ(essence->GetTextureSizeW(5), c.layout.width);
        EXPECT_EQ(essence->GetTextureSizeH(5), c.layout.height);
        delete essence;
        EXPECT_FALSE(glIsTexture(tex)) << "the essence deletes its texture";
    }
}

TEST_F(KitTextureGL, DdmEssenceLoadsItsDsckChunksInOrderAndSkipsOthers)
{
    // The two images differ in size, format and number of levels, so loading them in the wrong
    // order or with each other's settings cannot go unnoticed.
    const DdsFile first = textest::writeDds(textest::rgbaLayout(4, 2, 1), 11);
    const DdsFile second = textest::writeDds(textest::dxtLayout("DXT3", 8, 16, 2), 12);
    // The count of 2 covers the DSCK chunks alone. The INFO chunk in front must be stepped over
    // without using up a texture entry.
    const std::vector<uint8_t> data =
        ddm(2, {textest::chunk("INFO", std::vector<uint8_t>(12, 0x5A)), textest::dsckChunk(first.bytes),
                textest::dsckChunk(second.bytes)});
    std::vector<uint8_t> chunk = kitChunk("DDM ", data);
    SpkEssenceBase* base = SetUpNNTextureDDMInstance(reinterpret_cast<SpChunk*>(chunk.data()));
    auto* essence = dynamic_cast<SpkEssenceTextureDDM*>(base);
    ASSERT_NE(essence, nullptr);
    EXPECT_EQ(essence->GetMatchingId(), 0x44444D20u);
    ASSERT_EQ(essence->AttachChunkData(reinterpret_cast<SpChunk*>(chunk.data())), 1);
    ASSERT_EQ(essence->texList->count, 2);
    EXPECT_EQ(essence->GetTextureSizeW(0), 4u);
    EXPECT_EQ(essence->GetTextureSizeH(0), 2u);
    EXPECT_EQ(essence->GetTextureSizeW(1), 8u);
    EXPECT_EQ(essence->GetTextureSizeH(1), 16u);
    EXPECT_EQ(essence->GetTextureSizeW(2), 0u) << "past the textures";

    glBindTexture(GL_TEXTURE_2D, essence->texList->entries[0].texname);
    std::vector<uint8_t> got(4 * 2 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
    EXPECT_EQ(std::memcmp(got.data(), first.data(first.levels[0]), got.size()), 0);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    glBindTexture(GL_TEXTURE_2D, essence->texList->entries[1].texname);
    std::vector<uint8_t> blocks(second.levels[1].size);
    glGetCompressedTexImage(GL_TEXTURE_2D, 1, blocks.data());
    EXPECT_EQ(std::memcmp(blocks.data(), second.data(second.levels[1]), blocks.size()), 0);
    // Each texture gets its own filter: the first has one level and is linear, while this one has
    // two. Its level 1 measures 4 x 8, which is still large enough to be uploaded.
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    delete essence;

    // One chunk on its own, bounded by its own size.
    std::vector<uint8_t> dsck = textest::dsckChunk(first.bytes);
    NNS_TEXINFO entry = {};
    unsigned w = 0, h = 0;
    // Zero means success here, unlike AttachChunkData, which answers 1.
    EXPECT_EQ(smpDdmLoadTextureMemoryOne(&entry, dsck.data(), 0, &w, &h), 0);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    ASSERT_TRUE(glIsTexture(entry.texname));
    glDeleteTextures(1, &entry.texname);
    // The image needs 128 header bytes and 4 * 2 * 4 = 32 bytes of texels, 160 in all, while the
    // chunk now announces 108. The loader has to trust the chunk's size, although the remaining
    // bytes are in fact there.
    textest::putWord(dsck, 4, 8 + 100);  // the image no longer fits its chunk
    testing::internal::CaptureStderr();
    EXPECT_EQ(smpDdmLoadTextureMemoryOne(&entry, dsck.data(), 0, nullptr, nullptr), -1);
    testing::internal::GetCapturedStderr();
    // The name may be a new texture or the one already deleted. glDeleteTextures ignores 0 and
    // names that are not textures, so both are fine.
    glDeleteTextures(1, &entry.texname);
}

TEST_F(KitTextureGL, DdmWithAWrongMagicAllocatesNothing)
{
    std::vector<uint8_t> data = ddm(1, {textest::dsckChunk(textest::writeDds(textest::rgbaLayout(4, 4, 1)).bytes)});
    // Only the container inside the chunk is damaged. The outer chunk keeps its DDM magic, so the
    // essence is still created and the refusal has to come from AttachChunkData.
    data[3] = 'X';
    std::vector<uint8_t> chunk = kitChunk("DDM ", data);
    SpkEssenceBase* essence = SetUpNNTextureDDMInstance(reinterpret_cast<SpChunk*>(chunk.data()));
    ASSERT_NE(essence, nullptr);
    // Taken after the essence exists, so any difference later comes from AttachChunkData alone.
    const unsigned before = usedBlocks();
    EXPECT_EQ(essence->AttachChunkData(reinterpret_cast<SpChunk*>(chunk.data())), 0);
    EXPECT_EQ(usedBlocks(), before);
    EXPECT_EQ(static_cast<SpkEssenceTextureDDM*>(essence)->texList, nullptr);
    EXPECT_EQ(smpDdmGetTextureCount(data.data()), -1);
    delete essence;
}

// Corrupt input placed so that its last byte is the last readable one.
TEST_F(KitTextureGL, CorruptInputIsRefusedWithoutReadingPastIt)
{
    // Levels of 4 x 4, 2 x 2 and 1 x 1 texels take 64 + 16 + 4 = 84 bytes after the header.
    // Cutting 8 bytes off the end removes level 2 and the last 4 bytes of level 1.
    const DdsFile image = textest::writeDds(textest::rgbaLayout(4, 4, 3), 5);
    std::vector<uint8_t> longChunk = textest::dsckChunk(image.bytes);
    textest::putWord(longChunk, 4, uint32_t(longChunk.size() + 64));
    std::vector<uint8_t> shortDds(image.bytes.begin(), image.bytes.end() - 8);

    struct Case {
        const char* what;
        std::vector<uint8_t> ddmData;  // empty: a DDS essence over ddsData
        std::vector<uint8_t> ddsData;
        const char* message;
        unsigned loaded;  // textures that get image data
    };
    // A damaged container keeps the textures read before the damage, so the first three cases
    // expect 2, 1 and 1. The shortened DDS expects 0 although its level 0 is complete: the extent
    // of all levels has to be checked before the first upload.
    const Case cases[] = {
        {"fewer DSCK chunks than the count", ddm(3, {textest::dsckChunk(image.bytes),
                                                     textest::chunk("PAD ", std::vector<uint8_t>(4, 0)),
                                                     textest::dsckChunk(image.bytes)}),
         {}, "2 of 3 textures", 2},
        {"a chunk size past the container", ddm(2, {textest::dsckChunk(image.bytes), longChunk}), {},
         "runs past", 1},
        {"a chunk header cut short", [&] {
             // Appends four letters with no size word after them, so a loader that recognises the
             // magic and goes on to read the size would touch the inaccessible page.
             std::vector<uint8_t> d = ddm(2, {textest::dsckChunk(image.bytes)});
             d.insert(d.end(), {'D', 'S', 'C', 'K'});
             return d;
         }(),
         {}, "1 of 2 textures", 1},
        {"DDS levels past the data", {}, shortDds, "run past", 0},
        {"DDS header cut short", {}, std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + 100),
         "cut short", 0},
    };
    for (const Case& c : cases) {
        const bool container = !c.ddmData.empty();
        const std::vector<uint8_t> chunk = kitChunk(container ? "DDM " : "DDS ", container ? c.ddmData : c.ddsData);
        // The page boundary follows the whole kit chunk, so the end of the container or image is
        // also the end of readable memory.
        GuardedBytes guarded(chunk);
        ASSERT_TRUE(guarded.ok());
        SpChunk* spChunk = reinterpret_cast<SpChunk*>(guarded.data());
        auto* essence = static_cast<SpkEssenceTextureBase*>(container ? SetUpNNTextureDDMInstance(spChunk)
                                                                      : SetUpNNTextureDDSInstance(spChunk));
        ASSERT_NE(essence, nullptr);
        testing::internal::CaptureStderr();
        const int attached = essence->AttachChunkData(spChunk);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        // A container that lost some textures still counts as attached, while a DDS essence
        // without its only image does not.
        EXPECT_EQ(attached, container ? 1 : 0) << c.what;
        // The list exists even when the image was refused, so the destructor has to cope with
        // entries that never received a picture.
        ASSERT_NE(essence->texList, nullptr) << c.what;
        unsigned loaded = 0;
        for (int i = 0; i < essence->texList->count; i++) {
            const GLuint tex = essence->texList->entries[i].texname;
            // Zero marks an entry without a texture. Binding it would select GL's default texture
            // and measure that instead.
            if (tex != 0) {
                glBindTexture(GL_TEXTURE_2D, tex);
                // A texture name alone proves nothing, since a name can exist without an image.
                // Level 0 is 4 texels wide only if the upload took place.
                loaded += levelParameter(0, GL_TEXTURE_WIDTH) == 4 ? 1 : 0;
            }
        }
        EXPECT_EQ(loaded, c.loaded) << c.what;
        delete essence;
    }
}

TEST_F(KitTextureGL, FileLoaderReadsNamedFilesWithTheirFilterKinds)
{
    testenv::TempDir dir;
    const DdsFile image = textest::writeDds(textest::rgbaLayout(4, 4, 3), 9);
    dir.write("a.dds", image.bytes.data(), image.bytes.size());
    nnuTexSetFilePath((dir.path() + "/").c_str());

    char fileA[] = "a.dds";
    char missing[] = "missing.dds";
    // The first file loads and keeps one of its two words. The second names a missing file but is
    // flagged not to be loaded, so it causes no failure. Only the third is really looked for and
    // not found, which turns the result into -1 without undoing the first.
    NNS_TEXFILE files[3] = {
        {NNU_TEXFILE_KEEP_WORD1, fileA, 9, 1, {0x11, 0x22}},
        {NNU_TEXFILE_NOT_LOADED, missing, 5, 1, {0x33, 0x44}},
        {0, missing, 1, 1, {0, 0}},
    };
    NNS_TEXFILELIST list = {3, files};
    // The list is built inside this buffer, so the buffer has to outlive every use of texList and
    // of the references into it.
    std::vector<uint8_t> memory(nnEstimateTexlistSize(3));
    NNS_TEXLIST* texList = nullptr;
    nnSetUpTexlist(&texList, 3, memory.data());

    EXPECT_EQ(nnuTexLoadFile(texList, &list), -1) << "the third file is missing";
    const NNS_TEXINFO& a = texList->entries[0];
    ASSERT_TRUE(glIsTexture(a.texname));
    EXPECT_EQ(a.reserved[0], 0x11u);
    EXPECT_EQ(a.reserved[1], 0u);
    glBindTexture(GL_TEXTURE_2D, a.texname);
    // The file holds three levels, for which a DDS essence would choose mipmapped filtering. Here
    // the kind in the file entry decides instead.
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "kind 9";
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLfloat anisotropy = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, 4.0f);
    std::vector<uint8_t> got(4 * 4 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
    EXPECT_EQ(std::memcmp(got.data(), image.data(image.levels[0]), got.size()), 0);

    const NNS_TEXINFO& b = texList->entries[1];
    EXPECT_EQ(b.texname, 0u) << "flag 0x100 loads nothing";
    EXPECT_EQ(b.reserved[0], 0x33u);
    EXPECT_EQ(b.reserved[1], 0x44u);

    // A string of exactly NNU_TEX_PATH_SIZE characters needs one more byte for its terminator, so
    // it is the shortest that cannot fit. Refusal keeps the earlier path and does not truncate the
    // new one.
    nnuTexSetFilePath(std::string(NNU_TEX_PATH_SIZE, 'x').c_str());
    EXPECT_EQ(std::string(nnuTexGetFilePath()), dir.path() + "/") << "a path too long is refused";
    nnuTexRelease(texList);
    // The entry can still be read after the release because its storage belongs to the local
    // buffer.
    EXPECT_FALSE(glIsTexture(a.texname));
    // The path outlasts the test, so it must not go on naming a temporary directory that is about
    // to disappear.
    nnuTexSetFilePath("");
}

}  // namespace
