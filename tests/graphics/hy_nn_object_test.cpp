/*
 * Follows model and motion data from raw chunk files through the wrappers to calculated matrices.
 * Files are built in memory as 32-bit words; the plain wrapper relocates and reads them where they
 * lie, while the container classes work on a copy in a heap that may move. Later tests check who
 * owns copied objects, when destroyed containers go away, and when a matrix calculation is
 * skipped. That last decision hangs on global draw settings, which the fixtures save in SetUp()
 * and restore in TearDown() so that tests don't affect one another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/DrawObj/nncopyobject.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using hytest::NodeSpec;

const NNS_VEC3 ONE = {1, 1, 1};
// The root sits at the origin and its child 1 to the right. Tests below recognise the second node
// by that 1.
const std::vector<NodeSpec> TWO_NODES = {{-1, {0, 0, 0}, {0, 0, 0}, ONE}, {0, {1, 0, 0}, {0, 0, 0}, ONE}};

// A model file with its chunks in the given order ("NLTL", "NLOB", "NLMT").
std::vector<uint32_t> chunkedFile(const std::vector<const char*>& order, uint32_t type = 1, bool quad = false) {
    hytest::ModelFile f;
    // Chunks are written in the order asked for, since the reader's result depends on it: a
    // texture list counts only ahead of the object.
    for (const char* tag : order) {
        uint32_t chunk = f.beginChunk(tag);
        if (std::strcmp(tag, "NLTL") == 0) {
            f.setRecord(chunk, hytest::addTexFileList(f, 2));
        } else if (std::strcmp(tag, "NLOB") == 0) {
            f.setRecord(chunk, hytest::addObject(f, TWO_NODES, type, quad));
        } else {
            // An empty list is enough here, because the tests look only at whether the chunk was
            // found.
            NNS_MORPHTARGETLIST list = {0, nullptr};
            f.setRecord(chunk, f.w.add(list));
        }
    }
    return f.build();
}

size_t bytes(const std::vector<uint32_t>& file) { return 4 * file.size(); }

// Saves the four global draw settings and puts them back, so a test may change them freely.
class DrawSettings : public testing::Test {
protected:
    void SetUp() override {
        type_ = HyNnObjectGetDrawType();
        flag_ = HyNnObjectGetDrawFlag();
        duplicate_ = HyNnObjectGetDuplicateFlag();
        calc_ = HyNnObjectGetCalcMtxFlag();
    }
    void TearDown() override {
        // A mask of 0 keeps none of the current bits, so the saved value is stored exactly.
        HyNnObjectSetDrawType(0, type_);
        HyNnObjectSetDrawFlag(0, flag_);
        HyNnObjectSetDuplicateFlag(duplicate_);
        HyNnObjectSetCalcMtxFlag(calc_);
    }
    uint32_t type_ = 0, duplicate_ = 0, calc_ = 0;
    uint64_t flag_ = 0;
};

TEST_F(DrawSettings, SetDrawTypeKeepsTheMaskedBitsAndOrsTheValue) {
    EXPECT_EQ(HyNnObjectGetDrawType(), 0x307u);
    // The mask keeps 0x307 & 0xFFFFFFF8 = 0x300, and or-ing 2 gives 0x302.
    HyNnObjectSetDrawType(0xFFFFFFF8, 2);
    EXPECT_EQ(HyNnObjectGetDrawType(), 0x302u);
}

TEST_F(DrawSettings, SkipRuleRecalculatesUnlessADuplicateHasPartsOutsideTheDrawType) {
    struct Case {
        uint32_t calc, duplicate, drawType, objectType;
        int expected;
    };
    // The answer is 0 (skip) only with calc 0, duplicate 1 and an object type bit absent from the
    // draw type. Type 3 against 0x302 leaves bit 1 over, so it is skipped; type 2 against 0x302
    // leaves nothing, so it is calculated. The last two rows are the first row with one switch
    // changed, and each turns the skip off.
    const Case cases[] = {
        {0, 1, 0x302, 3, 0}, {0, 1, 0x302, 2, 1}, {0, 1, 0x305, 2, 0}, {0, 1, 0x307, 7, 1},
        {1, 1, 0x302, 3, 1}, {0, 0, 0x302, 3, 1},
    };
    for (const Case& c : cases) {
        HyNnObjectSetCalcMtxFlag(c.calc);
        HyNnObjectSetDuplicateFlag(c.duplicate);
        HyNnObjectSetDrawType(0, c.drawType);
        NNS_OBJECT object = {};
        object.type = c.objectType;
        EXPECT_EQ(HyNnObject::_hyNnGetModelCalcMtxFlag(&object), c.expected)
            << c.calc << " " << c.duplicate << " " << std::hex << c.drawType << " " << c.objectType;
    }
}

TEST(HyNnObjectSetup, ChunksAreReadInPlaceAfterRelocation) {
    std::vector<uint32_t> file = chunkedFile({"NLTL", "NLOB", "NLMT"});
    HyNnObject wrapper(file.data(), 0, bytes(file));
    // The object must lie between the first and last byte of the caller's buffer, which shows that
    // the wrapper made no copy. The buffer therefore has to outlive the wrapper.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(file.data());
    NNS_OBJECT* object = wrapper.GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_GT(reinterpret_cast<const uint8_t*>(object), begin);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(object), begin + bytes(file));
    EXPECT_EQ(object->node_count, 2);
    // Reached through a pointer stored in the file, so it reads correctly only once that pointer
    // has been relocated.
    EXPECT_EQ(object->nodes[1].translation.x, 1.0f);
    ASSERT_NE(wrapper.GetTexFileList(), nullptr);
    EXPECT_EQ(wrapper.GetTexFileList()->count, 2);
    ASSERT_NE(wrapper.GetTexList(), nullptr);
    EXPECT_EQ(wrapper.GetTexList()->count, 2);
    EXPECT_NE(wrapper.GetMorphTargetList(), nullptr);
    EXPECT_EQ(wrapper.GetVertexNum(), 0);

    NNS_MORPHTARGETLIST* list = nullptr;
    // The wrapper has already relocated the first buffer in place, so this call gets an untouched
    // file.
    std::vector<uint32_t> fresh = chunkedFile({"NLTL", "NLOB", "NLMT"});
    EXPECT_EQ(smpBinSetUpMorphTargetList3(&list, fresh.data()), 1);
    EXPECT_NE(list, nullptr);
}

TEST(HyNnObjectSetup, ATextureListAfterTheObjectIsNotTaken) {
    std::vector<uint32_t> file = chunkedFile({"NLOB", "NLTL"});
    HyNnObject wrapper(file.data(), 0, bytes(file));
    // The object itself is still accepted; only the late texture list is passed over, and so no
    // texture list is made from it.
    EXPECT_NE(wrapper.GetObject(), nullptr);
    EXPECT_EQ(wrapper.GetTexFileList(), nullptr);
    EXPECT_EQ(wrapper.GetTexList(), nullptr);
    EXPECT_EQ(wrapper.GetMorphTargetList(), nullptr);
}

TEST(HyNnObjectSetup, ChunksOrRecordsRunningPastTheFileAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint32_t>* file);
    };
    // Data chunks begin at byte 32: tag, body size, record offset.
    const Case cases[] = {
        {"record offset past the end", [](std::vector<uint32_t>* f) { (*f)[32 / 4 + 2] = 0x100000; }},
        {"body size past the end", [](std::vector<uint32_t>* f) { (*f)[32 / 4 + 1] = 0x7FFFFFF0; }},
        {"data area past the end", [](std::vector<uint32_t>* f) { (*f)[12 / 4] = 0x100000; }},
        {"relocated word past the end", [](std::vector<uint32_t>* f) { (*f)[(*f)[20 / 4] / 4 + 4] = 0x100000; }},
        {"chunk count without an end",
         [](std::vector<uint32_t>* f) {
             (*f)[8 / 4] = 1000;
             // With the count raised to 1000, the final words are overwritten as well so that no
             // closing tag ends the walk early. The file's length is then what has to stop it.
             f->back() = 0;
             f->at(f->size() - 4) = hytest::tagWord("XXXX");
         }},
    };
    // The first data chunk here is the texture list, so the first two cases damage that and not
    // the object. The object must still come out null: one bad chunk refuses the whole file.
    for (const Case& c : cases) {
        std::vector<uint32_t> file = chunkedFile({"NLTL", "NLOB"});
        c.damage(&file);
        HyNnObject wrapper(file.data(), 0, bytes(file));
        EXPECT_EQ(wrapper.GetObject(), nullptr) << c.what;
        EXPECT_EQ(wrapper.GetTexFileList(), nullptr) << c.what;
        // Ten bytes don't even reach the data chunks at byte 32, so Setup() has to give up on the
        // size alone.
        EXPECT_EQ(wrapper.Setup(file.data(), 0, 10), 0) << c.what;
    }
}

TEST(HyNnObjectSetup, CopiesAndMaterialObjectsAreOwnedAndReleased) {
    std::vector<uint32_t> file = chunkedFile({"NLOB"}, 1, true);
    // Locals are destroyed in reverse order, so each wrapper goes before the buffer it reads from.
    HyNnObject source(file.data(), 0, bytes(file));
    ASSERT_NE(source.GetObject(), nullptr);
    HyNnObject copy(source.GetObject());
    ASSERT_NE(copy.GetObject(), nullptr);
    EXPECT_NE(copy.GetObject(), source.GetObject());
    EXPECT_EQ(copy.IsCopyOwned(), 1u);
    EXPECT_EQ(copy.GetObject()->node_count, 2);
    // A plain copy holds no material object, so there is nothing for a material motion to act on
    // and the answer is 0.
    EXPECT_EQ(copy.ExecMaterialMotion(nullptr, 0.0f), 0);

    std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    HyNnMotion motion(motionFile.data(), bytes(motionFile));
    ASSERT_NE(motion.GetMotion(), nullptr);
    // A material object is made from a source and a motion, and remembers the source object it
    // came from.
    HyNnObject material(&source, &motion);
    ASSERT_NE(material.GetObject(), nullptr);
    EXPECT_EQ(material.IsMaterialObjectOwned(), 1u);
    EXPECT_EQ(material.GetMaterialSource(), source.GetObject());
    EXPECT_EQ(material.ExecMaterialMotion(&motion, 2.0f), 1);
    // Cleanup() clears both the pointer and the ownership flag. The destructor still runs at the
    // end of the scope and then finds nothing owned.
    material.Cleanup();
    EXPECT_EQ(material.GetObject(), nullptr);
    EXPECT_EQ(material.IsMaterialObjectOwned(), 0u);
}

class ContainerTest : public hytest::ObjectManagerTest {};

TEST_F(ContainerTest, ModelAndMotionWrapTheirChunkCopies) {
    std::vector<uint32_t> file = hytest::modelFile(TWO_NODES, 1, true);
    HyModel* model = keep(new HyModel(file.data(), 0));
    EXPECT_EQ(model->GetTypeTag(), HY_TAG_MODEL);
    EXPECT_EQ(model->GetReadyWord(), 3u);
    EXPECT_TRUE(model->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(model->GetDestroyDelay(), 1);
    EXPECT_EQ(model->GetNodeCount(), 2);
    EXPECT_EQ(model->GetRadius(), 2.0f);
    EXPECT_EQ(model->SearchNode(1), 0);
    ASSERT_NE(model->_getNnObject()->GetObject(), nullptr);
    // Both ends are checked against the container's chunk, not the caller's file, to show which of
    // the two the wrapper reads.
    const uint8_t* chunk = static_cast<const uint8_t*>(model->GetChunk());
    const uint8_t* object = reinterpret_cast<const uint8_t*>(model->_getNnObject()->GetObject());
    EXPECT_TRUE(object > chunk && object < chunk + bytes(file)) << "the wrapper reads the container's copy";

    std::vector<uint32_t> motionFile = hytest::motionFile({{1, {{2, 0}, {30, 5}}}}, 2.0f, 30.0f);
    HyMotion* motion = keep(new HyMotion(motionFile.data()));
    EXPECT_EQ(motion->GetTypeTag(), HY_TAG_MOTION);
    EXPECT_EQ(motion->GetDestroyDelay(), 0);
    EXPECT_EQ(motion->GetReadyWord(), 3u);
    EXPECT_EQ(motion->GetStartMotionFrame(), 2.0f);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 30.0f);
    EXPECT_EQ(motion->GetMotionLoopType(), 0);

    KfMatrixNNGL local;
    EXPECT_EQ(motion->GetLocalMatrix(&local, model, 16.0f, 1), 1);
    // Frame 16 is halfway between the keys at 2 and 30, (16 - 2) / 28 = 0.5, giving 0.5 * 5 = 2.5.
    // The node's resting x of 1 is replaced, not added.
    EXPECT_NEAR(local.m[12], 2.5f, 1e-5);

    HyModel* copy = keep(new HyModel(model));
    ASSERT_NE(copy->_getNnObject(), nullptr);
    EXPECT_EQ(copy->_getNnObject()->IsCopyOwned(), 1u);
    EXPECT_EQ(copy->GetNodeCount(), 2);
    // Only the model built together with a motion accepts a material motion; the plain model
    // answers 0 to the same call.
    HyModel* material = keep(new HyModel(model, motion));
    EXPECT_EQ(material->ExecMaterialMotion(motion, 3.0f), 1);
    EXPECT_EQ(model->ExecMaterialMotion(motion, 3.0f), 0);
}

TEST_F(ContainerTest, ModelIsDeletedOneFrameLaterThanAMotion) {
    std::vector<uint32_t> file = hytest::modelFile(TWO_NODES);
    std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    // Neither pointer goes to keep(), since the test destroys both itself.
    HyModel* model = new HyModel(file.data(), 0);
    HyMotion* motion = new HyMotion(motionFile.data());
    HyObjectManager* manager = _hyObjectManagerGet();
    uint64_t start = manager->_getTotalCount();
    // Destroy() alone deletes nothing; the server passes below do. With delays of 1 and 0 the
    // motion goes in the first pass and the model in the second.
    model->Destroy();
    motion->Destroy();
    _hyObjectManagerServer();
    EXPECT_EQ(manager->_getTotalCount(), start - 1);
    // Reading the model after one pass is valid only because of its longer delay; the motion
    // pointer must no longer be used here.
    EXPECT_EQ(model->GetTypeTag(), HY_TAG_MODEL) << "the model lives one frame longer";
    _hyObjectManagerServer();
    EXPECT_EQ(manager->_getTotalCount(), start - 2);
}

TEST(HyMotionWithoutManager, FailedConstructionOwnsNoWrapperAndAnswersZero) {
    std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, 0}, {10, 1}}}}, 1.0f, 10.0f);
    // The return value grows with each notification, so comparing it before and after shows
    // whether anything was reported.
    int before = _hyNotifyGetLast(nullptr, nullptr);
    HyMotion* motion = new HyMotion(motionFile.data());
    int code = 0;
    EXPECT_GT(_hyNotifyGetLast(nullptr, &code), before);
    EXPECT_EQ(code, 19);
    EXPECT_TRUE(motion->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(motion->_getNnMotion(), nullptr);
    EXPECT_EQ(motion->GetStartMotionFrame(), 0.0f);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 0.0f);
    // Counted again here so that the comparison covers GetMotionLoopType() alone: it must answer 0
    // without a report.
    int calls = _hyNotifyGetLast(nullptr, nullptr);
    EXPECT_EQ(motion->GetMotionLoopType(), 0);
    EXPECT_EQ(_hyNotifyGetLast(nullptr, nullptr), calls);
    // No manager runs here to delete the motion later, so it is deleted directly.
    delete motion;
}

}  // namespace

namespace {

using MovedContainerTest = hytest::MovedHeapTest<hytest::ObjectManagerTest>;

TEST_F(MovedContainerTest, ModelAndMotionFollowTheirMovedChunks) {
    // Allocated ahead of the model and motion, so that taking it out leaves a gap their chunks can
    // move into.
    hytest::FillerContainer* filler = new hytest::FillerContainer();
    std::vector<uint32_t> file = hytest::modelFile(TWO_NODES);
    std::vector<uint32_t> motionFile = hytest::motionFile({{1, {{0, 0}, {10, 10}}}});
    HyModel* model = keep(new HyModel(file.data(), 0));
    HyMotion* motion = keep(new HyMotion(motionFile.data()));
    void* oldModel = model->GetChunk();
    void* oldMotion = motion->GetChunk();
    compactAway(filler);
    // Without a real move the checks below would prove nothing, so the test stops here in that
    // case.
    ASSERT_NE(model->GetChunk(), oldModel);
    ASSERT_NE(motion->GetChunk(), oldMotion);

    const uint8_t* chunk = static_cast<const uint8_t*>(model->GetChunk());
    const NNS_OBJECT* object = model->_getNnObject()->GetObject();
    // Two pointers have to follow the move: the wrapper's pointer to the object, and the node
    // pointer stored inside the object.
    ASSERT_TRUE(reinterpret_cast<const uint8_t*>(object) > chunk &&
                reinterpret_cast<const uint8_t*>(object->nodes) > chunk)
        << static_cast<const void*>(chunk) << " " << object << " " << oldModel;
    EXPECT_EQ(object->nodes[1].translation.x, 1.0f);
    const uint8_t* motionChunk = static_cast<const uint8_t*>(motion->GetChunk());
    ASSERT_GT(reinterpret_cast<const uint8_t*>(motion->_getNnMotion()->GetMotion()), motionChunk);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 10.0f);
    KfMatrixNNGL local;
    motion->GetLocalMatrix(&local, model, 4.0f, 1);
    // The keys run from 0 to 10 over frames 0 to 10, so frame 4 gives 4.
    EXPECT_NEAR(local.m[12], 4.0f, 1e-5);
}

}  // namespace

namespace {

// Guards the settings that decide whether matrices are recalculated, and owns the memory of the
// shots it hands out.
class CalcTest : public hytest::ObjectManagerTest {
protected:
    void SetUp() override {
        hytest::ObjectManagerTest::SetUp();
        calc_ = HyNnObjectGetCalcMtxFlag();
        duplicate_ = HyNnObjectGetDuplicateFlag();
        type_ = HyNnObjectGetDrawType();
    }
    void TearDown() override {
        HyNnObjectSetCalcMtxFlag(calc_);
        HyNnObjectSetDuplicateFlag(duplicate_);
        HyNnObjectSetDrawType(0, type_);
        hytest::ObjectManagerTest::TearDown();
    }
    HyNnMatrixShot* shot(HyModel* m) {
        // The shot lives in a block sized for this model; the fixture keeps the block, so the
        // pointer holds until the test ends.
        std::vector<uint8_t>& block = blocks_.emplace_back(HyMatrixShotGetSize(m), 0);
        auto* s = reinterpret_cast<HyNnMatrixShot*>(block.data());
        HyInitMatrixShot(s, m);
        return s;
    }
    uint32_t calc_ = 0, duplicate_ = 0, type_ = 0;
    std::vector<std::vector<uint8_t>> blocks_;
};

TEST_F(CalcTest, MotionLinkGoesFromTheLinkMotionAtRateZeroToTheMotionAtRateOne) {
    std::vector<uint32_t> file = hytest::modelFile(TWO_NODES);
    // Both motions hold one value throughout, 2 here and 6 in the next, so the result depends on
    // the rate alone and not on the frame.
    std::vector<uint32_t> fileA = hytest::motionFile({{0, {{0, 2}, {10, 2}}}});
    std::vector<uint32_t> fileB = hytest::motionFile({{0, {{0, 6}, {10, 6}}}});
    HyModel* model = keep(new HyModel(file.data(), 0));
    HyMotion* a = keep(new HyMotion(fileA.data()));
    HyMotion* b = keep(new HyMotion(fileB.data()));
    HyNnObject* object = model->_getNnObject();
    HyNnMatrixShot* s = shot(model);
    const struct {
        float rate, x;
    } cases[] = {{0.0f, 2.0f}, {1.0f, 6.0f}, {0.25f, 3.0f}};
    for (const auto& c : cases) {
        // The rate mixes linearly: 0.25 gives 2 + 0.25 * (6 - 2) = 3 for the root. The child
        // stands 1 further right, so its palette entry is 4.
        object->CalcMotionLink(nullptr, nullptr, a->_getNnMotion(), 1.0f, b->_getNnMotion(), 1.0f, c.rate, s);
        EXPECT_NEAR(s->nodeMatrices[0].m[12], c.x, 1e-5) << c.rate;
        EXPECT_NEAR(s->palette[1].m[12], c.x + 1.0f, 1e-5) << c.rate;
    }
    NNS_MTX44 base = nngUnitMatrix;
    base.m[13] = 10.0f;
    // The base reaches the palette only. The node matrices stay in the model's own space, so their
    // y remains 0 while the palette's becomes 10.
    object->CalcMotion(&base, nullptr, a->_getNnMotion(), 1.0f, s);
    EXPECT_NEAR(s->nodeMatrices[0].m[13], 0.0f, 1e-6);
    EXPECT_NEAR(s->palette[0].m[13], 10.0f, 1e-5) << "the base stands in front of the palette";
}

TEST_F(CalcTest, SkippedDuplicateKeepsTheMatricesOfItsOpaquePass) {
    std::vector<uint32_t> file = hytest::modelFile(TWO_NODES, 3);
    std::vector<uint32_t> fileA = hytest::motionFile({{0, {{0, 4}, {10, 4}}}});
    HyModel* model = keep(new HyModel(file.data(), 0));
    HyMotion* a = keep(new HyMotion(fileA.data()));
    HyNnObject* object = model->_getNnObject();
    HyNnMatrixShot* s = shot(model);
    // Fills the shot with the rest pose before the switches below can suppress a calculation.
    object->Calc(nullptr, nullptr, s);
    EXPECT_EQ(s->nodeMatrices[0].m[12], 0.0f);
    HyNnObjectSetCalcMtxFlag(0);
    HyNnObjectSetDuplicateFlag(1);
    // Object type 3 has bit 1 outside 0x302, so with these three settings both motion calls must
    // leave the shot alone. Had either run, x would be 4.
    HyNnObjectSetDrawType(0, 0x302);
    object->CalcMotion(nullptr, nullptr, a->_getNnMotion(), 1.0f, s);
    object->CalcMotionLink(nullptr, nullptr, a->_getNnMotion(), 1.0f, a->_getNnMotion(), 1.0f, 0.5f, s);
    EXPECT_EQ(s->nodeMatrices[0].m[12], 0.0f);
    // 0x307 covers both type bits, so the same call now calculates again.
    HyNnObjectSetDrawType(0, 0x307);
    object->CalcMotion(nullptr, nullptr, a->_getNnMotion(), 1.0f, s);
    EXPECT_NEAR(s->nodeMatrices[0].m[12], 4.0f, 1e-6);
}

}  // namespace
