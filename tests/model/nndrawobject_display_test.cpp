/*
 * Draws built objects into a 64 x 64 frame and checks pixels for coverage, lighting, textures,
 * blending, depth order, visibility, instancing, sorting and skinning. Each test fills a builder
 * with materials, vertex lists and sub-objects, takes the object from it and draws it with the
 * fixture's palette. Where several draws share a test, the frame is cleared between them, depth
 * included, so that earlier pixels cannot hide or fake a result. Material callbacks watch the
 * order of meshsets and the GL state that is sent; the fixture removes them afterwards.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "model/DrawObj/nndrawcommon.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/Material/nnmaterial.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;
using Pixel = nntest::Rgba;

constexpr uint32_t kRigid = 0x101;
constexpr uint32_t kSkinned = 0x201;

NNS_MTX44 identity()
{
    return nntest::unitMatrix();
}

NNS_MTX44 translation(float x, float y)
{
    return nntest::translationMatrix(x, y);
}

class DrawObjectGL : public nntest::DrawGL {
protected:
    std::vector<uint8_t> frame() const { return frame_->rgba(); }
};

TEST_F(DrawObjectGL, UnlitRedQuadCoversItsPixelsOnly)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
    b.addMaterial(1, 0, 0, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, 0);
    const Pixel in = at(0.0f, 0.0f);
    EXPECT_GT(in.r, 240);
    EXPECT_LT(in.g, 10);
    EXPECT_LT(in.b, 10);
    EXPECT_TRUE(isBlack(at(-0.8f, 0.0f)));
    EXPECT_TRUE(isBlack(at(0.0f, 0.8f)));
    EXPECT_TRUE(frame_->savePng("nndrawobject_scene.png"));  // in the test working folder of the build tree
}

TEST_F(DrawObjectGL, DrawNothingFlagTouchesNoPixel)
{
    ModelBuilder b;
    QuadVertex q[4];
    // The quad is white and fills the whole screen, so any drawing at all would show at the
    // centre.
    makeQuad(q, -1, -1, 1, 1);
    b.addMaterial(1, 1, 1, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_DRAW_NOTHING);
    EXPECT_TRUE(isBlack(at(0, 0)));
}

TEST_F(DrawObjectGL, LitQuadIsBrighterWhereItsNormalsFaceTheLight)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.9f, -0.5f, 0.9f, 0.5f);
    // Left corners face away from the light, right corners towards it.
    q[0].nx = q[3].nx = -1.0f;
    q[0].nz = q[3].nz = 0.0f;
    q[1].nx = q[2].nx = 1.0f;
    q[1].nz = q[2].nz = 0.0f;
    b.addMaterial(1, 1, 1, 1, 0x0, nullptr, nullptr, false);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    // A fourth component of 0 makes the light directional, shining from +x. GL transforms the
    // position by the model-view current at the glLightfv call, so it is set before drawing, while
    // that matrix is still the unit matrix.
    const float dir[4] = {1, 0, 0, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, 0);
    glDisable(GL_LIGHT0);
    // Corner brightness is 0 on the left and full on the right, and it is interpolated over a
    // width of 1.8. At -0.8 that is 0.1 / 1.8, about 14 of 255, and at 0.8 about 241, which leaves
    // room on both sides of the limits.
    const Pixel left = at(-0.8f, 0.0f), right = at(0.8f, 0.0f);
    EXPECT_GT(right.r, 200);
    EXPECT_LT(left.r, 40);
    EXPECT_GT(right.r, left.r + 100);
}

TEST_F(DrawObjectGL, TexturedQuadShowsItsTexels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL takes the bottom row first: red and green below, blue and yellow above.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    NNS_TEXINFO info = {name, {0, 0, 0}};
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -1, -1, 1, 1);
    b.addMaterial(1, 1, 1, 1, 0x0, nullptr, &info);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, 0);
    // The samples sit at the centres of the four texels, so even linear filtering would give
    // nearly pure colours there.
    const Pixel bl = at(-0.5f, -0.5f), br = at(0.5f, -0.5f), tl = at(-0.5f, 0.5f), tr = at(0.5f, 0.5f);
    EXPECT_TRUE(bl.r > 240 && bl.g < 10 && bl.b < 10);
    EXPECT_TRUE(br.g > 240 && br.r < 10 && br.b < 10);
    EXPECT_TRUE(tl.b > 240 && tl.r < 10 && tl.g < 10);
    EXPECT_TRUE(tr.r > 240 && tr.g > 240 && tr.b < 10);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_NO_TEXTURE);
    // This point was blue with the texture on; white shows that only the material colour is left.
    const Pixel plain = at(-0.5f, 0.5f);
    EXPECT_TRUE(plain.r > 240 && plain.g > 240 && plain.b > 240);
    glDeleteTextures(1, &name);
}

// Builds a material's blend and depth state. The blend factors are filled in even for opaque use,
// where the flags leave out bit 0x1; both uses here set 0x10 for the depth test.
NNS_MATERIAL_LOGIC blendLogic(uint32_t flags, uint16_t depth_func)
{
    NNS_MATERIAL_LOGIC l = {};
    l.flag = flags;
    l.src_factor = GL_SRC_ALPHA;
    l.dst_factor = GL_ONE_MINUS_SRC_ALPHA;
    l.blend_equation = GL_FUNC_ADD;
    l.depth_func = depth_func;
    return l;
}

TEST_F(DrawObjectGL, BlendingAndDepthTestOrderOverlappingQuadsAsTheMaterialSays)
{
    const NNS_MATERIAL_LOGIC blend = blendLogic(0x11, GL_LEQUAL);
    const NNS_MATERIAL_LOGIC opaque = blendLogic(0x10, GL_LESS);
    ModelBuilder b;
    QuadVertex far[4], near[4];
    makeQuad(far, -0.8f, -0.8f, 0.4f, 0.4f, 0.5f);
    // Under the unit projection a smaller z is nearer, so -0.5 lies in front of 0.5. The quads
    // overlap from -0.4 to 0.4, and -0.6 is covered by the far one alone.
    makeQuad(near, -0.4f, -0.4f, 0.8f, 0.8f, -0.5f);
    b.addMaterial(1, 0, 0, 1, 0x0, &opaque);
    b.addMaterial(0, 0, 1, 0.5f, 0x0, &blend);
    b.addMaterial(0, 0, 1, 1, 0x0, &opaque);
    b.addGLQuad(far);
    b.addGLQuad(near);
    // Translucent blue over red mixes them.
    b.addSubObject(kRigid, {{0, 0, 0, 0}, {0, 0, 1, 1}});
    // Opaque blue drawn first in front hides the red drawn behind it.
    b.addSubObject(0x102, {{0, 0, 2, 1}, {0, 0, 0, 0}});
    NNS_OBJECT* obj = b.object(1);
    nnDrawObject(obj, palette_, nullptr, 0x101, 0);
    const Pixel mixed = at(0.0f, 0.0f);
    // Blue at alpha 0.5 over red gives 0.5 of each, or about 128.
    EXPECT_NEAR(mixed.r, 128, 4);
    EXPECT_NEAR(mixed.b, 128, 4);
    EXPECT_GT(at(-0.6f, -0.6f).r, 240);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    nnDrawObject(obj, palette_, nullptr, 0x102, 0);
    const Pixel front = at(0.0f, 0.0f);
    // The near blue quad has already written its depth, so the far red one fails GL_LESS at the
    // centre. It still appears at (-0.6, -0.6), which proves that it was drawn.
    EXPECT_GT(front.b, 240);
    EXPECT_LT(front.r, 10);
    EXPECT_GT(at(-0.6f, -0.6f).r, 240);
}

TEST_F(DrawObjectGL, TypeMaskAndHiddenNodesSelectMeshsets)
{
    ModelBuilder b;
    QuadVertex left[4], right[4];
    makeQuad(left, -0.9f, -0.5f, -0.1f, 0.5f);
    makeQuad(right, 0.1f, -0.5f, 0.9f, 0.5f);
    b.addMaterial(1, 0, 0, 1);
    b.addMaterial(0, 1, 0, 1);
    b.addGLQuad(left);
    b.addGLQuad(right);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    b.addSubObject(0x102, {{1, 1, 1, 1}});
    NNS_OBJECT* obj = b.object(2);
    // In a sub-object's meshset entries the first number is the node, the third the material and
    // the fourth the vertex list. The mask 0x101 leaves out type 0x102 although both contain
    // 0x100, so sharing one bit is not enough to be selected.
    EXPECT_EQ(nnCountSubObject(obj, 0x80000000u), 2);
    EXPECT_EQ(nnCountSubObject(obj, 0x101), 1);

    nnDrawObject(obj, palette_, nullptr, 0x101, 0);
    EXPECT_GT(at(-0.5f, 0).r, 240);
    EXPECT_TRUE(isBlack(at(0.5f, 0)));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // One status word per node: bit 0x1 hides node 0 and its red quad, while node 1 stays visible.
    // The null status in the draw above hides nothing.
    uint32_t status[2] = {0x1, 0x0};
    nnDrawObject(obj, palette_, status, 0x80000000u, 0);
    EXPECT_TRUE(isBlack(at(-0.5f, 0)));
    EXPECT_GT(at(0.5f, 0).g, 240);

    NNS_OBJECT_MEASURE total, drawn;
    nnSetUpObjectMeasure(&total);
    nnSetUpObjectMeasure(&drawn);
    // The total counts everything the mask selects, hidden or not: two strips of four indices make
    // 8. The drawn measure leaves out the hidden node, so it has one meshset and one node.
    nnCalcObjectMeasure(&total, &drawn, obj, palette_, status, 0x307, 0);
    EXPECT_EQ(total.meshsets, 2);
    EXPECT_EQ(total.indices, 8);
    EXPECT_EQ(drawn.meshsets, 1);
    EXPECT_EQ(drawn.nodes, 1);
    EXPECT_EQ(drawn.objects, 1);
    nnSetUpObjectMeasure(&drawn);
    // The total may be null. The mask 0x80000000 draws every sub-object in nnDrawObject, but the
    // measure counts nothing for it, so callers have to pass the type bits, such as 0x307 above.
    nnCalcObjectMeasure(nullptr, &drawn, obj, palette_, nullptr, 0x80000000u, 0);
    EXPECT_EQ(drawn.subobjects, 0);
    EXPECT_EQ(drawn.objects, 0);
}

TEST_F(DrawObjectGL, MultiObjectDrawsEveryInstanceWithItsPaletteAndStatus)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.2f, -0.2f, 0.2f, 0.2f);
    b.addMaterial(1, 1, 0, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    NNS_MTX44 left = translation(-0.6f, 0), right = translation(0.6f, 0), up = translation(0, 0.6f);
    // An instance with a null palette is skipped, and the instance after it is still drawn.
    NNS_MTX44* palettes[3] = {&left, nullptr, &right};
    nnDrawMultiObject(b.object(1), palettes, nullptr, 0x80000000u, 0, 3);
    EXPECT_GT(at(-0.6f, 0).g, 240);
    EXPECT_GT(at(0.6f, 0).g, 240);
    EXPECT_TRUE(isBlack(at(0, 0)));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    uint32_t shown = 0, hidden = 1;
    // One status array per instance, in the order of the palettes: the left instance is hidden and
    // the upper one shown.
    uint32_t* status[2] = {&hidden, &shown};
    NNS_MTX44* two[2] = {&left, &up};
    nnDrawMultiObject(b.object(1), two, status, 0x80000000u, 0, 2);
    EXPECT_TRUE(isBlack(at(-0.6f, 0)));
    EXPECT_GT(at(0, 0.6f).g, 240);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Here each instance gets a single base matrix instead of a palette, and the matrices stand in
    // one array rather than behind pointers.
    NNS_MTX44 bases[2] = {left, up};
    nnDrawMultiObjectInitialPoseBaseMatrixList(b.object(1), bases, nullptr, 0x80000000u, 0, 2);
    EXPECT_GT(at(-0.6f, 0).g, 240);
    EXPECT_GT(at(0, 0.6f).g, 240);
}

// Filled by the callback, which is a plain function and has no other way to reach the test; it
// must be cleared before a draw that is checked.
std::vector<int> gOrder;
NNE_BOOL recordMaterial(NNS_DRAWCALLBACK_VAL* state)
{
    // Runs once for each meshset drawn, so the list gives the drawing order. The material still
    // has to be sent by nnPutMaterialCore, whose result is passed on.
    gOrder.push_back(state->meshset_index);
    return nnPutMaterialCore(state);
}

TEST_F(DrawObjectGL, SortedInitialPoseDrawsByDescendingMaterialThenNodeDepth)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.2f, -0.2f, 0.2f, 0.2f);
    b.addMaterial(1, 0, 0, 1);
    b.addMaterial(0, 1, 0, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 0, 0}});
    const float depth[4] = {1.0f, 5.0f, 9.0f, 3.0f};
    gOrder.clear();
    nnSetMaterialCallback(recordMaterial);
    const NNS_MTX44 base = identity();
    nnDrawObjectInitialPoseSort(b.object(4), &base, nullptr, depth, 0x80000000u, 0);
    // Material 1 goes first, with meshset 2 at depth 9 before meshset 1 at depth 5. Material 0
    // follows, with meshset 3 at depth 3 before meshset 0 at depth 1. The last one drawn is red,
    // which the pixel check confirms.
    EXPECT_EQ(gOrder, (std::vector<int>{2, 1, 3, 0}));
    EXPECT_GT(at(0, 0).r, 240);
}

TEST_F(DrawObjectGL, SkinnedQuadFollowsItsTwoPaletteMatrices)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.5f, -0.5f, 0.0f, 0.5f);
    b.addMaterial(1, 1, 1, 1);
    // Left corners follow list entry 0, right corners entry 1.
    b.addGLQuad(q, {0, 1, 1, 0}, 1, {}, {2, 3});
    b.addSubObject(kSkinned, {{0, 0, 0, 0}});
    // Vertex index 1 refers to the second entry of the list {2, 3}, which is this matrix. It moves
    // the right edge from 0.0 to 0.4 and stretches the quad, while the left edge stays with the
    // unit matrix in palette_[2].
    palette_[3] = translation(0.4f, 0.0f);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, 0);
    EXPECT_GT(at(0.3f, 0).r, 240);
    EXPECT_TRUE(isBlack(at(0.45f, 0)));
    EXPECT_GT(at(-0.45f, 0).r, 240);
}

TEST_F(DrawObjectGL, CommonVertexListsMatchTheCpuBlendedGLList)
{
    // Two and four weighted matrices; the GL list carries the same weights as bytes.
    const uint8_t w2 = 51, w4[3] = {51, 102, 25};
    // The same skinned quad is drawn twice, first from a GL list and then from a common vertex
    // list, and the two frames are compared. The palette matrices all differ, so a wrong index or
    // weight would move a corner.
    for (int matrices : {2, 4}) {
        SCOPED_TRACE(matrices);
        QuadVertex q[4];
        makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
        palette_[0] = translation(-0.3f, 0.1f);
        palette_[1] = translation(0.2f, -0.2f);
        palette_[2] = translation(0.1f, 0.35f);
        palette_[3] = translation(-0.1f, 0.0f);

        ModelBuilder gl;
        gl.addMaterial(0, 1, 1, 1);
        std::vector<uint8_t> idx, wts;
        for (int v = 0; v < 4; ++v) {
            // The indices rotate from corner to corner: with four matrices corner 1 has 1, 2, 3,
            // 0. Each corner is therefore blended differently and the quad changes shape.
            for (int m = 0; m < matrices; ++m)
                idx.push_back(static_cast<uint8_t>((m + v) % matrices));
            // One weight fewer than matrices is stored, and the last is the remainder to 1. With
            // two matrices 51 / 255 = 0.2 leaves 0.8; with four, 0.2, 0.4 and about 0.098 leave
            // about 0.302.
            if (matrices == 2)
                wts.push_back(w2);
            else
                wts.insert(wts.end(), w4, w4 + 3);
        }
        std::vector<uint16_t> list;
        // The list maps each index to the palette matrix of the same number, so both formats name
        // the same matrices.
        for (int m = 0; m < matrices; ++m)
            list.push_back(static_cast<uint16_t>(m));
        gl.addGLQuad(q, idx, matrices, wts, list);
        gl.addSubObject(kSkinned, {{0, 0, 0, 0}});
        nnDrawObject(gl.object(1), palette_, nullptr, 0x80000000u, 0);
        const std::vector<uint8_t> expected = frame();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        ModelBuilder common;
        common.addMaterial(0, 1, 1, 1);
        std::vector<uint8_t> elements;
        for (int v = 0; v < 4; ++v) {
            auto put = [&elements](const void* p, size_t n) {
                const uint8_t* c = static_cast<const uint8_t*>(p);
                elements.insert(elements.end(), c, c + n);
            };
            put(&q[v].x, 12);
            if (matrices == 2) {
                // With two matrices both indices come first and then one weight. This is 12 bytes
                // on top of the 12 of the position, so the stride is 24.
                const uint32_t a = static_cast<uint32_t>(v % 2), bm = static_cast<uint32_t>((v + 1) % 2);
                const float w = w2 / 255.0f;
                put(&a, 4);
                put(&bm, 4);
                put(&w, 4);
            } else {
                // With four matrices each index is followed by its own weight, 8 bytes a pair, so
                // an element takes 12 + 32 = 44 bytes.
                float sum = 0.0f;
                for (int m = 0; m < 4; ++m) {
                    const uint32_t mi = static_cast<uint32_t>((m + v) % 4);
                    // The fourth weight is written out here, although the GL list leaves it
                    // implied. It is taken from the sum of the first three, so the sum must not
                    // include it.
                    const float w = m < 3 ? w4[m] / 255.0f : 1.0f - sum;
                    sum += m < 3 ? w : 0.0f;
                    put(&mi, 4);
                    put(&w, 4);
                }
            }
        }
        common.addCommonQuad(matrices == 2 ? 0x401 : 0x1001, matrices == 2 ? 24 : 44, elements.data());
        common.addSubObject(kSkinned, {{0, 0, 0, 0}});
        nnDrawObject(common.object(1), palette_, nullptr, 0x80000000u, 0);
        const std::vector<uint8_t> got = frame();
        // Green is enough to compare, since the material has full green and the background none.
        // The covered count keeps two empty frames from passing as equal; the undistorted quad
        // would fill 32 * 32 = 1024 pixels.
        int differing = 0, covered = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            differing += got[i + 1] != expected[i + 1];
            covered += expected[i + 1] > 128;
        }
        EXPECT_GT(covered, 500);
        EXPECT_LE(differing, 8);  // edge pixels may round differently
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

TEST_F(DrawObjectGL, UnchangedMaterialStateIsNotSentAgain)
{
    static int calls;
    // The callback can reach only a static variable, and its value would carry over if the test
    // ran again in the same process.
    calls = 0;
    struct Probe {
        static NNE_BOOL callback(NNS_DRAWCALLBACK_VAL* state)
        {
            ++calls;
            // Disturb state that only a resent flags part would restore.
            if (calls > 1)
                glEnable(GL_LIGHTING);
            // On the third call the diffuse colour is overwritten just before the material is put.
            // Meshsets 1 and 2 share material 1, so nothing is sent for the third and the grey
            // stays; the second call would be no use, since its material change does send the
            // colour.
            const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
            if (calls == 3)
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
            return nnPutMaterialCore(state);
        }
    };
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.2f, -0.2f, 0.2f, 0.2f);
    b.addMaterial(1, 0, 0, 1);
    b.addMaterial(0, 1, 0, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}});
    nnSetMaterialCallback(Probe::callback);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_NO_LIGHTING);
    EXPECT_EQ(calls, 3);
    // Same flags: lighting was not switched off again; same material: colour not resent.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    float diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    // Grey has 0.25 in red, whereas a resent green material would give 0.
    EXPECT_FLOAT_EQ(diffuse[0], 0.25f);

    // A new draw call starts over and sends everything.
    calls = 0;
    nnSetMaterialCallback(nullptr);
    // Lighting is switched on again although the flags equal those of the last draw, so only a
    // draw that forgets what was sent before will turn it off.
    glEnable(GL_LIGHTING);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_NO_LIGHTING);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 1.0f);
}

TEST(InvertTranspose, SingularPartGivesZeroAndScaleInverts)
{
    NNS_MTX44 s = identity(), d = identity();
    // For a diagonal matrix the inverse transpose is the reciprocal of each entry: 2 becomes 0.5
    // and 4 becomes 0.25.
    s.m[0] = 2.0f;
    s.m[5] = 4.0f;
    nnInvertTransposeMatrix33(&d, &s);
    EXPECT_FLOAT_EQ(d.m[0], 0.5f);
    EXPECT_FLOAT_EQ(d.m[5], 0.25f);
    EXPECT_FLOAT_EQ(d.m[10], 1.0f);
    // A zero scale makes the determinant 0, so no inverse exists; the result must be all zero and
    // not infinite.
    s.m[10] = 0.0f;
    nnInvertTransposeMatrix33(&d, &s);
    // These are the nine entries of the 3 x 3 part in an array with four floats per column, so 3,
    // 7 and 11 are left out.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(d.m[i], 0.0f);
    // The 1 comes from the identity that d started as: the call writes the 3 x 3 part and leaves
    // this entry alone.
    EXPECT_EQ(d.m[15], 1.0f);
}

}  // namespace
