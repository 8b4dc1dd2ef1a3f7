// The I/O error screen over a real data bank 111: it asks the job queue for
// the bank, waits for it, builds its cell-sprite scene and crops from the
// bank's containers, plays the animation bank that the I/O check's error and
// the settings' aspect class choose, looping, and counts its time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/io/jvs_mode.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "tests/spangle/cs_block_writer.h"

namespace {

// Scene with banks 0 to 8; bank i lasts 10 + i frames.
std::vector<uint8_t> errorScene()
{
    cstest::Scene s;
    cstest::Family f;
    f.casts.push_back(cstest::Cast{});
    cstest::Face face;
    face.w = 64;
    face.h = 32;
    face.tex = 0;
    face.crop = 0;
    f.faces.push_back(face);
    s.families.push_back(f);
    for (int i = 0; i < 9; i++) {
        cstest::Bank bank;
        bank.end = 10 + i;
        bank.motions.push_back(cstest::Motion{});
        s.banks.push_back(bank);
    }
    return cstest::sceneBlock(s);
}

class JvsErrTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        std::vector<std::vector<uint8_t>> entries;
        for (int i = 0; i < 24; i++)
            entries.push_back(banktest::rawChunk("ZZZZ"));
        entries[JVS_ERR_ENTRY_SCENE] = banktest::izChunk("HCSA", errorScene());
        cstest::CropList crops;
        crops.crops.push_back(cstest::Crop{0, 0.0f, 0.0f, 1.0f, 1.0f});
        entries[JVS_ERR_ENTRY_CROPS] = banktest::izChunk("HCSC", cstest::cropBlock({crops}));
        writeBank(JVS_ERR_BANK, {entries});
        savedErrNo = g_JvsErrNo;
        host = std::make_unique<testenv::JvsHostDouble>();
        host->currentMode = 11;
    }
    void TearDown() override
    {
        host.reset();
        pConfigMgr = nullptr;
        g_JvsErrNo = savedErrNo;
        BankTest::TearDown();
    }
    // Enters the error screen and runs frames until its bank has loaded.
    CJvsErr* enter()
    {
        NewJVS_ERR();
        EXPECT_EQ(host->modeTasks.size(), 1u);
        CJvsErr* screen = host->modeTasks.empty() ? nullptr : dynamic_cast<CJvsErr*>(host->modeTasks[0]);
        if (!screen)
            return nullptr;
        host->frame();
        EXPECT_EQ(screen->m_Ready, 0) << "the bank is still queued";
        g_pJobMgr->Flush();
        EXPECT_EQ(DataMgr_IsLoadDataBank(JVS_ERR_BANK), 1);
        return screen;
    }
    std::unique_ptr<testenv::JvsHostDouble> host;
    int32_t savedErrNo = 0;
};

TEST_F(JvsErrTest, BuildsTheSceneOnceTheBankIsLoadedAndPlaysTheChosenBankLooping)
{
    g_JvsErrNo = 1;  // aspect class unknown without a settings manager: bank 6
    CJvsErr* screen = enter();
    ASSERT_NE(screen, nullptr);
    screen->m_Player.priority = 0;  // the set-up gives the priority, whatever the player held
    host->frame();
    ASSERT_EQ(screen->m_Ready, 1);
    ASSERT_NE(screen->m_pScene, nullptr);
    EXPECT_EQ(screen->m_pScene->GetAnimBankCount(), 9);
    ASSERT_NE(screen->m_pCrops, nullptr);
    EXPECT_EQ(screen->m_pCrops->GetCount(), 1);
    EXPECT_EQ(screen->m_Player.GetScene(), screen->m_pScene);
    EXPECT_EQ(screen->m_Player.GetAnimBankNo(), 6);
    EXPECT_TRUE(screen->m_Player.IsLoop());
    EXPECT_EQ(screen->m_Player.priority, 5000);
    EXPECT_FLOAT_EQ(screen->m_Player.GetFrame(), 1.0f);
    EXPECT_FLOAT_EQ(screen->m_Time, 1.0f);
    // Bank 6 lasts 16 frames; the screen loops it and keeps counting.
    for (int i = 0; i < 17; i++)
        host->frame();
    EXPECT_FLOAT_EQ(screen->m_Time, 18.0f);
    EXPECT_FLOAT_EQ(screen->m_Player.GetFrame(), 2.0f);
    EXPECT_TRUE(host->nextModes.empty());
}

TEST_F(JvsErrTest, WideAspectClassesKeepTheErrorsOwnBank)
{
    CConfigMgr settings;
    settings.aspectClass = 4;
    pConfigMgr = &settings;
    g_JvsErrNo = 0;
    CJvsErr* screen = enter();
    ASSERT_NE(screen, nullptr);
    host->frame();
    ASSERT_EQ(screen->m_Ready, 1);
    EXPECT_EQ(screen->m_Player.GetAnimBankNo(), 0);
}

}  // namespace
