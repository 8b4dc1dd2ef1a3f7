// The post-effect overlay on the headless display: a registered texture
// drawn over the whole screen in the leaf's colour with alpha blending, the
// frame buffer grabbed into it first, and a registered program bound for
// the quad and unbound after it.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>

#include "game/render/acm_post_effect.h"
#include "tests/game/acm_render_display_fixture.h"

namespace {

using acmdisplay::AcmRenderDisplay;
using acmdisplay::BufferTexture;
using acmdisplay::FramePixel;
using acmdisplay::kH;
using acmdisplay::kW;
using acmtx::Module;

// Plays one-leaf effects through the display fixture and judges the overlay by reading back
// pixels, texels and GL state. The tests register a red texture under buffer number 30, clear the
// screen to a known colour, play a colour module ahead of the overlay and run one frame, which
// draws the quad and makes the grab if asked. Registration has to come before that frame, because
// the overlay refers to its texture and program by buffer number.
constexpr uint32_t kRed = 0xFF0000FFu;  // bytes FF 00 00 FF

Module Overlay(int32_t texture, int32_t program, int32_t grab)
{
    Module m{810008, {}};
    m.block.I(texture).W(0).W(0).I(program).I(grab).W(0).W(0).W(0).W(0).W(0);
    return m;
}

// Compares red, green and blue only, with red in the low byte; the alpha byte is ignored. The
// tolerance absorbs rounding in blending.
bool Near(uint32_t pixel, int r, int g, int b, int tolerance = 3)
{
    const int pr = int(pixel & 255), pg = int(pixel >> 8 & 255), pb = int(pixel >> 16 & 255);
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

std::string Describe(uint32_t p)
{
    return std::to_string(p & 255) + "," + std::to_string(p >> 8 & 255) + "," + std::to_string(p >> 16 & 255);
}

// A program whose fragments are green whatever the texture holds.
GLuint GreenProgram()
{
    const char* vs = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }";
    // step(-1.0, t.r) is 1 for any texel here, so the output stays green, yet the result depends
    // on the texture. That keeps sampler1 an active uniform; an unused one could be dropped by the
    // linker and have no location to set or query.
    const char* fs =
        "uniform sampler2D sampler1;\n"
        "void main() {\n"
        "  vec4 t = texture2D(sampler1, gl_TexCoord[0].st);\n"
        "  gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) * step(-1.0, t.r);\n"
        "}\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glCompileShader(v);
    GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and live on until the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    return linked ? p : 0;
}

// One pixel in from each corner plus the centre, so a quad that misses part of the screen is
// noticed.
const int kPoints[][2] = {{1, 1}, {kW - 2, 1}, {1, kH - 2}, {kW - 2, kH - 2}, {kW / 2, kH / 2}};

TEST_F(AcmRenderDisplay, OverlayDrawsTheTextureOverTheScreenInTheLeafColourBlended)
{
    BufferTexture texture(30, 4, 4, kRed);
    Clear(0, 0, 1);
    // Half of opaque red over blue: 255 * 0.5 = 127.5 in both red and blue, hence 128, 0, 127
    // within the tolerance.
    Play({acmdisplay::Colour(1, 1, 1, 0.5f), Overlay(30, ACM_POST_EFFECT_NO_PROGRAM, 0)});
    Frame();
    for (const auto& p : kPoints) {
        const uint32_t px = FramePixel(p[0], p[1]);
        EXPECT_TRUE(Near(px, 128, 0, 127)) << p[0] << ", " << p[1] << ": " << Describe(px);
    }
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "texturing is switched off after the quad";

    // Opaque leaf colour: the texture alone.
    Stop();
    Clear(0, 0, 1);
    Play({acmdisplay::Colour(1, 1, 1, 1), Overlay(30, ACM_POST_EFFECT_NO_PROGRAM, 0)});
    Frame();
    EXPECT_TRUE(Near(FramePixel(kW / 2, kH / 2), 255, 0, 0)) << Describe(FramePixel(kW / 2, kH / 2));

    // A missing texture draws nothing.
    Stop();
    Clear(0, 0, 1);
    // Nothing is registered under 31, so the blue of the clear must survive.
    Play({acmdisplay::Colour(1, 1, 1, 1), Overlay(31, ACM_POST_EFFECT_NO_PROGRAM, 0)});
    Frame();
    EXPECT_TRUE(Near(FramePixel(kW / 2, kH / 2), 0, 0, 255));
}

TEST_F(AcmRenderDisplay, OverlayWithTheGrabFlagCopiesTheFrameBufferIntoItsTextureFirst)
{
    // Larger than the 640 x 480 screen, so texels outside the copied area exist and can be checked
    // for their old red.
    BufferTexture texture(30, 1024, 512, kRed);
    Clear(0, 0, 0);
    // The lower left quarter yellow.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kW / 2, kH / 2);
    Clear(1, 1, 0);
    glDisable(GL_SCISSOR_TEST);
    // With alpha 0 the blended quad adds nothing to the screen, but the grab must still take
    // place.
    Play({acmdisplay::Colour(1, 1, 1, 0), Overlay(30, ACM_POST_EFFECT_NO_PROGRAM, 1)});
    Frame();
    const std::vector<uint32_t> t = texture.Read();
    EXPECT_EQ(t[0], 0xFF00FFFFu) << "lower left: yellow";
    // Row 239, column 319 is the last yellow texel; row 240, column 320 below is the first black
    // one on the diagonal.
    EXPECT_EQ(t[size_t(kH / 2 - 1) * 1024 + kW / 2 - 1], 0xFF00FFFFu);
    EXPECT_EQ(t[size_t(kH / 2) * 1024 + kW / 2], 0xFF000000u) << "upper right: black";
    EXPECT_EQ(t[size_t(kH - 1) * 1024 + kW - 1], 0xFF000000u);
    EXPECT_EQ(t[size_t(kH) * 1024], kRed) << "beyond the screen: as before";
    EXPECT_EQ(t[kW], kRed);
}

TEST_F(AcmRenderDisplay, OverlayBindsTheRegisteredProgramForTheQuadOnly)
{
    const GLuint program = GreenProgram();
    ASSERT_NE(program, 0u);
    // The buffer manager stores pointers, so the GL program name itself travels as the pointer
    // value and is never dereferenced here.
    const void* data = reinterpret_cast<const void*>(uintptr_t(program));
    SpkBufferManagerAttach(data, 40, 0);
    ASSERT_EQ(SpkBufferManagerGetData(40, nullptr), data);
    BufferTexture texture(30, 4, 4, kRed);
    Clear(0, 0, 1);
    // The sampler starts on unit 3: the overlay points it at unit 0.
    glUseProgram(program);
    // glUniform1i acts on the program in use, which is why it is bound around this call and
    // released before the frame.
    glUniform1i(glGetUniformLocation(program, "sampler1"), 3);
    glUseProgram(0);
    Play({acmdisplay::Colour(1, 1, 1, 1), Overlay(30, 40, 0)});
    Frame();
    for (const auto& p : kPoints) {
        const uint32_t px = FramePixel(p[0], p[1]);
        EXPECT_TRUE(Near(px, 0, 255, 0)) << p[0] << ", " << p[1] << ": " << Describe(px);
    }
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "unbound after the quad";
    GLint sampler = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "sampler1"), &sampler);
    EXPECT_EQ(sampler, 0);
    SpkBufferManagerDetach(40);
    glDeleteProgram(program);
}

}  // namespace
