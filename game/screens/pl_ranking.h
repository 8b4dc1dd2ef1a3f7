// The end-of-play ranking screen: for each player in play a panel with
// three meters over the whole play, the six stage ranks and the overall
// rank counted up with a subtitle, then the name entry for a player whose
// entry reaches the one-player table. A ten-state machine over bank 158;
// nothing in the game constructs it.
#pragma once

#include <cstdint>

#include "game/app/config_mgr.h"
#include "game/hud/cs_player.h"
#include "game/screens/name_entry_generic.h"
#include "game/screens/result.h"
#include "toolkit/task/ml_task.h"

enum : int {
    PLRANK_BANK = 158,
    PLRANK_ENTRY_CROPS = 56,
    PLRANK_ENTRY_TEXTURE = 57,
    PLRANK_ENTRY_FRAME = 9,
    PLRANK_ENTRY_BANNER = 48,
    PLRANK_ENTRY_PANEL_1P = 54,
    PLRANK_ENTRY_PANEL_2P = 55,
    PLRANK_MUSIC = 21,
    PLRANK_ENTRY_MUSIC = 8,
    PLRANK_SUBTITLE_NUM = 16,
    PLRANK_STAGES = 6,
};

// Text lines of the overall-rank subtitle by row x 8 + column, and their
// voice streams (zero-filled: the lines have no voice).
extern const int32_t playerranking_subtitle_tbl[PLRANK_SUBTITLE_NUM];
extern const int32_t playerranking_subtitle_voice[PLRANK_SUBTITLE_NUM];

// The music fades on port 0 (ArKdxAutoFadeStart by default; tests watch
// it). Null restores the default.
typedef void (*PlRankingFadeFunc)(int port, unsigned frames, float target, int stopAtEnd, int track);
void PlRanking_SetFadeHook(PlRankingFadeFunc func);

class CPlRankingScreen;

class CPlRankingMeter : public CScoreMeter {
public:
    CPlRankingMeter(CPlRankingScreen* screen, CCsTextureCrops* crops, int player, int kind);
    void Init();
    // The leaving banks at frame 0; the meter then steps instead of filling.
    void FadeOut();

    CPlRankingScreen* screen;
};

class CPlRankingTtlRank : public MlTask {
public:
    CPlRankingTtlRank(CPlRankingScreen* screen, CCsTextureCrops* crops, int player);
    ~CPlRankingTtlRank() override;

    void Init();
    void Pre() override {}
    void PreOut() override {}
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}
    void FadeOut();
    bool IsReady() const { return Screen_IsReady(this); }

    CPlRankingScreen* screen;
    float timer;
    float startDelay;
    int32_t player;
    uint32_t stageSoundDone;
    uint32_t secondSoundDone;
    uint32_t thirdSoundDone;
    int32_t rankSteps;
    int32_t overallRank;
    CCsTextureCrops* crops;
    CCsPlayer stage[PLRANK_STAGES];
    CellSprite::CScene* stageScene[PLRANK_STAGES];
    CCsPlayer overall[3];
    CellSprite::CScene* overallScene[3];
};

class CPlRankingPlayer : public MlTask {
public:
    CPlRankingPlayer(CPlRankingScreen* screen, CCsTextureCrops* crops, int player);
    ~CPlRankingPlayer() override;

    void Init();
    void Pre() override {}
    void PreOut() override {}
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }
    void OnMessage(int message);
    void FadeOut();
    int IsEnd();

    CPlRankingScreen* screen;
    float timer;
    int32_t player;
    uint32_t faded;
    CCsTextureCrops* crops;
    CCsPlayer panel;
    CellSprite::CScene* panelScene;
    CPlRankingMeter* meter[3];
    CPlRankingTtlRank* ttlRank;
};

class CPlRankingScreen : public MlTask {
public:
    // The creator's inputs: both records (word 1 the ranking position, -1
    // for none), the subtitle row (0 or 1) and column (0 to 7). The creator
    // queues bank 158 and inserts each ranked entry into the table.
    CPlRankingScreen(MlTask* parent, const TPLRANKPLAYERINFO info[2], int subtitleRow, int subtitleColumn);
    // Crops and scenes deleted, bank 158 freed.
    ~CPlRankingScreen() override;

    // Waits for bank 158, builds the sprites; every frame counts the state
    // time and makes a pending state current.
    void Pre() override;
    void PreOut() override {}
    // The state's leaving rule.
    void Main() override;
    // Sprites stepped, the pending sound played.
    void MainOut() override;
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }
    void StateInit(int state);
    void StateExit(int state);
    // Message m to both players.
    void Tell(int message);
    bool AnyRanked() const;
    int SubtitleLine() const;

    int32_t state;
    int32_t nextState;
    float stateTimer;
    TPLRANKPLAYERINFO info[2];
    int32_t subtitleRow;
    int32_t subtitleColumn;
    CCsTextureCrops* crops;
    void* texture;
    CCsPlayer frameSprite;
    CellSprite::CScene* frameScene;
    CCsPlayer bannerSprite;
    CellSprite::CScene* bannerScene;
    CPlRankingPlayer* players[2];
    CNameEntryScreen* nameEntry;
    int32_t pendingSound;
    uint32_t fadeStarted;
};
