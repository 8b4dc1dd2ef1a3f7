// What the game manager asks of the in-game HUD (with its continue, result,
// final-score and coming-soon displays), the name-entry screen, the mini-game
// tasks and their scene-manager sets and rank thresholds, and a few outside
// calls (sounds, movies, the random seed): a seam the game manager's tests
// watch and replace.
//
// The set holds the real calls from the start; a test that installs its own
// set installs null (the real set) afterwards. In a test's own set a null
// HUD member means "absent" (an operation does nothing, a check of an
// animation's end answers "ended") and a null outside call runs the game's
// own.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class CGameMgr;
class CMarzoNameEntryScreen;
struct tagRANKDATA;
struct tagRANKDATA_BOTH;

// The mini-game base task; the game manager creates it through its links,
// hands it its phase each frame and reads its end.
#include "game/minigame/mini_game.h"

// The HUD's display flags the game manager switches directly.
enum GameUiShown {
    GAMEUI_SHOWN_LIFE = 0,
    GAMEUI_SHOWN_LOADING = 1,
    GAMEUI_SHOWN_BLACK = 2,
    GAMEUI_SHOWN_DARK = 3,
    GAMEUI_SHOWN_SELECT_MARKER = 4,
    GAMEUI_SHOWN_TIME = 5,
    GAMEUI_SHOWN_SHOOT_POINT = 6,
    GAMEUI_SHOWN_TIME_WARNING = 7,         // the warning in place of the digits
    GAMEUI_SHOWN_TIME_WARNING_SECOND = 8,  // the warning's second sprite
    GAMEUI_SHOWN_NUM = 9,
};

struct GameMgrLinks {
    // --- HUD (CGameUI)
    void (*setShown)(int element, int on);
    // The aim cursor vector of a player: (x, y, 0, 1); (0, 0, 0, 0) hides it.
    void (*setCursor)(int player, float x, float y, float z, float w);
    void (*createLife)();
    // The life sprite of the player shows `lives` (animation of that count,
    // frame 0, looping).
    void (*resetLifeSprite)(int player, int lives);
    void (*createLoading)(int stage);
    void (*updateLoading)(signed char side, int kind, unsigned flag);
    int (*checkLoadingEnd)(int kind);
    void (*createStageStartMovie)(int stage);
    int (*checkStageStartMovieEnd)();
    void (*createHint)();
    void (*createSelect)();
    void (*updateSelectPlayer)(signed char row, signed char target);
    int (*checkSelectPlayerEnd)();
    void (*createTime)(signed char kind, float frames);
    void (*destroyTime)();
    // The selection decided flag of the HUD (set when a sign is shot).
    int (*getDecided)();
    void (*setDecided)(int on);
    void (*createMiniGamePic)(int gameNo);
    void (*createMiniGameDemo)(int gameNo, signed char player);
    int (*checkMiniGameDemoEnd)();
    // The demonstration's current frame (0 when absent).
    float (*miniGameDemoFrame)();
    void (*createLoadingRule)(int gameNo, signed char device, unsigned flag);
    int (*checkGameOverEnd)();

    // The HUD's display flag of an element (0 when absent).
    int (*getShown)(int element);

    // --- Continue display: slot -1 its shared parts, 0 and 1 a player's
    // offer, 2 the shared offer.
    void (*createContinue)(signed char slot, unsigned a, unsigned b);
    // The countdown of a slot (time of total); -1, -1 hides it.
    void (*updateContinue)(signed char slot, float time, float total);
    void (*createContinueOver)(signed char slot);
    // Frees a slot's display; -1 frees the whole continue display.
    void (*freeContinue)(signed char slot);
    // The dark overlay behind the continue display (bank 112 entries 216,
    // 241 and 87), built shown; destroyDark frees it.
    void (*createDark)();
    void (*destroyDark)();

    // --- Stage results, endings, final score, name entry, coming soon.
    void (*createStageResult)();
    // Starts the result cut scene of the two ranks; writes the result kind.
    void (*createStageResultCSE)(signed char playerMode, int rank0, int rank1, signed char* kind);
    // The result screen's lightning object replaced by a copy of bank 113's
    // entry.
    void (*replaceLightning)(int entry);
    void (*createSecretEnding)(signed char pattern);
    int (*checkSecretEndingEnd)();
    float (*secretEndingFrame)();
    void (*createFinalScoreBG)();
    void (*destroyFinalScoreBG)();
    int (*finalScoreBGShown)();
    int (*checkFinalScoreEnd)();
    void (*createComingSoon)();
    int (*checkComingSoonEnd)();

    // --- The name-entry screen (a task under parent writing the entered
    // name into the record: one player's or, with player mode 2, both).
    CMarzoNameEntryScreen* (*newNameEntry)(MlTask* parent, signed char playerMode, signed char position,
                                           tagRANKDATA* record, tagRANKDATA_BOTH* both);
    // The entering player's time (two players: both) has stopped.
    int (*nameEntryTimeStopped)(CMarzoNameEntryScreen* screen);
    // The entry (two players: both entries) is finished.
    int (*nameEntryFinished)(CMarzoNameEntryScreen* screen);
    void (*nameEntryTimeUp)(CMarzoNameEntryScreen* screen);
    void (*deleteNameEntry)(CMarzoNameEntryScreen* screen);

    // --- Mini games and their scene managers
    // The task of a mini game (null: the game has no task here).
    CMiniGame* (*newMiniGame)(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    void (*st1BossCreateMgr)(MlTask* parent);
    void (*miniGameCreateMgr)(MlTask* parent);

    // --- Outside calls with defaults
    void (*seStart)(int slot, int id, float volume);  // slot -1: lowest free
    void (*seStop)(int slot);
    void (*streamStart)(int channel, int id);
    void (*streamStop)(int channel);
    void (*clearSound)();
    // Movie slot 0: load, play (after the memory compaction), playing, release.
    void (*movieLoad)(int movie);
    void (*moviePlay)();
    int (*movieIsPlay)();
    void (*movieRelease)();
    uint64_t (*randomSeed)();
};

// The real entries, which the HUD, the name-entry screen and the mini-game
// framework define; the game manager calls those that no test replaces
// directly.
namespace gamemgr_link {
void setShown(int element, int on);
void setCursor(int player, float x, float y, float z, float w);
void createLife();
void resetLifeSprite(int player, int lives);
void createLoading(int stage);
void updateLoading(signed char side, int kind, unsigned flag);
int checkLoadingEnd(int kind);
void createStageStartMovie(int stage);
int checkStageStartMovieEnd();
void destroyStageStartMovie();
void createBlack(int kind);
void updateBlack();
void destroyBlack();
void createMovieText(int stage, int text);
void destroyMovieText();
void createHint();
int checkHintEnd();
void destroyHint();
void createSelect();
void destroySelect();
void destroySelectHint();
// The selection player marker built from the stage's map bank.
void createSelectMarker(int mapBank);
void updateSelectPlayer(signed char row, signed char target);
int checkSelectPlayerEnd();
void updateSelectPic(signed char row, unsigned flag);
void createTime(signed char kind, float frames);
void destroyTime();
// The time display: warning 0 shows seconds and hundredths, warning 1
// shows the warning animation at `frame`.
void showTime(int warning, int seconds, int hundredths, float frame);
void createShootPoint(unsigned kind);
void updateShootPointShot(signed char player);
void destroyShootPoint();
int getDecided();
void setDecided(int on);
void createMiniGamePic(int gameNo);
void destroyMiniGamePic();
void createMiniGameDemo(int gameNo, signed char player);
void updateMiniGameDemo();
int checkMiniGameDemoEnd();
float miniGameDemoFrame();
void createLoadingRule(int gameNo, signed char device, unsigned flag);
void destroyLoading();
void destroyLifeSprites();
void createStaffRoll();
void destroyStaffRoll();
void createGameOver(unsigned cleared);
void destroyContinueDialog();
// AcrPlyMgr_KillAcrPlayAll: every effect player killed.
void killEffectPlayers();
int checkGameOverEnd();
void destroyGameOver();
int getShown(int element);
void createContinue(signed char slot, unsigned a, unsigned b);
void updateContinue(signed char slot, float time, float total);
void createContinueOver(signed char slot);
void freeContinue(signed char slot);
void createDark();
void destroyDark();
void createStageResult();
void createStageResultCSE(signed char playerMode, int rank0, int rank1, signed char* kind);
void replaceLightning(int entry);
// Every stage-result object and sprite freed.
void freeStageResult();
void killEffectPlayer(int id);
void createSecretEnding(signed char pattern);
int checkSecretEndingEnd();
void destroySecretEnding();
float secretEndingFrame();
void createFinalScoreBG();
void destroyFinalScoreBG();
int finalScoreBGShown();
void createFinalScore(signed char playerMode);
int checkFinalScoreEnd();
void destroyFinalScore();
void createComingSoon();
int checkComingSoonEnd();
void destroyComingSoon();
CMarzoNameEntryScreen* newNameEntry(MlTask* parent, signed char playerMode, signed char position, tagRANKDATA* record, tagRANKDATA_BOTH* both);
int nameEntryTimeStopped(CMarzoNameEntryScreen* screen);
int nameEntryFinished(CMarzoNameEntryScreen* screen);
void nameEntryTimeUp(CMarzoNameEntryScreen* screen);
void deleteNameEntry(CMarzoNameEntryScreen* screen);
CMiniGame* newMiniGame(MlTask* parent, int gameNo, signed char playerMode, signed char level);
}  // namespace gamemgr_link

// Per mini game the score thresholds of the result ranks: a one-player
// group of six words, then a two-player group; words 1 to 3 of a group are
// the thresholds. The mini-game framework owns the table's values.
enum : int32_t { RESULT_RANK_WORDS = 12, RESULT_RANK_GROUP = 6 };
extern int32_t g_ResultRankTbl[31][RESULT_RANK_WORDS];

// The installed links, and the real set they hold unless a test installed
// its own.
const GameMgrLinks& GameLinks();
const GameMgrLinks& GameLinksReal();
// Installs a set (copied); null puts back the set the game starts with.
void GameLinks_Install(const GameMgrLinks* links);

// Calls through the links with the defaults applied.
namespace gamelink {
// The screen's clear colour black, so no scene's fog colour stays behind.
void blackBackground();
void seStart(int slot, int id, float volume);
void seStop(int slot);
void streamStart(int channel, int id);
void streamStop(int channel);
void clearSound();
void movieLoad(int movie);
void moviePlay();
int movieIsPlay();
void movieRelease();
uint64_t randomSeed();
// The HUD's check of an animation's end: 1 when absent.
inline int ended(int (*check)()) { return check ? check() : 1; }
}  // namespace gamelink
