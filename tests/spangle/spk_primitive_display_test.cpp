// The kit's primitive drawing and primitive spangles on the test display,
// checked by reading back a few pixels: textures, placement, particle
// corners, blending, depth attributes, the state filters and the layers in
// which nothing but line strips is drawn.
#include <gtest/gtest.h>

// Has to come before the GL headers, because glext.h declares its function prototypes only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/common/gl_context.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// Side of the square window. With unit matrices a coordinate c from -1 to 1 lands at window
// position (c + 1) * 32, which is how the expected pixels below are worked out.
const int SIZE = 64;
// Vertex colours are written with red in the top byte and alpha in the lowest, texels with alpha
// on top. White reads the same in both orders.
const uint32_t WHITE = 0xFFFFFFFFu;

struct Rgb {
    int r, g, b;
};

// A view-space square of half size h at the origin, in strip order.
std::vector<_spkPrimitivePolygon> square(float h, uint32_t color, float z = 0.0f)
{
    // Top left, bottom left, top right, bottom right. The texture's u runs left to right and v
    // runs from the top edge down.
    return {{-h, h, z, color, 0, 0}, {-h, -h, z, color, 0, 1}, {h, h, z, color, 1, 0}, {h, -h, z, color, 1, 1}};
}

// Fixture with a GL context, a frame buffer to draw into, a current SpkEnv and a white texture.
// The tests share its draw helpers, which run the kit's calls in their required order, and read
// the result back by pixel or depth.
class KitPrimitiveGL : public KitHeapTest {
protected:
    KitPrimitiveGL() : KitHeapTest(128 * 1024, false) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        // Drawn into a frame buffer object: the pbuffer itself is never drawn to.
        frame_ = std::make_unique<nntest::FrameTarget>(SIZE, SIZE);
        ASSERT_TRUE(frame_->ok());
        // The model library gets a 64 x 64 screen while the environment below gets 640 x 480.
        // Textured 2D drawing measures in the environment's pixels and untextured 2D drawing in
        // the model library's, so the tests use different coordinates for the two.
        NNS_SCREEN_CONFIG config = {SIZE, SIZE};
        nnConfigureSystemGL(&config);
        nnMakeUnitMatrix(&nngProjectionMatrix);
        env_ = new SpkEnv(-1, 0);
        ASSERT_NE(env_, nullptr);
        env_->screenWidth = 640;
        env_->screenHeight = 480;
        savedEnv_ = _gpCurrentEnv;
        _gpCurrentEnv = env_;
        // The kit skips settings equal to the ones it remembers. Forgetting them here makes the
        // first texture and blend of each test really reach the model library, whatever the
        // previous test selected.
        SpkPrimitiveCleanup();
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A white texel leaves the vertex colour unchanged, so tests using this texture can reason
        // about the vertex colour alone. It needs the GL context, hence its place at the end of
        // the setup.
        white_ = MakeTexture([](unsigned, unsigned) { return 0xFFFFFFFFu; });
        ASSERT_NE(white_, nullptr);
    }
    void TearDown() override
    {
        // Runs in the reverse order of the setup: the remembered texture is forgotten before the
        // essences are destroyed, and these go while the GL context still exists. white_ points
        // into textures_ and is not valid after the clear.
        SpkPrimitiveCleanup();
        textures_.clear();
        _gpCurrentEnv = savedEnv_;
        delete env_;
        // Collects GL errors left by the test body as well as by the releases above.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        frame_.reset();
        KitHeapTest::TearDown();
    }

    void Clear(float r, float g, float b, float depth)
    {
        // glClear obeys the write masks, so they are opened first. Otherwise a draw that had left
        // depth writes off would make the depth clear do nothing.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r, g, b, 1.0f);
        glClearDepth(depth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A 4 x 4 texture essence whose texels (A8R8G8B8 words) come from texel(x, y).
    template <typename F>
    SpkEssenceTextureBase* MakeTexture(F texel)
    {
        textest::DdsFile file = textest::writeDds(textest::rgbaLayout(4, 4, 1));
        for (unsigned y = 0; y < 4; y++) {
            for (unsigned x = 0; x < 4; x++) {
                // The texels follow the 128 bytes of DDS magic and header, row by row at 4 bytes
                // each. Texel (1, 2) goes to 128 + 4 * (4 * 2 + 1) = 164.
                textest::putWord(file.bytes, 128 + 4 * (4 * y + x), texel(x, y));
            }
        }
        auto held = std::make_unique<Held>();
        // The chunk is a zeroed header with the tag at 0, the data size at 4 and the data offset
        // at 8, followed by the DDS file at exactly that offset. The chunk pointer is taken only
        // after the append, because growing the vector may move its storage.
        held->chunk.assign(SPK_CHUNK_BASE_HEADER_SIZE, 0);
        std::memcpy(held->chunk.data(), "DDS ", 4);
        textest::putWord(held->chunk, 4, uint32_t(file.bytes.size()));
        textest::putWord(held->chunk, 8, SPK_CHUNK_BASE_HEADER_SIZE);
        textest::append(held->chunk, file.bytes);
        SpChunk* chunk = reinterpret_cast<SpChunk*>(held->chunk.data());
        held->essence.reset(static_cast<SpkEssenceTextureBase*>(SetUpNNTextureDDSInstance(chunk)));
        // On failure the Held object goes out of scope and takes chunk and essence with it;
        // callers test for null.
        if (!held->essence || held->essence->AttachChunkData(chunk) != 1) {
            return nullptr;
        }
        // Nearest texels: the emulated software renderer's linear filtering
        // with repeat is unreliable, and filtering is not what these tests check.
        glBindTexture(GL_TEXTURE_2D, held->essence->texList->entries[0].texname);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The vector holds pointers, so a returned essence keeps its address when more textures
        // are added. It stays owned by the fixture until TearDown.
        textures_.push_back(std::move(held));
        return textures_.back()->essence.get();
    }

    // Pixel in GL window coordinates (origin bottom left).
    Rgb Pixel(int x, int y)
    {
        const nntest::Rgba p = frame_->pixel(x, y);
        return {p.r, p.g, p.b};
    }
    bool Lit(int x, int y)
    {
        // One non-zero channel is enough, so this tells drawn from undrawn only over a black clear
        // colour.
        const Rgb p = Pixel(x, y);
        return p.r + p.g + p.b > 0;
    }
    float Depth(int x, int y)
    {
        // Starts outside the depth range of 0 to 1, so a read that delivers nothing cannot look
        // like a real depth.
        float d = -1.0f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }

    // Type, texture and blend are set before the begin, which takes the attributes, and the end
    // closes the group. The vertices are a copy of the caller's, and a null world means that no
    // world matrix is applied.
    void DrawStrip(SpkEssenceBase* texture, std::vector<_spkPrimitivePolygon> v, SpMatrix* world,
                   unsigned attributes = 0, unsigned blend = SPK_PRIM_BLEND_ALPHA)
    {
        SpkPrimitiveSetType(SPK_PRIM_TYPE_TEX_3D);
        SpkPrimitiveSetUpTexture(texture, 0, -1, -1);
        SpkPrimitiveSetUpBlendMode(blend);
        SpkPrimitiveBegin(attributes);
        SpkPrimitiveDrawPolygonStrip(v.data(), unsigned(v.size()), world);
        SpkPrimitiveEnd();
    }

    // Same call order as DrawStrip, with the white texture, no attributes and no world matrix. The
    // particle is a by-value copy whose address stays good for the whole call.
    void DrawParticle(_spkPrimitiveParticle p, unsigned blend)
    {
        SpkPrimitiveSetType(SPK_PRIM_TYPE_PARTICLE);
        SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
        SpkPrimitiveSetUpBlendMode(blend);
        SpkPrimitiveBegin(0);
        SpkPrimitiveDrawParticle(&p, 1, nullptr);
        SpkPrimitiveEnd();
    }

    // Keeps a chunk alive for as long as the essence set up from it. Members are destroyed in
    // reverse order, so the essence goes before its chunk.
    struct Held {
        std::vector<uint8_t> chunk;
        std::unique_ptr<SpkEssenceTextureBase> essence;
    };

    // Declared before the other members, so it is constructed first and destroyed after the
    // objects that own GL names.
    testenv::GLContext gl_{SIZE, SIZE};
    std::unique_ptr<nntest::FrameTarget> frame_;
    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
    std::vector<std::unique_ptr<Held>> textures_;
    SpkEssenceTextureBase* white_ = nullptr;
};

// A particle centred on the origin and showing its texture from (0, 0) to (1, 1). Rotation counts
// 65536 to a full turn, so 16384 is a quarter turn.
_spkPrimitiveParticle particle(float w, float h, int rotation, uint32_t color)
{
    return {0, 0, 0, color, w, h, 0, 0, 1, 1, rotation, 0};
}

SpMatrix translation(float x, float y, float z)
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    // The translation sits in elements 12 to 14, the column-major layout OpenGL uses.
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

TEST_F(KitPrimitiveGL, TexturedStripShowsItsTextureThroughViewAndWorld)
{
    // Left half red, right half blue.
    SpkEssenceTextureBase* tex = MakeTexture([](unsigned x, unsigned) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
    ASSERT_NE(tex, nullptr);
    Clear(0, 0, 0, 1);
    // View and world move along different axes, so a matrix that is dropped can be told from the
    // other by the pixels that light up.
    SpMatrix view = translation(0.25f, 0.0f, 0.0f);
    env_->SetCurrentMatrix(&view);
    SpMatrix world = translation(0.0f, -0.25f, 0.0f);
    DrawStrip(tex, square(0.5f, WHITE), &world);
    // The square covers x -0.25 .. 0.75 and y -0.75 .. 0.25: window x 24 .. 56, y 8 .. 40.
    const Rgb left = Pixel(28, 28);
    const Rgb right = Pixel(52, 28);
    EXPECT_TRUE(left.r > 200 && left.g < 40 && left.b < 40) << left.r << " " << left.g << " " << left.b;
    EXPECT_TRUE(right.b > 200 && right.r < 40 && right.g < 40) << right.r << " " << right.g << " " << right.b;
    // Both dark points lie inside the unmoved square, which spans 16 .. 48 each way. The first
    // lights up if the view matrix is ignored, the second if the world matrix is.
    EXPECT_FALSE(Lit(20, 28)) << "left of the moved square";
    EXPECT_FALSE(Lit(32, 44)) << "above the moved square";
}

TEST_F(KitPrimitiveGL, PixelsMapOntoTheNearPlaneThroughTheProjection)
{
    struct Case {
        float x, y;
        float wantX, wantY;
    };
    // Screen pixels count down from the top left, so y 0 maps to +1 and y 480 to -1.
    const Case unit[] = {{320, 240, 0, 0}, {0, 0, -1, 1}, {640, 480, 1, -1}};
    for (const Case& c : unit) {
        SpVector p;
        ASSERT_EQ(_SpkPrimitivePixelToPlane(c.x, c.y, &p), 1);
        EXPECT_FLOAT_EQ(p.x, c.wantX);
        EXPECT_FLOAT_EQ(p.y, c.wantY);
        EXPECT_FLOAT_EQ(p.z, -1.0f);
    }
    // An off-centre perspective projection: the point projects back onto its pixel.
    float* m = env_->projectionMatrix.m;
    // The matrix is column-major. With m[11] at -1 and m[15] left at 0, w equals -z, and m[10] and
    // m[14] put the near plane at z -1, where w is 1. Pixel x 100 means 100 / 320 - 1 = -0.6875 in
    // clip space, so 1.8 * x - 0.1 + 0.05 = -0.6875 and x is about -0.354.
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = 1.8f;
    m[5] = 2.4f;
    m[8] = 0.1f;
    m[9] = -0.2f;
    m[10] = -1.0f;
    m[11] = -1.0f;
    m[12] = 0.05f;
    m[13] = 0.03f;
    m[14] = -2.0f;
    for (const Case& c : {Case{100, 50, 0, 0}, Case{600, 400, 0, 0}}) {
        SpVector p;
        ASSERT_EQ(_SpkPrimitivePixelToPlane(c.x, c.y, &p), 1);
        const float clipX = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float clipY = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float clipW = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        // Undoes the mapping with half the screen's width and height; the y term is subtracted
        // because pixels run downwards.
        EXPECT_NEAR((clipX / clipW + 1.0f) * 320.0f, c.x, 1e-3f);
        EXPECT_NEAR((1.0f - clipY / clipW) * 240.0f, c.y, 1e-3f);
    }
    env_->screenWidth = 0;
    SpVector p;
    EXPECT_EQ(_SpkPrimitivePixelToPlane(1, 1, &p), 0) << "no screen size";
}

TEST_F(KitPrimitiveGL, ScreenQuadIsARectanglePlacedInPixels)
{
    // Opaque green with alpha in the lowest byte. Read with alpha on top, the word would be a
    // transparent magenta and the colour check would fail.
    const uint32_t green = 0x00FF00FFu;
    // Pixels 160 .. 480 across and 120 .. 240 down on the 640 x 480 screen.
    std::vector<_spkPrimitivePolygon> quad = {
        {160, 120, 0, green, 0, 0}, {160, 240, 0, green, 0, 1}, {480, 120, 0, green, 1, 0}, {480, 240, 0, green, 1, 1}};
    struct Case {
        bool world;
        int insideX, insideY, outsideX, outsideY;
    };
    // Without a world matrix: window x 16 .. 48, y 32 .. 48. With scale 0.5 and
    // 160 pixels to the right: the centre moves to window x 40, the half sizes halve.
    const Case cases[] = {{false, 18, 46, 14, 40}, {true, 46, 42, 30, 42}};
    for (const Case& c : cases) {
        Clear(0, 0, 0, 1);
        // Built in both passes but handed over only in the second. That pass's dark point (30, 42)
        // lies inside the unmoved quad, so it lights up if the matrix is ignored.
        SpMatrix world;
        SpkMatrixUnit(&world);
        world.m[0] = 0.5f;
        world.m[5] = 0.5f;
        world.m[12] = 160.0f;
        SpkPrimitiveSetType(SPK_PRIM_TYPE_TEX_2D);
        SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
        SpkPrimitiveSetUpBlendMode(SPK_PRIM_BLEND_ALPHA);
        SpkPrimitiveBegin(0);
        SpkPrimitiveDrawTexturePolygonStrip2D(quad.data(), 4, c.world ? &world : nullptr);
        SpkPrimitiveEnd();
        const Rgb in = Pixel(c.insideX, c.insideY);
        EXPECT_TRUE(in.g > 200 && in.r < 40) << "world " << c.world;
        EXPECT_FALSE(Lit(c.outsideX, c.outsideY)) << "world " << c.world;
        // A quad mirrored top to bottom would cover y 16 .. 32 and light this point.
        EXPECT_FALSE(Lit(32, 24)) << "below the quad, world " << c.world;
    }
}

TEST_F(KitPrimitiveGL, ParticleCornersFollowItsSizeAndRotation)
{
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so it relies on the identity loaded in SetUp.
    glOrtho(-4, 4, -4, 4, -10, 10);  // 8 window pixels to a unit
    struct Case {
        int rotation;
        int inside[4][2];
        int outside[4][2];
    };
    // Rotation 0: corners (-2, 1), (-2, -1), (2, -1), (2, 1): window x 16 .. 48, y 24 .. 40.
    const Case cases[] = {
        {0, {{17, 25}, {17, 38}, {46, 25}, {46, 38}}, {{14, 32}, {50, 32}, {32, 22}, {32, 42}}},
        {16384, {{25, 17}, {38, 17}, {25, 46}, {38, 46}}, {{22, 32}, {42, 32}, {32, 14}, {32, 50}}},
    };
    // After the quarter turn the window ranges swap to x 24 .. 40 and y 16 .. 48. In each case two
    // of the outside points belong to the other orientation, so a rotation that is ignored or
    // applied when it should not be is caught.
    for (const Case& c : cases) {
        Clear(0, 0, 0, 1);
        DrawParticle(particle(4, 2, c.rotation, WHITE), SPK_PRIM_BLEND_ALPHA);
        for (const auto& p : c.inside) {
            EXPECT_TRUE(Lit(p[0], p[1])) << "rotation " << c.rotation << " at " << p[0] << ", " << p[1];
        }
        for (const auto& p : c.outside) {
            EXPECT_FALSE(Lit(p[0], p[1])) << "rotation " << c.rotation << " at " << p[0] << ", " << p[1];
        }
    }
}

TEST_F(KitPrimitiveGL, AdditiveBlendingKeepsWhatAlphaBlendingHalves)
{
    struct Case {
        unsigned blend;
        Rgb want;
    };
    // The source is red with alpha 128 over a blue of 128. Both modes give red 255 * 128 / 255 =
    // 128. Adding keeps the blue at 128, while alpha blending scales it by 127 / 255 to about 64.
    const Case cases[] = {{SPK_PRIM_BLEND_ADD, {128, 0, 128}}, {SPK_PRIM_BLEND_ALPHA, {128, 0, 64}}};
    for (const Case& c : cases) {
        Clear(0.0f, 0.0f, 128 / 255.0f, 1.0f);
        // At 4 x 4 units the particle spills over the whole view of -1 to 1, so the centre pixel
        // is certain to be covered.
        DrawParticle(particle(4, 4, 0, 0xFF000080u), c.blend);
        const Rgb got = Pixel(32, 32);
        EXPECT_NEAR(got.r, c.want.r, 4) << "blend " << c.blend;
        EXPECT_NEAR(got.g, c.want.g, 4) << "blend " << c.blend;
        EXPECT_NEAR(got.b, c.want.b, 4) << "blend " << c.blend;
    }
}

TEST_F(KitPrimitiveGL, DepthAttributesLeaveTheDepthBufferUntouched)
{
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, -1, 1);  // z 0 lies at depth 0.5
    struct Case {
        unsigned attributes;
        float clearDepth;
        float depthAfter;
    };
    const Case cases[] = {
        {0, 1.0f, 0.5f},
        {SPK_PRIM_ATTR_NO_DEPTH_WRITE, 1.0f, 1.0f},
        {SPK_PRIM_ATTR_NO_DEPTH_TEST, 0.0f, 0.0f},  // drawn although the test would reject it
    };
    // Depth 0.5 passes against a clear value of 1 and is stored unless writing is off. Against 0
    // it would fail, so being lit proves the test was off; GL also stores no depth while the test
    // is disabled, which leaves the 0 in place.
    for (const Case& c : cases) {
        Clear(0, 0, 0, c.clearDepth);
        DrawStrip(white_, square(0.5f, WHITE), nullptr, c.attributes);
        EXPECT_TRUE(Lit(32, 32)) << "attributes " << c.attributes;
        EXPECT_NEAR(Depth(32, 32), c.depthAfter, 0.01f) << "attributes " << c.attributes;
        // Starts as false, so a query that writes nothing fails the check.
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask) << "the end restores depth writes";
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the end restores the depth test";
    }
    EXPECT_EQ(_SpkPrimitiveGetState()->type, SPK_PRIM_TYPE_NONE);
}

TEST_F(KitPrimitiveGL, EqualSettingsAreIssuedOnceUntilCleanupOrPop)
{
    SpkEssenceTextureBase* other = MakeTexture([](unsigned, unsigned) { return 0xFF00FF00u; });
    ASSERT_NE(other, nullptr);
    const uint32_t whiteName = white_->texList->entries[0].texname;
    const uint32_t otherName = other->texList->entries[0].texname;

    // Makes the kit remember white_ and alpha blending, the settings the rest of this test is
    // compared with. nngDrawPrimTexName shows which texture the model library was last told to
    // use.
    DrawStrip(white_, square(0.5f, WHITE), nullptr);
    EXPECT_EQ(nngDrawPrimTexName, whiteName);
    EXPECT_EQ(_SpkPrimitiveGetState()->type, SPK_PRIM_TYPE_NONE);
    // Foreign drawing selects another texture; the same essence and surface are filtered out.
    nnSetPrimitiveTexNum(other->texList, 0);
    SpkPrimitiveSetType(SPK_PRIM_TYPE_TEX_3D);
    EXPECT_EQ(_SpkPrimitiveGetState()->changed, 1) << "the type after an end differs";
    // The kit still remembers white_, so it passes nothing on and the foreign texture stays
    // selected.
    SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
    EXPECT_EQ(nngDrawPrimTexName, otherName) << "selected once";

    // After a pop the next begin selects texture and blend again.
    nnSetPrimitiveBlend(NNE_PRIM_BLEND_SUB);
    // The pop marks the remembered settings as needing to be issued again. The begin alone then
    // replaces the foreign texture and the subtractive blend; no vertex has to be drawn.
    SpkPopCurrentTexParameter();
    SpkPrimitiveBegin(0);
    SpkPrimitiveEnd();
    EXPECT_EQ(nngDrawPrimTexName, whiteName);
    EXPECT_EQ(nngDrawPrimBlend, NNE_PRIM_BLEND_ALPHA);
    EXPECT_EQ(_SpkPrimitiveGetState()->objectiveDraw, 0);

    // After cleanup the same essence is selected again.
    nnSetPrimitiveTexNum(other->texList, 0);
    // Cleanup forgets the essence itself, so here the texture call selects it at once without
    // waiting for a begin.
    SpkPrimitiveCleanup();
    SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
    EXPECT_EQ(nngDrawPrimTexName, whiteName);
}

TEST_F(KitPrimitiveGL, ShadowAndSuppressedLayersDrawOnlyLineStrips)
{
    // A strip through three points: its second segment runs down the middle column.
    _spkPrimitivePoint points[3] = {{{-0.8f, 0.52f, 0.0f}}, {{0.03f, 0.52f, 0.0f}}, {{0.03f, -0.5f, 0.0f}}};
    SpColorReal red;
    red.r = 1.0f;
    red.g = red.b = 0.0f;
    red.a = 1.0f;
    struct Case {
        const char* what;
        int shadow, suppress;
        bool drawn;
    };
    const Case cases[] = {{"normal layer", 0, 0, true}, {"shadow map", 1, 0, false}, {"suppressed", 0, 1, false}};
    // Both flags are written on each pass, so no case inherits one from the case before.
    for (const Case& c : cases) {
        Clear(0, 0, 0, 1);
        env_->drawShadowMap = c.shadow;
        env_->primitiveSuppress = c.suppress;
        DrawStrip(white_, square(0.25f, WHITE), nullptr);
        EXPECT_EQ(Lit(32, 32), c.drawn) << c.what << ": strip";
        // The strip, the particle and the line all cross pixel (32, 32), so each needs a fresh
        // black background to be judged separately.
        Clear(0, 0, 0, 1);
        DrawParticle(particle(0.5f, 0.5f, 0, WHITE), SPK_PRIM_BLEND_ALPHA);
        EXPECT_EQ(Lit(32, 32), c.drawn) << c.what << ": particle";
        Clear(0, 0, 0, 1);
        SpkPrimitiveDrawLineStrip(points, &red, 3, nullptr);
        // Three points drawn as separate lines would give the first segment only. The coordinates
        // 0.03 and 0.52 fall at about 32.96 and 48.64 in the window, within column 32 and row 48,
        // whereas 0 and 0.5 would sit on pixel borders.
        EXPECT_GT(Pixel(32, 32).r, 200) << c.what << ": the line strip's second segment";
        EXPECT_GT(Pixel(16, 48).r, 200) << c.what << ": its first segment";
    }
}

TEST_F(KitPrimitiveGL, ManyStripFormDropsRecordsThatMakeNoWholeStrip)
{
    // Three columns of strips; only the first two fit in 10 records.
    std::vector<_spkPrimitivePolygon> v;
    // Each x is a left edge; adding the half size 0.2 gives centres at -0.6, 0 and 0.6, which are
    // window columns 13, 32 and 51.
    for (float x : {-0.8f, -0.2f, 0.4f}) {
        for (const _spkPrimitivePolygon& p : square(0.2f, WHITE)) {
            v.push_back({p.x + x + 0.2f, p.y, 0, WHITE, p.u, p.v});
        }
    }
    Clear(0, 0, 0, 1);
    SpkPrimitiveSetType(SPK_PRIM_TYPE_TEX_3D);
    SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
    SpkPrimitiveSetUpBlendMode(SPK_PRIM_BLEND_ALPHA);
    SpkPrimitiveBegin(0);
    // 10 records at 4 to a strip make two whole strips. The last two records, the left edge of the
    // third square, are dropped.
    SpkPrimitiveDrawPolygonStrip(v.data(), 10, 4, nullptr);
    SpkPrimitiveEnd();
    EXPECT_TRUE(Lit(13, 32));
    EXPECT_TRUE(Lit(32, 32));
    EXPECT_FALSE(Lit(51, 32));
}

TEST_F(KitPrimitiveGL, ManyQuadFormDrawsWholeQuadsOfTheRecordsGiven)
{
    const uint32_t green = 0x00FF00FFu;
    // Two rectangles of 4 records: window x 8 .. 24 and 40 .. 56, both y 24 .. 40.
    std::vector<_spkPrimitivePolygon> v;
    for (float x : {80.0f, 400.0f}) {
        // The corner offsets keep strip order: top left, bottom left, top right, bottom right.
        // Texture coordinates can all be 0 because the texture is plain white.
        for (const auto& corner : {std::pair{0.0f, 0.0f}, {0.0f, 160.0f}, {160.0f, 0.0f}, {160.0f, 160.0f}}) {
            v.push_back({x + corner.first, 160.0f + corner.second, 0, green, 0, 0});
        }
    }
    struct Case {
        unsigned count, stripLength;
        bool left, right;
    };
    // A strip length below 4 never reads past the records given.
    const Case cases[] = {{8, 4, true, true}, {7, 4, true, false}, {4, 1, true, false}, {3, 4, false, false}};
    // 8 records make two quads. 7 make one, with three left over, and 3 make none. With 4 records
    // and a strip length of 1 the result is still the one quad they form.
    for (const Case& c : cases) {
        Clear(0, 0, 0, 1);
        SpkPrimitiveSetType(SPK_PRIM_TYPE_TEX_2D);
        SpkPrimitiveSetUpTexture(white_, 0, -1, -1);
        SpkPrimitiveSetUpBlendMode(SPK_PRIM_BLEND_ALPHA);
        SpkPrimitiveBegin(0);
        SpkPrimitiveDrawTexturePolygonStrip2D(v.data(), c.count, c.stripLength, nullptr);
        SpkPrimitiveEnd();
        EXPECT_EQ(Lit(16, 32), c.left) << c.count << " records, strip length " << c.stripLength;
        EXPECT_EQ(Lit(48, 32), c.right) << c.count << " records, strip length " << c.stripLength;
    }
}

TEST_F(KitPrimitiveGL, UntexturedScreenPolygonMovesByTheWorldTranslation)
{
    const uint32_t yellow = 0xFFFF00FFu;
    // 64 x 64 model-library screen: pixels 8 .. 24 across and down.
    _spkPrimitivePolygon v[4] = {
        {8, 8, 0, yellow, 0, 0}, {8, 24, 0, yellow, 0, 0}, {24, 8, 0, yellow, 0, 0}, {24, 24, 0, yellow, 0, 0}};
    // Counted in the same 64-pixel screen as the vertices: the rectangle moves from x 8 .. 24 to
    // 40 .. 56. Pixel (48, 48) is its new centre and (16, 48) its old one.
    SpMatrix world = translation(32.0f, 0.0f, 0.0f);
    // Taken before the draw, so that the count afterwards shows whether the call gave back what it
    // took from the kit heap.
    const unsigned before = [this] {
        SpkHeapStatus s;
        heap_.GetStatus(&s, 0);
        return s.usedCount;
    }();
    Clear(0, 0, 0, 1);
    SpkPrimitiveSetType(SPK_PRIM_TYPE_2D);
    SpkPrimitiveSetUpBlendMode(SPK_PRIM_BLEND_ALPHA);
    SpkPrimitiveBegin(0);
    SpkPrimitiveDrawPolygonStrip2D(v, 4, &world);
    SpkPrimitiveEnd();
    const Rgb moved = Pixel(48, 48);
    EXPECT_TRUE(moved.r > 200 && moved.g > 200 && moved.b < 40);
    EXPECT_FALSE(Lit(16, 48));
    SpkHeapStatus s;
    heap_.GetStatus(&s, 0);
    EXPECT_EQ(s.usedCount, before) << "the temporary array is freed";
}

// Primitive spangles drawing through the same module.
class KitPrimitiveSpangleGL : public KitPrimitiveGL {
protected:
    // The base runs first because the spangle takes the white texture made there. A white material
    // colour keeps tinting out of the result.
    void SetUp() override
    {
        KitPrimitiveGL::SetUp();
        spangle_ = new SpkSpanglePrimitive();
        ASSERT_NE(spangle_, nullptr);
        spangle_->AttachResource(white_);
        SpColorReal white;
        white.r = white.g = white.b = white.a = 1.0f;
        spangle_->CtrlMaterialColor(SPK_COLOR_BLEND_SET, &white);
    }
    void TearDown() override
    {
        // The spangle goes before the base destroys the texture attached to it and the current
        // environment.
        delete spangle_;
        KitPrimitiveGL::TearDown();
    }
    SpkSpanglePrimitive* spangle_ = nullptr;
};

TEST_F(KitPrimitiveSpangleGL, LeafPolygonIsDrawnUnlessTheFlagSaysNot)
{
    for (uint32_t flags : {0u, uint32_t(SPK_PRIM_NO_LEAF_POLYGON)}) {
        Clear(0, 0, 0, 1);
        // The matrix is rebuilt on each pass. The scaled leaf spans -0.5 .. 0.5, window 16 .. 48,
        // so the two lit points sit near opposite corners and (12, 12) lies just outside.
        SpkMatrixUnit(&spangle_->worldMatrix);
        spangle_->worldMatrix.m[0] = spangle_->worldMatrix.m[5] = 0.05f;  // 20 x 20 becomes 1 x 1
        spangle_->primitiveFlags = flags;
        spangle_->ServerDraw(1);
        EXPECT_EQ(Lit(20, 20), flags == 0) << "flags " << flags;
        EXPECT_EQ(Lit(44, 44), flags == 0) << "flags " << flags;
        EXPECT_FALSE(Lit(12, 12)) << "outside the leaf, flags " << flags;
    }
}

TEST_F(KitPrimitiveSpangleGL, NoWorldMatrixFlagDrawsEntriesInViewSpace)
{
    std::vector<_spkPrimitivePolygon> v = square(0.25f, WHITE);
    _spkPrimEntryTex3D strip = {v.data(), 4, 0};
    _spkPrimitiveParticle p = particle(0.5f, 0.5f, 0, WHITE);
    _spkPrimEntryParticle particles = {&p, 1};
    spangle_->worldMatrix = translation(5.0f, 0.0f, 0.0f);  // off the screen
    // With the world matrix applied an entry lands 5 units to the right and out of view, so a lit
    // centre means the matrix was left out.
    for (unsigned kind : {SPK_PRIM_ENTRY_TEX_3D, SPK_PRIM_ENTRY_PARTICLE}) {
        for (uint32_t flags : {0u, uint32_t(SPK_PRIM_NO_WORLD_MATRIX)}) {
            Clear(0, 0, 0, 1);
            // The leaf polygon is switched off in both cases, so the entry is what can light the
            // centre.
            spangle_->primitiveFlags = flags | SPK_PRIM_NO_LEAF_POLYGON;
            // The entry travels as a void pointer and the kind tells how to read it, so the two
            // must match. The entry structs and the records they point to outlive both calls.
            spangle_->DrawPrimitiveEntry(kind, kind == SPK_PRIM_ENTRY_TEX_3D ? static_cast<void*>(&strip)
                                                                             : static_cast<void*>(&particles));
            spangle_->ServerDraw(2);
            EXPECT_EQ(Lit(32, 32), flags != 0) << "kind " << kind << ", flags " << flags;
        }
    }
}

}  // namespace
