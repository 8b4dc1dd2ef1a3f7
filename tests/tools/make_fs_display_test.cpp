// The generated banks through the game's data manager on a GL context: each
// bank of the project's manifest loads whole with its entries of the
// manifest's kinds, and a bank with one changed byte in a chunk header gives
// the data manager's error line for that bank while the next bank loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "graphics/hy_object3d.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_utl.h"
#include "tests/common/test_env.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/pedal_display_fixture.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"

namespace {

int kindOf(const std::string& tag) {
    static const char* tags[DATA_KIND_NUM] = {"", "HMDL", "HMOT", "HMAT", "HTEX", "HTSF", "HCCL",
                                              "HBCL", "HCAM", "HLIT", "ABDA", "ABRS", "HCSA", "HCSC",
                                              "HNFN", "HMMT", "HMRT", "HTTB", "HSND", "HDDM", "VMDL"};
    for (int k = 1; k < DATA_KIND_NUM; k++) {
        if (tag == tags[k]) {
            return k;
        }
    }
    return DATA_KIND_NONE;
}

class GeneratedBankTest : public banktest::BankDisplayTestBase {
protected:
    void SetUp() override {
        banktest::BankDisplayTestBase::SetUp();
        std::string text;
        ASSERT_TRUE(makefs::ReadFile(testenv::sourceDir() + "/fs-src/manifest.txt", &text));
        manifest_ = makefs::ParseManifest(text);
        ASSERT_TRUE(manifest_.errors.empty()) << manifest_.errors.front();
    }
    std::vector<uint8_t> bankBytes(int bank) const { return makefs::BuildBank(bank, manifest_.banks.at(bank)); }
    void writeBytes(int bank, const std::vector<uint8_t>& bytes) {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    std::string text() const { return IzPrintCapture::text(); }

    makefs::Manifest manifest_;
};

TEST_F(GeneratedBankTest, EveryBankOfTheManifestLoadsWithItsEntriesOfTheirKinds) {
    for (const auto& [bank, rows] : manifest_.banks) {
        SCOPED_TRACE(DataBankTypeTable[bank].name);
        writeBytes(bank, bankBytes(bank));
        load(bank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1);
        EXPECT_EQ(text().find("couldn't init databank"), std::string::npos) << text();
        int models = 0;
        for (const auto& [entry, row] : rows.entries) {
            SCOPED_TRACE(entry);
            EXPECT_EQ(DataMgr_GetKind(bank, entry), kindOf(row.kind));
            if (row.kind != "HSND") {
                EXPECT_NE(DataMgr_GetData(bank, entry), nullptr);
            }
            models += row.kind == "HMDL";
        }
        EXPECT_EQ(CDataManager::GetObject3DNum(bank), models);
        if (models > 0) {
            EXPECT_NE(DataMgr_GetObject3D(bank, models - 1), nullptr);
        }
        freeBank(bank);
    }
}

TEST_F(GeneratedBankTest, AChangedChunkHeaderByteFailsThatBankAloneAndTheNextLoads) {
    const int ranking = 160;
    const int entry = 0;  // the ranking's camera motion
    ASSERT_EQ(manifest_.banks.at(ranking).entries.at(entry).kind, "HCAM");
    std::vector<uint8_t> bytes = bankBytes(ranking);
    // The chunk's place, found on a resolved copy; the file keeps the bytes
    // as written.
    std::vector<uint8_t> resolved = bytes;
    IzChunk* archive = reinterpret_cast<IzChunk*>(resolved.data());
    ASSERT_EQ(IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(resolved.size())), 1);
    const size_t at = size_t(reinterpret_cast<uint8_t*>(IzIZCA_GetCnk(archive, 0, entry)) - resolved.data());
    ASSERT_EQ(std::memcmp(bytes.data() + at, "HCAM", 4), 0);
    // The stated data size's low byte loses 16: the camera image no longer
    // fits its chunk.
    ASSERT_GE(bytes[at + 4], 16);
    bytes[at + 4] = uint8_t(bytes[at + 4] - 16);
    writeBytes(ranking, bytes);
    load(ranking);
    EXPECT_NE(text().find("couldn't init databank (ranking,0)\n"), std::string::npos) << text();
    EXPECT_EQ(DataMgr_IsLoadDataBank(ranking), 0);
    EXPECT_EQ(DataMgr_GetData(ranking, entry), nullptr);

    const int title = 308;
    writeBytes(title, bankBytes(title));
    load(title);
    EXPECT_EQ(DataMgr_IsLoadDataBank(title), 1);
    EXPECT_EQ(DataMgr_GetKind(title, 2), DATA_KIND_HCSA);
    EXPECT_EQ(text().find("couldn't init databank (title"), std::string::npos);
}

TEST_F(GeneratedBankTest, AMissingBankFileLeavesABankWithoutEntries) {
    load(308);
    EXPECT_EQ(CDataManager::GetDataNum(308), 0);
    EXPECT_EQ(DataMgr_GetData(308, 2), nullptr);
    EXPECT_EQ(DataMgr_GetKind(308, 2), DATA_KIND_NONE);
    writeBytes(111, bankBytes(111));
    load(111);
    EXPECT_EQ(DataMgr_IsLoadDataBank(111), 1);
}

// A generated placeholder figure drawn in render layer 5, seen along -z
// from 30 units away: it shows at its place however the game turns it (the
// flying course turns its scenery a quarter turn about y, which left a
// single upright quad edge-on and the picture black), a level one shows
// from above and a lifted one stands on its node, a level one lies at the
// height its lift gives it, a walk motion carries the figure and the node
// the game reads its place from along z, and depth-tested figures show the
// nearer one whatever their order.
class PlaceholderFigureDisplay : public pedaldisplay::PedalDisplayTest<CMiniGame> {
protected:
    // Builds bank `bank` from manifest rows and loads it.
    void loadRows(int bank, const char* rows) {
        const makefs::Manifest m = makefs::ParseManifest(rows);
        ASSERT_TRUE(m.errors.empty()) << m.errors.front();
        ASSERT_EQ(m.banks.count(bank), 1u);
        ASSERT_NO_FATAL_FAILURE(loadBank(bank, makefs::BuildBank(bank, m.banks.at(bank))));
    }
    void drawAt(HyObject3D* o, float x, const KfRotationNNGL& turn) {
        HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        ASSERT_NE(env, nullptr);
        KfVectorNNGL at, scale;
        at.Set(x, 0.0f, 0.0f);
        scale.Set(1.0f, 1.0f, 1.0f);
        o->Draw(&at, &turn, &scale);
    }
    void look(float fromY, float fromZ) {
        HyCamera* cam = g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_camera;
        cam->SetPosition(0.0f, fromY, fromZ);
        cam->SetTarget(0.0f, 0.0f, 0.0f);
        cam->SetUpVector(0.0f, fromZ == 0.0f ? 0.0f : 1.0f, fromZ == 0.0f ? -1.0f : 0.0f);
    }
    void render() {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // The figure's red (its green and blue vary by entry) at a world point,
    // or nothing there.
    bool red(float x, float y, float z = 0.0f) {
        const auto at = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, x, y, z);
        return pixel(at.first, at.second)[0] > 120;
    }
    bool black(float x, float y, float z = 0.0f) {
        const auto at = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        return c[0] < 40 && c[1] < 40 && c[2] < 40;
    }
};

TEST_F(PlaceholderFigureDisplay, AFigureShowsHoweverItIsTurnedAndALevelOneFromAbove) {
    // Bank 129 (the flying course): a figure of half side 2, a level one and
    // one standing on its node.
    ASSERT_NO_FATAL_FAILURE(loadRows(
        129, "bank 129\n129 0 HMDL nodes=2 size=2\n129 1 HMDL size=2 flat=1\n129 2 HMDL nodes=2 size=2 lift=2\n"));
    HyObject3D* figure = DataMgr_GetObject3D(129, 0);
    HyObject3D* level = DataMgr_GetObject3D(129, 1);
    HyObject3D* standing = DataMgr_GetObject3D(129, 2);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(standing, nullptr);
    struct Case {
        int x, y, z;  // the figure's turn, 16-bit units
    };
    const Case turns[] = {{0, 0, 0}, {0, 0x4000, 0}, {0x4000, 0, 0}, {0, 0xc000, 0}, {0x4000, 0x4000, 0}};
    look(0.0f, 30.0f);
    for (const Case& c : turns) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        KfRotationNNGL turn;
        turn.Set(c.x, c.y, c.z);
        turn.reserved = 0;
        ASSERT_NO_FATAL_FAILURE(drawAt(figure, 0.0f, turn));
        render();
        EXPECT_TRUE(red(0.0f, 1.0f)) << "the figure shows half way up";
        EXPECT_TRUE(black(0.0f, 4.0f)) << "and nothing beyond its half side";
        HySystemEndFrame();
    }
    // The level one from above; seen from the side it is a line.
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    look(30.0f, 0.0f);
    ASSERT_NO_FATAL_FAILURE(drawAt(level, 0.0f, none));
    render();
    EXPECT_TRUE(red(1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(black(3.0f, 0.0f, 3.0f));
    HySystemEndFrame();
    // The standing one reaches from its feet up to twice its half side,
    // turned or not, and nothing shows below its feet.
    look(0.0f, 30.0f);
    for (const int y : {0, 0x4000}) {
        SCOPED_TRACE(y);
        KfRotationNNGL turn;
        turn.Set(0, y, 0);
        turn.reserved = 0;
        ASSERT_NO_FATAL_FAILURE(drawAt(standing, 0.0f, turn));
        render();
        EXPECT_TRUE(red(0.0f, 0.5f));
        EXPECT_TRUE(red(0.0f, 3.5f));
        EXPECT_TRUE(black(0.0f, -1.0f)) << "nothing below its feet";
        EXPECT_TRUE(black(0.0f, 5.0f));
        HySystemEndFrame();
    }
}

TEST_F(PlaceholderFigureDisplay, ALoweredLevelLiesBelowItsOriginAndAWalkCarriesTheFigureAlongZ) {
    // Bank 106 (the last boss's first phase): a figure with a walk node, a
    // level one 20 below its origin, and a walk of 10 over 120 frames.
    ASSERT_NO_FATAL_FAILURE(loadRows(106,
                                     "bank 106\n106 0 HMDL nodes=5 size=2 at4=0,0,0\n"
                                     "106 1 HMDL size=2 flat=1 lift=-20\n106 2 HMOT frames=120 walk=10\n"));
    HyObject3D* figure = DataMgr_GetObject3D(106, 0);
    HyObject3D* level = DataMgr_GetObject3D(106, 1);
    HyMotion* walk = DataMgr_GetMotion(106, 2);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(walk, nullptr);
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    // Seen from 30 above: the level shows at its depth, and not where one
    // without a lift would (its half side 2 is smaller seen 50 away).
    look(30.0f, 0.0f);
    ASSERT_NO_FATAL_FAILURE(drawAt(level, 0.0f, none));
    render();
    EXPECT_TRUE(red(1.5f, -20.0f, 0.0f));
    EXPECT_TRUE(black(1.5f, 0.0f, 0.0f));
    HySystemEndFrame();
    // At the walk's last frame the walk node, and the figure with it, stand
    // 10 x 119 / 120 along z, away from its start; at its first frame at the
    // origin.
    struct Case {
        float frame, z;
    };
    const float last = 10.0f * 119.0f / 120.0f;
    const Case frames[] = {{0.0f, 0.0f}, {119.0f, last}};
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f), unit = KfVectorPoint(1.0f, 1.0f, 1.0f);
    for (const Case& c : frames) {
        SCOPED_TRACE(c.frame);
        figure->SetMotion(walk);
        figure->SetFrameMotion(c.frame);
        KfMatrixNNGL node;
        ASSERT_TRUE(figure->GetNodeConverted(&node, &origin, &none, &unit, 4));
        EXPECT_NEAR(node.m[12], 0.0f, 1e-3f);
        EXPECT_NEAR(node.m[14], c.z, 1e-3f);
        ASSERT_NO_FATAL_FAILURE(drawAt(figure, 0.0f, none));
        render();
        EXPECT_TRUE(red(0.0f, 0.0f, c.z));
        EXPECT_TRUE(black(0.0f, 0.0f, last - c.z));
        HySystemEndFrame();
    }
}

TEST_F(PlaceholderFigureDisplay, DepthTestedFiguresShowTheNearerWhateverTheOrderTheyAreDrawnIn) {
    // Bank 106: a small figure (green 0.2 of full) and a wall of half side
    // 20 (green 0.5), both depth-tested.
    ASSERT_NO_FATAL_FAILURE(loadRows(106, "bank 106\n106 0 HMDL size=2 depth=1\n106 1 HMDL size=20 depth=1\n"));
    HyObject3D* figure = DataMgr_GetObject3D(106, 0);
    HyObject3D* wall = DataMgr_GetObject3D(106, 1);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(wall, nullptr);
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    ASSERT_NE(env, nullptr);
    const KfVectorNNGL near = KfVectorPoint(0.0f, 0.0f, 10.0f), far = KfVectorPoint(0.0f, 0.0f, 0.0f),
                       unit = KfVectorPoint(1.0f, 1.0f, 1.0f);
    look(0.0f, 30.0f);
    for (const bool figureFirst : {true, false}) {
        SCOPED_TRACE(figureFirst);
        if (figureFirst) {
            figure->Draw(&near, &none, &unit);
        }
        wall->Draw(&far, &none, &unit);
        if (!figureFirst) {
            figure->Draw(&near, &none, &unit);
        }
        render();
        const auto at = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, 0.0f, 1.0f, 10.0f);
        EXPECT_LT(pixel(at.first, at.second)[1], 90) << "the figure before the wall";
        const auto beside = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, 8.0f, 0.0f, 0.0f);
        EXPECT_GT(pixel(beside.first, beside.second)[1], 100) << "the wall beside it";
        HySystemEndFrame();
    }
}


TEST_F(PlaceholderFigureDisplay, AGivenColourTakesThePlaceOfRed) {
    // Bank 107 (the last boss's climb): the same figure red and in a given
    // blue, side by side.
    ASSERT_NO_FATAL_FAILURE(
        loadRows(107, "bank 107\n107 0 HMDL size=2\n107 1 HMDL size=2 colour=2030FF\n107 2 HMDL colour=20G0FF\n"));
    EXPECT_EQ(DataMgr_GetObject3D(107, 2), nullptr) << "a colour that does not read makes no figure";
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    look(0.0f, 30.0f);
    ASSERT_NO_FATAL_FAILURE(drawAt(DataMgr_GetObject3D(107, 0), -5.0f, none));
    ASSERT_NO_FATAL_FAILURE(drawAt(DataMgr_GetObject3D(107, 1), 5.0f, none));
    render();
    EXPECT_TRUE(red(-5.0f, 1.0f));
    const auto at = layerdisplay::projectOnCamera(ENV_LAYER_MAIN, 5.0f, 1.0f, 0.0f);
    const layerdisplay::Rgb c = pixel(at.first, at.second);
    EXPECT_NEAR(c[0], 0x20, 8);
    EXPECT_NEAR(c[1], 0x30, 8);
    EXPECT_NEAR(c[2], 0xFF, 8);
    HySystemEndFrame();
}


}  // namespace
