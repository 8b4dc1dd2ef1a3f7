// OS and network information: the system page's record (kernel, memory,
// disk, graphics, sound, boot version, baseboard), the baseboard's serial id,
// firmware and backup memory size, the DHCP client of the two interfaces,
// their address, mask, gateway and name servers, the text helpers these use,
// and the maker's MAC addresses. System files, tools and socket requests go
// through the system layer (varenholt/sysroot).
#pragma once
#include <cstddef>
#include <cstdint>

// Interface property; addresses and masks in network byte order.
struct AM_OSINFO_NETWORK_PROPERTY {
    uint32_t flags;        // bit 0: a DHCP client serves the interface
    uint32_t address;
    uint32_t mask;
    uint32_t gateway;
    uint32_t nameServer1;
    uint32_t nameServer2;
};
static_assert(sizeof(AM_OSINFO_NETWORK_PROPERTY) == 24, "interface property");

// The extended record: two words left as the caller set them, then the property.
struct AM_OSINFO_NETWORK_PROPERTY_EX {
    uint32_t reserved[2];
    AM_OSINFO_NETWORK_PROPERTY property;
};
static_assert(sizeof(AM_OSINFO_NETWORK_PROPERTY_EX) == 32, "extended interface property");
static_assert(offsetof(AM_OSINFO_NETWORK_PROPERTY_EX, property) == 8, "extended interface property");

struct AM_SYSTEMINFO {
    char kernelRelease[32];
    uint8_t bootMajor;
    uint8_t bootMinor;
    uint16_t bootBuild;
    char bootVersion[24];
    uint32_t memoryMB;
    char diskModel[64];
    uint32_t diskCapacityMB;
    char baseboardSerial[64];
    char baseboardFirmware[64];
    uint32_t sramSize;
    char graphicsCard[64];
    char soundController[64];
    char videoBios[64];
};
static_assert(sizeof(AM_SYSTEMINFO) == 456, "system information record");

extern const uint8_t TarqMacAddress[3];

int amOsinfoGetBaseBoardSerialId(char* text);
int amOsinfoGetBaseBoardFirmVersion(char* text);
int amOsinfoGetBaseBoardFirmVersionBCD(uint32_t* out);
int amOsinfoGetBaseBoardSramSize(uint32_t* out);
int amOsinfoGetBoardType();
int amOsinfoGetSystemInformation(AM_SYSTEMINFO* info);

int amOsinfoGetDhcpStatusNic(int nic, int* processId);
int amOsinfoGetDhcpStatusEth0Ex(int* processId);
int amOsinfoGetDhcpStatusEth0();
int amOsinfoExecDhcpNic(int nic);
int amOsinfoExecDhcpEth0();
int amOsinfoRequestDhcpEth0(const void* anything);
int amOsinfoKillDhcpEth0();
int amOsinfoGetParamByDhcpNic(int nic, int mode);
int amOsinfoGetParamByDhcp(int mode);
int amOsinfoModifyNetworkAdrNic(int nic, uint32_t address, uint32_t mask);
int amOsinfoModifyNetworkAdr(uint32_t address, uint32_t mask);
int amOsinfoModifyNetworkPropertyNic(int nic, const AM_OSINFO_NETWORK_PROPERTY* property);
int amOsinfoModifyNetworkProperty(const AM_OSINFO_NETWORK_PROPERTY* property);
int amOsinfoGetNetworkPropertyNicEx(int nic, AM_OSINFO_NETWORK_PROPERTY_EX* property);
int amOsinfoGetNetworkPropertyEth0(AM_OSINFO_NETWORK_PROPERTY_EX* property);
int amOsinfoGetNetworkPropertyNic(int nic, AM_OSINFO_NETWORK_PROPERTY* property);
int amOsinfoGetNetworkProperty(AM_OSINFO_NETWORK_PROPERTY* property);

// "eth0" or "eth1" in a 16-byte field; -1 (empty name) for another number.
int NetworkInterfaceName(int nic, char* name);
int GetIpAddressNic(int nic, uint32_t* address);
int SetIpAddressNic(int nic, uint32_t address, uint32_t mask);
// Appends "/proc/net/route" to text (10240 bytes); 0, or -1.
int getRoutingTablesString(char* text);

// Text helpers; outputs hold 512 bytes.
int awk(int n, const char* text, char* field);
int grepFile(const char* pattern, const char* file, char* lines);
int grep(const char* pattern, const char* text, char* output);
int pgrep(const char* pattern, char* text);

int amMacAddressIsValid(const uint8_t* mac);
int amMacAddressIncrement(const uint8_t* mac, uint8_t* out);
