/*
 * Plays sound effects from banks built in memory and checks the sound-effect half of the layer. A
 * synthesized tone becomes a cue sheet, the sheet is wrapped in an archive, and the loader copies
 * that into the manager's heap and enters it as a package whose id the play requests then name. A
 * unit's state is polled between layer steps, each followed by renderer passes, because a request
 * is not expected to show at once. Packages have to leave the manager before their bank memory is
 * freed, and both before the layer finishes. Two tests run a local manager without starting the
 * layer, and the last one measures the captured output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "system/iz_chunk_array.h"
#include "system/iz_chunk_utl.h"
#include "tests/common/wav_file.h"
#include "tests/middleware/kelau_test_env.h"
#include "tests/toolkit/sound/ar_sound_fixture.h"
#include "toolkit/sound/ar_se_manager.h"

namespace {

// Goes into the sheet and into each request alike; a play finds its cue only while both use the
// same id.
const uint32_t kCue = 7;

// The running sound layer's renderer thread.
ArSePackageManager30VarnRed* renderer() {
    // The cast is unchecked, so call this only while the layer is started: ArSystemFinish leaves
    // the manager pointer null.
    return static_cast<ArSePackageManager30VarnRed*>(_ArSystemGet()->manager);
}

// The cue sheet of the packages: one cue of a 1000 Hz tone.
std::vector<uint8_t> toneSheet() {
    csbtest::Sheet sheet;
    sheet.elements = {kelautest::Lpcm("tone", kelautest::Sine(24000, 1000.0, 16384.0))};
    sheet.synths = {kelautest::Prim("tone", "tone")};
    sheet.cues = {kelautest::Cue("se", kCue, "tone")};
    return csbtest::Build(sheet);
}

// A data bank as the game loads it: an IZCA archive whose chunk 0 of list 0
// carries the package header (cue-sheet size at byte 4, its offset from the
// header at byte 8) and then the cue sheet.
std::vector<uint8_t> makeBank(const std::vector<uint8_t>& sheet) {
    // Also serves as the sheet offset stored at byte 8, since the sheet follows the header
    // directly.
    const uint32_t headerBytes = 16;
    std::vector<uint8_t> chunk(IZ_CHUNK_HEADER_SIZE + headerBytes, 0);
    chunk.insert(chunk.end(), sheet.begin(), sheet.end());
    // Rounds up to whole 32-bit words, so 45 bytes become 48.
    chunk.resize((chunk.size() + 3) / 4 * 4, 0);
    IzChunk* head = reinterpret_cast<IzChunk*>(chunk.data());
    std::memcpy(head->tag, "SEPK", 4);
    head->headerSize = IZ_CHUNK_HEADER_SIZE;
    // Counts the package header, the sheet and the padding, but not the chunk header itself.
    head->dataSize = uint32_t(chunk.size()) - IZ_CHUNK_HEADER_SIZE;
    // The size without padding, so an empty sheet is stored as 0 and can be told from a filled
    // one.
    uint32_t size = uint32_t(sheet.size());
    std::memcpy(&chunk[IZ_CHUNK_HEADER_SIZE + 4], &size, 4);
    std::memcpy(&chunk[IZ_CHUNK_HEADER_SIZE + 8], &headerBytes, 4);
    IzChunkArray builder;
    EXPECT_EQ(builder.AttachChunk(head, 0), 1);
    // The archive size is known only after the chunk is attached, and Out() writes into this
    // buffer, so the order attach, size, address, out is fixed. A word vector also keeps the
    // archive aligned to 4 bytes.
    std::vector<uint32_t> out(builder.GetSize() / 4);
    EXPECT_EQ(builder.AttachOutAdr(out.data()), 1);
    EXPECT_EQ(builder.Out(), 1);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out.data());
    return std::vector<uint8_t>(bytes, bytes + out.size() * 4);
}

// Loads banks into the manager's heap, resolves them and enters the package
// header that chunk 0 points to; release() takes the packages out before the
// banks under them are freed.
class BankLoader {
public:
    // Covers a test that returns early on a failed ASSERT. After an explicit release() both lists
    // are empty, so nothing is destructed or freed twice.
    ~BankLoader() { release(); }
    IzChunk* load(const std::vector<uint8_t>& bank) {
        void* block = ArSeHeapAlloc(unsigned(bank.size()));
        EXPECT_NE(block, nullptr);
        // ASSERT macros need a void function, so the failure is recorded above and null is handed
        // on; ArSeUnitEntry answers null with 0.
        if (block == nullptr) {
            return nullptr;
        }
        // Recorded before the archive is set up, so the block is freed even if a later step or the
        // entry fails.
        blocks_.push_back(block);
        std::memcpy(block, bank.data(), bank.size());
        IzChunk* archive = static_cast<IzChunk*>(block);
        EXPECT_EQ(IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(bank.size())), 1);
        IzChunk* chunk = IzIZCA_GetCnk(archive, 0, 0);
        EXPECT_NE(chunk, nullptr);
        // Steps over the chunk header to the package header, which is what ArSeUnitEntry takes.
        return reinterpret_cast<IzChunk*>(reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize);
    }
    uint32_t enter(const std::vector<uint8_t>& bank) {
        uint32_t id = ArSeUnitEntry(load(bank));
        // 0 means the entry was refused; there is no package to destruct, though its block still
        // waits for release().
        if (id != 0) {
            ids_.push_back(id);
        }
        return id;
    }
    void release() {
        // Units are stopped first, then packages destructed, then memory freed. An id the test has
        // already destructed just returns 0 here, which is ignored.
        ArSeUnitStopAll();
        for (uint32_t id : ids_) {
            ArSeUnitDestruct(id);
        }
        ids_.clear();
        for (void* block : blocks_) {
            ArSeHeapFree(block);
        }
        blocks_.clear();
    }

private:
    std::vector<void*> blocks_;
    std::vector<uint32_t> ids_;
};

// Builds a full-volume record with its other fields zero. Neither index nor package is checked, so
// tests can name a bad unit or a destructed package on purpose.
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
        bank_ = makeBank(toneSheet());
    }
    void TearDown() override {
        // Must come before the base TearDown, which finishes the layer and deletes the heap; the
        // member's own destructor would run too late.
        banks_.release();
        ArSoundTest::TearDown();
    }
    uint32_t enter() { return banks_.enter(bank_); }

    // Steps the layer until the unit reads the state (1 idle, 2 playing),
    // each step followed by two passes of the renderer thread, so one whole
    // pass runs after it; false after 40 steps.
    static bool reaches(ArSeUnit& unit, int state) {
        // The state is read before the first step, so a unit already there costs no step, and once
        // more after the last one.
        for (int i = 0; i < 40; i++) {
            if (ArSeUnitCheck(&unit) == state) {
                return true;
            }
            ArServerExecute();
            renderer()->WaitPasses(2);
        }
        return ArSeUnitCheck(&unit) == state;
    }

    std::vector<uint8_t> bank_;
    BankLoader banks_;
};

TEST_F(ArSePackageTest, IdsStartAt256AndAreNeverReused) {
    EXPECT_EQ(enter(), 256u);
    EXPECT_EQ(enter(), 257u);
    EXPECT_EQ(ArSeUnitDestruct(256), 1);
    EXPECT_EQ(ArSeUnitDestruct(256), 0);
    EXPECT_EQ(enter(), 258u);
}

// The fixture allows 4 packages, so the fifth entry gives 0. Destructing 256 frees a place first,
// which shows that the empty sheet is refused for itself and not for lack of room.
TEST_F(ArSePackageTest, EntryBeyondTheMaximumFails) {
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(enter(), 0u) << i;
    }
    EXPECT_EQ(enter(), 0u);
    ArSeUnitDestruct(256);
    EXPECT_EQ(banks_.enter(makeBank({})), 0u) << "an empty cue sheet is refused";
    EXPECT_EQ(ArSeUnitEntry(nullptr), 0u);
}

TEST_F(ArSePackageTest, DestructedPackageDoesNotPlayButItsUnitStillStops) {
    uint32_t gone = enter();
    uint32_t kept = enter();
    ASSERT_EQ(ArSeUnitDestruct(gone), 1);
    ArSeUnit stale = request(3, gone);
    EXPECT_EQ(ArSeUnitPlay(&stale), 0);
    EXPECT_EQ(ArSeUnitSet(&stale), 0);
    EXPECT_EQ(ArSeUnitSetVolume(&stale), 0);
    // Runs through all 40 steps, giving a wrongly accepted request time to start.
    EXPECT_FALSE(reaches(stale, 2)) << "nothing plays";
    ArSeUnit live = request(3, kept);
    ASSERT_EQ(ArSeUnitPlay(&live), 1);
    ASSERT_TRUE(reaches(live, 2));
    // The stale record names the destructed package but the same unit 3, and stopping goes by the
    // unit alone.
    EXPECT_EQ(ArSeUnitStop(&stale), 1);
    EXPECT_TRUE(reaches(live, 1)) << "the unit stops whatever package the record names";
    EXPECT_EQ(ArSeUnitStopAll(), 1);
}

// The fixture sets 16 units, so 15 is the last valid index. The check gives 0 for a refused index,
// distinct from 1 for idle.
TEST_F(ArSePackageTest, UnitIndexAtTheUnitCountIsRefused) {
    uint32_t id = enter();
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
    // A unit count of 0 is what makes Init fail.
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
        const pthread_attr_t* attributes = manager.GetThreadAttributes();
        ASSERT_NE(attributes, nullptr);
        // Starts at -1 so that a getter that wrote nothing fails the comparisons below.
        int policy = -1;
        int inherit = -1;
        sched_param priority{};
        pthread_attr_getschedpolicy(attributes, &policy);
        pthread_attr_getschedparam(attributes, &priority);
        pthread_attr_getinheritsched(attributes, &inherit);
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(priority.sched_priority, 2);
        // With inherited scheduling a new thread takes its creator's policy and priority, so the
        // FIFO policy and priority 2 are only values held in the attributes.
        EXPECT_EQ(inherit, PTHREAD_INHERIT_SCHED);
        if (i % 2 == 1) {
            manager.WaitPasses(1);  // finished while running, else at once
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
    // Local to the test body, so an early return releases the banks before TearDown finishes the
    // layer.
    BankLoader banks;
    uint32_t id = banks.enter(makeBank(toneSheet()));
    ASSERT_NE(id, 0u);
    // A tenth of a second of silence pulled before the play request (waiting
    // on the time instead let a starved renderer lose it past its slack, so
    // the tone came first in the capture).
    while (renderer()->GetPulledSamples() < 4800) {
        renderer()->WaitPasses(1);
    }
    ArSeUnit r = request(0, id);
    ASSERT_EQ(ArSeUnitPlay(&r), 1);
    int steps = 0;
    while (ArSeUnitCheck(&r) != 2 && steps++ < 100) {
        ArServerExecute();
        renderer()->WaitPasses(2);
    }
    EXPECT_EQ(ArSeUnitCheck(&r), 2) << "playing";
    // A fifth of a second of the tone.
    for (const int64_t until = renderer()->GetPulledSamples() + 9600; renderer()->GetPulledSamples() < until;) {
        ArServerExecute();
        renderer()->WaitPasses(1);
    }
    banks.release();
    // Finishing ends the renderer before the captured file is read back.
    ArSystemFinish();
    testenv::WavData wav;
    ASSERT_TRUE(testenv::readWav(path, &wav));
    ASSERT_GE(wav.channels, 2);
    const std::vector<int16_t>& left = wav.ch[0];
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 200) {
        first++;
    }
    // Also guards the loop below, which reads up to left[first + 4799].
    ASSERT_LT(first + 4800, left.size()) << "the tone must sound";
    // 2400 samples are 50 ms, half of the 4800 pulled before the request, which leaves a margin.
    EXPECT_GT(first, 48u * 50) << "not before the play request";
    int peak = 0;
    int crossings = 0;
    // Skips 10 ms of onset and measures 4320 samples. A 1000 Hz tone has 90 periods there and
    // crosses zero twice in each: 180 / 2 * 48000 / 4320 = 1000.
    for (size_t k = first + 480; k < first + 4800; k++) {
        peak = std::max(peak, std::abs(int(left[k])));
        crossings += (left[k - 1] < 0) != (left[k] < 0);
    }
    EXPECT_NEAR(crossings / 2.0 * 48000.0 / 4320.0, 1000.0, 30.0);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 16500);
}

}  // namespace
