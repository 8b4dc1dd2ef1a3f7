// Item boxes and items without effect data: decoding of item codes, breaking
// a box by counted shots, the item's states, the specials' own movements,
// messages and parameters, pausing and the floating box.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/pause_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/stage/crane01.h"
#include "game/stage/item00.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/article_fixture.h"

namespace {

using arttest::World;

// Fixture for boxes stepped by hand: no guns, no display and no stage package. The tests call
// ColliHitMsg and the step methods directly, so they know exactly which frame a hit lands in.
struct ItemWorld : ::testing::Test {
    void SetUp() override
    {
        banks.start();
        Item_InstallHooks();
        world = std::make_unique<World>();
    }
    void TearDown() override
    {
        // The world and its articles go first, while the item type is still registered and the
        // banks are still running.
        world.reset();
        ArticleMgr_RegisterType(ARTICLE_TYPE_ITEM00, nullptr);
        banks.finish();
        // One test writes a pause level straight into the global manager. Resetting it here keeps
        // later tests unpaused even if that test stops early.
        g_CPauseMgr.Init();
    }
    // A box of kind with item at (x, y, 0); answers the article.
    CITEM00* make(int kind, int item, float x = 0.0f, float y = 0.0f)
    {
        SArticleCreateParam p = arttest::record(1, ARTICLE_TYPE_ITEM00, x);
        p.pos[1] = y;
        // The second byte holds the kind plus one and the low byte the item: kind 1 with item 3
        // gives 0x203, which decodes back to 1 and 3.
        p.param2 = ((kind + 1) << 8) | item;
        // The free slot is asked for before the creation, as it is the place where the new article
        // is looked up afterwards.
        const int slot = world->mgr->FindFreeSlot();
        EXPECT_EQ(world->create(p), 1);
        return world->at<CITEM00>(slot);
    }
    static void shoot(CItemBoxParts* part, int player = 0, int kind = HITMSG_SHOT)
    {
        HitMsgParam h = {};
        h.kind = kind;
        h.player = player;
        // The part must not be negative: a shot with part -1 does not count towards breaking the
        // box.
        h.part = 0;
        part->ColliHitMsg(&h);
    }
    static void frame(CITEM00* a, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            a->Pre();
            a->Main();
            a->Post();
        }
    }
    // Breaks the box and runs until the frame the item becomes active (its
    // own behaviour starts on the next).
    static void open(CITEM00* a)
    {
        for (int i = 0; i < 3; ++i)
            shoot(a->m_Enclosure);
        // A box of kind 1 needs 22 frames: one to break, 20 more until it is open, and one for the
        // item. The limit of 30 ends the loop if the item never becomes active. The assertion
        // below leaves only this helper, not the calling test.
        for (int i = 0; i < 30 && a->m_Inner->GetState() != 4; ++i)
            frame(a);
        ASSERT_EQ(a->m_Inner->GetState(), 4);
    }
    static KfVectorNNGL translation(const KfMatrixNNGL& m)
    {
        KfVectorNNGL v;
        KfGetMatrixTranslation(&v, &m);
        return v;
    }

    arttest::KitHeap heap;
    arttest::Banks banks;
    std::unique_ptr<World> world;
};

TEST(Item00Decode, SelectorsGiveKindsAndLowByteTheItem)
{
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(Item00_DecodeKind((n << 8) | 0x05), n - 1) << n;
    // Selectors outside 1 to 20 fall back to kind 0: 0x1500 holds 21. Bit 24 is ignored, so
    // 0x1000300 still gives kind 2, and the low byte does not disturb the selector: 0x2A7 gives
    // kind 1.
    const struct {
        int code;
        int kind;
    } others[] = {{0x00, 0}, {0x1500, 0}, {0x10100, 0}, {0x1000000 | 0x300, 2}, {0x2A7, 1}};
    for (const auto& c : others)
        EXPECT_EQ(Item00_DecodeKind(c.code), c.kind) << std::hex << c.code;
    EXPECT_EQ(Item00_DecodeItem(0x0A0A), 10);
}

TEST_F(ItemWorld, InstallRegistersTheType)
{
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ITEM00), &ArticleCreateOf<CITEM00>);
}

TEST_F(ItemWorld, ThirdCountedShotBreaksAndOtherAttacksDoNotCount)
{
    CITEM00* a = make(1, 3);
    ASSERT_NE(a, nullptr);
    CItemBoxEnclosure* box = a->m_Enclosure;
    EXPECT_EQ(box->disabled, 0);
    EXPECT_FLOAT_EQ(box->m_Capsule.start.y, 2.5f);
    EXPECT_FLOAT_EQ(box->m_Capsule.radius, 4.0f);
    shoot(box);
    shoot(box, 1, HITMSG_BODY);  // another attack type: not counted
    HitMsgParam noPart = {};
    noPart.part = -1;
    box->ColliHitMsg(&noPart);
    shoot(box);
    frame(a);
    // Four hits have arrived, but the body attack and the hit without a part left the count alone,
    // so the box is still one shot short.
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_EQ(box->m_HitCount, 2);
    shoot(box, 1);
    frame(a);
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_EQ(box->disabled, 1) << "the shape is off while the item rises";
    EXPECT_EQ(a->m_Inner->GetState(), 3);
    EXPECT_EQ(a->m_Inner->disabled, 1);
    frame(a, 20);
    EXPECT_EQ(box->GetState(), 2);
    EXPECT_EQ(a->m_Inner->GetState(), 3) << "20 frames emerging";
    frame(a);
    EXPECT_EQ(a->m_Inner->GetState(), 4);
    EXPECT_EQ(a->m_Inner->disabled, 0);
    // Without the base package the item taken goes straight to state 6.
    shoot(a->m_Inner, 1);
    frame(a);
    EXPECT_EQ(a->m_Inner->GetState(), 6);
    EXPECT_EQ(a->m_Inner->m_Getter, 1);
}

TEST_F(ItemWorld, ExplodingBoxesKeepTheirExplosion)
{
    // The centre lies 3 above the article's place: a box at y 2 explodes around y 5.
    for (int kind : {6, 16}) {
        CITEM00* a = make(kind, 3, 10.0f, 2.0f);
        for (int i = 0; i < 3; ++i)
            shoot(a->m_Enclosure);
        frame(a);
        EXPECT_FLOAT_EQ(a->m_Enclosure->m_ExplosionRadius, 15.0f);
        EXPECT_FLOAT_EQ(a->m_Enclosure->m_ExplosionCentre.x, 10.0f);
        EXPECT_FLOAT_EQ(a->m_Enclosure->m_ExplosionCentre.y, 5.0f);
        a->Vanish();
        world->cleanUp();
    }
}

TEST_F(ItemWorld, KindZeroHasNoShellAndSpinsBig)
{
    CITEM00* a = make(0, 4);
    EXPECT_EQ(a->m_Enclosure->GetState(), 2);
    EXPECT_EQ(a->m_Enclosure->disabled, 1);
    EXPECT_EQ(a->m_Enclosure->m_Rise, nullptr);
    frame(a);
    EXPECT_EQ(a->m_Inner->GetState(), 3) << "shown in its first frame";
    EXPECT_EQ(a->m_Inner->disabled, 1);
    frame(a);
    EXPECT_EQ(a->m_Inner->GetState(), 4) << "shootable from its second frame";
    // The spin grows by 910 units a frame. At 182 units a degree, as in the float test's 728 units
    // for 4 degrees, that is 5 degrees.
    EXPECT_EQ(a->m_Enclosure->m_Spin, 2 * 910);
    KfMatrixNNGL expect;
    KfUnitMatrix(&expect);
    KfRotateMatrixY(&expect, &expect, 2 * 910);
    // Only the first 12 elements are compared. They hold the axes, which carry the scale of 3,
    // while the last four hold the translation.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a->m_Enclosure->m_InnerBase.m[i], expect.m[i] * 3.0f, 1e-5f) << i;
}

TEST_F(ItemWorld, FrogBoxOpensWithoutRiseAtThreeTimesSize)
{
    CITEM00* a = make(3, ITEM_FROG);
    for (int i = 0; i < 3; ++i)
        shoot(a->m_Enclosure);
    frame(a);
    // The frog's box goes from 0 to 2 in the very frame that breaks it and never shows state 1, so
    // its rise object exists but has no trunk.
    EXPECT_EQ(a->m_Enclosure->GetState(), 2);
    EXPECT_EQ(a->m_Enclosure->m_Rise->trunk, nullptr);
    EXPECT_FLOAT_EQ(a->m_Enclosure->m_InnerBase.m[0], 3.0f);
    EXPECT_FLOAT_EQ(a->m_Enclosure->m_InnerBase.m[5], 3.0f);
    EXPECT_FLOAT_EQ(a->m_Enclosure->m_InnerBase.m[10], 3.0f);
}

TEST_F(ItemWorld, ItemZeroLeavesTheBoxEmpty)
{
    CITEM00* a = make(1, ITEM_NONE);
    for (int i = 0; i < 3; ++i)
        shoot(a->m_Enclosure);
    // 40 frames are well beyond the 22 a filled box needs, so an inner part still in state 0 is
    // empty and not merely late.
    frame(a, 40);
    EXPECT_EQ(a->m_Enclosure->GetState(), 2);
    EXPECT_EQ(a->m_Inner->GetState(), 0);
    EXPECT_EQ(a->m_Inner->m_Object, nullptr);
}

TEST_F(ItemWorld, MessageAndParameter)
{
    CITEM00* a = make(1, ITEM_BUS);
    a->Message(9, 3);
    // Message 9 changes the item and its table row together; message 8 changes nothing.
    EXPECT_EQ(a->m_Inner->m_Item, 3);
    EXPECT_EQ(a->m_Inner->m_Row, &Item00Table_Inner[3]);
    a->Message(8, 5);
    EXPECT_EQ(a->m_Inner->m_Item, 3);
    a->Message(9, 99);  // no such row: kept
    EXPECT_EQ(a->m_Inner->m_Item, 3);
    // These words are whole numbers, while the bus tests pass floats through the same parameter
    // 315: the five 4-byte words are taken over without conversion.
    const int32_t words[5] = {1, 2, 3, 4, 5};
    a->SetParam(315, const_cast<int32_t*>(words));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->m_Inner->m_BusParam[i], words[i]);
    const int32_t other[5] = {9, 9, 9, 9, 9};
    a->SetParam(314, const_cast<int32_t*>(other));
    EXPECT_EQ(a->m_Inner->m_BusParam[0], 1);
}

TEST_F(ItemWorld, BellRingsAtLeastSixFramesApartAndIsTakenAtTwenty)
{
    CITEM00* a = make(1, ITEM_BELL);
    open(a);
    CItemBoxInner* bell = a->m_Inner;
    // A shot every frame: rings land on every 6th frame.
    int frames = 0;
    while (bell->GetState() == 4 && frames < 200) {
        // Rings land on frames 2, 8, 14 and so on. Player 0 shoots through frame 60, so its last
        // ring is on frame 56, the tenth. Player 1 rings from frame 62 and brings the 20th on
        // frame 116.
        shoot(bell, frames < 60 ? 0 : 1);
        frame(a);
        ++frames;
    }
    EXPECT_EQ(bell->GetState(), 6);
    EXPECT_EQ(bell->m_Bell.rings[0] + bell->m_Bell.rings[1], 20);
    EXPECT_EQ(bell->m_Bell.rings[0], 10);
    EXPECT_EQ(frames, 2 + 19 * 6) << "first ring on the second active frame";
}

TEST_F(ItemWorld, MagicianZigZagsAndTrails)
{
    CITEM00* a = make(1, ITEM_MAGICIAN, 0.0f, 0.0f);
    open(a);
    CItemBoxInner* m = a->m_Inner;
    frame(a);  // the first step takes the item's place
    const KfVectorNNGL start = m->m_Magician.position;
    EXPECT_FLOAT_EQ(start.y, translation(m->m_Matrix).y);
    // First moves use the zero step, then move (15 frames), rest (12).
    std::vector<KfVectorNNGL> stops;
    int lastMove = -1;
    // A move and its rest take 27 frames, so 200 frames leave room for the four stops needed even
    // after the first moves that go nowhere.
    for (int f = 0; f < 200; ++f) {
        const KfVectorNNGL before = m->m_Magician.position;
        frame(a);
        const KfVectorNNGL after = m->m_Magician.position;
        const bool moved = before.x != after.x || before.y != after.y;
        // A stop is the first still frame after a moving one. Starting lastMove at -1 keeps the
        // initial stillness from counting.
        if (!moved && lastMove == 1)
            stops.push_back(after);
        lastMove = moved;
    }
    ASSERT_GE(stops.size(), 4u);
    const float dy1 = stops[0].y - start.y;
    const float dx1 = stops[0].x - start.x;
    const float dx2 = stops[1].x - stops[0].x;
    EXPECT_NEAR(dy1, 3.75f, 1e-3f);
    // The first side may be left or right, so only its size is checked; the second move must then
    // undo it. Height goes up twice, then down twice.
    EXPECT_NEAR(std::fabs(dx1), 2.5f, 1e-3f);
    EXPECT_NEAR(stops[1].y - stops[0].y, 3.75f, 1e-3f);
    EXPECT_NEAR(dx2, -dx1, 1e-3f) << "opposite sides";
    EXPECT_NEAR(stops[2].y - stops[1].y, -3.75f, 1e-3f);
    EXPECT_NEAR(stops[3].y - stops[2].y, -3.75f, 1e-3f);
    // The trail's newest entry is a recent position.
    EXPECT_LE(std::fabs(m->m_Magician.trail[0].y - m->m_Magician.position.y), 3.75f);
}

TEST_F(ItemWorld, BusJumpsAndDrivesPastTheDestination)
{
    CITEM00* a = make(1, ITEM_BUS, 0.0f, 5.0f);
    const float dest[5] = {0.0f, 5.0f, 1.0f, 0.0f, 0.0f};
    a->SetParam(315, const_cast<float*>(dest));
    open(a);
    CItemBoxInner* bus = a->m_Inner;
    frame(a);  // the first step: aim and jump
    const KfVectorNNGL p0 = bus->m_Bus.position;
    EXPECT_NEAR(bus->m_Bus.velocity.y, 1.0f, 1e-6f);
    EXPECT_NEAR(bus->m_Bus.velocity.z, 0.1f, 1e-5f);
    frame(a);
    // The speed drops by 0.3 before it is applied, so the first frame after the jump rises 1.0 -
    // 0.3 = 0.7.
    EXPECT_NEAR(bus->m_Bus.position.y - p0.y, 0.7f, 1e-5f);
    frame(a, 40);
    EXPECT_FLOAT_EQ(bus->m_Bus.position.y, 5.0f) << "never below the ground";
    // 41 frames at 0.1 make 4.1, although the destination was only 1 away.
    EXPECT_NEAR(bus->m_Bus.position.z - p0.z, 4.1f, 1e-3f) << "0.1 a frame, on past the destination";
    EXPECT_NEAR(translation(bus->m_Matrix).z, bus->m_Bus.position.z, 1e-5f);
}

TEST_F(ItemWorld, PausedNothingMoves)
{
    CITEM00* a = make(0, ITEM_BUS);
    // The item is active after two frames; the third gives the bus its first step, so its position
    // is set before the pause.
    frame(a, 3);
    const int spin = a->m_Enclosure->m_Spin;
    const KfVectorNNGL p = a->m_Inner->m_Bus.position;
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    frame(a, 5);
    EXPECT_EQ(a->m_Enclosure->m_Spin, spin);
    EXPECT_EQ(a->m_Inner->m_Bus.position.y, p.y);
    g_CPauseMgr.Init();
    frame(a);
    // Exactly one frame's spin is added: the five paused frames are not made up for.
    EXPECT_EQ(a->m_Enclosure->m_Spin, spin + 910);
}

TEST_F(ItemWorld, FloatingBoxTiltsWithinRangeAndFollowsTheCube)
{
    // Each box draws its own random tilts, so the check is repeated over eight of them.
    for (int i = 0; i < 8; ++i) {
        CITEM00* a = make(ITEM_KIND_FLOAT, 3, 0.0f, 1.0f);
        ASSERT_NE(a->m_Float, nullptr);
        CFloatObj* f = dynamic_cast<CFloatObj*>(a->m_Float);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->m_WaterLevel, -1.0f);
        EXPECT_EQ(a->m_Enclosure->m_Carrier, a->m_Float);
        frame(a);
        a->Draw();
        const KfMatrixNNGL mount = f->GetMountMatrix(0);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(a->m_Enclosure->m_Matrix.m[k], mount.m[k]);
        a->Vanish();
        world->cleanUp();
    }
}

// The integer generator's step, to find a seed for chosen draws.
uint32_t drawAfter(uint64_t* seed, uint32_t n)
{
    *seed = *seed * 0x5851F42D4C957F2DULL + 1;
    // The draw uses the upper 32 bits with the top bit cleared. It must match the game's generator
    // step for step, or the seed found below gives other tilts.
    return (uint32_t(*seed >> 32) & 0x7FFFFFFFu) % n;
}

TEST_F(ItemWorld, MinusFourDegreesTiltTheFloatBy728Units)
{
    // The box and the item each draw their frame counter (60), then the
    // float draws its x and y tilts (8): find a seed whose tilts are both 0,
    // that is -4 degrees.
    uint64_t seed = 1;
    // About one seed in 64 gives two zero draws out of 8, so the search ends soon without a limit.
    for (;; ++seed) {
        // The draws advance a copy; seed itself must stay the starting value that is handed to the
        // generator.
        uint64_t s = seed;
        drawAfter(&s, 60);
        drawAfter(&s, 60);
        if (drawAfter(&s, 8) == 0 && drawAfter(&s, 8) == 0)
            break;
    }
    // The call answers the previous seed, which is put back right after the creation so that only
    // this box uses the chosen one.
    const uint64_t saved = KfRandomSeedI(seed);
    CITEM00* a = make(ITEM_KIND_FLOAT, 3, 0.0f, 1.0f);
    KfRandomSeedI(saved);
    ASSERT_NE(a->m_Float, nullptr);
    // The same float built with -728 (and, to show the unit matters, -729)
    // about x and y, stepped once as the box's set-up does.
    auto mount = [](int units) {
        KfRotationNNGL r = {};
        r.x = units;
        r.y = units;
        // The height and water level must be worked out as for a box at y 1, or the mounts would
        // differ for reasons other than the tilt.
        CFloatObj f(KfVectorPoint(0.0f, 1.0f + ITEM_FLOAT_RISE, 0.0f), r, 1.0f - ITEM_FLOAT_WATER_DROP);
        f.CalcOnly();
        return f.GetMountMatrix(0);
    };
    const KfMatrixNNGL expect = mount(-728), other = mount(-729);
    bool differs = false;
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(a->m_Enclosure->m_Matrix.m[k], expect.m[k], 1e-6f) << k;
        // The threshold is twenty times the tolerance above, so a tilt one unit off could not pass
        // as the expected one.
        differs = differs || std::fabs(expect.m[k] - other.m[k]) > 2e-5f;
    }
    EXPECT_TRUE(differs) << "one unit apart is told apart";
}

}  // namespace
