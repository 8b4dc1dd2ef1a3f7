// Effect packages: one effect-engine effect loaded from two data-bank chunks
// (its effect data "ABDA" and its resources "ABRS"), copied to the heap, with
// its data instance, one running trunk per trunk of the data when asked, and
// the proxy essences that tie the effect's virtual resources (models, texture
// lists, motions, camera motions named by number) to items of the data banks.
// A package has no task: its holder drives the trunks and deletes it.
#pragma once

#include <cstdint>

class AckDataInst;
class AckLightServer;
class AckMomServer;
class AckTrunk;
class SpkEssenceBase;
struct IzChunk;
struct SpChunk;

// Message callback installed on the trunks by the holder (source, time, kind, value).
typedef void (*AvpMessageCallback)(unsigned source, float time, int kind, int value);

enum : int32_t {
    AVP_RESOURCE_MAX = 256,
    // Virtual ids: category * 1000000 + kind * 10000 + key.
    AVP_VID_CATEGORY_UNIT = 1000000,
    AVP_VID_KIND_UNIT = 10000,
    AVP_KIND_MODEL = 0,
    AVP_KIND_TEXLIST = 1,
    AVP_KIND_MOTION = 2,
    AVP_KIND_CAMERA_MOTION = 3,
    AVP_KIND_NUM = 4,
    // The texture used for a texture list whose bank item is missing.
    AVP_FALLBACK_TEXTURE_BANK = 62,
    AVP_FALLBACK_TEXTURE_ENTRY = 72,
    // Rows of categoryTable.
    AVP_CATEGORY_NUM = 84,
};

// Kind tags of the proxies, as four characters packed big-endian.
inline constexpr uint32_t AVP_TAG_MODEL = 0x4E4C4F42;          // "NLOB"
inline constexpr uint32_t AVP_TAG_TEXLIST = 0x4E4C544C;        // "NLTL"
inline constexpr uint32_t AVP_TAG_MOTION = 0x4E4C4D4F;         // "NLMO"
inline constexpr uint32_t AVP_TAG_CAMERA_MOTION = 0x4E4C4341;  // "NLCA"

// One entry of a category's list: the key and the bank item it stands for.
struct SAvpResourceEntry {
    int32_t key;
    int32_t bank;
    int32_t index;
};

// One row of the resource map: a category and one entry list per kind.
struct SAvpCategoryRow {
    int32_t category;
    struct {
        const SAvpResourceEntry* entries;
        int32_t num;
    } kind[AVP_KIND_NUM];
};

extern const SAvpCategoryRow categoryTable[AVP_CATEGORY_NUM];

// The entry a virtual id names: null for a negative id, a category not in the
// table, a kind digit above 3 or a key not in the kind's list.
const SAvpResourceEntry* AvpFindResourceEntry(int32_t virtualId);

class CAvpVizovezo {
public:
    // The empty state on the game's momentum server (null when there is none
    // yet), no light server, start trunks 1 (the effect players' own packages).
    CAvpVizovezo();
    // Release, then the object is freed.
    virtual ~CAvpVizovezo();
    CAvpVizovezo(const CAvpVizovezo&) = delete;
    CAvpVizovezo& operator=(const CAvpVizovezo&) = delete;

    // Releases the package, copies both chunks whole to the heap, builds the
    // data instance on the copy with the resource copy attached, solves the
    // virtual resources and, with startTrunks set, starts one trunk per trunk
    // of the data. 1 when loaded; 0 when a chunk is null or cannot be copied
    // or the data instance cannot be built: the package is then left empty.
    int Load(IzChunk* package, IzChunk* resources);
    // Makes the proxies for the virtual resources the resource chunk left
    // unattached; called by Load.
    void SolveVirtualResource();
    // Back to the empty state, keeping the loop flag, the servers, the
    // start-trunks flag and the loop counter. Safe on an empty package.
    void Release();

    // Accessors the holders use.
    bool IsLoaded() const { return loaded != 0; }
    AckDataInst* GetDataInst() const { return dataInst; }
    AckMomServer* GetMomServer() const { return momServer; }
    AckLightServer* GetLightServer() const { return lightServer; }
    // Trunk i; null past the count or when the kit heap had no room for it.
    AckTrunk* GetTrunk(unsigned i) const { return (trunks != nullptr && i < trunkNum) ? trunks[i] : nullptr; }
    unsigned GetTrunkNum() const { return trunkNum; }
    // Number of proxies made for virtual resources.
    unsigned GetResourceNum() const;

    AckTrunk** trunks;          // one running trunk per trunk of the data (scene-kit heap); null before loading
    uint32_t trunkNum;          // trunks in the data
    int32_t loopFlag;           // nonzero: the holder restarts ended trunks; 1 when built
    AckDataInst* dataInst;      // owned, built on the package copy
    SpChunk* packageChunk;      // the package copy seen as a chunk
    AckMomServer* momServer;    // the game's momentum server
    AckLightServer* lightServer;  // always null in the game
    SpkEssenceBase* resources[AVP_RESOURCE_MAX];  // proxies, in order of creation; owned
    uint32_t resourceKinds[AVP_RESOURCE_MAX];     // AVP_TAG_*; "NLOB" when empty
    void* packageCopy;          // heap copy of the package chunk
    void* resourceCopy;         // heap copy of the resource chunk
    int32_t loaded;             // 1 after Load
    AvpMessageCallback messageCallback;  // installed on the trunks by the holder
    int32_t startTrunks;        // 1: Load starts one trunk per trunk of the data
    int32_t loopCounter;        // trunk restarts counted by the holder; 0 after Load
};

// Loads a package from items packageEntry and resourceEntry of a data bank:
// a new empty package with the given start-trunks flag, loaded from the
// chunks the two data objects hold. Null when the bank or an item is
// missing or the load fails. An item that is not an effect package (ABDA)
// or resources (ABRS) as asked is reported by the data manager, as for any
// reader.
CAvpVizovezo* AvpVizovezo_LoadFromBank(int bank, int packageEntry, int resourceEntry, int startTrunks);

