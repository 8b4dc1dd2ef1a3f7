/*
 * Checks what the data manager builds from banks of models and textures, which needs a live GL
 * context. Each test puts chunks together in memory, writes them as bank files, loads them through
 * the fixture and then reads the manager's records, its 3D objects, the printed text or the frame
 * buffer. An object record holds entry numbers for its model and its texture, with -1 for none,
 * and the object's draw state holds the matching pointers. Banks that share textures have to be
 * loaded in order, the common bank before the bank whose table refers to it.
 */
#include <gtest/gtest.h>

// Has to be defined before the GL headers are included, because glext.h declares functions such as
// glGenQueries only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_gl_context.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/model/nnframe_fixture.h"

namespace {

using banktest::rawChunk;

constexpr int kSize = gametest::kGlContextSize;

// A model of one quad of half side `half` drawn by its root node.
std::vector<uint8_t> modelChunk(const char* tag, float half = 0.5f, NNS_RGBA colour = {1, 0, 0, 1}) {
    hytest::ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, 0, true, half, colour));
    return banktest::izChunk(tag, f.build());
}

// One 4 x 4 texture, or a list of `count` of them.
std::vector<uint8_t> textureChunk(const char* tag, uint16_t count = 1) {
    // A single texture is stored as a bare DDS image. A list is a count chunk, a GBIX chunk and
    // then one chunk for each texture, so `count` 1 does not give a list of one.
    if (count == 1) {
        return banktest::izChunk(tag, textest::writeDds(textest::rgbaLayout(4, 4)).bytes);
    }
    std::vector<uint8_t> data = textest::countChunk("DDM ", count);
    textest::append(data, textest::chunk("GBIX", std::vector<uint8_t>(8, 0)));
    for (uint16_t i = 0; i < count; i++) {
        textest::append(data, textest::dsckChunk(textest::writeDds(textest::rgbaLayout(4, 4), i + 1u).bytes));
    }
    return banktest::izChunk(tag, data);
}

// A texture table chunk; it carries its own 16-byte chunk header.
std::vector<uint8_t> tableChunk(const std::vector<uint32_t>& refs) { return textest::tableChunk(refs); }

// The banks over a started graphics system on the program's one GL context.
class BankDisplayTest : public banktest::BankDisplayTestBase {
protected:
    // `j` counts the bank's 3D objects, not its entries, and is not checked here, so a test should
    // compare GetObject3DNum first.
    static const DATABANKOBJECT& record(int bank, int j) { return DataBankEntryInfo[bank].objects[j]; }
    std::string text() const { return IzPrintCapture::text(); }
};

TEST_F(BankDisplayTest, EachModelTakesTheNextUntakenTableTexture) {
    // The entries are 0 a list of two textures, 1 model, 2 table, 3 model, 4 table, 5 model.
    // Models 1 and 3 take tables 2 and 4, and model 5 finds no table left; the list at 0 is not
    // handed to a model.
    writeBank(10, {{textureChunk("HTEX", 2), modelChunk("HMDL"), tableChunk({1}), modelChunk("HMDL"),
                    tableChunk({0}), modelChunk("HMDL")}});
    writeBank(11, {{modelChunk("HMDL"), modelChunk("HMDL")}});
    load(10);
    load(11);
    ASSERT_EQ(DataMgr_IsLoadDataBank(10), 1);
    ASSERT_EQ(CDataManager::GetObject3DNum(10), 3);
    // Each pair is the model's entry and its texture's entry, with -1 for no texture.
    const int expect[3][2] = {{1, 2}, {3, 4}, {5, -1}};
    for (int j = 0; j < 3; j++) {
        SCOPED_TRACE(j);
        EXPECT_EQ(record(10, j).model, expect[j][0]);
        EXPECT_EQ(record(10, j).texture, expect[j][1]);
        HyObject3D* object = DataMgr_GetObject3D(10, j);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetDrawState().model, DataMgr_GetData(10, expect[j][0]));
        EXPECT_EQ(object->GetDrawState().texture,
                  expect[j][1] < 0 ? nullptr : DataMgr_GetData(10, expect[j][1]));
    }
    for (int i : {2, 4}) {
        EXPECT_EQ(DataMgr_GetKind(10, i), 17);
        auto* table = static_cast<HyTexture*>(DataMgr_GetData(10, i));
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->TestStatus(IZ_STATUS_READY));
    }
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // The odd entries are the models; the even ones are textures and have to read as null
        // here.
        EXPECT_EQ(DataMgr_GetModel(10, i), i % 2 == 1 ? DataMgr_GetData(10, i) : nullptr) << "models only";
        EXPECT_EQ(DataMgr_GetMotion(10, i), nullptr) << "no model or texture passes for a motion";
    }
    auto* list = static_cast<HyTexture*>(DataMgr_GetData(10, 0));
    // Table 2 was built from the single reference 1, so its unit 0 has to be the list's unit 1.
    EXPECT_EQ(static_cast<HyTexture*>(DataMgr_GetData(10, 2))->_getTextureUnit(0), list->_getTextureUnit(1))
        << "the table refers to the bank's texture list";
    for (int j = 0; j < 2; j++) {
        EXPECT_EQ(record(11, j).texture, -1);
        ASSERT_NE(DataMgr_GetObject3D(11, j), nullptr);
        EXPECT_EQ(DataMgr_GetObject3D(11, j)->GetDrawState().texture, nullptr) << "no table: no texture";
    }
    // The copy is an object of its own that shares the bank's model, and the test destroys it
    // itself.
    HyObject3D* copy = CDataManager::DuplicateObject3D(10, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, DataMgr_GetObject3D(10, 1));
    EXPECT_EQ(copy->GetDrawState().model, DataMgr_GetObject3D(10, 1)->GetDrawState().model);
    copy->Destroy();
}

TEST_F(BankDisplayTest, VrModelsFollowTheAssignmentTable) {
    // Bank 24 lists entries 0 and 1; bank 15 lists -2 for every model.
    writeBank(24, {{textureChunk("HDDM"), textureChunk("HDDM"), modelChunk("VMDL"), modelChunk("VMDL")}});
    writeBank(15, {{modelChunk("VMDL")}});
    load(24);
    load(15);
    ASSERT_EQ(CDataManager::GetObject3DNum(24), 2);
    // The textures come first in this bank, so object j pairs model entry 2 + j with texture entry
    // j: object 1 is entries 3 and 1.
    for (int j = 0; j < 2; j++) {
        EXPECT_EQ(record(24, j).model, 2 + j);
        EXPECT_EQ(record(24, j).texture, j);
        ASSERT_NE(DataMgr_GetObject3D(24, j), nullptr);
        EXPECT_EQ(DataMgr_GetObject3D(24, j)->GetDrawState().texture, DataMgr_GetData(24, j));
    }
    EXPECT_EQ(DataMgr_GetKind(24, 0), 19);
    EXPECT_EQ(DataMgr_GetKind(24, 2), 20);
    ASSERT_NE(DataMgr_GetData(24, 2), nullptr);
    EXPECT_EQ(DataMgr_GetModel(24, 2), DataMgr_GetData(24, 2)) << "a VR model is a model";
    EXPECT_EQ(DataMgr_GetModel(24, 0), nullptr);
    ASSERT_EQ(DataMgr_IsLoadDataBank(15), 1);
    EXPECT_EQ(CDataManager::GetObject3DNum(15), 1);
    // The bank loads and still counts one object, but with -2 in the assignment table no object is
    // built and both record fields stay at -1.
    EXPECT_EQ(DataMgr_GetObject3D(15, 0), nullptr);
    EXPECT_EQ(record(15, 0).model, -1);
    EXPECT_EQ(record(15, 0).texture, -1);
}

TEST_F(BankDisplayTest, CommonTextureBanksFillAndClearTheirSlot) {
    writeBank(3, {{textureChunk("HTEX", 2)}});
    // This reference resolves to unit 1 of bank 3's list, unlike the plain 1 used above, which
    // stays within its own bank.
    writeBank(10, {{tableChunk({0x01030001})}});
    load(3);
    EXPECT_NE(text().find("CommonTexRead[0201] 3 3\n"), std::string::npos);
    ASSERT_NE(DataBankCommonTextureTbl[3], nullptr);
    EXPECT_EQ(DataBankCommonTextureTbl[3], DataMgr_GetData(3, 0));
    load(10);
    auto* table = static_cast<HyTexture*>(DataMgr_GetData(10, 0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->_getTextureUnit(0), DataBankCommonTextureTbl[3]->_getTextureUnit(1))
        << "a table of any bank reaches the common texture";
    // Frees in the reverse order of loading, so the table goes before the textures it refers to.
    freeBank(10);
    freeBank(3);
    EXPECT_NE(text().find("CommonTexDelete 3 3\n"), std::string::npos);
    EXPECT_EQ(DataBankCommonTextureTbl[3], nullptr);
}

TEST_F(BankDisplayTest, AnEntryThatFailsLeavesTheBankNotLoadedWithItsCount) {
    // Entry 0 is a good texture, so the failure of entry 1 has to release something that was
    // already built.
    writeBank(2, {{textureChunk("HTEX"), rawChunk("HTEX", 64)}});
    std::vector<uint8_t> cut = modelChunk("HMDL");
    cut.resize(cut.size() - 64);
    // The second word of the chunk is its size without the 16-byte header. It is rewritten to
    // match the shortened chunk, so the chunk itself agrees with its length and the model inside
    // is what breaks off early.
    reinterpret_cast<uint32_t*>(cut.data())[1] = uint32_t(cut.size() - 16);
    writeBank(11, {{rawChunk("HCCL"), cut}});
    struct Case {
        int bank;
        const char* message;
    };
    const Case cases[] = {{2, "couldn't init databank (AAA_COMMONTEX_stage02_all,1)\n"},
                          {11, "couldn't init databank (AAB_stage03_0common_vr,1)\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        load(c.bank);
        EXPECT_NE(text().find(c.message), std::string::npos);
        EXPECT_EQ(DataMgr_IsLoadDataBank(c.bank), 0);
        EXPECT_EQ(loadState(c.bank), DATA_BANK_STATE_NOT_LOADED);
        // The failed load still holds its reference, although neither data nor a loaded state
        // remains.
        EXPECT_EQ(refCount(c.bank), 1u);
        EXPECT_EQ(CDataManager::GetDataNum(c.bank), 0);
        EXPECT_EQ(DataBankEntryInfo[c.bank].data, nullptr);
    }
    EXPECT_EQ(DataBankCommonTextureTbl[2], nullptr) << "the released list does not stay a common texture";
}

// Pixels of the whole frame buffer, RGBA.
std::vector<uint8_t> readFrame() {
    // Rows of kSize * 4 bytes meet GL's default pack alignment of 4, so there is no padding
    // between rows. GL reads from the bottom up, which makes pixel 0 the lower left corner.
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(BankDisplayTest, TheWarmUpDrawsEachObjectInsideAOnePixelScissorBox) {
    // A quad of half side 8 covers the whole -1 to 1 view, so it is the scissor box alone that can
    // keep the drawing to one pixel.
    writeBank(10, {{modelChunk("HMDL", 8.0f, {1, 0, 0, 1}), modelChunk("HMDL", 8.0f, {0, 1, 0, 1})}});
    writeBank(70, {{modelChunk("HMDL", 8.0f, {0, 0, 1, 1})}});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_SCISSOR_TEST);
    // An odd box with the test switched off is set beforehand, so that the checks after the load
    // can tell whether the warm-up put both back.
    glScissor(3, 4, 5, 6);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    struct Case {
        int bank;
        GLuint draws;  // two shader profiles per object, each four times for a profile bank
    };
    // Bank 10 has two objects with two profiles each, 2 * 2 = 4 draws; bank 70 has one object
    // drawn four times for each profile, 1 * 2 * 4 = 8.
    const Case cases[] = {{10, 4}, {70, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        GLuint query = 0;
        glGenQueries(1, &query);
        // With one pixel inside the scissor box each draw passes one sample, so the sample count
        // is the number of draws.
        glBeginQuery(GL_SAMPLES_PASSED, query);
        load(c.bank);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        ASSERT_EQ(DataMgr_IsLoadDataBank(c.bank), 1);
        EXPECT_EQ(samples, c.draws) << "one pixel for each draw";

        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 3);
        EXPECT_EQ(box[1], 4);
        EXPECT_EQ(box[2], 5);
        EXPECT_EQ(box[3], 6);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        const std::vector<uint8_t> pixels = readFrame();
        int touched = 0;
        // Starts at 1 to leave out the pixel that the warm-up may touch. Alpha is not looked at,
        // because the clear colour already sets it to 1.
        for (int i = 1; i < kSize * kSize; i++) {
            touched += pixels[size_t(i) * 4] | pixels[size_t(i) * 4 + 1] | pixels[size_t(i) * 4 + 2] ? 1 : 0;
        }
        EXPECT_EQ(touched, 0) << "nothing outside the first pixel";
        EXPECT_GT(pixels[0] + pixels[1] + pixels[2], 0) << "the first pixel was drawn";
    }
}

}  // namespace
