/*
 * Checks how the cvFs layer turns a path into a device and a file name, manages its tables of
 * handles and devices, and reports errors. Two fake devices stand behind it and record what they
 * are asked to do, while g_msgs collects the messages in order. Tests register interface getters
 * under device names, call the cvFs functions and then compare the records. The fakes and the
 * message list are global, so the fixture resets them before each test and pairs each init with a
 * finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/kdx/kel_cvfs.h"

namespace {

// Fake devices: each records the names it was asked to open and the calls it
// received; open hands out the address of one of its slots.
struct FakeDevice {
    std::vector<std::string> opened;
    std::vector<std::string> calls;
    // Only the addresses matter, as non-null device handles; the values are not read.
    int slots[64];
    int next = 0;
    bool failOpen = false;
    CVFS_ERRFN errfn = nullptr;
    void reset()
    {
        opened.clear();
        calls.clear();
        next = 0;
        failOpen = false;
        errfn = nullptr;
    }
};

FakeDevice g_a, g_b;

// Device functions are plain pointers with no argument that names their fake, so the fake is a
// template argument and each device gets its own set of functions.
template <FakeDevice* D> void* _open(const char* name, void*, int32_t)
{
    D->opened.push_back(name);
    if (D->failOpen)
        return nullptr;
    // Wraps after 64 opens, which is more than the 40 handles that can be open at once.
    return &D->slots[D->next++ % 64];
}
template <FakeDevice* D> void _close(void*) { D->calls.push_back("close"); }
template <FakeDevice* D> void _server(void) { D->calls.push_back("server"); }
template <FakeDevice* D> void _errFunc(CVFS_ERRFN fn, void*) { D->errfn = fn; }
int32_t _stat(void*) { return CVFS_STAT_COMPLETE; }
int32_t _tell(void*) { return 7; }
// Knows the file size only. The -1 for every other code also answers the question about keeping
// names, so this device gets file names without a prefix.
int32_t _option(void*, int32_t code, int32_t, int32_t) { return code == CVFS_OPT_FILE_SIZE ? 4321 : -1; }
int32_t _keepsNames(void*, int32_t code, int32_t, int32_t) { return code == CVFS_OPT_KEEPS_DEVNAME ? 1 : -1; }

const CVFS_DEVICE_IF* _ifA()
{
    // Static, so the table outlives the call and has one address; tests compare h->dev with what
    // this function returns.
    static CVFS_DEVICE_IF d = {};
    d.execServer = _server<&g_a>;
    d.entryErrFunc = _errFunc<&g_a>;
    d.open = _open<&g_a>;
    d.close = _close<&g_a>;
    d.getStat = _stat;
    d.tell = _tell;
    d.optFn1 = _option;
    return &d;
}

// Only open and close: every other entry is missing.
const CVFS_DEVICE_IF* _ifB()
{
    static CVFS_DEVICE_IF d = {};
    // The server entry is filled in too, which lets the server test see that this device is
    // visited.
    d.execServer = _server<&g_b>;
    d.open = _open<&g_b>;
    d.close = _close<&g_b>;
    return &d;
}

const CVFS_DEVICE_IF* _ifKeeps()
{
    // Shares the open of g_b but has no close entry, which the close test depends on.
    static CVFS_DEVICE_IF d = {};
    d.open = _open<&g_b>;
    d.optFn1 = _keepsNames;
    return &d;
}

// Registers as a getter that yields no table, unlike a null getter, which has its own message.
const CVFS_DEVICE_IF* _ifNull() { return nullptr; }

std::vector<std::string> g_msgs;
void _capture(void*, const char* msg, void*) { g_msgs.push_back(msg); }

class CvfsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_a.reset();
        g_b.reset();
        g_msgs.clear();
        cvFsInit();
        cvFsEntryErrFunc(_capture, nullptr);
    }
    void TearDown() override
    {
        // Finish comes before the callback is removed, so messages raised while it closes files
        // still have a receiver.
        cvFsFinish();
        cvFsEntryErrFunc(nullptr, nullptr);
    }
    void addStandardDevices()
    {
        // LX is added second and made the default, so a path without a device cannot pass just by
        // taking the first entry.
        cvFsAddDev("MFS", _ifB, nullptr);
        cvFsAddDev("LX", _ifA, nullptr);
        cvFsSetDefDev("LX");
        g_msgs.clear();
    }
};

struct NameCase {
    std::string path;
    FakeDevice* device;  // null: refused
    std::string file;    // name the device receives, or the message
};

TEST_F(CvfsTest, PathsChooseTheirDeviceAndFileName)
{
    addStandardDevices();
    // 297 characters is the longest path without a device that is accepted; 298 is refused in the
    // table below.
    const std::string a297(297, 'a');
    // The prefix and 294 letters make exactly 297 characters. With "cut" added, the path is
    // accepted but the device gets only the 294 letters.
    const std::string tail = "lx:" + std::string(294, 'b');
    // MF finds MFS by its beginning, and case does not matter. An unknown device such as D or XYZ
    // is taken as part of the file name, so the whole path goes to the default. An empty device
    // also means the default, but its colon is dropped.
    const NameCase cases[] = {
        {"D:/data/x.kdx", &g_a, "D:/data/x.kdx"},
        {"lx:bgm.afs", &g_a, "bgm.afs"},
        {"mfs:10000.1801", &g_b, "10000.1801"},
        {"MF:abc", &g_b, "abc"},
        {"XYZ:bgm.afs", &g_a, "XYZ:bgm.afs"},
        {":bgm.afs", &g_a, "bgm.afs"},
        {"bgm.afs", &g_a, "bgm.afs"},
        {a297, &g_a, a297},
        {tail + "cut", &g_a, std::string(294, 'b')},
        {"lx:", nullptr, "cvFsOpen #1:illegal file name"},
        {std::string(298, 'a'), nullptr, "cvFsOpen #1:illegal file name"},
        {std::string(300, 'a'), nullptr, "cvFsOpen #1:illegal file name"},
        {std::string(296, 'a') + ":x", nullptr, "cvFsOpen #1:illegal file name"},
        {"XYZ:" + std::string(296, 'c'), nullptr, "cvFsOpen #1:illegal file name"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        g_a.reset();
        g_b.reset();
        g_msgs.clear();
        CVFS_HANDLE h = cvFsOpen(c.path.c_str(), nullptr, 0);
        if (c.device == nullptr) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(g_msgs, std::vector<std::string>{c.file});
            // The refusal has to come before any device is asked to open something.
            EXPECT_TRUE(g_a.opened.empty() && g_b.opened.empty());
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(c.device->opened, std::vector<std::string>{c.file});
        EXPECT_EQ(h->dev, c.device == &g_a ? _ifA() : _ifB());
        EXPECT_TRUE(g_msgs.empty());
        cvFsClose(h);
    }
}

TEST_F(CvfsTest, PathWithoutDeviceNeedsADefaultAndFreesItsEntry)
{
    cvFsAddDev("LX", _ifA, nullptr);
    // LX is registered, but without a default a bare name has nowhere to go.
    EXPECT_EQ(cvFsOpen("bgm.afs", nullptr, 0), nullptr);
    EXPECT_EQ(g_msgs, std::vector<std::string>{"cvFsOpen #4:device not found"});
    EXPECT_EQ(cvFsGetFileSize("bgm.afs"), 0);
    EXPECT_EQ(g_msgs.back(), "cvFsGetFileSize #3:device not found");
    // Every one of the 40 entries is still there to take.
    std::vector<CVFS_HANDLE> handles;
    // Had either failed call above kept its entry, the last of these opens would return null. The
    // paths name their device, so the missing default does not matter.
    for (int i = 0; i < CVFS_HANDLE_MAX; i++)
        handles.push_back(cvFsOpen("lx:f", nullptr, 0));
    for (CVFS_HANDLE h : handles)
        EXPECT_NE(h, nullptr);
}

TEST_F(CvfsTest, FortyFirstOpenFindsNoHandleAndFailedOpensGiveTheirEntryBack)
{
    addStandardDevices();
    // Here the device refuses, after the layer has already taken a handle entry.
    g_a.failOpen = true;
    EXPECT_EQ(cvFsOpen("lx:missing", nullptr, 0), nullptr);
    EXPECT_EQ(g_msgs, std::vector<std::string>{"cvFsOpen #6:can not open file"});
    g_a.failOpen = false;
    // All 40 opens succeed only if the failed one returned its entry.
    for (int i = 0; i < CVFS_HANDLE_MAX; i++)
        ASSERT_NE(cvFsOpen("lx:f", nullptr, 0), nullptr) << i;
    g_msgs.clear();
    EXPECT_EQ(cvFsOpen("lx:f", nullptr, 0), nullptr);
    EXPECT_EQ(g_msgs, std::vector<std::string>{"cvFsOpen #3:can not allocate handle"});
}

TEST_F(CvfsTest, DeviceTableHoldsThirtyTwoAndKeepsTheFirstOfAName)
{
    cvFsAddDev("LX", _ifA, nullptr);
    EXPECT_NE(g_a.errfn, nullptr);  // the device's errors reach the cvFs callback
    // Matches the first entry despite the case. The repeat is ignored without a message, and the
    // open below still reaches g_a.
    cvFsAddDev("lx", _ifB, nullptr);
    EXPECT_TRUE(g_msgs.empty());
    cvFsSetDefDev("lx");
    ASSERT_NE(cvFsOpen("f", nullptr, 0), nullptr);
    EXPECT_EQ(g_a.opened.size(), 1u);
    EXPECT_TRUE(g_b.opened.empty());
    // LX and D1 to D31 fill the 32 places, so D10 has to count as a new name beside D1.
    for (int i = 1; i < CVFS_DEV_MAX; i++)
        cvFsAddDev(("D" + std::to_string(i)).c_str(), _ifB, nullptr);
    EXPECT_TRUE(g_msgs.empty());
    cvFsAddDev("EXTRA", _ifB, nullptr);
    cvFsAddDev("NULLIF", _ifNull, nullptr);
    cvFsAddDev(nullptr, _ifB, nullptr);
    cvFsAddDev("X", nullptr, nullptr);
    cvFsAddDev("ABCDEFGHIJKL", _ifB, nullptr);  // does not fit the name field
    EXPECT_EQ(g_msgs, (std::vector<std::string>{"cvFsAddDev #3:can not add device", "cvFsAddDev #3:can not add device",
                                                "cvFsAddDev #1:illegal device name",
                                                "cvFsAddDev #2:illegal I/F func name",
                                                "cvFsAddDev #1:illegal device name"}));
    EXPECT_EQ(cvFsIsExistDevice("EXTRA"), 0);
    // Frees one place, so the name refused above now fits.
    cvFsDelDev("D5");
    cvFsAddDev("EXTRA", _ifB, nullptr);
    EXPECT_EQ(cvFsIsExistDevice("extra"), 1);
}

TEST_F(CvfsTest, DefaultDeviceIsClearedByAnEmptyNameAndFoundByPrefix)
{
    cvFsAddDev("LX", _ifA, nullptr);
    // A default may be just the beginning of a device name. It is stored as given and matched to
    // LX when a file is opened.
    cvFsSetDefDev("L");
    EXPECT_STREQ(cvFsGetDefDev(), "L");
    ASSERT_NE(cvFsOpen("bgm.afs", nullptr, 0), nullptr);
    EXPECT_EQ(g_a.opened, std::vector<std::string>{"bgm.afs"});
    cvFsSetDefDev("");
    EXPECT_STREQ(cvFsGetDefDev(), "");
    EXPECT_EQ(cvFsOpen("bgm.afs", nullptr, 0), nullptr);
    cvFsSetDefDev("QQ");
    cvFsSetDefDev(nullptr);
    cvFsSetDefDev("LXLXLXLXL");  // longer than 8
    EXPECT_EQ(g_msgs, (std::vector<std::string>{"cvFsOpen #4:device not found", "cvFsSetDefDev #2:unknown device name",
                                                "cvFsSetDefDev #1:illegal device name",
                                                "cvFsSetDefDev #1:illegal device name"}));
    // The refused names left the cleared default as it was.
    EXPECT_STREQ(cvFsGetDefDev(), "");
}

TEST_F(CvfsTest, DevicesThatKeepTheirNameGetItInFrontOfTheFile)
{
    cvFsAddDev("KDEV", _ifKeeps, nullptr);
    ASSERT_NE(cvFsOpen("kdev:sub/file", nullptr, 0), nullptr);
    // The prefix is the registered spelling, not the lower case of the path.
    EXPECT_EQ(g_b.opened, std::vector<std::string>{"KDEV:sub/file"});
}

TEST_F(CvfsTest, BadHandlesAndMissingEntriesReportAndReturnTheirFailureValue)
{
    addStandardDevices();
    // This device lacks the entries called below, so one handle serves for all the missing-entry
    // results.
    CVFS_HANDLE b = cvFsOpen("mfs:x", nullptr, 0);
    ASSERT_NE(b, nullptr);
    // Each row runs twice, with a null handle and with b. Functions with more parameters, or
    // without a result, are wrapped in lambdas to fit the one pointer type.
    struct Case {
        int32_t (*call)(CVFS_HANDLE);
        int32_t nullResult;
        std::string nullMsg;
        int32_t missingResult;
        std::string missingMsg;  // empty: none
    };
    // The last rows differ from the rest: with b, the size falls back to 0x7FFFFFFF, an open file
    // counts as opened, and close requests fail silently. Cancelling says nothing even for null.
    const Case cases[] = {
        {cvFsGetStat, 3, "cvFsGetStat #1:handle error", 3, "cvFsGetStat #2:vtbl error"},
        {cvFsTell, 0, "cvFsTell #1:handle error", 0, "cvFsTell #2:vtbl error"},
        {cvFsGetSctLen, 0, "cvFsGetSctLen #1:handle error", 0, "cvFsGetSctLen #2:vtbl error"},
        {cvFsGetNumTr, 0, "cvFsGetNumTr #1:handle error", 0, "cvFsGetNumTr #2:vtbl error"},
        {[](CVFS_HANDLE h) { return cvFsReqRd(h, 1, &g_a); }, 0, "cvFsReqRd #1:handle error", 0,
         "cvFsReqRd #2:vtbl error"},
        {[](CVFS_HANDLE h) { return cvFsSeek(h, 1, 0); }, 0, "cvFsSeek #1:handle error", 0, "cvFsSeek #2:vtbl error"},
        {[](CVFS_HANDLE h) { return cvFsOptFn1(h, 600, 0, 0); }, 0, "cvFsOptFn1 #1:handle error", 0,
         "cvFsOptFn1 #2:vtbl error"},
        {[](CVFS_HANDLE h) { cvFsSetSctLen(h, 512); return (int32_t)0; }, 0, "cvFsSetSctLen #3:handle error", 0,
         "cvFsSetSctLen #4:vtbl error"},
        {cvFsGetFileSizeByHndl, -1, "cvFsGetFileSizeByHndl #1:illegal file handle", 0x7FFFFFFF, ""},
        {cvFsIsFileOpened, 0, "cvFsIsFileOpened #1:illegal file handle", 1, ""},
        {cvFsReqClose, -1, "cvFsReqClose #1:illegal file handle", -1, ""},
        {cvFsCancelIo, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nullMsg);
        g_msgs.clear();
        EXPECT_EQ(c.call(nullptr), c.nullResult);
        EXPECT_EQ(g_msgs, c.nullMsg.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.nullMsg});
        g_msgs.clear();
        EXPECT_EQ(c.call(b), c.missingResult);
        EXPECT_EQ(g_msgs, c.missingMsg.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.missingMsg});
    }
}

TEST_F(CvfsTest, HandleCallsReachTheDeviceThatOpenedTheFile)
{
    addStandardDevices();
    CVFS_HANDLE h = cvFsOpen("lx:f", nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cvFsGetStat(h), CVFS_STAT_COMPLETE);
    EXPECT_EQ(cvFsTell(h), 7);
    // The table of this device has no size entry, so the 4321 comes through the option call.
    EXPECT_EQ(cvFsGetFileSizeByHndl(h), 4321);
    EXPECT_STREQ(cvFsGetDevName(h), "LX");
    cvFsClose(h);
    EXPECT_EQ(g_a.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(cvFsGetStat(h), CVFS_STAT_ERR);  // a closed handle is an error, not completion
    // The message is the one for a missing table, not for a bad handle: the closed entry can still
    // be examined but has lost its device.
    EXPECT_TRUE(g_msgs.size() == 1 && g_msgs[0] == "cvFsGetStat #2:vtbl error");
}

TEST_F(CvfsTest, CloseWithoutACloseEntryKeepsTheHandle)
{
    cvFsAddDev("KDEV", _ifKeeps, nullptr);
    CVFS_HANDLE h = cvFsOpen("kdev:f", nullptr, 0);
    ASSERT_NE(h, nullptr);
    cvFsClose(h);
    EXPECT_EQ(g_msgs, std::vector<std::string>{"cvFsClose #2:vtbl error"});
    // The device file was not closed, so the entry has to stay taken.
    EXPECT_NE(h->dev_handle, nullptr);
}

TEST_F(CvfsTest, ServerVisitsEveryDeviceAndTheLastFinishClosesOpenFiles)
{
    addStandardDevices();
    cvFsExecServer();
    EXPECT_EQ(g_a.calls, std::vector<std::string>{"server"});
    EXPECT_EQ(g_b.calls, std::vector<std::string>{"server"});
    ASSERT_NE(cvFsOpen("lx:1", nullptr, 0), nullptr);
    ASSERT_NE(cvFsOpen("mfs:2", nullptr, 0), nullptr);
    // The fixture already made one init, so this pair only goes from 1 to 2 and back; the files
    // stay open and the call list keeps its single server entry.
    cvFsInit();
    cvFsFinish();  // nested: nothing happens
    EXPECT_EQ(g_a.calls.size(), 1u);
    cvFsFinish();
    EXPECT_EQ(g_a.calls.back(), "close");
    EXPECT_EQ(g_b.calls.back(), "close");
    // The last finish empties the device table as well.
    EXPECT_EQ(cvFsIsExistDevice("LX"), 0);
    cvFsInit();  // for TearDown
}

TEST_F(CvfsTest, NameOperationsWithoutTheirEntryReportVtblErrors)
{
    addStandardDevices();
    // The device is found first and only then its entry missed, hence message #4. The failure
    // value here is 0 for a missing file, while deleting gives -1.
    EXPECT_EQ(cvFsIsExistFile("mfs:x"), 0);
    EXPECT_EQ(cvFsDeleteFile("mfs:x"), -1);
    EXPECT_EQ(cvFsMakeDir(nullptr), -1);
    EXPECT_EQ(cvFsOpen("mfs:", nullptr, 0), nullptr);
    EXPECT_EQ(g_msgs, (std::vector<std::string>{"cvFsIsExistFile #4:vtbl error", "cvFsDeleteFile #4:vtbl error",
                                                "cvFsMakeDir #1:illegal directory name",
                                                "cvFsOpen #1:illegal file name"}));
}

TEST_F(CvfsTest, VolumeOperationsCheckTheirArguments)
{
    addStandardDevices();
    int image = 0;
    EXPECT_EQ(cvFsSetCurVolume(nullptr, &image), -1);
    EXPECT_EQ(cvFsSetCurVolume("LX", nullptr), -1);
    EXPECT_EQ(cvFsAddVolumeEx("NONE", "v", &image, 0), -1);
    // A device without options counts as success, with no message.
    EXPECT_EQ(cvFsSetDefVol("MFS", "v"), 0);  // no option entry
    EXPECT_EQ(cvFsDelVolume("LX", "v"), -1);  // the device does not know the option
    // Three messages for five calls: the last two calls add none, even though one of them fails.
    EXPECT_EQ(g_msgs, (std::vector<std::string>{"cvFsSetCurVolume #1:illegal device name",
                                                "cvFsSetCurVolume #2:illegal image handle",
                                                "cvFsAddVolumeEx #3:device not found"}));
}

}  // namespace
