/*
 * Tests the KDX file layer against real files in a temporary host folder. The fixture registers
 * that folder as a file server device and starts the KDX system; tests then write known bytes
 * there and read them back through file, archive manager or FIFO objects. Synchronous calls finish
 * by themselves, while asynchronous ones advance only when the test steps the file server and then
 * the KDX system. Results are judged by status flags, error codes, handle counts and captured
 * console text. The plain tests cover start parameters, name building and id allocation without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "middleware/kdx/kixp.h"
#include "system/iz_afs_manager.h"
#include "system/iz_base.h"
#include "system/iz_fifo.h"
#include "system/iz_file.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_file.h"
#include "system/iz_kdx_system.h"
#include "tests/common/test_env.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/system/iz_print_capture.h"

namespace {

// Gives the test the status bits that mark a file busy.
struct TestKdxFile : IzKdxFile {
    using IzKdxFile::IzKdxFile;
    using IzBase::ClearStatus;
    using IzBase::SetStatus;
};

// The i / 509 term keeps sectors distinguishable. i * 31 alone repeats every 256 bytes, so bytes 0
// and 2048 would match; with seed 4 they are 28 and 32, which exposes a read from the wrong
// sector.
std::string bytesOf(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) {
        bytes[i] = char((i * 31 + seed * 7 + i / 509) & 0xFF);
    }
    return bytes;
}

// A started KDX system (maximum 7 handles, no threads) and a file server with
// the KDX device "bgm+" on a fresh folder.
class KdxGlue : public testing::Test {
protected:
    // The device must exist before a test opens files on it. The capture is cleared last so that
    // start messages cannot satisfy a later text check.
    void SetUp() override {
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("bgm+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), IZFS_ACCESS_KDX), 1);
        IzKdxInitParameter parameter{};
        parameter.maxOpenFile = 7;
        ASSERT_EQ(IzKdxSystemInit(&parameter, 0), 1);
        capture_.clear();
    }
    // Ends the systems in the reverse order of SetUp. Files and managers are locals of the test
    // bodies, so they are destroyed before this runs, while dir_ and capture_ outlive it.
    void TearDown() override {
        IzKdxSystemFinish();
        IzFileServerFinish();
    }
    void runFrames(int frames) {
        for (int i = 0; i < frames; i++) {
            IzFileServerExecute();
            IzKdxSystemExecute();
        }
    }
    // The 2000 frame limit turns a request that never ends into a false result instead of a hang.
    // True means only that the file is no longer busy, so callers check the error code separately.
    bool runUntilIdle(IzFileBase* file) {
        for (int i = 0; i < 2000 && file->TestStatus(IZ_STATUS_BUSY); i++) {
            runFrames(1);
        }
        return !file->TestStatus(IZ_STATUS_BUSY);
    }

    testenv::TempDir dir_;
    IzPrintCapture capture_;
};

std::string errorLine(const std::string& message) { return "00000000/" + message + "\n"; }

TEST_F(KdxGlue, SecondInitPrintsAndKeepsTheState) {
    // These values and the second argument differ from those in SetUp, so any setting overwritten
    // by the second start shows up below.
    IzKdxInitParameter other{};
    other.maxOpenFile = 3;
    other.mediaType = 9;
    EXPECT_EQ(IzKdxSystemInit(&other, 1), 1);
    EXPECT_NE(capture_.text().find(errorLine("[KDX] Already initialize.")), std::string::npos);
    EXPECT_EQ(IzKdxSystemGetMaxOpenFile(), 7);
    EXPECT_EQ(_IzKdxSystemGetMediaType(), 0u);
    EXPECT_EQ(_IzKdxSystemCheckThreadMode(), 0u);
    // A null parameter gives 0 even while the system runs, unlike the repeated start above, which
    // gives 1.
    EXPECT_EQ(IzKdxSystemInit(nullptr, 0), 0);
}

TEST_F(KdxGlue, StartsTheKixPlayerAndEndsItWithItsPlayers) {
    EXPECT_EQ(KIXP_Init(), 2) << "the system start already counts one";
    // Gives back the count taken by the line above, so that only the system's own count is left
    // for IzKdxSystemFinish to release.
    KIXP_Finish();
    std::vector<char> work(300000);
    KIXP_HANDLE player = KIXP_Create(1, 2, work.data(), int32_t(work.size()));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->used, 1);
    IzKdxSystemFinish();
    EXPECT_EQ(player->used, 0);
    // A result of 1 shows that the count had dropped to zero. TearDown calls IzKdxSystemFinish a
    // second time after this test, so that call has to tolerate a system already ended.
    EXPECT_EQ(KIXP_Init(), 1) << "the system end leaves the player module ended";
    KIXP_Finish();
}

TEST(KdxSystem, LongRootNamesAreCutAndCountsNeverGoNegative) {
    IzFileServerInitLibrary();
    ASSERT_EQ(IzFileServerInit(), 1);
    const std::string longRoot(300, 'r');
    IzKdxInitParameter parameter{};
    parameter.discRoot = longRoot.c_str();
    parameter.maxOpenFile = 7;
    ASSERT_EQ(IzKdxSystemInit(&parameter, 0), 1);
    // One byte of the name buffer is kept for the terminator. The 300 character root must stay
    // longer than the buffer for this to test the cut.
    EXPECT_EQ(std::string(_IzKdxSystemGetDiscRootName()), std::string(IZ_KDX_ROOT_NAME_SIZE - 1, 'r'));
    EXPECT_EQ(std::string(_IzKdxSystemGetHostRootName()), "");
    // Decrementing at zero must leave zero stored. The increment that follows would give 0 instead
    // of 1 if a negative count were merely hidden by the getter.
    _IzKdxSystemDecCurrentNumberKDXF();
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), 0);
    _IzKdxSystemIncCurrentNumberKDXF();
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), 1);
    IzKdxSystemFinish();
    EXPECT_EQ(_IzKdxSystemGetServer(), nullptr);
    IzFileServerFinish();
}

TEST(KdxSystem, MfsFileNameIsAddressDotSize) {
    char out[32];
    IzKdxSystemMakeMfsFileName(out, reinterpret_cast<void*>(0x1234abcd), 0x800);
    EXPECT_STREQ(out, "1234abcd.00000800");
    // Passes if it returns without crashing; a null destination has no output to check.
    IzKdxSystemMakeMfsFileName(nullptr, out, 1);
}

TEST(KdxSystem, ServerIdsStartAtOneAndDeleteUnlinksOnlyThatNode) {
    IzKdxSystemServer server;
    EXPECT_EQ(server.EntryManager(nullptr), 0u);
    // The server object's address serves as a non-null manager pointer. This works only while the
    // server stores it without using it as a manager, so do not run the server's managers here.
    auto* fake = reinterpret_cast<IzAfsManager*>(&server);
    EXPECT_EQ(server.EntryManager(fake), 1u);
    EXPECT_EQ(server.EntryManager(fake), 2u);
    // Id 0 belongs to no entry, and the second delete of id 1 finds nothing. The next id is still
    // 3, so deleted ids are not handed out again.
    server.DeleteManager(0);
    server.DeleteManager(1);
    server.DeleteManager(1);
    EXPECT_EQ(server.EntryManager(fake), 3u);
}

TEST_F(KdxGlue, AfsManagerLoadsAnArchiveSynchronously) {
    dir_.write("bgm.afs", afs::build({bytesOf(3000, 1), bytesOf(10, 2)}));
    IzAfsParameter parameter{5, 2, nullptr};
    IzAfsManager manager("bgm+", "bgm.afs", &parameter);
    EXPECT_EQ(manager.GetStatusFlags(), 0u);
    EXPECT_EQ(manager.LoadSynch(), 1);
    EXPECT_EQ(manager.GetStatusFlags(), IZ_AFS_STATUS_LOADED);
    EXPECT_NE(capture_.text().find("[KDX] AFS partition loading is completed. ( id = 5 )"), std::string::npos);
    EXPECT_EQ(manager.CheckLoad(), 1);

    IzKdxFile entry(&manager, 0);
    std::vector<unsigned char> buffer(4096, 0xEE);
    // 3000 bytes are one full 2048 byte sector plus 952 bytes of the next. Byte 3000 must keep its
    // 0xEE fill, although the size reported below is rounded up to two sectors, 4096.
    ASSERT_EQ(entry.ReadSynch(buffer.data(), 0, 3000), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 3000), bytesOf(3000, 1));
    EXPECT_EQ(buffer[3000], 0xEE) << "the partial last sector must not run past the request";
    EXPECT_EQ(entry.GetSize(), 4096);
}

TEST_F(KdxGlue, FailedLoadSetsErrorAndLoadedAndIsNotRetried) {
    struct Case {
        const char* name;
        std::string bytes;
        bool write;
    };
    // The first case has no file at all; the second has a file whose contents are not an archive.
    // Both must end in the same state.
    const Case cases[] = {{"missing.afs", "", false}, {"corrupt.afs", std::string(4096, 'x'), true}};
    int id = 20;
    for (const Case& c : cases) {
        if (c.write) {
            dir_.write(c.name, c.bytes);
        }
        capture_.clear();
        IzAfsParameter parameter{id, 4, nullptr};
        IzAfsManager manager("bgm+", c.name, &parameter);
        EXPECT_EQ(manager.LoadSynch(), 0) << c.name;
        // The loaded flag marks the end of the attempt, not its success, so code waiting on it
        // must also test the error flag.
        const uint32_t failed = IZ_AFS_STATUS_ERROR | IZ_AFS_STATUS_LOADED;
        EXPECT_EQ(manager.GetStatusFlags(), failed) << c.name;
        EXPECT_NE(capture_.text().find("[KDX] AFS partition loading is failed. ( id = " + std::to_string(id) + " )"),
                  std::string::npos)
            << c.name;
        manager.Load();
        EXPECT_EQ(manager.GetStatusFlags(), failed) << c.name;
        id++;
    }
}

TEST_F(KdxGlue, EntryOfAnUnloadedManagerFailsItsOpen) {
    dir_.write("bgm.afs", afs::build({bytesOf(100, 1)}));
    IzAfsParameter parameter{6, 1, nullptr};
    IzAfsManager manager("bgm+", "bgm.afs", &parameter);
    // Creating an entry on an unloaded manager is accepted; the failure appears only when the size
    // request tries to open it.
    IzKdxFile entry(&manager, 0);
    EXPECT_EQ(entry.ReadSizeSynch(), 0);
    EXPECT_EQ(entry.GetErrorCode(), 10);
    EXPECT_FALSE(entry.HasHandle());
}

TEST_F(KdxGlue, RemovingTheNewestManagerLeavesTheOthersRun) {
    std::vector<std::unique_ptr<IzAfsManager>> managers;
    for (int k = 0; k < 3; k++) {
        const std::string name = "a" + std::to_string(k) + ".afs";
        dir_.write(name, afs::build({bytesOf(50, k)}));
        IzAfsParameter parameter{30 + k, 1, nullptr};
        managers.emplace_back(new IzAfsManager("bgm+", name.c_str(), &parameter));
    }
    managers[2].reset();
    // The library loads one partition at a time.
    for (int k = 0; k < 2; k++) {
        managers[k]->Load();
        // Each load has to finish before the next starts. Running out of frames is caught by the
        // flag check below.
        for (int i = 0; i < 2000 && !managers[k]->CheckLoad(); i++) {
            runFrames(1);
        }
    }
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(managers[k]->GetStatusFlags(), IZ_AFS_STATUS_LOADED) << k;
    }
}

TEST_F(KdxGlue, UnalignedReadWarnsAndWritesOnlyTheRequestedBytes) {
    const std::string data = bytesOf(5000, 3);
    dir_.write("data.bin", data);
    IzFile file("bgm+", "data.bin", nullptr);
    ASSERT_EQ(file.GetAccessType(), IZFS_ACCESS_KDX);
    std::vector<unsigned char> buffer(200, 0xEE);
    ASSERT_EQ(file.Read(buffer.data(), 0, 100), 1);
    ASSERT_TRUE(runUntilIdle(file.GetFile()));
    EXPECT_EQ(file.GetFile()->GetErrorCode(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 100), data.substr(0, 100));
    for (size_t i = 100; i < buffer.size(); i++) {
        ASSERT_EQ(buffer[i], 0xEE) << i;
    }
    EXPECT_NE(capture_.text().find("IzKdxFile warning: request read size is not sector aligned."), std::string::npos);
}

// Read-only devices get a KDX file too, named "device:name"; the KDX file
// system has no such device, so their files fail to open.
TEST_F(KdxGlue, KdxAndReadOnlyDevicesBothMakeKdxFiles) {
    // Both devices point at the same folder, so data.bin exists for both and the failure of rom+
    // cannot come from a missing file.
    ASSERT_EQ(IzFileServerAssign("rom+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), IZFS_ACCESS_ROFS), 1);
    const std::string data = bytesOf(4096, 8);
    dir_.write("data.bin", data);
    struct Case {
        const char* device;
        const char* hostName;
        int read;
        int error;
    } cases[] = {
        {"bgm+", nullptr, 1, 0},
        {"rom+", "ROM:data.bin", 0, IZ_FILE_ERROR_OPEN},
    };
    int extra = 0;
    for (const Case& c : cases) {
        IzFile file(c.device, "data.bin", &extra);
        ASSERT_EQ(file.CheckError(), 0) << c.device;
        ASSERT_NE(dynamic_cast<IzKdxFile*>(file.GetFile()), nullptr) << c.device;
        if (c.hostName) {
            EXPECT_STREQ(file.GetFile()->GetHostName(), c.hostName);
        }
        std::string buffer(data.size(), '\0');
        EXPECT_EQ(file.ReadSynch(buffer.data(), 0, unsigned(buffer.size())), c.read) << c.device;
        EXPECT_EQ(file.GetFile()->GetErrorCode(), c.error) << c.device;
        // Compares two truth values: a successful read must match the data, and a failed one must
        // not have delivered it.
        EXPECT_EQ(buffer == data, c.read == 1) << c.device;
    }
}

TEST_F(KdxGlue, UnalignedSeekWarnsAndLandsOnTheNextSector) {
    const std::string data = bytesOf(6000, 4);
    dir_.write("data.bin", data);
    IzKdxFile file("bgm+", "data.bin", nullptr);
    std::vector<unsigned char> buffer(2048, 0);
    // Offset 100 moves up to 2048. Rounding down would return the bytes from 0 instead, which the
    // comparison below tells apart.
    ASSERT_EQ(file.ReadSynch(buffer.data(), 100, 2048), 1);
    EXPECT_NE(capture_.text().find("IzKdxFile warning: seeking position is not on a sector boundary."),
              std::string::npos);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 2048), data.substr(2048, 2048));
}

TEST_F(KdxGlue, SynchronousOpenAndCloseKeepTheHandleCount) {
    dir_.write("data.bin", bytesOf(100, 5));
    const int before = _IzKdxSystemGetCurrentNumberKDXF();
    IzKdxFile file("bgm+", "data.bin", nullptr);
    ASSERT_EQ(file.ReadSizeSynch(), 1);
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), before + 1);
    EXPECT_EQ(file._closeFile(), 1u);
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), before);
    // With the handle already returned, a second close reports 0.
    EXPECT_EQ(file._closeFile(), 0u);
}

TEST_F(KdxGlue, EighthOpenWaitsForAnIdleFileAndTakesItsHandle) {
    std::vector<std::unique_ptr<TestKdxFile>> files;
    for (int k = 0; k < 8; k++) {
        const std::string name = "f" + std::to_string(k) + ".bin";
        dir_.write(name, bytesOf(64, k));
        files.emplace_back(new TestKdxFile("bgm+", name.c_str(), nullptr));
    }
    for (int k = 0; k < 7; k++) {
        ASSERT_EQ(files[k]->ReadSize(), 1);
        // Each file must be idle yet still hold its handle, since these seven fill the limit set
        // in SetUp.
        ASSERT_TRUE(runUntilIdle(files[k].get()));
        ASSERT_TRUE(files[k]->HasHandle()) << k;
    }
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), 7);
    // Every open file busy: the eighth keeps waiting.
    for (int k = 0; k < 7; k++) {
        // No read is running; the bit alone keeps a file from giving up its handle.
        files[k]->SetStatus(IZ_STATUS_BUSY);
    }
    ASSERT_EQ(files[7]->ReadSize(), 1);
    runFrames(5);
    EXPECT_FALSE(files[7]->HasHandle());
    EXPECT_EQ(files[7]->GetState(), IZ_FILE_STATE_RUNNING);
    for (int k = 0; k < 7; k++) {
        files[k]->ClearStatus(IZ_STATUS_BUSY);
    }
    ASSERT_TRUE(runUntilIdle(files[7].get()));
    EXPECT_TRUE(files[7]->HasHandle());
    EXPECT_EQ(files[7]->GetErrorCode(), 0);
    EXPECT_EQ(files[7]->GetSizeByte(), 64);
    EXPECT_EQ(_IzKdxSystemGetCurrentNumberKDXF(), 7);
    int open = 0;
    for (int k = 0; k < 7; k++) {
        open += files[k]->HasHandle() ? 1 : 0;
    }
    // Exactly one of the seven lost its handle. Which one is left open, and the total stays at the
    // limit of 7.
    EXPECT_EQ(open, 6);
}

}  // namespace

namespace {

TEST_F(KdxGlue, FifoReadDeliversTheFileInPiecesWithoutStaleBytes) {
    const std::string data = bytesOf(5000, 6);
    dir_.write("stream.bin", data);
    IzKdxFile file("bgm+", "stream.bin", nullptr);
    // The ring is smaller than the 5000 byte file, so the whole file cannot fit at once and the
    // loop must drain it while the read runs.
    unsigned char ring[3000];
    IzFIFO fifo(ring, sizeof(ring));
    ASSERT_EQ(file.ReadFIFO(&fifo, 2500), 1);
    std::string received;
    // Data can remain in the FIFO after the file goes idle, so the loop ends only when both are
    // done.
    for (int i = 0; i < 2000 && (file.TestStatus(IZ_STATUS_BUSY) || fifo.GetDataSize() > 0); i++) {
        runFrames(1);
        char piece[3000];
        received.append(piece, fifo.Get(piece, sizeof(piece)));
    }
    EXPECT_EQ(file.GetErrorCode(), 0);
    // The file's size is counted in whole sectors.
    ASSERT_EQ(received.size(), 6144u);
    // 5000 bytes take three sectors, 6144 bytes. Only the file's own bytes are compared; the 1144
    // after them are not checked.
    EXPECT_EQ(received.substr(0, data.size()), data);
}

}  // namespace
