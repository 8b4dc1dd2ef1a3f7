// Mini game 0's drawing: the mouth on the boss's head, the teeth on the
// head and chin, and the effect trunks, which are advanced here in the draw
// pass and held still while the game is paused.
#include "game/gungames/game00/gun_game01.h"

#include "game/enemies/st1boss_ai.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Draws the mouth and teeth at the boss's current pose and steps the effect trunks as it draws
// them. Draw handles the mouth and the light, then DrawTooth builds one matrix per tooth and hands
// it to both the model and _runTrunk. The trunk ends reached here are what PlayStep waits for to
// restart the mouth effect.
void unitCurrent(HyEnv* env)
{
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    if (env)
        env->SetCurrentMatrix(&unit);
}

}  // namespace

void CGunGame01::Draw()
{
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    if (g_EnvMgr && g_EnvMgr->IsEnableRender(5)) {
        HyEnv* env = g_EnvMgr->SetEnv(5);
        unitCurrent(env);
        if (mouthModel) {
            KfMatrixNNGL m;
            KfRotateMatrixY(&m, &g_BossHeadMtx, 0x4000);
            mouthModel->Draw(&m);
        }
    }
    DrawTooth();
    // Init raises the flag, so the light is set once per run and not on each frame.
    if (lightPending) {
        lightPending = 0;
        if (pLightMgr) {
            KfVectorNNGL dir = KfVectorDirection(-50.0f, -100.0f, 100.0f);
            pLightMgr->SetParallelLight(1, 0, 2.0f, 1.6f, 1.0f, &dir, 1, 60.0f, -1, -1);
        }
    }
}

void CGunGame01::_runTrunk(AckTrunk* t, const KfMatrixNNGL& m)
{
    if (!t)
        return;
    if (!mg::Paused()) {
        // The matrix goes in before the step, so the effect advances at this frame's pose; when
        // paused, the last state is drawn again.
        SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
        t->ServerExec(mg::Scale());
        t->ServerPostExec();
    }
    if (pLightMgr) {
        pLightMgr->SetLightScene(4);
        HyVuzuraraDraw(t);
    }
}

void CGunGame01::DrawTooth()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    KfMatrixNNGL mats[GUNGAME01_TEETH];
    for (int i = 0; i < GUNGAME01_TEETH; i++) {
        mats[i] = ToothMatrix(i);
        if (teeth[i].kind != 10 && teeth[i].model) {
            unitCurrent(env);
            teeth[i].model->Draw(&mats[i]);
        }
    }
    if (subPhase == 2 || subPhase == 4) {
        _runTrunk(trunk, g_BossHeadMtx);
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            if (!toothTrunks[i])
                continue;
            _runTrunk(toothTrunks[i], mats[i]);
            // One flag serves all the teeth, so several effects ending together give one pair of
            // sounds.
            if (toothTrunks[i]->IsEnd() && !teethPhaseFlag) {
                mg::seStart(-1, 247614);
                mg::seStart(-1, 247630);
                teethPhaseFlag = 1;
            }
        }
    } else if (subPhase != 0) {
        return;
    }
    if (!milestoneTrunk)
        return;
    // The last tooth still a target carries the milestone; none: skipped.
    int last = -1;
    // Kind 10 appears only among the extra teeth, so it is excluded once hitCount passes the
    // one-player total. Level 7 with 21 of 22 hits: five extras are 10, and the sixth is chosen.
    for (int i = 0; i < GUNGAME01_TEETH; i++) {
        const int k = teeth[i].kind;
        if (hitCount <= onePlayerHits ? (k != 0 && k != -1)
                                      : (hitCount <= twoPlayerHits && k != 0 && k != 10 && k != -1))
            last = i;
    }
    if (last >= 0)
        _runTrunk(milestoneTrunk, mats[last]);
}
