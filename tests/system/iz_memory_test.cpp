/*
 * Checks the block fill, block copy and byte-order routines by comparing raw memory with results
 * worked out independently. The fixture supplies a 16-byte-aligned arena that is refilled before a
 * case, either with one guard value or with a varying pattern. A routine then works at a chosen
 * offset, and the sweeps compare the entire arena, so a stray write on either side shows up as
 * well as a wrong result. Expected bytes assume a little-endian host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/iz_memory.h"

namespace {

// A guarded byte arena: tests work at chosen offsets inside it, so every
// alignment of the block paths is reached, and the guard bytes around the
// touched range must stay unchanged.
class MemoryArena : public testing::Test {
protected:
    static constexpr unsigned SIZE = 512;
    static constexpr unsigned char GUARD = 0xEE;

    void SetUp() override { reset(); }
    void reset() {
        for (unsigned i = 0; i < SIZE; i++) {
            bytes_[i] = GUARD;
        }
    }
    // A pattern whose bytes differ from each other and from the guard.
    void pattern() {
        // The step 7 is odd, so the bytes run through all 256 values before repeating; equal bytes
        // lie exactly 256 offsets apart.
        for (unsigned i = 0; i < SIZE; i++) {
            bytes_[i] = static_cast<unsigned char>(i * 7 + 1);
        }
    }
    unsigned char* at(unsigned offset) { return bytes_ + offset; }

    // With the base aligned to 16, an offset modulo 16 is also the address's misalignment, which
    // lets the tests choose alignments by offset.
    alignas(16) unsigned char bytes_[SIZE];
};

}  // namespace

TEST_F(MemoryArena, FillsWriteTheirUnitsAndNothingBeyond) {
    for (unsigned offset = 0; offset < 20; offset++) {
        for (unsigned count : {0u, 1u, 5u, 15u, 16u, 17u, 40u, 100u}) {
            reset();
            // The fill value is wider than a byte on purpose: 0x1A5 must be cut to its low byte,
            // 0xA5.
            IzMemSet(at(offset), 0x1A5, count);
            for (unsigned i = 0; i < SIZE; i++) {
                bool inside = i >= offset && i < offset + count;
                ASSERT_EQ(bytes_[i], inside ? 0xA5 : GUARD) << "offset " << offset << " count " << count << " i " << i;
            }

            reset();
            // The count is in units, not bytes: 40 units at offset 5 cover bytes 5 to 84. The
            // upper half of the value, 0xABCD, must not appear.
            IzMemSet16(at(offset), 0xABCD1234u, count);
            for (unsigned i = 0; i < SIZE; i++) {
                bool inside = i >= offset && i < offset + 2 * count;
                unsigned char want = inside ? ((i - offset) % 2 == 0 ? 0x34 : 0x12) : GUARD;
                ASSERT_EQ(bytes_[i], want) << "16: offset " << offset << " count " << count << " i " << i;
            }

            reset();
            // The largest case ends at 19 + 4 * 100 = 419, still inside the 512-byte arena.
            IzMemSet32(at(offset), 0x04030201u, count);
            for (unsigned i = 0; i < SIZE; i++) {
                bool inside = i >= offset && i < offset + 4 * count;
                unsigned char want = inside ? static_cast<unsigned char>((i - offset) % 4 + 1) : GUARD;
                ASSERT_EQ(bytes_[i], want) << "32: offset " << offset << " count " << count << " i " << i;
            }
        }
    }
}

TEST_F(MemoryArena, CopiesMatchAMemmoveOfTheirWholeUnits) {
    // Every pair of offsets, both directions of overlap, every unit size.
    void (*const copies[])(void*, const void*, unsigned) = {IzMemCopy, IzMemCopy16, IzMemCopy32};
    const unsigned unitSizes[] = {1, 2, 4};
    for (int kind = 0; kind < 3; kind++) {
        for (unsigned dst = 100; dst < 120; dst++) {
            for (unsigned src = 90; src < 130; src += 3) {
                for (unsigned count : {0u, 1u, 3u, 7u, 13u, 29u, 64u, 101u}) {
                    pattern();
                    std::vector<unsigned char> expect(bytes_, bytes_ + SIZE);
                    // The count is in bytes and is rounded down to whole units: 29 bytes in units
                    // of 4 copy 28, and 3 bytes copy none.
                    unsigned copied = count / unitSizes[kind] * unitSizes[kind];
                    std::memmove(expect.data() + dst, expect.data() + src, copied);
                    copies[kind](at(dst), at(src), count);
                    ASSERT_EQ(0, std::memcmp(expect.data(), bytes_, SIZE))
                        << "unit " << unitSizes[kind] << " dst " << dst << " src " << src << " count " << count;
                }
            }
        }
    }
}

TEST_F(MemoryArena, CopyOneByteUpShiftsWithoutCorruption) {
    for (unsigned i = 0; i < 100; i++) {
        bytes_[i] = static_cast<unsigned char>(i);
    }
    // Source and destination share 99 bytes. An ascending byte-by-byte copy would read bytes it
    // had just overwritten and spread byte 0 through the range.
    IzMemCopy(at(1), at(0), 100);
    EXPECT_EQ(bytes_[0], 0);
    for (unsigned i = 0; i < 100; i++) {
        ASSERT_EQ(bytes_[i + 1], i);
    }
    EXPECT_EQ(bytes_[101], GUARD);
}

TEST_F(MemoryArena, PartialUnitsAreNotCopied) {
    pattern();
    unsigned char before[16];
    std::memcpy(before, at(200), 16);
    // Seven bytes hold one whole 4-byte unit, so bytes 204 onward must keep the values saved in
    // before.
    IzMemCopy32(at(200), at(0), 7);
    EXPECT_EQ(0, std::memcmp(at(200), at(0), 4));
    EXPECT_EQ(0, std::memcmp(at(204), before + 4, 12));
    IzMemCopy16(at(300), at(0), 5);
    EXPECT_EQ(0, std::memcmp(at(300), at(0), 4));
    // The pattern gives 81 at offset 304 and 29 at offset 4, so the inequality really proves that
    // the fifth byte was not copied.
    EXPECT_NE(bytes_[304], bytes_[4]);
}

TEST_F(MemoryArena, CopyOntoItselfLeavesTheDataAsItIs) {
    pattern();
    std::vector<unsigned char> expect(bytes_, bytes_ + SIZE);
    IzMemCopy(at(3), at(3), 200);
    IzMemCopy32(at(8), at(8), 200);
    EXPECT_EQ(0, std::memcmp(expect.data(), bytes_, SIZE));
}

TEST(IzMemSwap, SwapsAndUnifiesReverseTheBytes) {
    EXPECT_EQ(IzMemSwapOrder16(0x1234), 0x3412);
    EXPECT_EQ(IzMemUnifyValue16(0xFF00), 0x00FF);
    EXPECT_EQ(IzMemSwapOrder32(0x12345678u), 0x78563412u);
    EXPECT_EQ(IzMemUnifyValue32(0x80000001u), 0x01000080u);
    // A magic word written in the other byte order reads as its characters.
    uint32_t word = IzMemUnifyValue32(0x46524545u);
    // The swap turns 0x46524545 into 0x45455246, which a little-endian host stores as 46 52 45 45,
    // the letters FREE.
    EXPECT_EQ(0, std::memcmp(&word, "FREE", 4));
    EXPECT_EQ(IzMemSwapOrder32(IzMemSwapOrder32(0xCAFEBABEu)), 0xCAFEBABEu);
}
