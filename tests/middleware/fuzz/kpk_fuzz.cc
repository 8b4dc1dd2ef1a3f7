// libFuzzer target: arbitrary bytes as a KPK archive. The header and every
// chunk the header names are copied into exact-size buffers, the tables are
// opened and every lookup is run over them, so a read outside faults.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "middleware/fs/kelkpk_analyzer.h"

// Feeds one input through the archive reader in a fixed order: header, chunk bounds check, then
// the TOC, ETOC, ITOC and GTOC tables, each opened over its own heap copy of its chunk. A table is
// queried only if it opens, and the GTOC is also handed the TOC object, so the TOC step has to
// come first. Results are folded into one sum, which is never checked; a failure shows only as a
// crash or a sanitizer report. The 4 MiB work area backs a single heap that is created once and
// serves every input.
alignas(16) static unsigned char heap_work[1 << 22];

// Does no bounds check of its own: offset and size must already lie inside data, so it may run
// only after CheckChunks has accepted the input size. The caller frees the result.
static uint8_t* chunkCopy(const uint8_t* data, uint64_t offset, uint64_t size)
{
    uint8_t* c = static_cast<uint8_t*>(malloc((size_t)size));
    memcpy(c, data + offset, (size_t)size);
    return c;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static _kelheap_struct* heap = kelHeap_CreateNoSerialize(heap_work, (int32_t)sizeof(heap_work));
    static const char* paths[] = {"a", "dir\\file.bin", "/TEX/A.TEX", "snd/se.kdx", "x/y/z", ""};
    static const char* groups[] = {"", "STAGE1", "stage1/tex", "A/B/C"};
    static const char* attrs[] = {nullptr, "VRAM", "DEFAULT"};

    // Zero-filled so that a short input still gives a full header: 10 input bytes are followed by
    // zeros up to KPK_HEADER_SIZE.
    uint8_t header[KPK_HEADER_SIZE] = {};
    memcpy(header, data, size < sizeof(header) ? size : sizeof(header));
    KelKpkAnalyzer analyzer;
    KelKpkAnalyzer::HeaderInfo h;
    // Returning here needs no cleanup, as no chunk has been copied and no table opened yet.
    if (!analyzer.GetHeaderInfo(&h, header, heap) || !h.CheckChunks(size))
        return 0;
    // Running strlen over returned names reads each one to its terminator, so a string that runs
    // off its chunk is noticed.
    uint64_t sink = 0;
    uint8_t* tocChunk = nullptr;
    uint8_t* etocChunk = nullptr;
    uint8_t* itocChunk = nullptr;
    uint8_t* gtocChunk = nullptr;
    KelKpkAnalyzer::TocInfo toc;
    KelKpkAnalyzer::EtocInfo etoc;
    KelKpkAnalyzer::ItocInfo itoc;
    KelKpkAnalyzer::GtocInfo gtoc;
    if (h.GetTocSizeByte()) {
        tocChunk = chunkCopy(data, h.GetTocOffset(), h.GetTocSizeByte());
        if (h.GetTocInfo(&toc, tocChunk, heap)) {
            KelKpkAnalyzer::FileInfo f;
            int n = toc.GetNumFiles();
            for (int row = 0; row < n && row < 64; row++)
                if (toc.GetFileInfo(&f, row))
                    sink += f.position + (f.fileName ? strlen(f.fileName) : 0) + (f.dirName ? strlen(f.dirName) : 0);
            for (const char* p : paths)
                sink += toc.GetFileInfoLinearSearch(&f, p) + toc.GetFileInfoBinarySearch(&f, p);
        }
    }
    if (h.GetEtocSizeByte()) {
        etocChunk = chunkCopy(data, h.GetEtocOffset(), h.GetEtocSizeByte());
        if (h.GetEtocInfo(&etoc, etocChunk, heap)) {
            KelKpkAnalyzer::EfileInfo e;
            // Asks for a fixed eight rows without consulting a count, so a short table is also
            // queried beyond its last row.
            for (int row = 0; row < 8; row++)
                if (etoc.GetFileInfo(&e, row) && e.localDir)
                    sink += strlen(e.localDir);
            if (const char* b = etoc.GetBaseDirectory())
                sink += strlen(b);
        }
    }
    if (h.GetItocSizeByte()) {
        itocChunk = chunkCopy(data, h.GetItocOffset(), h.GetItocSizeByte());
        if (h.GetItocInfo(&itoc, itocChunk, heap)) {
            KelKpkAnalyzer::IfileInfo f;
            int n = itoc.GetNumFiles();
            for (int i = 0; i < n && i < 64; i++)
                if (itoc.GetFileInfo(&f, i))
                    sink += f.position;
            // Includes 65535, the largest value the unsigned short parameter can hold.
            for (unsigned id : {0u, 1u, 3u, 7u, 65535u})
                if (itoc.GetFileInfoById(&f, (unsigned short)id))
                    sink += f.position;
        }
    }
    if (h.GetGtocSizeByte()) {
        gtocChunk = chunkCopy(data, h.GetGtocOffset(), h.GetGtocSizeByte());
        if (h.GetGtocInfo(&gtoc, gtocChunk, heap, &toc)) {
            KelFsManagerKpk::GroupFileInfo entries[64];
            for (const char* g : groups) {
                sink += (uint32_t)gtoc.GetGroupIndex(g);
                for (const char* a : attrs) {
                    gtoc.SetLoadBasePointer(nullptr);
                    // The result is used as a bound on entries, so it must not exceed the capacity
                    // of 64 passed in.
                    int n = gtoc.GetGroupFileInfos(g, a, entries, 64, 0);
                    for (int i = 0; i < n; i++)
                        sink += entries[i].location + entries[i].contiguous +
                                (entries[i].fileName ? strlen(entries[i].fileName) : 0);
                    // Repeats the query with no output array and zero capacity.
                    sink += gtoc.GetGroupFileInfos(g, a, nullptr, 0, 1) + gtoc.GetLastGroupFileDataOffset();
                    for (const char* p : paths)
                        sink += (uint32_t)gtoc.GetInfoIndexFromFilename(g, a, p);
                }
            }
            char* name;
            int align;
            for (int i = 0; i < 4; i++)
                if (gtoc.GetAttributeInfoFromIndex(&name, &align, i) && name)
                    sink += strlen(name) + (uint32_t)align;
        }
    }
    // Tables are destroyed before the chunks they were opened over are freed, and the GTOC before
    // the TOC it was given.
    gtoc.Destroy();
    itoc.Destroy();
    etoc.Destroy();
    toc.Destroy();
    free(tocChunk);
    free(etocChunk);
    free(itocChunk);
    free(gtocChunk);
    // The volatile store keeps the sum observable, so the compiler can't drop the reads that feed
    // it.
    [[maybe_unused]] static volatile uint64_t kept;
    kept = sink;
    return 0;
}
