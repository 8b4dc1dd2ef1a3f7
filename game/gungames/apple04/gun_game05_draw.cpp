// The apple-tree game's scene on render layer 5: fog and camera by
// sub-phase with the pull-back and the shake, the backdrop, the apples and
// bombs, the props, the reaction models, the catchers or their stun
// models, the following effects, the blinking lamps, the baskets with their
// sparkles, the head smoke and the translucent ground markers.
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/apple04/gun_game05_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_matrix.h"

using namespace gun05;

namespace {

const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);
const KfVectorNNGL kNear = KfVectorPoint(0.0f, -27.0f, -30.0f);
const KfVectorNNGL kFar = KfVectorPoint(0.0f, -27.0f, -35.0f);
const KfVectorNNGL kProps = KfVectorPoint(0.0f, -27.0f, -23.0f);
// With 65536 units to the turn this is the same angle as 2185, about 12 degrees.
constexpr int32_t kSceneTurnY = -63351;

KfRotationNNGL Rot(int32_t y)
{
    KfRotationNNGL r;
    r.Set(0, y, 0);
    r.reserved = 0;
    return r;
}

void DrawAt(HyObject3D* m, const KfVectorNNGL& pos, const KfRotationNNGL& rot, const KfVectorNNGL& scl = kUnit)
{
    if (m)
        m->Draw(&pos, &rot, &scl);
}

void Light(int scene)
{
    if (pLightMgr)
        pLightMgr->SetLightScene(scene);
}

// Layer 5's attribute, stacked before it is changed.
HyAttribute* Attribute(HyEnv* env)
{
    if (!env)
        return nullptr;
    // The current attribute is fetched after the stacking, so the caller changes the new entry.
    // Without an environment the result is null, which callers have to test.
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

void Translation(KfMatrixNNGL* m, const KfVectorNNGL& t)
{
    m->m[12] = t.x;
    m->m[13] = t.y;
    m->m[14] = t.z;
}

// The node's world matrix of a placed model; the placement alone without
// the model or node.
KfMatrixNNGL NodeMatrix(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                        const KfVectorNNGL& scl)
{
    KfMatrixNNGL m;
    if (model == nullptr || !model->GetNodeConverted(&m, &pos, &rot, &scl, node)) {
        KfUnitMatrix(&m);
        HyObject3DComposeTRS(&m, &m, &pos, &rot, &scl);
    }
    return m;
}

// Per catcher: root node, basket node, following effect, marker height,
// marker scale and level raise.
struct Side {
    int rootNode, basketNode, follow;
    float markerY, markerScale;
    int16_t markerRaise;
};
// The basket nodes are the bounce basket nodes of kRow. The left marker lies at the height where
// apples land and the right one 0.01 above it, so the two do not share a height where they meet.
constexpr Side kSide[2] = {{1, 11, 13205, -23.0f, 2.0f, 3}, {2, 12, 13206, -22.99f, 1.5f, 4}};

}  // namespace

// The steps match the marks at which _hanging sounds: a fuse of 60 gives model 60, 61 gives 59,
// and above 240, when the bomb drops, it is 56. _drawApples subtracts 56 to index bombModel.
int32_t CGunGame05::BombModel(float fuse)
{
    if (fuse <= 60.0f)
        return 60;
    if (fuse <= 120.0f)
        return 59;
    if (fuse <= 180.0f)
        return 58;
    if (fuse <= 240.0f)
        return 57;
    return 56;
}

// Only x comes from the catcher's root node, so the stun model stands where the motion has carried
// the catcher sideways, but at the catcher's own height and depth.
KfMatrixNNGL CGunGame05::StunPlacement(int c) const
{
    KfMatrixNNGL n = NodeMatrix(catcher[c], kSide[c].rootNode, catcherPos[c], catcherRot[c], catcherScale[c]);
    n.m[13] = catcherPos[c].y;
    n.m[14] = catcherPos[c].z;
    KfRotateMatrixXYZ(&n, &n, 0x8000, 0x4000, 0xC000);
    return n;
}

void CGunGame05::Draw()
{
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    const float scale = mg::Scale();
    // Without an environment the models are still drawn; just the fog, camera and attribute
    // changes fall away, hence the tests below.
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    HyCamera* cam = env ? env->m_camera : nullptr;
    if (env) {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        const KfVectorNNGL zero = KfVectorPoint(0.0f, 0.0f, 0.0f);
        KfTranslateMatrix(&m, &m, &zero);
        env->SetCurrentMatrix(&m);
    }
    if (HyAttribute* a = Attribute(env)) {
        a->_setControl(0xFFFFFFFFu, HY_ATTR_FOG);
        a->m_fogNear = 500.0f;
        a->m_fogFar = 5000.0f;
        a->m_fogNearAmount = 0.0f;
        a->m_fogFarAmount = 0.5f;
        a->m_fogColor = 0xCBF0u;
    }
    if (cam)
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
    const KfRotationNNGL scene = Rot(kSceneTurnY);
    if (HyAttribute* a = Attribute(env))
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
    // The backdrop sets the camera for the sub-phase, so it has to come before the shake, which
    // overrides that position.
    _drawBackdrop(env, cam, scene);

    // The shake: heights -5 and -15 by the timer's parity, -10 again once it
    // has run out in the last sub-phase.
    if (shakeTimer > 0.0f) {
        // A blast sets the timer to 20. At scale 1 it is 19 in the first frame, giving height -5,
        // then 18, giving -15, and so on.
        shakeTimer -= scale;
        if (cam)
            cam->SetPosition(0.0f, int(shakeTimer) % 2 == 0 ? -15.0f : -5.0f, camDistance);
    }
    if (shakeTimer <= 0.0f && subPhase == 4 && cam)
        cam->SetPosition(0.0f, -10.0f, camDistance);

    Light(1);
    _drawApples();
    Light(2);
    if ((phase == MG_SUCCESS || phase == MG_RESULT || phase == MG_CLOSE) && succeeded == 1)
        DrawAt(successModel.model, catcherPos[0], catcherRot[0], catcherScale[0]);
    // Update stops the frame at the motion's end, so this test hides the model from then on until
    // the motion restarts.
    if (openingModel.model && openingModel.motion && openingModel.motion->GetMaxMotionFrame() > openingModel.frame)
        DrawAt(openingModel.model, kProps, scene);
    // Reactions that are not playing are drawn too, in the pose where _reactions left them.
    for (Gun5Anim& r : reactionModel)
        DrawAt(r.model, kProps, scene);
    _drawCatcher(0);
    // The right catcher gets a sort priority 10 higher, and the old value is put back on a newly
    // stacked attribute so that later draws do not inherit the raise.
    if (HyAttribute* a = Attribute(env)) {
        const int16_t saved = a->m_sortPriority;
        a->m_sortPriority = int16_t(saved + 10);
        _drawCatcher(1);
        if (HyAttribute* b = Attribute(env))
            b->m_sortPriority = saved;
    } else {
        _drawCatcher(1);
    }
    // The stun marks follow the catchers' roots.
    for (int c = 0; c < 2; c++) {
        const KfMatrixNNGL n = NodeMatrix(catcher[c], kSide[c].rootNode, catcherPos[c], catcherRot[c],
                                          catcherScale[c]);
        // _landed starts these effects at the catcher's position; from then on they are moved here
        // each frame for as long as they live.
        if (Calls().alive(kSide[c].follow))
            Calls().setPos(kSide[c].follow, KfVectorPoint(n.m[12], n.m[13], n.m[14]));
    }
    _drawLamps(scene);
    _drawBasket(env, 0);
    _drawBasket(env, 1);
}

void CGunGame05::_drawBackdrop(HyEnv* env, HyCamera* cam, const KfRotationNNGL& scene)
{
    // Moves the camera back 2 units a frame at scale 1 and stops at 120: from 119 the sum 121 is
    // cut to 120. It runs before SetPosition, so the new distance counts in the same frame.
    const auto pullBack = [this]() {
        const float d = camDistance + 2.0f * mg::Scale();
        camDistance = d < 120.0f ? d : 120.0f;
    };
    // The first argument masks the bits to keep and the second adds bits, so this undoes the fog
    // bit that Draw has set.
    const auto fogOff = [env]() {
        if (HyAttribute* a = Attribute(env))
            a->_setControl(~uint32_t(HY_ATTR_FOG), 0);
    };
    switch (subPhase) {
    case 0:
        if (cam) {
            cam->SetTarget(0.0f, 0.0f, 0.0f);
            cam->SetPosition(0.0f, 0.0f, camDistance);
        }
        DrawAt(near0.model, kNear, scene);
        DrawAt(far[0], kFar, scene);
        break;
    case 2:
        pullBack();
        fogOff();
        if (cam) {
            cam->SetTarget(0.0f, 10.0f, 0.0f);
            cam->SetPosition(0.0f, -10.0f, camDistance);
        }
        DrawAt(nearA2.model, kNear, scene);
        DrawAt(nearB2.model, kNear, scene);
        DrawAt(far[1], kFar, scene);
        break;
    case 4:
        pullBack();
        if (cam) {
            cam->SetTarget(0.0f, 10.0f, 0.0f);
            cam->SetPosition(0.0f, -10.0f, camDistance);
        }
        fogOff();
        DrawAt(far[2], kFar, scene);
        DrawAt(near4.model, kNear, scene);
        break;
    default:
        break;
    }
}

void CGunGame05::_drawApples()
{
    if (apples == nullptr || drawStates == nullptr)
        return;
    const KfRotationNNGL zero = Rot(0);
    for (int i = 0; i < appleCount; i++) {
        const SAPPLE& a = apples[i];
        const SDRAWSTATE& d = drawStates[i];
        if (a.state != APPLE_HANGING && a.state != APPLE_FALLING)
            continue;
        const bool hanging = a.state == APPLE_HANGING;
        // appleModel holds models 1, 3, 2 and 4: plain hanging and falling,
        // golden hanging and falling.
        if (a.golden) {
            DrawAt(appleModel[hanging ? 2 : 3], d.position, d.rotation, d.scale);
        } else if (a.bomb == 1) {
            // A falling bomb shows model 56 whatever its fuse says. Bombs are drawn with zero
            // rotation, so their swing and spin do not show.
            const int model = hanging ? BombModel(a.fuseTimer) : 56;
            DrawAt(bombModel[model - 56], d.position, zero, d.scale);
        } else {
            DrawAt(appleModel[hanging ? 0 : 1], d.position, d.rotation, d.scale);
        }
    }
}

void CGunGame05::_drawCatcher(int c)
{
    // _drawBasket makes the same choice by the same timer, so that the basket hangs on the model
    // that is shown; the two tests have to agree.
    if (stunTimer[c] > 0) {
        KfMatrixNNGL s = StunPlacement(c);
        if (stunModel[c].model)
            stunModel[c].model->Draw(&s);
        return;
    }
    DrawAt(catcher[c], catcherPos[c], catcherRot[c], catcherScale[c]);
}

void CGunGame05::_drawLamps(const KfRotationNNGL& scene)
{
    const float scale = mg::Scale();
    for (int k = 0; k < GUN05_LAMP_NUM; k++) {
        Gun5Light& l = lamps[k];
        if (l.state == 2) {
            // At scale 1 a lamp that starts lit is dark for counts 0 and 1, lit for 2 and 3, and
            // so on. After 36 frames state 1 draws it steadily and lampOn no longer matters.
            if (l.counter % 2 == 0)
                lampOn[k] = lampOn[k] ? 0 : 1;
            if (lampOn[k])
                DrawAt(lampModel[k], kProps, scene);
            l.counter = int32_t(float(l.counter) + scale);
            if (l.counter > 35)
                l.state = 1;
        } else if (l.state == 1) {
            DrawAt(lampModel[k], kProps, scene);
        }
    }
}

void CGunGame05::_drawBasket(HyEnv* env, int c)
{
    const Side& side = kSide[c];
    KfMatrixNNGL m;
    if (stunTimer[c] > 0) {
        const KfMatrixNNGL s = StunPlacement(c);
        if (stunModel[c].model == nullptr || !stunModel[c].model->GetNodeConverted(&m, &s, side.basketNode))
            m = s;
    } else {
        m = NodeMatrix(catcher[c], side.basketNode, catcherPos[c], catcherRot[c], catcherScale[c]);
    }
    const KfVectorNNGL t = KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    // The translation is set aside so that the turn works on the direction alone, as in
    // BasketPoint.
    Translation(&m, KfVectorPoint(0.0f, 0.0f, 0.0f));
    KfRotateMatrixXYZ(&m, &m, 0, 0x4000, 0xC000);
    Translation(&m, t);
    if (basket[c])
        basket[c]->Draw(&m);
    // Node 1 of the basket carries the sparkle; the basket's own matrix serves when the node
    // cannot be had.
    KfMatrixNNGL k = m;
    if (basket[c] == nullptr || !basket[c]->GetNodeConverted(&k, &m, 1))
        k = m;
    if (halfCollected[c]) {
        // The old trunk is deleted before a new one takes its place, or it would leak. Clearing
        // the flags below lets several apples collected in one frame give a single sparkle.
        delete basketSparkle[c];
        basketSparkle[c] = nullptr;
        CTrunk* trunk = new CTrunk(1.0f);
        AcrSetTrunkMatrix(trunk, &k);
        CAvpVizovezo* p = sparklePackage[c];
        if (p)
            trunk->Start(p->GetDataInst(), 0, nullptr, p->GetMomServer(), p->GetLightServer());
        else
            trunk->Start(nullptr, 0, nullptr, nullptr, nullptr);
        basketSparkle[c] = trunk;
        goldenCollected[c] = 0;
        halfCollected[c] = 0;
    }
    if (basketSparkle[c]) {
        // Set again in each frame, so the sparkle stays with the moving basket.
        AcrSetTrunkMatrix(basketSparkle[c], &k);
        Light(4);
        HyVuzuraraDraw(basketSparkle[c]);
    }
    // The smoke hangs on the left catcher's head node. Stepping it under c == 0 advances it once
    // per Draw, although this method runs twice.
    if (c == 0 && headSmoke) {
        const KfMatrixNNGL h = NodeMatrix(catcher[0], 17, catcherPos[0], catcherRot[0], catcherScale[0]);
        AcrSetTrunkMatrix(headSmoke, &h);
        headSmoke->ServerExec(mg::Scale());
        headSmoke->ServerPostExec();
        Light(4);
        HyVuzuraraDraw(headSmoke);
    }
    // The ground marker under the basket node of the catcher itself (the
    // frozen pose while stunned), white and translucent.
    const KfMatrixNNGL p = NodeMatrix(catcher[c], side.basketNode, catcherPos[c], catcherRot[c], catcherScale[c]);
    // x and z follow the node while y is fixed, so the marker slides along the ground as the
    // basket moves above it.
    const KfVectorNNGL at = KfVectorPoint(p.m[12], side.markerY, p.m[14]);
    HyAttribute* a = Attribute(env);
    const int16_t saved = a ? a->m_sortPriority : 0;
    if (a) {
        a->m_sortPriority = int16_t(saved + side.markerRaise);
        a->_setControl(0xFFFFFFFFu, HY_ATTR_DIFFUSE | HY_ATTR_ALPHA);
        a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
        a->m_alpha = 0.7f;
    }
    const KfVectorNNGL markerScale = KfVectorPoint(side.markerScale, side.markerScale, side.markerScale);
    DrawAt(catchMarker, at, Rot(0), markerScale);
    // Without this the white colour, the alpha and the raised priority would carry over to
    // whatever is drawn next.
    if (HyAttribute* b = Attribute(env)) {
        b->_setControl(~uint32_t(HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0);
        b->m_sortPriority = saved;
    }
}
