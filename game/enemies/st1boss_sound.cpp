/*
 * Fires the fight's sound and subtitle cues by comparing the camera frame with fixed marks, using
 * the stage script's current step to decide which marks apply. Each cue owns an entry in m_iFlag
 * that is set when its mark is reached, so calling an Exec method every frame doesn't repeat it.
 * The matching Init method has to run before a block is played again, or its cues stay spent.
 * Sounds go through the enemy manager's links where these are set and otherwise to the sound
 * manager.
 */
#include "game/enemies/st1boss_sound.h"

#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/gun01_flag.h"
#include "game/hud/subtitle_mgr.h"

// The marks are camera frames in rising order. A table may hold up to 20 of them, one per footstep
// flag; _footsteps ignores entries beyond that.
const float fFootTbl[13] = {0, 24, 49, 73, 100, 124, 149, 173, 200, 224, 249, 273, 350};
const float fFootTbl_m03[10] = {152, 182, 228, 266, 314, 354, 400, 440, 700, 740};
const float fFootTbl_m04[16] = {200, 220, 256, 296, 336, 370, 390, 416, 444, 464, 490, 516, 542, 570, 590, 620};
const float fFootTbl_m05[18] = {220, 240, 274, 316, 354, 384, 408, 434, 464,
                                490, 510, 534, 560, 590, 614, 640, 660, 686};
const float fFootTbl_m06[10] = {152, 182, 228, 266, 314, 354, 400, 440, 700, 740};
const float fFootTbl_m07[9] = {184, 228, 268, 316, 356, 400, 440, 700, 740};
const float fFootTbl_m09[12] = {240, 280, 314, 350, 400, 440, 484, 528, 570, 610, 870, 910};

namespace {

// Takes the array by reference, so the length follows the table and passing a plain pointer
// doesn't compile.
template <int N>
constexpr int count(const float (&)[N]) {
    return N;
}

void sePlay(int id) { St1BossSound_Play(id); }

void seStop(int slot) {
    const EnemyMgrIoLinks& io = EnemyMgrIoLinksGet();
    if (io.seStop) {
        io.seStop(slot);
    } else {
        SoundMgr_SeStop(slot);
    }
}

// The running script's step, or 0 without manager or script.
int currentStep() {
    const CBossStageBase* s = BossMgr_GetStage();
    return s ? s->m_iStep : 0;
}

}  // namespace

void St1BossSound_Play(int id) {
    const EnemyMgrIoLinks& io = EnemyMgrIoLinksGet();
    if (io.sePlay) {
        io.sePlay(id, 1.0f);
    } else {
        SoundMgr_SePlay(id, 1.0f);
    }
}

void St1BossSound_Start(int id) {
    const EnemyMgrIoLinks& io = EnemyMgrIoLinksGet();
    if (io.seStart) {
        io.seStart(-1, id, 1.0f);
    } else if (pSoundMgr) {
        pSoundMgr->SeStart(-1, id, 1.0f);
    }
}

// With the chain marked off and its flag zero, StopChain does nothing until both have been
// changed.
CST1BOSSSOUND::CST1BOSSSOUND() : m_iChainSlot(1), m_bChainOff(1), m_iFlag() {}

CST1BOSSSOUND::~CST1BOSSSOUND() = default;

void CST1BOSSSOUND::_clear(int from, int to) {
    for (int i = from; i <= to; i++) {
        m_iFlag[i] = 0;
    }
}

// Flag 25 is left out here and in the other Init methods, because it records a sound that may
// still be playing and StopChain needs it to stop that sound.
void CST1BOSSSOUND::SoundAREA0102Init() {
    _clear(0, 19);
    _clear(30, 31);
    _clear(33, 34);
}

void CST1BOSSSOUND::SoundAREA03Init() {
    _clear(0, 24);
    m_iFlag[26] = 0;
    m_iFlag[30] = 0;
    m_iFlag[35] = 0;
}

void CST1BOSSSOUND::SoundAREA04ABInit() {
    _clear(0, 19);
    m_iFlag[ST1SND_FLAG_SUBTITLE] = 0;
    _clear(30, 34);
}

void CST1BOSSSOUND::SoundAREA0607Init() {
    _clear(0, 19);
    m_iFlag[ST1SND_FLAG_SUBTITLE] = 0;
    _clear(26, 29);
    m_iFlag[36] = 0;
}

void CST1BOSSSOUND::_footsteps(const float* table, int n, float frame) {
    bool played = false;
    for (int k = 0; k < n && k < ST1SND_FOOT_FLAGS; k++) {
        if (m_iFlag[k] || frame < table[k]) {
            continue;
        }
        // The flag is set for each mark passed, even when no sound follows. A jump from frame 20
        // to 80 in fFootTbl spends the marks 24, 49 and 73 but plays one footstep.
        m_iFlag[k] = 1;
        // At most one footstep a frame, however many marks a jump passes.
        if (!played) {
            played = true;
            // The drawn value is dropped here, but the stage's route choice uses the same draw
            // function, so removing this call can change later results.
            EnemyMgr_RandomDraw();
            sePlay(ST1SND_FOOTSTEP);
        }
    }
}

void CST1BOSSSOUND::_once(int flag, float at, float frame, int sound) {
    if (frame < at || m_iFlag[flag]) {
        return;
    }
    // The flag is spent even when the won fight mutes the sound, so the cue can't come late.
    m_iFlag[flag] = 1;
    if (sound != 0 && !g_SuccessFlag_Gun01) {
        sePlay(sound);
    }
}

void CST1BOSSSOUND::_recover(float at, float frame) {
    if (frame >= at && !m_iFlag[ST1SND_FLAG_RECOVER]) {
        m_iFlag[ST1SND_FLAG_RECOVER] = 1;
        sePlay(ST1SND_FOOTSTEP);
    }
}

void CST1BOSSSOUND::_subtitle(float at, float frame, int text, float time, unsigned quiet) {
    // While quiet is set the flag stays clear, so the subtitle is held back and can still appear
    // once quiet returns to 0.
    if (frame < at || m_iFlag[ST1SND_FLAG_SUBTITLE] || quiet != 0) {
        return;
    }
    // Shown or not (no manager, no free entry), it counts as shown. The
    // subtitles carry no voice: voice -1, as any voice number would be
    // started by the subtitle manager.
    m_iFlag[ST1SND_FLAG_SUBTITLE] = 1;
    STMgr_WriteSubTitle(0, text, time, 0.0f, -1);
}

void CST1BOSSSOUND::_afterGrab(float frame, unsigned broken, float recoverAt, float release1, float release2,
                               float mark) {
    // Breaking free drops any release cues still to come.
    if (broken) {
        _recover(recoverAt, frame);
        return;
    }
    _once(ST1SND_FLAG_RELEASE1, release1, frame, ST1SND_RELEASE1);
    _once(ST1SND_FLAG_RELEASE2, release2, frame, ST1SND_RELEASE2);
    // Shares its flag with _recover: once this mark has passed, a late change of broken plays no
    // recovery sound.
    _once(ST1SND_FLAG_RECOVER, mark, frame, 0);
}

void CST1BOSSSOUND::SoundAREA0102Exec(float frame, unsigned broken, int block, unsigned) {
    const int step = currentStep();
    if (step == 0 || (block != 0 && block != 4)) {
        return;
    }
    const bool first = block == 0;
    // Block 0 uses steps 5, 6 and 7 and block 4 uses 19, 20 and 21, for the attack, the grab and
    // what follows. The grab and release marks of block 4 are those of block 0 plus 360 frames,
    // such as 420 and 780.
    const int attack = first ? 5 : 19;
    if (step == attack) {
        if (first) {
            _footsteps(fFootTbl, count(fFootTbl), frame);
        } else {
            _footsteps(fFootTbl_m05, count(fFootTbl_m05), frame);
        }
    } else if (step == attack + 1) {
        _once(ST1SND_FLAG_GRAB, first ? 420.0f : 780.0f, frame, ST1SND_GRAB);
    } else if (step == attack + 2) {
        if (first) {
            _afterGrab(frame, broken, 35.0f, 660.0f, 800.0f, 780.0f);
        } else {
            _afterGrab(frame, broken, 35.0f, 1020.0f, 1160.0f, 1140.0f);
        }
    }
}

void CST1BOSSSOUND::SoundAREA04ABExec(float frame, unsigned broken, unsigned, unsigned quiet) {
    const int step = currentStep();
    if (step == 15 || step == 29) {
        _footsteps(fFootTbl_m04, count(fFootTbl_m04), frame);
        if (step == 15) {
            _subtitle(80.0f, frame, 69, 100.0f, quiet);
        }
        _once(ST1SND_FLAG_APPROACH, 700.0f, frame, ST1SND_GRAB);
    } else if (step == 16 || step == 30) {
        _once(ST1SND_FLAG_GRAB, 860.0f, frame, ST1SND_GRAB);
    } else if (step == 17 || step == 31) {
        _afterGrab(frame, broken, 30.0f, 1024.0f, 1096.0f, 1024.0f);
    }
}

void CST1BOSSSOUND::SoundAREA0607Exec(float frame, unsigned, unsigned, int block, unsigned quiet) {
    const int step = currentStep();
    if (step == 0) {
        return;
    }
    switch (block) {
        case 2:
            if (step == 12 || step == 13) {
                _footsteps(fFootTbl_m03, count(fFootTbl_m03), frame);
            }
            break;
        case 5:
            if (step == 23 || step == 24) {
                _footsteps(fFootTbl_m06, count(fFootTbl_m06), frame);
            }
            // Unlike in the other blocks, this subtitle doesn't depend on the step.
            _subtitle(30.0f, frame, 67, 180.0f, quiet);
            break;
        case 6:
            if (step == 26 || step == 27) {
                _footsteps(fFootTbl_m07, count(fFootTbl_m07), frame);
                if (step == 26) {
                    _subtitle(80.0f, frame, 70, 100.0f, quiet);
                }
            }
            break;
        case 8:
            if (step == 33 || step == 34) {
                _footsteps(fFootTbl_m09, count(fFootTbl_m09), frame);
                _subtitle(30.0f, frame, 67, 180.0f, quiet);
            }
            break;
        default:
            break;
    }
}

void CST1BOSSSOUND::StopChain() {
    if (m_bChainOff || !m_iFlag[ST1SND_FLAG_CHAIN]) {
        return;
    }
    // Cleared before the stop, so a second call returns early and can't stop another sound that
    // has since taken the slot.
    m_iFlag[ST1SND_FLAG_CHAIN] = 0;
    seStop(m_iChainSlot);
}
