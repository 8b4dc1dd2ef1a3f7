// Players, readers and streams give back every ring joint they take: made,
// started, stopped and destroyed more often than the table has slots, they
// leave the table as they found it (a cabinet runs for days).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/kdx/kixp.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/mwsfdply.h"
#include "tests/middleware/movie_mw_env.h"

// Table use in assertions (found by argument lookup).
static void PrintTo(const SJ_KIND_USE& u, std::ostream* os) { *os << "starts " << u.starts << " joints " << u.used; }

namespace {

class SjTableTest : public mwtest::MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        ASSERT_EQ(KIXP_Init(), 1);
    }
    void TearDown() override
    {
        KIXP_Finish();
        MwEnv::TearDown();
    }
};

TEST_F(SjTableTest, EveryObjectGivesItsJointsBackOverMoreRoundsThanSlots)
{
    const int rounds = SJRBF_MAX_OBJ + 44;
    const std::string tone = hostFile("tone.kdx", kdxtt::Tone(440.0, 40).bytes);
    const std::string junk = hostFile("junk.sfd", std::string(64 * 1024, '\x5a'));
    std::vector<char> kdxtWork((size_t)kdxtt::WorkSize(2, 16));
    std::vector<char> kixpWork(1 << 20);
    MwsfdCrePrm prm[2] = {mwtest::Prm(MWSFD_FTYPE_SFD, 160, 112), mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112)};
    std::vector<char> plyWork((size_t)std::max(mwPlyCalcWorkCprmSfd(&prm[0]), mwPlyCalcWorkCprmSfd(&prm[1])));
    const SJ_KIND_USE start = SJRBF_GetUse();
    for (int i = 0; i < rounds; i++) {
        // A stream player reading a file.
        KDXT_HANDLE k = KDXT_Create(2, kdxtWork.data(), (int32_t)kdxtWork.size());
        ASSERT_NE(k, nullptr) << i;
        KDXT_StartFname(k, tone.c_str());
        for (int p = 0; p < 3; p++) {
            pass();
            lxCiFinishPending();
        }
        KDXT_Stop(k);
        KDXT_Destroy(k);
        // A phrase player.
        KIXP_HANDLE x = KIXP_Create(2, 2, kixpWork.data(), (int32_t)kixpWork.size());
        ASSERT_NE(x, nullptr) << i;
        KIXP_Destroy(x);
        // A movie player of either kind, started on a file and stopped.
        MwsfdCrePrm c = prm[i % 2];
        c.work_area = plyWork.data();
        c.work_area_size = mwPlyCalcWorkCprmSfd(&c);
        MWPLY* ply = mwPlyCreateSfd(&c);
        ASSERT_NE(ply, nullptr) << i;
        mwPlyStartFname(ply, junk.c_str());
        for (int t = 0; t < 3; t++) {
            Tick(ply, false);
            lxCiFinishPending();
        }
        mwPlyStop(ply);
        mwPlyDestroy(ply);
        ASSERT_EQ(SJRBF_GetUse(), start) << "round " << i;
    }
}

}  // namespace
