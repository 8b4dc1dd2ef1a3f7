// Cell-sprite quads drawn through the model library's 2-D primitives on the
// test display, and the cell-sprite spangle driving its player: pixels read
// back at the places the queue's corners, flips, the matrix and the crop say.
#include <gtest/gtest.h>

// Must stand before the GL headers: glext.h declares the prototypes of extension entry points only
// when this macro is already defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "cs_block_writer.h"
#include "cs_test_texture.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "model/System/nnsystem.h"
#include "spangle/cellsprite/cs_spangle.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/spangle/kit_heap_fixture.h"

using namespace CellSprite;
using cstest::ckey;
using cstest::fkey;
using cstest::ikey;

namespace {

// Side of the square render target. With a 640 x 480 screen, one target pixel spans 10 screen
// pixels across and 7.5 down, so probes need to keep about that distance from a quad's edge.
const int SIZE = 64;

// One cast showing one picture face of w x h pixels at (x, y) in banks 0 and 1;
// bank 2 starts it at (x2, y).
cstest::Scene quadScene(float x, float y, int w, int h, int flags = 0, bool hidden = false, float x2 = 0.0f)
{
    // The ids tie the parts together: the cast's matrix 1 is the id of the motion in each bank,
    // and its face 9 is the matrix number of the face.
    cstest::Scene s;
    cstest::Cast c;
    c.matrix = 1;
    c.face = 9;
    cstest::Face f;
    f.matrix = 9;
    f.w = w;
    f.h = h;
    f.flags = flags;
    // The second number picks the crop: 1 is the left half of the test texture, as twoFaceScene
    // also uses it.
    f.patterns = {{0, 1}};
    s.families.push_back(cstest::Family{{c}, {f}});
    for (int b = 0; b < 3; b++) {
        cstest::Motion m;
        m.id = 1;
        // Bank 2 moves linearly from x2 at frame 0 to x2 + 200 at its end, frame 40.
        m.tracks[cstest::T_POS_X].keys = {fkey(b == 2 ? 1 : 2, b == 2 ? x2 : x, 0)};
        // Key kind 1 interpolates linearly, so with x2 = 300 the quad stands at 300 on frame 0,
        // 400 on frame 20 and 500 on frame 40. The other banks have a single key and stay put.
        if (b == 2) {
            m.tracks[cstest::T_POS_X].keys.push_back(fkey(1, x2 + 200.0f, 40));
        }
        m.tracks[cstest::T_POS_Y].keys = {fkey(2, y, 0)};
        m.tracks[cstest::T_HIDE].keys = {ikey(2, hidden ? 1 : 0, 0)};
        m.tracks[cstest::T_PATTERN].keys = {ikey(2, 0, 0)};
        // Bank 0 is stored with length 0, banks 1 and 2 with 40. The tests rely on both: 40 for
        // the end-of-bank checks, 0 for the maximum frame the spangle reports.
        s.banks.push_back(cstest::Bank{b == 0 ? 0 : 40, {m}});
    }
    return s;
}

// Renders into a small off-screen frame and reads pixels back. SetUp builds the target, a 640 x
// 480 environment and a one-entry texture list; Load then turns a scene description into bytes, a
// scene, a crop set and a player whose queue is already calculated. A test sets factors or flips
// on that player, draws, and probes with Px or Lit in screen coordinates. The global environment
// pointer is swapped for the duration of each test.
class CsDrawGL : public KitHeapTest {
protected:
    CsDrawGL() : KitHeapTest(256 * 1024, false) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<nntest::FrameTarget>(SIZE, SIZE);
        ASSERT_TRUE(frame_->ok());
        NNS_SCREEN_CONFIG config = {SIZE, SIZE};
        nnConfigureSystemGL(&config);
        env_ = new SpkEnv(-1, 0);
        ASSERT_NE(env_, nullptr);
        // 640 x 480 pixels on a 64 x 64 target: pixel (x, y) lands at window (x / 10, (480 - y) * 64 / 480).
        env_->screenWidth = 640;
        env_->screenHeight = 480;
        // The environment is global, so the previous pointer is kept here and put back in
        // TearDown.
        savedEnv_ = _gpCurrentEnv;
        _gpCurrentEnv = env_;
        SpkPrimitiveCleanup();
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        texName_ = cstest::makeTestTexture();
        texInfo_.texname = texName_;
        // The list points at texInfo_, which is a fixture member, so the pointer stays valid for
        // the whole test.
        texList_.count = 1;
        texList_.entries = &texInfo_;
    }
    void TearDown() override
    {
        // Runs while the test environment is still the current one and the GL context is alive.
        SpkPrimitiveCleanup();
        glDeleteTextures(1, &texName_);
        // Put back before the delete, so the global never points at a freed environment.
        _gpCurrentEnv = savedEnv_;
        delete env_;
        // Catches a GL error left behind by anything the test drew, including the texture deletion
        // above.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        frame_.reset();
        KitHeapTest::TearDown();
    }

    // Loads the blocks into a drawing player over the test texture list.
    void Load(const cstest::Scene& s, bool textured)
    {
        // The bytes live in members because the scene and crop set are built from raw pointers
        // into them, which must outlast this call.
        sceneBytes_ = cstest::sceneBlock(s);
        cropBytes_ = cstest::cropBlock({cstest::halfCrops()});
        scene_ = std::make_unique<CScene>(sceneBytes_.data());
        crops_ = std::make_unique<CCsTextureCropsSP>(cropBytes_.data());
        crops_->SetTexture(&texList_);
        player_ = std::make_unique<CCsPlayerNN>();
        ASSERT_TRUE(player_->Initialize(crops_.get(), scene_.get(), 1, 1.0f, 5000));
        // Fills the draw queue; entry 0 can only be changed below once this has run.
        ASSERT_TRUE(player_->CalcScene(false));
        if (!textured) {
            // Index -1 makes the entry draw with its corner colours alone. Only entry 0 is
            // changed, which is enough for the single face of quadScene.
            player_->GetDrawQueue(0)->textureIndex = -1;
        }
    }
    // Screen y runs down and window y runs up, hence 480 - y. Example: (150, 150) reads target
    // pixel (15, 44), as 330 * 64 / 480 = 44. y must be above 0, since y = 0 would give row 64,
    // one past the last.
    nntest::Rgba Px(float x, float y) { return frame_->pixel(int(x / 10.0f), int((480.0f - y) * SIZE / 480.0f)); }
    // Any non-zero channel counts as lit, so this only tells drawn from undrawn over a black clear
    // colour.
    bool Lit(float x, float y)
    {
        const nntest::Rgba p = Px(x, y);
        return p.r + p.g + p.b > 0;
    }

    // Declared first among the members, so the context exists before the frame target is made and
    // is destroyed after the other members.
    testenv::GLContext gl_{SIZE, SIZE};
    std::unique_ptr<nntest::FrameTarget> frame_;
    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
    GLuint texName_ = 0;
    NNS_TEXINFO texInfo_{};
    NNS_TEXLIST texList_{};
    // Declared before the scene, crops and player, so the bytes are destroyed after the objects
    // built on them.
    std::vector<uint8_t> sceneBytes_, cropBytes_;
    std::unique_ptr<CScene> scene_;
    std::unique_ptr<CCsTextureCropsSP> crops_;
    std::unique_ptr<CCsPlayerNN> player_;
};

// Builds a matrix that scales x by sx and moves it by tx, with the translation in element 12.
// Elements are cleared first because the remaining ones must be zero.
SpMatrix matrix(float sx, float tx)
{
    SpMatrix m;
    for (float& f : m.m) {
        f = 0.0f;
    }
    m.m[0] = sx;
    m.m[5] = 1.0f;
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    m.m[12] = tx;
    return m;
}

}  // namespace

TEST_F(CsDrawGL, UntexturedQuadCoversItsCornersInItsColours)
{
    // The quad spans 100 to 300 both ways. The probe at 290 reads column 29 and row 25, the last
    // ones inside its right and bottom edges.
    Load(quadScene(100.0f, 100.0f, 200, 200), false);
    player_->Draw(nullptr);
    EXPECT_TRUE(Lit(150, 150));
    EXPECT_TRUE(Lit(290, 290));
    EXPECT_FALSE(Lit(80, 150));
    EXPECT_FALSE(Lit(150, 320));
    const nntest::Rgba p = Px(200, 200);
    EXPECT_GT(p.r + p.g + p.b, 700) << "white corners";
    // The colour factors scale the corner colours.
    glClear(GL_COLOR_BUFFER_BIT);
    // No CalcScene call follows, so the factors have to reach an already calculated queue. With
    // green and blue at 0, white corners come out pure red.
    player_->SetColorG(0.0f);
    player_->SetColorB(0.0f);
    player_->Draw(nullptr);
    const nntest::Rgba q = Px(200, 200);
    EXPECT_GT(q.r, 240);
    EXPECT_LT(q.g + q.b, 10);
}

TEST_F(CsDrawGL, FlipMatrixScaleAndTranslationPlaceTheQuad)
{
    Load(quadScene(100.0f, 100.0f, 50, 100), false);
    // Horizontal flip: x 100 .. 150 becomes -150 .. -100, then moved by 400.
    player_->SetFlipH(1);
    SpMatrix moved = matrix(1.0f, 400.0f);
    // The quad should now span 250 to 300: 275 is inside, 125 is its unflipped place and 235 lies
    // just left of it.
    player_->Draw(&moved);
    EXPECT_TRUE(Lit(275, 150));
    EXPECT_FALSE(Lit(125, 150));
    EXPECT_FALSE(Lit(235, 150));
    // Scale 2 in x doubles the width about the quad's own centre (125).
    glClear(GL_COLOR_BUFFER_BIT);
    // The flip stays set on the player until it is cleared.
    player_->SetFlipH(0);
    // The half width grows from 25 to 50 around 125, giving 75 to 175. Scaling about the origin
    // would give 200 to 300 instead, and the probes at 85 and 165 would stay dark.
    SpMatrix wide = matrix(2.0f, 0.0f);
    player_->Draw(&wide);
    EXPECT_TRUE(Lit(85, 150));
    EXPECT_TRUE(Lit(165, 150));
    EXPECT_FALSE(Lit(65, 150));
    EXPECT_FALSE(Lit(185, 150));
}

TEST_F(CsDrawGL, TexturedQuadMirroredAndFlippedByTheFaceFlags)
{
    struct Case {
        int flags;
        int topLeft[3], bottomRight[3];
    };
    // Unflipped, the left half shows red and blue above green and white. Each flag combination
    // brings a different colour to the top left, so two opposite corners are enough to tell all
    // four apart.
    const Case cases[] = {{0, {255, 0, 0}, {255, 255, 255}},
                          {FACE_MIRROR, {0, 0, 255}, {0, 255, 0}},
                          {FACE_FLIP, {0, 255, 0}, {0, 0, 255}},
                          {FACE_MIRROR | FACE_FLIP, {255, 255, 255}, {255, 0, 0}}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The flags are part of the scene's bytes, so each case needs a fresh Load.
        Load(quadScene(100.0f, 100.0f, 200, 200, c.flags), true);
        player_->Draw(nullptr);
        const nntest::Rgba tl = Px(140, 140), br = Px(260, 260);
        EXPECT_NEAR(tl.r, c.topLeft[0], 40) << "flags " << c.flags;
        EXPECT_NEAR(tl.g, c.topLeft[1], 40) << "flags " << c.flags;
        EXPECT_NEAR(tl.b, c.topLeft[2], 40) << "flags " << c.flags;
        EXPECT_NEAR(br.r, c.bottomRight[0], 40) << "flags " << c.flags;
        EXPECT_NEAR(br.g, c.bottomRight[1], 40) << "flags " << c.flags;
        EXPECT_NEAR(br.b, c.bottomRight[2], 40) << "flags " << c.flags;
    }
}

namespace {

// Two casts of one family: face 9 shows the texture's left half at (100, 100),
// face 10 its white right half at (400, 100) with red, green, blue and yellow
// corners; both 200 x 200 pixels.
cstest::Scene twoFaceScene()
{
    cstest::Scene s;
    cstest::Family fam;
    cstest::Bank bank{0, {}};
    for (int i = 0; i < 2; i++) {
        cstest::Cast c;
        c.matrix = 1 + i;
        c.face = 9 + i;
        // Links cast 0 to cast 1; -1 ends the chain.
        c.next = i == 0 ? 1 : -1;
        fam.casts.push_back(c);
        cstest::Face f;
        f.matrix = 9 + i;
        f.w = 200;
        f.h = 200;
        // Crop 1 for the first face, crop 2 for the second.
        f.patterns = {{0, uint16_t(1 + i)}};
        fam.faces.push_back(f);
        cstest::Motion m;
        m.id = 1 + i;
        m.tracks[cstest::T_POS_X].keys = {fkey(2, i == 0 ? 100.0f : 400.0f, 0)};
        m.tracks[cstest::T_POS_Y].keys = {fkey(2, 100.0f, 0)};
        m.tracks[cstest::T_PATTERN].keys = {ikey(2, 0, 0)};
        bank.motions.push_back(m);
    }
    // Face corners in file order: top-left, bottom-left, top-right, bottom-right.
    const uint8_t corners[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Only the second face gets coloured corners; the first keeps the defaults of the Face type,
    // which the test expects to be white.
    memcpy(fam.faces[1].corners, corners, sizeof(corners));
    s.families.push_back(fam);
    s.banks.push_back(bank);
    return s;
}

}  // namespace

TEST_F(CsDrawGL, TwoFaceSceneDrawsItsQuadsWithTheirTexelsAndCornerColours)
{
    Load(twoFaceScene(), true);
    // One queue entry per cast.
    ASSERT_EQ(player_->GetQueueCount(), 2);
    player_->Draw(nullptr);
    // Channels marked 1 must be bright (over 150), those marked 0 dark (under 90).
    struct Probe {
        float x, y;
        int rgb[3];
    };
    // The second face's probes sit 30 of 200 pixels, or 0.15, in from both edges, so the nearest
    // corner weighs at least 0.7 and its channel reaches about 178. At (570, 130) the red and
    // yellow corners can each add 0.15 to red, about 77, which is why dark means under 90 and not
    // near 0.
    const Probe probes[] = {
        // The first face: the left half's four texels under white corners.
        {140, 140, {1, 0, 0}},
        {260, 140, {0, 0, 1}},
        {140, 260, {0, 1, 0}},
        {260, 260, {1, 1, 1}},
        // The second face: white texels, so near each corner its colour leads.
        {430, 130, {1, 0, 0}},
        {570, 130, {0, 0, 1}},
        {430, 270, {0, 1, 0}},
        {570, 270, {1, 1, 0}},
    };
    for (const Probe& p : probes) {
        const nntest::Rgba px = Px(p.x, p.y);
        const int got[3] = {px.r, px.g, px.b};
        for (int c = 0; c < 3; c++) {
            if (p.rgb[c] != 0) {
                EXPECT_GT(got[c], 150) << p.x << ", " << p.y << " channel " << c;
            } else {
                EXPECT_LT(got[c], 90) << p.x << ", " << p.y << " channel " << c;
            }
        }
    }
    // Around and between the quads nothing is drawn.
    for (const auto& at : {std::pair{80, 200}, std::pair{350, 200}, std::pair{620, 200}, std::pair{200, 80},
                           std::pair{500, 320}}) {
        EXPECT_FALSE(Lit(float(at.first), float(at.second))) << at.first << ", " << at.second;
    }
}

TEST_F(CsDrawGL, NonZeroLowFlagByteDrawsAdditively)
{
    // A half-transparent blue quad over red: alpha blending halves the red, adding keeps it.
    for (int flags : {0, 1}) {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Load(quadScene(100.0f, 100.0f, 200, 200, flags), false);
        // White corners without red and green leave blue. At alpha 0.5, blending gives red and
        // blue near 127 each, while adding keeps red at 255 and still brings blue to about 127.
        player_->SetColorR(0.0f);
        player_->SetColorG(0.0f);
        player_->SetColorA(0.5f);
        player_->Draw(nullptr);
        const nntest::Rgba p = Px(200, 200);
        EXPECT_GT(p.b, 100) << "flags " << flags;
        if (flags == 0) {
            EXPECT_LT(p.r, 170);
        } else {
            EXPECT_GT(p.r, 230);
        }
    }
    glClearColor(0, 0, 0, 1);
}

TEST_F(CsDrawGL, HiddenAndUnfilledEntriesAreNotDrawn)
{
    Load(quadScene(100.0f, 100.0f, 200, 200, 0, true), false);
    // The hidden cast still takes up a queue entry, so it is the drawing that has to leave it out.
    EXPECT_EQ(player_->GetDrawQueue(0)->inUse, 1);
    player_->Draw(nullptr);
    EXPECT_FALSE(Lit(200, 200));
    // A player that was never initialised has to accept Draw and do nothing.
    CCsPlayerNN empty;
    empty.Draw(nullptr);
    EXPECT_FALSE(Lit(200, 200));
}

namespace {

// Applies a plain delete expression to T, so a class-level operator delete is used where T has
// one.
template <class T>
struct KitDelete {
    void operator()(T* p) const { delete p; }
};

}  // namespace

TEST_F(CsDrawGL, SpangleMakesItsPlayerOnceSceneCropsAndTextureAreThere)
{
    EXPECT_EQ(essenceCS_GetMatchingID(), 0x44424C4Bu);
    EXPECT_EQ(SpangleCellSprite::GetId(), 4u);
    // Bank 0 shows the quad at x 100 to 200, while bank 2 starts it at 300, so the lit column
    // tells which bank is playing.
    std::vector<uint8_t> sceneChunk =
        cstest::chunkOf(cstest::sceneBlock(quadScene(100.0f, 100.0f, 100, 100, 0, false, 300.0f)));
    std::vector<uint8_t> cropChunk = cstest::chunkOf(cstest::cropBlock({cstest::halfCrops()}));
    std::vector<uint8_t> otherChunk = cstest::chunkOf(cstest::block("ABCD", {}));
    std::vector<uint8_t> shortChunk = cstest::chunkOf({'D', 'B', 'L', 'K'});
    // A block with another tag and one cut off after its first four bytes are both refused with
    // null.
    EXPECT_EQ(SetUpNNCellSpriteInstance(reinterpret_cast<SpChunk*>(otherChunk.data())), nullptr);
    EXPECT_EQ(SetUpNNCellSpriteInstance(reinterpret_cast<SpChunk*>(shortChunk.data())), nullptr);
    // The same factory makes both kinds of essence from the block's content; the matching ids
    // checked below tell them apart.
    std::unique_ptr<SpkEssenceBase, KitDelete<SpkEssenceBase>> sceneEss(
        SetUpNNCellSpriteInstance(reinterpret_cast<SpChunk*>(sceneChunk.data())));
    std::unique_ptr<SpkEssenceBase, KitDelete<SpkEssenceBase>> cropEss(
        SetUpNNCellSpriteInstance(reinterpret_cast<SpChunk*>(cropChunk.data())));
    ASSERT_NE(sceneEss, nullptr);
    ASSERT_NE(cropEss, nullptr);
    EXPECT_EQ(sceneEss->GetMatchingId(), 0x53434E45u);
    EXPECT_EQ(cropEss->GetMatchingId(), 0x54455843u);
    // The chunk has to be attached before the essence's scene can be read. The chunk vectors were
    // declared earlier and so outlive the essences.
    ASSERT_EQ(sceneEss->AttachChunkData(reinterpret_cast<SpChunk*>(sceneChunk.data())), 1);
    ASSERT_EQ(cropEss->AttachChunkData(reinterpret_cast<SpChunk*>(cropChunk.data())), 1);
    EXPECT_EQ(memcmp(sceneEss->GetTag(), "SCNE", 4), 0);
    EXPECT_EQ(memcmp(cropEss->GetTag(), "TEXC", 4), 0);
    ASSERT_EQ(static_cast<SpkEssenceCellSpriteCSA*>(sceneEss.get())->scene->GetAnimBankCount(), 3);

    std::unique_ptr<SpkEssenceTextureBase, KitDelete<SpkEssenceTextureBase>> tex(new SpkEssenceTextureBase());
    ASSERT_NE(tex, nullptr);
    tex->AttachChunkData(nullptr);
    // Borrowed from the fixture instead of coming from a chunk; it is taken out again at the end
    // of the test.
    tex->texList = &texList_;

    // Declared after the essences, so the spangle is destroyed before the resources attached to
    // it.
    std::unique_ptr<SpangleCellSprite, KitDelete<SpangleCellSprite>> sp(
        static_cast<SpangleCellSprite*>(SpangleCellSprite::SetUp()));
    ASSERT_NE(sp, nullptr);
    // Without a player the maximum frame is 0, and setting a frame or drawing has to be harmless.
    EXPECT_EQ(sp->GetCellSpriteMotionMaxFrame(), 0.0f);
    sp->SetMotionFrame(3.0f);
    sp->ServerDraw(0);
    // Texture before the crop set: the crop set clears it, so no player yet.
    EXPECT_EQ(sp->AttachResource(tex.get()), 1);
    EXPECT_EQ(sp->AttachResource(cropEss.get()), 1);
    EXPECT_EQ(sp->AttachResource(sceneEss.get()), 1);
    EXPECT_EQ(sp->player, nullptr);
    // Attaching the texture again completes the set of three, and this call makes the player.
    EXPECT_EQ(sp->AttachResource(tex.get()), 1);
    ASSERT_NE(sp->player, nullptr);
    EXPECT_EQ(sp->player->GetPriority(), 5000);
    EXPECT_TRUE(sp->player->IsLoop());

    // A unit world matrix keeps the quad at its scene position.
    SpkMatrixUnit(&sp->worldMatrix);
    sp->SetMotionFrame(0.0f);
    sp->ServerDraw(1);
    EXPECT_TRUE(Lit(150, 150));
    // Bank 2 runs the quad from x 300 to x 500: choosing it goes to its end,
    // setting frame 0 plays it from its start.
    sp->SetCellSpriteActionNo(2);
    EXPECT_EQ(sp->player->GetAnimBankNo(), 2);
    EXPECT_FLOAT_EQ(sp->player->GetFrame(), 40.0f);
    sp->SetMotionFrame(0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // At frame 0 the quad spans 300 to 400, at frame 40 it spans 500 to 600; the clears keep the
    // earlier picture from lighting the old place.
    sp->ServerDraw(0);
    EXPECT_FALSE(Lit(150, 150));
    EXPECT_TRUE(Lit(350, 150));
    EXPECT_FALSE(Lit(550, 150));
    sp->SetMotionFrame(40.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    sp->ServerDraw(0);
    EXPECT_FALSE(Lit(350, 150));
    EXPECT_TRUE(Lit(550, 150));
    EXPECT_TRUE(sp->player->IsLoop());
    EXPECT_FLOAT_EQ(sp->GetCellSpriteMotionMaxFrame(), 300.0f) << "always bank 0, stored as 0";
    // The list belongs to the fixture, so the essence must not still hold it when it is destroyed.
    tex->texList = nullptr;
}

// Exercises the player's frame and bank logic without any drawing, so it needs neither the fixture
// nor a GL context.
TEST(CsPlayerSP, QueuedBankTakesOverAtTheEnd)
{
    std::vector<uint8_t> sceneBytes = cstest::sceneBlock(quadScene(0, 0, 1, 1));
    std::vector<uint8_t> cropBytes = cstest::cropBlock({{0, "t", {}}});
    CScene scene(sceneBytes.data());
    CCsTextureCropsSP crops(cropBytes.data());
    CCsPlayerSP p;
    ASSERT_TRUE(p.Initialize(&crops, &scene, 1, 1.0f, 7));
    p.SetAnimBankNo(1);
    // Bank 1 ends at 40: nine steps reach 39 and stay in it, the tenth reaches 40 and switches to
    // bank 2 at frame 0.
    p.SetFrame(30.0f);
    p.SetNextAnimBank(2);
    // A queued bank suspends looping, as the current bank has to end for the next to start. Once
    // the switch is made, looping returns and the queue reads -1.
    EXPECT_FALSE(p.IsLoop());
    for (int i = 0; i < 9; i++) {
        p.NextFrameSkip(1.0f);
    }
    EXPECT_EQ(p.GetAnimBankNo(), 1);
    p.NextFrameSkip(1.0f);
    EXPECT_EQ(p.GetAnimBankNo(), 2);
    EXPECT_EQ(p.GetFrame(), 0.0f);
    EXPECT_TRUE(p.IsLoop());
    EXPECT_EQ(p.GetNextAnimBank(), -1);
    p.SkipAnimation();
    EXPECT_EQ(p.GetFrame(), 40.0f) << "no queued bank: to the current bank's end";
    p.RegistTextureExchange(2, 5, &p, 1, 2);
    EXPECT_EQ(p.GetTextureExchange(2)->textureIndex, 5);
    // Cancelling empties the slot, which then reads -1 as its texture index.
    EXPECT_EQ(p.CancelTextureExchange(2), 0);
    EXPECT_EQ(p.GetTextureExchange(2)->textureIndex, -1);
    CCsPlayerSP none;
    // Without a scene there is no bank to measure, and the end frame is -1.
    EXPECT_EQ(none.GetEndFrame(), -1);
    // Control flags combine as bits: 1 and 4 are both set, and resetting 1 leaves 4.
    p.SetControlFlag(1);
    p.SetControlFlag(4);
    p.ResetControlFlag(1);
    EXPECT_EQ(p.GetControlFlag(), 4u);
}
