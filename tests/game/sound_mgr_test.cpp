/*
 * Drives the sound manager against a running KDX library and effect layer, with archives and bank
 * files written to a temporary directory. Game mode and time come from the static variables s_mode
 * and s_now, which the manager and the application clock read through callbacks, so a test sets
 * them and then calls service() to make the periodic work due. Results are read back from below
 * the manager: port volumes, the players of the effect slots, the package count and, in one test,
 * the captured output. Streams and effects progress on the wall clock, so tests wait for them with
 * stepUntil().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sched.h>
#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/app_server.h"
#include "game/app/afs_mgr.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/job_que.h"
#include "game/app/sound_mgr.h"
#include "graphics/hy_objmanager.h"
#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/kdx/svm.h"
#include "system/iz_afs_manager.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/wait_until.h"
#include "tests/common/wav_file.h"
#include "tests/game/bank_fixture.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/kelau_test_env.h"
#include "tests/toolkit/sound/ar_sound_fixture.h"
#include "toolkit/sound/ar_se_manager.h"

// The cue-sheet writers of the middleware tests, built into this program too.
#include "tests/middleware/csb_writer.cpp"
#include "tests/middleware/utf_writer.cpp"

namespace {

// Banks carrying effect packs, with their pack numbers.
const int COIN_BANK = 167;    // "se_coin", pack 0
const int COMMON_BANK = 168;  // "se_common", pack 1
const int GUN02_BANK = 169;   // "se_gun02", pack 4; English and Chinese files of its own
const int GUN02_PACK = 4;

// The cue numbers differ between the packs, so the cue found in a slot tells which pack was
// played.
const int COIN_CUE = 25001;
const int COMMON_CUE = 101;

// The one index in each archive that holds a real stream; the other entries are filler and cannot
// be played.
const int VOICE_FILE = 7;
const int BGM_FILE = 3;

// A pack's cue sheet: one cue playing the samples.
std::vector<uint8_t> sheetOf(uint32_t cue, const std::vector<int16_t>& samples) {
    // The three levels are linked by name: the cue refers to the synth "tone", which refers to the
    // element "tone" holding the samples.
    csbtest::Sheet sheet;
    sheet.elements = {kelautest::Lpcm("tone", samples)};
    sheet.synths = {kelautest::Prim("tone", "tone")};
    sheet.cues = {kelautest::Cue("se", cue, "tone")};
    return csbtest::Build(sheet);
}

std::vector<uint8_t> toneSheet(uint32_t cue, double freq, size_t samples) {
    return sheetOf(cue, kelautest::Sine(samples, freq, 12000.0));
}

// A bank file whose first chunk is the "HSND" pack: a 16-byte pack header
// (cue-sheet size at byte 4, its offset from the header at byte 8), then the
// sheet. `claimed` overrides the stated sheet size.
std::vector<uint8_t> packBank(const std::vector<uint8_t>& sheet, uint32_t claimed = 0) {
    const uint32_t headerBytes = 16;
    std::vector<uint8_t> body(headerBytes, 0);
    body.insert(body.end(), sheet.begin(), sheet.end());
    // The body is padded to a multiple of four, for example 16 + 101 = 117 bytes become 120. The
    // size written below is still the sheet's own, 101, without header or padding.
    body.resize((body.size() + 3) / 4 * 4, 0);
    // A claimed size of 0 means the true one, so a stated size of zero cannot be made with this
    // helper.
    const uint32_t size = claimed ? claimed : uint32_t(sheet.size());
    std::memcpy(&body[4], &size, 4);
    std::memcpy(&body[8], &headerBytes, 4);
    return banktest::archive({{banktest::izChunk("HSND", body)}});
}

// An archive of `count` files: filler, except the given KDX streams.
std::string archiveOf(int count, const std::vector<std::pair<int, const kdxtt::Kdx*>>& streams) {
    std::vector<std::string> files;
    for (int k = 0; k < count; k++) {
        // The seed k + 1 varies the filler from file to file, so a wrong index does not read the
        // same bytes.
        files.push_back(afs::pattern(100, unsigned(k + 1)));
    }
    for (const auto& [index, stream] : streams) {
        // The index must be below count, as nothing checks it here. The stream's bytes are copied,
        // so the pointer is needed only during this call.
        files[size_t(index)] = stream->bytes;
    }
    return afs::build(files);
}

// The mode source is a plain function without arguments, so the mode it returns has to live in a
// static variable. SetUp puts it back to 1 for each test.
int s_mode = 1;
int currentMode() { return s_mode; }

// Time stands still unless a test calls advance(), so the service interval can be met or missed by
// a single microsecond.
IzTimerCount s_now = 0;
IzTimerCount testClock() { return s_now; }
// Moves the test clock on by some microseconds.
void advance(unsigned micro) { s_now += IzTimerMicroToCount(micro); }

KelAuPlayerLoc* slotPlayer(int slot) {
    auto* manager = static_cast<ArSePackageManager30VarnRed*>(_ArSystemGet()->manager);
    KelAuObj* object = manager->GetUnitObject(uint32_t(slot));
    // Null when the layer has no unit object for the slot. Most callers dereference the result at
    // once, so they need a slot the layer was set up with.
    return object ? static_cast<KelAuObjLoc*>(object)->GetFirstPlayer() : nullptr;
}

uint32_t packageCount() {
    return static_cast<ArSePackageManager30VarnRed*>(_ArSystemGet()->manager)->GetPackageCount();
}

// The port volume a 0..1 level gives on the sound layer's curve.
int portVolumeOf(float level) {
    // Uses the layer's own conversion and defaults, so tests can state levels and compare whole
    // port volumes. The lower bound is AR_VOLUME_SILENT, which is also what a level of 0 is
    // compared with.
    const SdSystem* system = _ArSystemGet();
    const int volume = ArKdxLevelToVolume(level, system->defaultFull, system->defaultQuiet);
    return volume < AR_VOLUME_SILENT ? AR_VOLUME_SILENT : volume;
}

int portVolume(int port) { return ArKdxVolumeDirectGet(port, -1); }

// Builds the whole sound stack for each test and takes it down again. Process-wide values such as
// the JVS flag and the region are saved first and restored, so that no test passes its settings to
// the next.
class SoundMgrTest : public ArSoundTest {
protected:
    void SetUp() override {
        ArSoundTest::SetUp();
        // The device must point at the temporary directory before SoundMgr_Init runs, because that
        // call already loads bgm.afs from it.
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        IzTimerInitialize(nullptr);
        s_now = IzTimerMicroToCount(1000000);
        AppClockSetSource(&testClock, nullptr);
        // Clock and last service time start equal, so nothing is due until a test moves the clock
        // on.
        ExecServerPrevTimer = s_now;
        s_mode = 1;
        SoundMgr_SetModeSource(&currentMode);
        // The language tests change both of these, and other code in the process reads them, so
        // TearDown needs the old values.
        savedHaveJvs_ = bHaveJvs;
        savedRegion_ = IzArcadeServerGetSharedContext()->sysStatic.region;
        bHaveJvs = 0;

        bgmTone_ = kdxtt::Tone(500.0, 60);
        writeFile("bgm.afs", archiveOf(SOUND_BGM_FILE_NUM, {{BGM_FILE, &bgmTone_}}));
        const char* voices[] = {"voice_jn.afs", "voice_en.afs", "voice_cn.afs"};
        for (int language = 0; language < 3; language++) {
            // The second argument is 40, 50 and 60 for the three languages, so the streams differ
            // in length and the sample count reported by the port identifies the file.
            voiceTone_[language] = kdxtt::Tone(700.0, 40 + 10 * language);
            writeFile(voices[language], archiveOf(SOUND_VOICE_FILE_NUM, {{VOICE_FILE, &voiceTone_[language]}}));
        }

        // The KDX library starts before the effect half of the sound layer:
        // started the other way round, a signal raised later in the process
        // faults under the emulator.
        IzKdxInitParameter kdx{};
        kdx.maxOpenFile = 7;
        ASSERT_EQ(IzKdxSystemInit(&kdx, 0), 1);
        kdxStarted_ = true;
        tagArInitParameter p = parameter(SOUND_CHANNEL_NUM);
        p.se.maxPackages = 8;
        // The path is read here, during the base SetUp, so a fixture that wants a capture must
        // fill effectCapture_ before it calls this.
        psmalsa_SetCapture(effectCapture_.empty() ? nullptr : effectCapture_.c_str());
        ASSERT_EQ(ArSystemInitBegin(&p), 0);
        psmalsa_SetCapture(nullptr);  // the effect output only
        ASSERT_EQ(ArSystemInitEnd(), 0);

        pConfigMgr = new CConfigMgr();
        pConfigMgr->Init(640, 480);
        // Without started the volume setting would count as 0 whatever a test writes, and every
        // attract rate would be 1.
        pConfigMgr->started = 1;
        pConfigMgr->settings->adverSound = 0;

        // Comes last, since it needs the file device, the started sound layer and the
        // configuration set up above.
        SoundMgr_Init();
        ASSERT_NE(pSoundMgr, nullptr);
    }
    void TearDown() override {
        // The manager goes first, while the layer that holds its packs and handles still stands.
        // After the test that finishes the manager itself this is a second call, made with
        // pSoundMgr already null.
        SoundMgr_Finish();
        SoundMgr_SetModeSource(nullptr);
        delete pConfigMgr;
        pConfigMgr = nullptr;
        bHaveJvs = savedHaveJvs_;
        IzArcadeServerGetSharedContext()->sysStatic.region = savedRegion_;
        AppClockSetSource(nullptr, nullptr);
        ArSoundTest::TearDown();
    }

    static void setAdverSound(int setting) { pConfigMgr->settings->adverSound = uint8_t(setting); }

    // The language the settings report: region 1 gives 1, region 2 the
    // settings' language byte.
    static void setLanguage(int language) {
        bHaveJvs = 1;
        // Language 0 is reached through region 0, the others through region 2, where the settings'
        // byte decides. Region 1 always gives 1 and is not needed.
        IzArcadeServerGetSharedContext()->sysStatic.region = uint8_t(language == 0 ? 0 : 2);
        pConfigMgr->settings->language = uint8_t(language);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_EQ(pConfigMgr->GetLanguage(), language);
    }

    // One run of the periodic services, 8001 microseconds after the last.
    static void service() {
        // The services run only when more than 8000 microseconds have passed, so 8001 is the
        // smallest step that makes them due.
        advance(8001);
        ASSERT_EQ(AppCheckPeriodicServices(), 1);
    }

    void writeBank(int bank, const std::vector<uint8_t>& bytes) {
        // The file name comes from the bank table, so a pack written for one bank is found only
        // through that bank's number or a language substitution leading to it.
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // The coin pack (pack 0) and the common pack (pack 1), registered.
    void enterCoinAndCommon(size_t samples = 4800) {
        writeBank(COIN_BANK, packBank(toneSheet(COIN_CUE, 1500.0, samples)));
        writeBank(COMMON_BANK, packBank(toneSheet(COMMON_CUE, 600.0, samples)));
        ASSERT_EQ(pSoundMgr->SeEntryPackExec(COIN_BANK, nullptr, 0, 0), 1);
        ASSERT_EQ(pSoundMgr->SeEntryPackExec(COMMON_BANK, nullptr, 0, 0), 1);
    }

    // Server steps (KDX playback pass and sound layer) until the condition
    // holds, bounded by wall time (the sound output takes samples on the wall
    // clock).
    template <class F> static ::testing::AssertionResult stepUntil(F done) {
        // Every round runs the playback pass, then the application's servers, and then yields, so
        // that other threads get processor time while the condition is still false.
        return testwait::UntilStepping(done,
                                       [] {
                                           SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
                                           AppExecServers();
                                           sched_yield();
                                       },
                                       "the sound servers to get there");
    }

    // The effect output's capture file; none when empty.
    std::string effectCapture_;
    // Kept as members because tests compare a port's sample count with the total of the stream
    // that was put into the archive.
    kdxtt::Kdx bgmTone_;
    kdxtt::Kdx voiceTone_[3];

private:
    int32_t savedHaveJvs_ = 0;
    uint8_t savedRegion_ = 0;
};

// ---------------------------------------------------------------------------
// Start-up and shut-down

TEST_F(SoundMgrTest, InitLoadsTheMusicArchiveAndSetsTheFields) {
    CSoundMgr& m = *pSoundMgr;
    EXPECT_EQ(m.ready, 1);
    ASSERT_NE(m.bgmAfs, nullptr);
    EXPECT_STREQ(m.bgmAfs->GetName(), "bgm.afs");
    EXPECT_STREQ(m.bgmAfs->GetDevicePath(), "bgm+");
    EXPECT_EQ(m.bgmAfs->GetPartitionId(), 0);
    EXPECT_EQ(m.bgmAfs->CheckLoad(), 1);
    EXPECT_EQ(m.voiceAfs, nullptr);
    EXPECT_EQ(m.bgmVolume, 1.0f);
    EXPECT_EQ(m.voiceVolume, 1.0f);
    EXPECT_EQ(m.bgmFactor, 1.0f);
    EXPECT_EQ(m.voiceFactor, 1.0f);
    // The applied values start at 0 while the requested ones are 1. This difference makes the
    // first service send the volumes to the ports.
    EXPECT_EQ(m.bgmVolumeSet, 0.0f);
    EXPECT_EQ(m.voiceVolumeSet, 0.0f);
    EXPECT_EQ(m.bgmFactorSet, 0.0f);
    EXPECT_EQ(m.voiceFactorSet, 0.0f);
    EXPECT_EQ(m.seParam, 0);
    EXPECT_EQ(m.seVolume, 1.0f);
    for (int slot = 0; slot < SOUND_SE_SLOT_NUM; slot++) {
        EXPECT_EQ(m.seSlotInUse[slot], 0) << slot;
    }
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        EXPECT_EQ(ArKdxHandleCheck(channel), 1) << channel;
    }
}

TEST_F(SoundMgrTest, VoiceArchiveFollowsTheLanguageAtItsLoad) {
    struct Case {
        int language;
        const char* file;
    };
    const Case cases[] = {{0, "voice_jn.afs"}, {1, "voice_en.afs"}, {2, "voice_cn.afs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language has to be set before the load, which picks the file. Loading again replaces
        // the archive of the previous case.
        setLanguage(c.language);
        SoundMgr_LoadVoiceAfs();
        ASSERT_NE(pSoundMgr->voiceAfs, nullptr);
        EXPECT_STREQ(pSoundMgr->voiceAfs->GetName(), c.file);
        EXPECT_EQ(pSoundMgr->voiceAfs->GetPartitionId(), 1);
        EXPECT_EQ(pSoundMgr->voiceAfs->CheckLoad(), 1);
    }
}

TEST_F(SoundMgrTest, FinishReleasesEverythingAndTheServiceStops) {
    enterCoinAndCommon();
    SoundMgr_LoadVoiceAfs();
    // One slot is left reserved, so finishing is tested with a reservation outstanding.
    pSoundMgr->seSlotInUse[4] = 1;
    ASSERT_EQ(packageCount(), 2u);
    SoundMgr_Finish();
    EXPECT_EQ(pSoundMgr, nullptr);
    EXPECT_EQ(packageCount(), 0u);
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        EXPECT_EQ(ArKdxHandleCheck(channel), 0) << channel;
    }
    // Without a manager the wrappers do nothing.
    advance(8001);
    // The result is still 1: the services as such ran, and only the sound part had nothing to work
    // on.
    EXPECT_EQ(AppCheckPeriodicServices(), 1);
    SoundMgr_SePlay(SoundMgrSeId(0, COIN_CUE), 1.0f);
    SoundMgr_ClearOnGame();
    SoundMgr_LoadVoiceAfs();
    EXPECT_EQ(pSoundMgr, nullptr);
}

// ---------------------------------------------------------------------------
// Stream volumes and the 8 ms service

TEST_F(SoundMgrTest, GetAdvVolRateFollowsTheSettingForChannelsZeroToTwoOnly) {
    const float rates[SOUND_ADV_SETTING_NUM][3] = {
        {1.0f, 1.0f, 1.0f}, {0.8f, 0.9f, 0.8f}, {0.7f, 0.8f, 0.7f}, {0.6f, 0.7f, 0.6f}, {0.0f, 0.0f, 0.0f}};
    // The rates are the same in both modes, so this function does not look at the mode. Leaving
    // the rate out during the game is up to those who call it.
    for (int mode : {1, int(SOUND_MODE_GAME)}) {
        s_mode = mode;
        for (int setting = 0; setting < SOUND_ADV_SETTING_NUM; setting++) {
            setAdverSound(setting);
            for (int channel = 0; channel < 3; channel++) {
                EXPECT_EQ(pSoundMgr->GetAdvVolRate(channel), rates[setting][channel])
                    << "mode " << mode << " setting " << setting << " channel " << channel;
            }
            EXPECT_EQ(pSoundMgr->GetAdvVolRate(3), 1.0f);
            EXPECT_EQ(pSoundMgr->GetAdvVolRate(-1), 1.0f);
        }
    }
    // Before the settings are read at power-on the setting counts as 0.
    pConfigMgr->started = 0;
    setAdverSound(4);
    EXPECT_EQ(pSoundMgr->GetAdvVolRate(0), 1.0f);
}

TEST_F(SoundMgrTest, FirstServiceAppliesTheChannelVolumesByModeAndSetting) {
    struct Case {
        int mode;
        int setting;
        float bgm, voice, effect;
    };
    const Case cases[] = {
        {1, 0, 1.0f, 1.0f, 1.0f},
        {1, 1, 0.8f, 0.9f, 0.8f},
        {1, 3, 0.6f, 0.7f, 0.6f},
        {1, 4, 0.0f, 0.0f, 0.0f},
        {SOUND_MODE_GAME, 4, 0.5f * 0.5f, 0.25f, 0.25f},
        {SOUND_MODE_GAME, 2, 0.5f * 0.5f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " setting " << c.setting);
        s_mode = c.mode;
        setAdverSound(c.setting);
        CSoundMgr& m = *pSoundMgr;
        // The service sends a pair only when it differs from the applied one. The first two cases
        // both request 1.0 and differ in the setting alone, so without this reset the second would
        // leave the first one's volumes on the ports.
        m.bgmVolumeSet = m.bgmFactorSet = m.voiceVolumeSet = m.voiceFactorSet = 0.0f;
        if (c.mode == SOUND_MODE_GAME) {
            m.bgmVolume = 0.5f;
            m.bgmFactor = 0.5f;
            m.voiceVolume = 0.5f;
            m.voiceFactor = 0.5f;
        } else {
            m.bgmVolume = m.bgmFactor = m.voiceVolume = m.voiceFactor = 1.0f;
        }
        service();
        EXPECT_EQ(portVolume(0), portVolumeOf(c.bgm));
        EXPECT_EQ(portVolume(1), portVolumeOf(c.voice));
        EXPECT_EQ(portVolume(2), portVolumeOf(c.effect));
        // The service records what it sent, and these copies are what the next service compares
        // with.
        EXPECT_EQ(m.bgmVolumeSet, m.bgmVolume);
        EXPECT_EQ(m.voiceFactorSet, m.voiceFactor);
    }
    EXPECT_EQ(portVolume(0), portVolumeOf(0.25f)) << "the setting has no effect in the game mode";
}

TEST_F(SoundMgrTest, BgmVolumeChangeReachesChannelZeroWithinOneServiceAndOnlyOnce) {
    service();
    ASSERT_EQ(portVolume(0), portVolumeOf(1.0f));
    pSoundMgr->bgmVolume = 0.5f;
    // Exactly 8000 microseconds later the service does not run yet.
    advance(8000);
    EXPECT_EQ(AppCheckPeriodicServices(), 0);
    EXPECT_EQ(portVolume(0), portVolumeOf(1.0f));
    // This microsecond makes it 8001 since the last run, just over the limit. The 8000 before it
    // still count, because a check that runs nothing does not restart the interval.
    advance(1);
    EXPECT_EQ(AppCheckPeriodicServices(), 1);
    EXPECT_EQ(portVolume(0), portVolumeOf(0.5f));
    // Makes sure the two levels give different port volumes; otherwise the checks above could pass
    // without any change.
    EXPECT_NE(portVolumeOf(0.5f), portVolumeOf(1.0f));
    // The same value again sends nothing: a volume put on the port by hand stays.
    ArKdxVolumeDirectSet(0, -300, -1);
    // -300 serves as a marker on both ports: as long as it can be read back, no service has sent a
    // volume there.
    ArKdxVolumeDirectSet(1, -300, -1);
    pSoundMgr->bgmVolume = 0.5f;
    service();
    EXPECT_EQ(portVolume(0), -300);
    EXPECT_EQ(portVolume(1), -300);
    // A change of setting alone reaches the streams only at the next clear.
    setAdverSound(4);
    service();
    EXPECT_EQ(portVolume(0), -300);
    // The voice pair is served on its own.
    pSoundMgr->voiceFactor = 0.5f;
    service();
    EXPECT_EQ(portVolume(0), -300);
    // The changed factor makes the service send the voice pair again, now with setting 4 at rate
    // 0, so silence arrives instead of half level. Port 0 keeps its marker because the music pair
    // did not change.
    EXPECT_EQ(portVolume(1), portVolumeOf(0.0f));
}

TEST_F(SoundMgrTest, NanRequestIsSentAsSilenceOnEveryService) {
    service();
    pSoundMgr->bgmVolume = std::nanf("");
    // The conversion has to turn the NaN into the silent volume rather than pass it on to the
    // port.
    service();
    EXPECT_EQ(portVolume(0), AR_VOLUME_SILENT);
    ArKdxVolumeDirectSet(0, -300, -1);
    service();
    EXPECT_EQ(portVolume(0), AR_VOLUME_SILENT) << "a NaN never equals what was applied";
}

TEST_F(SoundMgrTest, ServiceDoesNothingUntilReady) {
    pSoundMgr->ready = 0;
    service();
    EXPECT_EQ(pSoundMgr->bgmVolumeSet, 0.0f);
    // The port stood at full volume before any service, so the untouched bgmVolumeSet is the real
    // sign that nothing was sent.
    EXPECT_EQ(portVolume(0), portVolumeOf(1.0f));
    pSoundMgr->ready = 1;
}

// ---------------------------------------------------------------------------
// Streams

TEST_F(SoundMgrTest, StreamStartOutsideTheGameSetsTheMusicPairTimesTheChannelRate) {
    setAdverSound(1);
    pSoundMgr->bgmVolume = 0.8f;
    pSoundMgr->bgmFactor = 0.5f;
    service();
    SoundMgr_LoadVoiceAfs();
    ASSERT_EQ(pSoundMgr->StreamStart(1, SoundMgrStreamId(SOUND_ARCHIVE_VOICE, VOICE_FILE)), 1);
    // Channel 1 gets the music pair and its own rate: 0.8 * 0.5 * 0.9 = 0.36. The voice pair,
    // still 1 * 1, would have given 0.9, and the next check shows that the two can be told apart.
    EXPECT_EQ(portVolume(1), portVolumeOf(0.8f * 0.5f * 0.9f));
    EXPECT_NE(portVolumeOf(0.8f * 0.5f * 0.9f), portVolumeOf(0.9f));
    // The stream played is voice file 7: its length is that file's own.
    ASSERT_TRUE(stepUntil([] { return ArKdxNumSampleGet(1) > 0; }));
    EXPECT_EQ(ArKdxNumSampleGet(1), voiceTone_[0].total);
    ASSERT_TRUE(stepUntil([] { return ArKdxStatusGet(1) == 5; })) << "it plays once to its end";
}

TEST_F(SoundMgrTest, StreamStartInTheGameLeavesTheVolumeAlone) {
    s_mode = SOUND_MODE_GAME;
    // The pending first volumes are sent before the marker -123 is set, so a change seen
    // afterwards must come from the stream start.
    service();
    ArKdxVolumeDirectSet(0, -123, -1);
    ASSERT_EQ(pSoundMgr->StreamStart(0, SoundMgrStreamId(SOUND_ARCHIVE_BGM, BGM_FILE)), 1);
    EXPECT_EQ(portVolume(0), -123);
    ASSERT_TRUE(stepUntil([] { return ArKdxNumSampleGet(0) > 0; }));
    EXPECT_EQ(ArKdxNumSampleGet(0), bgmTone_.total);
    // With its handle destroyed, channel 2 has nothing to play on, and the start must report 0
    // although the archive and the file are there.
    ArKdxHandleDestroy(2);
    EXPECT_EQ(pSoundMgr->StreamStart(2, SoundMgrStreamId(SOUND_ARCHIVE_BGM, BGM_FILE)), 0) << "no handle";
}

// ---------------------------------------------------------------------------
// Effect slots

TEST_F(SoundMgrTest, ReservationsTakeTheLowestFreeSlotFromOne) {
    CSoundMgr& m = *pSoundMgr;
    for (int expected = 1; expected < SOUND_SE_SLOT_NUM; expected++) {
        EXPECT_EQ(m.ReserveSeSlot(), expected);
    }
    // Slots from 1 up are used up by now, and -1 is the answer for a full table even though slot 0
    // is still free.
    EXPECT_EQ(m.ReserveSeSlot(), -1);
    EXPECT_EQ(m.seSlotInUse[0], 0) << "no search hands out slot 0";
    m.ReleaseSeSlot(7);
    m.ReleaseSeSlot(16);
    // -1 is what a failed reservation returns, so releasing it has to be harmless. Slot 7 is then
    // the one the next reservation finds.
    m.ReleaseSeSlot(-1);
    EXPECT_EQ(m.ReserveSeSlot(), 7);
    m.seSlotInUse[0] = 1;
    // Slot 0 can be released like the others although it is never handed out by a reservation.
    m.ReleaseSeSlot(0);
    EXPECT_EQ(m.seSlotInUse[0], 0);
}

TEST_F(SoundMgrTest, WithEverySlotReservedOnlyAnExplicitSlotPlays) {
    enterCoinAndCommon();
    for (int slot = 1; slot < SOUND_SE_SLOT_NUM; slot++) {
        ASSERT_EQ(pSoundMgr->ReserveSeSlot(), slot);
    }
    SoundMgr_SePlay(SoundMgrSeId(1, COMMON_CUE), 1.0f);
    // Slot -1 asks the manager to choose one, as SoundMgr_SePlay does. With none free the request
    // is dropped and no reserved slot is taken over.
    pSoundMgr->SeStart(-1, SoundMgrSeId(1, COMMON_CUE), 1.0f);
    for (int slot = 0; slot < SOUND_SE_SLOT_NUM; slot++) {
        EXPECT_EQ(slotPlayer(slot)->GetStatus(), KelAuPlayer::STATUS_STOP) << slot;
    }
    // Naming a slot skips the search, so slot 0 plays while all others are reserved.
    pSoundMgr->SeStart(0, SoundMgrSeId(1, COMMON_CUE), 1.0f);
    KelError error = KEL_ERR_NONE;
    EXPECT_EQ(slotPlayer(0)->GetStatus(), KelAuPlayer::STATUS_PREPARING);
    EXPECT_EQ(slotPlayer(0)->GetCueId(error), uint32_t(COMMON_CUE));
    for (int slot = 1; slot < SOUND_SE_SLOT_NUM; slot++) {
        EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 1) << slot;
        EXPECT_EQ(slotPlayer(slot)->GetStatus(), KelAuPlayer::STATUS_STOP) << slot;
    }
    EXPECT_EQ(pSoundMgr->seSlotInUse[0], 0) << "playing in a slot leaves its flag";
}

TEST_F(SoundMgrTest, TwoOneShotsInOneFrameShareTheLowestUnreservedSlot) {
    enterCoinAndCommon();
    // Slots 1 and 2 are taken, which makes 3 the lowest free one for both effects below.
    pSoundMgr->ReserveSeSlot();
    pSoundMgr->ReserveSeSlot();
    SoundMgr_SePlay(SoundMgrSeId(1, COMMON_CUE), 1.0f);
    SoundMgr_SePlay(SoundMgrSeId(0, COIN_CUE), 0.5f);
    KelError error = KEL_ERR_NONE;
    EXPECT_EQ(slotPlayer(3)->GetStatus(), KelAuPlayer::STATUS_PREPARING);
    EXPECT_EQ(slotPlayer(3)->GetCueId(error), uint32_t(COIN_CUE)) << "the second replaces the first";
    // The gain is the second call's 0.5 with master volume 1 and setting 0, so the volume was
    // replaced along with the cue.
    EXPECT_EQ(slotPlayer(3)->GetUserPacket().volume.gain, 0.5f);
    EXPECT_EQ(slotPlayer(4)->GetStatus(), KelAuPlayer::STATUS_STOP);
    EXPECT_EQ(pSoundMgr->seSlotInUse[3], 0) << "a one-shot does not reserve";
}

TEST_F(SoundMgrTest, EffectVolumeIsMasterTimesVolumeWithTheAttractRateOnPacksOneUp) {
    enterCoinAndCommon();
    // With volume 0.5 the base is 0.8 * 0.5 = 0.4. Setting 2 in mode 1 halves this to 0.2 for pack
    // 1, while pack 0 keeps 0.4 at setting 4 too. These effect rates are not the stream rates of
    // GetAdvVolRate.
    pSoundMgr->seVolume = 0.8f;
    struct Case {
        int mode;
        int setting;
        int pack;
        float expected;
    };
    const Case cases[] = {
        {1, 0, 1, 0.8f * 0.5f},         {1, 1, 1, 0.8f * 0.5f * 0.75f}, {1, 2, 1, 0.8f * 0.5f * 0.5f},
        {1, 3, 1, 0.8f * 0.5f * 0.25f}, {1, 4, 1, 0.0f},                {1, 4, 0, 0.8f * 0.5f},
        {1, 2, 0, 0.8f * 0.5f},         {SOUND_MODE_GAME, 4, 1, 0.8f * 0.5f},
        {SOUND_MODE_NONE, 2, 1, 0.8f * 0.5f * 0.5f},
    };
    // Indexed by the pack number of the case, so only packs 0 and 1 can be used in the table.
    const int cues[] = {COIN_CUE, COMMON_CUE};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " setting " << c.setting << " pack " << c.pack);
        s_mode = c.mode;
        setAdverSound(c.setting);
        SoundMgr_SePlay(SoundMgrSeId(c.pack, cues[c.pack]), 0.5f);
        KelError error = KEL_ERR_NONE;
        EXPECT_EQ(slotPlayer(1)->GetCueId(error), uint32_t(cues[c.pack]));
        EXPECT_FLOAT_EQ(slotPlayer(1)->GetUserPacket().volume.gain, c.expected);
        // Ends the cue, so that the next case starts from a stopped slot 1 and cannot read this
        // one's result.
        pSoundMgr->SeStop(1);
    }
}

TEST_F(SoundMgrTest, SeParamGoesWithEveryEffectAndPacksOutsideTheTablePlayNothing) {
    enterCoinAndCommon();
    // The value is passed on without scaling: 300 arrives as a pitch offset of 300.
    pSoundMgr->seParam = 300;
    SoundMgr_SePlay(SoundMgrSeId(1, COMMON_CUE), 1.0f);
    EXPECT_EQ(slotPlayer(1)->GetUserPacket().pitch.offset, 300.0f) << "the layer takes the word as pitch";
    // Each refused id has a slot of its own: the first pack past the table, then the negative id
    // -65536, then pack 2, which is inside the table but was never entered.
    pSoundMgr->SeStart(2, SoundMgrSeId(SOUND_SE_PACK_NUM, COMMON_CUE), 1.0f);
    pSoundMgr->SeStart(3, -1 - 0xFFFF, 1.0f);
    pSoundMgr->SeStart(4, SoundMgrSeId(2, COMMON_CUE), 1.0f);
    for (int slot : {2, 3, 4}) {
        EXPECT_EQ(slotPlayer(slot)->GetStatus(), KelAuPlayer::STATUS_STOP) << slot;
    }
}

// The sound output captures what the effects make: at attract setting 4
// outside the game, a pack-1 effect is silent while the pack-0 coin sound
// comes out at its full level.
class SoundMgrCaptureTest : public SoundMgrTest {
protected:
    void SetUp() override {
        // The path must be set before the base SetUp, which hands it to the output as that is
        // being opened.
        effectCapture_ = dir_.path() + "/se.wav";
        SoundMgrTest::SetUp();
    }
};

TEST_F(SoundMgrCaptureTest, AttractSettingFourSilencesPacksButNotTheCoinSoundInTheOutput) {
    setAdverSound(4);
    // The pack-1 effect is a constant level: heard, it would shift the mean.
    const size_t samples = 9600;
    writeBank(COIN_BANK, packBank(toneSheet(COIN_CUE, 1500.0, samples)));
    // Twice the coin's length, so if it were heard, it would lie under the whole coin tone and not
    // only a part of it.
    writeBank(COMMON_BANK, packBank(sheetOf(COMMON_CUE, std::vector<int16_t>(samples * 2, 8000))));
    ASSERT_EQ(pSoundMgr->SeEntryPackExec(COIN_BANK, nullptr, 0, 0), 1);
    ASSERT_EQ(pSoundMgr->SeEntryPackExec(COMMON_BANK, nullptr, 0, 0), 1);
    // The one-shot takes slot 1, the lowest free one, and the coin is put in slot 2 by number. The
    // unit indices here have to match those slots.
    ArSeUnit common{};
    common.unitIndex = 1;
    ArSeUnit coin{};
    coin.unitIndex = 2;
    SoundMgr_SePlay(SoundMgrSeId(1, COMMON_CUE), 1.0f);
    pSoundMgr->SeStart(2, SoundMgrSeId(0, COIN_CUE), 1.0f);
    // Waits for the coin to be playing (2) before waiting for both to be stopped (1); the second
    // condition alone could hold before anything had started.
    ASSERT_TRUE(stepUntil([&] { return ArSeUnitCheck(&coin) == 2; }));
    ASSERT_TRUE(stepUntil([&] { return ArSeUnitCheck(&coin) == 1 && ArSeUnitCheck(&common) == 1; }));
    SoundMgr_Finish();
    // Stopping the effect output finishes the capture file.
    ASSERT_EQ(_ArSystemGet()->manager->Finish(), 1);

    testenv::WavData wav;
    ASSERT_TRUE(testenv::readWav(effectCapture_, &wav));
    ASSERT_GE(wav.channels, 2);
    const std::vector<int16_t>& left = wav.ch[0];
    size_t first = 0;
    // The output may run silent before the effect begins, so the first sample of magnitude 200 or
    // more is taken as the start of the tone.
    while (first < left.size() && std::abs(left[first]) < 200) {
        first++;
    }
    ASSERT_LT(first + samples, left.size()) << "the coin sound must sound";
    int peak = 0;
    int crossings = 0;
    double sum = 0.0;
    // 480 samples are left out at each end to keep the onset and the end of the tone out of the
    // measurement. This also keeps the index k - 1 in range.
    const size_t from = first + 480;
    const size_t to = first + samples - 480;
    for (size_t k = from; k < to; k++) {
        peak = std::max(peak, std::abs(int(left[k])));
        // Adds 1 at each change of sign, which is two per period. The window holds 9600 - 960 =
        // 8640 samples, 0.18 s at 48000, so 1500 Hz gives 540 changes, and 540 / 2 * 48000 / 8640
        // = 1500.
        crossings += (left[k - 1] < 0) != (left[k] < 0);
        sum += left[k];
    }
    // Only the coin's tone: its frequency, about its own level, and no
    // constant level added to it.
    EXPECT_NEAR(crossings / 2.0 * 48000.0 / double(to - from), 1500.0, 50.0);
    EXPECT_GT(peak, 1500);
    EXPECT_LT(peak, 12500);
    // Over 270 whole periods a sine averages to about zero, so a constant level from the pack-1
    // effect would show up here directly.
    EXPECT_LT(std::fabs(sum / double(to - from)), 100.0);
}

// ---------------------------------------------------------------------------
// Clearing between modes

TEST_F(SoundMgrTest, ClearOnGameStopsStreamsAndSlotsOneUpAndKeepsReservations) {
    // The effects are made long so that they are still playing when the clear comes; a slot that
    // ended by itself would prove nothing.
    enterCoinAndCommon(48000 * 8);
    service();
    // Slot 3 is reserved and will play, slot 9 is reserved and idle. The flags must survive the
    // clear in both cases.
    pSoundMgr->seSlotInUse[3] = 1;
    pSoundMgr->seSlotInUse[9] = 1;
    pSoundMgr->SeStart(0, SoundMgrSeId(1, COMMON_CUE), 1.0f);
    pSoundMgr->SeStart(3, SoundMgrSeId(1, COMMON_CUE), 1.0f);
    // The one-shot goes to slot 1, so the clear meets a playing slot without a reservation as
    // well.
    SoundMgr_SePlay(SoundMgrSeId(0, COIN_CUE), 1.0f);
    ArSeUnit slot0{};
    ArSeUnit slot1{};
    slot1.unitIndex = 1;
    ArSeUnit slot3{};
    slot3.unitIndex = 3;
    ASSERT_TRUE(stepUntil([&] {
        return ArSeUnitCheck(&slot0) == 2 && ArSeUnitCheck(&slot1) == 2 && ArSeUnitCheck(&slot3) == 2;
    }));
    SoundMgr_LoadVoiceAfs();
    ASSERT_EQ(pSoundMgr->StreamStart(0, SoundMgrStreamId(SOUND_ARCHIVE_BGM, BGM_FILE)), 1);
    ASSERT_EQ(pSoundMgr->StreamStart(1, SoundMgrStreamId(SOUND_ARCHIVE_VOICE, VOICE_FILE)), 1);
    ASSERT_EQ(pSoundMgr->StreamStart(2, SoundMgrStreamId(SOUND_ARCHIVE_BGM, BGM_FILE)), 1);
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        // Checked beforehand, because the stopped state expected after the clear would also hold
        // for a stream that never started.
        EXPECT_NE(KDXT_GetStat(_ArSystemGet()->ports[channel]->GetKdxHandle()), KDXT_STAT_STOP) << channel;
    }
    setAdverSound(2);

    SoundMgr_ClearOnGame();
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        EXPECT_EQ(KDXT_GetStat(_ArSystemGet()->ports[channel]->GetKdxHandle()), KDXT_STAT_STOP) << channel;
    }
    // The setting was changed after the last service and no requested volume has changed, so it is
    // the clear itself that brings the rates 0.7, 0.8 and 0.7 to the ports.
    EXPECT_EQ(portVolume(0), portVolumeOf(0.7f));
    EXPECT_EQ(portVolume(1), portVolumeOf(0.8f));
    EXPECT_EQ(portVolume(2), portVolumeOf(0.7f));
    EXPECT_TRUE(stepUntil([&] { return ArSeUnitCheck(&slot1) == 1 && ArSeUnitCheck(&slot3) == 1; }));
    // Looked at only after slots 1 and 3 have stopped, so slot 0 had as much time to stop as they
    // did.
    EXPECT_EQ(ArSeUnitCheck(&slot0), 2) << "slot 0 is not stopped";
    for (int slot = 0; slot < SOUND_SE_SLOT_NUM; slot++) {
        EXPECT_EQ(pSoundMgr->seSlotInUse[slot], slot == 3 || slot == 9 ? 1 : 0) << slot;
    }
    // Slot 0 outlives the clear, so the test ends its long effect by hand.
    pSoundMgr->SeStop(0);
}

TEST_F(SoundMgrTest, ClearOnGameRestsTheChannelsByMode) {
    // Each pair comes to 0.5, by the volume for music and by the factor for voice. Outside the
    // game setting 3 lowers them to 0.3, 0.35 and 0.3; in the game they stay at 0.5, and with no
    // mode the channels rest silent.
    pSoundMgr->bgmVolume = 0.5f;
    pSoundMgr->voiceFactor = 0.5f;
    service();
    struct Case {
        int mode;
        float bgm, voice, effect;
    };
    const Case cases[] = {
        {SOUND_MODE_GAME, 0.5f, 0.5f, 0.5f},
        {1, 0.5f * 0.6f, 0.5f * 0.7f, 0.5f * 0.6f},
        {SOUND_MODE_NONE, 0.0f, 0.0f, 0.0f},
    };
    setAdverSound(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        s_mode = c.mode;
        SoundMgr_ClearOnGame();
        EXPECT_EQ(portVolume(0), portVolumeOf(c.bgm));
        EXPECT_EQ(portVolume(1), portVolumeOf(c.voice));
        EXPECT_EQ(portVolume(2), portVolumeOf(c.effect));
    }
}

// ---------------------------------------------------------------------------
// Packs

TEST_F(SoundMgrTest, LanguageBankRegistersTheSubstitutedFileUnderTheRequestedPack) {
    // The three files differ only in their cue number, so the cue that can be played shows which
    // file was loaded.
    const int ownCue = 200, englishCue = 201, chineseCue = 202;
    writeBank(GUN02_BANK, packBank(toneSheet(ownCue, 800.0, 2400)));
    writeBank(DataBankGetFileBank(GUN02_BANK, 1), packBank(toneSheet(englishCue, 800.0, 2400)));
    writeBank(DataBankGetFileBank(GUN02_BANK, 2), packBank(toneSheet(chineseCue, 800.0, 2400)));
    ASSERT_STREQ(DataBankTypeTable[DataBankGetFileBank(GUN02_BANK, 1)].name, "ENG_se_gun02");
    struct Case {
        int language;
        int cue;
    };
    const Case cases[] = {{0, ownCue}, {1, englishCue}, {2, chineseCue}};
    // Three languages with three cues each use slots 1 to 9, each of them once.
    int nextSlot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        ASSERT_EQ(pSoundMgr->SeEntryPackExec(GUN02_BANK, nullptr, 0, 0), 1);
        EXPECT_NE(pSoundMgr->sePack[GUN02_PACK].unit, 0);
        EXPECT_NE(pSoundMgr->sePack[GUN02_PACK].block, nullptr);
        // The size of the first file serves for all three, since they have equal sample counts and
        // so equal sizes.
        EXPECT_EQ(pSoundMgr->sePack[GUN02_PACK].size, int32_t(packBank(toneSheet(ownCue, 800.0, 2400)).size()));
        EXPECT_EQ(packageCount(), 1u) << "the earlier pack of the record is released";
        // Each cue in a slot of its own: a slot that never had a cue plays
        // nothing for a cue the pack does not hold.
        for (int cue : {ownCue, englishCue, chineseCue}) {
            const int slot = nextSlot++;
            pSoundMgr->SeStart(slot, SoundMgrSeId(GUN02_PACK, cue), 1.0f);
            // Both sides are truth values: the slot must be busy for the current language's cue
            // and stopped for the other two.
            EXPECT_EQ(slotPlayer(slot)->GetStatus() != KelAuPlayer::STATUS_STOP, cue == c.cue) << cue;
            pSoundMgr->SeStop(slot);
        }
    }
}

TEST_F(SoundMgrTest, PackIsEnteredOnlyFromAWholeSoundArchive) {
    const std::vector<uint8_t> good = packBank(toneSheet(COMMON_CUE, 600.0, 2400));
    // Three ways to be broken: cut to half its length, no archive at all at the full length, and a
    // well-formed archive whose pack states a sheet of 1 MiB, far more than the file holds.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> noArchive(good.size(), 0x5A);
    const std::vector<uint8_t> overlong = packBank(toneSheet(COMMON_CUE, 600.0, 2400), 1u << 20);
    const std::vector<uint8_t> files[] = {truncated, noArchive, overlong};
    for (const std::vector<uint8_t>& file : files) {
        writeBank(COMMON_BANK, file);
        EXPECT_EQ(pSoundMgr->SeEntryPackExec(COMMON_BANK, nullptr, 0, 0), 0);
        EXPECT_EQ(pSoundMgr->sePack[1].unit, 0);
        EXPECT_EQ(pSoundMgr->sePack[1].block, nullptr);
        EXPECT_EQ(packageCount(), 0u);
    }
    EXPECT_EQ(pSoundMgr->SeEntryPackExec(GUN02_BANK, nullptr, 0, 0), 0) << "no file";
    // The first number past the bank table is refused as well, without a file name being looked up
    // for it by the test.
    EXPECT_EQ(pSoundMgr->SeEntryPackExec(DATA_BANK_NUM, nullptr, 0, 0), 0);
    // A good pack stays when a later read of the same record fails.
    writeBank(COMMON_BANK, good);
    ASSERT_EQ(pSoundMgr->SeEntryPackExec(COMMON_BANK, nullptr, 0, 0), 1);
    // An unchanged unit after the failed read shows that the old pack is given up only once the
    // new one has proved good.
    const int32_t unit = pSoundMgr->sePack[1].unit;
    writeBank(COMMON_BANK, truncated);
    EXPECT_EQ(pSoundMgr->SeEntryPackExec(COMMON_BANK, nullptr, 0, 0), 0);
    EXPECT_EQ(pSoundMgr->sePack[1].unit, unit);
    // The result is 0 for a pack that was released and for an empty record alike, so success has
    // to be read from the record.
    EXPECT_EQ(pSoundMgr->SeFreePackExec(COMMON_BANK, 0), 0);
    EXPECT_EQ(pSoundMgr->sePack[1].unit, 0);
    EXPECT_EQ(pSoundMgr->sePack[1].block, nullptr);
    EXPECT_EQ(pSoundMgr->sePack[1].size, 0);
    EXPECT_EQ(packageCount(), 0u);
    EXPECT_EQ(pSoundMgr->SeFreePackExec(COMMON_BANK, 0), 0) << "an empty record is left alone";
}

// The data manager hands a bank's pack over when it builds the bank and
// takes it back when it frees it.
class SoundMgrBankTest : public SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
        // The object manager is opened before the job and data managers that build the banks, and
        // TearDown closes them in the reverse order.
        JobMgr_Init();
        DataMgr_Init();
    }
    void TearDown() override {
        // The banks are freed while the sound manager still exists, because freeing a bank hands
        // its pack back to it. Flush carries the requests out before the data manager goes.
        g_pJobMgr->ReqFreeAllDataBank();
        g_pJobMgr->Flush();
        DataMgr_Finish();
        JobMgr_Finish();
        for (int i = 0; i < 3; i++) {
            _hyObjectManagerServer();
        }
        _hyObjectManagerFinish();
        _hyObjectManagerCloseLibrary();
        SoundMgrTest::TearDown();
    }
};

TEST_F(SoundMgrBankTest, LoadedBankEntersItsPackAndFreeingReleasesIt) {
    enterCoinAndCommon();
    // The common pack entered by hand is dropped again, so a unit found in record 1 later can only
    // come from loading the bank.
    pSoundMgr->SeFreePackExec(COMMON_BANK, 0);
    ASSERT_EQ(pSoundMgr->sePack[1].unit, 0);
    // Bank 196 shares pack 0 with the coin sounds but its first entry is no
    // pack: freeing it leaves pack 0 alone.
    const int otherBank = 196;
    ASSERT_EQ(BankNoToPackId(otherBank), 0);
    writeBank(otherBank, banktest::archive({{banktest::rawChunk("ABDA")}}));
    g_pJobMgr->ReqEntryDataBank(COMMON_BANK, 0, 0);
    g_pJobMgr->ReqEntryDataBank(otherBank, 0, 0);
    // Requests are only queued until this call, so the loaded state may not be checked before it.
    g_pJobMgr->Flush();
    ASSERT_EQ(DataMgr_IsLoadDataBank(COMMON_BANK), 1);
    ASSERT_EQ(DataMgr_IsLoadDataBank(otherBank), 1);
    EXPECT_EQ(DataMgr_GetKind(COMMON_BANK, 0), DATA_KIND_HSND);
    EXPECT_NE(pSoundMgr->sePack[1].unit, 0);
    SoundMgr_SePlay(SoundMgrSeId(1, COMMON_CUE), 1.0f);
    EXPECT_EQ(slotPlayer(1)->GetStatus(), KelAuPlayer::STATUS_PREPARING);
    pSoundMgr->SeStop(1);

    // Remembered so that the check after freeing bank 196 notices a pack 0 that was entered anew
    // as well as one that was released.
    const int32_t coinUnit = pSoundMgr->sePack[0].unit;
    ASSERT_NE(coinUnit, 0);
    g_pJobMgr->ReqFreeDataBank(otherBank, 0);
    g_pJobMgr->Flush();
    EXPECT_EQ(DataMgr_IsLoadDataBank(otherBank), 0);
    EXPECT_EQ(pSoundMgr->sePack[0].unit, coinUnit);
    g_pJobMgr->ReqFreeDataBank(COMMON_BANK, 0);
    g_pJobMgr->Flush();
    EXPECT_EQ(DataMgr_IsLoadDataBank(COMMON_BANK), 0);
    EXPECT_EQ(pSoundMgr->sePack[1].unit, 0);
    EXPECT_EQ(pSoundMgr->sePack[1].block, nullptr);
    // The coin pack was entered directly and not through the data manager, so freeing the two
    // banks does not touch it.
    EXPECT_EQ(packageCount(), 1u) << "the coin pack only";
}

}  // namespace
