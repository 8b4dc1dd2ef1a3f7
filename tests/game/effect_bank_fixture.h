// Test set-up of effect packages over data banks: the scene kit on a block of
// the test's own with the game's essence, scene-object and momentum servers
// (every game module registered, made the game's server through g_AcvMgr),
// over the data-bank fixture of bank_fixture.h (plain) or
// bank_display_fixture.h (GL). Banks are written with the bank builder of
// tests/common/ from effect data and resource packages of the effect writer,
// with virtual resource ids, and models, motions and textures of the lower
// layers' writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/std_shader.h"
#include "game/render/acm_attach_all.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_system.h"
#include "spangle/nn/varenholt/vml_setup_divedarud_varenholt.h"
#include "system/iz_heap.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "tests/common/zero_area.h"

namespace effbank {

// A written effect chunk as a bank item: the whole chunk, header included.
inline std::vector<uint8_t> itemBytes(const ackw::Image& image) {
    std::vector<uint8_t> bytes(image.bytes);
    std::memcpy(bytes.data(), image.words.data(), image.bytes);
    return bytes;
}

// A resource package whose entries are all virtual, with these ids in slot order.
inline ackw::Package virtualPackage(const std::vector<int32_t>& ids) {
    ackw::Package pkg;
    for (int32_t id : ids) {
        ackw::Resource r;
        r.virtualOnly = true;
        r.virtualId = id;
        pkg.resources.push_back(r);
    }
    return pkg;
}

// A leaf that lives `life` frames (-1: for ever) at its branch's origin and
// draws nothing of its own; `moms` are its modules.
inline ackw::Leaf quietLeaf(float life, const std::vector<ackw::Mom>& moms = {}) {
    ackw::Leaf leaf;
    leaf.resourceKind = 8;
    leaf.flags = 0x002;
    leaf.lifeMin = life;
    if (!moms.empty()) {
        ackw::MomList list;
        list.moms = moms;
        leaf.momLists = {list};
    }
    return leaf;
}

// A trunk of one branch, started with the trunk, holding the leaves.
inline ackw::Trunk branchTrunk(const std::vector<ackw::Leaf>& leaves) {
    ackw::Branch branch;
    branch.flags = 0x1;
    branch.leaves = leaves;
    ackw::Trunk trunk;
    trunk.branches = {branch};
    return trunk;
}

// An effect of n trunks, each ending once its one quiet leaf of `life`
// frames has died.
inline ackw::Effect trunksEffect(int n, float life = 3) {
    ackw::Effect effect;
    for (int i = 0; i < n; i++) {
        effect.trunks.push_back(branchTrunk({quietLeaf(life)}));
    }
    return effect;
}

// A model item: one quad of half side 0.5 drawn by its root node.
inline std::vector<uint8_t> modelItem() {
    return banktest::izChunk("HMDL", hytest::modelFile({{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, 0, true));
}

// A motion item moving node 0 along x over frames 0 to `end`.
inline std::vector<uint8_t> motionItem(float end = 10) {
    return banktest::izChunk("HMOT", hytest::motionFile({{0, {{0, 0}, {end, 1}}}}, 0, end));
}

// Kit status, for checks that a package gave back what it took.
inline SpkHeapStatus kitHeapStatus() {
    SpkHeapStatus s;
    std::memset(&s, 0, sizeof(s));
    if (SpkBase::_pHeap) {
        SpkBase::_pHeap->GetStatus(&s, 0);
    }
    return s;
}
inline IzHeapStatus engineHeapStatus() {
    IzHeapStatus s;
    IzHeapGetStatus(&s, 0);
    return s;
}
inline bool sameStatus(const IzHeapStatus& a, const IzHeapStatus& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// The scene kit on a block of its own with the game's essence, scene-object
// and momentum servers (every game module registered, made the game's server
// through g_AcvMgr). For fixtures that cannot derive EffectBankTestT.
struct EffectKit {
    void start(unsigned bytes = 8u << 20) {
        kitBlock_.assign(bytes / 4);
        SpkInitDivedarudSystem(kitBlock_.data(), bytes);
        ASSERT_EQ(SpkIsDivedarudSystemStarted(), 1);
        essences_ = new SpkEssenceServer;
        spangles_ = new SpkSpangleServer(SPANGLE_SERVER_CAPACITY);
        ASSERT_NE(essences_, nullptr);
        ASSERT_NE(spangles_, nullptr);
        SpkSetupDivedarudVMLSystem(essences_, spangles_);
        moms_ = new AckMomServer;
        ASSERT_NE(moms_, nullptr);
        _acvAttachAllSystemMomentums(moms_);
        AckSetDefaultMomentumServer(moms_);
        holder_.pMomServer = moms_;
        previousAcv_ = g_AcvMgr;
        g_AcvMgr = &holder_;
        started_ = true;
    }
    void finish() {
        if (started_) {
            g_AcvMgr = previousAcv_;
            started_ = false;
        }
        if (SpkIsDivedarudSystemStarted()) {
            AckEraseDefaultMomentumServer();
            delete moms_;
            SpkExitDivedarudVMLSystem();
            delete spangles_;
            delete essences_;
            SpkExitDivedarudSystem();
        }
        moms_ = nullptr;
        spangles_ = nullptr;
        essences_ = nullptr;
    }

    testarea::ZeroArea<uint32_t> kitBlock_;
    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
    AckMomServer* moms_ = nullptr;
    CAcvMgr holder_{nullptr};
    CAcvMgr* previousAcv_ = nullptr;
    bool started_ = false;
};

// Base is banktest::BankTest or a banktest::BankDisplayTestBase.
template <class Base>
class EffectBankTestT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(kit_.start(kitBytes_));
        essences_ = kit_.essences_;
        spangles_ = kit_.spangles_;
        moms_ = kit_.moms_;
    }
    void TearDown() override {
        kit_.finish();
        moms_ = nullptr;
        spangles_ = nullptr;
        essences_ = nullptr;
        Base::TearDown();
    }

    // Writes the bank file of a data bank from a builder.
    void writeBank(int bank, const bankbuild::BankBuilder& builder) {
        const std::vector<uint8_t> bytes = builder.build();
        this->dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Puts an effect and its resource package at two entries of a builder.
    static bankbuild::BankBuilder& putEffect(bankbuild::BankBuilder& b, int packageEntry, int resourceEntry,
                                             const ackw::Effect& effect, const ackw::Package& package) {
        b.raw(packageEntry, itemBytes(ackw::WriteABDA(effect)));
        b.raw(resourceEntry, itemBytes(ackw::WriteABRS(package)));
        return b;
    }

    unsigned kitBytes_ = 8u << 20;
    EffectKit kit_;
    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
    AckMomServer* moms_ = nullptr;
};

// Effect banks over the object manager alone: effect data, motions and raw items.
using EffectBankTest = EffectBankTestT<banktest::BankTest>;

}  // namespace effbank
