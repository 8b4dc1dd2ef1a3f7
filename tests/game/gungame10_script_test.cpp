// The street game's scene script: words, lines, labels against the camera
// motion, the commands, and the built-in content run to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "tests/game/gungame10_fixture.h"

namespace {

using g10test::PhotoGameTest;

// ---------------------------------------------------------------------------
// Words and names

struct WordCase {
    const char* text;
    std::vector<std::string> words;  // read one after another
    const char* rest;                // the text after the last word
};

// ReadOneWord moves the next word into the buffer and removes it, with its comma, from the front
// of the text, so repeated calls walk along the arguments. The closing semicolon is not removed:
// "90;" gives "90" and leaves ";", and each further call gives an empty word and still leaves ";".
// What stands after a semicolon is therefore out of reach, as "a,b;c,d;" shows.
TEST(Gun10WordTest, WordsAreCutAtCommasAndTheClosingSemicolon)
{
    const WordCase cases[] = {
        {"1,2,3;", {"1", "2", "3", ""}, ";"},
        {"gungame10,st5_a00_i_toori01,0,0,0;", {"gungame10", "st5_a00_i_toori01", "0"}, "0,0;"},
        {"90;", {"90", "", ""}, ";"},
        {";", {"", ""}, ";"},
        {"", {""}, ""},
        {"EF_DISABLE_TSUKAMI|EF_CARBATTLE_R,MOT_LOOP;", {"EF_DISABLE_TSUKAMI|EF_CARBATTLE_R", "MOT_LOOP"}, ";"},
        {"a,b;c,d;", {"a", "b"}, ";"},
    };
    for (const WordCase& c : cases) {
        // The reader changes the text in place, so each literal is copied into a writable array
        // first. A new case must fit in 64 bytes with its terminator, since strcpy does not check.
        char text[64];
        std::strcpy(text, c.text);
        char word[GUN10_WORD_MAX];
        for (const std::string& w : c.words) {
            ReadOneWord(text, word);
            EXPECT_EQ(std::string(word), w) << c.text;
        }
        // The row with empty text checks the word alone; its remaining text is not compared.
        if (std::strlen(c.text) > 0) {
            EXPECT_STREQ(text, c.rest) << c.text;
        }
    }
}

TEST(Gun10WordTest, AnOverlongWordIsCutToTheBuffer)
{
    // The word is twice the buffer's size, and a second word follows it to show where the next
    // read would begin.
    std::string longText(GUN10_WORD_MAX * 2, 'x');
    longText += ",y;";
    std::vector<char> text(longText.begin(), longText.end());
    // The string's iterators leave out the terminator, so it is added by hand.
    text.push_back(0);
    char word[GUN10_WORD_MAX];
    ReadOneWord(text.data(), word);
    // One byte of the buffer is kept for the terminator.
    EXPECT_EQ(std::strlen(word), size_t(GUN10_WORD_MAX - 1));
    // The surplus letters are dropped together with the comma. If they stayed in the text, the
    // next read would return the tail of this word instead of "y".
    EXPECT_STREQ(text.data(), "y;");
}

// Zero is both a real value and the answer for an unknown name, so a caller cannot tell the two
// apart from the result. The name of the end row, "\n", also gives 0 and not the 0xFFFF stored
// beside it.
TEST(Gun10WordTest, NamesLookUpTheirValuesAndMissingOnesGiveZero)
{
    const std::pair<const char*, int> cases[] = {
        {"SND_SE_ST5_CAR_ENG_HI", 747904},
        {"SND_SE_ST5_CAR_BRAKE", 747902},
        {"SND_SE_ST5_CAR_IDLE00", 747907},
        {"SND_SE_ST5_CAR_NORIAGE", 747909},
        {"SND_SE_ST5_CAR_START", 747910},
        {"SND_SE_ST5_CAR_IMPACT", 747908},
        {"CHARA", 12},
        {"BG", 11},
        {"MOTDATA_gungame10_car_st5_sc01_00_01", 108},
        {"MOTDATA_gungame10_car_st5_sc04_00_01", 111},
        {"gungame10", 78},
        {"znall", 352},
        {"st5_sc01_00_Camera", 45},
        {"st5_sc03_00_Camera", 47},
        {"lookup_03", 1},
        {"car_enemycar", 0},
        {"no_such_name", 0},
        {"", 0},
        {"\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gun10_LookUp(c.first), c.second) << c.first;
}

TEST(Gun10WordTest, TheNameTableIsUniqueButForTheEnemyCarAndEndsWithItsEndRow)
{
    std::set<std::string> names;
    int repeats = 0;
    // The loop stops one row short, which keeps the end row out of the count of names. A set's
    // insert reports false for a name it already holds, and that is how a repeat is found.
    for (int i = 0; i < GUN10_BANKTABLE_ROWS - 1; i++)
        if (!names.insert(BankTable[i].name).second) {
            EXPECT_STREQ(BankTable[i].name, "car_enemycar");
            repeats++;
        }
    EXPECT_EQ(repeats, 1);
    EXPECT_STREQ(BankTable[321].name, "\n");
    EXPECT_EQ(BankTable[321].value, 0xFFFF);
    // The three loops pin blocks of rows to ranges of values: rows 22 to 29 hold 44 to 51, rows 30
    // to 248 hold 1 to 248, and rows 249 to 320 hold 0 to 43. A row inserted into the table shifts
    // these bounds and the index 321 of the end row.
    for (int i = 22; i < 30; i++)
        EXPECT_TRUE(BankTable[i].value >= 44 && BankTable[i].value <= 51) << i;
    for (int i = 30; i < 249; i++)
        EXPECT_TRUE(BankTable[i].value >= 1 && BankTable[i].value <= 248) << BankTable[i].name;
    for (int i = 249; i < 321; i++)
        EXPECT_TRUE(BankTable[i].value >= 0 && BankTable[i].value <= 43) << BankTable[i].name;
}

// ---------------------------------------------------------------------------
// Lines and commands in a running game

TEST_F(PhotoGameTest, LinesCommentsBlanksUnknownCommandsAndMissingSemicolons)
{
    // A fatal failure inside a helper leaves just that helper, so the macro is needed to stop the
    // test when the game did not reach play.
    ASSERT_NO_FATAL_FAILURE(play());
    const size_t before = g()->backgrounds.size();
    script({"// BackGroundAdd(gungame10,st5_a00_i_toori01);", "", "BackGroundAdd (gungame10,st5_a00_i_toori01);",
            "NoSuchCommand(gungame10,st5_a00_i_toori01);", "BackGroundClear", "BackGroundAdd(gungame10,car_sportcar);"});
    g()->AnalyScript();
    // There is no File_End here, so the interpreter runs off the end and the line number equals
    // the number of lines.
    EXPECT_EQ(g()->scriptLine, 6) << "every line is read";
    ASSERT_EQ(g()->backgrounds.size(), before + 1) << "only the last line acts (the clear without \"(\" is ignored)";
    // The name car_sportcar stands for entry 1 of the bank, and the new background points at that
    // same object.
    EXPECT_EQ(g()->backgrounds.back()->model, DataMgr_GetObject3D(GUN10_BANK, 1));

    // A statement without ";": every word is empty, so names give 0 and
    // numbers 0.
    const size_t zombies = zm()->zombies.size();
    // The command still runs and makes a zombie. It lands in group 0 instead of 20, at x 0 instead
    // of 1 and with no turn, because the missing semicolon leaves all its words empty.
    run("EnemyCreate(1P,20,zomb_walker01,F,lookup_03,(1,2,3),(0,90,0),0,0,0,0)");
    ASSERT_EQ(zm()->zombies.size(), zombies + 1);
    const CZOMBIE* z = zm()->zombies.back();
    EXPECT_EQ(z->groupId, 0);
    EXPECT_EQ(z->modelEntry, 0);
    EXPECT_EQ(z->position.x, 0.0f);
    EXPECT_EQ(z->rotation.y, 0);
}

// The numbers after the two names are read in the order x, y, z, then the three turns; brackets
// merely group them. Turns are whole numbers used as they stand, so 45.9 becomes 45 and 90 stays
// 90, unlike EnemyCreate, which converts degrees.
TEST_F(PhotoGameTest, PlacementNumbersAreDecimalTextAndNonNumbersGiveZero)
{
    ASSERT_NO_FATAL_FAILURE(play());
    struct Case {
        const char* line;
        float x, y, z;
        int32_t rx, ry;
        // The fourth part of the position is 0 once a placement is given and 1 when the line has
        // no numbers at all.
        float w;
    };
    const Case cases[] = {
        {"BackGroundAdd(gungame10,st5_a00_i_toori01,(-1300.0,0.0002,90),(abc,16384,0));", -1300.0f, 0.0002f, 90.0f, 0,
         16384, 0.0f},
        {"BackGroundAdd(gungame10,st5_0common_y_sky01a,(0,0,0),(0,0,0),0.0002,0);", 0, 0, 0, 0, 0, 0.0f},
        {"BackGroundAdd(gungame10,st5_a00_i_toori01,(5,6,7),(90,45.9,0));", 5, 6, 7, 90, 45, 0.0f},
        // Nine and more values: the first eight are read and the rest ignored.
        {"BackGroundAdd(gungame10,st5_a00_i_toori01,(1,2,3),(4,5,6),7,8,9,10);", 1, 2, 3, 4, 5, 0.0f},
        {"BackGroundAdd(gungame10,st5_a00_i_toori01);", 0, 0, 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        // Starting each case from an empty list makes front() the background of this line.
        run("BackGroundClear();");
        ASSERT_TRUE(g()->backgrounds.empty());
        run(c.line);
        ASSERT_EQ(g()->backgrounds.size(), 1u) << c.line;
        const CBGround* b = g()->backgrounds.front();
        EXPECT_FLOAT_EQ(b->position.x, c.x) << c.line;
        EXPECT_FLOAT_EQ(b->position.y, c.y) << c.line;
        EXPECT_FLOAT_EQ(b->position.z, c.z) << c.line;
        EXPECT_FLOAT_EQ(b->position.w, c.w) << c.line;
        EXPECT_EQ(b->rotation.x, c.rx) << c.line;
        EXPECT_EQ(b->rotation.y, c.ry) << c.line;
        // The scale stays 1 even in the row whose seventh and eighth numbers are 7 and 8, so those
        // values do not end up in it.
        EXPECT_EQ(b->scale.x, 1.0f);
        EXPECT_EQ(b->scale.z, 1.0f);
        EXPECT_NE(b->model, nullptr) << c.line;
    }
    // Clearing leaves the bank's models alone.
    HyObject3D* model = g()->backgrounds.front()->model;
    run("BackGroundClear();");
    EXPECT_TRUE(g()->backgrounds.empty());
    // The last case used st5_a00_i_toori01, which is entry 13. Backgrounds share the bank's
    // object, so a clear that deleted it would leave the bank with a dangling pointer.
    EXPECT_EQ(DataMgr_GetObject3D(GUN10_BANK, 13), model);
}

// ---------------------------------------------------------------------------
// Labels against the camera motion

TEST_F(PhotoGameTest, LabelsFireWhenTheCameraMotionReachesThem)
{
    ASSERT_NO_FATAL_FAILURE(play());
    // A label holds back the lines after it until the camera motion gets to its frame, and
    // frameLabel shows the label being waited for. The script mixes a label that is due at once,
    // two with nothing between them, and FRAME_END, which waits for the motion's end instead of a
    // number.
    script({"CameraMotionSet(gungame10,st5_sc01_00_Camera);", "FRAME_0:", "SoundRequest(SND_SE_ST5_CAR_START);",
            "FRAME_1:", "SoundRequest(SND_SE_ST5_CAR_BRAKE);", "FRAME_3:", "FRAME_4:",
            "SoundRequest(SND_SE_ST5_CAR_HORN);", "FRAME_END:", "SoundRequest(SND_SE_ST5_CAR_IMPACT);",
            "CameraMotionSet(gungame10,st5_sc02_00_Camera);", "FRAME_30:", "File_End"});
    step();
    EXPECT_EQ(soundCount(747910), 1) << "FRAME_0: goes on in the same frame";
    EXPECT_EQ(soundCount(747902), 0) << "FRAME_1: waits for the next frame";
    EXPECT_EQ(g()->frameLabel, 1);
    EXPECT_EQ(cam()->mode, 4);
    EXPECT_FLOAT_EQ(camFrame(), 1.0f);
    // The motion stood at frame 1 after the first step, so FRAME_1 is now due. Its sound plays and
    // the script goes on to wait at FRAME_3.
    step();
    EXPECT_EQ(soundCount(747902), 1);
    EXPECT_EQ(g()->frameLabel, 3);
    // The motion jumps ahead: the two labels fire in consecutive frames.
    cam()->motion->SetFrame(20.0f);
    // At frame 20 both labels are overdue, yet this step passes FRAME_3 and stops at FRAME_4. The
    // sound behind FRAME_4 comes one step later, so a jump of the motion spreads the labels over
    // several frames.
    step();
    EXPECT_EQ(g()->frameLabel, 4);
    EXPECT_EQ(soundCount(747905), 0);
    step();
    EXPECT_EQ(soundCount(747905), 1);
    EXPECT_EQ(g()->frameLabel, GUN10_LABEL_END);
    // FRAME_END: waits for the end flag, within 5 frames of the motion's end.
    int n = 0;
    // The limit of 400 steps ends the loop if the end flag does not come; the checks below then
    // fail instead of the test hanging.
    while (soundCount(747908) == 0 && n++ < 400)
        step();
    // The first motion is fetched from the bank, because by now the camera already points at the
    // second one.
    EXPECT_GT(static_cast<HyCameraMotion*>(DataMgr_GetData(GUN10_BANK, 45))->GetFrame(), g10test::kSceneEnd - 6.0f)
        << "the first motion ran to its end";
    EXPECT_EQ(soundCount(747908), 1);
    // The next motion restarts at frame 0 in mode 4 with the flag cleared
    // (drawn once since).
    EXPECT_EQ(cam()->mode, 4);
    EXPECT_EQ(cam()->finished, 0);
    EXPECT_EQ(cam()->motion, DataMgr_GetData(GUN10_BANK, 46));
    EXPECT_FLOAT_EQ(camFrame(), 1.0f);
    // The script went on past the camera change in the same step and now waits at the next label.
    EXPECT_EQ(g()->frameLabel, 30);
    // A CameraMotionSet in mode 4 keeps the frame and the flag.
    HyCameraMotion* first = static_cast<HyCameraMotion*>(DataMgr_GetData(GUN10_BANK, 45));
    // Frame 12 and a set flag are values that a rewind or a reset would visibly change. The
    // command swaps the motion pointer and leaves both as they are.
    first->SetFrame(12.0f);
    cam()->finished = 1;
    run("CameraMotionSet(gungame10,st5_sc01_00_Camera);");
    EXPECT_EQ(cam()->motion, first);
    EXPECT_FLOAT_EQ(camFrame(), 12.0f) << "the motion is not rewound";
    EXPECT_EQ(cam()->finished, 1);
    EXPECT_EQ(cam()->mode, 4);
}

// ScriptDue and AnalyScript divide the work: the first answers whether the script may run, and the
// second runs it without asking. A caller that skips ScriptDue would play the script through a
// pause.
TEST_F(PhotoGameTest, FileEndSleepsOnceAndAPausedCameraHoldsTheScript)
{
    ASSERT_NO_FATAL_FAILURE(play());
    script({"SoundRequest(SND_SE_ST5_CAR_START);", "File_End"});
    cam()->hold = 1;
    g()->AnalyScript();  // the interpreter itself does not look at the pause
    EXPECT_EQ(g()->scriptLine, 1);
    script({"SoundRequest(SND_SE_ST5_CAR_START);", "File_End"});
    // The count is taken after the first run, so the later check sees the sound of the second run
    // alone.
    const int before = soundCount(747910);
    EXPECT_FALSE(g()->ScriptDue());
    cam()->hold = 0;
    EXPECT_TRUE(g()->ScriptDue());
    g()->AnalyScript();
    EXPECT_EQ(soundCount(747910), before + 1);
    EXPECT_EQ(g()->scriptLine, 1) << "the end line is never passed";
    EXPECT_FLOAT_EQ(cam()->delay, 60000.0f);
    // The end line is read again on the next call, but it sets its 60000 just for a camera that is
    // awake. A sleep of 7 is not overwritten.
    cam()->delay = 7.0f;
    g()->AnalyScript();
    EXPECT_FLOAT_EQ(cam()->delay, 7.0f) << "a sleeping camera keeps its sleep";
    EXPECT_EQ(g()->scriptLine, 1);
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(PhotoGameTest, LightAndFogCommands)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NE(pLightMgr, nullptr);
    struct Case {
        const char* line;
        bool sets;
        int ax, ay;
    };
    // The arguments are the kind, the scene, the light's number, the colour and two angles about X
    // and Y. A full turn is 65536, so 16384 is a quarter turn, and 8192.9 is cut to 8192. The
    // POINT row must change nothing; its colour of 0.9 differs from the 0.5 left by the rows
    // before it, so a wrong write would show.
    const Case cases[] = {
        {"LightSet(PARALLELROT,BG,2,(0.5,0.25,1.0),(0,16384));", true, 0, 16384},
        {"LightSet(PARALLELROT,BG,2,(0.5,0.25,1.0),(16384,0));", true, 16384, 0},
        {"LightSet(PARALLELROT,BG,2,(0.5,0.25,1.0),(8192.9,-8192));", true, 8192, -8192},
        {"LightSet(POINT,BG,2,(0.9,0.9,0.9),(0,16384));", false, 0, 0},
    };
    for (const Case& c : cases) {
        KfVectorNNGL before;
        float r0, g0, b0;
        pLightMgr->GetParallelLight(0, 2, &r0, &g0, &b0, &before);
        // Light scene 0 is set at once; the scene word "BG" names 11 in the
        // table, so the test uses a scene name that gives 0.
        std::string line = c.line;
        // The four characters ",BG," are replaced together with their commas, so no other part of
        // the line can match. SCENE0 is not in the name table, and an unknown name gives 0.
        line.replace(line.find(",BG,"), 4, ",SCENE0,");
        run(line.c_str());
        KfVectorNNGL d;
        float r, gr, b;
        pLightMgr->GetParallelLight(0, 2, &r, &gr, &b, &d);
        if (!c.sets) {
            EXPECT_FLOAT_EQ(r, r0) << c.line;
            EXPECT_FLOAT_EQ(d.x, before.x) << c.line;
            EXPECT_FLOAT_EQ(d.y, before.y) << c.line;
            continue;
        }
        EXPECT_FLOAT_EQ(r, 0.5f) << c.line;
        EXPECT_FLOAT_EQ(gr, 0.25f) << c.line;
        EXPECT_FLOAT_EQ(b, 1.0f) << c.line;
        // (0, 0, 1) through the unit matrix rotated about X and then about
        // Y: the Y turn reaches the vector first, (sin e, -sin a cos e,
        // cos a cos e) up to the turning sense.
        const double a = c.ax * M_PI / 32768.0, e = c.ay * M_PI / 32768.0;
        // With angles (8192, -8192), both 45 degrees in size, the direction has parts of about
        // 0.707, 0.5 and 0.5. With (0, 16384) it lies wholly along X, and with (16384, 0) wholly
        // along Y.
        const KfVectorNNGL want = Gun10_LightDirection(c.ax, c.ay);
        EXPECT_NEAR(std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z), 1.0, 1e-4);
        // Sizes are compared without their signs, as the formula leaves the turning sense open.
        // The signs are covered further down, where the light's stored direction is compared with
        // the helper's result.
        EXPECT_NEAR(std::fabs(want.x), std::fabs(std::sin(e)), 1e-3) << c.line;
        EXPECT_NEAR(std::fabs(want.y), std::fabs(std::sin(a) * std::cos(e)), 1e-3) << c.line;
        EXPECT_NEAR(std::fabs(want.z), std::fabs(std::cos(a) * std::cos(e)), 1e-3) << c.line;
        EXPECT_NEAR(d.x, want.x, 1e-3) << c.line;
        EXPECT_NEAR(d.y, want.y, 1e-3) << c.line;
        EXPECT_NEAR(d.z, want.z, 1e-3) << c.line;
    }
    ASSERT_NE(pFogMgr, nullptr);
    run("FogSet((0.19,0.09,0.06),0.0,-260.0);");
    EXPECT_EQ(pFogMgr->GetFogEnable(), 1);
    HyAttribute* at = g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->GetCurrentAttribute();
    ASSERT_NE(at, nullptr);
    // The fog is switched off by hand, since otherwise the second FogSet could do nothing and the
    // check would still pass.
    pFogMgr->SetFogEnable(0);
    run("FogSet((0.19,0.09,0.06),0.0,-1300.0);");
    EXPECT_EQ(pFogMgr->GetFogEnable(), 1) << "each FogSet switches the fog on";
}

// A delay of zero or less counts as awake: from -3 a wait of 40 is taken in full. A positive delay
// is kept, so 5 is not replaced by 90, nor 2 by 120. A wait of -30 leaves the delay at 0.
TEST_F(PhotoGameTest, WaitAndCameraSleepSetTheSleepOnlyWhenAwake)
{
    ASSERT_NO_FATAL_FAILURE(play());
    struct Case {
        const char* line;
        float before, after;
    };
    const Case cases[] = {
        {"WAIT(ENEMYALIVE,240);", 0.0f, 240.0f},   {"WAIT(ENEMYALIVE,90);", 5.0f, 5.0f},
        {"WAIT(ENEMYALIVE,-30);", 0.0f, 0.0f},     {"WAIT(ENEMYALIVE,40);", -3.0f, 40.0f},
        {"CameraSleep(120);", 0.0f, 120.0f},       {"CameraSleep(120);", 2.0f, 2.0f},
        {"CameraSleep(12.5);", -1.0f, 12.5f},
    };
    for (const Case& c : cases) {
        cam()->delay = c.before;
        run(c.line);
        EXPECT_FLOAT_EQ(cam()->delay, c.after) << c.line << " from " << c.before;
    }
    cam()->delay = 3.0f;
    // The argument text is a writable array because words are cut out of it in place. The
    // handler's result is 0 here, where the camera is already asleep.
    char args[] = "40;";
    EXPECT_EQ(g()->Analyse_CameraSleep(args), 0);
}

// Two ways of making zombies are covered: EnemyCreate carries everything in one line, while the
// ArticleCreateMulti lines take their group, bank and model from the Begin line before them.
TEST_F(PhotoGameTest, EnemiesAndCrowdsMakeZombies)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_EQ(zm()->zombies.size(), 0u);
    run("EnemyCreate(2P,21,zomb_walker01,EF_DISABLE_TSUKAMI|EF_CARBATTLE_R,lookup_03,(1,2,3),(0,90,0),0,0,0,0);");
    EXPECT_EQ(zm()->zombies.size(), 0u) << "a 2P zombie needs two players";
    // The group number is stored even though no zombie was made for it.
    EXPECT_EQ(g()->groupId, 21);
    run("EnemyCreate(1P,20,zomb_office01,EF_DISABLE_TSUKAMI,znall_tr_stones01z_a,(10,0,-20),(45,-90,1),0,0,0,0);");
    ASSERT_EQ(zm()->zombies.size(), 1u);
    const CZOMBIE* z = zm()->zombies.back();
    EXPECT_EQ(z->groupId, 20);
    EXPECT_EQ(z->modelEntry, 46);
    EXPECT_EQ(z->motion, DataMgr_GetData(GUN10_MOTION_BANK, 2));
    // Degrees become units of 65536 to the turn by the factor 182.04445, which is 65536 / 360, and
    // the fraction is cut off. So 45 gives 8192, -90 gives -16384 and 1 gives 182.
    EXPECT_EQ(z->rotation.x, int32_t(45 * 182.04445f));
    EXPECT_EQ(z->rotation.y, int32_t(-90 * 182.04445f));
    EXPECT_EQ(z->rotation.z, 182);
    EXPECT_FLOAT_EQ(z->position.x, 10.0f);
    EXPECT_FLOAT_EQ(z->position.z, -20.0f);
    EXPECT_FLOAT_EQ(z->scale.y, 1.0f);
    EXPECT_NE(z->model, DataMgr_GetObject3D(GUN10_BANK, 46)) << "a copy of the model";

    // Begin stores the group and looks up both names, 78 for the bank and 48 for the model. These
    // values stay in force for the lines that follow until End.
    run("ArticleCreateMultiBegin(93,CHARA,gungame10,zomb_heavy01);");
    EXPECT_EQ(g()->groupId, 93);
    EXPECT_EQ(g()->groupBank, 78);
    EXPECT_EQ(g()->groupModel, 48);
    // The brackets hold position, turn in degrees, scale and then the bank and name of the motion.
    // The group and model are absent from this line, so the zombie's 93 and 48 can come from Begin
    // alone.
    run("ArticleCreateMulti(MOT_LOOP,WAIT,(2514,2,820),(0,90,0),(1.5,2,1),(znall,znall_wait_mogaki_02),0);");
    ASSERT_EQ(zm()->zombies.size(), 2u);
    z = zm()->zombies.back();
    EXPECT_EQ(z->groupId, 93);
    EXPECT_EQ(z->modelEntry, 48);
    EXPECT_EQ(z->motion, DataMgr_GetData(GUN10_MOTION_BANK, 3));
    EXPECT_EQ(z->rotation.y, int32_t(90 * 182.04445f));
    EXPECT_FLOAT_EQ(z->scale.x, 1.5f);
    EXPECT_FLOAT_EQ(z->scale.y, 2.0f);
    EXPECT_FLOAT_EQ(z->position.x, 2514.0f);
    // End puts back 0 for the group and 0xFFFF for bank and model. Since 0 is a valid table value,
    // it could not mark an unset bank or model.
    run("ArticleCreateMultiEnd();");
    EXPECT_EQ(g()->groupId, 0);
    EXPECT_EQ(g()->groupBank, 0xFFFF);
    EXPECT_EQ(g()->groupModel, 0xFFFF);
}

// The same kind of 2P line that made nothing for a single player makes its zombie here, so the
// first word of EnemyCreate is a condition on the number of players.
TEST_F(PhotoGameTest, TwoPlayersGetTheSecondPlayersZombies)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    run("EnemyCreate(2P,21,zomb_walker01,EF_DISABLE_TSUKAMI,lookup_03,(1,2,3),(0,90,0),0,0,0,0);");
    ASSERT_EQ(zm()->zombies.size(), 1u);
    EXPECT_EQ(zm()->zombies.back()->groupId, 21);
}

TEST_F(PhotoGameTest, ShaderAmbientSoundPhaseAndCarCommands)
{
    ASSERT_NO_FATAL_FAILURE(play());
    run("SetShaderParam(EDGE_OPPOSITE_LIGHT,0.5,0.25,0.125,0);");
    EXPECT_FLOAT_EQ(pLightMgr->uniform1[0], 0.5f);
    EXPECT_FLOAT_EQ(pLightMgr->uniform1[1], 0.25f);
    EXPECT_FLOAT_EQ(pLightMgr->uniform1[2], 0.125f);
    run("SetShaderParam(INCIDENCE,0.1,0.2,0.3,0.4);");
    // The value set by INCIDENCE is remembered, so the line with the unknown name can be shown not
    // to write its 9 there.
    const float u2 = pLightMgr->uniform2[0];
    run("SetShaderParam(SOMETHING,9,9,9,9);");
    EXPECT_FLOAT_EQ(pLightMgr->uniform2[0], u2);
    char unknown[] = "SOMETHING,1,2,3,4;";
    EXPECT_EQ(g()->Analyse_SetShaderParam(unknown), 0);

    // The arrays are indexed by scene number, 1 to 4, and element 0 stays unset. They hold the
    // ambient colours from before the command for comparison with those after it.
    float r[5], gr[5], b[5];
    for (int s = 1; s <= 4; s++)
        pLightMgr->GetGlobalAmbient(s, &r[s], &gr[s], &b[s]);
    run("GlobalAmbientSet(BG,0.9,0.8,0.7);");
    for (int s = 1; s <= 4; s++) {
        float r2, g2, b2;
        pLightMgr->GetGlobalAmbient(s, &r2, &g2, &b2);
        EXPECT_FLOAT_EQ(r2, r[s]) << "scene 12 changes nothing";
        EXPECT_FLOAT_EQ(b2, b[s]);
    }

    // The log is emptied so that entry 0 is the request made by the next line.
    calls.se.clear();
    run("SoundRequest(SND_SE_ST5_CAR_BRAKE,1,0);");
    ASSERT_EQ(calls.se.size(), 1u);
    EXPECT_EQ(calls.se[0].id, 747902);
    EXPECT_EQ(calls.se[0].slot, -1) << "once, in the first free slot";

    // SetPhase does not store its argument: 1 sets the sub-phase to 2, 2 sets it to 4, and 3
    // leaves it alone.
    const int8_t sub = g()->subPhase;
    run("SetPhase(3);");
    EXPECT_EQ(g()->subPhase, sub);
    run("SetPhase(1);");
    EXPECT_EQ(g()->subPhase, 2);
    run("SetPhase(2);");
    EXPECT_EQ(g()->subPhase, 4);

    // The message acts when the target is PLAYERCAR and the verb is SET. The two lines after it
    // break one condition each and name the motion 108, so the car staying on 110 shows that both
    // are checked.
    run("ArticleMessage(PLAYERCAR,SET,MOTDATA_gungame10_car_st5_sc03_00_01);");
    EXPECT_EQ(g()->carMotion, DataMgr_GetData(GUN10_BANK, 110));
    EXPECT_FLOAT_EQ(g()->carFrame, 15.0f) << "the motion's start";
    run("ArticleMessage(OTHERCAR,SET,MOTDATA_gungame10_car_st5_sc01_00_01);");
    EXPECT_EQ(g()->carMotion, DataMgr_GetData(GUN10_BANK, 110));
    run("ArticleMessage(PLAYERCAR,GO,MOTDATA_gungame10_car_st5_sc01_00_01);");
    EXPECT_EQ(g()->carMotion, DataMgr_GetData(GUN10_BANK, 110));
}

// ---------------------------------------------------------------------------
// The built-in content

TEST_F(PhotoGameTest, EveryStatementOfTheContentIsACommand)
{
    ASSERT_NO_FATAL_FAILURE(play());
    int labels = 0, statements = 0, ends = 0;
    for (int i = 0; i < GUN10_ORDER_LINES; i++) {
        const std::string line = ORDER[i];
        if (line == "File_End") {
            EXPECT_EQ(i, GUN10_ORDER_LINES - 1);
            ends++;
            continue;
        }
        // Searching backwards from position 0 can match just at the start of the line, so this is
        // a test for a prefix.
        if (line.rfind("FRAME_", 0) == 0) {
            labels++;
            continue;
        }
        statements++;
        const std::string name = line.substr(0, line.find('('));
        EXPECT_NE(g()->FindCommand(name.c_str()), nullptr) << line;
        // A statement without its semicolon would still run, but with empty words and zeros in
        // place of its arguments, so the slip would be hard to notice in play.
        EXPECT_NE(line.find(';'), std::string::npos) << line;
    }
    EXPECT_EQ(ends, 1);
    // The 57 labels, 293 statements and one end line add up to 351 lines. These counts must be
    // changed together with the content.
    EXPECT_EQ(labels, 57);
    EXPECT_EQ(statements, 293);
    EXPECT_STREQ(ORDER[0], "BackgroundAcrSet(gungame10,zelk_battle_stage05_exp,zelk_battle_stage05_exp);");
}

TEST_F(PhotoGameTest, TheContentRunsThroughThreeScenesToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(play());
    // SetScript picks the content; the line number and the label are put back by hand so that the
    // run starts from a known state.
    g()->SetScript(nullptr, 0);  // the built-in content from its first line
    g()->scriptLine = 0;
    g()->frameLabel = GUN10_LABEL_RUN;
    g()->timeLeft = 1e6f;  // the ride outlasts the test's time limit
    setScale(2.0f);
    std::vector<const void*> motions;
    std::set<int> destroyedEmpty;
    int lastLine = -1;
    // The run is limited to 4000 steps and also stops if the game leaves the play phase, so a
    // script that gets stuck fails the checks below instead of looping forever.
    for (int i = 0; i < 4000 && g()->phase == MG_LOOP; i++) {
        // The end line puts the camera to sleep for 60000, which then counts down. Testing for
        // more than 50000 recognises that sleep without depending on the exact value left.
        if (g()->scriptLine == GUN10_ORDER_LINES - 1 && cam()->delay > 50000.0f)
            break;
        // The line number from before the step is kept: the lines from here up to the new number
        // are the ones this step has passed.
        const int line = g()->scriptLine;
        step();
        // The clock is filled up again after each step, so the time limit cannot end the ride.
        g()->timeLeft = 1e6f;
        // A motion is recorded when it differs from the last one, which turns the many frames of a
        // scene into one entry.
        if (cam()->motion && (motions.empty() || motions.back() != cam()->motion))
            motions.push_back(cam()->motion);
        // After an ArticleDestroy(g) runs, no zombie of g is left.
        for (int l = line; l < g()->scriptLine && l < GUN10_ORDER_LINES; l++) {
            int group = 0;
            if (std::sscanf(ORDER[l], "ArticleDestroy(%d);", &group) == 1) {
                bool any = false;
                // If a later line of the same step makes zombies, the group may have been filled
                // again before the test can look. Such a destroy is not judged.
                for (int k = l + 1; k < g()->scriptLine; k++)
                    any |= std::strncmp(ORDER[k], "ArticleCreateMulti", 18) == 0 ||
                           std::strncmp(ORDER[k], "EnemyCreate", 11) == 0;
                if (!any) {
                    for (const CZOMBIE* z : zm()->zombies)
                        EXPECT_NE(z->groupId, group) << ORDER[l];
                    destroyedEmpty.insert(group);
                }
            }
        }
        lastLine = g()->scriptLine;
    }
    EXPECT_EQ(lastLine, GUN10_ORDER_LINES - 1);
    EXPECT_GT(cam()->delay, 50000.0f);
    ASSERT_EQ(motions.size(), 3u);
    EXPECT_EQ(motions[0], DataMgr_GetData(GUN10_BANK, 45));
    EXPECT_EQ(motions[1], DataMgr_GetData(GUN10_BANK, 46));
    EXPECT_EQ(motions[2], DataMgr_GetData(GUN10_BANK, 47));
    // The set proves that the check above really ran for each of these eight groups and did not
    // pass merely by being skipped.
    EXPECT_EQ(destroyedEmpty, (std::set<int>{20, 90, 91, 92, 93, 94, 95, 96}));
    EXPECT_EQ(g()->subPhase, 4) << "the two SetPhase lines";
    EXPECT_TRUE(g()->loopSounds.empty()) << "every loop sound stopped";
}

}  // namespace
