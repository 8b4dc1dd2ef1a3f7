// Settings and queries of a movie handle, read back from the player core.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <functional>

#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_tim.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

// Each test starts with a live 160x112 SFD movie handle in ply. The ASSERT in SetUp makes gtest
// skip the test body when creation fails, so tests use ply without a null check. A typical test
// changes a setting through the movie library and reads it back from ply->sfd, the core handle
// underneath, so it checks the hand-over and not just a value cached in the wrapper.
class MwSet : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // tested here before a handle is created on top of it.
        if (HasFatalFailure())
            return;
        ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD, 160, 112));
        ASSERT_NE(ply, nullptr);
    }
    int32_t Cond(int32_t n)
    {
        // The odd start value shows up in the caller's comparison if the core leaves the output
        // untouched.
        int32_t v = -12345;
        EXPECT_EQ(SFD_GetCond(ply->sfd, n, &v), 0);
        return v;
    }
    MWPLY* ply = nullptr;
};

TEST_F(MwSet, EachSettingReachesItsCoreCondition)
{
    using Set = std::function<void(MWPLY*, int32_t)>;
    // arg goes to the setter, cond is the core condition read afterwards and want is its expected
    // value. The skip settings are inverted on the way: PpicSkip 1 must leave condition 3 at 0,
    // and PpicSkip 0 must leave it at 1. Async is remapped rather than copied: 0 gives 0, 1 gives
    // 2 and 3 gives 1.
    struct Case {
        const char* name;
        Set set;
        int32_t arg, cond, want;
    } cases[] = {
        {"AudioSw", mwPlySetAudioSw, 0, 6, 0},
        {"VideoSw", mwPlySetVideoSw, 0, 5, 0},
        {"PpicSkip on", mwPlySetPpicSkip, 1, 3, 0},
        {"PpicSkip off", mwPlySetPpicSkip, 0, 3, 1},
        {"BpicSkip on", mwPlySetBpicSkip, 1, 4, 0},
        {"BpicSkip off", mwPlySetBpicSkip, 0, 4, 1},
        {"EmptyBpicSkip off", mwPlySetEmptyBpicSkip, 0, 7, 1},
        {"NeverSkip", mwPlySetNeverSkip, 1, 39, 1},
        {"Async off", mwPlySetAsync, 0, 15, 0},
        {"Async type 1", mwPlySetAsync, 1, 15, 2},
        {"Async type 3", mwPlySetAsync, 3, 15, 1},
        {"UpdateTimeAuto", mwPlySetUpdateTimeAuto, 1, 71, 1},
        {"AutoVideoPlayOff", mwPlySetAutoVideoPlayOff, 1, 79, 1},
        {"AutoAudioPlayOff", mwPlySetAutoAudioPlayOff, 1, 80, 1},
        {"FirstBrokenLink", mwPlySetFirstBrokenLink, 1, 73, 1},
        {"SystemEndcodeInvalid", mwPlySetSystemEndcodeInvalid, 1, 56, 1},
        {"VideoEndcodeInvalid", mwPlySetVideoEndcodeInvalid, 1, 57, 1},
        {"AdjustGetFrmTiming", MWSFD_AdjustGetFrmTiming, 3000, 44, 3000},
    };
    // The rows share one handle and run in order, so a row starts from whatever the rows above it
    // have set.
    for (const Case& c : cases) {
        c.set(ply, c.arg);
        EXPECT_EQ(Cond(c.cond), c.want) << c.name;
    }
    EXPECT_TRUE(msgs.list.empty());
}

TEST_F(MwSet, SpeedsAndLimitTimesAreScaledForTheCore)
{
    // A speed becomes a fraction over 1000, rounded to the nearest step: 0.9995 is about 999.5
    // thousandths and must give 1000, where truncation would give 999.
    struct Case {
        float f;
        int32_t want;
    } speeds[] = {{1.5f, 1500}, {0.9995f, 1000}, {1.0f, 1000}, {0.25f, 250}};
    for (const Case& c : speeds) {
        mwPlySetFloatSpeed(ply, c.f);
        EXPECT_EQ(ply->sfd->tim.speed_num, c.want) << c.f;
        EXPECT_EQ(ply->sfd->tim.speed_den, 1000);
    }
    // The wrapper counts in seconds and the core in milliseconds, so 5 is stored as 5000 and read
    // back as 5. The value -1 must come back as -1 and not as a scaled time.
    mwPlySetLimitTime(ply, -1);
    EXPECT_EQ(mwPlyGetLimitTime(ply), -1);
    mwPlySetLimitTime(ply, 5);
    int32_t ms = 0;
    SFD_GetLimitTime(ply->sfd, &ms);
    EXPECT_EQ(ms, 5000);
    EXPECT_EQ(mwPlyGetLimitTime(ply), 5);
}

TEST_F(MwSet, AudioChannelIsMinusOneWhileAudioIsOff)
{
    mwPlySetAudioSw(ply, 1);
    mwPlySetAudioCh(ply, 0);
    EXPECT_EQ(mwPlyGetAudioCh(ply), SFD_GetAudioCh(ply->sfd));
    mwPlySetAudioSw(ply, 0);
    EXPECT_EQ(mwPlyGetAudioCh(ply), -1);
    // A core that refuses the channel (here one that is no longer live).
    SFD_HANDLE live = ply->sfd;
    auto dead = std::make_unique<SFD_OBJ>();
    dead->stat = SFD_STAT_NONE;
    ply->sfd = dead.get();
    mwPlySetAudioCh(ply, 1);
    // The real handle goes back before the scope ends, because dead is freed there and ply would
    // be left pointing at it.
    ply->sfd = live;
    EXPECT_TRUE(msgs.Has("E10911A mwPlySetAudioCh: Invalid ch no."));
}

TEST_F(MwSet, OutputVolumeIsTheCoresUnlessOnlyASoundStreamDiffers)
{
    // The callbacks are plain function pointers, so their lambdas cannot capture; static variables
    // are what they can still reach.
    static int32_t sst_vol = 0;
    static MwsfdSstIf iface{};
    iface.get_outvol = [](void*) { return sst_vol; };
    iface.set_outvol = [](void*, int32_t v) { sst_vol = v; };
    static int core_obj;
    for (MwsfdSstSlot& s : ply->sst) {
        s.iface = &iface;
        s.created = 1;
        s.core = &core_obj;
    }
    // Two cases are covered: core -100 with streams at 0 gives the core's -100, while core 0 with
    // streams at -300 gives the streams' -300. Setting the volume must then write -960 to both
    // sides.
    SFD_SetOutVol(ply->sfd, -100);
    sst_vol = 0;
    EXPECT_EQ(mwPlyGetOutVol(ply), -100);
    SFD_SetOutVol(ply->sfd, 0);
    sst_vol = -300;
    EXPECT_EQ(mwPlyGetOutVol(ply), -300);
    mwPlySetOutVol(ply, -960);
    EXPECT_EQ(SFD_GetOutVol(ply->sfd), -960);
    EXPECT_EQ(sst_vol, -960);
    // Clears the fake interface and the created marks, so the handle does not enter teardown with
    // them.
    memset(ply->sst, 0, sizeof(ply->sst));
}

TEST_F(MwSet, TimerChannelAndNullHandleConditionsAreLibraryWide)
{
    mwPlySetTimerCh(1);
    EXPECT_EQ(mwPlyGetTimerCh(), 1);
    MWSFD_SetFlowLimit(ply, 4096, 8192);
    int32_t limit = 0, size = 0;
    MWSFD_GetFlowLimit(ply, &limit, &size);
    EXPECT_EQ(limit, 4096);
    EXPECT_EQ(size, 8192);
    // Half a second asks for 64 * 2048 / 2 = 65536 bytes, capped at the usable ring size. The 1000
    // seconds further down go far past the ring, so there the cap itself is the expected limit.
    mwPlySetReloadTime(ply, 0.5f);
    MWSFD_GetFlowLimit(ply, &limit, &size);
    EXPECT_EQ(limit, std::min(ply->ring_usable, 64 * 2048 / 2));
    EXPECT_EQ(size, ply->ring_usable);
    mwPlySetReloadTime(ply, 1000.0f);
    MWSFD_GetFlowLimit(ply, &limit, &size);
    EXPECT_EQ(limit, ply->ring_usable);
    MWSFD_SetCond(ply, 54, 777);
    int32_t v = 0;
    MWSFD_GetCond(ply, 54, &v);
    EXPECT_EQ(v, 777);
}

TEST_F(MwSet, InvalidHandlesReportTheirTextAndGiveTheTableValue)
{
    // Results of different types are reduced to int32_t, a handle to whether it is non-null. The
    // setters return nothing, so their lambdas give a constant 0 and only the message check tests
    // them.
    struct Case {
        std::function<int32_t()> call;
        int32_t want;
        const char* msg;
    } cases[] = {
        {[] { return mwPlyGetNumAudioCh(nullptr); }, -1, "E2080801 mwPlyGetNumAudioCh: handle is invalid."},
        {[] { return mwPlyGetNumVideoCh(nullptr); }, -1, "E2080802 mwPlyGetNumVideoCh: handle is invalid."},
        {[] { return mwPlyGetOutVol(nullptr); }, 0, "E1122606 mwPlyGetOutVol: handle is invalid."},
        {[] { return mwPlyGetLimitTime(nullptr); }, 0, "E5090601 mwPlyGetLimitTime: handle is invalid."},
        {[] { return mwPlyGetNumTotalDec(nullptr); }, 0, "E1122620 mwPlyGetNumTotalDec: handle is invalid."},
        {[] { return (int32_t)(mwPlyGetSfdHn(nullptr) != nullptr); }, 0, "E1122640 mwPlyGetSfdHn: handle is invalid."},
        {[] { mwPlySetFloatSpeed(nullptr, 1.0f); return 0; }, 0, "E211051 mwPlySetFloatSpeed: handle is invalid."},
        {[] { mwPlySetBpicSkip(nullptr, 1); return 0; }, 0, "E1122628 mwPlySetBpicSkip mwPlySetPpicSkip: handle is invalid."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.want) << c.msg;
        EXPECT_TRUE(msgs.Has(c.msg)) << c.msg;
    }
    // Filled with non-zero values so that the zeros checked below prove that the call clears all
    // six entries even when it rejects the handle.
    int32_t inf[6] = {1, 2, 3, 4, 5, 6};
    mwPlyGetPlyInf(nullptr, inf);
    EXPECT_TRUE(msgs.Has("E202191 mwPlyGetPlyInf: handle is invalid."));
    for (int32_t v : inf)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(MWSFD_IsEnableHndl(nullptr), 0);
    EXPECT_EQ(MWSFD_IsEnableHndl(ply), 1);
}

}  // namespace
