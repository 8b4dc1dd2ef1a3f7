/*
 * Checks how a cue's synth tree becomes voices: which children a play chooses, what the
 * primitives' packets hold once the tree's values are combined, and when a modac gate starts or
 * ends voices. A test puts synth rows in a sheet and sets a cue, whose synth is the root of the
 * tree. Playing goes down from that root to the primitives, and the tests read the packets through
 * the root's children and the voices through the voice manager, where the newest voice is at the
 * head. Rows that cannot form a tree must leave neither a cue nor a use of the sheet.
 */
#include <gtest/gtest.h>

#include "tests/middleware/kelau_test_env.h"

namespace {

using kelautest::Complex;
using kelautest::Cue;
using kelautest::Lpcm;
using kelautest::Prim;
using kelautest::Sine;

class SynthTest : public kelautest::AuTest {
protected:
    csbtest::Sheet base()
    {
        csbtest::Sheet s;
        s.elements = {Lpcm("tone", Sine(4800, 1000.0, 8000.0))};
        return s;
    }
    // Sets cue 1 of a sheet of the synths, the first synth being the cue's.
    void load(std::vector<csbtest::Synth> synths, std::vector<csbtest::Modac> modacs = {})
    {
        csbtest::Sheet s = base();
        s.synths = std::move(synths);
        s.modacs = std::move(modacs);
        // The name is read from s.synths because the move has emptied the parameter. The list
        // needs at least one synth, or there is no first one to name.
        s.cues = {Cue("cue", 1, s.synths[0].name)};
        sheet(s);
        KelError e;
        player->SetCueById(1, e);
        // A fatal failure here ends load() only, and the calling test goes on.
        ASSERT_EQ(e, 0);
    }
    // The cast is unchecked, so this may be used only while the set cue's synth is a complex one,
    // not when the cue names a primitive directly.
    KelAuSynthComplex* complex() { return static_cast<KelAuSynthComplex*>(synth()); }
    int16_t play()
    {
        KelError e;
        player->Play(e);
        EXPECT_EQ(e, 0);
        return complex()->GetCurrentChild();
    }
};

TEST_F(SynthTest, SequentialPlaysEachChildInTurnAndStartsAgainAfterReset)
{
    load({Complex("seq", 2, {"a", "b", "c"}), Prim("a", "tone"), Prim("b", "tone"), Prim("c", "tone")});
    std::vector<int> order;
    for (int i = 0; i < 4; i++) {
        order.push_back(play());
        // Child 0 is named a, 1 is b and 2 is c, so the newest voice's name confirms that the
        // reported child is the one started.
        EXPECT_STREQ(vm()->GetHead()->GetSynthName(), std::string(1, (char)('a' + order.back())).c_str());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    // This fifth play takes child 1, so the next would be child 2. Getting 0 after the reset shows
    // that the position was cleared.
    EXPECT_EQ(play(), 1);
    KelError e;
    player->ResetCueParameters(e);
    EXPECT_EQ(play(), 0);
}

TEST_F(SynthTest, RandomWithoutRepeatOfTwoAlternatesWhateverTheDraws)
{
    KelError e;
    ASSERT_EQ(KelAu::SetRandomCallback(&kelautest::FixedRandom, 100, e), 1);
    load({Complex("nr", 3, {"a", "b"}), Prim("a", "tone"), Prim("b", "tone")});
    std::vector<int> order;
    // The draws themselves do not alternate: 7 and 3 are both odd, yet give children 1 and 0. Once
    // a child has played it is left out of the next choice, which leaves just one of the two.
    for (int32_t draw : {5, 0, 7, 3, 8}) {
        kelautest::FixedDraw() = draw;
        order.push_back(play());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(SynthTest, OneChildIsAlwaysTheOneChosen)
{
    KelError e;
    ASSERT_EQ(KelAu::SetRandomCallback(&kelautest::FixedRandom, 100, e), 1);
    // Type 3 leaves out the child played last, which would leave nothing to choose when there is a
    // single child. It must still give index 0.
    for (uint8_t type : {1, 3}) {
        SCOPED_TRACE((int)type);
        load({Complex("one" + std::to_string(type), type, {"a"}), Prim("a", "tone")});
        for (int32_t draw : {7, 0, 99}) {
            kelautest::FixedDraw() = draw;
            EXPECT_EQ(play(), 0);
        }
        // The next round loads another sheet with the same cue id 1, so this one is cleared away
        // in order: the voice is stopped and waited for, the cue that uses the sheet is released,
        // and then the sheet is detached.
        player->Stop(KelAuPlayer::STOP_MODE_IMMEDIATE, e);
        ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_STOP));
        player->ReleaseCue(e);
        rendering([&] { obj->DetachAllCueSheet(e); });
    }
}

TEST_F(SynthTest, VolumesMultiplyDownTheTree)
{
    csbtest::Sheet s = base();
    s.synths = {Complex("outer", 2, {"inner"}, 500), Prim("inner", "tone", 800)};
    s.cues = {Cue("outer", 1, "outer"), Cue("inner", 2, "inner")};
    sheet(s);
    KelError e;
    player->SetVolume(1.0f, e);
    player->SetCueById(1, e);
    player->Play(e);
    // With the player at 1, the outer synth's 0.5 times the primitive's 0.8 gives 0.4.
    EXPECT_NEAR(complex()->GetChild(0)->GetPacket().volume.offset, 0.4f, 1e-6f);
    // Played as a cue of its own, the same primitive has no parent, so nothing of the earlier 0.5
    // may remain in its volume.
    player->SetCueById(2, e);
    player->Play(e);
    EXPECT_NEAR(synth()->GetPacket().volume.offset, 0.8f, 1e-6f);
}

TEST_F(SynthTest, ThePrimitivesOwnFieldsWinOverTheComplexSynths)
{
    // The two rows differ in each field set here, so the packet shows which row a value came from.
    csbtest::Synth outer = Complex("outer", 0, {"prim"});
    outer.group = "wide";
    outer.priority = 5;
    outer.sustain = 200;
    for (int i = 0; i < 5; i++)
        outer.envelope[i] = (uint16_t)(100 + i);
    csbtest::Synth prim = Prim("prim", "tone");
    prim.group = "narrow";
    prim.priority = 3;
    prim.sustain = 900;
    for (int i = 0; i < 5; i++)
        prim.envelope[i] = (uint16_t)(1 + i);
    csbtest::Sheet s = base();
    s.synths = {outer, prim};
    s.groups = {{"wide", 4}, {"narrow", 6}};
    s.cues = {Cue("cue", 1, "outer")};
    sheet(s);
    KelError e;
    player->SetCueById(1, e);
    player->Play(e);
    const KelAuVoiceParameterPacket& p = complex()->GetChild(0)->GetPacket();
    EXPECT_FLOAT_EQ(p.envelope[0], 1.0f);
    EXPECT_FLOAT_EQ(p.envelope[4], 5.0f);
    // Slot 5 holds the sustain, given in thousandths, so 900 becomes 0.9. The five slots before it
    // take the row's numbers unscaled.
    EXPECT_FLOAT_EQ(p.envelope[5], 0.9f);
    EXPECT_STREQ(p.voiceLimitGroupName, "narrow");
    EXPECT_EQ(p.voiceLimitGroupMax, 6u);
    // The complex synth's priority is not added in, which would make 8.
    EXPECT_EQ(p.priority, 3) << "the player's 0 plus the primitive's 3";
    EXPECT_STREQ(p.synthName, "prim");
    EXPECT_EQ(p.channels, 1u);
    EXPECT_FLOAT_EQ(p.samplingRate, 48000.0f);
    EXPECT_EQ(p.format, 2u) << "LPCM in a WAVE container";
    EXPECT_EQ(p.filledByPrimitive, 1u);
    EXPECT_EQ(vm()->GetHead()->GetVoiceLimitGroupName(), std::string("narrow"));
}

// Builds a modac whose graph has a single point at full height, so it gives y whatever the control
// value is. With y = 0.5 the result is 0.5 even at control 0.
csbtest::Modac Flat(const std::string& control, const std::string& pattern, uint8_t type, float y)
{
    csbtest::Graph g;
    g.type = type;
    g.outMin = 0.0f;
    g.outMax = y;
    g.points = {{0, 10000}};
    csbtest::Modac m;
    m.control = control;
    m.pattern = pattern;
    m.graphs = {g};
    return m;
}

TEST_F(SynthTest, NineModacEntriesRefuseTheSynthAndTheCue)
{
    csbtest::Sheet s = base();
    csbtest::Synth p = Prim("p", "tone");
    // The limit counts entries, not controls: the nine patterns m0 to m8 all belong to the one
    // control k.
    for (int i = 0; i < 9; i++) {
        s.modacs.push_back(Flat("k", "m" + std::to_string(i), 1, 0.1f));
        p.modac += "k:m" + std::to_string(i) + "\n";
    }
    s.synths = {p};
    s.cues = {Cue("cue", 1, "p")};
    KelAuCueSheetLoc* sh = sheet(s);
    KelError e;
    EXPECT_EQ(KelAuCue::Create(r.heap.get(), sh, "cue", e), nullptr);
    EXPECT_EQ(errors.countText("E06092608:Synth has 9 MODACs, but 8 MODACs are allowed."), 1u);
    player->ReleaseCue(e);
    player->SetCueById(1, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(loc()->GetCue(), nullptr);
}

TEST_F(SynthTest, BrokenRowsLeaveNoCue)
{
    struct Case {
        const char* what;
        std::vector<csbtest::Synth> synths;
        uint8_t format;
        const char* message;
    } cases[] = {
        {"missing child", {Complex("top", 0, {"a", "ghost"}), Prim("a", "tone")}, 5,
         "E06072603:Can't find child synthesizer 'ghost'"},
        {"format code 6", {Prim("top", "tone")}, 6, "E2007121101:Audio format written in cue sheet is unacceptable."},
        {"circular tree", {Complex("top", 0, {"loop"}), Complex("loop", 0, {"top"})}, 5,
         "E2008121202A:Synth tree is too deep or circular. (synth:top)"},
        {"absent element", {Prim("top", "nothing")}, 5, "E06031101:Can't create Sound Element 'nothing'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends with the same message from the player, so the capture is emptied to keep
        // the expected counts at 1.
        errors.clear();
        csbtest::Sheet s = base();
        s.elements[0].format = c.format;
        s.synths = c.synths;
        s.cues = {Cue("cue", 1, "top")};
        // Left unattached, so that the cue comes from this sheet alone: it is passed to both calls
        // below, and no other case's cue 1 can be found instead.
        KelAuCueSheetLoc* sh = sheet(s, false);
        KelError e;
        EXPECT_EQ(KelAuCue::Create(r.heap.get(), sh, "cue", e), nullptr);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(errors.countText(c.message), 1u);
        player->SetCueById(1, sh, e);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(errors.count("E08050802A:Failed to create a Cue"), 1u);
        EXPECT_EQ(sh->GetUseCount(), 0) << "nothing keeps the sheet";
    }
}

TEST_F(SynthTest, PolyphonicChildrenStartOnTheSameBlockUnderOneSyncId)
{
    csbtest::Synth left = Prim("left", "tone"), right = Prim("right", "tone");
    for (int i = 0; i < 8; i++)
        left.dry[i] = right.dry[i] = 0;
    // Left sounds on output 0 only and right on output 1 only, so the first sound on each output
    // marks the start of one voice.
    left.dry[0] = 255;
    right.dry[1] = 255;
    load({Complex("both", 0, {"left", "right"}), left, right});
    KelError e;
    player->Play(e);
    uint32_t a = complex()->GetChild(0)->GetPacket().syncId, b = complex()->GetChild(1)->GetPacket().syncId;
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 2u);
    EXPECT_EQ(loc()->GetWorkPacket().syncId, 0u) << "the player's packet forgets the id";
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAYING));
    step(4);
    long l = out.FirstAbove(0), rr = out.FirstAbove(1);
    ASSERT_GE(l, 0);
    // Starts a few samples apart within one block would pass here and fail the exact comparison
    // that follows.
    EXPECT_EQ(l / 128, rr / 128);
    EXPECT_EQ(l, rr);
}

TEST_F(SynthTest, VolumeGraphAtControlZeroHalvesEveryVoiceOfItsSynth)
{
    csbtest::Synth top = Complex("top", 0, {"a", "b"});
    top.modac = "level:half\n";
    // The modac sits on the parent but scales both children: 0.5 * 0.8 = 0.4 and 0.5 * 0.6 = 0.3.
    // The test sets no value for the control.
    load({top, Prim("a", "tone", 800), Prim("b", "tone", 600)}, {Flat("level", "half", 0, 0.5f)});
    KelError e;
    player->Play(e);
    EXPECT_NEAR(complex()->GetChild(0)->GetPacket().volume.offset, 0.4f, 1e-6f);
    EXPECT_NEAR(complex()->GetChild(1)->GetPacket().volume.offset, 0.3f, 1e-6f);
    int32_t found = 0;
    EXPECT_FLOAT_EQ(synth()->GetModacParameterValue("level", 0, nullptr, &found), 0.5f);
    EXPECT_EQ(found, 1);
}

TEST_F(SynthTest, GateOpensTheVoiceOnUpdateAndReleasesItWhenItCloses)
{
    csbtest::Graph gate;
    gate.type = 23;
    // The gate graph follows its control: closed at 0 and open at 1.
    gate.points = {{0, 0}, {10000, 10000}};
    csbtest::Modac m;
    m.control = "door";
    m.pattern = "gate";
    m.graphs = {gate};
    csbtest::Synth p = Prim("p", "tone");
    p.modac = "door:gate\n";
    p.envelope[4] = 1000;
    load({p}, {m});
    KelError e;
    player->Play(e);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 0u) << "the gate is closed at 0";
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAY_END));

    // The player has already reached PLAY_END, yet no second Play is needed: the Update that finds
    // the gate open starts the voice.
    player->SetModac("door", 1.0f, e);
    EXPECT_EQ(e, 0);
    player->Update(e);
    ASSERT_EQ(vm()->GetNumberOfVoices(), 1u);
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAYING));
    player->Update(e);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 1u) << "an open gate starts no second voice";

    player->SetModac("door", 0.0f, e);
    // The update passes the closed gate on, and one step later the voice is still listed but
    // Releasing, not cut off.
    player->Update(e);
    step();
    EXPECT_EQ(vm()->GetHead()->GetStatus(), KelAuVoice::Status::Releasing);
}

TEST_F(SynthTest, GateOnAComplexSynthStartsAllChildrenOnceAndStopsThem)
{
    csbtest::Graph gate;
    gate.type = 23;
    gate.points = {{0, 0}, {10000, 10000}};
    csbtest::Modac m;
    m.control = "door";
    m.pattern = "gate";
    m.graphs = {gate};
    csbtest::Synth top = Complex("top", 0, {"a", "b"});
    top.modac = "door:gate\n";
    load({top, Prim("a", "tone"), Prim("b", "tone")}, {m});
    KelError e;
    player->Play(e);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 0u);
    player->SetModac("door", 1.0f, e);
    // A synth of type 0 plays its children together, so opening the gate starts both at once. A
    // later update must not start another pair, which would make 4 voices.
    player->Update(e);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 2u) << "no voice counted: the synth plays again";
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAYING));
    player->Update(e);
    EXPECT_EQ(vm()->GetNumberOfVoices(), 2u) << "counted voices only take the parameters";
    player->SetModac("door", 0.0f, e);
    player->Update(e);
    // The statuses are read without a step in between, so the closing gate must have reached both
    // voices within Update itself.
    for (KelAuVoice* v = vm()->GetHead(); v != nullptr; v = static_cast<KelAuVoice*>(v->next))
        EXPECT_EQ(v->GetStatus(), KelAuVoice::Status::Stopping);
}

}  // namespace
