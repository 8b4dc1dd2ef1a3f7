// Test data and set-up of the stage objects: data banks written with the
// system's chunk-archive writer (a one-quad model of one known colour, a
// two-node walker model whose node 1 travels by a known step per frame under
// its motion, and effect packages made with the effect-data writer), small
// article classes that record what reaches them, and the article manager
// under its own task tree with those classes in the type table.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/stage/article_mgr.h"
#include "game/stage/mount_obj.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/iz_fileserver.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "toolkit/task/ml_task.h"
#include "tests/common/zero_area.h"

namespace arttest {

// Banks of the test data.
const int kModelBank = 10;        // 0: the quad model, 1: the walker model
const int kMotionBank = 11;       // 0: the walker's motion
const int kStageEffectBank = 12;  // a stage effect package (entries 0 and 1)
const int kBaseEffectBank = ARTICLE_BASE_VODOZUVI_BANK;  // entries 0 and 3

const int kQuadModel = 0;
const int kWalkerModel = 1;
const int kWalkMotion = 0;

// The quad: an emissive square of half side kQuadHalf at the model's origin.
const float kQuadHalf = 0.5f;
const NNS_RGBA kQuadColour = {0.0f, 0.0f, 1.0f, 1.0f};

// The walker's motion: node 1 moves (kWalkStepX, 0, kWalkStepZ) a frame over
// frames kWalkStart to kWalkEnd.
const float kWalkStart = 0.0f;
const float kWalkEnd = 30.0f;
const float kWalkStepX = 0.5f;
const float kWalkStepZ = 1.0f;

// Type codes the tests give their own classes (codes whose classes land with
// later work, so nothing else sits there while a test runs).
const int kTypeArticle = 0;
const int kTypeCarrier = 1;

// Object type of the models: an opaque object, drawn in the opaque pass.
const uint32_t kObjectType = 1;

inline std::vector<uint8_t> quadModelChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}}, kObjectType, true, kQuadHalf,
                                         kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

// Node 0 the top (drawing a small quad), node 1 the root at the origin.
inline std::vector<uint8_t> walkerModelChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}, {0, {0, 0, 0}, {0, 0, 0}, one}},
                                         kObjectType, true, kQuadHalf, kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

inline banktest::BankLists modelBank() { return {{quadModelChunk(), walkerModelChunk()}}; }

inline banktest::BankLists motionBank()
{
    using motiontest::Channel;
    return {{motiontest::motionChunk(
        {{NNE_SMOTTYPE_TRANSLATION_X, 1, {{kWalkStart, 0.0f}, {kWalkEnd, kWalkStepX * (kWalkEnd - kWalkStart)}}},
         {NNE_SMOTTYPE_TRANSLATION_Z, 1, {{kWalkStart, 0.0f}, {kWalkEnd, kWalkStepZ * (kWalkEnd - kWalkStart)}}}},
        kWalkStart, kWalkEnd)}};
}

// The bytes of a written effect-data image, as a bank entry.
inline std::vector<uint8_t> imageBytes(const ackw::Image& image)
{
    std::vector<uint8_t> bytes(image.bytes);
    std::memcpy(bytes.data(), image.words.data(), image.bytes);
    return bytes;
}

// An effect package: the effect data and its resource package. Writing the
// effect data needs the scene kit's heap.
inline std::vector<uint8_t> effectData() { return imageBytes(ackw::WriteABDA(ackw::SampleEffect())); }
inline std::vector<uint8_t> effectResources() { return imageBytes(ackw::WriteABRS(ackw::Package{})); }

// Bank 62 as the manager reads it: effect data at 0, resources at 3.
inline banktest::BankLists baseEffectBank()
{
    return {{effectData(), banktest::rawChunk("ZZZZ"), banktest::rawChunk("ZZZZ"), effectResources()}};
}
inline banktest::BankLists stageEffectBank() { return {{effectData(), effectResources()}}; }

// What reached the test articles, in order: "id:message:arg",
// "id:param:kind:first word" and "id:vanish".
struct Log {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    void clear() { lines.clear(); }
};
inline Log& log()
{
    static Log l;
    return l;
}

// An article that records messages, parameters and vanishing, and keeps the
// record it was created from.
class TestArticle : public CArticleBase {
public:
    TestArticle(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleBase(parent, param, slot), record(*param)
    {
    }
    void Message(int msg, int arg) override
    {
        log().add(std::to_string(m_ScriptID) + ":" + std::to_string(msg) + ":" + std::to_string(arg));
        messages++;
    }
    void SetParam(int kind, void* data) override
    {
        const int first = data ? *static_cast<const int*>(data) : 0;
        log().add(std::to_string(m_ScriptID) + ":param:" + std::to_string(kind) + ":" + std::to_string(first));
    }
    void Vanish() override
    {
        log().add(std::to_string(m_ScriptID) + ":vanish");
        CArticleBase::Vanish();
    }
    SArticleCreateParam record;
    int messages = 0;
};

// A carrier whose mount point n is its position raised by n.
class TestCarrier : public CMountObj {
public:
    TestCarrier(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CMountObj(parent, param, slot)
    {
    }
    KfMatrixNNGL GetMountMatrix(int mountNo) override
    {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        const KfVectorNNGL at = KfVectorPoint(m_Position.x, m_Position.y + float(mountNo), m_Position.z);
        KfTranslateMatrix(&m, &m, &at);
        return m;
    }
};

// A creation record of the given id and type, no model, at (x, 0, 0).
inline SArticleCreateParam record(int id, int type = kTypeArticle, float x = 0.0f, int model = -1)
{
    SArticleCreateParam p = {};
    p.id = id;
    p.type = type;
    p.pos[0] = x;
    for (float& s : p.scale)
        s = 1.0f;
    p.param13 = kModelBank;
    p.param14 = model;
    p.param15 = p.param16 = -1;
    p.param17 = -1.0f;
    return p;
}

// The manager under a root task of its own task tree, with the test classes
// in the type table (the previous creators put back afterwards).
struct World {
    struct Root : MlTask {
        explicit Root(MlTaskSystem* s) : MlTask(s) {}
    };
    World()
    {
        saved[0] = ArticleMgr_RegisterType(kTypeArticle, ArticleCreateOf<TestArticle>);
        saved[1] = ArticleMgr_RegisterType(kTypeCarrier, ArticleCreateOf<TestCarrier>);
        root = new Root(&system);
        mgr = new_ArticleMgr(root);
        log().clear();
    }
    ~World()
    {
        delete root;
        ArticleMgr_RegisterType(kTypeArticle, saved[0]);
        ArticleMgr_RegisterType(kTypeCarrier, saved[1]);
        log().clear();
    }
    int create(const SArticleCreateParam& p) { return mgr->CreateArticle(&p); }
    int create(int id, int type = kTypeArticle, float x = 0.0f, int model = -1)
    {
        return create(record(id, type, x, model));
    }
    // The end of a frame: killed articles are deleted.
    void cleanUp() { system.ExecCleanUp(); }
    template <class T = TestArticle>
    T* at(int slot) const
    {
        return dynamic_cast<T*>(mgr->m_Slot[slot]);
    }

    MlTaskSystem system;
    Root* root = nullptr;
    CArticleMgr* mgr = nullptr;
    ArticleCreateFunc saved[2] = {};
};

// The data banks on a heap the caller set up: the file server on a fresh
// folder, the job and data managers, the bank writer and loader.
class Banks {
public:
    void start()
    {
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        started_ = true;
    }
    void finish()
    {
        if (!started_)
            return;
        g_pJobMgr->ReqFreeAllDataBank();
        g_pJobMgr->Flush();
        DataMgr_Finish();
        JobMgr_Finish();
        IzFileServerFinish();
        started_ = false;
    }
    void write(int bank, const banktest::BankLists& lists)
    {
        const std::vector<uint8_t> bytes = banktest::archive(lists);
        writeBytes(bank, bytes);
    }
    // A bank file of bytes made by another writer.
    void writeBytes(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    static void load(int bank)
    {
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
    }

private:
    testenv::TempDir dir_;
    bool started_ = false;
};

// The scene kit's heap (the effect-data writer and the effect packages take
// from it).
class KitHeap {
public:
    explicit KitHeap(unsigned bytes = 8u << 20) : block_(bytes / 4 + 16)
    {
        _spkHeapSystemInit();
        heap_ = std::make_unique<SpkHeap>(block_.data(), bytes, 32);
        _spkHeapSetGlobal(heap_.get());
    }
    ~KitHeap()
    {
        _spkHeapSystemFinish();
        heap_.reset();
    }

private:
    testarea::ZeroArea<uint32_t> block_;
    std::unique_ptr<SpkHeap> heap_;
};

}  // namespace arttest
