// The apple-tree game's Clear on the game's render layers: it switches layer
// 5's fog off and gives its Z-buffer writes back to the first two store
// types while keeping the third off, and only layer 5 changes.
#include <gtest/gtest.h>

#include "game/gungames/apple04/gun_game05.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "tests/game/layer_display_fixture.h"

namespace {

class Gun05Display : public layerdisplay::LayerDisplayTest {};

TEST_F(Gun05Display, ClearResetsLayerFivesFogAndZBufferWrites)
{
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    CGunGame05* game = new CGunGame05(root, GUN05_GAME_NO, 0, 0);
    HyAttribute* five = g_EnvMgr->SetEnv(5)->GetCurrentAttribute();
    HyAttribute* six = g_EnvMgr->SetEnv(6)->GetCurrentAttribute();
    ASSERT_NE(five, nullptr);
    ASSERT_NE(six, nullptr);
    for (HyAttribute* a : {five, six}) {
        a->m_control |= HY_ATTR_FOG | 0x1;
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = 1;
        a->m_depthWriteOff[2] = 0;
    }
    game->Clear();
    EXPECT_EQ(five->m_control & HY_ATTR_FOG, 0u);
    EXPECT_EQ(five->m_control & 0x1, 0x1u) << "other bits kept";
    EXPECT_EQ(five->m_depthWriteOff[0], 0);
    EXPECT_EQ(five->m_depthWriteOff[1], 0);
    EXPECT_EQ(five->m_depthWriteOff[2], 1);
    EXPECT_NE(six->m_control & HY_ATTR_FOG, 0u) << "layer 6 untouched";
    EXPECT_EQ(six->m_depthWriteOff[0], 1);
    game->Clear();
    EXPECT_EQ(five->m_depthWriteOff[2], 1) << "safe twice";
    delete root;
}

}  // namespace
