// The game's plain records built with "T x = {}" or "T x{}" hold zeros in
// every field, whatever their storage held; "T x;" leaves them.
#include <gtest/gtest.h>

#include "game/gungames/photo10/gun_game10.h"
#include "game/players/collision/colli_file.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/crane01.h"
#include "tests/common/value_init.h"

namespace {

TEST(GameRecords, ValueInitialisationZeroesEveryField)
{
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<CViewFinder>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<CZOMBDATA>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<collision::Culling>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<CLightMgr::LIGHT_INTER>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<ShadowWork>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<CBgMgr::BgModelData>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<CBgMgr::BgTrunkData>());
    EXPECT_TRUE(testvalue::ValueInitialisesToZero<ControlPointType>());
}

}  // namespace
