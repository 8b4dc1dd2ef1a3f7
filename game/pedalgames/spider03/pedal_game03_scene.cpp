// Mini game 15's scene: the demonstration spiders circling in the middle, the
// golden spiders hidden there until they flee, the camera's descent and rise,
// the red pulse of the light, the scrolling texture and the drawing.
#include <algorithm>

#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/pedalgames/spider03/pedal_game03_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_effect_task.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

using namespace pg03;

const float pedalgame03_ring_offset[8][2] = {
    {8, 0}, {4, 1}, {0, 2}, {-4, 1}, {-8, 0}, {-4, -1}, {0, -2}, {4, -1},
};

const float Demonstrate_Spider_Position_Array[8][5] = {
    {-7, 0, 0, -1, 0},  {15, 0, 4, -1, -1}, {-11, 0, 4, 0, -1}, {9, 0, 4, 1, -1},
    {-15, 0, 0, 1, 0},  {9, 0, -4, 1, 1},   {-11, 0, -4, 0, 1}, {15, 0, -4, -1, 1},
};

const float Demonstrate_Spider_Position_Array_Twoplayer[8][5] = {
    {-7, 0, 0, -1, 0},  {15, 0, 4, -1, -1}, {-11, 0, 4, 0, -1}, {9, 0, 4, 1, -1},
    {-15, 0, 0, 1, 0},  {9, 0, -4, 1, 1},   {-11, 0, -4, 0, 1}, {15, 0, -4, -1, 1},
};

namespace {

constexpr int B = PEDALGAME03_BANK;
constexpr int kDemoModel = 73;
constexpr int kGoldenModel = 94;
constexpr float kRing = 4.8f;

// A spider of the scene with the first model of its kind and bank 58's gate.
SharedPointer<CSpider> newSceneSpider(int model, float size)
{
    SharedPointer<CSpider> s = ObjectFactory::GetObject<CSpider>();
    if (s) {
        s->model = PedalGetObject3D(B, model);
        s->drawGate = PedalGetObject3D(SPIDER_GATE_BANK, 0);
        s->size = size;
    }
    return s;
}

// Keeps the index within 0 to 59 for the model tables: 59 plus a step of 1 wraps to 0. The
// fraction of the sum is dropped.
int8_t nextModelFrame(int8_t frame, float s)
{
    const int8_t v = static_cast<int8_t>(static_cast<int>(static_cast<float>(frame) + s));
    return v > 59 ? 0 : v;
}

}  // namespace

void CPedalGame03::Init_DemonstrateSpider(KfVectorNNGL centre)
{
    for (int i = 0; i < 8; i++) {
        demoSpiders[i] = newSceneSpider(kDemoModel, 0.6f);
        demoModelFrame = 0;
        CSpider* d = demoSpiders[i].Get();
        if (!d)
            continue;
        // An eighth of a turn per spider. The position comes from the stretched ring, while the
        // table row supplies just the facing.
        const int angle = 8192 * i;
        d->position = KfVectorPoint(centre.x + kRing * KfCos(angle) + pedalgame03_ring_offset[i][0], centre.y,
                                    centre.z + kRing * KfSin(angle) + pedalgame03_ring_offset[i][1]);
        const float* row = Demonstrate_Spider_Position_Array[i];
        d->direction = KfVectorPoint(row[3], 0.0f, row[4]);
    }
}

void CPedalGame03::Init_DemonstrateSpider_2player(KfVectorNNGL centre)
{
    for (int i = 0; i < 8; i++) {
        demoSpiders[i] = newSceneSpider(kDemoModel, 0.6f);
        demoModelFrame = 0;
        CSpider* d = demoSpiders[i].Get();
        if (!d)
            continue;
        // With two players the row gives the whole place relative to the centre, so neither the
        // ring nor its offsets are used here.
        const float* row = Demonstrate_Spider_Position_Array_Twoplayer[i];
        d->position = KfVectorPoint(centre.x + row[0], centre.y + row[1], centre.z + row[2]);
        d->direction = KfVectorPoint(row[3], 0.0f, row[4]);
    }
}

void CPedalGame03::Init_RadiusGoldenSpider(KfVectorNNGL centre)
{
    for (int i = 0; i < 6; i++) {
        goldenSpiders[i] = newSceneSpider(kGoldenModel, 1.0f);
        goldenModelFrame = 0;
        // 10922 is a sixth of a turn, rounded down. The six start almost on one point, but the 0.1
        // offset gives each its own bearing from the centre.
        if (CSpider* g = goldenSpiders[i].Get())
            g->position = KfVectorPoint(centre.x + 0.1f * KfCos(10922 * i), centre.y,
                                        centre.z + 0.1f * KfSin(10922 * i));
    }
}

// Places each spider on a small circle of radius 1.5 around its own ring point. Positions are
// rebuilt from orbitAngleA and orbitAngleB on every call, so a change made to them elsewhere does
// not last.
void CPedalGame03::MoveAround(KfVectorNNGL centre)
{
    for (int i = 0; i < 8; i++) {
        CSpider* d = demoSpiders[i].Get();
        if (!d)
            continue;
        const int ring = 8192 * i;
        const float rx = centre.x + kRing * KfCos(ring);
        const float rz = centre.z + kRing * KfSin(ring);
        float x, z;
        // Even spiders follow angle A and face along the tangent for a rising angle: at 0 they
        // stand at +1.5 in x and look towards +z.
        if (i % 2 == 0) {
            const int a = orbitAngleA;
            x = rx + 1.5f * KfCos(a);
            z = rz + 1.5f * KfSin(a);
            d->direction = KfVectorPoint(-KfSin(a), 0.0f, KfCos(a));
        } else {
            // Odd spiders face along the tangent for a falling angle B: at 0 they stand at -1.5 in
            // z and look towards -x, the way they go as B decreases. The added 0x4000 is a quarter
            // turn.
            const int b = orbitAngleB;
            x = rx + 1.5f * KfSin(b);
            z = rz - 1.5f * KfCos(b);
            d->direction = KfVectorPoint(-KfSin(b + 0x4000), 0.0f, KfCos(b + 0x4000));
        }
        x += pedalgame03_ring_offset[i][0];
        z += pedalgame03_ring_offset[i][1];
        d->position = KfVectorPoint(x, centre.y, z);
        d->size = 0.6f;
    }
}

void CPedalGame03::Move_DemonstrateSpider(KfVectorNNGL centre)
{
    (void)centre;
    const float s = Scale();
    for (SharedPointer<CSpider>& d : demoSpiders) {
        // One counter serves all eight and steps for empty slots too, so neighbours show
        // successive frames: starting from 0 with s at 1, the spiders take frames 1 to 8 of the
        // table.
        demoModelFrame = nextModelFrame(demoModelFrame, s);
        if (!d)
            continue;
        d->model = PedalGetObject3D(B, g_Spider_ModelTbl[demoModelFrame]);
        d->drawGate = PedalGetObject3D(SPIDER_GATE_BANK, 0);
    }
}

void CPedalGame03::RotateUV(float du, float dv)
{
    // The current offset is applied before it is moved on, so the starting value is shown first.
    // The offset advances even without an object.
    const float s = Scale();
    if (scrollObject)
        scrollObject->SetUvOffset(scrollUV[0], scrollUV[1]);
    // Adding 1 once is enough as long as du times s lies between 0 and 1: 0.02 less 0.05 gives
    // -0.03, which becomes 0.97.
    scrollUV[0] -= du * s;
    if (scrollUV[0] < 0.0f)
        scrollUV[0] += 1.0f;
    scrollUV[1] -= dv * s;
    if (scrollUV[1] < 0.0f)
        scrollUV[1] += 1.0f;
}

// ---------------------------------------------------------------------------
// Camera, golden spiders and light.

void CPedalGame03::CameraDescentStep()
{
    // Without a camera nothing moves and cameraSettled is not set here; _ctrl takes no press until
    // it is set.
    CCameraCtrl* c = cameraCtrl.Get();
    if (!c)
        return;
    // The camera receives the values from before this step, so the final ones reach it on the next
    // call.
    c->restPos = KfVectorPoint(5.0f, cameraHeight, cameraDepth);
    c->target = KfVectorPoint(5.0f, lookHeight, lookDepth);
    const float s = Scale();
    const bool two = playerMode == 2;
    // Per frame unit and floors: camera height and depth, target height and
    // depth.
    const float step[4] = {two ? -2.0f : -1.0f, two ? -0.64f : -0.3f, two ? -2.0f : -1.0f, two ? -0.64f : -0.3f};
    const float floor[4] = {two ? 35.62f : 40.154f, two ? 15.68f : 17.047f, two ? -14.65f : -10.1528f,
                            two ? 0.6f : 1.95f};
    float* value[4] = {&cameraHeight, &cameraDepth, &lookHeight, &lookDepth};
    // Each value stops at its own floor, but the camera height alone marks the descent as settled.
    // With one player and s at 1, a height of 40.5 drops to 39.5, is put back to 40.154 and sets
    // the flag. Landing exactly on the floor sets it one call later.
    for (int k = 0; k < 4; k++) {
        *value[k] += step[k] * s;
        if (*value[k] < floor[k]) {
            *value[k] = floor[k];
            if (k == 0)
                cameraSettled = 1;
        }
    }
}

void CPedalGame03::CameraRiseStep()
{
    // Only the rest position is set; the target stays where the descent left it. From 40.154 with
    // s at 1 the calls send 40.154, 43.154, 46.154 and then the cap.
    if (CCameraCtrl* c = cameraCtrl.Get())
        c->restPos = KfVectorPoint(5.0f, cameraHeight, 20.137295f);
    cameraHeight = std::min(cameraHeight + 3.0f * Scale(), 47.446419f);
}

void CPedalGame03::GoldenEscapeStep()
{
    const float s = Scale();
    const KfVectorNNGL centre = Centre();
    for (int k = 0; k < 6; k++) {
        // goldenOrder delays each slot in steps of 10: an order of 3 gives d = 30, so that spider
        // starts moving once the timer exceeds 130.
        const int d = goldenOrder[k] * 10;
        // The slot with the smallest delay triggers the burst, once, for all six. That is 20 ahead
        // of its own departure, so every spider has its jump speeds before JumpEscape first runs.
        if (stage3Timer > d + 80 && !goldenEffectStarted) {
            StartPairAt(goldenEffect, centre.x, centre.z, false);
            goldenEffectStarted = 1;
            for (SharedPointer<CSpider>& g : goldenSpiders) {
                if (g) {
                    g->jumpSpeed = 2.6f;
                    g->jumpLaunchSpeed = 2.6f;
                }
            }
            PedalSeStart(-1, PEDALGAME03_SE_GOLDEN_BURST, 1.0f);
        }
        if (stage3Timer > d + 100) {
            // The frame is shared by the six and steps for each slot whose delay has passed.
            goldenModelFrame = nextModelFrame(goldenModelFrame, s);
            if (CSpider* g = goldenSpiders[k].Get()) {
                g->MoveEscape(centre);
                g->JumpEscape();
                g->LoadDataBank(g_Spider_ModelGoldenTbl[goldenModelFrame]);
                // The golden spiders are drawn here, after their move and model change, because
                // Draw goes through only the manager's and the demonstration spiders. Their burst
                // effect is still drawn there.
                g->DrawEscapeSpider();
            }
        }
    }
}

void CPedalGame03::LightPulseStep()
{
    // A cycle lasts 24 timer counts, in three parts of 8. The first sends a red of 1.0 and keeps
    // lightRed unchanged, the second raises it by lightDrift, and the third lowers it if
    // lightDrift exceeds 0.105. A timer of 20 falls in the third part.
    const int n = (stage3Timer / 8) % 3;
    PedalSetParallelLight(0, 0, n == 0 ? 1.0f : lightRed, 1.0f, 1.0f, 0.0f, 10.0f, 0.0f);
    float v = lightRed;
    if (n == 1)
        v = lightRed + lightDrift;
    else if (n == 2)
        v = lightRed + 0.105f - lightDrift;
    // The new value is held within 1.0 to 5.0 and reaches the light on the next call at the
    // earliest, since the light was set above.
    lightRed = v > 5.0f ? 5.0f : std::max(v, 1.0f);
}

// ---------------------------------------------------------------------------
// Drawing.

void CPedalGame03::Draw()
{
    // The range test relies on the order of the phase constants; phases outside it draw nothing at
    // all.
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    CCameraCtrl* c = cameraCtrl.Get();
    if (phase == MG_RETRYBONUS) {
        if (c) {
            // The hold set here lasts until a draw in the ready phase clears it. The spiders and
            // effects are left out, but the background below is still drawn.
            c->hold = 1;
            c->Draw();
        }
    } else {
        if (phase == MG_READY && c)
            c->hold = 0;
        if (spiderManager)
            spiderManager->Draw();
        if (c)
            c->Draw();
        for (SharedPointer<CSpider>& d : demoSpiders)
            if (d)
                d->Draw();
        HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
        AckTrunk* trunks[5] = {stampEffect[0].trunk, needleEffect[0].trunk, stampEffect[1].trunk,
                               needleEffect[1].trunk, goldenEffect.trunk};
        for (AckTrunk* t : trunks) {
            if (!t || !env)
                continue;
            AcrSelectEffectLight();
            HyVuzuraraDraw(t);
        }
    }
    // The base object gates the whole background: without it the figure and the scrolling object
    // are not drawn either.
    if (!baseObject)
        return;
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    if (!env)
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    // Resets the matrix, so the positions below are not combined with one left by earlier drawing.
    env->SetCurrentMatrix(&unit);
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    const KfVectorNNGL at = KfVectorPoint(5.6f, -4.1f, 3.8f);
    const KfVectorNNGL big = KfVectorPoint(1.3f, 1.3f, 1.3f);
    baseObject->Draw(&at, &none, &big);
    if (figureObject)
        figureObject->Draw(&at, &none, &big);
    if (scrollObject) {
        const KfVectorNNGL scrollAt = KfVectorPoint(5.6f, 3.8f, -4.1f);
        const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
        scrollObject->Draw(&scrollAt, &none, &one);
    }
}
