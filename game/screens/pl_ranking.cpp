/*
 * Runs the per-player ranking screen as a state machine, from waiting for its data bank to ending
 * its own task. Main compares the state's timer with fixed limits and requests a next state; the
 * following Pre leaves the old state and enters the new one. Entering and leaving send numbered
 * messages to the two player tasks, which create and fade their meters and overall rank. Sound
 * requests share one pendingSound, which MainOut plays and clears, so several in one frame give
 * one sound. After state 5 a ranked player leads through 7 to 10 with the name entry, otherwise
 * state 6 ends the screen.
 */
#include "game/screens/pl_ranking.h"

#include <algorithm>

#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "toolkit/sound/ar_kdx_port.h"

// Two rows of eight subtitle numbers laid end to end, indexed by SubtitleLine; the second row
// starts at 58.
const int32_t playerranking_subtitle_tbl[PLRANK_SUBTITLE_NUM] = {50, 51, 52, 53, 41, 42, 56, 57,
                                                                 58, 59, 60, 61, 62, 63, 64, 65};
const int32_t playerranking_subtitle_voice[PLRANK_SUBTITLE_NUM] = {};

namespace {

PlRankingFadeFunc s_fade = nullptr;

void _fade(int port, unsigned frames, float target, int stopAtEnd)
{
    // A set hook replaces the library call and receives the same arguments.
    if (s_fade)
        s_fade(port, frames, target, stopAtEnd, -1);
    else
        ArKdxAutoFadeStart(port, frames, target, stopAtEnd, -1);
}

// Bank, queued bank (-1 none) at frame 0, loop off.
void _play(CCsPlayer* sprite, int bank, int queued)
{
    sprite->SetAnimBankNo(bank);
    sprite->nextAnimBank = queued;
    sprite->SetFrame(0.0f);
    sprite->SetLoop(false);
}

// Asked anew at each call, unlike the name entry, which keeps the answer from its construction.
bool _large() { return Screen_LargeLayout(Screen_AspectClass()); }

const ScoreMeterLayout kPlRankMeterLayout = {
    PLRANK_BANK,
    40, 41, 8, 50, 49,
    {0, 2},
    {0, 4}, {1, 5}, {2, 6},
    {0, 13},
    {0, 3}, {1, 4},
    {0, 2},
    0.0f,
    10.0f,
    46.0f,
};

}  // namespace

void PlRanking_SetFadeHook(PlRankingFadeFunc func) { s_fade = func; }

// ---- meters ----

CPlRankingMeter::CPlRankingMeter(CPlRankingScreen* screen_, CCsTextureCrops* crops_, int player_, int kind_)
    : CScoreMeter(screen_, crops_, player_, kind_, &screen_->pendingSound, kPlRankMeterLayout), screen(screen_)
{
    Init();
}

void CPlRankingMeter::Init()
{
    // Each meter is given the whole record; the kind passed to the base constructor is what sets
    // the three apart.
    const TPLRANKPLAYERINFO& info = screen->info[player & 1];
    SetupFrom(info.accuracy, info.accuracyGrade, info.chainHits, info.hitQualityGrade, float(info.score),
              info.scoreGrade);
}

void CPlRankingMeter::FadeOut()
{
    if (!IsReady())
        return;
    const int l = large ? 0 : 1;
    // Each pair holds the large layout's bank first and the small one's second.
    const int barBank[2] = {1, 3}, letterBank[2] = {12, 25}, frameBank[2] = {2, 5}, digitBank[2] = {3, 7};
    _play(&bar, barBank[l], -1);
    _play(&letter, letterBank[l], -1);
    _play(&headFrame, frameBank[l], -1);
    for (CCsPlayer& b : headBar)
        _play(&b, barBank[l], -1);
    for (CCsPlayer& d : digit)
        _play(&d, digitBank[l], -1);
    // Set even though the closing banks have just begun, so it marks the start of the fade and not
    // its end.
    faded = 1;
}

// ---- overall rank ----

CPlRankingTtlRank::CPlRankingTtlRank(CPlRankingScreen* screen_, CCsTextureCrops* crops_, int player_)
    : MlTask(screen_), screen(screen_), timer(0.0f), startDelay(0.0f), player(player_), stageSoundDone(0),
      secondSoundDone(0), thirdSoundDone(0), rankSteps(0), overallRank(0), crops(crops_), stageScene{},
      overallScene{}
{
    Init();
}

CPlRankingTtlRank::~CPlRankingTtlRank()
{
    for (int i = 0; i < PLRANK_STAGES; i++)
        Screen_FreeScene(&stage[i], &stageScene[i]);
    for (int i = 0; i < 3; i++)
        Screen_FreeScene(&overall[i], &overallScene[i]);
}

void CPlRankingTtlRank::Init()
{
    const bool large = _large();
    CPlayer* pl = pPlayerMgr ? pPlayerMgr->players[player & 1] : nullptr;
    for (int i = 0; i < PLRANK_STAGES; i++) {
        stageScene[i] = CsNewScene(PLRANK_BANK, 42 + i);
        // Without a player object the grade is 0, which is in range and still shows a sprite.
        const int r = pl ? pl->GetPlayerParam(16, i, 0) : 0;
        if (stageScene[i] == nullptr || r < 0 || r > 6)
            continue;
        stage[i].Initialize(crops, stageScene[i], 1, 1.0f, CS_DEFAULT_PRIORITY);
        // Opening and resting banks come in pairs: grade 3 plays 6 then 7, or 21 then 22 in the
        // small layout. The seven pairs are followed by the closing banks 14 and 29 used in
        // FadeOut.
        _play(&stage[i], (large ? 0 : 15) + 2 * r, (large ? 1 : 16) + 2 * r);
    }
    const int rank = screen->info[player & 1].overallRank;
    // A value outside 0 to 7 falls back to 0, which keeps the bank numbers below within the eight
    // pairs; rank 4 plays 8 then 9, or 25 then 26.
    overallRank = rank >= 0 && rank <= 7 ? rank : 0;
    // The order matters to Main: sprite 0 drives the ticks, sprite 1 the second sound and sprite 2
    // the third sound with the subtitle.
    const int entries[3] = {52, 51, 53};
    const float waits[3] = {48.0f, 148.0f, 188.0f};
    for (int i = 0; i < 3; i++) {
        overallScene[i] = CsNewScene(PLRANK_BANK, entries[i]);
        if (overallScene[i] == nullptr)
            continue;
        overall[i].Initialize(crops, overallScene[i], 1, 1.0f, CS_DEFAULT_PRIORITY);
        _play(&overall[i], (large ? 0 : 17) + 2 * overallRank, (large ? 1 : 18) + 2 * overallRank);
        overall[i].frameRest = waits[i];
    }
    Screen_SetReady(this);
}

void CPlRankingTtlRank::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    timer += FrameRateMgr_GetScale();
    for (CCsPlayer& s : stage)
        CsStep(&s);
    for (CCsPlayer& s : overall)
        CsStep(&s);
    // A reference to the screen's single pending sound, so the requests below and those of the
    // other player overwrite one another within a frame.
    int32_t& sound = screen->pendingSound;
    if (!stageSoundDone && stage[0].GetFrame() >= 16.0f) {
        stageSoundDone = 1;
        sound = 0;
    }
    // One tick per 10 frames of the first sprite: 8 - R in all.
    while (int(overall[0].GetFrame()) / 10 > rankSteps && rankSteps < 8 - overallRank) {
        // The loop catches up after a long frame: with rank 5 a jump from frame 9 to 31 takes
        // three steps at once, yet leaves a single sound pending.
        sound = 0;
        rankSteps++;
    }
    if (!secondSoundDone && overall[1].GetFrame() >= 16.0f) {
        secondSoundDone = 1;
        sound = 0;
    }
    // Init queued a bank of 1 or higher, so a negative value means the queued bank has been taken,
    // or that FadeOut has cleared it.
    if (!thirdSoundDone && overall[2].nextAnimBank < 0) {
        thirdSoundDone = 1;
        sound = 0;
        if (pSubTitleMgr) {
            // The earlier subtitle is cleared before the new line is written.
            STMgr_Clear();
            const int e = screen->SubtitleLine();
            STMgr_WriteSubTitle(1, playerranking_subtitle_tbl[e], 160.0f, 60.0f, playerranking_subtitle_voice[e]);
        }
    }
}

void CPlRankingTtlRank::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    KfMatrixNNGL m;
    CsTranslation(&m, player == 1 ? SCORE_METER_PLAYER2_X[_large() ? 0 : 1] : 0.0f, 0.0f, 0.0f);
    for (CCsPlayer& s : stage)
        CsDraw(&s, &m);
    for (CCsPlayer& s : overall)
        CsDraw(&s, &m);
}

void CPlRankingTtlRank::FadeOut()
{
    const bool large = _large();
    for (int i = 0; i < PLRANK_STAGES; i++)
        if (stageScene[i])
            _play(&stage[i], large ? 14 : 29, -1);
    for (int i = 0; i < 3; i++)
        if (overallScene[i])
            _play(&overall[i], large ? 16 : 33, -1);
}

// ---- players ----

CPlRankingPlayer::CPlRankingPlayer(CPlRankingScreen* screen_, CCsTextureCrops* crops_, int player_)
    : MlTask(screen_), screen(screen_), timer(0.0f), player(player_), faded(0), crops(crops_), panelScene(nullptr),
      meter{}, ttlRank(nullptr)
{
    Init();
}

CPlRankingPlayer::~CPlRankingPlayer() { Screen_FreeScene(&panel, &panelScene); }

void CPlRankingPlayer::Init()
{
    // A player without a valid record is not set ready, so messages, Main and Draw pass him by,
    // and IsEnd reports him done.
    if (screen->info[player & 1].valid == 0) {
        faded = 1;
        return;
    }
    const bool large = _large();
    panelScene = CsNewScene(PLRANK_BANK, player == 0 ? PLRANK_ENTRY_PANEL_1P : PLRANK_ENTRY_PANEL_2P);
    if (panelScene) {
        panel.Initialize(crops, panelScene, 0, 1.0f, 6000);
        _play(&panel, large ? 0 : 12, large ? 1 : 13);
    }
    Screen_SetReady(this);
}

void CPlRankingPlayer::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    timer += FrameRateMgr_GetScale();
    CsStep(&panel);
}

void CPlRankingPlayer::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    panel.CalcScene(false);
    CsDraw(&panel, nullptr);
}

void CPlRankingPlayer::OnMessage(int message)
{
    if (!IsReady())
        return;
    const bool large = _large();
    const int position = screen->info[player & 1].position;
    // Messages 0 and 2 create the meters and the overall rank, 1 and 3 fade them. 4 sends the
    // player away, 5 does so unless he is ranked, and 6 sends away the ranked one after the name
    // entry.
    switch (message) {
    case 0:
        for (int kind = 0; kind < 3; kind++)
            if (meter[kind] == nullptr)
                meter[kind] = new CPlRankingMeter(screen, crops, player, kind);
        break;
    case 1:
        _play(&panel, large ? 6 : 18, large ? 7 : 19);
        for (CPlRankingMeter* m : meter)
            if (m)
                m->FadeOut();
        break;
    case 2:
        if (ttlRank == nullptr)
            ttlRank = new CPlRankingTtlRank(screen, crops, player);
        break;
    case 3:
        if (ttlRank)
            ttlRank->FadeOut();
        break;
    case 5:
        // A ranked player keeps his panel for the name entry while an unranked one falls through
        // and leaves. With positions 2 and -1, player 0 changes panel banks and player 1 fades
        // out.
        if (position >= 0) {
            _play(&panel, large ? 9 : 21, large ? 10 : 22);
            break;
        }
        [[fallthrough]];
    case 4:
        if (ttlRank)
            ttlRank->FadeOut();
        FadeOut();
        break;
    case 6:
        // An unranked player has already left at message 5; fading him again would restart his
        // closing animation.
        if (position >= 0)
            FadeOut();
        break;
    default:
        break;
    }
}

void CPlRankingPlayer::FadeOut()
{
    if (panelScene)
        _play(&panel, _large() ? 11 : 23, -1);
    faded = 1;
}

int CPlRankingPlayer::IsEnd()
{
    if (screen->info[player & 1].valid == 0)
        return 1;
    // Being faded is not enough, because the closing bank has only been started then; the panel's
    // animation must also have ended.
    return faded && CsIsEnd(&panel) ? 1 : 0;
}

// ---- the screen ----

CPlRankingScreen::CPlRankingScreen(MlTask* parent, const TPLRANKPLAYERINFO info_[2], int row, int column)
    : MlTask(parent), state(0), nextState(0), stateTimer(0.0f), info{info_[0], info_[1]}, subtitleRow(row),
      subtitleColumn(column), crops(nullptr), texture(nullptr), frameScene(nullptr), bannerScene(nullptr),
      players{}, nameEntry(nullptr), pendingSound(-1), fadeStarted(0)
{
}

CPlRankingScreen::~CPlRankingScreen()
{
    Screen_FreeScene(&frameSprite, &frameScene);
    Screen_FreeScene(&bannerSprite, &bannerScene);
    // The sprites were initialised with these crops, so they go first; the request to free the
    // bank that all of it came from goes last.
    delete crops;
    crops = nullptr;
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(PLRANK_BANK, 0);
}

int CPlRankingScreen::SubtitleLine() const
{
    // Clamping both parts keeps the index within the 16 entries: row 1, column 3 gives 11 and
    // subtitle 61, while row 5, column 9 is held to 15.
    return std::clamp(int(subtitleRow), 0, 1) * 8 + std::clamp(int(subtitleColumn), 0, 7);
}

bool CPlRankingScreen::AnyRanked() const { return info[0].position >= 0 || info[1].position >= 0; }

void CPlRankingScreen::Tell(int message)
{
    // The players exist from state 2 on; before that a message reaches nobody.
    for (CPlRankingPlayer* p : players)
        if (p)
            p->OnMessage(message);
}

void CPlRankingScreen::Pre()
{
    if (Screen_Paused())
        return;
    if (!IsReady()) {
        // Tried again at each Pre until the bank is loaded; Main, MainOut and Draw stay idle
        // meanwhile.
        if (!Screen_BankLoaded(PLRANK_BANK))
            return;
        const bool large = _large();
        crops = CsNewCrops(PLRANK_BANK, PLRANK_ENTRY_CROPS, PLRANK_ENTRY_TEXTURE);
        texture = crops ? static_cast<void*>(crops->texture) : nullptr;
        frameScene = CsNewScene(PLRANK_BANK, PLRANK_ENTRY_FRAME);
        if (frameScene) {
            frameSprite.Initialize(crops, frameScene, 0, 1.0f, 8000);
            _play(&frameSprite, large ? 0 : 3, large ? 1 : 4);
        }
        bannerScene = CsNewScene(PLRANK_BANK, PLRANK_ENTRY_BANNER);
        if (bannerScene) {
            bannerSprite.Initialize(crops, bannerScene, 1, 1.0f, CS_DEFAULT_PRIORITY);
            _play(&bannerSprite, large ? 0 : 3, large ? 1 : 4);
        }
        // Picked up further down in this same call, so state 1 begins in the frame the screen
        // becomes ready.
        nextState = 1;
        Screen_SetReady(this);
    }
    stateTimer += FrameRateMgr_GetScale();
    if (nextState != 0) {
        // StateExit needs the old state, so it runs before the switch. The timer is cleared with
        // the change, which makes Main's limits count from the start of each state.
        StateExit(state);
        state = nextState;
        nextState = 0;
        stateTimer = 0.0f;
        StateInit(state);
    }
}

void CPlRankingScreen::StateInit(int s)
{
    switch (s) {
    case 1:
        Screen_StreamStart(0, PLRANK_MUSIC);
        break;
    case 2:
        pendingSound = 0;
        // Created here, when the crops exist, since both tasks take the pointer in their
        // constructors.
        players[0] = new CPlRankingPlayer(this, crops, 0);
        players[1] = new CPlRankingPlayer(this, crops, 1);
        break;
    case 3:
        Tell(0);
        break;
    case 5:
        Tell(2);
        fadeStarted = 0;
        break;
    case 6:
        Tell(4);
        break;
    case 7:
        pendingSound = 0;
        Tell(5);
        if (bannerScene)
            _play(&bannerSprite, _large() ? 2 : 5, -1);
        break;
    case 8: {
        Screen_StreamStart(0, PLRANK_ENTRY_MUSIC);
        // State 5 started fading port 0 towards 0, so the level is brought back up to 1.0 for the
        // name entry's music.
        _fade(0, 10, 1.0f, 0);
        // The host holds pointers into this screen's own members, so the name entry must not
        // outlive it.
        const NameEntryHost host = {info, &pendingSound};
        nameEntry = new CNameEntryScreen(this, crops, host);
        break;
    }
    case 9:
        _fade(0, 180, 0.0f, 1);
        break;
    case 10:
        if (nameEntry)
            nameEntry->FadeOut();
        Tell(6);
        break;
    default:
        break;
    }
}

void CPlRankingScreen::StateExit(int s)
{
    // Leaving state 3 fades the meters and leaving state 5 the overall rank. State 4 has no setup
    // of its own; it gives the meters 60 frames to go.
    if (s == 3)
        Tell(1);
    else if (s == 5)
        Tell(3);
}

void CPlRankingScreen::Main()
{
    if (Screen_Paused() || !IsReady() || IsKilled())
        return;
    const float t = stateTimer;
    switch (state) {
    case 1:
        if (t > 60.0f)
            nextState = 2;
        break;
    case 2:
        if (t > 170.0f)
            nextState = 3;
        break;
    case 3:
        if (t > 240.0f)
            nextState = 4;
        break;
    case 4:
        if (t > 60.0f)
            nextState = 5;
        break;
    case 5:
        // The flag lets the fade start once; otherwise each later frame of this state would start
        // it again.
        if (t > 540.0f && !fadeStarted) {
            fadeStarted = 1;
            _fade(0, 180, 0.0f, 1);
        }
        if (t > 600.0f)
            nextState = AnyRanked() ? 7 : 6;
        break;
    case 6:
        // No time limit here: the end waits for both panels' closing animations, and a player
        // without a valid record counts as done.
        if (players[0] && players[1] && players[0]->IsEnd() && players[1]->IsEnd()) {
            Screen_StreamStop(0);
            Kill();
        }
        break;
    case 7:
        if (t > 40.0f)
            nextState = 8;
        break;
    case 8:
        // There is no limit in this state either, but the name entry's own 30-second clock
        // finishes both players.
        if (nameEntry && nameEntry->IsReady() && nameEntry->BothFinished())
            nextState = 9;
        break;
    case 9:
        if (t > 90.0f)
            nextState = 10;
        break;
    case 10:
        // Gives the closing banks started on entering this state 30 frames before the stream stops
        // and the task ends.
        if (t > 30.0f) {
            Screen_StreamStop(0);
            Kill();
        }
        break;
    default:
        break;
    }
}

void CPlRankingScreen::MainOut()
{
    if (Screen_Paused() || !IsReady())
        return;
    CsStep(&frameSprite);
    CsStep(&bannerSprite);
    // Sound 0 is a real request and -1 means none, hence the test for zero or above. The name
    // entry's RequestSound writes to this same value.
    if (pendingSound >= 0) {
        Screen_SePlay(pendingSound, 1.0f);
        pendingSound = -1;
    }
}

void CPlRankingScreen::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    CsDraw(&frameSprite, nullptr);
    CsDraw(&bannerSprite, nullptr);
}
