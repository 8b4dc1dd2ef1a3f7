// Test set-up of the effect players without a display: data banks (from the
// bank fixture), a kit heap with the effect tests' essence, spangle and
// momentum servers, the game's momentum server pointing at the latter, a
// task tree with the player manager, recorded sound calls, and small effects
// written with the effect writer, played from a bank (kind 0) or from a
// package the test loaded (kind 1).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/app/std_shader.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"
#include "toolkit/task/ml_task.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace acrtest {

struct SoundCall {
    int id;
    float volume;
    bool operator==(const SoundCall&) const = default;
};
struct StreamCall {
    int port, key;
    bool operator==(const StreamCall&) const = default;
};
inline std::vector<SoundCall>& sounds()
{
    static std::vector<SoundCall> v;
    return v;
}
inline std::vector<StreamCall>& streams()
{
    static std::vector<StreamCall> v;
    return v;
}
inline void recordSe(int id, float volume) { sounds().push_back({id, volume}); }
inline void recordStream(int port, int key) { streams().push_back({port, key}); }

// One primitive leaf living `life` frames (-1: for ever).
inline ackw::Leaf Leaf(float life)
{
    ackw::Leaf r = ackt::Record(life);
    r.resourceKind = 8;
    return r;
}

// One trunk whose branch starts with it and holds `leaves` leaves of that
// life, with the trunk's timed messages (value 1 the kind, value 2 the value).
inline ackw::Effect Effect(float life, const std::vector<ackw::Message>& messages = {}, int leaves = 1)
{
    ackw::Branch b;
    b.flags = 0x1;
    for (int i = 0; i < leaves; i++)
        b.leaves.push_back(Leaf(life));
    ackw::Trunk t;
    t.branches = {b};
    t.messages = messages;
    return ackt::OneTrunkEffect(t);
}

// A resource package of one "TEST" resource.
inline ackw::Package Resources()
{
    ackw::Package pkg;
    pkg.resources.resize(1);
    return pkg;
}

inline std::vector<uint8_t> Bytes(const ackw::Image& image)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(image.words.data());
    return std::vector<uint8_t>(p, p + image.bytes);
}

// A kit heap of its own with the effect tests' essence ("TEST"), spangle
// (kind 8) and momentum (probe) servers made the defaults, and the game's
// momentum server pointing at the latter; Finish gives it all back.
struct EffectKit {
    static constexpr unsigned kKitBytes = 8u << 20;

    void Start()
    {
        kitBlock.assign(kKitBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        heap = std::make_unique<SpkHeap>(kitBlock.data(), kKitBytes, 32);
        _spkHeapSetGlobal(heap.get());
        SpkEraseDefaultEssenceServer();
        SpkEraseDefaultSpangleServer();
        essences = new SpkEssenceServer;
        ASSERT_EQ(essences->AttachEssence(ackt::MakeTest, ackt::IdTest), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences), 1);
        spangles = new SpkSpangleServer(0);
        ASSERT_EQ(spangles->AttachSpangle(ackt::MakePrimitive, ackt::Kind8), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles), 1);
        moms = new AckMomServer;
        ASSERT_EQ(moms->AttachMomentum(ackt::MakeProbe, ackt::ProbeId), 1);
        savedAcv = g_AcvMgr;
        acv.pMomServer = moms;
        g_AcvMgr = &acv;
    }
    void Finish()
    {
        g_AcvMgr = savedAcv;
        delete moms;
        SpkEraseDefaultSpangleServer();
        delete spangles;
        SpkEraseDefaultEssenceServer();
        delete essences;
        _spkHeapSystemFinish();
    }

    std::vector<uint32_t> kitBlock;
    std::unique_ptr<SpkHeap> heap;
    SpkEssenceServer* essences = nullptr;
    SpkSpangleServer* spangles = nullptr;
    AckMomServer* moms = nullptr;
    CAcvMgr acv{};
    CAcvMgr* savedAcv = nullptr;
};

class AcrPlayTest : public banktest::BankTest {
protected:

    void SetUp() override
    {
        BankTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(kit_.Start());
        g_CPauseMgr.Init();
        sounds().clear();
        streams().clear();
        AcrPlyMgr_SetSoundHooks(recordSe, recordStream);
        root_ = new MlTask(&system_);
        mgr_ = new_AcrPlayMgr(root_);
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        EXPECT_EQ(pAcrPlayMgr, nullptr) << "the manager clears its pointer";
        sources_.clear();
        AcrPlyMgr_SetSoundHooks(nullptr, nullptr);
        g_CPauseMgr.Init();
        kit_.Finish();
        BankTest::TearDown();
    }

    // Writes a bank whose entries `entry` and `entry + 1` hold the effect
    // and its resources, and loads it.
    void BankEffect(int bank, int entry, const ackw::Effect& effect)
    {
        bankbuild::BankBuilder b;
        b.raw(entry, Bytes(ackw::WriteABDA(effect)));
        b.raw(entry + 1, Bytes(ackw::WriteABRS(Resources())));
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        load(bank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }

    // A package the test holds (no trunks of its own) for kind-1 players.
    CAvpVizovezo* Source(const ackw::Effect& effect)
    {
        auto images = std::make_unique<Images>();
        images->effect = ackw::WriteABDA(effect);
        images->resources = ackw::WriteABRS(Resources());
        auto* p = new CAvpVizovezo;
        p->startTrunks = 0;
        EXPECT_EQ(p->Load(reinterpret_cast<IzChunk*>(images->effect.chunk()),
                          reinterpret_cast<IzChunk*>(images->resources.chunk())),
                  1);
        images->package.reset(p);
        sources_.push_back(std::move(images));
        return p;
    }

    static SAcrPlayCreateParam Kind0(int id, int bank, int entry, int loop = 0)
    {
        SAcrPlayCreateParam p{};
        p.id = id;
        p.kind = ACR_KIND_PACKAGE;
        p.bank = bank;
        p.packageEntry = entry;
        p.resourceEntry = entry + 1;
        p.layer = 5;
        p.loop = loop;
        return p;
    }
    static SAcrPlayCreateParam Kind1(int id, CAvpVizovezo* source, int loop = 0)
    {
        SAcrPlayCreateParam p{};
        p.id = id;
        p.kind = ACR_KIND_TRUNK;
        p.package = source;
        p.layer = 5;
        p.loop = loop;
        return p;
    }
    static SAcrPlayCreateParam Idle(int id)
    {
        SAcrPlayCreateParam p{};
        p.id = id;
        p.kind = 2;
        p.layer = 5;
        return p;
    }
    static int Create(SAcrPlayCreateParam p) { return AcrPlyMgr_CreateAcrPlay(&p); }

    // One frame of the task tree: the four phases and the clean-up.
    void Frame()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    // The player's running trunk: its own, else its package's first.
    static AckTrunk* TrunkOf(const CAcrPlayBase* p)
    {
        if (p == nullptr)
            return nullptr;
        if (p->trunk)
            return p->trunk;
        return p->package ? p->package->GetTrunk(0) : nullptr;
    }
    SpkHeapStatus KitStatus()
    {
        SpkHeapStatus s;
        kit_.heap->GetStatus(&s, 0);
        return s;
    }

    struct Images {
        ackw::Image effect, resources;
        std::unique_ptr<CAvpVizovezo> package;
    };

    EffectKit kit_;
    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CAcrPlayMgr* mgr_ = nullptr;
    std::vector<std::unique_ptr<Images>> sources_;
};

}  // namespace acrtest
