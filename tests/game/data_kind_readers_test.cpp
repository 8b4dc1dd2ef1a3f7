// Loaders that read one bank entry of a known kind: an entry of another kind
// reads as missing, as it always did, and is reported once with the data
// manager's own line, so that a replayed run's log check sees it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/app/data_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/colli_file.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/article_components.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/effect_bank_fixture.h"

namespace {

constexpr int kBank = 201;

class DataKindReadersTest : public effbank::EffectBankTestT<camtest::CamTest> {
protected:
    void SetUp() override
    {
        EffectBankTestT::SetUp();
        if (HasFatalFailure())
            return;
        // Camera motions at 0 and 2, motions at 1, 3 and 4, a motion of the
        // other kind (HMAT) at 5.
        bankbuild::BankBuilder b;
        b.raw(0, camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0}));
        b.raw(1, effbank::motionItem(10));
        b.raw(2, camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0}));
        b.raw(3, effbank::motionItem(10));
        b.raw(4, effbank::motionItem(10));
        b.raw(5, banktest::izChunk("HMAT", hytest::motionFile({{0, {{0, 0}, {10, 1}}}}, 0, 10)));
        writeBank(kBank, b);
        load(kBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kBank), 1);
        g_CPauseMgr.Init();
        mgr_ = new_CamCtrlMgr(root_);
        ASSERT_NE(mgr_, nullptr);
    }
    void TearDown() override
    {
        delete mgr_;
        g_CPauseMgr.Init();
        EffectBankTestT::TearDown();
    }
    CCamCtrlMgr* mgr_ = nullptr;
};

TEST_F(DataKindReadersTest, AnEntryOfAnotherKindReadsAsMissingAndIsReportedOnceAsTheDataManagerReportsIt)
{
    struct Case {
        const char* loader;
        // Reads the wrong entry; true when the loader took it as missing.
        std::function<bool()> readWrong;
        const char* line;
    };
    const Case cases[] = {
        {"camera motion", [this] { return mgr_->SetCamMotion(kBank, 1, 0, 0.0f, nullptr, 0) == 0; },
         "DataMgr: bank 201 entry 1, HCAM asked: it holds HMOT"},
        {"motion", [] { return ArticleGetMotion(kBank, 0) == nullptr; },
         "DataMgr: bank 201 entry 0, HMOT asked: it holds HCAM"},
        {"node motion", [] { return DataMgr_GetNodeMotion(kBank, 5) == nullptr; },
         "DataMgr: bank 201 entry 5, HMOT asked: it holds HMAT"},
        {"collision container",
         [] {
             CCollisionFileManage::Create(kBank, 3, 9201);
             return CCollisionFileManage::EnemyCollisionDataList.count(9201) == 0;
         },
         "DataMgr: bank 201 entry 3, HCCL asked: it holds HMOT"},
        {"effect package container",
         [] {
             CAvpVizovezo* package = EnemyMgr_LoadPackage(kBank, 2, 4);
             const bool empty = package->packageCopy == nullptr;
             delete package;
             return empty;
         },
         "DataMgr: bank 201 entry 2, ABDA asked: it holds HCAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loader);
        EXPECT_TRUE(c.readWrong());
        EXPECT_TRUE(c.readWrong());
        EXPECT_EQ(count(IzPrintCapture::text(), c.line), 1) << IzPrintCapture::text();
    }
    EXPECT_EQ(count(IzPrintCapture::text(), "DataMgr: bank 201 entry 4, ABRS asked: it holds HMOT"), 1)
        << IzPrintCapture::text();
    // The right entries load without a line.
    const size_t before = IzPrintCapture::text().size();
    EXPECT_EQ(mgr_->SetCamMotion(kBank, 0, 0, 0.0f, nullptr, 0), 1);
    EXPECT_NE(ArticleGetMotion(kBank, 1), nullptr);
    EXPECT_NE(DataMgr_GetNodeMotion(kBank, 1), nullptr);
    EXPECT_EQ(IzPrintCapture::text().find("DataMgr:", before), std::string::npos) << IzPrintCapture::text();
}

}  // namespace
