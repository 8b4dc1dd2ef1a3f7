// The full module table of the effect engine: after the start-up registration
// pass every id answers its own factory, whose module carries the table's tag;
// the pass's repeated ids are refused; the game's own ids and ids outside the
// table have no factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_screen_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmsc {
namespace {

struct Row {
    unsigned id;
    const char* tag;
};

// Ids are unique here, since the row count is compared with the number of accepted registrations.
// Tags are not: 8 and 11 both carry MTGO, so a tag alone cannot tell which factory answered.
const Row kTable[] = {
    {0, "MTNO"},   {1, "MTAD"},   {2, "MTAX"},   {3, "TRNO"},   {4, "TRAD"},   {5, "TRAX"},   {6, "MTSI"},
    {7, "TRSI"},   {8, "MTGO"},   {9, "MTSP"},   {10, "MTAG"},  {11, "MTGO"},  {20, "MRNO"},  {21, "MRAD"},
    {22, "MRAX"},  {23, "RRNO"},  {24, "RRAD"},  {25, "RRAX"},  {26, "MRSI"},  {27, "RRSI"},  {28, "MRGO"},
    {29, "MRGO"},  {30, "MSAG"},  {31, "MRER"},  {40, "MSNO"},  {41, "MSAD"},  {42, "MSAX"},  {43, "SRNO"},
    {44, "SRAD"},  {45, "SRAX"},  {46, "MSSI"},  {47, "SRSI"},  {48, "MSGO"},  {49, "MSGO"},  {50, "MSAG"},
    {60, "MPFS"},  {61, "MPLS"},  {62, "MPSL"},  {63, "MPPS"},  {101, "MPBE"}, {102, "MPBE"}, {103, "MPBP"},
    {105, "MPBT"}, {106, "MPBN"}, {120, "MBBT"}, {122, "MBBT"}, {150, "MTCM"}, {200, "MMCN"}, {201, "MMCS"},
    {202, "MCRN"}, {203, "MCRS"}, {204, "MMCG"}, {205, "MCRG"}, {206, "MCCD"}, {207, "MCCD"}, {230, "MMDS"},
    {250, "MTSA"}, {251, "MTPA"}, {253, "MTAE"}, {254, "MTPE"}, {255, "MTLA"}, {256, "MTXS"}, {300, "UVCD"},
    {301, "MUVN"}, {302, "MUVS"}, {303, "MUVS"}, {370, "MPLD"}, {373, "MSLD"}, {374, "MALI"}, {401, "MFGS"},
    {450, "MCMP"}, {451, "MCMT"}, {452, "MCRL"}, {500, "MMTS"}, {501, "MMT2"}, {502, "MBMT"}, {550, "MSCP"},
    {600, "MTHU"}, {602, "MDEC"}, {607, "MBGC"}, {611, "MPBE"}, {612, "MTNO"}, {613, "MLFL"}, {650, "MTRN"},
    {700, "SPNR"}, {701, "SPAD"}, {702, "SPAC"}, {703, "SPAD"}, {704, "SRNR"}, {705, "SRAD"}, {706, "SRAC"},
    {707, "SRSI"}, {708, "SPGL"}, {709, "SPAG"}, {710, "SPSP"}, {711, "SPRG"}, {712, "SPES"}, {810001, "TRSR"},
};

// The game registers these itself; the engine's pass leaves them alone.
const unsigned kGamesOwn[] = {350,  351,  352,  353,  371,  372,  400,  5000,   5001,   5002,   5003,
                              5004, 5008, 5021, 5022, 5031, 5032, 5080, 810003, 810004, 810008};
// Many of these sit right beside table ids, such as 12 after 11 and 100 before 101, to catch a
// lookup that answers for a neighbour.
const unsigned kOutside[] = {12, 19, 32, 51, 64, 100, 104, 107, 121, 123, 208, 252, 304, 375, 453, 503, 601, 614, 713, 999};

// A family left out of this array makes Listed return null for its ids, and the table test then
// fails on them.
AcmModuleFamily (*const kFamilies[])() = {
    AcmTranslateModules,     AcmRotateModules,           AcmScaleModules,    AcmSendParamModules,
    AcmMaterialColorModules, AcmCameraTurnUvTimeModules, AcmTextureModules,  AcmPlacementModules,
    AcmSceneModules,         AcmModelMotionModules,      AcmParticleModules, AcmTrailModules,
    AcmRibbonModules,        AcmScreenModules,
};

// The factory that the families list under id, or null.
AckMomSetupFunc Listed(unsigned id)
{
    // The first match wins, so if an id is listed twice the order of kFamilies decides which
    // factory is returned. An entry's id is a function and has to be called to be compared.
    for (auto family : kFamilies) {
        const AcmModuleFamily f = family();
        for (unsigned i = 0; i < f.count; i++)
            if (f.entries[i].id() == id)
                return f.entries[i].setup;
    }
    return nullptr;
}

class AcmModuleTable : public AcmScreenTest {
protected:
    void SetUp() override
    {
        AcmScreenTest::SetUp();
        // A fresh server, apart from the fixture's own, so that the count returned by the
        // registration pass starts from nothing.
        server_ = new AckMomServer;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the table test before its own Reset, so leftovers are dropped
        // here while the server that trunk_ points to still exists.
        Reset();
        delete server_;
        AcmScreenTest::TearDown();
    }
    AckMomServer* server_ = nullptr;
};

TEST_F(AcmModuleTable, EveryIdOfTheTableAnswersItsOwnFactoryAndItsModuleCarriesTheTag)
{
    EXPECT_EQ(AcmRegisterGameModules(server_), int(std::size(kTable)))
        << "every row once; the second registrations of 9 and 21 refused";
    for (const Row& row : kTable) {
        AckMomSetupFunc setup = server_->_GetMomentumSetup(row.id);
        ASSERT_NE(setup, nullptr) << "id " << row.id << " has no factory";
        // Compares the factory itself with the one the families list, which separates ids that
        // share a tag.
        EXPECT_EQ(setup, Listed(row.id)) << row.id;
        // A module made through the factory by a leaf from a record of zeros.
        Module m{row.id, {}};
        // One block of 96 zero words serves every id, so no row needs parameters of its own.
        for (int i = 0; i < 96; i++)
            m.block.W(0);
        // Anything printed to stderr while the leaf is built from zeros is caught and thrown away.
        // No ASSERT may stand between the two calls: a capture left open would make the next one
        // abort.
        testing::internal::CaptureStderr();
        Prepare({m});
        // Set after Prepare and before MakeIndexed, so that the leaf builds its module from the
        // server under test.
        trunk_.momServer = server_;
        _ackLeaf* l = MakeIndexed(0, 1);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(l->ModuleAt(0), nullptr) << row.id;
        // Reads exactly four characters, so the tag needs no terminator.
        EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), row.tag) << "id " << row.id;
        Reset();
    }
}

TEST_F(AcmModuleTable, RepeatedRegistrationsOfTheStartUpPassChangeNothing)
{
    AcmRegisterGameModules(server_);
    for (unsigned id : {9u, 21u}) {
        AckMomSetupFunc before = server_->_GetMomentumSetup(id);
        ASSERT_NE(before, nullptr);
        for (auto family : kFamilies) {
            const AcmModuleFamily f = family();
            for (unsigned i = 0; i < f.count; i++) {
                // Tries every listing of the id, whichever family holds it; AttachMomentum answers
                // 0 for an id already taken, where a first registration gives 1.
                if (f.entries[i].id() == id) {
                    EXPECT_EQ(server_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 0) << id;
                }
            }
        }
        // A refusal must also leave the stored factory in place, which the return value alone
        // would not show.
        EXPECT_EQ(server_->_GetMomentumSetup(id), before);
    }
}

TEST_F(AcmModuleTable, GamesOwnIdsAndIdsOutsideTheTableHaveNoFactory)
{
    // Without this pass the server would be empty and every lookup below would give null, proving
    // nothing.
    AcmRegisterGameModules(server_);
    for (unsigned id : kGamesOwn)
        EXPECT_EQ(server_->_GetMomentumSetup(id), nullptr) << id;
    for (unsigned id : kOutside)
        EXPECT_EQ(server_->_GetMomentumSetup(id), nullptr) << id;
}

}  // namespace
}  // namespace acmsc
