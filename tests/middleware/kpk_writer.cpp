/*
 * Builds a complete KPK archive in memory from the fields of a KpkWriter. build lays it out front
 * to back: 2048 bytes are kept for the header, the stored contents follow, then the table chunks,
 * with one running position saying where the next piece goes. Each step notes its offset, size or
 * count in a copy of the header fields, so the header table is encoded last, into the space kept
 * for it. Contents have to be placed before the TOC is made, because its rows hold their
 * positions.
 */
#include "kpk_writer.h"

#include <cstring>

#include "middleware/base/kel_utfrtv.h"
#include "utf_writer.h"

// An alignment of 0 or 1 leaves v as it is, which also keeps 0 out of the division. The alignment
// need not be a power of two. roundUp(2148, 32) gives 2179 / 32 * 32 = 2176.
static uint64_t roundUp(uint64_t v, uint64_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }

// Grows the buffer only when the data reaches past its end, so bytes behind the write survive. A
// gap left by alignment is filled with zeros.
static void placeAt(std::vector<uint8_t>& b, uint64_t at, const std::vector<uint8_t>& data)
{
    if (b.size() < at + data.size())
        b.resize(at + data.size(), 0);
    memcpy(b.data() + at, data.data(), data.size());
}

// The size of the result counts the 16 zero bytes, so the chunk sizes noted in the header do too.
std::vector<uint8_t> kpkChunk(const std::vector<uint8_t>& utf)
{
    std::vector<uint8_t> c(16, 0);
    c.insert(c.end(), utf.begin(), utf.end());
    return c;
}

static std::vector<uint8_t> idTable(const std::vector<KpkIdContent>& ids, bool wide)
{
    UtfWriter w(wide ? "DataH" : "DataL");
    int sizeType = wide ? KEL_UTF_TYPE_UINT32 : KEL_UTF_TYPE_UINT16;
    w.addField("ID", KEL_UTF_TYPE_UINT16, true);
    w.addField("FileSize", sizeType, true);
    w.addField("ExtractSize", sizeType, true);
    for (const KpkIdContent& c : ids) {
        bool fits = c.stored.size() < 65536 && c.extractSize < 65536;
        // Both sizes must be below 65536 for the narrow table, and each ID lands in exactly one of
        // the two. Stored size 100 with extract size 65536 does not fit: the row is skipped for
        // DataL and written for DataH.
        if (fits == wide)
            continue;
        w.addRow({UtfValue::Int(c.id), UtfValue::Int((int64_t)c.stored.size()), UtfValue::Int(c.extractSize)});
    }
    return w.build();
}

KpkArchive KpkWriter::build() const
{
    KpkArchive a;
    a.header = header;
    KpkHeaderFields& h = a.header;
    std::vector<uint8_t>& b = a.bytes;
    b.assign(2048, 0);
    // An Align of 0 places contents as if it were 1, while the header table still shows 0.
    const uint64_t align = h.align ? h.align : 1;

    // Contents of the TOC, then those of the ITOC.
    uint64_t at = 2048;
    a.contentPositions.assign(contents.size(), 0);
    std::vector<int> order = placement;
    if (order.empty())
        for (size_t i = 0; i < contents.size(); i++)
            order.push_back((int)i);
    // Positions are filed by row number, not by placement order, so the TOC can look them up by
    // row. With Align 32 and a first content of 100 bytes at 2048, the second lands at 2176.
    // Entries of placement index contents directly and must be valid rows.
    for (int row : order) {
        at = roundUp(at, align);
        a.contentPositions[row] = at;
        placeAt(b, at, contents[row].stored);
        at += contents[row].stored.size();
    }
    if (withItoc) {
        at = roundUp(at, align);
        // A requested ContentOffset counts only if it lies beyond what is already placed; a
        // smaller one is raised so that nothing overlaps.
        if (h.contentOffset > at)
            at = h.contentOffset;
        h.contentOffset = at;
        for (const KpkIdContent& c : ids) {
            at = roundUp(at, align);
            placeAt(b, at, c.stored);
            at += c.stored.size();
        }
    }
    // Puts a table chunk at the next multiple of 2048 and reports where it went. It moves the
    // shared position on, so the order of the calls below is the order of the chunks in the
    // archive.
    auto addChunk = [&](const std::vector<uint8_t>& utf, uint64_t* offset, uint64_t* size) {
        at = roundUp(at, 2048);
        std::vector<uint8_t> chunk = kpkChunk(utf);
        *offset = at;
        *size = chunk.size();
        placeAt(b, at, chunk);
        at += chunk.size();
    };
    if (withToc) {
        UtfWriter w("CpkTocInfo");
        w.addField("DirName", KEL_UTF_TYPE_STRING, true);
        w.addField("FileName", KEL_UTF_TYPE_STRING, true);
        w.addField("FileSize", KEL_UTF_TYPE_UINT32, true);
        w.addField("ExtractSize", KEL_UTF_TYPE_UINT32, true);
        w.addField("FileOffset", KEL_UTF_TYPE_UINT64, true);
        w.addField("Info", KEL_UTF_TYPE_UINT32, true);
        w.addField("UserString", KEL_UTF_TYPE_STRING, true);
        for (size_t i = 0; i < contents.size(); i++) {
            const KpkContent& c = contents[i];
            // FileOffset counts from byte 2048: a content at 2176 gets 128.
            w.addRow({UtfValue::Str(c.dir), UtfValue::Str(c.file), UtfValue::Int((int64_t)c.stored.size()),
                      UtfValue::Int(c.extractSize), UtfValue::Int((int64_t)(a.contentPositions[i] - 2048)),
                      UtfValue::Int(c.info), UtfValue::Str(c.user)});
        }
        addChunk(w.build(), &h.tocOffset, &h.tocSize);
        h.files = (uint32_t)contents.size();
    }
    if (!etoc.empty()) {
        UtfWriter w("CpkEtocInfo");
        w.addField("LocalDir", KEL_UTF_TYPE_STRING, true);
        w.addField("UpdateDateTime", KEL_UTF_TYPE_UINT64, true);
        for (auto& e : etoc)
            w.addRow({UtfValue::Str(e.first), UtfValue::Int((int64_t)e.second)});
        addChunk(w.build(), &h.etocOffset, &h.etocSize);
    }
    if (withItoc) {
        UtfWriter w("CpkItocInfo");
        w.addField("DataL", KEL_UTF_TYPE_VLDATA, true);
        w.addField("DataH", KEL_UTF_TYPE_VLDATA, true);
        w.addRow({UtfValue::Data(idTable(ids, false)), UtfValue::Data(idTable(ids, true))});
        addChunk(w.build(), &h.itocOffset, &h.itocSize);
        // With a TOC present, Files keeps the number of TOC rows.
        if (!withToc)
            h.files = (uint32_t)ids.size();
    }
    if (withGtoc) {
        UtfWriter g("CpkGtocGlink");
        g.addField("Gname", KEL_UTF_TYPE_STRING, true);
        g.addField("Next", KEL_UTF_TYPE_SINT32, true);
        g.addField("Child", KEL_UTF_TYPE_SINT32, true);
        for (auto& r : groups)
            g.addRow({UtfValue::Str(r.name), UtfValue::Int(r.next), UtfValue::Int(r.child)});
        UtfWriter f("CpkGtocFlink");
        f.addField("Aindex", KEL_UTF_TYPE_UINT16, true);
        f.addField("Next", KEL_UTF_TYPE_SINT32, true);
        f.addField("Child", KEL_UTF_TYPE_SINT32, true);
        f.addField("SortFlink", KEL_UTF_TYPE_SINT32, true);
        // The row's link goes to the Child column and its count to SortFlink.
        for (auto& r : fileRows)
            f.addRow({UtfValue::Int(r.attribute), UtfValue::Int(r.next), UtfValue::Int(r.link), UtfValue::Int(r.count)});
        UtfWriter t("CpkGtocAttr");
        t.addField("Aname", KEL_UTF_TYPE_STRING, true);
        t.addField("Align", KEL_UTF_TYPE_UINT16, true);
        for (auto& r : attrs)
            t.addRow({UtfValue::Str(r.name), UtfValue::Int(r.align)});
        UtfWriter w("CpkGtocInfo");
        w.addField("Gdata", KEL_UTF_TYPE_VLDATA, true);
        w.addField("Fdata", KEL_UTF_TYPE_VLDATA, true);
        w.addField("AttrData", KEL_UTF_TYPE_VLDATA, true);
        w.addRow({UtfValue::Data(g.build()), UtfValue::Data(f.build()), UtfValue::Data(t.build())});
        addChunk(w.build(), &h.gtocOffset, &h.gtocSize);
        h.groups = (uint32_t)groups.size();
        h.attrs = (uint32_t)attrs.size();
    }
    // Everything but the header is already placed, so a change made here shows in the header table
    // and in the returned fields but moves no bytes.
    if (tweak)
        tweak(h);

    UtfWriter w("CpkHeader");
    auto u64 = [&](const char* name) { w.addField(name, KEL_UTF_TYPE_UINT64, true); };
    for (const char* n : {"ContentOffset", "TocOffset", "TocSize", "EtocOffset", "EtocSize", "ItocOffset", "ItocSize",
                          "GtocOffset", "GtocSize"})
        u64(n);
    for (const char* n : {"Version", "Revision", "Align", "Sorted"})
        w.addField(n, KEL_UTF_TYPE_UINT16, true);
    w.addField("Comment", KEL_UTF_TYPE_STRING, true);
    w.addField("Tvers", KEL_UTF_TYPE_STRING, true);
    for (const char* n : {"Updates", "Groups", "Attrs", "Files"})
        w.addField(n, KEL_UTF_TYPE_UINT32, true);
    // The values must stand in the order of the addField calls above, since no column name is
    // given with them.
    w.addRow({UtfValue::Int((int64_t)h.contentOffset), UtfValue::Int((int64_t)h.tocOffset),
              UtfValue::Int((int64_t)h.tocSize), UtfValue::Int((int64_t)h.etocOffset),
              UtfValue::Int((int64_t)h.etocSize), UtfValue::Int((int64_t)h.itocOffset),
              UtfValue::Int((int64_t)h.itocSize), UtfValue::Int((int64_t)h.gtocOffset),
              UtfValue::Int((int64_t)h.gtocSize), UtfValue::Int(h.version), UtfValue::Int(h.revision),
              UtfValue::Int(h.align), UtfValue::Int(h.sorted), UtfValue::Str(h.comment), UtfValue::Str(h.tvers),
              UtfValue::Int(h.updates), UtfValue::Int(h.groups), UtfValue::Int(h.attrs), UtfValue::Int(h.files)});
    std::vector<uint8_t> table = w.build();
    memcpy(b.data(), "CPK ", 4);
    // Contents begin at byte 2048, so a table longer than 2032 bytes, for instance through a long
    // comment, is cut rather than written over them.
    if (table.size() > 2048 - 16)
        table.resize(2048 - 16);
    memcpy(b.data() + 16, table.data(), table.size());
    return a;
}
