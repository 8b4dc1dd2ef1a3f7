/*
 * Checks how a player holds its cue and how its own settings combine with the cue's synth and with
 * attached modacs in the packet. A test builds a sheet from rows, lets the fixture attach it to
 * the audio object, then drives the player. Looking a cue up by id or index searches the attached
 * sheets, so attaching comes first. Results are read from the error value, from the captured
 * messages and from the state behind the player: use counts, the synth's packet and the voices. A
 * change of status needs stepping, as each step runs one pass of the objects and renders one
 * block.
 */
#include <gtest/gtest.h>

#include "middleware/audio/kelau_modac.h"
#include "tests/middleware/kelau_test_env.h"

namespace {

using kelautest::Complex;
using kelautest::Cue;
using kelautest::Lpcm;
using kelautest::Prim;
using kelautest::Sine;

class PlayerTest : public kelautest::AuTest {
protected:
    // Cues 1 "short" (a primitive of volume 0.8 and pitch -50) and 2 "other".
    csbtest::Sheet rows(size_t samples = 2400)
    {
        csbtest::Sheet s;
        s.elements = {Lpcm("tone", Sine(samples, 1000.0, 8000.0))};
        csbtest::Synth p = Prim("short", "tone", 800);
        p.pitch = -50;
        p.cutoff16 = 200;
        p.cutoff17 = 8000;
        s.synths = {p, Prim("other", "tone")};
        s.cues = {Cue("short", 1, "short"), Cue("other", 2, "other")};
        return s;
    }
    KelAuPlayer* newPlayer()
    {
        KelError e;
        KelAuPlayer* p = KelAuPlayer::Create(obj, e);
        // A fatal ASSERT needs a function returning void, so a failure is only recorded here and
        // the caller still gets the null pointer.
        EXPECT_NE(p, nullptr);
        return p;
    }
};

TEST_F(PlayerTest, SynthWithoutSoundGivesNoCue)
{
    csbtest::Sheet s = rows();
    s.synths[0].noSound = true;
    KelAuCueSheetLoc* sh = sheet(s);
    KelError e;
    EXPECT_EQ(KelAuCue::Create(r.heap.get(), sh, "short", e), nullptr);
    EXPECT_EQ(errors.countText("W08042101A:This synthesizer 'short' has no sound."), 1u);
    // The rows hold ids 1 and 2, so 77 has no match. The error value checked below is the one this
    // call leaves.
    EXPECT_EQ(KelAuCue::CreateById(r.heap.get(), sh, 77, e), nullptr);
    EXPECT_EQ(errors.countText("E08050902A:Not exist cue id '77'"), 1u);
    EXPECT_EQ(e, -1);
}

// Follows one cue's use count: 1 for the caller who created it, plus 1 for each player it is set
// on. Destroying it while players hold it is not refused: it warns and takes the cue away from
// them.
TEST_F(PlayerTest, CallersCueIsCountedByEachPlayerAndReleasedFromAllWhenDestroyed)
{
    KelAuCueSheetLoc* sh = sheet(rows());
    KelError e;
    KelAuCueLoc* cue = static_cast<KelAuCueLoc*>(KelAuCue::Create(r.heap.get(), sh, "short", e));
    ASSERT_NE(cue, nullptr);
    // The one use is the cue just created. It must be given back when the cue is destroyed, or the
    // sheet would still count as used.
    EXPECT_EQ(sh->GetUseCount(), 1);
    player->SetCue(cue, e);
    EXPECT_EQ(cue->GetUseCount(), 2);
    player->ReleaseCue(e);
    EXPECT_EQ(cue->GetUseCount(), 1) << "the caller's count keeps it alive";
    EXPECT_NE(cue->GetSynth(), nullptr);

    KelAuPlayer* second = newPlayer();
    player->SetCue(cue, e);
    second->SetCue(cue, e);
    EXPECT_EQ(cue->GetUseCount(), 3);
    cue->Destroy(e);
    EXPECT_EQ(errors.count("W08050801A:This cue is still used."), 1u);
    player->GetCueName(e);
    EXPECT_EQ(e, -1);
    second->GetCueId(e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E06060806:Cue is not set."), 1u);
    EXPECT_EQ(sh->GetUseCount(), 0);
    EXPECT_EQ(KelAuCueLoc::GetFirstListed(), nullptr);
}

TEST_F(PlayerTest, UnsettingTheSheetLeavesCallersCueWithoutSynthOrSheet)
{
    KelAuCueSheetLoc* sh = sheet(rows(), false);
    KelError e;
    KelAuCueLoc* cue = static_cast<KelAuCueLoc*>(KelAuCue::Create(r.heap.get(), sh, "short", e));
    ASSERT_NE(cue, nullptr);
    player->SetCue(cue, e);
    sh->UnsetCueSheetBinaryFile(e);
    EXPECT_EQ(errors.count("W08051202A:This cue sheet binary is still used."), 1u);
    // The caller still owns the cue object, so it outlives the sheet's data. Its links are
    // cleared, and it stays readable until Destroy.
    EXPECT_EQ(cue->GetSynth(), nullptr);
    EXPECT_EQ(cue->GetCueSheet(), nullptr);
    EXPECT_EQ(loc()->GetCue(), nullptr) << "the player let go of it";
    // A cue that has lost its synth is refused with the message for a null cue.
    player->SetCue(cue, e);
    EXPECT_EQ(errors.count("E08051203A:Cue is NULL."), 1u);
    cue->Destroy(e);
    EXPECT_EQ(e, 0);
}

TEST_F(PlayerTest, CueIdsAreSearchedNewestSheetFirst)
{
    // Both sheets carry ids 1 and 2 and differ only in the name of b's first cue, so the name
    // shows which sheet answered.
    csbtest::Sheet a = rows(), b = rows();
    b.cues[0].name = "fromB";
    sheet(a);
    KelAuCueSheetLoc* sb = sheet(b);
    KelError e;
    player->SetCueById(1, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(loc()->GetCueSheet(), sb);
    EXPECT_STREQ(player->GetCueName(e), "fromB");

    player->SetCueById(99, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.countText("E06051102:Not exist cue ID:'99'"), 1u);
    // A null sheet gives -2, while the unknown id above gave -1.
    player->SetCueById(1, nullptr, e);
    EXPECT_EQ(e, -2);
    player->SetCueByIndex(5, e);
    EXPECT_EQ(errors.countText("E06060801:Not exist cue Index:'5'"), 1u);
}

TEST_F(PlayerTest, SecondCueOfTheSameSynthKeepsTheFirstCue)
{
    csbtest::Sheet s = rows();
    s.cues.push_back(Cue("again", 3, "short"));
    sheet(s);
    KelError e;
    player->SetCueById(1, e);
    KelAuCueLoc* first = loc()->GetCue();
    uint32_t control = loc()->GetVoiceControlId();
    // Cue 3 exists, but the current cue already uses its synth and therefore stays: id, name and
    // control id still read as those of cue 1. Code that compares ids after setting a cue must
    // expect this.
    player->SetCueById(3, e);
    EXPECT_EQ(loc()->GetCue(), first);
    EXPECT_EQ(player->GetCueId(e), 1u);
    EXPECT_STREQ(player->GetCueName(e), "short");
    EXPECT_EQ(loc()->GetVoiceControlId(), control);
    player->SetCueById(2, e);
    EXPECT_NE(loc()->GetVoiceControlId(), control) << "a new cue takes a new control id";
}

TEST_F(PlayerTest, PlayWithoutCueFailsAndUpdateOnlyWarns)
{
    KelError e;
    player->Play(e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E06060803:Cue is not set."), 1u);
    // Unlike Play, this leaves the error value at 0, so only the warning tells the caller that no
    // cue is set.
    player->Update(e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(errors.count("W06060804:Cue is not set."), 1u);
    EXPECT_EQ(loc()->GetStatus(), KelAuPlayer::STATUS_STOP);
    player->ResetCueParameters(e);
    EXPECT_EQ(errors.count("E08042100:A cue is not set at this player."), 1u);
}

TEST_F(PlayerTest, SettingsApplyAroundTheSynthsValues)
{
    sheet(rows());
    KelError e;
    player->SetCueById(1, e);
    player->SetVolume(0.5f, e);
    player->SetPitch(100.0f, e);
    // Zero for both cutoffs asks for an open filter, so the packet gets 0 for the low cutoff and 1
    // for the high one.
    player->SetFilterCutoffFrequency(0.0f, 0.0f, e);
    player->Play(e);
    const KelAuVoiceParameterPacket& p = synth()->GetPacket();
    // Volumes multiply and pitches add: 0.5 * 0.8 = 0.4 and 100 - 50 = 50.
    EXPECT_NEAR(p.volume.offset, 0.4f, 1e-6f);
    EXPECT_NEAR(p.pitch.offset, 50.0f, 1e-4f);
    EXPECT_NEAR(p.filterLowHigh.pair[0][0], 0.0f, 1e-6f) << "low cutoff open";
    EXPECT_NEAR(p.filterLowHigh.pair[1][0], 1.0f, 1e-6f) << "high cutoff open";

    // The reset returns the player to volume 1 and pitch 0, and the Update carries that to the
    // packet, leaving the synth's 0.8 and -50.
    player->ResetParameters(e);
    player->Update(e);
    EXPECT_NEAR(synth()->GetPacket().volume.offset, 0.8f, 1e-6f);
    EXPECT_NEAR(synth()->GetPacket().pitch.offset, -50.0f, 1e-4f);
    EXPECT_GT(synth()->GetPacket().filterLowHigh.pair[0][0], 0.1f) << "the synth's own cutoffs again";

    player->SetDrySendLevel(9, 1.0f, e);
    EXPECT_EQ(e, -2) << "outputs past 7 are refused";
    // The refused index is not clamped to the last output, which would have put 1.0 here.
    EXPECT_EQ(loc()->GetUserPacket().drySendOffset[7], 0.0f);
}

TEST_F(PlayerTest, StopMovesTheStatusOnlyAsTheVoicesAllow)
{
    sheet(rows());
    KelError e;
    player->Stop(e);
    EXPECT_EQ(loc()->GetStatus(), KelAuPlayer::STATUS_STOP) << "stop before play";
    player->SetCueById(1, e);
    EXPECT_EQ(player->GetNumPlayedSamples(e), 0u) << "before a play";
    player->Play(e);
    EXPECT_EQ(loc()->GetStatus(), KelAuPlayer::STATUS_PREPARING);
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAYING));
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAY_END));
    EXPECT_EQ(player->GetNumPlayedSamples(e), 2400u) << "the cue's total once it ended";

    KelAuPlayer* other = newPlayer();
    other->SetCueById(2, e);
    other->Play(e);
    ASSERT_TRUE(stepUntil(other, KelAuPlayer::STATUS_PLAYING));
    player->Stop(e);
    EXPECT_EQ(loc()->GetStatus(), KelAuPlayer::STATUS_STOP);
    EXPECT_EQ(vm()->GetHead()->GetStatus(), KelAuVoice::Status::Playing) << "another player's voice untouched";

    // Even an immediate stop passes through Stopping, and the player reports STOP after further
    // steps. Its sample count then reads 0, unlike the total kept after a natural end.
    other->Stop(KelAuPlayer::STOP_MODE_IMMEDIATE, e);
    EXPECT_EQ(vm()->GetHead()->GetStatus(), KelAuVoice::Status::Stopping);
    ASSERT_TRUE(stepUntil(other, KelAuPlayer::STATUS_STOP));
    EXPECT_EQ(other->GetNumPlayedSamples(e), 0u);
}

// Builds a modac with one graph of type 1, whose result goes to the packet's pitch. The points are
// in ten-thousandths, so a control value x gives 0.2 + 0.8 * x, for example 0.6 at 0.5.
csbtest::Modac Ramp(const std::string& control, const std::string& pattern, uint8_t range = 0)
{
    csbtest::Graph g;
    g.type = 1;
    g.points = {{0, 2000}, {10000, 10000}};
    csbtest::Modac m;
    m.control = control;
    m.pattern = pattern;
    m.graphs = {g};
    m.range = range;
    return m;
}

TEST_F(PlayerTest, PlayerControlsFollowItsAttachedModacs)
{
    csbtest::Sheet s = rows();
    s.modacs = {Ramp("speed", "ramp", 255)};
    sheet(s);
    KelError e;
    ASSERT_EQ(KelAu::SetRandomCallback(&kelautest::FixedRandom, 100, e), 1);
    kelautest::FixedDraw() = 100;
    EXPECT_EQ(player->AttachModac("ramp", 8, e), -1);
    EXPECT_EQ(errors.count("E06092500:Specified slot_no is too big."), 1u);
    EXPECT_EQ(player->AttachModac("nothing", 0, e), -1);
    EXPECT_EQ(errors.countText("E06092502:Not exist AISC 'nothing'"), 1u);
    player->SetModac("speed", 0.5f, e);
    EXPECT_EQ(errors.countText("W06030303A:Not have 'speed' MODAC Control\n"), 1u);
    ASSERT_EQ(player->AttachModac("ramp", 2, e), 0);

    // A buffer of the test's own lets the pointer comparison show that the control does not keep
    // the caller's string, which may be gone after the call.
    std::string name = "speed";
    player->SetModac(name.c_str(), 0.5f, e);
    KelAuModacControl* c = loc()->GetModacControl("speed");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->GetControlName(), name.c_str()) << "names point into the cue sheet";
    EXPECT_EQ(c->GetPlayerReferenceCounter(), 1u);

    player->SetModacRandomRange("speed", -0.75f, 1.0f, e);
    player->SetCueById(2, e);
    player->Play(e);
    EXPECT_NEAR(synth()->GetPacket().pitch.offset, 0.8f, 1e-6f) << "0.75 drawn at the top of 0.25 around 0.5";
    kelautest::FixedDraw() = 0;
    player->Update(e);
    EXPECT_NEAR(synth()->GetPacket().pitch.offset, 0.4f, 1e-6f) << "a value set before the update is drawn once";
    // Back to the top draw: if the next update drew again, the pitch would return to 0.8.
    kelautest::FixedDraw() = 100;
    player->Update(e);
    EXPECT_NEAR(synth()->GetPacket().pitch.offset, 0.4f, 1e-6f) << "later updates keep the drawn value";

    // The query uses the control value 0.5 as set, not the drawn 0.25, which would give 0.4.
    EXPECT_NEAR(player->GetModacValue("speed", 1, e), 0.6f, 1e-6f) << "at the control value";
    EXPECT_EQ(player->GetModacValue("none", 1, e), 0.0f);
    EXPECT_EQ(errors.countText("W08042201:Not have 'none' MODAC Control\n"), 1u);

    EXPECT_EQ(player->DetachModac(8, e), -1);
    EXPECT_EQ(errors.count("E06092800:Specified slot_no is too big."), 1u);
    EXPECT_EQ(player->DetachModac(2, e), 0);
    EXPECT_EQ(loc()->GetModacControl("speed"), nullptr) << "unused control is dropped";
}

TEST_F(PlayerTest, ControlOfTheCuesModacsLivesWhileTheCueIsSet)
{
    csbtest::Sheet s = rows();
    s.modacs = {Ramp("speed", "ramp")};
    s.synths[1].modac = "speed:ramp\n";
    sheet(s);
    KelError e;
    player->SetCueById(2, e);
    player->SetModac("speed", 1.0f, e);
    KelAuModacControl* c = loc()->GetModacControl("speed");
    ASSERT_NE(c, nullptr);
    // This control exists because the cue's synth names it, not through an attachment by the
    // player, so releasing the cue removes it without DetachModac.
    EXPECT_EQ(c->GetSynthReferenceFlag(), 1u);
    player->Play(e);
    EXPECT_NEAR(synth()->GetPacket().pitch.offset, 1.0f, 1e-6f);
    player->ReleaseCue(e);
    EXPECT_EQ(loc()->GetModacControl("speed"), nullptr);
}

}  // namespace
