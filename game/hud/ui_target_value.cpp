// The target-value counter of each side: an icon, the target count and the
// count reached so far, drawn as a stack of layers from one sprite whose
// scene holds a bank per layer (a digit bank's frame is the digit). Four
// channels (icon, introduction, introduction count, count change) advance
// one frame per Main.
#include "game/hud/ui_target_value.h"

#include "game/app/data_mgr.h"
#include "game/hud/game_ui.h"
#include "graphics/kf_varn/kf_matrix.h"

// Keeps a target number and a running count for each side and draws both from one animated sprite.
// Create_target_value resets a side and builds its sprite, Update_target_value moves the side's
// frame counters, Draw_target_value turns those counters and the two numbers into layers, and
// Clear_target_value releases it all. The sprite holds one bank and one frame at a time, so
// progress lives in per-side states and frames, and each layer sets bank and frame again before
// use. The tables are read at side * 30 + game, and targetValueGame is common to both sides.
const int32_t requirement_cp[TARGET_VALUE_TABLE_NUM] = {
    112, 113, 114, 112, 115, 116, 117, 127, 119, 120, 112, 121, 112, 123, 123, 124, 125, 126, 127, 128, 129, 130, 131, 123, 123, 132, 122, 122, 122, 122,
    91, 92, 93, 91, 94, 95, 96, 106, 98, 99, 91, 100, 91, 102, 102, 103, 104, 105, 106, 107, 108, 109, 110, 102, 102, 111, 101, 101, 101, 101,
};
const int32_t in_game_in[TARGET_VALUE_TABLE_NUM] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
const int32_t in_game_loop[TARGET_VALUE_TABLE_NUM] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};
const int32_t in_game_count_S1[TARGET_VALUE_TABLE_NUM] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
};
const int32_t in_game_count_S10[TARGET_VALUE_TABLE_NUM] = {
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
};
// A 0 here marks a game without a hundreds bank. Bank 0 is also the in_game_in animation, so this
// table may be read only when three digits are drawn.
const int32_t in_game_count_S100[TARGET_VALUE_TABLE_NUM] = {
    0, 4, 4, 0, 4, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 4, 4, 4, 0, 0, 0, 4, 4, 4, 4,
    0, 4, 4, 0, 4, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 4, 4, 4, 0, 0, 0, 4, 4, 4, 4,
};
// From here on, bank numbers depend on the hundreds banks that precede them: games with three
// digits sit one higher here, and two higher from in_game_count_L_hit on, once L100 is also
// counted. Game 0 has 4 here and game 1 has 5.
const int32_t in_game_count_L1[TARGET_VALUE_TABLE_NUM] = {
    4, 5, 5, 4, 5, 4, 4, 5, 4, 5, 4, 4, 4, 4, 4, 5, 5, 4, 5, 5, 5, 5, 5, 4, 4, 4, 5, 5, 5, 5,
    4, 5, 5, 4, 5, 4, 4, 5, 4, 5, 4, 4, 4, 4, 4, 5, 5, 4, 5, 5, 5, 5, 5, 4, 4, 4, 5, 5, 5, 5,
};
const int32_t in_game_count_L10[TARGET_VALUE_TABLE_NUM] = {
    5, 6, 6, 5, 6, 5, 5, 6, 5, 6, 5, 5, 5, 5, 5, 6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 5, 6, 6, 6, 6,
    5, 6, 6, 5, 6, 5, 5, 6, 5, 6, 5, 5, 5, 5, 5, 6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 5, 6, 6, 6, 6,
};
const int32_t in_game_count_L100[TARGET_VALUE_TABLE_NUM] = {
    0, 7, 7, 0, 7, 0, 0, 7, 0, 7, 0, 0, 0, 0, 0, 7, 7, 0, 7, 7, 7, 7, 7, 0, 0, 0, 7, 7, 7, 7,
    0, 7, 7, 0, 7, 0, 0, 7, 0, 7, 0, 0, 0, 0, 0, 7, 7, 0, 7, 7, 7, 7, 7, 0, 0, 0, 7, 7, 7, 7,
};
const int32_t in_game_count_L_hit[TARGET_VALUE_TABLE_NUM] = {
    6, 8, 8, 6, 8, 6, 6, 8, 6, 8, 6, 6, 6, 6, 6, 8, 8, 6, 8, 8, 8, 8, 8, 6, 6, 6, 8, 8, 8, 8,
    6, 8, 8, 6, 8, 6, 6, 8, 6, 8, 6, 6, 6, 6, 6, 8, 8, 6, 8, 8, 8, 8, 8, 6, 6, 6, 8, 8, 8, 8,
};
const int32_t in_game_icon_loop[TARGET_VALUE_TABLE_NUM] = {
    7, 9, 9, 7, 9, 7, 7, 9, 7, 9, 7, 7, 7, 7, 7, 9, 9, 7, 9, 9, 9, 9, 9, 7, 7, 7, 9, 9, 9, 9,
    7, 9, 9, 7, 9, 7, 7, 9, 7, 9, 7, 7, 7, 7, 7, 9, 9, 7, 9, 9, 9, 9, 9, 7, 7, 7, 9, 9, 9, 9,
};
const int32_t in_game_icon_hit[TARGET_VALUE_TABLE_NUM] = {
    8, 10, 10, 8, 10, 8, 8, 10, 8, 10, 8, 8, 8, 8, 8, 10, 10, 8, 10, 10, 10, 10, 10, 8, 8, 8, 10, 10, 10, 10,
    8, 10, 10, 8, 10, 8, 8, 10, 8, 10, 8, 8, 8, 8, 8, 10, 10, 8, 10, 10, 10, 10, 10, 8, 8, 8, 10, 10, 10, 10,
};
const int32_t intoroduction[TARGET_VALUE_TABLE_NUM] = {
    9, 11, 11, 9, 11, 9, 9, 11, 9, 11, 9, 9, 9, 9, 9, 11, 11, 9, 11, 11, 11, 11, 11, 9, 9, 9, 11, 11, 11, 11,
    9, 11, 11, 9, 11, 9, 9, 11, 9, 11, 9, 9, 9, 9, 9, 11, 11, 9, 11, 11, 11, 11, 11, 9, 9, 9, 11, 11, 11, 11,
};
const int32_t intoroduction_count_1[TARGET_VALUE_TABLE_NUM] = {
    10, 12, 12, 10, 12, 10, 10, 12, 10, 12, 10, 10, 10, 10, 10, 12, 12, 10, 12, 12, 12, 12, 12, 10, 10, 10, 12, 12, 12, 12,
    10, 12, 12, 10, 12, 10, 10, 12, 10, 12, 10, 10, 10, 10, 10, 12, 12, 10, 12, 12, 12, 12, 12, 10, 10, 10, 12, 12, 12, 12,
};
const int32_t intoroduction_count_10[TARGET_VALUE_TABLE_NUM] = {
    11, 13, 13, 11, 13, 11, 11, 13, 11, 13, 11, 11, 11, 11, 11, 13, 13, 11, 13, 13, 13, 13, 13, 11, 11, 11, 13, 13, 13, 13,
    11, 13, 13, 11, 13, 11, 11, 13, 11, 13, 11, 11, 11, 11, 11, 13, 13, 11, 13, 13, 13, 13, 13, 11, 11, 11, 13, 13, 13, 13,
};
// For games without hundreds, this repeats the tens bank 11 rather than holding 0, so the entry
// alone does not tell whether a game has three digits.
const int32_t intoroduction_count_100[TARGET_VALUE_TABLE_NUM] = {
    11, 14, 14, 11, 14, 11, 11, 14, 11, 14, 11, 11, 11, 11, 11, 14, 14, 11, 14, 14, 14, 14, 14, 11, 11, 11, 14, 14, 14, 14,
    11, 14, 14, 11, 14, 11, 11, 14, 11, 14, 11, 11, 11, 11, 11, 14, 14, 11, 14, 14, 14, 14, 14, 11, 11, 11, 14, 14, 14, 14,
};

namespace {

enum : int { TARGET_CROPS = 207, TARGET_TEXTURE = 232 };

// Largest counts that three and two digits can show; Draw_target_value holds the count to them.
constexpr int32_t kCapThree = 999;
constexpr int32_t kCapTwo = 99;
// Game 27 has the hundreds banks but is drawn with two digits.
constexpr int kTwoDigitDrawnGame = 27;

// Guards each table index. Without it, game 30 on side 0 would read the entry of game 0 on side 1.
bool _validGame(int game) { return game >= 0 && game < TARGET_VALUE_GAME_NUM; }

// Games whose tables have hundreds banks.
const bool kThreeDigits[TARGET_VALUE_GAME_NUM] = {false, true,  true,  false, true,  false, false, true,
                                                  false, true,  false, false, false, false, false, true,
                                                  true,  false, true,  true,  true,  true,  true,  false,
                                                  false, false, true,  true,  true,  true};

}  // namespace

bool TargetValue_TableThreeDigits(int game)
{
    // The range test comes first, so the array is not read for a game outside 0 to 29.
    return _validGame(game) && kThreeDigits[game];
}

bool TargetValue_DrawThreeDigits(int game) { return TargetValue_TableThreeDigits(game) && game != kTwoDigitDrawnGame; }

// Sets a side back to the start of its introduction with a count of 0. The game number applies to
// both sides, so the latest call decides which table entries the other side uses too.
void CGameUI::Create_target_value(signed char side, int target, int game)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM)
        return;
    // States and numbers are reset before the bank test, so they take effect even when the bank is
    // not loaded and the sprite is left as it was.
    targetValueGame = game;
    targetValueVisible[side] = targetValueShown[side] = 1;
    targetValueTarget[side] = target;
    targetValueCount[side] = 0;
    targetIconState[side] = targetIconFrame[side] = 0;
    targetIntroState[side] = targetIntroFrame[side] = 0;
    targetHitState[side] = targetHitFrame[side] = 0;
    targetIntroCountState[side] = targetIntroCountFrame[side] = 0;
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    // A side created again replaces its earlier counter.
    GameUI_Free(targetValueCrops[side]);
    GameUI_FreeScene(&targetValueSprite[side], &targetValueScene[side]);
    targetValueCrops[side] = CsNewCrops(GAMEUI_BANK, TARGET_CROPS, TARGET_TEXTURE);
    // An entry outside the bank gives a scene on no data.
    const int entry = _validGame(game) ? requirement_cp[side * TARGET_VALUE_GAME_NUM + game] : -1;
    // The sprite starts on the in_game_loop bank, but drawing and updating choose their own banks
    // afterwards. For side 1 and game 4 the index is 34, which gives entry 94.
    GameUI_BuildSprite(&targetValueSprite[side], targetValueCrops[side], &targetValueScene[side], GAMEUI_BANK,
                       entry, 0, _validGame(game) ? in_game_loop[side * TARGET_VALUE_GAME_NUM + game] : 0);
}

void CGameUI::Clear_target_value(int side)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM)
        return;
    // Clearing both flags keeps Update and Draw away from the side once its scene is released.
    targetValueShown[side] = targetValueVisible[side] = 0;
    GameUI_Free(targetValueCrops[side]);
    GameUI_FreeScene(&targetValueSprite[side], &targetValueScene[side]);
}

namespace {

// One channel's frame: the bank is set to read its end frame; past the end
// the channel calls `atEnd`.
template <typename AtEnd>
void _advanceChannel(CCsPlayer& sprite, int bank, int32_t& frame, AtEnd atEnd)
{
    // The end frame belongs to the current bank, so the bank has to be set before it is read.
    sprite.SetAnimBankNo(bank);
    const int32_t end = CsGetEndFrame(&sprite);
    // The end frame itself is still shown, because only a frame beyond it triggers atEnd. With an
    // end of 10 the channel holds frames 0 to 10 and restarts on the eleventh call.
    frame++;
    if (frame > end)
        atEnd();
}

}  // namespace

// Advances the channels of each shown side by one frame. A side that is shown but not visible
// still advances, so its animation does not pause while hidden.
void CGameUI::Update_target_value()
{
    if (!_validGame(targetValueGame))
        return;
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        if (!targetValueShown[side])
            continue;
        const int e = side * TARGET_VALUE_GAME_NUM + targetValueGame;
        CCsPlayer& sprite = targetValueSprite[side];

        // The icon runs from creation on, although it is drawn only in introduction state 2, so
        // its loop may already be part way through when it first appears. State 1 plays the hit
        // animation once and then returns to the loop.
        if (targetIconState[side] == 0)
            _advanceChannel(sprite, in_game_icon_loop[e], targetIconFrame[side], [&] { targetIconFrame[side] = 0; });
        else if (targetIconState[side] == 1)
            _advanceChannel(sprite, in_game_icon_hit[e], targetIconFrame[side], [&] {
                targetIconFrame[side] = 0;
                targetIconState[side] = 0;
            });

        // The introduction moves one way, from state 0 (introduction) to 1 (entry) to 2 (normal
        // display). No branch handles state 2, so it stays there until the side is created again.
        if (targetIntroState[side] == 0)
            _advanceChannel(sprite, intoroduction[e], targetIntroFrame[side], [&] {
                targetIntroState[side] = 1;
                targetIntroFrame[side] = 0;
            });
        else if (targetIntroState[side] == 1)
            _advanceChannel(sprite, in_game_in[e], targetIntroFrame[side], [&] {
                targetIntroState[side] = 2;
                targetIntroFrame[side] = 0;
            });

        // This frame serves only as a timer: drawing checks the state but uses the digits
        // themselves as frames. When the ones bank has run through, state 1 removes the
        // introduction digits.
        if (targetIntroCountState[side] == 0)
            _advanceChannel(sprite, intoroduction_count_1[e], targetIntroCountFrame[side], [&] {
                targetIntroCountState[side] = 1;
                targetIntroCountFrame[side] = 0;
            });

        // State 1 plays the count change once; at its end the state returns to 0 and the count is
        // drawn by its digit layers again.
        if (targetHitState[side] == 1)
            _advanceChannel(sprite, in_game_count_L_hit[e], targetHitFrame[side], [&] {
                targetHitState[side] = 0;
                targetHitFrame[side] = 0;
            });
    }
}

namespace {

// A layer evaluated at a frame; drawn too unless `calcOnly` (a calculated
// layer's cells appear with the next draw).
void _layer(CCsPlayer& sprite, int bank, int frame, bool calcOnly = false)
{
    // The bank is chosen before the frame, and both before CalcScene, which evaluates the scene
    // with them.
    sprite.SetAnimBankNo(bank);
    sprite.SetFrame(float(frame));
    if (sprite.scene == nullptr)
        return;
    sprite.CalcScene(false);
    if (!calcOnly && sprite.texCrops != nullptr) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        CsDraw(&sprite, &unit);
    }
}

}  // namespace

// Draws each visible side as a stack whose order matters twice: later layers follow earlier ones,
// and a layer that is only calculated relies on a later draw of the same sprite.
void CGameUI::Draw_target_value()
{
    if (!_validGame(targetValueGame))
        return;
    const bool three = TargetValue_DrawThreeDigits(targetValueGame);
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        if (!targetValueShown[side] || !targetValueVisible[side])
            continue;
        const int32_t cap = three ? kCapThree : kCapTwo;
        // The capped value is written back to the member, so a count of 120 in a two-digit game
        // becomes 99 for good and not just on screen.
        if (targetValueCount[side] > cap)
            targetValueCount[side] = cap;
        const int e = side * TARGET_VALUE_GAME_NUM + targetValueGame;
        CCsPlayer& sprite = targetValueSprite[side];
        const int32_t t = targetValueTarget[side];
        const int32_t n = targetValueCount[side];

        // Splits the target into digits, each used as a frame number. A target of 125 gives frame
        // 5 in the ones bank, 2 in the tens and, with three digits, 1 in the hundreds.
        auto target = [&] {
            _layer(sprite, in_game_count_S1[e], t % 10);
            _layer(sprite, in_game_count_S10[e], t % 100 / 10);
            if (three)
                _layer(sprite, in_game_count_S100[e], t / 100, true);
        };
        // Splits the count the same way, so 305 gives 5, 0 and 3. With calcOnly the ones and tens
        // are left for a later layer to bring out.
        auto count = [&](bool calcOnly) {
            _layer(sprite, in_game_count_L1[e], n % 10, calcOnly);
            _layer(sprite, in_game_count_L10[e], n % 100 / 10, calcOnly);
            if (three)
                _layer(sprite, in_game_count_L100[e], n / 100, true);
        };

        switch (targetIntroState[side]) {
        case 0:
            _layer(sprite, intoroduction[e], targetIntroFrame[side]);
            // The digits go away as soon as their own timer ends, even if the introduction
            // animation is still playing.
            if (targetIntroCountState[side] == 0) {
                _layer(sprite, intoroduction_count_1[e], t % 10);
                _layer(sprite, intoroduction_count_10[e], t % 100 / 10);
                if (three)
                    _layer(sprite, intoroduction_count_100[e], t / 100, true);
            }
            break;
        case 1:
            _layer(sprite, in_game_in[e], targetIntroFrame[side]);
            target();
            count(false);
            break;
        case 2:
            _layer(sprite, targetIconState[side] == 1 ? in_game_icon_hit[e] : in_game_icon_loop[e],
                   targetIconFrame[side]);
            if (targetHitState[side] == 1) {
                // During a count change the digits are only calculated, so that the hit layer's
                // draw below shows them with its own motion. It must therefore come after them.
                count(true);
                _layer(sprite, in_game_count_L_hit[e], targetHitFrame[side]);
            } else {
                count(false);
            }
            target();
            // Has to stay behind target(), whose last step only calculates the hundreds digit;
            // this draw is the one that brings it out.
            _layer(sprite, in_game_loop[e], 0);
            break;
        default:
            break;
        }
    }
}
