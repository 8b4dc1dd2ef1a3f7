// Transfer graph: slots and buffers joined from the set-up table, and unit calls.
#include <gtest/gtest.h>

#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

class SfdTrn : public SfdLibTest {};

// N marks a slot without a buffer and NS, one past the last slot number, a buffer without a writer
// or reader.
constexpr int N = SFD_BUF_NONE;
constexpr int NS = SFD_TRSLOT_NUM;

// The expected graph for one set-up table. Slots and buffers describe the same links from both
// ends, so a changed link must be updated in the slot rows and in the writer and reader rows.
struct GraphCase {
    const char* name;
    std::initializer_list<int> slots;
    int in[SFD_TRSLOT_NUM];      // input buffer of each slot
    int out0[SFD_TRSLOT_NUM];    // first output buffer of each slot
    // In order the buffers for video, audio and user data; the first repeats the demultiplexer's
    // entry in out0.
    int demux_out[3];            // outputs of the demultiplexer slot
    int writer[SFD_BUF_NUM];
    int reader[SFD_BUF_NUM];
    int vplay, aplay;
};

// In the case with audio, slot 0 fills buffer 0, slot 1 splits it into 1, 2 and 7, and the
// decoders pass 3 and 4 to the outputs. Without slot 1, slot 0 writes straight into its consumer's
// buffer. Filters add a link: video then runs 1, 3, 5 through slots 2, 4 and 6.
TEST_F(SfdTrn, GraphFollowsTheSetupTable)
{
    const GraphCase cases[] = {
        {"video elementary stream", {0, 2, 6},
         {N, N, 1, N, N, N, 3, N, N}, {1, N, 3, N, N, N, N, N, N}, {N, N, N},
         {NS, 0, NS, 2, NS, NS, NS, NS}, {NS, 2, NS, 6, NS, NS, NS, NS}, 1, 0},
        {"system stream without audio", {0, 1, 2, 6, 8},
         {N, 0, 1, N, N, N, 3, N, 7}, {0, 1, 3, N, N, N, N, N, N}, {1, N, 7},
         {0, 1, NS, 2, NS, NS, NS, 1}, {1, 2, NS, 6, NS, NS, NS, 8}, 1, 0},
        {"system stream with audio", {0, 1, 2, 3, 6, 7, 8},
         {N, 0, 1, 2, N, N, 3, 4, 7}, {0, 1, 3, 4, N, N, N, N, N}, {1, 2, 7},
         {0, 1, 1, 2, 3, NS, NS, 1}, {1, 2, 3, 6, 7, NS, NS, 8}, 1, 1},
        {"filters between decoders and outputs", {0, 1, 2, 3, 4, 5, 6, 7},
         {N, 0, 1, 2, 3, 4, 5, 6, N}, {0, 1, 3, 4, 5, 6, N, N, N}, {1, 2, N},
         {0, 1, 1, 2, 3, 4, 5, NS}, {1, 2, 3, 4, 5, 6, 7, NS}, 1, 1},
        {"audio elementary stream", {0, 3, 7},
         {N, N, N, 2, N, N, N, 4, N}, {2, N, N, 4, N, N, N, N, N}, {N, N, N},
         {NS, NS, 0, NS, 3, NS, NS, NS}, {NS, NS, 3, NS, 7, NS, NS, NS}, 0, 1},
        {"user data only", {0, 8},
         {N, N, N, N, N, N, N, N, 7}, {7, N, N, N, N, N, N, N, N}, {N, N, N},
         {NS, NS, NS, NS, NS, NS, NS, 0}, {NS, NS, NS, NS, NS, NS, NS, 8}, 0, 0},
    };
    for (const GraphCase& c : cases) {
        SFD_HANDLE hn = Create(Slots(c.slots));
        ASSERT_NE(nullptr, hn) << c.name;
        for (int s = 0; s < SFD_TRSLOT_NUM; s++) {
            EXPECT_EQ(c.in[s], hn->tr[s].in_buf) << c.name << " slot " << s;
            EXPECT_EQ(c.out0[s], hn->tr[s].out_buf[0]) << c.name << " slot " << s;
            EXPECT_EQ(-1, hn->tr[s].stm_pos);
        }
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(c.demux_out[k], hn->tr[1].out_buf[k]) << c.name << " output " << k;
        for (int b = 0; b < SFD_BUF_NUM; b++) {
            EXPECT_EQ(c.writer[b], hn->buf[b].writer) << c.name << " buffer " << b;
            EXPECT_EQ(c.reader[b], hn->buf[b].reader) << c.name << " buffer " << b;
        }
        // Video play is on when slot 2 is filled and audio play when slot 3 is, in both the
        // working and the user conditions.
        EXPECT_EQ(c.vplay, hn->cond[SFD_COND_VPLAY]) << c.name;
        EXPECT_EQ(c.vplay, hn->ucond[SFD_COND_VPLAY]) << c.name;
        EXPECT_EQ(c.aplay, hn->cond[SFD_COND_APLAY]) << c.name;
        EXPECT_EQ(c.aplay, hn->ucond[SFD_COND_APLAY]) << c.name;
        SFD_Destroy(hn);
    }
}

// None of the tables has slot 2, 3 or 8, so nothing would consume the input. The refusal comes
// before any unit's create call, and no handle stays in the library's table.
TEST_F(SfdTrn, SetupWithoutConsumingUnitFailsCreation)
{
    for (const Slots& s : {Slots{}, Slots{0, 6, 7}, Slots{4, 5}}) {
        lib_errs_.clear();
        g_calls.clear();
        EXPECT_EQ(nullptr, Create(s));
        EXPECT_EQ((std::vector<uint32_t>{0xFF000302u}), lib_errs_);
        EXPECT_TRUE(CallsOf(SFD_TROP_CREATE).empty());
    }
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(nullptr, SFLIB_libwork.hn[i]);
}

TEST_F(SfdTrn, EmptySlotAnswersZeroWithoutACall)
{
    SFD_HANDLE hn = Create(Slots{0, 3, 7});
    ASSERT_NE(nullptr, hn);
    g_calls.clear();
    // Unit 6 would answer 0x66, so a call made in spite of the empty slot would show in the result
    // as well as in the record.
    g_result[6][SFD_TROP_GETREAD] = 0x66;
    EXPECT_EQ(0, SFTRN_CallTrtTrif(hn, SFD_TRSLOT_VOUT, SFD_TROP_GETREAD, 1, 2));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(0, SFTRN_IsSetup(hn, SFD_TRSLOT_VOUT));
    EXPECT_EQ(0, SFTRN_CallTrtTrif(hn, 9, SFD_TROP_GETREAD, 1, 2));
    EXPECT_EQ(0, SFTRN_CallTrtTrif(hn, -1, SFD_TROP_GETREAD, 1, 2));
    g_result[7][SFD_TROP_PAUSE] = 0x45;
    int32_t kind = 2;
    EXPECT_EQ(0x45, SFTRN_CallTrtTrif(hn, SFD_TRSLOT_AOUT, SFD_TROP_PAUSE, (intptr_t)&kind, 9));
    // The count of one also proves that the calls with slots 9 and -1, both out of range, reached
    // no unit.
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(hn, g_calls[0].hn);
    EXPECT_EQ((intptr_t)&kind, g_calls[0].a);
    EXPECT_EQ(9, g_calls[0].b);
}

// Units run in slot order and empty slots 4 and 5 are passed over. The result 0x33 from slot 3
// keeps 6, 7 and 8 from running; once it is cleared, slot 7 ends the pass and 8 is still not
// called.
TEST_F(SfdTrn, SetupCallStopsAtFirstNonZeroResult)
{
    SFD_HANDLE hn = Create(kFull);
    ASSERT_NE(nullptr, hn);
    g_calls.clear();
    g_result[3][SFD_TROP_EXECSERVER] = 0x33;
    g_result[7][SFD_TROP_EXECSERVER] = 0x77;
    EXPECT_EQ(0x33, SFTRN_CallTrSetup(hn, SFD_TROP_EXECSERVER));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), CallsOf(SFD_TROP_EXECSERVER));
    g_result[3][SFD_TROP_EXECSERVER] = 0;
    g_calls.clear();
    EXPECT_EQ(0x77, SFTRN_CallTrSetup(hn, SFD_TROP_EXECSERVER));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7}), CallsOf(SFD_TROP_EXECSERVER));
}

TEST_F(SfdTrn, EntryListIsCopiedUpToItsFirstNull)
{
    // The null at index 2 ends the list, so the unit behind it must be neither copied nor started.
    const SfdTrIf* list[16] = {&kUnits[2], &kUnits[5], nullptr, &kUnits[7]};
    const SfdTrIf* copy[SFD_TRENTRY_MAX];
    g_calls.clear();
    EXPECT_EQ(0, SFTRN_Init(copy, list));
    EXPECT_EQ((std::vector<int>{2, 5}), CallsOf(SFD_TROP_INIT));
    EXPECT_EQ(&kUnits[5], copy[1]);
    // The copy was not initialised here, so these nulls must come from the init call, which fills
    // the rest of the array.
    for (int i = 2; i < SFD_TRENTRY_MAX; i++)
        EXPECT_EQ(nullptr, copy[i]);
    // Finishing walks the copy, not the caller's list, and visits the units in the same order as
    // the start.
    EXPECT_EQ(0, SFTRN_Finish(copy));
    EXPECT_EQ((std::vector<int>{2, 5}), CallsOf(SFD_TROP_FINISH));
}

}  // namespace
