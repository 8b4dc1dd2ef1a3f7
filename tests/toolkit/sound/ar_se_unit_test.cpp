#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include "tests/common/wav_file.h"
#include <thread>
#include <vector>

#include "tests/middleware/kelau_test_env.h"
#include "tests/toolkit/sound/ar_sound_fixture.h"
#include "toolkit/sound/ar_se_manager.h"

namespace {

const uint32_t kCue = 7;

// A sound-effect package: the 12-byte header (cue-sheet size at byte 4, its
// offset at byte 8) and then a cue sheet with one cue of a 1000 Hz tone.
std::vector<uint8_t> makePackage() {
    csbtest::Sheet sheet;
    sheet.elements = {kelautest::Lpcm("tone", kelautest::Sine(24000, 1000.0, 16384.0))};
    sheet.synths = {kelautest::Prim("tone", "tone")};
    sheet.cues = {kelautest::Cue("se", kCue, "tone")};
    std::vector<uint8_t> csb = csbtest::Build(sheet);
    std::vector<uint8_t> package(16, 0);
    uint32_t size = uint32_t(csb.size());
    uint32_t offset = 16;
    std::memcpy(&package[4], &size, 4);
    std::memcpy(&package[8], &offset, 4);
    package.insert(package.end(), csb.begin(), csb.end());
    return package;
}

IzChunk* header(std::vector<uint8_t>& package) { return reinterpret_cast<IzChunk*>(package.data()); }

ArSeUnit request(uint32_t unit, uint32_t package) {
    ArSeUnit r{};
    r.unitIndex = unit;
    r.packageId = package;
    r.cueId = kCue;
    r.volume = 1.0f;
    return r;
}

class ArSePackageTest : public ArSoundTest {
protected:
    void SetUp() override {
        ArSoundTest::SetUp();
        start(0, 7);
        for (auto& p : packages_) {
            p = makePackage();
        }
    }
    std::vector<uint8_t> packages_[5];
};

TEST_F(ArSePackageTest, IdsStartAt256AndAreNeverReused) {
    EXPECT_EQ(ArSeUnitEntry(header(packages_[0])), 256u);
    EXPECT_EQ(ArSeUnitEntry(header(packages_[1])), 257u);
    EXPECT_EQ(ArSeUnitDestruct(256), 1);
    EXPECT_EQ(ArSeUnitDestruct(256), 0);
    EXPECT_EQ(ArSeUnitEntry(header(packages_[2])), 258u);
}

TEST_F(ArSePackageTest, EntryBeyondTheMaximumFails) {
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(ArSeUnitEntry(header(packages_[i])), 0u) << i;
    }
    EXPECT_EQ(ArSeUnitEntry(header(packages_[4])), 0u);
    std::vector<uint8_t> broken(16, 0);
    ArSeUnitDestruct(256);
    EXPECT_EQ(ArSeUnitEntry(header(broken)), 0u) << "an empty cue sheet is refused";
}

TEST_F(ArSePackageTest, DestructedPackageDoesNotPlayButItsUnitStillStops) {
    uint32_t id = ArSeUnitEntry(header(packages_[0]));
    ArSeUnit r = request(3, id);
    EXPECT_EQ(ArSeUnitPlay(&r), 1);
    EXPECT_EQ(ArSeUnitSetVolume(&r), 1);
    ASSERT_EQ(ArSeUnitStop(&r), 1);
    ASSERT_EQ(ArSeUnitDestruct(id), 1);
    EXPECT_EQ(ArSeUnitPlay(&r), 0);
    EXPECT_EQ(ArSeUnitSet(&r), 0);
    EXPECT_EQ(ArSeUnitStop(&r), 1);
    EXPECT_EQ(ArSeUnitStopAll(), 1);
}

TEST_F(ArSePackageTest, UnitIndexAtTheUnitCountIsRefused) {
    uint32_t id = ArSeUnitEntry(header(packages_[0]));
    ArSeUnit r = request(16, id);
    EXPECT_EQ(ArSeUnitPlay(&r), 0);
    EXPECT_EQ(ArSeUnitStop(&r), 0);
    EXPECT_EQ(ArSeUnitCheck(&r), 0);
    r.unitIndex = 15;
    EXPECT_EQ(ArSeUnitCheck(&r), 1) << "idle";
}

TEST_F(ArSePackageTest, PanpotConvertsToThirtyDegreesAndTheEffectsDoNothing) {
    EXPECT_FLOAT_EQ(ArConvertPanpot2Pan3dAngle(-1.0f), -30.0f);
    EXPECT_FLOAT_EQ(ArConvertPanpot2Pan3dAngle(0.5f), 15.0f);
    EXPECT_EQ(ArSetEffect(0, 0), 0);
    ArSeUnit r = request(0, 256);
    EXPECT_EQ(ArSeUnitSetControlIcs(&r), 0);
    EXPECT_EQ(ArSeUnitCheckBlockReady(), 1);
    void* p = ArSeHeapAlloc(64);
    EXPECT_NE(p, nullptr);
    ArSeHeapFree(p);
}

TEST_F(ArSoundTest, FinishAfterAFailedInitReturnsZeroAndReleasesNothing) {
    ArSePackageManager30VarnRed manager;
    tagArSeInitParameter p = parameter(0).se;
    p.unitCount = 0;
    EXPECT_EQ(manager.Init(&p), 0);
    EXPECT_EQ(manager.Finish(), 0);
    EXPECT_EQ(manager.GetRunFlag(), 1u) << "the thread made before the failure stays until destruction";
    EXPECT_EQ(manager.IsReady(), 0);
}

TEST_F(ArSoundTest, RendererThreadStartsAndStopsWithItsFlags) {
    tagArSeInitParameter p = parameter(0).se;
    for (int i = 0; i < 20; i++) {
        ArSePackageManager30VarnRed manager;
        ASSERT_EQ(manager.Init(&p), 1);
        EXPECT_EQ(manager.GetRunFlag(), 1u);
        if (i % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ASSERT_EQ(manager.Finish(), 1);
        EXPECT_EQ(manager.GetRunFlag(), 0u);
        EXPECT_EQ(manager.GetDoneFlag(), 1u);
        EXPECT_EQ(manager.IsReady(), 0);
    }
}

TEST_F(ArSoundTest, PlayedCueComesOutOfTheSoundOutput) {
    std::string path = dir_.path() + "/se.wav";
    psmalsa_SetCapture(path.c_str());
    tagArInitParameter p = parameter(0);
    ASSERT_EQ(ArSystemInitBegin(&p), 0);
    psmalsa_SetCapture(nullptr);  // only the sound-effect output writes the file
    ASSERT_EQ(ArSystemInitEnd(), 0);
    std::vector<uint8_t> package = makePackage();
    uint32_t id = ArSeUnitEntry(header(package));
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ArSeUnit r = request(0, id);
    ASSERT_EQ(ArSeUnitPlay(&r), 1);
    for (int i = 0; i < 60; i++) {
        ArServerExecute();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ArSeUnitCheck(&r), 2) << "playing";
    ArSystemFinish();
    testenv::WavData wav;
    ASSERT_TRUE(testenv::readWav(path, &wav));
    ASSERT_GE(wav.channels, 2);
    const std::vector<int16_t>& left = wav.ch[0];
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 200) {
        first++;
    }
    ASSERT_LT(first + 4800, left.size()) << "the tone must sound";
    EXPECT_GT(first, 48u * 50) << "not before the play request";
    int peak = 0;
    int crossings = 0;
    for (size_t k = first + 480; k < first + 4800; k++) {
        peak = std::max(peak, std::abs(int(left[k])));
        crossings += (left[k - 1] < 0) != (left[k] < 0);
    }
    EXPECT_NEAR(crossings / 2.0 * 48000.0 / 4320.0, 1000.0, 30.0);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 16500);
}

}  // namespace
