/*
 * Exercises _spkMatrixStack on a small kit heap: pushing, popping, and a stack that got no
 * storage. A stack owns an array of matrices; current points at storage[level], starts as the
 * identity at level 0, and Push copies it one slot up. Both calls return null and change nothing
 * at their limits.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "spangle/kernel/hy_spk_mtxstack.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitMatrixStack : public KitHeapTest {
protected:
    // At 64 bytes a matrix, the depth of 64 needs 4096 bytes and fits, while 1000 needs 64000 and
    // does not.
    KitMatrixStack() : KitHeapTest(16 * 1024, true) {}
};

TEST_F(KitMatrixStack, DepthBoundsThePushes)
{
    _spkMatrixStack* s = new _spkMatrixStack(64);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s->tag, "SPMS", 4), 0);
    EXPECT_EQ(s->flags & SPK_BASE_FLAG_NO_MEMORY, 0);
    EXPECT_TRUE(InArea(s->storage));
    SpkMatrixTranslateXYZ(s->current, 1, 2, 3, nullptr);
    // The bottom matrix takes one slot, so a depth of 64 allows 63 pushes.
    for (int i = 1; i <= 63; i++) {
        SpMatrix* top = s->Push();
        ASSERT_EQ(top, s->storage + i);
        EXPECT_EQ(top->m[14], 3.0f);
    }
    EXPECT_EQ(s->level, 63);
    EXPECT_EQ(s->Push(), nullptr);
    EXPECT_EQ(s->level, 63);
    EXPECT_EQ(s->current, s->storage + 63);
    delete s;
}

TEST_F(KitMatrixStack, PopReturnsTheMatrixUnderneathUntouched)
{
    _spkMatrixStack* s = new _spkMatrixStack(4);
    ASSERT_NE(s, nullptr);
    SpkMatrixRotateY(s->current, 3000, nullptr);
    // Copied by value, because the test goes on to write through pointers into the storage.
    const SpMatrix before = *s->current;
    SpMatrix* bottom = s->current;
    SpMatrix* pushed = s->Push();
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(std::memcmp(pushed, &before, sizeof(before)), 0);
    SpkMatrixTranslateXYZ(pushed, 50, 60, 70, nullptr);
    const SpMatrix written = *pushed;
    EXPECT_EQ(s->Pop(), bottom);
    EXPECT_EQ(std::memcmp(bottom, &before, sizeof(before)), 0);
    EXPECT_EQ(s->level, 0);
    // The popped slot keeps what was written into it.
    EXPECT_EQ(std::memcmp(&s->storage[1], &written, sizeof(written)), 0);
    EXPECT_NE(std::memcmp(&written, &before, sizeof(before)), 0);
    delete s;
}

TEST_F(KitMatrixStack, PopAtTheBottomChangesNothing)
{
    _spkMatrixStack* s = new _spkMatrixStack(8);
    ASSERT_NE(s, nullptr);
    SpMatrix* bottom = s->current;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(bottom->m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_EQ(s->Pop(), nullptr);
    EXPECT_EQ(s->current, bottom);
    EXPECT_EQ(s->level, 0);
    delete s;
}

TEST_F(KitMatrixStack, StackWithoutStorageAnswersNull)
{
    // 16 KB cannot hold 1000 matrices; a depth below 1 has no bottom matrix.
    for (int depth : {1000, 0, -3, 0x7FFFFFFF}) {
        SCOPED_TRACE(depth);
        testing::internal::CaptureStderr();
        _spkMatrixStack* s = new _spkMatrixStack(depth);
        testing::internal::GetCapturedStderr();
        // The object itself exists even when its matrices could not be had, so it still has to be
        // deleted.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->storage, nullptr);
        EXPECT_EQ(s->current, nullptr);
        EXPECT_EQ(s->depth, 0);
        EXPECT_NE(s->flags & SPK_BASE_FLAG_NO_MEMORY, 0);
        EXPECT_EQ(s->Push(), nullptr);
        EXPECT_EQ(s->Pop(), nullptr);
        delete s;
    }
}

}  // namespace
