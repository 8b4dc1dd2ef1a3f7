/*
 * Turns the resource chunks of ABRS packages into essences held in numbered slots, and moves
 * cursors through the records of a relocated ABDA chunk. AttachResource checks and relocates a
 * package, allocates four parallel tables if there are none yet, and fills the empty slots; one
 * index means the same slot in all four. Detaching and overwriting then work on those tables. An
 * error flag in flags, with its reason in status, stops new essences and hides the slots until the
 * next AttachResource clears it. The cursors build on one another: trunk, branch, leaf, then
 * momentum record.
 */
#include "utility/vuzurara/ack_data_inst.h"

#include <initializer_list>

#include "spangle/nn/hy_spk_util.h"

namespace {

bool _abrHasMagic(const SpChunk* chunk) { return chunk->GetMagic() == ACK_MAGIC_ABRS; }

// An ABRS chunk whose size holds its header, so the header can be read.
bool _abrIsABRS(const void* chunk) {
    const SpChunk* c = static_cast<const SpChunk*>(chunk);
    return c != nullptr && _abrHasMagic(c) && _ackChunkExtent(c) >= sizeof(_abrHeader);
}

bool _abrIsRelocated(_abrHeader* header) {
    // The size test in _abrIsABRS comes first, so flags is not read from a chunk too short to hold
    // the header.
    return _abrIsABRS(header) && (header->flags & SPK_CHUNK_FLAG_RELOCATED) != 0;
}

// The resource table and every resource chunk, whole, lie in the package.
int _abrCheck(SpChunk* chunk, _ackChunkBounds& b) {
    _abrHeader* header = reinterpret_cast<_abrHeader*>(chunk);
    // The header is tested before resourceNum is read from it. The product is taken in 64 bits:
    // 0x20000000 entries of 8 bytes would come to 0 in 32 bits and pass.
    if (!b.Record(header, sizeof(_abrHeader)) ||
        !b.Record(header->Entries(), uint64_t(header->resourceNum) * sizeof(_abrResourceEntry))) {
        return 0;
    }
    for (uint32_t i = 0; i < header->resourceNum; i++) {
        const SpChunk* data = header->Entries()[i].data;
        if (data == nullptr) {
            continue;
        }
        // The common header must lie in the package before headerSize and dataSize can be read;
        // only then is the whole chunk tested, with a 64-bit sum that cannot wrap.
        if (!b.Record(data, SPK_CHUNK_BASE_HEADER_SIZE) || data->headerSize < SPK_CHUNK_BASE_HEADER_SIZE ||
            !b.Record(data, uint64_t(data->headerSize) + data->dataSize)) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

int AckVersionCheckABRS(SpChunk* chunk) { return _abrIsABRS(chunk) && chunk->version == ACK_ABRS_VERSION; }

_abrHeader* AckSolveChunkABRS(SpChunk* chunk) {
    if (chunk == nullptr) {
        SpkLogPrint("[Doz][Err]ABRS chunk is NULL.\n");
        return nullptr;
    }
    if (!_abrHasMagic(chunk)) {
        SpkLogPrint("[Doz][Err]ABRS is wrong.\n");
        return nullptr;
    }
    if (!_ackHasHeader(chunk, "ABRS", sizeof(_abrHeader)) || !_ackRelocateChecked(chunk, "ABRS", _abrCheck)) {
        return nullptr;
    }
    return reinterpret_cast<_abrHeader*>(chunk);
}

unsigned AckGetResourceNum(_abrHeader* header) { return _abrIsABRS(header) ? header->resourceNum : 0; }

SpChunk* AckGetResourceData(_abrHeader* header, unsigned i) {
    if (!_abrIsRelocated(header) || i >= header->resourceNum) {
        return nullptr;
    }
    return header->Entries()[i].data;
}

int AckGetVirtualResourceId(_abrHeader* header, unsigned i) {
    if (!_abrIsRelocated(header) || i >= header->resourceNum) {
        return 0;
    }
    return header->Entries()[i].virtualId;
}

// Members are initialised in the order the class declares them, so header is set before curTrunk
// reads it. A refused chunk leaves both null while status stays ACK_DATA_OK.
AckDataInst::AckDataInst(SpChunk* abda, int userParam1, int userParam2)
    : header(reinterpret_cast<_acdHeader*>(AckSolveChunkABDA(abda))),
      curTrunk(AckGetTrunkData(header, 0)),
      curBranch(nullptr),
      curLeaf(nullptr),
      curMom(nullptr),
      essenceServer(_spkGetDefaultEssenceServer()),
      resources(nullptr),
      attachSerials(nullptr),
      virtualIds(nullptr),
      resourceFlags(nullptr),
      resourceNum(0),
      attachSerial(0),
      userParam1(userParam1),
      userParam2(userParam2),
      status(ACK_DATA_OK) {
    if (essenceServer != nullptr) {
        flags = 0;
    } else {
        status = ACK_DATA_NO_ESSENCE_SERVER;
        flags = ACK_DATA_FLAG_ERROR;
    }
}

AckDataInst::~AckDataInst() {
    // Must run before _freeTables, which drops the tables and the slot count this loop needs. In a
    // destructor the virtual call reaches this class's _detachResource, not an override in a
    // derived class.
    for (unsigned i = 0; i < resourceNum; i++) {
        _detachResource(i);
    }
    _freeTables();
}

void AckDataInst::_freeTables() {
    for (void* table : {static_cast<void*>(resources), static_cast<void*>(attachSerials),
                        static_cast<void*>(virtualIds), static_cast<void*>(resourceFlags)}) {
        if (table != nullptr) {
            SpkHeapFree(table, 0);
        }
    }
    resources = nullptr;
    attachSerials = nullptr;
    virtualIds = nullptr;
    resourceFlags = nullptr;
    resourceNum = 0;
}

int AckDataInst::_allocTables(unsigned n) {
    // Every table is tried; when one fails none is kept, so the tables are
    // either all there with n slots or all absent.
    resources = static_cast<SpkEssenceBase**>(SpkHeapAlloc(4 * n, 0));
    attachSerials = static_cast<uint32_t*>(SpkHeapAlloc(4 * n, 0));
    virtualIds = static_cast<int32_t*>(SpkHeapAlloc(4 * n, 0));
    resourceFlags = static_cast<uint8_t*>(SpkHeapAlloc(n, 0));
    if (!resources || !attachSerials || !virtualIds || !resourceFlags) {
        _freeTables();
        return 0;
    }
    SpkMemSet(resources, 0, 4 * n);
    SpkMemSet(attachSerials, 0, 4 * n);
    // Filling with 0xFF bytes makes each id -1, a value both overwrite methods refuse, so a slot
    // that has been given no id cannot be matched.
    SpkMemSet(virtualIds, 0xFF, 4 * n);
    SpkMemSet(resourceFlags, 0, n);
    resourceNum = n;
    return 1;
}

unsigned AckDataInst::AttachResource(SpChunk* abrs) {
    flags = uint16_t(flags & ~ACK_DATA_FLAG_ERROR);
    if (abrs == nullptr) {
        status = ACK_DATA_NO_PACKAGE;
        flags |= ACK_DATA_FLAG_ERROR;
        return 0;
    }
    status = ACK_DATA_OK;
    // A refused package comes back null and counts as 0 resources: no table is made and status
    // stays ACK_DATA_OK, yet the call still uses up a serial.
    _abrHeader* package = AckSolveChunkABRS(abrs);
    const unsigned n = AckGetResourceNum(package);
    if (resources == nullptr && n != 0 && !_allocTables(n)) {
        status = ACK_DATA_NO_MEMORY;
        flags |= ACK_DATA_FLAG_ERROR;
    }
    // Raised before use, so the first package gets 1, and the 0 from _allocTables marks a slot
    // that no package has given a chunk.
    attachSerial++;
    if (InError() || n == 0 || resources == nullptr) {
        return attachSerial;
    }
    unsigned count = n;
    if (count > resourceNum) {
        SpkLogPrint("[Doz][Err]ABRS has %u resources, %u slots.\n", n, resourceNum);
        count = resourceNum;
    }
    for (unsigned i = 0; i < count; i++) {
        // A filled slot keeps its essence, id and serial, so a later package only fills gaps.
        if (resources[i] != nullptr) {
            continue;
        }
        SpChunk* data = AckGetResourceData(package, i);
        // The id is stored even when there is no chunk; through it the overwrite methods can later
        // find and fill a virtual resource's slot.
        virtualIds[i] = AckGetVirtualResourceId(package, i);
        if (data == nullptr) {
            continue;
        }
        attachSerials[i] = attachSerial;
        if (data->flags & ACK_RESOURCE_FLAG_NO_ESSENCE) {
            // The slot stays without an essence and its own index replaces the packaged id: slot 3
            // gets id 3.
            virtualIds[i] = int32_t(i);
        } else {
            // If this fails, the error flag makes the calls for the remaining slots return at
            // once, though their ids and serials are still recorded.
            _attachResource(data, i);
        }
    }
    return attachSerial;
}

void AckDataInst::_attachResource(SpChunk* chunk, unsigned slot) {
    if (chunk == nullptr || InError() || slot >= resourceNum) {
        return;
    }
    // The chunk's magic selects the setup function. No server, no function for that magic and a
    // setup that returns null all end in the same error below.
    SpkEssenceSetupFunc setup = essenceServer ? essenceServer->_GetEssenceSetup(chunk->GetMagic()) : nullptr;
    SpkEssenceBase* essence = setup ? setup(chunk) : nullptr;
    if (essence == nullptr) {
        flags |= ACK_DATA_FLAG_ERROR;
        status = ACK_DATA_NO_ESSENCE;
        return;
    }
    resources[slot] = essence;
    essence->AttachChunkData(chunk);
    // Clears ACK_RESOURCE_NOT_OWNED, which an earlier outside essence may have left on the slot,
    // so that _detachResource will delete this one.
    resourceFlags[slot] = 0;
}

void AckDataInst::_detachResource(unsigned slot) {
    if (slot >= resourceNum) {
        return;
    }
    SpkEssenceBase* essence = resources[slot];
    // Cleared before the scan below, which must find other holders only. With an owned essence in
    // slots 2 and 5, detaching 2 keeps it because 5 still holds it; detaching 5 then deletes it.
    resources[slot] = nullptr;
    if (essence == nullptr || (resourceFlags[slot] & ACK_RESOURCE_NOT_OWNED)) {
        return;
    }
    // One essence may fill several slots; it goes with the last of them.
    for (unsigned i = 0; i < resourceNum; i++) {
        if (resources[i] == essence) {
            return;
        }
    }
    delete essence;
}

int AckDataInst::DetachResource(unsigned serial, unsigned all) {
    for (unsigned i = 0; i < resourceNum; i++) {
        // Overwriting does not change attachSerials, so a replacement is still detached with the
        // package that first gave the slot its chunk.
        if (all != 0 || attachSerials[i] == serial) {
            _detachResource(i);
        }
    }
    return 1;
}

int AckDataInst::OverwriteResourceInstance(SpkEssenceBase* essence, int virtualId, unsigned owned) {
    if (essence == nullptr || virtualId == -1 || InError() || resourceNum == 0) {
        return 0;
    }
    int matched = 0;
    for (unsigned i = 0; i < resourceNum; i++) {
        if (virtualIds[i] != virtualId) {
            continue;
        }
        // Detaching a slot that already holds this very essence could delete it just before it is
        // stored again.
        if (resources[i] != essence) {
            _detachResource(i);
        }
        resources[i] = essence;
        if (owned == 0) {
            resourceFlags[i] |= ACK_RESOURCE_NOT_OWNED;
        }
        matched = 1;
    }
    return matched;
}

int AckDataInst::OverwriteResource(SpChunk* chunk, int virtualId) {
    if (chunk == nullptr || virtualId == -1 || InError() || resourceNum == 0) {
        return 0;
    }
    for (unsigned i = 0; i < resourceNum; i++) {
        if (virtualIds[i] == virtualId) {
            // The old essence goes first, since _attachResource simply overwrites the pointer. If
            // no new one can be made, the slot stays empty, the instance is in error and 1 is
            // still returned.
            _detachResource(i);
            _attachResource(chunk, i);
            return 1;
        }
    }
    return 0;
}

SpkEssenceBase* AckDataInst::GetResourcePtr(unsigned slot) {
    if (slot == ~0u || InError() || slot >= resourceNum) {
        return nullptr;
    }
    return resources[slot];
}

int AckDataInst::CheckVirtualResourceAttached(_acdLeafControl*) { return 1; }

int AckDataInst::GetOptionParam(unsigned i) { return AckGetTrunkParam(header, i); }

unsigned AckDataInst::GetTrunkDataNum() { return header ? AckGetTrunkNum(header) : 0; }

// GetTrunkDataNum counts empty trunk slots too, so an index below that count can still give 0
// here.
int AckDataInst::CheckExistTrunkData(unsigned i) { return AckGetTrunkData(header, i) != nullptr; }

int AckDataInst::SetCurrentTrunkData(unsigned i) {
    if (i >= AckGetTrunkNum(header)) {
        return 0;
    }
    // The lower cursors point into the old trunk's records and must not outlive the change.
    // Selecting an empty trunk slot succeeds with curTrunk null, and SetCurrentBranchData then
    // refuses.
    curBranch = nullptr;
    curLeaf = nullptr;
    curMom = nullptr;
    curTrunk = AckGetTrunkData(header, i);
    return 1;
}

int AckDataInst::SetCurrentBranchData(unsigned i) {
    if (curTrunk == nullptr || i >= curTrunk->branchCount) {
        return 0;
    }
    curLeaf = nullptr;
    curMom = nullptr;
    curBranch = curTrunk->branches[i];
    return 1;
}

int AckDataInst::SetCurrentLeafData(unsigned i) {
    if (curBranch == nullptr || i >= curBranch->leafControlCount) {
        return 0;
    }
    curMom = nullptr;
    curLeaf = curBranch->leafControls[i];
    return 1;
}

_acdMomList* AckDataInst::GetMomlist(int listId) {
    if (curLeaf == nullptr || curLeaf->momListCount == 0) {
        return nullptr;
    }
    if (listId == -1) {
        // The count test above guarantees a first list. If several lists share an id, the search
        // returns the earliest.
        listId = curLeaf->momLists[0]->momListId;
    }
    for (uint32_t i = 0; i < curLeaf->momListCount; i++) {
        if (curLeaf->momLists[i]->momListId == listId) {
            return curLeaf->momLists[i];
        }
    }
    return nullptr;
}

unsigned AckDataInst::GetMomNum(int listId) {
    const _acdMomList* list = GetMomlist(listId);
    return list ? list->momentumCount : 0;
}

int AckDataInst::SetCurrentMomData(int listId, unsigned i) {
    const _acdMomList* list = GetMomlist(listId);
    if (list == nullptr || i >= list->momentumCount) {
        return 0;
    }
    curMom = list->momentums[i];
    return 1;
}
