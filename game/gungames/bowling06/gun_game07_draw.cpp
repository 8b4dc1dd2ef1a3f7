// How the bowling game is seen: the follow camera, the lights, the animated
// scenery, the score board, the STRIKE and SPARE signs and the frame's
// drawing.
#include "game/app/data_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

// Looks the model up in the bank on each call and keeps nothing, so the result has to be tested
// for null or handed to DrawAt, which does that.
HyObject3D* Object(int n) { return DataMgr_GetObject3D(GUN07_BANK, n); }

// A null model is skipped, so callers can pass a lookup result or the model of a G07Anim untested.
// A negative scale mirrors the model, which Draw uses for the second image of pair.
void DrawAt(HyObject3D* model, const KfVectorNNGL& pos, float sx, float sy, float sz)
{
    if (!model)
        return;
    KfRotationNNGL zero;
    zero.Set(0, 0, 0);
    const KfVectorNNGL scale = KfVectorPoint(sx, sy, sz);
    model->Draw(&pos, &zero, &scale);
}
const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);

// A looping frame step: back to the start when past the last frame.
void Loop(G07Anim* a, float step)
{
    // The overshoot is dropped, not carried over: a frame that passes the maximum goes back
    // exactly to the start frame. Without a motion there is no upper bound and the frame just
    // counts on.
    a->frame += step;
    if (a->motion && a->frame > a->motion->GetMaxMotionFrame())
        a->frame = a->motion->GetStartMotionFrame();
    if (a->model && a->model->GetDrawState().motion)
        a->model->SetFrameMotion(a->frame);
}

}  // namespace

void CGunGame07::_lights()
{
    if (!pLightMgr)
        return;
    KfVectorNNGL d0 = KfVectorDirection(10.0f, 10.0f, 10.0f);
    KfVectorNNGL d1 = KfVectorDirection(-10.0f, 10.0f, -10.0f);
    pLightMgr->SetParallelLight(0, 0, 0.6f, 0.6f, 0.8f, &d0, 1, 60.0f, -1, -1);
    pLightMgr->SetParallelLight(0, 1, 0.8f, 1.2f, 0.8f, &d1, 1, 60.0f, -1, -1);
}

void CGunGame07::Camera_set()
{
    const float s = mg::Scale();
    // The offset climbs by 2.5 per unit of time scale and stops at 0. From the -310 that Init
    // sets, this takes 124 steps at scale 1, and during them the view slides back from the pin end
    // towards the ball.
    cameraOffset = cameraOffset + 2.5f * s < 0.0f ? cameraOffset + 2.5f * s : 0.0f;
    float z = (ball ? ball->position.z : 0.0f) + 45.0f + cameraOffset;
    // Keeps the eye in front of the pins. With the offset at 0, a ball at z = -100 puts the eye at
    // -55, while a ball at -360 would put it at -315 and is held at -310.
    if (z < -310.0f || ballReturned)
        z = -310.0f;
    cameraPosition[0] = 0.0f;
    cameraPosition[1] = 11.0f;
    cameraPosition[2] = z;
}

void CGunGame07::play_other()
{
    const float s = mg::Scale();
    Loop(&sideA, s);
    Loop(&reaction, 0.7f * s);
    Loop(&sideB, s);
}

void CGunGame07::play_sb()
{
    boardFrame += boardMotionSpeed * mg::Scale();
    // The board motion plays once and rests one frame before its maximum. Speed 0 keeps it there
    // until Reset or state_control sets the start frame and speed 1 again.
    if (boardMotion && boardFrame > boardMotion->GetMaxMotionFrame() - 1.0f) {
        boardFrame = boardMotion->GetMaxMotionFrame() - 1.0f;
        boardMotionSpeed = 0.0f;
    }
    boardBaseModel = Object(58);
    // The rack numbers run to 9: a later rack keeps showing the last.
    if (rackNumber >= 1 && rackNumber <= 9)
        rackNumberDigit = rackNumberDigits[rackNumber - 1];
    // pinsThisThrow belongs to the current throw, so the first count freezes once the second throw
    // begins. With 7 pins and then 2, the board shows 7, 2 and a total of 9.
    if (firstThrowOfRack)
        firstThrowPins = pinsThisThrow;
    else
        secondThrowPins = pinsThisThrow;
    rackTotal = firstThrowPins + secondThrowPins;
    // The digit tables hold 11 models, for 0 to 10 pins, so the clamp keeps a count outside that
    // range from indexing past them.
    auto digit = [](HyObject3D* const* table, int n) { return table[n < 0 ? 0 : (n > 10 ? 10 : n)]; };
    firstThrowDigit = digit(firstThrowDigits, firstThrowPins);
    secondThrowDigit = digit(secondThrowDigits, secondThrowPins);
    rackTotalDigit = digit(rackTotalDigits, rackTotal);
    // A spare shows entry 10 of the second table instead of the number of pins. A strike is kept
    // out by the test on firstThrowPins, which is 10 then.
    if (allDown && firstThrowPins != 10)
        secondThrowDigit = secondThrowDigits[10];
    for (HyObject3D* m : {boardFrameModelA, boardFrameModelB, boardBaseModel, firstThrowDigit, secondThrowDigit,
                          rackNumberDigit, rackTotalDigit})
        if (m && boardMotion) {
            m->SetMotion(boardMotion);
            m->SetFrameMotion(boardFrame);
        }
}

void CGunGame07::init_cse()
{
    _freeSprites();
    cseCrops[0] = CsNewCrops(GUN07_SIGN_BANK, 5, 7);
    cseScene[G07_SIGN_SPARE] = CsNewScene(GUN07_SIGN_BANK, 3);
    cseScene[G07_SIGN_STRIKE] = CsNewScene(GUN07_SIGN_BANK, 4);
    for (int k : {int(G07_SIGN_SPARE), int(G07_SIGN_STRIKE)}) {
        CCsPlayer& sign = cseSprite[k];
        // A reference, so the assignments below change the member that check_strike steps and
        // draw_cse tests.
        float& frame = k == G07_SIGN_SPARE ? spareFrame : strikeFrame;
        frame = 0.0f;
        if (!cseScene[k])
            continue;
        sign.Initialize(cseCrops[0], cseScene[k], 0, 1.0f, CS_DEFAULT_PRIORITY);
        sign.SetAnimBankNo(0);
        // A sign starts finished: hidden until a strike or spare restarts it.
        frame = float(CsGetEndFrame(&sign));
        sign.SetFrame(0.0f);
        sign.CalcScene(false);
    }
}

// Update calls this after check_strike has stepped the signs. A sign is drawn while its frame is
// below the end frame, the same test SignStep uses, and environment 5 is selected again afterwards
// because the lane's drawing and fog work on it.
void CGunGame07::draw_cse()
{
    if (!g_EnvMgr)
        return;
    if (Hud_SetLayer(16)) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        for (int k : {int(G07_SIGN_STRIKE), int(G07_SIGN_SPARE)}) {
            const float frame = k == G07_SIGN_SPARE ? spareFrame : strikeFrame;
            if (cseScene[k] && frame < float(CsGetEndFrame(&cseSprite[k])))
                cseSprite[k]._DrawProcess(0, &unit);
        }
    }
    g_EnvMgr->SetEnv(5);
}

void CGunGame07::Draw()
{
    // A range test, so it depends on the order of the phase enumerators: a phase placed between
    // these two is drawn as well.
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    HyAttribute* attr = env ? env->GetCurrentAttribute() : nullptr;
    if (attr)
        attr->m_depthWriteOff[0] = attr->m_depthWriteOff[1] = attr->m_depthWriteOff[2] = 0;
    _lights();

    // Camera.
    KfVectorNNGL eye, at;
    if (endCamera) {
        eye = KfVectorPoint(-21.42f, 36.624f, -98.542f);
        at = KfVectorPoint(-82.176f, 18.988f, cameraOffset + 24.614f);
    } else {
        eye = KfVectorPoint(cameraPosition[0], cameraPosition[1], cameraPosition[2]);
        const float bz = ball ? ball->position.z : 0.0f;
        // The ball's z is limited to -350 before the offset is added, so the view does not follow
        // a ball past the lane end, yet the target still slides together with the eye during the
        // lead-in.
        at = KfVectorPoint(0.0f, 5.0f, (ballReturned ? -350.0f : (bz > -350.0f ? bz : -350.0f)) + cameraOffset);
    }
    cameraTarget[0] = at.x;
    cameraTarget[1] = at.y;
    cameraTarget[2] = at.z;
    if (env && env->m_camera) {
        const KfVectorNNGL up = KfVectorPoint(0.0f, 1.0f, 0.0f);
        env->m_camera->SetPosition(&eye);
        env->m_camera->SetTarget(&at);
        env->m_camera->SetUpVector(&up);
    }

    for (Ctarget* p : pins) {
        // Pins knocked down by the first throw are made inactive by Reset and so vanish for the
        // second throw.
        if (!p || !p->active || !p->model)
            continue;
        if (p->motion) {
            p->model->SetMotion(p->motion);
            p->model->SetFrameMotion(p->motionFrame);
        }
        p->model->Draw(&p->world);
    }
    if (ball) {
        if (ballReturned) {
            if (ball->returnModel)
                ball->returnModel->Draw(&ball->translation);
        } else if (HyObject3D* m = Object(subPhase == 0 ? 5 : (subPhase == 2 ? 6 : 7))) {
            m->Draw(&ball->world);
            // The reflection below the lane: flipped in y about the ball's
            // height, then moved so that its centre lies at 1.5 - 2y.
            KfMatrixNNGL mirror = ball->world;
            // Negates the y part of all four rows, the translation row included, so m[13] is
            // already -y when 1.5 - y is added. For y = 2 that is -2 - 0.5 = -2.5.
            for (int c = 0; c < 4; c++)
                mirror.m[c * 4 + 1] = -mirror.m[c * 4 + 1];
            mirror.m[13] += 1.5f - ball->position.y;
            m->Draw(&mirror);
        }
    }
    // The priority is lowered for the next three models and raised again below. The two changes
    // must stay paired, because the attribute outlives the frame and would otherwise drift by one
    // per draw.
    if (attr)
        attr->m_sortPriority = int16_t(attr->m_sortPriority - 1);
    DrawAt(Object(9), kOrigin, 2, 2, 2);
    DrawAt(Object(10), kOrigin, 2, 2, 2);
    DrawAt(reaction.model, kOrigin, 2, 2, 2);
    if (attr) {
        attr->m_sortPriority = int16_t(attr->m_sortPriority + 1);
        // These bits apply to the backdrop alone and are cleared straight after it. The colour and
        // alpha values stay in the attribute.
        attr->m_control |= 0x9u;
        attr->m_color[0] = attr->m_color[1] = attr->m_color[2] = 1.0f;
        attr->m_alpha = 0.8f;
    }
    DrawAt(backdropSwapped ? swap.model : Object(12), kOrigin, 2, 2, 2);
    if (attr)
        attr->m_control &= ~0x9u;
    if (HyObject3D* lane = Object(73)) {
        const float s = mg::Scale();
        float u = 0.0f, v = 0.0f;
        lane->GetUvOffset(&u, &v);
        u += 0.05f * s;
        if (u > 1.0f)
            u -= s;
        if (v > 1.0f)
            v -= s;
        lane->SetUvOffset(u, v);
    }
    if (!resultStarted) {
        DrawAt(sideA.model, kOrigin, 2, 2, 2);
        DrawAt(sideB.model, kOrigin, 1, 1, 1);
        for (HyObject3D* m : {boardFrameModelA, boardFrameModelB, boardBaseModel, firstThrowDigit, secondThrowDigit,
                              rackNumberDigit, rackTotalDigit})
            DrawAt(m, boardPosition, 1, 1, 1);
    }
    DrawAt(bigOne.model, kOrigin, 2, 2, 2);
    DrawAt(pair.model, kOrigin, 2, 2, 2);
    // The same model once more with y negated. Both stand at the origin, so this is the mirror
    // image in the plane y = 0.
    DrawAt(pair.model, kOrigin, 2, -2, 2);
    GunFx_LifeBox(GunFx_LifeBoxOpen(timeLeft, lifeBoxTime, lifeBoxWindow, lifeBoxShown), &lifeBoxEffectPending,
                  lifeBoxPos, lifeBoxRot, lifeBoxScale);
}
