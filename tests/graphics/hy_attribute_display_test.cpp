// The draw attribute's set-up into the render-state context, the model
// library and the draw flags, and the debug print of both layers, over a
// started graphics system.
#include <gtest/gtest.h>

// First: it asks GL for the frame-buffer object prototypes.
#include "tests/model/nnframe_fixture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "graphics/hy_attribute.h"
#include "graphics/hy_dprint.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_print.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Print/nnprint.h"
#include "model/System/nnsystem.h"
#include "tests/graphics/hy_system_fixture.h"

namespace {

// Starts the graphics system with the game configuration and a frame target for drawing. The draw
// flag, draw type and view clipping live outside the attribute object, so they are put back after
// each test.
class HyAttributeTest : public hytest::SystemFixture {
protected:
    void SetUp() override {
        hytest::SystemFixture::SetUp();
        ASSERT_EQ(start(hytest::gameConfiguration()), 1);
        // Drawing goes to a frame buffer object: the pbuffer is not drawn to directly.
        frame_ = std::make_unique<nntest::FrameTarget>(640, 480);
        ASSERT_TRUE(frame_->ok());
        savedFlag_ = HyNnObjectGetDrawFlag();
        savedType_ = HyNnObjectGetDrawType();
    }
    void TearDown() override {
        HyNnObjectSetDrawFlag(0, savedFlag_);
        HyNnObjectSetDrawType(0, savedType_);
        HyNnSetViewClipping(1);
        // The frame target is released before the base tear-down, so that its GL objects do not
        // outlive the system started in SetUp.
        frame_.reset();
        hytest::SystemFixture::TearDown();
    }
    static GLint getInteger(GLenum name) {
        // glGetIntegerv writes nothing when it fails, and -1 matches none of the values the tests
        // compare with.
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    std::unique_ptr<nntest::FrameTarget> frame_;
    uint64_t savedFlag_ = 0;
    uint32_t savedType_ = 0;
};

using HyDPrintTest = HyAttributeTest;

// What the calls write to standard output.
std::string captureStdout(void (*write)()) {
    // Text still waiting in the stdio buffer is sent to the real output first, or it would end up
    // in the captured text.
    std::fflush(stdout);
    // mkstemp writes the chosen name over the X characters, so the path has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/hy_stdout_XXXXXX";
    int file = mkstemp(path);
    // The duplicate holds on to the real output while descriptor 1 points at the file. Redirecting
    // the descriptor catches stdio and direct writes alike.
    int saved = dup(1);
    dup2(file, 1);
    write();
    // Without this flush the text would stay buffered and come out on the restored output instead
    // of in the file.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    char chunk[1024];
    // Descriptor 1 was a duplicate of this one and shared its file offset, which now stands at the
    // end of the text.
    lseek(file, 0, SEEK_SET);
    // read gives 0 at the end and -1 on an error, and both end the loop.
    for (ssize_t n; (n = read(file, chunk, sizeof(chunk))) > 0;) {
        text.append(chunk, size_t(n));
    }
    close(file);
    unlink(path);
    return text;
}

// Points straight into the print character area; index 0 is the first glyph queued. The tests look
// at it between KfPrint and HySystemEndFrame.
const NNS_PRINT_CHAR* queued(int index) {
    return reinterpret_cast<const NNS_PRINT_CHAR*>(_hySystemGetAreaBase(HY_AREA_PRINT_CHAR)) + index;
}

}  // namespace

TEST_F(HyAttributeTest, TextureDisableBitSetsItsDrawFlagsWhileTheContextKeepsOnlyItsOwn) {
    const uint64_t highBit17 = 1ULL << 49;
    // Bits 5 and 11 belong to the set-up and must be cleared, since neither control asks for them.
    // Bits 0 and 1 do not belong to it and stay, giving 0x800004C3 in the low word.
    HyNnObjectSetDrawFlag(0, highBit17 | (1ULL << 5) | (1ULL << 11) | 0x3);
    HyAttribute attr;
    attr._setControl(0, HY_ATTR_TEXTURE_DISABLE | HY_ATTR_NO_FRAGMENT_LIGHT);
    attr._setupControlModel();
    uint64_t flag = HyNnObjectGetDrawFlag();
    EXPECT_EQ(uint32_t(flag), 0x800004C0u | 0x3u) << "bits 6, 7, 10 and 31 set, the kept low bits stay";
    // The mask 0x3FDFC00 covers high bits 10 to 16 and 18 to 25. It leaves out bit 17 (0x20000),
    // so that bit survives from the starting flag.
    EXPECT_EQ(uint32_t(flag >> 32), 0x3FDFC00u | 0x20000u) << "high bit 17 stays as it was";

    attr._setupTextureDisable();
    EXPECT_EQ(KfGetSystemParam()->textureDisableLow, 0u);
    EXPECT_EQ(KfGetSystemParam()->textureDisableHigh, 0x3FDFC00u);
}

TEST_F(HyAttributeTest, ControlModelSendsMaterialControlsAndCollectsTheirFlags) {
    HyNnObjectSetDrawFlag(0, 0);
    HyAttribute attr;
    attr.m_color[0] = 0.25f;
    attr.m_color[1] = 0.5f;
    attr.m_color[2] = 0.75f;
    attr.m_alpha = 0.5f;
    attr.m_blendMode = 5;
    attr._setControl(0, HY_ATTR_DIFFUSE2 | HY_ATTR_AMBIENT_BLACK | HY_ATTR_ALPHA | HY_ATTR_BLEND |
                            HY_ATTR_DRAWFLAG_7 | HY_ATTR_DRAWFLAG_10 | HY_ATTR_DRAWFLAG_5 | HY_ATTR_DRAWFLAG_31 |
                            HY_ATTR_NO_VIEW_CLIPPING);
    attr._setupControlModel();
    EXPECT_EQ(nngMatCtrlDiffuse.mode, 2);
    EXPECT_EQ(nngMatCtrlDiffuse.b, 0.75f);
    EXPECT_EQ(nngMatCtrlAmbient.mode, 1);
    EXPECT_EQ(nngMatCtrlAmbient.r, 0.0f);
    EXPECT_EQ(nngMatCtrlBlendMode, 2);
    EXPECT_EQ(nngMatCtrlAlpha.alpha, 0.5f);
    // Bits 5, 7, 10 and 31 come from the controls named after them, and bits 20, 21, 23 and 25
    // from the material controls. The fragment light flag joins them because
    // HY_ATTR_NO_FRAGMENT_LIGHT is not set here.
    const uint64_t expect = (1ULL << 25) | (1ULL << 20) | (1ULL << 21) | (1ULL << 23) | (1ULL << 7) |
                            (1ULL << 10) | (1ULL << 5) | (1ULL << 31) | HyNnGetShaderFragmentLightFlag();
    EXPECT_EQ(HyNnObjectGetDrawFlag(), expect);
    EXPECT_EQ(HyNnGetViewClipping(), 0u);

    // The same attribute is set up again with one control. Flags left from the first pass would
    // show in the zero expected below, and view clipping has to come back on.
    attr._setControl(0, HY_ATTR_NO_FRAGMENT_LIGHT);
    attr._setupControlModel();
    EXPECT_EQ(HyNnObjectGetDrawFlag(), 0u) << "the low bits the set-up owns are cleared first";
    EXPECT_EQ(HyNnGetViewClipping(), 1u);
}

TEST_F(HyAttributeTest, PrimitiveBlendByBlendMode) {
    // Rows are blend mode, then the expected primitive blend. Modes 4, 5, 8 and 9 have a value of
    // their own; 6, 3 and -1 all give 1.
    const int table[][2] = {{4, 0}, {5, 2}, {8, 3}, {9, 4}, {6, 1}, {3, 1}, {-1, 1}};
    HyAttribute attr;
    for (const auto& row : table) {
        attr.m_blendMode = int8_t(row[0]);
        // No row expects -5, so a set-up that leaves the blend untouched fails.
        nnSetPrimitiveBlend(-5);
        attr._setupBlendModePrimitive();
        EXPECT_EQ(nngDrawPrimBlend, row[1]) << "blend mode " << row[0];
    }
}

TEST_F(HyAttributeTest, DepthMaskAndFunctionFollowTheDrawTypeAndStoreType) {
    // The low three bits of drawType choose the bytes that count: 5 reads index 0 and 2 reads
    // index 2. The rows ending in 7 and 3 ignore the bytes and give mask 1 with GL_LEQUAL.
    struct Case {
        uint32_t drawType;
        uint8_t writeOff0, writeOff2, testOn0, testOn2;
        int mask;
        GLenum func;
    };
    const Case cases[] = {
        {0x305, 0, 1, 1, 1, 1, GL_LEQUAL}, {0x305, 1, 0, 1, 1, 0, GL_LEQUAL}, {0x305, 0, 0, 0, 1, 1, GL_ALWAYS},
        {0x302, 0, 1, 1, 1, 0, GL_LEQUAL}, {0x302, 1, 0, 1, 0, 1, GL_ALWAYS}, {0x302, 0, 0, 0, 1, 1, GL_LEQUAL},
        {0x307, 1, 1, 0, 0, 1, GL_LEQUAL}, {0x303, 1, 1, 0, 0, 1, GL_LEQUAL},
    };
    NNS_SCREEN_CONFIG screen = {640, 480};
    nnConfigureSystemGL(&screen);
    for (const Case& c : cases) {
        HyAttribute attr;
        attr.m_depthWriteOff[0] = c.writeOff0;
        attr.m_depthWriteOff[2] = c.writeOff2;
        attr.m_depthTestOn[0] = c.testOn0;
        attr.m_depthTestOn[2] = c.testOn2;
        int mask = -1;
        uint32_t func = 0;
        attr._calcDepthMode(c.drawType, &mask, &func);
        EXPECT_EQ(mask, c.mask) << std::hex << c.drawType;
        EXPECT_EQ(func, uint32_t(c.func)) << std::hex << c.drawType;

        HyNnObjectSetDrawType(0, c.drawType);
        attr._setupBufferMode();
        // Flag bit 3 follows the write-off byte even where the depth mask does not: for 0x307 the
        // byte at index 0 is 1, so the bit is set although the mask stays 1.
        bool passWriteOff = (c.drawType & 7) == 2 ? c.writeOff2 : c.writeOff0;
        EXPECT_EQ((HyNnObjectGetDrawFlag() >> 3) & 1, uint64_t(passWriteOff))
            << std::hex << c.drawType << " " << int(c.writeOff0) << int(c.writeOff2);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
        // The state is read between begin and end, after nnBeginDrawPrimitive2D has passed the
        // depth settings on to GL.
        EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GLint(c.func)) << std::hex << c.drawType;
        EXPECT_EQ(getInteger(GL_DEPTH_WRITEMASK), c.mask) << std::hex << c.drawType;
        nnEndDrawPrimitive2D();
    }
    const KfSystemParam* p = KfGetSystemParam();
    EXPECT_EQ(p->depthWrite[2], 0u) << "the last case's write-off bytes reach the context inverted";
    // The cases do not touch index 1, so this is the constructor's byte after the same inversion.
    EXPECT_EQ(p->depthWrite[1], 1u);
    EXPECT_EQ(p->depthTest[0], 0u);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(HyAttributeTest, FogStencilAndPrimitiveParametersReachTheContextAndGL) {
    HyAttribute attr;
    attr._setControl(0, HY_ATTR_FOG);
    // The top byte of the colour is dropped, so the context holds 0x102030. The near and far
    // values are negative here and arrive with their sign turned, as 10 and 110.
    attr.m_fogColor = 0xAA102030;
    attr.m_fogNear = -10.0f;
    attr.m_fogFar = -110.0f;
    attr.m_fogFarAmount = 1.0f;
    attr._setupFogMode();
    const KfSystemParam* p = KfGetSystemParam();
    EXPECT_EQ(_hySystemGetContext()->fogActive, 1u);
    EXPECT_EQ(p->fogSwitch, 1u);
    EXPECT_EQ(p->fogColor, 0x102030u);
    EXPECT_FLOAT_EQ(p->fogStart, 10.0f);
    EXPECT_FLOAT_EQ(p->fogEnd, 110.0f);
    attr._setControl(0, 0);
    attr._setupFogMode();
    EXPECT_EQ(_hySystemGetContext()->fogActive, 0u);
    EXPECT_EQ(p->fogSwitch, 0u);

    attr.m_stencilTest = 3;
    attr.m_stencilOp = 1;
    attr.m_stencilValue = 9;
    attr.m_stencilMask = 0xF;
    attr._setupStencil();
    EXPECT_EQ(p->stencilTest, 3);
    EXPECT_EQ(p->stencilOp, 1);
    EXPECT_EQ(p->stencilValue, 9);
    EXPECT_EQ(p->stencilMask, 0xFu);

    // 0x123 arrives as 0x23: bit 8 does not fit the profile field and is lost.
    attr.m_userProfile = 0x123;
    attr.m_lodBias = 1.5f;
    attr._setupShaderUserProfile();
    attr._setupTextureLODBias();
    EXPECT_EQ(p->userProfile, 0x23u);
    EXPECT_EQ(p->lodBias, 1.5f);

    attr.m_lineWidth = 2.0f;
    attr._setupParameterPrimitive();
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
}

TEST_F(HyAttributeTest, ConstructorDefaults) {
    HyAttribute attr;
    EXPECT_EQ(attr.m_sortPriority, 127);
    EXPECT_EQ(attr.m_blendMode, 3);
    EXPECT_EQ(attr.m_textureMode, 7);
    EXPECT_EQ(attr.m_primColor, 0xFFFFFFFFu);
    EXPECT_EQ(attr.m_fogFar, -65536.0f);
    EXPECT_EQ(attr.m_depthWriteOff[2], 1);
    EXPECT_EQ(attr.m_stencilMask, 255u);
    EXPECT_EQ(attr.m_lineWidth, 0.5f);
}

TEST_F(HyDPrintTest, PixelPositionsBecomeCharacterCells) {
    KfSetPrintSize(12);
    // With 12-pixel cells, 25 / 12 gives column 2 and 37 / 12 gives row 3, so the glyph starts at
    // 24, 36.
    KfPrint(25, 37, "x");
    EXPECT_EQ(queued(0)->v[0].x, 24.0f) << "column 2";
    EXPECT_EQ(queued(0)->v[0].y, 36.0f) << "row 3";
    EXPECT_EQ(KfGetPrintSize(), 12);
    HySystemEndFrame();
}

TEST_F(HyDPrintTest, LinesAreCutTwoBytesShortOfTheLineBuffer) {
    std::string text(600, 'a');
    // The line buffer is 512 bytes in this configuration, so 600 characters are cut to 510.
    KfPrint(0, 0, "%s", text.c_str());
    const char* line = reinterpret_cast<const char*>(_hySystemGetAreaBase(HY_AREA_PRINT_LINE));
    EXPECT_EQ(std::strlen(line), 510u);
    // Formatting once turns "%s%%d" into "50%d". A second formatting pass would take the %d left
    // in it for a conversion.
    KfPrint(0, 12, "%s%%d", "50");
    EXPECT_STREQ(line, "50%d") << "the line is queued as text";
    HySystemEndFrame();
}

TEST_F(HyDPrintTest, NothingPrintsWithoutBothBuffers) {
    char* line = reinterpret_cast<char*>(_hySystemGetAreaBase(HY_AREA_PRINT_LINE));
    std::strcpy(line, "kept");
    // A line buffer without a character buffer is not enough: printing is switched off, and the
    // marker text in the line buffer shows that KfPrint returned before formatting.
    _KfPrintSetBuffer(nullptr, line, 0, 512, 0);
    EXPECT_EQ(KfCheckPrintEnable(), 0);
    KfPrint(0, 0, "new");
    EXPECT_STREQ(line, "kept");
    KfInitPrint();
    KfSetPrintEnable();
    KfPrint(0, 0, "new");
    EXPECT_STREQ(line, "kept") << "enabled without buffers still writes nothing";
}

TEST_F(HyDPrintTest, ColourIsStoredAsARGBAndQueuedAsRGBA) {
    // As ARGB this is alpha 0x80 and full red, so the queued vertex must hold r 0xFF and a 0x80;
    // copying the bytes in the wrong order would swap them.
    KfSetPrintColor(0x80FF0000);
    EXPECT_EQ(KfGetPrintColor(), 0x80FF0000u);
    KfPrint(0, 0, "x");
    const NNS_PRINT_VERTEX& v = queued(0)->v[0];
    EXPECT_EQ(v.r, 0xFF);
    EXPECT_EQ(v.g, 0x00);
    EXPECT_EQ(v.b, 0x00);
    EXPECT_EQ(v.a, 0x80);
    HySystemEndFrame();
}

TEST_F(HyDPrintTest, PopRestoresWhatPushSavedAndUnbalancedUseIsReported) {
    HyDPrintSetColor(0xFF00FF00);
    HyDPrintSetWidth(10);
    HyDPrintSetHeight(14);
    ASSERT_EQ(HyDPrintPush(), 1);
    HyDPrintSetColor(0xFFFFFFFF);
    // HyDPrintSetSize replaces the separate width and height, so the pop has to restore 10 and 14
    // as two values.
    HyDPrintSetSize(20);
    EXPECT_EQ(HyDPrintGetWidth(), 20);
    ASSERT_EQ(HyDPrintPop(), 1);
    EXPECT_EQ(HyDPrintGetColor(), 0xFF00FF00u);
    EXPECT_EQ(HyDPrintGetWidth(), 10);
    EXPECT_EQ(HyDPrintGetHeight(), 14);

    int level = 0, code = 0;
    EXPECT_EQ(HyDPrintPop(), 0);
    _hyNotifyGetLast(&level, &code);
    EXPECT_EQ(code, 85);
    EXPECT_EQ(level, 3);

    HyDPrintPush();
    HyDPrintPush();
    HySystemEndFrame();
    _hyNotifyGetLast(&level, &code);
    EXPECT_EQ(code, 86);
    HySystemBeginFrame();
    EXPECT_EQ(HyDPrintPop(), 0) << "the next frame starts empty";

    // Takes 64-byte blocks until the entry area is used up. A push needs memory from that area, so
    // the next one returns 0 and reports code 84.
    while (HySystemGetEntryWork(64)) {
    }
    EXPECT_EQ(HyDPrintPush(), 0);
    _hyNotifyGetLast(&level, &code);
    EXPECT_EQ(code, 84);
}

TEST_F(HyDPrintTest, CentreAndAspectAreKeptAndReset) {
    HyDPrintSetCenter(320.0f, 240.0f);
    HyDPrintSetAspect(2.0f, 0.5f);
    float x = 0, y = 0;
    HyDPrintGetCenter(&x, &y);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 240.0f);
    HyDPrintGetAspect(&x, &y);
    EXPECT_EQ(y, 0.5f);
    // Opening the print library again puts the centre back to 0 and the aspect to 1.
    _hyDPrintOpenLibrary();
    HyDPrintGetAspect(&x, &y);
    EXPECT_EQ(x, 1.0f);
    HyDPrintGetCenter(&x, &y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(HyDPrintTest, FrameEndDrawsTheQueuedGlyphs) {
    NNS_SCREEN_CONFIG screen = {640, 480};
    nnConfigureSystemGL(&screen);
    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    KfSetPrintColor(0xFFFFFFFF);
    KfSetPrintSize(16);
    KfPrint(0, 0, "HHHH");
    HySystemEndFrame();
    glFinish();

    static GLubyte pixels[64 * 16 * 4];
    // Printing counts rows from the top and glReadPixels from the bottom, so the first text row of
    // 16 pixels starts at 464. Four 16-pixel glyphs fill the 64 columns.
    glReadPixels(0, 480 - 16, 64, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    int lit = 0;
    for (int i = 0; i < 64 * 16; i++) {
        if (pixels[4 * i] > 128 && pixels[4 * i + 1] > 128) {
            lit++;
        }
    }
    EXPECT_GT(lit, 20) << "glyph pixels in the top-left cells";
    // The same block at the bottom must stay dark; text drawn upside down would light it.
    glReadPixels(0, 0, 64, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    int litBelow = 0;
    for (int i = 0; i < 64 * 16; i++) {
        litBelow += pixels[4 * i] > 128;
    }
    EXPECT_EQ(litBelow, 0) << "nothing at the bottom of the screen";
}

TEST_F(HyDPrintTest, ConsoleTextGoesToStandardOutputUnchangedAndCut) {
    EXPECT_EQ(captureStdout([] { KfPrintConsole("score %d%%\n", 5); }), "score 5%\n");
    // captureStdout takes a plain function pointer, so the lambda cannot capture and builds its
    // string inside. The console line is cut at 4094 characters.
    std::string out = captureStdout([] { KfPrintConsole("%s", std::string(5000, 'b').c_str()); });
    EXPECT_EQ(out.size(), 4094u);
    // Printing is switched on again inside the lambda, so the disabled state does not leak into
    // what follows.
    EXPECT_EQ(captureStdout([] {
                  KfSetPrintDisable();
                  KfPrintConsole("hidden");
                  KfSetPrintEnable();
              }),
              "");
}
