// The factory of model-library files and the essences that need no GL: node,
// morph and material motions, camera motions, light data and morph targets,
// and the end-frame getters over them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "model/Camera/nncamera.h"
#include "model/Light/nnlight.h"
#include "model/DrawObj/nnobject.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnmotion.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "spangle/nn/nnutil_bin.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/spangle/nlif_writer.h"

namespace {

// Adds a motion record that is zero except for its type and end frame, and returns its index for
// use as a chunk's main record. The type is the node type even when a test files it under another
// motion tag.
int Motion(nlif::Writer& w, float end)
{
    NNS_MOTION m = {};
    m.type = NNE_MOTIONTYPE_NODE;
    m.end_frame = end;
    return w.record(m);
}

class EssenceModelTest : public KitHeapTest {
protected:
    EssenceModelTest() : KitHeapTest(64 * 1024, true) {}

    // Makes the essence through the factory and attaches it.
    SpkEssenceBase* Make(nlif::Chunk& c)
    {
        SpkEssenceBase* e = SetUpNNDataInstance(c.chunk());
        // A null from the factory is passed on without a failure here, and the calling test
        // asserts on it. When there is an object, its attach must succeed.
        if (e) {
            EXPECT_EQ(e->AttachChunkData(c.chunk()), 1);
        }
        // The caller owns the essence and must delete it before the fixture ends.
        return e;
    }
};

TEST_F(EssenceModelTest, FactoryMakesTheClassOfTheFilesKind)
{
    struct Case {
        const char* tag;
        const char* essenceTag;
        unsigned kind;  // motion kind, for motion essences
    };
    // The three motion tags NLMO, NLMM and NLMA share one class and differ in kind 0, 1 and 2. A
    // light file is recognised by its light chunk or by its light motion chunk alone.
    const Case cases[] = {{"NLMO", "NXMO", 0}, {"NLMM", "NXMO", 1}, {"NLMA", "NXMO", 2},
                          {"NLMC", "NXMC", 0}, {"NLLI", "NXLD", 0}, {"NLML", "NXLD", 0},
                          {"NLMT", "NXMT", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        nlif::Writer w;
        // The same motion record is filed under each tag. For the light and morph target cases it
        // is not real data of that sort, which is enough because those cases check just the tag
        // and the matching id.
        w.chunk(k.tag, Motion(w, 10.0f));
        nlif::Chunk c = w.build();
        SpkEssenceBase* e = Make(c);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::memcmp(e->tag, k.essenceTag, 4), 0);
        // The matching id is the same for all these classes, so it cannot tell them apart; the
        // essence tag does that.
        EXPECT_EQ(e->GetMatchingId(), 0x4E584946u);
        if (std::strcmp(k.essenceTag, "NXMO") == 0) {
            auto* m = static_cast<SpkEssenceMotion*>(e);
            EXPECT_EQ(m->kind, k.kind);
            ASSERT_NE(m->motion, nullptr);
            EXPECT_FLOAT_EQ(SpkMotionGetMaxFrame(e), 10.0f);
        }
        delete e;
    }
}

TEST_F(EssenceModelTest, FactoryRefusesOtherFiles)
{
    nlif::Writer w;
    const int m = Motion(w, 1.0f);
    w.chunk("NLMO", m);
    // A lone NLMO chunk is accepted in the test above, but the same chunk followed by NEND makes
    // the factory refuse the file.
    w.chunk("NEND");
    nlif::Chunk twoChunks = w.build();
    EXPECT_EQ(SetUpNNDataInstance(twoChunks.chunk()), nullptr);
    nlif::Chunk notModel = w.build("NLIX");
    EXPECT_EQ(SetUpNNDataInstance(notModel.chunk()), nullptr);
    nlif::Writer other;
    // The file itself is well formed here, and it is the unknown chunk tag that leaves the factory
    // without a class to make.
    other.chunk("NLXX", Motion(other, 1.0f));
    nlif::Chunk unknown = other.build();
    EXPECT_EQ(SetUpNNDataInstance(unknown.chunk()), nullptr);
    EXPECT_EQ(SetUpNNDataInstance(nullptr), nullptr);
}

TEST_F(EssenceModelTest, DataInstanceTypeAnswersAsTheFactoryChooses)
{
    nlif::Writer model;
    // The texture list chunk comes first, yet the answer must be the object chunk, so the type is
    // not simply the first tag in the file.
    model.chunk("NLTL", Motion(model, 0));
    model.chunk("NLOB", Motion(model, 0));
    model.chunk("NEND");
    nlif::Chunk m = model.build();
    // The type holds the tag with its first letter in the lowest byte: N is 0x4E at the bottom and
    // B is 0x42 at the top, which gives 0x424F4C4E for NLOB.
    EXPECT_EQ(GetNNDataInstanceType(m.chunk()), 0x424F4C4Eu);
    nlif::Writer one;
    one.chunk("NLMO", Motion(one, 0));
    nlif::Chunk o = one.build();
    EXPECT_EQ(GetNNDataInstanceType(o.chunk()), NnuBinTag("NLMO"));
    nlif::Chunk x = one.build("ABCD");
    // Zero is the answer for a file whose leading tag is not that of a model library file, so
    // callers can test for it before they choose a class.
    EXPECT_EQ(GetNNDataInstanceType(x.chunk()), 0u);
}

TEST_F(EssenceModelTest, MaterialMotionWithoutItsChunkKeepsANullMotion)
{
    nlif::Writer w;
    w.chunk("NLMO", Motion(w, 3.0f));
    nlif::Chunk c = w.build();
    SpkEssenceMotion e(SPK_MOTION_KIND_MATERIAL);
    // Attach reports success although the file has a node motion and no material motion. Callers
    // must look at motion itself, not at the return value, to know whether there is anything to
    // play.
    EXPECT_EQ(e.AttachChunkData(c.chunk()), 1);
    EXPECT_EQ(e.motion, nullptr);
    EXPECT_EQ(std::memcmp(e.tag, "NXMO", 4), 0);
    // The getter copes with the null motion and answers 0 frames.
    EXPECT_FLOAT_EQ(SpkMotionGetMaxFrame(&e), 0.0f);
    // A kind outside the known ones behaves like a missing chunk: attach succeeds and motion stays
    // null.
    SpkEssenceMotion unknown(7);
    EXPECT_EQ(unknown.AttachChunkData(c.chunk()), 1);
    EXPECT_EQ(unknown.motion, nullptr);
}

TEST_F(EssenceModelTest, ASecondAttachDoesNotRelocateAgain)
{
    nlif::Writer w;
    const int m = Motion(w, 3.0f);
    // The record points at itself, so after relocation the expected address is simply the record's
    // own place in the file.
    w.pointer(m, 16, m);  // the sub-motion pointer
    w.chunk("NLMO", m);
    nlif::Chunk c = w.build();
    SpkEssenceMotion e(SPK_MOTION_KIND_NODE);
    ASSERT_EQ(e.AttachChunkData(c.chunk()), 1);
    ASSERT_NE(e.motion, nullptr);
    const void* relocated = e.motion->submotions;
    EXPECT_EQ(relocated, c.base() + w.recordOffset(m));
    // Relocation turns a file offset into an address in place. Doing it twice on the same file
    // would shift the pointer again and leave it outside the data, so a repeated attach has to
    // leave it alone.
    EXPECT_EQ(e.AttachChunkData(c.chunk()), 1);
    EXPECT_EQ(static_cast<const void*>(e.motion->submotions), relocated);
}

TEST_F(EssenceModelTest, CameraMotionAndLightEssencesKeepTheirRecords)
{
    nlif::Writer cam;
    const int ptr = cam.record(NNS_CAMERAPTR{NNE_CAMERATYPE_TARGET_UPVECTOR, nullptr});
    const int data = cam.record(NNS_CAMERA_TARGET_UPVECTOR{});
    // The camera record is linked through the field at offset 4, after the type. Attach must turn
    // that link into the address of the data record, which is compared below with the file base
    // plus the record's offset.
    cam.pointer(ptr, 4, data);
    cam.chunk("NLCA", ptr);
    cam.chunk("NLMC", Motion(cam, 42.0f));
    nlif::Chunk cc = cam.build();
    SpkEssenceBase* camera = Make(cc);
    ASSERT_NE(camera, nullptr);
    auto* ce = static_cast<SpkEssenceCameraMotion*>(camera);
    ASSERT_NE(ce->cameraPointer, nullptr);
    EXPECT_EQ(ce->cameraPointer->camera, cc.base() + cam.recordOffset(data));
    EXPECT_FLOAT_EQ(SpkCameraMotionGetMaxFrame(camera), 42.0f);
    delete camera;

    nlif::Writer light;
    // The light pointer record carries no light data; the essence keeps the record itself and must
    // accept the null inside it.
    const int lp = light.record(NNS_LIGHTPTR{NNE_LIGHTTYPE_PARALLEL, nullptr});
    light.chunk("NLLI", lp);
    light.chunk("NLML", Motion(light, 7.0f));
    nlif::Chunk lc = light.build();
    SpkEssenceBase* le = Make(lc);
    ASSERT_NE(le, nullptr);
    EXPECT_NE(static_cast<SpkEssenceLightData*>(le)->lightPointer, nullptr);
    EXPECT_FLOAT_EQ(SpkLightMotionGetMaxFrame(le), 7.0f);
    // Each getter answers for its own sort of essence. Asking the cell sprite getter about a light
    // essence gives 0 and not the light's 7 frames.
    EXPECT_FLOAT_EQ(SpkCellSpriteMotionGetMaxFrame(le), 0.0f);
    delete le;
}

TEST_F(EssenceModelTest, CameraMotionDataIsCopiedIntoAnOwnedBlock)
{
    NNS_MOTION motion = {};
    NNS_CAMERA_TARGET_UPVECTOR data = {};
    const NNS_CAMERAPTR camera = {NNE_CAMERATYPE_TARGET_UPVECTOR, &data};
    auto* e = new SpkEssenceCameraMotion();
    // The small pointer record is copied into a block that the essence owns, but the copy is
    // shallow: its camera field still refers to data, and motion is kept by address. Both must
    // therefore outlive the essence.
    ASSERT_EQ(e->AttachCameraMotionData(&motion, &camera), 1);
    EXPECT_EQ(e->owned, 1u);
    EXPECT_EQ(e->motion, &motion);
    ASSERT_NE(e->cameraPointer, nullptr);
    EXPECT_NE(e->cameraPointer, &camera);
    EXPECT_EQ(e->cameraPointer->type, NNE_CAMERATYPE_TARGET_UPVECTOR);
    EXPECT_EQ(e->cameraPointer->camera, &data);
    EXPECT_EQ(std::memcmp(e->tag, "NXMC", 4), 0);
    delete e;  // the fixture checks that the block went back
}

TEST_F(EssenceModelTest, ModelInMemoryIsUsedAsItIsAndNotOwned)
{
    NNS_OBJECT object = {};
    // The counts differ so that a buffer sized by the wrong one can show up: matrices set the size
    // of the view palette, nodes that of the transform list.
    object.node_count = 2;
    object.matrix_count = 3;
    NNS_TEXFILELIST files = {0, nullptr};
    auto* e = new SpkEssenceModel();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::memcmp(e->tag, "NXOB", 4), 0);
    ASSERT_EQ(e->AttachModelData(&object, nullptr, &files), 1);
    EXPECT_EQ(e->external, 1u);
    EXPECT_EQ(e->drawObject, &object);
    EXPECT_EQ(e->fileObject, nullptr);
    EXPECT_EQ(e->texFileList, &files);
    EXPECT_TRUE(InArea(e->viewPalette));
    EXPECT_TRUE(InArea(e->matrixList));
    // Three matrices of 64 bytes need 192 bytes and two node entries of 48 bytes need 96. The
    // check is for at least that much, as a heap block may be larger than the request.
    EXPECT_GE(SpkHeapGetBlockSize(e->viewPalette, 0), 3u * 64u);
    EXPECT_GE(SpkHeapGetBlockSize(e->trsList, 0), 2u * 48u);
    // An essence that already holds a model refuses another one, which keeps the buffers from the
    // first attach from being lost.
    EXPECT_EQ(e->AttachModelData(&object, nullptr, &files), 0);
    delete e;  // frees its buffers, not the object: the fixture finds the heap empty
}

TEST_F(EssenceModelTest, ModelWithImpossibleCountsIsRefused)
{
    struct Case {
        const char* name;
        int32_t nodes;
        int32_t matrices;
    };
    // The file holds a single node record, so 100 nodes run past its end. With 0x40000000 nodes of
    // 48 bytes the product is 12 times 2 to the 32nd, which is 0 in 32 bits, so a size check on
    // the wrapped product would see nothing wrong.
    const Case cases[] = {{"node records past the file", 100, 1},
                          {"node count that overflows the buffers", 0x40000000, 1},
                          {"negative matrix count", 1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        nlif::Writer w;
        NNS_OBJECT object = {};
        object.node_count = k.nodes;
        object.matrix_count = k.matrices;
        const int obj = w.record(object);
        const int nodes = w.record(NNS_NODE{});
        w.pointer(obj, offsetof(NNS_OBJECT, nodes), nodes);
        w.chunk("NLOB", obj);
        nlif::Chunk c = w.build();
        SpkEssenceBase* e = SetUpNNDataInstance(c.chunk());
        // The factory looks at the chunk tags and still makes the object; the bad counts are found
        // later, when attach reads the model record.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->AttachChunkData(c.chunk()), 0);
        // A refused model must leave no drawObject behind, and the half-prepared essence must
        // still be deletable.
        EXPECT_EQ(static_cast<SpkEssenceModel*>(e)->drawObject, nullptr);
        delete e;
    }
}

TEST_F(EssenceModelTest, MorphTargetEssenceTakesTheLastList)
{
    nlif::Writer w;
    // A count of 1 with a null target pointer is enough here: attach keeps the list record and
    // does not need the targets themselves.
    w.chunk("NLMT", w.record(NNS_MORPHTARGETLIST{1, nullptr}));
    nlif::Chunk c = w.build();
    SpkEssenceBase* e = Make(c);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(static_cast<SpkEssenceMorphTarget*>(e)->morphTargets, nullptr);
    EXPECT_EQ(static_cast<SpkEssenceMorphTarget*>(e)->morphTargets->count, 1);
    delete e;
}

}  // namespace
