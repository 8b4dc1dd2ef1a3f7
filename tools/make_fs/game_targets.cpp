#include "tools/make_fs/game_targets.h"

#include <cmath>

#include "game/app/game_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/hud/ui_star.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/draw_state.h"
#include "game/players/camera/cam_ctrl_mgr.h"

namespace replay {

namespace {

// The world points a player may shoot at in a mini game's play.
void miniGamePoints(CMiniGame& game, std::vector<KfVectorNNGL>* points) {
    if (auto* boss = dynamic_cast<CGunGame01*>(&game)) {
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            if (CGunGame01::MarkedIn(boss->teeth[i].kind, boss->subPhase)) {
                const KfMatrixNNGL m = CGunGame01::ToothMatrix(i);
                points->push_back(KfVectorPoint(m.m[12], m.m[13], m.m[14]));
            }
        }
    } else if (auto* sumo = dynamic_cast<CGunGame03*>(&game)) {
        const CSumo* w = sumo->Wrestler().Get();
        if (w && w->rushStarted) {
            for (const IzCollisionSphere& s : w->spheres) {
                points->push_back(s.center);
            }
        }
    } else if (auto* tree = dynamic_cast<CGunGame05*>(&game)) {
        // An apple is shot at its anchor, the point it hangs from.
        for (int i = 0; tree->apples && tree->drawStates && i < tree->appleCount; i++) {
            if (tree->apples[i].state == APPLE_HANGING && !tree->apples[i].bomb) {
                const KfVectorNNGL& p = tree->drawStates[i].position;
                const KfVectorNNGL& o = CGunGame05::kHangOffset;
                points->push_back(KfVectorPoint(p.x - o.x, p.y - o.y, p.z - o.z));
            }
        }
    }
}

void enemyPoints(std::vector<KfVectorNNGL>* points) {
    if (!pEnemyMgr) {
        return;
    }
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        if (e && e->m_fHp > 0.0f) {
            KfVectorNNGL c;
            e->GetCenterPos(c);
            points->push_back(c);
        }
    }
    if (CEnemyBase* boss = pEnemyMgr->m_pBoss; boss && boss->m_fHp > 0.0f) {
        KfVectorNNGL c;
        boss->GetCenterPos(c);
        points->push_back(c);
    }
}

}  // namespace

std::vector<ScreenTarget> GameTargets() {
    std::vector<KfVectorNNGL> points;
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
    for (const KfVectorNNGL& p : points) {
        // The projection answers in the 1360 x 768 layout the gun's units
        // span; a point off the screen (or behind the camera, which the
        // projection puts at the corner) is no target.
        KfVectorNNGL s;
        if (!GameUI_ProjectToLayout(&p, &s) || !(s.x > 0.0f && s.x < 1360.0f && s.y > 0.0f && s.y < 768.0f)) {
            continue;
        }
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        targets.push_back({int(s.x * 256.0f / 1360.0f), int(s.y * 256.0f / 768.0f), std::sqrt(dx * dx + dy * dy + dz * dz)});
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
