// The monitor's screen on the headless display: bank 241's package draws a
// magenta square that fills render layer 0, and the monitor model's quad
// shows that picture when it maps texture 1 of its list (the entry the
// monitor swaps for layer 0's render texture), and its own texels when it
// maps texture 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/render/env_mgr.h"
#include "game/stage/put01.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/colour_effect_display.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/graphics/tex_dds_writer.h"
// clang-format off
#include "tests/game/stage_display_fixture.h"
// clang-format on

namespace {

using stagedisplay::kHeight;
using stagedisplay::kWidth;

constexpr int kScreenModelBank = 13;  // 0: quad mapping texture 1, 1: quad mapping texture 0
constexpr float kScreenHalf = 3.0f;
constexpr float kMonitorX = 5.0f;  // right of the main camera's axis
constexpr int kMagenta[3] = {255, 0, 255};

// A one-quad model whose material maps entry `texture` of its list.
std::vector<uint8_t> screenModel(int texture)
{
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, arttest::kObjectType, true,
                                         kScreenHalf, {1, 1, 1, 1}, -1, false, texture));
    return banktest::izChunk("HMDL", f.build());
}

class MonitorScreenDisplayTest : public stagedisplay::StageDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StageDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(servers_.start());
        // One 4 x 4 texture of noise; each model's list holds it twice, so
        // the list has an entry 1 for the monitor to replace.
        const std::vector<uint8_t> tex = banktest::izChunk("HTEX", textest::writeDds(textest::rgbaLayout(4, 4)).bytes);
        banks_.write(kScreenModelBank, {{tex, screenModel(1), textest::tableChunk({0, 0}), screenModel(0),
                                         textest::tableChunk({0, 0})}});
        arttest::Banks::load(kScreenModelBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(kScreenModelBank), 2);

        // Bank 241: trunks 0 and 1 each draw a magenta square far larger
        // than layer 0's view.
        std::vector<std::vector<uint8_t>> items(MONITOR_RESOURCE_ENTRY + 1, banktest::rawChunk("ZZZZ"));
        items[MONITOR_DATA_ENTRY] = effbank::itemBytes(ackw::WriteABDA(ackw::Effect{0, 2005080902, {trunk(), trunk()}}));
        items[MONITOR_RESOURCE_ENTRY] =
            effbank::itemBytes(ackw::WriteABRS(fxcolour::colourPackage({0xFFFF00FFu})));
        banks_.write(MONITOR_BANK, {items});
        arttest::Banks::load(MONITOR_BANK);
        ASSERT_TRUE(DataMgr_IsLoadDataBank(MONITOR_BANK));
        world_ = std::make_unique<arttest::World>();
    }
    void TearDown() override
    {
        delete monitor_;
        monitor_ = nullptr;
        world_.reset();
        servers_.finish();
        StageDisplayTest::TearDown();
    }
    static ackw::Trunk trunk()
    {
        ackw::Branch b;
        b.flags = 0x1;  // made when the trunk starts
        b.branchId = 0;
        b.leaves = {fxcolour::square(5000.0f, 0)};
        ackw::Trunk t;
        t.branches.push_back(b);
        return t;
    }
    CMONITOR00* make(int model)
    {
        SArticleCreateParam rec = arttest::record(60, ARTICLE_TYPE_MONITOR00, kMonitorX, model);
        rec.param13 = kScreenModelBank;
        monitor_ = new CMONITOR00(world_->root, &rec, nullptr);
        return monitor_;
    }
    // One frame of the monitor: its picture into layer 0, then every layer.
    std::vector<uint8_t> frame()
    {
        monitor_->Main();
        monitor_->Draw();
        render();
        std::vector<uint8_t> rgba = frame_->rgba();
        monitor_->Post();
        HySystemEndFrame();
        return rgba;
    }

    fxcolour::EffectServers servers_;
    CMONITOR00* monitor_ = nullptr;
};

TEST_F(MonitorScreenDisplayTest, TheScreenShowsThePictureWhereTheQuadMapsTexture1)
{
    make(0);
    ASSERT_NE(monitor_->m_Package, nullptr);
    ASSERT_NE(monitor_->m_Trunk[0], nullptr);
    ASSERT_NE(monitor_->m_Trunk[1], nullptr);
    const std::vector<uint8_t> rgba = frame();
    const layerdisplay::Rgb magenta = {255, 0, 255};
    EXPECT_EQ(texel(g_EnvMgr->m_pColorTex[MONITOR_LAYER], 256, 256), magenta) << "the picture in layer 0";

    // The colour fills one upright rectangle around the monitor's projected
    // position, right of the screen's middle, and shows nowhere else.
    const fxcolour::Spot spot = fxcolour::find(rgba, kWidth, kHeight, kMagenta[0], kMagenta[1], kMagenta[2]);
    ASSERT_GT(spot.count, 400);
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const uint8_t* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
            if (std::abs(p[0] - kMagenta[0]) > 8 || std::abs(p[1] - kMagenta[1]) > 8 ||
                std::abs(p[2] - kMagenta[2]) > 8)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const int w = right - left + 1, h = bottom - top + 1;
    EXPECT_NEAR(double(spot.count), double(w) * h, 0.02 * w * h) << "a filled rectangle";
    EXPECT_NEAR(double(w), double(h), 2.0) << "the square quad";
    EXPECT_NEAR(spot.y, (kHeight - 1) * 0.5, 1.5);
    EXPECT_GT(spot.x, kWidth * 0.5 + w * 0.5) << "the quad lies right of the middle";
    EXPECT_GT(left, kWidth / 2);
    EXPECT_LT(w, kWidth / 2);
}

// Without the swap reaching entry 0, the quad mapping texture 0 shows its
// own noise texels, not the picture of layer 0.
TEST_F(MonitorScreenDisplayTest, AQuadMappingTexture0KeepsItsOwnTexels)
{
    make(1);
    ASSERT_NE(monitor_->m_Package, nullptr);
    const std::vector<uint8_t> rgba = frame();
    EXPECT_EQ(texel(g_EnvMgr->m_pColorTex[MONITOR_LAYER], 256, 256), (layerdisplay::Rgb{255, 0, 255}))
        << "the picture still plays into layer 0";
    EXPECT_EQ(fxcolour::find(rgba, kWidth, kHeight, kMagenta[0], kMagenta[1], kMagenta[2]).count, 0);
    // The quad is drawn all the same: something other than the black
    // background shows where it lies.
    int lit = 0;
    for (int x = kWidth / 2; x < kWidth; x++) {
        const uint8_t* p = &rgba[(size_t(kHeight / 2) * kWidth + size_t(x)) * 4];
        lit += p[0] + p[1] + p[2] > 30 ? 1 : 0;
    }
    EXPECT_GT(lit, 20);
}

}  // namespace
