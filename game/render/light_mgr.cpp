/*
 * Keeps the light objects of set 0 and of the numbered scenes and puts them into the light slots
 * of the layers. Set n above 0 is scene[n - 1] and enters slots 0 and up of the main layer only
 * while it is the current scene; set 0 uses the slots from LIGHT_SET0_SLOT on, whatever the scene.
 * The setters write a light at once or start a fade. Main then plays the light motions, applies
 * the extra types, advances the fades and writes two user uniforms, in that order, so a later step
 * can overrule an earlier one.
 */
#include "game/render/light_mgr.h"

#include <cstring>
#include <new>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "system/iz_error.h"

CLightMgr* pLightMgr = nullptr;

namespace {

constexpr int kLastLayerCleared = 13;

HyEnv* _mainLayer() { return g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr; }

// The layer of the plain functions: the current environment for layer < 0,
// none above 24, else render layer `layer`.
HyEnv* _targetLayer(int layer) {
    if (layer < 0) {
        return _hy_env_current;
    }
    if (layer >= ENV_LAYER_NUM || g_EnvMgr == nullptr) {
        return nullptr;
    }
    return g_EnvMgr->GetEnv(layer);
}

void _putSlot(HyEnv* env, int slot, HyLight* light) {
    env->_stackLight();
    env->GetCurrentLightPack()->_setLight(slot, light);
}

void _putAmbient(HyEnv* env, HyLight* light) {
    env->_stackLight();
    env->GetCurrentLightPack()->_setLightAmbient(light);
}

KfColorNNGL _rgb1(float r, float g, float b) {
    KfColorNNGL c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = 1.0f;
    return c;
}

void _stop(CLightMgr::LIGHT_INTER* f) { f->active = 0; }

// Starts f towards `target` from `start` over `frames`.
void _start(CLightMgr::LIGHT_INTER* f, const KfColorNNGL& target, const KfColorNNGL& start, float frames) {
    // Only the colours and the clock are set; a fade that also turns a direction must get its two
    // vectors from the caller.
    f->active = 1;
    f->elapsed = 0.0f;
    f->duration = frames;
    f->target = target;
    f->start = start;
}

// A duration of 0 counts as stopped because the point is elapsed / duration.
bool _running(const CLightMgr::LIGHT_INTER* f) { return f->active && f->duration != 0.0f; }

float _pointOf(const CLightMgr::LIGHT_INTER* f) {
    float t = f->elapsed / f->duration;
    return t > 1.0f ? 1.0f : t;
}

// Advances a running fade by the frame-time scale; the point reached, the
// fade stopping once it has passed its end.
float _advance(CLightMgr::LIGHT_INTER* f, float scale) {
    f->elapsed += scale;
    float t = f->elapsed / f->duration;
    // The test is above 1, not at 1: a fade of 10 frames at scale 1 reaches its target on the 10th
    // update and ends on the 11th.
    if (t > 1.0f) {
        t = 1.0f;
        f->active = 0;
    }
    return t;
}

KfColorNNGL _colourAt(const CLightMgr::LIGHT_INTER* f, float t) {
    KfColorNNGL c;
    // Linear mix: from 0.2 to 1.0 at t = 0.25 gives 0.25 + 0.15 = 0.4.
    c.r = f->target.r * t + f->start.r * (1.0f - t);
    c.g = f->target.g * t + f->start.g * (1.0f - t);
    c.b = f->target.b * t + f->start.b * (1.0f - t);
    c.a = 0.0f;
    return c;
}

KfVectorNNGL _directionAt(const CLightMgr::LIGHT_INTER* f, float t) {
    KfQuaternionNNGL a, b, q;
    a.x = f->startVector.x;
    a.y = f->startVector.y;
    a.z = f->startVector.z;
    // The directions are slerped as the x, y, z of quaternions with w 1. Dropping w afterwards
    // leaves a vector whose length is not 1 in general, hence the normalising.
    a.w = 1.0f;
    b.x = f->targetVector.x;
    b.y = f->targetVector.y;
    b.z = f->targetVector.z;
    b.w = 1.0f;
    KfGetQuaternionSlerp(&q, &a, &b, t);
    KfVectorNNGL v;
    v.x = q.x;
    v.y = q.y;
    v.z = q.z;
    v.w = 0.0f;
    KfVectorNNGL n;
    KfNormalizeVector(&n, &v);
    return n;
}

// Applies a parallel light's fade at its point t to the light object.
void _applyParallel(HyLight* light, const CLightMgr::LIGHT_INTER* f, float t) {
    const KfColorNNGL c = _colourAt(f, t);
    const KfVectorNNGL d = _directionAt(f, t);
    light->SetLightParallel(&d, &c);
}

void _resetLight(LIGHT_SET* l) {
    l->on = 0;
    l->extraType = 0;
    l->extraColor[0] = l->extraColor[1] = l->extraColor[2] = 1.0f;
    l->extraPhase = 0;
    l->motion = nullptr;
}

// Camera position and target of the camera control manager; false without it.
bool _cameraPoints(KfVectorNNGL* position, KfVectorNNGL* target) {
    if (pCamCtrlMgr == nullptr) {
        return false;
    }
    pCamCtrlMgr->GetCamPosition(position);
    pCamCtrlMgr->GetCamTarget(target);
    return true;
}

// The current player's first (second = false) or second shot vector; false
// without a player manager or a player in play.
bool _playerShot(KfVectorNNGL* out, bool second) {
    if (pPlayerMgr == nullptr) {
        return false;
    }
    const int now = pPlayerMgr->GetNowPlayer(0);
    if (now == -1) {
        return false;
    }
    KfVectorNNGL first, other;
    if (!pPlayerMgr->GetPlayerShotVector(&first, &other, nullptr, nullptr, now)) {
        return false;
    }
    *out = second ? other : first;
    return true;
}

// Shot-vector based direction: the player's vector (reversed when asked)
// or, without a player, camera position - target (target - position when
// not reversed). False when neither source exists.
bool _shotDirection(KfVectorNNGL* out, bool second, bool reverse) {
    KfVectorNNGL v;
    // The player's shot wins over the camera, and both follow one rule: reversed points back from
    // the aim towards where it comes from.
    if (_playerShot(&v, second)) {
        *out = reverse ? KfVectorDirection(-v.x, -v.y, -v.z) : KfVectorDirection(v.x, v.y, v.z);
        return true;
    }
    KfVectorNNGL p, t;
    if (!_cameraPoints(&p, &t)) {
        return false;
    }
    *out = reverse ? KfVectorDirection(p.x - t.x, p.y - t.y, p.z - t.z) : KfVectorDirection(t.x - p.x, t.y - p.y, t.z - p.z);
    return true;
}

// M = identity turned about Y by yaw, about X by -55040, about Y by 3312;
// the direction is M applied to (0, 0, -1).
KfVectorNNGL _tiltedFromYaw(int yaw) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixY(&m, &m, yaw);
    // The two fixed turns come after the yaw, so the direction keeps the same tilt while the yaw
    // swings it about Y.
    KfRotateMatrixX(&m, &m, -55040);
    KfRotateMatrixY(&m, &m, 3312);
    const KfVectorNNGL forward = KfVectorDirection(0.0f, 0.0f, -1.0f);
    KfVectorNNGL d;
    KfCalcPoint(&d, &m, &forward);
    return d;
}

}  // namespace

CLightMgr::CLightMgr(MlTask* parent) : MlTask(parent) {
    pLightMgr = this;
    // The allocation may fail and leave light null, which is why the setters test it before
    // writing. InitLight repeats part of these values but skips them all when there is no main
    // layer.
    auto makeLight = [](LIGHT_SET* l) {
        l->light = new (std::nothrow) HyLight();
        l->on = 0;
        l->extraType = 0;
        l->motion = nullptr;
        l->extraColor[0] = l->extraColor[1] = l->extraColor[2] = 1.0f;
        l->extraPhase = 0;
        l->motionFrame = 0.0f;
        l->motionSpeed = 1.0f;
    };
    for (LIGHT_SET& l : lightSet0) {
        makeLight(&l);
    }
    for (LIGHT_SCENE& s : scene) {
        s.ambient = new (std::nothrow) HyLight();
        for (LIGHT_SET& l : s.lights) {
            makeLight(&l);
        }
    }
    for (LIGHT_INTER& f : lightSet0Inters) {
        f.active = 0;
        f.duration = 0.0f;
    }
    for (LIGHT_SCENE& s : scene) {
        s.ambientInter.active = 0;
        s.ambientInter.duration = 0.0f;
        for (LIGHT_INTER& f : s.lightInters) {
            f.active = 0;
            f.duration = 0.0f;
        }
    }
    uniform1[0] = uniform1[1] = uniform1[2] = uniform1[3] = 0.0f;
    uniform2[0] = uniform2[1] = uniform2[2] = 1.0f;
    uniform2[3] = 0.0f;
    uniform2W = 4.0f;
    uniform1Inter.active = 0;
    uniform1Inter.duration = 0.0f;
    uniform2Inter.active = 0;
    uniform2Inter.duration = 0.0f;
    currentScene = 4;
    InitLight();
}

CLightMgr::~CLightMgr() {
    FinishLight();
    if (pLightMgr == this) {
        pLightMgr = nullptr;
    }
}

LIGHT_SET* CLightMgr::_light(int set, int idx) {
    // Both indices are checked here, so callers may pass -1 and test for null. Set 0 is its own
    // array; set 3, index 1 is scene[2].lights[1].
    if (set < 0 || set >= LIGHT_SET_COUNT || idx < 0 || idx >= LIGHT_PER_SET) {
        return nullptr;
    }
    return set == 0 ? &lightSet0[idx] : &scene[set - 1].lights[idx];
}

CLightMgr::LIGHT_INTER* CLightMgr::_inter(int set, int idx) {
    if (set < 0 || set >= LIGHT_SET_COUNT || idx < 0 || idx >= LIGHT_PER_SET) {
        return nullptr;
    }
    return set == 0 ? &lightSet0Inters[idx] : &scene[set - 1].lightInters[idx];
}

int CLightMgr::InitLight() {
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return 0;
    }
    const KfColorNNGL white = _rgb1(1.0f, 1.0f, 1.0f);
    for (LIGHT_SCENE& s : scene) {
        if (s.ambient) {
            s.ambient->SetLightAmbient(&white);
        }
        _stop(&s.ambientInter);
    }
    _putAmbient(env, scene[0].ambient);
    for (int slot = 0; slot < NNLIGHT_MAX; slot++) {
        _putSlot(env, slot, nullptr);
    }
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        _resetLight(&lightSet0[i]);
        _stop(&lightSet0Inters[i]);
        for (LIGHT_SCENE& s : scene) {
            _resetLight(&s.lights[i]);
            _stop(&s.lightInters[i]);
        }
    }
    return 1;
}

int LightMgr_InitLight() { return pLightMgr ? pLightMgr->InitLight() : 0; }

int CLightMgr::LightInterGet(LIGHT_INTER* f, KfColorNNGL* out) {
    if (f == nullptr || !_running(f)) {
        return 0;
    }
    *out = _colourAt(f, _pointOf(f));
    return 1;
}

// number must be 1 to LIGHT_SCENE_COUNT; both callers check it, this does not. Slots of lights
// that are off are emptied, or lights of the previous scene would stay in them.
void CLightMgr::_applyScene(HyEnv* env, int number) {
    LIGHT_SCENE& s = scene[number - 1];
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        LIGHT_SET& l = s.lights[i];
        if (!l.on) {
            _putSlot(env, i, nullptr);
            continue;
        }
        LIGHT_INTER* f = &s.lightInters[i];
        // Starting a fade does not write to the light, so the point reached is applied here rather
        // than waiting for the next Main.
        if (_running(f) && l.light) {
            _applyParallel(l.light, f, _pointOf(f));
        }
        _putSlot(env, i, l.light);
    }
    KfColorNNGL c;
    if (LightInterGet(&s.ambientInter, &c) && s.ambient) {
        s.ambient->SetLightAmbient(&c);
    }
    _putAmbient(env, s.ambient);
}

void CLightMgr::SetLightScene(int number) {
    HyEnv* env = _mainLayer();
    // The current scene is not applied again; the setters or Main put its changed lights into the
    // layer.
    if (number == currentScene || env == nullptr) {
        return;
    }
    if (number >= 1 && number <= LIGHT_SCENE_COUNT) {
        _applyScene(env, number);
    }
    // A number outside the range is stored too: the slots stay as they are, and the setters put no
    // scene light into the layer until a valid scene is set.
    currentScene = number;
}

// Lights the given layer without changing currentScene, so Main and the setters go on serving the
// main layer. A number outside the range applies the set 0 lights alone.
void CLightMgr::SetGameLightToEnv(int number, int layer) {
    HyEnv* env = _targetLayer(layer);
    if (env == nullptr) {
        return;
    }
    if (number >= 1 && number <= LIGHT_SCENE_COUNT) {
        _applyScene(env, number);
    }
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        _putSlot(env, LIGHT_SET0_SLOT + i, lightSet0[i].on ? lightSet0[i].light : nullptr);
    }
}

// Returns 0 without a main layer, for a bad index or for a null direction; a bad set does nothing
// and returns 1. Lights of scenes that are not current are changed too, but wait for SetLightScene
// to enter the slots.
int CLightMgr::SetParallelLight(int set, int idx, float r, float g, float b, KfVectorNNGL* dir,
                                unsigned clearExtra, float frames, int fromSet, int fromIdx) {
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return 0;
    }
    if (set < 0 || set >= LIGHT_SET_COUNT) {
        return 1;
    }
    LIGHT_SET* l = _light(set, idx);
    if (l == nullptr || dir == nullptr) {
        return 0;
    }
    l->on = 1;
    // ExecLightExtraType passes 0, as clearing would end the very type that aims the light after
    // one frame.
    if (clearExtra) {
        l->extraType = 0;
    }
    const KfColorNNGL c = _rgb1(r, g, b);
    // Set 0 has no fades here: frames and the source light are ignored, and the slot is filled
    // whatever the scene.
    if (set == 0) {
        if (l->light) {
            l->light->SetLightParallel(dir, &c);
        }
        l->motion = nullptr;
        _putSlot(env, LIGHT_SET0_SLOT + idx, l->light);
        return 1;
    }
    LIGHT_INTER* f = _inter(set, idx);
    if (frames == 0.0f) {
        _stop(f);
        if (l->light) {
            l->light->SetLightParallel(dir, &c);
        }
    } else {
        // The fade may start from another light's colour and direction. Indices of -1, or others
        // outside the range, give null, and the light then starts from itself.
        HyLight* source = GetpLight(fromSet, fromIdx);
        if (source == nullptr) {
            source = l->light;
        }
        KfColorNNGL start = _rgb1(0.0f, 0.0f, 0.0f);
        KfVectorNNGL startVector = KfVectorDirection(0.0f, 0.0f, -1.0f);
        if (source) {
            source->GetColor(&start);
            // Read back as the direction last given, so the fade swings
            // from the old direction to the new one.
            source->GetVector(&startVector);
        }
        // The light itself is not written yet; it changes at the next Main or _applyScene.
        _start(f, c, start, frames);
        f->targetVector = *dir;
        f->startVector = startVector;
    }
    // A motion left in place would overwrite the new setting at the next Main.
    l->motion = nullptr;
    if (currentScene == set) {
        _putSlot(env, idx, l->light);
    }
    return 1;
}

// Applied at once, as there is no fade for a position. The extra type is always cleared, or an
// aiming type would turn the light parallel again at the next Main.
int CLightMgr::SetPointLight(int set, int idx, float r, float g, float b, KfVectorNNGL* pos, float rangeNear,
                             float rangeFar, unsigned, float) {
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return 0;
    }
    if (set < 0 || set >= LIGHT_SET_COUNT) {
        return 1;
    }
    LIGHT_SET* l = _light(set, idx);
    if (l == nullptr || pos == nullptr) {
        return 0;
    }
    l->on = 1;
    l->extraType = 0;
    const KfColorNNGL c = _rgb1(r, g, b);
    if (l->light) {
        l->light->SetLightPoint(pos, &c, rangeNear, rangeFar);
    }
    l->motion = nullptr;
    if (set == 0) {
        _putSlot(env, LIGHT_SET0_SLOT + idx, l->light);
    } else if (currentScene == set) {
        _putSlot(env, idx, l->light);
    }
    return 1;
}

int CLightMgr::SetLightOff(int set, int idx) {
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return 0;
    }
    if (set < 0 || set >= LIGHT_SET_COUNT) {
        return 1;
    }
    LIGHT_SET* l = _light(set, idx);
    if (l == nullptr) {
        return 0;
    }
    // The object keeps its colour and direction and only leaves its slot. The type and the motion
    // go as well, since Main acts on those without looking at on.
    l->on = 0;
    l->extraType = 0;
    l->motion = nullptr;
    if (set == 0) {
        _putSlot(env, LIGHT_SET0_SLOT + idx, nullptr);
    } else if (currentScene == set) {
        _putSlot(env, idx, nullptr);
    }
    return 1;
}

int CLightMgr::SetLightMotion(int set, int idx, int bank, int index, int extraType, float) {
    if (idx >= LIGHT_PER_SET || idx < 0) {
        return 0;
    }
    LIGHT_SET* l = _light(set, idx);
    HyLightMotion* motion = index == -1 ? nullptr : DataMgr_GetLightMotion(bank, index);
    // -1 is tested first so that GetKind is not asked about it. Data that is not a light motion is
    // treated the same way: the motion is taken off and the light otherwise stays as it was.
    if (index == -1 || DataMgr_GetKind(bank, index) != DATA_KIND_HLIT) {
        if (l) {
            l->motion = nullptr;
        }
        return 1;
    }
    // The slot is filled by Main, after it has played the first frame into the light. A null
    // motion changes nothing, and the result is still 1.
    if (l && motion) {
        l->extraType = extraType;
        l->on = 1;
        l->motion = motion;
        l->motionFrame = motion->GetMinMotionFrame();
        l->motionSpeed = 1.0f;
    }
    return 1;
}

int CLightMgr::SetLightExtraType(int set, int idx, int type, float r, float g, float b, float) {
    if (type < 0 || type > LIGHT_EXTRA_TYPE_MAX) {
        return 0;
    }
    if (set < 0 || set >= LIGHT_SET_COUNT) {
        return 1;
    }
    LIGHT_SET* l = _light(set, idx);
    if (l == nullptr) {
        return 0;
    }
    // The type acts from the next Main on. The colour given here is the one the aiming types write
    // with each new direction.
    l->on = 1;
    l->extraType = type;
    l->extraColor[0] = r;
    l->extraColor[1] = g;
    l->extraColor[2] = b;
    // Zero bits serve both uses of the phase: 0.0 as a float for type 5 and two angles of 0 for
    // type 6.
    l->extraPhase = 0;
    l->motion = nullptr;
    return 1;
}

int CLightMgr::SetGlobalAmbient(int number, float r, float g, float b, float frames) {
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return 0;
    }
    if (number < 1 || number > LIGHT_SCENE_COUNT) {
        return 1;
    }
    LIGHT_SCENE& s = scene[number - 1];
    if (s.ambient == nullptr) {
        return 1;
    }
    const KfColorNNGL c = _rgb1(r, g, b);
    if (frames == 0.0f) {
        s.ambient->SetLightAmbient(&c);
        if (currentScene == number) {
            _putAmbient(env, s.ambient);
        }
    } else {
        KfColorNNGL start;
        // Starting from the colour held now lets a new fade take over from a running one without a
        // jump.
        s.ambient->GetColor(&start);
        _start(&s.ambientInter, c, start, frames);
    }
    return 1;
}

int CLightMgr::GetGlobalAmbient(int number, float* r, float* g, float* b) {
    if (number < 1 || number > LIGHT_SCENE_COUNT || scene[number - 1].ambient == nullptr) {
        return 1;
    }
    KfColorNNGL c;
    scene[number - 1].ambient->GetColor(&c);
    *r = c.r;
    *g = c.g;
    *b = c.b;
    return 1;
}

int CLightMgr::GetParallelLight(int set, int idx, float* r, float* g, float* b, KfVectorNNGL* v) {
    LIGHT_SET* l = _light(set, idx);
    // A light that is off counts as missing. During a fade the values read are those of the point
    // last applied.
    if (l == nullptr || !l->on || l->light == nullptr) {
        return 0;
    }
    KfColorNNGL c;
    l->light->GetColor(&c);
    *r = c.r;
    *g = c.g;
    *b = c.b;
    l->light->GetVector(v);
    return 1;
}

HyLight* CLightMgr::GetpLight(int set, int idx) {
    LIGHT_SET* l = _light(set, idx);
    return l ? l->light : nullptr;
}

void CLightMgr::SetLightUniform1(float x, float y, float z, float frames) {
    if (frames != 0.0f) {
        KfColorNNGL start;
        start.r = uniform1[0];
        start.g = uniform1[1];
        start.b = uniform1[2];
        start.a = uniform1[3];
        KfColorNNGL target = _rgb1(x, y, z);
        _start(&uniform1Inter, target, start, frames);
        return;
    }
    _stop(&uniform1Inter);
    uniform1[0] = x;
    uniform1[1] = y;
    uniform1[2] = z;
}

void CLightMgr::SetLightUniform2(float x, float y, float z, float w, float frames) {
    if (frames != 0.0f) {
        KfColorNNGL start;
        start.r = uniform2[0];
        start.g = uniform2[1];
        start.b = uniform2[2];
        start.a = uniform2[3];
        KfColorNNGL target = _rgb1(x, y, z);
        _start(&uniform2Inter, target, start, frames);
        // The colour mix carries three values, so w rides in the x of the two vectors: from 4 to 8
        // at t = 0.25 it is 2 + 3 = 5.
        uniform2Inter.targetVector = KfVectorDirection(w, 0.0f, 0.0f);
        uniform2Inter.startVector = KfVectorDirection(uniform2W, 0.0f, 0.0f);
        return;
    }
    _stop(&uniform2Inter);
    uniform2[0] = x;
    uniform2[1] = y;
    uniform2[2] = z;
    uniform2W = w;
}

int CLightMgr::FinishLight() {
    // The pointer is taken by reference and set to null, so a second FinishLight, as from the
    // destructor, releases nothing twice.
    auto release = [](HyLight*& light) {
        if (light == nullptr) {
            return;
        }
        // A light made without an object manager is ours to delete; the
        // manager deletes the others at a later frame end.
        if (light->GetObjectManager() == nullptr && light->GetListState() == HY_CONTAINER_UNREGISTERED) {
            delete light;
        } else {
            light->Destroy();
        }
        light = nullptr;
    };
    for (LIGHT_SET& l : lightSet0) {
        release(l.light);
        l.motion = nullptr;
    }
    for (LIGHT_SCENE& s : scene) {
        release(s.ambient);
        for (LIGHT_SET& l : s.lights) {
            release(l.light);
            l.motion = nullptr;
        }
    }
    // The layers were given pointers to these lights, so the slots and the ambient of layers 0 to
    // 13 are emptied.
    if (g_EnvMgr) {
        for (int n = 0; n <= kLastLayerCleared; n++) {
            HyEnv* env = g_EnvMgr->GetEnv(n);
            if (env == nullptr) {
                continue;
            }
            for (int slot = 0; slot < NNLIGHT_MAX; slot++) {
                _putSlot(env, slot, nullptr);
            }
            _putAmbient(env, nullptr);
        }
    }
    return 1;
}

void LightMgr_ResetEnvLight(int layer) {
    if (pLightMgr == nullptr) {
        return;
    }
    HyEnv* env = _targetLayer(layer);
    if (env == nullptr) {
        return;
    }
    for (int slot = 0; slot < NNLIGHT_MAX; slot++) {
        _putSlot(env, slot, nullptr);
    }
}

CLightMgr* new_LightMgr(MlTask* parent) { return new (std::nothrow) CLightMgr(parent); }

// ---- the frame update ----

void CLightMgr::Main() {
    if (g_CPauseMgr.paused) {
        return;
    }
    HyEnv* env = _mainLayer();
    if (env == nullptr) {
        return;
    }
    const float scale = FrameRateMgr_GetScale();

    // A slot of -1 means the light belongs to a scene that is not current: its motion keeps time
    // but does not touch the layer.
    auto playMotion = [&](LIGHT_SET& l, int slot) {
        if (l.motion == nullptr || l.light == nullptr) {
            return;
        }
        l.motion->SetFrame(l.motionFrame);
        l.light->ExecMotion(l.motion);
        if (slot >= 0) {
            _putSlot(env, slot, l.light);
        }
        l.motionFrame += l.motionSpeed * scale;
        // At the end the motion restarts at its first frame and the overshoot is lost: with frames
        // 0 to 60, 59.5 + 1 goes to 0, not to 0.5.
        if (l.motionFrame >= l.motion->GetMaxMotionFrame()) {
            l.motionFrame = l.motion->GetMinMotionFrame();
        }
    };
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        playMotion(lightSet0[i], LIGHT_SET0_SLOT + i);
    }
    for (int s = 0; s < LIGHT_SCENE_COUNT; s++) {
        for (int i = 0; i < LIGHT_PER_SET; i++) {
            playMotion(scene[s].lights[i], currentScene == s + 1 ? i : -1);
        }
    }

    // Runs after the motions, since types 9 to 14 read the light that a motion may just have
    // changed.
    ExecLightExtraType(env, lightSet0, LIGHT_PER_SET, 0);
    for (int s = 0; s < LIGHT_SCENE_COUNT; s++) {
        ExecLightExtraType(env, scene[s].lights, LIGHT_PER_SET, s + 1);
    }

    // Runs after the extra types, so a running ambient fade overwrites the colour that types 11 to
    // 14 put into that ambient.
    for (LIGHT_SCENE& s : scene) {
        LIGHT_INTER* f = &s.ambientInter;
        if (_running(f)) {
            const float t = _advance(f, scale);
            const KfColorNNGL c = _colourAt(f, t);
            if (s.ambient) {
                s.ambient->SetLightAmbient(&c);
            }
        }
    }
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        for (LIGHT_SCENE& s : scene) {
            LIGHT_INTER* f = &s.lightInters[i];
            if (_running(f)) {
                const float t = _advance(f, scale);
                if (s.lights[i].light) {
                    _applyParallel(s.lights[i].light, f, t);
                }
            }
        }
    }
    if (_running(&uniform1Inter)) {
        const float t = _advance(&uniform1Inter, scale);
        const KfColorNNGL c = _colourAt(&uniform1Inter, t);
        uniform1[0] = c.r;
        uniform1[1] = c.g;
        uniform1[2] = c.b;
    }
    if (_running(&uniform2Inter)) {
        const float t = _advance(&uniform2Inter, scale);
        const KfColorNNGL c = _colourAt(&uniform2Inter, t);
        uniform2[0] = c.r;
        uniform2[1] = c.g;
        uniform2[2] = c.b;
        uniform2W = uniform2Inter.targetVector.x * t + uniform2Inter.startVector.x * (1.0f - t);
    }

    // Entry 1 needs a count of at least 2, entry 2 a count of at least 3; entry 0 is left alone.
    if (env->GetUserUniformCount() > 1) {
        env->_stackUserUniform();
        if (HyUserUniform* u = env->GetCurrentUserUniform()) {
            u[1].kind = 0;
            u[1].v[0] = uniform1[0];
            u[1].v[1] = uniform1[1];
            u[1].v[2] = uniform1[2];
            u[1].v[3] = 0.0f;
        }
    }
    if (env->GetUserUniformCount() > 2) {
        env->_stackUserUniform();
        if (HyUserUniform* u = env->GetCurrentUserUniform()) {
            u[2].kind = 0;
            u[2].v[0] = uniform2[0];
            u[2].v[1] = uniform2[1];
            u[2].v[2] = uniform2[2];
            u[2].v[3] = uniform2W;
        }
    }
}

void CLightMgr::_placeShadow(LIGHT_SET* l, int workIndex) {
    // Without a light motion there is no spot light to read.
    if (l->motion == nullptr || l->light == nullptr) {
        return;
    }
    HyNnLightMotion* nn = l->motion->_getNnMotion();
    const NNS_LIGHTPTR* data = nn ? nn->GetLight() : nullptr;
    // The reads below need the position, target and cone of a target spot, so other kinds are
    // turned away.
    if (data == nullptr || (data->type & NNE_LIGHTTYPE_KIND_MASK) != NNE_LIGHTTYPE_TARGET_SPOT) {
        IzPrint("ShadowSet LightType Bad.\n");
        // The record would be unfilled: the shadow work is left as it was.
        return;
    }
    ShadowParam p;
    p.kind = 1;
    l->light->GetPoint(&p.position);
    KfVectorNNGL target;
    l->light->GetTarget(&target);
    // From the light to its target: a light at (0, 10, 0) aimed at the origin gives (0, -10, 0),
    // normalised to (0, -1, 0).
    KfVectorNNGL d = KfVectorDirection(target.x - p.position.x, target.y - p.position.y, target.z - p.position.z);
    KfNormalizeVector(&p.direction, &d);
    // The outer angle is taken as half the cone, so the shadow's view needs it twice.
    p.fovy = 2 * l->light->GetOuterAngle();
    l->light->GetRange(&p.zNear, &p.zFar);
    p.param[0] = p.param[1] = p.param[2] = 0.5f;
    if (pShadowMgr) {
        pShadowMgr->SetShadowParam(workIndex, &p);
    }
}

// Turns each light's extra type into this frame's direction, shadow or ambient. Off lights need no
// test here because SetLightOff sets their type to 0.
void CLightMgr::ExecLightExtraType(HyEnv*, LIGHT_SET* lights, int, int set) {
    for (int i = 0; i < LIGHT_PER_SET; i++) {
        LIGHT_SET& l = lights[i];
        KfVectorNNGL dir;
        // Stays false when no source gives a direction; the light then keeps its last one.
        bool aim = false;
        switch (l.extraType) {
        case 1:
            aim = _shotDirection(&dir, false, true);
            break;
        case 2:
            aim = _shotDirection(&dir, true, true);
            break;
        case 3:
            aim = _shotDirection(&dir, false, false);
            break;
        case 4: {
            KfVectorNNGL p, t;
            if (_cameraPoints(&p, &t)) {
                const KfVectorNNGL v = KfVectorDirection(p.x - t.x, 0.0f, p.z - t.z);
                dir = _tiltedFromYaw(KfArcTan2(-v.x, -v.z));
                aim = true;
            }
            break;
        }
        case 5: {
            float phase;
            // extraPhase holds the bits of a float for this type; memcpy moves them without
            // breaking the aliasing rules.
            std::memcpy(&phase, &l.extraPhase, sizeof(phase));
            // Adds 0.005 per update whatever the frame rate, about 200 updates a turn, and starts
            // again at 0 once it would pass 1.
            phase = phase + 0.005f > 1.0f ? 0.0f : phase + 0.005f;
            std::memcpy(&l.extraPhase, &phase, sizeof(phase));
            // 65535 is close to a full turn in 16-bit angles: a phase of 0.25 gives 16383, a
            // quarter turn.
            dir = _tiltedFromYaw(int(phase * 65535.0f));
            aim = true;
            break;
        }
        case 6: {
            // Two 16-bit angles share the word, each wrapping alone: the low one comes round after
            // 65536 / 128 = 512 updates, the high one after 64. From 0 the first result is
            // 0x04000080.
            const uint32_t low = (l.extraPhase + 128u) & 0xFFFFu;
            const uint32_t high = ((l.extraPhase >> 16) + 1024u) & 0xFFFFu;
            l.extraPhase = high << 16 | low;
            if (pCamCtrlMgr && pCamCtrlMgr->currentCamera) {
                KfMatrixNNGL m, inv;
                pCamCtrlMgr->currentCamera->GetMatrix(&m);
                // Only the camera's rotation is wanted; a translation would shift the point
                // computed below and spoil it as a direction.
                KfUnitMatrixTranslation(&m);
                nnInvertMatrix(&inv, &m);
                KfRotateMatrixZ(&inv, &inv, int(low));
                KfRotateMatrixY(&inv, &inv, int(high));
                const KfVectorNNGL forward = KfVectorDirection(0.0f, 0.0f, -1.0f);
                KfCalcPoint(&dir, &inv, &forward);
                aim = true;
            }
            break;
        }
        case 7: {
            KfVectorNNGL v;
            if (!_shotDirection(&v, false, true)) {
                break;
            }
            const int yaw = KfArcTan2(v.x, v.z);
            float k;
            int pitch;
            // Pitch needs the level length of v, which is v.z / cos(yaw) or v.x / sin(yaw). The
            // bit test picks cos within 45 degrees of the Z axis, either way along it, and sin
            // elsewhere, so k is not near 0. Multiplying both arguments by k avoids the division
            // itself.
            if (((yaw + 8192) & 16384) == 0) {
                k = KfCos(yaw);
                pitch = KfArcTan2(-v.y * k, v.z);
            } else {
                k = KfSin(yaw);
                pitch = KfArcTan2(-v.y * k, v.x);
            }
            // A negative k flips both arguments, which turns the angle by half a circle; adding
            // 32768 undoes it. For v = (0, 0, -1) the yaw is 32768, k is -1 and the raw pitch is
            // 32768, which wraps to 0, level.
            if (k < 0.0f) {
                pitch = int(int16_t(uint16_t(pitch + 32768)));
            }
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            KfRotateMatrixY(&m, &m, yaw);
            // Yaw and pitch alone would turn +Z onto v; the two constants add a fixed offset to
            // each.
            KfRotateMatrixY(&m, &m, 7437);
            KfRotateMatrixX(&m, &m, pitch);
            KfRotateMatrixX(&m, &m, 57053);
            const KfVectorNNGL forward = KfVectorDirection(0.0f, 0.0f, 1.0f);
            KfCalcVector(&dir, &m, &forward);
            aim = true;
            break;
        }
        case 8: {
            KfVectorNNGL p, t;
            if (_cameraPoints(&p, &t)) {
                dir = KfVectorDirection(t.x - p.x, t.y - p.y, t.z - p.z);
                aim = true;
            }
            break;
        }
        case 9:
        case 10:
            _placeShadow(&l, l.extraType - 9);
            break;
        case 11:
        case 12:
        case 13:
        case 14: {
            // Types 11 to 14 copy the light's colour into the ambient of scenes 1 to 4.
            HyLight* ambient = scene[l.extraType - 11].ambient;
            if (ambient && l.light) {
                KfColorNNGL c;
                l.light->GetColor(&c);
                ambient->SetLightAmbient(&c);
            }
            break;
        }
        default:
            break;
        }
        if (aim) {
            // Applied at once with the extra type kept. This also drops the light's motion and
            // stops its fade, so an aimed light follows its aim alone.
            SetParallelLight(set, i, l.extraColor[0], l.extraColor[1], l.extraColor[2], &dir, 0, 0.0f, -1, -1);
        }
    }
}
