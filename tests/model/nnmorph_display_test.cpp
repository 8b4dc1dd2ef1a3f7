/*
 * Draws morphed quads through OpenGL and checks the pixels that come out. A helper supplies a
 * source object, one morph target and the memory for the morph objects built from it. The tests
 * build a morph object, blend it with a weight, draw it in its initial pose or skinned, and then
 * sample points or compare whole frames. Blending has to come before drawing, because the picture
 * shows the result of the last blend. The helper must outlive its morph objects, and tests that
 * create buffer objects delete them before they end.
 */
#include <gtest/gtest.h>

// Has to be defined before the GL headers are included, because glext.h declares functions such as
// glIsBuffer only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <deque>
#include <vector>

#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/DrawObj/nnpliable.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Morph/nnmorph.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;

// A white quad on the left whose absolute target stretches it to the right,
// with a colour target that turns it red; the quad carries one matrix index
// so that it can be skinned as well.
class MorphQuad {
public:
    explicit MorphQuad(bool bound)
    {
        QuadVertex q[4];
        makeQuad(q, -0.8f, -0.3f, -0.4f, 0.3f);
        b.addMaterial(1, 1, 1, 1, 0x0, nullptr, nullptr, false);
        std::vector<uint8_t> pos(48), uv(32);
        // Splits the interleaved corners into one tight array per attribute. The copies of 12 and
        // 8 bytes rely on x, y, z and u, v lying next to each other in QuadVertex.
        for (int i = 0; i < 4; ++i) {
            std::memcpy(pos.data() + 12 * i, &q[i].x, 12);
            std::memcpy(uv.data() + 8 * i, &q[i].u, 8);
        }
        b.addGLList({{NNE_VTXTYPE_POSITION, 3, 0x1406, 12, pos},
                     {NNE_VTXTYPE_COLOR, 4, 0x1401, 4, std::vector<uint8_t>(16, 255)},
                     {NNE_VTXTYPE_TEXCOORD0, 2, 0x1406, 8, uv},
                     {NNE_VTXTYPE_MTXIDX, 1, 0x1401, 1, {0, 0, 0, 0}}},
                    4, {0, 1, 3, 2}, {0});
        b.addSubObject(0x201, {{0, 0, 0, 0}});
        object = b.object(1);
        // Corners 1 and 2 form the right edge, which the target moves from -0.4 to 0.8; the left
        // edge keeps its place. At weight w the right edge is therefore at -0.4 + 1.2 w.
        for (int i = 0; i < 4; ++i) {
            target_pos_[3 * i] = (i == 1 || i == 2) ? 0.8f : -0.8f;
            target_pos_[3 * i + 1] = q[i].y;
            target_pos_[3 * i + 2] = 0.0f;
            const uint8_t red[4] = {255, 0, 0, 255};
            std::memcpy(target_color_ + 4 * i, red, 4);
        }
        arrays_[0] = {NNE_VTXTYPE_POSITION, 3, 0x1406, 12, target_pos_};
        arrays_[1] = {NNE_VTXTYPE_COLOR, 4, 0x1401, 4, target_color_};
        target_list_ = {};
        target_list_.type = NNE_VTXTYPE_POSITION | NNE_VTXTYPE_COLOR;
        target_list_.vertex_count = 4;
        target_list_.array_count = 2;
        target_list_.arrays = arrays_;
        entry_ = {0x3, &target_list_};
        target_ = {0, &entry_};
        list = {1, &target_};
        // Done last, when the object is complete. Only the source object is bound; the target
        // arrays stay in client memory either way.
        if (bound)
            nnBindBufferObjectDirectGL(object, 0);
    }
    // The target records point at members of this same instance, so a copy would still refer to
    // the arrays of the one it came from.
    MorphQuad(const MorphQuad&) = delete;

    NNS_OBJECT* build(uint32_t flags)
    {
        // Every call adds a block of its own, so morph objects built earlier from this quad stay
        // usable beside the new one.
        blocks_.emplace_back(nnCalcMorphObjectBufferSize(object, &list, flags) / 4);
        nnInitMorphObject(blocks_.back().data(), object, &list, flags);
        return reinterpret_cast<NNS_OBJECT*>(blocks_.back().data());
    }

    ModelBuilder b;
    NNS_OBJECT* object;
    NNS_MORPHTARGETLIST list;

private:
    float target_pos_[12];
    uint8_t target_color_[16];
    NNS_VTXARRAY_GL_DESC arrays_[2];
    NNS_VTXLIST_GL_DESC target_list_;
    NNS_VTXLISTPTR entry_;
    NNS_MORPHTARGET target_;
    std::deque<std::vector<uint32_t>> blocks_;
};

class MorphGL : public nntest::DrawGL {
protected:
    // Clears first, so that the returned pixels come from this object alone and two results can be
    // compared byte for byte.
    std::vector<uint8_t> drawInitialPose(NNS_OBJECT* object)
    {
        clear();
        nnDrawObjectInitialPose(object, nullptr, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_NO_LIGHTING);
        return frame_->rgba();
    }
};

TEST_F(MorphGL, WeightsMoveAndRecolourTheQuad)
{
    MorphQuad q(false);
    NNS_OBJECT* m = q.build(NNE_MORPH_CHANNEL_MASK);
    const float zero = 0.0f, half = 0.5f, one = 1.0f;
    nnCalcMorphObject(m, q.object, &q.list, &zero, NNE_MORPH_CHANNEL_MASK);
    // The two draws may run in either order. The samples below hold for both, since the frames
    // have to be equal.
    EXPECT_EQ(drawInitialPose(q.object), drawInitialPose(m));
    EXPECT_GT(at(-0.6f, 0).g, 240);
    EXPECT_TRUE(isBlack(at(0.6f, 0)));

    nnCalcMorphObject(m, q.object, &q.list, &one, NNE_MORPH_CHANNEL_MASK);
    drawInitialPose(m);
    EXPECT_GT(at(0.6f, 0).r, 240);
    EXPECT_LT(at(0.6f, 0).g, 10);

    // Halfway, the right edge is at (-0.4 + 0.8) / 2 = 0.2, so 0.1 is covered and 0.3 is not.
    // Green falls from 255 to about 127.5, hence the tolerance.
    nnCalcMorphObject(m, q.object, &q.list, &half, NNE_MORPH_CHANNEL_MASK);
    drawInitialPose(m);
    EXPECT_GT(at(0.1f, 0).r, 240);
    EXPECT_NEAR(at(0.1f, 0).g, 128, 3);
    EXPECT_TRUE(isBlack(at(0.3f, 0)));
}

TEST_F(MorphGL, BufferedAndBoundMorphsDrawTheSamePixelsAsClientMemory)
{
    // Both ends and one value between them; at 0.35 the right edge lands at 0.02.
    const float weights[3] = {0.0f, 0.35f, 1.0f};
    MorphQuad client(false);
    NNS_OBJECT* reference = client.build(NNE_MORPH_CHANNEL_MASK);
    for (float w : weights) {
        SCOPED_TRACE(w);
        nnCalcMorphObject(reference, client.object, &client.list, &w, NNE_MORPH_CHANNEL_MASK);
        const std::vector<uint8_t> expected = drawInitialPose(reference);
        for (bool bound : {false, true}) {
            SCOPED_TRACE(bound);
            MorphQuad q(bound);
            NNS_OBJECT* m = q.build(NNE_MORPH_CHANNEL_MASK | NNE_MORPH_BUFFER_OBJECT);
            EXPECT_EQ(m->type, NNE_OBJTYPE_MORPH | NNE_OBJTYPE_BUFFER_OBJECT | q.object->type);
            // The list types have to come out the same whether or not the source object was bound.
            EXPECT_EQ(m->vtxlists[0].type, 0x11u);
            EXPECT_EQ(m->primlists[0].type, 0x3u);
            nnCalcMorphObject(m, q.object, &q.list, &w, NNE_MORPH_CHANNEL_MASK);
            EXPECT_EQ(expected, drawInitialPose(m));
            // A bound object morphed into client memory owns every array of its morphed list.
            NNS_OBJECT* c = q.build(NNE_MORPH_CHANNEL_MASK);
            nnCalcMorphObject(c, q.object, &q.list, &w, NNE_MORPH_CHANNEL_MASK);
            EXPECT_EQ(expected, drawInitialPose(c));

            // The name is read before the delete so that GL can be asked about it afterwards.
            const GLuint vbo = static_cast<const NNS_VTXLIST_GL_DESC*>(m->vtxlists[0].vtxlist)->buffer_name;
            EXPECT_TRUE(glIsBuffer(vbo));
            nnDeleteBufferObjectGL(m);
            EXPECT_FALSE(glIsBuffer(vbo));
            // Deleting the morph object's buffers does not stand in for this: the source has
            // buffers of its own when the constructor bound it.
            if (bound)
                nnDeleteBufferObjectGL(q.object);
        }
    }
}

TEST_F(MorphGL, MorphMotionDrivesThePicture)
{
    MorphQuad q(false);
    NNS_OBJECT* m = q.build(NNE_MORPH_CHANNEL_MASK);
    static const NNS_KEY_F1 keys[2] = {{0, 0}, {30, 1}};
    NNS_SUBMOTION sub = {NNE_SMOTTYPE_MORPH_WEIGHT, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_CONSTREPEAT, 0, 0, 30, 0, 30, 2, 0,
                         keys};
    NNS_MOTION motion = {NNE_MOTIONTYPE_MORPH | NNE_MOTIONTYPE_CONSTREPEAT, 0, 30, 1, &sub};
    // Starts at a value the keys cannot give, so a call that wrote nothing would be noticed.
    float w = -1;
    nnCalcMorphMotion(&w, &q.list, &motion, 45.0f);  // held at the last frame
    EXPECT_EQ(w, 1.0f);
    nnCalcMorphObject(m, q.object, &q.list, &w, NNE_MORPH_CHANNEL_MASK);
    const std::vector<uint8_t> by_motion = drawInitialPose(m);
    const float one = 1.0f;
    nnCalcMorphObject(m, q.object, &q.list, &one, NNE_MORPH_CHANNEL_MASK);
    EXPECT_EQ(by_motion, drawInitialPose(m));
    EXPECT_GT(at(0.6f, 0).r, 240);
}

TEST_F(MorphGL, PliableObjectSkinsTheMorphedArrays)
{
    MorphQuad q(false);
    NNS_OBJECT* m = q.build(NNE_MORPH_CHANNEL_MASK | NNE_MORPH_BUFFER_OBJECT);
    const float one = 1.0f;
    // The blend runs before the skinning, which then starts from the stretched positions.
    nnCalcMorphObject(m, q.object, &q.list, &one, NNE_MORPH_CHANNEL_MASK);
    std::vector<uint32_t> block(nnCalcPliableObjectBufferSize(m, 0) / 4);
    nnInitPliableObject(block.data(), m, 0);
    NNS_PLIABLEOBJ* p = reinterpret_cast<NNS_PLIABLEOBJ*>(block.data());
    // Every vertex carries matrix index 0, so this one matrix lifts the whole quad from y
    // -0.3..0.3 to 0.2..0.8.
    palette_[0] = nntest::translationMatrix(0.0f, 0.5f);
    nnCalcPliableObject(p, palette_);
    clear();
    nnDrawPliableObject(p, nullptr, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_NO_LIGHTING);
    // Covered only if both steps worked: x = 0.6 needs the morph and y = 0.6 needs the matrix. The
    // point below at y = -0.1 would be covered if the matrix had been ignored.
    EXPECT_GT(at(0.6f, 0.6f).r, 240);
    EXPECT_TRUE(isBlack(at(0.6f, -0.1f)));
    nnDeleteBufferObjectGL(m);
}

}  // namespace
