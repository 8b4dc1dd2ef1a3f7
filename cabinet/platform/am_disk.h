// Release images on storage devices: boot ids (the header naming a release,
// its size and segments with an MD5 digest each), volumes found on a device,
// and the check, copy, verify and erase of images segment by segment.
#pragma once
#include <cstddef>
#include <cstdint>

#define AM_DISK_MAX 10
#define AM_DISK_SECTOR_SIZE 512
#define AM_DISK_BOOTID_SIZE 32768
#define AM_DISK_SEGMENT_MAX 2016
#define AM_DISK_BOOTID_FILE "/tmp/tarqboot/bootid"

// The header at an image's start sector; integers little-endian.
struct AM_DISK_BOOTID {
    uint32_t crc;            // CRC-32 of bytes 4 to headerSize - 1
    uint32_t headerSize;     // 2048 to 32768, a multiple of 2048
    char magic[4];           // "BTID" release, "SKIP" control image
    uint8_t format;          // 0
    uint8_t release;
    uint8_t subRelease;
    uint8_t reserved15;
    char gameId[4];
    uint16_t stampFirst;     // release stamp, compared first
    uint8_t stamp[5];        // then these in order
    uint8_t reserved27[5];
    uint32_t imageSizeKB;    // after the header
    uint32_t dataSizeKB;
    uint32_t segmentCount;
    uint32_t segmentSizeKB;
    uint8_t reserved48[464];
    uint8_t md5[AM_DISK_SEGMENT_MAX][16];
};
static_assert(sizeof(AM_DISK_BOOTID) == AM_DISK_BOOTID_SIZE, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, headerSize) == 4, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, magic) == 8, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, format) == 12, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, release) == 13, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, subRelease) == 14, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, gameId) == 16, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, stampFirst) == 20, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, stamp) == 22, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, imageSizeKB) == 32, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, dataSizeKB) == 36, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, segmentCount) == 40, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, segmentSizeKB) == 44, "boot id");
static_assert(offsetof(AM_DISK_BOOTID, md5) == 512, "boot id");

struct AM_DISK_VOLUME_ENTRY {
    int32_t descriptor;
    uint32_t startSector;
    AM_DISK_BOOTID bootId;
    AM_DISK_VOLUME_ENTRY* source;   // the source volume's entry to copy from
    int32_t copyFlag;               // 1: write boot id and image from the source
    uint32_t invalidSegments;
    uint32_t invalidKB;
    uint8_t segmentFlags[AM_DISK_SEGMENT_MAX];  // 1 valid, 0 invalid
};

struct AM_DISK_VOLUME {
    int32_t descriptor;             // the volume's own device; -1 when none
    int32_t count;
    AM_DISK_VOLUME_ENTRY entries[AM_DISK_MAX];
    int32_t skipped;
    int32_t abort;
    uint32_t totalSegments;
    uint32_t totalKB;
    uint32_t invalidSegments;
    uint32_t invalidKB;
};

struct AM_DISK_PROGRESS {
    int32_t entry;
    int32_t segment;
    float percent;
};

struct AM_DISK_CONTEXT {
    int32_t initialised;
    uint32_t crcTable[256];
};
extern AM_DISK_CONTEXT amDiskContext;

// Results: 0; 1 nothing to do; 2 aborted; -1 bad entry or device not open;
// -2 seek, read, write or open failed; -3 invalid boot id or failed verify;
// -4 no source entry; -5 boot id file; -6 end of a source walk.
int amDiskInit();
int amDiskExit();
int amDiskSeek(int descriptor, uint32_t sector);
int amDiskRead(int descriptor, void* buffer, uint32_t size);
int amDiskWrite(int descriptor, const void* buffer, uint32_t size);
int amDiskClear(int descriptor, uint8_t fill, uint32_t size);

uint32_t amDiskBootIdValidate(AM_DISK_BOOTID* bootId);
int amDiskBootIdIsValid(const AM_DISK_BOOTID* bootId);
int amDiskBootIdIsRelease(const AM_DISK_BOOTID* bootId);
int amDiskBootIdIsControl(const AM_DISK_BOOTID* bootId);
int amDiskBootIdIsMatched(const AM_DISK_BOOTID* bootId, const char* gameId, uint8_t release);
int amDiskBootIdIsSame(const AM_DISK_BOOTID* bootId, const char* gameId, uint8_t release, uint8_t subRelease);
int amDiskBootIdIsUpdated(const AM_DISK_BOOTID* a, const AM_DISK_BOOTID* b);
uint32_t amDiskBootIdGetNextSectorNo(const AM_DISK_BOOTID* bootId, uint32_t startSector);
uint32_t amDiskBootIdGetSegmentSectorNo(const AM_DISK_BOOTID* bootId, uint32_t segment, uint32_t startSector);
uint32_t amDiskBootIdGetSegmentSize(const AM_DISK_BOOTID* bootId, uint32_t segment);
int amDiskBootIdRead(int descriptor, AM_DISK_BOOTID* buffer);
int amDiskBootIdWrite(int descriptor, const AM_DISK_BOOTID* bootId);
int amDiskBootIdWriteTemporary(const AM_DISK_BOOTID* bootId);
int amDiskBootIdReadTemporary(void* buffer);
int amDiskBootIdClearTemporary();

int amDiskSegmentIsValid(int descriptor, const AM_DISK_BOOTID* bootId, uint32_t segment);
int amDiskSegmentCopy(int source, int destination, const AM_DISK_BOOTID* bootId, uint32_t segment);
int amDiskSegmentIsValidCopy(int source, int destination, const AM_DISK_BOOTID* bootId, uint32_t segment);

int amDiskVolumeInit(AM_DISK_VOLUME* volume);
int amDiskVolumeAbort(AM_DISK_VOLUME* volume);
int amDiskVolumeOpen(AM_DISK_VOLUME* volume, const char* path, int flags);
int amDiskSrcVolumeOpen(AM_DISK_VOLUME* volume, const char* path);
int amDiskDstVolumeOpen(AM_DISK_VOLUME* volume, const char* path);
int amDiskVolumeClose(AM_DISK_VOLUME* volume);
AM_DISK_VOLUME_ENTRY* amDiskVolumeFindDevice(AM_DISK_VOLUME* volume, int descriptor);
int amDiskVolumeCloseDevice(int* descriptor);
int amDiskVolumeCloseAllDevice(AM_DISK_VOLUME* volume);
int amDiskVolumeSearch(AM_DISK_VOLUME* volume, uint32_t startSector);
int amDiskSrcVolumeSearch(AM_DISK_VOLUME* volume, const char* gameId, uint8_t release, uint32_t startSector);
int amDiskDstVolumeSearch(AM_DISK_VOLUME* source, AM_DISK_VOLUME* destination, const char* gameId, uint8_t release,
                          uint32_t startSector);
AM_DISK_VOLUME_ENTRY* amDiskVolumeFind(AM_DISK_VOLUME* volume, const char* gameId, uint8_t release,
                                       uint8_t subRelease);
int amDiskVolumeCheckState(AM_DISK_VOLUME* volume);
int amDiskVolumeValidateDiskState(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeInvalidateDiskState(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeSetProgress(AM_DISK_VOLUME* volume, int entry, int segment, AM_DISK_PROGRESS* progress);
int amDiskVolumeCheckDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress);
int amDiskVolumeCheckDisk(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeCopyDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress);
int amDiskVolumeCopyDisk(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeVerifyDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress);
int amDiskVolumeVerifyDisk(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeCopyBootId(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeVerifyBootId(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeClearBootId(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumeClearDiskPadding(AM_DISK_VOLUME* volume, int entry, uint8_t fill);
int amDiskVolumeAppend(AM_DISK_VOLUME* volume, AM_DISK_VOLUME_ENTRY* source);
int amDiskVolumeDelete(AM_DISK_VOLUME* volume, int entry);
int amDiskVolumePrintInvalidSegmentList(AM_DISK_VOLUME* volume, int entry);
