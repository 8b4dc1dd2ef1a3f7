// Model-library files set up in place: relocation by the offset list, the
// chunk walks of each set-up function, the kind of a file, and corrupt files
// that must be refused without a read or write outside them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/Camera/nncamera.h"
#include "model/DrawObj/nnobject.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"
#include "model/Texture/nntexlist.h"
#include "spangle/nn/nnutil_bin.h"
#include "tests/spangle/guarded_block.h"
#include "tests/spangle/nlif_writer.h"

namespace {

// Relocated pointers are stored in the file as 32-bit words, so addresses are narrowed to that
// width before comparing.
uint32_t Address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// A record of n bytes whose first word is a marker.
int Marked(nlif::Writer& w, uint32_t marker, size_t n = 88)
{
    // The rest of the record stays zero, so an unlisted word can be told from a relocated one.
    std::vector<uint8_t> bytes(n, 0);
    std::memcpy(bytes.data(), &marker, 4);
    return w.record(bytes.data(), bytes.size());
}

// Reads the first word through memcpy, whatever type the set-up function gave the record.
uint32_t Marker(const void* record)
{
    uint32_t m;
    std::memcpy(&m, record, 4);
    return m;
}

// The file of a chunk copied against a guard page; the set-up works on the copy.
struct Guarded {
    // The file is copied at this moment. Changes to the chunk must come before construction, and
    // set-up never alters the chunk itself.
    explicit Guarded(nlif::Chunk& c) : block(c.file(), c.fileSize) {}
    void* file() { return block.data(); }
    unsigned size() const { return unsigned(block.size()); }
    // The position counts from the start of the file, header included, unlike the offsets stored
    // in records, which count from base().
    uint32_t word(uint32_t at) const
    {
        uint32_t w;
        std::memcpy(&w, const_cast<testenv::GuardedBlock&>(block).data() + at, 4);
        return w;
    }
    // The data starts behind the header; this address is what relocation adds to each listed word.
    uint8_t* base() { return block.data() + nlif::kHeaderSize; }
    testenv::GuardedBlock block;
};

TEST(NnuBinSetUp, CountZeroRelocatesEveryListedWordAndFindsNothing)
{
    nlif::Writer w;
    const int a = Marked(w, 1, 16);
    const int b = Marked(w, 2, 16);
    w.pointer(a, 4, b);
    w.pointer(a, 8, b, 8);
    // Pointers run both ways between the records, so backward and forward references are both
    // relocated.
    w.pointer(b, 12, a);
    w.chunk("NLOB", a);
    // With a chunk count of 0 the walk finds nothing, but the offset list is applied all the same.
    w.count(0);
    nlif::Chunk c = w.build();
    Guarded g(c);
    const uint32_t base = Address(g.base());
    const uint32_t fa = nlif::kHeaderSize + w.recordOffset(a);
    const uint32_t fb = nlif::kHeaderSize + w.recordOffset(b);
    // A value that is not null shows that the output stays untouched when no object turns up.
    // Callers have to preset it themselves.
    NNS_OBJECT* object = reinterpret_cast<NNS_OBJECT*>(0x1234);
    NNS_TEXFILELIST* files = nullptr;
    EXPECT_EQ(nnuBinSetUpObject(&object, &files, g.file(), g.size()), 0);
    EXPECT_EQ(g.word(fa + 4), base + w.recordOffset(b));
    EXPECT_EQ(g.word(fa + 8), base + w.recordOffset(b) + 8);
    EXPECT_EQ(g.word(fb + 12), base + w.recordOffset(a));
    // This word was not in the offset list, so it keeps its zero.
    EXPECT_EQ(g.word(fa + 12), 0u);
    EXPECT_EQ(object, reinterpret_cast<NNS_OBJECT*>(0x1234));
    EXPECT_EQ(files, nullptr);
}

TEST(NnuBinSetUp, EntryLowBitsAreClearedBeforeUse)
{
    nlif::Writer w;
    const int big = Marked(w, 0, 0x120);
    // 0x103 loses its two low bits and becomes 0x100. The word there holds 0x40 and turns into
    // base + 0x40.
    w.rawEntry(0x103);
    nlif::Chunk c = w.build();
    ASSERT_EQ(w.recordOffset(big), 0u);  // no chunks: the record starts at the data base
    c.setWord(nlif::kHeaderSize + 0x100, 0x40);
    Guarded g(c);
    NNS_MOTION* motion = nullptr;
    nnuBinSetUpMotion(&motion, g.file(), g.size());
    EXPECT_EQ(g.word(nlif::kHeaderSize + 0x100), Address(g.base()) + 0x40);
    // A write at the raw offset 0x103 would have spilled into this word.
    EXPECT_EQ(g.word(nlif::kHeaderSize + 0x104), 0u);
}

TEST(NnuBinSetUp, ObjectWalkStopsAtTheEndChunk)
{
    nlif::Writer w;
    const int first = Marked(w, 0xA1);
    const int list = Marked(w, 0xB1, sizeof(NNS_TEXFILELIST));
    const int second = Marked(w, 0xA2);
    w.chunk("NLOB", first);
    w.chunk("NLTL", list);
    w.chunk("NEND");
    w.chunk("NLOB", second);
    nlif::Chunk c = w.build();
    Guarded g(c);
    NNS_OBJECT* object = nullptr;
    NNS_TEXFILELIST* files = nullptr;
    // Two chunks come before NEND, and that is the value returned. The second NLOB lies behind the
    // end chunk and must not replace the first.
    EXPECT_EQ(nnuBinSetUpObject(&object, &files, g.file(), g.size()), 2);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Marker(object), 0xA1u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(object), g.base() + w.recordOffset(first));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(Marker(files), 0xB1u);
}

TEST(NnuBinSetUp, LaterChunksOfATagWinWhereTheWalkGoesOn)
{
    nlif::Writer w;
    const int t1 = Marked(w, 0x11, sizeof(NNS_MORPHTARGETLIST));
    const int t2 = Marked(w, 0x12, sizeof(NNS_MORPHTARGETLIST));
    w.chunk("NLMT", t1);
    w.chunk("NLMT", t2);
    nlif::Chunk c = w.build();
    Guarded g(c);
    NNS_MORPHTARGETLIST* relocating = nullptr;
    NNS_MORPHTARGETLIST* lookup = nullptr;
    // This call relocates the file; the next one only looks up the chunk, so it runs second and
    // has to arrive at the same record.
    nnuBinSetUpMorphTargetList(&relocating, g.file(), g.size());
    smpBinSetUpMorphTargetList2(&lookup, g.file(), g.size());
    ASSERT_NE(relocating, nullptr);
    EXPECT_EQ(Marker(relocating), 0x12u);
    EXPECT_EQ(lookup, relocating);
}

TEST(NnuBinSetUp, CameraMotionFillsTheCameraOnlyWhenItComesFirst)
{
    // Both chunk orders are tried. The motion is found either way, but a camera that follows it is
    // not picked up, and its pointer keeps the caller's null.
    for (bool cameraFirst : {true, false}) {
        SCOPED_TRACE(cameraFirst ? "NLCA, NLMC" : "NLMC, NLCA");
        nlif::Writer w;
        const int cam = Marked(w, 0xCA, sizeof(NNS_CAMERAPTR));
        const int mot = Marked(w, 0x3C, sizeof(NNS_MOTION));
        if (cameraFirst) {
            w.chunk("NLCA", cam);
            w.chunk("NLMC", mot);
        } else {
            w.chunk("NLMC", mot);
            w.chunk("NLCA", cam);
        }
        nlif::Chunk c = w.build();
        Guarded g(c);
        NNS_CAMERAPTR* camera = nullptr;
        NNS_MOTION* motion = nullptr;
        nnuBinSetUpCameraMotion(&camera, &motion, g.file(), g.size());
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(Marker(motion), 0x3Cu);
        if (cameraFirst) {
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(Marker(camera), 0xCAu);
        } else {
            EXPECT_EQ(camera, nullptr);
        }
    }
}

// Each function stores its own tags and returns where the table says.
TEST(NnuBinSetUp, EachFunctionFindsItsTags)
{
    nlif::Writer w;
    // NLMA appears twice, at positions 1 and 6, to separate functions that take the first match
    // from those that take the last. The marker 0x100 + position tells which chunk was found.
    const char* tags[] = {"NLMO", "NLMA", "NLLI", "NLML", "NLNN", "NLMM", "NLMA", "NLCA"};
    int recs[8];
    for (int i = 0; i < 8; ++i) {
        recs[i] = Marked(w, uint32_t(0x100 + i), 20);
        w.chunk(tags[i], recs[i]);
    }
    nlif::Chunk c = w.build();
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Each casts the untyped
        // output to the type its function expects, so one loop can run them all.
        int (*call)(void** out, void* file, unsigned size);
        uint32_t marker;
    };
    const Case cases[] = {
        {"motion: last of any motion",
         [](void** o, void* f, unsigned s) { return nnuBinSetUpMotion(reinterpret_cast<NNS_MOTION**>(o), f, s); }, 0x106},
        {"morph motion",
         [](void** o, void* f, unsigned s) { return nnuBinSetUpMorphMotion(reinterpret_cast<NNS_MOTION**>(o), f, s); },
         0x105},
        {"material motion: the first",
         [](void** o, void* f, unsigned s) {
             return nnuBinSetUpMaterialMotion(reinterpret_cast<NNS_MOTION**>(o), f, s);
         },
         0x101},
        {"camera pointer",
         [](void** o, void* f, unsigned s) { return nnuBinSetUpCameraPtr(reinterpret_cast<NNS_CAMERAPTR**>(o), f, s); },
         0x107},
        {"light pointer",
         [](void** o, void* f, unsigned s) { return nnuBinSetUpLightPtr(reinterpret_cast<NNS_LIGHTPTR**>(o), f, s); },
         0x102},
        {"node names",
         [](void** o, void* f, unsigned s) {
             return nnuBinSetUpNodeNameList(reinterpret_cast<NNS_NODENAMELIST**>(o), f, s);
         },
         0x104},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case works on its own copy, so nothing stored by an earlier set-up carries over.
        nlif::Chunk copy = c;
        Guarded g(copy);
        void* out = nullptr;
        k.call(&out, g.file(), g.size());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Marker(out), k.marker);
    }
    // The light motion call fills two outputs in one walk: NLLI at position 2 and NLML at position
    // 3.
    Guarded g(c);
    NNS_LIGHTPTR* light = nullptr;
    NNS_MOTION* lightMotion = nullptr;
    nnuBinSetUpLightMotion(&light, &lightMotion, g.file(), g.size());
    ASSERT_NE(light, nullptr);
    ASSERT_NE(lightMotion, nullptr);
    EXPECT_EQ(Marker(light), 0x102u);
    EXPECT_EQ(Marker(lightMotion), 0x103u);
    NNS_NODENAMELIST* names = reinterpret_cast<NNS_NODENAMELIST*>(0x99);
    nnuBinSetUpNodeNameList2(&names, g.file(), g.size());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(Marker(names), 0x104u);
}

TEST(NnuBinSetUp, MaterialMotionWithoutOutRelocatesNothing)
{
    nlif::Writer w;
    const int a = Marked(w, 7, 16);
    // The record points to itself; all that matters is that one listed word exists that relocation
    // would change.
    w.pointer(a, 4, a);
    w.chunk("NLMA", a);
    nlif::Chunk c = w.build();
    Guarded g(c);
    const uint32_t field = nlif::kHeaderSize + w.recordOffset(a) + 4;
    const uint32_t before = g.word(field);
    // Without an output pointer the function returns before relocating. A caller cannot use it
    // with null just to fix up the pointers.
    EXPECT_EQ(nnuBinSetUpMaterialMotion(nullptr, g.file(), g.size()), 0);
    EXPECT_EQ(g.word(field), before);
    NNS_MOTION* motion = reinterpret_cast<NNS_MOTION*>(0x77);
    NNS_MOTION* none = nullptr;
    nlif::Writer empty;
    // The file holds a motion, but not a material motion.
    empty.chunk("NLMO", Marked(empty, 1, 20));
    nlif::Chunk e = empty.build();
    Guarded ge(e);
    nnuBinSetUpMaterialMotion(&motion, ge.file(), ge.size());
    // Unlike the object set-up, which leaves its output alone, this function writes null when its
    // tag is missing.
    EXPECT_EQ(motion, none);
}

TEST(NnuBinSetUp, OtherMagicIsReturnedAndNothingChanges)
{
    nlif::Writer w;
    const int a = Marked(w, 7, 16);
    w.pointer(a, 4, a);
    w.chunk("NLOB", a);
    nlif::Chunk c = w.build("XLIF");
    Guarded g(c);
    // A snapshot of the whole file, so a change anywhere in it is noticed and not just one in the
    // listed word.
    const std::vector<uint8_t> before(g.block.data(), g.block.data() + g.size());
    NNS_OBJECT* object = nullptr;
    // The return value is the foreign magic word itself, so it has to be told apart from an
    // ordinary count.
    EXPECT_EQ(uint32_t(nnuBinSetUpObject(&object, nullptr, g.file(), g.size())), NnuBinTag("XLIF"));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(std::memcmp(before.data(), g.block.data(), before.size()), 0);
}

// Corrupt files: whatever runs past the file is refused; a refused offset
// list writes nothing, and the walk stores nothing past the damage.
TEST(NnuBinSetUp, CorruptFilesAreRefusedWithoutLeavingTheFile)
{
    // Chunk 0 is "NLMT" (record a, whose word 4 is listed), chunk 1 "NLOB" (record b).
    const uint32_t chunk0 = nlif::kHeaderSize;
    struct Case {
        const char* name;
        uint32_t entry;      // an extra offset-list entry, or 0
        uint32_t fileWord;   // a word of the file to overwrite (0: none) ...
        uint32_t value;      // ... with this value; ~0u stands for "the list's own offset"
        bool relocates;      // the offset list itself is sound
    };
    // The offset list's place is known only after the file is built, so the table uses this marker
    // and the loop works out the value.
    const uint32_t LIST = ~0u;
    const Case cases[] = {
        {"offset entry far past the file", 0x7FFFFFF0, 0, 0, false},
        {"offset entry just past the data", 0x1000, 0, 0, false},
        {"offset count past the file", 0, 0x10000 + 8, 0x40000000, false},
        {"offset list outside the file", 0, 20, 0xFFFFFFF0u, false},
        {"data base outside the file", 0, 12, 0x10000, false},
        {"record offset far past the file", 0, chunk0 + 8, 0x7FFFFFFC, true},
        {"object record running over the end", 0, chunk0 + 16 + 8, LIST, true},
        {"chunk size past the file", 0, chunk0 + 4, 0xFFFFFFF0u, true},
        {"chunk count past the chunks", 0, 8, 1000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        nlif::Writer w;
        const int a = Marked(w, 0xA1, 88);
        const int b = Marked(w, 0xB2, 88);
        // This sound entry is in the list of every case. When an extra entry is bad, the sound one
        // must not be applied either: the list counts as a whole.
        w.pointer(a, 4, b);
        w.chunk("NLMT", a);
        w.chunk("NLOB", b);
        if (k.entry) {
            w.rawEntry(k.entry);
        }
        nlif::Chunk c = w.build();
        // The header word at byte 20 holds the file offset of the offset list.
        const uint32_t listAt = c.word(20);
        // 0x10000 + 8 is a marker and no real position: it stands for byte 8 of the offset list,
        // where the entry count is kept.
        if (k.fileWord == 0x10000 + 8) {
            c.setWord(listAt + 8, k.value);
        } else if (k.fileWord) {
            // For LIST the record offset lands 40 bytes before the offset list, counted from the
            // data base. The record then starts inside the file but runs over its end.
            c.setWord(k.fileWord, k.value == LIST ? listAt - nlif::kHeaderSize - 40 : k.value);
        }
        // Copied only after the damage is done, so the guard page lies behind the corrupt file.
        Guarded g(c);
        const uint32_t field = nlif::kHeaderSize + w.recordOffset(a) + 4;
        const uint32_t before = g.word(field);
        NNS_OBJECT* object = nullptr;
        NNS_MORPHTARGETLIST* targets = nullptr;
        nnuBinSetUpObject(&object, nullptr, g.file(), g.size());
        smpBinSetUpMorphTargetList2(&targets, g.file(), g.size());
        if (k.relocates) {
            // The base is added exactly once although two set-up functions ran, so the lookup
            // function does not relocate again.
            EXPECT_EQ(g.word(field), before + Address(g.base()));
        } else {
            EXPECT_EQ(g.word(field), before);
            EXPECT_EQ(object, nullptr);
        }
        // With a damaged chunk list, finding nothing and finding the right record both pass; a
        // pointer to anything else fails on its marker.
        if (object) {
            EXPECT_EQ(Marker(object), 0xB2u);
        }
        if (targets) {
            EXPECT_EQ(Marker(targets), 0xA1u);
        }
    }
}

TEST(NnuBinSetUp, ShortOrMisalignedFilesAreRefused)
{
    // The header is sound in itself, 24 bytes long, so only the size passed in or the alignment
    // can cause the refusal.
    const uint32_t header[6] = {NNU_BIN_MAGIC, 16, 1, 24, 0, 24};
    for (unsigned size : {0u, 3u, 20u}) {
        SCOPED_TRACE(size);
        // For size 0 the block still gets 4 bytes, so the functions receive a real address
        // together with a length of zero.
        testenv::GuardedBlock g(header, size == 0 ? 4 : size);
        NNS_MOTION* motion = nullptr;
        EXPECT_EQ(nnuBinSetUpMotion(&motion, g.data(), size), 0);
        EXPECT_EQ(motion, nullptr);
        EXPECT_EQ(_nnuBinFileKind(g.data(), size), 0u);
    }
    // The vector is aligned for 32-bit words, so adding 2 makes the file misaligned for certain.
    // Its 64 bytes leave room for the 60 passed in.
    std::vector<uint32_t> words(16, 0);
    std::memcpy(reinterpret_cast<uint8_t*>(words.data()) + 2, header, sizeof(header));
    NNS_MOTION* motion = nullptr;
    EXPECT_EQ(nnuBinSetUpMotion(&motion, reinterpret_cast<uint8_t*>(words.data()) + 2, 60), 0);
    EXPECT_EQ(motion, nullptr);
}

TEST(NnuBinResolvePointer, AppliesAListToABlockOrRefusesIt)
{
    uint32_t block[8] = {0, 4, 0, 8, 0, 0, 0, 0};
    // The count is the third word and the entries start at the fifth. 13 is cut to 12, which is
    // block[3]; the entry 4 is block[1].
    const uint32_t list[6] = {0x30464F4E, 0, 2, 0, 4, 13};
    EXPECT_EQ(nnuBinResolvePointer(block, sizeof(block), list, sizeof(list)), 1);
    EXPECT_EQ(block[1], Address(block) + 4);
    EXPECT_EQ(block[3], Address(block) + 8);
    uint32_t other[4] = {0, 4, 0, 0};
    // 16 is the size of the block, so this entry points just past its last word.
    const uint32_t outside[5] = {0x30464F4E, 0, 1, 0, 16};
    EXPECT_EQ(nnuBinResolvePointer(other, sizeof(other), outside, sizeof(outside)), 0);
    EXPECT_EQ(other[1], 4u);
    // The count claims nine entries, but the list has room for one. The entry present is valid and
    // still must not be applied.
    const uint32_t longList[5] = {0x30464F4E, 0, 9, 0, 4};
    EXPECT_EQ(nnuBinResolvePointer(other, sizeof(other), longList, sizeof(longList)), 0);
    EXPECT_EQ(other[1], 4u);
}

TEST(NnuBinFileKind, ChoosesByTheChunkList)
{
    // The expected kinds fit one rule: the walk ends at the first NLOB or NEND and gives that tag,
    // otherwise the last tag counts. Hence a motion followed by NEND yields NEND.
    struct Case {
        const char* name;
        std::vector<const char*> tags;
        int32_t count;
        const char* magic;
        uint32_t kind;
    };
    const Case cases[] = {
        {"texture list, object, end", {"NLTL", "NLOB", "NEND"}, 3, "NLIF", NnuBinTag("NLOB")},
        {"one motion chunk", {"NLMO"}, 1, "NLIF", NnuBinTag("NLMO")},
        {"motion then end", {"NLMO", "NEND"}, 2, "NLIF", NnuBinTag("NEND")},
        {"camera motion last", {"NLCA", "NLMC"}, 2, "NLIF", NnuBinTag("NLMC")},
        {"no chunks", {"NLOB"}, 0, "NLIF", 0},
        {"not a model file", {"NLOB"}, 1, "NLIG", 0},
        {"end before an object", {"NLTL", "NEND", "NLOB"}, 3, "NLIF", NnuBinTag("NEND")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        nlif::Writer w;
        for (const char* t : k.tags) {
            w.chunk(t, Marked(w, 0, 88));
        }
        // Sets the count in the header apart from the chunks written. In the "no chunks" case an
        // NLOB is present, but a count of 0 hides it and the kind is 0.
        w.count(k.count);
        nlif::Chunk c = w.build(k.magic);
        Guarded g(c);
        EXPECT_EQ(_nnuBinFileKind(g.file(), g.size()), k.kind);
    }
}

}  // namespace
