// The developer tasks attached to a task tree: the pad test's pages and its
// text lines read back from the debug-print queue, and the sample mode task's
// random point and timed mode request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/io/dev_test.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Print/nnprint.h"
#include "tests/game/io/gun_fixture.h"

namespace {

using guntest::GameLinksDouble;

struct Line {
    int x, y;
    std::string text;
    bool operator==(const Line& o) const { return x == o.x && y == o.y && text == o.text; }
};

void PrintTo(const Line& l, std::ostream* os) { *os << "(" << l.x << ", " << l.y << ") \"" << l.text << "\""; }

// The debug print on a queue of its own with 8-pixel cells, so a line's
// first character lies at the pixel position it was printed at. The font
// texture is named, not made, so no GL context is needed.
class PrintQueue {
public:
    PrintQueue()
    {
        _KfPrintSetBuffer(nullptr, lineBuffer_, 0, sizeof lineBuffer_, 0);
        KfSetPrintEnable();
        clear();
    }
    ~PrintQueue() { KfInitPrint(); }

    void clear()
    {
        // Cleared whole, so that the lines of an earlier frame cannot show.
        std::fill(queue_.begin(), queue_.end(), NNS_PRINT_CHAR{});
        NNS_TEXINFO font = {1, {0, 0, 0}};
        nnInitPrint(queue_.data(), int(queue_.size()), &font);
        KfSetPrintSize(8);
    }
    // The queued characters as lines: a line breaks where the next
    // character does not sit in the next cell of the same row.
    std::vector<Line> lines() const
    {
        std::vector<Line> out;
        for (const NNS_PRINT_CHAR& c : queue_) {
            const NNS_PRINT_VERTEX& v = c.v[0];
            if (v.a == 0)
                break;  // past the queued characters
            const int x = int(v.x), y = int(v.y);
            const char code = char(int(std::lround(v.s * 16.0f)) + 16 * int(std::lround(v.t * 16.0f)));
            if (out.empty() || out.back().y != y || out.back().x + 8 * int(out.back().text.size()) != x)
                out.push_back({x, y, ""});
            out.back().text += code;
        }
        return out;
    }

private:
    std::vector<NNS_PRINT_CHAR> queue_ = std::vector<NNS_PRINT_CHAR>(4096);
    char lineBuffer_[512];
};

bool hasLine(const std::vector<Line>& lines, const Line& line)
{
    for (const Line& l : lines)
        if (l == line)
            return true;
    return false;
}

class DevTaskTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        bHaveJvs = 0;
        bEnableJvs = 0;
        pJvsMgr = nullptr;
    }
    GameLinksDouble links;
    testenv::JvsHostDouble host;
};

// A mode controller that is never run, in a task tree of its own: the
// current mode and the mode table the sample task reads, and the request it
// receives. The table is the game's with a duration of 3 frames on the
// power-on row, whose successors differ by region.
class SampleTaskTest : public DevTaskTest {
protected:
    void SetUp() override
    {
        std::copy(std::begin(MainModeInitFuncTbl), std::end(MainModeInitFuncTbl), std::begin(table));
        table[MODE_POWER_ON].duration = 3;
        ctrl = new CModeCtrl(&ctrlTasks);
        ctrl->Init(table, 0);
        ModeCtrl = ctrl;
    }
    INITFUNCTBL_TYPE table[MODE_NUM + 1];
    MlTaskSystem ctrlTasks;
    CModeCtrl* ctrl = nullptr;
};

// ---------------------------------------------------------------------------
// Pad test

class DevPadTestTest : public DevTaskTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok);
        padA.reset(new IzPad(0));
        padB.reset(new IzPad(1));
        task = new CDevPadTest(host.root, padA.get(), padB.get());
    }
    // One frame with the mouse's buttons pressed this frame; the print
    // queue holds that frame's lines afterwards.
    std::vector<Line> frame(uint8_t pressed = 0)
    {
        links.mouse.pressed = pressed;
        print.clear();
        host.frame();
        return print.lines();
    }

    guntest::PadServerScope server;
    std::unique_ptr<IzPad> padA, padB;
    CDevPadTest* task = nullptr;
    PrintQueue print;
};

TEST_F(DevPadTestTest, LeftPressTurnsThePageAndFramesCount)
{
    EXPECT_TRUE(hasLine(frame(), {208, 32, "Developing Gamepad TEST(1/2)"}));
    EXPECT_EQ(task->m_Start, 1);
    EXPECT_TRUE(hasLine(frame(1), {208, 32, "Developing Gamepad TEST(2/2)"}));
    EXPECT_EQ(task->m_Page, 1);
    EXPECT_TRUE(hasLine(frame(), {208, 32, "Developing Gamepad TEST(2/2)"})) << "held, not pressed again";
    frame(2 | 4);
    EXPECT_EQ(task->m_Page, 1) << "only the left button turns the page";
    frame(1 | 2);
    EXPECT_EQ(task->m_Page, 0);
    EXPECT_EQ(task->m_Frame, 5);
    EXPECT_EQ(task->m_Start, 1) << "stops at 1";
}

TEST_F(DevPadTestTest, PageZeroShowsEachPadsKeysAndAnalogValues)
{
    padA->m_current = IZ_PAD_UP | IZ_PAD_VK_RIGHT | IZ_PAD_R2 | IZ_PAD_Y;
    padB->m_current = IZ_PAD_SELECT | IZ_PAD_L | IZ_PAD_L2;
    padA->m_analog[0].raw = -128;
    padA->m_analog[11].raw = 77;
    padB->m_analog[4].raw = 1234;
    const std::vector<Line> lines = frame();
    EXPECT_EQ(lines.size(), 1u + 2u * (1u + 20u + 12u));
    const Line expected[] = {
        {32, 48, "PORT_A"},
        {272, 48, "PORT_B"},
        {48, 64, "IZ_PAD_UP    :ON "},
        {48, 72, "IZ_PAD_DOWN  :OFF"},
        {48, 104, "IZ_PAD_VUP   :OFF"},
        {48, 128, "IZ_PAD_VRIGHT:ON "},
        {48, 200, "IZ_PAD_Y     :ON "},
        {48, 208, "IZ_PAD_Z     :OFF"},
        {48, 240, "IZ_PAD_R2    :ON "},
        {48, 248, "IZ_PAD_L2    :OFF"},
        {288, 64, "IZ_PAD_UP    :OFF"},
        {288, 152, "IZ_PAD_SELECT:ON "},
        {288, 144, "IZ_PAD_START :OFF"},
        {288, 232, "IZ_PAD_L     :ON "},
        {288, 224, "IZ_PAD_R     :OFF"},
        {288, 248, "IZ_PAD_L2    :ON "},
        {48, 264, "IZ_PAD_AKEY_Y1   :-128"},
        {48, 272, "IZ_PAD_AKEY_X1   :   0"},
        {48, 352, "IZ_PAD_AKEY_RIGHT:  77"},
        {288, 296, "IZ_PAD_AKEY_L1   :1234"},
    };
    for (const Line& line : expected)
        EXPECT_TRUE(hasLine(lines, line)) << ::testing::PrintToString(line);
}

TEST_F(DevPadTestTest, PageZeroWithoutAPadShowsItsHeadingOnly)
{
    task->m_PadB = nullptr;
    const std::vector<Line> lines = frame();
    EXPECT_EQ(lines.size(), 1u + (1u + 20u + 12u) + 1u);
    EXPECT_TRUE(hasLine(lines, {272, 48, "PORT_B"}));
}

TEST_F(DevPadTestTest, PageOneShowsThePadServersPorts)
{
    IzPadPort* a = IzPadServerGetCurrent()->GetPort(0);
    a->m_numButtons = 3;
    a->m_numAxes = 2;
    a->m_buttons = 0x5;
    a->m_axis[0] = 0.5f;
    a->m_axis[1] = -1.0f;
    IzPadPort* b = IzPadServerGetCurrent()->GetPort(1);
    b->m_numButtons = 0;
    b->m_numAxes = 0;
    b->m_buttons = 0;
    frame(1);
    const std::vector<Line> lines = frame();
    const std::vector<Line> expected = {
        {208, 32, "Developing Gamepad TEST(2/2)"},
        {32, 48, "PORT_A"},
        {48, 64, "num_buttons[3]"},
        {48, 72, "num_axis   [2]"},
        {48, 80, "tmp_buttons[00000005]"},
        {48, 88, "tmp_axes(0)[0.500000]"},
        {48, 96, "tmp_axes(1)[-1.000000]"},
        {272, 48, "PORT_B"},
        {288, 64, "num_buttons[0]"},
        {288, 72, "num_axis   [0]"},
        {288, 80, "tmp_buttons[00000000]"},
    };
    EXPECT_EQ(lines, expected);

    // Without the pad server only the title remains.
    padA.reset();
    padB.reset();
    task->m_PadA = task->m_PadB = nullptr;
    IzPadServerFinish();
    EXPECT_EQ(frame(), (std::vector<Line>{{208, 32, "Developing Gamepad TEST(2/2)"}}));
}

// ---------------------------------------------------------------------------
// Sample mode task

struct RegionRow {
    const char* name;
    bool jvs;
    uint8_t region;
    int next;  // the power-on row's successor in that column
};

class SampleTestRegions : public SampleTaskTest, public ::testing::WithParamInterface<RegionRow> {};

TEST_P(SampleTestRegions, RequestsTheRowsNextModeOnceTheDurationHasPassed)
{
    const RegionRow& row = GetParam();
    CJvsMgr jvs;
    ARCADE_CONTEXT* ctx = IzArcadeServerGetSharedContext();
    const uint8_t savedRegion = ctx->sysStatic.region;
    ctx->sysStatic.region = row.region;
    pJvsMgr = &jvs;
    bHaveJvs = bEnableJvs = row.jvs ? 1 : 0;

    CSampleTest* task = new CSampleTest(host.root);
    for (int i = 0; i < 4; i++)
        host.frame();
    EXPECT_EQ(ctrl->m_ChangeRequest, 0) << "counts 0 to 3 have not passed 3";
    host.frame();
    EXPECT_EQ(ctrl->m_ChangeRequest, 1);
    EXPECT_EQ(ctrl->m_NextMode, row.next);
    EXPECT_EQ(task->m_Frame, 5);
    ctx->sysStatic.region = savedRegion;
}

INSTANTIATE_TEST_SUITE_P(Regions, SampleTestRegions,
                         ::testing::Values(RegionRow{"region0", true, 0, 9}, RegionRow{"region1", true, 1, 10},
                                           RegionRow{"region2", true, 2, 10}, RegionRow{"region3", true, 3, 9},
                                           RegionRow{"region1_without_jvs", false, 1, 9}),
                         [](const ::testing::TestParamInfo<RegionRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SampleTaskTest, WithoutADurationTheModeIsNeverLeft)
{
    ctrl->m_CurrentMode = MODE_TITLE;
    new CSampleTest(host.root);
    for (int i = 0; i < 10; i++)
        host.frame();
    EXPECT_EQ(ctrl->m_ChangeRequest, 0);
    EXPECT_EQ(links.restores, 10) << "every draw makes the current render layer current again";

    // Nor without a controller, or with a mode outside the table.
    ctrl->m_CurrentMode = MODE_NUM;
    host.frame();
    ModeCtrl = nullptr;
    host.frame();
    EXPECT_EQ(ctrl->m_ChangeRequest, 0);
}

TEST_F(DevTaskTest, SampleTestPicksARandomPointEvery120Frames)
{
    const float savedWidth = HySystemGetDisplayWidth(), savedHeight = HySystemGetDisplayHeight();
    HySystemSetDisplayWidth(640.0f);
    HySystemSetDisplayHeight(480.0f);
    KfRandomSeedI(0x1234);
    const uint32_t x0 = KfRandomI(640), y0 = KfRandomI(480);
    const uint32_t x1 = KfRandomI(640), y1 = KfRandomI(480);
    KfRandomSeedI(0x1234);

    CSampleTest* task = new CSampleTest(host.root);
    host.frame();
    EXPECT_EQ(task->m_X, int32_t(x0));
    EXPECT_EQ(task->m_Y, int32_t(y0));
    for (int i = 1; i < 120; i++)
        host.frame();
    EXPECT_EQ(task->m_X, int32_t(x0)) << "kept until frame 120";
    host.frame();
    EXPECT_EQ(task->m_X, int32_t(x1));
    EXPECT_EQ(task->m_Y, int32_t(y1));

    // A display not yet sized draws from a bound of 1.
    HySystemSetDisplayWidth(0.0f);
    HySystemSetDisplayHeight(0.0f);
    task->m_Frame = 240;
    host.frame();
    EXPECT_EQ(task->m_X, 0);
    EXPECT_EQ(task->m_Y, 0);
    HySystemSetDisplayWidth(savedWidth);
    HySystemSetDisplayHeight(savedHeight);
}

}  // namespace
