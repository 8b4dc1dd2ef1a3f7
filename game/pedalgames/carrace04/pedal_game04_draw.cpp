// Mini game 16's resources and picture: the copies, motions, camera motion
// and warning sprite taken from banks 127 and 318, the scene queued into
// render layer 5 phase by phase with the effects that follow the cars, and
// the freeing of it all.
#include "game/app/data_mgr.h"
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/pedalgames/carrace04/pedal_game04_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"

namespace {

constexpr int B = PEDALGAME04_BANK;

KfVectorNNGL vec(float x, float y, float z)
{
    return KfVectorPoint(x, y, z);
}

KfRotationNNGL rot(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// A missing object is skipped, so a copy that could not be made leaves a gap in the picture and
// does not stop the drawing.
void drawAt(HyObject3D* o, const KfVectorNNGL& pos, const KfRotationNNGL& r, const KfVectorNNGL& scl)
{
    if (o)
        o->Draw(&pos, &r, &scl);
}

// A motion item of the bank; an item of another kind counts as missing.
HyMotion* motion(int item)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(B, item);
}

// Moves a live effect to `at` + (dx, dy, dz).
void follow(int id, const KfVectorNNGL& at, float dx, float dy, float dz)
{
    // Dead effects are passed over, so callers may run through whole id ranges without knowing
    // which effects are playing.
    if (PedalEffectAlive(id))
        PedalSetEffectPos(id, vec(at.x + dx, at.y + dy, at.z + dz));
}

// Layer 5's current attribute, first copied so that a change does not reach
// the entries already queued with it.
HyAttribute* mainAttribute()
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (!env)
        return nullptr;
    // The copy comes first and the pointer is fetched after it. A pointer taken before this call
    // would still lead to the attribute that queued entries use, so callers fetch a new one before
    // every change.
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

// Stands the scene camera of the layer upright for the end scenes; it is separate from the layer's
// own camera, which endView sets.
void setUpOfSceneCamera(HyEnv* env)
{
    if (env && env->GetSpkEnv() && env->GetSpkEnv()->camera)
        env->GetSpkEnv()->camera->SetUpVector(0.0f, 1.0f, 0.0f);
}

}  // namespace

// Fills cars that already exist and creates none itself, so the cars, the computer car and the
// enemies must be allocated beforehand to get their models. Every copy's slot is freed before it
// is filled, which lets the method run again.
void CPedalGame04::Load()
{
    // A restart after a join finds the copies of the first start freed by
    // Clear; anything left over is freed before the new copies are made.
    if (cars) {
        PedalDestroyObject(cars[0].model);
        PedalDestroyObject(cars[1].model);
        cars[0].model = PedalDuplicateObject3D(B, 15);
        cars[1].model = PedalDuplicateObject3D(B, 10);
    }
    if (comCar) {
        PedalDestroyObject(comCar->model);
        comCar->model = PedalDuplicateObject3D(B, 1);
    }
    // Pairs a member with the number of its object in the bank, so that one loop can free the old
    // copy and make the new one.
    struct Copy {
        HyObject3D** slot;
        int object;
    };
    // Fetched ahead of the other motions because the figures below start playing it at once.
    figureMotion = motion(76);
    const Copy first[] = {{&carSecond[0], 16}, {&carSecond[1], 11}, {&comSecond, 2}, {&enemySecond, 18},
                          {&road1b, 3}};
    for (const Copy& c : first) {
        PedalDestroyObject(*c.slot);
        *c.slot = PedalDuplicateObject3D(B, c.object);
    }
    for (int k = 0; k < PEDALGAME04_FIGURE_NUM; k++) {
        PedalDestroyObject(comFigure[k]);
        comFigure[k] = PedalDuplicateObject3D(B, 25);
        // The start frames 0, 10, 20 and so on keep the figures from moving in step.
        p04::Play(comFigure[k], figureMotion, 10.0f * static_cast<float>(k));
    }
    for (CCarBase* e : enemy) {
        // An enemy slot may be empty; its model is then not needed.
        if (!e)
            continue;
        PedalDestroyObject(e->model);
        e->model = PedalDuplicateObject3D(B, 17);
    }
    const Copy last[] = {{&road1, 4},      {&road2, 5},     {&road3, 6},     {&roadWin, 8},   {&heartModel, 0},
                         {&driver[0], 24}, {&driver[1], 23}, {&backdrop, 7}, {&heartGlow, 26}};
    for (const Copy& c : last) {
        PedalDestroyObject(*c.slot);
        *c.slot = PedalDuplicateObject3D(B, c.object);
    }

    // These motions belong to the bank. Clear just forgets the pointers, while the object copies
    // are freed.
    comDrive = motion(54);
    carDrive[1] = motion(55);
    carPress[1] = motion(56);
    carCrash[1] = motion(58);
    carDrive[0] = motion(61);
    carPress[0] = motion(62);
    carCrash[0] = motion(63);
    driverPress[1] = motion(68);
    driverCrash[1] = motion(69);
    driverDrive[1] = motion(70);
    driverReady[1] = motion(71);
    driverPress[0] = motion(72);
    driverCrash[0] = motion(73);
    driverDrive[0] = motion(74);
    driverReady[0] = motion(75);

    if (cameraCtrl) {
        // Picks the camera motion by player mode: 23 for mode 0, 24 for mode 1 and 22 for the
        // rest. If the bank has no such item, the motion stays null.
        const int item = playerMode == 0 ? 23 : playerMode == 1 ? 24 : 22;
        HyCameraMotion* cm = CDataManager::GetDataNum(B) > item ? DataMgr_GetCameraMotion(B, item) : nullptr;
        cameraCtrl->motion = cm;
        // The reset runs only on the change into mode 4. A later Load in that mode swaps the
        // motion but leaves `finished` alone, the flag that ReadyShow waits for.
        if (cameraCtrl->mode != 4) {
            if (cm)
                cm->SetFrame(0.0f);
            cameraCtrl->mode = 4;
            cameraCtrl->finished = 0;
            cameraCtrl->nextMode = 0;
        }
    }

    // The warning sign: crops on item 1 with item 2's texture, scene on item 0.
    delete warningCrops;
    delete warningScene;
    // Set to null because the new ones are made only if the bank holds enough items; otherwise a
    // deleted pointer would reach Initialize.
    warningCrops = nullptr;
    warningScene = nullptr;
    const int items = CDataManager::GetDataNum(PEDALGAME04_UI_BANK);
    if (items > 1)
        warningCrops = CsNewCrops(PEDALGAME04_UI_BANK, 1, 2);
    if (items > 0)
        warningScene = CsNewScene(PEDALGAME04_UI_BANK, 0);
    warning.Initialize(warningCrops, warningScene, 1, 1.0f, CS_DEFAULT_PRIORITY);
    warning.SetAnimBankNo(0);
    warning.SetFrame(0.0f);
    warning.CalcScene(false);
}

// Frees the copies and the arrays and leaves null behind, so that the null checks in Load and in
// the drawing methods hold afterwards and a second call finds nothing to free twice.
void CPedalGame04::Clear()
{
    HyObject3D** copies[] = {&carSecond[0], &carSecond[1], &comSecond, &enemySecond, &road1b, &road1,
                             &road2,        &road3,        &roadWin,   &heartModel,  &driver[0], &driver[1],
                             &backdrop,     &heartGlow};
    for (HyObject3D** o : copies)
        PedalDestroyObject(*o);
    for (HyObject3D*& f : comFigure)
        PedalDestroyObject(f);
    // The player forgets the scene and crops before they go.
    warning.SetScene(nullptr);
    warning.SetTexCrops(nullptr);
    warning.scene = nullptr;
    warning.texCrops = nullptr;
    delete warningCrops;
    delete warningScene;
    warningCrops = nullptr;
    warningScene = nullptr;

    // The cars' destructors free their model copies.
    delete[] cars;
    cars = nullptr;
    delete comCar;
    comCar = nullptr;
    for (CCarBase*& e : enemy) {
        delete e;
        e = nullptr;
    }
    delete[] skulls;
    skulls = nullptr;
    delete[] hearts;
    hearts = nullptr;
    comDrive = figureMotion = nullptr;
    for (HyMotion** list : {carDrive, carPress, carCrash, driverPress, driverCrash, driverDrive, driverReady})
        list[0] = list[1] = nullptr;

    // Drops this game's hold on the camera control; Load and ReadyShow test for the empty pointer.
    cameraCtrl = SharedPointer<CCameraCtrl>();
    // Every effect the game starts lies in its own block.
    for (int id = P04FX_FIRST; id <= P04FX_LAST; id++)
        if (PedalEffectAlive(id))
            PedalKillEffect(id);

    // Draw replaced the near and far planes, so the values it saved are put back here. The field
    // of view was not saved and gets a fixed value.
    if (HyCamera* cam = CameraCtrl_GetLayerCamera()) {
        cam->SetNNFovy(0x1fff);
        cam->SetNNZFar(savedFar);
        cam->SetNNZNear(savedNear);
    }
}

// Sets up the layer's matrix, attribute and camera first, since everything queued afterwards
// depends on them. The phase then decides on effects and scene, and the course is queued last.
void CPedalGame04::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN))
        return;
    g_EnvMgr->SetEnv(6);
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    if (!env)
        return;
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const KfVectorNNGL zero = vec(0.0f, 0.0f, 0.0f);
    KfTranslateMatrix(&m, &m, &zero);
    env->SetCurrentMatrix(&m);
    // A copy of the attribute for this game's changes.
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;

    HyCamera* cam = env->m_camera;
    if (cam) {
        // The closing phase has a fixed view of its own; the other phases use the eye and target
        // kept in the members.
        if (phase == MG_CLOSE) {
            cam->SetTarget(0.0f, -5.3f, -3.1f);
            cam->SetPosition(0.0f, 12.1f, 3.5f);
        } else {
            cam->SetTarget(&cameraTarget);
            cam->SetPosition(&cameraEye);
        }
        // Taken once, and before the planes are changed below. Read any later, the saved values
        // would be this game's own 0.1 and 10000, and Clear would hand those back.
        if (cameraSave) {
            savedNear = cam->GetNNZNear();
            savedFar = cam->GetNNZFar();
            cameraSave = 0;
        }
        cam->SetNNZNear(0.1f);
        cam->SetNNZFar(10000.0f);
        cam->SetUpVector(&cameraUp);
    }

    // The end scenes are seen from above the origin, looking down -z: the
    // play's up vector (0, 0, -1) would lie along that line of sight and
    // leave the view without a vertical, so the end view stands upright.
    auto endView = [&]() {
        // The members are written as well as the camera, so the set-up at the top of the next Draw
        // keeps this view.
        cameraTarget = vec(0.0f, 0.0f, 0.0f);
        cameraEye = vec(0.0f, 0.0f, 1.0f);
        cameraUp = vec(0.0f, 1.0f, 0.0f);
        if (cam) {
            cam->SetTarget(&cameraTarget);
            cam->SetPosition(&cameraEye);
            cam->SetUpVector(&cameraUp);
        }
    };

    switch (phase) {
    case MG_READY:
        if (cameraCtrl)
            cameraCtrl->Draw();
        break;
    case MG_LOOP:
        if (cam)
            cam->SetNNFovy(0x1fff);
        _followEffects();
        _drawHearts();
        if (subPhase == 4)
            _drawLeg3();
        break;
    case MG_SUCCESS:
    case MG_RESULT:
        // The flag lets the effect start once, though the phase is drawn many times. The view
        // needs no second call, because endView stored it in the members.
        if (successScene) {
            endView();
            PedalStartEffect(P04FX_SUCCESS, B, 9, 20, 5, 0.0f, 0.0f, 0.0f);
            successScene = 0;
        }
        setUpOfSceneCamera(env);
        _drawEndScene(true);
        break;
    case MG_FAILED:
        endView();
        // Here the view is set on every draw, and the flag guards just the effect and the scene
        // camera.
        if (failureScene) {
            PedalStartEffect(P04FX_FAILURE, B, 6, 17, 5, 0.0f, 0.0f, 0.0f);
            setUpOfSceneCamera(env);
            failureScene = 0;
        }
        _drawEndScene(false);
        break;
    case MG_CLOSE:
        // The closing phase keeps the end scene that belongs to the result.
        _drawEndScene(succeeded == 1);
        break;
    default:
        break;
    }
    // Shared by three phases, so it stands outside the switch. During play the hearts and the leg
    // 3 cars are therefore queued before the road and the cars.
    if (phase == MG_RETRYBONUS || phase == MG_READY || phase == MG_LOOP)
        _drawCourse();
}

// The effects that follow the cars during the play, and the exhausts of
// legs 1 and 2.
void CPedalGame04::_followEffects()
{
    if (!cars)
        return;
    // A catch effect has an id for each player and heart, as isGetHeart starts it, so several can
    // follow one car at the same time.
    for (int i = 0; i < PEDALGAME04_HEART_NUM; i++) {
        follow(P04FX_CATCH_P1 + i, cars[0].position, 0.0f, 0.0f, 0.0f);
        follow(P04FX_CATCH_P2 + i, cars[1].position, 0.0f, 0.0f, 0.0f);
    }
    // The same offsets as in Car_Control, where the effect starts; if they differed, it would jump
    // on the first draw.
    follow(P04FX_PRESS, cars[0].position, -0.8f, 0.1f, -0.2f);
    follow(P04FX_PRESS + 1, cars[1].position, -0.8f, 0.1f, -0.2f);
    // Leg 3 has no exhausts to move, so the rest is left out.
    if (subPhase == 4)
        return;
    if (PlayerIn(0))
        follow(P04FX_EXHAUST_P1, cars[0].position, 0.7f, 0.3f, 0.0f);
    if (PlayerIn(1)) {
        follow(P04FX_EXHAUST_P2, cars[1].position, 1.05f, 0.2f, -0.2f);
        follow(P04FX_EXHAUST_P2 + 1, cars[1].position, 1.05f, 0.2f, 0.2f);
    }
    if (comCar) {
        follow(P04FX_EXHAUST_COM, comCar->position, 2.1f, 0.0f, -0.2f);
        follow(P04FX_EXHAUST_COM + 1, comCar->position, 2.1f, 0.0f, 0.2f);
    }
}

void CPedalGame04::_drawHearts()
{
    if (!hearts)
        return;
    HyAttribute* a = mainAttribute();
    const KfRotationNNGL none = rot(0, 0, 0);
    const KfVectorNNGL glowScale = vec(0.05f, 0.05f, 0.05f);
    for (int i = 0; i < PEDALGAME04_HEART_NUM; i++) {
        const HEARTSTATE& h = hearts[i];
        // Hearts that were caught, or have not yet been sent out by HeartControl, stay hidden.
        if (h.catchable != 1)
            continue;
        drawAt(heartModel, h.position, h.rotation, h.scale);
        if (!heartGlow)
            continue;
        // A fresh copy for the glow; without it the changes would reach the heart queued just
        // above.
        a = mainAttribute();
        const int16_t saved = a ? a->m_sortPriority : 0;
        if (a) {
            // In the signed 16-bit field 0xffff reads as -1. The old priority is kept so it can be
            // put back after the glow.
            a->m_sortPriority = static_cast<int16_t>(0xffff);
            a->_setControl(0xFFFFFFFFu, HY_ATTR_DIFFUSE | HY_ATTR_ALPHA);
            a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
            a->m_alpha = 0.7f;
        }
        drawAt(heartGlow, vec(h.position.x, h.position.y - 0.2f, h.position.z), none, glowScale);
        // Copied once more before the values are put back, since the queued glow still needs its
        // own priority, colour and alpha.
        a = mainAttribute();
        if (a) {
            a->_setControl(~(HY_ATTR_DIFFUSE | HY_ATTR_ALPHA), 0);
            a->m_sortPriority = saved;
        }
    }
}

void CPedalGame04::_drawLeg3()
{
    const float x = CourseX();
    // Offsets in x from CourseX() and places in z. The sign stands by the course and not by the
    // enemy car: with CourseX() at 100, the sign of enemy 0 is at (97, 3, -1.2).
    static const float kWarn[PEDALGAME04_ENEMY_NUM][2] = {{-3.0f, -1.2f}, {-2.4f, 2.0f}, {3.5f, -1.2f}, {2.7f, 2.0f}};
    for (int i : {0, 2, 1, 3}) {
        // Even enemies belong to player 1 and odd ones to player 2, so i % 2 gives the player. The
        // order 0, 2, 1, 3 handles one player's pair after the other.
        if (!enemyWarning[i] || !PlayerIn(i % 2))
            continue;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        const KfVectorNNGL at = vec(x + kWarn[i][0], 3.0f, kWarn[i][1]);
        KfTranslateMatrix(&m, &m, &at);
        KfRotateMatrixX(&m, &m, 0xc000);
        nnScaleMatrix(&m, &m, 0.1f, 0.1f, 0.1f);
        warning.Draw3D(&m);
    }
    for (int i : {0, 2, 1, 3}) {
        if (!enemy[i] || !PlayerIn(i % 2))
            continue;
        const CCarBase& e = *enemy[i];
        if (e.visible)
            drawAt(e.model, e.position, e.rotation, e.scale);
        // One copy serves the four enemies, drawn again at each place. `visible` governs the car's
        // own model alone.
        drawAt(enemySecond, e.position, e.rotation, e.scale);
    }
}

// Lays road pieces 78.5 apart along z, four after a success and three after a failure, with the
// backdrop ten times enlarged around them.
void CPedalGame04::_drawEndScene(bool success)
{
    const KfRotationNNGL none = rot(0, 0, 0);
    const KfVectorNNGL one = vec(1.0f, 1.0f, 1.0f);
    if (success) {
        for (float z : {0.0f, -78.5f, 78.5f, 157.0f})
            drawAt(roadWin, vec(0.0f, 0.0f, z), none, one);
    } else {
        for (float z : {0.0f, -78.5f, 78.5f})
            drawAt(road3, vec(0.0f, 0.0f, z), none, one);
    }
    drawAt(backdrop, vec(0.0f, 0.0f, 0.0f), none, vec(10.0f, 10.0f, 10.0f));
}

void CPedalGame04::_drawCourse()
{
    const KfVectorNNGL one = vec(1.0f, 1.0f, 1.0f);
    // Leg 1 draws two objects at each of the two road places. After it a single one is enough:
    // road2 for subPhase 2 and road3 for any other value.
    if (subPhase == 0) {
        drawAt(road1, roadPos[0], roadRot[0], one);
        drawAt(road1, roadPos[1], roadRot[1], one);
        drawAt(road1b, roadPos[0], roadRot[0], one);
        drawAt(road1b, roadPos[1], roadRot[1], one);
    } else {
        HyObject3D* road = subPhase == 2 ? road2 : road3;
        drawAt(road, roadPos[0], roadRot[0], one);
        drawAt(road, roadPos[1], roadRot[1], one);
    }

    const KfVectorNNGL figureScale = vec(0.06f, 0.06f, 0.06f);
    for (int p = 0; cars && p < 2; p++) {
        const CPlayerCar& car = cars[p];
        if (!car.present)
            continue;
        // A protected car blinks: shown in the frames whose time left is a
        // multiple of 3.
        if (car.protection == 0 || static_cast<int>(timeLeft) % 3 == 0) {
            if (car.visible)
                drawAt(car.model, car.position, car.rotation, car.scale);
            // Driver 0 has a scale of his own, 0.06, while driver 1 takes the scale of his car.
            // Both blink together with the car.
            drawAt(driver[p], car.position, car.rotation, p == 0 ? figureScale : car.scale);
        }
        // Stands outside the blinking test, so this part stays steady while the car is protected,
        // and is left out during a crash.
        if (car.state != 2)
            drawAt(carSecond[p], car.position, car.rotation, car.scale);
    }

    if (comCar && comCar->visible) {
        const CComCar& c = *comCar;
        drawAt(c.model, c.position, c.rotation, c.scale);
        HyAttribute* a = mainAttribute();
        const int16_t saved = a ? a->m_sortPriority : 0;
        if (a)
            a->m_sortPriority = static_cast<int16_t>(0xffff);
        // Drawn 0.5 higher and with priority -1, set on a copy of the attribute. The old priority
        // goes onto another copy, so the figures below do not inherit it.
        drawAt(comSecond, vec(c.position.x, c.position.y + 0.5f, c.position.z), c.rotation, c.scale);
        a = mainAttribute();
        if (a)
            a->m_sortPriority = saved;
        // Names a figure copy, its shift along x and a turn added to the car's. With the car's
        // initial yaw of 0x4000, the first seat faces 0x2000. The shift runs along the x axis and
        // does not turn with the car.
        struct Seat {
            int copy;
            float dx;
            int yaw;
        };
        static const Seat kSeats[5] = {
            {1, -0.75f, -0x2000}, {2, -1.5f, 0x2000}, {0, 0.0f, -0x2000}, {4, 0.75f, -0x4000}, {5, 1.5f, -0x8000}};
        for (const Seat& s : kSeats) {
            const KfRotationNNGL r = rot(c.rotation.x, c.rotation.y + s.yaw, c.rotation.z);
            drawAt(comFigure[s.copy], vec(c.position.x + s.dx, c.position.y + 1.0f, c.position.z), r, figureScale);
        }
    }

    // Unlike the effects in _followEffects, these follow in the ready phase too, as the course is
    // drawn there.
    if (cars) {
        follow(P04FX_GROUND_P1, cars[0].position, -1.0f, 0.0f, -0.2f);
        follow(P04FX_GROUND_P2, cars[1].position, -1.0f, 0.0f, -0.2f);
    }
    if (comCar)
        follow(P04FX_GROUND_COM, comCar->position, -1.0f, 0.0f, -0.2f);
    // Slot i of the skulls goes with effect P04FX_SKULL + i, so the slot numbers and the effect
    // ids must stay in step.
    for (int i = 0; skulls && i < PEDALGAME04_SKULL_NUM; i++)
        follow(P04FX_SKULL + i, skulls[i].position, 0.0f, 0.0f, 0.0f);
}
