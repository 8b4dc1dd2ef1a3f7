/*
 * Holds the constant tables that describe the game's data banks, with two small lookups over them.
 * A bank is known by its number, which is its position in DataBankTypeTable, and the language
 * table, the VR lists and the user profile list all refer to banks by that number. Inserting or
 * removing a row before the end therefore shifts the later banks away from the entries that name
 * them. DataBankGetFileBank turns a bank and a language into the bank whose file is used, and
 * DataBankIsUserProfileBank tests a bank against a short list. Both only read constants and keep
 * no state, so they need no order of calls.
 */
#include "game/app/data_bank_table.h"

// One row per bank: group, shader table, name, buffer flag.
const DATABANKTYPE DataBankTypeTable[DATA_BANK_NUM] = {
    {0, 1, "AAA_COMMONTEX_0system", 1},  // 0
    {3, 1, "AAA_COMMONTEX_stage01_all", 1},  // 1
    {3, 1, "AAA_COMMONTEX_stage02_all", 1},  // 2
    {3, 1, "AAA_COMMONTEX_stage03_all", 1},  // 3
    {3, 1, "AAA_COMMONTEX_stage04_all", 1},  // 4
    {3, 1, "AAA_COMMONTEX_stage05_all", 1},  // 5
    {3, 1, "AAA_COMMONTEX_stage06_all", 1},  // 6
    {1, 1, "AAB_common_vr", 1},  // 7
    {3, 1, "AAB_ranking_vr", 1},  // 8
    {3, 1, "AAB_stage01_0common_vr", 1},  // 9
    {3, 1, "AAB_stage02_0common_vr", 1},  // 10
    {3, 1, "AAB_stage03_0common_vr", 1},  // 11
    {3, 1, "AAB_stage04_0common_vr", 1},  // 12
    {3, 1, "AAB_stage05_0common_vr", 1},  // 13
    {3, 1, "AAB_stage06_0common_vr", 1},  // 14
    {3, 1, "AAB_title_vr", 1},  // 15
    {3, 1, "AAB_tutorial_vr", 1},  // 16
    {3, 1, "AAB_zb03a_vr", 1},  // 17
    {3, 1, "AAB_zb06a_vr", 1},  // 18
    {3, 1, "AAB_zm01a_vr", 1},  // 19
    {3, 1, "AAB_zn02a_vr", 1},  // 20
    {3, 1, "AAB_zn03a_vr", 1},  // 21
    {3, 1, "AAB_zn05a_vr", 1},  // 22
    {3, 1, "AAB_zn06a_vr", 1},  // 23
    {3, 1, "AAB_zn09a_vr", 1},  // 24
    {3, 1, "AAB_zn10a_vr", 1},  // 25
    {3, 1, "AAB_zs03a_vr", 1},  // 26
    {3, 1, "AAB_zs05a_vr", 1},  // 27
    {3, 1, "AAB_zt06a_vr", 1},  // 28
    {3, 1, "ENG_commonspr", 1},  // 29
    {3, 1, "ENG_credit", 1},  // 30
    {3, 1, "ENG_ending_spr", 1},  // 31
    {3, 1, "ENG_stage01_0commonspr", 1},  // 32
    {3, 1, "ENG_stage01_0intro_spr", 1},  // 33
    {3, 1, "ENG_stage01_d00_spr", 1},  // 34
    {3, 1, "ENG_stage02_0intro_spr", 1},  // 35
    {3, 1, "ENG_stage05_0intro_spr", 1},  // 36
    {3, 1, "ENG_stage06_0intro_spr", 1},  // 37
    {3, 1, "MILD_zh05a", 1},  // 38
    {3, 1, "MILD_zn00a", 1},  // 39
    {3, 1, "MILD_zn01a", 1},  // 40
    {3, 1, "MILD_zn03a", 1},  // 41
    {3, 1, "MILD_zn04a", 1},  // 42
    {3, 1, "MILD_zn05a", 1},  // 43
    {3, 1, "MILD_zn06a", 1},  // 44
    {3, 1, "MILD_zn07a", 1},  // 45
    {3, 1, "MILD_zn09a", 1},  // 46
    {3, 1, "MILD_zn11a", 1},  // 47
    {3, 1, "MILD_zn11b", 1},  // 48
    {3, 1, "MILD_zs01a", 1},  // 49
    {3, 1, "MILD_zs02a", 1},  // 50
    {3, 1, "MILD_zs03a", 1},  // 51
    {3, 1, "MILD_zs04a", 1},  // 52
    {3, 1, "MILD_zt01a", 1},  // 53
    {3, 1, "MILD_zt02a", 1},  // 54
    {3, 1, "MILD_zt03a", 1},  // 55
    {3, 1, "MILD_zt04a", 1},  // 56
    {3, 1, "MILD_zt05a", 1},  // 57
    {3, 1, "MINI_test", 1},  // 58
    {3, 1, "advertise", 1},  // 59
    {3, 1, "brick", 1},  // 60
    {3, 1, "com_a", 1},  // 61
    {1, 1, "common", 1},  // 62
    {1, 1, "common_object", 1},  // 63
    {1, 1, "commonspr", 1},  // 64
    {0, 1, "credit", 1},  // 65
    {3, 1, "ending", 1},  // 66
    {3, 1, "ending_spr", 1},  // 67
    {3, 1, "gameover", 1},  // 68
    {3, 1, "gungame01", 1},  // 69
    {3, 1, "gungame02", 1},  // 70
    {3, 1, "gungame03", 1},  // 71
    {3, 1, "gungame05", 1},  // 72
    {3, 1, "gungame05_acr", 1},  // 73
    {3, 1, "gungame06", 1},  // 74
    {3, 1, "gungame07", 1},  // 75
    {3, 1, "gungame08", 1},  // 76
    {3, 1, "gungame09", 1},  // 77
    {3, 1, "gungame10", 1},  // 78
    {3, 1, "gungame20", 1},  // 79
    {3, 1, "gungame21", 1},  // 80
    {3, 1, "gungame22", 1},  // 81
    {3, 1, "intro_gun01", 1},  // 82
    {3, 1, "intro_gun02", 1},  // 83
    {3, 1, "intro_gun03", 1},  // 84
    {3, 1, "intro_gun05", 1},  // 85
    {3, 1, "intro_gun06", 1},  // 86
    {3, 1, "intro_gun07", 1},  // 87
    {3, 1, "intro_gun08", 1},  // 88
    {3, 1, "intro_gun09", 1},  // 89
    {3, 1, "intro_gun10", 1},  // 90
    {3, 1, "intro_gun21", 1},  // 91
    {3, 1, "intro_lastboss", 1},  // 92
    {3, 1, "intro_lastboss01", 1},  // 93
    {3, 1, "intro_lastboss02", 1},  // 94
    {3, 1, "intro_pedal01", 1},  // 95
    {3, 1, "intro_pedal03", 1},  // 96
    {3, 1, "intro_pedal04", 1},  // 97
    {3, 1, "intro_pedal05", 1},  // 98
    {3, 1, "intro_pedal06", 1},  // 99
    {3, 1, "intro_pedal07", 1},  // 100
    {3, 1, "intro_pedal08", 1},  // 101
    {3, 1, "intro_pedal09", 1},  // 102
    {3, 1, "intro_pedal10", 1},  // 103
    {3, 1, "intro_pedal22", 1},  // 104
    {3, 1, "lastboss", 1},  // 105
    {3, 1, "lastboss01", 1},  // 106
    {3, 1, "lastboss02", 1},  // 107
    {3, 1, "lastboss02_acr", 1},  // 108
    {3, 1, "lastboss03", 1},  // 109
    {3, 1, "kageo00", 1},  // 110
    {3, 1, "logo", 1},  // 111
    {1, 1, "minigameui", 1},  // 112
    {3, 1, "miniresult", 1},  // 113
    {3, 1, "miniresult_cse", 1},  // 114
    {3, 1, "miniselect", 1},  // 115
    {3, 1, "movie", 1},  // 116
    {3, 1, "movie_st01", 1},  // 117
    {3, 1, "movie_st02", 1},  // 118
    {3, 1, "movie_st03", 1},  // 119
    {3, 1, "movie_st04", 1},  // 120
    {3, 1, "st01", 1},  // 121
    {3, 1, "st02", 1},  // 122
    {3, 1, "st03", 1},  // 123
    {3, 1, "st04", 1},  // 124
    {3, 1, "pedalgame01", 1},  // 125
    {3, 1, "pedalgame03", 1},  // 126
    {3, 1, "pedalgame04", 1},  // 127
    {3, 1, "pedalgame05", 1},  // 128
    {3, 1, "pedalgame06", 1},  // 129
    {3, 1, "pedalgame07", 1},  // 130
    {3, 1, "pedalgame07_acr", 1},  // 131
    {3, 1, "pedalgame08", 1},  // 132
    {3, 1, "pedalgame09", 1},  // 133
    {3, 1, "pedalgame10", 1},  // 134
    {3, 1, "pedalgame20", 1},  // 135
    {3, 1, "pedalgame20nopress", 1},  // 136
    {3, 1, "pedalgame21", 1},  // 137
    {3, 1, "pedalgame22", 1},  // 138
    {3, 1, "pic_gun01", 1},  // 139
    {3, 1, "pic_gun02", 1},  // 140
    {3, 1, "pic_gun03", 1},  // 141
    {3, 1, "pic_gun05", 1},  // 142
    {3, 1, "pic_gun06", 1},  // 143
    {3, 1, "pic_gun07", 1},  // 144
    {3, 1, "pic_gun08", 1},  // 145
    {3, 1, "pic_gun09", 1},  // 146
    {3, 1, "pic_gun10", 1},  // 147
    {3, 1, "pic_gun21", 1},  // 148
    {3, 1, "pic_pedal01", 1},  // 149
    {3, 1, "pic_pedal03", 1},  // 150
    {3, 1, "pic_pedal04", 1},  // 151
    {3, 1, "pic_pedal05", 1},  // 152
    {3, 1, "pic_pedal06", 1},  // 153
    {3, 1, "pic_pedal07", 1},  // 154
    {3, 1, "pic_pedal08", 1},  // 155
    {3, 1, "pic_pedal10", 1},  // 156
    {3, 1, "pic_pedal22", 1},  // 157
    {3, 1, "playerranking", 1},  // 158
    {3, 0, "primitive", 1},  // 159
    {3, 1, "ranking", 1},  // 160
    {3, 1, "ranking_cse", 1},  // 161
    {3, 1, "result", 1},  // 162
    {3, 1, "rule", 1},  // 163
    {3, 1, "staffroll", 1},  // 164
    {3, 1, "se_aaa", 1},  // 165
    {3, 1, "se_boss01", 1},  // 166
    {0, 1, "se_coin", 1},  // 167
    {0, 1, "se_common", 1},  // 168
    {3, 1, "se_gun02", 1},  // 169
    {3, 1, "se_gun03", 1},  // 170
    {3, 1, "se_gun05", 1},  // 171
    {3, 1, "se_gun06", 1},  // 172
    {3, 1, "se_gun07", 1},  // 173
    {3, 1, "se_gun08", 1},  // 174
    {3, 1, "se_gun09", 1},  // 175
    {3, 1, "se_gun10", 1},  // 176
    {3, 1, "se_gun21", 1},  // 177
    {3, 1, "se_lastboss", 1},  // 178
    {0, 1, "se_minicommon", 1},  // 179
    {3, 1, "se_pedal01", 1},  // 180
    {3, 1, "se_pedal03", 1},  // 181
    {3, 1, "se_pedal04", 1},  // 182
    {3, 1, "se_pedal05", 1},  // 183
    {3, 1, "se_pedal06", 1},  // 184
    {3, 1, "se_pedal07", 1},  // 185
    {3, 1, "se_pedal08", 1},  // 186
    {3, 1, "se_pedal09", 1},  // 187
    {3, 1, "se_pedal10", 1},  // 188
    {3, 1, "se_pedal20", 1},  // 189
    {3, 1, "se_pedal22", 1},  // 190
    {3, 1, "se_result", 1},  // 191
    {3, 1, "se_ranking", 1},  // 192
    {3, 1, "se_select", 1},  // 193
    {3, 1, "se_st1", 1},  // 194
    {3, 1, "se_st1boss", 1},  // 195
    {3, 1, "se_st2", 1},  // 196
    {3, 1, "se_st2boss", 1},  // 197
    {3, 1, "se_st3", 1},  // 198
    {3, 1, "se_st3boss", 1},  // 199
    {3, 1, "se_st4", 1},  // 200
    {3, 1, "se_st4boss", 1},  // 201
    {3, 1, "se_st5", 1},  // 202
    {3, 1, "se_st5boss", 1},  // 203
    {3, 1, "se_st6", 1},  // 204
    {3, 1, "se_st6boss", 1},  // 205
    {3, 1, "se_title", 1},  // 206
    {3, 1, "se_zm01a", 1},  // 207
    {3, 1, "se_zm02a", 1},  // 208
    {3, 1, "se_zm03a", 1},  // 209
    {3, 1, "se_zn00a", 1},  // 210
    {3, 1, "se_zn01a", 1},  // 211
    {3, 1, "se_zn02a", 1},  // 212
    {3, 1, "se_zn03a", 1},  // 213
    {3, 1, "se_zn05a", 1},  // 214
    {3, 1, "se_zn06a", 1},  // 215
    {3, 1, "se_zn07a", 1},  // 216
    {3, 1, "se_zn09a", 1},  // 217
    {3, 1, "se_zn10a", 1},  // 218
    {3, 1, "se_zn11a", 1},  // 219
    {3, 1, "se_zs01a", 1},  // 220
    {3, 1, "se_zs02a", 1},  // 221
    {3, 1, "se_zs03a", 1},  // 222
    {3, 1, "se_zs04a", 1},  // 223
    {3, 1, "se_zs05a", 1},  // 224
    {3, 1, "se_zt01a", 1},  // 225
    {3, 1, "se_zt02a", 1},  // 226
    {3, 1, "se_zt03a", 1},  // 227
    {3, 1, "se_zt04a", 1},  // 228
    {3, 1, "se_zt05a", 1},  // 229
    {3, 1, "se_zt06a", 1},  // 230
    {3, 1, "secret_ending", 1},  // 231
    {3, 1, "select_st01", 1},  // 232
    {3, 1, "select_st02", 1},  // 233
    {3, 1, "select_st03", 1},  // 234
    {3, 1, "select_st04", 1},  // 235
    {3, 1, "st1", 1},  // 236
    {3, 1, "st2", 1},  // 237
    {3, 1, "stage01_00", 1},  // 238
    {3, 1, "stage01_0common", 1},  // 239
    {3, 1, "stage01_0commonspr", 1},  // 240
    {3, 1, "stage01_0intro", 1},  // 241
    {3, 1, "stage01_0intro_spr", 1},  // 242
    {3, 1, "stage01_a00", 1},  // 243
    {3, 1, "stage01_a00_morph", 0},  // 244
    {3, 1, "stage01_b00", 1},  // 245
    {3, 1, "stage01_c00", 1},  // 246
    {3, 1, "stage01_d00", 1},  // 247
    {3, 1, "stage01_d00_spr", 1},  // 248
    {3, 1, "stage01_e00", 1},  // 249
    {3, 1, "stage01_f00", 1},  // 250
    {3, 1, "stage01_f00_morph", 0},  // 251
    {3, 1, "stage01_g00", 1},  // 252
    {3, 1, "stage01_zboss00", 1},  // 253
    {3, 1, "stage01_zboss01", 1},  // 254
    {3, 1, "stage01_zboss02", 1},  // 255
    {3, 1, "stage01_zboss03", 1},  // 256
    {3, 1, "stage02_0common", 1},  // 257
    {3, 1, "stage02_0commonspr", 1},  // 258
    {3, 1, "stage02_0intro", 1},  // 259
    {3, 1, "stage02_0intro_spr", 1},  // 260
    {3, 1, "stage02_a00", 1},  // 261
    {3, 1, "stage02_b00", 1},  // 262
    {3, 1, "stage02_c00", 1},  // 263
    {3, 1, "stage02_d00", 1},  // 264
    {3, 1, "stage02_e00", 1},  // 265
    {3, 1, "stage02_f00", 1},  // 266
    {3, 1, "stage02_g00", 1},  // 267
    {3, 1, "stage02_zboss00", 1},  // 268
    {3, 1, "stage02_zboss00_spr", 1},  // 269
    {3, 1, "stage03_0common", 1},  // 270
    {3, 1, "stage03_0commonspr", 1},  // 271
    {3, 1, "stage03_0intro", 1},  // 272
    {3, 1, "stage03_b00", 1},  // 273
    {3, 1, "stage03_c00", 1},  // 274
    {3, 1, "stage03_d00", 1},  // 275
    {3, 1, "stage03_e00", 1},  // 276
    {3, 1, "stage03_f00", 1},  // 277
    {3, 1, "stage03_g00", 1},  // 278
    {3, 1, "stage03_h00", 1},  // 279
    {3, 1, "stage03_i00", 1},  // 280
    {3, 1, "stage03_zboss00", 1},  // 281
    {3, 1, "stage04_0common", 1},  // 282
    {3, 1, "stage04_0intro", 1},  // 283
    {3, 1, "stage04_a00", 1},  // 284
    {3, 1, "stage04_b00", 1},  // 285
    {3, 1, "stage04_c00", 1},  // 286
    {3, 1, "stage04_d00", 1},  // 287
    {3, 1, "stage04_zboss00", 1},  // 288
    {3, 1, "stage05_0car", 1},  // 289
    {3, 1, "stage05_0common", 1},  // 290
    {3, 1, "stage05_0commonspr", 1},  // 291
    {3, 1, "stage05_0intro", 1},  // 292
    {3, 1, "stage05_0intro_spr", 1},  // 293
    {3, 1, "stage05_a00", 1},  // 294
    {3, 1, "stage05_b00", 1},  // 295
    {3, 1, "stage05_zboss00", 1},  // 296
    {3, 1, "stage06_0common", 1},  // 297
    {3, 1, "stage06_0commonspr", 1},  // 298
    {3, 1, "stage06_0intro", 1},  // 299
    {3, 1, "stage06_0intro_spr", 1},  // 300
    {3, 1, "stage06_a00", 1},  // 301
    {3, 1, "stage06_b00", 1},  // 302
    {3, 1, "stage06_c00", 1},  // 303
    {3, 1, "stage06_zboss00", 1},  // 304
    {3, 1, "stage06_zvessler", 1},  // 305
    {3, 1, "stage0t_0common", 1},  // 306
    {3, 1, "stage0t_a00", 1},  // 307
    {3, 1, "title", 1},  // 308
    {3, 1, "tutorial", 1},  // 309
    {3, 1, "ui_gun02", 1},  // 310
    {3, 1, "ui_gun06", 1},  // 311
    {3, 1, "ui_gun07", 1},  // 312
    {3, 1, "ui_gun08", 1},  // 313
    {3, 1, "ui_gun09", 1},  // 314
    {3, 1, "ui_gun10", 1},  // 315
    {3, 1, "ui_gun21", 1},  // 316
    {3, 1, "ui_lastboss", 1},  // 317
    {3, 1, "ui_pedal04", 1},  // 318
    {3, 1, "ui_pedal05", 1},  // 319
    {3, 1, "ui_pedal08", 1},  // 320
    {3, 1, "ui_pedal10", 1},  // 321
    {3, 1, "ui_pedal20", 1},  // 322
    {3, 1, "ui_pedal22", 1},  // 323
    {3, 1, "zb01a", 1},  // 324
    {3, 1, "zb02a", 1},  // 325
    {3, 1, "zb03a", 1},  // 326
    {3, 1, "zb04a", 1},  // 327
    {3, 1, "zb05a", 1},  // 328
    {3, 1, "zb06a", 1},  // 329
    {3, 1, "zh05a", 1},  // 330
    {3, 1, "zl01a", 1},  // 331
    {3, 1, "zm01a", 1},  // 332
    {3, 1, "zm02a", 1},  // 333
    {3, 1, "zm03a", 1},  // 334
    {3, 1, "zn00a", 1},  // 335
    {3, 1, "zn00b", 1},  // 336
    {3, 1, "zn00z", 1},  // 337
    {3, 1, "zn01a", 1},  // 338
    {3, 1, "zn01z", 1},  // 339
    {3, 1, "zn02a", 1},  // 340
    {3, 1, "zn02b", 1},  // 341
    {3, 1, "zn02c", 1},  // 342
    {3, 1, "zn03a", 1},  // 343
    {3, 1, "zn04a", 1},  // 344
    {3, 1, "zn05a", 1},  // 345
    {3, 1, "zn06a", 1},  // 346
    {3, 1, "zn07a", 1},  // 347
    {3, 1, "zn09a", 1},  // 348
    {3, 1, "zn10a", 1},  // 349
    {3, 1, "zn11a", 1},  // 350
    {3, 1, "zn11b", 1},  // 351
    {3, 1, "znall", 1},  // 352
    {3, 1, "zp01", 1},  // 353
    {3, 1, "zp01a", 1},  // 354
    {3, 1, "zp01a_morph", 0},  // 355
    {3, 1, "zp02", 1},  // 356
    {1, 1, "zp02a", 1},  // 357
    {3, 1, "zp02a_morph", 0},  // 358
    {3, 1, "zp03a", 1},  // 359
    {3, 1, "zp03a_morph", 1},  // 360
    {3, 1, "zp04a", 1},  // 361
    {3, 1, "zp05a", 1},  // 362
    {3, 1, "zp06a", 1},  // 363
    {3, 1, "zp07a", 1},  // 364
    {3, 1, "zpall", 1},  // 365
    {3, 1, "zs01a", 1},  // 366
    {3, 1, "zs02a", 1},  // 367
    {3, 1, "zs03a", 1},  // 368
    {3, 1, "zs04a", 1},  // 369
    {3, 1, "zs05a", 1},  // 370
    {3, 1, "zsall", 1},  // 371
    {3, 1, "zt01a", 1},  // 372
    {3, 1, "zt02a", 1},  // 373
    {3, 1, "zt03a", 1},  // 374
    {3, 1, "zt04a", 1},  // 375
    {3, 1, "zt05a", 1},  // 376
    {3, 1, "zt06a", 1},  // 377
    {3, 1, "ztall", 1},  // 378
    {3, 1, "zzz_VODOZUVI_advertise", 1},  // 379
    {3, 1, "zzz_VODOZUVI_stage01", 1},  // 380
    {3, 1, "zzz_VODOZUVI_stage02", 1},  // 381
    {3, 1, "zzz_VODOZUVI_stage03", 1},  // 382
    {3, 1, "zzz_VODOZUVI_stage04", 1},  // 383
    {3, 1, "zzz_VODOZUVI_stage05a", 1},  // 384
    {3, 1, "zzz_VODOZUVI_stage05b", 1},  // 385
    {3, 1, "zzz_VODOZUVI_stage06", 1},  // 386
    {3, 1, "zzz_HQ_ending", 1},  // 387
    {3, 1, "zzz_HQ_stage03", 1},  // 388
    {3, 1, "zzz_HQ_stage04", 1},  // 389
    {3, 1, "zzz_HQ_title", 1},  // 390
    {3, 1, "zzz_HQ_zb06a", 1},  // 391
    {3, 1, "zzz_HQ_zp01a", 1},  // 392
    {3, 1, "zzz_HQ_zp01a_morph", 0},  // 393
    {3, 1, "zzz_HQ_zp02a", 1},  // 394
    {3, 1, "zzz_HQ_zp02a_morph", 0},  // 395
    {3, 1, "zzz_HQ_zp03a", 1},  // 396
    {3, 1, "zzz_HQ_zp03a_morph", 0},  // 397
    {3, 1, "zzz_pub01", 1},  // 398
    {3, 1, "zzz_stage01_movie", 1},  // 399
    {3, 1, "zzz_stage02_a01", 1},  // 400
    {3, 1, "zzz_stage02_a02", 1},  // 401
    {3, 1, "zzz_stage02_h00", 1},  // 402
    {3, 1, "zzz_stage03_a00", 1},  // 403
    {3, 1, "zzz_stage05_0car", 1},  // 404
    {3, 1, "zzz_stage06_zboss00", 1},  // 405
    {3, 1, "zzz_stage06_zvessler", 1},  // 406
    {3, 1, "zzz_stage99_a00", 1},  // 407
    {3, 1, "zzz_stage99_jamma", 1},  // 408
    {3, 1, "ENG_gungame05_acr", 1},  // 409
    {3, 1, "ENG_intro_gun01", 1},  // 410
    {3, 1, "ENG_intro_gun02", 1},  // 411
    {3, 1, "ENG_intro_gun03", 1},  // 412
    {3, 1, "ENG_intro_gun05", 1},  // 413
    {3, 1, "ENG_intro_gun06", 1},  // 414
    {3, 1, "ENG_intro_gun07", 1},  // 415
    {3, 1, "ENG_intro_gun08", 1},  // 416
    {3, 1, "ENG_intro_gun09", 1},  // 417
    {3, 1, "ENG_intro_gun10", 1},  // 418
    {3, 1, "ENG_intro_gun21", 1},  // 419
    {3, 1, "ENG_intro_lastboss01", 1},  // 420
    {3, 1, "ENG_intro_lastboss02", 1},  // 421
    {3, 1, "ENG_intro_pedal01", 1},  // 422
    {3, 1, "ENG_intro_pedal03", 1},  // 423
    {3, 1, "ENG_intro_pedal04", 1},  // 424
    {3, 1, "ENG_intro_pedal05", 1},  // 425
    {3, 1, "ENG_intro_pedal06", 1},  // 426
    {3, 1, "ENG_intro_pedal07", 1},  // 427
    {3, 1, "ENG_intro_pedal08", 1},  // 428
    {3, 1, "ENG_intro_pedal09", 1},  // 429
    {3, 1, "ENG_intro_pedal10", 1},  // 430
    {3, 1, "ENG_intro_pedal22", 1},  // 431
    {3, 1, "ENG_logo", 1},  // 432
    {3, 1, "ENG_lastboss02_acr", 1},  // 433
    {3, 1, "ENG_minigameui", 1},  // 434
    {3, 1, "ENG_miniresult_cse", 1},  // 435
    {3, 1, "ENG_st01", 1},  // 436
    {3, 1, "ENG_st02", 1},  // 437
    {3, 1, "ENG_st03", 1},  // 438
    {3, 1, "ENG_st04", 1},  // 439
    {3, 1, "ENG_pedalgame07_acr", 1},  // 440
    {3, 1, "ENG_ranking_cse", 1},  // 441
    {3, 1, "ENG_select_st01", 1},  // 442
    {3, 1, "ENG_select_st02", 1},  // 443
    {3, 1, "ENG_select_st03", 1},  // 444
    {3, 1, "ENG_select_st04", 1},  // 445
    {3, 1, "ENG_secret_ending", 1},  // 446
    {3, 1, "ENG_tutorial", 1},  // 447
    {3, 1, "ENG_ui_gun09", 1},  // 448
    {3, 1, "ENG_ui_lastboss", 1},  // 449
    {3, 1, "CHN_gungame05_acr", 1},  // 450
    {3, 1, "CHN_intro_gun01", 1},  // 451
    {3, 1, "CHN_intro_gun02", 1},  // 452
    {3, 1, "CHN_intro_gun03", 1},  // 453
    {3, 1, "CHN_intro_gun05", 1},  // 454
    {3, 1, "CHN_intro_gun06", 1},  // 455
    {3, 1, "CHN_intro_gun07", 1},  // 456
    {3, 1, "CHN_intro_gun08", 1},  // 457
    {3, 1, "CHN_intro_gun09", 1},  // 458
    {3, 1, "CHN_intro_gun10", 1},  // 459
    {3, 1, "CHN_intro_gun21", 1},  // 460
    {3, 1, "CHN_intro_lastboss01", 1},  // 461
    {3, 1, "CHN_intro_lastboss02", 1},  // 462
    {3, 1, "CHN_intro_pedal01", 1},  // 463
    {3, 1, "CHN_intro_pedal03", 1},  // 464
    {3, 1, "CHN_intro_pedal04", 1},  // 465
    {3, 1, "CHN_intro_pedal05", 1},  // 466
    {3, 1, "CHN_intro_pedal06", 1},  // 467
    {3, 1, "CHN_intro_pedal07", 1},  // 468
    {3, 1, "CHN_intro_pedal08", 1},  // 469
    {3, 1, "CHN_intro_pedal09", 1},  // 470
    {3, 1, "CHN_intro_pedal10", 1},  // 471
    {3, 1, "CHN_intro_pedal22", 1},  // 472
    {3, 1, "CHN_logo", 1},  // 473
    {3, 1, "CHN_lastboss02_acr", 1},  // 474
    {3, 1, "CHN_minigameui", 1},  // 475
    {3, 1, "CHN_miniresult_cse", 1},  // 476
    {3, 1, "CHN_movie_st01", 1},  // 477
    {3, 1, "CHN_movie_st02", 1},  // 478
    {3, 1, "CHN_movie_st03", 1},  // 479
    {3, 1, "CHN_movie_st04", 1},  // 480
    {3, 1, "CHN_st01", 1},  // 481
    {3, 1, "CHN_st02", 1},  // 482
    {3, 1, "CHN_st03", 1},  // 483
    {3, 1, "CHN_st04", 1},  // 484
    {3, 1, "CHN_pedalgame07_acr", 1},  // 485
    {3, 1, "CHN_ranking_cse", 1},  // 486
    {3, 1, "CHN_select_st01", 1},  // 487
    {3, 1, "CHN_select_st02", 1},  // 488
    {3, 1, "CHN_select_st03", 1},  // 489
    {3, 1, "CHN_select_st04", 1},  // 490
    {3, 1, "CHN_secret_ending", 1},  // 491
    {3, 1, "CHN_tutorial", 1},  // 492
    {3, 1, "CHN_ui_gun09", 1},  // 493
    {3, 1, "CHN_ui_lastboss", 1},  // 494
    {3, 1, "ENG_se_coin", 1},  // 495
    {3, 1, "ENG_se_gun02", 1},  // 496
    {3, 1, "ENG_se_gun03", 1},  // 497
    {3, 1, "ENG_se_gun05", 1},  // 498
    {3, 1, "ENG_se_gun06", 1},  // 499
    {3, 1, "ENG_se_gun07", 1},  // 500
    {3, 1, "ENG_se_gun08", 1},  // 501
    {3, 1, "ENG_se_gun09", 1},  // 502
    {3, 1, "ENG_se_gun10", 1},  // 503
    {3, 1, "ENG_se_gun21", 1},  // 504
    {3, 1, "ENG_se_lastboss", 1},  // 505
    {3, 1, "ENG_se_minicommon", 1},  // 506
    {3, 1, "ENG_se_pedal01", 1},  // 507
    {3, 1, "ENG_se_pedal03", 1},  // 508
    {3, 1, "ENG_se_pedal04", 1},  // 509
    {3, 1, "ENG_se_pedal05", 1},  // 510
    {3, 1, "ENG_se_pedal06", 1},  // 511
    {3, 1, "ENG_se_pedal07", 1},  // 512
    {3, 1, "ENG_se_pedal08", 1},  // 513
    {3, 1, "ENG_se_pedal09", 1},  // 514
    {3, 1, "ENG_se_pedal10", 1},  // 515
    {3, 1, "ENG_se_pedal22", 1},  // 516
    {3, 1, "ENG_se_result", 1},  // 517
    {3, 1, "ENG_se_ranking", 1},  // 518
    {3, 1, "ENG_se_select", 1},  // 519
    {3, 1, "ENG_se_st1boss", 1},  // 520
    {3, 1, "ENG_se_title", 1},  // 521
    {3, 1, "CHN_se_coin", 1},  // 522
    {3, 1, "CHN_se_gun02", 1},  // 523
    {3, 1, "CHN_se_gun03", 1},  // 524
    {3, 1, "CHN_se_gun05", 1},  // 525
    {3, 1, "CHN_se_gun06", 1},  // 526
    {3, 1, "CHN_se_gun07", 1},  // 527
    {3, 1, "CHN_se_gun08", 1},  // 528
    {3, 1, "CHN_se_gun09", 1},  // 529
    {3, 1, "CHN_se_gun10", 1},  // 530
    {3, 1, "CHN_se_gun21", 1},  // 531
    {3, 1, "CHN_se_lastboss", 1},  // 532
    {3, 1, "CHN_se_minicommon", 1},  // 533
    {3, 1, "CHN_se_pedal01", 1},  // 534
    {3, 1, "CHN_se_pedal03", 1},  // 535
    {3, 1, "CHN_se_pedal04", 1},  // 536
    {3, 1, "CHN_se_pedal05", 1},  // 537
    {3, 1, "CHN_se_pedal06", 1},  // 538
    {3, 1, "CHN_se_pedal07", 1},  // 539
    {3, 1, "CHN_se_pedal08", 1},  // 540
    {3, 1, "CHN_se_pedal09", 1},  // 541
    {3, 1, "CHN_se_pedal10", 1},  // 542
    {3, 1, "CHN_se_pedal22", 1},  // 543
    {3, 1, "CHN_se_result", 1},  // 544
    {3, 1, "CHN_se_ranking", 1},  // 545
    {3, 1, "CHN_se_select", 1},  // 546
    {3, 1, "CHN_se_st1boss", 1},  // 547
    {3, 1, "CHN_se_title", 1},  // 548
};

// {bank, file bank for language 1, file bank for language 2}; -1: the bank's own file.
const int32_t LangBankFileTable[LANG_BANK_FILE_ROWS][3] = {
    {64, 29, 29},  // commonspr
    {65, 30, 30},  // credit
    {73, 409, 450},  // gungame05_acr
    {82, 410, 451},  // intro_gun01
    {83, 411, 452},  // intro_gun02
    {84, 412, 453},  // intro_gun03
    {85, 413, 454},  // intro_gun05
    {86, 414, 455},  // intro_gun06
    {87, 415, 456},  // intro_gun07
    {88, 416, 457},  // intro_gun08
    {89, 417, 458},  // intro_gun09
    {90, 418, 459},  // intro_gun10
    {91, 419, 460},  // intro_gun21
    {93, 420, 461},  // intro_lastboss01
    {94, 421, 462},  // intro_lastboss02
    {95, 422, 463},  // intro_pedal01
    {96, 423, 464},  // intro_pedal03
    {97, 424, 465},  // intro_pedal04
    {98, 425, 466},  // intro_pedal05
    {99, 426, 467},  // intro_pedal06
    {100, 427, 468},  // intro_pedal07
    {101, 428, 469},  // intro_pedal08
    {102, 429, 470},  // intro_pedal09
    {103, 430, 471},  // intro_pedal10
    {104, 431, 472},  // intro_pedal22
    {111, 432, 473},  // logo
    {108, 433, 474},  // lastboss02_acr
    {112, 434, 475},  // minigameui
    {114, 435, 476},  // miniresult_cse
    {117, -1, 477},  // movie_st01
    {118, -1, 478},  // movie_st02
    {119, -1, 479},  // movie_st03
    {120, -1, 480},  // movie_st04
    {121, 436, 481},  // st01
    {122, 437, 482},  // st02
    {123, 438, 483},  // st03
    {124, 439, 484},  // st04
    {131, 440, 485},  // pedalgame07_acr
    {161, 441, 486},  // ranking_cse
    {232, 442, 487},  // select_st01
    {233, 443, 488},  // select_st02
    {234, 444, 489},  // select_st03
    {235, 445, 490},  // select_st04
    {231, 446, 491},  // secret_ending
    {309, 447, 492},  // tutorial
    {314, 448, 493},  // ui_gun09
    {317, 449, 494},  // ui_lastboss
    {167, 495, 522},  // se_coin
    {169, 496, 523},  // se_gun02
    {170, 497, 524},  // se_gun03
    {171, 498, 525},  // se_gun05
    {172, 499, 526},  // se_gun06
    {173, 500, 527},  // se_gun07
    {174, 501, 528},  // se_gun08
    {175, 502, 529},  // se_gun09
    {176, 503, 530},  // se_gun10
    {177, 504, 531},  // se_gun21
    {178, 505, 532},  // se_lastboss
    {179, 506, 533},  // se_minicommon
    {180, 507, 534},  // se_pedal01
    {181, 508, 535},  // se_pedal03
    {182, 509, 536},  // se_pedal04
    {183, 510, 537},  // se_pedal05
    {184, 511, 538},  // se_pedal06
    {185, 512, 539},  // se_pedal07
    {186, 513, 540},  // se_pedal08
    {187, 514, 541},  // se_pedal09
    {188, 515, 542},  // se_pedal10
    {190, 516, 543},  // se_pedal22
    {191, 517, 544},  // se_result
    {192, 518, 545},  // se_ranking
    {193, 519, 546},  // se_select
    {195, 520, 547},  // se_st1boss
    {206, 521, 548},  // se_title
};

namespace {

// One list per bank, used by VrBankHddmAssignTable below; the number in the array's name is the
// bank, so this one goes with bank 7, AAB_common_vr. A list has no end mark: its length is written
// by hand as the second value of the table's row, here 7. Adding or dropping a number means
// changing that count too. A count left too large would let a reader run past the array, and one
// too small would hide the last numbers.
const int32_t _vrAssign7[] = {21, 31, 36, 37, 39, 41, 43};
// A single number still gets an array, because the table's row holds a pointer to a list and not a
// value; the row for bank 8 pairs it with a count of 1.
const int32_t _vrAssign8[] = {1};
// Negative entries take up a position and are counted: -1 is the eighth of the twelve and -2 is
// the last. The -1 does not end the list, because 53, 54 and 62 come after it and the count of 12
// covers them. Code that takes an entry as an index has to test its sign first.
const int32_t _vrAssign9[] = {23, 25, 27, 46, 48, 49, 50, -1, 53, 54, 62, -2};
// The -1 stands at index 8, with 60 and 61 after it at 9 and 10. Taking it out would move those
// two down by one, so it has to stay for the entries to keep their positions.
const int32_t _vrAssign10[] = {13, 18, 20, 21, 27, 31, 35, 42, -1, 60, 61};
// The first entry is 0, so zero is an ordinary number here and cannot serve as a sign for
// "nothing". A bank without a list is told by the null pointer and the count of 0 in its row.
const int32_t _vrAssign11[] = {0, 2, 3, 4, 15, 19, 21, 26, 32, 37, 39, 40, 48};
// The numbers rise but leave gaps, 3 then 10 then 14, so an entry cannot be worked out from a
// first number and a position; the list has to be stored in full.
const int32_t _vrAssign12[] = {3, 10, 14, 16, 31, 32, 33, 34, 39, 41};
const int32_t _vrAssign13[] = {7, 10};
// Numbers are not unique across banks: 3 is here and also in the lists of banks 11, 12 and 16,
// among others. A search by number alone would not lead to one bank.
const int32_t _vrAssign14[] = {3, 21};
// All three entries are -2, so bank 15 has a list and a count of 3 but no number that could be an
// index. This differs from a bank whose row is null and 0: testing the pointer or the count finds
// entries here, and only a look at each value shows that they are negative.
const int32_t _vrAssign15[] = {-2, -2, -2};
const int32_t _vrAssign16[] = {3};
// Neither sorted nor free of repeats: 32 stands at index 10 and again at 12, with 30 between them.
// A binary search would not be reliable on it, and a search that stops at the first match finds
// only the earlier 32. Sorting the list or dropping the repeat would also move the -1 from index
// 13 and the 38 from index 14.
const int32_t _vrAssign17[] = {9, 10, 17, 21, 22, 23, 24, 25, 26, 29, 32, 30, 32, -1, 38};
const int32_t _vrAssign18[] = {6, 20, 21, 23, 28};
// The number 18 fills a long run starting at index 3, so many positions share one value. The run
// has to keep its length, because the entries after it, 19, 23, 25, the two -1 and 28, would
// otherwise change position and the count of 29 in the table would no longer fit.
const int32_t _vrAssign19[] = {0, 13, 14, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 23, 25, -1, -1, 28};
const int32_t _vrAssign20[] = {3};
const int32_t _vrAssign21[] = {2, 4};
const int32_t _vrAssign22[] = {7};
// The names step from 22 to 24 because bank 23 has no list, and bank 25 is left out in the same
// way. Keeping the gaps lets the number in a name agree with its bank; renumbering the arrays
// would break that.
const int32_t _vrAssign24[] = {0, 1};
const int32_t _vrAssign26[] = {1};
const int32_t _vrAssign27[] = {3};
// The last of the lists. The arrays cannot be named from other source files, being in the unnamed
// namespace, but they exist for the whole run of the program, so the pointers that the table hands
// out stay good.
const int32_t _vrAssign28[] = {3, 4};

}  // namespace

// Indexed directly by bank number, so a bank without a list still needs its place: the empty rows
// 0 to 6, 23 and 25 keep the others in position. Rows are written only up to 28; the language
// fills the rest, up to DATA_BANK_NUM, with a null pointer and 0, the same as the empty rows
// written out. To give bank 31 a list, rows 29 and 30 would first have to be written as empty. A
// reader has to respect the count, since a pointer with a count of 0 is null.
const VRBANKASSIGN VrBankHddmAssignTable[DATA_BANK_NUM] = {
    {nullptr, 0},  // 0
    {nullptr, 0},  // 1
    {nullptr, 0},  // 2
    {nullptr, 0},  // 3
    {nullptr, 0},  // 4
    {nullptr, 0},  // 5
    {nullptr, 0},  // 6
    {_vrAssign7, 7},  // 7
    {_vrAssign8, 1},  // 8
    {_vrAssign9, 12},  // 9
    {_vrAssign10, 11},  // 10
    {_vrAssign11, 13},  // 11
    {_vrAssign12, 10},  // 12
    {_vrAssign13, 2},  // 13
    {_vrAssign14, 2},  // 14
    {_vrAssign15, 3},  // 15
    {_vrAssign16, 1},  // 16
    {_vrAssign17, 15},  // 17
    {_vrAssign18, 5},  // 18
    {_vrAssign19, 29},  // 19
    {_vrAssign20, 1},  // 20
    {_vrAssign21, 2},  // 21
    {_vrAssign22, 1},  // 22
    {nullptr, 0},  // 23
    {_vrAssign24, 2},  // 24
    {nullptr, 0},  // 25
    {_vrAssign26, 1},  // 26
    {_vrAssign27, 1},  // 27
    {_vrAssign28, 2},  // 28
};

// Banks 70 and 126 are gungame02 and pedalgame03 in DataBankTypeTable, and must follow those rows
// if they ever move. If USER_PROFILE_BANK_NUM were raised above the count of numbers listed, the
// extra element would be 0 and bank 0 would pass the test in DataBankIsUserProfileBank.
const int32_t UserProfileUseBank[USER_PROFILE_BANK_NUM] = {70, 126};
// Finds the bank in the first column of LangBankFileTable and takes the file bank from the column
// with the language's number. Bank 73 gives 409 for language 1 and 450 for language 2, while bank
// 64 gives 29 for both. Where there is no replacement the result is the bank itself, so there is
// no separate failure value. The result is not looked up again and need not be: no file bank in
// the table has a row of its own, so a second call with the same language changes nothing.
int DataBankGetFileBank(int bank, int language) {
    // The language test protects the index row[language] further down. A row has three numbers, so
    // a language of 3 or a negative one would read outside it, and 0 would read the column that
    // holds the bank. Language 0 and unknown values thus all mean the bank's own file.
    if (!DataBankIsValid(bank) || (language != 1 && language != 2)) {
        // A bank that fails the check comes back unchanged and not as an error value, so the
        // result is only as valid as the number passed in. A caller that goes on to index a table
        // with it needs its own check.
        return bank;
    }
    // The rows are not in bank order: lastboss02_acr, 108, comes after logo, 111, and se_coin,
    // 167, comes after ui_lastboss, 317. The search therefore goes through them one by one; a
    // binary search, or stopping at the first larger number, would miss rows. Each element is an
    // array of three numbers that turns into a pointer to its first, so inside the loop the
    // compiler no longer knows the length of a row.
    for (const int32_t* row : LangBankFileTable) {
        // The first row with this bank decides and the search ends there. A second row for the
        // same bank would have no effect, so the file banks for both languages belong in one row.
        if (row[0] == bank) {
            // A negative number means that this language has no file of its own. The row for bank
            // 117 holds -1 and 477, so language 1 gives 117 again and language 2 gives 477. The
            // comparison includes 0 because 0 is a bank number as well. Without the test, -1 would
            // reach the caller as if it were a bank.
            return row[language] >= 0 ? row[language] : bank;
        }
    }
    // A bank without a row uses its own file in each language, as bank 62, common, does. Names are
    // not compared anywhere in the search, so adding an ENG_ or CHN_ bank to DataBankTypeTable
    // changes nothing here until a row in LangBankFileTable points to it.
    return bank;
}

// Compares the bank with each number in UserProfileUseBank: 70 matches at the first and 126 at the
// second, while 71 matches neither and gives 0. There is no validity check because the number is
// only compared and not used as an index, so a negative bank simply gives 0. Neither listed bank
// has a row in LangBankFileTable or appears there as a file bank, so the answer is the same before
// and after DataBankGetFileBank.
int DataBankIsUserProfileBank(int bank) {
    // The loop takes its length from the array, so another bank can be added to the list, with
    // USER_PROFILE_BANK_NUM raised to match, without a change here.
    for (int32_t profile : UserProfileUseBank) {
        if (profile == bank) {
            return 1;
        }
    }
    return 0;
}
