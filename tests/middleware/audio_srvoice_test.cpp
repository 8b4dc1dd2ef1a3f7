/*
 * Plays generated KDX tones and region tables through stream controllers, memory voices, file
 * voices and a decoder, and checks which data regions are delivered and what is heard. A voice is
 * created inside the master's voice critical section, set up outside it, then advanced step by
 * step, each step being one pass of the control code followed by one rendered block of 128
 * samples. The controller is also run alone on a stream joint, where its chunks can be read as
 * offsets into the data. File voices need the file system, a streaming buffer and a manager first,
 * which their fixture builds and takes down in reverse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "middleware/audio/kel_kdxdec.h"
#include "middleware/audio/kelsr_voice.h"
#include "middleware/fs/kel_file_system.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "tests/common/test_env.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/fs_test_helpers.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/kelsr_test_voice.h"

namespace {

using kelsrtest::Rendered;
using kelsrtest::TestRenderer;

// A mono 48 kHz KDX stream of a 1500 Hz tone (a period of 32 samples); with
// loopBlocks, a loop from block first to block last (end exclusive).
std::vector<uint8_t> Tone(size_t samples, int first = -1, int last = -1)
{
    kdxtest::Header h;
    h.rate = 48000;
    std::vector<int16_t> s = kdxtest::Sine(samples, 1500.0, 48000, 12000);
    if (first >= 0)
        h.loops = {kdxtest::LoopEntry{}};
    // A first stream is made only to learn the header's length, with the loop entry already
    // present so that its space is counted. The offsets can then be filled in and the stream made
    // again.
    size_t hdr = kdxtest::MakeStream(h, &s).hdrlen;
    if (first >= 0) {
        // A block is 32 samples in 18 bytes. For a loop from block 10 to 20 the samples run from
        // 320 to 640 and the bytes from hdr + 180 to hdr + 360.
        h.loops[0].start_smpl = first * 32;
        h.loops[0].start_ofst = (int32_t)hdr + first * 18;
        h.loops[0].end_smpl = last * 32;
        h.loops[0].end_ofst = (int32_t)hdr + last * 18;
    }
    return kdxtest::MakeStream(h, &s).bytes;
}

// The chunks a controller puts into a joint, as region indexes of the data;
// the chunks are handed back as consumed.
class ControllerRun {
public:
    ControllerRun(_kelheap_struct* heap, const std::vector<uint8_t>& data) : data_(data)
    {
        sj = kelSj_CreateUniversal(heap, 0, 6);  // unmerged: each region its own chunk
        // The controller gets a pointer into the copy held here, which the member initializer has
        // already filled. Chunk offsets are later taken against this same copy.
        controller = KelAcStreamControllerMemory::Create(heap, data_.data(), (uint32_t)data_.size());
        controller->SetOutputSj(sj);
    }
    ~ControllerRun()
    {
        // The controller writes into the joint, so it goes first.
        controller->Destroy();
        kelSj_Destroy(sj);
    }
    // Runs the controller n times, taking every chunk it put.
    std::vector<std::pair<uint32_t, uint32_t>> Run(int n)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (int i = 0; i < n; i++) {
            controller->Execute();
            // Empties the joint after each pass. Chunks left in it would occupy links, and with
            // only four free the controller delivers nothing.
            for (;;) {
                SJ_CHUNK ck;
                // The largest possible size asks for a whole chunk at once, so one entry of the
                // result is one region. A length of 0 means that the joint is empty.
                kelSj_GetChunk(sj, 1, 0xFFFFFFFFu, &ck);
                if (ck.len <= 0)
                    break;
                out.push_back({(uint32_t)((uint8_t*)ck.data - data_.data()), (uint32_t)ck.len});
                kelSj_PutChunk(sj, 0, &ck);
            }
        }
        return out;
    }
    std::vector<uint8_t> data_;
    KelSjObj* sj;
    KelAcStreamControllerMemory* controller;
};

class SrVoiceTest : public ::testing::Test {
protected:
    KelSrObjMaster* master() { return r.master; }
    _kelheap_struct* heap() { return r.heap.get(); }

    KelSrVoiceMemory* memoryVoice(const std::vector<uint8_t>& data, uint32_t format = 0)
    {
        // The format of 0 is the default for callers that give none.
        KelSrVoiceMemory::ConfigParameter c = {{master(), "tone", 1, 48000.0f, 5, format, 0}, data.data(),
                                               (uint32_t)data.size()};
        master()->EnterVoiceCriticalSection();
        KelSrVoiceMemory* v = KelSrVoiceMemory::Create(c);
        master()->LeaveVoiceCriticalSection();
        // Create returns null when no voice register is free; the caller gets that null
        // unprepared.
        if (v != nullptr)
            prepare(v);
        return v;
    }
    void prepare(KelSrVoice* v)
    {
        // Set-up takes place outside the critical section, as its name demands, while the
        // parameters are set inside it. They open volume, envelope, filter and the dry send to
        // output 0, whose samples the tests read from line[0].
        EXPECT_EQ(v->SetupOutsideOfCriticalSection(), 1);
        master()->EnterVoiceCriticalSection();
        v->SetVolume(1.0f);
        v->SetEnvelope(0, 0, 0, 0, 0, 1.0f);
        v->SetFilterCutOff(0.0f, 1.0f);
        v->SetDrySendLevel(0, 1.0f);
        master()->LeaveVoiceCriticalSection();
    }
    // One API-side pass and one rendered block.
    void step(KelSrVoice* v, Rendered* out)
    {
        // The streamers run first so that finished reads are there for the voice, then voice and
        // register manager run within one critical section. Rendering follows after the section
        // has been left.
        KelFsStreamer::ExecuteAll();
        master()->EnterVoiceCriticalSection();
        v->Execute();
        master()->GetVoiceRegManager()->Execute();
        master()->LeaveVoiceCriticalSection();
        out->Append(r.renderer);
    }
    void destroy(KelSrVoice* v)
    {
        // Shutting down comes before the critical section and Destroy within it, the mirror image
        // of creating and preparing a voice.
        v->ShutdownOutsideOfCriticalSection();
        master()->EnterVoiceCriticalSection();
        v->Destroy();
        master()->LeaveVoiceCriticalSection();
    }

    KelErrCapture errors;
    TestRenderer r;
};

TEST_F(SrVoiceTest, OneShotKdxDeliversOneRegionAndEndsAfterPlayingIt)
{
    std::vector<uint8_t> kdx = Tone(4800);
    ControllerRun run(heap(), kdx);
    run.controller->Reset();
    auto chunks = run.Run(10);
    // Without a loop the whole stream, header included, is one region, and ten passes must not
    // deliver it twice.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], std::make_pair(0u, (uint32_t)kdx.size()));
    EXPECT_EQ(run.controller->GetState(), KelAcStreamController::STATE_ENDED);

    KelSrVoiceMemory* v = memoryVoice(kdx);
    ASSERT_NE(v, nullptr);
    v->Play();
    EXPECT_EQ(v->GetStatus(), KelSrVoice::STATUS_STARTING);
    Rendered out;
    std::vector<int> seen;
    // 4800 samples are 37.5 blocks, so the limit of 80 leaves time to start and to fade but still
    // ends the test if the voice hangs.
    for (int b = 0; b < 80 && v->GetStatus() != KelSrVoice::STATUS_ENDED; b++) {
        step(v, &out);
        if (seen.empty() || seen.back() != v->GetStatus())
            seen.push_back(v->GetStatus());
    }
    // Only changes of status are recorded, so this also shows that the voice never falls back to
    // an earlier status.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    size_t sounding = out.CountAbove(0, 0, out.line[0].size(), 0.01f);
    // The stop at the end fades over one block whatever the decoder still
    // holds, so the last few hundred samples may go.
    EXPECT_GT(sounding, 4300u);
    EXPECT_LT(sounding, 4900u);
    EXPECT_EQ(v->CanDestroy(), 1);
    destroy(v);
}

TEST_F(SrVoiceTest, LoopedKdxRepeatsItsLoopRegionWithoutGaps)
{
    std::vector<uint8_t> kdx = Tone(960, 10, 20);
    ControllerRun run(heap(), kdx);
    run.controller->Reset();
    auto chunks = run.Run(8);
    ASSERT_GE(chunks.size(), 6u);
    const uint32_t start = chunks[1].first;
    // Region 0 is the header and the ten blocks before the loop. Region 1 is the loop itself, 10
    // blocks x 18 bytes = 180; the ten blocks behind it are never delivered.
    EXPECT_EQ(chunks[0].first, 0u);
    EXPECT_EQ(chunks[0].second, start);
    for (size_t i = 1; i < chunks.size(); i++)
        EXPECT_EQ(chunks[i], std::make_pair(start, 180u)) << "only region 1 after region 0, chunk " << i;
    EXPECT_EQ(run.controller->GetState(), KelAcStreamController::STATE_RUNNING);

    KelSrVoiceMemory* v = memoryVoice(kdx);
    v->Play();
    Rendered out;
    // Ten times the header's 960 samples.
    for (int b = 0; b < 75; b++)
        step(v, &out);
    EXPECT_EQ(v->GetStatus(), KelSrVoice::STATUS_PLAYING);
    long first = out.FirstAbove(0, 0.01f);
    ASSERT_GE(first, 0);
    // A tone of 32-sample period: any gap longer than a few samples shows as
    // a 16-sample window without a sounding sample.
    for (size_t k = (size_t)first; k + 16 <= out.line[0].size(); k += 8)
        ASSERT_GT(out.CountAbove(0, k, k + 16, 0.05f), 0u) << "silent at " << k;
    v->Stop();
    // A looping voice does not end by itself; after Stop it needs further steps before it reports
    // STOPPED and can be destroyed.
    for (int b = 0; b < 10 && v->GetStatus() != KelSrVoice::STATUS_STOPPED; b++)
        step(v, &out);
    EXPECT_EQ(v->GetStatus(), KelSrVoice::STATUS_STOPPED);
    destroy(v);
}

TEST_F(SrVoiceTest, RegionTablesUseThreeRowsAndAutoLoopRepeatsTheFirst)
{
    // Row i is 40 + i bytes long and filled with i, so a chunk's length names its row and its
    // first byte confirms it.
    std::vector<std::vector<uint8_t>> rows;
    for (int i = 0; i < 5; i++)
        rows.push_back(std::vector<uint8_t>(40 + (size_t)i, (uint8_t)i));
    const struct {
        const char* what;
        int loopRow;
        int autoLoop;
        std::vector<size_t> sizes;  // expected chunk sizes in order, first 6
    } cases[] = {
        {"five rows, no loop", -1, 0, {40, 41, 42}},
        {"loop on row 1", 1, 0, {40, 41, 41, 41, 41, 41}},
        {"auto loop, no looping row", -1, 1, {40, 40, 40, 40, 40, 40}},
        {"auto loop keeps a looping row", 2, 1, {40, 41, 42, 42, 42, 42}},
        {"looping row beyond the third", 4, 0, {40, 41, 42}},
    };
    for (auto& c : cases) {
        ControllerRun run(heap(), csbtest::RegionTable(rows, c.loopRow));
        // Set before Reset, as the regions are to be laid out with the flag known.
        run.controller->SetAutoLoop(c.autoLoop);
        run.controller->Reset();
        // The looping rows expect six chunks from three passes, so the controller must queue more
        // than one region per pass.
        auto chunks = run.Run(3);
        std::vector<size_t> sizes;
        for (size_t i = 0; i < chunks.size() && i < 6; i++) {
            sizes.push_back(chunks[i].second);
            EXPECT_EQ(run.data_[chunks[i].first], (uint8_t)(chunks[i].second - 40)) << c.what;
        }
        EXPECT_EQ(sizes, c.sizes) << c.what;
    }
}

TEST_F(SrVoiceTest, ControllerWithFourFreeLinksDeliversNothing)
{
    std::vector<uint8_t> kdx = Tone(320);
    ControllerRun run(heap(), kdx);
    char a[8], b[8];
    // Two small chunks take two of the joint's six links, which leaves one too few for the
    // controller.
    SJ_CHUNK c1 = {a, 8}, c2 = {b, 8};
    kelSj_PutChunk(run.sj, 1, &c1);
    kelSj_PutChunk(run.sj, 1, &c2);
    ASSERT_EQ(kelSjUni_GetNumChainPool(run.sj), 4);
    run.controller->Reset();
    run.controller->Execute();
    // Still the 2 x 8 bytes put in by hand, so the pass added nothing. It did not give up either:
    // once the links are freed, the next pass delivers the stream.
    EXPECT_EQ(kelSj_GetTotalSize(run.sj, 1), 16u);
    for (int i = 0; i < 2; i++) {
        SJ_CHUNK ck;
        kelSj_GetChunk(run.sj, 1, 0xFFFFFFFFu, &ck);
        kelSj_PutChunk(run.sj, 0, &ck);
    }
    run.controller->Execute();
    EXPECT_EQ(kelSj_GetTotalSize(run.sj, 1), (uint32_t)kdx.size()) << "five free links: delivered";
}

TEST_F(SrVoiceTest, DataThatIsNeitherTableNorKdxIsNeverDelivered)
{
    ControllerRun run(heap(), std::vector<uint8_t>(100, 0x55));
    run.controller->Reset();
    EXPECT_TRUE(run.Run(5).empty());
    // No error is reported and the state does not change, so the state alone cannot tell a caller
    // that the data is useless.
    EXPECT_EQ(run.controller->GetState(), KelAcStreamController::STATE_RUNNING);
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(SrVoiceTest, CanDestroyOnAPlayingVoiceAdvancesItOnce)
{
    const std::vector<uint8_t> kdx = Tone(4800);
    KelSrVoiceMemory* v = memoryVoice(kdx);
    v->Play();
    EXPECT_EQ(v->GetVoiceReg()->GetNumPutSamples(), 0u);
    master()->EnterVoiceCriticalSection();
    // CanDestroy does more than ask: on a playing voice it also runs a pass, which is why it is
    // called inside the critical section here. Polling it therefore moves the voice forward.
    EXPECT_EQ(v->CanDestroy(), 0);
    master()->LeaveVoiceCriticalSection();
    EXPECT_GT(v->GetVoiceReg()->GetNumPutSamples(), 0u) << "the data went into the put ring";
    v->Stop();
    Rendered out;
    for (int b = 0; b < 10 && v->GetStatus() != KelSrVoice::STATUS_STOPPED; b++)
        step(v, &out);
    EXPECT_EQ(v->CanDestroy(), 1);
    destroy(v);
}

TEST_F(SrVoiceTest, VoiceWithoutAFreeRegisterIsNotMade)
{
    std::vector<uint8_t> kdx = Tone(320);
    std::vector<KelSrVoiceMemory*> voices;
    for (int i = 0; i < 8; i++)
        voices.push_back(memoryVoice(kdx));
    // Checked after the loop, so that a failure here means too few registers for eight voices and
    // not a fault of the ninth.
    for (KelSrVoiceMemory* v : voices)
        ASSERT_NE(v, nullptr);
    // Measured with the eight voices alive, so the failed ninth must give back whatever it had
    // allocated.
    const uint32_t used = r.heap.used();
    KelSrVoiceMemory::ConfigParameter c = {{master(), "ninth", 1, 48000.0f, 5, 0, 0}, kdx.data(),
                                           (uint32_t)kdx.size()};
    EXPECT_EQ(KelSrVoiceMemory::Create(c), nullptr);
    EXPECT_EQ(r.heap.used(), used) << "nothing left behind";
    for (KelSrVoiceMemory* v : voices)
        destroy(v);
}

class SrFileVoiceTest : public SrVoiceTest {
protected:
    void SetUp() override
    {
        KelError e;
        KelFs::Initialize(e);
        ASSERT_EQ(e, 0);
        // The buffer is 4 x 32832 = 131328 bytes from the renderer's heap. It is allocated after
        // Initialize and before the manager is made.
        ASSERT_EQ(KelFs::AllocateStreamingBuffer(r.heap.get(), 4 * (32768 + 64), e), 1);
        manager = KelFsManagerStandard::Create(r.heap.get(), dir.path().c_str(), e);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        KelError e;
        // Reverse order of SetUp. TearDown runs before the members are destroyed, so the
        // renderer's heap still exists while these are released.
        manager->Destroy(e);
        KelFs::ReleaseStreamingBuffer(e);
        KelFs::Finalize(e);
    }
    KelSrVoiceFile* fileVoice(const std::string& directory, const std::string& name)
    {
        // The rate is in bits: 48000 samples a second at 18 bytes per 32 samples are 27000 bytes,
        // times 8 gives 216000.
        KelSrVoiceFile::ConfigParameter c = {{master(), "file", 1, 48000.0f, 5, 0, 0},
                                             48000.0f * 18.0f * 0.03125f * 8.0f,
                                             manager,
                                             directory.c_str(),
                                             name.c_str()};
        master()->EnterVoiceCriticalSection();
        KelSrVoiceFile* v = KelSrVoiceFile::Create(c);
        master()->LeaveVoiceCriticalSection();
        return v;
    }
    void destroyFile(KelSrVoice* v)
    {
        // A file voice may still have reads under way, so the shutdown is tried again and again,
        // with a streamer pass each time to let them finish. Destroy may follow only once it has
        // returned 1.
        fstest::waitFor([&] {
            KelFsStreamer::ExecuteAll();
            return v->TryShutdownOutsideOfCriticalSection() == 1;
        });
        master()->EnterVoiceCriticalSection();
        v->Destroy();
        master()->LeaveVoiceCriticalSection();
    }

    testenv::TempDir dir;
    KelFsManager* manager = nullptr;
};

TEST_F(SrFileVoiceTest, PathOfDirectoryAndNameHoldsAtMost255Characters)
{
    const std::string directory(200, 'd');
    // The voice keeps the name's pointer until its set-up: the names live
    // as long as the voices.
    const std::string longName(56, 'n'), fittingName(55, 'n');
    KelSrVoiceFile* tooLong = fileVoice(directory, longName);
    ASSERT_NE(tooLong, nullptr);
    // The length is checked at set-up, not by Create: 200 + 56 = 256 characters are refused, 200 +
    // 55 = 255 accepted. No such file exists, and set-up succeeds all the same.
    EXPECT_EQ(tooLong->SetupOutsideOfCriticalSection(), 0);
    EXPECT_EQ(errors.count("E07020601:Specified (path + filename) is too long."), 1u);
    destroyFile(tooLong);
    KelSrVoiceFile* fits = fileVoice(directory, fittingName);
    EXPECT_EQ(fits->SetupOutsideOfCriticalSection(), 1);
    // Still one, so the name that fits added no message of its own.
    EXPECT_EQ(errors.count("E07020601:Specified (path + filename) is too long."), 1u);
    destroyFile(fits);
}

TEST_F(SrFileVoiceTest, FileVoiceStreamsTheRegionTableAndSoundsLikeTheMemoryVoice)
{
    std::vector<uint8_t> table = csbtest::RegionTable({Tone(6400)});
    ASSERT_GT(table.size(), 2048u) << "the regions lie past the first read";
    dir.write("tone.tbl", table.data(), table.size());

    auto play = [&](KelSrVoice* v) {
        Rendered out;
        v->Play();
        // The limit of 400 blocks is generous because a file voice also waits for its reads before
        // it starts.
        for (int b = 0; b < 400 && v->GetStatus() != KelSrVoice::STATUS_ENDED; b++) {
            step(v, &out);
            // Until the first sound comes, each block lets the reads the pass asked for finish.
            if (out.FirstAbove(0) < 0) {
                EXPECT_TRUE(fstest::WorkerProgress::Get().WaitIdle());
            }
        }
        EXPECT_EQ(v->GetStatus(), KelSrVoice::STATUS_ENDED);
        return out;
    };
    KelSrVoiceMemory* mem = memoryVoice(table);
    Rendered fromMemory = play(mem);
    destroy(mem);
    KelSrVoiceFile* file = fileVoice("", "tone.tbl");
    ASSERT_NE(file, nullptr);
    prepare(file);
    Rendered fromFile = play(file);
    destroyFile(file);

    long a = fromMemory.FirstAbove(0), b = fromFile.FirstAbove(0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The two voices start at different times, so the outputs are lined up at their first sounding
    // sample and compared over what is left of the memory voice's output.
    size_t n = fromMemory.line[0].size() - (size_t)a;
    ASSERT_GE(fromFile.line[0].size() - (size_t)b, n);
    size_t differ = 0;
    for (size_t k = 0; k < n; k++)
        if (std::fabs(fromMemory.line[0][(size_t)a + k] - fromFile.line[0][(size_t)b + k]) > 1e-6f)
            differ++;
    EXPECT_EQ(differ, 0u);
    // Guards against two outputs that agree because both are nearly silent; the tone has 6400
    // samples.
    EXPECT_GT(fromFile.CountAbove(0, 0, fromFile.line[0].size(), 0.01f), 5800u);
}

}  // namespace

namespace {

// The decoder of a stream with a loop takes its loop region again and again:
// its samples are not cut at the header's total.
TEST(SrVoiceDecoder, LoopedStreamDecodesPastTheHeadersTotal)
{
    TestKelHeap heap(1 << 20);
    KelSjObj* in = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1 << 16, 0, 4);
    KelSjObj* out = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1 << 16, 0, 4);
    std::vector<uint8_t> kdx = Tone(960, 10, 20);
    const size_t start = kdx.size() - 14 - 18 * 20;  // footer, then 30 blocks of which 20 follow the loop start
    auto feed = [&](size_t from, size_t n) {
        SJ_CHUNK ck;
        kelSj_GetChunk(in, 0, (uint32_t)n, &ck);
        ASSERT_EQ((int32_t)n, ck.len);
        memcpy(ck.data, kdx.data() + from, n);
        kelSj_PutChunk(in, 1, &ck);
    };
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, &out, 1);
    d->Start();
    // Header, the ten blocks before the loop and the loop once: 640 samples. Each pass then adds
    // the loop's 180 bytes again, as the controller would.
    feed(0, start + 180);
    for (int pass = 0; pass < 5; pass++) {
        d->Execute(128);
        feed(start, 180);
    }
    d->Execute(128);
    d->Execute(128);
    // Four bytes per output sample. 640 + 5 x 320 = 2240 samples, far more than the 960 named in
    // the header.
    EXPECT_EQ(kelSj_GetTotalSize(out, 1) / 4, 320u + 320u + 5u * 320u);
    // The decoder works on both joints, so it is destroyed before them.
    d->Destroy();
    kelSj_Destroy(in);
    kelSj_Destroy(out);
}

}  // namespace
