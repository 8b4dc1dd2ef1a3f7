// Test-side writer of effect data: lays out "ABDA" effect data and "ABRS"
// resource packages byte by byte as the engine stores them, offsets from the
// chunk's first byte, with the POF0 list made by the kit's list builder.
// The list builder allocates from the kit's heap; without a started kit (the
// data tree writer) a heap of its own is lent for each build. Header only,
// so that the test programs and the data tree writer all take it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_chunk.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/common/guard_pages.h"

namespace ackw {

// Input for one 28-byte record. WriteMom copies the values unchanged, so nothing here is range
// checked except the entries of paramRefs.
struct Mom {
    uint32_t flags = 0;
    uint32_t momentumId = 0;
    int32_t controlId = 0;
    float start = 0;
    float end = -1;
    std::vector<uint32_t> param;  // empty: no parameter block
    // Byte offsets of param words that hold byte offsets from the block's
    // start; they are written as references (relocated to addresses).
    std::vector<uint32_t> paramRefs;
};

// The number of moms is not a field here: WriteMomList takes it from the vector, so count and
// table cannot disagree.
struct MomList {
    int32_t id = 0;
    uint32_t coordMode = 0;
    uint32_t keepRotation = 0;
    uint32_t nodeIndex = 0;
    std::vector<Mom> moms;
};

// Signed members such as leafId are stored through a cast to uint32_t, which keeps the bit
// pattern: -1 lands in the file as 0xFFFFFFFF. Floats keep their IEEE bits.
struct Leaf {
    uint32_t flags = 0;
    int32_t leafId = 0;
    uint32_t keepRotation = 0;
    float lifeMin = -1;
    float lifeMax = -1;
    float startTime = 0;
    float interval = 0;
    float duration = -1;
    float nearRate = 100;
    float nearMin = 1;
    float nearMax = -1;
    float blendNear = -1;
    float blendFar = -1;
    float farRate = 100;
    float farMin = 1;
    float farMax = -1;
    int32_t messageValue1 = 0;
    int32_t messageValue2 = 0;
    float screenRadius = 0;
    float nearDistance = 0;
    float farDistance = 0;
    uint32_t drawType = 0;
    uint32_t childCoordMode = 0;
    uint32_t followNodeRotation = 0;
    int32_t nodeIndex = 0;
    uint32_t coordControl = 0;
    float halfWidth = 0;
    float halfHeight = 0;
    uint32_t resourceKind = 0;
    std::vector<int32_t> lists[4];  // A, B, C, D: resource slot numbers
    uint32_t translucency = 0;
    std::vector<MomList> momLists;
};

struct Chain {
    uint32_t flags = 0;
    uint32_t keepRotation = 0;
    uint32_t target = 0;
};

struct Branch {
    uint32_t flags = 0;
    int32_t branchId = 0;
    float screenRadius = 0;
    float farDistance = 0;
    float startDelay = 0;
    float life = -1;
    uint32_t coordMode = 0;
    uint32_t refBranch = 0;
    int32_t nodeIndex = -1;
    std::string nodeName;  // empty: none
    uint32_t keepRotation = 0;
    int32_t messageValue1 = 0;
    int32_t messageValue2 = 0;
    std::vector<Chain> chains;
    uint32_t spangleGroup = 0;
    int32_t repeatCount = 0;
    std::vector<Leaf> leaves;
};

// Each message becomes a 12-byte record of its own, reached through a pointer table in the trunk
// record.
struct Message {
    float time = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

struct Trunk {
    bool present = true;  // false: an empty slot of the trunk table
    int32_t optionParam = 0;
    uint32_t flags = 0;
    float screenRadius = 0;
    float farDistance = 0;
    float startDelay = 0;
    float life = -1;
    std::vector<Message> messages;
    std::vector<Branch> branches;
};

struct Effect {
    uint16_t flags = 0;
    uint32_t version = 2005080902;
    std::vector<Trunk> trunks;
};

struct Resource {
    // The writer copies exactly four bytes from this string, so it must hold at least four;
    // further characters are dropped.
    std::string magic = "TEST";  // four characters
    uint16_t flags = 0;
    std::vector<uint32_t> payload;
    bool virtualOnly = false;  // true: the entry carries no chunk
    // Written into the package table for every entry, including those that do carry a chunk.
    int32_t virtualId = -1;
};

struct Package {
    uint16_t flags = 0;
    uint32_t version = 2005080902;
    std::vector<Resource> resources;
};

// A written chunk in word-aligned storage, with the offsets of what it holds.
struct Image {
    // chunk(), at() and list() point into this vector, so their results lapse when it is resized
    // or destroyed.
    std::vector<uint32_t> words;
    uint32_t bytes = 0;
    uint32_t pof0 = 0;
    // Offsets in the order the records are written, depth first, with one flat list per kind.
    // Records that do not exist leave no gap: in the sample effect trunks[1] is trunk 2, and
    // params[1] belongs to moms[2] because the second momentum has no block. The exception is
    // resources, where a virtual entry is held as 0 and indices match the package.
    std::vector<uint32_t> trunks, branches, leaves, momLists, moms, params, resources;

    SpChunk* chunk() { return reinterpret_cast<SpChunk*>(words.data()); }
    uint8_t* at(uint32_t offset) { return reinterpret_cast<uint8_t*>(words.data()) + offset; }
    // Takes a byte offset that must be a multiple of four; the division would silently round 10
    // down to the word at 8.
    uint32_t word(uint32_t offset) const { return words[offset / 4]; }
    void setWord(uint32_t offset, uint32_t v) { words[offset / 4] = v; }
    // The list proper starts after the 16-byte header of the POF0 chunk.
    uint8_t* list() { return at(pof0 + 16); }
};

Image WriteABDA(const Effect& effect);
Image WriteABRS(const Package& package);

// A small effect with every kind of record: trunk 0 with two messages and two
// branches (the first with a node name, a chain and two leaves, the first leaf
// with two momentum lists of ids 3 and 7), an empty trunk slot 1, and trunk 2
// with one bare branch. Its flags word carries bits besides 0x100.
Effect SampleEffect();

// A package of every kind of entry: a resource with a payload, a virtual
// entry without a chunk, a flagged resource and one of an unknown kind.
Package SamplePackage();

// A copy of an image ending exactly where a page that cannot be read or
// written begins, so any access beyond the chunk faults.
class GuardedCopy {
public:
    explicit GuardedCopy(const Image& image);

    SpChunk* chunk() { return reinterpret_cast<SpChunk*>(copy_.data()); }
    uint8_t* at(uint32_t offset) { return copy_.data() + offset; }
    // Goes through memcpy, so unlike Image::word any byte offset works, aligned or not. The last
    // readable word starts four bytes before the end of the chunk.
    uint32_t word(uint32_t offset) const;
    void setWord(uint32_t offset, uint32_t v);
    // Returns a snapshot, useful for comparing the contents before and after a call that works on
    // the chunk in place.
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(copy_.data(), copy_.data() + copy_.size()); }

private:
    testenv::GuardedBytes copy_;
};

}  // namespace ackw

// The writer itself.
namespace ackw {
namespace writer_detail {

// Copies the bits instead of converting the value: 1.5f gives 0x3FC00000, not 1. Using memcpy
// avoids the aliasing trouble of a pointer cast.
inline uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The kit's heap while one is set; otherwise a heap of its own, set for the
// list builder's lifetime and taken away again.
class ListHeap {
public:
    ListHeap() {
        // An already set heap is used as it is, and heap_ stays null. The destructor relies on
        // that to leave a foreign heap in place.
        if (_spkHeapGetGlobal() == nullptr) {
            block_.assign(kBytes / 4, 0);
            heap_ = std::make_unique<SpkHeap>(block_.data(), kBytes, 32);
            _spkHeapSetGlobal(heap_.get());
        }
    }
    ~ListHeap() {
        if (heap_) {
            // Runs before the members are destroyed, so the global never points at a heap that is
            // already gone.
            _spkHeapSetGlobal(nullptr);
        }
    }
    ListHeap(const ListHeap&) = delete;
    ListHeap& operator=(const ListHeap&) = delete;

private:
    static constexpr unsigned kBytes = 1u << 20;
    // Declared before heap_ so that it is destroyed after it; the heap works inside this storage.
    std::vector<uint32_t> block_;
    std::unique_ptr<SpkHeap> heap_;
};

// Bytes laid out from offset 0, with the offsets of every pointer field.
class Layout {
public:
    // Appends a zero-filled record and returns its offset, with the size rounded up to a multiple
    // of four: 6 bytes take 8. Since the layout starts at 0, every offset returned is word
    // aligned. Callers keep offsets rather than pointers because the resize may move the storage.
    // Fields that are never written stay zero.
    uint32_t Alloc(uint32_t size) {
        const uint32_t at = uint32_t(bytes_.size());
        bytes_.resize(at + ((size + 3) & ~3u), 0);
        return at;
    }
    // Only writes inside space that Alloc has already handed out; it does not grow the layout.
    void Put(uint32_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }
    void PutF(uint32_t at, float f) { Put(at, Bits(f)); }
    void Put16(uint32_t at, uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }
    void PutBytes(uint32_t at, const void* p, size_t n) { std::memcpy(&bytes_[at], p, n); }
    void Magic(uint32_t at, const std::string& m) { PutBytes(at, m.data(), 4); }
    // A pointer field holding an offset; a zero offset is not listed.
    void Ref(uint32_t at, uint32_t target) {
        // Zero can serve as the null value because offset 0 is the chunk's own header and no
        // record starts there. Null fields stay out of the list, so they are not relocated.
        Put(at, target);
        if (target != 0) {
            refs_.push_back(at);
        }
    }
    // A table of count pointers; returns its offset (0 for none).
    uint32_t Table(uint32_t count) { return count ? Alloc(4 * count) : 0; }

    // Appends the POF0 chunk and moves everything into the image.
    void Finish(Image* image, uint32_t headerSize) {
        image->pof0 = Alloc(16);
        Magic(image->pof0, "POF0");
        Put(image->pof0 + 8, 16);
        const uint32_t listAt = uint32_t(bytes_.size());
        // Upper room for the list, trimmed afterwards. The sample package has three pointer
        // fields, so 4 + 12 + 4 = 20 bytes are added after offset 136, giving 39 words.
        const uint32_t room = 4 + 4 * uint32_t(refs_.size()) + 4;
        image->words.assign((listAt + room) / 4, 0);
        std::memcpy(image->words.data(), bytes_.data(), bytes_.size());
        // Declared before the builder so that it outlives it; the builder's allocations need the
        // heap until its destructor has run.
        const ListHeap heap;
        SpChunkAddress builder(image->chunk());
        // Fields are handed over in the order they were recorded, which is not ascending: the
        // table slot of a second branch comes after everything inside the first. The addresses lie
        // in image->words, so that vector must not be resized while the builder is in use.
        for (uint32_t at : refs_) {
            if (!builder.AttachOffsetAddress(reinterpret_cast<unsigned*>(image->at(at)))) {
                throw std::runtime_error("list builder refused a field");
            }
        }
        const uint32_t listSize = builder.GetSSpke();
        if (!refs_.empty() && !builder.Out(reinterpret_cast<unsigned*>(image->at(listAt)))) {
            throw std::runtime_error("list builder wrote nothing");
        }
        // Without pointer fields Out is not called, and the first word of the list is set here
        // directly.
        if (refs_.empty()) {
            image->setWord(listAt, 4);
        }
        image->setWord(image->pof0 + 4, listSize);
        image->bytes = listAt + listSize;
        // Drops the unused part of the room, so that the storage ends with the list and a guarded
        // copy has no slack behind it.
        image->words.resize(image->bytes / 4);
        image->setWord(8, headerSize);
        // The size counts everything after the header, the POF0 chunk included.
        image->setWord(4, image->bytes - headerSize);
        // Plain offset from the chunk's start, not a listed pointer field. Offset 24 lies inside
        // both headers, the 28-byte one of ABRS being just long enough.
        image->setWord(24, image->pof0);
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> refs_;
};

// Slot is the offset of the table entry in the parent that has to point at this record; the other
// record writers use it the same way. The word at 20 stays zero, and so does the pointer at 24
// when there is no parameter block.
inline void WriteMom(Layout& L, Image& img, uint32_t slot, const Mom& m) {
    const uint32_t at = L.Alloc(28);
    img.moms.push_back(at);
    L.Ref(slot, at);
    L.Put(at + 0, m.flags);
    L.Put(at + 4, m.momentumId);
    L.Put(at + 8, uint32_t(m.controlId));
    L.PutF(at + 12, m.start);
    L.PutF(at + 16, m.end);
    if (!m.param.empty()) {
        const uint32_t p = L.Alloc(uint32_t(4 * m.param.size()));
        img.params.push_back(p);
        for (size_t i = 0; i < m.param.size(); i++) {
            L.Put(p + uint32_t(4 * i), m.param[i]);
        }
        for (uint32_t ref : m.paramRefs) {
            // For a block of three words the offsets 0, 4 and 8 pass, while 6 and 12 throw.
            if (ref % 4 != 0 || ref / 4 >= m.param.size()) {
                throw std::runtime_error("parameter reference outside the block");
            }
            // Turns an offset within the block into one from the chunk's start, overwriting the
            // raw value put above. With the block at 200, a word holding 8 becomes 208. A word
            // holding 0 becomes 200, so it is listed and not taken for null.
            L.Ref(p + ref, p + m.param[ref / 4]);
        }
        L.Ref(at + 24, p);
    }
}

// The word at 0 is left zero. The table is allocated before the records it points to, so its slots
// exist when WriteMom fills them in.
inline void WriteMomList(Layout& L, Image& img, uint32_t slot, const MomList& ml) {
    const uint32_t at = L.Alloc(28);
    img.momLists.push_back(at);
    L.Ref(slot, at);
    L.Put(at + 4, uint32_t(ml.id));
    L.Put(at + 8, ml.coordMode);
    L.Put(at + 12, ml.keepRotation);
    L.Put(at + 16, ml.nodeIndex);
    L.Put(at + 20, uint32_t(ml.moms.size()));
    const uint32_t table = L.Table(uint32_t(ml.moms.size()));
    L.Ref(at + 24, table);
    for (size_t i = 0; i < ml.moms.size(); i++) {
        WriteMom(L, img, table + uint32_t(4 * i), ml.moms[i]);
    }
}

// The record is 188 bytes with gaps at 24, 108 to 119 and 168 to 179, which stay zero. Offsets are
// spelled out by hand, so a new field must go to its place in the record and not merely after the
// previous line.
inline void WriteLeaf(Layout& L, Image& img, uint32_t slot, const Leaf& f) {
    const uint32_t at = L.Alloc(188);
    img.leaves.push_back(at);
    L.Ref(slot, at);
    L.Put(at + 0, f.flags);
    L.Put(at + 4, uint32_t(f.leafId));
    L.Put(at + 8, f.keepRotation);
    L.PutF(at + 12, f.lifeMin);
    L.PutF(at + 16, f.lifeMax);
    L.PutF(at + 20, f.startTime);
    L.PutF(at + 28, f.interval);
    L.PutF(at + 32, f.duration);
    L.PutF(at + 36, f.nearRate);
    L.PutF(at + 40, f.nearMin);
    L.PutF(at + 44, f.nearMax);
    L.PutF(at + 48, f.blendNear);
    L.PutF(at + 52, f.blendFar);
    L.PutF(at + 56, f.farRate);
    L.PutF(at + 60, f.farMin);
    L.PutF(at + 64, f.farMax);
    L.Put(at + 68, uint32_t(f.messageValue1));
    L.Put(at + 72, uint32_t(f.messageValue2));
    L.PutF(at + 76, f.screenRadius);
    L.PutF(at + 80, f.nearDistance);
    L.PutF(at + 84, f.farDistance);
    L.Put(at + 88, f.drawType);
    L.Put(at + 92, f.childCoordMode);
    L.Put(at + 96, f.followNodeRotation);
    L.Put(at + 100, uint32_t(f.nodeIndex));
    L.Put(at + 104, f.coordControl);
    L.PutF(at + 120, f.halfWidth);
    L.PutF(at + 124, f.halfHeight);
    L.Put(at + 128, f.resourceKind);
    for (uint32_t k = 0; k < 4; k++) {
        const std::vector<int32_t>& list = f.lists[k];
        // Four pairs of count and pointer, 8 bytes each: list 0 sits at 132 and 136, list 3 at 156
        // and 160.
        const uint32_t pair = at + 132 + 8 * k;
        L.Put(pair, uint32_t(list.size()));
        const uint32_t table = L.Table(uint32_t(list.size()));
        L.Ref(pair + 4, table);
        for (size_t i = 0; i < list.size(); i++) {
            // The table holds pointers to numbers, not the numbers themselves, so each gets a word
            // of its own. A list of {4} yields a count of 1, a table of one slot, and a separate
            // word holding 4.
            const uint32_t number = L.Alloc(4);
            L.Put(number, uint32_t(list[i]));
            L.Ref(table + uint32_t(4 * i), number);
        }
    }
    L.Put(at + 164, f.translucency);
    L.Put(at + 180, uint32_t(f.momLists.size()));
    const uint32_t table = L.Table(uint32_t(f.momLists.size()));
    L.Ref(at + 184, table);
    for (size_t i = 0; i < f.momLists.size(); i++) {
        WriteMomList(L, img, table + uint32_t(4 * i), f.momLists[i]);
    }
}

inline void WriteBranch(Layout& L, Image& img, uint32_t slot, const Branch& b) {
    const uint32_t at = L.Alloc(76);
    img.branches.push_back(at);
    L.Ref(slot, at);
    L.Put(at + 0, b.flags);
    L.Put(at + 4, uint32_t(b.branchId));
    L.PutF(at + 8, b.screenRadius);
    L.PutF(at + 12, b.farDistance);
    L.PutF(at + 16, b.startDelay);
    L.PutF(at + 20, b.life);
    L.Put(at + 24, b.coordMode);
    L.Put(at + 28, b.refBranch);
    L.Put(at + 32, uint32_t(b.nodeIndex));
    if (!b.nodeName.empty()) {
        // The extra byte is the terminator, already zero from Alloc. "joint" needs 6 bytes and
        // takes 8, which keeps the following records aligned.
        const uint32_t name = L.Alloc(uint32_t(b.nodeName.size() + 1));
        L.PutBytes(name, b.nodeName.data(), b.nodeName.size());
        L.Ref(at + 36, name);
    }
    L.Put(at + 40, b.keepRotation);
    L.Put(at + 44, uint32_t(b.messageValue1));
    L.Put(at + 48, uint32_t(b.messageValue2));
    L.Put(at + 52, uint32_t(b.chains.size()));
    const uint32_t chains = L.Table(uint32_t(b.chains.size()));
    // Stays null without chains, and the loop below then never touches the table offset of 0,
    // which would be the chunk header.
    L.Ref(at + 56, chains);
    for (size_t i = 0; i < b.chains.size(); i++) {
        const uint32_t link = L.Alloc(12);
        L.Put(link, b.chains[i].flags);
        L.Put(link + 4, b.chains[i].keepRotation);
        L.Put(link + 8, b.chains[i].target);
        L.Ref(chains + uint32_t(4 * i), link);
    }
    L.Put(at + 60, b.spangleGroup);
    L.Put(at + 64, uint32_t(b.repeatCount));
    L.Put(at + 68, uint32_t(b.leaves.size()));
    const uint32_t leaves = L.Table(uint32_t(b.leaves.size()));
    L.Ref(at + 72, leaves);
    for (size_t i = 0; i < b.leaves.size(); i++) {
        WriteLeaf(L, img, leaves + uint32_t(4 * i), b.leaves[i]);
    }
}

inline void WriteTrunk(Layout& L, Image& img, uint32_t entry, const Trunk& t) {
    // A sub-chunk: a common header whose body offset leads to the control record.
    const uint32_t sub = L.Alloc(16);
    const uint32_t at = L.Alloc(44);
    // Records the control record, whereas the trunk table points at the sub-chunk header 16 bytes
    // before it.
    img.trunks.push_back(at);
    L.Ref(entry, sub);
    // Counts the control record alone; the tables, messages and branches written after it are not
    // included.
    L.Put(sub + 4, 44);
    // Relative to the sub-chunk and so written with Put: it must not be relocated. The two
    // allocations are adjacent, so the value is 16.
    L.Put(sub + 8, at - sub);
    L.Put(at + 4, t.flags);
    L.PutF(at + 12, t.screenRadius);
    L.PutF(at + 16, t.farDistance);
    L.PutF(at + 20, t.startDelay);
    L.PutF(at + 24, t.life);
    L.Put(at + 28, uint32_t(t.messages.size()));
    const uint32_t messages = L.Table(uint32_t(t.messages.size()));
    L.Ref(at + 32, messages);
    for (size_t i = 0; i < t.messages.size(); i++) {
        const uint32_t m = L.Alloc(12);
        L.PutF(m, t.messages[i].time);
        L.Put(m + 4, uint32_t(t.messages[i].value1));
        L.Put(m + 8, uint32_t(t.messages[i].value2));
        L.Ref(messages + uint32_t(4 * i), m);
    }
    L.Put(at + 36, uint32_t(t.branches.size()));
    const uint32_t branches = L.Table(uint32_t(t.branches.size()));
    L.Ref(at + 40, branches);
    for (size_t i = 0; i < t.branches.size(); i++) {
        WriteBranch(L, img, branches + uint32_t(4 * i), t.branches[i]);
    }
}

}  // namespace writer_detail

inline Image WriteABDA(const Effect& effect) {
    using namespace writer_detail;
    Image img;
    Layout L;
    L.Alloc(32);
    L.Magic(0, "ABDA");
    L.Put16(12, effect.flags);
    L.Put(16, effect.version);
    L.Put(20, uint32_t(effect.trunks.size()));
    // Allocated directly after the 32-byte header, so the table starts at 32. No header field
    // points to it, hence nothing may be allocated in between. An entry is 8 bytes: the pointer,
    // then the option value.
    const uint32_t table = L.Alloc(uint32_t(8 * effect.trunks.size()));
    for (size_t i = 0; i < effect.trunks.size(); i++) {
        const uint32_t entry = table + uint32_t(8 * i);
        // Written for empty slots as well. In the sample, slot 1 has a null pointer at 40 but
        // still holds 11 at 44.
        L.Put(entry + 4, uint32_t(effect.trunks[i].optionParam));
        if (effect.trunks[i].present) {
            WriteTrunk(L, img, entry, effect.trunks[i]);
        }
    }
    L.Finish(&img, 32);
    return img;
}

inline Image WriteABRS(const Package& package) {
    using namespace writer_detail;
    Image img;
    Layout L;
    L.Alloc(28);
    L.Magic(0, "ABRS");
    L.Put16(12, package.flags);
    L.Put(16, package.version);
    L.Put(20, uint32_t(package.resources.size()));
    // Follows the 28-byte header at once, as in WriteABDA. The sample package has its entries at
    // 28, 36, 44 and 52, and its first chunk at 60.
    const uint32_t table = L.Alloc(uint32_t(8 * package.resources.size()));
    for (size_t i = 0; i < package.resources.size(); i++) {
        const Resource& r = package.resources[i];
        const uint32_t entry = table + uint32_t(8 * i);
        L.Put(entry + 4, uint32_t(r.virtualId));
        if (r.virtualOnly) {
            // Keeps the offsets in step with the package's entries; the sample gives 60, 0, 88,
            // 104. The entry's pointer remains zero and unlisted.
            img.resources.push_back(0);
            continue;
        }
        // Header and payload in one block: three payload words take 16 + 12 = 28 bytes, with 12
        // stored as the size and 16 as the body offset.
        const uint32_t at = L.Alloc(uint32_t(16 + 4 * r.payload.size()));
        img.resources.push_back(at);
        L.Magic(at, r.magic);
        L.Put(at + 4, uint32_t(4 * r.payload.size()));
        L.Put(at + 8, 16);
        L.Put16(at + 12, r.flags);
        for (size_t w = 0; w < r.payload.size(); w++) {
            L.Put(at + 16 + uint32_t(4 * w), r.payload[w]);
        }
        L.Ref(entry, at);
    }
    L.Finish(&img, 28);
    return img;
}

inline Package SamplePackage() {
    Package pkg;
    pkg.resources.resize(4);
    pkg.resources[0].virtualId = 1;
    pkg.resources[0].payload = {1, 2, 3};
    pkg.resources[1].virtualOnly = true;
    pkg.resources[1].virtualId = 5;
    pkg.resources[2].virtualId = 6;
    pkg.resources[2].flags = 0x40;
    // Has no payload, so its chunk is a bare 16-byte header with a size of 0.
    pkg.resources[3].magic = "NONE";
    return pkg;
}

inline Effect SampleEffect() {
    Mom turn;
    turn.flags = 0x5;
    turn.momentumId = 20;
    turn.controlId = 4;
    turn.start = 2;
    turn.end = 30;
    turn.param = {0x11, 0x22, 0x33};
    Mom grow;
    grow.momentumId = 40;
    // Left without parameters on purpose of coverage: this record gets a null pointer at 24 and
    // adds nothing to Image::params.
    grow.controlId = -1;
    Mom emit;
    emit.momentumId = 101;
    emit.param = {0x44};

    MomList first;
    first.id = 3;
    first.coordMode = 1;
    first.moms = {turn, grow};
    MomList second;
    second.id = 7;
    second.nodeIndex = 2;
    second.moms = {emit};

    Leaf quad;
    quad.flags = 0x401;
    quad.leafId = 9;
    quad.lifeMin = 30;
    quad.lifeMax = 45;
    quad.startTime = 5;
    quad.drawType = 0x1234;
    quad.halfWidth = 1.5f;
    quad.resourceKind = 8;
    quad.lists[0] = {4};
    quad.translucency = 8;
    quad.momLists = {first, second};
    Leaf model;
    model.leafId = 10;
    model.resourceKind = 0;
    model.lists[0] = {0, 1};
    // Lists 1 and 2 stay empty, which puts zero counts with null tables between two filled lists.
    model.lists[3] = {2};

    Branch main;
    main.flags = 0x121;
    main.branchId = 5;
    main.life = 60;
    main.nodeName = "joint";
    main.messageValue1 = 77;
    main.chains = {{0x3, 1, 1}};
    main.repeatCount = 3;
    main.leaves = {quad, model};
    Branch side;
    side.branchId = 6;

    Trunk t0;
    t0.optionParam = -7;
    t0.flags = 0x21;
    t0.life = 120;
    t0.messages = {{10, 1, 2}, {20, 3, 4}};
    t0.branches = {main, side};
    Trunk t1;
    t1.present = false;
    t1.optionParam = 11;
    Trunk t2;
    t2.optionParam = 42;
    // One branch with default values, so its name, chain table and leaf table are all null.
    t2.branches = {Branch{}};

    Effect e;
    e.flags = 0x0013;
    e.trunks = {t0, t1, t2};
    return e;
}

// Copies image.bytes bytes, so the guard page begins right after the chunk's last byte. A failed
// mapping throws here, so no member is ever used on a copy that does not exist.
inline GuardedCopy::GuardedCopy(const Image& image) : copy_(image.words.data(), image.bytes) {
    if (!copy_.ok()) {
        throw std::runtime_error("cannot map a guarded copy");
    }
}

inline uint32_t GuardedCopy::word(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, copy_.data() + offset, 4);
    return v;
}

inline void GuardedCopy::setWord(uint32_t offset, uint32_t v) { std::memcpy(copy_.data() + offset, &v, 4); }

}  // namespace ackw
