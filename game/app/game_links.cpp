#include "game/app/game_links.h"

#include "game/app/app_garbage.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_timer.h"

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
        pSfdMgr->slot[0].loop = 0;
    }
}

int _movieIsPlay() { return pSfdMgr ? pSfdMgr->IsPlay(0) : 0; }

void _movieRelease()
{
    if (pSfdMgr)
        pSfdMgr->Release(0);
}

uint64_t _randomSeed() { return IzTimerGetCount(); }

// The outside calls start as the game's own managers; the HUD, the name
// entry, the mini games and the scene managers add theirs at start-up.
GameMgrLinks _ownLinks()
{
    GameMgrLinks l = {};
    l.seStart = _seStart;
    l.seStop = SoundMgr_SeStop;
    l.streamStart = _streamStart;
    l.streamStop = SoundMgr_StreamStop;
    l.clearSound = SoundMgr_ClearOnGame;
    l.movieLoad = _movieLoad;
    l.moviePlay = _moviePlay;
    l.movieIsPlay = _movieIsPlay;
    l.movieRelease = _movieRelease;
    l.randomSeed = _randomSeed;
    return l;
}

const GameMgrLinks kOwnLinks = _ownLinks();

GameMgrLinks s_links = kOwnLinks;

// A test's own set may leave an outside call null: the game's own runs.
template <typename F>
F _or(F installed, F own)
{
    return installed ? installed : own;
}

}  // namespace

const GameMgrLinks& GameLinks() { return s_links; }

void GameLinks_Install(const GameMgrLinks* links) { s_links = links ? *links : kOwnLinks; }

namespace gamelink {

void blackBackground()
{
    KfColorNNGL black;
    black.r = black.g = black.b = 0.0f;
    black.a = 1.0f;
    HySystemSetBackColor(&black);
}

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
