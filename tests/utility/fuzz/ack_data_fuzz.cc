// libFuzzer target of the effect data ("ABDA") and resource package ("ABRS")
// readers and of a data instance over them. Each chunk ends right before an
// inaccessible page. An input whose first byte is even is split into the two
// chunks as they are; an odd one patches words of a sound effect and package
// made by the test writer (the corpus folder is not read under qemu-i386, so
// this is how the fuzzer reaches the record checks and the cursors). Inputs
// whose chunk header claims more bytes than they hold are skipped. A chunk
// that is refused must be left unchanged, and the kit heap must hold exactly
// what it held before once the instance is deleted.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/common/guard_pages.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"

// The kit's scalar helpers this target needs, without the model library.
void SpkLogPrint(const char*, ...) {}
void SpkMemCopy(void* d, const void* s, unsigned n) { std::memmove(d, s, n); }
void SpkMemSet(void* p, unsigned char v, unsigned n) { std::memset(p, v, n); }
unsigned SpkRandomI(unsigned n) { return n ? unsigned(std::rand()) % n : 0; }

namespace {

struct FuzzEssence : SpkEssenceBase {
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk* c) override {
        // Reads the whole chunk as an essence would.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c);
        unsigned sum = 0;
        for (uint32_t i = 0; i < c->headerSize + c->dataSize; i++) {
            sum += p[i];
        }
        word = sum;
        return 1;
    }
};

SpkEssenceBase* MakeFuzzEssence(SpChunk*) { return new FuzzEssence; }
unsigned IdTEST() { return SpkMakeId('T', 'E', 'S', 'T'); }

std::vector<uint32_t> g_heapBlock(1 << 18);
SpkHeap* g_heap = nullptr;
SpkEssenceServer* g_server = nullptr;
std::vector<uint8_t> g_effect;
std::vector<uint8_t> g_package;
volatile unsigned g_sink;

std::vector<uint8_t> Bytes(const ackw::Image& img) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.words.data());
    return std::vector<uint8_t>(p, p + img.bytes);
}

unsigned UsedBlocks() {
    SpkHeapStatus s;
    g_heap->GetStatus(&s, 0);
    return s.usedCount;
}

// Every record the cursors reach, read as the trunk, branches, leaves and
// modules read them.
void Walk(AckDataInst* inst) {
    unsigned sum = 0;
    for (unsigned t = 0; t < inst->GetTrunkDataNum() + 1; t++) {
        sum += unsigned(inst->GetOptionParam(t)) + unsigned(inst->CheckExistTrunkData(t));
        if (!inst->SetCurrentTrunkData(t) || inst->curTrunk == nullptr) {
            continue;
        }
        const _acdTrunkControl* trunk = inst->curTrunk;
        for (uint32_t m = 0; m < trunk->messageCount; m++) {
            sum += unsigned(trunk->messages[m]->messageValue1);
        }
        for (unsigned b = 0; inst->SetCurrentBranchData(b); b++) {
            const _acdBranchControl* branch = inst->curBranch;
            if (branch->nodeName != nullptr) {
                sum += unsigned(std::strlen(branch->nodeName));
            }
            for (uint32_t c = 0; c < branch->chainCount; c++) {
                sum += branch->chains[c]->target;
            }
            for (unsigned l = 0; inst->SetCurrentLeafData(l); l++) {
                const _acdLeafControl* leaf = inst->curLeaf;
                const uint32_t counts[4] = {leaf->resources.countA, leaf->resources.countB, leaf->resources.countC,
                                            leaf->resources.countD};
                int32_t** lists[4] = {leaf->resources.listA, leaf->resources.listB, leaf->resources.listC,
                                      leaf->resources.listD};
                for (int k = 0; k < 4; k++) {
                    for (uint32_t i = 0; i < counts[k]; i++) {
                        sum += inst->GetResourcePtr(unsigned(*lists[k][i])) != nullptr;
                    }
                }
                sum += inst->GetMomNum(-1);
                for (uint32_t ml = 0; ml < leaf->momListCount; ml++) {
                    const int id = leaf->momLists[ml]->momListId;
                    for (unsigned m = 0; inst->SetCurrentMomData(id, m); m++) {
                        sum += inst->curMom->momentumId;
                        if (inst->curMom->param != nullptr) {
                            sum += *reinterpret_cast<const uint32_t*>(inst->curMom->param);
                        }
                    }
                }
            }
        }
    }
    g_sink = sum;
}

// The caller of the readers guarantees the common 16-byte header and header
// size plus data size bytes: the copy keeps that many bytes (rounded up to a
// word, at least the common header) before the guard page. 0 when the input
// holds fewer.
size_t ChunkBytes(const uint8_t* data, size_t size) {
    if (size < SPK_CHUNK_BASE_HEADER_SIZE) {
        return 0;
    }
    SpChunk head;
    std::memcpy(&head, data, SPK_CHUNK_BASE_HEADER_SIZE);
    const uint64_t extent =
        std::max<uint64_t>((uint64_t(head.headerSize) + head.dataSize + 3) & ~uint64_t(3), SPK_CHUNK_BASE_HEADER_SIZE);
    return extent <= size ? size_t(extent) : 0;
}

void Run(const uint8_t* effect, size_t effectSize, const uint8_t* package, size_t packageSize) {
    effectSize = ChunkBytes(effect, effectSize);
    packageSize = ChunkBytes(package, packageSize);
    testenv::GuardedBytes effectCopy(effect, effectSize), packageCopy(package, packageSize);
    uint8_t* e = effectCopy.data();
    uint8_t* p = packageCopy.data();
    const unsigned used = UsedBlocks();
    const bool whole = effectSize != 0 && packageSize != 0;

    if (whole) {
        const std::vector<uint8_t> before(p, p + packageSize);
        _abrHeader* solved = AckSolveChunkABRS(reinterpret_cast<SpChunk*>(p));
        if (solved == nullptr && std::memcmp(before.data(), p, packageSize) != 0) {
            std::abort();
        }
        const std::vector<uint8_t> effectBefore(e, e + effectSize);
        AckDataInst* inst = new AckDataInst(reinterpret_cast<SpChunk*>(e), 0, 0);
        if (inst->header == nullptr && std::memcmp(effectBefore.data(), e, effectSize) != 0) {
            std::abort();
        }
        inst->AttachResource(reinterpret_cast<SpChunk*>(p));
        Walk(inst);
        FuzzEssence* outside = new FuzzEssence;
        inst->OverwriteResourceInstance(outside, 5, 0);
        FuzzEssence* handed = new FuzzEssence;
        if (!inst->OverwriteResourceInstance(handed, 6, 1)) {
            delete handed;
        }
        inst->OverwriteResource(AckGetResourceData(solved, 0), 1);
        Walk(inst);
        inst->DetachResource(1, 0);
        inst->AttachResource(reinterpret_cast<SpChunk*>(p));
        delete inst;
        delete outside;
        if (UsedBlocks() != used) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    _spkHeapSystemInit();
    g_heap = new SpkHeap(g_heapBlock.data(), unsigned(g_heapBlock.size() * 4), 32);
    _spkHeapSetGlobal(g_heap);
    g_server = new SpkEssenceServer;
    g_server->AttachEssence(MakeFuzzEssence, IdTEST);
    SpkSetDefaultEssenceServer(g_server);

    g_effect = Bytes(ackw::WriteABDA(ackw::SampleEffect()));
    g_package = Bytes(ackw::WriteABRS(ackw::SamplePackage()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 1 << 16) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        const size_t split = std::min<size_t>(size - 3, size_t(data[1] | data[2] << 8));
        Run(data + 3, split, data + 3 + split, size - 3 - split);
        return 0;
    }
    // Patches of 7 bytes: chunk (low bit), byte offset (16 bits), new word.
    std::vector<uint8_t> effect = g_effect;
    std::vector<uint8_t> package = g_package;
    for (size_t at = 1; at + 7 <= size; at += 7) {
        std::vector<uint8_t>& target = (data[at] & 1) ? package : effect;
        const size_t offset = size_t(data[at + 1] | data[at + 2] << 8) % (target.size() - 3);
        std::memcpy(&target[offset], data + at + 3, 4);
    }
    Run(effect.data(), effect.size(), package.data(), package.size());
    return 0;
}
