/*
 * Checks the processor-side skinning by reading back the arrays it writes, without drawing.
 * Pliable measures, allocates and initialises a block for an object, nnCalcPliableObject fills its
 * arrays from a matrix palette, and the tests look them up by vertex kind. Expected values come
 * from simple formulas or from the generic loop, which serves as the reference for the faster
 * ones. The tests cover the block's layout, weights, number formats, directions, hidden nodes and
 * matrix indices out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "model/DrawObj/nnpliable.h"
#include "tests/model/nndraw_fixture.h"

namespace {

using nntest::bytesOf;
using nntest::ModelBuilder;
using Array = ModelBuilder::Array;

// The GL component type codes, written out so that no GL header is needed.
constexpr uint32_t kFloat = 0x1406, kShort = 0x1402, kByte = 0x1400, kUByte = 0x1401;

NNS_MTX44 unit()
{
    NNS_MTX44 m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// A rotation about z by a quarter turn scaled by s, then a translation.
NNS_MTX44 turned(float s, float tx, float ty, float tz)
{
    NNS_MTX44 m = unit();
    m.m[0] = 0;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = 0;
    m.m[10] = s;
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    return m;
}

// The reference transform for a position: column-major, with an implied w of 1, so the translation
// in elements 12 to 14 counts in full.
void point(float* out, const NNS_MTX44& m, const float* p)
{
    for (int i = 0; i < 3; ++i)
        out[i] = m.m[i] * p[0] + m.m[4 + i] * p[1] + m.m[8 + i] * p[2] + m.m[12 + i];
}

struct Pliable {
    explicit Pliable(NNS_OBJECT* object, uint32_t flags = 0)
        : block(nnCalcPliableObjectBufferSize(object, flags) / 4 + 1, 0xA5A5A5A5u)
    {
        size = nnInitPliableObject(block.data(), object, flags);
        p = reinterpret_cast<NNS_PLIABLEOBJ*>(block.data());
    }
    const NNS_VTXLIST_GL_DESC* list(int i) const
    {
        return static_cast<const NNS_VTXLIST_GL_DESC*>(p->vtxlists[i].vtxlist);
    }
    // Finds an array by its kind, since its place depends on which arrays the source list had;
    // returns null if there is none. The list must be a pliable one, because for others the
    // descriptor pointer is null and is read here.
    const float* array(int i, uint32_t kind) const
    {
        const NNS_VTXLIST_GL_DESC* l = list(i);
        for (int a = 0; a < l->array_count; ++a) {
            if (l->arrays[a].type == kind)
                return static_cast<const float*>(l->arrays[a].pointer);
        }
        return nullptr;
    }
    // p points into this block, so the two belong together for as long as the object is used.
    std::vector<uint32_t> block;
    size_t size;
    NNS_PLIABLEOBJ* p;
};

TEST(Pliable, LayoutKeepsDrawableArraysAndMatchesTheMeasuredSize)
{
    ModelBuilder b;
    const std::vector<float> pos = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<float> uv = {0.25f, 0.5f, 0.75f, 1, 0, 0.125f};
    b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(pos)},
                 {NNE_VTXTYPE_TEXCOORD0, 2, kFloat, 8, bytesOf(uv)},
                 {NNE_VTXTYPE_MTXIDX, 1, kUByte, 1, {0, 0, 0}}},
                3, {0, 1, 2}, {0});
    // Without matrix indices nothing in this list can move, so it gets an empty entry instead of a
    // copy.
    b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(pos)}}, 3, {0, 1, 2});
    b.addSubObject(0x201, {{2, 0, 0, 0}});
    NNS_OBJECT* o = b.object(3);
    o->version = 3;
    Pliable pl(o);
    EXPECT_EQ(pl.size, nnCalcPliableObjectBufferSize(o, 0));
    EXPECT_EQ(static_cast<size_t>(pl.p->size), pl.size);
    EXPECT_EQ(pl.block[pl.size / 4], 0xA5A5A5A5u);
    EXPECT_EQ(pl.p->object, o);
    EXPECT_EQ(pl.p->flags, 0u);
    EXPECT_EQ(pl.p->vtxlists[0].type, 1u);
    EXPECT_EQ(pl.p->vtxlists[1].type, 0u);  // no weights or matrix indices: not pliable
    EXPECT_EQ(pl.p->vtxlists[1].vtxlist, nullptr);
    // The node map follows directly after the two list entries. It gives the node that draws each
    // list: 2 for the first, as in the mesh set above, and -1 for the second, which no mesh set
    // uses.
    const int32_t* node_map = reinterpret_cast<const int32_t*>(pl.p->vtxlists + 2);
    EXPECT_EQ(node_map[0], 2);
    EXPECT_EQ(node_map[1], -1);
    const NNS_VTXLIST_GL_DESC* l = pl.list(0);
    // The matrix indices are consumed by the skinning and have no place in the drawable list.
    EXPECT_EQ(l->type, NNE_VTXTYPE_POSITION | NNE_VTXTYPE_TEXCOORD0);
    EXPECT_EQ(l->array_count, 2);
    EXPECT_EQ(l->matrix_count, 0);
    EXPECT_EQ(l->buffer_name, 0u);
    EXPECT_EQ(l->data_size, 36 + 24);
    // Texture coordinates don't depend on the pose and are copied at initialisation, while
    // positions stay zero until the first calculation.
    EXPECT_EQ(0, std::memcmp(pl.array(0, NNE_VTXTYPE_TEXCOORD0), uv.data(), 24));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pl.array(0, NNE_VTXTYPE_POSITION)[i], 0.0f);
    // A 16-byte header, two list entries of 8, two node numbers of 4, one descriptor of 36, two
    // array records of 20 and 60 bytes of vertices: 176 in all.
    EXPECT_EQ(16u + 2 * 8 + 2 * 4 + 36 + 2 * 20 + 60, pl.size);
}

// Weighted positions with n influences against the formula, specialised and generic loops alike.
TEST(Pliable, InfluencesBlendByTheirWeightBytes)
{
    // Four clearly different matrices, so that picking the wrong one shows in the position.
    NNS_MTX44 palette[4] = {turned(1, 1, 0, 0), turned(2, 0, 3, 0), turned(0.5f, 0, 0, -2), unit()};
    palette[3].m[12] = 7;
    const float p[3] = {1, 2, 3};
    struct Case {
        int n;
        std::vector<uint8_t> weights;
        int only;  // the matrix-list entry that alone applies
    } cases[] = {{1, {}, 0}, {2, {255}, 0}, {2, {0}, 1}, {3, {0, 0}, 2}, {4, {0, 255, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ModelBuilder b;
        std::vector<uint8_t> idx;
        for (int k = 0; k < c.n; ++k)
            idx.push_back(static_cast<uint8_t>(k));
        std::vector<Array> arrays = {{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(std::vector<float>(p, p + 3))},
                                     {NNE_VTXTYPE_MTXIDX, c.n, kUByte, c.n, idx}};
        // The last influence has no stored weight: it gets what the others leave of 255. With one
        // influence there is thus no weight array, and with two, a stored 0 gives everything to
        // the second.
        if (c.n > 1)
            arrays.push_back({NNE_VTXTYPE_WEIGHT, c.n - 1, kUByte, c.n - 1, c.weights});
        b.addGLList(arrays, 1, {0}, {3, 2, 1, 0});
        Pliable pl(b.object(1));
        nnCalcPliableObject(pl.p, palette);
        float expected[3];
        // Undoes the reversed matrix list. For four influences weighted 0, 255, 0, entry 1 applies
        // alone, and that is palette matrix 2.
        point(expected, palette[3 - c.only], p);
        const float* got = pl.array(0, NNE_VTXTYPE_POSITION);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-5f);
    }
}

TEST(Pliable, ShortAndByteSourcesAreDecoded)
{
    ModelBuilder b;
    // The fourth component divides the other three: 100, 200, 300 over 2 gives 50, 100, 150.
    const std::vector<int16_t> pos = {100, 200, 300, 2};
    // Both ends of the signed range must decode to exactly 1 and -1, for bytes here and for shorts
    // in the tangent.
    const std::vector<uint8_t> nrm = {127, 0x80, 0};  // 127 and -128
    const std::vector<int16_t> tan = {32767, -32768, 0};
    const std::vector<float> bin = {0.25f, 0.5f, 0.75f};
    b.addGLList({{NNE_VTXTYPE_POSITION, 4, kShort, 8, bytesOf(pos)},
                 {NNE_VTXTYPE_NORMAL, 3, kByte, 3, nrm},
                 {NNE_VTXTYPE_TANGENT, 3, kShort, 6, bytesOf(tan)},
                 {NNE_VTXTYPE_BINORMAL, 3, kFloat, 12, bytesOf(bin)},
                 {NNE_VTXTYPE_MTXIDX, 1, kUByte, 1, {0}}},
                1, {0}, {0});
    Pliable pl(b.object(1));
    // A unit matrix with a single influence leaves the decoded values unchanged in the output.
    const NNS_MTX44 palette[1] = {unit()};
    nnCalcPliableObject(pl.p, palette);
    const float* p = pl.array(0, NNE_VTXTYPE_POSITION);
    EXPECT_FLOAT_EQ(p[0], 50.0f);
    EXPECT_FLOAT_EQ(p[1], 100.0f);
    EXPECT_FLOAT_EQ(p[2], 150.0f);
    const float* n = pl.array(0, NNE_VTXTYPE_NORMAL);
    EXPECT_FLOAT_EQ(n[0], 1.0f);
    EXPECT_FLOAT_EQ(n[1], -1.0f);
    const float* t = pl.array(0, NNE_VTXTYPE_TANGENT);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], -1.0f);
    const float* bn = pl.array(0, NNE_VTXTYPE_BINORMAL);
    EXPECT_FLOAT_EQ(bn[2], 0.75f);
}

TEST(Pliable, DirectionsFollowTheInverseTransposeOfEachMatrix)
{
    // A non-uniform scale: normals scale by its inverse, then blend by weight.
    NNS_MTX44 palette[2] = {unit(), unit()};
    palette[0].m[0] = 2.0f;
    palette[1].m[5] = 4.0f;
    ModelBuilder b;
    const std::vector<float> v = {1, 1, 0};
    b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(v)},
                 {NNE_VTXTYPE_NORMAL, 3, kFloat, 12, bytesOf(v)},
                 {NNE_VTXTYPE_TANGENT, 3, kFloat, 12, bytesOf(v)},
                 {NNE_VTXTYPE_BINORMAL, 3, kFloat, 12, bytesOf(v)},
                 {NNE_VTXTYPE_MTXIDX, 2, kUByte, 2, {0, 1}},
                 {NNE_VTXTYPE_WEIGHT, 1, kUByte, 1, {51}}},
                1, {0}, {0, 1});
    Pliable pl(b.object(1));
    nnCalcPliableObject(pl.p, palette);
    // The weight is 51 / 255 = 0.2. The position becomes (0.2 * 2 + 0.8, 0.2 + 0.8 * 4) = (1.2,
    // 3.4), and the directions become (0.2 * 0.5 + 0.8, 0.2 + 0.8 * 0.25) = (0.9, 0.4). The
    // blended directions are not brought back to unit length.
    const float w0 = 51 / 255.0f, w1 = 1 - w0;
    const float* p = pl.array(0, NNE_VTXTYPE_POSITION);
    EXPECT_NEAR(p[0], w0 * 2 + w1 * 1, 1e-6f);
    EXPECT_NEAR(p[1], w0 * 1 + w1 * 4, 1e-6f);
    for (uint32_t kind : {NNE_VTXTYPE_NORMAL, NNE_VTXTYPE_TANGENT, NNE_VTXTYPE_BINORMAL}) {
        const float* d = pl.array(0, kind);
        EXPECT_NEAR(d[0], w0 * 0.5f + w1 * 1, 1e-6f);
        EXPECT_NEAR(d[1], w0 * 1 + w1 * 0.25f, 1e-6f);
        EXPECT_EQ(d[2], 0.0f);
    }
}

TEST(Pliable, SpecialisedLoopsAgreeWithTheGenericLoop)
{
    // A fixed seed makes the random input the same on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> f(-2, 2);
    NNS_MTX44 palette[8];
    for (NNS_MTX44& m : palette) {
        m = unit();
        // Leaves out elements 3, 7, 11 and 15, so each matrix keeps the bottom row of an affine
        // transform.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
            m.m[i] = f(rng);
    }
    const int count = 50;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> src[4];
        std::vector<uint8_t> idx, wts;
        for (auto& s : src)
            for (int i = 0; i < 3 * count; ++i)
                s.push_back(f(rng));
        for (int v = 0; v < count; ++v) {
            // What is still to be handed out. Each weight is drawn from 0 to left, so the stored
            // bytes never add up to more than 255 and the last influence can't go negative: after
            // 200, the next weight is at most 55.
            int left = 255;
            for (int k = 0; k < n; ++k) {
                idx.push_back(static_cast<uint8_t>(rng() % 8));
                if (k < n - 1) {
                    const int w = static_cast<int>(rng() % static_cast<unsigned>(left + 1));
                    wts.push_back(static_cast<uint8_t>(w));
                    left -= w;
                }
            }
        }
        std::vector<float> out[2][4];
        for (auto& o : out)
            for (auto& a : o)
                a.assign(3 * count, -1.0f);
        NNS_PLIABLE_WORK w = {};
        w.vertex_count = count;
        w.influences = n;
        w.mtxidx = idx.data();
        w.weight = wts.data();
        w.position = reinterpret_cast<const uint8_t*>(src[0].data());
        w.normal = reinterpret_cast<const uint8_t*>(src[1].data());
        w.tangent = reinterpret_cast<const uint8_t*>(src[2].data());
        w.binormal = reinterpret_cast<const uint8_t*>(src[3].data());
        w.position_type = w.normal_type = w.tangent_type = w.binormal_type = kFloat;
        NNS_MTX44 normal[8];
        // Every value an index byte can take gets a valid pointer; the first eight are then
        // replaced by the matrices in use.
        for (int j = 0; j < 256; ++j)
            w.matrix[j] = w.normal_matrix[j] = &palette[0];
        for (int j = 0; j < 8; ++j) {
            // The normal matrices are deliberately not those of the positions, so a loop that
            // mixed up the two tables would give wrong results.
            normal[j] = palette[(j + 3) % 8];
            w.matrix[j] = &palette[j];
            w.normal_matrix[j] = &normal[j];
        }
        // Both runs share one work record and differ only in where they write: run 0 is the
        // specialised loop and run 1 the generic one.
        for (int run = 0; run < 2; ++run) {
            w.dst_position = out[run][0].data();
            w.dst_normal = out[run][1].data();
            w.dst_tangent = out[run][2].data();
            w.dst_binormal = out[run][3].data();
            if (run == 0)
                nnCalcPliableTangentSpaceNormal(&w);
            else
                nnCalcPliableVerticesGeneral(&w);
        }
        for (int a = 0; a < 4; ++a)
            for (int i = 0; i < 3 * count; ++i)
                ASSERT_NEAR(out[0][a][i], out[1][a][i], 1e-4f) << "array " << a << " value " << i;
        // The position-and-normal loop writes the same positions and normals.
        std::vector<float> pn[2] = {std::vector<float>(3 * count), std::vector<float>(3 * count)};
        w.dst_position = pn[0].data();
        w.dst_normal = pn[1].data();
        // This loop has no tangent or binormal output, so those destinations are cleared.
        w.dst_tangent = w.dst_binormal = nullptr;
        nnCalcPliablePosNrm(&w);
        for (int i = 0; i < 3 * count; ++i) {
            ASSERT_NEAR(pn[0][i], out[1][0][i], 1e-4f);
            ASSERT_NEAR(pn[1][i], out[1][1][i], 1e-4f);
        }
    }
}

// A list flagged as having no normals gets three extra arrays with a fixed frame: normal along z,
// tangent along x and binormal along y. They are turned by the matrix like stored directions, and
// the negative flag flips the tangent.
TEST(Pliable, ListsWithoutNormalsCarryTheConstantFrame)
{
    for (bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        ModelBuilder b;
        const std::vector<float> pos = {1, 0, 0};
        b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(pos)}, {NNE_VTXTYPE_MTXIDX, 1, kUByte, 1, {0}}},
                    1, {0}, {0},
                    NNE_VTXTYPE_NO_NORMAL | (negative ? uint32_t{NNE_VTXTYPE_TANGENT_NEGATIVE} : 0u));
        Pliable pl(b.object(1));
        EXPECT_EQ(pl.list(0)->type, NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL | NNE_VTXTYPE_TANGENT |
                                        NNE_VTXTYPE_BINORMAL);
        ASSERT_EQ(pl.list(0)->array_count, 4);
        // A quarter turn about z and a shift of 5 in z: the position (1, 0, 0) goes to (0, 1, 5).
        // The directions must turn but not shift.
        const NNS_MTX44 palette[1] = {turned(1, 0, 0, 5)};
        nnCalcPliableObject(pl.p, palette);
        const float* n = pl.array(0, NNE_VTXTYPE_NORMAL);
        const float* t = pl.array(0, NNE_VTXTYPE_TANGENT);
        const float* bn = pl.array(0, NNE_VTXTYPE_BINORMAL);
        const float* p = pl.array(0, NNE_VTXTYPE_POSITION);
        EXPECT_NEAR(p[1], 1.0f, 1e-6f);
        EXPECT_NEAR(p[2], 5.0f, 1e-6f);
        EXPECT_NEAR(n[2], 1.0f, 1e-6f);
        EXPECT_NEAR(t[1], negative ? -1.0f : 1.0f, 1e-6f);  // x turns to y
        EXPECT_NEAR(bn[0], -1.0f, 1e-6f);                   // y turns to -x
    }
}

TEST(Pliable, HiddenNodesLeaveTheirListsAlone)
{
    // Hiding must work the same way for objects of either version number.
    for (int version : {0, 3}) {
        SCOPED_TRACE(version);
        ModelBuilder b;
        const std::vector<float> pos = {1, 2, 3};
        for (int i = 0; i < 2; ++i)
            b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(pos)},
                         {NNE_VTXTYPE_MTXIDX, 1, kUByte, 1, {0}}},
                        1, {0}, {0});
        // Each list is drawn by its own node, so each can be hidden separately.
        b.addSubObject(0x201, {{0, 0, 0, 0}, {1, 0, 0, 1}});
        NNS_OBJECT* o = b.object(2);
        o->version = version;
        Pliable pl(o);
        const NNS_MTX44 palette[1] = {unit()};
        uint32_t hidden[2] = {1, 1};
        nnCalcPliableObjectNodeStatusList(pl.p, palette, hidden);
        // Still the zeros from initialisation, which shows that the list was skipped.
        EXPECT_EQ(pl.array(0, NNE_VTXTYPE_POSITION)[0], 0.0f);
        EXPECT_EQ(pl.array(1, NNE_VTXTYPE_POSITION)[0], 0.0f);
        // Node 0 is visible and node 1 keeps its hide bit, so only the first list is calculated.
        uint32_t first_shown[2] = {0, 1};
        nnCalcPliableObjectNodeStatusList(pl.p, palette, first_shown);
        EXPECT_EQ(pl.array(0, NNE_VTXTYPE_POSITION)[0], 1.0f);
        EXPECT_EQ(pl.array(1, NNE_VTXTYPE_POSITION)[0], 0.0f);
        // Without a status list both lists are calculated, whatever was hidden before.
        nnCalcPliableObject(pl.p, palette);
        EXPECT_EQ(pl.array(1, NNE_VTXTYPE_POSITION)[2], 3.0f);
    }
}

// The matrix list has one entry and the second index is 200. Its share is dropped rather than
// given to the first matrix, so z is 3 * 102 / 255 = 1.2 instead of 3.
TEST(Pliable, MatrixIndicesPastTheListAddNothing)
{
    ModelBuilder b;
    const std::vector<float> pos = {1, 2, 3};
    b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(pos)},
                 {NNE_VTXTYPE_MTXIDX, 2, kUByte, 2, {0, 200}},
                 {NNE_VTXTYPE_WEIGHT, 1, kUByte, 1, {102}}},
                1, {0}, {0});
    Pliable pl(b.object(1));
    const NNS_MTX44 palette[1] = {unit()};
    nnCalcPliableObject(pl.p, palette);
    EXPECT_NEAR(pl.array(0, NNE_VTXTYPE_POSITION)[2], 3.0f * 102 / 255, 1e-6f);
}

}  // namespace
