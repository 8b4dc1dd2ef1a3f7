// The interface task of game_ui_fixture.h with the entries of the shoot
// points, equipment signs, muzzle flashes, mini-game pictures, demos, rule
// screens and the hint: bank 112 rebuilt with them, the preview and rule
// banks of mini games 1 and 29, bank 69's gun-game flashes, a kit heap with
// the effect tests' servers, the effect-player manager, a stand-in gun
// source for the aim, and the voice streams the hint starts recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/game_links.h"
#include "game/app/pause_mgr.h"
#include "game/app/std_shader.h"
#include "game/io/game_input.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/game_ui_fixture.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace shoottest {

// Pictures of the entries.
enum : int {
    PIC_SHOOT_P1_ON = 150,
    PIC_SHOOT_P1_OFF,
    PIC_SHOOT_P2_ON,
    PIC_SHOOT_P2_OFF,
    PIC_HINT_TWO,
    PIC_HINT_THREE,
    PIC_PREVIEW_FIRST,   // preview bank of game 1, scene 0
    PIC_DEMO_GAME1,      // rule bank of game 1, scene 0
    PIC_RULE_GAME1,      // rule bank of game 1, scene 1
    PIC_LASTBOSS_0,      // bank 92 scenes 0 to 2
    PIC_LASTBOSS_1,
    PIC_LASTBOSS_2,
    PIC_LASTBOSS01_0,    // bank 93 scene 0
    PIC_LASTBOSS01_1,    // bank 93 scene 1 (the last boss's rule)
    PIC_LASTBOSS02_0,    // bank 94 scene 0
};

constexpr int32_t kMarkerLoopEnd = 40;  // bank 0 of the markers
constexpr int32_t kMarkerShotEnd = 10;  // bank 1: the shot
constexpr int32_t kHintEnd = 120;
constexpr int32_t kDemoEnd = 50;
constexpr int32_t kRuleEnd = 30;
// End frames of bank 92's scenes 0 to 2, bank 93's scene 0 and bank 94's.
constexpr int32_t kLastBossEnd[5] = {51, 52, 53, 54, 55};

constexpr int kGame = 1;      // a gun game of the common layout: preview 140, rule 83
constexpr int kPreviewBank = 140;
constexpr int kRuleBank = 83;
constexpr int kGunGameBank = 69;

// The sign's branch ids: the table's sixteen and the two idle ones.
inline std::vector<int32_t> signBranchIds()
{
    std::vector<int32_t> ids(s_EquipmentAcrIDTbl, s_EquipmentAcrIDTbl + GAMEUI_EQUIPMENT_BRANCH_NUM);
    ids.push_back(10000);
    ids.push_back(10001);
    return ids;
}

// The sign's effect: one trunk whose branches, one per id, start with it
// and hold a leaf that lives for ever.
inline ackw::Effect signEffect()
{
    ackw::Trunk t;
    for (int32_t id : signBranchIds()) {
        ackw::Branch b;
        b.flags = 0x1;
        b.branchId = id;
        b.leaves = {acrtest::Leaf(-1)};
        t.branches.push_back(b);
    }
    return ackt::OneTrunkEffect(t);
}

// Branch ids of the trunk that are made and not asleep, in table order.
inline std::vector<int32_t> awakeBranches(AckTrunk* trunk)
{
    std::vector<int32_t> ids;
    if (trunk == nullptr || trunk->branches == nullptr)
        return ids;
    for (unsigned i = 0; i < trunk->branchNum; i++) {
        const _ackBranch* b = trunk->branches[i];
        if (b != nullptr && !(b->flags & ACK_BRANCH_FLAG_SLEEPING))
            ids.push_back(trunk->trunkData->branches[i]->branchId);
    }
    return ids;
}

inline std::vector<int32_t>& streams()
{
    static std::vector<int32_t> list;
    return list;
}
inline void recordStream(int port, int id) { streams().push_back(port * 1000000 + id); }

// The aim of both players as the gun source reports it (layout units).
class TestGun : public CInputBase {
public:
    void GetPosition(signed char player, KfVectorNNGL* v) override
    {
        if (player == 0 || player == 1) {
            v->x = x[int(player)];
            v->y = y[int(player)];
        }
    }
    float x[2] = {680.0f, 680.0f};
    float y[2] = {384.0f, 384.0f};
};

class ShootPointTest : public uitest::GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(kit_.Start());
        g_CPauseMgr.Init();

        // Bank 112 again, with this element's entries.
        freeBank(GAMEUI_BANK);
        bankbuild::BankBuilder ui;
        uitest::addInterfaceEntries(ui);
        addShootEntries(ui);
        writeAndLoad(GAMEUI_BANK, ui);
        bankbuild::BankBuilder gun;
        gun.raw(4, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(20))));
        gun.raw(5, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(20))));
        gun.raw(12, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        gun.raw(13, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        writeAndLoad(kGunGameBank, gun);

        savedLinks_ = GameLinks();
        GameMgrLinks links = savedLinks_;
        links.streamStart = recordStream;
        GameLinks_Install(&links);
        streams().clear();
        savedSource_ = g_InputMgr.current;
        savedOverride_ = g_InputMgr.override_;
        g_InputMgr.current = g_InputMgr.override_ = &gun_;
    }
    void TearDown() override
    {
        g_InputMgr.current = savedSource_;
        g_InputMgr.override_ = savedOverride_;
        GameLinks_Install(&savedLinks_);
        // The task and the effect players go before the kit they use.
        system_.KillAllTask();
        system_.ExecCleanUp();
        kit_.Finish();
        GameUITest::TearDown();
    }

    static void addShootEntries(bankbuild::BankBuilder& b)
    {
        b.crops(220, {uitest::pictureCrops()});
        b.scene(158, uitest::spriteScene(PIC_SHOOT_P1_ON, {kMarkerLoopEnd, kMarkerShotEnd}));
        b.scene(159, uitest::spriteScene(PIC_SHOOT_P1_OFF, {kMarkerLoopEnd, kMarkerShotEnd}));
        b.scene(160, uitest::spriteScene(PIC_SHOOT_P2_ON, {kMarkerLoopEnd, kMarkerShotEnd}));
        b.scene(161, uitest::spriteScene(PIC_SHOOT_P2_OFF, {kMarkerLoopEnd, kMarkerShotEnd}));
        b.crops(213, {uitest::pictureCrops()});
        b.scene(72, uitest::spriteScene(PIC_HINT_TWO, {kHintEnd}));
        b.scene(73, uitest::spriteScene(PIC_HINT_THREE, {kHintEnd}));
        b.raw(15, acrtest::Bytes(ackw::WriteABDA(signEffect())));
        b.raw(31, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        b.raw(10, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(20))));
        b.raw(11, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(20))));
        b.raw(26, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        b.raw(27, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }

    void writeAndLoad(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        load(bank);
        ASSERT_EQ(CDataManager::GetDataNum(bank), b.count()) << bank;
    }

    // The preview and rule banks of game 1 and the last boss's banks.
    void loadMiniGameBanks()
    {
        const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
        bankbuild::BankBuilder preview;
        preview.crops(1, crops).scene(0, uitest::spriteScene(PIC_PREVIEW_FIRST, {60}));
        writeAndLoad(kPreviewBank, preview);
        bankbuild::BankBuilder rule;
        rule.crops(2, crops).crops(3, crops);
        rule.scene(0, uitest::spriteScene(PIC_DEMO_GAME1, {kDemoEnd}));
        rule.scene(1, uitest::spriteScene(PIC_RULE_GAME1, {kRuleEnd, kRuleEnd, kRuleEnd}));
        writeAndLoad(kRuleBank, rule);
        bankbuild::BankBuilder boss;
        for (int e : {0, 3, 4, 5})
            boss.crops(e, crops);
        // Entry 0 holds the scene (its crops are then an empty set); each
        // last-boss scene ends on a frame of its own.
        boss.scene(0, uitest::spriteScene(PIC_LASTBOSS_0, {kLastBossEnd[0]}));
        boss.scene(1, uitest::spriteScene(PIC_LASTBOSS_1, {kLastBossEnd[1]}));
        boss.scene(2, uitest::spriteScene(PIC_LASTBOSS_2, {kLastBossEnd[2]}));
        writeAndLoad(92, boss);
        bankbuild::BankBuilder boss01;
        boss01.crops(2, crops).crops(3, crops);
        boss01.scene(0, uitest::spriteScene(PIC_LASTBOSS01_0, {kLastBossEnd[3]}));
        boss01.scene(1, uitest::spriteScene(PIC_LASTBOSS01_1, {kRuleEnd, kRuleEnd, kRuleEnd}));
        writeAndLoad(93, boss01);
        bankbuild::BankBuilder boss02;
        boss02.crops(1, crops).scene(0, uitest::spriteScene(PIC_LASTBOSS02_0, {kLastBossEnd[4]}));
        writeAndLoad(94, boss02);
    }

    // Players in play on the credit manager.
    void inPlay(bool p1, bool p2)
    {
        credit()->inPlay[0] = p1 ? 1 : 0;
        credit()->inPlay[1] = p2 ? 1 : 0;
    }

    // Every live effect player with the id.
    std::vector<CAcrPlayBase*> plays(int id) const
    {
        std::vector<CAcrPlayBase*> out;
        if (pAcrPlayMgr != nullptr)
            for (CAcrPlayBase* p : pAcrPlayMgr->slots)
                if (p != nullptr && p->param.id == id)
                    out.push_back(p);
        return out;
    }

    acrtest::EffectKit kit_;
    GameMgrLinks savedLinks_{};
    TestGun gun_;
    CInputBase* savedSource_ = nullptr;
    CInputBase* savedOverride_ = nullptr;
};

}  // namespace shoottest
