// Mini game 17's presentation: the bank entries Load takes, the 3-D stage
// with its animations, draw orders and highlights in layer 5, the track,
// signs and judgement sprites in layer 16 by view state, and Clear.
#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

constexpr int B = PEDALGAME05_BANK;
constexpr int UI = PEDALGAME05_UI_BANK;
// Slot 15 is the one object Load duplicates instead of borrowing, so it is the one object Clear
// has to destroy.
constexpr int kHighlight = 15;
// The order must match the MOT_ enum below, since Load copies these into stageMotions by position:
// MOT_24 is index 2 and gets entry 24.
constexpr int kStageMotionEntry[6] = {26, 27, 24, 25, 21, 28};
// Indexed by the LEAD_ slots, not in entry order: LEAD_SETUP takes entry 35 and LEAD_FAILED entry
// 34.
constexpr int kLeaderEntry[PEDALGAME05_LEADER_SLOTS] = {37, 29, 30, 31, 32, 33, 35, 34, 36};
// Row 0 is player 1 and row 1 player 2; columns follow the DANCE_ slots, so reordering that enum
// means reordering both rows.
constexpr int kDancerEntry[2][PEDALGAME05_DANCER_SLOTS] = {
    {49, 50, 51, 54, 55, 56, 61, 60, 48, 59},
    {39, 40, 41, 42, 43, 44, 47, 46, 38, 45},
};
// Scene entry and first animation bank of each sprite, in the order of the
// sprite enum; crops 22 over texture list 23.
constexpr int kSceneEntry[CPedalGame05::SPR_NUM] = {0, 2, 1, 3, 11, 12, 6, 7, 4, 5, 16, 17, 20, 21, 14, 15, 10, 8, 9};
// The two SPR_LEADFRAME sprites start in bank 1, the rest in bank 0. DrawRevealed later switches
// the SPR_TURN sprites to bank 1 or 2.
constexpr int kFirstBank[CPedalGame05::SPR_NUM] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
constexpr int kCropsEntry = 22;
constexpr int kTextureEntry = 23;
// Stage animations: objects 12, 6, 1, 3, 13.
enum { ANIM_12, ANIM_6, ANIM_1, ANIM_3, ANIM_13 };
enum { MOT_26, MOT_27, MOT_24, MOT_25, MOT_21, MOT_28 };

constexpr uint32_t kHighlightBits = HY_ATTR_DIFFUSE | HY_ATTR_ALPHA;
constexpr float kLift2P = 80.0f;   // player 1's track drawn higher beside player 2's
// Distance ahead of the wipe's x within which markers are already hidden: with the wipe at 85,
// markers left of 210 are not drawn.
constexpr float kWipeLead = 125.0f;

// Factor applied to the per-frame advances below, so their speeds are given for a scale of 1.
float Scale() { return FrameRateMgr_GetScale(); }

constexpr KfRotationNNGL kNoTurn = {0, 0, 0, 0};

HyMotion* motionAt(int bank, int entry)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(bank, entry);
}

// Plays a motion on, restarting at its start frame after its last frame.
void loop(SP05Motion& m, float speed)
{
    if (!m.motion)
        return;
    m.frame += speed * Scale();
    // The overshoot is dropped, not carried over: with a last frame of 60, going from 59.5 to 60.5
    // lands exactly on the start frame.
    if (m.frame >= m.motion->GetMaxMotionFrame())
        m.frame = m.motion->GetStartMotionFrame();
}

// Plays a motion on up to its last frame.
void toEnd(SP05Motion& m, float speed)
{
    if (!m.motion)
        return;
    // The clamp holds the last pose, so this can go on being called after the motion has ended.
    m.frame = std::min(m.frame + speed * Scale(), m.motion->GetMaxMotionFrame());
}

void drawObject(HyObject3D* o, const KfVectorNNGL& pos, float scale, const KfRotationNNGL& rot)
{
    if (!o)
        return;
    const KfVectorNNGL s = KfVectorPoint(scale, scale, scale);
    o->Draw(&pos, &rot, &s);
}

void drawPosed(HyObject3D* o, const SP05Motion& m, const KfVectorNNGL& pos, float scale)
{
    if (!o)
        return;
    // The frame kept by the game is pushed into the model just before drawing. Without a motion
    // the object is still drawn, in whatever pose it has.
    if (m.motion) {
        o->SetMotion(m.motion);
        o->SetFrameMotion(m.frame);
    }
    drawObject(o, pos, scale, kNoTurn);
}

// The layer's current attribute, copied first so that a change affects
// only what is queued after it.
HyAttribute* changing(HyEnv* env)
{
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

// Sets the draw order for what is queued next; does nothing when the layer has no attribute.
void setOrder(HyEnv* env, int value)
{
    if (HyAttribute* a = changing(env))
        a->m_sortPriority = static_cast<int16_t>(value);
}

void detach(CCsPlayer& p)
{
    p.SetScene(nullptr);
    p.SetTexCrops(nullptr);
    p.scene = nullptr;
    p.texCrops = nullptr;
}

// A null env turns off the drawing alone, so callers need no checks around their rules. The env is
// not passed on, which is why Draw selects layer 16 before it calls DrawTrack.
void draw2D(HyEnv* env, CCsPlayer& p, float x, float y)
{
    if (env)
        CsDrawLayout(&p, x, y);
}

}  // namespace

// Fetches everything from the two banks and puts motions and sprites in their starting state. As
// it begins with Clear, the object, scene and crop pointers must already be null or valid on the
// first call.
void CPedalGame05::Load()
{
    // A restart after a join loads again on the same object.
    Clear();
    for (int o = 0; o < PEDALGAME05_OBJECTS; o++)
        objects[o] = o == kHighlight ? PedalDuplicateObject3D(B, o) : PedalGetObject3D(B, o);
    for (int k = 0; k < 6; k++)
        stageMotions[k] = motionAt(B, kStageMotionEntry[k]);
    for (int k = 0; k < PEDALGAME05_LEADER_SLOTS; k++)
        leaderMotions[k] = motionAt(B, kLeaderEntry[k]);
    for (int q = 0; q < 2; q++)
        for (int k = 0; k < PEDALGAME05_DANCER_SLOTS; k++)
            dancerMotions[q][k] = motionAt(B, kDancerEntry[q][k]);
    // Motions must be fetched before this point. Objects 1 and 3 share motion 21 but have separate
    // frame counters, so AnimateStage can run them at 0.5 and 1.0.
    Restart(stageAnim[ANIM_12], stageMotions[MOT_26]);
    Restart(stageAnim[ANIM_6], stageMotions[MOT_24]);
    Restart(stageAnim[ANIM_1], stageMotions[MOT_21]);
    Restart(stageAnim[ANIM_3], stageMotions[MOT_21]);
    Restart(stageAnim[ANIM_13], stageMotions[MOT_28]);
    // Both dancers are prepared whatever the player mode; the mode decides later which are
    // controlled and drawn.
    RestartDancer(0, DANCE_STANDING);
    RestartDancer(1, DANCE_STANDING);

    // One crop set serves all the sprites, so it is created before them and deleted once in Clear.
    crops = CsNewCrops(UI, kCropsEntry, kTextureEntry);
    for (int i = 0; i < SPR_NUM; i++) {
        scenes[i] = CsNewScene(UI, kSceneEntry[i]);
        CCsPlayer& p = sprites[i];
        p.Initialize(crops, scenes[i], 1, 1.0f, CS_DEFAULT_PRIORITY);
        p.SetAnimBankNo(kFirstBank[i]);
        p.SetFrame(0.0f);
        p.CalcScene(false);
    }
    // Markers repeat their animation for as long as they are shown, while a hit or miss plays once
    // per judgement.
    for (int i : {SPR_MARKER1, SPR_MARKER2})
        sprites[i].SetLoop(true);
    for (int i : {SPR_HIT1, SPR_HIT2, SPR_MISS1, SPR_MISS2})
        sprites[i].SetLoop(false);
}

void CPedalGame05::Clear()
{
    // This has to come before the loop that nulls the objects, or the pointer to the owned copy
    // would be lost and the copy leaked.
    PedalDestroyObject(objects[kHighlight]);
    // The sprite players let go of the scenes and crops before they go.
    for (CCsPlayer& p : sprites)
        detach(p);
    // The scenes are owned here. Nulling each after its delete makes a second Clear harmless, as
    // deleting null does nothing.
    for (CellSprite::CScene*& s : scenes) {
        delete s;
        s = nullptr;
    }
    delete crops;
    crops = nullptr;
    // Bank-owned objects and motions are only forgotten.
    for (HyObject3D*& o : objects)
        o = nullptr;
    for (HyMotion*& m : stageMotions)
        m = nullptr;
    for (HyMotion*& m : leaderMotions)
        m = nullptr;
    for (auto& row : dancerMotions)
        for (HyMotion*& m : row)
            m = nullptr;
    leader.motion = nullptr;
    for (SP05Motion& m : dancer)
        m.motion = nullptr;
    for (SP05Motion& m : stageAnim)
        m.motion = nullptr;
    // Puts layer 5's order back to 1, the base from which DrawStage counts its offsets.
    if (HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr)
        if (env->GetCurrentAttribute())
            setOrder(env, 1);
}

void CPedalGame05::Draw()
{
    // A range test, so it depends on the order of the phase values: phases before MG_RETRYBONUS or
    // after MG_CLOSE neither draw nor animate.
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    if (env && env->GetCurrentAttribute()) {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        env->SetCurrentMatrix(&m);
        if (env->m_camera) {
            env->m_camera->SetTarget(&camTarget);
            env->m_camera->SetPosition(&camPos);
        }
        HyAttribute* a = changing(env);
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
        PedalSetParallelLight(0, 0, 1.0f, 0.7f, 1.0f, 0.0f, 0.0f, 20.0f);
        DrawStage(env);
    } else {
        // DrawStage calls AnimateStage itself, so this branch keeps the animations running when
        // layer 5 cannot be drawn. Either way they advance once per Draw.
        AnimateStage();
    }
    HyEnv* layer2D = g_EnvMgr ? g_EnvMgr->SetEnv(16) : nullptr;
    // Called even when the layer is null, because the view's rules, such as the motion controls
    // and the turn countdown, run inside it.
    DrawTrack(layer2D);
    if (phase == MG_READY)
        SetupLoops();
    // Leaves layer 5 selected for whatever queues next, since SetEnv(16) changed the current
    // layer.
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(5);
}

void CPedalGame05::AnimateStage()
{
    const float s = Scale();
    const bool result = phase == MG_RESULT;
    if (subPhase == 0) {
        // The offset is read back from the object and moved on, so the texture scroll continues
        // from where it stood.
        if (HyObject3D* o = objects[2]) {
            float u = 0.0f, v = 0.0f;
            o->GetUvOffset(&u, &v);
            o->SetUvOffset(u, v + 0.01f * s);
        }
    } else if (subPhase == 2) {
        loop(stageAnim[ANIM_12], 1.0f);
        loop(stageAnim[ANIM_6], 1.0f);
        loop(stageAnim[ANIM_1], 0.5f);
    } else if (subPhase == 4 && !result) {
        loop(stageAnim[ANIM_12], 1.0f);
        loop(stageAnim[ANIM_6], 1.0f);
        loop(stageAnim[ANIM_3], 1.0f);
    }
    if (!result) {
        loop(stageAnim[ANIM_13], 1.0f);
        // The pulse swings between 0.5 and 1.5, turning once it has passed a limit. At scale 1 one
        // sweep takes about 100 frames (1.0 / 0.01).
        if (pulseGrow) {
            pulse += 0.01f * s;
            if (pulse > 1.5f)
                pulseGrow = 0;
        } else {
            pulse -= 0.01f * s;
            if (pulse < 0.5f)
                pulseGrow = 1;
        }
    }
}

// Needs a layer with a current attribute, which Draw has tested. Posed stage parts are drawn
// before AnimateStage and show the frame they entered with; the pulse of object 9 is used after it
// and shows the new value.
void CPedalGame05::DrawStage(HyEnv* env)
{
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    drawObject(objects[0], origin, 1.0f, kNoTurn);
    drawObject(objects[10], origin, 1.0f, kNoTurn);
    drawPosed(objects[12], stageAnim[ANIM_12], origin, 1.0f);
    drawPosed(objects[6], stageAnim[ANIM_6], origin, 1.0f);
    drawPosed(objects[13], stageAnim[ANIM_13], KfVectorPoint(0.012f, 0.174f, -4.442f), 0.1f);
    if (subPhase == 0)
        drawObject(objects[2], origin, 1.0f, kNoTurn);
    else if (subPhase == 2)
        drawPosed(objects[1], stageAnim[ANIM_1], origin, 1.0f);
    else if (subPhase == 4)
        drawPosed(objects[3], stageAnim[ANIM_3], origin, 1.0f);
    AnimateStage();
    drawObject(objects[blink ? 7 : 8], origin, 1.0f, kNoTurn);
    drawObject(objects[11], origin, 1.0f, kNoTurn);

    // Later orders are offsets from this value: 10 for object 9, 20 for the leader, 50 for the
    // dancers. It is restored at the end, otherwise the base would climb with each Draw.
    const int p = env->GetCurrentAttribute()->m_sortPriority;
    setOrder(env, p + 10);
    drawObject(objects[9], KfVectorPoint(0.0f, 0.1f, -0.5f), pulse, spin);
    setOrder(env, p + 20);
    const KfVectorNNGL leaderAt = KfVectorPoint(0.0f, 0.5f, 0.0f);
    drawPosed(objects[14], leader, leaderAt, 0.1f);
    // Draws the highlight copy in white at 0.9 alpha. The attribute is copied again before the
    // control bits are cleared, because changing it in place would also alter the highlight just
    // queued.
    auto highlight = [&](const KfVectorNNGL& at, float scale) {
        HyAttribute* a = changing(env);
        const uint32_t control = a->m_control;
        a->_setControl(0xFFFFFFFFu, kHighlightBits);
        a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
        a->m_alpha = 0.9f;
        drawObject(objects[kHighlight], at, scale, kNoTurn);
        a = changing(env);
        a->m_control = control & ~kHighlightBits;
    };
    highlight(leaderAt, 0.1f);
    setOrder(env, p + 50);
    // In these phases the highlight moves to a fixed spot of its own and grows, for player 1 from
    // scale 0.08 to 0.15, while the dancer stays at the same position.
    const bool endPose = phase == MG_SUCCESS || phase == MG_RESULT || phase == MG_CLOSE;
    const int tracks = Tracks();
    if (tracks & 1) {
        const KfVectorNNGL at = KfVectorPoint(-1.0f, 0.2f, 1.0f);
        drawPosed(objects[17], dancer[0], at, 0.08f);
        if (endPose)
            highlight(KfVectorPoint(-0.3f, 0.2f, 1.0f), 0.15f);
        else
            highlight(at, 0.08f);
    }
    if (tracks & 2) {
        // With two players, player 2's dancer gets its own order, 80, instead of sharing 50 with
        // player 1's.
        if (playerMode == 2)
            setOrder(env, p + 80);
        const KfVectorNNGL at = KfVectorPoint(1.0f, 0.2f, 0.8f);
        drawPosed(objects[16], dancer[1], at, 0.08f);
        if (endPose)
            highlight(KfVectorPoint(0.8f, 0.2f, 0.8f), 0.12f);
        else
            highlight(at, 0.08f);
    }
    setOrder(env, p);
}

// Mode 0 runs player 1's dancer, mode 1 player 2's and mode 2 both. A pause stops these controls,
// but the drawing around them goes on.
void CPedalGame05::RunMotionControls()
{
    if (g_CPauseMgr.paused)
        return;
    LeadMotionControl();
    if (playerMode != 1)
        Player1MotionContrl();
    if (playerMode != 0)
        Player2MotionContrl();
}

void CPedalGame05::DrawRevealed(HyEnv* env, int t, float lift, bool leading)
{
    const int r = Phrase();
    const int last = LastStepSlot(r);
    const float s = Scale();
    for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
        if (!stepMap[t][r][c] || !revealed[t][r][c])
            continue;
        const KfVectorNNGL& m = markerPos[t][r][c];
        draw2D(env, sprites[SPR_MARKER1 + t], m.x, m.y - lift);
        // With two players both tracks are drawn each frame, so a single leading track handles the
        // turn change; otherwise its timers would run twice.
        if (!leading)
            continue;
        // The last step revealed: the players' turn is announced and the
        // countdown to it starts.
        if (c == last && revealPending) {
            // Runs once per turn, as revealPending is cleared below. The slot loop goes upwards,
            // so the last step's marker is the last one visited in this frame.
            cueTimer = 65.0f;
            if (playerMode == 2) {
                for (int k = 0; k < 2; k++) {
                    sprites[SPR_TURN1 + k].SetAnimBankNo(1);
                    sprites[SPR_TURN1 + k].SetFrame(0.0f);
                }
            } else {
                sprites[SPR_TURN1 + t].SetAnimBankNo(2);
                sprites[SPR_TURN1 + t].SetFrame(0.0f);
            }
            countdown = 40.0f;
            revealPending = 0;
        }
        // This is inside the marker loop, so the timer drops once per revealed marker. With five
        // markers at scale 1 it goes from 65 to 64 in the first frame, then by 5 a frame, and the
        // cue sounds 13 frames later; cuePending keeps it to one start.
        if (!revealPending) {
            cueTimer -= s;
            if (cueTimer < 0.0f && cuePending) {
                PedalSeStart(-1, 1133119);
                cuePending = 0;
            }
        }
    }
}

// The cursor position is passed apart from the track number because a lone player 2 uses track 1's
// markers and wipe but cursor[0].
void CPedalGame05::DrawPlay(HyEnv* env, int t, const KfVectorNNGL& at, float lift)
{
    const int r = Phrase();
    for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
        if (!stepMap[t][r][c] || !pending[t][r][c])
            continue;
        const KfVectorNNGL& m = markerPos[t][r][c];
        if (wipeActive[t] && m.x < wipe[t].x + kWipeLead)
            continue;
        draw2D(env, sprites[SPR_MARKER1 + t], m.x, m.y - lift);
    }
    // The cursor gives way to the wipe while that crosses the track.
    if (!wipeActive[t])
        draw2D(env, sprites[SPR_CURSOR1 + t], at.x, at.y - lift);
    draw2D(env, sprites[SPR_HIT1 + t], at.x, at.y - lift);
    draw2D(env, sprites[SPR_MISS1 + t], at.x, at.y - lift);
}

// Besides drawing, this resets cursors and wipes and runs the motion controls, so it should be
// called once per frame.
void CPedalGame05::DrawTrack(HyEnv* env)
{
    const float endX = EndX();
    const KfVectorNNGL start1 = KfVectorPoint(85.0f, 590.0f, 0.0f);
    const KfVectorNNGL wipeStart = KfVectorPoint(85.0f, 0.0f, 0.0f);
    switch (viewState) {
    case P05_VIEW_LEAD_1P:
    case P05_VIEW_LEAD_2P: {
        const int t = viewState == P05_VIEW_LEAD_1P ? 0 : 1;
        const float signX = t == 0 ? 369.0f : -369.0f;
        const float panelY = t == 0 ? 80.0f : -34.0f;
        draw2D(env, sprites[SPR_LEAD1 + t], signX, 0.0f);
        draw2D(env, sprites[SPR_LEADFRAME1 + t], signX, 0.0f);
        draw2D(env, sprites[SPR_PANEL1 + t], 0.0f, panelY);
        draw2D(env, sprites[SPR_TURN1 + t], 0.0f, panelY);
        draw2D(env, sprites[SPR_ENDFLAG], endX, 590.0f);
        DrawRevealed(env, t, 0.0f, true);
        // Reset on each frame of the leader's turn, so the players' turn begins with cursor and
        // wipe at x 85.
        cursor[0] = start1;
        wipe[t] = wipeStart;
        RunMotionControls();
        break;
    }
    case P05_VIEW_PLAY_1P:
    case P05_VIEW_PLAY_2P: {
        // The controls run before drawing here, so the sprites show this frame's result; the
        // leader views draw first and run them afterwards.
        RunMotionControls();
        const int t = viewState == P05_VIEW_PLAY_1P ? 0 : 1;
        const float panelY = t == 0 ? 80.0f : -34.0f;
        draw2D(env, sprites[SPR_PANEL1 + t], 0.0f, panelY);
        draw2D(env, sprites[SPR_TURN1 + t], 0.0f, panelY);
        if (wipeActive[t])
            draw2D(env, sprites[SPR_WIPE1 + t], wipe[t].x, panelY);
        draw2D(env, sprites[SPR_ENDFLAG], endX, 590.0f);
        DrawPlay(env, t, cursor[0], 0.0f);
        break;
    }
    case P05_VIEW_LEAD_BOTH:
        for (int t = 0; t < 2; t++) {
            draw2D(env, sprites[SPR_PANEL1 + t], 0.0f, 0.0f);
            draw2D(env, sprites[SPR_TURN1 + t], 0.0f, 0.0f);
        }
        draw2D(env, sprites[SPR_ENDFLAG], endX, 590.0f - kLift2P);
        draw2D(env, sprites[SPR_ENDFLAG], endX, 624.0f);
        // Track 0 leads for both players, and track 1 just shows its markers.
        DrawRevealed(env, 0, kLift2P, true);
        DrawRevealed(env, 1, 0.0f, false);
        // Stored unlifted, like the marker positions; the lift is applied when drawing, so 590
        // appears at 510, level with the first end flag.
        cursor[0] = start1;
        cursor[1] = KfVectorPoint(85.0f, 624.0f, 0.0f);
        wipe[0] = wipe[1] = wipeStart;
        RunMotionControls();
        for (int t = 0; t < 2; t++) {
            draw2D(env, sprites[SPR_LEAD1 + t], 0.0f, 0.0f);
            draw2D(env, sprites[SPR_LEADFRAME1 + t], 0.0f, 0.0f);
        }
        break;
    case P05_VIEW_PLAY_BOTH:
        RunMotionControls();
        for (int t = 0; t < 2; t++) {
            draw2D(env, sprites[SPR_PANEL1 + t], 0.0f, 0.0f);
            draw2D(env, sprites[SPR_TURN1 + t], 0.0f, 0.0f);
            if (wipeActive[t])
                draw2D(env, sprites[SPR_WIPE1 + t], wipe[t].x, 0.0f);
        }
        draw2D(env, sprites[SPR_ENDFLAG], endX, 590.0f - kLift2P);
        draw2D(env, sprites[SPR_ENDFLAG], endX, 624.0f);
        DrawPlay(env, 0, cursor[0], kLift2P);
        DrawPlay(env, 1, cursor[1], 0.0f);
        break;
    case P05_VIEW_SUCCESS:
    case P05_VIEW_FAILED:
        // In MG_RESULT the end poses are no longer advanced and stay as they are.
        if (phase != MG_RESULT)
            EndMotions(viewState == P05_VIEW_SUCCESS);
        break;
    default:
        break;
    }
}

// Plays the end motions out and holds their last frames. Player 2's runs slower: 40 frames of
// motion take 50 calls at 0.8, 80 at 0.5 and 100 at 0.4, at scale 1.
void CPedalGame05::EndMotions(bool success)
{
    toEnd(leader, 0.8f);
    toEnd(dancer[0], 0.8f);
    toEnd(dancer[1], success ? 0.5f : 0.4f);
}

// Called after the stage is drawn in MG_READY, so each advance shows in the next frame. A
// character without a motion is skipped by loop.
void CPedalGame05::SetupLoops()
{
    loop(leader, 1.0f);
    loop(dancer[0], 1.0f);
    loop(dancer[1], 1.0f);
}
