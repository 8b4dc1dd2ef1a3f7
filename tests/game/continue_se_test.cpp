// The continue countdown voice: which marks a countdown step crosses, in
// which order the two voice sets are said, and the voice-set selector.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/sound_mgr.h"
#include "game/players/continue_se.h"

namespace {

// One call that reached the recorder; tests compare the ids in call order, so the order of entries
// matters.
struct Played {
    int id;
    float volume;
};

// Lives outside the fixture because record() is a free function with no fixture pointer; it
// therefore outlasts each test and has to be cleared.
std::vector<Played>& played() {
    static std::vector<Played> list;
    return list;
}

void record(int id, float volume) { played().push_back({id, volume}); }

// k is the mark number, 1 to 10: cueA(10) is built from 20083 + 10 = 20093.
int cueA(int k) { return SoundMgrSeId(13, 20083 + k); }
int cueB(int k) { return SoundMgrSeId(13, 20044 + k); }

class ContinueSETest : public ::testing::Test {
protected:
    void SetUp() override {
        played().clear();
        ContinueSE_SetPlayer(&record);
    }
    void TearDown() override { ContinueSE_SetPlayer(nullptr); }

    // Also checks that each cue was played at full volume; EXPECT is non-fatal, so the whole list
    // is still returned.
    static std::vector<int> ids() {
        std::vector<int> out;
        for (const Played& p : played()) {
            EXPECT_EQ(p.volume, 1.0f);
            out.push_back(p.id);
        }
        return out;
    }
};

TEST_F(ContinueSETest, CrossedMarksAreSaidHighestFirstSetABeforeSetB) {
    struct Case {
        const char* name;
        // 0 says set A, 1 set B, 2 both; the cases with 3 and -1 expect silence.
        signed char voices;
        float before, after;
        std::vector<int> expected;
    };
    // Mark k lies at 240 * k frames and counts as crossed when before >= mark and after < mark. So
    // 1000 to 400 crosses 960, 720 and 480, giving marks 4, 3 and 2, while 2170 to 2160 leaves
    // mark 9 for the next step.
    const Case cases[] = {
        {"mark 10 exactly to just below, set A", 0, 2400.0f, 2399.9f, {SoundMgrSeId(13, 20093)}},
        {"mark 10 exactly to just below, set B", 1, 2400.0f, 2399.9f, {SoundMgrSeId(13, 20054)}},
        {"mark 1, both sets", 2, 241.0f, 239.0f, {SoundMgrSeId(13, 20084), SoundMgrSeId(13, 20045)}},
        {"a step staying above mark 9", 2, 2399.9f, 2160.5f, {}},
        {"a step ending exactly on a mark", 2, 2170.0f, 2160.0f, {}},
        {"a step starting exactly on a mark", 0, 1200.0f, 1199.0f, {cueA(5)}},
        {"a large step, set A", 0, 1000.0f, 400.0f, {cueA(4), cueA(3), cueA(2)}},
        {"a large step, both sets", 2, 1000.0f, 400.0f, {cueA(4), cueB(4), cueA(3), cueB(3), cueA(2), cueB(2)}},
        {"the whole countdown at once", 1, 2400.0f, -1.0f,
         {cueB(10), cueB(9), cueB(8), cueB(7), cueB(6), cueB(5), cueB(4), cueB(3), cueB(2), cueB(1)}},
        {"below the last mark", 2, 239.0f, 0.0f, {}},
        {"voices 3", 3, 2400.0f, 0.0f, {}},
        {"voices -1", -1, 2400.0f, 0.0f, {}},
        {"a step upward", 2, 200.0f, 2500.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, each case would also see the cues of the cases before it.
        played().clear();
        ContinueSE(c.voices, c.before, c.after);
        EXPECT_EQ(ids(), c.expected);
    }
}

TEST_F(ContinueSETest, ACountdownFrameByFrameSaysEachMarkOnce) {
    // 2400 frames counted down at scale 1.0 (then a few at 2.0): each mark
    // in order, each once.
    float t = 2400.0f;
    int frames = 0;
    while (t > 0.0f) {
        // Steps of 2 start at t = 1400 and land exactly on 1200, 960 and so on. Such a mark ends
        // one step and starts the next, so counting both ends would say it twice.
        const float step = frames < 1000 ? 1.0f : 2.0f;
        ContinueSE(0, t, t - step);
        t -= step;
        frames++;
    }
    std::vector<int> expected;
    for (int k = 10; k >= 1; k--) expected.push_back(cueA(k));
    EXPECT_EQ(ids(), expected);
}

TEST_F(ContinueSETest, WithoutAPlayerInstalledTheSoundManagerIsUsedAndAbsentIsHarmless) {
    ContinueSE_SetPlayer(nullptr);
    // Fatal on purpose: with a manager present, the call below would not exercise the null path.
    ASSERT_EQ(pSoundMgr, nullptr);
    ContinueSE(2, 2400.0f, 0.0f);  // no sound manager: nothing plays, nothing fails
    EXPECT_TRUE(played().empty());
}

}  // namespace
