/*
 * Exercises the scene kit's buffers, the start-up and shut-down of the kit, and drawing with the
 * standard shaders, all against a live GL context. The fixture adds a frame target and a plain GL
 * state to the heap and shader device its base sets up. Buffer cases create from text, read the
 * result back through the buffer manager and GL, then compare heap status before and after.
 * Drawing cases must load the standard shaders first, because the quad helper registers a profile
 * and builds it from sources already loaded. Matrices, fog and the current program are GL state,
 * so a case that changes them matters to the next draw.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/shader_flag_tbl.h"
#include "game/app/startup.h"
#include "game/app/std_shader.h"
#include "graphics/kf_varn/kf_context.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/Light/nnlight.h"
#include "model/Math/Math/nnmath.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"
#include "spangle/cellsprite/cs_spangle.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "tests/game/game_gl_context.h"
#include "tests/game/std_shader_fixture.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nnframe_fixture.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

using stdshadertest::sameStatus;

constexpr int kSize = gametest::kGlContextSize;

// One buffer of the buffer manager; compared without its texture name.
struct Buffer {
    // Index in the buffer manager; buffers() scans upwards from 0, so result lists are ordered by
    // it.
    int number;
    // In the definition texts #texture gives 1, #render_texture gives 2 and #framebuffer gives 3.
    unsigned kind;
    GLint width, height;
    // GL name, kept so that a test can ask glIsTexture about it after the buffer manager has
    // dropped the buffer.
    GLuint texture;
};

// GL picks texture names at run time, so expected lists write 0 there: {0, 1, 200, 100, 0} equals
// a made buffer with any name. Comparing two vectors uses this operator for each element, after
// their lengths have matched.
bool operator==(const Buffer& a, const Buffer& b) {
    return a.number == b.number && a.kind == b.kind && a.width == b.width && a.height == b.height;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Buffer; otherwise a failed comparison would print raw bytes.
void PrintTo(const Buffer& b, std::ostream* os) {
    *os << "{number " << b.number << ", kind " << b.kind << ", " << b.width << " x " << b.height << "}";
}

// Adds the GL side to the shared heap and file server set-up. Its own members go up after the base
// and come down before it, since the base deletes the heap last.
class StdShaderDisplayTest : public stdshadertest::StdShaderTestBase {
protected:
    void SetUp() override {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        StdShaderTestBase::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp, so without this check
        // the set-up would carry on without a heap or shader folder.
        if (HasFatalFailure()) {
            return;
        }
        frame_ = std::make_unique<nntest::FrameTarget>(kSize, kSize);
        ASSERT_TRUE(frame_->ok());
        NNS_SCREEN_CONFIG screen = {kSize, kSize};
        nnConfigureSystemGL(&screen);
        // With both matrices at identity, vertex positions are normalised device coordinates: a
        // quad from -0.5 to 0.5 covers the middle half of the frame each way. Cases that need
        // perspective load their own projection.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        nnInitLight();
        nnSetLightMatrix(nullptr);
        nnPutLightSettings();
        // Opaque black is what the pixel checks outside a quad expect to read back.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        // Has to come before the base's TearDown, which ends the kit and deletes the global heap;
        // a case that stopped at a failed ASSERT may still hold buffers here.
        DeleteBufferResorce();
        // GL only marks a program for deletion while it is current, so it is put aside before the
        // base releases the shaders.
        glUseProgramObjectARB(0);
        frame_.reset();
        StdShaderTestBase::TearDown();
    }

    // Every texture buffer (kinds 1 to 3) the buffer manager holds, with its texture's size.
    static std::vector<Buffer> buffers() {
        std::vector<Buffer> out;
        for (int n = 0; n < BUFFER_NUMBER_NUM; n++) {
            unsigned kind = 0;
            const auto* list = static_cast<const NNS_TEXLIST*>(SpkBufferManagerGetData(n, &kind));
            // The kind is tested before the pointer is used as a texture list: an entry of another
            // kind, such as the int registered with kind 4 further down, points to something else
            // entirely.
            if (list == nullptr || kind < 1 || kind > 3) {
                continue;
            }
            EXPECT_EQ(list->count, 1) << "buffer " << n;
            Buffer b = {n, kind, 0, 0, list->entries[0].texname};
            // The size queries below read whatever texture is bound, so each one is bound first;
            // the last one stays bound on return.
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &b.width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &b.height);
            out.push_back(b);
        }
        return out;
    }

    // An emissive red quad whose shader profile is registered and built
    // from the standard shaders; null (with a failure) when that fails.
    static NNS_OBJECT* redQuadWithItsProgram(nntest::ModelBuilder& b, const nntest::QuadVertex (&q)[4]) {
        b.addMaterial(1, 0, 0, 1);
        b.addGLQuad(q);
        b.addSubObject(0x101, {{0, 0, 0, 0}});
        NNS_OBJECT* object = b.object(1);
        // The profile is derived from the material and vertex list that the first mesh set names,
        // with the same shader flag drawWithShader passes, so that the draw asks for the program
        // built here.
        const NNS_MESHSET& ms = object->subobjs[0].meshsets[0];
        NNS_SHADER_PROFILE p;
        EXPECT_EQ(nnSetupShaderProfile(&p, &object->materials[ms.material_index], &object->vtxlists[ms.vtxlist_index],
                                       uint32_t(NNE_DRAWOBJ_FLAG_SHADER), uint32_t(NNE_DRAWOBJ_FLAG_SHADER >> 32)),
                  0);
        // The order matters: the profile must be registered before the build can see it, and the
        // count of unbuilt profiles means something only after the build. A failure at one step
        // skips the rest.
        const bool built = nnRegistShaderProfileGL(&p) >= 0 && HyNnBuildStandardShader() >= 0 &&
                           nnGetUnbuildShaderProfileNumberGL() == 0;
        EXPECT_TRUE(built) << "the quad's profile was registered and built";
        return built ? object : nullptr;
    }

    // Draws an object with unit node matrices through the shader path.
    static void drawWithShader(NNS_OBJECT* object) {
        // Unit matrices leave the quad where its vertices put it, so tests can work out pixel
        // positions from the vertex coordinates and the projection alone.
        NNS_MTX44 palette[4];
        for (NNS_MTX44& m : palette) {
            nnMakeUnitMatrix(&m);
        }
        nnDrawObject(object, palette, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_SHADER);
    }

    // Held by pointer because it can be made only once SetUp has confirmed the context, and must
    // be gone before the base is torn down.
    std::unique_ptr<nntest::FrameTarget> frame_;
};

TEST_F(StdShaderDisplayTest, BuiltInTextMakesTheSpriteAndRenderBuffersAsLinearRepeatTextures) {
    startKit();
    CreateBufferFromFile(200, 100, 640, 480);
    const std::vector<Buffer> made = buffers();
    // The first size pair goes to buffer 0 and the second to buffer 1, both of kind 1. This is an
    // ASSERT because the code below indexes made[0] and made[1].
    ASSERT_EQ(made, (std::vector<Buffer>{{0, 1, 200, 100, 0}, {1, 1, 640, 480, 0}}));
    for (const Buffer& b : made) {
        SCOPED_TRACE(b.number);
        EXPECT_TRUE(glIsTexture(b.texture));
        glBindTexture(GL_TEXTURE_2D, b.texture);
        const GLenum params[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
        const GLint want[] = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
        for (int i = 0; i < 4; i++) {
            GLint v = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, params[i], &v);
            EXPECT_EQ(v, want[i]) << i;
        }
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_RGBA);
    }
    EXPECT_NE(made[0].texture, made[1].texture);
    EXPECT_NE(printed().find("Buffer::Create Texture\n"), std::string::npos);
    // Checked last, so an error raised by the queries above would show as well as one from
    // creating the buffers.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(StdShaderDisplayTest, DefinitionTextsMakeTheBuffersTheirKeywordsDescribe) {
    // Sprite 640 x 200, render 1000 x 480 unless a case says otherwise.
    const struct {
        const char* name;
        // A block takes effect at its #end. Kind, number and sizes then stay for the next block of
        // the same text: after number 7 at 16 x 8, number 9 gives no size and still becomes 16 x
        // 8. The last #end of that case names 9 again and adds nothing.
        const char* text;
        // A % size is a fraction of the render size: 0.5 of 1000 is 500 and 0.25 of 480 is 120. An
        // & size is a fraction of the sprite size: 0.5 of 640 is 320 and 1.0 of 200 is 200. A size
        // not given starts at 256.
        std::vector<Buffer> want;
    } cases[] = {
        {"render fraction", "#texture = \"2\"\nsize_w = \"%0.5\"\nsize_h = \"%0.25\"\n#end\n",
         {{2, 1, 500, 120, 0}}},
        {"sprite fraction", "#render_texture = \"3\"\nsize_w = \"&0.5\"\nsize_h = \"&1.0\"\n#end\n",
         {{3, 2, 320, 200, 0}}},
        {"plain sizes, defaults 256", "#framebuffer = \"4\"\nsize_w = \"300\"\n#end\n", {{4, 3, 300, 256, 0}}},
        {"shader block", "#shader = \"5\"\nvertex = \"a.vert\"\nflagment = \"a.frag\"\n#end\n", {}},
        {"block without #end", "#texture = \"6\"\nsize_w = \"64\"\nsize_h = \"64\"\n", {}},
        {"end before any kind", "size_w = \"64\"\n#end\n", {}},
        {"kind and number carry over",
         "#texture = \"7\"\nsize_w = \"16\"\nsize_h = \"8\"\n#end\n#render_texture = \"9\"\n#end\n"
         "size_w = \"32\"\n#end\n",
         {{7, 1, 16, 8, 0}, {9, 2, 16, 8, 0}}},
        {"lines without a keyword are skipped",
         " #texture = \"1\"\n#texture = \"10\"\nwidth = \"99\"\n  size_w = \"99\"\nname = \"x\"\n"
         "color_format = \"RGBA\"\ndepth_format = \"D24\"\npixel = \"p\"\nfx = \"f\"\n#end\n",
         {{10, 1, 256, 256, 0}}},
        {"reading stops at ~", "#texture = \"11\"\n#end\n~ end\n#texture = \"12\"\n#end\n", {{11, 1, 256, 256, 0}}},
        {"number outside 0..255", "#texture = \"256\"\n#end\n#texture = \"-1\"\n#end\n", {}},
    };
    startKit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result counts the buffers made, so a text that defines none gives 0 rather than a
        // negative error.
        const int made = CreateBufferFromText(c.text, 640, 200, 1000, 480);
        EXPECT_EQ(made, int(c.want.size()));
        EXPECT_EQ(buffers(), c.want);
        // The kit runs on through all cases, so leftovers would appear in the next case's list.
        // Sizes do not carry over between calls: the case after the 16 x 8 one is back at 256.
        DeleteBufferResorce();
    }
}

TEST_F(StdShaderDisplayTest, ASecondBlockUnderTheSameNumberIsRefusedWithoutLeakingItsTexture) {
    startKit();
    // Taken once the kit is running, so that only the buffers' own allocations can make a
    // difference later.
    const IzHeapStatus before = heapStatus();
    // The first #end makes number 5 at 32 x 16. The second still carries kind 3 and number 5, now
    // with width 8, and is turned down, so the count is 1 and the first size stands.
    EXPECT_EQ(CreateBufferFromText("#framebuffer = \"5\"\nsize_w = \"32\"\nsize_h = \"16\"\n#end\nsize_w = \"8\"\n#end\n",
                                   640, 480, 640, 480),
              1);
    EXPECT_EQ(buffers(), (std::vector<Buffer>{{5, 3, 32, 16, 0}}));
    EXPECT_NE(printed().find("buffer number 5 is already registered"), std::string::npos) << printed();
    // Fetched before the delete, because afterwards the buffer manager can no longer give the
    // name.
    const GLuint kept = buffers()[0].texture;
    DeleteBufferResorce();
    EXPECT_FALSE(glIsTexture(kept));
    EXPECT_TRUE(sameStatus(heapStatus(), before));
}

TEST_F(StdShaderDisplayTest, DeleteBufferResorceLeavesNoTextureAndCanRunTwice) {
    startKit();
    const IzHeapStatus before = heapStatus();
    CreateBufferFromFile(640, 480, 640, 480);
    // Numbers 200 and 255 join the two from the built-in text, 255 being the highest that a
    // definition may use. That makes the four buffers expected below.
    ASSERT_EQ(CreateBufferFromText("#render_texture = \"200\"\n#end\n#framebuffer = \"255\"\n#end\n", 8, 8, 8, 8), 2);
    // Something else registered under a number of the range, of no texture kind.
    static const int foreign = 42;
    // Kind 4 lies outside 1 to 3, so both buffers() and the delete must pass over it.
    SpkBufferManagerAttach(&foreign, 100, 4);
    ASSERT_EQ(SpkBufferManagerGetData(100, nullptr), &foreign);
    const std::vector<Buffer> made = buffers();
    ASSERT_EQ(made.size(), 4u);
    DeleteBufferResorce();
    for (const Buffer& b : made) {
        EXPECT_FALSE(glIsTexture(b.texture)) << "buffer " << b.number;
        EXPECT_EQ(SpkBufferManagerGetData(b.number, nullptr), nullptr);
    }
    EXPECT_EQ(SpkBufferManagerGetData(100, nullptr), &foreign) << "other kinds are left alone";
    // The delete left this entry in place, so the test takes it out itself before comparing the
    // heap.
    SpkBufferManagerDetach(100);
    EXPECT_TRUE(sameStatus(heapStatus(), before));
    DeleteBufferResorce();
    EXPECT_TRUE(sameStatus(heapStatus(), before));
}

TEST_F(StdShaderDisplayTest, AcvMgrStartsTheKitAndEveryMomentumModuleAndExitRestoresTheHeap) {
    // Start-up chooses the game's size before it starts the kit.
    const uint32_t savedWidth = GameScreenWidth;
    SetInitialResolution(0, nullptr);
    const IzHeapStatus before = heapStatus();
    ASSERT_EQ(AcvMgrInit(), 1);
    ASSERT_NE(g_AcvMgr, nullptr);
    AckMomServer* server = g_AcvMgr->pMomServer;
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(_ackGetDefaultMomentumServer(), server);
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 1);
    // At least, not equal, because a heap block may be larger than the size asked for.
    EXPECT_GE(IzHeapGetBlockSize(gpDivedarudBuff, 0), DIVEDARUD_BUFF_SIZE);

    int modules = 0;
    // Each family is a function that returns its table of entries with a count. Walking the tables
    // means a module added to one of these families is checked without touching the test.
    for (auto family : {AcmTranslateModules, AcmRotateModules, AcmScaleModules, AcmSendParamModules,
                        AcmMaterialColorModules, AcmCameraTurnUvTimeModules, AcmTextureModules, AcmPlacementModules,
                        AcmSceneModules, AcmModelMotionModules, AcmParticleModules, AcmTrailModules,
                        AcmRibbonModules, AcmScreenModules}) {
        const AcmModuleFamily f = family();
        for (unsigned i = 0; i < f.count; i++) {
            const unsigned id = f.entries[i].id();
            EXPECT_NE(server->_GetMomentumSetup(id), nullptr) << "module " << id;
            modules++;
        }
    }
    // Guards against empty families, with which the loop above would pass without checking
    // anything.
    EXPECT_GT(modules, 0);
    EXPECT_EQ(AcmRegisterGameModules(server), 0) << "every module is registered already";
    // An id that no module uses gives null, which shows that the non-null results above do tell
    // registered modules from others.
    EXPECT_EQ(server->_GetMomentumSetup(0x7FFFFFF0u), nullptr);

    ASSERT_NE(gpEssenceServer, nullptr);
    ASSERT_NE(gpSpangleServer, nullptr);
    EXPECT_EQ(gpEssenceServer->_GetEssenceSetup(essenceCS_GetMatchingID()), &SetUpNNCellSpriteInstance);
    // Looked up by the class's own id and by the kind constant, so the two drifting apart would be
    // noticed.
    EXPECT_EQ(gpSpangleServer->_GetSpangleSetup(SpangleCellSprite::GetId()), &SpangleCellSprite::SetUp);
    EXPECT_EQ(gpSpangleServer->_GetSpangleSetup(SPANGLE_KIND_CELL_SPRITE), &SpangleCellSprite::SetUp);

    const std::vector<Buffer> made = buffers();
    // Sprite and render size are both the 640 x 480 chosen before the start, hence two equal
    // buffers.
    EXPECT_EQ(made, (std::vector<Buffer>{{0, 1, 640, 480, 0}, {1, 1, 640, 480, 0}}));
    EXPECT_NE(printed().find("bufferini 640, 480 : 640, 480 "), std::string::npos) << printed();

    AcvMgrExit();
    EXPECT_EQ(g_AcvMgr, nullptr);
    EXPECT_EQ(gpDivedarudBuff, nullptr);
    EXPECT_EQ(gpEssenceServer, nullptr);
    EXPECT_EQ(gpSpangleServer, nullptr);
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 0);
    EXPECT_EQ(_ackGetDefaultMomentumServer(), nullptr);
    for (const Buffer& b : made) {
        EXPECT_FALSE(glIsTexture(b.texture));
    }
    EXPECT_TRUE(sameStatus(heapStatus(), before));

    // A second start after the exit works the same.
    ASSERT_EQ(AcvMgrInit(), 1);
    EXPECT_EQ(_ackGetDefaultMomentumServer(), g_AcvMgr->pMomServer);
    AcvMgrExit();
    EXPECT_TRUE(sameStatus(heapStatus(), before));
    GameScreenWidth = savedWidth;
}

TEST_F(StdShaderDisplayTest, AcvMgrInitWithoutRoomForTheKitFailsCleanly) {
    // Most of the heap taken: the 32 MB block cannot be had.
    void* hog = IzHeapAlloc(40u << 20, 0);
    ASSERT_NE(hog, nullptr);
    // The snapshot includes the 40 MB block, so that block is freed only after the comparison.
    const IzHeapStatus before = heapStatus();
    EXPECT_EQ(AcvMgrInit(), 0);
    EXPECT_EQ(g_AcvMgr, nullptr);
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 0);
    EXPECT_NE(printed().find("InitDivedarud: no memory"), std::string::npos);
    EXPECT_TRUE(sameStatus(heapStatus(), before));
    IzHeapFree(hog, 0);
}

// Start-up order: the kit first, then the standard shaders.
TEST_F(StdShaderDisplayTest, StandardShaderPairBuildsAndAModelDrawnWithItRenders) {
    ASSERT_EQ(AcvMgrInit(), 1);
    // The kit must be up for the sources to reach its transfer data, which is checked below. The
    // later cases call this without a kit and still get 1.
    ASSERT_EQ(NNInitStandardShader(), 1);
    const std::string vertex = fileText(STD_SHADER_VERTEX_FILE), fragment = fileText(STD_SHADER_FRAGMENT_FILE);
    // The fragment size is searched for from this position on, which also checks that the vertex
    // line was printed first.
    const size_t vertexSize = printed().find("STDSHADER SIZE " + std::to_string(vertex.size()) + "\n");
    EXPECT_NE(vertexSize, std::string::npos) << printed();
    EXPECT_NE(printed().find("STDSHADER SIZE " + std::to_string(fragment.size()) + "\n", vertexSize),
              std::string::npos);

    EXPECT_EQ(HyNnGetBuildShaderSynchMode(), 1u);
    EXPECT_EQ(HyNnGetUsePreCompiledShader(), 0u) << "the external compiler path stays off";
    EXPECT_EQ(HyNnGetBuildShaderCgc(), 0u);
    EXPECT_STREQ(HyNnGetCgcFileName(0), "../fs/shader");
    EXPECT_STREQ(HyNnGetCgcFileName(1), "../fs/compiled");
    EXPECT_EQ(HyNnGetShaderFlagTable(), zelkDefaultDrawObjShaderFlagTbl);
    EXPECT_EQ(SpkGetShaderRegistDrawObj(), ShaderFlagTbl_STANDARD);
    // Two counts of 2, one at bit 16 and one at bit 18: 0x20000 + 0x80000 = 0xA0000.
    EXPECT_EQ(HyNnGetShaderFragmentLightFlag(), 0xA0000ull) << "two parallel and two point lights";
    EXPECT_EQ(nngShaderNameAutoRegist, 1);
    NNS_SHADER_CONFIG want;
    StdShaderSetUpConfig(&want);
    EXPECT_EQ(std::memcmp(&nngShaderConfig, &want, sizeof(want)), 0);
    EXPECT_EQ(nngShaderMaxNum, int(STD_SHADER_PROFILE_CAPACITY));
    // The initial list is only made ready at this point; none of its rows has been stepped through
    // yet.
    EXPECT_EQ(_initialShaderBuildWork.next, 0);
    EXPECT_EQ(_initialShaderBuildWork.rowsPerStep, 44);
    EXPECT_EQ(nnGetUnbuildShaderProfileNumberGL(), 0) << "the default profiles were built";
    EXPECT_NE(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);
    const float uniforms[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 4}};
    for (int u = 0; u < 2; u++) {
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(nngUserUniform[u + 1][i], uniforms[u][i]) << u + 1;
        }
    }

    // A lit red quad whose profile is built from the pair.
    nntest::ModelBuilder b;
    nntest::QuadVertex q[4];
    nntest::makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
    NNS_OBJECT* object = redQuadWithItsProgram(b, q);
    ASSERT_NE(object, nullptr);
    drawWithShader(object);
    // The program is still current after the draw; a fixed-function draw would leave 0 here.
    EXPECT_NE(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u) << "drawn with a built program";
    const nntest::Rgba centre = frame_->ndcPixel(0, 0), corner = frame_->ndcPixel(-0.9f, -0.9f);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 40);
    EXPECT_LT(corner.r + corner.g + corner.b, 10) << "outside the quad stays black";
}

// Building the whole list takes about a minute under emulation; rows spread
// over it, covering every variant axis, must each link a program.
TEST_F(StdShaderDisplayTest, RowsAcrossTheInitialListBuildIntoPrograms) {
    ASSERT_EQ(NNInitStandardShader(), 1);
    std::vector<int> rows;
    // With 899 rows this takes 0, 43, 86 and so on up to 860, which is 21 rows. The last row, 898,
    // is not a multiple of 43 and is added separately.
    for (int r = 0; r < INITIAL_SHADER_LIST_NUM; r += 43) {
        rows.push_back(r);
    }
    rows.push_back(INITIAL_SHADER_LIST_NUM - 1);
    for (int r : rows) {
        const auto& w = initialShaderListTable[size_t(r)];
        ASSERT_GE(nnRegistShaderNameGL(w[0], w[1], w[2], w[3]), 0);
    }
    // One call builds everything registered so far, so all rows are registered first.
    ASSERT_GE(HyNnBuildStandardShader(), 0) << printed();
    EXPECT_EQ(nnGetUnbuildShaderProfileNumberGL(), 0);
    for (int r : rows) {
        const auto& w = initialShaderListTable[size_t(r)];
        const NNS_SHADER_MANAGER* e = nnSearchShaderManager(w[0], w[1], w[2], w[3]);
        ASSERT_NE(e, nullptr) << "row " << r;
        EXPECT_EQ(e->kind, NNE_SHADER_KIND_GLSL) << "row " << r;
        EXPECT_TRUE(glIsProgram(e->program)) << "row " << r;
    }
}

// The draw attribute's fog (near and far distance, an amount at each) reaches
// models drawn with the standard shaders as the linear fog between the two
// distances, whatever scale the amounts are given in: the last boss's climb
// fogs black from 100 to 5000 with amounts 0 and 100, and its climbers 250
// away keep nearly all their colour.
TEST_F(StdShaderDisplayTest, AttributeFogFadesModelsLinearlyBetweenItsNearAndFarDistance) {
    ASSERT_EQ(NNInitStandardShader(), 1);
    struct Case {
        float distance, farAmount;
        // The kept share is (5000 - distance) / 4900, times 255. At 250 that is about 247, at 2550
        // about 127 and at 4900 about 5; the bounds leave some room around these.
        int redLow, redHigh;  // the red an emissive red quad keeps there
    } cases[] = {
        {250.0f, 100.0f, 240, 255}, {250.0f, 1.0f, 240, 255},  // (5000 - 250) / 4900 of it
        {2550.0f, 100.0f, 115, 140},                           // half way: half of it
        {4900.0f, 100.0f, 0, 12},                              // near the far distance: little
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.farAmount);
        nntest::ModelBuilder b;
        nntest::QuadVertex q[4];
        // The frustum reaches 1 sideways at depth 1, so at depth d it reaches d. Half of that
        // makes the quad cover the same middle part of the frame at every distance.
        const float h = c.distance / 2.0f;
        nntest::makeQuad(q, -h, -h, h, h, -c.distance);
        NNS_OBJECT* object = redQuadWithItsProgram(b, q);
        ASSERT_NE(object, nullptr);
        KfSetFogEnable();
        KfSetFogColorRGB(0, 0, 0);
        KfSetFogParam(100.0f, 5000.0f, 0.0f, c.farAmount);
        KfSendContextSystemFog();
        glMatrixMode(GL_PROJECTION);
        // glFrustum multiplies the current matrix, so without this reset the projections of
        // successive cases would pile up.
        glLoadIdentity();
        glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 10000.0);
        glMatrixMode(GL_MODELVIEW);
        // Depth is cleared too, since each case draws at the same or a greater distance and could
        // otherwise be hidden behind the quad before it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawWithShader(object);
        ASSERT_NE(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u) << "drawn with a built program";
        const nntest::Rgba centre = frame_->ndcPixel(0, 0);
        EXPECT_GE(centre.r, c.redLow);
        EXPECT_LE(centre.r, c.redHigh);
        EXPECT_LT(centre.g + centre.b, 10) << "the fog is black";
    }
    // The fixture's set-up does not touch fog, so it is switched off here for the cases that
    // follow.
    KfSetFogDisable();
    KfSendContextSystemFog();
}

}  // namespace
