// The complete movie object without a GL context: its registration, tags,
// display settings and the log listings of its parts.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/varn/hy_system_varn.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdply.h"
#include "system/iz_fileserver.h"
#include "tests/toolkit/ml_sfd_movie_fixture.h"
#include "toolkit/movie/ml_sfd_analyze.h"
#include "toolkit/movie/ml_sfd_simple.h"

namespace {

// Both sides are multiples of the 16-pixel MPEG macroblock, 3 by 2 blocks, and the log tests
// expect exactly these numbers back from the analyzer.
constexpr int kW = 48, kH = 32, kFrames = 4;

// The attribute sits on a declaration of its own because GCC does not accept it after the
// declarator of a definition. With it the compiler checks the arguments of each call against the
// format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Longer results are cut to 255 characters plus the terminator, which vsnprintf writes itself.
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

// Blank lines inside the text stay as empty strings, but the final newline adds no extra element:
// "\na\n" gives {"", "a"}. The expected listings below rely on both.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// A display over the control with no work of its own, to see the display
// part alone.
class DisplayOnly : public MlSfdDisplay {
public:
    int IsWorkDivide(unsigned) override { return 0; }
    void* AllocWork(unsigned, unsigned) override { return nullptr; }
    int FreeWork(void*) override { return 0; }
};

class MlSfdSimpleTest : public MlSfdMovieEnv {
protected:
    // A failed assertion or a skip in the base SetUp only returns from that function, so ready()
    // has to be asked before going on here.
    void SetUp() override {
        MlSfdMovieEnv::SetUp();
        if (!ready()) {
            return;
        }
        // The encoder runs once per process, at the first test that gets here; later tests build
        // their movie from the same bytes. An empty result stays empty and fails each of them.
        static std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, kFrames);
        ASSERT_FALSE(video.empty());
        movie_ = closedSfd(video, kW, kH, kFrames, false);
        // Brings the movie to exactly ML_SFD_ANALYZE_SIZE bytes, with zeros after the end code if
        // it is shorter. The ShowInfo test sees this size again as "dsize ... 20480".
        movie_.resize(ML_SFD_ANALYZE_SIZE, 0);
    }
    // Deletes an object the way the game does.
    static void destroy(MlSfdBase* object) {
        // Destroy() does not delete the object; the server step after it does, provided its time
        // to live is 0. The pointer is dead after this call, so the object must come from new.
        object->Destroy();
        MlSfdSystemServer();
    }
    // What the log callback received, line by line, from the call on.
    template <class F> std::vector<std::string> logOf(F call) {
        // Dropping the earlier text first keeps set-up messages out of the result, so the whole
        // listing can be compared line by line.
        IzPrintCapture::clear();
        call();
        return lines(IzPrintCapture::text());
    }

    // Objects are registered with the address of these bytes, and the listing prints that address
    // back, so the vector must not be resized while one of them is alive.
    sfdw::Bytes movie_;
};

TEST_F(MlSfdSimpleTest, FileObjectKeepsOneEntryWithTheDevicePath) {
    testenv::TempDir dir;
    IzFileServerInitLibrary();
    ASSERT_EQ(IzFileServerInit(), 1);
    // Maps the device name to the temporary directory, so "fsys+/sfd" must come out as a path
    // below it. Without the mapping the full path checked further down could not contain the host
    // directory.
    ASSERT_EQ(IzFileServerAssign("fsys+", IZFS_DEVICE_HOST, (dir.path() + "/").c_str(), IZFS_ACCESS_KDX), 1);
    MlSfdSimple* object = new MlSfdSimple("fsys+/sfd", "st1_01.sfd");
    EXPECT_FALSE(object->TestStatus(ML_SFD_FLAG_ERROR));
    // The literal pins the value of the tag, which the next test compares only through its name
    // ML_SFD_TAG_SIMPLE.
    EXPECT_EQ(object->GetTypeTag(), 0x53464457u);
    const MlSfdMovieEntry* entry = object->GetMovieList();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->next, nullptr);
    EXPECT_EQ(entry->kind, ML_SFD_ENTRY_FILE);
    EXPECT_STREQ(entry->directory, "fsys+/sfd");
    EXPECT_STREQ(entry->file_name, "st1_01.sfd");
    ASSERT_NE(entry->full_path, nullptr);
    const std::string path = entry->full_path;
    EXPECT_NE(path.find(dir.path()), std::string::npos) << path;
    // "/sfd/st1_01.sfd" is 15 characters long. Only this tail is compared, as the part before it
    // depends on the temporary directory.
    EXPECT_EQ(path.substr(path.size() - 15), "/sfd/st1_01.sfd") << path;

    // A null file name still gives a complete object: it carries the error flag and an empty movie
    // list, and it has to be destroyed like the good one.
    MlSfdSimple* unnamed = new MlSfdSimple("fsys+/sfd", nullptr);
    EXPECT_TRUE(unnamed->TestStatus(ML_SFD_FLAG_ERROR));
    EXPECT_EQ(unnamed->GetMovieList(), nullptr);
    destroy(object);
    destroy(unnamed);
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
    IzFileServerFinish();
}

TEST_F(MlSfdSimpleTest, EveryConstructorTagsTheObjectAndRefusedSourcesLeaveItInError) {
    // Only the address is used, as a manager pointer that is not null. There is no IzAfsManager
    // behind it, so this case asks for the tag, the status and the list and starts no reading.
    int afsStandIn = 0;
    struct Case {
        const char* name;
        std::unique_ptr<MlSfdSimple> object;
        bool error;
    };
    Case cases[] = {
        {"memory", std::make_unique<MlSfdSimple>(movie_.data(), unsigned(movie_.size())), false},
        {"empty memory", std::make_unique<MlSfdSimple>(movie_.data(), 0u), true},
        {"AFS entry", std::make_unique<MlSfdSimple>(reinterpret_cast<IzAfsManager*>(&afsStandIn), 3), false},
        {"no AFS manager", std::make_unique<MlSfdSimple>(static_cast<IzAfsManager*>(nullptr), 3), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->GetTypeTag(), ML_SFD_TAG_SIMPLE);
        EXPECT_EQ(c.object->TestStatus(ML_SFD_FLAG_ERROR), c.error);
        // The list is empty exactly when the source was refused, so error flag and list must agree
        // in each case.
        EXPECT_EQ(c.object->GetMovieList() == nullptr, c.error);
        // These objects are deleted by their unique_ptr and not by a server step. They get -1
        // first, as a direct deletion with time still to live logs a warning.
        c.object->SetTTL(-1);
    }
    DisplayOnly display;
    display.SetTTL(-1);
    EXPECT_EQ(display.GetTypeTag(), 0x53464444u);
}

TEST_F(MlSfdSimpleTest, DisplaySettingsKeepTheirDefaultsAndRanges) {
    DisplayOnly display;
    display.SetTTL(-1);
    EXPECT_EQ(display.GetSortGroup(), 0x7Fu);
    EXPECT_EQ(display.GetFilterMode(), 1u);
    EXPECT_EQ(display.GetBlendMode(), 3);
    EXPECT_EQ(display.GetEnv(), nullptr);
    EXPECT_EQ(display.m_planeSwitch, 0u);
    EXPECT_EQ(display.GetPosition()->z, -10.0f);
    // The default drawing width follows the display and is no fixed number, so it is compared with
    // what the graphics system reports.
    EXPECT_EQ(display.GetDrawWidth(), HySystemGetDisplayWidth());
    for (unsigned corner = 0; corner < 4; corner++) {
        EXPECT_EQ(display.GetBaseColor(corner), 0xFFFFFFFFu);
    }
    display.SetBaseColor(0x80102030u, 2);
    // Index 4 is one past the last corner. The write must be dropped, not clamped to corner 3, and
    // reading index 4 gives opaque white instead of a neighbouring field.
    display.SetBaseColor(0x12345678u, 4);
    EXPECT_EQ(display.GetBaseColor(2), 0x80102030u);
    EXPECT_EQ(display.GetBaseColor(4), 0xFFFFFFFFu);
    EXPECT_EQ(display.GetBaseColor(3), 0xFFFFFFFFu) << "corner 4 does not exist";
    // Without a corner index the colour goes to all four, replacing the one set for corner 2
    // above.
    display.SetBaseColor(0x7F000000u);
    for (unsigned corner = 0; corner < 4; corner++) {
        EXPECT_EQ(display.GetBaseColor(corner), 0x7F000000u);
    }
    KfVectorNNGL position;
    position.x = 1.5f;
    position.y = -2.0f;
    position.z = -3.0f;
    position.w = 4.0f;
    display.SetPosition(&position);
    // Checking the first and the last component shows that the whole vector is taken over, w
    // included.
    EXPECT_EQ(display.GetPosition()->x, 1.5f);
    EXPECT_EQ(display.GetPosition()->w, 4.0f);

    struct Case {
        int32_t composition, width, height;
        // Composition 33 halves the height, rounding down: 480 gives 240 and 47 gives 23.
        // Composition 17 leaves 480 as it is. The width is never halved.
        int pictureHeight;
    } cases[] = {{33, 320, 480, 240}, {17, 320, 480, 480}, {33, 64, 47, 23}};
    for (const Case& c : cases) {
        // Width and height are worked out from the handle parameters at each call, so writing the
        // parameters is enough and no playback is needed.
        display.GetHandleParam()->composition = c.composition;
        display.GetHandleParam()->max_width = c.width;
        display.GetHandleParam()->max_height = c.height;
        EXPECT_EQ(display.GetWidth(), c.width);
        EXPECT_EQ(display.GetHeight(), c.pictureHeight) << c.composition;
    }
}

TEST_F(MlSfdSimpleTest, ShowInfoListsBaseWorkAndControlInThatOrder) {
    std::vector<unsigned char> area(64 * 1024);
    IzHeap heap(area.data(), unsigned(area.size()), 32);
    MlSfdSimple* object = new MlSfdSimple(movie_.data(), unsigned(movie_.size()));
    // The limits decide which memory serves the two requests below: this block takes nothing under
    // 4096 bytes, and the heap registered next takes nothing over 1024.
    ASSERT_EQ(object->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1);
    ASSERT_EQ(object->RegistHeap(&heap, 32768, 1024, 0, 5), 1);
    ASSERT_EQ(object->AnalyzeDataStart(), 1);
    // The bytes in memory cover the whole analysis size, so one step is enough for a result to be
    // there.
    step();
    const MwsfdHdrInf* inf = object->GetAnalyzer()->Get();
    ASSERT_NE(inf, nullptr);
    // 100 bytes fit the heap's limit of 1024, while 5000 exceed it and go to the block. Together
    // they make the "use work total" of 5100, which leaves out padding and bookkeeping.
    void* fromHeap = object->AllocWork(100, 64);
    void* fromBlock = object->AllocWork(5000, 64);
    ASSERT_NE(fromHeap, nullptr);
    ASSERT_NE(fromBlock, nullptr);
    // New allocations go to the front of the list, so work[0] is the 5000-byte request and work[1]
    // the earlier one.
    const MlSfdAllocInfo* newest = object->GetAllocList();
    const MlSfdAllocInfo* oldest = newest->next;
    ASSERT_NE(oldest, nullptr);
    char* top = static_cast<char*>(heap.GetArea());

    // Addresses, ids and sizes that depend on the run are read from the objects; the rest is
    // literal. "(nil)" is how glibc prints a null %p, and 17825792 is 17 MiB. The handle
    // parameters are still zero because playback has not started.
    const std::vector<std::string> expected = {
        "",
        "[mlsfd]-- base.",
        "",
        format("\tID  ... %u", object->GetId()),
        "\tTTL ... 0",
        "--",
        "",
        "[mlsfd]-- work.",
        "",
        "\theap[0]",
        format("\t\ttop      ... %p", static_cast<void*>(top)),
        format("\t\tend      ... %p", static_cast<void*>(top + heap.GetSize(0))),
        format("\t\tsize     ... %u", heap.GetSize(0)),
        format("\t\talign    ... %u", heap.GetAlign(0)),
        "\t\tmax sum  ... 32768",
        "\t\tmax one  ... 1024",
        "\t\tmin one  ... 0",
        format("\t\tuse size ... %d", int(object->GetHeapList()->use_size)),
        "\t\tpriority ... 5",
        "\tdirect addr[0]",
        format("\t\tbuf      ... %p", block()),
        "\t\tbufsize  ... 17825792",
        "\t\tmax one  ... 17825792",
        "\t\tmin one  ... 4096",
        format("\t\tuse size ... %d", int(object->GetMemoryList()->use_size)),
        "\t\tpriority ... 127",
        "\twork[0]",
        "\t\ttype      ... user free area",
        format("\t\tptr       ... %p", fromBlock),
        "\t\tsize      ... 5000",
        format("\t\twork      ... %p", newest->block),
        format("\t\twork size ... %u", newest->work_size),
        "\twork[1]",
        "\t\ttype      ... user heap",
        format("\t\tptr       ... %p", fromHeap),
        "\t\tsize      ... 100",
        format("\t\twork      ... %p", oldest->block),
        format("\t\twork size ... %u", oldest->work_size),
        "",
        "\tuse work total ... 5100",
        "--",
        "",
        "[mlsfd]-- control.",
        "",
        "\tfile[0]",
        "\t\tmode     ... memory",
        format("\t\tdata     ... %p", static_cast<void*>(movie_.data())),
        "\t\tdsize    ... 20480",
        "\tsound type ... KDX",
        "\tsound work ... (nil)",
        "\tanalyze result",
        "\t\tplayable     ... yes",
        "\t\tftype        ... Sfd data (video only)",
        format("\t\twidth        ... %d", kW),
        format("\t\theight       ... %d", kH),
        "\t\tfps          ... 29.970",
        format("\t\tfrequence    ... %d", inf->sfreq),
        format("\t\taudio ch num ... %d", inf->nch),
        format("\t\tframe num    ... %d", kFrames),
        "\thandle param",
        "\t\tftype      ... unknown(0)",
        "\t\tmax bps    ... 0",
        "\t\tmax width  ... 0",
        "\t\tmax height ... 0",
        "\t\tframe pool ... 0",
        "\t\tmax stream ... 0",
        "\t\twork       ... (nil)",
        "\t\twork size  ... 0",
        "\t\tcompo mode ... auto",
        "\t\tbuf format ... default",
        "\taudio channel ... 0",
        "\tvideo channel ... 0",
        "\tcipher keycode ... non",
        "--",
    };
    EXPECT_EQ(logOf([&] { object->ShowInfo(); }), expected);
    // The work goes back before the object is destroyed, as leftover allocations are reported as
    // an error, and all this happens while the local heap still exists.
    object->FreeWork(fromHeap);
    object->FreeWork(fromBlock);
    destroy(object);
}

TEST_F(MlSfdSimpleTest, ControlListingFollowsTheHandleAndTheKey) {
    // The counting class makes no textures, so playback can start without a GL context.
    CountingSfdMovie* movie = new CountingSfdMovie;
    ASSERT_EQ(movie->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1);
    ASSERT_EQ(movie->RegistMovie(movie_.data(), unsigned(movie_.size())), 1);
    ASSERT_EQ(movie->AnalyzeDataStart(), 1);
    step();
    MlSfdParam param = gameParam();
    // 7 is a sound type the listing has no name for, so it has to print the number instead.
    param.sound_type = 7;
    // Start-up fills the handle parameters from two sources: file type and picture size come from
    // the analysis, while bit rate, frame pool, composition and buffer format come from the
    // record. It also creates the handle that the calls below need.
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    movie->SetPause(1);
    mwPlySetSyncMode(movie->GetHandle(), 1);
    mwPlySetFrmSync(movie->GetHandle(), 0);
    // The key given has 35 characters; the listing must show the first 32 and drop "XYZ".
    movie->SetCipherKeycode("0123456789abcdef0123456789abcdefXYZ");
    const MwsfdCrePrm* c = movie->GetHandleParam();
    const std::vector<std::string> log = logOf([&] { movie->ShowControlInfo(); });
    // Only the end of the listing is compared, from the sound type on. The sync and pause lines
    // appear here because there is a handle; the listing before playback has none of them.
    const std::vector<std::string> tail = {
        "\tsound type ... unknown(7)",
        "\tsound work ... (nil)",
        "\tanalyze result",
        "\t\tplayable     ... yes",
        "\t\tftype        ... Sfd data (video only)",
        format("\t\twidth        ... %d", kW),
        format("\t\theight       ... %d", kH),
        "\t\tfps          ... 29.970",
        format("\t\tfrequence    ... %d", movie->GetAnalyzer()->Get()->sfreq),
        format("\t\taudio ch num ... %d", movie->GetAnalyzer()->Get()->nch),
        format("\t\tframe num    ... %d", kFrames),
        "\thandle param",
        "\t\tftype      ... Sfd data (video only)",
        "\t\tmax bps    ... 31457280",
        format("\t\tmax width  ... %d", kW),
        format("\t\tmax height ... %d", kH),
        "\t\tframe pool ... 5",
        "\t\tmax stream ... 1",
        format("\t\twork       ... %p", c->work_area),
        format("\t\twork size  ... %d", c->work_area_size),
        "\t\tcompo mode ... opaque",
        "\t\tbuf format ... YCC 4:2:0 Plane",
        "\tsync mode ... V-Sync",
        "\tframe get sync ... time",
        "\tpause ... yes",
        "\taudio channel ... 0",
        "\tvideo channel ... 0",
        "\tcipher keycode ... 0123456789abcdef0123456789abcdef",
        "--",
    };
    // Stepping back from the end by the length of the tail is valid only if the log is at least
    // that long, so a shorter one has to stop the test here.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - long(tail.size()), log.end()), tail);
    movie->Destroy();
    MlSfdSystemServer();
}

}  // namespace
