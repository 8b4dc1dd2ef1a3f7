// Aiming a simulated cabinet gun at a world point: render layer 5 as the aim
// query sees it (camera 5 of the camera set and its screen), and a search
// over the gun's byte positions for the aim ray that passes nearest the
// point, set through the cabinet's raw gun channels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "game/hud/cs_player.h"
#include "game/io/game_input.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "system/iz_collision.h"

namespace gunaim {

inline HyEnv*& layer5()
{
    static HyEnv* env = nullptr;
    return env;
}

// Base is a game-manager fixture (aim, input) of tests/game.
template <class Base>
class AimTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        layer_ = new HyEnv(64);
        layer_->m_camera = g_CamMgr->GetCamera(5);
        layer_->m_screen = g_CamMgr->GetScreen(5);
        layer5() = layer_;
        links_ = *InputGame;
        links_.getLayer = [](int n) { return n == 5 ? layer5() : nullptr; };
        InputGame = &links_;
    }
    void TearDown() override
    {
        Base::TearDown();
        if (!layer_)
            return;
        layer_->m_camera = nullptr;
        layer_->m_screen = nullptr;
        delete layer_;
        layer_ = nullptr;
        layer5() = nullptr;
        CamMgrExit();
    }
    // Layer 5's camera at `eye` looking at `at` with the up vector.
    void pose(const KfVectorNNGL& eye, const KfVectorNNGL& at, const KfVectorNNGL& up)
    {
        HyCamera* cam = layer_->m_camera;
        cam->SetPosition(eye.x, eye.y, eye.z);
        cam->SetTarget(at.x, at.y, at.z);
        cam->SetUpVector(up.x, up.y, up.z);
    }
    // The aim ray's distance to the point with the gun smoothed at (gx, gy).
    float missBy(int player, float gx, float gy, const KfVectorNNGL& point)
    {
        this->input->info.smooth[player][0] = gx;
        this->input->info.smooth[player][1] = gy;
        IzCollisionLine ray = {};
        if (!Input_GetTarget(static_cast<signed char>(player), 5, 0, &ray.pos, &ray.vec, nullptr, nullptr, nullptr))
            return 1e9f;
        return IzCollisionDistanceP2L(&point, &ray, nullptr);
    }
    // Aims the player's gun (through the cabinet) where the aim ray passes
    // nearest the point; fails unless it passes within `within`.
    void aimAt(int player, const KfVectorNNGL& point, float within = 1.0f)
    {
        float best = 1e9f;
        int bx = 0, by = 0;
        for (int step : {8, 1}) {
            const int x0 = step == 8 ? 0 : bx - 8, y0 = step == 8 ? 0 : by - 8;
            const int x1 = step == 8 ? 255 : bx + 8, y1 = step == 8 ? 255 : by + 8;
            for (int x = std::max(0, x0); x <= std::min(255, x1); x += step)
                for (int y = std::max(0, y0); y <= std::min(255, y1); y += step)
                    if (const float d = missBy(player, float(x), float(y), point); d < best) {
                        best = d;
                        bx = x;
                        by = y;
                    }
        }
        ASSERT_LT(best, within * 0.5f) << "the point is in view";
        float lx = 0.0f, ly = 0.0f;
        CsGunToLayout(float(bx), float(by), &lx, &ly);
        this->aim(player, lx, ly);
        ASSERT_LE(missBy(player, this->input->info.smooth[player][0], this->input->info.smooth[player][1], point),
                  within);
    }

    HyEnv* layer_ = nullptr;
    InputGameLinks links_ = {};
};

}  // namespace gunaim
