// One segment of the scrolling race's course: it owns the hearts, golden
// hearts, frogs, oil cans and wooden boxes lying on it, holds its duck and
// its three background pieces through shared pointers, and keeps its own
// copy of both players' characters, which the game and every other segment
// share.
#pragma once

#include <cstdint>
#include <vector>

#include "game/pedalgames/race10/race_objects.h"
#include "game/pedalgames/shared_pointer.h"

class HyEnv;

// Placement tables by segment number: boxes and cans (6 a box, 5 a can in
// lanes 0 to 3 of rows 0 to 2), frogs (3 in lanes 0 to 7, byte 8 the swim
// direction, byte 9 the swim speed x 50) and the rebirth lanes in row 3;
// the single-player tables cover segments 0 to 2.
extern const int8_t P10_Can_Box_Table_Table[8][5][10];
extern const int8_t P10_player1_ph1_Can_Box_table[3][5][10];
extern const int8_t P10_player2_ph1_Can_Box_table[3][5][10];
// Hearts: 7 a heart, 8 a golden heart, in rows 0 to 3 and lanes 0 to 3.
extern const int8_t Heart_Table_Table[8][5][5];
extern const int8_t P10_Player1_ph1_heart_table[3][5][5];
extern const int8_t P10_Player2_ph1_heart_table[3][5][5];

// The entry of a placement table for a segment number and player mode:
// segment 8 on takes entry 7 of the two-player table; segments 3 to 7 and
// player mode 2 that of the segment; modes 0 and 1 below 3 that of their
// single-player table; null for any other mode.
const int8_t* P10_BoxTableEntry(int segmentNumber, signed char playerMode);
const int8_t* P10_HeartTableEntry(int segmentNumber, signed char playerMode);

inline constexpr float P10_FROG_FIELD = 225.0f;

class P10_Stage {
public:
    // An empty segment at the origin: no objects, no characters.
    P10_Stage();
    // A segment at `position` placed for the segment number and player mode
    // (everything but the hearts); boxes, cans and frogs start `depth` below
    // it. The two leading values are not used.
    P10_Stage(float, float, const KfVectorNNGL& position, float depth, int segmentNumber, signed char playerMode);
    // clear, then the backgrounds (last to first) and the duck, then the
    // array buffers, then player 2's character and player 1's.
    virtual ~P10_Stage();
    P10_Stage(const P10_Stage&) = delete;
    P10_Stage& operator=(const P10_Stage&) = delete;

    // Keeps its own copy of both characters.
    void GetPlayer(SharedPointer<CTovin> tovin, SharedPointer<CTovina> tovina);
    // Deletes the objects of the five arrays, each array from its first
    // entry on (null entries skipped); the arrays end empty with their
    // buffers kept.
    void clear();

    // Drops the characters, the duck and the backgrounds and resets the
    // play values; the object lists, the layout and the start position stay.
    void ParamReset();
    // Places the segment: layout from the tables, then boxes and cans,
    // frogs, backgrounds and perhaps a duck.
    void initiate(float, float, const KfVectorNNGL& position, float depth, int segmentNumber,
                  signed char playerMode);
    void Box_Can_init(float, float, float depth);
    void Frog_init(float, float width, float depth);
    void BG_init(int segmentNumber);
    // Segments 1 to 4 get a duck about half of the time.
    void Duck_init(int segmentNumber);
    // Appends the hearts of the segment number and mode, then finds their
    // supports. The leading and trailing values are not used.
    void Hearts_init(float, float, int segmentNumber, signed char playerMode, int);
    // Each ordinary heart takes the first box under it (within 0.1 in x and
    // z), else the first can at its x and z, as the support of its shadow.
    void __init_heart_shadow();
    // Moves the segment and every object by the same step; the start
    // position stays.
    void SetStagePos(const KfVectorNNGL& position);
    // One frame of every object's motion and the duck's.
    void AllLogic();
    void CansMotionExec();

    // Tests both heroes against the segment: where they came down (bank,
    // frog, river, can or box) and the hearts they touch.
    void CheckCollision();
    void __check_one_player_collision(SharedPointer<CPlayerRole> player);
    bool __collision_with_riverbank(SharedPointer<CPlayerRole> player);
    bool __collision_with_frog(SharedPointer<CPlayerRole> player);
    bool __collision_with_river(SharedPointer<CPlayerRole> player);
    bool __collision_with_can(SharedPointer<CPlayerRole> player);
    bool __collision_with_box(SharedPointer<CPlayerRole> player);
    bool __collision_with_heart(SharedPointer<CPlayerRole> player);
    bool __collision_with_golden_heart(SharedPointer<CPlayerRole> player);

    // Queues boxes, cans, frogs, hearts with their shadows, backgrounds and
    // the duck into the current environment `env`.
    void Draw(HyEnv* env);
    void HeartsDraw(HyEnv* env);
    void BGDraw();

    SharedPointer<CTovin> tovin;
    SharedPointer<CTovina> tovina;
    std::vector<P10Heart*> hearts;
    std::vector<P10Heart*> goldHearts;
    std::vector<CCorpseFrog*> frogs;
    std::vector<COilcan*> cans;
    std::vector<CWoodbox*> boxes;
    SharedPointer<P10_Duck> duck;
    SharedPointer<CBackGround> backgrounds[3];

    // Play values.
    int32_t laneMarks[4];
    int8_t layout[3][10];
    int8_t heartGrid[4][4];
    float canAmplitude;
    float canPeriod;
    float clock;
    KfVectorNNGL position;
    KfVectorNNGL startPosition;
    uint8_t placed;
    uint8_t farBank;
    int32_t pendingPoints[2];
    KfVectorNNGL eventPosition[2];
    uint8_t comboBreak[2];

private:
    // The duck paddles along z and turns at z = 100 and -200.
    void _duckMotion();
    // Takes the first heart of the list the player touches: `points` pending
    // for the player and the sound `se` (0 none); the heart is deleted.
    bool _takeHeart(std::vector<P10Heart*>& list, CPlayerRole* player, int32_t points, int se);
};
