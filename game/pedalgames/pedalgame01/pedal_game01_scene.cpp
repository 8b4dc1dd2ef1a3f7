// Mini game 13's presentation: the objects taken from the banks, the rose
// and figure motions, the effect players, the end animations and drawing.
#include <algorithm>
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedalgame01/pedal_game01.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Bank passed to start and to every lookup in Load except shadowA, which comes from the shadow
// bank.
constexpr int B = PEDALGAME01_BANK;
// Resource entries follow their effect entries at this distance.
constexpr int kRes = 39;

enum : int {
    SE_WIN = 947512,
};

// Tube models by sub-phase (0, 2, 4), and the lit sub-phase-0 models.
constexpr int kTubeEntry[3][6] = {
    {12, 17, 27, 22, 32, 37},
    {16, 21, 31, 26, 36, 41},
    {15, 20, 30, 25, 35, 40},
};
// These are drawn for sub-phases 0 and 1 only. In the later ones Draw takes the kTubeEntry model
// whether the tube is lit or not.
constexpr int kTubeLitEntry[6] = {14, 19, 29, 24, 34, 39};
// Indexed by subIndex, not by the raw sub-phase, and the entries are not in ascending order:
// sub-phase 2 uses entry 6 and sub-phase 4 entry 5.
constexpr int kStageEntry[3] = {4, 6, 5};
constexpr int kRoseEntry[5] = {7, 8, 9, 10, 11};
// Entry 7 occurs twice. Each slot gets its own duplicate, so the first and last figure can play
// different motions at the same time.
constexpr int kFigureEntry[6] = {7, 8, 9, 10, 11, 7};
constexpr int kFigureMotion[6] = {133, 134, 135, 136, 137, 138};
// The order must match the slots of charaMotions; Load makes slot 0 the starting motion.
constexpr int kCharaMotion[5] = {147, 143, 144, 146, 142};

// Tube effect offsets from the stage base: set A and set B.
constexpr float kTubeA[6][3] = {
    {-48.375f, 7.829f, -175.962f}, {48.375f, 7.829f, -175.962f}, {-48.375f, 7.829f, -338.849f},
    {48.375f, 7.829f, -338.849f},  {-48.375f, 7.829f, -13.074f}, {48.375f, 7.829f, -13.074f},
};
// In both sets even indices have negative x and odd ones positive x. KickEffects relies on this
// when it compares j % 2 with the kicking side.
constexpr float kTubeB[6][3] = {
    {-48.0f, 8.0f, -175.0f}, {48.0f, 8.0f, -175.0f}, {-48.0f, 8.0f, -338.0f},
    {48.0f, 8.0f, -338.0f},  {-48.0f, 8.0f, -13.0f}, {48.0f, 8.0f, -13.0f},
};

float Scale()
{
    return FrameRateMgr_GetScale();
}

// Starts an effect of this game's bank under the given id. The resource entry is derived from the
// effect entry, so entry 34 is paired with resource 73.
int start(int id, int entry, float x, float y, float z)
{
    return PedalStartEffect(id, B, entry, entry + kRes, 5, x, y, z);
}

// Maps a sub-phase to the index used by stage and by the second dimension of tubeModel: 0 and 1
// give 0, 2 and 3 give 1, and 4 or more gives 2.
int subIndex(int8_t subPhase)
{
    return subPhase >= 4 ? 2 : subPhase >= 2 ? 1 : 0;
}

// A model that could not be obtained is skipped, so callers need no null test of their own.
void drawAt(HyObject3D* o, const KfVectorNNGL& pos, const KfRotationNNGL& rot, const KfVectorNNGL& scl)
{
    if (o)
        o->Draw(&pos, &rot, &scl);
}

KfVectorNNGL vec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.Set(x, y, z);
    v.w = 1.0f;
    return v;
}

// Set takes only the three angles, so the reserved word is cleared separately.
KfRotationNNGL rot0()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    r.reserved = 0;
    return r;
}

// Selects a layer, resets its matrix to identity and puts its camera on the z axis, looking at
// another point of that axis. The layer stays current afterwards, so the last call decides where
// later draws go. Returns null without a manager or layer; a layer without a camera is still
// returned.
HyEnv* aimLayer(int layer, float camZ, float targetZ)
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(layer) : nullptr;
    if (!env)
        return nullptr;
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    env->SetCurrentMatrix(&m);
    if (env->m_camera) {
        env->m_camera->SetTarget(0.0f, 0.0f, targetZ);
        env->m_camera->SetPosition(0.0f, 0.0f, camZ);
    }
    return env;
}

}  // namespace

// Duplicated objects belong to this game and Clear destroys them, while tubes and motions are
// borrowed from the bank. Since Clear runs first and reads the pointers, they must already be
// initialised when Load is called.
void CPedalGame01::Load()
{
    // A restart after a join loads again on the same object.
    Clear();
    shadowA = PedalDuplicateObject3D(PEDALGAME01_SHADOW_BANK, 0);
    shadowB = PedalDuplicateObject3D(B, 48);
    for (int k = 0; k < 3; k++)
        stage[k] = PedalDuplicateObject3D(B, kStageEntry[k]);
    for (int j = 0; j < PEDALGAME01_TUBE_NUM; j++) {
        // The table is ordered by sub-phase first and the member by tube first, hence the swapped
        // indices: tubeModel[1][2] gets kTubeEntry[2][1], entry 20.
        for (int k = 0; k < 3; k++)
            tubeModel[j][k] = PedalGetObject3D(B, kTubeEntry[k][j]);
        tubeLitModel[j] = PedalGetObject3D(B, kTubeLitEntry[j]);
    }
    roseIdle = DataMgr_GetMotion(B, 139);
    roseBloom = DataMgr_GetMotion(B, 140);
    // There are five models for up to six roses, so roses can share one. That is why the animation
    // frame is kept per rose in roseFrame and put on the model just before it is drawn.
    for (int m = 0; m < 5; m++) {
        roseModel[m] = PedalDuplicateObject3D(B, kRoseEntry[m]);
        if (roseModel[m] && roseIdle) {
            roseModel[m]->SetMotion(roseIdle);
            roseModel[m]->SetFrameMotion(roseIdle->GetStartMotionFrame());
        }
    }
    // Without the idle motion the roses start at frame 0.
    const int idleStart = roseIdle ? static_cast<int>(roseIdle->GetStartMotionFrame()) : 0;
    for (int i = 0; i < PEDALGAME01_ROSE_MAX; i++) {
        roseFrame[i] = idleStart;
        blooming[i] = 0;
    }
    for (int k = 0; k < 5; k++)
        charaMotions[k] = DataMgr_GetMotion(B, kCharaMotion[k]);
    charaModel = PedalDuplicateObject3D(B, 47);
    // The frame is taken from the same motion that is put on the model, so that Draw never applies
    // a frame of another motion at the start.
    charaMotion = charaMotions[0];
    charaFrame = charaMotion ? charaMotion->GetStartMotionFrame() : 0.0f;
    if (charaModel && charaMotion)
        charaModel->SetMotion(charaMotion);
    mainFigure = PedalDuplicateObject3D(B, 1);
    winMotion = DataMgr_GetMotion(B, 141);
    loseMotion = DataMgr_GetMotion(B, 131);
    for (int k = 0; k < 6; k++) {
        figures[k] = PedalDuplicateObject3D(B, kFigureEntry[k]);
        figureMotions[k] = DataMgr_GetMotion(B, kFigureMotion[k]);
        if (figures[k] && figureMotions[k]) {
            figures[k]->SetMotion(figureMotions[k]);
            figures[k]->SetFrameMotion(figureMotions[k]->GetStartMotionFrame());
        }
    }
}

// Undoes Load and stops the effects. The order matters little, but the split does: destroying a
// borrowed tube or motion here would take it away from the bank that owns it.
void CPedalGame01::Clear()
{
    PedalDestroyObject(shadowA);
    PedalDestroyObject(shadowB);
    for (HyObject3D*& o : stage)
        PedalDestroyObject(o);
    for (HyObject3D*& o : roseModel)
        PedalDestroyObject(o);
    PedalDestroyObject(charaModel);
    PedalDestroyObject(mainFigure);
    for (HyObject3D*& o : figures)
        PedalDestroyObject(o);
    // Bank-owned objects and motions are only forgotten.
    for (auto& row : tubeModel)
        for (HyObject3D*& o : row)
            o = nullptr;
    for (HyObject3D*& o : tubeLitModel)
        o = nullptr;
    roseIdle = roseBloom = winMotion = loseMotion = charaMotion = nullptr;
    for (HyMotion*& m : charaMotions)
        m = nullptr;
    for (HyMotion*& m : figureMotions)
        m = nullptr;
    // Every effect the game starts lies in its own block.
    for (int id = 14001; id <= 14083; id++)
        PedalKillEffect(id);
    // These three ids lie outside the range of the loop above and have to be stopped one by one.
    PedalKillEffect(10);
    PedalKillEffect(11);
    PedalKillEffect(10014);
    // SetEnv leaves layer 5 as the current layer once Clear returns.
    if (HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr)
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->m_sortPriority = 1;
}

// Advances the frame counters of the active roses and ends a bloom. Draw starts the bloom and
// applies the counters to the models, so the two methods share roseFrame and blooming.
void CPedalGame01::MotionControl()
{
    const float s = Scale();
    for (int i = 0; i < roseNum; i++) {
        HyObject3D* model = roseModel[roses[i].model];
        if (!blooming[i]) {
            if (!roseIdle)
                continue;
            // The idle motion loops. The sum is cut to a whole frame: at scale 1 the counter moves
            // by 2, at scale 0.5 by 1.
            roseFrame[i] = static_cast<int>(static_cast<float>(roseFrame[i]) + 2.0f * s);
            if (static_cast<float>(roseFrame[i]) >= roseIdle->GetMaxMotionFrame())
                roseFrame[i] = static_cast<int>(roseIdle->GetStartMotionFrame());
            continue;
        }
        // A bloom advances only while the rose is nearly still vertically, as around the top of
        // its arc. At 0.05 it runs, at 0.2 it holds its frame, and at exactly 0 it holds as well.
        const float vy = std::fabs(roses[i].vel.y);
        if (vy <= 0.075f && vy != 0.0f)
            roseFrame[i] = static_cast<int>(static_cast<float>(roseFrame[i]) + 2.0f * s);
        // A finished bloom, or a missing bloom motion, puts the rose back to the start of the idle
        // motion. Clearing blooming lets Draw start the next one.
        if (!roseBloom || static_cast<float>(roseFrame[i]) >= roseBloom->GetMaxMotionFrame()) {
            roseFrame[i] = roseIdle ? static_cast<int>(roseIdle->GetStartMotionFrame()) : 0;
            if (model && roseIdle)
                model->SetMotion(roseIdle);
            blooming[i] = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Effects.

void CPedalGame01::KeepStandingEffects(float y)
{
    // With two players each has a standing effect (14022 + q), a hold effect (14024 + q) and a
    // miss effect (14028 + q). The standing one starts again only when the pedal is up and none of
    // the three is alive, so it never restarts over itself.
    if (playerMode == 2) {
        for (int q = 0; q < 2; q++) {
            if (holdState[q] != 0 || PedalEffectAlive(14022 + q) || PedalEffectAlive(14024 + q) ||
                PedalEffectAlive(14028 + q))
                continue;
            start(14022 + q, 37 + q, 0.0f, y, 0.0f);
        }
        return;
    }
    // From here playerMode is 0 or 1 and doubles as the index of the single player. The hold
    // effect 14026 and the miss effect 14027 have one id each, whoever plays.
    const int p = playerMode;
    if (holdState[p] != 0 || PedalEffectAlive(14020 + p) || PedalEffectAlive(14026) || PedalEffectAlive(14027))
        return;
    start(14020 + p, 35 + p, 0.0f, y, 0.0f);
}

// Replaces the player's standing or miss effect with the hold effect. With one player the argument
// is not used; playerMode picks the effect instead.
void CPedalGame01::PressEffect(int player)
{
    if (playerMode == 2) {
        PedalKillEffect(14022 + player);
        PedalKillEffect(14028 + player);
        PedalKillEffect(14024 + player);
        start(14024 + player, 16 + player, 0.0f, -1.0f, 0.0f);
        return;
    }
    const bool anyHold = holdState[0] == 1 || holdState[1] == 1;
    for (int q = 0; q < 2; q++)
        if (holdState[q] != 1)
            PedalKillEffect(14020 + q);
    PedalKillEffect(14027);
    if (!anyHold)
        PedalKillEffect(14026);
    // The loop above spares the standing effect of a player whose hold state is 1, so the active
    // player's is stopped here in any case.
    PedalKillEffect(14020 + playerMode);
    PedalKillEffect(14026);
    start(14026, 14 + playerMode, 0.0f, -1.0f, 0.0f);
}

// Ends the hold effect and plays a release effect. KeepStandingEffects does not test the release
// ids, so the standing effect may return while the release is still playing.
void CPedalGame01::ReleaseEffect(int player)
{
    if (playerMode == 2) {
        PedalKillEffect(14024 + player);
        start(14042 + player, 8 + player, 0.0f, -1.0f, 0.0f);
        return;
    }
    PedalKillEffect(14026);
    start(14040 + playerMode, 6 + playerMode, 0.0f, -1.0f, 0.0f);
}

void CPedalGame01::MissEffects(int i, int side)
{
    (void)i;
    // The old instance is stopped first, so a second miss in quick succession plays the effect
    // from its beginning.
    PedalKillEffect(14001);
    start(14001, 27, stageBase.x, stageBase.y, stageBase.z);
    // A scale of -1 in x mirrors the effect left to right.
    PedalSetEffectScl(14001, vec(-1.0f, 1.0f, 1.0f));
    if (playerMode == 2) {
        // With two players the side of the miss is also the index of the player who is responsible
        // for it.
        const int q = side;
        PedalKillEffect(14022 + q);
        if (holdState[q] != 1)
            PedalKillEffect(14024 + q);
        if (holdState[q] == 1)
            start(14024 + q, 16 + q, 0.0f, -1.0f, 0.0f);
        else
            start(14028 + q, 12 + q, 0.0f, -1.0f, 0.0f);
        return;
    }
    // With one player the side decides only which old effects are stopped. What is started depends
    // on that player's hold state: the hold effect while the pedal is down, otherwise the miss
    // effect.
    const int p = playerMode;
    if (side == 1) {
        if (holdState[0] != 1 && holdState[1] != 1)
            PedalKillEffect(14026);
        for (int q = 0; q < 2; q++)
            if (holdState[q] != 1)
                PedalKillEffect(14020 + q);
    } else if (holdState[p] != 1) {
        PedalKillEffect(14020 + p);
        PedalKillEffect(14026);
    }
    if (holdState[p] == 1)
        start(14026, 14 + p, 0.0f, -1.0f, 0.0f);
    else
        start(14027, 10 + p, 0.0f, -1.0f, 0.0f);
}

void CPedalGame01::KickEffects(int i, int side)
{
    (void)i;
    // Each lit tube fires two effects, one at its set B offset and one at its set A offset, both
    // relative to stageBase.
    for (int j = 0; j < PEDALGAME01_TUBE_NUM; j++) {
        if (!tubes[j].lit)
            continue;
        // In the two-player game a kick lights up only the kicker's own tubes: side 0 has tubes 0,
        // 2 and 4, side 1 has 1, 3 and 5.
        if (playerMode == 2 && j % 2 != side)
            continue;
        start(14002 + j, 34, stageBase.x + kTubeB[j][0], stageBase.y + kTubeB[j][1], stageBase.z + kTubeB[j][2]);
        start(14070 + j, 21, stageBase.x + kTubeA[j][0], stageBase.y + kTubeA[j][1], stageBase.z + kTubeA[j][2]);
    }
}

// ---------------------------------------------------------------------------
// The end.

void CPedalGame01::SuccessFrame()
{
    const float s = Scale();
    charaShown = 0;
    // Done once, on the first frame of success. Setting the motion every frame would hold the
    // figure at its start frame.
    if (!successStarted) {
        successStarted = 1;
        PedalSeStart(-1, SE_WIN, 3.0f);
        if (mainFigure && winMotion) {
            mainFigure->SetMotion(winMotion);
            mainFigure->SetFrameMotion(winMotion->GetStartMotionFrame());
        }
        PedalSeStop(extraSlot[0]);
    }
    MotionPlay(mainFigure, 1.0f);
    for (HyObject3D* f : figures)
        MotionPlay(f, 1.0f);
    // All six slots are hidden, not just the roseNum in use. Hidden roses still move below and can
    // still cast a shadow in Draw.
    for (int i = 0; i < PEDALGAME01_ROSE_MAX; i++)
        roses[i].shown = 0;
    // Called once and before the movement below, so any position or velocity it sets already
    // counts in this frame.
    if (!successFirst) {
        successFirst = 1;
        SuccessInit();
    }
    for (int i = 0; i < roseNum; i++) {
        for (int k = 0; k < roseNum; k++) {
            roses[i].pos.x += roses[i].vel.x * s;
            roses[i].pos.y += roses[i].vel.y * s;
        }
        // Turns the rose to follow its direction of flight. Angles are 16-bit turns, so 0x8000 is
        // half a turn.
        drawState[i].rotation.z = 0x8000 - KfArcTan2(roses[i].vel.x, roses[i].vel.y);
    }
}

void CPedalGame01::FailedFrame()
{
    // As in SuccessFrame, the motion is set once and then advanced by MotionPlay from this same
    // frame on.
    if (!failedStarted) {
        failedStarted = 1;
        if (mainFigure && loseMotion) {
            mainFigure->SetMotion(loseMotion);
            mainFigure->SetFrameMotion(loseMotion->GetStartMotionFrame());
        }
        charaShown = 0;
        PedalSeStop(extraSlot[0]);
    }
    MotionPlay(mainFigure, 1.0f);
    for (int i = 0; i < PEDALGAME01_ROSE_MAX; i++)
        roses[i].shown = 0;
}

// Sets no motion itself: the figure goes on with the one SuccessFrame or FailedFrame gave it, at a
// slightly higher speed.
void CPedalGame01::CloseFrame()
{
    charaShown = 0;
    if (succeeded) {
        if (mainFigure && mainFigure->GetDrawState().motion)
            MotionPlay(mainFigure, 1.2f);
        for (HyObject3D* f : figures)
            MotionPlay(f, 1.0f);
    } else {
        MotionPlay(mainFigure, 1.3f);
    }
    MotionControl();
}

// ---------------------------------------------------------------------------
// Drawing.

void CPedalGame01::Draw()
{
    // The phases are compared by order, so this and the tests below depend on the sequence of the
    // MG_ values.
    if (phase < MG_RETRYBONUS || phase >= MG_CLEAR)
        return;
    const KfRotationNNGL none = rot0();
    const KfVectorNNGL one = vec(1.0f, 1.0f, 1.0f);
    const int sub = subIndex(subPhase);

    if (phase == MG_RETRYBONUS || phase == MG_READY) {
        // The camera looks 20 units ahead along negative z. It waits at -70, looking at -90, and
        // an openingCam of 20 gives position 20 and target 0, exactly the camera used in play.
        const float c = phase == MG_READY ? openingCam : -70.0f;
        if (!aimLayer(5, c, c - 20.0f))
            return;
        drawAt(stage[0], stageBase, none, one);
        // Tubes 4 and 5, the nearest pair, are drawn only once the camera has reached z 0. The
        // shown flag is not consulted here.
        if (phase == MG_READY && c >= 0.0f) {
            for (int j = 4; j < PEDALGAME01_TUBE_NUM; j++)
                drawAt(tubes[j].lit ? tubeLitModel[j] : tubeModel[j][0],
                       vec(tubes[j].pos[0], tubes[j].pos[1], tubes[j].pos[2]), none, one);
        }
        return;
    }

    // The roses' draw states and trailing effects do not need the layers.
    for (int i = 0; i < roseNum; i++) {
        drawState[i].position.x = roses[i].pos.x;
        drawState[i].position.y = roses[i].pos.y;
        drawState[i].position.z = roses[i].pos.z;
    }
    for (int i = 0; i < roseNum; i++) {
        HyObject3D* model = roseModel[roses[i].model];
        // Starts a bloom when the vertical speed is low. A speed of exactly 0 also qualifies here,
        // but MotionControl then keeps the bloom on its first frame until the rose moves.
        if (!blooming[i] && std::fabs(roses[i].vel.y) <= 0.075f && model && roseBloom) {
            model->SetMotion(roseBloom);
            roseFrame[i] = static_cast<int>(roseBloom->GetStartMotionFrame());
            blooming[i] = 1;
        }
        const int id = 14036 + i;
        // A rose in play has one trailing effect, started if it is not alive and otherwise moved
        // along; in any other state it is stopped.
        if (roses[i].state == 1) {
            if (PedalEffectAlive(id)) {
                PedalSetEffectPos(id, drawState[i].position);
            } else {
                // Entry 18 serves the two-player game; with one player it is 19 or 20 by
                // playerMode.
                const int e = playerMode == 2 ? 18 : 19 + playerMode;
                start(id, e, drawState[i].position.x, drawState[i].position.y, drawState[i].position.z);
            }
        } else {
            PedalKillEffect(id);
        }
    }

    // Layer 6 is aimed first because the layer selected last stays current, and everything below
    // must go to layer 5.
    aimLayer(6, 20.0f, 0.0f);
    HyEnv* env = aimLayer(5, 20.0f, 0.0f);
    if (!env)
        return;
    HyAttribute* attr = env->GetCurrentAttribute();
    if (attr)
        attr->m_sortPriority = 1;

    if (charaShown && charaModel) {
        if (charaMotion)
            charaModel->SetFrameMotion(charaFrame);
        drawAt(charaModel, chara.position, chara.rotation, chara.scale);
    }

    for (int i = 0; i < roseNum; i++) {
        const SROSES& r = roses[i];
        // A missed rose loses its shadow too, while one that is merely not shown skips the model
        // but keeps the shadow.
        if (r.state == 2)
            continue;
        if (r.shown) {
            HyObject3D* model = roseModel[r.model];
            if (model) {
                if (model->GetDrawState().motion)
                    model->SetFrameMotion(static_cast<float>(roseFrame[i]));
                drawAt(model, drawState[i].position, drawState[i].rotation, drawState[i].scale);
            }
        }
        const float y = drawState[i].position.y;
        // The shadow shrinks with height: 0.3 wide at y -5.2, 0.2 at 0 and 0.1 at 5.2. The minimum
        // stops it from growing further below -5.2.
        const float w = std::min(0.3f, 0.3f - (y + 5.2f) * 0.2f / 10.4f);
        HyObject3D* shadow = shadowA;
        // Inside the kick band the two shadow models alternate on every draw, so the blink runs at
        // the drawing rate, and the counter stops outside the band.
        if (r.shown && inBand[i]) {
            shadow = blinkCounter[i] % 2 == 0 ? shadowB : shadowA;
            blinkCounter[i]++;
        }
        if (shadow) {
            // Opacity falls with height too, from 1.0 at y -5.2 to 0.5 at 5.2. The control bit is
            // set for this draw alone and cleared after it, so that the following models are not
            // affected.
            if (attr) {
                attr->m_control |= 1u << 9;
                attr->m_alpha = 1.0f - (y + 5.2f) * 0.5f / 10.4f;
            }
            drawAt(shadow, vec(drawState[i].position.x, -4.6f, drawState[i].position.z), none, vec(w, 0.3f, w));
            if (attr)
                attr->m_control &= ~(1u << 9);
        }
    }

    drawAt(stage[sub], stageBase, none, one);
    for (int j = 0; j < PEDALGAME01_TUBE_NUM; j++) {
        if (!tubes[j].shown)
            continue;
        // Tubes 0 to 5 have a lit model for the first stage only; later stages use the ordinary
        // one of that stage.
        HyObject3D* m = sub == 0 && tubes[j].lit ? tubeLitModel[j] : tubeModel[j][sub];
        drawAt(m, vec(tubes[j].pos[0], tubes[j].pos[1], tubes[j].pos[2]), none, one);
    }

    // The six figures appear only during success itself. Afterwards the main figure stands alone,
    // at full size after a win and with its failure placement unchanged after a loss.
    if (phase == MG_SUCCESS) {
        drawAt(mainFigure, vec(0.0f, 0.0f, 3.0f), none, vec(0.8f, 0.8f, 0.8f));
        for (HyObject3D* f : figures)
            drawAt(f, vec(0.0f, 0.0f, 3.0f), none, vec(0.8f, 0.8f, 0.8f));
    } else if (phase == MG_FAILED) {
        drawAt(mainFigure, vec(0.0f, -6.0f, 0.0f), none, vec(0.8f, 0.8f, 0.8f));
    } else if (phase == MG_RESULT || phase == MG_CLOSE) {
        if (succeeded)
            drawAt(mainFigure, vec(0.0f, 0.0f, 0.0f), none, one);
        else
            drawAt(mainFigure, vec(0.0f, -6.0f, 0.0f), none, vec(0.8f, 0.8f, 0.8f));
    }
}
