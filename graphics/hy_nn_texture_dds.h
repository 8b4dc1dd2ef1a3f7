// Reading DDS images and texture headers in memory: the format classification
// (13-row uncompressed table and the S3TC FourCCs), level sizes, whole-file
// sizes and the cube face targets. No GL calls: safe to run on any bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// A size argument that says "the caller does not know the memory's size":
// only the format's own limits bound the reads.
constexpr unsigned HY_NN_SIZE_UNKNOWN = 0xFFFFFFFFu;

constexpr unsigned HY_NN_DDS_HEADER_SIZE = 128;
// Header limits beyond which a file is taken as corrupt (no texture comes
// near them; they keep every size computation inside 64 bits).
constexpr unsigned HY_NN_DDS_MAX_DIMENSION = 65536;
constexpr unsigned HY_NN_DDS_MAX_LEVELS = 32;

enum : uint32_t {
    HY_NN_DDS_FLAG_LEVEL_COUNT = 0x20000,
    HY_NN_DDS_PIXEL_FOURCC = 4,
    HY_NN_DDS_CAPS2_CUBE = 0x200,
    HY_NN_DDS_CAPS2_ALL_FACES = 0xFC00,
    HY_NN_DDS_CAPS2_VOLUME = 0x200000,
};

enum HyNnDDSKind : uint32_t {
    HY_NN_DDS_KIND_2D = 0,
    HY_NN_DDS_KIND_VOLUME = 1,
    HY_NN_DDS_KIND_CUBE = 2,
    HY_NN_DDS_KIND_NONE = 3,
};

enum : uint32_t {
    HY_NN_DDS_ROW_END = 12,  // the table's end row, never a format
    HY_NN_DDS_ROW_DXT1 = 12,
    HY_NN_DDS_ROW_DXT3 = 13,
    HY_NN_DDS_ROW_DXT5 = 14,
    HY_NN_DDS_ROW_NONE = 15,
};

enum HyNnCubeMapTarget : int {
    HY_NN_CUBE_POSITIVE_X = 0,
    HY_NN_CUBE_NEGATIVE_X,
    HY_NN_CUBE_POSITIVE_Y,
    HY_NN_CUBE_NEGATIVE_Y,
    HY_NN_CUBE_POSITIVE_Z,
    HY_NN_CUBE_NEGATIVE_Z,
};

struct HyDdsTexInfo {
    uint32_t kind;            // HyNnDDSKind
    uint32_t faceMask;        // 1, or 0x3F for a cube map
    uint32_t formatRow;       // 0-11 table row, 12-14 DXT1/3/5
    uint32_t width;
    uint32_t height;
    uint32_t depth;           // 1, or the file's depth for a volume
    uint32_t levelCount;
    uint32_t bitsPerTexel;
    uint32_t internalFormat;  // GL
    uint32_t format;          // GL
    uint32_t type;            // GL; 0 for compressed formats
    const uint8_t* pixels;    // file + 128
};

static_assert(sizeof(void*) != 4 || sizeof(HyDdsTexInfo) == 48, "twelve 32-bit fields");

// Alpha, red, green, blue mask, internal format, format, type; searched in
// order, row 12 ends the search.
extern const uint32_t nnuDDSPixelToGLTypeTable[13][7];

// Fills info; 1, or 0 when the first three bytes are not "DDS" (silent), or
// the format is refused, a cube map lacks a face or the file does not fit in
// size bytes (code 28).
int HyNnGetDDSInfo(const void* dds, HyDdsTexInfo* info, unsigned size = HY_NN_SIZE_UNKNOWN);
// Byte size of the whole file as the loader walks it (every level padded to
// 4); 0 when not "DDS" or refused (code 28).
unsigned HyNnGetDDSSize(const void* dds, unsigned size = HY_NN_SIZE_UNKNOWN);
// The DDS file behind a "DDS ", "PVRT" or "DSCK" header; any other tag gives
// KfNotify code 8 and null.
void* HyNnSkipTexSurfaceHeader(void* memory);
// As above for memory of size bytes: also gives, in *ddsSize, the bytes the
// DDS file may occupy (bounded by the chunk's own payload size for "PVRT" and
// "DSCK"); null (code 8) when the header does not fit.
const void* _hyNnSkipTexSurfaceHeader(const void* memory, unsigned size, unsigned* ddsSize);
// Face target of cube face n (0-5, +X to -Z); GL_TEXTURE_2D above 5.
unsigned HyNnGetCubeMapTargetGL(HyNnCubeMapTarget n);

// Fills the format fields of info from the pixel-format block of a header
// of at least 128 bytes; 0 when the format is refused.
int _hyNnDDSReadFormat(const void* dds, HyDdsTexInfo* info);
// Bytes of level `level` of a face (per slice for a volume) and its size in
// texels. Compressed levels under 4 x 4 count as their block size.
uint64_t _hyNnDDSLevelSize(const HyDdsTexInfo* info, unsigned level, unsigned* w, unsigned* h, unsigned* d);
// 1 for the S3TC rows.
inline int _hyNnDDSIsCompressed(const HyDdsTexInfo* info) { return info->formatRow >= HY_NN_DDS_ROW_DXT1; }
// Bytes of one face's levels, each padded to 4 (× the level's depth for a volume).
uint64_t _hyNnDDSFaceSize(const HyDdsTexInfo* info);

// One level as the upload sends it.
struct HyNnDDSLevel {
    unsigned face;        // 0, or 0-5 for a cube map
    unsigned fileLevel;   // level in the file
    int level;            // level number in GL (after dropped levels)
    unsigned w, h, d;
    uint64_t size;        // bytes of the level (per slice for a volume)
    const uint8_t* data;  // its bytes: size × d
};

typedef void (*HyNnDDSLevelFunc)(const HyNnDDSLevel& level, void* user);

// Walks the levels an upload sends, face by face: compressed levels under
// 4 x 4 end a face; with a non-zero reduce threshold, levels larger than it
// are dropped except the last. Returns the number of levels sent for the
// last face.
int _hyNnDDSWalkLevels(const HyDdsTexInfo* info, unsigned reduceThreshold, HyNnDDSLevelFunc func, void* user);

enum HyNnDDSCheck : int {
    HY_NN_DDS_OK = 1,
    HY_NN_DDS_NOT_DDS = 0,
    HY_NN_DDS_REFUSED = -1,
};

// The one reader behind the functions above: classifies the header and checks
// that the whole file lies within size bytes. *fileSize gets the padded file
// size; *readEnd the end of the last level's bytes (what the loader may read).
// Reports nothing.
HyNnDDSCheck _hyNnReadDDS(const void* dds, unsigned size, HyDdsTexInfo* info, uint64_t* fileSize,
                          uint64_t* readEnd);
// The same reading for loaders that take the header without its magic: only
// a null pointer gives HY_NN_DDS_NOT_DDS.
HyNnDDSCheck _hyNnReadDDSHeader(const void* dds, unsigned size, HyDdsTexInfo* info, uint64_t* fileSize,
                                uint64_t* readEnd);
