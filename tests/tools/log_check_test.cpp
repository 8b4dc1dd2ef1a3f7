// The check of the game's log: each channel's lines at error or fatal level
// are found, its notices and plain lines are not, a "broken" system record
// is an error only on a later start over the same state folder (the static
// record at any start), and lines a run expects are let through.
#include "tools/make_fs/log_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using logcheck::Level;

struct LineCase {
    const char* line;
    Level level;
};

// Lines as the game's channels print them, the faults of today's runs among
// them.
const LineCase kLines[] = {
    {"00000000/Illegal free call @ 0.", Level::Fatal},
    {"Illegal free call @ 0.replay: frame 20, mode game", Level::Fatal},  // the kit's heap, no newline
    {"[Doz][Err]ABDA is wrong.", Level::Error},
    {"[Doz][Err]ABRS is wrong.", Level::Error},
    {"00000000/couldn't init databank 72", Level::Error},
    {"1234ABCD(HEAP)/Illegal heap area @ 5", Level::Error},
    {"00000000/STDSHADER SIZE 0", Level::Error},  // a shader that was not found
    {"00000000/SHADER_SIZE DoF.vert:0x800  DoF.frag:0x0", Level::Error},
    {"ArcadeInit: Fatal error.", Level::Fatal},
    {"state: cannot read the state file ../state/i2c0-eeprom.bin: Is a directory; the device it keeps does not "
     "open, and the file is left as it is",
     Level::Fatal},
    {"JvsReceive: err=-3", Level::Error},
    {"Err: JVS node was not found", Level::Error},
    {"ArcadeInit: AM_SYSDATA_CREDIT broken.(code=-14, use default)", Level::Warning},
    {"ArcadeInit: AM_SYSDATA_STATIC broken.(code=-14, use default)", Level::Error},  // a board holds it
    {"JvsReceive: time out (0.015002)", Level::Warning},
    {"00000000/assigned: DATA as IZFS_DEVICE_HOST.", Level::Notice},
    {"00000000/STDSHADER SIZE 16384", Level::Notice},
    {"00000000/SHADER_SIZE GaussV.vert:0x800  GaussV.frag:0x800", Level::Notice},
    {"00000000/=== [9](0:00:46) ===", Level::Notice},
    {"00000000/Buffer::Create Texture", Level::Notice},
    {"00000000/bufferini 640, 480 : 640, 480 ", Level::Notice},
    {"00000000/bufferini 640, 480 : 640, 480", Level::Notice},  // trailing blanks do not count
    {"00000000/SAVE PARAM  ", Level::Notice},
    {"00000000/bufferini 640, 480 : 640, 480x", Level::Error},
    {"00000000/CommonTexDelete 3 1", Level::Notice},
    {"00000000/0: vol = 0", Level::Notice},
    {"00000000/SAVE PARAM", Level::Notice},
    {"00000000/TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU()", Level::Notice},
    {"(I)ArcadeInit: 1 JVS node(s) found.", Level::Plain},
    {"INFO: pointer is NULL. @ 0.", Level::Plain},
    {"entry : gungame05", Level::Plain},
    {"replay: frame 2664, game state 6", Level::Plain},
    {"0000000/short address field", Level::Plain},
};

TEST(LogCheck, EachChannelsLinesTakeTheirLevel) {
    for (const LineCase& c : kLines) {
        EXPECT_EQ(int(logcheck::LevelOf(c.line)), int(c.level)) << c.line;
    }
}

TEST(LogCheck, ABrokenRecordIsAnErrorOnlyOnALaterStart) {
    const std::string broken = "ArcadeInit: AM_SYSDATA_NETWORK eth0 broken.(code=-14, use default)\n";
    EXPECT_EQ(logcheck::UnexpectedErrors(broken), "");
    const std::string restart = "replay: start 1 of the game ended with 3 of the script's 9 steps done; " +
                                std::string(logcheck::kRestartLine) + "\n";
    EXPECT_EQ(logcheck::UnexpectedErrors(broken + restart + broken), broken);

    logcheck::Checker checker;
    checker.Feed(broken);
    checker.LaterStart();
    checker.Feed(broken);
    EXPECT_EQ(checker.Unexpected(), broken);
}

TEST(LogCheck, LinesComeInPiecesAndTheLastNeedsNoNewline) {
    logcheck::Checker checker;
    for (const char* piece : {"entry : x\n0000", "0000/Illegal free", " call @ 0.\r\nok\n[Doz][Err]ABDA", " is wrong."}) {
        checker.Feed(piece);
    }
    EXPECT_EQ(checker.UnexpectedCount(), 1u);
    checker.Finish();
    EXPECT_EQ(checker.Unexpected(), "00000000/Illegal free call @ 0.\n[Doz][Err]ABDA is wrong.\n");
    EXPECT_EQ(checker.UnexpectedCount(), 2u);
}

TEST(LogCheck, ExpectedLinesPassAndTheRunsListNamesOnlyThePreviewsSharedEntry) {
    // The run's list: a preview bank's entry 0 read as crops or texture
    // passes, with its reason; any other read the tree cannot serve fails.
    for (const logcheck::Expected& e : logcheck::ExpectedLines()) {
        EXPECT_NE(std::string(e.reason).find("preview"), std::string::npos) << e.pattern;
    }
    const std::string previews = "00000000/DataMgr: bank 149 entry 0, HCSC asked: it holds HCSA\n"
                                 "00000000/DataMgr: bank 141 entry 0, HTEX asked: it holds HCSA\n";
    EXPECT_EQ(logcheck::UnexpectedErrors(previews), "");
    for (const char* line : {"00000000/DataMgr: bank 149 entry 1, HCSC asked: it holds HCSA\n",
                             "00000000/DataMgr: bank 149 entry 0, HCSC asked: the data tree only fills it\n",
                             "00000000/DataMgr: bank 112 entry 0, HCSC asked: it holds HCSA\n"}) {
        EXPECT_EQ(logcheck::UnexpectedErrors(line), line);
    }
    const std::vector<logcheck::Expected> expected = {{"00000000/couldn't init databank #", "a bank left out"}};
    const std::string log = "00000000/couldn't init databank 72\n00000000/couldn't init databank x\n";
    EXPECT_EQ(logcheck::UnexpectedErrors(log, expected), "00000000/couldn't init databank x\n");
    EXPECT_EQ(logcheck::UnexpectedErrors(log), log);
}

struct PatternCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(LogCheck, PatternsMatchWholeLines) {
    const PatternCase cases[] = {
        {"a # b", "a 12 b", true},           {"a # b", "a  b", false},
        {"a # b", "a 12 bc", false},         {"!", "0", false},
        {"!", "010", true},                  {"%", "0x0", false},
        {"%", "0x1f", true},                 {"%", "1f", false},
        {"~.vert:%", "a.b.vert:0x8", true},  {"~.vert", "a b.vert", false},
        {"x * y", "x  y", true},             {"x*", "x", true},
        {"", "", true},                      {"", "a", false},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(logcheck::Matches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

}  // namespace
