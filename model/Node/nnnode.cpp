// Node status lists, node name lookups and the user motion callback.
#include "model/Node/nnnode.h"

#include <cstring>

#include "model/Math/Interpolate/nninterpolate.h"

// Fills per-node status arrays, converts between node indices and node names, and stores one
// process-wide callback and its trigger time. Both lookups read the list's sort type first: the
// key the list is sorted by gets a binary search, the other key a linear scan, and an unknown type
// finds nothing. The callback and trigger time are plain globals, so a new value replaces the old
// one for every user.
NNS_NODEUSERMOTION_CALLBACK nngNodeUserMotionCallbackFunc;

void nnSetUpNodeStatusList(uint32_t* status, int count, uint32_t value)
{
    if (status == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        status[i] = value;
}

void nnSetUpNodeStatusList2(uint32_t* status, float* depth, int count, uint32_t value)
{
    if (count <= 0)
        return;
    // This call ignores a null status, so depths alone can be reset.
    nnSetUpNodeStatusList(status, count, value);
    if (depth != nullptr)
        for (int i = 0; i < count; ++i)
            depth[i] = 0.0f;
}

static int _nnCompareName(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

const char* nnGetNodeName(const NNS_NODENAMELIST* list, int index)
{
    if (list == nullptr || list->names == nullptr)
        return nullptr;
    const NNS_NODENAME* e = list->names;
    if (list->type == NNE_NODENAME_SORT_NAME) {
        for (int i = 0; i < list->count; ++i)
            if (e[i].index == index)
                return e[i].name;
        return nullptr;
    }
    if (list->type != NNE_NODENAME_SORT_INDEX)
        return nullptr;
    // The range is half-open, low up to but not including high, and needs ascending indices. An
    // empty list skips the loop; with 5 entries mid starts at 2.
    int low = 0, high = list->count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (index == e[mid].index)
            return e[mid].name;
        if (index < e[mid].index)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

int nnGetNodeIndex(const NNS_NODENAMELIST* list, const char* name)
{
    if (list == nullptr || list->names == nullptr || name == nullptr)
        return -1;
    const NNS_NODENAME* e = list->names;
    if (list->type == NNE_NODENAME_SORT_INDEX) {
        // Names are in no useful order here, so every entry may be read; the first match wins.
        for (int i = 0; i < list->count; ++i)
            if (_nnCompareName(name, e[i].name) == 0)
                return e[i].index;
        return -1;
    }
    if (list->type != NNE_NODENAME_SORT_NAME)
        return -1;
    int low = 0, high = list->count;
    while (low < high) {
        const int mid = (low + high) / 2;
        // Needs names in ascending strcmp order, which is byte-wise and case-sensitive.
        const int c = _nnCompareName(name, e[mid].name);
        if (c == 0)
            return e[mid].index;
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return -1;
}

void nnSetNodeUserMotionCallback(NNS_NODEUSERMOTION_CALLBACK func)
{
    nngNodeUserMotionCallbackFunc = func;
}

NNS_NODEUSERMOTION_CALLBACK nnGetNodeUserMotionCallback()
{
    return nngNodeUserMotionCallbackFunc;
}

void nnSetNodeUserMotionTriggerTime(float frames)
{
    nngNodeUserMotionTriggerTime = frames;
}
