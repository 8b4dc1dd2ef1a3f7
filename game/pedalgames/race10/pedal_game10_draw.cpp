// What the river crossing draws: the fog of the play, the camera, heroes and
// segments of layer 5 with each hero's head and foot effect, the result
// props, and the lane marks of the current segment's frog rows on layer 16.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/Math/Math/nnmath.h"

namespace {

// Effect entries of bank 134 (data, resources) of F0, F1, H0 and H1.
constexpr int kHeroFx[PEDALGAME10_EFFECT_NUM][2] = {{5, 19}, {6, 20}, {7, 21}, {8, 22}};
// Scenes of bank 321 played by M1 to M6; the crops and their textures.
constexpr int kMarkScene[PEDALGAME10_SCENE_NUM] = {2, 3, 4, 5, 0, 1};
constexpr int kCropsEntry = 6;
constexpr int kTexturesEntry = 7;
// Object rows along x and the far and near points of marks 1 and 2 along z
// with their sprite players.
constexpr float kRowX[3] = {-50.0f, 0.0f, 50.0f};
struct MarkPoints {
    float farZ;
    int farSprite;
    float nearZ;
    int nearSprite;
};
constexpr MarkPoints kMark[2] = {
    {-112.5f, P10_MARK1_FAR, 70.0f, P10_MARK1_NEAR},
    {-104.5f, P10_MARK2_FAR, 75.0f, P10_MARK2_NEAR},
};
// Fog of the play.
constexpr float kFogNear = 100.0f;
constexpr float kFogFar = 700.0f;
constexpr float kFogFarAmount = 25.0f;
constexpr uint32_t kFogColour = 0x7F7F7Fu;

// Turn units per radian.
constexpr float kTurnsPerRadian = 10430.378f;

void stepTrunk(AckTrunk* trunk, KfMatrixNNGL* m)
{
    if (!trunk)
        return;
    AcrSetTrunkMatrix(trunk, m);
    trunk->ServerExec(FrameRateMgr_GetScale());
}

// A world point projected with layer 5's camera onto its screen, in the
// 1360 x 768 layout; false when it cannot be projected.
bool toLayout(const KfVectorNNGL& world, float* x, float* y)
{
    HyCamera* camera = g_CamMgr ? g_CamMgr->GetCamera(ENV_LAYER_MAIN) : nullptr;
    HyScreen* screen = g_CamMgr ? g_CamMgr->GetScreen(ENV_LAYER_MAIN) : nullptr;
    if (!camera || !screen)
        return false;
    const float w = screen->GetWidth(), h = screen->GetHeight();
    if (w <= 0.0f || h <= 0.0f)
        return false;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    float px = 0.0f, py = 0.0f;
    if (!camera->CalculateProjection(&unit, &world, &px, &py, screen))
        return false;
    CsScreenToLayout(px, py, w, h, x, y);
    return true;
}

void drawMark(CCsPlayer& sprite, float x, float z)
{
    float sx = 0.0f, sy = 0.0f;
    if (toLayout(KfVectorPoint(x, 0.0f, z), &sx, &sy))
        CsDrawLayout(&sprite, sx, sy);
}

}  // namespace

void CPedalGame10::GetACROdata()
{
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        PedalDelete(effectPackage[i]);
        effectPackage[i] = AvpVizovezo_LoadFromBank(RACE10_BANK, kHeroFx[i][0], kHeroFx[i][1], 0);
    }
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        PedalDelete(effectTrunk[i]);
        CAvpVizovezo* pkg = effectPackage[i];
        if (!pkg)
            continue;
        CTrunk* trunk = new CTrunk(1.0f);
        trunk->Start(pkg->GetDataInst(), 0, nullptr, pkg->GetMomServer(), pkg->GetLightServer());
        effectTrunk[i] = trunk;
    }
}

void CPedalGame10::CreateCSE()
{
    if (!DataMgr_IsLoadDataBank(PEDALGAME10_UI_BANK))
        return;
    PedalDelete(crops);
    crops = CsNewCrops(PEDALGAME10_UI_BANK, kCropsEntry, kTexturesEntry);
    for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++) {
        sprites[i].SetScene(nullptr);
        PedalDelete(scenes[i]);
        scenes[i] = CsNewScene(PEDALGAME10_UI_BANK, kMarkScene[i]);
        if (!crops || !scenes[i])
            continue;
        sprites[i].Initialize(crops, scenes[i], 0, 1.0f, CS_DEFAULT_PRIORITY);
        sprites[i].SetAnimBankNo(0);
    }
    for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++) {
        if (!sprites[i].scene)
            continue;
        sprites[i].SetFrame(0.0f);
        sprites[i].SetLoop(true);
    }
}

void CPedalGame10::UpdateACRO()
{
    struct Hero {
        CPlayerRole* hero;
        int head, foot;
        float lift, drop;
    };
    const Hero heroes[2] = {
        {tovin.Get(), P10_FX_HEAD0, P10_FX_FOOT0, 35.0f, 34.0f},
        {tovina.Get(), P10_FX_HEAD1, P10_FX_FOOT1, 28.0f, 27.0f},
    };
    const KfVectorNNGL eye = camera ? camera->restPos : KfVectorPoint(0.0f, 0.0f, 0.0f);
    for (const Hero& h : heroes) {
        if (!h.hero)
            continue;
        KfVectorNNGL p = h.hero->position;
        p.y += h.lift;
        const float a = std::atan((p.y - eye.y) / (p.z - eye.z));
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfTranslateMatrix(&m, &m, &p);
        KfRotateMatrixY(&m, &m, 0x8000);
        KfRotateMatrixX(&m, &m, static_cast<int>(a * kTurnsPerRadian));
        nnScaleMatrix(&m, &m, 0.7f, 0.7f, 0.7f);
        stepTrunk(effectTrunk[h.head], &m);
        if (h.hero->action == P10_ACT_FIRST || h.hero->action == P10_ACT_STAND) {
            p.y -= h.drop;
            KfUnitMatrix(&m);
            KfTranslateMatrix(&m, &m, &p);
            stepTrunk(effectTrunk[h.foot], &m);
        }
    }
}

void CPedalGame10::DrawCSE()
{
    for (int r = 0; r < 3; r++) {
        const int mark = laneMarks[r];
        if (mark != 1 && mark != 2)
            continue;
        const MarkPoints& m = kMark[mark - 1];
        drawMark(sprites[m.farSprite], kRowX[r], m.farZ);
        drawMark(sprites[m.nearSprite], kRowX[r], m.nearZ);
    }
}

void CPedalGame10::Post()
{
    for (AckTrunk* t : effectTrunk)
        if (t)
            t->ServerPostExec();
}

void CPedalGame10::Draw()
{
    if (!g_EnvMgr)
        return;
    auto drawPlay = [this](bool effects) {
        if (camera)
            camera->Draw();
        if (tovin)
            tovin->ObjectDraw();
        if (tovina)
            tovina->ObjectDraw();
        HyEnv* env = _hy_env_current;
        for (SharedPointer<P10_Stage>* s : {&prevStage, &curStage, &nextStage})
            if (*s)
                (*s)->Draw(env);
        if (!effects)
            return;
        const struct {
            CPlayerRole* hero;
            int head, foot;
        } heroes[2] = {{tovin.Get(), P10_FX_HEAD0, P10_FX_FOOT0}, {tovina.Get(), P10_FX_HEAD1, P10_FX_FOOT1}};
        for (const auto& h : heroes) {
            if (!h.hero)
                continue;
            AcrSelectEffectLight();
            if (effectTrunk[h.head])
                HyVuzuraraDraw(effectTrunk[h.head]);
            if (h.hero->action == P10_ACT_FIRST || h.hero->action == P10_ACT_STAND) {
                AcrSelectEffectLight();
                if (effectTrunk[h.foot])
                    HyVuzuraraDraw(effectTrunk[h.foot]);
            }
        }
    };
    auto drawProps = [this] {
        for (auto& p : endScene)
            if (p)
                p->ObjectDraw();
        for (auto& p : endSceneArray)
            if (p)
                p->ObjectDraw();
    };

    if (g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN)) {
        HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        switch (phase) {
        case MG_INIT:
            if (env) {
                env->_stackAttribute();
                if (HyAttribute* a = env->GetCurrentAttribute()) {
                    a->_setControl(~0u, HY_ATTR_FOG);
                    a->m_fogNear = kFogNear;
                    a->m_fogFar = kFogFar;
                    a->m_fogNearAmount = 0.0f;
                    a->m_fogFarAmount = kFogFarAmount;
                    a->m_fogColor = kFogColour;
                }
            }
            break;
        case MG_RULE:
            if (camera)
                camera->Draw();
            break;
        case MG_RETRYBONUS:
        case MG_READY:
            drawPlay(true);
            break;
        case MG_LOOP:
            // The verdict's frame is still a play frame (the result phase is
            // handed over in the next), but the result scene has already
            // zeroed the camera control: drawing it would leave layer 5's
            // camera looking from the origin at the origin for the whole
            // result. That frame draws the result props instead.
            if (succeeded || failed)
                drawProps();
            else
                drawPlay(true);
            break;
        case MG_SUCCESS:
        case MG_FAILED:
        case MG_RESULT:
            drawProps();
            break;
        case MG_CLOSE:
            if (succeeded || failed)
                drawProps();
            else
                drawPlay(false);
            break;
        default:
            break;
        }
    }
    if (g_EnvMgr->IsEnableRender(16)) {
        g_EnvMgr->SetEnv(16);
        if (phase == MG_LOOP)
            DrawCSE();
    }
}
