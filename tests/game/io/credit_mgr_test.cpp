// The game credit manager frame by frame over the simulated cabinet and the
// real credit module: title switches on coins, paid and refused starts, the
// start sounds and the movie release, coin sounds, the START-lamp blink, and
// the credit display's layouts, graphics, banks, characters and popup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "tests/game/io/gun_fixture.h"

namespace {

// Checks the credit manager by feeding it coins and button presses through a simulated JVS node
// and comparing the calls it makes and the state it keeps. CreditMgrTest builds the tasks and runs
// whole frames; World stands in for the game side and stores each outgoing call in lists,
// ModeRecorder does the same for mode requests, and FakeBank makes data banks look loaded. A test
// usually sets costs with configure, picks a mode, runs frame, coin or press, then reads the
// lists. The service pass ends each frame, so a coin normally needs a further frame before Main
// reacts to it.
enum : uint8_t { SW_TRIGGER = 0x02, SW_PEDAL1 = 0x08, SW_START = 0x80 };

// A mode controller whose requests are recorded; it is never run.
class ModeRecorder : public CModeCtrl {
public:
    explicit ModeRecorder(MlTaskSystem* system) : CModeCtrl(system) {}
    // Records the request before the base class handles it, so the list holds each request in call
    // order whatever the controller makes of it.
    void SetNextMode(int mode) override
    {
        requests.push_back(mode);
        CModeCtrl::SetNextMode(mode);
    }
    std::vector<int> requests;
};

// Everything the credit manager says to the outside, and the game manager,
// player manager, HUD and render layer it asks.
struct World {
    // Installs this object behind both call tables. Lambdas without captures are used because the
    // tables take plain function pointers, so they reach the object through self(), which must be
    // set before any call comes in.
    World()
    {
        self() = this;
        links = {};
        links.gameMgrExists = [] { return self()->gameMgr; };
        links.getContinue = [](GameContinueState* out) {
            *out = self()->cont;
            return 1;
        };
        links.joinPending = [](int p) { return self()->join[p]; };
        links.setStartRefused = [](int p) { self()->refused[p] = 1; };
        // Packs player and type into one number, so a test can compare a plain list: player 2 with
        // type 12 is stored as 212.
        links.playerSendMessage = [](int player, int type, int, int) {
            self()->messages.push_back(player * 100 + type);
        };
        links.createAdvertiseAnimation = [](int kind) { self()->animations.push_back(kind); };
        // Only layer 22 follows layerOn; a query for another layer gets 0, so drawing that
        // depended on a different layer would fail the display tests.
        links.isEnableRender = [](int layer) { return layer == 22 ? self()->layerOn : 0; };
        InputGame = &links;
        CreditMgrCalls calls = {
            [](int slot, int id, float volume) {
                // These checks run on each sound in each test, so a wrong slot or volume fails
                // whichever test caused it.
                EXPECT_EQ(slot, 0);
                EXPECT_EQ(volume, 1.0f);
                self()->sounds.push_back(id);
            },
            [](int slot) { self()->releases.push_back(slot); },
            [] { return self()->now; },
            [](const CreditSprite* s, float x, float y) { self()->draws.push_back({s, x, y}); },
        };
        CreditMgr_SetCalls(&calls);
    }
    ~World()
    {
        // Both tables hold code that goes through self(), so they are unhooked before the pointer
        // is cleared.
        CreditMgr_SetCalls(nullptr);
        InputGame = &InputGameBase;
        self() = nullptr;
    }
    // The one live World. A second instance at the same time would take over the pointer, and the
    // first to be destroyed would clear it for both.
    static World*& self()
    {
        static World* p = nullptr;
        return p;
    }
    // Keeps the sprite's address, not a copy, so an entry is usable only while the credit manager
    // that owns the sprite lives.
    struct Draw {
        const CreditSprite* sprite;
        float x, y;
    };
    int gameMgr = 0;
    GameContinueState cont = {};
    int join[2] = {0, 0};
    int refused[2] = {0, 0};
    int layerOn = 1;
    // Milliseconds handed to the credit manager as the current time. It stands still unless a test
    // changes it, and 100 lies in the lit half of the lamp blink, so a requested lamp reads as on.
    uint64_t now = 100;
    std::vector<int> messages, animations, sounds, releases;
    std::vector<Draw> draws;
    InputGameLinks links;
};

// A bank marked loaded with `entries` empty entries; restored afterwards.
class FakeBank {
public:
    // saved_ is declared before data_ and copied before the body overwrites the table entry. data_
    // is never resized, so the pointer stored in the table stays valid for the life of the object.
    FakeBank(int bank, int entries) : bank_(bank), saved_(DataBankEntryInfo[bank]), data_(entries)
    {
        DataBankEntryInfo[bank] = {};
        DataBankEntryInfo[bank].dataNum = uint32_t(entries);
        DataBankEntryInfo[bank].data = data_.data();
        DataBankEntryInfo[bank].state = DATA_BANK_STATE_LOADED;
    }
    // Puts back whatever was there before, so banks can be nested on one number as long as they
    // are destroyed in reverse order.
    ~FakeBank() { DataBankEntryInfo[bank_] = saved_; }
    // Changes only the state; the entries stay in place, so a bank can be switched off and on
    // again within a test.
    void setLoaded(bool on) { DataBankEntryInfo[bank_].state = on ? int(DATA_BANK_STATE_LOADED) : 0; }

private:
    int bank_;
    DATABANKENTRYINFO saved_;
    std::vector<DATABANKDATA> data_;
};

// World and both banks are members, so they are in place before SetUp creates the credit manager
// and outlive TearDown, which deletes it.
class CreditMgrTest : public guntest::JvsGunTest {
protected:
    // The mode controller is set before the tasks are created, and the game input is created
    // before the credit manager. The calls recorded while starting up are forgotten at the end, so
    // each test begins with empty lists.
    void SetUp() override
    {
        JvsGunTest::SetUp();
        mode = new ModeRecorder(&modeTasks);
        ModeCtrl = mode;
        mode->m_CurrentMode = MODE_TITLE;
        root = new MlTask(&tasks);
        input = new_GameInput(root);
        credit = new_CreditMgr(root);
        configure(1, 1);
        // Ready, sprites built, and the first credit strings stored.
        for (int i = 0; i < 3; i++)
            frame();
        ASSERT_EQ(credit->ready, 1);
        ASSERT_EQ(credit->spritesBuilt, 1);
        forget();
    }
    void TearDown() override
    {
        // Deleting the root also deletes the tasks below it, which the null pCreditMgr confirms.
        // ModeCtrl is cleared only afterwards, so it is still set while they are destroyed.
        delete root;
        EXPECT_EQ(pCreditMgr, nullptr);
        ModeCtrl = nullptr;
        JvsGunTest::TearDown();
    }
    // Costs, chute type (0 common, 1 individual), free play and coins per
    // credit, into the arcade record and the credit module; credits cleared.
    void configure(int cost1, int cost2, int individual = 0, int freePlay = 0, int coinsPerCredit = 1)
    {
        // Points into the shared arcade record itself, so the writes below change what the display
        // reads as well as what the credit module is given.
        uint8_t* c = IzArcadeServerGetSharedContext()->sysCredit.config;
        std::memcpy(c, ConfigDefaultCreditConfig, 32);
        c[AM_CREDIT_CFG_COST] = uint8_t(cost1);
        c[AM_CREDIT_CFG_COST + 1] = uint8_t(cost2);
        c[AM_CREDIT_CFG_CHUTE_TYPE] = uint8_t(individual);
        c[AM_CREDIT_CFG_FREE_PLAY] = uint8_t(freePlay);
        c[AM_CREDIT_CFG_COINS_PER_CREDIT] = uint8_t(coinsPerCredit);
        // A failed assertion here leaves only configure; the calling test goes on, with the
        // failure recorded.
        ASSERT_EQ(amCreditInit(c, nullptr, nullptr), 0);
        amCreditSetDistribution(0x20, 0);  // as the server does for one node
        for (auto& d : amCreditInfo.data)
            d.coinToCredit = uint8_t(coinsPerCredit);
        // Coins inserted later count from this reading of 16, so the two exchanges must come
        // before a test's first coin.
        node().SetCoin(1, 0x10);
        exchange();
        exchange();  // the coin counter's baseline
    }
    // Hides the base method of the same name, so the helpers below send each exchange through
    // guntest::quietly.
    void exchange()
    {
        guntest::quietly([this] { JvsGunTest::exchange(); });
    }
    // Leaves animations, refused and the continue state alone; tests that use those reset them
    // themselves.
    void forget()
    {
        mode->requests.clear();
        world.sounds.clear();
        world.releases.clear();
        world.messages.clear();
        world.draws.clear();
    }
    // One frame: JVS exchange, the game input, the credit manager, one
    // service pass.
    void frame()
    {
        // The order matters: the input must see the new JVS data, and the credit manager must see
        // the new input. The service pass comes last, so a credit string it finds changed reaches
        // Main one frame later.
        exchange();
        input->Main();
        credit->Main();
        credit->Draw();
        CreditMgr_ExecServer();
    }
    // Does one exchange but no service pass, so sounds and refreshed strings appear only after a
    // frame or a direct CreditMgr_ExecServer.
    void coin(int n = 1)
    {
        node().InsertCoins(1, uint16_t(n));
        exchange();
    }
    // A press frame, then a frame with the button released again.
    void press(int player, uint8_t mask)
    {
        // Runs two frames, so a check after press sees the state one frame after the press itself.
        node().SetButton(player, 0, mask, true);
        frame();
        node().SetButton(player, 0, mask, false);
        frame();
    }
    // Passes if the mode was requested at least once; tests that need exactly one request compare
    // the whole list instead.
    bool requested(int m) const
    {
        for (int r : mode->requests)
            if (r == m)
                return true;
        return false;
    }
    CreditSprite* gr(int g, int side) { return credit->Gr(g, side); }

    guntest::ConfigScope config;
    World world;
    FakeBank ui{CREDIT_BANK, 225};
    FakeBank coinBank{CREDIT_COIN_BANK, 4};
    // Separate from tasks, so deleting root in TearDown does not take the mode controller with it.
    MlTaskSystem modeTasks;
    ModeRecorder* mode = nullptr;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CGameInput* input = nullptr;
    CCreditMgr* credit = nullptr;
};

// Two frames follow each coin: the first ends with the service pass that notices the new string,
// the second lets Main act on it.
TEST_F(CreditMgrTest, CoinDuringTheDemonstrationSwitchesToTheTitleButNotAgainInTheTitle)
{
    mode->m_CurrentMode = MODE_DEMO;
    frame();
    EXPECT_TRUE(mode->requests.empty());
    coin();
    frame();  // the service sees the new credit string
    frame();
    EXPECT_TRUE(requested(MODE_TITLE));
    EXPECT_EQ(credit->displayOn, 1);
    EXPECT_EQ(world.messages, std::vector<int>{212}) << "message 12 to both players";

    forget();
    // The controller is never run, so the change to the title and the end of the pending request
    // are made by hand.
    mode->m_CurrentMode = MODE_TITLE;
    mode->m_ChangeRequest = 0;
    coin();
    frame();
    frame();
    EXPECT_TRUE(mode->requests.empty());
    // Both coins were credited at one coin a credit, so the missing request is not due to a missed
    // coin.
    EXPECT_EQ(amCreditInfo.data[0].credit, 2);
}

TEST_F(CreditMgrTest, StartIsRefusedShortOfTheStartCostAndPaidInAnOpenContinue)
{
    // A start costs 2 and a continue 1, so one credit tells which of the two was charged.
    configure(2, 1);
    amCreditInfo.data[0].credit = 1;
    world.gameMgr = 1;
    press(0, SW_START);
    EXPECT_EQ(amCreditGetStatus(0, 0), 1);
    EXPECT_EQ(world.refused[0], 1);
    EXPECT_EQ(credit->startPaid[0], 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    EXPECT_TRUE(world.sounds.empty());

    // A continue counts as open only above 180.
    mode->m_CurrentMode = MODE_GAME;
    // The refusal flag is only ever set by the callback, so it is cleared to prove that the next
    // press is refused afresh.
    world.refused[0] = 0;
    world.cont.active[0] = 1;
    world.cont.countdown[0] = 180.0f;
    press(0, SW_START);
    EXPECT_EQ(world.refused[0], 1);
    // At 181 the continue is open and costs 1: the single credit drops to 0 and the start is paid.
    // At exactly 180 the start cost of 2 still applied and was refused.
    world.cont.countdown[0] = 181.0f;
    press(0, SW_START);
    EXPECT_EQ(credit->startPaid[0], 1) << "in the game mode the game manager takes the paid start";
    EXPECT_EQ(credit->inPlay[0], 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    EXPECT_EQ(world.sounds, (std::vector<int>{CREDIT_SE_START_P1, CREDIT_SE_START}));
    EXPECT_TRUE(mode->requests.empty());

    // The shared continue names its player.
    EXPECT_EQ(InputGame_CostIndex(1), 0);
    // The continue state is emptied first, so the answers below come from the shared fields alone.
    // With sharedPlayer 1, player 1 gets the continue cost index 1 and player 0 keeps the start
    // cost index 0.
    world.cont = {};
    world.cont.sharedActive = 1;
    world.cont.sharedCountdown = 300.0f;
    world.cont.sharedPlayer = 1;
    EXPECT_EQ(InputGame_CostIndex(1), 1);
    EXPECT_EQ(InputGame_CostIndex(0), 0);
    // A player number outside 0 and 1 yields -1, not an index that could reach past the two
    // players.
    world.cont.sharedPlayer = 5;
    EXPECT_EQ(InputGame_ContinueCode(), -1);
}

TEST_F(CreditMgrTest, PaidStartInAttractReleasesTheMovieRequestsTheGameAndStopsThatPlayersLamp)
{
    // The ranking row expects no movie release, though the start is paid and the game requested as
    // in the other two.
    const struct {
        int mode, player;
        int firstSound;
        bool releases;
    } rows[] = {
        {MODE_ADVERTISE, 0, CREDIT_SE_START_P1, true},
        {MODE_TITLE, 1, CREDIT_SE_START_P2, true},
        {MODE_RANKING, 0, CREDIT_SE_START_P1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " player " << r.player);
        // The previous row left its player in play, which would otherwise carry over into this
        // one.
        credit->inPlay[0] = credit->inPlay[1] = 0;
        configure(1, 1);
        // Two credits at cost 1 let both players start; after one has paid, one credit remains, so
        // the other's lamp must still be requested.
        amCreditInfo.data[0].credit = 2;
        mode->m_CurrentMode = r.mode;
        frame();
        frame();  // the credit change is seen
        forget();
        ASSERT_EQ(pJvsMgr->m_ReqBit & (JVS_OUT_START_LAMP_P1 | JVS_OUT_START_LAMP_P2),
                  JVS_OUT_START_LAMP_P1 | JVS_OUT_START_LAMP_P2)
            << "both may start";
        // All of it in the frame of the press.
        node().SetButton(r.player, 0, SW_START, true);
        // A single frame instead of press, because payment, sounds, release and mode request are
        // all expected within the frame of the press.
        frame();
        node().SetButton(r.player, 0, SW_START, false);
        EXPECT_EQ(credit->inPlay[r.player], 1);
        EXPECT_EQ(credit->startPaid[r.player], 0);
        EXPECT_EQ(mode->requests, std::vector<int>{MODE_GAME});
        EXPECT_EQ(world.releases, r.releases ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(world.sounds, (std::vector<int>{r.firstSound, CREDIT_SE_START}));
        EXPECT_EQ(config->playFlags[r.player][CONFIG_PLAY_PAID_START], 1);
        EXPECT_EQ(config->playFlags[r.player][CONFIG_PLAY_PLAYED], 1);
        // The lamp outputs are checked one frame later, once the credit manager has run with this
        // player in play.
        frame();
        const uint32_t mine = r.player ? JVS_OUT_START_LAMP_P2 : JVS_OUT_START_LAMP_P1;
        const uint32_t other = r.player ? JVS_OUT_START_LAMP_P1 : JVS_OUT_START_LAMP_P2;
        EXPECT_EQ(pJvsMgr->m_ReqBit & mine, 0u) << "in play: no more blinking";
        EXPECT_EQ(pJvsMgr->m_ReqBit & other, other) << "one credit left for the other";
    }
}

TEST_F(CreditMgrTest, WithoutGameManagerPlayerManagerOrHudTheirCallsDoNothing)
{
    // The whole table is missing here, unlike gameMgr 0, where the table exists and reports no
    // game manager.
    InputGame = nullptr;
    configure(2, 1);
    amCreditInfo.data[0].credit = 1;
    press(0, SW_START);
    EXPECT_EQ(credit->startPaid[0], 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    mode->m_CurrentMode = MODE_DEMO;
    // Brings the credits to 2, and the switch to the title must work even though no message can be
    // sent.
    coin();
    frame();
    frame();
    EXPECT_TRUE(requested(MODE_TITLE));
    press(0, SW_TRIGGER);
    EXPECT_TRUE(world.messages.empty());
    EXPECT_TRUE(world.animations.empty());
    // With nobody to ask about a continue, the start cost index 0 applies, which is why one credit
    // was not enough for the cost of 2 above.
    EXPECT_EQ(InputGame_CostIndex(0), 0);
    InputGame = &world.links;
}

TEST_F(CreditMgrTest, StartLampBlinksAtOneHertzOnBelowFiveHundredMilliseconds)
{
    // Only the position within the second counts: 123456 leaves 456 and is lit, 123789 leaves 789
    // and is dark. 499 and 500 mark the edge.
    const struct {
        uint64_t ms;
        bool on;
    } rows[] = {{0, true}, {499, true}, {500, false}, {999, false}, {1000, true}, {123456, true}, {123789, false}};
    for (const auto& r : rows) {
        world.now = r.ms;
        // Set by hand and followed by a service pass alone, because a full frame would run Main,
        // which makes its own requests.
        credit->lampRequest[0] = 1;
        CreditMgr_ExecServer();
        EXPECT_EQ((pJvsMgr->m_ReqBit & JVS_OUT_START_LAMP_P1) != 0, r.on) << r.ms;
        EXPECT_EQ(pJvsMgr->m_ReqBit & JVS_OUT_START_LAMP_P2, 0u);
        EXPECT_EQ(credit->lampRequest[0], 0) << "every pass clears the request";
    }
    // Without a request the lamp stays dark even in the lit half.
    world.now = 100;
    CreditMgr_ExecServer();
    EXPECT_EQ(pJvsMgr->m_ReqBit & JVS_OUT_START_LAMP_P1, 0u);
}

TEST_F(CreditMgrTest, CoinSoundsPlayOnlyWithTheCoinBankLoadedAndOutsideTheTestMode)
{
    configure(1, 1, 0, 0, 2);  // two coins a credit: a coin, then a credit
    ARCADE_CONTEXT* ctx = IzArcadeServerGetSharedContext();
    // The sound waits while the bank is missing, and then while the test mode is on; each
    // condition is lifted in turn to show that either one alone holds it back.
    coinBank.setLoaded(false);
    coin();
    CreditMgr_ExecServer();
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_EQ(credit->changed, 0) << "strings not refreshed either";
    ctx->testMode = 1;
    coinBank.setLoaded(true);
    CreditMgr_ExecServer();
    EXPECT_TRUE(world.sounds.empty());
    ctx->testMode = 0;
    CreditMgr_ExecServer();
    EXPECT_EQ(world.sounds, std::vector<int>{CREDIT_SE_COIN1}) << "the queued sound comes out";
    EXPECT_EQ(credit->changed, 1);
    EXPECT_STREQ(credit->creditString[0], "1/2");
    // The second coin completes the credit, so the other coin sound is expected, added after the
    // first.
    coin();
    CreditMgr_ExecServer();
    EXPECT_EQ(world.sounds, (std::vector<int>{CREDIT_SE_COIN1, CREDIT_SE_COIN2}));
    CreditMgr_ExecServer();
    EXPECT_EQ(credit->changed, 0) << "no change since the last pass";
}

TEST_F(CreditMgrTest, IndividualChutesTrackEachPlayersStringAndFreePlayClearsTheChange)
{
    configure(1, 1, 1);
    // This pass takes in the current strings, so the coin that follows is the only difference the
    // next pass can find.
    CreditMgr_ExecServer();
    amCreditAddCoin(1, 1);
    CreditMgr_ExecServer();
    EXPECT_EQ(credit->changed, 1);
    EXPECT_EQ(credit->changedPlayer, 1);
    configure(1, 1, 1, 1);
    // The coin is added as before, but under free play the pass must report no change.
    amCreditAddCoin(0, 1);
    CreditMgr_ExecServer();
    EXPECT_EQ(credit->changed, 0);
}

TEST_F(CreditMgrTest, AttractAnimationsStartOnGunAndPedalPressesInTheirModes)
{
    // In an animating mode, player 1's trigger and then player 0's pedal must give exactly {1, 0},
    // so a press that started two animations, or none, would fail.
    const struct {
        int mode;
        bool animates;
    } rows[] = {{MODE_ADVERTISE, true}, {MODE_TITLE, true}, {MODE_RATING_AD, false}, {MODE_TUTORIAL, true},
                {MODE_RANKING, true}, {MODE_LOGO, false}, {MODE_GAME, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        world.animations.clear();
        mode->m_CurrentMode = r.mode;
        press(1, SW_TRIGGER);
        press(0, SW_PEDAL1);
        EXPECT_EQ(world.animations, r.animates ? (std::vector<int>{1, 0}) : std::vector<int>{});
    }
    mode->m_CurrentMode = MODE_TITLE;
    world.animations.clear();
    // The title mode animates in the table above, so an empty list here comes from the disabled
    // input alone.
    input->inputEnabled = 0;
    press(0, SW_TRIGGER);
    EXPECT_TRUE(world.animations.empty());
}

// ---------------------------------------------------------------------------
// The display

TEST_F(CreditMgrTest, LayoutFollowsModeAndChuteTypeAndStaysInTheQuietModes)
{
    // The order of the rows matters: the warning and I/O error rows expect 4 only because the
    // individual game layout before them was 4. With common chutes they would not reach 4 by
    // themselves.
    const struct {
        int mode, individual, layout;
    } rows[] = {{MODE_ADVERTISE, 0, 1}, {MODE_DEMO, 0, 1}, {MODE_LOGO, 1, 2}, {MODE_TITLE, 1, 2},
                {MODE_GAME, 0, 3},      {MODE_GAME, 1, 4}, {MODE_WARNING, 0, 4}, {MODE_IO_ERROR, 0, 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " individual " << r.individual);
        configure(1, 1, r.individual);
        mode->m_CurrentMode = r.mode;
        frame();
        EXPECT_EQ(credit->spriteMode, r.layout);
    }
}

TEST_F(CreditMgrTest, LayoutSetUpChoosesPlacementAndContentBanksByAspectClass)
{
    // Unequal costs make the two cost graphics distinguishable: start cost 3 gives bank 10 and
    // continue cost 2 gives bank 9, each the cost plus 7.
    configure(3, 2, 1);
    const struct {
        int aspect;
        int layout1StatusPlacement, side1StatusPlacement, statusContent, side1CostPlacement, popupLabelPlacement,
            digitContent;
    } rows[] = {{1, 10, 14, 17, 22, 16, 28}, {2, 1, 5, 8, 5, 7, 8}, {4, 1, 5, 8, 5, 7, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.aspect);
        config->aspectClass = r.aspect;
        // Called directly, without a frame, so only the set-up is tested and no later step can
        // pick other graphics.
        credit->SetSpriteMode_ADVER_COMMON();
        EXPECT_EQ(gr(CREDIT_GR_SHORT_CREDIT, 0)->placement, r.layout1StatusPlacement);
        credit->SetSpriteMode_GAME_INDIVIDUAL();
        EXPECT_EQ(gr(CREDIT_GR_NO_CREDIT, 1)->placement, r.side1StatusPlacement);
        EXPECT_EQ(gr(CREDIT_GR_NO_CREDIT, 1)->bank, r.statusContent);
        EXPECT_EQ(gr(CREDIT_GR_NO_CREDIT, 1)->loop, 1);
        EXPECT_EQ(gr(CREDIT_GR_CONTINUE_COST, 1)->placement, r.side1CostPlacement);
        EXPECT_EQ(gr(CREDIT_GR_CONTINUE_COST, 1)->loop, 0);
        EXPECT_EQ(gr(CREDIT_GR_START_COST, 1)->bank, 3 + 7) << "cost banks replace the content bank";
        EXPECT_EQ(gr(CREDIT_GR_CONTINUE_COST, 1)->bank, 2 + 7);
        EXPECT_EQ(credit->popupLabel.placement, r.popupLabelPlacement);
        EXPECT_EQ(credit->popupDigit[0].bank, r.digitContent);
        EXPECT_EQ(credit->popupDigit[0].loop, 0);
        EXPECT_EQ(credit->sideStatus[1], gr(CREDIT_GR_NO_CREDIT, 1));
        EXPECT_EQ(credit->sideLabel[0], gr(CREDIT_GR_LABEL, 0));
    }
    // A cost of 0 is no configuration the credit module takes; the display
    // reads the arcade record's bytes.
    config->aspectClass = 1;
    // Written straight into the record, since configure would fail its assertion when the credit
    // module rejects a cost of 0.
    uint8_t* costs = IzArcadeServerGetSharedContext()->sysCredit.config + AM_CREDIT_CFG_COST;
    costs[0] = 0;
    costs[1] = 2;
    credit->SetSpriteMode_ADVER_COMMON();
    // With no start cost but a continue cost of 2, the continue graphic takes the common place;
    // once both are 0 there is none.
    EXPECT_EQ(credit->commonCost, gr(CREDIT_GR_CONTINUE_COST, 0));
    costs[1] = 0;
    credit->SetSpriteMode_ADVER_COMMON();
    EXPECT_EQ(credit->commonCost, nullptr);
    EXPECT_EQ(gr(CREDIT_GR_START_COST, 0)->bank, 25) << "no cost: content bank stays";
}

TEST_F(CreditMgrTest, GameSidesShowOnlyForPlayersNotInPlay)
{
    configure(1, 1, 1);
    mode->m_CurrentMode = MODE_GAME;
    // A side shows only if its player is not in play and starts are accepted; the last row has
    // nobody in play and still expects both sides empty.
    const struct {
        int in0, in1, accept;
        bool show0, show1;
    } rows[] = {{0, 0, 1, true, true}, {1, 0, 1, false, true}, {0, 1, 1, true, false}, {1, 1, 1, false, false},
                {0, 0, 0, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in0 << r.in1 << r.accept);
        credit->inPlay[0] = r.in0;
        credit->inPlay[1] = r.in1;
        credit->startAccept = r.accept;
        frame();
        EXPECT_EQ(credit->sideStatus[0] != nullptr, r.show0);
        EXPECT_EQ(credit->sideStatus[1] != nullptr, r.show1);
    }
    credit->startAccept = 1;
    credit->inPlay[0] = credit->inPlay[1] = 0;
    // The paid start stays pending because nothing here takes it in the game mode, so the entry
    // graphic can be seen.
    credit->startPaid[1] = 1;
    frame();
    EXPECT_EQ(credit->sideStatus[1], gr(CREDIT_GR_ENTRY, 1)) << "paid, not yet in play";
    credit->startPaid[1] = 0;
    world.gameMgr = 1;
    world.join[0] = 1;
    frame();
    EXPECT_EQ(credit->sideStatus[0], gr(CREDIT_GR_ENTRY, 0)) << "join pending";
}

TEST_F(CreditMgrTest, OpenContinueNeverShowsTheStartCostWhileOthersAlternate)
{
    configure(1, 1, 1);
    mode->m_CurrentMode = MODE_GAME;
    world.gameMgr = 1;
    world.cont.active[0] = 1;
    // Far above the limit of 180 and never counted down here, so the continue stays open for all
    // 400 frames.
    world.cont.countdown[0] = 1000.0f;
    std::vector<const CreditSprite*> seen[2];
    // Long enough for the alternating graphics to take turns. The negative check below holds for
    // each recorded frame, the positive ones need just one.
    for (int f = 0; f < 400; f++) {
        frame();
        for (int s = 0; s < 2; s++)
            seen[s].push_back(credit->sideStatus[s]);
    }
    auto has = [&](int s, int g) {
        for (const CreditSprite* p : seen[s])
            if (p == gr(g, s))
                return true;
        return false;
    };
    EXPECT_FALSE(has(0, CREDIT_GR_START_COST));
    EXPECT_TRUE(has(0, CREDIT_GR_CONTINUE_COST));
    EXPECT_TRUE(has(0, CREDIT_GR_NO_CREDIT));
    EXPECT_TRUE(has(1, CREDIT_GR_START_COST));
    EXPECT_TRUE(has(1, CREDIT_GR_CONTINUE_COST));
    // Frames follow the blink clock for graphics and stay at 30 for labels.
    EXPECT_EQ(credit->sideStatus[1]->frame, credit->blinkClock);
    EXPECT_EQ(credit->sideLabel[1]->frame, 30.0f);
}

// Covers free play first with individual chutes, then with common ones, and then in the game with
// player 0 in play.
TEST_F(CreditMgrTest, FreePlayShowsTheLabelNoCharactersAndReadyOnSidesNotInPlay)
{
    configure(1, 1, 1, 1);
    mode->m_CurrentMode = MODE_ADVERTISE;
    frame();
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(credit->sideLabel[s], &credit->freePlay[s]);
        EXPECT_EQ(credit->sideStatus[s], gr(CREDIT_GR_READY, s));
        for (CreditSprite* d : credit->sideDigitRef[s])
            EXPECT_EQ(d, nullptr);
    }
    configure(1, 1, 0, 1);
    frame();
    EXPECT_EQ(credit->spriteMode, CREDIT_SPR_ADVER_COMMON);
    EXPECT_EQ(credit->commonLabel, &credit->freePlay[0]);
    EXPECT_EQ(credit->commonStatus, gr(CREDIT_GR_READY, 0));
    EXPECT_EQ(credit->commonCost, nullptr);
    EXPECT_EQ(credit->commonDigit[0], nullptr);

    mode->m_CurrentMode = MODE_GAME;
    credit->inPlay[0] = 1;
    frame();
    EXPECT_EQ(credit->sideStatus[0], nullptr);
    EXPECT_EQ(credit->sideStatus[1], gr(CREDIT_GR_READY, 1));
    EXPECT_EQ(credit->sideLabel[1], &credit->freePlay[1]);
}

TEST_F(CreditMgrTest, WithTheDisplayOffACoinShowsThePopupForNinetyScaledFrames)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        // Lives only for this pass of the loop, so the global pointer to it is cleared before the
        // pass ends.
        CFrameRateMgr rate;
        rate.frameScale = scale;
        pFrameRateMgr = &rate;
        mode->m_CurrentMode = MODE_GAME;
        // Runs with the display still on, so the change to the game layout is done before the
        // popup is tried.
        frame();
        credit->displayOn = 0;
        coin();
        // Registers the new credit string before the counting starts, so the popup falls wholly
        // within the 200 frames.
        CreditMgr_ExecServer();
        int shown = 0;
        for (int f = 0; f < 200; f++) {
            frame();
            if (credit->popupRef[0]) {
                ASSERT_EQ(credit->popupRef[0], &credit->popupLabel);
                EXPECT_NE(credit->popupRef[1], nullptr) << "the credit figure";
                shown++;
            }
        }
        // The time is measured in scaled frames: 90 frames at scale 1, 45 at scale 2.
        EXPECT_EQ(shown, int(90 / scale));
        credit->displayOn = 1;
        pFrameRateMgr = nullptr;
    }
}

TEST_F(CreditMgrTest, CharactersTakeBanksByAspectClassAndAtMostSix)
{
    // Aspect classes 1 and 5 count from bank 28, 2 and 4 from bank 8: digit 3 gives 31 or 11, a
    // space 38 or 18, a slash 39 or 19. The "x" falls back to the bank of digit 0. "12 3/45" has
    // seven characters, so its 5 is dropped.
    const struct {
        const char* text;
        int aspect;
        std::vector<int> banks;
    } rows[] = {
        {"3 1/2", 1, {31, 38, 29, 39, 30}},
        {"3 1/2", 2, {11, 18, 9, 19, 10}},
        {"3 1/2", 4, {11, 18, 9, 19, 10}},
        {"12 3/45", 1, {29, 30, 38, 31, 39, 32}},
        {"7x", 5, {35, 28}},
        {"", 1, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " aspect " << r.aspect);
        config->aspectClass = r.aspect;
        CreditSprite* refs[CREDIT_DIGITS];
        for (auto& p : refs)
            p = &credit->popupLabel;  // anything: every slot is rewritten
        credit->SetDigitNum(r.text, refs, credit->sideDigit[1]);
        for (int i = 0; i < CREDIT_DIGITS; i++) {
            if (i < int(r.banks.size())) {
                ASSERT_EQ(refs[i], &credit->sideDigit[1][i]);
                EXPECT_EQ(refs[i]->bank, r.banks[i]);
            } else {
                EXPECT_EQ(refs[i], nullptr);
            }
        }
    }
    // The module's own string for 3 credits and 1 of 2 coins.
    config->aspectClass = 1;
    mode->m_CurrentMode = MODE_ADVERTISE;
    // These values read as "3 1/2", five characters, so five of the common digit places must be
    // filled.
    amCreditInfo.data[0].credit = 3;
    amCreditInfo.data[0].remain = 1;
    amCreditInfo.data[0].coinToCredit = 2;
    frame();
    int used = 0;
    for (CreditSprite* d : credit->commonDigit)
        used += d != nullptr;
    EXPECT_EQ(used, 5);
    EXPECT_EQ(credit->commonDigit[0]->frame, 30.0f);
}

TEST_F(CreditMgrTest, DrawPlacesLayoutsByModeAndDrawsNothingWithoutTheLayer)
{
    // Searches by sprite address and leaves x and y untouched when nothing matches; a null sprite
    // is simply not found.
    auto drawn = [&](const CreditSprite* s, float* x, float* y) {
        for (const auto& d : world.draws)
            if (d.sprite == s) {
                *x = d.x;
                *y = d.y;
                return true;
            }
        return false;
    };
    float x = -1, y = -1;
    mode->m_CurrentMode = MODE_TUTORIAL;
    frame();
    ASSERT_TRUE(drawn(credit->commonStatus, &x, &y));
    EXPECT_EQ(y, 20.0f);
    mode->m_CurrentMode = MODE_RANKING;
    world.draws.clear();
    frame();
    ASSERT_TRUE(drawn(credit->commonLabel, &x, &y));
    EXPECT_EQ(y, 27.0f);

    mode->m_CurrentMode = MODE_GAME;
    // The first frame switches the layout; its draws are thrown away so that only those of the
    // settled layout are checked.
    frame();
    world.draws.clear();
    frame();
    ASSERT_EQ(credit->spriteMode, CREDIT_SPR_GAME_COMMON);
    ASSERT_TRUE(drawn(credit->sideStatus[1], &x, &y));
    EXPECT_EQ(y, 24.0f);
    ASSERT_TRUE(drawn(credit->sideLabel[0], &x, &y));
    EXPECT_EQ(x, 320.0f);
    EXPECT_FALSE(drawn(credit->sideLabel[1], &x, &y)) << "layout 3 shows one credit figure";

    world.layerOn = 0;
    world.draws.clear();
    frame();
    EXPECT_TRUE(world.draws.empty());
}

TEST_F(CreditMgrTest, EntriesBeyondTheBankMakeEmptySpritesThatDrawNothing)
{
    // The manager from SetUp has already built its sprites from the full bank, so a new one has to
    // be made to meet the short bank.
    delete credit;
    // Nested over the fixture's own bank and destroyed when the test body ends, which puts the
    // larger bank back before TearDown.
    FakeBank small(CREDIT_BANK, 170);
    credit = new_CreditMgr(root);
    frame();
    frame();
    ASSERT_EQ(credit->spritesBuilt, 1);
    EXPECT_EQ(gr(CREDIT_GR_LABEL, 0)->empty, 0);
    EXPECT_EQ(gr(CREDIT_GR_NO_CREDIT, 0)->empty, 1);
    // With 170 entries the cut falls between the first two characters of this row, which checks
    // the limit at its edge.
    EXPECT_EQ(credit->sideDigit[0][0].empty, 0);
    EXPECT_EQ(credit->sideDigit[0][1].empty, 1);
    world.draws.clear();
    frame();
    for (const auto& d : world.draws)
        EXPECT_EQ(d.sprite->empty, 0);
    // Keeps the loop above from passing merely because nothing was drawn at all.
    EXPECT_FALSE(world.draws.empty());
}

TEST_F(CreditMgrTest, NothingRunsBeforeTheBankAndLampsStillBlink)
{
    delete credit;
    // Switched off before the new manager is created, so it never sees a loaded bank.
    ui.setLoaded(false);
    credit = new_CreditMgr(root);
    // One credit would be enough for a start at cost 1, so the unpaid start below is due to the
    // missing bank and not to a lack of credit.
    amCreditInfo.data[0].credit = 1;
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(credit->spritesBuilt, 0);
    press(0, SW_START);
    EXPECT_EQ(credit->startPaid[0], 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    // The lamp is driven by the service pass, which needs neither sprites nor a ready manager; the
    // clock at 100 puts it in the lit half.
    credit->lampRequest[1] = 1;
    CreditMgr_ExecServer();
    EXPECT_NE(pJvsMgr->m_ReqBit & JVS_OUT_START_LAMP_P2, 0u);
}

}  // namespace
