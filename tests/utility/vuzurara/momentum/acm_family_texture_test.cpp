/*
 * Makes the texture and placement modules through the game's registration pass and checks their
 * tags, then calls both families' factories on a full heap. The leaf data is loaded first, and the
 * leaf is built only after the newly registered server is in place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"

namespace {

using namespace acmtx;
using AcmTexturePlacementFamilies = AcmModuleTest;

TEST_F(AcmTexturePlacementFamilies, TheRegistrationPassMakesEveryModuleWithItsTag)
{
    struct Case {
        unsigned id;
        const char* tag;
    };
    const Case cases[] = {{250, "MTSA"}, {251, "MTPA"}, {253, "MTAE"}, {254, "MTPE"}, {255, "MTLA"},
                          {256, "MTXS"}, {60, "MPFS"},  {61, "MPLS"},  {62, "MPSL"},  {63, "MPPS"}};
    auto* server = new AckMomServer;
    EXPECT_GE(AcmRegisterGameModules(server), int(std::size(cases)));
    // Id 252 lies between registered ids but has no module, and looking it up must give null.
    EXPECT_EQ(server->_GetMomentumSetup(252), nullptr);
    std::vector<Module> modules;
    for (const Case& c : cases) {
        modules.push_back(Module{c.id, {}});
        // Ten zero words give every module in the list a parameter block to read, whatever its own
        // length.
        modules.back().block.W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0);
    }
    LoadLeaf(modules, {1});
    delete moms_;
    moms_ = server;
    // The trunk holds its own pointer to the server, so it has to be switched along with moms_
    // before the leaf is made; otherwise it would still point at the deleted one.
    trunk_.momServer = server;
    _ackLeaf* l = MakeIndexed(0, 1);
    ASSERT_FALSE(l->InError());
    for (size_t i = 0; i < std::size(cases); i++) {
        ASSERT_NE(l->ModuleAt(unsigned(i)), nullptr);
        EXPECT_EQ(std::string(l->ModuleAt(unsigned(i))->GetTag(), 4), cases[i].tag) << "id " << cases[i].id;
    }
}

TEST_F(AcmTexturePlacementFamilies, AFactoryReturnsNullWhenTheKitHeapIsFull)
{
    LoadLeaf({Module{255, {}}}, {1});
    std::vector<void*> blocks;
    while (void* p = SpkHeapAlloc(64, 0))
        blocks.push_back(p);
    while (void* p = SpkHeapAlloc(8, 0))
        blocks.push_back(p);
    for (AcmModuleFamily f : {AcmTextureModules(), AcmPlacementModules()})
        for (unsigned i = 0; i < f.count; i++)
            EXPECT_EQ(f.entries[i].setup(&trunk_, &branch_, nullptr), nullptr) << f.entries[i].id();
    for (void* p : blocks)
        SpkHeapFree(p, 0);
}

}  // namespace
