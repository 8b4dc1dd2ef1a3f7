// Loads effect packages whose virtual resources name models and textures of data bank 62, and
// checks the proxies that the package builds for them. A test fills the bank with loadBank, loads
// a package from entries 0 and 1, and compares the proxies' pointers with those of the items the
// data manager returns for the same bank. The fixture owns the package through package_ and
// deletes it before the base teardown. The macro has to stand before the GL headers, because
// glext.h declares its function prototypes only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_model.h"
#include "graphics/hy_texture.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "utility/vuzurara/ack_data_inst.h"

namespace {

// Packs the three parts into decimal digits, so vid(80, 1, 1) is 80000000 + 10000 + 1 = 80010001.
// A key of 10000 or more would run into the kind digit.
int32_t vid(int category, int kind, int key) { return category * 1000000 + kind * 10000 + key; }

// Packages whose virtual resources are models and textures of bank 62, on a
// started graphics system.
class AvpVizovezoDisplayTest : public effbank::EffectBankTestT<banktest::BankDisplayTestBase> {
protected:
    // The package goes first because its proxies hold pointers into the bank's models and
    // textures. Deleting null does nothing, so a test that stopped before loading is fine here
    // too.
    void TearDown() override {
        delete package_;
        package_ = nullptr;
        EffectBankTestT::TearDown();
    }
    // Bank 62: the effect at entries 0 and 1 with the virtual ids, a model at
    // 22, a red texture at 75, and, when `fallback`, a green texture at 72
    // as its last item (so entry 74 is past the bank's count).
    void loadBank(const std::vector<int32_t>& ids, bool fallback) {
        bankbuild::BankBuilder b;
        putEffect(b, 0, 1, effbank::trunksEffect(1), effbank::virtualPackage(ids));
        b.raw(22, effbank::modelItem());
        if (fallback) {
            b.texture(72, 2, 2, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
        } else {
            b.texture(75, 2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
        }
        writeBank(62, b);
        load(62);
        // A fatal failure here only returns from this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(DataMgr_IsLoadDataBank(62), 1);
    }
    static HyTexture* bankTexture(int index) { return static_cast<HyTexture*>(DataMgr_GetData(62, index)); }
    static void expectTextureProxy(SpkEssenceBase* essence, HyTexture* texture) {
        ASSERT_NE(texture, nullptr);
        auto* proxy = static_cast<SpkEssenceTextureDDS*>(essence);
        EXPECT_EQ(std::string(proxy->GetTag(), 4), "TEX ");
        EXPECT_EQ(proxy->texList, texture->GetTextureList());
        // The bank's textures are built 2 by 2, yet the expected size is 64 by 64, so these values
        // don't follow the item's pixels.
        EXPECT_EQ(proxy->width, 64u);
        EXPECT_EQ(proxy->height, 64u);
        EXPECT_EQ(proxy->GetTextureSizeW(0), 64u);
        EXPECT_NE(texture->GetListCurrent(), 0) << "the texture was set up for the proxy";
    }

    CAvpVizovezo* package_ = nullptr;
};

TEST_F(AvpVizovezoDisplayTest, ModelAndTextureProxiesShowTheBankItems) {
    ASSERT_NO_FATAL_FAILURE(loadBank({vid(80, 0, 0), vid(80, 1, 1)}, false));
    package_ = AvpVizovezo_LoadFromBank(62, 0, 1, 1);
    ASSERT_NE(package_, nullptr);
    ASSERT_EQ(package_->GetResourceNum(), 2u);
    EXPECT_EQ(package_->resourceKinds[0], AVP_TAG_MODEL);
    EXPECT_EQ(package_->resourceKinds[1], AVP_TAG_TEXLIST);
    auto* model = static_cast<HyModel*>(DataMgr_GetData(62, 22));
    ASSERT_NE(model, nullptr);
    auto* proxy = static_cast<SpkEssenceModel*>(package_->resources[0]);
    // Without this check the comparison of drawObject below would also pass if both pointers were
    // null.
    ASSERT_NE(model->_getNnObject()->GetObject(), nullptr);
    EXPECT_EQ(proxy->drawObject, model->_getNnObject()->GetObject());
    EXPECT_EQ(proxy->texFileList, model->_getNnObject()->GetTexFileList());
    EXPECT_EQ(proxy->external, 1u) << "the bank's model is not the proxy's";
    expectTextureProxy(package_->resources[1], bankTexture(75));
    // The ids were listed model first, so slot 0 of the data instance holds the model proxy and
    // slot 1 the texture proxy.
    EXPECT_EQ(package_->dataInst->GetResourcePtr(0), package_->resources[0]);
    EXPECT_EQ(package_->dataInst->GetResourcePtr(1), package_->resources[1]);
}

TEST_F(AvpVizovezoDisplayTest, AMissingTextureIsPrintedAndShowsTheFallbackTexture) {
    ASSERT_NO_FATAL_FAILURE(loadBank({vid(80, 1, 0)}, true));
    // The last item is at 72, which makes 73 items, so entry 74 named by the id is out of range
    // and the fallback is needed.
    ASSERT_EQ(CDataManager::GetDataNum(62), 73);
    package_ = AvpVizovezo_LoadFromBank(62, 0, 1, 1);
    ASSERT_NE(package_, nullptr);
    const std::string printed = IzPrintCapture::text();
    EXPECT_NE(printed.find("!\n!\n[CAvpVizovezo::SolveVirtualResource] No Texture (bank:62)(data:74)(resourceID:"
                           "80010000)!\n!\n!"),
              std::string::npos)
        << printed;
    ASSERT_EQ(package_->GetResourceNum(), 1u);
    EXPECT_EQ(package_->resourceKinds[0], AVP_TAG_TEXLIST);
    expectTextureProxy(package_->resources[0], bankTexture(72));
    EXPECT_EQ(package_->dataInst->GetResourcePtr(0), package_->resources[0]);
}

TEST_F(AvpVizovezoDisplayTest, DeletingThePackageLeavesTheBanksModelAndTexturesAlone) {
    ASSERT_NO_FATAL_FAILURE(loadBank({vid(80, 0, 0), vid(80, 1, 1)}, false));
    HyTexture* texture = bankTexture(75);
    ASSERT_NE(texture, nullptr);
    // Both heaps are measured after the bank is loaded and before the package is, so a later
    // difference can come only from the package.
    const SpkHeapStatus kit = effbank::kitHeapStatus();
    const IzHeapStatus engine = effbank::engineHeapStatus();
    package_ = AvpVizovezo_LoadFromBank(62, 0, 1, 1);
    ASSERT_NE(package_, nullptr);
    ASSERT_EQ(package_->GetResourceNum(), 2u);
    // The name is read after the package load, since the texture is set up when its proxy is made.
    const GLuint name = texture->GetTextureList()->entries[0].texname;
    ASSERT_NE(name, 0u);
    NNS_OBJECT* object = static_cast<HyModel*>(DataMgr_GetData(62, 22))->_getNnObject()->GetObject();
    delete package_;
    package_ = nullptr;
    // glIsTexture gives GL_FALSE for a name that has been deleted, so this shows that the GL
    // texture itself outlived the package.
    EXPECT_EQ(glIsTexture(name), GL_TRUE) << "the proxy's release did not delete the bank's texture";
    EXPECT_EQ(texture->GetTextureList()->entries[0].texname, name);
    EXPECT_EQ(static_cast<HyModel*>(DataMgr_GetData(62, 22))->_getNnObject()->GetObject(), object);
    EXPECT_TRUE(effbank::sameStatus(effbank::kitHeapStatus(), kit));
    EXPECT_TRUE(effbank::sameStatus(effbank::engineHeapStatus(), engine));
    // The bank's items serve a new package as before.
    package_ = AvpVizovezo_LoadFromBank(62, 0, 1, 0);
    ASSERT_NE(package_, nullptr);
    expectTextureProxy(package_->resources[1], texture);
}

}  // namespace
