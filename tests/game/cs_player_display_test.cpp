// The cell-sprite player drawing into a render layer of the 640 x 480
// sprite screen on the headless display, read back pixel by pixel; the
// batch it records; a telop's drawing around a cross-fade; and a subtitle
// line's glyphs in the box at the bottom of the screen.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/hud/credit_sprite.h"
#include "game/hud/cs_player.h"
#include "game/hud/subtitle_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/io/credit_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_heap.h"
#include "system/iz_heapcore.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/screen_display_fixture.h"
#include "tests/model/nnframe_fixture.h"

namespace {

constexpr int kW = 640, kH = 480;
// Each value holds alpha in its top byte, followed by red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Columns 0 and 1 red, 2 and 3 white: crop 1 is the red half, 2 the white
// half, 3 the whole picture (red on the left).
const std::vector<uint32_t> kTexels = {kRed, kRed, kWhite, kWhite, kRed, kRed, kWhite, kWhite,
                                       kRed, kRed, kWhite, kWhite, kRed, kRed, kWhite, kWhite};
// Same layout as the first picture in two other colours, so an exchanged texture cannot be
// mistaken for the crops' own.
const std::vector<uint32_t> kBlueGreen = {kBlue, kBlue, kGreen, kGreen, kBlue, kBlue, kGreen, kGreen,
                                          kBlue, kBlue, kGreen, kGreen, kBlue, kBlue, kGreen, kGreen};
// After its number a crop gives left, top, right and bottom as fractions of the picture. Crop 2
// starts at 0.5, which is column 2 of the 4.
const cstest::CropList kCrops = {0, "t", {{1, 0.0f, 0.0f, 0.5f, 1.0f}, {2, 0.5f, 0.0f, 1.0f, 1.0f}, {3, 0, 0, 1, 1}}};

// The position is the top left corner: a cell at (100, 100) covers the pixels up to (200, 200).
bankbuild::Cell cell(float x, float y, uint16_t crop, int32_t flags = 0) { return {x, y, 100, 100, crop, flags}; }

// Holds everything that a sprite needs for as long as it is drawn. A test builds its sprite, draws
// it into the recorded batch, and then either inspects the batch or renders it and reads pixels.
class CsPlayerDisplayTest : public banktest::BankTestBase {
protected:
    void startGraphics() override {
        ASSERT_NO_FATAL_FAILURE(rig_.start(kW, kH));
        env_ = rig_.env;
        background(0.0f);
        texture_ = newTexture(kTexels);
    }
    void finishGraphics() override {
        // The player goes first because it was set up with the scene and the crops. The texture
        // follows once nothing draws it any more, and the display is shut down last.
        player_.reset();
        scene_.reset();
        crops_.reset();
        if (texture_) {
            texture_->Destroy();
        }
        rig_.finish();
    }
    // The caller owns the result and gives it up with Destroy. The picture bytes are local and
    // gone on return, so the texture has to be complete by then, which the status check confirms.
    static HyTexture* newTexture(const std::vector<uint32_t>& texels) {
        const std::vector<uint8_t> dds = bankbuild::ddsTexture(4, 4, texels);
        HyTexture* t = new HyTexture(dds.data(), unsigned(dds.size()));
        EXPECT_TRUE(t->TestStatus(IZ_STATUS_READY));
        return t;
    }
    static void background(float grey) { screentest::ScreenRig::background(grey); }
    // A sprite over the cells, evaluated at frame 0 of bank 0.
    CCsPlayer* sprite(const std::vector<bankbuild::Cell>& cells) {
        // The old player is dropped before the blocks it was set up with are replaced. A pointer
        // from an earlier call is therefore no longer usable.
        player_.reset();
        sceneBytes_ = cstest::sceneBlock(bankbuild::cellScene(cells, {100}));
        cropBytes_ = cstest::cropBlock({kCrops});
        scene_ = std::make_unique<CellSprite::CScene>(sceneBytes_.data(), unsigned(sceneBytes_.size()));
        crops_ = std::make_unique<CCsTextureCrops>(cropBytes_.data(), unsigned(cropBytes_.size()));
        // The crops only borrow the texture; it belongs to the fixture and serves every sprite
        // made in the test.
        crops_->texture = texture_;
        player_ = std::make_unique<CCsPlayer>();
        EXPECT_EQ(CsSetup(player_.get(), crops_.get(), scene_.get(), 0, 1), 1);
        return player_.get();
    }
    void render() { ASSERT_NO_FATAL_FAILURE(rig_.render()); }
    void endFrame() { HySystemEndFrame(); }
    nntest::Rgba at(int x, int y) { return rig_.at(x, y); }
    // Looks at the newest entry of the layer, so call it directly after the draw in question. At
    // least one entry must have been recorded.
    const HyPrimitiveEntryUnit* firstUnit() {
        const auto* work = static_cast<const HyPrimitiveEntryWork*>(env_->GetEntry(env_->GetEntryCount() - 1)->data);
        return work ? work->first : nullptr;
    }
    static int units(const HyPrimitiveEntryUnit* u) {
        int n = 0;
        for (; u; u = u->next) {
            n++;
        }
        return n;
    }
    // The cast fits only units whose vertices have position, colour and texture coordinates, as
    // the player's quads do.
    static const NNS_PRIM3D_PCT* vertices(const HyPrimitiveEntryUnit* u) {
        return static_cast<const NNS_PRIM3D_PCT*>(u->vertices);
    }

    // The player's own cases read positions in the screen's pixels: the
    // frame is the screen itself (the interface frame's scaling has its
    // own case).
    const CsFrameScope pixels_{CsLayoutFrame{float(kW), float(kH)}};
    screentest::ScreenRig rig_;
    HyEnv* env_ = nullptr;
    HyTexture* texture_ = nullptr;
    // These bytes are declared before the objects built over them, so they are destroyed after
    // them.
    std::vector<uint8_t> sceneBytes_, cropBytes_;
    std::unique_ptr<CellSprite::CScene> scene_;
    std::unique_ptr<CCsTextureCrops> crops_;
    std::unique_ptr<CCsPlayer> player_;
};

// Four steps out of 255 leave room for rounding in blending and filtering.
void expectColour(nntest::Rgba p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p.r, r, 4) << where;
    EXPECT_NEAR(p.g, g, 4) << where;
    EXPECT_NEAR(p.b, b, 4) << where;
}

TEST_F(CsPlayerDisplayTest, CellsAppearAtTheirCornersWithTheirTexelsAndCornerColours) {
    bankbuild::Cell blue = cell(300, 200, 2);
    // Clearing red and green at the four corners leaves blue, and the white texels of crop 2 then
    // show the corner colour unchanged.
    for (auto& c : blue.corners) {
        c[0] = 0;
        c[1] = 0;
    }
    CCsPlayer* p = sprite({cell(100, 100, 1), blue});
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    render();
    // Linear filtering blends texels at the crop's edges: the texel colour
    // is read inside, the corners by whether a pixel is drawn at all.
    expectColour(at(150, 150), 255, 0, 0, "red texels of cell 0");
    // The points lie two pixels inside the corners and the next ones three pixels outside the
    // edges, so a quad that is shifted or scaled by a few pixels is noticed.
    const std::pair<int, int> inside[] = {{102, 102}, {198, 102}, {102, 198}, {198, 198}};
    const std::pair<int, int> outside[] = {{97, 150}, {203, 150}, {150, 97}, {150, 203}};
    for (const auto& [x, y] : inside) {
        EXPECT_GT(at(x, y).r, 200) << "inside cell 0 at " << x << ", " << y;
    }
    for (const auto& [x, y] : outside) {
        EXPECT_LT(at(x, y).r, 4) << "outside cell 0 at " << x << ", " << y;
    }
    expectColour(at(350, 250), 0, 0, 255, "white texels times blue corners");
    expectColour(at(250, 250), 0, 0, 0, "between the cells");
}

// In the interface frame the screen-mode draw scales the layout onto the
// screen: the layout square (680, 384)-(780, 484) lands at x 320..367,
// y 240..302 of the 640 x 480 screen.
TEST_F(CsPlayerDisplayTest, TheInterfaceFrameIsScaledOntoTheScreen) {
    // The inner scope replaces the fixture's one-to-one frame until the test ends.
    const CsFrameScope layout(CS_FRAME_INTERFACE);
    CCsPlayer* p = sprite({cell(680, 384, 1)});
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    const NNS_PRIM3D_PCT* v = vertices(firstUnit());
    // Vertex 0 is the top left corner and vertex 3 the bottom right: 680 x 640 / 1360 = 320, and
    // 484 x 480 / 768 = 302.5.
    EXPECT_FLOAT_EQ(v[0].pos.x, 680.0f * kW / 1360.0f);
    EXPECT_FLOAT_EQ(v[0].pos.y, 384.0f * kH / 768.0f);
    EXPECT_FLOAT_EQ(v[3].pos.x, 780.0f * kW / 1360.0f);
    EXPECT_FLOAT_EQ(v[3].pos.y, 484.0f * kH / 768.0f);
    render();
    expectColour(at(340, 270), 255, 0, 0, "the cell right below the screen's middle");
    expectColour(at(400, 270), 0, 0, 0, "not beyond its scaled corner");
}

TEST_F(CsPlayerDisplayTest, AlphaMultiplierHalvesTheCellOverTheBackground) {
    CCsPlayer* p = sprite({cell(100, 100, 2)});
    p->colorA = 0.5f;
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    const HyPrimitiveEntryUnit* u = firstUnit();
    ASSERT_NE(u, nullptr);
    // A vertex colour keeps alpha in its low byte, unlike the texel colours above. 255 x 0.5 =
    // 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(vertices(u)[0].color & 0xFF, 127u) << "alpha 255 x 0.5 truncated";
    render();
    expectColour(at(150, 150), 127, 127, 127, "white at alpha 127 over black");
}

TEST_F(CsPlayerDisplayTest, FlipsMirrorThePositionsAndTextureMirrorsTheRectangle) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t flipH;
        // A horizontal flip negates x, so the cell at 100 to 200 goes to -200 to -100, off the
        // screen. Adding 640 brings it back to 440 to 540.
        float shift;  // translation of the matrix
        int x0, x1;   // the quad's left and right edge on screen
        bool redLeft;
    };
    // The cell flag turns only the picture and leaves the quad in place; flipH turns positions and
    // picture together. Crop 3 is used because its two halves differ.
    const Case cases[] = {
        {"plain", 0, 0, 0, 100, 200, true},
        {"cell flag 0x400", 0x400, 0, 0, 100, 200, false},
        {"flipH", 0, 1, 640, 440, 540, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCsPlayer* p = sprite({cell(100, 100, 3, c.flags)});
        p->flipH = c.flipH;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfVectorNNGL t;
        t.Set(c.shift, 0.0f, 0.0f);
        KfSetMatrixTranslation(&m, &t);
        ASSERT_EQ(p->_DrawProcess(0, &m), 1);
        render();
        // Sampling at the quarters, x = 125 and 175 for the plain case, stays clear of the blended
        // seam between the colours in the middle.
        const int quarter = (c.x1 - c.x0) / 4;
        expectColour(at(c.x0 + quarter, 150), 255, c.redLeft ? 0 : 255, c.redLeft ? 0 : 255, "left quarter");
        expectColour(at(c.x1 - quarter, 150), 255, c.redLeft ? 255 : 0, c.redLeft ? 255 : 0, "right quarter");
        expectColour(at(c.x0 - 5, 150), 0, 0, 0, "left of the quad");
        expectColour(at(c.x1 + 5, 150), 0, 0, 0, "right of the quad");
        endFrame();
    }
}

// The exchange is read from the recorded batch: the surface's unit on its
// cell's quad only, its rectangle mirrored by the later record's swapU.
TEST_F(CsPlayerDisplayTest, TextureExchangeDrawsItsSurfaceOnItsCellOnly) {
    HyTexture* other = newTexture(kBlueGreen);
    HyTextureSurface* surface = new HyTextureSurface(other, 0);
    ASSERT_TRUE(surface->TestStatus(IZ_STATUS_READY));
    CCsPlayer* p = sprite({cell(100, 100, 3), cell(300, 100, 3)});
    // The record's first field chooses the cell, not its slot in the array: slot 2 acts on cell 1
    // here.
    p->texExchange[2] = CsTexExchange{1, surface, 0, 0};
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    const HyPrimitiveEntryUnit* u = firstUnit();
    ASSERT_EQ(units(u), 2);
    EXPECT_EQ(u->state.texture, texture_->_getTextureUnit(0)) << "cell 0 keeps the crops' texture";
    // One batch can mix textures because each unit carries its own.
    EXPECT_EQ(u->next->state.texture, surface->GetUnit()) << "cell 1 draws the surface";
    EXPECT_EQ(vertices(u->next)[0].u, 0.0f);
    EXPECT_EQ(vertices(u->next)[1].u, 1.0f);
    render();
    expectColour(at(125, 150), 255, 0, 0, "cell 0 drawn with the crops' texture");
    endFrame();
    // Slot 2 is still filled and names the same cell. The mirrored result shows that the later
    // slot decides.
    p->texExchange[3] = CsTexExchange{1, surface, 1, 1};
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    u = firstUnit();
    EXPECT_EQ(u->next->state.texture, surface->GetUnit());
    EXPECT_EQ(vertices(u->next)[0].u, 1.0f) << "swapU mirrors the rectangle";
    EXPECT_EQ(vertices(u->next)[1].u, 0.0f);
    EXPECT_EQ(vertices(u->next)[0].v, 1.0f) << "swapV too";
    EXPECT_EQ(vertices(u->next)[2].v, 0.0f);
    // Cell 0 is checked again so that a swap applied to the whole batch would be caught.
    EXPECT_EQ(vertices(u)[0].u, 0.0f) << "not on cell 0";
    EXPECT_EQ(vertices(u)[0].pos.x, 100.0f);
    endFrame();
    // The surface was made from this texture, so it goes first.
    surface->Destroy();
    other->Destroy();
}

TEST_F(CsPlayerDisplayTest, BlendFollowsTheCellFlagsUnlessTheControlFlagForcesTheBlendMode) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t control, mode;
        bool additive;
    };
    // The first two cases set a mode while the control flag is 0, which shows that the mode alone
    // has no effect. The last two contradict their cell's flags, so the result must come from the
    // mode.
    const Case cases[] = {
        {"alpha", 0, 0, 2, false},
        {"low byte of the flags: additive", 0x01, 0, 2, true},
        {"forced alpha over an additive cell", 0x01, 1, 3, false},
        {"forced additive", 0, 1, 4, true},
    };
    // Over black both blends would give pure red. Half grey separates them: additive keeps the
    // green of the background at about 128, while opaque alpha replaces it with 0.
    background(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCsPlayer* p = sprite({cell(100, 100, 1, c.flags)});
        p->controlFlag = c.control;
        p->blendMode = c.mode;
        ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
        render();
        const nntest::Rgba px = at(150, 150);
        EXPECT_GE(px.r, 250);
        EXPECT_NEAR(px.g, c.additive ? 128 : 0, 6);
        endFrame();
    }
}

TEST_F(CsPlayerDisplayTest, InvisibleUnevaluatedOrPicturelessCellsAreNotDrawn) {
    struct Case {
        const char* name;
        // The queue entry is changed after the sprite has been evaluated and before it is drawn.
        // No step comes between, so nothing evaluates it again.
        void (*spoil)(CellSprite::TDRAWQUEUE*);
    };
    const Case cases[] = {
        {"invisible", [](CellSprite::TDRAWQUEUE* q) { q->visible = 0; }},
        {"not evaluated", [](CellSprite::TDRAWQUEUE* q) { q->inUse = 0; }},
        {"texture index -1", [](CellSprite::TDRAWQUEUE* q) { q->textureIndex = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCsPlayer* p = sprite({cell(100, 100, 1), cell(300, 100, 1)});
        c.spoil(p->GetDrawQueue(0));
        ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
        // A skipped cell leaves no unit behind, and the draw still reports success for the rest.
        EXPECT_EQ(units(firstUnit()), 1);
        render();
        expectColour(at(150, 150), 0, 0, 0, "cell 0");
        expectColour(at(350, 150), 255, 0, 0, "cell 1");
        endFrame();
    }
}

TEST_F(CsPlayerDisplayTest, OneBatchPerPlayerWithScreenDepthOr3DPlacementAndTheLayerStateRestored) {
    CCsPlayer* p = sprite({cell(100, 100, 1), cell(300, 200, 1)});
    HyAttribute* before = env_->GetCurrentAttribute();
    const uint32_t control = before->m_control;
    // Copied by value, because the draw works on the layer's state and a pointer would show the
    // changed switches.
    const uint8_t switches[3] = {before->m_depthWriteOff[0], before->m_depthWriteOff[1], before->m_depthWriteOff[2]};
    ASSERT_EQ(switches[2], 1) << "the third switch starts on";
    KfMatrixNNGL layerMatrix;
    KfUnitMatrix(&layerMatrix);
    // The 7 is only a marker: a draw that left its own matrix behind would lose it.
    layerMatrix.m[12] = 7.0f;
    env_->SetCurrentMatrix(&layerMatrix);

    struct Case {
        int priority;
        float z;
    };
    for (const Case& c : {Case{5000, -1.51f}, Case{0, -1.01f}}) {
        SCOPED_TRACE(c.priority);
        // Entries pile up here because the frame is not ended between the cases, so the count is
        // compared with the one just before the draw.
        const int entries = env_->GetEntryCount();
        p->priority = c.priority;
        ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
        EXPECT_EQ(env_->GetEntryCount(), entries + 1) << "one batch for every cell";
        const HyPrimitiveEntryUnit* u = firstUnit();
        ASSERT_EQ(units(u), 2);
        EXPECT_EQ(u->state.kind, 3);
        for (int k = 0; k < 4; k++) {
            // A higher priority gives a lower z: 5000 steps take it down by 0.5. All four corners
            // share one depth.
            EXPECT_NEAR(vertices(u)[k].pos.z, c.z, 1e-6f);
        }
        EXPECT_EQ(vertices(u->next)[0].pos.x, 300.0f);
        HyAttribute* a = env_->GetCurrentAttribute();
        EXPECT_EQ(a->m_control, control);
        EXPECT_EQ(a->m_depthWriteOff[0], switches[0]);
        EXPECT_EQ(a->m_depthWriteOff[1], switches[1]);
        EXPECT_EQ(a->m_depthWriteOff[2], switches[2]);
        EXPECT_EQ(env_->GetCurrentMatrix()->m[12], 7.0f) << "the layer's matrix is back";
    }
    // The recorded entry has an attribute of its own, which still shows the settings used for
    // drawing after the layer's current ones have been put back.
    const HyAttribute* drawn = env_->GetEntry(env_->GetEntryCount() - 1)->attribute;
    EXPECT_EQ(drawn->m_control & 0x800u, 0x800u) << "the batch draws in screen mode";
    EXPECT_EQ(drawn->m_depthWriteOff[2], 0);

    ASSERT_EQ(p->_DrawProcess(1, nullptr), 1);
    const HyPrimitiveEntryUnit* u = firstUnit();
    ASSERT_EQ(units(u), 2);
    EXPECT_EQ(u->state.kind, 1);
    // In 3D a layout unit becomes 0.1 and y points up, so (100, 100) turns into (10, -10), and the
    // far corner (400, 300) of cell 1 into (40, -30).
    EXPECT_FLOAT_EQ(vertices(u)[0].pos.x, 10.0f);
    EXPECT_FLOAT_EQ(vertices(u)[0].pos.y, -10.0f);
    EXPECT_FLOAT_EQ(vertices(u)[0].pos.z, 0.0f);
    EXPECT_FLOAT_EQ(vertices(u->next)[3].pos.x, 40.0f);
    EXPECT_FLOAT_EQ(vertices(u->next)[3].pos.y, -30.0f);
    // The second cell lies 0.005 off the first in depth, which keeps overlapping cells apart.
    EXPECT_FLOAT_EQ(vertices(u->next)[3].pos.z, 0.005f);
    EXPECT_EQ(env_->GetCurrentAttribute()->m_depthWriteOff[2], 1);
    endFrame();
}

TEST_F(CsPlayerDisplayTest, ColourPartsAreAddedSoAMultiplierAboveOneCarries) {
    CCsPlayer* p = sprite({cell(100, 100, 1)});
    p->colorR = 2.0f;
    p->colorB = 0.5f;
    ASSERT_EQ(p->_DrawProcess(0, nullptr), 1);
    // Red is 255 x 2 = 510, one bit too wide for its byte. Added, not masked, it carries into
    // alpha, and the unsigned sum wraps from 0x100FE0000 to 0x00FE0000; with green and blue the
    // result is 0x00FEFF7F.
    const uint32_t argb = (255u << 24) + (510u << 16) + (255u << 8) + 127u;
    EXPECT_EQ(vertices(firstUnit())[0].color, HyPrimitiveRGBA(argb));
    endFrame();
}

TEST_F(CsPlayerDisplayTest, SteppingAndDrawingAllocateNothing) {
    CCsPlayer* p = sprite({cell(100, 100, 1), cell(300, 100, 2)});
    // One full frame runs before the first reading, so that anything set up on first use is not
    // counted as a leak.
    CsStep(p);
    p->_DrawProcess(0, nullptr);
    endFrame();
    IzHeapStatus before{}, after{};
    IzHeapGetStatus(&before, 0);
    for (int f = 0; f < 5; f++) {
        CsStep(p);
        p->_DrawProcess(0, nullptr);
        // The 3D way of drawing is part of the loop too, so both paths are covered.
        p->Draw3D(nullptr);
        endFrame();
    }
    IzHeapGetStatus(&after, 0);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.usedCount, before.usedCount);
    // One step before the measurement and five inside it make six frames; drawing does not advance
    // the animation.
    EXPECT_FLOAT_EQ(p->GetFrame(), 6.0f);
}

TEST_F(CsPlayerDisplayTest, AfterStartCrossFadeOnlyTheNewTelopIsDrawn) {
    bankbuild::BankBuilder b;
    b.crops(2, {kCrops});
    b.scene(3, bankbuild::cellScene({cell(100, 100, 1)}, {60}));
    b.texture(4, 4, 4, kTexels);
    std::vector<uint8_t> bytes = b.build();
    dir_.write(std::string(DataBankTypeTable[121].name) + ".bnk", bytes.data(), bytes.size());
    load(121);
    MlTaskSystem system;
    MlTask* root = new MlTask(&system);
    new_TelopMgr(root);
    // The numbers 2, 3 and 4 match the entries just put into the bank: crops, scene and texture.
    STelopCreateParam param{1, 121, 2, 3, 4, 0};
    ASSERT_EQ(TelopMgr_CreateTelop(&param), 1);
    ASSERT_EQ(TelopMgr_CreateTelop(&param), 1);
    TelopMgr_StartCrossFade();
    param.id = 2;
    ASSERT_EQ(TelopMgr_CreateTelop(&param), 1);
    // The main step comes before the draw, as in a normal frame. Two older telops exist at this
    // point, so without the cross-fade rule the draw would add more than one batch.
    system.ExecMain();
    const int entries = env_->GetEntryCount();
    {
        // The braces limit the interface frame to the task drawing.
        const CsFrameScope layout(CS_FRAME_INTERFACE);
        system.ExecDraw();
    }
    EXPECT_EQ(env_->GetEntryCount(), entries + 1) << "only the telop made after the start draws";
    render();
    // The cell's layout square (100, 100)-(200, 200) lands at x 47..94, y 62..125.
    expectColour(at(70, 90), 255, 0, 0, "the telop on layer 16");
    // The tasks were made with new but are not deleted here; killing them and then cleaning up
    // lets the task system end them before the frame does.
    system.KillAllTask();
    system.ExecCleanUp();
    endFrame();
}

TEST_F(CsPlayerDisplayTest, ShownSubtitleGlyphsAppearInTheBoxAtTheBottom) {
    bankbuild::FontLayout font;
    // One character is enough, because the line consists of nothing else.
    font.chars = {u'A'};
    bankbuild::BankBuilder b;
    b.font(SUBTITLE_COMMON_ENTRY, font, {u"AAAA"});
    std::vector<uint8_t> bytes = b.build();
    dir_.write(std::string(DataBankTypeTable[SUBTITLE_COMMON_BANK].name) + ".bnk", bytes.data(), bytes.size());
    load(SUBTITLE_COMMON_BANK);
    MlTaskSystem system;
    MlTask* root = new MlTask(&system);
    CSubTitleMgr* mgr = new_SubTitleMgr(root);
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 60.0f, 0.0f, -1), 1);
    system.ExecDraw();
    render();
    int lit = 0, above = 0;
    // The grid covers the middle of the screen from y = 300. Rows above 384 are scanned as well,
    // so text that starts too high is counted separately and fails the test.
    for (int y = 300; y < 470; y += 2) {
        for (int x = 200; x < 440; x += 4) {
            const nntest::Rgba px = at(x, y);
            // The high limit on all three channels counts only the solid parts of glyphs, not
            // their soft edges.
            if (px.r > 200 && px.g > 200 && px.b > 200) {
                (y >= 384 ? lit : above)++;
            }
        }
    }
    EXPECT_GT(lit, 20) << "glyphs in the box from y = 384";
    EXPECT_EQ(above, 0);
    EXPECT_EQ(mgr->window[1]->y, 384.0f);
    system.KillAllTask();
    system.ExecCleanUp();
    endFrame();
}

TEST_F(CsPlayerDisplayTest, CreditSpritesDrawTheirEntrysSceneAtTheTranslationWithOnePlayerEach) {
    bankbuild::BankBuilder b;
    b.crops(CREDIT_ENTRY_CROPS, {kCrops});
    b.texture(CREDIT_ENTRY_CROPS_VALUE, 4, 4, kTexels);
    // Bank 0 places the cell, bank 1 (the content) has it elsewhere; the placement is drawn.
    cstest::Scene scene = bankbuild::cellScene({cell(100, 100, 1)}, {30}, 2);
    scene.banks[1].motions.clear();
    b.scene(CreditGraphicEntry[CREDIT_GR_LABEL], scene);
    std::vector<uint8_t> bytes = b.build();
    dir_.write(std::string(DataBankTypeTable[CREDIT_BANK].name) + ".bnk", bytes.data(), bytes.size());
    load(CREDIT_BANK);
    CreditSprite s{CreditGraphicEntry[CREDIT_GR_LABEL], 0, 0, 1, 1, 0.0f, 1, 2000, 1.0f};
    // Drawing the same sprite twice is what tests the reuse: a new player for each call would make
    // the count 2.
    CreditSprite_Draw(&s, 320.0f, 70.0f);
    CreditSprite_Draw(&s, 320.0f, 70.0f);
    EXPECT_EQ(CreditSprite_Count(), 1) << "one player per sprite, kept";
    render();
    // Moved by (320, 70), the cell covers x 420 to 520 and y 170 to 270, so the sample lies well
    // inside.
    expectColour(at(450, 220), 255, 0, 0, "the cell moved by (320, 70)");
    expectColour(at(150, 150), 0, 0, 0, "not at its own place");
    // Players are kept between draws, so they have to be released by hand before the graphics are
    // shut down.
    CreditSprite_Release();
    EXPECT_EQ(CreditSprite_Count(), 0);
    endFrame();
}

}  // namespace
