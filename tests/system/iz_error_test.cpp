/*
 * Checks the exact text that the print and error functions send to standard error, to a callback,
 * or to both, depending on an output mode and an output level. Each printing test sets these up
 * through a capture object and then compares either the joined text or the separate pieces passed
 * to the callback. The last tests cover start-up defaults, the hook registered with the graphics
 * layer, and the plain setters and getters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "tests/system/iz_print_capture.h"

using Pieces = std::vector<std::string>;

namespace {

// Runs fn with standard error captured and returns what was written there.
template <typename Fn>
std::string stderrOf(Fn fn) {
    // The gtest capture cannot be nested, so fn must not call stderrOf itself.
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// IzPrint adds nothing, the log form adds a line break, and the error forms also put an address
// field in front. Without the callback bit no pieces may arrive.
TEST(IzErrorPrint, LinesOnStandardErrorHaveTheirExactFormats) {
    IzPrintCapture capture(IZ_ERROR_OUTPUT_STDERR, 4);
    EXPECT_EQ(stderrOf([] { IzPrint("plain %d", 7); }), "plain 7");
    EXPECT_EQ(stderrOf([] { IzLogPrint("log %s", "line"); }), "log line\n");
    EXPECT_EQ(stderrOf([] { IzErrorPrint("out of memory."); }), "00000000/out of memory.\n");
    EXPECT_EQ(stderrOf([] { IzErrorPrint(2, "%s", "a.bin"); }), "00000000/File Open: a.bin\n");
    EXPECT_EQ(stderrOf([] { IzErrorPrintFatal("fatal %x", 0xab); }), "00000000/fatal ab\n");
    EXPECT_TRUE(capture.pieces().empty());
}

// Codes 1 to 4 have a text of their own; others, including 0 and negative ones, fall back to "Code
// N". The four pieces are the address field, the code text, the message and the line break.
TEST(IzErrorPrint, CodedFormInsertsTheTextOfItsCode) {
    struct Case {
        int code;
        const char* line;
    };
    const Case cases[] = {
        {1, "00000000/Memory Allocation: m\n"},
        {2, "00000000/File Open: m\n"},
        {3, "00000000/File Read: m\n"},
        {4, "00000000/File Write: m\n"},
        {5, "00000000/Code 5: m\n"},
        {0, "00000000/Code 0: m\n"},
        {-3, "00000000/Code -3: m\n"},
        {1000, "00000000/Code 1000: m\n"},
    };
    IzPrintCapture capture;
    for (const Case& c : cases) {
        capture.clear();
        IzErrorPrint(c.code, "m");
        EXPECT_EQ(capture.text(), c.line) << "code " << c.code;
        EXPECT_EQ(capture.pieces().size(), 4u) << "code " << c.code;
    }
}

// The callback gets fragments, not whole lines, so a receiver that wants lines has to join them up
// to the "\n" piece.
TEST(IzErrorPrint, CallbackReceivesThePiecesInOrder) {
    IzPrintCapture capture(IZ_ERROR_OUTPUT_CALLBACK);
    std::string err = stderrOf([] {
        IzPrint("a%d", 1);
        IzLogPrint("b");
        IzErrorPrint("c");
        IzErrorPrint(3, "d");
        IzErrorPrintFatal("e");
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(capture.pieces(), (Pieces{"a1",                                       //
                                        "b", "\n",                                  //
                                        "00000000/", "c", "\n",                     //
                                        "00000000/", "File Read: ", "d", "\n",      //
                                        "00000000/", "e", "\n"}));
}

TEST(IzErrorPrint, BothModeBitsWriteToBothOutputs) {
    IzPrintCapture capture(IZ_ERROR_OUTPUT_STDERR | IZ_ERROR_OUTPUT_CALLBACK);
    EXPECT_EQ(stderrOf([] { IzErrorPrint(1, "x"); }), "00000000/Memory Allocation: x\n");
    EXPECT_EQ(capture.text(), "00000000/Memory Allocation: x\n");
}

TEST(IzErrorPrint, CallbackModeWithoutCallbackWritesNothing) {
    IzPrintCapture capture(IZ_ERROR_OUTPUT_CALLBACK);
    // This has to follow the capture, which installs a callback of its own. With the callback
    // gone, output is dropped and does not fall back to standard error.
    IzErrorSetOutputCallback(nullptr);
    EXPECT_EQ(stderrOf([] { IzErrorPrint("lost"); }), "");
    EXPECT_TRUE(capture.pieces().empty());
}

TEST(IzErrorPrint, ModeZeroAndUnknownBitsWriteNothing) {
    // A new capture per mode keeps the runs apart. Bits that select no output are ignored rather
    // than treated as an error.
    for (unsigned mode : {0x00u, 0x02u, 0x20u, 0x100u}) {
        IzPrintCapture capture(mode);
        EXPECT_EQ(stderrOf([] {
                      IzPrint("p");
                      IzErrorPrintFatal("f");
                  }),
                  "")
            << "mode " << mode;
        EXPECT_TRUE(capture.pieces().empty()) << "mode " << mode;
    }
}

// Fatal messages appear from level 1, errors from 2 and log lines from 3, while IzPrint is written
// even at -1. P carries no line break, so the next address field follows it directly.
TEST(IzErrorPrint, OutputLevelFiltersEachFunction) {
    struct Case {
        IzErrorOutputLevel level;
        const char* expected;
    };
    // P = IzPrint, L = IzLogPrint, E/C = IzErrorPrint plain/coded, F = fatal.
    const Case cases[] = {
        {-1, "P"},
        {0, "P"},
        {1, "P00000000/F\n"},
        {2, "P00000000/E\n00000000/Code 9: C\n00000000/F\n"},
        {3, "PL\n00000000/E\n00000000/Code 9: C\n00000000/F\n"},
        {4, "PL\n00000000/E\n00000000/Code 9: C\n00000000/F\n"},
    };
    for (const Case& c : cases) {
        IzPrintCapture capture(IZ_ERROR_OUTPUT_CALLBACK, c.level);
        IzPrint("P");
        IzLogPrint("L");
        IzErrorPrint("E");
        IzErrorPrint(9, "C");
        IzErrorPrintFatal("F");
        EXPECT_EQ(capture.text(), c.expected) << "level " << c.level;
    }
}

TEST(IzErrorPrint, PercentSignsInTheMessageAreWrittenUnchanged) {
    IzPrintCapture capture;
    IzLogPrint("%s", "100% %d %s");
    EXPECT_EQ(capture.text(), "100% %d %s\n");
    capture.clear();
    // These two take finished text, not a format. Reading "%n" or "%s" as a format here would
    // fetch arguments that were never passed.
    _izLogPrintLow("50% %n");
    _izErrorPrintHookFunc("%s%s%s");
    EXPECT_EQ(capture.pieces(), (Pieces{"50% %n", "%s%s%s"}));
}

TEST(IzErrorPrint, MessagesLongerThanTheBufferAreWrittenWhole) {
    IzPrintCapture capture;
    std::string longText(3000, 'q');
    longText += "end";
    IzLogPrint("%s", longText.c_str());
    EXPECT_EQ(capture.text(), longText + "\n");
    capture.clear();
    // 1023 characters and the terminating zero fill 1024 bytes exactly, which catches an error of
    // one at that boundary.
    std::string exact(1023, 'x');
    IzErrorPrint("%s", exact.c_str());
    EXPECT_EQ(capture.text(), "00000000/" + exact + "\n");
}

TEST(IzErrorPrint, AddressFieldIsEightHexDigitsAndTheClosingCharacter) {
    struct Case {
        uint32_t address;
        char closing;
        const char* field;
    };
    const Case cases[] = {
        {0, '/', "00000000/"},
        {0, '(', "00000000("},
        {0x1a2b, '/', "00001a2b/"},
        {0xdeadbeef, '(', "deadbeef("},
    };
    for (const Case& c : cases) {
        // Eight digits, the closing character and the terminating zero need 10 bytes. Shorter
        // addresses are padded with zeros, as 0x1a2b becomes 00001a2b.
        char field[16];
        _izErrorSetAddressField(field, c.address, c.closing);
        EXPECT_STREQ(field, c.field);
    }
}

TEST(IzErrorSystem, InitSetsTheDefaultsAndRegistersItsHook) {
    IzPrintCapture restore;
    // Clears the graphics callback first, so that finding the hook there later proves that the
    // init call registered it.
    KfInitNotify();
    EXPECT_EQ(KfGetErrorMessageCallback(), nullptr);
    // A trap is set beforehand so that the null read back after init shows a real reset.
    IzErrorSetTrapCallback([](int, unsigned) {});
    _izErrorSystemInit();
    EXPECT_EQ(IzErrorGetOutputMode(), 0x01u);
    EXPECT_EQ(IzErrorGetOutputLevel(), 4);
    EXPECT_EQ(IzErrorGetOutputCallback(), nullptr);
    EXPECT_EQ(IzErrorGetTrapCallback(), nullptr);
    EXPECT_EQ(KfGetErrorMessageCallback(), &_izErrorPrintHookFunc);
    // The hook passes its text on unformatted, so "%d" survives. It reaches standard error because
    // init selected mode 0x01.
    EXPECT_EQ(stderrOf([] { KfGetErrorMessageCallback()("hook %d text"); }), "hook %d text");
    _izErrorSystemFinish();
    EXPECT_EQ(IzErrorGetOutputMode(), 0x01u);
}

TEST(IzErrorSystem, SettersAndGettersKeepTheirValues) {
    IzPrintCapture restore;
    // A lambda without captures converts to a function pointer; the cast below gives the
    // comparison two operands of that type.
    auto trap = [](int, unsigned) {};
    IzErrorSetTrapCallback(trap);
    EXPECT_EQ(IzErrorGetTrapCallback(), static_cast<IzErrorTrapCallback>(trap));
    IzErrorSetTrapCallback(nullptr);
    IzErrorSetOutputMode(0x11);
    EXPECT_EQ(IzErrorGetOutputMode(), 0x11u);
    // The level is stored as given, without being limited to the range that the filter
    // distinguishes.
    IzErrorSetOutputLevel(-7);
    EXPECT_EQ(IzErrorGetOutputLevel(), -7);
    EXPECT_EQ(IzErrorGetPC(), 0u);
    EXPECT_EQ(IzErrorGetRandomSeed(), 0u);
    EXPECT_EQ(IzErrorGetRandom(), 0u);
}
