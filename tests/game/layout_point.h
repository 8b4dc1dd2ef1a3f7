// Where a render layer shows a point of the interface layout on the layer
// display fixture's screen: through the one mapping onto the layer's screen.
#pragma once

#include <utility>

#include "game/hud/cs_player.h"
#include "game/render/env_mgr.h"
#include "tests/game/layer_display_fixture.h"

namespace layerdisplay {

// The screen pixel (GL coordinates, rows counted upwards) where layer n
// shows the layout point (x, y) (origin top left, y down).
inline std::pair<int, int> LayoutPoint(int n, float x, float y) {
    float w = 0.0f, h = 0.0f;
    CsScreenSize(g_EnvMgr->GetEnv(n), &w, &h);
    float sx = 0.0f, sy = 0.0f;
    CsLayoutToScreen(x, y, w, h, &sx, &sy);
    return {int(sx), kLayerHeight - 1 - int(sy)};
}

}  // namespace layerdisplay
