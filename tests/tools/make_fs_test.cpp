// The data tree's manifest, the look-up check against the game's sources and
// the tree writer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/sfd_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/players/bg_colli_sub.h"
#include "game/players/collision/colli_file.h"
#include "game/stage/branch00.h"
#include "spangle/cellsprite/cs_player.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_utl.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/photo.h"
#include "utility/vuzurara/ack_data_format.h"
#include "utility/vuzurara/ack_data_inst.h"

namespace {

std::string manifestPath() { return testenv::sourceDir() + "/fs-src/manifest.txt"; }

makefs::Manifest projectManifest() {
    std::string text;
    EXPECT_TRUE(makefs::ReadFile(manifestPath(), &text)) << manifestPath();
    return makefs::ParseManifest(text);
}

TEST(FsManifest, ParsesRowsAndReportsEachBadLine) {
    const makefs::Manifest m = makefs::ParseManifest(
        "# comment\n"
        "bank 111\n"
        "111 6 HCSA frames=180,60 banks=2  # trailing comment\n"
        "111 16 HCSC\n"
        "movie title.sfd frames=90\n");
    EXPECT_TRUE(m.errors.empty());
    ASSERT_EQ(m.banks.count(111), 1u);
    const makefs::EntryRow& scene = m.banks.at(111).entries.at(6);
    EXPECT_EQ(scene.kind, "HCSA");
    EXPECT_EQ(scene.props.at("frames"), "180,60");
    EXPECT_EQ(scene.props.at("banks"), "2");
    EXPECT_EQ(m.banks.at(111).entries.at(16).kind, "HCSC");
    ASSERT_EQ(m.movies.size(), 1u);
    EXPECT_EQ(m.movies[0].frames, 90);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"bank\n", "line 1: bank row wants one bank number"},
        {"5 0 HTEX\n", "line 1: entry of bank 5 before its bank row"},
        {"bank 5\n5 0 HXXX\n", "line 2: unknown kind HXXX"},
        {"bank 5\n5 0 HTEX\n5 0 HCSC\n", "line 3: entry 0 of bank 5 given twice"},
        {"bank 5\n5 0 HTEX w\n", "line 2: property without '=': w"},
        {"bank 5\n5 -1 HTEX\n", "line 2: bank or entry out of range"},
        {"movie a.sfd\n", "line 1: movie row wants a file and frames=<n>"},
        {"hello\n", "line 1: not a bank, entry, movie, archive or sound-list row"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        const makefs::Manifest e = makefs::ParseManifest(c.text);
        ASSERT_EQ(e.errors.size(), 1u);
        EXPECT_EQ(e.errors[0], c.error);
    }
}

TEST(FsManifest, TheProjectManifestParsesAndNamesOnlyTableBanks) {
    const makefs::Manifest m = projectManifest();
    EXPECT_TRUE(m.errors.empty()) << m.errors.front();
    for (const auto& [bank, rows] : m.banks) {
        EXPECT_TRUE(DataBankIsValid(bank)) << bank;
    }
    // The banks loaded at power-on are all there.
    int resident = 0;
    for (int b = 0; b < DATA_BANK_NUM; b++) {
        if (DataBankTypeTable[b].group <= DATA_BANK_GROUP_RESIDENT2) {
            resident++;
            EXPECT_EQ(m.banks.count(b), 1u) << "resident bank " << b << " " << DataBankTypeTable[b].name;
        }
    }
    EXPECT_EQ(resident, 11);
}

// Every look-up of the game, the cabinet's services and the test mode that
// the scan resolves is in the manifest with a kind its reader accepts:
// scenes, crops, textures, models, motions, camera motions, effect
// packages, collision data, text, sound cues (a cue of its pack's row) and
// movies. The few it reports that the game never makes, or that the tree
// cannot hold, are allowed by the check's own list (makefs::KnownLookups),
// each with its reason, and none of that list is stale; every look-up it cannot
// resolve is named (make_fs --check lists them) with where its value comes
// from.
TEST(FsManifest, EveryLookUpOfTheGameIsInTheManifest) {
    const makefs::Manifest m = projectManifest();
    const makefs::ScanResult scan = makefs::ScanTree(testenv::sourceDir(), makefs::kDataReaderFolders);
    // The scan sees every kind of look-up (a scan that finds nothing would
    // pass the check vacuously), among them these screens' own.
    std::set<std::string> kinds;
    std::set<std::string> seen;
    for (const makefs::Lookup& l : scan.lookups) {
        kinds.insert(l.kinds.begin(), l.kinds.end());
        for (const std::string& k : l.kinds) {
            seen.insert(std::to_string(l.bank) + ":" + std::to_string(l.entry) + ":" + k);
        }
    }
    // (The characters' collision data is loaded by the event scripts alone.)
    for (const char* kind : {"HCSA", "HCSC", "HTEX", "object", "HMOT", "HCAM", "ABDA", "ABRS", "HBCL", "HNFN", "cue",
                             "movie"}) {
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    }
    for (const char* item : {"111:6:HCSA", "112:199:HCSC", "241:2:ABDA", "64:4:HCSA", "107:24:HMOT", "109:40:HCAM",
                             "62:13:HCAM", "113:18:object", "24:34019:cue", "-1:89:movie", "-1:87:movie"}) {
        EXPECT_EQ(seen.count(item), 1u) << item;
    }
    EXPECT_GT(scan.lookups.size(), 1500u);
    // Reported look-ups the game does not make, or that the tree cannot
    // hold, are allowed by the check's own list, each with its reason.
    const makefs::LookupVerdict verdict =
        makefs::JudgeLookups(makefs::CheckLookups(m, scan.lookups), makefs::KnownLookups());
    for (const std::string& p : verdict.problems) {
        ADD_FAILURE() << p;
    }
    for (const std::string& s : verdict.stale) {
        ADD_FAILURE() << s;
    }
    for (const makefs::KnownLookup& k : makefs::KnownLookups()) {
        EXPECT_GT(std::strlen(k.reason), 10u) << k.file << " " << k.lookup;
    }
    for (const makefs::CallSite& s : scan.unresolvedSites) {
        EXPECT_FALSE(s.reason.empty()) << s.file << ":" << s.line << " " << s.call;
        EXPECT_FALSE(s.asked.empty()) << s.file << ":" << s.line << " " << s.call;
    }
}

// The banks a credit play asks for through tables rather than constant
// look-ups: stage 1's banks and movies, and for the stage-1 boss, every built
// gun and pedal game and the last boss, their banks, sound packs and introduction
// banks; the introductions' sprites are where the introduction code looks.
TEST(FsManifest, ACreditPlaysTableBanksAndMoviesAreInTheManifest) {
    const makefs::Manifest m = projectManifest();
    std::set<int> banks = {g_StageBankTbl[0], g_MovieBankTbl[0]};
    for (const GameBankListEntry& e : g_Stage1BankList) {
        banks.insert(e.bank);
    }
    for (int game : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                     28, 29}) {
        for (const MINIGAME_BANK_LIST* list : {&s_BankListTbl_All[game], &s_SEBankListTbl_All[game]}) {
            ASSERT_GT(list->num, 0) << "game " << game;
            banks.insert(list->banks, list->banks + list->num);
        }
        for (int b : {g_MiniGameTblInit[game].previewBank, g_MiniGameTblInit[game].ruleBank}) {
            if (b >= 0) {
                banks.insert(b);
            }
        }
    }
    for (int b : banks) {
        EXPECT_EQ(m.banks.count(b), 1u) << "bank " << b << " " << DataBankTypeTable[b].name;
    }
    // Sound packs keep their pack in the first chunk.
    for (int game : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29}) {
        const int pack = s_SEBankListTbl_All[game].banks[0];
        const auto bank = m.banks.find(pack);
        ASSERT_NE(bank, m.banks.end());
        ASSERT_EQ(bank->second.entries.count(0), 1u) << "pack bank " << pack;
        EXPECT_EQ(bank->second.entries.at(0).kind, "HSND") << "pack bank " << pack;
    }
    // The common introduction layout: demo scene 0 over crops 2 and texture
    // 4, rule scene 1 (one animation bank per player mode) over 3 and 5.
    const auto kindOf = [&](int bank, int entry) -> std::string {
        const auto b = m.banks.find(bank);
        if (b == m.banks.end() || !b->second.entries.count(entry)) {
            return "none";
        }
        return b->second.entries.at(entry).kind;
    };
    for (int game : {1, 2, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16, 17, 18, 19, 20, 22, 25}) {
        const int rule = g_MiniGameTblInit[game].ruleBank;
        SCOPED_TRACE(rule);
        EXPECT_EQ(kindOf(rule, 0), "HCSA");
        EXPECT_EQ(kindOf(rule, 1), "HCSA");
        EXPECT_EQ(m.banks.at(rule).entries.at(1).props.count("banks") ? m.banks.at(rule).entries.at(1).props.at("banks")
                                                                     : "",
                  "3");
        EXPECT_EQ(kindOf(rule, 2), "HCSC");
        EXPECT_EQ(kindOf(rule, 3), "HCSC");
        EXPECT_EQ(kindOf(rule, 4), "HTEX");
        EXPECT_EQ(kindOf(rule, 5), "HTEX");
    }
    // Stage 1's movie and its boss's, the stage-2 and stage-3 bosses' and the ending's.
    for (int movie : {79, 80, 82, 84, 87, 88}) {
        EXPECT_TRUE(std::any_of(m.movies.begin(), m.movies.end(),
                                [&](const makefs::MovieRow& r) { return r.file == SfdNameTbl[movie]; }))
            << SfdNameTbl[movie];
    }
}

// A source that reads an entry the manifest lacks, or reads an entry as a
// kind the manifest does not give it, fails the check.
TEST(FsManifest, TheCheckFailsOnALookUpTheManifestLacks) {
    const makefs::Manifest m = makefs::ParseManifest(
        "bank 111\n111 4 HNFN\n111 6 HCSA\n111 16 HCSC\n111 22 HTEX\n111 23 HTSF\n"
        "bank 160\n160 0 HCAM\n160 1 HMOT\n160 2 HMAT\n"
        "bank 159\n159 0 HMDL\n"
        "bank 162\n162 2 HBCL\nbank 167\n167 0 HSND cues=0,25001\nbank 168\n168 0 HSND\n"
        "movie title_bg.sfd frames=90\n");
    ASSERT_TRUE(m.errors.empty());
    const std::string header = "enum : int { EXTRA_BANK = 111, EXTRA_SCENE = 7, MOVIE_END = 87 };\n";
    const struct {
        const char* source;
        const char* problem;  // null: no problem
    } cases[] = {
        {"void f() { CsNewScene(EXTRA_BANK, 6); }", nullptr},
        {"void f() { CsNewScene(EXTRA_BANK, EXTRA_SCENE); }", "fixture.cpp:2 CsNewScene(111, 7): entry not in the manifest"},
        {"void f() { CsNewCrops(111, 6, 22); }", "fixture.cpp:2 CsNewCrops(111, 6): the manifest gives kind HCSA"},
        {"void f() { CsNewCrops(111, 16, -1); }", nullptr},
        {"void f() { Screen_BuildSprite(a, b, c, d, 111, 6, 16, 22, 0); }", nullptr},
        {"void f() { DataMgr_GetData(42, 0); }", "fixture.cpp:2 DataMgr_GetData(42, 0): bank not in the manifest"},
        {"void f() { g_pJobMgr->ReqEntryDataBank(42, 0, 0); }",
         "fixture.cpp:2 ReqEntryDataBank(42, -1): bank not in the manifest"},
        {"void f() { if (DataMgr_GetKind(160, 0) == DATA_KIND_HCAM) DataMgr_GetData(160, 0); }", nullptr},
        {"void f() { if (DataMgr_GetKind(111, 6) != DATA_KIND_HCAM) return; }",
         "fixture.cpp:2 DataMgr_GetKind(111, 6): the manifest gives kind HCSA"},
        {"void f() { DataMgr_GetObject3D(159, 1); }", "fixture.cpp:2 DataMgr_GetObject3D(159, 1): the bank has 1 models"},
        {"void f() { DataMgr_GetObject3D(159, 0); }", nullptr},
        // Typed look-ups name the kinds they accept.
        {"void f() { DataMgr_GetCameraMotion(160, 0); }", nullptr},
        {"void f() { DataMgr_GetModel(159, 0); }", nullptr},
        {"void f() { DataMgr_GetMotion(160, 0); }", "fixture.cpp:2 DataMgr_GetMotion(160, 0): the manifest gives kind HCAM"},
        {"void f() { DataMgr_GetLightMotion(159, 0); }",
         "fixture.cpp:2 DataMgr_GetLightMotion(159, 0): the manifest gives kind HMDL"},
        {"void f() { DataMgr_GetModel(111, 22); }", "fixture.cpp:2 DataMgr_GetModel(111, 22): the manifest gives kind HTEX"},
        {"void f() { DataMgr_GetMotion(160, 2); }", nullptr},
        {"void f() { DataMgr_GetNodeMotion(160, 1); }", nullptr},
        {"void f() { DataMgr_GetNodeMotion(160, 2); }",
         "fixture.cpp:2 DataMgr_GetNodeMotion(160, 2): the manifest gives kind HMAT"},
        {"void f() { DataMgr_GetNodeMotion(160, 3); }", "fixture.cpp:2 DataMgr_GetNodeMotion(160, 3): entry not in the manifest"},
        {"void f() { DataMgr_GetChunkAs(42, 0, DATA_KIND_ABDA); }",
         "fixture.cpp:2 DataMgr_GetChunkAs(42, 0): bank not in the manifest"},
        // Look-ups that name their kind: the entry must be of it (a named
        // HTEX takes every texture kind but in DataMgr_GetDataOfKind), also
        // where a helper passes the kind on; where the kind is not constant
        // the entry must still be there.
        {"void f() { DataMgr_GetChunkAs(160, 0, DATA_KIND_ABDA); }",
         "fixture.cpp:2 DataMgr_GetChunkAs(160, 0): the manifest gives kind HCAM"},
        {"void f() { DataMgr_GetDataAs(111, 22, DATA_KIND_HCSA); }",
         "fixture.cpp:2 DataMgr_GetDataAs(111, 22): the manifest gives kind HTEX"},
        {"void f() { DataMgr_GetDataOfKind(160, 1, DATA_KIND_HMOT); }", nullptr},
        {"void f() { DataMgr_GetDataAs(111, 23, DATA_KIND_HTEX); }", nullptr},
        {"void f() { DataMgr_GetDataOfKind(111, 23, DATA_KIND_HTEX); }",
         "fixture.cpp:2 DataMgr_GetDataOfKind(111, 23): the manifest gives kind HTSF"},
        {"void f() { DataMgr_GetDataAs(160, 0, DATA_KIND_NONE); }", nullptr},
        {"void* item(int e, int kind) { return DataMgr_GetDataOfKind(160, e, kind); }\n"
         "void f() { item(1, DATA_KIND_HCAM); }",
         "fixture.cpp:3 item(160, 1): the manifest gives kind HMOT"},
        {"void f() { DataMgr_GetDataAs(111, 7, pick()); }",
         "fixture.cpp:2 DataMgr_GetDataAs(111, 7): entry not in the manifest"},
        {"HyMotion* DataMgr_GetMotion(int bank, int index);", nullptr},
        // Collision data, text and sound cues by their readers.
        {"void f() { g->CreateBgCollision(160, 0, &pos, 0, 0); }",
         "fixture.cpp:2 CreateBgCollision(160, 0): the manifest gives kind HCAM"},
        {"void f() { g->CreateBgCollisionMulti(162, 2, &pos, 0, 0); }", nullptr},
        {"void f() { CCollisionFileManage::Create(162, 2, 7); }",
         "fixture.cpp:2 CCollisionFileManage::Create(162, 2): the manifest gives kind HBCL"},
        {"void f() { STMgr_Setup(111, 4); }", nullptr},
        {"void f() { STMgr_Setup(111, 6); }", "fixture.cpp:2 STMgr_Setup(111, 6): the manifest gives kind HCSA"},
        {"void f() { SoundMgr_SePlay(SoundMgrSeId(0, 25001), 1.0f); }", nullptr},
        {"void f() { SoundMgr_SePlay(SoundMgrSeId(0, 25003), 1.0f); }",
         "fixture.cpp:2 SoundMgrSeId(0, 25003): cue not in its pack's row"},
        {"void f() { SoundMgr_SePlay(SoundMgrSeId(1, 0), 1.0f); }", nullptr},
        {"void f() { SoundMgr_SePlay(SoundMgrSeId(1, 2), 1.0f); }", "fixture.cpp:2 SoundMgrSeId(1, 2): cue not in its pack's row"},
        {"void f() { SoundMgr_SePlay(SoundMgrSeId(2, 0), 1.0f); }",
         "fixture.cpp:2 SoundMgrSeId(2, 0): no sound pack 2 in the manifest"},
        // Movies by number through the movie manager or the game's link.
        {"void f() { pSfdMgr->Load(0, 89, 0, SFD_TYPE_FULL); }", nullptr},
        {"void f() { gamelink::movieLoad(MOVIE_END); }",
         "fixture.cpp:2 movieLoad(movie 87): ending_demo01.sfd not in the manifest"},
        {"void f() { pSfdMgr->LoadNext(1, 94); }", "fixture.cpp:2 pSfdMgr->LoadNext(movie 94): no such movie"},
        {"void f() { pSfdMgr->Load(0, first + 2 * stage, 0, SFD_TYPE_FULL); }", nullptr},
        {"void movieLoad(int movie);", nullptr},
        // Parameters, comments and strings are not look-ups.
        {"void* DataMgr_GetData(int bank, int index);", nullptr},
        {"// CsNewScene(EXTRA_BANK, EXTRA_SCENE);", nullptr},
        {"const char* s = \"CsNewScene(111, 99)\";", nullptr},
    };
    // The kinds' names as the data manager's header gives them.
    const std::map<std::string, std::set<long>> kinds = {
        {"DATA_KIND_NONE", {DATA_KIND_NONE}}, {"DATA_KIND_HMOT", {DATA_KIND_HMOT}}, {"DATA_KIND_HTEX", {DATA_KIND_HTEX}},
        {"DATA_KIND_HCAM", {DATA_KIND_HCAM}}, {"DATA_KIND_ABDA", {DATA_KIND_ABDA}}, {"DATA_KIND_HCSA", {DATA_KIND_HCSA}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const makefs::ScanResult scan = makefs::ScanSource("fixture.cpp", header + c.source + "\n", kinds);
        const std::vector<std::string> problems = makefs::CheckLookups(m, scan.lookups);
        if (c.problem) {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0], c.problem);
        } else {
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
    }
}

// The known lines allow the reports they name (with their reasons) and
// nothing else; a known line no report matches is stale and fails the check,
// so it cannot hide the look-up when it comes back.
TEST(FsManifest, KnownLookUpsAllowOnlyTheirOwnReportsAndStaleOnesFail) {
    const std::vector<makefs::KnownLookup> known = {
        {"game/a.cpp", "CsNewScene(111, 6): entry not in the manifest", "never made"},
        {"game/b.cpp", "dataOfKind(244, 1): bank not in the manifest", "no writer"},
    };
    const std::string allowedA = "game/a.cpp:10 CsNewScene(111, 6): entry not in the manifest";
    const std::string allowedB = "game/b.cpp:3 dataOfKind(244, 1): bank not in the manifest";
    const struct {
        const char* what;
        std::vector<std::string> reports;
        size_t problems, allowed, stale;
    } cases[] = {
        {"every report known", {allowedA, allowedB}, 0, 2, 0},
        {"a report of another look-up", {allowedA, allowedB, "game/a.cpp:11 CsNewScene(111, 7): entry not in the manifest"},
         1, 2, 0},
        {"the known look-up in another file", {allowedA, allowedB, "game/c.cpp:10 CsNewScene(111, 6): entry not in the manifest"},
         1, 2, 0},
        {"the same look-up found of another kind",
         {allowedA, allowedB, "game/a.cpp:12 CsNewScene(111, 6): the manifest gives kind HCAM"}, 1, 2, 0},
        {"a known line no longer reported", {allowedA}, 0, 1, 1},
        {"nothing reported", {}, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const makefs::LookupVerdict v = makefs::JudgeLookups(c.reports, known);
        EXPECT_EQ(v.problems.size(), c.problems) << c.what;
        EXPECT_EQ(v.allowed.size(), c.allowed) << c.what;
        EXPECT_EQ(v.stale.size(), c.stale) << c.what;
        EXPECT_EQ(v.passed(), c.problems == 0 && c.stale == 0) << c.what;
    }
    const makefs::LookupVerdict one = makefs::JudgeLookups({allowedB}, known);
    ASSERT_EQ(one.allowed.size(), 1u);
    EXPECT_EQ(one.allowed[0], allowedB + " (allowed: no writer)");
    ASSERT_EQ(one.stale.size(), 1u);
    EXPECT_EQ(one.stale[0].rfind("game/a.cpp CsNewScene(111, 6)", 0), 0u) << one.stale[0];
}

// The command's status: 0 on the landed manifest, 1 when an entry the game
// reads is missing or of another kind than its reader accepts or names.
TEST(FsManifest, TheCheckCommandPassesTheLandedManifestAndFailsOneWithoutAnEntryItReads) {
    std::string text;
    ASSERT_TRUE(makefs::ReadFile(manifestPath(), &text));
    // 111 6, a scene that the game reads by constants; 62 2, the players'
    // effect data, which the player manager reads naming its kind.
    const auto edited = [&](const std::string& row, const std::string& by, bool wholeLine) {
        std::string t = text;
        const size_t at = t.find("\n" + row);
        EXPECT_NE(at, std::string::npos) << row;
        if (at != std::string::npos) {
            t.replace(at + 1, wholeLine ? t.find('\n', at + 1) - at - 1 : row.size(), by);
        }
        return t;
    };
    const std::string removed = edited("111 6 HCSA", "", true);
    const std::string otherKind = edited("111 6 HCSA", "111 6 HCAM", false);
    const std::string otherNamedKind = edited("62 2 ABDA", "62 2 HCAM", false);
    testenv::TempDir dir;
    dir.write("removed.txt", removed.data(), removed.size());
    dir.write("other-kind.txt", otherKind.data(), otherKind.size());
    dir.write("other-named-kind.txt", otherNamedKind.data(), otherNamedKind.size());
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    prefix.erase(prefix.find_last_not_of(" \n") + 1);
    const struct {
        std::string manifest;
        int status;
        const char* line;  // a line the output holds
    } cases[] = {
        {manifestPath(), 0, "0 known lines stale"},
        {dir.file("removed.txt"), 1, "(111, 6): entry not in the manifest"},
        {dir.file("other-kind.txt"), 1, "(111, 6): the manifest gives kind HCAM"},
        {dir.file("other-named-kind.txt"), 1,
         "game/players/player_mgr.cpp:271 DataMgr_GetChunkAs(62, 2): the manifest gives kind HCAM"},
    };
    for (const auto& c : cases) {
        const std::string out = dir.file("out.txt");
        const std::string command = prefix + " '" + ARCADE_MAKE_FS_BIN + "' --check '" + c.manifest + "' '" +
                                    testenv::sourceDir() + "' >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        std::string printed;
        testenv::readFile(out, &printed);
        const std::string tail = printed.size() > 3000 ? printed.substr(printed.size() - 3000) : printed;
        ASSERT_TRUE(WIFEXITED(status)) << c.manifest;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.manifest << "\n" << tail;
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.manifest << "\n" << tail;
    }
}

TEST(FsManifest, ConstantsResolveFromTheFileBeforeOtherFiles) {
    // The file's own value wins over another file's value of the same name.
    const makefs::ScanResult scan = makefs::ScanSource(
        "a.cpp", "enum { MY_BANK = 111 };\nvoid f() { CsNewScene(MY_BANK, kEntry); }\n",
        {{"MY_BANK", {112}}, {"kEntry", {4}}});
    ASSERT_EQ(scan.lookups.size(), 1u);
    EXPECT_EQ(scan.lookups[0].bank, 111);
    EXPECT_EQ(scan.lookups[0].entry, 4);
    // A short name for another constant takes its value; the pedal games'
    // fetches are look-ups too.
    const makefs::ScanResult alias = makefs::ScanSource(
        "b.cpp", "constexpr int B = MY_BANK;\nvoid f() { PedalDuplicateObject3D(B, 3); DataMgr_GetMotion(B, kEntry); }\n",
        {{"MY_BANK", {125}}, {"kEntry", {7}}});
    ASSERT_EQ(alias.lookups.size(), 2u);
    EXPECT_EQ(alias.lookups[0].bank, 125);
    EXPECT_EQ(alias.lookups[0].entry, 3);
    EXPECT_EQ(alias.lookups[0].kinds, std::set<std::string>{"object"});
    EXPECT_EQ(alias.lookups[1].bank, 125);
    EXPECT_EQ(alias.lookups[1].entry, 7);
    // A name with two values elsewhere is not guessed.
    const makefs::ScanResult ambiguous =
        makefs::ScanSource("a.cpp", "void f() { CsNewScene(111, kEntry); }\n", {{"kEntry", {4, 5}}});
    EXPECT_TRUE(ambiguous.lookups.empty());
    EXPECT_EQ(ambiguous.unresolved, 1);
}

// The constants a source names: enumerators and initialised constants
// ("NAME = number" ended by , ; } or a line break) and #define lines.
TEST(FsManifest, ConstantsAreReadWithTheirExactSpelling) {
    using Values = std::map<std::string, std::set<long>>;
    const struct {
        const char* source;
        Values constants;
    } cases[] = {
        // Numbers: decimal, hex (lower-case x only), negative, octal by the leading 0.
        {"enum { A = 12, B = 0x1F, C = -5, D = -0x10 };", {{"A", {12}}, {"B", {31}}, {"C", {-5}}, {"D", {-16}}}},
        {"enum { A = 0X1F, B = 0x, C = 0x; D = 0xG1 };", {}},
        {"enum { A = 010, B = 09, C = 1u, D = 1 + 2, E = - 1 };", {{"A", {8}}}},
        // Terminators , ; } and a line break, with spaces before them.
        {"enum { A = 1 , B = 2 }; int C = 3 ;\nenum { D = 4 \n};\nE = 5", {{"A", {1}}, {"B", {2}}, {"C", {3}}, {"D", {4}}}},
        {"int A = 1) ; B = 2 x;", {}},
        // An assignment split over lines.
        {"constexpr int A =\n    7;\nconstexpr int B\n    = 8;", {{"A", {7}}, {"B", {8}}}},
        // Names: upper-case or kUpper..., whole words only.
        {"xA = 1; _B = 2; 3C = 3; okD = 4; kE = 5; kEf_9 = 6; Fg = 7; kg = 8; H_2 = 9;",
         {{"kE", {5}}, {"kEf_9", {6}}, {"H_2", {9}}}},
        {"A=1;B=2;", {{"A", {1}}, {"B", {2}}}},
        // Comparisons are not assignments.
        {"if (A == 1;) if (B <= 2;) if (C != 3;) if (D >= 4;) E = = 5;", {}},
        // A name given twice keeps both values.
        {"enum { A = 1 };\nenum { A = 2 };", {{"A", {1, 2}}}},
        // #define: any identifier, spaces or tabs, a line break required.
        {"#define A 5   \n#define b_c\t-0x2a\n#define D 7 // seven\n#define E(x) 1\n#define F 1u\n#defineG 2\n",
         {{"A", {5}}, {"b_c", {-42}}, {"D", {7}}}},
        {"#define A 5", {}},
        {"#define\nA\n6\n", {{"A", {6}}}},
        // Comments and strings are not read.
        {"// A = 1;\n/* B = 2; */ const char* s = \"C = 3;\";", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(makefs::CollectConstants(c.source), c.constants);
    }
}

// A file's short name for another constant: "NAME = other;" only.
TEST(FsManifest, ShortNamesForConstantsAreReadWithTheirExactSpelling) {
    const struct {
        const char* declaration;
        int bank;  // -1: the call's bank does not resolve
    } cases[] = {
        {"constexpr int B = MY_BANK;", 125},
        {"constexpr int B = MY_BANK ;", 125},
        {"constexpr int B =\n  MY_BANK\n;", 125},
        {"constexpr int B = ns::MY_BANK;", -1},
        {"constexpr int B = MY_BANK + 1;", -1},
        {"constexpr int B = MY_BANK, C = 2;", -1},
        {"bool B == MY_BANK;", -1},
        {"int xB = MY_BANK;", -1},
        {"constexpr int B = kOther;\nconstexpr int kOther = MY_BANK;", -1},
        {"constexpr int kOther = MY_BANK;\nconstexpr int B = kOther;", 125},
        {"constexpr int B = 111;\nconstexpr int B = MY_BANK;", 111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        const makefs::ScanResult scan = makefs::ScanSource(
            "a.cpp", std::string(c.declaration) + "\nvoid f() { CsNewScene(B, 1); }\n", {{"MY_BANK", {125}}});
        if (c.bank < 0) {
            EXPECT_TRUE(scan.lookups.empty());
            EXPECT_EQ(scan.unresolved, 1);
        } else {
            ASSERT_EQ(scan.lookups.size(), 1u);
            EXPECT_EQ(scan.lookups[0].bank, c.bank);
        }
    }
}

// Across a tree a name resolves from the file, then from the headers it
// includes (whose values must agree), then from the whole tree when it has
// one value there.
TEST(FsManifest, TreeNamesResolveFromTheFileThenItsHeadersThenTheTree) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir.file("game"));
    std::filesystem::create_directories(dir.file("other"));
    dir.write("game/a.h", "enum { X = 1 };\n");
    dir.write("game/b.h", "enum { X = 2, Y = 7 };\n");
    dir.write("other/c.h", "enum { Y = 8 };\n");  // outside the scanned folders
    dir.write("game/one.cpp", "#include \"game/a.h\"\nvoid f() { CsNewScene(X, Y); }\n");
    dir.write("game/both.cpp", "#include  \"game/a.h\"\n#include \"game/b.h\"\nvoid f() { CsNewScene(X, 1); }\n");
    dir.write("game/none.cpp", "void f() { CsNewScene(X, 1); }\n");
    dir.write("game/mine.cpp", "#include \"game/b.h\"\nenum { X = 3 };\nvoid f() { CsNewScene(X, 2); }\n");
    const makefs::ScanResult scan = makefs::ScanTree(dir.path(), {"game"});
    ASSERT_EQ(scan.lookups.size(), 2u);
    EXPECT_EQ(scan.lookups[0].file, "game/mine.cpp");
    EXPECT_EQ(scan.lookups[0].line, 3);
    EXPECT_EQ(scan.lookups[0].bank, 3);
    EXPECT_EQ(scan.lookups[0].entry, 2);
    EXPECT_EQ(scan.lookups[1].file, "game/one.cpp");
    EXPECT_EQ(scan.lookups[1].bank, 1);
    EXPECT_EQ(scan.lookups[1].entry, 7);
    EXPECT_EQ(scan.unresolved, 2);  // both.cpp and none.cpp
}

// The effect packages' look-ups as "bank:entry:KIND" strings.
std::set<std::string> effectLookups(const makefs::ScanResult& scan) {
    std::set<std::string> out;
    for (const makefs::Lookup& l : scan.lookups) {
        for (const char* kind : {"ABDA", "ABRS"}) {
            if (l.kinds.count(kind)) {
                out.insert(std::to_string(l.bank) + ":" + std::to_string(l.entry) + ":" + kind);
            }
        }
    }
    return out;
}

// An effect load's entries may come from const locals, ternaries and
// constant arrays (the whole row or column when the index is a variable);
// anything else leaves the call unresolved.
TEST(FsManifest, EffectLoadArgumentsResolveThroughLocalsTernariesAndArrays) {
    const struct {
        const char* source;
        std::set<std::string> lookups;
        int unresolved;
    } cases[] = {
        // A table indexed by a loop variable: every row.
        {"void f() { const int items[2][2] = {{5, 24}, {7, 26}};\n"
         "  for (int k = 0; k < 2; k++) AvpVizovezo_LoadFromBank(9, items[k][0], items[k][1], 0); }",
         {"9:5:ABDA", "9:7:ABDA", "9:24:ABRS", "9:26:ABRS"},
         0},
        // A constant index picks one element; named sizes and constants.
        {"enum { N = 2, BANK = 12 };\nconstexpr int kPair[N] = {16, 36};\n"
         "void f() { AvpVizovezo_LoadFromBank(BANK, kPair[0], kPair[1], 0); }",
         {"12:16:ABDA", "12:36:ABRS"},
         0},
        // Rows naming rows of other arrays.
        {"constexpr int kA[2][2] = {{4, 24}, {7, 27}};\nconstexpr int kB[2] = {2, 3};\n"
         "void f() { const int* e[2] = {kA[1], kB};\n"
         "  for (int i = 0; i < 2; i++) AvpVizovezo_LoadFromBank(9, e[i][0], e[i][1], 0); }",
         {"9:7:ABDA", "9:2:ABDA", "9:27:ABRS", "9:3:ABRS"},
         0},
        // Ternaries, nested and bracketed: every branch.
        {"void f(int p) { AvpVizovezo_LoadFromBank(9, p == 0 ? 2 : (p == 1 ? 3 : 4), (p == 0 ? 16 : 17), 0); }",
         {"9:2:ABDA", "9:3:ABDA", "9:4:ABDA", "9:16:ABRS", "9:17:ABRS"},
         0},
        // Const locals, of two functions alike.
        {"void f(bool on) { const int package = 4; const int32_t res = on ? 14 : 15;\n"
         "  AvpVizovezo_LoadFromBank(9, package, res, 0); }\n"
         "void g() { const int package = 6; (void)package; }",
         {"9:4:ABDA", "9:6:ABDA", "9:14:ABRS", "9:15:ABRS"},
         0},
        // Not constant: arithmetic, a call, a plain variable, a field.
        {"void f(int r) { int v = 3; AvpVizovezo_LoadFromBank(9, 15 + r, pick(r), 0);\n"
         "  AvpVizovezo_LoadFromBank(9, v, row.entry, 0); }",
         {},
         4},
        // An index past the table does not resolve.
        {"constexpr int kPair[2] = {16, 36};\nvoid f() { AvpVizovezo_LoadFromBank(9, kPair[2], kPair[1], 0); }",
         {"9:36:ABRS"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const makefs::ScanResult scan = makefs::ScanSource("fixture.cpp", c.source, {});
        EXPECT_EQ(effectLookups(scan), c.lookups);
        EXPECT_EQ(scan.unresolved, c.unresolved);
    }
    // Every kind of look-up takes the same rules: scenes, motions, sound
    // cues through a helper (whose parameter hides another function's const
    // local of its name); what stays unresolved is named with the kinds its
    // reader asks for.
    const makefs::ScanResult other = makefs::ScanSource(
        "fixture.cpp",
        "constexpr int kScene[2] = {1, 2};\nvoid f(bool on) { CsNewScene(9, on ? 1 : 2); "
        "CsNewScene(9, kScene[1]); }\n"
        "void m() { const int item = 23; (void)item; }\n"
        "HyMotion* Motion(int item) { return DataMgr_GetMotion(107, item); }\nvoid g() { Motion(24); }\n"
        "void SeStart(int pack, int cue) { play(SoundMgrSeId(pack, cue)); }\nvoid h() { SeStart(24, 34012); }\n"
        "void k(int r) { DataMgr_GetCameraMotion(109, 40 + r); }\n",
        {});
    std::set<std::string> found;
    for (const makefs::Lookup& l : other.lookups) {
        for (const std::string& kind : l.kinds) {
            found.insert(std::to_string(l.bank) + ":" + std::to_string(l.entry) + ":" + kind);
        }
    }
    EXPECT_EQ(found, (std::set<std::string>{"9:1:HCSA", "9:2:HCSA", "107:24:HMOT", "107:24:HMAT", "24:34012:cue"}));
    ASSERT_EQ(other.unresolvedSites.size(), 1u);
    EXPECT_EQ(other.unresolvedSites[0].line, 8);
    EXPECT_EQ(other.unresolvedSites[0].call, "DataMgr_GetCameraMotion");
    EXPECT_EQ(other.unresolvedSites[0].asked, "HCAM");
}

// A look-up that does not resolve is named with its argument as written and
// where the value comes from.
TEST(FsManifest, UnresolvedLookUpsAreNamedWithWhereTheirValueComesFrom) {
    const struct {
        const char* source;
        const char* argument;
        const char* reason;
    } cases[] = {
        {"void f(int r) { CsNewScene(9, 15 + r); }", "15 + r", "computed"},
        {"void f() { CsNewScene(9, pick()); }", "pick()", "returned by a call"},
        {"void f(int r) { CsNewScene(9, kTable[r].scene); }", "kTable[r].scene", "an element of a table that is not constant"},
        {"void f() { CsNewScene(9, row.scene); }", "row.scene", "a field of a record"},
        {"void f() { CsNewScene(9, p->scene); }", "p->scene", "a field of a record"},
        {"void f() { int v = 3; CsNewScene(v, 1); }", "v", "a variable"},
        {"void f(const Cmd* cmd) { CsNewScene(9, EvtArgIOr(cmd, 1, 0)); }", "EvtArgIOr(cmd, 1, 0)",
         "an event script's argument"},
        // A helper's parameter beside an argument that is not constant; a
        // helper's caller.
        {"void g(int t, int r) { CsNewCrops(9, t, r + 1); }", "t", "a parameter of g, whose callers are not followed"},
        {"void f(int s) { CsNewScene(9, s); }\nvoid g() { f(row.s); }", "row.s", "a field of a record"},
        // A kind that is not constant, where it is written; a target is no
        // computation.
        {"void f() { DataMgr_GetDataAs(9, 1, pick()); }", "pick()", "returned by a call"},
        {"void f(std::initializer_list<int> k) { DataMgr_GetDataAs(9, 1, *k.begin()); }", "*k.begin()",
         "returned by a call"},
        {"void* item(int e, const Row* r) { return DataMgr_GetDataAs(9, e, r->kind); }\n"
         "void g(const Row* r) { item(1, r); }",
         "r->kind", "a parameter of item, whose callers are not followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const makefs::ScanResult scan = makefs::ScanSource("fixture.cpp", c.source, {});
        ASSERT_FALSE(scan.unresolvedSites.empty());
        EXPECT_EQ(scan.unresolvedSites[0].argument, c.argument);
        EXPECT_EQ(scan.unresolvedSites[0].reason, c.reason);
    }
    const makefs::ScanResult scene = makefs::ScanSource("fixture.cpp", "void f() { CsNewScene(9, pick()); }", {});
    ASSERT_EQ(scene.unresolvedSites.size(), 1u);
    EXPECT_EQ(scene.unresolvedSites[0].asked, "HCSA");
}

// A function that passes its parameters on to an effect load (or sets them
// in an effect player's record) makes each of its calls a load; its
// constant arguments are resolved where it is written.
TEST(FsManifest, HelpersThatPassTheirParametersOnMakeEffectLoads) {
    const struct {
        const char* source;
        std::set<std::string> lookups;
        std::vector<std::string> unresolved;  // "line call"
    } cases[] = {
        // The bank fixed in the helper, the entries passed on.
        {"enum { GUN_BANK = 76 };\nCAvpVizovezo* load(int packageEntry, int resourceEntry)\n"
         "{ return AvpVizovezo_LoadFromBank(GUN_BANK, packageEntry, resourceEntry, 0); }\n"
         "void f() { load(12, 31); load(2, 21); }",
         {"76:12:ABDA", "76:2:ABDA", "76:31:ABRS", "76:21:ABRS"},
         {}},
        // Through two helpers, a member function, an unnamed parameter.
        {"int CMgr::Set(int bank, int a, int b, int) { AvpVizovezo_LoadFromBank(bank, a, b, 0); return 1; }\n"
         "void link(int bank, int a, int b) { pMgr->Set(bank, a, b, 0); }\n"
         "void f(bool s) { link(62, s ? 2 : 3, 5); }",
         {"62:2:ABDA", "62:3:ABDA", "62:5:ABRS"},
         {}},
        // An array parameter's elements: the caller's array at those indexes.
        {"void Fx(int id, const int entries[2]) { GunFx(id, entries[0], entries[1]); }\n"
         "void GunFx(int id, int a, int b) { AvpVizovezo_LoadFromBank(74, a, b, 0); }\n"
         "void f() { const int shot[2] = {13, 31}; Fx(1, shot); }",
         {"74:13:ABDA", "74:31:ABRS"},
         {}},
        // An effect player's record, set field by field.
        {"void Effect(int id, int bank, int entryA, int entryB) {\n"
         "  SAcrPlayCreateParam p = {};\n  p.id = id;\n  p.bank = bank;\n  p.packageEntry = entryA;\n"
         "  p.resourceEntry = entryB;\n  create(&p); }\n"
         "void f() { Effect(1, 71, 9, 43); }\n"
         "void g() { SAcrPlayCreateParam q{}; q.bank = 112; q.packageEntry = 0; q.resourceEntry = 1; }",
         {"71:9:ABDA", "71:43:ABRS", "112:0:ABDA", "112:1:ABRS"},
         {}},
        // A caller that passes what does not resolve is reported under the
        // helper's name; a record missing a field is no load.
        {"CAvpVizovezo* load(int a, int b) { return AvpVizovezo_LoadFromBank(7, a, b, 0); }\n"
         "void f(int r) { load(15 + r, 49); }\n"
         "void g() { SAcrPlayCreateParam q{}; q.packageEntry = 0; q.resourceEntry = 1; }",
         {"7:49:ABRS"},
         {"2 load"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const makefs::ScanResult scan = makefs::ScanSource("fixture.cpp", c.source, {});
        EXPECT_EQ(effectLookups(scan), c.lookups);
        std::vector<std::string> unresolved;
        for (const makefs::CallSite& s : scan.unresolvedSites) {
            unresolved.push_back(std::to_string(s.line) + " " + s.call);
            EXPECT_TRUE(s.traced);
        }
        EXPECT_EQ(unresolved, c.unresolved);
    }
}

// Across a tree a helper is seen by its own file and by the files that
// include its header; two games' helpers of one name stay apart, and a
// qualified call or constant takes the namespace's own.
TEST(FsManifest, TreeHelpersAreSeenThroughTheirHeadersAndNamespaces) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir.file("game"));
    dir.write("game/lb1.h", "namespace lb1 {\nenum { BANK = 106 };\nCAvpVizovezo* Package(int a, int b);\n}\n");
    dir.write("game/lb3.h", "namespace lb3 {\nenum { BANK = 109 };\nCAvpVizovezo* Package(int a, int b);\n"
                            "void Effect(int id, int bank, int a, int b);\n}\n");
    dir.write("game/lb1.cpp", "#include \"game/lb1.h\"\nnamespace lb1 {\n"
                              "CAvpVizovezo* Package(int a, int b) { return AvpVizovezo_LoadFromBank(BANK, a, b, 0); }\n}\n");
    dir.write("game/lb3.cpp", "#include \"game/lb3.h\"\nnamespace lb3 {\n"
                              "CAvpVizovezo* Package(int a, int b) { return AvpVizovezo_LoadFromBank(BANK, a, b, 0); }\n"
                              "void Effect(int id, int bank, int a, int b) { AvpVizovezo_LoadFromBank(bank, a, b, 0); }\n}\n");
    // Another game's helper of the same name, in a file of its own.
    dir.write("game/gun09.cpp", "CAvpVizovezo* Package(int a, int b) { return AvpVizovezo_LoadFromBank(78, a, b, 0); }\n"
                                "void f() { Package(1, 10); }\n");
    dir.write("game/boss.cpp", "#include \"game/lb1.h\"\n#include \"game/lb3.h\"\n"
                               "void f() { lb1::Package(11, 25); lb3::Package(7, 27); lb3::Effect(0, lb3::BANK, 12, 32); }\n");
    // A member function of the same name is not the free helper.
    dir.write("game/member.cpp", "#include \"game/lb1.h\"\nvoid f() { pMgr->Package(3, 30); mgr.Package(4, 40); }\n");
    const makefs::ScanResult scan = makefs::ScanTree(dir.path(), {"game"});
    EXPECT_EQ(effectLookups(scan), (std::set<std::string>{"78:1:ABDA", "78:10:ABRS", "106:11:ABDA", "106:25:ABRS",
                                                          "109:7:ABDA", "109:27:ABRS", "109:12:ABDA",
                                                          "109:32:ABRS"}));
    EXPECT_EQ(scan.unresolved, 0);
}

// Every effect package the game can load is in the manifest as effect data
// and its resources. The scan resolves the loads it can read; the few
// whose entries come from what the scan does not follow are named here
// with the entries their code gives, so a new unreadable load fails until
// it is looked at.
TEST(FsManifest, EveryEffectPackageTheGameLoadsIsInTheManifest) {
    const makefs::Manifest m = projectManifest();
    const makefs::ScanResult scan = makefs::ScanTree(testenv::sourceDir(), makefs::kDataReaderFolders);
    const std::set<std::string> found = effectLookups(scan);
    // Loads through tables, ternaries, locals and helpers are seen.
    for (const char* item : {"112:9:ABDA", "112:25:ABRS",    // ui_star kStarPackage[i]
                             "112:6:ABDA", "112:22:ABRS",    // ui_life kAddLifePackage[side]
                             "71:8:ABDA", "71:27:ABRS",      // sumo items[k]
                             "134:8:ABDA", "134:22:ABRS",    // race10 kHeroFx[i]
                             "78:3:ABDA", "78:17:ABRS",      // the photograph's ternary
                             "76:12:ABDA", "76:31:ABRS",     // gun game 8's Gun08_LoadPackage
                             "109:19:ABDA", "109:39:ABRS",   // lb3::Package
                             "74:0:ABDA", "74:18:ABRS",      // gun game 6's Fx(id, nailHit)
                             "254:1:ABDA", "254:3:ABRS"}) {  // the stage-1 boss's CBossMgr::SetVizovezo
        EXPECT_EQ(found.count(item), 1u) << item;
    }
    // The loads whose entries the scan cannot read, by file and call, and
    // the (bank, effect data, resources) their code can pass.
    struct Pair {
        int bank, data, resources;
    };
    const struct {
        const char* file;
        const char* call;
        std::vector<Pair> pairs;
    } unread[] = {
        // The effect player loads what its record names: records made in
        // code are scanned where they are set, event scripts' come with
        // the stage data.
        {"game/render/acr_play_mgr.cpp", "AvpVizovezo_LoadFromBank", {}},
        // Branch_GetPackage, checked below.
        {"game/stage/branch00.cpp", "AvpVizovezo_LoadFromBank", {}},
        // kMuzzleFlash rows, by game and side.
        {"game/hud/ui_shoot_point.cpp", "SAcrPlayCreateParam", {{69, 4, 12}, {69, 5, 13}, {112, 10, 26}, {112, 11, 27}}},
        // The golden apple's catch: 15 + r with 49 + r, r below 5.
        {"game/gungames/apple04/gun_game05_catch.cpp",
         "Effect",
         {{72, 15, 49}, {72, 16, 50}, {72, 17, 51}, {72, 18, 52}, {72, 19, 53}}},
        // LookOf's spotlight looks, and the fireworks 7 + v with 38 + v, v below 3.
        {"game/gungames/stage01/gun_game02_show.cpp",
         "Effect",
         {{70, 23, 54}, {70, 27, 58}, {70, 24, 55}, {70, 28, 59}, {70, 25, 56}, {70, 29, 60}, {70, 26, 57},
          {70, 30, 61}, {70, 7, 38}, {70, 8, 39}, {70, 9, 40}}},
        // The nearTop lambda's pairs.
        {"game/minigame/lastboss/last_boss02.cpp", "_effect", {{107, 1, 11}, {107, 0, 10}}},
        // kPlayerFx: each player's ready, forbidden, hit and miss pairs.
        {"game/gungames/door05/gun_game06_play.cpp",
         "Fx",
         {{74, 6, 24}, {74, 5, 23}, {74, 3, 21}, {74, 4, 22}, {74, 10, 28}, {74, 9, 27}, {74, 7, 25}, {74, 8, 26}}},
    };
    const auto kindOf = [&](int bank, int entry) -> std::string {
        const auto b = m.banks.find(bank);
        if (b == m.banks.end() || !b->second.entries.count(entry)) {
            return "none";
        }
        return b->second.entries.at(entry).kind;
    };
    std::set<std::string> listed;
    for (const auto& u : unread) {
        listed.insert(std::string(u.file) + " " + u.call);
        for (const Pair& p : u.pairs) {
            EXPECT_EQ(kindOf(p.bank, p.data), "ABDA") << u.file << " " << p.bank << ":" << p.data;
            EXPECT_EQ(kindOf(p.bank, p.resources), "ABRS") << u.file << " " << p.bank << ":" << p.resources;
        }
    }
    std::set<std::string> unresolved;
    for (const makefs::CallSite& s : scan.unresolvedSites) {
        if (s.asked == "ABDA/ABRS") {
            unresolved.insert(s.file + " " + s.call);
            EXPECT_EQ(listed.count(s.file + " " + s.call), 1u) << s.file << ":" << s.line << " " << s.call;
        }
    }
    for (const std::string& l : listed) {
        EXPECT_EQ(unresolved.count(l), 1u) << l << " now resolves: take it off the list";
    }
    // The branch article's package by its parameter; its stage banks are
    // not in the tree (no credit play reaches them), a bank written later
    // must hold the entries.
    for (int param = 0; param < 8; param++) {
        const SBranchPackage pkg = Branch_GetPackage(param);
        if (m.banks.count(pkg.bank)) {
            EXPECT_EQ(kindOf(pkg.bank, pkg.dataEntry), "ABDA") << param;
            EXPECT_EQ(kindOf(pkg.bank, pkg.resourceEntry), "ABRS") << param;
        }
    }
    std::vector<makefs::Lookup> loads;
    std::copy_if(scan.lookups.begin(), scan.lookups.end(), std::back_inserter(loads),
                 [](const makefs::Lookup& l) { return l.kinds.count("ABDA") || l.kinds.count("ABRS"); });
    EXPECT_GT(loads.size(), 300u);
    for (const std::string& p : makefs::CheckLookups(m, loads)) {
        ADD_FAILURE() << p;
    }
}

// The archive's chunk of a bank file by entry.
const IzChunk* entryChunk(std::vector<uint8_t>& bytes, int entry) {
    IzChunk* archive = reinterpret_cast<IzChunk*>(bytes.data());
    if (!IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(bytes.size())) || IzIZCA_GetNumList(archive) != 1 ||
        int(IzIZCA_GetNumCnkUnderList(archive, 0)) <= entry) {
        return nullptr;
    }
    return IzIZCA_GetCnk(archive, 0, unsigned(entry));
}

TEST(FsTree, ABankHoldsEveryNamedEntryOfItsKindAndFillsTheGaps) {
    const makefs::Manifest m = makefs::ParseManifest(
        "bank 111\n111 1 HCSC\n111 3 HTEX w=64 h=16\n111 4 HNFN\n111 5 HSND\n111 6 HMDL nodes=5\n111 7 HCAM "
        "frames=30\n111 9 HCSA frames=120\n");
    ASSERT_TRUE(m.errors.empty());
    std::vector<uint8_t> bytes = makefs::BuildBank(111, m.banks.at(111));
    const char* tags[] = {"HCSA", "HCSC", "HCSA", "HTEX", "HNFN", "HSND", "HMDL", "HCAM", "HCSA", "HCSA"};
    for (int e = 0; e < 10; e++) {
        SCOPED_TRACE(e);
        const IzChunk* c = entryChunk(bytes, e);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::memcmp(c, tags[e], 4), 0);
        // The fillers (entries 0, 2 and 8) are marked, so that a read of one is reported.
        EXPECT_EQ((c->flags & DATA_CHUNK_FLAG_FILLER) != 0, e == 0 || e == 2 || e == 8);
    }
    EXPECT_EQ(entryChunk(bytes, 10), nullptr) << "nothing past the highest named entry";
}

// A copy of a bank's entry in word-aligned storage, as the game keeps it.
std::vector<uint32_t> entryCopy(std::vector<uint8_t>& bank, int entry) {
    const IzChunk* c = entryChunk(bank, entry);
    if (c == nullptr) {
        return {};
    }
    std::vector<uint32_t> words((c->headerSize + c->dataSize + 3) / 4);
    std::memcpy(words.data(), c, c->headerSize + c->dataSize);
    return words;
}

// The collision rows' items are taken by the game's readers: a background
// mesh without objects and a character's collision data without primitives.
TEST(FsTree, CollisionRowsWriteBlocksTheCollisionReadersTake) {
    const makefs::Manifest m = makefs::ParseManifest("bank 62\n62 1 HBCL\n62 2 HCCL\n");
    ASSERT_TRUE(m.errors.empty());
    std::vector<uint8_t> bytes = makefs::BuildBank(62, m.banks.at(62));
    std::vector<uint32_t> mesh = entryCopy(bytes, 1);
    std::vector<uint32_t> chara = entryCopy(bytes, 2);
    ASSERT_FALSE(mesh.empty());
    ASSERT_FALSE(chara.empty());
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    CBgColliSub sub;
    EXPECT_EQ(sub.BuildFromBlock(&unit, mesh.data(), uint32_t(mesh.size() * 4)), 1);
    constexpr int kKey = 90001;
    EXPECT_EQ(CCollisionFileManage::CreateFromBlock(chara.data(), uint32_t(chara.size() * 4), kKey), 1);
    ASSERT_NE(CCollisionFileManage::GetEntry(kKey), nullptr);
    EXPECT_TRUE(CCollisionFileManage::GetEntry(kKey)->primitives.empty());
    CCollisionFileManage::DestroyAll();
}

// Each row, alone in its bank, does not read: the tree writer reports it,
// naming its bank and entry.
void ExpectEachRowReported(int bank, std::initializer_list<const char*> rows) {
    for (const char* bad : rows) {
        SCOPED_TRACE(bad);
        testenv::TempDir dir;
        const std::string text = "bank " + std::to_string(bank) + "\n" + bad;
        const makefs::TreeReport r = makefs::WriteTree(makefs::ParseManifest(text), dir.path());
        ASSERT_EQ(r.errors.size(), 1u);
        const std::string row(bad);
        const std::string entry = row.substr(0, row.find(' ', row.find(' ') + 1));
        EXPECT_NE(r.errors[0].find("bank " + std::to_string(bank) + " entry " + entry.substr(entry.find(' ') + 1)),
                  std::string::npos)
            << r.errors[0];
    }
}

TEST(FsTree, EffectRowsWriteQuadTrunksOverOneColourTextures) {
    const makefs::Manifest m = makefs::ParseManifest(
        "bank 62\n62 2 ABDA quads=3:6:1:5,1:-1 size=2\n62 3 ABDA quads=0:30 face=camera\n"
        "62 5 ABRS colours=00FFFF,FF00FF\n");
    ASSERT_TRUE(m.errors.empty());
    std::vector<uint8_t> bytes = makefs::BuildBank(62, m.banks.at(62));

    std::vector<uint32_t> data = entryCopy(bytes, 2);
    ASSERT_FALSE(data.empty());
    auto* header = reinterpret_cast<_acdHeader*>(AckSolveChunkABDA(reinterpret_cast<SpChunk*>(data.data())));
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(AckGetTrunkNum(header), 4u) << "up to the highest trunk named";
    EXPECT_EQ(AckGetTrunkData(header, 0), nullptr);
    EXPECT_EQ(AckGetTrunkData(header, 2), nullptr);
    // trunk, life, slot, half side
    const struct {
        unsigned trunk;
        float life;
        int32_t slot;
        float size;
    } quads[] = {{3, 6.0f, 1, 5.0f}, {1, -1.0f, 0, 2.0f}};
    for (const auto& q : quads) {
        SCOPED_TRACE(q.trunk);
        const _acdTrunkControl* t = AckGetTrunkData(header, q.trunk);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->branchCount, 1u);
        EXPECT_EQ(t->branches[0]->flags & 1u, 1u) << "the branch starts with its trunk";
        ASSERT_EQ(t->branches[0]->leafControlCount, 1u);
        const _acdLeafControl* leaf = t->branches[0]->leafControls[0];
        EXPECT_EQ(leaf->resourceKind, 8u) << "a primitive quad";
        EXPECT_EQ(leaf->lifeMin, q.life);
        EXPECT_EQ(leaf->halfWidth, q.size);
        EXPECT_EQ(leaf->halfHeight, q.size);
        ASSERT_EQ(leaf->resources.countA, 1u);
        EXPECT_EQ(*leaf->resources.listA[0], q.slot);
        ASSERT_EQ(leaf->momListCount, 1u);
        EXPECT_EQ(leaf->momLists[0]->momentumCount, 0u) << "the quad keeps its place's turn";
    }
    // face=camera: the quad's one module turns it toward the camera (module
    // 150, mode 0, no offset).
    std::vector<uint32_t> facing = entryCopy(bytes, 3);
    ASSERT_FALSE(facing.empty());
    auto* facingHeader = reinterpret_cast<_acdHeader*>(AckSolveChunkABDA(reinterpret_cast<SpChunk*>(facing.data())));
    ASSERT_NE(facingHeader, nullptr);
    const _acdTrunkControl* turned = AckGetTrunkData(facingHeader, 0);
    ASSERT_NE(turned, nullptr);
    const _acdLeafControl* turnedLeaf = turned->branches[0]->leafControls[0];
    ASSERT_EQ(turnedLeaf->momListCount, 1u);
    ASSERT_EQ(turnedLeaf->momLists[0]->momentumCount, 1u);
    const _acdMomControl* turn = turnedLeaf->momLists[0]->momentums[0];
    EXPECT_EQ(turn->momentumId, 150u);
    EXPECT_EQ(turn->end, -1.0f) << "for the quad's whole life";
    ASSERT_NE(turn->param, nullptr);
    uint32_t mode = 1;
    std::memcpy(&mode, turn->param, 4);
    EXPECT_EQ(mode, 0u);

    std::vector<uint32_t> package = entryCopy(bytes, 5);
    ASSERT_FALSE(package.empty());
    _abrHeader* resources = AckSolveChunkABRS(reinterpret_cast<SpChunk*>(package.data()));
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(AckGetResourceNum(resources), 2u);
    const uint32_t colours[] = {0xFF00FFFFu, 0xFFFF00FFu};
    for (unsigned i = 0; i < 2; i++) {
        const uint8_t* texture = reinterpret_cast<const uint8_t*>(AckGetResourceData(resources, i));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::memcmp(texture, "DDS ", 4), 0);
        uint32_t texel = 0;
        std::memcpy(&texel, texture + 16 + 128, 4);  // after the chunk header and the DDS header
        EXPECT_EQ(texel, colours[i]) << i;
    }

    ExpectEachRowReported(62, {"62 2 ABDA quads=x:6", "62 2 ABDA quads=1:6:-1", "62 2 ABDA quads=1:6 face=up",
                               "62 5 ABRS colours=12345", "62 5 ABRS colours=00FFFF,GG0000"});
}

// A cell row's scene over a crop row's crops, both read as the game reads
// them, and the one quad a bank and frame of it draws.
struct CellRowScene {
    std::vector<uint32_t> sceneWords, cropWords;
    std::unique_ptr<CellSprite::CScene> scene;
    std::unique_ptr<CellSprite::CTexCrops> crops;
    CellSprite::CSpritePlayer player;

    CellRowScene(std::vector<uint8_t>& bank, int sceneEntry, int cropEntry)
        : sceneWords(entryCopy(bank, sceneEntry)), cropWords(entryCopy(bank, cropEntry)) {
        EXPECT_FALSE(sceneWords.empty());
        EXPECT_FALSE(cropWords.empty());
        if (sceneWords.empty() || cropWords.empty()) {
            return;
        }
        // Past the 16-byte chunk header.
        scene = std::make_unique<CellSprite::CScene>(sceneWords.data() + 4);
        crops = std::make_unique<CellSprite::CTexCrops>(cropWords.data() + 4);
        player.SetTexCrops(crops.get());
        player.SetScene(scene.get());
        EXPECT_TRUE(player.InitializeScene());
    }
    const CellSprite::TDRAWQUEUE* At(int bank, float frame) {
        player.SetAnimBankNo(bank);
        player.SetFrame(frame);
        EXPECT_TRUE(player.CalcScene(false));
        return player.GetDrawQueue(0);
    }
};

// The cell rows' properties that show what the game does: a gauge bar whose
// drawn width is its frame, a fade the code drives through its bank and
// frame, and characters placed by one bank and picked by another from a
// glyph atlas.
TEST(FsTree, CellRowsFollowTheirFrameFadeAndPickTheirCharacters) {
    const makefs::Manifest m = makefs::ParseManifest(
        "bank 112\n"
        "112 1 HCSA frames=200 x=100 y=10 w=400 h=20 fill=left\n"
        "112 2 HCSA frames=200 x=100 y=10 w=400 h=20 fill=right\n"
        "112 3 HCSA frames=60,180 x=0 y=0 w=1360 h=768 rgba=0,0,0,255 fade=1\n"
        "112 4 HCSA frames=60 banks=40 w=24 h=32 crops=1-12 show=28 place=22:640:610,24:200:680\n"
        "112 5 HTEX glyphs=0123456789_/ labels=166,167\n"
        "112 6 HCSC atlas=5\n"
        "112 7 HCSC\n");
    ASSERT_TRUE(m.errors.empty()) << m.errors.front();
    std::vector<uint8_t> bytes = makefs::BuildBank(112, m.banks.at(112));

    // Gauge bars: left and right edge of the drawn quad by frame.
    const struct {
        int entry;
        float frame, left, right;
    } bars[] = {{1, 0, 100, 100},   {1, 100, 100, 300}, {1, 200, 100, 500},
                {2, 0, 500, 500},   {2, 50, 400, 500},  {2, 200, 100, 500}};
    for (const auto& b : bars) {
        SCOPED_TRACE(std::to_string(b.entry) + " at " + std::to_string(b.frame));
        CellRowScene cell(bytes, b.entry, 7);
        const CellSprite::TDRAWQUEUE* q = cell.At(0, b.frame);
        ASSERT_NE(q, nullptr);
        EXPECT_NEAR(std::min(q->corner[0].x, q->corner[1].x), b.left, 1e-3);
        EXPECT_NEAR(std::max(q->corner[0].x, q->corner[1].x), b.right, 1e-3);
        EXPECT_NEAR(q->corner[0].y, 10.0f, 1e-3);
        EXPECT_NEAR(q->corner[2].y, 30.0f, 1e-3);
    }

    // The fade: clear on the banks before it, fading in over its own.
    const struct {
        int bank;
        float frame;
        int alphaMin, alphaMax;
    } fades[] = {{0, 0, 0, 0}, {0, 59, 0, 0}, {1, 0, 0, 0}, {1, 90, 120, 135}, {1, 180, 255, 255}};
    for (const auto& f : fades) {
        SCOPED_TRACE("bank " + std::to_string(f.bank) + " at " + std::to_string(f.frame));
        CellRowScene cell(bytes, 3, 7);
        const CellSprite::TDRAWQUEUE* q = cell.At(f.bank, f.frame);
        ASSERT_NE(q, nullptr);
        for (const CellSprite::TCOLOR& c : q->cornerColor) {
            EXPECT_EQ(c.r, 0);
            EXPECT_GE(c.a, f.alphaMin);
            EXPECT_LE(c.a, f.alphaMax);
        }
    }

    // Characters: the placement bank places the cell, the character's bank
    // then picks its glyph and keeps the place.
    const float atlasW = 512.0f;
    const struct {
        int place;
        float x, y;
        int bank;
        int glyph;  // index in "0123456789_/"
    } chars[] = {{22, 640, 610, 28, 0}, {22, 640, 610, 31, 3}, {24, 200, 680, 38, 10}, {24, 200, 680, 39, 11}};
    for (const auto& c : chars) {
        SCOPED_TRACE("bank " + std::to_string(c.bank));
        CellRowScene cell(bytes, 4, 6);
        cell.At(c.place, 0);
        const CellSprite::TDRAWQUEUE* q = cell.At(c.bank, 30);
        ASSERT_NE(q, nullptr);
        EXPECT_NEAR(q->corner[0].x, c.x, 1e-3);
        EXPECT_NEAR(q->corner[0].y, c.y, 1e-3);
        EXPECT_NEAR(q->crop.left, float(c.glyph * 32) / atlasW, 1e-6);
        EXPECT_NEAR(q->crop.right, float(c.glyph * 32 + 32) / atlasW, 1e-6);
        EXPECT_NEAR(q->crop.top, 0.0f, 1e-6);
    }

    // The atlas draws each glyph in its cell: "0" and "1" differ, the blank
    // holds no white.
    std::vector<uint32_t> texture = entryCopy(bytes, 5);
    ASSERT_FALSE(texture.empty());
    const uint32_t* texels = texture.data() + 4 + 128 / 4;  // chunk header, DDS header
    auto white = [&](int glyph) {
        int n = 0;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                n += texels[y * 512 + glyph * 32 + x] == 0xFFFFFFFFu;
            }
        }
        return n;
    };
    EXPECT_GT(white(0), white(1));
    EXPECT_GT(white(1), 0);
    EXPECT_EQ(white(10), 0);
    EXPECT_GT(white(11), 0);

    ExpectEachRowReported(112, {"112 1 HCSA fill=up", "112 1 HCSA crops=5-2", "112 1 HCSA place=3:1",
                                "112 1 HCSA place=9:0:0", "112 1 HCSC atlas=4"});
}

TEST(FsTree, LabelsDifferByBankAndEntry) {
    const std::vector<uint32_t> a = makefs::LabelPicture(111, 22, 128, 32);
    const std::vector<uint32_t> b = makefs::LabelPicture(111, 23, 128, 32);
    ASSERT_EQ(a.size(), 128u * 32u);
    EXPECT_NE(a, b);
    // The label is drawn in white inside the frame, on an opaque ground.
    int white = 0;
    for (unsigned y = 1; y < 31; y++) {
        for (unsigned x = 1; x < 127; x++) {
            white += a[y * 128 + x] == 0xFFFFFFFFu;
            EXPECT_EQ(a[y * 128 + x] >> 24, 0xFFu);
        }
    }
    EXPECT_GT(white, 40);
    EXPECT_LT(white, 128 * 30 / 2);
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::string text;
    EXPECT_TRUE(makefs::ReadFile(path, &text)) << path;
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FsTree, TheProjectTreeIsWrittenTheSameTwice) {
    // The banks; movies and sounds are compared on small rows of their own
    // (make_fs_media_test.cpp), since encoding them all twice is slow.
    makefs::Manifest m = projectManifest();
    m.movies.clear();
    m.archives.clear();
    m.soundLists.clear();
    testenv::TempDir one;
    testenv::TempDir two;
    const makefs::TreeReport a = makefs::WriteTree(m, one.path());
    const makefs::TreeReport b = makefs::WriteTree(m, two.path());
    EXPECT_TRUE(a.errors.empty()) << a.errors.front();
    EXPECT_EQ(a.banks, int(m.banks.size()));
    EXPECT_EQ(b.banks, a.banks);
    for (const auto& [bank, rows] : m.banks) {
        const std::string name = std::string("/test/") + DataBankTypeTable[bank].name + ".bnk";
        const std::vector<uint8_t> x = slurp(one.path() + name);
        ASSERT_FALSE(x.empty()) << name;
        EXPECT_EQ(x, slurp(two.path() + name)) << name;
    }
}

TEST(FsTree, AnUnwritableFolderIsReported) {
    testenv::TempDir dir;
    dir.write("test", "a file where the folder should be");
    const makefs::TreeReport r = makefs::WriteTree(makefs::ParseManifest("bank 0\n"), dir.path());
    EXPECT_EQ(r.banks, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("cannot create"), std::string::npos);
}

// A tree written elsewhere than the checkout's fs/ (ARCADE_FS_DIR) reads the
// committed shaders and effect data through links to the checkout's folders.
TEST(TreeLinks, ATreeElsewhereReadsTheCheckoutsCommittedFilesThroughLinks) {
    namespace fs = std::filesystem;
    testenv::TempDir tree;
    const makefs::LinkReport r = makefs::LinkCommittedFolders(testenv::sourceDir(), tree.path());
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_TRUE(r.notes.empty()) << r.notes.front();
    for (const char* file : {"shader/YUVCompose.frag", "shader/nnstdshader.vert", "effect/sample_storm.izca"}) {
        std::string through;
        std::string committed;
        ASSERT_TRUE(testenv::readFile(tree.file(file), &through)) << file;
        ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/fs/" + file, &committed)) << file;
        EXPECT_FALSE(through.empty()) << file;
        EXPECT_EQ(through, committed) << file;
    }
    for (const char* name : {"effect", "shader"}) {
        EXPECT_TRUE(fs::is_symlink(tree.file(name))) << name;
        std::error_code ec;
        EXPECT_TRUE(fs::read_symlink(tree.file(name), ec).is_absolute()) << name;
    }
    // The written folders are the tree's own, whatever the checkout's fs/
    // holds of them.
    for (const char* name : makefs::kWrittenFolders) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(tree.file(name)))) << name;
    }
}

// A checkout of its own: fs/ with two committed folders, the written ones and
// a hidden one, and the manifest in fs-src/.
struct LinkedCheckout {
    testenv::TempDir dir;
    LinkedCheckout() {
        dir.write("co/fs-src/manifest.txt", "");
        dir.write("co/fs/shader/a.frag", "shader a");
        dir.write("co/fs/effect/b.izca", "effect b");
        for (const char* name : {"test/x.bnk", "sfd/x.sfd", "bgm/x.afs", ".hidden/x"}) {
            dir.write(std::string("co/fs/") + name, "written");
        }
    }
    std::string checkout() const { return dir.file("co"); }
    std::string committed(const std::string& name) const {
        return std::filesystem::canonical(dir.file("co/fs")).string() + "/" + name;
    }
};

TEST(TreeLinks, AStaleLinkIsReplacedAndWhatIsNoLinkIsLeftAlone) {
    namespace fs = std::filesystem;
    enum class Before { kNothing, kLinkElsewhere, kBrokenLink, kRightLink, kFolder, kFile };
    const struct {
        const char* what;
        Before before;
        bool linked;  // shader/ is then the link to the checkout's
    } cases[] = {
        {"nothing", Before::kNothing, true},
        {"a link to another folder", Before::kLinkElsewhere, true},
        {"a link to nothing", Before::kBrokenLink, true},
        {"the link already", Before::kRightLink, true},
        {"a folder of the tree's own", Before::kFolder, false},
        {"a file", Before::kFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkedCheckout co;
        const std::string out = co.dir.file("out");
        const std::string shader = out + "/shader";
        co.dir.write("elsewhere/a.frag", "another shader");
        fs::create_directories(out);
        switch (c.before) {
        case Before::kNothing:
            break;
        case Before::kLinkElsewhere:
            fs::create_directory_symlink(co.dir.file("elsewhere"), shader);
            break;
        case Before::kBrokenLink:
            fs::create_directory_symlink(co.dir.file("gone"), shader);
            break;
        case Before::kRightLink:
            fs::create_directory_symlink(co.committed("shader"), shader);
            break;
        case Before::kFolder:
            co.dir.write("out/shader/own.frag", "the tree's own");
            break;
        case Before::kFile:
            co.dir.write("out/shader", "a file");
            break;
        }
        const makefs::LinkReport r = makefs::LinkCommittedFolders(co.checkout(), out);
        EXPECT_TRUE(r.errors.empty()) << r.errors.front();
        const std::vector<std::string> linked =
            c.linked ? std::vector<std::string>{"effect", "shader"} : std::vector<std::string>{"effect"};
        EXPECT_EQ(r.linked, linked);
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(out + "/effect", ec), co.committed("effect"));
        std::string text;
        EXPECT_TRUE(testenv::readFile(out + "/effect/b.izca", &text));
        EXPECT_EQ(text, "effect b");
        if (c.linked) {
            EXPECT_TRUE(r.notes.empty()) << r.notes.front();
            EXPECT_EQ(fs::read_symlink(shader, ec), co.committed("shader"));
            EXPECT_TRUE(testenv::readFile(shader + "/a.frag", &text));
            EXPECT_EQ(text, "shader a");
        } else {
            EXPECT_FALSE(fs::is_symlink(shader));
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_NE(r.notes[0].find(shader), std::string::npos) << r.notes[0];
        }
        if (c.before == Before::kFolder) {
            EXPECT_TRUE(testenv::readFile(shader + "/own.frag", &text));
            EXPECT_FALSE(fs::exists(shader + "/a.frag"));
        }
        // The other link's folder is untouched, and nothing is left beside
        // the links.
        EXPECT_TRUE(testenv::readFile(co.dir.file("elsewhere/a.frag"), &text));
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(out)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"effect", "shader"}));
    }
}

// The checkout's fs/ is the tree itself: no folder of it gains a link, by
// whatever spelling of its path.
TEST(TreeLinks, TheCheckoutsOwnTreeGetsNoLinks) {
    namespace fs = std::filesystem;
    const LinkedCheckout co;
    for (const std::string& out : {co.checkout() + "/fs", co.checkout() + "/fs-src/../fs/"}) {
        SCOPED_TRACE(out);
        const makefs::LinkReport r = makefs::LinkCommittedFolders(co.checkout(), out);
        EXPECT_TRUE(r.linked.empty());
        EXPECT_TRUE(r.notes.empty());
        EXPECT_TRUE(r.errors.empty());
    }
    size_t entries = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(co.checkout() + "/fs")) {
        EXPECT_FALSE(e.is_symlink()) << e.path();
        entries++;
    }
    EXPECT_EQ(entries, 12u);  // six folders and their six files
}

// The program finds the checkout by its manifest (fs-src/manifest.txt, by an
// absolute path or one relative to its working folder) and links into the
// tree it writes; a manifest elsewhere names no checkout.
TEST(TreeLinks, TheWriterLinksTheCommittedFoldersOfItsManifestsCheckout) {
    namespace fs = std::filesystem;
    const LinkedCheckout co;
    co.dir.write("loose/manifest.txt", "");
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    prefix.erase(prefix.find_last_not_of(" \n") + 1);
    const struct {
        std::string folder;    // the program's working folder
        std::string manifest;
        std::string out;
        bool linked;
    } cases[] = {
        {co.dir.path(), co.checkout() + "/fs-src/manifest.txt", co.dir.file("absolute"), true},
        {co.checkout(), "fs-src/manifest.txt", "fs2", true},
        {co.dir.path(), co.dir.file("loose/manifest.txt"), co.dir.file("loose-out"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        const std::string log = co.dir.file("log.txt");
        const std::string command = "cd '" + c.folder + "' && " + prefix + " '" + ARCADE_MAKE_FS_BIN + "' '" +
                                    c.manifest + "' '" + c.out + "' >'" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        std::string printed;
        testenv::readFile(log, &printed);
        ASSERT_TRUE(WIFEXITED(status)) << printed;
        EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
        const fs::path out = fs::path(c.folder) / c.out;
        EXPECT_TRUE(fs::is_directory(out / "test")) << printed;
        for (const char* name : {"shader", "effect"}) {
            EXPECT_EQ(fs::is_symlink(out / name), c.linked) << name << "\n" << printed;
        }
        if (c.linked) {
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(out / "shader", ec), co.committed("shader"));
            std::string text;
            EXPECT_TRUE(testenv::readFile((out / "shader/a.frag").string(), &text));
            EXPECT_EQ(text, "shader a");
            EXPECT_NE(printed.find("effect, shader linked"), std::string::npos) << printed;
        }
    }
}

// A photograph's lit share: pixels with any channel at 8 or more count, the
// darkest greys below that do not.
TEST(Photo, LitShareCountsThePixelsThatAreNotBlack) {
    struct Case {
        std::vector<uint8_t> rgb;
        double share;
    };
    const Case cases[] = {
        {{}, 0.0},
        {{0, 0, 0, 7, 7, 7}, 0.0},
        {{0, 0, 8, 0, 0, 0}, 0.5},
        {{200, 0, 0, 0, 9, 0, 0, 0, 0, 1, 2, 3}, 0.5},
        {{255, 255, 255, 10, 0, 0, 0, 0, 200}, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(photo::LitShare(c.rgb), c.share) << c.rgb.size() / 3 << " pixels";
    }
}

}  // namespace
