/*
 * Checks the audio block graph and the objects around it: mixing, splitting, channel routing, the
 * echo and reverb effector, and clean failure when a heap runs out. Blocks are joined by buses,
 * and calling Execute on a block pulls data from its inputs into a record of eight 128-sample
 * buffers with active flags and a used-channel count. Test sources supply known signals and count
 * how often they are run. Heap usage before and after shows whether blocks and buses were given
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_downmixer.h"
#include "middleware/audio/kelsr_effector.h"
#include "middleware/audio/kelsr_obj.h"

namespace {

// The test framework builds a new fixture for each test, so usage on this 1 MiB heap starts afresh
// and nothing carries over between tests.
class AudioBlock : public ::testing::Test {
protected:
    TestKelHeap heap{1 << 20};
    _kelheap_struct* h() { return heap.get(); }
};

TEST_F(AudioBlock, MixerWithoutInputsGivesTinyFirstSampleAndNoFlags)
{
    KelSrMixer* m = KelSrMixer::Create(h(), "M");
    ASSERT_NE(nullptr, m);
    KelSrLocalBusData<8> rec;
    // The record starts with set flags and samples of 0.5, so the mixer has to clear both itself;
    // a fresh record could hide a missing clear.
    for (uint32_t c = 0; c < 8; c++) {
        rec.data.active[c] = 1;
        std::fill(rec.buffers[c], rec.buffers[c] + 128, 0.5f);
    }
    rec.data.usedChannels = 3;
    m->Execute(&rec.data);
    for (uint32_t c = 0; c < 8; c++) {
        // The bits stand for 2^-23 x (1 + 2^-15), about 1.1921293e-7. Comparing them demands the
        // exact value, while EXPECT_FLOAT_EQ accepts 4 units in the last place.
        uint32_t bits;
        memcpy(&bits, &rec.buffers[c][0], 4);
        EXPECT_EQ(0x34000100u, bits);
        EXPECT_FLOAT_EQ(1.1921293e-7f, rec.buffers[c][0]);
        for (int k = 1; k < 128; k++)
            ASSERT_EQ(0.0f, rec.buffers[c][k]);
        EXPECT_EQ(0, rec.data.active[c]);
    }
    EXPECT_EQ(3u, rec.data.usedChannels);  // kept from the caller
    m->Destroy();
}

TEST_F(AudioBlock, MixerAddsOnlyFlaggedInputs)
{
    KelSrMixer* m = KelSrMixer::Create(h(), "M");
    TestSourceBlock* a = TestSourceBlock::Create(h(), 4);
    TestSourceBlock* b = TestSourceBlock::Create(h(), 6);
    a->SetSignal(0, std::vector<float>(256, 0.25f));
    a->SetSignal(1, std::vector<float>(256, 0.5f));
    b->SetSignal(0, std::vector<float>(256, 0.125f));
    b->SetSignal(3, std::vector<float>(256, -0.75f));
    // Writing the signal directly bypasses SetSignal, so the channel holds data without its flag.
    // If the mixer ignored flags, output 3 would be 100 - 0.75 = 99.25.
    a->signals[3] = std::vector<float>(256, 100.0f);  // present but unflagged
    KelSrBus* ba = a->ConnectToOutput(m);
    KelSrBus* bb = b->ConnectToOutput(m);
    ASSERT_NE(nullptr, ba);
    ASSERT_NE(nullptr, bb);
    EXPECT_EQ(2u, m->GetNumInputBus());
    KelSrLocalBusData<8> rec;
    m->Execute(&rec.data);
    const float off = KelSr::GetClearOffset();
    // The clear offset sits in sample 0 alone, so that sample is offset + 0.375 while sample 5 is
    // plain 0.375.
    EXPECT_FLOAT_EQ(off + 0.25f + 0.125f, rec.buffers[0][0]);
    EXPECT_FLOAT_EQ(0.375f, rec.buffers[0][5]);
    EXPECT_FLOAT_EQ(0.5f, rec.buffers[1][100]);
    EXPECT_FLOAT_EQ(-0.75f, rec.buffers[3][7]);  // only the flagged input
    EXPECT_EQ(0.0f, rec.buffers[2][7]);
    uint8_t flags[8] = {1, 1, 0, 1, 0, 0, 0, 0};
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(flags[c], rec.data.active[c]) << c;
    // The mixer reports the larger used-channel count of its inputs, 6 out of 4 and 6.
    EXPECT_EQ(6u, rec.data.usedChannels);
    // One bus is removed from the source's side and the other from the mixer's. Either way it must
    // leave the lists at both ends.
    a->DisconnectFromOutput(m, ba);
    m->DisconnectFromInput(b, bb);
    EXPECT_EQ(0u, m->GetNumInputBus());
    EXPECT_EQ(0u, a->GetNumOutputBus());
    EXPECT_EQ(0u, b->GetNumOutputBus());
    m->Destroy();
    a->Destroy();
    b->Destroy();
}

// With two outputs connected, two Execute calls make up one cycle: the first runs the source, the
// second is served from the stored result, and the third starts a new cycle. The connections to d1
// and d2 set that number, although the mixers are not run here.
TEST_F(AudioBlock, SplitterRunsItsInputOncePerCycle)
{
    TestSourceBlock* src = TestSourceBlock::Create(h(), 2);
    src->SetSignal(0, makeSine(1000, 0.5, 1024));
    src->SetSignal(1, std::vector<float>(1024, 0.25f));
    KelSrSplitter* s = KelSrSplitter::Create(h(), "S");
    KelSrMixer* d1 = KelSrMixer::Create(h(), "D1");
    KelSrMixer* d2 = KelSrMixer::Create(h(), "D2");
    src->ConnectToOutput(s);
    s->ConnectToOutput(d1);
    s->ConnectToOutput(d2);
    // Input 0 is a sine and input 1 a constant 0.25, so a constant on output 0 proves that the map
    // was applied.
    s->SetChannelMap(0, 1);
    KelSrLocalBusData<8> r1, r2, r3;
    s->Execute(&r1.data);
    s->Execute(&r2.data);
    EXPECT_EQ(1, src->executions);
    EXPECT_EQ(0, memcmp(r1.buffers[0], r2.buffers[0], sizeof(r1.buffers[0])));
    EXPECT_EQ(0.25f, r1.buffers[0][3]);  // output 0 takes input 1
    EXPECT_EQ(0.25f, r1.buffers[1][3]);
    EXPECT_EQ(2u, r1.data.usedChannels);
    EXPECT_EQ(1, r2.data.active[0]);
    s->Execute(&r3.data);
    EXPECT_EQ(2, src->executions);
    // Each pass removes one bus from whichever mixer still has an input. The splitter's outputs
    // lead to d1 or d2 and nowhere else, so a bus is found while the count is above zero and the
    // loop ends.
    while (s->GetNumOutputBus() > 0) {
        KelSrBus* bus = nullptr;
        for (KelSrBlock* d : {(KelSrBlock*)d1, (KelSrBlock*)d2})
            if (d->GetFirstInputBus() != nullptr) {
                bus = d->GetFirstInputBus();
                s->DisconnectFromOutput(d, bus);
                break;
            }
    }
    EXPECT_EQ(0u, s->GetNumOutputBus());
    EXPECT_EQ(0u, d1->GetNumInputBus());
    s->DisconnectFromInput(src, s->GetFirstInputBus());
    s->Destroy();
    d1->Destroy();
    d2->Destroy();
    src->Destroy();
}

// Inputs carry 0.1 to 0.4, so output 3 is 0.4 x 0.5 = 0.2. A gain of exactly 0 also clears the
// active flag of output 2, and the used-channel count becomes 8 although the source has 4.
TEST_F(AudioBlock, SendLevelControllerByChannelsWithFourInputs)
{
    TestSourceBlock* src = TestSourceBlock::Create(h(), 4);
    for (uint32_t c = 0; c < 4; c++)
        src->SetSignal(c, std::vector<float>(1024, 0.1f * (float)(c + 1)));
    KelSrSendLevelController* sl = KelSrSendLevelController::Create(h(), "SL");
    src->ConnectToOutput(sl);
    sl->SetMappingMode(KelSrSendLevelController::MODE_BY_CHANNELS);
    sl->SetGain(2, 0.0f);
    sl->SetGain(3, 0.5f);
    KelSrLocalBusData<8> rec;
    // The filler value 9 shows that outputs without an input are overwritten with zeros rather
    // than left as they were.
    for (uint32_t c = 0; c < 8; c++)
        std::fill(rec.buffers[c], rec.buffers[c] + 128, 9.0f);
    sl->Execute(&rec.data);
    EXPECT_FLOAT_EQ(0.1f, rec.buffers[0][50]);
    EXPECT_FLOAT_EQ(0.2f, rec.buffers[1][50]);
    EXPECT_EQ(0.0f, rec.buffers[2][50]);  // gain exactly 0
    EXPECT_FLOAT_EQ(0.2f, rec.buffers[3][127]);
    uint8_t flags[8] = {1, 1, 0, 1, 0, 0, 0, 0};
    for (uint32_t c = 0; c < 8; c++) {
        EXPECT_EQ(flags[c], rec.data.active[c]) << c;
        if (c >= 4) {
            for (int k = 0; k < 128; k++)
                ASSERT_EQ(0.0f, rec.buffers[c][k]);
        }
    }
    EXPECT_EQ(8u, rec.data.usedChannels);

    // Mode 2 feeds every output from input 0; a manual map picks freely.
    sl->SetGain(2, 1.0f);
    sl->SetMappingMode(KelSrSendLevelController::MODE_FROM_CHANNEL0);
    sl->Execute(&rec.data);
    for (uint32_t c = 0; c < 8; c++)
        EXPECT_FLOAT_EQ(c == 3 ? 0.05f : 0.1f, rec.buffers[c][0]);
    sl->SetMappingMode(KelSrSendLevelController::MODE_MANUAL);
    sl->SetManualMap(0, 3);
    // Inputs are numbered 0 to 7, so 8 means that no input feeds the output, and its flag is
    // cleared.
    sl->SetManualMap(1, 8);
    sl->Execute(&rec.data);
    EXPECT_FLOAT_EQ(0.4f, rec.buffers[0][0]);
    EXPECT_EQ(0, rec.data.active[1]);
    sl->Destroy();
    src->Destroy();
}

// map[j] names the input that output j takes, with 8 for none. Input i carries the value i + 1, so
// the output value identifies its source: with 5 channels, output 5 must read 4 + 1 = 5, while
// output 4 stays inactive.
TEST_F(AudioBlock, SendLevelControllerMapsByUsedChannels)
{
    struct Case {
        uint32_t used;
        uint32_t map[8];
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 0}}, {2, {0, 1, 0, 1, 8, 8, 0, 1}}, {3, {0, 1, 8, 8, 8, 2, 8, 8}},
        {5, {0, 1, 2, 3, 8, 4, 8, 8}}, {6, {0, 1, 2, 3, 4, 5, 8, 8}}, {7, {0, 1, 2, 3, 4, 5, 6, 8}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        TestSourceBlock* src = TestSourceBlock::Create(h(), c.used);
        for (uint32_t i = 0; i < c.used; i++)
            src->SetSignal(i, std::vector<float>(128, (float)(i + 1)));
        KelSrSendLevelController* sl = KelSrSendLevelController::Create(h(), "SL");
        src->ConnectToOutput(sl);
        KelSrLocalBusData<8> rec;
        sl->Execute(&rec.data);
        for (uint32_t j = 0; j < 8; j++) {
            if (c.map[j] == 8)
                EXPECT_EQ(0, rec.data.active[j]) << c.used << " " << j;
            else
                EXPECT_EQ((float)(c.map[j] + 1), rec.buffers[j][10]) << c.used << " " << j;
        }
        sl->DisconnectFromInput(src, sl->GetFirstInputBus());
        sl->Destroy();
        src->Destroy();
    }
}

TEST_F(AudioBlock, BusListsDelegateAndEmptyCleanly)
{
    KelSrMixer* a = KelSrMixer::Create(h(), "A");
    KelSrMixer* b = KelSrMixer::Create(h(), "B");
    KelSrMixer* outer = KelSrMixer::Create(h(), "OUTER");
    EXPECT_EQ(0u, a->GetNumOutputBus());
    EXPECT_EQ(nullptr, a->ConnectToOutput(nullptr));
    EXPECT_EQ(nullptr, a->ConnectToInput(nullptr));
    // Null blocks and a null bus are accepted as requests that do nothing: the connects return
    // null, and this disconnect leaves the lists alone.
    a->DisconnectFromOutput(b, nullptr);

    // A composite seen from outside as its inner blocks.
    outer->SetInputBlock(a);
    outer->SetOutputBlock(b);
    KelSrBus* in = outer->ConnectToInput(b);  // b feeds outer's input side, i.e. a
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(1u, a->GetNumInputBus());
    EXPECT_EQ(1u, outer->GetNumInputBus());
    EXPECT_EQ(b, in->source);
    // Through outer, both requests end up as buses from b to a, which is why b counts two outputs.
    // The bus records the inner block as its source, not outer.
    KelSrBus* out = outer->ConnectToOutput(a);  // leaves from b
    EXPECT_EQ(b, out->source);
    EXPECT_EQ(2u, b->GetNumOutputBus());
    outer->DisconnectFromOutput(a, out);
    outer->DisconnectFromInput(b, in);
    EXPECT_EQ(0u, a->GetNumInputBus());
    EXPECT_EQ(0u, b->GetNumOutputBus());
    EXPECT_EQ(nullptr, a->GetFirstInputBus());
    // The composite only refers to its inner blocks, so they are destroyed separately. Zero used
    // blocks at the end shows that the buses were freed too.
    outer->Destroy();
    a->Destroy();
    b->Destroy();
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(h()));
}

TEST_F(AudioBlock, ConnectReportsAnExhaustedHeap)
{
    KelErrCapture cap;
    // Just b lives on the small heap. The failure therefore shows that ConnectToOutput takes the
    // bus from the heap of the sending block, as a's heap has plenty of room.
    TestKelHeap small(512);
    KelSrMixer* a = KelSrMixer::Create(h(), "A");
    KelSrMixer* b = KelSrMixer::Create(small.get(), "B");
    ASSERT_NE(nullptr, b);
    while (KelSrBus::Create(small.get()) != nullptr) {
    }
    // Filling the heap ends with a failed Create, so the capture is emptied to count the message
    // from ConnectToOutput alone. The failed connection must leave both bus lists empty.
    cap.clear();
    EXPECT_EQ(nullptr, b->ConnectToOutput(a));
    EXPECT_EQ(1u, cap.count(noMemory("E06083003")));
    EXPECT_EQ(0u, a->GetNumInputBus());
    EXPECT_EQ(0u, b->GetNumOutputBus());
    a->Destroy();
}

// Runs the effector from a source that drives the wet sends.
struct EffectorRig {
    explicit EffectorRig(_kelheap_struct* heap)
    {
        effector = KelSrDefaultEffector::Create(heap, "DEFAULT_EFFECTOR");
        source = TestSourceBlock::Create(heap, 2);
        sink = KelSrMixer::Create(heap, "SINK");
        in = source->ConnectToOutput(effector);
        out = effector->ConnectToOutput(sink);
    }
    ~EffectorRig()
    {
        source->DisconnectFromOutput(effector, in);
        effector->DisconnectFromOutput(sink, out);
        effector->Destroy();
        source->Destroy();
        sink->Destroy();
    }
    KelSrDefaultEffector* effector;
    TestSourceBlock* source;
    KelSrMixer* sink;
    KelSrBus* in;
    KelSrBus* out;
};

TEST_F(AudioBlock, EffectorSendsEchoIntoTheReverbInput)
{
    EffectorRig rig(h());
    ASSERT_NE(nullptr, rig.effector);
    EXPECT_EQ(1u, rig.effector->GetNumInputBus());
    EXPECT_EQ(1u, rig.effector->GetNumOutputBus());
    ASSERT_EQ(1, rig.effector->GetEcho()->SetDelayTime(1.0f));  // 48 samples
    // Gain 0 removes the repeats, so the echo acts as a pure delay.
    ASSERT_EQ(1, rig.effector->GetEcho()->SetGain(0.0f));
    rig.effector->GetReverb()->SetPredelayTime(0.0f);
    ASSERT_EQ(1, rig.effector->GetReverb()->Update());
    // Wet send 1 alone, after its 48-sample echo, must give the reverb
    // output of wet send 0 alone delayed by those 48 samples.
    rig.source->SetSignal(1, makeImpulse(10, 1.0f, 4096));
    std::vector<float> viaEcho = renderChannel(rig.out->source, 0, 24);

    EffectorRig direct(h());
    direct.effector->GetReverb()->SetPredelayTime(0.0f);
    ASSERT_EQ(1, direct.effector->GetReverb()->Update());
    // The impulse stands at 10 + 48 = 58, where the echo puts the other one, so the two reverb
    // outputs should line up sample by sample.
    direct.source->SetSignal(0, makeImpulse(58, 1.0f, 4096));
    std::vector<float> straight = renderChannel(direct.out->source, 0, 24);
    double energy = 0;
    for (size_t k = 0; k < viaEcho.size(); k++) {
        ASSERT_NEAR(straight[k], viaEcho[k], 1e-6) << k;
        energy += (double)straight[k] * straight[k];
    }
    // Two silent outputs would also agree, so the energy check makes sure that the reverb produced
    // sound.
    EXPECT_GT(energy, 1e-4);
}

TEST_F(AudioBlock, EffectorSettersRebuildEchoAtOnceAndReverbAtUpdate)
{
    KelErrCapture cap;
    KelSrDefaultEffector* fx = KelSrDefaultEffector::Create(h(), "DEFAULT_EFFECTOR");
    ASSERT_NE(nullptr, fx);
    // The error starts at 5 before several calls below, so reading 0 shows that the setter wrote
    // it.
    KelError err = 5;
    fx->SetEchoDelayTime(100.0f, err);
    EXPECT_EQ(0, err);
    EXPECT_EQ(4800u, fx->GetEcho()->GetLine().delay);
    err = 5;
    fx->SetEchoGain(0.5f, err);
    EXPECT_EQ(0, err);
    EXPECT_EQ(0.5f, fx->GetEcho()->GetLine().feedback);
    // Changing the gain rebuilds the echo line as well, and the earlier 100 ms x 48 = 4800 samples
    // must be carried over.
    EXPECT_EQ(4800u, fx->GetEcho()->GetLine().delay);

    KelSrReverb* r = fx->GetReverb();
    err = 5;
    fx->SetReverbRoomSize(33.4f, err, 0.0f);
    EXPECT_EQ(0, err);
    fx->SetReverbFilterCutoffFrequency(200.0f, 30000.0f, err, 0.0f, 0.0f);
    fx->SetReverbPredelayTime(10.0f, err);
    fx->SetReverbDecayTime(1000.0f, err);
    // The reverb setters only record values; comb and predelay keep their old lengths until the
    // update call applies the whole set together.
    EXPECT_EQ(4373u, r->GetComb(0).delay);  // nothing rebuilt yet
    EXPECT_EQ(1440u, r->GetPredelay().delay);
    float gainBefore = r->GetComb(0).filter.gain;
    err = 5;
    fx->UpdateReverbParameters(err);
    EXPECT_EQ(0, err);
    EXPECT_EQ(kelSrDf_AdjustDelayLength(4800), r->GetComb(0).delay);
    EXPECT_EQ(480u, r->GetPredelay().delay);
    // Decay is measured to a factor of 0.001, or -60 dB. A loop of about 100 ms within a 1000 ms
    // decay passes ten times, so the gain per pass is 0.001^(100/1000), about 0.501.
    EXPECT_NEAR(std::pow(0.001, 0.1), r->GetCombGain(0), 1e-6);
    EXPECT_NE(gainBefore, r->GetComb(0).filter.gain);
    fx->SetReverbDefaultParameters(err);
    fx->UpdateReverbParameters(err);
    EXPECT_EQ(4373u, r->GetComb(0).delay);
    EXPECT_EQ(1440u, r->GetPredelay().delay);

    fx->SetEchoDelayTime(1.0e7f, err);  // failure: reported, error stays 0
    EXPECT_EQ(0, err);
    // After the failure the echo is switched off rather than left running with its previous
    // 4800-sample line.
    EXPECT_EQ(0, fx->GetEcho()->IsEnabled());
    EXPECT_EQ(1u, cap.count("E07072000:Failed to update echo parameters"));
    fx->Destroy();
}

// Growing the heap by 64 bytes at a time moves the point where creation fails from one allocation
// to the next. Whether Create succeeds or not, usage must return to its starting value.
TEST_F(AudioBlock, EffectorFailurePartWayReleasesEverything)
{
    KelErrCapture cap;
    int failures = 0, partial = 0;
    for (int32_t size = 128; size < 24000; size += 64) {
        TestKelHeap small(size);
        ASSERT_NE(nullptr, small.get());
        uint32_t base = small.used();
        kelHeap_DebugResetPeakMemorySize(small.get());
        uint32_t peak0 = kelHeap_DebugGetPeakMemorySize(small.get());
        KelSrDefaultEffector* e = KelSrDefaultEffector::Create(small.get(), "E");
        if (e == nullptr) {
            failures++;
            // Usage is already back at the base after a failed Create, so the peak is the
            // remaining sign that parts were built and then released.
            if (kelHeap_DebugGetPeakMemorySize(small.get()) > peak0 + 600)
                partial++;  // some parts were built before the failure
        } else {
            e->Destroy();
        }
        ASSERT_EQ(base, small.used()) << "size " << size;
    }
    EXPECT_GT(failures, 10);
    EXPECT_GT(partial, 5);
    // Seeing these six codes at least once shows that the sweep reached six different allocation
    // points.
    for (const char* code : {"E06083015", "E06083012", "E06083026", "E06083021", "E06083024", "E06083003"})
        EXPECT_GE(cap.count(noMemory(code)), 1u) << code;
}

TEST_F(AudioBlock, SideObjectsBuildLocksAndTearDown)
{
    uint32_t base = heap.used();
    KelSrObjMaster* m = KelSrObjMaster::Create(h(), "KelSrBasicSrObjMaster");
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->GetDefaultEffector());
    m->EnterCriticalSection();
    m->EnterVoiceCriticalSection();
    // The same thread takes the master lock again while it holds the voice lock, which would hang
    // if the lock were not recursive.
    m->EnterCriticalSection();  // recursive
    m->LeaveCriticalSection();
    m->LeaveVoiceCriticalSection();
    m->LeaveCriticalSection();
    KelSrObjSlave* s = KelSrObjSlave::Create(h(), "KelSrBasicSrObjSlave", 44100.0f);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(44100.0f, s->GetSamplingRate());
    void* p = kelHeap_AllocFix(s->GetSwitchHeap(), 1000, "switch", 4);
    EXPECT_NE(nullptr, p);
    EXPECT_LT((uintptr_t)heap.mem(), (uintptr_t)p);
    s->Destroy();
    m->Destroy();
    EXPECT_EQ(base, heap.used());

    // Both heaps are too small for the object asked of them. Zero used blocks shows that the parts
    // allocated before the failure were freed.
    TestKelHeap small(0x8000);
    EXPECT_EQ(nullptr, KelSrObjSlave::Create(small.get(), "S", 48000.0f));
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(small.get()));
    TestKelHeap tiny(2048);
    EXPECT_EQ(nullptr, KelSrObjMaster::Create(tiny.get(), "M"));
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(tiny.get()));
}

// The whole effect and output graph runs thousands of blocks without
// touching the heap.
TEST_F(AudioBlock, ExecuteAllocatesNothing)
{
    TestSource src = makeSource(h(), 8);
    std::vector<float> noise(4096);
    uint32_t seed = 1;
    for (float& v : noise) {
        // The unsigned arithmetic wraps at 2^32, which makes the noise the same in every run. Read
        // as signed and divided by 2^31, it spans -1 to 1, then is halved.
        seed = seed * 1664525u + 1013904223u;
        v = (float)((int32_t)seed) / 2147483648.0f * 0.5f;
    }
    for (uint32_t c = 0; c < 8; c++)
        src->SetSignal(c, noise);
    KelSrSplitter* split = KelSrSplitter::Create(h(), "SPLIT");
    KelSrDefaultEffector* fx = KelSrDefaultEffector::Create(h(), "FX");
    KelSrMixer* mix = KelSrMixer::Create(h(), "MIX");
    KelSrDownmixer* dm = KelSrDownmixer::Create(h(), "DM");
    ASSERT_EQ(1, fx->GetEcho()->SetDelayTime(30.0f));
    ASSERT_EQ(1, fx->GetEcho()->SetGain(0.4f));
    // The splitter feeds the mixer twice, directly and through the effector, so one pull from the
    // downmixer asks the splitter for the same block two times.
    src->ConnectToOutput(split);
    split->ConnectToOutput(fx);
    split->ConnectToOutput(mix);
    fx->ConnectToOutput(mix);
    mix->ConnectToOutput(dm);
    dm->SetDownmixMode(6);
    uint32_t used = heap.used();
    // The baseline is taken after the graph is complete. The peak catches memory that is allocated
    // and freed within Execute, which the used size alone would miss.
    kelHeap_DebugResetPeakMemorySize(h());
    uint32_t peak = kelHeap_DebugGetPeakMemorySize(h());
    KelSrLocalBusData<8> rec;
    for (int i = 0; i < 2000; i++) {
        // Rewinding the source for each block lets 4096 samples of noise serve 2000 blocks.
        src->position = 0;
        dm->Execute(&rec.data);
    }
    EXPECT_EQ(2u, rec.data.usedChannels);
    EXPECT_EQ(used, heap.used());
    EXPECT_EQ(peak, kelHeap_DebugGetPeakMemorySize(h()));
    EXPECT_EQ(2000, src->executions);  // once per block for both splitter outputs
}

}  // namespace
