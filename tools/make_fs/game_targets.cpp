#include "tools/make_fs/game_targets.h"

#include <cmath>

#include "game/app/game_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/hud/ui_star.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/draw_state.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace replay {

namespace {

// A world point a player may shoot at, and how the game tests a shot at it:
// by the aim ray through layer 5's camera, or by the gun's place on the
// screen against the point's projection.
struct AimPoint {
    KfVectorNNGL at;
    bool byRay;
};

// The catchers' basket node and how far from above it (across) a dropped
// apple still lands in it or on the catcher's head.
constexpr int kBasketNode = 11;
constexpr float kBasketReach = 3.0f;

// The world points a player may shoot at in a mini game's play.
void miniGamePoints(CMiniGame& game, std::vector<AimPoint>* points) {
    if (auto* boss = dynamic_cast<CGunGame01*>(&game)) {
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            if (CGunGame01::MarkedIn(boss->teeth[i].kind, boss->subPhase)) {
                const KfMatrixNNGL m = CGunGame01::ToothMatrix(i);
                points->push_back({KfVectorPoint(m.m[12], m.m[13], m.m[14]), true});
            }
        }
    } else if (auto* sumo = dynamic_cast<CGunGame03*>(&game)) {
        const CSumo* w = sumo->Wrestler().Get();
        if (w && w->rushStarted) {
            for (const IzCollisionSphere& s : w->spheres) {
                points->push_back({s.center, true});
            }
        }
    } else if (auto* tree = dynamic_cast<CGunGame05*>(&game)) {
        // An apple counts only once a catcher on its side of the tree (left
        // of the trunk the first) takes it into the basket, and a shot apple
        // drops straight down: the apples worth a shot hang over a catcher's
        // basket while he is not stunned. An apple is shot at its anchor,
        // the point it hangs from, by the gun's place on the screen.
        for (int i = 0; tree->apples && tree->drawStates && i < tree->appleCount; i++) {
            if (tree->apples[i].state != APPLE_HANGING || tree->apples[i].bomb) {
                continue;
            }
            const KfVectorNNGL& p = tree->drawStates[i].position;
            const int c = p.x < 0.0f ? 0 : 1;
            const KfVectorNNGL basket = tree->BasketPoint(c, kBasketNode);
            if (tree->stunTimer[c] <= 0 && std::fabs(p.x - basket.x) <= kBasketReach) {
                const KfVectorNNGL& o = CGunGame05::kHangOffset;
                points->push_back({KfVectorPoint(p.x - o.x, p.y - o.y, p.z - o.z), false});
            }
        }
    }
}

void enemyPoints(std::vector<AimPoint>* points) {
    if (!pEnemyMgr) {
        return;
    }
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        if (e && e->m_fHp > 0.0f) {
            KfVectorNNGL c;
            e->GetCenterPos(c);
            points->push_back({c, false});
        }
    }
    if (CEnemyBase* boss = pEnemyMgr->m_pBoss; boss && boss->m_fHp > 0.0f) {
        KfVectorNNGL c;
        boss->GetCenterPos(c);
        points->push_back({c, false});
    }
}

// Player 1's aim ray in the camera's view at the gun place (gx, gy): the
// game's own query, asked with the smoothed aim set there for the call and
// put back at once.
bool viewRay(float gx, float gy, KfVectorNNGL* view) {
    float (&smooth)[2] = g_pGameInput->info.smooth[0];
    const float was[2] = {smooth[0], smooth[1]};
    smooth[0] = gx;
    smooth[1] = gy;
    const int ok = Input_GetTarget(0, 5, 0, nullptr, nullptr, nullptr, nullptr, view);
    smooth[0] = was[0];
    smooth[1] = was[1];
    return ok != 0 && view->z < 0.0f;
}

// The gun place whose aim ray passes through the world point. The ray's
// slopes in the view (x and y over depth) each grow evenly with the gun's
// place on their axis, so two asks of the game's aim query give both lines;
// false when the point is behind the camera or out of the gun's reach.
bool gunByRay(const KfVectorNNGL& p, const KfVectorNNGL& eye, int* x, int* y) {
    if (!g_pGameInput || !pCamCtrlMgr || !pCamCtrlMgr->currentCamera) {
        return false;
    }
    KfVectorNNGL lo, hi;
    if (!viewRay(0.0f, 0.0f, &lo) || !viewRay(255.0f, 255.0f, &hi)) {
        return false;
    }
    KfMatrixNNGL m;
    pCamCtrlMgr->currentCamera->GetMatrix(&m);
    KfUnitMatrixTranslation(&m);
    const KfVectorNNGL w = KfVectorDirection(p.x - eye.x, p.y - eye.y, p.z - eye.z);
    KfVectorNNGL v;
    KfCalcVector(&v, &m, &w);
    if (!(v.z < 0.0f)) {
        return false;
    }
    const float sx[3] = {lo.x / -lo.z, hi.x / -hi.z, v.x / -v.z};
    const float sy[3] = {lo.y / -lo.z, hi.y / -hi.z, v.y / -v.z};
    if (sx[1] == sx[0] || sy[1] == sy[0]) {
        return false;
    }
    const float gx = 255.0f * (sx[2] - sx[0]) / (sx[1] - sx[0]);
    const float gy = 255.0f * (sy[2] - sy[0]) / (sy[1] - sy[0]);
    if (!(gx >= 0.0f && gx <= 255.0f && gy >= 0.0f && gy <= 255.0f)) {
        return false;
    }
    *x = int(std::lround(gx));
    *y = int(std::lround(gy));
    return true;
}

}  // namespace

std::vector<ScreenTarget> GameTargets() {
    std::vector<AimPoint> points;
    CMiniGame* game = pGameMgr ? pGameMgr->miniGame : nullptr;
    if (game) {
        if (game->phase == MG_LOOP) {
            miniGamePoints(*game, &points);
        }
    } else {
        enemyPoints(&points);
    }
    KfVectorNNGL eye = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (pCamCtrlMgr) {
        pCamCtrlMgr->GetCamPosition(&eye);
    }
    std::vector<ScreenTarget> targets;
    for (const AimPoint& a : points) {
        // The projection answers in the 1360 x 768 layout the gun's units
        // span; a point off the screen (or behind the camera, which the
        // projection puts at the corner) is no target.
        const KfVectorNNGL& p = a.at;
        KfVectorNNGL s;
        if (!GameUI_ProjectToLayout(&p, &s) || !(s.x > 0.0f && s.x < 1360.0f && s.y > 0.0f && s.y < 768.0f)) {
            continue;
        }
        ScreenTarget t{int(s.x * 256.0f / 1360.0f), int(s.y * 256.0f / 768.0f), 0.0f};
        if (a.byRay && !gunByRay(p, eye, &t.x, &t.y)) {
            continue;
        }
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        t.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        targets.push_back(t);
    }
    return targets;
}

bool NearestGameTarget(int* x, int* y) {
    const std::vector<ScreenTarget> targets = GameTargets();
    const ScreenTarget* best = nullptr;
    for (const ScreenTarget& t : targets) {
        if (!best || t.distance < best->distance) {
            best = &t;
        }
    }
    if (!best) {
        return false;
    }
    *x = best->x;
    *y = best->y;
    return true;
}

}  // namespace replay
