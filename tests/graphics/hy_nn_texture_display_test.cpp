// DDS upload into GL on the test display: the levels, faces and formats each
// file sends (read back and compared texel for texel), refusals, the reduce
// threshold, filter kinds, and the sub-texture server's row streaming.
#include <gtest/gtest.h>

// Has to come before the GL headers, which declare functions such as glGetCompressedTexImage only
// when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/hy_nn_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_subtex_varn.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/graphics/tex_dds_writer.h"

namespace {

using textest::DdsFile;
using textest::DdsLayout;

using textest::lastHyCode;

// An alpha mask of 0 gives the 32-bit layout without alpha, whose fourth byte carries no meaning.
DdsLayout rgba(uint32_t w, uint32_t h, uint32_t levels, uint32_t alphaMask = 0xFF000000) {
    return textest::rgbaLayout(w, h, levels, alphaMask);
}

DdsLayout dxt(const char* fourCC, uint32_t w, uint32_t h, uint32_t levels) {
    return textest::dxtLayout(fourCC, w, h, levels);
}

// Reads from the texture currently bound, so callers bind first. Cube maps need the target of a
// single face here. A level that was never sent has width 0, which is how the tests prove that
// nothing was uploaded.
GLint levelParameter(GLenum target, int level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

// Takes the target the texture is bound to. For a cube map that is GL_TEXTURE_CUBE_MAP, as filters
// and level limits belong to the whole texture and not to a face.
GLint textureParameter(GLenum target, GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

bool hasExtension(const char* name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return list && std::strstr(list, name) != nullptr;
}

// Compares one GL level with one level of the file: compressed blocks as
// stored, uncompressed texels in the file's own format and type (the alpha
// byte ignored where the texture has none).
void expectLevelMatches(GLenum target, int glLevel, const DdsFile& file, const textest::DdsLevel& level,
                        const DdsLayout& layout, const std::string& what) {
    EXPECT_EQ(levelParameter(target, glLevel, GL_TEXTURE_WIDTH), GLint(level.w)) << what;
    EXPECT_EQ(levelParameter(target, glLevel, GL_TEXTURE_HEIGHT), GLint(level.h)) << what;
    // The fill value makes bytes that GL did not write show up as differences.
    std::vector<uint8_t> got(level.size + 64, 0xCD);
    if (!layout.fourCC.empty()) {
        // Checked before the read, because glGetCompressedTexImage writes as many bytes as the
        // level holds and the buffer is sized from the file's level. ASSERT leaves only this
        // helper, so the calling test goes on with its next level.
        ASSERT_EQ(levelParameter(target, glLevel, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), GLint(level.size)) << what;
        glGetCompressedTexImage(target, glLevel, got.data());
        EXPECT_EQ(std::memcmp(got.data(), file.data(level), level.size), 0) << what << ": blocks differ";
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Packed 32-bit words with alpha on top and blue at the bottom match the file's masks, so the
    // texels can be compared as bytes without any conversion.
    glGetTexImage(target, glLevel, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, got.data());
    const uint8_t* want = file.data(level);
    for (size_t i = 0; i < level.size; i++) {
        // GL supplies full alpha for a texture that has none, so every fourth byte must read 0xFF
        // whatever the file holds there.
        if (layout.masks[3] == 0 && i % 4 == 3) {
            EXPECT_EQ(got[i], 0xFF) << what << ": opaque without an alpha mask";
            continue;
        }
        ASSERT_EQ(got[i], want[i]) << what << ": byte " << i;
    }
}

// Starts the graphics system for each test and loads DDS files into surfaces on it. The reduce
// threshold and the sub-texture server's active flag are put back before the system is taken down,
// so a test may change either one freely.
class HyNnTextureTest : public hytest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    }
    void TearDown() override {
        HyNnSetTextureReduceThreshold(0);
        am1TexSetActive(0);
        SystemFixture::TearDown();
    }
    // Setup returns 1 even for a file it refuses, and the refusal shows only as a level count of
    // -1. The caller must hold the returned surface for as long as it uses the texture, and the
    // surface must go before the graphics system does.
    std::unique_ptr<HyNnTextureSurface> load(std::vector<uint8_t>& bytes, NNS_TEXINFO* info, unsigned size) {
        auto surface = std::make_unique<HyNnTextureSurface>();
        EXPECT_EQ(surface->Setup(bytes.data(), info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT, size), 1);
        return surface;
    }
};

}  // namespace

TEST_F(HyNnTextureTest, FilesSendTheirLevelsAndFacesAsTheHeaderSays) {
    DdsLayout dxtNoFlag = dxt("DXT1", 256, 256, 9);
    // The level count of 9 stays in the header, but without its flag it must be ignored.
    dxtNoFlag.flags &= ~textest::DDS_FLAG_LEVELS;
    DdsLayout cube = rgba(8, 8, 2);
    cube.caps2 = textest::DDS_CAPS2_CUBE;
    DdsLayout cubeLackingFace = cube;
    // Clears the positive Y bit, leaving five faces.
    cubeLackingFace.caps2 &= ~0x1000u;
    DdsLayout volume = rgba(4, 4, 3);
    volume.depth = 4;
    volume.caps2 = textest::DDS_CAPS2_VOLUME;
    DdsLayout bits24 = rgba(8, 8, 1, 0);
    bits24.bits = 24;

    struct Case {
        const char* name;
        DdsLayout layout;
        unsigned threshold;
        int levels;        // level count after the load; -1 refused
        unsigned dropped;  // file levels before GL level 0
        GLint minFilter;
        GLenum target;
    };
    // DXT levels with a side under 4 are not sent: 256 down to 4 makes 7 of the 9 levels, and 16 x
    // 8 with 8 x 4 makes 2 of 3. Uncompressed files send theirs down to 1 x 1. At threshold 65536
    // the 256 x 256 level goes and 128 x 128 becomes GL level 0. At threshold 1 only the last
    // level is left, so the filter no longer uses mipmaps.
    const Case cases[] = {
        {"DXT1 256 with 9 levels", dxt("DXT1", 256, 256, 9), 0, 7, 0, GL_LINEAR_MIPMAP_NEAREST, GL_TEXTURE_2D},
        {"the same without the level flag", dxtNoFlag, 0, 1, 0, GL_LINEAR, GL_TEXTURE_2D},
        {"DXT5 with levels", dxt("DXT5", 16, 8, 3), 0, 2, 0, GL_LINEAR_MIPMAP_NEAREST, GL_TEXTURE_2D},
        {"32-bit with alpha (row 7)", rgba(8, 4, 1), 0, 1, 0, GL_LINEAR, GL_TEXTURE_2D},
        {"32-bit without alpha (row 8)", rgba(8, 4, 1, 0), 0, 1, 0, GL_LINEAR, GL_TEXTURE_2D},
        {"reduce 65536 drops 256 x 256 level 0", rgba(256, 256, 9), 65536, 8, 1, GL_LINEAR_MIPMAP_NEAREST,
         GL_TEXTURE_2D},
        {"reduce keeps the last level", rgba(4, 4, 3), 1, 1, 2, GL_LINEAR, GL_TEXTURE_2D},
        {"cube map +X to -Z", cube, 0, 2, 0, GL_LINEAR_MIPMAP_NEAREST, GL_TEXTURE_CUBE_MAP},
        {"volume", volume, 0, 3, 0, GL_LINEAR_MIPMAP_NEAREST, GL_TEXTURE_3D},
        {"cube map lacking a face", cubeLackingFace, 0, -1, 0, GL_LINEAR, GL_TEXTURE_CUBE_MAP},
        {"24-bit", bits24, 0, -1, 0, GL_LINEAR, GL_TEXTURE_2D},
        {"unknown FourCC", dxt("ATI1", 8, 8, 1), 0, -1, 0, GL_LINEAR, GL_TEXTURE_2D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HyNnSetTextureReduceThreshold(c.threshold);
        DdsFile file = textest::writeDds(c.layout);
        // The reserved words start as 7 so that the check below proves that Setup clears them.
        NNS_TEXINFO info = {0, {7, 7, 7}};
        auto surface = load(file.bytes, &info, unsigned(file.bytes.size()));
        ASSERT_NE(info.texname, 0u);
        EXPECT_EQ(info.reserved[0] | info.reserved[1] | info.reserved[2], 0u);
        ASSERT_NE(surface->GetTextureInfo(), nullptr);
        EXPECT_EQ(surface->GetTextureInfo()->texname, info.texname) << "the surface keeps its own copy";
        EXPECT_EQ(surface->GetLevelCount(), c.levels);
        // This is the width in the file's header. It stays 256 when the reduce threshold has made
        // GL level 0 only 128 wide, and it is also set for refused files.
        EXPECT_EQ(surface->GetWidth(), c.layout.width);
        glBindTexture(c.target, info.texname);
        EXPECT_EQ(textureParameter(c.target, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(c.target, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        const unsigned faces = c.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        // A refused file still gets a texture name with its filters set, but no image. The surface
        // can be used and destroyed like any other.
        if (c.levels < 0) {
            EXPECT_EQ(lastHyCode(), 28);
            GLenum face = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : c.target;
            EXPECT_EQ(levelParameter(face, 0, GL_TEXTURE_WIDTH), 0) << "nothing was sent";
            EXPECT_EQ(HyNnGetDDSSize(file.bytes.data()), 0u);
            continue;
        }
        // Without this limit GL would expect levels down to 1 x 1 and treat a mipmapped texture
        // that stops earlier, such as the DXT1 one ending at 4 x 4, as incomplete.
        EXPECT_EQ(textureParameter(c.target, GL_TEXTURE_MAX_LEVEL), c.levels - 1);
        if (c.target == GL_TEXTURE_3D) {
            EXPECT_EQ(textureParameter(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
            EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH), GLint(c.layout.depth));
        }
        for (unsigned f = 0; f < faces; f++) {
            GLenum target = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : c.target;
            for (int level = 0; level < c.levels; level++) {
                // GL level 0 is the file's level after the dropped ones, so with one dropped, GL
                // level 3 is compared with file level 4.
                const textest::DdsLevel* from = file.find(f, level + c.dropped);
                ASSERT_NE(from, nullptr);
                expectLevelMatches(target, level, file, *from, c.layout,
                                   "face " + std::to_string(f) + " level " + std::to_string(level));
            }
            EXPECT_EQ(levelParameter(target, c.levels, GL_TEXTURE_WIDTH), 0) << "no level past the last sent";
        }
        // The size covers all levels in the file, including those that were dropped or too small
        // to send.
        EXPECT_EQ(HyNnGetDDSSize(file.bytes.data()), file.bytes.size()) << "the size the loader walks";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // The same file in memory that ends with its last level's bytes, and
        // one byte short of them (any read past either end faults).
        textest::GuardedBytes exact(file.bytes.data(), file.readEnd);
        NNS_TEXINFO exactInfo = {};
        HyNnTextureSurface whole;
        ASSERT_EQ(whole.Setup(exact.data(), &exactInfo, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT, exact.size()), 1);
        EXPECT_EQ(whole.GetLevelCount(), c.levels);
        textest::GuardedBytes shorter(file.bytes.data(), file.readEnd - 1);
        NNS_TEXINFO cutInfo = {};
        HyNnTextureSurface cut;
        ASSERT_EQ(cut.Setup(shorter.data(), &cutInfo, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT, shorter.size()), 1);
        // One missing byte refuses the whole file, even where it belongs to a level that would not
        // be sent, like the 1 x 1 level of the first case. Level 0 must be absent as well, so the
        // length has to be checked before the first upload.
        EXPECT_EQ(cut.GetLevelCount(), -1);
        EXPECT_EQ(lastHyCode(), 28);
        glBindTexture(c.target, cutInfo.texname);
        EXPECT_EQ(levelParameter(faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : c.target, 0, GL_TEXTURE_WIDTH), 0);
    }
}

TEST_F(HyNnTextureTest, CurrentFilterAdjustsByLevelsAndSkipsGLWhenUnchanged) {
    DdsFile file = textest::writeDds(rgba(8, 8, 1));
    NNS_TEXINFO info = {};
    auto surface = load(file.bytes, &info, unsigned(file.bytes.size()));
    // Minification comes first and magnification second. Kind 14 expects mipmaps, and with a
    // single level it falls back to 12.
    ASSERT_EQ(surface->_setCurrentFilterMode(14, HY_NN_FILTER_DEFAULT), 1);
    EXPECT_EQ(surface->GetCurrentFilterKind(), 12) << "one level: 8-fold anisotropic GL_LINEAR";
    glBindTexture(GL_TEXTURE_2D, info.texname);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    if (hasExtension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 8.0f);
    }

    ASSERT_EQ(surface->_setCurrentFilterMode(HY_NN_FILTER_DEFAULT, 0), 1);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "default kind 1";
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    ASSERT_EQ(surface->_setCurrentFilterMode(HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT), 1);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Change the GL state behind the surface's back: a second call with the
    // same settings must neither bind nor set anything.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The surface compares the request with the kinds it remembers and doesn't ask GL. Code that
    // sets filters on the texture directly is therefore not corrected by a repeated call with the
    // same kinds.
    ASSERT_EQ(surface->_setCurrentFilterMode(HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT), 1);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "no bind";
    glBindTexture(GL_TEXTURE_2D, info.texname);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "no filter call";
}

TEST_F(HyNnTextureTest, DummyTextureIsSixteenSquareBlackLuminance) {
    // Kept in a local because the getter returns 0 after the release at the end, while the name is
    // still needed to ask GL whether the texture is gone.
    const unsigned name = HyNnGetDummyTextureName();
    ASSERT_NE(name, 0u) << "made when the texture system starts";
    ASSERT_EQ(glIsTexture(name), GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE8);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 0);
    // One byte for each of the 16 x 16 texels. They start as 0x55, so the zeros compared below
    // must come from GL.
    std::vector<uint8_t> texels(256, 0x55);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, std::vector<uint8_t>(256, 0));

    // A surface holding the dummy name leaves it alone when it goes.
    {
        HyNnTextureSurface deferred;
        NNS_TEXINFO info = {};
        // A deferred setup has no pixels yet and hands out the shared dummy name. Many surfaces
        // can hold that name, so none of them may delete it.
        ASSERT_EQ(deferred.SetupReq(nullptr, &info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT), 1);
        EXPECT_EQ(info.texname, name);
    }
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    HyNnReleaseDummyTexture();
    EXPECT_EQ(HyNnGetDummyTextureName(), 0u);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(HyNnTextureTest, ReloadSendsNewPixelsIntoTheSameTexture) {
    // The two seeds give files of the same shape with different texels, so a reload that did
    // nothing would be noticed.
    DdsFile first = textest::writeDds(rgba(8, 8, 2), 1);
    DdsFile second = textest::writeDds(rgba(8, 8, 2), 2);
    NNS_TEXINFO info = {};
    auto surface = load(first.bytes, &info, unsigned(first.bytes.size()));
    const unsigned name = info.texname;
    ASSERT_EQ(surface->Reload(second.bytes.data(), &info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT,
                              unsigned(second.bytes.size())),
              1);
    EXPECT_EQ(info.texname, name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (int level = 0; level < 2; level++) {
        expectLevelMatches(GL_TEXTURE_2D, level, second, *second.find(0, level), rgba(8, 8, 2), "reloaded");
    }
    // A surface that was never set up has no texture to send into, and Reload must fail on it
    // instead of making one.
    HyNnTextureSurface empty;
    EXPECT_EQ(empty.Reload(second.bytes.data(), &info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT), 0)
        << "no record";
}

TEST_F(HyNnTextureTest, GraphicsStartFrameEndAndFinishRunTheTextureServices) {
    ASSERT_NE(_hy_texture_current_system, nullptr);
    EXPECT_EQ(HyTextureSystemGetLoadBackGroundEnable(), 0);
    EXPECT_EQ(HyTextureSystemGetLoadBackGroundCopy(), 1);
    IzHeapStatus status;
    EXPECT_EQ(HyTextureSystemGetHeapStatus(&status), 0) << "the game's configuration has no texture heap";
    EXPECT_EQ(lastHyCode(), 26);
    void* block = HyTextureSystemHeapAlloc(64);
    EXPECT_NE(block, nullptr) << "the global heap serves";
    HyTextureSystemHeapFree(block);

    ASSERT_NE(am1TexGetServer(), nullptr);
    // Turned on before the load, so the surface queues its level for the server and does not send
    // it at once.
    HyTextureTransSystemSubTexSetActive(1);
    EXPECT_EQ(HyTextureTransSystemSubTexIsActive(), 1);
    DdsFile file = textest::writeDds(rgba(64, 64, 1));
    NNS_TEXINFO info = {};
    auto surface = load(file.bytes, &info, unsigned(file.bytes.size()));
    // Ending the frame performs a single transfer run, which sends one of the 64 rows. The flush
    // below sends the other 63 without waiting for more frames.
    HySystemEndFrame();
    ASSERT_NE(am1TexGetServer()->GetHead(), nullptr);
    EXPECT_EQ(am1TexGetServer()->GetHead()->rowsDone, 1) << "one transfer run per frame end";
    HyTextureTransSystemFlush();
    EXPECT_EQ(surface->GetTextureInfo() && am1TexIsReady(info.texname), true);
    // Destroyed before finish(), which removes the texture system and the server that the surface
    // still works with.
    surface.reset();

    finish();
    EXPECT_EQ(_hy_texture_current_system, nullptr);
    EXPECT_EQ(am1TexGetServer(), nullptr);
    EXPECT_EQ(HyNnGetDummyTextureName(), 0u);
    // The system is already gone, so a second finish fails with 0 and reports code 24 instead of
    // releasing anything twice.
    EXPECT_EQ(_hyTextureSystemFinishNNGL(), 0);
    EXPECT_EQ(lastHyCode(), 24);
}

namespace {

// Adds an active server with a fixed step to the base setup, so loads are queued and each test
// decides when rows are sent. The base TearDown turns the server off again.
class HySubTexServerTest : public HyNnTextureTest {
protected:
    void SetUp() override {
        HyNnTextureTest::SetUp();
        ASSERT_NE(am1TexGetServer(), nullptr) << "made by the graphics start";
        am1TexSetActive(1);
        EXPECT_EQ(am1TexSetStep(32), 32);
    }
};

}  // namespace

TEST_F(HySubTexServerTest, LevelsStreamRowsWithinTheStepBudget) {
    struct Case {
        const char* name;
        DdsLayout layout;
        int rowsPerRun;
        int runs;
    };
    // Uncompressed levels advance by single rows, so 64 rows take 64 runs. DXT1 can only be sent
    // in whole blocks of 4 rows, which makes 64 / 4 = 16 runs.
    const Case cases[] = {
        {"uncompressed 64 x 64", rgba(64, 64, 1), 1, 64},
        {"DXT1 64 x 64", dxt("DXT1", 64, 64, 1), 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DdsFile file = textest::writeDds(c.layout);
        NNS_TEXINFO info = {};
        auto surface = load(file.bytes, &info, unsigned(file.bytes.size()));
        const CSubTexServer* server = am1TexGetServer();
        ASSERT_NE(server->GetHead(), nullptr);
        // A value of -1 marks a request that has not begun, which differs from one with some rows
        // sent. GL has no storage for the level yet, hence the width of 0 below.
        EXPECT_EQ(server->GetHead()->rowsDone, -1) << "queued, nothing sent yet";
        glBindTexture(GL_TEXTURE_2D, info.texname);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 0);
        // Stops one run short of the end. Until the last run the request stays at the head of the
        // queue and the texture counts as not ready.
        for (int run = 1; run < c.runs; run++) {
            am1TexExec();
            ASSERT_NE(server->GetHead(), nullptr) << "run " << run;
            EXPECT_EQ(server->GetHead()->rowsDone, run * c.rowsPerRun) << "run " << run;
            EXPECT_EQ(am1TexIsReady(info.texname), 0) << "run " << run;
        }
        glBindTexture(GL_TEXTURE_2D, info.texname);
        // The level has its full size from the first run on, although its last rows are still
        // missing. Width alone can't tell whether a texture is complete, so code must ask
        // am1TexIsReady.
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 64) << "the first run made the storage";
        am1TexExec();
        EXPECT_EQ(am1TexIsReady(info.texname), 1);
        EXPECT_EQ(server->GetHead(), nullptr);
        glBindTexture(GL_TEXTURE_2D, info.texname);
        expectLevelMatches(GL_TEXTURE_2D, 0, file, *file.find(0, 0), c.layout, "streamed level");
    }
}

TEST_F(HySubTexServerTest, DeleteAndSurfaceDestructionDropPendingRequests) {
    DdsFile a = textest::writeDds(rgba(16, 16, 3), 1);
    DdsFile b = textest::writeDds(rgba(16, 16, 3), 2);
    NNS_TEXINFO infoA = {};
    NNS_TEXINFO infoB = {};
    auto surfaceA = load(a.bytes, &infoA, unsigned(a.bytes.size()));
    auto surfaceB = load(b.bytes, &infoB, unsigned(b.bytes.size()));
    EXPECT_EQ(am1TexIsReady(infoA.texname), 0);
    EXPECT_EQ(am1TexIsReady(infoB.texname), 0);
    // Drops all requests for this name and leaves those of the other texture queued. Ready means
    // here that nothing is pending for the name, not that its pixels arrived, so it turns to 1
    // although no row was sent.
    am1TexDelete(infoA.texname);
    EXPECT_EQ(am1TexIsReady(infoA.texname), 1);
    EXPECT_EQ(am1TexIsReady(infoB.texname), 0);
    // Destroying a surface must drop its requests too, or the server would go on sending to a
    // texture whose owner is gone. The caller's own record still holds the name, so it can be
    // asked about afterwards.
    surfaceB.reset();
    EXPECT_EQ(am1TexIsReady(infoB.texname), 1);
    EXPECT_EQ(am1TexGetServer()->GetHead(), nullptr);
}

TEST_F(HySubTexServerTest, FlushSendsEveryQueuedLevelOfEveryFace) {
    DdsLayout cube = rgba(8, 8, 2);
    cube.caps2 = textest::DDS_CAPS2_CUBE;
    DdsFile file = textest::writeDds(cube);
    NNS_TEXINFO info = {};
    auto surface = load(file.bytes, &info, unsigned(file.bytes.size()));
    // A step of 0 would allow no progress, so it is raised to 1. This smallest step also shows
    // that the flush runs until the queue is empty, however little a single run may send.
    am1TexSetStep(0);
    EXPECT_EQ(am1TexGetServer()->GetStep(), 1) << "a step of 0 becomes 1";
    am1TexFlush();
    EXPECT_EQ(am1TexIsReady(info.texname), 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, info.texname);
    // Six faces of two levels make 12 images, and each must hold its own part of the file. An
    // error in the order of faces or levels would show up as differing texels.
    for (unsigned f = 0; f < 6; f++) {
        for (int level = 0; level < 2; level++) {
            expectLevelMatches(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, file, *file.find(f, level), cube,
                               "face " + std::to_string(f));
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
