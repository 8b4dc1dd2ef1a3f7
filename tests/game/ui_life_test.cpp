// Life icons and the add-life flight: the icons' creation and stepping by
// playing side, the 40-frame arc onto the icon's point, the 30-frame hold
// and only then the switch to the new count, and a restart mid-flight.
#include <algorithm>

#include "game/app/game_links.h"
#include "tests/game/ui_star_fixture.h"

namespace startest {
namespace {

// Bank 14 is the icon without lives. Both sides use the same bank number but different pictures,
// which is what tells left from right.
TEST_F(StarTest, CreateLifeShowsNoLivesOnBothSides)
{
    ui_->CreateLife();
    for (int side = 0; side < 2; side++) {
        ASSERT_NE(ui_->lifeIconScene[side], nullptr);
        EXPECT_EQ(ui_->lifeIcon[side].GetAnimBankNo(), 14);
        EXPECT_EQ(ui_->lifeIcon[side].GetFrame(), 0.0f);
    }
    EXPECT_EQ(uitest::queuedPicture(&ui_->lifeIcon[0], 0), PIC_LIFE_L);
    EXPECT_EQ(uitest::queuedPicture(&ui_->lifeIcon[1], 0), PIC_LIFE_R);
    EXPECT_EQ(ui_->lifeShown, 0);

    // Creating again without the bank must also remove the icons built above, leaving null
    // pointers rather than scenes from the old data.
    freeBank(GAMEUI_BANK);
    ui_->CreateLife();
    EXPECT_EQ(ui_->lifeCrops, nullptr);
    EXPECT_EQ(ui_->lifeIconScene[0], nullptr);
}

TEST_F(StarTest, OnlyPlayingSidesIconsAnimate)
{
    ui_->CreateLife();
    credit()->inPlay[0] = 0;
    credit()->inPlay[1] = 1;
    // Side 1 is in play but lifeShown is still 0, so neither icon may step.
    frames(3);
    EXPECT_EQ(ui_->lifeIcon[0].GetFrame(), 0.0f);  // not shown yet
    EXPECT_EQ(ui_->lifeIcon[1].GetFrame(), 0.0f);
    ui_->lifeShown = 1;
    frames(3);
    EXPECT_EQ(ui_->lifeIcon[0].GetFrame(), 0.0f);
    // Only the three frames after lifeShown was set count.
    EXPECT_EQ(ui_->lifeIcon[1].GetFrame(), 3.0f);
}

TEST_F(StarTest, AwardFliesToTheIconAndSwitchesItAfterTheHold)
{
    const float target[2][2] = {{100, 650}, {1260, 650}};
    ui_->CreateLife();
    ui_->CreateAddLifeEffect();
    ASSERT_EQ(ui_->addLifeShown, 1);
    gameMgr()->life[0] = 3;
    gameMgr()->life[1] = 7;
    KfVectorNNGL p;
    p.x = p.y = p.z = 0.0f;
    p.w = 1.0f;
    for (int side = 0; side < 2; side++) {
        ui_->UpdateAddLifeEffect(static_cast<signed char>(side), &p);
        ASSERT_NE(ui_->addLifeTrunk[side], nullptr);
        // The start is overwritten after the call, so that the arc runs from a known point, (600,
        // 300), whatever place the call worked out from p.
        ui_->addLifeRecord[side].screenPos.x = 600.0f;
        ui_->addLifeRecord[side].screenPos.y = 300.0f;
    }
    // The arc first rises above the start, then falls onto the icon.
    float highest = 300.0f;
    for (int f = 1; f <= 40; f++) {
        frame();
        // Smaller y is higher on the screen, hence the minimum.
        highest = std::min(highest, ui_->addLifeRecord[0].screenPos.y);
    }
    EXPECT_LT(highest, 300.0f);
    for (int side = 0; side < 2; side++) {
        EXPECT_NEAR(ui_->addLifeRecord[side].screenPos.x, target[side][0], 0.01f);
        EXPECT_NEAR(ui_->addLifeRecord[side].screenPos.y, target[side][1], 0.01f);
        EXPECT_EQ(ui_->addLifeRecord[side].flyTime, 0);
    }
    // The hold begins after the 40 frames of flight. At its end holdTime is 0, yet the trunk is
    // still there and the icon still shows bank 14; the switch comes one frame later, on the 71st.
    frames(30);
    EXPECT_EQ(ui_->addLifeRecord[0].holdTime, 0);
    EXPECT_NE(ui_->addLifeTrunk[0], nullptr);
    EXPECT_EQ(ui_->lifeIcon[0].GetAnimBankNo(), 14);
    frame();
    EXPECT_EQ(ui_->addLifeTrunk[0], nullptr);
    EXPECT_EQ(ui_->addLifeTrunk[1], nullptr);
    EXPECT_EQ(ui_->lifeIcon[0].GetAnimBankNo(), LifeLiveAnimBankTbl[3]);
    // The right side's entries start ten places into the table, so 7 lives read index 10 + 7 = 17.
    EXPECT_EQ(ui_->lifeIcon[1].GetAnimBankNo(), LifeLiveAnimBankTbl[17]);
    EXPECT_EQ(ui_->lifeIcon[1].GetAnimBankNo(), 11);
}

TEST_F(StarTest, SecondAwardRestartsTheFlightWithTheSameTrunk)
{
    ui_->CreateAddLifeEffect();
    KfVectorNNGL p;
    p.x = p.y = p.z = 0.0f;
    p.w = 1.0f;
    ui_->UpdateAddLifeEffect(1, &p);
    AckTrunk* trunk = ui_->addLifeTrunk[1];
    frames(25);
    // 25 of the 40 flight frames are used up, which leaves 15, so the return to 40 below is a real
    // restart.
    EXPECT_EQ(ui_->addLifeRecord[1].flyTime, 15);
    ui_->UpdateAddLifeEffect(1, &p);
    // The running trunk is reused; only its timers are set anew.
    EXPECT_EQ(ui_->addLifeTrunk[1], trunk);
    EXPECT_EQ(ui_->addLifeRecord[1].flyTime, 40);
    EXPECT_EQ(ui_->addLifeRecord[1].holdTime, 30);
    EXPECT_EQ(ui_->addLifeTrunk[0], nullptr);
}

TEST_F(StarTest, GameManagerLinksReachTheIcons)
{
    // Calls go through the game manager's links and results are read from ui_, which shows that
    // each link reaches this interface task.
    const GameMgrLinks& l = GameLinks();
    l.createLife();
    EXPECT_NE(ui_->lifeIconScene[1], nullptr);
    l.resetLifeSprite(1, 5);
    EXPECT_EQ(ui_->lifeIcon[1].GetAnimBankNo(), 5);
    gamemgr_link::destroyLifeSprites();
    EXPECT_EQ(ui_->lifeCrops, nullptr);
    l.createTime(0, 1800.0f);
    EXPECT_EQ(ui_->timeClock.GetAnimBankNo(), 2);
    gamemgr_link::showTime(0, 12, 34, 0.0f);
    // The digit scenes run backward: a larger number stands on an earlier frame, counted down from
    // the last frame, kDigitEnd - 1.
    EXPECT_EQ(ui_->timeSeconds.GetFrame(), float(kDigitEnd - 1 - 12));
    EXPECT_EQ(ui_->timeHundredths.GetFrame(), float(kDigitEnd - 1 - 34));
    // With 1 as the first argument the warning is shown, and the last argument becomes its frame.
    gamemgr_link::showTime(1, 0, 0, 250.0f);
    EXPECT_EQ(ui_->timeWarningShown, 1);
    EXPECT_EQ(ui_->timeWarning.GetFrame(), 250.0f);
    l.destroyTime();
    EXPECT_EQ(ui_->timeCrops, nullptr);
}

}  // namespace
}  // namespace startest
