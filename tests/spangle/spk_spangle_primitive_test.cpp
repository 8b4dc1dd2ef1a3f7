// Primitive spangles without drawing: the leaf polygon and its UV controls,
// the entry queue (order, emptying, refusals, an exhausted heap) through a
// spangle that records its slot calls, the camera distances and kind 8.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// Records which slot each queued entry reached, in order; 'L' is the leaf polygon.
class RecordingPrimitive : public SpkSpanglePrimitive {
public:
    // The digit recorded by each override is the entry kind that leads to it, so an order such as
    // "L201" can be read directly as kinds.
    void DrawTexture3DPolygon(_spkPrimEntryTex3D* e) override { calls.push_back({'0', e}); }
    void DrawTextureParticle(_spkPrimEntryParticle* e) override { calls.push_back({'1', e}); }
    void DrawTexture2DPolygon(_spkPrimEntryTex2D* e) override { calls.push_back({'2', e}); }
    void Draw2DPolygon(_spkPrimEntryTex2D* e) override { calls.push_back({'3', e}); }
    void DrawTextureLightParticle(_spkPrimEntryLightParticle* e) override { calls.push_back({'4', e}); }
    void DrawLeafPolygon() override { calls.push_back({'L', nullptr}); }

    std::string Order() const
    {
        std::string s;
        for (const auto& c : calls) {
            s += c.first;
        }
        return s;
    }

    // The entry pointer is kept beside the letter, so a test can check that the caller's own entry
    // arrived.
    std::vector<std::pair<char, void*>> calls;
};

class KitPrimitiveSpangle : public KitHeapTest {
protected:
    // A small heap, so that NullEntriesAndEntriesWithoutANodeAreDropped can use it up quickly.
    KitPrimitiveSpangle() : KitHeapTest(16 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        texture_ = new SpkEssenceTextureDDS();
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override
    {
        delete texture_;
        KitHeapTest::TearDown();
    }
    // Blocks in use in the kit heap. Differences between two calls show how many nodes the queue
    // took or gave back.
    unsigned UsedBlocks()
    {
        SpkHeapStatus s;
        heap_.GetStatus(&s, 0);
        return s.usedCount;
    }

    SpkEssenceTextureDDS* texture_ = nullptr;
};

void ExpectLeafUV(const SpkSpanglePrimitive& s, float u0, float v0, float u1, float v1, const char* what)
{
    EXPECT_FLOAT_EQ(s.leafU0, u0) << what;
    EXPECT_FLOAT_EQ(s.leafV0, v0) << what;
    EXPECT_FLOAT_EQ(s.leafU1, u1) << what;
    EXPECT_FLOAT_EQ(s.leafV1, v1) << what;
    // The vertices run left top, left bottom, right top, right bottom, as a triangle strip wants
    // them. v0 belongs to the top edge.
    const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(s.leafPolygon[i].u, uv[i][0]) << what << ", vertex " << i;
        EXPECT_FLOAT_EQ(s.leafPolygon[i].v, uv[i][1]) << what << ", vertex " << i;
    }
}

TEST_F(KitPrimitiveSpangle, NewSpangleHasATwentyUnitLeafSquare)
{
    SpkSpanglePrimitive s;
    EXPECT_EQ(std::string(s.GetTag(), 4), "SBPM");
    const float corners[4][2] = {{-10, 10}, {-10, -10}, {10, 10}, {10, -10}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.leafPolygon[i].x, corners[i][0]);
        EXPECT_EQ(s.leafPolygon[i].y, corners[i][1]);
        EXPECT_EQ(s.leafPolygon[i].z, 0.0f);
        EXPECT_EQ(s.leafPolygon[i].color, 0xFFFFFFFFu);
    }
    ExpectLeafUV(s, 0, 0, 1, 1, "new");
    // A value of -1 means that no screen surface is chosen.
    EXPECT_EQ(s.currentScreenSurface, -1);
    EXPECT_EQ(s.entryHead, nullptr);
    EXPECT_EQ(s.GetTexture(), nullptr);
}

TEST_F(KitPrimitiveSpangle, UvControlsMoveTheLeafRectangleAndItsVertices)
{
    struct Case {
        const char* what;
        std::function<void(SpkSpanglePrimitive&)> apply;
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {"SetUV(u, v) spans one unit", [](SpkSpanglePrimitive& s) { s.SetUV(0, 0.25f, 0.5f); }, 0.25f, 0.5f, 1.25f,
         1.5f},
        {"AddUV twice", [](SpkSpanglePrimitive& s) {
             // Adding moves both edges, so two steps of 0.1 take u from 0..1 to 0.2..1.2. These
             // sums are inexact in binary, hence the float comparison in ExpectLeafUV.
             s.AddUV(0, 0.1f, 0.0f);
             s.AddUV(0, 0.1f, 0.0f);
         },
         0.2f, 0.0f, 1.2f, 1.0f},
        {"four-value forms", [](SpkSpanglePrimitive& s) {
             // The four-value forms treat each edge on its own: u0 = 0.5 + 0.25, v0 = 0.5 - 0.5,
             // u1 = 0.75 + 0 and v1 = 1 + 0.5.
             s.SetUV(7, 0.5f, 0.5f, 0.75f, 1.0f);
             s.AddUV(7, 0.25f, -0.5f, 0.0f, 0.5f);
         },
         0.75f, 0.0f, 0.75f, 1.5f},
    };
    for (const Case& c : cases) {
        // A new spangle for each case, since the additions build on whatever rectangle is there.
        SpkSpanglePrimitive s;
        c.apply(s);
        ExpectLeafUV(s, c.u0, c.v0, c.u1, c.v1, c.what);
    }
}

TEST_F(KitPrimitiveSpangle, LeafSetUpTakesHalfSizesAndThePackedMaterialColour)
{
    SpkSpanglePrimitive s;
    s.leafHalfWidth = 4.0f;
    s.leafHalfHeight = 2.0f;
    s.SetUV(0, 0.5f, 0.0f);
    SpColorReal c;
    c.r = 1.0f;
    c.g = 0.5f;
    c.b = 0.25f;
    c.a = 1.5f;  // past 1: the low 8 bits of 382
    s.CtrlMaterialColor(SPK_COLOR_BLEND_SET, &c);
    // The half sizes and the material colour reach the vertices in this call. The rectangle set by
    // SetUV before it has to come through unchanged.
    s.SetUpLeafPrimitive();
    const float corners[4][2] = {{-4, 2}, {-4, -2}, {4, 2}, {4, -2}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.leafPolygon[i].x, corners[i][0]);
        EXPECT_EQ(s.leafPolygon[i].y, corners[i][1]);
        // Red is in the top byte and alpha in the lowest. Each channel is scaled by 255 and cut
        // off: 0.5 gives 127 or 7F, 0.25 gives 63 or 3F, and alpha 1.5 gives 382 or 17E, of which
        // 7E remains.
        EXPECT_EQ(s.leafPolygon[i].color, 0xFF7F3F7Eu);
    }
    ExpectLeafUV(s, 0.5f, 0.0f, 1.5f, 1.0f, "after set-up");
}

TEST_F(KitPrimitiveSpangle, QueuedEntriesDrawInOrderOnceAndFreeTheirNodes)
{
    // Counted before the spangle exists. The inner block ends its life ahead of the last check, so
    // nodes freed by the destructor are included.
    const unsigned before = UsedBlocks();
    {
        RecordingPrimitive s;
        s.AttachResource(texture_);
        _spkPrimEntryTex2D screen = {};
        _spkPrimEntryTex3D strip = {};
        _spkPrimEntryParticle particles = {};
        EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_2D, &screen), 2) << "the first entry returns its kind";
        EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &strip), 1);
        EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_PARTICLE, &particles), 1);
        // The first entry uses the node built into the spangle, so three entries take two blocks.
        EXPECT_EQ(UsedBlocks(), before + 2) << "later entries take a node each";
        s.currentScreenSurface = 3;
        s.ServerDraw(1);
        // The leaf polygon comes first, then the entries in the order they were queued and not by
        // kind.
        EXPECT_EQ(s.Order(), "L201");
        EXPECT_EQ(s.calls[1].second, &screen);
        EXPECT_EQ(s.calls[2].second, &strip);
        EXPECT_EQ(s.entryHead, nullptr);
        EXPECT_EQ(s.entryTail, nullptr);
        // Drawing also resets the screen surface, so a caller has to set it again for each draw.
        EXPECT_EQ(s.currentScreenSurface, -1);
        EXPECT_EQ(UsedBlocks(), before);

        s.calls.clear();
        s.ServerDraw(2);
        EXPECT_EQ(s.Order(), "L") << "a second draw in the frame has only the leaf";

        // Queued but never drawn: the destructor gives the nodes back.
        s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &strip);
        s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &strip);
    }
    EXPECT_EQ(UsedBlocks(), before);
}

TEST_F(KitPrimitiveSpangle, FlagsKindsAndTextureDecideWhatIsDrawn)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool texture;
        unsigned kinds[3];
        const char* order;
    };
    const Case cases[] = {
        {"every kind", 0, true, {3, 4, 1}, "L341"},
        {"no leaf polygon flag", SPK_PRIM_NO_LEAF_POLYGON, true, {0, 2, 1}, "021"},
        {"kinds above 4 skipped", 0, true, {5, 0, 9}, "L0"},
        {"no texture drops the entries", 0, false, {0, 1, 2}, "L"},
    };
    // The recording overrides store the pointers without reading through them, so plain integers
    // will do as entries.
    int data[3] = {};
    for (const Case& c : cases) {
        RecordingPrimitive s;
        s.primitiveFlags = c.flags;
        if (c.texture) {
            s.AttachResource(texture_);
        }
        for (int i = 0; i < 3; i++) {
            s.DrawPrimitiveEntry(c.kinds[i], &data[i]);
        }
        s.ServerDraw(1);
        EXPECT_EQ(s.Order(), c.order) << c.what;
        // The queue is emptied even when its entries were skipped or no texture was there, so
        // nothing is left for a later draw.
        EXPECT_EQ(s.entryHead, nullptr) << c.what;
    }
}

TEST_F(KitPrimitiveSpangle, NullEntriesAndEntriesWithoutANodeAreDropped)
{
    RecordingPrimitive s;
    s.AttachResource(texture_);
    EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, nullptr), 0);
    EXPECT_EQ(s.entryHead, nullptr);

    _spkPrimEntryTex3D first = {}, second = {};
    // The entry is accepted although the result is 0: the first entry returns its kind, and this
    // kind is 0. A result of 0 alone therefore does not mean refusal.
    EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &first), 0);
    // Use up the kit heap so that no node can be had.
    testing::internal::CaptureStderr();
    std::vector<void*> taken;
    // Halving the size from 4096 down to 4 and allocating each until it fails also fills the small
    // gaps the larger blocks leave.
    for (unsigned size = 4096; size >= 4; size /= 2) {
        while (void* p = heap_.Alloc(size, 0)) {
            taken.push_back(p);
        }
    }
    EXPECT_EQ(s.DrawPrimitiveEntry(SPK_PRIM_ENTRY_PARTICLE, &second), 0);
    // The factory takes its object from the same heap and has to report the lack of room as null.
    EXPECT_EQ(SpkNNSpanglePrimitive::SetUp(), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("entry dropped"), std::string::npos) << log;
    // The dropped entry must not be linked in, so the queue still ends at the built-in node and
    // the draw below shows the first entry only.
    EXPECT_EQ(s.entryHead, &s.firstEntry);
    EXPECT_EQ(s.entryHead->next, nullptr);
    s.ServerDraw(1);
    EXPECT_EQ(s.Order(), "L0");
    // The blocks go back before the fixture deletes its texture and closes the heap.
    for (void* p : taken) {
        heap_.Free(p, 0);
    }
}

TEST_F(KitPrimitiveSpangle, CameraDistancesFromTheWorldTranslation)
{
    SpkCamera camera;  // at (0, 0, 200) looking at the origin
    struct Case {
        float x, y, z;
        float depth;
        float distance;
    };
    // Depth is measured along the view and distance in a straight line. The second case gives
    // depth 200 - 100 and distance sqrt(900 + 1600 + 10000) = 111.8034. The third lies 50 behind
    // the camera, so its depth is 0 while its distance is 50.
    const Case cases[] = {{0, 0, 0, 200, 200}, {30, 40, 100, 100, 111.80340f}, {0, 0, 250, 0, 50}};
    for (const Case& c : cases) {
        SpkSpanglePrimitive s;
        s.worldMatrix.m[12] = c.x;
        s.worldMatrix.m[13] = c.y;
        s.worldMatrix.m[14] = c.z;
        EXPECT_NEAR(s.GetZDistanceToCamera(&camera), c.depth, 1e-3f) << c.z;
        EXPECT_NEAR(s.GetDistanceToCamera(&camera), c.distance, 1e-3f) << c.z;
        EXPECT_EQ(s.GetZDistanceToCamera(static_cast<SpkCamera*>(nullptr)), 0.0f);
        EXPECT_EQ(s.GetDistanceToCamera(static_cast<SpkCamera*>(nullptr)), 0.0f);
    }
}

TEST_F(KitPrimitiveSpangle, RegisteredKindEightKeepsItsTextureAndSurface)
{
    EXPECT_EQ(SpkNNSpanglePrimitive::GetId(), 8u);
    SpkSpangleBase* s = SpkNNSpanglePrimitive::SetUp();
    ASSERT_NE(s, nullptr);
    // The factory's object lies in the kit heap, so the delete at the end has to return it there.
    EXPECT_TRUE(InArea(s));
    EXPECT_EQ(std::string(s->GetTag(), 4), "SBPM");
    EXPECT_EQ(s->AttachResource(texture_), 1);
    // The spangle hands back the attached texture itself and does not own it: the fixture deletes
    // it in TearDown, after the spangle is gone.
    EXPECT_EQ(s->GetTexture(), texture_);
    s->SetTextureSurfaceNumber(3);
    EXPECT_EQ(s->GetTextureSurfaceNumber(), 3);
    delete s;
}

}  // namespace
