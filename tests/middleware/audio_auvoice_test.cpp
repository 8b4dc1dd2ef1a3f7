/*
 * Exercises the audio layer above the renderer: process-wide callbacks, the streaming buffer size,
 * 3D panning, and the life of voices under a voice manager. The voice tests build packets over one
 * in-memory sine stream, hand them to the manager's Play or to KelAuVoice::Create, and read the
 * outcome from the voice, the player or the manager's list. step() moves time forward by running
 * the manager, then the timers, then the renderer. Callbacks and the speaker setup outlive a
 * single test, so a test that changes them puts a harmless value back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_utility.h"
#include "middleware/audio/kelau_voice.h"
#include "middleware/audio/kelau_voice_manager.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/kelsr_test_voice.h"

namespace {

using kelsrtest::Rendered;
using kelsrtest::TestRenderer;

// Ignores its argument and returns a constant, so a Draw() of 7 shows that this function was the
// one called.
int32_t Seven(int32_t) { return 7; }

// A refused call shows as return 0, error -2 and one captured message. The default function and
// the maximum 0x7FFFFFFF must also still be in place, so both arguments have to be checked before
// either is stored: with {Seven, 0} a partial store would leave Seven installed.
TEST(AudioCallbacks, RandomCallbackRefusesNullAndNonPositiveMaxima)
{
    KelErrCapture errors;
    KelAu::RandomFunctionObject* r = KelAu::RandomFunctionObject::GetInstance();
    const struct {
        KelAu::RandomFunction f;
        int32_t max;
        const char* message;
    } cases[] = {
        {&Seven, 0, "E07101101:'max' must be bigger than 0(RandomFunctionObject::Set)"},
        {&Seven, -3, "E07101101:'max' must be bigger than 0(RandomFunctionObject::Set)"},
        {nullptr, 10, "E07101100:Parameter 'function' is NULL(RandomFunctionObject::Set)"},
    };
    for (auto& c : cases) {
        // The first two rows expect the same text, so the capture is emptied for each row;
        // otherwise the second would count 2.
        errors.clear();
        KelError e = 0;
        EXPECT_EQ(KelAu::SetRandomCallback(c.f, c.max, e), 0);
        EXPECT_EQ(e, -2);
        EXPECT_EQ(errors.count(c.message), 1u) << c.message;
        EXPECT_EQ(r->GetFunction(), &KelAu::RandomFunctionObject::DefaultRandomFunction);
        EXPECT_EQ(r->GetMax(), 0x7FFFFFFF);
    }
    // Starting from -1 shows that success writes 0 rather than leaving the variable alone.
    KelError e = -1;
    EXPECT_EQ(KelAu::SetRandomCallback(&Seven, 9, e), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(r->Draw(), 7);
    EXPECT_EQ(r->GetMax(), 9);
    // The random function object is shared by the whole process, so the default pair goes back in.
    // The loop above relies on finding it there.
    KelAu::SetRandomCallback(&KelAu::RandomFunctionObject::DefaultRandomFunction, 0x7FFFFFFF, e);
}

TEST(AudioCallbacks, VoiceLimitCallbackRefusesNull)
{
    // The callback is process-wide and may not be cleared again, so the
    // refusal is shown by the callback set before it staying in place.
    struct Calls {
        static void fn(const KelAu::VoiceLimitCallbackInformation*, void* user) { ++*static_cast<int*>(user); }
    };
    int calls = 0;
    KelError e = 0;
    ASSERT_EQ(KelAu::SetVoiceLimitCallback(&Calls::fn, &calls, e), 1);
    KelErrCapture errors;
    EXPECT_EQ(KelAu::SetVoiceLimitCallback(nullptr, nullptr, e), 0);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(errors.count("E08011100:Parameter 'function' is NULL(VoiceLimitCallbackObject::Set)"), 1u);
    EXPECT_TRUE(KelAu::VoiceLimitCallbackObject::GetInstance()->IsSet());
    // Null information is enough here because fn reads just the user pointer. A count of 1 shows
    // that the earlier function and its user data both survived the refusal.
    KelAu::VoiceLimitCallbackObject::GetInstance()->Callback(nullptr);
    EXPECT_EQ(calls, 1);
    // The stored user pointer refers to the local counter, which dies with this test. A callback
    // that ignores its user data takes its place before a later voice limit could write through
    // it.
    KelAu::SetVoiceLimitCallback([](const KelAu::VoiceLimitCallbackInformation*, void*) {}, nullptr, e);
}

// The size has a floor of 131072 bytes per stream: half a second of one stereo stream gives
// exactly that, and three such streams give 3 x 131072 = 393216. The 5-second and 8-channel rows
// lie above the floor, so there the rates, channels and seconds decide.
TEST(AudioCallbacks, StreamingBufferCoversTheStreamsAndAtLeast128KiBEach)
{
    const struct {
        std::vector<uint32_t> rates, channels;
        float seconds;
        int32_t bytes;
    } cases[] = {
        {{48000}, {2}, 0.5f, 131072},
        {{48000}, {2}, 5.0f, 270000},
        {{48000, 48000, 48000}, {2, 2, 2}, 0.5f, 393216},
        {{48000, 48000}, {8, 8}, 1.0f, 648000},
    };
    for (auto& c : cases) {
        std::vector<KelAu::StreamSoundLayout> s;
        for (size_t i = 0; i < c.rates.size(); i++)
            s.push_back({0, 0, c.rates[i], c.channels[i]});
        KelError e = -1;
        EXPECT_EQ(KelAuUtility::CalcStreamingMinimumBufferSize((int32_t)s.size(), s.data(), c.seconds, e), c.bytes);
        EXPECT_EQ(e, 0);
    }
}

// The speaker count is static state of KelAuVoice, so a test that ended on 6 speakers would
// otherwise change the levels the next one sees.
class PanTest : public ::testing::Test {
protected:
    void TearDown() override { KelAuVoice::SetNumPan3dSpeakers(4); }
};

// At distance 0 the angle has no effect, and outputs 0 to 3, 6 and 7 get 1/sqrt(speakers): 0.5 for
// four speakers, 0.408 for six. At distance 1 the sound sits on one speaker, or on two at h =
// 1/sqrt(2) when it falls midway, which keeps the summed power at 1.
TEST_F(PanTest, InteriorDistanceAndAngleGiveTheSpeakerLevels)
{
    const float h = 0.70710678f;
    // Distance 0.5 mixes the two extremes evenly: outputs 0 and 1 get 0.5 x 0.5 + 0.5 x h = 0.604,
    // the other sounding ones 0.5 x 0.5 = 0.25. Distance -1 at angle 0 equals distance 1 at 180,
    // and distance 3 counts as 1.
    const struct {
        uint32_t speakers;
        float angle, distance;
        float levels[8];
    } cases[] = {
        {4, -30, 0, {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f}},
        {4, 77, 0, {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f}},
        {6, 10, 0, {0.40824829f, 0.40824829f, 0.40824829f, 0.40824829f, 0, 0, 0.40824829f, 0.40824829f}},
        {4, -30, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {4, 0, 1, {h, h, 0, 0, 0, 0, 0, 0}},
        {4, 0, -1, {0, 0, h, h, 0, 0, 0, 0}},
        {4, 180, 1, {0, 0, h, h, 0, 0, 0, 0}},
        {4, -75, 3, {h, 0, h, 0, 0, 0, 0, 0}},
        {6, -150, 1, {0, 0, 0, 0, 0, 0, 1, 0}},
        {4, 0, 0.5f, {0.25f + 0.5f * h, 0.25f + 0.5f * h, 0.25f, 0.25f, 0, 0, 0.25f, 0.25f}},
    };
    for (auto& c : cases) {
        KelAuVoice::SetNumPan3dSpeakers(c.speakers);
        float p[8];
        KelAuVoice::CalcPan3d(c.angle, c.distance, p);
        for (int k = 0; k < 8; k++)
            EXPECT_NEAR(p[k], c.levels[k], 1e-5f) << c.speakers << " speakers, angle " << c.angle << ", distance "
                                                 << c.distance << ", output " << k;
    }
}

// The four angles are one direction: 190 - 360, 550 - 720 and -530 + 360 all come to -170, so they
// must give the levels of -170 itself.
TEST_F(PanTest, AnglesWrapIntoHalfTurns)
{
    for (float a : {190.0f, -170.0f, 550.0f, -530.0f}) {
        float p[8], q[8];
        KelAuVoice::CalcPan3d(a, 1.0f, p);
        KelAuVoice::CalcPan3d(-170.0f, 1.0f, q);
        for (int k = 0; k < 8; k++)
            EXPECT_NEAR(p[k], q[k], 1e-5f) << a;
    }
}

TEST_F(PanTest, OtherSpeakerCountsAreRefusedAndChangeNothing)
{
    KelErrCapture errors;
    // Ten words of the speaker table are copied and compared as raw bytes around the refused call,
    // so a partial rewrite would show even where no level changes.
    KelAuVoice::SpeakerWord before[10];
    memcpy(before, KelAuVoice::spkr, sizeof(before));
    KelAu_SetNumPan3dSpeakers(5);
    EXPECT_EQ(errors.count("E06112400:Invalid number of speakers."), 1u);
    EXPECT_EQ(memcmp(before, KelAuVoice::spkr, sizeof(before)), 0);
    // A valid setting still takes effect after the refusal: with the first speaker moved to -20, a
    // sound at -20 and distance 1 gives output 0 the full level.
    KelAu_SetSpeakerAngle4(-20, 20, -100, 100);
    float p[8];
    KelAuVoice::CalcPan3d(-20, 1, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
}

// An audio object over the test renderer.
class TestAuObj {
public:
    // Create can give null, which the destructor tolerates. The two manager getters dereference
    // the object, so they need a Create that succeeded. The heap and renderer must outlive this
    // wrapper, since its destructor still destroys the object built on them.
    TestAuObj(_kelheap_struct* heap, KelSoundRendererBasic* renderer)
    {
        KelError e;
        obj_ = KelAuObj::Create(heap, renderer, "Object000", e);
    }
    ~TestAuObj()
    {
        KelError e;
        if (obj_ != nullptr)
            obj_->Destroy(e);
    }
    KelAuObj* get() const { return obj_; }
    KelAuVoiceManager* GetVoiceManager() const { return obj_->GetVoiceManager(); }
    KelAuTimerManager* GetTimerManager() const { return obj_->GetTimerManager(); }

private:
    KelAuObj* obj_ = nullptr;
};

// The names are copied into strings, so a recorded call stays readable after the callback has
// returned.
struct LimitCall {
    int32_t kind;
    std::string asking, givingWay;
};

// Members are built in declaration order, so r must stay above obj, which takes its heap and
// renderer, and obj above vm, which is read from it. The reverse order on destruction lets the
// audio object go while the renderer still exists.
class AuVoiceTest : public ::testing::Test {
protected:
    AuVoiceTest() : obj(r.heap.get(), r.renderer), vm(obj.GetVoiceManager())
    {
        kdxtest::Header h;
        h.rate = 48000;
        // 9600 samples at 48000 Hz last 0.2 seconds: longer than the 100 ms priority delay used
        // below, yet short enough for a test to wait for the natural end.
        std::vector<int16_t> s = kdxtest::Sine(9600, 1000.0, 48000, 10000);
        kdx = kdxtest::MakeStream(h, &s).bytes;
    }
    // Runs even when an ASSERT has cut the test body short. A null callback is refused, so a
    // function that does nothing replaces whatever the test installed.
    ~AuVoiceTest() override { KelAu::VoiceLimitCallbackObject::GetInstance()->Set(&_ignore, nullptr); }

    // The packet holds the addresses of the kdx bytes and the group name, so both must outlive it.
    // synthName follows the priority, 5 giving "s5" and 8 wrapping to "s0", which lets the names
    // in a limit callback be traced back to priorities.
    KelAuVoiceParameterPacket packet(KelAuPlayerLoc* player, int32_t priority = 0, const char* group = nullptr,
                                     uint32_t groupMax = 0, uint32_t refusal = 0)
    {
        KelAuVoiceParameterPacket p;
        kelAuPacket_SetDefault(&p, player);
        p.dataAddress = kdx.data();
        p.dataSize = (uint32_t)kdx.size();
        p.channels = 1;
        p.samplingRate = 48000.0f;
        p.volume.offset = 1.0f;
        p.envelope[5] = 1.0f;
        p.drySendOffset[0] = 1.0f;
        p.priority = priority;
        p.voiceLimitGroupName = group;
        p.voiceLimitGroupMax = groupMax;
        p.refusalFlag = refusal;
        p.synthName = names[(size_t)priority % 8];
        return p;
    }
    // The audio object's pass, then one rendered block.
    void step(Rendered* out = nullptr)
    {
        KelSrObjMaster* m = r.master;
        // The master lock is taken before the voice lock and released after it. Keep that order,
        // since threads taking the two in opposite orders could deadlock.
        m->EnterCriticalSection();
        m->EnterVoiceCriticalSection();
        vm->Execute();
        m->GetVoiceRegManager()->Execute();
        m->LeaveVoiceCriticalSection();
        m->LeaveCriticalSection();
        // Timers run after the manager, so an expiry counted here is acted on by vm->Execute() in
        // the next step. Moving this call up would bring delayed changes forward by one step.
        obj.GetTimerManager()->Execute(clock());
        Rendered scratch;
        (out != nullptr ? out : &scratch)->Append(r.renderer);
    }
    // Walks from the tail through prev, because Play puts a new voice at the head. The order is by
    // age just until TryDestroyVoice moves a voice to the tail.
    std::vector<KelAuVoice*> voicesOldestFirst()
    {
        std::vector<KelAuVoice*> v;
        for (KelAuVoice* x = vm->GetTail(); x != nullptr; x = static_cast<KelAuVoice*>(x->prev))
            v.push_back(x);
        return v;
    }
    // The renderer's sample clock.
    uint64_t clock() { return static_cast<KelSoundRendererBasicLoc*>(r.renderer)->GetTimerManager()->GetDefaultTimerValue(); }
    static void _ignore(const KelAu::VoiceLimitCallbackInformation*, void*) {}

    const char* names[8] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    KelErrCapture errors;
    TestRenderer r;
    TestAuObj obj;
    KelAuVoiceManager* vm;
    std::vector<uint8_t> kdx;
};

TEST_F(AuVoiceTest, ParametersReachTheRendererWithThePan)
{
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p = packet(&player, 4);
    // With this send cleared, the pan is what feeds drySend[0]: angle -30 at distance 1 gives
    // level 1 on output 0, and the pan volume 0.5 scales it to 0.5. Output 7 keeps its own 0.25,
    // as the pan adds nothing there.
    p.drySendOffset[0] = 0.0f;
    p.drySendOffset[7] = 0.25f;
    p.pan3dVolume.offset = 0.5f;
    p.pan3dDistance.offset = 1.0f;
    p.pan3dAngle.offset = -30.0f;
    p.drySendEachChannelOffset[0][1] = 0.75f;
    p.wetSendOffset[1] = 0.125f;
    p.filterLowHigh.pair[0][0] = 0.25f;
    p.pitch.offset = 50.0f;
    KelAuVoice* v = KelAuVoice::Create(obj.get(), "VOICE", &p, 1, 2, 3);
    ASSERT_NE(v, nullptr);
    const KelSrVoiceReg::Parameters* q = v->GetSrVoice()->GetVoiceReg()->GetParametersAddress();
    EXPECT_FLOAT_EQ(q->drySend[0], 0.5f);
    EXPECT_FLOAT_EQ(q->drySend[1], 0.0f);
    EXPECT_FLOAT_EQ(q->drySend[7], 0.25f);
    EXPECT_FLOAT_EQ(q->drySendEachChannel[0][1], 0.75f);
    EXPECT_FLOAT_EQ(q->wetSend[1], 0.125f);
    EXPECT_FLOAT_EQ(q->lowCutOff, 0.25f);
    EXPECT_FLOAT_EQ(q->pitch, 50.0f);
    EXPECT_FLOAT_EQ(q->volume, 1.0f);
    EXPECT_EQ(v->GetPriority(), 4);
    EXPECT_EQ(v->GetPlayer(), &player);
    v->Destroy();
}

TEST_F(AuVoiceTest, OverlongGroupNameIsReportedAndTheVoicePlaysWithoutAGroup)
{
    KelAuPlayerLoc player;
    // The two lengths sit on either side of the limit: 127 characters are kept whole, while 128
    // are dropped entirely rather than cut short.
    const std::string g127(127, 'g'), g128(128, 'h');
    KelAuVoiceParameterPacket p = packet(&player, 1, g128.c_str(), 1);
    KelAuVoice* v = KelAuVoice::Create(obj.get(), "VOICE", &p, 1, 1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(errors.count("E07032300:VoiceLimitGroupName is too long(%s)."), 1u);
    EXPECT_STREQ(v->GetVoiceLimitGroupName(), "");
    v->Play();
    EXPECT_EQ(v->GetStatus(), KelAuVoice::Status::Prep);
    p.voiceLimitGroupName = g127.c_str();
    v->SetVoiceParameters(&p);
    EXPECT_EQ(std::string(v->GetVoiceLimitGroupName()), g127);
    v->Destroy();
}

TEST_F(AuVoiceTest, PriorityChangesOnceTheDelayHasBeenRendered)
{
    KelAuPlayerLoc player;
    step();  // the timers take a clock of 0 as not yet started
    KelAuVoiceParameterPacket p = packet(&player, 3);
    p.priorityChangeDelay = 100.0f;
    p.priorityChangeAmount = 10;
    ASSERT_EQ(vm->Play(&p, 1), 1);
    KelAuVoice* v = vm->GetHead();
    ASSERT_NE(v->GetPriorityChangeTimer(), nullptr);
    // The delay is counted in samples: 100 ms x 48 samples per ms = 4800.
    EXPECT_EQ(v->GetPriorityChangeTimer()->GetCounter(), 4800);
    Rendered out;
    uint64_t firstUpdate = 0;
    bool updated = false;
    // With steps of 128 samples, the count first passes 4800 at 38 x 128 = 4864, and the next
    // pass, at 4992, raises the priority. That lies inside the accepted range above 4928 and up to
    // 5056. The 60-step bound keeps a timer that never fires from hanging the test.
    for (int b = 0; b < 60 && v->GetPriority() == 3; b++) {
        uint64_t now = clock();
        step(&out);
        if (v->GetPriority() != 3) {
            // The timer counts at the end of each pass: the pass after the one
            // whose count passed 4800 samples raises the priority.
            EXPECT_GT(now - firstUpdate, 4800u + 128u) << "not before the delay";
            EXPECT_LE(now - firstUpdate, 4800u + 256u) << "at the first pass after it";
        } else if (!updated) {
            firstUpdate = now;
            updated = true;
        }
    }
    // The amount is added to the old priority, 3 + 10, and the voice lets go of its timer once it
    // has fired.
    EXPECT_EQ(v->GetPriority(), 13);
    EXPECT_EQ(v->GetPriorityChangeTimer(), nullptr);
    EXPECT_GT(out.CountAbove(0, 0, 2400), 1500u) << "the voice sounded from the start";

    KelAuVoiceParameterPacket q = packet(&player, 3);
    q.priorityChangeDelay = 100.0f;
    ASSERT_EQ(vm->Play(&q, 2), 1);
    EXPECT_EQ(vm->GetHead()->GetPriorityChangeTimer(), nullptr) << "amount 0 makes no timer";
}

// An id matches when it is equal or the request is 0xFFFFFFFF, and the three results are combined
// with and: {7, any, 10} fails on the synth id alone, because the voice has 9.
TEST_F(AuVoiceTest, IdsSelectWithWildcards)
{
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p = packet(&player);
    KelAuVoice* v = KelAuVoice::Create(obj.get(), "VOICE", &p, 7, 8, 9);
    const uint32_t any = 0xFFFFFFFFu;
    const struct {
        uint32_t player, control, synth;
        bool match;
    } cases[] = {{any, any, any, true}, {7, 8, 9, true}, {any, 8, any, true},
                 {7, any, 10, false},   {6, any, any, false}, {7, 9, 9, false}};
    for (auto& c : cases)
        EXPECT_EQ(v->CheckIds(c.player, c.control, c.synth), c.match) << c.player << " " << c.control << " " << c.synth;
    v->Destroy();
}

TEST_F(AuVoiceTest, StatusFollowsTheRendererAndReachesThePlayer)
{
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p = packet(&player);
    ASSERT_EQ(vm->Play(&p, 1), 1);
    KelAuVoice* v = vm->GetHead();
    std::vector<int> voice{(int)v->GetStatus()}, players{player.GetStatus()};
    for (int b = 0; b < 120 && vm->GetNumberOfVoices() > 0; b++) {
        step();
        // The manager destroys a voice that has ended, which leaves v dangling, so the count is
        // tested before v is read. The player belongs to the test and can still be asked, which is
        // how its final 3 is seen.
        if (vm->GetNumberOfVoices() > 0 && (int)v->GetStatus() != voice.back())
            voice.push_back((int)v->GetStatus());
        if (player.GetStatus() != players.back())
            players.push_back(player.GetStatus());
    }
    EXPECT_EQ(voice, (std::vector<int>{1, 2}));
    EXPECT_EQ(players, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(vm->GetNumberOfVoices(), 0u) << "the ended voice was destroyed";
    EXPECT_EQ(player.GetNumPlayingVoices(), 0u);
}

TEST_F(AuVoiceTest, VoiceLimitGroupsByPriority)
{
    // Static storage lets the lambda reach the list without a capture; a lambda with captures
    // would not convert to a plain function pointer.
    static std::vector<LimitCall> calls;
    KelError e;
    KelAu::SetVoiceLimitCallback(
        [](const KelAu::VoiceLimitCallbackInformation* i, void*) {
            calls.push_back({i->kind, i->requestingSynthName, i->givingWaySynthName});
        },
        nullptr, e);
    // The group holds two voices. A newcomer takes the place of the lowest priority if its own is
    // higher, or equal with refusal 0, and is turned away otherwise. Non-strict mode merely stops
    // the loser, so 2 + 1 = 3 voices remain for a while and stopping ones are not counted. Strict
    // mode destroys it at once, leaving 2, and does count stopping voices.
    const struct {
        const char* what;
        int32_t strict;
        std::vector<int32_t> playing;
        int stopFirst;  // index of an existing voice stopped before the new one
        int32_t priority;
        uint32_t refusal;
        const char* group;
        int32_t created;
        int affected;  // existing voice stopped or destroyed, -1 none
        uint32_t voices;
        bool called;
    } cases[] = {
        {"equal, replace, not strict", 0, {5, 5}, -1, 5, 0, "g", 1, 0, 3, true},
        {"equal, replace, strict", 1, {5, 5}, -1, 5, 0, "g", 1, 0, 2, true},
        {"equal, refuse", 0, {5, 5}, -1, 5, 1, "g", 0, -1, 2, true},
        {"higher takes the lowest", 0, {3, 7}, -1, 4, 0, "g", 1, 0, 3, true},
        {"lower refused", 0, {3, 7}, -1, 2, 0, "g", 0, -1, 2, true},
        {"lowest is the second", 0, {7, 3}, -1, 4, 1, "g", 1, 1, 3, true},
        {"stopping not counted", 0, {5, 5}, 0, 5, 1, "g", 1, -1, 3, false},
        {"stopping counted when strict", 1, {5, 5}, 0, 5, 1, "g", 0, -1, 2, true},
        {"no group name", 0, {5, 5}, -1, 1, 1, "", 1, -1, 3, false},
        {"null group name", 0, {5, 5}, -1, 1, 1, nullptr, 1, -1, 3, false},
    };
    for (auto& c : cases) {
        calls.clear();
        vm->SetStrictVoiceLimit(c.strict);
        KelAuPlayerLoc player;
        // Existing voice i has synth id 10 + i, the new one 99.
        for (size_t i = 0; i < c.playing.size(); i++) {
            KelAuVoiceParameterPacket p = packet(&player, c.playing[i], "g", 2);
            ASSERT_EQ(vm->Play(&p, 10 + (uint32_t)i), 1) << c.what;
        }
        if (c.stopFirst >= 0)
            voicesOldestFirst()[(size_t)c.stopFirst]->Stop();
        KelAuVoiceParameterPacket p = packet(&player, c.priority, c.group, 2, c.refusal);
        EXPECT_EQ(vm->Play(&p, 99), c.created) << c.what;
        EXPECT_EQ(vm->GetNumberOfVoices(), c.voices) << c.what;
        for (size_t i = 0; i < c.playing.size(); i++) {
            KelAuVoice* v = vm->GetAuVoiceByIds(0xFFFFFFFFu, 0xFFFFFFFFu, 10 + (uint32_t)i);
            // The loser is gone in strict mode and still listed as Stopping otherwise. The other
            // voices must be untouched, apart from one the row stopped beforehand.
            if ((int)i == c.affected && c.strict) {
                EXPECT_EQ(v, nullptr) << c.what;
            } else {
                ASSERT_NE(v, nullptr) << c.what;
                bool stopped = v->GetStatus() == KelAuVoice::Status::Stopping;
                EXPECT_EQ(stopped, (int)i == c.affected || (int)i == c.stopFirst) << c.what << " voice " << i;
            }
        }
        ASSERT_EQ(calls.size(), c.called ? 1u : 0u) << c.what;
        if (c.called) {
            EXPECT_EQ(calls[0].kind, 0);
            EXPECT_EQ(calls[0].asking, names[c.priority]);
            // The side giving way is the displaced voice, or the newcomer itself when it was
            // refused. A row with both created and called set therefore needs an affected index of
            // 0 or more.
            EXPECT_EQ(calls[0].givingWay, c.created ? names[c.playing[(size_t)c.affected]] : names[c.priority])
                << c.what;
        }
        // The group must be empty before the next row, or leftover voices would count towards its
        // limit. Stopped voices leave during later steps, hence the loop.
        vm->Stop(0xFFFFFFFFu);
        for (int b = 0; b < 50 && vm->GetNumberOfVoices() > 0; b++)
            step();
        ASSERT_EQ(vm->GetNumberOfVoices(), 0u) << c.what;
    }
}

TEST_F(AuVoiceTest, SelectionByPlayerAndIds)
{
    KelAuPlayerLoc one, two;
    one.AdvanceVoiceControlId();
    KelAuVoiceParameterPacket a = packet(&one), b = packet(&two);
    ASSERT_EQ(vm->Play(&a, 1), 1);
    KelAuVoice* oldest = vm->GetHead();
    ASSERT_EQ(vm->Play(&b, 1), 1);
    ASSERT_EQ(vm->Play(&a, 2), 1);
    KelAuVoice* newest = vm->GetHead();
    // The index counts a player's own voices from the oldest, skipping those of other players: 0
    // and 1 are the two voices of one, and 2 is past the end.
    EXPECT_EQ(vm->GetAuVoiceByPlayerId(one.GetPlayerId(), 0), oldest);
    EXPECT_EQ(vm->GetAuVoiceByPlayerId(one.GetPlayerId(), 1), newest);
    EXPECT_EQ(vm->GetAuVoiceByPlayerId(one.GetPlayerId(), 2), nullptr);
    // Both voices of one match here, and the newest wins, the opposite end from index 0 above.
    EXPECT_EQ(vm->GetAuVoiceByIds(one.GetPlayerId(), one.GetVoiceControlId(), 0xFFFFFFFFu), newest);
    EXPECT_EQ(vm->GetAuVoiceByIds(one.GetPlayerId(), one.GetVoiceControlId() + 1, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(vm->IsPlaying(&b, 1), 1);
    // Synth id 2 is playing, but for the other player, so the packet's player must be part of the
    // match.
    EXPECT_EQ(vm->IsPlaying(&b, 2), 0);
    vm->Stop(two.GetPlayerId());
    EXPECT_EQ(vm->GetAuVoiceByPlayerId(two.GetPlayerId(), 0)->GetStatus(), KelAuVoice::Status::Stopping);
    EXPECT_EQ(oldest->GetStatus(), KelAuVoice::Status::Prep);
    vm->Stop(0xFFFFFFFFu);
    for (KelAuVoice* v : voicesOldestFirst())
        EXPECT_EQ(v->GetStatus(), KelAuVoice::Status::Stopping);
}

TEST_F(AuVoiceTest, VoiceThatCannotGoYetMovesToTheTailAndIsTriedAgain)
{
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p = packet(&player);
    ASSERT_EQ(vm->Play(&p, 1), 1);
    ASSERT_EQ(vm->Play(&p, 2), 1);
    KelAuVoice* older = vm->GetTail();
    KelAuVoice* newer = vm->GetHead();
    for (int b = 0; b < 3; b++)
        step();
    // Destruction is refused after three rendered steps, yet the attempt has effects: the voice is
    // set to Stopping and moved to the tail. Later passes finish the job, as the loop below shows.
    EXPECT_EQ(vm->TryDestroyVoice(newer), 0) << "its render side still runs";
    EXPECT_EQ(vm->GetTail(), newer);
    EXPECT_EQ(vm->GetHead(), older);
    EXPECT_EQ(newer->GetStatus(), KelAuVoice::Status::Stopping);
    for (int b = 0; b < 10 && vm->GetNumberOfVoices() == 2; b++)
        step();
    ASSERT_EQ(vm->GetNumberOfVoices(), 1u);
    EXPECT_EQ(vm->GetHead(), older);
}

TEST_F(AuVoiceTest, DestroyRelatedVoiceWaitsForTheRenderSide)
{
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p = packet(&player);
    // The address is just a tag to compare, with no object behind it, so this works as long as
    // nothing reads through the sheet pointer.
    KelAuCueSheet* sheetA = (KelAuCueSheet*)0x1000;
    p.cueSheet = sheetA;
    ASSERT_EQ(vm->Play(&p, 1), 1);
    p.cueSheet = nullptr;
    ASSERT_EQ(vm->Play(&p, 2), 1);
    p.cueSheet = sheetA;
    ASSERT_EQ(vm->Play(&p, 3), 1);
    for (int b = 0; b < 3; b++)
        step();
    std::atomic<bool> done{false};
    // DestroyRelatedVoice waits for the render side to let go of its voices, and this thread has
    // no other way to render meanwhile. The flag is atomic because both threads use it, and the
    // join comes before the list is inspected.
    std::thread renderer([&] {
        while (!done) {
            Rendered out;
            out.Append(r.renderer);
            std::this_thread::yield();
        }
    });
    vm->DestroyRelatedVoice(sheetA);
    done = true;
    renderer.join();
    ASSERT_EQ(vm->GetNumberOfVoices(), 1u);
    // Voices 1 and 3 carried sheetA and are gone; voice 2, with a null sheet, is left alone.
    EXPECT_EQ(vm->GetHead()->GetSynthId(), 2u);
}

}  // namespace
