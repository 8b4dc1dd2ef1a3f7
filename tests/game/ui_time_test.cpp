// Time display, time bonus and count-down: digits against the warning
// display, hundredths from the sixtieths, the clock bank chosen once, the
// bonus digits and label, and the elements that take themselves down.
#include "tests/game/ui_star_fixture.h"

namespace startest {
namespace {

// Times are in sixtieths of a second. The digit animations run backwards, so value n stands at
// frame kDigitEnd - 1 - n: 630 is 10 seconds and 30 sixtieths, shown as seconds 10 and hundredths
// 30 * 100 / 60 = 50.
TEST_F(StarTest, TimeShowsDigitsFromTenSecondsAndTheWarningBelow)
{
    ui_->CreateTime(1, 3600.0f);
    ui_->UpdateTime(600.0f, 0);
    EXPECT_EQ(ui_->timeWarningShown, 0);
    EXPECT_EQ(ui_->timeSeconds.GetFrame(), float(kDigitEnd - 1 - 10));
    EXPECT_EQ(ui_->timeHundredths.GetFrame(), float(kDigitEnd - 1 - 0));
    ui_->UpdateTime(599.9f, 0);
    EXPECT_EQ(ui_->timeWarningShown, 1);
    EXPECT_EQ(ui_->timeWarning.GetFrame(), 0.0f);
    EXPECT_EQ(ui_->timeWarningSecond.GetFrame(), 0.0f);
    ui_->UpdateTime(300.0f, 0);
    // The warning frame rises as time runs out: 300 sixtieths leave 500 hundredths, and 999 - 500
    // gives frame 499.
    EXPECT_EQ(ui_->timeWarning.GetFrame(), 499.0f);
    // Digits only: the digits whatever the time.
    ui_->UpdateTime(90.0f, 1);
    EXPECT_EQ(ui_->timeWarningShown, 0);
    EXPECT_EQ(ui_->timeSeconds.GetFrame(), float(kDigitEnd - 1 - 1));
    EXPECT_EQ(ui_->timeHundredths.GetFrame(), float(kDigitEnd - 1 - 50));
    // 30 frames past a whole second shows hundredths 50.
    ui_->UpdateTime(630.0f, 0);
    EXPECT_EQ(ui_->timeSeconds.GetFrame(), float(kDigitEnd - 1 - 10));
    EXPECT_EQ(ui_->timeHundredths.GetFrame(), float(kDigitEnd - 1 - 50));
}

TEST_F(StarTest, ClockBankIsChosenOnceByTheLimit)
{
    const struct {
        float time;
        int bank;
    } cases[] = {{1800, 2}, {1170, 0}, {1171, 1}, {1770, 1}, {2370, 2}, {2371, 5}, {3570, 5},
                 {3571, 3}, {5910, 3}, {5911, 6}, {6000, 6}};
    // A limit belongs to the range below it: 1170 still gives bank 0 and 1171 gives bank 1. The
    // bank numbers do not rise with the time; 2371 gives 5 but 3571 gives 3.
    for (const auto& c : cases) {
        ui_->CreateTime(1, c.time);
        EXPECT_EQ(ui_->timeClock.GetAnimBankNo(), c.bank) << c.time;
    }
    ui_->CreateTime(0, 1800.0f);
    // Chosen afresh by the cases above, 100 would give bank 0 and 6000 bank 6, so a bank of 2
    // shows that neither update chose again.
    ui_->UpdateTime(100.0f, 0);
    ui_->UpdateTime(6000.0f, 0);
    EXPECT_EQ(ui_->timeClock.GetAnimBankNo(), 2);
    // With first argument 5 the limit plays no part: 6000 gives bank 0, not 6.
    ui_->CreateTime(5, 6000.0f);
    EXPECT_EQ(ui_->timeClock.GetAnimBankNo(), 0);
    ui_->DestroyTime();
    ui_->DestroyTime();
    EXPECT_EQ(ui_->timeCrops, nullptr);
    EXPECT_EQ(ui_->timeClockScene, nullptr);
}

TEST_F(StarTest, ClockStepsOnlyWhileShown)
{
    ui_->CreateTime(1, 1800.0f);
    frames(2);
    EXPECT_EQ(ui_->timeClock.GetFrame(), 0.0f);
    ui_->timeClockShown = 1;
    frames(2);
    // The frames that passed while hidden are not made up: four frames ran, two of them shown.
    EXPECT_EQ(ui_->timeClock.GetFrame(), 2.0f);
}

TEST_F(StarTest, TimeBonusShowsItsDigitsAndTakesItselfDown)
{
    ui_->CreateTimeBonus(0, 25);
    ASSERT_EQ(ui_->timeBonusShown, 1);
    // Cell 2 holds the tens digit, cell 1 the ones (digit d shows d + 1).
    EXPECT_EQ(uitest::queuedPicture(&ui_->timeBonusNumber, 2), 3);
    EXPECT_EQ(uitest::queuedPicture(&ui_->timeBonusNumber, 1), 6);
    EXPECT_EQ(ui_->timeBonusNumber.GetAnimBankNo(), 0);
    EXPECT_EQ(ui_->timeBonusLabel.GetAnimBankNo(), 1);
    frames(10);
    // A new bonus replaces the running one at once.
    ui_->CreateTimeBonus(1, 7);
    EXPECT_EQ(ui_->timeBonusNumber.GetFrame(), 0.0f);
    // A bonus below ten still shows its tens digit: 7 gives pictures 1 and 8, that is 0 and 7.
    EXPECT_EQ(uitest::queuedPicture(&ui_->timeBonusNumber, 2), 1);
    EXPECT_EQ(uitest::queuedPicture(&ui_->timeBonusNumber, 1), 8);
    EXPECT_EQ(ui_->timeBonusLabel.GetAnimBankNo(), 2);
    ui_->CreateTimeBonus(2, 7);
    EXPECT_EQ(ui_->timeBonusLabel.GetAnimBankNo(), 0);
    // The third bonus restarted the animation, so its kBonusEnd frames are counted from here; the
    // ten frames run earlier do not shorten it.
    frames(kBonusEnd - 1);
    EXPECT_EQ(ui_->timeBonusShown, 1);
    frame();
    EXPECT_EQ(ui_->timeBonusShown, 0);
    EXPECT_EQ(ui_->timeBonusCrops, nullptr);
    EXPECT_EQ(ui_->timeBonusNumberScene, nullptr);
    EXPECT_EQ(ui_->timeBonusLabelScene, nullptr);
}

TEST_F(StarTest, CountDownTakesItselfDownAtItsEnd)
{
    ui_->CreateCountDown();
    ASSERT_EQ(ui_->countDownShown, 1);
    ASSERT_NE(ui_->countDownScene, nullptr);
    frames(kCountDownEnd - 1);
    EXPECT_EQ(ui_->countDownShown, 1);
    frame();
    EXPECT_EQ(ui_->countDownShown, 0);
    EXPECT_EQ(ui_->countDownCrops, nullptr);
    EXPECT_EQ(ui_->countDownScene, nullptr);
    ui_->DestroyCountDown();
}

}  // namespace
}  // namespace startest
