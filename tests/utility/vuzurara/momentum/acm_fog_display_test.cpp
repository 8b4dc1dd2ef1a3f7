// The fog module on the test display: its switch and colour reach GL and its
// range the model library's fog settings in the draw phase of its window. The
// leaf's own drawing then sets GL's fog switch from its material, so the
// switch is read straight after the module's draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/Fog/nnfog.h"
#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

using ackw::writer_detail::Bits;

class FogDisplay : public ackt::AckLeafDisplayTest {
protected:
    // One textured primitive leaf whose list holds the fog module with the
    // window start to end.
    void Play(uint32_t fogSwitch, float start, float end, float windowStart, float windowEnd)
    {
        ackw::Mom fog;
        fog.momentumId = 401;
        fog.start = windowStart;
        fog.end = windowEnd;
        fog.param = {fogSwitch, Bits(start), Bits(end), Bits(0.25f), Bits(0.5f), Bits(0.75f)};
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.halfWidth = leaf.halfHeight = 1.0f;
        leaf.screenRadius = 0.5f;
        leaf.lists[0] = {0};
        ackw::MomList list;
        list.moms = {fog};
        leaf.momLists = {list};
        PlayLeaf(leaf, ackt::TexturePackage(0xFFFFFFFFu), nullptr, false);
    }

    // One frame of the leaf, with the fog state reset before it.
    void Frame()
    {
        glDisable(GL_FOG);
        const GLfloat black[4] = {0, 0, 0, 0};
        glFogfv(GL_FOG_COLOR, black);
        nngFogStart = nngFogEnd = -1.0f;
        SpMatrix origin;
        SpkMatrixUnit(&origin);
        inst_->SetCurrentLeafData(0);
        leaf_->ServerExec(&origin);
        EXPECT_EQ(nngFogStart, -1.0f) << "the exec phase sets no fog";
        leaf_->ServerDraw(nullptr);
        leaf_->ServerPostExec();
        branchStatus_.branchTime += 1.0f;
    }

    bool FogSet()
    {
        GLfloat colour[4];
        glGetFloatv(GL_FOG_COLOR, colour);
        const bool set = nngFogStart == 10.0f && nngFogEnd == 50.0f && colour[0] == 0.25f && colour[1] == 0.5f &&
                         colour[2] == 0.75f && colour[3] == 1.0f;
        EXPECT_TRUE(set || (nngFogStart == -1.0f && colour[3] == 0.0f)) << "all of the fog or none of it";
        return set;
    }
};

TEST_F(FogDisplay, SwitchColourAndAbsoluteRangeInEachFrameOfTheWindow)
{
    Play(1, -10.0f, 50.0f, 1.0f, 2.0f);
    const bool want[4] = {false, true, true, false};
    for (int frame = 0; frame < 4; ++frame) {
        Frame();
        EXPECT_EQ(FogSet(), want[frame]) << "frame " << frame;
    }
}

TEST_F(FogDisplay, TheSwitchReachesGl)
{
    for (uint32_t on : {1u, 0u, 7u}) {
        Forget();
        Play(on, 10.0f, -50.0f, 0.0f, -1.0f);
        Frame();
        SpMatrix origin;
        SpkMatrixUnit(&origin);
        on ? glDisable(GL_FOG) : glEnable(GL_FOG);
        leaf_->ModuleAt(0)->DrawCallingNow(&origin, 1.0f);
        EXPECT_TRUE(FogSet()) << on;
        EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, on != 0) << on;
    }
}

}  // namespace
