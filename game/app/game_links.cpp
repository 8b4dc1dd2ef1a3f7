/*
 * Routes the game manager's calls to the HUD, name entry, mini games, sounds and movies through
 * one table of function pointers that can be swapped as a whole. The table in use starts as a copy
 * of the constant set of real functions and is replaced by value, so a caller's own struct need
 * not outlive the install. The wrappers in gamelink read the installed table at each call and fall
 * back to the real entry where an outside call is null. HUD entries get no such fallback, so their
 * callers test them for null.
 */
#include "game/app/game_links.h"

#include "game/app/app_garbage.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/minigame/mini_game_mgr.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_timer.h"

// One row per mini game number. The two-player group starts at word 6, so its thresholds are words
// 7 to 9 of the row.
int32_t g_ResultRankTbl[31][RESULT_RANK_WORDS] = {};

namespace {

void _seStart(int slot, int id, float volume)
{
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}

void _streamStart(int channel, int id)
{
    if (pSoundMgr)
        pSoundMgr->StreamStart(channel, id);
}

// Load, play, poll and release all address slot 0, so these links handle one movie at a time.
void _movieLoad(int movie)
{
    if (pSfdMgr)
        pSfdMgr->Load(0, movie, 0, SFD_TYPE_FULL);
}

// The movie's load leaves memory fragmented: it is compacted before the
// movie is asked to start, without looping.
void _moviePlay()
{
    AppGarbageCollectionOnce(APP_GC_BUDGET_MOVIE);
    if (pSfdMgr) {
        pSfdMgr->slot[0].playRequest = 1;
        // Written each time, so a value left by an earlier use of the slot cannot make the movie
        // repeat and hold up the states that wait for its end.
        pSfdMgr->slot[0].loop = 0;
    }
}

// Without a movie manager the answer is 0, which the game manager's movie states take as a
// finished movie, so they move on instead of waiting for ever.
int _movieIsPlay() { return pSfdMgr ? pSfdMgr->IsPlay(0) : 0; }

void _movieRelease()
{
    if (pSfdMgr)
        pSfdMgr->Release(0);
}

// The seed is read from the system timer, so it varies with the moment of the call; a test that
// needs repeatable draws installs its own function.
uint64_t _randomSeed() { return IzTimerGetCount(); }

// The real calls: the HUD's, the name entry's, the mini games' and the
// scene managers', and the game's own managers for the outside calls.
constexpr GameMgrLinks kOwnLinks = {
    .setShown = gamemgr_link::setShown,
    .setCursor = gamemgr_link::setCursor,
    .createLife = gamemgr_link::createLife,
    .resetLifeSprite = gamemgr_link::resetLifeSprite,
    .createLoading = gamemgr_link::createLoading,
    .updateLoading = gamemgr_link::updateLoading,
    .checkLoadingEnd = gamemgr_link::checkLoadingEnd,
    .createStageStartMovie = gamemgr_link::createStageStartMovie,
    .checkStageStartMovieEnd = gamemgr_link::checkStageStartMovieEnd,
    .createHint = gamemgr_link::createHint,
    .createSelect = gamemgr_link::createSelect,
    .updateSelectPlayer = gamemgr_link::updateSelectPlayer,
    .checkSelectPlayerEnd = gamemgr_link::checkSelectPlayerEnd,
    .createTime = gamemgr_link::createTime,
    .destroyTime = gamemgr_link::destroyTime,
    .getDecided = gamemgr_link::getDecided,
    .setDecided = gamemgr_link::setDecided,
    .createMiniGamePic = gamemgr_link::createMiniGamePic,
    .createMiniGameDemo = gamemgr_link::createMiniGameDemo,
    .checkMiniGameDemoEnd = gamemgr_link::checkMiniGameDemoEnd,
    .miniGameDemoFrame = gamemgr_link::miniGameDemoFrame,
    .createLoadingRule = gamemgr_link::createLoadingRule,
    .checkGameOverEnd = gamemgr_link::checkGameOverEnd,
    .getShown = gamemgr_link::getShown,
    .createContinue = gamemgr_link::createContinue,
    .updateContinue = gamemgr_link::updateContinue,
    .createContinueOver = gamemgr_link::createContinueOver,
    .freeContinue = gamemgr_link::freeContinue,
    .createDark = gamemgr_link::createDark,
    .destroyDark = gamemgr_link::destroyDark,
    .createStageResult = gamemgr_link::createStageResult,
    .createStageResultCSE = gamemgr_link::createStageResultCSE,
    .replaceLightning = gamemgr_link::replaceLightning,
    .createSecretEnding = gamemgr_link::createSecretEnding,
    .checkSecretEndingEnd = gamemgr_link::checkSecretEndingEnd,
    .secretEndingFrame = gamemgr_link::secretEndingFrame,
    .createFinalScoreBG = gamemgr_link::createFinalScoreBG,
    .destroyFinalScoreBG = gamemgr_link::destroyFinalScoreBG,
    .finalScoreBGShown = gamemgr_link::finalScoreBGShown,
    .checkFinalScoreEnd = gamemgr_link::checkFinalScoreEnd,
    .createComingSoon = gamemgr_link::createComingSoon,
    .checkComingSoonEnd = gamemgr_link::checkComingSoonEnd,
    .newNameEntry = gamemgr_link::newNameEntry,
    .nameEntryTimeStopped = gamemgr_link::nameEntryTimeStopped,
    .nameEntryFinished = gamemgr_link::nameEntryFinished,
    .nameEntryTimeUp = gamemgr_link::nameEntryTimeUp,
    .deleteNameEntry = gamemgr_link::deleteNameEntry,
    .newMiniGame = gamemgr_link::newMiniGame,
    .st1BossCreateMgr = St1BossCreateMgr,
    .miniGameCreateMgr = MiniGameCreateMgr,
    .seStart = _seStart,
    .seStop = SoundMgr_SeStop,
    .streamStart = _streamStart,
    .streamStop = SoundMgr_StreamStop,
    .clearSound = SoundMgr_ClearOnGame,
    .movieLoad = _movieLoad,
    .moviePlay = _moviePlay,
    .movieIsPlay = _movieIsPlay,
    .movieRelease = _movieRelease,
    .randomSeed = _randomSeed,
};

// constinit fills the table at compile time, so it is usable from constructors of other globals
// whatever their order.
constinit GameMgrLinks s_links = kOwnLinks;

// A test's own set may leave an outside call null: the game's own runs.
template <typename F>
F _or(F installed, F own)
{
    return installed ? installed : own;
}

}  // namespace

// The reference is to the installed table itself, so a later install changes what is seen through
// it.
const GameMgrLinks& GameLinks() { return s_links; }

const GameMgrLinks& GameLinksReal() { return kOwnLinks; }

// The struct is copied whole and not merged. A set with only seStart filled leaves createLife
// null, so that HUD call is skipped, while movieLoad still runs the real one through _or.
void GameLinks_Install(const GameMgrLinks* links) { s_links = links ? *links : kOwnLinks; }

namespace gamelink {

void blackBackground()
{
    // This goes straight to the graphics system and not through the table, so an installed set
    // does not see it.
    KfColorNNGL black;
    black.r = black.g = black.b = 0.0f;
    black.a = 1.0f;
    HySystemSetBackColor(&black);
}

// A new outside call needs an entry in kOwnLinks besides its wrapper: with both sides null, _or
// would hand back a null pointer to call.
void seStart(int slot, int id, float volume) { _or(s_links.seStart, kOwnLinks.seStart)(slot, id, volume); }
void seStop(int slot) { _or(s_links.seStop, kOwnLinks.seStop)(slot); }
void streamStart(int channel, int id) { _or(s_links.streamStart, kOwnLinks.streamStart)(channel, id); }
void streamStop(int channel) { _or(s_links.streamStop, kOwnLinks.streamStop)(channel); }
void clearSound() { _or(s_links.clearSound, kOwnLinks.clearSound)(); }
void movieLoad(int movie) { _or(s_links.movieLoad, kOwnLinks.movieLoad)(movie); }
void moviePlay() { _or(s_links.moviePlay, kOwnLinks.moviePlay)(); }
int movieIsPlay() { return _or(s_links.movieIsPlay, kOwnLinks.movieIsPlay)(); }
void movieRelease() { _or(s_links.movieRelease, kOwnLinks.movieRelease)(); }
uint64_t randomSeed() { return _or(s_links.randomSeed, kOwnLinks.randomSeed)(); }

}  // namespace gamelink
