/*
 * Checks the rules an audio object keeps for its attached cue sheets and for the players and
 * voices that use them. The tests attach sheets built by rows(), bring players to the playing
 * state with play(), call the object or the sheet, and then compare the KelError, the messages
 * collected in errors and the state left behind. Where a sheet is detached or released while its
 * cue plays, the call runs inside rendering(). Most results are read straight after the call,
 * before another step, because the effect has to be there when it returns.
 */
#include <gtest/gtest.h>

#include "tests/middleware/kelau_test_env.h"

namespace {

using kelautest::Cue;
using kelautest::Lpcm;
using kelautest::Prim;
using kelautest::Sine;

class ObjTest : public kelautest::AuTest {
protected:
    csbtest::Sheet rows(size_t samples = 48000)
    {
        csbtest::Sheet s;
        s.elements = {Lpcm("tone", Sine(samples, 1000.0, 8000.0))};
        csbtest::Synth p = Prim("tone", "tone");
        // A release of 500 keeps a stopped voice in its release long enough for its status to be
        // seen.
        p.envelope[4] = 500;
        s.synths = {p};
        s.cues = {Cue("tone", 1, "tone")};
        return s;
    }
    // Needs an attached sheet with cue 1, and returns with the player's status at playing.
    void play(KelAuPlayer* p)
    {
        KelError e;
        p->SetCueById(1, e);
        ASSERT_EQ(e, 0);
        p->Play(e);
        ASSERT_EQ(e, 0);
        ASSERT_TRUE(stepUntil(p, KelAuPlayer::STATUS_PLAYING));
    }
};

TEST_F(ObjTest, AttachRefusesTheSeventeenthSheetAndASheetTwice)
{
    std::vector<KelAuCueSheetLoc*> all;
    for (int i = 0; i < 16; i++)
        all.push_back(sheet(rows(16)));
    KelError e;
    EXPECT_EQ(obj->GetNumberOfCueSheets(e), 16);
    // The false makes the sheet without attaching it, so the call below is the one refused.
    KelAuCueSheetLoc* extra = sheet(rows(16), false);
    obj->AttachCueSheet(extra, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.countText(
                  "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=16) are already attached."),
              1u);
    // Detaching one sheet frees a place, so the next refusal can only come from all[5] being
    // attached already.
    obj->DetachCueSheet(all[3], e);
    ASSERT_EQ(e, 0);
    obj->AttachCueSheet(all[5], e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached."), 1u);
    EXPECT_EQ(obj->GetNumberOfCueSheets(e), 15);
    EXPECT_EQ(obj->GetCueSheet(0, e), all[15]);
    // The newest sheet comes first, so index i held all[15 - i]: all[3] was at 12 and all[2] at
    // 13. Removing all[3] moves all[2] down to 12.
    EXPECT_EQ(obj->GetCueSheet(12, e), all[2]) << "later entries moved forward";
}

TEST_F(ObjTest, SheetsAreListedNewestFirst)
{
    KelAuCueSheetLoc* a = sheet(rows(16));
    KelAuCueSheetLoc* b = sheet(rows(16));
    KelError e;
    EXPECT_EQ(obj->GetCueSheet(0, e), b);
    EXPECT_EQ(obj->GetCueSheet(1, e), a);
    // Two sheets take indexes 0 and 1, so 2 is the first one out of range: it gives a null pointer
    // and an error.
    EXPECT_EQ(obj->GetCueSheet(2, e), nullptr);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.countText("E06060602:Can't find Cue Sheet.(Index:2)"), 1u);
    KelAuCueSheetLoc* loose = sheet(rows(16), false);
    obj->DetachCueSheet(loose, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E06031004:Can't Detach Cue Sheet."), 1u);
    obj->DetachAllCueSheet(e);
    EXPECT_EQ(obj->GetNumberOfCueSheets(e), 0);
}

TEST_F(ObjTest, DetachingAPlayingSheetStopsItsPlayersAtOnce)
{
    sheet(rows());
    KelAuPlayer* second = KelAuPlayer::Create(obj, kelErr::ErrorContainer);
    play(player);
    play(second);
    KelAuCueSheet* s = obj->GetCueSheet(0, kelErr::ErrorContainer);
    KelError e;
    rendering([&] { obj->DetachCueSheet(s, e); });
    EXPECT_EQ(e, 0);
    // The warning comes once for each player on the sheet, hence two.
    EXPECT_EQ(errors.count("W20071130:CueSheet has been detached though KelAuPlayer is still using it."), 2u);
    for (KelAuPlayer* p : {player, second}) {
        EXPECT_EQ(loc(p)->GetStatus(), KelAuPlayer::STATUS_STOP);
        EXPECT_EQ(loc(p)->GetCue(), nullptr);
    }
    EXPECT_EQ(obj->GetNumberOfVoices(e), 0u);
    // The detach has cleared the player's cue, so Play reports that none is set.
    player->Play(e);
    EXPECT_EQ(errors.count("E06060803:Cue is not set."), 1u);
}

TEST_F(ObjTest, DestroyingAnAttachedSheetDetachesItFirst)
{
    KelAuCueSheetLoc* s = sheet(rows());
    play(player);
    // The test destroys the sheet itself, so the fixture's list must not keep a pointer to it.
    sheets.clear();
    KelError e;
    rendering([&] { s->Destroy(e); });
    EXPECT_EQ(e, 0);
    EXPECT_EQ(obj->GetNumberOfCueSheets(e), 0);
    EXPECT_EQ(loc()->GetStatus(), KelAuPlayer::STATUS_STOP);
    EXPECT_EQ(loc()->GetCue(), nullptr);
    EXPECT_EQ(obj->GetNumberOfVoices(e), 0u);
    player->SetCueById(1, e);
    EXPECT_EQ(e, -1) << "no sheet left to search";
}

// Unloading a copied sheet or unsetting an adopted one while its cue plays
// stops the voices first: none is left reading the released sheet, and the
// output falls silent.
TEST_F(ObjTest, ReleasingAPlayingSheetStopsItsVoices)
{
    const struct {
        const char* name;
        bool copy;
        const char* warning;
    } cases[] = {
        {"unload a copy", true, "W08051201A:This cue sheet binary is still used."},
        {"unset an image", false, "W08051202A:This cue sheet binary is still used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases count their own warning, so messages from the case before must not remain.
        errors.clear();
        KelError e;
        KelAuCueSheetLoc* s;
        if (c.copy) {
            // The image ends with this block, before the cue is played, so the sheet has to play
            // from its own copy.
            std::vector<uint8_t> image = csbtest::Build(rows());
            s = KelAuCueSheetLoc::CreateLoc(r.heap.get(), e);
            ASSERT_NE(s, nullptr);
            sheets.push_back(s);
            s->LoadCueSheetBinaryFileFromMemory(image.data(), (uint32_t)image.size(), e);
            ASSERT_EQ(e, 0);
            obj->AttachCueSheet(s, e);
            ASSERT_EQ(e, 0);
        } else {
            s = sheet(rows());
        }
        play(player);
        // Without a voice running here, the count of zero after the release would prove nothing.
        ASSERT_GT(obj->GetNumberOfVoices(e), 0u);
        rendering([&] {
            if (c.copy)
                s->UnloadCueSheetBinaryFile(e);
            else
                s->UnsetCueSheetBinaryFile(e);
        });
        EXPECT_EQ(e, 0);
        EXPECT_EQ(errors.count(c.warning), 1u);
        EXPECT_EQ(obj->GetNumberOfVoices(e), 0u) << "no voice reads the released sheet";
        EXPECT_EQ(loc()->GetCue(), nullptr);
        // Two steps let sound already under way run out before the silence is measured.
        step(2);
        size_t from = out.line[0].size();
        step(8);
        EXPECT_EQ(out.CountAbove(0, from, out.line[0].size()), 0u) << "silent after the release";
        EXPECT_NE(loc()->GetStatus(), KelAuPlayer::STATUS_PLAYING);
        // The next case attaches its own sheet with cue 1, so this one must not stay in the list.
        rendering([&] { obj->DetachCueSheet(s, e); });
    }
}

TEST_F(ObjTest, PlaybackStatusFollowsThePlayers)
{
    // 2400 samples are short enough for both players to reach their play end by themselves.
    sheet(rows(2400));
    KelError e;
    EXPECT_EQ(obj->GetPlaybackStatus(e), 0);
    obj->PlayById(1, e);
    ASSERT_EQ(e, 0);
    KelAuPlayer* def = static_cast<KelAuObjLoc*>(obj)->GetDefaultPlayer();
    // The status is already 1 before any step has run.
    EXPECT_EQ(obj->GetPlaybackStatus(e), 1);
    play(player);
    ASSERT_TRUE(stepUntil(def, KelAuPlayer::STATUS_PLAY_END));
    ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_PLAY_END));
    EXPECT_EQ(obj->GetPlaybackStatus(e), 0) << "every player at play end";
    obj->PlayById(42, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.countText("E06051102:Not exist cue ID:'42'"), 1u);
}

TEST_F(ObjTest, StopModesOtherThanImmediateRelease)
{
    sheet(rows());
    // Only mode 1 stops the voice directly; 7 stands for any other value and must be treated like
    // 0.
    const struct {
        int mode;
        KelAuVoice::Status voice;
    } cases[] = {{7, KelAuVoice::Status::Releasing}, {0, KelAuVoice::Status::Releasing},
                 {1, KelAuVoice::Status::Stopping}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        play(player);
        KelError e;
        obj->Stop((KelAuObj::StopMode)c.mode, e);
        EXPECT_EQ(vm()->GetHead()->GetStatus(), c.voice);
        // A release of 24000 samples takes about 188 steps of 128, well within the limit. Waiting
        // for the stop also leaves the player ready for the next case.
        ASSERT_TRUE(stepUntil(player, KelAuPlayer::STATUS_STOP, 2000));
    }
}

TEST_F(ObjTest, ExecuteMainServesEveryObjectNewestFirst)
{
    KelError e;
    KelAuObj* second = KelAuObj::Create(r.heap.get(), r.renderer, "Object001", e);
    ASSERT_NE(second, nullptr);
    objects.push_back(second);
    EXPECT_EQ(KelAuObjLoc::GetFirstObject(), second);
    EXPECT_EQ(KelAuObjLoc::GetFirstObject()->next, static_cast<KelAuObjLoc*>(obj));
    uint64_t a = obj->GetTimerManager()->GetExecutionCount(), b = second->GetTimerManager()->GetExecutionCount();
    KelAuObj::ExecuteMain(e);
    // One call has to advance both counters by exactly one, so no object is skipped or served
    // twice.
    EXPECT_EQ(obj->GetTimerManager()->GetExecutionCount(), a + 1);
    EXPECT_EQ(second->GetTimerManager()->GetExecutionCount(), b + 1);

    KelAu_SetStrictVoiceLimit(1);
    EXPECT_EQ(obj->GetVoiceManager()->GetStrictVoiceLimit(), 1);
    EXPECT_EQ(second->GetVoiceManager()->GetStrictVoiceLimit(), 1);
    // The limit is set for all objects through a free function, so it is put back to 0 at the end.
    KelAu_SetStrictVoiceLimit(0);
}

TEST_F(ObjTest, PauseReachesEveryPlayer)
{
    sheet(rows());
    play(player);
    KelError e;
    obj->Pause(1, e);
    EXPECT_EQ(player->IsPaused(e), 1);
    // The pause gets four steps to take effect before the silent stretch begins.
    step(4);
    size_t before = out.line[0].size();
    step(8);
    EXPECT_EQ(out.CountAbove(0, before, out.line[0].size()), 0u) << "silent while paused";
    obj->Pause(0, e);
    step(8);
    // A step renders 128 samples, so the window opens after the eight silent steps and holds just
    // what followed the resume.
    EXPECT_GT(out.CountAbove(0, before + 8 * 128, out.line[0].size()), 0u);
}

}  // namespace
