// Uploads DDS images into GL textures and records the texture names in a texture list, taking the
// images from memory, from the chunks of a DDM container or from files on disk. The routes meet in
// _nnuTexLoadDDSTexImage2D, which works on whatever texture is bound to GL_TEXTURE_2D, so the
// container and file loaders generate and bind a name first and set filters once the upload has
// succeeded. Container images get their filters from the level count, files from their record.
// Files are looked up under one shared folder string, to be set before loading.
#define GL_GLEXT_PROTOTYPES 1
#include "spangle/nn/nnutil_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/hy_nn_texture.h"
#include "graphics/hy_nn_texture_dds.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

const uint32_t DDM_MAGIC = 0x204D4444;   // "DDM " as a little-endian word
const uint32_t DSCK_TAG = 0x4B435344;    // "DSCK"
const uint32_t PVMH_MAGIC = 0x484D5650;  // "PVMH"
const unsigned DDM_HEADER_SIZE = 12;     // magic, body size, a word, count
const unsigned DDM_CHUNK_HEADER_SIZE = 8;
// Smallest size at which both words lie inside the data: the width word at 16 ends at 20.
const unsigned DDS_WIDTH_END = 20;  // height at 12 and width at 16

char g_TexFilePath[NNU_TEX_PATH_SIZE];

// Copies the bytes because a word in a container may lie at an unaligned address. They are taken
// in host order, so the magics above match on a little-endian machine.
uint32_t _nnuReadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

uint16_t _nnuReadHalf(const uint8_t* at)
{
    uint16_t half;
    std::memcpy(&half, at, sizeof(half));
    return half;
}

// Callback of _hyNnDDSWalkLevels, one call per level; user is the HyDdsTexInfo given to the walk.
// Compressed levels are sent with their byte count, plain ones with a pixel format and type.
void _nnuSendLevel(const HyNnDDSLevel& level, void* user)
{
    const HyDdsTexInfo* info = static_cast<const HyDdsTexInfo*>(user);
    if (_hyNnDDSIsCompressed(info)) {
        glCompressedTexImage2D(GL_TEXTURE_2D, level.level, info->internalFormat, GLsizei(level.w), GLsizei(level.h),
                               0, GLsizei(level.size), level.data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, level.level, GLint(info->internalFormat), GLsizei(level.w), GLsizei(level.h), 0,
                     info->format, info->type, level.data);
    }
}

// One "DSCK" chunk at chunk, size bytes to the end of the memory it lies in:
// a new texture name in entry and the image uploaded into it.
int _smpDdmLoadDsck(NNS_TEXINFO* entry, const uint8_t* chunk, unsigned size, unsigned* width, unsigned* height)
{
    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(chunk, size, &ddsSize);
    // The name is made before dds is checked, so the entry holds a fresh name even when the image
    // is refused, and nnuTexRelease can delete it with the rest.
    glGenTextures(1, &entry->texname);
    glBindTexture(GL_TEXTURE_2D, entry->texname);
    if (dds == nullptr) {
        return -1;
    }
    const int levels = _nnuTexLoadDDSTexImage2D(dds, ddsSize, width, height);
    if (levels > 0) {
        _nnuTexSetLoadedFilter(levels);
    }
    return levels;
}

}  // namespace

int _nnuTexLoadDDSTexImage2D(const void* dds, unsigned size, unsigned* width, unsigned* height)
{
    const uint8_t* p = static_cast<const uint8_t*>(dds);
    if (p == nullptr) {
        SpkLogPrint("DDS image: no data\n");
        return -1;
    }
    // Comes ahead of the checks that can refuse the image, so a caller learns the dimensions
    // anyway.
    if (size >= DDS_WIDTH_END) {
        if (width) {
            *width = _nnuReadWord(p + 16);
        }
        if (height) {
            *height = _nnuReadWord(p + 12);
        }
    }
    if (size < HY_NN_DDS_HEADER_SIZE) {
        SpkLogPrint("DDS image: header cut short at %u bytes\n", size);
        return -1;
    }
    HyDdsTexInfo info;
    // This pass ignores the size, so a failure is put down to the pixel format. The pass below
    // repeats it with the real size, where a failure means that the levels do not fit. Both need a
    // whole header, hence the length test first.
    if (_hyNnReadDDSHeader(p, HY_NN_SIZE_UNKNOWN, &info, nullptr, nullptr) != HY_NN_DDS_OK) {
        SpkLogPrint("DDS image: unsupported pixel format\n");
        return -1;
    }
    if (size != HY_NN_SIZE_UNKNOWN && _hyNnReadDDSHeader(p, size, &info, nullptr, nullptr) != HY_NN_DDS_OK) {
        SpkLogPrint("DDS image: levels run past its %u bytes\n", size);
        return -1;
    }
    // The kit loads the first image as a plain two-dimensional texture.
    info.kind = HY_NN_DDS_KIND_2D;
    info.faceMask = 1;
    info.depth = 1;

    // GL rounds each pixel row up to the unpack alignment: with 4, a row of three 3-byte pixels
    // would be read as 12 bytes instead of 9. The caller's value is put back after the walk.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int sent = _hyNnDDSWalkLevels(&info, 0, _nnuSendLevel, &info);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (sent > 0) {
        // GL expects mip levels down to 1x1 unless told which is the last; a shorter chain would
        // leave the texture incomplete under a mipmap filter. Three levels sent give a maximum of
        // 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, sent - 1);
    }
    _hyNnResetTextureDrawState();
    return int(info.levelCount);
}

int nnuTexLoadDDSTexImage2D(void* dds, unsigned* width, unsigned* height)
{
    return _nnuTexLoadDDSTexImage2D(dds, HY_NN_SIZE_UNKNOWN, width, height);
}

void _nnuTexSetLoadedFilter(int levels)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
}

int _smpDdmGetTextureCount(const void* ddm, unsigned size)
{
    const uint8_t* p = static_cast<const uint8_t*>(ddm);
    if (p == nullptr || size < DDM_HEADER_SIZE || _nnuReadWord(p) != DDM_MAGIC) {
        return -1;
    }
    // A 16-bit count, 0 to 65535, so it cannot be mistaken for the -1 above.
    return _nnuReadHalf(p + 10);
}

int smpDdmGetTextureCount(void* ddm) { return _smpDdmGetTextureCount(ddm, HY_NN_SIZE_UNKNOWN); }

// Walks the chunks and hands each "DSCK" to _smpDdmLoadDsck. The index i counts textures, not
// chunks, so other tags are stepped over without using up an entry. A refused image neither stops
// the walk nor changes the result: it still takes its entry and its place in the tables, which
// keeps later textures at their index.
int _smpDdmLoadMemory(NNS_TEXLIST* list, const void* ddm, unsigned size, unsigned* widths, unsigned* heights)
{
    const int count = _smpDdmGetTextureCount(ddm, size);
    if (count < 0 || list == nullptr || list->entries == nullptr) {
        return -1;
    }
    const uint8_t* p = static_cast<const uint8_t*>(ddm);
    // Five images and a list of three load three; three images and a list of five leave the last
    // two entries as they were.
    const int textures = count < list->count ? count : list->count;
    // The body size counts from byte 8, so a value of 4 puts the first chunk at 12. Sums are kept
    // in 64 bits so that a huge stored size cannot wrap round and pass the tests against size.
    uint64_t offset = uint64_t(DDM_CHUNK_HEADER_SIZE) + _nnuReadWord(p + 4);
    for (int i = 0; i < textures;) {
        if (offset + DDM_CHUNK_HEADER_SIZE > size) {
            SpkLogPrint("DDM: %d of %d textures found\n", i, count);
            return -1;
        }
        const uint8_t* chunk = p + offset;
        // A chunk's size word leaves out its own 8-byte header: a chunk at 12 with 100 bytes of
        // data ends at 120.
        const uint64_t end = offset + DDM_CHUNK_HEADER_SIZE + _nnuReadWord(chunk + 4);
        if (end > size) {
            SpkLogPrint("DDM: chunk %d runs past the container\n", i);
            return -1;
        }
        if (_nnuReadWord(chunk) == DSCK_TAG) {
            _smpDdmLoadDsck(&list->entries[i], chunk, unsigned(end - offset), widths, heights);
            i++;
            if (widths) {
                widths++;
            }
            if (heights) {
                heights++;
            }
        }
        offset = end;
    }
    return 0;
}

int smpDdmLoadMemory(NNS_TEXLIST* list, void* ddm, unsigned* widths, unsigned* heights)
{
    return _smpDdmLoadMemory(list, ddm, HY_NN_SIZE_UNKNOWN, widths, heights);
}

int smpDdmLoadTextureMemoryOne(NNS_TEXINFO* entry, void* dsck, unsigned, unsigned* width, unsigned* height)
{
    if (entry == nullptr || dsck == nullptr) {
        return -1;
    }
    // Turns the level count into 0 or -1; a count of 0 is a failure too.
    return _smpDdmLoadDsck(entry, static_cast<const uint8_t*>(dsck), HY_NN_SIZE_UNKNOWN, width, height) > 0 ? 0 : -1;
}

int smpPvmGetTextureCount(void* data)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || _nnuReadWord(p) != PVMH_MAGIC) {
        return -1;
    }
    return _nnuReadHalf(p + 10);
}

// The entries keep their old names afterwards, and GL may hand those out again, so they must be
// reloaded before further use.
int nnuTexRelease(NNS_TEXLIST* list)
{
    if (list == nullptr || list->entries == nullptr) {
        return 1;
    }
    for (int i = 0; i < list->count; i++) {
        glDeleteTextures(1, &list->entries[i].texname);
    }
    return 1;
}

void nnuTexSetFilePath(const char* path)
{
    if (path == nullptr) {
        return;
    }
    const size_t length = std::strlen(path);
    // The longest path accepted is 259 characters plus the terminator. File names are appended
    // directly, so a folder needs its closing slash.
    if (length >= NNU_TEX_PATH_SIZE) {
        SpkLogPrint("texture path of %u bytes is too long\n", unsigned(length));
        return;
    }
    std::memcpy(g_TexFilePath, path, length + 1);
}

const char* nnuTexGetFilePath() { return g_TexFilePath; }

int nnuTexLoadFile(NNS_TEXLIST* list, NNS_TEXFILELIST* files)
{
    if (list == nullptr || files == nullptr || list->entries == nullptr || files->files == nullptr) {
        return -1;
    }
    const int count = files->count < list->count ? files->count : list->count;
    for (int i = 0; i < count; i++) {
        // On a failure the textures loaded so far stay in the list, and the entries after the
        // failing one are untouched.
        const int result = nnuTexLoadFileOne(&list->entries[i], &files->files[i]);
        if (result < 0) {
            return result;
        }
    }
    return 1;
}

int nnuTexLoadFileOne(NNS_TEXINFO* entry, NNS_TEXFILE* file)
{
    if (entry == nullptr || file == nullptr) {
        return -1;
    }
    // No GL name is made for such a file: both words are copied whatever the keep flags say, and
    // texname stays as it was.
    if (file->flags & NNU_TEXFILE_NOT_LOADED) {
        entry->reserved[0] = file->words[0];
        entry->reserved[1] = file->words[1];
        entry->reserved[2] = 0;
        return 1;
    }
    if (file->filename == nullptr) {
        return -1;
    }
    char path[NNU_TEX_PATH_SIZE];
    // snprintf returns the length the whole path would have had, so 260 or more means that it was
    // cut.
    if (std::snprintf(path, sizeof(path), "%s%s", g_TexFilePath, file->filename) >= int(sizeof(path))) {
        SpkLogPrint("texture file name too long\n");
        return -1;
    }
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return -1;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
    }
    std::rewind(f);
    // An empty file and a size that could not be found both leave block null, which ends the load
    // before fread is tried.
    void* block = size > 0 ? std::malloc(size_t(size)) : nullptr;
    if (block == nullptr || std::fread(block, 1, size_t(size), f) != size_t(size)) {
        std::free(block);
        std::fclose(f);
        return -1;
    }
    std::fclose(f);

    glGenTextures(1, &entry->texname);
    glBindTexture(GL_TEXTURE_2D, entry->texname);
    const int levels = _nnuTexLoadDDSTexImage2D(block, unsigned(size), nullptr, nullptr);
    // GL has copied the pixels by the time the upload calls return, so the block can go before the
    // result is looked at.
    std::free(block);
    if (levels == -1) {
        return -1;
    }
    const bool nearest = (file->flags & NNU_TEXFILE_NEAREST) != 0;
    // The nearest flag overrules both filters of the file record by passing 0 for each.
    _hyNnApplyFilter(GL_TEXTURE_2D, nearest ? 0 : file->minfilter, nearest ? 0 : file->magfilter);
    entry->reserved[1] = (file->flags & NNU_TEXFILE_KEEP_WORD2) ? file->words[1] : 0;
    entry->reserved[0] = (file->flags & NNU_TEXFILE_KEEP_WORD1) ? file->words[0] : 0;
    entry->reserved[2] = 0;
    return 1;
}
