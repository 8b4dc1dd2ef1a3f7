// The movie manager's drawing on the headless display, into a 640 x 480
// frame-buffer object over a red clear colour: the black screen recorded as
// soon as a requested movie is loaded, then the decoded frame composed by the
// YUVCompose shader, compared with the reference decoder's frame (mpeg2dec),
// and a type-2 movie between rows 30 and 450.
#include <gtest/gtest.h>

// Plays a generated movie through the manager and compares the pixels that reach the frame buffer
// with an independent decode of the same stream. gradientVideo encodes the picture sequence,
// writeColourMovie wraps it into a movie file, and referencePictures with rgbAt turn the same
// elementary stream into expected colours. The fixture starts the graphics system and the layer's
// environment before the base set-up makes the manager. In a test, frames are run until a picture
// is ready, drawAndRender records and renders it, and the entry list and pixels are examined
// before HySystemEndFrame closes the graphics frame.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/common/test_env.h"
#include "tests/game/game_gl_context.h"
#include "tests/game/sfd_mgr_fixture.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;  // the game's screen
// Both sizes are multiples of 16, so the movie fills whole macroblocks, and the halved chroma
// planes come out as 32 x 24 without a remainder.
constexpr int kW = 64, kH = 48, kFrames = 12;

// A movie of smooth gradients (so that the chroma planes' filtering changes
// little) that moves by 10 luma levels a frame, as an MPEG-1 elementary stream.
std::vector<uint8_t> gradientVideo() {
    testenv::TempDir dir;
    // One header line, then for each frame a FRAME line and the raw Y, Cb and Cr planes in that
    // order. The planes carry no lengths, so the loops below must write exactly as many bytes as
    // W, H and the 4:2:0 format imply.
    std::string y4m = "YUV4MPEG2 W" + std::to_string(kW) + " H" + std::to_string(kH) + " F30000:1001 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < kFrames; f++) {
        y4m += "FRAME\n";
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++) {
                // Runs from 20 in the first frame's top left corner to 20 + 63 + 47 + 110 = 240 in
                // the last frame's bottom right, so the value does not wrap within a byte.
                y4m += char(20 + x + y + 10 * f);
            }
        }
        for (int y = 0; y < kH / 2; y++) {
            for (int x = 0; x < kW / 2; x++) {
                // Cb rises from left to right while Cr below falls from top to bottom. With
                // different directions, exchanged chroma planes or a flipped picture would give
                // other colours.
                y4m += char(64 + 2 * x + 2 * f);
            }
        }
        for (int y = 0; y < kH / 2; y++) {
            for (int x = 0; x < kW / 2; x++) {
                y4m += char(180 - 2 * y - 2 * f);
            }
        }
    }
    const std::string in = dir.write("in.y4m", y4m);
    const std::string video = dir.file("v.m1v");
    // The -F 4 rate matches the 30000:1001 of the header. A failed encoder run gives an empty
    // vector, which writeColourMovie turns into a test failure.
    if (mpvtest::runProgram({"mpeg2enc", "-f", "0", "-F", "4", "-q", "2", "-o", video}, in, "") != 0) {
        return {};
    }
    std::string v;
    testenv::readFile(video, &v);
    return std::vector<uint8_t>(v.begin(), v.end());
}

// The planes are stored without the decoder's row padding: luma texel (x, y) is at y * kW + x, and
// its chroma sample at (y / 2) * (kW / 2) + x / 2.
struct Picture {
    std::vector<uint8_t> y, cb, cr;  // kW x kH and two kW/2 x kH/2 planes
};

// The reference decoder's pictures of an elementary stream in display order
// (its pgmpipe output: Y rows of the padded width, then rows of Cb | Cr).
std::vector<Picture> referencePictures(const std::vector<uint8_t>& m1v) {
    testenv::TempDir dir;
    const std::string in = dir.write("in.m1v", std::string(m1v.begin(), m1v.end()));
    const std::string pgm = dir.file("out.pgm");
    std::vector<Picture> out;
    // The path is handed to the shell as $0 and not pasted into the command text, so special
    // characters in it are not interpreted. The decoder's messages are dropped, and its standard
    // output becomes the file read below.
    if (mpvtest::runProgram({"sh", "-c", "exec mpeg2dec -o pgmpipe \"$0\" 2>/dev/null", in}, "", pgm) != 0) {
        return out;
    }
    std::string d;
    testenv::readFile(pgm, &d);
    size_t at = 0;
    while (at < d.size()) {
        int pw = 0, ph = 0, maxv = 0, used = 0;
        // The images follow one another in one file, so the header is parsed at the running
        // offset. %n stores the header's length but does not count as a conversion, hence the
        // comparison with 3.
        if (std::sscanf(d.c_str() + at, "P5 %d %d %d%n", &pw, &ph, &maxv, &used) != 3) {
            break;
        }
        // One white-space byte separates the header from the pixels.
        at += size_t(used) + 1;
        if (d.size() - at < size_t(pw) * size_t(ph)) {
            break;
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data()) + at;
        // The image holds the luma rows plus half as many chroma rows: a height of 72 gives 72 * 2
        // / 3 = 48 luma rows, followed by 24 chroma rows.
        const int lumaRows = ph * 2 / 3;
        Picture pic;
        for (int r = 0; r < kH; r++) {
            // The source row advances by the padded width pw, but kW bytes are kept.
            pic.y.insert(pic.y.end(), p + size_t(r) * pw, p + size_t(r) * pw + kW);
        }
        for (int r = 0; r < kH / 2; r++) {
            const uint8_t* row = p + size_t(lumaRows + r) * pw;
            pic.cb.insert(pic.cb.end(), row, row + kW / 2);
            // Cr starts at half the padded width, not at kW / 2; the two differ as soon as the
            // decoder pads its rows.
            pic.cr.insert(pic.cr.end(), row + pw / 2, row + pw / 2 + kW / 2);
        }
        out.push_back(pic);
        at += size_t(pw) * size_t(ph);
    }
    return out;
}

// Studio-range BT.601 colour of a picture's texel (x, y).
std::array<int, 3> rgbAt(const Picture& p, int x, int y) {
    // Takes the nearest chroma sample without filtering. Texel (5, 7) uses sample 3 * 32 + 2 = 98.
    const int c = (y / 2) * (kW / 2) + x / 2;
    const double l = 1.164 * (p.y[size_t(y * kW + x)] - 16);
    const double cb = p.cb[size_t(c)] - 128, cr = p.cr[size_t(c)] - 128;
    auto clamp = [](double v) { return int(std::lround(std::min(255.0, std::max(0.0, v)))); };
    // For texel (0, 0) of the unencoded first frame, Y 20, Cb 64 and Cr 180 give l = 4.656, red
    // 87.6 rounded to 88, and green and blue below zero and clamped to 0.
    return {clamp(l + 1.596 * cr), clamp(l - 0.392 * cb - 0.813 * cr), clamp(l + 2.017 * cb)};
}

// Tolerates two levels of rounding, yet a pixel showing the red clear colour still fails because
// of its red channel.
bool isBlack(nntest::Rgba p) { return p.r <= 2 && p.g <= 2 && p.b <= 2; }

// The layer hook is a plain function pointer and cannot carry the fixture, so the environment is
// passed through this variable. It does not own the environment; TearDown clears it before
// deleting env_.
HyEnv* s_layerEnv = nullptr;
// Other layers get null, so a movie sent to a wrong layer does not arrive in the environment that
// the tests inspect.
HyEnv* layerEnv(int layer) { return layer == SFD_LAYER ? s_layerEnv : nullptr; }

// The manager over a started graphics system on the program's one GL
// context, drawing into a render environment of the 640 x 480 screen that
// the layer hook gives for render layer 16; the shader pair comes from the
// source tree.
class SfdMgrDisplayTest : public sfdtest::SfdMgrTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        HySystemConfigure c = hytest::gameConfiguration();
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 100 would become 128.
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        ASSERT_EQ(HySystemInit(nullptr, 0, nullptr, &c, buffer_), 1);
        // Set after HySystemInit succeeded, because TearDown also runs when an ASSERT has ended
        // SetUp early and must then not finish a system that was not started.
        graphics_ = true;
        server_ = std::make_unique<SpkSpangleServer>(4096);
        SpkSetDefaultSpangleServer(server_.get());
        frame_ = std::make_unique<nntest::FrameTarget>(kWidth, kHeight);
        ASSERT_TRUE(frame_->ok());

        env_ = new HyEnv(64);
        camera_ = new HyCamera();
        screen_ = new HyScreen();
        screen_->SetRect(0.0f, 0.0f, float(kWidth), float(kHeight));
        screen_->SetCenter(kWidth / 2.0f, kHeight / 2.0f);
        env_->m_camera = camera_;
        env_->m_screen = screen_;
        // Nothing is current: the movies go to the layer's environment.
        _hy_env_current = nullptr;
        s_layerEnv = env_;
        // Red makes uncovered pixels stand out from both the black screen and the picture.
        KfColorNNGL red;
        red.r = 1.0f;
        red.g = red.b = 0.0f;
        red.a = 1.0f;
        HySystemSetBackColorRGBA(&red);

        // Comes last because it makes the manager, which builds its shader program during
        // construction and therefore needs the GL context and graphics system started above.
        sfdtest::SfdMgrTest::SetUp();
    }
    // Called by the base SetUp once the file server runs and before new_SfdMgr. The "shader+"
    // device has to exist by then, or YUV_prog stays 0.
    void beforeManager() override {
        ASSERT_EQ(mkdir((dir.path() + "/shader").c_str(), 0755), 0);
        for (const char* name : {"YUVCompose.vert", "YUVCompose.frag"}) {
            std::string text;
            ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/fs/shader/" + name, &text)) << name;
            hostFile(std::string("shader/") + name, text);
        }
        ASSERT_EQ(IzFileServerAssign("shader+", IZFS_DEVICE_HOST, "shader/", IZFS_ACCESS_KDX), 1);
        savedLayerHook_ = g_ModeCtrlHooks.getLayer;
        g_ModeCtrlHooks.getLayer = layerEnv;
    }
    void TearDown() override {
        // Goes first: it deletes the task root, and with it the manager and its movies, while the
        // graphics system and GL objects still exist.
        sfdtest::SfdMgrTest::TearDown();
        g_ModeCtrlHooks.getLayer = savedLayerHook_;
        SfdMgr_DeleteYuvProgram();
        s_layerEnv = nullptr;
        _hy_env_current = nullptr;
        delete env_;
        if (camera_) {
            camera_->Destroy();
        }
        if (screen_) {
            screen_->Destroy();
        }
        frame_.reset();
        if (server_) {
            SpkEraseDefaultSpangleServer();
            server_.reset();
        }
        if (graphics_) {
            for (int i = 0; i < 3; i++) {
                _hyObjectManagerServer();
            }
            HySystemFinish();
        }
        // The graphics system was given this buffer, so it is freed after HySystemFinish. When
        // SetUp stopped before the allocation, freeing null does nothing.
        std::free(buffer_);
        _spkHeapSystemFinish();
        kitHeap_.reset();
    }
    // Records the manager's drawing and renders the environment.
    void drawAndRender() {
        // Draw merely records entries in the environment; the pixels change in Render. A failed
        // ASSERT in this helper leaves the helper and not the calling test.
        mgr_->Draw();
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        glFinish();
    }
    // The entry must exist, since its pointer is dereferenced unchecked; the tests assert
    // GetEntryCount first. Null means that the entry carries no primitive work.
    const HyPrimitiveEntryUnit* unitOf(int entry) {
        const auto* work = static_cast<const HyPrimitiveEntryWork*>(env_->GetEntry(entry)->data);
        return work ? work->first : nullptr;
    }
    static const std::vector<uint8_t>& video() {
        // Encoded at first use and shared by the tests of this program. A failed encoding is kept
        // too, as an empty vector.
        static std::vector<uint8_t> v = gradientVideo();
        return v;
    }
    void writeColourMovie(int n) {
        ASSERT_FALSE(video().empty());
        sfdw::Bytes bytes = closedSfd(video(), kW, kH, kFrames, false);
        // Pads a short file with zeros up to ML_SFD_ANALYZE_SIZE; the max keeps a longer file from
        // being cut.
        bytes.resize(std::max<size_t>(bytes.size(), ML_SFD_ANALYZE_SIZE), 0);
        writeMovie(n, bytes);
    }

    static constexpr unsigned kKitHeapBytes = 4u << 20;
    // Storage behind kitHeap_. Declared before it, so it is also destroyed after it.
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    uint8_t* buffer_ = nullptr;
    bool graphics_ = false;
    std::unique_ptr<SpkSpangleServer> server_;
    std::unique_ptr<nntest::FrameTarget> frame_;
    HyEnv* env_ = nullptr;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
    HyEnv* (*savedLayerHook_)(int) = nullptr;
};

// Load, Play and the first drawing follow one another without a frame() between them, so the slot
// is still loaded and not yet standing by when the black screen is expected.
TEST_F(SfdMgrDisplayTest, BlackScreenWhileLoadingThenTheComposedFrameOfTheReferenceDecoder) {
    const std::vector<Picture> reference = referencePictures(video());
    // The reference is indexed by the player's frame number later on, so a missing picture would
    // shift the comparison.
    ASSERT_EQ(reference.size(), size_t(kFrames));
    ASSERT_NE(YUV_prog, 0u) << "the shader pair built";
    // GL reports -1 for a uniform that the linked program does not have.
    EXPECT_GE(mgr_->yuvShader.samplerLocation, 0);
    EXPECT_GE(mgr_->yuvShader.intLocation[0], 0);
    EXPECT_GE(mgr_->yuvShader.intLocation[1], 0);

    writeColourMovie(87);
    mgr_->Load(1, 87, 0, SFD_TYPE_FULL);
    mgr_->Draw();
    EXPECT_EQ(env_->GetEntryCount(), 0) << "nothing before the start is asked for";
    SfdMgr_Play(1);
    ASSERT_EQ(mgr_->slot[1].state, SFD_STATE_LOADED);
    drawAndRender();
    EXPECT_EQ(_hy_env_current, nullptr) << "the current environment is restored";
    ASSERT_EQ(env_->GetEntryCount(), 1);
    const HyPrimitiveEntryUnit* black = unitOf(0);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->state.kind, HY_PRIM_2D_POLYGON);
    const auto* corners = static_cast<const NNS_PRIM3D_PC*>(black->vertices);
    // Triangle strip order: top left, top right, bottom left, bottom right. The depth of -3
    // differs from the -2 of the picture's own quad.
    const float want[4][2] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(corners[i].pos.x, want[i][0]) << i;
        EXPECT_EQ(corners[i].pos.y, want[i][1]) << i;
        EXPECT_EQ(corners[i].pos.z, -3.0f) << i;
        EXPECT_EQ(corners[i].color, HyPrimitiveRGBA(0xFF000000u)) << i;
    }
    // The outermost rows and columns, 0 and 479 or 0 and 639, show that the quad reaches the
    // screen's edges.
    for (int y : {0, 240, 479}) {
        for (int x : {0, 320, 639}) {
            EXPECT_TRUE(isBlack(frame_->screenPixel(x, y))) << x << "," << y << " shows the clear colour";
        }
    }
    // Closes the graphics frame after the checks. The next drawing is counted afresh, which is why
    // 2 entries are expected there and not 3.
    HySystemEndFrame();

    // Waiting for frame 3 or later makes sure the picture has moved on from the first one. No
    // further frame runs before drawing, so fno names the picture that is drawn.
    ASSERT_TRUE(frameUntil([&] {
        return mgr_->slot[1].state == SFD_STATE_PLAYING && movie(1)->TestStatus(ML_SFD_FLAG_READY) &&
               movie(1)->GetCurrentFrame()->fno >= 3;
    }));
    const int fno = movie(1)->GetCurrentFrame()->fno;
    drawAndRender();
    ASSERT_EQ(env_->GetEntryCount(), 2) << "black screen, then the picture";
    const HyPrimitiveEntryUnit* picture = unitOf(1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->state.kind, HY_PRIM_2D_SHADER);
    EXPECT_EQ(picture->state.clampMode, 3);
    EXPECT_EQ(picture->shader.program, int32_t(YUV_prog));
    EXPECT_EQ(picture->state.texture, movie(1)->m_textureSurface->GetUnit());
    EXPECT_EQ(picture->state.stage[0], movie(1)->m_secondSurface->GetUnit()) << "first chroma plane on unit 4";
    EXPECT_EQ(picture->state.stage[1], movie(1)->m_thirdSurface->GetUnit());
    // As a signed 16-bit value this is -1.
    EXPECT_EQ(env_->GetEntry(1)->attribute->m_sortPriority, int16_t(0xFFFF));

    // Every texel of the 64 x 48 picture covers 10 x 10 pixels; every third
    // is checked at its centre. The outermost chroma texels are left out:
    // the primitive layer binds the chroma planes with GL_CLAMP, so filtering
    // there mixes in the border colour.
    const Picture& ref = reference[size_t(fno)];
    const std::vector<uint8_t> screen = frame_->rgba();
    int worst = 0;
    // Visits rows 2 to 44 and columns 2 to 59, 300 texels in all. The odd step alternates between
    // even and odd positions within the chroma samples.
    for (int ty = 2; ty < kH - 2; ty += 3) {
        for (int tx = 2; tx < kW - 2; tx += 3) {
            // The rows read back start at the bottom of the screen, so y is flipped. Texel (2, 2)
            // has its centre at pixel (25, 25), which is row 454 of the buffer.
            const uint8_t* got = &screen[size_t(((kHeight - 1 - (ty * 10 + 5)) * kWidth + tx * 10 + 5) * 4)];
            const std::array<int, 3> w = rgbAt(ref, tx, ty);
            for (int c = 0; c < 3; c++) {
                worst = std::max(worst, std::abs(got[c] - w[size_t(c)]));
            }
        }
    }
    // Tight enough to notice a wrong frame: one frame more adds 10 to luma, 2 to Cb and takes 2
    // from Cr, which moves unclamped red by about 8, green by 12 and blue by 16.
    EXPECT_LE(worst, 6) << "frame " << fno << " against the reference decoder";
    HySystemEndFrame();
}

// The whole picture is squeezed into the band, 48 movie rows over 420 screen rows, instead of
// being cropped.
TEST_F(SfdMgrDisplayTest, TypeTwoMovieIsDrawnBetweenRowsThirtyAndFourHundredFiftyOverBlack) {
    writeColourMovie(20);
    mgr_->Load(0, 20, 0, SFD_TYPE_BAND);
    ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_STANDBY; }));
    SfdMgr_Play(0);
    ASSERT_TRUE(frameUntil([&] { return movie(0)->TestStatus(ML_SFD_FLAG_READY); }));
    drawAndRender();
    for (int x : {200, 325, 635}) {
        // Rows 29 and 450 are the nearest ones outside the band, and 30 and 449 below are the
        // first and last inside it, so a shift by a single row fails.
        for (int y : {0, 29, 450, 479}) {
            EXPECT_TRUE(isBlack(frame_->screenPixel(x, y))) << x << "," << y;
        }
        for (int y : {30, 240, 449}) {
            const nntest::Rgba p = frame_->screenPixel(x, y);
            EXPECT_FALSE(isBlack(p)) << x << "," << y;
            EXPECT_FALSE(p.r == 255 && p.g == 0 && p.b == 0) << x << "," << y << " shows the clear colour";
        }
    }
    HySystemEndFrame();
}

// The picture's chroma planes sit on texture units 4 and 5; after it those units
// are off again, so a flat green polygon of the layer's next frame stays green.
TEST_F(SfdMgrDisplayTest, PictureLeavesTheChromaUnitsOffForALaterUntexturedPolygon) {
    writeColourMovie(33);
    ASSERT_TRUE(loadStandby(0, 33));
    ASSERT_TRUE(playReady(0));
    drawAndRender();
    ASSERT_EQ(env_->GetEntryCount(), 2) << "black screen, then the picture";
    EXPECT_FALSE(isBlack(frame_->screenPixel(320, 240))) << "the picture is drawn";
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GLint(GL_TEXTURE0));
    // glIsEnabled answers for the active unit, so each chroma unit is made active before it is
    // asked.
    for (GLenum unit : {GL_TEXTURE4, GL_TEXTURE5}) {
        glActiveTexture(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit - GL_TEXTURE0;
    }
    // Undoes the loop's own change, so that the polygon below is drawn with the state the picture
    // left behind.
    glActiveTexture(GL_TEXTURE0);
    HySystemEndFrame();

    const KfPolygonVertex green[4] = {{100, 100, -3, 0xFF00FF00u},
                                      {200, 100, -3, 0xFF00FF00u},
                                      {100, 200, -3, 0xFF00FF00u},
                                      {200, 200, -3, 0xFF00FF00u}};
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    // These primitives are recorded directly and not by the manager, so the environment must be
    // made current by hand. It is taken away again before rendering, as the fixture leaves it.
    _hy_env_current = env_;
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    ASSERT_EQ(HyPrimitiveSetType(HY_PRIM_2D_POLYGON, 0), 1);
    ASSERT_EQ(HyPrimitiveSetPolygonVertex(green, 4, 4, &identity), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    _hy_env_current = nullptr;
    ASSERT_EQ(env_->Render(1, 1, 1), 1);
    glFinish();
    // The middle of the square from 100 to 200. A chroma unit left on would mix its texture into
    // the flat colour.
    const nntest::Rgba p = frame_->screenPixel(150, 150);
    EXPECT_LE(p.r, 3);
    EXPECT_GE(p.g, 252);
    EXPECT_LE(p.b, 3);
    HySystemEndFrame();
}

}  // namespace
