// Movie library start and finish, reporting, the decode pass and the texts of
// player-core errors.
#include <gtest/gtest.h>

#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

using MwLib = MwEnv;

TEST_F(MwLib, MessagesReachTheCallbackAsGivenAndLongOnesAreCutTo127)
{
    msgs.Clear();
    MWSFSVM_Error("E1122601 mwPlyStartFname: handle is invalid.");
    std::string longer(200, 'x');
    // The first argument is a format string, so text that could hold a percent sign has to go
    // through "%s". Of the 200 characters 127 arrive.
    MWSFSVM_Error("%s", longer.c_str());
    ASSERT_EQ(msgs.list.size(), 2u);
    EXPECT_EQ(msgs.list[0], "E1122601 mwPlyStartFname: handle is invalid.");
    EXPECT_EQ(msgs.list[1], std::string(127, 'x'));
}

TEST_F(MwLib, NullInitRecordIsReported)
{
    mwPlyInitSfdFx(nullptr);
    EXPECT_TRUE(msgs.Has("E1122611 mwPlyInitSfdFx: iprm is NULL."));
    // The count of 1 comes from the fixture's own start. A refused start must not add to it, or
    // one finish too few would follow.
    EXPECT_EQ(MWSFLIB_GetInitCnt(), 1);
}

TEST_F(MwLib, RefreshRateReachesTheCoreInThousandthsAndCondition27AsItsIntegerPart)
{
    // The two values treat the fraction differently: 59.94 Hz is kept as 59940 thousandths, while
    // condition 27 cuts it to 59 where rounding would give 60.
    EXPECT_EQ(SFLIB_libwork.initpara.vsync_mhz, 59940);
    EXPECT_EQ(SFLIB_libwork.dfl_cond[27], 59);
    EXPECT_EQ(SFLIB_libwork.dfl_cond[7], 1);
    EXPECT_EQ(MWSFLIB_GetLibWorkPtr()->display_cycle, 1);
    EXPECT_EQ(MWSFLIB_GetLibWorkPtr()->display_latency, 0);
    EXPECT_EQ(MWSFD_GetUsePicUsr(), 1);
}

TEST_F(MwLib, SecondInitOnlyCountsAndTheLastFinishDestroysRemainingHandles)
{
    MwsfdInitPrm iprm = {60.0f, 0, 0, 0, {0, 0, 0, 0}};
    // The fixture has already started the library, so this raises the count to 2. Two finishes are
    // then needed, and only the one that brings the count to 0 takes the handles down.
    mwPlyInitSfdFx(&iprm);
    EXPECT_EQ(SFLIB_libwork.initpara.vsync_mhz, 59940);  // the first start's rate stays
    MWPLY* a = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    MWPLY* b = Create(mwtest::Prm(MWSFD_FTYPE_MPV, 160, 112));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    mwPlyFinishSfdFx();
    EXPECT_EQ(MWSFLIB_GetInitCnt(), 1);
    EXPECT_EQ(a->used, 1);
    EXPECT_EQ(mwPlyGetStat(a), MWSFD_STAT_STOP);
    mwPlyFinishSfdFx();
    EXPECT_EQ(MWSFLIB_GetInitCnt(), 0);
    // The slots belong to the library's own table, so they can still be read through the old
    // pointers after the last finish.
    EXPECT_EQ(a->used, 0);
    EXPECT_EQ(b->used, 0);
    EXPECT_EQ(a->sfd, nullptr);
    for (int i = 0; i < SFD_MAX_HN; i++)
        EXPECT_EQ(SFLIB_libwork.hn[i], nullptr);
}

static int CountServers(int32_t type, const char* name)
{
    int n = 0;
    // The table may hold empty or unnamed entries, so both pointers are checked before strcmp
    // reads the name.
    for (const SVM_SVRFUNC& f : SVM_GetPointerSvrFuncTable()[type])
        n += f.func != nullptr && f.name != nullptr && strcmp(f.name, name) == 0;
    return n;
}

TEST_F(MwLib, ResetStartsOnceMoreWithTheNewRecordAndDecodingInTheMainServer)
{
    MWPLY* a = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    ASSERT_NE(a, nullptr);
    MwsfdInitPrm iprm = {30.0f, 0, 0, 1, {0, 0, 0, 0}};
    // This second start only raises the count and leaves the old rate in place. The reset that
    // follows must end at a count of 1 regardless, with the old handle gone and the 30 Hz record
    // in force.
    mwPlyInitSfdFx(&iprm);
    mwPlyResetSfdFx(&iprm);
    EXPECT_EQ(MWSFLIB_GetInitCnt(), 1);
    EXPECT_EQ(a->used, 0);
    EXPECT_EQ(SFLIB_libwork.initpara.vsync_mhz, 30000);
    EXPECT_EQ(SFLIB_libwork.dfl_cond[27], 30);
    EXPECT_EQ(CountServers(SVM_SVTYPE_MAIN, "MWSFSVR_MainThrdProc"), 1);
    EXPECT_EQ(CountServers(SVM_SVTYPE_MWIDLE, "MWSFSVR_IdleThrdProc"), 1);
    EXPECT_EQ(CountServers(SVM_SVTYPE_VSYNC, "MWSFSVR_VsyncThrdProc"), 1);
    MWPLY* b = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    ASSERT_NE(b, nullptr);
    // Running the idle server first and finding no served handle shows that decoding has left it.
    // The main server then serves b, so the procedures remain registered in both but only one
    // decodes.
    SVM_ExecSvrFunc(SVM_SVTYPE_MWIDLE);
    EXPECT_EQ(MWSFSVR_GetLastHn(), nullptr);
    SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);
    EXPECT_EQ(MWSFSVR_GetLastHn(), b);
}

// A pass that is already running on another thread makes a second one return
// 0 without serving any handle.
struct Reentry {
    int before_calls = 0;
    // The start value -1 cannot be mistaken for the 0 that the nested call has to return.
    int32_t inner = -1;
    MWPLY* last_inside = nullptr;
    // The callback gets only a number, so it finds its record through this pointer, which has to
    // be set before the callback is installed.
    static inline Reentry* self = nullptr;
    static void Before(int32_t)
    {
        self->before_calls++;
        // The nested call comes from the same thread, while the outer pass is still running. This
        // imitates a second thread without needing one, and also shows that the guard refuses
        // instead of waiting.
        self->inner = mwPlyExecDecServer();
        // Read inside the callback, this is still null, because the outer pass has not yet served
        // a handle and the nested one must not.
        self->last_inside = MWSFSVR_GetLastHn();
    }
};

TEST_F(MwLib, DecodePassWhileAnotherRunsReturnsZeroWithoutTouchingAHandle)
{
    MWPLY* ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    ASSERT_NE(ply, nullptr);
    static const char data[4096] = {};
    mwPlyStartMem(ply, data, sizeof(data));
    Reentry r;
    Reentry::self = &r;
    MWSFD_SetCbDecSvr(&Reentry::Before, 0, nullptr, 0);
    mwPlyExecDecServer();
    // The callback is removed before r goes out of scope, since a later pass would otherwise write
    // through a dangling pointer.
    MWSFD_SetCbDecSvr(nullptr, 0, nullptr, 0);
    EXPECT_EQ(r.before_calls, 1);
    EXPECT_EQ(r.inner, 0);
    EXPECT_EQ(r.last_inside, nullptr);
    // The outer pass carries on normally after the refused one and serves the handle.
    EXPECT_EQ(MWSFSVR_GetLastHn(), ply);
}

TEST_F(MwLib, ProhibitFlagMakesTheDecodePassSkipEveryHandle)
{
    MWPLY* ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    ASSERT_NE(ply, nullptr);
    MWSFD_SetProhibitServer(1);
    mwPlyExecDecServer();
    // No pass has served a handle yet, so a null result shows that the flag held the pass back.
    // Once the flag is cleared, the same call reaches the handle.
    EXPECT_EQ(MWSFSVR_GetLastHn(), nullptr);
    MWSFD_SetProhibitServer(0);
    mwPlyExecDecServer();
    EXPECT_EQ(MWSFSVR_GetLastHn(), ply);
}

TEST_F(MwLib, VsyncProcedureCountsAndAdvancesTheCoreClock)
{
    const uint32_t v0 = MWSFSVR_GetVcnt();
    const int32_t t0 = SFLIB_libwork.clock.vbcount;
    // The procedure runs once through the server table and once by a direct call, and each adds
    // one to both counters, hence the 2 below.
    SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
    EXPECT_EQ(mwPlyExecVsyncServer(), 0);
    EXPECT_EQ(MWSFSVR_GetVcnt(), v0 + 2);
    EXPECT_EQ(SFLIB_libwork.clock.vbcount, t0 + 2);
}

struct SfdErrCase {
    // The code is unsigned because values such as 0xFF000F17 do not fit an int32_t in a braced
    // initialiser. The test casts it when it calls the error function.
    uint32_t code;
    bool sized;  // the first header-ring entry says 720 x 480
    const char* text;
};

// Joins the library environment with one error case, so each code runs as its own test on a
// freshly started library.
class MwLibSfdErr : public MwEnv, public ::testing::WithParamInterface<SfdErrCase> {};

TEST_P(MwLibSfdErr, PlayerCoreErrorsAreReportedWithTheirText)
{
    const SfdErrCase& c = GetParam();
    MWPLY* ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112));
    ASSERT_NE(ply, nullptr);
    // The size in the message comes from the header ring, so the case that expects "720 x 480" has
    // to put it there first.
    if (c.sized) {
        ply->hdr[0].valid = 1;
        ply->hdr[0].width = 720;
        ply->hdr[0].height = 480;
    }
    msgs.Clear();
    MWSFLIB_SfdErrFunc(ply, (int32_t)c.code);
    ASSERT_EQ(msgs.list.size(), 1u);
    // Reported messages are cut to 127 characters, so the expected text is cut the same way. A
    // shorter text stays whole.
    EXPECT_EQ(msgs.list[0], std::string(c.text).substr(0, 127));
    EXPECT_EQ(MWSFD_GetErrMwplyHn(), ply);
}

// The cases cover codes with a text of their own, the data errors with their different prefix, and
// a code without a text, for which only the number is printed.
INSTANTIATE_TEST_SUITE_P(
    Texts, MwLibSfdErr,
    ::testing::Values(
        SfdErrCase{0xFF000F17u, true,
                   "SFD ERROR(FF000F17): 'max_width, max_height' of creation parameter is short. This movie size is "
                   "720 x 480."},
        SfdErrCase{0xFF000F18u, false,
                   "SFD ERROR(FF000F18): 'max_width, max_height' of creation parameter is short. Increase this "
                   "value."},
        SfdErrCase{0xFFFFFFFEu, false, "DATA ERROR(FFFFFFFE)"}, SfdErrCase{0xFFFFFFFDu, false, "DATA ERROR(FFFFFFFD)"},
        SfdErrCase{0xFF00040Cu, false,
                   "SFD ERROR(FF00040C): Read buffer is small. Increase 'max_bps' of creation parameter."},
        SfdErrCase{0xFF000F1Fu, false, "SFD ERROR(FF000F1F): mwPlyRelFrm() was called twice to the same frame ID."},
        SfdErrCase{0xFF000F04u, false,
                   "SFD ERROR(FF000F04): Decode picture error. For example, this library can't decode MPEG-2 "
                   "video."},
        SfdErrCase{0xFF000D01u, false, "SFD ERROR(FF000D01)"}));

TEST_F(MwLib, ErrorRingKeepsFifteenCodesAndThenOverwritesTheLast)
{
    // Codes 1 to 15 fill entries 0 to 14. Each later one goes into entry 15, so 16 to 19 are lost
    // and 20, which is 0x14, remains. The count stays at 15, so this last entry lies just beyond
    // it.
    for (int i = 1; i <= 20; i++)
        MWSFLIB_SfdErrFunc(nullptr, 0xFF000D00 + i);
    int32_t n = 0;
    const int32_t* ring = MWSFLIB_GetSfdErrRing(&n);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(ring[0], (int32_t)0xFF000D01);
    EXPECT_EQ(ring[14], (int32_t)0xFF000D0F);
    EXPECT_EQ(ring[15], (int32_t)0xFF000D14);
}

TEST_F(MwLib, InvalidHandlesAreReportedAndLeftAlone)
{
    // The record claims to be in use but lies on the stack. It must still be refused, so the check
    // cannot rest on the used flag alone and has to compare the address with the library's slots.
    MWPLY bogus;
    memset(&bogus, 0, sizeof(bogus));
    bogus.used = 1;  // not one of the library's slots
    msgs.Clear();
    EXPECT_EQ(mwPlyGetStat(&bogus), 0);
    EXPECT_EQ(MWSFD_GetErrCode(), MWSFD_ERR_INVALID_HN);
    EXPECT_EQ(mwPlyGetSyncMode(nullptr), -1);
    EXPECT_EQ(MWSFSVR_IsSvrBdrHndl(nullptr), 0);
    mwPlyExecSvrHndl(nullptr);
    // Comparing the whole list also fixes the order and shows that each of the four calls reports
    // exactly once.
    EXPECT_EQ(msgs.list, (std::vector<std::string>{"W200401 mwPlyGetStat: handle is invalid",
                                                   "E2010802 mwPlyGetSyncMode: handle is invalid.",
                                                   "E2011101 MWSFSVR_IsSvrBdrHndl: handle is invalid.",
                                                   "E1071901 mwPlyExecSvrHndl: NULL handle."}));
}

}  // namespace
