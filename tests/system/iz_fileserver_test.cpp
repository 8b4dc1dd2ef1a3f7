/*
 * Tests how a file server maps device names to host folders and builds host file names from a
 * device path and a file name. Assignments form a linked list on the server, and each holds an
 * upper-case name, a device type, a directory and an access type that together decide how a name
 * is joined. The fixture creates a current server for each test and finishes it afterwards; the
 * lifecycle tests manage the server themselves. Much of the behaviour is checked through the exact
 * text of the printed messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/system/iz_print_capture.h"

namespace {

std::string errorLine(const std::string& message) { return "00000000/" + message + "\n"; }

// A current server for the test, finished afterwards.
class FileServer : public testing::Test {
protected:
    void SetUp() override {
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        server_ = IzFileServerGetCurrent();
        ASSERT_NE(server_, nullptr);
    }
    // Finishing must succeed, so a test on this fixture may not leave the server finished.
    void TearDown() override {
        EXPECT_EQ(IzFileServerFinish(), 1);
        IzFileServerFinishLibrary();
    }

    // Host name of name on devicePath, "<fail>" when it does not resolve.
    std::string compose(const char* devicePath, const char* name, int* result = nullptr) {
        // Starts with a pointer that is neither null nor usable, so the null check below passes
        // only if SetFilename stores null itself when it fails.
        char* out = reinterpret_cast<char*>(1);
        const int r = server_->SetFilename(&out, devicePath, name);
        if (result) {
            *result = r;
        }
        // Only -1 is a failure; 0 is a valid result for a path that names no device.
        if (r == -1) {
            EXPECT_EQ(out, nullptr);
            return "<fail>";
        }
        std::string text = out;
        // The composed name is a heap block that the caller has to free, so the text is copied
        // first.
        IzHeapFree(out, 0);
        return text;
    }

    // Follows the list from its head, so the result also shows the order of the assignments.
    std::vector<std::string> assignNames() const {
        std::vector<std::string> names;
        for (const IzFileAssign* a = server_->GetAssignList(); a; a = a->next) {
            names.push_back(a->device);
        }
        return names;
    }

    // Catches the assignment messages in its own capture. Tests that compare output call it before
    // they create theirs.
    void assignGameDevices() {
        IzPrintCapture quiet;
        ASSERT_EQ(IzFileServerAssign("fsys+", IZFS_DEVICE_HOST, "../fs", IZFS_ACCESS_KDX), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, "../fs/test/", IZFS_ACCESS_KDX), 1);
        ASSERT_EQ(IzFileServerAssign("afs+", IZFS_DEVICE_HOST, "../fs/afs/", IZFS_ACCESS_KDX), 1);
        ASSERT_EQ(IzFileServerAssign("shader+", IZFS_DEVICE_HOST, "../fs/shader/", IZFS_ACCESS_KDX), 1);
        ASSERT_EQ(IzFileServerAssign("bgm+", IZFS_DEVICE_HOST, "../fs/bgm/", IZFS_ACCESS_KDX), 1);
    }

    IzFileServer* server_ = nullptr;
};

}  // namespace

TEST(FileServerLifecycle, ServiceCallsWithoutAServerFailWithTheirMessage) {
    IzFileServerInitLibrary();
    IzPrintCapture capture;
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(IzFileServerGetCurrent(), nullptr);
    EXPECT_EQ(IzFileServerExecute(), 0);
    EXPECT_EQ(IzFileServerFinish(), 0);
    EXPECT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, "x", 0), 0);
    EXPECT_EQ(IzFileServerUnassign("data+"), 0);
    EXPECT_EQ(IzFileServerDirectorySet("data+"), 0);
    EXPECT_EQ(IzFileServerDirectoryGet("data+"), 0);
    EXPECT_EQ(IzFileServerVolumeChange("data+"), 0);
    // Failure is -1 here and not 0 as in the calls above, because 0 stands for a name without a
    // device.
    EXPECT_EQ(IzFileServerCreateDirectName(&out, "data+", "x"), -1);
    EXPECT_EQ(out, nullptr);
    std::string expected;
    // Eight calls report the missing server, from Execute to CreateDirectName.
    // IzFileServerGetCurrent returns null without a message.
    for (int i = 0; i < 8; i++) {
        expected += errorLine("fileserver does not exist.");
    }
    EXPECT_EQ(capture.text(), expected);
}

TEST(FileServerLifecycle, SecondInitIsRefusedAndFinishForgetsTheServer) {
    IzFileServerInitLibrary();
    IzPrintCapture capture;
    ASSERT_EQ(IzFileServerInit(), 1);
    IzFileServer* first = IzFileServerGetCurrent();
    EXPECT_EQ(first->GetTypeTag(), IZ_TYPE_TAG_FLSV);
    EXPECT_EQ(first->GetStatusFlags(), 0u);
    // The refused call must leave the first server in place, which the pointer comparison below
    // confirms.
    EXPECT_EQ(IzFileServerInit(), 0);
    EXPECT_EQ(capture.text(), errorLine("fileserver already exists."));
    EXPECT_EQ(IzFileServerGetCurrent(), first);
    EXPECT_EQ(IzFileServerExecute(), 1);
    EXPECT_EQ(IzFileServerFinish(), 1);
    EXPECT_EQ(IzFileServerGetCurrent(), nullptr);
}

TEST_F(FileServer, GameDevicesResolveToTheirHostFolders) {
    assignGameDevices();
    EXPECT_EQ(assignNames(), (std::vector<std::string>{"FSYS", "DATA", "AFS", "SHADER", "BGM"}));
    // For "fsys+movie\\sub" and "a.sfd", the part before the plus selects "../fs", the rest
    // becomes "movie/sub", and the pieces are joined with single slashes. Separators around the
    // folder part are absorbed, so "/x/" and "\\x" both give "../fs/x/y". An empty name leaves the
    // folder with its closing slash.
    struct Case {
        const char* devicePath;
        const char* name;
        const char* host;
    } cases[] = {
        {"data+", "x.bnk", "../fs/test/x.bnk"},
        {"DATA+", "x.bnk", "../fs/test/x.bnk"},
        {"Data+", "", "../fs/test/"},
        {"fsys+movie\\sub", "a.sfd", "../fs/movie/sub/a.sfd"},
        {"fsys+/x/", "y", "../fs/x/y"},
        {"fsys+\\x", "y", "../fs/x/y"},
        {"afs+", "bgm.afs", "../fs/afs/bgm.afs"},
        {"shader+", "nnstdshader.vert", "../fs/shader/nnstdshader.vert"},
        {"bgm+", "bgm.afs", "../fs/bgm/bgm.afs"},
        {"data+", "sub\\y.bnk", "../fs/test/sub/y.bnk"},
    };
    for (const Case& c : cases) {
        int result = 0;
        EXPECT_EQ(compose(c.devicePath, c.name, &result), c.host) << c.devicePath << " " << c.name;
        // On success the result is the device type of the assignment that was used.
        EXPECT_EQ(result, IZFS_DEVICE_HOST) << c.devicePath;
    }
    char* out = nullptr;
    // The free function works on the current server and must build names the same way; its result
    // also has to be freed by the caller.
    EXPECT_EQ(IzFileServerCreateDirectName(&out, "bgm+", "st1.sfd"), IZFS_DEVICE_HOST);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "../fs/bgm/st1.sfd");
    IzHeapFree(out, 0);
}

TEST_F(FileServer, PathsWithoutADeviceBecomeRootedFolders) {
    IzPrintCapture capture;
    // Backslashes are converted in the folder part but not in the file name: "a" with "d\\x.txt"
    // keeps its backslash, whereas names on an assigned host device are converted. Sixteen
    // characters without a plus sign are still accepted.
    struct Case {
        const char* devicePath;
        const char* name;
        const char* host;
    } cases[] = {
        {"abc", "x.txt", "/abc/x.txt"},
        {"/abc/", "x.txt", "/abc/x.txt"},
        {"\\a\\b", "x.txt", "/a/b/x.txt"},
        {"", "x.txt", "/x.txt"},
        {"a", "d\\x.txt", "/a/d\\x.txt"},
        {"0123456789abcdef", "n", "/0123456789abcdef/n"},
    };
    for (const Case& c : cases) {
        int result = -2;
        EXPECT_EQ(compose(c.devicePath, c.name, &result), c.host) << c.devicePath;
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(FileServer, OverlongDevicePartsFailSilentlyAndUnknownDevicesWithAMessage) {
    assignGameDevices();
    IzPrintCapture capture;
    // Seventeen characters before the plus sign or the end of the text are too many, and no
    // message is printed. A name that fits but is not assigned does report.
    EXPECT_EQ(compose("0123456789abcdefg", "n"), "<fail>");
    EXPECT_EQ(compose("0123456789ABCDEFG+", "n"), "<fail>");
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(compose("sound+", "n"), "<fail>");
    EXPECT_EQ(capture.text(), errorLine("Assign is not found."));
}

TEST_F(FileServer, DeviceNamesAreUpperCasedWithOneTrailingPlusDropped) {
    // Only the last plus is dropped, so "ab++" becomes "AB+" and "a+b+" becomes "A+B". A name
    // without a plus is just converted to upper case.
    struct Case {
        const char* device;
        const char* letter;
    } cases[] = {
        {"data+", "DATA"}, {"Data+", "DATA"}, {"data", "DATA"},   {"a+b+", "A+B"},
        {"+", ""},         {"a1_z+", "A1_Z"}, {"ab++", "AB+"},    {"0123456789abcdef+", "0123456789ABCDEF"},
    };
    for (const Case& c : cases) {
        // Holds the longest name, 16 characters, and its terminator.
        char out[17];
        server_->MakeAssignLetter(out, c.device);
        EXPECT_STREQ(out, c.letter) << c.device;
    }
}

TEST_F(FileServer, AssignRefusalsLeaveTheServerUnchanged) {
    // The length limit of 16 includes the plus sign here, so 16 letters and a plus are refused
    // although MakeAssignLetter can convert them. The plus must end the name, which rules out
    // "data", "da+ta" and the empty text.
    struct Case {
        const char* device;
        int deviceType;
        const char* message;
    } cases[] = {
        {"0123456789abcdef+", IZFS_DEVICE_HOST, "assign letter is too long."},
        {"data", IZFS_DEVICE_HOST, "Illegal letter delimitation."},
        {"", IZFS_DEVICE_HOST, "Illegal letter delimitation."},
        {"da+ta", IZFS_DEVICE_HOST, "Illegal letter delimitation."},
        {"data+", 0, "illegal device type."},
        {"data+", 2, "illegal device type."},
        {"data+", 3, "illegal device type."},
        {"data+", 4, "illegal device type."},
        {"data+", 6, "illegal device type."},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the comparison sees the message of one call only.
        IzPrintCapture capture;
        EXPECT_EQ(server_->Assign(c.device, c.deviceType, "dir", 7), 0) << c.device;
        EXPECT_EQ(capture.text(), errorLine(c.message)) << c.device;
        EXPECT_EQ(server_->GetAssignList(), nullptr);
    }
}

TEST_F(FileServer, SixteenCharacterDevicesAndTheEmptyDeviceCanBeAssigned) {
    IzPrintCapture capture;
    // Fifteen characters and the plus make exactly 16, the longest name Assign takes.
    EXPECT_EQ(server_->Assign("0123456789abcde+", IZFS_DEVICE_HOST, "long", 0), 1);
    // A lone plus gives a device with an empty name, which is why the message below has two spaces
    // in a row.
    EXPECT_EQ(server_->Assign("+", IZFS_DEVICE_HOST, "root/", 0), 1);
    EXPECT_EQ(capture.text(), errorLine("assigned: 0123456789ABCDE as IZFS_DEVICE_HOST.") +
                                  errorLine("assigned:  as IZFS_DEVICE_HOST."));
    EXPECT_EQ(compose("0123456789abcde+", "f"), "long/f");
    EXPECT_EQ(compose("+a", "f"), "root/a/f");
    EXPECT_EQ(server_->GetAccessType("+"), 0);
}

TEST_F(FileServer, ReassigningKeepsThePlaceAndReplacesTheDirectory) {
    assignGameDevices();
    IzPrintCapture capture;
    // The new entry takes over the old one's position, so DATA stays second in the list while
    // directory and access type change.
    EXPECT_EQ(server_->Assign("Data+", IZFS_DEVICE_HOST, "/other\\dir\\", 3), 1);
    EXPECT_EQ(capture.text(),
              errorLine("assign already exists, replacing.") + errorLine("assigned: DATA as IZFS_DEVICE_HOST."));
    EXPECT_EQ(assignNames(), (std::vector<std::string>{"FSYS", "DATA", "AFS", "SHADER", "BGM"}));
    EXPECT_EQ(server_->GetAccessType("data+"), 3);
    EXPECT_EQ(compose("data+", "x.bnk"), "/other/dir/x.bnk");
}

TEST_F(FileServer, StoredDirectoriesUseSlashesWithoutATrailingOne) {
    // Backslashes become slashes and one trailing separator is cut: "a//" keeps "a/", and "/"
    // becomes empty. A memory device with access type 1 discards its directory, while with access
    // type 2 it stores it.
    struct Case {
        int deviceType;
        const char* hostPath;
        int accessType;
        const char* stored;
    } cases[] = {
        {IZFS_DEVICE_HOST, "../fs/test/", 1, "../fs/test"},
        {IZFS_DEVICE_HOST, "/", 1, ""},
        {IZFS_DEVICE_HOST, "a\\b\\", 0, "a/b"},
        {IZFS_DEVICE_HOST, "a//", 0, "a/"},
        {IZFS_DEVICE_MEMORY, "ignored/", 1, ""},
        {IZFS_DEVICE_MEMORY, "kept/", 2, "kept"},
    };
    IzPrintCapture quiet;
    for (const Case& c : cases) {
        // The same device is assigned every round, so each case replaces the one before and the
        // list never holds more than one entry.
        ASSERT_EQ(server_->Assign("dev+", c.deviceType, c.hostPath, c.accessType), 1);
        ASSERT_NE(server_->GetAssignList(), nullptr);
        EXPECT_STREQ(server_->GetAssignList()->hostPath, c.stored) << c.hostPath;
        EXPECT_EQ(server_->GetAssignList()->next, nullptr);
    }
}

TEST_F(FileServer, SeparatorsDependOnAccessTypeDirectoryAndDeviceType) {
    IzPrintCapture quiet;
    // With no folder stored, access through IZFS_ACCESS_KDX gives names without a leading slash,
    // such as "a/b/n", while access type 0 gives "/a/n". With IZFS_ACCESS_ROFS neither the
    // directory "r" nor the folder part "ignored" appears in the name.
    struct Case {
        int deviceType;
        const char* hostPath;
        int accessType;
        const char* devicePath;
        const char* name;
        const char* host;
        int result;
    } cases[] = {
        // Through the streaming file system with no folder: relative names.
        {IZFS_DEVICE_HOST, "/", IZFS_ACCESS_KDX, "d+/a\\b", "n", "a/b/n", 1},
        {IZFS_DEVICE_HOST, "/", IZFS_ACCESS_KDX, "d+", "n", "n", 1},
        {IZFS_DEVICE_MEMORY, "", IZFS_ACCESS_KDX, "d+\\x", "n", "x/n", 5},
        // Standard files keep the separator even with no folder.
        {IZFS_DEVICE_HOST, "/", 0, "d+a", "n", "/a/n", 1},
        {IZFS_DEVICE_HOST, "", 0, "d+", "n", "/n", 1},
        {IZFS_DEVICE_MEMORY, "", 0, "d+a/", "n\\m", "/a/n/m", 5},
        // The read-only file system: device, ":", name.
        {IZFS_DEVICE_HOST, "r", IZFS_ACCESS_ROFS, "d+ignored", "p\\q", "D:p/q", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(server_->Assign("d+", c.deviceType, c.hostPath, c.accessType), 1);
        int result = 0;
        EXPECT_EQ(compose(c.devicePath, c.name, &result), c.host) << c.devicePath << " " << c.accessType;
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(FileServer, LongMemoryDeviceNamesAreNotCut) {
    IzPrintCapture quiet;
    ASSERT_EQ(server_->Assign("mem+", IZFS_DEVICE_MEMORY, "", IZFS_ACCESS_KDX), 1);
    const std::string name = "a-name-that-is-well-beyond-thirty-one-characters.bin";
    // All 52 characters must come back, and no slash is put in front because the device has no
    // folder.
    EXPECT_EQ(compose("mem+", name.c_str()), name);
    EXPECT_EQ(compose("mem+", "short"), "short");
}

TEST_F(FileServer, UnassignRemovesOnlyTheNamedDevice) {
    assignGameDevices();
    IzPrintCapture capture;
    EXPECT_EQ(IzFileServerUnassign("AFS+"), 1);
    // The message shows the stored directory, without the trailing slash that was passed in.
    EXPECT_EQ(capture.text(), errorLine("unassigned: AFS as ../fs/afs."));
    EXPECT_EQ(assignNames(), (std::vector<std::string>{"FSYS", "DATA", "SHADER", "BGM"}));
    EXPECT_EQ(compose("afs+", "x"), "<fail>");
    EXPECT_EQ(compose("bgm+", "x"), "../fs/bgm/x");

    capture.clear();
    EXPECT_EQ(server_->Unassign("afs+"), 0);
    EXPECT_EQ(server_->Unassign("0123456789abcdefg"), 0);
    EXPECT_EQ(capture.text(), errorLine("assign is not found.") + errorLine("assign letter is too long."));
    // The plus is optional when unassigning. After AFS was taken from the middle, this removes the
    // head of the list and the next call its tail.
    EXPECT_EQ(server_->Unassign("fsys"), 1);
    EXPECT_EQ(server_->Unassign("bgm+"), 1);
    EXPECT_EQ(assignNames(), (std::vector<std::string>{"DATA", "SHADER"}));
}

TEST_F(FileServer, AccessTypeLookUp) {
    assignGameDevices();
    IzPrintCapture capture;
    EXPECT_EQ(server_->GetAccessType("data+"), IZFS_ACCESS_KDX);
    EXPECT_EQ(server_->GetAccessType("SHADER"), IZFS_ACCESS_KDX);
    // An unknown device gives 0 without a message, the same value as a device assigned with access
    // type 0, so 0 does not prove that the device exists. A name that is too long also gives 0 but
    // reports it.
    EXPECT_EQ(server_->GetAccessType("none+"), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(server_->GetAccessType("0123456789abcdefg"), 0);
    EXPECT_EQ(capture.text(), errorLine("assign letter is too long."));
}

TEST_F(FileServer, ReadOnlyFileSystemOperationsOnlyReport) {
    IzPrintCapture capture;
    ASSERT_EQ(server_->Assign("rom+", IZFS_DEVICE_HOST, "r", IZFS_ACCESS_ROFS), 1);
    ASSERT_EQ(server_->Assign("host+", IZFS_DEVICE_HOST, "h", 0), 1);
    EXPECT_EQ(capture.text(), errorLine("IzFileServer::Assign(): ROFS is not support yet...") +
                                  errorLine("assigned: ROM as IZFS_DEVICE_HOST.") +
                                  errorLine("assigned: HOST as IZFS_DEVICE_HOST."));
    // The three free functions share one signature, so a single table can run them all through a
    // function pointer.
    struct Case {
        int (*call)(const char*);
        const char* device;
        int result;
        const char* message;
    } cases[] = {
        {IzFileServerDirectorySet, "rom+", 1, "IzFileServer::DirectorySet(): ROFS is not support yet..."},
        {IzFileServerDirectorySet, "host+", 0, "not rofs letter."},
        {IzFileServerDirectorySet, "none+", 0, "assign is not found."},
        {IzFileServerDirectoryGet, "rom+", 1, "IzFileServer::DirectoryGet(): ROFS is not support yet..."},
        {IzFileServerDirectoryGet, "host+", 0, "not rofs letter.."},
        {IzFileServerDirectoryGet, "0123456789abcdefg", 0, "assign letter is too long."},
        {IzFileServerVolumeChange, "rom+", 1, "IzFileServer::VolumeChange(): ROFS is not support yet..."},
        {IzFileServerVolumeChange, "none+", 0, "assign is not found."},
    };
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_EQ(c.call(c.device), c.result) << c.message;
        EXPECT_EQ(capture.text(), errorLine(c.message));
    }
    capture.clear();
    // On a device with another access type VolumeChange succeeds and prints nothing, whereas the
    // two directory calls return 0 with a message.
    EXPECT_EQ(IzFileServerVolumeChange("host+"), 1);
    EXPECT_EQ(capture.text(), "");

    EXPECT_EQ(server_->Assign("rom+", IZFS_DEVICE_HOST, "r", IZFS_ACCESS_ROFS), 1);
    // Replacing this assignment prints the ROFS line twice, against once when the device was first
    // assigned.
    EXPECT_EQ(capture.text(), errorLine("assign already exists, replacing.") +
                                  errorLine("IzFileServer::Assign(): ROFS is not support yet...") +
                                  errorLine("IzFileServer::Assign(): ROFS is not support yet...") +
                                  errorLine("assigned: ROM as IZFS_DEVICE_HOST."));
    capture.clear();
    EXPECT_EQ(server_->Unassign("rom+"), 1);
    EXPECT_EQ(capture.text(), errorLine("unassigned: ROM as r.") +
                                  errorLine("IzFileServer::Unassign(): ROFS is not support yet..."));
}

TEST(FileServerLifecycle, FinishFreesAssignmentsAndReportsReadOnlyOnes) {
    IzFileServerInitLibrary();
    IzPrintCapture capture;
    ASSERT_EQ(IzFileServerInit(), 1);
    ASSERT_EQ(IzFileServerAssign("mem+", IZFS_DEVICE_MEMORY, "", IZFS_ACCESS_ROFS), 1);
    ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, "d", 0), 1);
    EXPECT_NE(capture.text().find(errorLine("assigned: MEM as IZFS_DEVICE_MEMORY.")), std::string::npos);
    // Drops the messages of the assignments so that only the output of the finish is compared.
    capture.clear();
    EXPECT_EQ(IzFileServerFinish(), 1);
    // Two devices are still assigned at this point, but only the one with IZFS_ACCESS_ROFS prints
    // a line; the other goes without a message.
    EXPECT_EQ(capture.text(), errorLine("IzFileServer::~IzFileServer(): ROFS is not support yet..."));
}
