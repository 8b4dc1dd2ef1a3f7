/*
 * Turns reflecting planes into mirrored cameras and into layers with textures of their own.
 * StartReflect fills a slot of work and CreateReflectTex then sizes the layer's screen and texture
 * for it. From then on Main writes the slot's camera from the main view, and Draw pastes the
 * texture of kind 0 slots into layer 5. Main, Draw and IsReflect pass over a slot unless both
 * active and follow are set. _release takes back a slot's texture and lighting when the slot is
 * started again or the manager ends.
 */
#include "game/render/reflect_mgr.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/app/startup.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_vertex.h"
#include "system/iz_collision.h"

CReflectMgr* pReflectMgr = nullptr;

namespace {

constexpr int kKind0Divisor = 8;
// Indexed by kind. Entry 0 is a placeholder, since TextureSize works kind 0 out from the screen
// instead.
constexpr int kFixedSize[REFLECT_KIND_NUM] = {0, 128, 512, 1024, 1024, 1024};
// For this kind the plane record is a line, and the mirror plane is worked out afresh from the
// camera's place around it.
constexpr int kKindTube = 3;
// For this kind the camera takes the main view as it is, without mirroring.
constexpr int kKindCopy = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Leaves w out, so the fourth component has no effect on lengths or mirroring.
float _dot(const KfVectorNNGL& a, const KfVectorNNGL& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Normalises x, y and z in place; a zero vector stays as it is.
void _unit(KfVectorNNGL* v) {
    const float len = std::sqrt(_dot(*v, *v));
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
}

// v - 2 ((v - q) . n) n; q null for a direction.
KfVectorNNGL _mirror(const KfVectorNNGL& v, const KfVectorNNGL* q, const KfVectorNNGL& n) {
    // n must have length 1, or the shift comes out too long or too short. Example: v = (0, 5, 0),
    // q = (0, 1, 0) and n = (0, 1, 0) give d.y = 4 and k = 8, so r.y = -3: four above the plane
    // becomes four below. w passes through from v.
    KfVectorNNGL d = v;
    if (q) {
        d.x -= q->x;
        d.y -= q->y;
        d.z -= q->z;
    }
    const float k = 2.0f * _dot(d, n);
    KfVectorNNGL r = v;
    r.x -= k * n.x;
    r.y -= k * n.y;
    r.z -= k * n.z;
    return r;
}

// Checks the index before asking the camera manager; callers have to test for null.
HyCamera* _camera(int i) {
    if (g_CamMgr == nullptr || i < 0 || i >= REFLECT_CAMERA_NUM) {
        return nullptr;
    }
    return g_CamMgr->GetCamera(i);
}

// The layer's number; a negative number stands for the current environment
// (-1 when that is none of the numbered layers).
int _layerIndex(int layer) {
    if (layer >= 0) {
        return layer;
    }
    if (g_EnvMgr == nullptr || _hy_env_current == nullptr) {
        return -1;
    }
    // Textures are set and cleared by layer number, so the current environment has to be matched
    // by pointer to find its number.
    for (int i = 0; i < ENV_LAYER_NUM; i++) {
        if (g_EnvMgr->m_pEnv[i] == _hy_env_current) {
            return i;
        }
    }
    return -1;
}

// Unlike _layerIndex, this also serves a current environment that is none of the numbered layers,
// because no number is needed.
HyEnv* _layerEnv(int layer) {
    if (layer < 0) {
        return _hy_env_current;
    }
    return g_EnvMgr ? g_EnvMgr->GetEnv(layer) : nullptr;
}

// Layer 5's screen size, the screen table's without a screen.
void _mainScreenSize(int* w, int* h) {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (env && env->m_screen) {
        *w = int(env->m_screen->GetWidth());
        *h = int(env->m_screen->GetHeight());
        return;
    }
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    *w = int(s.gameWidth);
    *h = int(s.gameHeight);
}

}  // namespace

CReflectMgr::CReflectMgr(MlTask* parent) : MlTask(parent) {
    // Zero in active marks every slot idle, so the first StartReflect on a slot has nothing to
    // release.
    std::memset(static_cast<void*>(work), 0, sizeof(work));
    pReflectMgr = this;
}

CReflectMgr::~CReflectMgr() {
    // The pointer is cleared only if it still names this manager; one that has since taken its
    // place stays reachable.
    if (pReflectMgr == this) {
        pReflectMgr = nullptr;
    }
    for (int n = 0; n < REFLECT_PLANE_NUM; n++) {
        if (work[n].active) {
            _release(n);
        }
    }
}

// Works from the layer stored in the slot, so it must run before that record is overwritten. A
// layer without a number has no texture to clear here, but its light is still reset.
void CReflectMgr::_release(int n) {
    REFLECT_WORK& w = work[n];
    w.active = 0;
    const int layer = _layerIndex(w.layer);
    if (layer >= 0) {
        EnvMgr_ClearRenderTex(layer);
    }
    LightMgr_ResetEnvLight(w.layer);
}

int CReflectMgr::TextureSize(int kind, int* width, int* height) {
    if (kind < 0 || kind >= REFLECT_KIND_NUM) {
        return 0;
    }
    if (kind == 0) {
        // Whole-number division: a 1366 x 768 screen gives 170 x 96. For a bad kind the outputs
        // are left unwritten.
        int w = 0, h = 0;
        _mainScreenSize(&w, &h);
        *width = w / kKind0Divisor;
        *height = h / kKind0Divisor;
    } else {
        *width = *height = kFixedSize[kind];
    }
    return 1;
}

int CReflectMgr::StartReflect(ReflectPlane* plane, int n, int layer, int camera, int kind, int mask) {
    // Only planes 0..2 exist; a null record has nothing to start.
    if (n < 0 || n >= REFLECT_PLANE_NUM || plane == nullptr) {
        return 0;
    }
    REFLECT_WORK& w = work[n];
    // The old layer is released while w still holds its number; the assignments below would lose
    // it.
    if (w.active) {
        _release(n);
    }
    w.active = 1;
    w.follow = 1;
    w.plane = *plane;
    // Normalises the slot's copy, so the caller's record is unchanged. _mirror relies on the unit
    // length.
    _unit(&w.plane.normal);
    // For kind 3 the normal stays zero until Main has found one. Mirroring with a zero normal
    // changes nothing, since k is then 0.
    w.derivedNormal.x = w.derivedNormal.y = w.derivedNormal.z = w.derivedNormal.w = 0.0f;
    w.kind = kind;
    w.layer = layer;
    w.camera = camera;
    w.mask = uint32_t(mask);
    if (pLightMgr) {
        pLightMgr->SetGameLightToEnv(4, layer);
    }
    return CreateReflectTex(n);
}

int CReflectMgr::CreateReflectTex(int n) {
    if (n < 0 || n >= REFLECT_PLANE_NUM) {
        return 0;
    }
    REFLECT_WORK& w = work[n];
    int width = 0, height = 0;
    if (!TextureSize(w.kind, &width, &height)) {
        return 0;
    }
    HyEnv* env = _layerEnv(w.layer);
    if (env == nullptr || env->m_screen == nullptr) {
        w.active = 0;
        return 0;
    }
    // The screen rectangle has to match the texture, with the centre in its middle: kind 1 gives
    // 128 x 128 and a centre of (64, 64).
    env->m_screen->SetRect(0.0f, 0.0f, float(width), float(height));
    env->m_screen->SetCenter(float(width / 2), float(height / 2));
    const int layer = _layerIndex(w.layer);
    if (g_EnvMgr && layer >= 0) {
        g_EnvMgr->SetRenderTex(layer, unsigned(width), unsigned(height), 0);
    }
    HyCamera* camera = _camera(w.camera);
    if (camera == nullptr) {
        return 0;
    }
    // The aspect comes from the game screen and not from the texture. A 1280 x 720 game renders
    // with 1.78 even into a square 512 x 512 texture, so the mirrored view covers the same field
    // as the main one.
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    camera->SetNNAspect(float(s.gameWidth) / float(s.gameHeight));
    return 1;
}

int CReflectMgr::ChangeReflectParam(ReflectPlane* plane, int n) {
    if (n < 0 || n >= REFLECT_PLANE_NUM || plane == nullptr || !work[n].active) {
        return 0;
    }
    // Only the plane record changes; layer, camera, texture and the last derived normal stay, and
    // Main uses the new plane on its next run.
    work[n].plane = *plane;
    _unit(&work[n].plane.normal);
    return 1;
}

int CReflectMgr::IsReflect(int n, int* layer, int* mask, ReflectPlane* plane) {
    if (n < 0 || n >= REFLECT_PLANE_NUM) {
        return 0;
    }
    const REFLECT_WORK& w = work[n];
    if (!w.active || !w.follow) {
        return 0;
    }
    if (layer) {
        *layer = w.layer;
    }
    if (mask) {
        *mask = int(w.mask);
    }
    if (plane) {
        *plane = w.plane;
        // In a kind 3 record the normal is the line's direction, so the mirror normal is put in
        // its place. The point is still the one on the line, not the one on the tube's surface.
        if (w.kind == kKindTube) {
            plane->normal = w.derivedNormal;
        }
    }
    return 1;
}

void CReflectMgr::Main() {
    for (int n = 0; n < REFLECT_PLANE_NUM; n++) {
        REFLECT_WORK& w = work[n];
        if (!w.active || !w.follow) {
            continue;
        }
        HyCamera* camera = _camera(w.camera);
        HyCamera* main = _camera(REFLECT_MAIN_CAMERA);
        if (camera == nullptr || main == nullptr) {
            return;
        }
        KfVectorNNGL p, t, u;
        // The camera control manager's view is the game camera's; without
        // one the main camera's own look-at stands in.
        if (pCamCtrlMgr == nullptr || !pCamCtrlMgr->GetCamPosition(&p) || !pCamCtrlMgr->GetCamTarget(&t) ||
            !pCamCtrlMgr->GetCamUpVector(&u)) {
            // All three are read again even if only the last call failed, so the view never mixes
            // two sources.
            main->GetPosition(&p);
            main->GetTarget(&t);
            main->GetUpVector(&u);
        }

        KfVectorNNGL q = w.plane.point;
        KfVectorNNGL normal = w.plane.normal;
        if (w.kind == kKindTube) {
            IzCollisionLine line;
            line.pos = w.plane.point;
            line.vec = w.plane.normal;
            // foot is taken as the point of the line nearest the camera, which makes d the
            // direction from the line out to the camera.
            KfVectorNNGL foot = w.plane.point;
            IzCollisionDistanceP2L(&p, &line, &foot);
            KfVectorNNGL d = p;
            d.x -= foot.x;
            d.y -= foot.y;
            d.z -= foot.z;
            d.w = 0.0f;
            // A camera on the line has no direction to it: the last normal stays.
            if (_dot(d, d) > 0.0f) {
                _unit(&d);
                w.derivedNormal = d;
            }
            normal = w.derivedNormal;
            // The plane touches the tube on the camera's side. Starting from the record's point
            // instead of foot gives the same plane, as the normal is at right angles to the line.
            // Example: a line along z through the origin and a camera at (10, 0, 7) give foot (0,
            // 0, 7), normal (1, 0, 0) and q (3, 0, 0), so the camera is mirrored to x = 10 - 2 * 7
            // = -4.
            q.x = w.plane.point.x + REFLECT_TUBE_RADIUS * normal.x;
            q.y = w.plane.point.y + REFLECT_TUBE_RADIUS * normal.y;
            q.z = w.plane.point.z + REFLECT_TUBE_RADIUS * normal.z;
        }

        if (w.kind == kKindCopy) {
            camera->SetPosition(&p);
            camera->SetTarget(&t);
            camera->SetUpVector(&u);
        } else {
            const KfVectorNNGL mp = _mirror(p, &q, normal);
            const KfVectorNNGL mt = _mirror(t, &q, normal);
            // The up vector is a direction, so it is mirrored without a plane point.
            const KfVectorNNGL mu = _mirror(u, nullptr, normal);
            camera->SetPosition(&mp);
            camera->SetTarget(&mt);
            camera->SetUpVector(&mu);
        }
        // Field of view and clip distances follow the main camera, so the two pictures match in
        // scale.
        camera->SetNNFovy(main->GetNNFovy());
        camera->SetNNZNear(main->GetNNZNear());
        camera->SetNNZFar(main->GetNNZFar());
    }
}

void CReflectMgr::Draw() {
    HyCamera* main = _camera(REFLECT_MAIN_CAMERA);
    if (main == nullptr || g_EnvMgr == nullptr) {
        return;
    }
    for (int n = 0; n < REFLECT_PLANE_NUM; n++) {
        const REFLECT_WORK& w = work[n];
        if (!w.active || !w.follow || w.kind != 0) {
            continue;
        }
        const int layer = _layerIndex(w.layer);
        HyTextureSurface* texture = layer >= 0 ? g_EnvMgr->m_pColorTex[layer] : nullptr;
        HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        if (env == nullptr || texture == nullptr) {
            continue;
        }
        // One unit inside the far clip distance, looking down negative z: a far distance of 1000
        // gives -999. The picture thus lies behind the scene without being clipped.
        const float z = 1.0f - main->GetNNZFar();
        KfMatrixNNGL place;
        for (int i = 0; i < 16; i++) {
            // Indices 0, 5, 10 and 15 are the diagonal, which makes an identity matrix; element 14
            // then holds the shift along z.
            place.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        place.m[14] = z;
        env->SetCurrentMatrix(&place);

        // The paste must not be fogged: the fog bit goes off for it alone.
        const uint32_t fog = env->GetCurrentAttribute()->m_control & HY_ATTR_FOG;
        if (fog) {
            env->_stackAttribute();
            env->GetCurrentAttribute()->m_control &= ~HY_ATTR_FOG;
        }

        int sw = 0, sh = 0;
        _mainScreenSize(&sw, &sh);
        const float fw = float(sw), fh = float(sh);
        // u runs right to left: the picture is shown mirrored.
        const KfTextureVertex v[4] = {
            {0.0f, 0.0f, z, 1.0f, 1.0f, kWhite},
            {fw, 0.0f, z, 0.0f, 1.0f, kWhite},
            {0.0f, fh, z, 1.0f, 0.0f, kWhite},
            {fw, fh, z, 0.0f, 0.0f, kWhite},
        };
        KfMatrixNNGL identity;
        for (int i = 0; i < 16; i++) {
            identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        HyPrimitiveBegin();
        HyPrimitiveSetType(HY_PRIM_2D_TEXTURE, 0);
        HyPrimitiveSetTextureSurface(texture);
        // The batch gets an identity matrix because the vertices already carry the depth z.
        HyPrimitiveSetTextureVertex(v, 4, 4, &identity);
        HyPrimitiveEnd();

        // Fog returns only if it was on before, so a layer without fog does not gain it.
        if (fog) {
            env->_stackAttribute();
            env->GetCurrentAttribute()->m_control |= HY_ATTR_FOG;
        }
    }
}

CReflectMgr* new_ReflectMgr(MlTask* parent) {
    // A failed allocation gives null and leaves pReflectMgr as it was.
    CReflectMgr* mgr = new (std::nothrow) CReflectMgr(parent);
    if (mgr) {
        pReflectMgr = mgr;
    }
    return mgr;
}
