// Player core library: handle table, dead handles, conditions, errors and information.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <map>

#include "middleware/kdx/sj_rbf.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

class SfdPly : public SfdLibTest {};

// Reads the table directly and needs no running library, so the fixture is not used.
TEST(SfdPlyDefaults, ConditionTableMatchesTheDocumentedDefaults)
{
    // Every index not listed here defaults to 0.
    const std::map<int, int32_t> nonzero = {
        {0, 1},       {1, 1},       {2, 1},          {3, 1},        {4, 1},      {5, 1},      {6, 1},
        {12, 1},      {13, 1},      {15, 1},         {17, 1},       {18, -3},    {19, 1},     {20, -4},
        {21, 1},      {23, 3},      {24, 4096},      {26, 1},       {27, 60},    {28, 1},     {29, -1},
        {30, -1},     {38, 1},      {40, -30000},    {41, -14000},  {42, 8000},  {43, 59940}, {44, 4000},
        {45, 4000},   {46, 41},     {51, 5},         {53, 5},       {54, -1},    {61, 1},     {62, 10},
        {63, 16683},  {64, 200000}, {67, 1},         {68, 66732},   {69, 133464}, {70, 512000}, {71, 1},
        {72, 1},      {75, -1},     {76, -1},        {77, -1},      {79, 1},     {80, 1},     {81, -1},
        {82, -1},     {97, 1515870810},
    };
    // Walks through all indices and not just the listed ones, so a default that is unexpectedly
    // not 0 is found too.
    for (int i = 0; i < SFD_COND_NUM; i++) {
        auto it = nonzero.find(i);
        EXPECT_EQ(it == nonzero.end() ? 0 : it->second, SFPLY_cond_dfl[i]) << "condition " << i;
    }
}

TEST_F(SfdPly, NinthCreateFailsAndLeavesTheEightHandlesUntouched)
{
    SFD_HANDLE hn[8];
    for (int i = 0; i < 8; i++) {
        hn[i] = Create(kFull);
        ASSERT_NE(nullptr, hn[i]) << i;
        // A different value in each handle would show if the failing creation wrote into one that
        // is in use.
        SFD_SetCond(hn[i], 23, 100 + i);
    }
    EXPECT_EQ(nullptr, Create(kFull));
    ASSERT_EQ(1u, lib_errs_.size());
    EXPECT_EQ(0xFF000206u, lib_errs_[0]);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(SFD_STAT_STOP, SFD_GetHnStat(hn[i]));
        int32_t v = 0;
        SFD_GetCond(hn[i], 23, &v);
        EXPECT_EQ(100 + i, v);
        // Handles fill the slots in order of creation, so handle i sits in slot i.
        EXPECT_EQ(hn[i], SFLIB_libwork.hn[i]);
    }
    // A freed slot is used again.
    SFD_Destroy(hn[3]);
    SFD_HANDLE again = Create(kFull);
    EXPECT_NE(nullptr, again);
    // The table was full apart from slot 3, so the new handle can only go there.
    EXPECT_EQ(again, SFLIB_libwork.hn[3]);
}

TEST_F(SfdPly, CreationRefusesMissingBufferAreaAndSmallWork)
{
    SfdCrePara cp = Para(kFull);
    cp.buf = nullptr;
    EXPECT_EQ(nullptr, SFD_Create(&cp, 0));
    // Fresh parameters, so the null buffer of the first attempt does not cause the second refusal
    // as well.
    cp = Para(kFull);
    cp.worksize = 14335;
    EXPECT_EQ(nullptr, SFD_Create(&cp, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000204u, 0xFF000205u}), lib_errs_);
    // A refused creation must not leave an entry behind, or the slot would be lost for later
    // handles.
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(nullptr, SFLIB_libwork.hn[i]);
}

TEST_F(SfdPly, HandleIsBuiltAtA32ByteBoundaryWithRoundedBufferBase)
{
    SfdCrePara cp = Para(kFull);
    // Moves the work area off its boundary and shortens it by the same 4 bytes, so its end stays
    // where it was.
    cp.work = (char*)cp.work + 4;
    cp.worksize -= 4;
    cp.buf += 1;
    SFD_HANDLE hn = SFD_Create(&cp, 0);
    ASSERT_NE(nullptr, hn);
    EXPECT_EQ(0u, (uintptr_t)hn % 32);
    EXPECT_EQ(0u, (uintptr_t)hn->cp.buf % 128);
    // The base is rounded up. Rounding down would also pass the alignment check but would start in
    // front of the caller's area.
    EXPECT_GE(hn->cp.buf, cp.buf);
    EXPECT_EQ(-1, hn->mvinf.nstm_audio);
    EXPECT_EQ(-1, hn->mvinf.nstm_video);
    EXPECT_EQ(-1, hn->mvinf.nstm_private);
    EXPECT_EQ(2147483647, hn->cb.mb[2]);
    EXPECT_EQ(1, hn->exec_req);
}

TEST_F(SfdPly, FailingUnitCreateUndoesEarlierUnitsAndReturnsRingJoints)
{
    // Unit 6 comes after units 0 to 3 in this set, so four units have been created when the
    // failure happens.
    g_result[6][SFD_TROP_CREATE] = 0x1234;
    // Each failed creation would leak two ring joints of the 256 if they were
    // not returned.
    for (int i = 0; i < 140; i++) {
        g_calls.clear();
        ASSERT_EQ(nullptr, Create(kFull)) << i;
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6}), CallsOf(SFD_TROP_CREATE));
        // Undone in reverse order. Unit 6 is not destroyed, as its own creation failed, and units
        // 7 and 8 were not reached.
        EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), CallsOf(SFD_TROP_DESTROY));
    }
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(nullptr, SFLIB_libwork.hn[i]);
    // Cleared, since the result would make every later creation with this unit fail.
    g_result[6][SFD_TROP_CREATE] = 0;
    EXPECT_NE(nullptr, Create(kFull));
}

TEST_F(SfdPly, DestroyCallsEveryUnitAndFreesTheSlot)
{
    SFD_HANDLE hn = Create(kFull);
    ASSERT_NE(nullptr, hn);
    g_calls.clear();
    EXPECT_EQ(0, SFD_Destroy(hn));
    // A normal destruction runs in ascending order, unlike the undoing of a failed creation.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), CallsOf(SFD_TROP_DESTROY));
    EXPECT_EQ(nullptr, SFLIB_libwork.hn[0]);
    EXPECT_EQ(0, SFD_GetHnStat(hn));
    // The status of a destroyed handle reads 0, so only the recorded error tells it apart from a
    // valid answer.
    EXPECT_EQ(0xFF000111u, lib_errs_.back());
}

// One operation with the code it must report on a dead handle. The name appears in failure
// messages and is also looked up to decide whether null is tried.
struct DeadCase {
    const char* name;
    uint32_t code;
    std::function<int32_t(SFD_HANDLE)> call;
};

TEST_F(SfdPly, OperationOnDeadHandleRecordsItsOwnCodeAndCallsTheLibraryCallback)
{
    // Static, so the lambdas below can use these as output targets without capturing them.
    static int32_t v;
    static SfdMvInf mv;
    static SfdPlyInf ply;
    static SfdTmrInf tmr;
    static intptr_t trhn;
    static SfdSupply sup;
    static SfdErrInf ei;
    // The order matters for the last check of the test, which expects the code of the first entry
    // to remain in the library record.
    const std::vector<DeadCase> cases = {
        {"SetErrFn", 0xFF000101u, [](SFD_HANDLE h) { return SFD_SetErrFn(h, nullptr, nullptr); }},
        {"GetErrInf", 0xFF000102u, [](SFD_HANDLE h) { return SFD_GetErrInf(h, &ei); }},
        {"SetCond", 0xFF000112u, [](SFD_HANDLE h) { return SFD_SetCond(h, 5, 0); }},
        {"GetCond", 0xFF000113u, [](SFD_HANDLE h) { return SFD_GetCond(h, 5, &v); }},
        {"GetMvInf", 0xFF000114u, [](SFD_HANDLE h) { return SFD_GetMvInf(h, &mv); }},
        {"GetTrHn", 0xFF000117u, [](SFD_HANDLE h) { return SFD_GetTrHn(h, 3, &trhn); }},
        {"GetPlayFps", 0xFF000118u, [](SFD_HANDLE h) { return SFD_GetPlayFps(h, &v); }},
        {"GetPlyInf", 0xFF000119u, [](SFD_HANDLE h) { return SFD_GetPlyInf(h, &ply); }},
        {"GetTmrInf", 0xFF00011Au, [](SFD_HANDLE h) { return SFD_GetTmrInf(h, &tmr); }},
        {"GetFps", 0xFF00011Bu, [](SFD_HANDLE h) { return SFD_GetFps(h, &v); }},
        {"GetTime", 0xFF000121u, [](SFD_HANDLE h) { return SFD_GetTime(h, &v, &v); }},
        {"OutUsrFrmSync", 0xFF000122u, [](SFD_HANDLE h) { return SFD_OutUsrFrmSync(h); }},
        {"SetUsrTimeFn", 0xFF000123u, [](SFD_HANDLE h) { return SFD_SetUsrTimeFn(h, nullptr, nullptr); }},
        {"SetUsrIsSkipFn", 0xFF000124u, [](SFD_HANDLE h) { return SFD_SetUsrIsSkipFn(h, nullptr); }},
        {"OutDispSync", 0xFF000125u, [](SFD_HANDLE h) { return SFD_OutDispSync(h, 0, 1); }},
        {"IsDrawTime", 0xFF000126u, [](SFD_HANDLE h) { return SFD_IsDrawTime(h, 0, 1, &v); }},
        {"GetTimeAfterSeek", 0xFF000127u, [](SFD_HANDLE h) { return SFD_GetTimeAfterSeek(h, &v, &v); }},
        {"GetNowTime", 0xFF000128u, [](SFD_HANDLE h) { return SFD_GetNowTime(h, &v, &v); }},
        {"SetExtClockFn", 0xFF000129u, [](SFD_HANDLE h) { return SFD_SetExtClockFn(h, nullptr, 0, nullptr); }},
        {"UpdateTime", 0xFF00012Au, [](SFD_HANDLE h) { return SFD_UpdateTime(h); }},
        {"SetCyclicFrameOutput", 0xFF00012Bu, [](SFD_HANDLE h) { return SFD_SetCyclicFrameOutput(h, 1, 2); }},
        {"Destroy", 0xFF000131u, [](SFD_HANDLE h) { return SFD_Destroy(h); }},
        {"SetSupplySj", 0xFF000139u, [](SFD_HANDLE h) { return SFD_SetSupplySj(h, &sup); }},
        {"SetConcatPlay", 0xFF000161u, [](SFD_HANDLE h) { return SFD_SetConcatPlay(h); }},
        {"GetTimePerFile", 0xFF000162u, [](SFD_HANDLE h) { return SFD_GetTimePerFile(h, &v, &v, &v); }},
        {"SetVideoPts", 0xFF000165u, [](SFD_HANDLE h) { return SFD_SetVideoPts(h, &v, 4); }},
    };
    SFD_HANDLE destroyed = Create(kFull);
    ASSERT_NE(nullptr, destroyed);
    ASSERT_EQ(0, SFD_Destroy(destroyed));
    // Operations that accept null for the library are tested on the destroyed handle only.
    const std::vector<std::string> null_means_library = {"SetErrFn", "GetErrInf", "SetCond", "GetCond", "UpdateTime"};
    for (const DeadCase& c : cases) {
        std::vector<SFD_HANDLE> dead = {destroyed};
        // For the listed operations a null handle is valid and addresses the library, so they
        // would report no error.
        if (std::find(null_means_library.begin(), null_means_library.end(), c.name) == null_means_library.end())
            dead.push_back(nullptr);
        for (SFD_HANDLE h : dead) {
            lib_errs_.clear();
            // The code is the return value as well and reaches the callback exactly once.
            EXPECT_EQ((int32_t)c.code, c.call(h)) << c.name;
            EXPECT_EQ((std::vector<uint32_t>{c.code}), lib_errs_) << c.name;
        }
    }
    lib_errs_.clear();
    // Kept out of the table because it returns a status of 0 instead of the error code.
    EXPECT_EQ(0, SFD_GetHnStat(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000111u}), lib_errs_);
    // The first code stays in the library record.
    SfdErrInf lib;
    SFD_GetErrInf(nullptr, &lib);
    // The callback list was cleared for each case, but the record keeps the first error ever set:
    // that of SetErrFn, the first entry.
    EXPECT_EQ((int32_t)0xFF000101u, lib.code);
}

TEST_F(SfdPly, SetCondWithoutHandleReachesLiveAndLaterHandlesButNotUserConditions)
{
    SFD_HANDLE a = Create(kFull);
    SFD_HANDLE b = Create(kFull);
    // Gives b a value of its own, to show that the call without a handle replaces the working
    // condition but not the user's.
    ASSERT_EQ(0, SFD_SetCond(b, 23, 7));
    ASSERT_EQ(0, SFD_SetCond(nullptr, 23, 9));
    SFD_HANDLE c = Create(kFull);
    for (SFD_HANDLE h : {a, b, c}) {
        int32_t v = 0;
        SFD_GetCond(h, 23, &v);
        EXPECT_EQ(9, v);
    }
    // Handle a keeps the default of 3 it was created with, and b keeps its own 7. Only c, created
    // after the change, takes 9 as its user condition.
    EXPECT_EQ(3, a->ucond[23]);
    EXPECT_EQ(7, b->ucond[23]);
    EXPECT_EQ(9, c->ucond[23]);
    int32_t dfl = 0;
    SFD_GetCond(nullptr, 23, &dfl);
    EXPECT_EQ(9, dfl);
}

TEST_F(SfdPly, PlayConditionCannotBeSwitchedOnWithoutItsDecoder)
{
    // A set of units without an audio decoder, so audio play is already off after creation.
    SFD_HANDLE hn = Create(Slots{0, 1, 2, 6, 8});
    ASSERT_NE(nullptr, hn);
    ASSERT_EQ(0, hn->cond[SFD_COND_APLAY]);
    // The request returns 0 although nothing changes, so a caller has to read the condition back
    // to know the outcome.
    EXPECT_EQ(0, SFD_SetCond(hn, SFD_COND_APLAY, 1));
    EXPECT_EQ(0, hn->cond[SFD_COND_APLAY]);
    EXPECT_EQ(0, hn->ucond[SFD_COND_APLAY]);
    EXPECT_EQ(0, SFSET_SetCond(hn, SFD_COND_APLAY, 1));
    // Video can be switched off and on again: its decoder is there.
    EXPECT_EQ(0, SFD_SetCond(hn, SFD_COND_VPLAY, 0));
    EXPECT_EQ(0, hn->ucond[SFD_COND_VPLAY]);
    EXPECT_EQ(0, SFD_SetCond(hn, SFD_COND_VPLAY, 1));
    EXPECT_EQ(1, hn->cond[SFD_COND_VPLAY]);
    EXPECT_EQ(1, hn->ucond[SFD_COND_VPLAY]);
    // The library default for later handles is still set.
    EXPECT_EQ(0, SFD_SetCond(nullptr, SFD_COND_APLAY, 1));
    // The default changes for handles created later, while the live handle without the decoder
    // stays at 0.
    EXPECT_EQ(0, hn->cond[SFD_COND_APLAY]);
    EXPECT_EQ(1, SFLIB_libwork.dfl_cond[SFD_COND_APLAY]);
}

TEST_F(SfdPly, FirstErrorOfHandleStaysWhileEveryErrorReachesTheCallback)
{
    SFD_HANDLE hn = Create(kFull);
    ASSERT_NE(nullptr, hn);
    std::vector<uint32_t> errs;
    SFD_SetErrFn(hn, ErrRecorder, &errs);
    // A status other than 0 is needed here, because an error is shown by negating it.
    hn->stat = SFD_STAT_PLAYING;
    EXPECT_EQ((int32_t)0xFF000F01u, SFLIB_SetErr(hn, (int32_t)0xFF000F01u));
    EXPECT_EQ(-SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    EXPECT_EQ((int32_t)0xFF000D03u, SFLIB_SetErr(hn, (int32_t)0xFF000D03u));
    // Code 0 is no error: it is passed through and does not reach the callback.
    EXPECT_EQ(0, SFLIB_SetErr(hn, 0));
    // The second error must not negate the status again, which would make the handle look healthy.
    EXPECT_EQ(-SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000F01u, 0xFF000D03u}), errs);
    SfdErrInf ei;
    SFD_GetErrInf(hn, &ei);
    EXPECT_EQ((int32_t)0xFF000F01u, ei.code);
    // Errors on a live handle go to its own callback and not to that of the library.
    EXPECT_TRUE(lib_errs_.empty());
}

TEST_F(SfdPly, PictureCountsCallTheirCallbacksWithPlayerInformation)
{
    SFD_HANDLE hn = Create(kFull);
    // The callbacks capture nothing and find this record through the object pointer registered
    // with them.
    struct Seen {
        std::vector<std::pair<intptr_t, int32_t>> dec, skip;
    } seen;
    SFD_SetDecFn(
        hn, [](void* o, intptr_t arg, const SfdPlyInf* p) { ((Seen*)o)->dec.push_back({arg, p->ndec}); }, &seen);
    SFD_SetSkipFn(
        hn, [](void* o, intptr_t arg, const SfdPlyInf* p) { ((Seen*)o)->skip.push_back({arg, p->nskip}); }, &seen);
    SFPLY_AddDecPic(hn, 1, 11);
    SFPLY_AddDecPic(hn, 2, 12);
    SFPLY_AddSkipPic(hn, 1, 13);
    // Counts are updated before the callback runs: adding 1 and then 2 shows 1 and then 3. The
    // third argument of the call is handed through unchanged.
    EXPECT_EQ((std::vector<std::pair<intptr_t, int32_t>>{{11, 1}, {12, 3}}), seen.dec);
    EXPECT_EQ((std::vector<std::pair<intptr_t, int32_t>>{{13, 1}}), seen.skip);
    SfdPlyInf ply;
    SFD_GetPlyInf(hn, &ply);
    EXPECT_EQ(3, ply.ndec);
    EXPECT_EQ(1, ply.nskip);
}

TEST_F(SfdPly, TimerInformationCombinesDecodeSumsAndMeasuresTheRateWhilePlaying)
{
    SFD_HANDLE hn = Create(kFull);
    // Sums 0, 1 and 3 are folded into entry 0 of the result: 50 + 10 + 90 + 30 = 180 from four
    // samples, with 10 as the minimum and 90 as the maximum. Sum 4 is reported separately, so its
    // 1000 must not appear there.
    SFTMR_AddTsum(&hn->tmr.tsum[0], 50);
    SFTMR_AddTsum(&hn->tmr.tsum[1], 10);
    SFTMR_AddTsum(&hn->tmr.tsum[3], 90);
    SFTMR_AddTsum(&hn->tmr.tsum[3], 30);
    SFTMR_AddTsum(&hn->tmr.tsum[4], 1000);
    // Without the utility timer the measurement runs on the vertical-blank count.
    UTY_SetTmrUnit(1, 0);
    Play(hn);
    // Starts the measurement at 0, so the 60 blanks below are the whole measured time.
    hn->tmr.tmr_first = 0;
    hn->plyinf.nout = 30;
    for (int i = 0; i < 60; i++)
        SFD_VbIn();
    SfdTmrInf ti;
    ASSERT_EQ(0, SFD_GetTmrInf(hn, &ti));
    EXPECT_EQ(180u, ti.tsum[0].total_lo);
    EXPECT_EQ(10u, ti.tsum[0].min_lo);
    EXPECT_EQ(90u, ti.tsum[0].max_lo);
    EXPECT_EQ(4, ti.tsum[0].count);
    EXPECT_EQ(1, ti.tsum[4].count);
    EXPECT_EQ(6000, ti.tmr_measure);
    EXPECT_EQ(5994, ti.tmr_unit);
    EXPECT_EQ(30, ti.nout_measure);
    // Sixty blanks give 6000 units at 5994 units a second, about 1.001 seconds. Thirty frames in
    // that time make 29.97 frames a second.
    EXPECT_NEAR(29.97, ti.fps, 0.001);
}

TEST_F(SfdPly, ServerStatusIsBusyBeforeEndedBeforeIdle)
{
    EXPECT_EQ(0, SFD_GetSvrStat());
    SFD_HANDLE a = Create(kFull);
    SFD_HANDLE b = Create(kFull);
    EXPECT_EQ(1, SFD_GetSvrStat());
    a->stat = SFD_STAT_PLAYEND;
    // One handle has ended, but b is still live, and a busy handle outweighs an ended one.
    EXPECT_EQ(1, SFD_GetSvrStat());
    // A negated status marks a handle in error, which no longer counts as busy. That leaves a,
    // which has ended.
    b->stat = -SFD_STAT_PLAYING;
    EXPECT_EQ(2, SFD_GetSvrStat());
    EXPECT_EQ(2, SFLIB_libwork.svrstat);
}

TEST_F(SfdPly, TransferHandleIsTheFirstWordOfTheUnitRecord)
{
    SFD_HANDLE hn = Create(kFull);
    // The second word differs from 0, so reading more than the first 32 bits would change the
    // result.
    int32_t rec[2] = {0x5555, 7};
    hn->tr[3].work = rec;
    intptr_t out = -1;
    EXPECT_EQ(0, SFD_GetTrHn(hn, 3, &out));
    EXPECT_EQ(0x5555, out);
    EXPECT_EQ(0, SFD_GetTrHn(hn, 2, &out));
    // The test gave unit 2 no record, and the earlier 0x5555 must be overwritten with 0.
    EXPECT_EQ(0, out);
}

TEST_F(SfdPly, SfdHeaderIsGivenOnlyOnceProcessed)
{
    SFD_HANDLE hn = Create(kFull);
    // Values that are no valid answer, so the null and the 0 below must have been written by the
    // call.
    const char* data = (const char*)1;
    int32_t len = -1;
    SFD_GetSfdHeader(hn, &data, &len);
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, len);
    hn->fhd.processed = 1;
    hn->fhd.hdr_len = 2048;
    SFD_GetSfdHeader(hn, &data, &len);
    // The address is the one held in the handle and not that of a copy.
    EXPECT_EQ(hn->fhd.hdr, data);
    EXPECT_EQ(2048, len);
}

TEST_F(SfdPly, VersionCheckComparesTheHandleSizeOnly)
{
    EXPECT_EQ(1, SFD_IsVersionCompatible("2.054", (int32_t)sizeof(SFD_OBJ)));
    // A different version text with the right size is accepted, while the right text with a size 4
    // bytes smaller is refused.
    EXPECT_EQ(1, SFD_IsVersionCompatible("9.999", (int32_t)sizeof(SFD_OBJ)));
    EXPECT_EQ(0, SFD_IsVersionCompatible("2.054", (int32_t)sizeof(SFD_OBJ) - 4));
    EXPECT_STREQ("\nKEL SFD/VARENHOLT2.6 Ver.2.054 Build:Apr  9 2008 16:15:49\n", SFD_GetVersionStr());
}

TEST_F(SfdPly, LibraryCallsUnitInitAndFinishInEntryOrder)
{
    g_calls.clear();
    ASSERT_EQ(0, SFD_Finish());
    // All nine entries are finished, including units 4 and 5, which the full set of slots does not
    // use.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), CallsOf(SFD_TROP_FINISH));
    g_calls.clear();
    g_result[4][SFD_TROP_INIT] = 0x77;
    SfdInitPara para = {entry_, 60000};
    // The code of the failing unit is returned unchanged, and the units after it are not started.
    EXPECT_EQ(0x77, SFD_Init(&para));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), CallsOf(SFD_TROP_INIT));
    g_result[4][SFD_TROP_INIT] = 0;
    // The failed start has started the ring joints and the timer and stopped
    // there; finishing it gives those starts back.
    SFD_Finish();
    // Starts the library again, so the test leaves it running as it found it.
    StartLib(59940);
}

TEST_F(SfdPly, FinishDestroysLiveHandles)
{
    // The handles are not kept: the library has to find them through its own table.
    Create(kFull);
    Create(Slots{0, 2, 6});
    g_calls.clear();
    ASSERT_EQ(0, SFD_Finish());
    // Handles go in slot order, each with its units in ascending order: seven calls for the first
    // and three for the second.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8, 0, 2, 6}), CallsOf(SFD_TROP_DESTROY));
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(nullptr, SFLIB_libwork.hn[i]);
    StartLib(59940);
}

TEST_F(SfdPly, BlanksOnAnotherThreadWhileHandlesComeAndGo)
{
    // Shared with the blanking thread, hence atomic: stop ends its loop and blanks shows that it
    // is making progress.
    std::atomic<bool> stop{false};
    std::atomic<int> blanks{0};
    std::thread vb([&] {
        while (!stop) {
            SFD_VbIn();
            blanks++;
        }
    });
    for (int i = 0; i < 60; i++) {
        // Each round starts once the blanking thread has run since the last:
        // natively 60 rounds can otherwise end before it first runs.
        const int seen = blanks.load();
        const ::testing::AssertionResult ran =
            testwait::Until([&] { return blanks.load() != seen; }, "the blanking thread to run");
        if (!ran) {
            ADD_FAILURE() << ran.message() << " (round " << i << ")";
            // Leaves the loop instead of the test, so the thread is still stopped and joined
            // below.
            break;
        }
        SFD_HANDLE a = Create(kFull);
        SFD_HANDLE b = Create(Slots{0, 2, 6});
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        // Play changes the handle while the other thread may be going through the live handles, so
        // it is done under the library's lock.
        SFLIB_LockCs();
        Play(a);
        SFLIB_UnlockCs();
        // Off in even rounds and on in odd ones, and set without a handle, so it reaches the live
        // handles while blanks come in.
        SFD_SetCond(nullptr, SFD_COND_UPDATE_VB, i % 2);
        EXPECT_EQ(0, SFD_Destroy(b));
        EXPECT_EQ(0, SFD_Destroy(a));
        // The handles live inside these work areas, so they may be cleared only after both are
        // destroyed. Clearing every round keeps the memory from piling up.
        works_.clear();
        areas_.clear();
    }
    stop = true;
    // The slot table is checked only after the other thread has ended.
    vb.join();
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(nullptr, SFLIB_libwork.hn[i]);
}

}  // namespace
