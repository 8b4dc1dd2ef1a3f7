// The slot machine's pieces frame by frame against values worked out here:
// the reels' turn and boost at two frame-time scales, where a press puts the
// stop and what the reel shows when it rests, the buttons' motion frames and
// shaking, and the machine's scrolling texture offsets.
#include <gtest/gtest.h>

#include <vector>

#include "game/pedalgames/slot09/slot_parts.h"
#include "graphics/hy_object3d.h"
#include "tests/game/pedalgame21_bank.h"
#include "tests/game/test_frame_rate.h"

namespace {

using pg21bank::kEnd;
using pg21bank::kStart;

class SlotPartsTest : public pgteardown::TeardownTest {
protected:
    void SetUp() override
    {
        TeardownTest::SetUp();
        if (HasFatalFailure())
            return;
        rate_.Install(1.0f);
        ASSERT_NO_FATAL_FAILURE(load(SLOT09_BANK, pg21bank::bank133()));
    }
    void TearDown() override
    {
        rate_.Restore();
        TeardownTest::TearDown();
    }
    void setScale(float s) { rate_.Install(s); }

    // A reel on a strip whose entry k shows symbol k, so that every read is
    // told apart.
    static SharedPointer<CSlot> countingReel()
    {
        SharedPointer<CSlot> r = ObjectFactory::GetObject<CSlot>();
        int table[2 * SLOT09_STRIP_NUM];
        for (int k = 0; k < SLOT09_STRIP_NUM; k++) {
            table[2 * k] = k;
            table[2 * k + 1] = SLOT09_STRIP_STEP * k;
        }
        r->InitSlotType(table);
        return r;
    }
    static SharedPointer<CButton> button(int motion, int looping = 0)
    {
        SharedPointer<CButton> b = ObjectFactory::GetObject<CButton>();
        EXPECT_NE(b->LoadObject(0, 44), nullptr);
        b->InitMotion(SLOT09_BANK, motion, 0.0f);
        b->looping = looping;
        return b;
    }

    pgtest::TestFrameRate rate_;
};

TEST_F(SlotPartsTest, StripSetsFollowTheLevelAndPlaceEntryKAt1820K)
{
    struct Case {
        int level, left, right;
        std::vector<int> leftHead, rightHead;  // the pattern's first entries
    };
    const Case cases[] = {
        {0, 55, 65, {7, 8, 8, 8, 7}, {7, 8, 8, 8, 7}},
        {3, 55, 65, {7, 8, 8, 8, 7}, {7, 8, 8, 8, 7}},
        {4, 49, 59, {5, 8, 8, 8, 7, 8, 8, 8, 7, 8, 8, 8, 5}, {7, 8, 8, 8, 5, 8, 8, 8, 7, 8, 8, 8, 7}},
        {11, 53, 63, {5, 8, 8, 8, 5, 8, 8, 8, 7, 8, 8, 8, 5}, {5, 8, 8, 8, 5, 8, 8, 8, 7, 8, 8, 8, 5}},
        {15, 51, 61, {8, 7, 5, 8, 8, 5, 8, 8, 5, 8, 8, 5, 8}, {5, 7, 8, 5, 8, 8, 5, 8, 8, 5, 8, 8, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const SLOTSTRIPSET& set = Slot09_StripSetOfLevel(c.level);
        EXPECT_EQ(set.leftModel, c.left);
        EXPECT_EQ(set.rightModel, c.right);
        SharedPointer<CSlot> l = ObjectFactory::GetObject<CSlot>();
        SharedPointer<CSlot> r = ObjectFactory::GetObject<CSlot>();
        l->InitSlotType(set.left);
        r->InitSlotType(set.right);
        for (int k = 0; k < SLOT09_STRIP_NUM; k++) {
            EXPECT_EQ(l->strip[k].angle, 1820 * k);
            EXPECT_EQ(r->strip[k].angle, 1820 * k);
            const size_t n = c.leftHead.size() - 1;  // the pattern's length
            EXPECT_EQ(l->strip[k].symbol, c.leftHead[k % n]) << k;
            EXPECT_EQ(r->strip[k].symbol, c.rightHead[k % n]) << k;
        }
    }
    // The after-jackpot strips hold no 7.
    for (const int* t : {g_SlotStripAfterJackpot.left, g_SlotStripAfterJackpot.right})
        for (int k = 0; k < SLOT09_STRIP_NUM; k++)
            EXPECT_NE(t[2 * k], 7);
    EXPECT_EQ(g_SlotStripAfterJackpot.left[2 * 7], 6);
    EXPECT_EQ(g_SlotStripAfterJackpot.right[2 * 35], 4);
}

TEST_F(SlotPartsTest, NormalRotateAddsSpeedAndADecayingBoostAtEachScale)
{
    struct Case {
        float scale;
        int boostFrames;  // frames until the boost is 0
        int angleThen;    // the angle at that frame
    };
    // Scale 1: 160 a frame plus 544, 512, ... 32; scale 2: 320 plus 544,
    // 480, ... 32.
    const Case cases[] = {{1.0f, 17, 160 * 17 + 17 * 544 - 32 * (16 * 17 / 2)},
                          {2.0f, 9, 320 * 9 + 9 * 544 - 64 * (8 * 9 / 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        SharedPointer<CSlot> r = countingReel();
        r->boost = 544;
        for (int f = 1; f <= c.boostFrames; f++) {
            r->NormalRotate(160);
            EXPECT_EQ(r->boost == 0, f == c.boostFrames) << "frame " << f;
        }
        EXPECT_EQ(r->angle, c.angleThen);
        EXPECT_EQ(r->rotation.x, c.angleThen);
        r->NormalRotate(160);
        EXPECT_EQ(r->angle, c.angleThen + int(160 * c.scale));
        EXPECT_EQ(r->boost, 0);
    }
    // Past a full turn the angle comes back at the next frame.
    setScale(1.0f);
    SharedPointer<CSlot> r = countingReel();
    r->angle = 65500;
    r->NormalRotate(160);
    EXPECT_EQ(r->angle, 65660);
    r->NormalRotate(160);
    EXPECT_EQ(r->angle, 65660 - 65536 + 160);
    // A reel that is not turning stays.
    r->turning = 0;
    r->NormalRotate(160);
    EXPECT_EQ(r->angle, 284);
}

TEST_F(SlotPartsTest, APressStopsAtTheNextEntryAndTheReelRests256PastIt)
{
    struct Case {
        int angle, stop, atStop, after, before;
    };
    const Case cases[] = {
        {1000, 1820, 1, 2, 0},
        {1821, 3640, 2, 3, 1},
        {61881, 63700, 35, 0, 34},  // entry 34 passed: after wraps to entry 0
        {63701, 0x10000, 0, 1, 35},
        {65530, 0x10000, 0, 1, 35},
        {65600, 0x10000, 0, 1, 35},  // up to one frame past a full turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SharedPointer<CSlot> r = countingReel();
        r->angle = c.angle;
        r->turning = 0;
        r->stopping = 1;
        r->GetNewStatus();
        EXPECT_EQ(r->stopAngle, c.stop);
        EXPECT_EQ(r->symbolAtStop, c.atStop);
        EXPECT_EQ(r->symbolAfter, c.after);
        EXPECT_EQ(r->symbolBefore, c.before);
        EXPECT_EQ(r->resultSymbol, -1) << "set when the reel arrives";
        // 256 a frame until the stop is reached, then it rests 256 past it.
        int want = c.angle;
        for (int f = 0; f < 40; f++) {
            r->SlowRotate(999);  // the argument is not the step
            want = want >= c.stop ? c.stop + 256 : want + 256;
            ASSERT_EQ(r->angle, want) << "frame " << f;
            EXPECT_EQ(r->rotation.x, want);
        }
        EXPECT_EQ(r->stopping, 0);
        EXPECT_EQ(r->resultSymbol, c.atStop);
        EXPECT_EQ(r->angle, c.stop + 256);
    }
}

// A press exactly on an entry keeps the stop of the previous press: the
// reel settles at that stop + 256 with that symbol (-1 before any stop).
TEST_F(SlotPartsTest, APressExactlyOnAnEntryKeepsThePreviousStop)
{
    SharedPointer<CSlot> r = countingReel();
    r->angle = 3640;
    r->GetNewStatus();
    EXPECT_EQ(r->stopAngle, 0);
    EXPECT_EQ(r->symbolAtStop, -1);
    r->stopping = 1;
    r->SlowRotate(256);
    EXPECT_EQ(r->angle, 256);
    EXPECT_EQ(r->resultSymbol, -1);

    r->angle = 1000;
    r->GetNewStatus();
    r->angle = 7280;
    r->GetNewStatus();
    EXPECT_EQ(r->stopAngle, 1820);
    EXPECT_EQ(r->symbolAtStop, 1);
    EXPECT_EQ(r->symbolAfter, 2);
    EXPECT_EQ(r->symbolBefore, 0);
}

TEST_F(SlotPartsTest, UpdateMotionFrameHoldsBeforeTheEndOrLoopsToTheStart)
{
    struct Case {
        int looping, doubled;
        float margin;
    };
    const Case cases[] = {{0, 0, 26.0f}, {1, 0, 26.0f}, {0, 1, 1.0f}, {1, 1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << " doubled " << c.doubled);
        SharedPointer<CButton> b = button(97, c.looping);
        ASSERT_FLOAT_EQ(b->frame, kStart);
        const float step = c.doubled ? 2.0f : 1.0f;
        float want = kStart;
        bool finishedSeen = false;
        for (int f = 0; f < 60; f++) {
            b->UpdateMotionFrame(c.margin, c.doubled, 0);
            want += step;
            if (want >= kEnd - c.margin) {
                if (c.looping) {
                    want = kStart;
                } else {
                    want = kEnd - c.margin;
                    finishedSeen = true;
                }
            }
            ASSERT_FLOAT_EQ(b->frame, want) << "frame " << f;
            ASSERT_FLOAT_EQ(b->model->GetDrawState().frame, want);
            EXPECT_EQ(b->finished, finishedSeen ? 1 : 0);
        }
        EXPECT_EQ(b->finished, c.looping ? 0 : 1);
    }
    // Margin 26 at scale 1 from the start: 14 frames to frame 19, held.
    SharedPointer<CButton> b = button(97);
    for (int f = 0; f < 13; f++)
        b->UpdateMotionFrame(26.0f, 0, 0);
    EXPECT_EQ(b->finished, 0);
    b->UpdateMotionFrame(26.0f, 0, 0);
    EXPECT_EQ(b->finished, 1);
    EXPECT_FLOAT_EQ(b->frame, kEnd - 26.0f);
}

TEST_F(SlotPartsTest, InitMotionLastFrameStartsOneBeforeTheEnd)
{
    SharedPointer<CButton> b = button(97);
    b->InitMotionLastFrame(SLOT09_BANK, 106);
    EXPECT_EQ(b->motion, DataMgr_GetMotion(SLOT09_BANK, 106));
    EXPECT_FLOAT_EQ(b->frame, kEnd - 1.0f);
    EXPECT_FLOAT_EQ(b->startFrame, kStart);
    EXPECT_EQ(b->model->GetDrawState().motion, b->motion);
    EXPECT_FLOAT_EQ(b->model->GetDrawState().frame, kEnd - 1.0f);
}

// Shock(first, middle, last, 2): the first motion once, the middle one
// 8 x 2 + 1 = 17 times, the last once, then the first again.
TEST_F(SlotPartsTest, ShockPlaysTheMiddleMotionEightNPlusOneTimes)
{
    SharedPointer<CButton> b = button(99);
    HyMotion* first = DataMgr_GetMotion(SLOT09_BANK, 100);
    HyMotion* middle = DataMgr_GetMotion(SLOT09_BANK, 102);
    HyMotion* last = DataMgr_GetMotion(SLOT09_BANK, 113);
    std::vector<HyMotion*> plays;  // a motion each time it (re)starts
    for (int f = 0; f < 2000 && plays.size() < 20; f++) {
        const float before = b->frame;
        HyMotion* had = b->motion;
        b->Shock(100, 102, 113, 2);
        ASSERT_EQ(b->model->GetDrawState().motion, b->motion);
        ASSERT_FLOAT_EQ(b->model->GetDrawState().frame, b->frame);
        if (b->motion != had || (b->frame == kStart && before != kStart))
            plays.push_back(b->motion);
    }
    std::vector<HyMotion*> want = {first};
    want.insert(want.end(), 17, middle);
    want.push_back(last);
    want.push_back(first);
    EXPECT_EQ(plays, want);
    EXPECT_EQ(b->shockCount, 16);
    EXPECT_EQ(b->shockDone, 1);
    // A motion entry beyond the bank gives no motion.
    SharedPointer<CButton> none = button(99);
    none->Shock(400, 102, 113, 1);
    EXPECT_EQ(none->motion, nullptr);
    EXPECT_EQ(none->shockState, 3);
}

TEST_F(SlotPartsTest, RotateUVScrollsAndTheModelShowsThePreviousOffsets)
{
    SharedPointer<CMachine> m = ObjectFactory::GetObject<CMachine>();
    ASSERT_NE(m->LoadObject(0, 1), nullptr);
    float u = 1.0f, v = 1.0f;
    for (int f = 0; f < 60; f++) {
        const float pu = u, pv = v;
        m->RotateUV(0.0f, 0.05f);
        v -= 0.05f;
        if (v <= 0.0f)
            v += 1.0f;
        float mu = 0, mv = 0;
        m->model->GetUvOffset(&mu, &mv);
        ASSERT_FLOAT_EQ(mu, pu) << f;
        ASSERT_FLOAT_EQ(mv, pv) << f;
        ASSERT_FLOAT_EQ(m->vOffset, v) << f;
        ASSERT_GT(m->vOffset, 0.0f);
        ASSERT_LE(m->vOffset, 1.0f + 1e-6f);
        ASSERT_FLOAT_EQ(m->uOffset, 1.0f) << "a zero step leaves U";
    }
    // A negative step grows the offset with no wrap; at scale 2 twice as fast.
    SharedPointer<CMachine> d = ObjectFactory::GetObject<CMachine>();
    ASSERT_NE(d->LoadObject(0, 9), nullptr);
    for (int f = 0; f < 100; f++)
        d->RotateUV(-0.012f, 0.0f);
    EXPECT_NEAR(d->uOffset, 2.2f, 1e-4f);
    setScale(2.0f);
    d->RotateUV(-0.012f, 0.0f);
    EXPECT_NEAR(d->uOffset, 2.224f, 1e-4f);
    EXPECT_FLOAT_EQ(d->vOffset, 1.0f);
    float mu = 0, mv = 0;
    d->model->GetUvOffset(&mu, &mv);
    EXPECT_NEAR(mu, 2.2f, 1e-4f);
}

}  // namespace
