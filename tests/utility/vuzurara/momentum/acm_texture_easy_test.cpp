/*
 * Runs the texture animations that step through a range at a fixed interval, and the module that
 * sets one texture and surface, checking the scene object after each frame. A builder writes the
 * block words in record order, Start loads the module with a surface count per texture and makes
 * the leaf, and Frame advances it by the trunk's step. Unusable data sets the stopped flag and
 * nothing more is sent; a range that finishes without looping sets the ended flag instead. Some
 * tests give the module a time window to see what remains once it has closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"
#include "utility/vuzurara/momentum/acm_texture_easy.h"
#include "utility/vuzurara/momentum/acm_texture_set.h"

namespace {

using namespace acmtx;

// Textures and surfaces are signed here so that a test can pass a negative index. The range runs
// from the start surface of the start texture to the end surface of the end texture.
Module SurfaceEasy(float time, int startTex, int startSurface, int endTex, int endSurface, uint32_t loop,
                   uint32_t randomStart = 0)
{
    Module m{253, {}};
    m.block.F(time).I(startTex).I(startSurface).I(endTex).I(endSurface).W(loop).W(randomStart);
    return m;
}

// The argument order is the word order of the record, with loop before direction and the random
// start last.
Module PatternEasy(float time, int columns, int rows, uint32_t texture, uint32_t surface, int first, int last,
                   uint32_t loop, int direction, uint32_t randomStart = 0)
{
    Module m{254, {}};
    m.block.F(time).I(columns).I(rows).W(texture).W(surface).I(first).I(last).W(loop).I(direction).W(randomStart);
    return m;
}

class AcmTextureEasyRun : public AcmModuleTest {
protected:
    // Can be called repeatedly in one test: whatever an earlier call loaded is reset first. Leaf,
    // module and spangle pointers have to be fetched again after each call.
    _ackLeaf* Start(const Module& m, const std::vector<uint32_t>& surfaces)
    {
        if (inst_)
            Reset();
        LoadLeaf({m}, surfaces);
        return MakeIndexed(0, 1);
    }
};

TEST_F(AcmTextureEasyRun, SurfaceEasyStepsThroughTexturesAndSurfacesOneChangePerInterval)
{
    struct Case {
        const char* name;
        Module module;
        float step;
        std::vector<std::pair<int, unsigned>> calls;  // texture, surface after each call
        int endsInCall;
    };
    // Texture 0 has surfaces 0 to 2 and texture 1 has 0 and 1. The first case goes 0/0, 0/1, 0/2,
    // 1/0, 1/1 and ends in call 6: a step of 1 covers two intervals of 0.5, yet moves on by one
    // surface. In the second case the start surface applies to texture 0 only, and texture 1 is
    // entered at surface 0.
    const Case cases[] = {
        {"interval shorter than the step: one change per frame",
         SurfaceEasy(0.5f, 0, 0, 1, 1, 0),
         1.0f,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 1}},
         6},
        {"two frames per surface, looping",
         SurfaceEasy(2.0f, 0, 1, 1, 0, 1),
         1.0f,
         {{0, 1}, {0, 1}, {0, 2}, {0, 2}, {1, 0}, {1, 0}, {0, 1}},
         0},
        {"one texture from surface 1 to 2",
         SurfaceEasy(1.0f, 0, 1, 0, 2, 0),
         1.0f,
         {{0, 1}, {0, 2}, {0, 2}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _ackLeaf* l = Start(c.module, {3, 2});
        // Set after Start and before the first Frame, so that every counted call uses this step.
        trunk_.step = c.step;
        auto* m = static_cast<_acmTextureSurfaceAnimationEasy*>(l->ModuleAt(0));
        ASSERT_FALSE(m->flags & ACM_TEXTURE_STOPPED);
        for (size_t call = 1; call <= c.calls.size(); call++) {
            Frame(l);
            EXPECT_EQ(Shown(l)->texture, Texture(unsigned(c.calls[call - 1].first))) << "call " << call;
            EXPECT_EQ(Shown(l)->surface, c.calls[call - 1].second) << "call " << call;
            // Once set, the ended flag has to stay set in the later calls; a value of 0 in
            // endsInCall means it must never appear.
            EXPECT_EQ((m->flags & ACM_TEXTURE_ENDED) != 0, c.endsInCall && int(call) >= c.endsInCall) << call;
        }
    }
}

TEST_F(AcmTextureEasyRun, SurfaceEasyRefusesUnusableRangesAtSetUp)
{
    struct Case {
        const char* name;
        Module module;
    };
    // Two textures exist, with 3 and 2 surfaces, so texture 2 and surface 2 of texture 1 are the
    // first indices out of range. A start surface above the end surface is refused only within a
    // single texture; across textures it is a normal range, such as 0/1 to 1/0.
    const Case cases[] = {
        {"start texture after the end", SurfaceEasy(1, 1, 0, 0, 0, 1)},
        {"end texture past the list", SurfaceEasy(1, 0, 0, 2, 0, 1)},
        {"same texture, start surface after the end", SurfaceEasy(1, 0, 2, 0, 1, 1)},
        {"start surface past the texture", SurfaceEasy(1, 1, 2, 1, 2, 1)},
        {"interval below 0.0001", SurfaceEasy(0.00005f, 0, 0, 1, 0, 1)},
        {"negative start texture", SurfaceEasy(1, -1, 0, 1, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _ackLeaf* l = Start(c.module, {3, 2});
        auto* m = l->ModuleAt(0);
        EXPECT_TRUE(m->flags & ACM_TEXTURE_STOPPED);
        Shown(l)->told.clear();
        Frame(l);
        EXPECT_TRUE(Shown(l)->told.empty());
    }
}

TEST_F(AcmTextureEasyRun, SurfaceEasyWithoutKeepingItsEffectGoesBackToTheStartAfterTheWindow)
{
    for (uint32_t keep : {0u, ACK_MOMREC_KEEP_AFFECTION}) {
        Module mod = SurfaceEasy(0.5f, 0, 1, 1, 1, 0);
        // Frames at times 0, 1 and 2 fall inside the window and show 0/1, 0/2 and 1/0. The kept
        // result is therefore texture 1, surface 0, the place reached when the window closed and
        // not the end of the range at 1/1. Without the keep flag the indices return to 0/1.
        mod.end = 2;
        mod.flags = ACK_MOMREC_KEEP_WORKING | keep;
        _ackLeaf* l = Start(mod, {3, 2});
        auto* m = static_cast<_acmTextureSurfaceAnimationEasy*>(l->ModuleAt(0));
        for (int f = 0; f < 5; f++)
            Frame(l);
        EXPECT_EQ(m->textureIndex, keep ? 1 : 0);
        EXPECT_EQ(m->surface, keep ? 0 : 1);
    }
}

TEST_F(AcmTextureEasyRun, PatternEasyVisitsTheCellsOfItsModeThenLoopsOrEnds)
{
    struct Case {
        int first, last, direction;
        std::vector<int> cells;  // shown in calls 1, 2, ...; the call after them loops to the first or ends
    };
    // The grid has 4 by 2 cells, numbered 0 to 7. Direction 0 counts up and direction 1 counts
    // down, each wrapping at the edge of the grid: from 6 up to 1 gives 6, 7, 0, 1, and from 1
    // down to 6 gives 1, 0, 7, 6. Neither direction needs first to be below last.
    const Case cases[] = {
        {6, 1, 0, {6, 7, 0, 1}},
        {1, 4, 0, {1, 2, 3, 4}},
        {1, 6, 1, {1, 0, 7, 6}},
        {5, 2, 1, {5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        for (uint32_t loop : {1u, 0u}) {
            SCOPED_TRACE(testing::Message() << c.first << " to " << c.last << " direction " << c.direction
                                            << " loop " << loop);
            _ackLeaf* l = Start(PatternEasy(1.0f, 4, 2, 1, 0, c.first, c.last, loop, c.direction), {1, 1});
            auto* m = static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0));
            RecordingSpangle* s = Shown(l);
            for (size_t call = 0; call < c.cells.size(); call++) {
                Frame(l);
                float uv[4];
                _acmTextureCellUV(uv, c.cells[call], 4, 2);
                EXPECT_EQ(m->cell, c.cells[call]) << "call " << call + 1;
                for (int i = 0; i < 4; i++)
                    EXPECT_FLOAT_EQ(s->uv[i], uv[i]) << "call " << call + 1;
                EXPECT_EQ(s->texture, Texture(1));
            }
            // The last cell has had its full interval by now, so the next call either returns to
            // the first cell or ends without a message.
            s->told.clear();
            Frame(l);
            if (loop) {
                EXPECT_EQ(m->cell, c.first);
                EXPECT_FALSE(m->flags & ACM_TEXTURE_ENDED);
            } else {
                EXPECT_TRUE(m->flags & ACM_TEXTURE_ENDED);
                EXPECT_TRUE(s->told.empty()) << "an ended animation sends nothing";
            }
        }
    }
}

TEST_F(AcmTextureEasyRun, PatternEasyWithOneCellSendsItsRectangleEveryFrame)
{
    // Zero rows means a square grid, so cell 9 of 4 by 4 is column 1, row 2: u from 0.25 to 0.5
    // and v from 0.5 to 0.75. One step spans four intervals, but the rectangle is still sent once.
    _ackLeaf* l = Start(PatternEasy(0.25f, 4, 0, 0, 0, 9, 9, 1, 0), {1});
    RecordingSpangle* s = Shown(l);
    s->told.clear();
    for (int f = 1; f <= 4; f++) {
        Frame(l);
        int uvs = 0;
        // The messages are not cleared between frames, so the count of rectangles grows to f.
        // Texture and surface messages are passed over.
        for (const Told& t : s->told) {
            if (t.kind != Told::UV)
                continue;
            ++uvs;
            EXPECT_FLOAT_EQ(t.uv[0], 0.25f);
            EXPECT_FLOAT_EQ(t.uv[1], 0.5f);
            EXPECT_FLOAT_EQ(t.uv[2], 0.5f);
            EXPECT_FLOAT_EQ(t.uv[3], 0.75f);
        }
        EXPECT_EQ(uvs, f) << "one rectangle per frame";
    }
    EXPECT_EQ(static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0))->cell, 9);
}

TEST_F(AcmTextureEasyRun, PatternEasyPassesSeveralCellsInOneLongStep)
{
    _ackLeaf* l = Start(PatternEasy(1.0f, 8, 1, 0, 0, 0, 7, 1, 0), {1});
    // A long step passes as many cells as it covers, unlike the surface animation. After 3.5 the
    // cell is 3; after 7 in total it is 6, not 7, because a cell stays on show until its interval
    // has been exceeded. For the same reason a step equal to the interval shows the first cell in
    // call 1.
    trunk_.step = 3.5f;
    auto* m = static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0));
    Frame(l);
    EXPECT_EQ(m->cell, 3);
    Frame(l);
    EXPECT_EQ(m->cell, 6);
}

TEST_F(AcmTextureEasyRun, PatternEasyRefusesUnusableData)
{
    struct Case {
        const char* name;
        Module module;
    };
    // There is one texture with one surface, and a grid of 2 by 2 with cells 0 to 3, so index 1
    // and cell 4 are the first values out of range. Each case breaks a single rule and is
    // otherwise usable.
    const Case cases[] = {
        {"texture past the list", PatternEasy(1, 2, 2, 1, 0, 0, 3, 1, 0)},
        {"surface past the texture", PatternEasy(1, 2, 2, 0, 1, 0, 3, 1, 0)},
        {"first cell past the grid", PatternEasy(1, 2, 2, 0, 0, 4, 1, 1, 0)},
        {"negative last cell", PatternEasy(1, 2, 2, 0, 0, 0, -1, 1, 0)},
        {"interval below 0.0001", PatternEasy(0, 2, 2, 0, 0, 0, 3, 1, 0)},
        {"direction of no defined stepping", PatternEasy(1, 2, 2, 0, 0, 0, 3, 1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _ackLeaf* l = Start(c.module, {1});
        EXPECT_TRUE(l->ModuleAt(0)->flags & ACM_TEXTURE_STOPPED);
        Shown(l)->told.clear();
        Frame(l);
        EXPECT_TRUE(Shown(l)->told.empty());
    }
}

TEST_F(AcmTextureEasyRun, PatternEasyGridOfZeroColumnsIsOneCell)
{
    _ackLeaf* l = Start(PatternEasy(1, 0, 0, 0, 0, 0, 0, 1, 0), {1});
    auto* m = static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0));
    // Zero columns count as one cell covering the whole texture. A keyed pattern animation treats
    // the same value as an error and stops, so the two can't share this rule.
    EXPECT_EQ(m->cellCount, 1);
    Frame(l);
    EXPECT_FLOAT_EQ(Shown(l)->uv[2], 1.0f);
    EXPECT_FLOAT_EQ(Shown(l)->uv[3], 1.0f);
}

TEST_F(AcmTextureEasyRun, PatternEasyAfterTheWindowShowsTheWholeTextureUnlessItKeepsItsEffect)
{
    for (uint32_t keep : {0u, ACK_MOMREC_KEEP_AFFECTION}) {
        Module mod = PatternEasy(1.0f, 2, 2, 0, 0, 0, 3, 1, 0);
        // The window holds the frames at times 0 and 1, which show cells 0 and 1. Cell 1 of 2 by 2
        // is the upper right quarter, and it stays if the effect is kept.
        mod.end = 1;
        mod.flags = ACK_MOMREC_KEEP_WORKING | keep;
        _ackLeaf* l = Start(mod, {1});
        for (int f = 0; f < 4; f++)
            Frame(l);
        RecordingSpangle* s = Shown(l);
        const float cell1[4] = {0.5f, 0, 1, 0.5f};
        const float whole[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(s->uv[i], keep ? cell1[i] : whole[i]) << "keep " << keep;
    }
}

TEST_F(AcmTextureEasyRun, PatternEasyRandomStartDrawsWithinTheWrappedRange)
{
    std::set<int> seen;
    for (unsigned seed = 1; seed <= 30; seed++) {
        std::srand(seed);
        _ackLeaf* l = Start(PatternEasy(1, 4, 2, 0, 0, 6, 1, 1, 0, 1), {1});
        // Read before any Frame, so this is the drawn start cell itself. Going up from 6 to 1 the
        // range is 6, 7, 0, 1; a draw between the plain numbers 1 and 6 would let in cells 2 to 5.
        const int cell = static_cast<_acmTexturePatternAnimationEasy*>(l->ModuleAt(0))->cell;
        EXPECT_TRUE(cell == 6 || cell == 7 || cell == 0 || cell == 1) << cell;
        seen.insert(cell);
    }
    EXPECT_EQ(seen.size(), 4u);
}

using AcmTextureSetRun = AcmTextureEasyRun;

Module TextureSet(uint32_t tex, uint32_t randomTex, uint32_t surface, uint32_t randomSurface)
{
    Module m{256, {}};
    m.block.W(tex).W(randomTex).W(surface).W(randomSurface);
    // The id by which a test addresses this module through _setMomentumControlId.
    m.controlId = 7;
    return m;
}

TEST_F(AcmTextureSetRun, SetsItsTextureAndSurfaceEveryFrame)
{
    _ackLeaf* l = Start(TextureSet(2, 0, 1, 0), {1, 1, 3});
    RecordingSpangle* s = Shown(l);
    for (int f = 0; f < 3; f++) {
        s->told.clear();
        Frame(l);
        // A frame sends the texture, then the surface, then the texture again, even when nothing
        // has changed since the frame before.
        ASSERT_EQ(s->told.size(), 3u);
        EXPECT_EQ(s->told[0].texture, Texture(2));
        EXPECT_EQ(s->told[1].kind, Told::SURFACE);
        EXPECT_EQ(s->told[1].surface, 1u);
        EXPECT_EQ(s->told[2].texture, Texture(2));
    }
}

TEST_F(AcmTextureSetRun, RandomIndexDrawsFromZeroToTheIndex)
{
    std::set<int> seen;
    for (unsigned seed = 1; seed <= 40; seed++) {
        std::srand(seed);
        // Six textures are loaded but the index is 3, so the draw has to be limited by the index,
        // itself included, and not by the length of the list.
        _ackLeaf* l = Start(TextureSet(3, 1, 0, 0), {1, 1, 1, 1, 1, 1});
        Frame(l);
        const int index = static_cast<_acmTextureSet*>(l->ModuleAt(0))->textureIndex;
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 3);
        EXPECT_EQ(Shown(l)->texture, Texture(unsigned(index)));
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(AcmTextureSetRun, ControlCallbackSwitchesTextureAndSurfaceFromOutside)
{
    struct Case {
        int texture, surface;
        int wantTexture;
        unsigned wantSurface;
    };
    // Five textures are loaded, with 1, 2, 1, 1 and 3 surfaces. A texture index outside the list,
    // 9 or -1, falls back to texture 0. A surface outside the chosen texture, such as 3 where
    // texture 4 has 0 to 2, still switches the texture but leaves no surface set.
    const Case cases[] = {{9, 0, 0, 0}, {-1, 0, 0, 0}, {4, 2, 4, 2}, {4, 3, 4, ~0u}, {1, -2, 1, ~0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ControlCallback(" << c.texture << ", " << c.surface << ")");
        _ackLeaf* l = Start(TextureSet(2, 0, 0, 0), {1, 2, 1, 1, 3});
        // Shows texture 2 first, which no case expects afterwards, so the result must come from
        // the control call.
        Frame(l);
        l->_setMomentumControlId(7, c.texture, c.surface);
        Frame(l);
        EXPECT_EQ(Shown(l)->texture, Texture(unsigned(c.wantTexture)));
        EXPECT_EQ(Shown(l)->surface, c.wantSurface);
    }
}

TEST_F(AcmTextureSetRun, AChoiceOutsideTheListOrTheSurfacesStopsIt)
{
    // Two textures with one surface each are loaded. The first case names a texture past the list
    // and the second a surface past its texture; the third draws its surface at random.
    const Module cases[] = {TextureSet(2, 0, 0, 0), TextureSet(0, 0, 1, 0), TextureSet(0, 0, 5, 1)};
    for (const Module& c : cases) {
        _ackLeaf* l = Start(c, {1, 1});
        Shown(l)->told.clear();
        std::srand(3);
        Frame(l);
        Frame(l);
        if (c.block.words[3]) {
            // A random surface may land inside: only a draw past it stops.
            auto* m = static_cast<_acmTextureSet*>(l->ModuleAt(0));
            // Surface 0 is the only valid one here, so a drawn number of 1 or more has to stop the
            // module and a draw of 0 must not.
            EXPECT_EQ((m->flags & ACM_TEXTURE_STOPPED) != 0, m->surfaceNumber >= 1);
            continue;
        }
        EXPECT_TRUE(l->ModuleAt(0)->flags & ACM_TEXTURE_STOPPED);
        EXPECT_TRUE(Shown(l)->told.empty());
    }
}

}  // namespace
