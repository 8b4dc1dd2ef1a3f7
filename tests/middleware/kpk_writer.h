// Test-side writer of KPK archives: the magic, the header table at byte 16,
// contents at FileOffset + 2048 (or, for ID-only archives, one after another
// from ContentOffset), and the TOC, ETOC, ITOC and GTOC chunks of 16 reserved
// bytes and a @UTF table, all made with the test @UTF writer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct KpkHeaderFields {
    uint64_t contentOffset = 0;
    uint64_t tocOffset = 0, tocSize = 0;
    uint64_t etocOffset = 0, etocSize = 0;
    uint64_t itocOffset = 0, itocSize = 0;
    uint64_t gtocOffset = 0, gtocSize = 0;
    uint16_t version = 2, revision = 0, align = 32, sorted = 0;
    std::string comment = "test archive", tvers = "kpk writer 1";
    uint32_t updates = 0, groups = 0, attrs = 0, files = 0;
};

struct KpkContent {
    KpkContent(std::string d, std::string f, std::vector<uint8_t> s, uint32_t extract = 0, uint32_t i = 0,
               std::string u = "")
        : dir(std::move(d)), file(std::move(f)), stored(std::move(s)), extractSize(extract), info(i), user(std::move(u))
    {
    }
    std::string dir;
    std::string file;
    std::vector<uint8_t> stored;
    uint32_t extractSize = 0;  // 0: the stored size
    uint32_t info = 0;
    std::string user;
};

struct KpkIdContent {
    uint16_t id;
    std::vector<uint8_t> stored;
    uint32_t extractSize;
};

struct KpkGroupRow {
    std::string name;
    int32_t next;
    int32_t child;
};
struct KpkFileRow {
    uint16_t attribute;
    int32_t next;
    int32_t link;
    int32_t count;
};
struct KpkAttrRow {
    std::string name;
    uint16_t align;
};

struct KpkArchive {
    std::vector<uint8_t> bytes;
    KpkHeaderFields header;
    std::vector<uint64_t> contentPositions;  // from the archive start, per TOC row
};

class KpkWriter {
public:
    KpkHeaderFields header;
    // TOC rows in table order; contents are stored in placement order (by
    // default the row order), each at a multiple of the header's Align.
    std::vector<KpkContent> contents;
    std::vector<int> placement;
    bool withToc = true;
    // ID contents (ascending IDs) from header.contentOffset or the next
    // aligned position; those whose sizes fit 16 bits go to DataL.
    std::vector<KpkIdContent> ids;
    bool withItoc = false;
    std::vector<std::pair<std::string, uint64_t>> etoc;
    std::vector<KpkGroupRow> groups;
    std::vector<KpkFileRow> fileRows;
    std::vector<KpkAttrRow> attrs;
    bool withGtoc = false;
    // Called with the final header fields before the header table is written.
    std::function<void(KpkHeaderFields&)> tweak;

    KpkArchive build() const;
};

// The @UTF chunk of one table wrapped in a KPK chunk (16 reserved bytes first).
std::vector<uint8_t> kpkChunk(const std::vector<uint8_t>& utf);
