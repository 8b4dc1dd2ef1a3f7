// The effect data instance: one ABDA chunk bound to the resources of its
// "ABRS" packages, which become kit essences in a table of resource slots, with
// the cursors through which trunks, branches, leaves and modules read the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_chunk.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_data_format.h"

inline constexpr uint32_t ACK_ABRS_VERSION = 2005080902;
inline constexpr uint32_t ACK_MAGIC_ABRS = 0x41425253;  // "ABRS"
// Flag of a packaged resource chunk that is given no essence.
inline constexpr uint16_t ACK_RESOURCE_FLAG_NO_ESSENCE = 0x40;

struct _abrResourceEntry {
    SpChunk* data;  // the resource's own chunk; null = a virtual resource
    int32_t virtualId;
};

struct _abrHeader {
    uint8_t magic[4];
    uint32_t size;
    uint32_t bodyOffset;
    uint16_t flags;
    uint16_t reserved;
    uint32_t version;
    uint32_t resourceNum;
    uint32_t pof0Offset;
    // resourceNum _abrResourceEntry records follow.

    _abrResourceEntry* Entries() { return reinterpret_cast<_abrResourceEntry*>(this + 1); }
};

static_assert(sizeof(_abrResourceEntry) == 8, "ABRS resource entry");
static_assert(sizeof(_abrHeader) == 28 && offsetof(_abrHeader, flags) == 12 && offsetof(_abrHeader, version) == 16 &&
                  offsetof(_abrHeader, resourceNum) == 20 && offsetof(_abrHeader, pof0Offset) == 24,
              "ABRS header");

// 1 for a non-null chunk with the magic "ABRS" and the version 2005080902.
int AckVersionCheckABRS(SpChunk* chunk);
// Checks and relocates a resource package once (other flag bits kept) and
// returns it; null with "[Doz][Err]" lines when refused, the chunk then left
// as it was. Every resource chunk must lie whole inside the package. The
// version is not checked.
_abrHeader* AckSolveChunkABRS(SpChunk* chunk);
// resourceNum; 0 for null or a foreign chunk.
unsigned AckGetResourceNum(_abrHeader* header);
// Resource i's chunk; null unless the header is a relocated package and i < n.
SpChunk* AckGetResourceData(_abrHeader* header, unsigned i);
// Resource i's virtual id; 0 under the same conditions.
int AckGetVirtualResourceId(_abrHeader* header, unsigned i);

// Status codes of a data instance.
enum : int32_t {
    ACK_DATA_OK = 1,
    ACK_DATA_NO_PACKAGE = 2,
    ACK_DATA_NO_ESSENCE = 4,
    ACK_DATA_NO_MEMORY = 8,
    ACK_DATA_NO_ESSENCE_SERVER = 17,
};
// SpkBase flag of an instance in error.
inline constexpr uint16_t ACK_DATA_FLAG_ERROR = 0x2;
// resourceFlags bit: the essence was supplied from outside and is not owned.
inline constexpr uint8_t ACK_RESOURCE_NOT_OWNED = 0x1;

class AckDataInst : public _ackBase {
public:
    // Relocates the chunk (refused: no trunks, not in error) and takes the
    // default essence server; without one the instance starts in error (17).
    AckDataInst(SpChunk* abda, int userParam1, int userParam2);
    // Detaches every slot, then frees the tables.
    ~AckDataInst() override;
    AckDataInst(const AckDataInst&) = delete;
    AckDataInst& operator=(const AckDataInst&) = delete;

    // Makes essences for the still-empty slots from one package and returns
    // the attach serial of the call (0 for a null package). The first package
    // sizes the slot tables; of a later, larger package only the resources
    // that have a slot are taken.
    unsigned AttachResource(SpChunk* abrs);
    // The essence of a chunk into a slot through the instance's essence
    // server; in error with status 4 when none can be made.
    virtual void _attachResource(SpChunk* chunk, unsigned slot);
    // Empties a slot, deleting the essence when the instance owns it and no
    // other slot holds it.
    virtual void _detachResource(unsigned slot);
    // Empties the slots one attach serial filled (every slot with all != 0); 1.
    int DetachResource(unsigned serial, unsigned all);
    // Puts an essence into every slot of a virtual id; owned 0 leaves it to the
    // caller. 1 when a slot matched.
    int OverwriteResourceInstance(SpkEssenceBase* essence, int virtualId, unsigned owned);
    // Replaces the first slot of a virtual id by the essence of a chunk.
    int OverwriteResource(SpChunk* chunk, int virtualId);
    // The essence in a slot; null for -1, a slot out of range or in error.
    SpkEssenceBase* GetResourcePtr(unsigned slot);
    int CheckVirtualResourceAttached(_acdLeafControl* leaf);

    int GetOptionParam(unsigned i);
    unsigned GetTrunkDataNum();
    int CheckExistTrunkData(unsigned i);

    // Cursors, selected in the order trunk, branch, leaf, momentum record; an
    // index out of range (or no record above) is refused with 0 and nothing moves.
    int SetCurrentTrunkData(unsigned i);
    int SetCurrentBranchData(unsigned i);
    int SetCurrentLeafData(unsigned i);
    int SetCurrentMomData(int listId, unsigned i);
    // The current leaf's momentum list with that id (-1: the first list's id).
    _acdMomList* GetMomlist(int listId);
    unsigned GetMomNum(int listId);

    bool InError() const { return (flags & ACK_DATA_FLAG_ERROR) != 0; }

    _acdHeader* header;
    _acdTrunkControl* curTrunk;
    _acdBranchControl* curBranch;
    _acdLeafControl* curLeaf;
    _acdMomControl* curMom;
    SpkEssenceServer* essenceServer;
    SpkEssenceBase** resources;
    uint32_t* attachSerials;
    int32_t* virtualIds;
    uint8_t* resourceFlags;
    uint32_t resourceNum;
    uint32_t attachSerial;
    int32_t userParam1;
    int32_t userParam2;
    int32_t status;

private:
    int _allocTables(unsigned n);
    void _freeTables();
};
