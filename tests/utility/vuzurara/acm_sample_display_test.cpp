// The sample effect from fs/effect/ played on the test display for a few
// hundred frames: it loads, runs without an error line, changes the picture
// from frame to frame and ends when its trunk's life says. A few frames are
// saved as PNG files under acm_sample_frames/ in the working folder (the
// build folder under ctest) for a person to look at.
#include <gtest/gtest.h>

#include "tests/model/nnframe_fixture.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graphics/hy_vuzurara.h"
#include "system/iz_chunk_utl.h"
#include "tests/common/test_env.h"
#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/acm_sample_effect.h"
#include "utility/vuzurara/ack_trunk.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

class AcmSampleDisplay : public ackt::AckLeafDisplayTest {
protected:
    void TearDown() override
    {
        delete trunk_;
        AckLeafDisplayTest::TearDown();
    }

    // Loads the archive as a game would: read, checked, resolved in place.
    void Load()
    {
        std::string file;
        ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/" + acmsample::kSamplePath, &file));
        words_.assign((file.size() + 3) / 4, 0);
        std::memcpy(words_.data(), file.data(), file.size());
        IzChunk* archive = reinterpret_cast<IzChunk*>(words_.data());
        ASSERT_EQ(IzIZCA_Check(archive, unsigned(file.size())), 1);
        ASSERT_EQ(IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(file.size())), 1);
        auto* data = reinterpret_cast<SpChunk*>(IzIZCA_GetCnk(archive, 0, acmsample::kDataIndex));
        auto* package = reinterpret_cast<SpChunk*>(IzIZCA_GetCnk(archive, 0, acmsample::kPackageIndex));
        ASSERT_NE(data, nullptr);
        ASSERT_NE(package, nullptr);
        inst_ = new AckDataInst(data, 0, 0);
        ASSERT_NE(inst_->AttachResource(package), 0u);
        trunk_ = new AckTrunk(1.0f);
        ASSERT_EQ(trunk_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    }

    void Frame() { RenderTrunk(trunk_); }

    std::vector<uint32_t> words_;
    AckTrunk* trunk_ = nullptr;
};

TEST_F(AcmSampleDisplay, SamplePlaysWithoutErrorsChangesThePictureAndEndsWithItsTrunk)
{
    // Drawn into a frame buffer that can be saved as pictures.
    nntest::FrameTarget target(hyenvtest::kSize, hyenvtest::kSize);
    ASSERT_TRUE(target.ok());
    Load();
    const std::set<int> saved = {10, 25, 45, 90, 140, 200};
    const std::string folder = "acm_sample_frames";
    std::filesystem::create_directories(folder);
    const int life = int(acmsample::kSampleLife);
    std::vector<uint8_t> previous = target.rgba();
    int changed = 0;
    int lit = 0;
    testing::internal::CaptureStderr();
    for (int f = 1; f <= life + 20; f++) {
        Frame();
        EXPECT_EQ(trunk_->IsEnded(), f >= life) << "frame " << f;
        const std::vector<uint8_t> now = target.rgba();
        if (f <= life) {
            changed += now != previous;
            lit += nntest::comparePictures(now, std::vector<uint8_t>(now.size(), 0), 8).covered > 0;
        }
        previous = now;
        if (saved.count(f)) {
            char name[64];
            std::snprintf(name, sizeof(name), "%s/storm_%03d.png", folder.c_str(), f);
            EXPECT_TRUE(target.savePng(name)) << name;
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Err"), std::string::npos) << err;
    EXPECT_GT(changed, life * 9 / 10) << "the picture changes from frame to frame";
    EXPECT_GT(lit, life * 9 / 10);
    const std::vector<uint8_t> black(previous.size(), 0);
    EXPECT_EQ(nntest::comparePictures(previous, black, 8).covered, 0) << "nothing left once the trunk has ended";
}

}  // namespace
