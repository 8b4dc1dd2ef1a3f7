// Event-script commands 76 to 138, run in small scripts frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app_server.h"
#include "game/app/check_point.h"
#include "game/app/config_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/shadow_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/evt_fixture.h"

namespace {

// Calls of the links, one line each.
std::vector<std::string>& calls()
{
    // The links are plain function pointers, so their lambdas cannot capture a list and reach this
    // one instead. It lives for the whole program, and SetUp empties it for each test.
    static std::vector<std::string> list;
    return list;
}
void rec(const std::string& s) { calls().push_back(s); }
std::string str(float f)
{
    char b[32];
    // %g drops trailing zeros, so 1.0f is written as 1 and 0.25f as 0.25. The expected lines below
    // use these short forms.
    std::snprintf(b, sizeof b, "%g", f);
    return b;
}

// Copies of the last record handed to each create link, so that a test can read the fields after
// the frame. SetUp does not clear them, which is why the tests check calls() before most of these
// fields.
SEnemyZakoCreateParam g_zako;
SEnemyCreateParam g_boss;
SArticleCreateParam g_article;
STelopCreateParam g_telop;

EvtCmd2Links recordingLinks()
{
    // Links that get no function below stay null. Each lambda is free of captures, so that it
    // converts to a function pointer, and leaves its trace through rec().
    EvtCmd2Links l = {};
    l.enemyCreateZako = [](SEnemyZakoCreateParam* p) { g_zako = *p; rec("zako"); return 0; };
    l.enemyKillZakoFromID = [](int id) { rec("killZako " + std::to_string(id)); return 1; };
    l.enemyKillZakoBackAll = [] { rec("killZakoBackAll"); return 1; };
    l.enemyKillZakoBackFromID = [](int id) { rec("killZakoBack " + std::to_string(id)); return 1; };
    l.enemyChangeStateAll = [](int id, int s) { rec("state " + std::to_string(id) + " " + std::to_string(s)); return 1; };
    l.enemyChangeModeAll = [](int id, int m) { rec("mode " + std::to_string(id) + " " + std::to_string(m)); };
    l.enemyEvtMessage = [](int id, int m, int v) {
        rec("evtMessage " + std::to_string(id) + " " + std::to_string(m) + " " + std::to_string(v));
    };
    l.enemyCreateBoss = [](SEnemyCreateParam* p) { g_boss = *p; rec("boss"); return 1; };
    l.enemySetTaigunSE = [](int a, float v) { rec("taigun " + std::to_string(a) + " " + str(v)); };
    l.enemySetVizovezo = [](int p, int b, int e1, int e2) {
        rec("vizovezo " + std::to_string(p) + " " + std::to_string(b) + " " + std::to_string(e1) + " " +
            std::to_string(e2));
        return 1;
    };
    l.enemyDeleteVizovezo = [](int p) { rec("deleteVizovezo " + std::to_string(p)); };
    l.enemyEffectPackage = [](int p, AckDataInst**, AckMomServer**, AckLightServer**) {
        rec("package " + std::to_string(p));
        return 0;
    };
    l.enemySetLodBias = [](float b) { rec("enemyLod " + str(b)); };
    l.articleCreate = [](SArticleCreateParam* p) -> void* { g_article = *p; rec("article"); return nullptr; };
    l.articleKillFromID = [](int id) { rec("killArticle " + std::to_string(id)); return 1; };
    l.articleMessageFromID = [](int id, int m, int v) {
        rec("articleMessage " + std::to_string(id) + " " + std::to_string(m) + " " + std::to_string(v));
        return 1;
    };
    // Only the first data word is logged. For {88, {20, 7, 99, 100}} that is 99, which shows that
    // the pointer leads to the words after the id and the kind.
    l.articleSetParamFromID = [](int id, int k, const void* d) {
        rec("articleParam " + std::to_string(id) + " " + std::to_string(k) + " " +
            std::to_string(*static_cast<const int32_t*>(d)));
        return 1;
    };
    l.articleMessageRandom = [](int id, int m, int v, int c) {
        rec("articleRandom " + std::to_string(id) + " " + std::to_string(m) + " " + std::to_string(v) + " " +
            std::to_string(c));
    };
    l.articleSetVodozuviData = [](int b, int e1, int e2) {
        rec("articleVodozuvi " + std::to_string(b) + " " + std::to_string(e1) + " " + std::to_string(e2));
        return 1;
    };
    l.bgSetLodBias = [](float b) { rec("bgLod " + str(b)); };
    l.glareOn = [](const EvtGlareParam* p) {
        rec("glareOn " + str(p->spread) + " " + str(p->strength) + " " + str(p->threshold));
    };
    // Fixed values, so the expected lines show which fields a command takes from the present
    // setting: opcode 119 keeps 0.5 and 0.75 and fades only the strength to 0.
    l.glareGetParam = [](EvtGlareParam* p) { *p = {0.5f, 0.25f, 0.75f}; };
    l.glareSetParam = [](const EvtGlareParam* p) {
        rec("glareSet " + str(p->spread) + " " + str(p->strength) + " " + str(p->threshold));
    };
    l.glareSmoothChange = [](const EvtGlareParam* p, float f) {
        rec("glareSmooth " + str(p->spread) + " " + str(p->strength) + " " + str(p->threshold) + " " + str(f));
    };
    l.glareSwitchOff = [] { rec("glareOff"); };
    l.monoStart = [](float s) { rec("monoStart " + str(s)); };
    l.monoFade = [](float a, float b, unsigned f) { rec("monoFade " + str(a) + " " + str(b) + " " + std::to_string(f)); };
    l.monoOff = [] { rec("monoOff"); };
    l.resultSetPlayerRank = [] { rec("setPlayerRank"); };
    l.advertiseShowSerialID = [] { rec("serialID"); };
    l.telopCreate = [](STelopCreateParam* p) { g_telop = *p; rec("telop"); return 1; };
    l.sePlay = [](int id, float v) { rec("sePlay " + std::to_string(id) + " " + str(v)); };
    l.seStart = [](int slot, int id, float v) {
        rec("seStart " + std::to_string(slot) + " " + std::to_string(id) + " " + str(v));
    };
    l.seStop = [](int slot) { rec("seStop " + std::to_string(slot)); };
    l.streamStart = [](int c, int id) { rec("streamStart " + std::to_string(c) + " " + std::to_string(id)); };
    l.streamStop = [](int c) { rec("streamStop " + std::to_string(c)); };
    return l;
}

class EvtCmd2Test : public ::testing::Test {
protected:
    // The links are in place before the interpreter is made, and the ending pattern starts at -1,
    // a value that no ending test expects.
    void SetUp() override
    {
        calls().clear();
        g_iEndingPattern = -1;
        EvtCmd2Links l = recordingLinks();
        EvtCmd2Links_Install(&l);
        EvtLinks base = {};
        base.enemyKillZakoAll = [] { rec("killZakoAll"); };
        base.articleKillAll = [] { rec("killArticleAll"); };
        base.bossVanish = [] { rec("bossVanish"); };
        EvtLinks_Install(&base);
        rig = std::make_unique<EvtRig>();
    }
    void TearDown() override
    {
        // The interpreter goes first, while its links and the sound manager are still there,
        // because its clean-up stops the loop sounds. The globals are cleared only after that.
        rig.reset();
        EvtCmd2Links_Install(nullptr);
        EvtLinks_Install(nullptr);
        pSoundMgr = nullptr;
        pConfigMgr = nullptr;
        // The ending tests put in sources of their own, one of them a local, so the real one has
        // to come back.
        ConfigMgrPlayerStats = &ConfigMgrPlayerStatsReal;
    }
    // Runs the script (ended by END) for one frame.
    void RunOnce(EvtScript& s)
    {
        // The END is added here, so a script passed in must not bring its own. A test that needs
        // the offset of the END writes it itself and starts the rig by hand.
        s.Cmd(0);
        rig->Start(s);
        rig->Frame();
    }
    SEvtContext& ctx() { return rig->mgr->main; }

    // Outlives the interpreter, whose clean-up stops the loop sounds.
    CSoundMgr sound = {};
    std::unique_ptr<EvtRig> rig;
};

// --- Commands that only call their manager: the exact call per script line.
struct CallCase {
    int op;
    std::vector<EvtWord> args;
    std::vector<std::string> expected;
};

TEST_F(EvtCmd2Test, CommandsCallTheirManagersWithTheScriptArguments)
{
    // -1 as the id of a kill picks the call for all. The streams swap their words: {97, {10, 1}}
    // is sound 10 on channel 1, and the channel is 0 when left out. Glare words come as spread,
    // threshold, strength, while the log prints strength second, so 0.5, 2, 0.25 becomes "glareOn
    // 0.5 0.25 2". Opcode 122 asks for an effect package with 30 but not with 3. The empty lists
    // are kinds or opcodes that call nothing.
    const std::vector<CallCase> cases = {
        {77, {-1}, {"killZakoAll"}},
        {77, {12}, {"killZako 12"}},
        {78, {-1}, {"killZakoBackAll"}},
        {78, {4}, {"killZakoBack 4"}},
        {79, {3, 9}, {"state 3 9"}},
        {80, {3, 10}, {"mode 3 10"}},
        {81, {-1, 5, 6}, {"evtMessage -1 5 6"}},
        {83, {}, {"bossVanish"}},
        {84, {1, 3}, {"taigun 1 3"}},
        {86, {-1}, {"killArticleAll"}},
        {86, {20}, {"killArticle 20"}},
        {87, {20, 1, 2}, {"articleMessage 20 1 2"}},
        {88, {20, 7, 99, 100}, {"articleParam 20 7 99"}},
        {89, {20, 1, 2, 3}, {"articleRandom 20 1 2 3"}},
        {90, {5, 6, 7}, {"articleVodozuvi 5 6 7"}},
        {96, {0x10005}, {"sePlay 65541 1"}},
        {97, {10, 1}, {"streamStart 1 10"}},
        {97, {10}, {"streamStart 0 10"}},
        {98, {1}, {"streamStop 1"}},
        {98, {}, {"streamStop 0"}},
        {116, {310, 0.5f, 2.0f, 0.25f}, {"glareOn 0.5 0.25 2"}},
        {116, {311, 0.75f}, {"monoStart 0.75"}},
        {116, {999, 1.0f}, {}},
        {117, {310}, {"glareOff", "glareSet 0 0 0"}},
        {117, {311}, {"monoOff"}},
        {118, {310, 1.0f, 2.0f, 3.0f, 40.0f}, {"glareOn 0.5 0.25 0.75", "glareSmooth 1 3 2 40"}},
        {118, {311, 0.0f, 0.8f, 60}, {"monoFade 0 0.8 60"}},
        {119, {310, 30.0f}, {"glareSmooth 0.5 0 0.75 30"}},
        {119, {311, 0.8f, 350}, {"monoFade 0.8 0 350"}},
        {122, {3, 4, 5, 6}, {"vizovezo 3 4 5 6"}},
        {122, {30, 4, 5, 6}, {"vizovezo 30 4 5 6", "package 30"}},
        {123, {3}, {"deleteVizovezo 3"}},
        {127, {312, 1.5f}, {"bgLod 1.5"}},
        {127, {313, -0.5f}, {"enemyLod -0.5"}},
        {127, {314, 1.0f}, {}},
        {131, {}, {"serialID"}},
        {138, {}, {"monoOff", "glareOff"}},
        {101, {1, 2}, {}},
        {112, {}, {}},
        {114, {7}, {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE("opcode " + std::to_string(c.op));
        calls().clear();
        EvtScript s;
        s.words.push_back(c.op);
        s.words.push_back(int32_t(c.args.size()));
        for (const EvtWord& w : c.args)
            s.words.push_back(w.w);
        // Standing on this offset after one frame proves that the command finished and that its
        // arguments were stepped over by their count.
        const size_t end = s.Cmd(0);
        rig->Start(s);
        rig->Frame();
        EXPECT_EQ(calls(), c.expected);
        EXPECT_EQ(s.OffsetOf(ctx().current), long(end));
    }
}

TEST_F(EvtCmd2Test, EnemyCreateMapsItsArgumentsAndWaitsForTwoPlayersOn297)
{
    // Condition 297 without both players in play: no call at all.
    EvtScript one;
    one.Cmd(76, {297, 1, 2, 3, 4, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 5, 6, 7, 8});
    RunOnce(one);
    EXPECT_TRUE(calls().empty());

    EvtScript s;
    const float halfPi = 1.5707964f;
    s.Cmd(76, {0, 11, 22, 33, 44, 1.0f, 2.0f, 3.0f, halfPi, 0.0f, -halfPi, 5, 6, 7, 8, 15, 16, 17});
    RunOnce(s);
    ASSERT_EQ(calls(), std::vector<std::string>{"zako"});
    const SEnemyCreateParam& b = g_zako.base;
    EXPECT_EQ(b.id, 11);
    EXPECT_EQ(b.type, 22);
    EXPECT_EQ(b.param, 44);  // a4 before a3
    EXPECT_EQ(b.word3, 33);
    EXPECT_EQ(b.pos[0], 1.0f);
    EXPECT_EQ(b.pos[2], 3.0f);
    // Radians become units of 65536 to a turn: 1.5707964 is a quarter turn, 65536 / 4 = 16384. A
    // negative angle keeps its sign.
    EXPECT_EQ(b.rot[0], 16384);
    EXPECT_EQ(b.rot[1], 0);
    EXPECT_EQ(b.rot[2], -16384);
    float f;
    // The script word is the integer 8 and the record holds it as a float in an integer field, so
    // the bytes are copied to read it.
    std::memcpy(&f, &b.extra[3], 4);
    EXPECT_EQ(f, 8.0f);
    EXPECT_EQ(g_zako.tail[0], 15);
    EXPECT_EQ(g_zako.tail[2], 17);

    // Fewer arguments: the trailing words are 0.
    EvtScript shortForm;
    shortForm.Cmd(76, {0, 11, 22, 33, 44, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 5, 6, 7, 8});
    RunOnce(shortForm);
    // The call before left 15 and 17 here, so the zeros show that each record is filled afresh and
    // the optional words are not simply left out.
    EXPECT_EQ(g_zako.tail[0], 0);
    EXPECT_EQ(g_zako.tail[2], 0);
}

TEST_F(EvtCmd2Test, BossCreateFillsTheFourteenWordRecord)
{
    EvtScript s;
    s.Cmd(82, {1, 33, 2, 4.0f, 5.0f, 6.0f, 3.14159265f, 0.0f, 0.0f});
    RunOnce(s);
    ASSERT_EQ(calls(), std::vector<std::string>{"boss"});
    EXPECT_EQ(g_boss.id, 1);
    EXPECT_EQ(g_boss.type, 33);
    EXPECT_EQ(g_boss.param, 2);
    // The boss command has three leading words where the enemy command has four, so the fourth
    // field is 0.
    EXPECT_EQ(g_boss.word3, 0);
    EXPECT_EQ(g_boss.pos[1], 5.0f);
    // Half a turn is 32768 and stays positive; it does not wrap to -32768 as it would in a signed
    // 16-bit field.
    EXPECT_EQ(g_boss.rot[0], 32768);
    for (int32_t w : g_boss.extra)
        EXPECT_EQ(w, 0);
}

TEST_F(EvtCmd2Test, ArticleCreateRecordWithAndWithoutTheLastThreeWords)
{
    EvtScript s;
    // The offset of the command is kept so that the data pointer can be compared with its place in
    // the script.
    const size_t at = s.Cmd(85, {7, 3, 1, 2, 1.0f, 2.0f, 3.0f, 0.0f, 3.14159265f, 0.0f, 2.0f, 2.0f, 2.0f, 13, 14});
    RunOnce(s);
    ASSERT_EQ(calls(), std::vector<std::string>{"article"});
    EXPECT_EQ(g_article.id, 7);
    EXPECT_EQ(g_article.type, 3);
    EXPECT_EQ(g_article.pos[2], 3.0f);
    EXPECT_EQ(g_article.rot[1], 32768);
    EXPECT_EQ(g_article.scale[0], 2.0f);
    EXPECT_EQ(g_article.param14, 14);
    // Each of the last three words that the script leaves out becomes -1, the third as a float.
    EXPECT_EQ(g_article.param15, -1);
    EXPECT_EQ(g_article.param16, -1);
    EXPECT_EQ(g_article.param17, -1.0f);
    EXPECT_EQ(g_article.multiCount, 0);
    // The record points into the script itself, two words past the start of the command, where the
    // first argument follows the opcode and the count. The pointer holds only as long as the
    // script does.
    EXPECT_EQ(g_article.data, s.At(at) + 2);

    EvtScript full;
    full.Cmd(85, {7, 3, 1, 2, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 13, 14, 15, 16, 17});
    RunOnce(full);
    EXPECT_EQ(g_article.param15, 15);
    EXPECT_EQ(g_article.param16, 16);
    // The last word is the integer 17 in the script and a float in the record.
    EXPECT_EQ(g_article.param17, 17.0f);
}

TEST_F(EvtCmd2Test, MultiArticlePassesOneRecordWithItsItemList)
{
    EvtScript s;
    // 91 opens the record with the common words, each 93 adds an item and 92 closes it. Two items
    // still give a single call.
    s.Cmd(91, {5, 6, 7, 8});
    const size_t first = s.Cmd(93, {100, 1.0f});
    s.Cmd(93, {101, 2.0f});
    s.Cmd(92);
    RunOnce(s);
    ASSERT_EQ(calls(), std::vector<std::string>{"article"});
    EXPECT_EQ(g_article.id, 5);
    EXPECT_EQ(g_article.type, 6);
    EXPECT_EQ(g_article.param2, 0);
    EXPECT_EQ(g_article.param13, 7);
    EXPECT_EQ(g_article.param14, 8);
    EXPECT_EQ(g_article.scale[2], 1.0f);
    EXPECT_EQ(g_article.param15, -1);
    // 0 and not -1: the multi-article form does not use the default that the single command has
    // for this word.
    EXPECT_EQ(g_article.param17, 0.0f);
    EXPECT_EQ(g_article.multiCount, 2);
    // Here the pointer leads to the first 93 command with its opcode, not to its arguments.
    // Together with the count of 2 it describes the whole item list, which is not copied.
    EXPECT_EQ(g_article.data, s.At(first));
    // The context keeps the multi-article state after the end command.
    EXPECT_EQ(ctx().multiCount, 2);
    EXPECT_EQ(ctx().multiArticle[3], 8);
}

TEST_F(EvtCmd2Test, TelopTakesItsSixthWordByAspectClass)
{
    std::unique_ptr<CConfigMgr> config(new CConfigMgr());
    pConfigMgr = config.get();
    const struct {
        int aspect;
        int animBank;
    } cases[] = {{1, 66}, {2, 55}, {4, 55}, {5, 66}, {-1, 66}};
    // Classes 2 and 4 take the sixth word, 55. The others tried, -1 among them, take the seventh,
    // 66.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        config->aspectClass = c.aspect;
        EvtScript s;
        s.Cmd(94, {9, 1, 2, 3, 4, 55, 66});
        RunOnce(s);
        EXPECT_EQ(g_telop.id, 9);
        EXPECT_EQ(g_telop.textureEntry, 4);
        EXPECT_EQ(g_telop.animBank, c.animBank);
    }
}

TEST_F(EvtCmd2Test, LoopSoundsTakeOneSlotEachAndStopInOrder)
{
    pSoundMgr = &sound;
    EvtScript s;
    s.Cmd(99, {0x20003});
    // The same sound again, which gets a slot of its own: the first request takes slot 1 and this
    // one slot 2. The stop below ends only the earlier of the two.
    s.Cmd(99, {0x20003});
    s.Cmd(100, {0x20003});
    RunOnce(s);
    const std::vector<std::string> expected = {"seStart 1 131075 1", "seStart 2 131075 1", "seStop 1"};
    EXPECT_EQ(calls(), expected);
    // The recording links do not touch the sound manager, so these marks are written by the
    // commands themselves.
    EXPECT_EQ(sound.seSlotInUse[1], 0);
    EXPECT_EQ(sound.seSlotInUse[2], 1);
    EXPECT_EQ(ctx().loopSounds[0].slot, -1);
    EXPECT_EQ(ctx().loopSounds[1].slot, 2);
    EXPECT_EQ(ctx().loopSounds[1].soundId, 0x20003);

    // A stop of a sound no entry holds changes nothing.
    calls().clear();
    EvtScript other;
    other.Cmd(100, {0x20004});
    RunOnce(other);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctx().loopSounds[1].slot, 2);
}

TEST_F(EvtCmd2Test, LoopSoundsWithoutAFreeSlotOrEntry)
{
    pSoundMgr = &sound;
    // Slot 0 stays free on purpose. The search starts at 1, so the command has to come up with -1
    // and not with 0.
    for (int i = 1; i < SOUND_SE_SLOT_NUM; i++)
        sound.seSlotInUse[i] = 1;
    EvtScript s;
    s.Cmd(99, {7});
    RunOnce(s);
    // Slot -1 is asked for (and finds nothing); the entry stays free.
    EXPECT_EQ(calls(), std::vector<std::string>{"seStart -1 7 1"});
    EXPECT_EQ(ctx().loopSounds[0].slot, -1);

    // Ten entries in use: an eleventh request starts nothing.
    for (int i = 1; i < SOUND_SE_SLOT_NUM; i++)
        sound.seSlotInUse[i] = 0;
    calls().clear();
    EvtScript many;
    // Eleven requests, 100 to 110, with free slots for all of them. The ten entries take slots 1
    // to 10, and the last request is dropped for want of an entry although slot 11 is free.
    for (int i = 0; i < EVT_LOOP_SOUND_NUM + 1; i++)
        many.Cmd(99, {100 + i});
    RunOnce(many);
    EXPECT_EQ(calls().size(), size_t(EVT_LOOP_SOUND_NUM));
    EXPECT_EQ(ctx().loopSounds[9].slot, 10);
    EXPECT_EQ(sound.seSlotInUse[11], 0);
}

TEST_F(EvtCmd2Test, StageClearStopsAndFreesLoopSoundsAndKeepsTheScript)
{
    pSoundMgr = &sound;
    EvtScript s;
    // Variable 3 is set before the stage clear, to show that the clear spares the variables.
    s.Cmd(46, {3, 7});
    s.Cmd(99, {5});
    s.Cmd(99, {6});
    s.Cmd(4);
    // The script has to run on past the stage clear and reach this END in the same frame.
    const size_t end = s.Cmd(0);
    rig->Start(s);
    rig->Frame();
    for (int i = 0; i < SOUND_SE_SLOT_NUM; i++)
        EXPECT_EQ(sound.seSlotInUse[i], 0) << i;
    for (const SEvtLoopSound& l : ctx().loopSounds)
        EXPECT_EQ(l.slot, -1);
    EXPECT_EQ(ctx().vars[3], 7);
    EXPECT_EQ(s.OffsetOf(ctx().current), long(end));
}

TEST_F(EvtCmd2Test, SoundRequestPlaysNothingWhileSkipping)
{
    EvtScript s;
    s.Cmd(96, {3});
    const size_t end = s.Cmd(0);
    rig->Start(s);
    // The fast-forward runs the script to its END, but the sound request on the way makes no call.
    EXPECT_EQ(rig->mgr->EventSkip(), 1);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(s.OffsetOf(ctx().current), long(end));
}

// --- Fades: the overlay's colour word at the start, middle and end.
TEST_F(EvtCmd2Test, FadesGiveTheOverlayColourOverTheirFrames)
{
    // 65793 is 0x10101, so multiplying a grey level by it fills the three low bytes: 255 gives
    // 0xFFFFFF. The top byte is the opacity, added below as a multiple of 16777216, which is
    // 0x1000000.
    const uint32_t black = 0, white = 255u * 65793u;
    const struct {
        int op;
        uint32_t grey;
        bool out;
    } cases[] = {{105, black, true}, {106, black, false}, {103, white, true}, {104, white, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // A new interpreter for each fade, since a finished fade-out would still be covering the
        // screen.
        rig = std::make_unique<EvtRig>();
        EvtScript s;
        s.Cmd(c.op, {20});
        s.Cmd(0);
        rig->Start(s);
        CEvtMgr* m = rig->mgr;
        rig->Frame();  // 19 of 20 frames left
        // One of 20 frames has passed. Out: 255 * 1 / 20 = 12.75, cut to 12. In: 255 * 19 / 20 =
        // 242.25, cut to 242.
        EXPECT_EQ(m->FadeColor(), (c.out ? 12u : 242u) * 16777216u + c.grey);
        rig->Frames(9);  // 10 left: half way
        // 255 / 2 is 127.5, cut to 127, the same for both directions.
        EXPECT_EQ(m->FadeColor(), 127u * 16777216u + c.grey);
        // Twenty frames in all, so none are left: a fade-out is now opaque and a fade-in clear.
        rig->Frames(10);
        if (c.out) {
            EXPECT_EQ(m->FadeColor(), 255u * 16777216u + c.grey);
            rig->Frames(100);  // a fade-out stays until something removes it
            EXPECT_EQ(m->fadeOn, 1);
            EXPECT_EQ(m->FadeColor(), 255u * 16777216u + c.grey);
        } else {
            // Clear at its end; the overlay goes off once the count passes 0.
            EXPECT_EQ(m->FadeColor(), c.grey);
            rig->Frame();
            EXPECT_EQ(m->fadeOn, 0);
            EXPECT_EQ(m->FadeColor(), 0u);
        }
    }
}

TEST_F(EvtCmd2Test, FadeOffAndFadeInEndAHeldFadeOut)
{
    EvtScript s;
    s.Cmd(105, {20});
    s.Cmd(60, {269, 30, 1});
    s.Cmd(107);
    s.Cmd(0);
    rig->Start(s);
    // The fade is over after 20 frames and the wait of 30 still runs, so the full black is being
    // held. Ten more frames pass the wait and run the 107, which removes it.
    rig->Frames(25);
    EXPECT_EQ(rig->mgr->fadeOn, 1);
    EXPECT_EQ(rig->mgr->FadeColor(), 255u * 16777216u);
    rig->Frames(10);
    EXPECT_EQ(rig->mgr->fadeOn, 0);
}

TEST_F(EvtCmd2Test, SkippedBlackOutIsBlackAtOnceAndSkippedBlackInRemovesIt)
{
    EvtScript s;
    s.Cmd(105, {20});
    s.Cmd(0);
    rig->Start(s);
    // No frame is run: the fast-forward alone takes the fade to full black, without its 20 steps.
    ASSERT_EQ(rig->mgr->EventSkip(), 1);
    EXPECT_EQ(rig->mgr->fadeOn, 1);
    EXPECT_EQ(rig->mgr->FadeColor(), 255u * 16777216u);

    EvtScript in;
    in.Cmd(106, {20});
    in.Cmd(0);
    // The black from the first script is still on, so this fade-in has something to remove.
    rig->Start(in);
    ASSERT_EQ(rig->mgr->EventSkip(), 1);
    EXPECT_EQ(rig->mgr->fadeOn, 0);
}

// --- System commands.
TEST_F(EvtCmd2Test, SetFrameRateWritesTheSavedConfigurationAndChangesAtFrameEnd)
{
    // The saved configuration is a global; its old content goes back at the end of the test.
    const tagFRAMERATE_CONFIG saved = cfg_backup;
    CFrameRateMgr rate;
    const tagFRAMERATE_CONFIG start = {0, 1, 5, 20, 5};
    rate.Init(&start);
    pFrameRateMgr = &rate;
    EvtScript s;
    s.Cmd(128, {1, 3});
    RunOnce(s);
    // The command replaces only the two limits, by 1 and 3. The other three values are those that
    // the manager was started with.
    EXPECT_EQ(cfg_backup.mode, 0);
    EXPECT_EQ(cfg_backup.tickMultiple, 1);
    EXPECT_EQ(cfg_backup.minTicks, 1);
    EXPECT_EQ(cfg_backup.maxTicks, 3);
    EXPECT_EQ(cfg_backup.ticksPerFrame, 5);
    EXPECT_EQ(rate.changeRequest, 1);
    EXPECT_EQ(rate.maxTicks, 20);  // not yet
    // Exec is the end of the frame: it takes over the requested limits and clears the request.
    // Until then the manager keeps the old limits, so that they do not change in the middle of a
    // frame.
    rate.Exec();
    EXPECT_EQ(rate.changeRequest, 0);
    EXPECT_EQ(rate.minTicks, 1);
    EXPECT_EQ(rate.maxTicks, 3);
    // The manager is a local of this test and TearDown does not clear its pointer, so it is
    // cleared here.
    pFrameRateMgr = nullptr;
    cfg_backup = saved;
}

TEST_F(EvtCmd2Test, ExtraServerRoundsAndCheckPoints)
{
    EvtScript s;
    s.Cmd(129, {3});
    s.Cmd(124, {7});  // no check-point manager yet: nothing
    RunOnce(s);
    EXPECT_EQ(ExtraServerExecTimes, 3);

    new_CheckPointMgr(rig->root);
    ASSERT_NE(pCheckPointMgr, nullptr);
    EvtScript c;
    c.Cmd(126);
    c.Cmd(124, {7});
    // Sets the sub target to 3. Of the three 126 commands only the two after this one are in the
    // final count; the one before it leaves no trace.
    c.Cmd(125, {3});
    c.Cmd(126);
    c.Cmd(126);
    c.Cmd(124, {40});
    c.Cmd(124, {-1});
    RunOnce(c);
    EXPECT_EQ(pCheckPointMgr->passed[7], 1);
    // Adding up all the marks shows that 40 and -1 wrote nothing anywhere in the table.
    int passed = 0;
    for (int p : pCheckPointMgr->passed)
        passed += p;
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(pCheckPointMgr->subTarget, 3);
    EXPECT_EQ(pCheckPointMgr->subPassed, 2);
}

TEST_F(EvtCmd2Test, MoviePauseWritesSlotsZeroAndOneOnly)
{
    CSfdMgr* sfd = new_SfdMgr(rig->root);
    ASSERT_EQ(pSfdMgr, sfd);
    const HyPrimitiveShaderSetting after = sfd->yuvShader;  // the record behind the slots
    EvtScript s;
    s.Cmd(136, {0, 1});
    s.Cmd(136, {1, 5});
    s.Cmd(136, {2, 9});
    s.Cmd(136, {-1, 9});
    RunOnce(s);
    EXPECT_EQ(sfd->slot[0].pauseRequest, 1);
    EXPECT_EQ(sfd->slot[1].pauseRequest, 5);
    // A write to slot 2 would land in the record behind the two slots. Its unchanged bytes show
    // that the 9 was dropped.
    EXPECT_EQ(std::memcmp(&after, &sfd->yuvShader, sizeof after), 0);
    // The END added by RunOnce is two words long, opcode and count, so the script stands exactly
    // on it.
    EXPECT_EQ(s.OffsetOf(ctx().current), long(s.words.size() - 2));
}

TEST_F(EvtCmd2Test, CreditDisplaySubWeaponsAndShadowSwitches)
{
    CCreditMgr* credit = new_CreditMgr(rig->root);
    CSubWeaponMgr* sw = new_SubWeaponMgr(rig->root);
    CShadowMgr* shadow = new_ShadowMgr(rig->root);
    // Sub-weapons start disabled; the 115 added to each script below has to clear this.
    ASSERT_EQ(sw->disabled, 1);
    // The steps build on each other, since the managers live through the whole loop. 120 switches
    // a shadow on and 121 switches one off, where the argument 1 means work[1] and 0 means
    // work[0]. That is why {120, {0}} leaves both on, and 138 then clears both.
    const struct {
        int op;
        std::vector<EvtWord> args;
        int display, shadow0, shadow1;
    } steps[] = {
        {130, {259}, 0, 0, 0},
        {130, {258}, 1, 0, 0},
        {130, {1}, 0, 0, 0},  // only 258 is true here
        {120, {1}, 0, 0, 1},
        {120, {0}, 0, 1, 1},
        {121, {1}, 0, 1, 0},
        {120, {1}, 0, 1, 1},
        {138, {}, 0, 0, 0},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.op);
        EvtScript s;
        s.words.push_back(st.op);
        s.words.push_back(int32_t(st.args.size()));
        for (const EvtWord& w : st.args)
            s.words.push_back(w.w);
        s.Cmd(115);
        RunOnce(s);
        EXPECT_EQ(credit->displayOn, st.display);
        EXPECT_EQ(shadow->work[0].enabled, st.shadow0);
        EXPECT_EQ(shadow->work[1].enabled, st.shadow1);
        EXPECT_EQ(sw->disabled, 0);
    }
}

// --- Ending pattern from the players' ranking summaries.
struct Stats {
    int mode;
    int stageRank[2];
    int score[2];
};
// A global, because the functions of the source below are plain pointers and cannot capture a
// case.
Stats g_stats;

// Kind 16 gives the same rank for each stage asked, and kind 9 gives the score, but only for stage
// 0. Anything else reads as 0.
const ConfigPlayerStatsSource kStats = {
    [] { return g_stats.mode; },
    [](int player, int kind, int stage, int) {
        if (kind == 16)
            return g_stats.stageRank[player];
        if (kind == 9 && stage == 0)
            return g_stats.score[player];
        return 0;
    },
};

TEST_F(EvtCmd2Test, EndingPatternByRankAndScore)
{
    ConfigMgrPlayerStats = &kStats;
    // Stage rank 2 in all six stages gives the overall rank 3, rank 1
    // everywhere 2; all 0 gives overall rank 0.
    const struct {
        // The first two cases differ by a single point of score and give different patterns, so
        // with this rank the score decides between 0 and 1. The mode chooses whose numbers are
        // read.
        Stats stats;
        int pattern;
    } cases[] = {
        {{0, {2, 2}, {123450, 0}}, 1},
        {{0, {2, 2}, {123451, 0}}, 0},
        {{0, {2, 2}, {123453, 0}}, 1},
        {{1, {2, 2}, {5, 123451}}, 0},       // only player 1 counts
        {{2, {2, 2}, {100001, 2}}, 1},       // both summed: 100003
        {{0, {1, 1}, {123451, 0}}, 0},       // rank 2 is not high
        {{1, {0, 2}, {123450, 5}}, 0},       // player 0's rank 0 does not count
    };
    for (const auto& c : cases) {
        g_stats = c.stats;
        EvtScript s;
        s.Cmd(132);
        RunOnce(s);
        EXPECT_EQ(g_iEndingPattern, c.pattern) << c.stats.mode << " " << c.stats.score[0];
        EXPECT_EQ(calls().back(), "setPlayerRank");
    }
}

TEST_F(EvtCmd2Test, HighRankDrawsTheSharedGeneratorOnce)
{
    ConfigMgrPlayerStats = &kStats;
    for (uint64_t seed : {1ull, 2ull, 12345ull, 0xDEADBEEFull}) {
        g_stats = {0, {0, 0}, {123450, 0}};
        // The script runs from a known seed, and the seed call returns the state it replaces.
        // Seeding again therefore yields the state the command left, and one draw from the same
        // seed repeats what it drew. If the state after that draw equals the one kept, the command
        // drew exactly once.
        KfRandomSeedI(seed);
        EvtScript s;
        s.Cmd(132);
        RunOnce(s);
        const int pattern = g_iEndingPattern;
        const uint64_t after = KfRandomSeedI(seed);
        const int draw = int(KfRandomI(2));
        // The draw is 0 or 1, so a high rank ends in pattern 2 or 3.
        EXPECT_EQ(pattern, 2 + draw);
        EXPECT_EQ(KfRandomSeedI(0), after);  // one step
    }
    // Overall rank 1 is high too.
    g_stats = {0, {0, 0}, {0, 0}};
    // Five stages have rank 0 and the last one, stage 5, has rank 3, which comes to the overall
    // rank 1. The source is a local; TearDown puts the real one back.
    ConfigPlayerStatsSource rankOne = {
        [] { return 0; },
        [](int, int kind, int stage, int) { return kind == 16 ? (stage == 5 ? 3 : 0) : 0; },
    };
    ConfigMgrPlayerStats = &rankOne;
    EvtScript s;
    s.Cmd(132);
    RunOnce(s);
    // The generator is not seeded for this run, so only the range can be checked.
    EXPECT_GE(g_iEndingPattern, 2);
    EXPECT_LE(g_iEndingPattern, 3);
}

}  // namespace

// --- WAITCAMFRAME over the camera control manager and a 10-frame motion.
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/pause_mgr.h"
#include "tests/game/cam_fixture.h"

namespace {

const int EVT_CAM_BANK = 201;

class EvtCamFrameTest : public camtest::CamTest {
protected:
    // The bank with the motion is written and loaded first, because SetCamMotion in the tests
    // reads from it.
    void SetUp() override
    {
        camtest::CamTest::SetUp();
        writeBank(EVT_CAM_BANK, {{camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0})}});
        load(EVT_CAM_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(EVT_CAM_BANK), 1);
        g_CPauseMgr.Init();
        cam = new_CamCtrlMgr(root_);
        ASSERT_NE(cam, nullptr);
        mgr = new_EvtMgr(root_);
    }
    void TearDown() override
    {
        // The interpreter goes before the camera manager, which its wait command reads.
        delete mgr;
        delete cam;
        camtest::CamTest::TearDown();
    }
    void Frame()
    {
        mgr->Pre();
        mgr->Main();
    }
    // Frames until variable 0 is set (the command after the wait ran).
    int FramesUntilDone(int limit)
    {
        // Counts from 1, so a script that runs through in its first frame gives 1, and -1 means
        // that the limit passed. Variable 0 has to be unset at the start, or the first frame would
        // already count as done.
        for (int n = 1; n <= limit; n++) {
            Frame();
            if (mgr->main.vars[0] != EVT_VAR_UNSET)
                return n;
        }
        return -1;
    }

    CCamCtrlMgr* cam = nullptr;
    CEvtMgr* mgr = nullptr;
};

TEST_F(EvtCamFrameTest, LastFrameWithoutAMotionIsFrameZero)
{
    EvtScript s;
    // -1 asks for the last frame of the motion. Without a motion that is frame 0, already reached,
    // so the variable is set in the very first frame.
    s.Cmd(102, {-1});
    s.Cmd(46, {0, 1});
    s.Cmd(0);
    mgr->main.current = s.Data();
    EXPECT_EQ(FramesUntilDone(1), 1);
}

TEST_F(EvtCamFrameTest, WaitsUntilTheMotionFrameReachesTheTarget)
{
    for (int target : {4, -1}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(cam->SetCamMotion(EVT_CAM_BANK, 0, 0, 0, nullptr, 0), 1);
        // Variable 0 is still set from the pass before; without this reset the second target would
        // look done after one frame.
        mgr->main.Reset();
        EvtScript s;
        s.Cmd(102, {target});
        s.Cmd(46, {0, 1});
        s.Cmd(0);
        mgr->main.current = s.Data();
        const int frames = FramesUntilDone(40);
        // More than one frame means that the wait really held the script, and it also rules out
        // the -1 of a run into the limit.
        ASSERT_GT(frames, 1);
        const float want = target == -1 ? 10.0f : float(target);
        EXPECT_GE(CamCtrlMgr_GetCamMotionFrame(), want);
        // Together with the line above this puts the motion less than one frame past the target,
        // for 4 at least 4 and below 5. The script went on in the first frame that reached it.
        EXPECT_LT(CamCtrlMgr_GetCamMotionFrame() - 1.0f, want);
    }
}

TEST_F(EvtCamFrameTest, SkipModeSetsTheMotionFrameToTheTarget)
{
    ASSERT_EQ(cam->SetCamMotion(EVT_CAM_BANK, 0, 0, 0, nullptr, 0), 1);
    EvtScript s;
    s.Cmd(102, {-1});
    const size_t end = s.Cmd(0);
    mgr->main.current = s.Data();
    ASSERT_EQ(mgr->EventSkip(), 1);
    // Instead of waiting, the command moves the motion itself to its last frame, 10, so the camera
    // ends where a full run would have left it.
    EXPECT_EQ(CamCtrlMgr_GetCamMotionFrame(), 10.0f);
    EXPECT_EQ(s.OffsetOf(mgr->main.current), long(end));
}

}  // namespace
