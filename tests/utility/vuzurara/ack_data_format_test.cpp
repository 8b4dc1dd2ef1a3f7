/*
 * Checks how an ABDA effect chunk is turned in place from file offsets into usable records, and
 * how damaged chunks are turned down. Each test but the first writes an effect into an image,
 * passes it to AckSolveChunkABDA or the version check, and then reads it through the accessors or
 * compares its bytes. Solving sets the flag that the trunk data and parameter accessors depend on,
 * so it has to come before them. A refusal must return null, log its reason and leave the chunk as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/spangle/kit_heap_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_data_format.h"

namespace {

class AckDataFormat : public KitHeapTest {
protected:
    // Gives back the logged text and passes the solved chunk out through result, so that one call
    // can be checked for both. An empty string means nothing was logged.
    std::string Solve(SpChunk* chunk, SpChunk** result) {
        testing::internal::CaptureStderr();
        *result = AckSolveChunkABDA(chunk);
        return testing::internal::GetCapturedStderr();
    }
};

template <typename T>
T* At(SpChunk* chunk, uint32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(chunk) + offset);
}

TEST_F(AckDataFormat, BaseIsTaggedAndKeepsTheTagWhenDestroyed) {
    _ackBase* base = new _ackBase;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(base->tag, 4), "ACBS");
    // The destructor is called by hand so that the tag can still be read while the memory is
    // allocated; a plain delete would free it first. The memory is then released separately,
    // without running the destructor twice.
    base->~_ackBase();
    EXPECT_EQ(std::string(base->tag, 4), "ACBS");
    SpkBase::operator delete(base);
}

TEST_F(AckDataFormat, WrittenEffectReadsBackThroughTheAccessors) {
    ackw::Image img = ackw::WriteABDA(ackw::SampleEffect());
    SpChunk* c = img.chunk();
    SpChunk* solved = nullptr;
    EXPECT_EQ(Solve(c, &solved), "");
    ASSERT_EQ(solved, c);
    EXPECT_EQ(c->flags, 0x100) << "relocation writes the whole flags word";
    _acdHeader* h = reinterpret_cast<_acdHeader*>(c);

    ASSERT_EQ(AckGetTrunkNum(h), 3u);
    EXPECT_EQ(AckGetTrunkParam(h, 0), -7);
    EXPECT_EQ(AckGetTrunkParam(h, 1), 11);
    EXPECT_EQ(AckGetTrunkParam(h, 2), 42);
    // Index 3 is one past the last slot and answers 0 instead of reading beyond the table. Slot 1
    // is empty, yet its parameter 11 above is still readable.
    EXPECT_EQ(AckGetTrunkParam(h, 3), 0);
    EXPECT_EQ(AckGetTrunkData(h, 1), nullptr) << "empty trunk slot";
    EXPECT_EQ(AckGetTrunkData(h, 3), nullptr);

    _acdTrunkControl* t = AckGetTrunkData(h, 0);
    ASSERT_EQ(t, At<_acdTrunkControl>(c, img.trunks[0]));
    // The image lists only the trunks that were written, so slot 2 of the table corresponds to
    // trunks[1]: slot 1 is empty and takes no entry there.
    EXPECT_EQ(AckGetTrunkData(h, 2), At<_acdTrunkControl>(c, img.trunks[1]));
    EXPECT_EQ(t->flags, 0x21u);
    EXPECT_EQ(t->life, 120.0f);
    ASSERT_EQ(t->messageCount, 2u);
    EXPECT_EQ(t->messages[1]->time, 20.0f);
    EXPECT_EQ(t->messages[1]->messageValue1, 3);
    EXPECT_EQ(t->messages[1]->messageValue2, 4);
    ASSERT_EQ(t->branchCount, 2u);

    _acdBranchControl* b = t->branches[0];
    ASSERT_EQ(b, At<_acdBranchControl>(c, img.branches[0]));
    EXPECT_EQ(b->flags, 0x121u);
    EXPECT_EQ(b->branchId, 5);
    EXPECT_EQ(b->life, 60.0f);
    EXPECT_EQ(b->nodeIndex, -1);
    EXPECT_STREQ(b->nodeName, "joint");
    EXPECT_EQ(b->messageValue1, 77);
    EXPECT_EQ(b->repeatCount, 3);
    ASSERT_EQ(b->chainCount, 1u);
    EXPECT_EQ(b->chains[0]->flags, 3u);
    EXPECT_EQ(b->chains[0]->keepRotation, 1u);
    EXPECT_EQ(b->chains[0]->target, 1u);
    EXPECT_EQ(t->branches[1]->branchId, 6);
    EXPECT_EQ(t->branches[1]->nodeName, nullptr);
    EXPECT_EQ(t->branches[1]->chains, nullptr);

    ASSERT_EQ(b->leafControlCount, 2u);
    _acdLeafControl* quad = b->leafControls[0];
    EXPECT_EQ(quad->flags, 0x401u);
    EXPECT_EQ(quad->leafId, 9);
    EXPECT_EQ(quad->lifeMin, 30.0f);
    EXPECT_EQ(quad->lifeMax, 45.0f);
    EXPECT_EQ(quad->startTime, 5.0f);
    EXPECT_EQ(quad->drawType, 0x1234u);
    EXPECT_EQ(quad->halfWidth, 1.5f);
    EXPECT_EQ(quad->resourceKind, 8u);
    EXPECT_EQ(quad->translucency, 8u);
    ASSERT_EQ(quad->resources.countA, 1u);
    EXPECT_EQ(*quad->resources.listA[0], 4);
    _acdLeafControl* model = b->leafControls[1];
    ASSERT_EQ(model->resources.countA, 2u);
    EXPECT_EQ(*model->resources.listA[1], 1);
    ASSERT_EQ(model->resources.countD, 1u);
    EXPECT_EQ(*model->resources.listD[0], 2);

    ASSERT_EQ(quad->momListCount, 2u);
    _acdMomList* first = quad->momLists[0];
    EXPECT_EQ(first->momListId, 3);
    EXPECT_EQ(first->coordMode, 1u);
    EXPECT_EQ(quad->momLists[1]->momListId, 7);
    EXPECT_EQ(quad->momLists[1]->nodeIndex, 2u);
    ASSERT_EQ(first->momentumCount, 2u);
    _acdMomControl* turn = first->momentums[0];
    EXPECT_EQ(turn->flags, 5u);
    EXPECT_EQ(turn->momentumId, 20u);
    EXPECT_EQ(turn->controlId, 4);
    EXPECT_EQ(turn->start, 2.0f);
    EXPECT_EQ(turn->end, 30.0f);
    const uint32_t* param = reinterpret_cast<const uint32_t*>(turn->param);
    ASSERT_EQ(static_cast<const void*>(param), At<void>(c, img.params[0]));
    EXPECT_EQ(param[2], 0x33u);
    EXPECT_EQ(first->momentums[1]->param, nullptr);
    EXPECT_EQ(first->momentums[1]->controlId, -1);

    // Taken after the first solve, when the offsets have already been converted. Converting them
    // again would spoil them, so the second call has to notice the relocated flag and leave every
    // word alone.
    const std::vector<uint32_t> relocated = img.words;
    EXPECT_EQ(Solve(c, &solved), "");
    EXPECT_EQ(solved, c);
    EXPECT_EQ(img.words, relocated) << "a second solve changes nothing";
}

struct RefusalCase {
    const char* name;
    void (*prepare)(ackw::Image& img);
    bool nullChunk;
    const char* messages;
};

// The whole log is compared here, not just its end. The version word at offset 16 is printed in
// two parts: its last two decimal digits become the R number and the digits before them the Ver
// number, so a word ending in 07 shows as R7.
TEST_F(AckDataFormat, RefusedChunksLogTheirLinesAndStayUnchanged) {
    const RefusalCase cases[] = {
        {"null", [](ackw::Image&) {}, true, "[Doz][Err]ABDA chunk is NULL.\n"},
        {"wrong magic", [](ackw::Image& img) { std::memcpy(img.at(0), "ABDB", 4); }, false,
         "[Doz][Err]ABDA is wrong.\n"},
        {"missing POF0", [](ackw::Image& img) { std::memcpy(img.at(img.pof0), "POF1", 4); }, false,
         "[Doz][Err]Not found POF0.\n"},
        {"version one below", [](ackw::Image& img) { img.setWord(16, 2005080901); }, false,
         "[Doz][Err]ABDA(Vuzurara Native Data) Version is incorrect.\n"
         "[Doz][Err] -> Vostrel : Ver20050809 R2.\n"
         "[Doz][Err] -> ABDA    : Ver20050809 R1.\n"},
        {"version of another date", [](ackw::Image& img) { img.setWord(16, 1999123107); }, false,
         "[Doz][Err]ABDA(Vuzurara Native Data) Version is incorrect.\n"
         "[Doz][Err] -> Vostrel : Ver20050809 R2.\n"
         "[Doz][Err] -> ABDA    : Ver19991231 R7.\n"},
    };
    for (const RefusalCase& k : cases) {
        ackw::Image img = ackw::WriteABDA(ackw::SampleEffect());
        k.prepare(img);
        const std::vector<uint32_t> before = img.words;
        // Starts out as the chunk itself, so the null expected below can only come from the call's
        // result.
        SpChunk* solved = img.chunk();
        EXPECT_EQ(Solve(k.nullChunk ? nullptr : img.chunk(), &solved), k.messages) << k.name;
        EXPECT_EQ(solved, nullptr) << k.name;
        EXPECT_EQ(img.words, before) << k.name;
    }
}

TEST_F(AckDataFormat, VersionIsCheckedOnlyBeforeRelocation) {
    ackw::Image img = ackw::WriteABDA(ackw::SampleEffect());
    EXPECT_EQ(AckVersionCheckABDA(img.chunk()), 1);
    EXPECT_EQ(AckVersionCheckABDA(nullptr), 0);
    SpChunk* solved = nullptr;
    ASSERT_EQ(Solve(img.chunk(), &solved), "");
    // Lowering the version after relocation separates the two checks: solving again still succeeds
    // because the flag is set, while AckVersionCheckABDA looks at the number each time and answers
    // 0.
    img.setWord(16, 2005080901);
    EXPECT_EQ(Solve(img.chunk(), &solved), "");
    EXPECT_EQ(solved, img.chunk()) << "a relocated chunk passes whatever its version";
    EXPECT_EQ(AckVersionCheckABDA(img.chunk()), 0);
    std::memcpy(img.at(0), "ABRS", 4);
    img.setWord(16, 2005080902);
    EXPECT_EQ(AckVersionCheckABDA(img.chunk()), 0);
}

TEST_F(AckDataFormat, UnrelocatedOrForeignChunksAnswerOnlyTheTrunkCount) {
    ackw::Image img = ackw::WriteABDA(ackw::SampleEffect());
    _acdHeader* h = reinterpret_cast<_acdHeader*>(img.chunk());
    // The trunk count is a plain number and can be read before relocation. The trunk pointers and
    // parameters are withheld until the chunk has been solved.
    EXPECT_EQ(AckGetTrunkNum(h), 3u);
    EXPECT_EQ(AckGetTrunkData(h, 0), nullptr);
    EXPECT_EQ(AckGetTrunkParam(h, 0), 0);
    EXPECT_EQ(AckGetTrunkNum(nullptr), 0u);
    EXPECT_EQ(AckGetTrunkData(nullptr, 0), nullptr);
    EXPECT_EQ(AckGetTrunkParam(nullptr, 0), 0);
    SpChunk* solved = nullptr;
    ASSERT_EQ(Solve(img.chunk(), &solved), "");
    std::memcpy(img.at(0), "ABRS", 4);
    EXPECT_EQ(AckGetTrunkNum(h), 0u);
    EXPECT_EQ(AckGetTrunkData(h, 0), nullptr);
    EXPECT_EQ(AckGetTrunkParam(h, 0), 0);

    // A chunk whose size does not hold the header is as good as foreign.
    std::memcpy(img.at(0), "ABDA", 4);
    // The two size words, 8 and 16, add up to 24 bytes, while the POF0 offset word only starts at
    // byte 24. The header therefore cannot fit, and even the trunk count answers 0 although the
    // magic is right again.
    img.setWord(4, 8);
    img.setWord(8, 16);
    EXPECT_EQ(AckGetTrunkNum(h), 0u);
    EXPECT_EQ(AckGetTrunkData(h, 0), nullptr);
    EXPECT_EQ(AckVersionCheckABDA(img.chunk()), 0);
}

// Damage done to the guarded copy of an unrelocated chunk.
struct CorruptCase {
    const char* name;
    void (*damage)(ackw::GuardedCopy& g, const ackw::Image& img);
    // Compared with the end of the log only, which leaves room for lines logged before it.
    const char* lastLine;
};

constexpr const char* kNotFound = "[Doz][Err]Not found POF0.\n";
constexpr const char* kBrokenList = "[Doz][Err]ABDA POF0 list is broken.\n";
constexpr const char* kOutside = "[Doz][Err]ABDA records lie outside the chunk.\n";

// Each entry breaks one rule of an otherwise valid chunk, and the offsets come from the image so
// they follow the layout the writer chose. The branch count 0x40000000 is a special size: with
// 4-byte table entries it comes to exactly 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a
// bounds check done that way would accept it.
const CorruptCase kCorruptCases[] = {
    {"POF0 offset beyond the chunk", [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(24, img.bytes + 64); },
     kNotFound},
    {"POF0 offset on the last two bytes",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(24, img.bytes - 2); }, kNotFound},
    {"offset list beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.pof0 + 8, 0x10000); }, kBrokenList},
    {"list names a field beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) {
         // The distance is counted in 4-byte units: bytes / 4 + 16 lands 64 bytes past the end of
         // the chunk. The value is stored byte-swapped, so on a little-endian host the byte with
         // the two top bits comes first.
         const uint32_t far = (img.bytes / 4 + 16) | 0xC0000000u;
         g.setWord(img.pof0 + 16, 8);
         g.setWord(img.pof0 + 20, __builtin_bswap32(far));
     },
     kBrokenList},
    {"size shorter than the header", [](ackw::GuardedCopy& g, const ackw::Image&) {
         g.setWord(4, 8);
         g.setWord(8, 16);
     },
     "[Doz][Err]ABDA is shorter than its header.\n"},
    {"trunk offset beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(32, img.bytes + 0x100); }, kOutside},
    {"trunk sub-chunk straddling the end",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(32, img.bytes - 8); }, kOutside},
    {"trunk control beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(g.word(32) + 8, img.bytes); }, kOutside},
    {"misaligned trunk", [](ackw::GuardedCopy& g, const ackw::Image&) { g.setWord(32, g.word(32) + 2); }, kOutside},
    {"trunk table running past the end", [](ackw::GuardedCopy& g, const ackw::Image&) { g.setWord(20, 0x20000000); },
     kOutside},
    {"branch table straddling the end",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.trunks[0] + 40, img.bytes - 4); }, kOutside},
    {"branch count beyond its table",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.trunks[0] + 36, 0x40000000); }, kOutside},
    {"chain count without a table",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.branches[1] + 52, 1); }, kOutside},
    {"leaf record straddling the end",
     [](ackw::GuardedCopy& g, const ackw::Image& img) {
         // The word at offset 72 of the branch leads to its leaf table, and the first entry there
         // is what gets changed. A leaf record has fields at least up to offset 184, so one that
         // begins 100 bytes before the end cannot fit although its start is inside.
         g.setWord(g.word(img.branches[0] + 72), img.bytes - 100);
     },
     kOutside},
    {"resource number beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(g.word(img.leaves[0] + 136), img.bytes); },
     kOutside},
    {"momentum parameter beyond the chunk",
     [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.moms[0] + 24, img.bytes + 4); }, kOutside},
    {"flagged relocated while holding offsets",
     [](ackw::GuardedCopy& g, const ackw::Image&) { g.setWord(12, 0x100); }, kOutside},
};

TEST_F(AckDataFormat, CorruptChunksAreRefusedWithoutAccessOutsideThem) {
    for (const CorruptCase& k : kCorruptCases) {
        const ackw::Image img = ackw::WriteABDA(ackw::SampleEffect());
        ackw::GuardedCopy g(img);
        k.damage(g, img);
        // Taken after the damage and compared after the call. The refusal must therefore be
        // settled before any offset is converted, as a half-relocated chunk would differ.
        const std::vector<uint8_t> before = g.bytes();
        SpChunk* solved = g.chunk();
        const std::string log = Solve(g.chunk(), &solved);
        EXPECT_EQ(solved, nullptr) << k.name;
        // The length has to be asserted first: with a shorter log the subtraction below would wrap
        // around and substr would throw.
        ASSERT_GE(log.size(), std::strlen(k.lastLine)) << k.name << ": " << log;
        EXPECT_EQ(log.substr(log.size() - std::strlen(k.lastLine)), k.lastLine) << k.name << ": " << log;
        EXPECT_EQ(g.bytes(), before) << k.name;
    }
}

TEST_F(AckDataFormat, RecordsSharedOverAndOverAreRefusedQuickly) {
    // 64 branch entries lead to one branch, its 64 leaf entries to one leaf,
    // its 64 list entries to one list of 64 records: 16 million paths.
    ackw::Effect e;
    ackw::MomList list;
    list.moms.resize(64);
    ackw::Leaf leaf;
    // The tables are given their full 64 entries here, with empty records in entries 1 to 63. The
    // loop below then redirects those entries to the first record, which the writer itself does
    // not do.
    leaf.momLists.assign(64, ackw::MomList{});
    leaf.momLists[0] = list;
    ackw::Branch branch;
    branch.leaves.assign(64, ackw::Leaf{});
    branch.leaves[0] = leaf;
    ackw::Trunk trunk;
    trunk.branches.assign(64, ackw::Branch{});
    trunk.branches[0] = branch;
    e.trunks = {trunk};
    ackw::Image img = ackw::WriteABDA(e);
    // These are the offsets of the tables themselves, read from the first trunk, branch and leaf.
    // Every entry i at table + 4 * i is then a valid offset inside the chunk.
    const uint32_t branches = img.word(img.trunks[0] + 40);
    const uint32_t leaves = img.word(img.branches[0] + 72);
    const uint32_t lists = img.word(img.leaves[0] + 184);
    for (uint32_t i = 1; i < 64; i++) {
        img.setWord(branches + 4 * i, img.branches[0]);
        img.setWord(leaves + 4 * i, img.leaves[0]);
        img.setWord(lists + 4 * i, img.momLists[0]);
    }
    SpChunk* solved = img.chunk();
    // No single offset is out of range here, yet the answer is the same as for records outside the
    // chunk. Following each path separately would mean 64 * 64 * 64 * 64 = 16,777,216 visits to
    // momentum records.
    EXPECT_EQ(Solve(img.chunk(), &solved), kOutside);
    EXPECT_EQ(solved, nullptr);
}

}  // namespace
