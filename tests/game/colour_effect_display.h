// Effects of known colours on the game's render layers: the scene kit's DDS
// texture essence and primitive spangle on the layers' default servers, the
// game's momentum server, squares textured with one-colour textures written
// with the effect writer, and where a colour shows in a frame read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/app/std_shader.h"
#include "game/render/acm_attach_all.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace fxcolour {

// A leaf alive for ever drawing a square of half side `half` at its
// branch's origin, textured with package slot `slot`.
inline ackw::Leaf square(float half, int32_t slot)
{
    ackw::Leaf leaf;
    leaf.resourceKind = 8;
    leaf.drawType = SPK_PRIM_BLEND_ALPHA;
    leaf.halfWidth = half;
    leaf.halfHeight = half;
    leaf.screenRadius = 0.5f;
    leaf.lists[0] = {slot};
    leaf.momLists = {ackw::MomList{}};
    return leaf;
}

// A resource package of 4 x 4 textures of one A8R8G8B8 colour each, in slot order.
inline ackw::Package colourPackage(const std::vector<uint32_t>& texels)
{
    ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(texels.size())};
    for (size_t i = 0; i < texels.size(); i++) {
        pkg.resources[i].magic = "DDS ";
        pkg.resources[i].payload = ackt::OneColourDds(texels[i]);
    }
    return pkg;
}

// The servers effects need on the layers' scene kit: started after the
// layers (their default spangle server), finished before them.
struct EffectServers {
    void start()
    {
        SpkEraseDefaultEssenceServer();
        essences = new SpkEssenceServer;
        ASSERT_EQ(essences->AttachEssence(SetUpNNTextureDDSInstance, ackt::IdDds), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences), 1);
        ASSERT_NE(_spkGetDefaultSpangleServer(), nullptr);
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(SpkNNSpanglePrimitive::SetUp,
                                                                SpkNNSpanglePrimitive::GetId),
                  1);
        moms = new AckMomServer;
        _acvAttachAllSystemMomentums(moms);
        saved = g_AcvMgr;
        holder.pMomServer = moms;
        g_AcvMgr = &holder;
        started = true;
    }
    void finish()
    {
        if (!started)
            return;
        g_AcvMgr = saved;
        delete moms;
        moms = nullptr;
        SpkPrimitiveCleanup();
        SpkEraseDefaultEssenceServer();
        delete essences;
        essences = nullptr;
        started = false;
    }

    SpkEssenceServer* essences = nullptr;
    AckMomServer* moms = nullptr;
    CAcvMgr holder{nullptr};
    CAcvMgr* saved = nullptr;
    bool started = false;
};

// Where a colour shows in an RGBA image (rows bottom first): the pixel
// count and the mean position in screen pixels (y down).
struct Spot {
    int count = 0;
    double x = 0, y = 0;
};
inline Spot find(const std::vector<uint8_t>& rgba, int width, int height, int r, int g, int b, int tolerance = 8)
{
    Spot s;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (std::abs(p[0] - r) > tolerance || std::abs(p[1] - g) > tolerance || std::abs(p[2] - b) > tolerance)
                continue;
            s.count++;
            s.x += x;
            s.y += height - 1 - y;
        }
    if (s.count > 0) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}

}  // namespace fxcolour
