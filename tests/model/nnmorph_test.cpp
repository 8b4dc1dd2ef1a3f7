/*
 * Checks morph objects, the blending of their vertex arrays and the motions that supply the
 * weights, by reading memory without drawing. A scene helper holds a source object, one absolute
 * and one difference target, and the block in which a morph object is built. Tests build the morph
 * object, blend it with one weight per target, and compare its arrays with values worked out from
 * the constant tables. The motion tests need no geometry: they evaluate keyed weights at chosen
 * frames and mix two sets of weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Morph/nnmorph.h"
#include "tests/model/nndraw_fixture.h"

namespace {

using nntest::bytesOf;
using nntest::ModelBuilder;

constexpr uint32_t kFloat = 0x1406, kByte = 0x1400, kUByte = 0x1401, kShort = 0x1402;

// A target vertex list: arrays of kinds (bit 31 for differences) over raw data.
class Target {
public:
    // The descriptor points into the stored bytes. They are kept in a deque, so adding further
    // arrays does not move the earlier ones. The difference bit stays in the array's kind but is
    // masked out of the list's type.
    void add(uint32_t kind, int size, uint32_t type, std::vector<uint8_t> bytes)
    {
        data_.push_back(std::move(bytes));
        arrays_.push_back({kind, size, type, 0, data_.back().data()});
        list_.type |= kind & ~NNE_MORPH_DELTA;
    }
    // Call this after the last add: it takes the address of the descriptor vector, which may move
    // when it grows. The result points into this object, which must therefore stay in place. Each
    // array has to hold three vertices.
    NNS_VTXLISTPTR entry()
    {
        list_.vertex_count = 3;
        list_.array_count = static_cast<int32_t>(arrays_.size());
        list_.arrays = arrays_.data();
        return {NNE_VTXLISTTYPE_GL | 0x2, &list_};
    }

private:
    std::deque<std::vector<uint8_t>> data_;
    std::vector<NNS_VTXARRAY_GL_DESC> arrays_;
    NNS_VTXLIST_GL_DESC list_ = {};
};

const std::vector<float> kBasePos = {0.1f, 0.2f, 0.3f, 1.7f, -2.9f, 3.3f, -5.5f, 6.25f, 0.7f};
const std::vector<float> kTargetPos = {0.9f, -0.4f, 0.35f, 2.2f, 3.1f, -7.3f, 11.0f, 0.125f, 0.3f};
// Adds 1 to x of the first vertex, y of the second and z of the third.
const std::vector<float> kDeltaPos = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<uint8_t> kBaseNormal = {0, 0, 127, 127, 0, 0, 0, 0x80, 0};  // +z, +x, -y
const std::vector<float> kTargetNormal = {0, 1, 0, 0, 0, 1, 1, 0, 0};
const std::vector<uint8_t> kBaseColor = {200, 50, 0, 255, 10, 20, 30, 40, 0, 0, 0, 0};
const std::vector<uint8_t> kTargetColor = {255, 0, 100, 255, 20, 20, 40, 0, 0, 0, 0, 0};
const std::vector<float> kUV = {0, 0, 1, 0, 1, 1};

// Object list 0 morphs (positions, byte normals, byte colours, texture
// coordinates that no target touches); list 1 is never touched.
class MorphScene {
public:
    MorphScene()
    {
        b.addMaterial(1, 1, 1, 1);
        b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(kBasePos)},
                     {NNE_VTXTYPE_NORMAL, 3, kByte, 3, kBaseNormal},
                     {NNE_VTXTYPE_COLOR, 4, kUByte, 4, kBaseColor},
                     {NNE_VTXTYPE_TEXCOORD0, 2, kFloat, 8, bytesOf(kUV)}},
                    3, {0, 1, 2});
        b.addGLList({{NNE_VTXTYPE_POSITION, 3, kFloat, 12, bytesOf(kBasePos)}}, 3, {0, 1, 2});
        b.addSubObject(0x101, {{0, 0, 0, 0}, {1, 1, 0, 1}});
        object = b.object(2);
        absolute.add(NNE_VTXTYPE_POSITION, 3, kFloat, bytesOf(kTargetPos));
        absolute.add(NNE_VTXTYPE_NORMAL, 3, kFloat, bytesOf(kTargetNormal));
        absolute.add(NNE_VTXTYPE_COLOR, 4, kUByte, kTargetColor);
        delta.add(NNE_VTXTYPE_POSITION | NNE_MORPH_DELTA, 3, kFloat, bytesOf(kDeltaPos));
        // Each target has one entry per vertex list of the object, in the same order. The null
        // entry says that the target leaves list 1 alone.
        entries[0][0] = absolute.entry();
        entries[0][1] = {0, nullptr};
        entries[1][0] = delta.entry();
        entries[1][1] = {0, nullptr};
        targets_[0] = {0, entries[0]};
        targets_[1] = {0, entries[1]};
        list = {2, targets_};
    }
    // The target list points to the targets, these to the entries and these to the vertex lists,
    // all inside this instance; a copy would still point into the first one.
    MorphScene(const MorphScene&) = delete;

    NNS_OBJECT* build(uint32_t flags)
    {
        // One word more than needed is allocated and everything is filled with a pattern, so a
        // write past the reported size shows up in the last word. The block is reused, so building
        // again ends the life of the object returned before.
        block.assign(nnCalcMorphObjectBufferSize(object, &list, flags) / 4 + 1, 0xA5A5A5A5u);
        size = nnInitMorphObject(block.data(), object, &list, flags);
        return reinterpret_cast<NNS_OBJECT*>(block.data());
    }
    // Looks for an exact match of the kind and returns null if the list has no such array.
    // Comparing the returned addresses shows whether two objects share an array.
    static const void* array(const NNS_OBJECT* o, int l, uint32_t kind)
    {
        const NNS_VTXLIST_GL_DESC* gl = static_cast<const NNS_VTXLIST_GL_DESC*>(o->vtxlists[l].vtxlist);
        for (int a = 0; a < gl->array_count; ++a) {
            if (gl->arrays[a].type == kind)
                return gl->arrays[a].pointer;
        }
        return nullptr;
    }
    static const float* floats(const NNS_OBJECT* o, uint32_t kind) { return static_cast<const float*>(array(o, 0, kind)); }

    ModelBuilder b;
    NNS_OBJECT* object;
    Target absolute, delta;
    NNS_VTXLISTPTR entries[2][2];
    NNS_MORPHTARGETLIST list;
    std::vector<uint32_t> block;
    size_t size = 0;

private:
    NNS_MORPHTARGET targets_[2];
};

TEST(Morph, MorphObjectOwnsOnlyTheArraysTargetsChange)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK);
    EXPECT_EQ(s.size, nnCalcMorphObjectBufferSize(s.object, &s.list, NNE_MORPH_CHANNEL_MASK));
    // The guard word just past the used size must still hold the fill pattern.
    EXPECT_EQ(s.block[s.size / 4], 0xA5A5A5A5u);
    EXPECT_EQ(m->type, NNE_OBJTYPE_MORPH);
    EXPECT_EQ(m->materials, s.object->materials);
    EXPECT_EQ(m->primlists, s.object->primlists);
    EXPECT_NE(m->vtxlists, s.object->vtxlists);
    EXPECT_EQ(m->vtxlists[1].vtxlist, s.object->vtxlists[1].vtxlist);  // untouched: shared
    const auto* l = static_cast<const NNS_VTXLIST_GL_DESC*>(m->vtxlists[0].vtxlist);
    EXPECT_NE(l, s.object->vtxlists[0].vtxlist);
    EXPECT_EQ(MorphScene::array(m, 0, NNE_VTXTYPE_TEXCOORD0), MorphScene::array(s.object, 0, NNE_VTXTYPE_TEXCOORD0));
    EXPECT_EQ(l->data, MorphScene::array(m, 0, NNE_VTXTYPE_POSITION));
    // Three vertices of float positions (36), normals widened to floats (36) and byte colours
    // (12). The texture coordinates take no room because they are shared.
    EXPECT_EQ(l->data_size, 36 + 36 + 12);
    EXPECT_EQ(l->arrays[1].data_type, kFloat);  // normals become three floats
    EXPECT_EQ(l->arrays[1].stride, 12);
    // Without the normal channel the normals stay shared.
    NNS_OBJECT* m2 = s.build(NNE_MORPH_POSITION);
    EXPECT_EQ(MorphScene::array(m2, 0, NNE_VTXTYPE_NORMAL), MorphScene::array(s.object, 0, NNE_VTXTYPE_NORMAL));
    EXPECT_EQ(static_cast<const NNS_VTXLIST_GL_DESC*>(m2->vtxlists[0].vtxlist)->data_size, 36);
}

TEST(Morph, WeightsZeroAndOneGiveBaseAndTargetExactly)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK);
    const float zero[2] = {0, 0}, one[2] = {1, 0}, half[2] = {0.5f, 0};
    // Only the first target has a weight; the difference target stays at 0 and must not disturb
    // the result.
    nnCalcMorphObject(m, s.object, &s.list, one, NNE_MORPH_CHANNEL_MASK);
    // Comparing bytes asks for more than closeness: in float arithmetic, base + (target - base)
    // need not return the target to the last bit.
    EXPECT_EQ(0, std::memcmp(MorphScene::floats(m, NNE_VTXTYPE_POSITION), kTargetPos.data(), 36));
    EXPECT_EQ(0, std::memcmp(MorphScene::floats(m, NNE_VTXTYPE_NORMAL), kTargetNormal.data(), 36));
    EXPECT_EQ(0, std::memcmp(MorphScene::array(m, 0, NNE_VTXTYPE_COLOR), kTargetColor.data(), 12));

    // Blending again after weight 1 shows that each call starts from the base and does not build
    // on the previous result.
    nnCalcMorphObject(m, s.object, &s.list, zero, NNE_MORPH_CHANNEL_MASK);
    EXPECT_EQ(0, std::memcmp(MorphScene::floats(m, NNE_VTXTYPE_POSITION), kBasePos.data(), 36));
    EXPECT_EQ(0, std::memcmp(MorphScene::array(m, 0, NNE_VTXTYPE_COLOR), kBaseColor.data(), 12));
    const float* n = MorphScene::floats(m, NNE_VTXTYPE_NORMAL);
    // Signed bytes decode as (b + 0.5) x 2 / 255, so 127 gives exactly 1 and 0x80, which is -128,
    // gives exactly -1.
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_FLOAT_EQ(n[3], 1.0f);
    EXPECT_FLOAT_EQ(n[7], -1.0f);
    EXPECT_FLOAT_EQ(n[0], 1.0f / 255.0f);  // a zero byte decodes to (0 + 0.5) x 2 / 255

    nnCalcMorphObject(m, s.object, &s.list, half, NNE_MORPH_CHANNEL_MASK);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(MorphScene::floats(m, NNE_VTXTYPE_POSITION)[i], (kBasePos[i] + kTargetPos[i]) / 2);
    // The object's own arrays are never written.
    EXPECT_EQ(0, std::memcmp(MorphScene::array(s.object, 0, NNE_VTXTYPE_POSITION), kBasePos.data(), 36));
}

TEST(Morph, DeltasAddAndWeightsExtrapolate)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK);
    // The absolute target is at 0, so only twice the differences is added: the first x goes from
    // 0.1 to 2.1.
    const float weights[2] = {0, 2};
    nnCalcMorphObject(m, s.object, &s.list, weights, NNE_MORPH_CHANNEL_MASK);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(MorphScene::floats(m, NNE_VTXTYPE_POSITION)[i], kBasePos[i] + 2 * kDeltaPos[i]);
    // Unsigned bytes clamp: 200 towards 255 twice over stops at 255, 50 towards 0 at 0.
    const float both[2] = {2, -1};
    nnCalcMorphObject(m, s.object, &s.list, both, NNE_MORPH_CHANNEL_MASK);
    const uint8_t* c = static_cast<const uint8_t*>(MorphScene::array(m, 0, NNE_VTXTYPE_COLOR));
    // The steps are 200 + 2 x 55 = 310, 50 - 2 x 50 = -50, 0 + 2 x 100 = 200 and 10 + 2 x 10 = 30;
    // the first two leave the byte range and are clamped. The second target has no colours, so its
    // weight of -1 plays no part.
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 200);
    EXPECT_EQ(c[4], 30);
    // Both targets add up on the positions: the first x is 0.1 + 2 x 0.8 - 1 = 0.7. The tolerance
    // allows for rounding in the order of the sums.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(MorphScene::floats(m, NNE_VTXTYPE_POSITION)[i],
                    kBasePos[i] + 2 * (kTargetPos[i] - kBasePos[i]) - kDeltaPos[i], 1e-4f);
}

TEST(Morph, ChannelsNotSelectedAtBlendingAreLeftAtTheBase)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK);
    const float one[2] = {1, 0};
    // The object was built with arrays for all channels, but only positions are blended. The block
    // began as a fill pattern, so the base colours must have been written into it even though
    // their channel is not selected.
    nnCalcMorphObject(m, s.object, &s.list, one, NNE_MORPH_POSITION);
    EXPECT_EQ(0, std::memcmp(MorphScene::floats(m, NNE_VTXTYPE_POSITION), kTargetPos.data(), 36));
    EXPECT_EQ(0, std::memcmp(MorphScene::array(m, 0, NNE_VTXTYPE_COLOR), kBaseColor.data(), 12));
}

TEST(Morph, NormalisationScalesToUnitLengthAndZeroGivesNaN)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK);
    // Halfway between two unit vectors the length is too short: the first normal would have a
    // squared length of about 0.5 if it were not scaled.
    const float weights[2] = {0.5f, 0};
    nnCalcMorphObject(m, s.object, &s.list, weights, NNE_MORPH_CHANNEL_MASK | NNE_MORPH_NORMALIZE_NORMAL);
    const float* n = MorphScene::floats(m, NNE_VTXTYPE_NORMAL);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(n[3 * v] * n[3 * v] + n[3 * v + 1] * n[3 * v + 1] + n[3 * v + 2] * n[3 * v + 2], 1.0f, 1e-5f);
    // Pull the first normal to zero: (base + 1 x (target - base)) with target 0.
    MorphScene z;
    // Reaches the scene's own copy of the target data, so the shared constant table stays as it
    // is. Array 1 holds the normals, as they were added second, and 12 bytes cover the first of
    // them.
    NNS_VTXLIST_GL_DESC* tl = static_cast<NNS_VTXLIST_GL_DESC*>(z.entries[0][0].vtxlist);
    std::memset(tl->arrays[1].pointer, 0, 12);
    NNS_OBJECT* mz = z.build(NNE_MORPH_CHANNEL_MASK);
    const float one[2] = {1, 0};
    nnCalcMorphObject(mz, z.object, &z.list, one, NNE_MORPH_CHANNEL_MASK | NNE_MORPH_NORMALIZE_NORMAL);
    // The blended normal is exactly zero, and scaling it by its length of zero gives NaN. Callers
    // that normalise have to expect this.
    EXPECT_TRUE(std::isnan(MorphScene::floats(mz, NNE_VTXTYPE_NORMAL)[0]));
}

TEST(Morph, CopyFlagGivesTheMorphObjectItsOwnRecords)
{
    MorphScene s;
    NNS_OBJECT* m = s.build(NNE_MORPH_CHANNEL_MASK | NNE_MORPH_COPY);
    const uint8_t* lo = reinterpret_cast<const uint8_t*>(s.block.data());
    // The limit is the size reported by the build, so the guard word does not count as inside.
    auto inside = [&](const void* p) { return p >= lo && p < lo + s.size; };
    EXPECT_EQ(m->type, NNE_OBJTYPE_MORPH | NNE_OBJTYPE_COPY);
    EXPECT_TRUE(inside(m->materials));
    EXPECT_TRUE(inside(m->nodes));
    EXPECT_TRUE(inside(m->subobjs));
    EXPECT_TRUE(inside(m->subobjs[0].meshsets));
    EXPECT_TRUE(inside(m->primlists));
    EXPECT_TRUE(inside(m->primlists[0].primlist));
    // Even with the copy flag, a vertex list that no target touches is still shared with the
    // source object, which must therefore outlive the copy.
    EXPECT_EQ(m->vtxlists[1].vtxlist, s.object->vtxlists[1].vtxlist);
    const float one[2] = {1, 0};
    nnCalcMorphObject(m, s.object, &s.list, one, NNE_MORPH_CHANNEL_MASK);
    EXPECT_EQ(0, std::memcmp(MorphScene::floats(m, NNE_VTXTYPE_POSITION), kTargetPos.data(), 36));
}

TEST(Morph, GeneralChannelsBlendInTheirOwnType)
{
    // Fractions are cut towards zero: 10 + 0.5 x 3 = 11.5 gives 11, and -10 - 1.5 = -11.5 gives
    // -11, not -12. Unsigned bytes clamp, while signed ones wrap: 120 + 20 = 140 becomes 140 - 256
    // = -116. In the third case the difference form would give 10 + 0.5 x 40 = 30, but the
    // absolute form gives 25.
    struct Case {
        uint32_t type;
        int base, target;
        float w;
        bool delta;
        int expected;
    } cases[] = {
        {kUByte, 200, 255, 2.0f, false, 255}, {kUByte, 10, 0, 2.0f, false, 0},
        {kUByte, 10, 40, 0.5f, true, 25},  // unsigned types always take the absolute form
        {kByte, 10, 13, 0.5f, false, 11},     {kByte, 120, 20, 1.0f, true, -116},  // wraps
        {kShort, -10, -13, 0.5f, false, -11}, {0x1403, 100, 50, 0.5f, false, 75},
        {0x1404, 100, 50, 0.5f, false, 100},  // ints add nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        uint8_t base[4] = {}, target[4] = {}, dst[4] = {};
        // Bytes take 1, ints 4 and both short types 2, so the four-byte buffers fit the widest
        // case.
        const int unit = c.type == kUByte || c.type == kByte ? 1 : c.type == 0x1404 ? 4 : 2;
        auto put = [unit](uint8_t* p, int v) {
            if (unit == 1)
                p[0] = static_cast<uint8_t>(v);
            else if (unit == 2) {
                const int16_t s = static_cast<int16_t>(v);
                std::memcpy(p, &s, 2);
            } else {
                std::memcpy(p, &v, 4);
            }
        };
        put(base, c.base);
        put(target, c.target);
        // The destination starts as the base value, so in the int case the 100 that is expected is
        // simply what was already there.
        put(dst, c.base);
        nnCalcMorphGeneral(dst, target, base, c.type, 1, unit, 1, c.w, c.delta);
        // Each type is read back with its own signedness; otherwise the wrapped byte would appear
        // as 140 and not as -116.
        int got = 0;
        if (c.type == kUByte)
            got = dst[0];
        else if (c.type == kByte)
            got = static_cast<int8_t>(dst[0]);
        else if (c.type == kShort) {
            int16_t s;
            std::memcpy(&s, dst, 2);
            got = s;
        } else if (c.type == 0x1403) {
            uint16_t u;
            std::memcpy(&u, dst, 2);
            got = u;
        } else {
            std::memcpy(&got, dst, 4);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(MorphMotion, WeightsFollowTheKeysOfEachTarget)
{
    NNS_MORPHTARGET t[3] = {};
    NNS_MORPHTARGETLIST list = {3, t};
    static const NNS_KEY_F1 ramp[2] = {{0, 0}, {10, 1}};
    static const NNS_KEY_F1 steps[2] = {{0, 0.25f}, {5, 0.75f}};
    // The submotions name targets 0, 2 and 1 in that order, so a weight has to be placed by the
    // target number and not by the submotion's position. The fourth also names target 1, but its
    // type must keep it from changing that weight.
    NNS_SUBMOTION subs[4] = {};
    subs[0] = {NNE_SMOTTYPE_MORPH_WEIGHT, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, 0, 10, 0, 10, 2, 0, ramp};
    subs[1] = {NNE_SMOTTYPE_MORPH_WEIGHT, NNE_MOTIONIP_CONSTANT | NNE_MOTIONTYPE_REPEAT, 2, 0, 10, 0, 10, 2, 0, steps};
    subs[2] = {NNE_SMOTTYPE_MORPH_WEIGHT, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 1, 6, 10, 0, 10, 2, 0, ramp};
    subs[3] = {0x100, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 1, 0, 10, 0, 10, 2, 0, steps};  // not a weight
    NNS_MOTION motion = {NNE_MOTIONTYPE_MORPH | NNE_MOTIONTYPE_REPEAT, 0, 10, 4, subs};
    // Starting from 9 shows that weights are replaced rather than added to, and that a target
    // whose submotion is not active is set to 0.
    float w[3] = {9, 9, 9};
    nnCalcMorphMotion(w, &list, &motion, 4.0f);
    EXPECT_FLOAT_EQ(w[0], 0.4f);
    EXPECT_FLOAT_EQ(w[1], 0.0f);  // its submotion starts at frame 6
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    // Frame 17 wraps to 7 in the range 0..10. That is past the start at frame 6, so target 1 now
    // follows the ramp, and past the key at frame 5, so the stepped weight is 0.75.
    nnCalcMorphMotion(w, &list, &motion, 17.0f);  // repeats: frame 7
    EXPECT_FLOAT_EQ(w[0], 0.7f);
    EXPECT_FLOAT_EQ(w[1], 0.7f);
    EXPECT_FLOAT_EQ(w[2], 0.75f);

    // Not a morph motion: the weights are left alone.
    NNS_MOTION node = motion;
    node.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT;
    nnCalcMorphMotion(w, &list, &node, 4.0f);
    // Still the value from frame 17; evaluating frame 4 would have given 0.4.
    EXPECT_FLOAT_EQ(w[0], 0.7f);
    // A rejected frame leaves every weight 0.
    NNS_MOTION once = motion;
    once.type = NNE_MOTIONTYPE_MORPH | NNE_MOTIONTYPE_NOREPEAT;
    // Frame 12 lies past the end at 10 and the motion does not repeat, so the 0.7 and 0.75 left
    // from before are cleared.
    nnCalcMorphMotion(w, &list, &once, 12.0f);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[2], 0.0f);

    float single = -1;
    NNS_SUBMOTION none = subs[0];
    // Replaces the interpolation and repeat flags with a value for which the call returns 0 and
    // leaves the output at -1.
    none.ip_type = 0x8;
    EXPECT_EQ(0, nnCalcMorphMotionWeight(&none, 5, &single));
    EXPECT_EQ(-1.0f, single);
    EXPECT_EQ(1, nnCalcMorphMotionWeight(&subs[0], 5, &single));
    EXPECT_FLOAT_EQ(0.5f, single);
}

TEST(MorphMotion, WeightPalettesBlendLinearly)
{
    NNS_MORPHTARGET t[3] = {};
    NNS_MORPHTARGETLIST list = {3, t};
    float a[3] = {0.5f, 1, -2}, b[3] = {4, 0, 1}, r[3];
    // Factors 1 and 0 must give back the first palette bit for bit. This check comes before the
    // next call, which overwrites a.
    nnBlendMorphWeightPalette(r, a, 1, b, 0, &list);
    EXPECT_EQ(0, std::memcmp(r, a, sizeof(a)));
    // The output is also the first input, so blending in place has to work. The sums are 0.25 + 1
    // = 1.25, 0.5 + 0 = 0.5 and -1 + 0.25 = -0.75.
    nnBlendMorphWeightPalette(a, a, 0.5f, b, 0.25f, &list);
    EXPECT_FLOAT_EQ(a[0], 1.25f);
    EXPECT_FLOAT_EQ(a[1], 0.5f);
    EXPECT_FLOAT_EQ(a[2], -0.75f);
}

}  // namespace
