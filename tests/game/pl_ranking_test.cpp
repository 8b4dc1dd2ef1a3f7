// The per-player ranking screen and its name entry over bank 158 from the
// bank builder, made as the creator would (two records, subtitle row and
// column, bank 158 loaded) under a task root with the player, subtitle and
// gun managers, run frame by frame at scale 1 with the guns of the simulated
// cabinet read by the gun manager each frame: the ten states with and
// without a ranked player, the music fades, an absent player, the stage and
// overall ranks with their count-up and subtitle; the name entry's timer
// and warnings, the smoothed cursor and its shot hold, hover, the buttons'
// rectangles from their sprites' third draw records, the character,
// erase, empty and end buttons, refused names and time-out, and the
// registration in the one-player table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "game/hud/subtitle_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/screens/pl_ranking.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/mode_screen_fixture.h"

namespace {

struct Fade {
    int port;
    unsigned frames;
    float target;
    int stop;
    bool operator==(const Fade&) const = default;
};
std::vector<Fade> g_fades;
std::vector<int> g_sounds;
std::vector<int> g_warnings;
std::vector<int> g_slotStops;
std::vector<std::pair<int, int>> g_streams;
std::vector<int> g_streamStops;

constexpr int32_t kOverallIntroEnd = 100;

// Button i's third cell, the one its rectangle comes from: a grid of ten
// columns of 40 x 30 boxes on the 640 x 480 screen. The first two cells lie
// elsewhere, so a rectangle taken from them would not match.
struct Box {
    float left, top, right, bottom;
    float cx() const { return (left + right) * 0.5f; }
    float cy() const { return (top + bottom) * 0.5f; }
};
Box buttonBox(int i)
{
    const float x = 30.0f + 60.0f * float(i % 10), y = 250.0f + 60.0f * float(i / 10);
    return {x, y, x + 40.0f, y + 30.0f};
}
cstest::Scene buttonScene(int i, int picture, int banks)
{
    const Box b = buttonBox(i);
    return bankbuild::cellScene({{b.left, 20.0f, 10, 10, uint16_t(picture)},
                                 {b.left + 5.0f, 40.0f, 12, 12, uint16_t(picture)},
                                 {b.left, b.top, 40, 30, uint16_t(picture)}},
                                std::vector<int32_t>(size_t(banks), 20), banks);
}

class PlRankingTest : public screentest::ModeScreenTest {
protected:
    void SetUp() override
    {
        // The simulated cabinet first: the gun manager reads its guns.
        cabinet_.Start();
        if (HasFatalFailure())
            return;
        cabinetStarted_ = true;
        ModeScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        config(0, 0, 1);
        bankbuild::BankBuilder b;
        b.crops(PLRANK_ENTRY_CROPS, {uitest::pictureCrops()});
        b.scene(PLRANK_ENTRY_TEXTURE, bankbuild::placeholderScene());
        const std::vector<int32_t> short_(60, 20);
        for (int e = 0; e < 56; e++)
            b.scene(e, uitest::spriteScene(e % 40, short_));
        // The overall-rank sprites and the cursors play long intros.
        for (int e : {51, 52, 53, 2, 3})
            b.scene(e, uitest::spriteScene(e % 40, std::vector<int32_t>(60, kOverallIntroEnd)));
        for (int i = 0; i < GNAME_BUTTONS; i++)
            b.scene(g_iNameEntry_SprData[i], buttonScene(i, g_iNameEntry_SprData[i] % 40, 60));
        write(PLRANK_BANK, b);
        load(PLRANK_BANK);

        players_ = new_PlayerMgr(root_);
        subtitles_ = new_SubTitleMgr(root_);
        gunRoot_ = new MlTask(&idle_);
        new_GunMgr(gunRoot_);
        for (CPlayer* pl : players_->players)
            pl->state = PLSTATE_PLAY;
        g_fades.clear();
        g_sounds.clear();
        g_warnings.clear();
        g_slotStops.clear();
        g_streams.clear();
        g_streamStops.clear();
        PlRanking_SetFadeHook([](int port, unsigned frames, float target, int stop, int) {
            g_fades.push_back({port, frames, target, stop});
        });
        g_NameEntrySeStop = [](int slot) { g_slotStops.push_back(slot); };
        ScreenLinks& links = ScreenLinksGet();
        links.sePlay = [](int id, float) { g_sounds.push_back(id); };
        links.seStart = [](int slot, int id, float) { g_warnings.push_back(slot * 1000 + id); };
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
        links.streamStop = [](int ch) { g_streamStops.push_back(ch); };
    }
    void TearDown() override
    {
        if (!cabinetStarted_)
            return;
        PlRanking_SetFadeHook(nullptr);
        g_NameEntrySeStop = nullptr;
        ModeScreenTest::TearDown();
        cabinet_.Stop();
    }

    static TPLRANKPLAYERINFO record(int position, int overall = 3, int score = 123456)
    {
        TPLRANKPLAYERINFO r{};
        r.valid = 1;
        r.position = position;
        r.accuracy = 70.0f;
        r.accuracyGrade = 1;
        r.chainHits[0] = 4;
        r.hitQualityGrade = 2;
        r.score = score;
        r.scoreGrade = 0;
        r.overallRank = overall;
        return r;
    }
    CPlRankingScreen* make(const TPLRANKPLAYERINFO& a, const TPLRANKPLAYERINFO& b, int row = 1, int column = 3)
    {
        const TPLRANKPLAYERINFO info[2] = {a, b};
        screen_ = new CPlRankingScreen(root_, info, row, column);
        return screen_;
    }
    // One frame: the cabinet's exchange and the gun manager's reading, then
    // the screen; a screen that killed itself is forgotten.
    void step()
    {
        readGuns();
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        const bool killed = screen_ && screen_->IsKilled();
        system_.ExecCleanUp();
        if (killed)
            screen_ = nullptr;
    }
    // Frames while the screen lives, recording every state it enters.
    std::vector<int> runStates(int limit)
    {
        std::vector<int> states;
        for (int i = 0; i < limit && screen_; i++) {
            step();
            if (screen_ && (states.empty() || states.back() != screen_->state))
                states.push_back(screen_->state);
        }
        return states;
    }
    CGunMgr::INPUT_SET& gun(int p) { return pGunMgr->input[p]; }
    void readGuns()
    {
        cabinet_.exchange();
        pGunMgr->Main();
    }
    // Gun p of the cabinet aimed at the screen pixel (x, y) of 640 x 480,
    // the trigger and the off-screen sensor as given; the next frame's
    // exchange carries it. The raw readings are found once per pixel.
    void aim(int p, float x, float y, bool trigger = false, bool off = false)
    {
        const auto key = std::make_tuple(p, std::lround(x * 16.0f), std::lround(y * 16.0f));
        auto it = raw_.find(key);
        if (it == raw_.end()) {
            uint16_t rx = 0, ry = 0;
            cabinet_.RawAt(pGunMgr, p, x, y, &rx, &ry);
            it = raw_.emplace(key, std::make_pair(rx, ry)).first;
        }
        cabinet_.Aim(p, it->second.first, it->second.second, trigger, off);
    }
    // Aims player p's gun at button i, holds it for the cursor's eight
    // samples, fires once and releases.
    void shootButton(int p, int i)
    {
        const Box b = buttonBox(i);
        aim(p, b.cx(), b.cy());
        for (int k = 0; k < GNAME_SAMPLES + 1; k++)
            step();
        aim(p, b.cx(), b.cy(), true);
        step();
        aim(p, b.cx(), b.cy());
        step();
    }

    guntest::CabinetGuns cabinet_;
    bool cabinetStarted_ = false;
    std::map<std::tuple<int, long, long>, std::pair<uint16_t, uint16_t>> raw_;

    CPlayerMgr* players_ = nullptr;
    CSubTitleMgr* subtitles_ = nullptr;
    MlTask* gunRoot_ = nullptr;
    CPlRankingScreen* screen_ = nullptr;
};

TEST_F(PlRankingTest, NoRankedPlayerEndsAfterStateSixWithoutNameEntry)
{
    make(record(-1), record(-1));
    const std::vector<int> states = runStates(3000);
    EXPECT_EQ(screen_, nullptr) << "ended";
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g_streams, (std::vector<std::pair<int, int>>{{0, PLRANK_MUSIC}}));
    EXPECT_EQ(g_fades, (std::vector<Fade>{{0, 180, 0.0f, 1}})) << "the music fades once in state 5";
    EXPECT_EQ(g_streamStops, std::vector<int>{0});
}

TEST_F(PlRankingTest, RankedPlayerGoesThroughNameEntryAndKillsItself)
{
    config()->rankings->solo[4] = tagRANKDATA{};
    make(record(4), record(-1));
    std::vector<int> states;
    bool shot = false;
    for (int i = 0; i < 3000 && screen_; i++) {
        step();
        if (!screen_)
            break;
        if (states.empty() || states.back() != screen_->state)
            states.push_back(screen_->state);
        if (!shot && screen_->state == 8 && screen_->nameEntry && screen_->nameEntry->IsReady()) {
            // Player 1 shoots character 2 and the end button with his gun.
            shot = true;
            shootButton(0, 2);
            shootButton(0, GNAME_BUTTON_END);
        }
    }
    EXPECT_EQ(screen_, nullptr) << "ended";
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10}));
    EXPECT_EQ(g_streams, (std::vector<std::pair<int, int>>{{0, PLRANK_MUSIC}, {0, PLRANK_ENTRY_MUSIC}}));
    EXPECT_EQ(g_fades, (std::vector<Fade>{{0, 180, 0.0f, 1}, {0, 10, 1.0f, 0}, {0, 180, 0.0f, 1}}));
    EXPECT_EQ(g_streamStops, std::vector<int>{0});
    const tagRANKDATA& row = pConfigMgr->rankings->solo[4];
    EXPECT_EQ(row.name[0], 2);
    EXPECT_EQ(row.name[1], -1);
    EXPECT_EQ(row.name[3], -999);
    EXPECT_EQ(pConfigMgr->rankingsDirty, 1) << "the name entry's deletion asks for the write";
}

TEST_F(PlRankingTest, AbsentPlayerHasNoPanelMetersOrOverallRankAndEndsAtOnce)
{
    TPLRANKPLAYERINFO off{};
    off.position = -1;
    make(record(-1), off);
    while (screen_ && screen_->state < 5)
        step();
    ASSERT_NE(screen_, nullptr);
    CPlRankingPlayer* absent = screen_->players[1];
    EXPECT_EQ(absent->IsEnd(), 1);
    EXPECT_FALSE(absent->IsReady());
    EXPECT_EQ(absent->meter[0], nullptr);
    EXPECT_EQ(absent->ttlRank, nullptr);
    EXPECT_NE(screen_->players[0]->meter[2], nullptr);
    EXPECT_NE(screen_->players[0]->ttlRank, nullptr);
    EXPECT_EQ(screen_->players[0]->IsEnd(), 0);
}

TEST_F(PlRankingTest, OverallRankCountUpStageRanksDelaysAndSubtitle)
{
    struct Case {
        int overall, ticks;
    };
    for (const Case c : {Case{7, 1}, Case{0, 8}, Case{4, 4}}) {
        SCOPED_TRACE(c.overall);
        CPlayer* pl = players_->players[0];
        for (int s = 0; s < 6; s++)
            pl->grades[s] = 6;
        pl->grades[0] = 1;
        pl->grades[2] = 4;
        make(record(-1, c.overall), TPLRANKPLAYERINFO{});
        while (screen_->state != 5)
            step();
        CPlRankingTtlRank* t = screen_->players[0]->ttlRank;
        ASSERT_NE(t, nullptr);
        // Small layout: stage rank r at bank 15 + 2r; 6 for a stage never played.
        EXPECT_EQ(t->stage[0].GetAnimBankNo(), 17);
        EXPECT_EQ(t->stage[2].GetAnimBankNo(), 23);
        EXPECT_EQ(t->stage[5].GetAnimBankNo(), 27);
        EXPECT_EQ(t->overall[0].GetAnimBankNo(), 17 + 2 * c.overall);
        // The overall-rank sprites wait 48, 148 and 188 frames.
        std::vector<float> starts(3, -1.0f);
        while (screen_->stateTimer < 300.0f) {
            step();
            for (int i = 0; i < 3; i++)
                if (starts[i] < 0.0f && t->overall[i].GetFrame() > 0.0f)
                    starts[i] = t->timer;
        }
        EXPECT_NEAR(starts[0], 49.0f, 1.0f);
        EXPECT_NEAR(starts[1], 149.0f, 1.0f);
        EXPECT_NEAR(starts[2], 189.0f, 1.0f);
        EXPECT_EQ(t->rankSteps, c.ticks);
        // The subtitle after the third sprite's intro: row 1, column 3.
        EXPECT_EQ(subtitles_->textBuf[0].use, 1);
        EXPECT_EQ(subtitles_->textBuf[0].line, playerranking_subtitle_tbl[11]);
        EXPECT_EQ(subtitles_->textBuf[0].line, 61);
        EXPECT_FLOAT_EQ(subtitles_->textBuf[0].time, 160.0f);
        EXPECT_EQ(subtitles_->textBuf[1].use, 0);
        screen_->Kill();
        step();
        screen_ = nullptr;
        g_pJobMgr->Flush();
        load(PLRANK_BANK);
    }
}

TEST_F(PlRankingTest, OverallRankTicksAreSoundsOnePerTenFrames)
{
    make(record(-1, 5), TPLRANKPLAYERINFO{});
    while (screen_->state != 5)
        step();
    CPlRankingTtlRank* t = screen_->players[0]->ttlRank;
    int steps = 0;
    std::vector<float> at;
    while (screen_->stateTimer < 140.0f) {
        step();
        if (t->rankSteps != steps) {
            steps = t->rankSteps;
            at.push_back(t->overall[0].GetFrame());
        }
    }
    EXPECT_EQ(at, (std::vector<float>{10.0f, 20.0f, 30.0f}));
}

// ---- the name entry alone ----

class GenericNameEntryTest : public PlRankingTest {
protected:
    void SetUp() override
    {
        PlRankingTest::SetUp();
        if (HasFatalFailure())
            return;
        info_[0] = record(2);
        info_[1] = record(-1);
        host_ = {info_, &pending_};
        crops_ = CsNewCrops(PLRANK_BANK, PLRANK_ENTRY_CROPS, PLRANK_ENTRY_TEXTURE);
        entry_ = new CNameEntryScreen(root_, crops_, host_);
        config()->rankings->solo[2] = tagRANKDATA{};
    }
    void TearDown() override
    {
        delete entry_;
        entry_ = nullptr;
        delete crops_;
        PlRankingTest::TearDown();
    }
    // One frame of the name entry alone, after the guns' reading.
    void entryFrame()
    {
        readGuns();
        entry_->Main();
        entry_->players[0]->Main();
        entry_->players[1]->Main();
        entry_->MainOut();
    }
    CNameEntryPlayer* p0() { return entry_->players[0]; }

    TPLRANKPLAYERINFO info_[2];
    int32_t pending_ = -1;
    NameEntryHost host_{};
    CCsTextureCrops* crops_ = nullptr;
    CNameEntryScreen* entry_ = nullptr;
};

TEST_F(GenericNameEntryTest, RegistNameWritesTheRowAndIgnoresOutsidePositions)
{
    tagRANKDATA* solo = pConfigMgr->rankings->solo;
    for (int i = 0; i < 10; i++)
        solo[i] = tagRANKDATA{1000 * i, {7, 7, 7, 5}, 1};
    NameEntry_RegistName(9, 1, 2, -1);
    EXPECT_EQ(solo[9].name[0], 1);
    EXPECT_EQ(solo[9].name[1], 2);
    EXPECT_EQ(solo[9].name[2], -1);
    EXPECT_EQ(solo[9].name[3], -999);
    EXPECT_EQ(solo[9].score, 9000) << "score and side untouched";
    EXPECT_EQ(solo[9].player, 1);
    for (int bad : {-1, 10, 100}) {
        NameEntry_RegistName(bad, 3, 3, 3);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(solo[i].name[0], 7) << bad;
    }
}

TEST_F(GenericNameEntryTest, PlayerWithoutPositionStartsFinished)
{
    EXPECT_TRUE(entry_->players[1]->finished);
    EXPECT_FALSE(entry_->players[1]->IsReady());
    EXPECT_FALSE(p0()->finished);
    EXPECT_TRUE(p0()->IsReady());
    // 123456 in seven digits: units first, blank above the sixth.
    EXPECT_FLOAT_EQ(p0()->digit[0].GetFrame(), 6.0f);
    EXPECT_FLOAT_EQ(p0()->digit[5].GetFrame(), 1.0f);
    EXPECT_EQ(p0()->digit[5].GetAnimBankNo(), 5);
    EXPECT_EQ(p0()->digit[6].GetAnimBankNo(), 6);
    EXPECT_EQ(p0()->rank.GetAnimBankNo(), 21 + 4) << "position 2";
}

TEST_F(GenericNameEntryTest, CharactersEraseEmptyAndEndOnATableOfCases)
{
    struct Case {
        const char* what;
        std::vector<int> shots;
        int name[3];
        int cursor;
        int sounds;
        bool finished;
        int row[3];
    };
    const Case cases[] = {
        {"three characters", {1, 2, 3}, {1, 2, 3}, 2, 3, false, {-9, -9, -9}},
        {"a fourth replaces the third", {1, 2, 3, 4}, {1, 2, 4}, 2, 4, false, {-9, -9, -9}},
        {"erase on an empty first position does nothing", {27}, {-1, -1, -1}, 0, 0, false, {-9, -9, -9}},
        {"erase after an empty position takes the one before", {1, 2, 27}, {1, -1, -1}, 1, 3, false, {-9, -9, -9}},
        {"erase the character at the cursor", {1, 2, 3, 27}, {1, 2, -1}, 1, 4, false, {-9, -9, -9}},
        {"empty position", {1, 28, 3}, {1, -1, 3}, 2, 3, false, {-9, -9, -9}},
        {"empty position at the last place does nothing", {1, 2, 28}, {1, 2, -1}, 2, 2, false, {-9, -9, -9}},
        {"end registers the name", {1, 2, 3, 29}, {1, 2, 3}, 2, 3, true, {1, 2, 3}},
        {"a refused name becomes the default", {18, 4, 23, 29}, {0, 0, 0}, 2, 3, true, {0, 0, 0}},
        {"an empty name ends empty", {29}, {-1, -1, -1}, 0, 0, true, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete entry_;
        pConfigMgr->rankings->solo[2] = tagRANKDATA{0, {-9, -9, -9, 0}, 0};
        entry_ = new CNameEntryScreen(root_, crops_, host_);
        g_sounds.clear();
        for (int s : c.shots)
            p0()->OnShotCharacter(s);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(p0()->character[k], c.name[k]) << k;
        EXPECT_EQ(p0()->cursorPos, c.cursor);
        EXPECT_EQ(int(g_sounds.size()), c.sounds);
        EXPECT_EQ(bool(p0()->finished), c.finished);
        const tagRANKDATA& row = pConfigMgr->rankings->solo[2];
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(row.name[k], c.row[k]) << k;
        EXPECT_EQ(row.name[3], c.finished ? -999 : 0);
        if (c.finished) {
            EXPECT_EQ(pending_, 0) << "the end asks the ranking screen for a sound";
        }
        pending_ = -1;
    }
    // Registration happens once: a time-out after the end changes nothing.
    p0()->character[0] = 5;
    p0()->OnTimeOut();
    p0()->RegistName();
    EXPECT_EQ(pConfigMgr->rankings->solo[2].name[0], -1);
    // A hit button is marked for 30 frames.
    EXPECT_EQ(entry_->button[GNAME_BUTTON_END].state, 2);
    EXPECT_FLOAT_EQ(entry_->button[GNAME_BUTTON_END].highlight, 30.0f);
}

TEST_F(GenericNameEntryTest, TimeOutRegistersRefusedAsDefaultAndEmptyAsEmpty)
{
    struct Case {
        std::vector<int> shots;
        int row[3];
    };
    for (const Case& c : {Case{{18, 4, 23}, {0, 0, 0}}, Case{{}, {-1, -1, -1}}, Case{{7}, {7, -1, -1}}}) {
        delete entry_;
        entry_ = new CNameEntryScreen(root_, crops_, host_);
        for (int s : c.shots)
            p0()->OnShotCharacter(s);
        entry_->remaining = 0.001f;
        entry_->timer.SetAnimBankNo(5);  // past its first animation
        entryFrame();
        EXPECT_TRUE(p0()->finished);
        EXPECT_FALSE(p0()->cursorShown);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(pConfigMgr->rankings->solo[2].name[k], c.row[k]) << k;
        EXPECT_EQ(g_slotStops.back(), 0) << "the warning's slot stopped";
    }
}

TEST_F(GenericNameEntryTest, TimerWaitsForItsFirstAnimationWarnsAtTenAndFiveAndIsSilencedEarly)
{
    // The timer's first bank (4) ends at frame 20.
    for (int i = 0; i < 15; i++)
        entryFrame();
    EXPECT_FLOAT_EQ(entry_->remaining, 30.0f);
    while (entry_->timer.GetAnimBankNo() == 4)
        entryFrame();
    entryFrame();
    EXPECT_LT(entry_->remaining, 30.0f);
    while (entry_->remaining >= 10.0f)
        entryFrame();
    EXPECT_EQ(g_warnings, std::vector<int>{0}) << "sound 0 in slot 0 at 10 s";
    while (entry_->remaining >= 5.0f)
        entryFrame();
    EXPECT_EQ(g_warnings, (std::vector<int>{0, 0}));
    EXPECT_NEAR(entry_->timer.GetFrame(), 5000.0f - entry_->remaining * 100.0f, 0.5f);
    // The pair finishes early: the warning is silenced once.
    p0()->OnShotCharacter(GNAME_BUTTON_END);
    entryFrame();
    EXPECT_EQ(entry_->warningCount, -1);
    EXPECT_EQ(g_slotStops, std::vector<int>{0});
    const float left = entry_->remaining;
    entryFrame();
    EXPECT_FLOAT_EQ(entry_->remaining, left) << "the timer stops with the pair finished";
}

TEST_F(GenericNameEntryTest, ButtonRectanglesAreTheCornersOfTheThirdDrawRecord)
{
    for (int i = 0; i < GNAME_BUTTONS; i++) {
        SCOPED_TRACE(i);
        const Box want = buttonBox(i);
        const CNameEntryScreen::Button& b = entry_->button[i];
        EXPECT_FLOAT_EQ(b.left, want.left);
        EXPECT_FLOAT_EQ(b.top, want.top);
        EXPECT_FLOAT_EQ(b.right, want.right);
        EXPECT_FLOAT_EQ(b.bottom, want.bottom);
        EXPECT_EQ(entry_->ButtonAt(want.cx(), want.cy()), i);
    }
    // Strictly inside: the edges belong to no button.
    EXPECT_EQ(entry_->ButtonAt(buttonBox(3).left, buttonBox(3).cy()), -1);
    EXPECT_EQ(entry_->ButtonAt(buttonBox(3).cx(), buttonBox(3).bottom), -1);
    // The first two cells' places are no buttons.
    EXPECT_EQ(entry_->ButtonAt(buttonBox(3).left + 5.0f, 25.0f), -1);
}

TEST_F(GenericNameEntryTest, ShotsOfTheCabinetsGunFillTheNameAndTheEndRegistersIt)
{
    auto shoot = [this](int button) {
        const Box b = buttonBox(button);
        aim(0, b.cx(), b.cy());
        for (int k = 0; k < GNAME_SAMPLES + 1; k++)
            entryFrame();
        aim(0, b.cx(), b.cy(), true);
        entryFrame();
        aim(0, b.cx(), b.cy());
        entryFrame();
    };
    shoot(7);
    shoot(GNAME_BUTTON_SPACE);
    shoot(20);
    shoot(21);  // a fourth replaces the third
    EXPECT_EQ(p0()->character[0], 7);
    EXPECT_EQ(p0()->character[1], -1);
    EXPECT_EQ(p0()->character[2], 21);
    shoot(GNAME_BUTTON_ERASE);
    EXPECT_EQ(p0()->character[2], -1);
    EXPECT_EQ(p0()->cursorPos, 1);
    shoot(GNAME_BUTTON_END);
    EXPECT_TRUE(p0()->finished);
    const tagRANKDATA& row = pConfigMgr->rankings->solo[2];
    EXPECT_EQ(row.name[0], 7);
    EXPECT_EQ(row.name[1], -1);
    EXPECT_EQ(row.name[2], -1);
    EXPECT_EQ(row.name[3], -999);
    // One shot sound per press of the six (a held trigger is no new shot),
    // one more for each of the five buttons that changed the name; the end
    // asks its parent for the sound instead.
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), 0), 6 + 5);
    EXPECT_EQ(pending_, 0);
}

TEST_F(GenericNameEntryTest, CursorIsTheMeanOfEightSamplesResetOffScreenAndHeldAfterAShot)
{
    // Eight readings along a line; the aim is the mean of what the gun
    // manager read.
    float mean = 0.0f;
    for (int i = 0; i < 8; i++) {
        aim(0, 80.0f * float(i), 40.0f);
        entryFrame();
        mean += float(gun(0).x) / 255.0f * 640.0f;
    }
    mean /= 8.0f;
    EXPECT_NEAR(p0()->aimX, mean, 1e-3f);
    EXPECT_NEAR(p0()->aimX, 280.0f, 3.0f);
    EXPECT_EQ(p0()->sampleCount, 8);
    // A ninth sample replaces the first.
    aim(0, 600.0f, 40.0f);
    entryFrame();
    EXPECT_GT(p0()->aimX, mean);
    EXPECT_EQ(p0()->sampleCount, 8);
    // Off screen: the samples start again, the aim keeps its value.
    const float kept = p0()->aimX;
    aim(0, 10.0f, 10.0f, false, true);
    entryFrame();
    EXPECT_TRUE(gun(0).offScreen);
    EXPECT_EQ(p0()->sampleCount, 0);
    EXPECT_FLOAT_EQ(p0()->aimX, kept);
    EXPECT_FALSE(p0()->aimValid);
    const Box one = buttonBox(1);
    aim(0, one.cx(), one.cy());
    entryFrame();
    EXPECT_NEAR(p0()->aimX, one.cx(), 2.0f) << "one sample after the reset";
    EXPECT_TRUE(p0()->aimValid);
    // Hover on button 1 while the aim stays on it.
    for (int i = 0; i < 8; i++)
        entryFrame();
    EXPECT_EQ(entry_->button[1].state, 1);
    EXPECT_EQ(entry_->buttonSprite[1].GetAnimBankNo(), 7);
    // The shot: button 1 becomes the first character and the cursor holds
    // the shot position for 25 frames of the shot animation.
    aim(0, one.cx(), one.cy(), true);
    entryFrame();
    EXPECT_EQ(p0()->character[0], 1);
    EXPECT_EQ(entry_->button[1].state, 2);
    const float shotX = p0()->cursorX;
    aim(0, 500.0f, 300.0f, false);
    int held = 0;
    while (p0()->cursorX == shotX && held < 100) {
        entryFrame();
        held++;
    }
    EXPECT_GE(held, 24);
    EXPECT_LE(held, 27);
    // The hover highlight of a button the aim has left fades.
    const Box five = buttonBox(5);
    aim(0, five.cx(), five.cy());
    for (int i = 0; i < 10; i++)
        entryFrame();
    EXPECT_EQ(entry_->button[5].state, 1);
    aim(0, 620.0f, 460.0f);
    for (int i = 0; i < 10; i++)
        entryFrame();
    EXPECT_EQ(entry_->button[5].state, 0);
    EXPECT_EQ(entry_->buttonSprite[5].GetAnimBankNo(), 6);
}

}  // namespace
