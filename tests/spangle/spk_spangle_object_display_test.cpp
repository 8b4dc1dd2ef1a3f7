// Model essences made from model files and the model spangle drawing them on
// the test display, checked by reading back a few pixels: subobject kinds by
// pass, the world matrix, material colour, texture surfaces, hidden user
// samplers and shadow-map casting.
#include <gtest/gtest.h>

// Has to stand before the GL headers, since glext.h declares the prototypes of the extension
// functions only when this macro is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/DrawObj/nnbufferobject.h"
#include "model/Morph/nnmorph.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnmotion.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "spangle/nn/varenholt/nnutil_varn.h"
#include "tests/common/gl_context.h"
#include "tests/common/test_env.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/spangle/nlif_model.h"

namespace {

// Side in pixels of both the GL context and the frame target. One pixel covers 2/64 = 0.03125 in
// normalized device coordinates, so probes at quad centres stay several pixels away from the
// edges.
const int SIZE = 64;
using Pixel = nntest::Rgba;

// Black stands for the cleared background. Each channel has to stay below 16, so a faintly lit
// pixel already counts as drawn.
bool IsBlack(Pixel p) { return p.r < 16 && p.g < 16 && p.b < 16; }
// Allows a difference of up to 23 per channel to absorb rounding, so a full channel is accepted
// from 232 to 255.
bool IsColor(Pixel p, int r, int g, int b) { return std::abs(p.r - r) < 24 && std::abs(p.g - g) < 24 && std::abs(p.b - b) < 24; }

// Left red opaque, middle green translucent, right blue of the third kind.
std::vector<nlif::Quad> ThreeKinds()
{
    // The quads lie side by side with gaps between them, centred at x = -0.65, 0 and 0.65, which
    // is where the tests probe. They reach from y = -0.3 to 0.3, so probes beyond that must find
    // the background. Only the low bits of 0x101, 0x102 and 0x104 differ, and they select the pass
    // that draws the quad.
    return {{-0.9f, -0.3f, -0.4f, 0.3f, 0x101, 1, 0, 0},
            {-0.25f, -0.3f, 0.25f, 0.3f, 0x102, 0, 1, 0},
            {0.4f, -0.3f, 0.9f, 0.3f, 0x104, 0, 0, 1}};
}

// Sets up a display, an environment of its own and a neutral GL state for each test. Model, Object
// and Textures hand out raw pointers, but the fixture's vectors own what they point to, so the
// pointers hold until TearDown and tests must not delete them.
class ModelDrawTest : public KitHeapTest {
protected:
    ModelDrawTest() : KitHeapTest(1024 * 1024, false) {}
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so that whatever is made here
        // exists only while the kit heap does.
        KitHeapTest::SetUp();
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<nntest::FrameTarget>(SIZE, SIZE);
        ASSERT_TRUE(frame_->ok());
        NNS_SCREEN_CONFIG config = {SIZE, SIZE};
        nnConfigureSystemGL(&config);
        // With a unit projection and the camera on the z axis, x and y reach the screen unscaled.
        // A quad corner given as 0.5 can therefore be probed at 0.5.
        nnMakeUnitMatrix(&nngProjectionMatrix);
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float white[4] = {1, 1, 1, 1};
        // White ambient light with all eight lights off makes the lit result depend on the
        // material colour alone, not on normals or light directions. MaterialColourTintsTheModel
        // replaces this setting with its own.
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        for (int i = 0; i < 8; ++i) {
            glDisable(GLenum(GL_LIGHT0 + i));
        }
        env_ = new SpkEnv(-1, 0);
        ASSERT_NE(env_, nullptr);
        saved_ = _gpCurrentEnv;
        // The current environment is global to the process, so the former one is kept for TearDown
        // to put back before env_ is deleted.
        _gpCurrentEnv = env_;
        env_->camera->SetPosition(0, 0, 10);
        env_->camera->SetTarget(0, 0, 0);
        env_->camera->SetUpVector(0, 1, 0);
        savedMode_ = SpkGetBuildShaderSynchMode();
        // In mode 1 attaching a model builds no shader, as the last test of the file shows. That
        // test switches the mode itself.
        SpkSetBuildShaderSynchMode(1);
        Clear();
    }
    void TearDown() override
    {
        // Users go before what they use: the spangles before the models and textures attached to
        // them, and the models before the file chunks they were made from.
        objects_.clear();
        essences_.clear();
        chunks_.clear();
        textures_.clear();
        SpkSetBuildShaderSynchMode(savedMode_);
        _gpCurrentEnv = saved_;
        delete env_;
        // GL keeps an error until it is asked for, so one raised anywhere in the test body shows
        // up here even if the pixels came out right.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        frame_.reset();
        KitHeapTest::TearDown();
    }

    static void Clear()
    {
        // glClear obeys the depth and colour masks. A draw may leave them closed, and the clear
        // would then keep old pixels or depths, so both are opened first.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Takes normalized device coordinates from -1 to 1, not pixels. For example x = -0.65 falls at
    // about column 11 of 64, from (-0.65 + 1) / 2 * 64.
    Pixel At(float x, float y) const { return frame_->ndcPixel(x, y); }

    // Builds a model file in memory, lets SetUpNNDataInstance choose the essence for it and
    // attaches the file. Returns null when no essence is made or the attach does not return 1. The
    // chunk is stored first because the essence goes on using the file data, and the essence is
    // stored before the attach so that it is freed in TearDown even when the attach is refused.
    SpkEssenceModel* Model(const std::vector<nlif::Quad>& quads, const nlif::ModelOptions& opt = {})
    {
        chunks_.push_back(std::make_unique<nlif::Chunk>(nlif::BuildModel(quads, opt)));
        SpkEssenceBase* e = SetUpNNDataInstance(chunks_.back()->chunk());
        if (e == nullptr) {
            return nullptr;
        }
        essences_.emplace_back(e);
        return e->AttachChunkData(chunks_.back()->chunk()) == 1 ? static_cast<SpkEssenceModel*>(e) : nullptr;
    }
    // A null model, as Model returns on failure, is refused by AttachResource and reported here.
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    SpkNNSpangleObject* Object(SpkEssenceModel* model)
    {
        objects_.emplace_back(static_cast<SpkNNSpangleObject*>(SpkNNSpangleObject::SetUp()));
        SpkNNSpangleObject* o = objects_.back().get();
        EXPECT_EQ(o->AttachResource(model), 1);
        return o;
    }
    // A DDM essence of 4 x 4 single-colour images (A8R8G8B8 words).
    SpkEssenceTextureBase* Textures(const std::vector<uint32_t>& colors)
    {
        // The header takes 12 bytes: the tag at 0, a word at 4 and the 16-bit image count at 10.
        // The images follow directly, each behind a 16-byte block header.
        std::vector<uint8_t> ddm(12, 0);
        std::memcpy(ddm.data(), "DDM ", 4);
        textest::putWord(ddm, 4, 4);
        const uint16_t count = uint16_t(colors.size());
        std::memcpy(ddm.data() + 10, &count, 2);
        for (uint32_t color : colors) {
            textest::DdsFile dds = textest::writeDds(textest::rgbaLayout(4, 4, 1));
            for (unsigned i = 0; i < 16; ++i) {
                // The texels begin at byte 128, after the 4-byte magic and the 124-byte header of
                // a DDS file.
                textest::putWord(dds.bytes, 128 + 4 * i, color);
            }
            const size_t at = ddm.size();
            ddm.resize(at + 16 + dds.bytes.size());
            std::memcpy(ddm.data() + at, "DSCK", 4);
            // The size word counts the bytes after the tag and itself, that is the other 8 bytes
            // of the block header and the image. A DDS of 192 bytes gives 200.
            textest::putWord(ddm, at + 4, uint32_t(8 + dds.bytes.size()));
            std::memcpy(ddm.data() + at + 16, dds.bytes.data(), dds.bytes.size());
        }
        auto chunk = std::make_unique<nlif::Chunk>();
        // Adding 3 before the division rounds up to whole 32-bit words, so 13 bytes take 4 words.
        // The fill with zeros also covers the padding at the end.
        chunk->words.assign((nlif::kChunkHeaderSize + ddm.size() + 3) / 4, 0);
        auto* bytes = reinterpret_cast<uint8_t*>(chunk->words.data());
        std::memcpy(bytes, "DDM ", 4);
        const uint32_t size = uint32_t(ddm.size());
        const uint32_t header = nlif::kChunkHeaderSize;
        std::memcpy(bytes + 4, &size, 4);
        std::memcpy(bytes + 8, &header, 4);
        std::memcpy(bytes + header, ddm.data(), ddm.size());
        // Unlike in Model, nothing is stored until the attach has worked. On failure the essence
        // is deleted here while its chunk is still alive, and the chunk then goes with its
        // unique_ptr.
        SpkEssenceBase* e = SetUpNNTextureDDMInstance(chunk->chunk());
        if (e == nullptr || e->AttachChunkData(chunk->chunk()) != 1) {
            delete e;
            return nullptr;
        }
        chunks_.push_back(std::move(chunk));
        textures_.emplace_back(static_cast<SpkEssenceTextureBase*>(e));
        return textures_.back().get();
    }

    // Serves the essence, texture and object vectors alike by deleting through the common base,
    // which requires SpkBase to have a virtual destructor.
    struct Deleter {
        void operator()(SpkBase* b) const { delete b; }
    };

    // Declared ahead of the members that hold GL objects. Members are destroyed in reverse order,
    // so the context outlives them even without TearDown.
    testenv::GLContext gl_{SIZE, SIZE};
    std::unique_ptr<nntest::FrameTarget> frame_;
    SpkEnv* env_ = nullptr;
    SpkEnv* saved_ = nullptr;
    unsigned savedMode_ = 0;
    // Each chunk is held through a pointer, so its address stays the same while the vector grows
    // and the essences can keep referring to it.
    std::vector<std::unique_ptr<nlif::Chunk>> chunks_;
    std::vector<std::unique_ptr<SpkBase, Deleter>> essences_;
    std::vector<std::unique_ptr<SpkEssenceTextureBase, Deleter>> textures_;
    std::vector<std::unique_ptr<SpkNNSpangleObject, Deleter>> objects_;
};

TEST_F(ModelDrawTest, ModelFileMakesABoundCopyAndItsWorkBuffers)
{
    SpkEssenceModel* m = Model(ThreeKinds());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::memcmp(m->tag, "NXOB", 4), 0);
    ASSERT_NE(m->fileObject, nullptr);
    ASSERT_NE(m->drawObject, nullptr);
    // A model without morph targets is drawn from a copy in the heap, which leaves the object in
    // the file untouched by drawing set-up.
    EXPECT_NE(m->drawObject, m->fileObject);
    EXPECT_TRUE(InArea(m->drawObject));
    EXPECT_EQ(m->drawObject->subobj_count, 3);
    EXPECT_NE(m->texFileList, nullptr);
    EXPECT_EQ(m->morphTargets, nullptr);
    EXPECT_EQ(m->morphObject, nullptr);
    for (const void* p : {static_cast<const void*>(m->viewPalette), static_cast<const void*>(m->matrixPalette),
                          static_cast<const void*>(m->sparePalette), static_cast<const void*>(m->nodeStatus),
                          static_cast<const void*>(m->trsList), static_cast<const void*>(m->linkTrsA),
                          static_cast<const void*>(m->linkTrsB), static_cast<const void*>(m->matrixList)}) {
        EXPECT_TRUE(InArea(p));
    }
    // Attached once: the file is not relocated a second time.
    const uint32_t materials = uint32_t(reinterpret_cast<uintptr_t>(m->fileObject->materials));
    // Relocation turns offsets in the file into addresses in place. A second pass would add the
    // base again and move the materials pointer, so the repeated attach has to return 0 and leave
    // that pointer as it was.
    EXPECT_EQ(m->AttachChunkData(chunks_.back()->chunk()), 0);
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(m->fileObject->materials)), materials);
}

TEST_F(ModelDrawTest, MorphTargetsDrawTheFileObjectThroughAMorphObject)
{
    nlif::ModelOptions opt;
    opt.morphTargets = true;
    SpkEssenceModel* m = Model({{-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1}}, opt);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->morphTargets, nullptr);
    // With morph targets in the file no copy is made. The file object is the draw object, and the
    // morph object built from it receives the result.
    EXPECT_EQ(m->drawObject, m->fileObject);
    ASSERT_NE(m->morphObject, nullptr);
    // Compared with "at least" because a heap may round a block up.
    EXPECT_GE(SpkHeapGetBlockSize(m->morphObject, 0),
              unsigned(nnCalcMorphObjectBufferSize(m->fileObject, m->morphTargets, 1023)));
    ASSERT_NE(m->morphWeights, nullptr);
}

TEST_F(ModelDrawTest, ModelWithoutNodesGetsPalettesOnly)
{
    nlif::ModelOptions opt;
    // The buffers for node status, node transforms and the matrix list are left out when there are
    // no nodes. The three palettes are made all the same.
    opt.nodes = 0;
    SpkEssenceModel* m = Model({{-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1}}, opt);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->viewPalette, nullptr);
    EXPECT_NE(m->matrixPalette, nullptr);
    EXPECT_NE(m->sparePalette, nullptr);
    EXPECT_EQ(m->nodeStatus, nullptr);
    EXPECT_EQ(m->trsList, nullptr);
    EXPECT_EQ(m->linkTrsA, nullptr);
    EXPECT_EQ(m->linkTrsB, nullptr);
    EXPECT_EQ(m->matrixList, nullptr);
}

TEST_F(ModelDrawTest, MorphTargetsGiveTheSharedModelItsFileObject)
{
    SpkEssenceModel* m = Model({{-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1}});
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->drawObject, m->fileObject);
    SpkNNSpangleObject* o = Object(m);
    SpkNNSpangleObject* other = Object(m);
    // The target borrows the model's own vertex lists. That is enough, as the test is about who
    // owns and shares the morph data and not about a changed shape.
    NNS_MORPHTARGET target = {0, m->fileObject->vtxlists};
    NNS_MORPHTARGETLIST targets = {1, &target};
    SpkEssenceMorphTarget e;
    e.morphTargets = &targets;
    e.SetTag("NXMT");
    ASSERT_EQ(o->AttachResource(&e), 1);
    // Attaching the targets to one object changes the model all its objects share, because the
    // draw object becomes the file object for every one of them. The morph object and weights
    // belong to the attaching object alone, so the other object still has none.
    EXPECT_EQ(m->drawObject, m->fileObject);
    EXPECT_EQ(o->drawObject, m->fileObject);
    EXPECT_EQ(o->morphTargets, &targets);
    EXPECT_EQ(o->ownsMorphObject, 1u);
    EXPECT_EQ(o->ownsMorphWeights, 1u);
    EXPECT_TRUE(InArea(o->morphObject));
    EXPECT_EQ(other->morphObject, nullptr);
    // A second list changes nothing.
    NNS_MORPHTARGETLIST again = {1, &target};
    e.morphTargets = &again;
    EXPECT_EQ(o->AttachResource(&e), 1);
    EXPECT_EQ(o->morphTargets, &targets);
    // Another object of the model draws the new draw object, not the freed copy.
    other->ServerDraw(1);
    EXPECT_EQ(other->drawObject, m->fileObject);
    EXPECT_TRUE(IsColor(At(0, 0), 255, 255, 255));
}

TEST_F(ModelDrawTest, EachPassDrawsItsSubobjectKinds)
{
    SpkNNSpangleObject* o = Object(Model(ThreeKinds()));
    struct Case {
        unsigned char pass;
        bool left, middle, right;
    };
    // Pass 1 takes the opaque and the third kind, pass 2 the translucent one, and 0 and 3 take all
    // three. Comparing with a bool checks both that the right kinds are drawn and that the others
    // are not.
    const Case cases[] = {{1, true, false, true}, {2, false, true, false}, {0, true, true, true}, {3, true, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.pass));
        // Without a clear, quads of the pass before would still be on the display and count as
        // drawn.
        Clear();
        o->ServerDraw(k.pass);
        EXPECT_EQ(IsColor(At(-0.65f, 0), 255, 0, 0), k.left);
        EXPECT_EQ(IsColor(At(0, 0), 0, 255, 0), k.middle);
        EXPECT_EQ(IsColor(At(0.65f, 0), 0, 0, 255), k.right);
        EXPECT_TRUE(IsBlack(At(0, 0.7f)));
    }
}

TEST_F(ModelDrawTest, SortManagerDrawsTheModelAtItsWorldMatrix)
{
    SpkNNSpangleObject* o = Object(Model(ThreeKinds()));
    // Moves the quads from y = -0.3..0.3 up to 0.3..0.9, so the old centre at y = 0 has to be
    // black.
    SpkMatrixTranslateXYZ(&o->worldMatrix, 0, 0.6f, 0, nullptr);
    SpkSpangleSortManager manager(8);
    ASSERT_EQ(manager.AttachSpangle(o), 1);
    // The order is fixed: sort for the camera first, then the opaque pass, then the translucent
    // one over it.
    manager.Sort(env_->camera);
    manager.DrawOpaque(0, 1);
    manager.DrawTranslucent(0, 0);
    manager.Release();
    EXPECT_TRUE(IsColor(At(-0.65f, 0.6f), 255, 0, 0));
    EXPECT_TRUE(IsColor(At(0, 0.6f), 0, 255, 0));
    EXPECT_TRUE(IsColor(At(0.65f, 0.6f), 0, 0, 255));
    EXPECT_TRUE(IsBlack(At(-0.65f, 0)));
    EXPECT_TRUE(IsBlack(At(0, -0.5f)));
    // Drawing takes the world matrix over into drawMatrix unchanged, so exact equality holds.
    // Element 13 is the y translation.
    EXPECT_EQ(o->drawMatrix.m[13], 0.6f);
}

TEST_F(ModelDrawTest, InstancesDrawAtTheirOwnMatrices)
{
    SpkNNSpangleObject* o = Object(Model({{-0.15f, -0.15f, 0.15f, 0.15f, 0x101, 1, 1, 1}}));
    // The object keeps the pointer to this array and does not copy it, so the matrices must last
    // until the draw. The quads then cover -0.65..-0.35 and 0.35..0.65. A further draw at the
    // plain world matrix would show at the centre.
    SpMatrix at[2];
    SpkMatrixUnit(&at[0]);
    SpkMatrixUnit(&at[1]);
    at[0].m[12] = -0.5f;
    at[1].m[12] = 0.5f;
    ASSERT_EQ(o->InitMultiDrawObject(2, at), 1);
    o->ServerDraw(1);
    EXPECT_FALSE(IsBlack(At(-0.5f, 0)));
    EXPECT_FALSE(IsBlack(At(0.5f, 0)));
    EXPECT_TRUE(IsBlack(At(0, 0)));
}

TEST_F(ModelDrawTest, MaterialColourTintsTheModel)
{
    // Lit by one white light facing the quad: the diffuse colour shows.
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    // A fourth component of 0 makes this a direction and not a place. GL transforms it by the
    // modelview matrix current at the call, which is still the identity from SetUp.
    const float toward[4] = {0, 0, 1, 0};
    // Takes away the white ambient light of the fixture, which would otherwise add to the diffuse
    // part and hide the tint.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_POSITION, toward);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    SpkNNSpangleObject* o = Object(Model({{-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1}}));
    o->ServerDraw(1);
    EXPECT_TRUE(IsColor(At(0, 0), 255, 255, 255));
    o->materialColor.r = 1;
    o->materialColor.g = 0;
    o->materialColor.b = 0;
    o->materialColor.a = 1;
    o->ServerDraw(1);
    EXPECT_TRUE(IsColor(At(0, 0), 255, 255, 255));  // without the primitive flag the colour is not used
    o->primitiveFlags |= SPK_PRIM_MATERIAL_COLOR;
    Clear();
    o->ServerDraw(1);
    EXPECT_TRUE(IsColor(At(0, 0), 255, 0, 0));
    // The mask holds two bits, 0x800000 and 0x100000. Comparing with the whole mask demands both,
    // where a test for nonzero would accept one.
    EXPECT_EQ(o->drawFlagsLow & 0x900000u, 0x900000u);
    glDisable(GL_LIGHT0);
}

TEST_F(ModelDrawTest, SurfaceNumberBindsThatTextureAsTheFirst)
{
    SpkEssenceTextureBase* tex = Textures({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(SpkTexGetSurfaceNum(tex), 3u);
    EXPECT_EQ(SpkTexGetSizeW(tex, 2), 4u);
    // The quad is white, so the texel colour shows unchanged.
    nlif::Quad q = {-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1, true};
    SpkNNSpangleObject* o = Object(Model({q}));
    ASSERT_EQ(o->AttachResource(tex), 1);
    o->ServerDraw(1);
    EXPECT_TRUE(IsColor(At(0, 0), 255, 0, 0));
    o->SetTextureSurfaceNumber(2);
    Clear();
    o->ServerDraw(1);
    EXPECT_TRUE(IsColor(At(0, 0), 0, 0, 255));
    // Choosing a surface gives the object a texture list of its own, in which entry 0 names
    // surface 2 and the others stay. The essence's list is shared and must not change.
    ASSERT_NE(o->ownTexList, nullptr);
    EXPECT_EQ(o->ownTexList->entries[0].texname, tex->texList->entries[2].texname);
    EXPECT_EQ(o->ownTexList->entries[1].texname, tex->texList->entries[1].texname);
    EXPECT_EQ(o->ownTexList->entries[2].texname, tex->texList->entries[2].texname);
    // Makes the checks above mean something: if surfaces 0 and 2 had the same name, a list that
    // was never altered would pass too.
    EXPECT_EQ(tex->texList->entries[0].texname != tex->texList->entries[2].texname, true);
}

TEST_F(ModelDrawTest, HiddenUserSamplerSkipsTheObject)
{
    SpkNNSpangleObject* o = Object(Model({{-0.5f, -0.5f, 0.5f, 0.5f, 0x101, 1, 1, 1}}));
    o->SetUserSampler(NNE_USER_SAMPLER_3D2, 5);
    // The flag sits in the upper half of the 64-bit word, at bit 61, and matches the same bit in
    // drawFlagsHigh. The cast comes before the shift because shifting a 32-bit value by 32 is
    // undefined.
    env_->hideUserSamplerFlags = uint64_t(0x20000000) << 32;
    o->ServerDraw(1);
    EXPECT_TRUE(IsBlack(At(0, 0)));
    env_->hideUserSamplerFlags = uint64_t(0x10000000) << 32;  // another sampler's bit
    o->ServerDraw(1);
    EXPECT_FALSE(IsBlack(At(0, 0)));
    EXPECT_NE(o->drawFlagsHigh & 0x20000000u, 0u);
}

TEST_F(ModelDrawTest, ShadowMapDrawingTakesCastersOnly)
{
    // Shadow casters are drawn with front faces culled: both models are
    // mirrored in x so that their back faces are toward the view.
    SpkNNSpangleObject* still = Object(Model({{0.1f, -0.5f, 0.9f, 0.5f, 0x101, 1, 1, 1}}));
    SpkNNSpangleObject* animated = Object(Model({{-0.9f, -0.5f, -0.1f, 0.5f, 0x101, 1, 1, 1}}));
    still->worldMatrix.m[0] = -1.0f;
    animated->worldMatrix.m[0] = -1.0f;
    // The motion has no submotions and moves nothing. Merely having a node motion makes the object
    // a shadow caster by default.
    NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 0, nullptr};
    SpkEssenceMotion e(SPK_MOTION_KIND_NODE);
    e.motion = &motion;
    e.SetTag("NXMO");
    ASSERT_EQ(animated->AttachResource(&e), 1);
    env_->drawShadowMap = 1;
    env_->shadowDrawObjFlags = 0;  // colour writes stay on, so a cast shows
    struct Case {
        const char* name;
        uint32_t stillForce, animatedOff;
        bool stillDrawn, animatedDrawn;
    };
    const Case cases[] = {{"plain", 0, 0, false, true},
                          {"forced still object", 1, 0, true, true},
                          {"animated object with casting off", 0, 1, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Clear();
        still->shadowCastForce = k.stillForce;
        animated->shadowCastOff = k.animatedOff;
        still->ServerDraw(1);
        animated->ServerDraw(1);
        // Mirroring carries the quad at 0.1..0.9 over to -0.9..-0.1, so the still object is probed
        // at -0.5 and the animated one at 0.5.
        EXPECT_EQ(!IsBlack(At(-0.5f, 0)), k.stillDrawn);
        EXPECT_EQ(!IsBlack(At(0.5f, 0)), k.animatedDrawn);
    }
    // Polygon offset must not stay enabled after shadow drawing, or it would shift the depths of
    // later draws.
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(ModelDrawTest, MotionLinkBlendsFromThePreviousMotion)
{
    // Motion "from" holds node 0 at x = 0.5, motion "to" at x = -0.5.
    const NNS_KEY_F3 fromKeys[2] = {{0, 0.5f, 0, 0}, {10, 0.5f, 0, 0}};
    const NNS_KEY_F3 toKeys[2] = {{0, -0.5f, 0, 0}, {10, -0.5f, 0, 0}};
    // Both keys hold the same position, so the frame at which a motion is read does not matter and
    // only the choice between the motions moves the quad.
    NNS_SUBMOTION fromSub = {NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, 0, 10, 0, 10,
                             2, 0, fromKeys};
    NNS_SUBMOTION toSub = fromSub;
    toSub.keys = toKeys;
    NNS_MOTION from = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, &fromSub};
    NNS_MOTION to = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, &toSub};
    SpkEssenceMotion eFrom(SPK_MOTION_KIND_NODE);
    SpkEssenceMotion eTo(SPK_MOTION_KIND_NODE);
    eFrom.motion = &from;
    eTo.motion = &to;
    eFrom.SetTag("NXMO");
    eTo.SetTag("NXMO");
    SpkNNSpangleObject* o = Object(Model({{-0.15f, -0.15f, 0.15f, 0.15f, 0x101, 1, 1, 1}}));
    ASSERT_EQ(o->AttachResource(&eFrom), 1);
    // The order of the two calls decides the roles: attaching the second motion makes the first
    // the previous one.
    ASSERT_EQ(o->AttachResource(&eTo), 1);
    ASSERT_EQ(o->previousMotion, &from);
    struct Case {
        const char* name;
        bool link;
        float rate;
        float x;
    };
    const Case cases[] = {{"linked at rate 0: the previous motion", true, 0.0f, 0.5f},
                          {"linked at rate 1: the new motion", true, 1.0f, -0.5f},
                          {"not linked: the new motion", false, 0.0f, -0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        o->primitiveFlags = k.link ? int(SPK_PRIM_MOTION_LINK) : 0;
        // Frame 0 of the previous motion is used, and the rate weighs the two: 0 leaves the quad
        // at 0.5 and 1 puts it at -0.5. Without the link flag the rate has no effect.
        o->SetMotionLinkFrame(0, k.rate);
        Clear();
        o->ServerDraw(1);
        EXPECT_FALSE(IsBlack(At(k.x, 0)));
        EXPECT_TRUE(IsBlack(At(-k.x, 0)));
        // A blend stuck halfway would put the quad at x = 0, so the centre is checked as well.
        EXPECT_TRUE(IsBlack(At(0, 0)));
    }
}

// The standard shader, read from the data tree, is built on attach only in
// build-shader mode 0 and only when the transfer data holds it.
TEST_F(ModelDrawTest, BuildShaderModeOneBuildsNothingOnAttach)
{
    NNS_SHADER_CONFIG config;
    nnSetUpShaderConfigBasicGL(&config);
    std::vector<uint32_t> table(size_t(nnCalcShaderManageBufferSizeGL(64)) / 4, 0);
    nnConfigureShaderGL(&config, table.data(), 64);
    // With no shader configured the last comparison could pass as 0 == 0.
    ASSERT_GT(nngShaderCurrentNum, 0);
    std::string vert;
    std::string frag;
    const std::string dir = testenv::sourceDir() + "/fs/shader/";
    ASSERT_TRUE(testenv::readFile(dir + "nnstdshader.vert", &vert));
    ASSERT_TRUE(testenv::readFile(dir + "nnstdshader.frag", &frag));
    std::vector<char> work(size_t(nnCalcBuildShaderWorkBufferSizeGL(int(vert.size()), int(frag.size()))));
    // Three addresses and two lengths. The record only points to the work buffer and the sources,
    // so these have to live until the shaders are built.
    const uint32_t record[5] = {uint32_t(uintptr_t(work.data())), uint32_t(uintptr_t(vert.data())),
                                uint32_t(uintptr_t(frag.data())), uint32_t(vert.size()), uint32_t(frag.size())};
    _spkTransferInit();
    SpkTransferAttachData(record, SPK_STD_SHADER_DATA_NAME, sizeof(record), 0);
    // The shader data is already on offer here, so it is the mode alone that keeps anything from
    // being built.
    SpkSetBuildShaderSynchMode(1);
    ASSERT_NE(Model(ThreeKinds()), nullptr);
    EXPECT_EQ(nngBuildShaderCurrentNum, 0);
    SpkSetBuildShaderSynchMode(0);
    ASSERT_NE(Model(ThreeKinds()), nullptr);
    EXPECT_EQ(nngBuildShaderCurrentNum, nngShaderCurrentNum);
    _spkTransferExit();
    nnReleaseShaderGL();
    nnaReleaseShaderSource();
    nnConfigureShaderGL(&config, nullptr, 0);  // the table goes with this test
}

}  // namespace
