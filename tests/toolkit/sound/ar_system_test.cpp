/*
 * Checks starting, stepping and finishing the sound layer, then the streaming ports it owns. The
 * tests read the layer's one global record directly, and the fixture's TearDown clears it so that
 * each test starts from an empty one. Most port tests start three ports with a stereo handle on
 * port 0 and leave the others bare for the cases without a handle. Port calls change volume, pan
 * or playback, and each ArServerExecute moves a fade one step. Levels are floats with 1 as full,
 * while volumes are integers from 0 at full down to -960.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/middleware/kdxt_test_env.h"
#include "tests/toolkit/sound/ar_sound_fixture.h"
#include "toolkit/sound/ar_se_manager.h"

namespace {

// Left without a line end because it is searched for as a part of the captured text.
const char* const kPortWarning = "[Ar] warning: KDX port number is over KDX max open file.";

size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        n++;
    }
    return n;
}

TEST_F(ArSoundTest, StartUpMakesThePortsSetsTheFlagsAndTheDefaultRange) {
    start(3, 7);
    SdSystem* system = _ArSystemGet();
    EXPECT_EQ(system->userWord, 0x1234u);
    EXPECT_FLOAT_EQ(system->masterVolume, 1.0f);
    ASSERT_NE(system->manager, nullptr);
    EXPECT_EQ(system->portCount, 3);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(system->ports[i], nullptr);
        EXPECT_EQ(system->ports[i]->GetTypeTag(), IZ_TYPE_TAG_BASE);
    }
    // The slot just past the port count must stay empty.
    EXPECT_EQ(system->ports[3], nullptr);
    EXPECT_EQ(system->flags, uint32_t(AR_SYSTEM_UNITS_READY | AR_SYSTEM_PORTS_PRESENT));
    EXPECT_EQ(system->defaultFull, 0);
    EXPECT_EQ(system->defaultQuiet, -960);
    EXPECT_EQ(countOf(capture_.text(), kPortWarning), 0u);
}

TEST_F(ArSoundTest, NullParameterFailsAndLeavesAnEarlierRecordUntouched) {
    start(3, 7);
    // A copy of the whole record, so the byte comparison also catches a refused call that changed
    // a single field.
    SdSystem before = *_ArSystemGet();
    EXPECT_EQ(ArSystemInitBegin(nullptr), -1);
    EXPECT_EQ(std::memcmp(&before, _ArSystemGet(), sizeof(before)), 0);
}

TEST_F(ArSoundTest, PortCountZeroMakesNoPortsAndTheStepRunsOnlyTheSoundEffects) {
    start(0, 7);
    SdSystem* system = _ArSystemGet();
    EXPECT_EQ(system->ports[0], nullptr);
    EXPECT_EQ(system->flags, uint32_t(AR_SYSTEM_UNITS_READY));
    EXPECT_EQ(ArServerExecute(), 0);
    // With no ports, even index 0 is out of range.
    EXPECT_EQ(ArKdxHandleCreate(0, 2, 48000, 1, nullptr, 0, 0), AR_ERR_BAD_PORT);
}

TEST_F(ArSoundTest, MorePortsThanOpenFilesWarnsOnceAndStillMakesThemAll) {
    // Three ports against two open files: the warning comes once for the start, not once per port,
    // and does not limit the ports made.
    start(3, 2);
    EXPECT_EQ(countOf(capture_.text(), kPortWarning), 1u);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(_ArSystemGet()->ports[i], nullptr);
    }
}

TEST_F(ArSoundTest, PortCountAboveTheTableIsRefused) {
    tagArInitParameter p = parameter(AR_PORT_TABLE_SIZE + 1);
    EXPECT_EQ(ArSystemInitBegin(&p), -1);
    EXPECT_EQ(_ArSystemGet()->portCount, 0);
    // The second half still succeeds after the refused first one, but finds a port count of 0 and
    // makes no ports.
    EXPECT_EQ(ArSystemInitEnd(), 0);
    EXPECT_EQ(_ArSystemGet()->ports[0], nullptr);
    EXPECT_EQ(_ArSystemGet()->flags & AR_SYSTEM_PORTS_PRESENT, 0u);
}

TEST_F(ArSoundTest, StepWithoutFlagsDoesNothing) {
    EXPECT_EQ(ArServerExecute(), 0) << "before start-up: no ports, no manager";
    start(1, 7);
    ASSERT_EQ(ArKdxHandleCreate(0, 2, 48000, 1, nullptr, 0, 0), 0);
    ArKdxAutoFadeStart(0, 10, 0.0f, 0, -1);
    SdSystem* system = _ArSystemGet();
    uint32_t flags = system->flags;
    // Clearing the flags by hand, with port, handle and a 10-step fade in place, shows that the
    // flags alone gate the step. Once they are restored, a single step lowers the volume below 0.
    system->flags = 0;
    EXPECT_EQ(ArServerExecute(), 0);
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), 0) << "the fade must not advance";
    system->flags = flags;
    ArServerExecute();
    EXPECT_LT(ArKdxVolumeDirectGet(0, -1), 0);
}

TEST_F(ArSoundTest, FinishDeletesTheManagerAndLeavesThePorts) {
    start(2, 7);
    ASSERT_EQ(ArKdxHandleCreate(1, 2, 48000, 1, nullptr, 0, 0), 0);
    EXPECT_EQ(ArSystemFinish(), 0);
    SdSystem* system = _ArSystemGet();
    EXPECT_EQ(system->manager, nullptr);
    EXPECT_EQ(system->flags & AR_SYSTEM_UNITS_READY, 0u);
    // Finishing leaves ports and handles to the caller; the fixture's TearDown destroys and
    // deletes them.
    EXPECT_NE(system->ports[0], nullptr);
    EXPECT_EQ(ArKdxHandleCheck(1), 1);
    EXPECT_EQ(ArServerExecute(), 0);
}

struct WorkCase {
    int channels, streams, tracks;
    bool threeD;
    unsigned size;
};

// A plain TEST without the fixture: the size is computed with no heap and no started layer. Tracks
// add to it, as mono with one stream grows from 71972 to 143880 with two tracks.
TEST(ArKdxWork, SizeFollowsTheStreamAndTrackCounts) {
    const WorkCase cases[] = {
        {2, 7, 0, false, 471524},
        {1, 1, 0, true, 71972},
        {2, 1, 2, false, 287624},
        {1, 1, 2, true, 143880},
    };
    for (const WorkCase& c : cases) {
        EXPECT_EQ(ArKdxWorkSize(c.channels, 48000, c.streams, c.tracks, c.threeD), c.size)
            << c.channels << " channels, " << c.streams << " streams, " << c.tracks << " tracks";
    }
}

TEST(ArKdxCurve, LevelsMapOnTheSquareLawAndBack) {
    struct Case {
        float level;
        int full, quiet, volume;
    };
    // The values follow full + (quiet - full) * (1 - level)^2: level 0.5 over -100 to -500 gives
    // -100 - 400 * 0.25 = -200. Levels above 1 give full and negative ones give quiet, but exactly
    // 0 gives -960 whatever the range.
    const Case cases[] = {
        {0.0f, 0, -960, -960}, {1.0f, 0, -960, 0},      {0.5f, 0, -960, -240}, {-0.5f, 0, -960, -960},
        {2.0f, 0, -960, 0},    {-0.5f, -100, -500, -500}, {0.0f, -100, -500, -960}, {0.5f, -100, -500, -200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArKdxLevelToVolume(c.level, c.full, c.quiet), c.volume) << c.level << " over " << c.full;
    }
    // The inverse, 1 - sqrt(240 / 960) = 0.5. A volume below quiet gives 0, and a range of no
    // width gives 1.
    EXPECT_FLOAT_EQ(ArKdxVolumeToLevel(-240, 0, -960), 0.5f);
    EXPECT_FLOAT_EQ(ArKdxVolumeToLevel(-960, -100, -500), 0.0f);
    EXPECT_FLOAT_EQ(ArKdxVolumeToLevel(-50, -50, -50), 1.0f);
}

class ArPortTest : public ArSoundTest {
protected:
    void SetUp() override {
        ArSoundTest::SetUp();
        start(3, 7);
        // Ports 1 and 2 stay without a handle, which several tests below depend on.
        ASSERT_EQ(ArKdxHandleCreate(0, 2, 48000, 1, nullptr, 0, 0), 0);
    }

    // Starts a long stream from memory on port 0 and waits until it plays.
    void playLong() {
        tone_ = kdxtt::Tone(440.0, 6000);
        ASSERT_EQ(ArKdxPlayStartMemory(0, tone_.bytes.data()), 1);
        ASSERT_TRUE(runUntil([] { return ArKdxStatusGet(0) == 3; }));
    }

    // A member because the memory start gets only a raw pointer: the bytes have to last until
    // TearDown has destroyed the handle.
    kdxtt::Kdx tone_;
};

TEST_F(ArPortTest, VolumeSetAppliesTheCurveOverThePortsRange) {
    const std::pair<float, int> cases[] = {{0.0f, -960}, {1.0f, 0}, {0.5f, -240}, {-0.5f, -960}};
    for (const auto& c : cases) {
        ArKdxVolumeSet(0, c.first, -1);
        EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), c.second) << c.first;
    }
    ArKdxVolumeSet(0, 0.5f, -1);
    EXPECT_FLOAT_EQ(ArKdxVolumeGet(0, -1), 0.5f);
    EXPECT_EQ(ArKdxVolumeRange(0, -100, -500), -500);
    // A negative level lands on the port's own quiet end, now -500.
    ArKdxVolumeSet(0, -0.5f, -1);
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), -500);
    // The low 16 bits of 0x10005 are 5, above the top of 0. The direct setter ignores the port's
    // range: -2000 below stops at -960, not at -500.
    ArKdxVolumeDirectSet(0, 0x10005, -1);
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), 0) << "low 16 bits, clamped to 0";
    ArKdxVolumeDirectSet(0, -2000, -1);
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), -960);
}

TEST_F(ArPortTest, RangeSetterKeepsALevelThatLeftTheVolumeRange) {
    // The setter returns the value in force. 50 lies above the volume range and is taken, after
    // which -10 no longer replaces it, while the lower end can still be set.
    EXPECT_EQ(ArKdxVolumeRangeMax(0, 50), 50);
    EXPECT_EQ(ArKdxVolumeRangeMax(0, -10), 50);
    EXPECT_EQ(ArKdxVolumeRangeMin(0, -800), -800);
}

TEST_F(ArPortTest, OneFrameFadeSetsTheVolumeAtOnceAndKeepsPlaying) {
    playLong();
    // The fourth argument asks for a stop at the end of the fade, yet a fade of one frame applies
    // its target at once, arms no stop and leaves the stream playing.
    ArKdxAutoFadeStart(0, 1, 0.5f, 1, -1);
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), -240);
    EXPECT_EQ(ArKdxAutoFadeCheck(0), 0);
    EXPECT_EQ(ArKdxAutoStopCheck(0), 0);
    for (int i = 0; i < 5; i++) {
        frame();
    }
    EXPECT_EQ(ArKdxStatusGet(0), 3);
}

TEST_F(ArPortTest, FadeWithStopEndsOnItsLastStep) {
    playLong();
    ArKdxAutoFadeStart(0, 120, 0.0f, 1, -1);
    EXPECT_EQ(ArKdxAutoFadeCheck(0), 8);
    EXPECT_EQ(ArKdxAutoStopCheck(0), 1);
    int previous = ArKdxVolumeDirectGet(0, -1);
    for (int i = 1; i < 120; i++) {
        // Steps the layer without a playback pass of the KDX library, so the fade and the final
        // stop come from ArServerExecute alone.
        ArServerExecute();
        int volume = ArKdxVolumeDirectGet(0, -1);
        // Equal neighbours are allowed, since small steps can round to the same integer volume.
        ASSERT_LE(volume, previous) << "step " << i;
        previous = volume;
    }
    // After 119 of 120 steps the volume is still above the floor and the handle still active; the
    // next step does both the last change and the stop.
    EXPECT_GT(previous, -960);
    EXPECT_EQ(ArKdxAutoFadeCheck(0), 8);
    EXPECT_NE(KDXT_GetStat(_ArSystemGet()->ports[0]->GetKdxHandle()), 0);
    ArServerExecute();
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), -960);
    EXPECT_EQ(ArKdxAutoFadeCheck(0), 0);
    EXPECT_EQ(ArKdxStatusGet(0), 0);
}

TEST_F(ArPortTest, FadeWithoutStopReachesItsTargetAndStopCanBeCalledEarly) {
    ArKdxVolumeSet(0, 0.0f, -1);
    ArKdxAutoFadeStart(0, 4, 1.0f, 0, -1);
    for (int i = 0; i < 4; i++) {
        ArServerExecute();
    }
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), 0);
    // Stopping the fade after one of its ten steps keeps the volume reached, neither going back
    // nor jumping to the target.
    ArKdxAutoFadeStart(0, 10, 0.0f, 0, -1);
    ArServerExecute();
    ArKdxAutoFadeStop(0);
    int held = ArKdxVolumeDirectGet(0, -1);
    ArServerExecute();
    EXPECT_EQ(ArKdxVolumeDirectGet(0, -1), held);
    ArKdxAutoFadeStart(0, 10, 0.0f, 0, -1);
    ArKdxVolumeSet(0, 1.0f, -1);
    EXPECT_EQ(ArKdxAutoFadeCheck(0), 0) << "a direct volume ends the fade";
}

TEST_F(ArPortTest, FileStartAtTheOpenFileLimitIsRefused) {
    int saved = _IzKdxSystemGetCurrentNumberKDXT();
    // Raises the library's global count to its limit instead of opening files. The saved value
    // must be put back, and the checks in between are EXPECTs so that a failure cannot skip that.
    _IzKdxSystemSetCurrentNumberKDXT(IzKdxSystemGetMaxOpenFile());
    capture_.clear();
    EXPECT_EQ(ArKdxPlayStartFile(0, "bgm+", "tone.kdx", 0, 0, 0), 0);
    _IzKdxSystemSetCurrentNumberKDXT(saved);
    // The file was never written, so the message is what tells this refusal from a failed open.
    EXPECT_NE(capture_.text().find("[Ar] max open file over of KDX stream.\n"), std::string::npos);
    frame();
    EXPECT_EQ(ArKdxStatusGet(0), 0);
}

TEST_F(ArPortTest, FilePlaysThroughTheFileServer) {
    kdxtt::Kdx tone = kdxtt::Tone(440.0, 200);
    writeFile("tone.kdx", tone.bytes);
    ASSERT_EQ(ArKdxPlayStartFile(0, "bgm+", "tone.kdx", 0, 0, 0), 1);
    // Accepts later states too, because a short stream may already have passed 3 when it is
    // polled.
    EXPECT_TRUE(runUntil([] { return ArKdxStatusGet(0) >= 3; }));
    EXPECT_EQ(ArKdxErrorCodeGet(0), 0) << capture_.text();
}

TEST_F(ArPortTest, PlayWithoutAHandleReports) {
    capture_.clear();
    EXPECT_EQ(ArKdxPlayStartAfs(1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ArKdxPlayStartFile(1, "bgm+", "x.kdx", 0, 0, 0), 0);
    // The archive and file starts share this message, hence 2; the memory start has its own.
    EXPECT_EQ(countOf(capture_.text(), "[Ar] KDX & KIX handle is not create.\n"), 2u);
    EXPECT_EQ(ArKdxPlayStartMemory(1, nullptr), 0);
    EXPECT_NE(capture_.text().find("[Ar] KDX handle is not create.\n"), std::string::npos);
    // Without a handle the getters give fixed values: level 0, the lowest volume and a centred
    // pan.
    EXPECT_FLOAT_EQ(ArKdxVolumeGet(1, -1), 0.0f);
    EXPECT_EQ(ArKdxVolumeDirectGet(1, -1), -960);
    EXPECT_FLOAT_EQ(ArKdxPanpotGet(1), 0.5f);
}

TEST_F(ArPortTest, ZeroStreamsSizeTheWorkFromTheOpenFileLimit) {
    ASSERT_EQ(ArKdxHandleCreate(1, 2, 48000, 0, nullptr, 0, 0), 0);
    // 0 streams stands for the open-file limit, which SetUp set to 7.
    EXPECT_EQ(_ArSystemGet()->ports[1]->GetWorkSize(), ArKdxWorkSize(2, 48000, 7, 0, false));
    EXPECT_EQ(ArKdxFreePortSearch(), 2);
    EXPECT_EQ(ArKdxLoopEnableGet(1), 1);
}

TEST_F(ArPortTest, WorkThatCannotBeAllocatedFailsWithTheOldHandleGone) {
    // The old handle is destroyed before the new work is allocated, so running out of memory
    // leaves the port with no handle and a work size of 0.
    EXPECT_EQ(ArKdxHandleCreate(0, 2, 48000, 1000, nullptr, 0, 0), AR_ERR_NO_MEMORY);
    EXPECT_EQ(ArKdxHandleCheck(0), 0);
    EXPECT_EQ(_ArSystemGet()->ports[0]->GetWorkSize(), 0u);
    std::vector<char> work(ArKdxWorkSize(2, 48000, 1, 0, false));
    EXPECT_EQ(ArKdxHandleCreate(0, 2, 48000, 1, work.data(), 0, 0), 0) << "the caller's work is not allocated";
    // A buffer from the caller must leave the owned flag clear.
    EXPECT_EQ(_ArSystemGet()->ports[0]->GetFlags() & AR_PORT_WORK_OWNED, 0u);
}

TEST_F(ArPortTest, HandleOfAKixPortIsNoKdxHandle) {
    // The last argument, 2 tracks, makes the port hold a KIX handle instead of a KDX one. The
    // volume call then reaches the named track, and destroying the port's handle covers this kind
    // too.
    ASSERT_EQ(ArKdxHandleCreate(1, 2, 48000, 1, nullptr, 0, 2), 0);
    ASSERT_NE(_ArSystemGet()->ports[1]->GetKixHandle(), nullptr);
    EXPECT_EQ(ArKdxHandleCheck(1), 0);
    ArKdxVolumeSet(1, 0.5f, 1);
    EXPECT_EQ(KIXP_GetTrackVol(_ArSystemGet()->ports[1]->GetKixHandle(), 1), -240);
    EXPECT_EQ(ArKdxHandleDestroy(1), 0);
    EXPECT_EQ(_ArSystemGet()->ports[1]->GetKixHandle(), nullptr);
}

TEST_F(ArPortTest, StereoPanResetsAndMonoPanIsScaled) {
    KDXT_HANDLE stereo = _ArSystemGet()->ports[0]->GetKdxHandle();
    // A stereo stream takes no pan: both channels read -128 and the getter reports the centre.
    ArKdxPanpotSet(0, 0.7f);
    EXPECT_EQ(KDXT_GetOutPan(stereo, 0), -128);
    EXPECT_EQ(KDXT_GetOutPan(stereo, 1), -128);
    EXPECT_FLOAT_EQ(ArKdxPanpotGet(0), 0.5f);

    ASSERT_EQ(ArKdxHandleCreate(1, 1, 48000, 1, nullptr, 0, 0), 0);
    KDXT_HANDLE mono = _ArSystemGet()->ports[1]->GetKdxHandle();
    // Mono pan is multiplied by 15, cut toward zero and limited to 15 either way, so 0.5 gives 7.5
    // and then 7. The getter maps -15..15 onto 0..1, so it returns 22 / 30 and not the 0.5 that
    // was set.
    const std::pair<float, int> cases[] = {{0.5f, 7}, {-0.5f, -7}, {3.0f, 15}, {-3.0f, -15}};
    for (const auto& c : cases) {
        ArKdxPanpotSet(1, c.first);
        EXPECT_EQ(KDXT_GetOutPan(mono, 0), c.second) << c.first;
        EXPECT_FLOAT_EQ(ArKdxPanpotGet(1), float(c.second + 15) / 30.0f);
    }
}

TEST_F(ArPortTest, IndexAtOrAboveThePortCountGivesTheBadPortValues) {
    // 3 equals the port count, the first index refused.
    for (int port : {3, 19, -1}) {
        EXPECT_EQ(ArKdxHandleCreate(port, 2, 48000, 1, nullptr, 0, 0), AR_ERR_BAD_PORT);
        EXPECT_EQ(ArKdxHandleCreate3D(port, 48000, 1, nullptr, 0, 0), AR_ERR_BAD_PORT);
        EXPECT_EQ(ArKdxHandleDestroy(port), AR_ERR_BAD_PORT);
        EXPECT_EQ(ArKdxErrorCodeGet(port), -999);
        EXPECT_EQ(ArKdxStatusGet(port), 0);
        // The range setter hands back its port argument, and the direct volume reads 0 here,
        // unlike the -960 of a valid port without a handle.
        EXPECT_EQ(ArKdxVolumeRangeMax(port, -10), port);
        EXPECT_EQ(ArKdxVolumeDirectGet(port, -1), 0);
        EXPECT_EQ(ArKdxPlayStartAfs(port, 0, 0, 0, 0, 0), 0);
    }
}

TEST_F(ArPortTest, PauseAndThreeDHandles) {
    ArKdxPauseOn(0);
    EXPECT_EQ(ArKdxPauseSwitchGet(0), 1);
    EXPECT_EQ(KDXT_GetStatPause(_ArSystemGet()->ports[0]->GetKdxHandle()), 1);
    ArKdxPauseOff(0);
    EXPECT_EQ(ArKdxPauseSwitchGet(0), 0);
    ASSERT_EQ(ArKdxHandleCreate3D(1, 48000, 1, nullptr, 0, 0), 0);
    EXPECT_NE(_ArSystemGet()->ports[1]->GetFlags() & AR_PORT_3D, 0u);
    capture_.clear();
    _ArSystemGet()->ports[0]->PanpotSet3D(0.0f, 0.0f);
    _ArSystemGet()->ports[1]->PanpotSet3D(0.0f, 0.0f);
    // Port 0 has a handle that is not 3D and reports; port 1 takes the call silently, so the count
    // is 1.
    EXPECT_EQ(countOf(capture_.text(), "[Ar] KDX handle is not create, or not 3D handle.\n"), 1u);
}

}  // namespace
