/*
 * Checks the bank table and the data manager's loading, look-ups, error lines and releasing. Most
 * tests write a small bank file into the fixture's directory, queue a request with the job manager
 * and run the jobs until the bank is ready or has failed. The results are then read through the
 * DataMgr_ and CDataManager functions and from the captured print output. That output grows
 * through a test, so checks on new lines first note its length. Bank states, reference counts and
 * the record of reported entries live in the manager, which makes the order of loads, reads and
 * frees matter within a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/data_container.h"
#include "game/app/data_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "graphics/hy_light.h"
#include "graphics/hy_model.h"
#include "model/Light/nnlight.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using banktest::rawChunk;

class DataMgrTest : public banktest::BankTest {
protected:
    std::string text() const { return IzPrintCapture::text(); }
    // One step of the job in hand with the file server's frame after it.
    int frame() {
        // The result is 2 while the job has more to do and 1 on the step that finishes it. The
        // file server runs after the step, so a read that the step asks for can be served before
        // the next frame.
        const int r = g_pJobMgr->DoAJob();
        IzFileServerExecute();
        return r;
    }
};

TEST(DataBankTableTest, RowsCarryTheirGroupsShaderTablesNamesAndBufferFlags) {
    int groups[4] = {};
    for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
        const DATABANKTYPE& row = DataBankTypeTable[bank];
        // These two have to be assertions, since the group is used as an index into a four-element
        // array on the next step.
        ASSERT_GE(row.group, 0);
        ASSERT_LE(row.group, 3);
        groups[row.group]++;
        // Bank 159 is the one row with shader table 0, which the check near the end of this test
        // resolves to the LOW table.
        EXPECT_EQ(row.shaderTable, bank == 159 ? 0 : 1) << bank;
        ASSERT_NE(row.name, nullptr);
    }
    EXPECT_EQ(groups[0], 5);
    EXPECT_EQ(groups[1], 6);
    EXPECT_EQ(groups[2], 0);
    // The count above found five rows in group 0, so these are all of them; the six banks below
    // are likewise the whole of group 1.
    for (int bank : {0, 65, 167, 168, 179}) {
        EXPECT_EQ(DataBankTypeTable[bank].group, 0) << bank;
    }
    for (int bank : {7, 62, 63, 64, 112, 357}) {
        EXPECT_EQ(DataBankTypeTable[bank].group, 1) << bank;
    }
    int unbuffered = 0;
    for (const DATABANKTYPE& row : DataBankTypeTable) {
        unbuffered += row.bufferFlag == 0;
    }
    EXPECT_EQ(unbuffered, 7);
    EXPECT_EQ(DataBankTypeTable[360].bufferFlag, 1u);
    EXPECT_EQ(DataBankTypeTable[393].bufferFlag, 0u);
    struct Name {
        int bank;
        const char* name;
    };
    // Most of these rows sit where the name prefix changes, such as 408 and 409, 449 and 450, or
    // 521 and 522. A row added or lost in between would shift them and show up here.
    const Name names[] = {{0, "AAA_COMMONTEX_0system"}, {117, "movie_st01"},    {159, "primitive"},
                          {408, "zzz_stage99_jamma"},    {409, "ENG_gungame05_acr"}, {449, "ENG_ui_lastboss"},
                          {450, "CHN_gungame05_acr"},    {477, "CHN_movie_st01"}, {494, "CHN_ui_lastboss"},
                          {495, "ENG_se_coin"},          {521, "ENG_se_title"},   {522, "CHN_se_coin"},
                          {548, "CHN_se_title"}};
    for (const Name& n : names) {
        EXPECT_STREQ(DataBankTypeTable[n.bank].name, n.name) << n.bank;
    }
    // A bank's file is found by its name, so two rows with one name would read the same file. The
    // loop compares each pair once.
    for (int a = 0; a < DATA_BANK_NUM; a++) {
        for (int b = a + 1; b < DATA_BANK_NUM; b++) {
            ASSERT_STRNE(DataBankTypeTable[a].name, DataBankTypeTable[b].name) << a << " " << b;
        }
    }
    EXPECT_EQ(ShaderFlagTblGet(DataBankTypeTable[159].shaderTable), ShaderFlagTbl_LOW);
    // A number without a shader table gives null rather than a default.
    EXPECT_EQ(ShaderFlagTblGet(3), nullptr);
}

TEST(DataBankTableTest, LanguageFilesFollowTheirRowsAndExceptions) {
    struct Case {
        int bank;
        int language;
        int file;
    };
    // Each row is a bank, a language and the bank whose file is read. Bank 73 goes to 409 in
    // language 1 and 450 in language 2. Bank 10 has no replacement and keeps its own file, as do
    // languages 0 and 3, and an invalid bank comes back unchanged.
    const Case cases[] = {
        {64, 1, 29},   {64, 2, 29},    // commonspr: the English bank for both
        {65, 2, 30},                   // credit likewise
        {117, 1, 117}, {117, 2, 477},  // movie_st01 keeps its own file in English
        {73, 1, 409},  {73, 2, 450},   {206, 1, 521}, {206, 2, 548},
        {10, 1, 10},   {73, 0, 73},    {73, 3, 73},   {-1, 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataBankGetFileBank(c.bank, c.language), c.file) << c.bank << " " << c.language;
    }
    for (const int32_t* row : LangBankFileTable) {
        for (int column = 1; column < 3; column++) {
            // A negative column names no replacement, so only the others have to be valid banks.
            if (row[column] >= 0) {
                EXPECT_TRUE(DataBankIsValid(row[column]));
            }
        }
    }
}

TEST_F(DataMgrTest, TheEntryJobRunsStepByStepAndStopsAFramesBuildingAfter1MiB) {
    // One chunk of 614400 bytes stays below the limit of 1048576, and two make 1228800, so the
    // limit is crossed after the second entry.
    const size_t big = 600 * 1024;
    // The chunks lie in two groups, but the bank numbers its entries straight through, so the HBCL
    // chunk of the second group is entry 3.
    writeBank(10, {{rawChunk("HCCL", big), rawChunk("HCCL", big), rawChunk("HCCL", big)}, {rawChunk("HBCL")}});
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(loadState(10), DATA_BANK_STATE_LOADING);
    EXPECT_NE(text().find("entry : AAB_stage02_0common_vr\n"), std::string::npos);
    int frames = 0;
    // The number of frames spent on reading is not fixed here. The cap of 50 turns a job that gets
    // stuck into a failure instead of an endless loop.
    while (g_pDataMgr->GetStep() < 3 && frames++ < 50) {
        EXPECT_EQ(frame(), 2);
    }
    ASSERT_EQ(g_pDataMgr->GetStep(), 3);
    // This refers to the manager's own record, so the checks below follow the building frame by
    // frame.
    const DATABANKENTRYINFO& info = DataBankEntryInfo[10];
    ASSERT_EQ(info.dataNum, 4u);
    EXPECT_EQ(frame(), 2);
    EXPECT_NE(info.data[1].object, nullptr);
    EXPECT_EQ(info.data[2].object, nullptr) << "two chunks reached 1 MiB";
    // The step stays at 3 as long as entries are left to build.
    EXPECT_EQ(g_pDataMgr->GetStep(), 3);
    EXPECT_EQ(frame(), 2);
    EXPECT_NE(info.data[3].object, nullptr) << "the rest of the bank in the next frame";
    EXPECT_EQ(g_pDataMgr->GetStep(), 4);
    // All entries exist at this point, but the bank does not count as loaded until the job's last
    // step has run.
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 0);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 1);
    // -1 is the step of an idle manager, and no request is left in the job queue.
    EXPECT_EQ(g_pDataMgr->GetStep(), -1);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
}

TEST_F(DataMgrTest, EntriesTakeTheirKindsAndObjectsFromTheChunkTags) {
    std::vector<uint32_t> motion = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    struct Case {
        const char* tag;
        int kind;
    };
    // These tags all end up as a CDataContainer that keeps its chunk, which is why one loop can
    // check them with the same cast.
    const Case containers[] = {{"HCCL", 6},  {"HBCL", 7},  {"ABDA", 10}, {"ABRS", 11}, {"HCSA", 12},
                               {"HCSC", 13}, {"HNFN", 14}, {"HSND", 18}};
    std::vector<std::vector<uint8_t>> chunks;
    for (const Case& c : containers) {
        chunks.push_back(rawChunk(c.tag, 20, uint8_t(c.kind)));
    }
    // An unknown tag in the middle shows that it keeps its place: the motions after it stay at
    // entries 9 and 10.
    chunks.push_back(rawChunk("ZZZZ"));
    chunks.push_back(banktest::izChunk("HMOT", motion));
    chunks.push_back(banktest::izChunk("HMAT", motion));
    writeBank(11, {chunks});
    load(11);
    ASSERT_EQ(DataMgr_IsLoadDataBank(11), 1);
    // Eight containers, the unknown chunk and two motions make eleven entries.
    ASSERT_EQ(CDataManager::GetDataNum(11), 11);
    EXPECT_EQ(CDataManager::GetObject3DNum(11), 0);
    for (size_t i = 0; i < std::size(containers); i++) {
        SCOPED_TRACE(containers[i].tag);
        EXPECT_EQ(DataMgr_GetKind(11, int(i)), containers[i].kind);
        auto* container = static_cast<CDataContainer*>(DataMgr_GetData(11, int(i)));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetTypeTag(), DATA_CONTAINER_TAG);
        EXPECT_TRUE(container->TestStatus(IZ_STATUS_READY));
        EXPECT_EQ(container->GetReadyWord(), 3u);
        EXPECT_EQ(container->GetDestroyDelay(), 1);
        std::vector<uint8_t> expect = chunks[i];
        ASSERT_NE(container->GetChunk(), nullptr);
        // The comparison runs over the whole chunk, header included, against the bytes that went
        // into the file.
        EXPECT_EQ(std::memcmp(container->GetChunk(), expect.data(), expect.size()), 0) << "users read the chunk";
    }
    // An unknown tag leaves an entry of kind 0 with no object, and the bank still loads.
    EXPECT_EQ(DataMgr_GetKind(11, 8), 0);
    EXPECT_EQ(DataMgr_GetData(11, 8), nullptr);
    for (int i : {9, 10}) {
        // HMOT and HMAT are different kinds, 2 and 3, yet both give a HyMotion whose last frame is
        // the 10 of the key list.
        EXPECT_EQ(DataMgr_GetKind(11, i), i == 9 ? 2 : 3);
        auto* m = static_cast<HyMotion*>(DataMgr_GetData(11, i));
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->GetMaxMotionFrame(), 10.0f);
    }
    // Index 11 is the first one past the end, and -1 lies before the start; both read as missing.
    EXPECT_EQ(DataMgr_GetData(11, 11), nullptr);
    EXPECT_EQ(DataMgr_GetKind(11, -1), 0);
}

// A parallel-light motion over frames 0 to 10 (its colour runs to (1, 0.5, 0.25)).
std::vector<uint8_t> lightMotionChunk() {
    using hytest::floatWord;
    hytest::ChunkLayout light;
    light.tag = "NLLI";
    light.words = {NNE_LIGHTTYPE_PARALLEL, 2, 0, floatWord(0), floatWord(0), floatWord(0), floatWord(1),
                   floatWord(1), floatWord(0), floatWord(-1), floatWord(0)};
    // `pointers` lists the words that hold an offset, itself counted in words. Word 1 holds 2, so
    // it points at the word right after it.
    light.pointers = {1};
    hytest::ChunkLayout motion;
    motion.tag = "NLML";
    // From word 15 on come two keys of four words each, a frame and then three colour values:
    // frame 0 with (0, 0, 0) and frame 10 with (1, 0.5, 0.25).
    motion.words = {NNE_MOTIONTYPE_LIGHT | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(10), 1, 5, 0xE00000u,
                    NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, floatWord(0), floatWord(10), floatWord(0),
                    floatWord(10), 2, 0, 15, floatWord(0), floatWord(0), floatWord(0), floatWord(0),
                    floatWord(10), floatWord(1), floatWord(0.5f), floatWord(0.25f)};
    // Word 4 holds 5, where the inner record starts, and word 14 holds 15, where the keys start.
    // Adding or removing a word before those places means changing the offsets and this list too.
    motion.pointers = {4, 14};
    hytest::ChunkImage image = hytest::makeChunkImage({motion, light});
    return banktest::izChunk("HLIT", image.bytes(), image.size);
}

// Each typed look-up gives an entry only when the entry holds its kind: an
// entry of any other kind, an empty one, an index outside the bank and a bank
// not loaded all read as missing. Models need the display: see
// data_mgr_display_test.cpp.
TEST_F(DataMgrTest, TypedLookUpsGiveOnlyEntriesOfTheirKind) {
    const std::vector<uint32_t> motion = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    writeBank(11, {{banktest::izChunk("HMOT", motion), banktest::izChunk("HMAT", motion),
                    camtest::motionImage({10, 0, 1, 5, 30, 0, 0, 0}), lightMotionChunk(), rawChunk("HCSA", 20),
                    rawChunk("HCCL", 20), rawChunk("ZZZZ")}});
    load(11);
    ASSERT_EQ(CDataManager::GetDataNum(11), 7) << text();
    // The order has to match the order of the results in `lookUps`, because the loop compares the
    // result's index with `gives`. NONE is 4, which matches no index.
    enum { MOTION, CAMERA, LIGHT, MODEL, NONE };
    auto lookUps = [](int bank, int i) -> std::vector<void*> {
        return {DataMgr_GetMotion(bank, i), DataMgr_GetCameraMotion(bank, i), DataMgr_GetLightMotion(bank, i),
                DataMgr_GetModel(bank, i)};
    };
    struct Case {
        int entry;
        const char* tag;
        int gives;
    };
    const Case cases[] = {{0, "HMOT", MOTION}, {1, "HMAT", MOTION}, {2, "HCAM", CAMERA}, {3, "HLIT", LIGHT},
                          {4, "HCSA", NONE},   {5, "HCCL", NONE},   {6, "ZZZZ", NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A null object would make the comparisons below pass without proving anything, so entries
        // that should be found are checked first. The others are left out, since the unknown tag
        // has no object.
        if (c.gives != NONE) {
            ASSERT_NE(DataMgr_GetData(11, c.entry), nullptr);
        }
        const std::vector<void*> got = lookUps(11, c.entry);
        for (int g = 0; g < 4; g++) {
            // One look-up has to return the very object the entry holds and the other three have
            // to return null.
            EXPECT_EQ(got[size_t(g)], g == c.gives ? DataMgr_GetData(11, c.entry) : nullptr) << "look-up " << g;
        }
    }
    EXPECT_FLOAT_EQ(DataMgr_GetMotion(11, 1)->GetMaxMotionFrame(), 10.0f);
    EXPECT_TRUE(DataMgr_GetCameraMotion(11, 2)->TestStatus(IZ_STATUS_READY));
    EXPECT_TRUE(DataMgr_GetLightMotion(11, 3)->TestStatus(IZ_STATUS_READY));
    struct Missing {
        int bank;
        int entry;
    };
    // The rows are the first index past seven entries, a negative one, the largest int, a bank not
    // loaded, and the bank numbers on either side of the table. The largest int would catch a
    // range check that adds to the index and overflows.
    const Missing missing[] = {{11, 7}, {11, -1}, {11, 0x7FFFFFFF}, {12, 0}, {-1, 0}, {DATA_BANK_NUM, 0}};
    for (const Missing& m : missing) {
        SCOPED_TRACE(std::to_string(m.bank) + " " + std::to_string(m.entry));
        for (void* p : lookUps(m.bank, m.entry)) {
            EXPECT_EQ(p, nullptr);
        }
    }
    // Entry 0 was found before the free, so null now comes from the bank's release.
    freeBank(11);
    for (void* p : lookUps(11, 0)) {
        EXPECT_EQ(p, nullptr) << "a freed bank";
    }
}

// A read the data cannot serve as asked prints one error line naming the
// bank, the entry and what was asked, once per entry; what the reader
// returns is unchanged (a filler is read as it is), and asking an entry's
// kind prints nothing.
TEST_F(DataMgrTest, ReadsOfFillersOtherKindsAndPastTheEndArePrintedOncePerEntry) {
    const std::vector<uint32_t> motion = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    std::vector<uint8_t> filler = rawChunk("HCSA", 20);
    const uint16_t mark = DATA_CHUNK_FLAG_FILLER;
    // The flag is 16 bits at byte 12 of the chunk's 16-byte header; the payload stays that of an
    // ordinary chunk.
    std::memcpy(filler.data() + 12, &mark, 2);
    // Entry 0 is a motion, 1 a camera motion, 2 a scene, 3 to 5 are fillers and 6 is another
    // container. There are three fillers because an entry is reported once, so each of three
    // readers needs a fresh one.
    writeBank(11, {{banktest::izChunk("HMOT", motion), camtest::motionImage({10, 0, 1, 5, 30, 0, 0, 0}),
                    rawChunk("HCSA", 20), filler, filler, filler, rawChunk("HCSC", 20)}});
    load(11);
    ASSERT_EQ(CDataManager::GetDataNum(11), 7) << text();
    // The rows share one bank and run in order, so a row that prints decides what later rows on
    // that entry print. A line and a result do not exclude each other: the scene row on entry 0 is
    // reported and still gets its object. The object row before it also says entry 0, but that is
    // a model number and does not use up the report of the data entry.
    const struct {
        const char* read;
        int bank;
        int entry;
        const char* line;  // null: none
        bool found;        // the reader returns the entry's object
    } cases[] = {
        {"data", 11, 3, "DataMgr: bank 11 entry 3, any kind asked: the data tree only fills it", true},
        {"texture", 11, 4, "DataMgr: bank 11 entry 4, HTEX asked: the data tree only fills it", false},
        {"camera", 11, 5, "DataMgr: bank 11 entry 5, HCAM asked: the data tree only fills it", false},
        {"motion", 11, 1, "DataMgr: bank 11 entry 1, HMOT asked: it holds HCAM", false},
        {"model", 11, 2, "DataMgr: bank 11 entry 2, HMDL asked: it holds HCSA", false},
        {"camera", 11, 9, "DataMgr: bank 11 entry 9, HCAM asked: past the bank's 7 entries", false},
        {"data", 11, 7, "DataMgr: bank 11 entry 7, any kind asked: past the bank's 7 entries", false},
        {"texture", 11, 6, "DataMgr: bank 11 entry 6, HTEX asked: it holds HCSC", false},
        {"object", 11, 0, "DataMgr: bank 11 entry 0, model asked: past the bank's 0 models", false},
        {"scene", 11, 0, "DataMgr: bank 11 entry 0, HCSA asked: it holds HMOT", true},
        // Once per entry; reads served as asked, a negative index and a bank
        // not loaded print nothing.
        {"data", 11, 3, nullptr, true},
        {"camera", 11, 3, nullptr, false},
        {"motion", 11, 0, nullptr, true},
        {"camera", 11, 1, nullptr, true},
        {"data", 11, 2, nullptr, true},
        {"scene", 11, 2, nullptr, true},
        // The kind is a query, which code also uses to search a bank.
        {"kind", 11, 1, nullptr, true},
        {"kind", 11, 5, nullptr, true},
        {"kind", 11, 8, nullptr, false},
        {"data", 11, -1, nullptr, false},
        {"motion", 12, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.read) + " " + std::to_string(c.bank) + " " + std::to_string(c.entry));
        // Cutting the output at its earlier length leaves just what this row printed.
        const size_t before = text().size();
        const std::string r = c.read;
        // A name that is not listed here falls through to the 3D object look-up, so a new kind of
        // row needs its own branch.
        const bool found = r == "data"     ? DataMgr_GetData(c.bank, c.entry) != nullptr
                           : r == "kind"   ? DataMgr_GetKind(c.bank, c.entry) != 0
                           : r == "camera" ? DataMgr_GetCameraMotion(c.bank, c.entry) != nullptr
                           : r == "motion" ? DataMgr_GetMotion(c.bank, c.entry) != nullptr
                           : r == "model"  ? DataMgr_GetModel(c.bank, c.entry) != nullptr
                           : r == "texture" ? DataMgr_GetTexture(c.bank, c.entry) != nullptr
                           : r == "scene"  ? DataMgr_GetDataAs(c.bank, c.entry, DATA_KIND_HCSA) != nullptr
                                           : DataMgr_GetObject3D(c.bank, c.entry) != nullptr;
        EXPECT_EQ(found, c.found);
        const std::string printed = text().substr(before);
        if (c.line == nullptr) {
            EXPECT_EQ(printed, "");
        } else {
            // Through the error print: its address field opens the line.
            EXPECT_NE(printed.find(std::string("/") + c.line), std::string::npos) << printed;
            // The slash at index 8 means that eight characters of address stand before the
            // message.
            EXPECT_EQ(printed.find('/'), 8u) << printed;
        }
    }
}

// A raw-data read gives the chunk (header included) that a container entry
// keeps, of the kind asked or, reported as any reader's wrong kind, of
// another, so that a loader takes what the chunk holds; an entry not kept as
// raw data, one past the bank's end and a bank not loaded give none.
TEST_F(DataMgrTest, ChunkReadsGiveARawEntrysChunkOfAnyKindAndReportAnotherKind) {
    const std::vector<uint8_t> package = rawChunk("ABDA", 20, 1);
    const std::vector<uint8_t> scene = rawChunk("HCSA", 24, 2);
    // Entry 2 is a motion, which is not kept as raw data, so there is no chunk to give for it.
    writeBank(11, {{package, scene, banktest::izChunk("HMOT", hytest::motionFile({{0, {{0, 0}, {10, 1}}}}))}});
    load(11);
    ASSERT_EQ(CDataManager::GetDataNum(11), 3) << text();
    // Entry 1 appears twice: the first read is reported and returns the chunk, and the second
    // returns the same chunk without a line.
    const struct {
        int bank;
        int entry;
        const std::vector<uint8_t>* chunk;  // null: none given
        const char* line;                   // null: none printed
    } cases[] = {
        {11, 0, &package, nullptr},
        {11, 1, &scene, "DataMgr: bank 11 entry 1, ABDA asked: it holds HCSA"},
        {11, 2, nullptr, "DataMgr: bank 11 entry 2, ABDA asked: it holds HMOT"},
        {11, 3, nullptr, "DataMgr: bank 11 entry 3, ABDA asked: past the bank's 3 entries"},
        {11, 1, &scene, nullptr},
        {12, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bank) + " " + std::to_string(c.entry));
        const size_t before = text().size();
        const IzChunk* got = DataMgr_GetChunkAs(c.bank, c.entry, DATA_KIND_ABDA);
        const std::string printed = text().substr(before);
        if (c.chunk == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            // The reader hands out the container's own chunk, not a copy, so the pointer is good
            // for as long as the bank stays loaded.
            EXPECT_EQ(got, static_cast<CDataContainer*>(DataMgr_GetData(c.bank, c.entry))->GetChunk());
            EXPECT_EQ(std::memcmp(got, c.chunk->data(), c.chunk->size()), 0);
        }
        if (c.line == nullptr) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        }
    }
}

// The data manager remembers every pair it has reported, however many: after
// hundreds of distinct pairs, a read repeated every frame still prints once.
TEST_F(DataMgrTest, EveryPairIsReportedOnceHoweverManyHaveBeenReported) {
    writeBank(11, {{rawChunk("HCSA", 20)}});
    load(11);
    ASSERT_EQ(CDataManager::GetDataNum(11), 1) << text();
    // The bank has one entry, so indexes 1 to 600 all lie past its end and give 600 different
    // pairs without a large file.
    constexpr int kPairs = 600;
    const auto lines = [&] {
        const std::string t = text();
        size_t n = 0;
        // Moving on by one character from each hit finds the next occurrence, so the result is the
        // number of reports printed so far for this bank.
        for (size_t at = t.find("DataMgr: bank 11"); at != std::string::npos; at = t.find("DataMgr: bank 11", at + 1)) {
            n++;
        }
        return n;
    };
    for (int entry = 1; entry <= kPairs; entry++) {
        DataMgr_GetData(11, entry);
    }
    ASSERT_EQ(lines(), size_t(kPairs)) << "one line for each pair";
    for (int frame = 0; frame < 5; frame++) {
        // The first, middle and last pairs are tried: a record of limited size would have dropped
        // either the oldest or the newest of them and would print again.
        for (int entry : {1, kPairs / 2, kPairs}) {
            DataMgr_GetData(11, entry);
        }
    }
    EXPECT_EQ(lines(), size_t(kPairs)) << "reads repeated every frame print nothing more";
    const size_t before = text().size();
    // Entry 0 has not been reported yet. Its line shows that the silence above comes from
    // remembering pairs, not from reports being turned off.
    DataMgr_GetCameraMotion(11, 0);
    EXPECT_NE(text().find("DataMgr: bank 11 entry 0, HCAM asked: it holds HCSA", before), std::string::npos)
        << "a new pair still prints";
}

TEST_F(DataMgrTest, ReferencesCountEveryLoadAndTheLastFreeReleases) {
    writeBank(10, {{rawChunk("HCCL")}});
    // Both requests are queued before any job runs. The first one reads the file and the second
    // one raises the count to 2.
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    g_pJobMgr->Flush();
    EXPECT_EQ(count(text(), "entry : "), 1) << "the second load only counts";
    EXPECT_EQ(refCount(10), 2u);
    // The count goes from 2 to 1 and the data stays. The free line and the release come with the
    // second call, which brings it to 0.
    freeBank(10);
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 1);
    EXPECT_EQ(refCount(10), 1u);
    EXPECT_EQ(count(text(), "free : "), 0);
    freeBank(10);
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 0);
    EXPECT_EQ(DataMgr_GetBankState(10), 0u);
    EXPECT_EQ(count(text(), "free : AAB_stage02_0common_vr\n"), 1);
    EXPECT_EQ(DataMgr_GetData(10, 0), nullptr);

    load(10);
    load(10);
    // The 1 asks for a forced free. Two loads have put the count at 2, yet this one call releases
    // the bank.
    freeBank(10, 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 0) << "a forced free ignores the count";
}

TEST_F(DataMgrTest, LanguageTwoReadsTheChineseFileUnderTheRequestedBank) {
    // The two files differ in their number of entries, 2 against 1, so the entry count tells which
    // one was read.
    writeBank("CHN_movie_st01", {{rawChunk("HCCL"), rawChunk("HBCL")}});
    writeBank("movie_st01", {{rawChunk("HCCL")}});
    DataMgr_SetLanguage(2);
    load(117);
    EXPECT_EQ(DataMgr_IsLoadDataBank(117), 1);
    EXPECT_EQ(CDataManager::GetDataNum(117), 2);
    // Kind 7 is the HBCL chunk, which is in the Chinese file alone.
    EXPECT_EQ(DataMgr_GetKind(117, 1), 7);
    // Bank 477 lends its file and nothing else: the state, the entries and the printed name belong
    // to bank 117.
    EXPECT_EQ(DataMgr_IsLoadDataBank(477), 0);
    EXPECT_NE(text().find("entry : movie_st01\n"), std::string::npos);
    // The bank has to be released before the language changes, because a load of a bank that is
    // already there would just raise its count.
    freeBank(117);

    DataMgr_SetLanguage(1);
    load(117);
    EXPECT_EQ(CDataManager::GetDataNum(117), 1) << "English keeps the bank's own file";
}

TEST_F(DataMgrTest, BanksOutsideTheTableAnswerNothing) {
    // 549 is the first number after the last row, 548; the others lie before the table and far
    // behind it.
    for (int bank : {549, -1, 0x7FFF}) {
        SCOPED_TRACE(bank);
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        EXPECT_EQ(DataMgr_IsLoadDataBank(bank), 0);
        EXPECT_EQ(CDataManager::GetDataNum(bank), 0);
        EXPECT_EQ(CDataManager::GetObject3DNum(bank), 0);
        EXPECT_EQ(DataMgr_GetData(bank, 0), nullptr);
        EXPECT_EQ(DataMgr_GetKind(bank, 0), 0);
        EXPECT_EQ(DataMgr_GetObject3D(bank, 0), nullptr);
        EXPECT_EQ(CDataManager::DuplicateObject3D(bank, 0), nullptr);
        EXPECT_EQ(DataMgr_GetBankState(bank), 0u);
    }
    // The refused requests do not stay in the queue, where they would hold up later jobs.
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
}

TEST_F(DataMgrTest, AGroupFreeReleasesEveryLoadedBankOfTheGroupWhateverItsCount) {
    for (int bank : {7, 10, 11}) {
        writeBank(bank, {{rawChunk("HCCL")}});
    }
    // Bank 10 is loaded twice so that its count of 2 would keep it alive under an ordinary free.
    load(10);
    load(10);
    load(11);
    load(7);
    // Banks 10 and 11 belong to group 3 and bank 7 to group 1, so this request has to leave bank 7
    // loaded.
    g_pJobMgr->ReqFreeAllDataBank(3);
    g_pJobMgr->Flush();
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 0);
    EXPECT_EQ(DataMgr_IsLoadDataBank(11), 0);
    EXPECT_EQ(DataMgr_IsLoadDataBank(7), 1) << "group 1 stays";
    // Without an argument the request covers every group.
    g_pJobMgr->ReqFreeAllDataBank();
    g_pJobMgr->Flush();
    EXPECT_EQ(DataMgr_IsLoadDataBank(7), 0);
}

TEST_F(DataMgrTest, MissingOrMalformedFilesGiveBanksWithoutEntries) {
    // Bank 11 gets 100 bytes that are no archive, bank 12 an archive cut short, and bank 10 no
    // file at all.
    dir_.write("AAB_stage03_0common_vr.bnk", std::string(100, 'x'));
    std::vector<uint8_t> cut = banktest::archive({{rawChunk("HCCL", 64)}});
    // Taking 40 bytes off the end makes the file stop before the contents that it announces.
    cut.resize(cut.size() - 40);
    dir_.write("AAB_stage04_0common_vr.bnk", cut.data(), cut.size());
    for (int bank : {10, 11, 12}) {
        SCOPED_TRACE(bank);
        load(bank);
        // A bad file must not leave the job waiting for data, since the requests behind it would
        // then not get their turn.
        EXPECT_EQ(g_pJobMgr->GetTaken(), 0u) << "the job ends";
        EXPECT_EQ(CDataManager::GetDataNum(bank), 0);
        EXPECT_EQ(DataMgr_GetData(bank, 0), nullptr);
    }
}

}  // namespace
