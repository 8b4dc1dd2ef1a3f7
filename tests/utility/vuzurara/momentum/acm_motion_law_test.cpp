/*
 * Checks the angle arithmetic on plain numbers, then runs rotation and scale modules on a leaf and
 * compares the matrix of each step with one built directly. The leaf cases load the module records
 * first and make the leaf afterwards, because the leaf gets its modules from what is loaded. The
 * remaining cases cover registration, a full heap and a missing parameter record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/utility/vuzurara/momentum/acm_transform_fixture.h"
#include "utility/vuzurara/momentum/acm_rotate_basic.h"

namespace {

using namespace acmrs;
using AcmMotionLaw = AcmTransformTest;

TEST(AcmAngles, TruncateTowardZeroWrapBeyondIntAndGiveZeroForNaN)
{
    struct Case {
        float v;
        int32_t want;
    };
    // Values outside the int range keep their low 32 bits: 4294967808 is 2^32 + 512 and gives 512,
    // and 3221225472 less 2^32 is -1073741824. NaN and infinity have no such remainder and give 0.
    const Case cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {2147483648.0f, std::numeric_limits<int32_t>::min()},
        {4294967808.0f, 512},
        {3221225472.0f, -1073741824},
        {-3221225472.0f, 1073741824},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcmTruncate(c.v), c.want) << c.v;
    // A full turn is 65535, not 65536, so 90 degrees come to 16383.75 and are cut to 16383; -90 is
    // cut toward zero as well.
    EXPECT_EQ(AcmDegreeToAngle(90), 16383);
    EXPECT_EQ(AcmDegreeToAngle(-90), -16383);
    EXPECT_EQ(AcmDegreeToAngle(360), 65535);
}

TEST(AcmAngles, AngleAdditionsWrapModuloTwoToThe32)
{
    SpRotation r;
    // x starts at the largest int so that adding 1 must wrap to the smallest one, while y and z
    // show ordinary sums.
    r.Set(std::numeric_limits<int32_t>::max(), 0, -5);
    AcmAddAngles(&r, 1, -7, 10);
    EXPECT_EQ(r.x, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.y, -7);
    EXPECT_EQ(r.z, 5);
}

TEST_F(AcmMotionLaw, AfterTheWindowOnlyKeepWorkingWithKeepAffectionKeepsTheValue)
{
    struct Case {
        uint32_t flags;
        bool applied;    // after the window
        bool applyBit;
    };
    const Case cases[] = {
        {ACK_MOMREC_KEEP_WORKING | ACK_MOMREC_KEEP_AFFECTION, true, true},
        {ACK_MOMREC_KEEP_WORKING, false, false},
        {0, false, true},  // neither ExecCallingAfter nor Exec runs
    };
    for (uint32_t id : {20u, 40u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " flags " + std::to_string(c.flags));
            Module m{id, Floats({2, 4, 8})};
            m.flags = c.flags;
            m.start = 1;
            m.end = 2;
            LoadModules({m});
            _ackLeaf* l = MakeLeaf();
            // The two ids share one set of cases, so the matrix expected inside the window depends
            // on the id: a rotation in degrees for 20, a scale for 40.
            const SpMatrix on = id == 20 ? Rotated(Deg(2), Deg(4), Deg(8)) : Scaled(2, 4, 8);
            // With start 1 and end 2 the first step falls before the window and the next two
            // inside it, so both bounds count as inside.
            EXPECT_TRUE(SameMatrix(Step(l), Base())) << "before the window";
            EXPECT_TRUE(SameMatrix(Step(l), on));
            EXPECT_TRUE(SameMatrix(Step(l), on));
            for (int n = 0; n < 3; n++)
                EXPECT_TRUE(SameMatrix(Step(l), c.applied ? on : Base())) << "after the window " << n;
            // The bit alone does not tell whether the matrix is changed: with flags 0 it stays set
            // after the window although the leaf is back at its base matrix.
            EXPECT_EQ((l->ModuleAt(0)->flags & ACM_FLAG_APPLY) != 0, c.applyBit);
        }
    }
}

TEST_F(AcmMotionLaw, CounterKindsAboveThreeReadTheWindowClock)
{
    Param p = Floats({1, 1, 1});
    p.words.push_back(7);
    Module m{41, p};
    m.start = 2;
    LoadModules({m});
    _ackLeaf* l = MakeLeaf();
    _ackMomBase* mod = l->ModuleAt(0);
    branch_.branchTime = 9;
    // The expected 7 is the branch time 9 less the window start 2, and only happens to equal the
    // kind passed in. Kind 1 reads the branch time itself, 9.
    EXPECT_FLOAT_EQ(AcmCounter(mod, 7), mod->GetGTCounter(ACK_GT_WINDOW));
    EXPECT_FLOAT_EQ(AcmCounter(mod, 7), 7.0f);
    EXPECT_FLOAT_EQ(AcmCounter(mod, 1), 9.0f);
}

TEST_F(AcmMotionLaw, RegistrationPassRegistersBothFamiliesWithTheirIdsAndTags)
{
    AckMomServer server;
    EXPECT_GE(AcmRegisterGameModules(&server), 23);
    // Entry i belongs to ids[i], that is ids 20 to 31 followed by 40 to 50, so a new id needs its
    // tag at the same position.
    const char* tags[] = {"MRNO", "MRAD", "MRAX", "RRNO", "RRAD", "RRAX", "MRSI", "RRSI", "MRGO", "MRGO",
                          "MSAG", "MRER", "MSNO", "MSAD", "MSAX", "SRNO", "SRAD", "SRAX", "MSSI", "SRSI",
                          "MSGO", "MSGO", "MSAG"};
    std::vector<Module> modules;
    std::vector<uint32_t> ids;
    for (uint32_t id = 20; id <= 31; id++)
        ids.push_back(id);
    for (uint32_t id = 40; id <= 50; id++)
        ids.push_back(id);
    for (uint32_t id : ids) {
        EXPECT_NE(server._GetMomentumSetup(id), nullptr) << id;
        // The zeroed words give each module a parameter record to read; with an empty one a module
        // can be switched off, as the last test here shows.
        modules.push_back({id, Param{std::vector<uint32_t>(20, 0), {}}});
    }
    // 32 and 39 border the two id ranges from inside the gap and must stay unregistered.
    EXPECT_EQ(server._GetMomentumSetup(32), nullptr);
    EXPECT_EQ(server._GetMomentumSetup(39), nullptr);
    LoadModules(modules);
    // The leaf has to find its modules through this server, so it is set before the leaf is made.
    trunk_.momServer = &server;
    _ackLeaf* l = MakeLeaf();
    ASSERT_FALSE(l->InError());
    for (unsigned i = 0; i < ids.size(); i++)
        EXPECT_EQ(std::string(l->ModuleAt(i)->GetTag(), 4), tags[i]) << ids[i];
}

TEST_F(AcmMotionLaw, SetUpReturnsNullWhenTheKitHeapIsFull)
{
    LoadModules({{20, Floats({1, 1, 1})}});
    _ackLeaf* l = MakeLeaf();
    std::vector<void*> blocks;
    // Sizes go down so that the smaller blocks fill the gaps the larger ones leave. The leaf is
    // made beforehand, while there is still room for it.
    for (unsigned size : {4096u, 256u, 16u})
        while (void* b = SpkHeapAlloc(size, 0))
            blocks.push_back(b);
    EXPECT_EQ(_acmRotateNormal::SetUp(&trunk_, &branch_, &l->status), nullptr);
    for (void* b : blocks)
        SpkHeapFree(b, 0);
    // The same call succeeds once the blocks are freed, which ties the null result to the full
    // heap. This module belongs to no leaf, so the test deletes it.
    _ackMomBase* m = _acmRotateNormal::SetUp(&trunk_, &branch_, &l->status);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->GetTag(), 4), "MRNO");
    delete m;
}

TEST_F(AcmMotionLaw, ModuleWithoutItsParameterRecordIsOffAndTheLeafRunsOn)
{
    LoadModules({{21, Param{}}, {40, Floats({2, 2, 2})}});
    testing::internal::CaptureStderr();
    _ackLeaf* l = MakeLeaf();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Doz][Err]Momentum 21: no 16-byte parameter record.\n"),
              std::string::npos)
        << err;
    ASSERT_FALSE(l->InError());
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    // Only the scale of module 40 shows up, so the module that is off adds nothing and does not
    // stop the one after it.
    for (int n = 0; n < 2; n++)
        EXPECT_TRUE(SameMatrix(Step(l), Scaled(2, 2, 2)));
}

}  // namespace
