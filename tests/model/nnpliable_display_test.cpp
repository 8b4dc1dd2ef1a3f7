/*
 * Renders the same posed ribbon in several ways and compares the pixels. The reference pictures
 * come from nnDrawObject, which blends the palette while drawing; the pliable path first runs
 * nnCalcPliableObject to write posed vertices and then draws them without a palette. Build,
 * calculate and draw must follow in that order, since a pliable object holds no pose until it is
 * calculated. The later tests cover vertex data kept in a GL buffer and drawing several instances
 * in one call.
 */
#include <gtest/gtest.h>

// Has to stand before the GL headers, which declare functions such as glIsBuffer only if it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/DrawObj/nndrawobject.h"
#include "model/DrawObj/nnpliable.h"
#include "model/Shader/nnshader.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::bytesOf;
using nntest::ModelBuilder;
using Array = ModelBuilder::Array;

// A ribbon of 2 x 8 vertices across the view, each vertex weighted between
// four palette matrices, with normals, tangents and binormals.
class Ribbon {
public:
    explicit Ribbon(bool emissive)
    {
        constexpr int kColumns = 8;
        std::vector<float> pos, nrm, tan, bin;
        std::vector<uint8_t> idx, wts;
        std::vector<uint16_t> strip;
        for (int c = 0; c < kColumns; ++c) {
            for (int row = 0; row < 2; ++row) {
                // The eight columns spread evenly from -0.7 to 0.7.
                const float x = -0.7f + 1.4f * c / (kColumns - 1);
                const float y = row == 0 ? -0.25f : 0.25f;
                pos.insert(pos.end(), {x, y, 0.0f});
                const float tilt = 0.3f * (c - 3.5f) / 3.5f;
                // The z part is chosen so that the normal has length 1: x squared is tilt squared,
                // and y squared is 0.01 for row 1 and 0 for row 0.
                nrm.insert(nrm.end(), {tilt, 0.1f * row, std::sqrt(1 - tilt * tilt - 0.01f * row)});
                tan.insert(tan.end(), {1, 0, -tilt});
                bin.insert(bin.end(), {0, 1, 0});
                for (int k = 0; k < 4; ++k)
                    idx.push_back(static_cast<uint8_t>((c + row + k) % 4));
                // Three weights are stored and the fourth is what remains of 255. The largest sum,
                // in the last column, is 180 + 40 + 17 = 237, so the remainder stays positive.
                const uint8_t w0 = static_cast<uint8_t>(40 + 20 * c), w1 = static_cast<uint8_t>(30 + 10 * row);
                wts.insert(wts.end(), {w0, w1, static_cast<uint8_t>(10 + c)});
                // Going up and down each column in turn gives the zigzag order a triangle strip
                // needs.
                strip.push_back(static_cast<uint16_t>(2 * c + row));
            }
        }
        b.addMaterial(0.2f, 0.9f, 0.6f, 1, 0x0, nullptr, nullptr, emissive);
        // The matrix list at the end is reversed, so index 0 in a vertex means palette matrix 3.
        // Code that skipped the list and used the index directly would give another picture.
        b.addGLList({{NNE_VTXTYPE_POSITION, 3, 0x1406, 12, bytesOf(pos)},
                     {NNE_VTXTYPE_NORMAL, 3, 0x1406, 12, bytesOf(nrm)},
                     {NNE_VTXTYPE_TANGENT, 3, 0x1406, 12, bytesOf(tan)},
                     {NNE_VTXTYPE_BINORMAL, 3, 0x1406, 12, bytesOf(bin)},
                     {NNE_VTXTYPE_MTXIDX, 4, 0x1401, 4, idx},
                     {NNE_VTXTYPE_WEIGHT, 3, 0x1401, 3, wts}},
                    2 * kColumns, strip, {3, 2, 1, 0});
        b.addSubObject(0x201, {{0, 0, 0, 0}});
        object = b.object(4);
    }
    // object comes from this ribbon's own builder, so a copy would still refer to the first one's
    // data.
    Ribbon(const Ribbon&) = delete;

    ModelBuilder b;
    NNS_OBJECT* object;
};

class PliableGL : public nntest::DrawGL {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first; the palette is filled in afterwards.
        nntest::DrawGL::SetUp();
        // A pose: each matrix turns the ribbon about z and moves it a little.
        const float angles[4] = {0.3f, -0.2f, 0.5f, 0.1f};
        for (int i = 0; i < 4; ++i) {
            NNS_MTX44& m = palette_[i];
            m = nntest::unitMatrix();
            m.m[0] = m.m[5] = std::cos(angles[i]);
            m.m[1] = std::sin(angles[i]);
            m.m[4] = -m.m[1];
            m.m[12] = 0.05f * i;
            m.m[13] = -0.1f + 0.07f * i;
        }
    }
    std::vector<uint8_t> drawObject(NNS_OBJECT* object, uint64_t flags)
    {
        clear();
        nnDrawObject(object, palette_, nullptr, 0x80000000u, flags);
        return frame_->rgba();
    }
    // Passes no matrices because the vertices are already posed; nnCalcPliableObject must have run
    // on this object before.
    std::vector<uint8_t> drawPliable(NNS_PLIABLEOBJ* pliable, uint64_t flags)
    {
        clear();
        nnDrawPliableObject(pliable, nullptr, nullptr, 0x80000000u, flags);
        return frame_->rgba();
    }
    // Pixels differing by more than tolerance in any channel, and pixels covered in the first frame.
    static void compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance, int* differing,
                        int* covered)
    {
        *differing = *covered = 0;
        // Steps through RGBA pixels and ignores alpha. Coverage is judged by green alone, the
        // strongest of the ribbon's three colour values.
        for (size_t i = 0; i < a.size(); i += 4) {
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs = differs || std::abs(a[i + c] - b[i + c]) > tolerance;
            *differing += differs;
            *covered += a[i + 1] > 32;
        }
    }
    // Owns the memory of the last object made by build. The next build refills it, so an earlier
    // pointer must not be used after that.
    std::vector<uint32_t> block_;
    NNS_PLIABLEOBJ* build(NNS_OBJECT* object, uint32_t flags)
    {
        // Words instead of bytes keep the block aligned for the records placed in it.
        block_.assign(nnCalcPliableObjectBufferSize(object, flags) / 4, 0);
        nnInitPliableObject(block_.data(), object, flags);
        return reinterpret_cast<NNS_PLIABLEOBJ*>(block_.data());
    }
};

TEST_F(PliableGL, SkinnedOnTheProcessorItMatchesTheLitBlendedPicture)
{
    Ribbon r(false);
    nntest::setUpRightFrontLight();
    const std::vector<uint8_t> expected = drawObject(r.object, 0);
    NNS_PLIABLEOBJ* p = build(r.object, 0);
    nnCalcPliableObject(p, palette_);
    const std::vector<uint8_t> got = drawPliable(p, 0);
    int differing, covered;
    compare(expected, got, 3, &differing, &covered);
    // Guards against two empty frames, which would match perfectly. Up to one covered pixel in
    // fifty may then differ, to allow for rounding along the edges.
    EXPECT_GT(covered, 500);
    EXPECT_LE(differing, covered / 50);
    // The pose matters: the unposed ribbon covers other pixels.
    clear();
    nnDrawObjectInitialPose(r.object, nullptr, nullptr, 0x80000000u, 0);
    compare(expected, frame_->rgba(), 3, &differing, &covered);
    EXPECT_GT(differing, covered / 10);
}

// The standard shader skins on the GPU; the pliable list reaches the same
// shader with the skinned positions and normals, lit by one light.
TEST_F(PliableGL, SkinnedOnTheProcessorItMatchesTheShaderSkinnedPicture)
{
    nntest::StdShaders shaders;
    ASSERT_TRUE(shaders.textsRead());
    nntest::setUpRightFrontLight();
    Ribbon r(false);
    NNS_PLIABLEOBJ* p = build(r.object, 0);
    const uint64_t flags = NNE_DRAWOBJ_FLAG_SHADER;
    const uint32_t lo = static_cast<uint32_t>(flags), hi = static_cast<uint32_t>(flags >> 32);
    // Both vertex layouts need a profile: the original list with its weights, and the pliable list
    // without them. They are registered before build so that it makes shaders for both.
    ASSERT_GE(nnRegistObjectShaderProfilesGL(r.object, lo, hi), 0);
    NNS_SHADER_PROFILE profile;
    ASSERT_EQ(0, nnSetupShaderProfile(&profile, &r.object->materials[0], &p->vtxlists[0], lo, hi));
    ASSERT_GE(nnRegistShaderProfileGL(&profile), 0);
    ASSERT_TRUE(shaders.build());

    const std::vector<uint8_t> expected = drawObject(r.object, flags);
    nnCalcPliableObject(p, palette_);
    const std::vector<uint8_t> got = drawPliable(p, flags);
    int differing, covered;
    compare(expected, got, 3, &differing, &covered);
    EXPECT_GT(covered, 500);
    EXPECT_LE(differing, covered / 50);
    // Turning the normals away darkens the picture: the comparison sees them.
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(p->vtxlists[0].vtxlist);
    float* normals = static_cast<float*>(list->arrays[1].pointer);
    // The pointer above assumes that normals are the second array; this makes a change of layout
    // visible before they are overwritten.
    ASSERT_EQ(list->arrays[1].type, NNE_VTXTYPE_NORMAL);
    // Sixteen vertices of three floats: each normal becomes (1, 0, 0). nnCalcPliableObject is not
    // called again, as it would write the proper normals back.
    for (int i = 0; i < 48; ++i)
        normals[i] = i % 3 == 0 ? 1.0f : 0.0f;
    compare(expected, drawPliable(p, flags), 3, &differing, &covered);
    EXPECT_GT(differing, covered / 2);
}

TEST_F(PliableGL, BufferedPliableDrawsTheSameAndReleasesItsBuffers)
{
    Ribbon r(true);
    NNS_PLIABLEOBJ* client = build(r.object, 0);
    std::vector<uint32_t> client_block = block_;
    client = reinterpret_cast<NNS_PLIABLEOBJ*>(client_block.data());
    nnCalcPliableObject(client, palette_);
    // Taken before the second build, which reuses block_.
    const std::vector<uint8_t> expected = drawPliable(client, 0);

    NNS_PLIABLEOBJ* buffered = build(r.object, NNE_PLIABLE_BUFFER_OBJECT);
    // The same list kept in client memory has type 1; the extra 0x10 marks the buffered form,
    // whose data pointer is null because the vertices live in the GL buffer.
    EXPECT_EQ(buffered->vtxlists[0].type, 0x11u);
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(buffered->vtxlists[0].vtxlist);
    // Copied because nnExitPliableObject sets the field to 0, and the name is still needed to ask
    // GL whether the buffer is gone.
    const GLuint name = list->buffer_name;
    EXPECT_TRUE(glIsBuffer(name));
    EXPECT_EQ(list->data, nullptr);
    nnCalcPliableObject(buffered, palette_);
    // No tolerance here: both forms feed the same vertices to the same drawing path, so the frames
    // must agree byte for byte.
    EXPECT_EQ(expected, drawPliable(buffered, 0));
    nnExitPliableObject(buffered);
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(0u, list->buffer_name);
}

TEST_F(PliableGL, MultiDrawShowsEveryInstanceUnderItsMatrix)
{
    Ribbon r(true);
    NNS_PLIABLEOBJ* p = build(r.object, 0);
    nnCalcPliableObject(p, palette_);
    const NNS_MTX44 left = nntest::translationMatrix(-0.5f, 0.0f), right = nntest::translationMatrix(0.5f, 0.0f);
    clear();
    nnDrawPliableObject(p, &left, nullptr, 0x80000000u, 0);
    nnDrawPliableObject(p, &right, nullptr, 0x80000000u, 0);
    const std::vector<uint8_t> expected = frame_->rgba();

    NNS_PLIABLEOBJ* pliables[3] = {p, p, p};
    const NNS_MTX44* views[3] = {&left, &right, &left};
    // Bit 0 hides a node. The first instance has a visible status, the second has no status list
    // at all and counts as visible, and the third is hidden, so the picture must equal the two
    // separate draws.
    uint32_t shown = 0, hidden = 1;
    uint32_t* status[3] = {&shown, nullptr, &hidden};
    clear();
    nnDrawMultiPliableObject(pliables, views, status, 0x80000000u, 0, 3);
    EXPECT_EQ(expected, frame_->rgba());
    // A hidden node draws nothing.
    clear();
    nnDrawPliableObject(p, nullptr, &hidden, 0x80000000u, 0);
    EXPECT_TRUE(isBlack(at(0, 0)));
}

}  // namespace
