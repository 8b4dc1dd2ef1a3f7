/*
 * Checks the scene modules as a family: that the game's registration pass can make each listed id,
 * and that their factories cope with a full heap. The first test swaps in a freshly registered
 * server and builds one leaf with every listed module. The second calls the factories directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_scene_fixture.h"

namespace {

using acmscene::Mod;
using acmscene::Module;

class SceneFamily : public acmscene::SceneTest {};

TEST_F(SceneFamily, TheRegistrationPassMakesEveryModuleWithItsTag)
{
    struct Case {
        uint32_t id;
        const char* tag;
    };
    const std::vector<Case> cases = {{450, "MCMP"}, {451, "MCMT"}, {452, "MCRL"}, {550, "MSCP"},
                                     {607, "MBGC"}, {401, "MFGS"}, {602, "MDEC"}, {612, "MTNO"},
                                     {370, "MPLD"}, {373, "MSLD"}, {374, "MALI"}};
    // The fixture's server is replaced before the leaf is built, so its modules come from this
    // registration. The count is a lower bound, as the pass may register other families too.
    auto* server = new AckMomServer;
    EXPECT_GE(AcmRegisterGameModules(server), int(cases.size()));
    delete moms_;
    moms_ = server;
    std::vector<Module> modules;
    for (const Case& c : cases)
        modules.push_back(Mod(c.id, std::vector<uint32_t>(7, 0)));
    _ackLeaf* l = Leaf(modules);
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_NE(l->ModuleAt(unsigned(i)), nullptr) << cases[i].id;
        // The tag is read as exactly four characters, so it needs no terminating zero.
        EXPECT_EQ(std::string(l->ModuleAt(unsigned(i))->GetTag(), 4), cases[i].tag) << cases[i].id;
        EXPECT_FALSE(l->ModuleAt(unsigned(i))->IsOff()) << cases[i].id;
    }
}

TEST_F(SceneFamily, AFactoryReturnsNullWhenTheKitHeapIsFull)
{
    LoadModules({Mod(612, std::vector<uint32_t>(7, 0))});
    ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);
    std::vector<void*> blocks;
    // Large blocks go first, then 8-byte ones fill the gaps that are left, so even a small module
    // finds no room. All of them are freed at the end.
    while (void* p = SpkHeapAlloc(64, 0))
        blocks.push_back(p);
    while (void* p = SpkHeapAlloc(8, 0))
        blocks.push_back(p);
    AcmModuleFamily f = AcmSceneModules();
    for (unsigned i = 0; i < f.count; i++)
        EXPECT_EQ(f.entries[i].setup(&trunk_, &branch_, nullptr), nullptr) << f.entries[i].id();
    for (void* p : blocks)
        SpkHeapFree(p, 0);
}

}  // namespace
