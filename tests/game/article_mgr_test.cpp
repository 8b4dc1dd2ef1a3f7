// The article manager: creation into the slot table, the type table, the
// plain functions by script id, the cross-fade, the effect packages and the
// stage-script commands that reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/shader_flag_tbl.h"
#include "game/app/sound_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/article_fixture.h"
#include "tests/game/evt_fixture.h"

namespace {

using namespace arttest;

// The manager over data banks (object manager only: no model objects) with
// the scene kit's heap for the effect packages.
class ArticleMgrTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        // Only the banks and the heap are made here. The manager waits for world(), because some
        // tests need to act before it exists.
        banktest::BankTest::SetUp();
        kit_ = std::make_unique<KitHeap>();
    }
    void TearDown() override
    {
        // The manager's effect packages take their memory from the kit heap, so the world has to
        // go first.
        world_.reset();
        kit_.reset();
        banktest::BankTest::TearDown();
    }
    World& world()
    {
        // The manager is built on first use. A test can thus load bank 62 beforehand, which the
        // constructor reads, or check how the plain functions behave with no manager at all.
        if (!world_)
            world_ = std::make_unique<World>();
        return *world_;
    }
    // Creates articles of the given ids in slots 0, 1, ...
    void createIds(const std::vector<int>& ids)
    {
        // Ids land in slots 0, 1, ... only when the table is empty at the start, as each creation
        // takes the lowest free slot.
        for (int id : ids)
            ASSERT_EQ(world().create(id), 1) << id;
    }

    std::unique_ptr<KitHeap> kit_;
    std::unique_ptr<World> world_;
};

TEST_F(ArticleMgrTest, CreationFillsTheFirstFreeSlotAndFailsWhenFull)
{
    World& w = world();
    EXPECT_EQ(pArticleMgr, w.mgr);
    for (int i = 0; i < ARTICLE_SLOT_NUM; i++)
        ASSERT_EQ(w.create(1000 + i), 1) << i;
    // A copy of the slot pointers, so that the refused creation can be shown to have replaced or
    // moved nothing.
    std::vector<CArticleBase*> before(w.mgr->m_Slot, w.mgr->m_Slot + ARTICLE_SLOT_NUM);
    EXPECT_EQ(w.create(5000), 0) << "the 1025th article";
    for (int i = 0; i < ARTICLE_SLOT_NUM; i++) {
        ASSERT_EQ(w.mgr->m_Slot[i], before[i]) << i;
        ASSERT_EQ(w.mgr->m_Slot[i]->m_ScriptID, 1000 + i) << i;
        ASSERT_EQ(w.mgr->m_Slot[i]->m_Slot, &w.mgr->m_Slot[i]) << i;
    }

    // A killed article keeps its slot until the frame's clean-up.
    w.mgr->m_Slot[700]->Vanish();
    w.mgr->m_Slot[300]->Vanish();
    EXPECT_EQ(w.create(5001), 0);
    w.cleanUp();
    EXPECT_EQ(w.mgr->m_Slot[300], nullptr);
    EXPECT_EQ(w.mgr->m_Slot[700], nullptr);
    ASSERT_EQ(w.create(5002), 1);
    ASSERT_NE(w.mgr->m_Slot[300], nullptr);
    EXPECT_EQ(w.mgr->m_Slot[300]->m_ScriptID, 5002) << "the lowest free slot is reused";
    EXPECT_EQ(w.mgr->m_Slot[700], nullptr);
}

TEST_F(ArticleMgrTest, TypeCodesWithoutAClassCreateNothing)
{
    World& w = world();
    // The first two codes lie just outside the table at either end. Any code that has a creator is
    // skipped, so the list stays valid as classes are added.
    for (int type : {-1, int(ARTICLE_TYPE_NUM), 9, 4300}) {
        if (ArticleMgr_GetTypeCreator(type) != nullptr)
            continue;  // a class that has landed
        EXPECT_EQ(w.create(1, type), 0) << type;
    }
    // The table was empty, so slot 0 still being free means that no failed creation took a slot.
    EXPECT_EQ(w.mgr->FindFreeSlot(), 0) << "nothing was stored";
    // A null answer also stands for a code that had no creator before, so it proves little alone.
    // The lookup and the creation below show that nothing was registered past the end.
    EXPECT_EQ(ArticleMgr_RegisterType(-1, ArticleCreateOf<TestArticle>), nullptr);
    EXPECT_EQ(ArticleMgr_RegisterType(ARTICLE_TYPE_NUM, ArticleCreateOf<TestArticle>), nullptr);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_NUM), nullptr);
    EXPECT_EQ(w.create(1, ARTICLE_TYPE_NUM), 0) << "registering past the table is ignored";

    // A creator that fails leaves the slot free.
    ArticleCreateFunc saved = ArticleMgr_RegisterType(kTypeArticle, [](MlTask*, const SArticleCreateParam*,
                                                                        CArticleBase**) -> CArticleBase* {
        return nullptr;
    });
    EXPECT_EQ(w.create(1), 0);
    EXPECT_EQ(w.mgr->m_Slot[0], nullptr);
    ArticleMgr_RegisterType(kTypeArticle, saved);
}

TEST_F(ArticleMgrTest, ConstructionCopiesTheRecordAndSetsTheFlags)
{
    World& w = world();
    SArticleCreateParam p = record(77, kTypeArticle);
    p.param2 = 5;
    p.param3 = 6;
    p.pos[0] = 1.5f;
    p.pos[1] = -2.0f;
    p.pos[2] = 3.25f;
    p.rot[0] = 16384;
    p.rot[1] = -16384;
    // Angles count 65536 to a full turn, so this is half a turn. 0x8000 does not fit a signed
    // 16-bit value, and the check below wants it back as positive 32768, not wrapped to -32768.
    p.rot[2] = 0x8000;
    p.scale[0] = 2.0f;
    p.scale[1] = 3.0f;
    p.scale[2] = 4.0f;
    p.param13 = kModelBank;
    // A negative index other than the usual -1: it must be stored unchanged and still give no
    // model.
    p.param14 = -3;
    ASSERT_EQ(w.create(p), 1);
    TestArticle* a = w.at(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetParent(), w.mgr);
    EXPECT_EQ(a->m_ScriptID, 77);
    EXPECT_EQ(a->m_TypeCode, kTypeArticle);
    EXPECT_EQ(a->m_ParamB, 6);
    EXPECT_EQ(a->m_ModelBank, kModelBank);
    EXPECT_EQ(a->m_ModelIndex, -3);
    EXPECT_FLOAT_EQ(a->m_Position.x, 1.5f);
    EXPECT_FLOAT_EQ(a->m_Position.y, -2.0f);
    EXPECT_FLOAT_EQ(a->m_Position.z, 3.25f);
    EXPECT_EQ(a->m_Rotation.x, 16384);
    EXPECT_EQ(a->m_Rotation.y, -16384);
    EXPECT_EQ(a->m_Rotation.z, 0x8000);
    EXPECT_FLOAT_EQ(a->m_Scale.x, 2.0f);
    EXPECT_FLOAT_EQ(a->m_Scale.y, 3.0f);
    EXPECT_FLOAT_EQ(a->m_Scale.z, 4.0f);
    EXPECT_EQ(a->GetObj(0), nullptr) << "a negative model index gives no model object";
    // The article has one object, so index 5 is out of range and must answer null.
    EXPECT_EQ(a->GetObj(5), nullptr);
    EXPECT_EQ(a->GetNumObjs(), 1);
    EXPECT_TRUE(a->IsReady());
    EXPECT_NE(a->GetFlags() & ARTICLE_FLAG_READY, 0u);
    EXPECT_EQ(a->GetNewSceneFlag(), 1);
    EXPECT_EQ(a->GetDrawLayer(), ARTICLE_LAYER_NEW);
    EXPECT_EQ(a->record.param2, 5) << "the class sees the whole record";

    // A model entry that does not exist gives no object either.
    p.param14 = 3;
    ASSERT_EQ(w.create(p), 1);
    EXPECT_EQ(w.at(1)->GetObj(0), nullptr);
}

TEST_F(ArticleMgrTest, FunctionsByIdReachEveryArticleOfTheIdInSlotOrder)
{
    // Id 4 sits in slots 0, 2 and 4 with other ids between them, so a search that stopped at its
    // first match would show in the log.
    createIds({4, 7, 4, 9, 4});
    // Static, because the lambdas in the table must capture nothing to convert to plain function
    // pointers.
    static int value = 123;
    struct Case {
        const char* what;
        int (*call)(int id);
        int id;
        int result;
        std::vector<std::string> lines;
    };
    // The cases share one set of articles and run in order. The results say whether any article
    // matched, not how many: three articles of id 4 still give 1. The kill of id 9 lasts beyond
    // the loop and is checked after it.
    const std::vector<Case> cases = {
        {"message", [](int id) { return ArticleMgr_MessageArticleFromID(id, 21, 8); }, 4, 1,
         {"4:21:8", "4:21:8", "4:21:8"}},
        {"message, no match", [](int id) { return ArticleMgr_MessageArticleFromID(id, 21, 8); }, 5, 0, {}},
        {"param", [](int id) { return ArticleMgr_SetParamFromID(id, 3, &value); }, 7, 1,
         {"7:param:3:123"}},
        {"param, no match", [](int id) { return ArticleMgr_SetParamFromID(id, 3, nullptr); }, 8, 0, {}},
        {"kill", [](int id) { return ArticleMgr_KillArticleFromID(id); }, 9, 1, {"9:vanish"}},
        {"kill, no match", [](int id) { return ArticleMgr_KillArticleFromID(id); }, 1, 0, {}},
    };
    for (const Case& c : cases) {
        log().clear();
        EXPECT_EQ(c.call(c.id), c.result) << c.what;
        EXPECT_EQ(log().lines, c.lines) << c.what;
    }
    EXPECT_TRUE(world().mgr->m_Slot[3]->IsKilled());
    EXPECT_FALSE(world().mgr->m_Slot[0]->IsKilled());

    // Killing and messaging the same id in one frame reaches the killed ones.
    log().clear();
    EXPECT_EQ(ArticleMgr_KillArticleFromID(4), 1);
    EXPECT_EQ(ArticleMgr_MessageArticleFromID(4, 22, 1), 1);
    EXPECT_EQ(log().lines, (std::vector<std::string>{"4:vanish", "4:vanish", "4:vanish", "4:22:1", "4:22:1",
                                                     "4:22:1"}));
    world().cleanUp();
    EXPECT_EQ(ArticleMgr_MessageArticleFromID(4, 22, 1), 0) << "gone after the clean-up";

    // The clean-up removed id 9 along with the three of id 4, so the article of id 7 is the only
    // one left to kill.
    log().clear();
    EXPECT_EQ(ArticleMgr_KillArticleAll(), 1);
    EXPECT_EQ(log().lines, (std::vector<std::string>{"7:vanish"}));
    world().cleanUp();
    EXPECT_EQ(ArticleMgr_KillArticleAll(), 0) << "no article left";
}

TEST_F(ArticleMgrTest, RandomMessageChoosesDistinctArticlesOfTheId)
{
    createIds({2, 6, 6, 2, 6, 6, 6});  // five of id 6
    const std::vector<int> sixes = {1, 2, 4, 5, 6};
    // Gives the slots of id 6 that got at least one message, in ascending order. It can't show an
    // article messaged twice; the size of the log does that.
    auto messaged = [&]() {
        std::vector<int> slots;
        for (int s : sixes) {
            if (world().at(s)->messages > 0)
                slots.push_back(s);
        }
        return slots;
    };
    auto reset = [&]() {
        for (int s = 0; s < 7; s++)
            world().at(s)->messages = 0;
        log().clear();
    };

    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(6, 5, 10, 1), 1);
    EXPECT_EQ(messaged(), sixes) << "a count of all matches messages every one";
    reset();
    // Nine is more than the five matches, so the count is cut to all of them.
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(6, 9, 10, 1), 1);
    EXPECT_EQ(messaged(), sixes);
    reset();
    // With a count of zero or less nobody is messaged, yet the answer is 1 because articles of the
    // id exist. Only an id without articles answers 0.
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(6, 0, 10, 1), 1);
    EXPECT_TRUE(messaged().empty());
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(6, -2, 10, 1), 1);
    EXPECT_TRUE(messaged().empty());
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(3, 2, 10, 1), 0) << "no article of the id";
    EXPECT_TRUE(log().lines.empty());

    for (uint64_t seed : {1ull, 77ull, 123456789ull}) {
        reset();
        // The picks KfRandomI gives from this seed: the first two distinct.
        KfRandomSeedI(seed);
        std::vector<int> expected;
        // The set drops repeated picks and sorts the rest, which matches the slot order that
        // messaged() returns. Picks of 3 and then 0 become 0 and 3, that is slots 1 and 5.
        std::set<uint32_t> picks;
        while (picks.size() < 2)
            picks.insert(KfRandomI(5));
        for (uint32_t k : picks)
            expected.push_back(sixes[k]);
        // The loop above used up numbers from the generator. Seeding again lets the manager draw
        // the same sequence from its start.
        KfRandomSeedI(seed);
        EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(6, 2, 10, 1), 1);
        EXPECT_EQ(messaged(), expected) << seed;
        EXPECT_EQ(log().lines.size(), 2u) << "each chosen article once";
        // Slots 0 and 3 hold id 2 and must get nothing.
        EXPECT_EQ(world().at(0)->messages + world().at(3)->messages, 0);
    }
}

// An article whose message creates another article of its id.
class Spawner : public TestArticle {
public:
    using TestArticle::TestArticle;
    void Message(int msg, int arg) override
    {
        TestArticle::Message(msg, arg);
        // The new article has the same id and so would match the running call, but it gets the
        // default type. Being a plain TestArticle, it creates nothing when messaged.
        const SArticleCreateParam p = arttest::record(m_ScriptID);
        pArticleMgr->CreateArticle(&p);
    }
};

TEST_F(ArticleMgrTest, RandomMessageSkipsArticlesCreatedByItsMessages)
{
    const int kTypeSpawner = 2;
    // The world restores only the types 0 and 1, so this one has to be put back by the test
    // itself.
    ArticleCreateFunc saved = ArticleMgr_RegisterType(kTypeSpawner, ArticleCreateOf<Spawner>);
    ASSERT_EQ(world().create(8, kTypeSpawner), 1);
    ASSERT_EQ(world().create(8, kTypeSpawner), 1);
    // The spawners hold slots 0 and 1, and their messages fill slots 2 and 3 during the call. A
    // walk that took in later slots of id 8 would message those too, giving more than two log
    // lines.
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(8, 2, 1, 0), 1);
    EXPECT_EQ(log().lines, (std::vector<std::string>{"8:1:0", "8:1:0"})) << "only the two counted";
    EXPECT_NE(world().mgr->m_Slot[3], nullptr) << "both messages created one";
    EXPECT_EQ(world().at(2)->messages + world().at(3)->messages, 0);
    ArticleMgr_RegisterType(kTypeSpawner, saved);
}

TEST_F(ArticleMgrTest, FunctionsAnswerZeroWithoutAManager)
{
    // No test line has called world() yet, so the manager does not exist. Everything down to the
    // cross-fade calls has to cope with the null pointer.
    ASSERT_EQ(pArticleMgr, nullptr);
    int v = 1;
    EXPECT_EQ(ArticleMgr_MessageArticleFromID(1, 2, 3), 0);
    EXPECT_EQ(ArticleMgr_MessageArticleFromIDRandom(1, 2, 3, 4), 0);
    EXPECT_EQ(ArticleMgr_SetParamFromID(1, 2, &v), 0);
    EXPECT_EQ(ArticleMgr_KillArticleFromID(1), 0);
    EXPECT_EQ(ArticleMgr_KillArticleAll(), 0);
    EXPECT_EQ(ArticleMgr_GetMountObject(1), nullptr);
    // These two return nothing to check; they only have to come back without a manager.
    ArticleMgr_StartCrossFade();
    ArticleMgr_FinishCrossFade();

    // The manager's end clears the pointer; its articles end with it.
    world();
    createIds({1, 2});
    // The articles are still alive here. Deleting the root task takes the manager and its articles
    // with it.
    world_.reset();
    EXPECT_EQ(pArticleMgr, nullptr);
    EXPECT_EQ(ArticleMgr_KillArticleAll(), 0);
}

TEST_F(ArticleMgrTest, CrossFadeKeepsNewArticlesAndKillsTheOldOnes)
{
    createIds({1, 2});
    ArticleMgr_StartCrossFade();
    // No clean-up or frame lies between the start of the fade and this creation, so old and new
    // are told apart by the order of the calls alone.
    ASSERT_EQ(world().create(3), 1) << "created in the same frame";
    EXPECT_EQ(world().at(0)->GetDrawLayer(), ARTICLE_LAYER_OLD);
    EXPECT_EQ(world().at(1)->GetDrawLayer(), ARTICLE_LAYER_OLD);
    EXPECT_EQ(world().at(2)->GetDrawLayer(), ARTICLE_LAYER_NEW);
    // Finishing kills the articles marked old, and their slots empty at the clean-up that follows.
    // The new article keeps slot 2 and is not moved down.
    ArticleMgr_FinishCrossFade();
    world().cleanUp();
    EXPECT_EQ(world().mgr->m_Slot[0], nullptr);
    EXPECT_EQ(world().mgr->m_Slot[1], nullptr);
    ASSERT_NE(world().at(2), nullptr);
    EXPECT_EQ(world().at(2)->m_ScriptID, 3);
    EXPECT_EQ(world().at(2)->GetNewSceneFlag(), 1);
}

// --- Effect packages

// The shader-flag table in force while each package load ran.
std::vector<unsigned long long*>& loadTables()
{
    // Kept outside the fixture because the load hook captures nothing and can't reach a member.
    // The list lives on from test to test, so set-up has to clear it.
    static std::vector<unsigned long long*> tables;
    return tables;
}

class ArticlePackageTest : public ArticleMgrTest {
protected:
    void SetUp() override
    {
        ArticleMgrTest::SetUp();
        loadTables().clear();
        ArticleMgrLinks l = {};
        // The hook notes the shader table and then does the real load, so the tests can check both
        // the table and the state of the package.
        l.loadPackage = [](CAvpVizovezo* package, IzChunk* data, IzChunk* resources) {
            loadTables().push_back(HyNnGetShaderFlagTable());
            return package->Load(data, resources);
        };
        // Installed before any test calls world(), because the manager's constructor may already
        // load the base package.
        ArticleMgrLinks_Install(&l);
    }
    void TearDown() override
    {
        ArticleMgrLinks_Install(nullptr);
        ArticleMgrTest::TearDown();
    }
};

TEST_F(ArticlePackageTest, BasePackageComesFromBank62WhenLoaded)
{
    writeBank(kBaseEffectBank, baseEffectBank());
    // The bank has to be loaded before world() is first called, since the base package is filled
    // while the manager is being built.
    load(kBaseEffectBank);
    ASSERT_EQ(DataMgr_IsLoadDataBank(kBaseEffectBank), 1);
    world();
    ASSERT_NE(world().mgr->m_BaseVodozuvi, nullptr);
    EXPECT_TRUE(world().mgr->m_BaseVodozuvi->IsLoaded());
    EXPECT_NE(world().mgr->m_BaseVodozuvi->GetDataInst(), nullptr);
    EXPECT_EQ(world().mgr->m_BaseVodozuvi->GetTrunkNum(), 0u) << "the articles start the trunks they use";
    ASSERT_NE(world().mgr->m_StageVodozuvi, nullptr);
    EXPECT_FALSE(world().mgr->m_StageVodozuvi->IsLoaded());
    EXPECT_FLOAT_EQ(world().mgr->m_TexLODBias, -2.0f);
    ASSERT_EQ(loadTables().size(), 1u);
    EXPECT_EQ(loadTables()[0], ShaderFlagTblList[1]);
    // Table 1 applies only during the load; afterwards the default table must be in force again.
    EXPECT_EQ(HyNnGetShaderFlagTable(), GetDefaultDrawObjShaderFlagTbl());
}

TEST_F(ArticlePackageTest, BasePackageStaysEmptyWithoutBank62)
{
    world();
    // The package object exists even without its data, so code has to ask IsLoaded() and not test
    // the pointer.
    ASSERT_NE(world().mgr->m_BaseVodozuvi, nullptr);
    EXPECT_FALSE(world().mgr->m_BaseVodozuvi->IsLoaded());
    EXPECT_TRUE(loadTables().empty());
}

// An article that notes, as it goes, whether the manager's packages are
// still there for the trunks it would end.
struct PackageWitness : TestArticle {
    using TestArticle::TestArticle;
    ~PackageWitness() override
    {
        // The result goes into a static because the article is gone by the time the test reads it.
        sawPackages() = pArticleMgr != nullptr && pArticleMgr->m_BaseVodozuvi != nullptr &&
                        pArticleMgr->m_StageVodozuvi != nullptr;
    }
    static int& sawPackages()
    {
        // -1 means that no destructor has run, 0 that the manager or a package was already gone,
        // and 1 that all were still there.
        static int saw = -1;
        return saw;
    }
};

TEST_F(ArticlePackageTest, ArticlesAreDeletedBeforeThePackagesTheirEffectsRunOn)
{
    // The world registers its own creators when it is built. It has to exist before the next
    // registration, or it would overwrite the witness class.
    world();
    // The world puts the type table back as it was when it goes.
    ArticleMgr_RegisterType(kTypeArticle, ArticleCreateOf<PackageWitness>);
    PackageWitness::sawPackages() = -1;
    ASSERT_EQ(world().create(7), 1);
    world_.reset();
    EXPECT_EQ(PackageWitness::sawPackages(), 1);
    EXPECT_EQ(pArticleMgr, nullptr);
}

TEST_F(ArticlePackageTest, StagePackageLoadsUnderTheStandardShaderTable)
{
    world();
    CAvpVizovezo* stage = world().mgr->m_StageVodozuvi;
    // The arguments are the bank, the entry of the effect data and the entry of its resources,
    // matching the order in stageEffectBank().
    EXPECT_EQ(world().mgr->SetVodozuviData(kStageEffectBank, 0, 1), 0) << "bank not loaded";
    EXPECT_FALSE(stage->IsLoaded());
    EXPECT_TRUE(loadTables().empty());

    writeBank(kStageEffectBank, stageEffectBank());
    load(kStageEffectBank);
    EXPECT_EQ(world().mgr->SetVodozuviData(kStageEffectBank, 0, 1), 1);
    EXPECT_TRUE(stage->IsLoaded());
    ASSERT_EQ(loadTables().size(), 1u);
    EXPECT_EQ(loadTables()[0], ShaderFlagTblList[1]) << "table 1 during the load";
    EXPECT_EQ(HyNnGetShaderFlagTable(), GetDefaultDrawObjShaderFlagTbl()) << "the default after it";

    // A bank that is gone leaves the loaded package as it was.
    EXPECT_EQ(world().mgr->SetVodozuviData(kStageEffectBank + 1, 0, 1), 0);
    EXPECT_EQ(world().mgr->m_StageVodozuvi, stage);
    EXPECT_TRUE(stage->IsLoaded());
    EXPECT_EQ(loadTables().size(), 1u);
}

// --- Stage-script commands through the interpreter

class ArticleScriptTest : public ArticlePackageTest {
protected:
    void SetUp() override
    {
        ArticlePackageTest::SetUp();
        // The link tables are globals. They are saved before the script rig is built and put back
        // once it is gone, so no later test sees the links of this one.
        savedCmd_ = EvtCmd2LinksGet();
        savedEvt_ = EvtLinksGet();
        savedPlayers_ = PlayerMgrGame;
        savedGame_ = GameLinks();
        rig_ = std::make_unique<EvtRig>();
        // The commands act on the global manager, so it has to exist before a script runs.
        world();
    }
    void TearDown() override
    {
        // The rig goes first, while the links it ran with are still installed. The world is
        // deleted last, in the base's tear-down.
        rig_.reset();
        EvtCmd2Links_Install(&savedCmd_);
        EvtLinks_Install(&savedEvt_);
        PlayerMgrGame = savedPlayers_;
        GameLinks_Install(&savedGame_);
        ArticlePackageTest::TearDown();
    }

    // Runs the script (ended by END) for one frame.
    void run(EvtScript& s)
    {
        s.Cmd(0);
        rig_->Start(s);
        rig_->Frame();
    }
    static void add(EvtScript& s, int op, const std::vector<EvtWord>& args)
    {
        // A command is its code, the number of its arguments and then the arguments, one word
        // each. Code 87 with {5, 21, 2} becomes 87, 3, 5, 21, 2.
        s.words.push_back(op);
        s.words.push_back(int32_t(args.size()));
        for (const EvtWord& a : args)
            s.words.push_back(a.w);
    }
    // ARTICLECREATE's first 15 arguments for id and type at the given
    // rotation in radians.
    static std::vector<EvtWord> createArgs(int id, float rx, float ry, float rz)
    {
        // The order is id, type, two parameters, position, rotation, scale, model bank and model
        // index. The optional last three are left out, and the record then holds -1 for them.
        return {id, kTypeArticle, 2, 3, 1.0f, 2.0f, 3.0f, rx, ry, rz, 1.0f, 1.0f, 1.0f, kModelBank, -1};
    }

    CSoundMgr sound_ = {};
    MlTaskSystem world_system_;
    std::unique_ptr<EvtRig> rig_;
    EvtCmd2Links savedCmd_{};
    EvtLinks savedEvt_{};
    const PlayerMgrLinks* savedPlayers_ = nullptr;
    GameMgrLinks savedGame_{};
};

TEST_F(ArticleScriptTest, ThePlayersMessageReachesTheStageObjectsWithTheId)
{
    createIds({12, 13});
    // The player side reaches the articles through its link table. Only id 12 may answer, not its
    // neighbour 13.
    PlayerMgrGame->messageArticle(12, 9, 4);
    EXPECT_EQ(log().lines, (std::vector<std::string>{"12:9:4"}));
}

TEST_F(ArticleScriptTest, CreateFillsTheRecordFromTheArguments)
{
    EvtScript s;
    add(s, 85, createArgs(31, 1.5707964f, -1.5707964f, 3.0f));
    std::vector<EvtWord> full = createArgs(32, 0.0f, 0.0f, 0.0f);
    full.push_back(kMotionBank);
    full.push_back(4);
    // Written as an integer word, yet the record's float has to come out as 30.0. The value must
    // be converted, not have its bits read as a float.
    full.push_back(30);
    add(s, 85, full);
    run(s);

    TestArticle* a = world().at(0);
    ASSERT_NE(a, nullptr);
    const SArticleCreateParam& p = a->record;
    EXPECT_EQ(p.id, 31);
    EXPECT_EQ(p.type, kTypeArticle);
    EXPECT_EQ(p.param2, 2);
    EXPECT_EQ(p.param3, 3);
    EXPECT_FLOAT_EQ(p.pos[2], 3.0f);
    EXPECT_EQ(p.rot[0], 16384);
    EXPECT_EQ(p.rot[1], -16384);
    // Radians times 32768 / pi, with the fraction cut off: 3.0 gives 31291.13 and so 31291. By the
    // same rule a quarter turn gives 16384.
    EXPECT_EQ(p.rot[2], int(3.0f * 32768.0f / 3.1415927f));
    EXPECT_EQ(p.param13, kModelBank);
    EXPECT_EQ(p.param14, -1);
    EXPECT_EQ(p.param15, -1);
    EXPECT_EQ(p.param16, -1);
    EXPECT_FLOAT_EQ(p.param17, -1.0f);
    EXPECT_EQ(p.multiCount, 0);
    // Words 0 and 1 are the command's code and its argument count, so its arguments begin at word
    // 2.
    EXPECT_EQ(p.data, s.At(2)) << "the command's own arguments";

    TestArticle* b = world().at(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->record.param15, kMotionBank);
    EXPECT_EQ(b->record.param16, 4);
    EXPECT_FLOAT_EQ(b->record.param17, 30.0f);
}

TEST_F(ArticleScriptTest, MultiCreateMakesOneArticleOverItsEntries)
{
    EvtScript s;
    // Command 91 opens the list with id, type, model bank and model index. Each 93 adds an entry,
    // and 92 closes the list.
    add(s, 91, {44, kTypeArticle, kModelBank, -1});
    // The word at which the first entry begins. The opening command takes 2 + 4 words, so this is
    // 6. Each entry takes 2 + 11 words, which puts the next ones at 19 and 32.
    const size_t first = s.words.size();
    for (int i = 0; i < 3; i++)
        add(s, 93, {0, 0, float(i), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f});
    add(s, 92, {});
    run(s);

    TestArticle* a = world().at(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(world().mgr->m_Slot[1], nullptr) << "one article";
    const SArticleCreateParam& p = a->record;
    EXPECT_EQ(p.id, 44);
    EXPECT_EQ(p.type, kTypeArticle);
    EXPECT_EQ(p.param13, kModelBank);
    EXPECT_EQ(p.param14, -1);
    EXPECT_EQ(p.param2, 0);
    EXPECT_EQ(p.param3, 0);
    for (int i = 0; i < 3; i++) {
        // The entries carry x positions 0, 1 and 2, but the record itself stays at the origin with
        // scale 1. The class has to read the placements from the entry data.
        EXPECT_FLOAT_EQ(p.pos[i], 0.0f);
        EXPECT_EQ(p.rot[i], 0);
        EXPECT_FLOAT_EQ(p.scale[i], 1.0f);
    }
    EXPECT_EQ(p.param15, -1);
    EXPECT_EQ(p.param16, -1);
    // Here the default is 0, while a single creation without the argument leaves -1.
    EXPECT_FLOAT_EQ(p.param17, 0.0f);
    EXPECT_EQ(p.multiCount, 3);
    // The data pointer aims at the code word of the first entry, unlike the single creation, where
    // it points past the code and count to the arguments.
    EXPECT_EQ(p.data, s.At(first));
    EXPECT_EQ(p.data[0], 93);
}

TEST_F(ArticleScriptTest, CommandsReachTheArticlesById)
{
    createIds({5, 6, 5});
    EvtScript s;
    add(s, 87, {5, 21, 2});
    // The values after the id and kind are handed over by pointer. The test article logs only the
    // first of them, 99.
    add(s, 88, {6, 7, 99, 100});
    // The count of 5 is above the two matches, so both are messaged and the outcome does not
    // depend on the random numbers.
    add(s, 89, {5, 5, 30, 1});
    add(s, 86, {6});
    run(s);
    // All four commands run in a single frame, so the log follows the script's order, and within
    // one command the slot order.
    EXPECT_EQ(log().lines, (std::vector<std::string>{"5:21:2", "5:21:2", "6:param:7:99", "5:30:1", "5:30:1",
                                                     "6:vanish"}));
    log().clear();
    EvtScript all;
    // The id -1 stands for every article. Id 6 vanishes a second time because the world has had no
    // clean-up and the killed article still holds its slot.
    add(all, 86, {-1});
    run(all);
    EXPECT_EQ(log().lines, (std::vector<std::string>{"5:vanish", "6:vanish", "5:vanish"}));
}

TEST_F(ArticleScriptTest, SetItemVodozuviLoadsTheStagePackage)
{
    EvtScript s;
    add(s, 90, {kStageEffectBank, 0, 1});
    // This run must not reach the load hook, so the single load counted at the end belongs to the
    // second script.
    run(s);
    EXPECT_FALSE(world().mgr->m_StageVodozuvi->IsLoaded()) << "bank not loaded";

    writeBank(kStageEffectBank, stageEffectBank());
    load(kStageEffectBank);
    EvtScript again;
    add(again, 90, {kStageEffectBank, 0, 1});
    run(again);
    EXPECT_TRUE(world().mgr->m_StageVodozuvi->IsLoaded());
    ASSERT_EQ(loadTables().size(), 1u);
    EXPECT_EQ(loadTables()[0], ShaderFlagTblList[1]);
    EXPECT_EQ(HyNnGetShaderFlagTable(), GetDefaultDrawObjShaderFlagTbl());
}

}  // namespace
