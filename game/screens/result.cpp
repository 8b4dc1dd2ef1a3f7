/*
 * Shows the stage result: a panel, rank letters and bonus for each player in play, with meters
 * that fill up beside them. CResultScreen waits for its data, then creates two CResultPlayer
 * tasks, and each of these creates three meters when its player took part. All of them run on
 * their own timers, advanced by the frame rate scale and stopped while the game is paused. Sounds
 * go through the screen's single pendingSound slot, which its Main plays and empties. CScoreMeter
 * takes its banks and times from a layout table, so that other screens can derive their own meters
 * from it.
 */
#include "game/screens/result.h"

#include <algorithm>

#include "game/app/app_server.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/player_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"

const int32_t result_subtitle_tbl[RESULT_SUBTITLE_NUM] = {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
const int32_t result_subtitle_voice[RESULT_SUBTITLE_NUM] = {};
const int32_t result_subtitle_henji_tbl[RESULT_SUBTITLE_NUM] = {58, 61, 60, 63, 64, 65, 52, 53, 54, 13, 56, 57};
const int32_t result_subtitle_henji_voice[RESULT_SUBTITLE_NUM] = {};

namespace {

constexpr float kFillFrames = 36.0f;
constexpr float kTickFrames = 3.0f;
constexpr int kSoundTick = 0;
// Offsets of the meters' parts, {large, other}.
constexpr float kBarAdvance[2] = {100.0f, 60.0f};
constexpr float kHeadshotDown[2] = {120.0f, 72.0f};
constexpr float kDigitAdvance[2] = {-20.5f, -12.0f};
constexpr float kScoreDown[2] = {210.0f, 125.0f};

// Bank, queued bank and loop off, as the screens set up their one-shot
// animations.
void _banks(CCsPlayer* sprite, int bank, int queued)
{
    sprite->SetAnimBankNo(bank);
    sprite->nextAnimBank = queued;
    sprite->SetLoop(false);
}

void _init(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, unsigned loop, int priority)
{
    if (scene)
        sprite->Initialize(crops, scene, loop, 1.0f, priority);
}

int _p10(int i)
{
    int n = 1;
    while (i-- > 0)
        n *= 10;
    return n;
}

}  // namespace

bool Screen_Paused() { return g_CPauseMgr.paused != 0; }

float ScoreMeter_Fill(float timer, float fillStart)
{
    // Stays at 0 up to fillStart, rises evenly and holds 1 from 36 frames later. Eighteen frames
    // in, it is 0.5.
    return std::clamp((timer - fillStart) / kFillFrames, 0.0f, 1.0f);
}

int ScoreMeter_Digit(int f, int i)
{
    // Place 0 is the ones. For 305 the places give 5, 0, 3 and then -1 for a leading place to be
    // left blank. The ones are exempt from the test, so a value of 0 still shows one zero.
    if (i != 0 && _p10(i) > f)
        return -1;
    return f / _p10(i) % 10;
}

// The sound slot belongs to the owner and must outlive the meter. The large or other layout is
// fixed here for the meter's life, and the meter stays idle until Setup marks it ready.
CScoreMeter::CScoreMeter(MlTask* parent, CCsTextureCrops* crops_, int player_, int kind_, int32_t* pendingSound_,
                         const ScoreMeterLayout& layout_)
    : MlTask(parent), pendingSound(pendingSound_), layout(layout_), timer(0.0f), startDelay(layout_.startDelay),
      player(player_), kind(kind_), value(0.0f), barValue{}, subRank(0), soundCountdown(0.0f), crops(crops_),
      barScene(nullptr), digitScene(nullptr), letterScene(nullptr), headFrameScene(nullptr), headBarScene(nullptr),
      rankSoundDone(0), faded(0), large(Screen_LargeLayout(Screen_AspectClass()))
{
}

CScoreMeter::~CScoreMeter()
{
    Screen_FreeScene(&bar, &barScene);
    // The digit sprites share one scene, so all of them let go of it first and it is deleted once
    // after the loop. The head bars below work the same way.
    for (CCsPlayer& d : digit)
        Screen_ForgetSprite(&d);
    delete digitScene;
    Screen_FreeScene(&letter, &letterScene);
    Screen_FreeScene(&headFrame, &headFrameScene);
    for (CCsPlayer& b : headBar)
        Screen_ForgetSprite(&b);
    delete headBarScene;
}

void CScoreMeter::SetupFrom(float accuracy, int accuracyRank, const int32_t headshots[METER_BARS], int headshotRank,
                            float score, int scoreRank)
{
    // Picks the figures for this meter's kind; a kind that is neither of the first two is treated
    // as score. Headshots keep value at 0 because each bar fills towards its own barValue. Setup
    // comes last, as it chooses the letter from subRank.
    if (kind == METER_ACCURACY) {
        value = accuracy;
        subRank = accuracyRank;
    } else if (kind == METER_HEADSHOT) {
        value = 0.0f;
        for (int i = 0; i < METER_BARS; i++)
            barValue[i] = float(headshots[i]);
        subRank = headshotRank;
    } else {
        value = score;
        subRank = scoreRank;
    }
    Setup();
}

void CScoreMeter::Setup()
{
    const int bank = layout.bank;
    barScene = CsNewScene(bank, layout.barEntry);
    _init(&bar, crops, barScene, 1, CS_DEFAULT_PRIORITY);
    if (barScene)
        bar.SetAnimBankNo(Pick(layout.bar));
    digitScene = CsNewScene(bank, layout.digitEntry);
    for (CCsPlayer& d : digit) {
        _init(&d, crops, digitScene, 1, CS_DEFAULT_PRIORITY);
        if (digitScene)
            d.SetAnimBankNo(Pick(layout.digitStart));
    }
    letterScene = CsNewScene(bank, layout.letterEntry);
    _init(&letter, crops, letterScene, 1, CS_DEFAULT_PRIORITY);
    // Each rank owns two letter banks, one to play and one queued behind it. Rank 3 plays base + 6
    // and then base + 7; ranks outside 0 to 4 use the nearest end.
    const int k = std::clamp(int(subRank), 0, 4);
    if (letterScene)
        _banks(&letter, Pick(layout.letterBase) + 2 * k, Pick(layout.letterBase) + 2 * k + 1);
    headFrameScene = CsNewScene(bank, layout.frameEntry);
    _init(&headFrame, crops, headFrameScene, 1, CS_DEFAULT_PRIORITY);
    if (headFrameScene)
        _banks(&headFrame, Pick(layout.frame), Pick(layout.frameQueued));
    headBarScene = CsNewScene(bank, layout.barsEntry);
    for (CCsPlayer& b : headBar) {
        _init(&b, crops, headBarScene, 1, CS_DEFAULT_PRIORITY);
        if (headBarScene)
            b.SetAnimBankNo(Pick(layout.bars));
    }
    Screen_SetReady(this);
}

int CScoreMeter::Shown() const
{
    return int(ScoreMeter_Fill(timer, layout.fillStart) * value);
}

// Once faded, the parts play their banks forward instead of having frames set from the fill. The
// letter is left out because Main steps it in both cases.
void CScoreMeter::StepFaded()
{
    CsStep(&bar);
    for (CCsPlayer& d : digit)
        CsStep(&d);
    CsStep(&headFrame);
    for (CCsPlayer& b : headBar)
        CsStep(&b);
}

void CScoreMeter::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    const float dt = FrameRateMgr_GetScale();
    // The delay is used up before timer starts, so the fill and letter times count from its end.
    if (startDelay > 0.0f) {
        startDelay -= dt;
        return;
    }
    timer += dt;
    if (faded) {
        StepFaded();
    } else {
        const float c = ScoreMeter_Fill(timer, layout.fillStart);
        // The countdown starts at 0, so the first tick comes on the first call past fillStart. At
        // scale 1 that makes twelve ticks before the fill is complete.
        if (timer > layout.fillStart && c < 1.0f) {
            // A tick every 3 frames while the meter fills.
            soundCountdown -= dt;
            if (soundCountdown <= 0.0f) {
                RequestSound();
                soundCountdown = kTickFrames;
            }
        }
        // Truncated, so a value of 75 at half fill gives 37. The accuracy bar uses it directly as
        // its frame and the score meter as the number to split into digits.
        const int f = int(c * value);
        if (kind == METER_ACCURACY) {
            bar.SetFrame(float(f));
            bar.CalcScene(false);
        } else if (kind == METER_HEADSHOT) {
            CsStep(&headFrame);
            for (int i = 0; i < METER_BARS; i++) {
                headBar[i].SetFrame(float(int(c * barValue[i])));
                headBar[i].CalcScene(false);
            }
        } else if (kind == METER_SCORE) {
            for (int i = 0; i < METER_DIGITS; i++) {
                const int d = ScoreMeter_Digit(f, i);
                if (d >= 0) {
                    digit[i].SetAnimBankNo(Pick(layout.digitShown));
                    digit[i].SetFrame(float(d));
                } else {
                    digit[i].SetAnimBankNo(Pick(layout.digitBlank));
                    digit[i].SetFrame(0.0f);
                }
                digit[i].CalcScene(false);
            }
        }
    }
    // Letters follow each other by kind, 29 frames apart: kind 0 at letterTime, kind 1 at 29 and
    // kind 2 at 58 frames after it.
    if (timer > float(kind) * 29.0f + layout.letterTime) {
        // The queued bank has been taken up once nextAnimBank is negative, so the sound falls at
        // the end of the letter's first animation. The flag keeps it to one.
        if (!rankSoundDone && letter.nextAnimBank < 0) {
            rankSoundDone = 1;
            RequestSound();
        }
        CsStep(&letter);
    }
}

void CScoreMeter::Draw()
{
    // There is no pause test here, so a paused meter stays on screen while Main holds it still.
    if (!IsReady() || startDelay > 0.0f)
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    const int l = large ? 0 : 1;
    const float x = player == 1 ? SCORE_METER_PLAYER2_X[l] : 0.0f;
    float y = 0.0f;
    KfMatrixNNGL m;
    if (kind == METER_ACCURACY) {
        CsTranslation(&m, x, y, 0.0f);
        CsDraw(&bar, &m);
    } else if (kind == METER_HEADSHOT) {
        CsTranslation(&m, x, y, 0.0f);
        CsDraw(&headFrame, &m);
        for (int i = 0; i < METER_BARS; i++) {
            CsTranslation(&m, x + kBarAdvance[l] * float(i), y, 0.0f);
            CsDraw(&headBar[i], &m);
        }
        y += kHeadshotDown[l];
    } else if (kind == METER_SCORE) {
        // The advance is negative because digit 0 is the ones: in the large layout digit 2 stands
        // 41 to the left of it.
        for (int i = 0; i < METER_DIGITS; i++) {
            CsTranslation(&m, x + kDigitAdvance[l] * float(i), y, 0.0f);
            CsDraw(&digit[i], &m);
        }
        y += kScoreDown[l];
    }
    CsTranslation(&m, x, y, 0.0f);
    CsDraw(&letter, &m);
}

namespace {

const ScoreMeterLayout kResultMeterLayout = {
    RESULT_BANK,
    5, 9, 3, 2, 1,
    {0, 1},
    {0, 3}, {1, 4}, {2, 5},
    {0, 12},
    {0, 2}, {1, 3},
    {0, 1},
    96.0f,
    20.0f,
    56.0f,
};

}  // namespace

CResultMeter::CResultMeter(CResultScreen* screen_, CCsTextureCrops* crops_, int player_, int kind_)
    : CScoreMeter(screen_, crops_, player_, kind_, &screen_->pendingSound, kResultMeterLayout), screen(screen_)
{
    Init();
}

void CResultMeter::Init()
{
    // Masking the player number keeps the index within the two records.
    const TRESULTPLAYERINFO& info = screen->info[player & 1];
    SetupFrom(info.accuracy, info.accuracyRank, info.headshots, info.headshotRank, float(info.stageSum),
              info.scoreRank);
}

CResultPlayer::CResultPlayer(CResultScreen* screen_, CCsTextureCrops* crops_, int player_)
    : MlTask(screen_), screen(screen_), timer(0.0f), player(player_), absent(0), firstSoundDone(0),
      letterSoundDone(0), bonusDone(0), rankSteps(-1), stageRank(0), bonusLives(0), crops(crops_),
      panelScene(nullptr), letterAScene(nullptr), letterBScene(nullptr), bonusScene(nullptr), meter{}
{
    Init();
}

CResultPlayer::~CResultPlayer()
{
    Screen_FreeScene(&panel, &panelScene);
    Screen_FreeScene(&letterA, &letterAScene);
    Screen_FreeScene(&letterB, &letterBScene);
    Screen_FreeScene(&bonus, &bonusScene);
}

void CResultPlayer::Init()
{
    const TRESULTPLAYERINFO& info = screen->info[player & 1];
    // A player not in play never becomes ready and gets no meters, so Main and Draw skip it and
    // the destructor finds null scenes.
    if (info.inPlay == 0) {
        absent = 1;
        return;
    }
    timer = 0.0f;
    stageRank = info.stageRank;
    bonusLives = info.bonusLives;
    const bool large = Screen_LargeLayout(Screen_AspectClass());
    const int r = std::clamp(int(stageRank), 0, 5);
    panelScene = CsNewScene(RESULT_BANK, player == 0 ? RESULT_ENTRY_PANEL_1P : RESULT_ENTRY_PANEL_2P);
    _init(&panel, crops, panelScene, 0, 6000);
    if (panelScene)
        _banks(&panel, large ? 0 : 7, large ? 6 : 13);
    letterAScene = CsNewScene(RESULT_BANK, RESULT_ENTRY_LETTER_A);
    letterBScene = CsNewScene(RESULT_BANK, RESULT_ENTRY_LETTER_B);
    // Two banks per rank, the other layout starting at 12: rank 3 plays 6 then 7, or 18 then 19.
    // Both letter sprites use these numbers in their own entries.
    const int letterBank = (large ? 0 : 12) + 2 * r;
    _init(&letterA, crops, letterAScene, 1, CS_DEFAULT_PRIORITY);
    if (letterAScene)
        _banks(&letterA, letterBank, letterBank + 1);
    _init(&letterB, crops, letterBScene, 1, CS_DEFAULT_PRIORITY);
    if (letterBScene)
        _banks(&letterB, letterBank, letterBank + 1);
    bonusScene = CsNewScene(RESULT_BANK, RESULT_ENTRY_BONUS);
    _init(&bonus, crops, bonusScene, 1, CS_DEFAULT_PRIORITY);
    // Two lives use the first pair of banks, one life the second and anything else the third. One
    // life plays 2 then 3 in the large layout, 8 then 9 in the other.
    const int bonusBank = bonusLives == 2 ? 0 : bonusLives == 1 ? 2 : 4;
    if (bonusScene)
        _banks(&bonus, bonusBank + (large ? 0 : 6), bonusBank + (large ? 1 : 7));
    // The meters are created with the screen as their parent, not this task, so the destructor
    // here does not touch them.
    for (int kind = 0; kind < 3; kind++)
        meter[kind] = new CResultMeter(screen, crops, player, kind);
    Screen_SetReady(this);
}

void CResultPlayer::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    const bool large = Screen_LargeLayout(Screen_AspectClass());
    timer += FrameRateMgr_GetScale();
    const float t = timer;
    if (t > 60.0f) {
        if (!firstSoundDone) {
            firstSoundDone = 1;
            screen->pendingSound = kSoundTick;
        }
        CsStep(&panel);
    }
    // The test reads the letter's frame before it is stepped, and rankSteps starts at -1. With
    // rank 2 the ticks come once the frame has passed 0, 10, 20 and 30, at most one per call.
    if (t > 280.0f) {
        // One tick per 10 frames of the letter's animation: 6 - r in all.
        if (letterA.GetFrame() > float((rankSteps + 1) * 10) && rankSteps < 5 - stageRank) {
            rankSteps++;
            screen->pendingSound = kSoundTick;
        }
        const int countBank = large ? 5 : 12;
        // The limit at 440 matters: without it this line and the final bank below would switch the
        // panel back and forth on every later call.
        if (panel.GetAnimBankNo() != countBank && t <= 440.0f)
            panel.SetAnimBankNo(countBank);
        CsStep(&letterA);
    }
    if (t > 340.0f) {
        // Sounds once at frame 16 of the first animation, while the second is still queued.
        if (letterB.nextAnimBank >= 0 && letterB.GetFrame() >= 16.0f && !letterSoundDone) {
            letterSoundDone = 1;
            screen->pendingSound = kSoundTick;
        }
        CsStep(&letterB);
    }
    if (t > 380.0f) {
        // Runs once, when the bonus has gone on to its queued bank. One life sends message 2 and
        // two lives message 3, and message 5 follows whatever the bonus was. Without the flag the
        // messages would go out again on every call.
        if (bonus.nextAnimBank < 0 && !bonusDone) {
            bonusDone = 1;
            screen->pendingSound = kSoundTick;
            if (pPlayerMgr) {
                if (bonusLives == 1)
                    pPlayerMgr->SendMessage(player, 2, 0, 0);
                else if (bonusLives == 2)
                    pPlayerMgr->SendMessage(player, 3, 0, 0);
                pPlayerMgr->SendMessage(player, 5, 0, 0);
            }
        }
        CsStep(&bonus);
    }
    if (t > 440.0f) {
        const int finalBank = large ? 1 : 8;
        if (panel.GetAnimBankNo() != finalBank)
            panel.SetAnimBankNo(finalBank);
    }
    panel.CalcScene(false);
}

void CResultPlayer::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    panel.CalcScene(false);
    CsDraw(&panel, nullptr);
    const bool large = Screen_LargeLayout(Screen_AspectClass());
    KfMatrixNNGL m;
    // The panel has a separate entry for each player and is drawn unmoved; the letters and the
    // bonus share entries, so player 2's are shifted sideways.
    CsTranslation(&m, player == 1 ? SCORE_METER_PLAYER2_X[large ? 0 : 1] : 0.0f, 0.0f, 0.0f);
    CsDraw(&letterB, &m);
    CsDraw(&letterA, &m);
    CsDraw(&bonus, &m);
}

CResultScreen::CResultScreen(MlTask* parent, const TRESULTPLAYERINFO info_[2], int stage_, int row, int column)
    : MlTask(parent), timer(0.0f), info{info_[0], info_[1]}, stage(stage_), subtitleRow(row),
      subtitleColumn(column), crops(nullptr), texture(nullptr), frameScene(nullptr), bannerScene(nullptr),
      players{}, pendingSound(-1), ended(0)
{
}

CResultScreen::~CResultScreen()
{
    ExtraServerExecTimes = 0;
    // Scenes go before the crops their sprites use, and the bank is freed after everything built
    // from it.
    Screen_FreeScene(&frameSprite, &frameScene);
    Screen_FreeScene(&bannerSprite, &bannerScene);
    delete crops;
    crops = nullptr;
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(RESULT_BANK, 0);
}

void CResultScreen::Pre()
{
    if (Screen_Paused())
        return;
    if (IsReady()) {
        timer += FrameRateMgr_GetScale();
        if (timer > RESULT_ENDED_TIME)
            ended = 1;
        // Closing also waits until the job manager has no job taken. The frame rate and the music
        // are put back before Kill, and the IsKilled test keeps this from running twice.
        if (timer > RESULT_END_TIME && g_pJobMgr && g_pJobMgr->GetTaken() == 0 && !IsKilled()) {
            FrameRateMgr_ChangeRate(RESULT_RESTORE_RATE_MIN, RESULT_RESTORE_RATE_CAP);
            Screen_StreamStop(0);
            Kill();
        }
        return;
    }
    // Nothing is built while signal 0 is down, and without a job manager the screen never becomes
    // ready.
    if (g_pJobMgr == nullptr || g_pJobMgr->GetSignal(0) == 0)
        return;
    const bool large = Screen_LargeLayout(Screen_AspectClass());
    crops = CsNewCrops(RESULT_BANK, RESULT_ENTRY_CROPS, RESULT_ENTRY_TEXTURE);
    texture = crops ? static_cast<void*>(crops->texture) : nullptr;
    frameScene = CsNewScene(RESULT_BANK, RESULT_ENTRY_FRAME);
    _init(&frameSprite, crops, frameScene, 0, 8000);
    if (frameScene)
        _banks(&frameSprite, large ? 0 : 2, large ? 1 : 3);
    bannerScene = CsNewScene(RESULT_BANK, RESULT_ENTRY_BANNER);
    _init(&bannerSprite, crops, bannerScene, 1, CS_DEFAULT_PRIORITY);
    bannerSprite.priority = 4000;
    // Each stage has two banks: stage 2 plays 4 then 5, or 16 then 17 in the other layout. A stage
    // outside 0 to 5 selects none.
    if (bannerScene && stage >= 0 && stage <= 5)
        _banks(&bannerSprite, (large ? 0 : 12) + 2 * stage, (large ? 1 : 13) + 2 * stage);
    bannerSprite.SetLoop(false);
    // Created after the crops, which the players and their meters take in their constructors.
    players[0] = new CResultPlayer(this, crops, 0);
    players[1] = new CResultPlayer(this, crops, 1);
    if (pSubTitleMgr) {
        // Both inputs are clamped, so the index stays within 0 to 11 whatever the creator passed.
        const int e = std::clamp(int(subtitleRow), 0, 1) * 6 + std::clamp(int(subtitleColumn), 0, 5);
        STMgr_Clear();
        STMgr_WriteSubTitle(1, result_subtitle_tbl[e], 160.0f, 500.0f, result_subtitle_voice[e]);
        STMgr_WriteSubTitle(1, result_subtitle_henji_tbl[e], 160.0f, 0.0f, result_subtitle_henji_voice[e]);
    }
    Screen_StreamStart(0, RESULT_MUSIC);
    FrameRateMgr_ChangeRate(RESULT_RATE_MIN, RESULT_RATE_CAP);
    Screen_SetReady(this);
}

void CResultScreen::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    CsStep(&frameSprite);
    CsStep(&bannerSprite);
    // One slot serves both players and all meters, so requests made between two calls merge into
    // one sound. Sound 0 is valid, which is why -1 means none.
    if (pendingSound >= 0) {
        Screen_SePlay(pendingSound, 1.0f);
        pendingSound = -1;
    }
}

void CResultScreen::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    CsDraw(&frameSprite, nullptr);
    CsDraw(&bannerSprite, nullptr);
}
