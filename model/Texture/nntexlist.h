// Texture lists in caller memory and the texture-binding calls of materials.
#pragma once

#include <cstddef>
#include <cstdint>

struct NNS_TEXINFO {
    uint32_t texname;      // GL texture name
    uint32_t reserved[3];  // cleared by the loaders
};

struct NNS_TEXLIST {
    int32_t count;
    NNS_TEXINFO* entries;
};

// A model's texture file list: per texture its flags, file name, filter
// kinds and two words that loaders copy into the texture entry.
struct NNS_TEXFILE {
    uint32_t flags;
    char* filename;
    uint16_t minfilter;
    uint16_t magfilter;
    uint32_t words[2];
};

struct NNS_TEXFILELIST {
    int32_t count;
    NNS_TEXFILE* files;
};

static_assert(sizeof(NNS_TEXFILE) == 20);
static_assert(sizeof(NNS_TEXFILELIST) == 8);
static_assert(sizeof(NNS_TEXINFO) == 16);
static_assert(sizeof(NNS_TEXLIST) == 8);
static_assert(offsetof(NNS_TEXLIST, entries) == 4);

extern NNS_TEXLIST* nngCurrentTextureList;

// Bytes a list of n entries needs: the list record and the entries behind it.
size_t nnEstimateTexlistSize(int n);
// Makes block a list of n cleared entries and stores its address in *list;
// the list does not become current.
void nnSetUpTexlist(NNS_TEXLIST** list, int n, void* block);
inline void nnSetUpTexlist(void** list, int n, void* block)
{
    nnSetUpTexlist(reinterpret_cast<NNS_TEXLIST**>(list), n, block);
}
int nnSetTextureList(NNS_TEXLIST* list);
// -1 when list is null or no list is current; else stores the current list, 1.
int nnGetTextureList(NNS_TEXLIST** list);
int nnSetTexInfo(int unit, const NNS_TEXINFO* info);
int nnSetTextureNum(int unit, int index);
int nnSetTexture(int unit, NNS_TEXLIST* list, int index);
