/*
 * Builds chunk archives in memory, loads them back and checks how they are resolved, walked,
 * cleared and refused. ChunkImage makes single chunks, SampleArchive hands them to an
 * IzChunkArray, and Write turns the builder into bytes, which GuardedBlock places against an
 * inaccessible page. Resolving turns stored offsets into addresses in the same block and clearing
 * turns them back, so many checks compare whole blocks byte for byte. Plug-in calls go to the
 * global gLog and error lines to the global gErrors, so a test has to reset gLog or open an
 * ErrorCapture before it relies on them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "system/iz_chunk.h"
#include "system/iz_chunk_array.h"
#include "system/iz_chunk_utl.h"
#include "system/iz_error.h"
#include "tests/common/guard_pages.h"
#include "tests/common/test_env.h"

namespace {

const uint32_t TAG_TEXA = IzCnkMakeTag('T', 'E', 'X', 'A');
const uint32_t TAG_TEXB = IzCnkMakeTag('T', 'E', 'X', 'B');

// A chunk in 4-byte aligned storage: a 16-byte header (plus `extraHeader`
// bytes) and `dataSize` bytes counting up from `seed`.
class ChunkImage {
public:
    // The word count is rounded up and one spare word added: 12 data bytes give (16 + 12 + 3) / 4
    // + 1 = 8 words for a 28-byte chunk. Zero filling leaves the flags, the extra header bytes and
    // the tail at 0.
    ChunkImage(const char* tag, unsigned dataSize, unsigned char seed, unsigned extraHeader = 0)
        : words_((16 + extraHeader + dataSize + 3) / 4 + 1, 0) {
        IzChunk* c = get();
        std::memcpy(c->tag, tag, 4);
        c->dataSize = dataSize;
        c->headerSize = 16 + extraHeader;
        unsigned char* data = bytes() + c->headerSize;
        for (unsigned i = 0; i < dataSize; ++i) data[i] = (unsigned char)(seed + i);
    }
    IzChunk* get() { return reinterpret_cast<IzChunk*>(words_.data()); }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words_.data()); }
    unsigned size() { return get()->headerSize + get()->dataSize; }

private:
    std::vector<uint32_t> words_;
};

// Archive bytes written by the builder.
std::vector<uint8_t> Write(IzChunkArray& builder) {
    // The size is final only after the last chunk is attached, so callers pass a completely filled
    // builder. The extra word keeps the block non-empty even for a size of 0.
    std::vector<uint32_t> out(builder.GetSize() / 4 + 1);
    EXPECT_EQ(1, builder.AttachOutAdr(out.data()));
    EXPECT_EQ(1, builder.Out());
    const uint8_t* b = reinterpret_cast<const uint8_t*>(out.data());
    return std::vector<uint8_t>(b, b + builder.GetSize());
}

// A loaded block that ends right before an inaccessible page, so any read
// past the loaded bytes faults instead of passing unnoticed.
class GuardedBlock {
public:
    explicit GuardedBlock(const std::vector<uint8_t>& bytes) : bytes_(bytes, testenv::GuardedBytes::AT_END, 4) {
        EXPECT_TRUE(bytes_.ok());
    }
    IzChunk* archive() { return reinterpret_cast<IzChunk*>(bytes_.data()); }
    std::vector<uint8_t> contents() const { return std::vector<uint8_t>(bytes_.data(), bytes_.data() + bytes_.size()); }
    unsigned size() const { return unsigned(bytes_.size()); }
    // True only if all n bytes from p on are in the block; a range that ends exactly at the
    // block's end still counts.
    bool holds(const void* p, unsigned n) const {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return b >= bytes_.data() && b + n <= bytes_.data() + bytes_.size();
    }

private:
    testenv::GuardedBytes bytes_;
};

std::string gErrors;

// Collects error lines through the output callback while it lives.
class ErrorCapture {
public:
    // The old level, mode and callback are read in the initializer list, before the body replaces
    // them, so the destructor can put them back. Clearing gErrors here keeps text from an earlier
    // capture out of this one.
    ErrorCapture()
        : level_(IzErrorGetOutputLevel()), mode_(IzErrorGetOutputMode()), callback_(IzErrorGetOutputCallback()) {
        gErrors.clear();
        IzErrorSetOutputLevel(4);
        IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
        IzErrorSetOutputCallback([](const char* text) { gErrors += text; });
    }
    ~ErrorCapture() {
        IzErrorSetOutputLevel(level_);
        IzErrorSetOutputMode(mode_);
        IzErrorSetOutputCallback(callback_);
    }

private:
    IzErrorOutputLevel level_;
    unsigned mode_;
    IzErrorOutputCallback callback_;
};

// Plug-in calls seen by the counting plug-ins, in order.
struct CallLog {
    std::vector<std::string> calls;
    std::vector<IzChunk*> chunks;
    IzChunkUtility* registry = nullptr;
};
CallLog gLog;

// A chunk tag is four bytes without a terminator, so a zero is added before it is used as a
// string; InitA on a TEXA chunk logs "init:TEXA". The tests treat a return value of 1 as success.
int LogCall(const char* what, IzChunk* chunk, IzChunkUtility* registry) {
    char tag[5] = {char(chunk->tag[0]), char(chunk->tag[1]), char(chunk->tag[2]), char(chunk->tag[3]), 0};
    gLog.calls.push_back(std::string(what) + ":" + tag);
    gLog.chunks.push_back(chunk);
    gLog.registry = registry;
    return 1;
}
int InitA(IzChunk* c, IzChunkUtility* r, void*, unsigned) { return LogCall("init", c, r); }
int ReleaseA(IzChunk* c, IzChunkUtility* r, void*, unsigned) { return LogCall("release", c, r); }
int ClearA(IzChunk* c, IzChunkUtility* r, void*, unsigned) { return LogCall("clear", c, r); }
int InitSecond(IzChunk* c, IzChunkUtility* r, void*, unsigned) { return LogCall("second", c, r); }

// The order is tag, initializer, releaser, clearer. Plug-in B has just an initializer, which is
// why TEXB shows up in the init logs but not in the release or clear ones.
_t_IzChunkPlugin gPluginA = {TAG_TEXA, InitA, ReleaseA, ClearA};
_t_IzChunkPlugin gPluginB = {TAG_TEXB, InitA, nullptr, nullptr};

// Three lists: [TEXA, empty slot, TEXA], [] and [TEXB]; 8 bytes of header
// data. Data sizes keep every chunk a multiple of 4 bytes, so with the
// default padding the chunks lie back to back before the end chunk.
struct SampleArchive {
    // The chunks are 28, 28 and 36 bytes long. With padding 4 the file has 24 bytes of header, 32
    // of table and 16 of slots, then chunks at 72, 100 and 128 and the end chunk at 164, 180 bytes
    // in all. Other tests use these offsets directly, so changing a size here breaks them.
    ChunkImage a1{"TEXA", 12, 1};
    ChunkImage a2{"TEXA", 4, 50, 8};
    ChunkImage b{"TEXB", 20, 100};
    unsigned header[2] = {0x11223344, 0x55667788};

    std::vector<uint8_t> build(unsigned padding = 4) {
        IzChunkArray builder;
        EXPECT_EQ(1, builder.AttachHeaderData(header, sizeof(header)));
        EXPECT_EQ(1, builder.SetPaddingSize(padding));
        EXPECT_EQ(1, builder.AttachChunk(a1.get(), 0));
        // A null chunk reserves an empty slot, so a2 becomes slot 2 of list 0. List 1 exists only
        // because list 2 is used next.
        EXPECT_EQ(1, builder.AttachChunk(nullptr, 0));
        EXPECT_EQ(1, builder.AttachChunk(b.get(), 2));
        // Attached after b yet written before it: the output goes list by list, not in the order
        // of the calls.
        EXPECT_EQ(1, builder.AttachChunk(a2.get(), 0));
        return Write(builder);
    }
};

uint32_t Word(const std::vector<uint8_t>& b, unsigned offset) {
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

void SetWord(std::vector<uint8_t>& b, unsigned offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

TEST(IzChunkArray, WritesTheDocumentedLayout) {
    IzChunkArray builder;
    unsigned header[2] = {7, 9};
    ChunkImage chunk("ABCD", 0, 0);
    ASSERT_EQ(1, builder.AttachHeaderData(header, 8));
    ASSERT_EQ(1, builder.AttachChunk(chunk.get(), 0));
    // 16 header + 8 header data + 8 table start + 8 list entry + 4 slot = 44, then the 16-byte
    // chunk and the 16-byte end chunk: 76.
    EXPECT_EQ(76u, builder.GetSize());
    std::vector<uint8_t> b = Write(builder);
    ASSERT_EQ(76u, b.size());
    EXPECT_EQ(0, std::memcmp(b.data(), "IZCA", 4));
    // 76 - 24 - 16 = 36: the archive's data size leaves out its end chunk, so header size plus
    // data size leads to that chunk.
    EXPECT_EQ(36u, Word(b, 4));  // data size
    EXPECT_EQ(24u, Word(b, 8));  // header size
    EXPECT_EQ(0u, Word(b, 12));  // flags and the last field
    EXPECT_EQ(7u, Word(b, 16));
    EXPECT_EQ(9u, Word(b, 20));
    EXPECT_EQ(1u, Word(b, 24));  // one list
    EXPECT_EQ(0u, Word(b, 28));
    EXPECT_EQ(40u, Word(b, 32));  // its offset array
    EXPECT_EQ(1u, Word(b, 36));   // of one slot
    EXPECT_EQ(44u, Word(b, 40));  // the chunk's offset
    EXPECT_EQ(0, std::memcmp(b.data() + 44, chunk.bytes(), 16));
    EXPECT_EQ(0, std::memcmp(b.data() + 60, "EOFC", 4));
    EXPECT_EQ(0u, Word(b, 64));
    EXPECT_EQ(16u, Word(b, 68));
}

TEST(IzChunkArray, PaddingRoundsTheTableAndEveryChunk) {
    SampleArchive sample;
    std::vector<uint8_t> b = sample.build(32);
    // Header 16 + 8, table 8 + 3 entries, 4 slots: 72 -> 96; chunks of 28, 28
    // and 36 bytes each take 32 or 64 bytes; then the end chunk.
    EXPECT_EQ(96u + 32 + 32 + 64 + 16, b.size());
    EXPECT_EQ(96u, Word(b, 56));
    EXPECT_EQ(0u, Word(b, 60));   // the empty slot
    EXPECT_EQ(128u, Word(b, 64));
    EXPECT_EQ(160u, Word(b, 68));  // list 2 after list 0's chunks
    EXPECT_EQ(0u, Word(b, 40));    // the empty list 1 has no array
    EXPECT_EQ(0u, Word(b, 44));
    EXPECT_EQ(0u, b[96 + 28]);  // padding bytes are zero
}

TEST(IzChunkArray, RefusesBadSettingsAndAStaleOutputBlock) {
    ErrorCapture errors;
    IzChunkArray builder;
    unsigned data[2] = {1, 2};
    EXPECT_EQ(0, builder.SetPaddingSize(0));
    EXPECT_EQ(0, builder.SetPaddingSize(6));
    EXPECT_EQ(0, builder.AttachHeaderData(data, 6));
    EXPECT_EQ(0, builder.AttachHeaderData(nullptr, 8));
    EXPECT_EQ(0u, builder.GetSize());
    EXPECT_EQ(0, builder.Out());

    ChunkImage chunk("ABCD", 8, 0);
    std::vector<uint32_t> out(64, 0xDDDDDDDD);
    EXPECT_EQ(1, builder.AttachChunk(chunk.get(), 0));
    EXPECT_EQ(1, builder.AttachOutAdr(out.data()));
    // One 24-byte chunk needs 76 bytes, two need 104. The output was attached for 76, so the
    // second chunk makes it stale.
    EXPECT_EQ(1, builder.AttachChunk(chunk.get(), 0));  // grows past the zeroed block
    EXPECT_EQ(0, builder.Out());
    EXPECT_NE(std::string::npos, gErrors.find("attach the output after the last chunk"));
    // The last word of the 104 bytes is out[25]. A written end chunk would put 0 there, so the
    // fill value shows that Out did not write it.
    EXPECT_EQ(0xDDDDDDDDu, out[builder.GetSize() / 4 - 1]);

    EXPECT_EQ(1, builder.ClearAllChunk());
    EXPECT_EQ(0u, builder.GetSize());
}

TEST(IzcaArchive, WrittenFileResolvesInPlaceAndWalksToTheSameChunks) {
    SampleArchive sample;
    std::vector<uint8_t> written = sample.build();
    testenv::TempDir dir;
    std::string path = dir.write("sample.bnk", written.data(), written.size());
    std::string loaded;
    ASSERT_TRUE(testenv::readFile(path, &loaded));
    std::vector<uint32_t> block(loaded.size() / 4 + 1);
    std::memcpy(block.data(), loaded.data(), loaded.size());
    IzChunk* archive = reinterpret_cast<IzChunk*>(block.data());

    // Without a registry only the offsets are resolved and no plug-in runs. The size passed is
    // that of the loaded bytes, not of the slightly larger block.
    ASSERT_EQ(1, IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(loaded.size())));
    EXPECT_EQ(IZ_IZCA_FLAG_RESOLVED, archive->flags);
    EXPECT_EQ(3u, IzIZCA_GetNumList(archive));
    EXPECT_EQ(3u, IzIZCA_GetNumCnkUnderList(archive, 0));
    EXPECT_EQ(0u, IzIZCA_GetNumCnkUnderList(archive, 1));
    EXPECT_EQ(1u, IzIZCA_GetNumCnkUnderList(archive, 2));
    EXPECT_EQ(4u, IzIZCA_GetNumCnkAll(archive));
    IzChunk* a1 = IzIZCA_GetCnk(archive, 0, 0);
    IzChunk* a2 = IzIZCA_GetCnk(archive, 0, 2);
    IzChunk* b = IzIZCA_GetCnk(archive, 2, 0);
    EXPECT_EQ(nullptr, IzIZCA_GetCnk(archive, 0, 1));
    ASSERT_TRUE(a1 && a2 && b);
    EXPECT_EQ(0, std::memcmp(a1, sample.a1.bytes(), sample.a1.size()));
    EXPECT_EQ(0, std::memcmp(a2, sample.a2.bytes(), sample.a2.size()));
    EXPECT_EQ(0, std::memcmp(b, sample.b.bytes(), sample.b.size()));
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<uint8_t*>(archive) + 16, sample.header, 8));

    // The stored table now holds addresses.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(archive);
    // Offset 56 is the first slot of list 0. A slot is one 32-bit word, so the address is compared
    // by its low 32 bits.
    EXPECT_EQ(uint32_t(uintptr_t(a1)), Word(std::vector<uint8_t>(raw, raw + 64), 56));

    // Walking the chunks one after the other meets the same chunks in list
    // order, then the archive's end chunk.
    IzChunkUtility registry;
    // The walk is given just a chunk, not the table, and steps by header size plus data size. It
    // works here because padding 4 leaves no gaps between the chunks.
    EXPECT_EQ(a2, registry.CnkListGetNext(a1));
    EXPECT_EQ(b, registry.CnkListGetNext(a2));
    EXPECT_EQ(nullptr, registry.CnkListGetNext(b));
    IzChunk* end = reinterpret_cast<IzChunk*>(reinterpret_cast<uint8_t*>(archive) + archive->headerSize +
                                              archive->dataSize);
    EXPECT_EQ(end, IzCnkSearch(a1, IZ_CHUNK_TAG_EOFC, 0));
    EXPECT_EQ(end, IzCnkSearch(archive, IZ_CHUNK_TAG_EOFC, 0));  // the archive is one chunk
    EXPECT_EQ(a2, IzCnkSearchNum(a1, TAG_TEXA, 1, 0));
    EXPECT_EQ(a2, a1->SearchNum(TAG_TEXA, 1, 0));
    EXPECT_EQ(b, a1->Search(TAG_TEXB, 0));
    EXPECT_EQ(nullptr, IzCnkSearchNum(a1, TAG_TEXA, 2, 0));
    EXPECT_EQ(b, registry.CnkListSearch(a1, TAG_TEXB, 0));
    EXPECT_EQ(nullptr, registry.CnkListSearch(a1, IZ_CHUNK_TAG_EOFC, 0));
    EXPECT_EQ(unsigned(loaded.size()) - 72u, registry.CnkListGetSize(a1));  // chunks start at 72

    // Resolving again changes nothing; clearing gives back the file's bytes.
    std::vector<uint8_t> resolved(raw, raw + loaded.size());
    // The resolved flag tells the loader that the slots already hold addresses; treating them as
    // offsets a second time would spoil the table.
    EXPECT_EQ(1, IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(loaded.size())));
    EXPECT_EQ(0, std::memcmp(resolved.data(), raw, loaded.size()));
    EXPECT_EQ(1, IzIZCA_ClrAdrInfo(archive, nullptr));
    EXPECT_EQ(0, std::memcmp(loaded.data(), raw, loaded.size()));
    EXPECT_EQ(1, IzIZCA_ClrAdrInfo(archive, nullptr));  // already in offset form
    EXPECT_EQ(0, std::memcmp(loaded.data(), raw, loaded.size()));
}

TEST(IzcaArchive, PluginsRunOncePerChunkAndResolvingTwiceIsHarmless) {
    SampleArchive sample;
    // Padding 16 puts the first chunk at 80 and leaves gaps of 4, 4 and 12 bytes behind the
    // chunks, so they have to be reached through the slots rather than by walking.
    std::vector<uint8_t> written = sample.build(16);
    GuardedBlock block(written);
    IzChunk* archive = block.archive();
    IzChunkUtility registry;
    ASSERT_EQ(1, registry.PluginAttach(&gPluginA));
    ASSERT_EQ(1, registry.PluginAttach(&gPluginB));
    gLog = CallLog();

    ASSERT_EQ(1, IzIZCA_Initialize(archive, &registry, nullptr, block.size()));
    std::vector<std::string> want = {"init:TEXA", "init:TEXA", "init:TEXB"};
    EXPECT_EQ(want, gLog.calls);
    std::vector<IzChunk*> chunks = {IzIZCA_GetCnk(archive, 0, 0), IzIZCA_GetCnk(archive, 0, 2),
                                    IzIZCA_GetCnk(archive, 2, 0)};
    EXPECT_EQ(chunks, gLog.chunks);
    EXPECT_EQ(&registry, gLog.registry);

    std::vector<uint8_t> resolved = block.contents();
    EXPECT_EQ(1, IzIZCA_Initialize(archive, &registry, nullptr, block.size()));
    EXPECT_EQ(3u, gLog.calls.size());
    EXPECT_EQ(resolved, block.contents());

    gLog = CallLog();
    // Release runs the releasers but leaves the addresses and the flag in place, so the archive
    // can still be cleared afterwards.
    EXPECT_EQ(1, IzIZCA_Release(archive, &registry));
    EXPECT_EQ(std::vector<std::string>({"release:TEXA", "release:TEXA"}), gLog.calls);
    EXPECT_EQ(resolved, block.contents());

    gLog = CallLog();
    EXPECT_EQ(1, IzIZCA_ClrAdrInfo(archive, &registry));
    EXPECT_EQ(std::vector<std::string>({"clear:TEXA", "clear:TEXA"}), gLog.calls);
    EXPECT_EQ(written, block.contents());

    gLog = CallLog();
    EXPECT_EQ(1, IzIZCA_Initialize(archive, &registry, nullptr, block.size()));
    EXPECT_EQ(3u, gLog.calls.size());
    EXPECT_EQ(1, IzIZCA_Initialize(archive, &registry));  // own sizes bound it
    EXPECT_EQ(3u, gLog.calls.size());

    EXPECT_EQ(0, IzIZCA_Initialize(nullptr, &registry));
    EXPECT_EQ(0, IzIZCA_Release(sample.a1.get(), &registry));
    EXPECT_EQ(0, IzIZCA_ClrAdrInfo(sample.a1.get(), &registry));
    EXPECT_EQ(0, IzIZCA_PrintCnkInformation(nullptr));
}

TEST(IzcaArchive, NestedArchivesResolveThroughTheArchivePlugin) {
    ChunkImage leaf("TEXA", 8, 3);
    IzChunkArray innerBuilder;
    innerBuilder.AttachChunk(leaf.get(), 0);
    // The inner file has 36 bytes up to the leaf, 24 of leaf and 16 of end chunk, 76 in all. Its
    // header and data sizes add up to 60, and that is the length the outer builder copies.
    std::vector<uint8_t> inner = Write(innerBuilder);
    // The inner archive's chunk leaves its end chunk out; an end chunk slot
    // right after it gives the inner archive its end.
    std::vector<uint32_t> innerWords(inner.size() / 4);
    std::memcpy(innerWords.data(), inner.data(), inner.size());
    ChunkImage eofc("EOFC", 0, 0);
    IzChunkArray outerBuilder;
    outerBuilder.AttachChunk(reinterpret_cast<IzChunk*>(innerWords.data()), 0);
    outerBuilder.AttachChunk(eofc.get(), 0);
    std::vector<uint8_t> outer = Write(outerBuilder);

    GuardedBlock block(outer);
    IzChunkUtility registry;
    // Without this plug-in the outer pass would have no initializer for the inner archive and
    // would leave its offsets unresolved.
    registry.PluginAttach(IzIZCA_GetPluginInfo());
    registry.PluginAttach(&gPluginA);
    gLog = CallLog();
    ASSERT_EQ(1, IzIZCA_Initialize(block.archive(), &registry, nullptr, block.size()));
    IzChunk* nested = IzIZCA_GetCnk(block.archive(), 0, 0);
    EXPECT_EQ(IZ_IZCA_FLAG_RESOLVED, nested->flags);
    IzChunk* inLeaf = IzIZCA_GetCnk(nested, 0, 0);
    EXPECT_TRUE(block.holds(inLeaf, leaf.size()));
    EXPECT_EQ(0, std::memcmp(inLeaf, leaf.bytes(), leaf.size()));
    // Just one call: the outer pass meets an archive and an end chunk, and the leaf is initialized
    // by the nested pass with the same registry.
    EXPECT_EQ(std::vector<std::string>({"init:TEXA"}), gLog.calls);

    // Passing the registry lets the nested archive be cleared as well; otherwise its addresses and
    // flag would differ from the file's bytes.
    EXPECT_EQ(1, IzIZCA_ClrAdrInfo(block.archive(), &registry));
    EXPECT_EQ(outer, block.contents());
}

TEST(IzcaArchive, PrintsListsSlotsAndSizes) {
    ChunkImage chunk("ABCD", 4, 0);
    IzChunkArray builder;
    // Slot 1 stays empty, so 7 slots hold 6 chunks. The expected data size is 8 + 16 + 28 + 6 * 20
    // = 172, without the 16-byte header and end chunk, and the print starts a new row after five
    // slots.
    for (int i = 0; i < 6; ++i) builder.AttachChunk(i == 1 ? nullptr : chunk.get(), 0);
    builder.AttachChunk(chunk.get(), 1);
    std::vector<uint8_t> b = Write(builder);
    GuardedBlock block(b);
    ASSERT_EQ(1, IzIZCA_Initialize(block.archive(), nullptr, nullptr, block.size()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, IzIZCA_PrintCnkInformation(block.archive()));
    std::fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    // 16 + 8 + 16 + 28 = 68 bytes before 6 chunks of 20 bytes.
    std::string want =
        "//***** IZCA Informations. *****//\n"
        "List No.000(  6) : [ABCD] [----] [ABCD] [ABCD] [ABCD] \n"
        "                   [ABCD] \n"
        "List No.001(  1) : [ABCD] \n"
        "\nSize\n"
        "  Header : 16\n"
        "  Data   : 172\n"
        "  EOFC   : 16\n"
        "  Total  : 204\n";
    EXPECT_EQ(want, text);
}

TEST(IzChunkUtility, RegistryAttachesRemovesAndPrints) {
    IzChunkUtility registry;
    EXPECT_EQ(IZ_TYPE_TAG_BASE, registry.GetTypeTag());
    testing::internal::CaptureStdout();
    // A new registry already holds an entry for the end chunk. Its tag is printed from the high
    // byte down, so EOFC reads CFOE.
    registry.PluginPrintAllInformation();
    std::fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        "//***** IzChunkUtility Debug Informations. *****//\n"
        "Hash list No.0\n"
        "\tTag         : CFOE\n"
        "\tInitializer : Not found\n"
        "\tReleaser    : Not found\n"
        "\tClrAdrInfo  : Not found\n"
        "\n"
        "Hash list No.1\nHash list No.2\nHash list No.3\nHash list No.4\n",
        text);

    // A second plug-in of a tag waits behind the first.
    _t_IzChunkPlugin second = {TAG_TEXA, InitSecond, nullptr, nullptr};
    EXPECT_EQ(1, registry.PluginAttach(&gPluginA));
    EXPECT_EQ(1, registry.PluginAttach(&second));
    EXPECT_EQ(0, registry.PluginAttach(nullptr));
    ChunkImage chunk("TEXA", 0, 0);
    gLog = CallLog();
    // The first plug-in runs here. Each PluginRemove then takes one entry off, so the second
    // plug-in runs after the first removal and nothing runs after the second, though the call
    // still returns 1.
    EXPECT_EQ(1, registry.CnkInitialize(chunk.get(), nullptr, 0));
    EXPECT_EQ(1, registry.PluginRemove(TAG_TEXA));
    EXPECT_EQ(1, registry.CnkInitialize(chunk.get(), nullptr, 0));
    EXPECT_EQ(1, registry.CnkRelease(chunk.get(), nullptr, 0));  // no releaser: nothing runs
    EXPECT_EQ(1, registry.PluginRemove(TAG_TEXA));
    EXPECT_EQ(1, registry.CnkInitialize(chunk.get(), nullptr, 0));
    EXPECT_EQ(0, registry.PluginRemove(TAG_TEXA));
    EXPECT_EQ(0, registry.CnkInitialize(nullptr, nullptr, 0));
    EXPECT_EQ(std::vector<std::string>({"init:TEXA", "second:TEXA"}), gLog.calls);

    EXPECT_EQ(1, registry.PluginAttachDefaults());
    EXPECT_EQ(1, registry.PluginRemoveAll());
    EXPECT_EQ(0, registry.PluginRemove(IZ_CHUNK_TAG_EOFC));
    testing::internal::CaptureStdout();
    registry.PluginPrintAllInformation();
    std::fflush(stdout);
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("Tag"));
}

// A chain of chunks ending with an end chunk, in one aligned block.
struct Chain {
    std::vector<uint32_t> words;
    // These pointers refer into words, which gets its full size before the first pointer is taken.
    // A copied Chain would still point into the original's block.
    std::vector<IzChunk*> chunks;

    explicit Chain(std::vector<ChunkImage*> parts) {
        // Starts at 16 for the end chunk. The division by 4 below needs lengths that add up to a
        // multiple of 4, or the block would be too short.
        unsigned total = 16;
        for (ChunkImage* p : parts) total += p->size();
        words.assign(total / 4, 0);
        uint8_t* at = reinterpret_cast<uint8_t*>(words.data());
        for (ChunkImage* p : parts) {
            std::memcpy(at, p->bytes(), p->size());
            chunks.push_back(reinterpret_cast<IzChunk*>(at));
            at += p->size();
        }
        IzCnkWriteEOFCInfo(at);
        chunks.push_back(reinterpret_cast<IzChunk*>(at));
    }
};

TEST(IzChunkUtility, ListWalksStopAtTheEndChunk) {
    ChunkImage x("TEXA", 8, 0), y("TEXB", 4, 0);
    Chain chain({&x, &y, &x});
    IzChunk* first = chain.chunks[0];
    IzChunk* end = chain.chunks[3];
    IzChunkUtility registry;
    registry.PluginAttach(&gPluginA);
    registry.PluginAttach(&gPluginB);

    EXPECT_EQ(24u + 20 + 24 + 16, registry.CnkListGetSize(first));
    EXPECT_EQ(16u, registry.CnkListGetSize(end));
    EXPECT_EQ(0u, registry.CnkListGetSize(nullptr));
    EXPECT_EQ(chain.chunks[2], registry.CnkListSearch(first, TAG_TEXA, 1));
    EXPECT_EQ(chain.chunks[1], registry.CnkListSearch(chain.chunks[1], TAG_TEXB, 0));
    EXPECT_EQ(nullptr, registry.CnkListSearch(end, IZ_CHUNK_TAG_EOFC, 0));
    EXPECT_EQ(nullptr, registry.CnkListGetNext(end));
    EXPECT_EQ(nullptr, registry.CnkListGetNext(nullptr));

    // A non-zero limit ends the search once the distance walked reaches it.
    EXPECT_EQ(nullptr, IzCnkSearch(first, TAG_TEXB, 24));
    // TEXB starts 24 bytes in: a limit of 24 is reached before it is looked at, while 25 still
    // lets it be compared.
    EXPECT_EQ(chain.chunks[1], IzCnkSearch(first, TAG_TEXB, 25));
    EXPECT_EQ(end, IzCnkSearch(first, IZ_CHUNK_TAG_EOFC, 0));
    EXPECT_EQ(nullptr, IzCnkSearch(first, IzCnkMakeTag('N', 'O', 'N', 'E'), 0));
    EXPECT_EQ(nullptr, IzCnkSearch(nullptr, TAG_TEXA, 0));

    gLog = CallLog();
    EXPECT_EQ(1, registry.CnkListInitialize(end, nullptr, 0));
    EXPECT_EQ(1, registry.CnkListRelease(end, nullptr, 0));
    EXPECT_TRUE(gLog.calls.empty());
    EXPECT_EQ(1, registry.CnkListInitialize(first, nullptr, 0));
    EXPECT_EQ(std::vector<std::string>({"init:TEXA", "init:TEXB", "init:TEXA"}), gLog.calls);
    EXPECT_EQ(0, registry.CnkListInitialize(nullptr, nullptr, 0));

    gLog = CallLog();
    // The filler isn't 0, so a word that the copy misses shows up in the comparison, the end chunk
    // included.
    std::vector<uint32_t> copy(chain.words.size(), 0xEEEEEEEE);
    EXPECT_EQ(1, registry.CnkListCopy(reinterpret_cast<IzChunk*>(copy.data()), first));
    EXPECT_EQ(chain.words, copy);
    // The copy runs the clearers first and the initializers last. TEXB has no clearer, which makes
    // five calls rather than six.
    EXPECT_EQ(std::vector<std::string>({"clear:TEXA", "clear:TEXA", "init:TEXA", "init:TEXB", "init:TEXA"}),
              gLog.calls);
    EXPECT_EQ(0, registry.CnkListCopy(nullptr, first));

    unsigned char raw[16];
    EXPECT_EQ(1, IzCnkWriteEOFCInfo(raw));
    EXPECT_EQ(0, IzCnkWriteEOFCInfo(nullptr));
    EXPECT_EQ(0, std::memcmp(raw, "EOFC\0\0\0\0\x10\0\0\0\0\0\0\0", 16));
}

TEST(IzChunkUtility, CorruptChainStopsTheWalkWithAMessage) {
    ErrorCapture errors;
    ChunkImage x("TEXA", 8, 0), broken("BAD!", 0, 0);
    Chain chain({&x, &broken});
    // The data size is 0 as well, so a step would be 0 bytes long and the walk would stay on this
    // chunk.
    chain.chunks[1]->headerSize = 0;  // would never advance
    IzChunkUtility registry;
    EXPECT_EQ(nullptr, IzCnkSearch(chain.chunks[0], IZ_CHUNK_TAG_EOFC, 0));
    // The result is 0 and not the 24 bytes passed before the break, so a partial length is not
    // returned. The initializing walk below still returns 1, with the error line as the sign of
    // the stop.
    EXPECT_EQ(0u, registry.CnkListGetSize(chain.chunks[0]));
    EXPECT_EQ(1, registry.CnkListInitialize(chain.chunks[0], nullptr, 0));
    EXPECT_NE(std::string::npos, gErrors.find("header size of 0, below 16"));
}

TEST(IzcaArchive, MalformedArchivesAreRefusedWithoutTouchingTheBlock) {
    SampleArchive sample;
    const std::vector<uint8_t> good = sample.build();
    const unsigned size = unsigned(good.size());
    // Layout: header 24, table at 24 (3 lists), arrays at 56, chunks at 72.
    const unsigned endAt = size - 16;
    // Each row damages one thing in the 180-byte file. Offsets 4 and 8 are the archive's data and
    // header size, 24 is the list count, 32 and 36 are the array offset and slot count of list 0,
    // 56 is its first slot, and 76 and 80 are the data and header size of a1.
    struct Row {
        const char* name;
        // Some values would pass a check done in 32 bits: a chunk of 16 + 0xFFFFFFF8 wraps to 8,
        // 0xFFFFFFFF slots of 4 bytes from 56 end at 52, and a header of 0xFFFFFFF0 plus 140 data
        // bytes gives 124.
        std::function<unsigned(std::vector<uint8_t>&)> mutate;  // returns the loaded size
        // A piece of the expected error text. It can name a later effect of the damage: a data
        // size lowered by 4 makes the loader look for the end chunk at 160, inside b, so that row
        // expects the missing EOFC message.
        const char* message;
    } rows[] = {
        {"truncated end chunk", [&](std::vector<uint8_t>& b) { b.resize(size - 4); return size - 4; },
         "truncated"},
        {"truncated to the table", [&](std::vector<uint8_t>& b) { b.resize(40); return 40u; }, "truncated"},
        {"shorter than a header", [&](std::vector<uint8_t>& b) { b.resize(12); return 12u; }, "truncated"},
        {"chunk runs past the archive", [&](std::vector<uint8_t>& b) { SetWord(b, 72 + 4, 1000); return size; },
         "runs past"},
        {"chunk data size wraps", [&](std::vector<uint8_t>& b) { SetWord(b, 72 + 4, 0xFFFFFFF8); return size; },
         "runs past"},
        {"chunk header below 16", [&](std::vector<uint8_t>& b) { SetWord(b, 72 + 8, 8); return size; },
         "runs past"},
        {"offset outside the archive", [&](std::vector<uint8_t>& b) { SetWord(b, 56, size + 64); return size; },
         "lies outside"},
        {"offset into the table", [&](std::vector<uint8_t>& b) { SetWord(b, 56, 24); return size; },
         "lies outside"},
        {"offset onto the end chunk", [&](std::vector<uint8_t>& b) { SetWord(b, 56, endAt); return size; },
         "lies outside"},
        {"misaligned offset", [&](std::vector<uint8_t>& b) { SetWord(b, 56, 74); return size; }, "lies outside"},
        {"end chunk missing", [&](std::vector<uint8_t>& b) { std::memcpy(&b[endAt], "XXXX", 4); return size; },
         "\"EOFC\" missing"},
        {"data size not aligned", [&](std::vector<uint8_t>& b) { SetWord(b, 4, Word(b, 4) - 2); return size; },
         "data size"},
        {"data size moves the end", [&](std::vector<uint8_t>& b) { SetWord(b, 4, Word(b, 4) - 4); return size; },
         "\"EOFC\" missing"},
        {"array offset elsewhere", [&](std::vector<uint8_t>& b) { SetWord(b, 32, 60); return size; },
         "offset array"},
        {"slots without an array", [&](std::vector<uint8_t>& b) { SetWord(b, 32, 0); return size; },
         "no offset array"},
        {"huge list count", [&](std::vector<uint8_t>& b) { SetWord(b, 24, 0x10000000); return size; },
         "list entries run past"},
        {"huge slot count", [&](std::vector<uint8_t>& b) { SetWord(b, 36, 0xFFFFFFFF); return size; },
         "slots run past"},
        {"header size below 16", [&](std::vector<uint8_t>& b) { SetWord(b, 8, 12); return size; }, "header size"},
        {"header size not aligned", [&](std::vector<uint8_t>& b) { SetWord(b, 8, 26); return size; },
         "header size"},
        {"header size huge", [&](std::vector<uint8_t>& b) { SetWord(b, 8, 0xFFFFFFF0); return size; },
         "truncated"},
        {"resolved flag from the file", [&](std::vector<uint8_t>& b) { b[13] = 0x01; return size; },
         "offset array"},
    };
    IzChunkUtility registry;
    registry.PluginAttach(&gPluginA);
    for (const Row& r : rows) {
        ErrorCapture errors;
        std::vector<uint8_t> bytes = good;
        unsigned loaded = r.mutate(bytes);
        bytes.resize(loaded);
        GuardedBlock block(bytes);
        gLog = CallLog();
        EXPECT_EQ(0, IzIZCA_Initialize(block.archive(), &registry, nullptr, loaded)) << r.name;
        // The block must be unchanged and no plug-in called, so all checks have to pass before the
        // first offset is replaced.
        EXPECT_EQ(bytes, block.contents()) << r.name;
        EXPECT_TRUE(gLog.calls.empty()) << r.name;
        EXPECT_NE(std::string::npos, gErrors.find(r.message)) << r.name << ": " << gErrors;
        // Position 0 means that the captured text starts with the archive's message, with nothing
        // printed before it.
        EXPECT_EQ(0u, gErrors.find("00000000/IZCA: ")) << r.name << ": " << gErrors;
    }

    // A tag other than IZCA is not an archive: refused without a message.
    ErrorCapture errors;
    std::vector<uint8_t> other = good;
    std::memcpy(other.data(), "IZCB", 4);
    GuardedBlock block(other);
    EXPECT_EQ(0, IzIZCA_Initialize(block.archive(), nullptr, nullptr, block.size()));
    EXPECT_EQ(0, IzIZCA_Check(nullptr, 100));
    EXPECT_EQ("", gErrors);
}

TEST(IzcaArchive, DamagedBytesNeverLeadOutsideTheBlock) {
    SampleArchive sample;
    const std::vector<uint8_t> good = sample.build();
    // The fixed seed gives the same 400 rounds in each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(12345);
    ErrorCapture errors;
    IzChunkUtility registry;
    registry.PluginAttach(IzIZCA_GetPluginInfo());
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            unsigned at = random() % bytes.size();
            // About a third of the changes store a random byte, which may equal the old one; the
            // others flip a single bit.
            bytes[at] = (random() % 3 == 0) ? uint8_t(random()) : uint8_t(bytes[at] ^ (1u << (random() % 8)));
        }
        // About one round in five also loses 0 to 28 bytes at the end, in steps that keep the
        // length a multiple of 4.
        unsigned loaded = unsigned(bytes.size()) - (random() % 5 == 0 ? 4 * (random() % 8) : 0);
        bytes.resize(loaded);
        GuardedBlock block(bytes);
        IzChunk* archive = block.archive();
        // Refused archives are skipped because their slots still hold offsets, which must not be
        // used as pointers.
        if (!IzIZCA_Initialize(archive, &registry, nullptr, loaded)) continue;
        // Counted so that the test can't pass by refusing every round, which would leave the
        // checks below unused.
        ++accepted;
        for (unsigned i = 0; i < IzIZCA_GetNumList(archive); ++i) {
            for (unsigned j = 0; j < IzIZCA_GetNumCnkUnderList(archive, i); ++j) {
                IzChunk* c = IzIZCA_GetCnk(archive, i, j);
                if (c) {
                    EXPECT_TRUE(block.holds(c, c->headerSize + c->dataSize)) << round;
                }
            }
        }
        EXPECT_EQ(1, IzIZCA_ClrAdrInfo(archive, &registry));
    }
    // Changes to chunk data leave the archive sound, so some rounds pass.
    EXPECT_GT(accepted, 0);
}

}  // namespace
