// The pattern easy animation seen on the test display: a primitive leaf whose
// texture is a 2 x 2 grid of four colours shows, at its centre, the colour of
// the cell the module has reached in each frame.
#include <gtest/gtest.h>

// Has to stand before the GL headers: glext.h declares the prototypes of extension functions only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>

#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/common/gl_context.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/model/nnframe_fixture.h"

// The effect writer is built into the plain test program only. Other display
// tests compile it into this program too, so this copy takes its own names.
#define WriteABDA AcmPatternDisplayWriteABDA
#define WriteABRS AcmPatternDisplayWriteABRS
#define SampleEffect AcmPatternDisplaySampleEffect
#define GuardedCopy AcmPatternDisplayGuardedCopy
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.cpp"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#undef WriteABDA
#undef WriteABRS
#undef SampleEffect
#undef GuardedCopy

#include "utility/vuzurara/momentum/acm_texture_easy.h"

namespace {

using namespace acmtx;

constexpr int kSize = 64;
// A8R8G8B8 texels of cells 0 to 3 (row by row).
constexpr uint32_t kCells[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

unsigned IdDds() { return SpkMakeId('D', 'D', 'S', ' '); }

// A 4 x 4 DDS picture whose quadrants are the four cells.
std::vector<uint32_t> GridDds()
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(4, 4, 1));
    // Integer halves pick the quadrant: x = 3, y = 1 gives cell 0 * 2 + 1 = 1, green. The texels
    // start at byte 128, after the four magic bytes and the 124-byte DDS header.
    for (unsigned y = 0; y < 4; y++)
        for (unsigned x = 0; x < 4; x++)
            textest::putWord(file.bytes, 128 + 4 * (4 * y + x), kCells[(y / 2) * 2 + x / 2]);
    // Rounds the size up to whole words, because the copy below takes every byte of the file; a
    // remainder would run past the end of words.
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

class AcmPatternDisplay : public AcmModuleTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<nntest::FrameTarget>(kSize, kSize);
        ASSERT_TRUE(frame_->ok());
        AcmModuleTest::SetUp();
        // Comes after the base SetUp, which makes sure essences_ is usable, and before LoadRecord,
        // which needs a maker for the "DDS " chunk.
        ASSERT_EQ(essences_->AttachEssence(SetUpNNTextureDDSInstance, IdDds), 1);
        NNS_SCREEN_CONFIG config = {kSize, kSize};
        nnConfigureSystemGL(&config);
        nnMakeUnitMatrix(&nngProjectionMatrix);
        env_ = new SpkEnv(-1, 0);
        ASSERT_NE(env_, nullptr);
        // The current environment is global, so the previous one is kept here and put back in
        // TearDown before env_ is deleted; otherwise later tests would hold a dangling pointer.
        savedEnv_ = _gpCurrentEnv;
        _gpCurrentEnv = env_;
        SpkPrimitiveCleanup();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
    }
    void TearDown() override
    {
        SpkPrimitiveCleanup();
        _gpCurrentEnv = savedEnv_;
        delete env_;
        AcmModuleTest::TearDown();
        // Released here while gl_ still exists, since the fixture's members are destroyed only
        // after TearDown.
        frame_.reset();
    }

    // Clears to black first, so that the pixel read at (32, 32) comes from this draw and not from
    // the cell of an earlier frame.
    nntest::Rgba DrawCentre(_ackLeaf* l)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        l->status.spangle->ServerDraw(1);
        return frame_->pixel(kSize / 2, kSize / 2);
    }

    testenv::GLContext gl_{kSize, kSize};
    std::unique_ptr<nntest::FrameTarget> frame_;
    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
};

TEST_F(AcmPatternDisplay, TheLeafShowsTheColourOfTheCurrentCellInEachFrame)
{
    ackw::Leaf leaf;
    leaf.resourceKind = 8;
    // With a unit projection a half size of 0.5 covers about pixels 16 to 48 of 64, so the centre
    // lies on the quad and pixel (4, 4) outside it.
    leaf.halfWidth = leaf.halfHeight = 0.5f;
    leaf.lists[0] = {0};
    ackw::Package pkg;
    pkg.resources.resize(1);
    pkg.resources[0].magic = "DDS ";
    pkg.resources[0].payload = GridDds();
    Module pattern{254, {}};
    pattern.block.F(1.0f).I(2).I(0).W(0).W(0).I(0).I(3).W(1).I(0).W(0);
    LoadRecord({pattern}, leaf, pkg);
    auto* texture = static_cast<SpkEssenceTextureBase*>(Texture(0));
    ASSERT_NE(texture, nullptr);
    // The texture exists only after LoadRecord. Nearest filtering keeps neighbouring cells from
    // mixing at the sampled point, and the minifying filter must not be GL's default, which
    // expects mipmaps.
    glBindTexture(GL_TEXTURE_2D, texture->texList->entries[0].texname);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    _ackLeaf* l = MakeIndexed(0, 1);
    ASSERT_FALSE(l->InError());
    auto* m = static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0));
    // After the last cell the pattern starts over, so frames 4 and 5 show cells 0 and 1 again.
    const int cells[] = {0, 1, 2, 3, 0, 1};
    for (int frame = 0; frame < 6; frame++) {
        Frame(l);
        ASSERT_EQ(m->cell, cells[frame]);
        const nntest::Rgba p = DrawCentre(l);
        // Taken apart as A8R8G8B8: cell 1, 0xFF00FF00, gives red 0, green 255, blue 0. The margin
        // of 8 allows for rounding in the frame buffer.
        const uint32_t want = kCells[cells[frame]];
        EXPECT_NEAR(p.r, int((want >> 16) & 0xFF), 8) << "frame " << frame;
        EXPECT_NEAR(p.g, int((want >> 8) & 0xFF), 8) << "frame " << frame;
        EXPECT_NEAR(p.b, int(want & 0xFF), 8) << "frame " << frame;
        const nntest::Rgba outside = frame_->pixel(4, 4);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0) << "the quad covers only the middle";
    }
}

}  // namespace
