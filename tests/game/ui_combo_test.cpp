// The combo counter: which slots a count uses and with which digit banks,
// the cap at 999, nothing below 2, and the side going down as a whole when
// one of its sprites runs past its last frame.
#include <gtest/gtest.h>

#include "game/hud/ui_combo.h"
#include "tests/game/ui_gauge_fixture.h"

using gaugetest::GaugeTest;

namespace {

// Digit banks shown per slot, -1 for an unused slot.
struct ComboCase {
    // A count below 2 is expected to show nothing, so its three slots are all -1.
    int count;
    int first, second, third;
};

// The crops pointer decides whether a slot is in use. The sprite object outlives a take-down and
// may still hold an old bank number, so without this test an empty slot could read as a digit.
int slotBank(CCsPlayer& sprite, CCsTextureCrops* crops) { return crops != nullptr ? sprite.GetAnimBankNo() : -1; }

}  // namespace

TEST_F(GaugeTest, ComboCountsFillTheSlotsFromTheFirst)
{
    // Digits are packed from the first slot, not lined up by place value: 70 puts bank 7 in
    // comboHundred and bank 0 in comboTens, and leaves comboOne unused.
    const ComboCase cases[] = {
        {0, -1, -1, -1},   {1, -1, -1, -1}, {2, 2, -1, -1},    {7, 7, -1, -1},     {70, 7, 0, -1},
        {10, 1, 0, -1},    {99, 9, 9, -1},  {123, 1, 2, 3},    {100, 1, 0, 0},     {1000, 9, 9, 9},
        {54321, 9, 9, 9},
    };
    for (signed char side : {0, 1}) {
        // Both sides go down before each pass. The left pass ends with 54321, which fills three
        // slots, and they would fail the other-side check of the right pass.
        ui_->DestroyCombo(0);
        ui_->DestroyCombo(1);
        for (const ComboCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "side " << int(side) << " count " << c.count);
            ui_->DestroyCombo(side);
            ui_->CreateCombo(side, c.count);
            const bool shown = c.first >= 0;
            EXPECT_EQ(ui_->comboLabelCrops[side] != nullptr, shown);
            EXPECT_EQ(slotBank(ui_->comboHundred[side], ui_->comboHundredCrops[side]), c.first);
            EXPECT_EQ(slotBank(ui_->comboTens[side], ui_->comboTensCrops[side]), c.second);
            EXPECT_EQ(slotBank(ui_->comboOne[side], ui_->comboOneCrops[side]), c.third);
            EXPECT_EQ(ui_->comboLabelCrops[1 - side], nullptr) << "the other side stays down";
        }
    }
}

TEST_F(GaugeTest, ComboTablesMapEachDigitToItsOwnBankOnBothSides)
{
    for (int side = 0; side < 2; side++)
        for (int d = 0; d < 10; d++) {
            // Each table is indexed by side * 10 + digit, so digit 3 on side 1 is entry 13.
            EXPECT_EQ(Combo_hundred[side * 10 + d], d);
            EXPECT_EQ(Combo_ten[side * 10 + d], d);
            EXPECT_EQ(Combo_one[side * 10 + d], d);
        }
}

TEST_F(GaugeTest, ComboSideGoesDownAsAWholeWhenAnySpriteRunsPastItsLastFrame)
{
    // Left: every sprite ends at 30; right: the third slot ends at 12.
    ui_->CreateCombo(0, 456);
    // A three-digit count is needed here, because a shorter one leaves the third slot, the one
    // that ends early, unused.
    ui_->CreateCombo(1, 456);
    int leftFrames = 0, rightFrames = 0;
    // Forty frames run past both ends. Each counter keeps the last frame on which its label was
    // still up, 29 on the left and 11 on the right.
    for (int i = 1; i <= 40; i++) {
        frame();
        if (ui_->comboLabelCrops[0] != nullptr)
            leftFrames = i;
        if (ui_->comboLabelCrops[1] != nullptr)
            rightFrames = i;
    }
    EXPECT_EQ(leftFrames, gaugetest::kComboLabelEnd - 1) << "down once the frame passes end - 1";
    EXPECT_EQ(rightFrames, gaugetest::kComboOneEnd - 1) << "the short third slot takes the label down too";
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(ui_->comboHundredCrops[side], nullptr);
        EXPECT_EQ(ui_->comboTensCrops[side], nullptr);
        EXPECT_EQ(ui_->comboOneCrops[side], nullptr);
        EXPECT_EQ(ui_->comboLabelScene[side], nullptr);
    }
}

TEST_F(GaugeTest, ComboNeedsBank112AndDestroyIsHarmlessTwice)
{
    ui_->CreateCombo(0, 12);
    ASSERT_NE(ui_->comboTensCrops[0], nullptr);
    ui_->DestroyCombo(0);
    ui_->DestroyCombo(0);
    EXPECT_EQ(ui_->comboLabelCrops[0], nullptr);
    EXPECT_EQ(ui_->comboTensScene[0], nullptr);
    // Sides 5 and -1 lie outside the two-entry range. The calls have no check of their own: they
    // just have to return without touching a slot.
    ui_->DestroyCombo(5);
    ui_->CreateCombo(-1, 12);
    freeBank(GAMEUI_BANK);
    ui_->CreateCombo(1, 12);
    EXPECT_EQ(ui_->comboLabelCrops[1], nullptr);
}
