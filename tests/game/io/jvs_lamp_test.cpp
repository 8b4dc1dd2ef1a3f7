// The pedal-lamp and panel pattern machines frame by frame, read back from
// the JVS request word: every mode's lamps, blink rates, scans, ping-pong,
// the small tables, the IDP lamp modes, the mode-change rule, the attract
// fall-back and the managers' clean-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/io/jvs_mgr.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "tests/game/io/jvs_host_double.h"

namespace {

// Drives the pedal-lamp and panel machines through a task tree and checks the bits they leave in
// the shared word pJvsMgr->m_ReqBit: 0x24 for the pedals, 0x7E00 for the LEDs, 0x8000 for the IDP.
// Both factories hang their tasks under the double's root, so one host->frame() advances both
// machines by one count. Mode, counter, direction and pattern register are static members which
// the factories and a real mode change set back. A test therefore changes the mode, runs frames
// and compares sample n with the pattern for count n. The attract modes also depend on the
// double's currentMode.
class JvsLampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JvsMgr_Init();
        host = std::make_unique<testenv::JvsHostDouble>();
        host->currentMode = 1;
        new_PedalLampMgr(host->root);
        new_PanelMgr(host->root);
    }
    void TearDown() override
    {
        // The host goes before the JVS manager: the lamp managers' destructors clear bits in
        // pJvsMgr->m_ReqBit, so the word must still exist while the task tree is torn down.
        host.reset();
        delete pJvsMgr;
        pJvsMgr = nullptr;
    }
    uint32_t req() const { return pJvsMgr->m_ReqBit; }
    // Bit 0x20 follows tbl_pl1 and bit 0x04 follows tbl_pl2 in the attract pattern; the fixed
    // modes 3 and 2 light them singly.
    uint32_t pedal() const { return req() & 0x24; }
    // The six LEDs as a 6-bit value, LED 0 lowest.
    uint32_t leds() const { return (req() >> 9) & 0x3F; }
    // Bit 15 sits directly above the six LED bits 9 to 14, so the mask 0xFE00 used below covers
    // LEDs and IDP together.
    bool idp() const { return (req() & 0x8000) != 0; }
    // Runs frames and collects what a reader saw after each.
    template <typename Read>
    std::vector<uint32_t> run(int frames, Read read)
    {
        // The reader runs after the whole frame, so out[n] shows the output for count n although
        // the machine's counter already stands at n + 1.
        std::vector<uint32_t> out;
        for (int i = 0; i < frames; i++) {
            host->frame();
            out.push_back(read());
        }
        return out;
    }
    std::vector<uint32_t> ledFrames(int frames)
    {
        return run(frames, [this] { return leds(); });
    }
    std::unique_ptr<testenv::JvsHostDouble> host;
};

TEST_F(JvsLampTest, FactoriesInitialiseTheMachinesAndKeepTheTasks)
{
    EXPECT_NE(g_pTPedalLampMgr, nullptr);
    EXPECT_NE(g_pTPanelMgr, nullptr);
    EXPECT_EQ(g_pTPedalLampMgr->GetParent(), host->root);
    EXPECT_NE(CPedalLampMgr::m_pPedalLampMgr, nullptr);
    EXPECT_NE(CPanelMgr::m_pPanelMgr, nullptr);
    EXPECT_EQ(CPedalLampMgr::m_Mode, 0);
    EXPECT_EQ(CPedalLampMgr::m_Direct, 1);
    EXPECT_EQ(CPedalLampMgr::m_Counter, 0.0f);
    EXPECT_EQ(CPanelMgr::m_Mode, 0);
    EXPECT_EQ(CPanelMgr::m_Direct, 1);
    EXPECT_EQ(CPanelMgr::m_IdpPanelMode, 0);
    EXPECT_EQ(CPanelMgr::m_IdpCounter, 0.0f);
    // Mode 0 shows nothing but still counts, one step per frame in both machines.
    host->frame();
    host->frame();
    EXPECT_EQ(CPedalLampMgr::m_Counter, 2.0f);
    EXPECT_EQ(CPanelMgr::m_Counter, 2.0f);
}

TEST_F(JvsLampTest, DestructorsClearTheirBitsAndMarkers)
{
    // With every bit set beforehand, the results show exactly what each destructor clears:
    // 0xFFFFFFDB after the pedal manager, then 0xFFFF01DB after the panel manager. The other bits
    // belong to other writers and have to survive.
    pJvsMgr->m_ReqBit = 0xFFFFFFFF;
    delete g_pTPedalLampMgr;
    EXPECT_EQ(req(), 0xFFFFFFFFu & ~0x24u);
    EXPECT_EQ(g_pTPedalLampMgr, nullptr);
    EXPECT_EQ(CPedalLampMgr::m_pPedalLampMgr, nullptr);
    delete g_pTPanelMgr;
    EXPECT_EQ(req(), 0xFFFFFFFFu & ~0x24u & ~0xFE00u);
    EXPECT_EQ(g_pTPanelMgr, nullptr);
    EXPECT_EQ(CPanelMgr::m_pPanelMgr, nullptr);
    // Without the managers a mode change is refused.
    CPedalLampMgr::ChangeMode(4);
    CPanelMgr::ChangeMode(9);
    EXPECT_EQ(CPedalLampMgr::m_Mode, 0);
    EXPECT_EQ(CPanelMgr::m_Mode, 0);
}

TEST_F(JvsLampTest, KilledWithTheTreeTheManagersClearTheirBitsAtCleanUp)
{
    host->frame();
    CPedalLampMgr::ChangeMode(1);
    CPanelMgr::ChangeMode(1);
    host->frame();
    // 0xFE24 is both machines' full set: 0xFE00 from panel mode 1 and 0x24 from pedal mode 1. The
    // bits have to be lit here, or the zero after the kill would prove nothing.
    EXPECT_EQ(req() & 0xFE24, 0xFE24u);
    host->root->KillFamily();
    // The check needs one more frame after the kill because the tree's clean-up phase is the last
    // step of host->frame().
    host->frame();
    EXPECT_EQ(req() & 0xFE24, 0u);
    EXPECT_EQ(g_pTPedalLampMgr, nullptr);
    EXPECT_EQ(g_pTPanelMgr, nullptr);
}

TEST_F(JvsLampTest, ModeChangeRuleResetsOnlyOnARealChange)
{
    // Ten frames in mode 0 bring the counters to 10, so the 5 read after the next five frames
    // shows that the change itself started them again from 0.
    for (int i = 0; i < 10; i++)
        host->frame();
    CPanelMgr::ChangeMode(8);
    CPedalLampMgr::ChangeMode(4);
    for (int i = 0; i < 5; i++)
        host->frame();
    EXPECT_EQ(CPanelMgr::m_Counter, 5.0f);
    EXPECT_EQ(CPanelMgr::m_Direct, -1);  // the ping-pong turned at frame 0
    EXPECT_EQ(CPedalLampMgr::m_Counter, 5.0f);

    // Asking for the mode already running must change nothing. A caller may repeat its request
    // every frame; if that reset the counter, the pattern would stay at count 0 for good.
    CPanelMgr::ChangeMode(8);
    CPedalLampMgr::ChangeMode(4);
    EXPECT_EQ(CPanelMgr::m_Counter, 5.0f);
    EXPECT_EQ(CPanelMgr::m_Direct, -1);
    EXPECT_NE(CPanelMgr::m_LEDBit, 0u);
    EXPECT_EQ(CPedalLampMgr::m_Counter, 5.0f);

    // A different mode clears counter and pattern register and turns the direction back to 1, so
    // the next pattern doesn't inherit the ping-pong's -1.
    CPanelMgr::ChangeMode(2);
    CPedalLampMgr::ChangeMode(5);
    EXPECT_EQ(CPanelMgr::m_Mode, 2);
    EXPECT_EQ(CPanelMgr::m_Counter, 0.0f);
    EXPECT_EQ(CPanelMgr::m_Direct, 1);
    EXPECT_EQ(CPanelMgr::m_LEDBit, 0u);
    EXPECT_EQ(CPedalLampMgr::m_Mode, 5);
    EXPECT_EQ(CPedalLampMgr::m_Counter, 0.0f);
}

TEST_F(JvsLampTest, PedalFixedModes)
{
    const struct {
        int mode;
        uint32_t bits;
    } rows[] = {{1, 0x24}, {2, 0x04}, {3, 0x20}, {0, 0x00}};
    // Three frames per row show that the output is steady. Mode 0 comes last so that it has to
    // clear the 0x20 left by mode 3 rather than find the lamps already dark.
    for (const auto& row : rows) {
        CPedalLampMgr::ChangeMode(row.mode);
        EXPECT_EQ(run(3, [this] { return pedal(); }), std::vector<uint32_t>(3, row.bits)) << row.mode;
    }
    // A mode above 5 leaves the lamps as they are.
    CPedalLampMgr::ChangeMode(3);
    host->frame();
    CPedalLampMgr::ChangeMode(6);
    EXPECT_EQ(run(3, [this] { return pedal(); }), std::vector<uint32_t>(3, 0x20u));
}

TEST_F(JvsLampTest, PedalBlinkIsOffThirtyFramesThenOnThirty)
{
    CPedalLampMgr::ChangeMode(4);
    // 121 samples are two full 60-frame periods plus the first frame of the third, so both the on
    // edges (30, 90) and the off edges (60, 120) are covered.
    std::vector<uint32_t> seen = run(121, [this] { return pedal(); });
    for (int n = 0; n <= 120; n++)
        EXPECT_EQ(seen[n], (n / 30) % 2 ? 0x24u : 0u) << "frame " << n;
    EXPECT_EQ(seen[29], 0u);
    EXPECT_EQ(seen[30], 0x24u);
    EXPECT_EQ(seen[59], 0x24u);
    EXPECT_EQ(seen[60], 0u);
}

TEST_F(JvsLampTest, PedalAttractPatternWalksBothTablesEightFramesAnEntry)
{
    host->currentMode = 2;
    CPedalLampMgr::ChangeMode(5);
    // One pass is 192 entries of 8 frames, 1536 in all. The 16 extra frames read entries 0 and 1
    // again and so check the wrap: frame 1536 gives (1536 / 8) % 192 = 0.
    std::vector<uint32_t> seen = run(1536 + 16, [this] { return pedal(); });
    for (int frame = 0; frame < 1536 + 16; frame++) {
        int entry = (frame / 8) % 192;
        uint32_t expected = (CPedalLampMgr::tbl_pl1[entry] ? 0x20u : 0u) | (CPedalLampMgr::tbl_pl2[entry] ? 0x04u : 0u);
        ASSERT_EQ(seen[frame], expected) << "frame " << frame;
    }
    // The tables hold only 0 and 1, and the pattern is not a constant.
    int changes = 0;
    for (int i = 0; i < 192; i++) {
        EXPECT_LE(CPedalLampMgr::tbl_pl1[i], 1);
        EXPECT_LE(CPedalLampMgr::tbl_pl2[i], 1);
        // seen[i * 8] is the first frame of entry i. The test i > 0 comes first and keeps the
        // index of the previous entry from going below zero.
        changes += i > 0 && seen[i * 8] != seen[(i - 1) * 8];
    }
    EXPECT_GT(changes, 10);
}

TEST_F(JvsLampTest, PedalAttractModeFallsBackToZeroOutsideTheAttractModes)
{
    // Outside the attract modes the first frame in mode 5 drops to mode 0 and already clears the
    // lamps. Mode 1 runs beforehand so that they are lit when this happens, and the counter reads
    // 1 because that same frame is counted.
    for (int mode : {0, 8, 9, 11}) {
        host->currentMode = 1;
        CPedalLampMgr::ChangeMode(1);
        host->frame();
        CPedalLampMgr::ChangeMode(5);
        host->currentMode = mode;
        host->frame();
        EXPECT_EQ(CPedalLampMgr::m_Mode, 0) << mode;
        EXPECT_EQ(pedal(), 0u) << mode;
        EXPECT_EQ(CPedalLampMgr::m_Counter, 1.0f) << mode;
    }
    for (int mode : {1, 2, 3, 4, 5, 6, 7, 10}) {
        host->currentMode = mode;
        // Mode 0 in between makes the following request for mode 5 a real change, even though the
        // previous pass left the machine in mode 5.
        CPedalLampMgr::ChangeMode(0);
        CPedalLampMgr::ChangeMode(5);
        host->frame();
        EXPECT_EQ(CPedalLampMgr::m_Mode, 5) << mode;
        EXPECT_EQ(CPedalLampMgr::IsAdvertise(), 1) << mode;
        EXPECT_EQ(CPanelMgr::IsAdvertise(), 1) << mode;
    }
}

TEST_F(JvsLampTest, PanelFixedModes)
{
    const struct {
        int mode;
        uint32_t leds;
        bool idp;
    } rows[] = {{1, 0x3F, true},  {7, 0x3F, false},  {10, 0x00, true},  {11, 0x3E, false}, {12, 0x3C, false},
                {13, 0x38, false}, {21, 0x38, false}, {14, 0x30, false}, {15, 0x20, false}, {22, 0x07, false},
                {16, 0x00, false}, {0, 0x00, false}};
    // The rows change between lit and dark states, so a mode that only set its bits would show
    // leftovers: mode 10 follows six lit LEDs and must put them out, and mode 16 must clear the
    // three lit by mode 22.
    for (const auto& row : rows) {
        CPanelMgr::ChangeMode(row.mode);
        for (int i = 0; i < 3; i++) {
            host->frame();
            EXPECT_EQ(leds(), row.leds) << "mode " << row.mode;
            EXPECT_EQ(idp(), row.idp) << "mode " << row.mode;
        }
    }
    // Bar modes name the LEDs by their bits of the request word.
    CPanelMgr::ChangeMode(11);
    host->frame();
    // The bar of mode 11 is LEDs 1 to 5: 0x3E shifted up by 9 is 0x7C00. Mode 22 is LEDs 0 to 2,
    // and 0x07 becomes 0x0E00.
    EXPECT_EQ(req() & 0xFE00, 0x7C00u);
    CPanelMgr::ChangeMode(22);
    host->frame();
    EXPECT_EQ(req() & 0xFE00, 0x0E00u);
}

TEST_F(JvsLampTest, PanelModesAboveTheTableLeaveTheOutputs)
{
    CPanelMgr::ChangeMode(1);
    host->frame();
    // Mode 26 is past the last pattern, so the lamps keep what mode 1 lit, yet the change is
    // accepted: the counter restarts and goes on counting.
    CPanelMgr::ChangeMode(26);
    host->frame();
    EXPECT_EQ(req() & 0xFE00, 0xFE00u);
    EXPECT_EQ(CPanelMgr::m_Counter, 1.0f);
}

// One blinking panel mode with its expected timing and phase; idpPattern 2 makes the IDP light
// while the LEDs are dark.
struct BlinkRow {
    int mode;
    int half;         // frames per half period
    bool ledsBlink;   // LEDs on in the odd halves
    int idpPattern;   // 0 off, 1 on in the odd halves, 2 on in the even halves
};

class JvsPanelBlink : public JvsLampTest, public ::testing::WithParamInterface<BlinkRow> {};

TEST_P(JvsPanelBlink, BlinksAtItsRate)
{
    const BlinkRow& row = GetParam();
    CPanelMgr::ChangeMode(row.mode);
    // Two full periods and one more frame, for example 41 frames for a half period of 10.
    int frames = row.half * 4 + 1;
    std::vector<uint32_t> seen = run(frames, [this] { return req() & 0xFE00; });
    for (int n = 0; n < frames; n++) {
        bool odd = (n / row.half) % 2 == 1;
        // Mode 19 as an example: frames 0 to 9 show 0x8000, the IDP alone, and frames 10 to 19
        // show 0x7E00, the LEDs alone.
        uint32_t expected = (row.ledsBlink && odd ? 0x7E00u : 0u) |
                            ((row.idpPattern == 1 && odd) || (row.idpPattern == 2 && !odd) ? 0x8000u : 0u);
        EXPECT_EQ(seen[n], expected) << "mode " << row.mode << " frame " << n;
    }
    // The edges fall exactly on the half periods.
    EXPECT_NE(seen[row.half - 1], seen[row.half]);
    EXPECT_EQ(seen[0], seen[row.half - 1]);
}

INSTANTIATE_TEST_SUITE_P(Modes, JvsPanelBlink,
                         ::testing::Values(BlinkRow{4, 30, true, 0}, BlinkRow{5, 15, true, 0}, BlinkRow{6, 10, true, 0},
                                           BlinkRow{9, 30, false, 1}, BlinkRow{17, 30, true, 2},
                                           BlinkRow{18, 15, true, 2}, BlinkRow{19, 10, true, 2}),
                         [](const ::testing::TestParamInfo<BlinkRow>& info) {
                             // The test name is built from the mode number, as in Mode17, so a
                             // failing row can be read off the report.
                             return "Mode" + std::to_string(info.param.mode);
                         });

// The scans restart at every frame n with (n / 3) mod 8 = 0, i.e. frames 0
// to 2 of every 24; the LEDs show bits 8 to 13 of the pattern register.
TEST_F(JvsLampTest, PanelScanUpGrowsInFromLedZero)
{
    // The pattern starts as three bits just below bit 8, which is why frames 0 to 2 are dark. It
    // then moves up one bit a frame: LED 0 at frame 3, three LEDs from frame 5 to 8, LED 5 alone
    // at frame 10. Frame 27 is frame 3 of the next pass.
    CPanelMgr::ChangeMode(2);
    std::vector<uint32_t> expected = {0, 0, 0, 0x01, 0x03, 0x07, 0x0E, 0x1C, 0x38, 0x30, 0x20, 0, 0, 0,
                                      0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0x01, 0x03};
    EXPECT_EQ(ledFrames(int(expected.size())), expected);
    EXPECT_EQ(CPanelMgr::m_Direct, 1);
}

TEST_F(JvsLampTest, PanelScanDownGrowsInFromLedFive)
{
    // This scan has two more dark frames than the upward one: its first LED lights at frame 5, as
    // in the downward half of the ping-pong, whose start value 0x70000 lies at bits 16 to 18,
    // three places above LED 5's bit 13.
    CPanelMgr::ChangeMode(3);
    std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0x20, 0x30, 0x38, 0x1C, 0x0E, 0x07, 0x03, 0x01, 0, 0,
                                      0, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0, 0x20};
    EXPECT_EQ(ledFrames(int(expected.size())), expected);
}

TEST_F(JvsLampTest, PanelPingPongTurnsAtEveryResetPoint)
{
    CPanelMgr::ChangeMode(8);
    std::vector<uint32_t> registers;
    // The register is recorded inside the reader, so registers[n] and shown[n] belong to the same
    // frame. 54 frames cover one pass down, one pass up and the beginning of the next pass down.
    std::vector<uint32_t> shown = run(54, [this, &registers] {
        registers.push_back(CPanelMgr::m_LEDBit);
        return leds();
    });
    // Frames 0 to 2 end on the high start, so frames 3 to 23 scan down;
    // frames 24 to 26 end on the low start, so frames 27 to 47 scan up.
    std::vector<uint32_t> down = {0, 0, 0x20, 0x30, 0x38, 0x1C, 0x0E, 0x07, 0x03, 0x01, 0};
    std::vector<uint32_t> up = {0x01, 0x03, 0x07, 0x0E, 0x1C, 0x38, 0x30, 0x20, 0};
    for (size_t i = 0; i < down.size(); i++)
        EXPECT_EQ(shown[3 + i], down[i]) << "frame " << 3 + i;
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(shown[51 + i], down[i]) << "frame " << 51 + i;
    for (size_t i = 0; i < up.size(); i++)
        EXPECT_EQ(shown[27 + i], up[i]) << "frame " << 27 + i;
    // Each of the three reset frames turns the direction and reloads the register, so frames 0, 1
    // and 2 give 0x70000, 0xE0 and 0x70000. Three turns are an odd number, which is what makes
    // successive passes run opposite ways: frame 26 ends on 0xE0, frame 50 on 0x70000 again.
    for (int n : {0, 2, 25, 48, 50})
        EXPECT_EQ(registers[n], 0x70000u) << "frame " << n;
    for (int n : {1, 24, 26, 49})
        EXPECT_EQ(registers[n], 0xE0u) << "frame " << n;
    for (int n = 13; n < 24; n++)
        EXPECT_EQ(shown[n], 0u) << "frame " << n;
}

TEST_F(JvsLampTest, PanelAttractModePingPongsWithTheIdpBlinkingAndFallsBackOutside)
{
    CPanelMgr::ChangeMode(8);
    // Mode 8 serves as the reference. Both runs begin with a real mode change and therefore from
    // the same count and direction, so the LED samples must match one for one.
    std::vector<uint32_t> pingPong = ledFrames(64);
    CPanelMgr::ChangeMode(20);
    host->currentMode = 7;
    std::vector<uint32_t> idps;
    std::vector<uint32_t> attract = run(64, [this, &idps] {
        idps.push_back(idp());
        return leds();
    });
    EXPECT_EQ(attract, pingPong);
    for (int n = 0; n < 64; n++)
        EXPECT_EQ(idps[n], (n / 30) % 2 ? 1u : 0u) << "frame " << n;

    // The seven bits are forced on first, so the zero shows that the fall-back frame wrote them
    // itself. The counter stands at 64 before this frame; reading 1 afterwards means that falling
    // back also restarted it.
    host->currentMode = 8;
    pJvsMgr->m_ReqBit |= 0xFE00;
    host->frame();
    EXPECT_EQ(CPanelMgr::m_Mode, 0);
    EXPECT_EQ(req() & 0xFE00, 0u);
    EXPECT_EQ(CPanelMgr::m_Counter, 1.0f);
}

TEST_F(JvsLampTest, PanelTablesStepEverySixFrames)
{
    const struct {
        int mode;
        uint32_t pattern[4];
    } rows[] = {{23, {0, 12, 18, 33}}, {24, {0, 4, 2, 1}}, {25, {0, 8, 16, 32}}};
    // The values are LED masks, LED 0 lowest: 12, 18 and 33 light the pairs 2 and 3, 1 and 4, 0
    // and 5, moving outwards. Four entries of 6 frames last 24 frames, so frames 24 to 29 check
    // the return to entry 0.
    for (const auto& row : rows) {
        CPanelMgr::ChangeMode(row.mode);
        std::vector<uint32_t> seen = ledFrames(30);
        for (int n = 0; n < 30; n++)
            EXPECT_EQ(seen[n], row.pattern[(n / 6) % 4]) << "mode " << row.mode << " frame " << n;
    }
}

TEST_F(JvsLampTest, IdpModesOverrideThePanelsIdpBit)
{
    CPanelMgr::ChangeMode(7);  // LEDs on, IDP off
    // The IDP mode is written straight into its field, with no change rule behind it. Panel mode 7
    // alone would give 0x7E00; the override adds 0x8000.
    CPanelMgr::m_IdpPanelMode = 1;
    EXPECT_EQ(run(3, [this] { return req() & 0xFE00; }), std::vector<uint32_t>(3, 0xFE00u));
    EXPECT_EQ(CPanelMgr::m_IdpCounter, 3.0f);

    CPanelMgr::ChangeMode(10);  // IDP on
    CPanelMgr::m_IdpPanelMode = 2;
    // Nothing else restarts the IDP counter here; it would go on from 3 and shift the blink edges
    // away from multiples of 10.
    CPanelMgr::m_IdpCounter = 0.0f;
    std::vector<uint32_t> seen = run(41, [this] { return idp(); });
    for (int n = 0; n <= 40; n++)
        EXPECT_EQ(seen[n], (n / 10) % 2 ? 1u : 0u) << "frame " << n;

    // IDP mode 0: the IDP counter stands and the panel mode decides.
    CPanelMgr::m_IdpPanelMode = 0;
    float counter = CPanelMgr::m_IdpCounter;
    host->frame();
    EXPECT_TRUE(idp());
    EXPECT_EQ(CPanelMgr::m_IdpCounter, counter);
}

TEST_F(JvsLampTest, CountersWrapOnACommonPeriodBeforeFloatsStopCounting)
{
    static_assert(JVS_LAMP_COUNTER_WRAP < (1 << 24), "every count below the wrap is exact in a float");
    // These are the full periods: 1536 for the pedal attract table, 60, 30 and 20 for the blinks,
    // 48 for a ping-pong down and up, 24 for scans and small tables. A wrap that isn't a multiple
    // of one of them would make that pattern jump, so it has to be a multiple of 7680.
    for (int period : {1536, 60, 48, 30, 24, 20})
        EXPECT_EQ(JVS_LAMP_COUNTER_WRAP % period, 0) << period;
    // The ping-pong started just before the wrap runs on as if from 0.
    CPanelMgr::ChangeMode(8);
    std::vector<uint32_t> fresh = ledFrames(84);
    CPanelMgr::ChangeMode(0);
    CPanelMgr::ChangeMode(8);
    // Starting 24 counts before the wrap is still a reset point, so the first pass uses counts up
    // to the last one and the second begins at 0. After 84 frames the counter has gone 24 to the
    // wrap and 60 beyond it.
    CPanelMgr::m_Counter = float(JVS_LAMP_COUNTER_WRAP - 24);
    EXPECT_EQ(ledFrames(84), fresh);
    EXPECT_EQ(CPanelMgr::m_Counter, 60.0f);
    EXPECT_EQ(JvsMgr_NextLampCount(float(JVS_LAMP_COUNTER_WRAP - 1)), 0.0f);
    EXPECT_EQ(JvsMgr_NextLampCount(float(JVS_LAMP_COUNTER_WRAP - 2)), float(JVS_LAMP_COUNTER_WRAP - 1));
}

}  // namespace
