/*
 * Keeps a registry of functions by chunk tag and runs them on single chunks, chunk lists and the
 * contents of archives. Calls go through _dispatch, which finds the plug-in for the chunk's tag
 * and runs its function for the wanted step. The archive plug-in calls back into the same registry
 * for each filled slot, which is how nested archives are reached. The constructor attaches just
 * the end-chunk plug-in, so the one from IzIZCA_GetPluginInfo has to be attached before nested
 * archives can be resolved this way.
 */
#include "system/iz_chunk_utl.h"

#include <cstdio>

#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "system/iz_memory.h"

_t_IzChunkPlugin gIzCP_EOFC = {IZ_CHUNK_TAG_EOFC, nullptr, nullptr, nullptr};

namespace {

// Archives nested in archives are resolved by recursion through the
// archive's own plug-in; crafted data must not run the stack out.
const int IZCA_NESTING_LIMIT = 32;
int _izcaNesting;

_t_IzChunkPlugin _izcaPlugin = {IZ_CHUNK_TAG_IZCA, IzIZCA_Initialize, IzIZCA_Release, IzIZCA_ClrAdrInfo};

typedef int (IzChunkUtility::*ChunkStep)(IzChunk*, void*, unsigned);

// Runs one registry step on every non-empty slot, list by list.
void _forEachChunk(IzChunk* archive, IzChunkUtility* registry, ChunkStep step) {
    // Passes 0 as n, so a nested archive is checked against its own sizes instead of a loaded
    // block's. The results of the steps are ignored.
    unsigned lists = IzIZCA_GetNumList(archive);
    for (unsigned i = 0; i < lists; ++i) {
        unsigned count = IzIZCA_GetNumCnkUnderList(archive, i);
        for (unsigned j = 0; j < count; ++j) {
            IzChunk* chunk = IzIZCA_GetCnk(archive, i, j);
            if (chunk) (registry->*step)(chunk, nullptr, 0);
        }
    }
}

bool _isArchive(IzChunk* archive) { return archive && archive->GetTag() == IZ_CHUNK_TAG_IZCA; }

bool _isResolved(IzChunk* archive) { return (archive->flags & IZ_IZCA_FLAG_RESOLVED) != 0; }

}  // namespace

// n is the loaded block's size for IzIZCA_Check, or 0. An archive already resolved returns before
// its chunks are touched, so they are not initialized twice. Without a registry only the table is
// converted.
int IzIZCA_Initialize(IzChunk* archive, IzChunkUtility* registry, void* p, unsigned n) {
    if (!_isArchive(archive)) return 0;
    if (!IzIZCA_Check(archive, n)) return 0;
    if (_isResolved(archive)) return 1;
    // The outermost archive enters with a count of 0, so 32 levels are resolved and the next is
    // refused and left in offset form. The archive around it still reports success, since
    // _dispatch drops the result.
    if (registry && _izcaNesting >= IZCA_NESTING_LIMIT) {
        IzErrorPrint("IZCA: archives nested more than %d deep are not resolved.", IZCA_NESTING_LIMIT);
        return 0;
    }
    _izIZCA_SetAdrInfo(archive);
    if (registry) {
        ++_izcaNesting;
        _forEachChunk(archive, registry, &IzChunkUtility::CnkInitialize);
        --_izcaNesting;
    }
    return 1;
}

int IzIZCA_Release(IzChunk* archive, IzChunkUtility* registry, void* p, unsigned n) {
    if (!_isArchive(archive)) return 0;
    // Only a resolved archive has its chunks released. Its table keeps the addresses, and the
    // result is 1 even when no chunk was visited.
    if (registry && _isResolved(archive) && IzIZCA_Check(archive, 0))
        _forEachChunk(archive, registry, &IzChunkUtility::CnkRelease);
    return 1;
}

int IzIZCA_ClrAdrInfo(IzChunk* archive, IzChunkUtility* registry, void* p, unsigned n) {
    if (!_isArchive(archive)) return 0;
    if (!_isResolved(archive)) return 1;
    if (!IzIZCA_Check(archive, 0)) return 0;
    // Chunks are cleared before the archive's own table, the reverse of the order in
    // IzIZCA_Initialize.
    if (registry) _forEachChunk(archive, registry, &IzChunkUtility::CnkClrAdrInfo);
    _izIZCA_ResetAdrInfo(archive);
    return 1;
}

_t_IzChunkPlugin* IzIZCA_GetPluginInfo() { return &_izcaPlugin; }

IzChunkUtility::IzChunkUtility() {
    for (int i = 0; i < HASH_LISTS; ++i) m_head[i] = m_tail[i] = nullptr;
    PluginAttach(&gIzCP_EOFC);
}

IzChunkUtility::~IzChunkUtility() {
    PluginRemoveAll();
    SetTypeTag(IZ_TYPE_TAG_DEAD);
}

// A tag can be attached twice: both copies land in the same hash list in order, so the older one
// is found first, and removing it brings the newer one into effect. The plug-in's fields are
// copied, so the struct need not outlive the call.
int IzChunkUtility::PluginAttach(_t_IzChunkPlugin* plugin) {
    if (!plugin) return 0;
    _t_IzChunkPluginNode* node =
        static_cast<_t_IzChunkPluginNode*>(IzHeapAlloc(sizeof(_t_IzChunkPluginNode), 0));
    if (!node) {
        ErrorPrint(IZ_ERROR_CODE_MEMORY_ALLOCATION, "no memory for a chunk plug-in.");
        return 0;
    }
    _pluginCopy(node, plugin);
    unsigned list = plugin->tag % HASH_LISTS;
    node->prev = m_tail[list];
    node->next = nullptr;
    if (m_tail[list])
        m_tail[list]->next = node;
    else
        m_head[list] = node;
    m_tail[list] = node;
    return 1;
}

int IzChunkUtility::PluginRemove(unsigned tag) {
    unsigned list;
    _t_IzChunkPluginNode* node = _pluginSearchList(tag, &list);
    if (!node) return 0;
    _pluginUnlink(node, list);
    IzHeapFree(node, 0);
    return 1;
}

int IzChunkUtility::PluginRemoveAll() {
    for (unsigned list = 0; list < HASH_LISTS; ++list) {
        while (_t_IzChunkPluginNode* node = m_head[list]) {
            _pluginUnlink(node, list);
            IzHeapFree(node, 0);
        }
    }
    return 1;
}

int IzChunkUtility::PluginAttachDefaults() { return 1; }

void IzChunkUtility::PluginPrintAllInformation() {
    std::printf("//***** IzChunkUtility Debug Informations. *****//\n");
    for (int i = 0; i < HASH_LISTS; ++i) {
        std::printf("Hash list No.%d\n", i);
        for (_t_IzChunkPluginNode* node = m_head[i]; node; node = node->next) {
            std::printf("\tTag         : %c%c%c%c\n", int(node->tag & 0xFF), int((node->tag >> 8) & 0xFF),
                        int((node->tag >> 16) & 0xFF), int(node->tag >> 24));
            std::printf("\tInitializer : %s\n", node->initializer ? "Exist" : "Not found");
            std::printf("\tReleaser    : %s\n", node->releaser ? "Exist" : "Not found");
            std::printf("\tClrAdrInfo  : %s\n", node->clrAdrInfo ? "Exist" : "Not found");
            std::printf("\n");
        }
    }
}

int IzChunkUtility::CnkInitialize(IzChunk* chunk, void* p, unsigned n) {
    return _dispatch(KIND_INITIALIZE, chunk, p, n);
}

int IzChunkUtility::CnkRelease(IzChunk* chunk, void* p, unsigned n) { return _dispatch(KIND_RELEASE, chunk, p, n); }

int IzChunkUtility::CnkClrAdrInfo(IzChunk* chunk, void* p, unsigned n) {
    return _dispatch(KIND_CLRADRINFO, chunk, p, n);
}

int IzChunkUtility::CnkListInitialize(IzChunk* chunk, void* p, unsigned n) {
    return _dispatchList(KIND_INITIALIZE, chunk, p, n);
}

int IzChunkUtility::CnkListRelease(IzChunk* chunk, void* p, unsigned n) {
    return _dispatchList(KIND_RELEASE, chunk, p, n);
}

int IzChunkUtility::CnkListClrAdrInfo(IzChunk* chunk, void* p, unsigned n) {
    return _dispatchList(KIND_CLRADRINFO, chunk, p, n);
}

IzChunk* IzChunkUtility::CnkListGetNext(IzChunk* chunk) {
    if (!chunk || _isEndOfChunk(chunk)) return nullptr;
    IzChunk* next = _izCnkGetNext(chunk);
    // The end chunk is not handed out, so a loop over a list can stop at null.
    return next && !_isEndOfChunk(next) ? next : nullptr;
}

// The size is added before the end test, so the end chunk is included: a 64-byte chunk and a
// 16-byte end chunk give 80. A walk that breaks off before an end chunk gives 0.
unsigned IzChunkUtility::CnkListGetSize(IzChunk* chunk) {
    uint64_t size = 0;
    for (IzChunk* c = chunk; c; c = _izCnkGetNext(c)) {
        size += _chunkGetSize(c);
        if (size > 0xFFFFFFFFu) return 0;
        if (_isEndOfChunk(c)) return unsigned(size);
    }
    return 0;
}

// Unlike IzCnkSearchNum, this does not return the end chunk and takes no distance limit.
IzChunk* IzChunkUtility::CnkListSearch(IzChunk* chunk, unsigned tag, unsigned n) {
    for (IzChunk* c = chunk; c && !_isEndOfChunk(c); c = _izCnkGetNext(c)) {
        if (c->GetTag() != tag) continue;
        if (n == 0) return c;
        --n;
    }
    return nullptr;
}

int IzChunkUtility::CnkListCopy(IzChunk* to, IzChunk* from) {
    if (!to || !from) return 0;
    bool hasChunks = !_isEndOfChunk(from);
    // Bytes copied while resolved would hold addresses into the source. The source is therefore
    // cleared, copied and initialized again; the copy is left cleared, and the caller has to
    // initialize it before use.
    if (hasChunks) CnkListClrAdrInfo(from, nullptr, 0);
    IzMemCopy32(to, from, CnkListGetSize(from));
    if (hasChunks) CnkListInitialize(from, nullptr, 0);
    return 1;
}

int IzChunkUtility::_isEndOfChunk(IzChunk* chunk) { return chunk && chunk->GetTag() == IZ_CHUNK_TAG_EOFC; }

unsigned IzChunkUtility::_chunkGetSize(IzChunk* chunk) { return chunk->headerSize + chunk->dataSize; }

int IzChunkUtility::_pluginCopy(_t_IzChunkPluginNode* to, const _t_IzChunkPlugin* from) {
    if (!to || !from) return 0;
    to->tag = from->tag;
    to->initializer = from->initializer;
    to->releaser = from->releaser;
    to->clrAdrInfo = from->clrAdrInfo;
    return 1;
}

// Looks through all lists and reports which one held the node, because unlinking may have to
// update that list's head or tail.
IzChunkUtility::_t_IzChunkPluginNode* IzChunkUtility::_pluginSearchList(unsigned tag, unsigned* listIndex) {
    for (unsigned list = 0; list < HASH_LISTS; ++list) {
        for (_t_IzChunkPluginNode* node = m_head[list]; node; node = node->next) {
            if (node->tag != tag) continue;
            if (listIndex) *listIndex = list;
            return node;
        }
    }
    return nullptr;
}

void IzChunkUtility::_pluginUnlink(_t_IzChunkPluginNode* node, unsigned list) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head[list] = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail[list] = node->prev;
}

// A tag without a plug-in counts as success, and the plug-in function's own result is dropped, so
// 0 means only a null chunk.
int IzChunkUtility::_dispatch(Kind kind, IzChunk* chunk, void* p, unsigned n) {
    if (!chunk) return 0;
    _t_IzChunkPluginNode* node = _pluginSearchList(chunk->GetTag(), nullptr);
    if (!node) return 1;
    IzChunkPluginFunc fn = kind == KIND_INITIALIZE ? node->initializer
                           : kind == KIND_RELEASE  ? node->releaser
                                                   : node->clrAdrInfo;
    if (fn) fn(chunk, this, p, n);
    return 1;
}

int IzChunkUtility::_dispatchList(Kind kind, IzChunk* chunk, void* p, unsigned n) {
    if (!chunk) return 0;
    // The step to the next chunk reads the header after the plug-in has run, so a plug-in must
    // leave both sizes intact. A bad header ends the walk, yet the result is still 1.
    for (IzChunk* c = chunk; c && !_isEndOfChunk(c); c = _izCnkGetNext(c)) _dispatch(kind, c, p, n);
    return 1;
}
