// Stage parts with model objects on the headless display: the models the
// breaks swap to (and an entry the bank does not hold), the lit and dark
// parts by the scene's ambient, reflections of the plain parts, the sphere
// part hiding its model after a hit, and the assembly drawing its intact and
// hidden parts with the layer's sort group put back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "tests/game/stage_parts_fixture.h"
// After the fixture: the X headers' macros would clash with its names.
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace sptest;

// Base of the display tests: SetUp writes and loads three model banks, then builds the PartsWorld
// over them. Each test creates its parts through w_ and judges drawing by how many entries an env
// layer gains.
class StagePartsDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // SetUp is a void function, so a fatal failure inside a nested call would only leave that
        // call; the wrapper makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(kPartBank, partBank());
        banks_.write(kBank288, bank288());
        banks_.write(kAsmBank, asmBankOf(asmModels()));
        for (int bank : {kPartBank, kBank288, kAsmBank})
            arttest::Banks::load(bank);
        // Bank 254 is written with 34 chunks, but the four collision meshes at 29 to 32 do not
        // count as objects: 29 models plus the one at data entry 33 give 30, and that last one is
        // object 29. Bank 288 likewise counts 16 without its mesh.
        ASSERT_EQ(CDataManager::GetObject3DNum(kPartBank), 30);
        ASSERT_EQ(CDataManager::GetObject3DNum(kBank288), 16);
        ASSERT_EQ(CDataManager::GetObject3DNum(kAsmBank), asmModels());
        w_ = std::make_unique<PartsWorld>();
    }
    void TearDown() override
    {
        // The world goes first: its destructor kills the articles and puts the replaced globals
        // back, which has to happen before the banks and the display are taken down.
        w_.reset();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // Virtual so that a derived fixture can shorten the assembly bank; SetUp uses the value both
    // to write the bank and to check the loaded count.
    virtual int asmModels() const { return kAsmModels; }
    static banktest::BankLists asmBankOf(int models)
    {
        std::vector<std::vector<uint8_t>> chunks(size_t(models), arttest::quadModelChunk());
        return {chunks};
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    // Entries a draw adds to the layer; the frame is ended afterwards.
    template <class F>
    static int drawn(int layer, F draw)
    {
        // Working with a difference keeps entries that were already in the layer out of the
        // result.
        const int before = entries(layer);
        draw();
        // The count has to be taken before HySystemEndFrame, which closes the frame the entries
        // belong to.
        const int added = entries(layer) - before;
        HySystemEndFrame();
        return added;
    }

    arttest::Banks banks_;
    std::unique_ptr<PartsWorld> w_;
};

TEST_F(StagePartsDisplayTest, BreaksSwapToTheModelsOfTheTableWhenTheBankHoldsThem)
{
    struct Case {
        int variant;
        int bank;
        int msgArg;  // -1: a type-3 hit
        int model;   // the entry shown afterwards
    };
    const Case cases[] = {
        {1, kPartBank, -1, 21}, {2, kPartBank, -1, 23}, {3, kPartBank, -1, 25}, {4, kPartBank, -1, 27},
        {5, kPartBank, 0, 29},  {9, kPartBank, 9, 25},  {10, kPartBank, 10, 27}, {11, kPartBank, 11, 29},
        {19, kBank288, 0, 14},
        {10, kBank288, 10, 0},  // bank 288 holds no entry 27: the model stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant) + " of bank " + std::to_string(c.bank));
        CSTAGEPARTS00* p =
            w_->create<CSTAGEPARTS00>(partRecord(ARTICLE_TYPE_STAGEPARTS00, c.variant, KfVectorPoint(0, 0, 0), 50,
                                                 c.bank, 0));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_Obj, nullptr);
        EXPECT_EQ(p->m_ModelEntry, 0);
        // Kept to tell a real swap from a break that leaves the model object alone.
        const HyObject3D* before = p->m_Obj;
        // Variants 1 to 4 are broken by a collision hit, the others by the break message with the
        // argument of their row.
        if (c.msgArg < 0) {
            HitMsgParam m = {};
            m.kind = HITMSG_BOSS_BG_SPHERE;
            p->ColliHitMsg(&m);
        } else {
            p->Message(STAGEPARTS_MSG_BREAK, c.msgArg);
        }
        EXPECT_TRUE(p->IsBroken());
        EXPECT_EQ(p->m_ModelEntry, c.model);
        ASSERT_NE(p->m_Obj, nullptr);
        // Every part starts at entry 0, so an expected 0 means the swap did not happen and the
        // object must be the same one; any other entry must bring a new object.
        EXPECT_EQ(p->m_Obj != before, c.model != 0);
        // Compares the model inside the draw state rather than the object pointers, so the part
        // need not hold the bank's own object.
        EXPECT_EQ(p->m_Obj->GetDrawState().model, DataMgr_GetObject3D(c.bank, c.model)->GetDrawState().model);
        EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { p->Draw(); }), 1) << "the broken part is drawn";
        // Removes the part before the next row creates its own.
        p->Vanish();
        w_->world.cleanUp();
    }
}

TEST_F(StagePartsDisplayTest, Variants7And8ShowInTheLitAndInTheDarkSceneOnly)
{
    CSTAGEPARTS00* lit = w_->part00(7, KfVectorPoint(0, 0, 0), 0);
    CSTAGEPARTS00* dark = w_->part00(8, KfVectorPoint(0, 0, 0), 1);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(lit->m_ReflectPlane, 1);
    // No light manager: the scene counts as lit.
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { lit->Draw(); }), 1);
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { dark->Draw(); }), 0);

    // Created only now, because the two draws above need the case without a light manager.
    CLightMgr* lights = new CLightMgr(w_->world.root);
    ASSERT_EQ(lights->InitLight(), 1);
    struct Case {
        float r, g, b;
        bool dark;
    };
    // The limit applies to each channel, not to their sum: 0.209 in all three adds up to 0.627 and
    // is still dark, while 0.21 in a single channel is enough to be lit.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, false}, {0.2f, 0.2f, 0.2f, true},  {0.0f, 0.0f, 0.0f, true},
        {0.21f, 0.0f, 0.0f, false}, {0.0f, 0.21f, 0.0f, false}, {0.0f, 0.0f, 0.21f, false},
        {0.209f, 0.209f, 0.209f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
        ASSERT_EQ(lights->SetGlobalAmbient(STAGEPARTS_AMBIENT_SCENE, c.r, c.g, c.b, 0.0f), 1);
        EXPECT_EQ(CSTAGEPARTS00::IsDarkScene(), c.dark ? 1 : 0);
        // The same two parts serve all rows, so the ambient has to be looked up at each draw and
        // not once at creation.
        EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { lit->Draw(); }), c.dark ? 0 : 1);
        EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { dark->Draw(); }), c.dark ? 1 : 0);
    }
    // Another light set's ambient does not count.
    ASSERT_EQ(lights->SetGlobalAmbient(1, 0.0f, 0.0f, 0.0f, 0.0f), 1);
    // The last row left the scene set at 0.209, which is dark, so it is made white again; the 0
    // below then shows that the black set 1 has no say.
    ASSERT_EQ(lights->SetGlobalAmbient(STAGEPARTS_AMBIENT_SCENE, 1.0f, 1.0f, 1.0f, 0.0f), 1);
    EXPECT_EQ(CSTAGEPARTS00::IsDarkScene(), 0);
}

TEST_F(StagePartsDisplayTest, PlainPartsDrawIntoActiveReflectionsAndTheMirrorPartsDoNot)
{
    const int kReflectLayer = 7;
    CReflectMgr* reflect = new CReflectMgr(w_->world.root);
    // The plane is switched on by writing its work entry directly, with a layer other than the
    // parts' own so that both can be counted apart.
    CReflectMgr::REFLECT_WORK& plane = reflect->work[0];
    plane.active = 1;
    plane.follow = 1;
    plane.layer = kReflectLayer;
    struct Case {
        int variant;
        int reflected;
    };
    const Case cases[] = {{1, 1}, {5, 1}, {12, 1}, {6, 0}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        CSTAGEPARTS00* p = w_->part00(c.variant, KfVectorPoint(500, 0, 0), 0);
        ASSERT_NE(p, nullptr);
        // One Draw has to be measured on two layers, which drawn() cannot do: it watches a single
        // layer and ends the frame itself.
        const int mainBefore = entries(ARTICLE_LAYER_NEW), reflectBefore = entries(kReflectLayer);
        p->Draw();
        EXPECT_EQ(entries(kReflectLayer) - reflectBefore, c.reflected);
        // The part's own layer gains exactly one entry whether or not it is reflected.
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - mainBefore, 1);
        HySystemEndFrame();
        p->Vanish();
        w_->world.cleanUp();
    }
}

TEST_F(StagePartsDisplayTest, TheSpherePartNeverShowsItsModelAfterAHit)
{
    CSTAGEPARTS01* p = w_->create<CSTAGEPARTS01>(
        partRecord(ARTICLE_TYPE_STAGEPARTS01, 0, KfVectorPoint(0, 0, -50), 50, kPartBank, 0));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_Obj, nullptr);
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { p->Draw(); }), 1);
    HitMsgParam m = {};
    p->ColliHitMsg(&m);
    // Full frames run between the draws, so the model must also stay hidden through the part's own
    // updates.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { p->Draw(); }), 0);
        w_->fullFrame();
    }
}

TEST_F(StagePartsDisplayTest, TheAssemblyDrawsIntactPartsAndRestoresTheSortGroup)
{
    CSTAGEPARTS02* a = w_->assembly(0);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < a->GetPartCount(); i++)
        ASSERT_NE(a->GetPart(i)->m_Model, nullptr) << i;

    HyEnv* env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    env->_stackAttribute();
    // A marker value on a pushed attribute: Draw may change the sort priority for its parts, but 3
    // must be back afterwards.
    env->GetCurrentAttribute()->m_sortPriority = 3;
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { a->Draw(); }), a->GetPartCount());
    EXPECT_EQ(g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW)->GetCurrentAttribute()->m_sortPriority, 3);

    a->Message(STAGEPARTS02_MSG_BREAK_ALL, 0);
    int shown = 0;
    for (int i = 0; i < a->GetPartCount(); i++) {
        const CSTAGEPARTS02_Parts* p = a->GetPart(i);
        // Counts the parts that still claim to show a model, to be compared with what the draw
        // really adds.
        shown += p->ShowsModel();
        // Any of the four entries 62 to 65 is accepted for this kind, while kinds 1 and 2 have one
        // fixed entry each.
        if (p->m_Kind == 6)
            EXPECT_TRUE(p->m_ModelEntry >= 62 && p->m_ModelEntry <= 65) << p->m_ModelEntry;
        else if (p->m_Kind == 1)
            EXPECT_EQ(p->m_ModelEntry, 7);
        else if (p->m_Kind == 2) {
            EXPECT_EQ(p->m_ModelEntry, 9);
        }
    }
    // Without at least one hidden part the last check would prove nothing about hiding.
    ASSERT_LT(shown, a->GetPartCount());
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { a->Draw(); }), shown) << "hidden parts draw nothing";
}

// Bank 281 with models 0 to 29 only: the parts whose entries lie beyond have
// no model and draw nothing.
class StagePartsShortBankDisplayTest : public StagePartsDisplayTest {
protected:
    // The inherited SetUp picks this up, so entries 30 and above do not exist in the loaded bank.
    int asmModels() const override { return 30; }
};

TEST_F(StagePartsShortBankDisplayTest, PartsWithoutTheirModelEntryDrawNothing)
{
    CSTAGEPARTS02* a = w_->assembly(0);
    ASSERT_NE(a, nullptr);
    int withModel = 0;
    for (int i = 0; i < a->GetPartCount(); i++) {
        const CSTAGEPARTS02_Parts* p = a->GetPart(i);
        // Kinds 0 (38) and 6 (61) name entries the bank does not hold.
        const bool held = p->m_Kind != 0 && p->m_Kind != 6;
        // Checked in both directions: entries 38 and 61 lie beyond 29 and give no model, and all
        // other kinds must have found theirs.
        EXPECT_EQ(p->m_Model != nullptr, held) << i;
        withModel += held;
    }
    EXPECT_EQ(drawn(ARTICLE_LAYER_NEW, [&] { a->Draw(); }), withModel);
    // The first hit of a kind-6 part asks for 62 to 65: still no model.
    CSTAGEPARTS02_Parts* p = a->GetPart(38);
    // Unlike a CSTAGEPARTS00 whose swap fails and which stays at entry 0, this part ends with no
    // model and entry -1.
    p->Hit(1);
    EXPECT_EQ(p->m_Model, nullptr);
    EXPECT_EQ(p->m_ModelEntry, -1);
}

}  // namespace
