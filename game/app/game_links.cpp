#include "game/app/game_links.h"

#include "game/app/app_garbage.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "system/varn/iz_timer.h"

int32_t g_ResultRankTbl[31][RESULT_RANK_WORDS] = {};

namespace {
GameMgrLinks s_links = {};
}

const GameMgrLinks& GameLinks() { return s_links; }

void GameLinks_Install(const GameMgrLinks* links) { s_links = links ? *links : GameMgrLinks{}; }

namespace gamelink {

void seStart(int slot, int id, float volume)
{
    if (s_links.seStart)
        s_links.seStart(slot, id, volume);
    else if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}

void seStop(int slot)
{
    if (s_links.seStop)
        s_links.seStop(slot);
    else
        SoundMgr_SeStop(slot);
}

void streamStart(int channel, int id)
{
    if (s_links.streamStart)
        s_links.streamStart(channel, id);
    else if (pSoundMgr)
        pSoundMgr->StreamStart(channel, id);
}

void streamStop(int channel)
{
    if (s_links.streamStop)
        s_links.streamStop(channel);
    else
        SoundMgr_StreamStop(channel);
}

void clearSound()
{
    if (s_links.clearSound)
        s_links.clearSound();
    else
        SoundMgr_ClearOnGame();
}

void movieLoad(int movie)
{
    if (s_links.movieLoad)
        s_links.movieLoad(movie);
    else if (pSfdMgr)
        pSfdMgr->Load(0, movie, 0, SFD_TYPE_FULL);
}

// The movie's load leaves memory fragmented: it is compacted before the
// movie is asked to start, without looping.
void moviePlay()
{
    if (s_links.moviePlay) {
        s_links.moviePlay();
        return;
    }
    AppGarbageCollectionOnce(APP_GC_BUDGET_MOVIE);
    if (pSfdMgr) {
        pSfdMgr->slot[0].playRequest = 1;
        pSfdMgr->slot[0].loop = 0;
    }
}

int movieIsPlay()
{
    if (s_links.movieIsPlay)
        return s_links.movieIsPlay();
    return pSfdMgr ? pSfdMgr->IsPlay(0) : 0;
}

void movieRelease()
{
    if (s_links.movieRelease)
        s_links.movieRelease();
    else if (pSfdMgr)
        pSfdMgr->Release(0);
}

uint64_t randomSeed() { return s_links.randomSeed ? s_links.randomSeed() : IzTimerGetCount(); }

}  // namespace gamelink
