// The zombie-door game's fixed camera, lights and drawing, and the two
// placeholder games (10 and 12), which draw nothing.
#include "game/gungames/zombie_door21/gun_game21.h"
#include "game/gungames/zombie_door21/gun_game21_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "utility/vuzurara/ack_trunk.h"

using namespace gun21;

// Indexed by zombie type 0 to 2. ZombieDrawScale falls back to entry 0 for a type outside that
// range.
const float CGunGame21::s_ZombieScale[3] = {1.5f, 1.7f, 1.7f};

namespace {

// Marker places in layer 16, by door.
const float kMarkerPos[GUN21_DOOR_NUM][2] = {{0, 0}, {670, 0}, {335, 204}, {5, 405}, {665, 405}};

// The selected scene stays in force for whatever is drawn next, so each drawing step picks its
// own: 1 for zombies, 2 for doors, 3 for hands and 4 for trunks.
void LightScene(int scene)
{
    if (pLightMgr)
        pLightMgr->SetLightScene(scene);
}

KfRotationNNGL Rot(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    return r;
}

// Leaves light scene 4 selected when there is a trunk, so a caller that goes on drawing has to
// select its own scene again. ServerPostExec follows the draw, once for each trunk drawn.
void DrawTrunk(AckTrunk* t)
{
    if (!t)
        return;
    LightScene(4);
    HyVuzuraraDraw(t);
    t->ServerPostExec();
}

// The grow-then-shrink scale of a hand or a grabbed zombie over its motion.
float GrowScale(float f, float last, float base)
{
    // Up to the middle frame the scale rises by 1/12 a frame, after it it falls by 1/20 a frame.
    // With last 24 and base 1.5, frame 12 gives 2.5 and frame 24 gives 2.3.
    return f <= last * 0.5f ? f / 12.0f + base : base - f / 20.0f + 2.0f * (last * 0.5f / 12.0f);
}

}  // namespace

void CGunGame21::CameraSet()
{
    if (!pCamCtrlMgr)
        return;
    // The eye stands at z 240 and looks slightly down at z 0, so a larger z is nearer to the
    // viewer.
    KfVectorNNGL pos = KfVectorPoint(0.0f, 90.0f, 240.0f);
    KfVectorNNGL target = KfVectorPoint(0.0f, 65.0f, 0.0f);
    KfVectorNNGL up = KfVectorDirection(0.0f, 1.0f, 0.0f);
    pCamCtrlMgr->SetFixPosition(&pos, &target, &up);
}

void CGunGame21::LightSet()
{
    if (!pLightMgr)
        return;
    // Scene 0 takes two lights and scenes 1 to 3 one each. Every row has its own entry of
    // lightColours, so changing one colour touches a single light.
    const struct {
        int scene, light, colour;
        float dx, dy, dz;
    } kLights[5] = {{0, 0, 0, 0, 50, 10}, {0, 1, 1, 0, -10, 10}, {1, 0, 2, 0, 50, 10}, {2, 0, 3, 0, 0, 1},
                    {3, 0, 4, 0, 50, 10}};
    for (const auto& l : kLights) {
        KfVectorNNGL dir = KfVectorDirection(l.dx, l.dy, l.dz);
        const KfVectorNNGL& c = lightColours[l.colour];
        pLightMgr->SetParallelLight(l.scene, l.light, c.x, c.y, c.z, &dir, 1, 60.0f, -1, -1);
    }
}

// The base of a hand's grow scale: hands reach for zombies of every type,
// so they take the smallest zombie scale, the one of type 0.
float CGunGame21::_handBase(int) const { return s_ZombieScale[ZOMBIE_TYPE0]; }

float CGunGame21::HandDrawScale(int i) const
{
    // State 4 has a fixed scale. States 2 and 3 follow the hand's motion frame, and any other
    // state is drawn at natural size.
    if (handStates[i] == 4)
        return 1.5f;
    if (handStates[i] == 2 || handStates[i] == 3)
        return GrowScale(hands[i].frame, LastOf(hands[i].motion), _handBase(i));
    return 1.0f;
}

float CGunGame21::ZombieDrawScale(int j) const
{
    const SZombieRec& z = zombies[j];
    const int t = z.type >= 0 && z.type < 3 ? z.type : 0;
    const float b = s_ZombieScale[t];
    if (z.mode != ZOMBIE_GRABBED)
        return b;
    // Type 1 grows less: at frame 0 its base of 1.7 becomes 1.445, smaller than the 1.7 it has
    // while not grabbed.
    return (t == 1 ? 0.85f : 1.0f) * GrowScale(zombieFrames[j], LastOf(zombieMotions[j]), b);
}

// Nothing is drawn unless layer 5 is enabled. The phase then picks between the playing picture and
// the ending picture.
void CGunGame21::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    g_EnvMgr->SetEnv(5);
    const bool ended = succeeded || failed;
    switch (phase) {
    case MG_RETRYBONUS:
    case MG_READY:
    case MG_LOOP:
        _playDraw();
        break;
    // The closing phase can come with or without a result. Only a game that has succeeded or
    // failed keeps its ending picture here; otherwise the playing picture stays.
    case MG_CLOSE:
        if (ended)
            _endDraw();
        else
            _playDraw();
        break;
    case MG_SUCCESS:
    case MG_FAILED:
    case MG_RESULT:
        _endDraw();
        break;
    default:
        break;
    }
}

// Shared by the playing and the ending picture. It leaves light scene 2 or 4 selected, which is
// why both callers select scene 3 before the hand. The paralysis trunk is drawn even when the door
// has no model.
void CGunGame21::_drawDoor(int i)
{
    LightScene(2);
    if (HyObject3D* door = doorModels[i]) {
        SetFrame(door, doorFrames[i]);
        const KfRotationNNGL zero = Rot(0, 0, 0);
        const KfVectorNNGL scale = KfVectorPoint(1.2f, 1.2f, 1.0f);
        door->Draw(&m_DoorPos[i], &zero, &scale);
    }
    DrawTrunk(paralysisEffects[i].trunk);
}

void CGunGame21::_playDraw()
{
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
    const KfRotationNNGL zero = Rot(0, 0, 0);
    // The wave number indexes three stage models, so a wave outside 0 to 2 goes without a
    // background.
    if (wave >= 0 && wave < 3 && stageModels[wave])
        stageModels[wave]->Draw(&origin, &bgRot, &one);

    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        _drawDoor(i);
        LightScene(3);
        HyObject3D* hand = handModels[i];
        if (handStates[i] == 0 || !hand)
            continue;
        const SHandRec& h = hands[i];
        const float s = HandDrawScale(i);
        SetFrame(hand, h.frame);
        const KfVectorNNGL& d = m_DoorPos[i];
        // Only the z of the hand offset is used. ChangeHandMotion fills it for HAND_HOLD_BOMB and
        // clears it for the other kinds.
        const KfVectorNNGL pos = KfVectorPoint(d.x, d.y + 8.3f, d.z + handOffsets[i].z);
        const KfVectorNNGL scale = KfVectorPoint(s, s, s);
        hand->Draw(&pos, &zero, &scale);
    }

    LightScene(1);
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
        const SZombieRec& z = zombies[j];
        // State 2 is what CreateEnemy gives a started zombie. The type is checked as well because
        // it indexes zombieModels on the next step.
        if (z.state != 2 || z.type < 0 || z.type > 2)
            continue;
        HyObject3D* model = zombieModels[z.type][j];
        if (!model)
            continue;
        SetFrame(model, zombieFrames[j]);
        KfRotationNNGL rot = Rot(0, z.angle, 0);
        const float k = ZombieDrawScale(j);
        KfVectorNNGL scale = KfVectorPoint(k, k, k);
        KfMatrixNNGL m;
        // The matrix already holds position, rotation and scale, so the model is drawn with it
        // alone.
        ExecZombieMotion(&m, j, &zombiePositions[j], &rot, &scale);
        model->Draw(&m);
    }

    for (int j = 0; j < GUN21_BOMB_NUM; j++)
        if (bombs[j].state == 2)
            DrawTrunk(skulls[j].trunk);

    // Bit i is set when the marker of door i was drawn in this pass, so doors 0 and 3 together
    // give 9. It stays 0 when layer 16 can't be set.
    markersQueued = 0;
    if (g_EnvMgr->SetEnv(16)) {
        for (int i = 0; i < GUN21_DOOR_NUM; i++) {
            // Load initializes a marker's player only when both its scene and its crops exist, so
            // both are tested before the player is used.
            if (doorStates[i] != 0 || !markerScenes[i] || !markerCrops[i])
                continue;
            KfMatrixNNGL m;
            CsTranslation(&m, kMarkerPos[i][0], kMarkerPos[i][1], 0.0f);
            markers[i]._DrawProcess(0, &m);
            markersQueued |= 1u << i;
        }
    }
    // The markers moved the current layer to 16; later drawing expects layer 5 again.
    g_EnvMgr->SetEnv(5);
}

// Shows the stage, the doors and a hand at every door whatever its hand state; zombies, bombs and
// markers are left out. It also advances the shared hand scale and distance, so a second call in a
// frame speeds up the growth.
void CGunGame21::_endDraw()
{
    const float dt = mg::Scale();
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
    const KfRotationNNGL zero = Rot(0, 0, 0);
    if (wave >= 0 && wave < 3 && stageModels[wave])
        stageModels[wave]->Draw(&origin, &bgRot, &one);
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        _drawDoor(i);
        LightScene(3);
        const SHandRec& h = hands[i];
        // Every hand adds its own growth to the shared scale and distance.
        if (h.frame > StartOf(h.motion)) {
            endHandScale.x += 0.5f * dt;
            endHandScale.y += 0.5f * dt;
            endHandScale.z += 0.5f * dt;
            // Only x is tested, because the three components grow by equal steps and are capped
            // together.
            if (endHandScale.x > 2.5f)
                endHandScale.x = endHandScale.y = endHandScale.z = 2.5f;
            endHandDistance = endHandDistance - 3.0f * dt > 150.0f ? endHandDistance - 3.0f * dt : 150.0f;
        }
        if (HyObject3D* hand = handModels[i]) {
            SetFrame(hand, h.frame);
            const KfVectorNNGL& d = m_DoorPos[i];
            // The distance shrinks towards 150 and is subtracted from z, so the hands come nearer
            // to the camera as it falls.
            const KfVectorNNGL pos = KfVectorPoint(d.x, d.y + 15.0f, d.z - endHandDistance);
            hand->Draw(&pos, &zero, &endHandScale);
        }
    }
}

// ---------------------------------------------------------------------------
// The placeholders

namespace {

// The placeholders have no ending work of their own, so the flag is raised as soon as the phase is
// success or failure. Both Main methods call this before CMiniGame::Main, which therefore runs
// with the flag already set.
void EndMark(CMiniGame* g)
{
    if ((g->phase == MG_SUCCESS || g->phase == MG_FAILED) && g->endWorkDone == 0)
        g->endWorkDone = 1;
}

// Makes layer 5 current without drawing into it.
void Layer5Current()
{
    if (g_EnvMgr && g_EnvMgr->IsEnableRender(5))
        g_EnvMgr->SetEnv(5);
}

}  // namespace

CGunGame20::CGunGame20(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_)
{
}
CGunGame20::~CGunGame20() = default;
void CGunGame20::Main()
{
    EndMark(this);
    CMiniGame::Main();
}
void CGunGame20::Draw() { Layer5Current(); }
void CGunGame20::SuccessInit() {}
void CGunGame20::FailedInit() {}

CGunGame22::CGunGame22(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_)
{
}
CGunGame22::~CGunGame22() = default;
void CGunGame22::Main()
{
    EndMark(this);
    CMiniGame::Main();
}
void CGunGame22::Draw() { Layer5Current(); }
void CGunGame22::SuccessInit() {}
void CGunGame22::FailedInit() {}
