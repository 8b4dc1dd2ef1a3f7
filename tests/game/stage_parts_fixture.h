// Test data and set-up of the stage parts and the stage part assembly: the
// stage-1 boss part bank (254) with part models and the block collision
// meshes the variants name, bank 288 with its mesh at entry 16, the assembly
// models of bank 281, and one effect package of quiet trunks that serves as
// the stage package and as the boss manager's package 0. The world holds the
// article, boss, background collision and attack collision managers under a
// task tree of its own with the stage part classes installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/stage_parts.h"
#include "game/stage/stage_parts_asm.h"
#include "tests/game/article_fixture.h"
#include "tests/game/bg_mgr_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace sptest {

const int kPartBank = 254;
const int kBank288 = 288;
const int kAsmBank = STAGEPARTS02_MODEL_BANK;
const int kEffectBank = arttest::kStageEffectBank;
const int kEffectTrunks = 13;  // trunks 0 to 12: every effect number the parts use
const float kTrunkLife = 3.0f;

// Bank 254: models at data entries 0 to 28 (objects 0 to 28), the block
// meshes at 29 to 32 (flat squares of half side 5 at heights 1 to 4) and one
// more model at 33 (object 29).
const int kFirstBlockEntry = 29;
const float kBlockHalf = 5.0f;
inline banktest::BankLists partBank()
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 0; i < kFirstBlockEntry; i++)
        chunks.push_back(arttest::quadModelChunk());
    for (int i = 0; i < 4; i++)
        chunks.push_back(bgtest::floorMesh(float(i + 1), kBlockHalf));
    chunks.push_back(arttest::quadModelChunk());
    return {chunks};
}

// Bank 288: models at 0 to 15, the variant-19 mesh at 16 (height 0).
const int kMesh288 = 16;
inline banktest::BankLists bank288()
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int i = 0; i < kMesh288; i++)
        chunks.push_back(arttest::quadModelChunk());
    chunks.push_back(bgtest::floorMesh(0.0f, kBlockHalf));
    return {chunks};
}

// Bank 281: the assembly's models 0 to 65.
const int kAsmModels = 66;
inline banktest::BankLists asmBank()
{
    std::vector<std::vector<uint8_t>> chunks(kAsmModels, arttest::quadModelChunk());
    return {chunks};
}

inline banktest::BankLists effectBank()
{
    return {{arttest::imageBytes(ackw::WriteABDA(effbank::trunksEffect(kEffectTrunks, kTrunkLife))),
             arttest::effectResources()}};
}

// Every bank of the tests (writing the effect data needs the kit's heap).
inline std::vector<std::pair<int, banktest::BankLists>> allBanks()
{
    return {{kPartBank, partBank()}, {kBank288, bank288()}, {kAsmBank, asmBank()}, {kEffectBank, effectBank()}};
}

// The sounds the parts played.
struct SeLog {
    struct Play {
        int id;
        float volume;
    };
    std::vector<Play> plays;
    static SeLog*& self()
    {
        static SeLog* p = nullptr;
        return p;
    }
};

// A creation record of a stage part: type, class parameter A, position and
// the model bank and entry (-1 none).
inline SArticleCreateParam partRecord(int type, int paramA, KfVectorNNGL at, int id = 50, int bank = kPartBank,
                                      int model = -1)
{
    SArticleCreateParam p = arttest::record(id, type);
    p.param2 = paramA;
    p.pos[0] = at.x;
    p.pos[1] = at.y;
    p.pos[2] = at.z;
    p.param13 = bank;
    p.param14 = model;
    return p;
}

// The managers under a task tree of the world, the stage part classes in
// the type table (the earlier creators put back), frame-time scale 1, no
// pause, the camera at the origin for the attack scans, and the sound log.
class PartsWorld {
public:
    PartsWorld()
    {
        for (int i = 0; i < 3; i++)
            saved_[i] = ArticleMgr_GetTypeCreator(kTypes[i]);
        StageParts_InstallHooks();
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        savedCamera_ = g_pfnAttackColliGetCamPosition;
        g_pfnAttackColliGetCamPosition = camera;
        s_camera = KfVectorPoint(0, 0, 0);
        SeLog::self() = &se;
        StageParts_SetSePlayer([](int id, float volume) { SeLog::self()->plays.push_back({id, volume}); });
        bg = new_BgColliMgr(world.root);
        atk = new_AttackColliMgr(world.root);
        boss = new_BossMgr(world.root);
    }
    ~PartsWorld()
    {
        // The articles go before the managers and their packages.
        ArticleMgr_KillArticleAll();
        world.cleanUp();
        StageParts_SetSePlayer(nullptr);
        SeLog::self() = nullptr;
        g_pfnAttackColliGetCamPosition = savedCamera_;
        g_CPauseMgr.Init();
        pFrameRateMgr = savedRate_;
        for (int i = 0; i < 3; i++)
            ArticleMgr_RegisterType(kTypes[i], saved_[i]);
    }
    // The stage package of the article manager and the boss manager's
    // package 0, both from the effect bank.
    void loadPackages()
    {
        ASSERT_EQ(world.mgr->SetVodozuviData(kEffectBank, 0, 1), 1);
        ASSERT_EQ(boss->SetVizovezo(STAGEPARTS_BOSS_PACKAGE, kEffectBank, 0, 1), 1);
    }

    template <class T>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = world.mgr->FindFreeSlot();
        if (slot < 0 || world.create(p) != 1)
            return nullptr;
        return dynamic_cast<T*>(world.mgr->m_Slot[slot]);
    }
    CSTAGEPARTS00* part00(int variant, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int model = -1)
    {
        return create<CSTAGEPARTS00>(partRecord(ARTICLE_TYPE_STAGEPARTS00, variant, at, 50, kPartBank, model));
    }
    CSTAGEPARTS02* assembly(int layout, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int id = 60)
    {
        return create<CSTAGEPARTS02>(partRecord(ARTICLE_TYPE_STAGEPARTS02, layout, at, id, -1, -1));
    }

    // Pre and Main, then Post (the attack scan) and the frame's clean-up.
    void frame()
    {
        world.system.ExecPre();
        world.system.ExecMain();
    }
    void endFrame()
    {
        world.system.ExecPost();
        world.cleanUp();
    }
    void fullFrame()
    {
        frame();
        endFrame();
    }

    static int camera(KfVectorNNGL* out)
    {
        *out = s_camera;
        return 1;
    }
    static inline KfVectorNNGL s_camera;

    arttest::World world;
    CBgColliMgr* bg = nullptr;
    CAttackColliMgr* atk = nullptr;
    CBossMgr* boss = nullptr;
    SeLog se;

private:
    static constexpr int kTypes[3] = {ARTICLE_TYPE_STAGEPARTS00, ARTICLE_TYPE_STAGEPARTS01,
                                      ARTICLE_TYPE_STAGEPARTS02};
    ArticleCreateFunc saved_[3] = {};
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
    AttackColliCamPosFn savedCamera_ = nullptr;
};

// Every bank loaded on the data-bank fixture (no model objects without a
// display) with the effect servers, and the world over them.
class PartsBankTest : public effbank::EffectBankTest {
protected:
    void SetUp() override
    {
        effbank::EffectBankTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& bank : allBanks()) {
            banktest::BankTestBase::writeBank(bank.first, bank.second);
            load(bank.first);
            ASSERT_EQ(DataMgr_IsLoadDataBank(bank.first), 1) << bank.first;
        }
        w_ = std::make_unique<PartsWorld>();
    }
    void TearDown() override
    {
        w_.reset();
        effbank::EffectBankTest::TearDown();
    }

    std::unique_ptr<PartsWorld> w_;
};

// The trunk number a trunk was started with; -1 for none.
inline int trunkNo(const AckTrunk* t) { return t != nullptr ? int(t->trunkNo) : -1; }

}  // namespace sptest
