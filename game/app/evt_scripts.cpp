// The event scripts the game carries: the stage-1 boss fight, the attract
// sequence and the ending, with their index entries and tables.
#include <bit>

#include "game/app/evt_mgr.h"

namespace {

// Floats share the int32_t arrays as raw bits: F(1.0f) stores 0x3F800000, while a plain cast would
// store 1 and turn 0.35f into 0. A bare float literal does not compile in these lists, because it
// is a narrowing conversion.
constexpr int32_t F(float f) { return std::bit_cast<int32_t>(f); }

// Opcodes used below.
enum : int32_t {
    // An instruction in the scripts below is an opcode, the number of its argument words, then
    // those words, so the next one starts 2 + count words on: WAIT, 2, 261, 0 takes four. The
    // count is typed by hand and must match, or what follows is read out of step.
    END = 0, SCENEINIT = 1, SELECTINIT = 2, BANKENTRY = 5, BANKFLUSH = 8, BGCLEAR = 10, BGMODEL = 11,
    // REFLECTCHANGE takes the same first seven words as REFLECTSTART, six floats and an integer;
    // the boss script uses it to take the second float from 2.5 to 2.0 ahead of REFLECTSTOP.
    BGVODOZUVIDATA = 15, REFLECTSTART = 19, REFLECTSTOP = 20, REFLECTCHANGE = 21, ACRDESTROY = 26,
    AMBIENTSET = 27, LIGHTSET = 28, LIGHTUNIFORM = 29, LIGHTUNIFORMINTER = 30, FOGSET = 31,
    // HOLDMODEON is followed by HOLDMODEOFF before STAGEEND wherever it is used below. The boss
    // script goes through the pair twice, so keep them balanced when cutting a section.
    SUBTITLESETUP = 33, SUBTITLERESTORE = 36, HOLDMODEON = 37, HOLDMODEOFF = 38, SETVAR = 46,
    CAMMOTION = 47, CAMMODE = 48, CAMMOTIONFRAME = 51, BOSSSTAGE = 55, STAGEEND = 59, WAIT = 60,
    // The count after IF covers its own two words, not the body; the body runs on as ordinary
    // instructions up to ENDIF.
    IF = 70, ENDIF = 73, BOSSCREATE = 82, BOSSDESTROY = 83, ARTICLECREATE = 85,
    // The ending destroys each telop by its id before it creates the next, which is how id 1 can
    // be used twice.
    ARTICLEDESTROY = 86, TELOPCREATE = 94, TELOPDESTROY = 95, BGMREQUEST = 97, BGMSTOP = 98,
    WAITCAMFRAME = 102, WHITEOUT = 103, WHITEIN = 104, BANKFREE = 6, SETSUBWEAPONCOLLISION = 113,
    // SCREENEFFECTONINTER ends in a plain integer, 60 in the ending, while LIGHTUNIFORMINTER ends
    // in a float, F(60.0f). Keep the word type of each opcode: the bits of integer 60 read as a
    // float are almost zero.
    SETENEMYCOLLISION = 111, ENABLESUBWEAPON = 115, SCREENEFFECTOFF = 117, SCREENEFFECTON = 116, SCREENEFFECTONINTER = 118,
    SCREENEFFECTOFFINTER = 119, EFFECTOFF = 138, PASSCHECKPOINT = 124, DECIDEENDINGPATTERN = 132,
    MOVIELOAD = 133, MOVIEPLAY = 135, MOVIERELEASE = 137, BGCLEARALL = 10,
};

// Argument words for CAMMODE and HOLDMODEON. They are 258 and 259, so a plain 1 or 0 in their
// place would be a different word.
enum : int32_t { T = 258, NO = 259 };

}  // namespace

// ---------------------------------------------------------------------------
// Stage 1, the boss fight (mini game 0).

const int32_t EventScript_stage01_boss[] = {
    SELECTINIT, 1, 0,
    WAIT, 2, 261, 0,
    SETENEMYCOLLISION, 3, 324, 0, 33,
    SETENEMYCOLLISION, 3, 62, 19, 256,
    SETSUBWEAPONCOLLISION, 3, 357, 0, 257,
    ENABLESUBWEAPON, 0,
    SUBTITLERESTORE, 0,
    SUBTITLESETUP, 2, 239, 92,
    BGVODOZUVIDATA, 3, 239, 93, 94,
    WAIT, 1, 261,
    SCENEINIT, 1, 0,
    AMBIENTSET, 4, 1, F(0.35f), F(0.35f), F(0.4f),
    AMBIENTSET, 4, 4, F(0.5f), F(0.5f), F(0.5f),
    CAMMODE, 2, 0, NO,
    // Key 2 (word 57): the entry after a scene change.
    LIGHTSET, 7, 306, 1, 0, 3, F(1.0f), F(0.9f), F(0.8f),
    LIGHTSET, 9, 300, 3, 0, F(0.8f), F(0.8f), F(0.9f), F(0.0f), F(-1.0f), F(-0.5f),
    LIGHTSET, 9, 300, 2, 0, F(0.6f), F(0.5f), F(0.5f), F(0.3f), F(-1.0f), F(0.2f),
    FOGSET, 5, F(0.1f), F(0.1f), F(0.15f), F(-35.0f), F(-600.0f),
    AMBIENTSET, 4, 2, F(0.3f), F(0.3f), F(0.35f),
    LIGHTUNIFORM, 4, 308, F(0.2f), F(0.2f), F(0.25f),
    LIGHTUNIFORM, 5, 309, F(0.0f), F(0.0f), F(0.0f), F(1.0f),
    SCREENEFFECTOFF, 1, 310,
    HOLDMODEON, 1, NO,
    REFLECTSTART, 10, F(0.0f), F(2.5f), F(0.0f), F(0.0f), F(1.0f), F(0.0f), 0, 512, 512, 0,
    BOSSSTAGE, 1, 287,
    BGMREQUEST, 2, 10, 1,
    BOSSCREATE, 9, 0, 33, 0, F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f),
    WAIT, 2, 263, 88,
    ACRDESTROY, 1, 88,
    ACRDESTROY, 1, 89,
    BGMSTOP, 1, 1,
    HOLDMODEOFF, 0,
    EFFECTOFF, 0,
    SCREENEFFECTOFF, 1, 310,
    SCREENEFFECTOFF, 1, 311,
    FOGSET, 5, F(0.1f), F(0.1f), F(0.15f), F(-35.0f), F(-200.0f),
    LIGHTSET, 9, 300, 3, 0, F(0.9f), F(0.8f), F(0.8f), F(0.0f), F(-1.0f), F(0.3f),
    LIGHTSET, 9, 300, 2, 0, F(0.4f), F(0.4f), F(0.5f), F(-0.3f), F(-1.0f), F(0.0f),
    AMBIENTSET, 4, 2, F(0.4f), F(0.4f), F(0.4f),
    AMBIENTSET, 4, 1, F(0.4f), F(0.4f), F(0.45f),
    LIGHTUNIFORMINTER, 5, 308, F(0.3f), F(0.3f), F(0.3f), F(60.0f),
    SETVAR, 2, 1, 291,
    BOSSSTAGE, 1, 288,
    WAIT, 1, 272,
    HOLDMODEON, 1, NO,
    ARTICLEDESTROY, 1, -1,
    ACRDESTROY, 1, -1,
    REFLECTCHANGE, 7, F(0.0f), F(2.0f), F(0.0f), F(0.0f), F(1.0f), F(0.0f), 0,
    BGCLEAR, 0,
    CAMMOTION, 2, 239, 66,
    CAMMODE, 2, 9, T,
    CAMMOTIONFRAME, 1, 281,
    WAITCAMFRAME, 1, -1,
    WAIT, 1, 275,
    BOSSDESTROY, 0,
    BOSSSTAGE, 1, 289,
    CAMMODE, 2, 0, NO,
    HOLDMODEOFF, 0,
    REFLECTSTOP, 1, 0,
    PASSCHECKPOINT, 1, 7,
    STAGEEND, 0,
    END, 0,
};

const int32_t EventScript_stage01_boss_words = int32_t(sizeof EventScript_stage01_boss / sizeof(int32_t));
// Catches an added or lost word, but not an edit that keeps the total. Moving words across the key
// 2 entry passes here and still leaves the offset in the index wrong.
static_assert(sizeof EventScript_stage01_boss / sizeof(int32_t) == 289, "stage-1 boss script length");

// Pairs of key and word offset; keys 0 and 1 both start at the top. The instructions before key 2
// take 3+4+5+5+5+2+2+4+5+3+3+6+6+4 = 57 words. The offset must land on an opcode, so recount it
// after any change above that point.
const SEvtIndex EventIndex_stage01_boss[3] = {{0, 0}, {1, 0}, {2, 57}};

// ---------------------------------------------------------------------------
// The attract sequence.

const int32_t EventScript_advertise[] = {
    SELECTINIT, 1, 4,
    // Key 2 (word 3).
    SCENEINIT, 1, 4,
    BANKENTRY, 1, 111,
    WAIT, 1, 261,
    BGCLEAR, 0,
    CAMMODE, 2, 0, NO,
    MOVIELOAD, 4, 0, 90, 0, 2,
    MOVIEPLAY, 1, 0,
    WAIT, 2, 277, 0,
    MOVIERELEASE, 1, 0,
    CAMMODE, 3, 0, T, T,
    REFLECTSTOP, 1, 0,
    STAGEEND, 0,
    END, 0,
};

const int32_t EventScript_advertise_words = int32_t(sizeof EventScript_advertise / sizeof(int32_t));
static_assert(sizeof EventScript_advertise / sizeof(int32_t) == 46, "attract script length");

// Key 2 skips just SELECTINIT, 1, 4, which is three words, and so begins at SCENEINIT.
const SEvtIndex EventIndex_advertise[3] = {{0, 0}, {1, 0}, {2, 3}};

// ---------------------------------------------------------------------------
// The ending.

#define ENDING_TELOP(id, kind) TELOPCREATE, 7, id, kind, 0, 320, 400, 0, 0
// Expands to 20 words: opcode, count and 18 arguments, of which id, x and z vary. The seven uses
// place ids 17 to 23 in a V, x going from -6 to 6 in steps of 2 while z goes from -10 to -16 and
// back.
#define ENDING_ARTICLE(id, x, z)                                                                              \
    ARTICLECREATE, 18, id, 40, 0, 0, F(x), F(0.0f), F(z), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(1.0f),    \
        F(1.0f), 0, 0, -1, -1, -1
// Four instructions in 16 words, in an order to keep: load, play, wait, release. It has no
// trailing comma, so the caller supplies one, as in an IF block, where ENDIF follows.
#define ENDING_MOVIE(movie)                                                                                   \
    MOVIELOAD, 4, 0, movie, 0, 2, MOVIEPLAY, 1, 0, WAIT, 2, 277, 0, MOVIERELEASE, 1, 0

// Bank numbers tie the steps together: 296, 301 and 302 are entered, waited for, used by BGMODEL
// and freed after BGCLEAR, and 66 is the first word of the CAMMOTION lines. DECIDEENDINGPATTERN
// has to stay ahead of the IF blocks, which pair the values 0 to 3 with movies 68 to 71.
const int32_t EventScript_ending[] = {
    SELECTINIT, 1, 5,
    // Key 2 (word 3).
    BGMREQUEST, 2, 2, 0,
    HOLDMODEON, 1, NO,
    MOVIELOAD, 4, 0, 67, 0, 2,
    MOVIEPLAY, 1, 0,
    WAIT, 2, 277, 0,
    MOVIERELEASE, 1, 0,
    ENDING_TELOP(0, 0),
    // The cut scene: background models, stage objects and three camera motions.
    BANKENTRY, 1, 296,
    BANKENTRY, 1, 301,
    BANKENTRY, 1, 302,
    BANKENTRY, 1, 66,
    WAIT, 1, 261,
    BGMODEL, 2, 296, 0,
    BGMODEL, 2, 296, 1,
    BGMODEL, 2, 301, 0,
    BGMODEL, 2, 301, 1,
    BGMODEL, 5, 302, 0, F(0.0f), F(0.0f), F(-20.0f),
    ENDING_ARTICLE(17, -6.0f, -10.0f),
    ENDING_ARTICLE(18, -4.0f, -12.0f),
    ENDING_ARTICLE(19, -2.0f, -14.0f),
    ENDING_ARTICLE(20, 0.0f, -16.0f),
    ENDING_ARTICLE(21, 2.0f, -14.0f),
    ENDING_ARTICLE(22, 4.0f, -12.0f),
    ENDING_ARTICLE(23, 6.0f, -10.0f),
    AMBIENTSET, 4, 1, F(0.5f), F(0.5f), F(0.5f),
    LIGHTSET, 9, 300, 1, 0, F(1.0f), F(0.95f), F(0.9f), F(0.0f), F(-1.0f), F(-0.5f),
    LIGHTSET, 9, 300, 1, 1, F(0.3f), F(0.3f), F(0.4f), F(0.0f), F(1.0f), F(0.5f),
    AMBIENTSET, 4, 2, F(0.4f), F(0.4f), F(0.45f),
    LIGHTUNIFORMINTER, 6, 309, F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(60.0f),
    CAMMODE, 2, 0, NO,
    SCREENEFFECTON, 2, 311, F(0.0f),
    CAMMOTION, 2, 66, 0,
    CAMMODE, 2, 9, NO,
    SCREENEFFECTONINTER, 4, 311, F(0.0f), F(0.8f), 60,
    WAITCAMFRAME, 1, 120,
    TELOPDESTROY, 1, 0,
    ENDING_TELOP(1, 1),
    WAITCAMFRAME, 1, 240,
    TELOPDESTROY, 1, 1,
    ENDING_TELOP(4, 1),
    WAITCAMFRAME, 1, -1,
    CAMMOTION, 2, 66, 1,
    CAMMODE, 2, 9, NO,
    WAITCAMFRAME, 1, 90,
    SCREENEFFECTOFFINTER, 3, 311, F(0.8f), 350,
    WAITCAMFRAME, 1, 200,
    TELOPDESTROY, 1, 4,
    ENDING_TELOP(1, 1),
    WAITCAMFRAME, 1, -1,
    SCREENEFFECTOFF, 1, 311,
    EFFECTOFF, 0,
    WHITEOUT, 1, 20,
    WAIT, 3, 269, 20, 1,
    TELOPDESTROY, 1, 1,
    ARTICLEDESTROY, 1, 17,
    ARTICLEDESTROY, 1, 23,
    CAMMOTION, 2, 66, 2,
    CAMMODE, 2, 9, NO,
    WHITEIN, 1, 20,
    ENDING_TELOP(2, 2),
    WAITCAMFRAME, 1, -1,
    TELOPDESTROY, 1, 2,
    ARTICLEDESTROY, 1, -1,
    BGCLEAR, 0,
    BANKFREE, 1, 296,
    BANKFREE, 1, 301,
    BANKFREE, 1, 302,
    WAIT, 3, 269, 60, 1,
    // The closing movie by the ending pattern.
    DECIDEENDINGPATTERN, 0,
    IF, 2, 324, 0, ENDING_MOVIE(68), ENDIF, 0,
    IF, 2, 324, 1, ENDING_MOVIE(69), ENDIF, 0,
    IF, 2, 324, 2, ENDING_MOVIE(70), ENDIF, 0,
    IF, 2, 324, 3, ENDING_MOVIE(71), ENDIF, 0,
    ENDING_TELOP(3, 3),
    WAIT, 2, 262, 3,
    TELOPDESTROY, 1, 3,
    BGMSTOP, 1, 0,
    CAMMODE, 2, 0, NO,
    HOLDMODEOFF, 0,
    STAGEEND, 0,
    END, 0,
};

#undef ENDING_TELOP
#undef ENDING_ARTICLE
#undef ENDING_MOVIE

const int32_t EventScript_ending_words = int32_t(sizeof EventScript_ending / sizeof(int32_t));
static_assert(sizeof EventScript_ending / sizeof(int32_t) == 530, "ending script length");

// As in the attract sequence, key 2 starts behind the three words of SELECTINIT, here at
// BGMREQUEST.
const SEvtIndex EventIndex_ending[3] = {{0, 0}, {1, 0}, {2, 3}};

// ---------------------------------------------------------------------------
// Tables

const SEvtTable EventData_St01[1] = {{EventScript_stage01_boss, EventIndex_stage01_boss, 3}};
// Rows without an initializer are null pointers, so a row must be checked before it is indexed.
// The row given here points to an array of one table, which makes 0 its sole valid second index.
const SEvtTable* const g_EventData[EVT_EVENT_DATA_ROWS] = {EventData_St01};
// The position is the index: 0 is the attract sequence, 1 the ending. The 3 in each row repeats
// the length of the index array by hand and must change with it.
const SEvtTable g_ExtraEventData[EVT_EXTRA_EVENT_TABLES] = {
    {EventScript_advertise, EventIndex_advertise, 3},
    {EventScript_ending, EventIndex_ending, 3},
};
