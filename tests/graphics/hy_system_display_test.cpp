// The graphics system over a GL context on the test display: buffer layout,
// bump allocators, callback pool, heaps, start-up failures and the accessors.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_timer.h"
#include "tests/common/gl_context.h"
#include "tests/graphics/hy_system_fixture.h"

namespace {

class HySystemTest : public hytest::SystemFixture {
protected:
    void TearDown() override {
        // Puts the timer's own clock back before the base class shuts down, so a test's clock
        // never reaches the next test.
        IzTimerSetClock(nullptr);
        SystemFixture::TearDown();
    }
    // A clock of the test's own for the timers, starting at the wall clock's
    // reading and moving only when the test moves it.
    static void driveClock() {
        clockUs_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // A lambda without captures converts to a plain function pointer, which is why the reading
        // is a static member.
        IzTimerSetClock([] { return clockUs_; });
    }
    static inline int64_t clockUs_ = 0;
};

std::vector<int>& traced() {
    // The handlers take no arguments, so the order of their calls has to be recorded in shared
    // storage; a test clears it before tracing.
    static std::vector<int> order;
    return order;
}
void handlerA() { traced().push_back(1); }
void handlerB() { traced().push_back(2); }

}  // namespace

TEST(HySystemSizeTest, GameConfigurationNeedsTheDocumentedBufferSize) {
    HySystemConfigure game = hytest::gameConfiguration();
    // The configured areas add up to 1524224 bytes (1310720 + 98304 + 512 + 114688), and 640 are
    // added on top for the guards and the gap.
    EXPECT_EQ(HySystemCalcBufferSize(&game), 1524864);

    HySystemConfigure ones = {};
    ones.leadingAreaSize = ones.graphicsHeapSize = ones.objectManagerHeapSize = ones.textureHeapSize = 1;
    ones.entryWorkSize = ones.secondAreaSize = ones.printLineSize = ones.vertexPoolSize = 1;
    ones.printCharNum = 1;  // 96 bytes of characters
    // Eight one-byte areas round up to 64 each and the 96 bytes of characters to 128. The fixed
    // 640 is ten 64-byte blocks: nine guards and the gap after the leading area.
    EXPECT_EQ(HySystemCalcBufferSize(&ones), 8 * 64 + 128 + 640);
    HySystemConfigure none = {};
    EXPECT_EQ(HySystemCalcBufferSize(&none), 640);
}

TEST_F(HySystemTest, AreasLieInOrderFromTheFirst64ByteBoundaryBetweenGuardBlocks) {
    HySystemConfigure c = hytest::gameConfiguration();
    // Sizes that are no multiple of 64 show the rounding: 100 becomes 128 and 1000 becomes 1024 in
    // the table below.
    c.leadingAreaSize = 100;
    c.graphicsHeapSize = 65536;
    c.secondAreaSize = 1000;
    ASSERT_EQ(start(c, 8), 1);
    // The buffer is passed in eight bytes off, so the first area must begin at the next 64-byte
    // boundary rather than at the pointer given.
    uint8_t* first = hytest::alignUp(buffer() + 8);
    EXPECT_EQ(_hySystemGetAreaBase(HY_AREA_LEADING), first);

    const unsigned expectSize[HY_AREA_COUNT] = {128, 65536, 0, 0, 1310720, 1024, 98304, 512, 114688};
    // Walks the expected layout step by step, advancing over an area, the gap and the guards.
    // Areas of size 0 take no space of their own but still have their guard.
    uint8_t* at = first;
    for (int area = 0; area < HY_AREA_COUNT; area++) {
        EXPECT_EQ(_hySystemGetAreaBase(HySystemArea(area)), at) << "area " << area;
        EXPECT_EQ(_hySystemGetAreaSize(HySystemArea(area)), expectSize[area]) << "area " << area;
        at += expectSize[area];
        // The vertex pool comes last and has no guard behind it, so the walk stops before looking
        // for one.
        if (area == HY_AREA_VERTEX_POOL) {
            break;
        }
        int guards = area == HY_AREA_TEXTURE_HEAP ? 2 : 1;
        if (area == HY_AREA_LEADING) {
            at += 64;  // the gap before guard 0
        }
        for (int g = 0; g < guards; g++, at += 64) {
            // A guard is 16 words of 4 bytes, all holding the same pattern; memcpy reads them
            // without casting the byte pointer.
            for (int w = 0; w < 16; w++) {
                uint32_t word;
                std::memcpy(&word, at + 4 * w, 4);
                ASSERT_EQ(word, 0x41475948u) << "guard after area " << area << " word " << w;
            }
        }
    }
    // Ties the layout to HySystemCalcBufferSize: a change to a guard, the gap or an area's
    // rounding has to be made in both places.
    EXPECT_EQ(at, first + HySystemCalcBufferSize(&c)) << "the last area ends where the size says";
}

TEST_F(HySystemTest, SystemContextTakesTheConfigurationAndCapsUserUniforms) {
    HySystemConfigure c = hytest::gameConfiguration();
    c.userUniformNum = 300;
    c.displayWidth = 800;
    c.displayHeight = 600;
    ASSERT_EQ(start(c), 1);
    // The requested 300 is cut to the limit of 256; the second start with 4 shows that smaller
    // numbers pass through unchanged.
    EXPECT_EQ(HySystemGetShaderUserUniformNum(), 256u);
    EXPECT_EQ(HySystemGetDisplayWidth(), 800.0f);
    EXPECT_EQ(HySystemGetDisplayHeight(), 600.0f);
    EXPECT_FLOAT_EQ(HySystemGetFramePerSecond(), 59.94f);
    EXPECT_EQ(HySystemGetFrameChangeCount(), 1u);
    EXPECT_EQ(HySystemGetRenderStatus(), 0u);
    EXPECT_EQ(_hySystemGetStatusUpdate()->entryWorkTotal, 1310720u);
    EXPECT_EQ(_hySystemGetContext()->screenFlag, 1u);
    // The flag begins at 1 after the start and a switch turns it to 0.
    HySystemSwitchScreen();
    EXPECT_EQ(_hySystemGetContext()->screenFlag, 0u);
    EXPECT_EQ(_hySystemNextPath(), 0);
    finish();

    c.userUniformNum = 4;
    ASSERT_EQ(start(c), 1);
    EXPECT_EQ(HySystemGetShaderUserUniformNum(), 4u);
}

TEST_F(HySystemTest, EntryWorkHandsOut64ByteStepsAndRefusesWhatDoesNotFit) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    const unsigned total = HySystemGetEntryTotalSize();
    uint8_t* base = _hySystemGetAreaBase(HY_AREA_ENTRY_WORK);
    struct Step {
        unsigned size;
        bool granted;
        unsigned usedAfter;
    };
    // Requests are run in order against one area, so each row depends on those before it. 65
    // rounds up to 128 and moves the use from 128 to 256. One byte more than the rest is refused,
    // the exact rest fits, and size 0 is granted even when the area is full.
    const Step steps[] = {
        {1, true, 64},
        {0, true, 64},
        {64, true, 128},
        {65, true, 256},
        {total, false, 256},
        {total - 256 + 1, false, 256},
        {total - 256, true, total},
        {1, false, total},
        {0, true, total},
    };
    for (const Step& s : steps) {
        // Read before the request because a grant must return precisely this position, and a
        // refusal must leave it where it is.
        unsigned usedBefore = total - HySystemGetEntryFreeSize();
        int before = _hyNotifyGetLast(nullptr, nullptr);
        void* p = HySystemGetEntryWork(s.size);
        int level = 0, code = 0;
        int after = _hyNotifyGetLast(&level, &code);
        if (s.granted) {
            EXPECT_EQ(p, base + usedBefore) << s.size;
            EXPECT_EQ(after, before) << s.size;
        } else {
            EXPECT_EQ(p, nullptr) << s.size;
            EXPECT_EQ(after, before + 1) << s.size;
            EXPECT_EQ(level, 3);
            EXPECT_EQ(code, 11);
        }
        EXPECT_EQ(total - HySystemGetEntryFreeSize(), s.usedAfter) << s.size;
    }
    // After the refused requests the check reports an overrun, with its own notification of code 9
    // at level 2; it returns 0 again once a frame has ended.
    EXPECT_EQ(_hySystemCheckBufferOverrun(), 1);
    int level = 0, code = 0;
    _hyNotifyGetLast(&level, &code);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(level, 2);
    // Rounding 0xFFFFFFFF up to 64 wraps to 0 in 32 bits, and 0 is a size that is always granted
    // here, so the request has to be caught before or despite the rounding.
    EXPECT_EQ(HySystemGetEntryWork(0xFFFFFFFFu), nullptr) << "a size that wraps when rounded";

    HySystemBeginFrame();
    // The frame end takes the allocator back to the start of its area, so pointers from the
    // previous frame are handed out again.
    HySystemEndFrame();
    EXPECT_EQ(HySystemGetEntryFreeSize(), total);
    EXPECT_EQ(_hySystemCheckBufferOverrun(), 0);
    EXPECT_EQ(HySystemGetEntryWork(1), base);
}

TEST_F(HySystemTest, VertexPoolCommitsOnlyBetweenBeginAndEnd) {
    // Has to come before start(), so that the system runs on the test's clock from the beginning.
    driveClock();
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    const unsigned total = HySystemGetVtxPoolTotalSize();
    ASSERT_EQ(total, 114688u);
    uint8_t* base = _hySystemGetAreaBase(HY_AREA_VERTEX_POOL);

    // With no begin open, the call returns the distance from the current position as it is, 100
    // without rounding, and commits nothing.
    EXPECT_EQ(HySystemVtxPoolEnd(base + 100), 100) << "without a begin: the length only";
    EXPECT_EQ(HySystemGetVtxPoolFreeSize(), total);

    uint8_t* p = static_cast<uint8_t*>(HySystemVtxPoolBegin(100));
    ASSERT_EQ(p, base);
    // With a begin open, the end is rounded up to 64 and committed, and the result is the new
    // position in the pool: 128, not the 100 bytes written.
    EXPECT_EQ(HySystemVtxPoolEnd(p + 100), 128);
    // The position is now 128, so a pointer 16 beyond it gives 16, and the free size below shows
    // that nothing more was taken.
    EXPECT_EQ(HySystemVtxPoolEnd(base + 128 + 16), 16) << "closed again";
    EXPECT_EQ(HySystemGetVtxPoolFreeSize(), total - 128);

    // Refused because 128 bytes are already taken; the remaining total - 128 fits exactly in the
    // next call.
    EXPECT_EQ(HySystemVtxPoolBegin(total), nullptr);
    p = static_cast<uint8_t*>(HySystemVtxPoolBegin(total - 128));
    ASSERT_EQ(p, base + 128);
    EXPECT_EQ(HySystemVtxPoolEnd(p + total - 128), int(total));
    EXPECT_EQ(HySystemVtxPoolBegin(1), nullptr);
    EXPECT_EQ(HySystemVtxPoolBegin(0), base + total) << "a size of 0 never fails";
    EXPECT_EQ(HySystemVtxPoolEnd(base + total), int(total));

    const uint64_t stamp = _hySystemGetFrameEndStamp();
    // The test's clock stands still unless moved, so without this step a refreshed stamp could
    // equal the old one. Because it stays put afterwards, the stamp can be compared exactly with
    // the timer below.
    clockUs_ += 2000;
    HySystemEndFrame();
    EXPECT_EQ(HySystemGetVtxPoolFreeSize(), total);
    EXPECT_EQ(HySystemVtxPoolBegin(0), base);
    EXPECT_NE(_hySystemGetFrameEndStamp(), stamp) << "the frame end refreshes its stamp";
    EXPECT_EQ(_hySystemGetFrameEndStamp(), IzTimerSystemGetCount()) << "from the system timer";
}

TEST_F(HySystemTest, CallbackPoolGivesIdsFromThirtyTwoDownAndRejectsUnknownIds) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    for (int expect = 32; expect >= 1; expect--) {
        HySystemCallbackFunc handler = expect % 2 ? handlerA : handlerB;
        // Both kinds of handler draw from one pool of 32: ids 32 to 17 go to the first kind and 16
        // to 1 to the second, after which neither can add more.
        int id = expect > 16 ? HySystemCallbackAddVBlankHandler(handler) : HySystemCallbackAddEORHandler(handler);
        EXPECT_EQ(id, expect);
    }
    EXPECT_EQ(HySystemCallbackAddVBlankHandler(handlerA), 0);
    EXPECT_EQ(HySystemCallbackAddEORHandler(handlerA), 0);

    EXPECT_EQ(HySystemCallbackRemoveHandler(0), 0);
    EXPECT_EQ(HySystemCallbackRemoveHandler(33), 0);
    EXPECT_EQ(HySystemCallbackRemoveHandler(5), 1);
    EXPECT_EQ(HySystemCallbackRemoveHandler(5), 0) << "no longer registered";
    int level = 0, code = 0;
    _hyNotifyGetLast(&level, &code);
    EXPECT_EQ(code, 14);
    // Id 5 belonged to an EOR handler and comes back for a VBlank one, so a freed node isn't bound
    // to its former list.
    EXPECT_EQ(HySystemCallbackAddVBlankHandler(handlerB), 5) << "the removed node is the only free one";
    EXPECT_EQ(HySystemCallbackAddVBlankHandler(handlerB), 0);
}

TEST_F(HySystemTest, TracingCallsTheListNewestFirst) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    traced().clear();
    int a = HySystemCallbackAddVBlankHandler(handlerA);
    HySystemCallbackAddVBlankHandler(handlerB);
    HySystemCallbackAddEORHandler(handlerA);
    // A null handler can be registered and must be skipped by the trace.
    HySystemCallbackAddVBlankHandler(nullptr);
    _hySystemCallbackTrace(1);
    EXPECT_EQ(traced(), (std::vector<int>{2, 1}));
    traced().clear();
    HySystemCallbackRemoveHandler(a);
    _hySystemCallbackTrace(1);
    _hySystemCallbackTrace(2);
    // The same numbers as before, but from two lists: list 1 has lost handlerA and gives 2, then
    // list 2, the EOR handlers, gives 1.
    EXPECT_EQ(traced(), (std::vector<int>{2, 1}));
}

TEST_F(HySystemTest, HeapFallsBackToTheGlobalHeapWithoutAnAreaOfItsOwn) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    EXPECT_EQ(HySystemHeapGet(), nullptr);
    IzHeapStatus status;
    std::memset(&status, 0xEE, sizeof(status));
    EXPECT_EQ(HySystemHeapGetStatus(&status), 0);
    void* p = HySystemHeapAlloc(1000);
    ASSERT_NE(p, nullptr);
    uint8_t* first = _hySystemGetAreaBase(HY_AREA_LEADING);
    // The allocation must lie outside the system's own buffer, which is 1524864 bytes long from
    // its first area.
    EXPECT_TRUE(static_cast<uint8_t*>(p) < first || static_cast<uint8_t*>(p) >= first + 1524864);
    std::memset(p, 1, 1000);
    HySystemHeapFree(p);
    finish();

    HySystemConfigure c = hytest::gameConfiguration();
    c.graphicsHeapSize = 65536;
    ASSERT_EQ(start(c), 1);
    ASSERT_NE(HySystemHeapGet(), nullptr);
    p = HySystemHeapAlloc(1000);
    uint8_t* area = _hySystemGetAreaBase(HY_AREA_GRAPHICS_HEAP);
    EXPECT_GE(static_cast<uint8_t*>(p), area);
    EXPECT_LT(static_cast<uint8_t*>(p), area + 65536);
    EXPECT_EQ(HySystemHeapGetStatus(&status), 1);
    // One block is in use, the one just allocated; with an area of its own the heap can report its
    // status, which it could not before.
    EXPECT_EQ(status.usedCount, 1u);
    HySystemHeapFree(p);
}

TEST_F(HySystemTest, InitReportsEachAreaThatCannotCarryItsHeapAtLevelFour) {
    struct Case {
        const char* what;
        // Each case changes a single size, so a failure can be traced to one area; the lambdas
        // have no captures and convert to function pointers.
        void (*configure)(HySystemConfigure*);
        int code;
    };
    const Case cases[] = {
        {"graphics heap", [](HySystemConfigure* c) { c->graphicsHeapSize = 1; }, 1},
        {"object manager", [](HySystemConfigure* c) { c->objectManagerHeapSize = 1; }, 2},
        {"texture system", [](HySystemConfigure* c) { c->textureHeapSize = 1; }, 3},
    };
    for (const Case& k : cases) {
        HySystemConfigure c = hytest::gameConfiguration();
        k.configure(&c);
        int before = _hyNotifyGetLast(nullptr, nullptr);
        // One byte rounds up to a 64-byte area, too small to carry a heap. The start then returns
        // 0 with exactly one notification, yet the rest is usable, so finish() is needed here as
        // after a success.
        EXPECT_EQ(start(c), 0) << k.what;
        int level = 0, code = 0;
        EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 1) << k.what;
        EXPECT_EQ(level, 4) << k.what;
        EXPECT_EQ(code, k.code) << k.what;
        EXPECT_EQ(KfCheckPrintEnable(), 1) << k.what << ": the start-up carries on";
        EXPECT_NE(HySystemGetEntryWork(64), nullptr) << k.what;
        finish();
    }
    int before = _hyNotifyGetLast(nullptr, nullptr);
    EXPECT_EQ(start(hytest::gameConfiguration()), 1);
    // The plain configuration has these three sizes at 0 and starts without a notification:
    // leaving a heap out is no failure, unlike giving it too little.
    EXPECT_EQ(_hyNotifyGetLast(nullptr, nullptr), before);
}

TEST_F(HySystemTest, BackColourIsStoredAndBecomesTheClearColour) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.1f);
    EXPECT_FLOAT_EQ(clear[2], 0.3f);

    KfColorNNGL c;
    c.r = 0.5f;
    c.g = 0.25f;
    c.b = 0.75f;
    // Alpha 0 separates the two setters: the RGB form overrides it with 1, while the RGBA form
    // must pass it on to the stored colour and to GL.
    c.a = 0.0f;
    HySystemSetBackColor(&c);
    EXPECT_EQ(HySystemGetBackColor()->a, 1.0f) << "alpha 1 with the RGB form";
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[1], 0.25f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    HySystemSetBackColorRGBA(&c);
    EXPECT_EQ(HySystemGetBackColor()->a, 0.0f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
}

TEST_F(HySystemTest, VSyncCountWithoutADisplayReportsTheMissingExtension) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    EXPECT_EQ(HySystemGetVSyncWaitCount(), 1u);
    EXPECT_EQ(HySystemSetVSyncWaitCount(2), GLX_BAD_CONTEXT);
    // The count is stored although the call above returned an error, so the getter tells what was
    // asked for, not what the display does.
    EXPECT_EQ(HySystemGetVSyncWaitCount(), 2u);
}

TEST_F(HySystemTest, FinishClosesTheNotifyTableAndTheCallbackPool) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    EXPECT_STREQ(_hyNotifyFindMessage(88), "Env entry-buffer allocation failed.");
    EXPECT_EQ(KfCheckPrintEnable(), 1);
    finish();
    // The same lookup found its text before the shutdown, so the null shows that the table was
    // closed, not that the code is unknown.
    EXPECT_EQ(_hyNotifyFindMessage(88), nullptr);
    EXPECT_EQ(KfCheckPrintEnable(), 0);
    // The pool is empty of registrations, so 0 can't mean that it is full; it refuses because the
    // system is finished.
    EXPECT_EQ(HySystemCallbackAddVBlankHandler(handlerA), 0);
}
