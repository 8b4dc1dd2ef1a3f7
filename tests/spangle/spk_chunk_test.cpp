#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_chunk.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitChunk : public KitHeapTest {
protected:
    KitChunk() : KitHeapTest(64 * 1024, true) {}

    // The list SpChunkAddress writes for fields at these word positions.
    std::vector<uint8_t> ListFor(std::vector<uint32_t>& words, const std::vector<unsigned>& at) {
        SpChunkAddress builder(reinterpret_cast<SpChunk*>(words.data()));
        for (unsigned w : at) {
            EXPECT_EQ(builder.AttachOffsetAddress(&words[w]), 1);
        }
        const unsigned size = builder.GetSSpke();
        std::vector<uint8_t> out(size + 8, 0xCC);
        EXPECT_EQ(builder.Out(reinterpret_cast<unsigned*>(out.data())), 1);
        EXPECT_EQ(out[size], 0xCC) << "Out wrote past GetSSpke()";
        out.resize(size);
        return out;
    }
};

struct EncodingCase {
    unsigned words;
    std::vector<uint8_t> entry;
};

TEST_F(KitChunk, EntryFormsFollowTheDistance) {
    const EncodingCase cases[] = {
        {63, {0x7F}},
        {64, {0x80, 0x40}},
        {16383, {0xBF, 0xFF}},
        {16384, {0xC0, 0x00, 0x40, 0x00}},
    };
    for (const EncodingCase& c : cases) {
        std::vector<uint32_t> words(c.words + 4, 0);
        const std::vector<uint8_t> list = ListFor(words, {c.words});
        ASSERT_EQ(list.size(), 8u) << c.words;
        uint32_t length;
        std::memcpy(&length, list.data(), 4);
        EXPECT_EQ(length, 8u);
        EXPECT_EQ(std::vector<uint8_t>(list.begin() + 4, list.begin() + 4 + long(c.entry.size())), c.entry)
            << c.words;
        for (size_t i = 4 + c.entry.size(); i < list.size(); i++) {
            EXPECT_EQ(list[i], 0) << c.words;
        }
    }
}

TEST_F(KitChunk, ThreeFieldsAreSortedAndPaddedToTwelveBytes) {
    std::vector<uint32_t> words(0x10020 / 4, 0);
    const std::vector<uint8_t> list = ListFor(words, {0x10010 / 4, 12 / 4, 8 / 4});
    const std::vector<uint8_t> expected = {12, 0, 0, 0, 0x42, 0x41, 0xC0, 0x00, 0x40, 0x01, 0, 0};
    EXPECT_EQ(list, expected);
}

TEST_F(KitChunk, BuilderRefusals) {
    std::vector<uint32_t> words(16, 0);
    SpChunkAddress builder(reinterpret_cast<SpChunk*>(words.data()));
    EXPECT_EQ(builder.AttachOffsetAddress(&words[3]), 1);
    EXPECT_EQ(builder.AttachOffsetAddress(&words[3]), 0);
    EXPECT_EQ(builder._isAttachedOffsetAddress(&words[3]), 1);
    EXPECT_EQ(builder._isAttachedOffsetAddress(&words[4]), 0);
    EXPECT_EQ(builder.AttachOffsetAddress(nullptr), 1);

    // A field holding an address becomes an offset once; 0 needs no entry.
    words[5] = uint32_t(uintptr_t(&words[9]));
    EXPECT_EQ(builder.AttachOffsetAddressEx(5 * 4), 1);
    EXPECT_EQ(words[5], 9u * 4);
    EXPECT_EQ(builder.AttachOffsetAddressEx(5 * 4), 0);
    EXPECT_EQ(words[5], 9u * 4);
    EXPECT_EQ(builder.AttachOffsetAddressEx(6 * 4), 1);
    EXPECT_EQ(builder._isAttachedOffsetAddress(&words[6]), 0);

    SpChunkAddress none(nullptr);
    EXPECT_EQ(none.valid, 0u);
    EXPECT_EQ(none.AttachOffsetAddress(&words[1]), 0);
    EXPECT_EQ(none.AttachOffsetAddressEx(0x1000), 0);
    EXPECT_EQ(none.GetSSpke(), 0u);
    unsigned out[4] = {7, 7, 7, 7};
    EXPECT_EQ(none.Out(out), 0);
    SpChunkAddress empty(reinterpret_cast<SpChunk*>(words.data()));
    EXPECT_EQ(empty.GetSSpke(), 4u);
    EXPECT_EQ(empty.Out(out), 0);
    EXPECT_EQ(out[0], 7u);
}

// A relocatable chunk: header, records with offset fields, then its POF0.
struct TestChunk {
    static constexpr unsigned kFieldWords[] = {8, 9, 12, 40};
    std::vector<uint32_t> words;

    unsigned Bytes() const { return unsigned(words.size() * 4); }
    SpChunk* Header() { return reinterpret_cast<SpChunk*>(words.data()); }
};

class KitChunkRelocation : public KitChunk {
protected:
    // Builds the chunk in `mem` (word-aligned, `bytes` long).
    void Build(uint32_t* mem, unsigned bytes) {
        std::memset(mem, 0, bytes);
        SpChunk* c = reinterpret_cast<SpChunk*>(mem);
        std::memcpy(c->magic, "ABRS", 4);
        c->headerSize = 32;
        c->dataSize = bytes - 32;
        c->flags = 0x0003;
        pof0_ = 64 * 4;
        c->pof0Offset = pof0_;
        SpChunkAddress builder(c);
        for (unsigned w : TestChunk::kFieldWords) {
            mem[w] = 100 + w * 4;
            ASSERT_EQ(builder.AttachOffsetAddress(&mem[w]), 1);
        }
        SpChunk* p = reinterpret_cast<SpChunk*>(reinterpret_cast<uint8_t*>(mem) + pof0_);
        std::memcpy(p->magic, "POF0", 4);
        p->headerSize = 16;
        const unsigned size = builder.GetSSpke();
        p->dataSize = size;
        ASSERT_LE(pof0_ + 16 + size, bytes);
        ASSERT_EQ(builder.Out(reinterpret_cast<unsigned*>(reinterpret_cast<uint8_t*>(mem) + pof0_ + 16)), 1);
    }
    uint8_t* ListOf(uint32_t* mem) { return reinterpret_cast<uint8_t*>(mem) + pof0_ + 16; }

    unsigned pof0_ = 0;
};

TEST_F(KitChunkRelocation, RelocatesOnceAndUndoesExactly) {
    std::vector<uint32_t> mem(96);
    Build(mem.data(), unsigned(mem.size() * 4));
    const std::vector<uint32_t> original = mem;
    SpChunk* c = reinterpret_cast<SpChunk*>(mem.data());
    ASSERT_EQ(SpkChunkRelocate(c, unsigned(mem.size() * 4)), 1);
    EXPECT_EQ(c->flags, 0x0103);
    for (unsigned w : TestChunk::kFieldWords) {
        EXPECT_EQ(mem[w], uint32_t(uintptr_t(mem.data())) + original[w]) << w;
    }
    const std::vector<uint32_t> relocated = mem;
    ASSERT_EQ(SpkChunkRelocate(c, unsigned(mem.size() * 4)), 1);
    EXPECT_EQ(mem, relocated);

    ASSERT_EQ(SpkChunkUnrelocate(c, unsigned(mem.size() * 4)), 1);
    EXPECT_EQ(mem, original);

    EXPECT_EQ(SpkPOF0_ManualInitialize(mem.data(), ListOf(mem.data())), 1);
    EXPECT_EQ(SpkPOF0_ManualClrAdrInfo(mem.data(), ListOf(mem.data())), 1);
    EXPECT_EQ(mem, original);
}

TEST_F(KitChunkRelocation, ShortOrEndedListsRelocateWhatTheyName) {
    std::vector<uint32_t> mem(96);
    Build(mem.data(), unsigned(mem.size() * 4));
    const std::vector<uint32_t> original = mem;
    uint32_t four = 4;
    EXPECT_EQ(SpkPOF0_ManualInitialize(mem.data(), &four), 1);
    EXPECT_EQ(mem, original);
    EXPECT_EQ(SpkPOF0_ManualInitialize(nullptr, &four), 0);
    EXPECT_EQ(SpkPOF0_ManualInitialize(mem.data(), nullptr), 0);

    // A byte with top bits 00 after the first entry ends the walk there.
    uint8_t list[8] = {8, 0, 0, 0, 0x48, 0x05, 0x41, 0};
    EXPECT_EQ(SpkPOF0_ManualInitialize(mem.data(), list), 1);
    EXPECT_EQ(mem[8], original[8] + uint32_t(uintptr_t(mem.data())));
    EXPECT_EQ(mem[9], original[9]);
}

// The chunk ends exactly at a page that cannot be read or written, so any
// access beyond it faults.
class GuardedChunk : public KitChunkRelocation {
protected:
    static constexpr unsigned kBytes = 96 * 4;
    void SetUp() override {
        KitChunkRelocation::SetUp();
        page_ = unsigned(sysconf(_SC_PAGESIZE));
        base_ = static_cast<uint8_t*>(mmap(nullptr, page_ * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(base_, MAP_FAILED);
        ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
        mem_ = reinterpret_cast<uint32_t*>(base_ + page_ - kBytes);
        Build(mem_, kBytes);
    }
    void TearDown() override {
        munmap(base_, page_ * 2);
        KitChunkRelocation::TearDown();
    }
    SpChunk* Chunk() { return reinterpret_cast<SpChunk*>(mem_); }
    std::vector<uint8_t> Snapshot() { return std::vector<uint8_t>(base_, base_ + page_); }

    unsigned page_ = 0;
    uint8_t* base_ = nullptr;
    uint32_t* mem_ = nullptr;
};

struct CorruptCase {
    const char* name;
    void (*damage)(SpChunk* c, uint8_t* list);
    const char* message;
};

TEST_F(GuardedChunk, CorruptChunksAreRefusedWithoutTouchingAnything) {
    const CorruptCase cases[] = {
        {"entry runs past the length word",
         [](SpChunk*, uint8_t* list) {
             list[0] = 8;
             list[4] = 0x48;
             list[5] = 0x41;
             list[6] = 0x41;
             list[7] = 0xC0;
         },
         "POF0 entry runs past its list"},
        {"distance beyond the chunk",
         [](SpChunk*, uint8_t* list) {
             list[5] = 0x80 | 0x3F;
             list[6] = 0xFF;
         },
         "POF0 field lies outside the chunk"},
        {"last word straddles the end",
         [](SpChunk* c, uint8_t* list) {
             c->dataSize -= 2;
             list[4] = 0x80 | ((c->dataSize + 32) / 4 >> 8);
             list[5] = uint8_t((c->dataSize + 32) / 4);
         },
         "POF0 field lies outside the chunk"},
        {"field over the chunk header", [](SpChunk*, uint8_t* list) { list[4] = 0x41; },
         "POF0 field lies outside the chunk"},
        {"field over the POF0 chunk",
         [](SpChunk*, uint8_t* list) {
             list[4] = 0x80;
             list[5] = 0x40;
         },
         "POF0 field lies outside the chunk"},
        {"POF0 offset outside the chunk",
         [](SpChunk* c, uint8_t*) { c->pof0Offset = 0x7FFFFFF0; }, "POF0 offset 7ffffff0 lies outside the chunk"},
        {"missing POF0 magic", [](SpChunk*, uint8_t* list) { list[-16] = 'X'; }, "POF0 chunk not found"},
        {"list longer than the POF0 chunk", [](SpChunk*, uint8_t* list) { list[0] = 0xF0; list[1] = 0x01; },
         "POF0 list is longer than its chunk"},
        {"chunk larger than its block", [](SpChunk* c, uint8_t*) { c->dataSize = 0xFFFFFFF0; },
         "chunk size exceeds its block"},
    };
    for (const CorruptCase& k : cases) {
        Build(mem_, kBytes);
        k.damage(Chunk(), ListOf(mem_));
        const std::vector<uint8_t> before = Snapshot();
        testing::internal::CaptureStderr();
        EXPECT_EQ(SpkChunkRelocate(Chunk(), kBytes), 0) << k.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message) << k.name;
        EXPECT_EQ(Snapshot(), before) << k.name;
    }
}

TEST_F(GuardedChunk, ManualRoutinesRefuseListsThatLeaveTheChunk) {
    uint8_t list[8] = {8, 0, 0, 0, 0xC0, 0x00, 0x40, 0x00};
    const std::vector<uint8_t> before = Snapshot();
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpkPOF0_ManualInitialize(mem_, list), 0);
    EXPECT_EQ(SpkPOF0_ManualClrAdrInfo(mem_, list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "POF0 field lies outside the chunkPOF0 field lies outside the chunk");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(GuardedChunk, BlockTooShortForAHeaderIsRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpkChunkRelocate(reinterpret_cast<SpChunk*>(base_ + page_ - 8), 8), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "chunk block of 8 bytes is too short");
    EXPECT_EQ(SpkChunkRelocate(nullptr, 100), 0);
}

}  // namespace
