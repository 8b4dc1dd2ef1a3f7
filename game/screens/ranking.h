// The ranking mode's task: the two top-10 tables of the settings' ranking
// record (pairs first, then single players) sliding in and out in groups of
// five over a 3-D background with a looping camera motion, a scrolling
// texture and two parallel lights of its own light manager; then the logo.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/screens/screen_common.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyObject3D;
struct tagRANKDATA;
struct tagRANKDATA_BOTH;

enum : int {
    RANKING_BANK_3D = 160,
    RANKING_BANK_CSE = 161,
    RANKING_ROWS = 10,
    RANKING_OBJECTS = 4,
    RANKING_SCORE_DIGITS = 6,
    RANKING_ENTRY_CAMERA = 0,
    RANKING_ENTRY_HEADING = 12,
    RANKING_ENTRY_PAIR_ROW = 11,
    RANKING_ENTRY_SOLO_ROW = 13,
    RANKING_ENTRY_CROPS = 51,
    RANKING_ENTRY_TEXTURE = 54,
    RANKING_MUSIC = 67,
    RANKING_PAIR_VOICE = 0x1007B,
    RANKING_SOLO_VOICE = 0x1004A,
    RANKING_ROW_START_X = 1920,
    RANKING_ROW_STEP = 83,
    RANKING_ROW_WINDOW = 15,
};

// One-player row in display form: name characters (first first), score
// digits (ones first), the player side.
struct RANKING_STRUCT_1P {
    RANKING_STRUCT_1P() : soloName{}, soloScoreDigit{}, soloSide(0) {}
    int32_t soloName[3];
    int32_t soloScoreDigit[RANKING_SCORE_DIGITS];
    int32_t soloSide;
};
static_assert(sizeof(RANKING_STRUCT_1P) == 10 * 4, "10 ints");

// Two-player row in display form; the compatibility as ones, tens and the
// value divided by 100.
struct RANKING_STRUCT_BOTH {
    RANKING_STRUCT_BOTH()
        : pairName1{}, pairScore1Digit{}, pairName2{}, pairScore2Digit{}, pairRateDigit{}
    {
    }
    int32_t pairName1[3];
    int32_t pairScore1Digit[RANKING_SCORE_DIGITS];
    int32_t pairName2[3];
    int32_t pairScore2Digit[RANKING_SCORE_DIGITS];
    int32_t pairRateDigit[3];
};
static_assert(sizeof(RANKING_STRUCT_BOTH) == 21 * 4, "21 ints");

// The name frame of a character: c itself, 26 for an empty place (-1), 27
// for character 26.
int Ranking_LetterFrame(int32_t c);

class CRanking : public MlTask {
public:
    // Sound cleared, then Init; `mode` is not read.
    CRanking(MlTask* parent, int mode);
    // Exit, then the members.
    ~CRanking() override;

    // Its light manager, lights, fog off, lamps, banks 160 and 161 requested.
    void Init();
    // Once banks 160 and 161 are in: the objects, the camera motion, the
    // sprites, the display records, ready, the music.
    void Pre() override;
    void PreOut() override {}
    // Once ready and not paused: the rows composed on the first call, then
    // headings, row slides and the state changes; the logo after 1023 calls.
    void Main() override;
    void MainOut() override {}
    // Once ready and not paused: the background in layer 5, the table in 16.
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    // The display records from the settings' ranking record.
    void DateInterface();
    // The display records written into the row sprites.
    void SetData();
    // Streams stopped, everything owned deleted, fog off, banks freed and the
    // job queue run to its end.
    void Exit();

    bool IsReady() const { return Screen_IsReady(this); }

    HyObject3D* rankObject[RANKING_OBJECTS];
    SharedPointer<CCameraCtrl> rankCamera;
    CCsPlayer soloHeading;
    CCsPlayer pairHeading;
    CCsPlayer pairRow[RANKING_ROWS];
    CCsPlayer soloRow[RANKING_ROWS];
    CellSprite::CScene* soloHeadingScene;
    CellSprite::CScene* pairHeadingScene;
    CellSprite::CScene* pairRowScene[RANKING_ROWS];
    CellSprite::CScene* soloRowScene[RANKING_ROWS];
    CCsTextureCrops* rankCrops;
    float rankCounter;
    float uvScroll;
    int32_t firstFrame;
    int32_t rankState;
    KfVectorNNGL pairRowPos[RANKING_ROWS];
    KfVectorNNGL soloRowPos[RANKING_ROWS];
    RANKING_STRUCT_BOTH* pairDisplay;
    RANKING_STRUCT_1P* soloDisplay;
    tagRANKDATA* soloRecords;
    tagRANKDATA_BOTH* pairRecords;

private:
    void _restartCamera();
    void _moveRows();
};

MlTask* new_Ranking(MlTask* parent, int mode);
