// What game 20 queues each frame: the camera update, the backdrop, the
// windmills, the star with its side parts and shadow, the swarm, the bats
// and the splash animations.
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_screen.h"

namespace {

const KfRotationNNGL kNoTurn = {0, 0, 0, 0};

HyEnv* Layer(int n) { return g_EnvMgr ? g_EnvMgr->SetEnv(n) : nullptr; }

// The world point on layer 5's screen in interface units (1360 x 768);
// false when it cannot be projected.
bool ToInterface(const KfVectorNNGL& world, float* x, float* y)
{
    HyEnv* env = Layer(5);
    if (!env || !env->m_camera || !env->m_screen)
        return false;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    float sx = 0, sy = 0;
    if (!env->m_camera->CalculateProjection(&unit, &world, &sx, &sy, env->m_screen))
        return false;
    const float w = env->m_screen->GetWidth(), h = env->m_screen->GetHeight();
    if (w <= 0.0f || h <= 0.0f)
        return false;
    CsScreenToLayout(sx, sy, w, h, x, y);
    return true;
}

// A sprite at a point of the interface, drawn in layer 16 through the
// interface's scale to the layer's screen; layer 5 current after.
void DrawSpriteAt(CCsPlayer& sprite, float x, float y)
{
    if (Layer(16))
        CsDrawLayout(&sprite, x, y);
    Layer(5);
}

}  // namespace

void CBat::DrawBat()
{
    rotation = g_rot;
    if (!model)
        return;
    if (state == BAT_FLYING || state == BAT_AT_CAMERA) {
        model->Draw(&position, &rotation, &scale);
        if (PedalEffectAlive(fxId)) {
            PedalSetEffectPos(fxId, position);
            PedalSetEffectScl(fxId, scale);
            PedalSetEffectRot(fxId, rotation.x, rotation.y, rotation.z);
        }
        float x, y;
        if (scene && ToInterface(position, &x, &y))
            DrawSpriteAt(sprite, x, y);
    } else if (state == BAT_SHOT) {
        model->Draw(&position, &rotation, &scale);
    }
}

void CDevilon::Draw()
{
    // The parts are drawn in the material colour with each part's own
    // alpha; the layer's diffuse and alpha switches go back off after them.
    // The placing and the fall effects are the swarm's collision state and
    // run even when the layer cannot render.
    HyEnv* env = Layer(5);
    if (env) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(0xFFFFFFFFu, HY_ATTR_DIFFUSE | HY_ATTR_ALPHA);
    }
    PlaceParts();
    const KfVectorNNGL two = KfVectorPoint(2, 2, 2);
    for (int i = 0; i < DEVILON_NUM; i++) {
        const KfVectorNNGL& c = sphere[i].center;
        if (env && model) {
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            KfTranslateMatrix(&m, &m, &c);
            KfRotateMatrixXYZ(&m, &m, g_rot.x, g_rot.y, g_rot.z);
            env->_stackAttribute();
            HyAttribute* a = env->GetCurrentAttribute();
            a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
            a->m_alpha = alpha[i];
            HyMotion* motion = alive[i] ? flyMotion : fallMotion;
            if (motion) {
                model->SetMotion(motion);
                model->SetFrameMotion(frame[i]);
            }
            model->Draw(&m);
        }
        if (falling[i]) {
            falling[i] = false;
            PedalCreateEffect(fxId[i], PEDALGAME08_BANK, 2, 19, 5, c.x, c.y, c.z);
        }
        if (PedalEffectAlive(fxId[i])) {
            PedalSetEffectPos(fxId[i], c);
            PedalSetEffectScl(fxId[i], two);
            PedalSetEffectRot(fxId[i], g_rot.x, g_rot.y, g_rot.z);
        }
    }
    if (env) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(~uint32_t(HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0);
    }
}

void CPedalGame08::Draw()
{
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    // The camera control poses layer 5's camera whether or not the layer
    // renders, so that aiming follows the view.
    if (camera)
        camera->Draw();
    if (!Layer(5)) {
        if (phase <= MG_LOOP && devilon)
            devilon->Draw();
        return;
    }
    const KfVectorNNGL one = KfVectorPoint(1, 1, 1);
    if (phase <= MG_LOOP) {
        for (CBat* bat : bats)
            bat->DrawBat();
        for (int i = 0; i < 3; i++)
            if (backdrop[i])
                backdrop[i]->Draw(&stageOffset, &kNoTurn, &one);
        if (backdrop[3])
            backdrop[3]->Draw(&stageOffset, &kNoTurn, &one);
        for (int w = 0; w < 3; w++) {
            const Windmill& m = mill[w];
            if (windmillModel[w] && m.visible && (!m.falling || m.fallCount % 2 == 1))
                windmillModel[w]->Draw(&m.pos, &m.rot, &m.scale);
        }
        if (star && star->state != STAR_ENDED) {
            CStar& s = *star;
            if (s.sideParts && s.starPhase != 2) {
                KfRotationNNGL turn = {0, 0, static_cast<int32_t>(20.0f * s.position.x), 0};
                const KfVectorNNGL stretch = KfVectorPoint(1, 4, 1);
                for (int node : {6, 48}) {
                    KfVectorNNGL at;
                    if (s.BodyNode(node, &at))
                        s.sideParts->Draw(&at, &turn, &stretch);
                }
            }
            if (s.body)
                s.body->Draw(&s.matrix);
            if (s.shadow)
                s.shadow->Draw(&s.shadowPos, &s.shadowRot, &s.shadowScale);
            float x, y;
            if (s.starPhase == 2 && s.screenState == STAR_ON_PATH && s.bodyMotion != s.hurtMotion && s.scene &&
                ToInterface(s.position, &x, &y))
                DrawSpriteAt(s.sprite, x, y);
        }
        if (devilon)
            devilon->Draw();
        if (phase == MG_READY || phase == MG_LOOP) {
            for (int p = 0; p < 2; p++) {
                if (splashDone[p])
                    continue;
                DrawSpriteAt(splash[2 * p], 0.0f, 0.0f);
                DrawSpriteAt(splash[2 * p + 1], 0.0f, 0.0f);
            }
        }
        return;
    }
    for (int i = 0; i < 3; i++)
        if (backdrop[i])
            backdrop[i]->Draw(&stageOffset, &kNoTurn, &one);
    if (backdrop[3]) {
        KfVectorNNGL at = stageOffset + KfVectorPoint(0, 0, 150);
        at.w = 1.0f;
        const KfVectorNNGL big = KfVectorPoint(1.3f, 1.3f, 1.3f);
        backdrop[3]->Draw(&at, &kNoTurn, &big);
    }
    for (int w = 0; w < 3; w++)
        if (windmillModel[w] && mill[w].visible)
            windmillModel[w]->Draw(&mill[w].pos, &mill[w].rot, &mill[w].scale);
}
