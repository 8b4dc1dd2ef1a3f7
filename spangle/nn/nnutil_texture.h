// The scene kit's texture loading: one DDS image in memory into the bound GL
// texture with its mip levels, DDM containers of several images into a
// texture list, releasing a list's textures, and a model's texture files read
// from disk by name.
#pragma once

#include <cstdint>

#include "model/Texture/nntexlist.h"

// Path of the texture files, at most this many bytes with its terminator.
inline constexpr unsigned NNU_TEX_PATH_SIZE = 260;

// Texture file flags read by nnuTexLoadFileOne.
enum : uint32_t {
    NNU_TEXFILE_NOT_LOADED = 0x100,
    NNU_TEXFILE_NEAREST = 0x200,
    NNU_TEXFILE_KEEP_WORD1 = 0x400,
    NNU_TEXFILE_KEEP_WORD2 = 0x800,
};

// Uploads the image into the texture bound to GL_TEXTURE_2D and stores its
// width and height through the non-null pointers (also when it then fails).
// The mip level count the header announces (1 without the count flag), or -1
// for an unsupported format or a header that is not whole. The image is read
// without a size limit: callers holding its size use the sized form.
int nnuTexLoadDDSTexImage2D(void* dds, unsigned* width, unsigned* height);
// As above for an image of size bytes: data that runs past them is refused
// with a message and nothing is uploaded.
int _nnuTexLoadDDSTexImage2D(const void* dds, unsigned size, unsigned* width, unsigned* height);
// Filters of a freshly loaded kit texture: tri-linear with more than one
// level, else linear; anisotropy 1.
void _nnuTexSetLoadedFilter(int levels);

// The texture count of a "DDM " container, or -1 when the magic is not "DDM ".
int smpDdmGetTextureCount(void* ddm);
int _smpDdmGetTextureCount(const void* ddm, unsigned size);
// Loads the container's "DSCK" images in order into the list's entries, each
// under a new texture name; a failed image keeps its name without data. The
// tables, when given, get one width and height per texture. 0, or -1 when the
// magic is not "DDM " or the container is corrupt (then with a message; the
// textures before the fault are loaded).
int smpDdmLoadMemory(NNS_TEXLIST* list, void* ddm, unsigned* widths, unsigned* heights);
int _smpDdmLoadMemory(NNS_TEXLIST* list, const void* ddm, unsigned size, unsigned* widths, unsigned* heights);
// Loads the image of one "DSCK" chunk into entry, bounded by the chunk's own
// size; 0, or -1 when the image is refused.
int smpDdmLoadTextureMemoryOne(NNS_TEXINFO* entry, void* dsck, unsigned unused, unsigned* width, unsigned* height);
// The 16-bit count at byte 10 of data beginning "PVMH", else -1.
int smpPvmGetTextureCount(void* data);

// Deletes the GL texture of every entry of the list; 1.
int nnuTexRelease(NNS_TEXLIST* list);

// Sets the folder that texture file names are taken from; a path that does
// not fit is refused with a message and the old one stays.
void nnuTexSetFilePath(const char* path);
const char* nnuTexGetFilePath();
// Loads file i into entry i for every file the list and the texture list both
// hold; the first negative result is returned at once, else 1.
int nnuTexLoadFile(NNS_TEXLIST* list, NNS_TEXFILELIST* files);
// Loads one texture file into entry; 1, or -1 when the file cannot be read or
// its image is refused.
int nnuTexLoadFileOne(NNS_TEXINFO* entry, NNS_TEXFILE* file);
