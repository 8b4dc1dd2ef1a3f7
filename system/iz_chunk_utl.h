// Chunk plug-in registry: per-tag initialisers, releasers and address
// clearers run over single chunks, chunk lists and IZCA archives; and the
// archive functions that run them (resolving, releasing, clearing).
#pragma once

#include <cstdint>

#include "system/iz_base.h"
#include "system/iz_chunk.h"

class IzChunkUtility;

// (chunk, the calling registry, caller pointer, caller value) -> result.
typedef int (*IzChunkPluginFunc)(IzChunk* chunk, IzChunkUtility* registry, void* p, unsigned n);

struct _t_IzChunkPlugin {
    uint32_t tag;  // as IzCnkMakeTag
    IzChunkPluginFunc initializer;
    IzChunkPluginFunc releaser;
    IzChunkPluginFunc clrAdrInfo;
};

// The end chunk's record (no functions), attached by every registry.
extern _t_IzChunkPlugin gIzCP_EOFC;

class IzChunkUtility : public IzBase {
public:
    IzChunkUtility();
    ~IzChunkUtility() override;

    // Appends a copy of the record to hash list (tag mod 5); 1, or 0 for null
    // or when no node could be allocated.
    int PluginAttach(_t_IzChunkPlugin* plugin);
    // Removes the first plug-in with the tag; 1 when one was removed.
    int PluginRemove(unsigned tag);
    // Removes every plug-in, the end chunk's included; 1.
    int PluginRemoveAll();
    int PluginAttachDefaults();
    void PluginPrintAllInformation();

    // Run the first plug-in of the chunk's tag on one chunk; 0 for null, else 1.
    int CnkInitialize(IzChunk* chunk, void* p, unsigned n);
    int CnkRelease(IzChunk* chunk, void* p, unsigned n);
    int CnkClrAdrInfo(IzChunk* chunk, void* p, unsigned n);
    // The same over every chunk from `chunk` up to (not including) the end
    // chunk; 0 for null, else 1.
    int CnkListInitialize(IzChunk* chunk, void* p, unsigned n);
    int CnkListRelease(IzChunk* chunk, void* p, unsigned n);
    int CnkListClrAdrInfo(IzChunk* chunk, void* p, unsigned n);

    // The next chunk, or null when it is the end chunk (or chunk is null or
    // the end chunk itself).
    IzChunk* CnkListGetNext(IzChunk* chunk);
    // Bytes from chunk to the end of the end chunk; 0 for null.
    unsigned CnkListGetSize(IzChunk* chunk);
    // The n-th chunk with the tag from chunk on, before the end chunk.
    IzChunk* CnkListSearch(IzChunk* chunk, unsigned tag, unsigned n);
    // Copies the list at `from` through its end chunk to `to`, in offset
    // form; `from` is initialised again afterwards. 0 when either is null.
    int CnkListCopy(IzChunk* to, IzChunk* from);

private:
    struct _t_IzChunkPluginNode {
        _t_IzChunkPluginNode* prev;
        _t_IzChunkPluginNode* next;
        uint32_t tag;
        IzChunkPluginFunc initializer;
        IzChunkPluginFunc releaser;
        IzChunkPluginFunc clrAdrInfo;
    };
    enum { HASH_LISTS = 5 };
    enum Kind { KIND_INITIALIZE, KIND_RELEASE, KIND_CLRADRINFO };

    static int _isEndOfChunk(IzChunk* chunk);
    static unsigned _chunkGetSize(IzChunk* chunk);
    static int _pluginCopy(_t_IzChunkPluginNode* to, const _t_IzChunkPlugin* from);
    _t_IzChunkPluginNode* _pluginSearchList(unsigned tag, unsigned* listIndex);
    void _pluginUnlink(_t_IzChunkPluginNode* node, unsigned list);
    int _dispatch(Kind kind, IzChunk* chunk, void* p, unsigned n);
    int _dispatchList(Kind kind, IzChunk* chunk, void* p, unsigned n);

    _t_IzChunkPluginNode* m_head[HASH_LISTS];
    _t_IzChunkPluginNode* m_tail[HASH_LISTS];
};

// Resolves an archive in place: its offsets become addresses and, with a
// registry, every chunk's initialiser runs once (p none, n 0). n, when not
// 0, is the size of the loaded block holding the archive, which must lie
// wholly inside it; with 0 the archive's own sizes bound it; p is not used.
// 1 when resolved or already resolved (nothing runs again); 0 for null, a
// tag other than "IZCA" or a malformed archive (reported, nothing written).
int IzIZCA_Initialize(IzChunk* archive, IzChunkUtility* registry, void* p = nullptr, unsigned n = 0);
// With a registry, runs the releaser of every chunk of a resolved archive;
// the archive is not changed. 0 for null or a wrong tag, else 1.
int IzIZCA_Release(IzChunk* archive, IzChunkUtility* registry, void* p = nullptr, unsigned n = 0);
// Turns a resolved archive back into offsets, running the address clearers
// first when a registry is given. 0 for null or a wrong tag (or a resolved
// archive that fails its check), else 1.
int IzIZCA_ClrAdrInfo(IzChunk* archive, IzChunkUtility* registry, void* p = nullptr, unsigned n = 0);
// The archive's own record {"IZCA", Initialize, Release, ClrAdrInfo}.
_t_IzChunkPlugin* IzIZCA_GetPluginInfo();
