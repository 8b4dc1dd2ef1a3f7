// The sumo game's drawing: the camera step, the arena, the wrestler with
// his guard flash, afterimages, shadow and overlay, the crowd rows with
// their pacing, and the animated arena model that follows the stages.
#include "game/gungames/sumo02/gun_game03.h"

#include "game/app/data_mgr.h"
#include "game/gungames/sumo02/sumo_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"

using namespace gun03;

namespace {

// Draws a frame while the phase lies between the retry bonus and the close: camera, arena,
// wrestler, crowd, then the animated arena. The wrestler is layered as afterimages, shadow, body
// and overlay, with attribute copies pushed between them so that each draw gets its own settings.
// Drawing also moves state forward: crowdTick, the crowd picks and the arena motion advance here
// by the game's time scale, so a second Draw in the same frame would run them faster.
const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);
const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);

KfRotationNNGL Zero()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    r.reserved = 0;
    return r;
}

void DrawPlain(HyObject3D* m)
{
    const KfRotationNNGL r = Zero();
    if (m)
        m->Draw(&kOrigin, &r, &kUnit);
}

// A copy of layer 5's draw attribute for the draws that follow.
HyAttribute* Stacked()
{
    if (!_hy_env_current)
        return nullptr;
    _hy_env_current->_stackAttribute();
    return _hy_env_current->GetCurrentAttribute();
}

HyEnv* Layer5() { return g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr; }

// Crowd rows by member: first member of each row.
const int kRowStart[GUN03_CROWD_ROWS + 1] = {0, 16, 33, 51, 75, GUN03_CROWD_MEMBERS};

}  // namespace

void CGunGame03::Draw()
{
    if (phase >= MG_RETRYBONUS && phase <= MG_CLOSE) {
        if (camera)
            camera->Draw();
        DrawPlain(arenaModel);
        Layer5();
        CSumo* w = Wrestler().Get();
        // Blinks in blocks of four frames: playFrames 0 to 3 flash, 4 to 7 do not, 8 to 11 flash
        // again, as long as he guards and sinceHit is below 30.
        const bool flash = w && (playFrames / 4) % 2 == 0 && w->state == SUMO_GUARD && sinceHit < 30;
        if (flash)
            if (HyAttribute* a = Stacked())
                a->m_userProfile = 2;
        if (w) {
            for (SumoGhost& g : w->ghost) {
                if (!g.effect)
                    continue;
                if (pLightMgr)
                    pLightMgr->SetLightScene(4);
                HyVuzuraraDraw(g.effect);
            }
            Layer5();
            if (HyAttribute* a = Stacked())
                a->_setControl(0xFFFFFFFFu, HY_ATTR_DIFFUSE | HY_ATTR_ALPHA);
            if (HyAttribute* a = Stacked()) {
                a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
                a->m_alpha = 0.7f;
            }
            // ExecMotion sets only x and z of the offset; the height is given here, just above 0.
            w->offset.y = 0.001f;
            const KfVectorNNGL shadowScale = KfVectorPoint(1.5f, 1.5f, 1.5f);
            if (w->partModel2)
                w->partModel2->Draw(&w->offset, &w->rotation, &shadowScale);
            if (HyAttribute* a = Stacked())
                a->_setControl(~uint32_t(HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0);
            if (w->bodyModel)
                w->bodyModel->Draw(&w->position, &w->rotation, &w->scale);
            if (w->protecting && w->partModel1)
                w->partModel1->Draw(&w->position, &w->rotation, &w->scale);
        }
        // Pushes a copy with profile 0, or the crowd and arena drawn next would flash with him.
        if (flash)
            if (HyAttribute* a = Stacked())
                a->m_userProfile = 0;
        _drawCrowd();
        _drawArena();
    }
    crowdTick = int32_t(float(crowdTick) + mg::Scale());
    // At scale 1 the tick runs 0, 1, 0, 1 and at scale 2 it runs 0, 2, 0, 2, so the crowd changes
    // on every second draw at either speed.
    if (float(crowdTick) >= 2.0f * mg::Scale())
        crowdTick = 0;
}

void CGunGame03::_drawCrowd()
{
    const float s = mg::Scale();
    const float step = subPhase == 0 ? s : (subPhase == 2 ? 2.0f * s : 3.0f * s);
    const bool advance = crowdTick == 0 && !mg::Paused();
    for (int row = 0; row < GUN03_CROWD_ROWS; row++) {
        for (int k = kRowStart[row]; k < kRowStart[row + 1]; k++) {
            const int pick = crowdPicks[k];
            // The pick is used before it advances, and one outside the slots gives a null texture
            // instead of reading past the row.
            HyTexture* texture = pick >= 0 && pick < GUN03_CROWD_SLOTS ? crowdTexture[row][pick] : nullptr;
            if (advance) {
                crowdPicks[k] = int32_t(float(crowdPicks[k]) + step);
                // The overshoot is dropped: a pick of 15 with step 3 becomes 18 and restarts at 0,
                // not 2.
                if (crowdPicks[k] >= 16)
                    crowdPicks[k] = 0;
            }
            const int slot = k - kRowStart[row];
            if (slot < GUN03_CROWD_SLOTS && crowdModels[row][slot]) {
                crowdModels[row][slot]->SetTexture(texture);
                DrawPlain(crowdModels[row][slot]);
            }
        }
    }
}

namespace {

// Advances the model's frame (not while the game is held); at or beyond the
// motion's last frame - 1 a looping motion returns to its start. 1 when
// that frame was reached.
int Advance(HyObject3D* m, bool loop)
{
    const HyMotion* motion = m->GetDrawState().motion;
    float f = m->GetDrawState().frame + (mg::Paused() ? 0.0f : mg::Scale());
    // A last frame of 60 is reached at 59. Without a motion LastOf is 0, so the end is reported at
    // once.
    const int reached = f >= LastOf(motion) - 1.0f ? 1 : 0;
    if (reached && loop)
        f = StartOf(motion);
    m->SetFrameMotion(f);
    return reached;
}

}  // namespace

void CGunGame03::_drawArena()
{
    HyObject3D* m = DataMgr_GetObject3D(SUMO_BANK, 97);
    if (!m)
        return;
    // Motion 188 runs once in stage 4, and the flag it leaves then selects the loop 189. Stages 0
    // and 2 play 187 whatever the flag says; other stages leave the pose alone until the flag is
    // set.
    if (subPhase == 0 || subPhase == 2) {
        m->SetMotion(Motion(187));
        Advance(m, true);
    } else if (subPhase == 4 && !arenaMotionDone) {
        m->SetMotion(Motion(188));
        if (Advance(m, false))
            arenaMotionDone = 1;
    } else if (arenaMotionDone) {
        m->SetMotion(Motion(189));
        Advance(m, true);
    }
    DrawPlain(m);
}
