/*
 * Draws one red quad through the object wrapper and judges the result by the colour of chosen
 * pixels. The fixture starts the object manager on top of the GL setup, builds a one-node model
 * from a file made in memory, and poses it into a matrix shot. DrawCalculated() reads that shot,
 * so pose() has to fill its palette and node status first. The draw flag is global and is
 * therefore saved and put back around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_shot.h"
#include "model/DrawObj/nnpliable.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

const NNS_VEC3 ONE = {1, 1, 1};

// A red quad of half side 0.5 drawn by node 1, which sits 0.25 to the right
// of the root; the subobject is rigid or skinned.
std::vector<uint32_t> quadModel(uint32_t subobjectType) {
    hytest::ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    uint32_t at = hytest::addObject(f, {{-1, {0.25f, 0, 0}, {0, 0, 0}, ONE}}, 1, true);
    f.setRecord(chunk, at);
    std::vector<uint32_t> file = f.build();
    // The subobject record lies just before the object: its type word first.
    uint32_t sub = 32 + at - uint32_t(sizeof(NNS_SUBOBJ));
    // The record offset counts from byte 32, where the data starts; sub is in bytes and the file
    // is indexed by 32-bit words, hence the division by 4.
    file[sub / 4] = subobjectType;
    return file;
}

class ModelDrawTest : public nntest::DrawGL {
protected:
    void SetUp() override {
        nntest::DrawGL::SetUp();
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
        flag_ = HyNnObjectGetDrawFlag();
    }
    void TearDown() override {
        HyNnObjectSetDrawFlag(0, flag_);
        for (HyModel* m : models_) {
            m->Destroy();
        }
        // A destroyed model outlives one server pass, so it takes the second to delete it before
        // the manager finishes.
        _hyObjectManagerServer();
        _hyObjectManagerServer();
        _hyObjectManagerFinish();
        _hyObjectManagerCloseLibrary();
        nntest::DrawGL::TearDown();
    }
    HyModel* model(uint32_t subobjectType) {
        std::vector<uint32_t> file = quadModel(subobjectType);
        HyModel* m = new HyModel(file.data(), 0);
        models_.push_back(m);
        EXPECT_NE(m->_getNnObject()->GetObject(), nullptr);
        return m;
    }
    // The model posed at rest, its palette made and every node shown.
    HyNnMatrixShot* pose(HyModel* m) {
        // Growing the outer vector moves the inner vectors but not their heap storage, so shots
        // handed out earlier stay valid.
        std::vector<uint8_t>& block = blocks_.emplace_back(HyMatrixShotGetSize(m), 0);
        auto* shot = reinterpret_cast<HyNnMatrixShot*>(block.data());
        HyInitMatrixShot(shot, m);
        HyMatrixShotMakeByModel(shot, m, nullptr);
        m->_getNnObject()->Calc2(nullptr, nullptr, shot);
        nnSetUpNodeStatusList(shot->nodeStatus, shot->nodeCount, 0);
        return shot;
    }
    bool red(float x, float y) const {
        nntest::Rgba p = at(x, y);
        return p.r > 200 && p.g < 40 && p.b < 40;
    }

    uint64_t flag_ = 0;
    std::vector<HyModel*> models_;
    std::vector<std::vector<uint8_t>> blocks_;
};

TEST_F(ModelDrawTest, DrawCalculatedCoversThePosedQuadAndAddsItsMeasure) {
    HyModel* m = model(NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_RIGID);
    HyNnMatrixShot* shot = pose(m);
    HyNnResetObjectMeasureParam();
    m->_getNnObject()->DrawCalculated(shot, nullptr);
    // The quad covers x from 0.25 - 0.5 = -0.25 to 0.75. The point -0.4 would be red if the node's
    // shift were lost, and 0.85 lies beyond the right edge.
    EXPECT_TRUE(red(0.25f, 0.0f));
    EXPECT_TRUE(red(0.7f, 0.45f));
    EXPECT_TRUE(isBlack(at(-0.4f, 0.0f))) << "the node's translation moved the quad right";
    EXPECT_TRUE(isBlack(at(0.85f, 0.0f)));
    NNS_OBJECT_MEASURE measure;
    EXPECT_EQ(HyNnGetObjectMeasureParam(&measure), &measure);
    EXPECT_EQ(measure.objects, 1);
    EXPECT_EQ(HyNnGetObjectMeasureNvtx(), 4);
    EXPECT_EQ(HyNnGetObjectMeasureParam(nullptr), nullptr);

    clear();
    NNS_MTX44 left = nntest::translationMatrix(-0.5f, 0.0f);
    // Moved left by 0.5 the quad covers -0.75 to 0.25, so -0.4 is red now. The measure was not
    // reset in between, so the vertex count is 4 + 4 = 8.
    m->_getNnObject()->DrawMultitude(nullptr, &left, 1);
    EXPECT_TRUE(red(-0.4f, 0.0f));
    EXPECT_EQ(HyNnGetObjectMeasureNvtx(), 8);
}

TEST_F(ModelDrawTest, DrawFlagBit33DrawsTheObjectWholeAndSkipsTheDeformableCopy) {
    HyModel* m = model(NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_SKINNED);
    HyNnMatrixShot* shot = pose(m);
    NNS_OBJECT* object = m->_getNnObject()->GetObject();
    std::vector<uint8_t> block(nnCalcPliableObjectBufferSize(object, 0) + 16, 0);
    nnInitPliableObject(block.data(), object, 0);
    auto* copy = reinterpret_cast<NNS_PLIABLEOBJ*>(block.data());
    std::vector<uint8_t> before = block;

    HyNnObjectSetDrawFlag(~0ULL, HY_NN_DRAWFLAG_NO_PLIABLE);
    KfMatrixNNGL moved;
    KfUnitMatrix(&moved);
    // A shift by 5 would change the skinned vertices if the copy were calculated, so unchanged
    // bytes show that the step was skipped.
    moved.m[12] = 5.0f;
    shot->palette[0] = moved;
    m->_getNnObject()->CalcPliable(shot, copy);
    EXPECT_EQ(block, before);
    // Posed afresh, because the palette changed above would carry the quad out of view.
    shot = pose(m);
    m->_getNnObject()->DrawCalculated(shot, copy);
    EXPECT_TRUE(red(0.25f, 0.0f)) << "the skinned part drawn with the object";
}

}  // namespace
