/*
 * Keeps up to two shadow works and feeds their depth textures to the main layer. SetShadowParam
 * places a work's camera, Enable switches the work on, and Main then makes the textures once,
 * computes each enabled work's texture matrix and copies the results into the main layer's shadow
 * maps. Enable and SetShadowParam may come in either order, but Disable wipes the matrices and
 * parameters, so a work needs SetShadowParam again afterwards. ShadowMgr_SetShadowCast passes the
 * count of enabled works on to a layer's draw attribute.
 */
#include "game/render/shadow_mgr.h"

#include <cmath>
#include <new>

#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"

CShadowMgr* pShadowMgr = nullptr;
float g_shadowOffset = -15.0f;

namespace {

// Angles count 65536 to a full turn: 3640 / 65536 * 360 is 19.995 degrees.
constexpr int kFollowFovy = 3640;  // 20 degrees
constexpr float kFollowFocus = 30.0f;
constexpr float kFollowDistance = 400.0f;

HyCamera* _camera(int i) { return g_CamMgr ? g_CamMgr->GetCamera(i) : nullptr; }

HyEnv* _layer(int n) { return g_EnvMgr ? g_EnvMgr->GetEnv(n) : nullptr; }

KfVectorNNGL _axis(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0.0f;
    return v;
}

void _unit(KfVectorNNGL* v) {
    // Normalizes from a copy, so the call does not read the vector it is writing.
    KfVectorNNGL in = *v;
    KfNormalizeVector(v, &in);
}

}  // namespace

// Starts with allOff set, which keeps Main from making textures until the first Enable.
CShadowMgr::CShadowMgr(MlTask* parent)
    : MlTask(parent), allOff(1), texturesMade(0), enabledCount(0), castBits(0) {
    pShadowMgr = this;
    for (ShadowWork& w : work) {
        nnMakeUnitMatrix(&w.lightView);
        nnMakeUnitMatrix(&w.lightProjection);
        nnMakeUnitMatrix(&w.textureMatrix);
        w.param[0] = w.param[1] = w.param[2] = 1.0f;
        w.enabled = 0;
        // A work enabled before any SetShadowParam keeps its identity
        // matrices and the neutral parameters (1, 1, 1): it shows no shadow.
        // The follow values are sane should something switch it to kind 0.
        w.kind = 1;
        w.textureName = 0;
        w.direction.x = 0.0f;
        w.direction.y = -1.0f;
        w.direction.z = 0.0f;
        w.direction.w = 0.0f;
        w.zNear = 1.0f;
        w.zFar = 1000.0f;
    }
    g_shadowOffset = -15.0f;
}

CShadowMgr::~CShadowMgr() {
    for (int n = 0; n < SHADOW_WORK_NUM; n++) {
        EnvMgr_ClearRenderTex(n + ENV_LAYER_SHADOW_0);
        // Layer 5 must not keep pointing at the freed textures.
        if (HyEnv* main = _layer(ENV_LAYER_MAIN)) {
            if (HyShadowMap* map = main->GetShadowMap(n)) {
                map->m_surface = nullptr;
            }
        }
        work[n].textureName = 0;
        Disable(n);
    }
    // Cleared only while it still points here, so a manager created later stays registered.
    if (pShadowMgr == this) {
        pShadowMgr = nullptr;
    }
}

// Counts afresh instead of adjusting, so enabling a work twice cannot count it twice. Both works
// on give castBits 0x40000, which is 2 in the field that starts at bit 17.
void CShadowMgr::_recount() {
    enabledCount = 0;
    castBits = 0;
    for (const ShadowWork& w : work) {
        if (w.enabled) {
            enabledCount++;
            castBits += SHADOW_CAST_UNIT;
        }
    }
}

// Leaves kind, direction and the near and far distances as they were.
void CShadowMgr::_resetWork(int n) {
    ShadowWork& w = work[n];
    nnMakeUnitMatrix(&w.lightView);
    nnMakeUnitMatrix(&w.lightProjection);
    nnMakeUnitMatrix(&w.textureMatrix);
    w.param[0] = w.param[1] = w.param[2] = 1.0f;
    w.enabled = 0;
}

// An out-of-range number is ignored, yet still answers 1. Once cleared here, allOff is not set
// again by Disable, so Main goes on running and can hand neutral parameters to the main layer.
int CShadowMgr::Enable(int n) {
    if (n < 0 || n >= SHADOW_WORK_NUM) {
        return 1;
    }
    work[n].enabled = 1;
    allOff = 0;
    _recount();
    return 1;
}

int CShadowMgr::Disable(int n) {
    if (n < 0 || n >= SHADOW_WORK_NUM) {
        return 1;
    }
    _resetWork(n);
    enabledCount = 0;
    castBits = 0;
    if (!allOff) {
        _recount();
    }
    return 1;
}

int CShadowMgr::SetShadowParam(int n, ShadowParam* p) {
    // Only works 0 and 1 exist; other numbers would write past them.
    if (n < 0 || n >= SHADOW_WORK_NUM || p == nullptr) {
        return 0;
    }
    HyCamera* camera = _camera(n + 2);
    if (camera == nullptr || _camera(SHADOW_MAIN_CAMERA) == nullptr) {
        return 0;
    }
    KfVectorNNGL target;
    // The target lies one direction vector ahead: position (0, 10, 0) and direction (0, -1, 0)
    // give (0, 9, 0).
    KfAddVector(&target, &p->position, &p->direction);
    KfVectorNNGL up;
    // The cross product is at right angles to the beam, but vanishes when position and direction
    // are parallel or the position is the origin.
    KfOuterProduct(&up, &p->position, &p->direction);
    if (up.x * up.x + up.y * up.y + up.z * up.z < 1e-12f) {
        // A light on the line through the origin: any axis across the beam.
        const KfVectorNNGL across = std::fabs(p->direction.x) < 0.9f ? _axis(1, 0, 0) : _axis(0, 0, 1);
        KfOuterProduct(&up, &across, &p->direction);
    }
    _unit(&up);

    camera->SetNNAspect(1.0f);
    camera->SetPosition(&p->position);
    camera->SetTarget(&target);
    camera->SetNNFovy(p->fovy);
    camera->SetNNZNear(p->zNear);
    camera->SetNNZFar(p->zFar);
    // Roll 0 rebuilds the up vector from the horizon (degenerate for a light
    // shining straight down), so the up vector is given after it.
    camera->SetRoll(0);
    camera->SetUpVector(&up);

    ShadowWork& w = work[n];
    w.kind = p->kind;
    // A placed light has its matrices taken once, after the camera is fully set, and they hold
    // until the next call. For a following light only the range and direction are stored, since
    // Main rebuilds its matrices on each run with its own fixed angle instead of p->fovy.
    if (p->kind == 1) {
        camera->GetMatrix(&w.lightView);
        nnMakePerspectiveMatrix(&w.lightProjection, p->fovy, 1.0f, p->zNear, p->zFar);
    } else {
        w.zFar = p->zFar;
        w.zNear = p->zNear;
        w.direction = p->direction;
    }
    if (HyEnv* env = _layer(n + ENV_LAYER_SHADOW_0); env && env->m_screen) {
        env->m_screen->SetRect(0.0f, 0.0f, float(SHADOW_TEXTURE_SIZE), float(SHADOW_TEXTURE_SIZE));
        env->m_screen->SetCenter(float(SHADOW_TEXTURE_SIZE) * 0.5f, float(SHADOW_TEXTURE_SIZE) * 0.5f);
    }
    w.param[0] = p->param[0];
    w.param[1] = p->param[1];
    w.param[2] = p->param[2];
    return 1;
}

// Does nothing until a work has been enabled and both the main camera and the layers exist.
void CShadowMgr::Main() {
    HyCamera* mainCamera = _camera(SHADOW_MAIN_CAMERA);
    if (allOff || mainCamera == nullptr || g_EnvMgr == nullptr) {
        return;
    }
    // Runs once, for both works, even if only one is enabled. A later change of g_shadowOffset is
    // not picked up here.
    if (!texturesMade) {
        for (int n = 0; n < SHADOW_WORK_NUM; n++) {
            const int layer = n + ENV_LAYER_SHADOW_0;
            g_EnvMgr->SetRenderTex(layer, SHADOW_TEXTURE_SIZE, SHADOW_TEXTURE_SIZE, 0);
            HyTextureSurface* depth = g_EnvMgr->m_pDepthTex[layer];
            work[n].textureName = depth ? depth->_getTexName() : 0;
            if (HyEnv* env = _layer(layer)) {
                // Copy-on-write first: the attribute may already be in a recorded entry.
                env->_stackAttribute();
                env->GetCurrentAttribute()->m_polygonOffset[0] = g_shadowOffset;
                env->GetCurrentAttribute()->m_polygonOffset[1] = 0.0f;
                env->SetSpkDrawShadowPolygonOffset(g_shadowOffset, 0.0f);
            }
        }
        texturesMade = 1;
    }

    KfMatrixNNGL mainView;
    mainCamera->GetMatrix(&mainView);
    for (int n = 0; n < SHADOW_WORK_NUM; n++) {
        ShadowWork& w = work[n];
        if (!w.enabled) {
            continue;
        }
        // Aims the light at a point 30 units ahead of the main camera, from 400 units back against
        // the light. A camera at the origin looking along -z with light direction (0, -1, 0) gives
        // focus (0, 0, -30) and eye (0, 400, -30).
        if (w.kind == 0) {
            if (HyCamera* camera = _camera(n + 2)) {
                KfVectorNNGL p, t;
                mainCamera->GetPosition(&p);
                mainCamera->GetTarget(&t);
                KfVectorNNGL d = t;
                d.Sub(&p);
                _unit(&d);
                KfVectorNNGL focus = d;
                focus.Mul(kFollowFocus);
                focus.Add(&p);
                KfVectorNNGL eye = w.direction;
                eye.Mul(-kFollowDistance);
                eye.Add(&focus);
                KfVectorNNGL up;
                KfOuterProduct(&up, &eye, &w.direction);
                _unit(&up);
                camera->SetPosition(&eye);
                camera->SetTarget(&focus);
                camera->SetUpVector(&up);
                camera->SetNNFovy(kFollowFovy);
                camera->SetNNZNear(w.zNear);
                camera->SetNNZFar(w.zFar);
                camera->GetMatrix(&w.lightView);
                nnMakePerspectiveMatrix(&w.lightProjection, kFollowFovy, 1.0f, w.zNear, w.zFar);
            }
        }
        // The steps apply in this order: main view space to world, world to light view, then light
        // projection. The last two calls move x and y from -1..1 to the 0..1 of a texture: -1 *
        // 0.5 + 0.5 is 0, and 1 * 0.5 + 0.5 is 1.
        KfMatrixNNGL inverse;
        nnInvertMatrix(&inverse, &mainView);
        nnMultiplyMatrix(&w.textureMatrix, &w.lightView, &inverse);
        nnMultiplyProjectionMatrix(&w.textureMatrix, &w.lightProjection, &w.textureMatrix);
        nnMultiplyScalingMatrix44(&w.textureMatrix, 0.5f, 0.5f, 1.0f, &w.textureMatrix);
        nnMultiplyTranslationMatrix44(&w.textureMatrix, 0.5f, 0.5f, 1.0f, &w.textureMatrix);
    }

    HyEnv* main = _layer(ENV_LAYER_MAIN);
    if (main == nullptr) {
        return;
    }
    // Covers disabled works as well, so a work switched off gets parameters of 1 instead of
    // leaving its old ones in the layer.
    for (int n = 0; n < SHADOW_WORK_NUM; n++) {
        HyShadowMap* map = main->GetShadowMap(n);
        if (map == nullptr) {
            continue;
        }
        const ShadowWork& w = work[n];
        map->m_surface = g_EnvMgr->m_pDepthTex[n + ENV_LAYER_SHADOW_0];
        map->m_matrix = w.textureMatrix;
        for (int k = 0; k < 3; k++) {
            map->m_param[k] = w.enabled ? w.param[k] : 1.0f;
        }
    }
}

// Gives null instead of throwing when memory runs out.
CShadowMgr* new_ShadowMgr(MlTask* parent) { return new (std::nothrow) CShadowMgr(parent); }

int ShadowMgr_SetShadowCast(HyEnv* env) {
    if (pShadowMgr == nullptr || pShadowMgr->allOff || env == nullptr) {
        return 1;
    }
    env->_stackAttribute();
    // The inverted mask keeps the other control bits. With every work disabled again castBits is
    // 0, which clears the field; while allOff is set the attribute is left untouched.
    env->GetCurrentAttribute()->_setControl(~SHADOW_CAST_MASK, pShadowMgr->castBits);
    return 1;
}
