#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "middleware/kdx/sj.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"
#include "tests/middleware/kdx_test_helpers.h"

// Chunk comparison for the assertions (found by argument lookup).
static bool operator==(const SJ_CHUNK& a, const SJ_CHUNK& b) { return a.data == b.data && a.len == b.len; }
// The cast to void* matters: streaming a char* would print it as text and read on until a zero
// byte, which chunk memory need not hold.
static void PrintTo(const SJ_CHUNK& c, std::ostream* os) { *os << "(" << (void*)c.data << ", " << c.len << ")"; }

namespace {

using Msgs = std::vector<std::string>;

// Records the codes a joint's error function receives.
struct CodeLog {
    std::vector<int32_t> codes;
    // Static, so that it can be registered as a plain function pointer; obj is the CodeLog given
    // at registration. The log has to outlive any call on the joint that may report an error.
    static void fn(void* obj, int32_t code) { static_cast<CodeLog*>(obj)->codes.push_back(code); }
};

// Differs from a zero-length chunk that still points into a buffer: the comparison checks the
// pointer too, so {data, 0} does not equal this.
const SJ_CHUNK kEmpty = {nullptr, 0};

// Starts the three slot tables around a test. Starts are counted, so a test may nest a further
// Init and Finish pair without losing its joints, as the slot table test does.
class SjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SJRBF_Init();
        SJMEM_Init();
        SJUNI_Init();
    }
    void TearDown() override
    {
        // Finishes in the reverse order of the starts in SetUp.
        SJUNI_Finish();
        SJMEM_Finish();
        SJRBF_Finish();
    }
    // Being a member, it is built before SetUp and destroyed after TearDown, so it also covers
    // messages raised while the tables start and finish. Tests that expect several errors clear it
    // between steps.
    KdxErrCapture err;
};

TEST(SjChunk, SplitGivesFirstPartAndRest)
{
    char data[100];
    struct Case {
        int32_t at;
        SJ_CHUNK first, rest;
    };
    // The split point is held to 0..100: 150 acts as 100 and -5 as 0. The two outputs differ when
    // they have no bytes: an empty first part keeps its pointer, while an empty rest becomes the
    // null chunk.
    const Case cases[] = {
        {30, {data, 30}, {data + 30, 70}},
        {0, {data, 0}, {data, 100}},
        {100, {data, 100}, kEmpty},
        {150, {data, 100}, kEmpty},
        {-5, {data, 0}, {data, 100}},
    };
    for (const Case& c : cases) {
        SJ_CHUNK in = {data, 100}, a, b;
        SJ_SplitChunk(&in, c.at, &a, &b);
        EXPECT_EQ(a, c.first) << c.at;
        EXPECT_EQ(b, c.rest) << c.at;
    }
    // Callers split in place, so the input must be read in full before an output is written. If
    // x.len became 30 first, the rest would come out as 30 - 30 = 0 bytes instead of 70.
    SJ_CHUNK x = {data, 100}, rest;
    SJ_SplitChunk(&x, 30, &x, &rest);  // input is the first output
    EXPECT_EQ(x, (SJ_CHUNK{data, 30}));
    EXPECT_EQ(rest, (SJ_CHUNK{data + 30, 70}));
    SJ_CHUNK y = {data, 100}, first;
    SJ_SplitChunk(&y, 40, &first, &y);  // input is the rest output
    EXPECT_EQ(first, (SJ_CHUNK{data, 40}));
    EXPECT_EQ(y, (SJ_CHUNK{data + 40, 60}));
}

TEST(SjTag, MadeTagHoldsSevenNameCharactersAndHexLength)
{
    char buf[48];
    // A non-zero fill shows that the zero bytes checked below, both terminators and the 32 content
    // bytes, were really written by SJ_MakeTag.
    memset(buf, 0x55, sizeof(buf));
    SJ_CHUNK ck = {buf, 48};
    SJ_MakeTag(&ck, "ABCDEFGHIJ");
    // The length field counts content only: 48 - 16 = 32, which is 0x20. The literal is in two
    // pieces because in one piece the digits after \0 would be taken into the octal escape.
    EXPECT_EQ(memcmp(buf, "ABCDEFG\0" "0000020\0", 16), 0);
    for (int i = 16; i < 48; i++)
        EXPECT_EQ(buf[i], 0) << i;
    SJ_CHUNK content;
    SJ_GetTagContent(buf, &content);
    EXPECT_EQ(content, (SJ_CHUNK{buf + 16, 32}));
    // Seven characters are replaced, so the terminator at byte 15 stays. The length read, 0xFA, is
    // 250 and exceeds buf; SJ_GetTagContent has no chunk to check it against, and the test does
    // not touch the content.
    memcpy(buf + 8, "00000Fa", 7);  // both cases of hexadecimal digits read
    SJ_GetTagContent(buf, &content);
    EXPECT_EQ(content.len, 0xFA);
    memcpy(buf + 8, "00000zz", 7);  // other characters read as 0
    SJ_GetTagContent(buf, &content);
    EXPECT_EQ(content.len, 0);
}

TEST(SjTag, SearchStopsAtEndNameAndNeverLeavesTheChunk)
{
    // Tags X (4 bytes), Y (8 bytes) and Z (0 bytes) one after the other.
    char buf[16 * 3 + 12];
    // Offsets follow from a 16-byte header plus content: X fills 0-19, Y 20-43 and Z 44-59, which
    // uses up the 60 bytes of buf exactly.
    SJ_CHUNK x = {buf, 20}, y = {buf + 20, 24}, z = {buf + 44, 16};
    SJ_MakeTag(&x, "X");
    SJ_MakeTag(&y, "Y");
    SJ_MakeTag(&z, "Z");
    memcpy(buf + 36, "yyyyyyyy", 8);
    SJ_CHUNK all = {buf, (int32_t)sizeof(buf)}, content;
    EXPECT_EQ(SJ_SearchTag(&all, "Y", "Z", &content), buf + 20);
    EXPECT_EQ(content, (SJ_CHUNK{buf + 36, 8}));
    // Z is the end name here, so the walk gives up there and the content is blanked. With a null
    // end name, as in the next search, Z itself can be found.
    EXPECT_EQ(SJ_SearchTag(&all, "Q", "Z", &content), nullptr);
    EXPECT_EQ(content, kEmpty);
    EXPECT_EQ(SJ_SearchTag(&all, "Z", nullptr, &content), buf + 44);
    // Z has no content, so its pointer is one past the end of buf yet not null; a tag found empty
    // can thus be told from one not found.
    EXPECT_EQ(content, (SJ_CHUNK{buf + 60, 0}));
    EXPECT_EQ(SJ_SearchTag(&all, "Q", nullptr, &content), nullptr);
    // A chunk cut inside tag Y: its content would run past the chunk.
    SJ_CHUNK cut = {buf, 30};
    // X ends at 20 and Y's header alone would end at 36, beyond the 30 bytes allowed, so Y must
    // not be reported although its name lies inside the cut.
    EXPECT_EQ(SJ_SearchTag(&cut, "Y", nullptr, &content), nullptr);
    EXPECT_EQ(content, kEmpty);
    // This overwrites X's length, the first tag in the walk. 0xfffffff leads far beyond the 60
    // bytes, so the walk has to stop at X and never reaches the intact Y.
    memcpy(buf + 8, "fffffff", 7);  // a corrupt length ends the walk
    EXPECT_EQ(SJ_SearchTag(&all, "Y", nullptr, &content), nullptr);
}

TEST_F(SjTest, KindsHaveTheirIdentifiers)
{
    char a[16], b[16];
    uint8_t work[64];
    SJ_HANDLE r1 = SJRBF_Create(a, 16, 0), r2 = SJRBF_Create(b, 16, 0);
    SJ_HANDLE m = SJMEM_Create(a, 16), u = SJUNI_Create(0, work, sizeof(work));
    // Compares pointers, not bytes: joints of one kind share a single identifier object.
    EXPECT_EQ(r1->vtbl->GetUuid(r1), r2->vtbl->GetUuid(r2));
    const uint8_t rbf[16] = {0x81, 0x9e, 0x9a, 0x3b, 0xbb, 0x0d, 0xd2, 0x11, 0xa6, 0xbf, 0x44, 0x45, 0x53, 0x54, 0, 0};
    const uint8_t mem[16] = {0x41, 0xee, 0x9e, 0xdd, 0x79, 0x16, 0xd2, 0x11, 0x93, 0x6c, 0x00, 0x60, 0x08, 0x94, 0x48, 0xbc};
    const uint8_t uni[16] = {0xa3, 0x4f, 0x53, 0x2e, 0x97, 0xaf, 0xd2, 0x11, 0xa5, 0x27, 0x00, 0x60, 0x08, 0x94, 0x48, 0xbc};
    EXPECT_EQ(memcmp(SJRBF_GetUuid(r1)->bytes, rbf, 16), 0);
    EXPECT_EQ(memcmp(m->vtbl->GetUuid(m)->bytes, mem, 16), 0);
    EXPECT_EQ(memcmp(u->vtbl->GetUuid(u)->bytes, uni, 16), 0);
    EXPECT_EQ(r1->vtbl->reserved[0], nullptr);
    for (SJ_HANDLE h : {r1, r2, m, u})
        h->vtbl->Destroy(h);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SjTest, UnknownLineReachesTheDefaultErrorFunction)
{
    char a[100];
    uint8_t work[64];
    SJ_HANDLE r = SJRBF_Create(a, 100, 0), m = SJMEM_Create(a, 100), u = SJUNI_Create(1, work, 64);
    struct Case {
        SJ_HANDLE h;
        int32_t line;
        const char* msg;
    };
    for (const Case& c : {Case{r, 5, "SJRBF Error"}, Case{m, 5, "SJMEM Error"}, Case{u, 4, "SJUNI Error"}}) {
        err.clear();
        SJ_CHUNK ck = {a, 10};
        int32_t n = 99;
        c.h->vtbl->GetChunk(c.h, c.line, 10, &ck);
        EXPECT_EQ(ck, kEmpty);
        ck = {a, 10};
        c.h->vtbl->PutChunk(c.h, c.line, &ck);
        EXPECT_EQ(ck, kEmpty);
        ck = {a, 10};
        c.h->vtbl->UngetChunk(c.h, c.line, &ck);
        EXPECT_EQ(c.h->vtbl->GetNumData(c.h, c.line), 0);
        EXPECT_EQ(c.h->vtbl->IsGetChunk(c.h, c.line, 10, &n), 0);
        EXPECT_EQ(n, 0);
        // One message for each of the five calls above: get, put, unget, count and query. An extra
        // or a missing report fails the comparison.
        EXPECT_EQ(err.messages(), Msgs(5, c.msg)) << c.msg;
    }
    CodeLog log;
    // From here on the ring reports to the log instead of the default function, with the code
    // alone. A negative line is refused just like one that is too high.
    r->vtbl->EntryErrFunc(r, CodeLog::fn, &log);
    EXPECT_EQ(r->vtbl->GetNumData(r, -1), 0);
    EXPECT_EQ(log.codes, std::vector<int32_t>{-3});
    for (SJ_HANDLE h : {r, m, u})
        h->vtbl->Destroy(h);
}

TEST_F(SjTest, HandleErrorsAreReportedWithTheirCodes)
{
    char a[16];
    SJ_HANDLE r = SJRBF_Create(a, 16, 0), m = SJMEM_Create(a, 16);
    uint8_t work[32];
    SJ_HANDLE u = SJUNI_Create(0, work, 32);
    // The stale handles are kept on purpose, as the calls below must recognise a destroyed joint.
    // No joint may be created in between: it could take over one of these slots and make the old
    // handle valid again.
    SJRBF_Destroy(r);
    SJMEM_Destroy(m);
    SJUNI_Destroy(u);
    SJ_CHUNK ck = kEmpty;
    int32_t n;
    struct Case {
        std::function<void()> call;
        const char* msg;
    };
    // Each function has its own codes, and a null handle is told from an invalid one, as with
    // Destroy's 201 and 202. Functions that return a value must also give 0 or null after
    // reporting.
    const Case cases[] = {
        {[&] { SJRBF_Destroy(nullptr); }, "E2004090201 : NULL pointer is passed."},
        {[&] { SJRBF_Destroy(r); }, "E2004090202 : Specified handle is invalid."},
        {[&] { SJRBF_GetChunk(r, 1, 4, &ck); }, "E2004090212 : Specified handle is invalid."},
        {[&] { SJRBF_PutChunk(nullptr, 1, &ck); }, "E2004090213 : NULL pointer is passed."},
        {[&] { SJRBF_UngetChunk(r, 1, &ck); }, "E2004090216 : Specified handle is invalid."},
        {[&] { EXPECT_EQ(SJRBF_IsGetChunk(r, 1, 4, &n), 0); }, "E2004090218 : Specified handle is invalid."},
        {[&] { EXPECT_EQ(SJRBF_GetBufPtr(nullptr), nullptr); }, "E2004090221 : NULL pointer is passed."},
        {[&] { EXPECT_EQ(SJRBF_GetXtrSize(r), 0); }, "E2004090226 : Specified handle is invalid."},
        {[&] { SJRBF_EntryPutFunc(r, 1, nullptr, nullptr); }, "E2006120702 : Specified handle is invalid."},
        {[&] { SJMEM_Reset(m); }, "E2004090238 : Specified handle is invalid."},
        {[&] { EXPECT_EQ(SJMEM_GetBufSize(nullptr), 0); }, "E2004090251 : NULL pointer is passed."},
        {[&] { SJMEM_UngetChunk(m, 1, &ck); }, "E2004090246 : Specified handle is invalid."},
        {[&] { SJUNI_PutChunk(u, 0, &ck); }, "E2004090274 : Specified handle is invalid."},
        {[&] { EXPECT_EQ(SJUNI_GetNumChainPool(nullptr), 0); }, "E2004090281 : NULL pointer is passed."},
    };
    for (const Case& c : cases) {
        err.clear();
        c.call();
        EXPECT_EQ(err.messages(), Msgs{c.msg});
    }
}

// The walk of a ring of 100 bytes with 20 extra bytes, byte for byte.
TEST_F(SjTest, RingChunkMayRunIntoTheExtraAreaAndIsMirroredToTheStart)
{
    char buf[120];
    for (int i = 0; i < 120; i++)
        buf[i] = (char)(i + 1);
    SJ_HANDLE sj = SJRBF_Create(buf, 100, 20);
    SJ_CHUNK ck, rest;
    SJRBF_GetChunk(sj, 0, 200, &ck);
    // The line holds 100 bytes, so the 20 extra bytes add nothing here although they follow
    // directly in memory.
    EXPECT_EQ(ck, (SJ_CHUNK{buf, 100}));
    SJ_SplitChunk(&ck, 90, &ck, &rest);
    SJRBF_PutChunk(sj, 1, &ck);
    SJRBF_UngetChunk(sj, 0, &rest);
    EXPECT_EQ(SJRBF_GetNumData(sj, 0), 10);
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 90);
    SJRBF_GetChunk(sj, 1, 200, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{buf, 90}));
    SJRBF_PutChunk(sj, 0, &ck);
    // Both positions have now moved on by 90, and the free line holds all 100 bytes again: the 10
    // given back plus the 90 just put.
    EXPECT_EQ(reinterpret_cast<SJRBF_OBJ*>(sj)->pf, 90);
    SJRBF_GetChunk(sj, 0, 200, &ck);
    // From offset 90 there are 10 bytes to the ring's end plus 20 extra, so 30 bytes come in one
    // piece, well below the 100 that are free.
    EXPECT_EQ(ck, (SJ_CHUNK{buf + 90, 30}));
    for (int i = 0; i < 30; i++)
        buf[90 + i] = (char)(200 + i);
    // Taken after the 30 bytes are written and before the put, so that any difference found later
    // is PutChunk's own work.
    char before[120];
    memcpy(before, buf, 120);
    SJRBF_PutChunk(sj, 1, &ck);
    EXPECT_EQ(memcmp(buf, buf + 100, 20), 0);  // offsets 100-119 copied to 0-19
    EXPECT_EQ(memcmp(buf + 20, before + 20, 100), 0);
    // The data line now reads the 30 bytes as one chunk across the ring's end.
    SJRBF_GetChunk(sj, 1, 200, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{buf + 90, 30}));
    // The position wraps at the ring size, not at the end of the extra area: 90 + 30 - 100 = 20,
    // just past the mirrored bytes.
    EXPECT_EQ(reinterpret_cast<SJRBF_OBJ*>(sj)->pd, 20);
    SJRBF_Destroy(sj);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SjTest, DataPutInTheRingStartIsMirroredIntoTheExtraArea)
{
    char buf[120];
    for (int i = 0; i < 120; i++)
        buf[i] = (char)i;
    char before[120];
    memcpy(before, buf, 120);
    SJ_HANDLE sj = SJRBF_Create(buf, 100, 20);
    // Offsets 5-14 lie within the first 20, so their copies belong at 105-114. Without them, a
    // chunk read across the ring's end would find old bytes in the extra area. The put works with
    // no get before it, as the joint does not track who holds a chunk.
    SJ_CHUNK ck = {buf + 5, 10};
    SJRBF_PutChunk(sj, 1, &ck);
    EXPECT_EQ(memcmp(buf + 105, buf + 5, 10), 0);
    EXPECT_EQ(memcmp(buf, before, 105), 0);
    EXPECT_EQ(memcmp(buf + 115, before + 115, 5), 0);
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 10);
    // A chunk outside the buffer is counted but nothing is copied.
    char foreign[8] = {};
    memcpy(before, buf, 120);
    ck = {foreign, 8};
    SJRBF_PutChunk(sj, 1, &ck);
    EXPECT_EQ(memcmp(buf, before, 120), 0);
    SJRBF_Destroy(sj);
}

TEST_F(SjTest, OnlyTheMostRecentlyTakenEndCanBeUngotten)
{
    char buf[100];
    SJ_HANDLE sj = SJRBF_Create(buf, 100, 0);
    CodeLog log;
    SJRBF_EntryErrFunc(sj, CodeLog::fn, &log);
    SJ_CHUNK ck;
    SJRBF_GetChunk(sj, 0, 50, &ck);
    SJRBF_PutChunk(sj, 1, &ck);
    SJRBF_GetChunk(sj, 1, 50, &ck);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 0), 50);
    // The data position is now 50. The chunk "last" covers 30-49 and ends there; "first" covers
    // 0-19 and does not, so it must be refused with count and position unchanged.
    SJ_CHUNK last = {ck.data + 30, 20}, first = {ck.data, 20};
    SJRBF_UngetChunk(sj, 1, &first);
    EXPECT_EQ(log.codes, std::vector<int32_t>{-3});
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 0);
    EXPECT_EQ(reinterpret_cast<SJRBF_OBJ*>(sj)->pd, 50);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 0), 30);  // lowered all the same
    SJRBF_UngetChunk(sj, 1, &last);
    EXPECT_EQ(log.codes.size(), 1u);
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 20);
    EXPECT_EQ(reinterpret_cast<SJRBF_OBJ*>(sj)->pd, 30);
    // Both ungets lowered the taken counter, the refused one too: 50 - 20 - 20 = 10.
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 0), 10);
    // Ungetting more than the parties hold would count bytes twice.
    SJ_CHUNK consumed = {buf, 30};
    SJRBF_PutChunk(sj, 0, &consumed);
    SJ_CHUNK again = {buf + 10, 20};
    // This chunk ends at 30, exactly the data position, so its place alone would allow it. But 80
    // bytes are free and 20 are data, which already makes up the ring's 100; 20 more would give
    // 120.
    SJRBF_UngetChunk(sj, 1, &again);
    EXPECT_EQ(log.codes.size(), 2u);
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 20);
    SJRBF_Destroy(sj);
}

TEST_F(SjTest, ChunkGetsStopAtTheLineCountAndTheExtraEnd)
{
    char buf[64 + 8];
    SJ_HANDLE sj = SJRBF_Create(buf, 64, 8);
    int32_t n = -1;
    EXPECT_EQ(SJRBF_IsGetChunk(sj, 0, 64, &n), 1);
    EXPECT_EQ(n, 64);
    EXPECT_EQ(SJRBF_IsGetChunk(sj, 1, 1, &n), 0);
    EXPECT_EQ(n, 0);
    SJ_CHUNK ck;
    SJRBF_GetChunk(sj, 1, 10, &ck);
    EXPECT_EQ(ck, kEmpty);
    SJRBF_GetChunk(sj, 0, 60, &ck);
    SJRBF_PutChunk(sj, 1, &ck);
    // Passing 60 bytes through both lines brings the free position to 60 with all 64 bytes free
    // again, so the limit met next is contiguity and not the count.
    SJRBF_GetChunk(sj, 1, 60, &ck);
    SJRBF_PutChunk(sj, 0, &ck);
    // Free position 60: at most 4 + 8 contiguous bytes.
    EXPECT_EQ(SJRBF_IsGetChunk(sj, 0, 20, &n), 0);
    EXPECT_EQ(n, 12);
    // IsGetChunk said no to 20 bytes, yet GetChunk still hands out the 12 there are; callers have
    // to look at the length they receive.
    SJRBF_GetChunk(sj, 0, 20, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{buf + 60, 12}));
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 0, 0), 72);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 0, 1), 60);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 1), 60);
    SJRBF_SetFlowCnt(sj, 1, 1, 7);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 1), 7);
    // Reset restores the full free line and clears the counters, including the 7 set by hand, but
    // keeps the buffer and its sizes.
    SJRBF_Reset(sj);
    EXPECT_EQ(SJRBF_GetNumData(sj, 0), 64);
    EXPECT_EQ(SJRBF_GetFlowCnt(sj, 1, 1), 0);
    EXPECT_EQ(SJRBF_GetBufPtr(sj), buf);
    EXPECT_EQ(SJRBF_GetBufSize(sj), 64);
    EXPECT_EQ(SJRBF_GetXtrSize(sj), 8);
    SJRBF_Destroy(sj);
}

TEST_F(SjTest, PutHookMayChangeTheChunk)
{
    char buf[32];
    SJ_HANDLE sj = SJRBF_Create(buf, 32, 0);
    // This first hook is registered with a null object and would crash if it ran. The second
    // registration must therefore replace it, not add to it.
    SJRBF_EntryPutFunc(sj, 1, [](void* obj, SJ_CHUNK* ck) {
        ++*static_cast<int*>(obj);
        ck->len = 4;
    }, nullptr);
    int calls = 0;
    SJRBF_EntryPutFunc(sj, 1, [](void* obj, SJ_CHUNK* ck) {
        ++*static_cast<int*>(obj);
        ck->len = 4;
    }, &calls);
    SJ_CHUNK ck;
    SJRBF_GetChunk(sj, 0, 10, &ck);
    SJRBF_PutChunk(sj, 1, &ck);
    EXPECT_EQ(calls, 1);
    // The hook runs before the bytes are counted: 10 were put, but its length of 4 is what reaches
    // the line.
    EXPECT_EQ(SJRBF_GetNumData(sj, 1), 4);
    SJRBF_EntryPutFunc(sj, 0, nullptr, nullptr);
    EXPECT_EQ(err.messages(), Msgs{"SJRBF Error"});
    SJRBF_Destroy(sj);
}

TEST_F(SjTest, HandleInCallerMemoryNeedsABufferBeforeGets)
{
    alignas(4) unsigned char work[80];
    EXPECT_EQ(SJRBF_CreateHndl(nullptr, 80), nullptr);
    // 75 bytes are refused even at an aligned address, so the size check does not depend on how
    // much alignment would cost.
    EXPECT_EQ(SJRBF_CreateHndl(work, 75), nullptr);
    EXPECT_EQ(err.messages(), (Msgs{"E2005120201 : NULL pointer is passed.", "E2005120202 : Work area size is too short."}));
    err.clear();
    // The handle is placed at the next multiple of 4, which skips 3 of the 76 bytes and leaves 73.
    // The joint lives in work, so that array must outlast it.
    SJ_HANDLE sj = SJRBF_CreateHndl(work + 1, 76);
    ASSERT_EQ((void*)sj, (void*)(work + 4));
    // The chunk starts out non-empty to show that a get without a buffer blanks it rather than
    // leaving old values behind.
    SJ_CHUNK ck = {(char*)work, 3};
    SJRBF_GetChunk(sj, 0, 10, &ck);
    EXPECT_EQ(ck, kEmpty);
    ck = {(char*)work, 3};
    SJRBF_UngetChunk(sj, 0, &ck);
    EXPECT_EQ(err.messages(), (Msgs{"E2004090219 : Illegal buffer size.", "E2004090220 : Illegal buffer size."}));
    err.clear();
    char ring[50];
    SJRBF_SetBuffer(sj, nullptr, 50, 0);
    EXPECT_EQ(err.messages(), Msgs{"E2005120203 : NULL pointer is passed."});
    SJRBF_SetBuffer(sj, ring, 50, 0);
    SJRBF_Reset(sj);  // SetBuffer does not reset: the free count is still 0
    SJRBF_GetChunk(sj, 0, 10, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{ring, 10}));
    SJRBF_Destroy(sj);
}

TEST_F(SjTest, SlotTablesRefuseOneJointTooMany)
{
    char buf[8];
    std::vector<SJ_HANDLE> rings;
    // The joints can share one buffer because no bytes are moved; the test is about slots alone.
    for (int i = 0; i < SJRBF_MAX_OBJ; i++) {
        rings.push_back(SJRBF_Create(buf, 8, 0));
        ASSERT_NE(rings.back(), nullptr) << i;
    }
    EXPECT_EQ(SJRBF_Create(buf, 8, 0), nullptr);
    EXPECT_EQ(SJRBF_GetUse().used, SJRBF_MAX_OBJ);
    SJRBF_Destroy(rings[17]);
    EXPECT_EQ(SJRBF_GetUse().used, SJRBF_MAX_OBJ - 1);
    // With the table full, slot 17 is the one gap, so the new joint must get the same handle. The
    // list thus stays correct and the final loop destroys each joint once.
    EXPECT_EQ(SJRBF_Create(buf, 8, 0), rings[17]);
    std::vector<SJ_HANDLE> mems;
    for (int i = 0; i < SJMEM_MAX_OBJ; i++) {
        mems.push_back(SJMEM_Create(buf, 8));
        ASSERT_NE(mems.back(), nullptr);
    }
    EXPECT_EQ(SJMEM_Create(buf, 8), nullptr);
    EXPECT_EQ(SJMEM_GetUse().used, SJMEM_MAX_OBJ);
    uint8_t work[16];
    std::vector<SJ_HANDLE> units;
    for (int i = 0; i < SJUNI_MAX_OBJ; i++) {
        units.push_back(SJUNI_Create(0, work, 16));
        ASSERT_NE(units.back(), nullptr);
    }
    EXPECT_EQ(SJUNI_Create(0, work, 16), nullptr);
    EXPECT_EQ(SJUNI_GetUse().used, SJUNI_MAX_OBJ);
    EXPECT_TRUE(err.messages().empty());
    // A nested start keeps the joints; the last finish frees every slot.
    SJRBF_Init();
    SJRBF_Finish();
    // The fixture's start still counts, so the Finish above was not the last one; a null result
    // shows that the table is still full.
    EXPECT_EQ(SJRBF_Create(buf, 8, 0), nullptr);
    // The tables are the process's: other tests that started them without
    // finishing keep them started, so every joint made here is destroyed,
    // which the tables' counts of slots in use (the soak run reads them) show.
    for (const std::vector<SJ_HANDLE>* made : {&rings, &mems, &units})
        for (SJ_HANDLE h : *made)
            h->vtbl->Destroy(h);
    EXPECT_EQ(SJRBF_GetUse().used + SJMEM_GetUse().used + SJUNI_GetUse().used, 0);
}

TEST_F(SjTest, MemoryJointHandsOutItsBlockOnce)
{
    std::vector<char> block(1000);
    SJ_HANDLE sj = SJMEM_Create(block.data(), 1000);
    CodeLog log;
    SJMEM_EntryErrFunc(sj, CodeLog::fn, &log);
    SJ_CHUNK ck;
    SJMEM_GetChunk(sj, 1, 400, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{block.data(), 400}));
    SJMEM_GetChunk(sj, 1, 700, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{block.data() + 400, 600}));
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 0);
    EXPECT_EQ(SJMEM_GetNumData(sj, 0), 0);
    SJ_CHUNK none;
    SJMEM_GetChunk(sj, 1, 10, &none);
    EXPECT_EQ(none, kEmpty);
    SJMEM_GetChunk(sj, 0, 10, &none);
    EXPECT_EQ(none, kEmpty);
    // This chunk covers 900-999 and ends at the read offset of 1000, so ungetting it moves the
    // offset back to 900 without an error.
    SJ_CHUNK last = {ck.data + 500, 100};
    SJMEM_UngetChunk(sj, 1, &last);
    EXPECT_TRUE(log.codes.empty());
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 100);
    EXPECT_EQ(reinterpret_cast<SJMEM_OBJ*>(sj)->roff, 900);
    int32_t n;
    EXPECT_EQ(SJMEM_IsGetChunk(sj, 1, 100, &n), 1);
    EXPECT_EQ(SJMEM_IsGetChunk(sj, 1, 101, &n), 0);
    EXPECT_EQ(n, 100);
    // Puts keep nothing; a wrong unget is reported but its counts stay.
    SJMEM_PutChunk(sj, 0, &last);
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 100);
    // Ends at 50 while the read offset is 900, so it is reported. Unlike the ring, which refuses
    // such a chunk, this joint still adds it: 100 + 50 = 150.
    SJ_CHUNK wrong = {block.data(), 50};
    SJMEM_UngetChunk(sj, 1, &wrong);
    EXPECT_EQ(log.codes, std::vector<int32_t>{-3});
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 150);
    SJMEM_UngetChunk(sj, 0, &wrong);
    EXPECT_EQ(log.codes.size(), 2u);
    // The count stops at the block size and the offset at 0, so even a length of 5000 cannot move
    // the joint outside its block.
    SJ_CHUNK huge = {block.data(), 5000};
    SJMEM_UngetChunk(sj, 1, &huge);
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 1000);
    EXPECT_EQ(reinterpret_cast<SJMEM_OBJ*>(sj)->roff, 0);
    SJMEM_Reset(sj);
    EXPECT_EQ(SJMEM_GetNumData(sj, 1), 1000);
    EXPECT_EQ(SJMEM_GetBufPtr(sj), block.data());
    EXPECT_EQ(SJMEM_GetBufSize(sj), 1000);
    SJMEM_Destroy(sj);
}

TEST_F(SjTest, UniversalJointMergesAdjacentChunksOnlyInMergeMode)
{
    alignas(4) uint8_t work[16 * 8];
    char p[200];
    struct Case {
        int32_t mode;
        int32_t nodesAfterPuts;
        SJ_CHUNK got, left;
    };
    // Merged, the two puts form one node of 150 bytes, which a get may cut at 120. Kept separate,
    // a get for 120 returns the head node's 100 and does not go on into the second.
    const Case cases[] = {
        {SJUNI_MODE_MERGE, 1, {p, 120}, {p + 120, 30}},
        {SJUNI_MODE_SEPARATE, 2, {p, 100}, {p + 100, 50}},
    };
    for (const Case& c : cases) {
        SJ_HANDLE sj = SJUNI_Create(c.mode, work, sizeof(work));
        SJ_CHUNK a = {p, 100}, b = {p + 100, 50};
        SJUNI_PutChunk(sj, 1, &a);
        SJUNI_PutChunk(sj, 1, &b);
        EXPECT_EQ(SJUNI_GetNumChunk(sj, 1), c.nodesAfterPuts);
        EXPECT_EQ(SJUNI_GetNumData(sj, 1), 150);
        SJ_CHUNK ck;
        SJUNI_GetChunk(sj, 1, 120, &ck);
        EXPECT_EQ(ck, c.got) << "mode " << c.mode;
        SJUNI_GetChunk(sj, 1, 1000, &ck);
        EXPECT_EQ(ck, c.left) << "mode " << c.mode;
        // All 8 nodes are back: a node returns to the pool once its chunk has been handed out
        // completely.
        EXPECT_EQ(SJUNI_GetNumChainPool(sj), 8);
        SJUNI_Destroy(sj);
    }
    // Without merge mode a head longer than asked stays where it is.
    SJ_HANDLE sj = SJUNI_Create(0, work, sizeof(work));
    SJ_CHUNK a = {p, 100}, ck;
    SJUNI_PutChunk(sj, 2, &a);
    // Not an error, just an empty result. In this mode a caller has to ask for at least the head's
    // full length, which IsGetChunk gives in n, or it will never get past that node.
    SJUNI_GetChunk(sj, 2, 50, &ck);
    EXPECT_EQ(ck, kEmpty);
    int32_t n;
    EXPECT_EQ(SJUNI_IsGetChunk(sj, 2, 50, &n), 0);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(SJUNI_IsGetChunk(sj, 2, 100, &n), 1);
    EXPECT_EQ(SJUNI_IsGetChunk(sj, 3, 1, &n), 0);
    EXPECT_EQ(n, 0);
    SJUNI_Destroy(sj);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SjTest, UniversalUngetReturnsToTheHead)
{
    alignas(4) uint8_t work[64];
    char p[100];
    SJ_HANDLE sj = SJUNI_Create(SJUNI_MODE_MERGE, work, sizeof(work));
    SJ_CHUNK a = {p, 100}, ck;
    SJUNI_PutChunk(sj, 0, &a);
    SJUNI_GetChunk(sj, 0, 40, &ck);
    SJUNI_UngetChunk(sj, 0, &ck);  // merges back in front of (p + 40, 60)
    EXPECT_EQ(SJUNI_GetNumChunk(sj, 0), 1);
    SJUNI_GetChunk(sj, 0, 100, &ck);
    EXPECT_EQ(ck, (SJ_CHUNK{p, 100}));
    SJ_CHUNK x = {p + 50, 10}, y = {p, 10};
    SJUNI_PutChunk(sj, 3, &x);
    SJUNI_UngetChunk(sj, 3, &y);  // not adjacent: a new head node
    EXPECT_EQ(SJUNI_GetNumChunk(sj, 3), 2);
    // Unget puts y in front of the older x, so y comes out first. The get stops at the end of that
    // node although 100 bytes were asked for and x follows.
    SJUNI_GetChunk(sj, 3, 100, &ck);
    EXPECT_EQ(ck, y);
    SJUNI_Reset(sj);
    EXPECT_EQ(SJUNI_GetNumChunk(sj, 3), 0);
    EXPECT_EQ(SJUNI_GetNumChainPool(sj), 4);
    SJUNI_Destroy(sj);
}

TEST_F(SjTest, UniversalPoolOf64BytesHoldsFourChunks)
{
    alignas(4) uint8_t work[64];
    char p[100];
    SJ_HANDLE sj = SJUNI_Create(0, work, sizeof(work));
    CodeLog log;
    SJUNI_EntryErrFunc(sj, CodeLog::fn, &log);
    EXPECT_EQ(SJUNI_GetNumChainPool(sj), 4);
    for (int i = 0; i < 4; i++) {
        SJ_CHUNK ck = {p + 20 * i, 10};
        SJUNI_PutChunk(sj, i % 2, &ck);
    }
    EXPECT_TRUE(log.codes.empty());
    SJ_CHUNK fifth = {p + 90, 5};
    SJUNI_PutChunk(sj, 1, &fifth);
    SJUNI_UngetChunk(sj, 1, &fifth);
    EXPECT_EQ(log.codes, (std::vector<int32_t>{-3, -3}));
    EXPECT_EQ(SJUNI_GetNumData(sj, 1), 20);
    EXPECT_EQ(SJUNI_GetNumChainPool(sj), 0);
    SJUNI_Destroy(sj);
    // An unaligned work area loses its first bytes to alignment.
    sj = SJUNI_Create(0, work + 1, 63);
    EXPECT_EQ(SJUNI_GetNumChainPool(sj), 3);
    SJUNI_Destroy(sj);
}

}  // namespace
