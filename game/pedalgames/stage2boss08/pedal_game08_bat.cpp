// The star's servants in game 20: the bats that dive at the cameras in waves
// of the last boss phase, the swarm of devilons that circles the star, the
// wave generator and the splash a bat leaves on a player's screen.
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// Bats are launched in waves, stepped and removed here, next to the swarm's motion and collision
// centres. CreatBatHitCamera allocates bats into the bats list; PassBats steps each one's state
// machine, turns an arrival into a jolt, a lost combo and a splash, and deletes the bat once it
// has ended. Effect ids are the shared resource: InitBat takes one from g_batAcrIDList and
// PassBats puts it back, so the list's size also holds back new waves. PlaySplashes runs the
// animation PassBats starts.
float Scale() { return FrameRateMgr_GetScale(); }

HyMotion* Motion(int item) { return DataMgr_GetMotion(PEDALGAME08_BANK, item); }

// One step of a sprite that starts again at its end frame.
void StepSprite(CCsPlayer& sprite)
{
    if (!sprite.scene)
        return;
    sprite.NextFrameSkip(1.0f);
    if (sprite.GetFrame() >= static_cast<float>(CsGetEndFrame(&sprite)))
        sprite.SetFrame(0.0f);
    sprite.CalcScene(false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Bats.

CBat::CBat()
    : model(nullptr), flyMotion(nullptr), fallMotion(nullptr), frame(0), state(BAT_SPAWNING), fxId(P08FX_BAT_FIRST),
      crops(nullptr), scene(nullptr), side(0), created(0), radius(10.0f)
{
    position = KfVectorPoint(0, 0, 0);
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(0.5f, 0.5f, 0.5f);
    target = KfVectorPoint(0, 0, 0);
    velocity = KfVectorPoint(0, 0, 0);
    velocity.w = 1.0f;
    model = PedalGetObject3D(PEDALGAME08_BANK, 7);
    flyMotion = Motion(68);
    fallMotion = Motion(66);
    if (flyMotion)
        frame = flyMotion->GetStartMotionFrame();
    if (model && flyMotion) {
        model->SetMotion(flyMotion);
        model->SetFrameMotion(frame);
    }
}

CBat::~CBat() { FreeSprite(); }

// Clears the sprite's pointers along with the deleted data, so StepSprite skips the bat
// afterwards. Nulling also allows repeated calls, since InitBat, PassBats and the destructor each
// make one.
void CBat::FreeSprite()
{
    delete crops;
    crops = nullptr;
    delete scene;
    scene = nullptr;
    sprite.scene = nullptr;
    sprite.texCrops = nullptr;
}

int CBat::GetFreeAcrChannal()
{
    if (g_batAcrIDList.empty())
        return P08FX_BAT_FIRST;
    const int id = g_batAcrIDList.front();
    g_batAcrIDList.pop_front();
    return id;
}

void CBat::InitBat(const KfVectorNNGL& start, const KfVectorNNGL& to, signed char playerMode)
{
    position = start;
    position.w = 1.0f;
    target = to;
    target.w = 1.0f;
    // In mode 2 the target's x picks the player who pays for the hit: 5 gives side 1, while -5 or
    // 0 gives side 0.
    if (playerMode == 2)
        side = target.x > 0.0f ? 1 : 0;
    else
        side = playerMode == 1 ? 1 : 0;
    // The flight time in steps at frame scale 1. A draw of 1 gives 120 steps, so a distance of 240
    // along an axis becomes a velocity of 2.
    const float frames = static_cast<float>(KfRandomI(3) * 10 + 110);
    velocity = (target - position) / frames;
    velocity.w = 0.0f;
    fxId = GetFreeAcrChannal();
    // UpdateBat takes the end of this id's effect as the end of spawning, so an older effect under
    // the same id has to go first.
    if (PedalEffectAlive(fxId))
        PedalKillEffect(fxId);
    PedalSeStart(-1, P08SE_BAT_BORN);
    PedalStartEffect(fxId, PEDALGAME08_BANK, 0, 17, 5, position.x, position.y, position.z);
    PedalSetEffectScl(fxId, KfVectorPoint(4, 4, 4));
    PedalSetEffectRot(fxId, g_rot.x, g_rot.y, g_rot.z);
    FreeSprite();
    crops = CsNewCrops(PEDALGAME08_UI_BANK, 23, 28);
    scene = CsNewScene(PEDALGAME08_UI_BANK, 9);
    CsSetup(&sprite, crops, scene, 0, 0);
}

void CBat::RunBat() { position += velocity * Scale(); }

void CBat::PlayAcrForBat()
{
    if (!PedalEffectAlive(fxId))
        PedalStartEffect(fxId, PEDALGAME08_BANK, 1, 18, 5, position.x, position.y, position.z);
}

void CBat::UpdateBat()
{
    const float s = Scale();
    switch (state) {
    case BAT_SPAWNING:
        if (!PedalEffectAlive(fxId)) {
            state = BAT_FLYING;
            PlayAcrForBat();
        }
        break;
    case BAT_FLYING:
        RunBat();
        // CreatBatHitCamera aims at y = -113, so the dive is cut just before its end: at -101 the
        // bat counts as arrived and is set to the target's height.
        if (position.y <= -100.0f) {
            state = BAT_AT_CAMERA;
            position.y = target.y;
        }
        frame += s;
        if (flyMotion && frame > flyMotion->GetMaxMotionFrame())
            frame = flyMotion->GetStartMotionFrame();
        if (model && flyMotion) {
            model->SetMotion(flyMotion);
            model->SetFrameMotion(frame);
        }
        StepSprite(sprite);
        break;
    // This state lasts only until the next call. PassBats punishes the player in the pass that
    // enters it, and leaving it at once keeps that from happening twice.
    case BAT_AT_CAMERA:
        if (PedalEffectAlive(fxId))
            PedalKillEffect(fxId);
        state = BAT_ENDED;
        break;
    case BAT_SHOT:
        frame += s;
        RunBat();
        // The bat has already moved in this step, so a vertical speed of -1 is used once more
        // before -5, -9 and so on.
        velocity.y -= 4.0f;
        if (position.y <= target.y)
            state = BAT_ENDED;
        if (fallMotion && frame > fallMotion->GetMaxMotionFrame())
            frame = fallMotion->GetMaxMotionFrame();
        if (model && fallMotion) {
            model->SetMotion(fallMotion);
            model->SetFrameMotion(frame);
        }
        break;
    case BAT_ENDED:
        if (PedalEffectAlive(fxId))
            PedalKillEffect(fxId);
        break;
    default:
        break;
    }
}

// Leaving BAT_FLYING takes the bat out of Shoot's test, so it scores once. The fall effect reuses
// the bat's id, which stays taken until PassBats sees BAT_ENDED.
void CBat::BatBeKill()
{
    state = BAT_SHOT;
    frame = fallMotion ? fallMotion->GetStartMotionFrame() : 0.0f;
    if (model && fallMotion) {
        model->SetMotion(fallMotion);
        model->SetFrameMotion(frame);
    }
    velocity.z /= 3.0f;
    PedalKillEffect(fxId);
    PedalStartEffect(fxId, PEDALGAME08_BANK, 2, 19, 5, position.x, position.y, position.z);
    PedalSetEffectRot(fxId, g_rot.x, g_rot.y, g_rot.z);
    PedalSetEffectScl(fxId, scale);
}

// ---------------------------------------------------------------------------
// The game's bat handling.

bool CPedalGame08::HaveBatFly() const
{
    // Bats still spawning or already falling do not count, so the result can be false while the
    // list is not empty.
    for (const CBat* bat : bats)
        if (bat->state == BAT_FLYING || bat->state == BAT_AT_CAMERA)
            return true;
    return false;
}

void CPedalGame08::CreatBatHitCamera()
{
    if (!star)
        return;
    // Bats that have not ended yet keep their ids, which delays the next wave until enough have
    // come back.
    if (static_cast<int>(g_batAcrIDList.size()) < minFreeBats)
        return;
    if (star->batFlag != 1)
        return;
    // The first comparison guards the unsigned subtraction, which would wrap to a huge value if
    // now were below lastWave. An interval of 2.5 asks for more than 2500 units of now.
    if (!(now > lastWave && now - lastWave > static_cast<uint64_t>(waveInterval * 1000.0f)))
        return;
    if (!(star->position.x > -10.0f && star->position.x < 10.0f))
        return;
    // Nothing is changed before this point, so a refused wave is tried again on the next call with
    // the same row.
    lastWave = now;
    const int32_t* row = BatCreateStepTable[waveIndex];
    for (int k = 0; k < 6 && row[k] != BAT_STEP_END; k++) {
        const int t = row[k];
        if (t < 0 || t >= BAT_GRID_NUM)
            continue;
        KfVectorNNGL start = batGrid[t] + star->position;
        start.z -= static_cast<float>(KfRandomI(3) * 10);
        start.w = 1.0f;
        // A draw of 0.15 gives x = (0.15 - 0.1) * 100 = 5.
        const KfVectorNNGL to = KfVectorPoint((KfRandom(0.2f) - 0.1f) * 100.0f, -113.0f, -275.5f);
        CBat* bat = new CBat();
        bat->InitBat(start, to, playerMode);
        bat->created = now;
        bats.push_back(bat);
    }
    waveIndex++;
    // The index has already moved on, so row 0 plays the odd sound and row 5, now counted as 6,
    // the even one.
    PedalSeStart(-1, waveIndex % 2 == 1 ? P08SE_WAVE_ODD : P08SE_WAVE_EVEN);
    if (waveIndex > 5)
        waveIndex = 0;
}

void CPedalGame08::PassBats()
{
    for (auto it = bats.begin(); it != bats.end();) {
        CBat* bat = *it;
        bat->UpdateBat();
        if (bat->state == BAT_AT_CAMERA) {
            Jolt(15.0f);
            PedalSeStart(-1, P08SE_BODY_HIT_B);
            PedalSeStart(-1, P08SE_BAT_AT_CAMERA);
            const int p = bat->side == 1 ? 1 : 0;
            combo[p] = 0;
            if (g_pGameUI)
                g_pGameUI->DestroyCombo(static_cast<signed char>(p));
            // The penalty is set only if no splash is running for this player; a further bat
            // rewinds the animation but leaves the penalty alone.
            if (splashDone[p])
                timePenalty = 120.0f;
            splashDone[p] = false;
            splash[2 * p].SetFrame(0.0f);
        } else if (bat->state == BAT_ENDED) {
            // A shot bat can end with its fall effect still alive, because UpdateBat's own cleanup
            // for BAT_ENDED would need another call.
            if (PedalEffectAlive(bat->fxId))
                PedalKillEffect(bat->fxId);
            g_batAcrIDList.push_back(bat->fxId);
            bat->FreeSprite();
            delete bat;
            it = bats.erase(it);
            continue;
        }
        ++it;
    }
}

void CPedalGame08::PlaySplashes()
{
    for (int p = 0; p < 2; p++) {
        if (splashDone[p])
            continue;
        CCsPlayer& a = splash[2 * p];
        CCsPlayer& b = splash[2 * p + 1];
        if (a.scene)
            a.NextFrameSkip(1.0f);
        if (b.scene)
            b.NextFrameSkip(1.0f);
        // The first sprite of the pair sets the length for both. Without a scene it counts as
        // finished at once, so the splash cannot hang.
        if (!a.scene || a.GetFrame() >= static_cast<float>(CsGetEndFrame(&a))) {
            splashDone[p] = true;
            a.SetFrame(0.0f);
            b.SetFrame(0.0f);
        }
    }
    for (CCsPlayer& s : splash)
        if (s.scene)
            s.CalcScene(false);
}

// ---------------------------------------------------------------------------
// Devilons.

CDevilon::CDevilon() : model(nullptr), flyMotion(nullptr), fallMotion(nullptr), carrier(nullptr), carrierMotion(nullptr)
{
    model = PedalGetObject3D(PEDALGAME08_BANK, 7);
    flyMotion = Motion(68);
    fallMotion = Motion(66);
    carrier = PedalGetObject3D(PEDALGAME08_BANK, 6);
    carrierMotion = Motion(65);
    const float end = flyMotion ? flyMotion->GetMaxMotionFrame() : 0.0f;
    for (int i = 0; i < DEVILON_NUM; i++) {
        sphere[i].center = KfVectorPoint(0, 0, 0);
        sphere[i].radius = 3.0f;
        // Random start frames keep the members from flapping in step. An end frame of 1 or less
        // leaves the start at 0.
        frame[i] = end - 1.0f > 0.0f ? KfRandom(end - 1.0f) : 0.0f;
        alpha[i] = 1.0f;
        alive[i] = true;
        falling[i] = false;
        fxId[i] = P08FX_DEVILON + i;
    }
    if (model && flyMotion)
        model->SetMotion(flyMotion);
}

CDevilon::~CDevilon() { star = nullptr; }

void CDevilon::LinkToStar(const SharedPointer<CStar>& s) { star = s; }

// Living members loop the flight motion, while fallen ones are held at the end of theirs: with a
// maximum of 40, a frame that reaches 40 goes back to 39.
void CDevilon::Main()
{
    if (model && flyMotion) {
        const float s = Scale();
        for (int i = 0; i < DEVILON_NUM; i++) {
            frame[i] += s;
            if (alive[i]) {
                if (frame[i] > flyMotion->GetMaxMotionFrame())
                    frame[i] = flyMotion->GetStartMotionFrame();
            } else if (fallMotion && frame[i] >= fallMotion->GetMaxMotionFrame()) {
                frame[i] = fallMotion->GetMaxMotionFrame() - 1.0f;
            }
        }
    }
    Main_Fly8();
}

void CDevilon::Main_Fly8()
{
    if (!carrier || !carrierMotion)
        return;
    carrier->SetMotion(carrierMotion);
    float f = carrier->GetDrawState().frame + 1.5f * Scale();
    if (f >= carrier->GetFrameMotionMax())
        f = carrierMotion->GetStartMotionFrame();
    carrier->SetFrameMotion(f);
}

// Draw calls this, so Shoot tests against the centres of the latest drawing. Without a star or
// carrier the old centres stay.
void CDevilon::PlaceParts()
{
    if (!carrier || !star)
        return;
    if (carrierMotion)
        carrier->SetMotion(carrierMotion);
    const KfVectorNNGL one = KfVectorPoint(1, 1, 1);
    const int nodes = carrier->GetNodeCount();
    // Node 0 is left out, so member i follows node i + 1. If the carrier has too few nodes, the
    // remaining members keep their centres.
    for (int i = 0; i < DEVILON_NUM && i + 1 < nodes; i++) {
        KfMatrixNNGL m;
        carrier->GetNodeConverted(&m, &star->position, &g_rot, &one, i + 1);
        KfGetMatrixTranslation(&sphere[i].center, &m);
        sphere[i].center.w = 1.0f;
    }
}
