/*
 * Manages release images laid end to end on a disk, each a boot id header followed by fixed-size
 * segments with MD5 digests. The search functions follow the chain of headers and fill the entries
 * of a volume; for a destination they also pair entries with a source volume and plan what has to
 * be copied. amDiskVolumeCheckDisk then flags the bad segments, the copy and verify calls walk
 * those flags, and the boot id itself is written separately. All transfers start at the
 * descriptor's current position, so a seek has to come first. Negative results are errors, 1 means
 * nothing to do and 2 means aborted.
 */
#include "cabinet/platform/am_disk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_lib.h"
#include "cabinet/platform/am_md5.h"
#include "varenholt/sysroot/vh_sysroot.h"

AM_DISK_CONTEXT amDiskContext;

#define DISK_MSG(...) amDebugPrint(amDiskDebugLevel, __VA_ARGS__)

static const uint32_t COPY_BLOCK = 2048;

int amDiskInit()
{
    memset(&amDiskContext, 0, sizeof amDiskContext);
    amCrc32RCreateTable(amDiskContext.crcTable);
    amDiskContext.initialised = 1;
    return 0;
}

int amDiskExit()
{
    memset(&amDiskContext, 0, sizeof amDiskContext);
    return 0;
}

int amDiskSeek(int descriptor, uint32_t sector)
{
    // Widening before the multiplication matters: a 32-bit product would wrap for sectors beyond 4
    // GB.
    off64_t offset = (off64_t)sector * AM_DISK_SECTOR_SIZE;
    return lseek64(descriptor, offset, SEEK_SET) == offset ? 0 : -2;
}

int amDiskRead(int descriptor, void* buffer, uint32_t size)
{
    ssize_t n;
    // Only an interrupted call is repeated. A short transfer is not continued but reported as -2,
    // with the file position already moved.
    while ((n = read(descriptor, buffer, size)) < 0 && errno == EINTR) {
    }
    return n == (ssize_t)size ? 0 : -2;
}

int amDiskWrite(int descriptor, const void* buffer, uint32_t size)
{
    ssize_t n;
    while ((n = write(descriptor, buffer, size)) < 0 && errno == EINTR) {
    }
    return n == (ssize_t)size ? 0 : -2;
}

int amDiskClear(int descriptor, uint8_t fill, uint32_t size)
{
    uint8_t block[COPY_BLOCK];
    memset(block, fill, sizeof block);
    while (size > 0) {
        // The last write takes what is left: 5000 bytes go out as 2048, 2048 and 904.
        uint32_t n = size < COPY_BLOCK ? size : COPY_BLOCK;
        if (amDiskWrite(descriptor, block, n) != 0)
            return -2;
        size -= n;
    }
    return 0;
}

// Boot ids

static uint32_t _amDiskCrc(const AM_DISK_BOOTID* bootId)
{
    // Builds the table on first use, so boot ids can be checked without an earlier amDiskInit.
    if (!amDiskContext.initialised)
        amDiskInit();
    // Covers the header from its fifth byte to headerSize. The caller must have passed headerSize
    // through _amDiskHeaderSizeOk, as a size below 4 would wrap the length and a large one would
    // read past the structure.
    return amCrc32RGet(amDiskContext.crcTable, bootId->headerSize - 4, reinterpret_cast<const uint8_t*>(bootId) + 4,
                       0xFFFFFFFFu);
}

// Accepts multiples of 2048 up to the size of the buffer. The lower bound is needed because 0
// would pass the remainder test.
static bool _amDiskHeaderSizeOk(uint32_t size) { return size >= 2048 && size <= AM_DISK_BOOTID_SIZE && size % 2048 == 0; }

// Seals a boot id by storing its checksum, so it has to run after the last change to a covered
// field. Returns the checksum, or 0 for a null pointer or a bad header size.
uint32_t amDiskBootIdValidate(AM_DISK_BOOTID* bootId)
{
    if (!bootId || !_amDiskHeaderSizeOk(bootId->headerSize))
        return 0;
    bootId->crc = _amDiskCrc(bootId);
    return bootId->crc;
}

int amDiskBootIdIsValid(const AM_DISK_BOOTID* bootId)
{
    if (!bootId)
        return 0;
    // The size test must stay ahead of the checksum, whose length is taken from headerSize.
    if (!_amDiskHeaderSizeOk(bootId->headerSize)) {
        DISK_MSG("amDiskBootIdIsValid: Invalid header size.\n");
        return 0;
    }
    if (_amDiskCrc(bootId) != bootId->crc) {
        DISK_MSG("amDiskBootIdIsValid: Crc broken.\n");
        return 0;
    }
    if (!amDiskBootIdIsRelease(bootId) && !amDiskBootIdIsControl(bootId)) {
        DISK_MSG("amDiskBootIdIsValid: Unknown magic header.\n");
        return 0;
    }
    if (bootId->format != 0) {
        DISK_MSG("amDiskBootIdIsValid: Unknown header format.\n");
        return 0;
    }
    // The digests must lie inside the header and the segment flags hold at
    // most AM_DISK_SEGMENT_MAX, else a corrupt count would reach past both.
    if (bootId->segmentCount > (bootId->headerSize - 512) / 16) {
        DISK_MSG("amDiskBootIdIsValid: Invalid segment count.\n");
        return 0;
    }
    return 1;
}

int amDiskBootIdIsRelease(const AM_DISK_BOOTID* bootId) { return bootId && memcmp(bootId->magic, "BTID", 4) == 0; }

int amDiskBootIdIsControl(const AM_DISK_BOOTID* bootId) { return bootId && memcmp(bootId->magic, "SKIP", 4) == 0; }

int amDiskBootIdIsMatched(const AM_DISK_BOOTID* bootId, const char* gameId, uint8_t release)
{
    return amDiskBootIdIsRelease(bootId) && gameId && memcmp(bootId->gameId, gameId, 4) == 0 &&
           bootId->release == release;
}

int amDiskBootIdIsSame(const AM_DISK_BOOTID* bootId, const char* gameId, uint8_t release, uint8_t subRelease)
{
    return amDiskBootIdIsMatched(bootId, gameId, release) && bootId->subRelease == subRelease;
}

// Tells whether a is older than b, where both must be the same game, release and subrelease.
// stampFirst decides first, then stamp[0] to stamp[4] in order; for example equal stampFirst with
// stamps 3, 9 against 3, 10 gives 1. Equal stamps give 0, so an identical image is not taken as an
// update.
int amDiskBootIdIsUpdated(const AM_DISK_BOOTID* a, const AM_DISK_BOOTID* b)
{
    if (!amDiskBootIdIsRelease(a) || !amDiskBootIdIsSame(b, a->gameId, a->release, a->subRelease))
        return 0;
    if (a->stampFirst != b->stampFirst)
        return a->stampFirst < b->stampFirst;
    for (int i = 0; i < 5; i++)
        if (a->stamp[i] != b->stamp[i])
            return a->stamp[i] < b->stamp[i];
    return 0;
}

uint32_t amDiskBootIdGetNextSectorNo(const AM_DISK_BOOTID* bootId, uint32_t startSector)
{
    // A kilobyte is two sectors. Taking 512-byte sectors, a 2048-byte header at sector 100 with a
    // 1000 KB image puts the next boot id at 100 + 4 + 2000 = 2104.
    return startSector + bootId->headerSize / AM_DISK_SECTOR_SIZE + 2 * bootId->imageSizeKB;
}

// Segments lie at a fixed stride of segmentSizeKB whatever data they hold. Passing segmentCount as
// the segment gives the first sector after the last one, which amDiskVolumeClearDiskPadding uses.
uint32_t amDiskBootIdGetSegmentSectorNo(const AM_DISK_BOOTID* bootId, uint32_t segment, uint32_t startSector)
{
    return startSector + bootId->headerSize / AM_DISK_SECTOR_SIZE + segment * bootId->segmentSizeKB * 2;
}

// Returns the bytes of real data in a segment; only the last one can be shorter than the stride.
// With 3 segments of 1024 KB and 2500 KB of data, segments 0 and 1 are full and segment 2 holds
// 2500 - 2048 = 452 KB.
uint32_t amDiskBootIdGetSegmentSize(const AM_DISK_BOOTID* bootId, uint32_t segment)
{
    if (segment >= bootId->segmentCount)
        return 0;
    uint32_t full = bootId->segmentSizeKB * 1024;
    if (segment + 1 < bootId->segmentCount || bootId->dataSizeKB == bootId->segmentCount * bootId->segmentSizeKB)
        return full;
    uint32_t before = (bootId->segmentCount - 1) * bootId->segmentSizeKB;
    uint32_t last = bootId->dataSizeKB > before ? (bootId->dataSizeKB - before) * 1024 : 0;
    // Caps the size at one stride when dataSizeKB claims more than the segments can hold; a claim
    // that ends before the last segment has already become 0.
    return last < full ? last : full;
}

int amDiskBootIdRead(int descriptor, AM_DISK_BOOTID* buffer)
{
    // Reads the largest header size whatever headerSize says, so the descriptor may end up beyond
    // the header and must be positioned again before segments are read.
    if (!buffer || amDiskRead(descriptor, buffer, AM_DISK_BOOTID_SIZE) != 0)
        return -2;
    return amDiskBootIdIsValid(buffer) ? 0 : -3;
}

int amDiskBootIdWrite(int descriptor, const AM_DISK_BOOTID* bootId)
{
    if (!amDiskBootIdIsValid(bootId))
        return -3;
    // Writes only headerSize bytes, which can be less than amDiskBootIdRead fetches from the same
    // place.
    int result = amDiskWrite(descriptor, bootId, bootId->headerSize);
    if (result != 0) {
        DISK_MSG("amDiskBootIdWrite(fd=%d): write failed.(err=%d)\n", descriptor, result);
        return result;
    }
    return 0;
}

// The boot id file lies below the system layer's root; "cd", "mkdir" and
// "rm" of the shell are the calls of the same names on the same paths.
int amDiskBootIdWriteTemporary(const AM_DISK_BOOTID* bootId)
{
    if (!bootId)
        return -1;
    struct stat64 st;
    bool isFolder = vhSysStat("/tmp/tarqboot", &st) == 0 && S_ISDIR(st.st_mode);
    if (!isFolder && vhSysMkdir("/tmp/tarqboot", 0777) != 0)
        return -5;
    // O_TRUNC empties the file before the boot id is looked at. One with another magic or format
    // thus leaves an empty file and a result of 0, and amDiskBootIdReadTemporary then returns -5
    // for it.
    int fd = vhSysOpen(AM_DISK_BOOTID_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -5;
    int result = 0;
    if (memcmp(bootId->magic, "BTID", 4) == 0 && bootId->format == 0)
        result = amDiskWrite(fd, bootId, 512) == 0 ? 0 : -5;
    if (close(fd) != 0)
        result = -5;
    return result;
}

// Hands back the raw first 512 bytes. The checksum spans at least a 2048-byte header, so it cannot
// be tested on this part and the caller gets the bytes unchecked.
int amDiskBootIdReadTemporary(void* buffer)
{
    if (!buffer)
        return -1;
    int fd = vhSysOpen(AM_DISK_BOOTID_FILE, O_RDONLY, 0);
    if (fd < 0)
        return -5;
    int result = amDiskRead(fd, buffer, 512) == 0 ? 0 : -5;
    close(fd);
    return result;
}

int amDiskBootIdClearTemporary()
{
    // The open only tests whether the file is there; a missing file counts as cleared and the
    // result is 0 either way.
    int fd = vhSysOpen(AM_DISK_BOOTID_FILE, O_RDONLY, 0);
    if (fd >= 0) {
        close(fd);
        vhSysUnlink(AM_DISK_BOOTID_FILE);
    }
    return 0;
}

// Segments

int amDiskSegmentIsValid(int descriptor, const AM_DISK_BOOTID* bootId, uint32_t segment)
{
    // The bounds come before any reading because segment also indexes the md5 table of the boot
    // id.
    if (!bootId || segment >= bootId->segmentCount || segment >= AM_DISK_SEGMENT_MAX)
        return 0;
    AM_MD5_CONTEXT md5;
    amMd5SumCreate(&md5);
    uint8_t block[COPY_BLOCK];
    // The digest covers the real data only, not the filler after a short last segment. The
    // descriptor must stand at the segment's start and is left just behind the data that was read.
    uint32_t size = amDiskBootIdGetSegmentSize(bootId, segment);
    for (uint32_t done = 0; done < size;) {
        uint32_t n = size - done < COPY_BLOCK ? size - done : COPY_BLOCK;
        int result = amDiskRead(descriptor, block, n);
        if (result != 0) {
            DISK_MSG("amDiskSegmentIsValid(fd=%d): read failed.(err=%d)\n", descriptor, result);
            // A read error counts as an invalid segment, so the caller sees no difference between
            // damaged and unreadable data.
            return 0;
        }
        amMd5SumGet(&md5, n, block);
        done += n;
    }
    amMd5SumResult(&md5);
    if (amDiskDebugLevel > 3) {
        fprintf(stderr, "amDiskSegmentIsValid(fd=%d, rel=%X.%02X, seg=%d):\n", descriptor, bootId->release,
                bootId->subRelease, (int)segment);
        amDebugDump("md5sum:\n", md5.digest, 16);
    }
    return memcmp(md5.digest, bootId->md5[segment], 16) == 0;
}

// Copies a segment, digesting it on the way when md5 is given.
static int _amDiskSegmentCopy(int source, int destination, const AM_DISK_BOOTID* bootId, uint32_t segment,
                              AM_MD5_CONTEXT* md5)
{
    if (!bootId || segment >= bootId->segmentCount)
        return -1;
    uint8_t block[COPY_BLOCK];
    uint32_t size = amDiskBootIdGetSegmentSize(bootId, segment);
    for (uint32_t done = 0; done < size;) {
        uint32_t n = size - done < COPY_BLOCK ? size - done : COPY_BLOCK;
        int result = amDiskRead(source, block, n);
        if (result != 0) {
            DISK_MSG("amDiskSegmentCopy(fd=%d): read failed.(err=%d)\n", source, result);
            return result;
        }
        if (md5)
            amMd5SumGet(md5, n, block);
        result = amDiskWrite(destination, block, n);
        if (result != 0) {
            DISK_MSG("amDiskSegmentCopy(fd=%d): write failed.(err=%d)\n", destination, result);
            return result;
        }
        done += n;
    }
    // Zero-fills the rest of a short segment, so the destination always advances by a whole
    // stride. For 452 KB of data in a 1024 KB segment this writes another 572 KB. The source stays
    // behind its data, which does no harm in a run since only the last segment is short.
    uint32_t full = bootId->segmentSizeKB * 1024;
    if (full > size) {
        int result = amDiskClear(destination, 0, full - size);
        if (result != 0) {
            DISK_MSG("amDiskSegmentCopy(fd=%d): clear failed.(err=%d)\n", destination, result);
            return result;
        }
    }
    return 0;
}

int amDiskSegmentCopy(int source, int destination, const AM_DISK_BOOTID* bootId, uint32_t segment)
{
    return _amDiskSegmentCopy(source, destination, bootId, segment, nullptr);
}

// Digests the data as it is copied, so the source is read once. By the time -3 reports a mismatch,
// the segment has already been written to the destination. The digest is of what was read from the
// source and says nothing about what the destination holds.
int amDiskSegmentIsValidCopy(int source, int destination, const AM_DISK_BOOTID* bootId, uint32_t segment)
{
    AM_MD5_CONTEXT md5;
    amMd5SumCreate(&md5);
    int result = _amDiskSegmentCopy(source, destination, bootId, segment, &md5);
    if (result != 0)
        return result;
    amMd5SumResult(&md5);
    return memcmp(md5.digest, bootId->md5[segment], 16) == 0 ? 0 : -3;
}

// Volumes

static AM_DISK_VOLUME_ENTRY* _amDiskEntry(AM_DISK_VOLUME* volume, int entry)
{
    if (!volume || entry < 0 || entry >= volume->count)
        return nullptr;
    return &volume->entries[entry];
}

static uint32_t _amDiskSegments(const AM_DISK_VOLUME_ENTRY* e)
{
    // Limits walks over segmentFlags to the array's size when the boot id counts more segments.
    return e->bootId.segmentCount < AM_DISK_SEGMENT_MAX ? e->bootId.segmentCount : AM_DISK_SEGMENT_MAX;
}

int amDiskVolumeInit(AM_DISK_VOLUME* volume)
{
    if (!volume)
        return -1;
    memset(volume, 0, sizeof *volume);
    // Descriptor 0 would name a real file, so an unopened volume holds -1. Nothing is closed here;
    // a volume still in use has to go through amDiskVolumeClose first.
    volume->descriptor = -1;
    return 0;
}

int amDiskVolumeAbort(AM_DISK_VOLUME* volume)
{
    if (!volume)
        return -1;
    // A long walk looks at this flag after each segment and returns 2. It stays set for later
    // walks as well, until amDiskVolumeInit zeroes the volume.
    volume->abort = 1;
    return 0;
}

int amDiskVolumeOpen(AM_DISK_VOLUME* volume, const char* path, int flags)
{
    if (!volume || !path)
        return -1;
    // The previous device is closed only when no entry refers to it. Otherwise the entries keep it
    // open, so one volume can hold images from several devices.
    if (volume->descriptor > 0 && !amDiskVolumeFindDevice(volume, volume->descriptor))
        amDiskVolumeCloseDevice(&volume->descriptor);
    int fd = open(path, flags | O_LARGEFILE | O_CLOEXEC);
    // Descriptor 0 is closed and treated as a failure, because the searches and the closing code
    // take values up to 0 as not open.
    if (fd <= 0) {
        DISK_MSG("amDiskVolumeOpen: open failed.(err=%d / %s)\n", errno, strerror(errno));
        if (fd == 0)
            close(fd);
        return -2;
    }
    volume->descriptor = fd;
    return 0;
}

int amDiskSrcVolumeOpen(AM_DISK_VOLUME* volume, const char* path) { return amDiskVolumeOpen(volume, path, O_RDONLY); }

int amDiskDstVolumeOpen(AM_DISK_VOLUME* volume, const char* path) { return amDiskVolumeOpen(volume, path, O_RDWR); }

// Doubles as the test for whether a device is still in use: the closing code keeps a descriptor
// open as long as this finds an entry for it.
AM_DISK_VOLUME_ENTRY* amDiskVolumeFindDevice(AM_DISK_VOLUME* volume, int descriptor)
{
    if (!volume)
        return nullptr;
    for (int i = 0; i < volume->count && i < AM_DISK_MAX; i++)
        if (volume->entries[i].descriptor == descriptor)
            return &volume->entries[i];
    return nullptr;
}

int amDiskVolumeCloseDevice(int* descriptor)
{
    if (!descriptor || *descriptor < 0)
        return -1;
    // Flushes written data before the close. Failures of either call are only logged; the
    // descriptor becomes -1 and the result is 0 regardless.
    if (fsync(*descriptor) != 0)
        DISK_MSG("amDiskVolumeClose: fsync failed.(ignored, err=%d)\n", errno);
    if (close(*descriptor) != 0)
        DISK_MSG("amDiskVolumeClose: close failed.(ignored, err=%d)\n", errno);
    *descriptor = -1;
    return 0;
}

int amDiskVolumeCloseAllDevice(AM_DISK_VOLUME* volume)
{
    if (!volume)
        return -1;
    for (int i = 0; i < volume->count && i < AM_DISK_MAX; i++) {
        int fd = volume->entries[i].descriptor;
        if (fd <= 0)
            continue;
        // A copy is closed because amDiskVolumeCloseDevice overwrites its argument with -1, while
        // fd is still needed to find the other users. Without clearing those, the same number
        // would be closed again, perhaps after it had been given to another file.
        int closing = fd;
        amDiskVolumeCloseDevice(&closing);
        // Every entry on that device, and the volume itself, lose it at once.
        for (int j = i; j < volume->count && j < AM_DISK_MAX; j++)
            if (volume->entries[j].descriptor == fd)
                volume->entries[j].descriptor = -1;
        if (volume->descriptor == fd)
            volume->descriptor = -1;
    }
    return 0;
}

int amDiskVolumeClose(AM_DISK_VOLUME* volume)
{
    if (!volume)
        return -1;
    // Closes the volume's own device here only when no entry shares it; a shared one is closed
    // once by amDiskVolumeCloseAllDevice.
    if (volume->descriptor > 0 && !amDiskVolumeFindDevice(volume, volume->descriptor))
        amDiskVolumeCloseDevice(&volume->descriptor);
    amDiskVolumeCloseAllDevice(volume);
    return 0;
}

static AM_DISK_VOLUME_ENTRY* _amDiskNewEntry(AM_DISK_VOLUME* volume, int fd, uint32_t sector)
{
    // Prepares the slot just past the counted entries, so count must be below AM_DISK_MAX and the
    // caller raises it afterwards. The boot id is left alone because the searches read it straight
    // into this slot.
    AM_DISK_VOLUME_ENTRY* e = &volume->entries[volume->count];
    e->descriptor = fd;
    e->startSector = sector;
    e->source = nullptr;
    e->copyFlag = 0;
    e->invalidSegments = 0;
    e->invalidKB = 0;
    // A flag of 1 means valid. A new entry therefore looks complete, and the copy finds nothing to
    // do until amDiskVolumeCheckDisk or amDiskVolumeInvalidateDiskState clears flags.
    memset(e->segmentFlags, 1, sizeof e->segmentFlags);
    return e;
}

static void _amDiskSearchEnd(const char* who, AM_DISK_VOLUME* volume)
{
    if (volume->count >= AM_DISK_MAX)
        DISK_MSG("%s: Release reached AM_DISK_MAX(=%d).\n", who, AM_DISK_MAX);
    DISK_MSG("%s: Total %d release image(s) found.\n", who, volume->count);
    amDiskVolumeCheckState(volume);
}

// Collects every release image on the chain from the given sector, adding to the entries already
// present. An unreadable or invalid boot id ends the chain normally, with a result of 0.
int amDiskVolumeSearch(AM_DISK_VOLUME* volume, uint32_t sector)
{
    if (!volume || volume->descriptor <= 0) {
        DISK_MSG("amDiskVolumeSearch: device not open.\n");
        return -1;
    }
    while (volume->count < AM_DISK_MAX) {
        if (amDiskSeek(volume->descriptor, sector) != 0) {
            DISK_MSG("amDiskVolumeSearch: lseek failed, exit.(sec=%08X)\n", sector);
            break;
        }
        // The boot id goes into the next free slot but counts only once count is raised. A control
        // record stays uncounted and is overwritten by the next read, after its size has served to
        // find the next sector.
        AM_DISK_BOOTID* read = &volume->entries[volume->count].bootId;
        if (amDiskBootIdRead(volume->descriptor, read) != 0)
            break;
        if (amDiskBootIdIsControl(read)) {
            volume->skipped++;
        } else if (amDiskBootIdIsRelease(read)) {
            _amDiskNewEntry(volume, volume->descriptor, sector);
            volume->count++;
        } else {
            break;
        }
        sector = amDiskBootIdGetNextSectorNo(read, sector);
    }
    _amDiskSearchEnd("amDiskVolumeSearch", volume);
    return 0;
}

// Collects only images of one game and release; others are stepped over and counted as skipped.
// Reaching the end of the chain returns -6 with the entries found so far kept, and 0 comes only
// when the volume is full.
int amDiskSrcVolumeSearch(AM_DISK_VOLUME* volume, const char* gameId, uint8_t release, uint32_t sector)
{
    if (!volume || volume->descriptor <= 0) {
        DISK_MSG("amDiskSrcVolumeSearch: device not open.\n");
        return -1;
    }
    if (!gameId)
        return -1;
    while (volume->count < AM_DISK_MAX) {
        if (amDiskSeek(volume->descriptor, sector) != 0) {
            DISK_MSG("amDiskSrcVolumeSearch: lseek failed, exit.(sec=%08X)\n", sector);
            return -3;
        }
        AM_DISK_BOOTID* read = &volume->entries[volume->count].bootId;
        if (amDiskBootIdRead(volume->descriptor, read) != 0)
            return -6;
        if (amDiskBootIdIsControl(read)) {
            volume->skipped++;
        } else if (amDiskBootIdIsRelease(read)) {
            if (amDiskBootIdIsMatched(read, gameId, release)) {
                _amDiskNewEntry(volume, volume->descriptor, sector);
                volume->count++;
                // Totals are brought up to date per entry because the usual end of the walk
                // returns without reaching _amDiskSearchEnd.
                amDiskVolumeCheckState(volume);
            } else {
                volume->skipped++;
            }
        } else {
            return -6;
        }
        sector = amDiskBootIdGetNextSectorNo(read, sector);
    }
    _amDiskSearchEnd("amDiskSrcVolumeSearch", volume);
    return 0;
}

// Plans the destination without writing to it. Subreleases are expected in order from 0: one found
// in place is kept, or marked for copying when the source is newer, and a missing one is taken
// from the source. With subreleases 0 and 1 on the disk and 0 to 2 in the source, the third entry
// is planned right after the second. The entries point into source, which must outlive them.
int amDiskDstVolumeSearch(AM_DISK_VOLUME* source, AM_DISK_VOLUME* volume, const char* gameId, uint8_t release,
                          uint32_t sector)
{
    if (!volume || volume->descriptor <= 0) {
        DISK_MSG("amDiskDstVolumeSearch: device not open.\n");
        return -1;
    }
    if (!gameId)
        return -1;
    uint8_t sub = 0;
    while (volume->count < AM_DISK_MAX) {
        if (amDiskSeek(volume->descriptor, sector) != 0) {
            DISK_MSG("amDiskDstVolumeSearch: lseek failed, exit.(sec=%08X)\n", sector);
            break;
        }
        AM_DISK_VOLUME_ENTRY* slot = &volume->entries[volume->count];
        AM_DISK_BOOTID* read = &slot->bootId;
        bool valid = amDiskBootIdRead(volume->descriptor, read) == 0;
        if (valid && amDiskBootIdIsControl(read)) {
            volume->skipped++;
            sector = amDiskBootIdGetNextSectorNo(read, sector);
            continue;
        }
        if (valid && !amDiskBootIdIsRelease(read))
            break;
        if (valid && amDiskBootIdIsSame(read, gameId, release, sub)) {
            // read and e->bootId are the same memory, so the next sector has to be worked out
            // before the source's boot id is copied over it; the walk then follows the layout
            // found on the disk.
            uint32_t next = amDiskBootIdGetNextSectorNo(read, sector);
            AM_DISK_VOLUME_ENTRY* e = _amDiskNewEntry(volume, volume->descriptor, sector);
            if (source) {
                e->source = amDiskVolumeFind(source, gameId, release, sub);
                if (e->source && amDiskBootIdIsUpdated(read, &e->source->bootId)) {
                    e->copyFlag = 1;
                    memcpy(&e->bootId, &e->source->bootId, sizeof e->bootId);
                }
            }
            volume->count++;
            sub++;
            sector = next;
            continue;
        }
        // Here the position holds no valid boot id or one of another image. The source's image for
        // this subrelease claims the place, and without one the walk ends.
        AM_DISK_VOLUME_ENTRY* from = source ? amDiskVolumeFind(source, gameId, release, sub) : nullptr;
        if (!from)
            break;
        AM_DISK_VOLUME_ENTRY* e = _amDiskNewEntry(volume, volume->descriptor, sector);
        memcpy(&e->bootId, &from->bootId, sizeof e->bootId);
        e->source = from;
        e->copyFlag = 1;
        volume->count++;
        sub++;
        // Nothing usable lies on the disk at this point, so the size of the planned image gives
        // the next position.
        sector = amDiskBootIdGetNextSectorNo(&from->bootId, sector);
    }
    _amDiskSearchEnd("amDiskDstVolumeSearch", volume);
    return 0;
}

AM_DISK_VOLUME_ENTRY* amDiskVolumeFind(AM_DISK_VOLUME* volume, const char* gameId, uint8_t release, uint8_t subRelease)
{
    if (!volume)
        return nullptr;
    for (int i = 0; i < volume->count && i < AM_DISK_MAX; i++)
        if (amDiskBootIdIsSame(&volume->entries[i].bootId, gameId, release, subRelease))
            return &volume->entries[i];
    return nullptr;
}

int amDiskVolumeCheckState(AM_DISK_VOLUME* volume)
{
    if (!volume)
        return -1;
    // Sums everything afresh from the entries, so it may be called at any time and corrects totals
    // after entries come or go. amDiskVolumeSetProgress relies on totalKB from here.
    volume->totalSegments = volume->totalKB = volume->invalidSegments = volume->invalidKB = 0;
    for (int i = 0; i < volume->count && i < AM_DISK_MAX; i++) {
        const AM_DISK_VOLUME_ENTRY* e = &volume->entries[i];
        volume->totalSegments += e->bootId.segmentCount;
        volume->totalKB += e->bootId.dataSizeKB;
        volume->invalidSegments += e->invalidSegments;
        volume->invalidKB += e->invalidKB;
    }
    return 0;
}

// Marks the whole entry valid without reading the disk, which makes the copy and verify walks
// return 1.
int amDiskVolumeValidateDiskState(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    memset(e->segmentFlags, 1, sizeof e->segmentFlags);
    e->invalidSegments = 0;
    e->invalidKB = 0;
    return amDiskVolumeCheckState(volume);
}

// Marks the whole entry invalid without reading the disk, so that a following copy writes every
// segment.
int amDiskVolumeInvalidateDiskState(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    memset(e->segmentFlags, 0, sizeof e->segmentFlags);
    e->invalidSegments = e->bootId.segmentCount;
    e->invalidKB = e->bootId.dataSizeKB;
    return amDiskVolumeCheckState(volume);
}

// Gives progress over the whole volume, counting the named segment as finished. With entries of
// 1000 KB and 3000 KB and 1000 KB segments, segment 0 of entry 1 gives 2000 of 4000 KB, or 50
// percent.
int amDiskVolumeSetProgress(AM_DISK_VOLUME* volume, int entry, int segment, AM_DISK_PROGRESS* progress)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e || segment < 0 || (uint32_t)segment >= e->bootId.segmentCount)
        return -1;
    if (!progress)
        return 0;
    double done = 0;
    for (int i = 0; i < entry; i++)
        done += volume->entries[i].bootId.dataSizeKB;
    // The last segment may be short, so the entry's true data size is used in place of whole
    // strides; the final segment of the last entry then comes to 100 percent.
    if ((uint32_t)segment + 1 == e->bootId.segmentCount)
        done += e->bootId.dataSizeKB;
    else
        done += (double)(segment + 1) * e->bootId.segmentSizeKB;
    progress->entry = entry;
    progress->segment = segment;
    progress->percent = volume->totalKB ? (float)(done * 100.0 / volume->totalKB) : 0.0f;
    return 0;
}

int amDiskVolumeCheckDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    if (volume->abort)
        return 2;
    // Starts with everything invalid and takes back each segment that proves good, so an abort
    // leaves the unread ones flagged for copying.
    amDiskVolumeInvalidateDiskState(volume, entry);
    amDiskVolumeSetProgress(volume, entry, 0, progress);
    uint32_t sector = amDiskBootIdGetSegmentSectorNo(&e->bootId, 0, e->startSector);
    // One seek serves the whole loop, as each full segment ends where the next begins.
    int result = amDiskSeek(e->descriptor, sector);
    if (result != 0) {
        DISK_MSG("amDiskVolumeCheckDiskEx(fd=%d, sec=%08X): lseek failed.(err=%d)\n", e->descriptor, sector, result);
        return result;
    }
    for (uint32_t s = 0; s < _amDiskSegments(e); s++) {
        if (amDiskSegmentIsValid(e->descriptor, &e->bootId, s)) {
            uint32_t kb = amDiskBootIdGetSegmentSize(&e->bootId, s) / 1024;
            e->segmentFlags[s] = 1;
            e->invalidSegments--;
            e->invalidKB -= kb;
            // The volume's totals move together with the entry's, so they still agree when an
            // abort returns before amDiskVolumeCheckState. Of 10 segments with 4 found good by
            // then, 6 remain invalid in both.
            volume->invalidSegments--;
            volume->invalidKB -= kb;
        }
        amDiskVolumeSetProgress(volume, entry, (int)s, progress);
        if (volume->abort)
            return 2;
    }
    amDiskVolumeCheckState(volume);
    if (e->invalidSegments && amDiskDebugLevel > 1) {
        fprintf(stderr, "  ");
        amDiskVolumePrintInvalidSegmentList(volume, entry);
    }
    return 0;
}

int amDiskVolumeCheckDisk(AM_DISK_VOLUME* volume, int entry) { return amDiskVolumeCheckDiskEx(volume, entry, nullptr); }

// The copy and the verify walk the invalid segments alike; a run of
// consecutive invalid segments needs one seek.
static int _amDiskWalkInvalid(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress, bool copy)
{
    const char* who = copy ? "amDiskVolumeCopyDiskEx" : "amDiskVolumeVerifyDiskEx";
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    if (volume->abort)
        return 2;
    // Reports the last segment as done, so a caller's progress moves on past an entry that needs
    // no work.
    if (e->invalidSegments == 0) {
        amDiskVolumeSetProgress(volume, entry, (int)e->bootId.segmentCount - 1, progress);
        return 1;
    }
    // Both walks need a source entry, although the verify reads only the destination.
    AM_DISK_VOLUME_ENTRY* from = e->source;
    if (!from)
        return -4;
    amDiskVolumeSetProgress(volume, entry, 0, progress);
    // A valid segment is skipped without moving the descriptors, so the next invalid one needs a
    // seek. Flags 0, 0, 1, 0 seek at segments 0 and 3 only.
    bool seek = true;
    for (uint32_t s = 0; s < _amDiskSegments(e); s++) {
        if (e->segmentFlags[s]) {
            seek = true;
        } else {
            if (seek) {
                uint32_t sector = amDiskBootIdGetSegmentSectorNo(&e->bootId, s, e->startSector);
                if (copy) {
                    uint32_t fromSector = amDiskBootIdGetSegmentSectorNo(&from->bootId, s, from->startSector);
                    int result = amDiskSeek(from->descriptor, fromSector);
                    if (result != 0) {
                        DISK_MSG("%s(fd=%d, sec=%08X): lseek failed.(err=%d)\n", who, from->descriptor, fromSector,
                                 result);
                        return result;
                    }
                }
                int result = amDiskSeek(e->descriptor, sector);
                if (result != 0) {
                    DISK_MSG("%s(fd=%d, sec=%08X): lseek failed.(err=%d)\n", who, e->descriptor, sector, result);
                    return result;
                }
                seek = false;
            }
            if (copy) {
                // The flags are not changed by copying, so a verify afterwards walks exactly the
                // segments just written and digests them as read back from the destination.
                int result = amDiskSegmentCopy(from->descriptor, e->descriptor, &e->bootId, s);
                if (result != 0) {
                    DISK_MSG("%s(fd=%d): copy failed.(err=%d)\n", who, e->descriptor, result);
                    return result;
                }
            } else if (!amDiskSegmentIsValid(e->descriptor, &e->bootId, s)) {
                DISK_MSG("%s(fd=%d): verify failed.(err=%d)\n", who, e->descriptor, -3);
                return -3;
            }
        }
        amDiskVolumeSetProgress(volume, entry, (int)s, progress);
        if (volume->abort)
            return 2;
    }
    return 0;
}

int amDiskVolumeCopyDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress)
{
    return _amDiskWalkInvalid(volume, entry, progress, true);
}

int amDiskVolumeCopyDisk(AM_DISK_VOLUME* volume, int entry) { return amDiskVolumeCopyDiskEx(volume, entry, nullptr); }

int amDiskVolumeVerifyDiskEx(AM_DISK_VOLUME* volume, int entry, AM_DISK_PROGRESS* progress)
{
    return _amDiskWalkInvalid(volume, entry, progress, false);
}

int amDiskVolumeVerifyDisk(AM_DISK_VOLUME* volume, int entry)
{
    return amDiskVolumeVerifyDiskEx(volume, entry, nullptr);
}

int amDiskVolumeCopyBootId(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    // Entries kept as found on the disk have copyFlag 0 and their boot id is not rewritten.
    if (!e->copyFlag)
        return 1;
    int result = amDiskSeek(e->descriptor, e->startSector);
    if (result != 0) {
        DISK_MSG("amDiskVolumeCopyBootId: lseek failed, exit.(sec=%08X)\n", e->startSector);
        return result;
    }
    result = amDiskBootIdWrite(e->descriptor, &e->bootId);
    if (result != 0)
        DISK_MSG("amDiskVolumeCopyBootId: write failed, exit.(sec=%08X)\n", e->startSector);
    return result;
}

// Reads the boot id back from the device, so that what was written is what
// is checked.
int amDiskVolumeVerifyBootId(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    if (!e->copyFlag)
        return 1;
    // The buffer is shared by all calls, so only one may run at a time.
    static AM_DISK_BOOTID s_read;
    if (!e->source || amDiskSeek(e->descriptor, e->startSector) != 0 || amDiskBootIdRead(e->descriptor, &s_read) != 0)
        return -3;
    const AM_DISK_BOOTID* want = &e->source->bootId;
    // Compares game, release and subrelease with the source; amDiskBootIdRead has already checked
    // the header's checksum.
    return amDiskBootIdIsSame(&s_read, want->gameId, want->release, want->subRelease) ? 0 : -3;
}

int amDiskVolumeClearBootId(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    int result = amDiskSeek(e->descriptor, e->startSector);
    if (result != 0) {
        DISK_MSG("amDiskVolumeClearBootId: lseek failed, exit.(sec=%08X)\n", e->startSector);
        return result;
    }
    // A header filled with 0xE0 matches neither magic, so amDiskBootIdRead returns -3 at this
    // sector from then on. The segments themselves stay on the disk.
    result = amDiskClear(e->descriptor, 0xE0, AM_DISK_BOOTID_SIZE);
    if (result != 0)
        DISK_MSG("amDiskVolumeClearBootId: clear failed, exit.(sec=%08X)\n", e->startSector);
    return result;
}

int amDiskVolumeClearDiskPadding(AM_DISK_VOLUME* volume, int entry, uint8_t fill)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    // The padding runs from the end of the last segment to the next boot id. Taking 512-byte
    // sectors, a 2048-byte header at sector 0 with 3 segments of 1024 KB in a 4000 KB image gives
    // sectors 6148 to 8003.
    uint32_t from = amDiskBootIdGetSegmentSectorNo(&e->bootId, e->bootId.segmentCount, e->startSector);
    uint32_t to = amDiskBootIdGetNextSectorNo(&e->bootId, e->startSector);
    if (from >= to)
        return 1;
    int result = amDiskSeek(e->descriptor, from);
    if (result != 0) {
        DISK_MSG("amDiskVolumeClearDiskPadding: lseek failed, exit.(sec=%08X)\n", from);
        return result;
    }
    for (uint32_t left = to - from; left > 0;) {
        // Works in pieces of at most 8192 sectors, because amDiskClear takes a 32-bit byte count
        // that a large gap would overflow. Each piece continues where the last one ended.
        uint32_t sectors = left < 8192 ? left : 8192;
        result = amDiskClear(e->descriptor, fill, sectors * AM_DISK_SECTOR_SIZE);
        if (result != 0) {
            DISK_MSG("amDiskVolumeClearDiskPadding: clear failed, exit.(sec=%08X)\n", from);
            return result;
        }
        left -= sectors;
    }
    return 0;
}

// Puts an image after the last entry, or at sector 0 of an empty volume, and writes its boot id at
// once. The segments are not copied and count as valid, so they must be invalidated or checked
// before amDiskVolumeCopyDisk will write them. The source pointer is kept and must stay valid.
int amDiskVolumeAppend(AM_DISK_VOLUME* volume, AM_DISK_VOLUME_ENTRY* source)
{
    if (!volume || !source)
        return -1;
    if (volume->count >= AM_DISK_MAX)
        return 1;
    uint32_t sector = 0;
    if (volume->count > 0) {
        const AM_DISK_VOLUME_ENTRY* last = &volume->entries[volume->count - 1];
        sector = amDiskBootIdGetNextSectorNo(&last->bootId, last->startSector);
    }
    AM_DISK_VOLUME_ENTRY* e = _amDiskNewEntry(volume, volume->descriptor, sector);
    memcpy(&e->bootId, &source->bootId, sizeof e->bootId);
    e->source = source;
    e->copyFlag = 1;
    volume->count++;
    amDiskVolumeCheckState(volume);
    int result = amDiskVolumeCopyBootId(volume, volume->count - 1);
    // A failed write is returned, but the new entry remains counted in the volume.
    return result < 0 ? result : 0;
}

// Removes the entry and all entries after it, since each position follows from the image before.
// Working from the end means that a failure midway still leaves the earlier part of the chain
// whole; the entry that failed is no longer counted.
int amDiskVolumeDelete(AM_DISK_VOLUME* volume, int entry)
{
    if (!_amDiskEntry(volume, entry))
        return -1;
    while (volume->count > entry) {
        volume->count--;
        AM_DISK_VOLUME_ENTRY* e = &volume->entries[volume->count];
        int result = amDiskSeek(e->descriptor, e->startSector);
        if (result != 0) {
            DISK_MSG("amDiskVolumeDelete: lseek failed, exit.(sec=%08X)\n", e->startSector);
            amDiskVolumeCheckState(volume);
            return result;
        }
        // Zeroing the header is enough to make the searches stop recognising the image; its
        // segment data is left on the disk.
        result = amDiskClear(e->descriptor, 0, e->bootId.headerSize);
        if (result != 0) {
            DISK_MSG("amDiskVolumeDelete: clear failed, exit.(sec=%08X)\n", e->startSector);
            amDiskVolumeCheckState(volume);
            return result;
        }
        // count has already dropped, so the lookup sees only the remaining entries and the device
        // is closed with its last user. The volume's own device stays open.
        if (e->descriptor != volume->descriptor && !amDiskVolumeFindDevice(volume, e->descriptor))
            amDiskVolumeCloseDevice(&e->descriptor);
    }
    amDiskVolumeCheckState(volume);
    return 0;
}

// Prints runs of invalid segments as ranges: flags 0, 0, 0, 1, 0 give "0-2, 4, ".
int amDiskVolumePrintInvalidSegmentList(AM_DISK_VOLUME* volume, int entry)
{
    AM_DISK_VOLUME_ENTRY* e = _amDiskEntry(volume, entry);
    if (!e)
        return -1;
    uint32_t count = _amDiskSegments(e);
    for (uint32_t s = 0; s < count;) {
        if (e->segmentFlags[s]) {
            s++;
            continue;
        }
        uint32_t last = s;
        while (last + 1 < count && !e->segmentFlags[last + 1])
            last++;
        if (last > s)
            fprintf(stderr, "%d-%d, ", (int)s, (int)last);
        else
            fprintf(stderr, "%d, ", (int)s);
        s = last + 1;
    }
    fprintf(stderr, "\n");
    return 0;
}
