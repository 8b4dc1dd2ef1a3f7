// Texture lists and texture binding.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Texture/nntexlist.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/System/nnsystem.h"

// The list that index-based binding reads from. It is a borrowed pointer: nothing here frees it,
// so the caller's block must outlive its use.
NNS_TEXLIST* nngCurrentTextureList;

size_t nnEstimateTexlistSize(int n)
{
    if (n < 0)
        n = 0;
    // With the asserted sizes of 16 and 8 bytes, three entries need 16 x 3 + 8 = 56.
    return sizeof(NNS_TEXINFO) * static_cast<size_t>(n) + sizeof(NNS_TEXLIST);
}

void nnSetUpTexlist(NNS_TEXLIST** list, int n, void* block)
{
    if (n < 0)
        n = 0;
    NNS_TEXLIST* l = static_cast<NNS_TEXLIST*>(block);
    l->count = n;
    // The entries start right behind the record, so block must offer the bytes
    // nnEstimateTexlistSize gives for the same n.
    l->entries = reinterpret_cast<NNS_TEXINFO*>(static_cast<char*>(block) + sizeof(NNS_TEXLIST));
    if (n > 0)
        std::memset(l->entries, 0, sizeof(NNS_TEXINFO) * static_cast<size_t>(n));
    *list = l;
}

int nnSetTextureList(NNS_TEXLIST* list)
{
    nngCurrentTextureList = list;
    return 1;
}

int nnGetTextureList(NNS_TEXLIST** list)
{
    if (list == nullptr || nngCurrentTextureList == nullptr)
        return -1;
    *list = nngCurrentTextureList;
    return 1;
}

static bool _nnTextureUnitUsable(int unit)
{
    return unit >= 0 && unit < nngGLExtensions.texture_units;
}

int nnSetTexInfo(int unit, const NNS_TEXINFO* info)
{
    if (!_nnTextureUnitUsable(unit))
        return 1;
    glActiveTexture(GL_TEXTURE0 + unit);
    // A null info selects the unit but keeps whatever texture was bound to it.
    if (info != nullptr)
        glBindTexture(GL_TEXTURE_2D, info->texname);
    return 1;
}

// With no current list an index binds nothing (the unit is still activated).
int nnSetTextureNum(int unit, int index)
{
    if (!_nnTextureUnitUsable(unit))
        return 1;
    glActiveTexture(GL_TEXTURE0 + unit);
    if (index >= 0 && nngCurrentTextureList != nullptr)
        glBindTexture(GL_TEXTURE_2D, nngCurrentTextureList->entries[index].texname);
    return 1;
}

int nnSetTexture(int unit, NNS_TEXLIST* list, int index)
{
    // A negative index leaves the current list alone, so a material without a texture does not
    // disturb later index-based calls.
    if (index >= 0)
        nngCurrentTextureList = list;
    return nnSetTextureNum(unit, index);
}
