/*
 * Serializes the plain structs of a Sheet into nested @UTF tables for tests. Build calls one
 * function per enabled table, and Top wraps the resulting byte vectors as data cells of the outer
 * table. Fields are written without names, so a column is known by its position alone, and the
 * order of addField calls must match the order of values in each row. Inner tables are finished
 * before their parent is built, because the parent stores their bytes.
 */
#include "csb_writer.h"

#include "middleware/base/kel_utfrtv.h"
#include "utf_writer.h"

namespace csbtest {

static UtfValue Str(const std::string& s) { return UtfValue::Str(s); }
// Turns an empty text into a null cell, whereas Str writes it as a string of length zero.
static UtfValue StrOrNull(const std::string& s) { return s.empty() ? UtfValue::NullStr() : UtfValue::Str(s); }
static UtfValue I(int64_t v) { return UtfValue::Int(v); }

std::vector<uint8_t> CueTable(const Sheet& s)
{
    UtfWriter w("CUE");
    const int types[5] = {KEL_UTF_TYPE_STRING, KEL_UTF_TYPE_UINT32, KEL_UTF_TYPE_STRING, KEL_UTF_TYPE_STRING,
                          KEL_UTF_TYPE_UINT8};
    // Columns are typed from the front of the list, so cueColumns may be at most 5.
    for (int c = 0; c < s.cueColumns; c++)
        w.addField(nullptr, types[c], true);
    for (const Cue& q : s.cues) {
        std::vector<UtfValue> row = {Str(q.name), I(q.id), Str(q.synth), StrOrNull(q.userData), I(q.flags)};
        // The row is built in full and then cut from the end, so that it has as many values as
        // there are fields. With 3 columns the name, id and synth remain.
        row.resize((size_t)s.cueColumns);
        w.addRow(row);
    }
    return w.build();
}

std::vector<uint8_t> SynthTable(const Sheet& s)
{
    bool extended = false;
    // A single extended synth widens the table for all of them, because rows share one set of
    // columns. It also overrides synthColumns.
    for (const Synth& y : s.synths)
        extended = extended || y.extended;
    const int columns = extended ? 84 : s.synthColumns;
    // Columns default to one byte and the lists below name the exceptions. A type here must agree
    // with the value stored at the same index of row.
    std::vector<int> types(84, KEL_UTF_TYPE_UINT8);
    for (int c : {0, 3, 4, 20, 21, 30, 47})
        types[c] = KEL_UTF_TYPE_STRING;
    for (int c = 39; c <= 46; c++)
        types[c] = KEL_UTF_TYPE_STRING;
    for (int c : {5, 6, 52, 53, 54, 55, 56, 57})
        types[c] = KEL_UTF_TYPE_SINT16;
    types[7] = KEL_UTF_TYPE_UINT32;
    for (int c : {9, 10, 11, 12, 13, 14, 16, 17, 50, 75, 76, 77, 78, 80, 81, 82, 83})
        types[c] = KEL_UTF_TYPE_UINT16;
    // Covers two blocks of eight at once, 22 to 29 and 31 to 38. Column 30 between them is a
    // string.
    for (int c = 22; c <= 29; c++)
        types[c] = types[c + 9] = KEL_UTF_TYPE_UINT16;
    for (int c = 58; c <= 73; c++)
        types[c] = KEL_UTF_TYPE_UINT16;
    types[51] = KEL_UTF_TYPE_SINT8;
    UtfWriter w("SYNTH");
    for (int c = 0; c < columns; c++)
        w.addField(nullptr, types[(size_t)c], true);
    for (const Synth& y : s.synths) {
        // Columns not set below stay zero, for example 8, 15, 18 and 79. That suits numbers;
        // string columns without a source field are set to null explicitly.
        std::vector<UtfValue> row(84, I(0));
        row[0] = Str(y.name);
        row[1] = I(y.type);
        row[2] = I(y.playType);
        // A null cell and an empty string are different inputs for a reader, so noSound is a
        // separate flag and an empty sound is still written as a string.
        row[3] = y.noSound ? UtfValue::NullStr() : Str(y.sound);
        row[4] = StrOrNull(y.modac);
        row[5] = I(y.volume);
        row[6] = I(y.pitch);
        row[7] = I(y.predelay);
        for (int i = 0; i < 5; i++)
            row[9 + (size_t)i] = I(y.envelope[i]);
        row[14] = I(y.sustain);
        row[16] = I(y.cutoff16);
        row[17] = I(y.cutoff17);
        row[19] = I(y.filterMode);
        for (int c : {20, 21, 30})
            row[(size_t)c] = UtfValue::NullStr();
        // Eight parallel entries per block: for i = 7 the columns are 29, 38, 46, 65 and 73.
        for (int i = 0; i < 8; i++) {
            row[22 + (size_t)i] = I(y.dry[i]);
            row[31 + (size_t)i] = I(y.wet[i]);
            row[39 + (size_t)i] = UtfValue::NullStr();
            row[58 + (size_t)i] = I(y.dryGain[i]);
            row[66 + (size_t)i] = I(y.wetGain[i]);
        }
        row[47] = StrOrNull(y.group);
        row[48] = I(y.refusal);
        row[49] = I(y.priority);
        row[50] = I(y.priorityChangeDelay);
        row[51] = I(y.priorityChangeAmount);
        for (int i = 0; i < 6; i++)
            row[52 + (size_t)i] = I(y.pan3d[i]);
        row[74] = I(y.filter2Type);
        // Columns 75 to 78 and 80 to 83; the second block skips 79.
        for (int i = 0; i < 4; i++) {
            row[75 + (size_t)i] = I(y.filter2[i]);
            row[80 + (size_t)i] = I(y.cutoff80[i]);
        }
        // At the default of 52 columns this drops everything from pan3d onwards, so those fields
        // reach the table only in the extended layout.
        row.resize((size_t)columns);
        w.addRow(row);
    }
    return w.build();
}

std::vector<uint8_t> ElementTable(const Sheet& s)
{
    UtfWriter w("SOUND_ELEMENT");
    const int types[7] = {KEL_UTF_TYPE_STRING, KEL_UTF_TYPE_VLDATA, KEL_UTF_TYPE_UINT8, KEL_UTF_TYPE_UINT8,
                          KEL_UTF_TYPE_UINT8,  KEL_UTF_TYPE_UINT32, KEL_UTF_TYPE_UINT32};
    for (int c = 0; c < s.elementColumns; c++)
        w.addField(nullptr, types[c], true);
    for (const SoundElement& e : s.elements) {
        std::vector<UtfValue> row = {Str(e.name),      UtfValue::Data(e.data), I(e.format), I(e.channels),
                                     I(e.streaming), I(e.rate),              I(e.samples)};
        // As with cues, trailing values are cut to match the fields, and elementColumns may be at
        // most 7.
        row.resize((size_t)s.elementColumns);
        w.addRow(row);
    }
    return w.build();
}

std::vector<uint8_t> GroupTable(const Sheet& s)
{
    UtfWriter w("VOICE_LIMIT_GROUP");
    w.addField(nullptr, KEL_UTF_TYPE_STRING, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT32, true);
    for (const Group& g : s.groups)
        w.addRow({Str(g.name), I(g.max)});
    return w.build();
}

// Innermost level of the nesting: its bytes become the last cell of a GRAPH row, and that table in
// turn a cell of an ISAAC row.
static std::vector<uint8_t> PointTable(const Graph& g)
{
    UtfWriter w("POINT");
    w.addField(nullptr, KEL_UTF_TYPE_UINT16, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT16, true);
    for (const Point& p : g.points)
        w.addRow({I(p.in), I(p.out)});
    return w.build();
}

static std::vector<uint8_t> GraphTable(const Modac& m)
{
    UtfWriter w("GRAPH");
    w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
    for (int c = 0; c < 4; c++)
        w.addField(nullptr, KEL_UTF_TYPE_FLOAT32, true);
    w.addField(nullptr, KEL_UTF_TYPE_VLDATA, true);
    // The maximum comes before the minimum in both pairs, the order in which Graph declares them.
    for (const Graph& g : m.graphs)
        w.addRow({I(g.type), UtfValue::F32(g.inMax), UtfValue::F32(g.inMin), UtfValue::F32(g.outMax),
                  UtfValue::F32(g.outMin), UtfValue::Data(PointTable(g))});
    return w.build();
}

std::vector<uint8_t> ModacTable(const Sheet& s)
{
    UtfWriter w("ISAAC");
    w.addField(nullptr, KEL_UTF_TYPE_STRING, true);
    w.addField(nullptr, KEL_UTF_TYPE_STRING, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
    w.addField(nullptr, KEL_UTF_TYPE_VLDATA, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
    for (const Modac& m : s.modacs)
        w.addRow({Str(m.control), Str(m.pattern), I(m.type), UtfValue::Data(GraphTable(m)), I(m.range)});
    return w.build();
}

std::vector<uint8_t> Top(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables)
{
    UtfWriter w("CSB");
    w.addField(nullptr, KEL_UTF_TYPE_STRING, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
    w.addField(nullptr, KEL_UTF_TYPE_VLDATA, true);
    // The second column is 1 for every nested table. An empty list gives an outer table without
    // rows.
    for (const auto& t : tables)
        w.addRow({Str(t.first), I(1), UtfValue::Data(t.second)});
    return w.build();
}

std::vector<uint8_t> Build(const Sheet& s)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> t;
    // Clearing a flag leaves the table out altogether. An empty list with the flag set is a
    // different case: the table is there, with its fields but no rows.
    if (s.withCues)
        t.push_back({"CUE", CueTable(s)});
    if (s.withSynths)
        t.push_back({"SYNTH", SynthTable(s)});
    if (s.withElements)
        t.push_back({"SOUND_ELEMENT", ElementTable(s)});
    if (s.withGroups)
        t.push_back({"VOICE_LIMIT_GROUP", GroupTable(s)});
    if (s.withModacs)
        t.push_back({"ISAAC", ModacTable(s)});
    return Top(t);
}

// Writes one row per region and sets the flag in the row whose index equals loopRow: for three
// regions and loopRow 1 the flags are 0, 1, 0. A value of -1 matches no row.
std::vector<uint8_t> RegionTable(const std::vector<std::vector<uint8_t>>& regions, int loopRow)
{
    UtfWriter w("REGION");
    w.addField(nullptr, KEL_UTF_TYPE_VLDATA, true);
    w.addField(nullptr, KEL_UTF_TYPE_UINT8, true);
    for (size_t i = 0; i < regions.size(); i++)
        w.addRow({UtfValue::Data(regions[i]), I((int)i == loopRow ? 1 : 0)});
    return w.build();
}

}  // namespace csbtest
