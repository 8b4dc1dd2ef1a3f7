/*
 * Exercises the system queries and network settings against a temporary root folder that stands in
 * for "/proc", "/etc" and "/var", and against a simulated layer that logs interface requests and
 * started processes. Tests write the system files first, call the code, then compare results,
 * output fields, captured stderr text and the order of the logged requests. DHCP tests also
 * install a hook that turns a logged command into changes under the root, so that one call sees
 * what an earlier one started or stopped. Since the simulated state is global, the fixture resets
 * it around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>

#include "cabinet/platform/am_osinfo.h"
#include "tests/common/platform_fixture.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

using testenv::captureStderr;

// Packs the first part into the lowest byte, which on a little-endian machine is network byte
// order: ip(192, 168, 1, 10) gives 0x0A01A8C0.
uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t)a | ((uint32_t)b << 8) | ((uint32_t)c << 16) | ((uint32_t)d << 24);
}

// Copy of the fixture's root path, needed because the process hook is a free function with no
// access to the fixture object.
std::string g_root;

// Plays the DHCP client: a started client shows in "/proc" as process 300
// (without its pid file yet), "dhcpcd -k" and SIGTERM end it.
void dhcpClient(const std::vector<std::string>& argv)
{
    namespace fs = std::filesystem;
    // The interface is the last argument, so "dhcpcd eth0" and "dhcpcd -R eth1" both count as a
    // start.
    if (argv.size() >= 2 && argv[0] == "dhcpcd" && argv[1] != "-k") {
        fs::create_directories(g_root + "/proc/300");
        // Arguments in cmdline are separated by zero bytes. They are appended as single
        // characters, and the write goes by size, because a C string would end at the first of
        // them.
        std::string cmd = std::string("/sbin/dhcpcd-bin") + '\0' + argv.back() + '\0';
        FILE* f = fopen((g_root + "/proc/300/cmdline").c_str(), "wb");
        fwrite(cmd.data(), 1, cmd.size(), f);
        fclose(f);
    } else if ((argv.size() == 3 && argv[0] == "dhcpcd" && argv[1] == "-k") ||
               (argv.size() == 3 && argv[0] == "kill" && argv[2] == "300")) {
        // With an error code these calls do not throw, so stopping a client that has no pid file
        // yet passes quietly.
        std::error_code ec;
        fs::remove_all(g_root + "/proc/300", ec);
        fs::remove(g_root + "/var/run/dhcpcd-eth0.pid", ec);
    }
}

class AmOsinfoTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
        g_root = root.path();
        amOsinfoDebugLevel = 0;
        vhNetSetInterface({"eth0", IFF_UP | IFF_RUNNING, ip(10, 0, 0, 5), ip(255, 0, 0, 0), ip(10, 255, 255, 255)});
        vhNetSetInterface({"eth1", 0, 0, 0, 0});
    }
    void TearDown() override
    {
        // The simulated system and the debug level are global and outlive the fixture. A level
        // left at 1 could add lines to stderr text that a later test compares exactly.
        vhSysReset();
        vhSysSetRoot(nullptr);
        amOsinfoDebugLevel = 0;
        PlatformTest::TearDown();
    }
    // Takes the path as the tested code sees it and cuts the leading slash, so that it becomes
    // relative to the temporary root.
    void file(const std::string& path, const std::string& text) { root.write(path.substr(1), text); }
    void process(int id, const std::string& cmdline)
    {
        file("/proc/" + std::to_string(id) + "/cmdline", cmdline);
    }
    testenv::TempDir root;
};

// Fields count from 1 and must have whitespace after them: the third field of "a b c" ends the
// text, so it is not found and gives 1. Field 0, a negative field and one past the last give 1 as
// well.
TEST_F(AmOsinfoTest, AwkTakesFieldsFollowedByWhitespace)
{
    struct Case {
        int n;
        std::string text;
        int result;
        std::string field;
    };
    // The last two rows mark the limit of the 512-byte output: a field of 510 characters is
    // returned, one of 511 gives 3.
    const Case cases[] = {
        {2, "MemTotal:      1034480 kB\n", 0, "1034480"},
        {1, "MemTotal:      1034480 kB\n", 0, "MemTotal:"},
        {3, "a b c", 1, ""},
        {2, "a b c", 0, "b"},
        {0, "a b c", 1, ""},
        {-1, "a b c", 1, ""},
        {4, "a b c\n", 1, ""},
        {1, std::string(510, 'x') + " ", 0, std::string(510, 'x')},
        {1, std::string(511, 'x') + " ", 3, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a call which reports 0 without writing the field would be
        // noticed.
        char field[512] = "junk";
        EXPECT_EQ(awk(c.n, c.text.c_str(), field), c.result) << c.n << " of " << c.text.substr(0, 20);
        if (c.result == 0) {
            EXPECT_EQ(std::string(field), c.field);
        }
    }
    amOsinfoDebugLevel = 1;
    char field[512];
    EXPECT_EQ(captureStderr([&] { awk(1, (std::string(600, 'y') + "\n").c_str(), field); }),
              "am_osinfo.c:awk: output overflow\n");
}

TEST_F(AmOsinfoTest, GrepAndGrepFileCollectMatchingLines)
{
    char out[512];
    // Each matching line is written with a line end, even the last one, which has none in the
    // input.
    EXPECT_EQ(grep("eth", "lo up\neth0 up\neth1 down", out), 0);
    EXPECT_STREQ(out, "eth0 up\neth1 down\n");
    EXPECT_EQ(grep("wlan", "lo up\neth0 up", out), 1);
    // The output may be null when only the answer matters, whether there is a match.
    EXPECT_EQ(grep("eth", "eth0", nullptr), 0);
    // A line of 511 characters gives 3 although it does not match itself, so the matching line
    // after it does not rescue the call.
    EXPECT_EQ(grep("x", (std::string(511, 'a') + "\nx").c_str(), out), 3);
    std::string many;
    // Each line is 61 characters with its line end. No single one is too long, but ten need 610
    // bytes and so overflow the 512-byte output.
    for (int i = 0; i < 10; i++)
        many += "match " + std::string(54, 'm') + "\n";
    EXPECT_EQ(grep("match", many.c_str(), out), 3);

    file("/etc/hosts", "127.0.0.1 localhost\n10.0.0.1 board\n");
    // The results are those of grep, with 2 added for a file that cannot be opened.
    EXPECT_EQ(grepFile("board", "/etc/hosts", out), 0);
    EXPECT_STREQ(out, "10.0.0.1 board\n");
    EXPECT_EQ(grepFile("nothing", "/etc/hosts", out), 1);
    EXPECT_EQ(grepFile("board", "/etc/missing", out), 2);
    // The match comes first here, yet the over-long line after it still turns the result into 3.
    file("/etc/long", "short\n" + std::string(600, 'l') + "\n");
    EXPECT_EQ(grepFile("short", "/etc/long", out), 3);
    file("/etc/many", many);
    EXPECT_EQ(grepFile("match", "/etc/many", out), 3);
}

TEST_F(AmOsinfoTest, PgrepListsMatchingProcessesOfTheFixtureProc)
{
    // The length 22 covers 16 characters of program name, 4 of interface and two zero bytes.
    // Without it the string would end at the first zero.
    process(12, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
    process(7, std::string("init\0", 5));
    file("/proc/self/cmdline", "dhcpcd-bin");  // not a process id
    file("/proc/34", "dhcpcd-bin");            // not a folder
    char out[512];
    EXPECT_EQ(pgrep("dhcpcd", out), 0);
    // Zero bytes come out as spaces, so the one that ends the last argument leaves a space before
    // the line end.
    EXPECT_STREQ(out, "12 /sbin/dhcpcd-bin eth0 \n");
    EXPECT_EQ(pgrep("init", out), 0);
    EXPECT_STREQ(out, "7 init \n");
    EXPECT_EQ(pgrep("sshd", out), 1);
    // A search without a match also empties the output, so the "7 init" of the call before does
    // not remain.
    EXPECT_STREQ(out, "");
    // Twenty command lines of 47 characters come to 940 and cannot fit in the output. Unlike grep,
    // pgrep still returns 0 and leaves a shortened, terminated list that starts with the lowest
    // matching id.
    for (int i = 100; i < 120; i++)
        process(i, "worker " + std::string(40, 'w'));
    EXPECT_EQ(pgrep("worker", out), 0);
    EXPECT_LT(strlen(out), 512u);
    EXPECT_EQ(strncmp(out, "100 worker ", 11), 0);
    // A root that has no "/proc" counts as no match, not as a separate error.
    vhSysSetRoot(root.file("none").c_str());
    EXPECT_EQ(pgrep("init", out), 1);
}

TEST_F(AmOsinfoTest, DhcpStatusFromClientProcessAndPidFile)
{
    struct Case {
        bool client, pidFile;
        int result, id;
    };
    // A result of 0 needs both the process and its pid file. The process alone means a client
    // still starting, -2, and without a process the result is -1 even if a pid file was left
    // behind. The id comes from the pid file if there is one, else from the process list, else it
    // is -1.
    for (const Case& c : {Case{true, true, 0, 4321}, Case{true, false, -2, 55}, Case{false, true, -1, 4321},
                          Case{false, false, -1, -1}}) {
        // Both folders are emptied, or the process and pid file of one case would decide the next.
        std::filesystem::remove_all(root.file("proc"));
        std::filesystem::remove_all(root.file("var"));
        process(3, std::string("bash\0", 5));
        if (c.client)
            process(55, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
        if (c.pidFile)
            file("/var/run/dhcpcd-eth0.pid", "4321\n");
        int id = 0;
        EXPECT_EQ(amOsinfoGetDhcpStatusNic(0, &id), c.result) << c.client << c.pidFile;
        EXPECT_EQ(id, c.id) << c.client << c.pidFile;
        EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), c.result);
        // The clients above belong to eth0, so eth1 has none in each case. The id pointer may be
        // null.
        EXPECT_EQ(amOsinfoGetDhcpStatusNic(1, nullptr), -1);
    }
}

TEST_F(AmOsinfoTest, InterfaceTwoIsRefusedEverywhere)
{
    // The junk shows that a refused index also clears the name, so a caller cannot go on with an
    // old one.
    char name[16] = "junk";
    EXPECT_EQ(NetworkInterfaceName(2, name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(NetworkInterfaceName(1, name), 0);
    EXPECT_STREQ(name, "eth1");
    amOsinfoDebugLevel = 1;
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(NetworkInterfaceName(0, nullptr), -1); }),
              "NetworkInterfaceName: Arg Error.\n");
    amOsinfoDebugLevel = 0;
    AM_OSINFO_NETWORK_PROPERTY p = {};
    AM_OSINFO_NETWORK_PROPERTY_EX ex = {};
    uint32_t address;
    EXPECT_EQ(amOsinfoGetDhcpStatusNic(2, nullptr), -1);
    EXPECT_EQ(amOsinfoExecDhcpNic(2), -1);
    EXPECT_EQ(amOsinfoGetParamByDhcpNic(2, 0), -1);
    EXPECT_EQ(amOsinfoModifyNetworkAdrNic(2, ip(1, 2, 3, 4), ip(255, 0, 0, 0)), -1);
    EXPECT_EQ(amOsinfoModifyNetworkPropertyNic(2, &p), -1);
    EXPECT_EQ(amOsinfoGetNetworkPropertyNicEx(2, &ex), -1);
    EXPECT_EQ(amOsinfoGetNetworkPropertyNic(2, &p), -1);
    EXPECT_EQ(GetIpAddressNic(2, &address), -1);
    EXPECT_EQ(SetIpAddressNic(2, ip(1, 2, 3, 4), ip(255, 0, 0, 0)), -1);
    // Refusal has to come before any effect: none of the calls above sent an interface request or
    // started a process.
    EXPECT_TRUE(vhNetLog().empty());
    EXPECT_TRUE(vhSysProcessLog().empty());
}

// The type follows the processor name in the "model name" line: Pentium 4 gives 1, Celeron 2 and
// another name 0. A missing line or a missing file gives -1, which keeps "unknown processor" apart
// from "cannot tell".
TEST_F(AmOsinfoTest, BoardTypeFromCpuinfo)
{
    struct Case {
        const char* text;
        int type;
    };
    for (const Case& c : {Case{"model name\t: Intel(R) Pentium(R) 4 CPU 3.00GHz\n", 1},
                          Case{"model name\t: Intel(R) Celeron(R) CPU 2.40GHz\n", 2},
                          Case{"model name\t: AMD Athlon(tm) 64\n", 0}, Case{"processor\t: 0\n", -1}}) {
        file("/proc/cpuinfo", c.text);
        EXPECT_EQ(amOsinfoGetBoardType(), c.type) << c.text;
    }
    std::filesystem::remove(root.file("proc/cpuinfo"));
    EXPECT_EQ(amOsinfoGetBoardType(), -1);
}

// Adds the files from which the full system record is put together. The expected values in the
// tests below are worked out from these texts, so both have to change together.
class AmOsinfoSystemTest : public AmOsinfoTest {
protected:
    void SetUp() override
    {
        AmOsinfoTest::SetUp();
        // The record holds megabytes, rounded down: 1034480 / 1024 is 1010.2, so 1010 is expected.
        file("/proc/meminfo", "MemTotal:      1034480 kB\nMemFree:        500000 kB\n");
        file("/proc/sys/kernel/osrelease", "2.6.18-varenholt-board\n");
        // Read as two digits of major version, two of minor and four of build: 1, 2 and 3, shown
        // as "1.02(BUILD 0003)".
        file("/boot/version", "01020003");
        // The capacity counts 512-byte sectors, 2048 to a megabyte: 160086528 / 2048 is 78167.25,
        // so 78167 is expected.
        file("/proc/ide/hdb/capacity", "160086528\n");
        file("/proc/ide/hdb/model", "DISK-MODEL-80\n");
        file("/proc/pci",
             "  Bus  0, device  31, function  0:\n    ISA bridge: Intel\n"
             "  Bus  1, device   0, function  0:\n    VGA compatible controller: nVidia Corporation NV43\n");
        file("/proc/driver/nvidia/cards/0", "Model: \t\t GeForce\nVideo BIOS: \t 05.43.02.70.00\n");
        // Plays the answer of lspci. The audio line becomes the sound controller, and the Motorola
        // line is what makes the code look for a baseboard.
        file("/.tools/lspci",
             "00:1f.5 Multimedia audio controller: Intel AC'97 Audio\n"
             "02:00.0 Bridge: Motorola MPC8272 PowerQUICC II\n");
        file("/proc/modules", "basebd 20000 1 - Live 0xf8a00000\n");
    }
};

TEST_F(AmOsinfoSystemTest, RecordFromFixtureRootAndSimulatedBaseboard)
{
    openBaseboard();
    AM_SYSTEMINFO info;
    // A field that the call leaves unset keeps the 0xCC bytes and fails its comparison below.
    memset(&info, 0xCC, sizeof info);
    EXPECT_EQ(amOsinfoGetSystemInformation(&info), 1);
    EXPECT_STREQ(info.kernelRelease, "2.6.18-varenholt");  // its first 16 bytes
    EXPECT_EQ(info.memoryMB, 1010u);
    EXPECT_EQ(info.bootMajor, 1);
    EXPECT_EQ(info.bootMinor, 2);
    EXPECT_EQ(info.bootBuild, 3);
    EXPECT_STREQ(info.bootVersion, "1.02(BUILD 0003)");
    EXPECT_EQ(info.diskCapacityMB, 78167u);
    // The disk model and the sound controller keep the line end of their source line, whereas the
    // graphics card and the video BIOS are cut to a single word.
    EXPECT_STREQ(info.diskModel, "DISK-MODEL-80\n");
    EXPECT_STREQ(info.graphicsCard, "Corporation");
    EXPECT_STREQ(info.videoBios, "05.43.02.70.00");
    EXPECT_STREQ(info.soundController, "00:1f.5 Multimedia audio controller: Intel AC'97 Audio\n");
    EXPECT_STREQ(info.baseboardSerial, "VHLBB-0000000001");
    EXPECT_STREQ(info.baseboardFirmware, "1.02a");  // the second block is in force
    EXPECT_EQ(info.sramSize, 262144u);
    bool ranLspci = false;
    // Searched instead of compared as a whole, because the test does not fix which other processes
    // may be logged.
    for (const auto& argv : vhSysProcessLog())
        ranLspci |= argv == std::vector<std::string>{"lspci"};
    EXPECT_TRUE(ranLspci);
}

TEST_F(AmOsinfoSystemTest, FirmwareBySelectorWord)
{
    openBaseboard();
    // Two firmware blocks lie at 32 and 64 and the serial id at 96. Byte 15 picks the block: 0
    // reads 1.01a from the first, 1 reads 1.02b from the second.
    uint8_t record[240] = {};
    record[32] = 1, record[33] = 1, record[34] = 'a';  // 1.01a, stored big-endian
    record[64] = 1, record[65] = 2, record[66] = 'b';
    memcpy(record + 96, "SERIAL-ID-123456", 16);
    lbbSimSetInfoRecord(record);
    char text[64];
    uint32_t bcd = 0;
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersion(text), 0);
    EXPECT_STREQ(text, "1.01a");
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersionBCD(&bcd), 0);
    // Major and minor fill the two upper bytes and the letter is left out, so 1, 1, 'a' gives
    // 0x01010000.
    EXPECT_EQ(bcd, 0x01010000u);
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(text), 0);
    EXPECT_STREQ(text, "SERIAL-ID-123456");
    record[15] = 1;
    lbbSimSetInfoRecord(record);
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersion(text), 0);
    EXPECT_STREQ(text, "1.02b");
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersionBCD(&bcd), 0);
    EXPECT_EQ(bcd, 0x01020000u);
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(nullptr), -2);
    EXPECT_EQ(amOsinfoGetBaseBoardSramSize(nullptr), -2);
}

TEST_F(AmOsinfoSystemTest, WithoutBaseboardOrReadableRecord)
{
    char text[64];
    uint32_t size;
    // The baseboard is not opened in this test, which gives -1. A null output pointer is told
    // apart from that by -2.
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(text), -1);
    EXPECT_EQ(amOsinfoGetBaseBoardSramSize(&size), -1);
    // The system files name a baseboard, but it cannot be read.
    AM_SYSTEMINFO info = {};
    // A marker value: when the baseboard cannot be read, the two texts become "Unknown" but the
    // size keeps what the caller had in it. The call as a whole still returns 1.
    info.sramSize = 77;
    EXPECT_EQ(amOsinfoGetSystemInformation(&info), 1);
    EXPECT_STREQ(info.baseboardSerial, "Unknown");
    EXPECT_STREQ(info.baseboardFirmware, "Unknown");
    EXPECT_EQ(info.sramSize, 77u);
    // No baseboard in lspci's answer.
    file("/.tools/lspci", "00:1f.5 Multimedia audio controller: Intel AC'97 Audio\n");
    EXPECT_EQ(amOsinfoGetSystemInformation(&info), 1);
    EXPECT_STREQ(info.baseboardFirmware, "-.--");
    // Memory information is required, so without it the whole call returns 0, while a missing
    // baseboard is tolerated.
    std::filesystem::remove(root.file("proc/meminfo"));
    EXPECT_EQ(amOsinfoGetSystemInformation(&info), 0);
}

TEST_F(AmOsinfoTest, SetAddressCutsMaskAndSetsBroadcastInOrder)
{
    struct Case {
        uint32_t mask, used, broadcast;
    };
    for (const Case& c : {Case{ip(255, 255, 0, 255), ip(255, 255, 0, 0), ip(192, 168, 255, 255)},
                          Case{ip(255, 255, 255, 0), ip(255, 255, 255, 0), ip(192, 168, 1, 255)}}) {
        // The reset empties the request log, so that the count of seven holds for each case. The
        // interface has to be declared again after it.
        vhSysReset();
        vhNetSetInterface({"eth0", IFF_UP | IFF_RUNNING | IFF_BROADCAST, 0, 0, 0});
        amOsinfoDebugLevel = 1;
        std::string out;
        out = captureStderr([&] { EXPECT_EQ(SetIpAddressNic(0, ip(192, 168, 1, 10), c.mask), 0); });
        amOsinfoDebugLevel = 0;
        char expect[64];
        snprintf(expect, sizeof expect, "CalcNetmask Netmask: %08X\n", ntohl(c.used));
        EXPECT_EQ(out, expect);
        std::vector<VhNetRequest> log = vhNetLog();
        ASSERT_EQ(log.size(), 7u);
        // The interface goes down first, then address, mask and broadcast are set, and only then
        // does it come up again. The flags are read before both changes, so that just the up bit
        // differs and the running and broadcast bits survive.
        const unsigned long order[] = {SIOCGIFFLAGS,  SIOCSIFFLAGS, SIOCSIFADDR, SIOCSIFNETMASK,
                                       SIOCSIFBRDADDR, SIOCGIFFLAGS, SIOCSIFFLAGS};
        for (size_t i = 0; i < log.size(); i++) {
            EXPECT_EQ(log[i].request, order[i]) << i;
            EXPECT_EQ(log[i].name, "eth0");
        }
        EXPECT_EQ(log[1].value, (uint32_t)(IFF_RUNNING | IFF_BROADCAST));
        EXPECT_EQ(log[2].value, ip(192, 168, 1, 10));
        EXPECT_EQ(log[3].value, c.used);
        EXPECT_EQ(log[4].value, c.broadcast);
        EXPECT_EQ(log[6].value, (uint32_t)(IFF_UP | IFF_RUNNING | IFF_BROADCAST));
        uint32_t address = 0;
        EXPECT_EQ(GetIpAddressNic(0, &address), 0);
        EXPECT_EQ(address, ip(192, 168, 1, 10));
    }
    // Makes the mask request fail. The call returns -1 and its message names that step, after the
    // line with the computed mask.
    vhNetFailRequest(SIOCSIFNETMASK, 0);
    amOsinfoDebugLevel = 1;
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(SetIpAddressNic(0, ip(10, 0, 0, 1), ip(255, 0, 0, 0)), -1); }),
              "CalcNetmask Netmask: FF000000\nam_osinfo.c:SetIpAddressNic: failed ioctl(set netmask) errno 5\n");
    // An interface that is down reads as 0.0.0.1.
    vhNetSetInterface({"eth1", 0, ip(10, 0, 0, 9), 0, 0});
    uint32_t address = 0;
    EXPECT_EQ(GetIpAddressNic(1, &address), 0);
    EXPECT_EQ(address, ip(0, 0, 0, 1));
}

// Addresses are hex words with the first part in the lowest byte: 0101A8C0 is 192.168.1.1. The
// rows are the default route and the network route of eth0, a route of eth1, and an eth0 route
// whose flags are 0.
const char kRoutes[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth1\t0000000A\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"
    "eth0\t0002A8C0\t00000000\t0000\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

TEST_F(AmOsinfoTest, PropertyChangeDeletesRoutesAndWritesNameServers)
{
    file("/proc/net/route", kRoutes);
    file("/etc/resolv.conf", "nameserver 9.9.9.9\n");
    AM_OSINFO_NETWORK_PROPERTY p = {0, ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 1),
                                    ip(192, 168, 1, 2), 0};
    std::string out = captureStderr([&] { EXPECT_EQ(amOsinfoModifyNetworkProperty(&p), 0); });
    // Two of the four routes are deleted: the eth1 row belongs to the other interface, and the
    // last row is not marked as up.
    EXPECT_EQ(out,
              "am_osinfo.c:DelAllRouteNic: destination default gateway 0101A8C0\n"
              "am_osinfo.c:DelAllRouteNic: destination 0001A8C0 netmask 00FFFFFF\n");
    std::vector<VhNetRequest> log = vhNetLog();
    // Two deletions, the seven requests of an address change and one new route. So the address
    // request sits at 2 + 2 = 4 and the gateway at 9.
    ASSERT_EQ(log.size(), 2u + 7u + 1u);
    EXPECT_EQ(log[0].request, (unsigned long)SIOCDELRT);
    EXPECT_EQ(log[0].destination, 0u);
    EXPECT_EQ(log[0].routeFlags, (uint32_t)RTF_UP);
    EXPECT_EQ(log[1].request, (unsigned long)SIOCDELRT);
    EXPECT_EQ(log[1].destination, ip(192, 168, 1, 0));
    EXPECT_EQ(log[1].mask, ip(255, 255, 255, 0));
    EXPECT_EQ(log[1].name, "eth0");
    EXPECT_EQ(log[4].request, (unsigned long)SIOCSIFADDR);
    EXPECT_EQ(log[9].request, (unsigned long)SIOCADDRT);
    EXPECT_EQ(log[9].gateway, ip(192, 168, 1, 1));
    EXPECT_EQ(log[9].routeFlags, (uint32_t)(RTF_UP | RTF_GATEWAY));
    std::string resolv;
    ASSERT_TRUE(testenv::readFile(root.file("etc/resolv.conf"), &resolv));
    EXPECT_EQ(resolv, "nameserver 192.168.1.2\n");
    EXPECT_EQ(amOsinfoModifyNetworkProperty(nullptr), -2);

    // Interface 1 keeps the resolver file.
    vhSysReset();
    vhNetSetInterface({"eth1", 0, 0, 0, 0});
    captureStderr([&] { EXPECT_EQ(amOsinfoModifyNetworkPropertyNic(1, &p), 0); });
    ASSERT_TRUE(testenv::readFile(root.file("etc/resolv.conf"), &resolv));
    EXPECT_EQ(resolv, "nameserver 192.168.1.2\n");
    // No routes of its own to delete: the change goes on with its message.
    file("/proc/net/route", "Iface\tDestination\n");
    amOsinfoDebugLevel = 1;
    out = captureStderr([&] { EXPECT_EQ(amOsinfoModifyNetworkAdrNic(1, ip(10, 1, 1, 1), ip(255, 0, 0, 0)), 0); });
    // At this debug level other messages are printed too, such as the computed mask, so the text
    // is searched for.
    EXPECT_NE(out.find("amOsinfoModifyNetworkAdrNic: delete all route table error.\n"), std::string::npos);
}

TEST_F(AmOsinfoTest, PropertyReadBack)
{
    file("/proc/net/route", kRoutes);
    // The same server twice counts as one, so the second name server reads as 0 until the file
    // names a different one.
    file("/etc/resolv.conf", "search local\nnameserver 192.168.1.2\nnameserver 192.168.1.2\n");
    vhNetSetInterface({"eth0", IFF_UP | IFF_RUNNING, ip(192, 168, 1, 10), ip(255, 255, 255, 0), 0});
    AM_OSINFO_NETWORK_PROPERTY_EX ex;
    // Markers in fields that this call must leave as they were: both reserved words and, for this
    // variant, the flags.
    ex.reserved[0] = 0x11111111;
    ex.reserved[1] = 0x22222222;
    ex.property.flags = 0xF0;
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&ex), 0);
    EXPECT_EQ(ex.reserved[0], 0x11111111u);
    EXPECT_EQ(ex.reserved[1], 0x22222222u);
    EXPECT_EQ(ex.property.flags, 0xF0u);
    EXPECT_EQ(ex.property.address, ip(192, 168, 1, 10));
    EXPECT_EQ(ex.property.mask, ip(255, 255, 255, 0));
    EXPECT_EQ(ex.property.gateway, ip(192, 168, 1, 1));
    EXPECT_EQ(ex.property.nameServer1, ip(192, 168, 1, 2));
    EXPECT_EQ(ex.property.nameServer2, 0u);
    file("/etc/resolv.conf", "nameserver 192.168.1.2\nnameserver 8.8.8.8\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&ex), 0);
    EXPECT_EQ(ex.property.nameServer2, ip(8, 8, 8, 8));
    // One name server that is not an address makes the whole call fail, although the first line is
    // good.
    file("/etc/resolv.conf", "nameserver 192.168.1.2\nnameserver bogus\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&ex), -1);

    // A static interface: filled, but -1; a DHCP client without an address: -2.
    AM_OSINFO_NETWORK_PROPERTY p = {};
    file("/etc/resolv.conf", "nameserver 1.1.1.1\n");
    EXPECT_EQ(amOsinfoGetNetworkProperty(&p), -1);
    EXPECT_EQ(p.address, ip(192, 168, 1, 10));
    EXPECT_EQ(p.nameServer1, ip(1, 1, 1, 1));
    process(300, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
    // While the client is still starting, flag bit 0 is set and the address reads as 0, even
    // though the interface already has one. The pid file below makes that address count.
    EXPECT_EQ(amOsinfoGetNetworkProperty(&p), -2);
    EXPECT_EQ(p.flags & 1, 1u);
    EXPECT_EQ(p.address, 0u);
    file("/var/run/dhcpcd-eth0.pid", "300\n");
    EXPECT_EQ(amOsinfoGetNetworkProperty(&p), 0);
    EXPECT_EQ(p.address, ip(192, 168, 1, 10));
    // No default route of the interface.
    file("/proc/net/route", "Iface\tDestination\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&ex), -1);
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(nullptr), -2);
}

TEST_F(AmOsinfoTest, DhcpStartStopThroughRecordedProcesses)
{
    // With the hook in place a logged "dhcpcd" changes "/proc", so the later calls find the client
    // that an earlier one started.
    vhSysSetProcessHook(&dhcpClient);
    EXPECT_EQ(amOsinfoGetParamByDhcp(2), -2);
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), -2);
    auto log = vhSysProcessLog();
    // Both calls above return -2, yet only one start is logged.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (std::vector<std::string>{"dhcpcd", "eth0"}));
    std::vector<VhNetRequest> net = vhNetLog();
    ASSERT_EQ(net.size(), 8u);
    EXPECT_EQ(net[2].value, ip(0, 0, 0, 1));
    EXPECT_EQ(net[3].value, ip(255, 255, 255, 0));
    EXPECT_EQ(net[7].request, (unsigned long)SIOCADDRT);
    EXPECT_EQ(net[7].gateway, ip(0, 0, 0, 1));
    // Starting: asked again, it is still starting.
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), -2);
    // Running with its pid file: mode 0 keeps it, mode 1 restarts it.
    file("/var/run/dhcpcd-eth0.pid", "300\n");
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), 0);
    // The stop removes the pid file and the new start does not write one, so a restart answers -2
    // again and not 0.
    EXPECT_EQ(amOsinfoGetParamByDhcp(1), -2);
    log = vhSysProcessLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], (std::vector<std::string>{"dhcpcd", "-k", "eth0"}));
    EXPECT_EQ(log[2], (std::vector<std::string>{"dhcpcd", "eth0"}));

    // Interface 1 starts with "-R".
    EXPECT_EQ(amOsinfoExecDhcpNic(1), 0);
    EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"dhcpcd", "-R", "eth1"}));
    EXPECT_EQ(amOsinfoRequestDhcpEth0(nullptr), -2);
}

TEST_F(AmOsinfoTest, KillAndAddressChangeStopTheClient)
{
    vhSysSetProcessHook(&dhcpClient);
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 1);  // nothing runs
    // Starting client without pid file: SIGTERM to its id.
    process(300, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);
    EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"kill", "-15", "300"}));
    // With the pid file: "dhcpcd -k eth0".
    process(300, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
    // The pid file marks the client as fully running, which selects dhcpcd's own stop command over
    // a signal.
    file("/var/run/dhcpcd-eth0.pid", "300\n");
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);
    EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"dhcpcd", "-k", "eth0"}));

    // An address change stops a starting client with SIGTERM before it sets anything.
    process(300, std::string("/sbin/dhcpcd-bin\0eth0\0", 22));
    file("/proc/net/route", kRoutes);
    file("/etc/resolv.conf", "nameserver 9.9.9.9\n");
    captureStderr([] { EXPECT_EQ(amOsinfoModifyNetworkAdr(ip(10, 0, 0, 7), ip(255, 0, 0, 0)), 0); });
    EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"kill", "-15", "300"}));
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
    // An address change names no servers, so for interface 0 the resolver file is removed. A
    // property change writes a new one instead.
    EXPECT_FALSE(std::filesystem::exists(root.file("etc/resolv.conf")));
}

TEST_F(AmOsinfoTest, MacAddressIncrement)
{
    struct Case {
        uint8_t mac[6];
        int result;
        uint8_t out[6];
    };
    // A valid address begins with these three bytes. The last case flips one bit of the first byte
    // and is therefore refused.
    const uint8_t* p = TarqMacAddress;
    // The lower three bytes are one 24-bit number with carry: 12 FF FF plus 1 is 13 00 00. That
    // number is also the result, so -1 stays free for errors, including FF FF FF, which has no
    // successor.
    const Case cases[] = {
        {{p[0], p[1], p[2], 0x12, 0xFF, 0xFF}, 0x130000, {p[0], p[1], p[2], 0x13, 0x00, 0x00}},
        {{p[0], p[1], p[2], 0x00, 0x00, 0x00}, 1, {p[0], p[1], p[2], 0x00, 0x00, 0x01}},
        {{p[0], p[1], p[2], 0xFF, 0xFF, 0xFF}, -1, {}},
        {{(uint8_t)(p[0] ^ 1), p[1], p[2], 0x12, 0xFF, 0xFF}, -1, {}},
    };
    for (const Case& c : cases) {
        uint8_t out[6] = {};
        EXPECT_EQ(amMacAddressIncrement(c.mac, out), c.result);
        // After a refusal the contents of the output are left open and not compared.
        if (c.result >= 0) {
            EXPECT_EQ(memcmp(out, c.out, 6), 0);
        }
    }
    EXPECT_EQ(amMacAddressIsValid(cases[0].mac), 1);
    EXPECT_EQ(amMacAddressIsValid(cases[3].mac), 0);
}

}  // namespace
