/*
 * Turns a loaded ABDA chunk into records that can be followed by pointer, and rejects it when a
 * record reached from the trunk table falls outside the chunk. AckSolveChunkABDA tests magic,
 * header size and version, then _ackRelocateChecked relocates the pointers and hands a new
 * _ackChunkBounds to _acdCheckABDA. That walks trunks, branches, leaves and momentum lists,
 * testing each table before reading through it, with one visit budget for the whole walk. Trunk
 * data and parameters are given out only once the relocated flag is set, so solving comes first.
 */
#include "utility/vuzurara/ack_data_format.h"

#include "spangle/nn/hy_spk_util.h"

namespace {

// Visits allowed beyond one per byte of the chunk: a chunk whose records are
// each listed once never needs more than a quarter of its size.
constexpr uint64_t kSpareVisits = 4096;

bool _acdHasMagic(const SpChunk* chunk) { return chunk->GetMagic() == ACK_MAGIC_ABDA; }

// An ABDA chunk whose size holds its header, so the header can be read.
bool _acdIsABDA(const void* chunk) {
    const SpChunk* c = static_cast<const SpChunk*>(chunk);
    // The order matters: null is ruled out before the magic is read, and the size fields are
    // trusted to mean something only after the magic matches.
    return c != nullptr && _acdHasMagic(c) && _ackChunkExtent(c) >= sizeof(_acdHeader);
}

bool _acdIsRelocatedABDA(_acdHeader* header) {
    return _acdIsABDA(header) && (header->flags & SPK_CHUNK_FLAG_RELOCATED) != 0;
}

int _acdCheckLeaf(_acdLeafControl* leaf, _ackChunkBounds& b) {
    const _acdLeafResource& r = leaf->resources;
    if (!b.Table(r.listA, r.countA, 4) || !b.Table(r.listB, r.countB, 4) || !b.Table(r.listC, r.countC, 4) ||
        !b.Table(r.listD, r.countD, 4) || !b.Table(leaf->momLists, leaf->momListCount, sizeof(_acdMomList))) {
        return 0;
    }
    // The table test above has already shown that every momLists entry is non-null and in the
    // chunk, so the entries can be followed here without further tests.
    for (uint32_t l = 0; l < leaf->momListCount; l++) {
        _acdMomList* list = leaf->momLists[l];
        if (!b.Table(list->momentums, list->momentumCount, sizeof(_acdMomControl))) {
            return 0;
        }
        for (uint32_t m = 0; m < list->momentumCount; m++) {
            const _acdMomParam* param = list->momentums[m]->param;
            // A momentum may have no parameter block. When it has one, only its first 4 bytes are
            // shown to lie in the chunk.
            if (param != nullptr && !b.Record(param, 4)) {
                return 0;
            }
        }
    }
    return 1;
}

int _acdCheckBranch(_acdBranchControl* branch, _ackChunkBounds& b) {
    if ((branch->nodeName != nullptr && !b.Text(branch->nodeName)) ||
        !b.Table(branch->chains, branch->chainCount, sizeof(_acdBranchChain)) ||
        !b.Table(branch->leafControls, branch->leafControlCount, sizeof(_acdLeafControl))) {
        return 0;
    }
    for (uint32_t i = 0; i < branch->leafControlCount; i++) {
        if (!_acdCheckLeaf(branch->leafControls[i], b)) {
            return 0;
        }
    }
    return 1;
}

// Every record that the trunk table leads to lies in the chunk.
int _acdCheckABDA(SpChunk* chunk, _ackChunkBounds& b) {
    _acdHeader* header = reinterpret_cast<_acdHeader*>(chunk);
    if (!b.Record(header, sizeof(_acdHeader)) ||
        !b.Record(header->Trunks(), uint64_t(header->trunkCount) * sizeof(_acdTrunkEntry))) {
        return 0;
    }
    for (uint32_t t = 0; t < header->trunkCount; t++) {
        uint8_t* sub = reinterpret_cast<uint8_t*>(header->Trunks()[t].trunk);
        if (sub == nullptr) {
            // An empty trunk slot is legal and does not fail the chunk; AckGetTrunkData returns
            // null for it.
            continue;
        }
        // The control record lies at the body offset from the sub-chunk's
        // start, within the chunk; the sub-chunk and the record span are
        // checked before the record's address is formed.
        if (!b.Record(sub, 12)) {
            return 0;
        }
        // Held in 64 bits so that adding the record size to a huge headerSize cannot wrap to a
        // small number and pass.
        const uint64_t body = reinterpret_cast<SpChunk*>(sub)->headerSize;
        if (!b.Record(sub, body + sizeof(_acdTrunkControl))) {
            return 0;
        }
        _acdTrunkControl* trunk = reinterpret_cast<_acdTrunkControl*>(sub + body);
        // The span test above checks the alignment of the sub-chunk only. With a headerSize of 18
        // the span could fit while the record itself starts off a 4-byte boundary, which this call
        // rejects.
        if (!b.Record(trunk, sizeof(_acdTrunkControl))) {
            return 0;
        }
        if (!b.Table(trunk->messages, trunk->messageCount, sizeof(_acdTrunkMessage)) ||
            !b.Table(trunk->branches, trunk->branchCount, sizeof(_acdBranchControl))) {
            return 0;
        }
        for (uint32_t i = 0; i < trunk->branchCount; i++) {
            if (!_acdCheckBranch(trunk->branches[i], b)) {
                return 0;
            }
        }
    }
    return 1;
}

}  // namespace

_ackChunkBounds::_ackChunkBounds(const void* chunk, unsigned extent)
    : base_(uintptr_t(chunk)), end_(uintptr_t(chunk) + extent), budget_(uint64_t(extent) + kSpareVisits) {
    // If the extent runs past the top of the address space the sum wraps below base_, so the end
    // is held at the highest address instead.
    if (end_ < base_) {
        end_ = UINTPTR_MAX;
    }
}

// Bounds the total work of a walk, since tables may share records and multiply the visits. An
// overdraft empties the budget, so each later charge of one or more fails too.
int _ackChunkBounds::_spend(uint64_t cost) {
    if (cost > budget_) {
        budget_ = 0;
        return 0;
    }
    budget_ -= cost;
    return 1;
}

int _ackChunkBounds::Record(const void* p, uint64_t size) {
    const uintptr_t at = uintptr_t(p);
    // Testing at <= end_ first keeps end_ - at from wrapping. With a chunk from 0x1000 to 0x1040,
    // a record at 0x1030 passes with size 0x10 and fails with 0x14. The budget is charged only
    // when the range and alignment hold.
    return at >= base_ && at <= end_ && at % 4 == 0 && size <= end_ - at && _spend(1);
}

int _ackChunkBounds::Table(const void* table, uint32_t count, uint64_t size) {
    // An empty table passes whatever its pointer holds, so a caller must not read that pointer
    // when the count is zero.
    if (count == 0) {
        return 1;
    }
    // The whole table is charged before its entries are read. Three entries cost 1 for the table,
    // 3 here and 1 for each record, 7 in all.
    if (!Record(table, uint64_t(count) * 4) || !_spend(count)) {
        return 0;
    }
    const uint8_t* entries = static_cast<const uint8_t*>(table);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t entry;
        SpkMemCopy(&entry, entries + 4 * i, 4);
        // Entries are 32-bit addresses. A zero entry fails the table, which is why the walkers can
        // follow entries without null tests.
        if (entry == 0 || !Record(reinterpret_cast<const void*>(uintptr_t(entry)), size)) {
            return 0;
        }
    }
    return 1;
}

// Passes only if a terminator is found before the chunk ends. Each byte read costs one visit, so
// "abc" costs 4, and no alignment is required.
int _ackChunkBounds::Text(const char* s) {
    uintptr_t at = uintptr_t(s);
    if (at < base_ || at >= end_) {
        return 0;
    }
    for (; at < end_; at++) {
        if (!_spend(1)) {
            return 0;
        }
        if (*reinterpret_cast<const char*>(at) == '\0') {
            return 1;
        }
    }
    return 0;
}

unsigned _ackChunkExtent(const SpChunk* chunk) {
    const uint64_t total = uint64_t(chunk->headerSize) + chunk->dataSize;
    // Clamps instead of wrapping: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF, not 0x10.
    return total > UINT32_MAX ? UINT32_MAX : unsigned(total);
}

int _ackHasHeader(const SpChunk* chunk, const char* name, unsigned headerBytes) {
    if (_ackChunkExtent(chunk) < headerBytes) {
        SpkLogPrint("[Doz][Err]%s is shorter than its header.\n", name);
        return 0;
    }
    return 1;
}

int _ackRelocateChecked(SpChunk* chunk, const char* name, int (*check)(SpChunk* chunk, _ackChunkBounds& bounds)) {
    const unsigned extent = _ackChunkExtent(chunk);
    // A chunk relocated earlier already holds addresses, and relocating it again would corrupt
    // them, so only the record check is repeated.
    if (chunk->flags & SPK_CHUNK_FLAG_RELOCATED) {
        _ackChunkBounds bounds(chunk, extent);
        if (!check(chunk, bounds)) {
            SpkLogPrint("[Doz][Err]%s records lie outside the chunk.\n", name);
            return 0;
        }
        return 1;
    }
    const uint32_t at = chunk->pof0Offset;
    uint32_t magic = 0;
    // The 64-bit sum stops an offset such as 0xFFFFFFFE from wrapping to 2. If the offset is out
    // of range magic stays 0 and the test below fails.
    if (uint64_t(at) + 4 <= extent) {
        SpkMemCopy(&magic, reinterpret_cast<const uint8_t*>(chunk) + at, 4);
    }
    if (magic != 0x30464F50) {  // "POF0" as stored
        SpkLogPrint("[Doz][Err]Not found POF0.\n");
        return 0;
    }
    if (!SpkChunkRelocate(chunk, extent)) {
        SpkLogPrint("[Doz][Err]%s POF0 list is broken.\n", name);
        return 0;
    }
    _ackChunkBounds bounds(chunk, extent);
    if (!check(chunk, bounds)) {
        // Undoes the relocation so that a rejected chunk does not keep addresses while its flag
        // still says it is not relocated.
        SpkChunkUnrelocate(chunk, extent);
        SpkLogPrint("[Doz][Err]%s records lie outside the chunk.\n", name);
        return 0;
    }
    return 1;
}

int AckVersionCheckABDA(SpChunk* chunk) { return _acdIsABDA(chunk) && chunk->version == ACK_ABDA_VERSION; }

SpChunk* AckSolveChunkABDA(SpChunk* chunk) {
    if (chunk == nullptr) {
        SpkLogPrint("[Doz][Err]ABDA chunk is NULL.\n");
        return nullptr;
    }
    if (!_acdHasMagic(chunk)) {
        SpkLogPrint("[Doz][Err]ABDA is wrong.\n");
        return nullptr;
    }
    if (!_ackHasHeader(chunk, "ABDA", sizeof(_acdHeader))) {
        return nullptr;
    }
    // Read before relocation, since it decides both whether the version is tested and whether the
    // flag must be set at the end.
    const bool relocated = (chunk->flags & SPK_CHUNK_FLAG_RELOCATED) != 0;
    if (!relocated && chunk->version != ACK_ABDA_VERSION) {
        SpkLogPrint("[Doz][Err]ABDA(Vuzurara Native Data) Version is incorrect.\n");
        // Versions pack as hundreds and remainder: 1205 would print as Ver 12 R5.
        SpkLogPrint("[Doz][Err] -> Vostrel : Ver%8d R%d.\n", int(ACK_ABDA_VERSION / 100), int(ACK_ABDA_VERSION % 100));
        SpkLogPrint("[Doz][Err] -> ABDA    : Ver%8d R%d.\n", int(chunk->version / 100), int(chunk->version % 100));
        return nullptr;
    }
    if (!_ackRelocateChecked(chunk, "ABDA", _acdCheckABDA)) {
        return nullptr;
    }
    if (!relocated) {
        // Set only after the check has passed, because the getters below rely on this bit. It is
        // an assignment, so other bits in flags are cleared.
        chunk->flags = SPK_CHUNK_FLAG_RELOCATED;
    }
    return chunk;
}

// Needs no relocation, as the count is a plain number in the header; a null or foreign chunk gives
// 0.
unsigned AckGetTrunkNum(_acdHeader* header) { return _acdIsABDA(header) ? header->trunkCount : 0; }

int AckGetTrunkParam(_acdHeader* header, unsigned i) {
    if (!_acdIsRelocatedABDA(header) || i >= header->trunkCount) {
        // A bad index or an unsolved chunk gives 0, which a caller cannot tell from a stored
        // parameter of 0.
        return 0;
    }
    return header->Trunks()[i].optionParam;
}

_acdTrunkControl* AckGetTrunkData(_acdHeader* header, unsigned i) {
    if (!_acdIsRelocatedABDA(header) || i >= header->trunkCount) {
        return nullptr;
    }
    uint8_t* sub = reinterpret_cast<uint8_t*>(header->Trunks()[i].trunk);
    if (sub == nullptr) {
        return nullptr;
    }
    // Same address that _acdCheckABDA tested: the sub-chunk's start plus its headerSize.
    return reinterpret_cast<_acdTrunkControl*>(sub + reinterpret_cast<SpChunk*>(sub)->headerSize);
}
