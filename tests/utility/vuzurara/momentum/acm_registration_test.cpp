/*
 * Checks that the module families and the game's registration function agree. The test first
 * collects the ids the families list, requiring each to be unique, then registers on a new server
 * and compares the accepted count and the lookups with that collection.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/spangle/kit_heap_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

class AcmRegistration : public KitHeapTest {
protected:
    AcmRegistration() : KitHeapTest(256 * 1024, false) {}
};

// A family registered by the game but absent here makes the accepted count exceed the entries
// counted, and the test fails.
AcmModuleFamily (*const kFamilies[])() = {
    AcmTranslateModules,     AcmRotateModules,           AcmScaleModules,   AcmSendParamModules,
    AcmMaterialColorModules, AcmCameraTurnUvTimeModules, AcmTextureModules, AcmPlacementModules,
    AcmSceneModules,         AcmModelMotionModules,      AcmParticleModules, AcmTrailModules,
    AcmRibbonModules,        AcmScreenModules,
};

}  // namespace

TEST_F(AcmRegistration, OnePassRegistersEveryFamilyOnceAndRefusesTheRepeatedIds)
{
    std::set<unsigned> ids;
    unsigned entries = 0;
    for (auto family : kFamilies) {
        const AcmModuleFamily f = family();
        for (unsigned i = 0; i < f.count; i++) {
            ASSERT_NE(f.entries[i].setup, nullptr);
            ASSERT_NE(f.entries[i].id, nullptr);
            EXPECT_TRUE(ids.insert(f.entries[i].id()).second) << "id " << f.entries[i].id() << " listed twice";
            entries++;
        }
    }
    AckMomServer server;
    // Every listed module is accepted once; the second registrations of 9 and 21 are refused.
    EXPECT_EQ(AcmRegisterGameModules(&server), int(entries));
    for (unsigned id : ids) {
        EXPECT_NE(server._GetMomentumSetup(id), nullptr) << id;
    }
    // An id that was not registered must look up as null, which gives the non-null checks above
    // their meaning.
    EXPECT_EQ(server._GetMomentumSetup(12), nullptr);
    EXPECT_EQ(AcmRegisterGameModules(&server), 0) << "a second pass registers nothing";
    EXPECT_EQ(AcmRegisterGameModules(nullptr), 0);
}
