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

using GameValueTypes = ::testing::Types<CViewFinder, CZOMBDATA, collision::Culling, CLightMgr::LIGHT_INTER, ShadowWork,
                                       CBgMgr::BgModelData, CBgMgr::BgTrunkData, ControlPointType>;
INSTANTIATE_TYPED_TEST_SUITE_P(GameRecords, ValueInit, GameValueTypes);

}  // namespace
