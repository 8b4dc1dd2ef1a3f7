/*
 * Checks how virtual resource ids are looked up in the category table and how effect packages are
 * loaded from banks, run and released. The table tests need no bank, while the others write bank
 * 62 with an effect at entry 0 and its resource list at entry 1, then load a package from the two.
 * Loading copies both chunks, turns each id it can resolve into a proxy of a bank item and, if
 * asked, starts one trunk per trunk of the effect. A proxy points at data the bank owns, so a
 * package has to be deleted before its bank is freed. Heap readings taken before and after show
 * what a package gives back.
 */
#include "game/render/avp_vizovezo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/app/data_container.h"
#include "game/app/data_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "graphics/hy_model.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "system/iz_heap.h"
#include "tests/game/effect_bank_fixture.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using effbank::virtualPackage;

// The key takes the last four digits and the kind the two above them: vid(90, 2, 100) is 90000000
// + 20000 + 100 = 90020100.
int32_t vid(int category, int kind, int key) { return category * 1000000 + kind * 10000 + key; }

// ---- the resource map ----

TEST(AvpCategoryTable, RowsListsAndBanksKeepTheirShape) {
    int total = 0;
    std::set<int> categories;
    for (const SAvpCategoryRow& row : categoryTable) {
        SCOPED_TRACE(row.category);
        // insert reports false in second when the value is already there, which is how a repeated
        // category shows up.
        EXPECT_TRUE(categories.insert(row.category).second) << "one row per category";
        EXPECT_EQ(row.kind[AVP_KIND_CAMERA_MOTION].num, 0) << "no camera-motion entries";
        if (row.category >= 100) {
            EXPECT_EQ(row.kind[AVP_KIND_MOTION].num, 0) << "no motions from category 100 on";
        }
        for (int k = 0; k < AVP_KIND_NUM; k++) {
            // A list has entries exactly when its length is above zero. This is fatal because the
            // loop below reads through the pointer.
            ASSERT_EQ(row.kind[k].num > 0, row.kind[k].entries != nullptr);
            // The set starts anew for each kind, so a model and a motion of one category may share
            // a key, but two models may not.
            std::set<int> keys;
            for (int i = 0; i < row.kind[k].num; i++) {
                const SAvpResourceEntry& e = row.kind[k].entries[i];
                EXPECT_TRUE(keys.insert(e.key).second) << "key " << e.key << " twice in kind " << k;
                EXPECT_GE(e.key, 0);
                // Keys have four digits in an id. A key of 10000 in kind 0 would give the same id
                // as key 0 in kind 1.
                EXPECT_LT(e.key, 10000);
                EXPECT_GE(e.bank, 0);
                EXPECT_LT(e.bank, 549);
                EXPECT_GE(e.index, 0);
            }
            total += row.kind[k].num;
        }
    }
    // The sum runs over all rows and kinds, so adding or removing a table entry means changing
    // this number too.
    EXPECT_EQ(total, 1287);
    // The gap shows in the shapes below, where row 72 is category 140 and row 73 is already 142.
    EXPECT_EQ(categories.count(141), 0u);
    // Rows in table order with the list lengths of the four kinds.
    struct Shape {
        // The lengths are indexed by kind: models, textures, motions, camera motions. Category 80
        // thus has 13 models, 13 textures, 14 motions and no camera motions.
        int row, category, lengths[4];
    };
    const Shape shapes[] = {{0, 70, {23, 23, 0, 0}},   {1, 80, {13, 13, 14, 0}}, {2, 90, {32, 32, 2, 0}},
                            {5, 10, {4, 4, 3, 0}},     {32, 100, {7, 50, 0, 0}}, {34, 102, {0, 2, 0, 0}},
                            {44, 112, {0, 4, 0, 0}},   {72, 140, {20, 43, 0, 0}}, {73, 142, {29, 29, 0, 0}},
                            {83, 152, {0, 1, 0, 0}}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.category);
        EXPECT_EQ(categoryTable[s.row].category, s.category);
        for (int k = 0; k < AVP_KIND_NUM; k++) {
            EXPECT_EQ(categoryTable[s.row].kind[k].num, s.lengths[k]) << "kind " << k;
        }
    }
}

TEST(AvpCategoryTable, VirtualIdsFindTheirEntries) {
    struct Case {
        int32_t id;
        int bank, index;  // bank -1: not found
    };
    // The first seven ids are found and the rest miss for different reasons. Category 80 has 14
    // motions with keys that end at 13, so key 14 is the first one past them.
    const Case cases[] = {
        {vid(70, 0, 0), 389, 4},   {vid(70, 1, 0), 389, 16},  {vid(80, 0, 0), 62, 22},  {vid(80, 1, 0), 62, 74},
        {vid(80, 2, 0), 62, 55},   {vid(90, 2, 100), 357, 31}, {vid(117, 0, 0), 281, 48},
        {vid(102, 0, 0), -1, 0},    // category 102 lists no models
        {vid(80, 4, 0), -1, 0},     // kind digit above 3
        {vid(80, 3, 0), -1, 0},     // no camera motions
        {vid(141, 1, 0), -1, 0},    // no such category
        {vid(80, 2, 14), -1, 0},    // past the keys of the list
        {vid(90, 2, 0), -1, 0},     // keys need not start at 0
        {-vid(80, 2, 0), -1, 0},    // negative ids are real resources
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SAvpResourceEntry* e = AvpFindResourceEntry(c.id);
        if (c.bank < 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->bank, c.bank);
        EXPECT_EQ(e->index, c.index);
    }
}

// ---- packages over banks ----

class AvpVizovezoTest : public effbank::EffectBankTest {
protected:
    // Tests that delete the package themselves set package_ back to null, so it isn't deleted a
    // second time here.
    void TearDown() override {
        delete package_;
        package_ = nullptr;
        effbank::EffectBankTest::TearDown();
    }
    // Bank 62 with the effect at entries 0 and 1, motions at 55 and 56 and
    // `count` items in all.
    void writeEffectBank(const ackw::Effect& effect, const ackw::Package& pkg, int count = 60) {
        bankbuild::BankBuilder b;
        putEffect(b, 0, 1, effect, pkg);
        b.raw(55, effbank::motionItem(10)).raw(56, effbank::motionItem(20));
        // The placeholder in the last position fixes the item count: 60 puts it at entry 59. A
        // count below 58 would put it on or before the second motion.
        b.raw(count - 1, banktest::rawChunk("ZZZZ"));
        writeBank(62, b);
    }
    // Loads the bank only if it isn't loaded yet, so a test may load it earlier to take heap
    // readings. The old value of package_ is overwritten without a delete, so a caller that loads
    // again has to delete the earlier package first.
    CAvpVizovezo* loadPackage(int startTrunks = 1) {
        if (!DataMgr_IsLoadDataBank(62)) {
            load(62);
        }
        package_ = AvpVizovezo_LoadFromBank(62, 0, 1, startTrunks);
        return package_;
    }
    // The data manager returns a container for these entries and the chunk is inside it. The cast
    // holds only for entries that are stored as chunks, such as 0 and 1, and not for the motions
    // at 55 and 56.
    static IzChunk* bankChunk(int bank, int index) {
        return static_cast<IzChunk*>(static_cast<HyContainer*>(DataMgr_GetData(bank, index))->GetChunk());
    }
    // The flags, the loop counter and the servers are left out on purpose of this check, because
    // Release keeps the first two and the server binding.
    static void expectEmpty(const CAvpVizovezo& p) {
        EXPECT_EQ(p.trunks, nullptr);
        EXPECT_EQ(p.trunkNum, 0u);
        EXPECT_EQ(p.dataInst, nullptr);
        EXPECT_EQ(p.packageChunk, nullptr);
        EXPECT_EQ(p.packageCopy, nullptr);
        EXPECT_EQ(p.resourceCopy, nullptr);
        EXPECT_EQ(p.loaded, 0);
        EXPECT_EQ(p.messageCallback, nullptr);
        EXPECT_EQ(p.GetResourceNum(), 0u);
        for (int i = 0; i < AVP_RESOURCE_MAX; i++) {
            // Fatal checks end the loop at the first wrong slot instead of printing a failure for
            // each one after it.
            ASSERT_EQ(p.resources[i], nullptr) << i;
            ASSERT_EQ(p.resourceKinds[i], AVP_TAG_MODEL) << i;
        }
    }
    // Does nothing when called. Its address serves as a callback pointer that isn't null.
    static void onMessage(unsigned, float, int, int) {}

    CAvpVizovezo* package_ = nullptr;
};

TEST_F(AvpVizovezoTest, AnEmptyPackageIsBoundToTheGameServerAndReleasesHarmlessly) {
    CAvpVizovezo p;
    EXPECT_EQ(p.momServer, moms_);
    EXPECT_EQ(p.lightServer, nullptr);
    EXPECT_EQ(p.loopFlag, 1);
    EXPECT_EQ(p.startTrunks, 1);
    EXPECT_EQ(p.loopCounter, 0);
    expectEmpty(p);
    // These values differ from the initial 1, 0 and 1, so a release that reset them would be
    // noticed.
    p.loopFlag = 0;
    p.loopCounter = 4;
    p.startTrunks = 0;
    p.Release();
    // The second call finds a package that is already empty and must change nothing.
    p.Release();
    expectEmpty(p);
    EXPECT_EQ(p.loopFlag, 0) << "release keeps the holder's flags";
    EXPECT_EQ(p.loopCounter, 4);
    EXPECT_EQ(p.startTrunks, 0);
    EXPECT_EQ(p.momServer, moms_);
}

TEST_F(AvpVizovezoTest, LoadWorksOnCopiesOfTheBankChunks) {
    writeEffectBank(effbank::trunksEffect(2), virtualPackage({vid(80, 2, 0)}));
    load(62);
    // Takes header and data of the bank's chunk byte by byte before the load, so any write into
    // the bank during loading shows in the comparison later.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(bankChunk(62, 0)),
                                      reinterpret_cast<uint8_t*>(bankChunk(62, 0)) + bankChunk(62, 0)->headerSize +
                                          bankChunk(62, 0)->dataSize);
    ASSERT_NE(loadPackage(), nullptr);
    EXPECT_EQ(package_->loaded, 1);
    EXPECT_EQ(package_->loopCounter, 0);
    ASSERT_NE(package_->packageChunk, nullptr);
    EXPECT_EQ(static_cast<void*>(package_->packageChunk), package_->packageCopy);
    EXPECT_NE(static_cast<void*>(package_->packageChunk), static_cast<void*>(bankChunk(62, 0)));
    EXPECT_NE(package_->resourceCopy, static_cast<void*>(bankChunk(62, 1)));
    ASSERT_NE(package_->dataInst, nullptr);
    EXPECT_EQ(package_->dataInst->GetTrunkDataNum(), 2u);
    // The instance relocated its copy; writing into the copy leaves the bank's chunk as it was.
    // (Word 36 is trunk 0's option parameter, no pointer.)
    std::memset(static_cast<uint8_t*>(package_->packageCopy) + 36, 0xEE, 4);
    // Four bytes of 0xEE read back as 0xEEEEEEEE, which proves that the data instance reads from
    // the package's copy.
    EXPECT_EQ(package_->dataInst->GetOptionParam(0), int(0xEEEEEEEE));
    EXPECT_EQ(std::memcmp(before.data(), bankChunk(62, 0), before.size()), 0);
    // Serialising the same effect again gives a reference that doesn't depend on the bank, so this
    // also covers changes made while the bank itself was loaded.
    const std::vector<uint8_t> written = effbank::itemBytes(ackw::WriteABDA(effbank::trunksEffect(2)));
    EXPECT_EQ(before, written) << "the bank still holds the chunk as written";
}

TEST_F(AvpVizovezoTest, TheStartTrunksFlagDecidesWhetherLoadRunsOneTrunkPerTrunk) {
    writeEffectBank(effbank::trunksEffect(3), virtualPackage({}));
    // Both rounds use the same bank, which stays loaded, and differ only in the flag.
    for (int start : {1, 0}) {
        SCOPED_TRACE(start);
        ASSERT_NE(loadPackage(start), nullptr);
        EXPECT_EQ(package_->dataInst->GetTrunkDataNum(), 3u);
        if (start) {
            ASSERT_EQ(package_->GetTrunkNum(), 3u);
            for (unsigned i = 0; i < 3; i++) {
                AckTrunk* t = package_->GetTrunk(i);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->trunkNo, i);
                EXPECT_TRUE(t->flags & ACK_TRUNK_FLAG_STARTED) << "started on the package's data";
                EXPECT_EQ(t->status.momServer, moms_);
            }
            EXPECT_EQ(package_->GetTrunk(3), nullptr);
            // The trunks run the effect: its leaves live three frames.
            int frames = 0;
            // The limit of 20 makes an effect that doesn't end fail the check below instead of
            // hanging the test. Trunk 0 alone decides when to stop, but all three are advanced in
            // each frame.
            while (!package_->GetTrunk(0)->IsEnd() && frames < 20) {
                for (unsigned i = 0; i < 3; i++) {
                    package_->GetTrunk(i)->ServerExec(1.0f);
                    package_->GetTrunk(i)->ServerPostExec();
                }
                frames++;
            }
            EXPECT_GE(frames, 3);
            EXPECT_LT(frames, 20);
        } else {
            EXPECT_EQ(package_->trunks, nullptr);
            EXPECT_EQ(package_->GetTrunkNum(), 0u);
            EXPECT_EQ(package_->GetTrunk(0), nullptr);
        }
        // loadPackage overwrites the pointer in the next round, so this package has to be deleted
        // here.
        delete package_;
        package_ = nullptr;
    }
}

TEST_F(AvpVizovezoTest, DeletingOrReloadingAPackageGivesBackBothHeaps) {
    writeEffectBank(effbank::trunksEffect(2), virtualPackage({vid(80, 2, 0), vid(80, 2, 1), vid(80, 0, 3)}));
    load(62);
    // The readings come after the bank load and before the package is created, so the bank's own
    // memory doesn't count against the package.
    const IzHeapStatus engine = effbank::engineHeapStatus();
    const SpkHeapStatus kit = effbank::kitHeapStatus();
    // Kept in a local pointer and deleted by the test, so the fixture's teardown has nothing to do
    // with it.
    auto* p = new CAvpVizovezo();
    p->messageCallback = onMessage;
    ASSERT_EQ(p->Load(bankChunk(62, 0), bankChunk(62, 1)), 1);
    EXPECT_EQ(p->GetResourceNum(), 3u);
    EXPECT_EQ(p->messageCallback, nullptr) << "load starts from the empty state";
    // Any value other than 0 would do, as long as the reload has something to reset.
    p->loopCounter = 7;
    // A second load releases the first: same trunks, proxies and copies, counter back to 0.
    ASSERT_EQ(p->Load(bankChunk(62, 0), bankChunk(62, 1)), 1);
    EXPECT_EQ(p->GetResourceNum(), 3u);
    EXPECT_EQ(p->GetTrunkNum(), 2u);
    EXPECT_EQ(p->loopCounter, 0);
    delete p;
    EXPECT_TRUE(effbank::sameStatus(effbank::engineHeapStatus(), engine));
    EXPECT_TRUE(effbank::sameStatus(effbank::kitHeapStatus(), kit));
}

TEST_F(AvpVizovezoTest, AFailedCopyReportsFailureAndLeavesThePackageEmpty) {
    // Forty trunks make the package chunk larger than the 4096-byte heap used further down.
    ackw::Effect big = effbank::trunksEffect(40);
    writeEffectBank(big, virtualPackage({vid(80, 2, 0)}));
    load(62);
    CAvpVizovezo p;
    // A null chunk in either position makes Load return 0, and nothing from the other chunk may
    // remain.
    EXPECT_EQ(p.Load(nullptr, bankChunk(62, 1)), 0);
    expectEmpty(p);
    EXPECT_EQ(p.Load(bankChunk(62, 0), nullptr), 0);
    expectEmpty(p);
    // An engine heap too small for the package copy.
    std::vector<uint32_t> area(1024);
    // The heap works inside the vector's memory, 1024 words of 4 bytes or 4096 bytes, so the
    // vector has to outlive it.
    IzHeap small(area.data(), unsigned(area.size() * 4), 32);
    IzHeap* previous = IzHeapGetGlobal();
    IzHeapSetGlobal(&small);
    // The data alone is larger than the whole small heap, so the copy can't fit whatever the heap
    // needs for its own bookkeeping.
    ASSERT_GT(bankChunk(62, 0)->dataSize, 4096u);
    const int loaded = p.Load(bankChunk(62, 0), bankChunk(62, 1));
    // The former heap returns right after the call, since the last load of this test needs room
    // for the full package.
    IzHeapSetGlobal(previous);
    EXPECT_EQ(loaded, 0);
    expectEmpty(p);
    IzHeapStatus s;
    small.GetStatus(&s, 0);
    EXPECT_EQ(s.usedCount, 0u) << "the resource copy made first is given back";
    // The same package loads once memory is there.
    EXPECT_EQ(p.Load(bankChunk(62, 0), bankChunk(62, 1)), 1);
    EXPECT_EQ(p.GetTrunkNum(), 40u);
}

// ---- virtual resources ----

TEST_F(AvpVizovezoTest, VirtualResourcesBecomeProxiesOfBankItems) {
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        // Per slot: the proxy index its slot holds, -1 unattached.
        std::vector<int> slots;
        std::vector<uint32_t> kinds;
        std::vector<int> motionItems;  // bank-62 entry each motion proxy shows, -1 none
    };
    // In the case with a shared id, slot 0 creates proxy 0, slot 1 finds no entry and slot 2 takes
    // proxy 0 again. That gives slots 0, -1, 0 and a resource count of 1.
    const Case cases[] = {
        {"category 80 motion key 0 is bank 62 entry 55", {vid(80, 2, 0)}, {0}, {AVP_TAG_MOTION}, {55}},
        {"category 102 lists no models", {vid(102, 0, 0)}, {-1}, {}, {}},
        {"a kind digit of 4 is not found", {vid(80, 4, 0)}, {-1}, {}, {}},
        {"two slots of one id share one proxy",
         {vid(80, 2, 1), vid(102, 0, 0), vid(80, 2, 1)},
         {0, -1, 0},
         {AVP_TAG_MOTION},
         {56}},
        {"a motion entry without an item gives an empty proxy", {vid(80, 2, 13)}, {0}, {AVP_TAG_MOTION}, {-1}},
        {"a model proxy and a motion proxy in slot order",
         {vid(80, 0, 2), vid(80, 2, 0)},
         {0, 1},
         {AVP_TAG_MODEL, AVP_TAG_MOTION},
         {-1, 55}},
    };
    // The loop starts by freeing bank 62, so a first version is written and loaded for it here.
    writeEffectBank(effbank::trunksEffect(1), virtualPackage({}));
    load(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bankbuild::BankBuilder b;
        putEffect(b, 0, 1, effbank::trunksEffect(1), virtualPackage(c.ids));
        b.raw(55, effbank::motionItem(10)).raw(56, effbank::motionItem(20)).raw(59, banktest::rawChunk("ZZZZ"));
        // With the bank freed, loadPackage sees it as not loaded and reads the version written
        // next. Otherwise the ids of the previous case would still be in memory.
        freeBank(62);
        writeBank(62, b);
        package_ = nullptr;
        CAvpVizovezo* p = loadPackage();
        ASSERT_NE(p, nullptr);
        AckDataInst* inst = p->dataInst;
        ASSERT_EQ(inst->resourceNum, c.ids.size());
        EXPECT_EQ(p->GetResourceNum(), c.kinds.size());
        for (size_t s = 0; s < c.ids.size(); s++) {
            // A slot must hold the very pointer kept in resources, which is what tells a shared
            // proxy from two equal ones.
            EXPECT_EQ(inst->GetResourcePtr(unsigned(s)), c.slots[s] < 0 ? nullptr : p->resources[c.slots[s]])
                << "slot " << s;
        }
        for (size_t r = 0; r < c.kinds.size(); r++) {
            EXPECT_EQ(p->resourceKinds[r], c.kinds[r]) << "proxy " << r;
            if (c.kinds[r] == AVP_TAG_MOTION) {
                auto* m = static_cast<SpkEssenceMotion*>(p->resources[r]);
                EXPECT_EQ(std::string(m->GetTag(), 4), "NXMO");
                EXPECT_EQ(m->kind, unsigned(SPK_MOTION_KIND_NODE));
                const int item = c.motionItems[r];
                auto* bankMotion = item < 0 ? nullptr : static_cast<HyMotion*>(DataMgr_GetData(62, item));
                EXPECT_EQ(m->motion, bankMotion ? bankMotion->_getNnMotion()->GetMotion() : nullptr);
                // Rules out a match of two null pointers when the case names a real motion.
                if (bankMotion) {
                    EXPECT_NE(m->motion, nullptr);
                }
            } else if (c.kinds[r] == AVP_TAG_MODEL) {
                // Entry 24 is a placeholder scene, not a model: a proxy without an object.
                EXPECT_EQ(static_cast<SpkEssenceModel*>(p->resources[r])->drawObject, nullptr);
            }
        }
        // The next round frees the bank, and this package's proxies point into it, so the package
        // goes first.
        delete package_;
        package_ = nullptr;
    }
}

TEST_F(AvpVizovezoTest, AMissingTextureWithoutTheFallbackIsPrintedAndStaysUnattached) {
    // Bank 62 has 60 items: entry 74 is past its count and there is no entry 72.
    writeEffectBank(effbank::trunksEffect(1), virtualPackage({vid(80, 1, 0)}), 60);
    // A texture that can't be resolved doesn't fail the load: the package is returned with its one
    // slot empty and no proxies.
    ASSERT_NE(loadPackage(), nullptr);
    EXPECT_EQ(package_->dataInst->GetResourcePtr(0), nullptr);
    EXPECT_EQ(package_->GetResourceNum(), 0u);
    const std::string printed = IzPrintCapture::text();
    EXPECT_NE(printed.find("[CAvpVizovezo::SolveVirtualResource] No Texture (bank:62)(data:74)(resourceID:80010000)!"),
              std::string::npos)
        << printed;
}

TEST_F(AvpVizovezoTest, AnItemOfAnotherKindIsReportedOnceAsTheDataManagerReportsIt) {
    // Entries 55 and 56 hold motions where a package and its resources are
    // asked for.
    writeEffectBank(effbank::trunksEffect(1), virtualPackage({}));
    load(62);
    // Both wrong requests are made twice, so that the counts below can show that a repeated
    // request prints no second line.
    for (int i = 0; i < 2; i++) {
        // The result isn't checked but is deleted all the same, which does nothing if it is null.
        delete AvpVizovezo_LoadFromBank(62, 55, 1, 1);
        delete AvpVizovezo_LoadFromBank(62, 0, 56, 1);
    }
    // Counts how often a line occurs in the text. Each search starts one character after the last
    // match, so the same match isn't found again.
    const auto count = [](const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            n++;
        }
        return n;
    };
    const std::string printed = IzPrintCapture::text();
    EXPECT_EQ(count(printed, "DataMgr: bank 62 entry 55, ABDA asked: it holds HMOT"), 1) << printed;
    EXPECT_EQ(count(printed, "DataMgr: bank 62 entry 56, ABRS asked: it holds HMOT"), 1) << printed;
    // The package and its resources where they are load without a line.
    ASSERT_NE(loadPackage(), nullptr);
    EXPECT_EQ(IzPrintCapture::text().find("DataMgr: bank 62 entry 0,"), std::string::npos);
    EXPECT_EQ(IzPrintCapture::text().find("DataMgr: bank 62 entry 1,"), std::string::npos);
}

TEST_F(AvpVizovezoTest, AnEntryInABankNotLoadedLoadsTheBankThroughTheJobQueueFirst) {
    // The table maps this id to entry 31 of bank 357, which is why the second bank has its motion
    // there.
    writeEffectBank(effbank::trunksEffect(1), virtualPackage({vid(90, 2, 100)}));
    bankbuild::BankBuilder other;
    other.raw(31, effbank::motionItem(12));
    writeBank(357, other);
    // Bank 357 is written but not loaded at this point, so its loaded state further down must come
    // from the package load.
    ASSERT_EQ(DataMgr_IsLoadDataBank(357), 0);
    ASSERT_NE(loadPackage(), nullptr);
    EXPECT_EQ(loadState(357), uint32_t(DATA_BANK_STATE_LOADED));
    ASSERT_EQ(package_->GetResourceNum(), 1u);
    auto* bankMotion = static_cast<HyMotion*>(DataMgr_GetData(357, 31));
    ASSERT_NE(bankMotion, nullptr);
    EXPECT_EQ(static_cast<SpkEssenceMotion*>(package_->resources[0])->motion, bankMotion->_getNnMotion()->GetMotion());
    EXPECT_EQ(package_->dataInst->GetResourcePtr(0), package_->resources[0]);
}

TEST_F(AvpVizovezoTest, The257thVirtualResourceStaysUnattached) {
    // 257 model and motion ids of the table, and a small bank for each bank they name.
    std::vector<int32_t> ids;
    std::set<int> banks;
    for (const SAvpCategoryRow& row : categoryTable) {
        // Textures are left out because a missing one may stay without a proxy. A model or motion
        // id gets a proxy even if the bank has no item for it, so each id here takes up one place.
        for (int k : {AVP_KIND_MODEL, AVP_KIND_MOTION}) {
            // Once 257 ids are collected, the outer loops still run on but add nothing more.
            for (int i = 0; i < row.kind[k].num && ids.size() < 257; i++) {
                ids.push_back(vid(row.category, k, row.kind[k].entries[i].key));
                banks.insert(row.kind[k].entries[i].bank);
            }
        }
    }
    ASSERT_EQ(ids.size(), 257u);
    writeEffectBank(effbank::trunksEffect(1), virtualPackage(ids));
    for (int bank : banks) {
        // Bank 62 already holds the effect and its resource list, and writing the small bank over
        // it would lose the package.
        if (bank != 62) {
            bankbuild::BankBuilder b;
            b.raw(0, banktest::rawChunk("ZZZZ"));
            writeBank(bank, b);
        }
    }
    ASSERT_NE(loadPackage(), nullptr);
    EXPECT_EQ(package_->GetResourceNum(), 256u);
    // The ids are all different, since categories and keys within a list don't repeat. No proxy is
    // shared, and slot s matches proxy s.
    for (unsigned s = 0; s < 256; s++) {
        ASSERT_EQ(package_->dataInst->GetResourcePtr(s), package_->resources[s]) << s;
    }
    // Slots count from 0, so 256 is the one for the 257th id, for which there is no proxy left.
    EXPECT_EQ(package_->dataInst->GetResourcePtr(256), nullptr);
    for (int bank : banks) {
        EXPECT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }
}

// ---- the hooks ----

TEST_F(AvpVizovezoTest, ThePlayerManagersPackageLinksLoadAndDeleteDataOnlyPackages) {
    // The player manager's package holds data only: its users start the trunks.
    writeEffectBank(effbank::trunksEffect(2), virtualPackage({vid(80, 2, 0)}));
    load(62);
    const SpkHeapStatus kit = effbank::kitHeapStatus();
    CAvpVizovezo* p = PlayerMgrGame->loadEffectPackage(bankChunk(62, 0), bankChunk(62, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->startTrunks, 0);
    EXPECT_EQ(p->GetTrunkNum(), 0u);
    // The data describes two trunks although none was created, which is what leaves the starting
    // to the package's users.
    EXPECT_EQ(p->dataInst->GetTrunkDataNum(), 2u);
    EXPECT_EQ(p->GetResourceNum(), 1u);
    PlayerMgrGame->deleteEffectPackage(p);
    EXPECT_TRUE(effbank::sameStatus(effbank::kitHeapStatus(), kit));
    // A null package chunk gives a null result rather than an empty package.
    EXPECT_EQ(PlayerMgrGame->loadEffectPackage(nullptr, bankChunk(62, 1)), nullptr);
    // Without a player manager the players have no package.
    AckDataInst* data = nullptr;
    AckMomServer* mom = nullptr;
    AckLightServer* light = nullptr;
    // The call below has to run without a player manager, so this makes sure that none exists.
    ASSERT_EQ(pPlayerMgr, nullptr);
    EXPECT_EQ(PlayerGame->effectPackage(&data, &mom, &light), 0);
    // The pointer began as null and must still be null, so a call that returns 0 hasn't written to
    // it.
    EXPECT_EQ(data, nullptr);
}

}  // namespace
