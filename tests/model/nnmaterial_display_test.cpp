// Material controls read back from GL: colour and alpha controls, the blend
// control modes, texture offset, environment and LOD-bias controls, shadow
// maps and user samplers, and the walk of the descriptors over the units.
#include <gtest/gtest.h>

// Has to come before the GL headers: glext.h declares callable prototypes for functions such as
// glBlendFuncSeparate and glBlendEquationSeparate only if this is defined when it is first read.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/DrawObj/nndrawstate.h"
#include "model/Material/nnmaterial.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"

namespace nnmaterial_display {
namespace {

// Short names for the draw-flag bits used in the case tables. For the colour, offset and LOD-bias
// controls a nonzero mode does nothing unless the matching bit is set, and the tables vary mode
// and bit independently.
constexpr uint64_t kDiffuse = NNE_DRAWOBJ_FLAG_MATCTRL_DIFFUSE;
constexpr uint64_t kAmbient = NNE_DRAWOBJ_FLAG_MATCTRL_AMBIENT;
constexpr uint64_t kSpecular = NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR;
constexpr uint64_t kAlpha = NNE_DRAWOBJ_FLAG_MATCTRL_ALPHA;
constexpr uint64_t kEnv = NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX;
constexpr uint64_t kBlend = NNE_DRAWOBJ_FLAG_MATCTRL_BLEND;
constexpr uint64_t kLodBias = NNE_DRAWOBJ_FLAG_MATCTRL_TEXLODBIAS;
constexpr uint64_t kOffset = NNE_DRAWOBJ_FLAG_MATCTRL_TEXOFFSET;
constexpr uint64_t kNoSpecular = NNE_DRAWOBJ_FLAG_NO_SPECULAR;

// The shadow maps are a count stored in a bit field, not one bit each: shadowMaps(2) asks for maps
// 0 and 1.
constexpr uint64_t shadowMaps(uint64_t n)
{
    return n << NND_DRAWOBJ_SHIFT_SHADOWMAP;
}
// One bit per sampler, so any subset can be chosen. The 64-bit constant keeps the shift from being
// done in int.
constexpr uint64_t userSampler(int s)
{
    return 1ull << (NND_DRAWOBJ_SHIFT_USER_SAMPLER + s);
}
// Draw flag bit that removes the n-th kind of the texture mask.
constexpr uint64_t maskOut(int n)
{
    return 1ull << (NND_DRAWOBJ_SHIFT_TEXMASK + n);
}

// For the colour, offset and LOD-bias controls, mode 0, written as a bare 0 in the tables, means
// no control: the record's or descriptor's value stays.
constexpr int REPLACE = NNE_MATCTRL_MODE_REPLACE;
constexpr int ADD = NNE_MATCTRL_MODE_ADD;
constexpr int MULTIPLY = NNE_MATCTRL_MODE_MULTIPLY;

// Selects which of the two entry points a row exercises. They take different descriptor types and
// apply the controls differently, so their expectations are not interchangeable.
enum class Path { Fixed, Std };

const char* pathName(Path p)
{
    return p == Path::Fixed ? "fixed-function" : "standard-shader";
}

// Wraps the array so that a row can hold it as one member; this is why the colour rows use double
// braces.
struct Rgba4 {
    float v[4];
};

NNS_MTX44 translation(float x, float y)
{
    NNS_MTX44 m = {};
    // Column-major, as glLoadMatrixf reads it: elements 12 and 13 are the x and y translation.
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

::testing::AssertionResult sameFloats(const char* what, const float* got, const float* want, int n)
{
    // Stops at the first element that is off by more than 1e-5 but prints both arrays whole, since
    // one wrong matrix element is easier to understand beside the others.
    for (int i = 0; i < n; ++i) {
        if (std::fabs(got[i] - want[i]) > 1e-5f) {
            ::testing::AssertionResult r = ::testing::AssertionFailure();
            r << what << ": got (";
            for (int k = 0; k < n; ++k)
                r << (k ? ", " : "") << got[k];
            r << "), want (";
            for (int k = 0; k < n; ++k)
                r << (k ? ", " : "") << want[k];
            return r << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The texture matrix of a unit against the axis-aligned matrix with scales
// (sx, sy) and translation (tx, ty).
::testing::AssertionResult textureMatrixIs(int unit, float sx, float sy, float tx, float ty)
{
    // Leaves this unit active, so code after the call that relies on another unit must select it
    // again.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    float got[16];
    glGetFloatv(GL_TEXTURE_MATRIX, got);
    const float want[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    return sameFloats("texture matrix", got, want, 16);
}

void resetControls()
{
    // The controls are global and outlive a test. Mode 0 turns off the colour, alpha, offset and
    // LOD-bias controls; the environment matrix becomes the identity with its switch at 1, and
    // shadow maps and user samplers get texture name 0.
    nnSetMaterialControlDiffuse(0, 0, 0, 0);
    nnSetMaterialControlAmbient(0, 0, 0, 0);
    nnSetMaterialControlSpecularGL(0, 0, 0, 0);
    nnSetMaterialControlAlpha(0, 0);
    nnSetMaterialControlBlendMode(0);
    const NNS_MTX44 unit = translation(0, 0);
    nnSetMaterialControlEnvTexMatrix(1, &unit);
    for (int i = 0; i < NNMATCTRL_TEXUNIT_NUM; ++i)
        nnSetMaterialControlTextureOffset(i, 0, 0, 0);
    for (int i = 0; i < NNMATCTRL_TEXSLOT_NUM; ++i) {
        nnSetMaterialControlTextureOffsetGL(i, 0, 0, 0);
        nnSetMaterialControlTextureLodBiasGL(i, 0, 0);
    }
    for (int i = 0; i < NNMATCTRL_SHADOWMAP_NUM; ++i)
        nnSetMaterialControlShadowMapGL(i, 0, &unit, 0, 0, 0);
    for (int i = 0; i < NNMATCTRL_USER_SAMPLER_NUM; ++i)
        nnSetMaterialControlUserSamplerGL(i, 0);
}

// A GL context, the system configured, the controls cleared before and after
// each case and the probed number of texture units restored.
class MaterialControlGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        const NNS_SCREEN_CONFIG config = {16, 16};
        nnConfigureSystemGL(&config);
        // Saved because the walk test lowers this global to imitate smaller hardware; TearDown
        // puts it back even when a test ends early.
        units_ = nngGLExtensions.texture_units;
        // The walk test clears and reads units 0 to 7, so it cannot work with fewer than eight.
        ASSERT_GE(units_, 8);
        resetControls();
        nnSetMaterialCallback(nullptr);
        nnInitPreviousMaterialValueGL();
        // Index -1 matches no material or vertex list, so the state starts with no previous one.
        state_.prev_material_index = -1;
        state_.prev_vtxlist_index = -1;
        // Drains errors left by the setup, so that the check in TearDown reports only those raised
        // by the test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // Checked before the clean-up calls, so an error found here belongs to the test body.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        nngGLExtensions.texture_units = units_;
        resetControls();
        nnInitPreviousMaterialValueGL();
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
    }

    // A texture whose target is fixed by binding it once.
    GLuint makeTexture(GLenum target)
    {
        // glGenTextures only reserves the name; the first bind creates the object and settles its
        // target for good. Binding 0 afterwards leaves that target empty on the active unit. The
        // caller deletes the texture.
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(target, name);
        glBindTexture(target, 0);
        return name;
    }

    // As a member, the context exists before SetUp and is destroyed only after TearDown, which
    // still makes GL calls.
    testenv::GLContext gl_{16, 16};
    int units_ = 0;
    // Passed to the functions under test; the test bodies change only its drawflag from row to
    // row.
    NNS_DRAWCALLBACK_VAL state_ = {};
};

// ---------------------------------------------------------------------------
// Colour and alpha controls.

struct ColourCase {
    const char* name;
    uint64_t drawflag;
    // Add and multiply work channel by channel without clamping. Ambient add gives 0.25 + 0.5, 0.5
    // + 0.25 and 0.75 + 2, that is (0.75, 0.75, 2.75); ambient multiply gives (0.125, 0.125, 1.5).
    int ambient_mode, diffuse_mode, specular_mode, alpha_mode;
    uint32_t colour_flag;  // bit 1: specular scaled by the level
    // Alpha follows its own rules: replacing ambient or specular sets it to 1, adding and
    // multiplying keep the record's, and diffuse alpha changes only through the alpha control, as
    // in 0.75 + 0.5 = 1.25. With the level, specular is scaled first and then controlled: 0.125 *
    // 2 + 2 = 2.25.
    Rgba4 ambient, diffuse, specular;
};

// Record: ambient (0.25, 0.5, 0.75, 0.5), diffuse (0.5, 0.25, 0.125, 0.75),
// specular (0.125, 0.25, 0.375, 0.625), level 2. Controls: ambient
// (0.5, 0.25, 2), diffuse (0.25, 2, 0.5), specular (2, 0.5, 0.25), alpha 0.5;
// their modes are set in every row, the draw flags choose which apply.
const ColourCase kColourCases[] = {
    {"controls without their draw flags leave the record", 0, REPLACE, REPLACE, REPLACE, REPLACE, 0,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"controls of mode none leave the record", kAmbient | kDiffuse | kSpecular | kAlpha, 0, 0, 0, 0, 0,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"ambient replace takes the control with alpha one", kAmbient, REPLACE, REPLACE, REPLACE, REPLACE, 0,
     {{0.5f, 0.25f, 2.0f, 1.0f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"ambient add keeps the record alpha", kAmbient, ADD, REPLACE, REPLACE, REPLACE, 0,
     {{0.75f, 0.75f, 2.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"ambient multiply keeps the record alpha", kAmbient, MULTIPLY, REPLACE, REPLACE, REPLACE, 0,
     {{0.125f, 0.125f, 1.5f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"diffuse replace keeps the record alpha", kDiffuse, REPLACE, REPLACE, REPLACE, REPLACE, 0,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.25f, 2.0f, 0.5f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"diffuse add", kDiffuse, REPLACE, ADD, REPLACE, REPLACE, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.75f, 2.25f, 0.625f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"diffuse multiply", kDiffuse, REPLACE, MULTIPLY, REPLACE, REPLACE, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.125f, 0.5f, 0.0625f, 0.75f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"alpha replace", kAlpha, REPLACE, REPLACE, REPLACE, REPLACE, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.5f, 0.25f, 0.125f, 0.5f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"alpha add is not clamped", kAlpha, REPLACE, REPLACE, REPLACE, ADD, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.5f, 0.25f, 0.125f, 1.25f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"alpha multiply", kAlpha, REPLACE, REPLACE, REPLACE, MULTIPLY, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.5f, 0.25f, 0.125f, 0.375f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"diffuse replace and alpha add combine", kDiffuse | kAlpha, REPLACE, REPLACE, REPLACE, ADD, 0,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.25f, 2.0f, 0.5f, 1.25f}}, {{0.125f, 0.25f, 0.375f, 0.625f}}},
    {"specular replace takes the control with alpha one", kSpecular, REPLACE, REPLACE, REPLACE, REPLACE, 0,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{2.0f, 0.5f, 0.25f, 1.0f}}},
    {"specular add", kSpecular, REPLACE, REPLACE, ADD, REPLACE, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.5f, 0.25f, 0.125f, 0.75f}}, {{2.125f, 0.75f, 0.625f, 0.625f}}},
    {"specular multiply", kSpecular, REPLACE, REPLACE, MULTIPLY, REPLACE, 0, {{0.25f, 0.5f, 0.75f, 0.5f}},
     {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.25f, 0.125f, 0.09375f, 0.625f}}},
    {"specular level scales the record's RGB", 0, REPLACE, REPLACE, REPLACE, REPLACE, 0x2,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.25f, 0.5f, 0.75f, 0.625f}}},
    {"specular control adds after the level", kSpecular, REPLACE, REPLACE, ADD, REPLACE, 0x2,
     {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{2.25f, 1.0f, 1.0f, 0.625f}}},
    {"no specular is black whatever the control", kNoSpecular | kSpecular, REPLACE, REPLACE, REPLACE, REPLACE,
     0x2, {{0.25f, 0.5f, 0.75f, 0.5f}}, {{0.5f, 0.25f, 0.125f, 0.75f}}, {{0.0f, 0.0f, 0.0f, 1.0f}}},
};

TEST_F(MaterialControlGL, ColourAndAlphaControlsGiveTheMaterialColoursOfBothFaces)
{
    NNS_MATERIAL_COLOR record = {};
    record.ambient = {0.25f, 0.5f, 0.75f, 0.5f};
    record.diffuse = {0.5f, 0.25f, 0.125f, 0.75f};
    record.specular = {0.125f, 0.25f, 0.375f, 0.625f};
    record.emission = {0.0625f, 0.125f, 0.1875f, 1.0f};
    // Above the usual fixed-function GL limit of 128: the value must be cut to max_shininess
    // before it is sent, or GL would raise an error and keep the old one.
    record.shininess = 300.0f;
    record.level = 2.0f;
    const float max_shininess = nngGLExtensions.max_shininess;
    for (const ColourCase& c : kColourCases) {
        SCOPED_TRACE(c.name);
        // Each row sets all four controls again, so no mode is left over from the row before; the
        // control values themselves stay the same throughout.
        nnSetMaterialControlAmbient(c.ambient_mode, 0.5f, 0.25f, 2.0f);
        nnSetMaterialControlDiffuse(c.diffuse_mode, 0.25f, 2.0f, 0.5f);
        nnSetMaterialControlSpecularGL(c.specular_mode, 2.0f, 0.5f, 0.25f);
        nnSetMaterialControlAlpha(c.alpha_mode, 0.5f);
        record.flag = c.colour_flag;
        state_.drawflag = c.drawflag;
        nnPutMaterialColorGL(GL_FRONT_AND_BACK, &state_, &record);
        // GL answers material queries for one face at a time, so the two faces set by one
        // GL_FRONT_AND_BACK call are read separately.
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            SCOPED_TRACE(face == GL_FRONT ? "front" : "back");
            float got[4];
            glGetMaterialfv(face, GL_AMBIENT, got);
            EXPECT_TRUE(sameFloats("ambient", got, c.ambient.v, 4));
            glGetMaterialfv(face, GL_DIFFUSE, got);
            EXPECT_TRUE(sameFloats("diffuse", got, c.diffuse.v, 4));
            glGetMaterialfv(face, GL_SPECULAR, got);
            EXPECT_TRUE(sameFloats("specular", got, c.specular.v, 4));
            glGetMaterialfv(face, GL_EMISSION, got);
            // None of the controls in the table acts on emission, so the record's value arrives
            // unchanged; it is read as four consecutive floats from r.
            EXPECT_TRUE(sameFloats("emission", got, &record.emission.r, 4));
            glGetMaterialfv(face, GL_SHININESS, got);
            EXPECT_FLOAT_EQ(got[0], max_shininess);
        }
    }
}

// ---------------------------------------------------------------------------
// Blend control.

struct BlendCase {
    const char* name;
    uint64_t drawflag;
    // Modes 0, 1 and 2 choose factors and equation themselves, while 3 and 7 only enable blending.
    // The mode counts only with kBlend in the draw flags: the last three rows carry mode 2 and
    // follow the record instead.
    int mode;
    uint32_t logic_flag;  // bit 0 blending, bit 1 separate alpha factors
    // The expected state and, inverted, the state set before the call.
    bool enabled;
    GLenum src_rgb, dst_rgb, src_alpha, dst_alpha, eq_rgb, eq_alpha;
    bool record_colour;  // the record's blend colour is sent
};

// Before each row: blending the other way round, factors (ZERO,
// CONSTANT_COLOR, DST_ALPHA, CONSTANT_ALPHA), equations (MIN, MAX), blend
// colour zero. The logic record asks for (DST_COLOR, SRC_COLOR, ONE,
// ONE_MINUS_DST_ALPHA) with SUBTRACT.
const BlendCase kBlendCases[] = {
    {"mode 0 blends by source alpha", kBlend, 0, 0x3, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD, false},
    {"mode 1 adds", kBlend, 1, 0x3, true, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD,
     false},
    {"mode 2 subtracts from the frame", kBlend, 2, 0x3, true, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE,
     GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, false},
    {"mode 2 applies without a blending record", kBlend, 2, 0x0, true, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA,
     GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, false},
    {"mode 3 enables and keeps function and equation", kBlend, 3, 0x3, true, GL_ZERO, GL_CONSTANT_COLOR,
     GL_DST_ALPHA, GL_CONSTANT_ALPHA, GL_MIN, GL_MAX, false},
    {"mode 7 enables and keeps function and equation", kBlend, 7, 0x3, true, GL_ZERO, GL_CONSTANT_COLOR,
     GL_DST_ALPHA, GL_CONSTANT_ALPHA, GL_MIN, GL_MAX, false},
    {"without the control the record's separate factors", 0, 2, 0x3, true, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE,
     GL_ONE_MINUS_DST_ALPHA, GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT, true},
    {"without the control the record's two factors", 0, 2, 0x1, true, GL_DST_COLOR, GL_SRC_COLOR, GL_DST_COLOR,
     GL_SRC_COLOR, GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT, true},
    {"without the control or record blending is off", 0, 2, 0x0, false, GL_ZERO, GL_CONSTANT_COLOR,
     GL_DST_ALPHA, GL_CONSTANT_ALPHA, GL_MIN, GL_MAX, false},
};

TEST_F(MaterialControlGL, BlendControlModesSetBlendingFactorsAndEquations)
{
    NNS_MATERIAL_LOGIC logic = {};
    logic.src_factor = GL_DST_COLOR;
    logic.dst_factor = GL_SRC_COLOR;
    logic.src_alpha_factor = GL_ONE;
    logic.dst_alpha_factor = GL_ONE_MINUS_DST_ALPHA;
    logic.blend_color = {0.25f, 0.5f, 0.75f, 1.0f};
    logic.blend_equation = GL_FUNC_SUBTRACT;
    // The blend colour set before each row; finding it again means that the record's colour was
    // not sent.
    const float no_colour[4] = {0, 0, 0, 0};
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite state, so a call that leaves GL_BLEND alone cannot pass.
        if (c.enabled)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
        // None of these factors or equations is used by the control modes tested or by the logic
        // record, and the four factors differ from one another, so each query tells kept state
        // from newly sent state.
        glBlendFuncSeparate(GL_ZERO, GL_CONSTANT_COLOR, GL_DST_ALPHA, GL_CONSTANT_ALPHA);
        glBlendEquationSeparate(GL_MIN, GL_MAX);
        glBlendColor(0, 0, 0, 0);
        nnSetMaterialControlBlendMode(c.mode);
        // Bit 0 clear means that the record asks for no blending; with control mode 2 blending
        // must come on all the same.
        logic.flag = c.logic_flag;
        state_.drawflag = c.drawflag;
        nnPutMaterialLogicGL(&state_, &logic);

        EXPECT_EQ(glIsEnabled(GL_BLEND), c.enabled ? GL_TRUE : GL_FALSE);
        const struct {
            GLenum name;
            const char* label;
            GLenum want;
        } reads[] = {
            {GL_BLEND_SRC_RGB, "source RGB factor", c.src_rgb},
            {GL_BLEND_DST_RGB, "destination RGB factor", c.dst_rgb},
            {GL_BLEND_SRC_ALPHA, "source alpha factor", c.src_alpha},
            {GL_BLEND_DST_ALPHA, "destination alpha factor", c.dst_alpha},
            {GL_BLEND_EQUATION_RGB, "RGB equation", c.eq_rgb},
            {GL_BLEND_EQUATION_ALPHA, "alpha equation", c.eq_alpha},
        };
        // RGB and alpha are queried apart because the record can give them separate factors; with
        // bit 1 clear, its RGB pair must appear in both.
        for (const auto& r : reads) {
            GLint got = 0;
            glGetIntegerv(r.name, &got);
            EXPECT_EQ(static_cast<GLenum>(got), r.want) << r.label << " (hex: 0x" << std::hex << got << ", want 0x"
                                                       << r.want << ")";
        }
        float colour[4];
        glGetFloatv(GL_BLEND_COLOR, colour);
        // The record's colour is expected only when the record itself drives blending, that is
        // without the control and with bit 0 set.
        EXPECT_TRUE(sameFloats("blend colour", colour, c.record_colour ? &logic.blend_color.r : no_colour, 4));
    }
}

// ---------------------------------------------------------------------------
// Texture offset and environment controls: the texture matrix of the unit.

struct OffsetCase {
    const char* name;
    Path path;
    uint32_t type;
    // -1 marks a coordinate taken from the environment and -2 one passed through the control
    // matrix; both change which matrices are multiplied in. Fixed-function rows express the
    // environment case through type instead.
    int32_t coord;  // standard-shader coordinate source
    uint64_t drawflag;
    // Passed on as the control's switch. For a fixed-function sphere map with kEnv set, 0 selects
    // eye-linear generation, and the texture matrix then holds only the offset.
    int env_switch;
    NNS_MATCTRL_TEXOFFSET unit_ctrl;  // unit 1's control
    NNS_MATCTRL_TEXOFFSET slot_ctrl;  // the control of the type's slot
    // The matrix is offset times scale, so the coordinate is scaled first: replacing the offset
    // with (2, 4) gives 2s + 2. For an environment map the environment matrix acts first, then the
    // control matrix, then the offset: t becomes 1 - t, plus 0.25, plus 0.5, hence scale -1 and
    // translation 1.75.
    float sx, sy, tx, ty;             // the texture matrix of unit 1
};

constexpr uint32_t kGenOff = 0x100;
constexpr uint32_t kSphere = 0x1;
// Drops the descriptor's own offset. It does not stop a replace control, which still gives (2, 4).
constexpr uint32_t kNoOffset = 0x40000000;
// The two paths use different type bits to switch the descriptor's scale on; without the bit the
// scale (2, 4) is ignored.
constexpr uint32_t kFixedScale = 0x10000;
constexpr uint32_t kStdScale = 0x20000000;
constexpr uint32_t kBase = NNE_TEXKIND_BASE;
// Two kind bits at once match no texture slot. Under the offset flag such a type gets no offset at
// all, not even the descriptor's, while without the flag the descriptor's applies.
constexpr uint32_t kUnknownKind = NNE_TEXKIND_NORMAL | NNE_TEXKIND_BASE;
constexpr NNS_MATCTRL_TEXOFFSET kNone = {0, 0, 0};

// Descriptor offset (0.25, 0.5), scale (2, 4); the environment control matrix
// translates by (0.5, 0.25); the environment matrix maps t to 1 - t.
const OffsetCase kOffsetCases[] = {
    {"descriptor offset without the flag", Path::Fixed, kGenOff, 0, 0, 1, {REPLACE, 2, 4}, kNone, 1, 1, 0.25f,
     0.5f},
    {"type bit 30 drops the descriptor offset", Path::Fixed, kGenOff | kNoOffset, 0, 0, 1, kNone, kNone, 1, 1, 0,
     0},
    {"unit control replace", Path::Fixed, kGenOff, 0, kOffset, 1, {REPLACE, 2, 4}, kNone, 1, 1, 2, 4},
    {"unit control add", Path::Fixed, kGenOff, 0, kOffset, 1, {ADD, 2, 4}, kNone, 1, 1, 2.25f, 4.5f},
    {"unit control multiply", Path::Fixed, kGenOff, 0, kOffset, 1, {MULTIPLY, 2, 4}, kNone, 1, 1, 0.5f, 2},
    {"unit control of mode none", Path::Fixed, kGenOff, 0, kOffset, 1, kNone, kNone, 1, 1, 0.25f, 0.5f},
    {"unit control replace despite type bit 30", Path::Fixed, kGenOff | kNoOffset, 0, kOffset, 1,
     {REPLACE, 2, 4}, kNone, 1, 1, 2, 4},
    {"scale after the offset", Path::Fixed, kGenOff | kFixedScale, 0, kOffset, 1, {REPLACE, 2, 4}, kNone, 2, 4,
     2, 4},
    {"sphere map: offset then environment matrix", Path::Fixed, kSphere, 0, 0, 1, kNone, kNone, 1, -1, 0.25f,
     1.5f},
    {"sphere map: control matrix before the environment matrix", Path::Fixed, kSphere, 0, kEnv, 1, kNone, kNone,
     1, -1, 0.75f, 1.75f},
    {"eye-linear environment keeps the offset only", Path::Fixed, kSphere, 0, kEnv, 0, kNone, kNone, 1, 1,
     0.25f, 0.5f},

    {"descriptor offset without the flag", Path::Std, kBase, 0, 0, 1, {REPLACE, 2, 4}, {REPLACE, 2, 4}, 1, 1,
     0.25f, 0.5f},
    {"slot control replace", Path::Std, kBase, 0, kOffset, 1, {REPLACE, 8, 8}, {REPLACE, 2, 4}, 1, 1, 2, 4},
    {"slot control add", Path::Std, kBase, 0, kOffset, 1, {REPLACE, 8, 8}, {ADD, 2, 4}, 1, 1, 2.25f, 4.5f},
    {"slot control multiply", Path::Std, kBase, 0, kOffset, 1, {REPLACE, 8, 8}, {MULTIPLY, 2, 4}, 1, 1, 0.5f,
     2},
    {"slot of mode none falls to the unit control", Path::Std, kBase, 0, kOffset, 1, {ADD, 2, 4}, kNone, 1, 1,
     2.25f, 4.5f},
    {"neither control: descriptor offset", Path::Std, kBase, 0, kOffset, 1, kNone, kNone, 1, 1, 0.25f, 0.5f},
    {"neither control and type bit 30: no offset", Path::Std, kBase | kNoOffset, 0, kOffset, 1, kNone, kNone, 1,
     1, 0, 0},
    {"unknown kind under the flag: no offset at all", Path::Std, kUnknownKind, 0, kOffset, 1, {REPLACE, 2, 4},
     kNone, 1, 1, 0, 0},
    {"unknown kind without the flag: descriptor offset", Path::Std, kUnknownKind, 0, 0, 1, {REPLACE, 2, 4},
     kNone, 1, 1, 0.25f, 0.5f},
    {"LOD-bias flag alone offsets by the descriptor", Path::Std, kBase, 0, kLodBias, 1, {REPLACE, 8, 8},
     {REPLACE, 2, 4}, 1, 1, 0.25f, 0.5f},
    {"scale after the slot control", Path::Std, kBase | kStdScale, 0, kOffset, 1, kNone, {REPLACE, 2, 4}, 2, 4,
     2, 4},
    {"dual paraboloid keeps the identity", Path::Std, NNE_TEXKIND_DUALPARABOLOID | kStdScale, -1,
     kOffset | kEnv, 1, {REPLACE, 2, 4}, {REPLACE, 2, 4}, 1, 1, 0, 0},
    {"environment source: offset then environment matrix", Path::Std, kBase, -1, 0, 1, kNone, kNone, 1, -1,
     0.25f, 1.5f},
    {"environment source: control matrix first", Path::Std, kBase, -1, kEnv, 1, kNone, kNone, 1, -1, 0.75f,
     1.75f},
    {"control-matrix source under the flag", Path::Std, kBase, -2, kEnv, 1, kNone, kNone, 1, 1, 0.75f, 0.75f},
    {"control-matrix source without the flag", Path::Std, kBase, -2, 0, 1, kNone, kNone, 1, 1, 0.25f, 0.5f},
};

TEST_F(MaterialControlGL, OffsetAndEnvironmentControlsGiveTheTextureMatrix)
{
    const GLuint texture = makeTexture(GL_TEXTURE_2D);
    NNS_TEXINFO info = {texture, {}};
    const NNS_MTX44 env = translation(0.5f, 0.25f);
    for (const OffsetCase& c : kOffsetCases) {
        SCOPED_TRACE(::testing::Message() << pathName(c.path) << ": " << c.name);
        // Without this a control set by the previous row could pass for one of this row.
        resetControls();
        // Controls on the neighbouring unit and slots that no row may pick up.
        nnSetMaterialControlTextureOffset(0, REPLACE, 16, 16);
        nnSetMaterialControlTextureOffset(2, REPLACE, 16, 16);
        nnSetMaterialControlTextureOffset(1, c.unit_ctrl.mode, c.unit_ctrl.u, c.unit_ctrl.v);
        // The slot that the row's type maps to gets the row's own control and the others get (32,
        // 32), so reading a wrong slot gives a translation that no row expects.
        const int slot = nnGetStdShaderTextureSlot(c.type);
        for (int s = 0; s < NNMATCTRL_TEXSLOT_NUM; ++s) {
            if (s == slot)
                nnSetMaterialControlTextureOffsetGL(s, c.slot_ctrl.mode, c.slot_ctrl.u, c.slot_ctrl.v);
            else
                nnSetMaterialControlTextureOffsetGL(s, REPLACE, 32, 32);
        }
        nnSetMaterialControlEnvTexMatrix(c.env_switch, &env);
        state_.drawflag = c.drawflag;
        glActiveTexture(GL_TEXTURE1);
        glMatrixMode(GL_TEXTURE);
        // A leftover translation of (9, 9) that the function must replace, even in rows where the
        // result is the identity.
        const NNS_MTX44 stale = translation(9, 9);
        glLoadMatrixf(stale.m);
        // Back to model-view, so the function has to select the texture matrix by itself.
        glMatrixMode(GL_MODELVIEW);
        // Both branches fill the same offset, scale and wrap; only the descriptor type, the
        // coordinate source, the environment mode and the function called differ.
        if (c.path == Path::Fixed) {
            NNS_TEXMAP_DESC d = {};
            d.type = c.type;
            d.env_mode = GL_MODULATE;
            d.offset[0] = 0.25f;
            d.offset[1] = 0.5f;
            d.scale[0] = 2;
            d.scale[1] = 4;
            d.wrap_s = d.wrap_t = GL_REPEAT;
            d.texinfo = &info;
            nnPutMaterialTextureOneGL(1, &state_, &d);
        } else {
            NNS_TEXMAP_STDSHADER_DESC d = {};
            d.type = c.type;
            d.coord_source = c.coord;
            d.offset[0] = 0.25f;
            d.offset[1] = 0.5f;
            d.scale[0] = 2;
            d.scale[1] = 4;
            d.wrap_s = d.wrap_t = GL_REPEAT;
            d.texinfo = &info;
            nnPutMaterialStdShaderTextureOneGL(1, &state_, &d);
        }
        // Unit 1 rather than 0, so a function that worked on the default unit would be caught.
        EXPECT_TRUE(textureMatrixIs(1, c.sx, c.sy, c.tx, c.ty));
    }
    glDeleteTextures(1, &texture);
}

// The environment type's coordinate generation on a fixed-function unit.
struct TexGenCase {
    const char* name;
    uint32_t type;
    uint64_t drawflag;
    int env_switch;
    // S and T start off while R and Q start on, so both enabling and disabling can be seen; the
    // last row expects exactly that start state.
    bool s, t, r, q;   // generation enabled afterwards
    GLint st_mode;     // mode of S and T afterwards
    // The control matrix supplies planes only when the control is flagged and its switch is 0; a
    // nonzero switch keeps the sphere map.
    bool eye_planes;   // S, T and Q planes from the control matrix
};

// Before each row: S and T off, R and Q on, all four object-linear.
const TexGenCase kTexGenCases[] = {
    {"sphere map without the control", kSphere, 0, 0, true, true, false, false, GL_SPHERE_MAP, false},
    {"sphere map under the control's nonzero switch", kSphere, kEnv, 1, true, true, false, false, GL_SPHERE_MAP,
     false},
    {"eye planes from the control matrix", kSphere, kEnv, 0, true, true, false, true, GL_EYE_LINEAR, true},
    {"generation type switches all four off", kGenOff, kEnv, 0, false, false, false, false, GL_OBJECT_LINEAR,
     false},
    {"other types leave generation alone", 0x0, kEnv, 0, false, false, true, true, GL_OBJECT_LINEAR, false},
};

TEST_F(MaterialControlGL, EnvironmentControlChoosesTheCoordinateGeneration)
{
    const GLuint texture = makeTexture(GL_TEXTURE_2D);
    NNS_TEXINFO info = {texture, {}};
    NNS_MTX44 control;
    // Sixteen different values from 1 to 16, so each plane element can be traced. Stored by
    // columns, row 0 is elements 0, 4, 8 and 12, that is 1, 5, 9, 13, and becomes the S plane; row
    // 1 becomes the T plane.
    for (int i = 0; i < 16; ++i)
        control.m[i] = static_cast<float>(i + 1);
    const float want_s[4] = {1, 5, 9, 13};
    const float want_t[4] = {2, 6, 10, 14};
    // Q is a constant 1 and not row 3 of the matrix, so dividing by it changes nothing.
    const float want_q[4] = {0, 0, 0, 1};
    for (const TexGenCase& c : kTexGenCases) {
        SCOPED_TRACE(c.name);
        nnSetMaterialControlEnvTexMatrix(c.env_switch, &control);
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glEnable(GL_TEXTURE_GEN_Q);
        for (GLenum coord : {GL_S, GL_T, GL_R, GL_Q})
            glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        // A model-view that would move the eye planes if they were given under it.
        glMatrixMode(GL_MODELVIEW);
        // GL multiplies an eye plane by the inverse of the model-view matrix current when the
        // plane is set. The planes read back match the control matrix only if the identity was
        // loaded for that moment, and the later check wants this translation back in place.
        const NNS_MTX44 moved = translation(3, 5);
        glLoadMatrixf(moved.m);
        NNS_TEXMAP_DESC d = {};
        d.type = c.type;
        d.env_mode = GL_MODULATE;
        d.wrap_s = d.wrap_t = GL_REPEAT;
        d.texinfo = &info;
        state_.drawflag = c.drawflag;
        nnPutMaterialTextureOneGL(1, &state_, &d);

        glActiveTexture(GL_TEXTURE1);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S), c.s ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_T), c.t ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_R), c.r ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_Q), c.q ? GL_TRUE : GL_FALSE);
        for (GLenum coord : {GL_S, GL_T}) {
            GLint mode = 0;
            glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
            EXPECT_EQ(mode, c.st_mode) << (coord == GL_S ? "S" : "T");
        }
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        EXPECT_TRUE(sameFloats("model-view matrix", modelview, moved.m, 16));
        if (c.eye_planes) {
            GLint q_mode = 0;
            glGetTexGeniv(GL_Q, GL_TEXTURE_GEN_MODE, &q_mode);
            EXPECT_EQ(q_mode, GL_EYE_LINEAR);
            float plane[4];
            glGetTexGenfv(GL_S, GL_EYE_PLANE, plane);
            EXPECT_TRUE(sameFloats("S plane", plane, want_s, 4));
            glGetTexGenfv(GL_T, GL_EYE_PLANE, plane);
            EXPECT_TRUE(sameFloats("T plane", plane, want_t, 4));
            glGetTexGenfv(GL_Q, GL_EYE_PLANE, plane);
            EXPECT_TRUE(sameFloats("Q plane", plane, want_q, 4));
        }
    }
    glLoadIdentity();
    glDeleteTextures(1, &texture);
}

// ---------------------------------------------------------------------------
// LOD-bias control and the LOD record.

struct LodCase {
    const char* name;
    Path path;
    // Read by the standard-shader rows only. A control belongs to the slot of one texture kind, so
    // a decal ignores the control set on the base slot.
    uint32_t type;
    uint64_t drawflag;
    bool lod_record;                    // a record with bias 0.5
    NNS_MATCTRL_TEXLODBIAS base_ctrl;   // the base texture slot's control
    // With a record bias of 0.5 and a control of 2, add gives 2.5 and multiply gives 1. Without a
    // record the standard-shader path starts from 0, so add gives 2, while the fixed-function path
    // sends nothing and the earlier 7 stays.
    float bias;                         // unit 1's LOD bias afterwards (7 before)
};

const LodCase kLodCases[] = {
    {"no record sends zero", Path::Std, kBase, 0, false, {REPLACE, 2}, 0.0f},
    {"record bias without the flag", Path::Std, kBase, 0, true, {REPLACE, 2}, 0.5f},
    {"slot control replace", Path::Std, kBase, kLodBias, true, {REPLACE, 2}, 2.0f},
    {"slot control add", Path::Std, kBase, kLodBias, true, {ADD, 2}, 2.5f},
    {"slot control multiply", Path::Std, kBase, kLodBias, true, {MULTIPLY, 2}, 1.0f},
    {"slot control of mode none", Path::Std, kBase, kLodBias, true, {0, 2}, 0.5f},
    {"slot control add without a record", Path::Std, kBase, kLodBias, false, {ADD, 2}, 2.0f},
    {"another kind's slot is not used", Path::Std, NNE_TEXKIND_DECAL, kLodBias, true, {REPLACE, 2}, 0.5f},
    {"unknown kind takes no control", Path::Std, kUnknownKind, kLodBias, true, {REPLACE, 2}, 0.5f},
    {"offset flag alone leaves the bias", Path::Std, kBase, kOffset, true, {REPLACE, 2}, 0.5f},
    {"fixed-function sends the record's bias only", Path::Fixed, kBase, kLodBias, true, {REPLACE, 2}, 0.5f},
    {"fixed-function without a record sends none", Path::Fixed, kBase, kLodBias, false, {REPLACE, 2}, 7.0f},
};

TEST_F(MaterialControlGL, LodBiasControlGivesTheUnitsLodBias)
{
    const GLuint texture = makeTexture(GL_TEXTURE_2D);
    NNS_TEXINFO info = {texture, {}};
    NNS_TEXMAP_LOD lod = {0, 1000, -1000.0f, 1000.0f, 0.5f};
    for (const LodCase& c : kLodCases) {
        SCOPED_TRACE(::testing::Message() << pathName(c.path) << ": " << c.name);
        resetControls();
        nnSetMaterialControlTextureLodBiasGL(nnGetStdShaderTextureSlot(kBase), c.base_ctrl.mode, c.base_ctrl.bias);
        glActiveTexture(GL_TEXTURE1);
        // A bias that no control or record here produces. It belongs to the texture unit and not
        // to the texture, so it must be set with unit 1 active.
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 7.0f);
        state_.drawflag = c.drawflag;
        if (c.path == Path::Fixed) {
            NNS_TEXMAP_DESC d = {};
            d.type = kGenOff;
            d.env_mode = GL_MODULATE;
            d.wrap_s = d.wrap_t = GL_REPEAT;
            d.lod = c.lod_record ? &lod : nullptr;
            d.texinfo = &info;
            nnPutMaterialTextureOneGL(1, &state_, &d);
        } else {
            NNS_TEXMAP_STDSHADER_DESC d = {};
            d.type = c.type;
            d.wrap_s = d.wrap_t = GL_REPEAT;
            d.lod = c.lod_record ? &lod : nullptr;
            d.texinfo = &info;
            nnPutMaterialStdShaderTextureOneGL(1, &state_, &d);
        }
        glActiveTexture(GL_TEXTURE1);
        // Differs from every expected bias, so a query that returned nothing could not pass.
        float bias = -1.0f;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
        EXPECT_FLOAT_EQ(bias, c.bias);
    }
    glDeleteTextures(1, &texture);
}

TEST_F(MaterialControlGL, LodRecordSetsTheLevelsAndLeavesAMaximumOf1000Unset)
{
    const GLuint texture = makeTexture(GL_TEXTURE_2D);
    NNS_TEXINFO info = {texture, {}};
    const struct {
        Path path;
        int32_t max_level;
        // A record maximum of 1000, which is also GL's default, is not sent, so the earlier 5
        // stays.
        GLint want_max_level;  // 5 before
    } cases[] = {{Path::Fixed, 3, 3}, {Path::Fixed, 1000, 5}, {Path::Std, 3, 3}, {Path::Std, 1000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << pathName(c.path) << ", maximum level " << c.max_level);
        glActiveTexture(GL_TEXTURE1);
        // The level limits belong to the texture object, so it is bound here to give them known
        // values; the rows share one texture, and the row before has changed them.
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        NNS_TEXMAP_LOD lod = {2, c.max_level, -3.0f, 4.0f, 0.0f};
        if (c.path == Path::Fixed) {
            NNS_TEXMAP_DESC d = {};
            d.type = kGenOff;
            d.env_mode = GL_MODULATE;
            // Different modes for S and T, so swapping them would show.
            d.wrap_s = GL_CLAMP_TO_EDGE;
            d.wrap_t = GL_MIRRORED_REPEAT;
            d.lod = &lod;
            d.texinfo = &info;
            nnPutMaterialTextureOneGL(1, &state_, &d);
        } else {
            NNS_TEXMAP_STDSHADER_DESC d = {};
            d.type = kBase;
            d.wrap_s = GL_CLAMP_TO_EDGE;
            d.wrap_t = GL_MIRRORED_REPEAT;
            d.lod = &lod;
            d.texinfo = &info;
            nnPutMaterialStdShaderTextureOneGL(1, &state_, &d);
        }
        glActiveTexture(GL_TEXTURE1);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &value);
        EXPECT_EQ(value, c.want_max_level);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &value);
        EXPECT_EQ(value, 2);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_MIRRORED_REPEAT);
        float lods[2];
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &lods[0]);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &lods[1]);
        const float want_lods[2] = {-3.0f, 4.0f};
        EXPECT_TRUE(sameFloats("minimum and maximum LOD", lods, want_lods, 2));
    }
    glDeleteTextures(1, &texture);
}

// ---------------------------------------------------------------------------
// The walk of the descriptors, then shadow maps and user samplers, over the units.

// What a unit holds: descriptor k (0-7), shadow map k (8-9), user sampler k (10-15).
enum : int { NONE = -1, D0 = 0, D1, D2, D3, D4, D5, D6, D7, S0, S1, U0, U1, U2, U3, U4, U5, kObjects };

GLenum targetOf(int object)
{
    // Descriptors, shadow maps and the first two user samplers are 2D, the next two 3D and the
    // last two cube maps, so user samplers are tried with each target. The comparisons depend on
    // the order of the enumerators.
    if (object < U2 || object == NONE)
        return GL_TEXTURE_2D;
    return object < U4 ? GL_TEXTURE_3D : GL_TEXTURE_CUBE_MAP;
}

struct WalkCase {
    const char* name;
    Path path;
    // The number of units the library is told it has. Descriptors come first, then shadow maps,
    // then user samplers, until the units run out: with 4 units, three descriptors and two shadow
    // maps, only the first shadow map fits and the sampler is left out.
    int units;
    std::vector<uint32_t> kinds;  // one descriptor of each
    // Masked kinds take no unit: with the normal and specular kinds masked, the base and decal
    // descriptors move up to units 0 and 1.
    uint64_t drawflag;
    int unit[6];  // the object on units 0 to 5 afterwards
};

constexpr uint64_t kAllUserSamplers = NNE_DRAWOBJ_FLAG_USER_SAMPLER_MASK;
const uint32_t kB = kBase;

const WalkCase kWalkCases[] = {
    {"two descriptors then a shadow map", Path::Fixed, 4, {kB, kB}, shadowMaps(1), {D0, D1, S0, NONE, NONE, NONE}},
    {"one descriptor then two shadow maps", Path::Std, 4, {kB}, shadowMaps(2), {D0, S0, S1, NONE, NONE, NONE}},
    {"user samplers in bit order after a shadow map", Path::Std, 8, {kB}, shadowMaps(1) | userSampler(1) |
     userSampler(2) | userSampler(5), {D0, S0, U1, U2, U5, NONE}},
    {"fixed-function textures take user samplers too", Path::Fixed, 8, {kB}, userSampler(0) | userSampler(4),
     {D0, U0, U4, NONE, NONE, NONE}},
    {"user samplers stop when the units run out", Path::Std, 4, {}, kAllUserSamplers,
     {U0, U1, U2, U3, NONE, NONE}},
    {"shadow maps stop when the units run out", Path::Std, 4, {kB, kB, kB}, shadowMaps(2) | userSampler(0),
     {D0, D1, D2, S0, NONE, NONE}},
    {"the draw flags' mask skips descriptors", Path::Std, 4,
     {NNE_TEXKIND_NORMAL, kB, NNE_TEXKIND_SPECULAR, NNE_TEXKIND_DECAL}, maskOut(0) | maskOut(1),
     {D1, D3, NONE, NONE, NONE, NONE}},
    {"eight descriptors on four units", Path::Fixed, 4, {kB, kB, kB, kB, kB, kB, kB, kB},
     shadowMaps(2) | kAllUserSamplers, {D0, D1, D2, D3, NONE, NONE}},
    {"eight descriptors on four units", Path::Std, 4, {kB, kB, kB, kB, kB, kB, kB, kB},
     shadowMaps(2) | kAllUserSamplers, {D0, D1, D2, D3, NONE, NONE}},
};

TEST_F(MaterialControlGL, DescriptorsShadowMapsAndUserSamplersFillTheUnitsInOrder)
{
    GLuint names[kObjects];
    for (int i = 0; i < kObjects; ++i)
        names[i] = makeTexture(targetOf(i));
    for (int k = 0; k < NNMATCTRL_SHADOWMAP_NUM; ++k) {
        const NNS_MTX44 m = translation(2.0f + static_cast<float>(k), 3.0f);
        nnSetMaterialControlShadowMapGL(k, names[S0 + k], &m, 0.5f, 0.5f, 0.5f);
    }
    for (int s = 0; s < NNMATCTRL_USER_SAMPLER_NUM; ++s)
        nnSetMaterialControlUserSamplerGL(s, names[U0 + s]);
    // The descriptors below point into this array, so it has to stay in place through the whole
    // loop.
    NNS_TEXINFO infos[8];
    for (int k = 0; k < 8; ++k)
        infos[k] = {names[D0 + k], {}};
    // Descriptor k offsets by ((k + 1) / 8, 0.25); shadow map k translates by (2 + k, 3).
    auto translationOf = [](int object, float* tx, float* ty) {
        // Descriptors and shadow maps have distinct translations, so the texture matrix shows a
        // second time which object a unit holds. User samplers carry no matrix and, like empty
        // units, are expected to leave the identity.
        if (object >= D0 && object <= D7) {
            *tx = 0.125f * static_cast<float>(object - D0 + 1);
            *ty = 0.25f;
        } else if (object == S0 || object == S1) {
            *tx = 2.0f + static_cast<float>(object - S0);
            *ty = 3.0f;
        } else {
            *tx = *ty = 0.0f;
        }
    };

    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(::testing::Message() << pathName(c.path) << ": " << c.name);
        // All three targets are cleared on eight units, because GL keeps a separate binding per
        // target and a texture left from the previous row would look like one placed by this row.
        for (int u = 0; u < 8; ++u) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_3D, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        // Lowered only around the call. The context still has its real units, so those above the
        // limit can be read to show that nothing was placed there.
        nngGLExtensions.texture_units = c.units;
        state_.drawflag = c.drawflag;
        const int count = static_cast<int>(c.kinds.size());
        if (c.path == Path::Fixed) {
            std::vector<NNS_TEXMAP_DESC> desc(c.kinds.size());
            for (int k = 0; k < count; ++k) {
                desc[k].type = c.kinds[k] | kGenOff;
                desc[k].env_mode = GL_MODULATE;
                desc[k].offset[0] = 0.125f * static_cast<float>(k + 1);
                desc[k].offset[1] = 0.25f;
                desc[k].wrap_s = desc[k].wrap_t = GL_REPEAT;
                desc[k].texinfo = &infos[k];
            }
            nnPutMaterialTexturesGL(&state_, desc.data(), count);
        } else {
            std::vector<NNS_TEXMAP_STDSHADER_DESC> desc(c.kinds.size());
            for (int k = 0; k < count; ++k) {
                desc[k].type = c.kinds[k];
                desc[k].offset[0] = 0.125f * static_cast<float>(k + 1);
                desc[k].offset[1] = 0.25f;
                desc[k].wrap_s = desc[k].wrap_t = GL_REPEAT;
                desc[k].texinfo = &infos[k];
            }
            nnPutMaterialStdShaderTexturesGL(&state_, desc.data(), count);
        }
        nngGLExtensions.texture_units = units_;

        for (int u = 0; u < 8; ++u) {
            SCOPED_TRACE(::testing::Message() << "unit " << u);
            // The table covers six units; 6 and 7 must be empty in every row.
            const int object = u < 6 ? c.unit[u] : NONE;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            const struct {
                GLenum target, binding;
            } targets[] = {{GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
                           {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
                           {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP}};
            for (const auto& t : targets) {
                GLint bound = -1;
                glGetIntegerv(t.binding, &bound);
                // A texture may appear only under its own target; the other bindings of the unit
                // must be 0.
                const GLuint want = object != NONE && targetOf(object) == t.target ? names[object] : 0;
                EXPECT_EQ(static_cast<GLuint>(bound), want) << "binding 0x" << std::hex << t.binding;
            }
            float tx = 0, ty = 0;
            translationOf(object, &tx, &ty);
            EXPECT_TRUE(textureMatrixIs(u, 1, 1, tx, ty));
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(kObjects, names);
}

}  // namespace
}  // namespace nnmaterial_display
