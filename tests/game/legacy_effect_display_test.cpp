// The older effect player on the headless display: queued in layer 5 while
// alive, drawing and active; with the blend flag under draw group 128, the
// layer's group put back to 127 afterwards.
#include <gtest/gtest.h>

#include "game/render/legacy_effect.h"
#include "graphics/hy_attribute.h"
#include "tests/game/acr_effect_task_display_fixture.h"

namespace {

// Runs CEffectPlayer through the draw pass and reads back what it queued. Make builds a player
// with a trunk and its three flags set, and each test then changes one field at a time. The
// results come from the entry recorded for the player's trunk and from the list of layers that
// trunk was drawn in.
class LegacyDisplay : public efftaskdisplay::EffectTaskDisplayTest {
protected:
    CEffectPlayer* Make()
    {
        auto* p = new CEffectPlayer(root_);
        p->element.trunk = NewTrunk();
        p->element.alive = 1;
        p->element.active = 1;
        p->element.draw = 1;
        return p;
    }
};

TEST_F(LegacyDisplay, ABlendingPlayerRecordsUnderGroup128AndPutsTheGroupBackTo127)
{
    CEffectPlayer* p = Make();
    HyEnv* env = g_EnvMgr->GetEnv(LEGACY_EFFECT_LAYER);
    struct Case {
        int blend;
        int group;
    };
    // The entry must carry the group of its own case, while the layer's current attribute reads
    // 127 after both. A group left at 128 would pass to whatever is queued next in the layer.
    for (const Case& c : {Case{0, 127}, Case{1, 128}}) {
        SCOPED_TRACE(c.blend);
        p->element.blendFlag = c.blend;
        effectTasks_.ExecDraw();
        const HySpkEnvEntry* e = EntryOf(p->element.trunk, LEGACY_EFFECT_LAYER);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->attribute, nullptr);
        EXPECT_EQ(e->attribute->m_sortPriority, c.group);
        EXPECT_EQ(env->GetCurrentAttribute()->m_sortPriority, 127);
        HySystemEndFrame();
    }
}

TEST_F(LegacyDisplay, APlayerDrawsOnlyWhileAliveDrawingAndActive)
{
    CEffectPlayer* p = Make();
    EXPECT_EQ(DrawnIn(p->element.trunk), std::vector<int>{LEGACY_EFFECT_LAYER});
    p->element.draw = 0;
    EXPECT_TRUE(DrawnIn(p->element.trunk).empty());
    // Each flag is set back before the next is cleared, so an empty list can only come from the
    // one flag that is 0.
    p->element.draw = 1;
    p->element.active = 0;
    EXPECT_TRUE(DrawnIn(p->element.trunk).empty());
    p->element.active = 1;
    p->element.alive = 0;
    EXPECT_TRUE(DrawnIn(p->element.trunk).empty());
}

}  // namespace
