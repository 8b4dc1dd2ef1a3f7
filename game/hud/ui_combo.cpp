// The combo counter of each side: a label and up to three digits, filled
// from the first slot, that pop up once; the side goes down as a whole as
// soon as one of its sprites runs past its last frame.
#include "game/hud/ui_combo.h"

#include "game/app/data_mgr.h"
#include "game/hud/game_ui.h"
#include "graphics/kf_varn/kf_matrix.h"

// Both halves hold the same numbers, so the bank equals the digit on either side; what differs
// between the sides is the scene entry in kComboEntry.
const int32_t Combo_hundred[COMBO_TABLE_NUM] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const int32_t Combo_ten[COMBO_TABLE_NUM] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const int32_t Combo_one[COMBO_TABLE_NUM] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

namespace {

enum : int { COMBO_CROPS = 198, COMBO_TEXTURE = 223, COMBO_MAX = 999 };

// Scene entries per side: label, first, second and third slot.
const int kComboEntry[GAMEUI_SIDE_NUM][4] = {{79, 82, 80, 81}, {83, 86, 84, 85}};
// Indexed by slot position, not by decimal place: for a two-digit count the tens digit sits in the
// first slot and uses Combo_hundred.
const int32_t* const kSlotTable[3] = {Combo_hundred, Combo_ten, Combo_one};

constexpr float kComboX = 300.0f;
constexpr float kComboY = 300.0f;
// Added once for side 1, which puts it at x = 300 + 725 = 1025.
constexpr float kComboRightShift = 725.0f;

// Points at the CGameUI members themselves, so building or freeing through a slot changes the
// element and not a copy.
struct ComboSlot {
    CCsPlayer* sprite;
    CCsTextureCrops** crops;
    CellSprite::CScene** scene;
};

// The label and the three digit slots of a side, in drawing order.
void _slots(CGameUI* ui, int side, ComboSlot out[4])
{
    out[0] = {&ui->comboLabel[side], &ui->comboLabelCrops[side], &ui->comboLabelScene[side]};
    out[1] = {&ui->comboHundred[side], &ui->comboHundredCrops[side], &ui->comboHundredScene[side]};
    out[2] = {&ui->comboTens[side], &ui->comboTensCrops[side], &ui->comboTensScene[side]};
    out[3] = {&ui->comboOne[side], &ui->comboOneCrops[side], &ui->comboOneScene[side]};
}

void _build(const ComboSlot& slot, int entry, int animBank)
{
    *slot.crops = CsNewCrops(GAMEUI_BANK, COMBO_CROPS, COMBO_TEXTURE);
    GameUI_BuildSprite(slot.sprite, *slot.crops, slot.scene, GAMEUI_BANK, entry, 0, animBank);
}

}  // namespace

// Builds the label and as many digit slots as the count has digits. Counts above 999 show as 999,
// and below 2 nothing is built.
void CGameUI::CreateCombo(signed char side, int count)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM || !DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    if (count > COMBO_MAX)
        count = COMBO_MAX;
    if (count < 2)
        return;
    ComboSlot slots[4];
    _slots(this, side, slots);
    _build(slots[0], kComboEntry[side][0], 0);

    int digits[3];
    int used;
    if (count < 10) {
        digits[0] = count % 10;
        used = 1;
    } else if (count < 100) {
        digits[0] = count % 100 / 10;
        digits[1] = count % 10;
        used = 2;
    } else {
        // For 305 the digits are 305 / 100 = 3, 305 % 100 / 10 = 0 and 305 % 10 = 5, so an inner
        // zero is shown.
        digits[0] = count / 100;
        digits[1] = count % 100 / 10;
        digits[2] = count % 10;
        used = 3;
    }
    // Slot 0 is the label, hence k + 1. For side 1 and a count of 47, the 4 uses scene entry 86
    // with table index 14 (bank 4), and the 7 uses entry 84 with index 17 (bank 7).
    for (int k = 0; k < used; k++)
        _build(slots[k + 1], kComboEntry[side][k + 1], kSlotTable[k][side * 10 + digits[k]]);
}

void CGameUI::DestroyCombo(signed char side)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM)
        return;
    ComboSlot slots[4];
    _slots(this, side, slots);
    // Goes through all four slots, including digit slots that a short count did not fill.
    for (const ComboSlot& slot : slots) {
        GameUI_Free(*slot.crops);
        GameUI_FreeScene(slot.sprite, slot.scene);
    }
}

void CGameUI::UpdateCombo()
{
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        ComboSlot slots[4];
        _slots(this, side, slots);
        for (const ComboSlot& slot : slots) {
            // Null crops mark a slot that was not built; a count of 47 leaves the third digit slot
            // this way.
            if (*slot.crops == nullptr)
                continue;
            CsStep(slot.sprite);
            // With an end frame of 30 the side goes once a sprite is past frame 29. DestroyCombo
            // releases all the slots of the side, so the loop must not step the remaining ones.
            if (slot.sprite->GetFrame() > float(CsGetEndFrame(slot.sprite) - 1)) {
                DestroyCombo(static_cast<signed char>(side));
                break;
            }
        }
    }
}

void CGameUI::_DrawCombo()
{
    KfMatrixNNGL m;
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        // One matrix serves the label and the digits of a side, so they move together; their
        // relative places come from the scenes.
        CsTranslation(&m, kComboX + kComboRightShift * float(side), kComboY, 0.0f);
        ComboSlot slots[4];
        _slots(this, side, slots);
        for (const ComboSlot& slot : slots)
            if (*slot.crops != nullptr && slot.sprite->scene != nullptr)
                CsDraw(slot.sprite, &m);
    }
}
