/*
 * Checks a byte ring that lives in storage supplied by the caller: a transfer moves as many bytes
 * as fit or are stored, and its return value tells how many. The fixture puts an eight-byte ring
 * over its own array, so tests can look at the raw storage as well as at the results of Put and
 * Get. Separate tests cover null arguments and a ring of size zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/iz_fifo.h"
#include "tests/system/iz_print_capture.h"

namespace {

class EightByteFIFO : public testing::Test {
protected:
    void SetUp() override { std::memset(area_, 0, sizeof(area_)); }

    unsigned put(const std::string& text) { return fifo_.Put(text.data(), unsigned(text.size())); }
    std::string get(unsigned length) {
        std::string out(length, '\0');
        out.resize(fifo_.Get(out.data(), length));
        return out;
    }
    // Used and free bytes must add up to the ring's eight, so a full ring is told apart from an
    // empty one.
    void expectSizes(unsigned data) {
        EXPECT_EQ(fifo_.GetDataSize(), data);
        EXPECT_EQ(fifo_.GetFreeSize(), 8 - data);
    }

    // Declared before fifo_, because the ring works directly in this array and must not outlive
    // it.
    unsigned char area_[8];
    IzFIFO fifo_{area_, 8};
};

}  // namespace

TEST_F(EightByteFIFO, StartsEmptyAndTaggedBase) {
    expectSizes(0);
    EXPECT_EQ(fifo_.GetTypeTag(), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(get(4), "");
    EXPECT_EQ(fifo_.GetTotalRead(), 0u);
}

TEST_F(EightByteFIFO, FullRingTakesNothingMore) {
    EXPECT_EQ(put("abcdefgh"), 8u);
    expectSizes(8);
    EXPECT_EQ(put("x"), 0u);
    EXPECT_EQ(get(8), "abcdefgh");
    expectSizes(0);
}

TEST_F(EightByteFIFO, PutStoresOnlyWhatFits) {
    EXPECT_EQ(put("abcde"), 5u);
    EXPECT_EQ(put("123456"), 3u);
    expectSizes(8);
    EXPECT_EQ(get(10), "abcde123");
}

TEST_F(EightByteFIFO, DataWrapsAroundTheBufferEnd) {
    EXPECT_EQ(put("abcde"), 5u);
    EXPECT_EQ(get(3), "abc");
    // Three bytes are read and five written, so "123" fills positions 5 to 7 and "456" continues
    // at 0 to 2.
    EXPECT_EQ(put("123456"), 6u);
    expectSizes(8);
    // The last three bytes went to the buffer's start.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area_), 3), "456");
    EXPECT_EQ(get(8), "de123456");
    expectSizes(0);
    // The total is 3 + 8 and does not restart when positions wrap.
    EXPECT_EQ(fifo_.GetTotalRead(), 11u);
}

TEST_F(EightByteFIFO, GetOfMoreThanStoredEmptiesTheRing) {
    put("abc");
    get(1);
    EXPECT_EQ(get(100), "bc");
    expectSizes(0);
    EXPECT_EQ(get(1), "");
    // Equal positions now mean empty: the whole buffer is free again, in two pieces.
    EXPECT_EQ(put("ABCDEFGH"), 8u);
    EXPECT_EQ(get(8), "ABCDEFGH");
}

TEST_F(EightByteFIFO, ZeroLengthsChangeNothing) {
    put("ab");
    EXPECT_EQ(fifo_.Put("zz", 0), 0u);
    char out[2];
    EXPECT_EQ(fifo_.Get(out, 0), 0u);
    expectSizes(2);
}

TEST_F(EightByteFIFO, StreamThroughManyWrapsKeepsTheOrder) {
    std::string sent, received;
    unsigned char next = 0;
    // About three bytes are offered and two taken per step, so the ring fills and short puts occur
    // too.
    for (int step = 0; step < 200; step++) {
        std::string chunk;
        for (unsigned i = 0; i < unsigned(step % 7); i++) {
            chunk.push_back(char(next++));
        }
        unsigned stored = put(chunk);
        EXPECT_EQ(stored, std::min<unsigned>(unsigned(chunk.size()), 8 - (unsigned(sent.size()) - unsigned(received.size()))));
        sent += chunk.substr(0, stored);
        // Steps back over the refused bytes so that the next chunk begins with them: with 6
        // offered and 5 stored, next drops by 1.
        next = static_cast<unsigned char>(next - (chunk.size() - stored));
        received += get(unsigned(step % 5));
        ASSERT_EQ(fifo_.GetDataSize(), sent.size() - received.size());
    }
    received += get(8);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(fifo_.GetTotalRead(), sent.size());
}

TEST(IzFIFO, NullArgumentsAreRefusedWithAnError) {
    IzPrintCapture capture;
    IzFIFO noBuffer(nullptr, 16);
    EXPECT_TRUE(noBuffer.TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(noBuffer.Put("abc", 3), 0u);
    EXPECT_EQ(noBuffer.GetFreeSize(), 0u);
    // Only the constructor reports; the later Put and GetFreeSize on this ring add no text.
    EXPECT_EQ(capture.text(), "00000000(BASE)/FIFO buffer is null.\n");

    unsigned char area[4];
    IzFIFO fifo(area, 4);
    capture.clear();
    EXPECT_EQ(fifo.Put(nullptr, 2), 0u);
    EXPECT_EQ(fifo.Put("xy", 2), 2u);
    EXPECT_EQ(fifo.Get(nullptr, 2), 0u);
    EXPECT_EQ(fifo.GetDataSize(), 2u);
    EXPECT_EQ(capture.pieces().size(), 8u);
}

TEST(IzFIFO, ZeroSizedRingStoresNothing) {
    unsigned char area[1];
    IzFIFO fifo(area, 0);
    EXPECT_EQ(fifo.Put("a", 1), 0u);
    EXPECT_EQ(fifo.GetDataSize(), 0u);
    EXPECT_EQ(fifo.GetFreeSize(), 0u);
}
