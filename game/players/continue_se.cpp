/*
 * Turns one step of the countdown into cue calls through a replaceable play function, which is
 * never left null.
 */
#include "game/players/continue_se.h"

#include "game/app/sound_mgr.h"

namespace {

const int MARK_FRAMES = 240;
const int MARK_COUNT = 10;

ContinueSEPlayFunc s_play = &SoundMgr_SePlay;

}  // namespace

void ContinueSE_SetPlayer(ContinueSEPlayFunc play) { s_play = play ? play : &SoundMgr_SePlay; }

void ContinueSE(signed char voices, float before, float after) {
    const bool setA = voices == CONTINUE_SE_SET_A || voices == CONTINUE_SE_SET_BOTH;
    const bool setB = voices == CONTINUE_SE_SET_B || voices == CONTINUE_SE_SET_BOTH;
    if (!setA && !setB) {
        return;
    }
    for (int k = MARK_COUNT; k >= 1; k--) {
        const float mark = float(MARK_FRAMES * k);
        // A step from 2401 to 2399 crosses mark 10 (2400). A step that ends exactly on 2400 says
        // nothing; the next one does, so the two do not both say it.
        if (!(before >= mark && after < mark)) {
            continue;
        }
        if (setA) {
            s_play(SoundMgrSeId(CONTINUE_SE_PACK, CONTINUE_SE_CUE_BASE_A + k), 1.0f);
        }
        if (setB) {
            s_play(SoundMgrSeId(CONTINUE_SE_PACK, CONTINUE_SE_CUE_BASE_B + k), 1.0f);
        }
    }
}
