// Display fixture of the game's screen-copy, post-effect and light momentum
// modules: the graphics system with its default sort manager, the game's
// momentum server, the scene kit's buffer manager, a 640 x 480 scene
// environment whose camera at (0, 0, 10) looks at the origin through a unit
// projection, and one-leaf effects played frame by frame; each frame sorts
// and draws what the modules attached, into the frame target.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/render/acm_attach_all.h"
#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "tests/game/acm_game_fixture.h"
#include "tests/game/screen_display_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace acmdisplay {

using acmtx::Module;

constexpr int kW = 640, kH = 480;

using acmgame::Translate;
// Sets the leaf colour each frame.
inline Module Colour(float r, float g, float b, float a)
{
    Module m{200, {}};
    m.block.F(r).F(g).F(b).F(a).W(0).W(3);
    return m;
}

// A GL texture of w x h texels of one RGBA colour (bytes R, G, B, A in
// memory order), nearest filtering, registered as a one-entry texture list
// under a scene-kit buffer number.
struct BufferTexture {
    BufferTexture(int number, int w, int h, uint32_t rgba) : key(number), width(w), height(h)
    {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        std::vector<uint32_t> texels(size_t(w) * size_t(h), rgba);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        info.texname = name;
        list.count = 1;
        list.entries = &info;
        SpkBufferManagerAttach(&list, key, 0);
    }
    ~BufferTexture()
    {
        SpkBufferManagerDetach(key);
        glDeleteTextures(1, &name);
    }
    // The texels as read back, row 0 at the bottom.
    std::vector<uint32_t> Read() const
    {
        std::vector<uint32_t> t(size_t(width) * size_t(height), 0);
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        return t;
    }

    int key, width, height;
    GLuint name = 0;
    NNS_TEXINFO info{};
    NNS_TEXLIST list{};
};

// The frame buffer pixel (x, y from the bottom left) as bytes R, G, B, A.
inline uint32_t FramePixel(int x, int y)
{
    uint32_t p = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

class AcmRenderDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(rig_.start(kW, kH));
        _spkBufferManagerInit();
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(SpkNNSpanglePrimitive::SetUp,
                                                                SpkNNSpanglePrimitive::GetId),
                  1);
        sort_ = _spkGetDefaultSpangleServer()->m_pSortManager;
        ASSERT_NE(sort_, nullptr);
        moms_ = new AckMomServer;
        _acvAttachAllSystemMomentums(moms_);
        ASSERT_EQ(rig_.env->SetSpkCamera(), 1);
        env_ = rig_.env->GetSpkEnv();
        ASSERT_NE(env_, nullptr);
        env_->screenWidth = kW;
        env_->screenHeight = kH;
        SpkMatrixUnit(&env_->projectionMatrix);
        env_->camera->SetPosition(0, 0, 10);
        env_->camera->SetTarget(0, 0, 0);
        env_->camera->SetUpVector(0, 1, 0);
        _gpCurrentEnv = env_;
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        Stop();
        delete moms_;
        _gpCurrentEnv = nullptr;
        _spkBufferManagerExit();
        rig_.finish();
    }

    // Starts an effect of one primitive leaf (no texture, no polygon of its own) running the modules.
    void Play(const std::vector<Module>& modules)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.flags = 0x002;
        ackw::MomList list;
        for (const Module& m : modules)
            list.moms.push_back(acmtx::WrittenMom(m));
        leaf.momLists = {list};
        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = {leaf};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        effect_ = ackw::WriteABDA(ackt::OneTrunkEffect(trunk));
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(1)};
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        trunk_ = new AckTrunk(1.0f);
        ASSERT_EQ(trunk_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    }
    void Stop()
    {
        delete trunk_;
        trunk_ = nullptr;
        delete inst_;
        inst_ = nullptr;
    }
    // One frame: exec and draw of the effect, then the sort list sorted and
    // drawn (opaque, then translucent) into the frame target.
    void Frame()
    {
        sort_->Release();
        trunk_->ServerExec(1.0f);
        trunk_->ServerDraw();
        sort_->Sort(env_->camera);
        sort_->DrawOpaque(0.0f, 1);
        sort_->DrawTranslucent(0.0f, 0);
        glFinish();
        trunk_->ServerPostExec();
    }
    // The first leaf of the effect.
    _ackLeaf* Leaf() const
    {
        if (!trunk_ || !trunk_->branches || !trunk_->branches[0] || !trunk_->branches[0]->leafLists)
            return nullptr;
        return trunk_->branches[0]->leafLists[0];
    }
    template <class M>
    M* ModuleOf() const
    {
        _ackLeaf* l = Leaf();
        for (_ackMomBase* m = l ? l->momentumList : nullptr; m; m = m->next)
            if (auto* found = dynamic_cast<M*>(m))
                return found;
        return nullptr;
    }
    static void Clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    screentest::ScreenRig rig_;
    SpkSpangleSortManager* sort_ = nullptr;
    AckMomServer* moms_ = nullptr;
    SpkEnv* env_ = nullptr;
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    AckTrunk* trunk_ = nullptr;
};

}  // namespace acmdisplay
