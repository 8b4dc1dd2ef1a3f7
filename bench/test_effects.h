// The effect servers of the benchmark programs that run the tests' effect
// data: the test primitive spangle on the layers' spangle server, an essence
// server with the test essence and a momentum server with the probe, made
// the game's through g_AcvMgr. Destroyed after the effects that use them.
#pragma once

#include "tests/utility/vuzurara/ack_effect_fixture.h"

#include "game/app/std_shader.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace benchlayers {

struct TestEffects {
    SpkEssenceServer* essences = nullptr;
    AckMomServer* moms = nullptr;
    CAcvMgr acv{nullptr};

    void Start(SpkSpangleServer* spangles)
    {
        spangles->AttachSpangle(ackt::MakePrimitive, ackt::Kind8);
        SpkEraseDefaultEssenceServer();
        essences = new SpkEssenceServer;
        essences->AttachEssence(ackt::MakeTest, ackt::IdTest);
        SpkSetDefaultEssenceServer(essences);
        moms = new AckMomServer;
        moms->AttachMomentum(ackt::MakeProbe, ackt::ProbeId);
        acv.pMomServer = moms;
        g_AcvMgr = &acv;
    }
    ~TestEffects()
    {
        if (!essences)
            return;
        g_AcvMgr = nullptr;
        delete moms;
        SpkEraseDefaultEssenceServer();
        delete essences;
    }
};

}  // namespace benchlayers
