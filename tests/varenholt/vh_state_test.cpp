// State files that are there but cannot be read: the stand-in that keeps
// one (the EEPROM behind the I2C adapter, the baseboard's backup memory and
// its configuration sector) does not open, an error names the file and the
// reason, and the file is left exactly as it was, by the opening and by a
// later write through the stand-in's test access. Only a file that is not
// there gives a new board. The game's start-up checks every state file
// before any device opens: such a file ends the run there, and nothing in
// the state folder is written. A start that passes the check removes the
// temporary files that killed writes left, and nothing else. A write is
// done only once the rename is on the disk; one run at a time holds the
// state folder, through a lock on its lock file (never on the folder, which
// an NFS client locks for its own machine alone), and a run goes on with a
// warning where nothing can be locked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/common/folder_lock.h"
#include "tests/common/folder_snapshot.h"
#include "tests/common/test_env.h"
#include "varenholt/i2c/vh_i2c.h"
#include "varenholt/i2c/vh_i2c_sim.h"
#include "varenholt/lbb/lbb.h"
#include "varenholt/lbb/lbb_sim.h"
#include "varenholt/state/vh_state.h"

namespace {

// A stand-in and its state file.
struct StateDevice {
    const char* name;
    const char* file;
    size_t size;
    int (*open)();           // the device opened as the game opens it: its descriptor, or -1
    void (*close)(int fd);
    // The stand-in's test access to the file's bytes while the device is
    // closed (a write where it has one): 1 when done.
    int (*access)();
};

const StateDevice kStateDevices[] = {
    {"eeprom", VH_I2C_SIM_STATE_FILE, VH_I2C_SIM_EEPROM_SIZE, [] { return vhI2cOpen(VH_I2C_ADAPTER_PATH, O_RDWR); },
     [](int fd) { vhI2cClose(fd); },
     [] {
         const uint8_t byte = 0x5A;
         return vhI2cSimPoke(0x100, &byte, 1);
     }},
    {"backup-memory", VH_STATE_FILE_LBB_SRAM, LBB_SIM_DEFAULT_SRAM_SIZE,
     [] { return lbbOpen(LBB_DEVICE_PATH, O_RDWR); },
     [](int fd) { lbbClose(fd); },
     [] {
         const uint8_t byte = 0x5A;
         return lbbSimSramPoke(0x100, &byte, 1);
     }},
    {"config-sector", VH_STATE_FILE_LBB_SECTOR, LBB_SIM_SECTOR_SIZE,
     [] { return lbbOpen(LBB_DEVICE_PATH, O_RDWR); },
     [](int fd) { lbbClose(fd); },
     [] {
         uint8_t sector[16];
         return lbbSimGetConfigSector(sector, sizeof sector);
     }},
};

void PrintTo(const StateDevice& device, std::ostream* out) { *out << device.name; }

// How the file cannot be read.
enum class Unreadable { FolderInItsPlace, OpenRefused, ReadFails };

// The file that cannot be read, and how; every other file reads as it is.
std::string s_refused;
Unreadable s_how;
int s_refusedFd = -1;

int refusingOpen(const char* path, int flags)
{
    if (s_refused == path && s_how == Unreadable::OpenRefused) {
        errno = EACCES;
        return -1;
    }
    const int fd = open(path, flags);
    if (s_refused == path)
        s_refusedFd = fd;
    else if (fd == s_refusedFd)
        s_refusedFd = -1;  // the number names another file now
    return fd;
}

ssize_t failingRead(int fd, void* data, size_t size)
{
    if (fd == s_refusedFd && s_how == Unreadable::ReadFails) {
        errno = EIO;
        return -1;
    }
    return read(fd, data, size);
}

// A state file's bytes: a pattern of its device's size.
std::vector<uint8_t> StateImage(const StateDevice& device)
{
    std::vector<uint8_t> bytes(device.size);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)(i * 7 + 3);
    return bytes;
}

class UnreadableStateFileTest : public ::testing::TestWithParam<std::tuple<StateDevice, Unreadable>> {
protected:
    void SetUp() override
    {
        setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
        vhI2cSimReset();
        lbbSimReset();
    }
    void TearDown() override
    {
        restoreCalls();
        s_refused.clear();
        s_refusedFd = -1;
        vhI2cSimReset();
        lbbSimReset();
        unsetenv("VARENHOLT_STATE_DIR");
    }
    const StateDevice& device() const { return std::get<0>(GetParam()); }
    Unreadable how() const { return std::get<1>(GetParam()); }
    // Makes the device's state file unreadable as the case says (a file of
    // its image, unless a folder takes its place); its full path.
    std::string makeUnreadable()
    {
        const std::string path = dir.path() + "/" + device().file;
        if (how() == Unreadable::FolderInItsPlace) {
            EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
            return path;
        }
        const std::vector<uint8_t> bytes = StateImage(device());
        dir.write(device().file, bytes.data(), bytes.size());
        s_refused = path;
        s_how = how();
        vhStateOpenCall = refusingOpen;
        vhStateReadCall = failingRead;
        return path;
    }
    std::string reason() const
    {
        return strerror(how() == Unreadable::FolderInItsPlace ? EISDIR
                        : how() == Unreadable::OpenRefused   ? EACCES
                                                             : EIO);
    }
    void restoreCalls()
    {
        vhStateOpenCall = savedOpen;
        vhStateReadCall = savedRead;
    }
    testenv::TempDir dir;
    int (*const savedOpen)(const char*, int) = vhStateOpenCall;
    ssize_t (*const savedRead)(int, void*, size_t) = vhStateReadCall;
};

TEST_P(UnreadableStateFileTest, TheDeviceDoesNotOpenAnErrorNamesTheFileAndTheFileIsKept)
{
    const std::string path = makeUnreadable();

    testing::internal::CaptureStderr();
    errno = 0;
    const int fd = device().open();
    const int openError = errno;
    const int accessed = device().access();
    const std::string err = testing::internal::GetCapturedStderr();
    if (fd >= 0)
        device().close(fd);
    EXPECT_EQ(fd, -1) << "the device opened as a new board";
    EXPECT_EQ(openError, EIO);
    EXPECT_EQ(accessed, 0);
    EXPECT_NE(err.find("state: cannot read the state file " + path + ": " + reason()), std::string::npos) << err;

    restoreCalls();
    if (how() == Unreadable::FolderInItsPlace) {
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
    } else {
        std::vector<uint8_t> after(device().size + 1);
        EXPECT_EQ(vhStateRead(device().file, after.data(), after.size()), (long)device().size);
        after.resize(device().size);
        EXPECT_TRUE(after == StateImage(device())) << "the file changed";
        // Readable again, the file opens the device with what it holds.
        const int again = device().open();
        EXPECT_GE(again, 0);
        if (again >= 0)
            device().close(again);
    }
}

// The game's start-up check finds the same file before any device opens: it
// fails, its error names that file alone, and the state folder is left as
// it was, the other state files and the boot program's marker beside it
// included.
TEST_P(UnreadableStateFileTest, TheStartUpCheckFailsNamingTheFileAndLeavesTheFolderAsItWas)
{
    for (const StateDevice& other : kStateDevices) {
        if (strcmp(other.file, device().file) != 0) {
            const std::vector<uint8_t> bytes = StateImage(other);
            dir.write(other.file, bytes.data(), bytes.size());
        }
    }
    std::filesystem::create_directories(dir.file("sysroot/tmp/tarqboot"));
    dir.write("sysroot/tmp/tarqboot/test", "");
    const std::string path = makeUnreadable();
    const auto before = testenv::FolderSnapshot(dir.path());

    testing::internal::CaptureStderr();
    const int readable = vhStateCheckReadable();
    const std::string err = testing::internal::GetCapturedStderr();
    restoreCalls();
    EXPECT_EQ(readable, 0);
    EXPECT_EQ(err, "state: cannot read the state file " + path + ": " + reason() +
                       "; the game does not start, and the file is left as it is\n");
    EXPECT_EQ(testenv::FolderSnapshot(dir.path()), before);
}

std::string UnreadableCaseName(const testing::TestParamInfo<std::tuple<StateDevice, Unreadable>>& info)
{
    static const char* const kHow[] = {"FolderInItsPlace", "OpenRefused", "ReadFails"};
    std::string name = std::string(std::get<0>(info.param).name) + "_" + kHow[int(std::get<1>(info.param))];
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Devices, UnreadableStateFileTest,
                         ::testing::Combine(::testing::ValuesIn(kStateDevices),
                                            ::testing::Values(Unreadable::FolderInItsPlace, Unreadable::OpenRefused,
                                                              Unreadable::ReadFails)),
                         UnreadableCaseName);

// Only a file that is not there makes a new board: the device opens, and
// no error is written.
TEST(AbsentStateFileTest, EachDeviceOpensAsANewBoardWithoutAnError)
{
    testenv::TempDir dir;
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    for (const StateDevice& device : kStateDevices) {
        SCOPED_TRACE(device.name);
        vhI2cSimReset();
        lbbSimReset();
        testing::internal::CaptureStderr();
        const int fd = device.open();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            device.close(fd);
        EXPECT_EQ(err.find("cannot read"), std::string::npos) << err;
    }
    vhI2cSimReset();
    lbbSimReset();
    unsetenv("VARENHOLT_STATE_DIR");
}

// Absent or readable to its end, every state file passes the start-up's
// check, which prints nothing and writes nothing: not even the state folder
// when it is not there.
TEST(StartUpCheckTest, PassesWhenEveryStateFileIsAbsentOrReadableAndWritesNothing)
{
    const struct {
        const char* name;
        bool folder;  // the state folder is there
        bool files;   // with every state file in it, the first one empty
    } cases[] = {
        {"no state folder", false, false},
        {"an empty state folder", true, false},
        {"every state file", true, true},
    };
    testenv::TempDir dir;
    const std::string state = dir.file("state");
    setenv("VARENHOLT_STATE_DIR", state.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state);
        if (c.folder)
            std::filesystem::create_directories(state);
        for (const StateDevice& device : kStateDevices) {
            if (!c.files)
                break;
            const std::vector<uint8_t> bytes =
                &device == &kStateDevices[0] ? std::vector<uint8_t>() : StateImage(device);
            dir.write(std::string("state/") + device.file, bytes.data(), bytes.size());
        }
        const auto before = testenv::FolderSnapshot(dir.path());
        testing::internal::CaptureStderr();
        EXPECT_EQ(vhStateCheckReadable(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testenv::FolderSnapshot(dir.path()), before);
    }
    unsetenv("VARENHOLT_STATE_DIR");
}


// The temporary files of cut atomic writes go at the next start, and only
// they: a state file's name, ".tmp-" and six letters or digits, a regular
// file or a link (the link itself, never what it points at). Near-miss
// names, a folder named like a temporary file, the state files and the
// folders beside them stay as they were; a state folder that is not there
// is no error and is not made.
TEST(StateTemporariesTest, RemovesOnlyTheTemporaryFilesOfTheStateFiles)
{
    enum Kind { File, Folder, Link };
    const struct {
        const char* name;
        Kind kind;
        bool goes;
    } entries[] = {
        {"i2c0-eeprom.bin.tmp-a1B2c3", File, true},
        {"lbb-sram.bin.tmp-XyZ789", File, true},
        {"lbb-config-sector.bin.tmp-000000", File, true},
        {"lbb-sram.bin.tmp-Q9w8E7", Link, true},  // to ../outside/target, which stays
        {VH_STATE_FILE_EEPROM, File, false},
        {VH_STATE_FILE_LBB_SRAM, File, false},
        {"lbb-sram.bin.tmp-", File, false},
        {"lbb-sram.bin.tmp-abcde", File, false},
        {"lbb-sram.bin.tmp-abcdefg", File, false},
        {"lbb-sram.bin.tmp-abc-ef", File, false},
        {"lbb-sram.bin.tmp_abcdef", File, false},
        {"lbb-sram.bin.TMP-abcdef", File, false},
        {"xlbb-sram.bin.tmp-abcdef", File, false},
        {"lbb-sram.tmp-abcdef", File, false},
        {"other.bin.tmp-abcdef", File, false},
        {VH_STATE_LOCK_FILE, File, false},
        {"i2c0-eeprom.bin.tmp-F0lder", Folder, false},
        {"sysroot", Folder, false},
    };
    testenv::TempDir root;
    const std::string state = root.file("state");
    setenv("VARENHOLT_STATE_DIR", state.c_str(), 1);
    root.write("outside/target", "the link's target");
    for (const auto& e : entries) {
        const std::string path = state + "/" + e.name;
        if (e.kind == Folder) {
            root.write(std::string("state/") + e.name + "/lbb-sram.bin.tmp-abcdef", "inside a folder");
        } else if (e.kind == Link) {
            std::filesystem::create_directories(state);
            ASSERT_EQ(symlink("../outside/target", path.c_str()), 0) << path;
        } else {
            root.write(std::string("state/") + e.name, std::string("bytes of ") + e.name);
        }
    }
    const auto before = testenv::FolderSnapshot(root.path());

    // Only a state file's exact name is read: the sector's temporary file
    // does not stand in for the absent sector, nor the backup memory's for
    // its own file.
    char bytes[64] = {};
    EXPECT_EQ(vhStateRead(VH_STATE_FILE_LBB_SECTOR, bytes, sizeof bytes), VH_STATE_ABSENT);
    const std::string sram = std::string("bytes of ") + VH_STATE_FILE_LBB_SRAM;
    EXPECT_EQ(vhStateRead(VH_STATE_FILE_LBB_SRAM, bytes, sizeof bytes), (long)sram.size());
    EXPECT_EQ(std::string(bytes, sram.size()), sram);

    testing::internal::CaptureStderr();
    vhStateRemoveTemporaries();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    auto expected = before;
    expected.erase("state");  // its entries' removal changes its times
    for (const auto& e : entries) {
        if (e.goes) {
            EXPECT_EQ(expected.erase(std::string("state/") + e.name), 1u) << e.name;
        }
    }
    auto after = testenv::FolderSnapshot(root.path());
    after.erase("state");
    EXPECT_EQ(after, expected);

    const std::string missing = root.file("missing");
    setenv("VARENHOLT_STATE_DIR", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    vhStateRemoveTemporaries();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(missing));
    unsetenv("VARENHOLT_STATE_DIR");
}

// A removal that fails is named with its reason on a line of its own, and
// the other temporary files still go.
TEST(StateTemporariesTest, AFailedRemovalIsNamedAndTheOthersStillGo)
{
    testenv::TempDir dir;
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    static std::string s_held;
    s_held = dir.write("lbb-sram.bin.tmp-h0ld3n", "held");
    const std::string other = dir.write("i2c0-eeprom.bin.tmp-g0ne00", "goes");
    int (*const savedUnlink)(const char*) = vhStateUnlinkCall;
    vhStateUnlinkCall = [](const char* path) {
        if (s_held == path) {
            errno = EBUSY;
            return -1;
        }
        return unlink(path);
    };
    testing::internal::CaptureStderr();
    vhStateRemoveTemporaries();
    const std::string err = testing::internal::GetCapturedStderr();
    vhStateUnlinkCall = savedUnlink;
    unsetenv("VARENHOLT_STATE_DIR");
    EXPECT_EQ(err, "state: cannot remove the temporary file " + s_held + ": " + strerror(EBUSY) + "; it stays\n");
    EXPECT_TRUE(std::filesystem::exists(s_held));
    EXPECT_FALSE(std::filesystem::exists(other));
}

// The entries of folder whose names carry a temporary file's mark.
std::vector<std::string> TemporaryNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// The writer killed at a random moment of its writes, over and over on one
// state folder, as a cabinet switched off every night: after each kill the
// next start's steps (the check, then the removal) leave no temporary file,
// and every state file there is whole: its full size, one written image
// throughout. The seed in the trace replays a run's choice of kill points.
TEST(StateTemporariesTest, AWriterKilledAtRandomLeavesNoTemporaryFileAfterTheNextStartAndEveryStateFileWhole)
{
    const unsigned kSeed = 20261216;
    const int kKills = 20;      // at least this many kills
    const int kMostKills = 60;  // more until one left a temporary file behind
    const int kMostNotes = 6;   // a kill comes after 1 to this many finished writes
    const struct {
        const char* file;
        size_t size;
    } files[] = {
        {VH_STATE_FILE_EEPROM, VH_I2C_SIM_EEPROM_SIZE},
        {VH_STATE_FILE_LBB_SRAM, LBB_SIM_DEFAULT_SRAM_SIZE},
        {VH_STATE_FILE_LBB_SECTOR, LBB_SIM_SECTOR_SIZE},
    };
    testenv::TempDir dir;
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    std::mt19937 random(kSeed);
    int kills = 0;
    int leftBehind = 0;  // kills that left a temporary file
    for (; kills < kKills || (leftBehind == 0 && kills < kMostKills); kills++) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", kill " + std::to_string(kills));
        const int notes = 1 + int(random() % kMostNotes);
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The files in turn, each image one byte value (never 0), a note
            // after each write. The next image is made before the note, so
            // that the kill that follows a note finds the next write begun.
            close(pipefd[0]);
            std::vector<uint8_t> image(files[0].size, 1);
            for (unsigned n = 1;; n++) {
                const auto& f = files[(n - 1) % 3];
                if (vhStateWriteAtomic(f.file, image.data(), image.size()) != 1)
                    _exit(2);
                image.assign(files[n % 3].size, uint8_t(1 + n / 3 % 255));
                const char note = 'w';
                if (write(pipefd[1], &note, 1) != 1)
                    _exit(3);
            }
        }
        close(pipefd[1]);
        int seen = 0;
        char note;
        while (seen < notes && read(pipefd[0], &note, 1) == 1)
            seen++;
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(pipefd[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;
        if (!TemporaryNames(dir.path()).empty())
            leftBehind++;

        testing::internal::CaptureStderr();
        EXPECT_EQ(vhStateCheckReadable(), 1);
        vhStateRemoveTemporaries();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(TemporaryNames(dir.path()), std::vector<std::string>{});
        for (const auto& f : files) {
            std::string bytes;
            if (!testenv::readFile(dir.file(f.file), &bytes))
                continue;  // not written yet
            EXPECT_EQ(bytes.size(), f.size) << f.file;
            EXPECT_NE(bytes[0], 0) << f.file;
            EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << f.file << " holds two images";
        }
        if (HasFailure())
            break;
    }
    unsetenv("VARENHOLT_STATE_DIR");
    EXPECT_GT(leftBehind, 0) << "no kill landed inside a write";
    std::printf("seed %u: %d kills, %d left a temporary file\n", kSeed, kills, leftBehind);
}

// A write flushes the temporary file while the state file is still the old
// one, renames it, then flushes the state folder with the new file in place,
// so that the rename outlives a power cut; only then is the write done (the
// hook's last stage). A state folder the write makes is first flushed into
// its parent. A flush that fails is a write not done: the file's keeps the
// old file, the folder's leaves the new one in its place, the parent's
// leaves no folder. None leaves a temporary file.
TEST(StateWriteTest, FlushesTheFileRenamesThenFlushesTheFolderAndAFailedFlushIsNoWriteDone)
{
    enum Fail { None, FileFlush, FolderFlush, ParentFlush };
    const struct {
        const char* name;
        bool folder;  // the state folder is there, holding the old file
        Fail fail;
        int result;
        const char* holds;
        std::vector<std::string> events;
    } cases[] = {
        {"every flush done", true, None, 1, "new",
         {"flush the file: state file old", "temp written", "flush the folder: state file new", "replaced"}},
        {"the file's flush fails", true, FileFlush, 0, "old", {"flush the file: state file old"}},
        {"the folder's flush fails", true, FolderFlush, 0, "new",
         {"flush the file: state file old", "temp written", "flush the folder: state file new"}},
        {"the folder made", false, None, 1, "new",
         {"flush the parent: state file none", "flush the file: state file none", "temp written",
          "flush the folder: state file new", "replaced"}},
        {"the folder made, its parent's flush fails", false, ParentFlush, 0, "none",
         {"flush the parent: state file none"}},
    };
    testenv::TempDir dir;
    static std::vector<std::string> s_events;
    static std::string s_folder;
    static std::string s_parent;
    static Fail s_fail;
    s_parent = dir.path();
    s_folder = dir.file("state");
    setenv("VARENHOLT_STATE_DIR", s_folder.c_str(), 1);
    int (*const savedSync)(int) = vhStateSyncCall;
    vhStateSyncCall = [](int fd) {
        struct stat st;
        const bool isFolder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        auto is = [&st](const std::string& folder) {
            struct stat other;
            return stat(folder.c_str(), &other) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
        };
        const bool isStateFolder = isFolder && is(s_folder);
        const bool isParent = isFolder && is(s_parent);
        const char* what = isStateFolder ? "flush the folder"
                           : isParent    ? "flush the parent"
                           : isFolder    ? "flush another folder"
                                         : "flush the file";
        std::string bytes;
        if (!testenv::readFile(s_folder + "/" VH_STATE_FILE_LBB_SECTOR, &bytes))
            bytes = "none";
        s_events.push_back(std::string(what) + ": state file " + bytes);
        if ((s_fail == FileFlush && !isFolder) || (s_fail == FolderFlush && isStateFolder) ||
            (s_fail == ParentFlush && isParent)) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    vhStateSetHook([](const char*, int stage) {
        s_events.push_back(stage == VH_STATE_TEMP_WRITTEN ? "temp written" : "replaced");
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(s_folder);
        if (c.folder)
            dir.write("state/" VH_STATE_FILE_LBB_SECTOR, "old");
        s_events.clear();
        s_fail = c.fail;
        EXPECT_EQ(vhStateWriteAtomic(VH_STATE_FILE_LBB_SECTOR, "new", 3), c.result);
        EXPECT_EQ(s_events, c.events);
        std::string bytes;
        if (!testenv::readFile(s_folder + "/" VH_STATE_FILE_LBB_SECTOR, &bytes))
            bytes = "none";
        EXPECT_EQ(bytes, c.holds);
        // A folder made whose entry is not on the disk goes again, so that
        // the next write makes and flushes it afresh.
        ASSERT_EQ(std::filesystem::is_directory(s_folder), c.folder || c.result == 1);
        if (std::filesystem::is_directory(s_folder)) {
            EXPECT_EQ(TemporaryNames(s_folder), std::vector<std::string>{});
        }
    }
    vhStateSetHook(nullptr);
    vhStateSyncCall = savedSync;
    unsetenv("VARENHOLT_STATE_DIR");
}

// A forked child of the test: body runs there and its result, after what
// the child wrote to standard error, is what the parent gets.
std::string InChild(const std::function<std::string()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        const std::string report = body();
        const ssize_t written = write(out[1], report.data(), report.size());
        _exit(written == (ssize_t)report.size() ? 0 : 1);
    }
    close(out[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got.append(buffer, (size_t)n);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

// The line a run that finds the folder held writes, who naming the holder
// (" (process PID, PROGRAM)") or empty.
std::string InUseLine(const std::string& folder, const std::string& who)
{
    return "state: the state folder " + folder + " is in use by another run" + who +
           ": one folder serves one run at a time; wait for that run to end, or name another folder with "
           "VARENHOLT_STATE_DIR\n";
}

// The line a run that finds the folder held by process pid of this test
// program writes.
std::string InUseLine(const std::string& folder, pid_t pid)
{
    return InUseLine(folder, " (process " + std::to_string(pid) + ", " + program_invocation_short_name + ")");
}

// A hold of the folder that process holder holds fails with the "in use"
// line naming it, and changes nothing under root.
void ExpectRefusedAndUnchanged(const std::string& root, const std::string& folder, pid_t holder)
{
    const auto before = testenv::FolderSnapshot(root);
    testing::internal::CaptureStderr();
    const int second = vhStateHold();
    const std::string err = testing::internal::GetCapturedStderr();
    if (second)
        vhStateRelease();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(err, InUseLine(folder, holder));
    EXPECT_EQ(testenv::FolderSnapshot(root), before);
}

class StateHoldTest : public testing::Test {
protected:
    void SetUp() override { setenv("VARENHOLT_STATE_DIR", state.c_str(), 1); }
    void TearDown() override
    {
        vhStateFlockCall = savedFlock;
        unsetenv("VARENHOLT_STATE_DIR");
    }
    testenv::TempDir root;
    const std::string state = root.file("state");
    const std::string lockFile = testenv::FolderLockFile(state);
    int (*const savedFlock)(int, int) = vhStateFlockCall;
};

// A holder in a process of its own, which holds the folder until it is
// told to let it go, by its release or by its end; then it waits to be
// ended.
class Holder {
public:
    Holder()
    {
        if (pipe(told_) != 0 || pipe(heard_) != 0)
            return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(told_[1]);
            close(heard_[0]);
            char c = vhStateHold() ? 'h' : 'n';
            if (write(heard_[1], &c, 1) != 1 || read(told_[0], &c, 1) != 1)
                _exit(1);
            if (c == 'e')
                _exit(0);
            vhStateRelease();
            if (write(heard_[1], &c, 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        close(told_[0]);
        close(heard_[1]);
        char c = 0;
        held_ = pid_ > 0 && read(heard_[0], &c, 1) == 1 && c == 'h';
    }
    ~Holder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(told_[1]);
        close(heard_[0]);
    }
    bool Held() const { return held_; }
    pid_t Pid() const { return pid_; }
    // Lets the folder go: by its release ('r'), or by its end ('e'), when the
    // holder has ended.
    bool LetGo(char how)
    {
        char c = how;
        if (write(told_[1], &c, 1) != 1)
            return false;
        if (how == 'e') {
            const bool ended = waitpid(pid_, nullptr, 0) == pid_;
            pid_ = 0;
            return ended;
        }
        return read(heard_[0], &c, 1) == 1;
    }

private:
    int told_[2] = {-1, -1};
    int heard_[2] = {-1, -1};
    pid_t pid_ = 0;
    bool held_ = false;
};

// flock as an NFS client gives it: a folder's lock stays on the client, so
// another machine that shares the folder never meets it (here it locks
// nothing, a process of the test standing for that machine); a file's lock
// goes to the server (here, this machine's kernel), where an exclusive one
// needs a descriptor open for writing.
int NfsClientFlock(int fd, int operation)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
        return 0;
    if ((operation & LOCK_EX) && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return flock(fd, operation);
}

// A file system the state folder may be on, by the flock it gives.
struct FileSystem {
    const char* name;
    int (*flockCall)(int fd, int operation);
};

void PrintTo(const FileSystem& fileSystem, std::ostream* out) { *out << fileSystem.name; }

class StateHoldOnFileSystemTest : public StateHoldTest, public testing::WithParamInterface<FileSystem> {
protected:
    void SetUp() override
    {
        StateHoldTest::SetUp();
        vhStateFlockCall = GetParam().flockCall;
    }
};

// A second run cannot hold a folder another run holds, on this machine or,
// on NFS, on another one: 0, one line naming the folder, the holder's
// process and program and VARENHOLT_STATE_DIR, and the folder as it was,
// the lock file, which names its holder, included. Once the holder releases
// the folder, or ends, a new run holds it.
TEST_P(StateHoldOnFileSystemTest, ASecondRunCannotHoldAHeldFolderUntilTheHolderLetsItGo)
{
    root.write("state/" VH_STATE_FILE_LBB_SRAM, "sram");
    root.write("state/" VH_STATE_FILE_LBB_SRAM ".tmp-a1B2c3", "a write in progress");
    for (const char how : {'r', 'e'}) {
        SCOPED_TRACE(how == 'r' ? "the holder releases it" : "the holder ends");
        Holder holder;
        ASSERT_TRUE(holder.Held());
        EXPECT_TRUE(testenv::FolderLocked(state));
        std::string named;
        EXPECT_TRUE(testenv::readFile(lockFile, &named));
        EXPECT_EQ(named, std::to_string(holder.Pid()) + " " + program_invocation_short_name + "\n");
        ExpectRefusedAndUnchanged(root.path(), state, holder.Pid());

        ASSERT_TRUE(holder.LetGo(how));
        testing::internal::CaptureStderr();
        EXPECT_EQ(vhStateHold(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(testenv::FolderLocked(state));
        vhStateRelease();
        EXPECT_FALSE(testenv::FolderLocked(state));
    }
}

// A child forked while the folder is held shares the hold: its hold counts
// on from the parent's, and its releases, down to its close of the lock
// file, leave the parent's lock in place: the child itself then cannot take
// the folder, nor can a process after it. Once the parent lets it go, a new
// child holds it, and its end lets it go.
TEST_P(StateHoldOnFileSystemTest, AForkedChildSharesTheHoldAndItsReleasesLeaveTheParentsLock)
{
    ASSERT_EQ(vhStateHold(), 1);
    EXPECT_EQ(InChild([] {
                  const int held = vhStateHold();
                  vhStateRelease();
                  vhStateRelease();
                  const int again = vhStateHold();
                  return "hold " + std::to_string(held) + ", after its releases " + std::to_string(again);
              }),
              InUseLine(state, getpid()) + "hold 1, after its releases 0");
    EXPECT_TRUE(testenv::FolderLocked(state)) << "the child's end let the parent's lock go";
    vhStateRelease();
    EXPECT_FALSE(testenv::FolderLocked(state));
    EXPECT_EQ(InChild([this] {
                  const int held = vhStateHold();
                  return "hold " + std::to_string(held) + ", locked " + std::to_string(testenv::FolderLocked(state));
              }),
              "hold 1, locked 1");
    EXPECT_FALSE(testenv::FolderLocked(state)) << "the child's lock outlived it";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, StateHoldOnFileSystemTest,
                         testing::Values(FileSystem{"local", flock}, FileSystem{"nfs_client", NfsClientFlock}),
                         [](const testing::TestParamInfo<FileSystem>& info) { return std::string(info.param.name); });

// The one descriptor a hold keeps is the lock file's, open for writing (an
// NFS client carries no other lock to the server) and closed at exec, so
// that no program the run starts keeps the folder locked after it. The
// first hold makes the lock file, and it stays after the last release: a
// folder once held has it, so a later run adds nothing to the folder.
TEST_F(StateHoldTest, TheHoldKeepsTheLockFileOpenForWritingClosedAtExecAndTheFileStays)
{
    ASSERT_EQ(vhStateHold(), 1);
    struct stat lockSt = {}, stateSt = {};
    ASSERT_EQ(stat(lockFile.c_str(), &lockSt), 0);
    ASSERT_EQ(stat(state.c_str(), &stateSt), 0);
    std::vector<std::string> kept;  // this process's descriptors on the lock file or the folder
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_dev != lockSt.st_dev)
            continue;
        if (st.st_ino != lockSt.st_ino && st.st_ino != stateSt.st_ino)
            continue;
        const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
        kept.push_back(std::string(st.st_ino == lockSt.st_ino ? "the lock file" : "the folder") +
                       (mode == O_RDONLY ? ", read only" : ", open for writing") +
                       ((fcntl(fd, F_GETFD) & FD_CLOEXEC) ? ", closed at exec" : ", kept at exec"));
    }
    vhStateRelease();
    EXPECT_EQ(kept, std::vector<std::string>{"the lock file, open for writing, closed at exec"});
    EXPECT_TRUE(std::filesystem::is_regular_file(lockFile));
}

// Holds nest, the folder made when missing: the folder stays held until
// the last release, and a release with no hold does nothing. A hold of
// another folder (the environment changed) moves the hold there.
TEST_F(StateHoldTest, HoldsNestUntilTheLastReleaseAndAnotherFolderTakesTheHold)
{
    ASSERT_FALSE(std::filesystem::exists(state));
    EXPECT_EQ(vhStateHold(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(state));
    EXPECT_EQ(vhStateHold(), 1);
    vhStateRelease();
    EXPECT_TRUE(testenv::FolderLocked(state)) << "one hold is left";
    vhStateRelease();
    EXPECT_FALSE(testenv::FolderLocked(state));
    vhStateRelease();
    EXPECT_FALSE(testenv::FolderLocked(state));

    const std::string other = root.file("other");
    EXPECT_EQ(vhStateHold(), 1);
    setenv("VARENHOLT_STATE_DIR", other.c_str(), 1);
    EXPECT_EQ(vhStateHold(), 1);
    EXPECT_FALSE(testenv::FolderLocked(state));
    EXPECT_TRUE(testenv::FolderLocked(other));
    vhStateRelease();
    EXPECT_TRUE(testenv::FolderLocked(other));
    vhStateRelease();
    EXPECT_FALSE(testenv::FolderLocked(other));
}

// A folder that cannot be made or opened is no hold: 0 and one line naming
// the folder and the reason.
TEST_F(StateHoldTest, AFolderThatCannotBeMadeOrOpenedIsNamedWithTheReason)
{
    const struct {
        const char* name;
        std::string folder;
        const char* what;
        int error;
    } cases[] = {
        {"its parent missing", root.file("missing/state"), "make", ENOENT},
        {"a file in its place", root.write("file", "a file"), "open", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("VARENHOLT_STATE_DIR", c.folder.c_str(), 1);
        testing::internal::CaptureStderr();
        const int held = vhStateHold();
        const std::string err = testing::internal::GetCapturedStderr();
        if (held)
            vhStateRelease();
        EXPECT_EQ(held, 0);
        EXPECT_EQ(err, std::string("state: cannot ") + c.what + " the state folder " + c.folder + ": " +
                           strerror(c.error) + "; the run does not start\n");
    }
}

// The hold that makes the state folder flushes it into its parent; a hold of
// a folder that is there flushes nothing. A parent's flush that fails is a
// folder not made: 0, the line with the reason, and no folder left, so that
// the next start makes and flushes it afresh.
TEST_F(StateHoldTest, AFolderTheHoldMakesIsFlushedIntoItsParentAndAFailedFlushIsNoHold)
{
    const struct {
        const char* name;
        bool there;        // the folder is there before the hold
        bool parentFails;  // the parent's flush fails
        int held;
        std::vector<std::string> syncs;
        std::string err;
    } cases[] = {
        {"the folder made", false, false, 1, {"the parent, the folder there"}, ""},
        {"the folder there", true, false, 1, {}, ""},
        {"the parent's flush fails", false, true, 0, {"the parent, the folder there"},
         "state: cannot make the state folder " + state + ": " + strerror(EIO) + "; the run does not start\n"},
    };
    static std::vector<std::string> s_syncs;
    static std::string s_state;
    static bool s_parentFails;
    s_state = state;
    static std::string s_parent;
    s_parent = root.path();
    int (*const savedSync)(int) = vhStateSyncCall;
    vhStateSyncCall = [](int fd) {
        struct stat st, parent;
        const bool isParent = fstat(fd, &st) == 0 && stat(s_parent.c_str(), &parent) == 0 &&
                              st.st_dev == parent.st_dev && st.st_ino == parent.st_ino;
        s_syncs.push_back(std::string(isParent ? "the parent" : "another file") + ", the folder " +
                          (std::filesystem::is_directory(s_state) ? "there" : "missing"));
        if (isParent && s_parentFails) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state);
        if (c.there)
            std::filesystem::create_directories(state);
        s_syncs.clear();
        s_parentFails = c.parentFails;
        testing::internal::CaptureStderr();
        const int held = vhStateHold();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(s_syncs, c.syncs);
        EXPECT_EQ(std::filesystem::is_directory(state), c.held == 1);
        if (held)
            vhStateRelease();
        EXPECT_FALSE(testenv::FolderLocked(state));
    }
    vhStateSyncCall = savedSync;
}

// The holder on another machine, whose lock /proc/locks does not list, is
// named as the lock file names it; a file that names no process gives the
// line without a holder. The folder stays as it was.
TEST_F(StateHoldTest, AHolderThatProcLocksDoesNotListIsNamedFromTheLockFile)
{
    const struct {
        const char* name;
        const char* content;
        const char* who;
    } cases[] = {
        {"its process and program", "4242 othergame\n", " (process 4242, othergame)"},
        {"its process alone", "4242\n", " (process 4242)"},
        {"nothing written yet", "", ""},
        {"a line cut short", "4242 oth", ""},
        {"no process", "othergame\n", ""},
        {"process 0", "0 othergame\n", ""},
    };
    // The lock file is held by a run elsewhere: its lock is refused as busy.
    vhStateFlockCall = [](int, int) {
        errno = EWOULDBLOCK;
        return -1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.write("state/" VH_STATE_LOCK_FILE, c.content);
        const auto before = testenv::FolderSnapshot(root.path());
        testing::internal::CaptureStderr();
        const int held = vhStateHold();
        const std::string err = testing::internal::GetCapturedStderr();
        if (held)
            vhStateRelease();
        EXPECT_EQ(held, 0);
        EXPECT_EQ(err, InUseLine(state, c.who));
        EXPECT_EQ(testenv::FolderSnapshot(root.path()), before);
    }
}

// The descriptors this process has open.
size_t OpenDescriptors()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        n++;
    }
    return n;
}

// Where no lock works at all (the lock file's lock refused, as an NFS client
// without its lock service refuses it, or the file not to be opened), the
// run goes on: 1 after one warning line naming the folder, the lock file and
// the reason. Holds still nest and balance, and the last release leaves
// nothing open or locked: a hold where locks work then locks the folder as
// ever.
TEST_F(StateHoldTest, WhereNoLockWorksTheRunGoesOnWithAWarningAndHoldsStillBalance)
{
    const struct {
        const char* name;
        int (*flockCall)(int, int);
        bool folderInLockFilesPlace;
        int reason;
    } cases[] = {
        {"every lock refused",
         [](int, int) {
             errno = ENOLCK;
             return -1;
         },
         false, ENOLCK},
        {"the lock file cannot be opened", flock, true, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state);
        std::filesystem::create_directories(c.folderInLockFilesPlace ? lockFile : state);
        vhStateFlockCall = c.flockCall;
        const std::string warning = "state: the state folder " + state + " cannot be locked (" + lockFile + ": " +
                                    strerror(c.reason) +
                                    "): a second run on the folder would not be stopped; the run goes on\n";
        const size_t open = OpenDescriptors();
        testing::internal::CaptureStderr();
        EXPECT_EQ(vhStateHold(), 1);
        EXPECT_EQ(vhStateHold(), 1);
        vhStateRelease();
        vhStateRelease();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), warning) << "the second hold did not nest";
        testing::internal::CaptureStderr();
        EXPECT_EQ(vhStateHold(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), warning) << "a hold outlived the releases";
        vhStateRelease();
        EXPECT_EQ(OpenDescriptors(), open);

        vhStateFlockCall = savedFlock;
        std::filesystem::remove_all(lockFile);
        EXPECT_EQ(vhStateHold(), 1);
        EXPECT_TRUE(testenv::FolderLocked(state));
        vhStateRelease();
        EXPECT_FALSE(testenv::FolderLocked(state));
    }
}

}  // namespace
