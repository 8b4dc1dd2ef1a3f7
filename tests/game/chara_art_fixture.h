// Test data and set-up of the figure and motion articles on the headless
// display: a figure model whose node 1 is a root travelling under the
// walking motions and whose node 40 (and 33) carry held objects, the motion
// banks at the entries the figures' tables name, the render layers with the
// main camera looking down -z from 10 units, the article manager with the
// figure classes registered, and the stage script's multi-create commands
// for crowds and groups.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/article_character.h"
#include "game/stage/zombie_art.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/article_fixture.h"
#include "tests/game/evt_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace charatest {

using arttest::Banks;
using arttest::World;

// The figure model (bank 10, object 0) and a plain quad (object 1).
const int kFigureBank = arttest::kModelBank;
const int kFigure = 0;
const int kQuad = 1;
const int kFigureNodes = 41;
const NNS_VEC3 kHandOffset = {1.0f, 2.0f, 3.0f};  // node 40 from node 0
const NNS_VEC3 kGearOffset = {0.0f, 4.0f, 0.0f};  // node 33 from node 0

// Walking motions move node 1 by this much a frame (y is dropped by the walkers).
const float kStepX = 0.5f, kStepY = 0.25f, kStepZ = 1.0f;
// Lengths of the motions of bank 352.
const float kShortWalkEnd = 20.0f;   // the usual walking entries: frames 0 to 20
const float kLongWalkStart = 10.0f;  // entry 1: frames 10 to 610
const float kLongWalkEnd = 610.0f;
const float kIdleEnd = 100.0f;       // in-place entries: frames 0 to 100

inline std::vector<uint8_t> figureChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes;
    nodes.push_back({-1, {0, 0, 0}, {0, 0, 0}, one});
    for (int i = 1; i < kFigureNodes; i++) {
        NNS_VEC3 at = {0, 0, 0};
        if (i == ARTICLE_CHARACTER_HAND_NODE)
            at = kHandOffset;
        if (i == 33)
            at = kGearOffset;
        nodes.push_back({0, at, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, arttest::kObjectType, true, arttest::kQuadHalf,
                                         arttest::kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

// Node 1 at (kStepX f, kStepY f, kStepZ f) over [start, end].
inline std::vector<uint8_t> walkChunk(float start, float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{start, kStepX * start}, {end, kStepX * end}}},
                                    {NNE_SMOTTYPE_TRANSLATION_Y, 1, {{start, kStepY * start}, {end, kStepY * end}}},
                                    {NNE_SMOTTYPE_TRANSLATION_Z, 1, {{start, kStepZ * start}, {end, kStepZ * end}}}},
                                   start, end);
}
// A motion that keeps the rest pose over [start, end].
inline std::vector<uint8_t> stillChunk(float start, float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 2, {{start, 0.0f}, {end, 0.0f}}}}, start, end);
}
inline KfVectorNNGL rootAt(float f) { return KfVectorPoint(kStepX * f, kStepY * f, kStepZ * f); }

// A bank of n entries, all filler but the given ones.
inline banktest::BankLists sparseBank(int n, const std::vector<std::pair<int, std::vector<uint8_t>>>& entries)
{
    banktest::BankLists lists(1);
    for (int i = 0; i < n; i++)
        lists[0].push_back(banktest::rawChunk("ZZZZ"));
    for (const auto& e : entries)
        lists[0][size_t(e.first)] = e.second;
    return lists;
}

// Bank 352: walking entries 1 (long, from 10), 2 (0 to 400), 4 (0 to 500),
// 5 to 18 and 75 (short); in-place entries 38, 201 to 210, 223, 225, 227 to
// 230 (0 to 100).
inline banktest::BankLists zombieMotionBank()
{
    std::vector<std::pair<int, std::vector<uint8_t>>> e;
    e.push_back({1, walkChunk(kLongWalkStart, kLongWalkEnd)});
    e.push_back({2, walkChunk(0.0f, 400.0f)});
    e.push_back({4, walkChunk(0.0f, 500.0f)});
    for (int i = 5; i <= 18; i++)
        e.push_back({i, walkChunk(0.0f, kShortWalkEnd)});
    e.push_back({75, walkChunk(0.0f, kShortWalkEnd)});
    for (int i : {38, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 223, 225, 227, 228, 229, 230})
        e.push_back({i, stillChunk(0.0f, kIdleEnd)});
    return sparseBank(231, e);
}
// Bank 338: entry 38 only.
inline banktest::BankLists crowdKind3Bank() { return sparseBank(39, {{38, stillChunk(0.0f, kIdleEnd)}}); }

inline HyMotion* motionOf(int bank, int entry) { return ArticleGetMotion(bank, entry); }

// One entry of a multi-create list for the script writer: 11 arguments for
// a zombie crowd, 14 for an object group (bank, entry, start frame).
struct CopySpec {
    int kind;
    float pos[3];
    float rot[3];  // radians
    float scale[3];
    int bank = -1, entry = -1, frame = 0;
};

class CharaDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(ARTICLE_LAYER_NEW);
        main->SetPosition(0, 0, 10);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(kFigureBank, {{figureChunk(), arttest::quadModelChunk()}});
        banks_.write(ZOMBIE_MOTION_BANK, zombieMotionBank());
        banks_.write(ZOMBIE_CROWD_KIND3_BANK, crowdKind3Bank());
        Banks::load(kFigureBank);
        Banks::load(ZOMBIE_MOTION_BANK);
        Banks::load(ZOMBIE_CROWD_KIND3_BANK);
        ASSERT_EQ(CDataManager::GetObject3DNum(kFigureBank), 2);
        ASSERT_EQ(CDataManager::GetDataNum(ZOMBIE_MOTION_BANK), 231);
        g_CPauseMgr.InitLevel();
        savedSeed_ = KfRandomSeed(0x5EED);
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            savedTypes_[t] = ArticleMgr_GetTypeCreator(t);
        savedCmd_ = EvtCmd2LinksGet();
        savedEvt_ = EvtLinksGet();
        savedPlayers_ = PlayerMgrGame;
        savedGame_ = GameLinks();
        ArticleChara_InstallHooks();
        world_ = std::make_unique<World>();
        rig_ = std::make_unique<EvtRig>();
    }
    void TearDown() override
    {
        rig_.reset();
        if (reflect_ != nullptr) {
            for (auto& w : reflect_->work)
                w.active = 0;
        }
        world_.reset();
        reflect_ = nullptr;
        EvtCmd2Links_Install(&savedCmd_);
        EvtLinks_Install(&savedEvt_);
        PlayerMgrGame = savedPlayers_;
        GameLinks_Install(&savedGame_);
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            ArticleMgr_RegisterType(t, savedTypes_[t]);
        KfRandomSeed(savedSeed_);
        g_CPauseMgr.InitLevel();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    // A creation record of the type with the model (bank 10) at (x, y, z).
    static SArticleCreateParam rec(int type, int kind, int model = kFigure, float x = 0, float y = 0, float z = 0)
    {
        SArticleCreateParam p = arttest::record(1, kTypeArticleNone, x, model);
        p.type = type;
        p.param2 = kind;
        p.pos[1] = y;
        p.pos[2] = z;
        return p;
    }
    // Creates through the manager; the article or null.
    template <class T>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = world_->mgr->FindFreeSlot();
        if (world_->create(p) != 1)
            return nullptr;
        return dynamic_cast<T*>(world_->mgr->m_Slot[slot]);
    }
    // Runs ARTICLECREATEMULTI, one item per copy (11 or 14 arguments) and
    // ARTICLECREATEMULTIEND through the script; the article made or null.
    template <class T>
    T* createMulti(int type, const std::vector<CopySpec>& copies, bool group, int model = kFigure)
    {
        const int slot = world_->mgr->FindFreeSlot();
        script_ = EvtScript();
        script_.Cmd(91, {7, type, kFigureBank, model});
        for (const CopySpec& c : copies) {
            std::vector<EvtWord> args = {c.kind,     0,          c.pos[0],   c.pos[1],   c.pos[2],  c.rot[0],
                                         c.rot[1],   c.rot[2],   c.scale[0], c.scale[1], c.scale[2]};
            if (group) {
                args.push_back(c.bank);
                args.push_back(c.entry);
                args.push_back(c.frame);
            }
            script_.words.push_back(93);
            script_.words.push_back(int32_t(args.size()));
            for (const EvtWord& a : args)
                script_.words.push_back(a.w);
        }
        script_.Cmd(92);
        script_.Cmd(0);
        rig_->Start(script_);
        rig_->Frame();
        return dynamic_cast<T*>(world_->mgr->m_Slot[slot]);
    }
    static void freeBank(int bank)
    {
        g_pJobMgr->ReqFreeDataBank(bank, 0);
        g_pJobMgr->Flush();
    }
    static void pause(bool on) { g_CPauseMgr.levels[g_CPauseMgr.depth] = on ? 1 : 0; }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    static const HySpkEnvEntry* lastEntry(int layer)
    {
        HyEnv* env = g_EnvMgr->GetEnv(layer);
        return env->GetEntry(env->GetEntryCount() - 1);
    }
    // Reflection plane n as if started: active and following on the layer
    // with the flags (the manager made on first use).
    void reflect(int n, int layer, uint32_t flags)
    {
        if (reflect_ == nullptr)
            reflect_ = new_ReflectMgr(world_->root);
        reflect_->work[n].active = 1;
        reflect_->work[n].follow = 1;
        reflect_->work[n].layer = layer;
        reflect_->work[n].mask = flags;
    }
    static void expectMatrixNear(const KfMatrixNNGL& a, const KfMatrixNNGL& b, float tol = 1e-4f)
    {
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
    }

    // A type code no figure class uses, for plain records.
    static const int kTypeArticleNone = arttest::kTypeArticle;

    Banks banks_;
    std::unique_ptr<World> world_;
    std::unique_ptr<EvtRig> rig_;
    EvtScript script_;
    CReflectMgr* reflect_ = nullptr;
    CSoundMgr sound_ = {};
    uint64_t savedSeed_ = 0;
    ArticleCreateFunc savedTypes_[ARTICLE_TYPE_NUM] = {};
    EvtCmd2Links savedCmd_{};
    EvtLinks savedEvt_{};
    const PlayerMgrLinks* savedPlayers_ = nullptr;
    GameMgrLinks savedGame_{};
};

}  // namespace charatest
