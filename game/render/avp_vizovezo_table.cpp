// The resource map of the game's effect packages: per category the model,
// texture-list, motion and camera-motion lists of {key, bank, entry index}.
// Beyond the entries the game's data fixes, the lists follow one rule: keys
// run from 0 (category 90's motions from 100), alternate over the row's banks,
// and each bank's items are numbered in the order the lists take them.
#include "game/render/avp_vizovezo.h"

namespace {
// Key k goes to bank 389, 390 or 405 as k mod 3 is 0, 1 or 2, and k / 3 is its step within that
// bank. On 389 the steps count from 4, above the entries 0 to 2 that c41Model takes, so key 21
// gives 389, entry 4 + 7 = 11. With 23 keys, 405 gets seven models and the other two banks eight.
const SAvpResourceEntry c70Model[] = {
    {0, 389, 4}, {1, 390, 0}, {2, 405, 0}, {3, 389, 5}, {4, 390, 1}, {5, 405, 1}, {6, 389, 6}, {7, 390, 2},
    {8, 405, 2}, {9, 389, 7}, {10, 390, 3}, {11, 405, 3}, {12, 389, 8}, {13, 390, 4}, {14, 405, 4},
    {15, 389, 9}, {16, 390, 5}, {17, 405, 5}, {18, 389, 10}, {19, 390, 6}, {20, 405, 6}, {21, 389, 11},
    {22, 390, 7},
};
// The distance from a model to the texture of the same key depends on the bank: 12 on 389, 8 on
// 390 and 7 on 405. Key 5, for example, pairs model entry 1 with texture entry 8, both on 405. On
// 390 and 405 the textures start right after the models; on 389 they start at 16, and no list in
// this table names entries 12 to 15.
const SAvpResourceEntry c70Tex[] = {
    {0, 389, 16}, {1, 390, 8}, {2, 405, 7}, {3, 389, 17}, {4, 390, 9}, {5, 405, 8}, {6, 389, 18},
    {7, 390, 10}, {8, 405, 9}, {9, 389, 19}, {10, 390, 11}, {11, 405, 10}, {12, 389, 20}, {13, 390, 12},
    {14, 405, 11}, {15, 389, 21}, {16, 390, 13}, {17, 405, 12}, {18, 389, 22}, {19, 390, 14}, {20, 405, 13},
    {21, 389, 23}, {22, 390, 15},
};
// With a single bank there is no rotation, so the entry is key + 22. Bank 62 holds this category's
// three lists in the order models (22 to 34), motions (55 to 68), textures (74 to 86), with
// entries between them that no list here names.
const SAvpResourceEntry c80Model[] = {
    {0, 62, 22}, {1, 62, 23}, {2, 62, 24}, {3, 62, 25}, {4, 62, 26}, {5, 62, 27}, {6, 62, 28}, {7, 62, 29},
    {8, 62, 30}, {9, 62, 31}, {10, 62, 32}, {11, 62, 33}, {12, 62, 34},
};
// The entry is key + 74, which is 52 above the model of the same key: key 12 is model 34 and
// texture 86.
const SAvpResourceEntry c80Tex[] = {
    {0, 62, 74}, {1, 62, 75}, {2, 62, 76}, {3, 62, 77}, {4, 62, 78}, {5, 62, 79}, {6, 62, 80}, {7, 62, 81},
    {8, 62, 82}, {9, 62, 83}, {10, 62, 84}, {11, 62, 85}, {12, 62, 86},
};
// The entry is key + 55. There are fourteen motions against thirteen models, so key 13 (entry 68)
// has no model or texture beside it, and the model count must not be used as the bound for
// motions.
const SAvpResourceEntry c80Mot[] = {
    {0, 62, 55}, {1, 62, 56}, {2, 62, 57}, {3, 62, 58}, {4, 62, 59}, {5, 62, 60}, {6, 62, 61}, {7, 62, 62},
    {8, 62, 63}, {9, 62, 64}, {10, 62, 65}, {11, 62, 66}, {12, 62, 67}, {13, 62, 68},
};
// The keys rotate over seven banks whose numbers have gaps (356 and 361 to 364 are absent), so the
// bank has to be read from the entry and can't be computed from the key. 32 keys make four full
// rounds plus four, which gives 354, 355, 357 and 358 five models and the other three banks four.
// Key 31: 31 mod 7 = 3 picks 358, and 31 / 7 = 4 is the entry.
const SAvpResourceEntry c90Model[] = {
    {0, 354, 0}, {1, 355, 0}, {2, 357, 0}, {3, 358, 0}, {4, 359, 0}, {5, 360, 0}, {6, 365, 0}, {7, 354, 1},
    {8, 355, 1}, {9, 357, 1}, {10, 358, 1}, {11, 359, 1}, {12, 360, 1}, {13, 365, 1}, {14, 354, 2},
    {15, 355, 2}, {16, 357, 2}, {17, 358, 2}, {18, 359, 2}, {19, 360, 2}, {20, 365, 2}, {21, 354, 3},
    {22, 355, 3}, {23, 357, 3}, {24, 358, 3}, {25, 359, 3}, {26, 360, 3}, {27, 365, 3}, {28, 354, 4},
    {29, 355, 4}, {30, 357, 4}, {31, 358, 4},
};
// Textures start where each bank's models end: at 5 on the four banks with five models, at 4 on
// 359, 360 and 365. Key 11 lands on 359 in the second round, so its entry is 4 + 1 = 5, while key
// 10 on 358 has entry 6.
const SAvpResourceEntry c90Tex[] = {
    {0, 354, 5}, {1, 355, 5}, {2, 357, 5}, {3, 358, 5}, {4, 359, 4}, {5, 360, 4}, {6, 365, 4}, {7, 354, 6},
    {8, 355, 6}, {9, 357, 6}, {10, 358, 6}, {11, 359, 5}, {12, 360, 5}, {13, 365, 5}, {14, 354, 7},
    {15, 355, 7}, {16, 357, 7}, {17, 358, 7}, {18, 359, 6}, {19, 360, 6}, {20, 365, 6}, {21, 354, 8},
    {22, 355, 8}, {23, 357, 8}, {24, 358, 8}, {25, 359, 7}, {26, 360, 7}, {27, 365, 7}, {28, 354, 9},
    {29, 355, 9}, {30, 357, 9}, {31, 358, 9},
};
// The key is not the position here: key 100 is element 0. Code that used the key as an array index
// would read far past these two elements, so a lookup has to compare the key field. Both motions
// stay on 357, at entries well above the 0 to 9 used by that bank's models and textures.
const SAvpResourceEntry c90Mot[] = {
    {100, 357, 31}, {101, 357, 32},
};
// Nine banks serve twelve keys, so the rotation wraps at key 9 back to 335. That leaves two models
// on 335, 338 and 340 and one on each of the other six, which sets the starting entries of the two
// lists below.
const SAvpResourceEntry c91Model[] = {
    {0, 335, 0}, {1, 338, 0}, {2, 340, 0}, {3, 345, 0}, {4, 350, 0}, {5, 351, 0}, {6, 352, 0}, {7, 370, 0},
    {8, 377, 0}, {9, 335, 1}, {10, 338, 1}, {11, 340, 1},
};
// Textures begin at 2 on the three banks that hold two models and at 1 on the rest. Key 8 is
// therefore 377, entry 1, and key 10 is 338, entry 2 + 1 = 3.
const SAvpResourceEntry c91Tex[] = {
    {0, 335, 2}, {1, 338, 2}, {2, 340, 2}, {3, 345, 1}, {4, 350, 1}, {5, 351, 1}, {6, 352, 1}, {7, 370, 1},
    {8, 377, 1}, {9, 335, 3}, {10, 338, 3}, {11, 340, 3},
};
// Motions come after both models and textures, from entry 4 on 335, 338 and 340 and from 2
// elsewhere. The thirteenth motion, key 12, carries the rotation on to the fourth bank as 345,
// entry 3, although no model or texture has key 12.
const SAvpResourceEntry c91Mot[] = {
    {0, 335, 4}, {1, 338, 4}, {2, 340, 4}, {3, 345, 2}, {4, 350, 2}, {5, 351, 2}, {6, 352, 2}, {7, 370, 2},
    {8, 377, 2}, {9, 335, 5}, {10, 338, 5}, {11, 340, 5}, {12, 345, 3},
};
// Five banks and six keys: key 5 wraps to 324 and takes its entry 1.
const SAvpResourceEntry c99Model[] = {
    {0, 324, 0}, {1, 325, 0}, {2, 326, 0}, {3, 327, 0}, {4, 328, 0}, {5, 324, 1},
};
// Because 324 holds two models, its textures start at 2, while the other four banks start theirs
// at 1.
const SAvpResourceEntry c99Tex[] = {
    {0, 324, 2}, {1, 325, 1}, {2, 326, 1}, {3, 327, 1}, {4, 328, 1}, {5, 324, 3},
};
// The one motion takes entry 4 of 324, after two models (0, 1) and two textures (2, 3).
const SAvpResourceEntry c99Mot[] = {
    {0, 324, 4},
};
// Even keys use 239 and odd keys 244, with key / 2 as the entry: key 3 is 244, entry 1.
const SAvpResourceEntry c10Model[] = {
    {0, 239, 0}, {1, 244, 0}, {2, 239, 1}, {3, 244, 1},
};
const SAvpResourceEntry c10Tex[] = {
    {0, 239, 2}, {1, 244, 2}, {2, 239, 3}, {3, 244, 3},
};
// Three motions over two banks give 239 entries 4 and 5 but 244 just entry 4. Key 3 exists as a
// model and a texture, not as a motion.
const SAvpResourceEntry c10Mot[] = {
    {0, 239, 4}, {1, 244, 4}, {2, 239, 5},
};
// Three banks in two full rounds: key 4 has 4 mod 3 = 1, so bank 247, and 4 / 3 = 1 as the entry.
const SAvpResourceEntry c11Model[] = {
    {0, 243, 0}, {1, 247, 0}, {2, 249, 0}, {3, 243, 1}, {4, 247, 1}, {5, 249, 1},
};
// The rounds in c11Model are full, so the texture entry is the model entry plus 2 on all three
// banks.
const SAvpResourceEntry c11Tex[] = {
    {0, 243, 2}, {1, 247, 2}, {2, 249, 2}, {3, 243, 3}, {4, 247, 3}, {5, 249, 3},
};
// On a single bank used by one category, the model entry equals the key and the textures follow at
// key + 5.
const SAvpResourceEntry c12Model[] = {
    {0, 250, 0}, {1, 250, 1}, {2, 250, 2}, {3, 250, 3}, {4, 250, 4},
};
const SAvpResourceEntry c12Tex[] = {
    {0, 250, 5}, {1, 250, 6}, {2, 250, 7}, {3, 250, 8}, {4, 250, 9},
};
const SAvpResourceEntry c13Model[] = {
    {0, 252, 0}, {1, 252, 1}, {2, 252, 2}, {3, 252, 3}, {4, 252, 4},
};
const SAvpResourceEntry c13Tex[] = {
    {0, 252, 5}, {1, 252, 6}, {2, 252, 7}, {3, 252, 8}, {4, 252, 9},
};
// Nineteen keys over two banks split unevenly: 253 takes the ten even keys and 254 the nine odd
// ones.
const SAvpResourceEntry c19Model[] = {
    {0, 253, 0}, {1, 254, 0}, {2, 253, 1}, {3, 254, 1}, {4, 253, 2}, {5, 254, 2}, {6, 253, 3}, {7, 254, 3},
    {8, 253, 4}, {9, 254, 4}, {10, 253, 5}, {11, 254, 5}, {12, 253, 6}, {13, 254, 6}, {14, 253, 7},
    {15, 254, 7}, {16, 253, 8}, {17, 254, 8}, {18, 253, 9},
};
// The uneven split moves the starts apart, to 10 on 253 and 9 on 254. Key 17 is 254, entry 9 + 8 =
// 17, and key 18 is 253, entry 10 + 9 = 19.
const SAvpResourceEntry c19Tex[] = {
    {0, 253, 10}, {1, 254, 9}, {2, 253, 11}, {3, 254, 10}, {4, 253, 12}, {5, 254, 11}, {6, 253, 13},
    {7, 254, 12}, {8, 253, 14}, {9, 254, 13}, {10, 253, 15}, {11, 254, 14}, {12, 253, 16}, {13, 254, 15},
    {14, 253, 17}, {15, 254, 16}, {16, 253, 18}, {17, 254, 17}, {18, 253, 19},
};
const SAvpResourceEntry c20Model[] = {
    {0, 257, 0}, {1, 257, 1}, {2, 257, 2}, {3, 257, 3}, {4, 257, 4},
};
const SAvpResourceEntry c20Tex[] = {
    {0, 257, 5}, {1, 257, 6}, {2, 257, 7}, {3, 257, 8}, {4, 257, 9},
};
// Motions follow five models and five textures, so the entry is key + 10. Keys 3 and 4 have no
// motion.
const SAvpResourceEntry c20Mot[] = {
    {0, 257, 10}, {1, 257, 11}, {2, 257, 12},
};
// The rotation steps from 262 straight to 400, then 401. Three full rounds of four banks give
// three models per bank; key 11 is 401, entry 2.
const SAvpResourceEntry c21Model[] = {
    {0, 261, 0}, {1, 262, 0}, {2, 400, 0}, {3, 401, 0}, {4, 261, 1}, {5, 262, 1}, {6, 400, 1}, {7, 401, 1},
    {8, 261, 2}, {9, 262, 2}, {10, 400, 2}, {11, 401, 2},
};
// The entry is 3 + key / 4, since each bank already holds three models: key 6 is 400, entry 3 + 1
// = 4.
const SAvpResourceEntry c21Tex[] = {
    {0, 261, 3}, {1, 262, 3}, {2, 400, 3}, {3, 401, 3}, {4, 261, 4}, {5, 262, 4}, {6, 400, 4}, {7, 401, 4},
    {8, 261, 5}, {9, 262, 5}, {10, 400, 5}, {11, 401, 5},
};
const SAvpResourceEntry c27Model[] = {
    {0, 402, 0}, {1, 402, 1},
};
const SAvpResourceEntry c27Tex[] = {
    {0, 402, 2}, {1, 402, 3},
};
const SAvpResourceEntry c29Model[] = {
    {0, 268, 0}, {1, 268, 1}, {2, 268, 2}, {3, 268, 3}, {4, 268, 4}, {5, 268, 5}, {6, 268, 6}, {7, 268, 7},
    {8, 268, 8}, {9, 268, 9}, {10, 268, 10}, {11, 268, 11}, {12, 268, 12}, {13, 268, 13}, {14, 268, 14},
    {15, 268, 15}, {16, 268, 16}, {17, 268, 17}, {18, 268, 18}, {19, 268, 19}, {20, 268, 20}, {21, 268, 21},
};
// The entry is key + 22, right after the 22 models, ending at key 21 with entry 43.
const SAvpResourceEntry c29Tex[] = {
    {0, 268, 22}, {1, 268, 23}, {2, 268, 24}, {3, 268, 25}, {4, 268, 26}, {5, 268, 27}, {6, 268, 28},
    {7, 268, 29}, {8, 268, 30}, {9, 268, 31}, {10, 268, 32}, {11, 268, 33}, {12, 268, 34}, {13, 268, 35},
    {14, 268, 36}, {15, 268, 37}, {16, 268, 38}, {17, 268, 39}, {18, 268, 40}, {19, 268, 41}, {20, 268, 42},
    {21, 268, 43},
};
// 270 receives keys 0, 2 and 4, and 388 receives keys 1 and 3, so the lists that follow start at
// different entries on the two banks.
const SAvpResourceEntry c30Model[] = {
    {0, 270, 0}, {1, 388, 0}, {2, 270, 1}, {3, 388, 1}, {4, 270, 2},
};
// Textures start at 3 on 270 and at 2 on 388.
const SAvpResourceEntry c30Tex[] = {
    {0, 270, 3}, {1, 388, 2}, {2, 270, 4}, {3, 388, 3}, {4, 270, 5},
};
// Motions start at 6 on 270 and 4 on 388. They end 270's run at entry 8, and c140Model continues
// that bank at 9, so a further motion on 270 would need the entries of category 140 there to move
// up.
const SAvpResourceEntry c30Mot[] = {
    {0, 270, 6}, {1, 388, 4}, {2, 270, 7}, {3, 388, 5}, {4, 270, 8},
};
const SAvpResourceEntry c31Model[] = {
    {0, 273, 0}, {1, 273, 1}, {2, 273, 2}, {3, 273, 3},
};
const SAvpResourceEntry c31Tex[] = {
    {0, 273, 4}, {1, 273, 5}, {2, 273, 6}, {3, 273, 7},
};
const SAvpResourceEntry c32Model[] = {
    {0, 274, 0}, {1, 275, 0}, {2, 274, 1},
};
// 274 holds two of the three models and 275 one, so the textures start at 2 and 1.
const SAvpResourceEntry c32Tex[] = {
    {0, 274, 2}, {1, 275, 1}, {2, 274, 3},
};
const SAvpResourceEntry c34Model[] = {
    {0, 277, 0}, {1, 278, 0}, {2, 277, 1}, {3, 278, 1},
};
const SAvpResourceEntry c34Tex[] = {
    {0, 277, 2}, {1, 278, 2}, {2, 277, 3}, {3, 278, 3},
};
const SAvpResourceEntry c35Model[] = {
    {0, 280, 0},
};
const SAvpResourceEntry c35Tex[] = {
    {0, 280, 1},
};
// The entry equals the key, up to 26. Bank 281 is shared with categories 117, 125 and 140, so an
// entry number on it has to be checked against their lists as well before it is used.
const SAvpResourceEntry c39Model[] = {
    {0, 281, 0}, {1, 281, 1}, {2, 281, 2}, {3, 281, 3}, {4, 281, 4}, {5, 281, 5}, {6, 281, 6}, {7, 281, 7},
    {8, 281, 8}, {9, 281, 9}, {10, 281, 10}, {11, 281, 11}, {12, 281, 12}, {13, 281, 13}, {14, 281, 14},
    {15, 281, 15}, {16, 281, 16}, {17, 281, 17}, {18, 281, 18}, {19, 281, 19}, {20, 281, 20}, {21, 281, 21},
    {22, 281, 22}, {23, 281, 23}, {24, 281, 24}, {25, 281, 25}, {26, 281, 26},
};
// The entry is key + 58, not key + 27: the textures do not follow this category's own models but
// the ones c117Model takes at 48 to 57. No list in the table names entries 27 to 47.
const SAvpResourceEntry c39Tex[] = {
    {0, 281, 58}, {1, 281, 59}, {2, 281, 60}, {3, 281, 61}, {4, 281, 62}, {5, 281, 63}, {6, 281, 64},
    {7, 281, 65}, {8, 281, 66}, {9, 281, 67}, {10, 281, 68}, {11, 281, 69}, {12, 281, 70}, {13, 281, 71},
    {14, 281, 72}, {15, 281, 73}, {16, 281, 74}, {17, 281, 75}, {18, 281, 76}, {19, 281, 77}, {20, 281, 78},
    {21, 281, 79}, {22, 281, 80}, {23, 281, 81}, {24, 281, 82}, {25, 281, 83}, {26, 281, 84},
};
// Entry 85 follows the last texture, 84, and c125Model goes on from 86.
const SAvpResourceEntry c39Mot[] = {
    {0, 281, 85},
};
const SAvpResourceEntry c40Model[] = {
    {0, 282, 0}, {1, 282, 1}, {2, 282, 2}, {3, 282, 3}, {4, 282, 4}, {5, 282, 5},
};
const SAvpResourceEntry c40Tex[] = {
    {0, 282, 6}, {1, 282, 7}, {2, 282, 8}, {3, 282, 9}, {4, 282, 10}, {5, 282, 11},
};
// The entry is key + 12, after six models and six textures. There are five motions, so key 5 has
// none.
const SAvpResourceEntry c40Mot[] = {
    {0, 282, 12}, {1, 282, 13}, {2, 282, 14}, {3, 282, 15}, {4, 282, 16},
};
// These are the lowest entries of bank 389, below the models of category 70, even though row 70
// stands earlier in the table.
const SAvpResourceEntry c41Model[] = {
    {0, 389, 0}, {1, 389, 1}, {2, 389, 2},
};
// The entry is key + 24, directly after category 70's last texture on this bank, 23.
const SAvpResourceEntry c41Tex[] = {
    {0, 389, 24}, {1, 389, 25}, {2, 389, 26},
};
const SAvpResourceEntry c43Model[] = {
    {0, 285, 0},
};
const SAvpResourceEntry c43Tex[] = {
    {0, 285, 1},
};
const SAvpResourceEntry c49Model[] = {
    {0, 288, 0}, {1, 288, 1}, {2, 288, 2}, {3, 288, 3}, {4, 288, 4}, {5, 288, 5}, {6, 288, 6}, {7, 288, 7},
    {8, 288, 8}, {9, 288, 9}, {10, 288, 10}, {11, 288, 11},
};
const SAvpResourceEntry c49Tex[] = {
    {0, 288, 12}, {1, 288, 13}, {2, 288, 14}, {3, 288, 15}, {4, 288, 16}, {5, 288, 17}, {6, 288, 18},
    {7, 288, 19}, {8, 288, 20}, {9, 288, 21}, {10, 288, 22}, {11, 288, 23},
};
// Twelve models and twelve textures fill 0 to 23, which leaves 24 for the motion.
const SAvpResourceEntry c49Mot[] = {
    {0, 288, 24},
};
const SAvpResourceEntry c50Model[] = {
    {0, 290, 0},
};
const SAvpResourceEntry c50Tex[] = {
    {0, 290, 1},
};
const SAvpResourceEntry c50Mot[] = {
    {0, 290, 2},
};
const SAvpResourceEntry c51Model[] = {
    {0, 294, 0}, {1, 294, 1}, {2, 294, 2}, {3, 294, 3}, {4, 294, 4}, {5, 294, 5}, {6, 294, 6}, {7, 294, 7},
    {8, 294, 8},
};
const SAvpResourceEntry c51Tex[] = {
    {0, 294, 9}, {1, 294, 10}, {2, 294, 11}, {3, 294, 12}, {4, 294, 13}, {5, 294, 14}, {6, 294, 15},
    {7, 294, 16}, {8, 294, 17},
};
const SAvpResourceEntry c52Model[] = {
    {0, 295, 0}, {1, 295, 1}, {2, 295, 2}, {3, 295, 3}, {4, 295, 4}, {5, 295, 5}, {6, 295, 6}, {7, 295, 7},
    {8, 295, 8}, {9, 295, 9},
};
const SAvpResourceEntry c52Tex[] = {
    {0, 295, 10}, {1, 295, 11}, {2, 295, 12}, {3, 295, 13}, {4, 295, 14}, {5, 295, 15}, {6, 295, 16},
    {7, 295, 17}, {8, 295, 18}, {9, 295, 19},
};
const SAvpResourceEntry c59Model[] = {
    {0, 296, 0}, {1, 296, 1}, {2, 296, 2},
};
const SAvpResourceEntry c59Tex[] = {
    {0, 296, 3}, {1, 296, 4}, {2, 296, 5},
};
const SAvpResourceEntry c60Model[] = {
    {0, 297, 0},
};
// The second texture is on bank 299, where numbering starts again at 0. A texture's bank can
// therefore differ from that of the category's model, and has to be taken from the texture's own
// entry.
const SAvpResourceEntry c60Tex[] = {
    {0, 297, 1}, {1, 299, 0},
};
// Texture key 1 used up no entry on 297, so the motion comes right after texture entry 1, at 2.
const SAvpResourceEntry c60Mot[] = {
    {0, 297, 2},
};
const SAvpResourceEntry c62Model[] = {
    {0, 302, 0}, {1, 302, 1}, {2, 302, 2}, {3, 302, 3},
};
const SAvpResourceEntry c62Tex[] = {
    {0, 302, 4}, {1, 302, 5}, {2, 302, 6}, {3, 302, 7},
};
const SAvpResourceEntry c62Mot[] = {
    {0, 302, 8},
};
// Even keys count from 0 on 304, while odd keys count from 14 on 405, where category 70 already
// takes 0 to 13. Key 5 is 405, entry 14 + 2 = 16.
const SAvpResourceEntry c68Model[] = {
    {0, 304, 0}, {1, 405, 14}, {2, 304, 1}, {3, 405, 15}, {4, 304, 2}, {5, 405, 16}, {6, 304, 3},
    {7, 405, 17},
};
// Both banks hold four of these models, so a texture lies 4 above its model: key 7 is model 17 and
// texture 21 on 405. That ends the run on 405.
const SAvpResourceEntry c68Tex[] = {
    {0, 304, 4}, {1, 405, 18}, {2, 304, 5}, {3, 405, 19}, {4, 304, 6}, {5, 405, 20}, {6, 304, 7},
    {7, 405, 21},
};
const SAvpResourceEntry c69Model[] = {
    {0, 406, 0}, {1, 406, 1}, {2, 406, 2}, {3, 406, 3}, {4, 406, 4}, {5, 406, 5}, {6, 406, 6}, {7, 406, 7},
    {8, 406, 8},
};
const SAvpResourceEntry c69Tex[] = {
    {0, 406, 9}, {1, 406, 10}, {2, 406, 11}, {3, 406, 12}, {4, 406, 13}, {5, 406, 14}, {6, 406, 15},
    {7, 406, 16}, {8, 406, 17},
};
// Seven models stand against fifty textures here, so the two lists of a category need not have the
// same keys and each has to be bounded by its own count.
const SAvpResourceEntry c100Model[] = {
    {0, 7, 0}, {1, 7, 1}, {2, 7, 2}, {3, 7, 3}, {4, 7, 4}, {5, 7, 5}, {6, 7, 6},
};
// The entry is key + 7, up to key 49 with entry 56. Keys from 7 up have no model.
const SAvpResourceEntry c100Tex[] = {
    {0, 7, 7}, {1, 7, 8}, {2, 7, 9}, {3, 7, 10}, {4, 7, 11}, {5, 7, 12}, {6, 7, 13}, {7, 7, 14}, {8, 7, 15},
    {9, 7, 16}, {10, 7, 17}, {11, 7, 18}, {12, 7, 19}, {13, 7, 20}, {14, 7, 21}, {15, 7, 22}, {16, 7, 23},
    {17, 7, 24}, {18, 7, 25}, {19, 7, 26}, {20, 7, 27}, {21, 7, 28}, {22, 7, 29}, {23, 7, 30}, {24, 7, 31},
    {25, 7, 32}, {26, 7, 33}, {27, 7, 34}, {28, 7, 35}, {29, 7, 36}, {30, 7, 37}, {31, 7, 38}, {32, 7, 39},
    {33, 7, 40}, {34, 7, 41}, {35, 7, 42}, {36, 7, 43}, {37, 7, 44}, {38, 7, 45}, {39, 7, 46}, {40, 7, 47},
    {41, 7, 48}, {42, 7, 49}, {43, 7, 50}, {44, 7, 51}, {45, 7, 52}, {46, 7, 53}, {47, 7, 54}, {48, 7, 55},
    {49, 7, 56},
};
const SAvpResourceEntry c101Model[] = {
    {0, 8, 0},
};
const SAvpResourceEntry c101Tex[] = {
    {0, 8, 1}, {1, 8, 2},
};
// A category without models. It opens bank 9, which categories 102 to 112 share as one unbroken
// run from 0 to 115, in category order with models before textures. Adding an item in one of them
// shifts the entries of all that come after it on the bank.
const SAvpResourceEntry c102Tex[] = {
    {0, 9, 0}, {1, 9, 1},
};
const SAvpResourceEntry c103Model[] = {
    {0, 9, 2}, {1, 9, 3},
};
// The entry is key + 4, after this category's two models at 2 and 3. Key 12 takes 16, and category
// 104 goes on from 17.
const SAvpResourceEntry c103Tex[] = {
    {0, 9, 4}, {1, 9, 5}, {2, 9, 6}, {3, 9, 7}, {4, 9, 8}, {5, 9, 9}, {6, 9, 10}, {7, 9, 11}, {8, 9, 12},
    {9, 9, 13}, {10, 9, 14}, {11, 9, 15}, {12, 9, 16},
};
const SAvpResourceEntry c104Model[] = {
    {0, 9, 17}, {1, 9, 18},
};
// The entry is key + 19; the last key, 16, takes 35, and c105Model starts at 36.
const SAvpResourceEntry c104Tex[] = {
    {0, 9, 19}, {1, 9, 20}, {2, 9, 21}, {3, 9, 22}, {4, 9, 23}, {5, 9, 24}, {6, 9, 25}, {7, 9, 26},
    {8, 9, 27}, {9, 9, 28}, {10, 9, 29}, {11, 9, 30}, {12, 9, 31}, {13, 9, 32}, {14, 9, 33}, {15, 9, 34},
    {16, 9, 35},
};
const SAvpResourceEntry c105Model[] = {
    {0, 9, 36}, {1, 9, 37},
};
const SAvpResourceEntry c105Tex[] = {
    {0, 9, 38}, {1, 9, 39}, {2, 9, 40}, {3, 9, 41}, {4, 9, 42}, {5, 9, 43}, {6, 9, 44},
};
const SAvpResourceEntry c106Model[] = {
    {0, 9, 45}, {1, 9, 46},
};
const SAvpResourceEntry c106Tex[] = {
    {0, 9, 47}, {1, 9, 48}, {2, 9, 49}, {3, 9, 50},
};
const SAvpResourceEntry c107Model[] = {
    {0, 9, 51},
};
const SAvpResourceEntry c107Tex[] = {
    {0, 9, 52}, {1, 9, 53}, {2, 9, 54},
};
const SAvpResourceEntry c108Model[] = {
    {0, 9, 55}, {1, 9, 56},
};
// The entry is key + 57, directly after the two models at 55 and 56.
const SAvpResourceEntry c108Tex[] = {
    {0, 9, 57}, {1, 9, 58}, {2, 9, 59}, {3, 9, 60}, {4, 9, 61}, {5, 9, 62}, {6, 9, 63}, {7, 9, 64},
    {8, 9, 65}, {9, 9, 66}, {10, 9, 67}, {11, 9, 68},
};
const SAvpResourceEntry c109Model[] = {
    {0, 9, 69},
};
const SAvpResourceEntry c109Tex[] = {
    {0, 9, 70}, {1, 9, 71},
};
const SAvpResourceEntry c110Model[] = {
    {0, 9, 72}, {1, 9, 73},
};
const SAvpResourceEntry c110Tex[] = {
    {0, 9, 74}, {1, 9, 75}, {2, 9, 76}, {3, 9, 77}, {4, 9, 78}, {5, 9, 79}, {6, 9, 80},
};
const SAvpResourceEntry c111Model[] = {
    {0, 9, 81}, {1, 9, 82}, {2, 9, 83}, {3, 9, 84}, {4, 9, 85}, {5, 9, 86}, {6, 9, 87}, {7, 9, 88},
};
// The entry is key + 89: the eight models end at 88, and key 22 reaches 111.
const SAvpResourceEntry c111Tex[] = {
    {0, 9, 89}, {1, 9, 90}, {2, 9, 91}, {3, 9, 92}, {4, 9, 93}, {5, 9, 94}, {6, 9, 95}, {7, 9, 96},
    {8, 9, 97}, {9, 9, 98}, {10, 9, 99}, {11, 9, 100}, {12, 9, 101}, {13, 9, 102}, {14, 9, 103}, {15, 9, 104},
    {16, 9, 105}, {17, 9, 106}, {18, 9, 107}, {19, 9, 108}, {20, 9, 109}, {21, 9, 110}, {22, 9, 111},
};
// Textures without models, at key + 112; they close the run on bank 9 at 115.
const SAvpResourceEntry c112Tex[] = {
    {0, 9, 112}, {1, 9, 113}, {2, 9, 114}, {3, 9, 115},
};
// Numbering starts again at 0 on bank 10, which categories 113 to 116 share up to entry 87.
const SAvpResourceEntry c113Model[] = {
    {0, 10, 0}, {1, 10, 1}, {2, 10, 2}, {3, 10, 3},
};
const SAvpResourceEntry c113Tex[] = {
    {0, 10, 4}, {1, 10, 5}, {2, 10, 6}, {3, 10, 7}, {4, 10, 8}, {5, 10, 9}, {6, 10, 10}, {7, 10, 11},
    {8, 10, 12}, {9, 10, 13}, {10, 10, 14}, {11, 10, 15}, {12, 10, 16}, {13, 10, 17}, {14, 10, 18},
    {15, 10, 19}, {16, 10, 20}, {17, 10, 21}, {18, 10, 22}, {19, 10, 23}, {20, 10, 24}, {21, 10, 25},
    {22, 10, 26}, {23, 10, 27},
};
// With no models in between, these textures follow category 113's last one, 27, so the entry is
// key + 28.
const SAvpResourceEntry c114Tex[] = {
    {0, 10, 28}, {1, 10, 29}, {2, 10, 30}, {3, 10, 31}, {4, 10, 32}, {5, 10, 33}, {6, 10, 34}, {7, 10, 35},
};
const SAvpResourceEntry c115Model[] = {
    {0, 10, 36}, {1, 10, 37}, {2, 10, 38},
};
const SAvpResourceEntry c115Tex[] = {
    {0, 10, 39}, {1, 10, 40}, {2, 10, 41}, {3, 10, 42}, {4, 10, 43}, {5, 10, 44}, {6, 10, 45}, {7, 10, 46},
};
const SAvpResourceEntry c116Model[] = {
    {0, 10, 47}, {1, 10, 48}, {2, 10, 49}, {3, 10, 50}, {4, 10, 51}, {5, 10, 52}, {6, 10, 53},
};
// The entry is key + 54, after the seven models at 47 to 53. Key 33 takes 87, the last entry used
// on bank 10.
const SAvpResourceEntry c116Tex[] = {
    {0, 10, 54}, {1, 10, 55}, {2, 10, 56}, {3, 10, 57}, {4, 10, 58}, {5, 10, 59}, {6, 10, 60}, {7, 10, 61},
    {8, 10, 62}, {9, 10, 63}, {10, 10, 64}, {11, 10, 65}, {12, 10, 66}, {13, 10, 67}, {14, 10, 68},
    {15, 10, 69}, {16, 10, 70}, {17, 10, 71}, {18, 10, 72}, {19, 10, 73}, {20, 10, 74}, {21, 10, 75},
    {22, 10, 76}, {23, 10, 77}, {24, 10, 78}, {25, 10, 79}, {26, 10, 80}, {27, 10, 81}, {28, 10, 82},
    {29, 10, 83}, {30, 10, 84}, {31, 10, 85}, {32, 10, 86}, {33, 10, 87},
};
// Models and textures come from different banks here: key 0 is entry 48 of bank 281 as a model and
// entry 0 of bank 11 as a texture. The entry is key + 48, and these ten models end just below
// c39Tex, which starts at 58.
const SAvpResourceEntry c117Model[] = {
    {0, 281, 48}, {1, 281, 49}, {2, 281, 50}, {3, 281, 51}, {4, 281, 52}, {5, 281, 53}, {6, 281, 54},
    {7, 281, 55}, {8, 281, 56}, {9, 281, 57},
};
// The models of this category take no room on bank 11, so its textures start there at 0.
// Categories 117 to 125 continue that bank without a gap up to 77.
const SAvpResourceEntry c117Tex[] = {
    {0, 11, 0}, {1, 11, 1}, {2, 11, 2}, {3, 11, 3}, {4, 11, 4}, {5, 11, 5}, {6, 11, 6}, {7, 11, 7},
    {8, 11, 8}, {9, 11, 9}, {10, 11, 10}, {11, 11, 11}, {12, 11, 12}, {13, 11, 13}, {14, 11, 14},
    {15, 11, 15}, {16, 11, 16}, {17, 11, 17}, {18, 11, 18}, {19, 11, 19}, {20, 11, 20}, {21, 11, 21},
    {22, 11, 22}, {23, 11, 23}, {24, 11, 24}, {25, 11, 25}, {26, 11, 26}, {27, 11, 27}, {28, 11, 28},
    {29, 11, 29}, {30, 11, 30}, {31, 11, 31}, {32, 11, 32}, {33, 11, 33}, {34, 11, 34},
};
const SAvpResourceEntry c118Tex[] = {
    {0, 11, 35}, {1, 11, 36}, {2, 11, 37}, {3, 11, 38},
};
const SAvpResourceEntry c119Model[] = {
    {0, 11, 39},
};
const SAvpResourceEntry c119Tex[] = {
    {0, 11, 40}, {1, 11, 41}, {2, 11, 42},
};
const SAvpResourceEntry c120Model[] = {
    {0, 11, 43}, {1, 11, 44},
};
// The entry is key + 45, after the two models at 43 and 44.
const SAvpResourceEntry c120Tex[] = {
    {0, 11, 45}, {1, 11, 46}, {2, 11, 47}, {3, 11, 48}, {4, 11, 49}, {5, 11, 50},
};
const SAvpResourceEntry c121Model[] = {
    {0, 11, 51},
};
const SAvpResourceEntry c121Tex[] = {
    {0, 11, 52}, {1, 11, 53}, {2, 11, 54},
};
const SAvpResourceEntry c122Model[] = {
    {0, 11, 55}, {1, 11, 56},
};
const SAvpResourceEntry c122Tex[] = {
    {0, 11, 57}, {1, 11, 58}, {2, 11, 59}, {3, 11, 60},
};
const SAvpResourceEntry c123Model[] = {
    {0, 11, 61},
};
const SAvpResourceEntry c123Tex[] = {
    {0, 11, 62}, {1, 11, 63}, {2, 11, 64}, {3, 11, 65},
};
const SAvpResourceEntry c124Model[] = {
    {0, 11, 66},
};
const SAvpResourceEntry c124Tex[] = {
    {0, 11, 67}, {1, 11, 68}, {2, 11, 69}, {3, 11, 70},
};
// The models are on bank 281 again, between c39Mot at 85 and category 140, which starts there at
// 88. The textures are on bank 11.
const SAvpResourceEntry c125Model[] = {
    {0, 281, 86}, {1, 281, 87},
};
// The entry is key + 71, following c124Tex directly because this category's models are not on bank
// 11. Key 6 takes 77 and ends that run.
const SAvpResourceEntry c125Tex[] = {
    {0, 11, 71}, {1, 11, 72}, {2, 11, 73}, {3, 11, 74}, {4, 11, 75}, {5, 11, 76}, {6, 11, 77},
};
const SAvpResourceEntry c126Model[] = {
    {0, 12, 0},
};
const SAvpResourceEntry c126Tex[] = {
    {0, 12, 1}, {1, 12, 2}, {2, 12, 3}, {3, 12, 4}, {4, 12, 5}, {5, 12, 6}, {6, 12, 7}, {7, 12, 8},
    {8, 12, 9}, {9, 12, 10}, {10, 12, 11}, {11, 12, 12},
};
// Textures alone, at key + 13, directly after the twelve textures of category 126.
const SAvpResourceEntry c127Tex[] = {
    {0, 12, 13}, {1, 12, 14}, {2, 12, 15}, {3, 12, 16}, {4, 12, 17},
};
const SAvpResourceEntry c128Model[] = {
    {0, 12, 18},
};
const SAvpResourceEntry c128Tex[] = {
    {0, 12, 19}, {1, 12, 20}, {2, 12, 21}, {3, 12, 22}, {4, 12, 23},
};
const SAvpResourceEntry c129Model[] = {
    {0, 12, 24},
};
const SAvpResourceEntry c129Tex[] = {
    {0, 12, 25}, {1, 12, 26}, {2, 12, 27},
};
const SAvpResourceEntry c130Model[] = {
    {0, 12, 28}, {1, 12, 29}, {2, 12, 30}, {3, 12, 31}, {4, 12, 32}, {5, 12, 33}, {6, 12, 34}, {7, 12, 35},
    {8, 12, 36},
};
// The entry is key + 37, after nine models at 28 to 36. Key 25 takes 62, and the next entry of
// bank 12 goes to c133Tex.
const SAvpResourceEntry c130Tex[] = {
    {0, 12, 37}, {1, 12, 38}, {2, 12, 39}, {3, 12, 40}, {4, 12, 41}, {5, 12, 42}, {6, 12, 43}, {7, 12, 44},
    {8, 12, 45}, {9, 12, 46}, {10, 12, 47}, {11, 12, 48}, {12, 12, 49}, {13, 12, 50}, {14, 12, 51},
    {15, 12, 52}, {16, 12, 53}, {17, 12, 54}, {18, 12, 55}, {19, 12, 56}, {20, 12, 57}, {21, 12, 58},
    {22, 12, 59}, {23, 12, 60}, {24, 12, 61}, {25, 12, 62},
};
const SAvpResourceEntry c131Model[] = {
    {0, 13, 0},
};
const SAvpResourceEntry c131Tex[] = {
    {0, 13, 1}, {1, 13, 2}, {2, 13, 3}, {3, 13, 4}, {4, 13, 5}, {5, 13, 6}, {6, 13, 7}, {7, 13, 8},
    {8, 13, 9}, {9, 13, 10}, {10, 13, 11}, {11, 13, 12}, {12, 13, 13},
};
const SAvpResourceEntry c132Tex[] = {
    {0, 13, 14}, {1, 13, 15}, {2, 13, 16}, {3, 13, 17},
};
const SAvpResourceEntry c133Model[] = {
    {0, 13, 18},
};
// The two textures come from two banks. Key 0 follows the model on bank 13 at 19, while key 1 goes
// back to bank 12 and takes 63, the entry after c130Tex.
const SAvpResourceEntry c133Tex[] = {
    {0, 13, 19}, {1, 12, 63},
};
// Category 133 put one texture on bank 13, at 19, so this model takes 20.
const SAvpResourceEntry c134Model[] = {
    {0, 13, 20},
};
const SAvpResourceEntry c134Tex[] = {
    {0, 13, 21}, {1, 13, 22}, {2, 13, 23}, {3, 13, 24},
};
const SAvpResourceEntry c135Model[] = {
    {0, 14, 0}, {1, 14, 1},
};
const SAvpResourceEntry c135Tex[] = {
    {0, 14, 2}, {1, 14, 3}, {2, 14, 4}, {3, 14, 5}, {4, 14, 6}, {5, 14, 7}, {6, 14, 8}, {7, 14, 9},
    {8, 14, 10},
};
// Textures alone, at key + 11, after category 135's last texture at 10. Category 137 goes on from
// 25 and ends bank 14 at 26.
const SAvpResourceEntry c136Tex[] = {
    {0, 14, 11}, {1, 14, 12}, {2, 14, 13}, {3, 14, 14}, {4, 14, 15}, {5, 14, 16}, {6, 14, 17}, {7, 14, 18},
    {8, 14, 19}, {9, 14, 20}, {10, 14, 21}, {11, 14, 22}, {12, 14, 23}, {13, 14, 24},
};
const SAvpResourceEntry c137Tex[] = {
    {0, 14, 25}, {1, 14, 26},
};
const SAvpResourceEntry c138Model[] = {
    {0, 15, 0}, {1, 15, 1}, {2, 15, 2},
};
const SAvpResourceEntry c138Tex[] = {
    {0, 15, 3}, {1, 15, 4}, {2, 15, 5},
};
const SAvpResourceEntry c139Model[] = {
    {0, 16, 0},
};
const SAvpResourceEntry c139Tex[] = {
    {0, 16, 1}, {1, 16, 2}, {2, 16, 3}, {3, 16, 4}, {4, 16, 5},
};
// Three banks in rotation with very different starts: 0 on 17, 9 on 270 (category 30 uses 0 to 8)
// and 88 on 281 (category 125 ends at 87). Key 10 has 10 mod 3 = 1, so bank 270, entry 9 + 3 = 12.
// Twenty keys give 17 and 270 seven models and 281 six.
const SAvpResourceEntry c140Model[] = {
    {0, 17, 0}, {1, 270, 9}, {2, 281, 88}, {3, 17, 1}, {4, 270, 10}, {5, 281, 89}, {6, 17, 2}, {7, 270, 11},
    {8, 281, 90}, {9, 17, 3}, {10, 270, 12}, {11, 281, 91}, {12, 17, 4}, {13, 270, 13}, {14, 281, 92},
    {15, 17, 5}, {16, 270, 14}, {17, 281, 93}, {18, 17, 6}, {19, 270, 15},
};
// Textures start after those models, at 7 on 17, 16 on 270 and 94 on 281. Key 41 has 41 mod 3 = 2
// and 41 / 3 = 13, so it is 281, entry 94 + 13 = 107. A change to the models of any of the three
// banks moves that bank's start here.
const SAvpResourceEntry c140Tex[] = {
    {0, 17, 7}, {1, 270, 16}, {2, 281, 94}, {3, 17, 8}, {4, 270, 17}, {5, 281, 95}, {6, 17, 9}, {7, 270, 18},
    {8, 281, 96}, {9, 17, 10}, {10, 270, 19}, {11, 281, 97}, {12, 17, 11}, {13, 270, 20}, {14, 281, 98},
    {15, 17, 12}, {16, 270, 21}, {17, 281, 99}, {18, 17, 13}, {19, 270, 22}, {20, 281, 100}, {21, 17, 14},
    {22, 270, 23}, {23, 281, 101}, {24, 17, 15}, {25, 270, 24}, {26, 281, 102}, {27, 17, 16}, {28, 270, 25},
    {29, 281, 103}, {30, 17, 17}, {31, 270, 26}, {32, 281, 104}, {33, 17, 18}, {34, 270, 27}, {35, 281, 105},
    {36, 17, 19}, {37, 270, 28}, {38, 281, 106}, {39, 17, 20}, {40, 270, 29}, {41, 281, 107}, {42, 17, 21},
};
// The category numbers jump from 140 to 142, so code that walks them must cope with a number that
// has no row.
const SAvpResourceEntry c142Model[] = {
    {0, 18, 0}, {1, 18, 1}, {2, 18, 2}, {3, 18, 3}, {4, 18, 4}, {5, 18, 5}, {6, 18, 6}, {7, 18, 7},
    {8, 18, 8}, {9, 18, 9}, {10, 18, 10}, {11, 18, 11}, {12, 18, 12}, {13, 18, 13}, {14, 18, 14},
    {15, 18, 15}, {16, 18, 16}, {17, 18, 17}, {18, 18, 18}, {19, 18, 19}, {20, 18, 20}, {21, 18, 21},
    {22, 18, 22}, {23, 18, 23}, {24, 18, 24}, {25, 18, 25}, {26, 18, 26}, {27, 18, 27}, {28, 18, 28},
};
// The entry is key + 29, one past the last model, ending at key 28 with entry 57.
const SAvpResourceEntry c142Tex[] = {
    {0, 18, 29}, {1, 18, 30}, {2, 18, 31}, {3, 18, 32}, {4, 18, 33}, {5, 18, 34}, {6, 18, 35}, {7, 18, 36},
    {8, 18, 37}, {9, 18, 38}, {10, 18, 39}, {11, 18, 40}, {12, 18, 41}, {13, 18, 42}, {14, 18, 43},
    {15, 18, 44}, {16, 18, 45}, {17, 18, 46}, {18, 18, 47}, {19, 18, 48}, {20, 18, 49}, {21, 18, 50},
    {22, 18, 51}, {23, 18, 52}, {24, 18, 53}, {25, 18, 54}, {26, 18, 55}, {27, 18, 56}, {28, 18, 57},
};
// From here to category 152 each category has one bank to itself, numbered from 0, and the bank is
// the category minus 124: 143 uses 19 and 152 uses 28.
const SAvpResourceEntry c143Model[] = {
    {0, 19, 0},
};
const SAvpResourceEntry c143Tex[] = {
    {0, 19, 1}, {1, 19, 2}, {2, 19, 3}, {3, 19, 4},
};
const SAvpResourceEntry c144Model[] = {
    {0, 20, 0}, {1, 20, 1},
};
const SAvpResourceEntry c144Tex[] = {
    {0, 20, 2}, {1, 20, 3}, {2, 20, 4}, {3, 20, 5}, {4, 20, 6}, {5, 20, 7}, {6, 20, 8},
};
const SAvpResourceEntry c145Model[] = {
    {0, 21, 0},
};
// The single model takes entry 0, so the texture entry is key + 1.
const SAvpResourceEntry c145Tex[] = {
    {0, 21, 1}, {1, 21, 2}, {2, 21, 3}, {3, 21, 4}, {4, 21, 5}, {5, 21, 6}, {6, 21, 7}, {7, 21, 8},
    {8, 21, 9}, {9, 21, 10}, {10, 21, 11},
};
const SAvpResourceEntry c146Tex[] = {
    {0, 22, 0},
};
const SAvpResourceEntry c147Model[] = {
    {0, 23, 0}, {1, 23, 1},
};
const SAvpResourceEntry c147Tex[] = {
    {0, 23, 2}, {1, 23, 3},
};
// There are no models ahead of these textures, so the entry equals the key.
const SAvpResourceEntry c148Tex[] = {
    {0, 24, 0}, {1, 24, 1}, {2, 24, 2}, {3, 24, 3}, {4, 24, 4}, {5, 24, 5}, {6, 24, 6}, {7, 24, 7},
    {8, 24, 8}, {9, 24, 9}, {10, 24, 10}, {11, 24, 11}, {12, 24, 12}, {13, 24, 13}, {14, 24, 14},
    {15, 24, 15}, {16, 24, 16}, {17, 24, 17}, {18, 24, 18}, {19, 24, 19}, {20, 24, 20}, {21, 24, 21},
    {22, 24, 22}, {23, 24, 23}, {24, 24, 24}, {25, 24, 25}, {26, 24, 26}, {27, 24, 27},
};
const SAvpResourceEntry c149Model[] = {
    {0, 25, 0},
};
const SAvpResourceEntry c149Tex[] = {
    {0, 25, 1}, {1, 25, 2}, {2, 25, 3},
};
const SAvpResourceEntry c150Model[] = {
    {0, 26, 0},
};
const SAvpResourceEntry c150Tex[] = {
    {0, 26, 1}, {1, 26, 2}, {2, 26, 3}, {3, 26, 4},
};
const SAvpResourceEntry c151Model[] = {
    {0, 27, 0}, {1, 27, 1},
};
// Two models take entries 0 and 1, so the texture entry is key + 2.
const SAvpResourceEntry c151Tex[] = {
    {0, 27, 2}, {1, 27, 3}, {2, 27, 4}, {3, 27, 5}, {4, 27, 6}, {5, 27, 7}, {6, 27, 8},
};
const SAvpResourceEntry c152Tex[] = {
    {0, 28, 0},
};

}  // namespace

// The count comes from the array's size, so adding an entry to a list needs no second edit:
// c27Model, with two entries, yields 2. The argument must be the array itself and its definition
// must be visible above; a pointer would give a size unrelated to the number of entries.
#define AVP_LIST(name) {name, int32_t(sizeof(name) / sizeof(name[0]))}
// Stands for a list that a category lacks, since standard C++ allows no array of zero elements.
// The count of 0 keeps a loop over the list from touching the null pointer.
#define AVP_NONE {nullptr, 0}

// The four slots are model, texture, motion and camera motion, and share one type, so swapping two
// lists still compiles. The last slot is empty in every row. Rows are not sorted and position is
// not the category number: 10 stands at index 5, behind 99, so a lookup has to compare the number
// and can't use a binary search. More rows than AVP_CATEGORY_NUM fail to compile, while fewer
// leave zeroed rows at the end. The pointers refer to static arrays and need no freeing.
const SAvpCategoryRow categoryTable[AVP_CATEGORY_NUM] = {
    {70, {AVP_LIST(c70Model), AVP_LIST(c70Tex), AVP_NONE, AVP_NONE}},
    {80, {AVP_LIST(c80Model), AVP_LIST(c80Tex), AVP_LIST(c80Mot), AVP_NONE}},
    {90, {AVP_LIST(c90Model), AVP_LIST(c90Tex), AVP_LIST(c90Mot), AVP_NONE}},
    {91, {AVP_LIST(c91Model), AVP_LIST(c91Tex), AVP_LIST(c91Mot), AVP_NONE}},
    {99, {AVP_LIST(c99Model), AVP_LIST(c99Tex), AVP_LIST(c99Mot), AVP_NONE}},
    {10, {AVP_LIST(c10Model), AVP_LIST(c10Tex), AVP_LIST(c10Mot), AVP_NONE}},
    {11, {AVP_LIST(c11Model), AVP_LIST(c11Tex), AVP_NONE, AVP_NONE}},
    {12, {AVP_LIST(c12Model), AVP_LIST(c12Tex), AVP_NONE, AVP_NONE}},
    {13, {AVP_LIST(c13Model), AVP_LIST(c13Tex), AVP_NONE, AVP_NONE}},
    {19, {AVP_LIST(c19Model), AVP_LIST(c19Tex), AVP_NONE, AVP_NONE}},
    {20, {AVP_LIST(c20Model), AVP_LIST(c20Tex), AVP_LIST(c20Mot), AVP_NONE}},
    {21, {AVP_LIST(c21Model), AVP_LIST(c21Tex), AVP_NONE, AVP_NONE}},
    {27, {AVP_LIST(c27Model), AVP_LIST(c27Tex), AVP_NONE, AVP_NONE}},
    {29, {AVP_LIST(c29Model), AVP_LIST(c29Tex), AVP_NONE, AVP_NONE}},
    {30, {AVP_LIST(c30Model), AVP_LIST(c30Tex), AVP_LIST(c30Mot), AVP_NONE}},
    {31, {AVP_LIST(c31Model), AVP_LIST(c31Tex), AVP_NONE, AVP_NONE}},
    {32, {AVP_LIST(c32Model), AVP_LIST(c32Tex), AVP_NONE, AVP_NONE}},
    {34, {AVP_LIST(c34Model), AVP_LIST(c34Tex), AVP_NONE, AVP_NONE}},
    {35, {AVP_LIST(c35Model), AVP_LIST(c35Tex), AVP_NONE, AVP_NONE}},
    {39, {AVP_LIST(c39Model), AVP_LIST(c39Tex), AVP_LIST(c39Mot), AVP_NONE}},
    {40, {AVP_LIST(c40Model), AVP_LIST(c40Tex), AVP_LIST(c40Mot), AVP_NONE}},
    {41, {AVP_LIST(c41Model), AVP_LIST(c41Tex), AVP_NONE, AVP_NONE}},
    {43, {AVP_LIST(c43Model), AVP_LIST(c43Tex), AVP_NONE, AVP_NONE}},
    {49, {AVP_LIST(c49Model), AVP_LIST(c49Tex), AVP_LIST(c49Mot), AVP_NONE}},
    {50, {AVP_LIST(c50Model), AVP_LIST(c50Tex), AVP_LIST(c50Mot), AVP_NONE}},
    {51, {AVP_LIST(c51Model), AVP_LIST(c51Tex), AVP_NONE, AVP_NONE}},
    {52, {AVP_LIST(c52Model), AVP_LIST(c52Tex), AVP_NONE, AVP_NONE}},
    {59, {AVP_LIST(c59Model), AVP_LIST(c59Tex), AVP_NONE, AVP_NONE}},
    {60, {AVP_LIST(c60Model), AVP_LIST(c60Tex), AVP_LIST(c60Mot), AVP_NONE}},
    {62, {AVP_LIST(c62Model), AVP_LIST(c62Tex), AVP_LIST(c62Mot), AVP_NONE}},
    {68, {AVP_LIST(c68Model), AVP_LIST(c68Tex), AVP_NONE, AVP_NONE}},
    {69, {AVP_LIST(c69Model), AVP_LIST(c69Tex), AVP_NONE, AVP_NONE}},
    {100, {AVP_LIST(c100Model), AVP_LIST(c100Tex), AVP_NONE, AVP_NONE}},
    {101, {AVP_LIST(c101Model), AVP_LIST(c101Tex), AVP_NONE, AVP_NONE}},
    {102, {AVP_NONE, AVP_LIST(c102Tex), AVP_NONE, AVP_NONE}},
    {103, {AVP_LIST(c103Model), AVP_LIST(c103Tex), AVP_NONE, AVP_NONE}},
    {104, {AVP_LIST(c104Model), AVP_LIST(c104Tex), AVP_NONE, AVP_NONE}},
    {105, {AVP_LIST(c105Model), AVP_LIST(c105Tex), AVP_NONE, AVP_NONE}},
    {106, {AVP_LIST(c106Model), AVP_LIST(c106Tex), AVP_NONE, AVP_NONE}},
    {107, {AVP_LIST(c107Model), AVP_LIST(c107Tex), AVP_NONE, AVP_NONE}},
    {108, {AVP_LIST(c108Model), AVP_LIST(c108Tex), AVP_NONE, AVP_NONE}},
    {109, {AVP_LIST(c109Model), AVP_LIST(c109Tex), AVP_NONE, AVP_NONE}},
    {110, {AVP_LIST(c110Model), AVP_LIST(c110Tex), AVP_NONE, AVP_NONE}},
    {111, {AVP_LIST(c111Model), AVP_LIST(c111Tex), AVP_NONE, AVP_NONE}},
    {112, {AVP_NONE, AVP_LIST(c112Tex), AVP_NONE, AVP_NONE}},
    {113, {AVP_LIST(c113Model), AVP_LIST(c113Tex), AVP_NONE, AVP_NONE}},
    {114, {AVP_NONE, AVP_LIST(c114Tex), AVP_NONE, AVP_NONE}},
    {115, {AVP_LIST(c115Model), AVP_LIST(c115Tex), AVP_NONE, AVP_NONE}},
    {116, {AVP_LIST(c116Model), AVP_LIST(c116Tex), AVP_NONE, AVP_NONE}},
    {117, {AVP_LIST(c117Model), AVP_LIST(c117Tex), AVP_NONE, AVP_NONE}},
    {118, {AVP_NONE, AVP_LIST(c118Tex), AVP_NONE, AVP_NONE}},
    {119, {AVP_LIST(c119Model), AVP_LIST(c119Tex), AVP_NONE, AVP_NONE}},
    {120, {AVP_LIST(c120Model), AVP_LIST(c120Tex), AVP_NONE, AVP_NONE}},
    {121, {AVP_LIST(c121Model), AVP_LIST(c121Tex), AVP_NONE, AVP_NONE}},
    {122, {AVP_LIST(c122Model), AVP_LIST(c122Tex), AVP_NONE, AVP_NONE}},
    {123, {AVP_LIST(c123Model), AVP_LIST(c123Tex), AVP_NONE, AVP_NONE}},
    {124, {AVP_LIST(c124Model), AVP_LIST(c124Tex), AVP_NONE, AVP_NONE}},
    {125, {AVP_LIST(c125Model), AVP_LIST(c125Tex), AVP_NONE, AVP_NONE}},
    {126, {AVP_LIST(c126Model), AVP_LIST(c126Tex), AVP_NONE, AVP_NONE}},
    {127, {AVP_NONE, AVP_LIST(c127Tex), AVP_NONE, AVP_NONE}},
    {128, {AVP_LIST(c128Model), AVP_LIST(c128Tex), AVP_NONE, AVP_NONE}},
    {129, {AVP_LIST(c129Model), AVP_LIST(c129Tex), AVP_NONE, AVP_NONE}},
    {130, {AVP_LIST(c130Model), AVP_LIST(c130Tex), AVP_NONE, AVP_NONE}},
    {131, {AVP_LIST(c131Model), AVP_LIST(c131Tex), AVP_NONE, AVP_NONE}},
    {132, {AVP_NONE, AVP_LIST(c132Tex), AVP_NONE, AVP_NONE}},
    {133, {AVP_LIST(c133Model), AVP_LIST(c133Tex), AVP_NONE, AVP_NONE}},
    {134, {AVP_LIST(c134Model), AVP_LIST(c134Tex), AVP_NONE, AVP_NONE}},
    {135, {AVP_LIST(c135Model), AVP_LIST(c135Tex), AVP_NONE, AVP_NONE}},
    {136, {AVP_NONE, AVP_LIST(c136Tex), AVP_NONE, AVP_NONE}},
    {137, {AVP_NONE, AVP_LIST(c137Tex), AVP_NONE, AVP_NONE}},
    {138, {AVP_LIST(c138Model), AVP_LIST(c138Tex), AVP_NONE, AVP_NONE}},
    {139, {AVP_LIST(c139Model), AVP_LIST(c139Tex), AVP_NONE, AVP_NONE}},
    {140, {AVP_LIST(c140Model), AVP_LIST(c140Tex), AVP_NONE, AVP_NONE}},
    {142, {AVP_LIST(c142Model), AVP_LIST(c142Tex), AVP_NONE, AVP_NONE}},
    {143, {AVP_LIST(c143Model), AVP_LIST(c143Tex), AVP_NONE, AVP_NONE}},
    {144, {AVP_LIST(c144Model), AVP_LIST(c144Tex), AVP_NONE, AVP_NONE}},
    {145, {AVP_LIST(c145Model), AVP_LIST(c145Tex), AVP_NONE, AVP_NONE}},
    {146, {AVP_NONE, AVP_LIST(c146Tex), AVP_NONE, AVP_NONE}},
    {147, {AVP_LIST(c147Model), AVP_LIST(c147Tex), AVP_NONE, AVP_NONE}},
    {148, {AVP_NONE, AVP_LIST(c148Tex), AVP_NONE, AVP_NONE}},
    {149, {AVP_LIST(c149Model), AVP_LIST(c149Tex), AVP_NONE, AVP_NONE}},
    {150, {AVP_LIST(c150Model), AVP_LIST(c150Tex), AVP_NONE, AVP_NONE}},
    {151, {AVP_LIST(c151Model), AVP_LIST(c151Tex), AVP_NONE, AVP_NONE}},
    {152, {AVP_NONE, AVP_LIST(c152Tex), AVP_NONE, AVP_NONE}},
};
