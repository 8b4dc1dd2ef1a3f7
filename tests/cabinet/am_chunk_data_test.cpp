/*
 * Checks the chunk file functions on real files in a temporary folder. A file is a plain run of
 * elements, each with a 4-character name, a length and its data; the tests build such files as
 * strings and compare whole contents after a change. Besides finding, replacing, appending and
 * erasing, they cover changes that fail part-way and two processes changing one file. Changes go
 * through temporary files, so several tests also count those left in the folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cabinet/platform/am_chunk_data.h"
#include "tests/common/test_env.h"

namespace {

// The length is stored with its high byte first and excludes the 8 header bytes: 3000 becomes 00
// 00 0B B8. The name must have at least four characters, since exactly four are read from it.
std::string element(const char* name, const std::string& data)
{
    std::string e(name, 4);
    uint32_t n = (uint32_t)data.size();
    e += (char)(n >> 24);
    e += (char)(n >> 16);
    e += (char)(n >> 8);
    e += (char)n;
    return e + data;
}

class AmChunkDataTest : public ::testing::Test {
protected:
    std::string contents(const std::string& path)
    {
        std::string s;
        EXPECT_TRUE(testenv::readFile(path, &s));
        return s;
    }
    // Temporary files left in the folder.
    int strayFiles()
    {
        int n = 0;
        // A search limited to position 0 matches the prefix at the start of a name alone, and the
        // comparison adds 1 for each match. Subfolders are not entered.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            n += e.path().filename().string().rfind("tarqtemp", 0) == 0;
        return n;
    }
    testenv::TempDir dir;
};

TEST_F(AmChunkDataTest, GetFindsElementsOfAnyLength)
{
    std::string path = dir.write("data.bin", element("AAAA", "xyz") + element("BBBB", ""));
    char buffer[16] = {};
    uint32_t size = sizeof buffer;
    EXPECT_EQ(amChunkDataGet(path.c_str(), "BBBB", buffer, &size), 0);
    EXPECT_EQ(size, 0u);
    // The size is the buffer's capacity on the way in and the element's length on the way out. The
    // empty element has just set it to 0, so it must be restored before the next call.
    size = sizeof buffer;
    EXPECT_EQ(amChunkDataGet(path.c_str(), "AAAA", buffer, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    // Without a buffer and a size the call just tells whether the element exists.
    EXPECT_EQ(amChunkDataGet(path.c_str(), "AAAA", nullptr, nullptr), 0);
    EXPECT_EQ(amChunkDataGet(path.c_str(), "CCCC", buffer, &size), -3);

    AM_CHUNK_POSITION pos;
    EXPECT_EQ(amChunkDataGetWithPosition(path.c_str(), "BBBB", nullptr, &pos), 0);
    // The first element takes 8 + 3 = 11 bytes, so the empty second one reaches from 11 to 19. The
    // end is the position after the last byte.
    EXPECT_EQ(pos.offset, 11u);
    EXPECT_EQ(pos.end, 19u);
}

TEST_F(AmChunkDataTest, ShortBufferAndElementPastTheEndGiveMinus5)
{
    std::string path = dir.write("data.bin", element("AAAA", "abcdef"));
    char buffer[4] = {};
    uint32_t size = 4;
    // A short buffer is still filled as far as it goes, and the size reports the bytes delivered,
    // not the length needed.
    EXPECT_EQ(amChunkDataGet(path.c_str(), "AAAA", buffer, &size), -5);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");

    // The header claims 100 bytes, the file ends after 6.
    std::string cut = element("AAAA", std::string(100, 'x')).substr(0, 14);
    path = dir.write("cut.bin", cut);
    AM_CHUNK_POSITION pos;
    EXPECT_EQ(amChunkDataGetWithPosition(path.c_str(), "AAAA", nullptr, &pos), -5);
    EXPECT_EQ(pos.offset, 0u);
    // The end is held to the file's 14 bytes instead of the claimed 8 + 100 = 108, and reading
    // delivers the 6 data bytes that exist.
    EXPECT_EQ(pos.end, 14u);
    char big[128];
    size = sizeof big;
    EXPECT_EQ(amChunkDataGet(path.c_str(), "AAAA", big, &size), -5);
    EXPECT_EQ(size, 6u);
}

TEST_F(AmChunkDataTest, MissingFileOrFolderGivesMinus2)
{
    char buffer[4];
    uint32_t size = 4;
    EXPECT_EQ(amChunkDataGet(dir.file("none").c_str(), "AAAA", buffer, &size), -2);
    EXPECT_EQ(amChunkDataGet(dir.path().c_str(), "AAAA", buffer, &size), -2);
    EXPECT_EQ(amChunkDataSet(dir.path().c_str(), "AAAA", "x", 1), -2);
    EXPECT_EQ(amChunkDataCheckFile(dir.path().c_str()), -2);
    EXPECT_EQ(amChunkDataGet(nullptr, "AAAA", buffer, &size), -6);
}

TEST_F(AmChunkDataTest, SetReplacesInPlaceOrAppends)
{
    std::string path = dir.write("data.bin", element("AAAA", "xyz") + element("BBBB", ""));
    // The new value is longer than the old one, so the following element has to move; its order
    // and content must stay.
    EXPECT_EQ(amChunkDataSet(path.c_str(), "AAAA", "12345", 5), 0);
    EXPECT_EQ(contents(path), element("AAAA", "12345") + element("BBBB", ""));
    EXPECT_EQ(amChunkDataSet(path.c_str(), "CCCC", "q", 1), 0);
    EXPECT_EQ(contents(path), element("AAAA", "12345") + element("BBBB", "") + element("CCCC", "q"));
    EXPECT_EQ(amChunkDataErase(path.c_str(), "BBBB"), 0);
    EXPECT_EQ(contents(path), element("AAAA", "12345") + element("CCCC", "q"));
    EXPECT_EQ(amChunkDataErase(path.c_str(), "BBBB"), -3);
    EXPECT_EQ(strayFiles(), 0);
    // Replacing the file must leave it with mode 0644, readable for other users, whatever the
    // temporary file was created with.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(AmChunkDataTest, CreateMakesFolderAndEmptyFile)
{
    std::string path = dir.file("sub/data.bin");
    EXPECT_EQ(amChunkDataCreateFile(path.c_str()), 0);
    EXPECT_EQ(amChunkDataCheckFile(path.c_str()), 0);
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(amChunkDataGet(path.c_str(), "AAAA", nullptr, nullptr), -3);
    char directory[256];
    EXPECT_EQ(amChunkDataGetDirectoryPath(path.c_str(), directory), 0);
    EXPECT_EQ(std::string(directory), dir.file("sub"));
    // A path without a folder part gives -1 and also clears the output, which still held the
    // previous folder.
    EXPECT_EQ(amChunkDataGetDirectoryPath("plain", directory), -1);
    EXPECT_STREQ(directory, "");
    EXPECT_EQ(amChunkDataDeleteFile(path.c_str()), 0);
    EXPECT_EQ(amChunkDataDeleteFile(path.c_str()), -2);
}

// A change whose temporary file cannot be written to the end (the file-size
// limit stops it part-way) leaves the data file as it was and no temporary
// file behind. Run in a child so the limit stays there.
TEST_F(AmChunkDataTest, FailedChangeLeavesFileAsItWas)
{
    const std::string before = element("AAAA", std::string(3000, 'a')) + element("BBBB", std::string(3000, 'b'));
    std::string path = dir.write("data.bin", before);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would end the child at the limit. Ignored, it lets the write fail
        // with an error that the functions can report.
        signal(SIGXFSZ, SIG_IGN);
        // Both results exceed 2000 bytes: the set needs 11 + 3008 = 3019 and the erase leaves
        // 3008.
        struct rlimit limit = {2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int set = amChunkDataSet(path.c_str(), "AAAA", "new", 3);
        int erase = amChunkDataErase(path.c_str(), "AAAA");
        // Leaves without destructors, so the child does not remove the temporary folder that the
        // parent still checks.
        _exit(set == -2 && erase == -2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(strayFiles(), 0);
}

// Two processes change one file at once; every change of both is kept.
TEST_F(AmChunkDataTest, ConcurrentChangesUnderTheLockLoseNothing)
{
    std::string path = dir.write("data.bin", element("AAAA", "0") + element("BBBB", "0"));
    std::string other = dir.write("other.bin", element("AAAA", "0"));
    const int rounds = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each process counts up in its own element, so a final value below the last round would mean
    // that the other process wrote back old data.
    const char* mine = child == 0 ? "AAAA" : "BBBB";
    bool ok = true;
    for (int i = 1; i <= rounds; i++) {
        std::string value = std::to_string(i);
        // Failures are gathered instead of ending the loop, so both processes keep competing for
        // all rounds.
        ok &= amChunkDataSet(path.c_str(), mine, value.data(), (uint32_t)value.size()) == 0;
        // A new element per round, appended by one process while the other rewrites.
        std::string name = std::string(child == 0 ? "a" : "b") + (char)('A' + i / 26) + (char)('A' + i % 26) + "_";
        // The names stay four characters long and unique: round 1 gives aAB_ in the child and
        // round 40 gives aBO_.
        ok &= amChunkDataSet(path.c_str(), name.c_str(), "x", 1) == 0;
        ok &= amChunkDataSet(other.c_str(), "AAAA", "y", 1) == 0;
    }
    if (child == 0)
        _exit(ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ok);
    char buffer[8];
    for (const char* name : {"AAAA", "BBBB"}) {
        uint32_t size = sizeof buffer;
        EXPECT_EQ(amChunkDataGet(path.c_str(), name, buffer, &size), 0);
        EXPECT_EQ(std::string(buffer, size), std::to_string(rounds)) << name;
    }
    for (const char* who : {"a", "b"})
        for (int i = 1; i <= rounds; i++) {
            std::string name = std::string(who) + (char)('A' + i / 26) + (char)('A' + i % 26) + "_";
            EXPECT_EQ(amChunkDataGet(path.c_str(), name.c_str(), nullptr, nullptr), 0) << name;
        }
    // Two counters with the value 40 take 10 bytes each and 80 added elements take 9 each, 740 in
    // all. A lost or doubled element would change this sum.
    EXPECT_EQ(contents(path).size(), 2 * (8 + 2) + 2u * rounds * 9);
    EXPECT_EQ(strayFiles(), 0);
}

TEST_F(AmChunkDataTest, ReadnAndWritenRefuseMissingBuffers)
{
    EXPECT_EQ(amChunkReadn(0, nullptr, 4), -6);
    EXPECT_EQ(amChunkWriten(1, nullptr, 4), -6);
    // With a buffer present the invalid descriptor is what fails, giving -1 instead of the -6 for
    // a missing buffer; nothing is stored in the literal.
    EXPECT_EQ(amChunkReadn(-1, (void*)"", 4), -1);
}

}  // namespace
