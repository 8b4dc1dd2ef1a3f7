/*
 * Parses DDS files and their PVRT or DSCK wrappers, and works out where each level lies, without
 * calling GL. The wrapper step yields the start and byte bound of the file; the reader checks
 * format, kind, dimensions and total length against that bound and fills a HyDdsTexInfo only if
 * all pass. The level walk does no bounds checks of its own, so it takes only a record that was
 * accepted. That record points into the caller's memory, which must stay in place until the walk
 * is done.
 */
#include "graphics/hy_nn_texture_dds.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "graphics/kf_varn/kf_notify.h"

// Columns are the alpha, red, green and blue masks, then GL internal format, format and type. The
// row number is stored as formatRow, so the order matters.
const uint32_t nnuDDSPixelToGLTypeTable[13][7] = {
    {0, 0xE0, 0x1C, 0x03, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE_3_3_2},
    {0xFF, 0, 0, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {0, 0xF800, 0x07E0, 0x001F, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {0, 0x7C00, 0x03E0, 0x001F, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0x8000, 0x7C00, 0x03E0, 0x001F, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0xF000, 0x0F00, 0x00F0, 0x000F, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0, 0x0F00, 0x00F0, 0x000F, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {0, 0x00FF0000, 0x0000FF00, 0x000000FF, GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {0xC0000000, 0x3FF00000, 0x000FFC00, 0x000003FF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {0, 0xFF, 0, 0, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {0xFF00, 0xFF, 0, 0, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
};

namespace {

const int NOTIFY_LEVEL = 3;
const int HY_CODE_BAD_TEXTURE_FORMAT = 28;
const int KF_CODE_BAD_TEXTURE_DATA = 8;
// The largest file the loader takes; GL's sizes are signed 32-bit.
const uint64_t DDS_SIZE_LIMIT = 0x7FFFFFFF;

enum : size_t {
    OFFSET_FLAGS = 8,
    OFFSET_HEIGHT = 12,
    OFFSET_WIDTH = 16,
    OFFSET_DEPTH = 24,
    OFFSET_LEVELS = 28,
    OFFSET_PIXEL_FLAGS = 80,
    OFFSET_FOURCC = 84,
    OFFSET_BIT_COUNT = 88,
    OFFSET_MASKS = 92,
    OFFSET_CAPS2 = 112,
};

// The bits are per texel and also give the block size in _hyNnDDSLevelSize.
struct CompressedFormat {
    char fourCC[4];
    uint32_t internalFormat;
    uint32_t bits;
    uint32_t row;
};

const CompressedFormat COMPRESSED_FORMATS[] = {
    {{'D', 'X', 'T', '1'}, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, HY_NN_DDS_ROW_DXT1},
    {{'D', 'X', 'T', '3'}, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 8, HY_NN_DDS_ROW_DXT3},
    {{'D', 'X', 'T', '5'}, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, HY_NN_DDS_ROW_DXT5},
};

// In the order the faces follow each other in the file, since the walk's face number is the index.
const unsigned CUBE_MAP_TARGET[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

// Copies the bytes because the file may start at an unaligned address.
uint32_t _hyNnReadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// Puts the first byte highest, so the constants read in file order: "DDS " is 0x44445320 on any
// host.
uint32_t _hyNnTag(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint64_t _hyNnPad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Halves once per level and stops at 1: a size of 5 gives 5, 2, 1, 1. A size of 0 also counts as
// 1. Shifting a 32-bit value by 32 or more is undefined, hence the test on level.
unsigned _hyNnLevelDimension(uint32_t size, unsigned level) {
    uint32_t d = level < 32 ? size >> level : 0;
    return d ? d : 1;
}


}  // namespace

// Reads fixed offsets without a length check, so the caller makes sure a whole header is present.
// The record is written only on a match.
int _hyNnDDSReadFormat(const void* file, HyDdsTexInfo* info) {
    const uint8_t* dds = static_cast<const uint8_t*>(file);
    if (_hyNnReadWord(dds + OFFSET_PIXEL_FLAGS) == HY_NN_DDS_PIXEL_FOURCC) {
        for (const CompressedFormat& f : COMPRESSED_FORMATS) {
            if (std::memcmp(dds + OFFSET_FOURCC, f.fourCC, 4) == 0) {
                info->formatRow = f.row;
                info->bitsPerTexel = f.bits;
                info->internalFormat = f.internalFormat;
                // The compressed GL calls take no format or type.
                info->format = 0;
                info->type = 0;
                return 1;
            }
        }
        return 0;
    }
    uint32_t bits = _hyNnReadWord(dds + OFFSET_BIT_COUNT);
    if (bits != 8 && bits != 16 && bits != 32) {
        return 0;
    }
    uint32_t r = _hyNnReadWord(dds + OFFSET_MASKS);
    uint32_t g = _hyNnReadWord(dds + OFFSET_MASKS + 4);
    uint32_t b = _hyNnReadWord(dds + OFFSET_MASKS + 8);
    uint32_t a = _hyNnReadWord(dds + OFFSET_MASKS + 12);
    for (uint32_t row = 0; row < HY_NN_DDS_ROW_END; row++) {
        const uint32_t* entry = nnuDDSPixelToGLTypeTable[row];
        // The file stores its masks as red, green, blue, alpha, while the table puts alpha first.
        if (entry[0] == a && entry[1] == r && entry[2] == g && entry[3] == b) {
            info->formatRow = row;
            info->bitsPerTexel = bits;
            info->internalFormat = entry[4];
            info->format = entry[5];
            info->type = entry[6];
            return 1;
        }
    }
    return 0;
}

// Returns the bytes of one slice, so volumes multiply by d. The three outputs may be null.
uint64_t _hyNnDDSLevelSize(const HyDdsTexInfo* info, unsigned level, unsigned* w, unsigned* h, unsigned* d) {
    unsigned lw = _hyNnLevelDimension(info->width, level);
    unsigned lh = _hyNnLevelDimension(info->height, level);
    unsigned ld = info->kind == HY_NN_DDS_KIND_VOLUME ? _hyNnLevelDimension(info->depth, level) : 1;
    if (w) {
        *w = lw;
    }
    if (h) {
        *h = lh;
    }
    if (d) {
        *d = ld;
    }
    // Counted in 4 x 4 blocks, at least one each way. 16 texels at n bits fill 2n bytes, so 64 x
    // 32 in DXT1 is 16 * 8 blocks of 8 bytes, 1024.
    if (_hyNnDDSIsCompressed(info)) {
        uint64_t bw = lw / 4 ? lw / 4 : 1;
        uint64_t bh = lh / 4 ? lh / 4 : 1;
        return bw * bh * info->bitsPerTexel * 2;
    }
    return uint64_t(info->bitsPerTexel) * lw * lh / 8;
}

uint64_t _hyNnDDSFaceSize(const HyDdsTexInfo* info) {
    uint64_t total = 0;
    for (unsigned i = 0; i < info->levelCount; i++) {
        unsigned d;
        uint64_t size = _hyNnDDSLevelSize(info, i, nullptr, nullptr, &d);
        // Padding follows the whole level, not each slice. An 8-bit 4 x 4 image with 3 levels
        // takes 16 + 4 + 4 bytes, the last level holding a single texel.
        total += _hyNnPad4(size * d);
    }
    return total;
}

int _hyNnDDSWalkLevels(const HyDdsTexInfo* info, unsigned reduceThreshold, HyNnDDSLevelFunc func, void* user) {
    const unsigned faces = info->kind == HY_NN_DDS_KIND_CUBE ? 6 : 1;
    const uint64_t faceSize = _hyNnDDSFaceSize(info);
    const bool compressed = _hyNnDDSIsCompressed(info);
    int sent = 0;
    for (unsigned face = 0; face < faces; face++) {
        // Each face starts from its computed offset, since the loop can stop before the pointer
        // has passed the face's small levels.
        const uint8_t* data = info->pixels + faceSize * face;
        int skipped = 0;
        // Restarted for each face, so the result is the count for one face; the faces share their
        // dimensions and get equal counts.
        sent = 0;
        for (unsigned i = 0; i < info->levelCount; i++) {
            HyNnDDSLevel level;
            level.face = face;
            level.fileLevel = i;
            level.size = _hyNnDDSLevelSize(info, i, &level.w, &level.h, &level.d);
            level.data = data;
            const uint64_t step = _hyNnPad4(level.size * level.d);
            // Compressed levels under 4 texels either way are not sent, though _hyNnDDSFaceSize
            // still counts them.
            if (compressed && (level.w < 4 || level.h < 4)) {
                break;
            }
            data += step;
            // Skips levels above the threshold, but not the last in the file. At 20000 bytes, a
            // 32-bit 256 x 256 image skips 262144 and 65536 and sends 16384, so file level 2
            // becomes GL level 0.
            if (reduceThreshold && level.size > reduceThreshold && i != info->levelCount - 1) {
                skipped++;
                continue;
            }
            level.level = int(i) - skipped;
            func(level, user);
            sent++;
        }
    }
    return sent;
}

// Separates memory without the tag, which callers pass over quietly, from a DDS file that is
// refused.
HyNnDDSCheck _hyNnReadDDS(const void* dds, unsigned size, HyDdsTexInfo* info, uint64_t* fileSize,
                          uint64_t* readEnd) {
    if (dds != nullptr && (size < 3 || std::memcmp(dds, "DDS", 3) != 0)) {
        dds = nullptr;  // read as no file at all
    }
    return _hyNnReadDDSHeader(dds, size, info, fileSize, readEnd);
}

HyNnDDSCheck _hyNnReadDDSHeader(const void* dds, unsigned size, HyDdsTexInfo* info, uint64_t* fileSize,
                                uint64_t* readEnd) {
    HyDdsTexInfo local;
    // The output is cleared first and filled only at the end, so a failed read leaves no half-read
    // values. The local stands in when the caller wants only the sizes.
    HyDdsTexInfo* out = info ? info : &local;
    std::memset(out, 0, sizeof(*out));
    out->kind = HY_NN_DDS_KIND_NONE;
    out->formatRow = HY_NN_DDS_ROW_NONE;
    const uint8_t* p = static_cast<const uint8_t*>(dds);
    if (p == nullptr) {
        return HY_NN_DDS_NOT_DDS;
    }
    if (size < HY_NN_DDS_HEADER_SIZE) {
        return HY_NN_DDS_REFUSED;
    }
    HyDdsTexInfo read = {};
    if (!_hyNnDDSReadFormat(p, &read)) {
        return HY_NN_DDS_REFUSED;
    }
    read.height = _hyNnReadWord(p + OFFSET_HEIGHT);
    read.width = _hyNnReadWord(p + OFFSET_WIDTH);
    uint32_t levels = _hyNnReadWord(p + OFFSET_LEVELS);
    // The count holds only if its flag is set and it isn't 0; otherwise the file has one level.
    // The last-level lookup below relies on at least 1.
    read.levelCount = (_hyNnReadWord(p + OFFSET_FLAGS) & HY_NN_DDS_FLAG_LEVEL_COUNT) && levels ? levels : 1;
    uint32_t caps2 = _hyNnReadWord(p + OFFSET_CAPS2);
    read.depth = 1;
    read.faceMask = 1;
    if (caps2 & HY_NN_DDS_CAPS2_VOLUME) {
        read.kind = HY_NN_DDS_KIND_VOLUME;
        read.depth = _hyNnReadWord(p + OFFSET_DEPTH);
    } else if (caps2 & HY_NN_DDS_CAPS2_CUBE) {
        // The walk steps through six faces at equal distances, so a cube lacking any face is
        // refused.
        if ((caps2 & HY_NN_DDS_CAPS2_ALL_FACES) != HY_NN_DDS_CAPS2_ALL_FACES) {
            return HY_NN_DDS_REFUSED;
        }
        read.kind = HY_NN_DDS_KIND_CUBE;
        read.faceMask = 0x3F;
    } else {
        read.kind = HY_NN_DDS_KIND_2D;
    }
    // Checked before the sizes are summed, which bounds the level loop and the products.
    if (read.width > HY_NN_DDS_MAX_DIMENSION || read.height > HY_NN_DDS_MAX_DIMENSION ||
        read.depth > HY_NN_DDS_MAX_DIMENSION || read.levelCount > HY_NN_DDS_MAX_LEVELS) {
        return HY_NN_DDS_REFUSED;
    }
    read.pixels = p + HY_NN_DDS_HEADER_SIZE;

    const unsigned faces = read.kind == HY_NN_DDS_KIND_CUBE ? 6 : 1;
    const uint64_t faceSize = _hyNnDDSFaceSize(&read);
    const uint64_t total = HY_NN_DDS_HEADER_SIZE + faceSize * faces;
    unsigned d;
    const uint64_t last = _hyNnDDSLevelSize(&read, read.levelCount - 1, nullptr, nullptr, &d) * d;
    // The padding after the very last level may be absent. If that level is 1 byte, the file may
    // end 3 bytes short of the total.
    const uint64_t end = total - (_hyNnPad4(last) - last);
    if (total > DDS_SIZE_LIMIT || end > size) {
        return HY_NN_DDS_REFUSED;
    }
    *out = read;
    if (fileSize) {
        *fileSize = total;
    }
    if (readEnd) {
        *readEnd = end;
    }
    return HY_NN_DDS_OK;
}

int HyNnGetDDSInfo(const void* dds, HyDdsTexInfo* info, unsigned size) {
    HyNnDDSCheck check = _hyNnReadDDS(dds, size, info, nullptr, nullptr);
    if (check == HY_NN_DDS_REFUSED) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_BAD_TEXTURE_FORMAT);
    }
    return check == HY_NN_DDS_OK ? 1 : 0;
}

// The size includes the final padding, so it can exceed the given size by up to 3. The limit in
// the reader makes it fit 32 bits; 0 means no usable file.
unsigned HyNnGetDDSSize(const void* dds, unsigned size) {
    uint64_t total = 0;
    HyNnDDSCheck check = _hyNnReadDDS(dds, size, nullptr, &total, nullptr);
    if (check == HY_NN_DDS_REFUSED) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_BAD_TEXTURE_FORMAT);
    }
    return check == HY_NN_DDS_OK ? unsigned(total) : 0;
}

const void* _hyNnSkipTexSurfaceHeader(const void* memory, unsigned size, unsigned* ddsSize) {
    const uint8_t* p = static_cast<const uint8_t*>(memory);
    // Tag and size word take 8 bytes, so less can't be identified.
    if (p == nullptr || size < 8) {
        KfNotify(NOTIFY_LEVEL, KF_CODE_BAD_TEXTURE_DATA);
        return nullptr;
    }
    const uint32_t tag = _hyNnTag(p);
    const uint32_t payload = _hyNnReadWord(p + 4);
    uint64_t header;
    uint64_t bound;
    if (tag == 0x44445320) {  // "DDS "
        header = 0;
        bound = size;
    } else if (tag == 0x50565254) {  // "PVRT": tag, size, then the file
        header = 8;
        bound = payload;
    } else if (tag == 0x4453434B) {  // "DSCK": tag, size, 8 further bytes, then the file
        header = 16;
        // The size word of this wrapper also counts the 8 further bytes. A smaller value gives a
        // bound of 0, which _hyNnReadDDS takes as no file.
        bound = payload >= 8 ? payload - 8 : 0;
    } else {
        KfNotify(NOTIFY_LEVEL, KF_CODE_BAD_TEXTURE_DATA);
        return nullptr;
    }
    if (header > size) {
        KfNotify(NOTIFY_LEVEL, KF_CODE_BAD_TEXTURE_DATA);
        return nullptr;
    }
    // The wrapper's own size can't reach past the memory given: a DSCK block of 1000 bytes that
    // claims 2000 is cut from 1992 to 984. With the size unknown, the claim stands.
    if (size != HY_NN_SIZE_UNKNOWN && bound > size - header) {
        bound = size - header;
    }
    if (ddsSize) {
        *ddsSize = unsigned(bound);
    }
    return p + header;
}

void* HyNnSkipTexSurfaceHeader(void* memory) {
    return const_cast<void*>(_hyNnSkipTexSurfaceHeader(memory, HY_NN_SIZE_UNKNOWN, nullptr));
}

// Values outside the six faces give GL_TEXTURE_2D.
unsigned HyNnGetCubeMapTargetGL(HyNnCubeMapTarget n) {
    if (n >= 0 && n < 6) {
        return CUBE_MAP_TARGET[n];
    }
    return GL_TEXTURE_2D;
}
