/*
 * Builds small cue sheet images (CSB) in memory, hands them to a KelAuCueSheetLoc and checks the
 * answers, error reports and heap use that come back. BasicSheet supplies a sheet that loads, and
 * a test changes the part it cares about before csbtest::Build turns it into bytes. The
 * CueSheetTest fixture starts KelFs, creates the sheet and notes the heap level, which later shows
 * whether tables were given back. Bytes go in by two routes that end differently: a set sheet is
 * unset, a loaded one is unloaded. The last test feeds cut and damaged images through Guarded
 * buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_tbl.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/fs_test_helpers.h"
#include "tests/middleware/utf_writer.h"

namespace {

using csbtest::Sheet;
using csbtest::Synth;

// Bytes placed right before a page that may not be read, so a read past
// their end faults.
class Guarded {
public:
    // With 4096-byte pages and 5000 bytes, the size rounds up to 8192, the guard page makes the
    // span 12288, and the data starts at offset 3192, so offset 8192 is both the end of the data
    // and the start of the guard.
    explicit Guarded(const std::vector<uint8_t>& bytes) : size_(bytes.size())
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        span_ = (size_ + page_ - 1) / page_ * page_ + page_;
        base_ = (uint8_t*)mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        // The end of the data is what must touch the guard page, so the start gets whatever
        // alignment the size leaves. For zero bytes the span is one page and this pointer is the
        // guard page itself, so reading a single byte faults.
        data_ = base_ + span_ - page_ - size_;
        // An empty vector may return null from data(), which memcpy must not be given even for a
        // length of zero.
        if (size_ > 0)
            memcpy(data_, bytes.data(), size_);
    }
    // Pointers from data() die here, so a sheet set over them has to be unset first.
    ~Guarded() { munmap(base_, span_); }
    uint8_t* data() const { return data_; }
    uint32_t size() const { return (uint32_t)size_; }

private:
    size_t size_, page_, span_;
    uint8_t* base_;
    uint8_t* data_;
};

Synth Primitive(const std::string& name, const std::string& sound)
{
    Synth s;
    s.name = name;
    s.sound = sound;
    return s;
}

// Children share the field that names the sound element of a primitive synth. Each name is
// followed by a newline, so an empty name leaves an empty line in the list; the missing child test
// relies on that.
Synth Complex(const std::string& name, uint8_t playType, const std::vector<std::string>& children)
{
    Synth s;
    s.name = name;
    s.type = 1;
    s.playType = playType;
    for (const std::string& c : children)
        s.sound += c + "\n";
    return s;
}

// A sheet of two cues, primitive and complex synths, one sound element, a
// voice limit group and a MODAC pattern.
Sheet BasicSheet()
{
    Sheet s;
    // The values read back as cue name, id, synth name, user data and loop flag. The order of the
    // rows gives the indices, so "boom" is cue 1.
    s.cues = {{"shot", 10, "p1", "user-shot", 1}, {"boom", 20, "c1", "", 0}};
    s.synths = {Primitive("p1", "se1"), Primitive("p2", "se1"), Complex("c1", 0, {"p1", "p2"})};
    // A line pairs a control with a pattern. "speed" comes twice here and "heat" returns in c1,
    // which gives the distinct name test duplicates to drop. Of the patterns named, just "fast"
    // gets an entry in the MODAC table below.
    s.synths[0].modac = "speed:fast\nspeed:slow\nheat:warm";
    s.synths[1].modac = "wind:gust";
    s.synths[2].modac = "heat:warm\n";
    // GetWaveFormInfo is expected to return the 2 as channels, 44100 as sampling rate and 1234 as
    // number of samples.
    s.elements = {{"se1", std::vector<uint8_t>(64, 7), 0, 2, 0, 44100, 1234}};
    s.groups = {{"guns", 3}};
    csbtest::Modac m;
    m.control = "speed";
    m.pattern = "fast";
    csbtest::Graph g;
    g.type = 1;
    g.inMax = 2.0f;
    g.inMin = 1.0f;
    // Points are in ten-thousandths: the graph rises from 0.2 at the low end of the input range,
    // 1.0, to 1.0 at the high end, 2.0.
    g.points = {{0, 2000}, {10000, 10000}};
    m.graphs = {g};
    s.modacs = {m};
    return s;
}

// Owns one sheet per test, together with the bytes that sheet refers to. The heap, the error log
// and the directory used by the tests come from fstest::FsTest, so its SetUp runs first and its
// TearDown last.
class CueSheetTest : public fstest::FsTest {
protected:
    void SetUp() override
    {
        fstest::FsTest::SetUp();
        KelError e;
        KelFs::Initialize(e);
        ASSERT_EQ(e, 0);
        sheet = KelAuCueSheetLoc::CreateLoc(heap.get(), e);
        ASSERT_NE(sheet, nullptr);
        // Taken after the sheet exists, so the level includes the sheet object and a later match
        // means that its tables and any copied image are gone.
        baseline = heap.used();
    }
    void TearDown() override
    {
        KelError e;
        // The pointer is still null if SetUp stopped before or at the creation of the sheet.
        if (sheet != nullptr)
            sheet->Destroy(e);
        // The handlers belong to the class and not to one sheet, so they would stay installed for
        // the next test.
        KelAuCueSheetLoc::SetReleaseHandlers(nullptr, nullptr);
        KelFs::Finalize(e);
        fstest::FsTest::TearDown();
    }
    // Sets the sheet over bytes kept by the fixture.
    KelError set(const std::vector<uint8_t>& bytes)
    {
        // A set sheet keeps pointing at the caller's bytes, so they are stored in a member that
        // outlives the call. Assigning may move or overwrite the buffer, hence an earlier sheet
        // must be unset, or have been refused, before this is called again.
        image = bytes;
        KelError e;
        sheet->SetCueSheetBinaryFile(image.data(), (uint32_t)image.size(), e);
        return e;
    }
    KelAuTblSynItem synth(const char* name)
    {
        // Zeroed first, so a failed lookup is reported by name and the caller then compares
        // against defined values.
        KelAuTblSynItem item = {};
        EXPECT_EQ(sheet->GetSynthItem(name, &item), 1) << name;
        return item;
    }

    KelAuCueSheetLoc* sheet = nullptr;
    std::vector<uint8_t> image;
    uint32_t baseline = 0;
};

// The expected values follow log(hz / 24) / log(1000), held to the range 0 to 1. For 1000 Hz that
// is log10(41.67) / 3 = 1.6198 / 3 = 0.5399. 24.01 Hz gives about 0.00006, which the tolerance of
// 1e-4 accepts as 0.
TEST(CueSheetFilter, FrequencyMapsLogarithmicallyFrom24To24000Hz)
{
    const struct {
        float hz, value;
    } cases[] = {{24.0f, 0.0f},       {10.0f, 0.0f},    {24000.0f, 1.0f},  {1e6f, 1.0f},
                 {100.0f, 0.2066f},   {1000.0f, 0.5399f}, {10000.0f, 0.8733f}, {24.01f, 0.0f}};
    for (auto& c : cases)
        EXPECT_NEAR(KelAuFilter::ConvertFreqToValue(c.hz), c.value, 1e-4f) << c.hz;
}

// MODAC and group tables are optional: without them the sheet loads and its cues can be counted.
// Asking for a named group then reports an error and gives 0, while a null name still gets 65535.
TEST_F(CueSheetTest, SheetWithoutIsaacOrGroupsLoadsAndGroupLookupsReport)
{
    Sheet s = BasicSheet();
    s.withModacs = false;
    s.withGroups = false;
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    KelError e;
    EXPECT_EQ(sheet->GetNumberOfModacs(e), 0);
    EXPECT_EQ(sheet->GetNumberOfCues(e), 2);
    EXPECT_EQ(sheet->GetVlgMaxVoices("guns"), 0u);
    EXPECT_EQ(errors.count("E2006073101A:No Voice Limit Group. (name:%s)"), 1u);
    EXPECT_EQ(std::string((const char*)errors.lastParam(0)), "guns");
    EXPECT_EQ(sheet->GetVlgMaxVoices(nullptr), 65535u);
}

TEST_F(CueSheetTest, GroupTableGivesMaximaAndNullNameIsUnlimited)
{
    ASSERT_EQ(set(csbtest::Build(BasicSheet())), 0);
    EXPECT_EQ(sheet->GetVlgMaxVoices("guns"), 3u);
    // With a group table present, an unknown name also yields 0 but reports nothing, unlike the
    // case where the table itself is absent.
    EXPECT_EQ(sheet->GetVlgMaxVoices("absent"), 0u);
    EXPECT_EQ(sheet->GetVlgMaxVoices(nullptr), 65535u);
    EXPECT_EQ(errors.size(), 0u);
}

// One bad MODAC row refuses the whole sheet. Two errors are expected, one for the cause and one
// for the failed load, and the cue table must be released along with the rest.
TEST_F(CueSheetTest, ModacOfType1FailsTheLoadAndLeavesNoTable)
{
    Sheet s = BasicSheet();
    s.modacs[0].type = 1;
    EXPECT_EQ(set(csbtest::Build(s)), -1);
    EXPECT_EQ(errors.count("E2006122508A:Unsupported MODAC type is specified."), 1u);
    EXPECT_EQ(errors.count("E2006122505A:Failed to create tables."), 1u);
    KelError e;
    EXPECT_EQ(sheet->GetNumberOfCues(e), 0);
    EXPECT_EQ(sheet->GetImage(), nullptr);
    EXPECT_EQ(heap.used(), baseline) << "every table released";
}

TEST_F(CueSheetTest, ShortLayoutCutoffsFromHertz)
{
    const struct {
        uint16_t low, high;
        float lowValue, highValue;
    } cases[] = {{0, 0, 0.0f, 1.0f}, {5000, 5000, 0.0f, 1.0f}, {100, 10000, 0.2066f, 0.8733f},
                 {1000, 24000, 0.5399f, 1.0f}};
    Sheet s = BasicSheet();
    // The cues still name p1 and c1, which no longer exist. Loading accepts that, since the names
    // are not resolved there.
    s.synths.clear();
    for (size_t i = 0; i < std::size(cases); i++) {
        Synth y = Primitive("s" + std::to_string(i), "se1");
        y.cutoff16 = cases[i].low;
        y.cutoff17 = cases[i].high;
        // These two values differ from the defaults checked below, 0 for the pan volume and 1 for
        // the gain, so reading the columns by mistake would show.
        y.pan3d[0] = 500;
        y.dryGain[0] = 0;
        s.synths.push_back(y);
    }
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    for (size_t i = 0; i < std::size(cases); i++) {
        KelAuTblSynItem it = synth(("s" + std::to_string(i)).c_str());
        EXPECT_EQ(it.filterLowHigh.type, 5u);
        EXPECT_NEAR(it.filterLowHigh.pair[0][0], cases[i].lowValue, 1e-4f) << i;
        EXPECT_NEAR(it.filterLowHigh.pair[1][0], cases[i].highValue, 1e-4f) << i;
        EXPECT_EQ(it.filterLowHigh.mode, 2);
        EXPECT_EQ(it.filter2.type, 0u);
        EXPECT_EQ(it.pan3dVolume[0], 0.0f) << "pan columns are not read in the short layout";
        EXPECT_EQ(it.drySendGain[0], 1.0f);
    }
}

TEST_F(CueSheetTest, ExtendedLayoutReadsNormalisedCutoffsPanAndGains)
{
    // The extended cutoffs are thousandths of the normalised range: 100 and 500 fill the low pair
    // as 0.1 and 0.5, 900 and 800 the high pair as 0.9 and 0.8. No hertz conversion takes place
    // for them.
    Sheet s = BasicSheet();
    Synth a = Primitive("a", "se1");
    a.extended = true;
    a.cutoff80[0] = 100;
    a.cutoff80[1] = 500;
    a.cutoff80[2] = 900;
    a.cutoff80[3] = 800;
    a.filterMode = 7;
    a.pan3d[0] = 250;
    // The scale differs by column: this entry is used as it is, giving -45, while the next one is
    // divided by 1000, so that 2000 gives 2.
    a.pan3d[2] = -45;
    a.pan3d[3] = 2000;
    // Gains are parts of 255, so 51 / 255 = 0.2.
    a.dryGain[3] = 51;
    a.filter2Type = 3;
    a.filter2[0] = 1500;
    Synth b = Primitive("b", "se1");
    b.extended = true;
    // The same columns that hold whole hertz in the short layout count thousandths here. 24000
    // therefore means 24 Hz, the bottom of the scale, and gives 0 where the short layout gives 1.
    b.cutoff16 = 12000;
    b.cutoff17 = 24000;
    s.synths = {a, b};
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    KelAuTblSynItem ia = synth("a");
    EXPECT_FLOAT_EQ(ia.filterLowHigh.pair[0][0], 0.1f);
    EXPECT_FLOAT_EQ(ia.filterLowHigh.pair[0][1], 0.5f);
    EXPECT_FLOAT_EQ(ia.filterLowHigh.pair[1][0], 0.9f);
    EXPECT_FLOAT_EQ(ia.filterLowHigh.pair[1][1], 0.8f);
    EXPECT_EQ(ia.filterLowHigh.mode, 7);
    EXPECT_FLOAT_EQ(ia.pan3dVolume[0], 0.25f);
    EXPECT_FLOAT_EQ(ia.pan3dAngle[0], -45.0f);
    EXPECT_FLOAT_EQ(ia.pan3dAngle[1], 2.0f);
    EXPECT_FLOAT_EQ(ia.drySendGain[3], 0.2f);
    EXPECT_EQ(ia.filter2.type, 3u);
    EXPECT_FLOAT_EQ(ia.filter2.pair[0][0], 1.5f);
    KelAuTblSynItem ib = synth("b");
    EXPECT_EQ(ib.filterLowHigh.pair[0][0], 0.0f) << "12000 is taken as 12.0 Hz";
    EXPECT_EQ(ib.filterLowHigh.pair[1][0], 0.0f);
}

TEST_F(CueSheetTest, NarrowCueAndElementTablesGiveNullUserDataAndNoSamples)
{
    Sheet s = BasicSheet();
    // Three cue columns are enough to load, while two are refused in
    // TablesMissingColumnsAreRefused. Data from columns that are left out reads as null or 0, with
    // no error set.
    s.cueColumns = 3;
    s.elementColumns = 6;
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    KelError e;
    EXPECT_EQ(sheet->GetUserData("shot", e), nullptr);
    EXPECT_EQ(e, 0);
    KelAuCueSheet::WaveFormInfo info;
    sheet->GetWaveFormInfo(sheet->GetSynthIndexFromSynthName("p1", e), &info, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.samplingRate, 44100u);
    EXPECT_EQ(info.numSamples, 0u);
}

TEST_F(CueSheetTest, QueriesAnswerFromTheRows)
{
    ASSERT_EQ(set(csbtest::Build(BasicSheet())), 0);
    KelError e;
    EXPECT_STREQ(sheet->GetCueName(1, e), "boom");
    EXPECT_EQ(sheet->GetCueId("boom", e), 20u);
    EXPECT_STREQ(sheet->GetCueNameById(10, e), "shot");
    EXPECT_STREQ(sheet->GetUserDataById(10, e), "user-shot");
    EXPECT_EQ(sheet->GetLoopFlag("shot", e), 1);
    EXPECT_EQ(sheet->GetLoopFlagById(20, e), 0);
    EXPECT_STREQ(sheet->GetSynthName("boom", e), "c1");
    int32_t c1 = sheet->GetSynthIndex("boom", e);
    EXPECT_EQ(sheet->GetSynthType(c1, e), 1);
    EXPECT_EQ(sheet->GetNumberOfChildSynth(c1, e), 2);
    EXPECT_STREQ(sheet->GetChildSynthName(c1, 1, e), "p2");
    EXPECT_FLOAT_EQ(sheet->GetVolume(c1, e), 1.0f);
    KelAuCueSheet::WaveFormInfo info;
    sheet->GetWaveFormInfo(sheet->GetSynthIndex("shot", e), &info, e);
    EXPECT_EQ(info.numSamples, 1234u);
    // Checked before the failing lookups below, which are free to add reports of their own.
    EXPECT_EQ(errors.size(), 0u);

    const struct {
        const char* what;
        // Each failing lookup has its own empty answer: 0 for an id, null for a name, -1 for an
        // index, 0 for a volume. Since 0 may look like a real value, the error is what tells a
        // failure apart.
        std::function<void(KelError&)> call;
    } missing[] = {
        {"cue id", [&](KelError& x) { EXPECT_EQ(sheet->GetCueId("nope", x), 0u); }},
        {"name by id", [&](KelError& x) { EXPECT_EQ(sheet->GetCueNameById(99, x), nullptr); }},
        {"synth index", [&](KelError& x) { EXPECT_EQ(sheet->GetSynthIndex("nope", x), -1); }},
        {"synth by name", [&](KelError& x) { EXPECT_EQ(sheet->GetSynthIndexFromSynthName("nope", x), -1); }},
        {"volume", [&](KelError& x) { EXPECT_EQ(sheet->GetVolume(99, x), 0.0f); }},
        {"complex wave form", [&](KelError& x) { sheet->GetWaveFormInfo(c1, &info, x); }},
    };
    for (auto& m : missing) {
        // Starts at 0 so that the -1 must come from this call and not from the one before.
        KelError x = 0;
        m.call(x);
        EXPECT_EQ(x, -1) << m.what;
    }
}

TEST_F(CueSheetTest, ModacPatternsAnswerControlNameInputRangeAndGraphValues)
{
    ASSERT_EQ(set(csbtest::Build(BasicSheet())), 0);
    KelError e;
    ASSERT_EQ(sheet->GetNumberOfModacs(e), 1);
    EXPECT_STREQ(sheet->GetModacControlName(0, e), "speed");
    float hi = -1, lo = -1;
    sheet->GetModacInputRange(0, &hi, &lo, e);
    EXPECT_FLOAT_EQ(hi, 2.0f);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    KelAuModacPattern* p = sheet->GetModacPattern("fast");
    ASSERT_NE(p, nullptr);
    // Input 1.5 lies halfway through the range 1 to 2, so the value is halfway between 0.2 and
    // 1.0, which is 0.6. Input 0 lies below the range and is held to its low end, giving 0.2.
    EXPECT_FLOAT_EQ(p->GetValue(1.5f, 1), 0.6f);
    EXPECT_FLOAT_EQ(p->GetValue(0.0f, 1), 0.2f);
    EXPECT_FLOAT_EQ(p->GetValue(0.0f, 0), 1.0f) << "no volume graph";
    // p1 refers to this pattern, but the MODAC table has no row for it, so the lookup gives null.
    EXPECT_EQ(sheet->GetModacPattern("slow"), nullptr);
    EXPECT_EQ(sheet->GetModacControlName(1, e), nullptr);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006060506A:Can not find specified MODAC. (NO.:%d)"), 1u);
}

TEST_F(CueSheetTest, SettingTwiceIsRefusedUntilUnset)
{
    std::vector<uint8_t> a = csbtest::Build(BasicSheet());
    ASSERT_EQ(set(a), 0);
    KelError e;
    // A refused second set must leave the first in place, which the image pointer confirms.
    sheet->SetCueSheetBinaryFile(a.data(), (uint32_t)a.size(), e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006122504A:CSB File is already set."), 1u);
    EXPECT_EQ(sheet->GetImage(), image.data());
    // The sheet was set and not loaded, so Unload is the wrong way to release it and changes
    // nothing.
    sheet->UnloadCueSheetBinaryFile(e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006122502A:CSB File is not loaded."), 1u);
    EXPECT_EQ(sheet->GetImage(), image.data()) << "the image stays";
    EXPECT_EQ(sheet->GetNumberOfCues(e), 2);
    sheet->UnsetCueSheetBinaryFile(e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(heap.used(), baseline);
    sheet->SetCueSheetBinaryFile(a.data(), (uint32_t)a.size(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(sheet->GetLoadStatus(e), 0) << "setting leaves the load status";
}

TEST_F(CueSheetTest, LoadingFromMemoryCopiesTheCsbsOwnSize)
{
    std::vector<uint8_t> a = csbtest::Build(BasicSheet());
    const uint32_t csbSize = (uint32_t)a.size();
    // The 100 extra bytes lie outside the CSB. The copy has to stop at the size the CSB itself
    // gives and not at the size passed in.
    a.resize(a.size() + 100, 0xEE);
    KelError e;
    sheet->LoadCueSheetBinaryFileFromMemory(a.data(), (uint32_t)a.size(), e);
    ASSERT_EQ(e, 0);
    EXPECT_EQ(sheet->GetImageSize(), csbSize);
    EXPECT_NE(sheet->GetImage(), a.data());
    EXPECT_EQ(memcmp(sheet->GetImage(), a.data(), csbSize), 0);
    EXPECT_EQ(sheet->GetLoadStatus(e), 2);
    // Wiping the source shows that lookups no longer depend on the caller's buffer, unlike after a
    // set.
    a.assign(a.size(), 0);
    EXPECT_EQ(sheet->GetCueId("boom", e), 20u) << "the copy serves";
    // The reverse of the refusal in the test above: a loaded sheet cannot be unset, because the
    // image is its own copy and Unload has to free it.
    sheet->UnsetCueSheetBinaryFile(e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006122506A:CSB File is loaded."), 1u);
    sheet->UnloadCueSheetBinaryFile(e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(sheet->GetLoadStatus(e), 0);
    EXPECT_EQ(heap.used(), baseline);
}

TEST_F(CueSheetTest, LoadingFromAFileBuildsTheTablesWhenTheReadCompletes)
{
    std::vector<uint8_t> a = csbtest::Build(BasicSheet());
    dir.write("sheet.csb", a.data(), a.size());
    KelError e;
    KelFsManager* manager = KelFsManagerStandard::Create(heap.get(), dir.path().c_str(), e);
    ASSERT_NE(manager, nullptr);
    sheet->StartLoadingCueSheetBinaryFile(manager, "sheet.csb", e);
    ASSERT_EQ(e, 0);
    int32_t status = 1;
    // Status 1 means the read is still running. The last status seen is kept, so a wait that ends
    // without a result fails the next check.
    fstest::waitFor([&] { return (status = sheet->GetLoadStatus(e)) != 1; });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(sheet->GetCueId("shot", e), 10u);
    // A file that cannot be found leaves status 3, and a null manager is told apart by -2 instead
    // of -1.
    sheet->StartLoadingCueSheetBinaryFile(manager, "missing.csb", e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(sheet->GetLoadStatus(e), 3);
    sheet->StartLoadingCueSheetBinaryFile(nullptr, "sheet.csb", e);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(errors.count("E2007072601:Required to set a KelFsManager."), 1u);
    manager->Destroy(e);
}

TEST_F(CueSheetTest, StreamingPathHoldsAtMost255Characters)
{
    KelError e;
    std::string ok(255, 'p'), tooLong(256, 'q');
    // An invented address is enough, because the test just compares the pointer it gets back.
    KelFsManager* m = (KelFsManager*)0x1000;
    sheet->SetStreamingFileSystemManager(m, ok.c_str(), e);
    EXPECT_EQ(e, 0);
    // The null manager and the overlong path go in together. The path is refused, so neither may
    // be stored: the old manager and the old path must both come back.
    sheet->SetStreamingFileSystemManager(nullptr, tooLong.c_str(), e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007020600A:Specified path is too long."), 1u);
    const char* path = nullptr;
    EXPECT_EQ(sheet->GetStreamingFileSystemManager(&path, e), m) << "the refusal keeps the manager";
    EXPECT_EQ(std::string(path), ok);
    sheet->SetStreamingFileSystemManager(m, nullptr, e);
    EXPECT_EQ(e, 0);
    sheet->GetStreamingFileSystemManager(&path, e);
    EXPECT_STREQ(path, "");
}

TEST_F(CueSheetTest, MissingChildSynthIsReported)
{
    Sheet s = BasicSheet();
    s.synths.push_back(Complex("gap", 0, {"p1", "", "p2"}));
    s.synths.push_back(Complex("lost", 0, {"nobody"}));
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    KelError e;
    int32_t gap = sheet->GetSynthIndexFromSynthName("gap", e);
    // The list of gap holds p1, an empty line and p2. Index 1 hits the empty line and index 3 lies
    // past the last name; both count as no child and are reported alike.
    for (int32_t child : {1, 3}) {
        errors.clear();
        EXPECT_EQ(sheet->GetChildSynthName(gap, child, e), nullptr);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(errors.count("E2007120300A:Specified synth:index(%d) has not child synth of index %d."), 1u);
        EXPECT_EQ(errors.lastParam(0), gap);
        EXPECT_EQ(errors.lastParam(1), child);
    }
    // Here the list has a name, but no synth bears it. Loading let it pass, and the lookup is
    // where it fails.
    EXPECT_EQ(sheet->GetChildSynthName(sheet->GetSynthIndexFromSynthName("lost", e), 0, e), nullptr);
    EXPECT_EQ(e, -1);
}

// The children "two" and "three" need 2 and 3 voices. Play type 0 adds them up to 5, while types
// 1, 2 and 3 take the larger, 3.
TEST_F(CueSheetTest, VoiceCountOfComplexSynthsFollowsThePlayType)
{
    const struct {
        uint8_t playType;
        int32_t voices;
    } cases[] = {{0, 5}, {1, 3}, {2, 3}, {3, 3}};
    for (auto& c : cases) {
        Sheet s = BasicSheet();
        s.synths = {Primitive("p1", "se1"), Primitive("p2", "se1"), Primitive("p3", "se1"),
                    Complex("two", 0, {"p1", "p2"}), Complex("three", 0, {"p1", "p2", "p3"}),
                    Complex("top", c.playType, {"two", "three"})};
        s.cues = {{"cue", 1, "top", "", 0}};
        KelError e;
        // A second set would be refused while a sheet is in place. In the first round nothing is
        // set yet, so the result is not looked at.
        sheet->UnsetCueSheetBinaryFile(e);
        ASSERT_EQ(set(csbtest::Build(s)), 0);
        EXPECT_EQ(sheet->GetMaxNumberOfVoices("cue", e), c.voices) << (int)c.playType;
        EXPECT_EQ(e, 0);
    }
}

TEST_F(CueSheetTest, CircularSynthTreeIsRefusedInsteadOfRecursing)
{
    Sheet s = BasicSheet();
    s.synths = {Complex("a", 0, {"b"}), Complex("b", 1, {"a"})};
    s.synths[0].modac = "x:y";
    s.cues = {{"loop", 1, "a", "", 0}};
    // The loop between a and b does not stop the load; it is found by the queries that walk the
    // tree.
    ASSERT_EQ(set(csbtest::Build(s)), 0);
    KelError e;
    EXPECT_EQ(sheet->GetMaxNumberOfVoices("loop", e), 0);
    EXPECT_EQ(e, -1);
    KelAuCueSheet::ControlName names[4];
    // The walk keeps what it found before giving up: the control x counts once, however often a is
    // visited, and the error is still set.
    EXPECT_EQ(sheet->GetSynthModacControl("a", names, 4, 0, e), 1);
    EXPECT_EQ(e, -1);
    EXPECT_GE(errors.count("E2008121202A:Synth tree is too deep or circular. (synth:%s)"), 2u);
}

TEST_F(CueSheetTest, ModacControlNamesAreDistinctDepthFirstAndBounded)
{
    ASSERT_EQ(set(csbtest::Build(BasicSheet())), 0);
    KelError e;
    KelAuCueSheet::ControlName names[5];
    memset(names, 'z', sizeof(names));
    // Cue 1 plays c1. The walk takes heat from c1 itself, then speed from p1, skipping the
    // repeated speed and heat, then wind from p2, which makes 3 names.
    int32_t n = sheet->GetCueModacControlByIndex(1, names, 4, e);
    EXPECT_EQ(e, 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(names[0], "heat");
    EXPECT_STREQ(names[1], "speed");
    EXPECT_STREQ(names[2], "wind");

    memset(names, 'z', sizeof(names));
    // Room for two names holds heat and speed. Wind does not fit, so the count stays at 2 and the
    // error is set.
    n = sheet->GetSynthModacControl("c1", names, 2, 0, e);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(names[2][0], 'z') << "nothing written past the capacity";
    EXPECT_EQ(names[2][127], 'z');
    // The fourth argument is the number of names already found. A synth that does not exist adds
    // none, so 1 comes back as 1.
    EXPECT_EQ(sheet->GetSynthModacControl("nope", names, 2, 1, e), 1);
    EXPECT_EQ(e, -1);
}

TEST_F(CueSheetTest, UnloadingASheetInUseWarnsAndReleasesItsUsers)
{
    // Static so that the lambda below can use it without a capture. It outlives the test body,
    // hence the reset on the next line.
    static int playerCalls;
    playerCalls = 0;
    KelAuCueSheetLoc::SetReleaseHandlers([](KelAuCueSheetLoc*) { playerCalls++; },
                                         [](KelAuCueSheetLoc* s) {
                                             // Plays the part of the users letting go of the
                                             // sheet, which brings the use count to 0 before the
                                             // tables are freed.
                                             while (s->GetUseCount() > 0)
                                                 s->CountDown();
                                         });
    std::vector<uint8_t> a = csbtest::Build(BasicSheet());
    KelError e;
    sheet->LoadCueSheetBinaryFileFromMemory(a.data(), (uint32_t)a.size(), e);
    ASSERT_EQ(e, 0);
    sheet->CountUp();
    sheet->UnloadCueSheetBinaryFile(e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(errors.count("W08051201A:This cue sheet binary is still used."), 1u);
    EXPECT_EQ(playerCalls, 1);
    EXPECT_EQ(sheet->GetUseCount(), 0);
    EXPECT_EQ(heap.used(), baseline);

    ASSERT_EQ(set(a), 0);
    sheet->CountUp();
    sheet->UnsetCueSheetBinaryFile(e);
    EXPECT_EQ(errors.count("W08051202A:This cue sheet binary is still used."), 1u);
    EXPECT_EQ(playerCalls, 2);
    sheet->UnsetCueSheetBinaryFile(e);
    EXPECT_EQ(playerCalls, 2) << "a sheet no longer used warns no more";
}

// A failed load leaves nothing set, so the cases can follow one another without an unset between
// them.
TEST_F(CueSheetTest, TablesMissingColumnsAreRefused)
{
    const struct {
        const char* what;
        std::function<std::vector<uint8_t>()> build;
    } cases[] = {
        {"narrow synth table",
         [] {
             Sheet s = BasicSheet();
             s.synthColumns = 40;
             return csbtest::Build(s);
         }},
        {"narrow cue table",
         [] {
             Sheet s = BasicSheet();
             s.cueColumns = 2;
             return csbtest::Build(s);
         }},
        {"top table without data column",
         [] {
             UtfWriter w("CSB");
             w.addField(nullptr, KEL_UTF_TYPE_STRING, true);
             w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
             w.addRow({UtfValue::Str("CUE"), UtfValue::Int(1)});
             return w.build();
         }},
    };
    for (auto& c : cases) {
        errors.clear();
        EXPECT_EQ(set(c.build()), -1) << c.what;
        EXPECT_EQ(errors.count("E2008121201A:CSB table '%s' has too few columns."), 1u) << c.what;
        EXPECT_EQ(errors.count("E2006122505A:Failed to create tables."), 1u) << c.what;
        EXPECT_EQ(heap.used(), baseline) << c.what;
    }
}

// Every cut of a sheet and random byte damage: the sheet is refused or
// answers, and nothing is read past the bytes given (a guard page follows).
TEST_F(CueSheetTest, CutAndDamagedSheetsNeverReadOutsideThem)
{
    const std::vector<uint8_t> good = csbtest::Build(BasicSheet());
    auto exercise = [&](const std::vector<uint8_t>& bytes) {
        Guarded g(bytes);
        KelError e;
        // The outcome is deliberately not checked, since damage may or may not hit something that
        // matters. What counts is that no read reaches the guard page and that the heap returns to
        // its baseline.
        sheet->SetCueSheetBinaryFile(g.data(), g.size(), e);
        if (e == 0) {
            KelAuCueSheet::ControlName names[8];
            for (int32_t i = 0; i < sheet->GetNumberOfCues(e); i++) {
                const char* name = sheet->GetCueName(i, e);
                sheet->GetMaxNumberOfVoices(name, e);
                sheet->GetCueModacControlByIndex(i, names, 8, e);
                KelAuCueSheet::WaveFormInfo info;
                sheet->GetWaveFormInfo(sheet->GetSynthIndex(name, e), &info, e);
                sheet->GetUserData(name, e);
            }
            sheet->GetVlgMaxVoices("guns");
            for (int32_t i = 0; i < sheet->GetNumberOfModacs(e); i++) {
                float hi, lo;
                sheet->GetModacInputRange(i, &hi, &lo, e);
            }
        }
        // Runs after a refusal too, where it has nothing to release, and must come before g unmaps
        // the bytes that the sheet points to.
        sheet->UnsetCueSheetBinaryFile(e);
        EXPECT_EQ(heap.used(), baseline);
    };
    // Lengths rise in steps of 3 from 0, so the first buffer has no readable byte at all.
    for (size_t n = 0; n < good.size(); n += 3)
        exercise(std::vector<uint8_t>(good.begin(), good.begin() + (long)n));
    // The fixed seed repeats the same damage on every run, so a failure can be reproduced. A round
    // changes up to four bytes, as a position may come up twice or receive the value it had.
    std::mt19937 rng(56);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 4; k++)
            bad[rng() % bad.size()] = (uint8_t)rng();
        exercise(bad);
    }
}

}  // namespace
