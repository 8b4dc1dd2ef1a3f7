// Movie display and the complete movie object on the test display: textures
// made for each layout, frames of a movie written by the test played through
// the frame loop driven by hand, the quad recorded into a render environment,
// and the on-screen debug rows.
#include <gtest/gtest.h>

#include "tests/graphics/hy_prim_fixture.h"
#include "tests/model/nnframe_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/hy_dprint.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdsfx.h"
#include "graphics/kf_varn/kf_print.h"
#include "model/Print/nnprint.h"
#include "system/iz_fileserver.h"
#include "tests/toolkit/ml_sfd_movie_fixture.h"
#include "toolkit/movie/ml_sfd_analyze.h"
#include "toolkit/movie/ml_sfd_simple.h"

namespace {

// 64 x 48 divides into 4 x 3 whole 16 x 16 macroblocks, so each 16-column band of the picture
// falls on block borders and coding errors do not bleed from one band into the next.
constexpr int kW = 64, kH = 48, kFrames = 12;

// Picture of frame f: three colour bars of 16 columns (luma 60, 120, 180
// with their own chroma), and in the last 16 columns a grey marker whose
// luma tells the frame number (rows 0-31) above a gradient that moves with
// the frame (rows 32-47).
int markerLuma(int frame) { return 30 + 8 * frame; }
// Three lumas but four chroma entries: the fourth band takes its luma from the marker or the
// gradient, and its chroma of 128 keeps it grey.
const int kBarLuma[3] = {60, 120, 180};
const int kBarCb[4] = {90, 160, 60, 128};
const int kBarCr[4] = {200, 80, 60, 128};

// Writes the frames as a raw Y4M clip, has mpeg2enc code it as a video stream and returns the
// stream's bytes. The result is empty when the encoder fails, which SetUp turns into a fatal
// failure.
std::vector<uint8_t> colourVideo(int frames) {
    testenv::TempDir dir;
    std::string y4m = "YUV4MPEG2 W" + std::to_string(kW) + " H" + std::to_string(kH) + " F30000:1001 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < frames; f++) {
        y4m += "FRAME\n";
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++) {
                // In frame 3 the pixel (56, 8) gets the marker luma 30 + 24 = 54, and (56, 40)
                // gets 16 + (96 + 24) % 200 = 136. The modulo keeps the gradient within 16 to 215:
                // at x = 63 in frame 11 the sum 268 wraps to 68 and gives 84.
                int luma = x < 48 ? kBarLuma[x / 16] : y < 32 ? markerLuma(f) : 16 + ((x - 48) * 12 + f * 8) % 200;
                y4m += char(luma);
            }
        }
        // Y4M wants the whole Cb plane before the Cr plane, each at half size in both directions,
        // so a band of 16 luma columns is 8 chroma columns wide here.
        for (const int* plane : {kBarCb, kBarCr}) {
            for (int y = 0; y < kH / 2; y++) {
                for (int x = 0; x < kW / 2; x++) {
                    y4m += char(plane[x / 8]);
                }
            }
        }
    }
    std::string in = dir.write("in.y4m", y4m);
    std::string video = dir.file("v.m1v");
    if (mpvtest::runProgram({"mpeg2enc", "-f", "0", "-F", "4", "-q", "2", "-o", video}, in, "") != 0) {
        return {};
    }
    std::string v;
    testenv::readFile(video, &v);
    return std::vector<uint8_t>(v.begin(), v.end());
}

// The frame number a marker luma stands for, -1 for none.
int frameOfLuma(int luma) {
    // Markers are 8 apart and the tolerance is 3, so the ranges never overlap: frame 2 (46) takes
    // 43 to 49, frame 3 (54) takes 51 to 57, and 50 matches neither. The search goes past the last
    // frame so that a luma beyond the movie's range is reported by its number.
    for (int f = 0; f < 2 * kFrames; f++) {
        if (std::abs(luma - markerLuma(f)) <= 3) {
            return f;
        }
    }
    return -1;
}

// A graphics system with a render environment, camera and screen made
// current over a 64 x 64 target.
struct Graphics : hyprimtest::PrimFixture {
    // The empty body makes the fixture a concrete type, so the display tests can hold it as a
    // member and call its SetUp and TearDown by hand.
    void TestBody() override {}
    using PrimFixture::SetUp;
    using PrimFixture::TearDown;
    HyEnv* env() { return env_; }
    HySpkEnvEntry* lastEntry() { return PrimFixture::lastEntry(); }
    void endFrame() { PrimFixture::endFrame(); }
};

// A movie object that keeps the decoder's planes of every frame it is
// handed, before the display uploads them.
class PlaneKeepingMovie : public MlSfdSimple {
public:
    using MlSfdSimple::MlSfdSimple;
    using IzBase::SetStatus;
    // Runs in place of the display's own frame handler and passes the frame on at the end. The
    // copies come first, so the tests can compare the uploaded textures with what the decoder
    // delivered.
    void _setupFrame(void* handle, MwsfdFrmObj* frame) override {
        MwsfdYccPlane p;
        mwPlyCalcYccPlane(frame->bufadr, frame->width, frame->height, &p);
        y = copy(p.y_ptr, p.y_width, frame->width, frame->height);
        cb = copy(p.cb_ptr, p.cb_width, frame->width / 2, frame->height / 2);
        cr = copy(p.cr_ptr, p.cr_width, frame->width / 2, frame->height / 2);
        // Only a display that converts to RGBA has this buffer. The frame is converted a second
        // time into memory of the test, with a pitch of four bytes per pixel (256 for a width of
        // 64), to give a reference for the texture.
        if (m_convertBuffer) {
            const int w = GetWidth(), h = GetHeight();
            rgba.assign(size_t(w * h * 4), 0);
            mwPlyFxSetOutBufPitchHeight(static_cast<MWPLY*>(handle), w * 4, h);
            mwPlyFxCnvFrmRgba8888(static_cast<MWPLY*>(handle), frame, rgba.data());
        }
        // The step loops compare this counter with the last value they saw to tell whether a step
        // brought a new frame.
        taken++;
        MlSfdSimple::_setupFrame(handle, frame);
    }
    MwsfdFrmObj& frame() { return m_frame; }

    std::vector<uint8_t> y, cb, cr;
    std::vector<uint8_t> rgba;  // the frame converter's picture
    int taken = 0;

private:
    // Drops the padding between the rows: the source advances by the pitch, the result is packed
    // to w bytes a row and can be compared directly with texBytes.
    static std::vector<uint8_t> copy(const char* plane, int pitch, int w, int h) {
        std::vector<uint8_t> out;
        for (int row = 0; row < h; row++) {
            out.insert(out.end(), plane + row * pitch, plane + row * pitch + w);
        }
        return out;
    }
};

struct TexSize {
    int width, height, internal;
};

TexSize texSize(unsigned name) {
    // The -1 values stay if GL reports nothing, so a missing texture cannot pass for one of the
    // expected sizes. The texture is left bound on return.
    TexSize s = {-1, -1, -1};
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &s.internal);
    return s;
}

std::vector<uint8_t> texBytes(unsigned name, GLenum format, int w, int h) {
    // Formats other than GL_RGBA are counted as one byte per texel, which suits the luminance
    // planes read here.
    std::vector<uint8_t> out(size_t(w * h * (format == GL_RGBA ? 4 : 1)));
    glBindTexture(GL_TEXTURE_2D, name);
    // With the default pack alignment of 4, rows whose byte length is not a multiple of 4 would be
    // padded and GL would write past the end of the packed buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Studio-range BT.601 colour of one luma and chroma triple.
std::array<int, 3> rgbOf(int y, int cb, int cr) {
    // For the first bar (60, 90, 200) the luma term is 1.164 * 44 = 51.2, which gives red 166,
    // green 8 and a blue of -25 that is clamped to 0.
    const double l = 1.164 * (y - 16);
    auto clamp = [](double v) { return int(std::lround(std::min(255.0, std::max(0.0, v)))); };
    return {clamp(l + 1.596 * (cr - 128)), clamp(l - 0.392 * (cb - 128) - 0.813 * (cr - 128)),
            clamp(l + 2.017 * (cb - 128))};
}

// Text rows of the characters queued by the debug print, from the queue's start.
std::map<int, std::string> queuedRows() {
    std::map<int, std::string> rows;
    // Reads the text back from the quads of the queued characters. Corners 0 and 1 give the cell
    // width, corners 0 and 3 its height, and position divided by cell size gives the column and
    // row. The walk ends at the first character with alpha 0, so the storage must be cleared
    // before the text under test is printed.
    const NNS_PRINT_CHAR* c = reinterpret_cast<const NNS_PRINT_CHAR*>(_hySystemGetAreaBase(HY_AREA_PRINT_CHAR));
    for (int i = 0; i < int(hytest::gameConfiguration().printCharNum) && c[i].v[0].a != 0; i++) {
        const float cw = c[i].v[1].x - c[i].v[0].x;
        const float ch = c[i].v[3].y - c[i].v[0].y;
        const int row = int(std::lround(c[i].v[0].y / ch));
        const size_t column = size_t(std::lround(c[i].v[0].x / cw));
        // The texture coordinates address a grid of 16 x 16 glyphs: s = 1/16 and t = 4/16 give 1 +
        // 16 * 4 = 65, the letter A.
        const int code = int(std::lround(c[i].v[0].s * 16)) + 16 * int(std::lround(c[i].v[0].t * 16));
        std::string& text = rows[row];
        // Characters may leave gaps in a row, so the string grows with blanks up to the column
        // being written.
        if (text.size() <= column) {
            text.resize(column + 1, ' ');
        }
        text[column] = char(code);
    }
    return rows;
}

// Empties the queue (drawing what it held) and clears its storage.
void clearPrintQueue() {
    // The flush has to come before the clearing, as it still draws the queued characters. Without
    // the clearing, the tail of a longer earlier text would follow the new one, because queuedRows
    // stops only at an alpha of 0.
    KfFlushPrint();
    std::memset(_hySystemGetAreaBase(HY_AREA_PRINT_CHAR), 0,
                nnGetPrintBufferSize(hytest::gameConfiguration().printCharNum));
}

class MlSfdDisplayTest : public MlSfdMovieEnv {
protected:
    void SetUp() override {
        // The graphics come up before the movie environment, since the movies make GL textures.
        // graphics_ is set only after that succeeded and tells TearDown whether there is anything
        // to shut down.
        gfx_.SetUp();
        if (HasFatalFailure()) {
            return;
        }
        graphics_ = true;
        MlSfdMovieEnv::SetUp();
        if (!ready()) {
            return;
        }
        // The static keeps the encoded video for the whole test run, so the encoder runs once and
        // not for each test.
        static std::vector<uint8_t> video = colourVideo(kFrames);
        ASSERT_FALSE(video.empty());
        movie_ = closedSfd(video, kW, kH, kFrames, false);
        // A short movie is padded with zeros so that the analysis has its full ML_SFD_ANALYZE_SIZE
        // bytes to read.
        if (movie_.size() < ML_SFD_ANALYZE_SIZE) {
            movie_.resize(ML_SFD_ANALYZE_SIZE, 0);
        }
    }
    void TearDown() override {
        // Reverse order of SetUp: the movie side goes first, while the graphics it was built on
        // still exist.
        MlSfdMovieEnv::TearDown();
        if (graphics_) {
            gfx_.TearDown();
        }
    }
    // An object over the memory movie with the game's row block, analysed.
    PlaneKeepingMovie* newMovie() {
        // The object is given a pointer into movie_, so movie_ must not change while it lives. The
        // caller has to end it with destroy().
        PlaneKeepingMovie* movie = new PlaneKeepingMovie(movie_.data(), unsigned(movie_.size()));
        EXPECT_EQ(movie->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1);
        EXPECT_EQ(movie->AnalyzeDataStart(), 1);
        // AnalyzeDataStart only begins the analysis; one step of the frame loop must be enough to
        // clear the waiting flag.
        step();
        EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_WAITING));
        return movie;
    }
    // A display whose textures are made for a creation record set by hand.
    static int createFor(MlSfdDisplay* display, int32_t format, int32_t composition, int w, int h) {
        // Fills the creation record directly and skips PlayStart, so a layout can be tried without
        // a player handle. Returns the result of CreateTexture, 1 for success and 0 for failure.
        MwsfdCrePrm* c = display->GetHandleParam();
        c->buffmt = format;
        c->composition = composition;
        c->max_width = w;
        c->max_height = h;
        return display->CreateTexture();
    }
    // Records the display's quad and renders the environment into the bound target.
    void drawQuad(MlSfdDisplay* display) {
        // Draw only records the quad; the pixels appear when the environment is rendered, and
        // glFinish makes sure they are complete before a test reads them. A failed ASSERT here
        // leaves this helper only, not the calling test.
        display->Draw();
        ASSERT_EQ(gfx_.env()->Render(1, 1, 1), 1);
        glFinish();
    }
    static void destroy(MlSfdBase* object) {
        // The object goes away through Destroy followed by a pass of the system server, so the
        // pointer must not be used after this call.
        object->Destroy();
        MlSfdSystemServer();
    }

    Graphics gfx_;
    bool graphics_ = false;
    sfdw::Bytes movie_;
};

TEST_F(MlSfdDisplayTest, EachLayoutGetsItsTexturesAndReleasesThem) {
    struct Case {
        const char* name;
        int32_t format, composition;
        uint32_t planeSwitch;
        int w, h;
        std::vector<TexSize> textures;  // empty: none made
        bool buffer;
    };
    // Planes need both format 3 and the switch; format 0, or format 3 without the switch, falls
    // back to one RGBA texture with a conversion buffer. Composition 33 halves the height, 480 to
    // 240, and the chroma planes are half of that again, 160 x 120. An unknown format still
    // reports success but makes nothing.
    const Case cases[] = {
        {"planes", 3, 17, 1, 64, 48, {{64, 48, 1}, {32, 24, 1}, {32, 24, 1}}, false},
        {"plane format without the switch", 3, 17, 0, 64, 48, {{64, 48, GL_RGBA}}, true},
        {"default format", 0, 17, 1, 64, 48, {{64, 48, GL_RGBA}}, true},
        {"alpha full stream", 0, 33, 0, 320, 480, {{320, 240, GL_RGBA}}, true},
        {"alpha full planes", 3, 33, 1, 320, 480, {{320, 240, 1}, {160, 120, 1},
                                                   {160, 120, 1}}, false},
        {"unknown format", 9, 17, 1, 64, 48, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the object exists, so the last comparison of the case covers the object
        // itself as well as its textures.
        const std::vector<uint32_t> before = heapStatus();
        PlaneKeepingMovie* movie = new PlaneKeepingMovie(movie_.data(), unsigned(movie_.size()));
        movie->m_planeSwitch = c.planeSwitch;
        ASSERT_EQ(createFor(movie, c.format, c.composition, c.w, c.h), 1);
        HyTextureSurface* surfaces[3] = {movie->m_textureSurface, movie->m_secondSurface, movie->m_thirdSurface};
        std::vector<unsigned> names;
        for (size_t i = 0; i < 3; i++) {
            // A surface must exist exactly for the first textures.size() slots: one for RGBA,
            // three for planes, none for the unknown format.
            EXPECT_EQ(surfaces[i] != nullptr, i < c.textures.size()) << i;
            if (i < c.textures.size() && surfaces[i]) {
                EXPECT_EQ(movie->m_texName[i], surfaces[i]->_getTexName());
                const TexSize s = texSize(movie->m_texName[i]);
                EXPECT_EQ(s.width, c.textures[i].width) << i;
                EXPECT_EQ(s.height, c.textures[i].height) << i;
                EXPECT_EQ(s.internal, c.textures[i].internal) << i;
                names.push_back(movie->m_texName[i]);
            }
        }
        EXPECT_EQ(movie->m_convertBuffer != nullptr, c.buffer);
        if (!names.empty()) {
            const GLenum format = c.buffer ? GL_RGBA : GL_LUMINANCE;
            const std::vector<uint8_t> before0 = texBytes(names[0], format, c.textures[0].width, c.textures[0].height);
            // Four bytes per pixel is more than the one and a half a packed 4:2:0 picture takes,
            // so the plane copies stay inside the buffer. The pattern would show up in the texture
            // if the frame were uploaded after all.
            std::vector<char> garbage(size_t(c.w * c.h * 4), 0x5A);
            MwsfdFrmObj defaultFormat = {};
            defaultFormat.bufadr = garbage.data();
            defaultFormat.width = c.w;
            defaultFormat.height = c.h;
            movie->_setupFrame(nullptr, &defaultFormat);
            EXPECT_EQ(texBytes(names[0], format, c.textures[0].width, c.textures[0].height), before0)
                << "a frame of format 0 changes no texture";
        }
        if (c.buffer) {
            // The conversion buffer has to come out of this heap: for 64 x 48 that is at least 64
            // * 48 * 4 = 12288 bytes more than before.
            EXPECT_GE(heapStatus()[0], before[0] + unsigned(c.textures[0].width * c.textures[0].height * 4));
        }
        movie->DestroyTexture();
        EXPECT_EQ(movie->m_textureSurface, nullptr);
        EXPECT_EQ(movie->m_secondSurface, nullptr);
        EXPECT_EQ(movie->m_thirdSurface, nullptr);
        EXPECT_EQ(movie->m_convertBuffer, nullptr);
        // The GL names are checked only after this pass of the object manager, which completes the
        // release of the surfaces.
        _hyObjectManagerServer();
        for (unsigned name : names) {
            EXPECT_FALSE(glIsTexture(name)) << "GL name " << name << " left behind";
        }
        destroy(movie);
        EXPECT_EQ(heapStatus(), before);
    }
}

TEST_F(MlSfdDisplayTest, ConversionBufferThatCannotBeHadFailsThePlay) {
    PlaneKeepingMovie* movie = newMovie();
    IzHeapStatus status = {};
    IzHeapGetStatus(&status, 0);
    // Takes all but about 4096 bytes of the heap, while the conversion buffer for 64 x 48 needs
    // 12288. Texture creation must then fail cleanly, and once the filler is freed the same object
    // must still be able to start.
    void* filler = IzHeapAlloc(status.freeBytes - 4096, 0);
    ASSERT_NE(filler, nullptr);
    MlSfdParam param = gameParam();
    // Format 0 selects the RGBA path, the one that needs the conversion buffer.
    param.buffer_format = 0;
    EXPECT_EQ(createFor(movie, 0, 17, kW, kH), 0);
    EXPECT_EQ(movie->m_convertBuffer, nullptr);
    EXPECT_EQ(movie->PlayStart(&param, 0), 0);
    EXPECT_EQ(movie->GetHandle(), nullptr);
    IzHeapFree(filler, 0);
    EXPECT_EQ(movie->PlayStart(&param, 0), 1) << "with the memory back";
    destroy(movie);
}

TEST_F(MlSfdDisplayTest, PlaneTexturesHoldTheDecodersBytesOfEachFrame) {
    PlaneKeepingMovie* movie = newMovie();
    // Must be set before PlayStart, which makes the textures according to it.
    movie->m_planeSwitch = 1;
    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    std::vector<int> shown;
    int checked = -1;
    // The step limit keeps a movie that never ends from hanging the test; the ended flag is
    // checked after the loop.
    for (int i = 0; i < 400 && !movie->TestStatus(ML_SFD_FLAG_ENDED); i++) {
        step();
        if (movie->taken == checked || movie->taken == 0) {
            continue;
        }
        checked = movie->taken;
        const std::vector<uint8_t> y = texBytes(movie->m_texName[0], GL_LUMINANCE, kW, kH);
        ASSERT_EQ(y, movie->y) << "frame " << movie->frame().fno;
        // The second texture holds Cr and the third Cb, the reverse of their order in the Y4M
        // file.
        ASSERT_EQ(texBytes(movie->m_texName[1], GL_LUMINANCE, kW / 2, kH / 2), movie->cr);
        ASSERT_EQ(texBytes(movie->m_texName[2], GL_LUMINANCE, kW / 2, kH / 2), movie->cb);
        // Column 56 of row 16 lies in the middle of the marker, so the picture itself tells its
        // number and is checked against the frame number the decoder reports.
        const int luma = y[size_t(16 * kW + 56)];
        EXPECT_EQ(frameOfLuma(luma), movie->frame().fno) << "marker luma " << luma;
        EXPECT_NEAR(y[size_t(8 * kW + 8)], kBarLuma[0], 3);
        // The chroma planes are 32 wide: index 4 * 32 + 12 is row 4, column 12, which is luma
        // column 24 in the second bar. Column 20 on the next line is luma column 40 in the third
        // bar.
        EXPECT_NEAR(movie->cb[size_t(4 * kW / 2 + 12)], kBarCb[1], 3);
        EXPECT_NEAR(movie->cr[size_t(4 * kW / 2 + 20)], kBarCr[2], 3);
        // Repeats of the same number are folded, so the list holds the order of the pictures and
        // must come out as 0 to 11 without a gap.
        if (shown.empty() || shown.back() != movie->frame().fno) {
            shown.push_back(movie->frame().fno);
        }
    }
    std::vector<int> all(kFrames);
    for (int f = 0; f < kFrames; f++) {
        all[size_t(f)] = f;
    }
    EXPECT_EQ(shown, all);
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_ENDED)) << "the player reached its end";
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_PLAYING));
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_READY)) << "the last frame stays";
    destroy(movie);
}

TEST_F(MlSfdDisplayTest, ConvertedFramesDrawAsAQuadOfTheMoviesColours) {
    PlaneKeepingMovie* movie = newMovie();
    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    ASSERT_EQ(movie->m_secondSurface, nullptr) << "one RGBA texture without the plane switch";
    movie->SetDrawWidth(float(hyenvtest::kSize));
    movie->SetDrawHeight(float(hyenvtest::kSize));
    // Nearest texels: the emulated software renderer's linear filtering of a
    // magnified texture is unreliable, and filtering is not what this checks.
    movie->SetFilterMode(0);
    nntest::FrameTarget target(hyenvtest::kSize, hyenvtest::kSize);
    ASSERT_TRUE(target.ok());
    int checked = 0, saved = 0;
    for (int i = 0; i < 400 && !movie->TestStatus(ML_SFD_FLAG_ENDED); i++) {
        step();
        if (movie->taken == checked) {
            continue;
        }
        checked = movie->taken;
        // The quad is drawn once per new frame, before its texture and pixels are compared.
        drawQuad(movie);
        ASSERT_EQ(texBytes(movie->m_texName[0], GL_RGBA, kW, kH), movie->rgba) << "frame " << movie->frame().fno;
        // The 64 x 48 picture is stretched over 64 x 64 pixels.
        for (int x = 4; x < hyenvtest::kSize; x += 8) {
            for (int y = 4; y < hyenvtest::kSize; y += 16) {
                const nntest::Rgba got = target.screenPixel(x, y);
                // Screen row y shows picture row y * 48 / 64: row 20 shows row 15, so the pixel
                // (4, 20) is compared with the bytes at (15 * 64 + 4) * 4 = 3856.
                const uint8_t* want = &movie->rgba[size_t(((y * kH / hyenvtest::kSize) * kW + x) * 4)];
                EXPECT_NEAR(got.r, want[0], 2) << x << "," << y;
                EXPECT_NEAR(got.g, want[1], 2) << x << "," << y;
                EXPECT_NEAR(got.b, want[2], 2) << x << "," << y;
            }
        }
        // The check above compares with the converter's output; this one compares with colours
        // computed from the source values, at the bar centres x = 8, 24 and 40. The wider
        // tolerance of 6 leaves room for the loss of the video coding.
        for (int bar = 0; bar < 3; bar++) {
            const std::array<int, 3> want = rgbOf(kBarLuma[bar], kBarCb[bar], kBarCr[bar]);
            const nntest::Rgba got = target.screenPixel(16 * bar + 8, 20);
            EXPECT_NEAR(got.r, want[0], 6) << "bar " << bar;
            EXPECT_NEAR(got.g, want[1], 6) << "bar " << bar;
            EXPECT_NEAR(got.b, want[2], 6) << "bar " << bar;
        }
        // Neutral chroma makes the three channels equal, so green alone is enough. Frame 3 has
        // luma 54 and must show about 1.164 * 38 = 44.
        const int grey = rgbOf(markerLuma(movie->frame().fno), 128, 128)[1];
        EXPECT_NEAR(target.screenPixel(56, 10).g, grey, 6) << "marker of frame " << movie->frame().fno;
        if (saved < 3) {
            EXPECT_TRUE(target.savePng("ml_sfd_movie_frame" + std::to_string(saved++) + ".png"));
        }
        gfx_.endFrame();
    }
    // The counter rises with each frame handed over, so equality means none was dropped and none
    // delivered twice.
    EXPECT_EQ(checked, kFrames);
    destroy(movie);
}

TEST_F(MlSfdDisplayTest, QuadCarriesTheDisplaysSettingsAndTranslucencyRule) {
    PlaneKeepingMovie* movie = new PlaneKeepingMovie(movie_.data(), unsigned(movie_.size()));
    ASSERT_EQ(createFor(movie, 0, 17, kW, kH), 1);
    HyEnv* env = gfx_.env();
    const int entries = env->GetEntryCount();
    movie->Draw();
    EXPECT_EQ(env->GetEntryCount(), entries) << "nothing before the first frame";
    // Set by hand in place of a decoded frame; without this flag Draw records nothing, as the
    // check above shows.
    movie->SetStatus(ML_SFD_FLAG_READY);
    // Wider than 16 bits on purpose: the entry is expected to keep only the low half, 0x2345.
    movie->SetSortGroup(0x12345);
    movie->SetFilterMode(2);
    movie->SetBlendMode(5);
    KfVectorNNGL position;
    position.x = 10.0f;
    position.y = 20.0f;
    position.z = -7.0f;
    position.w = 1.0f;
    movie->SetPosition(&position);
    movie->SetDrawWidth(30.0f);
    movie->SetDrawHeight(40.0f);
    // The quad is opaque only for composition 17 with the top byte of the colours at 0xFF. One
    // corner at 0xFE, or another composition, makes it translucent.
    struct Case {
        const char* name;
        int32_t composition;
        unsigned corner;
        uint32_t colour;
        int translucent;
    } cases[] = {
        {"opaque movie, opaque colours", 17, 0, 0xFFFFFFFFu, 0},
        {"opaque movie, one colour lowered", 17, 3, 0xFEFFFFFFu, 1},
        {"alpha movie", 33, 0, 0xFFFFFFFFu, 1},
        {"automatic composition", 0, 0, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from opaque white, so the corner lowered in an earlier case does not
        // carry over.
        movie->SetBaseColor(0xFFFFFFFFu);
        movie->SetBaseColor(c.colour, c.corner);
        movie->GetHandleParam()->composition = c.composition;
        movie->Draw();
        HySpkEnvEntry* entry = gfx_.lastEntry();
        // One more entry than at the start in each case, because endFrame at the bottom of the
        // loop empties the environment again.
        ASSERT_EQ(env->GetEntryCount(), entries + 1);
        EXPECT_EQ(entry->attribute->m_sortPriority, 0x2345);
        EXPECT_EQ(entry->attribute->m_blendMode, 5);
        EXPECT_EQ(entry->attribute->m_textureMode & 7, 2);
        EXPECT_TRUE(entry->attribute->m_control & 0x800);
        EXPECT_FALSE(entry->attribute->m_control & 0x40);
        const HyPrimitiveEntryWork* work = static_cast<const HyPrimitiveEntryWork*>(entry->data);
        ASSERT_NE(work->first, nullptr);
        EXPECT_EQ(work->first->state.kind, HY_PRIM_2D_TEXTURE);
        EXPECT_EQ(work->first->state.translucent, c.translucent);
        EXPECT_EQ(work->first->state.clampMode, 3);
        EXPECT_EQ(work->first->state.texture, movie->m_textureSurface->GetUnit());
        const NNS_PRIM3D_PCT* v = static_cast<const NNS_PRIM3D_PCT*>(work->first->vertices);
        // Position 10, 20 with a size of 30 x 40 spans x 10 to 40 and y 20 to 60. The corners run
        // top left, bottom left, top right, bottom right, and the base colours use the same
        // numbering.
        const float want[4][4] = {{10, 20, 0, 0}, {10, 60, 0, 1}, {40, 20, 1, 0}, {40, 60, 1, 1}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(v[i].pos.x, want[i][0]) << i;
            EXPECT_EQ(v[i].pos.y, want[i][1]) << i;
            EXPECT_EQ(v[i].pos.z, -7.0f) << i;
            EXPECT_EQ(v[i].u, want[i][2]) << i;
            EXPECT_EQ(v[i].v, want[i][3]) << i;
            EXPECT_EQ(v[i].color, HyPrimitiveRGBA(movie->GetBaseColor(unsigned(i)))) << i;
        }
        EXPECT_EQ(env->GetAttributeStack(), nullptr) << "the attribute push is undone";
        EXPECT_EQ(env->GetCurrentAttribute()->m_sortPriority, gfx_.env()->GetBaseAttribute()->m_sortPriority);
        gfx_.endFrame();
    }

    HyEnv* other = new HyEnv(16);
    movie->SetEnv(other);
    movie->Draw();
    EXPECT_EQ(other->GetEntryCount(), 1) << "drawn into the display's environment";
    EXPECT_EQ(_hy_env_current, env) << "the current environment is restored";
    movie->SetStatus(ML_SFD_FLAG_ERROR);
    movie->Draw();
    EXPECT_EQ(other->GetEntryCount(), 1) << "nothing once the control failed";
    // Detaches the display before the environment is deleted, so the object keeps no pointer to
    // freed memory.
    movie->SetEnv(nullptr);
    gfx_.endFrame();
    delete other;
    destroy(movie);
}

TEST_F(MlSfdDisplayTest, LoopedMovieShowsEveryFrameOnceAtEachJoin) {
    IzFileServerInitLibrary();
    ASSERT_EQ(IzFileServerInit(), 1);
    // A KDX device without host path: names stay relative to the stream
    // reader's root folder, where the test writes the movie.
    ASSERT_EQ(IzFileServerAssign("mov+", IZFS_DEVICE_HOST, "", IZFS_ACCESS_KDX), 1);
    hostFile("loop.sfd", std::string(movie_.begin(), movie_.end()));
    PlaneKeepingMovie* movie = new PlaneKeepingMovie("mov+", "loop.sfd");
    ASSERT_EQ(movie->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1);
    movie->m_planeSwitch = 1;
    MlSfdParam param = gameParam();
    param.file_type = MWSFD_FTYPE_SFD_NOSOUND;
    param.max_width = kW;
    param.max_height = kH;
    // The second argument asks for looping; the other tests pass 0 and see the movie end.
    ASSERT_EQ(movie->PlayStart(&param, 1), 1);
    std::vector<int> shown;
    int checked = 0;
    // Two whole rounds and two more pictures, 26 in all, are collected, so the join from the last
    // frame to the first is crossed twice. The limit of 1000 steps stops a loop that stalls.
    for (int i = 0; i < 1000 && shown.size() < size_t(2 * kFrames + 2); i++) {
        step();
        if (movie->taken == checked) {
            continue;
        }
        checked = movie->taken;
        const std::vector<uint8_t> y = texBytes(movie->m_texName[0], GL_LUMINANCE, kW, kH);
        // The number is read from the picture's marker and not from the frame record, so it proves
        // what the texture really holds.
        const int frame = frameOfLuma(y[size_t(16 * kW + 56)]);
        if (shown.empty() || shown.back() != frame) {
            shown.push_back(frame);
        }
    }
    ASSERT_GE(shown.size(), size_t(2 * kFrames));
    for (size_t i = 0; i < size_t(2 * kFrames); i++) {
        // Picture 11 must be frame 11 and picture 12 frame 0 again; a frame lost at the join would
        // shift all that follow.
        EXPECT_EQ(shown[i], int(i % kFrames)) << "picture " << i;
    }
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_LOOP));
    destroy(movie);
    IzFileServerFinish();
}

TEST_F(MlSfdDisplayTest, DestroyedObjectGivesBackItsWorkAndTextures) {
    const std::vector<uint32_t> before = heapStatus();
    PlaneKeepingMovie* movie = newMovie();
    movie->m_planeSwitch = 1;
    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    EXPECT_EQ(movie->GetHandleParam()->work_area, block()) << "one piece from the row block";
    // Lets a few frames through first, so that the object is destroyed in the middle of playing
    // and not while idle.
    ASSERT_TRUE(stepUntil([&] { return movie->taken >= 3; }));
    const MlSfdMemInfo* rowBlock = movie->GetMemoryList();
    EXPECT_GT(rowBlock->use_size, 0u);
    // The names and the id are copied now because the object no longer exists when they are
    // checked.
    const std::vector<unsigned> names(movie->m_texName, movie->m_texName + 3);
    const unsigned id = movie->GetId();
    // Drops earlier output, so the search below sees only what the destruction prints.
    IzPrintCapture::clear();
    movie->Destroy();
    MlSfdSystemServer();
    EXPECT_EQ(MlSfdIsExistInstance(id), 0);
    EXPECT_EQ(IzPrintCapture::text().find("[mlsfd]err: exist allocate work.\n"), std::string::npos);
    _hyObjectManagerServer();
    for (unsigned name : names) {
        EXPECT_FALSE(glIsTexture(name)) << name;
    }
    EXPECT_EQ(heapStatus(), before) << "records, entries and surfaces are freed";
}

TEST_F(MlSfdDisplayTest, DebugRowsOfFrameControlAndDisplay) {
    PlaneKeepingMovie* movie = newMovie();
    clearPrintQueue();
    EXPECT_EQ(movie->DrawControlInfo(0, 0, 16, 0xFFFFFFFFu), 0);
    EXPECT_TRUE(queuedRows().empty()) << "no handle, no rows";

    // Writes made-up values straight into the movie's frame record. The address 0x1234 is only
    // good for printing, so the record is reset further down before playing starts.
    MwsfdFrmObj& f = movie->frame();
    f.bufadr = reinterpret_cast<char*>(0x1234);
    f.buffmt = 3;
    f.width = 64;
    f.ptype = 3;
    f.fps = 29970;
    f.fno = 17;
    f.usrdatlen = 5;
    f.frmtype = 7;
    clearPrintQueue();
    EXPECT_EQ(movie->DrawFrameInfo(0, 0, 16, 0xFFFFFFFFu), 1);
    std::map<int, std::string> rows = queuedRows();
    char address[32];
    // Formatted with the same %p as the expected row needs, since the look of a pointer depends on
    // the C library.
    std::snprintf(address, sizeof(address), "BUFADR        %p", static_cast<void*>(f.bufadr));
    // Only some rows are compared by text: 29970 is shown as 29.97, picture type 3 as B, and frame
    // type 7 falls to the unknown text. The count of 19 checked below covers the rest.
    const std::map<int, std::string> want = {
        {0, address},          {1, "BUFFMT        PL YCC"}, {2, "WIDTH         64"},
        {6, "PTYPE           B"}, {7, "FPS           29.97"},  {8, "FRM NO        17"},
        {17, "USER DAT SISE 5"}, {18, "FRM TYPE      unknown(7)"},
    };
    for (const auto& [row, text] : want) {
        EXPECT_EQ(rows[row], text) << "row " << row;
    }
    EXPECT_EQ(rows.size(), 19u);
    f = MwsfdFrmObj();

    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_READY); }));
    movie->SetPause(1);
    // compositionRow counts from the first printed row. The output starts at y = 32 with rows of
    // 16, so it begins at row 2, and COMPO is expected at row 16 while playing and at row 13 while
    // preparing.
    struct Case {
        int32_t status;
        int compositionRow;
    } cases[] = {{2, 14}, {1, 11}};
    for (const Case& c : cases) {
        const int32_t saved = movie->GetHandle()->stat;
        // The player's state is forced only for the time of the printing and put back at once, so
        // the real playback goes on undisturbed.
        movie->GetHandle()->stat = c.status;
        clearPrintQueue();
        EXPECT_EQ(movie->DrawControlInfo(0, 32, 16, 0xFFFFFFFFu), 1);
        movie->GetHandle()->stat = saved;
        rows = queuedRows();
        EXPECT_EQ(rows[2], c.status == 1 ? "STAT      PREP" : "STAT      PLAYING");
        EXPECT_EQ(rows[2 + c.compositionRow], "COMPO     OPAQ") << c.status;
        // COMPO is the last row, so the number of rows must be its offset plus one, which also
        // rules out empty rows in between.
        EXPECT_EQ(rows.size(), size_t(c.compositionRow + 1));
    }

    // Corner 1 is the bottom left one, so its colour must appear at the left of the second colour
    // row.
    movie->SetBaseColor(0x80FF0000u, 1);
    clearPrintQueue();
    EXPECT_EQ(movie->DrawDisplayInfo(0, 0, 16, 0xFFFFFFFFu), 1);
    rows = queuedRows();
    EXPECT_EQ(rows[2], "Z    -10.000");
    EXPECT_EQ(rows[3], "COL  0xFFFFFFFF/0xFFFFFFFF");
    EXPECT_EQ(rows[4], "     0x80FF0000/0xFFFFFFFF");
    EXPECT_EQ(rows[7], "SORT GRP   127");
    // Uses count because the index operator would add an empty row 5 to the map.
    EXPECT_EQ(rows.count(5), 0u) << "row 5 is empty";
    gfx_.endFrame();
    destroy(movie);
}

}  // namespace
